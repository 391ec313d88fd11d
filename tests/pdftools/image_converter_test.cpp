// Image decoding, turning, scaling and the image converter: every source type to every target type
// keeps the size and the pixels (exactly for lossless targets), same-type sources are copied byte
// for byte, the quality shapes JPEG and JPEG 2000 outputs, and broken sources fail cleanly.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "AssemblyTestSupport.h"
#include "pdftools/ImageFiles.h"
#include "support/HostilePdfs.h"

using namespace assemblytest;

namespace {

// Mean absolute difference of two bitmaps of the same size (255 when the sizes differ).
double MeanDifference(const CRgbImage& a, const CRgbImage& b) {
  if (a.m_nWidth != b.m_nWidth || a.m_nHeight != b.m_nHeight || a.m_vecPixels.size() != b.m_vecPixels.size())
    return 255;
  double sum = 0;
  for (size_t i = 0; i < a.m_vecPixels.size(); ++i) sum += std::abs(int(a.m_vecPixels[i]) - int(b.m_vecPixels[i]));
  return sum / static_cast<double>(a.m_vecPixels.size());
}

std::string Magic(const fs::path& p) { return brisktest::ReadFileBytes(p).substr(0, 12); }

bool HasMagic(const fs::path& p, const std::string& ext) {
  const std::string m = Magic(p);
  if (ext == "jpg" || ext == "jpeg") return m.compare(0, 2, "\xFF\xD8") == 0;
  if (ext == "png") return m.compare(0, 4, "\x89PNG") == 0;
  if (ext == "bmp") return m.compare(0, 2, "BM") == 0;
  if (ext == "gif") return m.compare(0, 4, "GIF8") == 0;
  if (ext == "tif" || ext == "tiff") return m.compare(0, 2, "II") == 0 || m.compare(0, 2, "MM") == 0;
  if (ext == "jp2") return m.size() == 12 && m.compare(4, 4, "jP  ") == 0;
  return false;
}

TEST(ImageBitmapTest, TurnsAndScales) {
  const CRgbImage src = TwoColourImage(4, 2);
  // A quarter turn counter-clockwise brings the right edge (blue) to the top.
  const CRgbImage left = RotateImageCcw(src, 90);
  ASSERT_EQ(left.m_nWidth, 2);
  ASSERT_EQ(left.m_nHeight, 4);
  EXPECT_EQ(left.m_vecPixels[2], 255);   // top-left blue
  EXPECT_EQ(left.m_vecPixels[(3 * 2) * 3 + 1], 255);  // bottom-left: the green corner
  const CRgbImage right = RotateImageCcw(src, 270);
  EXPECT_EQ(right.m_vecPixels[(0 * 2 + 1) * 3 + 1], 255);  // top-right: the green corner
  // Four quarter turns, or 180 twice, give the image back.
  EXPECT_EQ(RotateImageCcw(RotateImageCcw(RotateImageCcw(left, 90), 90), 90).m_vecPixels, src.m_vecPixels);
  EXPECT_EQ(RotateImageCcw(RotateImageCcw(src, 180), 180).m_vecPixels, src.m_vecPixels);

  CRgbImage half, doubled;
  ASSERT_TRUE(ScaleImage(TwoColourImage(100, 40), 50, 20, half));
  EXPECT_EQ(half.m_vecPixels[(10 * 50 + 5) * 3], 255);    // still red on the left
  EXPECT_EQ(half.m_vecPixels[(10 * 50 + 45) * 3 + 2], 255);  // blue on the right
  ASSERT_TRUE(ScaleImage(src, 8, 4, doubled));
  EXPECT_EQ(doubled.m_nWidth, 8);
  EXPECT_FALSE(ScaleImage(src, 0, 4, doubled));
  EXPECT_FALSE(ScaleImage(CRgbImage(), 4, 4, doubled));
}

class ImageConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = TwoColourImage(48, 32);
    // Sources of every readable type, all holding `original`.
    Write("src.png", kImagePng);
    Write("src.bmp", kImageBmp);
    Write("src.gif", kImageGif);
    Write("src.tif", kImageTiff);
    Write("src.jpg", kImageJpeg);
    ASSERT_TRUE(WriteJp2File((dir / "src.jp2").string(), original, 100));
  }
  void Write(const std::string& name, int format) {
    ASSERT_TRUE(WriteImageFile((dir / name).string(), original, format, 95)) << name;
  }
  CRgbImage original;
  brisktest::TempDir dir;
  brisktest::TempDir out;
};

