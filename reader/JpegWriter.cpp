#include "reader/JpegWriter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/FileHelper.h"

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

using nsPDFData::CImageObject;

namespace {

// Everything one encoding needs, in one heap block: libjpeg's error exit jumps back into
// EncodeRgbJpeg, and only memory reached through a pointer that does not change after setjmp is
// read there. Plain C data only: the jump destroys nothing.
struct JpegJob {
  jpeg_compress_struct cinfo;  // first member: libjpeg's callbacks find the job through it
  jpeg_error_mgr err;
  jpeg_destination_mgr dest;
  jmp_buf jump;
  unsigned char* memory;  // every byte written so far, malloc'ed
  size_t capacity;
  size_t size;
};

JpegJob* JobOf(j_common_ptr cinfo) { return reinterpret_cast<JpegJob*>(cinfo); }
JpegJob* JobOf(j_compress_ptr cinfo) { return reinterpret_cast<JpegJob*>(cinfo); }

void JpegErrorExit(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }

void JpegOutputMessage(j_common_ptr) {}  // failures are reported by the result, not on stderr

void JpegInitDestination(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  job->dest.next_output_byte = job->memory;
  job->dest.free_in_buffer = job->capacity;
}

// The whole buffer is full: double it and hand libjpeg the new half.
boolean JpegEmptyOutputBuffer(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  const size_t used = job->capacity;
  if (used > SIZE_MAX / 2) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  unsigned char* grown = static_cast<unsigned char*>(std::realloc(job->memory, used * 2));
  if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  job->memory = grown;
  job->capacity = used * 2;
  job->dest.next_output_byte = grown + used;
  job->dest.free_in_buffer = job->capacity - used;
  return TRUE;
}

void JpegTermDestination(j_compress_ptr cinfo) {
  JpegJob* job = JobOf(cinfo);
  job->size = job->capacity - job->dest.free_in_buffer;
}

// A float pixel coordinate as an integer, truncated toward zero and kept far from int limits.
int64_t TruncCoord(float v) {
  const float kLimit = 1.0e9f;
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

bool EncodeRgbJpeg(const unsigned char* rgb, int width, int height, unsigned char** out, size_t* outSize) {
  *out = nullptr;
  *outSize = 0;
  if (!rgb || width <= 0 || height <= 0) return false;
  const size_t raw = static_cast<size_t>(width) * static_cast<size_t>(height);  // < 2^62
  if (raw > SIZE_MAX / 6) return false;

  JpegJob* const job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
  if (!job) return false;
  // First allocation: twice the raw pixel bytes, at least 10 KiB; it grows when full.
  job->capacity = std::max<size_t>(10240, raw * 3 * 2);
  job->memory = static_cast<unsigned char*>(std::malloc(job->capacity));
  if (!job->memory) {
    std::free(job);
    return false;
  }
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = JpegErrorExit;
  job->err.output_message = JpegOutputMessage;

  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->cinfo);
    std::free(job->memory);
    std::free(job);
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
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, 100, TRUE);
  job->cinfo.density_unit = 1;  // dots per inch
  job->cinfo.X_density = 72;
  job->cinfo.Y_density = 72;
  jpeg_start_compress(&job->cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + job->cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  jpeg_destroy_compress(&job->cinfo);

  *out = job->memory;
  *outSize = job->size;
  std::free(job);
  return true;
}

EJpegResult CJpegWriter::CropAndWriteJpeg(const CPageRaster& raster, CImageObject* image) {
  if (!image) return EJpegResult::NoPixels;
  if (!raster.IsValid()) {
    image->FreeData();
    return EJpegResult::NoPixels;
  }
  // Page points to pixels, in single precision: left and top truncated, right and bottom rounded up.
  const float s = raster.m_fDpi / 72.0f;
  const float x = image->m_layout.pos.x, y = image->m_layout.pos.y;
  const float w = image->m_layout.siz.sx, h = image->m_layout.siz.sy;
  const float fl = x * s, ft = y * s, fr = std::ceil((x + w) * s), fb = std::ceil((y + h) * s);
  if (!std::isfinite(fl) || !std::isfinite(ft) || !std::isfinite(fr) || !std::isfinite(fb)) {
    image->FreeData();
    return EJpegResult::NoPixels;
  }
  int64_t left = TruncCoord(fl), top = TruncCoord(ft);
  const int64_t right = std::min<int64_t>(TruncCoord(fr), raster.m_nWidth);
  const int64_t bottom = std::min<int64_t>(TruncCoord(fb), raster.m_nHeight);
  if (right - left <= 0 || bottom - top <= 0 || right <= 0 || bottom <= 0) {
    image->FreeData();
    return EJpegResult::NoPixels;
  }
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  const size_t cw = static_cast<size_t>(right - left), ch = static_cast<size_t>(bottom - top);

  image->FreeData();
  unsigned char* pixels = new (std::nothrow) unsigned char[cw * ch * 3];  // within the raster's size
  if (!pixels) return EJpegResult::EncodeFailed;
  const size_t comps = static_cast<size_t>(raster.m_nComponents);
  for (size_t r = 0; r < ch; ++r) {
    const unsigned char* src = raster.m_pSamples + (static_cast<size_t>(top) + r) * raster.m_nStride +
                               static_cast<size_t>(left) * comps;
    unsigned char* dst = pixels + r * cw * 3;
    if (raster.m_nColorants == 3 && comps == 3) {
      std::memcpy(dst, src, cw * 3);
    } else if (raster.m_nColorants == 3) {
      for (size_t c = 0; c < cw; ++c, src += comps, dst += 3) std::memcpy(dst, src, 3);
    } else {
      for (size_t c = 0; c < cw; ++c, src += comps, dst += 3) dst[0] = dst[1] = dst[2] = src[0];
    }
  }
  image->m_pData = pixels;
  image->m_nDataSize = cw * ch * 3;
  image->m_fPixelWidth = static_cast<float>(cw);
  image->m_fPixelHeight = static_cast<float>(ch);
  // The rectangle snaps to the pixels that were cut.
  image->m_layout.pos.x = static_cast<float>(left) / s;
  image->m_layout.pos.y = static_cast<float>(top) / s;
  image->m_layout.siz.sx = static_cast<float>(cw) / s;
  image->m_layout.siz.sy = static_cast<float>(ch) / s;
  return WriteJpeg(image);
}

EJpegResult CJpegWriter::WriteJpeg(CImageObject* image) {
  if (!image) return EJpegResult::EncodeFailed;
  const float pw = image->m_fPixelWidth, ph = image->m_fPixelHeight;
  const float kMaxSide = 2147483520.0f;  // largest float below 2^31
  if (!(pw >= 1 && pw <= kMaxSide && ph >= 1 && ph <= kMaxSide)) {
    image->FreeData();
    return EJpegResult::EncodeFailed;
  }
  const int width = static_cast<int>(pw), height = static_cast<int>(ph);
  const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;  // < 2^64
  if (!image->m_pData || image->m_nDataSize != need) {
    image->FreeData();
    return EJpegResult::EncodeFailed;
  }

  unsigned char* jpeg = nullptr;
  size_t size = 0;
  const bool encoded = EncodeRgbJpeg(image->m_pData, width, height, &jpeg, &size);
  image->FreeData();  // the raw pixels never outlive the encoding, whatever its outcome
  if (!encoded) return EJpegResult::EncodeFailed;
  unsigned char* bytes = new (std::nothrow) unsigned char[size];
  if (!bytes) {
    std::free(jpeg);
    return EJpegResult::EncodeFailed;
  }
  std::memcpy(bytes, jpeg, size);
  std::free(jpeg);
  image->m_pData = bytes;
  image->m_nDataSize = size;

  // Written under a temporary name and renamed into place, so a failure leaves nothing at the path.
  if (!m_strPath.empty() && !WriteBytesFile(m_strPath, bytes, size)) return EJpegResult::FileFailed;
  return EJpegResult::Ok;
}
