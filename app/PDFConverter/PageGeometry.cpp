/*
 * Converts points and rectangles between page coordinates (origin at the page box's offset, y up),
 * area coordinates (the page turned by its own rotation, y down) and display coordinates (turned
 * by rotation(), y down). Conversions run through Turn and its inverse Unturn, with the y flip
 * done by the callers, so page space is the common middle step. The free functions below decide
 * what a point touches in an area's rectangle and whether a new table line may go there.
 */
#include "app/PDFConverter/PageGeometry.h"

#include <cmath>

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;

// Brings any angle into 0 to 359, then drops it to the quarter turn below: -90 gives 270, 450
// gives 90, 100 gives 90.
int NormalizeRotation(int degrees) {
  int r = degrees % 360;
  if (r < 0) r += 360;
  return r - r % 90;
}

// Both rotations are normalised here because the switches in Turn and Unturn match only exact
// quarter turns and treat anything else as unturned.
CPageGeometry::CPageGeometry(double bx, double by, double bw, double bh, int ownRotation, int previewRotation)
    : m_bx(bx),
      m_by(by),
      m_bw(bw),
      m_bh(bh),
      m_own(NormalizeRotation(ownRotation)),
      m_preview(NormalizeRotation(previewRotation)) {}

double CPageGeometry::TurnedHeight(int r) const { return r == 90 || r == 270 ? m_bw : m_bh; }
double CPageGeometry::TurnedWidth(int r) const { return r == 90 || r == 270 ? m_bh : m_bw; }
double CPageGeometry::displayWidth() const { return TurnedWidth(rotation()); }
double CPageGeometry::displayHeight() const { return TurnedHeight(rotation()); }
double CPageGeometry::areaWidth() const { return TurnedWidth(m_own); }
double CPageGeometry::areaHeight() const { return TurnedHeight(m_own); }

// The result is relative to the box corner with y still up. For a 600 x 800 box at (0, 0) and r =
// 90, (100, 50) becomes (50, 500); PageToArea then flips y against the turned height 600, giving
// (50, 100).
CPagePoint CPageGeometry::Turn(int r, const CPagePoint& p) const {
  const double x = p.x - m_bx, y = p.y - m_by;
  switch (r) {
    case 90:  // shift by (-bw, 0), then turn by -90 degrees
      return {y, m_bw - x};
    case 180:  // shift by (-bw, -bh), then turn by 180 degrees
      return {m_bw - x, m_bh - y};
    case 270:  // shift by (0, -bh), then turn by +90 degrees
      return {m_bh - y, x};
    default:
      return {x, y};
  }
}

// Must stay the exact inverse of Turn, case by case: with the same box, (50, 500) at 90 goes back
// to (100, 50).
CPagePoint CPageGeometry::Unturn(int r, const CPagePoint& q) const {
  switch (r) {
    case 90:
      return {m_bx + m_bw - q.y, m_by + q.x};
    case 180:
      return {m_bx + m_bw - q.x, m_by + m_bh - q.y};
    case 270:
      return {m_bx + q.y, m_by + m_bh - q.x};
    default:
      return {m_bx + q.x, m_by + q.y};
  }
}

CPagePoint CPageGeometry::AreaToPage(const CPoint& area) const {
  return Unturn(m_own, {area.x, TurnedHeight(m_own) - area.y});
}

CPoint CPageGeometry::PageToArea(const CPagePoint& page) const {
  const CPagePoint q = Turn(m_own, page);
  return {static_cast<float>(q.x), static_cast<float>(TurnedHeight(m_own) - q.y)};
}

// A turn changes which corner is lowest and leftmost, so two opposite corners are converted and
// the rectangle is rebuilt from their minimum and distance.
CPageRect CPageGeometry::AreaRectToPage(const CLayout& area) const {
  const CPagePoint a = AreaToPage({area.pos.x, area.pos.y + area.siz.sy});
  const CPagePoint b = AreaToPage({area.pos.x + area.siz.sx, area.pos.y});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

CPagePoint CPageGeometry::PageToDisplay(const CPagePoint& page) const {
  const int r = rotation();
  const CPagePoint q = Turn(r, page);
  return {q.x, TurnedHeight(r) - q.y};
}

CPagePoint CPageGeometry::DisplayToPage(const CPagePoint& display) const {
  const int r = rotation();
  return Unturn(r, {display.x, TurnedHeight(r) - display.y});
}

CPageRect CPageGeometry::AreaRectToDisplay(const CLayout& area) const {
  const CPagePoint a = AreaToDisplay(area.pos);
  const CPagePoint b = AreaToDisplay({area.pos.x + area.siz.sx, area.pos.y + area.siz.sy});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

// ---- hit tests ---------------------------------------------------------------------------------

bool LayoutContains(const CLayout& r, const CPoint& p) {
  // Left and top edges count as inside, right and bottom do not, so a rectangle of zero or
  // negative size contains nothing.
  return p.x >= r.pos.x && p.x < r.pos.x + r.siz.sx && p.y >= r.pos.y && p.y < r.pos.y + r.siz.sy;
}

CLayout GetPointRegion(const CPoint& p) { return {{p.x - 4, p.y - 4}, {8, 8}}; }

// Expects start to lie left of or above end; reversed ends give a negative length, which no point
// can hit.
CLayout GetLineRegion(const CPoint& start, const CPoint& end) {
  if (std::abs(start.x - end.x) < 0.1f) return {{start.x - 4, start.y}, {8, end.y - start.y}};
  return {{start.x, start.y - 4}, {end.x - start.x, 8}};
}

CLayout ptForLayout(const CPoint& a, const CPoint& b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(a.x - b.x), std::abs(a.y - b.y)}};
}

