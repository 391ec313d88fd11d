/*
 * Cuts a picture out of a rendered page as packed RGB and replaces those pixels by JPEG bytes in
 * the same image object. Cropping hands over to encoding through the image's data, size and pixel
 * dimensions, which have to agree. Failures before the encoded bytes are stored free the image's
 * data, while a failed file write leaves them in place.
 */
#include "reader/JpegWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"


using nsPDFData::CImageObject;

namespace {

// A float pixel coordinate as an integer, truncated toward zero and kept far from int limits.
int64_t TruncCoord(float v) {
  const float kLimit = 1.0e9f;
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

// At 144 dpi the scale is 2: x 10.3 and width 5.1 give left 20 (from 20.6) and right 31 (from
// 30.8), so 11 pixels are cut and the rectangle becomes x 10, width 5.5.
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
  // Converting NaN to an integer is undefined and the clamp would let it through, so values that
  // are not finite end here.
  if (!std::isfinite(fl) || !std::isfinite(ft) || !std::isfinite(fr) || !std::isfinite(fb)) {
    image->FreeData();
    return EJpegResult::NoPixels;
  }
  int64_t left = TruncCoord(fl), top = TruncCoord(ft);
  const int64_t right = std::min<int64_t>(TruncCoord(fr), raster.m_nWidth);
  const int64_t bottom = std::min<int64_t>(TruncCoord(fb), raster.m_nHeight);
  // The widths alone are not enough: left -20 and right -5 differ by 15, yet lie wholly off the
  // page. left and top are raised to 0 only afterwards.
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
      // Pixels with further components are copied one by one, taking the first three and stepping
      // over the rest.
      for (size_t c = 0; c < cw; ++c, src += comps, dst += 3) std::memcpy(dst, src, 3);
    } else {
      // For any other number of colorants the first component is repeated three times, which gives
      // grey.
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
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(pw >= 1 && pw <= kMaxSide && ph >= 1 && ph <= kMaxSide)) {
    image->FreeData();
    return EJpegResult::EncodeFailed;
  }
  const int width = static_cast<int>(pw), height = static_cast<int>(ph);
  const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;  // < 2^64
  // The encoder gets no buffer length, so the size is checked first: 4 x 2 pixels need exactly 24
  // bytes.
  if (!image->m_pData || image->m_nDataSize != need) {
    image->FreeData();
    return EJpegResult::EncodeFailed;
  }

  unsigned char* jpeg = nullptr;
  size_t size = 0;
  const bool encoded = EncodeJpegToMemory(image->m_pData, width, height, 100, 72, &jpeg, &size);
  image->FreeData();  // the raw pixels never outlive the encoding, whatever its outcome
  if (!encoded) return EJpegResult::EncodeFailed;
  // The encoder's buffer is released with std::free, while image data is allocated with new[], so
  // the bytes are copied into the image's kind of storage.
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
