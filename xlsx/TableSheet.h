// Worksheets of the position-based spreadsheet writer: a table of the grouping written as a
// worksheet part, with column widths and row heights from the cell texts' rectangles, one cell
// element per grid slot, text cells pointing into the shared strings and number cells holding
// their value; and the worksheet's relationships part.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "xlsx/CellModel.h"

class XlsxGenerator;

// A sheet holds at most this many columns (A to XFD) and rows.
inline constexpr size_t kXlsxMaxColumns = 16384;
inline constexpr size_t kXlsxMaxRows = 1048576;

// The part of a table one sheet holds: its columns and rows from `firstColumn` and `firstRow` (from
// 0), at most kXlsxMaxColumns and kXlsxMaxRows of them.
struct CSheetWindow {
  size_t firstColumn = 0, columns = 0, firstRow = 0, rows = 0;
};
// The sheets a table takes: one, or for a table wider or taller than a sheet holds, one sheet for
// each block of kXlsxMaxRows rows and kXlsxMaxColumns columns, row by row, so that no cell is left
// out and none is written past the sheet's last column or row.
std::vector<CSheetWindow> TableSheetWindows(const nsPDFData::CTable& table);

// The one-sheet-per-page step: groups the page into one table and writes it as the next sheet (or
// sheets, TableSheetWindows), recording {page number, k} for the k-th sheet of the page. False when a
// part cannot be written.
bool WritePageTables(nsPDFData::CTextPage* page, XlsxGenerator* writer, int pageNumber,
                     std::vector<std::pair<int, int>>& pagesAndTables, std::wstring& sharedStrings, int64_t& count,
                     std::vector<nsPDFData::CCellFmt>& formats);
// Writes the part of the table in `window` (all of it by default) as worksheet k and its
// relationships into the writer's package folder. False when a part cannot be written.
bool WriteTableSheet(nsPDFData::CTable* table, XlsxGenerator* writer, int k, std::wstring& sharedStrings,
                     int64_t& count, std::vector<nsPDFData::CCellFmt>& formats, const CSheetWindow* window = nullptr);
// The worksheet text of the table, or of the part of it in `window` with its first column as A and
// its first row as 1 (the shared strings and formats grow as its cells are written). Sheet 1 with
// cells is the workbook's selected tab.
std::wstring MakeTableSheetXml(const nsPDFData::CTable& table, int k, std::wstring& sharedStrings, int64_t& count,
                               std::vector<nsPDFData::CCellFmt>& formats, const CSheetWindow* window = nullptr);
// The worksheet's relationships text (the printer settings only).
std::wstring MakeTableSheetRelsXml();
// Column width (characters) of column j (from 1) of C, and row height (points) of grid row m.
float TableColumnWidth(const nsPDFData::CTable& table, size_t j, size_t columns);
float TableRowHeight(const nsPDFData::CTable& table, size_t m);