TEST_F(ImageConverterTest, EveryTypeConvertsToEveryType) {
  const std::vector<std::string> sources = {"src.png", "src.bmp", "src.gif", "src.tif", "src.jpg", "src.jp2"};
  for (const auto& source : sources) {
    const std::string srcExt = PathExtension(source);
    for (const auto& format : kImageConverterFormats) {
      const std::string ext = format.m_ext;
      const fs::path dst = out / (fs::path(source).stem().string() + "-" + srcExt + "." + ext);
      ASSERT_TRUE(ConvertImageFile((dir / source).string(), dst.string(), ext, 100)) << source << " " << ext;
      EXPECT_TRUE(HasMagic(dst, ext)) << source << " " << ext;
      CDecodedImage back;
      ASSERT_TRUE(LoadImageFile(dst.string(), back)) << source << " " << ext;
      const bool lossy = srcExt == "jpg" || ext == "jpg" || ext == "jpeg";
      // GIF's palette keeps 5 bits of each channel when it quantizes.
      const bool paletted = srcExt == "gif" || ext == "gif";
      const double diff = MeanDifference(back.m_image, original);
      if (lossy)
        EXPECT_LT(diff, 8.0) << source << " " << ext;
      else if (paletted)
        EXPECT_LT(diff, 4.0) << source << " " << ext;
      else
        EXPECT_EQ(diff, 0.0) << source << " " << ext;  // PNG, BMP, TIFF, lossless JPEG 2000
    }
  }
}

TEST_F(ImageConverterTest, SameTypeSourcesAreCopied) {
  struct Case {
    const char* source;
    const char* type;
    int quality;
    bool copied;
  } cases[] = {
      {"src.jpg", "jpg", 100, true},  {"src.jpg", "jpeg", 100, true}, {"src.jpg", "jpg", 80, false},
      {"src.jp2", "jp2", 100, true},  {"src.jp2", "jp2", 50, false},  {"src.tif", "tiff", 10, true},
      {"src.tif", "tif", 100, true},  {"src.png", "png", 50, true},   {"src.gif", "gif", 1, true},
      {"src.bmp", "bmp", 100, true},  {"src.png", "bmp", 100, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path dst = out / ("copy" + std::to_string(++n) + "." + c.type);
    ASSERT_TRUE(ConvertImageFile((dir / c.source).string(), dst.string(), c.type, c.quality)) << n;
    const bool same = brisktest::ReadFileBytes(dst) == brisktest::ReadFileBytes(dir / c.source);
    EXPECT_EQ(same, c.copied) << c.source << " -> " << c.type << " at " << c.quality;
  }
  // Extensions count in any letter case.
  fs::copy_file(dir / "src.jpg", dir / "photo.JPG");
  ASSERT_TRUE(ConvertImageFile((dir / "photo.JPG").string(), (out / "photo.jpg").string(), "jpg", 100));
  EXPECT_EQ(brisktest::ReadFileBytes(out / "photo.jpg"), brisktest::ReadFileBytes(dir / "src.jpg"));
}

TEST_F(ImageConverterTest, QualityShapesLossyOutputs) {
  // A detailed image, so that the quality shows in the size.
  CRgbImage noisy = TwoColourImage(128, 128);
  unsigned seed = 7;
  for (auto& b : noisy.m_vecPixels) b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);
  ASSERT_TRUE(WriteImageFile((dir / "noisy.png").string(), noisy, kImagePng, 100));
  const std::string src = (dir / "noisy.png").string();
  for (const char* type : {"jpg", "jp2"}) {
    const fs::path best = out / (std::string("best.") + type), low = out / (std::string("low.") + type);
    ASSERT_TRUE(ConvertImageFile(src, best.string(), type, 100));
    ASSERT_TRUE(ConvertImageFile(src, low.string(), type, 30));
    EXPECT_GT(fs::file_size(best), fs::file_size(low) * 2) << type;
    CDecodedImage a, b;
    ASSERT_TRUE(LoadImageFile(best.string(), a));
    ASSERT_TRUE(LoadImageFile(low.string(), b));
    EXPECT_LT(MeanDifference(a.m_image, noisy), MeanDifference(b.m_image, noisy)) << type;
  }
  // Quality 100 in JPEG 2000 is lossless.
  CDecodedImage lossless;
  ASSERT_TRUE(LoadImageFile((out / "best.jp2").string(), lossless));
  EXPECT_EQ(MeanDifference(lossless.m_image, noisy), 0.0);
}

