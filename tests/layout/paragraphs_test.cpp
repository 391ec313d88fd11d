#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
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

TEST(GroupParagraphs, ParagraphSpacingUnderALineWhoseFiguresFallFurtherPartsTheParagraphs) {
  // Lines 12 high, 14 apart, 6 more between two paragraphs; the first paragraph's last line holds a
  // figure set in another face whose box reaches further down (or up), as an office program sets
  // figures in right-to-left text. The spacing parts the paragraphs however far the figure reaches.
  struct Case {
    const char* what;
    float up, down;  // how much further the figure's box reaches than its line's letters
    Sizes sizes;
  } cases[] = {
      {"the figure in the letters' face", 0, 0, (Sizes{3, 2})},
      {"the figure falls 3 further", 0, 3, (Sizes{3, 2})},
      {"the figure rises 3 further", 3, 0, (Sizes{3, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextLine* last = FullLine(128);
    auto* figure = static_cast<CTextWord*>(last->m_lstWords.back());
    figure->m_strText = L"1,250.75";
    figure->m_fontNames.m_strPdfName = L"FigureFace";
    figure->m_layout.pos.y -= c.up;
    figure->m_layout.siz.sy += c.up + c.down;
    UpdateLineBounds(last);
    EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), last, FullLine(148), FullLine(162)}), c.sizes);
  }
  // At one pitch, the figure's line stays with its neighbours.
  CTextLine* middle = FullLine(114);
  auto* figure = static_cast<CTextWord*>(middle->m_lstWords.back());
  figure->m_fontNames.m_strPdfName = L"FigureFace";
  figure->m_layout.siz.sy += 3;
  UpdateLineBounds(middle);
  EXPECT_EQ(GroupSizes({FullLine(100), middle, FullLine(128), FullLine(142)}), Sizes{4});
  // A paragraph's last line, at the pitch, that is mostly a subscript in a smaller face set lower
  // ("Pselected(i)." with the index well below): measured by its letters of full size, it stays in
  // its paragraph.
  auto* formula = new CTextLine(emLine);
  formula->m_lstWords.push_back(W(L"P", 50, 128, 6, 12, 10, 0));
  CTextWord* sub = W(L"selected", 56, 135, 28, 8.4f, 7, 1);
  sub->m_fontNames.m_strPdfName = L"SmallFace";
  formula->m_lstWords.push_back(sub);
  formula->m_lstWords.push_back(W(L"(i).", 84, 128, 16, 12, 10, 2));
  UpdateLineBounds(formula);
  EXPECT_EQ(GroupSizes({FullLine(100), FullLine(114), formula}), Sizes{3});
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

