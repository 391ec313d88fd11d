/*
 * Checks the geometry that layout code rests on: intersecting and joining rectangles, rebuilding
 * the bounds of a tree from its words upwards, measuring text, and ordering flows by sequence
 * number. The trees are built by hand from flows, blocks, lines and words with small round
 * coordinates, so each expected figure can be worked out on paper. Text is measured through a fake
 * function whose call counter outlives a single test, so a test that counts calls has to reset it
 * first.
 */
#include <gtest/gtest.h>

#include "layout/RectHelper.h"
#include "support/FakeMeasure.h"

using namespace nsPDFData;

namespace {

// The last two arguments are a width and a height, not a right and bottom edge.
CLayout R(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// Font, size and text matter only where a word is measured; the other tests read just its
// rectangle or sequence number.
CTextWord* Word(float x, float y, float w, float h, int seq = 0, const wchar_t* text = L"w") {
  auto* word = new CTextWord;
  word->m_layout = R(x, y, w, h);
  word->m_nSeqNum = seq;
  word->m_strText = text;
  word->m_fFontSize = 10;
  word->m_fontNames.m_strName = L"Arial";
  return word;
}

// The rectangles span 0 to 10 and 20 to 30, so the intersection runs from 20 back to 10: a width
// of -10 gives the size of the gap. A margin of 12 turns that into 2, and the left edge stays at
// 20 because only the size grows.
TEST(RectHelper, IntersectionIsUnclampedAndGrowAddsTheMargin) {
  CLayout a = R(0, 0, 10, 10), b = R(20, 0, 10, 10);
  EXPECT_FLOAT_EQ(IntersectRect(a, b).siz.sx, -10);
  EXPECT_FLOAT_EQ(IntersectRectGrow(a, b, 12).siz.sx, 2);
  EXPECT_FLOAT_EQ(IntersectRectGrow(a, b, 12).pos.x, 20);
  CLayout u = UnionRect(a, b);
  EXPECT_FLOAT_EQ(u.pos.x, 0);
  EXPECT_FLOAT_EQ(u.siz.sx, 30);
}

TEST(RectHelper, OverlapAndInsideTests) {
  struct Case {
    const char* what;
    CLayout outer, inner;
    bool overlap, inside, mostly;
  } cases[] = {
      {"shared edge only", R(0, 0, 10, 10), R(10, 0, 10, 10), false, false, false},
      {"same rectangle", R(0, 0, 10, 10), R(0, 0, 10, 10), true, true, true},
      {"9 of 10 high inside", R(0, 0, 100, 20), R(10, 11, 10, 10), true, false, true},
      {"8.9 of 10 high inside", R(0, 0, 100, 20), R(10, 11.1f, 10, 10), true, false, false},
      {"0.1 out to the left", R(0, 0, 100, 20), R(-0.1f, 5, 10, 10), true, false, false},
  };
  // The "mostly" test forgives only some height: 9 of 10 passes and 8.9 does not, while sticking
  // out sideways by 0.1 fails even though 9.9 of 10 is inside.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RectsOverlap(c.outer, c.inner), c.overlap);
    EXPECT_EQ(IsRectInside(c.outer, c.inner), c.inside);
    EXPECT_EQ(IsRectMostlyInside(c.outer, c.inner), c.mostly);
  }
  // The tolerance holds for each side by itself: this one sticks out 1 at the left and 0.5 at the
  // right, both within 1.5. The next sticks out 2 at the left.
  EXPECT_TRUE(IsRectInsideTol(R(0, 0, 10, 10), R(-1, 0, 11.5f, 10), 1.5f));
  EXPECT_FALSE(IsRectInsideTol(R(0, 0, 10, 10), R(-2, 0, 10, 10), 1.5f));
}

TEST(RectHelper, BoundsOfAFlowSkipAnEmptyFirstBlock) {
  CTextLine flow(emFlow);
  auto* empty = new CTextLine(emBlock);
  empty->m_layout = R(0, 0, 0, 0);
  auto* block = new CTextLine(emBlock);
  auto* line = new CTextLine(emLine);
  line->m_lstWords.push_back(Word(100, 200, 50, 12));
  line->m_lstWords.push_back(Word(40, 202, 30, 12));
  block->m_lstChildren.push_back(line);
  flow.m_lstChildren.push_back(empty);
  flow.m_lstChildren.push_back(block);

  // The words span 40 to 150 across and 200 to 214 down, hence 110 by 14. Counting the empty
  // block's zero rectangle would pull the corner to 0, 0.
  CLayout r = UpdateLineBounds(&flow);
  EXPECT_FLOAT_EQ(r.pos.x, 40);
  EXPECT_FLOAT_EQ(r.pos.y, 200);
  EXPECT_FLOAT_EQ(r.siz.sx, 110);
  EXPECT_FLOAT_EQ(r.siz.sy, 14);
  EXPECT_FLOAT_EQ(flow.m_layout.pos.x, 40);
  EXPECT_FLOAT_EQ(block->m_layout.pos.x, 40);  // children are updated too
  EXPECT_FLOAT_EQ(line->m_lstWords.front()->m_layout.pos.x, 40);  // words now left to right
}

TEST(RectHelper, BoundsSortWordsStablyAndLeaveEmptyNodesAlone) {
  CTextLine line(emLine);
  CTextWord* a = Word(50, 0, 10, 10);
  CTextWord* b = Word(10, 0, 10, 10);
  CTextWord* c = Word(50, 0, 5, 10);  // same x as a: keeps its place after a
  line.m_lstWords = {a, b, c};
  UpdateLineBounds(&line);
  std::vector<CTextBase*> order(line.m_lstWords.begin(), line.m_lstWords.end());
  EXPECT_EQ(order, (std::vector<CTextBase*>{b, a, c}));

  CTextLine nothing(emBlock);
  nothing.m_layout = R(1, 2, 3, 4);
  CLayout r = UpdateLineBounds(&nothing);
  // A node with nothing in it reports a negative width, which a caller can tell from a real
  // rectangle; its own layout is not overwritten with that marker.
  EXPECT_TRUE(IsEmptyBounds(r));
  EXPECT_FLOAT_EQ(r.siz.sx, -1);
  EXPECT_FLOAT_EQ(nothing.m_layout.pos.x, 1);  // unchanged

  // A block with an empty table contributes the table's own rectangle.
  CTextLine block(emBlock);
  auto* table = new CLogicTable;
  table->m_layout = R(5, 6, 70, 80);
  block.m_lstChildren.push_back(table);
  r = UpdateLineBounds(&block);
  EXPECT_FLOAT_EQ(r.siz.sy, 80);
  // No measuring function is needed here, since a table's height comes from its rectangle.
  EXPECT_FLOAT_EQ(GetLineTextHeight(table, nullptr), 80);
}

TEST(RectHelper, MeasuringIsCachedPerWord) {
  brisktest::ResetFakeMeasureCalls();
  CTextLine line(emLine);
  CTextWord* w = Word(0, 0, 10, 10, 0, L"abcd");
  line.m_lstWords.push_back(w);
  float width = 0, height = 0;
  GetWordTextSize(w, width, height, brisktest::FakeGetWidthOfString);
  EXPECT_FLOAT_EQ(width, 20);
  EXPECT_FLOAT_EQ(height, 12);
  GetWordTextSize(w, width, height, brisktest::FakeGetWidthOfString);
  GetWordSpaceSize(w, width, height, brisktest::FakeGetWidthOfString);
  EXPECT_FLOAT_EQ(width, 2.5f);
  GetWordSpaceSize(w, width, height, brisktest::FakeGetWidthOfString);
  // Text and space sizes are cached separately: one call for each, and none for the two repeats.
  EXPECT_EQ(brisktest::FakeMeasureCalls(), 2);
  EXPECT_FLOAT_EQ(GetLineTextHeight(&line, brisktest::FakeGetWidthOfString), 12);

  CTextLine noWords(emLine);
  EXPECT_FLOAT_EQ(GetLineTextHeight(&noWords, brisktest::FakeGetWidthOfString), -1);

  // A width of 0 is not a cached value: the word is measured again.
  CTextWord* zero = Word(0, 0, 1, 1);
  zero->m_fontNames.m_strName = L"Zero";
  line.m_lstWords.push_back(zero);
  GetWordTextSize(zero, width, height, brisktest::FakeGetWidthOfString);
  GetWordTextSize(zero, width, height, brisktest::FakeGetWidthOfString);
  // Two more calls for the zero-width word make 4, so the line height above was answered from the
  // cache.
  EXPECT_EQ(brisktest::FakeMeasureCalls(), 4);
}

TEST(RectHelper, SequenceRangesAndFlowOrder) {
  auto makeFlow = [](std::initializer_list<int> seqs) {
    auto* flow = new CTextLine(emFlow);
    auto* block = new CTextLine(emBlock);
    auto* line = new CTextLine(emLine);
    for (int s : seqs) line->m_lstWords.push_back(Word(0, 0, 1, 1, s));
    block->m_lstChildren.push_back(line);
    block->m_lstChildren.push_back(new CTextLine(emLine));  // a line without words is skipped
    flow->m_lstChildren.push_back(block);
    flow->m_lstChildren.push_back(new CTextLine(emBlock));  // so is a block without children
    return flow;
  };
  CTextLine* f1 = makeFlow({4, 9, 2});
  CTextLine* f2 = makeFlow({3});
  int lo = 0, hi = 0;
  GetFlowSeqRange(f1, lo, hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 9);
  // The block version hands back the largest number first, unlike the flow and line versions, so
  // the arguments are swapped.
  GetBlockSeqRange(f1->m_lstChildren.front(), hi, lo);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 9);
  CTextLine empty(emLine);
  GetLineSeqRange(&empty, lo, hi);
  // With no words the range stays inverted, low above high, and the values left from the earlier
  // calls are replaced.
  EXPECT_EQ(lo, 65535);
  EXPECT_EQ(hi, -1);
  // The smallest number in f1 is 2, so comparing minimums would put it first; the order follows
  // the first word instead.
  EXPECT_FALSE(CompareFlowsBySeq(f1, f2));  // first words: 4 vs 3
  EXPECT_TRUE(CompareFlowsBySeq(f2, f1));
  delete f1;
  delete f2;

  std::vector<std::pair<float, int>> recs = {{3, 0}, {1, 1}};
  std::sort(recs.begin(), recs.end(), CompareByFirstValue<std::pair<float, int>>);
  EXPECT_EQ(recs.front().second, 1);
}

}  // namespace
