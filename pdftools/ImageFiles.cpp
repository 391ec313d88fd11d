/*
 * Loads image files into packed 8-bit RGB, rotates and scales them, and converts them between file
 * formats. LoadImageFile is the way in: it reads the bytes (a GIF is cut down to its first
 * picture), decodes them with MuPDF, flattens transparency onto white, settles the resolution and
 * then applies the orientation. ConvertImageFile runs that load first even when it ends up copying
 * the source, and otherwise passes the pixels to the writer for the requested type. JPEG 2000
 * output is encoded here with OpenJPEG, while the other types go through WriteImageFile. Failures
 * come back as false or a status code, with a reason text where the caller supplied a string.
 */
#include "pdftools/ImageFiles.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/MuLimits.h"
#include <openjpeg.h>
#include <tiffio.h>

#include <fstream>

#include "Common/FileHelper.h"
#include "Common/ImageBudget.h"

namespace {

void QuietMessage(void*, const char*) {}

// ---- Decoding with MuPDF (no C++ objects with destructors across the try) ----------------------

// 1 decoded into `out` (an RGB pixmap, possibly with alpha, owned by the caller), 0 too large,
// -1 unreadable. `data` holds the file's bytes (ReadImageForDecoding).
int DecodeWithMuPdf(fz_context* ctx, const unsigned char* data, size_t size, fz_pixmap** out, int* orientation,
                    int* xres, int* yres) {
  // fz_try is built on setjmp, so locals changed inside it must be volatile to hold their current
  // values in fz_always and fz_catch after a throw.
  fz_image* volatile image = nullptr;
  fz_pixmap* volatile raw = nullptr;
  fz_buffer* volatile buffer = nullptr;
  volatile int result = -1;
  *out = nullptr;
  // MuPDF decodes a JPEG 2000 image as soon as it makes the image from the bytes: one beyond the
  // budget is too large; a JP2 file whose header is missing, or an image within the budget with more
  // colours than a colour space holds, is unreadable.
  if (!ImageDecodeFits(data, size)) {
    CJpeg2000Header header;
    if (!ReadJpeg2000Header(data, size, header)) return -1;
    // A valid header whose decoded size is within the budget was refused for something other than
    // its size, hence -1; the remaining cases count as too large.
    return header.m_bValid && Jpeg2000DecodeBytes(header) <= kMaxImageDecodeBytes ? -1 : 0;
  }
  fz_try(ctx) {
    // The buffer borrows `data` without copying it, so the caller's bytes must stay alive until
    // the image and buffer are dropped below.
    buffer = fz_new_buffer_from_shared_data(ctx, data, size);
    image = fz_new_image_from_buffer(ctx, buffer);
    // Checked before fz_get_pixmap_from_image, so the pixels of an oversized image are not
    // unpacked here. The cast makes the product 64-bit.
    if (image->w < 1 || image->h < 1 || image->w > kMaxImageSide || image->h > kMaxImageSide ||
        static_cast<long long>(image->w) * image->h > kMaxDecodedPixels) {
      result = 0;
    } else {
      raw = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
      fz_colorspace* cs = fz_pixmap_colorspace(ctx, raw);
      if (!cs) {
        // An alpha-only image: what it covers becomes black.
        *out = fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
      } else if (fz_colorspace_is_rgb(ctx, cs)) {
        *out = fz_keep_pixmap(ctx, raw);
      } else {
        *out = fz_convert_pixmap(ctx, raw, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
      }
      *orientation = fz_image_orientation(ctx, image);
      int xr = 0, yr = 0;
      fz_image_resolution(image, &xr, &yr);
      *xres = xr;
      *yres = yr;
      result = 1;
    }
  }
  fz_always(ctx) {
    // Dropping a null pointer is harmless, so this also serves a throw half way. When `raw` itself
    // was handed out, fz_keep_pixmap took a second reference that survives this drop.
    fz_drop_pixmap(ctx, raw);
    fz_drop_image(ctx, image);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    // A call after the conversion may still throw with *out already set; dropping it here means
    // the caller never gets a pixmap together with -1.
    fz_drop_pixmap(ctx, *out);
    *out = nullptr;
    result = -1;
  }
  return result;
}

// ---- GIF blocks ------------------------------------------------------------------------------------

unsigned Le16(const std::string& b, size_t at) {
  // Low byte first: 0x40 0x01 reads as 320. The caller must have checked that at + 1 lies inside
  // the string.
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8);
}

// Skips a chain of data sub-blocks starting at `at`; the position after its terminator, or npos
// when the chain runs past the end.
size_t SkipSubBlocks(const std::string& b, size_t at) {
  // Each sub-block is a length byte followed by that many bytes, and a zero length ends the chain:
  // 03 a b c 00 starting at 20 returns 25. A length that jumps past the end stops the loop and
  // gives npos.
  while (at < b.size()) {
    const size_t len = static_cast<unsigned char>(b[at]);
    ++at;
    if (len == 0) return at;
    at += len;
  }
  return std::string::npos;
}

// Takes long long so that the product cannot overflow; the side limits are tested first and bound
// it.
bool FitsBitmapLimits(long long w, long long h) {
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxDecodedPixels;
}

// Copies an RGB pixmap (premultiplied alpha when it has alpha; alpha-only pixmaps converted above
// carry black) into packed RGB on white.
bool PixmapToRgb(fz_context* ctx, fz_pixmap* pix, CRgbImage& out) {
  const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
  const int n = fz_pixmap_components(ctx, pix);
  const bool alpha = fz_pixmap_alpha(ctx, pix) != 0;
  // The component count includes alpha, so fewer than three cannot hold RGB.
  if (w < 1 || h < 1 || n < 3) return false;
  try {
    out.m_vecPixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.m_nWidth = w;
  out.m_nHeight = h;
  const unsigned char* samples = fz_pixmap_samples(ctx, pix);
  const ptrdiff_t stride = fz_pixmap_stride(ctx, pix);
  unsigned char* dst = out.m_vecPixels.data();
  for (int r = 0; r < h; ++r) {
    const unsigned char* src = samples + r * stride;
    for (int c = 0; c < w; ++c, src += n, dst += 3) {
      // With premultiplied alpha, the white background adds 255 - alpha to each channel: a sample
      // of 100 at alpha 128 becomes 100 + 127 = 227. The min below catches samples larger than
      // their alpha.
      const unsigned uncovered = alpha ? 255u - src[n - 1] : 0u;
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<unsigned char>(std::min(255u, src[k] + uncovered));
    }
  }
  return true;
}

CRgbImage MirrorHorizontally(const CRgbImage& in) {
  CRgbImage out = in;
  const size_t row = static_cast<size_t>(in.m_nWidth) * 3;
  for (int r = 0; r < in.m_nHeight; ++r) {
    unsigned char* line = out.m_vecPixels.data() + r * row;
    // Swaps pixels from both ends towards the middle; with an odd width the centre column stays
    // where it is.
    for (int a = 0, b = in.m_nWidth - 1; a < b; ++a, --b)
      for (int k = 0; k < 3; ++k) std::swap(line[a * 3 + k], line[b * 3 + k]);
  }
  return out;
}

// Applies MuPDF's orientation code: 1-4 turns of 0, 90, 180 and 270 degrees counter-clockwise,
// 5-8 the same after a mirror image.
void ApplyOrientation(int orientation, CDecodedImage& image) {
  if (orientation <= 1 || orientation > 8) return;
  CRgbImage pixels = orientation >= 5 ? MirrorHorizontally(image.m_image) : image.m_image;
  // Codes 5-8 repeat the turns of 1-4, so code 6 is the mirror image followed by (6 - 1) % 4 = 1
  // quarter turn, 90 degrees.
  const int turn = ((orientation - 1) % 4) * 90;
  const float xDpi = image.m_image.m_fDpi, yDpi = image.m_fYDpi;
  image.m_image = RotateImageCcw(pixels, turn);
  // A quarter turn exchanges the axes, so the horizontal and vertical resolutions change places
  // too; after 180 degrees they stay as they were.
  if (turn == 90 || turn == 270) {
    image.m_image.m_fDpi = yDpi;
    image.m_fYDpi = xDpi;
  }
}

// ---- Recorded resolution ------------------------------------------------------------------------

// MuPDF reports 96 dots per inch for PNG, JPEG, GIF and TIFF files that record no resolution; such
// files count as 72 here, as everywhere else in the application. These readers look for the
// resolution field itself. Each returns false when the file records none.
uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool PngRecordedDpi(std::ifstream& in, float& x, float& y) {
  // Skips the 8-byte PNG signature. From there each chunk is a 4-byte length, a 4-byte type, the
  // body and a 4-byte CRC.
  in.seekg(8);
  unsigned char head[8];
  while (in.read(reinterpret_cast<char*>(head), 8)) {
    const uint32_t length = Be32(head);
    const std::string type(reinterpret_cast<char*>(head + 4), 4);
    // pHYs has to come before the image data, so there is no point in searching past IDAT.
    if (type == "IDAT" || type == "IEND") return false;
    if (type == "pHYs" && length == 9) {
      unsigned char body[9];
      if (!in.read(reinterpret_cast<char*>(body), 9) || body[8] != 1) return false;  // 1: per metre
      // Pixels per metre to dots per inch: 3780 becomes about 96.01, and 2835 about 72.01.
      x = static_cast<float>(Be32(body) * 0.0254);
      y = static_cast<float>(Be32(body + 4) * 0.0254);
      return x > 0 && y > 0;
    }
    in.seekg(static_cast<std::streamoff>(length) + 4, std::ios::cur);  // body and CRC
  }
  return false;
}

bool JpegRecordedDpi(std::ifstream& in, float& x, float& y) {
  // Skips the two-byte start-of-image marker. Each pass then reads a segment's marker and its
  // length.
  in.seekg(2);
  unsigned char marker[4];
  while (in.read(reinterpret_cast<char*>(marker), 4) && marker[0] == 0xFF) {
    // The length counts its own two bytes but not the marker, so the body is length - 2 bytes and
    // a value below 2 cannot be valid.
    const int length = (marker[2] << 8) | marker[3];
    if (marker[1] == 0xDA || length < 2) return false;  // image data begins
    if (marker[1] == 0xE1 && length >= 8) {
      char tag[4];
      // Returns true with x and y untouched; CorrectDefaultResolution uses only the return value
      // and so keeps MuPDF's figures.
      if (in.read(tag, 4) && std::memcmp(tag, "Exif", 4) == 0) return true;  // MuPDF reads its resolution
      // Goes back over the four tag bytes so that the skip of length - 2 at the end of the loop
      // lands on the next segment.
      in.seekg(-4, std::ios::cur);
    }
    // 16 is the two length bytes plus the 14 body bytes read here, which is why a segment without
    // the JFIF tag is left by skipping length - 16.
    if (marker[1] == 0xE0 && length >= 16) {
      unsigned char body[14];
      if (!in.read(reinterpret_cast<char*>(body), 14)) return false;
      if (std::memcmp(body, "JFIF", 5) != 0) {
        in.seekg(length - 16, std::ios::cur);
        continue;
      }
      const int units = body[7];
      const int dx = (body[8] << 8) | body[9], dy = (body[10] << 8) | body[11];
      // Unit 0 means the two numbers give only the pixel's aspect ratio, not a resolution.
      if (units == 0 || dx == 0 || dy == 0) return false;
      const float factor = units == 2 ? 2.54f : 1.0f;  // 2: dots per centimetre
      x = static_cast<float>(dx) * factor;
      y = static_cast<float>(dy) * factor;
      return true;
    }
    in.seekg(length - 2, std::ios::cur);
  }
  return false;
}

// Returning 1 tells libtiff the message has been dealt with, so its global handlers are not called
// as well.
int TiffQuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool TiffRecordedDpi(const std::string& path, float& x, float& y) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuietHandler, nullptr);
  TIFF* tif = TIFFOpenExt(path.c_str(), "r", opts);
  TIFFOpenOptionsFree(opts);
  if (!tif) return false;
  float rx = 0, ry = 0;
  uint16_t unit = RESUNIT_INCH;
  bool ok = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx) == 1 && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) == 1 &&
            rx > 0 && ry > 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFClose(tif);
  // Without a unit the two values express only a ratio, so the file counts as recording no
  // resolution.
  if (!ok || unit == RESUNIT_NONE) return false;
  const float factor = unit == RESUNIT_CENTIMETER ? 2.54f : 1.0f;
  x = rx * factor;
  y = ry * factor;
  return true;
}

}  // namespace

