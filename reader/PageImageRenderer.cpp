#include "reader/PageImageRenderer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>

#include "Common/WorkDir.h"
#include "reader/MuInterface.h"
#include "reader/MuLimits.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <tiffio.h>
}

namespace {

constexpr double kThumbnailLongSide = 256;  // pixels

// ---- MuPDF calls: each in a small function holding no C++ objects across its try ----

fz_document* OpenPdf(fz_context* ctx, const char* path) {
  pdf_document* volatile doc = nullptr;
  fz_try(ctx) doc = pdf_open_document(ctx, path);
  fz_catch(ctx) doc = nullptr;
  return doc ? &doc->super : nullptr;
}

// 1: readable (no password needed, or `password` unlocks it); 0: the password is wrong; -1: error.
int AuthenticatePdf(fz_context* ctx, fz_document* doc, const char* password) {
  volatile int result = -1;
  fz_try(ctx) {
    if (!fz_needs_password(ctx, doc))
      result = 1;
    else
      result = fz_authenticate_password(ctx, doc, password) ? 1 : 0;
  }
  fz_catch(ctx) result = -1;
  return result;
}

// The page (index from 0) and its bounds: crop box after /Rotate and user unit, in points.
fz_page* LoadPdfPage(fz_context* ctx, fz_document* doc, int index, fz_rect* bounds) {
  fz_page* volatile page = nullptr;
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    *bounds = fz_bound_page(ctx, page);
  }
  fz_catch(ctx) {
    fz_drop_page(ctx, page);
    page = nullptr;
  }
  return page;
}

// Paints the page on white into `samples` (width x height RGB pixels, rows width x 3 bytes apart),
// with the page's top-left corner at pixel (0, 0) and `scale` pixels per point. *noMemory tells that
// it failed because memory ran out.
bool RunPdfPage(fz_context* ctx, fz_page* page, fz_rect bounds, float scale, int width, int height,
                unsigned char* samples, nsMuLimits::CRunBudget* budget, bool* noMemory) {
  fz_pixmap* volatile pixmap = nullptr;
  fz_device* volatile device = nullptr;
  volatile bool ok = false;
  *noMemory = false;
  fz_try(ctx) {
    pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), width, height, nullptr, 0, width * 3, samples);
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(scale, scale));
    nsMuLimits::RunPageThroughList(ctx, page, device, ctm, budget);
    fz_close_device(ctx, device);
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) {
    ok = false;
    *noMemory = fz_caught(ctx) == FZ_ERROR_MEMORY;
  }
  return ok;
}

// ---- libtiff ----

int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }  // reported by results

}  // namespace

bool ComputeRenderSize(double widthPts, double heightPts, double dpi, CRenderSize& out) {
  out = CRenderSize();
  if (!std::isfinite(widthPts) || !std::isfinite(heightPts) || !std::isfinite(dpi)) return false;
  if (widthPts <= 0 || heightPts <= 0 || dpi <= 0) return false;
  double s = dpi / 72.0;
  double w = std::floor(widthPts * s + 0.5), h = std::floor(heightPts * s + 0.5);
  if (w > kMaxRenderSide || h > kMaxRenderSide || w * h > static_cast<double>(kMaxRenderPixels)) {
    // Too large: the largest scale within both limits, rounding down so the result stays inside.
    s = std::min({s, kMaxRenderSide / widthPts, kMaxRenderSide / heightPts,
                  std::sqrt(static_cast<double>(kMaxRenderPixels) / (widthPts * heightPts))});
    w = std::floor(widthPts * s);
    h = std::floor(heightPts * s);
  }
  out.m_nWidth = static_cast<int>(std::clamp(w, 1.0, static_cast<double>(kMaxRenderSide)));
  out.m_nHeight = static_cast<int>(std::clamp(h, 1.0, static_cast<double>(kMaxRenderSide)));
  out.m_fDpi = static_cast<float>(s * 72.0);
  return true;
}

CPageRaster CPageBitmap::Raster() const {
  CPageRaster r;
  if (m_vecPixels.empty()) return r;
  r.m_pSamples = m_vecPixels.data();
  r.m_nWidth = m_nWidth;
  r.m_nHeight = m_nHeight;
  r.m_nStride = static_cast<size_t>(m_nWidth) * 3;
  r.m_nComponents = 3;
  r.m_nColorants = 3;
  r.m_fDpi = m_fDpi;
  return r;
}

