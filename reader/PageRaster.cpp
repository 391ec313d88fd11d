/*
 * Wraps a MuPDF pixmap as a pixel view without copying, and separately checks that a view's fields
 * agree; RasterFromPixmap does not run that check, so a dpi of 0 shows only in IsValid.
 */
#include "reader/PageRaster.h"

#include <cmath>
#include <cstdint>

extern "C" {
#include <mupdf/fitz.h>
}

bool CPageRaster::IsValid() const {
  if (!m_pSamples || m_nWidth <= 0 || m_nHeight <= 0) return false;
  if (m_nColorants != 1 && m_nColorants != 3) return false;
  if (m_nComponents < m_nColorants || m_nComponents > 64) return false;
  if (!std::isfinite(m_fDpi) || m_fDpi <= 0) return false;
  const size_t w = static_cast<size_t>(m_nWidth);
  // Dividing first keeps the product below from wrapping; the divisor is at least 1 because
  // components >= colorants >= 1.
  if (w > SIZE_MAX / static_cast<size_t>(m_nComponents)) return false;
  return m_nStride >= w * static_cast<size_t>(m_nComponents);
}

CPageRaster RasterFromPixmap(fz_context* ctx, fz_pixmap* pixmap, float dpi) {
  CPageRaster r;
  if (!ctx || !pixmap) return r;
  // None of these accessors throws.
  fz_colorspace* cs = fz_pixmap_colorspace(ctx, pixmap);
  const int colorants = cs ? fz_colorspace_n(ctx, cs) : 0;
  const bool rgbOrGray = cs && (fz_colorspace_is_rgb(ctx, cs) || fz_colorspace_is_gray(ctx, cs));
  const int stride = fz_pixmap_stride(ctx, pixmap);
  // The default view has null samples, which IsValid rejects; a negative stride must stop here,
  // since the cast to size_t would make it huge.
  if (!rgbOrGray || stride <= 0) return r;
  r.m_pSamples = fz_pixmap_samples(ctx, pixmap);
  r.m_nWidth = fz_pixmap_width(ctx, pixmap);
  r.m_nHeight = fz_pixmap_height(ctx, pixmap);
  r.m_nStride = static_cast<size_t>(stride);
  r.m_nComponents = fz_pixmap_components(ctx, pixmap);
  r.m_nColorants = colorants;
  r.m_fDpi = dpi;
  return r;
}
