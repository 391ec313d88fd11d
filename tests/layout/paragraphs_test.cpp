#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/ParagraphSpacing.h"
#include "layout/Paragraphs.h"

using namespace pagebuild;

namespace {

// A full line at y: five 9-character words (45 wide each, one measured space apart) from x, so
// that it ends at x + 235; the first word's text and font can be chosen.
CTextLine* FullLine(float y, const std::wstring& first = L"aaaaaaaaa", float x = 50, const std::wstring& font = L"Arial") {
  auto* line = new CTextLine(emLine);
  float cx = x;
  for (int i = 0; i < 5; ++i) {
    const std::wstring text = i == 0 ? first : L"bbbbbbbbb";
    CTextWord* w = W(text, cx, y, 5.0f * text.size(), 12, 10, 0, i == 0 ? font : L"Arial");
    line->m_lstWords.push_back(w);
    cx += w->m_layout.siz.sx + 2.5f;
  }
  UpdateLineBounds(line);
  return line;
}

// Groups the lines of a block with a right limit of 300 and returns the sizes of the groups.
std::vector<size_t> GroupSizes(std::initializer_list<CTextBase*> children, float nextTop = 700) {
  std::unique_ptr<CTextLine> block(Block(children));
  CMismatchFontList list;
  GroupParagraphs(block.get(), list, brisktest::FakeGetWidthOfString, 300, nextTop);
  std::vector<size_t> sizes;
  for (CTextBase* g : block->m_lstChildren) {
    EXPECT_EQ(g->m_type, emParagraph);
    sizes.push_back(AsLine(g)->m_lstChildren.size());
  }
  return sizes;
}

using Sizes = std::vector<size_t>;

TEST(GroupParagraphs, OneLineIsOneAnalysedGroup) {
  CTextLine* line = FullLine(100);
  EXPECT_EQ(GroupSizes({line}), Sizes{1});
}

TEST(GroupParagraphs, EvenLinesFormOneGroupAndAFarLineStartsAnother) {
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), FullLine(128)}), Sizes{3});
  // The third line three line heights further down.
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), FullLine(162)}), (Sizes{2, 1}));
}

TEST(GroupParagraphs, TableStandsAlone) {
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), Table(R(50, 130, 200, 50)), FullLine(184), FullLine(198)}),
            (Sizes{2, 1, 2}));
}

TEST(GroupParagraphs, BulletsAndSymbolFontsStartNewGroups) {
  struct Case {
    const wchar_t* first;
    const wchar_t* font;
  } cases[] = {{L"\x2022", L"Arial"}, {L"-", L"Arial"}, {L"&", L"Arial"}, {L"x", L"Wingdings"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.first)));
    EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), FullLine(128, c.first, 50, c.font)}), (Sizes{2, 1}));
  }
  // A line in "Symbol" is never joined with the next one.
  EXPECT_EQ(GroupSizes({FullLine(100, L"aaaaaaaaa", 50, L"Symbol"), FullLine(114)}), (Sizes{1, 1}));
}

TEST(GroupParagraphs, ShortFirstLineEndedItsParagraph) {
  CTextLine* shortLine = Line({W(L"ab", 50, 100, 10, 12), W(L"cd", 62.5f, 100, 10, 12)});
  EXPECT_EQ(GroupSizes({shortLine, FullLine(114)}), (Sizes{1, 1}));
  CTextLine* shortLast = Line({W(L"ab", 50, 114, 10, 12), W(L"cd", 62.5f, 114, 10, 12)});
  EXPECT_EQ(GroupSizes({FullLine(100), shortLast}), Sizes{2});
}

TEST(GroupParagraphs, ListNumbersStartGroups) {
  // A list line as the last of a longer candidate group: the group falls back to its first line.
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), FullLine(128, L"1.")}), (Sizes{1, 1, 1}));
  // A list line in the middle starts a new group.
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114, L"1."), FullLine(128)}), (Sizes{1, 2}));
}

TEST(GroupParagraphs, PositionJumpEndsAGroup) {
  auto jumpLine = [](float y) {
    return Line({W(L"aaaaaaaaa", 50, y, 45, 12), W(L"bbbbbbbbb", 240, y, 45, 12)});
  };
  // Starting a group, it stands alone; met inside a candidate group, it is the group's last line.
  EXPECT_EQ(GroupSizes({jumpLine(100), FullLine(114), FullLine(128)}), (Sizes{1, 2}));
  EXPECT_EQ(GroupSizes({FullLine(100), jumpLine(114), FullLine(128)}), (Sizes{2, 1}));
}

TEST(GroupParagraphs, GroupsOfACopiedBlockAreCopiesSharingWords) {
  std::unique_ptr<CTextLine> source(Block({FullLine(100), FullLine(114)}));
  auto copy = std::make_unique<CTextLineCopy>(*source);
  CMismatchFontList list;
  GroupParagraphs(copy.get(), list, brisktest::FakeGetWidthOfString, 300, 700);
  ASSERT_EQ(copy->m_lstChildren.size(), 1u);
  auto* group = dynamic_cast<CTextLineCopy*>(copy->m_lstChildren.front());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->m_type, emParagraph);
  EXPECT_FALSE(group->m_bOwnWords);
  copy.reset();  // the words stay with the source (ASan checks they are freed exactly once)
  EXPECT_EQ(LineTexts(source.get()).size(), 2u);
}

// Measures 5 per character (2.5 per space) and 11.5 high, whatever the font.
bool Measure115(const std::wstring& text, const std::wstring&, bool, bool, float& width, float& height, float) {
  width = 0;
  for (wchar_t c : text) width += c == L' ' ? 2.5f : 5.0f;
  height = 11.5f;
  return true;
}

