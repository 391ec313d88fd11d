/*
 * Checks how the words of a text line are read: how many spaces each gap stands for, whether it is
 * a jump, whether the line starts with a list number, and whether the font measures as wide as the
 * text was placed. AnalyzeLine takes a measuring function and writes its findings into the words,
 * the line, a flag and a list of fonts, and returns a width ratio. The tests pass a fake measuring
 * function so that the expected numbers can be worked out by hand. The helpers for number prefixes
 * and remembered fonts are also tested directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/LineAnalysis.h"

using namespace pagebuild;

namespace {

// The index is not checked and must be below the number of words. The list has no random access,
// so the iterator is advanced step by step.
CTextWord* WordAt(const CTextLine* line, size_t i) {
  auto it = line->m_lstWords.begin();
  std::advance(it, i);
  return static_cast<CTextWord*>(*it);
}

// Two 10-point words, each 10 wide as measured and placed; a space measures 2.5.
TEST(AnalyzeLine, GapsBecomeSpacesMeetingPointsOrJumps) {
  struct Case {
    float spaces;  // the gap in measured space widths
    // A count of -1 stands for a position jump instead of spaces.
    int count;
    float leftWidth, rightX;  // after the analysis
  } cases[] = {
      {0.3f, 0, 10.375f, 110.375f},  // joined, meeting in the middle of the gap
      {0.4f, 1, 10, 111},
      {1.70f, 1, 10, 114.25f},
      {1.71f, 2, 10, 114.275f},
      {2.6f, 2, 10, 116.5f},
      {2.8f, 3, 10, 117},
      {4.2f, -1, 10, 120.5f},   // a position jump
      {-0.2f, 0, 9.75f, 109.75f},  // a slight overlap, shared
      {-1.2f, 0, 10, 107},       // an overlap of more than a space is left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spaces);
    // The first word ends at 110. A gap of 0.3 spaces is 0.75 wide, so the words meet at 110.375;
    // an overlap of 0.2 spaces is 0.5 wide, so they meet at 109.75.
    std::unique_ptr<CTextLine> line(Line({FW(L"ab", 100, 100), FW(L"cd", 110 + 2.5f * c.spaces, 100)}));
    CMismatchFontList list;
    bool tab = c.count != -1;  // must be overwritten either way
    AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
    EXPECT_EQ(WordAt(line.get(), 0)->m_nSpaceCount, c.count);
    EXPECT_EQ(tab, c.count == -1);
    // The jump position is checked only where there is a jump. The origin passed is 0, so it
    // equals the right word's x: 110 + 2.5 * 4.2 = 120.5.
    if (c.count == -1) {
      EXPECT_FLOAT_EQ(WordAt(line.get(), 0)->m_fJumpPos, c.rightX);
    }
    EXPECT_NEAR(WordAt(line.get(), 0)->m_layout.siz.sx, c.leftWidth, 1e-4);
    EXPECT_NEAR(WordAt(line.get(), 1)->m_layout.pos.x, c.rightX, 1e-4);
    EXPECT_EQ(WordAt(line.get(), 1)->m_nSpaceCount, 1);  // the last word keeps its value
    EXPECT_TRUE(line->m_bSameFont);
    EXPECT_FLOAT_EQ(line->m_fMaxFontSize, 10);
  }
}

TEST(AnalyzeLine, JumpPositionIsRelativeToTheOrigin) {
  std::unique_ptr<CTextLine> line(Line({FW(L"ab", 100, 100), FW(L"cd", 200, 100)}));
  CMismatchFontList list;
  bool tab = false;
  AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 40);
  EXPECT_TRUE(tab);
  // The second word starts at 200 and the origin is 40, so the jump goes to 160.
  EXPECT_FLOAT_EQ(WordAt(line.get(), 0)->m_fJumpPos, 160);
}

TEST(AnalyzeLine, ListNumbersAtTheStartOfALine) {
  struct Case {
    // Some literals are written in two parts because a hex escape takes in all hex digits that
    // follow; without the break, the digits 12 would become part of the character.
    const wchar_t* first;
    bool list;
  } cases[] = {{L"1.", true}, {L"\xFF08" L"12\xFF09", true}, {L"(ii)", true}, {L"L.", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.first)));
    std::unique_ptr<CTextLine> line(Line({FW(c.first, 100, 100), FW(L"item", 130, 100)}));
    CMismatchFontList list;
    bool tab = false;
    AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
    EXPECT_EQ(line->m_bListItem, c.list);
  }
}

// The same "1." starts a list item when a word follows it. Alone it does not, its space count
// drops to 0, and the flag that came in as true is cleared.
TEST(AnalyzeLine, OneWordLineIsNoListItemAndEndsWithoutSpace) {
  std::unique_ptr<CTextLine> line(Line({FW(L"1.", 100, 100)}));
  CMismatchFontList list;
  bool tab = true;
  AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
  EXPECT_FALSE(line->m_bListItem);
  EXPECT_FALSE(tab);
  EXPECT_EQ(WordAt(line.get(), 0)->m_nSpaceCount, 0);
}

TEST(AnalyzeLine, WidthMismatchRemembersTheFontOnce) {
  // Two words measured 10 each but placed 17 wide: the text measures 40 percent narrower.
  CMismatchFontList list;
  // Both rounds share one list, so the second line with the same font and size must not add
  // another entry.
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<CTextLine> line(Line({W(L"ab", 100, 100, 17, 12, 10), W(L"cd", 121.25f, 100, 17, 12, 10)}));
    bool tab = false;
    float ratio = AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
    EXPECT_TRUE(line->m_bWidthMismatch);
    // The placed line is 17 + 4.25 + 17 = 38.25 wide, of which 0.2 is taken off. The measured one
    // is two words of 10 and a space of 2.5, so the ratio is 38.05 / 22.5, about 1.69.
    EXPECT_NEAR(ratio, (4.25f + 34 - 0.2f) / 22.5f, 1e-5);
    EXPECT_EQ(WordAt(line.get(), 0)->m_nSpaceCount, 1);
  }
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].m_strFontName, L"Arial");
  EXPECT_FLOAT_EQ(list[0].m_fFontSize, 10);

  // Here the gap is exactly one measured space, so the line fits. Its flag must stay false
  // although the list already holds an entry from the lines above.
  std::unique_ptr<CTextLine> fits(Line({FW(L"ab", 100, 100), FW(L"cd", 112.5f, 100)}));
  bool tab = false;
  AnalyzeLine(fits.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
  EXPECT_FALSE(fits->m_bWidthMismatch);
}

TEST(AnalyzeLine, UnmeasurableWordsCountAnyGapAsOneSpace) {
  std::unique_ptr<CTextLine> line(
      Line({FW(L"ab", 100, 100, 10, 0, L"Zero"), FW(L"cd", 160, 100, 10, 0, L"Zero")}));
  CMismatchFontList list;
  bool tab = false;
  float ratio = AnalyzeLine(line.get(), tab, list, brisktest::FakeGetWidthOfString, 0);
  // A measured width of zero gives nothing to divide the gap by, so it counts as one space, the
  // ratio falls back to 1 and no jump is reported.
  EXPECT_EQ(WordAt(line.get(), 0)->m_nSpaceCount, 1);
  EXPECT_FLOAT_EQ(ratio, 1);
  EXPECT_FALSE(tab);
}

// A bare number or one with an unclosed bracket is accepted. Single letters pass up to K but not
// L, and a Latin letter directly after the point, as in "1.a", rules the prefix out.
TEST(IsListNumberPrefix, PrefixTable) {
  struct Case {
    const wchar_t* prefix;
    bool list;
  } cases[] = {
      {L"1.", true},     {L"1.2", true},  {L"(3)", true},          {L"\xFF08" L"12\xFF09", true},
      {L"a)", true},     {L"B.", true},   {L"(ii)", true},         {L"3\x3001", true},
      {L"4:", true},     {L"7", true},    {L"12.", true},          {L"12)", true},
      {L"1.2.3", true},  {L"(12", true},  {L"(1x", false},         {L"ab.", false},
      {L"L.", false},    {L"(x)", false}, {L"(iv)", false},        {L"1.a", false},
      {L"1.\x4E00", true}, {L"", false},  {L"K.", true},           {L"k.x", false},
  };
  for (const Case& c : cases) {
    std::wstring p(c.prefix);
    EXPECT_EQ(IsListNumberPrefix(p.c_str(), static_cast<int>(p.size())), c.list) << testing::PrintToString(p);
  }
}

TEST(MismatchFontList, SizesWithinATenthMatch) {
  CMismatchFontList list;
  std::unique_ptr<CTextWord> w(FW(L"x", 0, 0, 11));
  // The second call finds the entry made by the first and adds nothing.
  RememberMismatchFont(w.get(), list);
  RememberMismatchFont(w.get(), list);
  ASSERT_EQ(list.size(), 1u);
  struct Case {
    float size;
    const wchar_t* font;
    bool match;
  } cases[] = {{10.95f, L"Arial", true}, {11.2f, L"Arial", false}, {11, L"Times", false}};
  // The remembered size is 11. A size of 10.95 is 0.05 away and matches, 11.2 is 0.2 away and does
  // not, and an equal size in another font does not match either.
  for (const Case& c : cases) {
    std::unique_ptr<CTextWord> probe(FW(L"x", 0, 0, c.size, 0, c.font));
    EXPECT_EQ(IsMismatchFont(probe.get(), list), c.match) << c.size;
  }
}

}  // namespace
