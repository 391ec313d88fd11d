// Path capture: numbering of fills and strokes, thin boxes, visibility, merging, dash classes,
// clip flags, skip-list re-render.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "reader/CaptureHarness.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

using brisktest::CaptureHarness;
using brisktest::PdfFixture;
using namespace nsPDFCapture;

std::unique_ptr<CaptureHarness> Capture(const brisktest::TempDir& dir, const std::string& content,
                                        PdfFixture pdf = PdfFixture()) {
  return brisktest::CaptureContent(dir, content, std::move(pdf));
}

TEST(CapturePaths, ThinBlackBoxBecomesOneHorizontalLine) {
  brisktest::TempDir dir;
  // y = 792 - 702 = 90 at the top edge in page coordinates.
  auto h = Capture(dir, "0 g 100 700 200 2 re f");
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  const CCapturedPath& p = h->records.m_vecPaths[0];
  ASSERT_EQ(p.m_vecSegments.size(), 1u);
  const CCapturedSegment& s = p.m_vecSegments[0];
  EXPECT_EQ(p.m_bFilled, 0);
  EXPECT_EQ(p.m_bClosed, 0);
  EXPECT_EQ(s.m_bStroked, 1);
  EXPECT_NEAR(s.m_fWidth, 2.0f, 0.01f);
  EXPECT_NEAR(s.m_ptStart.x, 100, 0.01);
  EXPECT_NEAR(s.m_ptEnd.x, 300, 0.01);
  EXPECT_NEAR(s.m_ptStart.y, 91, 0.01);  // through the middle of 90..92
  EXPECT_NEAR(s.m_ptEnd.y, 91, 0.01);
  EXPECT_EQ(s.m_fStrokeR, 0);
  EXPECT_EQ(p.m_bVisible, 1);
}

TEST(CapturePaths, BoxOf3Point2StaysAFilledBox) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "0 g 100 700 200 3.2 re f");
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  const CCapturedPath& p = h->records.m_vecPaths[0];
  EXPECT_EQ(p.m_bFilled, 1);
  EXPECT_EQ(p.m_bClosed, 1);
  EXPECT_EQ(p.m_vecSegments.size(), 4u);
  EXPECT_EQ(p.m_rcSegBox.x0, 100);
  EXPECT_EQ(p.m_rcSegBox.x1, 300);
  EXPECT_EQ(p.m_vecSegments[0].m_bStroked, 0);
}

TEST(CapturePaths, WhiteBoxIsVisibleOnlyOverPaint) {
  brisktest::TempDir dir;
  {
    auto h = Capture(dir, "1 g 100 600 100 50 re f");
    ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
    EXPECT_EQ(h->records.m_vecPaths[0].m_bVisible, 0);
  }
  {
    auto h = Capture(dir, "0.5 g 50 550 300 200 re f 1 g 100 600 100 50 re f");
    ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
    EXPECT_EQ(h->records.m_vecPaths[0].m_bVisible, 1);
    EXPECT_EQ(h->records.m_vecPaths[1].m_bVisible, 1);
    EXPECT_NEAR(h->records.m_vecPaths[1].m_fFillR, 254, 0.01);  // white laid over white
  }
  {
    // Painted after the white box: the grey box cannot make it visible.
    auto h = Capture(dir, "1 g 100 600 100 50 re f 0.5 g 50 550 300 200 re f");
    ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
    EXPECT_EQ(h->records.m_vecPaths[0].m_bVisible, 0);
  }
}

