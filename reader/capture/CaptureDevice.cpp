#include "reader/capture/CaptureDevice.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "reader/capture/TextDevice.h"

namespace nsPDFCapture {

namespace {

// One entry of the clip stack: the clip box in whole pixels (rounded outward, as the draw device
// clips) for the painted boxes of the records, and exactly, for the clip test of glyphs.
struct CClipEntry {
  fz_irect px;
  fz_rect exact;
};

struct CTileEntry {
  int savedMode;
  fz_irect box;  // the tiled area in pixels, cut by the clip box
};

// Device state with C++ members; created with the device and deleted when it is dropped.
struct CCaptureState {
  CCaptureContext* cc = nullptr;
  CCaptureRecords* records = nullptr;
  const CPageRecording* rec = nullptr;  // tells which fonts had their Unicode values decoded from glyph names
  fz_irect pixBox{0, 0, 0, 0};
  float scale = 0.6f;  // points per pixel
  std::vector<CClipEntry> clips;
  int lostClips = 0;  // pushes that failed for lack of memory, popped first
  std::vector<CTileEntry> tiles;
  int lostTiles = 0;
  std::vector<CPathElement> elements;
  bool failed = false;
  int drawErrors = 0;  // draw-device calls that failed; MuPDF then disables the draw device
};

struct CCaptureDev {
  fz_device base;
  fz_device* draw;
  fz_path* emptyPath;
  CCaptureState* st;
};

CCaptureDev* Cap(fz_device* dev) { return reinterpret_cast<CCaptureDev*>(dev); }

bool Recording(const CCaptureDev* d) { return d->st->records && d->st->cc->m_nPaintMode <= 0; }

fz_irect ClipBox(const CCaptureState* st) { return st->clips.empty() ? st->pixBox : st->clips.back().px; }
fz_rect ClipRect(const CCaptureState* st) { return st->clips.empty() ? fz_rect_from_irect(st->pixBox) : st->clips.back().exact; }
int ClipDepth(const CCaptureState* st) { return static_cast<int>(st->clips.size()) + st->lostClips; }

// Pushes a clip to the area r (device pixels; an invalid rectangle clips everything away).
void PushClip(CCaptureState* st, fz_rect r) {
  const fz_irect px = fz_is_valid_rect(r) ? fz_irect_from_rect(r) : fz_empty_irect;
  const fz_rect exact = fz_is_valid_rect(r) ? fz_intersect_rect(r, ClipRect(st)) : fz_empty_rect;
  try {
    st->clips.push_back({fz_intersect_irect(px, ClipBox(st)), exact});
  } catch (const std::bad_alloc&) {
    ++st->lostClips;
    st->failed = true;
  }
}

void PopClip(CCaptureState* st) {
  if (st->lostClips > 0)
    --st->lostClips;
  else if (!st->clips.empty())
    st->clips.pop_back();
}

int Trunc(float v) {
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}

// Pixel box to points, truncated.
CIntRect PointsBox(fz_irect b, float s) {
  return CIntRect{Trunc(static_cast<float>(b.x0) * s), Trunc(static_cast<float>(b.y0) * s),
                  Trunc(static_cast<float>(b.x1) * s), Trunc(static_cast<float>(b.y1) * s)};
}

// Image and shading records: x1 and y1 grow by one point.
CIntRect PointsBoxPlusOne(float x0, float y0, float x1, float y1, float s) {
  return CIntRect{Trunc(x0 * s), Trunc(y0 * s), Trunc(x1 * s + 1), Trunc(y1 * s + 1)};
}

// ---- MuPDF calls, each in its own error scope ----

// A failing draw call disables the draw device (MuPDF's rule); the recording goes on, so the page
// keeps its records even when, say, one image cannot be decoded.
void DrawFailed(fz_context* ctx, CCaptureDev* d) {
  ++d->st->drawErrors;
  fz_warn(ctx, "capture: painting failed: %s", fz_caught_message(ctx));
}


bool BoundPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, float grow, fz_rect* out) {
  volatile bool ok = true;
  fz_try(ctx) {
    fz_rect r = fz_bound_path(ctx, path, nullptr, ctm);
    if (grow > 0) r = fz_expand_rect(r, grow);
    *out = r;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

void ToRgb(fz_context* ctx, fz_colorspace* cs, const float* color, fz_color_params cp, float rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  if (!cs || !color) return;
  fz_try(ctx) fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, cp);
  fz_catch(ctx) rgb[0] = rgb[1] = rgb[2] = 0;
}

struct CWalkArg {
  std::vector<CPathElement>* out;
  fz_matrix ctm;
  float s;
  bool failed;
};

CPoint MapPoint(const CWalkArg* a, float x, float y) {
  const fz_point p = fz_transform_point_xy(x, y, a->ctm);
  return CPoint{p.x * a->s, p.y * a->s};
}

void Push(CWalkArg* a, const CPathElement& e) {
  try {
    a->out->push_back(e);
  } catch (const std::bad_alloc&) {
    a->failed = true;
  }
}

void WalkMove(fz_context*, void* arg, float x, float y) {
  auto* a = static_cast<CWalkArg*>(arg);
  CPathElement e;
  e.m_nKind = CPathElement::kMove;
  e.m_pt[0] = MapPoint(a, x, y);
  Push(a, e);
}

void WalkLine(fz_context*, void* arg, float x, float y) {
  auto* a = static_cast<CWalkArg*>(arg);
  CPathElement e;
  e.m_nKind = CPathElement::kLine;
  e.m_pt[0] = MapPoint(a, x, y);
  Push(a, e);
}

void WalkCurve(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* a = static_cast<CWalkArg*>(arg);
  CPathElement e;
  e.m_nKind = CPathElement::kCurve;
  e.m_pt[0] = MapPoint(a, x1, y1);
  e.m_pt[1] = MapPoint(a, x2, y2);
  e.m_pt[2] = MapPoint(a, x3, y3);
  Push(a, e);
}

void WalkClose(fz_context*, void* arg) {
  auto* a = static_cast<CWalkArg*>(arg);
  CPathElement e;
  e.m_nKind = CPathElement::kClose;
  Push(a, e);
}

// The path's elements in points. Rectangles, quads and short curve forms arrive decomposed into
// moveto, lineto, curveto and closepath.
bool WalkPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, float s, std::vector<CPathElement>* out) {
  static const fz_path_walker walker = {WalkMove, WalkLine, WalkCurve, WalkClose, nullptr, nullptr, nullptr, nullptr};
  CWalkArg arg{out, ctm, s, false};
  volatile bool ok = true;
  fz_try(ctx) fz_walk_path(ctx, path, &walker, &arg);
  fz_catch(ctx) ok = false;
  return ok && !arg.failed;
}

void BoundText(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm, fz_rect* out) {
  fz_try(ctx) *out = fz_bound_text(ctx, text, stroke, ctm);
  fz_catch(ctx) *out = fz_empty_rect;
}

fz_rect TextArea(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm) {
  fz_rect r;
  BoundText(ctx, text, stroke, ctm, &r);
  return r;
}

void BoundShadePixels(fz_context* ctx, fz_shade* shade, fz_matrix ctm, fz_irect* out) {
  fz_try(ctx) *out = fz_irect_from_rect(fz_bound_shade(ctx, shade, ctm));
  fz_catch(ctx) *out = fz_empty_irect;
}

fz_irect ShadePixels(fz_context* ctx, fz_shade* shade, fz_matrix ctm) {
  fz_irect r;
  BoundShadePixels(ctx, shade, ctm, &r);
  return r;
}

bool GlyphInkBox(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, fz_rect* out) {
  volatile bool ok = true;
  fz_try(ctx) *out = fz_bound_glyph(ctx, font, gid, trm);
  fz_catch(ctx) ok = false;
  return ok;
}

// A Type 3 glyph that sets colours of its own (d0): MuPDF paints it as a picture, not as a
// coverage mask in the text colour.
bool IsColourGlyph(fz_context* ctx, fz_font* font, int gid) {
  return gid >= 0 && gid < 256 && fz_font_t3_procs(ctx, font) && font->t3flags && (font->t3flags[gid] & FZ_DEVFLAG_COLOR);
}

// Paints, in capture mode, the Type 3 glyphs that paint colour of their own (they are pictures,
// not text). Errors propagate as MuPDF errors.
void PaintColourGlyphs(fz_context* ctx, CCaptureDev* d, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  bool any = false;
  for (const fz_text_span* span = text->head; span && !any; span = span->next)
    if (fz_font_t3_procs(ctx, span->font))
      for (int i = 0; i < span->len && !any; ++i) any = IsColourGlyph(ctx, span->font, span->items[i].gid);
  if (!any) return;
  fz_text* volatile t3 = nullptr;
  fz_try(ctx) {
    t3 = fz_new_text(ctx);
    for (const fz_text_span* span = text->head; span; span = span->next)
      for (int i = 0; i < span->len; ++i) {
        const fz_text_item& it = span->items[i];
        if (!IsColourGlyph(ctx, span->font, it.gid)) continue;
        fz_matrix trm = span->trm;
        trm.e = it.x;
        trm.f = it.y;
        fz_show_glyph(ctx, t3, span->font, trm, it.gid, it.ucs, span->wmode, span->bidi_level,
                      static_cast<fz_bidi_direction>(span->markup_dir), static_cast<fz_text_language>(span->language));
      }
    if (stroke)
      fz_stroke_text(ctx, d->draw, t3, stroke, ctm, cs, color, alpha, cp);
    else
      fz_fill_text(ctx, d->draw, t3, ctm, cs, color, alpha, cp);
  }
  fz_always(ctx) fz_drop_text(ctx, t3);
  fz_catch(ctx) DrawFailed(ctx, d);
}

// Share of the range [lo, hi] that lies outside [keepLo, keepHi]; a range of no extent is wholly
// kept or wholly cut.
float CutShare(float lo, float hi, float keepLo, float keepHi) {
  if (!(hi > lo)) return lo >= keepLo && lo <= keepHi ? 0.0f : 1.0f;
  const float kept = std::max(0.0f, std::min(hi, keepHi) - std::max(lo, keepLo));
  return (hi - lo - kept) / (hi - lo);
}

// Whether the clip hides a glyph as a character: across the baseline it cuts away more than half
// of the glyph's cell (descender to ascender, joined with its ink), or along the baseline more than
// 60 % of its ink (of its advance when it has no ink). Judged on exact boxes, not whole pixels. The
// glyphs of one line share their cell, so a clip across the line keeps or hides all of them: a
// comma, a full stop or a descender whose tail or bottom is cut stays with its line, as it does on
// the page, and a line outside the clip or cut through its middle goes. Text turned by other than
// quarter turns is judged along the device axis nearest to its baseline.
bool ClipHidesGlyph(fz_rect clip, fz_rect cell, fz_rect ink, bool haveInk, fz_point dir) {
  const bool acrossY = std::fabs(dir.x) >= std::fabs(dir.y);
  if (haveInk) {
    cell = fz_union_rect(cell, ink);
  } else {
    ink = cell;
  }
  float cutAcross, cutAlong;
  if (acrossY) {
    cutAcross = CutShare(cell.y0, cell.y1, clip.y0, clip.y1);
    cutAlong = ink.x1 > ink.x0 ? CutShare(ink.x0, ink.x1, clip.x0, clip.x1) : CutShare(cell.x0, cell.x1, clip.x0, clip.x1);
  } else {
    cutAcross = CutShare(cell.x0, cell.x1, clip.x0, clip.x1);
    cutAlong = ink.y1 > ink.y0 ? CutShare(ink.y0, ink.y1, clip.y0, clip.y1) : CutShare(cell.y0, cell.y1, clip.y0, clip.y1);
  }
  return cutAcross > 0.5f || cutAlong > 0.6f;
}

// Registers the glyphs of the text that the current clip hides. The glyph index counts every
// item of the text object, the same index the text device gives its characters.
void RegisterClippedGlyphs(fz_context* ctx, CCaptureDev* d, const fz_text* text, fz_matrix ctm) {
  CCaptureState* st = d->st;
  const fz_rect clip = ClipRect(st);
  int j = 0;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    // The cell in the font's own em (MuPDF's ascender and descender over its units per em), also for
    // fonts whose characters came from glyph names: their thousandths overstate a TrueType face of
    // 2048 units twice over, and a clip fitted to the line (as annotation appearances set) would cut
    // away most of that cell and hide the whole line.
    float asc = 0.8f, desc = -0.2f;
    GlyphCellMetrics(ctx, span->font, false, &asc, &desc);
    const fz_matrix spanTrm = fz_concat(span->trm, ctm);
    const fz_point dir = fz_transform_vector(span->wmode ? fz_make_point(0, -1) : fz_make_point(1, 0), spanTrm);
    const bool pdfWidths = st->rec && st->rec->HasPdfWidths(span->font);
    const CMissingGlyphWidths* missing = st->rec ? st->rec->MissingGlyphWidths(span->font) : nullptr;
    const CGivenGlyphWidths* given = st->rec ? st->rec->GivenGlyphWidths(span->font) : nullptr;
    for (int i = 0; i < span->len; ++i, ++j) {
      const fz_text_item& it = span->items[i];
      if (it.gid < 0 || IsColourGlyph(ctx, span->font, it.gid)) continue;
      fz_matrix trm = span->trm;
      trm.e = it.x;
      trm.f = it.y;
      trm = fz_concat(trm, ctm);
      fz_rect ink;
      const bool haveInk = GlyphInkBox(ctx, span->font, it.gid, trm, &ink) && fz_is_valid_rect(ink);
      const float adv = SpanGlyphAdvance(ctx, span, i, pdfWidths, missing, given);
      const fz_rect cell = GlyphCell(trm, span->wmode, adv, asc, desc);
      if (ClipHidesGlyph(clip, cell, ink, haveInk, dir)) {
        try {
          st->cc->AddClippedGlyph(st->cc->m_nCurNodeOrdinal, j);
        } catch (const std::bad_alloc&) {
          st->failed = true;
        }
      }
    }
  }
}

