/*
 * Draws small RGB previews of PDF pages and image files. PDF pages go through MuPDF: a page is
 * rendered into a pixmap scaled to the wanted side, then copied into a CRgbImage that no longer
 * depends on the MuPDF context. There is one path for a first page alone, one that walks a whole
 * document and reports through a callback, and one that keeps a document open for drawing on
 * demand. Image files are decoded and scaled without MuPDF calls here.
 */
#include "pdftools/Thumbnails.h"

#include "Common/FileHelper.h"

#include <algorithm>
#include <new>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "pdftools/ImageFiles.h"
#include "pdftools/PdfPageDocument.h"

#include "reader/MuLimits.h"

namespace {

// Replaces MuPDF's default handlers, which print warnings and errors to stderr.
void QuietMessage(void*, const char*) {}

// Pages drawn between two emptyings of MuPDF's store.
constexpr int kPagesBetweenStoreEmptying = 16;

// Renders the first page at a scale that fits `side`; 1 done (an RGB pixmap in `out`), -4 locked,
// -5 broken. No C++ objects with destructors live across the try.
int RenderFirstPage(fz_context* ctx, const char* path, int side, nsMuLimits::CRunBudget* budget, fz_pixmap** out) {
  // fz_try is built on setjmp, so locals changed inside it and read after a throw must be volatile
  // to keep their values.
  pdf_document* volatile doc = nullptr;
  fz_page* volatile page = nullptr;
  // Starts as broken so that a document without pages, or a page with an empty area, needs no
  // branch of its own.
  volatile int result = kThumbnailBroken;
  *out = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path);
    if (pdf_needs_password(ctx, doc)) {
      result = kThumbnailLocked;
    } else if (nsMuLimits::CountDocumentPages(ctx, &doc->super) > 0) {
      nsMuLimits::CapPageResources(ctx, &doc->super);
      page = fz_load_page(ctx, reinterpret_cast<fz_document*>(doc), 0);
      const fz_rect bounds = fz_bound_page(ctx, page);
      const float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
      if (w > 0 && h > 0) {
        // The longer edge becomes `side`: for a 612 x 792 page and side 200 the scale is 200 /
        // 792, about 0.253, giving roughly 155 x 200.
        const float scale = static_cast<float>(side) / std::max(w, h);
        *out = nsMuLimits::NewPixmapFromPage(ctx, page, fz_scale(scale, scale), budget);
        result = kThumbnailDone;
      }
    }
  }
  fz_always(ctx) {
    fz_drop_page(ctx, page);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, *out);
    *out = nullptr;
    result = kThumbnailBroken;
  }
  return result;
}

// Draws page `index` as it shows (its rotation applied), scaled to fit `side`. False on failure.
bool RenderPage(fz_context* ctx, pdf_document* doc, int index, int side, nsMuLimits::CRunBudget* budget,
                fz_pixmap** out) {
  fz_page* volatile page = nullptr;
  *out = nullptr;
  fz_try(ctx) {
    page = fz_load_page(ctx, reinterpret_cast<fz_document*>(doc), index);
    // MuPDF's bounds already include the page's rotation, so a 612 x 792 page turned by 90
    // measures 792 x 612 here.
    const fz_rect bounds = fz_bound_page(ctx, page);
    const float w = bounds.x1 - bounds.x0, h = bounds.y1 - bounds.y0;
    if (w > 0 && h > 0) {
      const float scale = static_cast<float>(side) / std::max(w, h);
      *out = nsMuLimits::NewPixmapFromPage(ctx, page, fz_scale(scale, scale), budget);
    }
  }
  fz_always(ctx) fz_drop_page(ctx, page);
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, *out);
    *out = nullptr;
  }
  return *out != nullptr;
}

bool CopyPixmap(fz_context* ctx, fz_pixmap* pix, CRgbImage& out) {
  const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix), n = fz_pixmap_components(ctx, pix);
  // Exactly three components are accepted, since the copy below moves three bytes a pixel; gray or
  // alpha pixmaps are refused.
  if (w < 1 || h < 1 || n != 3) return false;
  try {
    out.m_vecPixels.resize(static_cast<size_t>(w) * h * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const unsigned char* samples = fz_pixmap_samples(ctx, pix);
  const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
  // Copied row by row because a pixmap's stride may be larger than w * 3, while the rows in `out`
  // are packed without gaps.
  for (int r = 0; r < h; ++r)
    std::copy_n(samples + r * stride, static_cast<size_t>(w) * 3, out.m_vecPixels.data() + static_cast<size_t>(r) * w * 3);
  out.m_nWidth = w;
  out.m_nHeight = h;
  out.m_fDpi = 72;
  return true;
}

}  // namespace

int MakePdfThumbnail(const std::string& path, int side, CRgbImage& out) {
  // Cleared first, so a caller's earlier image does not survive a failure.
  out = CRgbImage();
  if (path.empty() || side < 1) return kThumbnailBroken;
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (!ctx) return kThumbnailBroken;
  fz_set_warning_callback(ctx, QuietMessage, nullptr);
  fz_set_error_callback(ctx, QuietMessage, nullptr);
  fz_pixmap* pix = nullptr;
  nsMuLimits::CRunBudget budget;
  int result = RenderFirstPage(ctx, path.c_str(), side, &budget, &pix);
  if (result == kThumbnailDone && !CopyPixmap(ctx, pix, out)) result = kThumbnailBroken;
  // The pixmap must go before the context, which is needed to free it; dropping null is harmless.
  fz_drop_pixmap(ctx, pix);
  fz_drop_context(ctx);
  return result;
}

