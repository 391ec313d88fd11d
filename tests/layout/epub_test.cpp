#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "PageBuilder.h"
#include "layout/EpubLayout.h"
#include "layout/EpubParagraphs.h"
#include "layout/FlowLayout.h"

using namespace pagebuild;

namespace {

// A line of words, each 5 per character wide, one measured space (2.5) apart, starting at x.
CTextLine* TextLine(float y, std::initializer_list<const wchar_t*> texts, float x = 50, int seq = 0) {
  auto* line = new CTextLine(emLine);
  for (const wchar_t* t : texts) {
    CTextWord* w = FW(t, x, y, 10, seq++);
    line->m_lstWords.push_back(w);
    x += w->m_layout.siz.sx + 2.5f;
  }
  UpdateLineBounds(line);
  return line;
}

// Five 9-character words from x = 50 to 285.
CTextLine* FullLine(float y) {
  return TextLine(y, {L"aaaaaaaaa", L"bbbbbbbbb", L"ccccccccc", L"ddddddddd", L"eeeeeeeee"});
}

std::vector<size_t> HtmlGroupSizes(std::initializer_list<CTextBase*> lines) {
  std::unique_ptr<CTextPage> page(Page());
  page->m_lstObjects.push_back(Flow({Block(lines)}));
  BuildHtmlParagraphs(page.get());
  std::vector<size_t> sizes;
  for (CTextBase* g : Children(Children(page->m_lstObjects.front())[0])) {
    EXPECT_EQ(g->m_type, emParagraph);
    sizes.push_back(Children(g).size());
  }
  return sizes;
}

using Sizes = std::vector<size_t>;

TEST(LayoutPasses, InitialLetterIsATextBoxForWordAndJoinsTheLineForEpub) {
  auto capture = [] {
    std::unique_ptr<CTextPage> page(Page());
    page->m_lstObjects = {LineFlow(Line({W(L"T", 50, 100, 24, 48, 40, 0)})),
                          LineFlow(TextLine(102, {L"he", L"story", L"began"}, 80, 1)),
                          LineFlow(TextLine(116, {L"long", L"ago", L"and"}, 80, 4)),
                          LineFlow(TextLine(130, {L"far", L"away", L"from"}, 80, 7))};
    return page;
  };
  auto word = capture();
  LayoutPageFlows(word.get());
  ASSERT_EQ(word->m_vecTextBoxes.size(), 1u);
  EXPECT_EQ(Text(word->m_vecTextBoxes[0]->m_pText), L"T");
  EXPECT_EQ(LineTexts(word->m_lstObjects.front()).front(), L"he story began");

  auto epub = capture();
  LayoutHtmlPageFlows(epub.get());
  EXPECT_TRUE(epub->m_vecTextBoxes.empty());
  auto lines = LineTexts(epub->m_lstObjects.front());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front(), L"T he story began");
}

TEST(LayoutHtmlPageFlows, TablesAreNotPlaced) {
  CGrid grid;
  grid.m_pLogicTable = Table(R(50, 100, 100, 50));
  std::unique_ptr<CTextPage> page(Page());
  page->m_vecTableGrids = {&grid};
  LayoutHtmlPageFlows(page.get());
  EXPECT_TRUE(page->m_lstObjects.empty());
  EXPECT_EQ(page->m_vecTableGrids.size(), 1u);
  EXPECT_NE(grid.m_pLogicTable, nullptr);  // still the grid's
}

TEST(MergeHtmlBlocks, NearbyBlocksOfOneRowMerge) {
  struct Case {
    float apart;
    size_t blocks;
  } cases[] = {{3, 1}, {5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart);
    std::unique_ptr<CTextLine> flow(Flow({Block({Line({W(L"left", 50, 100, 50, 10)})}),
                                          Block({Line({W(L"right", 100 + c.apart, 101, 50, 10)})})}));
    MergeHtmlBlocks(flow.get());
    EXPECT_EQ(flow->m_lstChildren.size(), c.blocks);
  }
}

TEST(BuildHtmlParagraphs, ThreeLinePatternStartsAndContinuesAParagraph) {
  EXPECT_EQ(HtmlGroupSizes({FullLine(100)}), Sizes{1});
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114), FullLine(128), FullLine(142)}), Sizes{4});
}

TEST(BuildHtmlParagraphs, RoomForTheNextWordEndsTheParagraph) {
  // The middle line leaves room for the next line's first word: it closes a pair.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), TextLine(114, {L"ab", L"cd"}), FullLine(128)}), (Sizes{2, 1}));
}

