// Whole-page renders: pixel size from the crop box, /Rotate and dpi/72; TIFF files that libtiff and
// tiffinfo read back; passwords and unreadable files reported as -4 / -5; the first-page thumbnail;
// size limits; and TIFF write failures that leave no file.
#include "reader/PageImageRenderer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Common/WorkDir.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "tests/reader/PictureTestUtil.h"

extern "C" {
#include <tiffio.h>
}

namespace fs = std::filesystem;

namespace {

// Fields start at zero, so a tag that is absent from the file shows up as 0 in the checks. The
// member types have to match what libtiff stores for each tag (32-bit sizes, 16-bit counts, float
// resolutions), because TIFFGetField writes through untyped variadic pointers.
struct TiffFacts {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, photometric = 0, planar = 0;
  float xres = 0, yres = 0;
  std::vector<uint32_t> rgba;  // ABGR words from TIFFReadRGBAImageOriented, top-left first
  // Black and White leave a margin of 40 levels at either end, so slight blending still passes
  // while mid-grey is neither. Neither checks bounds: x and y must lie inside the picture, and
  // rgba must have been filled first.
  bool Black(uint32_t x, uint32_t y) const {
    uint32_t p = rgba[y * width + x];
    return TIFFGetR(p) < 40 && TIFFGetG(p) < 40 && TIFFGetB(p) < 40;
  }
  bool White(uint32_t x, uint32_t y) const {
    uint32_t p = rgba[y * width + x];
    return TIFFGetR(p) > 215 && TIFFGetG(p) > 215 && TIFFGetB(p) > 215;
  }
};

// Returns false both when the file cannot be opened and when its pixels cannot be decoded; in the
// second case the tag fields are already set.
bool ReadTiff(const std::string& path, TiffFacts& f) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &f.planar);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &f.xres);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &f.yres);
  // The raster takes one 32-bit word per pixel and must be sized before the read, since libtiff
  // writes straight into it. The cast makes the product size_t, so it cannot wrap in 32 bits.
  f.rgba.resize(static_cast<size_t>(f.width) * f.height);
  // The orientation argument puts row 0 at the top; the plain TIFFReadRGBAImage starts at the
  // bottom-left, which would turn the pixel checks upside down.
  const bool ok = TIFFReadRGBAImageOriented(tif, f.width, f.height, f.rgba.data(), ORIENTATION_TOPLEFT, 0) == 1;
  TIFFClose(tif);
  return ok;
}

// Output of a command and its exit status.
std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  // Error output is merged in, so a failing command's message reaches the test's failure text.
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[512];
  // The buffer is not null-terminated, so exactly the n bytes read are appended; the loop ends
  // when fread returns 0.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int st = pclose(p);
  // A command ended by a signal has no exit code and gives -1; one the shell cannot find gives
  // 127. Either way a check for 0 fails.
  status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Counts the direct entries, subfolders included, without descending. The folder must exist, or
// the iterator's constructor throws.
size_t FilesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A black 100 x 50 point box in the bottom-left corner of the unrotated page.
const char* kCornerBox = "0 0 0 rg 0 0 100 50 re f";

