#include "layout/RulingLines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "layout/Decorations.h"
#include "layout/ModelHelpers.h"

namespace nsPDFData {

bool CompareLinesByY(const CLineObject* a, const CLineObject* b) { return TL(a).pos.y < TL(b).pos.y; }

bool CompareLinesByX(const CLineObject* a, const CLineObject* b) { return TL(a).pos.x < TL(b).pos.x; }

namespace {

// Slant in whole degrees (truncated) of a nearly axis-parallel segment: the angle of across / along.
int SlantDegrees(float across, float along) {
  float product = atanf(across / along) * 180.0f;
  return static_cast<int>(product / 3.14159265359);
}

float Pos(const CLineObject* l, bool hori) { return hori ? TL(l).pos.y : TL(l).pos.x; }
float Start(const CLineObject* l, bool hori) { return hori ? TL(l).pos.x : TL(l).pos.y; }
float Length(const CLineObject* l, bool hori) { return hori ? TL(l).siz.sx : TL(l).siz.sy; }
float End(const CLineObject* l, bool hori) { return Start(l, hori) + Length(l, hori); }

// Classifies one segment of a kept path; appends it to a list when it is a ruling line.
void ExtractSegment(CLineObject* s, int64_t nodeNum, std::list<CLineObject*>& hori, std::list<CLineObject*>& vert) {
  if (IsNearWhite(s->m_color)) return;
  bool isHori;
  if (!IsRulingDirection(s, isHori)) return;
  SetRulingLine(s, isHori);
  s->m_nNodeNum = nodeNum;
  (isHori ? hori : vert).push_back(s);
}

}  // namespace

bool IsNearWhite(const CColor& c) { return c.m_dRed > 250 && c.m_dGreen > 250 && c.m_dBlue > 250; }

bool IsRulingDirection(const CLineObject* s, bool& bHori) {
  if (s->m_bCurve) return false;
  const float x1 = s->m_ptStart.x, y1 = s->m_ptStart.y, x2 = s->m_ptEnd.x, y2 = s->m_ptEnd.y;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  const float dx = std::fabs(x1 - x2), dy = std::fabs(y1 - y2);
  const bool straight = x1 - x2 == 0 || y1 - y2 == 0;
  if (dy <= 3 && dx > dy) {
    if (!straight && SlantDegrees(dy, dx) > 5) return false;
    bHori = true;
  } else if (dx <= 3) {
    if (!straight && SlantDegrees(dx, dy) > 5) return false;
    bHori = false;
  } else {
    return false;
  }
  return true;
}

void SetRulingLine(CLineObject* s, bool bHori) {
  const float x1 = s->m_ptStart.x, y1 = s->m_ptStart.y, x2 = s->m_ptEnd.x, y2 = s->m_ptEnd.y;
  const float sw = s->m_fWidth;
  struTableLine& t = s->m_tableLine;
  t.m_layout.pos.x = std::min(x1, x2);
  t.m_layout.pos.y = std::min(y1, y2);
  t.m_layout.siz.sx = std::fabs(x1 - x2) + sw;
  t.m_layout.siz.sy = std::fabs(y1 - y2) + sw;
  t.m_bHori = bHori;
  // A segment extracted again starts afresh.
  t.m_vecPieces.clear();
  t.m_bMerged = false;
}

bool SplitRulingLines(const std::vector<CPathObject*>& paths, std::list<CLineObject*>& hori,
                      std::list<CLineObject*>& vert, float pageWidth, float pageHeight) {
  if (paths.empty()) return false;
  for (CPathObject* p : paths) {
    if (p->m_bFilled || p->m_bConsumed) continue;
    if (IsThinRectangle(p) && p->m_layout.siz.sx < 20 && p->m_layout.siz.sy < 20) continue;
    for (CLineObject* s : p->m_vecLines) ExtractSegment(s, p->m_nNodeNum, hori, vert);
  }
  hori.sort(CompareLinesByY);
  vert.sort(CompareLinesByX);
  DropPageWideRules(hori, vert, pageWidth, pageHeight);
  MergeRulingLines(hori, true);
  MergeRulingLines(vert, false);
  hori.sort(CompareLinesByY);
  vert.sort(CompareLinesByX);
  return true;
}

namespace {

// Whether a vertical rule is a column rule of a table whose sides are open, meeting the horizontal
// rule h: it crosses h or ends on it, it is crossed inside its length by a rule running on both
// sides of it (the rule under the header, or between rows), and it is not as tall as the page. A
// page's column divider standing between a rule above and a rule below is crossed by none.
bool IsOpenTableColumnRule(const CLayout& v, const CLayout& h, const std::list<CLineObject*>& hori,
                           float pageHeight) {
  if (v.siz.sy <= 6 || v.siz.sy >= 0.8f * pageHeight || v.pos.y > h.pos.y + 5 || BottomOf(v) < h.pos.y - 5)
    return false;
  const float x = v.pos.x + 0.5f * v.siz.sx;
  return std::any_of(hori.begin(), hori.end(), [&](const CLineObject* g) {
    const CLayout& r = TL(g);
    return r.pos.y > v.pos.y + 5 && r.pos.y < BottomOf(v) - 5 && r.pos.x < x - 5 && RightOf(r) > x + 5;
  });
}

// The vertical rules as whole rules: copies of the lines with the pieces of a rule drawn one piece
// per row (or per cell) joined into one, as MergeRulingLines joins them later. The copies are owned
// by `owned`; the list is sorted by x.
std::list<CLineObject*> JoinedRules(const std::list<CLineObject*>& vert,
                                    std::vector<std::unique_ptr<CLineObject>>& owned) {
  std::list<CLineObject*> joined;
  for (const CLineObject* v : vert) {
    const CLayout& r = TL(v);
    owned.emplace_back(MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, r.siz.sy));
    owned.back()->m_fWidth = v->m_fWidth;
    owned.back()->m_tableLine.m_bHori = false;
    joined.push_back(owned.back().get());
  }
  MergeRulingLines(joined, false);
  joined.sort(CompareLinesByX);
  return joined;
}

}  // namespace