// ---- recording ----

void RecordPath(fz_context* ctx, CCaptureDev* d, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CCaptureState* st = d->st;
  CPathPaint paint;
  float lwPixels = 0;
  if (stroke) {
    const float e = fz_matrix_expansion(ctm);
    float lw = stroke->linewidth;
    if (lw * e < 0.1f) lw = e > 0 ? 1 / e : 0;
    lwPixels = e * lw;
    paint.m_fWidth = lwPixels * st->scale;
    paint.m_nDashClass = DashClass(stroke->dash_list, std::min(stroke->dash_len, 32), ctm.a, ctm.b, ctm.c, ctm.d);
  }
  fz_rect bounds;
  if (!BoundPath(ctx, path, ctm, lwPixels / 2, &bounds)) return;
  const fz_irect painted = fz_intersect_irect(fz_irect_from_rect(bounds), ClipBox(st));
  if (fz_is_empty_irect(painted)) return;
  float rgb[3];
  ToRgb(ctx, cs, color, cp, rgb);
  for (int i = 0; i < 3; ++i) paint.m_rgb[i] = ColorOverWhite(rgb[i], alpha);
  paint.m_nClipDepth = ClipDepth(st);
  paint.m_nNodeNumber = st->cc->m_nCurNodeNumber;
  paint.m_nNodeOrdinal = st->cc->m_nCurNodeOrdinal;
  if (stroke) {
    const float s = st->scale, w = paint.m_fWidth;
    paint.m_rcPaintBox = CIntRect{Trunc(static_cast<float>(painted.x0) * s - w), Trunc(static_cast<float>(painted.y0) * s - w),
                                  Trunc(static_cast<float>(painted.x1) * s + w), Trunc(static_cast<float>(painted.y1) * s + w)};
  } else {
    paint.m_rcPaintBox = PointsBox(painted, st->scale);
  }
  st->elements.clear();
  if (!WalkPath(ctx, path, ctm, st->scale, &st->elements)) {
    st->failed = true;
    return;
  }
  try {
    if (stroke)
      RecordStroke(st->elements, paint, *st->cc, *st->records);
    else
      RecordFill(st->elements, paint, *st->cc, *st->records);
  } catch (const std::bad_alloc&) {
    st->failed = true;
  }
}

