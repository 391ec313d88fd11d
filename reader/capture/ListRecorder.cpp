#include "reader/capture/ListRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "reader/MuLimits.h"
#include "reader/capture/GlyphNames.h"
#include "reader/capture/NodeMarker.h"
#include "reader/capture/PageWindows.h"

namespace nsPDFCapture {

bool IsNumberedCommand(ENodeCommand cmd) {
  return cmd == kCmdFillPath || cmd == kCmdStrokePath || cmd == kCmdFillShade || cmd == kCmdFillImage ||
         cmd == kCmdEndTile;
}

void CPageRecording::Release() {
  if (m_pCtx) {
    for (fz_font* f : m_vecNamesDecodedFonts) fz_drop_font(m_pCtx, f);
    for (fz_font* f : m_vecPdfWidthFonts) fz_drop_font(m_pCtx, f);
    for (CMissingGlyphWidths& w : m_vecMissingGlyphWidths) fz_drop_font(m_pCtx, w.font);
    for (CMappedTextFont& f : m_vecMappedText) fz_drop_font(m_pCtx, f.font);
    for (CGivenGlyphWidths& w : m_vecGivenGlyphWidths) fz_drop_font(m_pCtx, w.font);
    fz_drop_display_list(m_pCtx, m_pList);
  }
  m_vecNamesDecodedFonts.clear();
  m_vecPdfWidthFonts.clear();
  m_vecMissingGlyphWidths.clear();
  m_vecMappedText.clear();
  m_vecGivenGlyphWidths.clear();
  m_actualText.Clear();
  m_bMarkedContent = false;
  m_vecNodes.clear();
  m_pList = nullptr;
  m_pCtx = nullptr;
  m_rcBounds = fz_rect{0, 0, 0, 0};
  m_bPartial = false;
  m_bUnreadable = false;
  m_bCropped = false;
}

bool CPageRecording::HasPdfWidths(const fz_font* font) const {
  for (const fz_font* f : m_vecPdfWidthFonts)
    if (f == font) return true;
  return false;
}

const CMissingGlyphWidths* CPageRecording::MissingGlyphWidths(const fz_font* font) const {
  for (const CMissingGlyphWidths& w : m_vecMissingGlyphWidths)
    if (w.font == font) return &w;
  return nullptr;
}

const CGivenGlyphWidths* CPageRecording::GivenGlyphWidths(const fz_font* font) const {
  for (const CGivenGlyphWidths& w : m_vecGivenGlyphWidths)
    if (w.font == font) return &w;
  return nullptr;
}

const CMappedTextFont* CPageRecording::MappedTextFont(const fz_font* font) const {
  for (const CMappedTextFont& f : m_vecMappedText)
    if (f.font == font) return &f;
  return nullptr;
}

bool CPageRecording::IsNamesDecodedFont(const fz_font* font) const {
  for (const fz_font* f : m_vecNamesDecodedFonts)
    if (f == font) return true;
  return false;
}

namespace {

// Recorder state; lives on the heap of the caller of the page run.
struct CRecorderState {
  CCaptureContext* cc = nullptr;
  std::vector<CNodeInfo>* nodes = nullptr;
  bool failed = false;  // the node table could not grow
  // The last fill_path call, kept (with a reference) until the next call, so that a stroke of the
  // same path object can be recognised as the second half of one painting operator.
  fz_path* fillPath = nullptr;
  fz_matrix fillCtm{};
  int64_t fillNumber = -1;
  // A fill followed by a clip_stroke_path of the same path: the stroke paints a pattern or a
  // shading, and the next numbered node takes the fill's number.
  bool stepBack = false;
  int64_t stepBackNumber = -1;
  // The last fill_text call, kept until the next call, and its node index.
  fz_text* fillText = nullptr;
  size_t fillTextIndex = 0;
  // Layers the interpreter began: marked content (or optional content) on the page.
  int layers = 0;
};

struct CRecorderDevice {
  fz_device base;
  fz_device* list;
  CRecorderState* st;
};

bool SameMatrix(fz_matrix a, fz_matrix b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Flattened glyph i of a text: its span and item.
struct CGlyphRef {
  const fz_text_span* span;
  const fz_text_item* item;
};

int CountItems(const fz_text* text) {
  int n = 0;
  for (const fz_text_span* s = text->head; s; s = s->next) n += s->len;
  return n;
}

// Fake-bold twin test: same font names, same number of glyphs, same glyph ids and Unicode values,
// positions (before the node matrix) at most one unit apart on each axis.
bool IsFakeBoldTwin(fz_context* ctx, const fz_text* fill, const fz_text* stroke) {
  if (CountItems(fill) != CountItems(stroke)) return false;
  const fz_text_span* sa = fill->head;
  const fz_text_span* sb = stroke->head;
  int ia = 0, ib = 0;
  for (;;) {
    while (sa && ia >= sa->len) sa = sa->next, ia = 0;
    while (sb && ib >= sb->len) sb = sb->next, ib = 0;
    if (!sa || !sb) return !sa && !sb;
    if (sa->font != sb->font && std::strcmp(fz_font_name(ctx, sa->font), fz_font_name(ctx, sb->font)) != 0)
      return false;
    const fz_text_item& a = sa->items[ia];
    const fz_text_item& b = sb->items[ib];
    if (a.gid != b.gid || a.ucs != b.ucs) return false;
    if (!(std::fabs(a.x - b.x) <= 1.0f) || !(std::fabs(a.y - b.y) <= 1.0f)) return false;
    ++ia, ++ib;
  }
}

// Starts a node: decides its number, compares a pending fill_text with this stroke_text, drops the
// pending references, appends the node to the table and writes the node's marker into the list.
// Returns the node index (ordinal - 1), or -1 when the table could not grow.
long Enter(fz_context* ctx, CRecorderDevice* d, ENodeCommand cmd, const fz_path* path, fz_matrix ctm,
           const fz_text* text) {
  CRecorderState* st = d->st;
  int64_t number = -1;
  const bool sameAsFill = st->fillPath && path == st->fillPath && SameMatrix(ctm, st->fillCtm);
  if (cmd == kCmdStrokePath && sameAsFill) {
    number = st->fillNumber;
  } else if (IsNumberedCommand(cmd)) {
    if (st->stepBack) {
      number = st->stepBackNumber;
      st->stepBack = false;
    } else {
      number = st->cc->NextNodeNumber();
    }
  }
  if (cmd == kCmdClipStrokePath && sameAsFill) {
    st->stepBack = true;
    st->stepBackNumber = st->fillNumber;
  }
  bool fakeBold = false;
  if (st->fillText && cmd == kCmdStrokeText && text) fakeBold = IsFakeBoldTwin(ctx, st->fillText, text);
  if (fakeBold && st->fillTextIndex < st->nodes->size()) (*st->nodes)[st->fillTextIndex].m_bFakeBoldFill = true;
  fz_drop_path(ctx, st->fillPath);
  st->fillPath = nullptr;
  fz_drop_text(ctx, st->fillText);
  st->fillText = nullptr;

  long index = -1;
  try {
    CNodeInfo info;
    info.m_nCommand = cmd;
    info.m_nNodeNumber = number;
    st->nodes->push_back(info);
    index = static_cast<long>(st->nodes->size()) - 1;
  } catch (const std::bad_alloc&) {
    st->failed = true;
    return -1;
  }
  char name[kNodeMarkerSize];
  FormatNodeMarker(name, static_cast<int>(index + 1));
  fz_begin_layer(ctx, d->list, name);
  fz_end_layer(ctx, d->list);
  return index;
}

CRecorderDevice* Rec(fz_device* dev) { return reinterpret_cast<CRecorderDevice*>(dev); }

void RecFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  const long index = Enter(ctx, d, kCmdFillPath, path, ctm, nullptr);
  fz_fill_path(ctx, d->list, path, evenOdd, ctm, cs, color, alpha, cp);
  if (index < 0) return;
  fz_path* volatile kept = nullptr;
  fz_try(ctx) kept = fz_keep_path(ctx, path);
  fz_catch(ctx) kept = nullptr;
  d->st->fillPath = kept;
  d->st->fillCtm = ctm;
  d->st->fillNumber = (*d->st->nodes)[index].m_nNodeNumber;
}

void RecStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdStrokePath, path, ctm, nullptr);
  fz_stroke_path(ctx, d->list, path, stroke, ctm, cs, color, alpha, cp);
}

void RecClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdClipPath, path, ctm, nullptr);
  fz_clip_path(ctx, d->list, path, evenOdd, ctm, scissor);
}

void RecClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdClipStrokePath, path, ctm, nullptr);
  fz_clip_stroke_path(ctx, d->list, path, stroke, ctm, scissor);
}

void RecFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  const long index = Enter(ctx, d, kCmdFillText, nullptr, ctm, text);
  fz_fill_text(ctx, d->list, text, ctm, cs, color, alpha, cp);
  if (index < 0) return;
  d->st->fillText = fz_keep_text(ctx, text);
  d->st->fillTextIndex = static_cast<size_t>(index);
}

void RecStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdStrokeText, nullptr, ctm, text);
  fz_stroke_text(ctx, d->list, text, stroke, ctm, cs, color, alpha, cp);
}

void RecClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdClipText, nullptr, ctm, text);
  fz_clip_text(ctx, d->list, text, ctm, scissor);
}

void RecClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdClipStrokeText, nullptr, ctm, text);
  fz_clip_stroke_text(ctx, d->list, text, stroke, ctm, scissor);
}

void RecIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdIgnoreText, nullptr, ctm, text);
  fz_ignore_text(ctx, d->list, text, ctm);
}

void RecFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdFillShade, nullptr, ctm, nullptr);
  fz_fill_shade(ctx, d->list, shade, ctm, alpha, cp);
}

void RecFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdFillImage, nullptr, ctm, nullptr);
  fz_fill_image(ctx, d->list, image, ctm, alpha, cp);
}

void RecFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdFillImageMask, nullptr, ctm, nullptr);
  fz_fill_image_mask(ctx, d->list, image, ctm, cs, color, alpha, cp);
}

void RecClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdClipImageMask, nullptr, ctm, nullptr);
  fz_clip_image_mask(ctx, d->list, image, ctm, scissor);
}

void RecPopClip(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdPopClip, nullptr, fz_identity, nullptr);
  fz_pop_clip(ctx, d->list);
}

void RecBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                  fz_color_params cp) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdBeginMask, nullptr, fz_identity, nullptr);
  fz_begin_mask(ctx, d->list, area, luminosity, cs, bc, cp);
}

void RecEndMask(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdEndMask, nullptr, fz_identity, nullptr);
  fz_end_mask(ctx, d->list);
}

void RecBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                   int blendmode, float alpha) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdBeginGroup, nullptr, fz_identity, nullptr);
  fz_begin_group(ctx, d->list, area, cs, isolated, knockout, blendmode, alpha);
}

void RecEndGroup(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdEndGroup, nullptr, fz_identity, nullptr);
  fz_end_group(ctx, d->list);
}

int RecBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                 int id) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdBeginTile, nullptr, ctm, nullptr);
  return fz_begin_tile_id(ctx, d->list, area, view, xstep, ystep, ctm, id);
}

void RecEndTile(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdEndTile, nullptr, fz_identity, nullptr);
  fz_end_tile(ctx, d->list);
}

void RecRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdRenderFlags, nullptr, fz_identity, nullptr);
  fz_render_flags(ctx, d->list, set, clear);
}

void RecSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdDefaultColorspaces, nullptr, fz_identity, nullptr);
  fz_set_default_colorspaces(ctx, d->list, dcs);
}

