/*
 * Shrinks a PDF by re-encoding its images as JPEG at a given quality and a top resolution. The
 * settings are written as an XML description to a work file, read back and parsed; compressPDF
 * refuses to work until that has succeeded, so beforeJob has to come first. For a file, one pass
 * runs the pages to measure how finely its images are drawn, and a second decodes, scales, encodes
 * and swaps them in the open document. The saved copy is kept only when smaller than the source.
 * The fraction saved travels from processItem through m_lastFraction to afterItem, whose texts
 * takeSizeTexts collects under a mutex.
 */
#include "pdftools/CompressPDFImp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "shell/AppHelper.h"
#include "pdftools/PdfPageDocument.h"
#include "job/PDFFileInfo.h"

extern "C" {
#include <jpeglib.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/MuLimits.h"
#include "reader/StoreTrim.h"

// ---- The filter description ------------------------------------------------------------------------

std::string BuildCompressFilterDescription(int imageQuality, int dpi) {
  // The quality is stored as a fraction, 75 giving 0.75; ParseCompressFilterDescription turns it
  // back into a percentage and accepts nothing but digits and one point.
  const std::string quality = FloatToString(static_cast<float>(imageQuality) / 100.0f);
  const std::string resolution = IntToString(dpi);
  // The same block serves color and mono images, so ImageResolution occurs twice in the text; the
  // parser reads the first occurrence, and the two must stay equal.
  const std::string scale = "<dict><key>ImageResolution</key><integer>" + resolution +
                            "</integer><key>ImageScaleFactor</key><real>0.0</real>"
                            "<key>ImageScaleInterpolate</key><integer>3</integer>"
                            "<key>ImageSizeMax</key><integer>0</integer><key>ImageSizeMin</key><integer>0</integer>"
                            "</dict>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
         "<plist version=\"1.0\"><dict>"
         "<key>Domains</key><dict><key>Applications</key><true/><key>Printing</key><true/></dict>"
         "<key>FilterData</key><dict><key>ColorSettings</key><dict><key>ImageSettings</key><dict>"
         "<key>Compression Quality</key><real>" +
         quality +
         "</real><key>ImageCompression</key><string>ImageJPEGCompress</string>"
         "<key>ImageScaleSettings</key>" +
         scale + "<key>MonoImageScaleSettings</key>" + scale +
         "</dict></dict></dict>"
         "<key>FilterType</key><integer>1</integer><key>Name</key><string>testing</string>"
         "</dict></plist>";
}

namespace {
// The text of the element that follows <key>name</key>, or "" when there is none.
std::string ValueAfterKey(const std::string& text, const std::string& key) {
  // Plain text search, not an XML parser: it finds the first matching key and does not decode
  // entities.
  const size_t k = text.find("<key>" + key + "</key>");
  if (k == std::string::npos) return std::string();
  // 11 is the length of "<key>" and "</key>" together, so the search starts just past the closing
  // tag. When no further tag exists, npos passes through the nested searches and is caught by the
  // test below.
  const size_t open = text.find('>', text.find('<', k + key.size() + 11));
  const size_t close = text.find('<', open);
  if (open == std::string::npos || close == std::string::npos) return std::string();
  return text.substr(open + 1, close - open - 1);
}
}  // namespace

// Both outputs are assigned before the range test, so they mean something only when the result is
// true.
bool ParseCompressFilterDescription(const std::string& text, int& jpegQuality, int& dpi) {
  const std::string q = ValueAfterKey(text, "Compression Quality");
  const std::string r = ValueAfterKey(text, "ImageResolution");
  if (q.empty() || r.empty()) return false;
  // Read without the locale: digits, one point, digits.
  double quality = 0, scale = 1;
  // Once the point is seen, each digit counts a tenth of the one before: "0.75" adds 7 x 0.1 and 5
  // x 0.01. A second point falls through to the failure branch.
  bool point = false;
  for (char c : q) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        scale /= 10;
        quality += (c - '0') * scale;
      } else {
        quality = quality * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  long long resolution = 0;
  for (char c : r) {
    // The limit is tested before the multiplication, so the value cannot pass 1000009 however many
    // digits follow, and the cast to int below stays in range.
    if (c < '0' || c > '9' || resolution > 100000) return false;
    resolution = resolution * 10 + (c - '0');
  }
  // Rounded rather than truncated, because the sum of decimal fractions may land just under the
  // whole number: 0.29 x 100 must give 29, not 28.
  jpegQuality = static_cast<int>(std::lround(quality * 100));
  dpi = static_cast<int>(resolution);
  return jpegQuality >= 1 && jpegQuality <= 100 && dpi >= 1;
}

std::string CompressSizeText(unsigned long long bytes) {
  // FormatFileSize takes an int, so larger sizes are formatted here in units of 1048576 bytes:
  // 3221225472 bytes is 3072 MB.
  if (bytes <= static_cast<unsigned long long>(INT_MAX)) return FormatFileSize(static_cast<int>(bytes));
  return FloatToString(static_cast<float>(bytes / 1048576.0)) + " MB";
}

std::string ReductionText(float fraction) { return FloatToString(fraction * 100.0f) + "%"; }

// ---- The image pass ------------------------------------------------------------------------------

namespace {

// Checked against width x height before decoding; 10000 x 10000 is just accepted, and takes about
// 300 MB as RGB.
constexpr long long kMaxCompressPixels = 100'000'000;

// One entry per loaded image. The array comes zeroed, so the resolutions start at 0, which later
// means "not drawn", and standIn starts false. Each entry owns a reference to its image, dropped
// by MeasureImages on failure and by CompressPdfImages otherwise.
struct CImageUse {
  fz_image* image;   // held while the pages run
  int num;           // object number of the image XObject
  float maxDpiX;     // the highest resolution it is drawn at
  float maxDpiY;
  bool standIn;      // a blank image that MuPDF draws in place of one refused to decode; kept as it is
};

// A MuPDF device that draws nothing and only notes images. The fz_device must stay the first
// member, since RecordImage casts the device pointer back to this type.
struct CDpiDevice {
  fz_device super;
  CImageUse* uses;
  int count;
};

// Entries are matched by pointer. This works because the images loaded beforehand are still held,
// so the page run gets the same objects from MuPDF's store.
void RecordImage(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params) {
  auto* d = reinterpret_cast<CDpiDevice*>(dev);
  for (int i = 0; i < d->count; ++i) {
    if (d->uses[i].image != image) continue;
    // The matrix maps the unit square to the page, so the lengths of (a, b) and (c, d) are the
    // drawn width and height in points, rotated or not. An image 1200 pixels wide drawn 288 points
    // wide gives 1200 x 72 / 288 = 300 dpi.
    const float pw = std::sqrt(ctm.a * ctm.a + ctm.b * ctm.b);
    const float ph = std::sqrt(ctm.c * ctm.c + ctm.d * ctm.d);
    // A side of 0.01 point or less is ignored: dividing by it would give an absurd resolution or a
    // division by zero.
    if (pw > 0.01f) d->uses[i].maxDpiX = std::max(d->uses[i].maxDpiX, image->w * 72.0f / pw);
    if (ph > 0.01f) d->uses[i].maxDpiY = std::max(d->uses[i].maxDpiY, image->h * 72.0f / ph);
    return;
  }
}

bool IsImage(fz_context* ctx, pdf_obj* obj) {
  return pdf_is_stream(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Image));
}

// One white pixel.
fz_image* NewStandIn(fz_context* ctx) {
  fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_gray(ctx), 1, 1, nullptr, 0);
  // Volatile because fz_try is built on setjmp: a plain local changed inside the block may have
  // lost its value when an error jumps out. The same holds for the other volatile locals around
  // fz_try here.
  fz_image* volatile image = nullptr;
  fz_try(ctx) {
    fz_clear_pixmap_with_value(ctx, pix, 255);
    image = fz_new_image_from_pixmap(ctx, pix, nullptr);
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pix);
  fz_catch(ctx) fz_rethrow(ctx);
  return image;
}

