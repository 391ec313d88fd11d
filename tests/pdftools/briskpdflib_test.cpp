// The assembly tools' PDF library on generated PDFs and a few corpus files: merging, splitting,
// removing passwords, extracting images and building a PDF from images, each output checked with
// qpdf and poppler; wrong passwords and broken files fail cleanly and leave no output.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/resource.h>

#include "AssemblyTestSupport.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/ImageFiles.h"
#include "support/HostilePdfs.h"

using namespace assemblytest;

namespace {

class BriskPdfLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("pdfinfo") || !HaveTool("pdftotext") || !HaveTool("pdfimages"))
      GTEST_SKIP() << "qpdf or poppler-utils missing";
  }
  fs::path Marker(const std::string& name, int pages, const std::string& prefix = "MARKER",
                  const std::string& user = "", const std::string& owner = "") {
    const fs::path p = dir / name;
    EXPECT_TRUE(WriteMarkerPdf(p, pages, prefix, user, owner));
    return p;
  }
  fs::path Broken(const std::string& name) {
    const fs::path p = dir / name;
    std::ofstream(p) << "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ngarbage";
    return p;
  }
  brisktest::TempDir dir;
};

// ---- Page lists ----------------------------------------------------------------------------------

TEST(PageListTest, SelectsPagesInTheOrderWritten) {
  struct Case {
    const char* list;
    int count;
    std::vector<int> pages;
  } cases[] = {
      {"", 3, {1, 2, 3}},
      {"ALL", 3, {1, 2, 3}},
      {"all", 2, {1, 2}},
      {"1-N", 4, {1, 2, 3, 4}},
      {"2-n", 4, {2, 3, 4}},
      {"1-3,8", 10, {1, 2, 3, 8}},
      {"7-2", 10, {7, 6, 5, 4, 3, 2}},
      {"2,2", 3, {2, 2}},
      {"1, 3", 3, {1, 3}},           // blanks ignored
      {"9999", 3, {}},               // beyond the last page
      {"2-9999", 4, {2, 3, 4}},      // clipped to the document
      {"9999-3", 4, {4, 3}},         // a downward range from beyond the end
      {"0", 3, {}},
      {"x,2,1-", 3, {2}},            // items that are not numbers select nothing
      {"99999999999999999999", 5, {}},  // never wraps into range
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePageList(c.list, c.count), c.pages) << c.list;
  EXPECT_EQ(SplitMethodPages(kSplitOddPages, "", 5), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(SplitMethodPages(kSplitEvenPages, "", 5), (std::vector<int>{2, 4}));
  EXPECT_TRUE(SplitMethodPages(kSplitEvenPages, "", 1).empty());
  EXPECT_TRUE(SplitMethodPages(4, "1", 5).empty());
}

// ---- Merge ---------------------------------------------------------------------------------------

TEST_F(BriskPdfLibTest, MergeKeepsEveryPageInListOrder) {
  const fs::path a = Marker("a.pdf", 3, "AAA"), b = Marker("b.pdf", 2, "BBB");
  // A file protected by an owner password alone opens without one and is merged.
  const fs::path c = Marker("c.pdf", 1, "CCC", "", "owner");
  const fs::path out = dir / "Merged File.pdf";
  ASSERT_TRUE(StartMergeFile());
  EXPECT_TRUE(AddPDFFile(W(b), "1-N"));
  EXPECT_TRUE(AddPDFFile(W(a), "1-N"));
  EXPECT_TRUE(AddPDFFile(W(c), "1-N"));
  ASSERT_TRUE(EndMergeFile(W(out)));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_FALSE(QpdfEncrypted(out));
  EXPECT_EQ(PdfInfoPages(out), 6);
  EXPECT_EQ(PageMarkers(out, "BBB"), (std::vector<int>{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(PageMarkers(out, "AAA"), (std::vector<int>{0, 0, 1, 2, 3, 0}));
  EXPECT_EQ(PageMarkers(out, "CCC"), (std::vector<int>{0, 0, 0, 0, 0, 1}));
  // The builder is closed: a second end writes nothing.
  EXPECT_FALSE(EndMergeFile(W(dir / "again.pdf")));
  EXPECT_FALSE(fs::exists(dir / "again.pdf"));
}

TEST_F(BriskPdfLibTest, MergeWithAFileThatCannotBeAddedWritesNothing) {
  const fs::path a = Marker("a.pdf", 2);
  const fs::path locked = Marker("locked.pdf", 1, "MARKER", "user", "owner");
  const fs::path broken = Broken("broken.pdf");
  for (const fs::path& bad : {locked, broken, dir / "missing.pdf"}) {
    const fs::path out = dir / "out.pdf";
    ASSERT_TRUE(StartMergeFile());
    EXPECT_TRUE(AddPDFFile(W(a), "1-N"));
    EXPECT_FALSE(AddPDFFile(W(bad), "1-N")) << bad;
    EXPECT_FALSE(EndMergeFile(W(out))) << bad;
    EXPECT_FALSE(fs::exists(out)) << bad;
  }
  // Adding outside a merge fails; cancelling drops the merge and leaves nothing.
  EXPECT_FALSE(AddPDFFile(W(a), "1-N"));
  ASSERT_TRUE(StartMergeFile());
  EXPECT_TRUE(AddPDFFile(W(a), "1-N"));
  CancelCreate();
  EXPECT_FALSE(EndMergeFile(W(dir / "cancelled.pdf")));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.pdf", "broken.pdf", "locked.pdf"}));
}

TEST_F(BriskPdfLibTest, MergeOfCorpusFilesHasTheSumOfTheirPages) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const std::vector<fs::path> files = {corpus / "docs/demo.pdf", corpus / "tables/multiple_tables.pdf",
                                       corpus / "docs/demo-image-colorspace.pdf"};
  int total = 0;
  ASSERT_TRUE(StartMergeFile());
  for (const auto& f : files) {
    ASSERT_TRUE(fs::exists(f)) << f;
    total += PdfInfoPages(f);
    EXPECT_TRUE(AddPDFFile(W(f), "1-N")) << f;
  }
  const fs::path out = dir / "corpus.pdf";
  ASSERT_TRUE(EndMergeFile(W(out)));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PdfInfoPages(out), total);
}

// ---- Split ---------------------------------------------------------------------------------------

TEST_F(BriskPdfLibTest, SplitWritesTheSelectedPages) {
  const fs::path src = Marker("ten.pdf", 10);
  struct Case {
    unsigned method;
    const char* list;
    std::vector<int> pages;
  } cases[] = {
      {kSplitOddPages, "", {1, 3, 5, 7, 9}},
      {kSplitEvenPages, "1-3", {2, 4, 6, 8, 10}},  // the list matters only to the listed-pages method
      {kSplitListedPages, "1-3,8", {1, 2, 3, 8}},
      {kSplitListedPages, "7-2", {7, 6, 5, 4, 3, 2}},
      {kSplitListedPages, "all", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {kSplitListedPages, "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {kSplitListedPages, "9-9999", {9, 10}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path out = dir / ("split" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(SplitFile(W(src), W(out), "", c.method, 1, c.list)) << c.list;
    EXPECT_TRUE(QpdfCheck(out)) << c.list;
    EXPECT_EQ(PdfInfoPages(out), static_cast<int>(c.pages.size())) << c.list;
    EXPECT_EQ(PageMarkers(out), c.pages) << c.list;
  }
}

TEST_F(BriskPdfLibTest, SplitEveryPageFillsTheFolder) {
  const fs::path src = Marker("report.pdf", 3, "MARKER", "user", "owner");
  const fs::path folder = dir / "report-splitted";
  fs::create_directory(folder);
  ASSERT_TRUE(SplitFile(W(src), W(folder), "user", kSplitEveryPage, 1, ""));
  EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"report-1.pdf", "report-2.pdf", "report-3.pdf"}));
  for (int p = 1; p <= 3; ++p) {
    const fs::path page = folder / ("report-" + std::to_string(p) + ".pdf");
    EXPECT_TRUE(QpdfCheck(page));
    EXPECT_FALSE(QpdfEncrypted(page));
    EXPECT_EQ(PageMarkers(page), (std::vector<int>{p}));
  }
}

TEST_F(BriskPdfLibTest, SplitFailuresLeaveNoOutput) {
  const fs::path one = Marker("one.pdf", 1);
  const fs::path locked = Marker("locked.pdf", 4, "MARKER", "user", "owner");
  const fs::path broken = Broken("broken.pdf");
  const fs::path out = dir / "out.pdf";
  EXPECT_FALSE(SplitFile(W(one), W(out), "", kSplitEvenPages, 1, ""));       // no even page
  EXPECT_FALSE(SplitFile(W(one), W(out), "", kSplitListedPages, 1, "5-7"));  // nothing in range
  EXPECT_FALSE(SplitFile(W(locked), W(out), "", kSplitOddPages, 1, ""));     // no password
  EXPECT_FALSE(SplitFile(W(locked), W(out), "wrong", kSplitOddPages, 1, ""));
  EXPECT_FALSE(SplitFile(W(broken), W(out), "", kSplitOddPages, 1, ""));
  EXPECT_FALSE(SplitFile(W(one), W(out), "", 4, 1, ""));  // no such method
  EXPECT_FALSE(fs::exists(out));
  // The owner password opens it as well as the user password.
  ASSERT_TRUE(SplitFile(W(locked), W(out), "owner", kSplitEvenPages, 1, ""));
  EXPECT_EQ(PageMarkers(out), (std::vector<int>{2, 4}));
  EXPECT_FALSE(QpdfEncrypted(out));
}

TEST_F(BriskPdfLibTest, SplitOfACorpusFile) {
  const fs::path src = brisktest::CorpusDir() / "docs/demo-whisper_2_3.pdf";
  if (!fs::exists(src)) GTEST_SKIP() << "no corpus";
  const int pages = PdfInfoPages(src);
  const fs::path odd = dir / "odd.pdf", listed = dir / "listed.pdf";
  ASSERT_TRUE(SplitFile(W(src), W(odd), "", kSplitOddPages, 1, ""));
  EXPECT_TRUE(QpdfCheck(odd));
  EXPECT_EQ(PdfInfoPages(odd), (pages + 1) / 2);
  ASSERT_TRUE(SplitFile(W(src), W(listed), "", kSplitListedPages, 1, "3,1"));
  EXPECT_EQ(PdfInfoPages(listed), 2);
  // Page 3 comes first: its text is that of the source's third page.
  std::string want, got;
  RunCommand("pdftotext -f 3 -l 3 " + Quote(src) + " -", &want);
  RunCommand("pdftotext -f 1 -l 1 " + Quote(listed) + " -", &got);
  EXPECT_EQ(got, want);
}

// ---- Remove password -----------------------------------------------------------------------------

TEST_F(BriskPdfLibTest, RemovePasswordWritesAnUnprotectedCopy) {
  struct Case {
    const char* user;
    const char* owner;
    const char* given;
    brisktest::PdfFixture::Crypt crypt;
  } cases[] = {
      {"user", "owner", "user", brisktest::PdfFixture::Crypt::AES_256},
      {"user", "owner", "owner", brisktest::PdfFixture::Crypt::AES_256},
      {"user", "owner", "user", brisktest::PdfFixture::Crypt::RC4_128},
      {"", "owner", "", brisktest::PdfFixture::Crypt::AES_128},  // owner password only
      {"", "", "", brisktest::PdfFixture::Crypt::None},          // not protected at all
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path src = dir / ("src" + std::to_string(++n) + ".pdf");
    brisktest::PdfFixture pdf;
    pdf.page("BT /F1 24 Tf 72 700 Td (MARKER1) Tj ET").page("BT /F1 24 Tf 72 700 Td (MARKER2) Tj ET");
    if (c.crypt != brisktest::PdfFixture::Crypt::None) pdf.encrypt(c.user, c.owner, c.crypt);
    ASSERT_TRUE(pdf.save(src));
    const fs::path out = dir / ("src" + std::to_string(n) + "-unlocked.pdf");
    ASSERT_TRUE(RemovePassword(W(src), W(out), c.given)) << n;
    EXPECT_TRUE(QpdfCheck(out)) << n;
    EXPECT_FALSE(QpdfEncrypted(out)) << n;
    EXPECT_EQ(PageMarkers(out), (std::vector<int>{1, 2})) << n;
  }
}

TEST_F(BriskPdfLibTest, RemovePasswordFailsCleanly) {
  const fs::path locked = Marker("locked.pdf", 1, "MARKER", "user", "owner");
  const fs::path out = dir / "out.pdf";
  EXPECT_FALSE(RemovePassword(W(locked), W(out), ""));
  EXPECT_FALSE(RemovePassword(W(locked), W(out), "wrong"));
  EXPECT_FALSE(RemovePassword(W(Broken("broken.pdf")), W(out), ""));
  EXPECT_FALSE(RemovePassword(W(dir / "missing.pdf"), W(out), ""));
  EXPECT_FALSE(RemovePassword(W(locked), W(dir / "no-such-folder" / "out.pdf"), "user"));
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"broken.pdf", "locked.pdf"}));
}