TEST(CapturePaths, FillAndStrokeOfOneOperatorShareANumber) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "1 0 0 rg 0 0 1 RG 4 w 100 600 100 50 re B 0 g 100 400 50 50 re f");
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  const CCapturedPath& box = h->records.m_vecPaths[0];
  EXPECT_EQ(box.m_bFilled, 1);
  EXPECT_NEAR(box.m_fFillR, 254, 0.01);
  ASSERT_EQ(box.m_vecSegments.size(), 4u);
  for (const CCapturedSegment& s : box.m_vecSegments) {
    EXPECT_EQ(s.m_bStroked, 1);
    EXPECT_NEAR(s.m_fStrokeB, 254, 0.01);
    EXPECT_NEAR(s.m_fStrokeR, 0, 0.01);
    EXPECT_NEAR(s.m_fWidth, 4, 0.01);
  }
  // The segment box grew by half the stroke width on every side: 100..200 x 142..192 -> 98..202.
  EXPECT_EQ(box.m_rcSegBox.x0, 98);
  EXPECT_EQ(box.m_rcSegBox.x1, 202);
  EXPECT_EQ(box.m_rcSegBox.y0, 140);
  EXPECT_EQ(box.m_rcSegBox.y1, 194);
  // One number for fill and stroke: the next fill takes the next number.
  EXPECT_EQ(h->records.m_vecPaths[1].m_nNodeNumber, box.m_nNodeNumber + 1);
  const CNodeInfo* fill = h->rec.Node(box.m_nNodeOrdinal);
  const CNodeInfo* stroke = h->rec.Node(box.m_nNodeOrdinal + 1);
  ASSERT_TRUE(fill && stroke);
  EXPECT_EQ(fill->m_nCommand, kCmdFillPath);
  EXPECT_EQ(stroke->m_nCommand, kCmdStrokePath);
  EXPECT_EQ(stroke->m_nNodeNumber, fill->m_nNodeNumber);
}

TEST(CapturePaths, SeparateFillAndStrokeOperatorsTakeTwoNumbers) {
  brisktest::TempDir dir;
  // The same outline, the same matrix, drawn by f and then by S: two painting operators.
  auto h = Capture(dir, "1 0 0 rg 100 600 100 50 re f 100 600 100 50 re S");
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  EXPECT_EQ(h->records.m_vecPaths[1].m_nNodeNumber, h->records.m_vecPaths[0].m_nNodeNumber + 1);
  EXPECT_EQ(h->records.m_vecPaths[0].m_vecSegments[0].m_bStroked, 0);
  EXPECT_EQ(h->records.m_vecPaths[1].m_bFilled, 0);
}

TEST(CapturePaths, NodeNumbersGrowAcrossPagesOfOneContext) {
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.page("0 g 10 10 50 50 re f").page("0 g 10 10 50 50 re f");
  const std::string file = (dir / "two.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CaptureHarness h(file);
  ASSERT_TRUE(h.RunPage(0));
  const int64_t first = h.records.m_vecPaths.at(0).m_nNodeNumber;
  ASSERT_TRUE(h.RunPage(1));
  EXPECT_GT(h.records.m_vecPaths.at(0).m_nNodeNumber, first);
}

TEST(CapturePaths, DashArraysGiveTheirClasses) {
  struct Case {
    const char* dash;
    int cls;
  } cases[] = {{"[3 3] 0 d", 2}, {"[6 3] 0 d", 1}, {"[1.5] 0 d", 2}, {"[5] 0 d", 3},
               {"[10] 0 d", 4},  {"[0.005] 0 d", 0}, {"[] 0 d", 0},   {"[2 2 8 2] 0 d", 3}};
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    auto h = Capture(dir, std::string("0 G 1 w ") + c.dash + " 100 500 m 400 500 l S");
    ASSERT_EQ(h->records.m_vecPaths.size(), 1u) << c.dash;
    ASSERT_EQ(h->records.m_vecPaths[0].m_vecSegments.size(), 1u);
    EXPECT_EQ(h->records.m_vecPaths[0].m_vecSegments[0].m_nDashClass, c.cls) << c.dash;
  }
}

TEST(CapturePaths, HairlineIsRecordedAtOnePixel) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "0 G 0 w 100 500 m 400 500 l S");
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  EXPECT_NEAR(h->records.m_vecPaths[0].m_vecSegments[0].m_fWidth, 0.6f, 0.001f);
}

TEST(CapturePaths, FrameOfTwoRectanglesLeavesTheOuterFlaggedClipped) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "0 g 100 500 100 100 re 102 502 96 96 re f*");
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(h->records.m_vecPaths[0].m_bClipped, 1);
  EXPECT_EQ(h->records.m_vecPaths[0].m_rcSegBox.x1, 200);
}

