#include "layout/ShapeRulings.h"

#include <algorithm>
#include <cmath>

#include "Common/OoxmlHelper.h"
#include "layout/Decorations.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"
#include "layout/TableCells.h"

namespace nsPDFData {

namespace {

// Bars at most this thick are rules; thicker rectangles give their edges.
constexpr float kBarThickness = 3;
// Edges and bars shorter than this are no rules.
constexpr float kMinRuleLength = 6;

struct FillPiece {
  CLayout rect;
  CColor color;
  CPathObject* path;
};

bool HasCurve(const CPathObject* p) {
  return std::any_of(p->m_vecLines.begin(), p->m_vecLines.end(), [](const CLineObject* l) { return l->m_bCurve; });
}

bool Near(const CPoint& a, const CPoint& b) { return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f; }

// Appends the rectangle when the loop's points are the corners of an axis-parallel rectangle.
void AddLoopRect(const std::vector<CPoint>& pts, std::vector<CLayout>& out) {
  if (pts.size() < 4 || pts.size() > 6) return;
  float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (const CPoint& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  for (const CPoint& p : pts) {
    const bool onX = std::fabs(p.x - x0) < 0.5f || std::fabs(p.x - x1) < 0.5f;
    const bool onY = std::fabs(p.y - y0) < 0.5f || std::fabs(p.y - y1) < 0.5f;
    if (!onX || !onY) return;
  }
  for (size_t i = 1; i < pts.size(); ++i)  // every side axis-parallel
    if (std::fabs(pts[i].x - pts[i - 1].x) >= 0.5f && std::fabs(pts[i].y - pts[i - 1].y) >= 0.5f) return;
  if (x1 - x0 > 0 && y1 - y0 > 0) out.push_back(MakeRect(x0, y0, x1 - x0, y1 - y0));
}

// The axis-parallel rectangles a filled path is made of: its segments in runs that join end to start,
// each run closing on itself (or, as the last side of a rectangle is implied by the fill, not).
std::vector<CLayout> PathRectangles(const CPathObject* p) {
  std::vector<CLayout> out;
  std::vector<CPoint> pts;
  for (const CLineObject* s : p->m_vecLines) {
    if (!pts.empty() && !Near(pts.back(), s->m_ptStart)) {
      AddLoopRect(pts, out);
      pts.clear();
    }
    if (pts.empty()) pts.push_back(s->m_ptStart);
    pts.push_back(s->m_ptEnd);
    if (pts.size() > 2 && Near(pts.front(), pts.back())) {
      AddLoopRect(pts, out);
      pts.clear();
    }
  }
  if (pts.size() == 4) AddLoopRect(pts, out);
  return out;
}

// The fills of the page painted point by point in drawing order: each entry is 0 (nothing, or a
// near-white fill) or 1 + the index of the piece seen there.
class CPieceMap {
 public:
  bool Build(const std::vector<FillPiece>& pieces, float pageWidth, float pageHeight) {
    if (!(pageWidth > 0 && pageHeight > 0) || pageWidth > 1e9f || pageHeight > 1e9f) return false;
    m_w = static_cast<size_t>(pageWidth) + 1;
    m_h = static_cast<size_t>(pageHeight) + 1;
    if (m_w > kMaxFillMapCells / m_h) return false;
    m_cells.assign(m_w * m_h, 0);
    m_pieces = &pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const CLayout& r = pieces[i].rect;
      const long long x0 = Clamp(std::lround(r.pos.x), m_w), x1 = Clamp(std::lround(RightOf(r)), m_w);
      const long long y0 = Clamp(std::lround(r.pos.y), m_h), y1 = Clamp(std::lround(BottomOf(r)), m_h);
      const uint32_t v = IsNearWhite(pieces[i].color) ? 0 : static_cast<uint32_t>(i + 1);
      for (long long y = y0; y < y1; ++y)
        std::fill(m_cells.begin() + y * m_w + x0, m_cells.begin() + y * m_w + x1, v);
    }
    return true;
  }
  // The piece seen at the point, or null for the page's background.
  const FillPiece* At(float x, float y) const {
    if (!(x >= 0 && y >= 0)) return nullptr;
    const size_t cx = static_cast<size_t>(x), cy = static_cast<size_t>(y);
    if (cx >= m_w || cy >= m_h) return nullptr;
    const uint32_t v = m_cells[cy * m_w + cx];
    return v ? &(*m_pieces)[v - 1] : nullptr;
  }

 private:
  static long long Clamp(long v, size_t n) { return std::clamp<long long>(v, 0, static_cast<long long>(n)); }
  std::vector<uint32_t> m_cells;
  size_t m_w = 0, m_h = 0;
  const std::vector<FillPiece>* m_pieces = nullptr;
};

bool SameLook(const FillPiece* a, const FillPiece* b) {
  if (!a || !b) return a == b;
  return IsSameColor(a->color, b->color);
}

}  // namespace

CShapeRulings::~CShapeRulings() {
  for (auto& [line, state] : m_vecSaved) line->m_tableLine = state;
}

CLineObject* CShapeRulings::NewLine(float x, float y, float w, float h, const CColor& color, bool stroked,
                                    int64_t node) {
  auto line = std::make_unique<CLineObject>();
  const bool hori = w >= h;
  line->m_ptStart = hori ? CPoint{x, y + h / 2} : CPoint{x + w / 2, y};
  line->m_ptEnd = hori ? CPoint{x + w, y + h / 2} : CPoint{x + w / 2, y + h};
  line->m_ptCtrl1 = line->m_ptCtrl2 = line->m_ptStart;
  line->m_color = color;
  line->m_color.m_dAlpha = stroked ? 255 : 0;
  line->m_bStroked = stroked;
  line->m_fWidth = hori ? h : w;
  line->m_layout = MakeRect(x, y, w, h);
  line->m_tableLine.m_layout = line->m_layout;
  line->m_tableLine.m_bHori = hori;
  line->m_nNodeNum = node;
  CLineObject* raw = line.get();
  m_vecOwned.push_back(std::move(line));
  (hori ? m_lstHori : m_lstVert).push_back(raw);
  m_bAdds = true;
  return raw;
}

void CShapeRulings::Keep(CLineObject* line) {
  m_vecSaved.emplace_back(line, line->m_tableLine);
  (line->m_tableLine.m_bHori ? m_lstHori : m_lstVert).push_back(line);
}

void CShapeRulings::Collect(const std::vector<CPathObject*>& paths, float pageWidth, float pageHeight) {
  m_fPageWidth = pageWidth;
  m_fPageHeight = pageHeight;
  // The fill pieces, in drawing order.
  std::vector<FillPiece> pieces;
  for (CPathObject* p : paths) {
    if (!p->m_bFilled || p->m_bConsumed || !p->m_bVisible || p->m_bBoxOnly || p->m_fillColor.m_dAlpha == 0 ||
        HasCurve(p))
      continue;
    for (const CLayout& r : PathRectangles(p)) pieces.push_back({r, p->m_fillColor, p});
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const FillPiece& a, const FillPiece& b) { return a.path->m_nNodeNum < b.path->m_nNodeNum; });
  CPieceMap map;
  const bool mapped = !pieces.empty() && map.Build(pieces, pageWidth, pageHeight);

