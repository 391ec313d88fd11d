/*
 * Runs table detection on whole pages and checks the grids found, the text moved into cells and
 * the shapes left as drawings. RunTableStep follows the conversion: text decorations first, then
 * tables, either detected or built in areas the user drew, and last the removal of the shapes
 * these steps consumed. DetectPageTables serves the editor and gives the cell division without
 * taking anything from the page. The remaining tests work on a single area: cutting the page's
 * rules to it, dividing it into cells, dividing it again after an edit, and handing its table to a
 * new owner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "layout/Decorations.h"
#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "layout/TableDetect.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// A page whose table grids are freed with it, as the reader does with the grids it asked for.
struct Page : CTextPage {
  Page() { m_layout = R(0, 0, 600, 800); }
  ~Page() {
    // A grid frees its m_pLogicTable as well, so a test only reads the tables it reaches through
    // the page.
    for (CGrid* g : m_vecTableGrids) delete g;
  }
};

// The decoration and table step of a page conversion followed by the removal of consumed shapes;
// returns the nodes registered for the page-picture render.
std::vector<CConsumedNode> RunTableStep(CTextPage& page, const std::vector<CGrid*>* areas = nullptr) {
  std::vector<CPathObject*> lines, rects;
  // rects is used twice, by the decorations and then as cell backgrounds by the table step; lines
  // is needed for the decorations only.
  CollectDecorationShapes(&page, lines, rects, false);
  ApplyTextDecorations(&page, lines, rects, false);
  if (areas)
    BuildUserTables(&page, rects, *areas);
  else
    DetectTables(&page, rects, false, false);
  std::vector<CConsumedNode> consumed;
  // Has to be last, since the steps above set the consumed marks it goes by.
  RemoveConsumedShapes(page.m_vecPaths, consumed);
  return consumed;
}

// A user table area with the given row and column lines, borders included.
std::unique_ptr<CGrid> MakeArea(const std::vector<float>& xs, const std::vector<float>& ys) {
  auto g = std::make_unique<CGrid>();
  const float x = xs.front(), y = ys.front(), w = xs.back() - x, h = ys.back() - y;
  g->m_layout = R(x, y, w, h);
  for (float ly : ys) g->m_lstHoriLines.push_back(MakeGridLine(x, ly, w, 1));
  for (float lx : xs) g->m_lstVertLines.push_back(MakeGridLine(lx, y, 1, h));
  // The border pointers name lines that the lists already hold, not lines of their own. First and
  // last are the outer ones only if xs and ys ascend.
  g->m_pTopLine = g->m_lstHoriLines.front();
  g->m_pBottomLine = g->m_lstHoriLines.back();
  g->m_pLeftLine = g->m_lstVertLines.front();
  g->m_pRightLine = g->m_lstVertLines.back();
  return g;
}

// Four edges each way make 3 x 3 cells of 100 by 30 and eight rules, the source of the counts
// expected below. Cells are stored row by row, so index 4 is row 2, column 2.
const std::vector<float> kXs{100, 200, 300, 400}, kYs{100, 130, 160, 190};

TEST(TableDetect, RuledGridWithTextInTwoCellsBecomesATable) {
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);  // nodes 1 to 8
  CTextWord* a1 = AddWord(page, L"A1", 110, 105, 30, 10, 1);
  CTextWord* b2 = AddWord(page, L"B2", 210, 135, 30, 10, 2);
  AddWord(page, L"outside", 100, 300, 60, 10, 3);
  AddFilledRect(page, 100, 100, 100, 30, Rgb(200, 220, 255), 20);  // the first cell's background
  std::vector<CConsumedNode> consumed = RunTableStep(page);

  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CGrid* grid = page.m_vecTableGrids[0];
  const CLogicTable* t = grid->m_pLogicTable;
  ASSERT_TRUE(t);
  // The conversion leaves the page number at -1; the editor's detection writes the real one.
  EXPECT_EQ(grid->m_pageNum, -1);
  EXPECT_EQ(t->m_vecRowPos.size(), 4u);
  EXPECT_EQ(t->m_vecColPos.size(), 4u);
  ASSERT_EQ(t->m_vecLogicCells.size(), 9u);
  EXPECT_EQ(CellText(t->m_vecLogicCells[0]), L"A1");
  EXPECT_EQ(CellText(t->m_vecLogicCells[4]), L"B2");
  EXPECT_EQ(CellText(t->m_vecLogicCells[8]), L"");
  // The words left the page's flows but live on in the cells, so the pointers can still be read
  // here.
  EXPECT_EQ(a1->m_nSeqNum, -1);
  EXPECT_EQ(b2->m_nSeqNum, -1);
  const CLogicUnitCell* c = t->m_vecLogicCells[0];
  EXPECT_FLOAT_EQ(c->m_fLeftBorderWidth, 1);
  EXPECT_FLOAT_EQ(c->m_fBottomBorderWidth, 1);
  EXPECT_EQ(c->m_leftBorderColor.m_dAlpha, 255);
  EXPECT_EQ(c->m_fillColor.m_dBlue, 255);
  // The fill ends at x 200, where this cell begins, so the neighbour stays transparent.
  EXPECT_EQ(t->m_vecLogicCells[1]->m_fillColor.m_dAlpha, 0);
  EXPECT_FLOAT_EQ(t->m_fBottomBorderWidth, 1);

  // The cell words left the page's flows; other text stays.
  std::vector<CTextWord*> left = PageWords(page);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->m_strText, L"outside");
  // The borders and the cell fill are gone from the drawings and registered for the re-render.
  EXPECT_TRUE(page.m_vecPaths.empty());
  std::vector<int> nodes;
  for (const CConsumedNode& n : consumed) nodes.push_back(n.m_nNodeNum);
  // Sorted because the order of registration does not matter, only that the eight rules and the
  // fill with node 20 are all there.
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 20}));
}

TEST(TableDetect, TextInOneCellIsNoTableUnlessTheUserDrewTheArea) {
  {
    Page page;
    AddRuledGrid(page, kXs, kYs, 1);
    AddWord(page, L"A1", 110, 105, 30, 10, 1);
    RunTableStep(page);
    // Text in one of nine cells is too little evidence: no grid is made and no rule is consumed.
    EXPECT_TRUE(page.m_vecTableGrids.empty());
    EXPECT_EQ(page.m_vecPaths.size(), 8u);  // the rules stay drawings
    EXPECT_EQ(PageWords(page).size(), 1u);
  }
  {
    Page page;
    AddRuledGrid(page, kXs, kYs, 1);
    AddWord(page, L"A1", 110, 105, 30, 10, 1);
    page.m_nPageNum = 2;
    // The editor's detection applies the same rule about text in one cell.
    DetectPageTables(&page);
    EXPECT_TRUE(page.m_vecTableGrids.empty());
  }
  {
    Page page;
    AddRuledGrid(page, kXs, kYs, 1);
    AddWord(page, L"A1", 110, 105, 30, 10, 1);
    auto area = MakeArea(kXs, kYs);
    std::vector<CGrid*> areas{area.get()};
    // Page and text are the same as in the first block, so the user's area alone is what gets the
    // table accepted.
    std::vector<CConsumedNode> consumed = RunTableStep(page, &areas);
    ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
    const CGrid* grid = page.m_vecTableGrids[0];
    EXPECT_NE(grid, area.get());  // a copy: the user's area is not changed
    EXPECT_EQ(area->m_pLogicTable, nullptr);
    ASSERT_EQ(grid->m_pLogicTable->m_vecLogicCells.size(), 9u);
    EXPECT_EQ(CellText(grid->m_pLogicTable->m_vecLogicCells[0]), L"A1");
    EXPECT_TRUE(PageWords(page).empty());
    EXPECT_EQ(consumed.size(), 8u);
  }
}

TEST(TableDetect, InnerLineOnlyInTheLowerRowGivesAMergedCell) {
  Page page;
  AddStroke(page, 100, 100, 300, 100, 1);
  AddStroke(page, 100, 150, 300, 150, 2);
  AddStroke(page, 100, 200, 300, 200, 3);
  AddStroke(page, 100, 100, 100, 200, 4);
  AddStroke(page, 300, 100, 300, 200, 5);
  // The divider stands below y 150 only. Nothing separates (1, 1) from (1, 2), so they become one
  // cell and the table has three cells, not four.
  AddStroke(page, 200, 150, 200, 200, 6);
  AddWord(page, L"head", 180, 120, 40, 10, 1);
  AddWord(page, L"left", 120, 170, 30, 10, 2);
  RunTableStep(page);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
  ASSERT_EQ(t->m_vecLogicCells.size(), 3u);
  const CLogicUnitCell* first = t->m_vecLogicCells[0];
  EXPECT_EQ(first->m_startUnitCell.m_iColNum, 1);
  EXPECT_EQ(first->m_endUnitCell.m_iColNum, 2);
  EXPECT_EQ(first->m_endUnitCell.m_iRowNum, 1);
  EXPECT_EQ(CellText(first), L"head");
  // The merged cell takes a single entry, so index 1 is already the first cell of the second row.
  EXPECT_EQ(CellText(t->m_vecLogicCells[1]), L"left");
}

TEST(TableDetect, ACellOverMostOfTheTableRejectsItWhenReachedFirst) {
  for (bool twoEarlier : {false, true}) {
    SCOPED_TRACE(twoEarlier);
    Page page;
    // The large cell covers 25200 of 30000, or 84 % of the table.
    AddRuledGrid(page, {100, 120, 400}, {100, 110, 200}, 1);  // cell (2, 2) is 280 x 90 of 300 x 100
    AddWord(page, L"a", 102, 102, 10, 6, 1);
    AddWord(page, L"big", 200, 150, 30, 10, 2);
    // Cells are reached row by row, so a in (1, 1) and b in (1, 2) come before the large cell (2,
    // 2). With b, two cells with text are known by then and the table stays; without it the large
    // cell is the second one with text and rejects the table.
    if (twoEarlier) AddWord(page, L"b", 200, 102, 20, 6, 3);  // in cell (1, 2)
    RunTableStep(page);
    EXPECT_EQ(page.m_vecTableGrids.size(), twoEarlier ? 1u : 0u);
  }
}

TEST(TableDetect, ARuleFarFromTheTableStaysOnThePage) {
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);
  // The rule is 70 points from the left border. Matching the table's height exactly must not be
  // enough to draw it in.
  CPathObject* rule = AddStroke(page, 30, 100, 30, 190, 50);  // at the table's height, far to its left
  AddWord(page, L"A1", 110, 105, 30, 10, 1);
  AddWord(page, L"B2", 210, 135, 30, 10, 2);
  std::vector<CConsumedNode> consumed = RunTableStep(page);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  ASSERT_EQ(page.m_vecPaths.size(), 1u);
  EXPECT_EQ(page.m_vecPaths[0], rule);
  EXPECT_FALSE(rule->m_vecLines[0]->m_bConsumed);
  for (const CConsumedNode& n : consumed) EXPECT_NE(n.m_nNodeNum, 50);
}

TEST(TableDetect, RulesRunningOnPastATableAreCutAtItsEdge) {
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);  // rows 1 to 4, columns 5 to 8
  AddWord(page, L"A1", 110, 105, 30, 10, 1);
  // With text in one cell only, the table exists because the user drew the area.
  auto area = MakeArea({100, 200, 300}, kYs);  // the user's table covers two of the three columns
  std::vector<CGrid*> areas{area.get()};
  std::vector<CConsumedNode> consumed = RunTableStep(page, &areas);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  // The row rules keep their part right of the table; the rule at x 400 is no line of the table.
  ASSERT_EQ(page.m_vecPaths.size(), 5u);
  int cut = 0;
  for (const CPathObject* p : page.m_vecPaths) {
    const CLineObject* s = p->m_vecLines[0];
    if (p->m_nNodeNum == 8) {
      EXPECT_FLOAT_EQ(s->m_layout.pos.x, 400);
      continue;
    }
    ++cut;
    EXPECT_FLOAT_EQ(s->m_layout.pos.x, 300);
    EXPECT_FLOAT_EQ(s->m_layout.siz.sx, 100);
    // The end points must be cut along with the rectangle. Either of them may be the left one,
    // hence min and max.
    EXPECT_FLOAT_EQ(std::min(s->m_ptStart.x, s->m_ptEnd.x), 300);
    EXPECT_FLOAT_EQ(std::max(s->m_ptStart.x, s->m_ptEnd.x), 400);
  }
  EXPECT_EQ(cut, 4);
  std::vector<int> nodes;
  for (const CConsumedNode& n : consumed) nodes.push_back(n.m_nNodeNum);
  std::sort(nodes.begin(), nodes.end());
  // Nodes 1 to 4 are registered although their remainders stay on the page; node 8, the rule at x
  // 400, was not touched and is missing.
  EXPECT_EQ(nodes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(TableDetect, EditorDetectionReturnsGridsAndLeavesThePageAsItWas) {
  Page page;
  page.m_nPageNum = 3;
  AddRuledGrid(page, kXs, kYs, 1);
  AddWord(page, L"A1", 110, 105, 30, 10, 1);
  AddWord(page, L"B2", 210, 135, 30, 10, 2);
  DetectPageTables(&page);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CGrid* grid = page.m_vecTableGrids[0];
  EXPECT_EQ(grid->m_pageNum, 3);
  ASSERT_TRUE(grid->m_pLogicTable);
  EXPECT_EQ(grid->m_pLogicTable->m_vecLogicCells.size(), 9u);
  // The editor gets the division into cells without their text; the words stay in the page's
  // flows, as the next check shows.
  EXPECT_EQ(grid->m_pLogicTable->m_vecLogicCells[0]->m_pContent, nullptr);
  EXPECT_EQ(PageWords(page).size(), 2u);
  EXPECT_TRUE(page.m_bRulingLinesReady);
  EXPECT_EQ(page.m_lstHoriRulingLines.size(), 4u);
  for (const CPathObject* p : page.m_vecPaths) EXPECT_FALSE(p->m_vecLines[0]->m_bConsumed);
  DetectPageTables(&page);  // the ruling lines are reused, not extracted again
  // Each call adds its grid to the list and does not replace the earlier one, while the ruling
  // lines stay at four and do not double.
  EXPECT_EQ(page.m_vecTableGrids.size(), 2u);
  EXPECT_EQ(page.m_lstHoriRulingLines.size(), 4u);
  EXPECT_EQ(page.m_lstVertRulingLines.size(), 4u);
}

TEST(TableDetect, AreaAnalysisRebuildsTheLinesFromThePage) {
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);
  // Covers 230..270 at y 115, within the cell 200..300 by 100..130, and touches no other line.
  // Were it kept, there would be a fifth row position.
  AddStroke(page, 230, 115, 270, 115, 40);  // a loose rule inside one cell
  struct Case {
    bool byData;
    size_t rows;
  } cases[] = {{false, 4}, {true, 4}};  // every division completes the lines first: the loose rule goes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byData);
    CGrid area;
    area.m_layout = R(100, 100, 300, 90);
    DetectTableInArea(&page, &area, c.byData, c.byData);
    ASSERT_TRUE(area.m_pLogicTable);
    EXPECT_EQ(area.m_pLogicTable->m_vecRowPos.size(), c.rows);
    EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 200, 300, 400}));
    // The border pointers have to match the ends of the rebuilt lists, since the area came in
    // without any lines.
    EXPECT_EQ(area.m_pTopLine, area.m_lstHoriLines.front());
    EXPECT_EQ(area.m_pRightLine, area.m_lstVertLines.back());
    // Editing a line and rebuilding gives the new division.
    CLineObject* inner = *std::next(area.m_lstVertLines.begin());
    area.m_lstVertLines.remove(inner);
    // Taking the pointer out of the list does not free the line.
    delete inner;
    RebuildLogicTable(&area);
    EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 300, 400}));
  }
}

TEST(TableDetect, AreaLinesAreCutAtTheAreaEdges) {
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);
  std::list<CLineObject*> h, v;
  SplitRulingLines(page.m_vecPaths, h, v, 600, 800);
  CGrid area;
  // The area covers x 150..350, so both of its side edges fall inside columns of the ruled grid.
  area.m_layout = R(150, 100, 200, 90);
  BuildAreaGridLines(&area, h, v);
  std::vector<CLayout> hs, vs;
  for (const CLineObject* l : area.m_lstHoriLines) hs.push_back(TL(l));
  for (const CLineObject* l : area.m_lstVertLines) vs.push_back(TL(l));
  ASSERT_EQ(hs.size(), 4u);
  EXPECT_FLOAT_EQ(hs[1].pos.x, 150);  // the row line crossing the left edge starts at it
  EXPECT_FLOAT_EQ(hs[1].pos.y, 130);
  EXPECT_FLOAT_EQ(hs[1].siz.sx, 200);
  // The rules at 200 and 300 lie inside; those at 100 and 400 are outside and give way to lines on
  // the area's own edges, 150 and 350.
  ASSERT_EQ(vs.size(), 4u);
  EXPECT_FLOAT_EQ(vs[1].pos.x, 200);
  EXPECT_FLOAT_EQ(vs[2].pos.x, 300);
  EXPECT_FLOAT_EQ(vs[3].pos.x, 350);
}

TEST(TableDetect, ATakenTableBelongsToItsNewOwnerOnly) {
  auto grid = std::make_unique<CGrid>();
  grid->m_pLogicTable = new CLogicTable;
  grid->m_pLogicTable->m_vecRowPos = {0, 10};
  CLogicTable* table = TakeLogicTable(grid.get());
  EXPECT_EQ(grid->m_pLogicTable, nullptr);
  // If the grid still owned the table, the read below would touch freed memory.
  grid.reset();  // the grid no longer frees the table
  EXPECT_EQ(table->m_vecRowPos.size(), 2u);
  CTextLine block(emBlock);
  block.m_lstChildren.push_back(table);  // the tree frees it
  // The temporary grid lives until the end of the full expression, so the pointer is valid during
  // the call. A grid without a table gives null.
  EXPECT_EQ(TakeLogicTable(&*std::make_unique<CGrid>()), nullptr);
}

}  // namespace
