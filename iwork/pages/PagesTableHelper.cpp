/*
 * Gathers the pieces of one table as ready XML text plus counters, then joins them into a single
 * element. AddCell, CountRowContent and the two gridline setters touch separate arrays, so their
 * calls may be mixed freely, but WriteTabularInfo only reads what is there and so has to run after
 * them. The arrays get their sizes once, in the constructor, and the public setters check their
 * arguments against the row and column counts before they index. Style names are stored as plain
 * references; the styles themselves are made by the caller.
 */
#include "iwork/pages/PagesTableHelper.h"

#include <algorithm>

#include "Common/TextHelper.h"

using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

// The vectors are sized from the two counts, which works because the header declares the counts
// first and members are initialised in declaration order. Negative sizes become 0. A table of 2
// rows and 3 columns gets 4 vertical lines, 3 horizontal lines and 6 cells.
CPagesTableHelper::CPagesTableHelper(int rows, int columns)
    : m_iColCount(std::max(columns, 0)),
      m_iRowCount(std::max(rows, 0)),
      m_vecRowContentCounts(static_cast<size_t>(m_iRowCount), 0),
      m_vecColCoveredCounts(static_cast<size_t>(m_iColCount), 0),
      m_vecRowCoveredCounts(static_cast<size_t>(m_iRowCount), 0),
      m_vecVertGridlineRuns(static_cast<size_t>(m_iColCount) + 1),
      m_vecVertGridlineRunCounts(static_cast<size_t>(m_iColCount) + 1, 0),
      m_vecHoriGridlineRuns(static_cast<size_t>(m_iRowCount) + 1),
      m_vecHoriGridlineRunCounts(static_cast<size_t>(m_iRowCount) + 1, 0),
      m_vecCells(static_cast<size_t>(m_iRowCount) * static_cast<size_t>(m_iColCount)) {}

int CPagesTableHelper::VerticalSegmentIndex(int line, int lineCount, int row) { return line + (row - 1) * lineCount; }

int CPagesTableHelper::HorizontalSegmentIndex(int line, int columnCount, int column) {
  return column + (line - 1) * columnCount;
}

// `start` counts segments from 0 and the stop index is one higher, so row 3 becomes start 2, stop
// 3. Neighbouring segments with the same style are not joined.
std::wstring CPagesTableHelper::StyleRun(const std::wstring& styleName, int start) const {
  return m_xmlHelper.Element(true, L"sf:vector-style-ref", L"sfa:IDREF", styleName, L"sf:start-index",
                             m_xmlHelper.IntToText(start), L"sf:stop-index", m_xmlHelper.IntToText(start + 1));
}

// A line number equal to the column count is valid, as it is the right border. Text and counter
// must grow together because the counter is written as the line's sf:count. A second call for the
// same segment appends a second run, so the caller has to make sure a segment is styled once.
void CPagesTableHelper::SetVerticalGridlineStyle(int row, int line, const std::wstring& styleName) {
  if (styleName.empty() || line < 0 || line > m_iColCount || row < 1 || row > m_iRowCount) return;
  m_vecVertGridlineRuns[static_cast<size_t>(line)] += StyleRun(styleName, row - 1);
  ++m_vecVertGridlineRunCounts[static_cast<size_t>(line)];
}

// Same rules with the axes swapped: the line may equal the row count (the bottom border) and the
// run advances along the columns.
void CPagesTableHelper::SetHorizontalGridlineStyle(int column, int line, const std::wstring& styleName) {
  if (styleName.empty() || line < 0 || line > m_iRowCount || column < 1 || column > m_iColCount) return;
  m_vecHoriGridlineRuns[static_cast<size_t>(line)] += StyleRun(styleName, column - 1);
  ++m_vecHoriGridlineRunCounts[static_cast<size_t>(line)];
}

// AddCell does not do this itself, so the caller must call it once for a cell with content. A
// merged cell then counts in its first row alone.
void CPagesTableHelper::CountRowContent(int rowIndex) {
  if (rowIndex >= 0 && rowIndex < m_iRowCount) ++m_vecRowContentCounts[static_cast<size_t>(rowIndex)];
}