TEST(BuildHtmlParagraphs, ContentsLineWithALeaderNeverJoins) {
  auto contents = [](float y, const wchar_t* leader) {
    return TextLine(y, {L"Introduction", leader, L"12"});
  };
  const wchar_t* seven = L".......................";  // reaches the right edge
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), contents(114, seven), FullLine(128)}), (Sizes{1, 1, 1}));
  EXPECT_EQ(HtmlGroupSizes({contents(100, seven), contents(114, seven), contents(128, seven)}), (Sizes{1, 1, 1}));
  // Six dots in a row are no leader: the lines form one paragraph.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), contents(114, L"......-......-......-.."), FullLine(128)}), Sizes{3});
}

TEST(BuildHtmlParagraphs, PairsWhenThreeLinesFail) {
  // Two lines, the first reaching the block's right edge.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), TextLine(114, {L"short", L"end"})}), Sizes{2});
  // The first gap over 4 times the second: the first line is not even paired.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(132), FullLine(148)}), (Sizes{1, 2}));
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(124), FullLine(140)}), Sizes{3});
}

TEST(BuildHtmlParagraphs, ParagraphSpacingBelowLinesThatNearlyTouchEndsTheParagraph) {
  // Lines 12 high, 2 apart; 4 more below a paragraph's full last line (no room for the next line's
  // first word there): the lower paragraph is set apart, as the word-processor grouping reads it.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114), FullLine(128), FullLine(146), FullLine(160)}),
            (Sizes{3, 2}));
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114), FullLine(132), FullLine(146)}), (Sizes{2, 2}));
  // 2 more only: the lines follow each other evenly enough.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114), FullLine(128), FullLine(144), FullLine(158)}), Sizes{5});
}

TEST(BuildHtmlParagraphs, ALineWhoseBoxReachesFurtherAtOnePitchStaysInItsParagraph) {
  // Four lines 12 high whose tops are 14.5 apart; the third holds a figure set in another face that
  // reaches further down (or up), so the gaps between the boxes around it differ (2.5 and 0.3).
  struct Case {
    const char* what;
    float up, down;  // how much further the third line's box reaches
    Sizes sizes;
  } cases[] = {
      {"further down", 0, 2.2f, Sizes{4}},
      {"further up", 2.2f, 0, Sizes{4}},
      {"alike", 0, 0, Sizes{4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTextLine* third = FullLine(129);
    CTextWord* figure = static_cast<CTextWord*>(third->m_lstWords.back());
    figure->m_fontNames.m_strPdfName = L"FigureFace";
    figure->m_layout.pos.y -= c.up;
    figure->m_layout.siz.sy += c.up + c.down;
    UpdateLineBounds(third);
    EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114.5f), third, FullLine(143.5f)}), c.sizes);
  }
  // Paragraph spacing moves the tops and the bottoms alike: it still parts the paragraphs.
  EXPECT_EQ(HtmlGroupSizes({FullLine(100), FullLine(114.5f), FullLine(129), FullLine(147.5f), FullLine(162)}),
            (Sizes{3, 2}));
}

TEST(BuildHtmlParagraphs, DifferentLinksAreNeverJoined) {
  CTextLine* first = FullLine(100);
  CTextLine* second = FullLine(114);
  auto* q = static_cast<CTextWord*>(first->m_lstWords.back());
  auto* r = static_cast<CTextWord*>(second->m_lstWords.front());
  q->m_iLinkType = r->m_iLinkType = 1;
  q->m_strLink = L"http://a.example";
  r->m_strLink = L"http://b.example";
  EXPECT_EQ(HtmlGroupSizes({first, second, FullLine(128)}), (Sizes{1, 2}));
}

