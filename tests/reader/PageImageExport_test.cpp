// Page pictures for the writers: EPUB numbering across pages and the cover, iWork temporary
// pictures per page, in-memory pictures for Word, areas and tables as pictures, and failures that
// leave a picture unusable rather than raw or referenced but missing.
#include "reader/PageImageExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "Common/BaseData/TableData.h"
#include "reader/PageImageRenderer.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "tests/reader/PictureTestUtil.h"

using nsPDFData::CGrid;
using nsPDFData::CImageObject;
using nsPDFData::CLayout;
using nsPDFData::CTextPage;
namespace fs = std::filesystem;

namespace {

CLayout Rect(float x, float y, float w, float h) {
  CLayout l;
  l.pos = {x, y};
  l.siz = {w, h};
  return l;
}

CImageObject* AddImage(CTextPage& page, CLayout rect) {
  auto* im = new CImageObject;
  im->m_layout = rect;
  page.m_lstImages.push_back(im);
  return im;
}

std::vector<CImageObject*> Images(const CTextPage& page) { return {page.m_lstImages.begin(), page.m_lstImages.end()}; }

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string Bytes(const CImageObject& im) {
  return std::string(reinterpret_cast<const char*>(im.m_pData), static_cast<size_t>(im.m_nDataSize));
}

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> v;
  for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b});
  return v;
}

// A white 612 x 792 page raster at 120 dpi, packed RGB.
struct WhiteRaster {
  std::vector<unsigned char> pixels = std::vector<unsigned char>(1020 * 1320 * 3, 255);
  CPageRaster view() const {
    CPageRaster r;
    r.m_pSamples = pixels.data();
    r.m_nWidth = 1020;
    r.m_nHeight = 1320;
    r.m_nStride = 1020 * 3;
    r.m_nComponents = r.m_nColorants = 3;
    r.m_fDpi = 120;
    return r;
  }
};

