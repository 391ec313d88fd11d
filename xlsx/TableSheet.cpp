/*
 * Writes grouped tables as worksheet parts with their relationships. WritePageTables has a page
 * grouped into a table, splits the table into windows that fit a sheet, and hands each window to
 * WriteTableSheet, which writes the text made by MakeTableSheetXml. The shared strings, their
 * count, the cell formats and the list of pages and sheets are passed by reference through all of
 * this and grow from sheet to sheet. The indexes written into cells point into these collections,
 * so their entries must keep their order.
 */
#include "xlsx/TableSheet.h"

#include <algorithm>

#include "Common/FileHelper.h"
#include "Common/NumberText.h"
#include "Common/TextHelper.h"
#include "xlsx/RichSharedStrings.h"
#include "xlsx/TableGrouping.h"
#include "xlsx/XlsxCommon.h"
#include "xlsx/XlsxGenerator.h"

using namespace nsPDFData;

namespace {

// A line feed and `depth` tabs, placed before an element to indent it.
std::wstring At(int depth) { return L"\n" + std::wstring(static_cast<size_t>(depth), L'\t'); }

std::wstring Num(long value) { return LongToWString(value, 10); }

// The shown cell of a slot, or null for an empty, filler, hidden or broken slot.
const CShowCell* ShownCell(const CTable& table, const CExcelCell* slot) {
  // The test for an index below 1 comes before the cast, which would turn a negative index into a
  // huge one.
  if (slot == nullptr || slot->m_bHidden || slot->m_nShowCellIndex < 1 ||
      static_cast<size_t>(slot->m_nShowCellIndex) > table.m_vecShowCells.size())
    return nullptr;
  return table.m_vecShowCells[static_cast<size_t>(slot->m_nShowCellIndex - 1)];
}

// The elements that follow the sheet data, in the order the worksheet schema demands. The rId1
// here must match the Id in MakeTableSheetRelsXml.
std::wstring PageSetupTail() {
  return At(1) + L"<phoneticPr fontId=\"1\" type=\"noConversion\"/>" + At(1) +
         L"<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>" + At(1) +
         L"<pageSetup paperSize=\"9\" orientation=\"portrait\" horizontalDpi=\"200\" verticalDpi=\"200\" r:id=\"rId1\"/>";
}

}  // namespace

// Takes the widest shown text of the column divided by 7, and at least 8.38. The table's last
// column gets a fifth more and is exempt from the 25.14 cap: a text 350 wide gives 50, written as
// 25.14 in an inner column and as 60 in the last. Rows too short to have the column are skipped.
float TableColumnWidth(const CTable& table, size_t j, size_t columns) {
  float widest = 0;
  for (const std::vector<CExcelCell*>& row : table.m_vecGridRows) {
    if (j - 1 >= row.size()) continue;
    const CShowCell* cell = ShownCell(table, row[j - 1]);
    if (cell != nullptr && cell->m_pLine != nullptr) widest = std::max(widest, cell->m_pLine->m_layout.siz.sx);
  }
  float width = widest / 7.0f;
  if (static_cast<double>(width) < 8.38) width = 8.38f;
  if (j == columns) {
    width *= 1.2f;
  } else if (static_cast<double>(width) > 25.14) {
    width = 25.14f;
  }
  // A column is at most 255 characters wide.
  return std::min(width, 255.0f);
}

// The tallest shown text of the row, held between 13.5 and 27. An empty row or a row number
// outside the grid gets 13.5.
float TableRowHeight(const CTable& table, size_t m) {
  float tallest = 0;
  if (m >= 1 && m <= table.m_vecGridRows.size())
    for (const CExcelCell* slot : table.m_vecGridRows[m - 1]) {
      const CShowCell* cell = ShownCell(table, slot);
      if (cell != nullptr && cell->m_pLine != nullptr) tallest = std::max(tallest, cell->m_pLine->m_layout.siz.sy);
    }
  if (static_cast<double>(tallest) < 13.5) return 13.5f;
  if (static_cast<double>(tallest) > 27.0) return 27.0f;
  return tallest;
}

std::vector<CSheetWindow> TableSheetWindows(const CTable& table) {
  const size_t columns = table.m_vecColPos.size() < 2 ? 0 : table.m_vecColPos.size() - 1;
  const size_t rows = table.m_vecGridRows.size();
  std::vector<CSheetWindow> windows;
  // The tests for 0 let the first window through even for an empty table, so there is at least
  // one. A table of 20000 columns and 10 rows gives two windows: 16384 columns from 0, then 3616
  // from 16384.
  for (size_t r = 0; r == 0 || r < rows; r += kXlsxMaxRows)
    for (size_t c = 0; c == 0 || c < columns; c += kXlsxMaxColumns)
      windows.push_back(CSheetWindow{c, std::min(kXlsxMaxColumns, columns - std::min(c, columns)), r,
                                     std::min(kXlsxMaxRows, rows - std::min(r, rows))});
  return windows;
}

