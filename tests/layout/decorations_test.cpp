/*
 * Checks how strokes and filled rectangles near words become underlines, strike-outs and
 * highlights, and how the used shapes then leave the page's paths. The first tests put a word and
 * some shapes on a page, run the collecting and the applying pass in that order, and read the
 * flags on word and shape. The last ones set m_bConsumed or m_lstCovered by hand and pass the
 * paths to RemoveConsumedShapes. Words are 100 wide and 10 high throughout, so the case values
 * read easily as shares of a word.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/Decorations.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// Runs the decoration pass as the page conversion does.
void Decorate(CTextPage& page, bool skipFills = false) {
  // The applying pass reads the lists that the collecting pass fills, so the order is fixed, and
  // both get the same skipFills.
  std::vector<CPathObject*> lines, rects;
  CollectDecorationShapes(&page, lines, rects, skipFills);
  ApplyTextDecorations(&page, lines, rects, skipFills);
}

// On a word 100 wide, a stroke of 61 underlines and one of exactly 60 does not: the limit itself
// is excluded. An unused stroke must stay unconsumed, because RemoveConsumedShapes takes consumed
// paths away.
TEST(Decorations, UnderlineNeedsMoreThanSixtyPercentOfTheWord) {
  struct Case {
    float length;
    bool underlined;
  } cases[] = {{61, true}, {60, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CTextPage page;
    CTextWord* w = AddWord(page, L"word", 100, 100, 100, 10);
    CPathObject* p = AddStroke(page, 100, 111, 100 + c.length, 111, 1);
    Decorate(page);
    EXPECT_EQ(w->m_bUnderline, c.underlined);
    EXPECT_EQ(w->m_iUnderlineType, c.underlined ? 1 : 0);
    EXPECT_EQ(p->m_bConsumed, c.underlined);
  }
}

TEST(Decorations, HeightOfTheLineDecidesStrikeUnderlineOrNothing) {
  struct Case {
    float y;
    bool strike, underline;
  } cases[] = {
      {105, true, false},     // half the word's height
      {106, false, true},     // 60 % down: below the strike band
      {111.9f, false, true},  // less than 2 below the bottom
      {112, false, false},    // 2 below the bottom
      {101, false, false},    // top fifth of the text line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    CTextPage page;
    CTextWord* w = AddWord(page, L"word", 100, 100, 100, 10);
    // The stroke overhangs the word by 2 on both sides, so its length is always sufficient and
    // only its height decides.
    AddStroke(page, 98, c.y, 202, c.y, 1);
    Decorate(page);
    EXPECT_EQ(w->m_bStrikeOut, c.strike);
    EXPECT_EQ(w->m_iStrikeType, c.strike ? 1 : 0);
    EXPECT_EQ(w->m_bUnderline, c.underline);
  }
}

TEST(Decorations, SecondLineMakesItDoubleAndADashedLineHasItsOwnType) {
  CTextPage page;
  CTextWord* twice = AddWord(page, L"twice", 100, 100, 100, 10);
  CTextWord* dashed = AddWord(page, L"dashed", 100, 200, 100, 10);
  CTextWord* struck = AddWord(page, L"struck", 100, 300, 100, 10);
  // Both strokes, 0.5 and 1.5 below the word, count as underlines. Only the first is red, so a red
  // value of 0 shows that the second one's colour replaced it.
  CPathObject* first = AddStroke(page, 100, 110.5f, 200, 110.5f, 1);
  first->m_vecLines[0]->m_color = Rgb(200, 0, 0);
  AddStroke(page, 100, 111.5f, 200, 111.5f, 2);
  CPathObject* dash = AddStroke(page, 100, 211, 200, 211, 3);
  // The dash style sits on the segment, not on the path, and a single dashed stroke is enough for
  // type 3.
  dash->m_vecLines[0]->m_nDashStyle = 1;
  AddStroke(page, 100, 304, 200, 304, 4);
  AddStroke(page, 100, 305, 200, 305, 5);
  Decorate(page);
  EXPECT_TRUE(twice->m_bUnderline);
  EXPECT_EQ(twice->m_iUnderlineType, 2);
  EXPECT_EQ(twice->m_underlineColor.m_dRed, 0);  // the last line's colour
  EXPECT_TRUE(dashed->m_bUnderline);
  EXPECT_EQ(dashed->m_iUnderlineType, 3);
  EXPECT_EQ(struck->m_iStrikeType, 2);
  EXPECT_FALSE(struck->m_bUnderline);
}

// The stroke starts at x 100, on a vertical rule at x 100 that runs from y 80 to 130, so it is
// dropped while collecting and never reaches the applying pass.
TEST(Decorations, ALineStartingOnAVerticalRuleIsNoCandidate) {
  CTextPage page;
  CTextWord* w = AddWord(page, L"cell", 100, 100, 100, 10);
  AddStroke(page, 100, 80, 100, 130, 1);  // a table edge
  CPathObject* edge = AddStroke(page, 100, 111, 200, 111, 2);
  std::vector<CPathObject*> lines, rects;
  CollectDecorationShapes(&page, lines, rects, false);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), edge), 0);
  ApplyTextDecorations(&page, lines, rects, false);
  EXPECT_FALSE(w->m_bUnderline);

  // Same word and stroke, but the rule is 60 left of the stroke's start: crossing the same height
  // alone does not disqualify a stroke.
  CTextPage far;
  CTextWord* w2 = AddWord(far, L"text", 100, 100, 100, 10);
  AddStroke(far, 40, 80, 40, 130, 1);  // a rule elsewhere at the same height
  AddStroke(far, 100, 111, 200, 111, 2);
  Decorate(far);
  EXPECT_TRUE(w2->m_bUnderline);
}

// For a word 10 high the height limit is 12.5, itself excluded. One channel below 240 is enough to
// count as a colour, here blue at 200.
TEST(Decorations, HighlightNeedsAColourAndAFittingHeight) {
  struct Case {
    CColor fill;
    float height;
    bool highlighted;
  } cases[] = {
      {Rgb(255, 255, 200), 12, true},
      {Rgb(255, 255, 240), 12, false},    // red, green and blue all at 240 or more
      {Rgb(255, 255, 200), 12.4f, true},  // less than 1.25 times the word
      {Rgb(255, 255, 200), 12.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CTextPage page;
    CTextWord* w = AddWord(page, L"marked", 100, 100, 100, 10);
    CPathObject* rect = AddFilledRect(page, 98, 99, 104, c.height, c.fill, 1);
    Decorate(page);
    EXPECT_EQ(w->m_bHighlight, c.highlighted);
    EXPECT_EQ(rect->m_bConsumed, c.highlighted);
    if (c.highlighted) {
      EXPECT_EQ(w->m_highlightColor.m_dBlue, 200);
    }
  }
}

// Fill and height would pass the limits of the highlight test above, so the unset flag comes from
// skipFills alone.
TEST(Decorations, SkippingFillsCollectsNoRectangles) {
  CTextPage page;
  CTextWord* w = AddWord(page, L"marked", 100, 100, 100, 10);
  AddFilledRect(page, 98, 99, 104, 12, Rgb(255, 255, 0), 1);
  std::vector<CPathObject*> lines, rects;
  CollectDecorationShapes(&page, lines, rects, true);
  EXPECT_TRUE(rects.empty());
  ApplyTextDecorations(&page, lines, rects, true);
  EXPECT_FALSE(w->m_bHighlight);
}

// Despite the name, a box of 50 by 20 passes. It fails when it is too small (5 by 5), when one
// side is a curve, or when opposite sides differ in length, here 50 against 40.
TEST(Decorations, ThinRectangleShapes) {
  CTextPage page;
  CPathObject* box = AddFilledRect(page, 0, 0, 50, 20, Rgb(0, 0, 0), 1);
  EXPECT_TRUE(IsThinRectangle(box));
  CPathObject* tiny = AddFilledRect(page, 0, 0, 5, 5, Rgb(0, 0, 0), 2);
  EXPECT_FALSE(IsThinRectangle(tiny));
  CPathObject* curved = AddFilledRect(page, 0, 0, 50, 20, Rgb(0, 0, 0), 3);
  curved->m_vecLines[2]->m_bCurve = true;
  EXPECT_FALSE(IsThinRectangle(curved));
  CPathObject* skewed = AddFilledRect(page, 0, 0, 50, 20, Rgb(0, 0, 0), 4);
  skewed->m_vecLines[2]->m_layout.siz.sx = 40;  // opposite sides differ by 10
  EXPECT_FALSE(IsThinRectangle(skewed));
}

// A horizontal or vertical one-segment path from `from` to `to` along its axis, at 10 across.
CPathObject* AxisPath(bool hori, float from, float to, int node) {
  // The caller owns the new path. With from greater than to, the segment is drawn backwards along
  // its axis.
  auto* p = new CPathObject;
  p->m_bFilled = false;
  CLineObject* s = hori ? MakeSegment(from, 10, to, 10) : MakeSegment(10, from, 10, to);
  s->m_tableLine.m_bHori = hori;
  s->m_nNodeNum = node;  // as the ruling-line extraction sets it
  p->m_vecLines.push_back(s);
  p->m_layout = s->m_layout;
  p->m_nNodeNum = node;
  return p;
}

struct Span {
  float from, to;
};

// The span along the axis of every remaining segment, with a check that end points and box agree.
std::vector<Span> Spans(const std::vector<CPathObject*>& paths, bool hori) {
  std::vector<Span> out;
  for (const CPathObject* p : paths)
    for (const CLineObject* s : p->m_vecLines) {
      // A segment drawn backwards has its start point at the far end, hence the min and max when
      // comparing with the box.
      float a = hori ? s->m_ptStart.x : s->m_ptStart.y, b = hori ? s->m_ptEnd.x : s->m_ptEnd.y;
      float boxStart = hori ? s->m_layout.pos.x : s->m_layout.pos.y;
      float boxLen = hori ? s->m_layout.siz.sx : s->m_layout.siz.sy;
      EXPECT_FLOAT_EQ(std::min(a, b), boxStart);
      EXPECT_FLOAT_EQ(std::max(a, b), boxStart + boxLen);
      // Two separate pieces in one path could not both start where the path's box starts, so a
      // segment cut in two has to become two paths, each with its own box.
      EXPECT_FLOAT_EQ(hori ? p->m_layout.pos.x : p->m_layout.pos.y, boxStart);
      out.push_back({boxStart, boxStart + boxLen});
    }
  std::sort(out.begin(), out.end(), [](const Span& x, const Span& y) { return x.from < y.from; });
  return out;
}

// Each path runs from 50 to 300 and loses its covered intervals: with 60 to 80 and 150 to 200
// covered, 50 to 60, 80 to 150 and 200 to 300 remain.
TEST(Decorations, TrimmingUsedIntervalsWorksInBothDrawingDirections) {
  struct Case {
    const char* what;
    std::vector<Span> covered;
    std::vector<Span> left;
  } cases[] = {
      {"inside", {{100, 200}}, {{50, 100}, {200, 300}}},
      {"at the start", {{50, 120}}, {{120, 300}}},
      {"at the end", {{250, 300}}, {{50, 250}}},
      {"two inside", {{60, 80}, {150, 200}}, {{50, 60}, {80, 150}, {200, 300}}},
      {"the whole", {{50, 300}}, {}},
  };
  for (bool hori : {true, false})
    for (bool reversed : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (hori ? " horizontal" : " vertical") + (reversed ? " reversed" : ""));
        std::vector<CPathObject*> paths{reversed ? AxisPath(hori, 300, 50, 7) : AxisPath(hori, 50, 300, 7)};
        // Covered intervals run from low to high even on a reversed segment, so the cutting cannot
        // rely on m_ptStart being the lower end.
        for (const Span& s : c.covered) paths[0]->m_vecLines[0]->m_lstCovered.push_back({s.from, s.to});
        std::vector<CConsumedNode> consumed;
        RemoveConsumedShapes(paths, consumed);
        std::vector<Span> left = Spans(paths, hori);
        ASSERT_EQ(left.size(), c.left.size());
        for (size_t i = 0; i < left.size(); ++i) {
          EXPECT_FLOAT_EQ(left[i].from, c.left[i].from);
          EXPECT_FLOAT_EQ(left[i].to, c.left[i].to);
        }
        for (const CPathObject* p : paths) EXPECT_EQ(p->m_nNodeNum, 7);
        ASSERT_EQ(consumed.size(), 1u);  // the node is registered once, with the path's first box
        EXPECT_EQ(consumed[0].m_nNodeNum, 7);
        EXPECT_FLOAT_EQ(hori ? consumed[0].m_layout.siz.sx : consumed[0].m_layout.siz.sy, 250);
        // No page owns these paths, so the test frees what the call left in the vector.
        for (CPathObject* p : paths) delete p;
      }
}

// Node 5 is consumed as a whole, node 6 not at all, node 8 on three of its four sides and node 9
// on all four. Nodes 6 and 8 stay; 5, 8 and 9 are registered in path order, once each however many
// sides were used.
TEST(Decorations, ConsumedPathsAndSegmentsLeaveAndAreRegisteredOnce) {
  CTextPage page;
  CPathObject* used = AddStroke(page, 0, 10, 100, 10, 5);
  used->m_bConsumed = true;
  AddStroke(page, 0, 20, 100, 20, 6);
  CPathObject* box = AddFilledRect(page, 0, 30, 100, 20, Rgb(0, 0, 0), 8);
  for (int i : {0, 1, 2}) box->m_vecLines[i]->m_bConsumed = true;
  CPathObject* gone = AddFilledRect(page, 0, 60, 100, 20, Rgb(0, 0, 0), 9);
  // Only the sides are flagged, not the path itself: a path left without segments has to go as
  // well.
  for (CLineObject* s : gone->m_vecLines) s->m_bConsumed = true;
  std::vector<CConsumedNode> consumed;
  RemoveConsumedShapes(page.m_vecPaths, consumed);
  ASSERT_EQ(page.m_vecPaths.size(), 2u);
  EXPECT_EQ(page.m_vecPaths[0]->m_nNodeNum, 6);
  EXPECT_EQ(page.m_vecPaths[1], box);
  ASSERT_EQ(box->m_vecLines.size(), 1u);  // the left side is left, and the box shrinks to it
  EXPECT_FLOAT_EQ(box->m_layout.pos.x, 0);
  EXPECT_FLOAT_EQ(box->m_layout.siz.sx, 0);
  EXPECT_FLOAT_EQ(box->m_layout.siz.sy, 20);
  ASSERT_EQ(consumed.size(), 3u);
  EXPECT_EQ(consumed[0].m_nNodeNum, 5);
  EXPECT_EQ(consumed[1].m_nNodeNum, 8);
  EXPECT_EQ(consumed[2].m_nNodeNum, 9);
  EXPECT_FLOAT_EQ(consumed[1].m_layout.pos.y, 30);
}

}  // namespace