void CPagesTableHelper::AddCell(const CLogicUnitCell& cell, float contentWidth, float contentHeight,
                                const std::wstring& cellStyleName, bool hasContent, const std::wstring& contentText) {
  const int r1 = cell.m_startUnitCell.m_iRowNum, r2 = cell.m_endUnitCell.m_iRowNum;
  const int c1 = cell.m_startUnitCell.m_iColNum, c2 = cell.m_endUnitCell.m_iColNum;
  // SetCellRange indexes without checks of its own, so this test protects it. A cell that reaches
  // past the grid is dropped whole, before any counter changes.
  if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > m_iRowCount || c2 > m_iColCount) return;
  const int rowSpan = r2 - r1, colSpan = c2 - c1;
  if (rowSpan > 0 || colSpan > 0) {
    // Counts the positions hidden by a merge, which are all but the cell's top left one. A cell
    // over rows 1-2 and columns 1-3 adds 1 to column 1 and 2 each to columns 2 and 3, in total 5
    // of its 6 positions.
    for (int c = c1; c <= c2; ++c) m_vecColCoveredCounts[static_cast<size_t>(c - 1)] += c == c1 ? rowSpan : rowSpan + 1;
    // The same 5 positions seen by row: 2 in row 1 and 3 in row 2.
    for (int r = r1; r <= r2; ++r) m_vecRowCoveredCounts[static_cast<size_t>(r - 1)] += r == r1 ? colSpan : colSpan + 1;
  }
  SetCellRange(cell, contentWidth, contentHeight, cellStyleName, hasContent, contentText);
}

void CPagesTableHelper::SetCellRange(const CLogicUnitCell& cell, float contentWidth, float contentHeight,
                                     const std::wstring& cellStyleName, bool hasContent,
                                     const std::wstring& contentText) {
  // Cells lie row by row, so with 3 columns row 2, column 1 is index 3. WriteTabularInfo joins
  // them in this order. Where two cells overlap, the later one replaces the earlier.
  for (int r = cell.m_startUnitCell.m_iRowNum; r <= cell.m_endUnitCell.m_iRowNum; ++r)
    for (int c = cell.m_startUnitCell.m_iColNum; c <= cell.m_endUnitCell.m_iColNum; ++c)
      m_vecCells[static_cast<size_t>(r - 1) * static_cast<size_t>(m_iColCount) + static_cast<size_t>(c - 1)] =
          CellElement(cell, r, c, contentWidth, contentHeight, cellStyleName, hasContent, contentText);
}

std::wstring CPagesTableHelper::CellElement(const CLogicUnitCell& cell, int row, int column, float contentWidth,
                                            float contentHeight, const std::wstring& cellStyleName, bool hasContent,
                                            const std::wstring& contentText) const {
  const int r1 = cell.m_startUnitCell.m_iRowNum, c1 = cell.m_startUnitCell.m_iColNum;
  const int rowSpan = cell.m_endUnitCell.m_iRowNum - r1, colSpan = cell.m_endUnitCell.m_iColNum - c1;
  const bool origin = row == r1 && column == c1;
  const bool merged = rowSpan > 0 || colSpan > 0;
  // A covered position of a merged cell is sf:s even when the cell has content; only the top left
  // position carries the text.
  const wchar_t* name = merged && !origin ? L"sf:s" : hasContent ? L"sf:t" : L"sf:g";
  const CIWorkXmlHelper& x = m_xmlHelper;
  std::wstring attributes = x.Attribute(L"sf:s", cellStyleName);
  if (merged && !origin) {
    // The offsets lead back to the top left position: for a cell starting at row 2, column 1, the
    // position at row 3, column 3 gets sf:vo 1 and sf:ho 2. An offset of 0 is left out.
    if (row - r1 > 0) attributes += x.Attribute(L"sf:vo", x.IntToText(row - r1));
    if (column - c1 > 0) attributes += x.Attribute(L"sf:ho", x.IntToText(column - c1));
  }
  if (merged && origin) {
    // The spans here are end minus start, so one is added to get the number of rows or columns:
    // rows 1 to 3 give 2, written as 3.
    if (rowSpan > 0) attributes += x.Attribute(L"sf:row-span", x.IntToText(rowSpan + 1));
    if (colSpan > 0) attributes += x.Attribute(L"sf:col-span", x.IntToText(colSpan + 1));
  }
  if (origin && hasContent)
    attributes += x.Attribute(L"sf:w", x.FloatToText(contentWidth)) + x.Attribute(L"sf:h", x.FloatToText(contentHeight));
  // Depends on the grid position alone, so covered positions in column 1 get it too. The first
  // cell has 0, later rows have 257 minus the column count, such as 254 for 3 columns.
  if (row == 1 && column == 1)
    attributes += x.Attribute(L"sf:ct", L"0");
  else if (column == 1)
    attributes += x.Attribute(L"sf:ct", x.IntToText(257 - m_iColCount));
  // Text needs an element with a closing tag, because InsertBefore looks for "</"; all other
  // positions become a single empty tag.
  if (origin && hasContent) {
    std::wstring element = x.Element(false, name, attributes);
    x.InsertBefore(element,
                   x.ElementWithContent(L"sf:ct", x.ElementWithContent(L"sf:so", x.ElementWithContent(L"sf:text-body",
                                                                                                   contentText))),
                   L"</");
    return element;
  }
  return x.Element(true, name, attributes);
}

