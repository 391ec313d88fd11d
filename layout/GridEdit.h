// Grid editing behind the table-area editor: cell lookups in a built table and the selection of a
// block of cells. The line operations themselves are members of CGrid (Common/BaseData/TableData.h)
// and are defined in GridEdit.cpp.
//
// Every position test uses a tolerance of 4 points. Lookups use the row and column positions of the
// grid's last built table, which may disagree with the lines until the editor rebuilds the table.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// A packed cell position: the row (1-based) in the low 32 bits, the column in the high 32 bits;
// kNoCell (all bits set) when there is no cell.
constexpr int64_t kNoCell = -1;
int64_t PackCellPos(int row, int col);
// The row and column of a packed position; both -1 for kNoCell.
CBaseUnitCellNum UnpackCellPos(int64_t packed);

// The cell under a point: the first row whose bottom line lies at or below the point and the first
// column whose right line lies at or right of it (a point on a line belongs to the row above or the
// column to the left; a point above or left of the table to row or column 1). kNoCell when the table
// has fewer than two positions in a direction or the point lies below or right of the table.
int64_t GetCellAtPoint(const CLogicTable* table, const CPoint& point);

// The first cell of the table that covers (row, col), or null.
CLogicUnitCell* FindLogicCell(const CLogicTable* table, int row, int col);

// Widens [start, end] to the merged cells found at every unit cell of the rectangle that start and
// end hold on entry, and appends each cell found to `cells` once. Unit cells that no cell covers are
// passed over.
void ExpandCellSelection(const CLogicTable* table, CBaseUnitCellNum& start, CBaseUnitCellNum& end,
                         std::vector<CLogicUnitCell*>& cells);

}  // namespace nsPDFData
