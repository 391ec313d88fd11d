/*
 * Collects the cells and border lines of one table and turns them into the sf:tabular-info element
 * of a Numbers document. The constructor fixes the grid size; AddCell, CountContentCell and the
 * two run methods then fill row, column and line tallies together with ready-made XML pieces.
 * TabularInfo comes last, because it only reads what has been gathered and adds sizes and position
 * from the logical table. Cell coordinates count from 1, while grid lines and the stored vectors
 * count from 0.
 */
#include "iwork/numbers/NumbersTableHelper.h"

#include <algorithm>

#include "Common/TextHelper.h"

using namespace nsPDFData;

CNumbersTableHelper::CNumbersTableHelper(int rows, int columns)
    : m_iColCount(std::max(columns, 1)),
      m_iRowCount(std::max(rows, 1)),
      m_vecRowContentCount(m_iRowCount, 0),
      m_vecColCoveredCount(m_iColCount, 0),
      m_vecRowCoveredCount(m_iRowCount, 0),
      m_vecVertRuns(m_iColCount + 1),
      m_vecVertRunCount(m_iColCount + 1, 0),
      m_vecHoriRuns(m_iRowCount + 1),
      m_vecHoriRunCount(m_iRowCount + 1, 0),
      m_vecCellXml(static_cast<size_t>(m_iRowCount) * m_iColCount) {}

void CNumbersTableHelper::CountContentCell(int row) {
  // The row counts from 0 here, unlike the rows in AddCell. AddCell does not update this tally, so
  // the caller has to report content cells itself; rows outside the grid are ignored.
  if (row >= 0 && row < m_iRowCount) ++m_vecRowContentCount[row];
}

std::wstring CNumbersTableHelper::VectorStyleRef(const std::wstring& name, int start, int stop) const {
  return m_xmlHelper.Element(true, L"sf:vector-style-ref", L"sfa:IDREF", name, L"sf:start-index",
                             IWorkIntText(start), L"sf:stop-index", IWorkIntText(stop));
}

void CNumbersTableHelper::AddVerticalRun(int row, int line, const std::wstring& name) {
  if (name.empty() || line < 0 || line > m_iColCount) return;
  // Rows count from 1 and the stretch runs between row borders: row 3 is written as start 2, stop
  // 3. The counter below must rise with every reference, as it becomes the sf:count of the line.
  m_vecVertRuns[line] += VectorStyleRef(name, row - 1, row);
  ++m_vecVertRunCount[line];
}

void CNumbersTableHelper::AddHorizontalRun(int column, int line, const std::wstring& name) {
  if (name.empty() || line < 0 || line > m_iRowCount) return;
  // Mirror of the vertical case: column 1 on a horizontal line covers 0 to 1.
  m_vecHoriRuns[line] += VectorStyleRef(name, column - 1, column);
  ++m_vecHoriRunCount[line];
}

// Gives the sf:ct value of a cell, with -1 meaning that the attribute is left out. In a table of 4
// columns, cell (1,1) gets 0, cell (2,1) gets 257 - 4 = 253, and (2,2) gets -1.
int CNumbersTableHelper::CellCtValue(int row, int column) const {
  if (row == 1 && column == 1) return 0;
  if (column == 1 && row > 1) return 257 - m_iColCount;
  return -1;
}

