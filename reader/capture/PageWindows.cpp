/*
 * Finds where a display list draws text, plans windows that pack those places into one page of
 * limited size, and makes the device that draws the page into one window. A measuring device takes
 * text calls and turns glyph cells into runs of page coordinates. The planner clips the runs to
 * the page, joins them into bands by height and into windows by width, then picks one scale for
 * all windows and lays them out from the origin. The window device later drops drawing that misses
 * its slot and hands on the rest. Failure is returned as false, since C++ exceptions must not
 * cross MuPDF's C frames.
 */
#include "reader/capture/PageWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace nsPDFCapture {

namespace {

// Text nearer to other text than this (or than three times its size) shares its window.
constexpr double kJoinGapPts = 360.0;
// Blank kept around the text of a window, in points of the page that is read (before the room
// left for the precision of the window's coordinates).
constexpr double kWindowMarginPts = 18.0;
// A glyph is imprecise when a float places it only to within this fraction of its size along its
// line (where glyphs then run into each other or apart), or within kLineTolerance of it across
// (where the line moves as a whole).
constexpr double kPlaceTolerance = 0.1;
constexpr double kLineTolerance = 0.5;
// Text matrices below this expansion, or that squeeze one of their axes below kCollapsedRatio of the
// other (a horizontal scale of 0, say), draw nothing.
constexpr float kCollapsedSize = 1e-6f;
// For example, axes of length 10 and 0.005 fail this ratio, as 0.005 is not above 0.01, although
// their expansion of about 0.22 is well above kCollapsedSize.
constexpr float kCollapsedRatio = 1e-3f;
// The cell of a glyph in text space, generous on every side so that accents and descenders stay
// in their window.
constexpr fz_rect kGlyphCell{-0.1f, -0.35f, 1.1f, 1.15f};

// The distance between a float of magnitude v and the next one.
double Ulp(double v) {
  // The spacing doubles at each power of two: at 8388608 it is 1, at 16777216 it is 2.
  const float f = static_cast<float>(std::fabs(v));
  // An infinite spacing lies above every finite limit, so a caller that compares it takes the
  // coordinate as unusable instead of computing with NaN.
  if (!std::isfinite(f)) return std::numeric_limits<double>::infinity();
  return static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity())) - f;
}

// ---- measuring ----

struct CMeasureDevice {
  // Must stay the first member: MuPDF hands the callbacks a pointer to it, and Measure casts that
  // pointer back to the whole struct.
  fz_device base;
  CPageText* out;
  fz_rect bounds;
  // Set when memory runs out. Later text is then ignored and MeasurePageText returns false.
  bool failed;
};

// The gap is tested on each axis by itself and the limit is included: with a reach of 24, a run
// ending at x 100 is still near a box starting at 124, provided the heights are near too.
bool Near(const fz_rect& run, const fz_rect& box, float reach) {
  return box.x0 <= run.x1 + reach && box.x1 >= run.x0 - reach && box.y0 <= run.y1 + reach && box.y1 >= run.y0 - reach;
}

// The float rectangle that holds x0..x1 x y0..y1, rounded outwards: far from the origin a glyph is
// narrower than the distance between two floats, and its box still has its extent.
fz_rect OutwardRect(double x0, double y0, double x1, double y1) {
  // The cast rounds to the nearest float, which may lie on the inner side of v; only then is it
  // moved one float further. For 16777217, which no float holds, down gives 16777216 and up gives
  // 16777218.
  auto down = [](double v) {
    const float f = static_cast<float>(v);
    return f > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
  };
  auto up = [](double v) {
    const float f = static_cast<float>(v);
    return f < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
  };
  return fz_make_rect(down(x0), down(y0), up(x1), up(y1));
}

