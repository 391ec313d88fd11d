// JPEG pictures for the page model: cuts an image object's rectangle out of a rendered page,
// encodes it with libjpeg at quality 100 (JFIF, 72 dots per inch), keeps the encoded bytes in the
// image object and, when an output path is set, writes them to that file.
#pragma once

#include <cstdint>
#include <string>

#include "Common/BaseData/BaseData.h"
#include "reader/PageRaster.h"

// Outcome of one picture. After every outcome other than Ok and FileFailed the image holds no
// data (m_pData null, m_nDataSize 0), so no writer can take raw pixels for JPEG bytes.
enum class EJpegResult {
  Ok,            // the image holds the JPEG bytes; the file, when a path is set, is written
  NoPixels,      // the rectangle covers no pixel of the raster (or the raster is unusable)
  EncodeFailed,  // libjpeg refused the image (e.g. too large) or memory ran out
  FileFailed,    // encoded (the image holds the JPEG bytes) but the file could not be written;
                 // the path is left as it was (no partial file)
};

class CJpegWriter {
 public:
  CJpegWriter() = default;

  // The file that the next pictures are written to (UTF-8); empty: memory only.
  void SetJpegPath(const std::string& path) { m_strPath = path; }
  const std::string& GetJpegPath() const { return m_strPath; }

  // Cuts the image's rectangle (m_layout, in points) out of the raster, snapping it outwards to
  // whole pixels at the raster's resolution and cutting it at the raster's edges: the image
  // receives m_fPixelWidth, m_fPixelHeight and the snapped rectangle in points; then WriteJpeg.
  // A rectangle that covers no pixel leaves the rectangle as it was.
  EJpegResult CropAndWriteJpeg(const CPageRaster& raster, nsPDFData::CImageObject* image);

  // Encodes the image's raw pixels (m_fPixelWidth x m_fPixelHeight RGB, rows top to bottom, no
  // gaps; m_nDataSize must match) and replaces them by the JPEG bytes.
  EJpegResult WriteJpeg(nsPDFData::CImageObject* image);

 private:
  std::string m_strPath;
};
