// What the page conversion makes of drawings and of real text: thick rules, backgrounds, paths
// clipped to the page, pictures re-rendered without consumed shapes, ruled tables of real files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "Common/BaseData/TableData.h"
#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
#include "reader/PathImport.h"
#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "PictureTestUtil.h"

using namespace nsPDFData;

namespace {

// Converts page 1 of a one-page fixture for the destination; the reader keeps the page.
CTextPage* ConvertOne(CMuInterface& reader, const brisktest::TempDir& dir, const std::string& content, int dest,
                      brisktest::PdfFixture pdf = brisktest::PdfFixture()) {
  pdf.page(content);
  const auto file = dir / "page.pdf";
  if (!pdf.save(file)) return nullptr;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(dest, 1);
  if (reader.Open(file.wstring(), "", "") != 1) return nullptr;
  return reader.ConvertPage(1, true, false, false);
}

TEST(PageImport, ThickRuleBecomesAFilledBoxAndThinnerOnesStayLines) {
  brisktest::TempDir dir;
  CMuInterface reader;
  // PDF y 592 is page y 200.
  CTextPage* page = ConvertOne(reader, dir, "1 0 0 RG 8 w 100 592 m 300 592 l S 0 0 1 RG 6 w 100 392 m 300 392 l S",
                               kDestNumbers);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->m_vecPaths.size(), 2u);
  const CPathObject* thick = page->m_vecPaths[0];
  ASSERT_EQ(thick->m_vecLines.size(), 4u);
  EXPECT_TRUE(thick->m_bFilled);
  EXPECT_NEAR(thick->m_fillColor.m_dRed, 255, 1);
  EXPECT_EQ(thick->m_fillColor.m_dAlpha, 255);
  EXPECT_NEAR(thick->m_vecLines[0]->m_ptStart.y, 196, 0.01);
  EXPECT_NEAR(thick->m_vecLines[2]->m_ptStart.y, 204, 0.01);
  for (const CLineObject* e : thick->m_vecLines) EXPECT_FALSE(e->m_bStroked);
  const CPathObject* thin = page->m_vecPaths[1];
  ASSERT_EQ(thin->m_vecLines.size(), 1u);
  EXPECT_TRUE(thin->m_vecLines[0]->m_bStroked);
  EXPECT_FLOAT_EQ(thin->m_vecLines[0]->m_fWidth, 6);
}

TEST(PageImport, BackgroundsDotsAndPathsOutsideThePage) {
  brisktest::TempDir dir;
  CMuInterface reader;
  // A huge background, a dot, a bar sticking out to the left (PDF y 672..692 = page y 100..120),
  // and a curve partly outside the page.
  CTextPage* page = ConvertOne(reader, dir,
                               "0.9 g -200 -200 20200 20200 re f "
                               "0 G 1 w 1 J 50 50 m 50 50 l S "
                               "0.5 g -10 672 310 20 re f "
                               "0 G 2 w 500 700 m 700 700 700 600 500 600 c S",
                               kDestNumbers);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->m_vecPaths.size(), 2u);
  const CPathObject* bar = page->m_vecPaths[0];
  EXPECT_FLOAT_EQ(bar->m_layout.pos.x, 0);  // clipped to the page
  EXPECT_NEAR(bar->m_layout.siz.sx, 300, 0.5);
  for (const CLineObject* s : bar->m_vecLines) {
    EXPECT_GE(s->m_ptStart.x, 0);
    EXPECT_GE(s->m_ptEnd.x, 0);
  }
  const CPathObject* curve = page->m_vecPaths[1];
  EXPECT_TRUE(curve->m_vecLines[0]->m_bCurve);
  EXPECT_FLOAT_EQ(curve->m_vecLines[0]->m_ptCtrl1.x, 700);  // a curve is not clipped to the page
}

