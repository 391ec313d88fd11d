#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "layout/DataDivision.h"
#include "layout/MinimumDivision.h"
#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "layout/TableDetect.h"
#include "tests/layout/PageFixture.h"
#include "tests/support/FakeMeasure.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

struct Page : CTextPage {
  Page() {
    m_layout = R(0, 0, 600, 800);
    m_pfnGetWidthOfString = brisktest::FakeGetWidthOfString;
  }
};

// An area drawn by the user: its rectangle only, the lines come from the analysis.
struct Area : CGrid {
  Area(float x, float y, float w, float h) { m_layout = R(x, y, w, h); }
};

// A grid with the four borders of the rectangle plus the given extra row lines {x, y, width} and
// column lines {x, y, height}.
std::unique_ptr<CGrid> MakeGrid(const CLayout& r, const std::vector<CLayout>& rows = {},
                                 const std::vector<CLayout>& cols = {}) {
  auto g = std::make_unique<CGrid>();
  g->m_layout = r;
  g->m_pTopLine = MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, 1);
  g->m_pBottomLine = MakeGridLine(r.pos.x, BottomOf(r), r.siz.sx, 1);
  g->m_pLeftLine = MakeGridLine(r.pos.x, r.pos.y, 1, r.siz.sy);
  g->m_pRightLine = MakeGridLine(RightOf(r), r.pos.y, 1, r.siz.sy);
  g->m_lstHoriLines = {g->m_pTopLine};
  for (const CLayout& l : rows) g->m_lstHoriLines.push_back(MakeGridLine(l.pos.x, l.pos.y, l.siz.sx, 1));
  g->m_lstHoriLines.push_back(g->m_pBottomLine);
  g->m_lstVertLines = {g->m_pLeftLine};
  for (const CLayout& l : cols) g->m_lstVertLines.push_back(MakeGridLine(l.pos.x, l.pos.y, 1, l.siz.sy));
  g->m_lstVertLines.push_back(g->m_pRightLine);
  g->m_lstHoriLines.sort(CompareLinesByY);
  g->m_lstVertLines.sort(CompareLinesByX);
  return g;
}

size_t CellCount(const CGrid& g) { return g.m_pLogicTable ? g.m_pLogicTable->m_vecLogicCells.size() : 0; }

std::vector<CLayout> VerticalLinesAt(const CGrid& g, float x) {
  std::vector<CLayout> out;
  for (const CLineObject* l : g.m_lstVertLines)
    if (TL(l).pos.x == x) out.push_back(TL(l));
  return out;
}

// Text in two columns (x 110 and 260, 40 wide) on rows 10 high at the given tops, drawn row by row.
void AddTwoColumnRows(CTextPage& page, const std::vector<float>& tops, int firstSeq = 1) {
  int seq = firstSeq;
  for (float y : tops) {
    AddWord(page, L"left", 110, y, 40, 10, seq++);
    AddWord(page, L"right", 260, y, 40, 10, seq++);
  }
}

TEST(DataDivision, BaseOnDataDividesAnUnruledAreaIntoItsTextRowsAndColumns) {
  Page page;
  AddTwoColumnRows(page, {110, 140, 170});
  Area area(100, 100, 300, 90);
  DetectTableInArea(&page, &area, true, false);
  ASSERT_TRUE(area.m_pLogicTable);
  // Row lines in the middle of the gaps between the rows, a column line in the middle of the gap
  // between the columns.
  EXPECT_EQ(area.m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 130, 160, 190}));
  EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 205, 400}));
  EXPECT_EQ(CellCount(area), 6u);
  for (const CLogicUnitCell* c : area.m_pLogicTable->m_vecLogicCells) {
    EXPECT_EQ(c->m_startUnitCell.m_iRowNum, c->m_endUnitCell.m_iRowNum);
    EXPECT_EQ(c->m_startUnitCell.m_iColNum, c->m_endUnitCell.m_iColNum);
  }
  // The column line is made of one segment per row group.
  std::vector<CLayout> segments = VerticalLinesAt(area, 205);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].pos.y, 100);
  EXPECT_EQ(BottomOf(segments[2]), 190);
  EXPECT_EQ(area.m_pTopLine, area.m_lstHoriLines.front());
  EXPECT_EQ(area.m_pBottomLine, area.m_lstHoriLines.back());
  EXPECT_EQ(PageWords(page).size(), 6u);  // the analysis leaves the page's text alone
}

