// Import of the capture pass's records: paths become the page's shapes, image records its image
// objects. Both leave out what lies in the user's image areas, which become pictures of their own.
#include <algorithm>

#include "reader/MuInterface.h"
#include "reader/PathImport.h"
#include "reader/capture/CaptureRecords.h"

using namespace nsPDFData;
using nsPDFCapture::CCapturedPath;
using nsPDFCapture::CCapturedSegment;

namespace {

// Turns captured path and image records into the page's own objects, dropping or reshaping what
// the page model cannot use. ImportPaths builds a path segment by segment, lets WideLineToBox
// recast a thick single line as a filled rectangle, computes the path's box and then asks
// AcceptPagePath whether the page keeps it. ImportImages does the simpler job for images. Both
// empty the record lists they read, and both run before ImportText, which tests text against the
// shapes and images already on the page.
float Clamp255(float v) { return std::clamp(v, 0.0f, 255.0f); }

CLayout FromCorners(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1 - x0, y1 - y0}}; }

}  // namespace

// The first area that holds the box settles it, and an empty list gives false. Entries are
// dereferenced unchecked, so none may be null.
bool IsBoxInImageArea(const std::vector<CGrid*>& areas, const CLayout& box) {
  for (const CGrid* g : areas)
    if (nsPDFCapture::LiesWithin(g->m_layout, box)) return true;
  return false;
}

// Needs a path with exactly one segment, which it deletes, so a caller must not use its pointer
// afterwards. A line from (10,50) to (110,50) of width 8 becomes the box from (10,46) to (110,54).
void WideLineToBox(CPathObject* path) {
  CLineObject* s = path->m_vecLines.front();
  float w = s->m_fWidth;
  float xmin = std::min(s->m_ptStart.x, s->m_ptEnd.x), xmax = std::max(s->m_ptStart.x, s->m_ptEnd.x);
  float ymin = std::min(s->m_ptStart.y, s->m_ptEnd.y), ymax = std::max(s->m_ptStart.y, s->m_ptEnd.y);
  // The width is added across the longer extent; when both are equal, x is widened.
  if (xmax - xmin > ymax - ymin) {
    ymin -= w / 2;
    ymax += w / 2;
  } else {
    xmin -= w / 2;
    xmax += w / 2;
  }
  // The first corner is repeated at the end so that corners[i + 1] also closes the fourth edge.
  const CPoint corners[5] = {{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}, {xmin, ymin}};
  // Colour and dash style are copied here because the segment is deleted before the edges are
  // made.
  CColor color = s->m_color;
  // With zero alpha the edges draw nothing themselves; the rectangle shows through the fill that
  // ImportPaths sets.
  color.m_dAlpha = 0;
  int dash = s->m_nDashStyle;
  delete s;
  path->m_vecLines.clear();
  for (int i = 0; i < 4; ++i) {
    auto* e = new CLineObject;
    e->m_ptStart = corners[i];
    e->m_ptEnd = corners[i + 1];
    e->m_ptCtrl1 = e->m_ptCtrl2 = e->m_ptStart;
    e->m_color = color;
    e->m_nDashStyle = dash;
    e->m_fWidth = 1;
    if (i % 2 == 0)  // horizontal edges
      e->m_layout = {{xmin, corners[i].y}, {xmax - xmin, 1}};
    else
      e->m_layout = {{corners[i].x, ymin}, {1, ymax - ymin}};
    e->m_tableLine.m_layout = e->m_layout;
    path->m_vecLines.push_back(e);
  }
}

