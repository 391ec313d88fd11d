/*
 * Gathers the pieces of one table and turns them into its XML element. The constructor sizes one
 * slot per row, column, gridline and grid position; SetCell, the two gridline methods and
 * CountFilledCell fill these slots; TabularInfo then reads them and nests the parts from the
 * inside out. TabularInfo changes nothing and takes what is stored at that moment, so the filling
 * calls must come before it. Parents are made as an empty pair of tags, and their content is then
 * inserted before the end tag.
 */
#include "iwork/keynote/KeynoteTableHelper.h"

#include <algorithm>

#include "Common/TextHelper.h"

using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

CKeynoteTableHelper::CKeynoteTableHelper(int rows, int columns)
    : m_iColumnCount(std::max(columns, 0)), m_iRowCount(std::max(rows, 0)) {
  // The sizes come from the clamped members, not the arguments, so a negative count gives empty
  // vectors. Working in size_t keeps R * C out of int arithmetic.
  const size_t R = static_cast<size_t>(m_iRowCount), C = static_cast<size_t>(m_iColumnCount);
  m_vecRowFilledCells.assign(R, 0);
  m_vecColSpannedCells.assign(C, 0);
  m_vecRowSpannedCells.assign(R, 0);
  m_vecVertRuns.assign(C + 1, std::wstring());
  m_vecVertRunCount.assign(C + 1, 0);
  m_vecHoriRuns.assign(R + 1, std::wstring());
  m_vecHoriRunCount.assign(R + 1, 0);
  m_vecCellXml.assign(R * C, std::wstring());
}

// The bounds are checked before the first write, so a refused cell leaves the counts and the
// stored XML as they were. Counts are added to while the XML is overwritten, so a merged cell must
// be set once: a second call would count its covered positions again.
bool CKeynoteTableHelper::SetCell(const CLogicUnitCell& cell, float contentWidth, float contentHeight,
                                  const std::wstring& cellStyle, bool hasContent, const std::wstring& cellText) {
  const int r1 = cell.m_startUnitCell.m_iRowNum, c1 = cell.m_startUnitCell.m_iColNum;
  const int r2 = cell.m_endUnitCell.m_iRowNum, c2 = cell.m_endUnitCell.m_iColNum;
  if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > m_iRowCount || c2 > m_iColumnCount) return false;
  const bool merged = r2 > r1 || c2 > c1;
  if (merged) {
    // Counts the covered positions per column, that is, those of the merged cell other than its
    // top left one. A cell from (1,1) to (2,3) adds 1 to column 1, which holds the top left
    // position, and 2 each to columns 2 and 3: 5 in total for 6 positions.
    if (c2 <= c1) {
      m_vecColSpannedCells[c1 - 1] += r2 - r1;
    } else {
      m_vecColSpannedCells[c1 - 1] += r2 - r1;
      for (int c = c1 + 1; c <= c2; ++c) m_vecColSpannedCells[c - 1] += r2 - r1 + 1;
    }
    // The same positions counted per row: the cell from (1,1) to (2,3) adds 2 to row 1 and 3 to
    // row 2, again 5.
    if (r2 <= r1) {
      m_vecRowSpannedCells[r1 - 1] += c2 - c1;
    } else {
      m_vecRowSpannedCells[r1 - 1] += c2 - c1;
      for (int r = r1 + 1; r <= r2; ++r) m_vecRowSpannedCells[r - 1] += c2 - c1 + 1;
    }
  }
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) {
      const bool topLeft = r == r1 && c == c1;
      std::wstring attributes = m_xml.Attribute(L"sf:s", cellStyle);
      // A covered position tells how far it lies from the top left one, and an offset of 0 is left
      // out. In a cell starting at (2,2), position (3,2) gets a vertical offset of 1 and no
      // horizontal one.
      if (merged && !topLeft) {
        if (r - r1 > 0) attributes += m_xml.Attribute(L"sf:vo", IWorkIntText(r - r1));
        if (c - c1 > 0) attributes += m_xml.Attribute(L"sf:ho", IWorkIntText(c - c1));
      }
      // The top left position carries the full extent, counted in positions: rows 2 to 4 give a
      // row span of 3. A direction in which nothing is merged gets no span attribute.
      if (merged && topLeft) {
        if (r2 > r1) attributes += m_xml.Attribute(L"sf:row-span", IWorkIntText(r2 - r1 + 1));
        if (c2 > c1) attributes += m_xml.Attribute(L"sf:col-span", IWorkIntText(c2 - c1 + 1));
      }
      // Text and its size belong to the top left position alone; otherwise a merged cell would
      // repeat its text at each position it covers.
      const bool withText = topLeft && hasContent;
      if (withText)
        attributes += m_xml.Attribute(L"sf:w", IWorkFloatText(contentWidth)) +
                      m_xml.Attribute(L"sf:h", IWorkFloatText(contentHeight));
      // The count value of the first position of every row.
      if (r == 1 && c == 1)
        attributes += m_xml.Attribute(L"sf:ct", L"0");
      else if (c == 1)
        attributes += m_xml.Attribute(L"sf:ct", IWorkIntText(257 - m_iColumnCount));
      // Being covered takes precedence over having content: hasContent describes the whole cell,
      // so it is also true at the covered positions of a merged cell with text.
      const wchar_t* name = merged && !topLeft ? L"sf:s" : (hasContent ? L"sf:t" : L"sf:g");
      std::wstring element = m_xml.Element(!withText, name, attributes);
      // cellText goes in as markup, through the same parameter that takes the nested elements, so
      // the caller must have escaped it already.
      if (withText)
        m_xml.InsertBefore(element,
                           m_xml.ElementWithContent(
                               L"sf:ct", m_xml.ElementWithContent(L"sf:so", m_xml.ElementWithContent(L"sf:text-body",
                                                                                                     cellText))),
                           L"</");
      // Slots are in row order: in a table of 4 columns, position (2,3) goes to slot 1 * 4 + 2 =
      // 6. TabularInfo relies on this order when it joins the cells.
      m_vecCellXml[static_cast<size_t>(r - 1) * static_cast<size_t>(m_iColumnCount) + static_cast<size_t>(c - 1)] =
          element;
    }
  }
  return true;
}