TEST_F(ImageConverterTest, BrokenSourcesFailWithoutOutput) {
  std::ofstream(dir / "broken.png") << "\x89PNG\r\n\x1a\nnot really";
  std::ofstream(dir / "empty.jpg");
  std::ofstream(dir / "cut.bmp", std::ios::binary) << brisktest::ReadFileBytes(dir / "src.bmp").substr(0, 60);
  std::ofstream(dir / "cut.jp2", std::ios::binary) << brisktest::ReadFileBytes(dir / "src.jp2").substr(0, 100);
  for (const char* name : {"broken.png", "empty.jpg", "cut.bmp", "cut.jp2", "missing.gif"}) {
    const fs::path dst = out / (std::string(name) + ".tiff");
    EXPECT_FALSE(ConvertImageFile((dir / name).string(), dst.string(), "tiff", 100)) << name;
    EXPECT_FALSE(fs::exists(dst)) << name;
  }
  // An unwritable destination fails too.
  EXPECT_FALSE(ConvertImageFile((dir / "src.png").string(), (out / "no" / "x.jpg").string(), "jpg", 90));
  EXPECT_TRUE(FolderEntries(out.path()).empty());
}

// JPEG 2000 files whose decoding would pass the budget are refused from their header before MuPDF
// makes an image of them (which decodes a JPEG 2000 image at once): the header after a long box
// and the codestream's own header behind an image header box that says less are found; a JP2 file
// without its header is damaged.
TEST(ImageFileBudgetTest, JpegTwoThousandFilesBeyondTheBudgetAreRefusedBeforeDecoding) {
  brisktest::TempDir dir;
  const std::string many = brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384);
  const std::string tooLarge = "the image is larger than an image may be";
  const struct {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"many.j2k", many, tooLarge},
      {"many.jp2", brisktest::Jp2File(many, 1000, 1000, 16384), tooLarge},
      {"after-long-box.jp2", brisktest::Jp2File(many, 1000, 1000, 16384, 70000), tooLarge},
      {"header-says-less.jp2", brisktest::Jp2File(many, 1, 1, 1, 70000), tooLarge},
      {"no-header.jp2", brisktest::Jp2File(many, 1, 1, 1).substr(0, 32),
       "the image cannot be decoded (damaged or not an image)"},
  };
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long long before = usage.ru_maxrss;
  for (const auto& c : cases) {
    const fs::path path = dir / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    CDecodedImage image;
    std::string why;
    EXPECT_FALSE(LoadImageFile(path.string(), image, &why)) << c.name;
    EXPECT_EQ(why, c.reason) << c.name;
  }
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT((usage.ru_maxrss - before) * 1024, 1LL << 30);
  // A picture of its own size is decoded as ever.
  ASSERT_TRUE(WriteJp2File((dir / "fine.jp2").string(), TwoColourImage(40, 30), 100));
  CDecodedImage fine;
  ASSERT_TRUE(LoadImageFile((dir / "fine.jp2").string(), fine));
  EXPECT_EQ(fine.m_image.m_nWidth, 40);
}