int MakePdfPageThumbnails(const std::string& path, int side,
                          const std::function<void(int, int, const CRgbImage&, int)>& each) {
  if (path.empty() || side < 1) return kThumbnailBroken;
  CPdfPageDocument doc;
  doc.SetCancelFlag(JobCancelFlag());
  const int opened = doc.Open(path, std::string());
  // Cancelling is tested before the other results, so a stopped job is not reported as a broken or
  // locked file.
  if (opened == kPdfOpenCancelled || JobCancelRaised()) return kThumbnailCancelled;
  if (opened == kPdfOpenWrongPassword) return kThumbnailLocked;
  if (opened != kPdfOpenOk) return kThumbnailBroken;
  // Reached by files that carry encryption yet open with the empty password; they are refused
  // under a result separate from the locked one.
  if (doc.IsEncrypted()) return kThumbnailEncrypted;
  fz_context* ctx = doc.Context();
  nsMuLimits::CapPageResources(ctx, &doc.Document()->super);  // read only: never written back
  fz_set_warning_callback(ctx, QuietMessage, nullptr);
  fz_set_error_callback(ctx, QuietMessage, nullptr);
  const int n = doc.PageCount();
  // The flag was for the reading of the document: the pages look at it themselves, and a run cut
  // short would be a broken page.
  doc.SetCancelFlag(nullptr);
  if (n < 0) return kThumbnailBroken;
  for (int i = 0; i < n; ++i) {
    if (JobCancelRaised()) return kThumbnailCancelled;
    const int rotation = doc.PageRotation(i);
    fz_pixmap* pix = nullptr;
    CRgbImage image;
    // A fresh budget for each page, so what one page uses is not charged to the next.
    nsMuLimits::CRunBudget budget;
    // PageRotation gives -1 for a page that does not exist, which counts as a failed drawing.
    const bool drawn = rotation >= 0 && RenderPage(ctx, doc.Document(), i, side, &budget, &pix) &&
                       CopyPixmap(ctx, pix, image);
    fz_drop_pixmap(ctx, pix);
    // The first page that fails ends the run, but pages already passed to `each` stay delivered.
    if (!drawn) return kThumbnailBroken;
    // `each` gets the page number from 1, the total, the image as already rotated, and the
    // rotation itself. The image lives only until this pass of the loop ends, so a receiver that
    // keeps it must copy it.
    each(i + 1, n, image, rotation);
    // What the pages decoded (pictures, fonts) is let go now and then: a long document would
    // otherwise fill MuPDF's store with pages already drawn.
    if ((i + 1) % kPagesBetweenStoreEmptying == 0) fz_empty_store(ctx);
  }
  return kThumbnailDone;
}

CPdfThumbnailSource::CPdfThumbnailSource() = default;
CPdfThumbnailSource::~CPdfThumbnailSource() = default;

int CPdfThumbnailSource::Open(const std::string& path) {
  // The previous document is closed before anything is checked, and the new one is stored only
  // after all checks pass; after a failed Open, Draw returns false.
  m_doc.reset();
  if (path.empty()) return kThumbnailBroken;
  auto doc = std::make_unique<CPdfPageDocument>();
  const int opened = doc->Open(path, std::string());
  if (opened == kPdfOpenWrongPassword) return kThumbnailLocked;
  if (opened != kPdfOpenOk || doc->PageCount() < 0) return kThumbnailBroken;
  if (doc->IsEncrypted()) return kThumbnailEncrypted;
  fz_context* ctx = doc->Context();
  nsMuLimits::CapPageResources(ctx, &doc->Document()->super);  // read only: never written back
  fz_set_warning_callback(ctx, QuietMessage, nullptr);
  fz_set_error_callback(ctx, QuietMessage, nullptr);
  m_doc = std::move(doc);
  return kThumbnailDone;
}

bool CPdfThumbnailSource::Draw(int page, int side, CRgbImage& out) {
  out = CRgbImage();
  if (!m_doc || side < 1 || page < 1 || page > m_doc->PageCount()) return false;
  fz_context* ctx = m_doc->Context();
  fz_pixmap* pix = nullptr;
  nsMuLimits::CRunBudget budget;
  // `page` counts from 1 here while RenderPage counts from 0.
  const bool drawn = RenderPage(ctx, m_doc->Document(), page - 1, side, &budget, &pix) && CopyPixmap(ctx, pix, out);
  fz_drop_pixmap(ctx, pix);
  // Failed drawings count too. The store can be emptied at this point because the pixels were
  // already copied into `out`.
  if (++m_drawn % kPagesBetweenStoreEmptying == 0) fz_empty_store(ctx);
  return drawn;
}

bool MakeImageThumbnail(const std::string& path, int side, CRgbImage& out) {
  out = CRgbImage();
  CDecodedImage decoded;
  if (side < 1 || !LoadImageFile(path, decoded)) return false;
  const CRgbImage& img = decoded.m_image;
  // Capped at 1.0, so an image smaller than `side` is not enlarged.
  const double scale = std::min(1.0, static_cast<double>(side) / std::max(img.m_nWidth, img.m_nHeight));
  // At least one pixel each way: a 4096 x 8 image with side 128 has scale 1/32, so the width is
  // 128 and the height 0.25 truncates to 0 and is raised to 1.
  const int w = std::max(1, static_cast<int>(img.m_nWidth * scale)), h = std::max(1, static_cast<int>(img.m_nHeight * scale));
  return ScaleImage(img, w, h, out);
}
