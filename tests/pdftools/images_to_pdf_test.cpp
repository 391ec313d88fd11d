// The images-to-PDF job: the fit rule, the prepared temporary images (scaled, fitted, turned) and
// whole jobs checked with pdfinfo and pdfimages: page sizes follow the images' sizes in points, or
// the fixed page; unreadable images are passed over; progress runs to 90 and ends with 101.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "AssemblyTestSupport.h"
#include "Common/WorkDir.h"
#include "pdftools/ImageFiles.h"
#include "pdftools/ImagesToPdf.h"

using namespace assemblytest;

namespace {

TEST(FitImageToPageTest, FitsInsideTheMarginsAndCentres) {
  struct Case {
    int W, H, mx, my, w, h;
    int fw, fh, x, y;
    bool unchanged;
  } cases[] = {
      {500, 500, 10, 10, 1000, 500, 480, 240, 10, 130, false},
      {500, 500, 10, 10, 500, 1000, 240, 480, 130, 10, false},
      {500, 500, 10, 10, 300, 400, 300, 400, 100, 50, true},
      {501, 500, 10, 10, 300, 400, 300, 400, 100, 50, true},
      {500, 500, 10, 10, 100, 50, 100, 50, 200, 225, true},  // never enlarged
      {500, 300, 0, 0, 1000, 1000, 300, 300, 100, 0, false},  // the height decides
  };
  for (const auto& c : cases) {
    const CFitResult fit = FitImageToPage(c.W, c.H, c.mx, c.my, c.w, c.h);
    EXPECT_EQ(fit.m_width, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(fit.m_height, c.fh) << c.w << "x" << c.h;
    EXPECT_EQ(fit.m_x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(fit.m_y, c.y) << c.w << "x" << c.h;
    EXPECT_EQ(fit.m_bUnchanged, c.unchanged) << c.w << "x" << c.h;
  }
  // Margins that leave no room give no drawing.
  const CFitResult none = FitImageToPage(1, 1, 256, 256, 10, 10);
  EXPECT_LE(none.m_width, 0);
}

class ImagesToPdfTest : public ::testing::Test {
 protected:
  fs::path Image(const std::string& name, int w, int h, float dpi = 72, int format = kImagePng) {
    const fs::path p = dir / name;
    EXPECT_TRUE(WriteImageFile(p.string(), TwoColourImage(w, h, dpi), format, 95));
    return p;
  }
  static CRgbImage Decode(const std::string& path) {
    CDecodedImage img;
    EXPECT_TRUE(LoadImageFile(path, img)) << path;
    return img.m_image;
  }
  brisktest::TempDir dir;
  brisktest::TempDir temp;
};

TEST_F(ImagesToPdfTest, PreparedImagesAreScaledFittedAndTurned) {
  const fs::path a = Image("a.png", 333, 201);
  int x = 10, y = 20;
  // Page follows image at 50 %: 166 x 100, offset left at the margins.
  std::string path = CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
      a.string(), temp.str(), 0, 0, 50, x, y, 0);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).filename(), "a.jpg");
  CRgbImage img = Decode(path);
  EXPECT_EQ(img.m_nWidth, 166);
  EXPECT_EQ(img.m_nHeight, 100);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  // A second temporary image of a source with the same name gets a counter while the first exists.
  const fs::path b = Image("b.png", 1000, 500);
  const fs::path sameName = dir / "sub";
  fs::create_directory(sameName);
  const fs::path a2 = sameName / "a.bmp";
  ASSERT_TRUE(WriteImageFile(a2.string(), TwoColourImage(400, 300), kImageBmp, 100));
  const std::string turned = CreateNewImageTempDirPathRotation(a2.string(), temp.str(), 90);
  EXPECT_EQ(fs::path(turned).filename(), "a(1).jpg");
  img = Decode(turned);
  EXPECT_EQ(img.m_nWidth, 300);  // turned a quarter: 400 x 300 becomes 300 x 400
  EXPECT_EQ(img.m_nHeight, 400);
  // Turned counter-clockwise: the source's right half (blue) comes to the top, its left (red) below.
  const unsigned char* top = &img.m_vecPixels[(static_cast<size_t>(10) * 300 + 150) * 3];
  const unsigned char* bottom = &img.m_vecPixels[(static_cast<size_t>(390) * 300 + 150) * 3];
  EXPECT_GT(top[2], 200);
  EXPECT_LT(top[0], 60);
  EXPECT_GT(bottom[0], 200);
  EXPECT_LT(bottom[2], 60);
  fs::remove(path);
  fs::remove(turned);