void CorrectDefaultResolution(const std::string& path, float& x, float& y) {
  if (x != 96 || y != 96) return;
  std::ifstream in(path, std::ios::binary);
  unsigned char magic[4] = {};
  if (!in.read(reinterpret_cast<char*>(magic), 4)) return;
  float rx = 0, ry = 0;
  bool recorded = true;
  if (magic[0] == 0x89 && magic[1] == 'P' && magic[2] == 'N' && magic[3] == 'G')
    recorded = PngRecordedDpi(in, rx, ry);
  else if (magic[0] == 0xFF && magic[1] == 0xD8)
    recorded = JpegRecordedDpi(in, rx, ry);
  else if (magic[0] == 'G' && magic[1] == 'I' && magic[2] == 'F')
    recorded = false;  // GIF has no resolution field
  else if ((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'))
    recorded = TiffRecordedDpi(path, rx, ry);
  if (!recorded) x = y = 72;
}

namespace {

// ---- Resampling ---------------------------------------------------------------------------------

struct Tap {
  // A source column or row number, not a byte offset; ScaleImage multiplies it by the pixel or row
  // size.
  int index;
  float weight;
};

// For every output index, the source indices and weights: the covered source cells weighted by
// their share when shrinking, the two nearest cells interpolated when enlarging.
std::vector<std::vector<Tap>> ResampleTaps(int srcSize, int dstSize) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(dstSize));
  const double ratio = static_cast<double>(srcSize) / dstSize;
  for (int d = 0; d < dstSize; ++d) {
    auto& list = taps[static_cast<size_t>(d)];
    if (ratio >= 1.0) {
      // Going from 5 cells to 2 gives a ratio of 2.5: output 0 covers 0 to 2.5 and takes cells 0,
      // 1 and 2 with weights 0.4, 0.4 and 0.2. Dividing by the ratio makes the weights add up to
      // 1, which keeps the brightness.
      const double from = d * ratio, to = (d + 1) * ratio;
      for (int s = static_cast<int>(from); s < srcSize && s < to; ++s) {
        const double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
        if (cover > 0) list.push_back({s, static_cast<float>(cover / ratio)});
      }
    } else {
      // Lines up cell centres rather than edges. Going from 2 cells to 4, output 1 has its centre
      // at 0.25 and takes 0.75 of cell 0 and 0.25 of cell 1.
      const double centre = (d + 0.5) * ratio - 0.5;
      const int s0 = static_cast<int>(std::floor(centre));
      const double t = centre - s0;
      // At the borders a neighbour would fall outside the source. Output 0 of the same example has
      // its centre at -0.25; both indices clamp to 0 and the weights 0.25 and 0.75 still add up to
      // 1.
      const int a = std::clamp(s0, 0, srcSize - 1), b = std::clamp(s0 + 1, 0, srcSize - 1);
      list.push_back({a, static_cast<float>(1.0 - t)});
      list.push_back({b, static_cast<float>(t)});
    }
  }
  return taps;
}

// Rounds to the nearest value; the clamp absorbs float sums that stray outside the byte range.
unsigned char ToByte(float v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); }

