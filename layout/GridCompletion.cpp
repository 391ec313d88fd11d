/*
 * Turns a grid's two line lists into a table in three steps, each working on what the step before
 * left. Completion edits the lists in place, freeing stray lines and adding closing ones. Row and
 * column positions are then read off the lists, which must already be sorted because each line is
 * compared with the one before it. Cells come last, grown by testing whether a segment stands
 * between the midpoints of neighbouring rows or columns.
 */
#include "layout/GridCompletion.h"

#include <cmath>

#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"

namespace nsPDFData {

namespace {

constexpr float kEndTolerance = 5;
constexpr float kMinOpenLength = 12;

void SortGridLines(CGrid* grid) {
  grid->m_lstHoriLines.sort(CompareLinesByY);
  grid->m_lstVertLines.sort(CompareLinesByX);
}

// Closes the free end c of horizontal line t with a vertical line down from the nearest line above
// that reaches c. Returns the new line or null.
CLineObject* CloseHorizontalEnd(const CGrid* grid, const CLineObject* t, float c) {
  const float y = TL(t).pos.y;
  const CLineObject* upper = nullptr;
  for (const CLineObject* g : grid->m_lstHoriLines) {
    const CLayout& gr = TL(g);
    const bool reaches = gr.pos.x - kEndTolerance < c && c < RightOf(gr) + kEndTolerance;
    float lower;
    // With a line already found above, t ends the search: lines at y 100 and 300 and t at 200 give
    // a vertical from 100 with height 100. With none above, t falls to the next branch, becomes
    // upper itself and is closed downward instead.
    if (g == t && upper) {
      lower = y;
    } else if (gr.pos.y < y + kEndTolerance && reaches) {
      if (!(upper && gr.pos.y > y - kEndTolerance)) {
        upper = g;
        continue;
      }
      lower = gr.pos.y;
    } else if (gr.pos.y >= y + kEndTolerance && reaches) {
      lower = gr.pos.y;
    } else {
      continue;
    }
    if (!upper) return nullptr;
    return MakeGridLine(c, TL(upper).pos.y, 1, lower - TL(upper).pos.y);
  }
  return nullptr;
}

// Closes the free end r of vertical line t with a horizontal line from the nearest line left of it
// that reaches r to the nearest line right of it that does. Returns the new line or null.
CLineObject* CloseVerticalEnd(const CGrid* grid, const CLineObject* t, float r) {
  const float x = TL(t).pos.x;
  const CLineObject* left = nullptr;
  for (const CLineObject* g : grid->m_lstVertLines) {
    // Unlike the horizontal case, t is no end point, so the closing line runs across it:
    // neighbours at x 50 and 300 with t at 150 give a line from 50 that is 250 wide.
    if (g == t) continue;
    const CLayout& gr = TL(g);
    if (!(gr.pos.y - kEndTolerance < r && r < BottomOf(gr) + kEndTolerance)) continue;
    float right;
    if (gr.pos.x < x + kEndTolerance) {
      if (!(left && gr.pos.x > x - kEndTolerance)) {
        left = g;
        continue;
      }
      right = gr.pos.x;
    } else {
      right = gr.pos.x;
    }
    if (!left) return nullptr;
    return MakeGridLine(TL(left).pos.x, r, right - TL(left).pos.x, 1);
  }
  return nullptr;
}

void CompleteHorizontalLines(CGrid* grid) {
  auto& hs = grid->m_lstHoriLines;
  auto it = hs.begin();
  if (it != hs.end()) ++it;
  // The first line is passed over by its place in the sorted list, while the bottom border ends
  // the walk by pointer, so lines sorted after it are not examined.
  while (it != hs.end() && *it != grid->m_pBottomLine) {
    CLineObject* t = *it;
    const CLayout tr = TL(t);
    bool leftMet = false, rightMet = false;
    for (const CLineObject* v : grid->m_lstVertLines) {
      const CLayout& vr = TL(v);
      const bool spans = vr.pos.y - kEndTolerance < tr.pos.y && tr.pos.y < BottomOf(vr) + kEndTolerance;
      if (spans && std::fabs(vr.pos.x - tr.pos.x) <= kEndTolerance)
        leftMet = true;
      else if (spans && std::fabs(vr.pos.x - RightOf(tr)) <= kEndTolerance)
        rightMet = true;
      if (leftMet && rightMet) break;
    }
    if (leftMet && rightMet) {
      ++it;
      continue;
    }
    if ((!leftMet && !rightMet) || tr.siz.sx < kMinOpenLength) {
      it = hs.erase(it);
      delete t;
      continue;
    }
    if (CLineObject* closing = CloseHorizontalEnd(grid, t, leftMet ? RightOf(tr) : tr.pos.x)) {
      // The new vertical joins the list at once, so later horizontals can meet it, and sorting
      // keeps the x order that CloseVerticalEnd relies on.
      grid->m_lstVertLines.push_back(closing);
      grid->m_lstVertLines.sort(CompareLinesByX);
    }
    ++it;
  }
}

// Runs second, so it also examines the verticals added by the horizontal pass. Horizontals added
// here are not checked again.
void CompleteVerticalLines(CGrid* grid) {
  auto& vs = grid->m_lstVertLines;
  auto it = vs.begin();
  if (it != vs.end()) ++it;
  while (it != vs.end() && *it != grid->m_pRightLine) {
    CLineObject* t = *it;
    const CLayout tr = TL(t);
    bool topMet = false, bottomMet = false;
    for (const CLineObject* h : grid->m_lstHoriLines) {
      const CLayout& hr = TL(h);
      const bool spans = hr.pos.x - kEndTolerance < tr.pos.x && tr.pos.x < RightOf(hr) + kEndTolerance;
      if (spans && std::fabs(hr.pos.y - tr.pos.y) <= kEndTolerance)
        topMet = true;
      else if (spans && std::fabs(hr.pos.y - BottomOf(tr)) <= kEndTolerance)
        bottomMet = true;
      if (topMet && bottomMet) break;
    }
    if (topMet && bottomMet) {
      ++it;
      continue;
    }
    if ((!topMet && !bottomMet) || tr.siz.sy < kMinOpenLength) {
      it = vs.erase(it);
      delete t;
      continue;
    }
    if (CLineObject* closing = CloseVerticalEnd(grid, t, topMet ? BottomOf(tr) : tr.pos.y)) {
      grid->m_lstHoriLines.push_back(closing);
      grid->m_lstHoriLines.sort(CompareLinesByY);
    }
    ++it;
  }
}

}  // namespace

std::vector<float> LinePositions(const std::list<CLineObject*>& lines, bool useY) {
  std::vector<float> out;
  float prev = -100;
  for (const CLineObject* l : lines) {
    float p = useY ? TL(l).pos.y : TL(l).pos.x;
    if (std::fabs(prev - p) > 4) out.push_back(p);
    // Moves on even when nothing was added, so close lines chain: 100, 103 and 106 give the single
    // position 100.
    prev = p;
  }
  return out;
}

void CompleteGridLines(CGrid* grid) {
  SortGridLines(grid);
  CompleteHorizontalLines(grid);
  CompleteVerticalLines(grid);
  SortGridLines(grid);
}

CLogicTable* BuildLogicTable(const CGrid* grid) {
  // An empty list would leave front() and back() below without an element.
  if (grid->m_lstHoriLines.empty() || grid->m_lstVertLines.empty()) return nullptr;
  auto* table = new CLogicTable;
  table->m_vecColPos = LinePositions(grid->m_lstVertLines, false);
  table->m_vecRowPos = LinePositions(grid->m_lstHoriLines, true);
  const auto& cols = table->m_vecColPos;
  const auto& rows = table->m_vecRowPos;
  table->m_layout = MakeRect(cols.front(), rows.front(), cols.back() - cols.front(), rows.back() - rows.front());
  return table;
}

bool CanMergeDown(const CGrid* grid, float yA, float yB, float xLeft, float xRight) {
  bool seen = false;
  for (const CLineObject* l : grid->m_lstHoriLines) {
    const CLayout& r = TL(l);
    if (r.pos.y < yA) continue;
    if (r.pos.y > yB) break;
    seen = true;
    // Short or barely intruding lines count as seen without blocking: for a column from 100 to
    // 200, a long line from the left ending at 104 lets the rows merge, one ending at 105 does
    // not.
    if (r.siz.sx > 6 && r.pos.x < xRight - 4 && RightOf(r) > xLeft + 4) return false;
  }
  return seen;
}

bool CanMergeRight(const CGrid* grid, float yTop, float yBottom, float xA, float xB) {
  bool seen = false;
  for (const CLineObject* l : grid->m_lstVertLines) {
    const CLayout& r = TL(l);
    if (r.pos.x < xA) continue;
    if (r.pos.x > xB) break;
    seen = true;
    if (r.siz.sy > 6 && r.pos.y < yBottom - 4 && BottomOf(r) > yTop + 4) return false;
  }
  return seen;
}

// Needs an uncovered start cell and calls in row-major order. Growth down then cannot run into an
// earlier cell, since a rectangle reaching below the start would also cover the start.
void BuildLogicCell(CLogicTable* table, std::vector<std::vector<bool>>& covered, int row, int col,
                    const CGrid* grid) {
  const auto& rows = table->m_vecRowPos;
  const auto& cols = table->m_vecColPos;
  const int nRows = static_cast<int>(rows.size()) - 1, nCols = static_cast<int>(cols.size()) - 1;
  // Row k (1-based) runs from rows[k - 1] to rows[k]; column k likewise.
  auto rowMid = [&](int k) { return (rows[k - 1] + rows[k]) / 2; };
  auto colMid = [&](int k) { return (cols[k - 1] + cols[k]) / 2; };
  // Midpoints leave room for segments collapsed onto a position: with rows at 100, 120 and 160,
  // growing from row 1 to 2 searches y 110 to 140.
  int i = row;
  while (i < nRows && CanMergeDown(grid, rowMid(i), rowMid(i + 1), cols[col - 1], cols[col])) ++i;
  int j = col;
  // Zero-based index j is the next column. Checking the first row is enough, because earlier cells
  // reaching lower rows there also cover this one. The height is already fixed, so a long segment
  // beside any of the cell's rows stops the growth.
  while (j < nCols && !covered[row - 1][j] && CanMergeRight(grid, rows[row - 1], rows[i], colMid(j), colMid(j + 1)))
    ++j;
  auto* cell = new CLogicUnitCell;
  cell->m_startUnitCell = {row, col};
  cell->m_endUnitCell = {i, j};
  table->m_vecLogicCells.push_back(cell);
  for (int r = row; r <= i; ++r)
    for (int c = col; c <= j; ++c) covered[r - 1][c - 1] = true;
}

void BuildLogicCells(CLogicTable* table, CGrid* grid) {
  const int nRows = static_cast<int>(table->m_vecRowPos.size()) - 1;
  const int nCols = static_cast<int>(table->m_vecColPos.size()) - 1;
  if (nRows < 1 || nCols < 1) return;
  std::vector<std::vector<bool>> covered(static_cast<size_t>(nRows), std::vector<bool>(static_cast<size_t>(nCols)));
  // The merge tests stop at the first line past their window, so in an unsorted list they could
  // miss a separating line.
  SortGridLines(grid);
  for (int i = 1; i <= nRows; ++i)
    for (int j = 1; j <= nCols; ++j)
      if (!covered[i - 1][j - 1]) BuildLogicCell(table, covered, i, j, grid);
}

}  // namespace nsPDFData