TEST_F(BriskPdfLibTest, RemovePasswordOfTheProtectedCorpusFile) {
  const fs::path src = brisktest::CorpusDir() / "tables/health_protected.pdf";
  if (!fs::exists(src)) GTEST_SKIP() << "no corpus";
  const fs::path out = dir / "health-unlocked.pdf";
  EXPECT_FALSE(RemovePassword(W(src), W(out), "nope"));
  ASSERT_TRUE(RemovePassword(W(src), W(out), "ownerpass"));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_FALSE(QpdfEncrypted(out));
  std::string info;
  RunCommand("pdfinfo -opw ownerpass " + Quote(src), &info);
  EXPECT_NE(info.find("Pages:"), std::string::npos);
  EXPECT_NE(info.find("Pages:           " + std::to_string(PdfInfoPages(out))), std::string::npos) << info;
}

// ---- Extract images ------------------------------------------------------------------------------

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
  }
  return px;
}

TEST_F(BriskPdfLibTest, ExtractImagesWritesEachImageOnce) {
  // Page 1 draws two images, page 2 draws the first again: two image objects.
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 40, 20, Solid(40, 20, 255, 0, 0)).image("Im2", 16, 32, Solid(16, 32, 0, 0, 255));
  pdf.page("q 80 0 0 40 72 600 cm /Im1 Do Q q 32 0 0 64 200 600 cm /Im2 Do Q");
  pdf.page("q 80 0 0 40 72 600 cm /Im1 Do Q");
  const fs::path src = dir / "images.pdf";
  ASSERT_TRUE(pdf.save(src));
  const fs::path folder = dir / "images";
  fs::create_directory(folder);
  ASSERT_TRUE(ExtractImages(W(src), W(folder) + L"/", ""));
  const auto names = FolderEntries(folder);
  ASSERT_EQ(names.size(), DistinctImageObjects(PdfImagesList(src)));
  ASSERT_EQ(names, (std::vector<std::string>{"image-1-1.png", "image-1-2.png"}));
  CDecodedImage first, second;
  ASSERT_TRUE(LoadImageFile((folder / names[0]).string(), first));
  ASSERT_TRUE(LoadImageFile((folder / names[1]).string(), second));
  // Which image came first follows the resource order: check both by size and colour.
  const CDecodedImage& red = first.m_image.m_nWidth == 40 ? first : second;
  const CDecodedImage& blue = first.m_image.m_nWidth == 40 ? second : first;
  EXPECT_EQ(red.m_image.m_nHeight, 20);
  EXPECT_EQ(blue.m_image.m_nWidth, 16);
  EXPECT_EQ(blue.m_image.m_nHeight, 32);
  EXPECT_EQ(red.m_image.m_vecPixels[0], 255);
  EXPECT_EQ(blue.m_image.m_vecPixels[2], 255);
  EXPECT_EQ(blue.m_image.m_vecPixels[0], 0);
}