bool WriteRgbTiff(int fd, const std::string& name, const unsigned char* rgb, int width, int height, float dpi) {
  if (fd < 0) return false;
  if (!rgb || width <= 0 || height <= 0 || !(dpi > 0)) {
    close(fd);
    return false;
  }
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) {
    close(fd);
    return false;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
  TIFF* tif = TIFFFdOpenExt(fd, name.c_str(), "w", opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) {
    close(fd);
    return false;
  }
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) == 1 &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) == 1 &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) == 1 &&
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) == 1 &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // The encoder may work in place, so each row goes through a scratch copy.
  unsigned char* row = ok ? new (std::nothrow) unsigned char[rowBytes] : nullptr;
  ok = ok && row;
  for (int r = 0; ok && r < height; ++r) {
    std::memcpy(row, rgb + static_cast<size_t>(r) * rowBytes, rowBytes);
    ok = TIFFWriteScanline(tif, row, static_cast<uint32_t>(r), 0) == 1;
  }
  delete[] row;
  ok = ok && TIFFFlush(tif) == 1;
  TIFFClose(tif);  // closes fd
  return ok;
}

CPageImageRenderer::CPageImageRenderer(const std::string& path, const std::string& password)
    : m_strDocPassword(password) {
  m_pContext = nsMuLimits::NewBoundedContext(256u << 20);
  if (!m_pContext) {
    m_nStatus = -1;
    return;
  }
  m_pDocument = OpenPdf(m_pContext, path.c_str());
  if (!m_pDocument) {
    m_nStatus = -5;
    return;
  }
  const int auth = AuthenticatePdf(m_pContext, m_pDocument, m_strDocPassword.c_str());
  if (auth != 1) {
    m_nStatus = auth == 0 ? -4 : -5;
    return;
  }
  nsMuLimits::CPageTreeNote tree;
  const int count = nsMuLimits::CountDocumentPages(m_pContext, m_pDocument, &tree);
  m_strPageTreeNote = tree.text;
  if (count > 0) nsMuLimits::CapPageResources(m_pContext, m_pDocument);
  m_nStatus = count >= 0 ? count : -5;
}

CPageImageRenderer::~CPageImageRenderer() {
  if (m_pContext) {
    fz_drop_document(m_pContext, m_pDocument);
    fz_drop_context(m_pContext);
  }
}

bool CPageImageRenderer::Unlock() {
  return m_pContext && m_pDocument && AuthenticatePdf(m_pContext, m_pDocument, m_strDocPassword.c_str()) == 1;
}

namespace {

// Renders with either a fixed resolution (dpi > 0) or the thumbnail resolution (dpi == 0).
// The render runs under a budget: a cancel fails it, a page that takes too long keeps what was drawn,
// a page whose content goes beyond what MuPDF's interpreter may nest or raise, or on which memory
// runs out, fails with the reason in *failure.
bool RenderInto(fz_context* ctx, fz_document* doc, int pageCount, int pageNumber, float dpi,
                const std::atomic<bool>* cancel, CPageBitmap& out, std::string* failure) {
  out = CPageBitmap();
  failure->clear();
  if (!ctx || !doc || pageNumber < 1 || pageNumber > pageCount) return false;
  if (!(dpi >= 0) || !std::isfinite(dpi)) return false;
  fz_rect bounds;
  fz_page* page = LoadPdfPage(ctx, doc, pageNumber - 1, &bounds);
  if (!page) return false;
  const double w = static_cast<double>(bounds.x1) - bounds.x0, h = static_cast<double>(bounds.y1) - bounds.y0;
  double useDpi = dpi;
  if (dpi == 0 && w > 0 && h > 0) useDpi = kThumbnailLongSide * 72.0 / std::max(w, h);
  CRenderSize size;
  bool ok = ComputeRenderSize(w, h, useDpi, size);
  if (ok) {
    try {
      out.m_vecPixels.resize(static_cast<size_t>(size.m_nWidth) * static_cast<size_t>(size.m_nHeight) * 3);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  nsMuLimits::CRunBudget budget(cancel);
  bool noMemory = false;
  ok = ok && RunPdfPage(ctx, page, bounds, size.m_fDpi / 72.0f, size.m_nWidth, size.m_nHeight,
                        out.m_vecPixels.data(), &budget, &noMemory);
  ok = !budget.Cancelled() && ok;
  if (budget.Failure() != nsMuLimits::EStop::None) {
    *failure = nsMuLimits::StopReason(budget.Failure());
    ok = false;
  } else if (!ok && noMemory) {
    *failure = CMuInterface::kPageNoMemory;
  }
  fz_drop_page(ctx, page);
  if (!ok) {
    out = CPageBitmap();
    return false;
  }
  out.m_nWidth = size.m_nWidth;
  out.m_nHeight = size.m_nHeight;
  out.m_fDpi = size.m_fDpi;
  return true;
}

}  // namespace

bool CPageImageRenderer::GetPageSize(int pageNumber, double& width, double& height) {
  if (!m_pContext || !m_pDocument || pageNumber < 1 || pageNumber > m_nStatus) return false;
  fz_rect bounds;
  fz_page* page = LoadPdfPage(m_pContext, m_pDocument, pageNumber - 1, &bounds);
  if (!page) return false;
  fz_drop_page(m_pContext, page);
  width = static_cast<double>(bounds.x1) - bounds.x0;
  height = static_cast<double>(bounds.y1) - bounds.y0;
  return width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height);
}

namespace {

// The unrotated box and the snapped /Rotate of a loaded page, as MuPDF's page transform uses them.
bool ReadBoxOfPageObject(fz_context* ctx, pdf_obj* obj, fz_rect* box, int* rotate);

bool ReadPageBox(fz_context* ctx, fz_page* page, fz_rect* box, int* rotate) {
  pdf_page* volatile pdfPage = nullptr;
  fz_try(ctx) {
    pdfPage = pdf_page_from_fz_page(ctx, page);
    if (!pdfPage) fz_throw(ctx, FZ_ERROR_GENERIC, "not a PDF page");
  }
  fz_catch(ctx) return false;
  return ReadBoxOfPageObject(ctx, pdfPage->obj, box, rotate);
}

// The same box and rotation read from the page's object in the page tree, without loading the
// page (its resources, links and annotations): a preview of thousands of pages reads them all.
bool ReadPageObjectBox(fz_context* ctx, fz_document* doc, int index, fz_rect* box, int* rotate) {
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!pdf) fz_throw(ctx, FZ_ERROR_GENERIC, "not a PDF document");
    obj = pdf_lookup_page_obj(ctx, pdf, index);
  }
  fz_catch(ctx) return false;
  return ReadBoxOfPageObject(ctx, obj, box, rotate);
}