// A fill made of a thin rule and the column rules under it, as office exporters draw a row's rules:
// no rule is taken for the inner rectangle of a frame, wherever the edges fall between whole points.
TEST(CapturePaths, PathOfRulesKeepsEveryRule) {
  brisktest::TempDir dir;
  for (float top : {150.1f, 150.0f, 150.8f}) {  // the rule's top edge, from the top of the page
    std::ostringstream c;
    c << "0 g " << 60.5 << ' ' << 792 - top - 0.7f << " 451 0.7 re";
    for (float x : {60.5f, 190.5f, 350.5f, 510.5f}) c << ' ' << x << ' ' << 792 - top - 20 << " 0.7 19.3 re";
    c << " f";
    auto h = Capture(dir, c.str());
    ASSERT_EQ(h->records.m_vecPaths.size(), 5u) << c.str();
    for (const CCapturedPath& p : h->records.m_vecPaths) {
      EXPECT_EQ(p.m_bClipped, 0) << c.str();
      ASSERT_EQ(p.m_vecSegments.size(), 1u) << c.str();
      EXPECT_EQ(p.m_vecSegments[0].m_bStroked, 1) << c.str();
    }
  }
}

TEST(CapturePaths, RecordsFarOutsideTheirClipAreFlagged) {
  struct Case {
    const char* content;
    int clipped;
  } cases[] = {
      {"0 g 50 400 500 300 re f", 0},
      {"q 50 400 400 300 re W n 0 g 50 400 500 300 re f Q", 1},
      {"q 50 400 495 300 re W n 0 g 50 400 500 300 re f Q", 0},
  };
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    auto h = Capture(dir, c.content);
    ASSERT_EQ(h->records.m_vecPaths.size(), 1u) << c.content;
    EXPECT_EQ(h->records.m_vecPaths[0].m_bClipped, c.clipped) << c.content;
  }
}

TEST(CapturePaths, SlantedSubPathStopsTheFill) {
  brisktest::TempDir dir;
  // A triangle with a side at about 10 degrees, then a square: only the triangle, flagged.
  auto h = Capture(dir, "0 g 100 500 m 300 500 l 300 535 l h 100 300 m 150 300 l 150 350 l 100 350 l h f");
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(h->records.m_vecPaths[0].m_bClipped, 1);
  EXPECT_EQ(h->records.m_vecPaths[0].m_vecSegments.size(), 3u);
  // The triangle alone is the last record: its report is ignored.
  auto alone = Capture(dir, "0 g 100 500 m 300 500 l 300 535 l h f");
  ASSERT_EQ(alone->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(alone->records.m_vecPaths[0].m_bClipped, 0);
}

TEST(CapturePaths, PatternFillAndColourStrokeTakeDistinctNumbers) {
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* pats = pdf_dict_put_dict(ctx, res, PDF_NAME(Pattern), 1);
    const char* c = "0 0 1 rg 0 0 5 5 re f";
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(c), strlen(c));
    pdf_obj* d = pdf_new_dict(ctx, doc, 8);
    pdf_dict_put_int(ctx, d, PDF_NAME(PatternType), 1);
    pdf_dict_put_int(ctx, d, PDF_NAME(PaintType), 1);
    pdf_dict_put_int(ctx, d, PDF_NAME(TilingType), 1);
    pdf_dict_put_rect(ctx, d, PDF_NAME(BBox), fz_make_rect(0, 0, 10, 10));
    pdf_dict_put_real(ctx, d, PDF_NAME(XStep), 10);
    pdf_dict_put_real(ctx, d, PDF_NAME(YStep), 10);
    pdf_dict_put_dict(ctx, d, PDF_NAME(Resources), 1);
    pdf_obj* ref = pdf_add_stream(ctx, doc, buf, d, 0);
    pdf_dict_puts(ctx, pats, "P1", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, d);
    fz_drop_buffer(ctx, buf);
  });
  auto h = Capture(dir, "/Pattern cs /P1 scn 0 G 100 500 100 50 re B", pdf);
  // The tile's content is painted but not recorded; the tile is one area; the stroke a record.
  ASSERT_EQ(h->records.m_vecImages.size(), 1u);
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(h->records.m_vecImages[0].m_bUnderClip, 1);
  EXPECT_NE(h->records.m_vecPaths[0].m_nNodeNumber, h->records.m_vecImages[0].m_nNodeNumber);
  EXPECT_EQ(h->records.m_vecPaths[0].m_bFilled, 0);
  EXPECT_EQ(h->cc.m_nPaintMode, 0);  // back in capture mode after the tile
  unsigned char px[3];
  h->PixelAt(101.5f, 792 - 501.5f, px);  // inside a blue pattern cell
  EXPECT_LT(px[0], 100);
  EXPECT_GT(px[2], 200);
  // A second render of the list paints the tile again (no tile cache skips its content).
  CCapturePixmap again;
  ASSERT_EQ(RunCapturePass(CCaptureLock(), h->ctx(), h->rec, h->cc, nullptr, again), kCaptureOk);
  again.Pixel(static_cast<int>(101.5f * 120 / 72), static_cast<int>((792 - 501.5f) * 120 / 72), px);
  EXPECT_LT(px[0], 100);
  EXPECT_GT(px[2], 200);
}