TEST(DataDivision, AWrappedCellIsOneRowByDataAndTwoRowsInTheMinimumDivision) {
  struct Case {
    bool byData, minimum;
    std::vector<float> rows;
    size_t cells;
  } cases[] = {
      {true, false, {100, 142, 170}, 4},
      {false, true, {100, 122, 142, 170}, 6},
      {true, true, {100, 122, 142, 170}, 6},  // with both flags the minimum division runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byData << c.minimum);
    Page page;
    // The left cell of the first row wraps over two lines; the second continues the first.
    page.m_lstObjects.push_back(
        MakeFlowOfLines({{MakeWord(L"long", 110, 110, 40, 10, 1)}, {MakeWord(L"text", 110, 124, 30, 10, 2)}}));
    AddWord(page, L"B", 260, 110, 40, 10, 3);
    AddTwoColumnRows(page, {150}, 4);
    Area area(100, 100, 300, 70);
    DetectTableInArea(&page, &area, c.byData, c.minimum);
    ASSERT_TRUE(area.m_pLogicTable);
    EXPECT_EQ(area.m_pLogicTable->m_vecRowPos, c.rows);
    EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 205, 400}));
    EXPECT_EQ(CellCount(area), c.cells);
  }
}

TEST(DataDivision, RulesBetweenRowsServeAsRowLines) {
  Page page;
  AddTwoColumnRows(page, {110, 140, 170});
  // Two rules 2 apart between the first two rows, one in the upper third of the last row's text.
  auto grid = MakeGrid(R(100, 100, 300, 90), {R(100, 136, 300, 1), R(100, 138, 300, 1), R(100, 172, 300, 1)});
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, &page, grid->m_layout);
  grid->m_pLogicTable = DivideTableArea(grid.get(), flows, &page, true, false);
  FreeFlowList(flows);
  ASSERT_TRUE(grid->m_pLogicTable);
  EXPECT_EQ(grid->m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 136, 172, 190}));
  std::vector<float> ys;
  for (const CLineObject* l : grid->m_lstHoriLines) ys.push_back(TL(l).pos.y);
  EXPECT_EQ(ys, (std::vector<float>{100, 136, 172, 190}));  // the rule 2 below the other is gone
  EXPECT_EQ(CellCount(*grid), 6u);
}

TEST(DataDivision, ACellCrossingANewColumnKeepsItOpenInItsRowOnly) {
  Page page;
  page.m_lstObjects.push_back(
      MakeFlowOfLines({{MakeWord(L"long", 110, 110, 40, 10, 1)}, {MakeWord(L"text", 110, 124, 30, 10, 2)}}));
  AddWord(page, L"B", 260, 110, 40, 10, 3);
  AddWord(page, L"wide", 110, 150, 280, 10, 10);  // one cell across both columns
  Area area(100, 100, 300, 70);
  DetectTableInArea(&page, &area, true, false);
  ASSERT_TRUE(area.m_pLogicTable);
  EXPECT_EQ(area.m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 142, 170}));
  EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 205, 400}));
  std::vector<CLayout> segments = VerticalLinesAt(area, 205);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].pos.y, 100);
  EXPECT_EQ(BottomOf(segments[0]), 142);
  ASSERT_EQ(CellCount(area), 3u);
  const CLogicUnitCell* wide = area.m_pLogicTable->m_vecLogicCells[2];
  EXPECT_EQ(wide->m_startUnitCell.m_iColNum, 1);
  EXPECT_EQ(wide->m_endUnitCell.m_iColNum, 2);
}