// The run spans one row, given as the two horizontal gridlines that bound it: row 3 runs from
// index 2 to index 3. A line equal to the column count is valid and means the right border.
void CKeynoteTableHelper::AddVerticalGridlineRun(int row, int line, const std::wstring& vectorStyle) {
  if (vectorStyle.empty() || line < 0 || line > m_iColumnCount || row < 1 || row > m_iRowCount) return;
  m_vecVertRuns[static_cast<size_t>(line)] +=
      m_xml.Element(true, L"sf:vector-style-ref", L"sfa:IDREF", vectorStyle, L"sf:start-index", IWorkIntText(row - 1),
                    L"sf:stop-index", IWorkIntText(row));
  // Must grow together with the text above, because StyleRun writes this number as the count of
  // the references inside it.
  ++m_vecVertRunCount[static_cast<size_t>(line)];
}

// Mirror of the vertical case: the run spans one column, so column 1 runs from index 0 to 1, and a
// line equal to the row count is the bottom border.
void CKeynoteTableHelper::AddHorizontalGridlineRun(int column, int line, const std::wstring& vectorStyle) {
  if (vectorStyle.empty() || line < 0 || line > m_iRowCount || column < 1 || column > m_iColumnCount) return;
  m_vecHoriRuns[static_cast<size_t>(line)] +=
      m_xml.Element(true, L"sf:vector-style-ref", L"sfa:IDREF", vectorStyle, L"sf:start-index",
                    IWorkIntText(column - 1), L"sf:stop-index", IWorkIntText(column));
  ++m_vecHoriRunCount[static_cast<size_t>(line)];
}

// Takes the row from 0, unlike SetCell and the gridline methods, which take it from 1.
void CKeynoteTableHelper::CountFilledCell(int rowIndex) {
  if (rowIndex >= 0 && rowIndex < m_iRowCount) ++m_vecRowFilledCells[static_cast<size_t>(rowIndex)];
}

// A count of 0 covered or filled cells is expressed by leaving its attribute out. For a column,
// ncoc is not used at all.
std::wstring CKeynoteTableHelper::GridLine(bool column, int nc, int nsc, int ncoc, float size) const {
  const std::wstring s = IWorkFloatText(size);
  std::wstring attributes;
  if (column) {
    attributes = m_xml.Attribute(L"sf:width", s) + m_xml.Attribute(L"sf:preferred-width", s) +
                 m_xml.Attribute(L"sf:fitting-width", L"0") + m_xml.Attribute(L"sf:nc", IWorkIntText(nc));
    if (nsc >= 1) attributes += m_xml.Attribute(L"sf:nsc", IWorkIntText(nsc));
    return m_xml.Element(true, L"sf:grid-column", attributes);
  }
  attributes = m_xml.Attribute(L"sf:height", s) + m_xml.Attribute(L"sf:fitting-height", s) +
               m_xml.Attribute(L"sf:nc", IWorkIntText(nc));
  if (nsc >= 1) attributes += m_xml.Attribute(L"sf:nsc", IWorkIntText(nsc));
  if (ncoc != 0) attributes += m_xml.Attribute(L"sf:ncoc", IWorkIntText(ncoc));
  return m_xml.Element(true, L"sf:grid-row", attributes);
}