void AppendArea(CCaptureState* st, CCapturedImage rec) {
  try {
    st->records->m_vecImages.push_back(rec);
    st->cc->AddDrawnRect(rec.m_rcBox.x0, rec.m_rcBox.y0, rec.m_rcBox.x1, rec.m_rcBox.y1);
  } catch (const std::bad_alloc&) {
    st->failed = true;
  }
}

void RecordImage(CCaptureDev* d, fz_image* image, fz_matrix ctm) {
  CCaptureState* st = d->st;
  if (!image || image->w <= 0 || image->h <= 0) return;
  const fz_irect b = fz_intersect_irect(fz_irect_from_rect(fz_transform_rect(fz_unit_rect, ctm)), ClipBox(st));
  if (fz_is_empty_irect(b)) return;
  const float xmin = static_cast<float>(std::max(std::min(b.x0, b.x1), 0));
  const float xmax = static_cast<float>(std::max(b.x0, b.x1));
  const float ymin = static_cast<float>(std::max(std::min(b.y0, b.y1), 0));
  const float ymax = static_cast<float>(std::max(b.y0, b.y1));
  const float w = xmax - xmin, h = ymax - ymin;
  if (w < 1.1f && h < 1.1f) return;
  CCapturedImage rec;
  rec.m_rcBox = PointsBoxPlusOne(xmin, ymin, xmax, ymax, st->scale);
  rec.m_fPixelWidth = w;
  rec.m_fPixelHeight = h;
  rec.m_nNodeNumber = st->cc->m_nCurNodeNumber;
  rec.m_nNodeOrdinal = st->cc->m_nCurNodeOrdinal;
  rec.m_bUnderClip = ClipDepth(st) > 0 ? 1 : 0;
  AppendArea(st, rec);
}

