#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "layout/GridBuilder.h"
#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// Candidate grids of a page's ruling lines; the caller deletes them.
std::list<CGrid*> Candidates(CTextPage& page) {
  std::list<CLineObject*> h, v;
  SplitRulingLines(page.m_vecPaths, h, v, 1000, 1000);
  std::list<CGrid*> grids;
  ClusterRulingLines(grids, h, v, page.m_vecPaths);
  return grids;
}

size_t CountAndFree(std::list<CGrid*> grids) {
  size_t n = grids.size();
  for (CGrid* g : grids) delete g;
  return n;
}

TEST(CandidateGrids, TablesApartGiveOneCandidateEach) {
  struct Case {
    const char* what;
    std::vector<float> xsB, ysB;
    size_t candidates;
  } cases[] = {
      {"below, 10 apart", {100, 200, 300}, {171, 201, 231}, 2},
      {"below, 3 apart", {100, 200, 300}, {164, 194, 224}, 1},
      // Rows offset by 5 keep the rules of the two tables from joining into one line.
      {"beside, 4 apart", {305, 405, 505}, {105, 135, 165}, 2},
      {"beside, 3 apart", {304, 404, 504}, {105, 135, 165}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextPage page;
    AddRuledGrid(page, {100, 200, 300}, {100, 130, 160}, 1);  // lines 1 thick: bottom edge at 161
    AddRuledGrid(page, c.xsB, c.ysB, 100);
    EXPECT_EQ(CountAndFree(Candidates(page)), c.candidates);
  }
}

TEST(CandidateGrids, TooFewLinesTooSmallOrTooDenseGiveNone) {
  {
    CTextPage page;  // one horizontal line crossing one vertical line
    AddStroke(page, 100, 150, 300, 150, 1);
    AddStroke(page, 200, 100, 200, 200, 2);
    EXPECT_EQ(CountAndFree(Candidates(page)), 0u);
  }
  {
    CTextPage page;  // 19.5 wide with its stroke
    AddRuledGrid(page, {100, 109, 118.5f}, {100, 150, 200}, 1);
    EXPECT_EQ(CountAndFree(Candidates(page)), 0u);
  }
  {
    CTextPage page;  // 11 rows 7 apart: 71 / 11 < 7
    std::vector<float> ys;
    for (int i = 0; i <= 10; ++i) ys.push_back(100 + 7.0f * i);
    AddRuledGrid(page, {100, 300}, ys, 1);
    EXPECT_EQ(CountAndFree(Candidates(page)), 0u);
  }
  {
    CTextPage page;  // 8 lines 10 apart: 71 / 8 >= 7
    std::vector<float> ys;
    for (int i = 0; i <= 7; ++i) ys.push_back(100 + 10.0f * i);
    AddRuledGrid(page, {100, 300}, ys, 1);
    EXPECT_EQ(CountAndFree(Candidates(page)), 1u);
  }
}

// The density test counts rules, not their pieces: column rules cut at two full-width rows are one
// column each, while hatching broken the same way stays too dense. The frame is drawn whole.
TEST(CandidateGrids, DensityCountsRulePositionsNotPieces) {
  auto brokenRules = [](float spacing) {
    auto page = std::make_unique<CTextPage>();
    int node = 1;
    for (float y = 100; y <= 220; y += 15) AddStroke(*page, 100, y, 300, y, node++);  // 8 rows
    AddStroke(*page, 100, 100, 100, 220, node++);
    AddStroke(*page, 300, 100, 300, 220, node++);
    for (float x = 100 + spacing; x < 299; x += spacing)
      for (float y : {100.f, 145.f, 190.f}) AddStroke(*page, x, y, x, y + 30, node++);  // rows 3 and 6 open
    return page;
  };
  EXPECT_EQ(CountAndFree(Candidates(*brokenRules(20))), 1u);  // 11 columns 20 apart, each in 3 pieces
  EXPECT_EQ(CountAndFree(Candidates(*brokenRules(8))), 0u);   // hatching 8 apart
}

// A path of curve segments given by their boxes {x, y, width, height} (a segment's box holds its
// control points), appended to the page.
CPathObject* AddCurves(CTextPage& page, const std::vector<CLayout>& boxes, int node, bool filled = false) {
  auto* p = new CPathObject;
  p->m_bFilled = filled;
  for (const CLayout& b : boxes) {
    CLineObject* s = MakeSegment(b.pos.x, b.pos.y, b.pos.x + b.siz.sx, b.pos.y + b.siz.sy, 1, !filled);
    s->m_bCurve = true;
    p->m_vecLines.push_back(s);
    p->m_layout = p->m_vecLines.size() == 1 ? b : UnionRect(p->m_layout, b);
  }
  p->m_nNodeNum = node;
  p->m_nNodeOrdinal = node;
  page.m_vecPaths.push_back(p);
  return p;
}

// A circle drawn as four quarter arcs.
CPathObject* AddCircle(CTextPage& page, float cx, float cy, float r, int node, bool filled = false) {
  return AddCurves(page, {R(cx, cy - r, r, r), R(cx - r, cy - r, r, r), R(cx - r, cy, r, r), R(cx, cy, r, r)}, node,
                   filled);
}

// A ruled grid of three columns and four rows from (100, 100), 100 wide and 30 high each.
void AddTableGrid(CTextPage& page) { AddRuledGrid(page, {100, 200, 300, 400}, {100, 130, 160, 190, 220}, 1); }

// Curves drawn across the grid's cells (a pie or line chart over its lines, or one standing within 6
// of its frame) cancel the candidate; a small mark inside one cell (an icon or a status dot, a
// highlight with rounded ends) and corners that round the grid's own frame do not.
TEST(CandidateGrids, CurvesAcrossTheCellsCancelTheCandidate) {
  struct Case {
    const char* what;
    std::function<void(CTextPage&)> draw;
    size_t candidates;
    bool marks;  // HasCellMarksInside for the candidate
  } cases[] = {
      {"dot of 6 in a corner cell, filled", [](CTextPage& p) { AddCircle(p, 385, 115, 3, 50, true); }, 1, true},
      {"dot of 12 in a middle cell", [](CTextPage& p) { AddCircle(p, 280, 145, 6, 50); }, 1, true},
      {"dot of 20 in a corner cell", [](CTextPage& p) { AddCircle(p, 185, 205, 10, 50, true); }, 1, true},
      {"highlight with rounded ends",
       [](CTextPage& p) { AddCurves(p, {R(204, 165, 5, 20), R(291, 165, 5, 20)}, 50, true); }, 1, true},
      {"dot of 12 on a row rule", [](CTextPage& p) { AddCircle(p, 250, 160, 6, 50); }, 0, false},
      {"dot of 12 on a column rule", [](CTextPage& p) { AddCircle(p, 200, 145, 6, 50); }, 0, false},
      {"pie of 80 over the grid", [](CTextPage& p) { AddCircle(p, 250, 160, 40, 50, true); }, 0, false},
      {"ring of 28 filling a cell of its own", [](CTextPage& p) { AddCircle(p, 150, 115, 14, 50); }, 0, false},
      {"line chart's curve from cell to cell",
       [](CTextPage& p) { AddCurves(p, {R(110, 110, 90, 40), R(200, 140, 100, 60), R(300, 150, 90, 20)}, 50); }, 0,
       false},
      {"pie 5 out of the frame", [](CTextPage& p) { AddCircle(p, 125, 160, 30, 50, true); }, 0, false},
      {"pie 10 out of the frame", [](CTextPage& p) { AddCircle(p, 120, 160, 30, 50, true); }, 1, false},
      {"arcs rounding the frame's corners, radius 3",
       [](CTextPage& p) {
         AddCurves(p, {R(100, 100, 3, 3), R(397, 100, 3, 3), R(397, 217, 3, 3), R(100, 217, 3, 3)}, 50);
       },
       1, false},
      {"arcs rounding the frame's corners, radius 12",
       [](CTextPage& p) {
         AddCurves(p, {R(100, 100, 12, 12), R(388, 100, 12, 12), R(388, 208, 12, 12), R(100, 208, 12, 12)}, 50);
       },
       1, false},
      {"a small arc on the frame inside one cell", [](CTextPage& p) { AddCurves(p, {R(240, 100, 20, 12)}, 50); }, 1,
       true},
      {"an arc of 60 along the frame", [](CTextPage& p) { AddCurves(p, {R(220, 100, 60, 28)}, 50); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextPage page;
    AddTableGrid(page);
    c.draw(page);
    std::list<CGrid*> grids = Candidates(page);
    ASSERT_EQ(grids.size(), c.candidates);
    if (!grids.empty()) {
      EXPECT_EQ(HasCellMarksInside(*grids.front(), page.m_vecPaths), c.marks);
    }
    CountAndFree(grids);
  }
}

TEST(CandidateGrids, BordersStandForEdgeLinesAndInnerBoxesGo) {
  CTextPage page;
  AddRuledGrid(page, {100, 200, 300}, {100, 150, 200}, 1, 0);
  AddStroke(page, 103.5f, 100, 103.5f, 200, 20, 0);  // a second rule 3.5 inside the left edge
  // A closed box inside the right upper cell, drawn as four lines.
  AddStroke(page, 220, 110, 280, 110, 30, 0);
  AddStroke(page, 280, 110, 280, 130, 31, 0);
  AddStroke(page, 220, 130, 280, 130, 32, 0);
  AddStroke(page, 220, 110, 220, 130, 33, 0);
  std::list<CGrid*> grids = Candidates(page);
  ASSERT_EQ(grids.size(), 1u);
  CGrid* g = grids.front();
  EXPECT_FLOAT_EQ(g->m_layout.pos.x, 100);
  EXPECT_FLOAT_EQ(g->m_layout.siz.sx, 200);
  ASSERT_EQ(g->m_lstHoriLines.size(), 3u);
  ASSERT_EQ(g->m_lstVertLines.size(), 3u);
  EXPECT_EQ(g->m_lstHoriLines.front(), g->m_pTopLine);
  EXPECT_EQ(g->m_lstHoriLines.back(), g->m_pBottomLine);
  EXPECT_EQ(g->m_lstVertLines.front(), g->m_pLeftLine);
  EXPECT_EQ(g->m_lstVertLines.back(), g->m_pRightLine);
  EXPECT_FLOAT_EQ(TL(*std::next(g->m_lstVertLines.begin())).pos.x, 200);
  EXPECT_FLOAT_EQ(TL(*std::next(g->m_lstHoriLines.begin())).pos.y, 150);
  EXPECT_FLOAT_EQ(TL(g->m_pBottomLine).pos.y, 200);
  CountAndFree(grids);
}

// A grid with the given outer rectangle and inner lines; borders are made as the clustering does.
std::unique_ptr<CGrid> MakeGrid(CLayout r, const std::vector<CLayout>& hs, const std::vector<CLayout>& vs) {
  auto g = std::make_unique<CGrid>();
  g->m_layout = r;
  g->m_pTopLine = MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, 1);
  g->m_pBottomLine = MakeGridLine(r.pos.x, r.pos.y + r.siz.sy, r.siz.sx, 1);
  g->m_pLeftLine = MakeGridLine(r.pos.x, r.pos.y, 1, r.siz.sy);
  g->m_pRightLine = MakeGridLine(r.pos.x + r.siz.sx, r.pos.y, 1, r.siz.sy);
  g->m_lstHoriLines = {g->m_pTopLine, g->m_pBottomLine};
  g->m_lstVertLines = {g->m_pLeftLine, g->m_pRightLine};
  for (const CLayout& h : hs) g->m_lstHoriLines.push_back(MakeGridLine(h.pos.x, h.pos.y, h.siz.sx, h.siz.sy));
  for (const CLayout& v : vs) g->m_lstVertLines.push_back(MakeGridLine(v.pos.x, v.pos.y, v.siz.sx, v.siz.sy));
  g->m_lstHoriLines.sort(CompareLinesByY);
  g->m_lstVertLines.sort(CompareLinesByX);
  return g;
}

struct CellSpan {
  int r0, c0, r1, c1;
  bool operator==(const CellSpan&) const = default;
};

std::vector<CellSpan> Cells(const CLogicTable* t) {
  std::vector<CellSpan> out;
  for (const CLogicUnitCell* c : t->m_vecLogicCells)
    out.push_back({c->m_startUnitCell.m_iRowNum, c->m_startUnitCell.m_iColNum, c->m_endUnitCell.m_iRowNum,
                   c->m_endUnitCell.m_iColNum});
  return out;
}

std::unique_ptr<CLogicTable> Divide(CGrid* g, bool complete = true) {
  if (complete) CompleteGridLines(g);
  std::unique_ptr<CLogicTable> t(BuildLogicTable(g));
  if (t) BuildLogicCells(t.get(), g);
  return t;
}

TEST(LogicTables, CellsFollowTheLinesThatSeparateThem) {
  struct Case {
    const char* what;
    std::vector<CLayout> hs, vs;
    std::vector<CellSpan> cells;
  } cases[] = {
      {"2 x 2", {R(0, 50, 200, 1)}, {R(100, 0, 1, 100)}, {{1, 1, 1, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}, {2, 2, 2, 2}}},
      {"inner vertical only in the lower row", {R(0, 50, 200, 1)}, {R(100, 50, 1, 50)},
       {{1, 1, 1, 2}, {2, 1, 2, 1}, {2, 2, 2, 2}}},
      {"inner horizontal only in the left column", {R(0, 50, 100, 1)}, {R(100, 0, 1, 100)},
       {{1, 1, 1, 1}, {1, 2, 2, 2}, {2, 1, 2, 1}}},
      {"a 6 long stub does not separate", {R(0, 50, 200, 1)}, {R(100, 50, 1, 50), R(100, 20, 1, 6)},
       {{1, 1, 1, 2}, {2, 1, 2, 1}, {2, 2, 2, 2}}},
      {"a 6.5 long stub does", {R(0, 50, 200, 1)}, {R(100, 50, 1, 50), R(100, 20, 1, 6.5f)},
       {{1, 1, 1, 1}, {1, 2, 1, 2}, {2, 1, 2, 1}, {2, 2, 2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = MakeGrid(R(0, 0, 200, 100), c.hs, c.vs);
    auto t = Divide(g.get(), false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_vecRowPos, (std::vector<float>{0, 50, 100}));
    EXPECT_EQ(t->m_vecColPos, (std::vector<float>{0, 100, 200}));
    EXPECT_EQ(Cells(t.get()), c.cells);
    EXPECT_FLOAT_EQ(t->m_layout.siz.sx, 200);
    EXPECT_FLOAT_EQ(t->m_layout.siz.sy, 100);
  }
}

TEST(LogicTables, SeparationNeedsALongLineReachingIntoTheColumn) {
  auto g = MakeGrid(R(0, 0, 200, 100), {R(0, 50, 100, 1)}, {R(100, 0, 1, 100)});
  // Between the rows' middles of column 2 (x 100..200):
  EXPECT_TRUE(CanMergeDown(g.get(), 25, 75, 100, 200));  // the line stops at the column's edge
  g->m_lstHoriLines.push_back(MakeGridLine(150, 50, 6, 1));
  g->m_lstHoriLines.sort(CompareLinesByY);
  EXPECT_TRUE(CanMergeDown(g.get(), 25, 75, 100, 200));
  g->m_lstHoriLines.push_back(MakeGridLine(150, 51, 6.5f, 1));
  g->m_lstHoriLines.sort(CompareLinesByY);
  EXPECT_FALSE(CanMergeDown(g.get(), 25, 75, 100, 200));
  EXPECT_FALSE(CanMergeDown(g.get(), 55, 60, 100, 200));  // no line between: no merge
}

TEST(LogicTables, NearbyLinesCollapseOntoTheFirstOfTheChain) {
  auto g = MakeGrid(R(0, 0, 200, 100), {}, {R(100, 0, 1, 100), R(103, 0, 1, 100)});
  auto t = Divide(g.get(), false);
  EXPECT_EQ(t->m_vecColPos, (std::vector<float>{0, 100, 200}));
  auto g2 = MakeGrid(R(0, 0, 200, 100), {}, {R(100, 0, 1, 100), R(103, 0, 1, 100), R(106, 0, 1, 100)});
  EXPECT_EQ(Divide(g2.get(), false)->m_vecColPos, (std::vector<float>{0, 100, 200}));
}

TEST(LogicTables, SingleRowPositionGivesNoCells) {
  CGrid g;
  g.m_lstHoriLines.push_back(MakeGridLine(0, 0, 100, 1));
  g.m_lstVertLines.push_back(MakeGridLine(0, 0, 1, 100));
  g.m_lstVertLines.push_back(MakeGridLine(100, 0, 1, 100));
  auto t = Divide(&g, false);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->m_vecLogicCells.empty());
  CGrid empty;
  EXPECT_EQ(BuildLogicTable(&empty), nullptr);
}

TEST(LogicTables, CompletionDropsLooseLinesAndClosesHalfOpenOnes) {
  // A line meeting nothing, an 11 long line on the column line, and a 30 long line from the left
  // border with a free right end.
  auto g = MakeGrid(R(0, 0, 200, 100), {R(20, 20, 40, 1), R(89, 40, 11, 1), R(0, 70, 30, 1)}, {R(100, 0, 1, 100)});
  CompleteGridLines(g.get());
  ASSERT_EQ(g->m_lstHoriLines.size(), 3u);
  EXPECT_FLOAT_EQ(TL(*std::next(g->m_lstHoriLines.begin())).pos.y, 70);
  // The closing line runs at x 30 from the top border down to the line.
  ASSERT_EQ(g->m_lstVertLines.size(), 4u);
  const CLineObject* closing = *std::next(g->m_lstVertLines.begin());
  EXPECT_FLOAT_EQ(TL(closing).pos.x, 30);
  EXPECT_FLOAT_EQ(TL(closing).pos.y, 0);
  EXPECT_FLOAT_EQ(TL(closing).siz.sy, 70);
}

TEST(LogicTables, HangingVerticalLineGetsAFoot) {
  auto g = MakeGrid(R(0, 0, 300, 100), {}, {R(100, 0, 1, 100), R(150, 0, 1, 20), R(200, 0, 1, 100)});
  CompleteGridLines(g.get());
  ASSERT_EQ(g->m_lstHoriLines.size(), 3u);
  const CLineObject* foot = *std::next(g->m_lstHoriLines.begin());
  EXPECT_FLOAT_EQ(TL(foot).pos.x, 100);
  EXPECT_FLOAT_EQ(TL(foot).pos.y, 20);
  EXPECT_FLOAT_EQ(TL(foot).siz.sx, 100);
}

}  // namespace
