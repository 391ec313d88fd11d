#include "pdftools/ImagesToPdf.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/ImageFiles.h"

namespace {

// Quality of the temporary JPEGs: high, since the PDF keeps them as they are.
constexpr int kTempJpegQuality = 92;

bool IsQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Set on this thread when an image was ready but its temporary JPEG could not be written (the work
// folder is full); cleared by the job before each image.
thread_local bool t_tempFileFailed = false;

// Writes the bitmap as the source's temporary JPEG; the path, or empty (nothing left) on failure.
std::string WriteTempJpeg(const std::string& tempDir, const std::string& sourcePath, const CRgbImage& image) {
  if (!IsEncodableImage(image)) return std::string();
  int fd = -1;
  const std::string path = CreateImageTempFile(tempDir, sourcePath, fd);
  if (path.empty()) {
    t_tempFileFailed = true;
    return path;
  }
  bool ok = EncodeImageToFd(image, kImageJpeg, kTempJpegQuality, fd);
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    t_tempFileFailed = true;
    return std::string();
  }
  return path;
}

std::wstring Wide(const std::string& path) {
  std::wstring out;
  if (!Utf8ToWString(path, out)) out.clear();
  return out;
}

}  // namespace

CFitResult FitImageToPage(int pageWidth, int pageHeight, int marginX, int marginY, int width, int height) {
  CFitResult fit;
  const int aw = pageWidth - 2 * marginX;
  const int ah = pageHeight - 2 * marginY;
  if (aw >= width && ah >= height) {
    fit.m_width = width;
    fit.m_height = height;
    fit.m_bUnchanged = true;
  } else if (width > 0 && height > 0) {
    const float e = static_cast<float>(aw) / static_cast<float>(width) * static_cast<float>(height);
    if (static_cast<int>(2.0f * static_cast<float>(marginY) + e) <= pageHeight) {
      fit.m_width = aw;
      fit.m_height = static_cast<int>(e);
    } else {
      fit.m_width = static_cast<int>(static_cast<float>(ah) / static_cast<float>(height) * static_cast<float>(width));
      fit.m_height = ah;
    }
  }
  fit.m_x = (pageWidth - fit.m_width) / 2;
  fit.m_y = (pageHeight - fit.m_height) / 2;
  return fit;
}

std::string CreateImageTempFile(const std::string& tempDir, const std::string& sourcePath, int& fd) {
  fd = -1;
  if (tempDir.empty()) return std::string();
  const std::string base = BaseNameOf(sourcePath);
  for (int n = 0; n < 10000; ++n) {
    const std::string path =
        tempDir + "/" + base + (n == 0 ? std::string() : "(" + std::to_string(n) + ")") + ".jpg";
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return path;
    if (errno != EEXIST) break;
  }
  fd = -1;
  return std::string();
}

std::string CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
    const std::string& sourcePath, const std::string& tempDir, int width, int height, float scale, int& x, int& y,
    int rotation) {
  CDecodedImage decoded;
  if (!LoadImageFile(sourcePath, decoded)) return std::string();
  const double w = decoded.WidthInPoints(), h = decoded.HeightInPoints();
  const bool quarter = IsQuarterTurn(rotation);
  const int turnedW = static_cast<int>(quarter ? h : w), turnedH = static_cast<int>(quarter ? w : h);
  if (turnedW <= 0 || turnedH <= 0) return std::string();

  int drawW = 0, drawH = 0;
  if (scale < 0) {
    const CFitResult fit = FitImageToPage(width, height, x, y, turnedW, turnedH);
    x = fit.m_x;
    y = fit.m_y;
    if (fit.m_bUnchanged) {
      drawW = static_cast<int>(w);
      drawH = static_cast<int>(h);
    } else {
      drawW = quarter ? fit.m_height : fit.m_width;
      drawH = quarter ? fit.m_width : fit.m_height;
    }
  } else {
    drawW = static_cast<int>(w * scale / 100.0);
    drawH = static_cast<int>(h * scale / 100.0);
  }
  // Margins that leave no room, or a scale too small for a single point, give no page.
  if (drawW <= 0 || drawH <= 0 || x < 0 || y < 0) return std::string();

  CRgbImage drawn;
  if (!ScaleImage(decoded.m_image, drawW, drawH, drawn)) return std::string();
  drawn.m_fDpi = 72;  // one pixel per point
  return WriteTempJpeg(tempDir, sourcePath, RotateImageCcw(drawn, rotation));
}