void DropPageWideRules(std::list<CLineObject*>& hori, std::list<CLineObject*>& vert, float pageWidth,
                       float pageHeight) {
  // A table's column rules drawn in pieces meet the page-wide rules as whole rules do.
  std::vector<std::unique_ptr<CLineObject>> owned;
  std::list<CLineObject*> joined;
  bool joinedReady = false;
  for (auto it = hori.begin(); it != hori.end();) {
    const CLayout& h = TL(*it);
    if (h.siz.sx < 0.8f * pageWidth) {
      ++it;
      continue;
    }
    bool met = false;
    for (const CLineObject* v : vert) {
      const float vx = TL(v).pos.x;
      if (vx < h.pos.x - 5) continue;
      if (vx > RightOf(h) + 5) break;
      if (std::fabs(vx - h.pos.x) < 5 || std::fabs(vx - RightOf(h)) < 5) {
        met = true;
        break;
      }
    }
    if (!met && !joinedReady) {
      joined = JoinedRules(vert, owned);
      joinedReady = true;
    }
    for (auto v = joined.begin(); v != joined.end() && !met; ++v) {
      const CLayout& vr = TL(*v);
      if (vr.pos.x < h.pos.x - 5) continue;
      if (vr.pos.x > RightOf(h) + 5) break;
      met = IsOpenTableColumnRule(vr, h, hori, pageHeight);
    }
    it = met ? std::next(it) : hori.erase(it);
  }
  for (auto it = vert.begin(); it != vert.end();) {
    const CLayout& v = TL(*it);
    if (v.siz.sy < 0.8f * pageHeight) {
      ++it;
      continue;
    }
    bool top = false, bottom = false;
    for (const CLineObject* h : hori) {
      const CLayout& hl = TL(h);
      if (BottomOf(hl) < v.pos.y - 5) continue;
      if (hl.pos.y > BottomOf(v) + 5) break;
      if (std::fabs(hl.pos.y - v.pos.y) < 5) top = true;
      if (std::fabs(hl.pos.y - BottomOf(v)) < 5) bottom = true;
      if (top && bottom) break;
    }
    it = top && bottom ? std::next(it) : vert.erase(it);
  }
}