void RecordArea(CCaptureDev* d, fz_irect b) {
  CCaptureState* st = d->st;
  if (fz_is_empty_irect(b)) return;
  CCapturedImage rec;
  rec.m_rcBox = PointsBoxPlusOne(static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                                 static_cast<float>(b.y1), st->scale);
  rec.m_fPixelWidth = static_cast<float>(b.x1 - b.x0);
  rec.m_fPixelHeight = static_cast<float>(b.y1 - b.y0);
  rec.m_nNodeNumber = st->cc->m_nCurNodeNumber;
  rec.m_nNodeOrdinal = st->cc->m_nCurNodeOrdinal;
  rec.m_bUnderClip = 1;
  AppendArea(st, rec);
}



#define FORWARD(call)         \
  fz_try(ctx) { call; }       \
  fz_catch(ctx) { DrawFailed(ctx, d); }

// ---- device callbacks ----

void CapFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_fill_path(ctx, d->draw, path, evenOdd, ctm, cs, color, alpha, cp));
  if (Recording(d)) RecordPath(ctx, d, path, nullptr, ctm, cs, color, alpha, cp);
}

void CapStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_stroke_path(ctx, d->draw, path, stroke, ctm, cs, color, alpha, cp));
  if (Recording(d)) RecordPath(ctx, d, path, stroke, ctm, cs, color, alpha, cp);
}

void CapClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_clip_path(ctx, d->draw, path, evenOdd, ctm, scissor));
  fz_rect b;
  if (!BoundPath(ctx, path, ctm, 0, &b)) b = fz_empty_rect;
  PushClip(d->st, b);
}

void CapClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_clip_stroke_path(ctx, d->draw, path, stroke, ctm, scissor));
  const float e = fz_matrix_expansion(ctm);
  float lw = stroke ? stroke->linewidth : 1;
  if (lw * e < 0.1f) lw = e > 0 ? 1 / e : 0;
  fz_rect b;
  if (!BoundPath(ctx, path, ctm, lw * e / 2, &b)) b = fz_empty_rect;
  PushClip(d->st, b);
}

void CapFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  if (d->st->cc->m_nPaintMode > 0) {
    FORWARD(fz_fill_text(ctx, d->draw, text, ctm, cs, color, alpha, cp));
    return;
  }
  PaintColourGlyphs(ctx, d, text, nullptr, ctm, cs, color, alpha, cp);
  RegisterClippedGlyphs(ctx, d, text, ctm);
}

void CapStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  if (d->st->cc->m_nPaintMode > 0) {
    FORWARD(fz_stroke_text(ctx, d->draw, text, stroke, ctm, cs, color, alpha, cp));
    return;
  }
  PaintColourGlyphs(ctx, d, text, stroke, ctm, cs, color, alpha, cp);
  RegisterClippedGlyphs(ctx, d, text, ctm);
}