// ---- JPEG 2000 ----------------------------------------------------------------------------------

struct Jp2Sink {
  int fd;
};

// OpenJPEG expects the full count or -1, while write may take only part of the data or be
// interrupted by a signal, hence the loop.
OPJ_SIZE_T Jp2Write(void* buffer, OPJ_SIZE_T bytes, void* user) {
  const int fd = static_cast<Jp2Sink*>(user)->fd;
  const char* p = static_cast<const char*>(buffer);
  OPJ_SIZE_T left = bytes;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return static_cast<OPJ_SIZE_T>(-1);
    }
    p += n;
    left -= static_cast<OPJ_SIZE_T>(n);
  }
  return bytes;
}

// The descriptor must be seekable: the JP2 encoder goes back to fill in box lengths once it knows
// the size of the code stream.
OPJ_OFF_T Jp2Skip(OPJ_OFF_T bytes, void* user) {
  const int fd = static_cast<Jp2Sink*>(user)->fd;
  return ::lseek(fd, bytes, SEEK_CUR) < 0 ? -1 : bytes;
}

OPJ_BOOL Jp2Seek(OPJ_OFF_T offset, void* user) {
  const int fd = static_cast<Jp2Sink*>(user)->fd;
  return ::lseek(fd, offset, SEEK_SET) < 0 ? OPJ_FALSE : OPJ_TRUE;
}

