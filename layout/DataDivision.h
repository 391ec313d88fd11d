// Dividing a table area by its text, for areas whose rows or columns are not ruled: "BaseOnData"
// (DivideAreaByData) and "MinimunDivide" (DivideAreaMinimum).
//
// Both complete the area's lines, then regroup the area's flow copies into row bands (kind 5) whose
// children are cells (kind 4) holding text lines, split bands at the vertical gaps that all their
// cells share, and derive row and column separations from the gaps between cells and from the order
// in which the text was drawn (a line continues another when the other's largest span id + 1 is its
// smallest). "BaseOnData" writes the rows and columns into the grid as lines and builds the table
// plainly; "MinimunDivide" splits rows more eagerly and builds its table from the gap records
// (MinimumDivision.h).
//
// The flow copies are restructured freely (bands and cells are re-linked; new ones are copies that do
// not own words); the caller frees the whole list afterwards. Gaps are rectangles: a row gap uses y
// and height (x and width 0), a column gap x and width (y and height 1).
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"
#include "layout/MinimumDivision.h"

namespace nsPDFData {

// "BaseOnData": a new table (the caller owns it) from the grid's completed lines plus the row and
// column lines the text asks for; null when the grid lacks lines of one direction.
CLogicTable* DivideAreaByData(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page);

// "MinimunDivide": a new table with a row per text row and a column per common column gap.
CLogicTable* DivideAreaMinimum(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page);

// Sorts the flows by top and merges flows that overlap vertically into row bands (children appended,
// rectangles united).
void MergeRowBands(std::list<CTextBase*>& flows);

// In each band, sorts the blocks by left and merges blocks that overlap horizontally into cells
// (lines appended and sorted by top); the band's rectangle is recomputed.
void MergeBandCells(std::list<CTextBase*>& flows);

// Splits bands at the row gaps that every cell of the band shares. A line that continues the previous
// line's text in drawing order opens no gap. Bands without cells are dropped.
void SplitBandsByData(std::list<CTextBase*>& flows, GetWidthFunc measure);

// As SplitBandsByData, but every pair of lines is tested for a gap, and bands left without lines are
// dropped.
void SplitBandsMinDivide(std::list<CTextBase*>& flows, GetWidthFunc measure);

// The grid lines of "BaseOnData" from the bands: row lines between bands that do not continue each
// other's text, column lines in the column gaps common to the bands (and beside wrapped cells), each
// column line broken where a cell crosses it. Fills the row records and the final column gaps.
void DivideGridByData(std::list<CTextBase*>& flows, CGrid* grid, std::vector<CRowGapRecord>& rowGaps,
                      std::vector<CLayout>& colGaps);

// The gap records of "MinimunDivide": each band's column gaps, the column gaps common to all bands
// and a row record per pair of neighbouring bands. The grid's lines are not changed.
void DivideGridMinimum(std::list<CTextBase*>& flows, CGrid* grid, std::vector<CRowGapRecord>& rowGaps,
                       std::vector<std::vector<CLayout>>& bandGaps, std::vector<CLayout>& colGaps);

// a becomes the intersections of each of its gaps with each gap of b that have positive height.
void IntersectRowGaps(std::vector<CLayout>& a, const std::vector<CLayout>& b);
// out becomes the intersections of each gap of a with each gap of b that have positive width.
void IntersectColumnGapsInto(std::vector<CLayout>& out, const std::vector<CLayout>& a, const std::vector<CLayout>& b);
// a becomes its intersections with b of positive width.
void IntersectColumnGaps(std::vector<CLayout>& a, const std::vector<CLayout>& b);

// Appends the band's cells lying strictly between the two column gaps (half a unit of tolerance),
// walking left to right and stopping at the first cell that ends beyond the right gap. Sets `found`
// when a cell is appended and `notFirst` when an appended cell is not the band's first.
void CollectLinesBetweenGaps(const CLayout& left, const CLayout& right, std::vector<CTextBase*>& out,
                             const CTextBase* band, bool& found, bool& notFirst);

// Whether b's text continues a's in drawing order, and flagA or flagB is set.
bool IsTextContinued(const std::vector<CTextBase*>& a, const std::vector<CTextBase*>& b, bool flagA, bool flagB);

// Whether two consecutive lines of the cell overlap vertically by less than half the smaller line's
// height while the second continues the first's text (one paragraph wrapped over lines).
bool HasWrappedLines(const CTextBase* cell);

// The height of the first line of the band's first block that has lines; else the band's height.
float GetFirstLineHeight(const CTextBase* band);

}  // namespace nsPDFData