// A JPEG 2000 image whose decoding would take 64 GB is never decoded: like any image that cannot be
// read it is not written and the file fails with the reason naming it; the other image is written.
TEST_F(BriskPdfLibTest, ExtractImagesRefusesAnImageBeyondTheDecodingBudget) {
  const fs::path src = dir / "jpx.pdf";
  ASSERT_TRUE(brisktest::WriteRefusedJpxBesideImagePdf(src));
  const fs::path folder = dir / "images";
  fs::create_directory(folder);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long long before = usage.ru_maxrss;
  EXPECT_FALSE(ExtractImages(W(src), W(folder) + L"/", ""));
  EXPECT_EQ(BriskPDFLastError(), "page 1: the image /Im cannot be read");
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT((usage.ru_maxrss - before) * 1024, 1LL << 30);
  const auto names = FolderEntries(folder);
  ASSERT_EQ(names.size(), 1u);
  CDecodedImage photo;
  ASSERT_TRUE(LoadImageFile((folder / names[0]).string(), photo));
  EXPECT_EQ(photo.m_image.m_nWidth, 300);
}

// Writes a JPEG of two colours and a PDF made of it (which stores the JPEG's bytes).
bool WriteJpegPdf(const fs::path& jpeg, const fs::path& pdf) {
  return WriteImageFile(jpeg.string(), TwoColourImage(64, 48), kImageJpeg, 80) && StartCreateFromImage(0, 0) &&
         AddImageFile(W(jpeg), 0, 0) && EndCreateFromImage(W(pdf));
}

