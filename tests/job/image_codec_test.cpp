// Image encoders: every format decodes in an independent decoder at the bitmap's size and colours,
// resolutions are recorded, TIFF reads back exactly, and failures leave no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "Common/ImageCodec/ImageCodec.h"
#include "job/ImageCheck.h"
#include "support/TestDirs.h"

namespace {

// Left half red, right half blue, the bottom 8 rows green.
CRgbImage TestImage(int w, int h, float dpi) {
  CRgbImage img;
  img.m_nWidth = w;
  img.m_nHeight = h;
  img.m_fDpi = dpi;
  // The cast widens the product before it is taken, so the byte count is not computed in int. Rows
  // are packed without padding, three bytes per pixel.
  img.m_vecPixels.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Pixel (3,3) of a 37-wide image starts at byte (3 * 37 + 3) * 3 = 342.
      unsigned char* p = &img.m_vecPixels[(static_cast<size_t>(y) * w + x) * 3];
      // Tested before the halves, so green wins across the full width. With h = 23 it covers rows
      // 15 to 22; with h = 8 it covers the whole image.
      if (y >= h - 8) {
        p[0] = 0, p[1] = 200, p[2] = 0;
      } else if (x < w / 2) {
        p[0] = 220, p[1] = 10, p[2] = 10;
      } else {
        p[0] = 10, p[1] = 10, p[2] = 220;
      }
    }
  return img;
}

// The colour identify reports for a pixel, as "r,g,b".
std::string PixelAt(const std::string& path, int x, int y) {
  // The fx channels run from 0 to 1, so each is scaled by 255 and truncated to an integer. The
  // commas match the pattern Near scans.
  std::string s = jobtest::Identify(path, "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                              "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                              "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                                              "}.b)]");
  return s;
}

// The tolerance is inclusive and applies to each channel separately; 0 demands an exact match.
bool Near(const std::string& rgb, int r, int g, int b, int tolerance) {
  int a[3] = {-1000, -1000, -1000};
  // Output with fewer than three numbers, such as an empty string, counts as a mismatch.
  if (std::sscanf(rgb.c_str(), "%d,%d,%d", &a[0], &a[1], &a[2]) != 3) return false;
  return std::abs(a[0] - r) <= tolerance && std::abs(a[1] - g) <= tolerance && std::abs(a[2] - b) <= tolerance;
}

}  // namespace

TEST(ImageCodec, EveryFormatDecodesAtItsSizeAndColours) {
  if (!jobtest::HaveIdentify()) GTEST_SKIP() << "ImageMagick's identify is not installed";
  brisktest::TempDir dir;
  // An odd width makes row padding matter: 37 * 3 = 111 bytes is not a multiple of four, which
  // 24-bit BMP rows must be.
  const CRgbImage img = TestImage(37, 23, 144);
  struct Case {
    int format;
    const char* magick;
    int tolerance;
  } cases[] = {{kImagePng, "PNG", 0}, {kImageJpeg, "JPEG", 12}, {kImageGif, "GIF", 8}, {kImageBmp, "BMP", 0},
               {kImageTiff, "TIFF", 0}};
  for (const Case& c : cases) {
    const std::string path = (dir / ("a." + ImageFormatExtension(c.format))).string();
    ASSERT_TRUE(WriteImageFile(path, img, c.format, 95)) << c.magick;
    const std::string info = jobtest::Identify(path, "%w %h %m");
    // The text reads like "37 23 PNG", so the last space parts the size from the format name.
    EXPECT_EQ(info.substr(0, info.rfind(' ')), "37 23") << c.magick;
    EXPECT_EQ(info.substr(info.rfind(' ') + 1).rfind(c.magick, 0), 0u) << info;  // BMP may read "BMP3"
    // The three sample points lie well inside their areas (red ends at x = 17, green starts at y =
    // 15), away from edges that JPEG blurs.
    EXPECT_TRUE(Near(PixelAt(path, 3, 3), 220, 10, 10, c.tolerance)) << c.magick << " " << PixelAt(path, 3, 3);
    EXPECT_TRUE(Near(PixelAt(path, 33, 3), 10, 10, 220, c.tolerance)) << c.magick << " " << PixelAt(path, 33, 3);
    EXPECT_TRUE(Near(PixelAt(path, 20, 20), 0, 200, 0, c.tolerance)) << c.magick << " " << PixelAt(path, 20, 20);
    // GIF has no field for a resolution in dots per inch.
    if (c.format != kImageGif) {
      const std::string res = jobtest::Identify(path, "%x %U");
      const double value = std::atof(res.c_str());
      const bool perCm = res.find("Centimeter") != std::string::npos;
      // PNG stores whole pixels per metre, so 144 dpi becomes 5669, or 56.69 per centimetre, and
      // returns as about 143.99; the tolerance absorbs that rounding.
      EXPECT_NEAR(perCm ? value * 2.54 : value, 144, 0.5) << c.magick << " " << res;
    }
  }
  EXPECT_EQ(ImageFormatExtension(0), "");
  EXPECT_EQ(ImageFormatExtension(6), "");
}

