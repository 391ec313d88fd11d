// Reading a page larger than a PDF page can be (a side beyond nsMuLimits::kMaxPageSidePts times its
// user unit) in windows.
//
// Such a page cannot become a page model of its own size: its capture picture and the writers'
// pages are bounded by the largest page size. Its text is kept by reading only the parts of it that
// hold text, each in a window of its own, and drawing the windows next to each other in one page
// of at most the largest size:
//
//   CPageText text;
//   MeasurePageText(ctx, list, bounds, &text);   // where the page draws text (its display list)
//   CWindowPlan plan;
//   PlanPageWindows(text, bounds, side, &plan);  // the windows and where each is drawn
//   // then the page runs once per window, under window.m_ctm, clipped to window.m_rcSlot,
//   // through NewWindowDevice(target, window.m_rcSlot)
//
// Text within five inches (or three times its size) of other text shares its window, so lines and
// columns keep their places; the empty stretches between windows are left out, and so are drawings
// that lie outside every window. The windows are drawn band by band from the top of the page (a
// band: text whose heights overlap or nearly so), left to right in a band. When they do not fit in
// the largest size they are drawn smaller, as long as the smallest text stays at least
// kMinWindowTextPts (what the text import keeps); text smaller than that is drawn larger.
//
// The coordinates of each window are taken from its own corner, so they keep their precision. Text
// whose place a float cannot tell from its neighbour's (far from the page's origin, such as text at
// a billion points, which MuPDF has already drawn on top of itself) cannot be kept: it is reported
// as imprecise.
#pragma once

#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace nsPDFCapture {

// One run of text: neighbouring glyphs of one text object, with the smallest and largest glyph size.
struct CTextRun {
  fz_rect m_rcBox;
  float m_fMinSize = 0;
  float m_fMaxSize = 0;
};

// What a page draws as text, in its coordinates (points, origin at its top left). Invisible text
// is left out, and so is text beyond the page's bounds.
struct CPageText {
  std::vector<CTextRun> m_vecRuns;
  // Some glyph lies where a float cannot place it apart from its neighbours: MuPDF has already
  // drawn such glyphs on top of each other.
  bool m_bImprecise = false;
};

// Measures the text that the display list (recorded under the identity matrix) draws inside
// bounds. False when MuPDF fails or memory runs out (out then holds what was measured).
bool MeasurePageText(fz_context* ctx, fz_display_list* list, fz_rect bounds, CPageText* out);

// One window: m_ctm maps page coordinates onto m_rcSlot of the page that is read, where the part of
// the page that the window shows is drawn.
struct CPageWindow {
  fz_rect m_rcSlot;
  fz_matrix m_ctm;
};

struct CWindowPlan {
  std::vector<CPageWindow> m_vecWindows;
  fz_rect m_rcBounds{0, 0, 0, 0};  // the page that is read: {0, 0, width, height}
  float m_fScale = 1;              // how much larger the windows are drawn than the page
};

// The smallest text a window keeps, in points once drawn: the text import leaves out glyphs
// narrower than a tenth of a point, and narrow glyphs are a fifth of their size wide.
inline constexpr float kMinWindowTextPts = 0.5f;
// The size the smallest text of a page is drawn at when it is below kMinWindowTextPts, as far as the
// windows leave room for it.
inline constexpr float kSmallTextDrawnPts = 8.0f;
// The most windows one page is read in.
inline constexpr int kMaxPageWindows = 256;

// Whether a float places every point of the page (bounds) to within a point.
bool PlacesToAPoint(fz_rect bounds);

// Plans the windows that keep all of `text` in a page of at most side x side points (bounds: the
// page's own bounds; the margins of the windows grow with the float precision of its coordinates).
// False, with plan empty, when the text cannot all be kept: it is imprecise, there is none, the
// windows would be more than kMaxPageWindows, or they fit only with text below kMinWindowTextPts.
bool PlanPageWindows(const CPageText& text, fz_rect bounds, float side, CWindowPlan* plan);

// A device that passes every call on to target, but for paths, text, shadings and images whose box
// (under the call's matrix) misses `slot`: a window's run then keeps what falls into it and what
// clips it. Clips, masks, groups and tiles always pass, so that they stay balanced.
fz_device* NewWindowDevice(fz_context* ctx, fz_device* target, fz_rect slot);

}  // namespace nsPDFCapture