// Whether the image XObject may be re-encoded as JPEG.
bool IsCandidate(fz_context* ctx, pdf_obj* obj) {
  if (!IsImage(ctx, obj)) return false;
  if (pdf_dict_get_bool(ctx, obj, PDF_NAME(ImageMask))) return false;
  // A missing entry reads as 0 and passes. One-bit images stay as they are, since JPEG would need
  // them widened to 8-bit samples.
  if (pdf_dict_get_int(ctx, obj, PDF_NAME(BitsPerComponent)) == 1) return false;
  // An array here is a color key: ranges of exact sample values to leave transparent, which lossy
  // coding would shift. A Mask that is a stream is no obstacle, as ReplaceImage keeps that entry.
  if (pdf_is_array(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Mask)))) return false;
  // The soft mask lies inside the JPEG 2000 data itself and would be lost with it.
  if (pdf_dict_get(ctx, obj, PDF_NAME(SMaskInData))) return false;
  return true;
}

// Loads every candidate image and measures where the pages draw them. Returns the number of uses
// filled into *out (allocated with fz_malloc), -1 on failure.
// Each page runs under the budget; a cancel stops the measuring with a failure. What the pages load
// besides the images (their fonts above all) gives way in the store from page to page.
int MeasureImages(fz_context* ctx, pdf_document* doc, nsMuLimits::CRunBudget* budget, CImageUse** out) {
  nsMuLimits::CStoreTrim store;
  CImageUse* volatile uses = nullptr;
  volatile int count = 0;
  fz_device* volatile dev = nullptr;
  volatile int result = -1;
  *out = nullptr;
  fz_try(ctx) {
    const int len = pdf_xref_len(ctx, doc);
    // One slot for each possible object number. An object adds at most one entry, so the array
    // cannot overflow.
    uses = static_cast<CImageUse*>(fz_calloc(ctx, static_cast<size_t>(len > 0 ? len : 1), sizeof(CImageUse)));
    // Object 0 is the head of the free list, not a real object.
    for (int num = 1; num < len; ++num) {
      if (budget->Cancelled()) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
      pdf_obj* ref = pdf_new_indirect(ctx, doc, num, 0);
      fz_try(ctx) {
        // Tested before IsCandidate, so a refused image is not handed to pdf_load_image; it also
        // covers masks and one-bit images, which IsCandidate would pass over but the pages would
        // still draw.
        if (IsImage(ctx, ref) && nsMuLimits::ImageDecodeRefused(ctx, ref)) {
          // The pages must not make MuPDF decode it: a blank stand-in goes into MuPDF's store under
          // its object, held (so never evicted) until the pages have run.
          uses[count].image = NewStandIn(ctx);
          uses[count].num = num;
          uses[count].standIn = true;
          // Counted before it is stored: if pdf_store_item throws, the entry is already within the
          // count and its reference is still released.
          count = count + 1;
          pdf_store_item(ctx, ref, uses[count - 1].image, 1);
        } else if (IsCandidate(ctx, ref)) {
          fz_image* image = pdf_load_image(ctx, doc, ref);
          uses[count].image = image;
          uses[count].num = num;
          count = count + 1;
        }
      }
      fz_always(ctx) pdf_drop_obj(ctx, ref);
      fz_catch(ctx) {}  // an image that cannot be loaded is left as it is
    }
    CDpiDevice* d = fz_new_derived_device(ctx, CDpiDevice);
    dev = &d->super;
    // Only this callback is set; MuPDF skips the empty ones, so text, paths and stencil masks cost
    // no drawing.
    d->super.fill_image = RecordImage;
    d->uses = uses;
    d->count = count;
    const int pages = nsMuLimits::CountDocumentPages(ctx, &doc->super);
    for (int i = 0; i < pages; ++i) {
      if (budget->Cancelled()) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
      store.Trim(ctx);
      // Loading stands outside the inner try: a page that fails to load ends the whole measuring
      // with -1, while one that fails to run is merely passed over.
      fz_page* page = fz_load_page(ctx, &doc->super, i);
      fz_try(ctx) fz_run_page(ctx, page, dev, fz_identity, budget->BeginRun(ctx));
      fz_always(ctx) {
        // In the always block so that every BeginRun is paired with its EndRun, even when the page
        // throws.
        budget->EndRun();
        fz_drop_page(ctx, page);
      }
      fz_catch(ctx) {}  // a page that cannot be run keeps its images as they are
    }
    // Errors of a page run are swallowed above, so a cancel during the last page would otherwise
    // look like a finished measuring.
    if (budget->Cancelled()) fz_throw(ctx, FZ_ERROR_ABORT, "cancelled");
    fz_close_device(ctx, dev);
    result = count;
  }
  fz_always(ctx) fz_drop_device(ctx, dev);
  fz_catch(ctx) result = -1;
  // On failure the caller gets no array, so the references collected so far are released here.
  if (result < 0) {
    for (int i = 0; i < count; ++i) fz_drop_image(ctx, uses[i].image);
    fz_free(ctx, uses);
    return -1;
  }
  *out = uses;
  return result;
}