TEST(ImageResolutionTest, FilesWithoutAResolutionCountAs72Dpi) {
  brisktest::TempDir dir;
  // The codec records the resolution it is given; GIF has no field for it.
  struct Case {
    const char* name;
    int format;
    float dpi;
    float expected;
  } cases[] = {
      {"a.png", kImagePng, 150, 150}, {"b.jpg", kImageJpeg, 300, 300}, {"c.tif", kImageTiff, 96, 96},
      {"d.bmp", kImageBmp, 200, 200}, {"e.gif", kImageGif, 300, 72},
  };
  for (const auto& c : cases) {
    const fs::path p = dir / c.name;
    ASSERT_TRUE(WriteImageFile(p.string(), TwoColourImage(20, 10, c.dpi), c.format, 90));
    CDecodedImage img;
    ASSERT_TRUE(LoadImageFile(p.string(), img)) << c.name;
    EXPECT_NEAR(img.m_image.m_fDpi, c.expected, 1.0) << c.name;
    EXPECT_NEAR(img.m_fYDpi, c.expected, 1.0) << c.name;
  }
  // A PNG without a pHYs chunk: MuPDF says 96, the file says nothing, so 72.
  if (!HaveTool("convert")) return;
  const fs::path bare = dir / "bare.png";
  ASSERT_EQ(RunCommand("convert -size 10x10 xc:red -strip " + Quote(bare)), 0);
  CDecodedImage img;
  ASSERT_TRUE(LoadImageFile(bare.string(), img));
  EXPECT_EQ(img.m_image.m_fDpi, 72);
}

TEST(ImageOrientationTest, TheRecordedOrientationIsApplied) {
  brisktest::TempDir dir;
  const fs::path plain = dir / "plain.jpg";
  ASSERT_TRUE(WriteImageFile(plain.string(), TwoColourImage(40, 20), kImageJpeg, 95));
  // An EXIF block saying "turn a quarter clockwise to show" (orientation 6), right after SOI.
  const std::string tiff = std::string("II*\0\x08\0\0\0\x01\0", 10) +
                           std::string("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) + std::string(4, '\0');
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  std::string app1 = "\xFF\xE1";
  app1 += static_cast<char>((body.size() + 2) >> 8);
  app1 += static_cast<char>((body.size() + 2) & 0xFF);
  const std::string bytes = brisktest::ReadFileBytes(plain);
  const fs::path turned = dir / "turned.jpg";
  std::ofstream(turned, std::ios::binary) << bytes.substr(0, 2) + app1 + body + bytes.substr(2);
  CDecodedImage img;
  ASSERT_TRUE(LoadImageFile(turned.string(), img));
  ASSERT_EQ(img.m_image.m_nWidth, 20);
  ASSERT_EQ(img.m_image.m_nHeight, 40);
  // The stored left half (red) is shown on top, the right half (blue) below.
  const unsigned char* top = &img.m_image.m_vecPixels[(2 * 20 + 10) * 3];
  const unsigned char* bottom = &img.m_image.m_vecPixels[(37 * 20 + 10) * 3];
  EXPECT_GT(top[0], 200);
  EXPECT_GT(bottom[2], 200);
}

TEST(ImageConverterNamesTest, FormatTable) {
  EXPECT_EQ(ImageConverterExtension("JPG"), "jpg");
  EXPECT_EQ(ImageConverterExtension("JPEG-2000"), "jp2");
  EXPECT_EQ(ImageConverterExtension("TIF"), "tif");
  EXPECT_EQ(ImageConverterExtension("WEBP"), "");
  EXPECT_TRUE(IsImageConverterSource("/x/photo.JPG"));
  EXPECT_TRUE(IsImageConverterSource("scan.tiff"));
  EXPECT_FALSE(IsImageConverterSource("/x/scan.pdf"));
  EXPECT_FALSE(IsImageConverterSource("/x.png/noext"));
  EXPECT_EQ(PathExtension("/a.b/c.Jpeg"), "Jpeg");
}

}  // namespace
