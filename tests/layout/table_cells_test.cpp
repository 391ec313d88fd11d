/*
 * Checks how a page's text, drawn lines and filled boxes become the content, borders and
 * background of table cells. A test puts words or boxes on a page, makes a table from column and
 * row edges, and lets Fill copy the flows, paint the fill map, fill the cells and then clear the
 * taken words from the page. What a cell took is read from the cell, what it refused is still on
 * the page. The grid serves as the source of border lines, so the tests about text alone pass an
 * empty one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "layout/TableCells.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// A table of unit cells at the given positions.
std::unique_ptr<CLogicTable> MakeTable(std::vector<float> cols, std::vector<float> rows) {
  auto t = std::make_unique<CLogicTable>();
  t->m_vecColPos = cols;
  t->m_vecRowPos = rows;
  // The table spans the first to the last edge, so both vectors need at least one entry and
  // ascending order.
  t->m_layout = R(cols.front(), rows.front(), cols.back() - cols.front(), rows.back() - rows.front());
  // Unit cells are numbered from 1, and cell (i, j) lies between edges i-1 and i, j-1 and j. Rows
  // are the outer loop, so with C columns cell (i, j) is stored at (i-1)*C + j-1; the tests rely
  // on this when they index m_vecLogicCells.
  for (int i = 1; i < static_cast<int>(rows.size()); ++i)
    for (int j = 1; j < static_cast<int>(cols.size()); ++j) {
      auto* c = new CLogicUnitCell;
      c->m_startUnitCell = {i, j};
      // Start and end are both inclusive, so equal values mean a cell of one unit.
      c->m_endUnitCell = {i, j};
      t->m_vecLogicCells.push_back(c);
    }
  return t;
}

// Copies of all the page's flows, as the detection hands them to the cell filling.
std::list<CTextBase*> CopyFlows(CTextPage& page) {
  std::list<CTextBase*> flows;
  for (CTextBase* f : page.m_lstObjects) flows.push_back(new CTextLineCopy(*static_cast<CTextLine*>(f)));
  return flows;
}

// Fills the table from all the page's text and cleans the page, as an accepted table does.
void Fill(CTextPage& page, CLogicTable* table, const CGrid& grid, std::vector<CPathObject*> fills = {}) {
  std::list<CTextBase*> flows = CopyFlows(page);
  // Without fills there is no map: BuildFillColorMap returns null and the cells are filled from
  // text and lines only.
  auto map = BuildFillColorMap(fills, 600, 800);
  // fills is this function's own copy, so a reordering in here does not change which rectangle a
  // test finds at fills[0].
  FillLogicTable(flows, table, &grid, fills, map.get());
  // Comes after the filling, which is what decides the words that are taken.
  RemoveConsumedWords(flows, page.m_lstObjects);
}

TEST(TableCells, AFlowAcrossARowIsCutWhereWordCentresPassTheCellEdges) {
  CTextPage page;
  // The centres are a 25, b 100, c 140, d 210 and e 270. d starts at 190, inside the second
  // column, yet its centre puts it in the third.
  page.m_lstObjects.push_back(MakeFlow({MakeWord(L"a", 10, 10, 30, 10, 1), MakeWord(L"b", 80, 10, 40, 10, 2),
                                        MakeWord(L"c", 120, 10, 40, 10, 3), MakeWord(L"d", 190, 10, 40, 10, 4),
                                        MakeWord(L"e", 250, 10, 40, 10, 5)}));
  auto table = MakeTable({0, 100, 200, 300}, {0, 50});
  CGrid grid;
  Fill(page, table.get(), grid);
  ASSERT_EQ(table->m_vecLogicCells.size(), 3u);
  EXPECT_EQ(CellText(table->m_vecLogicCells[0]), L"a b");  // b's centre lies on the edge
  EXPECT_EQ(CellText(table->m_vecLogicCells[1]), L"c");
  EXPECT_EQ(CellText(table->m_vecLogicCells[2]), L"d e");
  EXPECT_TRUE(page.m_lstObjects.empty());
  const auto* content = static_cast<CTextLineCopy*>(table->m_vecLogicCells[0]->m_pContent);
  // The page's flow is gone, so the cell's copy has to own its words; -1 as sequence number marks
  // a word as taken into a cell.
  EXPECT_TRUE(content->m_bOwnWords);
  EXPECT_EQ(static_cast<CTextWord*>(static_cast<CTextLine*>(content->m_lstChildren.front())->m_lstWords.front())
                ->m_nSeqNum,
            -1);
  // From the left of a at 10 to the right of b at 120.
  EXPECT_FLOAT_EQ(content->m_layout.siz.sx, 110);
}

TEST(TableCells, AFlowHalfInTheCellStaysOnThePage) {
  CTextPage page;
  CTextWord* half = AddWord(page, L"half", 10, 40, 30, 20, 1);  // 10 of its 20 points in the row
  AddWord(page, L"in", 10, 20, 30, 10, 2);
  auto table = MakeTable({0, 100}, {0, 50});
  CGrid grid;
  Fill(page, table.get(), grid);
  EXPECT_EQ(CellText(table->m_vecLogicCells[0]), L"in");
  std::vector<CTextWord*> left = PageWords(page);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], half);
  // Still its own number and not -1: exactly half the height inside the row is too little for a
  // word to be taken.
  EXPECT_EQ(half->m_nSeqNum, 1);
}

TEST(TableCells, TextDrawnTwiceOverItselfKeepsOneCopy) {
  CTextPage page;
  AddWord(page, L"Total", 10, 10, 50, 10, 1);
  AddWord(page, L"Total", 10.5f, 10, 50, 10, 2);  // fake bold
  auto table = MakeTable({0, 100}, {0, 50});
  CGrid grid;
  Fill(page, table.get(), grid);
  EXPECT_EQ(CellText(table->m_vecLogicCells[0]), L"Total");
  EXPECT_TRUE(page.m_lstObjects.empty());  // the dropped copy is freed, not left on the page
}

TEST(TableCells, TextDrawnRightAfterOnTheSameRowJoinsTheLine) {
  // The two runs differ in sequence numbers only: after Hello's 3, World follows directly with 4
  // or after a gap with 7. The cell reads the same both times; the fate of the line below is what
  // changes.
  for (bool consecutive : {true, false}) {
    SCOPED_TRACE(consecutive);
    CTextPage page;
    AddWord(page, L"Hello", 10, 10, 50, 10, 3);
    // A second flow whose first line continues the row, with a line below it.
    auto* flow = MakeFlow({MakeWord(L"World", 65, 10, 50, 10, consecutive ? 4 : 7)});
    auto* block = static_cast<CTextLine*>(flow->m_lstChildren.front());
    auto* below = new CTextLine(emLine);
    below->m_lstWords.push_back(MakeWord(L"below", 65, 25, 35, 10, consecutive ? 5 : 8));
    block->m_lstChildren.push_back(below);
    // The second line was added by hand, so the bounds must be brought up to date: the flow now
    // reaches from y 10 to 35.
    UpdateLineBounds(flow);
    page.m_lstObjects.push_back(flow);
    auto table = MakeTable({0, 200}, {0, 50});
    CGrid grid;
    Fill(page, table.get(), grid);
    EXPECT_EQ(CellText(table->m_vecLogicCells[0]), L"Hello World");
    // Joined text drops the rest of the continuing flow as repeated; otherwise the lines the cell
    // did not take stay page text.
    std::vector<CTextWord*> left = PageWords(page);
    if (consecutive) {
      EXPECT_TRUE(left.empty());
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0]->m_strText, L"below");
    }
  }
}

TEST(TableCells, FlowsOnSeparateRowsBecomeSeparateLines) {
  CTextPage page;
  AddWord(page, L"first", 10, 5, 50, 10, 1);
  AddWord(page, L"second", 10, 25, 50, 10, 2);
  auto table = MakeTable({0, 100}, {0, 50});
  CGrid grid;
  Fill(page, table.get(), grid);
  EXPECT_EQ(CellText(table->m_vecLogicCells[0]), L"first|second");
}

// A real vertical line at x from y0 to y1.
CLineObject* RealVert(float x, float y0, float y1, float width, int node) {
  CLineObject* l = MakeSegment(x, y0, x, y1, width);
  // The rectangle starts at x and is longer than the segment by the line width. Its x is what the
  // distance to a cell edge is measured from.
  l->m_tableLine.m_layout = R(x, y0, width, y1 - y0 + width);
  l->m_nNodeNum = node;
  return l;
}

TEST(TableCells, BordersComeFromTheDrawnLinesAndTheirPieces) {
  auto table = MakeTable({100, 200}, {0, 50});
  std::unique_ptr<CLineObject> left(RealVert(96.1f, 0, 50, 2, 1));  // 3.9 left of the edge: tolerance 4
  left->m_color = Rgb(200, 0, 0);
  left->m_nDashStyle = 1;
  std::unique_ptr<CLineObject> right(RealVert(200, 0, 50, 1, 2));
  // The right line is made of pieces; the thicker one covering the cell's middle wins.
  std::unique_ptr<CLineObject> thin(RealVert(200, 0, 40, 1, 9)), thick(RealVert(200, 20, 50, 3, 3));
  thick->m_color = Rgb(0, 0, 200);
  // The cell's middle is at y 25. Both pieces, 0..40 and 20..50, cover it, so the width decides: 3
  // beats 1 and brings its blue along.
  right->m_tableLine.m_vecPieces = {thin.get(), thick.get()};
  std::unique_ptr<CLineObject> top(MakeGridLine(100, 0, 100, 1));  // never stroked: no colour
  top->m_fWidth = 1.5f;
  top->m_tableLine.m_layout = R(100, 0, 100, 1.5f);
  CGrid grid;
  grid.m_lstRealVertLines = {left.get(), right.get()};
  grid.m_lstRealHoriLines = {top.get()};
  CTextPage page;
  Fill(page, table.get(), grid);
  const CLogicUnitCell* c = table->m_vecLogicCells[0];
  EXPECT_FLOAT_EQ(c->m_fLeftBorderWidth, 2);
  EXPECT_EQ(c->m_nLeftBorderStyle, 1);
  EXPECT_EQ(c->m_leftBorderColor.m_dRed, 200);
  EXPECT_FLOAT_EQ(c->m_fRightBorderWidth, 3);
  EXPECT_EQ(c->m_rightBorderColor.m_dBlue, 200);
  EXPECT_FLOAT_EQ(c->m_fTopBorderWidth, 1.5f);
  EXPECT_EQ(c->m_topBorderColor.m_dAlpha, 0);
  EXPECT_EQ(c->m_fBottomBorderWidth, 0);

  // Only the table rectangle moves, the segment's end points stay; that alone is enough to lose
  // the border.
  left->m_tableLine.m_layout.pos.x = 95.9f;  // 4.1 away
  auto table2 = MakeTable({100, 200}, {0, 50});
  Fill(page, table2.get(), grid);
  EXPECT_EQ(table2->m_vecLogicCells[0]->m_fLeftBorderWidth, 0);
}

TEST(TableCells, CellFillNeedsOneColourOverTheInnerRegion) {
  struct Case {
    const char* what;
    std::vector<std::pair<CLayout, CColor>> rects;
    float cellHeight;
    // The two differ for near white: the rectangle is used up, but the cell stays without a
    // colour.
    bool filled, consumed;
  } cases[] = {
      {"one colour", {{R(90, 90, 120, 60), Rgb(200, 220, 255)}}, 50, true, true},
      {"two colours", {{R(90, 90, 60, 60), Rgb(200, 220, 255)}, {R(150, 90, 60, 60), Rgb(255, 0, 0)}}, 50, false, false},
      {"an unfilled point", {{R(90, 90, 120, 30), Rgb(200, 220, 255)}}, 50, false, false},
      {"near white", {{R(90, 90, 120, 60), Rgb(250, 250, 250)}}, 50, false, true},
      {"too low for a fill", {{R(90, 90, 120, 60), Rgb(200, 220, 255)}}, 6, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextPage page;
    std::vector<CPathObject*> fills;
    int node = 1;
    for (const auto& [r, color] : c.rects)
      fills.push_back(AddFilledRect(page, r.pos.x, r.pos.y, r.siz.sx, r.siz.sy, color, node++));
    auto table = MakeTable({100, 200}, {100, 100 + c.cellHeight});
    CGrid grid;
    std::unique_ptr<CLineObject> top(MakeGridLine(100, 100, 100, 1)), bottom(MakeGridLine(100, 100 + c.cellHeight, 100, 1));
    // Grid lines start with width 0 and no stroke; setting both makes them drawn one-point rules
    // above and below the cell.
    for (CLineObject* l : {top.get(), bottom.get()}) {
      l->m_fWidth = 1;
      l->m_bStroked = true;
    }
    grid.m_lstRealHoriLines = {top.get(), bottom.get()};
    Fill(page, table.get(), grid, fills);
    const CLogicUnitCell* cell = table->m_vecLogicCells[0];
    EXPECT_EQ(cell->m_fillColor.m_dAlpha != 0, c.filled);
    if (c.filled) {
      EXPECT_EQ(cell->m_fillColor.m_dGreen, 220);
    }
    EXPECT_EQ(fills[0]->m_bConsumed, c.consumed);
  }
}

TEST(TableCells, FillMapKeepsMoreThan255ColoursApart) {
  CTextPage page;
  std::vector<CPathObject*> fills;
  // Boxes of 10 at a pitch of 12, thirty to a row, leave gaps of 2. i / 2 is shared by two
  // neighbours only and i % 256 tells those apart, so all 300 colours differ.
  for (int i = 0; i < 300; ++i)
    fills.push_back(AddFilledRect(page, (i % 30) * 12.0f, (i / 30) * 12.0f, 10, 10, Rgb(i / 2, i % 256, 100), i + 1));
  auto map = BuildFillColorMap(fills, 400, 400);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->m_vecColors.size(), 300u);
  // Index 256 sits in column 256 % 30 = 16 and row 256 / 30 = 8. The map stores index + 1, as 0
  // means unpainted; in a single byte 257 would wrap to 1.
  EXPECT_EQ(map->At(16 * 12 + 5, 8 * 12 + 5), 257u);  // rectangle 257
  EXPECT_EQ(map->At(11, 11), 0u);                      // between rectangles
  // Exactly the box of index 256, whose red is 256 / 2 = 128 and green 256 % 256 = 0.
  auto table = MakeTable({192, 202}, {96, 106});
  CGrid grid;
  std::list<CTextBase*> none;
  FillLogicTable(none, table.get(), &grid, fills, map.get());
  EXPECT_EQ(table->m_vecLogicCells[0]->m_fillColor.m_dRed, 128);
  EXPECT_EQ(table->m_vecLogicCells[0]->m_fillColor.m_dGreen, 0);
  EXPECT_TRUE(fills[0]->m_layout.pos.y <= fills.back()->m_layout.pos.y);  // sorted by top afterwards
}

TEST(TableCells, FillMapSizeIsChecked) {
  CTextPage page;
  std::vector<CPathObject*> fills{AddFilledRect(page, 0, 0, 10, 10, Rgb(1, 2, 3), 1)};
  EXPECT_FALSE(BuildFillColorMap(fills, 1e6f, 1e6f));
  // NaN compares false with every limit, so a plain "too large" comparison would let it through.
  EXPECT_FALSE(BuildFillColorMap(fills, NAN, 100));
  EXPECT_FALSE(BuildFillColorMap(fills, -5, 100));
  std::vector<CPathObject*> none;
  EXPECT_FALSE(BuildFillColorMap(none, 600, 800));
  // A rectangle far outside a page of normal size paints nothing and breaks nothing.
  fills[0]->m_layout = R(-1e30f, 5, 2e30f, 1e20f);
  auto map = BuildFillColorMap(fills, 600, 800);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->At(0, 5), 1u);  // clamped to the page from its left edge
  EXPECT_EQ(map->At(599, 799), 1u);
}

TEST(TableCells, CellHoldsTextAnswers) {
  CTextPage page;
  AddWord(page, L"x", 10, 10, 20, 10);
  std::list<CTextBase*> flows = CopyFlows(page);
  auto table = MakeTable({0, 100, 200}, {0, 50, 100});
  EXPECT_EQ(CellHoldsText(flows, table.get(), table->m_vecLogicCells[0]), 1);
  EXPECT_EQ(CellHoldsText(flows, table.get(), table->m_vecLogicCells[1]), 0);
  // Cell 3 is (2, 2); started at (1, 1) it spans all four units. It gets -1 although the word lies
  // within it.
  table->m_vecLogicCells[3]->m_startUnitCell = {1, 1};  // a cell over the whole table
  EXPECT_EQ(CellHoldsText(flows, table.get(), table->m_vecLogicCells[3]), -1);
  for (CTextBase* f : flows) delete f;
}

}  // namespace
