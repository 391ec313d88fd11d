/*
 * Encodes a packed 8-bit RGB bitmap as PNG, JPEG, GIF, BMP or TIFF, and reads TIFF files back into
 * the same form. EncodeImageToFd checks the bitmap's sides and buffer size once, then hands it to
 * one encoder, which indexes rows without checking again. JPEG can also go to a growing memory
 * block, through the same row encoder with another destination. libpng and libjpeg report errors
 * by long jumps, giflib and libtiff by return values; both end as a plain false. A failed encoder
 * may already have written part of its output, and the descriptor stays the caller's to close.
 */
#include "Common/ImageCodec/ImageCodec.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "Common/FileHelper.h"

namespace {

// A write that finds no room is noted (NoteWriteFailure), so that a full folder is named.
bool WriteAllFd(int fd, const void* data, size_t count) { return WriteAll(fd, static_cast<const char*>(data), count); }

// NaN, infinities, zero and negative values all become 72, so the callers can divide, round and
// clamp the result without further tests.
float UsableDpi(float dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : 72.0f; }

// Dots per inch as whole pixels per metre (PNG and BMP), at least 1.
uint32_t DpiToPixelsPerMetre(float dpi) {
  // An inch is 0.0254 m: 72 dpi gives 2834.6, rounded to 2835 pixels per metre.
  const double ppm = std::round(static_cast<double>(UsableDpi(dpi)) / 0.0254);
  // The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined. A resolution of 0.01 dpi rounds to 0 and is raised to 1.
  return static_cast<uint32_t>(std::clamp(ppm, 1.0, 2.0e9));
}

// Rows are packed without padding. The width is widened before the multiplication so that the
// product is not computed in int.
size_t RowBytes(const CRgbImage& image) { return static_cast<size_t>(image.m_nWidth) * 3; }

// ---- PNG -----------------------------------------------------------------------------------------

struct PngSink {
  // Borrowed, not closed here. libpng keeps the address of the sink, so the sink must live until
  // the write struct is destroyed.
  int fd;
};

// png_error does not return: it goes through PngError to the setjmp in EncodePng, so a short write
// ends the whole encoding.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (!WriteAllFd(sink->fd, data, length)) png_error(png, "write failed");
}

// Nothing is buffered on this side. The function must still be supplied, because with a null one
// libpng would flush its own way, taking the sink for a FILE.
void PngFlush(png_structp) {}

// libpng requires that its error handler never return; the jump goes to the buffer that EncodePng
// filled through png_jmpbuf.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here; nothing with a destructor lives in this function.
bool EncodePng(const CRgbImage& image, int fd) {
  PngSink sink{fd};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Any libpng call below may land here. Neither png nor info is assigned between the setjmp and
  // the jump, so both still hold their values and can be destroyed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.m_nWidth), static_cast<png_uint_32>(image.m_nHeight), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const png_uint_32 ppm = DpiToPixelsPerMetre(image.m_fDpi);
  // Must precede png_write_info, which writes this chunk ahead of the pixel data.
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const unsigned char* pixels = image.m_vecPixels.data();
  const size_t rowBytes = RowBytes(image);
  for (int r = 0; r < image.m_nHeight; ++r)
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(r) * rowBytes));
  // Writes what the compressor still holds and the end chunk; an error here still jumps back, so
  // true is returned only after the last write.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// ---- JPEG ----------------------------------------------------------------------------------------

constexpr size_t kJpegBufferSize = 1 << 16;

// Everything one encoding needs, in one heap block of plain C data: libjpeg's error exit jumps back
// into EncodeJpegRows, which then reads only through the unchanged pointer to this block. The bytes
// go either to a descriptor (fd >= 0, through `buffer`) or into a growing malloc'ed block (`memory`).
struct JpegJob {
  jpeg_compress_struct cinfo;  // first member: the callbacks find the job through it
  // cinfo.err and cinfo.dest point into this same block, so a job must not be copied or moved
  // while it is in use.
  jpeg_error_mgr err;
  jpeg_destination_mgr dest;
  jmp_buf jump;
  // A negative value selects memory mode.
  int fd;
  unsigned char* memory;  // memory mode: every byte written so far
  // Bytes allocated for `memory`, not bytes used.
  size_t capacity;
  // Set only by JpegTermDestination, so it means something only after a successful memory
  // encoding.
  size_t size;
  unsigned char buffer[kJpegBufferSize];
};