bool AcceptPagePath(CPathObject* path, const CTextPage* page) {
  const CLayout& b = path->m_layout;
  const float R = page->m_layout.pos.x + page->m_layout.siz.sx;
  const float B = page->m_layout.pos.y + page->m_layout.siz.sy;
  if (b.siz.sx < 1 && b.siz.sy < 1) return false;
  // All four conditions must hold, so a huge shape that starts near the page's corner is not
  // refused here.
  if (b.pos.x < -100 && b.pos.y < -100 && b.siz.sx > 10000 && b.siz.sy > 10000) return false;
  // A path wholly on the page is kept unchanged; only those that stick out go on to the clipping.
  if (b.pos.x >= 0 && b.pos.x + b.siz.sx <= R && b.pos.y >= 0 && b.pos.y + b.siz.sy <= B) return true;
  size_t n = path->m_vecLines.size();
  bool curved = std::any_of(path->m_vecLines.begin(), path->m_vecLines.end(), [](const CLineObject* l) { return l->m_bCurve; });
  // Curved paths and those with other segment counts skip the clipping and are accepted with their
  // points and box as they are.
  if ((n == 1 || n == 4 || n == 5) && !curved) {
    float minx = 0, miny = 0, maxx = 0, maxy = 0;
    bool first = true;
    for (CLineObject* l : path->m_vecLines) {
      for (CPoint* p : {&l->m_ptStart, &l->m_ptEnd}) {
        p->x = std::clamp(p->x, 0.0f, R);
        p->y = std::clamp(p->y, 0.0f, B);
        if (first) {
          minx = maxx = p->x;
          miny = maxy = p->y;
          first = false;
        } else {
          minx = std::min(minx, p->x);
          maxx = std::max(maxx, p->x);
          miny = std::min(miny, p->y);
          maxy = std::max(maxy, p->y);
        }
      }
      // The segments are straight here, so the control points just follow the clamped start and
      // cannot stay behind off the page.
      l->m_ptCtrl1 = l->m_ptCtrl2 = l->m_ptStart;
    }
    // The box is rebuilt from the clamped points alone, without the line-width margin. On a page
    // 600 wide, a line from x = -50 to 700 gets a box from 0 to 600.
    path->m_layout = FromCorners(minx, miny, maxx, maxy);
  }
  return true;
}