// An image that is not written fails the file with the image's own fault, naming its page and its
// name in the page's resources, or with the writing's when the image was read.
TEST_F(BriskPdfLibTest, ExtractImagesTellsWhyAnImageIsNotWritten) {
  const struct {
    brisktest::EHostile kind;
    const char* reason;
  } cases[] = {
      // Noise that is no codestream and holds no JP2 box of one is refused before it is decoded.
      {brisktest::EHostile::BrokenJpx, "page 1: the image /Im cannot be read"},
      {brisktest::EHostile::JpxManyComponents, "page 1: the image /Im cannot be read"},
      {brisktest::EHostile::Jbig2OwnGlobals, "the file is damaged: page 1: the image /Im cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const fs::path src = dir / "hostile.pdf";
    ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, src));
    const fs::path folder = dir / "hostile";
    fs::create_directory(folder);
    EXPECT_FALSE(ExtractImages(W(src), W(folder) + L"/", ""));
    EXPECT_EQ(BriskPDFLastError(), c.reason);
    EXPECT_TRUE(FolderEntries(folder).empty());
    fs::remove_all(folder);
  }
  // A stored JPEG and a PNG read well but not written: the folder is gone.
  const fs::path pdf = dir / "photo.pdf";
  ASSERT_TRUE(WriteJpegPdf(dir / "photo.jpg", pdf));
  const fs::path gone = dir / "gone";
  EXPECT_FALSE(ExtractImages(W(pdf), W(gone) + L"/", ""));
  EXPECT_EQ(BriskPDFLastError(), "the output could not be written in " + gone.string());
  brisktest::PdfFixture png;
  png.image("Im1", 8, 8, Solid(8, 8, 0, 255, 0)).page("q 8 0 0 8 72 600 cm /Im1 Do Q");
  ASSERT_TRUE(png.save(dir / "png.pdf"));
  EXPECT_FALSE(ExtractImages(W(dir / "png.pdf"), W(gone) + L"/", ""));
  EXPECT_EQ(BriskPDFLastError(), "the output could not be written in " + gone.string());
}

