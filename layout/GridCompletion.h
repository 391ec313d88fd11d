// From a grid's logical lines to a table: completing the lines (dropping lines that meet nothing and
// closing half-open ones), the row and column positions, and the cells with their spans.
//
// The plain division of an area is CompleteGridLines, BuildLogicTable, BuildLogicCells. Rebuilding a
// table after the user edited its lines, and building the user's areas as drawn, skip the completion.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Completes the grid's lines in place (tolerance 5, minimum length 12): a horizontal line that meets
// no vertical line is dropped, one that meets one at a single end is dropped when shorter than 12 and
// otherwise closed by a vertical line at its free end; vertical lines likewise. Both lists come out
// sorted.
void CompleteGridLines(CGrid* grid);

// The positions of a sorted line list (y of horizontal lines when useY, else x): a line within 4 of
// the previous line (not of the previous position) adds nothing.
std::vector<float> LinePositions(const std::list<CLineObject*>& lines, bool useY);

// A new table (the caller owns it) with the row and column positions of the grid's lines (lines within
// 4 of the previous one collapse onto it) and no cells; null when the grid lacks horizontal or
// vertical lines.
CLogicTable* BuildLogicTable(const CGrid* grid);

// Creates the table's cells from the grid's lines, row by row and left to right; each cell grows down
// and then right over the unit cells that no line separates. Sorts the grid's lists first.
void BuildLogicCells(CLogicTable* table, CGrid* grid);

// Creates the cell that starts at unit cell (row, col) (1-based) and marks the unit cells it covers.
void BuildLogicCell(CLogicTable* table, std::vector<std::vector<bool>>& covered, int row, int col,
                    const CGrid* grid);

// Whether the rows around yA and yB may form one cell between xLeft and xRight: false when a
// horizontal line longer than 6 between them reaches more than 4 into the column; true only when some
// line lay between them at all.
bool CanMergeDown(const CGrid* grid, float yA, float yB, float xLeft, float xRight);

// The same for the columns around xA and xB between yTop and yBottom.
bool CanMergeRight(const CGrid* grid, float yTop, float yBottom, float xA, float xB);

}  // namespace nsPDFData
