// A read-only view of a rendered page: the pixels that page pictures are cut from.
//
// Pixel (0, 0) is the page's top-left corner, so a point (x, y) of the page model lies at pixel
// (x, y) x m_fDpi / 72. Rows run top to bottom, m_nStride bytes apart; each pixel holds
// m_nComponents bytes whose first m_nColorants are the colour (3: red, green, blue; 1: gray) and
// whose rest (alpha, padding) is ignored.
#pragma once

#include <cstddef>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_pixmap fz_pixmap;
}

struct CPageRaster {
  const unsigned char* m_pSamples = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  size_t m_nStride = 0;
  int m_nComponents = 0;
  int m_nColorants = 0;
  float m_fDpi = 0;

  // Pixels present, sizes positive, colorants 1 or 3 within the components, rows that fit the
  // stride, and a positive finite resolution.
  bool IsValid() const;
};

// A view of a MuPDF pixmap (RGB or gray, with or without alpha) rendered at `dpi`, whose pixel
// (0, 0) is the page's top-left corner. An invalid view (IsValid false) for any other colour space.
// The view borrows the pixmap's samples: keep the pixmap alive while the view is used.
CPageRaster RasterFromPixmap(fz_context* ctx, fz_pixmap* pixmap, float dpi);
