/*
 * Checks the markup of single runs: words, the blanks between them, tabs, and the hyperlink
 * element around a linked word. The word writer turns the fields of a word into run properties and
 * appends web and mail addresses to the caller's link list, whose length gives the relationship
 * id. Blank runs take the word before and the word after, since some decorations depend on both.
 * Most tests compare text literally, while the one with odd characters parses the result. One test
 * changes the shared conversion context and puts it back.
 */
#include <gtest/gtest.h>

#include "Common/ConvertContext.h"
#include "DocxLib/DocxGenerate/RunWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;
using nsPDFData::CColor;

namespace {

// Family and name differ on purpose of the checks: the expected fonts show Arial, so the family is
// what reaches the file.
CTextWord PlainWord(const std::wstring& text) {
  CTextWord w;
  w.m_strText = text;
  w.m_fontNames.m_strFamily = L"Arial";
  w.m_fontNames.m_strName = L"Arial-Name";
  w.m_fFontSize = 12;
  return w;
}

// Components run from 0 to 255 here, unlike the text colour fields of a word, which run from 0 to
// 1. An alpha of 255 means fully opaque.
CColor Rgb(double r, double g, double b) {
  CColor c;
  c.m_dRed = r;
  c.m_dGreen = g;
  c.m_dBlue = b;
  c.m_dAlpha = 255;
  return c;
}

}  // namespace

// Sizes are written in half points, so 12 becomes 24. The colour is written even when it is black,
// and a word without outer blanks gets no xml:space attribute.
TEST(DocxRun, PlainWordRunHasFontsColourSizeAndText) {
  CDocxLinkList links;
  const std::wstring run = writeWordRun(PlainWord(L"Hello"), links);
  EXPECT_EQ(run,
            L"\n\t\t<w:r>\n\t\t\t<w:rPr>"
            L"\n\t\t\t\t<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs=\"Arial\" w:eastAsia=\"Arial\"/>"
            L"\n\t\t\t\t<w:color w:val=\"000000\" />"
            L"\n\t\t\t\t<w:sz w:val=\"24\" />\n\t\t\t\t<w:szCs w:val=\"24\" />"
            L"\n\t\t\t</w:rPr>\n\t\t\t<w:t>Hello</w:t>\n\t\t</w:r>");
  EXPECT_TRUE(links.empty());
}

// The schema fixes the order of the elements inside the run properties, so a new property has to
// be put in its place and not simply appended.
TEST(DocxRun, PropertiesFollowTheSchemaOrder) {
  CTextWord w = PlainWord(L"x");
  w.m_bBold = w.m_bItalic = w.m_bStrikeOut = true;
  w.m_iCharScale = 90;
  w.m_fCharSpacing = 1.5f;
  w.m_bUnderline = true;
  w.m_iUnderlineType = 1;
  w.m_bHighlight = true;
  w.m_highlightColor = Rgb(255, 255, 0);
  CDocxLinkList links;
  const std::wstring run = writeWordRun(w, links);
  // The blank at the end of the size and underline fragments keeps them from matching longer
  // element names, such as the szCs element that follows the size.
  const wchar_t* order[] = {L"<w:rFonts", L"<w:b />", L"<w:i />", L"<w:strike />", L"<w:color", L"<w:spacing w:val=\"30\" />",
                            L"<w:w w:val=\"90\" />", L"<w:sz ", L"<w:szCs", L"<w:highlight w:val=\"yellow\" />", L"<w:u "};
  size_t last = 0;
  for (const wchar_t* fragment : order) {
    const size_t pos = run.find(fragment);
    // An absent fragment gives npos, which is larger than any position and would pass the order
    // check below, so the loop has to stop here.
    ASSERT_NE(pos, std::wstring::npos) << Narrow(fragment);
    EXPECT_GT(pos, last) << Narrow(fragment);
    last = pos;
  }
}

