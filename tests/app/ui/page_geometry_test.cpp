// Page geometry of the converter's preview: conversions between area, page and display
// coordinates for every rotation and for boxes whose origin is not zero; hit positions, the area
// under a point, the line tools' margin and the overlay regime.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "app/PDFConverter/PageGeometry.h"
#include "reader/PageImageRenderer.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;

namespace {

struct RotationCase {
  int own;
  CPagePoint page;  // where the area point (100, 50) lands on a 600 x 800 box at the origin
};

TEST(PageGeometry, AreaPointToPagePointForEveryOwnRotationAndBack) {
  const RotationCase cases[] = {{0, {100, 750}}, {90, {50, 100}}, {180, {500, 50}}, {270, {550, 700}}};
  for (const RotationCase& c : cases) {
    for (const CPagePoint origin : {CPagePoint{0, 0}, CPagePoint{37, -120.5}}) {
      SCOPED_TRACE("own rotation " + std::to_string(c.own) + ", origin " + std::to_string(origin.x));
      const CPageGeometry g(origin.x, origin.y, 600, 800, c.own, 0);
      const CPagePoint p = g.AreaToPage({100, 50});
      EXPECT_DOUBLE_EQ(p.x, c.page.x + origin.x);
      EXPECT_DOUBLE_EQ(p.y, c.page.y + origin.y);
      const CPoint back = g.PageToArea(p);
      EXPECT_FLOAT_EQ(back.x, 100);
      EXPECT_FLOAT_EQ(back.y, 50);
    }
  }
}

TEST(PageGeometry, PreviewRotationTurnsTheDisplayOnly) {
  // A 600 x 800 box away from the origin, upright or with /Rotate 90 (then it reads 800 wide and
  // 600 high). The area point (10, 20) near the reading top-left corner shows near the top-left,
  // top-right, bottom-right and bottom-left corner as the preview turns the page clockwise by 0,
  // 90, 180 and 270; its area and page coordinates do not change.
  struct Case {
    int own, preview;
    double width, height;
    CPagePoint display;
    CPagePoint page;  // of the area point (10, 20)
  };
  const Case cases[] = {
      {0, 0, 600, 800, {10, 20}, {50, 810}},     {0, 90, 800, 600, {780, 10}, {50, 810}},
      {0, 180, 600, 800, {590, 780}, {50, 810}}, {0, 270, 800, 600, {20, 590}, {50, 810}},
      {90, 0, 800, 600, {10, 20}, {60, 40}},     {90, 90, 600, 800, {580, 10}, {60, 40}},
      {90, 180, 800, 600, {790, 580}, {60, 40}}, {90, 270, 600, 800, {20, 790}, {60, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("own rotation " + std::to_string(c.own) + ", preview rotation " + std::to_string(c.preview));
    const CPageGeometry g(40, 30, 600, 800, c.own, c.preview);
    EXPECT_EQ(g.displayWidth(), c.width);
    EXPECT_EQ(g.displayHeight(), c.height);
    EXPECT_EQ(g.areaWidth(), c.own == 90 ? 800 : 600);
    const CPagePoint d = g.AreaToDisplay({10, 20});
    EXPECT_NEAR(d.x, c.display.x, 1e-9);
    EXPECT_NEAR(d.y, c.display.y, 1e-9);
    const CPoint back = g.DisplayToArea(d);
    EXPECT_FLOAT_EQ(back.x, 10);
    EXPECT_FLOAT_EQ(back.y, 20);
    const CPagePoint p = g.AreaToPage({10, 20});
    EXPECT_DOUBLE_EQ(p.x, c.page.x);
    EXPECT_DOUBLE_EQ(p.y, c.page.y);
  }
}

TEST(PageGeometry, RotatedPageWithPreviewRotation) {
  // /Rotate 90 on a 600 x 800 box: the page reads 800 wide and 600 high; a preview rotation of 90
  // more shows it upside down (R = 180) at 600 x 800.
  const CPageGeometry g(0, 0, 600, 800, 90, 90);
  EXPECT_EQ(g.rotation(), 180);
  EXPECT_EQ(g.areaWidth(), 800);
  EXPECT_EQ(g.areaHeight(), 600);
  EXPECT_EQ(g.displayWidth(), 600);
  EXPECT_EQ(g.displayHeight(), 800);
  // Area (0, 0) is the top-left of the page as it reads; turned by 90 more it is the top-right.
  const CPagePoint d = g.AreaToDisplay({0, 0});
  EXPECT_NEAR(d.x, 600, 1e-9);
  EXPECT_NEAR(d.y, 0, 1e-9);
  const CPageRect r = g.AreaRectToDisplay({{100, 50}, {200, 100}});
  EXPECT_NEAR(r.x, 600 - 150, 1e-9);
  EXPECT_NEAR(r.y, 100, 1e-9);
  EXPECT_NEAR(r.width, 100, 1e-9);
  EXPECT_NEAR(r.height, 200, 1e-9);
  EXPECT_EQ(NormalizeRotation(-90), 270);
  EXPECT_EQ(NormalizeRotation(450), 90);
}

TEST(PageGeometry, AreaRectToPageRect) {
  const CPageGeometry g(0, 0, 600, 800, 0, 0);
  const CPageRect r = g.AreaRectToPage({{100, 50}, {200, 100}});
  EXPECT_DOUBLE_EQ(r.x, 100);
  EXPECT_DOUBLE_EQ(r.y, 650);
  EXPECT_DOUBLE_EQ(r.width, 200);
  EXPECT_DOUBLE_EQ(r.height, 100);
}

// The renderer reads the unrotated crop box and /Rotate that the geometry starts from; the area
// coordinates it gives agree with MuPDF's own page space (the reader's), for a box away from the
// origin and a turned page.
TEST(PageGeometry, RendererBoxMatchesMuPdfPageSpace) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page("", 600, 800, 0).page("", 600, 800, 90).page("", 600, 800, 0);
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int index) {
    // A negative turn counts from the other side: -90 is 270.
    if (index == 2) pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), -90);
    pdf_obj* box = pdf_new_array(ctx, doc, 4);
    pdf_array_push_real(ctx, box, 50);
    pdf_array_push_real(ctx, box, 100);
    pdf_array_push_real(ctx, box, 450);
    pdf_array_push_real(ctx, box, 700);
    pdf_dict_put_drop(ctx, page, PDF_NAME(CropBox), box);
  });
  const auto path = dir.path() / "box.pdf";
  ASSERT_TRUE(pdf.save(path));
  CPageImageRenderer renderer(path.string(), "");
  ASSERT_EQ(renderer.GetPageCount(), 3);
  // All boxes in one pass (what the preview reads) are the boxes page by page.
  const std::vector<CPageBox> all = renderer.GetPageBoxes(CPageBox{0, 0, 1, 1, 0});
  ASSERT_EQ(all.size(), 3u);
  for (int page = 1; page <= 3; ++page) {
    CPageBox one;
    ASSERT_TRUE(renderer.GetPageBox(page, one));
    const CPageBox& fromAll = all[static_cast<size_t>(page) - 1];
    EXPECT_EQ(std::make_tuple(fromAll.m_x, fromAll.m_y, fromAll.m_width, fromAll.m_height, fromAll.m_rotate),
              std::make_tuple(one.m_x, one.m_y, one.m_width, one.m_height, one.m_rotate))
        << page;
  }
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    CPageBox box;
    ASSERT_TRUE(renderer.GetPageBox(page, box));
    EXPECT_EQ(box.m_x, 50);
    EXPECT_EQ(box.m_y, 100);
    EXPECT_EQ(box.m_width, 400);
    EXPECT_EQ(box.m_height, 600);
    EXPECT_EQ(box.m_rotate, page == 1 ? 0 : page == 2 ? 90 : 270);
    const CPageGeometry g(box.m_x, box.m_y, box.m_width, box.m_height, box.m_rotate, 0);
    double w = 0, h = 0;
    ASSERT_TRUE(renderer.GetPageSize(page, w, h));
    EXPECT_EQ(g.areaWidth(), w);
    EXPECT_EQ(g.areaHeight(), h);
    // The PDF point (60, 690) (near the crop box's top-left) in MuPDF's page space.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_document* doc = pdf_open_document(ctx, path.string().c_str());
    pdf_page* p = pdf_load_page(ctx, doc, page - 1);
    fz_rect media;
    fz_matrix ctm;
    pdf_page_transform(ctx, p, &media, &ctm);
    const fz_point mu = fz_transform_point(fz_make_point(60, 690), ctm);
    fz_drop_page(ctx, &p->super);
    pdf_drop_document(ctx, doc);
    fz_drop_context(ctx);
    const CPoint a = g.PageToArea({60, 690});
    EXPECT_NEAR(a.x, mu.x, 1e-3);
    EXPECT_NEAR(a.y, mu.y, 1e-3);
  }
}