void Jp2Quiet(const char*, void*) {}

bool EncodeJp2(const CRgbImage& image, int quality, int fd) {
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  // One quality layer, with cp_disto_alloc making the encoder aim at the compression ratio in
  // tcp_rates[0]. Quality 60, for example, asks for 1 + 40 x 0.5 = 21:1.
  params.tcp_numlayers = 1;
  params.cp_disto_alloc = 1;
  if (quality >= 100) {
    params.tcp_rates[0] = 0;  // lossless, reversible wavelet
    params.irreversible = 0;
  } else {
    // Quality 99 compresses about 1.5:1, quality 1 about 50:1.
    params.tcp_rates[0] = 1.0f + (100 - std::max(quality, 1)) * 0.5f;
    params.irreversible = 1;
  }
  // Every resolution level must keep at least one pixel.
  int levels = 1;
  while (levels < 6 && (std::min(image.m_nWidth, image.m_nHeight) >> levels) >= 1) ++levels;
  // The count includes the full-size level. A shorter side of 5 pixels gives 3 levels (5, 2, 1),
  // and sides of 32 or more reach the cap of 6.
  params.numresolution = levels;

  opj_image_cmptparm_t comps[3];
  std::memset(comps, 0, sizeof comps);
  for (auto& c : comps) {
    c.dx = c.dy = 1;
    c.w = static_cast<OPJ_UINT32>(image.m_nWidth);
    c.h = static_cast<OPJ_UINT32>(image.m_nHeight);
    c.prec = 8;
    c.sgnd = 0;
  }
  opj_image_t* img = opj_image_create(3, comps, OPJ_CLRSPC_SRGB);
  if (!img) return false;
  img->x0 = img->y0 = 0;
  // The image area has to agree with the component sizes set above; with an origin of 0 and no
  // subsampling, it is simply the width and height.
  img->x1 = static_cast<OPJ_UINT32>(image.m_nWidth);
  img->y1 = static_cast<OPJ_UINT32>(image.m_nHeight);
  const size_t count = static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nHeight);
  const unsigned char* src = image.m_vecPixels.data();
  // Splits the interleaved RGB bytes into the separate planes OpenJPEG works on, one integer per
  // sample.
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 3; ++k) img->comps[k].data[i] = src[i * 3 + static_cast<size_t>(k)];

  bool ok = false;
  Jp2Sink sink{fd};
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  // OPJ_FALSE makes this an output stream.
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  if (codec && stream) {
    opj_set_error_handler(codec, Jp2Quiet, nullptr);
    opj_set_warning_handler(codec, Jp2Quiet, nullptr);
    opj_set_info_handler(codec, Jp2Quiet, nullptr);
    opj_stream_set_write_function(stream, Jp2Write);
    opj_stream_set_skip_function(stream, Jp2Skip);
    opj_stream_set_seek_function(stream, Jp2Seek);
    // The last argument is the function that would free the user data. It stays null because the
    // sink lives on this stack frame, which outlasts the stream.
    opj_stream_set_user_data(stream, &sink, nullptr);
    // The order is fixed by the library, and opj_end_compress is part of the result: without it
    // the file is not completed. The first failing step ends the chain and the clean-up below
    // still runs.
    ok = opj_setup_encoder(codec, &params, img) && opj_start_compress(codec, img, stream) &&
         opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  opj_image_destroy(img);
  return ok;
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsJpegExt(const std::string& ext) { return ext == "jpg" || ext == "jpeg"; }
bool IsTiffExt(const std::string& ext) { return ext == "tif" || ext == "tiff"; }

// Whether the converter copies the source unchanged (the source has the destination's type).
bool SameType(const std::string& sourceExt, const std::string& imageType, int quality) {
  // jpg and jpeg are one type. Below quality 100 the caller wants a recompressed file, so a copy
  // would ignore the setting.
  if (IsJpegExt(sourceExt) && IsJpegExt(imageType)) return quality == 100;
  if (sourceExt == "jp2" && imageType == "jp2") return quality == 100;
  // The converter does not pass its quality on for TIFF, PNG, BMP or GIF, so a source of the same
  // type is copied whatever the quality.
  if (IsTiffExt(sourceExt) && IsTiffExt(imageType)) return true;
  return sourceExt == imageType && (imageType == "png" || imageType == "bmp" || imageType == "gif");
}

}  // namespace