TEST(DataDivision, ContinuedTextIsLookedForBetweenTheGapsOfTheAreasFirstTwoRows) {
  // A title drawn last above two rows of two cells drawn row by row. Looking between the column gaps
  // that the title and the first row share (only the area's edges), the second row's text continues
  // the first row's, so those two rows stay one table row.
  Page page;
  AddWord(page, L"title", 110, 110, 280, 10, 100);
  AddTwoColumnRows(page, {140, 170}, 2);
  Area area(100, 100, 300, 90);
  DetectTableInArea(&page, &area, true, false);
  ASSERT_TRUE(area.m_pLogicTable);
  EXPECT_EQ(area.m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 130, 190}));
  EXPECT_EQ(area.m_pLogicTable->m_vecColPos, (std::vector<float>{100, 400}));
}

TEST(DataDivision, BandsSplitAtRowGapsThatAllTheirCellsShare) {
  struct Case {
    float rightSecondTop, rightSecondHeight;  // a second line in the right cell, or one tall line
    bool tall;
    size_t bands;
  } cases[] = {
      {121, 10, false, 2},  // lines 1 apart in both cells: a gap of 2 centred between them
      {0, 0, true, 1},      // the right cell has no gap between lines: the band stays whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bands);
    std::list<CTextBase*> flows;
    std::vector<CTextLine*> owners;  // the page's flows, sharing their words with the copies
    owners.push_back(
        MakeFlowOfLines({{MakeWord(L"a", 110, 110, 40, 10, 1)}, {MakeWord(L"c", 110, 121, 40, 10, 5)}}));
    if (c.tall)
      owners.push_back(MakeFlowOfLines({{MakeWord(L"tall", 260, 110, 40, 21, 2)}}));
    else
      owners.push_back(MakeFlowOfLines(
          {{MakeWord(L"b", 260, 110, 40, 10, 2)}, {MakeWord(L"d", 260, c.rightSecondTop, 40, 10, 6)}}));
    for (CTextLine* o : owners) flows.push_back(new CTextLineCopy(*o));
    MergeRowBands(flows);
    ASSERT_EQ(flows.size(), 1u);
    MergeBandCells(flows);
    SplitBandsByData(flows, brisktest::FakeGetWidthOfString);
    ASSERT_EQ(flows.size(), c.bands);
    if (c.bands == 2) {
      EXPECT_FLOAT_EQ(BottomOf(flows.front()->m_layout), 120);
      EXPECT_FLOAT_EQ(flows.back()->m_layout.pos.y, 121);
      EXPECT_EQ(static_cast<CTextLine*>(flows.front())->m_lstChildren.size(), 2u);
    }
    FreeFlowList(flows);
    for (CTextLine* o : owners) delete o;
  }
}

TEST(DataDivision, GapIntersections) {
  std::vector<CLayout> rows{R(0, 10, 0, 10), R(0, 40, 0, 5)};
  IntersectRowGaps(rows, {R(0, 15, 0, 30), R(0, 20, 0, 1)});
  ASSERT_EQ(rows.size(), 2u);  // {15..20} touches {20..21} with no height: dropped
  EXPECT_FLOAT_EQ(rows[0].pos.y, 15);
  EXPECT_FLOAT_EQ(rows[0].siz.sy, 5);
  EXPECT_FLOAT_EQ(rows[1].pos.y, 40);
  std::vector<CLayout> cols{R(0, 1, 100, 1)}, out;
  IntersectColumnGapsInto(out, cols, {R(-50, 1, 60, 1), R(100, 1, 10, 1), R(90, 1, 50, 1)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0].siz.sx, 10);
  EXPECT_FLOAT_EQ(out[1].pos.x, 90);
  IntersectColumnGaps(cols, {R(200, 1, 10, 1)});
  EXPECT_TRUE(cols.empty());
}

// The minimum division's table builder on hand-made records: rows of 10 at y 10 and 40 in a grid
// {0, 0, 300, 100}.
CRowGapRecord RowPair(float upperTop, float lowerTop) {
  CRowGapRecord rec;
  rec.m_upper = R(10, upperTop, 280, 10);
  rec.m_fLowerX = 10;
  rec.m_fLowerY = lowerTop;
  rec.m_fLowerWidth = 280;
  rec.m_fLowerFirstLineHeight = 10;
  return rec;
}