std::wstring CKeynoteTableHelper::GridLines(bool column, int count, const std::wstring& content) const {
  std::wstring element = m_xml.Element(false, column ? L"sf:columns" : L"sf:rows", L"sf:count", IWorkIntText(count));
  m_xml.InsertBefore(element, content, L"</");
  return element;
}

std::wstring CKeynoteTableHelper::StyleRun(int gridlineIndex, int runCount, const std::wstring& runs) const {
  std::wstring element = m_xml.Element(false, L"sf:style-run", L"sf:gridline-index", IWorkIntText(gridlineIndex),
                                       L"sf:count", IWorkIntText(runCount));
  m_xml.InsertBefore(element, runs, L"</");
  return element;
}

std::wstring CKeynoteTableHelper::GridlineStyles(bool vertical, int arraySize, const std::wstring& content) const {
  const wchar_t* name = vertical ? L"sf:vertical-gridline-styles" : L"sf:horizontal-gridline-styles";
  // With a size of 0 the content is dropped and the element closes itself, so arraySize has to
  // agree with what content holds.
  if (arraySize == 0) return m_xml.Element(true, name, L"sf:array-size", L"0");
  std::wstring element = m_xml.Element(false, name, L"sf:array-size", IWorkIntText(arraySize));
  m_xml.InsertBefore(element, content, L"</");
  return element;
}

std::wstring CKeynoteTableHelper::Datasource(const std::wstring& content, int tableNumber) const {
  std::wstring element = m_xml.Element(false, L"sf:datasource", L"sfa:ID", L"sf:datasource-" + IWorkIntText(tableNumber));
  m_xml.InsertBefore(element, content, L"</");
  return element;
}

std::wstring CKeynoteTableHelper::Grid(int cellCount, int columns, int rows, const std::wstring& content,
                                       int tableNumber) const {
  const std::wstring names[] = {L"sfa:ID",          L"sf:ocnt",           L"sf:numcols", L"sf:numrows",
                                L"sf:hiddennumcols", L"sf:hiddennumrows", L"sf:ncc"};
  const std::wstring values[] = {L"sf:grid-" + IWorkIntText(tableNumber), IWorkIntText(cellCount), IWorkIntText(columns),
                                 IWorkIntText(rows), L"0", L"0", L"true"};
  // The 7 is the length of both arrays, which are matched by position; adding an attribute means
  // changing all three.
  std::wstring element = m_xml.Element(false, 7, L"sf:grid", names, values);
  m_xml.InsertBefore(element, content, L"</");
  return element;
}

std::wstring CKeynoteTableHelper::TabularModel(const std::wstring& randomId, const std::wstring& content,
                                               int tableNumber, const std::wstring& tableStyle) const {
  const std::wstring names[] = {L"sfa:ID",           L"sf:name",
                                L"sf:id",            L"sf:num-header-rows",
                                L"sf:num-footer-rows", L"sf:num-header-columns",
                                L"sf:name-is-visible", L"sf:grouping-enabled",
                                L"sf:header-rows-frozen", L"sf:header-columns-frozen"};
  // The long long constant widens the sum, so a table number close to the int limit cannot
  // overflow. Table 0 gets the number 7.
  const std::wstring values[] = {L"sf:tabular-model-" + IWorkIntText(tableNumber + 7LL),
                                 L"Unnamed Table",
                                 randomId,
                                 L"0",
                                 L"0",
                                 L"0",
                                 L"false",
                                 L"false",
                                 L"false",
                                 L"false"};
  std::wstring element = m_xml.Element(false, 10, L"sf:tabular-model", names, values);
  m_xml.InsertBefore(element, m_xml.Element(true, L"sf:tabular-style-ref", L"sfa:IDREF", tableStyle) + content, L"</");
  return element;
}

// Position and size are written as whole numbers, and the natural size equals the displayed size,
// so the table is not scaled.
std::wstring CKeynoteTableHelper::Geometry(int geometryNumber, float x, float y, float width, float height) const {
  const std::wstring w = IWorkIntText(TruncateToInt(width)), h = IWorkIntText(TruncateToInt(height));
  std::wstring element = m_xml.Element(false, L"sf:geometry", L"sf:sizesLocked", L"true", L"sfa:ID",
                                       L"sf:geometry-" + IWorkIntText(geometryNumber));
  m_xml.InsertBefore(element,
                     m_xml.Element(true, L"sf:naturalSize", L"sfa:w", w, L"sfa:h", h) +
                         m_xml.Element(true, L"sf:size", L"sfa:w", w, L"sfa:h", h) +
                         m_xml.Element(true, L"sf:position", L"sfa:x", IWorkIntText(TruncateToInt(x)), L"sfa:y",
                                       IWorkIntText(TruncateToInt(y))),
                     L"</");
  return element;
}