  // Fixed page 500 x 500, margin 10: fitted to 480 x 240 at (10, 130); turned, 240 x 480 at (130, 10).
  x = y = 10;
  path = CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(b.string(), temp.str(), 500, 500,
                                                                                 -1, x, y, 0);
  img = Decode(path);
  EXPECT_EQ(img.m_nWidth, 480);
  EXPECT_EQ(img.m_nHeight, 240);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 130);
  fs::remove(path);
  x = y = 10;
  path = CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(b.string(), temp.str(), 500, 500,
                                                                                 -1, x, y, 90);
  img = Decode(path);
  EXPECT_EQ(img.m_nWidth, 240);
  EXPECT_EQ(img.m_nHeight, 480);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 10);
  fs::remove(path);

  // Unreadable sources, and margins that leave no room, give nothing and leave nothing.
  std::ofstream(dir / "bad.png") << "not an image";
  x = y = 10;
  EXPECT_TRUE(CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
                  (dir / "bad.png").string(), temp.str(), 0, 0, 50, x, y, 0)
                  .empty());
  EXPECT_TRUE(CreateNewImageTempDirPathRotation((dir / "bad.png").string(), temp.str(), 0).empty());
  x = y = 256;
  EXPECT_TRUE(CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(b.string(), temp.str(), 1, 1,
                                                                                      -1, x, y, 0)
                  .empty());
  x = y = 0;
  EXPECT_TRUE(CreateNewImageTempDirPathWidthHeightScalePageXMarginPageYMarginRotation(
                  (dir / "a.png").string(), temp.str(), 0, 0, 0.1f, x, y, 0)
                  .empty());  // a scale too small for one point
  EXPECT_TRUE(FolderEntries(temp.path()).empty());
}

struct Recorder : IToolWorkerDelegate {
  std::mutex mutex;
  std::vector<int> values;
  void updateProgress(const CProgressMessage& m) override {
    std::lock_guard<std::mutex> lock(mutex);
    values.push_back(m.m_nValue);
  }
};

void RunToEnd(ToolWorker& worker) {
  worker.start();
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(ImagesToPdfTest, PagesFollowTheirImagesWithTheMargins) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdfimages")) GTEST_SKIP() << "poppler-utils missing";
  const fs::path wide = Image("wide.png", 400, 300);
  const fs::path hires = Image("hires.jpg", 600, 300, 300, kImageJpeg);  // 144 x 72 points
  const fs::path gif = Image("small.gif", 30, 20, 72, kImageGif);
  std::ofstream(dir / "broken.png") << "not an image";
  Recorder recorder;
  ImageToPDFImp job;
  job.setDelegateObj(&recorder);
  const fs::path out = dir / "images-to-pdf.pdf";
  job.setOutputFilePath(out.string());
  job.setPageMarginX(10);
  job.setPageMarginY(10);
  job.setImages({{wide.string(), 90}, {(dir / "broken.png").string(), 0}, {hires.string(), 0}, {gif.string(), 180}});
  RunToEnd(job);
  EXPECT_EQ(recorder.values, (std::vector<int>{22, 45, 67, 90, 101}));
  EXPECT_EQ(job.skippedCount(), 1);
  ASSERT_TRUE(QpdfCheck(out));
  using Sizes = std::vector<std::pair<double, double>>;
  EXPECT_EQ(PdfInfoPageSizes(out), (Sizes{{320, 420}, {164, 92}, {50, 40}}));
  // Images drawn at 100 % keep their pixels: the 300-dpi image is not reduced.
  const auto rows = PdfImagesList(out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].width, 300);
  EXPECT_EQ(rows[0].height, 400);
  EXPECT_EQ(rows[1].width, 600);
  EXPECT_EQ(rows[1].height, 300);
  // The work folder holds no temporary image afterwards.
  EXPECT_FALSE(fs::exists(fs::path(GetWorkDir()) / kWorkDirTempImage) &&
               !FolderEntries(fs::path(GetWorkDir()) / kWorkDirTempImage).empty());
}

