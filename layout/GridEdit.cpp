#include "layout/GridEdit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"

namespace nsPDFData {

namespace {

constexpr float kTol = 4;

// One direction of grid lines: a horizontal line's position is its y and its span runs along x; a
// vertical line's position is its x and its span runs along y.
struct Axis {
  bool hori;

  float Pos(const CLineObject* l) const { return hori ? TL(l).pos.y : TL(l).pos.x; }
  float Start(const CLineObject* l) const { return hori ? TL(l).pos.x : TL(l).pos.y; }
  float End(const CLineObject* l) const { return hori ? RightOf(TL(l)) : BottomOf(TL(l)); }
  void SetPos(CLineObject* l, float p) const { (hori ? TL(l).pos.y : TL(l).pos.x) = p; }
  void SetSpan(CLineObject* l, float start, float end) const {
    if (hori) {
      TL(l).pos.x = start;
      TL(l).siz.sx = end - start;
    } else {
      TL(l).pos.y = start;
      TL(l).siz.sy = end - start;
    }
  }
  // A new line at position p spanning [start, end), of the given thickness.
  CLineObject* Make(float p, float start, float end, float thickness) const {
    return hori ? MakeGridLine(start, p, end - start, thickness) : MakeGridLine(p, start, thickness, end - start);
  }
  float Thickness(const CLineObject* l) const { return hori ? TL(l).siz.sy : TL(l).siz.sx; }
};

std::list<CLineObject*>& LinesOf(CGrid* grid, bool hori) { return hori ? grid->m_lstHoriLines : grid->m_lstVertLines; }

void SortLines(std::list<CLineObject*>& lines, bool hori) { lines.sort(hori ? CompareLinesByY : CompareLinesByX); }

// Row positions (hori) or column positions of the grid's table.
const std::vector<float>& PositionsOf(const CLogicTable* table, bool hori) {
  return hori ? table->m_vecRowPos : table->m_vecColPos;
}

// The index of the first interior line (1 .. n - 1) within the tolerance of v, or -1.
int FindInteriorLine(const std::vector<float>& positions, float v) {
  for (size_t i = 1; i + 1 < positions.size(); ++i)
    if (std::fabs(positions[i] - v) < kTol) return static_cast<int>(i);
  return -1;
}

// Removes (hori: row, else column) line `index`: every segment at that position goes, the borders
// excepted.
void RemoveLinesAt(CGrid* grid, bool hori, int index) {
  if (!grid->m_pLogicTable) return;
  const std::vector<float>& pos = PositionsOf(grid->m_pLogicTable, hori);
  if (index < 1 || static_cast<size_t>(index) + 2 > pos.size()) return;
  const float p = pos[static_cast<size_t>(index)];
  const Axis ax{hori};
  std::list<CLineObject*>& lines = LinesOf(grid, hori);
  SortLines(lines, hori);
  for (auto it = lines.begin(); it != lines.end();) {
    CLineObject* l = *it;
    const float v = ax.Pos(l);
    if (v > p + kTol) break;
    if (std::fabs(v - p) < kTol && !grid->IsBorderLine(l)) {
      it = lines.erase(it);
      delete l;
    } else {
      ++it;
    }
  }
}

// Moves every segment of (hori: row, else column) line `index` to the new position; borders included.
void MoveLinesAt(CGrid* grid, bool hori, int index, float to) {
  if (!grid->m_pLogicTable || !std::isfinite(to)) return;
  const std::vector<float>& pos = PositionsOf(grid->m_pLogicTable, hori);
  if (index < 0 || static_cast<size_t>(index) >= pos.size()) return;
  const float p = pos[static_cast<size_t>(index)];
  const Axis ax{hori};
  std::list<CLineObject*>& lines = LinesOf(grid, hori);
  SortLines(lines, hori);
  for (CLineObject* l : lines) {
    const float v = ax.Pos(l);
    if (v > p + kTol) break;
    if (std::fabs(v - p) < kTol) ax.SetPos(l, to);
  }
}

// The selection's edges in page points, from the positions of the grid's table: false when there is
// no table or the selection does not fit its current positions.
struct SelectionBox {
  int startRow, endRow, startCol, endCol;
  float x0, x1, y0, y1;
};

bool GetSelectionBox(const CGrid* grid, const CSelectedCellInfo* info, SelectionBox& box) {
  if (!grid->m_pLogicTable || !info) return false;
  const auto& rows = grid->m_pLogicTable->m_vecRowPos;
  const auto& cols = grid->m_pLogicTable->m_vecColPos;
  const int nRows = static_cast<int>(rows.size()) - 1, nCols = static_cast<int>(cols.size()) - 1;
  box.startRow = info->m_startUnitCell.m_iRowNum;
  box.endRow = info->m_endUnitCell.m_iRowNum;
  box.startCol = info->m_startUnitCell.m_iColNum;
  box.endCol = info->m_endUnitCell.m_iColNum;
  if (box.startRow < 1 || box.startRow > box.endRow || box.endRow > nRows) return false;
  if (box.startCol < 1 || box.startCol > box.endCol || box.endCol > nCols) return false;
  box.x0 = cols[static_cast<size_t>(box.startCol - 1)];
  box.x1 = cols[static_cast<size_t>(box.endCol)];
  box.y0 = rows[static_cast<size_t>(box.startRow - 1)];
  box.y1 = rows[static_cast<size_t>(box.endRow)];
  return true;
}

// Takes the interior lines of one direction out of the block [p0, p1] x [s0, s1] (p along the lines'
// positions, s along their spans): a line inside the block goes, a line reaching out on one side is
// cut at the block's edge, a line reaching out on both sides is split in two. Border lines are never
// removed.
void ClearBlockInterior(CGrid* grid, bool hori, float p0, float p1, float s0, float s1) {
  const Axis ax{hori};
  std::list<CLineObject*>& lines = LinesOf(grid, hori);
  SortLines(lines, hori);
  for (auto it = lines.begin(); it != lines.end();) {
    CLineObject* l = *it;
    const float p = ax.Pos(l);
    if (p < p0 + kTol) {
      ++it;
      continue;
    }
    if (p > p1 - kTol) break;
    const float start = ax.Start(l), end = ax.End(l);
    if (start > s1 - kTol || end < s0 + kTol) {
      ++it;
      continue;
    }
    const bool outBefore = start < s0 - kTol, outAfter = end > s1 + kTol;
    if (!outBefore && !outAfter) {
      if (grid->IsBorderLine(l)) {
        ++it;
        continue;
      }
      it = lines.erase(it);
      delete l;
      continue;
    }
    if (outBefore && outAfter) {
      lines.insert(it, ax.Make(p, start, s0, ax.Thickness(l)));
      ax.SetSpan(l, s1, end);
    } else if (outBefore) {
      ax.SetSpan(l, start, s0);
    } else {
      ax.SetSpan(l, s1, end);
    }
    ++it;
  }
}

// Puts the interior line at position p back across the block's span [s0, s1]: the segments cut at the
// block's edges are joined, or a new line is added.
void RestoreLineAcross(CGrid* grid, bool hori, float p, float s0, float s1) {
  const Axis ax{hori};
  std::list<CLineObject*>& lines = LinesOf(grid, hori);
  CLineObject* before = nullptr;  // a segment ending at the block's start
  CLineObject* after = nullptr;   // a segment starting at the block's end
  auto it = lines.begin();
  for (; it != lines.end(); ++it) {
    CLineObject* l = *it;
    const float v = ax.Pos(l);
    if (v < p - kTol) continue;
    if (v > p + kTol) break;
    if (std::fabs(ax.End(l) - s0) <= kTol) before = l;
    if (std::fabs(ax.Start(l) - s1) <= kTol) after = l;
    if (before && after) break;
  }
  if (before && after) {
    // Join the two segments into one; the segment that survives is a border when one of them is.
    CLineObject* keep = grid->IsBorderLine(before) ? before : after;
    CLineObject* drop = keep == before ? after : before;
    ax.SetSpan(keep, ax.Start(before), ax.End(after));
    if (drop != keep && !grid->IsBorderLine(drop)) {
      lines.remove(drop);
      delete drop;
    }
  } else if (after) {
    ax.SetSpan(after, s0, ax.End(after));
  } else if (before) {
    ax.SetSpan(before, ax.Start(before), s1);
  } else {
    lines.insert(it, ax.Make(p, s0, s1, 1));
  }
}

}  // namespace

int64_t PackCellPos(int row, int col) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) |
                              static_cast<uint32_t>(row));
}