std::wstring CKeynoteTableHelper::TabularStyle(const std::wstring& tableStyle) const {
  return m_xml.ElementWithContent(L"sf:style", m_xml.Element(true, L"sf:tabular-style-ref", L"sfa:IDREF", tableStyle));
}

// Builds the grid first, wraps it in the model and puts the model last in the drawable, after the
// geometry and the style reference. The style name is made once here because both the drawable and
// the model refer to it.
std::wstring CKeynoteTableHelper::TabularInfo(const CLogicTable& table, int tableNumber, int geometryNumber,
                                              float yOffset, float fixedY, bool fixedPosition, int slideIndex,
                                              const std::wstring& randomId) const {
  const int C = m_iColumnCount, R = m_iRowCount;
  const std::wstring tableStyle = L"SFTTableStyle-" + IWorkIntText(slideIndex) + L"-15";
  auto gridlineStyles = [this](bool vertical, const std::vector<std::wstring>& runs, const std::vector<int>& counts) {
    std::wstring content;
    int empty = 0;
    // Gridlines without runs are left out, yet each style run names its own index g, so the
    // remaining ones keep their meaning. With 5 gridlines of which 2 are empty, the array size is
    // 3.
    for (size_t g = 0; g < runs.size(); ++g) {
      if (counts[g] >= 1 && !runs[g].empty())
        content += StyleRun(static_cast<int>(g), counts[g], runs[g]);
      else
        ++empty;
    }
    return GridlineStyles(vertical, static_cast<int>(runs.size()) - empty, content);
  };

  float totalWidth = 0, totalHeight = 0;
  std::wstring columns, rows;
  // The positions are edges, so a width is the difference of two neighbours: 0, 50, 120 give
  // widths 50 and 70. The second condition stops the loop when the table has fewer edges than C +
  // 1, instead of reading past the end.
  for (int i = 0; i < C && static_cast<size_t>(i + 1) < table.m_vecColPos.size(); ++i) {
    const float width = table.m_vecColPos[static_cast<size_t>(i) + 1] - table.m_vecColPos[static_cast<size_t>(i)];
    columns += GridLine(true, C, m_vecColSpannedCells[static_cast<size_t>(i)], 0, width);
    totalWidth += width;
  }
  // Heights come from the row edges in the same way. Index i counts from 0 here, which matches the
  // index CountFilledCell takes.
  for (int i = 0; i < R && static_cast<size_t>(i + 1) < table.m_vecRowPos.size(); ++i) {
    const float height = table.m_vecRowPos[static_cast<size_t>(i) + 1] - table.m_vecRowPos[static_cast<size_t>(i)];
    rows += GridLine(false, R, m_vecRowSpannedCells[static_cast<size_t>(i)],
                     m_vecRowFilledCells[static_cast<size_t>(i)], height);
    totalHeight += height;
  }
  std::wstring cells;
  // Joins the cells row by row, left to right, as SetCell stored them. A position that was not set
  // contributes an empty string.
  for (const std::wstring& cell : m_vecCellXml) cells += cell;
  const std::wstring grid =
      Grid(R * C, C, R,
           GridLines(true, C, columns) + gridlineStyles(true, m_vecVertRuns, m_vecVertRunCount) +
               GridLines(false, R, rows) + gridlineStyles(false, m_vecHoriRuns, m_vecHoriRunCount) +
               Datasource(cells, tableNumber),
           tableNumber);
  const std::wstring model = TabularModel(randomId, grid, tableNumber, tableStyle);
  // With a fixed position, both the table's own place and yOffset are ignored.
  const float x = fixedPosition ? 0 : table.m_layout.pos.x;
  const float y = fixedPosition ? fixedY : yOffset + table.m_layout.pos.y;
  // The larger value wins, so the frame is not smaller than the sum of its columns or rows: a
  // layout width of 100 with columns adding up to 120 gives 120.
  const std::wstring geometry = Geometry(geometryNumber, x, y, std::max(table.m_layout.siz.sx, totalWidth),
                                         std::max(table.m_layout.siz.sy, totalHeight));
  std::wstring info = m_xml.Element(false, L"sf:tabular-info", L"sfa:ID", L"sf:tabular-info-" + IWorkIntText(tableNumber));
  m_xml.InsertBefore(info, geometry + TabularStyle(tableStyle) + model, L"</");
  return info;
}