void RecBeginLayer(fz_context* ctx, fz_device* dev, const char* name) {
  CRecorderDevice* d = Rec(dev);
  ++d->st->layers;
  Enter(ctx, d, kCmdBeginLayer, nullptr, fz_identity, nullptr);
  fz_begin_layer(ctx, d->list, name);
}

void RecEndLayer(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  Enter(ctx, d, kCmdEndLayer, nullptr, fz_identity, nullptr);
  fz_end_layer(ctx, d->list);
}

void RecDrop(fz_context* ctx, fz_device* dev) {
  CRecorderDevice* d = Rec(dev);
  fz_drop_path(ctx, d->st->fillPath);
  d->st->fillPath = nullptr;
  fz_drop_text(ctx, d->st->fillText);
  d->st->fillText = nullptr;
}

fz_device* NewRecorderDevice(fz_context* ctx, fz_device* list, CRecorderState* st) {
  CRecorderDevice* d = fz_new_derived_device(ctx, CRecorderDevice);
  d->list = list;
  d->st = st;
  d->base.drop_device = RecDrop;
  d->base.fill_path = RecFillPath;
  d->base.stroke_path = RecStrokePath;
  d->base.clip_path = RecClipPath;
  d->base.clip_stroke_path = RecClipStrokePath;
  d->base.fill_text = RecFillText;
  d->base.stroke_text = RecStrokeText;
  d->base.clip_text = RecClipText;
  d->base.clip_stroke_text = RecClipStrokeText;
  d->base.ignore_text = RecIgnoreText;
  d->base.fill_shade = RecFillShade;
  d->base.fill_image = RecFillImage;
  d->base.fill_image_mask = RecFillImageMask;
  d->base.clip_image_mask = RecClipImageMask;
  d->base.pop_clip = RecPopClip;
  d->base.begin_mask = RecBeginMask;
  d->base.end_mask = RecEndMask;
  d->base.begin_group = RecBeginGroup;
  d->base.end_group = RecEndGroup;
  d->base.begin_tile = RecBeginTile;
  d->base.end_tile = RecEndTile;
  d->base.render_flags = RecRenderFlags;
  d->base.set_default_colorspaces = RecSetDefaultColorspaces;
  d->base.begin_layer = RecBeginLayer;
  d->base.end_layer = RecEndLayer;
  return &d->base;
}

