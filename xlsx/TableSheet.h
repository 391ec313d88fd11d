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

// The one-sheet-per-page step: groups the page into one table and writes it as the next sheet,
// recording {page number, 1} for it. False when a part cannot be written.
bool WritePageTables(nsPDFData::CTextPage* page, XlsxGenerator* writer, int pageNumber,
                     std::vector<std::pair<int, int>>& pagesAndTables, std::wstring& sharedStrings, int64_t& count,
                     std::vector<nsPDFData::CCellFmt>& formats);
// Writes the table as worksheet k and its relationships into the writer's package folder. False
// when a part cannot be written.
bool WriteTableSheet(nsPDFData::CTable* table, XlsxGenerator* writer, int k, std::wstring& sharedStrings,
                     int64_t& count, std::vector<nsPDFData::CCellFmt>& formats);
// The worksheet text of the table (the shared strings and formats grow as its cells are written).
// Sheet 1 with cells is the workbook's selected tab.
std::wstring MakeTableSheetXml(const nsPDFData::CTable& table, int k, std::wstring& sharedStrings, int64_t& count,
                               std::vector<nsPDFData::CCellFmt>& formats);
// The worksheet's relationships text (the printer settings only).
std::wstring MakeTableSheetRelsXml();
// Column width (characters) of column j (from 1) of C, and row height (points) of grid row m.
float TableColumnWidth(const nsPDFData::CTable& table, size_t j, size_t columns);
float TableRowHeight(const nsPDFData::CTable& table, size_t m);