// The cell of a glyph at the text-space origin (x, y) under the span's matrix trm and the device
// matrix ctm, worked out in double precision.
fz_rect GlyphBox(fz_matrix trm, fz_matrix ctm, float x, float y) {
  // The origin goes through ctm alone, while the cell below goes through the linear part of trm,
  // which already contains ctm. The e and f of trm are not used.
  const double px = static_cast<double>(x) * ctm.a + static_cast<double>(y) * ctm.c + ctm.e;
  const double py = static_cast<double>(x) * ctm.b + static_cast<double>(y) * ctm.d + ctm.f;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  // All four corners are needed, because rotation or skew can make any of them the outermost. With
  // trm {10, 0, 0, -10} and the origin at (100, 200), the box is about 99..111 by 188.5..203.5.
  for (const float cx : {kGlyphCell.x0, kGlyphCell.x1})
    for (const float cy : {kGlyphCell.y0, kGlyphCell.y1}) {
      const double gx = px + static_cast<double>(cx) * trm.a + static_cast<double>(cy) * trm.c;
      const double gy = py + static_cast<double>(cx) * trm.b + static_cast<double>(cy) * trm.d;
      x0 = std::min(x0, gx), x1 = std::max(x1, gx), y0 = std::min(y0, gy), y1 = std::max(y1, gy);
    }
  return OutwardRect(x0, y0, x1, y1);
}

// Whether a float places the glyph at (x, y) of text space, whose line runs along dir, too coarsely
// for a glyph of the given size (see kPlaceTolerance).
bool Imprecise(const fz_text_item& it, fz_point dir, float size) {
  const double length = std::hypot(dir.x, dir.y);
  // Without a direction there is no line to measure along, so the glyph counts as precise.
  if (!(length > 0)) return false;
  const double dx = std::fabs(dir.x) / length, dy = std::fabs(dir.y) / length;
  const double ux = Ulp(it.x), uy = Ulp(it.y);
  // The float spacing of x and y is projected along the line and across it. For horizontal text at
  // x = 16777216 the spacing is 2: at size 12 this exceeds 1.2 and is imprecise, at size 24 it
  // stays below 2.4. The same spacing in y is across the line, where size 12 allows 6.
  return ux * dx + uy * dy > kPlaceTolerance * size || ux * dy + uy * dx > kLineTolerance * size;
}

// Splits each span into runs by walking its glyphs in order and comparing each with the run being
// built. A glyph that returns to an earlier run opens a new one, which is harmless since the
// planner joins close runs again.
void MeasureText(fz_context*, CMeasureDevice* d, const fz_text* text, fz_matrix ctm) {
  for (const fz_text_span* span = text->head; span; span = span->next) {
    const fz_matrix trm = fz_concat(span->trm, ctm);
    const float size = fz_matrix_expansion(trm);
    // The size without ctm, because Imprecise compares it with the spacing of item coordinates,
    // which are in text space before ctm.
    const float userSize = fz_matrix_expansion(span->trm);
    const float along = std::hypot(trm.a, trm.b), across = std::hypot(trm.c, trm.d);
    // Written as negated comparisons so that a NaN size or axis is skipped as well.
    if (!(size > kCollapsedSize) || !std::isfinite(size) ||
        !(std::min(along, across) > kCollapsedRatio * std::max(along, across)))
      continue;
    // In vertical writing the line advances along the second axis of the matrix, so that axis is
    // the direction.
    const fz_point dir =
        span->wmode ? fz_make_point(span->trm.c, span->trm.d) : fz_make_point(span->trm.a, span->trm.b);
    CTextRun run;
    bool open = false;
    for (int k = 0; k < span->len; ++k) {
      const fz_text_item& it = span->items[k];
      if (it.gid < 0) continue;  // a further character of the glyph before
      const fz_rect box = GlyphBox(trm, ctm, it.x, it.y);
      // Comes before the precision test, so that a glyph outside the page cannot mark the whole
      // page as imprecise. A glyph partly inside keeps its full box here and is clipped in
      // PlanPageWindows.
      if (fz_is_empty_rect(fz_intersect_rect(box, d->bounds))) continue;
      if (Imprecise(it, dir, userSize)) d->out->m_bImprecise = true;
      // The reach is twice the glyph size, so ordinary word gaps stay in one run while a wide jump
      // starts another.
      if (open && Near(run.m_rcBox, box, 2 * size)) {
        run.m_rcBox = fz_union_rect(run.m_rcBox, box);
        run.m_fMinSize = std::min(run.m_fMinSize, size);
        run.m_fMaxSize = std::max(run.m_fMaxSize, size);
        continue;
      }
      if (open) d->out->m_vecRuns.push_back(run);
      run = CTextRun{box, size, size};
      open = true;
    }
    // The last run of a span is closed here, so no run extends over two spans, whose matrices may
    // differ.
    if (open) d->out->m_vecRuns.push_back(run);
  }
}