// In capture mode text clips nothing through: the draw device gets an empty clip. The clip box
// stays the text's box, so what the text clips is still recorded.
void CapClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  CCaptureDev* d = Cap(dev);
  if (d->st->cc->m_nPaintMode > 0) {
    FORWARD(fz_clip_text(ctx, d->draw, text, ctm, scissor));
    PushClip(d->st, TextArea(ctx, text, nullptr, ctm));
    return;
  }
  RegisterClippedGlyphs(ctx, d, text, ctm);
  FORWARD(fz_clip_path(ctx, d->draw, d->emptyPath, 0, ctm, scissor));
  PushClip(d->st, TextArea(ctx, text, nullptr, ctm));
}

void CapClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  CCaptureDev* d = Cap(dev);
  if (d->st->cc->m_nPaintMode > 0) {
    FORWARD(fz_clip_stroke_text(ctx, d->draw, text, stroke, ctm, scissor));
    PushClip(d->st, TextArea(ctx, text, stroke, ctm));
    return;
  }
  RegisterClippedGlyphs(ctx, d, text, ctm);
  FORWARD(fz_clip_path(ctx, d->draw, d->emptyPath, 0, ctm, scissor));
  PushClip(d->st, TextArea(ctx, text, stroke, ctm));
}

void CapIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_ignore_text(ctx, d->draw, text, ctm));
}

// A mesh shading without vertex data paints nothing (the reader puts one in place of a shading it
// cannot load).
bool MeshWithoutTriangles(const fz_shade* shade) {
  if (shade->type < FZ_MESH_TYPE4 || shade->type > FZ_MESH_TYPE7) return false;
  return !shade->buffer || !shade->buffer->buffer || shade->buffer->buffer->len == 0;
}

void CapFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_fill_shade(ctx, d->draw, shade, ctm, alpha, cp));
  if (Recording(d) && !MeshWithoutTriangles(shade))
    RecordArea(d, fz_intersect_irect(ShadePixels(ctx, shade, ctm), ClipBox(d->st)));
}

void CapFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_fill_image(ctx, d->draw, image, ctm, alpha, cp));
  if (Recording(d)) RecordImage(d, image, ctm);
}

void CapFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_fill_image_mask(ctx, d->draw, image, ctm, cs, color, alpha, cp));
  if (Recording(d)) RecordImage(d, image, ctm);
}

void CapClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_clip_image_mask(ctx, d->draw, image, ctm, scissor));
  PushClip(d->st, fz_transform_rect(fz_unit_rect, ctm));
}

void CapPopClip(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_pop_clip(ctx, d->draw));
  PopClip(d->st);
}

void CapBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                  fz_color_params cp) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_begin_mask(ctx, d->draw, area, luminosity, cs, bc, cp));
  PushClip(d->st, area);  // popped by the pop_clip that ends the masked content
}

void CapEndMask(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_end_mask(ctx, d->draw));
}

void CapBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                   int blendmode, float alpha) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_begin_group(ctx, d->draw, area, cs, isolated, knockout, blendmode, alpha));
  PushClip(d->st, area);
}

void CapEndGroup(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_end_group(ctx, d->draw));
  PopClip(d->st);
}

// Tiles are painted afresh every time (id 0: the draw device's tile cache is never used, so no
// content is ever skipped), in paint mode, and recorded as one area at their end.
int CapBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                 int id) {
  CCaptureDev* d = Cap(dev);
  CCaptureState* st = d->st;
  FORWARD(fz_begin_tile_id(ctx, d->draw, area, view, xstep, ystep, ctm, 0));
  const fz_rect tiled = fz_transform_rect(area, ctm);
  const fz_irect box = fz_intersect_irect(fz_irect_from_rect(tiled), ClipBox(st));
  PushClip(st, tiled);
  try {
    st->tiles.push_back({st->cc->m_nPaintMode, box});
  } catch (const std::bad_alloc&) {
    ++st->lostTiles;
    st->failed = true;
  }
  st->cc->m_nPaintMode = 1;
  return 0;
}

