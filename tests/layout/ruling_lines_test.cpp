#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

struct Extracted {
  std::list<CLineObject*> hori, vert;
};

Extracted Extract(CTextPage& page, float pageW = 1000, float pageH = 1000) {
  Extracted e;
  SplitRulingLines(page.m_vecPaths, e.hori, e.vert, pageW, pageH);
  return e;
}

TEST(RulingLines, SegmentsAreSortedIntoHorizontalAndVerticalBySlant) {
  struct Case {
    const char* what;
    float x2, y2;
    int hori, vert;
  } cases[] = {
      {"slant 1 degree", 100, 3, 1, 0},
      {"slant 5.7 truncates to 5", 30, 3, 1, 0},
      {"slant 7.1", 20, 2.5f, 0, 0},
      {"nearly vertical", 0.2f, 30, 0, 1},
      {"45 degrees, short", 2, 2, 0, 0},
      {"45 degrees, long", 4, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextPage page;
    CPathObject* p = AddStroke(page, 0, 0, c.x2, c.y2, 42, 0.5f);
    Extracted e = Extract(page);
    EXPECT_EQ(e.hori.size(), static_cast<size_t>(c.hori));
    EXPECT_EQ(e.vert.size(), static_cast<size_t>(c.vert));
    if (c.hori + c.vert == 1) {
      CLineObject* s = p->m_vecLines[0];
      EXPECT_EQ(s->m_tableLine.m_bHori, c.hori == 1);
      EXPECT_EQ(s->m_nNodeNum, 42);
      EXPECT_FLOAT_EQ(s->m_tableLine.m_layout.siz.sx, c.x2 + 0.5f);
      EXPECT_FLOAT_EQ(s->m_tableLine.m_layout.siz.sy, c.y2 + 0.5f);
    }
  }
}

TEST(RulingLines, NearWhiteFilledAndSmallBoxesAreNoRules) {
  CTextPage page;
  AddStroke(page, 0, 0, 100, 0, 1)->m_vecLines[0]->m_color = Rgb(251, 251, 251);
  AddStroke(page, 0, 10, 100, 10, 2)->m_vecLines[0]->m_color = Rgb(251, 251, 250);
  CPathObject* filled = AddStroke(page, 0, 20, 100, 20, 3);
  filled->m_bFilled = true;
  CPathObject* small = AddFilledRect(page, 0, 40, 15, 15, Rgb(0, 0, 0), 4);  // a check box outline
  small->m_bFilled = false;
  CPathObject* frame = AddFilledRect(page, 0, 100, 50, 15, Rgb(0, 0, 0), 5);
  frame->m_bFilled = false;
  Extracted e = Extract(page);
  ASSERT_EQ(e.hori.size(), 3u);  // the grey line and the frame's two long sides
  EXPECT_EQ(e.hori.front()->m_nNodeNum, 2);
  EXPECT_EQ(e.vert.size(), 2u);
}

TEST(RulingLines, CollinearPiecesMergeAndShortLinesGo) {
  CTextPage page;
  CPathObject* a = AddStroke(page, 0, 10, 50, 10, 1, 0);
  CPathObject* b = AddStroke(page, 53, 10, 100, 10, 2, 0);
  AddStroke(page, 0, 50, 50, 50, 3, 0);
  AddStroke(page, 55, 50, 100, 50, 4, 0);
  AddStroke(page, 0, 90, 6, 90, 5, 0);
  AddStroke(page, 0, 95, 6.5f, 95, 6, 0);
  Extracted e = Extract(page);
  ASSERT_EQ(e.hori.size(), 4u);
  auto it = e.hori.begin();
  EXPECT_EQ(*it, a->m_vecLines[0]);
  EXPECT_FLOAT_EQ(TL(*it).siz.sx, 100);
  ASSERT_EQ((*it)->m_tableLine.m_vecPieces.size(), 1u);
  EXPECT_EQ((*it)->m_tableLine.m_vecPieces[0], b->m_vecLines[0]);
  EXPECT_TRUE(b->m_vecLines[0]->m_tableLine.m_bMerged);
  EXPECT_FLOAT_EQ(TL(*++it).siz.sx, 50);  // a gap of 5 keeps the pieces apart
  EXPECT_FLOAT_EQ(TL(*++it).siz.sx, 45);
  EXPECT_FLOAT_EQ(TL(*++it).siz.sx, 6.5f);
}

TEST(RulingLines, PageWideRulesNeedTheirEndsMet) {
  {
    CTextPage page;
    AddStroke(page, 50, 100, 900, 100, 1);  // 85 % of the width, nothing at its ends
    EXPECT_TRUE(Extract(page).hori.empty());
  }
  {
    CTextPage page;
    AddStroke(page, 50, 100, 900, 100, 1);
    AddStroke(page, 902, 300, 902, 400, 2);  // at its right end, at another height
    EXPECT_EQ(Extract(page).hori.size(), 1u);
  }
  {
    CTextPage page;
    AddStroke(page, 100, 50, 100, 950, 1);  // 90 % of the height, met at the top only
    AddStroke(page, 100, 50, 300, 50, 2);
    EXPECT_TRUE(Extract(page).vert.empty());
    AddStroke(page, 100, 950, 300, 950, 3);
    EXPECT_EQ(Extract(page).vert.size(), 1u);
  }
}

// A table whose sides are open: its page-wide rules are met by no rule at their ends, only by its
// column rules, which the rule under its header crosses. A page's column divider between a rule
// above and a rule below is crossed by no rule (a heading's rule ending at it does not cross it). A
// column rule drawn in pieces (one per row) counts as the whole rule its pieces make end to end.
TEST(RulingLines, PageWideRulesOfATableWithOpenSidesStay) {
  struct Case {
    const char* what;
    bool header;                              // a page-wide rule at 140 between those at 100 and 300
    std::vector<std::array<float, 4>> more;  // further strokes x1, y1, x2, y2
    size_t kept;                              // page-wide rules kept
  } cases[] = {
      {"column rules crossed by the header's rule", true, {{300, 100, 300, 300}, {600, 100, 600, 300}}, 3},
      {"one column rule", true, {{300, 100, 300, 300}}, 3},
      {"a column rule from the top rule through the header's", true, {{300, 100, 300, 160}}, 2},
      {"a column rule in the header only", true, {{300, 100, 300, 140}}, 0},
      {"a divider from the top rule to the bottom rule", false, {{500, 100, 500, 300}}, 0},
      {"a divider and a heading's rule ending at it", false, {{500, 100, 500, 300}, {50, 130, 500, 130}}, 0},
      {"a divider as tall as the page crossed by a rule", true, {{500, 50, 500, 950}}, 0},
      {"a column rule below the rules", true, {{500, 320, 500, 500}, {400, 400, 600, 400}}, 0},
      // Column rules drawn one piece per row: the pieces meet at the rules between the rows.
      {"a column rule in a piece per row", true, {{300, 100, 300, 140}, {300, 140, 300, 300}}, 3},
      {"a column rule in a piece per row and per record", true,
       {{300, 100, 300, 140}, {300, 140, 300, 160}, {300, 160, 300, 180}, {300, 180, 300, 300}}, 3},
      {"pieces a little apart", true, {{300, 100, 300, 138}, {300, 141, 300, 300}}, 3},
      {"pieces level with each other at the stroke's width", true, {{300, 100, 300, 140}, {301, 140, 301, 300}}, 3},
      {"pieces far apart", true, {{300, 100, 300, 140}, {300, 150, 300, 300}}, 0},
      {"a column rule in the header only, in two pieces", true, {{300, 100, 300, 120}, {300, 120, 300, 140}}, 0},
      {"a divider in pieces from the top rule to the bottom rule", false,
       {{500, 100, 500, 200}, {500, 200, 500, 300}}, 0},
      {"a divider as tall as the page in pieces", true, {{500, 50, 500, 500}, {500, 500, 500, 950}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextPage page;
    for (float y : {100.f, 140.f, 300.f})  // 85 % of the width
      if (y != 140 || c.header) AddStroke(page, 50, y, 900, y, 1);
    int node = 10;
    for (const auto& [x1, y1, x2, y2] : c.more) AddStroke(page, x1, y1, x2, y2, node++);
    size_t wide = 0;
    for (const CLineObject* l : Extract(page).hori) wide += TL(l).siz.sx > 800;
    EXPECT_EQ(wide, c.kept);
  }
}

TEST(RulingLines, GridLinesAreBlankApartFromTheirRectangle) {
  std::unique_ptr<CLineObject> h(MakeGridLine(10, 20, 100, 1));
  std::unique_ptr<CLineObject> v(MakeGridLine(10, 20, 1, 100));
  EXPECT_TRUE(h->m_tableLine.m_bHori);
  EXPECT_FALSE(v->m_tableLine.m_bHori);
  EXPECT_FLOAT_EQ(h->m_layout.siz.sx, 100);
  EXPECT_FLOAT_EQ(TL(h.get()).siz.sx, 100);
  EXPECT_EQ(h->m_color.m_dAlpha, 0);
  EXPECT_FALSE(h->m_bStroked);
  EXPECT_EQ(h->m_fWidth, 0);
}

TEST(RulingLines, CoverageMarksWholeLinesOrIntervals) {
  CGrid grid;
  grid.m_layout = R(100, 100, 100, 50);
  struct Case {
    float from, to;
    bool consumed;
    std::vector<std::pair<float, float>> covered;
  } cases[] = {
      {0, 300, false, {{100, 200}}},
      {98, 202, true, {}},
      {150, 300, false, {{150, 200}}},
      {0, 150, false, {{100, 150}}},
      {0, 99, false, {}},  // ends before the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::unique_ptr<CLineObject> line(MakeSegment(c.from, 120, c.to, 120));
    line->m_tableLine.m_bHori = true;
    MarkLineCoverage(line.get(), &grid);
    EXPECT_EQ(line->m_bConsumed, c.consumed);
    std::vector<std::pair<float, float>> covered(line->m_lstCovered.begin(), line->m_lstCovered.end());
    EXPECT_EQ(covered, c.covered);
  }
  // Pieces of a merged line are marked with it.
  std::unique_ptr<CLineObject> line(MakeSegment(0, 120, 150, 120)), piece(MakeSegment(150, 120, 300, 120));
  line->m_tableLine.m_bHori = piece->m_tableLine.m_bHori = true;
  line->m_tableLine.m_vecPieces.push_back(piece.get());
  MarkLineCoverage(line.get(), &grid);
  EXPECT_EQ(line->m_lstCovered.front(), std::make_pair(100.0f, 150.0f));
  EXPECT_EQ(piece->m_lstCovered.front(), std::make_pair(150.0f, 200.0f));
}

TEST(RulingLines, CoveredIntervalsStaySortedAndMerged) {
  CLineObject line;
  AddCoveredInterval(&line, 100, 150);
  AddCoveredInterval(&line, 0, 50);
  EXPECT_EQ(line.m_lstCovered.front(), std::make_pair(0.0f, 50.0f));
  AddCoveredInterval(&line, 40, 110);
  ASSERT_EQ(line.m_lstCovered.size(), 1u);
  EXPECT_EQ(line.m_lstCovered.front(), std::make_pair(0.0f, 150.0f));
  AddCoveredInterval(&line, 153, 170);  // less than 4 away joins
  AddCoveredInterval(&line, 200, 210);
  ASSERT_EQ(line.m_lstCovered.size(), 2u);
  EXPECT_EQ(line.m_lstCovered.front(), std::make_pair(0.0f, 170.0f));
  EXPECT_EQ(line.m_lstCovered.back(), std::make_pair(200.0f, 210.0f));
}

}  // namespace