std::wstring MakeTableSheetXml(const CTable& table, int k, std::wstring& sharedStrings, int64_t& count,
                               std::vector<CCellFmt>& formats, const CSheetWindow* window) {
  std::wstring xml = std::wstring(kXlsxDeclaration) + At(0) + L"<worksheet xmlns=\"" + kXlsxMainNs + L"\" xmlns:r=\"" +
                     kXlsxRelNs + L"\">";
  // There is one more column position than columns. Without a window, the first block that fits a
  // sheet is written.
  const size_t allColumns = table.m_vecColPos.size() < 2 ? 0 : table.m_vecColPos.size() - 1;
  CSheetWindow whole{0, std::min(allColumns, kXlsxMaxColumns), 0, std::min(table.m_vecGridRows.size(), kXlsxMaxRows)};
  const CSheetWindow& w = window ? *window : whole;
  const size_t columns = w.columns;
  // A sheet without cells gets no column list, since a cols element must hold at least one col,
  // and its sheet data stays empty.
  if (table.m_vecShowCells.empty() || columns == 0 || w.rows == 0) {
    xml += At(1) + L"<dimension ref=\"A1\"/>" + At(1) + L"<sheetViews>" + At(2) + L"<sheetView workbookViewId=\"0\"/>" +
           At(1) + L"</sheetViews>" + At(1) + L"<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/>" + PageSetupTail() +
           At(0) + L"</worksheet>";
    return xml;
  }

  const size_t rows = w.rows;
  // The table's own notation decides which texts are numbers.
  std::vector<std::wstring> texts;
  // The words of the whole table are gathered, not those of the window, so that all sheets of a
  // split table read numbers the same way. Inside this loop `w` is a word and hides the window.
  for (const CShowCell* cell : table.m_vecShowCells)
    if (cell != nullptr && cell->m_pLine != nullptr)
      for (const CTextBase* w : cell->m_pLine->m_lstWords)
        if (w != nullptr && w->m_type == emWord) texts.push_back(static_cast<const CTextWord*>(w)->m_strText);
  const CNumberNotation notation = GuessNumberNotation(texts);
  xml += At(1) + L"<dimension ref=\"A1:" + GetColumnLetters(static_cast<unsigned>(columns - 1)) +
         Num(static_cast<long>(rows)) + L"\"/>";
  // Only the first sheet is the selected tab: several selected tabs would open as a group.
  xml += At(1) + L"<sheetViews>" + At(2) + (k == 1 ? L"<sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                                                   : L"<sheetView workbookViewId=\"0\">");
  xml += At(3) + L"<selection activeCell=\"A1\" sqref=\"A1\"/>" + At(2) + L"</sheetView>" + At(1) + L"</sheetViews>";
  xml += At(1) + L"<sheetFormatPr defaultRowHeight=\"13.5\"/>";
  xml += At(1) + L"<cols>";
  // Columns are numbered from 1 within the sheet, but measured by their place in the table. The
  // table's full column count goes along, so that the extra width falls to its last column and not
  // to the last one of each window.
  for (size_t j = 1; j <= columns; ++j)
    xml += At(2) + L"<col min=\"" + Num(static_cast<long>(j)) + L"\" max=\"" + Num(static_cast<long>(j)) + L"\" width=\"" +
           FloatToWString(TableColumnWidth(table, w.firstColumn + j, allColumns)) + L"\" customWidth=\"1\"/>";
  xml += At(1) + L"</cols>";

  xml += At(1) + L"<sheetData>";
  for (size_t m = 1; m <= rows; ++m) {
    const std::wstring row = Num(static_cast<long>(m));
    // `m` counts rows in the sheet and `gridRow` in the table: in a window starting at row
    // 1048576, sheet row 1 is grid row 1048577.
    const size_t gridRow = w.firstRow + m;  // from 1
    xml += At(2) + L"<row r=\"" + row + L"\" spans=\"1:" + Num(static_cast<long>(columns)) + L"\" ht=\"" +
           FloatToWString(TableRowHeight(table, gridRow)) + L"\" customHeight=\"1\">";
    const std::vector<CExcelCell*>& allSlots = table.m_vecGridRows[gridRow - 1];
    // A grid row may be shorter than the table is wide. The comparison also keeps the unsigned
    // subtraction from wrapping when the row ends before the window.
    const size_t inWindow = allSlots.size() > w.firstColumn ? std::min(allSlots.size() - w.firstColumn, columns) : 0;
    for (size_t j = 1; j <= inWindow; ++j) {
      const size_t gridColumn = w.firstColumn + j;  // from 1
      const CExcelCell* slot = allSlots[gridColumn - 1];
      if (slot == nullptr || slot->m_bHidden) continue;
      const std::wstring ref = GetColumnLetters(static_cast<unsigned>(j - 1)) + row;
      const CShowCell* cell = ShownCell(table, slot);
      // A slot without text still gets a styled cell: style 0 for the filler of a merged table,
      // style 1 otherwise.
      if (cell == nullptr) {
        xml += At(3) + L"<c r=\"" + ref + L"\" s=\"" + (slot->m_nShowCellIndex == -2 ? L"0" : L"1") + L"\"/>";
        continue;
      }
      CCellNumber number;
      bool isNumber = false;
      if (cell->m_pLine != nullptr) {
        const std::vector<const CTextWord*> words = XlsxLineWords(*cell->m_pLine);
        // The whole line must be a number: the size test rejects it when XlsxLineWords returns
        // fewer entries than the line holds.
        isNumber = words.size() == cell->m_pLine->m_lstWords.size() && XlsxWordsNumber(words, notation, number);
      }
      // A number keeps the decimals and separators it showed through its cell's number format.
      CCellFmt format = cell->m_cellFmt;
      if (isNumber)
        format.m_alignment.m_iNumFmt =
            XlsxNumberFormatId(CellNumberFormatCode(number), GetXlsxGeneratorConfig().m_vecNumberFormats);
      const int style = FindOrAddCellFmt(format, formats);
      // Position g - 1 is the left edge of column g, and likewise the top of a row. They serve as
      // the origin from which the item's gaps are measured; 0 stands in when the table has no such
      // position.
      const float columnLeft = gridColumn - 1 < table.m_vecColPos.size() ? table.m_vecColPos[gridColumn - 1] : 0.0f;
      const float rowTop = gridRow - 1 < table.m_vecRowPos.size() ? table.m_vecRowPos[gridRow - 1] : 0.0f;
      const std::wstring item = BuildCellSharedString(sharedStrings, count, *cell, columnLeft, rowTop);
      // With t="s" the value is an index into the shared strings; without it the value is the
      // number itself.
      xml += At(3) + L"<c r=\"" + ref + L"\" s=\"" + Num(style) + (isNumber ? L"\">" : L"\" t=\"s\">");
      xml += At(4) + L"<v>" + (isNumber ? number.m_strValue : item) + L"</v>" + At(3) + L"</c>";
    }
    xml += At(2) + L"</row>";
  }
  xml += At(1) + L"</sheetData>" + PageSetupTail() + At(0) + L"</worksheet>";
  return xml;
}

