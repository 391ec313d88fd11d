// The images-to-PDF job without its thread: an ordered list of images, each turned by its rotation
// and, depending on the options, scaled by a percentage or fitted into a fixed page inside its
// margins, becomes one PDF through the library's image document (BriskPDFLib.h). Each image is
// prepared as a temporary JPEG in the work folder "BriskPDFTempImage" of the process's private work
// folder (Common/WorkDir.h), handed to the library with its offset on the page and deleted at once.
//
// Sizes follow the images' resolutions: an image's size in points is its pixels x 72 / the
// resolution its file records (72 when none). A redrawn image is written at one pixel per point;
// an image that is only turned keeps its pixels and its resolution, so the library places it at
// its size in points without losing detail. Transparent parts are laid on white.
#pragma once

#include <string>
#include <vector>

#include "pdftools/ToolWorker.h"

// One source image and its turn in degrees counter-clockwise (0, 90, 180 or 270).
struct CImageToPdfItem {
  std::string m_path;
  int m_rotation = 0;
};

// Fit rule of a fixed page W x H with margins mx, my for an image of w x h points (already turned):
// the image keeps its size when it fits inside the margins, otherwise it is shrunk in proportion to
// the available width or, when that makes it too tall, to the available height; the result is
// centred on the page. Sizes and offsets are truncated toward zero.
struct CFitResult {
  int m_width = 0;
  int m_height = 0;
  int m_x = 0;
  int m_y = 0;
  bool m_bUnchanged = false;
};
CFitResult FitImageToPage(int pageWidth, int pageHeight, int marginX, int marginY, int width, int height);

// The redrawn image as a temporary JPEG in `tempDir`: with scale < 0 fitted into a width x height
// page inside the margins that x and y bring (they leave holding the image's offset on the page);
// with scale >= 0 scaled to scale percent (x and y unchanged). The drawing is turned by `rotation`.
// Returns the JPEG's path, or an empty text when the image cannot be read, its drawing would be
// empty, or the JPEG cannot be written (nothing is left behind then).
std::string CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
    const std::string& sourcePath, const std::string& tempDir, int width, int height, float scale, int& x, int& y,
    int rotation);

// The image at its own size, only turned, as a temporary JPEG in `tempDir` (keeping its pixels and
// resolution); empty as above. The turned image's size in points goes to the two pointers given.
std::string CreateNewImageTempDirPathRotation(const std::string& sourcePath, const std::string& tempDir,
                                              int rotation, double* widthPoints = nullptr,
                                              double* heightPoints = nullptr);

// A new temporary file in `tempDir` for the source, created exclusively (mode 0600): "<base>.jpg",
// or "<base>(n).jpg" with n = 1, 2 ... while a name is taken. `fd` receives the open descriptor.
// Empty when no file can be made.
std::string CreateImageTempFile(const std::string& tempDir, const std::string& sourcePath, int& fd);

// The images-to-PDF job: the single-output tool job (ToolWorker.h) whose items are the screen's
// images. The screen sets the options and the images before start(); the job works on the images
// as they were then. An image that gives no page (unreadable, no room on the page, not written) is
// passed over and counted; the job fails (kProgressToolFailed) when its work folder or the library's
// document cannot be made, or the PDF cannot be written (an empty list writes nothing).
class ImageToPDFImp final : public CSingleOutputToolWorker {
 public:
  ~ImageToPDFImp() override { stopAndWait(); }

  void setOutputFilePath(const std::string& path) { m_outputFilePath = path; }
  const std::string& outputFilePath() const override { return m_outputFilePath; }
  void setPageWidth(int value) { m_pageWidth = value; }   // 0 with height 0: pages follow their images
  void setPageHeight(int value) { m_pageHeight = value; }
  void setPageMarginX(int value) { m_pageMarginX = value; }
  void setPageMarginY(int value) { m_pageMarginY = value; }
  void setScale(int percent) { m_scale = percent; }     // when pages follow their images
  void setRetainQuality(bool keep) { m_retainQuality = keep; }  // fixed pages: keep each image's pixels
  void setImages(std::vector<CImageToPdfItem> images) { m_images = std::move(images); }

  // Images that gave no page, once the job has ended.
  int skippedCount() const { return m_skipped; }

 protected:
  size_t takeItems() override;
  bool prepareOutput() override;
  bool addItem(size_t k) override;
  bool writeOutput() override;
  void discardOutput() override;

 private:
  bool addImage(const CImageToPdfItem& item);
  void removeWorkFolder();

  std::string m_outputFilePath;
  int m_pageWidth = 0;
  int m_pageHeight = 0;
  int m_pageMarginX = 0;
  int m_pageMarginY = 0;
  int m_scale = 100;
  bool m_retainQuality = false;
  std::vector<CImageToPdfItem> m_images;     // set by the screen
  std::vector<CImageToPdfItem> m_jobImages;  // taken at start
  std::string m_tempDir;
  bool m_bRedraw = false;
  int m_skipped = 0;
  std::string m_firstSkipReason;  // "<name>: <why>" of the first image that gave no page
};