// The records are not const: a thick line writes its fill back into its record, and the list is
// emptied at the end.
void CMuInterface::ImportPaths(nsPDFCapture::CCaptureRecords& records, CTextPage* page) {
  for (CCapturedPath& r : records.m_vecPaths) {
    if (r.m_vecSegments.empty()) continue;
    auto* p = new CPathObject;
    if (r.m_bClipped == 1) {
      // IsSpanCovered passes over box-only paths, so a clipped path never counts as hiding text.
      p->m_bBoxOnly = true;
      p->m_rasterBox = FromCorners(static_cast<float>(r.m_rcPaintBox.x0), static_cast<float>(r.m_rcPaintBox.y0),
                                   static_cast<float>(r.m_rcPaintBox.x1), static_cast<float>(r.m_rcPaintBox.y1));
    }
    float widest = 0;
    for (const CCapturedSegment& s : r.m_vecSegments) {
      auto* l = new CLineObject;
      l->m_ptStart = s.m_ptStart;
      l->m_ptEnd = s.m_ptEnd;
      l->m_ptCtrl1 = s.m_ptCtrl1;
      l->m_ptCtrl2 = s.m_ptCtrl2;
      l->m_bCurve = s.m_bCurve > 0;
      l->m_bStroked = s.m_bStroked > 0;
      l->m_color = {Clamp255(s.m_fStrokeR), Clamp255(s.m_fStrokeG), Clamp255(s.m_fStrokeB), l->m_bStroked ? 255.0 : 0.0};
      l->m_nDashStyle = s.m_nDashClass;
      l->m_fWidth = s.m_fWidth;
      l->m_layout = FromCorners(s.m_rcBox[0], s.m_rcBox[1], s.m_rcBox[2], s.m_rcBox[3]);
      l->m_tableLine.m_layout = l->m_layout;
      // Measured before the segment may be dropped, so one that is left out still counts towards
      // the margin of the path's box.
      widest = std::max(widest, s.m_fWidth);
      // Only a segment with no extent either way is empty; a level line of zero height stays. The
      // negated form also catches NaN.
      bool empty = !(l->m_layout.siz.sx > 0) && !(l->m_layout.siz.sy > 0);
      if (empty || IsBoxInImageArea(page->m_vecImageAreas, l->m_layout)) {
        delete l;
        continue;
      }
      p->m_vecLines.push_back(l);
    }
    if (p->m_vecLines.empty()) {
      delete p;
      continue;
    }
    // This counts the segments that are left, so a longer path reduced to one straight segment is
    // treated as a line too.
    if (p->m_vecLines.size() == 1 && !p->m_vecLines.front()->m_bCurve) {
      CLineObject* s = p->m_vecLines.front();
      if (std::abs(s->m_ptStart.x - s->m_ptEnd.x) < 0.1f && std::abs(s->m_ptStart.y - s->m_ptEnd.y) < 0.1f) {
        delete p;  // a dot
        continue;
      }
      if (s->m_fWidth > 6) {
        // The stroke colour becomes the fill colour, and must be read before WideLineToBox deletes
        // the segment. The record carries it to the fill set further down.
        r.m_bFilled = 1;
        r.m_fFillR = static_cast<float>(s->m_color.m_dRed);
        r.m_fFillG = static_cast<float>(s->m_color.m_dGreen);
        r.m_fFillB = static_cast<float>(s->m_color.m_dBlue);
        WideLineToBox(p);
        // The new edges are 1 wide, so the margin below becomes 0.5 instead of half the old line's
        // width.
        widest = 1;
      }
    }
    // The box grows by half the widest line on the left and top only.
    float m = widest / 2;
    // With segments from x = 10 to 110 and a widest line of 4, m is 2: the box starts at 8 and is
    // 102 wide, so its right edge stays at 110.
    const auto& sb = r.m_rcSegBox;
    // The box's corners may lie anywhere in the int range: the sides are measured in floating point.
    p->m_layout = {{static_cast<float>(sb.x0) - m, static_cast<float>(sb.y0) - m},
                   {static_cast<float>(static_cast<double>(sb.x1) - sb.x0) + m,
                    static_cast<float>(static_cast<double>(sb.y1) - sb.y0) + m}};
    p->m_bFilled = r.m_bFilled > 0;
    p->m_nNodeNum = r.m_nNodeNumber;
    p->m_fillColor = {Clamp255(r.m_fFillR), Clamp255(r.m_fFillG), Clamp255(r.m_fFillB), p->m_bFilled ? 255.0 : 0.0};
    p->m_nNodeOrdinal = r.m_nNodeOrdinal;
    p->m_bVisible = r.m_bVisible != 0;
    // Has to come after the box is set, since the decision rests on it. The page takes over an
    // accepted path; a refused one is deleted here.
    if (AcceptPagePath(p, page))
      page->m_vecPaths.push_back(p);
    else
      delete p;
  }
  records.m_vecPaths.clear();
  records.m_mapFirstPath.clear();
}

void CMuInterface::ImportImages(nsPDFCapture::CCaptureRecords& records, CTextPage* page) {
  for (const nsPDFCapture::CCapturedImage& r : records.m_vecImages) {
    CLayout box = FromCorners(static_cast<float>(r.m_rcBox.x0), static_cast<float>(r.m_rcBox.y0),
                              static_cast<float>(r.m_rcBox.x1), static_cast<float>(r.m_rcBox.y1));
    // Stricter than for path segments: an image that merely overlaps an area is left out, while a
    // segment must lie within one.
    if (nsPDFCapture::OverlapsAnyGrid(m_vecImageAreas, box)) continue;
    auto* g = new CImageObject;
    g->m_layout = box;
    g->m_fPixelWidth = r.m_fPixelWidth;
    g->m_fPixelHeight = r.m_fPixelHeight;
    g->m_nNodeNum = r.m_nNodeNumber;
    // IsSpanCovered compares this ordinal with the text's: only an image with a higher one can
    // hide a span.
    g->m_nNodeOrdinal = r.m_nNodeOrdinal;
    // Only images of kind 0 can hide text in IsSpanCovered, so one recorded as under a clip does
    // not.
    g->m_nKind = r.m_bUnderClip;
    page->m_lstImages.push_back(g);
  }
  records.m_vecImages.clear();
}
