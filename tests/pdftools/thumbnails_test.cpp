// Thumbnails of the thumbnail screens: a PDF's first page and an image, fitted into the square;
// locked and broken files are told apart.
#include <gtest/gtest.h>

#include <fstream>

#include "AssemblyTestSupport.h"
#include "pdftools/Thumbnails.h"
#include "support/HostilePdfs.h"

using namespace assemblytest;

namespace {

TEST(ThumbnailsTest, FirstPageOfAPdfFitsTheSquare) {
  brisktest::TempDir dir;
  brisktest::PdfFixture portrait;
  portrait.page("0 0 1 rg 0 0 612 792 re f", 612, 792).page("", 842, 595);
  ASSERT_TRUE(portrait.save(dir / "p.pdf"));
  CRgbImage img;
  ASSERT_EQ(MakePdfThumbnail((dir / "p.pdf").string(), 122, img), kThumbnailDone);
  EXPECT_EQ(img.m_nHeight, 122);
  EXPECT_NEAR(img.m_nWidth, 94, 1);  // 612 x 792 fitted (MuPDF rounds the edge pixel up): the first page only
  EXPECT_EQ(img.m_vecPixels[2], 255);  // drawn: blue
  EXPECT_EQ(img.m_vecPixels[0], 0);

  // A PDF protected by an owner password alone opens; one with a user password does not.
  ASSERT_TRUE(WriteMarkerPdf(dir / "owner.pdf", 1, "M", "", "owner"));
  ASSERT_TRUE(WriteMarkerPdf(dir / "locked.pdf", 1, "M", "user", "owner"));
  EXPECT_EQ(MakePdfThumbnail((dir / "owner.pdf").string(), 122, img), kThumbnailDone);
  EXPECT_EQ(MakePdfThumbnail((dir / "locked.pdf").string(), 122, img), kThumbnailLocked);
  std::ofstream(dir / "broken.pdf") << "%PDF-1.4 nothing here";
  EXPECT_EQ(MakePdfThumbnail((dir / "broken.pdf").string(), 122, img), kThumbnailBroken);
  EXPECT_EQ(MakePdfThumbnail((dir / "missing.pdf").string(), 122, img), kThumbnailBroken);
}

// An object MuPDF cannot read (an image it cannot load, a Type 3 glyph that draws itself, a shading
// whose function it cannot load, on the page or in an annotation's appearance) or a JPEG 2000 image
// beyond the decoding budget is left out, and the text drawn after it is in the picture.
TEST(ThumbnailsTest, WhatCannotBeReadIsLeftOutAndTheTextAfterItDrawn) {
  using brisktest::EHostile;
  for (EHostile kind : {EHostile::BrokenJpx, EHostile::Jbig2OwnGlobals, EHostile::JpxManyComponents,
                        EHostile::JpxInPattern, EHostile::Type3DrawsItself, EHostile::JpxAfterLongBox,
                        EHostile::JpxInAnnotation, EHostile::JpxInWidgetStates, EHostile::BrokenJpxInAnnotation,
                        EHostile::BadShading, EHostile::BadShadingPattern, EHostile::TwoFailures}) {
    SCOPED_TRACE(static_cast<int>(kind));
    brisktest::TempDir dir;
    ASSERT_TRUE(brisktest::WriteHostilePdf(kind, dir / "h.pdf"));
    CRgbImage img;
    ASSERT_EQ(MakePdfThumbnail((dir / "h.pdf").string(), 256, img), kThumbnailDone);
    ASSERT_EQ(img.m_nHeight, 256);
    // "Survivor", 24 points at (72, 700): pixels 23 to 60 across, 24 to 30 down at this scale.
    int dark = 0;
    for (int y = 20; y < 32; ++y)
      for (int x = 20; x < 62; ++x) dark += img.m_vecPixels[(static_cast<size_t>(y) * img.m_nWidth + x) * 3] < 128;
    EXPECT_GT(dark, 20);
  }
}

// Dark pixels of "Survivor" or "Plain" (24 points at (72, 700)) in a 256-pixel picture of a letter page.
int DarkTextPixels(const CRgbImage& img) {
  int dark = 0;
  for (int y = 20; y < 32; ++y)
    for (int x = 20; x < 62; ++x) dark += img.m_vecPixels[(static_cast<size_t>(y) * img.m_nWidth + x) * 3] < 128;
  return dark;
}

// A page whose content nests deeper or raises more errors than MuPDF's interpreter may on one page,
// or on which memory runs out part way, has no picture, in the screens' first-page thumbnails and in the rearrange screen's pages, and the
// page after it is drawn from the same document; the same cycles without a pattern are drawn.
TEST(ThumbnailsTest, PagesBeyondTheInterpreterFailAndTheNextPageIsDrawn) {
  for (const brisktest::InterpreterCase& c : brisktest::InterpreterCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir dir;
    const std::string pdf = (dir / "h.pdf").string();
    ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, pdf, true));
    const bool drawn = c.failure == brisktest::EPageFailure::None;
    CRgbImage img;
    EXPECT_EQ(MakePdfThumbnail(pdf, 256, img), drawn ? kThumbnailDone : kThumbnailBroken);
    if (drawn) {
      EXPECT_GT(DarkTextPixels(img), 20);
    }
    int pages = 0;
    EXPECT_EQ(MakePdfPageThumbnails(pdf, 256, [&](int, int, const CRgbImage&, int) { ++pages; }),
              drawn ? kThumbnailDone : kThumbnailBroken);
    EXPECT_EQ(pages, drawn ? 2 : 0);
    CPdfThumbnailSource source;
    ASSERT_EQ(source.Open(pdf), kThumbnailDone);
    EXPECT_EQ(source.Draw(1, 256, img), drawn);
    ASSERT_TRUE(source.Draw(2, 256, img));
    EXPECT_GT(DarkTextPixels(img), 20);
  }
}

TEST(ThumbnailsTest, ImagesAreShrunkNeverEnlarged) {
  brisktest::TempDir dir;
  ASSERT_TRUE(WriteImageFile((dir / "big.png").string(), TwoColourImage(400, 100), kImagePng, 100));
  ASSERT_TRUE(WriteImageFile((dir / "small.bmp").string(), TwoColourImage(30, 60), kImageBmp, 100));
  CRgbImage img;
  ASSERT_TRUE(MakeImageThumbnail((dir / "big.png").string(), 122, img));
  EXPECT_EQ(img.m_nWidth, 122);
  EXPECT_EQ(img.m_nHeight, 30);
  ASSERT_TRUE(MakeImageThumbnail((dir / "small.bmp").string(), 122, img));
  EXPECT_EQ(img.m_nWidth, 30);
  EXPECT_EQ(img.m_nHeight, 60);
  std::ofstream(dir / "bad.jpg") << "no";
  EXPECT_FALSE(MakeImageThumbnail((dir / "bad.jpg").string(), 122, img));
}

}  // namespace