TEST(BuildParagraphs, ThreeLinesAtTwelvePointPitchMeasuredElevenAndAHalf) {
  std::unique_ptr<CTextPage> page(Page(300, 800, Measure115));
  page->m_lstObjects.push_back(Flow({Block({FullLine(100), FullLine(112), FullLine(124)})}));
  CTextBase* flow = page->m_lstObjects.back();
  BuildParagraphs(page.get(), true, false, false);
  auto blocks = Children(flow);
  ASSERT_EQ(blocks.size(), 1u);
  auto groups = Children(blocks[0]);
  ASSERT_EQ(groups.size(), 1u);
  auto* P = AsLine(groups[0]);
  EXPECT_EQ(P->m_lstChildren.size(), 3u);
  EXPECT_EQ(P->m_nLineSpacingRule, 3);
  EXPECT_NEAR(P->m_fLineSpacing, 12.5f, 1e-5);  // 36 / 34.5 rounded down to 250/240
  EXPECT_FLOAT_EQ(P->m_fSpaceBefore, 0);
  // The gap above the first flow (from the page top) became spacer lines of 10.
  EXPECT_EQ(page->m_lstObjects.size(), 11u);
  EXPECT_EQ(page->m_lstObjects.back(), flow);
}

TEST(BuildParagraphs, PagesRestacksTheLinesByTheirSpacing) {
  std::unique_ptr<CTextPage> page(Page(300, 800, Measure115));
  page->m_lstObjects.push_back(Flow({Block({FullLine(100), FullLine(112), FullLine(124)})}));
  CTextBase* flow = page->m_lstObjects.back();
  BuildParagraphs(page.get(), false, false, true);
  auto* P = AsLine(Children(Children(flow)[0])[0]);
  EXPECT_NEAR(P->m_fLineSpacing, 12.5f, 1e-5);
  const float step = 11.5f * 12.5f / 12;
  auto lines = Children(P);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[i]->m_layout.pos.y, 100 + step * i, 1e-3);
    EXPECT_NEAR(lines[i]->m_layout.siz.sy, step, 1e-4);
    EXPECT_NEAR(AsLine(lines[i])->m_lstWords.front()->m_layout.pos.y, 100 + step * i, 1e-3);
  }
  // The paragraph takes the vertical extent of its text frame.
  EXPECT_FLOAT_EQ(P->m_layout.pos.y, P->m_textLayout.pos.y);
  EXPECT_FLOAT_EQ(P->m_layout.siz.sy, P->m_textLayout.siz.sy);
}

TEST(BuildParagraphs, GapBetweenFlowsBecomesSpacerLinesBeforeTheLowerFlow) {
  std::unique_ptr<CTextPage> page(Page(300, 800));
  CTextLine* upper = Flow({Block({FullLine(100)})});
  CTextLine* lower = Flow({Block({FullLine(137)})});
  page->m_lstObjects = {upper, lower};
  BuildParagraphs(page.get(), true, false, false);
  auto objs = Objects(page.get());
  ASSERT_GE(objs.size(), 4u);
  EXPECT_EQ(objs.back(), lower);
  auto* s1 = AsLine(objs[objs.size() - 3]);
  auto* s2 = AsLine(objs[objs.size() - 2]);
  ASSERT_TRUE(s1->m_bSpaceLine && s2->m_bSpaceLine);
  EXPECT_FLOAT_EQ(s1->m_fLineSpacing, 10);
  EXPECT_FLOAT_EQ(s2->m_fLineSpacing, 15);
  EXPECT_EQ(objs[objs.size() - 4], upper);
  EXPECT_FLOAT_EQ(upper->m_layout.siz.sy, 12);
  // Lines were analysed and fitted: the one-line paragraph's last word writes no space after it.
  auto* P = AsLine(Children(Children(upper)[0])[0]);
  EXPECT_EQ(static_cast<CTextWord*>(AsLine(Children(P)[0])->m_lstWords.back())->m_nSpaceCount, 0);
  EXPECT_EQ(P->m_nLineSpacingRule, 1);
}

TEST(BuildParagraphs, TextBoxesAreWrappedAndLaidOut) {
  std::unique_ptr<CTextPage> page(Page());
  AddTextBoxForTest(page.get(), Line({FW(L"rotated", 50, 100)}), 90);
  BuildParagraphs(page.get(), false, true, false);
  EXPECT_EQ(page->m_vecTextBoxes[0]->m_pText->m_type, emBlock);
}

TEST(MeasureLeadingText, TextUpToTheFirstSpaceOrCjkCharacter) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::wstring, int>> words;  // text, space count
    float width;
  } cases[] = {
      {"first word then a space", {{L"Hello", 1}, {L"world", 0}}, 25},
      {"runs without a space join", {{L"ab", 0}, {L"cd", 1}, {L"ef", 0}}, 20},
      {"stops at a CJK character", {{L"ab\x4E00" L"c", 0}, {L"de", 0}}, 10},
      {"leading CJK character alone", {{L"\x4E00\x4E8C", 0}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* line = new CTextLine(emLine);
    float x = 0;
    for (const auto& [text, count] : c.words) {
      CTextWord* w = FW(text, x, 0);
      w->m_nSpaceCount = count;
      x += 100;
      line->m_lstWords.push_back(w);
    }
    std::unique_ptr<CTextLine> owner(line);
    EXPECT_FLOAT_EQ(MeasureLeadingText(line, brisktest::FakeGetWidthOfString), c.width);
  }
}

}  // namespace
