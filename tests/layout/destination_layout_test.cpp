/*
 * Runs the layout step for each destination on one crowded page and checks what must hold
 * afterwards: finite numbers, no lost words, and paragraphs only where the destination calls for
 * them. Capture builds a fresh page for each run, because the step changes the page and takes the
 * table out of its grid. The word-collecting helpers that the loss check relies on get a small
 * test of their own at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PageBuilder.h"
#include "layout/DestinationLayout.h"
#include "layout/PageWords.h"

using namespace pagebuild;

namespace {

const int kDestinations[] = {emDestWord, emDestPowerPoint, emDestExcel, emDestEpub, emDestDoc,
                             emDestPages, emDestNumbers,   emDestKeynote};

// Places the words from left to right with a gap of a quarter of the font size, 2.5 at size 10.
// The counter is passed by reference, so successive lines continue the drawing order.
CTextLine* TextLine(float y, std::initializer_list<const wchar_t*> texts, float x, int& seq, const std::wstring& font,
                    float size = 10) {
  auto* line = new CTextLine(emLine);
  for (const wchar_t* t : texts) {
    CTextWord* w = FW(t, x, y, size, seq++, font);
    line->m_lstWords.push_back(w);
    x += w->m_layout.siz.sx + 0.25f * size;
  }
  UpdateLineBounds(line);
  return line;
}

// A captured page with most of what the passes meet: a title, two columns of text drawn column by
// column, a line drawn twice, a line drawn in two fragments, an initial letter, a position jump, a
// table with text in a cell (through its grid), a rotated text box and a footer.
struct CapturedPage {
  // The page keeps a plain pointer to this grid. Members are destroyed in reverse order, so
  // declaring the grid first lets it outlive the page.
  std::unique_ptr<CGrid> grid;
  std::unique_ptr<CTextPage> page;
};

CapturedPage Capture(const std::wstring& font, GetWidthFunc measure = brisktest::FakeGetWidthOfString) {
  CapturedPage c;
  c.page.reset(Page(600, 800, measure));
  c.grid = std::make_unique<CGrid>();
  int seq = 0;
  auto add = [&](CTextLine* line) { c.page->m_lstObjects.push_back(LineFlow(line)); };
  add(TextLine(40, {L"Annual", L"report"}, 200, seq, font, 20));
  add(Line({FW(L"W", 75, 70, 40, seq++, font)}));
  for (int i = 0; i < 6; ++i) add(TextLine(72 + 14 * i, {L"left", L"column", L"text", L"goes", L"here"}, 100, seq, font));
  for (int i = 0; i < 6; ++i) add(TextLine(72 + 14 * i, {L"right", L"column", L"words", L"follow"}, 320, seq, font));
  add(TextLine(200, {L"twice", L"drawn"}, 100, seq, font));
  // Stepping back by two gives the second copy the same sequence numbers as the first; it is also
  // shifted by 0.3 and 0.4.
  seq -= 2;
  add(TextLine(200.4f, {L"twice", L"drawn"}, 100.3f, seq, font));
  add(TextLine(220, {L"frag"}, 100, seq, font));
  add(TextLine(220, {L"ment", L"joined"}, 122, seq, font));
  add(TextLine(240, {L"Name", L"Value"}, 100, seq, font));
  // Goes from the last flow through its block to the line and moves "Value" to x 400. The move
  // makes the boxes stale, so the line is updated first and then the flow around it.
  CTextLine* jump = AsLine(Children(Children(c.page->m_lstObjects.back())[0])[0]);
  static_cast<CTextWord*>(jump->m_lstWords.back())->m_layout.pos.x = 400;
  UpdateLineBounds(jump);
  UpdateLineBounds(c.page->m_lstObjects.back());
  add(TextLine(760, {L"Page", L"1"}, 280, seq, font));
  int cellSeq = 500;
  // The table hangs on the grid only and is in none of the page's flows, so its two words reach
  // the page only if a pass places it.
  c.grid->m_pLogicTable = Table(R(100, 400, 300, 100), {TextLine(410, {L"cell", L"text"}, 110, cellSeq, font)});
  c.page->m_vecTableGrids.push_back(c.grid.get());
  int boxSeq = 900;
  AddTextBoxForTest(c.page.get(), TextLine(600, {L"sideways"}, 20, boxSeq, font), 90);
  return c;
}

void CheckFinite(const CLayout& r, const char* what) {
  EXPECT_TRUE(std::isfinite(r.pos.x) && std::isfinite(r.pos.y) && std::isfinite(r.siz.sx) && std::isfinite(r.siz.sy))
      << what;
}

void CheckFinite(const CTextBase* node) {
  // A cell may have no content, so null ends the recursion here.
  if (!node) return;
  CheckFinite(node->m_layout, "layout");
  if (const auto* w = dynamic_cast<const CTextWord*>(node)) {
    for (float v : {w->m_fCharSpacing, w->m_fCharSpacingAlt, w->m_fJumpPos, w->m_fTextWidth, w->m_fTextHeight,
                    w->m_fSpaceWidth, w->m_fSpaceHeight})
      EXPECT_TRUE(std::isfinite(v)) << "word value";
    // Zero is finite and would slip through the checks above, so the scale is tested separately.
    EXPECT_GT(w->m_iCharScale, 0);
    return;
  }
  const auto* l = dynamic_cast<const CTextLine*>(node);
  if (!l) return;
  CheckFinite(l->m_textLayout, "text frame");
  for (float v : {l->m_fLineHeight, l->m_fSpaceBefore, l->m_fSpaceAfter, l->m_fLeftIndent, l->m_fRightIndent,
                  l->m_fFirstLineIndent, l->m_fTextRight, l->m_fLineSpacing, l->m_fMaxFontSize})
    EXPECT_TRUE(std::isfinite(v)) << "container value";
  for (const CTextBase* w : l->m_lstWords) CheckFinite(w);
  for (const CTextBase* c : l->m_lstChildren) CheckFinite(c);
  // Cells are not among the words or children walked above, so a table's content needs its own
  // loop.
  if (const auto* t = dynamic_cast<const CLogicTable*>(node))
    for (const CLogicUnitCell* cell : t->m_vecLogicCells) CheckFinite(cell->m_pContent);
}

TEST(RunLayoutStep, MeasurerReturningZeroLeavesNoNanOrInfinity) {
  for (int dest : kDestinations) {
    SCOPED_TRACE(dest);
    CapturedPage c = Capture(L"Zero");
    RunLayoutStep(c.page.get(), dest, 1);
    for (const CTextBase* n : c.page->m_lstObjects) CheckFinite(n);
    // Text boxes are kept outside m_lstObjects, so the loop above does not reach them.
    for (const CTextBoxItem* item : c.page->m_vecTextBoxes) {
      CheckFinite(item->m_layout, "text box");
      CheckFinite(item->m_pText);
    }
  }
}

TEST(RunLayoutStep, EveryDestinationKeepsEveryWord) {
  for (int dest : kDestinations) {
    SCOPED_TRACE(dest);
    CapturedPage c = Capture(L"Arial");
    std::vector<std::wstring> before = CollectPageWords(c.page.get());
    // The list was taken before the run, when the table was still only in its grid, so its words
    // are added by hand.
    if (dest != emDestEpub) {  // a table reaches the page through its grid (the e-book pass places none)
      before.push_back(L"cell");
      before.push_back(L"text");
    }
    RunLayoutStep(c.page.get(), dest, 2);
    EXPECT_EQ(FindLostWords(before, c.page.get()), std::vector<std::wstring>{});
    // The captured page has 69 words besides the table's two, so the bound leaves some slack.
    EXPECT_GE(CountPageWords(c.page.get()), 60u);
    if (dest != emDestEpub) {
      // Placing the table must also empty the page's grid list and clear the grid's pointer to it.
      EXPECT_TRUE(c.page->m_vecTableGrids.empty());
      EXPECT_EQ(c.grid->m_pLogicTable, nullptr);
    }
  }
}

// Word with option 0, Doc with option 3 and the unlisted destination 8 must leave the page alone.
// The grid still being listed shows that no table was placed.
TEST(RunLayoutStep, WordWithoutALayoutOptionAndUnknownDestinationsRunNothing) {
  for (auto [dest, option] : {std::pair<int, int>{emDestWord, 0}, {emDestDoc, 3}, {8, 1}}) {
    CapturedPage c = Capture(L"Arial");
    const size_t flows = c.page->m_lstObjects.size();
    RunLayoutStep(c.page.get(), dest, option);
    EXPECT_EQ(c.page->m_lstObjects.size(), flows);
    EXPECT_EQ(c.page->m_vecTableGrids.size(), 1u);
  }
}

TEST(RunLayoutStep, PagesAndSlidesBuildParagraphsSpreadsheetsDoNot) {
  struct Case {
    int dest;
    bool paragraphs;
  } cases[] = {{emDestWord, true}, {emDestPowerPoint, true}, {emDestPages, true}, {emDestEpub, true},
               {emDestExcel, false}, {emDestNumbers, false}, {emDestKeynote, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dest);
    CapturedPage c = Capture(L"Arial");
    // Option 1 matters for Word, which does nothing with option 0.
    RunLayoutStep(c.page.get(), k.dest, 1);
    bool sawParagraph = false;
    // Paragraphs are looked for at the third level only, below flow and block; text boxes are not
    // searched.
    for (CTextBase* f : c.page->m_lstObjects)
      for (CTextBase* b : Children(f))
        for (CTextBase* p : Children(b)) sawParagraph |= p->m_type == emParagraph;
    EXPECT_EQ(sawParagraph, k.paragraphs);
  }
}

// "two words" is a single word object but counts as two, split at the space. Flows come first in
// list order, cells included, and text boxes last.
TEST(PageWords, CountsWordsOfFlowsCellsAndTextBoxes) {
  std::unique_ptr<CTextPage> page(Page());
  page->m_lstObjects.push_back(LineFlow(Line({FW(L"two words", 0, 0), FW(L"three", 60, 0)})));
  page->m_lstObjects.push_back(Flow({Block({Table(R(0, 50, 100, 50), {Line({FW(L"cell", 0, 60)})})})}));
  AddTextBoxForTest(page.get(), Line({FW(L"boxed", 0, 200)}));
  EXPECT_EQ(CollectPageWords(page.get()), (std::vector<std::wstring>{L"two", L"words", L"three", L"cell", L"boxed"}));
  EXPECT_EQ(CountPageWords(page.get()), 5u);
  EXPECT_EQ(FindLostWords({L"three", L"boxed", L"gone"}, page.get()), std::vector<std::wstring>{L"gone"});
}

}  // namespace