CBaseUnitCellNum UnpackCellPos(int64_t packed) {
  if (packed == kNoCell) return {-1, -1};
  const auto u = static_cast<uint64_t>(packed);
  return {static_cast<int>(static_cast<uint32_t>(u & 0xffffffffu)), static_cast<int>(static_cast<uint32_t>(u >> 32))};
}

int64_t GetCellAtPoint(const CLogicTable* table, const CPoint& point) {
  if (!table || table->m_vecRowPos.size() < 2) return kNoCell;
  int row = -1;
  for (size_t i = 1; i < table->m_vecRowPos.size(); ++i)
    if (point.y <= table->m_vecRowPos[i]) {
      row = static_cast<int>(i);
      break;
    }
  if (row < 0 || table->m_vecColPos.size() < 2) return kNoCell;
  int col = -1;
  for (size_t j = 1; j < table->m_vecColPos.size(); ++j)
    if (point.x <= table->m_vecColPos[j]) {
      col = static_cast<int>(j);
      break;
    }
  if (col < 0) return kNoCell;
  return PackCellPos(row, col);
}

CLogicUnitCell* FindLogicCell(const CLogicTable* table, int row, int col) {
  if (!table) return nullptr;
  for (CLogicUnitCell* c : table->m_vecLogicCells)
    if (c->m_startUnitCell.m_iRowNum <= row && row <= c->m_endUnitCell.m_iRowNum &&
        c->m_startUnitCell.m_iColNum <= col && col <= c->m_endUnitCell.m_iColNum)
      return c;
  return nullptr;
}