// The image's pixels in DeviceGray or DeviceRGB without alpha; null when it cannot be decoded or
// is too large.
fz_pixmap* DecodeImage(fz_context* ctx, fz_image* image) {
  fz_pixmap* volatile pix = nullptr;
  fz_pixmap* volatile converted = nullptr;
  // Widened before multiplying: 50000 x 50000 exceeds an int. The return comes before fz_try
  // because leaving from inside that block would upset MuPDF's exception stack.
  if (static_cast<long long>(image->w) * image->h > kMaxCompressPixels || image->w <= 0 || image->h <= 0)
    return nullptr;
  fz_try(ctx) {
    pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    // JPEG has no alpha channel. The throw is caught below and becomes null, so the caller skips
    // the image.
    if (pix->alpha) fz_throw(ctx, FZ_ERROR_GENERIC, "image with alpha");
    fz_colorspace* cs = fz_pixmap_colorspace(ctx, pix);
    // One component becomes gray; other counts, such as the four of CMYK, become RGB, so the
    // encoder sees only 1 or 3 channels.
    fz_colorspace* target = fz_colorspace_n(ctx, cs) == 1 ? fz_device_gray(ctx) : fz_device_rgb(ctx);
    converted = fz_convert_pixmap(ctx, pix, target, nullptr, nullptr, fz_default_color_params, 0);
  }
  fz_always(ctx) fz_drop_pixmap(ctx, pix);
  fz_catch(ctx) converted = nullptr;
  return converted;
}

