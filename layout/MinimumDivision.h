// The table of the "MinimunDivide" division: every text row and every text column of an area becomes
// a table row and column of its own. The division (DataDivision.h) measures the gaps between
// neighbouring text rows and the column gaps common to all rows; BuildLogicTableMinDivide turns the
// grid's lines plus those gaps into the grid's final lines and the table's positions.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Two vertically neighbouring text rows (bands) of an area: the upper band's rectangle, and the lower
// band's x, y, width and the height of its first line.
struct CRowGapRecord {
  CLayout m_upper;
  float m_fLowerX = 0;
  float m_fLowerY = 0;
  float m_fLowerWidth = 0;
  float m_fLowerFirstLineHeight = 0;
};

// Builds the table of the minimum division (the caller owns it; no cells yet) and changes the grid's
// lines in place:
// - each row record gets a separator: an existing row position between 2/3 of the upper band and a
//   third into the lower band's first line, whose lines become one full-width line; otherwise a new
//   full-width line in the middle of the space between the bands;
// - each column gap (x and width of the rectangle; a negative width means no gap) gets a column
//   line: an existing column position inside the gap (4 of slack on both sides), whose lines become
//   one full-height line; otherwise a new full-height line in the middle of the gap.
// The flows are sorted by top. Null when the grid ends up without positions in a direction.
CLogicTable* BuildLogicTableMinDivide(std::list<CTextBase*>& flows, CGrid* grid,
                                      const std::vector<CRowGapRecord>& rowGaps, const std::vector<CLayout>& colGaps);

// Makes the grid's lines at position pos one full line across the grid (hori: a row line {grid x,
// pos, grid width, 1}; else a column line {pos, grid y, 1, grid height}). Walks the line list in
// its order, passing lines before pos - 4 and stopping at the first line beyond pos + 4: the first
// line within 4 takes the rectangle and the others within 4 are freed. A border line among them is
// the one that is kept. Does nothing when no line is within 4.
void NormalizeGridLinesAt(CGrid* grid, bool hori, float pos);

}  // namespace nsPDFData