// libjpeg's common struct is the leading part of the compress struct, so this pointer too is the
// address of the job.
JpegJob* JobOf(j_common_ptr cinfo) { return reinterpret_cast<JpegJob*>(cinfo); }
JpegJob* JobOf(j_compress_ptr cinfo) { return reinterpret_cast<JpegJob*>(cinfo); }

// libjpeg does not expect this to return. The callbacks below reach it through ERREXIT as well, so
// they must not hold objects with destructors.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }

// Replaces libjpeg's default, which prints to stderr.
void JpegOutputMessage(j_common_ptr) {}

// Run by jpeg_start_compress. In memory mode the first block must already be allocated and its
// capacity set.
void JpegInitDestination(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  if (job->fd >= 0) {
    job->dest.next_output_byte = job->buffer;
    job->dest.free_in_buffer = kJpegBufferSize;
  } else {
    job->dest.next_output_byte = job->memory;
    job->dest.free_in_buffer = job->capacity;
  }
}

// libjpeg calls this when the buffer is full. Its contract is to take the entire buffer and ignore
// free_in_buffer; returning FALSE would ask for suspension, which the row loop does not handle.
boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  if (job->fd >= 0) {
    if (!WriteAllFd(job->fd, job->buffer, kJpegBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    job->dest.next_output_byte = job->buffer;
    job->dest.free_in_buffer = kJpegBufferSize;
    return TRUE;
  }
  // The whole block is full: double it and hand libjpeg the new half.
  const size_t used = job->capacity;
  if (used > SIZE_MAX / 2) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  // The result is kept apart from job->memory: when realloc fails the old block still exists, and
  // the error jump frees it through the job.
  unsigned char* grown = static_cast<unsigned char*>(std::realloc(job->memory, used * 2));
  if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  job->memory = grown;
  job->capacity = used * 2;
  // The bytes written so far stay in the lower half: a full block of 10240 grows to 20480, and
  // writing goes on at offset 10240 with 10240 bytes free.
  job->dest.next_output_byte = grown + used;
  job->dest.free_in_buffer = job->capacity - used;
  return TRUE;
}

// Run by jpeg_finish_compress, not when a failed encoding is destroyed.
void JpegTermDestination(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  if (job->fd >= 0) {
    // The last buffer is usually part full: with 65000 of its 65536 bytes free, 536 are written.
    const size_t used = kJpegBufferSize - job->dest.free_in_buffer;
    if (used > 0 && !WriteAllFd(job->fd, job->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
  } else {
    job->size = job->capacity - job->dest.free_in_buffer;
  }
}

// Encodes width x height packed RGB rows through the job's destination. The job is freed by the
// caller; on failure its memory block is freed here.
bool EncodeJpegRows(JpegJob* const job, const unsigned char* pixels, int width, int height, int quality, float dpi) {
  // The error manager must be in place before jpeg_create_compress, which can already report an
  // error.
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = JpegErrorExit;
  job->err.output_message = JpegOutputMessage;
  // Errors from all the libjpeg calls below arrive here. The job came zeroed from calloc, so
  // destroying it works even if creation stopped early, and freeing `memory` does nothing in
  // descriptor mode, where it is null.
  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->cinfo);
    std::free(job->memory);
    job->memory = nullptr;
    return false;
  }
  jpeg_create_compress(&job->cinfo);
  job->dest.init_destination = JpegInitDestination;
  job->dest.empty_output_buffer = JpegEmptyOutputBuffer;
  job->dest.term_destination = JpegTermDestination;
  job->cinfo.dest = &job->dest;
  job->cinfo.image_width = static_cast<JDIMENSION>(width);
  job->cinfo.image_height = static_cast<JDIMENSION>(height);
  job->cinfo.input_components = 3;
  job->cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already, and resets the density fields, so the density is
  // assigned after it.
  jpeg_set_defaults(&job->cinfo);
  // TRUE keeps the quantization tables within the 8-bit range of baseline JPEG at low qualities.
  jpeg_set_quality(&job->cinfo, std::clamp(quality, 1, 100), TRUE);
  job->cinfo.density_unit = 1;  // dots per inch
  // The JPEG header holds 16-bit densities, so the value is clamped before it is narrowed; 0.3 dpi
  // rounds to 0 and becomes 1.
  const UINT16 density = static_cast<UINT16>(std::clamp(std::lround(UsableDpi(dpi)), 1L, 65535L));
  job->cinfo.X_density = density;
  job->cinfo.Y_density = density;
  jpeg_start_compress(&job->cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the next row.
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<size_t>(job->cinfo.next_scanline) * rowBytes);
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  // Flushes the destination, so it can still fail and jump back to the cleanup above.
  jpeg_finish_compress(&job->cinfo);
  jpeg_destroy_compress(&job->cinfo);
  return true;
}

// fd must not be negative, as that would select memory mode with no block allocated;
// EncodeImageToFd refuses such a descriptor. The heap block also keeps the 64 KiB buffer off the
// stack.
bool EncodeJpeg(const CRgbImage& image, int quality, int fd) {
  JpegJob* const job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
  if (!job) return false;
  job->fd = fd;
  const bool ok = EncodeJpegRows(job, image.m_vecPixels.data(), image.m_nWidth, image.m_nHeight, quality, image.m_fDpi);
  std::free(job);
  return ok;
}

// ---- GIF -----------------------------------------------------------------------------------------

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  // UserData is the address of userFd in EncodeGif. giflib takes a returned count other than the
  // length asked for as a write error.
  const int fd = *static_cast<int*>(gif->UserData);
  return length >= 0 && WriteAllFd(fd, data, static_cast<size_t>(length)) ? length : 0;
}