// Closes the devices of a recording that MuPDF gave up part way; false when even that fails.
bool CloseAfterError(fz_context* ctx, fz_device* recorder, fz_device* listDev) {
  volatile bool ok = true;
  fz_try(ctx) {
    fz_close_device(ctx, recorder);
    fz_close_device(ctx, listDev);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Runs one window of the page into the recorder: clipped to its slot, through a window device that
// passes on what falls into the slot, under the window's matrix. False when MuPDF gave up part way
// (what was recorded stays, and the window's clip is closed); *noMemory tells that memory ran out.
bool RunWindow(fz_context* ctx, fz_page* page, fz_device* recorder, const CPageWindow* w, fz_cookie* cookie,
               bool* noMemory) {
  fz_path* volatile path = nullptr;
  fz_device* volatile dev = nullptr;
  volatile bool clipped = false;
  volatile bool ok = true;
  fz_try(ctx) {
    path = fz_new_path(ctx);
    fz_rectto(ctx, path, w->m_rcSlot.x0, w->m_rcSlot.y0, w->m_rcSlot.x1, w->m_rcSlot.y1);
    fz_clip_path(ctx, recorder, path, 0, fz_identity, w->m_rcSlot);
    clipped = true;
    dev = NewWindowDevice(ctx, recorder, w->m_rcSlot);
    fz_run_page(ctx, page, dev, w->m_ctm, cookie);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_path(ctx, path);
  }
  fz_catch(ctx) {
    ok = false;
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) *noMemory = true;
  }
  if (clipped) {
    fz_try(ctx) fz_pop_clip(ctx, recorder);
    fz_catch(ctx) ok = false;
  }
  return ok;
}

// Runs the page through the recorder into a new display list, the list bounded by `bounds`: once
// under ctm, or, when windows is not null, once per window (see RunWindow). On success *listOut
// owns the list. When MuPDF fails part way (an object it cannot read, a run stopped by its budget)
// the list keeps what was recorded before, as MuPDF's own viewers keep it; *partial tells so, and
// *noMemory when memory ran out (the rest of the page is lost, not one object).
int RunPageIntoList(fz_context* ctx, fz_page* page, CRecorderState* st, fz_cookie* cookie, fz_matrix ctm, fz_rect bounds,
                    const std::vector<CPageWindow>* windows, fz_display_list** listOut, bool* partial, bool* noMemory) {
  fz_display_list* volatile list = nullptr;
  fz_device* volatile listDev = nullptr;
  fz_device* volatile recorder = nullptr;
  volatile int rc = kCaptureOk;
  volatile bool running = false;
  volatile bool windowFailed = false;
  *partial = false;
  fz_try(ctx) {
    list = fz_new_display_list(ctx, bounds);
    listDev = fz_new_list_device(ctx, list);
    recorder = NewRecorderDevice(ctx, listDev, st);
    running = true;
    if (!windows) {
      fz_run_page(ctx, page, recorder, ctm, cookie);
    } else {
      for (size_t i = 0; i < windows->size() && !(cookie && cookie->abort); ++i)
        if (!RunWindow(ctx, page, recorder, &(*windows)[i], cookie, noMemory)) windowFailed = true;
    }
    running = false;
    fz_close_device(ctx, recorder);
    fz_close_device(ctx, listDev);
  }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) *noMemory = true;
    if (running && CloseAfterError(ctx, recorder, listDev)) {
      *partial = true;
    } else {
      fz_drop_display_list(ctx, list);
      list = nullptr;
      rc = kCaptureMuPdfError;
    }
  }
  fz_drop_device(ctx, recorder);
  fz_drop_device(ctx, listDev);
  if (windowFailed || (cookie && (cookie->abort || cookie->errors > 0))) *partial = true;
  *listOut = list;
  return rc;
}

bool BoundPage(fz_context* ctx, fz_page* page, fz_rect* bounds) {
  volatile bool ok = true;
  fz_try(ctx) *bounds = fz_bound_page(ctx, page);
  fz_catch(ctx) ok = false;
  return ok;
}

// The area the list draws on (empty when it draws nothing, or when it cannot be measured).
fz_rect DrawnArea(fz_context* ctx, fz_display_list* list) {
  fz_rect area = fz_empty_rect;
  fz_device* volatile dev = nullptr;
  fz_try(ctx) {
    dev = fz_new_bbox_device(ctx, &area);
    fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) area = fz_empty_rect;
  return area;
}

// The window, on one axis of a page running from a0 to a1, that keeps what is drawn from c0 to c1
// in at most `side` points: from the page's own start when that holds it, else from a little before
// the drawing, to a little after the drawing. False when the drawing is longer than `side`.
bool WindowSpan(float a0, float a1, float c0, float c1, float side, float* start, float* end) {
  *start = a0;
  *end = std::min(a1, a0 + side);
  if (!(c1 > c0)) return true;  // nothing drawn
  c0 = std::max(c0, a0);
  c1 = std::min(c1, a1);
  if (!(c1 > c0)) return true;
  if (c1 - c0 > side) return false;
  const float margin = std::min(36.0f, side - (c1 - c0));
  if (c1 > a0 + side) *start = std::max(a0, c0 - margin);
  *end = std::min({a1, c1 + margin, *start + side});
  return true;
}