void Measure(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  auto* d = reinterpret_cast<CMeasureDevice*>(dev);
  if (d->failed) return;
  // The callers of this function are C code in MuPDF, through which an exception must not unwind.
  // It becomes a flag, and the list runs on without measuring more.
  try {
    MeasureText(ctx, d, text, ctm);
  } catch (const std::bad_alloc&) {
    d->failed = true;
  }
}

void MeasureFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                     float, fz_color_params) {
  Measure(ctx, dev, text, ctm);
}

void MeasureStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                       fz_colorspace*, const float*, float, fz_color_params) {
  Measure(ctx, dev, text, ctm);
}

// Text used as a clip counts like painted text, as what is drawn through it shows its shapes. The
// scissor is not used; bounds alone limit what is measured.
void MeasureClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  Measure(ctx, dev, text, ctm);
}

void MeasureClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                           fz_rect) {
  Measure(ctx, dev, text, ctm);
}

// ---- planning ----

struct CSpan {
  // An interval on either axis; size is the largest glyph size in it and widens the gap that Join
  // bridges.
  double lo, hi, size;
};

// The fixed gap holds up to size 120; size 200 gives 600.
double JoinGap(double size) { return std::max(kJoinGapPts, 3.0 * size); }

// Joins intervals (sorted by lo) that lie within the join gap of each other.
std::vector<CSpan> Join(const std::vector<CSpan>& sorted) {
  std::vector<CSpan> out;
  for (const CSpan& s : sorted) {
    // As the input is sorted by lo, only the last interval can still be reached. At size 12,
    // 0..100 and 400..500 join, since 400 is within 460, while a next one at 900 lies beyond 860
    // and starts anew.
    if (!out.empty() && s.lo <= out.back().hi + JoinGap(std::max(out.back().size, s.size))) {
      // An interval may lie wholly inside the one before, so the end must not move back.
      out.back().hi = std::max(out.back().hi, s.hi);
      out.back().size = std::max(out.back().size, s.size);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

struct CBand {
  CSpan y;
  std::vector<CSpan> x;  // its windows, left to right
};

}  // namespace

bool MeasurePageText(fz_context* ctx, fz_display_list* list, fz_rect bounds, CPageText* out) {
  *out = CPageText();
  // Volatile because fz_try leaves by longjmp, after which a plain local changed inside the block
  // has no reliable value.
  fz_device* volatile dev = nullptr;
  volatile bool ok = true;
  fz_try(ctx) {
    // The derived device starts zeroed, and MuPDF skips callbacks that are null, so only the four
    // text calls set below do any work.
    CMeasureDevice* d = fz_new_derived_device(ctx, CMeasureDevice);
    dev = &d->base;
    d->out = out;
    d->bounds = bounds;
    d->failed = false;
    d->base.fill_text = MeasureFillText;
    d->base.stroke_text = MeasureStrokeText;
    d->base.clip_text = MeasureClipText;
    d->base.clip_stroke_text = MeasureClipStrokeText;
    fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, dev);
    // Must be read here, since the drop below frees d.
    ok = !d->failed;
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) ok = false;
  return ok;
}

bool PlacesToAPoint(fz_rect bounds) {
  // The coordinate farthest from 0 has the widest spacing and decides for the page: 16777215 still
  // passes with a spacing of 1, 16777216 fails with 2.
  return Ulp(std::max({std::fabs(bounds.x0), std::fabs(bounds.x1), std::fabs(bounds.y0), std::fabs(bounds.y1)})) <= 1.0;
}

// Works in page points until the bands and windows are known, then finds a scale at which they fit
// together with their margins, and only then fills the plan.
bool PlanPageWindows(const CPageText& text, fz_rect bounds, float side, CWindowPlan* plan) {
  *plan = CWindowPlan();
  if (text.m_bImprecise || text.m_vecRuns.empty() || !(side > 0)) return false;
  try {
    // Runs within the page, sorted from the top.
    std::vector<CTextRun> runs;
    double minSize = std::numeric_limits<double>::infinity();
    for (const CTextRun& r : text.m_vecRuns) {
      // Clipping keeps a glyph that sticks out of the page from widening a window, and runs left
      // without area count neither for the layout nor for minSize.
      const fz_rect box = fz_intersect_rect(r.m_rcBox, bounds);
      if (fz_is_empty_rect(box)) continue;
      runs.push_back(CTextRun{box, r.m_fMinSize, r.m_fMaxSize});
      minSize = std::min(minSize, static_cast<double>(r.m_fMinSize));
    }
    if (runs.empty() || !(minSize > 0)) return false;
    // Both Join over the heights and the walk that assigns runs to bands depend on this order.
    std::sort(runs.begin(), runs.end(),
              [](const CTextRun& a, const CTextRun& b) { return a.m_rcBox.y0 < b.m_rcBox.y0; });

    // Bands of text whose heights lie near each other; each band's windows from its runs' widths.
    std::vector<CSpan> ys;
    for (const CTextRun& r : runs) ys.push_back({r.m_rcBox.y0, r.m_rcBox.y1, r.m_fMaxSize});
    std::vector<CBand> bands;
    for (const CSpan& y : Join(ys)) bands.push_back(CBand{y, {}});
    size_t windows = 0;
    {
      // The index cannot pass the last band: each run's height went into some band, so there is a
      // band whose end is not above the run's top.
      size_t b = 0;
      std::vector<std::vector<CSpan>> xs(bands.size());
      for (const CTextRun& r : runs) {
        while (r.m_rcBox.y0 > bands[b].y.hi) ++b;  // runs and bands both go down the page
        xs[b].push_back({r.m_rcBox.x0, r.m_rcBox.x1, r.m_fMaxSize});
      }
      for (size_t i = 0; i < bands.size(); ++i) {
        // The runs arrive sorted by height, but Join needs them by their left edge.
        std::sort(xs[i].begin(), xs[i].end(), [](const CSpan& a, const CSpan& c) { return a.lo < c.lo; });
        bands[i].x = Join(xs[i]);
        windows += bands[i].x.size();
      }
    }
    if (windows > static_cast<size_t>(kMaxPageWindows)) return false;

    // The scale: 1, or larger for text below the smallest kept size, or smaller to fit the page.
    const double reach =
        std::max({std::fabs(bounds.x0), std::fabs(bounds.x1), std::fabs(bounds.y0), std::fabs(bounds.y1)});
    // The offsets in m_ctm can be as large as the scaled page coordinate plus side, and rounding
    // them to float shifts the text by up to that spacing. With a scale of 1, a reach of 20000000
    // and a side of 14400 the spacing is 2, so the margin is 20.
    auto margin = [&](double s) { return kWindowMarginPts + Ulp(s * reach + side); };
    // The largest scale at which the widest band and the stack of all bands fit. Margins are in
    // drawn points and do not shrink, so they are taken off first. With side 14400, m 18 and two
    // windows 10000 and 12000 wide in a band, 14328 / 22000 gives about 0.651.
    auto fitScale = [&](double m) {
      double fit = std::numeric_limits<double>::infinity();
      double heights = 0;
      for (const CBand& band : bands) {
        heights += band.y.hi - band.y.lo;
        double widths = 0;
        for (const CSpan& x : band.x) widths += x.hi - x.lo;
        const double room = side - 2 * m * static_cast<double>(band.x.size());
        // The margins alone fill the page. A scale of 0 is then refused after the loop.
        if (room <= 0) return 0.0;
        if (widths > 0) fit = std::min(fit, room / widths);
      }
      const double room = side - 2 * m * static_cast<double>(bands.size());
      if (room <= 0) return 0.0;
      if (heights > 0) fit = std::min(fit, room / heights);
      return fit;
    };
    // A smallest text of 0.1 asks for a scale of 80; the loop below lowers that if the windows do
    // not fit.
    double scale = minSize >= kMinWindowTextPts ? 1.0 : kSmallTextDrawnPts / minSize;
    double m = margin(scale);
    // Margin and scale depend on each other, so they are settled in turns. The factor 0.999 leaves
    // slack for rounding, and the count bounds the work; the size check after the layout covers a
    // loop that ends without a fit.
    for (int attempt = 0; attempt < 8; ++attempt) {
      const double fit = fitScale(m);
      if (scale <= fit) break;
      scale = fit * 0.999;
      m = margin(scale);
    }
    // Shrinking may cost the smallest text: 0.7 drawn at 0.65 is 0.455, below the limit, so the
    // page is refused.
    if (!(scale > 0) || !std::isfinite(scale) || scale * minSize < kMinWindowTextPts) return false;

    // The windows, band under band, left to right in a band.
    double y = 0, width = 0;
    for (const CBand& band : bands) {
      const double height = scale * (band.y.hi - band.y.lo) + 2 * m;
      double x = 0;
      for (const CSpan& span : band.x) {
        const double w = scale * (span.hi - span.lo) + 2 * m;
        CPageWindow win;
        // Slots touch each other without gaps; the blank between texts is the margin inside each
        // slot. All slots of a band share its height.
        win.m_rcSlot = fz_make_rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                                    static_cast<float>(y + height));
        // Maps the window's top left text corner to (x + m, y + m). With a scale of 1 and m 18, a
        // first window starting at (30000, 50000) gets the offsets -29982 and -49982, which puts
        // that corner at (18, 18).
        win.m_ctm = fz_make_matrix(static_cast<float>(scale), 0, 0, static_cast<float>(scale),
                                   static_cast<float>(x + m - scale * span.lo),
                                   static_cast<float>(y + m - scale * band.y.lo));
        plan->m_vecWindows.push_back(win);
        x += w;
      }
      width = std::max(width, x);
      y += height;
    }
    // Checked on the sums in double precision; windows already added are cleared so that false
    // comes with an empty plan.
    if (width > side || y > side) {
      *plan = CWindowPlan();
      return false;
    }
    plan->m_rcBounds = fz_make_rect(0, 0, static_cast<float>(width), static_cast<float>(y));
    plan->m_fScale = static_cast<float>(scale);
    return true;
  } catch (const std::bad_alloc&) {
    *plan = CWindowPlan();
    return false;
  }
}