// Two pages rendered at the capture resolution: page 1 holds a red and a green picture, page 2 a
// blue one. Pictures of page 1 and 2 become 1.jpg, 2.jpg and 3.jpg; page 1 is also the cover.
TEST(PageImageExport, EpubNumbersPicturesAcrossPagesAndWritesTheCover) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 4, 4, Solid(4, 4, 255, 0, 0))
      .image("Im2", 4, 4, Solid(4, 4, 0, 255, 0))
      .image("Im3", 4, 4, Solid(4, 4, 0, 0, 255))
      .page("q 100 0 0 50 72 600 cm /Im1 Do Q q 80 0 0 80 300 500 cm /Im2 Do Q")
      .page("q 120 0 0 60 100 100 cm /Im3 Do Q");
  ASSERT_TRUE(pdf.save(dir / "doc.pdf"));
  CPageImageRenderer renderer((dir / "doc.pdf").string(), "");
  ASSERT_EQ(renderer.GetPageCount(), 2);
  const fs::path images = dir / "OEBPS" / "images";
  fs::create_directories(images);

  CPageImageExport exporter;
  exporter.m_nDestType = 6;
  exporter.m_strEpubImageDir = images.string();

  CPageBitmap page1Bitmap, page2Bitmap;
  ASSERT_TRUE(renderer.RenderPage(1, 120, page1Bitmap));
  ASSERT_TRUE(renderer.RenderPage(2, 120, page2Bitmap));
  CTextPage page1, page2;
  AddImage(page1, Rect(72, 792 - 650, 100, 50));  // page model: top-left origin, y downward
  AddImage(page1, Rect(300, 792 - 580, 80, 80));
  AddImage(page2, Rect(100, 792 - 160, 120, 60));
  EXPECT_TRUE(exporter.ExportPageImages(page1Bitmap.Raster(), page1, false));
  EXPECT_TRUE(exporter.ExportEpubCover(page1Bitmap.Raster()));
  EXPECT_EQ(exporter.m_nPageImageIndex, 2);
  EXPECT_TRUE(exporter.ExportPageImages(page2Bitmap.Raster(), page2, false));
  EXPECT_EQ(exporter.m_nPageImageIndex, 1);
  EXPECT_EQ(exporter.m_nNextImageId, 4u);

  EXPECT_EQ(FileNames(images), (std::set<std::string>{"1.jpg", "2.jpg", "3.jpg", "cover.jpg"}));
  struct Expect {
    CImageObject* image;
    int number, red, green, blue;
  };
  const Expect expects[] = {{Images(page1)[0], 1, 255, 0, 0}, {Images(page1)[1], 2, 0, 255, 0}, {Images(page2)[0], 3, 0, 0, 255}};
  for (const Expect& e : expects) {
    EXPECT_EQ(e.image->m_nImageNumber, e.number);
    const std::string file = brisktest::ReadFileBytes(images / (std::to_string(e.number) + ".jpg"));
    EXPECT_TRUE(picturetest::IsJfif72Jpeg(file)) << e.number;
    EXPECT_EQ(file, Bytes(*e.image)) << "the writers embed the same bytes";
    picturetest::Decoded d;
    ASSERT_TRUE(picturetest::Decode(file, d));
    EXPECT_EQ(d.width, static_cast<int>(e.image->m_fPixelWidth));
    EXPECT_NEAR(d.Channel(d.width / 2, d.height / 2, 0), e.red, 6) << e.number;
    EXPECT_NEAR(d.Channel(d.width / 2, d.height / 2, 1), e.green, 6) << e.number;
    EXPECT_NEAR(d.Channel(d.width / 2, d.height / 2, 2), e.blue, 6) << e.number;
  }
  // 100 x 50 points at (72, 142) snap outwards to 167 x 84 pixels at 120 dpi.
  EXPECT_EQ(Images(page1)[0]->m_fPixelWidth, 167);
  EXPECT_EQ(Images(page1)[0]->m_fPixelHeight, 84);

  const std::string cover = brisktest::ReadFileBytes(images / "cover.jpg");
  EXPECT_TRUE(picturetest::IsJfif72Jpeg(cover));
  picturetest::Decoded d;
  ASSERT_TRUE(picturetest::Decode(cover, d));
  EXPECT_EQ(d.width, 1020);
  EXPECT_EQ(d.height, 1320);
  // The red picture (points 72..172 x 142..192) lies in the cover at pixels 120..287 x 237..320.
  EXPECT_NEAR(d.Channel(200, 278, 0), 255, 6);
  EXPECT_NEAR(d.Channel(200, 278, 1), 0, 6);
  EXPECT_NEAR(d.Channel(200, 340, 1), 255, 6) << "white below it";
}

// EPUB with tables as pictures: image n, area n + 1, table n + 2; areas and tables are numbered
// as capture nodes after everything numbered so far.
TEST(PageImageExport, EpubImageAreaAndTableShareTheDocumentCounter) {
  brisktest::TempDir dir;
  WhiteRaster raster;
  CPageImageExport exporter;
  exporter.m_nDestType = 6;
  exporter.m_strEpubImageDir = dir.str();
  exporter.m_nNextImageId = 7;  // pictures of earlier pages

  CTextPage page;
  AddImage(page, Rect(10, 10, 50, 50));
  CGrid area, table;
  area.m_gridType = 2;
  area.m_layout = Rect(100, 100, 60, 40);
  table.m_layout = Rect(100, 300, 300, 200);
  page.m_vecImageAreas.push_back(&area);
  page.m_vecTableGrids.push_back(&table);

  int node = 500;
  auto nextNode = [&node] { return node++; };
  EXPECT_TRUE(exporter.ExportPageImages(raster.view(), page, false));
  EXPECT_TRUE(exporter.ExportAreaImages(raster.view(), page, false, nextNode));
  EXPECT_TRUE(exporter.ExportTableImages(raster.view(), page, nextNode));

  const auto images = Images(page);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0]->m_nImageNumber, 7);
  EXPECT_EQ(images[1]->m_nImageNumber, 8);
  EXPECT_EQ(images[2]->m_nImageNumber, 9);
  EXPECT_EQ(images[1]->m_nNodeNum, 500);
  EXPECT_EQ(images[2]->m_nNodeNum, 501);
  EXPECT_EQ(images[2]->m_fPixelWidth, 501);  // 300 points from x = 100 at 120 dpi: pixels 166..666
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"7.jpg", "8.jpg", "9.jpg"}));
  EXPECT_EQ(exporter.m_nNextImageId, 10u);
}