// Bitmaps above this many pixels are reduced from a sample of their pixels, and their rows are
// mapped to the colour table one at a time: the whole-bitmap median cut would need four more bytes a
// pixel (a picture of a huge page would take a gigabyte).
constexpr size_t kGifWholeQuantizePixels = size_t{16} << 20;
// An upper bound for the sampling step: GifPalette raises the step until count / step² no longer
// exceeds it.
constexpr size_t kGifSamplePixels = size_t{4} << 20;

// The colour table of the bitmap: median cut over every pixel, or over a regular sample of them
// for a large bitmap (then `indices` stays empty). False when memory runs out or giflib fails.
bool GifPalette(const CRgbImage& image, GifColorType palette[256], std::vector<GifByteType>& indices) {
  const size_t count = static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nHeight);
  const bool whole = count <= kGifWholeQuantizePixels;
  // The sample: every step-th pixel of every step-th row.
  size_t step = 1;
  while (!whole && (count / (step * step)) > kGifSamplePixels) ++step;
  // Rounded up to match the loops below, which start at 0: a width of 10 with step 4 visits 0, 4
  // and 8, so 3 columns. A bitmap of 8000 x 5000 has 40,000,000 pixels; step 3 leaves 4,444,444,
  // still too many, so step 4 is used and gives 2000 x 1250 samples.
  const size_t cols = (static_cast<size_t>(image.m_nWidth) + step - 1) / step;
  const size_t rows = (static_cast<size_t>(image.m_nHeight) + step - 1) / step;
  const size_t n = cols * rows;
  std::vector<GifByteType> red, green, blue, out;
  try {
    red.resize(n);
    green.resize(n);
    blue.resize(n);
    out.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t i = 0;
  for (size_t y = 0; y < static_cast<size_t>(image.m_nHeight); y += step) {
    const unsigned char* row = image.m_vecPixels.data() + y * static_cast<size_t>(image.m_nWidth) * 3;
    for (size_t x = 0; x < static_cast<size_t>(image.m_nWidth); x += step, ++i) {
      red[i] = row[x * 3];
      green[i] = row[x * 3 + 1];
      blue[i] = row[x * 3 + 2];
    }
  }
  // Passed by address: it carries the table size wanted, which must match the 256 entries of
  // `palette`.
  int colours = 256;
  if (GifQuantizeBuffer(static_cast<unsigned>(cols), static_cast<unsigned>(rows), &colours, red.data(), green.data(),
                        blue.data(), out.data(), palette) != GIF_OK)
    return false;
  // For a whole bitmap `out` already holds one table index per pixel and is handed over without a
  // copy. For a sample it covers only the sampled pixels and is dropped; EncodeGif takes the empty
  // vector as the sign to map each row itself.
  if (whole) indices.swap(out);
  return true;
}