void CapEndTile(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  CCaptureState* st = d->st;
  FORWARD(fz_end_tile(ctx, d->draw));
  if (st->lostTiles > 0) {
    --st->lostTiles;
    PopClip(st);
    return;
  }
  if (st->tiles.empty()) return;
  const CTileEntry tile = st->tiles.back();
  st->tiles.pop_back();
  PopClip(st);
  st->cc->m_nPaintMode = tile.savedMode;
  if (tile.savedMode <= 0 && st->records) RecordArea(d, tile.box);
}

void CapRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_render_flags(ctx, d->draw, set, clear));
}

void CapSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_set_default_colorspaces(ctx, d->draw, dcs));
}

void CapBeginLayer(fz_context* ctx, fz_device* dev, const char* name) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_begin_layer(ctx, d->draw, name));
}

void CapEndLayer(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_end_layer(ctx, d->draw));
}

void CapClose(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  FORWARD(fz_close_device(ctx, d->draw));
}

void CapDrop(fz_context* ctx, fz_device* dev) {
  CCaptureDev* d = Cap(dev);
  // Tiles left open by a broken list still restore the paint mode they found.
  if (!d->st->tiles.empty()) d->st->cc->m_nPaintMode = d->st->tiles.front().savedMode;
  fz_drop_device(ctx, d->draw);
  fz_drop_path(ctx, d->emptyPath);
  delete d->st;
  d->st = nullptr;
}

}  // namespace

fz_device* NewCaptureDevice(fz_context* ctx, fz_pixmap* pixmap, CCaptureContext* cc, CCaptureRecords* records,
                            const CPageRecording* rec) {
  CCaptureState* st = new (std::nothrow) CCaptureState;
  if (!st) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot allocate capture device state");
  st->cc = cc;
  st->records = records;
  st->rec = rec;
  st->pixBox = fz_pixmap_bbox(ctx, pixmap);
  st->scale = 72.0f / (cc->m_fCaptureDpi > 0 ? cc->m_fCaptureDpi : 72.0f);
  fz_device* volatile draw = nullptr;
  fz_path* volatile empty = nullptr;
  fz_try(ctx) {
    draw = fz_new_draw_device(ctx, fz_identity, pixmap);
    empty = fz_new_path(ctx);
  }
  fz_catch(ctx) {
    fz_drop_device(ctx, draw);
    delete st;
    fz_rethrow(ctx);
  }
  CCaptureDev* volatile d = nullptr;
  fz_try(ctx) d = fz_new_derived_device(ctx, CCaptureDev);
  fz_catch(ctx) {
    fz_drop_device(ctx, draw);
    fz_drop_path(ctx, empty);
    delete st;
    fz_rethrow(ctx);
  }
  d->draw = draw;
  d->emptyPath = empty;
  d->st = st;
  d->base.close_device = CapClose;
  d->base.drop_device = CapDrop;
  d->base.fill_path = CapFillPath;
  d->base.stroke_path = CapStrokePath;
  d->base.clip_path = CapClipPath;
  d->base.clip_stroke_path = CapClipStrokePath;
  d->base.fill_text = CapFillText;
  d->base.stroke_text = CapStrokeText;
  d->base.clip_text = CapClipText;
  d->base.clip_stroke_text = CapClipStrokeText;
  d->base.ignore_text = CapIgnoreText;
  d->base.fill_shade = CapFillShade;
  d->base.fill_image = CapFillImage;
  d->base.fill_image_mask = CapFillImageMask;
  d->base.clip_image_mask = CapClipImageMask;
  d->base.pop_clip = CapPopClip;
  d->base.begin_mask = CapBeginMask;
  d->base.end_mask = CapEndMask;
  d->base.begin_group = CapBeginGroup;
  d->base.end_group = CapEndGroup;
  d->base.begin_tile = CapBeginTile;
  d->base.end_tile = CapEndTile;
  d->base.render_flags = CapRenderFlags;
  d->base.set_default_colorspaces = CapSetDefaultColorspaces;
  d->base.begin_layer = CapBeginLayer;
  d->base.end_layer = CapEndLayer;
  return &d->base;
}

bool CaptureDeviceFailed(fz_device* dev) {
  const CCaptureDev* d = Cap(dev);
  return d->st && d->st->failed;
}

int CaptureDeviceDrawErrors(fz_device* dev) {
  const CCaptureDev* d = Cap(dev);
  return d->st ? d->st->drawErrors : 0;
}

}  // namespace nsPDFCapture