TEST_F(ImagesToPdfTest, ScaledAndFixedPages) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdfimages")) GTEST_SKIP() << "poppler-utils missing";
  const fs::path big = Image("big.png", 1000, 500);
  const fs::path small = Image("small.png", 100, 50);
  struct Case {
    int W, H, scale;
    bool keep;
    std::vector<std::pair<double, double>> pages;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      // Page follows image at 50 %: 500 x 250 and 50 x 25 with margins of 10.
      {0, 0, 50, false, {{520, 270}, {70, 45}}, {{500, 250}, {50, 25}}},
      // Fixed page, redrawn: 480 x 240 fitted, the small image never enlarged.
      {500, 500, 100, false, {{500, 500}, {500, 500}}, {{480, 240}, {100, 50}}},
      // Fixed page, quality kept: the pixels stay, the library shrinks the big image to its room.
      {500, 500, 100, true, {{500, 500}, {500, 500}}, {{1000, 500}, {100, 50}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    Recorder recorder;
    ImageToPDFImp job;
    job.setDelegateObj(&recorder);
    const fs::path out = dir / ("case" + std::to_string(++n) + ".pdf");
    job.setOutputFilePath(out.string());
    job.setPageWidth(c.W);
    job.setPageHeight(c.H);
    job.setPageMarginX(10);
    job.setPageMarginY(10);
    job.setScale(c.scale);
    job.setRetainQuality(c.keep);
    job.setImages({{big.string(), 0}, {small.string(), 0}});
    RunToEnd(job);
    EXPECT_EQ(recorder.values, (std::vector<int>{45, 90, 101})) << n;
    ASSERT_TRUE(QpdfCheck(out)) << n;
    EXPECT_EQ(PdfInfoPageSizes(out), c.pages) << n;
    const auto rows = PdfImagesList(out);
    ASSERT_EQ(rows.size(), 2u) << n;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(rows[i].width, c.pixels[i].first) << n;
      EXPECT_EQ(rows[i].height, c.pixels[i].second) << n;
    }
  }
}

TEST_F(ImagesToPdfTest, AJobThatCannotWriteEndsAsFailed) {
  const fs::path img = Image("a.png", 20, 20);
  {
    Recorder recorder;
    ImageToPDFImp job;
    job.setDelegateObj(&recorder);
    job.setOutputFilePath((dir / "no-such-folder" / "out.pdf").string());
    job.setImages({{img.string(), 0}});
    RunToEnd(job);
    EXPECT_EQ(recorder.values, (std::vector<int>{90, kProgressToolFailed}));
  }
  {
    // Nothing readable: no page, no file.
    Recorder recorder;
    ImageToPDFImp job;
    job.setDelegateObj(&recorder);
    const fs::path out = dir / "out.pdf";
    job.setOutputFilePath(out.string());
    job.setImages({{(dir / "missing.png").string(), 0}});
    RunToEnd(job);
    EXPECT_EQ(recorder.values, (std::vector<int>{90, kProgressToolFailed}));
    EXPECT_EQ(job.skippedCount(), 1);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