// The colour-table entry nearest to each 15-bit colour (5 bits a component), found when first needed.
class CGifNearest {
 public:
  // The palette is not copied and must outlive this object. -1 marks a colour not looked up yet.
  explicit CGifNearest(const GifColorType* palette) : m_palette(palette), m_table(1 << 15, -1) {}
  GifByteType operator()(const unsigned char* rgb) {
    // The top five bits of each component form the key: (200, 100, 50) gives 25, 12 and 6, so 25 *
    // 1024 + 12 * 32 + 6 = 25990.
    const int key = ((rgb[0] >> 3) << 10) | ((rgb[1] >> 3) << 5) | (rgb[2] >> 3);
    // A reference into the table, so assigning to it in the search also stores the answer for
    // later pixels.
    int& found = m_table[static_cast<size_t>(key)];
    if (found < 0) {
      // The search uses the middle of the bucket, not the pixel: (200, 100, 50) is looked up as
      // (204, 100, 52). The stored entry thus does not depend on which pixel of the bucket came
      // first.
      const int r = (rgb[0] & 0xF8) | 4, g = (rgb[1] & 0xF8) | 4, b = (rgb[2] & 0xF8) | 4;
      long best = -1;
      for (int k = 0; k < 256; ++k) {
        const long dr = r - m_palette[k].Red, dg = g - m_palette[k].Green, db = b - m_palette[k].Blue;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near.
        if (best < 0 || d < best) {
          best = d;
          found = k;
        }
      }
    }
    return static_cast<GifByteType>(found);
  }

 private:
  const GifColorType* m_palette;
  std::vector<int> m_table;
};

