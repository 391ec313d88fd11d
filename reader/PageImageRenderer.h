// Whole-page pictures: renders pages of a PDF with MuPDF into RGB bitmaps on white and writes
// them as TIFF files.
//
// The reader uses it for the page-image destination (every selected page rendered at the user's
// resolution into a TIFF that the conversion job re-encodes) and for the first-page picture, a
// thumbnail of about 256 pixels on the long side. A page of w x h points (crop box, after its
// /Rotate) rendered at d dots per inch is w x d / 72 by h x d / 72 pixels, each rounded to the
// nearest whole pixel, and the TIFF carries d as its resolution.
//
// The renderer has its own MuPDF context and is used by one thread at a time.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "reader/PageRaster.h"
#include "reader/StoreTrim.h"

extern "C" {
typedef struct fz_document fz_document;
}

// Limits of a rendered page: a page that would be larger is rendered at a lower resolution.
inline constexpr int kMaxRenderSide = 32767;                 // pixels on either side
inline constexpr long long kMaxRenderPixels = 150'000'000;   // width x height (450 MB of RGB)

struct CRenderSize {
  int m_nWidth = 0;
  int m_nHeight = 0;
  float m_fDpi = 0;  // the resolution actually used (below the one asked for when capped)
};

// Pixel size of a page of widthPts x heightPts points at `dpi`: each side trunc(points x dpi / 72
// + 0.5), at least 1. When that exceeds kMaxRenderSide or kMaxRenderPixels the resolution is
// lowered until the page fits. False for a page or resolution that is not positive and finite.
bool ComputeRenderSize(double widthPts, double heightPts, double dpi, CRenderSize& out);

// A page's unrotated crop box {x, y, width, height} (PDF user space, y upward) and its own rotation.
struct CPageBox {
  double m_x = 0;
  double m_y = 0;
  double m_width = 0;
  double m_height = 0;
  int m_rotate = 0;  // 0, 90, 180 or 270
};

// An RGB picture of a page: rows of m_nWidth x 3 bytes, top to bottom.
struct CPageBitmap {
  std::vector<unsigned char> m_vecPixels;
  int m_nWidth = 0;
  int m_nHeight = 0;
  float m_fDpi = 0;
  CPageRaster Raster() const;
};

class CPageImageRenderer {
 public:
  // Opens the PDF at `path` (UTF-8) and, when `password` is not empty or the document needs one,
  // unlocks it with `password`. The outcome shows in GetPageCount.
  CPageImageRenderer(const std::string& path, const std::string& password);
  ~CPageImageRenderer();
  CPageImageRenderer(const CPageImageRenderer&) = delete;
  CPageImageRenderer& operator=(const CPageImageRenderer&) = delete;

  // True when the document is open and readable: it needs no password or the stored one unlocks it.
  bool Unlock();

  // The page count (0 or more); -1 when no MuPDF context could be made, -4 when the document needs
  // a password and the stored one is wrong, -5 when the file cannot be opened as a PDF.
  int GetPageCount() const { return m_nStatus; }
  // What opening left out of the page tree or found through it (see MuInterface.h).
  const std::string& PageTreeNote() const { return m_strPageTreeNote; }
  // A flag that another thread raises to cancel the render in hand (which then fails); null: none.
  void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }

  // Folder that receives RenderPageToTiff's files (UTF-8); empty: the private work folder.
  void SetTempDir(const std::string& folder) { m_strTiffDir = folder; }

  // Size in points of page `pageNumber` (from 1): its crop box after /Rotate. False for a page that
  // does not exist or that MuPDF cannot load.
  bool GetPageSize(int pageNumber, double& width, double& height);

  // The page's crop box as the PDF states it (within the media box, before /Rotate, y upward, in
  // points) and its /Rotate reduced to 0, 90, 180 or 270 as MuPDF turns the page, read from the
  // page tree without loading the page. False for a page that does not exist.
  bool GetPageBox(int pageNumber, CPageBox& box);
  // Every page's box as GetPageBox gives it, in page order, read in one pass with the page tree's
  // maps made once; `fallback` for a page whose box cannot be read. Empty without a document.
  std::vector<CPageBox> GetPageBoxes(const CPageBox& fallback);

  // Renders page `pageNumber` (from 1) at `dpi`. False (and `out` emptied) for a page that does
  // not exist, a bad resolution, or a MuPDF failure.
  bool RenderPage(int pageNumber, float dpi, CPageBitmap& out);

  // Renders the page at `dpi` into a new TIFF file in the temporary folder and returns its path;
  // `width` and `height` receive the pixel size. Empty path on any failure (no file is left then;
  // the size outputs are untouched when no bitmap was made).
  std::string RenderPageToTiff(int pageNumber, int dpi, int& width, int& height);

  // The first-page picture: as RenderPageToTiff at the resolution that makes the long side about
  // 256 pixels, into a new file of the private work folder. The size outputs are 0 on failure.
  std::string RenderPageToTempTiff(int pageNumber, int& width, int& height);

  // Why the last render failed when the page's own content failed it (its content nests deeper or
  // raises more errors than MuPDF's interpreter may on one page, or memory ran out while it was
  // read); empty otherwise.
  const std::string& RenderFailure() const { return m_strRenderFailure; }

 private:
  std::string RenderToTiffIn(const std::string& folder, int pageNumber, float dpi, bool thumbnail, int& width,
                             int& height);

  fz_context* m_pContext = nullptr;
  const std::atomic<bool>* m_pCancel = nullptr;
  fz_document* m_pDocument = nullptr;
  nsMuLimits::CStoreTrim m_storeTrim;  // before each render: earlier pages' resources give way
  std::string m_strTiffDir;
  std::string m_strDocPassword;
  int m_nStatus = -1;
  std::string m_strPageTreeNote;
  std::string m_strRenderFailure;
};

// Writes packed RGB rows (3 bytes per pixel) as an 8-bit RGB TIFF (contiguous samples, LZW) with
// `dpi` as its resolution to the open descriptor `fd`, which it closes. False on any libtiff error.
bool WriteRgbTiff(int fd, const std::string& name, const unsigned char* rgb, int width, int height, float dpi);