// ---- the window device ----

namespace {

struct CWindowDevice {
  // First member for the same reason as in CMeasureDevice: Win casts the base pointer back.
  fz_device base;
  // Borrowed: no reference is taken, and closing or dropping this device does not close the
  // target.
  fz_device* target;
  fz_rect slot;
};

CWindowDevice* Win(fz_device* dev) { return reinterpret_cast<CWindowDevice*>(dev); }

// The box is in the target's coordinates, like the slot. One that only shares an edge with the
// slot misses it.
bool Misses(CWindowDevice* d, fz_rect box) { return fz_is_empty_rect(fz_intersect_rect(box, d->slot)); }

void WinFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_bound_path(ctx, path, nullptr, ctm))) return;
  fz_fill_path(ctx, d->target, path, evenOdd, ctm, cs, color, alpha, cp);
}

void WinStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  // The stroke state widens the box, so a thick line whose centre lies outside the slot is kept
  // when its edge reaches in.
  if (Misses(d, fz_bound_path(ctx, path, stroke, ctm))) return;
  fz_stroke_path(ctx, d->target, path, stroke, ctm, cs, color, alpha, cp);
}

void WinClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor) {
  // Passed on without a test, since a later pop_clip carries nothing that tells which clip it
  // ends.
  fz_clip_path(ctx, Win(dev)->target, path, evenOdd, ctm, scissor);
}

void WinClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, Win(dev)->target, path, stroke, ctm, scissor);
}

void WinFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_bound_text(ctx, text, nullptr, ctm))) return;
  fz_fill_text(ctx, d->target, text, ctm, cs, color, alpha, cp);
}

void WinStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                   fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_bound_text(ctx, text, stroke, ctm))) return;
  fz_stroke_text(ctx, d->target, text, stroke, ctm, cs, color, alpha, cp);
}

void WinClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, Win(dev)->target, text, ctm, scissor);
}

void WinClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, Win(dev)->target, text, stroke, ctm, scissor);
}

// Invisible text does not shape the windows, as the measuring device has no callback for it, but
// what falls into a slot is still passed on.
void WinIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_bound_text(ctx, text, nullptr, ctm))) return;
  fz_ignore_text(ctx, d->target, text, ctm);
}

void WinFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_bound_shade(ctx, shade, ctm))) return;
  fz_fill_shade(ctx, d->target, shade, ctm, alpha, cp);
}

void WinFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  // An image fills the unit square under its matrix, so that square gives its box.
  if (Misses(d, fz_transform_rect(fz_unit_rect, ctm))) return;
  fz_fill_image(ctx, d->target, image, ctm, alpha, cp);
}

void WinFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params cp) {
  CWindowDevice* d = Win(dev);
  if (Misses(d, fz_transform_rect(fz_unit_rect, ctm))) return;
  fz_fill_image_mask(ctx, d->target, image, ctm, cs, color, alpha, cp);
}

void WinClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  fz_clip_image_mask(ctx, Win(dev)->target, image, ctm, scissor);
}

void WinPopClip(fz_context* ctx, fz_device* dev) { fz_pop_clip(ctx, Win(dev)->target); }

void WinBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                  fz_color_params cp) {
  fz_begin_mask(ctx, Win(dev)->target, area, luminosity, cs, bc, cp);
}

void WinEndMask(fz_context* ctx, fz_device* dev) { fz_end_mask(ctx, Win(dev)->target); }

void WinBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                   int blendmode, float alpha) {
  fz_begin_group(ctx, Win(dev)->target, area, cs, isolated, knockout, blendmode, alpha);
}

void WinEndGroup(fz_context* ctx, fz_device* dev) { fz_end_group(ctx, Win(dev)->target); }

int WinBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
                 int id) {
  // The result must reach the caller: a nonzero value tells the list player that the target has
  // the tile cached, and it then skips the tile's contents.
  return fz_begin_tile_id(ctx, Win(dev)->target, area, view, xstep, ystep, ctm, id);
}

void WinEndTile(fz_context* ctx, fz_device* dev) { fz_end_tile(ctx, Win(dev)->target); }

void WinRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  fz_render_flags(ctx, Win(dev)->target, set, clear);
}

void WinSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* dcs) {
  fz_set_default_colorspaces(ctx, Win(dev)->target, dcs);
}

void WinBeginLayer(fz_context* ctx, fz_device* dev, const char* name) { fz_begin_layer(ctx, Win(dev)->target, name); }

void WinEndLayer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, Win(dev)->target); }

}  // namespace

// The slot must be the one whose m_ctm the list is run under, because boxes are compared after the
// matrix is applied. The target must outlive the device.
fz_device* NewWindowDevice(fz_context* ctx, fz_device* target, fz_rect slot) {
  CWindowDevice* d = fz_new_derived_device(ctx, CWindowDevice);
  d->target = target;
  d->slot = slot;
  d->base.fill_path = WinFillPath;
  d->base.stroke_path = WinStrokePath;
  d->base.clip_path = WinClipPath;
  d->base.clip_stroke_path = WinClipStrokePath;
  d->base.fill_text = WinFillText;
  d->base.stroke_text = WinStrokeText;
  d->base.clip_text = WinClipText;
  d->base.clip_stroke_text = WinClipStrokeText;
  d->base.ignore_text = WinIgnoreText;
  d->base.fill_shade = WinFillShade;
  d->base.fill_image = WinFillImage;
  d->base.fill_image_mask = WinFillImageMask;
  d->base.clip_image_mask = WinClipImageMask;
  d->base.pop_clip = WinPopClip;
  d->base.begin_mask = WinBeginMask;
  d->base.end_mask = WinEndMask;
  d->base.begin_group = WinBeginGroup;
  d->base.end_group = WinEndGroup;
  d->base.begin_tile = WinBeginTile;
  d->base.end_tile = WinEndTile;
  d->base.render_flags = WinRenderFlags;
  d->base.set_default_colorspaces = WinSetDefaultColorspaces;
  d->base.begin_layer = WinBeginLayer;
  d->base.end_layer = WinEndLayer;
  return &d->base;
}

}  // namespace nsPDFCapture