  if (mapped) {
    for (const FillPiece& piece : pieces) {
      const CLayout& r = piece.rect;
      if (IsNearWhite(piece.color)) continue;
      if (r.siz.sx > 0.9f * pageWidth && r.siz.sy > 0.9f * pageHeight) continue;  // the page's background
      const float thin = std::min(r.siz.sx, r.siz.sy), length = std::max(r.siz.sx, r.siz.sy);
      if (thin <= kBarThickness) {
        if (length > kMinRuleLength) {
          NewLine(r.pos.x, r.pos.y, r.siz.sx, r.siz.sy, piece.color, true, piece.path->m_nNodeNum);
          m_vecBarPaths.push_back(piece.path);
        }
        continue;
      }
      // The edges where the piece meets another look: runs along each side where the piece is seen
      // just inside and something else just outside.
      const float x0 = r.pos.x, y0 = r.pos.y, x1 = RightOf(r), y1 = BottomOf(r);
      struct Side {
        bool hori;
        float at, from, to, out;  // position, extent, offset to the outside
      };
      const Side sides[4] = {{true, y0, x0, x1, -1.5f}, {true, y1, x0, x1, 1.5f}, {false, x0, y0, y1, -1.5f},
                             {false, x1, y0, y1, 1.5f}};
      for (const Side& side : sides) {
        float runStart = 0;
        bool inRun = false;
        for (float t = side.from + 0.5f;; t += 1) {
          bool edge = false;
          const bool more = t < side.to;
          if (more) {
            const float ix = side.hori ? t : side.at - side.out, iy = side.hori ? side.at - side.out : t;
            const float ox = side.hori ? t : side.at + side.out, oy = side.hori ? side.at + side.out : t;
            const FillPiece* inside = map.At(ix, iy);
            edge = inside && IsSameColor(inside->color, piece.color) && !SameLook(inside, map.At(ox, oy));
          }
          if (edge && !inRun) {
            inRun = true;
            runStart = t - 0.5f;
          } else if (!edge && inRun) {
            inRun = false;
            const float end = std::min(t - 0.5f, side.to);
            if (end - runStart > kMinRuleLength) {
              if (side.hori)
                NewLine(runStart, side.at, end - runStart, 0, piece.color, false, piece.path->m_nNodeNum);
              else
                NewLine(side.at, runStart, 0, end - runStart, piece.color, false, piece.path->m_nNodeNum);
            }
          }
          if (!more) break;
        }
      }
    }
  }