void CNumbersTableHelper::AddCell(const CLogicUnitCell& cell, int /*cellNumber*/, float contentWidth,
                                  float contentHeight, const std::wstring& style, bool hasContent,
                                  const std::wstring& text, bool isNumber) {
  const int r0 = cell.m_startUnitCell.m_iRowNum, c0 = cell.m_startUnitCell.m_iColNum;
  const int r1 = cell.m_endUnitCell.m_iRowNum, c1 = cell.m_endUnitCell.m_iColNum;
  // The writer hands in blocks inside the grid only.
  if (r0 < 1 || c0 < 1 || r1 > m_iRowCount || c1 > m_iColCount || r0 > r1 || c0 > c1) return;
  const bool merged = r0 < r1 || c0 < c1;
  if (merged) {
    // Counts the slots hidden by the merge per column and per row, leaving out the anchor, which
    // stays visible. A block of 2 rows by 3 columns adds 1, 2, 2 to its columns and 2, 3 to its
    // rows, 5 either way. Adding the same block twice would double these tallies.
    for (int c = c0; c <= c1; ++c) m_vecColCoveredCount[c - 1] += c == c0 ? r1 - r0 : r1 - r0 + 1;
    for (int r = r0; r <= r1; ++r) m_vecRowCoveredCount[r - 1] += r == r0 ? c1 - c0 : c1 - c0 + 1;
  }
  const CIWorkXmlHelper& x = m_xmlHelper;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const bool anchor = r == r0 && c == c0;
      // The order of the tests matters: a covered slot is sf:s even when the block has content,
      // and an empty cell is sf:g even when it is flagged as a number.
      const wchar_t* kind = merged && !anchor ? L"sf:s" : !hasContent ? L"sf:g" : isNumber ? L"sf:n" : L"sf:t";
      std::wstring attributes = x.Attribute(L"sf:s", style);
      if (merged && anchor) {
        if (r1 > r0) attributes += x.Attribute(L"sf:row-span", IWorkIntText(r1 - r0 + 1));
        if (c1 > c0) attributes += x.Attribute(L"sf:col-span", IWorkIntText(c1 - c0 + 1));
      } else if (merged) {
        // A covered slot stores its distance from the anchor, and a zero distance is omitted. The
        // last slot of a 2 by 3 block gets sf:vo 1 and sf:ho 2.
        if (r > r0) attributes += x.Attribute(L"sf:vo", IWorkIntText(r - r0));
        if (c > c0) attributes += x.Attribute(L"sf:ho", IWorkIntText(c - c0));
      }
      // `text` has two roles: for a number it is the value placed in an attribute, for other
      // content it is the XML of the text body inserted further down.
      if (anchor && hasContent) {
        if (isNumber)
          attributes += x.Attribute(L"sf:f", L"0") + x.Attribute(L"sf:v", text);
        else
          attributes += x.Attribute(L"sf:w", IWorkFloatText(contentWidth)) +
                        x.Attribute(L"sf:h", IWorkFloatText(contentHeight));
      }
      const int ct = CellCtValue(r, c);
      if (ct != -1) attributes += x.Attribute(L"sf:ct", IWorkIntText(ct));
      std::wstring element;
      // Compared as a string, because comparing the pointers would compare addresses rather than
      // characters.
      if (std::wstring(kind) == L"sf:t") {
        element = x.Element(false, kind, attributes);
        x.InsertBefore(element,
                       x.ElementWithContent(L"sf:ct", x.ElementWithContent(
                                                          L"sf:so", x.ElementWithContent(L"sf:text-body", text))),
                       L"</");
      } else {
        element = x.Element(true, kind, attributes);
      }
      // Slots lie row by row, so with 4 columns cell (2,3) goes to index 6. This lets cells arrive
      // in any order; a slot that no call reaches stays an empty string and adds nothing to the
      // output.
      m_vecCellXml[static_cast<size_t>(r - 1) * m_iColCount + (c - 1)] = element;
    }
  }
}

std::wstring CNumbersTableHelper::GridlineStyles(const wchar_t* name, const std::vector<std::wstring>& runs,
                                                 const std::vector<int>& counts) const {
  const CIWorkXmlHelper& x = m_xmlHelper;
  std::wstring content;
  int written = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (counts[k] <= 0 || runs[k].empty()) continue;
    std::wstring run = x.Element(false, L"sf:style-run", L"sf:gridline-index", IWorkIntText(static_cast<long long>(k)),
                                 L"sf:count", IWorkIntText(counts[k]));
    x.InsertBefore(run, runs[k], L"</");
    content += run;
    ++written;
  }
  if (written == 0) return x.Element(true, name, L"sf:array-size", L"0");
  std::wstring element = x.Element(false, name, L"sf:array-size", IWorkIntText(written));
  x.InsertBefore(element, content, L"</");
  return element;
}