std::vector<float> LineYs(const CGrid& g) {
  std::vector<float> out;
  for (const CLineObject* l : g.m_lstHoriLines) out.push_back(TL(l).pos.y);
  return out;
}

TEST(MinimumDivision, RowSeparatorsFromRulesInTheZoneOrNewLinesInTheMiddle) {
  struct Case {
    std::vector<CLayout> rules;
    std::vector<float> rows;
    std::vector<float> lineYs;
  } cases[] = {
      {{}, {0, 30, 100}, {0, 100, 30}},                                      // new line, appended to the list
      {{R(50, 42, 100, 1)}, {0, 42, 100}, {0, 42, 100}},                     // a third into the lower row
      {{R(0, 30, 100, 1), R(150, 33, 100, 1)}, {0, 30, 100}, {0, 30, 100}},  // two segments 3 apart: one line
      {{R(0, 45, 300, 1)}, {0, 30, 45, 100}, {0, 45, 100, 30}},              // below the zone: not used
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.size());
    auto grid = MakeGrid(R(0, 0, 300, 100), c.rules);
    std::list<CTextBase*> flows;
    std::unique_ptr<CLogicTable> t(BuildLogicTableMinDivide(flows, grid.get(), {RowPair(10, 40)}, {}));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_vecRowPos, c.rows);
    EXPECT_EQ(t->m_vecColPos, (std::vector<float>{0, 300}));
    EXPECT_EQ(LineYs(*grid), c.lineYs);
    for (const CLineObject* l : grid->m_lstHoriLines) {  // every separator spans the grid
      EXPECT_FLOAT_EQ(TL(l).pos.x, 0);
      EXPECT_FLOAT_EQ(TL(l).siz.sx, 300);
    }
    EXPECT_EQ(t->m_layout.siz.sy, 100);
  }
}

TEST(MinimumDivision, ColumnLinesFromLinesInTheGapOrNewLinesInTheMiddle) {
  struct Case {
    std::vector<CLayout> lines;
    std::vector<CLayout> gaps;
    std::vector<float> cols;
  } cases[] = {
      {{R(97, 0, 1, 50)}, {R(100, 1, 30, 1)}, {0, 97, 300}},         // 97 >= 96: kept, made full height
      {{R(135, 0, 1, 100)}, {R(100, 1, 30, 1)}, {0, 115, 135, 300}},  // 135 > 134: a new line at 115
      {{}, {R(100, 1, -1, 1)}, {0, 300}},                              // negative width: no gap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols.size());
    auto grid = MakeGrid(R(0, 0, 300, 100), {}, c.lines);
    std::list<CTextBase*> flows;
    std::unique_ptr<CLogicTable> t(BuildLogicTableMinDivide(flows, grid.get(), {}, c.gaps));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_vecColPos, c.cols);
    for (const CLineObject* l : grid->m_lstVertLines) {
      EXPECT_FLOAT_EQ(TL(l).pos.y, 0);
      EXPECT_FLOAT_EQ(TL(l).siz.sy, 100);
    }
  }
  // Without any vertical line every gap gets a line in its middle.
  CGrid bare;
  bare.m_layout = R(0, 0, 300, 100);
  bare.m_lstHoriLines.push_back(MakeGridLine(0, 0, 300, 1));
  bare.m_lstHoriLines.push_back(MakeGridLine(0, 100, 300, 1));
  std::list<CTextBase*> flows;
  std::unique_ptr<CLogicTable> t(BuildLogicTableMinDivide(flows, &bare, {}, {R(50, 1, 10, 1), R(150, 1, 20, 1)}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->m_vecColPos, (std::vector<float>{55, 160}));
  EXPECT_EQ(bare.m_lstVertLines.size(), 2u);
  // Nothing to build from: no table.
  CGrid empty;
  EXPECT_EQ(BuildLogicTableMinDivide(flows, &empty, {}, {}), nullptr);
}

}  // namespace