void ExpandCellSelection(const CLogicTable* table, CBaseUnitCellNum& start, CBaseUnitCellNum& end,
                         std::vector<CLogicUnitCell*>& cells) {
  const CBaseUnitCellNum s = start, e = end;  // the loop keeps the bounds it started with
  for (int r = s.m_iRowNum; r <= e.m_iRowNum; ++r)
    for (int c = s.m_iColNum; c <= e.m_iColNum; ++c) {
      CLogicUnitCell* cell = FindLogicCell(table, r, c);
      if (!cell) continue;  // a unit cell that no cell covers adds nothing
      start.m_iRowNum = std::min(start.m_iRowNum, cell->m_startUnitCell.m_iRowNum);
      start.m_iColNum = std::min(start.m_iColNum, cell->m_startUnitCell.m_iColNum);
      end.m_iRowNum = std::max(end.m_iRowNum, cell->m_endUnitCell.m_iRowNum);
      end.m_iColNum = std::max(end.m_iColNum, cell->m_endUnitCell.m_iColNum);
      if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
    }
}

bool CGrid::IsBorderLine(const CLineObject* line) const {
  return line && (line == m_pLeftLine || line == m_pTopLine || line == m_pRightLine || line == m_pBottomLine);
}

void CGrid::AddGridLine(float x, float y, float width, float height) {
  if (!m_pLogicTable) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return;
  CLineObject* line = MakeGridLine(x, y, width, height);
  const bool hori = line->m_tableLine.m_bHori;
  std::list<CLineObject*>& lines = LinesOf(this, hori);
  lines.push_back(line);
  SortLines(lines, hori);
}

int CGrid::GetHorilizeRowPos(float x, float y) const {
  if (!m_pLogicTable) return -1;
  const CLayout& t = m_pLogicTable->m_layout;
  if (!(t.pos.x <= x && x <= RightOf(t))) return -1;
  return FindInteriorLine(m_pLogicTable->m_vecRowPos, y);
}

int CGrid::GetVerticalColPos(float x, float y) const {
  if (!m_pLogicTable) return -1;
  const CLayout& t = m_pLogicTable->m_layout;
  if (!(t.pos.y <= y && y <= BottomOf(t))) return -1;
  return FindInteriorLine(m_pLogicTable->m_vecColPos, x);
}

void CGrid::RemoveRow(int index) { RemoveLinesAt(this, true, index); }

void CGrid::RemoveColumn(int index) { RemoveLinesAt(this, false, index); }