TEST(PageImport, ConsumedUnderlineOverAPictureIsLeftOutOfItsRender) {
  brisktest::TempDir dir;
  std::vector<uint8_t> pale(20 * 20 * 3, 230);
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 20, 20, pale);
  // A picture at page (100..300, 100..200); a word on it, underlined by a black rule at PDF y 646.
  CMuInterface reader;
  CTextPage* page = ConvertOne(reader, dir,
                               "q 200 0 0 100 100 592 cm /Im1 Do Q "
                               "BT /F1 20 Tf 120 652 Td (Underlined) Tj ET "
                               "0 G 1 w 120 646 m 220 646 l S",
                               kDestDocx, pdf);
  ASSERT_NE(page, nullptr);
  bool underlined = false;
  std::function<void(const CTextBase*)> walk = [&](const CTextBase* n) {
    if (auto* w = dynamic_cast<const CTextWord*>(n)) underlined |= w->m_bUnderline;
    if (auto* l = dynamic_cast<const CTextLine*>(n)) {
      for (const CTextBase* w : l->m_lstWords) walk(w);
      for (const CTextBase* c : l->m_lstChildren) walk(c);
    }
  };
  for (const CTextBase* o : page->m_lstObjects) walk(o);
  ASSERT_TRUE(underlined) << "the rule must have become an underline";
  ASSERT_EQ(page->m_lstImages.size(), 1u);
  const CImageObject* img = page->m_lstImages.front();
  ASSERT_GT(img->m_nDataSize, 0u);
  picturetest::Decoded d;
  ASSERT_TRUE(picturetest::Decode(img->m_pData, img->m_nDataSize, d));
  int darkest = 255;
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) darkest = std::min(darkest, d.Channel(x, y, 0));
  EXPECT_GT(darkest, 150) << "the underline was painted into the picture";
}

// Lines whose ends lie near and beyond the int range (tests/support/HostilePdfs.h, FarPath): their
// boxes are measured without overflow (the sanitizer build stops on one) and the straight ones that
// cross the page are cut to it.
TEST(PageImport, PathsReachingBeyondTheIntRangeAreCutToThePage) {
  brisktest::TempDir dir;
  const auto file = dir / "far.pdf";
  ASSERT_TRUE(brisktest::WriteHostilePdf(brisktest::EHostile::FarPath, file));
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestNumbers, 1);
  ASSERT_EQ(reader.Open(file.wstring(), "", ""), 1);
  CTextPage* page = reader.ConvertPage(1, true, false, false);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->m_vecPaths.empty());
  bool across = false, bar = false;
  for (const CPathObject* p : page->m_vecPaths) {
    const CLayout& b = p->m_layout;
    EXPECT_TRUE(std::isfinite(b.pos.x) && std::isfinite(b.siz.sx) && std::isfinite(b.pos.y) && std::isfinite(b.siz.sy));
    EXPECT_GE(b.siz.sx, 0);
    EXPECT_GE(b.siz.sy, 0);
    for (const CLineObject* l : p->m_vecLines) {
      if (l->m_bCurve) continue;
      for (const CPoint& pt : {l->m_ptStart, l->m_ptEnd}) {
        EXPECT_GE(pt.x, 0);
        EXPECT_LE(pt.x, 612);
        EXPECT_GE(pt.y, 0);
        EXPECT_LE(pt.y, 792);
      }
    }
    // The horizontal line at PDF y 400 (page y 392) and the bar at PDF y 100..120 (page 672..692).
    across |= std::abs(b.pos.y - 392) < 2 && b.pos.x <= 1 && b.siz.sx >= 610 && b.siz.sy < 3;
    bar |= p->m_bFilled && b.pos.x <= 1 && b.siz.sx >= 610 && std::abs(b.pos.y - 672) < 2;
  }
  EXPECT_TRUE(across);
  EXPECT_TRUE(bar);
}

// Ruled tables of the corpus are found on page 1.
TEST(PageImportCorpus, RuledTablesAreFound) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  const std::map<std::string, size_t> expected = {{"medicine.pdf", 1},      {"multiple_tables.pdf", 2},
                                                  {"row_span_2.pdf", 1},    {"row_span_3.pdf", 1},
                                                  {"split_text_lattice.pdf", 1}, {"tableception.pdf", 1}};
  for (const auto& [name, count] : expected) {
    SCOPED_TRACE(name);
    CMuInterface reader;
    reader.SetGetWidthOfString(GetWidthOfString);
    reader.SetGetGlyphCount(GetGlyphCount);
    reader.SetDestType(kDestDocx, 1);
    ASSERT_GT(reader.Open((corpus / "tables" / name).wstring(), "", ""), 0);
    CTextPage* page = reader.ConvertPage(1, true, false, false);
    ASSERT_NE(page, nullptr);
    size_t tables = 0;
    std::function<void(const CTextBase*)> walk = [&](const CTextBase* n) {
      if (n->m_type == emTable) ++tables;
      if (auto* l = dynamic_cast<const CTextLine*>(n))
        for (const CTextBase* c : l->m_lstChildren) walk(c);
    };
    for (const CTextBase* o : page->m_lstObjects) walk(o);
    EXPECT_GE(tables, count);
  }
}

}  // namespace