// One run of the page into out (once per window when windows is not null), its budget's run around
// it. *aborted tells that the run was stopped from outside the page (cancelled, out of time, too
// large), *noMemory that memory ran out part way (see RunPageIntoList).
int RecordOnce(fz_context* ctx, fz_page* page, CCaptureContext& cc, fz_matrix ctm, fz_rect bounds, CPageRecording& out,
               fz_display_list** list, bool* aborted, bool* noMemory, const std::vector<CPageWindow>* windows = nullptr) {
  out.m_vecNodes.clear();
  CRecorderState st;
  st.cc = &cc;
  st.nodes = &out.m_vecNodes;
  fz_cookie* cookie = cc.m_pBudget ? cc.m_pBudget->BeginRun(ctx) : nullptr;
  bool partial = false;
  *noMemory = false;
  int rc = RunPageIntoList(ctx, page, &st, cookie, ctm, bounds, windows, list, &partial, noMemory);
  if (cc.m_pBudget) cc.m_pBudget->EndRun();
  *aborted = cookie && cookie->abort && !(cc.m_pBudget && cc.m_pBudget->Bounded() != nsMuLimits::EStop::None);
  out.m_bPartial = partial;
  out.m_bMarkedContent = st.layers > 0;
  if (rc == kCaptureOk && st.failed) {
    fz_drop_display_list(ctx, *list);
    *list = nullptr;
    rc = kCaptureNoMemory;
  }
  return rc;
}

}  // namespace

