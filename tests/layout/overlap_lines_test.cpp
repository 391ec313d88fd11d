/*
 * Checks how lines that overlap vertically inside one block are pulled apart, fused or taken out.
 * A test puts lines or tables into the single block of a page, resolves the overlaps and looks at
 * what remains in the block and what moved to m_vecTextBoxes. The outcome depends on the share of
 * overlap and the difference in height; lines that stay apart are stacked anew by their measured
 * heights. The variant for HTML is expected to fuse or keep lines without making text boxes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/OverlapLines.h"

using namespace pagebuild;

namespace {

// A page with one flow holding one block with the given children.
std::unique_ptr<CTextPage> OneBlockPage(std::initializer_list<CTextBase*> children) {
  std::unique_ptr<CTextPage> page(Page());
  page->m_lstObjects.push_back(Flow({Block(children)}));
  return page;
}

// Finds the block through the page at every call, so it shows the state after the resolving. The
// first flow must still exist and have a child, since neither is checked here.
CTextLine* TheBlock(CTextPage* page) { return AsLine(Children(page->m_lstObjects.front())[0]); }

// The tall line ends at 143.2 and the small one starts at 132.4, which gives the 10.8 points. The
// height ratio is 3.6.
TEST(ResolveOverlappingLines, MuchTallerLineOverlappingNinetyPercentBecomesATextBox) {
  // 36-pt line (43.2 tall) and a 10-pt line (12 tall) overlapping by 10.8 = 90 percent.
  auto page = OneBlockPage({Line({FW(L"BIG", 50, 100, 36)}), Line({FW(L"small", 120, 132.4f, 10)})});
  ResolveOverlappingLines(page.get());
  ASSERT_EQ(page->m_vecTextBoxes.size(), 1u);
  EXPECT_EQ(Text(page->m_vecTextBoxes[0]->m_pText), L"BIG");
  EXPECT_EQ(LineTexts(TheBlock(page.get())), std::vector<std::wstring>{L"small"});
}

// The overlap is again 10.8 of 12 points, but the heights are equal, so the lines become one
// instead of a text box. The right-hand line comes first in the block, which shows that the words
// are ordered by position.
TEST(ResolveOverlappingLines, NearlyCoincidentLinesAreFusedInLeftToRightOrder) {
  auto page = OneBlockPage({Line({FW(L"right", 200, 100)}), Line({FW(L"left", 50, 101.2f)})});
  ResolveOverlappingLines(page.get());
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  ASSERT_EQ(Children(TheBlock(page.get())).size(), 1u);
  EXPECT_EQ(LineTexts(TheBlock(page.get())), std::vector<std::wstring>{L"left right"});
}

// The tall line spans 100 to 136 and the low one starts at 132.4, so 3.6 of 12 points overlap. A
// large height ratio alone is not enough for a text box.
TEST(ResolveOverlappingLines, LightOverlapOfUnequalLinesIsRestackedNotBoxed) {
  // 30 percent overlap of the smaller height, one line three times as tall as the other.
  auto page = OneBlockPage({Line({FW(L"tall", 50, 100, 30)}), Line({FW(L"low", 50, 132.4f, 10)})});
  ResolveOverlappingLines(page.get());
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  EXPECT_EQ(Children(TheBlock(page.get())).size(), 2u);
}

// The table ends at 150 and the line starts at 145: 5 of the line's 12 points, about 42 percent,
// are covered.
TEST(ResolveOverlappingLines, TableOverlappingTheLineBelowBecomesATextBox) {
  auto page = OneBlockPage({Table(R(50, 100, 200, 50)), Line({FW(L"below", 50, 145)})});
  ResolveOverlappingLines(page.get());
  ASSERT_EQ(page->m_vecTextBoxes.size(), 1u);
  EXPECT_EQ(page->m_vecTextBoxes[0]->m_pText->m_type, emTable);
  EXPECT_FLOAT_EQ(page->m_vecTextBoxes[0]->m_layout.siz.sy, 50);
  EXPECT_EQ(Children(TheBlock(page.get())).size(), 1u);
}

TEST(ResolveOverlappingLines, ThreeTightLinesShareTheRoomByMeasuredHeight) {
  // Measured 12 each, 30 points of room from 100 to 130: scale 30/36, 10-point steps.
  auto page = OneBlockPage(
      {Line({FW(L"one", 50, 100)}), Line({FW(L"two", 50, 109)}), Line({FW(L"three", 50, 118)})});
  ResolveOverlappingLines(page.get());
  auto lines = Children(TheBlock(page.get()));
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(lines[i]->m_layout.pos.y, 100 + 10 * i, 1e-4);
    EXPECT_NEAR(lines[i]->m_layout.siz.sy, 10, 1e-4);
    // The measured height is kept in m_fLineHeight even though the box shrinks to 10, so the two
    // values differ after a squeeze.
    EXPECT_FLOAT_EQ(AsLine(lines[i])->m_fLineHeight, 12);
    CTextBase* word = AsLine(lines[i])->m_lstWords.front();
    EXPECT_NEAR(word->m_layout.pos.y, 100 + 10 * i, 1e-4);
    EXPECT_NEAR(word->m_layout.siz.sy, 10, 1e-4);
  }
}

TEST(ResolveOverlappingLines, RoomToSpareKeepsMeasuredHeightsAndSpreadsTheLines) {
  // Two 24-tall lines measured 12, 6 points of overlap, room from 100 to 142: the first line keeps
  // its bottom edge (top 103), then scale (142 - 103) / 24.
  auto page = OneBlockPage({Line({W(L"a", 50, 100, 5, 24)}), Line({W(L"b", 50, 118, 5, 24)})});
  ResolveOverlappingLines(page.get());
  auto lines = Children(TheBlock(page.get()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0]->m_layout.pos.y, 103);
  EXPECT_FLOAT_EQ(lines[0]->m_layout.siz.sy, 12);
  // The room of 39 over 24 measured points gives 1.625, so the second line starts 19.5 lower, at
  // 122.5. A scale above 1 widens only the steps, not the lines.
  EXPECT_FLOAT_EQ(lines[1]->m_layout.pos.y, 103 + 1.625f * 12);
  EXPECT_FLOAT_EQ(lines[1]->m_layout.siz.sy, 12);
}

TEST(ResolveOverlappingLines, RunBelowATableStartsAtItsBottomEdge) {
  // The table overlaps the first line by 2 points (under 20 percent), so it stays in the block.
  CLogicTable* table = Table(R(50, 50, 200, 50));
  auto page = OneBlockPage({table, Line({FW(L"first", 50, 98)}), Line({FW(L"second", 50, 108)})});
  // The run has from 100, the table's bottom, to 120 for two lines measured 12 each, so each gets
  // 10 points. The table itself must not move.
  ResolveOverlappingLines(page.get());
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  auto kids = Children(TheBlock(page.get()));
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0], table);
  EXPECT_FLOAT_EQ(table->m_layout.pos.y, 50);
  EXPECT_FLOAT_EQ(kids[1]->m_layout.pos.y, 100);
  EXPECT_FLOAT_EQ(kids[1]->m_layout.siz.sy, 10);
  EXPECT_FLOAT_EQ(kids[2]->m_layout.pos.y, 110);
  EXPECT_FLOAT_EQ(kids[2]->m_layout.siz.sy, 10);
}

// With no measured heights there is nothing to divide the room by, so the 3 points of overlap are
// left in place.
TEST(ResolveOverlappingLines, UnmeasurableRunIsLeftWhereItIs) {
  auto page = OneBlockPage({Line({FW(L"one", 50, 100, 10, 0, L"Zero")}), Line({FW(L"two", 50, 109, 10, 0, L"Zero")})});
  ResolveOverlappingLines(page.get());
  auto lines = Children(TheBlock(page.get()));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0]->m_layout.pos.y, 100);
  EXPECT_FLOAT_EQ(lines[1]->m_layout.pos.y, 109);
  EXPECT_FLOAT_EQ(lines[1]->m_layout.siz.sy, 12);
}

TEST(ResolveHtmlOverlappingLines, OverlapMergeFailsThenWidthDecidesFusing) {
  // 90 percent vertical overlap, unrelated texts whose words overlap: 60 percent of the narrower
  // width fuses the lines; 85 percent leaves them apart.
  struct Case {
    // The second line starts at 70 or 57.5 against a first line ending at 100, which makes 30 or
    // 42.5 of 50 points.
    const char* what;
    float xB;
    size_t lines;
  } cases[] = {{"60 percent", 70, 1}, {"85 percent", 57.5f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = OneBlockPage({Line({W(L"abcd", 50, 100, 50, 10)}), Line({W(L"wxyz", c.xB, 101, 50, 10)})});
    ResolveHtmlOverlappingLines(page.get());
    EXPECT_TRUE(page->m_vecTextBoxes.empty());
    EXPECT_EQ(Children(TheBlock(page.get())).size(), c.lines);
  }
}

// The table covers 10 of the line's 12 points, far more than the share that makes a text box in
// ResolveOverlappingLines, yet it stays. The two copies differ by half a point each way.
TEST(ResolveHtmlOverlappingLines, RepeatedLineIsMergedAndTablesStayInTheBlock) {
  auto page = OneBlockPage({Table(R(50, 60, 200, 50)), Line({W(L"same", 50, 100, 40, 12)}),
                            Line({W(L"same", 50.5f, 100.5f, 40, 12)})});
  ResolveHtmlOverlappingLines(page.get());
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  auto kids = Children(TheBlock(page.get()));
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->m_type, emTable);
  EXPECT_EQ(Text(kids[1]), L"same");
}

}  // namespace