TEST_F(BriskPdfLibTest, ExtractImagesKeepsStoredJpegsAsTheyAre) {
  // A PDF made of a JPEG stores its bytes unchanged; extracting gives them back.
  const fs::path jpeg = dir / "photo.jpg";
  const fs::path pdf = dir / "photo.pdf";
  ASSERT_TRUE(WriteJpegPdf(jpeg, pdf));
  const fs::path folder = dir / "out";
  fs::create_directory(folder);
  ASSERT_TRUE(ExtractImages(W(pdf), W(folder) + L"/", ""));
  ASSERT_EQ(FolderEntries(folder), (std::vector<std::string>{"image-1-1.jpg"}));
  EXPECT_EQ(brisktest::ReadFileBytes(folder / "image-1-1.jpg"), brisktest::ReadFileBytes(jpeg));
}

TEST_F(BriskPdfLibTest, ExtractImagesOfAProtectedFileNeedsItsPassword) {
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 8, 8, Solid(8, 8, 0, 255, 0)).page("q 8 0 0 8 72 600 cm /Im1 Do Q").encrypt("user", "owner");
  const fs::path src = dir / "locked.pdf";
  ASSERT_TRUE(pdf.save(src));
  const fs::path folder = dir / "out";
  fs::create_directory(folder);
  EXPECT_FALSE(ExtractImages(W(src), W(folder) + L"/", "wrong"));
  EXPECT_FALSE(ExtractImages(W(Broken("broken.pdf")), W(folder) + L"/", ""));
  EXPECT_TRUE(FolderEntries(folder).empty());
  ASSERT_TRUE(ExtractImages(W(src), W(folder) + L"/", "user"));
  EXPECT_EQ(FolderEntries(folder).size(), 1u);
  // A PDF without images: done, and the folder stays empty.
  const fs::path none = dir / "none";
  fs::create_directory(none);
  EXPECT_TRUE(ExtractImages(W(Marker("text.pdf", 2)), W(none) + L"/", ""));
  EXPECT_TRUE(FolderEntries(none).empty());
}