// Area-averaging downscale of packed n-channel rows.
std::vector<unsigned char> Downscale(const unsigned char* src, int w, int h, int stride, int n, int nw, int nh) {
  // Each output pixel is the average of the source area it covers, partly covered pixels counting
  // by their share. From 5 columns to 2, one output column spans 2.5: the first takes columns 0
  // and 1 whole and half of column 2, the second the other half and columns 3 and 4.
  std::vector<unsigned char> out(static_cast<size_t>(nw) * nh * n);
  std::vector<double> acc(static_cast<size_t>(n));
  const double sx = static_cast<double>(w) / nw, sy = static_cast<double>(h) / nh;
  for (int y = 0; y < nh; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < nw; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      std::fill(acc.begin(), acc.end(), 0.0);
      double total = 0;
      // The bound by h matters when rounding puts y1 slightly above the height: the ceiling would
      // then reach one row past the source. The columns are bounded likewise.
      for (int yy = static_cast<int>(y0); yy < std::min(h, static_cast<int>(std::ceil(y1))); ++yy) {
        const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
        for (int xx = static_cast<int>(x0); xx < std::min(w, static_cast<int>(std::ceil(x1))); ++xx) {
          const double wx = std::min<double>(xx + 1, x1) - std::max<double>(xx, x0);
          const double wgt = wx * wy;
          const unsigned char* p = src + static_cast<size_t>(yy) * stride + static_cast<size_t>(xx) * n;
          for (int c = 0; c < n; ++c) acc[c] += p[c] * wgt;
          total += wgt;
        }
      }
      unsigned char* o = &out[(static_cast<size_t>(y) * nw + x) * n];
      // Dividing by the weights actually summed keeps an even color unchanged and the result
      // within 0 to 255.
      for (int c = 0; c < n; ++c) o[c] = static_cast<unsigned char>(std::lround(total > 0 ? acc[c] / total : 0));
    }
  }
  return out;
}