int RecordPage(const CCaptureLock&, fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageRecording& out) {
  out.Release();
  if (!ctx || !page) return kCaptureBadInput;
  fz_rect bounds{0, 0, 0, 0};
  if (!BoundPage(ctx, page, &bounds)) return kCaptureMuPdfError;
  // The font descriptors stay loaded (and so keep their rewritten tables) until the page has run.
  CPageFontFix fonts(ctx);
  ApplyPageGlyphNames(ctx, page, cc, fonts);
  fz_display_list* list = nullptr;
  bool aborted = false, noMemory = false;
  int rc = RecordOnce(ctx, page, cc, fz_identity, bounds, out, &list, &aborted, &noMemory);
  // MuPDF gave up on the rest of the content at an object it could not read (an image that does
  // not decode, a glyph that draws itself until MuPDF's error stack overflows): that object is left
  // out and the page is read again.
  if (rc == kCaptureOk && out.m_bPartial && !aborted && nsMuLimits::LeaveOutUnreadableObjects(ctx, page) > 0) {
    fz_drop_display_list(ctx, list);
    list = nullptr;
    rc = RecordOnce(ctx, page, cc, fz_identity, bounds, out, &list, &aborted, &noMemory);
  }
  // Content that went beyond what MuPDF's interpreter may nest or raise, or a run cut by its time
  // or operations (the budget says which), is not read in part.
  const auto bounded = [&cc] { return cc.m_pBudget && cc.m_pBudget->Failure() != nsMuLimits::EStop::None; };
  if (rc == kCaptureOk && bounded()) {
    fz_drop_display_list(ctx, list);
    list = nullptr;
    rc = kCaptureMuPdfError;
  }
  // A page larger than a PDF page can be is read in a window of at most the largest size that holds
  // what it draws, or else its text; or, when its text spreads further, in windows over its text
  // (see PageWindows.h). The coordinates are taken from each window's corner, so they keep their
  // precision. When not all of its text can be kept, the page is cropped.
  bool cropped = false;
  fz_matrix runCtm = fz_identity;  // the matrix of the one run the list holds (none when windowed)
  bool windowed = false;
  const float side = nsMuLimits::kMaxPageSidePts * std::max(nsMuLimits::PageUserUnit(ctx, page), 1.0f);
  if (rc == kCaptureOk && !aborted && (bounds.x1 - bounds.x0 > side || bounds.y1 - bounds.y0 > side)) {
    const int64_t operations = cc.m_pBudget ? cc.m_pBudget->Cookie()->progress : 0;
    const fz_rect drawn = DrawnArea(ctx, list);
    CPageText text;
    const bool measured = MeasurePageText(ctx, list, bounds, &text);
    fz_drop_display_list(ctx, list);
    list = nullptr;
    fz_rect textArea = fz_empty_rect;
    bool smallText = false;
    for (const CTextRun& r : text.m_vecRuns) {
      textArea = fz_union_rect(textArea, r.m_rcBox);
      smallText = smallText || r.m_fMinSize < kMinWindowTextPts;
    }
    fz_rect window = bounds;
    auto fits = [&](fz_rect area) {
      return WindowSpan(bounds.x0, bounds.x1, area.x0, area.x1, side, &window.x0, &window.x1) &&
             WindowSpan(bounds.y0, bounds.y1, area.y0, area.y1, side, &window.y0, &window.y1);
    };
    // One window over what the page draws when it has no text; over what it draws, or else over its
    // text, when its text is of a size to keep and the window's corner lies where a float places
    // text to a point (further out, the windows below have margins for it).
    const bool noText = measured && text.m_vecRuns.empty() && !text.m_bImprecise;
    const bool plain = measured && !noText && !text.m_bImprecise && !smallText && PlacesToAPoint(bounds);
    CWindowPlan plan;
    if ((noText && fits(drawn)) || (plain && (fits(fz_union_rect(drawn, textArea)) || fits(textArea)))) {
      bounds = fz_rect{0, 0, window.x1 - window.x0, window.y1 - window.y0};
      runCtm = fz_translate(-window.x0, -window.y0);
      rc = RecordOnce(ctx, page, cc, runCtm, bounds, out, &list, &aborted, &noMemory);
    } else if (measured && PlanPageWindows(text, bounds, side, &plan) &&
               static_cast<int64_t>(plan.m_vecWindows.size()) * std::max<int64_t>(operations, 1) <=
                   nsMuLimits::kRunOperations) {
      bounds = plan.m_rcBounds;
      windowed = true;
      rc = RecordOnce(ctx, page, cc, fz_identity, bounds, out, &list, &aborted, &noMemory, &plan.m_vecWindows);
    } else {
      // What is kept of the page is its top left corner of the largest size.
      cropped = true;
      const fz_matrix corner = fz_translate(-bounds.x0, -bounds.y0);
      runCtm = corner;
      bounds = fz_rect{0, 0, std::min(bounds.x1 - bounds.x0, side), std::min(bounds.y1 - bounds.y0, side)};
      rc = RecordOnce(ctx, page, cc, corner, bounds, out, &list, &aborted, &noMemory);
    }
  }
  // Memory that ran out part way cut the rest of the page, not one object: the page is not read
  // in part.
  if (rc == kCaptureOk && (noMemory || bounded())) {
    fz_drop_display_list(ctx, list);
    list = nullptr;
    rc = bounded() ? kCaptureMuPdfError : kCaptureNoMemory;
  }
  if (rc != kCaptureOk) {
    out.m_vecNodes.clear();
    return rc;
  }
  out.m_pCtx = ctx;
  out.m_pList = list;
  out.m_rcBounds = bounds;
  out.m_bUnreadable = out.m_bPartial && !aborted;
  out.m_bCropped = cropped;
  out.m_vecNamesDecodedFonts.swap(fonts.m_vecDecoded);
  out.m_vecPdfWidthFonts.swap(fonts.m_vecSimple);
  out.m_vecMissingGlyphWidths.swap(fonts.m_vecMissingWidths);
  out.m_vecMappedText.swap(fonts.m_vecMappedText);
  out.m_vecGivenGlyphWidths.swap(fonts.m_vecGivenWidths);
  // The /ActualText sequences, looked for on pages with marked content, while the page's fonts are
  // still loaded. A page read in windows keeps its glyphs' own text.
  if (out.m_bMarkedContent && !windowed && !aborted) CollectActualText(ctx, page, runCtm, cc, out, out.m_actualText);
  return kCaptureOk;
}

}  // namespace nsPDFCapture