// Pixels x 72 / dpi: 600 pixels at 150 dpi are 288 points. A resolution of zero or less counts as
// 72, making one pixel one point.
double CDecodedImage::WidthInPoints() const {
  const double dpi = m_image.m_fDpi > 0 ? m_image.m_fDpi : 72.0;
  return m_image.m_nWidth * 72.0 / dpi;
}

double CDecodedImage::HeightInPoints() const {
  const double dpi = m_fYDpi > 0 ? m_fYDpi : 72.0;
  return m_image.m_nHeight * 72.0 / dpi;
}

// Finds the end of the first picture and returns the file up to there as a complete GIF, so later
// frames never reach the decoder. `out` is filled only for FirstOnly and is empty for the other
// results.
EGifFrame FirstGifFrame(const std::string& b, std::string& out) {
  out.clear();
  if (b.size() < 6 || (b.compare(0, 6, "GIF87a") != 0 && b.compare(0, 6, "GIF89a") != 0)) return EGifFrame::NotGif;
  // 13 bytes are the 6-byte signature and the 7-byte screen descriptor, whose fields are read
  // below.
  if (b.size() < 13) return EGifFrame::Damaged;
  if (!FitsBitmapLimits(Le16(b, 6), Le16(b, 8))) return EGifFrame::TooLarge;
  size_t at = 13;
  const unsigned char screenFlags = static_cast<unsigned char>(b[10]);
  // The low three bits give the table size: 7 means 3 << 8 = 768 bytes, or 256 RGB entries, which
  // moves the position from 13 to 781.
  if (screenFlags & 0x80) at += 3u << ((screenFlags & 7) + 1);  // global colour table
  while (at < b.size()) {
    const unsigned char block = static_cast<unsigned char>(b[at]);
    if (block == 0x21) {  // extension: label, then sub-blocks
      at = at + 2 <= b.size() ? SkipSubBlocks(b, at + 2) : std::string::npos;
      if (at == std::string::npos) return EGifFrame::Damaged;
    } else if (block == 0x2C) {  // the first image: descriptor, local colour table, LZW data
      if (at + 10 > b.size()) return EGifFrame::Damaged;
      // The picture states its own size, which may differ from the screen's, so it needs its own
      // check.
      if (!FitsBitmapLimits(Le16(b, at + 5), Le16(b, at + 7))) return EGifFrame::TooLarge;
      const unsigned char flags = static_cast<unsigned char>(b[at + 9]);
      at += 10;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      // One byte, the LZW minimum code size, stands before the data sub-blocks. A colour table
      // that ran past the end is caught here as well.
      at = at + 1 <= b.size() ? SkipSubBlocks(b, at + 1) : std::string::npos;  // after the code size
      if (at == std::string::npos) return EGifFrame::Damaged;
      out.assign(b, 0, at);
      // The cut removed the original trailer, and 0x3B puts one back.
      out.push_back('\x3B');
      return EGifFrame::FirstOnly;
    } else {
      return EGifFrame::Damaged;  // the trailer, or garbage, before any image
    }
  }
  return EGifFrame::Damaged;
}

