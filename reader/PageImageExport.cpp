/*
 * Cuts the pictures of one converted page out of a rendered raster as JPEG and records on each
 * image object where its picture went. The page's image objects come first, then user areas,
 * detected tables and the EPUB cover, and the first three go through one routine that names,
 * encodes and cleans up after failure. The order matters: the page image step deletes the previous
 * page's temporary files and sets the count from which area names continue.
 */
#include "reader/PageImageExport.h"

#include "Common/BaseData/TableData.h"
#include "Common/FileHelper.h"
#include "layout/RectHelper.h"
#include "reader/JpegWriter.h"

using nsPDFData::CGrid;
using nsPDFData::CImageObject;
using nsPDFData::CTextPage;

namespace {

constexpr int kDestEpub = 6;

// folder + "/" + name, without doubling a separator that the folder already ends with.
std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder would give "/name" at the file system root, so ExportOne hands the path to the
  // JPEG writer only when the folder is set.
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// A new image object for an area of the page (an image area or a table), numbered after every
// node numbered so far.
CImageObject* NewAreaImage(const CGrid& area, const NextNodeNumberFunc& nextNodeNumber) {
  auto* image = new CImageObject;
  image->m_layout = area.m_layout;
  image->m_fPixelWidth = area.m_layout.siz.sx;
  image->m_fPixelHeight = area.m_layout.siz.sy;
  // Without a numbering function the node number is 0. The caller owns the returned object.
  image->m_nNodeNum = nextNodeNumber ? nextNodeNumber() : 0;
  return image;
}

}  // namespace

bool PicturesNeedRerender(const std::vector<nsPDFData::CLayout>& consumedRects, const CTextPage& page) {
  for (const nsPDFData::CLayout& r : consumedRects) {
    for (const CImageObject* image : page.m_lstImages) {
      if (!image) continue;
      // The overlap must exceed half a point in both directions: a shared strip of 0.4 x 100
      // points does not ask for a new render.
      const nsPDFData::CLayout common = nsPDFData::IntersectRect(r, image->m_layout);
      if (common.siz.sx > 0.5f && common.siz.sy > 0.5f) return true;
    }
  }
  return false;
}

CPageImageExport::~CPageImageExport() { RemoveTempImageFiles(); }

void CPageImageExport::RemoveTempImageFiles() {
  for (const std::string& path : m_lstTempImageFiles) ShellRemoveFile(path);  // gone already is fine
  m_lstTempImageFiles.clear();
}

bool CPageImageExport::ExportOne(const CPageRaster& raster, CImageObject* image, ENaming naming, int& k) {
  std::string path;
  std::string folder;
  if (naming == ENaming::Epub) {
    image->m_nImageNumber = static_cast<int>(m_nNextImageId++);
    folder = m_strEpubImageDir;
    path = JoinPath(folder, std::to_string(image->m_nImageNumber) + ".jpg");
  } else if (naming == ENaming::IWork) {
    folder = m_strTempDirUtf8;
    // The number advances even if the picture then fails: when the second of three fails, the
    // files are 1.jpg and 3.jpg.
    path = JoinPath(folder, std::to_string(k++) + ".jpg");
  }
  const bool wantsFile = naming != ENaming::None;

  CJpegWriter writer;
  if (wantsFile && !folder.empty()) writer.SetJpegPath(path);
  EJpegResult result = writer.CropAndWriteJpeg(raster, image);
  // A picture that encoded well but has no folder to go to counts as a file failure, so
  // m_bFileFailed gets set below.
  if (result == EJpegResult::Ok && wantsFile && folder.empty()) result = EJpegResult::FileFailed;

  if (result == EJpegResult::Ok) {
    if (naming == ENaming::IWork) {
      image->m_strImagePath = path;
      // Only iWork files are listed for removal; EPUB pictures stay on disk and are found by their
      // number.
      m_lstTempImageFiles.push_back(path);
    }
    return true;
  }
  if (result == EJpegResult::FileFailed && wantsFile) m_bFileFailed = true;
  // No picture: nothing for a writer to embed or to reference (the EPUB number stays used up).
  image->FreeData();
  image->m_nImageNumber = 0;
  image->m_strImagePath.clear();
  return result == EJpegResult::NoPixels;  // a rectangle off the page is no failure
}

bool CPageImageExport::ExportPageImages(const CPageRaster& raster, CTextPage& page, bool bIWork) {
  // Must precede the export: names restart at 1.jpg on each page, so a later removal would delete
  // the new files.
  RemoveTempImageFiles();
  m_nPageImageIndex = 0;
  const ENaming naming = m_nDestType == kDestEpub ? ENaming::Epub : bIWork ? ENaming::IWork : ENaming::None;
  bool ok = true;
  int k = 1;
  for (CImageObject* image : page.m_lstImages) {
    if (!image) continue;
    ++m_nPageImageIndex;
    // ExportOne stands left of && so that a failed picture does not stop the remaining ones from
    // being exported.
    ok = ExportOne(raster, image, naming, k) && ok;
  }
  return ok;
}

bool CPageImageExport::ExportAreaImages(const CPageRaster& raster, CTextPage& page, bool bIWork,
                                        const NextNodeNumberFunc& nextNodeNumber) {
  const ENaming naming = m_nDestType == kDestEpub ? ENaming::Epub : bIWork ? ENaming::IWork : ENaming::None;
  bool ok = true;
  // After three image objects the first area becomes 4.jpg.
  int k = m_nPageImageIndex + 1;  // iWork names continue after the page's image objects
  for (const CGrid* area : page.m_vecImageAreas) {
    if (!area) continue;
    page.m_lstImages.push_back(NewAreaImage(*area, nextNodeNumber));  // the page owns it, picture or not
    ok = ExportOne(raster, page.m_lstImages.back(), naming, k) && ok;
  }
  return ok;
}

bool CPageImageExport::ExportTableImages(const CPageRaster& raster, CTextPage& page,
                                         const NextNodeNumberFunc& nextNodeNumber) {
  bool ok = true;
  // Only fills the parameter; EPUB naming takes its numbers from m_nNextImageId.
  int k = 0;
  for (const CGrid* grid : page.m_vecTableGrids) {
    if (!grid) continue;
    page.m_lstImages.push_back(NewAreaImage(*grid, nextNodeNumber));
    ok = ExportOne(raster, page.m_lstImages.back(), ENaming::Epub, k) && ok;
  }
  return ok;
}

bool CPageImageExport::ExportEpubCover(const CPageRaster& raster) {
  if (m_strEpubImageDir.empty() || !raster.IsValid()) return false;
  // The whole page, uncropped, at the raster's resolution.
  CImageObject cover;
  // Pixels per point: at 120 dpi this is 1.667, so a raster 1020 pixels wide gives a layout 612
  // points wide.
  const float s = raster.m_fDpi / 72.0f;
  cover.m_layout.siz.sx = static_cast<float>(raster.m_nWidth) / s;
  cover.m_layout.siz.sy = static_cast<float>(raster.m_nHeight) / s;
  CJpegWriter writer;
  writer.SetJpegPath(JoinPath(m_strEpubImageDir, "cover.jpg"));
  const EJpegResult result = writer.CropAndWriteJpeg(raster, &cover);
  if (result == EJpegResult::FileFailed) m_bFileFailed = true;
  return result == EJpegResult::Ok;
}