// Gathers the page objects of the page tree in page order into pages[0 .. count - 1] (borrowed),
// walking the tree once; looking each page up instead walks the tree again for every page, which
// for a flat tree of thousands of pages costs as much as loading them. False when the walk does not
// give exactly `count` pages, goes deeper than 64 levels or takes more steps than such a tree needs
// (a cyclic or repeating tree); the caller then looks pages up one by one.
bool CollectPageObjects(fz_context* ctx, fz_document* doc, pdf_obj** pages, int count) {
  struct Level {
    pdf_obj* kids;
    int next;
    int length;
  };
  Level stack[64];
  bool ok = true;
  fz_try(ctx) {
    pdf_document* pdf = pdf_specifics(ctx, doc);
    if (!pdf) fz_throw(ctx, FZ_ERROR_GENERIC, "not a PDF document");
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
    pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
    if (!pdf_is_array(ctx, kids)) fz_throw(ctx, FZ_ERROR_GENERIC, "no page list");
    int depth = 1, found = 0;
    long steps = 0;
    const long maxSteps = 4L * count + 1024;
    stack[0] = Level{kids, 0, pdf_array_len(ctx, kids)};
    while (depth > 0) {
      if (++steps > maxSteps) fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too irregular");
      Level& top = stack[depth - 1];
      if (top.next >= top.length) {
        --depth;
        continue;
      }
      pdf_obj* kid = pdf_array_get(ctx, top.kids, top.next++);
      pdf_obj* sub = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
      if (pdf_is_array(ctx, sub) && !pdf_name_eq(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)), PDF_NAME(Page))) {
        if (depth >= 64) fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep");
        stack[depth++] = Level{sub, 0, pdf_array_len(ctx, sub)};
      } else {
        if (found >= count) fz_throw(ctx, FZ_ERROR_GENERIC, "more pages than counted");
        pages[found++] = kid;
      }
    }
    if (found != count) fz_throw(ctx, FZ_ERROR_GENERIC, "fewer pages than counted");
    // The walk must number pages as MuPDF does: its first, middle and last pages agree.
    for (int index : {0, count / 2, count - 1})
      if (pdf_lookup_page_obj(ctx, pdf, index) != pages[index]) fz_throw(ctx, FZ_ERROR_GENERIC, "numbering differs");
  }
  fz_catch(ctx) ok = false;
  return ok;
}

