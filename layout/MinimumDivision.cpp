/*
 * Turns the measured gaps between text rows and columns into grid lines and a table's row and
 * column positions. BuildLogicTableMinDivide reads the positions of the grid's lines first, then
 * gives each usable gap a line: a fitting one is straightened by NormalizeGridLinesAt, otherwise a
 * new one goes in the middle. The line lists must be sorted before NormalizeGridLinesAt walks
 * them, because it stops at the first line past its reach.
 */
#include "layout/MinimumDivision.h"

#include <algorithm>
#include <cmath>

#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"

namespace nsPDFData {

namespace {

constexpr float kTol = 4;

}  // namespace

void NormalizeGridLinesAt(CGrid* grid, bool hori, float pos) {
  std::list<CLineObject*>& lines = hori ? grid->m_lstHoriLines : grid->m_lstVertLines;
  auto at = [hori](const CLineObject* l) { return hori ? TL(l).pos.y : TL(l).pos.x; };
  std::vector<std::list<CLineObject*>::iterator> near;
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    const float v = at(*it);
    if (v < pos - kTol) continue;
    if (v > pos + kTol) break;
    near.push_back(it);
  }
  if (near.empty()) return;
  auto keep = near.front();
  for (auto it : near)
    if (grid->IsBorderLine(*it)) {
      keep = it;
      break;
    }
  const CLayout& g = grid->m_layout;
  TL(*keep) = hori ? MakeRect(g.pos.x, pos, g.siz.sx, 1) : MakeRect(pos, g.pos.y, 1, g.siz.sy);
  for (auto it : near) {
    // Erasing from a std::list leaves the other iterators in near valid, so the lines can go one
    // by one. A second border line stays in the grid with its rectangle unchanged.
    if (it == keep || grid->IsBorderLine(*it)) continue;
    delete *it;
    lines.erase(it);
  }
}

CLogicTable* BuildLogicTableMinDivide(std::list<CTextBase*>& flows, CGrid* grid,
                                      const std::vector<CRowGapRecord>& rowGaps, const std::vector<CLayout>& colGaps) {
  std::vector<float> cols = LinePositions(grid->m_lstVertLines, false);
  std::vector<float> rows = LinePositions(grid->m_lstHoriLines, true);
  flows.sort(CompareByTop);
  grid->m_lstHoriLines.sort(CompareLinesByY);
  const CLayout& g = grid->m_layout;

  // Rows: one separator per pair of neighbouring bands. Added lines go to the end of the list and
  // stay there until the list is sorted again.
  std::vector<float> addedRows;
  for (const CRowGapRecord& rec : rowGaps) {
    // With an upper band at y 100, 30 high, and a lower band at 140 whose first line is 12 high, a
    // position between 120 and 144 is reused; without one the new line goes to 135.
    const float low = rec.m_upper.pos.y + rec.m_upper.siz.sy / 1.5f;
    const float high = rec.m_fLowerY + rec.m_fLowerFirstLineHeight / 3;
    bool found = false;
    float p = 0;
    for (float r : rows) {
      if (r <= low) continue;
      if (r < high) {
        found = true;
        p = r;
      }
      break;
    }
    if (found) {
      NormalizeGridLinesAt(grid, true, p);
      continue;
    }
    // The min and the absolute value give the middle for overlapping bands too: an upper bottom of
    // 130 and a lower top of 126 give 128.
    const float upperBottom = BottomOf(rec.m_upper);
    const float m = std::min(upperBottom, rec.m_fLowerY) + 0.5f * std::fabs(upperBottom - rec.m_fLowerY);
    // Kept out of rows until the loop ends, so later records are matched against the grid's
    // earlier positions only.
    addedRows.push_back(m);
    grid->m_lstHoriLines.push_back(MakeGridLine(g.pos.x, m, g.siz.sx, 1));
  }
  rows.insert(rows.end(), addedRows.begin(), addedRows.end());
  std::sort(rows.begin(), rows.end());

  // Columns: one line per common column gap.
  grid->m_lstVertLines.sort(CompareLinesByX);
  std::vector<float> addedCols;
  for (const CLayout& gap : colGaps) {
    const float gx = gap.pos.x, w = gap.siz.sx;
    if (w < 0) continue;
    // A gap at x 200, 10 wide, accepts a column position from 196 to 214; otherwise its line goes
    // to 205.
    auto b = std::find_if(cols.begin(), cols.end(), [gx](float c) { return c >= gx - kTol; });
    if (b != cols.end() && *b <= gx + w + kTol) {
      NormalizeGridLinesAt(grid, false, *b);
      continue;
    }
    const float m = gx + 0.5f * w;
    addedCols.push_back(m);
    grid->m_lstVertLines.push_back(MakeGridLine(m, g.pos.y, 1, g.siz.sy));
  }
  cols.insert(cols.end(), addedCols.begin(), addedCols.end());
  std::sort(cols.begin(), cols.end());

  if (rows.empty() || cols.empty()) return nullptr;
  auto* table = new CLogicTable;
  table->m_vecRowPos = rows;
  table->m_vecColPos = cols;
  table->m_layout = MakeRect(cols.front(), rows.front(), cols.back() - cols.front(), rows.back() - rows.front());
  return table;
}

}  // namespace nsPDFData