// A right-to-left line as cairo sets a justified paragraph: its words (in reading order) placed
// leftwards from x = 285, one space apart, or, at the paragraph's end edge, leftwards so that the
// line ends at x = 50; the words stand in page order.
CTextLine* RtlLine(float y, std::initializer_list<const wchar_t*> texts, bool atLeft = false) {
  float width = 0;
  for (const wchar_t* t : texts) width += 5.0f * std::wcslen(t) + 2.5f;
  float right = atLeft ? 50 + width - 2.5f : 285;
  std::vector<CTextWord*> words;
  for (const wchar_t* t : texts) {
    CTextWord* w = FW(t, 0, y, 10);
    w->m_layout.pos.x = right - w->m_layout.siz.sx;
    for (size_t i = 0; i < w->m_vecCharRects.size(); ++i) w->m_vecCharRects[i].pos.x = w->m_layout.pos.x + 5.0f * i;
    w->m_nBidiLevel = 1;
    words.insert(words.begin(), w);
    right = w->m_layout.pos.x - 2.5f;
  }
  auto* line = new CTextLine(emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  UpdateLineBounds(line);
  return line;
}

CTextLine* RtlFullLine(float y) {
  return RtlLine(y, {L"\x05D0\x05D0\x05D0\x05D0\x05D0\x05D0\x05D0\x05D0\x05D0", L"\x05D1\x05D1\x05D1\x05D1\x05D1\x05D1\x05D1\x05D1\x05D1",
                     L"\x05D2\x05D2\x05D2\x05D2\x05D2\x05D2\x05D2\x05D2\x05D2", L"\x05D3\x05D3\x05D3\x05D3\x05D3\x05D3\x05D3\x05D3\x05D3",
                     L"\x05D4\x05D4\x05D4\x05D4\x05D4\x05D4\x05D4\x05D4\x05D4"});
}

TEST(BuildHtmlParagraphs, RightToLeftLineAtTheEndEdgeEndsItsParagraphWhereTheNextWordFitted) {
  const wchar_t* word = L"\x05D5\x05D5\x05D5\x05D5";
  // A paragraph's last line at the left, a paragraph of one line at the left (room for the next
  // line's first word), then a paragraph of two lines: three paragraphs, none joined.
  EXPECT_EQ(HtmlGroupSizes({RtlFullLine(100), RtlFullLine(114), RtlLine(128, {word, word}, true),
                            RtlLine(142, {word, word, word, word, word, word}, true), RtlFullLine(156),
                            RtlLine(170, {word}, true)}),
            (Sizes{3, 1, 2}));
  // A last line of one word at the left goes on the lines above it.
  EXPECT_EQ(HtmlGroupSizes({RtlFullLine(100), RtlFullLine(114), RtlLine(128, {word}, true), RtlFullLine(142),
                            RtlLine(156, {word}, true)}),
            (Sizes{3, 2}));
  // A line at the left with no room for the next line's first word goes on, unless it ends a
  // sentence in a justified block (two lines or more reach both edges): a justified line that goes
  // on reaches both edges. In a block of lines set at the left alone, a line may end a sentence
  // short of the right edge and go on.
  EXPECT_EQ(HtmlGroupSizes({RtlFullLine(100), RtlLine(114, {word, word, word, word, word, word, word, word, word, word}, true),
                            RtlFullLine(128), RtlLine(142, {word, word}, true)}),
            Sizes{4});
  EXPECT_EQ(HtmlGroupSizes({RtlFullLine(100),
                            RtlLine(114, {word, word, word, word, word, word, word, word, word, L"\x05D5\x05D5\x05D5."}, true),
                            RtlFullLine(128), RtlLine(142, {word, word}, true)}),
            (Sizes{2, 2}));
  EXPECT_EQ(HtmlGroupSizes({RtlLine(100, {word, word, word, word, word, word, word, word, word, word, word}, true),
                            RtlLine(114, {word, word, word, word, word, word, word, word, word, L"\x05D5\x05D5\x05D5."}, true),
                            RtlLine(128, {word, word, word, word, word, word, word, word, word, word}, true),
                            RtlLine(142, {word, word}, true)}),
            Sizes{4});
}

TEST(BuildHtmlParagraphs, ParagraphSpacingAboveAParagraphPartsItFromTheRestOfTheOneBefore) {
  // A justified right-to-left column, lines 12 high and 14 apart: the rest of a paragraph (its last
  // line, with no room for the next line's first word), a paragraph of three lines, one of two. The
  // larger gap of the first three lines is the upper one; spacing set the same way between the
  // paragraphs below tells the column's paragraphs apart.
  const wchar_t* word = L"\x05D5\x05D5\x05D5\x05D5\x05D5\x05D5\x05D5\x05D5\x05D5";
  const wchar_t* stop = L"\x05D5\x05D5\x05D5\x05D5.";
  struct Case {
    const char* what;
    float spacing;
    Sizes sizes;
  } cases[] = {
      {"4 points between paragraphs", 4, (Sizes{1, 3, 2})},
      {"6 points between paragraphs", 6, (Sizes{1, 3, 2})},
      // Evenly spaced lines: nothing parts the rest of the paragraph from the lines after it.
      {"no paragraph spacing", 0, (Sizes{4, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float y = 100 + 14 + c.spacing, y2 = y + 42 + c.spacing;
    EXPECT_EQ(HtmlGroupSizes({RtlLine(100, {word, word, word, word, stop}), RtlFullLine(y), RtlFullLine(y + 14),
                              RtlLine(y + 28, {word, stop}), RtlFullLine(y2), RtlLine(y2 + 14, {word, word})}),
              c.sizes);
  }
}

TEST(HasLeaderRun, SevenDotsOrEightOfAnotherLeader) {
  struct Case {
    const wchar_t* text;
    bool leader;
  } cases[] = {{L".......", true}, {L"......", false}, {L"--------", true}, {L"-------", false},
               {L"___ ____", false}, {L"\xB7\xB7\xB7\xB7\xB7\xB7\xB7\xB7", true}, {L"...a....", false}};
  for (const Case& c : cases) {
    std::unique_ptr<CTextLine> line(Line({FW(c.text, 0, 0)}));
    EXPECT_EQ(HasLeaderRun(line.get()), c.leader) << testing::PrintToString(std::wstring(c.text));
  }
}

}  // namespace