// Adding sub to p lands exactly on the grabbed corner or edge, and stable is the opposite corner.
// For an area at (100, 100) sized 50 x 30, p = (102, 101) hits the top left with sub (-2, -1) and
// stable (150, 130). An inside hit leaves stable untouched; a miss leaves both untouched.
int HitPosition(const CLayout& l, const CPoint& p, CPoint& sub, CPoint& stable) {
  const float x = l.pos.x, y = l.pos.y, w = l.siz.sx, h = l.siz.sy;
  struct Region {
    int pos;
    CLayout region;
    CPoint sub;
    CPoint stable;
    bool keepStable;
  };
  // Order matters: the regions overlap and the first match wins, so corners come before edges and
  // edges before the inside.
  const Region regions[] = {
      {kHitTopLeft, GetPointRegion({x, y}), {x - p.x, y - p.y}, {x + w, y + h}, false},
      {kHitBottomLeft, GetPointRegion({x, y + h}), {x - p.x, y + h - p.y}, {x + w, y}, false},
      {kHitTopRight, GetPointRegion({x + w, y}), {x + w - p.x, y - p.y}, {x, y + h}, false},
      {kHitBottomRight, GetPointRegion({x + w, y + h}), {x + w - p.x, y + h - p.y}, {x, y}, false},
      {kHitLeft, GetLineRegion({x, y}, {x, y + h}), {x - p.x, 0}, {x + w, y + h}, false},
      {kHitTop, GetLineRegion({x, y}, {x + w, y}), {0, y - p.y}, {x + w, y + h}, false},
      {kHitRight, GetLineRegion({x + w, y}, {x + w, y + h}), {x + w - p.x, 0}, {x, y}, false},
      {kHitBottom, GetLineRegion({x, y + h}, {x + w, y + h}), {0, y + h - p.y}, {x, y}, false},
      {kHitInside, l, {0, 0}, {}, true},
  };
  for (const Region& r : regions) {
    if (!LayoutContains(r.region, p)) continue;
    sub = r.sub;
    if (!r.keepStable) stable = r.stable;
    return r.pos;
  }
  return kHitNone;
}

// The 4-unit outset matches the reach of the grips in HitPosition, so an area is still found from
// just outside its border. Where areas overlap, the earliest in the list wins.
CGrid* AreaUnderPoint(const std::list<CGrid*>& areas, const CPoint& p) {
  for (CGrid* g : areas) {
    if (!g) continue;
    const CLayout& l = g->m_layout;
    if (LayoutContains({{l.pos.x - 4, l.pos.y - 4}, {l.siz.sx + 8, l.siz.sy + 8}}, p)) return g;
  }
  return nullptr;
}

// Only the preview's turn counts, since area coordinates already include the page's own rotation.
bool RowLinesLookHorizontal(int previewRotation) {
  const int p = NormalizeRotation(previewRotation);
  return p == 0 || p == 180;
}

// Checks one axis only, against the outer lines and not the inner ones. With top at 100 and bottom
// at 120, a row line may go from 103.5 to 116.5 inclusive; borders less than 7 apart leave no
// room.
bool PassesNewLineMargin(const CGrid& area, const CPoint& p, bool rowLine) {
  constexpr float kMargin = 3.5f;
  if (rowLine) {
    if (!area.m_pTopLine || !area.m_pBottomLine) return false;
    return area.m_pTopLine->m_tableLine.m_layout.pos.y + kMargin <= p.y &&
           p.y <= area.m_pBottomLine->m_tableLine.m_layout.pos.y - kMargin;
  }
  if (!area.m_pLeftLine || !area.m_pRightLine) return false;
  return area.m_pLeftLine->m_tableLine.m_layout.pos.x + kMargin <= p.x &&
         p.x <= area.m_pRightLine->m_tableLine.m_layout.pos.x - kMargin;
}

CGridsLayerRegime InitAppKitVersionFlags(double version) {
  // The fraction is dropped first, so 1504.8 sets only the first flag and 1505 sets both.
  const double whole = std::floor(version);
  return {whole >= 1485, whole > 1504};
}
