/*
 * Turns table geometry and cell data into the XML strings of a worksheet and its relationships;
 * nothing is written to disk here. The writer class makes single elements, and the grid class uses
 * it to collect one table. AddRows prepares empty row elements and AddCell fills a row-by-row
 * array of cell elements, in either order, after which MakeRowsXml joins the two. Rows and columns
 * count from 1 throughout, and the grid adds its row offset so that several tables can be stacked
 * on one sheet. Hyperlinks, page setup and sheet relationships share one numbering of "rId" values
 * and have to be given the same links.
 */
#include "xlsx/XlsxSheetRelsWriter.h"

#include "Common/TextHelper.h"
#include "xlsx/XlsxCommon.h"

namespace {

std::wstring Num(long value) { return LongToWString(value, 10); }

}  // namespace

CXlsxSheetRelsWriter::CXlsxSheetRelsWriter() : m_pBuilder(std::make_unique<CXlsxXmlBuilder>()) {}

CXlsxSheetRelsWriter::~CXlsxSheetRelsWriter() = default;

// `ref` is the bottom right cell of the used area, so "D9" gives "A1:D9". An empty sheet is given
// as "A1" alone.
std::wstring CXlsxSheetRelsWriter::MakeDimension(const std::wstring& ref) const {
  return m_pBuilder->MakeElement1(true, L"dimension", L"ref", ref.empty() ? std::wstring(L"A1") : L"A1:" + ref);
}

std::wstring CXlsxSheetRelsWriter::MakeSheetViews(bool selected) const {
  if (!selected)
    return m_pBuilder->WrapElement(L"sheetViews", m_pBuilder->MakeElement1(false, L"sheetView", L"workbookViewId", L"0"));
  std::wstring view = m_pBuilder->MakeElement2(false, L"sheetView", L"tabSelected", L"1", L"workbookViewId", L"0");
  m_pBuilder->InsertBefore(view, m_pBuilder->MakeElement2(true, L"selection", L"activeCell", L"A1", L"sqref", L"A1"),
                           L"</");
  return m_pBuilder->WrapElement(L"sheetViews", view);
}

std::wstring CXlsxSheetRelsWriter::MakeSheetFormatPr() const {
  return m_pBuilder->MakeElement1(true, L"sheetFormatPr", L"defaultRowHeight", L"13.5");
}

// Dividing by 5.5 turns a table width into a column width in characters, so 110 becomes 20. With
// no widths the whole element is left out, because the schema wants at least one col inside cols.
std::wstring CXlsxSheetRelsWriter::MakeColumnList(const std::vector<float>& widths) const {
  if (widths.empty()) return std::wstring();
  std::wstring cols;
  for (size_t i = 0; i < widths.size(); ++i) cols += MakeCol(static_cast<int>(i + 1), widths[i] / 5.5f);
  return m_pBuilder->WrapElement(L"cols", cols);
}

// min and max are both i, so each element describes a single column. The limit takes effect for
// table widths above 1402.5, which is 255 times 5.5.
std::wstring CXlsxSheetRelsWriter::MakeCol(int i, float width) const {
  // A column is at most 255 characters wide.
  if (width > 255.0f) width = 255.0f;
  const std::wstring names[] = {L"min", L"max", L"width", L"customWidth"};
  const std::wstring values[] = {Num(i), Num(i), FloatToWString(width), L"1"};
  return m_pBuilder->MakeElementN(true, 4, L"col", names, values);
}

std::wstring CXlsxSheetRelsWriter::MakeSheetData(const std::wstring& rows) const {
  return m_pBuilder->WrapElement(L"sheetData", rows);
}

// `count` has to equal the number of mergeCell elements in `merges`; it is written as given.
std::wstring CXlsxSheetRelsWriter::MakeMergeCells(int count, const std::wstring& merges) const {
  std::wstring element = m_pBuilder->MakeElement1(false, L"mergeCells", L"count", Num(count));
  m_pBuilder->InsertBefore(element, merges, L"</");
  return element;
}

std::wstring CXlsxSheetRelsWriter::MakeMergeCell(const std::wstring& from, const std::wstring& to) const {
  return m_pBuilder->MakeElement1(true, L"mergeCell", L"ref", from + L":" + to);
}

std::wstring CXlsxSheetRelsWriter::MakePhoneticPr() const {
  return m_pBuilder->MakeElement2(true, L"phoneticPr", L"fontId", L"1", L"type", L"noConversion");
}

