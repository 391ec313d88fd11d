// Filling the cells of an accepted table: the page text that lies in the table moves into the cells
// (split at cell edges, with repeated and continued text merged), each cell takes its borders from the
// ruling lines drawn on the page and its background from the filled rectangles under it, and the
// moved words then leave the page's own text.
//
// Table flows are CTextLineCopy copies of the page's flows that share the page's words. A word's
// m_nSeqNum marks what happened to it: -1 a cell took it (the cell content owns it from then on), -2
// it was a repeated copy and is freed with the page text clean-up (RemoveConsumedWords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// The fill colours of a page's filled rectangles, painted point by point in drawing order: one entry
// per point, 0 for no fill, k for colour k of m_vecColors (1-based). Entries are 32 bits wide, so
// any number of colours stays apart.
struct CFillColorMap {
  std::vector<uint32_t> m_vecCells;  // row by row
  size_t m_nWidth = 0;               // (int)page width + 1
  size_t m_nHeight = 0;              // (int)page height + 1
  std::vector<CColor> m_vecColors;   // in order of first use

  // The entry at point (x, y); 0 outside the map.
  uint32_t At(long long x, long long y) const;
};

// The most entries a fill map may have (a page of about 4096 x 4096 points). A larger page gets no
// map: its cells get no fill and its fill rectangles stay drawn.
constexpr size_t kMaxFillMapCells = size_t(1) << 24;

// Builds the page's fill map from the fill rectangles, or returns null when there are none or the
// page is too large (or not a finite positive size). Sorts fillRects by drawing order to paint them,
// then by top, as the cell fills expect.
std::unique_ptr<CFillColorMap> BuildFillColorMap(std::vector<CPathObject*>& fillRects, float pageWidth,
                                                 float pageHeight);

// 1-based index of the colour in the list (the first match by IsSameColor), 0 when absent.
int FindFillColorIndex(const std::vector<CColor>& colors, const CColor& color);

// The cell that covers each unit cell of the table (by row, then column; 0-based), or null; empty
// when the table has no row or no column.
std::vector<std::vector<const CLogicUnitCell*>> CellsByUnit(const CLogicTable& table);

// The rectangle of a cell from the table's positions; false (and an empty rectangle) when the cell's
// address does not fit the positions.
bool GetCellRect(const CLogicTable* table, const CLogicUnitCell* cell, CLayout& rect);

// Fills every cell of one table: moves the table flows that fall in each cell into its content, sets
// its borders from the grid's real lines and its fill from the map (which may be null). Sets the
// table's bottom border width from the grid's bottom line.
void FillLogicTable(std::list<CTextBase*>& tableFlows, CLogicTable* table, const CGrid* grid,
                    std::vector<CPathObject*>& fillRects, const CFillColorMap* fillMap);

// Frees the table flows left over and takes the words marked by the cells out of the page's flows:
// -1 words are unlinked (a cell owns them), -2 words are deleted. Lines, blocks and flows left empty
// are deleted; flows that lost words get their bounds recomputed.
void RemoveConsumedWords(std::list<CTextBase*>& tableFlows, std::list<CTextBase*>& pageObjects);

// The detection's text test for one cell: -1 when the cell covers more than 70 % of the table both
// ways, 1 when a table flow lies mostly in it, else 0. tableFlows must be sorted by top.
int CellHoldsText(const std::list<CTextBase*>& tableFlows, const CLogicTable* table, const CLogicUnitCell* cell);

// Marks every word of the line as taken by a table cell (-1).
void MarkLineWordsTaken(CTextLine* line);

// Marks the words of every child line taken, recomputes the copy's bounds and makes the copy own its
// words. A copy without children is left alone.
void TakeCopyWords(CTextLineCopy* copy);

}  // namespace nsPDFData
