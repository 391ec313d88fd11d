#include "layout/DataDivision.h"

#include <algorithm>
#include <cmath>

#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"

namespace nsPDFData {

namespace {

constexpr float kTol = 4;
// How far the outer column gaps of a band reach beyond the grid.
constexpr float kOuterReach = 1000;

// A new band (kind 5) or cell (kind 4) that shares words like the other flow copies.
CTextLine* NewCopyNode(int type) {
  CTextLine proto(type);
  return new CTextLineCopy(proto);
}

// The container children of a node (blocks of a band, lines of a cell), in order.
std::vector<CTextLine*> Containers(const CTextBase* node) {
  std::vector<CTextLine*> out;
  if (const auto* c = dynamic_cast<const CTextLine*>(node))
    for (CTextBase* child : c->m_lstChildren)
      if (CTextLine* l = AsContainer(child)) out.push_back(l);
  return out;
}

CLayout RowGap(float top, float height) { return MakeRect(0, top, 0, height); }
CLayout ColumnGap(float left, float width) { return MakeRect(left, 1, width, 1); }

// Whether b's text follows a's directly in drawing order.
bool Continues(const CTextBase* a, const CTextBase* b) {
  int minA = 0, maxA = 0, minB = 0, maxB = 0;
  GetLineSeqRange(a, minA, maxA);
  GetLineSeqRange(b, minB, maxB);
  return maxA + 1 == minB;
}

// The row gaps of one cell of a band (see SplitBandsByData).
std::vector<CLayout> CellRowGaps(const CTextLine* cell, const CLayout& band, GetWidthFunc measure, bool everyPair) {
  std::vector<CLayout> gaps;
  const std::vector<CTextLine*> lines = Containers(cell);
  if (lines.empty()) return gaps;
  const float firstTop = lines.front()->m_layout.pos.y;
  if (firstTop > band.pos.y + kTol) gaps.push_back(RowGap(band.pos.y + kTol, firstTop - (band.pos.y + kTol)));
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    CTextLine* l = lines[i];
    CTextLine* n = lines[i + 1];
    if (!everyPair && Continues(l, n)) continue;
    const CLayout& lr = l->m_layout;
    const CLayout& nr = n->m_layout;
    const float v = IntersectRect(lr, nr).siz.sy;
    const float middle = (BottomOf(lr) + nr.pos.y) / 2 - 1;
    if (v < -2) {
      gaps.push_back(RowGap(BottomOf(lr), nr.pos.y - BottomOf(lr)));
    } else if (v < 0) {
      gaps.push_back(RowGap(middle, 2));
    } else if (BottomOf(nr) - lr.pos.y > 0.8f * (GetLineTextHeight(l, measure) + GetLineTextHeight(n, measure))) {
      gaps.push_back(RowGap(middle, 2));
    }
  }
  const float lastBottom = BottomOf(lines.back()->m_layout);
  const float below = BottomOf(band) - kTol - lastBottom;
  if (below > 0) gaps.push_back(RowGap(lastBottom, below));
  return gaps;
}

// Splits one band of several cells at the row gaps common to its cells; the bands are appended to
// `out` (new bands first, the old band with the last row after them).
void SplitBand(CTextLine* band, std::list<CTextBase*>& out, GetWidthFunc measure, bool minDivide) {
  std::vector<std::vector<CLayout>> cellGaps;
  for (CTextBase* child : band->m_lstChildren) {
    const CTextLine* cell = AsContainer(child);
    std::vector<CLayout> gaps = cell ? CellRowGaps(cell, band->m_layout, measure, minDivide) : std::vector<CLayout>{};
    if (gaps.empty()) {  // a cell without a gap keeps the band whole
      out.push_back(band);
      return;
    }
    cellGaps.push_back(std::move(gaps));
  }
  std::vector<CLayout> common = cellGaps.front();
  for (size_t k = 1; k < cellGaps.size() && !common.empty(); ++k) IntersectRowGaps(common, cellGaps[k]);
  if (common.empty()) {
    out.push_back(band);
    return;
  }
  for (const CLayout& gap : common) {
    const float m = gap.pos.y + gap.siz.sy / 2;
    CTextLine* newBand = NewCopyNode(emFlow);
    for (CTextBase* child : band->m_lstChildren) {
      CTextLine* cell = AsContainer(child);
      if (!cell) continue;
      CTextLine* newCell = nullptr;
      while (!cell->m_lstChildren.empty()) {
        CTextBase* line = cell->m_lstChildren.front();
        if (!(line->m_layout.pos.y + line->m_layout.siz.sy / 2 < m)) break;
        if (!newCell) newCell = NewCopyNode(emBlock);
        newCell->m_lstChildren.push_back(line);
        cell->m_lstChildren.pop_front();
      }
      if (newCell) newBand->m_lstChildren.push_back(newCell);
    }
    if (minDivide && newBand->m_lstChildren.empty()) {
      delete newBand;
      continue;
    }
    UpdateLineBounds(newBand);
    out.push_back(newBand);
  }
  for (auto it = band->m_lstChildren.begin(); it != band->m_lstChildren.end();) {
    CTextLine* cell = AsContainer(*it);
    if (cell && cell->m_lstChildren.empty()) {
      delete cell;
      it = band->m_lstChildren.erase(it);
    } else {
      ++it;
    }
  }
  if (minDivide && band->m_lstChildren.empty()) {
    delete band;
    return;
  }
  UpdateLineBounds(band);
  out.push_back(band);
}

void SplitBands(std::list<CTextBase*>& flows, GetWidthFunc measure, bool minDivide) {
  std::list<CTextBase*> bands;
  bands.swap(flows);
  for (CTextBase* node : bands) {
    CTextLine* band = AsContainer(node);
    if (!band || band->m_lstChildren.empty()) {
      delete node;
      continue;
    }
    if (band->m_lstChildren.size() == 1) {
      flows.push_back(node);
      continue;
    }
    SplitBand(band, flows, measure, minDivide);
  }
}

// The bands that hold cells, in list order. Bands without cells (possible after a split that found
// no line above a gap) hold no text and take no part in the division.
std::vector<CTextLine*> BandsWithCells(const std::list<CTextBase*>& flows) {
  std::vector<CTextLine*> out;
  for (CTextBase* f : flows)
    if (CTextLine* band = AsContainer(f))
      if (!Containers(band).empty()) out.push_back(band);
  return out;
}

// The column gaps of a band: from far left of the grid to its first cell, between cells that do not
// overlap, and from its last cell to far right of the grid.
std::vector<CLayout> BandColumnGaps(const CTextLine* band, const CLayout& grid) {
  const std::vector<CTextLine*> cells = Containers(band);
  const float farLeft = grid.pos.x - kOuterReach, farRight = RightOf(grid) + kOuterReach;
  std::vector<CLayout> gaps;
  if (cells.empty()) {
    gaps.push_back(ColumnGap(farLeft, farRight - farLeft));
    return gaps;
  }
  gaps.push_back(ColumnGap(farLeft, cells.front()->m_layout.pos.x - farLeft));
  for (size_t i = 0; i + 1 < cells.size(); ++i) {
    const float end = RightOf(cells[i]->m_layout), next = cells[i + 1]->m_layout.pos.x;
    if (next > end) gaps.push_back(ColumnGap(end, next - end));
  }
  const float lastRight = RightOf(cells.back()->m_layout);
  gaps.push_back(ColumnGap(lastRight, farRight - lastRight));
  return gaps;
}

CRowGapRecord MakeRowRecord(const CTextLine* upper, const CTextLine* lower) {
  CRowGapRecord rec;
  rec.m_upper = upper->m_layout;
  rec.m_fLowerX = lower->m_layout.pos.x;
  rec.m_fLowerY = lower->m_layout.pos.y;
  rec.m_fLowerWidth = lower->m_layout.siz.sx;
  rec.m_fLowerFirstLineHeight = GetFirstLineHeight(lower);
  return rec;
}

// The column gaps common to all bands: the grid's width cut down by each band's gaps in turn.
std::vector<CLayout> CommonColumnGaps(const std::vector<std::vector<CLayout>>& bandGaps, const CLayout& grid) {
  std::vector<CLayout> common{ColumnGap(grid.pos.x, grid.siz.sx)};
  for (const auto& gaps : bandGaps) {
    IntersectColumnGaps(common, gaps);
    if (common.empty()) break;
  }
  return common;
}

// Sorted by x, each gap absorbs the following gaps that start inside it and overlap it by more than
// 1 (it shrinks to the overlap); the gaps wider than 1 that remain are the column gaps.
std::vector<CLayout> AbsorbColumnGaps(std::vector<CLayout> gaps) {
  std::stable_sort(gaps.begin(), gaps.end(), [](const CLayout& a, const CLayout& b) { return a.pos.x < b.pos.x; });
  std::vector<bool> absorbed(gaps.size(), false);
  std::vector<CLayout> out;
  for (size_t i = 0; i < gaps.size(); ++i) {
    if (absorbed[i]) continue;
    for (size_t j = i + 1; j < gaps.size(); ++j) {
      if (absorbed[j]) continue;
      if (gaps[j].pos.x > RightOf(gaps[i])) break;
      const CLayout inter = IntersectRect(gaps[i], gaps[j]);
      if (inter.siz.sx > 1) {
        gaps[i].pos.x = inter.pos.x;
        gaps[i].siz.sx = inter.siz.sx;
        absorbed[j] = true;
      }
    }
    if (gaps[i].siz.sx > 1) out.push_back(gaps[i]);
  }
  return out;
}

// One group of bands between two chosen row positions, and the vertical range it covers.
struct RowGroup {
  float top = 0, bottom = 0;
  std::vector<CTextLine*> bands;
};

std::vector<RowGroup> GroupBands(const std::vector<CTextLine*>& bands, const std::vector<float>& chosenRows,
                                 const CLayout& grid) {
  std::vector<RowGroup> groups;
  float top = grid.pos.y;
  size_t k = 0;
  while (k < bands.size()) {
    const CLayout& s = bands[k]->m_layout;
    RowGroup group;
    group.top = top;
    group.bottom = BottomOf(grid);
    size_t j = k + 1;
    for (; j < bands.size(); ++j) {
      const CLayout& t = bands[j]->m_layout;
      const float from = s.pos.y + 0.4f * s.siz.sy, to = t.pos.y + 0.6f * t.siz.sy;
      auto r = std::find_if(chosenRows.begin(), chosenRows.end(), [&](float p) { return from < p && p < to; });
      if (r != chosenRows.end()) {
        group.bottom = *r;
        break;
      }
    }
    group.bands.assign(bands.begin() + static_cast<std::ptrdiff_t>(k), bands.begin() + static_cast<std::ptrdiff_t>(j));
    top = group.bottom;
    groups.push_back(std::move(group));
    k = j;
  }
  return groups;
}

bool CellStraddles(const RowGroup& group, float p) {
  for (const CTextLine* band : group.bands)
    for (const CTextLine* cell : Containers(band)) {
      const CLayout& r = cell->m_layout;
      if (r.pos.x + 1 < p && p < RightOf(r) - 1) return true;
    }
  return false;
}

// Makes the segments of the column at p one continuous segment over [top, bottom] (4 of tolerance at both
// ends): a segment covering the range stays; a segment reaching in from above is extended down (to the
// bottom of a segment reaching in from below, which then goes, or to the range's bottom); a segment
// reaching in from below alone is extended up; segments lying inside the range go; a new segment is
// added when none reaches the range. With `straddled`, a cell crosses the column in this range: the
// segments inside the range go and nothing is added.
void JoinColumnSegments(std::vector<CLineObject*>& segments, float p, float top, float bottom, bool straddled) {
  CLineObject* cover = nullptr;
  CLineObject* fromAbove = nullptr;
  CLineObject* fromBelow = nullptr;
  std::vector<CLineObject*> inside;
  for (CLineObject* segment : segments) {
    const float s = TL(segment).pos.y, e = BottomOf(TL(segment));
    if (e <= top + kTol || s >= bottom - kTol) continue;  // outside the range
    const bool startsAbove = s <= top + kTol, endsBelow = e >= bottom - kTol;
    if (startsAbove && endsBelow) {
      if (!cover) cover = segment;
    } else if (startsAbove) {
      if (!fromAbove) fromAbove = segment;
    } else if (endsBelow) {
      if (!fromBelow) fromBelow = segment;
    } else {
      inside.push_back(segment);
    }
  }
  std::vector<CLineObject*> dropped = inside;
  if (!straddled && !cover) {
    if (fromAbove && fromBelow) {
      TL(fromAbove).siz.sy = BottomOf(TL(fromBelow)) - TL(fromAbove).pos.y;
      dropped.push_back(fromBelow);
    } else if (fromAbove) {
      TL(fromAbove).siz.sy = bottom - TL(fromAbove).pos.y;
    } else if (fromBelow) {
      const float end = BottomOf(TL(fromBelow));
      TL(fromBelow).pos.y = top;
      TL(fromBelow).siz.sy = end - top;
    } else {
      segments.push_back(MakeGridLine(p, top, 1, bottom - top));
    }
  }
  for (CLineObject* d : dropped) {
    segments.erase(std::find(segments.begin(), segments.end(), d));
    delete d;
  }
  std::stable_sort(segments.begin(), segments.end(), CompareLinesByY);
}

// Step "rows" of the division: a separator for each row record, either an existing row line in the
// boundary zone made full-width or a new full-width line between the bands. Returns the chosen row
// positions, sorted.
std::vector<float> ChooseRowLines(CGrid* grid, const std::vector<CRowGapRecord>& rowGaps,
                                  const std::vector<float>& rowPos) {
  const CLayout& g = grid->m_layout;
  std::vector<float> chosen;
  for (const CRowGapRecord& rec : rowGaps) {
    const float low = rec.m_upper.pos.y + rec.m_upper.siz.sy / 1.5f;
    const float high = rec.m_fLowerY + rec.m_fLowerFirstLineHeight / 3;
    auto p = std::find_if(rowPos.begin(), rowPos.end(), [&](float r) { return low < r && r < high; });
    if (p != rowPos.end()) {
      NormalizeGridLinesAt(grid, true, *p);
      chosen.push_back(*p);
      continue;
    }
    const float upperBottom = BottomOf(rec.m_upper);
    const float mid = std::min(upperBottom, rec.m_fLowerY) + 0.5f * std::fabs(upperBottom - rec.m_fLowerY);
    grid->m_lstHoriLines.push_back(MakeGridLine(g.pos.x, mid, g.siz.sx, 1));
    grid->m_lstHoriLines.sort(CompareLinesByY);
    chosen.push_back(mid);
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

}  // namespace

void IntersectRowGaps(std::vector<CLayout>& a, const std::vector<CLayout>& b) {
  std::vector<CLayout> out;
  for (const CLayout& ga : a)
    for (const CLayout& gb : b) {
      const CLayout r = IntersectRect(ga, gb);
      if (r.siz.sy > 0) out.push_back(r);
    }
  a.swap(out);
}

void IntersectColumnGapsInto(std::vector<CLayout>& out, const std::vector<CLayout>& a, const std::vector<CLayout>& b) {
  std::vector<CLayout> result;
  for (const CLayout& ga : a)
    for (const CLayout& gb : b) {
      const CLayout r = IntersectRect(ga, gb);
      if (r.siz.sx > 0) result.push_back(r);
    }
  out.swap(result);
}

void IntersectColumnGaps(std::vector<CLayout>& a, const std::vector<CLayout>& b) { IntersectColumnGapsInto(a, a, b); }

void CollectLinesBetweenGaps(const CLayout& left, const CLayout& right, std::vector<CTextBase*>& out,
                             const CTextBase* band, bool& found, bool& notFirst) {
  const std::vector<CTextLine*> cells = Containers(band);
  for (size_t i = 0; i < cells.size(); ++i) {
    const CLayout& r = cells[i]->m_layout;
    if (RightOf(r) > RightOf(right)) break;
    if (r.pos.x + 0.5f > RightOf(left) && RightOf(r) - 0.5f < right.pos.x) {
      out.push_back(cells[i]);
      found = true;
      if (i > 0) notFirst = true;
    }
  }
}

bool IsTextContinued(const std::vector<CTextBase*>& a, const std::vector<CTextBase*>& b, bool flagA, bool flagB) {
  auto range = [](const std::vector<CTextBase*>& cells, int& minSeq, int& maxSeq) {
    minSeq = 65535;
    maxSeq = -1;
    for (const CTextBase* c : cells) {
      int mx = 0, mn = 0;
      GetBlockSeqRange(c, mx, mn);
      minSeq = std::min(minSeq, mn);
      maxSeq = std::max(maxSeq, mx);
    }
  };
  int minA = 0, maxA = 0, minB = 0, maxB = 0;
  range(a, minA, maxA);
  range(b, minB, maxB);
  return maxA + 1 == minB && (flagA || flagB);
}

bool HasWrappedLines(const CTextBase* cell) {
  const std::vector<CTextLine*> lines = Containers(cell);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const CLayout& a = lines[i]->m_layout;
    const CLayout& b = lines[i + 1]->m_layout;
    const float overlap = IntersectRect(a, b).siz.sy;
    if (overlap < 0.5f * std::min(a.siz.sy, b.siz.sy) && Continues(lines[i], lines[i + 1])) return true;
  }
  return false;
}

float GetFirstLineHeight(const CTextBase* band) {
  for (const CTextLine* block : Containers(band)) {
    const std::vector<CTextLine*> lines = Containers(block);
    if (!lines.empty()) return lines.front()->m_layout.siz.sy;
  }
  return band->m_layout.siz.sy;
}

void MergeRowBands(std::list<CTextBase*>& flows) {
  flows.sort(CompareByTop);
  auto it = flows.begin();
  if (it == flows.end()) return;
  CTextLine* band = AsContainer(*it);
  for (++it; it != flows.end();) {
    CTextLine* next = AsContainer(*it);
    if (band && next && IntersectRect(band->m_layout, next->m_layout).siz.sy > 0) {
      band->m_lstChildren.splice(band->m_lstChildren.end(), next->m_lstChildren);
      band->m_layout = UnionRect(band->m_layout, next->m_layout);
      delete next;
      it = flows.erase(it);
    } else {
      band = next;
      ++it;
    }
  }
}

void MergeBandCells(std::list<CTextBase*>& flows) {
  for (CTextBase* node : flows) {
    CTextLine* band = AsContainer(node);
    if (!band) continue;
    auto& cells = band->m_lstChildren;
    cells.sort(CompareByLeft);
    auto it = cells.begin();
    if (it != cells.end()) {
      CTextLine* cell = AsContainer(*it);
      for (++it; it != cells.end();) {
        CTextLine* next = AsContainer(*it);
        if (cell && next && IntersectRect(cell->m_layout, next->m_layout).siz.sx > 0) {
          cell->m_lstChildren.splice(cell->m_lstChildren.end(), next->m_lstChildren);
          cell->m_layout = UnionRect(cell->m_layout, next->m_layout);
          delete next;
          it = cells.erase(it);
          cell->m_lstChildren.sort(CompareByTop);
        } else {
          if (cell) cell->m_lstChildren.sort(CompareByTop);
          cell = next;
          ++it;
        }
      }
    }
    UpdateLineBounds(band);
  }
}

void SplitBandsByData(std::list<CTextBase*>& flows, GetWidthFunc measure) { SplitBands(flows, measure, false); }

void SplitBandsMinDivide(std::list<CTextBase*>& flows, GetWidthFunc measure) { SplitBands(flows, measure, true); }

void DivideGridByData(std::list<CTextBase*>& flows, CGrid* grid, std::vector<CRowGapRecord>& rowGaps,
                      std::vector<CLayout>& colGaps) {
  const CLayout g = grid->m_layout;
  std::vector<CTextLine*> bands = BandsWithCells(flows);

  // Column gaps of every band, and those common to all bands.
  std::vector<std::vector<CLayout>> bandGaps;
  for (const CTextLine* band : bands) bandGaps.push_back(BandColumnGaps(band, g));
  std::vector<CLayout> common = CommonColumnGaps(bandGaps, g);

  // Neighbouring bands: joined when the lower one's text continues the upper one's between two
  // column gaps (the candidate gaps are those of the area's first two bands, for every pair);
  // otherwise they get a row record. Wrapped cells keep the gaps beside them as column gaps.
  for (size_t k = 0; k + 1 < bands.size(); ++k) {
    CTextLine* up = bands[k];
    CTextLine* down = bands[k + 1];
    const std::vector<CTextLine*> upCells = Containers(up), downCells = Containers(down);
    std::vector<CLayout> candidates;
    IntersectColumnGapsInto(candidates, bandGaps[0], bandGaps[1]);
    bool joined = false;
    for (size_t i = 0; i + 1 < candidates.size(); ++i) {
      std::vector<CTextBase*> upOut, downOut;
      bool upFound = false, upNotFirst = false, downFound = false, downNotFirst = false;
      CollectLinesBetweenGaps(candidates[i], candidates[i + 1], upOut, up, upFound, upNotFirst);
      CollectLinesBetweenGaps(candidates[i], candidates[i + 1], downOut, down, downFound, downNotFirst);
      if (!IsTextContinued(upOut, downOut, upFound, downFound)) continue;
      const bool bothBeginFirst = !upOut.empty() && upOut.front() == upCells.front() && !downOut.empty() &&
                                  downOut.front() == downCells.front();
      const bool bothEndLast = !upOut.empty() && upOut.back() == upCells.back() && !downOut.empty() &&
                               downOut.back() == downCells.back();
      if (!bothBeginFirst) common.push_back(candidates[i]);
      if (!bothEndLast) common.push_back(candidates[i + 1]);
      joined = true;
    }
    for (size_t c = 0; c < upCells.size(); ++c) {
      if (!HasWrappedLines(upCells[c])) continue;
      const CLayout& r = upCells[c]->m_layout;
      if (c > 0) {
        const float prevRight = RightOf(upCells[c - 1]->m_layout);
        common.push_back(ColumnGap(prevRight, r.pos.x - prevRight));
      }
      if (c + 1 < upCells.size()) common.push_back(ColumnGap(RightOf(r), upCells[c + 1]->m_layout.pos.x - RightOf(r)));
    }
    if (!joined) rowGaps.push_back(MakeRowRecord(up, down));
  }
  colGaps = AbsorbColumnGaps(common);

  // Positions of the grid's own lines; bands top to bottom.
  grid->m_lstHoriLines.sort(CompareLinesByY);
  grid->m_lstVertLines.sort(CompareLinesByX);
  const std::vector<float> colPos = LinePositions(grid->m_lstVertLines, false);
  const std::vector<float> rowPos = LinePositions(grid->m_lstHoriLines, true);
  std::stable_sort(bands.begin(), bands.end(), CompareByTop);

  const std::vector<float> chosenRows = ChooseRowLines(grid, rowGaps, rowPos);

  // Columns: an interior column line inside a gap is rebuilt; a gap without one gets a new column.
  std::vector<float> chosenCols;
  std::vector<std::vector<CLineObject*>> segments;
  for (const CLayout& gap : colGaps) {
    auto q = std::find_if(colPos.begin(), colPos.end(),
                          [&](float c) { return gap.pos.x - kTol <= c && c <= RightOf(gap) + kTol; });
    if (q == colPos.end()) {
      chosenCols.push_back(gap.pos.x + gap.siz.sx / 2);
      segments.emplace_back();
      continue;
    }
    if (q == colPos.begin() || q + 1 == colPos.end()) continue;  // a border stays as it is
    if (std::find(chosenCols.begin(), chosenCols.end(), *q) != chosenCols.end()) continue;
    std::vector<CLineObject*> taken;
    for (auto it = grid->m_lstVertLines.begin(); it != grid->m_lstVertLines.end();) {
      if (std::fabs(TL(*it).pos.x - *q) <= kTol && !grid->IsBorderLine(*it)) {
        taken.push_back(*it);
        it = grid->m_lstVertLines.erase(it);
      } else {
        ++it;
      }
    }
    std::stable_sort(taken.begin(), taken.end(), CompareLinesByY);
    chosenCols.push_back(*q);
    segments.push_back(std::move(taken));
  }

  // Each chosen column gets one line over every row group that no cell crosses at the column.
  const std::vector<RowGroup> groups = GroupBands(bands, chosenRows, g);
  for (size_t c = 0; c < chosenCols.size(); ++c) {
    for (const RowGroup& group : groups)
      JoinColumnSegments(segments[c], chosenCols[c], group.top, group.bottom, CellStraddles(group, chosenCols[c]));
    grid->m_lstVertLines.insert(grid->m_lstVertLines.end(), segments[c].begin(), segments[c].end());
  }
  grid->m_lstVertLines.sort(CompareLinesByX);
}

void DivideGridMinimum(std::list<CTextBase*>& flows, CGrid* grid, std::vector<CRowGapRecord>& rowGaps,
                       std::vector<std::vector<CLayout>>& bandGaps, std::vector<CLayout>& colGaps) {
  const CLayout g = grid->m_layout;
  const std::vector<CTextLine*> bands = BandsWithCells(flows);
  bandGaps.clear();
  for (const CTextLine* band : bands) bandGaps.push_back(BandColumnGaps(band, g));
  colGaps = CommonColumnGaps(bandGaps, g);
  for (size_t k = 0; k + 1 < bands.size(); ++k) rowGaps.push_back(MakeRowRecord(bands[k], bands[k + 1]));
}

CLogicTable* DivideAreaByData(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page) {
  CompleteGridLines(grid);
  if (!flows.empty()) {
    MergeRowBands(flows);
    MergeBandCells(flows);
    SplitBandsByData(flows, page ? page->m_pfnGetWidthOfString : nullptr);
    std::vector<CRowGapRecord> rowGaps;
    std::vector<CLayout> colGaps;
    DivideGridByData(flows, grid, rowGaps, colGaps);
  }
  CLogicTable* table = BuildLogicTable(grid);
  if (table) BuildLogicCells(table, grid);
  return table;
}

CLogicTable* DivideAreaMinimum(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page) {
  CompleteGridLines(grid);
  std::vector<CRowGapRecord> rowGaps;
  std::vector<CLayout> colGaps;
  if (!flows.empty()) {
    MergeRowBands(flows);
    MergeBandCells(flows);
    SplitBandsMinDivide(flows, page ? page->m_pfnGetWidthOfString : nullptr);
    std::vector<std::vector<CLayout>> bandGaps;
    DivideGridMinimum(flows, grid, rowGaps, bandGaps, colGaps);
  }
  CLogicTable* table = BuildLogicTableMinDivide(flows, grid, rowGaps, colGaps);
  if (table) BuildLogicCells(table, grid);
  return table;
}

}  // namespace nsPDFData