std::wstring CPagesTableHelper::GridlineStyles(const wchar_t* name, const std::vector<std::wstring>& runs,
                                               const std::vector<int>& counts) const {
  std::wstring lines;
  int used = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (counts[i] <= 0 || runs[i].empty()) continue;
    std::wstring run = m_xmlHelper.Element(false, L"sf:style-run", L"sf:gridline-index",
                                           m_xmlHelper.IntToText(static_cast<int>(i)), L"sf:count",
                                           m_xmlHelper.IntToText(counts[i]));
    m_xmlHelper.InsertBefore(run, runs[i], L"</");
    lines += run;
    ++used;
  }
  if (used == 0) return m_xmlHelper.Element(true, name, L"sf:array-size", L"0");
  std::wstring element = m_xmlHelper.Element(false, name, L"sf:array-size", m_xmlHelper.IntToText(used));
  m_xmlHelper.InsertBefore(element, lines, L"</");
  return element;
}

std::wstring CPagesTableHelper::WriteTabularInfo(const CLogicTable& table, int tableNumber, int orderBase) const {
  const CIWorkXmlHelper& x = m_xmlHelper;
  std::wstring columns;
  // A width is the distance between neighbouring positions: 0, 50 and 120 give 50 and 70. The
  // second condition keeps i + 1 inside the position array.
  for (int i = 0; i < m_iColCount && static_cast<size_t>(i) + 1 < table.m_vecColPos.size(); ++i) {
    std::wstring attributes =
        x.Attribute(L"sf:width", x.FloatToText(table.m_vecColPos[static_cast<size_t>(i) + 1] -
                                               table.m_vecColPos[static_cast<size_t>(i)])) +
        x.Attribute(L"sf:nc", x.IntToText(m_iColCount));
    if (m_vecColCoveredCounts[static_cast<size_t>(i)] >= 1)
      attributes += x.Attribute(L"sf:nsc", x.IntToText(m_vecColCoveredCounts[static_cast<size_t>(i)]));
    columns += x.Element(true, L"sf:grid-column", attributes);
  }
  std::wstring rows;
  for (int i = 0; i < m_iRowCount && static_cast<size_t>(i) + 1 < table.m_vecRowPos.size(); ++i) {
    std::wstring attributes =
        x.Attribute(L"sf:height", x.FloatToText(table.m_vecRowPos[static_cast<size_t>(i) + 1] -
                                                table.m_vecRowPos[static_cast<size_t>(i)])) +
        x.Attribute(L"sf:nc", x.IntToText(m_iRowCount));
    if (m_vecRowCoveredCounts[static_cast<size_t>(i)] >= 1)
      attributes += x.Attribute(L"sf:nsc", x.IntToText(m_vecRowCoveredCounts[static_cast<size_t>(i)]));
    if (m_vecRowContentCounts[static_cast<size_t>(i)] != 0)
      attributes += x.Attribute(L"sf:ncoc", x.IntToText(m_vecRowContentCounts[static_cast<size_t>(i)]));
    rows += x.Element(true, L"sf:grid-row", attributes);
  }
  std::wstring datasource;
  for (const std::wstring& cell : m_vecCells) datasource += cell;

  // Names and values are matched by place, and the number passed to Element must equal the length
  // of both arrays.
  const std::wstring gridNames[] = {L"sf:ocnt", L"sf:numcols", L"sf:numrows", L"sf:hiddennumcols",
                                    L"sf:hiddennumrows", L"sf:ncc"};
  const std::wstring gridValues[] = {x.IntToText(m_iRowCount * m_iColCount), x.IntToText(m_iColCount),
                                     x.IntToText(m_iRowCount), L"0", L"0", L"true"};
  std::wstring grid = x.Element(false, 6, L"sf:grid", gridNames, gridValues);
  std::wstring columnsElement = x.Element(false, L"sf:columns", L"sf:count", x.IntToText(m_iColCount));
  x.InsertBefore(columnsElement, columns, L"</");
  std::wstring rowsElement = x.Element(false, L"sf:rows", L"sf:count", x.IntToText(m_iRowCount));
  x.InsertBefore(rowsElement, rows, L"</");
  // All children go in with one call, while the element is still empty and holds a single "</".
  x.InsertBefore(grid,
                 columnsElement +
                     GridlineStyles(L"sf:vertical-gridline-styles", m_vecVertGridlineRuns, m_vecVertGridlineRunCounts) +
                     rowsElement +
                     GridlineStyles(L"sf:horizontal-gridline-styles", m_vecHoriGridlineRuns,
                                    m_vecHoriGridlineRunCounts) +
                     x.ElementWithContent(L"sf:datasource", datasource),
                 L"</");

  const std::wstring modelNames[] = {L"sf:name",         L"sf:id",
                                     L"sf:num-header-rows", L"sf:num-footer-rows",
                                     L"sf:num-header-columns", L"sf:name-is-visible",
                                     L"sf:grouping-enabled",  L"sf:header-rows-frozen",
                                     L"sf:header-columns-frozen"};
  const std::wstring modelValues[] = {L"Unnamed Table", x.RandomHexId(), L"0", L"0", L"0",
                                      L"false",         L"false",        L"false", L"false"};
  std::wstring model = x.Element(false, 9, L"sf:tabular-model", modelNames, modelValues);
  x.InsertBefore(model, L"<sf:tabular-style-ref  sfa:IDREF=\"SFTTableStyle-1\"/>" + grid, L"</");

  const nsPDFData::CLayout& box = table.m_layout;
  // The natural size is cut to whole points while sf:size keeps the fraction: a width of 120.7
  // gives 120 and 120.7.
  std::wstring geometry = x.ElementWithContent(
      L"sf:geometry",
      x.Element(true, L"sf:naturalSize", L"sfa:w", x.IntToText(TruncateToInt(box.siz.sx)), L"sfa:h",
                x.IntToText(TruncateToInt(box.siz.sy))) +
          x.Element(true, L"sf:size", L"sfa:w", x.FloatToText(box.siz.sx), L"sfa:h", x.FloatToText(box.siz.sy)) +
          x.Element(true, L"sf:position", L"sfa:x", x.FloatToText(box.pos.x), L"sfa:y", x.FloatToText(box.pos.y)));
  std::wstring info = x.Element(false, L"sf:tabular-info", L"sl:order", x.IntToText(orderBase + tableNumber));
  x.InsertBefore(info,
                 geometry +
                     x.ElementWithContent(L"sf:style",
                                          x.Element(true, L"sf:tabular-style-ref", L"sfa:IDREF", L"SFTTableStyle-1")) +
                     model,
                 L"</");
  return info;
}