std::wstring CNumbersTableHelper::TabularInfo(const CLogicTable& table, int tableNumber, int geometryId,
                                              float pageOffsetY, float nextTableY, bool tablesOnly) const {
  const CIWorkXmlHelper& x = m_xmlHelper;
  const std::wstring C = IWorkIntText(m_iColCount), R = IWorkIntText(m_iRowCount);
  // A position missing from the table reads as 0 instead of reaching past the end of the vector.
  auto position = [](const std::vector<float>& v, int k) {
    return k >= 0 && static_cast<size_t>(k) < v.size() ? v[static_cast<size_t>(k)] : 0.0f;
  };

  std::wstring columns;
  float gridWidth = 0;
  for (int j = 0; j < m_iColCount; ++j) {
    // Sizes are differences of neighbouring positions: 10, 60, 130 give widths of 50 and 70 and a
    // grid width of 120. Rows work the same way.
    const float w = position(table.m_vecColPos, j + 1) - position(table.m_vecColPos, j);
    gridWidth += w;
    std::wstring attributes = x.Attribute(L"sf:width", IWorkFloatText(w)) +
                              x.Attribute(L"sf:preferred-width", IWorkFloatText(w)) +
                              x.Attribute(L"sf:fitting-width", L"0") + x.Attribute(L"sf:nc", C);
    if (m_vecColCoveredCount[j] > 0) attributes += x.Attribute(L"sf:nsc", IWorkIntText(m_vecColCoveredCount[j]));
    columns += x.Element(true, L"sf:grid-column", attributes);
  }
  std::wstring columnsElement = x.Element(false, L"sf:columns", L"sf:count", C);
  x.InsertBefore(columnsElement, columns, L"</");

  std::wstring rows;
  float gridHeight = 0;
  for (int j = 0; j < m_iRowCount; ++j) {
    const float h = position(table.m_vecRowPos, j + 1) - position(table.m_vecRowPos, j);
    gridHeight += h;
    std::wstring attributes = x.Attribute(L"sf:height", IWorkFloatText(h)) +
                              x.Attribute(L"sf:fitting-height", IWorkFloatText(h)) + x.Attribute(L"sf:nc", R);
    if (m_vecRowCoveredCount[j] > 0) attributes += x.Attribute(L"sf:nsc", IWorkIntText(m_vecRowCoveredCount[j]));
    if (m_vecRowContentCount[j] != 0) attributes += x.Attribute(L"sf:ncoc", IWorkIntText(m_vecRowContentCount[j]));
    rows += x.Element(true, L"sf:grid-row", attributes);
  }
  std::wstring rowsElement = x.Element(false, L"sf:rows", L"sf:count", R);
  x.InsertBefore(rowsElement, rows, L"</");

  std::wstring cells;
  for (const std::wstring& cell : m_vecCellXml) cells += cell;
  // Datasource, grid and model share this number, so table 1 has "sf:grid-8". The sf:tabular-info
  // id at the end uses the table number unchanged.
  const std::wstring number = IWorkIntText(tableNumber + 7LL);
  std::wstring datasource = x.Element(false, L"sf:datasource", L"sfa:ID", L"sf:datasource-" + number);
  x.InsertBefore(datasource, cells, L"</");

  const std::wstring gridNames[] = {L"sfa:ID",      L"sf:ocnt",           L"sf:numcols",        L"sf:numrows",
                                    L"sf:hiddennumcols", L"sf:hiddennumrows", L"sf:ncc"};
  // sf:ocnt covers the whole grid, merged slots included: 3 rows by 4 columns give 12.
  const std::wstring gridValues[] = {L"sf:grid-" + number,
                                     IWorkIntText(static_cast<long long>(m_iRowCount) * m_iColCount),
                                     C,
                                     R,
                                     L"0",
                                     L"0",
                                     L"true"};
  std::wstring grid = x.Element(false, 7, L"sf:grid", gridNames, gridValues);
  x.InsertBefore(grid,
                 columnsElement + GridlineStyles(L"sf:vertical-gridline-styles", m_vecVertRuns, m_vecVertRunCount) +
                     rowsElement +
                     GridlineStyles(L"sf:horizontal-gridline-styles", m_vecHoriRuns, m_vecHoriRunCount) + datasource,
                 L"</");

  const std::wstring modelNames[] = {L"sfa:ID",
                                     L"sf:name",
                                     L"sf:id",
                                     L"sf:num-header-rows",
                                     L"sf:num-footer-rows",
                                     L"sf:num-header-columns",
                                     L"sf:name-is-visible",
                                     L"sf:grouping-enabled",
                                     L"sf:header-rows-frozen",
                                     L"sf:header-columns-frozen"};
  const std::wstring modelValues[] = {L"sf:tabular-model-" + number,
                                      L"Unnamed Table",
                                      x.RandomHexId(),
                                      L"0",
                                      L"0",
                                      L"0",
                                      L"false",
                                      L"false",
                                      L"false",
                                      L"false"};
  std::wstring model = x.Element(false, 10, L"sf:tabular-model", modelNames, modelValues);
  // Used in the model and again in the info element. The style it names is written by TableStyles,
  // which therefore has to be part of the same document.
  const std::wstring styleRef = x.Element(true, L"sf:tabular-style-ref", L"sfa:IDREF", L"sf:tabular-style-new-1");
  x.InsertBefore(model, styleRef + grid, L"</");

  // With tablesOnly the table sits at the left edge and at the height the caller has worked out.
  // Otherwise it keeps its place on the page, shifted down by the page offset: 800 plus 50 gives
  // 850.
  const float px = tablesOnly ? 0.0f : table.m_layout.pos.x;
  const float py = tablesOnly ? nextTableY : pageOffsetY + table.m_layout.pos.y;
  // The frame is never smaller than the grid: a layout width of 118 with columns adding up to 120
  // gives 120.
  const float width = std::max(table.m_layout.siz.sx, gridWidth);
  const float height = std::max(table.m_layout.siz.sy, gridHeight);
  std::wstring geometry = x.Element(false, L"sf:geometry", L"sfa:ID", L"sf:geometry-" + IWorkIntText(geometryId));
  // The natural size is cut to whole units while sf:size keeps the fraction, so a width of 120.75
  // appears as 120 and as 120.75.
  x.InsertBefore(geometry,
                 x.Element(true, L"sf:naturalSize", L"sfa:w", x.IntToText(TruncateToInt(width)),
                           L"sfa:h", x.IntToText(TruncateToInt(height))) +
                     x.Element(true, L"sf:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height)) +
                     x.Element(true, L"sf:position", L"sfa:x", IWorkFloatText(px), L"sfa:y", IWorkFloatText(py)),
                 L"</");
  const std::wstring style = x.ElementWithContent(L"sf:style", styleRef);
  std::wstring info =
      x.Element(false, L"sf:tabular-info", L"sfa:ID", L"sf:tabular-info-" + IWorkIntText(tableNumber));
  x.InsertBefore(info, geometry + style + model, L"</");
  return info;
}
