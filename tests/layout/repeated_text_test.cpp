/*
 * Checks how two text lines or flows drawn over each other are merged, and how one flow's text is
 * found inside another. Small helpers build words, lines and flow-block-line trees on the heap; a
 * test hands two of them to the merge and then inspects texts, rectangles and sequence numbers.
 * The merge's third argument decides the fate of a dropped word: 0 destroys it, while -2 is
 * written to its m_nSeqNum and leaves the word for the test to delete.
 */
#include <gtest/gtest.h>

#include "Common/BaseData/TableData.h"
#include "layout/RepeatedText.h"

using namespace nsPDFData;

namespace {

// Each word sits at y 100 with height 12, so x and width alone decide whether two words overlap.
CTextWord* Word(const wchar_t* text, float x, float w, int seq = 0) {
  auto* word = new CTextWord;
  word->m_strText = text;
  word->m_layout = {{x, 100}, {w, 12}};
  word->m_nSeqNum = seq;
  return word;
}

CTextLine* Line(std::initializer_list<CTextWord*> words) {
  auto* line = new CTextLine(emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  // The first word seeds the box and the loop widens it; an empty list keeps a default CLayout.
  CLayout r = words.size() ? (*words.begin())->m_layout : CLayout{};
  for (CTextWord* w : words) {
    float l = std::min(r.pos.x, w->m_layout.pos.x);
    // The right edge has to be taken before r.pos.x moves, because the old width counts from the
    // old left edge. Words at 0..40 and 45..65 give a line of 0..65.
    float rt = std::max(r.pos.x + r.siz.sx, w->m_layout.pos.x + w->m_layout.siz.sx);
    r.pos.x = l;
    r.siz.sx = rt - l;
  }
  line->m_layout = r;
  return line;
}

// Flow and block get no rectangle here, so the widths of 65 checked after MergeOverlappingFlows
// are the merge's own work.
CTextLine* Flow(CTextLine* first) {
  auto* flow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  block->m_lstChildren.push_back(first);
  flow->m_lstChildren.push_back(block);
  return flow;
}

std::vector<std::wstring> Texts(const CTextLine* line) {
  std::vector<std::wstring> out;
  for (const CTextBase* w : line->m_lstWords) out.push_back(static_cast<const CTextWord*>(w)->m_strText);
  return out;
}

TEST(RepeatedText, ShiftedCopyKeepsOneWordCoveringBoth) {
  CTextLine* a = Line({Word(L"Total", 100, 30)});
  CTextLine* b = Line({Word(L"Total", 100.5f, 30)});
  ASSERT_TRUE(MergeOverlappingLines(a, b, 0));  // the dropped copy is destroyed (ASan checks)
  EXPECT_EQ(Texts(a), std::vector<std::wstring>{L"Total"});
  EXPECT_TRUE(b->m_lstWords.empty());
  EXPECT_FLOAT_EQ(a->m_layout.pos.x, 100);
  EXPECT_FLOAT_EQ(b->m_layout.pos.x, 100.5f);  // line2's rectangle is unchanged
  delete a;
  delete b;
}

TEST(RepeatedText, ContainedFragmentIsDroppedAndMarkedWhenAsked) {
  CTextWord* phrase = Word(L"Grand total", 100, 60, 3);
  // Spans 135..160 and so lies wholly inside the phrase's 100..160.
  CTextWord* tail = Word(L"total", 135, 25, 8);
  CTextLine* a = Line({phrase});
  CTextLine* b = Line({tail});
  ASSERT_TRUE(MergeOverlappingLines(a, b, -2));
  EXPECT_EQ(Texts(a), std::vector<std::wstring>{L"Grand total"});
  EXPECT_EQ(tail->m_nSeqNum, -2);  // marked, still alive: the caller owns it
  delete tail;
  delete a;
  delete b;
}

TEST(RepeatedText, UnrelatedOverlapFailsAndChangesNothing) {
  // A third word that would be dropped before the failing pair: it must survive the failed merge.
  CTextWord* x1 = Word(L"abc", 100, 20, 1);
  CTextWord* x2 = Word(L"abc", 100.2f, 20, 2);
  CTextWord* y1 = Word(L"first", 115, 20, 3);
  // y1 covers 115..135 and y2 118..138: they share 17 of 20 points but differ in text, so neither
  // can stand for the other.
  CTextWord* y2 = Word(L"other", 118, 20, 4);
  CTextLine* a = Line({x1, y1});
  CTextLine* b = Line({x2, y2});
  EXPECT_FALSE(MergeOverlappingLines(a, b, -2));
  EXPECT_EQ(Texts(a), (std::vector<std::wstring>{L"abc", L"first"}));
  EXPECT_EQ(Texts(b), (std::vector<std::wstring>{L"abc", L"other"}));
  EXPECT_EQ(x2->m_nSeqNum, 2);  // not marked
  EXPECT_FALSE(MergeOverlappingLines(a, b, 0));  // and with destruction asked: nothing freed (ASan)
  EXPECT_EQ(Texts(b), (std::vector<std::wstring>{L"abc", L"other"}));
  delete a;
  delete b;
}

TEST(RepeatedText, WordsOutsideTheWindowAllEndUpInLineOneSorted) {
  CTextLine* a = Line({Word(L"left", 0, 40), Word(L"mid", 45, 20)});
  CTextLine* b = Line({Word(L"far", 60, 50)});  // lines overlap 60..65, words do not
  // Line() has already measured the word, so moving it afterwards leaves the line's box at 60..110
  // while the word is at 70..120.
  b->m_lstWords.front()->m_layout.pos.x = 70;
  b->m_layout.pos.x = 60;
  ASSERT_TRUE(MergeOverlappingLines(a, b, 0));
  EXPECT_EQ(Texts(a), (std::vector<std::wstring>{L"left", L"mid", L"far"}));
  EXPECT_TRUE(b->m_lstWords.empty());
  delete a;
  delete b;
}

TEST(RepeatedText, LightOverlapCutsTheRepeatedCharacter) {
  // "Hello" ends with the "o" that "oworld" starts with, and they overlap by 2 points.
  CTextWord* p = Word(L"Hello", 100, 30);
  CTextWord* q = Word(L"oworld", 128, 40);
  CTextLine* a = Line({p});
  CTextLine* b = Line({q});
  ASSERT_TRUE(MergeOverlappingLines(a, b, 0));
  EXPECT_EQ(Texts(a), (std::vector<std::wstring>{L"Hell", L"oworld"}));
  // p now ends where q starts: 128 - 100 = 28, down from 30.
  EXPECT_FLOAT_EQ(p->m_layout.siz.sx, 28);
  delete a;
  delete b;
}

TEST(RepeatedText, TablesNeverMerge) {
  CLogicTable t1, t2;
  // Identical rectangles, so a lack of overlap cannot be what makes the merge refuse.
  t1.m_layout = t2.m_layout = {{0, 0}, {10, 10}};
  EXPECT_FALSE(MergeOverlappingLines(&t1, &t2, 0));
}

TEST(RepeatedText, FlowContainment) {
  CTextLine* full = Flow(Line({Word(L"Annual", 0, 30), Word(L"report", 35, 30)}));
  CTextLine* part = Flow(Line({Word(L"report", 35, 30)}));
  CTextLine* empty = Flow(Line({}));
  auto* tableFlow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  block->m_lstChildren.push_back(new CLogicTable);
  tableFlow->m_lstChildren.push_back(block);

  // The third argument is an output. Before the first two calls it is preset to the opposite of
  // the expected answer, so that a missing write shows.
  bool first = true;
  EXPECT_TRUE(IsFlowTextContained(full, part, first));
  EXPECT_FALSE(first);  // flowB is the contained one
  first = false;
  EXPECT_TRUE(IsFlowTextContained(part, full, first));
  EXPECT_TRUE(first);
  EXPECT_TRUE(IsFlowTextContained(empty, full, first));
  EXPECT_TRUE(first);  // the empty first line is the contained one
  first = true;
  EXPECT_FALSE(IsFlowTextContained(full, tableFlow, first));
  EXPECT_TRUE(first);  // not written

  CTextLine* dup = Flow(Line({Word(L"Annual", 0.4f, 30), Word(L"report", 35.4f, 30)}));
  ASSERT_TRUE(MergeOverlappingFlows(full, dup, 0));
  EXPECT_FLOAT_EQ(full->m_layout.siz.sx, 65);
  EXPECT_FLOAT_EQ(static_cast<CTextLine*>(full->m_lstChildren.front())->m_layout.siz.sx, 65);
  for (CTextLine* f : {full, part, empty, tableFlow, dup}) delete f;
}

}  // namespace