bool ReadImageForDecoding(const std::string& path, std::string& bytes, std::string* reason) {
  bytes.clear();
  std::ifstream in(path, std::ios::binary);
  std::string whole;
  try {
    if (in) whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    // Running out of memory is turned into a stream error so that it leaves through the same exit
    // as a file that could not be opened.
    in.setstate(std::ios::badbit);
  }
  if (!in && !in.eof()) {
    if (reason) *reason = "the image file cannot be read";
    return false;
  }
  switch (FirstGifFrame(whole, bytes)) {
    case EGifFrame::NotGif:
      // `bytes` is empty at this point, so the swap hands over the whole file without a second
      // copy.
      bytes.swap(whole);
      return true;
    case EGifFrame::FirstOnly:
      return true;
    case EGifFrame::TooLarge:
      if (reason) *reason = "the GIF's picture is larger than an image may be";
      return false;
    case EGifFrame::Damaged:
      break;
  }
  if (reason) *reason = "the GIF file is damaged (no complete first picture)";
  return false;
}

bool LoadImageFile(const std::string& path, CDecodedImage& out, std::string* reason) {
  out = CDecodedImage();
  if (path.empty()) return false;
  std::string bytes;
  if (!ReadImageForDecoding(path, bytes, reason)) return false;
  // Each call has its own context, so no MuPDF state is shared between loads. It is released below
  // on success and failure alike.
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (!ctx) return false;
  fz_set_warning_callback(ctx, QuietMessage, nullptr);
  fz_set_error_callback(ctx, QuietMessage, nullptr);
  fz_pixmap* pix = nullptr;
  int orientation = 0, xres = 72, yres = 72;
  const int decoded = DecodeWithMuPdf(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &pix,
                                      &orientation, &xres, &yres);
  // Set before the outcome is known and cleared at the end on success. A failure in PixmapToRgb
  // therefore reports the decoding text too.
  if (reason)
    *reason = decoded == 0 ? "the image is larger than an image may be"
                           : "the image cannot be decoded (damaged or not an image)";
  bool ok = decoded == 1;
  ok = ok && PixmapToRgb(ctx, pix, out.m_image);
  // The pixmap belongs to the context and must go first; it is null when decoding failed.
  fz_drop_pixmap(ctx, pix);
  fz_drop_context(ctx);
  if (!ok) {
    out = CDecodedImage();
    return false;
  }
  out.m_image.m_fDpi = xres > 0 ? static_cast<float>(xres) : 72.0f;
  out.m_fYDpi = yres > 0 ? static_cast<float>(yres) : 72.0f;
  CorrectDefaultResolution(path, out.m_image.m_fDpi, out.m_fYDpi);
  // Comes after both resolutions are filled in, because a quarter turn has to exchange them along
  // with the pixels.
  ApplyOrientation(orientation, out);
  if (reason) reason->clear();
  return true;
}