TEST_F(BriskPdfLibTest, ExtractImagesOfCorpusFilesMatchesPdfimages) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  for (const char* name : {"docs/demo-image.pdf", "docs/demo-image-colorspace.pdf", "docs/demo.pdf",
                           "docs/demo-whisper_2_3.pdf"}) {
    const fs::path src = corpus / name;
    ASSERT_TRUE(fs::exists(src)) << name;
    const fs::path folder = dir / fs::path(name).stem();
    fs::create_directory(folder);
    ASSERT_TRUE(ExtractImages(W(src), W(folder) + L"/", "")) << name;
    const auto rows = PdfImagesList(src);
    const auto names = FolderEntries(folder);
    EXPECT_EQ(names.size(), DistinctImageObjects(rows)) << name;
    // Every file decodes, with the size pdfimages reports for some image of the file.
    for (const auto& file : names) {
      CDecodedImage img;
      ASSERT_TRUE(LoadImageFile((folder / file).string(), img)) << name << " " << file;
      bool sizeKnown = false;
      for (const auto& r : rows)
        sizeKnown = sizeKnown || (r.width == img.m_image.m_nWidth && r.height == img.m_image.m_nHeight);
      EXPECT_TRUE(sizeKnown) << name << " " << file;
    }
  }
}

// ---- A PDF made of images ------------------------------------------------------------------------

TEST_F(BriskPdfLibTest, ImageDocumentPagesFollowTheirImagesOrAFixedSize) {
  const fs::path png = dir / "wide.png", tall = dir / "tall.png", hires = dir / "hires.png";
  ASSERT_TRUE(WriteImageFile(png.string(), TwoColourImage(200, 100), kImagePng, 100));
  ASSERT_TRUE(WriteImageFile(tall.string(), TwoColourImage(50, 500), kImagePng, 100));
  ASSERT_TRUE(WriteImageFile(hires.string(), TwoColourImage(300, 150, 144), kImagePng, 100));

  const fs::path follow = dir / "follow.pdf";
  ASSERT_TRUE(StartCreateFromImage(0, 0));
  ASSERT_TRUE(AddImageFile(W(png), 10, 20));
  ASSERT_TRUE(AddImageFile(W(hires), 0, 0));  // 300 x 150 pixels at 144 dpi: 150 x 75 points
  ASSERT_TRUE(EndCreateFromImage(W(follow)));
  EXPECT_TRUE(QpdfCheck(follow));
  using Sizes = std::vector<std::pair<double, double>>;
  EXPECT_EQ(PdfInfoPageSizes(follow), (Sizes{{220, 140}, {150, 75}}));

  const fs::path fixed = dir / "fixed.pdf";
  ASSERT_TRUE(StartCreateFromImage(500, 400));
  ASSERT_TRUE(AddImageFile(W(png), 150, 150));
  ASSERT_TRUE(AddImageFile(W(tall), 10, 10));    // too tall for its room: shrunk, still placed
  EXPECT_FALSE(AddImageFile(W(png), 250, 10));  // no room left inside the offsets
  EXPECT_FALSE(AddImageFile(W(Broken("broken.png")), 10, 10));
  ASSERT_TRUE(EndCreateFromImage(W(fixed)));
  EXPECT_TRUE(QpdfCheck(fixed));
  EXPECT_EQ(PdfInfoPageSizes(fixed), (Sizes{{500, 400}, {500, 400}}));
  const auto rows = PdfImagesList(fixed);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].width, 200);
  EXPECT_EQ(rows[1].height, 500);

  // An image document without pages writes nothing.
  ASSERT_TRUE(StartCreateFromImage(0, 0));
  EXPECT_FALSE(EndCreateFromImage(W(dir / "empty.pdf")));
  EXPECT_FALSE(fs::exists(dir / "empty.pdf"));
  // The image file may go as soon as it was added.
  ASSERT_TRUE(StartCreateFromImage(0, 0));
  ASSERT_TRUE(AddImageFile(W(png), 0, 0));
  fs::remove(png);
  const fs::path gone = dir / "gone.pdf";
  ASSERT_TRUE(EndCreateFromImage(W(gone)));
  EXPECT_EQ(PdfImagesList(gone).size(), 1u);
}

}  // namespace