// The manager must come first: libjpeg hands back a pointer to it, which JpegErrorExit casts to
// this type to reach the jump buffer.
struct CJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
// libjpeg's own handler ends the process, and a replacement must not return. The jump runs no
// destructors, so EncodeJpeg must keep no C++ object that owns something between setjmp and the
// library calls.
void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<CJpegError*>(cinfo->err)->jump, 1); }

// JPEG of packed rows into a malloc'ed buffer (freed by the caller with free); 0 on failure.
unsigned long EncodeJpeg(const unsigned char* pixels, int w, int h, int n, int quality, unsigned char** out) {
  jpeg_compress_struct cinfo;
  CJpegError err;
  // Filled in by the library through its address, so it is in memory when an error jumps back.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  *out = nullptr;
  // Installed before jpeg_create_compress, since creating the compressor can already report an
  // error.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(buf);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = n;
  cinfo.in_color_space = n == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input color space, so that has to be set first; the quality comes
  // after, because the defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are taken to be exactly w x n bytes apart, so the caller must strip the padding of a
    // pixmap first.
    JSAMPROW row = const_cast<unsigned char*>(pixels) + static_cast<size_t>(cinfo.next_scanline) * w * n;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  *out = buf;
  return size;
}

// Replaces the image stream `num` with the JPEG data when it is smaller than the stored stream.
bool ReplaceImage(fz_context* ctx, pdf_document* doc, int num, const unsigned char* jpeg, size_t len, int w, int h,
                  int n) {
  pdf_obj* volatile ref = nullptr;
  fz_buffer* volatile buf = nullptr;
  volatile bool replaced = false;
  fz_try(ctx) {
    ref = pdf_new_indirect(ctx, doc, num, 0);
    const int oldLength = pdf_dict_get_int(ctx, ref, PDF_NAME(Length));
    // A missing or zero Length counts as unknown and the image is replaced. Otherwise the JPEG
    // must be strictly smaller: 40000 bytes replace 52000, but not 40000.
    if (oldLength <= 0 || len < static_cast<size_t>(oldLength)) {
      buf = fz_new_buffer_from_copied_data(ctx, jpeg, len);
      // The final 1 says that the data is already encoded, so MuPDF leaves the filter entries
      // alone and they are set by hand below.
      pdf_update_stream(ctx, doc, ref, buf, 1);
      pdf_dict_put(ctx, ref, PDF_NAME(Filter), PDF_NAME(DCTDecode));
      // These parameters belong to the former filter and would be applied to the JPEG data.
      pdf_dict_del(ctx, ref, PDF_NAME(DecodeParms));
      // The decoded pixels already have this mapping applied; keeping it would apply it twice,
      // turning an inverted image back to front in its tones.
      pdf_dict_del(ctx, ref, PDF_NAME(Decode));
      pdf_dict_put_int(ctx, ref, PDF_NAME(Width), w);
      pdf_dict_put_int(ctx, ref, PDF_NAME(Height), h);
      pdf_dict_put_int(ctx, ref, PDF_NAME(BitsPerComponent), 8);
      pdf_dict_put(ctx, ref, PDF_NAME(ColorSpace), n == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
      replaced = true;
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, ref);
  }
  fz_catch(ctx) replaced = false;
  return replaced;
}

}  // namespace

