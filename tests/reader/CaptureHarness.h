// Opens a PDF file and runs the page capture on one page: the recording, the text pass and the
// capture pass, keeping everything for the test to inspect.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/capture/PageCapture.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace brisktest {

class CaptureHarness {
 public:
  explicit CaptureHarness(const std::string& file, const char* password = nullptr) {
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!m_ctx) return;
    fz_document* volatile doc = nullptr;
    volatile int pages = -1;
    fz_try(m_ctx) {
      fz_register_document_handlers(m_ctx);
      doc = fz_open_document(m_ctx, file.c_str());
      if (!fz_needs_password(m_ctx, doc) || fz_authenticate_password(m_ctx, doc, password ? password : ""))
        pages = fz_count_pages(m_ctx, doc);
    }
    fz_catch(m_ctx) pages = -1;
    m_doc = doc;
    m_pages = pages;
    cc.ResetForDocument();
  }
  ~CaptureHarness() {
    ReleasePage();
    if (m_ctx) {
      fz_drop_document(m_ctx, m_doc);
      fz_drop_context(m_ctx);
    }
  }
  CaptureHarness(const CaptureHarness&) = delete;
  CaptureHarness& operator=(const CaptureHarness&) = delete;

  bool ok() const { return m_pages > 0; }
  int pageCount() const { return m_pages; }
  fz_context* ctx() const { return m_ctx; }
  fz_document* doc() const { return m_doc; }
  // The recorded page's box, in the coordinates of the captured text.
  fz_rect pageBounds() const {
    fz_rect r = fz_empty_rect;
    if (m_page) {
      fz_try(m_ctx) r = fz_bound_page(m_ctx, m_page);
      fz_catch(m_ctx) r = fz_empty_rect;
    }
    return r;
  }

  // Records page index (0-based). False when the page cannot be loaded or recorded.
  bool Record(int index) {
    ReleasePage();
    if (!ok()) return false;
    fz_page* volatile page = nullptr;
    fz_try(m_ctx) page = fz_load_page(m_ctx, m_doc, index);
    fz_catch(m_ctx) page = nullptr;
    m_page = page;
    if (!m_page) return false;
    return nsPDFCapture::RecordPage(nsPDFCapture::CCaptureLock(), m_ctx, m_page, cc, rec) == nsPDFCapture::kCaptureOk;
  }
  int TextPass() { return nsPDFCapture::RunTextPass(nsPDFCapture::CCaptureLock(), m_ctx, rec, cc, text, &textStats); }
  // A recording capture pass at dpi, in capture mode (paint mode 1 for a render with text).
  int CapturePass(float dpi = 120, int paintMode = 0) {
    cc.m_fCaptureDpi = dpi;
    cc.m_nPaintMode = paintMode;
    cc.ClearPassRegistries();
    records.Clear();
    return nsPDFCapture::RunCapturePass(nsPDFCapture::CCaptureLock(), m_ctx, rec, cc, &records, pixmap, &captureStats);
  }
  // Records page index and runs the text pass and a capture pass.
  bool RunPage(int index, float dpi = 120) {
    return Record(index) && TextPass() == nsPDFCapture::kCaptureOk && CapturePass(dpi) == nsPDFCapture::kCaptureOk;
  }
  // The pixel at page point (x, y) of the capture pixmap.
  void PixelAt(float x, float y, unsigned char rgb[3]) const {
    const float zoom = cc.m_fCaptureDpi / 72.0f;
    pixmap.Pixel(static_cast<int>(x * zoom), static_cast<int>(y * zoom), rgb);
  }
  // Number of non-white pixels inside the page rectangle [x0, x1) x [y0, y1) (points).
  int InkIn(float x0, float y0, float x1, float y1) const { return InkIn(pixmap, x0, y0, x1, y1); }
  int InkIn(const nsPDFCapture::CCapturePixmap& pix, float x0, float y0, float x1, float y1) const {
    const float zoom = cc.m_fCaptureDpi / 72.0f;
    int n = 0;
    for (int y = static_cast<int>(y0 * zoom); y < static_cast<int>(y1 * zoom); ++y)
      for (int x = static_cast<int>(x0 * zoom); x < static_cast<int>(x1 * zoom); ++x) {
        unsigned char p[3];
        pix.Pixel(x, y, p);
        if (p[0] < 250 || p[1] < 250 || p[2] < 250) ++n;
      }
    return n;
  }

  nsPDFCapture::CCaptureContext cc;
  nsPDFCapture::CPageRecording rec;
  nsPDFCapture::CCapturedTextPage text;
  nsPDFCapture::CCaptureRecords records;
  nsPDFCapture::CCapturePixmap pixmap;
  nsPDFCapture::CReplayStats textStats, captureStats;

 private:
  void ReleasePage() {
    pixmap.Release();
    rec.Release();
    if (m_ctx && m_page) fz_drop_page(m_ctx, m_page);
    m_page = nullptr;
  }

  fz_context* m_ctx = nullptr;
  fz_document* m_doc = nullptr;
  fz_page* m_page = nullptr;
  int m_pages = -1;
};

// Writes a one-page PDF (612 x 792) with the content and runs the capture on it.
inline std::unique_ptr<CaptureHarness> CaptureContent(const TempDir& dir, const std::string& content,
                                                      PdfFixture pdf = PdfFixture()) {
  pdf.page(content);
  const std::string file = (dir / "page.pdf").string();
  EXPECT_TRUE(pdf.save(file));
  auto h = std::make_unique<CaptureHarness>(file);
  EXPECT_TRUE(h->RunPage(0));
  return h;
}

// Fills sh as an axial shading (type 2) blending from red to blue along x from 0 to 600.
inline void FillRedToBlueAxialShading(fz_context* ctx, pdf_obj* sh) {
  pdf_dict_put_int(ctx, sh, PDF_NAME(ShadingType), 2);
  pdf_dict_put(ctx, sh, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
  pdf_obj* coords = pdf_dict_put_array(ctx, sh, PDF_NAME(Coords), 4);
  for (int v : {0, 0, 600, 0}) pdf_array_push_int(ctx, coords, v);
  pdf_obj* fn = pdf_dict_put_dict(ctx, sh, PDF_NAME(Function), 5);
  pdf_dict_put_int(ctx, fn, PDF_NAME(FunctionType), 2);
  pdf_obj* domain = pdf_dict_put_array(ctx, fn, PDF_NAME(Domain), 2);
  pdf_array_push_int(ctx, domain, 0);
  pdf_array_push_int(ctx, domain, 1);
  pdf_obj* c0 = pdf_dict_put_array(ctx, fn, PDF_NAME(C0), 3);
  pdf_obj* c1 = pdf_dict_put_array(ctx, fn, PDF_NAME(C1), 3);
  for (int v : {1, 0, 0}) pdf_array_push_int(ctx, c0, v);
  for (int v : {0, 0, 1}) pdf_array_push_int(ctx, c1, v);
  pdf_dict_put_int(ctx, fn, PDF_NAME(N), 1);
}

}  // namespace brisktest