// The link at position i gets "rId" plus i + 1. MakeSheetRels numbers its targets the same way, so
// both must receive the same list in the same order, or cells would open the wrong target.
std::wstring CXlsxSheetRelsWriter::MakeHyperlinks(const std::vector<CXlsxHyperlink>& links) const {
  if (links.empty()) return std::wstring();
  std::wstring items;
  for (size_t i = 0; i < links.size(); ++i)
    items += m_pBuilder->MakeElement2(true, L"hyperlink", L"ref", links[i].first, L"r:id",
                                      L"rId" + Num(static_cast<long>(i + 1)));
  return m_pBuilder->WrapElement(L"hyperlinks", items);
}

// `links` is the number of hyperlinks of the sheet. The printer settings take the next id: with
// two links they are "rId3", which is the id MakeSheetRels gives them. pageMargins has to stand
// before pageSetup in a worksheet.
std::wstring CXlsxSheetRelsWriter::MakePageSetup(int links) const {
  const std::wstring marginNames[] = {L"left", L"right", L"top", L"bottom", L"header", L"footer"};
  const std::wstring marginValues[] = {L"0.7", L"0.7", L"0.75", L"0.75", L"0.3", L"0.3"};
  const std::wstring setupNames[] = {L"paperSize", L"orientation", L"horizontalDpi", L"verticalDpi", L"r:id"};
  const std::wstring setupValues[] = {L"9", L"portrait", L"200", L"200", L"rId" + Num(links + 1)};
  return m_pBuilder->MakeElementN(true, 6, L"pageMargins", marginNames, marginValues) +
         m_pBuilder->MakeElementN(true, 5, L"pageSetup", setupNames, setupValues);
}

// Makes the row without cells; AppendCells puts them in before the closing tag later. customHeight
// is set so that the given height is kept rather than fitted to the content.
std::wstring CXlsxSheetRelsWriter::MakeRow(int row, int spanEnd, float height) const {
  const std::wstring names[] = {L"r", L"spans", L"ht", L"customHeight"};
  const std::wstring values[] = {Num(row), L"1:" + Num(spanEnd), FloatToWString(height), L"1"};
  return m_pBuilder->MakeElementN(false, 4, L"row", names, values);
}

// For text, `value` is the index of a shared string: row 4, column 2, style 7 and value 12 give
// cell "B4" with s="7", t="s" and 12 inside v. For a number, `numberText` is written and the t
// attribute is left out.
std::wstring CXlsxSheetRelsWriter::MakeCell(int row, int column, int style, int value, bool isNumber,
                                            const std::wstring& numberText) const {
  const std::wstring ref = CellReference(column, row);
  // -1 stands for no content and is tested before isNumber, so a number cell also needs another
  // value here. The cell is still written because it carries the style.
  if (value == -1) return m_pBuilder->MakeElement2(true, L"c", L"r", ref, L"s", Num(style));
  std::wstring cell = isNumber ? m_pBuilder->MakeElement2(false, L"c", L"r", ref, L"s", Num(style))
                               : m_pBuilder->MakeElement3(false, L"c", L"r", ref, L"s", Num(style), L"t", L"s");
  m_pBuilder->InsertBefore(cell, m_pBuilder->WrapElement(L"v", isNumber ? numberText : Num(value)), L"</");
  return cell;
}

std::wstring CXlsxSheetRelsWriter::AppendCells(const std::wstring& row, const std::wstring& cells) const {
  std::wstring text = row;
  m_pBuilder->InsertBefore(text, cells, L"</");
  return text;
}

// Takes the column from 1, while ColumnLetters counts from 0: column 28 becomes 27 and gives "AB".
std::wstring CXlsxSheetRelsWriter::CellReference(int column, int row) const {
  return ColumnLetters(column - 1) + Num(row);
}

// A negative column is treated as 0, since the cast to unsigned would otherwise turn it into a
// huge number.
std::wstring CXlsxSheetRelsWriter::ColumnLetters(int column) const {
  return GetColumnLetters(column < 0 ? 0u : static_cast<unsigned int>(column));
}