// Reduces the bitmap to at most 256 colours (median cut) and writes one GIF image.
bool EncodeGif(const CRgbImage& image, int fd) {
  GifColorType palette[256] = {};
  std::vector<GifByteType> indices;
  if (!GifPalette(image, palette, indices)) return false;
  // The colour table always has 256 entries (a power of two, as GIF requires); unused ones are black.
  ColorMapObject* map = GifMakeMapObject(256, palette);
  // From here on every way out must free the map.
  if (!map) return false;
  std::vector<GifByteType> line;
  std::unique_ptr<CGifNearest> nearest;
  if (indices.empty()) {
    try {
      line.resize(static_cast<size_t>(image.m_nWidth));
      nearest = std::make_unique<CGifNearest>(palette);
    } catch (const std::bad_alloc&) {
      GifFreeMapObject(map);
      return false;
    }
  }

  // giflib holds the address of this variable, so it must stay in scope until EGifCloseFile.
  int userFd = fd;
  int error = 0;
  GifFileType* gif = EGifOpen(&userFd, GifWrite, &error);
  bool ok = gif != nullptr;
  // The map becomes the global colour table; the image descriptor below passes no table of its own
  // and so uses this one.
  ok = ok && EGifPutScreenDesc(gif, image.m_nWidth, image.m_nHeight, 8, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.m_nWidth, image.m_nHeight, false, nullptr) == GIF_OK;
  const size_t width = static_cast<size_t>(image.m_nWidth);
  for (int r = 0; ok && r < image.m_nHeight; ++r) {
    GifByteType* row = nullptr;
    if (indices.empty()) {
      const unsigned char* p = image.m_vecPixels.data() + static_cast<size_t>(r) * width * 3;
      for (size_t x = 0; x < width; ++x, p += 3) line[x] = (*nearest)(p);
      row = line.data();
    } else {
      row = indices.data() + static_cast<size_t>(r) * width;
    }
    ok = EGifPutLine(gif, row, image.m_nWidth) == GIF_OK;
  }
  // Called after a failure too, since it releases the giflib state. It also writes the trailer, so
  // its result counts towards success. It does not close fd.
  if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

// ---- BMP -----------------------------------------------------------------------------------------

void PutLe16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Shifts make the byte order the same on any host.
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit BMP (BITMAPINFOHEADER, no compression): rows bottom to top, blue-green-red, each row
// padded to a multiple of 4 bytes.
bool EncodeBmp(const CRgbImage& image, int fd) {
  // Rounds up to a multiple of 4: a width of 5 has 15 pixel bytes and a stride of 16.
  const uint64_t stride = (static_cast<uint64_t>(image.m_nWidth) * 3 + 3) / 4 * 4;
  const uint64_t pixelBytes = stride * static_cast<uint64_t>(image.m_nHeight);
  constexpr uint32_t kHeaderBytes = 14 + 40;
  // The file size field has 32 bits; the sum is made in 64 bits so that it cannot wrap before the
  // comparison.
  if (pixelBytes + kHeaderBytes > 0xFFFFFFFFull) return false;

  unsigned char header[kHeaderBytes] = {};
  header[0] = 'B';
  header[1] = 'M';
  PutLe32(header + 2, static_cast<uint32_t>(pixelBytes + kHeaderBytes));
  // Offset of the pixel data, which follows directly after the two headers, 54 bytes in.
  PutLe32(header + 10, kHeaderBytes);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, static_cast<uint32_t>(image.m_nWidth));
  PutLe32(header + 22, static_cast<uint32_t>(image.m_nHeight));  // positive: bottom-up rows
  PutLe16(header + 26, 1);                                         // planes
  PutLe16(header + 28, 24);                                        // bits per pixel
  PutLe32(header + 30, 0);                                         // BI_RGB
  PutLe32(header + 34, static_cast<uint32_t>(pixelBytes));
  const uint32_t ppm = DpiToPixelsPerMetre(image.m_fDpi);
  PutLe32(header + 38, ppm);
  PutLe32(header + 42, ppm);
  if (!WriteAllFd(fd, header, sizeof header)) return false;

  // Rows are gathered into blocks of about 1 MiB before each write.
  const size_t rowsPerBlock = std::max<size_t>(1, (1u << 20) / stride);
  std::vector<unsigned char> block;
  try {
    // The size is a whole number of strides, so `used` meets it exactly. A stride of 16 gives
    // 65536 rows a block; one above 1 MiB gives a single row.
    block.assign(rowsPerBlock * stride, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t rowBytes = RowBytes(image);
  size_t used = 0;
  for (int r = image.m_nHeight - 1; r >= 0; --r) {
    const unsigned char* src = image.m_vecPixels.data() + static_cast<size_t>(r) * rowBytes;
    unsigned char* dst = block.data() + used;
    for (int x = 0; x < image.m_nWidth; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
    used += stride;  // the padding bytes of the block stay zero
    // Row 0 is the last one written, so it also flushes a block that is only part full.
    if (used == block.size() || r == 0) {
      if (!WriteAllFd(fd, block.data(), used)) return false;
      used = 0;
    }
  }
  return true;
}

// ---- TIFF ----------------------------------------------------------------------------------------

int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handlers belong to one handle, leaving libtiff's global ones alone; TiffQuiet returns 1 to
// say the message is dealt with. The caller frees the options, which it may do as soon as the file
// is open.
TIFFOpenOptions* QuietTiffOptions() {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  if (!opts) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffQuiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffQuiet, nullptr);
  return opts;
}

// An uncompressed 8-bit RGB TIFF. libtiff closes the descriptor it is given, so it gets a copy.
bool EncodeTiff(const CRgbImage& image, int fd) {
  // The copy shares its file position with fd, so writing through it moves fd's position too.
  const int own = ::dup(fd);
  if (own < 0) return false;
  TIFFOpenOptions* opts = QuietTiffOptions();
  // The name serves only for messages; no file is opened by it.
  TIFF* tif = opts ? TIFFFdOpenExt(own, "image.tiff", "w", opts) : nullptr;
  if (opts) TIFFOpenOptionsFree(opts);
  if (!tif) {
    ::close(own);
    // The copy had to be closed by hand because libtiff takes over the descriptor only when
    // opening succeeds.
    return false;
  }
  const float dpi = UsableDpi(image.m_fDpi);
  // The chain stops at the first tag refused. The strip size comes last because libtiff works it
  // out from the dimensions and sample layout set before it.
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.m_nWidth)) == 1 &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.m_nHeight)) == 1 &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi) == 1 && TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi) == 1 &&
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1 &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) == 1;
  const size_t rowBytes = RowBytes(image);
  std::vector<unsigned char> row;
  if (ok) {
    try {
      row.resize(rowBytes);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  for (int r = 0; ok && r < image.m_nHeight; ++r) {
    // TIFFWriteScanline takes a writable buffer, so each row is copied and the caller's const
    // bitmap is left alone.
    std::memcpy(row.data(), image.m_vecPixels.data() + static_cast<size_t>(r) * rowBytes, rowBytes);
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0) == 1;
  }
  // TIFFClose returns nothing, so pending data is flushed first to learn of a failed write.
  ok = ok && TIFFFlush(tif) == 1;
  TIFFClose(tif);  // closes `own`
  return ok;
}