// Returns how many images were replaced, or -1 on failure or cancel. 0 is a success, so callers
// must test for a negative value.
int CompressPdfImages(CPdfPageDocument& document, int jpegQuality, int dpi, const std::atomic<bool>* cancel) {
  fz_context* ctx = document.Context();
  pdf_document* doc = document.Document();
  if (!ctx || !doc) return -1;
  CImageUse* uses = nullptr;
  nsMuLimits::CRunBudget budget(cancel);
  // The walk below visits every page at once: a job stopped meanwhile (while the file opened) ends
  // here.
  if (cancel && cancel->load()) return -1;
  // Forms nested beyond what any reader draws are cut before the pages run (and so not written).
  nsMuLimits::CapFormNesting(ctx, &doc->super);
  const int count = MeasureImages(ctx, doc, &budget, &uses);
  if (count < 0) return -1;
  int replaced = 0;
  for (int i = 0; i < count; ++i) {
    const CImageUse& use = uses[i];
    if (cancel && cancel->load()) {
      // Leaves the loop rather than the function, so that the images and the array are still
      // released below.
      replaced = -1;
      break;
    }
    if (use.standIn || (use.maxDpiX <= 0 && use.maxDpiY <= 0)) continue;  // refused, or not drawn anywhere
    const float need = std::max(use.maxDpiX, use.maxDpiY);
    // Images are only ever reduced. Drawn at 300 dpi with a limit of 150, the scale is 0.5 and
    // 1200 x 900 becomes 600 x 450; at 100 dpi it stays 1.0 and the image is merely re-encoded.
    const double scale = need > dpi ? static_cast<double>(dpi) / need : 1.0;
    fz_pixmap* pix = DecodeImage(ctx, use.image);
    if (!pix) continue;
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix), n = fz_pixmap_components(ctx, pix);
    const int stride = fz_pixmap_stride(ctx, pix);
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    // At least one pixel a side: a 3000 x 1 line at scale 0.25 would otherwise round to a height
    // of 0.
    const int nw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int nh = std::max(1, static_cast<int>(std::lround(h * scale)));
    std::vector<unsigned char> packed;
    if (nw != w || nh != h) {
      packed = Downscale(samples, w, h, stride, n, nw, nh);
    } else {
      // Copied row by row because the pixmap's stride may exceed w x n, while EncodeJpeg expects
      // rows without gaps.
      packed.resize(static_cast<size_t>(w) * h * n);
      for (int y = 0; y < h; ++y)
        std::memcpy(&packed[static_cast<size_t>(y) * w * n], samples + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(w) * n);
    }
    // The samples belong to the pixmap, so it can go only after they have been copied or scaled
    // into packed.
    fz_drop_pixmap(ctx, pix);
    unsigned char* jpeg = nullptr;
    const unsigned long len = EncodeJpeg(packed.data(), nw, nh, n, jpegQuality, &jpeg);
    // A length of 0 means that encoding failed; jpeg is then null, which free accepts.
    // ReplaceImage copies the data, so the buffer can be freed either way.
    if (len > 0 && ReplaceImage(ctx, doc, use.num, jpeg, len, nw, nh, n)) ++replaced;
    free(jpeg);
  }
  for (int i = 0; i < count; ++i) fz_drop_image(ctx, uses[i].image);
  fz_free(ctx, uses);
  return replaced;
}

// ---- The worker -----------------------------------------------------------------------------------

namespace {
// A file that cannot be opened gives the same empty text as an empty file; the parser rejects
// both.
std::string ReadWholeFile(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}
}  // namespace

bool CompressPDFImp::createCompressDictionary() {
  // Cleared first, so that an early return leaves the filter marked unusable, whatever an earlier
  // job had set.
  m_bFilter = false;
  int fd = -1;
  const std::string path = CreateWorkFile("BriskPDFFilter", ".qfilter", std::string(), &fd);
  if (path.empty() || fd < 0) {
    m_strFilterFailure = "the work folder cannot be made or is full";
    return false;
  }
  const std::string text = BuildCompressFilterDescription(m_imageQuality, m_dpi);
  const bool written = WriteAll(fd, text.data(), text.size());
  // Closed even when the write failed, and its result counts too, since a full disk may be
  // reported only at this point.
  const bool closed = ::close(fd) == 0;
  const std::string loaded = written && closed ? ReadWholeFile(path) : std::string();
  ::unlink(path.c_str());
  // The quality and resolution used later are the ones read back here, not m_imageQuality and
  // m_dpi directly.
  m_bFilter = ParseCompressFilterDescription(loaded, m_jpegQuality, m_filterDpi);
  if (!m_bFilter) m_strFilterFailure = written && closed ? "the image filter could not be made" : kWorkFolderFullReason;
  return m_bFilter;
}

