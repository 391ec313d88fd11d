/*
 * Checks how text laid out in horizontal bands is regrouped into columns read top to bottom. Band
 * and PageOf build a page whose flows each stand for one band, with x positions and drawing-order
 * numbers chosen per test. LayoutColumns then changes that page in place, and Objects, Children
 * and LineTexts read back the resulting flows, blocks and lines. Other tests call the gap, rebuild
 * and merge steps directly on hand-built flows and blocks, so a failure there points at one step
 * and not at the whole pass.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/Columns.h"

using namespace pagebuild;

namespace {

// One band: a flow with one block per stretch of text, each one line of one word.
CTextLine* Band(std::initializer_list<std::pair<CTextWord*, CTextWord*>> stretches) {
  auto* flow = new CTextLine(emFlow);
  for (const auto& p : stretches) {
    auto* block = new CTextLine(emBlock);
    // A null second word gives a line of one word, which is what Stretch supplies.
    block->m_lstChildren.push_back(p.second ? Line({p.first, p.second}) : Line({p.first}));
    UpdateLineBounds(block);
    flow->m_lstChildren.push_back(block);
  }
  UpdateLineBounds(flow);
  return flow;
}

// Each stretch is 12 high, so bands set 14 apart leave 2 blank between rows. Line copies the
// word's sequence number to the line, which is how a test sets the drawing order.
std::pair<CTextWord*, CTextWord*> Stretch(const wchar_t* text, float x, float y, float w, int seq) {
  return {W(text, x, y, w, 12, 10, seq), nullptr};
}

// The flows keep the order of the arguments, so the tests list their bands from the top of the
// page down.
std::unique_ptr<CTextPage> PageOf(std::initializer_list<CTextLine*> flows) {
  std::unique_ptr<CTextPage> page(Page(600, 800));
  for (CTextLine* f : flows) page->m_lstObjects.push_back(f);
  return page;
}

TEST(LayoutColumns, TwoColumnsBetweenTitleAndFooterBecomeOneSection) {
  // Text drawn column by column: the left column's lines have numbers 1..3, the right's 11..13.
  auto page = PageOf({Band({Stretch(L"Title", 50, 50, 500, 0)}),
                      Band({Stretch(L"L1", 50, 100, 240, 1), Stretch(L"R1", 310, 100, 240, 11)}),
                      Band({Stretch(L"L2", 50, 114, 240, 2), Stretch(L"R2", 310, 114, 240, 12)}),
                      Band({Stretch(L"L3", 50, 128, 240, 3), Stretch(L"R3", 310, 128, 240, 13)}),
                      Band({Stretch(L"Footer", 50, 700, 500, 20)})});
  LayoutColumns(page.get());
  // Read the flows only after the pass: the five bands have become three, so a list taken earlier
  // would be stale.
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 3u);
  EXPECT_EQ(LineTexts(flows[0]), std::vector<std::wstring>{L"Title"});
  auto blocks = Children(flows[1]);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(LineTexts(blocks[0]), (std::vector<std::wstring>{L"L1", L"L2", L"L3"}));
  EXPECT_EQ(LineTexts(blocks[1]), (std::vector<std::wstring>{L"R1", L"R2", L"R3"}));
  EXPECT_FLOAT_EQ(flows[1]->m_layout.pos.y, 100);
  // From the top of the first row to the bottom of the third: 128 + 12 - 100 = 40.
  EXPECT_FLOAT_EQ(flows[1]->m_layout.siz.sy, 40);
  EXPECT_TRUE(AsLine(flows[1])->m_vecGaps.empty());
  EXPECT_EQ(LineTexts(flows[2]), std::vector<std::wstring>{L"Footer"});
}

TEST(LayoutColumns, ColumnBandsNeedInterleavedOrderOrExactContinuity) {
  // Two 2-column bands whose drawing-order ranges do not interleave: they join only when each
  // column of the lower band starts exactly one after the upper band's last number there.
  struct Case {
    const char* what;
    int lowerLeft, lowerRight;
    // The upper band ends at 1 on the left and 2 on the right, so 2 and 3 continue both columns
    // and give one flow; 5 and 6 continue neither, and the bands stay two flows.
    size_t flows;
  } cases[] = {{"continues in both columns", 2, 3, 1}, {"gap in the left column", 5, 6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = PageOf({Band({Stretch(L"a", 50, 100, 240, 1), Stretch(L"b", 310, 100, 240, 2)}),
                        Band({Stretch(L"c", 50, 114, 240, c.lowerLeft), Stretch(L"d", 310, 114, 240, c.lowerRight)})});
    LayoutColumns(page.get());
    EXPECT_EQ(page->m_lstObjects.size(), c.flows);
  }
}

TEST(LayoutColumns, SingleColumnBandsJoinIntoOneBlock) {
  // The lower band, x 60 to 340, lies within the upper one's 50 to 350, and its number 3 follows
  // 2. The blank of 34 between them (126 to 160) does not keep them apart.
  CTextLine* upper = Flow({Block({Line({W(L"one", 50, 100, 300, 12, 10, 1)}), Line({W(L"two", 50, 114, 300, 12, 10, 2)})})});
  auto page = PageOf({upper, Band({Stretch(L"three", 60, 160, 280, 3)})});
  LayoutColumns(page.get());
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 1u);
  ASSERT_EQ(Children(flows[0]).size(), 1u);
  EXPECT_EQ(LineTexts(flows[0]), (std::vector<std::wstring>{L"one", L"two", L"three"}));
}

TEST(LayoutColumns, TableBandEndsTheSectionAndIsLeftAlone) {
  CTextLine* tableFlow = Flow({Block({Table(R(50, 200, 500, 100))})});
  // The numbers interleave across the table (1 and 3 above, 2 and 4 below), so drawing order alone
  // would not keep the two text bands apart; the table between them has to.
  auto page = PageOf({Band({Stretch(L"a", 50, 100, 240, 1), Stretch(L"b", 310, 100, 240, 3)}), tableFlow,
                      Band({Stretch(L"c", 50, 400, 240, 2), Stretch(L"d", 310, 400, 240, 4)})});
  LayoutColumns(page.get());
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 3u);
  // Compares pointers: the table's flow must be the same object, not a rebuilt one.
  EXPECT_EQ(flows[1], tableFlow);
  // Each lone band of one-line stretches became one line.
  EXPECT_EQ(LineTexts(flows[0]), std::vector<std::wstring>{L"a b"});
  EXPECT_EQ(LineTexts(flows[2]), std::vector<std::wstring>{L"c d"});
}

TEST(LayoutColumns, LoneBandOfSeveralLinesIsNotCollapsed) {
  CTextLine* band = new CTextLine(emFlow);
  // The left block has two rows and the date stands beside the first only, so folding the band
  // into one line would lose the row structure.
  band->m_lstChildren.push_back(Block({Line({W(L"x1", 50, 100, 100, 12)}), Line({W(L"x2", 50, 114, 100, 12)})}));
  band->m_lstChildren.push_back(Block({Line({W(L"date", 400, 100, 100, 12)})}));
  UpdateLineBounds(band);
  auto page = PageOf({band});
  LayoutColumns(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_EQ(Children(page->m_lstObjects.front()).size(), 2u);
}

TEST(ComputeFlowGaps, TouchingBlocksMergeAndGapsAreRecorded) {
  struct Case {
    const char* what;
    float secondX;
    // The left block ends at x = 150, so the second starts 0.5 or 1.5 after it. There is one gap
    // more than there are blocks: one before, one after and one between each pair.
    size_t blocks, gaps;
  } cases[] = {{"0.5 apart", 150.5f, 1, 2}, {"1.5 apart", 151.5f, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextLine> flow(Band({Stretch(L"left", 50, 100, 100, 1), Stretch(L"right", c.secondX, 100, 100, 2)}));
    ComputeFlowGaps(flow.get(), 600);
    EXPECT_EQ(flow->m_lstChildren.size(), c.blocks);
    ASSERT_EQ(flow->m_vecGaps.size(), c.gaps);
    EXPECT_FLOAT_EQ(flow->m_vecGaps.front()->pos.x, -10);
    // The left margin's gap runs from -10 to the first block's edge at 50, hence 60 wide.
    EXPECT_FLOAT_EQ(flow->m_vecGaps.front()->siz.sx, 60);
    const CLayout& right = *flow->m_vecGaps.back();
    EXPECT_FLOAT_EQ(right.pos.x, c.secondX + 100);
    // The last gap runs 100 past the page width of 600. With the second block at 151.5 it starts
    // at 251.5 and is 448.5 wide, ending at 700.
    EXPECT_FLOAT_EQ(right.siz.sx, 600 - (c.secondX + 100) + 100);
    if (c.blocks == 1) {
      EXPECT_EQ(LineTexts(flow.get()), std::vector<std::wstring>{L"left right"});
    }
  }
}

TEST(BuildMultiColumnFlow, BlockInNoColumnGoesToTheNearestColumn) {
  // Column 1 runs between x = 20 and 300, column 2 between 300 and 625.
  std::vector<CLayout> gaps = {R(-10, 0, 60, 0), R(290, 0, 20, 0), R(550, 0, 150, 0)};
  CTextLine* band1 = Band({Stretch(L"left", 50, 100, 240, 1), Stretch(L"right", 310, 100, 240, 2)});
  // Spans 250 to 400, across the limit at 300, so it fits inside neither column; its center, 325,
  // is on the second column's side.
  CTextLine* band2 = Band({Stretch(L"straddling", 250, 114, 150, 3)});
  std::unique_ptr<CTextLine> rebuilt(BuildMultiColumnFlow({band1, band2}, gaps));
  auto blocks = Children(rebuilt.get());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(LineTexts(blocks[0]), std::vector<std::wstring>{L"left"});
  EXPECT_EQ(LineTexts(blocks[1]), (std::vector<std::wstring>{L"right", L"straddling"}));
}

TEST(LayoutColumns, BlockAtTheEdgeOfATouchingGapIsKept) {
  // The two bands' middle gaps only touch, so the section's record there has width 0 at x = 310:
  // the upper right block (x = 310) lies strictly right of no record middle and fits no column.
  auto page = PageOf({Band({Stretch(L"L1", 50, 100, 240, 1), Stretch(L"R1", 310, 100, 240, 11)}),
                      Band({Stretch(L"L2", 50, 114, 260, 2), Stretch(L"R2", 320, 114, 230, 12)})});
  LayoutColumns(page.get());
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 1u);
  auto blocks = Children(flows[0]);
  ASSERT_EQ(blocks.size(), 2u);
  // R1 must come out in the right column, above R2, and not be dropped for fitting no column.
  EXPECT_EQ(LineTexts(blocks[0]), (std::vector<std::wstring>{L"L1", L"L2"}));
  EXPECT_EQ(LineTexts(blocks[1]), (std::vector<std::wstring>{L"R1", L"R2"}));
}

TEST(MergeBlockLines, LinesFindTheirRowOrTheirPlace) {
  // K holds rows at 100 and 130; B's lines: one on K's first row, one between the rows, one below.
  std::unique_ptr<CTextLine> K(Block({Line({W(L"k1", 50, 100, 20, 12)}), Line({W(L"k2", 50, 130, 20, 12)})}));
  // "same" starts 1 below k1 and overlaps it for 11 of its 12, so it joins that row; "between"
  // (115 to 127) fits in the blank from 112 to 130 and becomes a line of its own.
  std::unique_ptr<CTextLine> B(Block({Line({W(L"same", 80, 101, 30, 12)}), Line({W(L"between", 50, 115, 40, 12)}),
                                      Line({W(L"below", 50, 160, 30, 12)})}));
  MergeBlockLines(K.get(), B.get());
  EXPECT_EQ(LineTexts(K.get()), (std::vector<std::wstring>{L"k1 same", L"between", L"k2", L"below"}));
  // K's bounds must grow with the added line: "below" ends at 172, and 172 - 100 = 72.
  EXPECT_FLOAT_EQ(K->m_layout.siz.sy, 72);
}

TEST(MergeBlockLines, TableIsMovedWholeNeverEmptiedIntoALine) {
  // At y = 101 the table overlaps k1's row just as a matching text line would, yet it must become
  // a separate child after k1.
  CLogicTable* table = Table(R(50, 101, 100, 12));
  std::unique_ptr<CTextLine> K(Block({Line({W(L"k1", 50, 100, 20, 12)}), Line({W(L"k2", 50, 130, 20, 12)})}));
  std::unique_ptr<CTextLine> B(Block({table}));
  MergeBlockLines(K.get(), B.get());
  auto kids = Children(K.get());
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[1], table);
  // K and B are both destroyed at the end of the test, so the moved table may be listed in K
  // alone.
  EXPECT_TRUE(B->m_lstChildren.empty());
}

}  // namespace