CRgbImage RotateImageCcw(const CRgbImage& in, int degrees) {
  // Brings negative and large angles into 0 to 359: -90 becomes 270 and 450 becomes 90. Angles
  // that are not quarter turns return an unchanged copy.
  degrees = ((degrees % 360) + 360) % 360;
  if (degrees != 90 && degrees != 180 && degrees != 270) return in;
  const int w = in.m_nWidth, h = in.m_nHeight;
  CRgbImage out;
  out.m_fDpi = in.m_fDpi;
  out.m_nWidth = degrees == 180 ? w : h;
  out.m_nHeight = degrees == 180 ? h : w;
  out.m_vecPixels.resize(in.m_vecPixels.size());
  const size_t outRow = static_cast<size_t>(out.m_nWidth) * 3;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int nx, ny;
      // In a 3 x 2 image the top right pixel (2, 0) moves to (0, 0), because ny = 3 - 1 - 2 = 0.
      if (degrees == 90) {  // the right edge comes to the top
        nx = y;
        ny = w - 1 - x;
      } else if (degrees == 180) {
        nx = w - 1 - x;
        ny = h - 1 - y;
      } else {  // 270: the left edge comes to the top
        nx = h - 1 - y;
        ny = x;
      }
      const unsigned char* s = in.m_vecPixels.data() + (static_cast<size_t>(y) * w + x) * 3;
      unsigned char* d = out.m_vecPixels.data() + static_cast<size_t>(ny) * outRow + static_cast<size_t>(nx) * 3;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  return out;
}

// Scales in two passes, columns first and then rows, so each output pixel costs the sum of its
// horizontal and vertical taps rather than their product. The result is built separately and moved
// into `out` last, so a refused size leaves `out` as it was and `in` and `out` may be the same
// object.
bool ScaleImage(const CRgbImage& in, int width, int height, CRgbImage& out) {
  if (!IsEncodableImage(in) || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<long long>(width) * height > kMaxImagePixels)
    return false;
  if (width == in.m_nWidth && height == in.m_nHeight) {
    out = in;
    return true;
  }
  const auto xTaps = ResampleTaps(in.m_nWidth, width);
  const auto yTaps = ResampleTaps(in.m_nHeight, height);
  // Floats keep the fractions between the passes, so rounding happens only once, in ToByte.
  std::vector<float> rows;  // in.m_nHeight rows of `width` pixels
  CRgbImage result;
  try {
    // The zero fill matters: the first pass adds its weighted samples onto these values.
    rows.assign(static_cast<size_t>(in.m_nHeight) * static_cast<size_t>(width) * 3, 0.0f);
    result.m_vecPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < in.m_nHeight; ++y) {
    const unsigned char* src = in.m_vecPixels.data() + static_cast<size_t>(y) * in.m_nWidth * 3;
    float* dst = rows.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x)
      for (const Tap& t : xTaps[static_cast<size_t>(x)])
        for (int k = 0; k < 3; ++k) dst[x * 3 + k] += t.weight * src[t.index * 3 + k];
  }
  for (int y = 0; y < height; ++y) {
    unsigned char* dst = result.m_vecPixels.data() + static_cast<size_t>(y) * width * 3;
    // Here x counts channel values, not pixels; the vertical pass treats the three channels alike.
    for (int x = 0; x < width * 3; ++x) {
      float v = 0;
      for (const Tap& t : yTaps[static_cast<size_t>(y)]) v += t.weight * rows[static_cast<size_t>(t.index) * width * 3 + x];
      dst[x] = ToByte(v);
    }
  }
  result.m_nWidth = width;
  result.m_nHeight = height;
  // The resolution is carried over as it is, so the image's size in points changes with its pixel
  // count.
  result.m_fDpi = in.m_fDpi;
  out = std::move(result);
  return true;
}