TEST(PageImageRenderer, RotatedPageBecomesATiffAtTheUserResolution) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(kCornerBox, 612, 792, 90);
  const std::string file = (dir / "rot.pdf").string();
  ASSERT_TRUE(pdf.save(file));

  CPageImageRenderer renderer(file, "");
  ASSERT_EQ(renderer.GetPageCount(), 1);
  renderer.SetTempDir((dir / "out").string());
  // The folder has to exist by the time of the render, not when it is set; rendering into a
  // missing folder gives an empty path.
  fs::create_directory(dir / "out");
  int w = 0, h = 0;
  const std::string tiff = renderer.RenderPageToTiff(1, 144, w, h);
  ASSERT_FALSE(tiff.empty());
  EXPECT_EQ(fs::path(tiff).parent_path(), dir / "out");
  // The quarter turn makes 612 x 792 points into 792 x 612, and 144 dpi is two pixels per point:
  // 1584 x 1224.
  EXPECT_EQ(w, 1584);
  EXPECT_EQ(h, 1224);

  int status = 0;
  const std::string info = RunCommand("tiffinfo '" + tiff + "'", status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Image Width: 1584 Image Length: 1224"), std::string::npos) << info;
  EXPECT_NE(info.find("Resolution: 144, 144 pixels/inch"), std::string::npos) << info;

  TiffFacts f;
  ASSERT_TRUE(ReadTiff(tiff, f));
  EXPECT_EQ(f.width, 1584u);
  EXPECT_EQ(f.height, 1224u);
  EXPECT_EQ(f.samples, 3);
  EXPECT_EQ(f.bits, 8);
  EXPECT_EQ(f.photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(f.planar, PLANARCONFIG_CONTIG);
  EXPECT_FLOAT_EQ(f.xres, 144);
  EXPECT_FLOAT_EQ(f.yres, 144);
  // Turned a quarter clockwise, the bottom-left box lies top-left, 50 x 100 points = 100 x 200 px.
  EXPECT_TRUE(f.Black(5, 5));
  // The probes sit five pixels either side of the box's edges at x = 100 and y = 200. An unturned
  // box shape of 200 x 100 would fail here and at (105, 5).
  EXPECT_TRUE(f.Black(95, 195));
  EXPECT_TRUE(f.White(105, 5));
  EXPECT_TRUE(f.White(5, 205));
  EXPECT_TRUE(f.White(1580, 1220));
}

TEST(PageImageRenderer, PixelSizeFollowsCropBoxRotationAndDpi) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(kCornerBox, 612, 792, 0)
      .page(kCornerBox, 612, 792, 90)
      .page(kCornerBox, 300, 200, 180)
      .page(kCornerBox, 200, 300, 270);
  const std::string file = (dir / "sizes.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CPageImageRenderer renderer(file, "");
  ASSERT_EQ(renderer.GetPageCount(), 4);
  struct Case {
    int page;
    float dpi;
    int width, height;
  };
  // Pixels are points x dpi / 72: 612 x 96 / 72 = 816. Page 2 swaps its sides, page 3 keeps them
  // at 180 degrees, and page 4 turns 200 x 300 into 300 x 200.
  const Case cases[] = {
      {1, 96, 816, 1056}, {1, 100, 850, 1100}, {1, 72, 612, 792}, {2, 96, 1056, 816},
      {3, 72, 300, 200},  {4, 72, 300, 200},   {3, 50, 208, 139},  // 208.33 and 138.89 rounded
  };
  for (const Case& c : cases) {
    CPageBitmap bitmap;
    ASSERT_TRUE(renderer.RenderPage(c.page, c.dpi, bitmap)) << c.page;
    EXPECT_EQ(bitmap.m_nWidth, c.width) << "page " << c.page << " at " << c.dpi;
    EXPECT_EQ(bitmap.m_nHeight, c.height) << "page " << c.page << " at " << c.dpi;
    // Rows are packed with no padding: at 850 pixels wide a row is 2550 bytes, which alignment to
    // four bytes would make 2552.
    EXPECT_EQ(bitmap.m_vecPixels.size(), static_cast<size_t>(c.width) * c.height * 3);
    EXPECT_FLOAT_EQ(bitmap.m_fDpi, c.dpi);
    // The page size in points is the picture's size at 72 dpi.
    double w = 0, h = 0;
    ASSERT_TRUE(renderer.GetPageSize(c.page, w, h));
    // GetPageSize has to apply the rotation already: page 2 must report 792 points across for 792
    // x 96 / 72 = 1056 to match.
    EXPECT_EQ(std::lround(w * c.dpi / 72), c.width);
    EXPECT_EQ(std::lround(h * c.dpi / 72), c.height);
  }
  double w = -1, h = -1;
  // Pages count from 1, so 0 and 5 lie just outside this four-page file.
  EXPECT_FALSE(renderer.GetPageSize(0, w, h));
  EXPECT_FALSE(renderer.GetPageSize(5, w, h));
  // 180 degrees: the box is top-right; the page is white elsewhere.
  CPageBitmap b;
  ASSERT_TRUE(renderer.RenderPage(3, 72, b));
  const CPageRaster r = b.Raster();
  // Gives the first of a pixel's three sample bytes; rows are stepped by the raster's stride.
  auto px = [&](int x, int y) { return r.m_pSamples + y * r.m_nStride + x * 3; };
  // The turned box covers x 200 to 299 and y 0 to 49. The next probe, (5, 195), is where it would
  // lie without the rotation.
  EXPECT_EQ(px(295, 5)[0], 0);
  EXPECT_EQ(px(5, 195)[0], 255);
  EXPECT_EQ(px(5, 5)[1], 255);
}

TEST(PageImageRenderer, PasswordsAndUnreadableFilesAreReported) {
  brisktest::TempDir dir;
  brisktest::PdfFixture locked;
  // The second page makes an unlocked count of 2 distinct from the plain file's 1.
  locked.page(kCornerBox).page("").encrypt("userpass", "ownerpass");
  const std::string lockedFile = (dir / "locked.pdf").string();
  ASSERT_TRUE(locked.save(lockedFile));
  {
    // Each stream is a temporary that closes at the end of its statement, so the content is on
    // file before a renderer opens it.
    std::ofstream(dir / "junk.pdf") << "this is not a PDF at all";
    std::ofstream(dir / "empty.pdf");
  }
  brisktest::PdfFixture plain;
  plain.page(kCornerBox);
  // The letter t and the space end the hex escapes before them; a following hex digit would be
  // taken into the escape.
  const std::string utf8Name = (dir / "\xC3\xA9t\xC3\xA9 \xE6\x96\x87.pdf").string();  // "été 文.pdf"
  ASSERT_TRUE(plain.save(utf8Name));

  struct Case {
    std::string file, password;
    int expected;
  };
  const Case cases[] = {
      {lockedFile, "", -4},
      {lockedFile, "wrong", -4},
      {lockedFile, "userpass", 2},
      {lockedFile, "ownerpass", 2},
      {(dir / "junk.pdf").string(), "", -5},
      {(dir / "empty.pdf").string(), "", -5},
      {(dir / "missing.pdf").string(), "", -5},
      {utf8Name, "any password", 1},  // a file without encryption ignores the password
  };
  for (const Case& c : cases) {
    // Each case gets its own renderer, so no unlocked state carries over from the password tried
    // before.
    CPageImageRenderer renderer(c.file, c.password);
    EXPECT_EQ(renderer.GetPageCount(), c.expected) << c.file << " / " << c.password;
    EXPECT_EQ(renderer.Unlock(), c.expected >= 0);
    // -7 is a value no render yields, so an untouched size can be told from a written one.
    int w = -7, h = -7;
    const std::string tiff = renderer.RenderPageToTiff(1, 72, w, h);
    EXPECT_EQ(tiff.empty(), c.expected < 0);
    if (c.expected < 0) {
      EXPECT_EQ(w, -7) << "no picture, sizes untouched";
    }
    // No output folder was set on this renderer, so the picture is deleted by hand.
    if (!tiff.empty()) std::remove(tiff.c_str());
  }
}

TEST(PageImageRenderer, MissingPagesGiveNoPicture) {
  brisktest::TempDir dir;
  ASSERT_TRUE(brisktest::WriteHelloPdf(dir / "two.pdf", 2));
  CPageImageRenderer renderer((dir / "two.pdf").string(), "");
  renderer.SetTempDir(dir.str());
  // With two pages, 0 and 3 are the nearest numbers outside the valid range.
  for (int page : {0, 3, -1}) {
    int w = -7, h = -7;
    EXPECT_EQ(renderer.RenderPageToTiff(page, 100, w, h), "") << page;
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -7);
    // The two calls differ on failure: RenderPageToTiff leaves the sizes alone, while this one
    // sets them to 0.
    EXPECT_EQ(renderer.RenderPageToTempTiff(page, w, h), "") << page;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
  int w = -7, h = -7;
  EXPECT_EQ(renderer.RenderPageToTiff(1, 0, w, h), "") << "no resolution";
  CPageBitmap b;
  EXPECT_FALSE(renderer.RenderPage(2, -5, b));
  // The output folder is the one holding the PDF, so a leftover TIFF there would raise the count
  // above 1.
  EXPECT_EQ(FilesIn(dir.path()), 1u) << "only the PDF";
}

TEST(PageImageRenderer, FirstPageThumbnailIsAbout256PixelsLong) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(kCornerBox, 612, 792, 0).page(kCornerBox, 612, 792, 90);
  const std::string file = (dir / "thumb.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CPageImageRenderer renderer(file, "");
  // The long side of 792 points maps to 256 pixels, so the short one gives 612 x 256 / 792 =
  // 197.8, rounded to 198; the rotated page swaps them.
  for (auto [page, ew, eh] : {std::tuple{1, 198, 256}, std::tuple{2, 256, 198}}) {
    int w = 0, h = 0;
    const std::string tiff = renderer.RenderPageToTempTiff(page, w, h);
    ASSERT_FALSE(tiff.empty());
    EXPECT_EQ(fs::path(tiff).parent_path(), fs::path(GetWorkDir())) << "in the private work folder";
    EXPECT_EQ(w, ew);
    EXPECT_EQ(h, eh);
    TiffFacts f;
    ASSERT_TRUE(ReadTiff(tiff, f));
    EXPECT_EQ(static_cast<int>(f.width), ew);
    // About 23.27 dpi for both pages, as rotation does not change the long side.
    EXPECT_NEAR(f.xres, 256.0 * 72 / 792, 0.01);
    std::remove(tiff.c_str());
  }
}

TEST(PageImageRenderer, RenderSizeIsCheckedAndCapped) {
  struct Case {
    double w, h, dpi;
    int width, height;
  };
  // At 72 dpi, 0.1 point is 0.1 pixel, which would round to 0 without the lower bound.
  const Case fits[] = {
      {612, 792, 96, 816, 1056},
      {612, 792, 150, 1275, 1650},
      {0.1, 0.1, 72, 1, 1},  // never below one pixel
  };
  for (const Case& c : fits) {
    CRenderSize s;
    ASSERT_TRUE(ComputeRenderSize(c.w, c.h, c.dpi, s));
    EXPECT_EQ(s.m_nWidth, c.width);
    EXPECT_EQ(s.m_nHeight, c.height);
    EXPECT_FLOAT_EQ(s.m_fDpi, static_cast<float>(c.dpi));
  }
  // Too large: the resolution drops until the page fits both limits; the aspect ratio stays.
  for (auto [w, h, dpi] : {std::tuple{14400.0, 14400.0, 300.0}, std::tuple{100000.0, 10.0, 72.0},
                           std::tuple{612.0, 792.0, 5000.0}}) {
    // 100000 x 10 points at 72 dpi is just a million pixels, fewer than the 1275 x 1650 accepted
    // above, so that case exercises the side limit rather than the pixel limit.
    CRenderSize s;
    ASSERT_TRUE(ComputeRenderSize(w, h, dpi, s));
    EXPECT_LE(s.m_nWidth, kMaxRenderSide);
    EXPECT_LE(s.m_nHeight, kMaxRenderSide);
    // Widened before multiplying, so the product is not computed in int, where two large sides
    // could overflow.
    EXPECT_LE(static_cast<long long>(s.m_nWidth) * s.m_nHeight, kMaxRenderPixels);
    EXPECT_LT(s.m_fDpi, dpi);
    EXPECT_NEAR(s.m_nWidth, w * s.m_fDpi / 72, 1.0);
    // The reduced resolution may bring a thin page's height under one pixel, hence the same lower
    // bound of 1 in the expected value.
    EXPECT_NEAR(s.m_nHeight, std::max(1.0, h * s.m_fDpi / 72), 1.0);
  }
  // NaN compares false with everything, so a plain "not above zero" test written as w <= 0 would
  // let it through; it needs its own cases.
  const double nan = std::nan(""), inf = INFINITY;
  for (auto [w, h, dpi] : {std::tuple{0.0, 792.0, 96.0}, std::tuple{612.0, -1.0, 96.0}, std::tuple{612.0, 792.0, 0.0},
                           std::tuple{nan, 792.0, 96.0}, std::tuple{612.0, inf, 96.0}, std::tuple{612.0, 792.0, nan}}) {
    CRenderSize s;
    EXPECT_FALSE(ComputeRenderSize(w, h, dpi, s)) << w << " x " << h << " at " << dpi;
  }
}

TEST(PageImageRenderer, TiffWriteFailureLeavesNoFile) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(kCornerBox);
  const std::string file = (dir / "a.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CPageImageRenderer renderer(file, "");
  int w = 0, h = 0;

  renderer.SetTempDir((dir / "missing").string());
  EXPECT_EQ(renderer.RenderPageToTiff(1, 144, w, h), "");

  fs::create_directory(dir / "out");
  renderer.SetTempDir((dir / "out").string());
  std::string tiff;
  {
    // The limit covers the whole process, so its block holds just the render. Without the active()
    // check, a limit that could not be set would look like a renderer fault.
    picturetest::ScopedFileSizeLimit limit(4096);  // the disk fills up part-way
    ASSERT_TRUE(limit.active());
    tiff = renderer.RenderPageToTiff(1, 144, w, h);
  }
  EXPECT_EQ(tiff, "");
  // The partly written file must be gone as well as the path being empty.
  EXPECT_EQ(FilesIn(dir / "out"), 0u);

  // The same renderer is used again, which shows that a failed write does not spoil later ones.
  tiff = renderer.RenderPageToTiff(1, 144, w, h);  // room again
  EXPECT_FALSE(tiff.empty());
  EXPECT_EQ(FilesIn(dir / "out"), 1u);
}

}  // namespace
