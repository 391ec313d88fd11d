/*
 * Checks how text fragments that were drawn separately end up on one line of a page. A test builds
 * a page from flows of one line each, runs one merge over it, then reads the surviving flows from
 * m_lstObjects and the lines taken out of the text from m_vecTextBoxes. Position, height, type
 * size and drawing number, the last figure given to a word, decide the outcome. MergeLineFlows can
 * turn a line into a text box, while the MergeHtmlLineFlows cases expect none. AlignRepeatedFlows
 * is also tried alone on two flows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/LineJoin.h"

using namespace pagebuild;

namespace {

// The flows enter m_lstObjects in the order given. That order is independent of the drawing
// numbers inside the words, so a test can set the two against each other.
std::unique_ptr<CTextPage> PageOf(std::initializer_list<CTextLine*> flows) {
  std::unique_ptr<CTextPage> page(Page());
  for (CTextLine* f : flows) page->m_lstObjects.push_back(f);
  return page;
}

// The first word ends at 125 and the second starts at 128, so a blank is read between them. The
// joined flow runs from 100 to 153, which gives the width of 53.
TEST(MergeLineFlows, ConsecutiveFragmentsOfOneRowAreJoinedLeftToRight) {
  // The left fragment was drawn first (it has the smaller number).
  auto page = PageOf({LineFlow(Line({W(L"Hello", 100, 100, 25, 12, 10, 4)})),
                      LineFlow(Line({W(L"world", 128, 100, 25, 12, 10, 5)}))});
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"Hello world"});
  EXPECT_FLOAT_EQ(page->m_lstObjects.front()->m_layout.siz.sx, 53);
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
}

// Drawing number 2 belongs to a word 300 points further down, so numbers 1 and 3 do not follow
// each other. The two fragments have the same boxes as in the test above; only the numbering keeps
// them apart.
TEST(MergeLineFlows, FragmentsWithAnotherFragmentDrawnBetweenStayApart) {
  auto page = PageOf({LineFlow(Line({W(L"Hello", 100, 100, 25, 12, 10, 1)})),
                      LineFlow(Line({W(L"world", 128, 100, 25, 12, 10, 3)})),
                      LineFlow(Line({W(L"elsewhere", 100, 400, 45, 12, 10, 2)}))});
  MergeLineFlows(page.get());
  EXPECT_EQ(page->m_lstObjects.size(), 3u);
}

// A 40-pt capital beside 10-pt text. At 95 percent vertical overlap (of the smaller height) or less
// the initial-letter rule takes the capital out as a text box; above that the continuation rule
// applies, and with a height ratio under 2.5 it joins the two lines.
TEST(MergeLineFlows, InitialLetterBecomesATextBoxUpToNinetyFivePercentOverlap) {
  // The capital spans 100 to 144 and the text is 20 tall. A text top of 126 leaves 18 of 20 points
  // inside the capital (90 percent), 125 leaves 19 (95) and 124.5 leaves 19.5 (97.5). The middle
  // case pins the limit itself to the text box side. The height ratio stays 44 / 20 = 2.2
  // throughout.
  struct Case {
    const char* what;
    float textTop;
    bool textBox;
  } cases[] = {
      {"90 percent", 126, true},
      {"exactly 95 percent", 125, true},
      {"97.5 percent", 124.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = PageOf({LineFlow(Line({W(L"T", 50, 100, 20, 44, 40, 0)})),
                        LineFlow(Line({W(L"he", 75, c.textTop, 12, 20, 10, 1), W(L"story", 90, c.textTop, 25, 20, 10, 2)}))});
    MergeLineFlows(page.get());
    ASSERT_EQ(page->m_lstObjects.size(), 1u);
    if (c.textBox) {
      // Must stop the test when it fails, because the next lines index the first box.
      ASSERT_EQ(page->m_vecTextBoxes.size(), 1u);
      EXPECT_EQ(Text(page->m_vecTextBoxes[0]->m_pText), L"T");
      // The box holds the bare line, without the flow and block that were wrapped around it.
      EXPECT_EQ(page->m_vecTextBoxes[0]->m_pText->m_type, emLine);
      EXPECT_FLOAT_EQ(page->m_vecTextBoxes[0]->m_layout.siz.sy, 44);
      EXPECT_EQ(page->m_vecTextBoxes[0]->m_iAngle, 0);
      EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"he story"});
    } else {
      EXPECT_TRUE(page->m_vecTextBoxes.empty());
      EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"T he story"});
    }
  }
}

// The numbers 0 and 7 are not consecutive, yet the word joins: it lies 5 points after the
// heading's end and 10 of its 11 points of height fall within the heading's. The joined box is the
// union of both, 50 to 129 across and 100 to 125 down, hence 79 by 25.
TEST(MergeLineFlows, SmallWordAfterAHeadingJoinsTheHeadingLine) {
  auto page = PageOf({LineFlow(Line({W(L"Header", 50, 100, 60, 24, 20, 0)})),
                      LineFlow(Line({W(L"abc", 115, 114, 14, 11, 9, 7)}))});
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  CTextBase* flow = page->m_lstObjects.front();
  EXPECT_EQ(LineTexts(flow), std::vector<std::wstring>{L"Header abc"});
  EXPECT_FLOAT_EQ(flow->m_layout.siz.sx, 79);
  EXPECT_FLOAT_EQ(flow->m_layout.siz.sy, 25);
}

// "(NH" in 9-point type with its "4" in 5-point type set so low that its box clears the letters' box
// (a chemistry text's NH4+): the subscript goes on the line it ends, in Word and in the e-book. Each
// case changes one thing from the first.
TEST(MergeLineFlows, ASubscriptsFiguresJoinTheLineTheyEnd) {
  // The letters' box ends at 115 across and at 108.35 down, and their drawing number is 1. Tops of
  // 108.4, 109.35 and 110.35 therefore lie 0.05, 1 and 2 points below it, and the accepted
  // distance ends somewhere between the last two. The superscript's box ends at 100, where the
  // letters begin.
  struct Case {
    const char* what;
    float x, y, h, size;  // the script's box and type size
    int seq;
    const wchar_t* text;
    bool joined;
  } cases[] = {
      {"a subscript just below the letters' box", 115, 108.4f, 4.6f, 5, 2, L"4", true},
      {"a subscript a point under the letters' box", 115, 109.35f, 4.6f, 5, 2, L"4", true},
      {"two figures", 115, 108.4f, 4.6f, 5, 2, L"12", true},
      {"two points under it", 115, 110.35f, 4.6f, 5, 2, L"4", false},
      {"a superscript just above it", 115, 95.4f, 4.6f, 5, 2, L"4", false},
      {"a letter (a formula's index)", 115, 108.4f, 4.6f, 5, 2, L"x", false},
      {"not drawn right after the line", 115, 108.4f, 4.6f, 5, 3, L"4", false},
      {"a blank's width after the line's end", 117.5f, 108.4f, 4.6f, 5, 2, L"4", false},
      {"in the line's own type size", 115, 108.4f, 8.35f, 9, 2, L"4", false},
      {"three figures", 115, 108.4f, 4.6f, 5, 2, L"123", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = PageOf({LineFlow(Line({W(L"(NH", 100, 100, 15, 8.35f, 9, 1)})),
                        LineFlow(Line({W(c.text, c.x, c.y, 2.3f, c.h, c.size, c.seq)}))});
    MergeLineFlows(page.get());
    EXPECT_EQ(page->m_lstObjects.size(), c.joined ? 1u : 2u);
    // A single flow could still hold two lines, so the count of line texts shows that the figure
    // went onto the letters' own line.
    if (c.joined) EXPECT_EQ(LineTexts(page->m_lstObjects.front()).size(), 1u);
  }
}

// The star is 24 tall beside text of 12 and covers 11 of those 12 points, about 92 percent. It
// stands to the right of the text, so the rule for tall single characters is not limited to a
// capital at the start.
TEST(MergeLineFlows, TallSingleCharacterRightOfTextBecomesATextBox) {
  auto page = PageOf({LineFlow(Line({W(L"see", 50, 113, 15, 12, 10, 0)})),
                      LineFlow(Line({W(L"*", 70, 100, 6, 24, 12, 5)}))});
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_vecTextBoxes.size(), 1u);
  EXPECT_EQ(Text(page->m_vecTextBoxes[0]->m_pText), L"*");
  EXPECT_EQ(page->m_lstObjects.size(), 1u);
}

// The copies lie 0.3 points apart, as when text is drawn again to look bold. Joining them as
// neighbours would give the word twice.
TEST(MergeLineFlows, TextDrawnTwiceKeepsOneCopy) {
  auto page = PageOf({LineFlow(Line({W(L"Bold", 100, 100, 20, 12, 10, 0)})),
                      LineFlow(Line({W(L"Bold", 100.3f, 100, 20, 12, 10, 1)}))});
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"Bold"});
}

// The text "cd" is found only when the second line's words are put together without their blank,
// as "abcd". It overlaps "abc" by 10 points and "d" by 9.
TEST(MergeLineFlows, ContainedCopyWithUnrelatedOverlapIsRemoved) {
  // The words overlap by more than 10 percent with unrelated texts, so the word merge fails; the
  // first line's text lies inside the second's, so the first flow goes.
  auto page = PageOf({LineFlow(Line({W(L"cd", 100, 100, 20, 12, 10, 0)})),
                      LineFlow(Line({W(L"abc", 95, 100, 15, 12, 10, 1), W(L"d", 111, 100, 14, 12, 10, 2)}))});
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"abc d"});
}

TEST(MergeLineFlows, SingleFlowAndWordlessFlowsAreLeftAlone) {
  auto page = PageOf({LineFlow(Line({W(L"only", 100, 100, 20, 12, 10, 3)}))});
  auto* empty = Flow({Block({new CTextLine(emLine)})});
  // Put in front on purpose, so that the order checked below shows what the merge does with it.
  page->m_lstObjects.push_front(empty);
  MergeLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 2u);
  // The flow with words now comes first and the wordless one last. Both keep their content, but
  // their places in the list change, so code after the merge cannot rely on the earlier order.
  EXPECT_EQ(LineTexts(page->m_lstObjects.front()), std::vector<std::wstring>{L"only"});
  EXPECT_EQ(page->m_lstObjects.back(), empty);
}

// The capital is three times as tall as the text and covers its full height. The width is the
// union, 50 to 118, but top and height come from the text (105 and 12); a plain union would give
// 100 and 36.
TEST(MergeHtmlLineFlows, InitialLetterJoinsTheFollowingTextAndTakesItsRow) {
  auto page = PageOf({LineFlow(Line({W(L"A", 50, 100, 20, 36, 30, 0)})),
                      LineFlow(Line({W(L"long", 75, 105, 20, 12, 10, 1), W(L"time", 98, 105, 20, 12, 10, 2)}))});
  MergeHtmlLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  EXPECT_TRUE(page->m_vecTextBoxes.empty());
  CTextBase* flow = page->m_lstObjects.front();
  EXPECT_EQ(LineTexts(flow), std::vector<std::wstring>{L"A long time"});
  const CLayout& r = flow->m_layout;
  EXPECT_FLOAT_EQ(r.pos.x, 50);
  EXPECT_FLOAT_EQ(r.siz.sx, 68);
  EXPECT_FLOAT_EQ(r.pos.y, 105);
  EXPECT_FLOAT_EQ(r.siz.sy, 12);
}

// The second copy is taller (27 against 20) and starts 2 points higher. The merged flow keeps the
// first copy's top and height.
TEST(MergeHtmlLineFlows, OutlineAndFillCopiesAreAlignedThenMerged) {
  auto page = PageOf({LineFlow(Line({W(L"Title", 100, 100, 40, 20, 16, 0)})),
                      LineFlow(Line({W(L"Title", 100.5f, 98, 40, 27, 16, 1)}))});
  MergeHtmlLineFlows(page.get());
  ASSERT_EQ(page->m_lstObjects.size(), 1u);
  CTextBase* flow = page->m_lstObjects.front();
  EXPECT_EQ(LineTexts(flow), std::vector<std::wstring>{L"Title"});
  EXPECT_FLOAT_EQ(flow->m_layout.pos.y, 100);
  EXPECT_FLOAT_EQ(flow->m_layout.siz.sy, 20);
}

// The second flow takes the first one's top and height, and the first is never moved. The
// tolerance for type sizes lies between 0.05 and 0.2 points.
TEST(AlignRepeatedFlows, OnlyEqualTextsOfNearlyEqualSizeAreAligned) {
  struct Case {
    const char* what;
    const wchar_t* textB;
    float sizeB;
    bool aligned;
  } cases[] = {{"sizes 0.05 apart", L"Go", 16.05f, true},
               {"sizes 0.2 apart", L"Go", 16.2f, false},
               {"other text", L"Go!", 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextLine> a(LineFlow(Line({W(L"Go", 100, 100, 20, 20, 16)})));
    std::unique_ptr<CTextLine> b(LineFlow(Line({W(c.textB, 100, 97, 20, 26, c.sizeB)})));
    AlignRepeatedFlows(a.get(), b.get());
    // Goes from the flow through its block to the line, because the new position has to reach each
    // level down to the words. A word left at 97 would lie outside its line.
    CTextLine* lineB = AsLine(Children(Children(b.get())[0])[0]);
    EXPECT_FLOAT_EQ(b->m_layout.pos.y, c.aligned ? 100 : 97);
    EXPECT_FLOAT_EQ(lineB->m_layout.siz.sy, c.aligned ? 20 : 26);
    EXPECT_FLOAT_EQ(lineB->m_lstWords.front()->m_layout.pos.y, c.aligned ? 100 : 97);
    EXPECT_FLOAT_EQ(a->m_layout.pos.y, 100);
  }
}

}  // namespace