  for (CPathObject* p : paths) {
    if (p->m_bConsumed || !p->m_bVisible) continue;
    if (p->m_bFilled) {
      // The stroked outline of a filled shape (a box drawn with a fill and a stroke); small boxes
      // are check boxes, as for unfilled paths.
      if (IsThinRectangle(p) && p->m_layout.siz.sx < 20 && p->m_layout.siz.sy < 20) continue;
      bool used = false;
      for (const CLineObject* s : p->m_vecLines) {
        bool h;
        if (!s->m_bStroked || s->m_color.m_dAlpha == 0 || IsNearWhite(s->m_color) || !IsRulingDirection(s, h))
          continue;
        const float x0 = std::min(s->m_ptStart.x, s->m_ptEnd.x), y0 = std::min(s->m_ptStart.y, s->m_ptEnd.y);
        const float dx = std::fabs(s->m_ptStart.x - s->m_ptEnd.x), dy = std::fabs(s->m_ptStart.y - s->m_ptEnd.y);
        CLineObject* l = NewLine(x0, y0, dx + s->m_fWidth, dy + s->m_fWidth, s->m_color, true, p->m_nNodeNum);
        l->m_fWidth = s->m_fWidth;
        l->m_nDashStyle = s->m_nDashStyle;
        l->m_tableLine.m_bHori = h;
        if (h != (l->m_layout.siz.sx >= l->m_layout.siz.sy)) {  // a short line thicker than long
          (h ? m_lstVert : m_lstHori).remove(l);
          (h ? m_lstHori : m_lstVert).push_back(l);
        }
        used = true;
      }
      if (used) m_vecBarPaths.push_back(p);
      continue;
    }
    if (!mapped) continue;
    // A near-white rule shows where it lies over a coloured fill.
    for (CLineObject* s : p->m_vecLines) {
      bool h;
      if (!s->m_bStroked || s->m_color.m_dAlpha == 0 || !IsNearWhite(s->m_color) || !IsRulingDirection(s, h))
        continue;
      const float mx = 0.5f * (s->m_ptStart.x + s->m_ptEnd.x), my = 0.5f * (s->m_ptStart.y + s->m_ptEnd.y);
      if (!map.At(mx, my)) continue;
      m_vecSaved.emplace_back(s, s->m_tableLine);
      SetRulingLine(s, h);
      s->m_nNodeNum = p->m_nNodeNum;
      (h ? m_lstHori : m_lstVert).push_back(s);
      m_bAdds = true;
    }
  }
  if (m_bAdds) Merge();
}

void CShapeRulings::JoinRulingLines(const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert) {
  for (CLineObject* l : hori)
    if (!l->m_bConsumed) Keep(l);
  for (CLineObject* l : vert)
    if (!l->m_bConsumed) Keep(l);
  Merge();
  // A frame drawn along the page's edges joins everything on the page into one cluster; it is no
  // table's rule.
  const float w = m_fPageWidth, h = m_fPageHeight;
  m_lstHori.remove_if([w, h](const CLineObject* l) {
    const CLayout& r = TL(l);
    return r.siz.sx > 0.9f * w && (r.pos.y < 0.02f * h || r.pos.y > 0.98f * h);
  });
  m_lstVert.remove_if([w, h](const CLineObject* l) {
    const CLayout& r = TL(l);
    return r.siz.sy > 0.9f * h && (r.pos.x < 0.02f * w || r.pos.x > 0.98f * w);
  });
}

void CShapeRulings::Merge() {
  m_lstHori.sort(CompareLinesByY);
  m_lstVert.sort(CompareLinesByX);
  MergeRulingLines(m_lstHori, true);
  MergeRulingLines(m_lstVert, false);
  m_lstHori.sort(CompareLinesByY);
  m_lstVert.sort(CompareLinesByX);
}

void CShapeRulings::ConsumeBars(const CLayout& rect) {
  for (CPathObject* p : m_vecBarPaths)
    if (IsRectInsideTol(rect, p->m_layout, 4)) p->m_bConsumed = true;
}

}  // namespace nsPDFData