// Zero sides are refused, and the sides are bounded before the area is looked at.
bool SizeWithinLimits(uint64_t width, uint64_t height) {
  return width >= 1 && height >= 1 && width <= static_cast<uint64_t>(kMaxImageSide) &&
         height <= static_cast<uint64_t>(kMaxImageSide) && width * height <= static_cast<uint64_t>(kMaxImagePixels);
}

// Only the horizontal resolution is used. A missing or unusable value, or one without a physical
// unit, gives 72; 100 pixels per centimetre give 254 dpi.
float TiffDpi(TIFF* tif) {
  float x = 0;
  uint16_t unit = RESUNIT_INCH;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) != 1 || !std::isfinite(x) || x <= 0) return 72;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return x * 2.54f;
  if (unit == RESUNIT_NONE) return 72;
  return x;
}

bool ReadRgbScanlines(TIFF* tif, CRgbImage& out) {
  const size_t rowBytes = RowBytes(out);
  // libtiff writes a full scanline of its own size into the bitmap, so a size other than one
  // packed row would overrun or misplace rows.
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != rowBytes) return false;
  for (int r = 0; r < out.m_nHeight; ++r)
    if (TIFFReadScanline(tif, out.m_vecPixels.data() + static_cast<size_t>(r) * rowBytes, static_cast<uint32_t>(r),
                         0) != 1)
      return false;
  return true;
}

// Handles every layout that is not plain RGB by letting libtiff convert it, at the cost of a
// second buffer of four bytes a pixel.
bool ReadThroughRgba(TIFF* tif, CRgbImage& out) {
  std::vector<uint32_t> raster;
  try {
    raster.resize(static_cast<size_t>(out.m_nWidth) * static_cast<size_t>(out.m_nHeight));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The requested orientation puts the top row first, as the bitmap expects. The final 0 asks
  // libtiff to carry on past data it cannot read.
  if (TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(out.m_nWidth), static_cast<uint32_t>(out.m_nHeight),
                                raster.data(), ORIENTATION_TOPLEFT, 0) != 1)
    return false;
  unsigned char* dst = out.m_vecPixels.data();
  for (uint32_t px : raster) {
    // The samples come with associated alpha: composite on white by adding the uncovered part.
    const unsigned uncovered = 255u - TIFFGetA(px);
    // With alpha 128 the uncovered part is 127, so a stored red of 100 becomes 227. Full alpha
    // adds nothing, and alpha 0 with black gives white. The minimum guards against samples larger
    // than their alpha.
    dst[0] = static_cast<unsigned char>(std::min(255u, TIFFGetR(px) + uncovered));
    dst[1] = static_cast<unsigned char>(std::min(255u, TIFFGetG(px) + uncovered));
    dst[2] = static_cast<unsigned char>(std::min(255u, TIFFGetB(px) + uncovered));
    dst += 3;
  }
  return true;
}

}  // namespace

bool IsEncodableImage(const CRgbImage& image) {
  // Tested before the casts below, which would turn a negative side into a huge unsigned one.
  if (image.m_nWidth <= 0 || image.m_nHeight <= 0) return false;
  if (!SizeWithinLimits(static_cast<uint64_t>(image.m_nWidth), static_cast<uint64_t>(image.m_nHeight))) return false;
  // The size must match exactly; the encoders rely on it when they compute row addresses.
  return image.m_vecPixels.size() == RowBytes(image) * static_cast<size_t>(image.m_nHeight);
}

