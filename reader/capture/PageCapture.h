// The page capture as the page conversion calls it:
//
//   CCaptureLock lock;                                  // one capture at a time in the process
//   CPageRecording rec;
//   RecordPage(lock, ctx, page, cc, rec);               // display list + node table
//   CCapturedTextPage text;
//   RunTextPass(lock, ctx, rec, cc, text);              // spans with ids, ordinals, duplicates
//   cc.m_nPaintMode = 0;
//   cc.ClearPassRegistries();
//   CCaptureRecords records; CCapturePixmap pix;
//   RunCapturePass(lock, ctx, rec, cc, &records, pix);  // paths, images, clipped glyphs; no text
//
// Later renders of the same recording (without consumed shapes: sort the skip registry, set
// m_bSkipListOff = 0; with text: m_nPaintMode = 1) call RunCapturePass again, with or without
// records.
#pragma once

#include <utility>

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/MuLimits.h"
#include "reader/capture/CaptureContext.h"
#include "reader/capture/CaptureRecords.h"
#include "reader/capture/ListRecorder.h"
#include "reader/capture/ReplayTracker.h"
#include "reader/capture/TextDevice.h"

namespace nsPDFCapture {

// Gives the capture context a budget for as long as it lives: every recording and replay of the
// page then runs with its cookie, bounded in time and size and stopped by the cancel flag.
class CPageBudgetScope {
 public:
  CPageBudgetScope(CCaptureContext& cc, const std::atomic<bool>* cancel, double seconds = nsMuLimits::kRunSeconds,
                   int operations = nsMuLimits::kRunOperations)
      : m_cc(cc), m_budget(cancel, seconds, operations) {
    m_cc.m_pBudget = &m_budget;
  }
  ~CPageBudgetScope() { m_cc.m_pBudget = nullptr; }
  CPageBudgetScope(const CPageBudgetScope&) = delete;
  CPageBudgetScope& operator=(const CPageBudgetScope&) = delete;
  bool Cancelled() const { return m_budget.Cancelled(); }
  // Why a run of the page read only part of it (see CRunBudget::Failure; None: none did): the page
  // then fails with StopReason's text.
  nsMuLimits::EStop Failure() const { return m_budget.Failure(); }

 private:
  CCaptureContext& m_cc;
  nsMuLimits::CRunBudget m_budget;
};

// Largest capture pixmap in pixels; a larger page is captured at a lower resolution.
inline constexpr int64_t kMaxCapturePixels = 64LL * 1024 * 1024;

// An RGB pixmap (no alpha) owned together with the context it was made in.
class CCapturePixmap {
 public:
  CCapturePixmap() = default;
  ~CCapturePixmap() { Release(); }
  CCapturePixmap(const CCapturePixmap&) = delete;
  CCapturePixmap& operator=(const CCapturePixmap&) = delete;
  CCapturePixmap(CCapturePixmap&& other) noexcept { *this = std::move(other); }
  CCapturePixmap& operator=(CCapturePixmap&& other) noexcept {
    if (this != &other) {
      Release();
      m_pCtx = other.m_pCtx;
      m_pPixmap = other.m_pPixmap;
      other.m_pCtx = nullptr;
      other.m_pPixmap = nullptr;
    }
    return *this;
  }

  void Release();
  void Reset(fz_context* ctx, fz_pixmap* pix);  // takes ownership
  fz_pixmap* Get() const { return m_pPixmap; }
  int Width() const;
  int Height() const;
  int Stride() const;
  const unsigned char* Samples() const;
  // The pixel (r, g, b) at x, y from the pixmap's top-left corner; white outside.
  void Pixel(int x, int y, unsigned char rgb[3]) const;

 private:
  fz_context* m_pCtx = nullptr;
  fz_pixmap* m_pPixmap = nullptr;
};

// Pixel box of the page at the given resolution, lowered when the page would exceed
// kMaxCapturePixels (*dpi then holds the resolution used). False for an unusable page box.
bool CapturePixelBox(fz_rect pageBounds, float* dpi, fz_irect* box);

// Text pass: replays rec (identity matrix, infinite scissor) into a new text page; sets the span
// counter to 0 and the text-pass flag around the replay.
int RunTextPass(const CCaptureLock& lock, fz_context* ctx, const CPageRecording& rec, CCaptureContext& cc, CCapturedTextPage& page,
                CReplayStats* stats = nullptr);

// Capture pass: replays rec into a new white RGB pixmap of the page at cc.m_fCaptureDpi (lowered
// and written back to cc when the page is too large), painting, and in capture mode recording
// into records (which may be null for renders whose records are not wanted). The skip registry
// and the paint mode of cc apply. The caller empties the drawn-rectangle and clipped-glyph
// registries before a recording pass (ClearPassRegistries).
int RunCapturePass(const CCaptureLock& lock, fz_context* ctx, const CPageRecording& rec, CCaptureContext& cc, CCaptureRecords* records,
                   CCapturePixmap& pixmap, CReplayStats* stats = nullptr);

}  // namespace nsPDFCapture
