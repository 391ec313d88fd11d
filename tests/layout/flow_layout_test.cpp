/*
 * Checks how captured lines and detected tables are arranged into a page's final tree of flows,
 * blocks and lines. A test starts with one flow per captured line, and with tables still held by
 * their grids, then runs the whole layout or a single step and reads the tree back. A table ends
 * up inside a flow or in a text box, and in both cases ownership passes from the grid to the page.
 * The last tests call the ordering and band-merging steps directly on flows built by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/FlowLayout.h"

using namespace pagebuild;

namespace {

// The height is fixed at 12, so lines captured 14 apart leave a gap of 2, and the vertical
// overlaps in the tests below can be worked out from the tops alone.
CTextLine* Captured(const wchar_t* text, float x, float y, float w, int seq) {
  return LineFlow(Line({W(text, x, y, w, 12, 10, seq)}));
}

// A grid that owns a table at the rectangle, as table detection leaves it.
std::unique_ptr<CGrid> GridWithTable(const CLayout& r) {
  auto grid = std::make_unique<CGrid>();
  grid->m_layout = r;
  grid->m_pLogicTable = Table(r, {Line({W(L"cell", r.pos.x + 2, r.pos.y + 2, 20, 12)})});
  return grid;
}

// The columns span x 50 to 290 and 310 to 550, while the title and footer are 500 wide and cover
// both. The two columns must become blocks of one flow, left before right, with the full-width
// lines in flows of their own above and below.
TEST(LayoutPageFlows, TwoColumnPageWithTitleAndFooterGivesThreeFlows) {
  std::unique_ptr<CTextPage> page(Page(600, 800));
  // Captured in drawing order: title, the left column, the right column, the footer.
  page->m_lstObjects = {Captured(L"Title", 50, 50, 500, 0),   Captured(L"L1", 50, 100, 240, 1),
                        Captured(L"L2", 50, 114, 240, 2),      Captured(L"L3", 50, 128, 240, 3),
                        Captured(L"R1", 310, 100, 240, 4),     Captured(L"R2", 310, 114, 240, 5),
                        Captured(L"R3", 310, 128, 240, 6),     Captured(L"Footer", 50, 700, 500, 7)};
  LayoutPageFlows(page.get());
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 3u);
  EXPECT_EQ(LineTexts(flows[0]), std::vector<std::wstring>{L"Title"});
  auto blocks = Children(flows[1]);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(LineTexts(blocks[0]), (std::vector<std::wstring>{L"L1", L"L2", L"L3"}));
  EXPECT_EQ(LineTexts(blocks[1]), (std::vector<std::wstring>{L"R1", L"R2", L"R3"}));
  EXPECT_LT(blocks[0]->m_layout.pos.x, blocks[1]->m_layout.pos.x);
  EXPECT_EQ(LineTexts(flows[2]), std::vector<std::wstring>{L"Footer"});
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
}

TEST(LayoutPageFlows, TablesOfAPageWithoutTextAreOwnedByThePageOnce) {
  struct Case {
    const char* what;
    int mode;  // 0 LayoutPageFlows, 1 slides, 2 spreadsheets
    size_t flows, boxes;
  } cases[] = {{"word processor", 0, 2, 0}, {"slides", 1, 0, 2}, {"spreadsheet", 2, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Grids and page are made anew for each case because the layout empties the page's grid list
    // and takes the tables away. The grids are declared before the page, so they are destroyed
    // after it; a grid still pointing at its table would then delete it a second time.
    auto g1 = GridWithTable(R(50, 100, 200, 100));
    auto g2 = GridWithTable(R(50, 300, 200, 100));
    // Kept aside, since the grid's own pointer is null after the layout.
    CLogicTable* t1 = g1->m_pLogicTable;
    std::unique_ptr<CTextPage> page(Page());
    page->m_vecTableGrids = {g1.get(), g2.get()};
    if (c.mode == 0) LayoutPageFlows(page.get());
    if (c.mode == 1) LayoutPageFlowsEx(page.get(), true);
    if (c.mode == 2) LayoutPageFlowsEx(page.get(), false);
    EXPECT_TRUE(page->m_vecTableGrids.empty());
    EXPECT_EQ(g1->m_pLogicTable, nullptr);  // the grid no longer frees the table
    EXPECT_EQ(g2->m_pLogicTable, nullptr);
    EXPECT_EQ(t1->m_nSeqNum, 65535);
    ASSERT_EQ(page->m_lstObjects.size(), c.flows);
    ASSERT_EQ(page->m_vecTextBoxes.size(), c.boxes);
    if (c.flows) {
      auto blocks = Children(page->m_lstObjects.front());
      ASSERT_EQ(blocks.size(), 1u);
      // The table sits directly in the block, where a text flow has its lines, and the flow takes
      // its width of 200 from it.
      EXPECT_EQ(Children(blocks[0]), std::vector<CTextBase*>{t1});
      EXPECT_FLOAT_EQ(page->m_lstObjects.front()->m_layout.siz.sx, 200);
    } else {
      EXPECT_EQ(page->m_vecTextBoxes[0]->m_pText, t1);
      EXPECT_FLOAT_EQ(page->m_vecTextBoxes[0]->m_layout.siz.sx, 0);  // placed by the table's own rectangle
    }
  }  // the page frees the tables, then the grids are freed: ASan checks there is no double free
}

TEST(LayoutPageFlows, EmptyPageStaysEmpty) {
  std::unique_ptr<CTextPage> page(Page());
  LayoutPageFlows(page.get());
  EXPECT_TRUE(page->m_lstObjects.empty());
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
}

TEST(LayoutPageFlows, TableBesideTextLeavesTheFlowAsATextBox) {
  // The table covers y 95 to 135 and the text y 100 to 126, so they stand side by side and cannot
  // follow each other in one flow.
  auto grid = GridWithTable(R(300, 95, 200, 40));
  CLogicTable* table = grid->m_pLogicTable;
  std::unique_ptr<CTextPage> page(Page());
  page->m_lstObjects = {Captured(L"left", 50, 100, 100, 0), Captured(L"text", 50, 114, 100, 1)};
  page->m_vecTableGrids = {grid.get()};
  LayoutPageFlows(page.get());
  ASSERT_EQ(page->m_vecTextBoxes.size(), 1u);
  EXPECT_EQ(page->m_vecTextBoxes[0]->m_pText, table);
  // The box takes the table's rectangle here, unlike the slide case above, where its width stays
  // 0.
  EXPECT_FLOAT_EQ(page->m_vecTextBoxes[0]->m_layout.pos.x, 300);
  EXPECT_FLOAT_EQ(page->m_vecTextBoxes[0]->m_layout.siz.sy, 40);
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 1u);
  ASSERT_EQ(Children(flows[0]).size(), 1u);
  EXPECT_EQ(LineTexts(flows[0]), (std::vector<std::wstring>{L"left", L"text"}));
}

// The table covers y 300 to 400 and the lines end at 112 and start at 500, so nothing stands
// beside it. It comes from the grid list, not from the captured objects, yet must land between the
// two lines by its position.
TEST(LayoutPageFlows, TableAwayFromTextKeepsAFlowOfItsOwn) {
  auto grid = GridWithTable(R(50, 300, 400, 100));
  CLogicTable* table = grid->m_pLogicTable;
  std::unique_ptr<CTextPage> page(Page());
  page->m_lstObjects = {Captured(L"above", 50, 100, 100, 0), Captured(L"below", 50, 500, 100, 1)};
  page->m_vecTableGrids = {grid.get()};
  LayoutPageFlows(page.get());
  auto flows = Objects(page.get());
  ASSERT_EQ(flows.size(), 3u);
  EXPECT_EQ(Children(Children(flows[1])[0]), std::vector<CTextBase*>{table});
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
}

TEST(FinishFlowOrder, WordlessLinesEmptyBlocksAndEmptyFlowsDisappear) {
  std::unique_ptr<CTextPage> page(Page());
  // The blocks are stored right before left, to show that they are sorted by x, and the left one
  // also holds a line without words that must go while its neighbour stays.
  CTextLine* kept = Flow({Block({Line({W(L"b", 300, 100, 10, 12)})}), Block({Line({W(L"a", 50, 100, 10, 12)}), new CTextLine(emLine)})});
  CTextLine* gone = Flow({Block({new CTextLine(emLine)})});
  // With a real rectangle, this flow can only be dropped for having no words: its one line goes,
  // then the emptied block, then the flow.
  gone->m_layout = R(0, 50, 10, 10);
  page->m_lstObjects = {kept, gone};
  FinishFlowOrder(page.get(), false);
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  auto blocks = Children(page->m_lstObjects.front());
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(LineTexts(blocks[0]), std::vector<std::wstring>{L"a"});
  EXPECT_EQ(Children(blocks[0]).size(), 1u);
  EXPECT_EQ(LineTexts(blocks[1]), std::vector<std::wstring>{L"b"});
}

TEST(MergeFlowsIntoBands, RowsOverlappingMoreThanOnePointBecomeOneFlow) {
  struct Case {
    const char* what;
    float secondTop;
    // The first line covers y 100 to 112, so a top at 110 overlaps it by 2 and a top at 111 by
    // exactly 1, which is not enough. The lines are far apart in x, so the vertical overlap alone
    // decides.
    size_t flows;
  } cases[] = {{"2 points of overlap", 110, 1}, {"exactly 1 point", 111, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextPage> page(Page());
    page->m_lstObjects = {Captured(L"a", 50, 100, 20, 0), Captured(L"b", 300, c.secondTop, 20, 1)};
    MergeFlowsIntoBands(page.get());
    ASSERT_EQ(page->m_lstObjects.size(), c.flows);
    if (c.flows == 1) {
      // Merging joins the flows but not their content: each line keeps a block of its own.
      EXPECT_EQ(Children(page->m_lstObjects.front()).size(), 2u);
    }
  }
}

}  // namespace
