// Capture registries and rectangle tests, and the arithmetic rules of the path recording.
#include <gtest/gtest.h>

#include <cmath>

#include "Common/BaseData/TableData.h"
#include "reader/capture/CaptureContext.h"
#include "reader/capture/CaptureRecords.h"
#include "reader/capture/PageCapture.h"

namespace {

using namespace nsPDFCapture;
using nsPDFData::CLayout;

CLayout R(float x, float y, float w, float h) { return CLayout{{x, y}, {w, h}}; }

TEST(CaptureRegistries, SkipNodesAreFoundOnlyInSortedOrder) {
  CCaptureContext cc;
  cc.AddSkipNode(9, R(0, 0, 1, 1));
  cc.AddSkipNode(4, R(1, 1, 1, 1));
  cc.AddSkipNode(9, R(5, 5, 5, 5));  // a second registration keeps the first rectangle
  ASSERT_EQ(cc.m_lstSkipNodes.size(), 2u);
  // An x of 0 shows two things: node 9 still stands in front of 4, whose rectangle starts at 1,
  // and its own rectangle was not replaced by the one at 5.
  EXPECT_EQ(cc.m_lstSkipNodes.front().m_rect.pos.x, 0);
  EXPECT_TRUE(cc.IsSkipNode(9));
  EXPECT_FALSE(cc.IsSkipNode(4));  // behind the larger 9
  // Registration keeps arrival order, so the list must be sorted before a lookup can be relied on
  // for every node.
  cc.SortSkipNodes();
  EXPECT_TRUE(cc.IsSkipNode(4));
  EXPECT_TRUE(cc.IsSkipNode(9));
  EXPECT_FALSE(cc.IsSkipNode(5));
  EXPECT_FALSE(cc.IsSkipNode(10));
}

TEST(CaptureRegistries, ClippedGlyphsCompareAsSixteenBits) {
  CCaptureContext cc;
  cc.AddClippedGlyph(3, 5);
  cc.AddClippedGlyph(3, 9);
  // 65541 is 65536 + 5, so only 5 is left in sixteen bits; the lookups of glyph 5 in node 7 and of
  // 65541 in node 3 both depend on that.
  cc.AddClippedGlyph(7, 65541);
  // The three registrations leave two entries because glyphs 5 and 9 share the entry of node 3.
  ASSERT_EQ(cc.m_vecClippedGlyphs.size(), 2u);
  EXPECT_TRUE(cc.IsClippedGlyph(3, 65541));
  EXPECT_TRUE(cc.IsClippedGlyph(3, 9));
  EXPECT_FALSE(cc.IsClippedGlyph(3, 6));
  EXPECT_TRUE(cc.IsClippedGlyph(7, 5));
  EXPECT_FALSE(cc.IsClippedGlyph(5, 5));
  EXPECT_FALSE(cc.IsClippedGlyph(8, 5));
}

TEST(CaptureRegistries, FakeBoldList) {
  CCaptureContext cc;
  cc.AddFakeBoldNode(4);
  cc.AddFakeBoldNode(12);
  EXPECT_TRUE(cc.IsFakeBoldNode(12));
  // 5 falls between the two registered nodes and 20 past the last, so both ways of missing are
  // covered.
  EXPECT_FALSE(cc.IsFakeBoldNode(5));
  EXPECT_FALSE(cc.IsFakeBoldNode(20));
}

TEST(CaptureRegistries, DrawnRectanglesOverlapOnlyWithArea) {
  CCaptureContext cc;
  cc.AddDrawnRect(10, 10, 20, 20);
  EXPECT_FALSE(cc.OverlapsDrawnRect(20, 10, 30, 20));  // shares an edge
  EXPECT_TRUE(cc.OverlapsDrawnRect(19, 19, 25, 25));
  // Put in order, the corners span 15 to 25 and share 5 x 5 with the drawn rectangle.
  EXPECT_TRUE(cc.OverlapsDrawnRect(25, 25, 15, 15));   // corners given in reverse
  EXPECT_FALSE(cc.OverlapsDrawnRect(12, 12, 12, 18));  // no width
  // The query after this call was true before it, so its new result comes from the clearing alone.
  cc.ClearPassRegistries();
  EXPECT_FALSE(cc.OverlapsDrawnRect(19, 19, 25, 25));
}

TEST(CaptureRegistries, LiesWithinAllowsLessThanOneUnit) {
  const CLayout outer = R(0, 0, 100, 50);
  EXPECT_TRUE(LiesWithin(outer, R(10, 10, 20, 20)));
  EXPECT_TRUE(LiesWithin(outer, R(90.5f, 40.5f, 10, 10)));  // out by 0.5 on each axis
  EXPECT_FALSE(LiesWithin(outer, R(91, 10, 10, 10)));        // out by 1
  EXPECT_FALSE(LiesWithin(outer, R(200, 10, 10, 10)));
}

TEST(CaptureRegistries, SubstantialOverlapOfGridAreas) {
  // Both the size of the shared area and its share of the smaller rectangle count: 3 x 3 passes
  // below although 5 x 5 fails, because 9 of 16 is more than half of the small rectangle, while 4
  // of 16 is only a quarter.
  EXPECT_TRUE(OverlapsSubstantially(R(0, 0, 100, 100), R(93, 93, 500, 500)));   // 7 x 7
  EXPECT_FALSE(OverlapsSubstantially(R(0, 0, 100, 100), R(95, 95, 500, 500)));  // 5 x 5 of a large one
  EXPECT_TRUE(OverlapsSubstantially(R(0, 0, 100, 100), R(97, 97, 4, 4)));       // 3 x 3 of 4 x 4
  EXPECT_FALSE(OverlapsSubstantially(R(0, 0, 100, 100), R(98, 98, 4, 4)));      // 2 x 2 of 4 x 4
  std::vector<nsPDFData::CGrid*> grids;
  EXPECT_FALSE(OverlapsAnyGrid(grids, R(10, 10, 10, 10)));
  nsPDFData::CGrid a, b;
  a.m_layout = R(500, 500, 10, 10);
  b.m_layout = R(0, 0, 100, 100);
  // The grid that overlaps comes second, so a search that gave up after the first would fail here.
  // The list holds plain pointers to the two locals.
  grids = {&a, &b};
  EXPECT_TRUE(OverlapsAnyGrid(grids, R(10, 10, 10, 10)));
}

TEST(CaptureRegistries, OneCaptureAtATimeInTheProcess) {
  {
    CCaptureLock lock;
    EXPECT_FALSE(CaptureMutex().try_lock());
  }
  // Leaving the scope released the lock. A successful try_lock takes the mutex itself, so it has
  // to be unlocked by hand or later captures in this process would find it held.
  EXPECT_TRUE(CaptureMutex().try_lock());
  CaptureMutex().unlock();
}

TEST(CaptureRegistries, CapturePixmapSizeIsBounded) {
  float dpi = 120;
  fz_irect box;
  ASSERT_TRUE(CapturePixelBox(fz_make_rect(0, 0, 612, 792), &dpi, &box));
  EXPECT_EQ(dpi, 120);
  // Page points are 1/72 inch: 612 x 120 / 72 = 1020, and 792 gives 1320 in the same way.
  EXPECT_EQ(box.x1, 1020);
  EXPECT_EQ(box.y1, 1320);
  // A 200-inch poster is captured at a lower resolution instead of a 576-megapixel pixmap.
  ASSERT_TRUE(CapturePixelBox(fz_make_rect(0, 0, 14400, 14400), &dpi, &box));
  EXPECT_LT(dpi, 120);
  // The width is widened before the multiplication, so the product is formed in 64 bits.
  EXPECT_LE(static_cast<int64_t>(box.x1 - box.x0) * (box.y1 - box.y0), kMaxCapturePixels);
  // The resolution is passed in and out, and the poster has just lowered it.
  dpi = 120;
  // Empty and infinite rectangles are refused through the return value, so a caller has to check
  // it before using the box.
  EXPECT_FALSE(CapturePixelBox(fz_make_rect(0, 0, 0, 0), &dpi, &box));
  EXPECT_FALSE(CapturePixelBox(fz_infinite_rect, &dpi, &box));
}

// ---- path recording arithmetic ----

std::vector<CPathElement> Polygon(std::initializer_list<CPoint> pts, bool close = true) {
  std::vector<CPathElement> e;
  bool first = true;
  for (CPoint p : pts) {
    CPathElement el;
    // Only the first point is a moveto, so a single point with close set to false gives a path
    // that draws nothing.
    el.m_nKind = first ? CPathElement::kMove : CPathElement::kLine;
    el.m_pt[0] = p;
    e.push_back(el);
    first = false;
  }
  if (close) {
    CPathElement c;
    c.m_nKind = CPathElement::kClose;
    e.push_back(c);
  }
  return e;
}

CPathPaint Black() {
  CPathPaint p;
  // The paint box holds every point these tests use, so a clipped flag cannot come from a path
  // leaving it. Colour, width and node number keep their defaults unless a test sets them.
  p.m_rcPaintBox = CIntRect{0, 0, 600, 800};
  return p;
}

TEST(CaptureRecording, SlantIsCountedInWholeDegrees) {
  // Triangles with one side at 5.5 and at 6.05 degrees, followed by a second sub-path.
  for (auto [dy, slanted] : {std::pair{9.63f, false}, std::pair{10.6f, true}}) {
    // The slanted side is the closing one, back to the first point: atan(9.63 / 100) is just over
    // 5.5 degrees and atan(10.6 / 100) about 6.05. Rounded to the nearest degree both would be 6,
    // yet the outcomes differ, so the fraction is dropped.
    std::vector<CPathElement> e = Polygon({{100, 100}, {200, 100}, {200, 100 + dy}});
    auto square = Polygon({{300, 300}, {310, 300}, {310, 310}, {300, 310}});
    e.insert(e.end(), square.begin(), square.end());
    CCaptureContext cc;
    CCaptureRecords r;
    RecordFill(e, Black(), cc, r);
    // Without a slanted side each sub-path gets a record of its own; with one, the whole fill ends
    // up in a single record flagged as clipped.
    ASSERT_EQ(r.m_vecPaths.size(), slanted ? 1u : 2u) << dy;
    EXPECT_EQ(r.m_vecPaths[0].m_bClipped, slanted ? 1 : 0) << dy;
  }
}

TEST(CaptureRecording, ThinVerticalBoxAndOpenPaths) {
  CCaptureContext cc;
  CCaptureRecords r;
  RecordFill(Polygon({{100, 100}, {103, 100}, {103, 300}, {100, 300}}), Black(), cc, r);
  ASSERT_EQ(r.m_vecPaths.size(), 1u);
  ASSERT_EQ(r.m_vecPaths[0].m_vecSegments.size(), 1u);
  // The box, 3 wide and 200 tall, is reduced to its centre line at x (100 + 103) / 2, with the
  // lost side kept as the width. The reference stays valid because the later cases record into
  // objects of their own.
  const CCapturedSegment& s = r.m_vecPaths[0].m_vecSegments[0];
  EXPECT_FLOAT_EQ(s.m_ptStart.x, 101.5f);
  EXPECT_FLOAT_EQ(s.m_fWidth, 3);
  EXPECT_EQ(r.m_vecPaths[0].m_rcSegBox.x0, 101);  // trunc(100 + 1.5)

  // An open sub-path of one segment is not filled; one of two segments gets a closing segment.
  CCaptureRecords open;
  RecordFill(Polygon({{10, 10}, {50, 10}}, false), Black(), cc, open);
  ASSERT_EQ(open.m_vecPaths.size(), 1u);
  EXPECT_EQ(open.m_vecPaths[0].m_bFilled, 0);
  // A lone segment's zero side grows by its width (1 for a fill).
  EXPECT_EQ(open.m_vecPaths[0].m_rcSegBox.y1, 11);
  CCaptureRecords closed;
  RecordFill(Polygon({{10, 10}, {50, 10}, {50, 80}}, false), Black(), cc, closed);
  ASSERT_EQ(closed.m_vecPaths.size(), 1u);
  // The third segment is the added one, from (50, 80) back to (10, 10).
  EXPECT_EQ(closed.m_vecPaths[0].m_vecSegments.size(), 3u);
  EXPECT_EQ(closed.m_vecPaths[0].m_bFilled, 1);

  // A path of only a moveto leaves a record without segments.
  CCaptureRecords empty;
  RecordFill(Polygon({{10, 10}}, false), Black(), cc, empty);
  ASSERT_EQ(empty.m_vecPaths.size(), 1u);
  EXPECT_TRUE(empty.m_vecPaths[0].m_vecSegments.empty());
}

TEST(CaptureRecording, StrokeDoesNotMergeIntoAnInvisibleFill) {
  CCaptureContext cc;
  CCaptureRecords r;
  CPathPaint white = Black();
  // 254 is what opaque white comes to in ColorOverWhite, so this fill counts as invisible on the
  // page.
  white.m_rgb[0] = white.m_rgb[1] = white.m_rgb[2] = 254;
  white.m_nNodeNumber = 7;
  const auto box = Polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
  RecordFill(box, white, cc, r);
  ASSERT_EQ(r.m_vecPaths.size(), 1u);
  EXPECT_EQ(r.m_vecPaths[0].m_bVisible, 0);
  CPathPaint stroke = Black();
  // Node number and outline match the fill's, which leaves the fill's invisibility as the reason
  // for a separate record.
  stroke.m_nNodeNumber = 7;
  stroke.m_fWidth = 2;
  RecordStroke(box, stroke, cc, r);
  ASSERT_EQ(r.m_vecPaths.size(), 2u);
  EXPECT_EQ(r.m_vecPaths[1].m_vecSegments[0].m_bStroked, 1);
  // The fill's own segments must stay unmarked too; a second record alone would not prove that.
  EXPECT_EQ(r.m_vecPaths[0].m_vecSegments[0].m_bStroked, 0);
}

TEST(CaptureRecording, ColourOverWhite) {
  EXPECT_FLOAT_EQ(ColorOverWhite(1, 1), 254);
  EXPECT_FLOAT_EQ(ColorOverWhite(0, 1), 0);
  // With no opacity only the paper is left, at 255, one step above opaque white at 254.
  EXPECT_FLOAT_EQ(ColorOverWhite(0, 0), 255);
  // 64898 is 127 x 254 + 128 x 255: half opacity becomes 127 of 255, and the remaining 128 parts
  // are white paper.
  EXPECT_FLOAT_EQ(ColorOverWhite(1, 0.5f), 64898.0f / 255);
}

}  // namespace