void CGrid::DeleteGridLine(CLineObject* line) {
  // Only an interior line of this grid can go: a border would leave its pointer dangling, and a line
  // the grid does not hold is not the grid's to free.
  // A line stands in the list its direction flag selects; a very short rule of the page taken into
  // the horizontal list carries the vertical flag (2 wide or less), so the other list is searched too.
  if (!line || !m_pLogicTable || IsBorderLine(line)) return;
  const bool hori = line->m_tableLine.m_bHori;
  std::list<CLineObject*>* own = hori ? &m_lstHoriLines : &m_lstVertLines;
  std::list<CLineObject*>* other = hori ? &m_lstVertLines : &m_lstHoriLines;
  for (std::list<CLineObject*>* lines : {own, other}) {
    if (std::find(lines->begin(), lines->end(), line) == lines->end()) continue;
    lines->remove(line);
    delete line;
    return;
  }
}

void CGrid::MoveHorilizeLine(int index, float newY) { MoveLinesAt(this, true, index, newY); }

void CGrid::MoveVerticalLine(int index, float newX) { MoveLinesAt(this, false, index, newX); }

void CGrid::GetSelectedCells(CSelectedCellInfo* info) const {
  if (!m_pLogicTable || !info) return;
  info->m_vecLogicCells.clear();
  const CPoint a{std::min(info->m_ptStart.x, info->m_ptEnd.x), std::min(info->m_ptStart.y, info->m_ptEnd.y)};
  const CPoint b{std::max(info->m_ptStart.x, info->m_ptEnd.x), std::max(info->m_ptStart.y, info->m_ptEnd.y)};
  info->m_startUnitCell = UnpackCellPos(GetCellAtPoint(m_pLogicTable, a));
  info->m_endUnitCell = UnpackCellPos(GetCellAtPoint(m_pLogicTable, b));
  if (info->m_startUnitCell.m_iRowNum < 0 || info->m_startUnitCell.m_iColNum < 0 ||
      info->m_endUnitCell.m_iRowNum < 0 || info->m_endUnitCell.m_iColNum < 0)
    return;
  CBaseUnitCellNum s = info->m_startUnitCell, e = info->m_endUnitCell;
  ExpandCellSelection(m_pLogicTable, s, e, info->m_vecLogicCells);
  // Grow until a pass widens nothing: a merged cell reaching out of the rectangle pulls in the cells
  // it reaches.
  while (s.m_iRowNum < info->m_startUnitCell.m_iRowNum || s.m_iColNum < info->m_startUnitCell.m_iColNum ||
         e.m_iRowNum > info->m_endUnitCell.m_iRowNum || e.m_iColNum > info->m_endUnitCell.m_iColNum) {
    info->m_startUnitCell = s;
    info->m_endUnitCell = e;
    ExpandCellSelection(m_pLogicTable, s, e, info->m_vecLogicCells);
  }
}

void CGrid::MergeSelectedCells(const CSelectedCellInfo* info) {
  SelectionBox box;
  if (!GetSelectionBox(this, info, box)) return;
  if (box.endRow > box.startRow) ClearBlockInterior(this, true, box.y0, box.y1, box.x0, box.x1);
  if (box.endCol > box.startCol) ClearBlockInterior(this, false, box.x0, box.x1, box.y0, box.y1);
}

void CGrid::MergeSelectedRows(const CSelectedCellInfo* info) {
  // The selected rows become one row across the whole table: the row lines between them are taken
  // out over the table's full width; the column lines stay.
  SelectionBox box;
  if (!GetSelectionBox(this, info, box) || box.endRow <= box.startRow) return;
  const auto& cols = m_pLogicTable->m_vecColPos;
  ClearBlockInterior(this, true, box.y0, box.y1, cols.front(), cols.back());
}

void CGrid::SplitSelectedCells(const CSelectedCellInfo* info) {
  SelectionBox box;
  if (!GetSelectionBox(this, info, box)) return;
  if (box.endRow > box.startRow) {
    m_lstHoriLines.sort(CompareLinesByY);
    for (int i = box.startRow; i < box.endRow; ++i)
      RestoreLineAcross(this, true, m_pLogicTable->m_vecRowPos[static_cast<size_t>(i)], box.x0, box.x1);
  }
  if (box.endCol > box.startCol) {
    m_lstVertLines.sort(CompareLinesByX);
    for (int j = box.startCol; j < box.endCol; ++j)
      RestoreLineAcross(this, false, m_pLogicTable->m_vecColPos[static_cast<size_t>(j)], box.y0, box.y1);
  }
}

}  // namespace nsPDFData
