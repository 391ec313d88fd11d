#include "layout/GridBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"

namespace nsPDFData {

struLineCluster::~struLineCluster() {
  for (struLineCluster* c : m_lstSubClusters) delete c;
}

namespace {

bool TouchVertically(const CLayout& a, const CLayout& b) { return IntersectRectGrow(a, b, 4).siz.sy > 0; }
bool TouchHorizontally(const CLayout& a, const CLayout& b) { return IntersectRectGrow(a, b, 4).siz.sx > 0; }

// Pass 3 closes a cluster: a grid is made from it when it qualifies, and its lists are emptied.
void CloseCluster(struLineCluster& cluster, std::list<CGrid*>& grids, const std::vector<CPathObject*>& paths) {
  if (CGrid* grid = MakeGridFromCluster(&cluster, paths)) grids.push_back(grid);
  cluster.m_lstHoriLines.clear();
  cluster.m_lstVertLines.clear();
}

void OpenCluster(struLineCluster& cluster, CLineObject* line) {
  (line->m_tableLine.m_bHori ? cluster.m_lstHoriLines : cluster.m_lstVertLines).push_back(line);
  cluster.m_layout = TL(line);
}

// Removes one logical line from a grid list and destroys it.
void DestroyLine(std::list<CLineObject*>& lines, CLineObject* line) {
  lines.remove(line);
  delete line;
}

// Removes closed boxes drawn inside the table area (frames, check boxes): a horizontal line with an
// inner vertical line hanging from each end, and a horizontal line joining their bottoms. A box whose
// bottom is a border of the grid is part of the table and stays.
void RemoveInnerBoxes(CGrid* grid) {
  auto& hs = grid->m_lstHoriLines;
  auto& vs = grid->m_lstVertLines;
  for (auto it = hs.begin(); it != hs.end();) {
    CLineObject* t = *it;
    if (t == grid->m_pTopLine || t == grid->m_pBottomLine) {
      ++it;
      continue;
    }
    const CLayout& tr = TL(t);
    CLineObject *left = nullptr, *right = nullptr;
    for (CLineObject* v : vs) {
      if (v == grid->m_pLeftLine || v == grid->m_pRightLine) continue;
      const CLayout& vr = TL(v);
      if (vr.pos.x + 5 < tr.pos.x) continue;
      if (RightOf(vr) > RightOf(tr) + 5) break;
      bool level = std::fabs(vr.pos.y - tr.pos.y) < 5;
      if (!left && level && std::fabs(vr.pos.x - tr.pos.x) < 5)
        left = v;
      else if (!right && level && std::fabs(RightOf(vr) - RightOf(tr)) < 5)
        right = v;
      if (left && right) break;
    }
    if (!left || !right || std::fabs(BottomOf(TL(left)) - BottomOf(TL(right))) > 5) {
      ++it;
      continue;
    }
    const float lb = BottomOf(TL(left)), rb = BottomOf(TL(right));
    auto bottomIt = hs.end();
    for (auto b = it; b != hs.end(); ++b) {
      float by = TL(*b).pos.y;
      if (by > lb + 5 || by > rb + 5) break;
      if (std::fabs(by - lb) < 5) {
        bottomIt = b;
        break;
      }
    }
    if (bottomIt == hs.end() || *bottomIt == grid->m_pBottomLine) {
      ++it;
      continue;
    }
    CLineObject* bottom = *bottomIt;
    auto next = std::next(it);
    if (next == bottomIt) ++next;
    if (bottom != t) {
      hs.erase(bottomIt);
      delete bottom;
    }
    hs.erase(it);
    delete t;
    DestroyLine(vs, left);
    DestroyLine(vs, right);
    it = next;
  }
}

// The number of rule positions among a sorted logical-line list (x of vertical lines, y of horizontal
// ones): the pieces of one rule broken along its length (at one position within 4, their extents
// apart) count once, so a column rule cut at every full-width row is one column line; lines side by
// side along their length (hatching, double rules) count each.
size_t CountRulePositions(const std::list<CLineObject*>& lines, bool hori) {
  struct Rule {
    float pos;
    std::vector<std::pair<float, float>> pieces;  // extents along the line
  };
  std::vector<Rule> rules;
  size_t near = 0;  // the first rule that may still lie within 4 of the next line
  for (const CLineObject* l : lines) {
    const CLayout& r = TL(l);
    const float pos = hori ? r.pos.y : r.pos.x;
    const float from = hori ? r.pos.x : r.pos.y, to = hori ? RightOf(r) : BottomOf(r);
    while (near < rules.size() && rules[near].pos < pos - 4) ++near;
    Rule* same = nullptr;
    for (size_t i = near; i < rules.size() && !same; ++i) {
      bool apart = true;
      for (const auto& [a, b] : rules[i].pieces) apart = apart && std::min(b, to) - std::max(a, from) <= 4;
      if (apart) same = &rules[i];
    }
    if (same)
      same->pieces.emplace_back(from, to);
    else
      rules.push_back({pos, {{from, to}}});
  }
  return rules.size();
}

// Whether a logical line of the grid runs through the inside of the rectangle (more than 1 in from
// its edges): a drawing there lies across the grid's cells.
bool LineCrosses(const CLineObject* l, const CLayout& r) {
  const CLayout& t = TL(l);
  if (l->m_tableLine.m_bHori) {
    const float y = t.pos.y + 0.5f * t.siz.sy;
    return y > r.pos.y + 1 && y < BottomOf(r) - 1 && t.pos.x < RightOf(r) - 1 && RightOf(t) > r.pos.x + 1;
  }
  const float x = t.pos.x + 0.5f * t.siz.sx;
  return x > r.pos.x + 1 && x < RightOf(r) - 1 && t.pos.y < BottomOf(r) - 1 && BottomOf(t) > r.pos.y + 1;
}

// Whether a curve segment only rounds a corner of the grid: it stands in the corner, touching both
// sides that meet there, and takes less than half of each.
bool RoundsCorner(const CLayout& seg, const CLayout& g) {
  constexpr float kTol = 3;
  if (seg.siz.sx > 0.5f * g.siz.sx || seg.siz.sy > 0.5f * g.siz.sy) return false;
  const bool left = std::fabs(seg.pos.x - g.pos.x) <= kTol, right = std::fabs(RightOf(seg) - RightOf(g)) <= kTol;
  const bool top = std::fabs(seg.pos.y - g.pos.y) <= kTol, bottom = std::fabs(BottomOf(seg) - BottomOf(g)) <= kTol;
  return (left || right) && (top || bottom);
}

// A curved drawing as small as a mark in a line of text (an icon, a status dot, a highlight's
// rounded end) may stand in a cell; a chart's curves are larger.
constexpr float kCellMark = 24;

// Whether the curves of a path belong to the grid as a table's: each rounds a corner of the grid,
// or the whole drawing is a small mark inside one cell, crossing none of the grid's lines.
bool CurvesFitTable(const CPathObject* p, const CGrid& grid) {
  const CLayout& box = p->m_layout;
  const bool inCell = std::min(box.siz.sx, box.siz.sy) <= kCellMark &&
                      std::none_of(grid.m_lstHoriLines.begin(), grid.m_lstHoriLines.end(),
                                   [&](const CLineObject* l) { return LineCrosses(l, box); }) &&
                      std::none_of(grid.m_lstVertLines.begin(), grid.m_lstVertLines.end(),
                                   [&](const CLineObject* l) { return LineCrosses(l, box); });
  if (inCell) return true;
  return std::all_of(p->m_vecLines.begin(), p->m_vecLines.end(), [&](const CLineObject* s) {
    return !s->m_bCurve || RoundsCorner(s->m_layout, grid.m_layout);
  });
}

}  // namespace

bool HasCurvedDrawingInside(const CGrid& grid, const std::vector<CPathObject*>& paths) {
  for (const CPathObject* p : paths) {
    const bool curved =
        std::any_of(p->m_vecLines.begin(), p->m_vecLines.end(), [](const CLineObject* s) { return s->m_bCurve; });
    if (curved && IsRectInsideTol(grid.m_layout, p->m_layout, 6) && !CurvesFitTable(p, grid)) return true;
  }
  return false;
}

bool HasCellMarksInside(const CGrid& grid, const std::vector<CPathObject*>& paths) {
  for (const CPathObject* p : paths) {
    const bool marks = std::any_of(p->m_vecLines.begin(), p->m_vecLines.end(), [&](const CLineObject* s) {
      return s->m_bCurve && !RoundsCorner(s->m_layout, grid.m_layout);
    });
    if (marks && IsRectInsideTol(grid.m_layout, p->m_layout, 6)) return true;
  }
  return false;
}

CGrid* MakeGridFromCluster(struLineCluster* cluster, const std::vector<CPathObject*>& paths) {
  const size_t nH = cluster->m_lstHoriLines.size(), nV = cluster->m_lstVertLines.size();
  const CLayout r = cluster->m_layout;
  const float x = r.pos.x, y = r.pos.y, w = r.siz.sx, h = r.siz.sy;
  if (nH == 0 || nV == 0 || nH + nV < 3 || w < 20 || h < 20) return nullptr;

  auto* grid = new CGrid;
  grid->m_layout = r;
  cluster->m_lstHoriLines.sort(CompareLinesByY);
  cluster->m_lstVertLines.sort(CompareLinesByX);

  grid->m_pLeftLine = MakeGridLine(x, y, 1, h);
  grid->m_pRightLine = MakeGridLine(x + w, y, 1, h);
  grid->m_lstVertLines.push_back(grid->m_pLeftLine);
  grid->m_lstVertLines.push_back(grid->m_pRightLine);
  for (const CLineObject* v : cluster->m_lstVertLines) {
    const CLayout& vr = TL(v);
    if (std::fabs(vr.pos.x - x) < 4 || std::fabs(RightOf(vr) - (x + w)) < 4) continue;
    grid->m_lstVertLines.push_back(MakeGridLine(vr.pos.x, vr.pos.y, vr.siz.sx, vr.siz.sy));
  }
  grid->m_pTopLine = MakeGridLine(x, y, w, 1);
  grid->m_pBottomLine = MakeGridLine(x, y + h, w, 1);
  grid->m_lstHoriLines.push_back(grid->m_pTopLine);
  grid->m_lstHoriLines.push_back(grid->m_pBottomLine);
  for (const CLineObject* hl : cluster->m_lstHoriLines) {
    const CLayout& hr = TL(hl);
    if (std::fabs(hr.pos.y - y) < 4 || std::fabs(BottomOf(hr) - (y + h)) < 4) continue;
    grid->m_lstHoriLines.push_back(MakeGridLine(hr.pos.x, hr.pos.y, hr.siz.sx, hr.siz.sy));
  }
  cluster->m_lstHoriLines.clear();
  cluster->m_lstVertLines.clear();

  if (HasCurvedDrawingInside(*grid, paths)) {  // charts and drawings with curves are no tables
    delete grid;
    return nullptr;
  }
  grid->m_lstHoriLines.sort(CompareLinesByY);
  grid->m_lstVertLines.sort(CompareLinesByX);
  RemoveInnerBoxes(grid);

  // Density: rows at least 7 and columns at least 10 apart on average, counting rules, not pieces.
  const float nh = static_cast<float>(CountRulePositions(grid->m_lstHoriLines, true));
  const float nv = static_cast<float>(CountRulePositions(grid->m_lstVertLines, false));
  if (h / nh < 7 || w / nv < 10) {
    delete grid;
    return nullptr;
  }
  return grid;
}

void ClusterRulingLines(std::list<CGrid*>& grids, const std::list<CLineObject*>& hori,
                        const std::list<CLineObject*>& vert, const std::vector<CPathObject*>& paths) {
  // Pass 1: bands by height.
  std::list<CLineObject*> all(hori);
  all.insert(all.end(), vert.begin(), vert.end());
  all.sort(CompareLinesByY);
  std::list<struLineCluster*> bands;
  for (CLineObject* line : all) {
    if (!bands.empty() && TouchVertically(bands.back()->m_layout, TL(line))) {
      bands.back()->m_lstHoriLines.push_back(line);
      bands.back()->m_layout = UnionRect(bands.back()->m_layout, TL(line));
    } else {
      auto* band = new struLineCluster;
      band->m_lstHoriLines.push_back(line);
      band->m_layout = TL(line);
      bands.push_back(band);
    }
  }
  // Pass 2: groups by width inside each band.
  for (struLineCluster* band : bands) {
    band->m_lstHoriLines.sort(CompareLinesByX);
    for (CLineObject* line : band->m_lstHoriLines) {
      auto& groups = band->m_lstSubClusters;
      if (!groups.empty() && TouchHorizontally(groups.back()->m_layout, TL(line))) {
        groups.back()->m_lstHoriLines.push_back(line);
        groups.back()->m_layout = UnionRect(groups.back()->m_layout, TL(line));
      } else {
        auto* group = new struLineCluster;
        group->m_lstHoriLines.push_back(line);
        group->m_layout = TL(line);
        groups.push_back(group);
      }
    }
    band->m_lstHoriLines.clear();
  }
  // Pass 3: clusters by height inside each group.
  struLineCluster cluster;
  for (struLineCluster* band : bands)
    for (struLineCluster* group : band->m_lstSubClusters) {
      group->m_lstHoriLines.sort(CompareLinesByY);
      bool open = false;
      for (CLineObject* line : group->m_lstHoriLines) {
        if (!open) {
          OpenCluster(cluster, line);
          open = true;
        } else if (TouchVertically(cluster.m_layout, TL(line))) {
          (line->m_tableLine.m_bHori ? cluster.m_lstHoriLines : cluster.m_lstVertLines).push_back(line);
          cluster.m_layout = UnionRect(cluster.m_layout, TL(line));
        } else {
          CloseCluster(cluster, grids, paths);
          OpenCluster(cluster, line);
        }
      }
      if (open) CloseCluster(cluster, grids, paths);
    }
  for (struLineCluster* band : bands) delete band;
}

}  // namespace nsPDFData