// A line closing with a colon where the next line's first word had room after it (a label over its
// sample: "Chinese (traditional):" over a line of Chinese) ends its paragraph, though it is the longer of
// the two lines; a line that fills the block up to a colon goes on.
TEST(GroupParagraphs, AShortLineClosingWithAColonEndsItsParagraph) {
  struct Case {
    const char* what;
    const wchar_t* last;  // the first line's last word
    float lead;           // the width of its first word (35: "Chinese")
    Sizes sizes;
  } cases[] = {
      {"a label closing with a colon", L"(traditional):", 35, (Sizes{1, 1})},
      {"the same without the colon", L"(traditional)", 35, (Sizes{2})},
      {"a full stop in the colon's place", L"(traditional).", 35, (Sizes{2})},
      {"the colon where the next word had no room", L"(traditional):", 175, (Sizes{2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float lastWidth = 5.0f * std::wcslen(c.last);
    CTextLine* label = Line({W(L"Chinese", 50, 100, c.lead, 12), W(c.last, 52.5f + c.lead, 100, lastWidth, 12)});
    CTextLine* sample = Line({W(L"abcd", 50, 114, 20, 12), W(L"efgh", 72.5f, 114, 20, 12)});
    EXPECT_EQ(GroupSizes({label, sample}), c.sizes);
  }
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

// A right-to-left line at y as the page draws it (its words at level 1), in page order: the words (in
// reading order) set leftwards from x = 300 with the given gaps after each.
CTextLine* RtlLine(float y, const std::vector<std::wstring>& words, const std::vector<float>& gaps) {
  auto* line = new CTextLine(emLine);
  float right = 300;
  for (size_t i = 0; i < words.size(); ++i) {
    CTextWord* w = FW(words[i], 0, y);
    w->m_nBidiLevel = std::iswdigit(words[i].front()) ? 2 : 1;  // a figure reads left to right
    w->m_layout.pos.x = right - w->m_layout.siz.sx;
    for (size_t k = 0; k < w->m_vecCharRects.size(); ++k)
      w->m_vecCharRects[k].pos.x = Right(w) - 5.0f * static_cast<float>(k + 1);
    line->m_lstWords.push_front(w);
    right = w->m_layout.pos.x - (i < gaps.size() ? gaps[i] : 0);
  }
  UpdateLineBounds(line);
  return line;
}

TEST(GroupParagraphs, JustifiedRightToLeftLinesWithWideBlanksStayOneParagraph) {
  // Four six-letter words (30 wide each) over a column from 60 to 300: a justified line spreads
  // 120 over its three blanks, each as wide as many word spaces (2.5). The second line is spread
  // alike; the third is the paragraph's short last line at the start edge (the right).
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5", stop = L"\x05D0\x05D1\x05D2\x05D3\x05D4.";
  struct Case {
    const char* what;
    std::vector<std::wstring> words;
    std::vector<float> gaps;
    Sizes sizes;
  } cases[] = {
      {"blanks spread alike", {a, a, a, a}, {40, 40, 40}, Sizes{3}},
      {"a wider blank after a sentence's end", {a, stop, a, a}, {30, 60, 30}, Sizes{3}},
      // A gap far wider than the line's blanks is a position jump (a label and its value), and
      // so is one after a sentence's end that no justification makes.
      {"a jump among word spaces", {a, a, a, a}, {5, 5, 110}, (Sizes{1, 2})},
      {"a jump after a sentence's end", {a, stop, a, a}, {10, 100, 10}, (Sizes{1, 2})},
      {"a label and figures in columns spread alike", {a, L"202020", L"202121", L"202222"}, {40, 40, 40}, (Sizes{1, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GroupSizes({RtlLine(100, c.words, c.gaps), RtlLine(114, {a, a, a, a}, {40, 40, 40}),
                          RtlLine(128, {a, a}, {2.5f})}),
              c.sizes);
  }
}

TEST(GroupParagraphs, RaggedRightToLeftLinesAtTheLinePitchStayOneParagraphWhereSpacingPartsParagraphs) {
  // A column set flush right, ragged at the left (its widest lines from 75 to 300): two paragraphs
  // of three lines, 12 high, 14 apart. A line stopping short (with room for the next line's first
  // word) ends its paragraph only where no paragraph spacing tells the paragraphs apart.
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5", stop = L"\x05D0\x05D1\x05D2\x05D3\x05D4.";
  const std::vector<float> blanks(7, 2.5f);
  struct Case {
    const char* what;
    float spacing;  // added between the paragraphs
    Sizes sizes;
  } cases[] = {
      {"4 points between paragraphs", 4, (Sizes{3, 3})},
      {"6 points between paragraphs", 6, (Sizes{3, 3})},
      // Every line at the pitch: the short lines end their paragraphs.
      {"no paragraph spacing", 0, (Sizes{2, 1, 2, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float y = 128 + 14 + c.spacing;
    EXPECT_EQ(GroupSizes({RtlLine(100, {a, a, a, a, a, a, a}, blanks), RtlLine(114, {a, a}, blanks),
                          RtlLine(128, {a, a, a, a, stop}, blanks), RtlLine(y, {a, a, a, a, a, a, a}, blanks),
                          RtlLine(y + 14, {a, a, a}, blanks), RtlLine(y + 28, {a, a, a, stop}, blanks)}),
              c.sizes);
  }
}

// A right-to-left line set at the left, as cairo sets a justified paragraph's last line: its words
// one blank (2.5) apart, the last in reading order ending at x = 60.
CTextLine* RtlLineAtLeft(float y, const std::vector<std::wstring>& words) {
  float width = 0;
  for (const std::wstring& w : words) width += 5.0f * static_cast<float>(w.size()) + 2.5f;
  CTextLine* line = RtlLine(y, words, std::vector<float>(words.size(), 2.5f));
  for (CTextBase* n : line->m_lstWords) {
    auto* w = static_cast<CTextWord*>(n);
    const float shift = 300 - (60 + width - 2.5f);
    w->m_layout.pos.x -= shift;
    for (CLayout& box : w->m_vecCharRects) box.pos.x -= shift;
  }
  UpdateLineBounds(line);
  return line;
}

TEST(GroupParagraphs, JustifiedRightToLeftLineAtTheLeftEndsItsParagraphAtASentenceEnd) {
  // A justified column from 60 to 300 as cairo sets it: a paragraph of two lines, its last at the
  // left; a paragraph of one line set at the left that stops short of the right edge (by 15) with no
  // room for the next line's first word (30 wide); a paragraph of two lines. The one-line paragraph
  // ends a sentence: a justified line that goes on reaches both edges. Without the sentence's end it
  // is taken for a line that goes on.
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5", stop = L"\x05D0\x05D1\x05D2\x05D3\x05D4.";
  struct Case {
    const char* what;
    std::wstring last;
    Sizes sizes;
  } cases[] = {
      {"it ends a sentence", stop, (Sizes{2, 1, 2})},
      {"a closing bracket after the sentence's end", L"\x05D0\x05D1\x05D2\x05D3.)", (Sizes{2, 1, 2})},
      {"it ends no sentence", a, (Sizes{2, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GroupSizes({RtlLine(100, {a, a, a, a}, {40, 40, 40}), RtlLineAtLeft(114, {a, a}),
                          RtlLineAtLeft(128, {a, a, a, a, a, a, c.last}), RtlLine(142, {a, a, a, a}, {40, 40, 40}),
                          RtlLineAtLeft(156, {a, a})}),
              c.sizes);
  }
}

// A right-to-left line at y as the reading order pass leaves it (see InReadingOrder): the words in
// reading order, the first ending at `right`, each with one blank after it but the last; the blanks
// spread so that four words fill 160.
CTextLine* ReadLine(float y, float right, std::vector<std::wstring> words, float size = 10) {
  auto* line = new CTextLine(emLine);
  for (size_t i = 0; i < words.size(); ++i) {
    CTextWord* w = FW(words[i], 0, y, size);
    w->m_nBidiLevel = 1;
    w->m_layout.pos.x = right - w->m_layout.siz.sx;
    w->m_nSpaceCount = i + 1 < words.size() ? 1 : 0;
    line->m_lstWords.push_back(w);
    right = w->m_layout.pos.x - (160 - 12 * size) / 3;
  }
  line->m_bRightToLeft = true;
  UpdateLineBounds(line);
  return line;
}

// Puts the words of every line under node in reading order again, rightmost first (building the
// tree sorted them left to right).
void InReadingOrder(CTextBase* node) {
  CTextLine* line = AsLine(node);
  if (!line) return;
  line->m_lstWords.sort([](const CTextBase* a, const CTextBase* b) { return Right(a) > Right(b); });
  for (CTextBase* c : line->m_lstChildren) InReadingOrder(c);
}

CTextLine* RtlGroup(std::initializer_list<CTextLine*> lines) {
  auto* group = new CTextLine(emParagraph);
  for (CTextLine* l : lines) group->m_lstChildren.push_back(l);
  group->m_bRightToLeft = true;
  UpdateLineBounds(group);
  return group;
}

TEST(MarkParagraphsRunningOn, TheNextColumnGoesOnWithAParagraphThatFillsItsLastLine) {
  // Two columns of a right-to-left flow, the right one (220-380) read first: its second paragraph
  // ends with a line from edge to edge; the left one (20-180) starts with the rest of it. Each case
  // changes one thing from the first.
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5";
  struct Case {
    const char* what;
    std::wstring lastWord = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5";
    bool shortLast = false;
    float nextTop = 100, nextStart = 180, nextSize = 10;
    bool rtlFlow = true;
    bool goesOn = true;
  } cases[] = {
      {"the paragraph runs on"},
      {"its last line ends a sentence", L"\x05D0\x05D1\x05D2\x05D3\x05D4.", false, 100, 180, 10, true, false},
      {"a sentence ends before a closing bracket", L"\x05D0\x05D1\x05D2\x05D3.)", false, 100, 180, 10, true, false},
      {"its last line stops short", a, true, 100, 180, 10, true, false},
      {"the next column starts lower", a, false, 130, 180, 10, true, false},
      {"the next column's first line is indented", a, false, 100, 160, 10, true, false},
      {"the next column's type is larger", a, false, 100, 180, 12, true, false},
      {"a flow read left to right", a, false, 100, 180, 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextPage> page(Page(400, 600));
    CTextLine* last = c.shortLast ? ReadLine(128, 380, {a, c.lastWord}) : ReadLine(128, 380, {a, a, a, c.lastWord});
    CTextLine* right = Block({RtlGroup({ReadLine(100, 380, {a, a, a, a})}), RtlGroup({ReadLine(114, 380, {a, a, a, a}), last})});
    // The left column's lines reach its start edge (180) but where the first one is indented.
    const float s = c.nextSize;
    CTextLine* opening = RtlGroup({ReadLine(c.nextTop, c.nextStart, {a, a}, s)});
    CTextLine* left = Block({opening, RtlGroup({ReadLine(c.nextTop + 20, 180, {a, a, a, a}), ReadLine(c.nextTop + 34, 180, {a})})});
    CTextLine* flow = Flow({left, right});
    flow->m_bRightToLeft = c.rtlFlow;
    page->m_lstObjects.push_back(flow);
    InReadingOrder(flow);
    MarkParagraphsRunningOn(page.get());
    EXPECT_EQ(opening->m_bContinuesParagraph, c.goesOn);
    // The paragraph's last word gets the blank before the next column's first word.
    EXPECT_EQ(static_cast<CTextWord*>(last->m_lstWords.back())->m_nSpaceCount, c.goesOn ? 1 : 0);
  }
}

TEST(MarkParagraphsRunningOn, ARaggedColumnThatSpacesItsParagraphsApartGoesOnAfterAShortLastLine) {
  // The right column (220-380) set flush right, ragged at the left, lines 14 apart: a paragraph of
  // three lines, then one of two lines whose last stops short of the left edge; the left column
  // (20-180) starts with the rest of it.
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5", stop = L"\x05D0\x05D1\x05D2\x05D3\x05D4.";
  struct Case {
    const char* what;
    float spacing;  // added between the right column's paragraphs
    std::wstring lastWord;
    bool goesOn;
  } cases[] = {
      {"paragraphs 4 points apart", 4, a, true},
      {"its last line ends a sentence", 4, stop, false},
      // A short line is then a paragraph's last.
      {"no paragraph spacing", 0, a, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextPage> page(Page(400, 600));
    const float y = 128 + 14 + c.spacing;
    CTextLine* last = ReadLine(y + 14, 380, {a, c.lastWord});
    CTextLine* right = Block({RtlGroup({ReadLine(100, 380, {a, a, a, a}), ReadLine(114, 380, {a, a}),
                                        ReadLine(128, 380, {a, a, stop})}),
                              RtlGroup({ReadLine(y, 380, {a, a, a, a}), last})});
    CTextLine* opening = RtlGroup({ReadLine(100, 180, {a, a})});
    CTextLine* left = Block({opening, RtlGroup({ReadLine(120, 180, {a, a, a, a}), ReadLine(134, 180, {a})})});
    CTextLine* flow = Flow({left, right});
    flow->m_bRightToLeft = true;
    page->m_lstObjects.push_back(flow);
    InReadingOrder(flow);
    MarkParagraphsRunningOn(page.get());
    EXPECT_EQ(opening->m_bContinuesParagraph, c.goesOn);
  }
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

// A list whose bullets the page draws (Qt and WebKit draw a disc before each item): four items of one
// line each at the line pitch, which the lines alone would read as one paragraph. A small filled shape
// just before each line's start, one above the other, makes each line an item of its own.
TEST(BuildParagraphs, ListItemsWhoseBulletsThePageDrawsAreParagraphsOfTheirOwn) {
  const std::wstring a = L"\x05D0\x05D1\x05D2\x05D3\x05D4\x05D5";
  const std::vector<float> blanks(7, 2.5f);
  struct Case {
    const char* what;
    bool rtl;
    float gap;          // from the line's start to the shape (outwards)
    float size;         // the shape's width and height (the type is 10 points)
    float height;       // the shape's height where it differs from its width
    size_t marked;      // how many lines have a shape (the first ones)
    bool atEnd;         // the shape stands past the line's end, not before its start
    Sizes sizes;
  } cases[] = {
      {"right-to-left, discs at the right", true, 3, 6, 0, 4, false, (Sizes{1, 1, 1, 1})},
      {"left-to-right, discs at the left", false, 3, 6, 0, 4, false, (Sizes{1, 1, 1, 1})},
      {"two items drawn", true, 3, 6, 0, 2, false, (Sizes{1, 3})},
      // No list: one shape alone, shapes past the lines' ends, too far off, too large or not round.
      {"one shape alone", true, 3, 6, 0, 1, false, (Sizes{4})},
      {"shapes at the lines' ends", true, 3, 6, 0, 4, true, (Sizes{4})},
      {"shapes far off the start", true, 25, 6, 0, 4, false, (Sizes{4})},
      {"shapes larger than the type", true, 3, 11, 0, 4, false, (Sizes{4})},
      {"bars, not discs", true, 3, 6, 2, 4, false, (Sizes{4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTextPage> page(Page(400, 800));
    std::vector<CTextLine*> lines;
    for (int i = 0; i < 4; ++i)
      lines.push_back(c.rtl ? RtlLine(100 + 14 * i, {a, a, a, a, a, a, a}, blanks) : FullLine(100 + 14 * i));
    for (size_t i = 0; i < c.marked; ++i) {
      const CLayout& r = lines[i]->m_layout;
      const bool right = c.rtl != c.atEnd;
      const float h = c.height > 0 ? c.height : c.size;
      auto* shape = new CPathObject;
      shape->m_layout = R(right ? r.pos.x + r.siz.sx + c.gap : r.pos.x - c.gap - c.size, r.pos.y + (r.siz.sy - h) / 2, c.size, h);
      page->m_vecPaths.push_back(shape);
    }
    page->m_lstObjects.push_back(Flow({Block({lines[0], lines[1], lines[2], lines[3]})}));
    CTextBase* flow = page->m_lstObjects.back();
    MarkDrawnBullets(page.get());
    BuildParagraphs(page.get(), true, false, false);
    Sizes sizes;
    for (CTextBase* g : Children(Children(flow)[0]))
      if (!AsLine(g)->m_bSpaceLine && !AsLine(g)->m_lstChildren.empty()) sizes.push_back(AsLine(g)->m_lstChildren.size());
    EXPECT_EQ(sizes, c.sizes);
  }
}
