// Page geometry and hit tests of the converter's page preview, free of widgets.
//
// Three coordinate systems meet here:
// - page coordinates: the page's unrotated crop box as the PDF states it, origin (bx, by), size
//   bw x bh, y upward, in points;
// - area coordinates: the page turned by its own rotation O (its /Rotate), origin at the top-left
//   corner, y downward, in points. Every table and image area, grid line and cell position is kept
//   in these (they are the coordinates the reader's page model uses);
// - display coordinates: the page as the preview shows it, turned by R = O + P where P is the
//   user's preview rotation of the page, origin at the shown page's top-left corner, y downward, in
//   points. The view scales them to pixels.
//
// Rotations turn the page clockwise as a viewer turns it. The turn M(r) maps page coordinates to
// an upright system whose origin is the lower-left corner of the page turned by r (y upward).
#pragma once

#include <list>

#include "Common/BaseData/TableData.h"

struct CPagePoint {
  double x = 0;
  double y = 0;
};

struct CPageRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// 0, 90, 180 or 270 for any multiple of 90 (negative ones too); other values round down to one.
int NormalizeRotation(int degrees);

class CPageGeometry {
 public:
  CPageGeometry() = default;
  // The unrotated crop box, the page's own rotation O and the preview rotation P (both normalised).
  CPageGeometry(double bx, double by, double bw, double bh, int ownRotation, int previewRotation);

  int ownRotation() const { return m_own; }
  int previewRotation() const { return m_preview; }
  void setPreviewRotation(int degrees) { m_preview = NormalizeRotation(degrees); }
  // The rotation the page is shown with: R = O + P, reduced to 0-359.
  int rotation() const { return NormalizeRotation(m_own + m_preview); }
  // Size of the page as shown (turned by R), in points.
  double displayWidth() const;
  double displayHeight() const;
  // Size of the page in area coordinates (turned by O).
  double areaWidth() const;
  double areaHeight() const;

  // Area point to page point, and its exact inverse.
  CPagePoint AreaToPage(const nsPDFData::CPoint& area) const;
  nsPDFData::CPoint PageToArea(const CPagePoint& page) const;
  // An area rectangle as a page rectangle (min corner, positive size).
  CPageRect AreaRectToPage(const nsPDFData::CLayout& area) const;
  // Page point to display point and back.
  CPagePoint PageToDisplay(const CPagePoint& page) const;
  CPagePoint DisplayToPage(const CPagePoint& display) const;
  // Shortcuts through page coordinates.
  CPagePoint AreaToDisplay(const nsPDFData::CPoint& area) const { return PageToDisplay(AreaToPage(area)); }
  nsPDFData::CPoint DisplayToArea(const CPagePoint& display) const { return PageToArea(DisplayToPage(display)); }
  CPageRect AreaRectToDisplay(const nsPDFData::CLayout& area) const;

 private:
  CPagePoint Turn(int r, const CPagePoint& p) const;    // M(r)
  CPagePoint Unturn(int r, const CPagePoint& q) const;  // M(r) inverted
  double TurnedHeight(int r) const;
  double TurnedWidth(int r) const;

  double m_bx = 0, m_by = 0, m_bw = 0, m_bh = 0;
  int m_own = 0;
  int m_preview = 0;
};

// ---- hit tests (area coordinates) ------------------------------------------------------------

// Hit positions on an area: a 3 x 3 grid numbered down its columns (1-3 left, 4-6 middle, 7-9
// right, top to bottom); 5 is the inside, 0 nothing.
enum EAreaHitPos {
  kHitNone = 0,
  kHitTopLeft = 1,
  kHitLeft = 2,
  kHitBottomLeft = 3,
  kHitTop = 4,
  kHitInside = 5,
  kHitBottom = 6,
  kHitTopRight = 7,
  kHitRight = 8,
  kHitBottomRight = 9,
};

// Half-open containment: left and top edges inside, right and bottom edges outside.
bool LayoutContains(const nsPDFData::CLayout& r, const nsPDFData::CPoint& p);
// The 8 x 8 square centred on the point.
nsPDFData::CLayout GetPointRegion(const nsPDFData::CPoint& p);
// The band 8 wide centred on a vertical (x differ by less than 0.1) or horizontal segment.
nsPDFData::CLayout GetLineRegion(const nsPDFData::CPoint& start, const nsPDFData::CPoint& end);
// The rectangle two points span.
nsPDFData::CLayout ptForLayout(const nsPDFData::CPoint& a, const nsPDFData::CPoint& b);

// The hit position of the point on an area's layout. For a hit, `sub` receives the offset from the
// point to the grabbed corner or edge and `stable` the corner that stays put while resizing (the
// inside leaves `stable` alone; no hit leaves both alone).
int HitPosition(const nsPDFData::CLayout& layout, const nsPDFData::CPoint& p, nsPDFData::CPoint& sub,
                nsPDFData::CPoint& stable);

// The first area of the list whose layout grown by 4 on every side holds the point, or null.
nsPDFData::CGrid* AreaUnderPoint(const std::list<nsPDFData::CGrid*>& areas, const nsPDFData::CPoint& p);

// Whether row lines of an area look horizontal on screen with the preview rotation P.
bool RowLinesLookHorizontal(int previewRotation);

// The line tools' margin: a new row line (column line) must lie 3.5 inside the area's top and
// bottom (left and right) border lines. False for an area without border lines.
bool PassesNewLineMargin(const nsPDFData::CGrid& area, const nsPDFData::CPoint& p, bool rowLine);

// A new area must be at least this big in both directions (area units).
inline constexpr float kMinAreaSize = 10;

// ---- overlay regime --------------------------------------------------------------------------

// How the preview redraws areas, chosen from the version of the windowing framework: per-page
// overlay records from 1485, drawn by the view itself above 1504 (the version rounded down). The
// page-drawing regime (neither) is what this build uses: it passes version 0.
struct CGridsLayerRegime {
  bool m_bUsePageGridsLayer = false;
  bool m_bGridsDrawnByView = false;
};
CGridsLayerRegime InitAppKitVersionFlags(double version);