// The empty string for an unknown format is also how WriteImageFile recognises one.
std::string ImageFormatExtension(int format) {
  switch (format) {
    case kImagePng: return "png";
    case kImageJpeg: return "jpg";
    case kImageGif: return "gif";
    case kImageBmp: return "bmp";
    case kImageTiff: return "tiff";
    default: return std::string();
  }
}

bool EncodeImageToFd(const CRgbImage& image, int format, int jpegQuality, int fd) {
  if (fd < 0 || !IsEncodableImage(image)) return false;
  switch (format) {
    case kImagePng: return EncodePng(image, fd);
    case kImageJpeg: return EncodeJpeg(image, jpegQuality, fd);
    case kImageGif: return EncodeGif(image, fd);
    case kImageBmp: return EncodeBmp(image, fd);
    case kImageTiff: return EncodeTiff(image, fd);
    default: return false;
  }
}

bool WriteImageFile(const std::string& path, const CRgbImage& image, int format, int jpegQuality) {
  // A bad format or bitmap is refused before WriteFileThrough is called at all.
  if (ImageFormatExtension(format).empty() || !IsEncodableImage(image)) return false;
  return WriteFileThrough(path, [&](int fd) { return EncodeImageToFd(image, format, jpegQuality, fd); });
}

// On failure `out` is left as an empty bitmap, never partly filled.
bool ReadTiffRgb(const std::string& path, CRgbImage& out) {
  out = CRgbImage();
  TIFFOpenOptions* opts = QuietTiffOptions();
  TIFF* tif = opts ? TIFFOpenExt(path.c_str(), "r", opts) : nullptr;
  if (opts) TIFFOpenOptionsFree(opts);
  if (!tif) return false;
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  // The declared size is checked before anything is allocated from it.
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 &&
            SizeWithinLimits(width, height);
  if (ok) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // This tag has no default in libtiff; 0xFFFF matches no RGB test below, so such a file goes to
    // ReadThroughRgba.
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 1) photometric = 0xFFFF;
    out.m_nWidth = static_cast<int>(width);
    out.m_nHeight = static_cast<int>(height);
    out.m_fDpi = TiffDpi(tif);
    try {
      out.m_vecPixels.resize(RowBytes(out) * height);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok) {
    // Only this exact layout has scanlines identical to the bitmap's rows and can be read straight
    // into it.
    const bool plainRgb = bits == 8 && samples == 3 && photometric == PHOTOMETRIC_RGB &&
                          planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif);
    ok = plainRgb ? ReadRgbScanlines(tif, out) : ReadThroughRgba(tif, out);
  }
  TIFFClose(tif);
  if (!ok) out = CRgbImage();
  return ok;
}

// `rgb` must hold width * height * 3 packed bytes. On success the caller owns *out and releases it
// with std::free; on failure *out is null and *outSize is 0.
bool EncodeJpegToMemory(const unsigned char* rgb, int width, int height, int quality, float dpi, unsigned char** out,
                        size_t* outSize) {
  *out = nullptr;
  *outSize = 0;
  if (!rgb || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  const size_t raw = static_cast<size_t>(width) * static_cast<size_t>(height);  // < 2^32
  JpegJob* const job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
  if (!job) return false;
  job->fd = -1;
  // First block: the raw pixel bytes, at least 10 KiB; it grows when full.
  job->capacity = std::max<size_t>(10240, raw * 3);
  // 50 x 50 pixels are 7500 raw bytes, so 10240 are allocated; 100 x 100 take 30000.
  job->memory = static_cast<unsigned char*>(std::malloc(job->capacity));
  if (!job->memory) {
    std::free(job);
    return false;
  }
  const bool ok = EncodeJpegRows(job, rgb, width, height, quality, dpi);
  // On failure EncodeJpegRows has already freed the block, so only the job is left to free.
  if (ok) {
    *out = job->memory;
    *outSize = job->size;
  }
  std::free(job);
  return ok;
}

// The resolution read from the TIFF travels in the bitmap to the JPEG's density. If reading fails,
// nothing is written to jpegPath.
bool WriteJpegFromTiff(const std::string& tiffPath, const std::string& jpegPath, int quality) {
  CRgbImage bitmap;
  return ReadTiffRgb(tiffPath, bitmap) && WriteImageFile(jpegPath, bitmap, kImageJpeg, quality);
}