TEST(CapturePaths, StrokeThatPaintsAShadingTakesTheFillsNumber) {
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    // SP1: a shading pattern (an axial blend from red to blue).
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* pat = pdf_new_dict(ctx, doc, 2);
    pdf_dict_put_int(ctx, pat, PDF_NAME(PatternType), 2);
    pdf_obj* sh = pdf_dict_put_dict(ctx, pat, PDF_NAME(Shading), 4);
    brisktest::FillRedToBlueAxialShading(ctx, sh);
    pdf_obj* ref = pdf_add_object(ctx, doc, pat);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(Pattern), 1), "SP1", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, pat);
  });
  auto h = Capture(dir, "/Pattern CS /SP1 SCN 0 1 0 rg 10 w 100 500 100 50 re B 0 g 400 400 10 10 re f", pdf);
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  ASSERT_EQ(h->records.m_vecImages.size(), 1u);
  const int64_t fill = h->records.m_vecPaths[0].m_nNodeNumber;
  EXPECT_EQ(h->records.m_vecImages[0].m_nNodeNumber, fill);
  EXPECT_EQ(h->records.m_vecPaths[1].m_nNodeNumber, fill + 1);
  EXPECT_EQ(h->records.m_vecPaths[0].m_vecSegments[0].m_bStroked, 0);  // the stroke is a shading
}

TEST(CapturePaths, SkippedPathIsMissingFromTheRerender) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "0 G 3 w 100 500 m 400 500 l S 0 g 100 300 50 50 re f");
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  EXPECT_GT(h->InkIn(200, 291, 210, 293), 0);  // the rule is painted
  const int64_t rule = h->records.m_vecPaths[0].m_nNodeNumber;
  h->cc.AddSkipNode(rule, nsPDFData::CLayout{{100, 290}, {300, 3}});
  // With the skip list off (the default) the registry does not matter.
  CCapturePixmap again;
  ASSERT_EQ(RunCapturePass(CCaptureLock(), h->ctx(), h->rec, h->cc, nullptr, again), kCaptureOk);
  EXPECT_GT(h->InkIn(again, 200, 291, 210, 293), 0);
  h->cc.SortSkipNodes();
  h->cc.m_bSkipListOff = 0;
  CReplayStats stats;
  CCapturePixmap rerender;
  ASSERT_EQ(RunCapturePass(CCaptureLock(), h->ctx(), h->rec, h->cc, nullptr, rerender, &stats), kCaptureOk);
  h->cc.m_bSkipListOff = 1;
  EXPECT_EQ(stats.m_nNodesSkipped, 1);
  EXPECT_EQ(h->InkIn(rerender, 200, 291, 210, 293), 0);  // the rule is gone
  EXPECT_GT(h->InkIn(rerender, 110, 450, 140, 480), 0);  // the box is still there
}

}  // namespace