// Pages, Numbers, Keynote: 1.jpg ... per page in the temporary folder, image objects first, then
// areas; the next page's export removes them before writing its own.
TEST(PageImageExport, IWorkPicturesLiveUntilTheNextPage) {
  brisktest::TempDir dir;
  WhiteRaster raster;
  auto exporter = std::make_unique<CPageImageExport>();
  exporter->m_nDestType = 12;
  exporter->m_strTempDirUtf8 = dir.str() + "/";

  CTextPage page1;
  for (int i = 0; i < 3; ++i) AddImage(page1, Rect(10 + 100 * i, 10, 50, 50));
  CGrid a1, a2;
  a1.m_gridType = a2.m_gridType = 2;
  a1.m_layout = Rect(10, 400, 100, 100);
  a2.m_layout = Rect(200, 400, 100, 100);
  page1.m_vecImageAreas = {&a1, &a2};
  int node = 1;
  EXPECT_TRUE(exporter->ExportPageImages(raster.view(), page1, true));
  EXPECT_TRUE(exporter->ExportAreaImages(raster.view(), page1, true, [&node] { return node++; }));
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
  int k = 1;
  for (CImageObject* im : page1.m_lstImages) {
    const std::string expected = dir.str() + "/" + std::to_string(k++) + ".jpg";
    EXPECT_EQ(im->m_strImagePath, expected);
    EXPECT_EQ(brisktest::ReadFileBytes(expected), Bytes(*im));
    EXPECT_EQ(im->m_nImageNumber, 0);
  }
  EXPECT_EQ(exporter->m_lstTempImageFiles.size(), 5u);

  CTextPage page2;
  AddImage(page2, Rect(10, 10, 50, 50));
  EXPECT_TRUE(exporter->ExportPageImages(raster.view(), page2, true));
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"1.jpg"}));
  EXPECT_EQ(exporter->m_nPageImageIndex, 1);

  // A page without pictures still clears the previous page's files; so does the end of the reader.
  CTextPage page3;
  EXPECT_TRUE(exporter->ExportPageImages(raster.view(), page3, true));
  EXPECT_TRUE(FileNames(dir.path()).empty());
  EXPECT_EQ(exporter->m_nPageImageIndex, 0);
  CTextPage page4;
  AddImage(page4, Rect(10, 10, 50, 50));
  EXPECT_TRUE(exporter->ExportPageImages(raster.view(), page4, true));
  exporter.reset();
  EXPECT_TRUE(FileNames(dir.path()).empty());
}

// Word, PowerPoint, RTF: no file anywhere, every picture in memory.
TEST(PageImageExport, WordKeepsPicturesInMemoryOnly) {
  brisktest::TempDir dir;
  WhiteRaster raster;
  CPageImageExport exporter;
  exporter.m_nDestType = 1;
  exporter.m_strTempDirUtf8 = dir.str() + "/";
  exporter.m_strEpubImageDir = dir.str();
  CTextPage page;
  AddImage(page, Rect(10, 10, 50, 50));
  AddImage(page, Rect(500, 700, 200, 200));  // reaches past the page: cut at its edges
  CGrid area;
  area.m_gridType = 2;
  area.m_layout = Rect(100, 100, 60, 40);
  page.m_vecImageAreas.push_back(&area);
  EXPECT_TRUE(exporter.ExportPageImages(raster.view(), page, false));
  EXPECT_TRUE(exporter.ExportAreaImages(raster.view(), page, false, nullptr));
  ASSERT_EQ(page.m_lstImages.size(), 3u);
  for (CImageObject* im : page.m_lstImages) {
    EXPECT_TRUE(picturetest::IsJfif72Jpeg(im->m_pData, im->m_nDataSize));
    EXPECT_TRUE(im->m_strImagePath.empty());
    EXPECT_EQ(im->m_nImageNumber, 0);
  }
  const CLayout cut = Images(page)[1]->m_layout;
  EXPECT_NEAR(cut.pos.x + cut.siz.sx, 612, 1e-3);
  EXPECT_NEAR(cut.pos.y + cut.siz.sy, 792, 1e-3);
  EXPECT_EQ(Images(page)[1]->m_fPixelWidth, 1020 - 833);
  EXPECT_TRUE(FileNames(dir.path()).empty());
  EXPECT_TRUE(exporter.m_lstTempImageFiles.empty());
}