// The result is dropped on purpose here: m_bFilter and m_strFilterFailure carry a failure to
// compressPDF, which reports it for each file.
void CompressPDFImp::beforeJob() { createCompressDictionary(); }

// Returns the fraction saved, greater than 0, or -1 with the cause in reason.
float CompressPDFImp::compressPDF(const std::string& source, const std::string& destination,
                                  const std::string& password, std::string& reason) {
  if (!m_bFilter) {
    reason = m_strFilterFailure;
    return -1;
  }
  struct stat st;
  if (::stat(source.c_str(), &st) != 0 || st.st_size <= 0) {
    reason = InputFileFault(source);
    if (reason.empty()) reason = "the file is empty";
    return -1;
  }
  const unsigned long long oldSize = static_cast<unsigned long long>(st.st_size);
  CPdfPageDocument doc;
  doc.SetCancelFlag(cancelFlag());
  // The steps run in order and stop at the first failure, so the images are touched only in a
  // document that opened.
  if (doc.Open(source, password) != kPdfOpenOk || !doc.SetCreator(kToolPdfCreator) ||
      CompressPdfImages(doc, m_jpegQuality, m_filterDpi, cancelFlag()) < 0) {
    // A cancelled image pass is no fault of the file.
    reason = isCanceled()                ? kCancelledReason
             : doc.LastError().empty() ? "the images cannot be read"
                                         : doc.LastError();
    return -1;
  }
  const std::string temporary = doc.SaveTemporary(destination, true);
  if (temporary.empty()) {
    reason = doc.LastError();
    return -1;
  }
  // An equal size is a failure too. From here st describes the new file, which is why the old size
  // was saved earlier.
  if (::stat(temporary.c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_size) >= oldSize) {
    ::unlink(temporary.c_str());
    reason = "the result is not smaller than the file";
    return -1;
  }
  const unsigned long long newSize = static_cast<unsigned long long>(st.st_size);
  // The finished file takes its final name only now; when that name is already in use, the rename
  // fails and the temporary file is removed.
  if (!RenameNoReplace(temporary, destination)) {
    ::unlink(temporary.c_str());
    reason = "the output name is taken or cannot be made";
    return -1;
  }
  // The size test above ensures newSize is below oldSize, so the unsigned subtraction cannot wrap:
  // 1000000 bytes cut to 400000 give 0.6.
  const volatile float fraction = static_cast<float>(oldSize - newSize) / static_cast<float>(oldSize);
  return fraction;
}

bool CompressPDFImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                 const std::string& password) {
  std::string reason;
  // Kept in a member for afterItem, which must therefore run for this item before the next one is
  // processed.
  m_lastFraction = compressPDF(source, destination, password, reason);
  if (m_lastFraction <= 0) item.setFailReason(reason);
  return m_lastFraction > 0;
}

void CompressPDFImp::afterItem(PDFFileInfo& item, bool done) {
  // These texts stand for a failed item, or one whose output cannot be found; an entry is stored
  // in that case as well.
  std::string size = "N/A", reduction = "0%";
  struct stat st;
  if (done && ::stat(item.destFilePathName().c_str(), &st) == 0) {
    size = CompressSizeText(static_cast<unsigned long long>(st.st_size));
    reduction = ReductionText(m_lastFraction);
  }
  // Taken only after the file has been examined, so a slow disk does not hold up a thread waiting
  // in takeSizeTexts.
  std::lock_guard<std::mutex> lock(m_resultsMutex);
  // The item's address is the key, so the same object must be passed to takeSizeTexts; a second
  // run of an item overwrites its texts.
  m_results[&item] = {size, reduction};
}

// Hands the texts over once: the entry is erased, so a second call returns false, and on false the
// two outputs are left untouched.
bool CompressPDFImp::takeSizeTexts(const PDFFileInfo* item, std::string& compressedSize, std::string& reduction) {
  std::lock_guard<std::mutex> lock(m_resultsMutex);
  auto it = m_results.find(item);
  if (it == m_results.end()) return false;
  compressedSize = it->second.first;
  reduction = it->second.second;
  m_results.erase(it);
  return true;
}