void MergeCollinearLines(std::vector<CLineObject*>& run, bool bHori) {
  std::stable_sort(run.begin(), run.end(), bHori ? CompareLinesByX : CompareLinesByY);
  CLineObject* current = run.front();
  for (size_t i = 1; i < run.size(); ++i) {
    CLineObject* next = run[i];
    if (End(current, bHori) >= Start(next, bHori) - 4) {
      float len = std::max(End(current, bHori), End(next, bHori)) - Start(current, bHori);
      (bHori ? TL(current).siz.sx : TL(current).siz.sy) = len;
      current->m_tableLine.m_vecPieces.push_back(next);
      next->m_tableLine.m_bMerged = true;
    } else {
      current = next;
    }
  }
}

void MergeRulingLines(std::list<CLineObject*>& lines, bool bHori) {
  for (auto it = lines.begin(); it != lines.end();) {
    const CLineObject* first = *it;
    const float limit = Pos(first, bHori) + first->m_fWidth + 3;
    std::vector<CLineObject*> run{*it};
    auto next = std::next(it);
    while (next != lines.end() && Pos(*next, bHori) <= limit) run.push_back(*next++);
    if (run.size() >= 2) MergeCollinearLines(run, bHori);
    it = next;
  }
  lines.remove_if([bHori](const CLineObject* l) { return l->m_tableLine.m_bMerged || Length(l, bHori) <= 6; });
}

CLineObject* MakeGridLine(float x, float y, float width, float height) {
  auto* line = new CLineObject;
  line->m_color = CColor();
  line->m_layout = MakeRect(x, y, width, height);
  line->m_tableLine.m_layout = line->m_layout;
  line->m_tableLine.m_bHori = width > 2;
  return line;
}

void AddCoveredInterval(CLineObject* line, float from, float to) {
  auto& list = line->m_lstCovered;
  auto it = list.begin();
  while (it != list.end() && it->second + 4 < from) ++it;
  if (it == list.end()) {
    list.push_back({from, to});
    return;
  }
  if (it->first > to + 4) {
    list.insert(it, {from, to});
    return;
  }
  it->first = std::min(it->first, from);
  it->second = std::max(it->second, to);
  for (auto next = std::next(it); next != list.end() && next->first < it->second + 4;) {
    it->second = std::max(it->second, next->second);
    next = list.erase(next);
  }
}

void MarkLineCoverage(CLineObject* line, const CGrid* grid) {
  for (CLineObject* piece : line->m_tableLine.m_vecPieces) MarkLineCoverage(piece, grid);
  const bool hori = line->m_tableLine.m_bHori;
  const float s = hori ? line->m_layout.pos.x : line->m_layout.pos.y;
  const float e = s + (hori ? line->m_layout.siz.sx : line->m_layout.siz.sy);
  const float g0 = hori ? grid->m_layout.pos.x : grid->m_layout.pos.y;
  const float g1 = g0 + (hori ? grid->m_layout.siz.sx : grid->m_layout.siz.sy);
  if (s > g0 - 4 && e < g1 + 4) {
    line->m_bConsumed = true;
  } else if (s > g0 - 4) {
    if (g1 > s) AddCoveredInterval(line, s, g1);
  } else if (e < g1 + 4) {
    if (e > g0) AddCoveredInterval(line, g0, e);
  } else {
    AddCoveredInterval(line, g0, g1);
  }
}

}  // namespace nsPDFData