// Character spacing is in twips and cut toward zero: 0.04 * 20 = 0.8 gives 0. The element is still
// written, since the point value decides whether it appears and not the rounded result. Text
// colour is scaled by 255 and cut, so 0.5 gives 127.5 and then 7f.
TEST(DocxRun, NumbersColoursAndUnderlines) {
  struct Case {
    const char* what;
    float size, spacing;
    double r, g, b;
    int underline;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"size 10.5 gives 21", 10.5f, 0, 0, 0, 0, 0, L"<w:sz w:val=\"21\" />\n\t\t\t\t<w:szCs w:val=\"21\" />"},
      {"spacing 0.04 still written as 0", 12, 0.04f, 0, 0, 0, 0, L"<w:spacing w:val=\"0\" />"},
      {"spacing -0.05 gives -1", 12, -0.05f, 0, 0, 0, 0, L"<w:spacing w:val=\"-1\" />"},
      {"spacing 1.5 gives 30", 12, 1.5f, 0, 0, 0, 0, L"<w:spacing w:val=\"30\" />"},
      {"colour truncated per component", 12, 0, 1.0, 0.5, 0.0, 0, L"<w:color w:val=\"ff7f00\" />"},
      {"underline single", 12, 0, 0, 0, 0, 1, L"<w:u w:val=\"single\" w:color=\"0a8000\" />"},
      {"underline double", 12, 0, 0, 0, 0, 2, L"<w:u w:val=\"double\" w:color=\"0a8000\" />"},
      {"dashed underline written single", 12, 0, 0, 0, 0, 3, L"<w:u w:val=\"single\" w:color=\"0a8000\" />"},
  };
  for (const Case& c : cases) {
    CTextWord w = PlainWord(L"x");
    w.m_fFontSize = c.size;
    w.m_fCharSpacing = c.spacing;
    w.m_dRed = c.r;
    w.m_dGreen = c.g;
    w.m_dBlue = c.b;
    // Underlining needs both the flag and the type, so type 0 stands for a word without a line in
    // this table.
    w.m_bUnderline = c.underline != 0;
    w.m_iUnderlineType = c.underline;
    w.m_underlineColor = Rgb(10.9, 128, 0);  // components 0..255, truncated, not scaled
    CDocxLinkList links;
    EXPECT_NE(writeWordRun(w, links).find(c.expected), std::wstring::npos) << c.what;
  }
  // Default scale and spacing write no element at all, in contrast to the small spacing above that
  // is written as 0.
  CTextWord plain = PlainWord(L"x");
  CDocxLinkList links;
  const std::wstring run = writeWordRun(plain, links);
  EXPECT_EQ(run.find(L"<w:spacing"), std::wstring::npos);
  EXPECT_EQ(run.find(L"<w:w "), std::wstring::npos);
}

// Option 2 overrides the colour of the word, and option 1 lets its red through.
TEST(DocxRun, BlackTextOptionWritesEveryRunBlack) {
  CTextWord w = PlainWord(L"x");
  w.m_dRed = 1.0;
  CDocxLinkList links;
  // The context is one instance shared by the whole process, so the former option is put back
  // before the checks and later tests see it unchanged.
  CConvertContext* context = CConvertContext::GetInstance();
  const int saved = context->m_nWordOption;
  context->m_nWordOption = 2;
  const std::wstring black = writeWordRun(w, links);
  context->m_nWordOption = 1;
  const std::wstring red = writeWordRun(w, links);
  context->m_nWordOption = saved;
  EXPECT_NE(black.find(L"<w:color w:val=\"000000\" />"), std::wstring::npos);
  EXPECT_NE(red.find(L"<w:color w:val=\"ff0000\" />"), std::wstring::npos);
}

