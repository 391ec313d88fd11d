// Cutting image rectangles out of a rendered page and encoding them as JPEG: pixel snapping at the
// capture resolution, raster layouts, the JFIF header, and failures that must leave no raw pixels
// and no partial file behind.
#include "reader/JpegWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/TestDirs.h"
#include "tests/reader/PictureTestUtil.h"

extern "C" {
#include <mupdf/fitz.h>
}

using nsPDFData::CImageObject;
using nsPDFData::CLayout;
namespace fs = std::filesystem;

namespace {

// A page raster at 120 dpi whose pixels tell where they are: red = x / 4, green = y / 6, blue 40.
// Stored with an alpha byte per pixel and padded rows, as a MuPDF pixmap may be.
struct TestRaster {
  int width, height, comps;
  size_t stride;
  std::vector<unsigned char> samples;
  TestRaster(int w, int h, int n = 4, size_t pad = 16) : width(w), height(h), comps(n), stride(w * n + pad) {
    samples.assign(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &samples[y * stride + x * n];
        p[0] = static_cast<unsigned char>(x / 4);
        if (n >= 3) {
          p[1] = static_cast<unsigned char>(y / 6);
          p[2] = 40;
        }
        if (n == 4) p[3] = 255;
      }
  }
  CPageRaster view(float dpi = 120) const {
    CPageRaster r;
    r.m_pSamples = samples.data();
    r.m_nWidth = width;
    r.m_nHeight = height;
    r.m_nStride = stride;
    r.m_nComponents = comps;
    r.m_nColorants = comps >= 3 ? 3 : 1;
    r.m_fDpi = dpi;
    return r;
  }
};

CLayout Rect(float x, float y, float w, float h) {
  CLayout l;
  l.pos = {x, y};
  l.siz = {w, h};
  return l;
}

std::string Bytes(const CImageObject& im) {
  return std::string(reinterpret_cast<const char*>(im.m_pData), static_cast<size_t>(im.m_nDataSize));
}

void ExpectNear(int actual, int expected, const char* what) { EXPECT_NEAR(actual, expected, 4) << what; }

TEST(JpegWriter, CropSnapsToWholePixelsAtTheCaptureResolution) {
  struct Case {
    CLayout rect;
    int left, top, width, height;
    CLayout snapped;
  };
  const Case cases[] = {
      {Rect(10, 20, 30, 40), 16, 33, 51, 67, Rect(9.6f, 19.8f, 30.6f, 40.2f)},
      {Rect(-5, 0, 20, 10), 0, 0, 25, 17, Rect(0, 0, 15, 10.2f)},
      {Rect(0, 0, 612, 792), 0, 0, 1020, 1320, Rect(0, 0, 612, 792)},    // the whole page
      {Rect(600, 780, 50, 50), 1000, 1300, 20, 20, Rect(600, 780, 12, 12)},  // cut at the edges
  };
  const TestRaster raster(1020, 1320);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rect at " << c.rect.pos.x << "," << c.rect.pos.y);
    CImageObject im;
    im.m_layout = c.rect;
    CJpegWriter writer;
    ASSERT_EQ(writer.CropAndWriteJpeg(raster.view(), &im), EJpegResult::Ok);
    EXPECT_EQ(im.m_fPixelWidth, c.width);
    EXPECT_EQ(im.m_fPixelHeight, c.height);
    EXPECT_NEAR(im.m_layout.pos.x, c.snapped.pos.x, 1e-3);
    EXPECT_NEAR(im.m_layout.pos.y, c.snapped.pos.y, 1e-3);
    EXPECT_NEAR(im.m_layout.siz.sx, c.snapped.siz.sx, 1e-3);
    EXPECT_NEAR(im.m_layout.siz.sy, c.snapped.siz.sy, 1e-3);

    // The bytes are a JPEG of the cut, holding the raster's pixels from (left, top) on.
    ASSERT_TRUE(picturetest::IsJfif72Jpeg(im.m_pData, im.m_nDataSize));
    picturetest::Decoded d;
    ASSERT_TRUE(picturetest::Decode(im.m_pData, im.m_nDataSize, d));
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{c.width / 2, c.height / 2}, std::pair{c.width - 1, c.height - 1}}) {
      ExpectNear(d.Channel(dx, dy, 0), (c.left + dx) / 4, "red tells the column");
      ExpectNear(d.Channel(dx, dy, 1), (c.top + dy) / 6, "green tells the row");
      ExpectNear(d.Channel(dx, dy, 2), 40, "blue");
    }
  }
}