// Hyperlinks come first and take rId1 up to their count, and the printer settings follow with the
// next id. Links are marked External because their targets lie outside the package, while the
// printer settings name a part that the package folder received from the templates.
std::wstring CXlsxSheetRelsWriter::MakeSheetRels(const std::vector<CXlsxHyperlink>& links) const {
  std::wstring items;
  for (size_t i = 0; i < links.size(); ++i) {
    const std::wstring names[] = {L"Target", L"Type", L"Id", L"TargetMode"};
    const std::wstring values[] = {XlsxAttr(links[i].second), std::wstring(kXlsxRelTypeBase) + L"hyperlink",
                                   L"rId" + Num(static_cast<long>(i + 1)), L"External"};
    items += m_pBuilder->MakeElementN(true, 4, L"Relationship", names, values);
  }
  items += m_pBuilder->MakeElement3(true, L"Relationship", L"Target", L"../printerSettings/printerSettings1.bin",
                                    L"Type", std::wstring(kXlsxRelTypeBase) + L"printerSettings", L"Id",
                                    L"rId" + Num(static_cast<long>(links.size() + 1)));
  std::wstring rels = m_pBuilder->MakeElement1(false, L"Relationships", L"xmlns", kXlsxPackageRelNs);
  m_pBuilder->InsertBefore(rels, items, L"</");
  return rels;
}

// All three arrays use the order left, right, top, bottom, so one index describes the same side in
// each. Keep them in step when changing one.
CXlsxBorder BorderOfCell(const nsPDFData::CLogicUnitCell& cell) {
  CXlsxBorder border;
  border.m_colors[0] = cell.m_leftBorderColor;
  border.m_colors[1] = cell.m_rightBorderColor;
  border.m_colors[2] = cell.m_topBorderColor;
  border.m_colors[3] = cell.m_bottomBorderColor;
  border.m_lineTypes[0] = cell.m_nLeftBorderStyle;
  border.m_lineTypes[1] = cell.m_nRightBorderStyle;
  border.m_lineTypes[2] = cell.m_nTopBorderStyle;
  border.m_lineTypes[3] = cell.m_nBottomBorderStyle;
  border.m_widths[0] = cell.m_fLeftBorderWidth;
  border.m_widths[1] = cell.m_fRightBorderWidth;
  border.m_widths[2] = cell.m_fTopBorderWidth;
  border.m_widths[3] = cell.m_fBottomBorderWidth;
  return border;
}

// ---- CXlsxTableGrid ------------------------------------------------------------------------------

CXlsxTableGrid::CXlsxTableGrid(int rowOffset, int rows, int columns, CXlsxStyleSheet* styles)
    : m_pStyles(styles),
      m_nRowOffset(rowOffset),
      m_nRows(rows < 0 ? 0 : rows),
      m_nColumns(columns < 0 ? 0 : columns) {
  // Slots start as empty strings, and a position that no cell covers adds nothing to its row. The
  // counts are widened before multiplying, so a large table does not overflow int.
  m_cells.resize(static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns));
}

CXlsxTableGrid::~CXlsxTableGrid() = default;

// Keeps the widest value seen for each column over several tables. Widths {50, 60} and positions
// {0, 40, 120, 150} first gain the third column with 30, then the second grows to 80, giving {50,
// 80, 30}. Fewer than two positions bound no column and change nothing.
void CXlsxTableGrid::UpdateColumnWidths(std::vector<float>& widths, const std::vector<float>& columnPositions) const {
  if (columnPositions.size() < 2) return;
  const size_t columns = columnPositions.size() - 1;
  if (widths.empty()) {
    for (size_t j = 1; j <= columns; ++j) widths.push_back(columnPositions[j] - columnPositions[j - 1]);
    return;
  }
  // The missing columns are appended first, so that the loop below can index widths for each
  // column of this table.
  for (size_t j = widths.size() + 1; j <= columns; ++j) widths.push_back(columnPositions[j] - columnPositions[j - 1]);
  for (size_t j = 1; j <= columns; ++j) {
    const float width = columnPositions[j] - columnPositions[j - 1];
    if (width > widths[j - 1]) widths[j - 1] = width;
  }
}

// n + 1 positions give n rows, capped at the row count of the grid so that MakeRowsXml stays
// inside the cell array. With offset 10 and positions {0, 20, 45}, sheet rows 11 and 12 get
// heights 25 and 30, as 5 is added to each. `columns` only sets the spans attribute.
void CXlsxTableGrid::AddRows(const std::vector<float>& rowPositions, int columns) {
  m_rows.clear();
  for (size_t i = 1; i < rowPositions.size() && static_cast<int>(i) <= m_nRows; ++i)
    m_rows.push_back(m_writer.MakeRow(m_nRowOffset + static_cast<int>(i), columns,
                                      rowPositions[i] - rowPositions[i - 1] + 5.0f));
}

