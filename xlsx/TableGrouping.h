// Grouping the positioned text of a page into a table: lines are cut into cells at wide gaps
// between words, cells that lie on the page are kept, rows are assigned by vertical overlap and
// columns by horizontal extent, and the table's grid and shown cells are built. For the
// all-pages-on-one-sheet mode the tables of all pages are stacked into one.
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"
#include "xlsx/CellModel.h"

// A region of a page whose text makes one table.
struct CPageRegion {
  nsPDFData::CLayout m_layout;
};

// One table per region, appended to `tables` and registered (owned) in the writer's configuration
// record. On a page that reads turned (see CollectPageCells) the text read in the turned frame
// makes a table of its own, stacked under the table of the page's other text.
void BuildPageTables(nsPDFData::CTextPage* page, const std::vector<CPageRegion>& regions,
                     std::vector<nsPDFData::CTable*>& tables);
// The cells of the page's text: every line below the blocks of the page's flows (paragraphs walked
// through), the text of every text box, and every line of a turned text box on its own (its words
// stand one above the other, so it is cut at vertical gaps). On a page more than half of whose
// words are turned the same way (a landscape table set on a portrait page, or a page turned by its
// /Rotate) the text turned that way goes to `turnedLists` instead, as copies placed in the frame it
// reads in, so that its rows stay rows; `turnedLists` gets one (maybe empty) list per region.
void CollectPageCells(nsPDFData::CTextPage* page, const std::vector<CPageRegion>& regions,
                      std::vector<std::vector<nsPDFData::CSortCell>>& cellLists,
                      std::vector<std::vector<nsPDFData::CSortCell>>& turnedLists);
// The cells of one text node: the node itself, or pieces of it cut where its words stand apart
// (XlsxLineCells), each as wide as its words reach. The gaps of a `vertical` line (turned text)
// are measured up and down the page.
void SplitLineIntoCells(nsPDFData::CTextLine* node, const std::vector<CPageRegion>& regions,
                        std::vector<std::vector<nsPDFData::CSortCell>>& cellLists, bool vertical = false);
// Whether more than 60 % of the cell's area lies in the region.
bool IsCellInRegion(const nsPDFData::CLayout& cell, const nsPDFData::CLayout& region);
// Rows, columns, grid and shown cells of one table from its cells.
void BuildTable(std::vector<nsPDFData::CSortCell>& cells, nsPDFData::CTable& table);
// Whether the candidate overlaps a cell of the row horizontally by 30 % of the narrower of the two.
bool OverlapsRowCells(const std::vector<const nsPDFData::CSortCell*>& rowCells, const nsPDFData::CSortCell& candidate);
// Sort order: by right edge when a's flag is set, else by bottom edge.
bool CompareSortCells(const nsPDFData::CSortCell& a, const nsPDFData::CSortCell& b);
// Stacks the tables, one below the other with an empty separator row between them, on a common
// column grid; leaves `merged` empty when no table has a cell.
void MergeTables(const std::vector<nsPDFData::CTable*>& tables, nsPDFData::CTable& merged);