TEST(JpegWriter, RectangleOffTheRasterGivesNoPicture) {
  const TestRaster raster(1020, 1320);
  for (CLayout rect : {Rect(700, 10, 20, 20), Rect(10, 900, 20, 20), Rect(-50, 10, 20, 20), Rect(10, -50, 20, 20)}) {
    CImageObject im;
    im.m_layout = rect;
    const unsigned char stale[3] = {1, 2, 3};
    im.SetData(stale, 3);  // nothing earlier may survive as if it were the picture
    CJpegWriter writer;
    EXPECT_EQ(writer.CropAndWriteJpeg(raster.view(), &im), EJpegResult::NoPixels);
    EXPECT_EQ(im.m_pData, nullptr);
    EXPECT_EQ(im.m_nDataSize, 0u);
    EXPECT_EQ(im.m_layout.pos.x, rect.pos.x);
    EXPECT_EQ(im.m_layout.siz.sy, rect.siz.sy);
  }
  // No raster at all.
  CImageObject im;
  im.m_layout = Rect(10, 10, 10, 10);
  CJpegWriter writer;
  EXPECT_EQ(writer.CropAndWriteJpeg(CPageRaster(), &im), EJpegResult::NoPixels);
}

TEST(JpegWriter, ReadsRgbGrayAndMuPdfPixmapLayouts) {
  // Packed RGB without alpha and a gray raster give the same geometry; gray stays gray.
  for (int n : {3, 1}) {
    const TestRaster raster(300, 200, n, n == 3 ? 0 : 5);
    CImageObject im;
    im.m_layout = Rect(30, 30, 30, 30);
    CJpegWriter writer;
    ASSERT_EQ(writer.CropAndWriteJpeg(raster.view(), &im), EJpegResult::Ok) << n;
    picturetest::Decoded d;
    ASSERT_TRUE(picturetest::Decode(im.m_pData, im.m_nDataSize, d));
    ASSERT_EQ(d.width, 50);
    ExpectNear(d.Channel(10, 10, 0), (50 + 10) / 4, "red");
    ExpectNear(d.Channel(10, 10, 1), n == 3 ? (50 + 10) / 6 : (50 + 10) / 4, "green");
  }

  // A MuPDF RGB pixmap with alpha, as the capture pass makes it: a blue square on white.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  fz_pixmap* pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), 200, 100, nullptr, 1);
  fz_clear_pixmap_with_value(ctx, pix, 255);
  unsigned char* s = fz_pixmap_samples(ctx, pix);
  for (int y = 40; y < 60; ++y)
    for (int x = 100; x < 120; ++x) {
      unsigned char* p = s + y * fz_pixmap_stride(ctx, pix) + x * 4;
      p[0] = 0, p[1] = 0, p[2] = 255;
    }
  const CPageRaster view = RasterFromPixmap(ctx, pix, 72);
  EXPECT_TRUE(view.IsValid());
  EXPECT_EQ(view.m_nComponents, 4);
  CImageObject im;
  im.m_layout = Rect(100, 40, 20, 20);
  CJpegWriter writer;
  ASSERT_EQ(writer.CropAndWriteJpeg(view, &im), EJpegResult::Ok);
  picturetest::Decoded d;
  ASSERT_TRUE(picturetest::Decode(im.m_pData, im.m_nDataSize, d));
  ASSERT_EQ(d.width, 20);
  ExpectNear(d.Channel(10, 10, 0), 0, "red");
  ExpectNear(d.Channel(10, 10, 2), 255, "blue");
  fz_drop_pixmap(ctx, pix);

  // A CMYK pixmap is no page raster.
  fz_pixmap* cmyk = fz_new_pixmap(ctx, fz_device_cmyk(ctx), 10, 10, nullptr, 0);
  EXPECT_FALSE(RasterFromPixmap(ctx, cmyk, 72).IsValid());
  fz_drop_pixmap(ctx, cmyk);
  fz_drop_context(ctx);
}