bool ReadBoxOfPageObject(fz_context* ctx, pdf_obj* obj, fz_rect* box, int* rotate) {
  bool ok = true;
  fz_try(ctx) {
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, obj, box, &ctm);
    int r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
    // MuPDF snaps the rotation to the nearest quarter turn.
    if (r < 0) r = 360 - ((-r) % 360);
    if (r >= 360) r %= 360;
    r = 90 * ((r + 45) / 90);
    if (r >= 360) r = 0;
    *rotate = r;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

bool BoxFromRect(const fz_rect& box, int rotate, CPageBox& out) {
  out.m_x = box.x0;
  out.m_y = box.y0;
  out.m_width = static_cast<double>(box.x1) - box.x0;
  out.m_height = static_cast<double>(box.y1) - box.y0;
  out.m_rotate = rotate;
  return out.m_width > 0 && out.m_height > 0 && std::isfinite(out.m_width) && std::isfinite(out.m_height);
}

}  // namespace

std::vector<CPageBox> CPageImageRenderer::GetPageBoxes(const CPageBox& fallback) {
  std::vector<CPageBox> boxes;
  if (!m_pContext || !m_pDocument || m_nStatus < 1) return boxes;
  boxes.reserve(static_cast<size_t>(m_nStatus));
  std::vector<pdf_obj*> pages(static_cast<size_t>(m_nStatus), nullptr);
  const bool walked = CollectPageObjects(m_pContext, m_pDocument, pages.data(), m_nStatus);
  for (int page = 1; page <= m_nStatus; ++page) {
    CPageBox box;
    fz_rect rect = fz_empty_rect;
    int rotate = 0;
    bool ok = walked && ReadBoxOfPageObject(m_pContext, pages[static_cast<size_t>(page) - 1], &rect, &rotate) &&
              BoxFromRect(rect, rotate, box);
    if (!ok) ok = GetPageBox(page, box);
    boxes.push_back(ok ? box : fallback);
  }
  return boxes;
}

bool CPageImageRenderer::GetPageBox(int pageNumber, CPageBox& out) {
  if (!m_pContext || !m_pDocument || pageNumber < 1 || pageNumber > m_nStatus) return false;
  fz_rect box = fz_empty_rect;
  int rotate = 0;
  bool ok = ReadPageObjectBox(m_pContext, m_pDocument, pageNumber - 1, &box, &rotate);
  if (!ok) {
    // Not found in the page tree that way: the loaded page says.
    fz_rect bounds;
    fz_page* page = LoadPdfPage(m_pContext, m_pDocument, pageNumber - 1, &bounds);
    if (!page) return false;
    ok = ReadPageBox(m_pContext, page, &box, &rotate);
    fz_drop_page(m_pContext, page);
  }
  return ok && BoxFromRect(box, rotate, out);
}

bool CPageImageRenderer::RenderPage(int pageNumber, float dpi, CPageBitmap& out) {
  if (!(dpi > 0)) {
    out = CPageBitmap();
    return false;
  }
  m_storeTrim.Trim(m_pContext);
  return RenderInto(m_pContext, m_pDocument, m_nStatus, pageNumber, dpi, m_pCancel, out, &m_strRenderFailure);
}

std::string CPageImageRenderer::RenderToTiffIn(const std::string& folder, int pageNumber, float dpi, bool thumbnail,
                                               int& width, int& height) {
  CPageBitmap bitmap;
  if (!thumbnail && !(dpi > 0)) return {};
  m_storeTrim.Trim(m_pContext);
  if (!RenderInto(m_pContext, m_pDocument, m_nStatus, pageNumber, thumbnail ? 0.0f : dpi, m_pCancel, bitmap,
                  &m_strRenderFailure))
    return {};
  width = bitmap.m_nWidth;
  height = bitmap.m_nHeight;
  int fd = -1;
  std::string path = CreateWorkFile("page", ".tif", folder, &fd);
  if (path.empty()) return {};
  if (!WriteRgbTiff(fd, path, bitmap.m_vecPixels.data(), bitmap.m_nWidth, bitmap.m_nHeight, bitmap.m_fDpi)) {
    unlink(path.c_str());
    return {};
  }
  return path;
}

std::string CPageImageRenderer::RenderPageToTiff(int pageNumber, int dpi, int& width, int& height) {
  return RenderToTiffIn(m_strTiffDir, pageNumber, static_cast<float>(dpi), false, width, height);
}

std::string CPageImageRenderer::RenderPageToTempTiff(int pageNumber, int& width, int& height) {
  width = 0;
  height = 0;
  std::string path = RenderToTiffIn(std::string(), pageNumber, 0, true, width, height);
  if (path.empty()) width = height = 0;
  return path;
}