std::string CreateNewImageTempDirPathRotation(const std::string& sourcePath, const std::string& tempDir,
                                              int rotation, double* widthPoints, double* heightPoints) {
  CDecodedImage decoded;
  if (!LoadImageFile(sourcePath, decoded)) return std::string();
  CRgbImage pixels = std::move(decoded.m_image);
  if (std::fabs(pixels.m_fDpi - decoded.m_fYDpi) > 0.01f) {
    // A file records one resolution for both directions: redraw at one pixel per point.
    const int w = static_cast<int>(pixels.m_nWidth * 72.0 / pixels.m_fDpi);
    const int h = static_cast<int>(pixels.m_nHeight * 72.0 / decoded.m_fYDpi);
    CRgbImage drawn;
    if (w <= 0 || h <= 0 || !ScaleImage(pixels, w, h, drawn)) return std::string();
    drawn.m_fDpi = 72;
    pixels = std::move(drawn);
  }
  const CRgbImage turned = RotateImageCcw(pixels, rotation);
  if (widthPoints) *widthPoints = turned.m_nWidth * 72.0 / turned.m_fDpi;
  if (heightPoints) *heightPoints = turned.m_nHeight * 72.0 / turned.m_fDpi;
  return WriteTempJpeg(tempDir, sourcePath, turned);
}

// ---- The job ------------------------------------------------------------------------------------

size_t ImageToPDFImp::takeItems() {
  m_jobImages = m_images;
  return m_jobImages.size();
}

bool ImageToPDFImp::prepareOutput() {
  m_skipped = 0;
  m_firstSkipReason.clear();
  const bool fixedPage = m_pageWidth != 0 || m_pageHeight != 0;
  // Images are redrawn on fixed pages unless their quality is kept, and on pages that follow them
  // when they are scaled.
  m_bRedraw = fixedPage ? !m_retainQuality : m_scale != 100;
  if (m_pageWidth < 0 || m_pageHeight < 0 || m_pageMarginX < 0 || m_pageMarginY < 0) return false;
  m_tempDir = GetWorkSubDir(kWorkDirTempImage);
  if (m_tempDir.empty()) {
    m_strFailReason = "the work folder cannot be made";
    return false;
  }
  return StartCreateFromImage(static_cast<unsigned>(m_pageWidth), static_cast<unsigned>(m_pageHeight));
}

bool ImageToPDFImp::addItem(size_t k) {
  if (k >= m_jobImages.size()) return true;
  t_tempFileFailed = false;
  if (addImage(m_jobImages[k])) return true;
  if (t_tempFileFailed) {
    // Every later image would be lost as well: the job fails rather than leave them out.
    m_strFailReason = kWorkFolderFullReason;
    return false;
  }
  ++m_skipped;
  if (m_firstSkipReason.empty()) {
    const std::string& path = m_jobImages[k].m_path;
    std::string why = InputFileFault(path);
    CDecodedImage decoded;
    if (why.empty() && !LoadImageFile(path, decoded, &why) && why.empty()) why = "it cannot be read as an image";
    if (why.empty()) why = "it has no room on the page";
    m_firstSkipReason = InputReason(path, why);
  }
  return true;
}

bool ImageToPDFImp::writeOutput() {
  std::string reason;
  const std::string placed = WriteAndPlaceOutput(
      m_outputFilePath,
      [&](const std::string& temporary) {
        const bool ok = EndCreateFromImage(Wide(temporary), cancelFlag());
        if (!ok) reason = NameOutputAsShown(BriskPDFLastError(), temporary, m_outputFilePath);
        return ok;
      },
      cancelFlag());
  CancelCreate();  // nothing is left of a document that could not be placed
  removeWorkFolder();
  if (placed.empty()) {
    // No image gave a page: the first one that did not says why.
    if (m_skipped == static_cast<int>(m_jobImages.size()) && !m_firstSkipReason.empty())
      m_strFailReason = "no image gave a page; " + m_firstSkipReason;
    else
      m_strFailReason = reason.empty() ? "the output could not be written" : reason;
    return false;
  }
  m_outputFilePath = placed;
  return true;
}

void ImageToPDFImp::discardOutput() {
  CancelCreate();
  removeWorkFolder();
}

void ImageToPDFImp::removeWorkFolder() {
  // Every temporary JPEG is gone by now; the folder goes when no other work file is in it.
  if (!m_tempDir.empty()) ::rmdir(m_tempDir.c_str());
}

// Prepares one image and adds its page; false when it gives no page.
bool ImageToPDFImp::addImage(const CImageToPdfItem& item) {
  const bool fixedPage = m_pageWidth != 0 || m_pageHeight != 0;
  int x = m_pageMarginX, y = m_pageMarginY;
  std::string temp;
  if (m_bRedraw) {
    temp = CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
        item.m_path, m_tempDir, m_pageWidth, m_pageHeight, fixedPage ? -1.0f : static_cast<float>(m_scale), x, y,
        item.m_rotation);
  } else {
    double w = 0, h = 0;
    temp = CreateNewImageTempDirPathRotation(item.m_path, m_tempDir, item.m_rotation, &w, &h);
    if (!temp.empty() && fixedPage) {
      // Keep quality: the offset centres the image as fitted; the library shrinks it to that room.
      const CFitResult fit = FitImageToPage(m_pageWidth, m_pageHeight, x, y, static_cast<int>(w), static_cast<int>(h));
      x = fit.m_x;
      y = fit.m_y;
    }
  }
  if (temp.empty()) return false;
  const bool added =
      x >= 0 && y >= 0 && AddImageFile(Wide(temp), static_cast<unsigned>(x), static_cast<unsigned>(y));
  ShellRemoveFile(temp);
  return added;
}