TEST(JpegWriter, WritesTheSameBytesToTheFileAndToMemory) {
  brisktest::TempDir dir;
  const TestRaster raster(400, 400);
  CImageObject im;
  im.m_layout = Rect(10, 10, 100, 100);
  CJpegWriter writer;
  writer.SetJpegPath((dir / "a.jpg").string());
  ASSERT_EQ(writer.CropAndWriteJpeg(raster.view(), &im), EJpegResult::Ok);
  EXPECT_EQ(brisktest::ReadFileBytes(dir / "a.jpg"), Bytes(im));

  // Without a path nothing is written; a 1 x 1 picture is a complete JPEG too.
  CImageObject one;
  const unsigned char px[3] = {200, 10, 10};
  one.SetData(px, 3);
  one.m_fPixelWidth = one.m_fPixelHeight = 1;
  CJpegWriter memoryOnly;
  ASSERT_EQ(memoryOnly.WriteJpeg(&one), EJpegResult::Ok);
  EXPECT_TRUE(picturetest::IsJfif72Jpeg(one.m_pData, one.m_nDataSize));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A picture that libjpeg refuses keeps no raw pixels, which a writer would embed as "JPEG".
TEST(JpegWriter, EncodeFailureLeavesNoRawPixels) {
  brisktest::TempDir dir;
  struct Case {
    const char* what;
    float width, height;
    size_t bytes;
  };
  const Case cases[] = {
      {"wider than JPEG allows", 65501, 1, 65501 * 3},
      {"size does not match the pixels", 10, 10, 299},
      {"no pixel size", 0, 0, 3},
  };
  for (const Case& c : cases) {
    CImageObject im;
    std::vector<unsigned char> raw(c.bytes, 128);
    im.SetData(raw.data(), raw.size());
    im.m_fPixelWidth = c.width;
    im.m_fPixelHeight = c.height;
    CJpegWriter writer;
    writer.SetJpegPath((dir / "x.jpg").string());
    EXPECT_EQ(writer.WriteJpeg(&im), EJpegResult::EncodeFailed) << c.what;
    EXPECT_EQ(im.m_pData, nullptr) << c.what;
    EXPECT_EQ(im.m_nDataSize, 0u) << c.what;
    EXPECT_FALSE(fs::exists(dir / "x.jpg")) << c.what;
  }
}

// A file that cannot be written is reported and leaves nothing under its name.
TEST(JpegWriter, FileFailureIsReportedAndLeavesNoPartialFile) {
  brisktest::TempDir dir;
  const std::vector<unsigned char> noise = picturetest::Noise(64 * 64 * 3);
  auto noisyImage = [&](CImageObject& im) {
    im.SetData(noise.data(), noise.size());
    im.m_fPixelWidth = im.m_fPixelHeight = 64;
  };

  {  // folder missing
    CImageObject im;
    noisyImage(im);
    CJpegWriter writer;
    writer.SetJpegPath((dir / "missing" / "1.jpg").string());
    EXPECT_EQ(writer.WriteJpeg(&im), EJpegResult::FileFailed);
    EXPECT_TRUE(picturetest::IsJfif72Jpeg(im.m_pData, im.m_nDataSize)) << "still encoded, never raw";
  }
  {  // the disk fills up part-way
    CImageObject im;
    noisyImage(im);
    CJpegWriter writer;
    writer.SetJpegPath((dir / "2.jpg").string());
    EJpegResult r;
    {
      picturetest::ScopedFileSizeLimit limit(1000);
      ASSERT_TRUE(limit.active());
      r = writer.WriteJpeg(&im);
    }
    EXPECT_EQ(r, EJpegResult::FileFailed);
    EXPECT_GT(im.m_nDataSize, 1000u);
    EXPECT_FALSE(fs::exists(dir / "2.jpg"));
  }
  {  // a symbolic link planted under the name is replaced, never written through
    const fs::path target = dir / "target.txt";
    { std::ofstream(target) << "keep"; }
    fs::create_symlink(target, dir / "3.jpg");
    CImageObject im;
    noisyImage(im);
    CJpegWriter writer;
    writer.SetJpegPath((dir / "3.jpg").string());
    EXPECT_EQ(writer.WriteJpeg(&im), EJpegResult::Ok);
    EXPECT_EQ(brisktest::ReadFileBytes(target), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "3.jpg"));
    EXPECT_EQ(brisktest::ReadFileBytes(dir / "3.jpg"), Bytes(im));
  }
  // Nothing but the planted target and the written picture is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