TEST(AreaHitTest, HitPositionsAndGrabOffsets) {
  const CLayout area{{100, 200}, {80, 40}};
  struct Case {
    CPoint p;
    int pos;
    CPoint sub;
    CPoint stable;
  };
  const CPoint untouched{-1, -1};
  const Case cases[] = {
      {{97, 197}, kHitTopLeft, {3, 3}, {180, 240}},
      {{102, 243}, kHitBottomLeft, {-2, -3}, {180, 200}},
      {{183, 198}, kHitTopRight, {-3, 2}, {100, 240}},
      {{178, 238}, kHitBottomRight, {2, 2}, {100, 200}},
      {{97, 220}, kHitLeft, {3, 0}, {180, 240}},
      {{140, 203}, kHitTop, {0, -3}, {180, 240}},
      {{182, 220}, kHitRight, {-2, 0}, {100, 200}},
      {{140, 237}, kHitBottom, {0, 3}, {100, 200}},
      {{140, 220}, kHitInside, {0, 0}, untouched},
      {{184, 220}, kHitNone, untouched, untouched},  // the band's right edge is outside
      {{140, 250}, kHitNone, untouched, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    CPoint sub = untouched, stable = untouched;
    EXPECT_EQ(HitPosition(area, c.p, sub, stable), c.pos);
    EXPECT_FLOAT_EQ(sub.x, c.sub.x);
    EXPECT_FLOAT_EQ(sub.y, c.sub.y);
    EXPECT_FLOAT_EQ(stable.x, c.stable.x);
    EXPECT_FLOAT_EQ(stable.y, c.stable.y);
  }
}

TEST(AreaHitTest, AreaUnderPointGrowsByFourAndPrefersTheFirst) {
  CGrid first, second;
  first.m_layout = {{100, 100}, {100, 100}};
  second.m_layout = {{150, 150}, {100, 100}};
  const std::list<CGrid*> areas{&first, &second};
  EXPECT_EQ(AreaUnderPoint(areas, {96, 96}), &first);     // the grown left-top edge is inside
  EXPECT_EQ(AreaUnderPoint(areas, {175, 175}), &first);   // overlap: the first in the list
  EXPECT_EQ(AreaUnderPoint(areas, {225, 225}), &second);
  EXPECT_EQ(AreaUnderPoint(areas, {254, 200}), nullptr);  // the grown right edge is outside
  EXPECT_EQ(AreaUnderPoint({}, {100, 100}), nullptr);
}

TEST(AreaHitTest, RegionsAndLayoutFromTwoPoints) {
  const CLayout l = ptForLayout({50, 80}, {10, 20});
  EXPECT_EQ(l.pos.x, 10);
  EXPECT_EQ(l.pos.y, 20);
  EXPECT_EQ(l.siz.sx, 40);
  EXPECT_EQ(l.siz.sy, 60);
  const CLayout v = GetLineRegion({10, 20}, {10.05f, 80});
  EXPECT_EQ(v.pos.x, 6);
  EXPECT_EQ(v.siz.sx, 8);
  EXPECT_EQ(v.siz.sy, 60);
  const CLayout h = GetLineRegion({10, 20}, {70, 20});
  EXPECT_EQ(h.pos.y, 16);
  EXPECT_EQ(h.siz.sx, 60);
  EXPECT_TRUE(RowLinesLookHorizontal(0));
  EXPECT_TRUE(RowLinesLookHorizontal(180));
  EXPECT_FALSE(RowLinesLookHorizontal(90));
  EXPECT_FALSE(RowLinesLookHorizontal(270));
}

TEST(AreaOverlayRegime, FrameworkVersionChoosesTheRegime) {
  struct Case {
    double version;
    bool layers, byView;
  };
  const Case cases[] = {{0, false, false},       {1484.9, false, false}, {1485.0, true, false},
                        {1504.9, true, false},   {1505.0, true, true}};
  for (const Case& c : cases) {
    const CGridsLayerRegime r = InitAppKitVersionFlags(c.version);
    EXPECT_EQ(r.m_bUsePageGridsLayer, c.layers) << c.version;
    EXPECT_EQ(r.m_bGridsDrawnByView, c.byView) << c.version;
  }
}

}  // namespace