// Word knows only a fixed set of highlight names, so an RGB value has to be mapped to one of them.
// White has no entry of its own in the expected names and gives yellow.
TEST(DocxRun, HighlightColourTable) {
  const struct {
    double r, g, b;
    const wchar_t* name;
  } cases[] = {
      {0, 0, 0, L"black"},           {128, 128, 128, L"darkGray"},  {192, 192, 192, L"lightGray"},
      {255, 255, 255, L"yellow"},    {255, 255, 0, L"yellow"},      {255, 0, 0, L"red"},
      {0, 255, 0, L"green"},         {0, 0, 255, L"blue"},          {0, 255, 255, L"cyan"},
      {255, 0, 255, L"magenta"},     {128, 0, 0, L"darkRed"},       {0, 128, 0, L"darkGreen"},
      {0, 0, 128, L"darkBlue"},      {0, 128, 128, L"darkCyan"},    {128, 0, 128, L"darkMagenta"},
      {128, 128, 0, L"darkYellow"},
      // Near grey compares red with green and green with blue only: 100/120/140 is grey.
      {100, 120, 140, L"darkGray"},
      // Components are truncated: 40.9 counts as 40.
      {40.9, 40.9, 40.9, L"black"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CHighlightColorMap::Instance().getHighlightColorName(c.r, c.g, c.b), c.name)
        << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(getHighlightXml(Rgb(255, 0, 0)), L"<w:highlight w:val=\"red\" />");
}

// Strike, underline and highlight go on the blanks only if the words on both sides have them, so
// that a line does not run past a decorated word. Bold comes from the first word alone, since the
// second is not bold here.
TEST(DocxRun, SpaceRunCarriesDecorationsOnlyBetweenDecoratedWords) {
  CTextWord a = PlainWord(L"a"), b = PlainWord(L"b");
  a.m_nSpaceCount = 3;
  a.m_bBold = true;
  for (CTextWord* w : {&a, &b}) {
    w->m_bStrikeOut = w->m_bUnderline = w->m_bHighlight = true;
    w->m_iUnderlineType = 1;
    w->m_highlightColor = Rgb(0, 255, 0);
  }
  // The blanks take scale and spacing from these separate fields: 80 is written as it stands and
  // 0.5 points become 10 twips.
  a.m_iCharScaleAlt = 80;
  a.m_fCharSpacingAlt = 0.5f;
  const std::wstring between = writeSpaceRun(a, &b);
  EXPECT_NE(between.find(L"<w:t xml:space=\"preserve\">   </w:t>"), std::wstring::npos);
  for (const wchar_t* fragment : {L"<w:b />", L"<w:strike />", L"<w:u ", L"<w:highlight w:val=\"green\" />",
                               L"<w:w w:val=\"80\" />", L"<w:spacing w:val=\"10\" />"})
    EXPECT_NE(between.find(fragment), std::wstring::npos) << Narrow(fragment);
  EXPECT_EQ(between.find(L"<w:color"), std::wstring::npos);

  // Each decoration is decided by itself: without the second word's underline the blanks lose
  // theirs but keep the strike.
  b.m_bUnderline = false;
  const std::wstring mixed = writeSpaceRun(a, &b);
  EXPECT_EQ(mixed.find(L"<w:u "), std::wstring::npos);
  EXPECT_NE(mixed.find(L"<w:strike />"), std::wstring::npos);

  a.m_nSpaceCount = 1;
  // A null next word counts as undecorated, so the three shared decorations disappear while the
  // blank itself is still written.
  const std::wstring atLineEnd = writeSpaceRun(a, nullptr);
  for (const wchar_t* fragment : {L"<w:strike />", L"<w:u ", L"<w:highlight"})
    EXPECT_EQ(atLineEnd.find(fragment), std::wstring::npos) << Narrow(fragment);
  EXPECT_NE(atLineEnd.find(L"> </w:t>"), std::wstring::npos);

  // No blanks means no run at all, not a run with empty text.
  a.m_nSpaceCount = 0;
  EXPECT_EQ(writeSpaceRun(a, &b), L"");
  a.m_nSpaceCount = 1000000;  // a damaged count is cut
  // The brackets on both sides of the blanks pin the exact length, so neither a longer nor a
  // shorter run would match.
  EXPECT_NE(writeSpaceRun(a, &b).find(L">" + std::wstring(kMaxBlankRun, L' ') + L"</w:t>"), std::wstring::npos);
}

// Each tab gets a run of its own, and a count of zero or less gives an empty string.
TEST(DocxRun, TabRuns) {
  EXPECT_EQ(writeTabRun(0), L"");
  EXPECT_EQ(writeTabRun(-1), L"");
  EXPECT_EQ(writeTabRun(2), L"\n\t\t<w:r>\n\t\t\t<w:tab/>\n\t\t</w:r>\n\t\t<w:r>\n\t\t\t<w:tab/>\n\t\t</w:r>");
}

// Ids start at rId7 and follow the position in the list. Equal addresses are not merged: the two
// words with the same target get rId7 and rId8, and the mail link gets rId9.
TEST(DocxRun, WebAndMailLinksGetNumberedRelationships) {
  CTextWord first = PlainWord(L"Example"), second = PlainWord(L"site");
  for (CTextWord* w : {&first, &second}) {
    w->m_iLinkType = 1;
    w->m_strLink = L"http://example.com/?a=1&b=2";
  }
  CDocxLinkList links;
  const std::wstring one = writeWordRun(first, links);
  const std::wstring two = writeWordRun(second, links);
  EXPECT_EQ(one.rfind(L"\n\t\t<w:hyperlink r:id=\"rId7\" w:history=\"1\">\n\t\t<w:r>", 0), 0u);
  EXPECT_NE(two.find(L"r:id=\"rId8\""), std::wstring::npos);
  // The entries are read by index next, so the test must stop if there are fewer than two.
  ASSERT_EQ(links.size(), 2u);
  // The list holds the link type and the raw address. The ampersand is not escaped yet, so
  // escaping is due when the address is written into XML.
  EXPECT_EQ(links[0], (std::pair<unsigned long, std::wstring>{1, L"http://example.com/?a=1&b=2"}));
  EXPECT_EQ(links[1].first, 1u);

  CTextWord mail = PlainWord(L"me");
  mail.m_iLinkType = 2;
  mail.m_strLink = L"me@example.com";
  EXPECT_NE(writeWordRun(mail, links).find(L"r:id=\"rId9\""), std::wstring::npos);
  EXPECT_EQ(links.back(), (std::pair<unsigned long, std::wstring>{2, L"me@example.com"}));
}

// A page link points to a bookmark inside the document and needs no relationship, so the list
// stays empty. The name must match the PageMark bookmarks that the section writer gives to pages.
TEST(DocxRun, PageLinkAnchorsAtThePageBookmark) {
  CTextWord w = PlainWord(L"see");
  w.m_iLinkType = 3;
  w.m_strLink = L"3";
  CDocxLinkList links;
  const std::wstring run = writeWordRun(w, links);
  EXPECT_EQ(run.rfind(L"\n\t\t<w:hyperlink w:anchor=\"PageMark3\" w:history=\"1\">\n\t\t<w:r>", 0), 0u);
  EXPECT_EQ(run.substr(run.size() - 26), L"\n\t\t</w:r>\n\t\t</w:hyperlink>");
  EXPECT_TRUE(links.empty());
}

// Type 1 without an address and the unknown type 7 with one both fall back to a plain run, and
// neither may leave an entry in the list, as that would shift later ids.
TEST(DocxRun, LinksWithoutAddressOrOfUnknownKindStayPlain) {
  CDocxLinkList links;
  CTextWord empty = PlainWord(L"x");
  empty.m_iLinkType = 1;
  CTextWord odd = PlainWord(L"y");
  odd.m_iLinkType = 7;
  odd.m_strLink = L"http://example.com";
  EXPECT_EQ(writeWordRun(empty, links).find(L"hyperlink"), std::wstring::npos);
  EXPECT_EQ(writeWordRun(odd, links).find(L"hyperlink"), std::wstring::npos);
  EXPECT_TRUE(links.empty());
}

TEST(DocxRun, HostileTextAndFontNamesStayWellFormed) {
  // The text is joined from pieces because a wide literal with a null inside would end there when
  // turned into a string. The split after FFFE is needed too: the e of the next word is a hex
  // digit and would become part of the escape.
  CTextWord w = PlainWord(std::wstring(L"a<b&c \"q\" 'x'") + L'\x01' + L'\0' + L"tail" + static_cast<wchar_t>(0xD800) +
                          static_cast<wchar_t>(0x110000) + L"\xFFFE" + L"end");
  w.m_fontNames.m_strFamily = std::wstring(L"Bad\"Font&<x>") + L'\x02';
  w.m_iLinkType = 3;
  // Written raw, the quote and bracket would end the anchor attribute early. The parse below is
  // what checks this.
  w.m_strLink = L"1\"><x";
  CDocxLinkList links;
  const std::wstring run = writeWordRun(w, links);
  pugi::xml_document doc;
  // A parse failure has to end the test, because the following checks read nodes from the parsed
  // document.
  ASSERT_TRUE(ParseBody(L"<w:p>" + run + L"</w:p>", doc)) << Narrow(run);
  // The characters that XML 1.0 does not allow are dropped without a substitute, which is why tail
  // and end touch.
  EXPECT_STREQ(doc.select_node("//w:t").node().child_value(), "a<b&c \"q\" 'x'tailend");
  EXPECT_STREQ(doc.select_node("//w:rFonts").node().attribute("w:ascii").value(), "Bad\"Font&<x>");
  EXPECT_NE(run.find(L"a&lt;b&amp;c \"q\" 'x'"), std::wstring::npos);  // quotes in text stay as they are

  // Without the preserve attribute the blank at the start of the text would be lost when Word
  // reads it.
  CTextWord spaced = PlainWord(L" lead");
  EXPECT_NE(writeWordRun(spaced, links).find(L"<w:t xml:space=\"preserve\"> lead</w:t>"), std::wstring::npos);
}