bool WriteJp2File(const std::string& path, const CRgbImage& image, int quality) {
  if (!IsEncodableImage(image)) return false;
  return WriteFileThrough(path, [&](int fd) { return EncodeJp2(image, quality, fd); });
}

// ---- The image converter ------------------------------------------------------------------------

const CImageConverterFormat kImageConverterFormats[kImageConverterFormatCount] = {
    {"JPG", "jpg", true},  {"JPEG", "jpeg", true}, {"JPEG-2000", "jp2", true}, {"PNG", "png", false},
    {"BMP", "bmp", false}, {"GIF", "gif", false},  {"TIFF", "tiff", false},    {"TIF", "tif", false},
};

// Matches the displayed name exactly, including case: "JPEG-2000" gives "jp2". An unknown name
// gives an empty string.
std::string ImageConverterExtension(const std::string& formatName) {
  for (const auto& f : kImageConverterFormats)
    if (formatName == f.m_name) return f.m_ext;
  return std::string();
}

std::string PathExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder part is removed first so that a dot in it is not taken for an extension:
  // "a.b/photo" has none. A name such as ".png" has none either. Case is kept, so callers that
  // compare must lower it themselves.
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::string();
  return name.substr(dot + 1);
}

bool IsImageConverterSource(const std::string& path) {
  const std::string ext = Lower(PathExtension(path));
  for (const auto& f : kImageConverterFormats)
    if (ext == f.m_ext) return true;
  return false;
}

bool ConvertImageFile(const std::string& source, const std::string& destination, const std::string& imageType,
                      int quality, std::string* reason) {
  std::string ignored;
  // Gives the code below one string to write to, whether or not the caller wants the reason.
  std::string& why = reason ? *reason : ignored;
  if (source.empty() || destination.empty()) {
    why = "no file or no output name";
    return false;
  }
  // Only an image that decodes is converted, or copied when it has the type asked for already.
  CDecodedImage decoded;
  if (!LoadImageFile(source, decoded, &why)) return false;
  // The writers return only true or false, so their failure text is set in advance. It means
  // something only when this function returns false.
  why = "the image could not be written";
  const std::string sourceExt = Lower(PathExtension(source));
  // Uses the quality as given, before clamping, and expects imageType in lower case. A GIF copied
  // this way keeps all its frames, although only the first was decoded for the check.
  if (SameType(sourceExt, imageType, quality)) return ShellCopyFile(source, destination);
  const CRgbImage& image = decoded.m_image;
  const int q = std::clamp(quality, 1, 100);
  if (imageType == "jp2") return WriteJp2File(destination, image, q);
  if (IsJpegExt(imageType)) return WriteImageFile(destination, image, kImageJpeg, q);
  if (imageType == "png") return WriteImageFile(destination, image, kImagePng, 100);
  if (imageType == "bmp") return WriteImageFile(destination, image, kImageBmp, 100);
  if (imageType == "gif") return WriteImageFile(destination, image, kImageGif, 100);
  if (IsTiffExt(imageType)) return WriteImageFile(destination, image, kImageTiff, 100);
  // A type outside the table: JPEG, as the converter's default encoder.
  return WriteImageFile(destination, image, kImageJpeg, q);
}