bool CXlsxTableGrid::IsMerged(const nsPDFData::CLogicUnitCell& cell) const {
  return cell.m_startUnitCell.m_iColNum < cell.m_endUnitCell.m_iColNum ||
         cell.m_startUnitCell.m_iRowNum < cell.m_endUnitCell.m_iRowNum;
}

// Guards the unchecked indexing in AddCell: the range must start at 1 or later, must not run
// backwards and must end within the grid.
bool CXlsxTableGrid::IsInside(const nsPDFData::CLogicUnitCell& cell) const {
  const auto& s = cell.m_startUnitCell;
  const auto& e = cell.m_endUnitCell;
  return s.m_iRowNum >= 1 && s.m_iColNum >= 1 && e.m_iRowNum >= s.m_iRowNum && e.m_iColNum >= s.m_iColNum &&
         e.m_iRowNum <= m_nRows && e.m_iColNum <= m_nColumns;
}

std::wstring CXlsxTableGrid::MakeMergeRef(int startColumn, int endColumn, int startRow, int endRow) const {
  return m_writer.MakeMergeCell(m_writer.CellReference(startColumn, startRow), m_writer.CellReference(endColumn, endRow));
}

float CXlsxTableGrid::CellWidth(bool merged, int startColumn, int endColumn, const std::vector<float>& widths) const {
  // A column outside the list counts as width 0 instead of being read past the end.
  auto at = [&](int column) {
    return column >= 1 && static_cast<size_t>(column) <= widths.size() ? widths[static_cast<size_t>(column - 1)] : 0.0f;
  };
  return merged ? at(startColumn) + at(endColumn) : at(startColumn);
}

void CXlsxTableGrid::AddCell(const nsPDFData::CLogicUnitCell& cell, int columns, int value, bool merged, bool wrap,
                             int font, const std::wstring& horizontal, bool retainAttr, bool isNumber,
                             const std::wstring& numberText, int numFmt) {
  // A cell that does not fit is dropped whole, before a style is registered for it. `columns` has
  // to match the grid because it is also the row stride below.
  if (!IsInside(cell) || columns != m_nColumns) return;
  const int style = CellStyle(cell, wrap, font, horizontal, retainAttr, isNumber ? numFmt : 0);
  const auto& s = cell.m_startUnitCell;
  const auto& e = cell.m_endUnitCell;
  for (int r = s.m_iRowNum; r <= e.m_iRowNum; ++r) {
    for (int c = s.m_iColNum; c <= e.m_iColNum; ++c) {
      const bool first = r == s.m_iRowNum && c == s.m_iColNum;
      // In a merged area only the top left cell shows the value. The others get -1 but keep the
      // style, so that borders and fill cover the whole area.
      const int v = first || !merged ? value : -1;
      // In a grid of 5 columns, an area over rows 2 to 3 and columns 3 to 4 fills slots 7, 8, 12
      // and 13. A later cell on the same slot replaces the earlier one.
      m_cells[static_cast<size_t>(r - 1) * static_cast<size_t>(columns) + static_cast<size_t>(c - 1)] =
          m_writer.MakeCell(m_nRowOffset + r, c, style, v, first && isNumber, numberText);
    }
  }
}

// Registers the look of the cell with the style sheet and returns the index of its format for the
// s attribute. Without retainAttr the cell's own borders and fill are not registered, and the
// starting indexes 1 and 0 are used. The style sheet pointer is used unchecked, so it must be set
// before cells are added.
int CXlsxTableGrid::CellStyle(const nsPDFData::CLogicUnitCell& cell, bool wrap, int font,
                              const std::wstring& horizontal, bool retainAttr, int numFmt) {
  int border = 1;
  int fill = 0;
  if (retainAttr) {
    m_pStyles->AddBorder(BorderOfCell(cell), border);
    m_pStyles->AddFill(cell.m_fillColor, fill);
  }
  int index = 0;
  m_pStyles->AddCellFormat(index, border, fill, L"center", horizontal, wrap, font, numFmt);
  return index;
}

// Only rows made by AddRows appear, so cells added without it are not written. A column count
// other than that of the grid gives an empty string.
std::wstring CXlsxTableGrid::MakeRowsXml(int columns) const {
  std::wstring xml;
  if (columns != m_nColumns) return xml;
  for (size_t r = 0; r < m_rows.size(); ++r) {
    std::wstring cells;
    for (int c = 0; c < columns; ++c) cells += m_cells[r * static_cast<size_t>(columns) + static_cast<size_t>(c)];
    xml += m_writer.AppendCells(m_rows[r], cells);
  }
  return xml;
}
