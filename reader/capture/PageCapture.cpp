/*
 * Turns one recorded page into results by replaying it into MuPDF devices: once for its text, and
 * again to paint it into an RGB pixmap while noting what was painted. Each pass pairs a public
 * function, which checks input and prepares the shared context, with a helper that keeps MuPDF's
 * error handling inside and returns a code. The capture pass first fits the resolution to the
 * pixel limits, then hands the finished pixmap to an owner that drops it with its own context.
 */
#include "reader/capture/PageCapture.h"

#include <cmath>

#include "reader/capture/CaptureDevice.h"

namespace nsPDFCapture {

void CCapturePixmap::Release() {
  if (m_pCtx) fz_drop_pixmap(m_pCtx, m_pPixmap);
  m_pCtx = nullptr;
  m_pPixmap = nullptr;
}

// The old pixmap goes first, while m_pCtx is still the context it belongs to.
void CCapturePixmap::Reset(fz_context* ctx, fz_pixmap* pix) {
  Release();
  m_pCtx = ctx;
  m_pPixmap = pix;
}

int CCapturePixmap::Width() const { return m_pPixmap ? fz_pixmap_width(m_pCtx, m_pPixmap) : 0; }
int CCapturePixmap::Height() const { return m_pPixmap ? fz_pixmap_height(m_pCtx, m_pPixmap) : 0; }
int CCapturePixmap::Stride() const { return m_pPixmap ? fz_pixmap_stride(m_pCtx, m_pPixmap) : 0; }
const unsigned char* CCapturePixmap::Samples() const { return m_pPixmap ? fz_pixmap_samples(m_pCtx, m_pPixmap) : nullptr; }

void CCapturePixmap::Pixel(int x, int y, unsigned char rgb[3]) const {
  rgb[0] = rgb[1] = rgb[2] = 255;
  if (!m_pPixmap || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  const int n = fz_pixmap_components(m_pCtx, m_pPixmap);
  // With 3 components and a stride of 1800, pixel (2, 1) starts at byte 1 * 1800 + 2 * 3 = 1806.
  const unsigned char* p = Samples() + static_cast<size_t>(y) * static_cast<size_t>(Stride()) + static_cast<size_t>(x) * n;
  for (int i = 0; i < 3 && i < n; ++i) rgb[i] = p[i];
}

bool CapturePixelBox(fz_rect bounds, float* dpi, fz_irect* box) {
  // Written as !(> 0) so that a NaN resolution is refused too.
  if (!(*dpi > 0) || !std::isfinite(bounds.x0) || !std::isfinite(bounds.y0) || !std::isfinite(bounds.x1) ||
      !std::isfinite(bounds.y1) || fz_is_infinite_rect(bounds))
    return false;
  // Rounding to whole pixels can leave a shrunken box still over a limit, hence several attempts.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const float zoom = *dpi / 72.0f;
    *box = fz_round_rect(fz_transform_rect(bounds, fz_scale(zoom, zoom)));
    const int64_t w = static_cast<int64_t>(box->x1) - box->x0, h = static_cast<int64_t>(box->y1) - box->y0;
    if (w <= 0 || h <= 0) return false;
    if (w * h <= kMaxCapturePixels && w < 65536 && h < 65536) return true;
    // Area falls with the square of the scale: 16384 x 16384 is four times the limit, so the
    // factor is 0.5 * 0.99 = 0.495, giving about 8110 a side. The next line also caps the longer
    // side.
    const double shrink = std::sqrt(static_cast<double>(kMaxCapturePixels) / static_cast<double>(w * h)) * 0.99;
    *dpi = static_cast<float>(*dpi * std::min(shrink, 65535.0 / static_cast<double>(std::max(w, h))));
    if (!(*dpi > 0)) return false;
  }
  return false;
}

namespace {

int RunText(fz_context* ctx, const CPageRecording* rec, CCaptureContext* cc, CCapturedTextPage* page,
            CReplayStats* stats, bool* failed) {
  // volatile because these change inside fz_try and are read after a possible longjmp.
  fz_device* volatile dev = nullptr;
  volatile int rc = kCaptureOk;
  fz_try(ctx) {
    dev = NewCaptureTextDevice(ctx, page, cc, rec);
    rc = ReplayRecording(ctx, *rec, dev, fz_identity, *cc, stats);
    fz_close_device(ctx, dev);
    *failed = TextDeviceFailed(dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) rc = kCaptureMuPdfError;
  return rc;
}

int RunCapture(fz_context* ctx, const CPageRecording* rec, CCaptureContext* cc, CCaptureRecords* records, fz_irect box,
               float dpi, fz_pixmap** pixOut, CReplayStats* stats, bool* failed) {
  fz_pixmap* volatile pix = nullptr;
  fz_device* volatile dev = nullptr;
  volatile int rc = kCaptureOk;
  fz_try(ctx) {
    pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
    fz_clear_pixmap_with_value(ctx, pix, 255);
    dev = NewCaptureDevice(ctx, pix, cc, records, rec);
    // Must be the same zoom that CapturePixelBox used for box, or the page would not fit the
    // pixmap.
    rc = ReplayRecording(ctx, *rec, dev, fz_scale(dpi / 72.0f, dpi / 72.0f), *cc, stats);
    fz_close_device(ctx, dev);
    *failed = CaptureDeviceFailed(dev);
    stats->m_nErrors += CaptureDeviceDrawErrors(dev);
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, pix);
    pix = nullptr;
    rc = kCaptureMuPdfError;
  }
  *pixOut = pix;
  return rc;
}

}  // namespace

int RunTextPass(const CCaptureLock&, fz_context* ctx, const CPageRecording& rec, CCaptureContext& cc, CCapturedTextPage& page,
                CReplayStats* stats) {
  page = CCapturedTextPage();
  if (!ctx || rec.IsEmpty()) return kCaptureBadInput;
  page.m_rcBounds = CRectF{rec.m_rcBounds.x0, rec.m_rcBounds.y0, rec.m_rcBounds.x1, rec.m_rcBounds.y1};
  cc.m_nNextSpanId = 0;
  cc.m_bTextPass = 1;
  bool failed = false;
  // A MuPDF error comes back as a code, so the text-pass flag is cleared after a failure too.
  int rc = RunText(ctx, &rec, &cc, &page, stats, &failed);
  cc.m_bTextPass = 0;
  if (rc == kCaptureOk && failed) rc = kCaptureNoMemory;
  return rc;
}

int RunCapturePass(const CCaptureLock&, fz_context* ctx, const CPageRecording& rec, CCaptureContext& cc, CCaptureRecords* records,
                   CCapturePixmap& pixmap, CReplayStats* stats) {
  pixmap.Release();
  if (!ctx || rec.IsEmpty()) return kCaptureBadInput;
  float dpi = cc.m_fCaptureDpi;
  fz_irect box;
  if (!CapturePixelBox(rec.m_rcBounds, &dpi, &box)) return kCaptureBadInput;
  cc.m_fCaptureDpi = dpi;
  // RunCapture adds to stats without a null check.
  CReplayStats local;
  if (!stats) stats = &local;
  fz_pixmap* pix = nullptr;
  bool failed = false;
  int rc = RunCapture(ctx, &rec, &cc, records, box, dpi, &pix, stats, &failed);
  if (rc != kCaptureOk) return rc;
  // Handed over even when memory ran out, so the caller gets the pixmap along with
  // kCaptureNoMemory.
  pixmap.Reset(ctx, pix);
  return failed ? kCaptureNoMemory : kCaptureOk;
}

}  // namespace nsPDFCapture