// The same text serves all sheets. The target is relative to the worksheets folder, so they all
// name one printer settings part.
std::wstring MakeTableSheetRelsXml() {
  return std::wstring(kXlsxDeclaration) + At(0) + L"<Relationships xmlns=\"" + kXlsxPackageRelNs + L"\">" + At(1) +
         L"<Relationship Id=\"rId1\" Type=\"" + kXlsxRelTypeBase +
         L"printerSettings\" Target=\"../printerSettings/printerSettings1.bin\"/>" + At(0) + L"</Relationships>";
}

bool WriteTableSheet(CTable* table, XlsxGenerator* writer, int k, std::wstring& sharedStrings, int64_t& count,
                     std::vector<CCellFmt>& formats, const CSheetWindow* window) {
  const CTable empty;
  // A null table is written as an empty sheet, so the part numbered k exists all the same.
  const std::wstring sheet =
      MakeTableSheetXml(table != nullptr ? *table : empty, k, sharedStrings, count, formats, window);
  const std::wstring name = Num(k);
  bool ok = WriteUtf8File(writer->m_XlsxDir + L"/xl/worksheets/sheet" + name + L".xml", sheet);
  // The write stands before `ok` in the expression, so the relationships are written even when the
  // sheet failed.
  ok = WriteUtf8File(writer->m_XlsxDir + L"/xl/worksheets/_rels/sheet" + name + L".xml.rels", MakeTableSheetRelsXml()) &&
       ok;
  return ok;
}

bool WritePageTables(CTextPage* page, XlsxGenerator* writer, int pageNumber,
                     std::vector<std::pair<int, int>>& pagesAndTables, std::wstring& sharedStrings, int64_t& count,
                     std::vector<CCellFmt>& formats) {
  // One region covers the whole page. A null page still yields one empty table, and so one empty
  // sheet.
  std::vector<CPageRegion> regions(1);
  if (page != nullptr) regions[0].m_layout = page->m_layout;
  std::vector<CTable*> tables;
  BuildPageTables(page, regions, tables);
  bool ok = true;
  int sheet = 0;  // of the page
  for (CTable* table : tables) {
    const CTable empty;
    for (const CSheetWindow& window : TableSheetWindows(table != nullptr ? *table : empty)) {
      // The entry is added before the sheet is written, because the length of the list is the
      // sheet's number in the workbook. If page 1 took two sheets, the first of page 2 adds {2, 1}
      // and becomes sheet3.xml. The list must therefore be carried from page to page. A failed
      // write keeps its entry, and the remaining sheets are still tried.
      pagesAndTables.emplace_back(pageNumber, ++sheet);
      ok = WriteTableSheet(table, writer, static_cast<int>(pagesAndTables.size()), sharedStrings, count, formats,
                           &window) &&
           ok;
    }
  }
  return ok;
}