// A bitmap too large for the whole-bitmap median cut (a picture of a huge page) takes its colour
// table from a sample of its pixels and maps its rows one at a time: it still decodes at its size
// and colours.
TEST(ImageCodec, ALargeGifKeepsItsSizeAndColours) {
  if (!jobtest::HaveIdentify()) GTEST_SKIP() << "ImageMagick's identify is not installed";
  brisktest::TempDir dir;
  const CRgbImage img = TestImage(4200, 4100, 72);
  const std::string path = (dir / "large.gif").string();
  ASSERT_TRUE(WriteImageFile(path, img, kImageGif, 100));
  EXPECT_EQ(jobtest::Identify(path, "%w %h"), "4200 4100");
  EXPECT_TRUE(Near(PixelAt(path, 10, 10), 220, 10, 10, 8)) << PixelAt(path, 10, 10);
  EXPECT_TRUE(Near(PixelAt(path, 4000, 2000), 10, 10, 220, 8)) << PixelAt(path, 4000, 2000);
  // Green starts at row 4100 - 8 = 4092.
  EXPECT_TRUE(Near(PixelAt(path, 2100, 4096), 0, 200, 0, 8)) << PixelAt(path, 2100, 4096);
}

TEST(ImageCodec, JpegQualityChangesTheFileAndTiffReadsBackExactly) {
  brisktest::TempDir dir;
  CRgbImage img = TestImage(64, 48, 72);
  // The flat areas become byte-level noise, which gives the quality setting detail to discard and
  // makes any misplaced byte show in the TIFF comparison.
  for (size_t i = 0; i < img.m_vecPixels.size(); ++i) img.m_vecPixels[i] ^= static_cast<unsigned char>(i * 37);
  const std::string low = (dir / "low.jpg").string(), high = (dir / "high.jpg").string();
  ASSERT_TRUE(WriteImageFile(low, img, kImageJpeg, 10));
  ASSERT_TRUE(WriteImageFile(high, img, kImageJpeg, 100));
  EXPECT_LT(std::filesystem::file_size(low) * 2, std::filesystem::file_size(high));

  const std::string tiff = (dir / "a.tiff").string();
  img.m_fDpi = 300;
  ASSERT_TRUE(WriteImageFile(tiff, img, kImageTiff, 0));
  CRgbImage back;
  ASSERT_TRUE(ReadTiffRgb(tiff, back));
  EXPECT_EQ(back.m_nWidth, 64);
  EXPECT_EQ(back.m_nHeight, 48);
  EXPECT_FLOAT_EQ(back.m_fDpi, 300);
  EXPECT_EQ(back.m_vecPixels, img.m_vecPixels);
  // The TIFF is stored without compression: header, tags and the raw rows.
  EXPECT_GE(std::filesystem::file_size(tiff), img.m_vecPixels.size());
}

TEST(ImageCodec, FailuresLeaveNoFile) {
  brisktest::TempDir dir;
  CRgbImage img = TestImage(8, 8, 72);
  // The directory "none" is never created, so the file cannot be opened.
  EXPECT_FALSE(WriteImageFile((dir / "none" / "a.png").string(), img, kImagePng, 0));
  EXPECT_FALSE(WriteImageFile((dir / "a.xyz").string(), img, 9, 0));

  CRgbImage wrongSize = img;
  // Leaves 191 bytes where 8 * 8 * 3 = 192 are needed.
  wrongSize.m_vecPixels.pop_back();
  CRgbImage tooWide = img;
  tooWide.m_nWidth = kMaxImageSide + 1;
  CRgbImage empty;
  for (const CRgbImage* bad : {&wrongSize, &tooWide, &empty}) {
    EXPECT_FALSE(IsEncodableImage(*bad));
    for (int f = kImagePng; f <= kImageTiff; ++f) EXPECT_FALSE(WriteImageFile((dir / "bad").string(), *bad, f, 50));
  }
  // Must run before the valid files below are written to the same directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // Not a TIFF, a missing file, a truncated TIFF.
  CRgbImage out;
  ASSERT_TRUE(WriteImageFile((dir / "p.png").string(), img, kImagePng, 0));
  EXPECT_FALSE(ReadTiffRgb((dir / "p.png").string(), out));
  EXPECT_FALSE(ReadTiffRgb((dir / "missing.tiff").string(), out));
  ASSERT_TRUE(WriteImageFile((dir / "t.tiff").string(), img, kImageTiff, 0));
  // 100 bytes cannot hold even the 192 bytes of raw pixels.
  std::filesystem::resize_file(dir / "t.tiff", 100);
  EXPECT_FALSE(ReadTiffRgb((dir / "t.tiff").string(), out));
  // The same image went through all three failed reads, so none of them may leave a size or pixels
  // behind.
  EXPECT_EQ(out.m_nWidth, 0);
  EXPECT_TRUE(out.m_vecPixels.empty());
}