// A picture whose file cannot be written is neither referenced nor kept as bytes; a rectangle off
// the page is no failure but gives no picture either. EPUB numbers are used up in both cases.
TEST(PageImageExport, UnwritablePicturesAreReportedAndUnusable) {
  brisktest::TempDir dir;
  WhiteRaster raster;
  for (int dest : {6, 13}) {
    SCOPED_TRACE(dest);
    CPageImageExport exporter;
    exporter.m_nDestType = dest;
    exporter.m_strEpubImageDir = (dir / "gone").string();
    exporter.m_strTempDirUtf8 = (dir / "gone").string() + "/";
    CTextPage page;
    AddImage(page, Rect(10, 10, 50, 50));
    AddImage(page, Rect(700, 10, 50, 50));  // off the page
    EXPECT_FALSE(exporter.ExportPageImages(raster.view(), page, dest == 13));
    for (CImageObject* im : page.m_lstImages) {
      EXPECT_EQ(im->m_pData, nullptr);
      EXPECT_EQ(im->m_nDataSize, 0u);
      EXPECT_EQ(im->m_nImageNumber, 0);
      EXPECT_TRUE(im->m_strImagePath.empty());
    }
    EXPECT_TRUE(exporter.m_lstTempImageFiles.empty());
    EXPECT_EQ(exporter.m_nNextImageId, dest == 6 ? 3u : 1u);
    if (dest == 6) {
      EXPECT_FALSE(exporter.ExportEpubCover(raster.view()));
    }
  }

  // With the folder in place only the off-page rectangle lacks a picture, and that is no failure.
  CPageImageExport exporter;
  exporter.m_nDestType = 6;
  exporter.m_strEpubImageDir = dir.str();
  CTextPage page;
  AddImage(page, Rect(10, 10, 50, 50));
  AddImage(page, Rect(700, 10, 50, 50));
  EXPECT_TRUE(exporter.ExportPageImages(raster.view(), page, false));
  EXPECT_EQ(Images(page)[0]->m_nImageNumber, 1);
  EXPECT_EQ(Images(page)[1]->m_nImageNumber, 0);
  EXPECT_EQ(Images(page)[1]->m_nDataSize, 0u);
  EXPECT_EQ(FileNames(dir.path()), (std::set<std::string>{"1.jpg"}));
}

// Only a consumed shape lying on a picture (more than half a point each way) asks for a second render.
TEST(PageImageExport, ConsumedShapeOnAPictureAsksForARerender) {
  CTextPage page;
  AddImage(page, Rect(100, 100, 200, 150));  // a photograph
  struct Case {
    const char* what;
    CLayout consumed;
    bool rerender;
  };
  const Case cases[] = {
      {"table border across the photo", Rect(90, 160, 300, 1), true},
      {"rule along the top edge, inside by 0.6", Rect(50, 99.4f, 400, 1.2f), true},
      {"rule along the top edge, inside by 0.4", Rect(50, 99.0f, 400, 1.4f), false},
      {"border far below the photo", Rect(100, 600, 200, 1), false},
      {"border touching the right edge", Rect(300, 100, 2, 150), false},
  };
  for (const Case& c : cases) EXPECT_EQ(PicturesNeedRerender({c.consumed}, page), c.rerender) << c.what;
  EXPECT_FALSE(PicturesNeedRerender({}, page)) << "nothing consumed";
  CTextPage noPictures;
  EXPECT_FALSE(PicturesNeedRerender({Rect(90, 160, 300, 1)}, noPictures));
  EXPECT_TRUE(PicturesNeedRerender({Rect(100, 600, 200, 1), Rect(90, 160, 300, 1)}, page)) << "any one is enough";
}

}  // namespace
