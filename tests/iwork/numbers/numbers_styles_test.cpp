// Character, paragraph and tab styles of the Numbers writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iwork/numbers/NumbersStyleSheetHelper.h"

namespace {

nsPDFData::CTextWord MakeRun(const std::wstring& font, float size, bool bold = false) {
  nsPDFData::CTextWord run;
  run.m_fontNames.m_strName = font;
  run.m_fFontSize = size;
  run.m_bBold = bold;
  run.m_dAlpha = 1.0;
  return run;
}

TEST(NumbersCharacterStyles, WorkedExampleExactText) {
  CNumbersStyleSheetHelepr styles;
  std::wstring xml;
  EXPECT_EQ(styles.AddCharacterStyle(MakeRun(L"Arial", 12, true), xml), L"character-new-style-33");
  EXPECT_EQ(xml,
            L"<sf:characterstyle sfa:ID=\"character-new-style-33\"><sf:property-map>"
            L"<sf:bold><sf:number sfa:number=\"1\" sfa:type=\"c\"/></sf:bold>"
            L"<sf:italic><sf:number sfa:number=\"0\" sfa:type=\"c\"/></sf:italic>"
            L"<sf:strikethru><sf:number sfa:number=\"0\" sfa:type=\"c\"/></sf:strikethru>"
            L"<sf:underline><sf:number sfa:number=\"0\" sfa:type=\"c\"/></sf:underline>"
            L"<sf:strikethruColor><sf:null/></sf:strikethruColor><sf:strikethruWidth/>"
            L"<sf:underlineColor><sf:null/></sf:underlineColor><sf:underlineWidth/>"
            L"<sf:fontName><sf:string sfa:string=\"Arial\"/></sf:fontName>"
            L"<sf:fontSize><sf:number sfa:number=\"12\" sfa:type=\"f\"/></sf:fontSize>"
            L"<sf:fontColor><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" "
            L"sfa:a=\"1\"/></sf:fontColor></sf:property-map></sf:characterstyle>");
}

TEST(NumbersCharacterStyles, ReuseAndDistinctFormats) {
  CNumbersStyleSheetHelepr styles;
  std::wstring xml;
  const auto a = MakeRun(L"Arial", 10);
  EXPECT_EQ(styles.AddCharacterStyle(a, xml), L"character-new-style-33");
  EXPECT_EQ(styles.AddCharacterStyle(a, xml), L"character-new-style-33");
  EXPECT_TRUE(xml.empty());
  // 10.5 points is a style of its own, written in whole points.
  EXPECT_EQ(styles.AddCharacterStyle(MakeRun(L"Arial", 10.5f), xml), L"character-new-style-34");
  EXPECT_NE(xml.find(L"<sf:fontSize><sf:number sfa:number=\"10\" sfa:type=\"f\"/>"), std::wstring::npos);
  // Colours within 1e-10 are the same; another highlight colour is not.
  auto close = a;
  close.m_dRed = 1e-11;
  EXPECT_EQ(styles.AddCharacterStyle(close, xml), L"character-new-style-33");
  auto highlightColour = a;
  highlightColour.m_highlightColor.m_dRed = 200;
  EXPECT_EQ(styles.AddCharacterStyle(highlightColour, xml), L"character-new-style-35");
  // A highlighted run does not take the style of a plain one (its background would be lost).
  auto highlighted = a;
  highlighted.m_bHighlight = true;
  highlighted.m_highlightColor = {255, 255, 0, 255};
  auto plainYellow = a;
  plainYellow.m_highlightColor = highlighted.m_highlightColor;
  EXPECT_EQ(styles.AddCharacterStyle(plainYellow, xml), L"character-new-style-36");
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_EQ(styles.AddCharacterStyle(highlighted, xml), L"character-new-style-37");
  EXPECT_NE(xml.find(L"<sf:textBackground><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"1\" sfa:g=\"1\" "
                     L"sfa:b=\"0\" sfa:a=\"1\"/></sf:textBackground>"),
            std::wstring::npos);
}

TEST(NumbersCharacterStyles, FontNamesSwitchesSizesAndColours) {
  CNumbersStyleSheetHelepr styles;
  struct Case {
    std::wstring font, written;
  } cases[] = {{L"Times New Roman", L"TimesNewRomanPSMT"},
               {L"Arial Unicode MS", L"ArialUnicodeMS"},
               {L"times new roman", L"times new roman"},
               {L"Times New Roman Bold", L"Times New Roman Bold"},
               {L"A&B<\"C\">", L"A&amp;B&lt;&quot;C&quot;&gt;"}};
  for (const Case& c : cases) {
    const std::wstring xml = styles.WriteCharacterStyle(MakeRun(c.font, 12), L"s", false, false, false, false);
    EXPECT_NE(xml.find(L"<sf:string sfa:string=\"" + c.written + L"\"/>"), std::wstring::npos) << xml;
  }
  // Decorations off: no strikethrough, underline or background, bold and italic still written.
  auto run = MakeRun(L"Arial", 0.4f);
  run.m_bUnderline = run.m_bStrikeOut = run.m_bHighlight = true;
  std::wstring xml = styles.WriteCharacterStyle(run, L"s", true, false, false, false);
  EXPECT_EQ(xml.find(L"sf:strikethru>"), std::wstring::npos);
  EXPECT_EQ(xml.find(L"<sf:underline>"), std::wstring::npos);
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:italic>"), std::wstring::npos);
  // A size below one point is written as one point, never zero.
  EXPECT_NE(xml.find(L"<sf:fontSize><sf:number sfa:number=\"1\""), std::wstring::npos);
  // The "no" switches write the decoration as off; without them it is on.
  xml = styles.WriteCharacterStyle(run, L"s", false, true, true, false);
  EXPECT_NE(xml.find(L"<sf:underline><sf:number sfa:number=\"0\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:strikethru><sf:number sfa:number=\"1\""), std::wstring::npos);
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  // Half-transparent grey text stays visible.
  auto grey = MakeRun(L"Arial", 12);
  grey.m_dRed = grey.m_dGreen = grey.m_dBlue = 0.5;
  grey.m_dAlpha = 128;
  xml = styles.WriteCharacterStyle(grey, L"s", false, false, false, false);
  EXPECT_NE(xml.find(L"sfa:r=\"0.5\" sfa:g=\"0.5\" sfa:b=\"0.5\" sfa:a=\"0.501961\""), std::wstring::npos) << xml;
}

TEST(NumbersCharacterStyles, TableCellStyleMakesThePlainRun) {
  CNumbersStyleSheetHelepr styles;
  auto run = MakeRun(L"Courier", 14, true);
  run.m_bHighlight = run.m_bUnderline = true;
  run.m_dRed = 1;
  run.m_iLinkType = 3;
  run.m_strLink = L"#p2";
  const std::wstring xml = styles.WriteTableCellParagraphStyle(run, L"sf:paragraphstyle-for-txt-to-number-0-1", false);
  EXPECT_FALSE(run.m_bBold || run.m_bHighlight || run.m_bUnderline);
  EXPECT_EQ(run.m_fFontSize, 10);
  EXPECT_EQ(run.m_iLinkType, -1);
  EXPECT_TRUE(run.m_strLink.empty());
  EXPECT_EQ(run.m_fontNames.m_strName, L"Courier");
  EXPECT_EQ(xml.rfind(L"<sf:paragraphstyle sf:parent-ident=\"graphic-textbox-paragraph-style-default\" "
                      L"sfa:ID=\"sf:paragraphstyle-for-txt-to-number-0-1\"><sf:property-map><sf:bold>",
                      0),
            0u);
  EXPECT_NE(xml.find(L"<sf:fontSize><sf:number sfa:number=\"10\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" sfa:a=\"1\""), std::wstring::npos);
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  // Kept attributes stay.
  auto kept = MakeRun(L"Courier", 14, true);
  kept.m_bHighlight = true;
  EXPECT_NE(styles.WriteTableCellParagraphStyle(kept, L"p", true).find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_TRUE(kept.m_bBold);
}

TEST(NumbersParagraphStyles, WorkedExampleTabsAndCounters) {
  CNumbersStyleSheetHelepr styles;
  styles.m_ids.m_iLineSpacingID = 4;
  int tabs = 1;
  std::wstring xml;
  EXPECT_EQ(styles.AddParagraphStyle(xml, {72, 144}, tabs, 14.4f), L"paragraph-new-style-33");
  EXPECT_EQ(xml,
            L"<sf:paragraphstyle sf:parent-ident=\"graphic-textbox-paragraph-style-default\" "
            L"sfa:ID=\"paragraph-new-style-33\"><sf:property-map><sf:lineSpacing>"
            L"<sf:linespacing sfa:ID=\"sf:linespacing-4\" sf:amt=\"14.4\" sf:mode=\"absolute\"/></sf:lineSpacing>"
            L"<sf:tabs><sf:tabs sfa:ID=\"sf:tabs-1\"><sf:tabstop sf:pos=\"72\" sf:align=\"left\"/>"
            L"<sf:tabstop sf:pos=\"144\" sf:align=\"left\"/></sf:tabs></sf:tabs>"
            L"<sf:defaultTabStops><sf:number sfa:number=\"36\" sfa:type=\"f\"/></sf:defaultTabStops>"
            L"</sf:property-map></sf:paragraphstyle>");
  EXPECT_EQ(tabs, 2);
  EXPECT_EQ(styles.m_ids.m_iLineSpacingID, 5);
  // A tab-less line of that height reuses the style (tab stops included) without a new number.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabs, 14.4f), L"paragraph-new-style-33");
  EXPECT_TRUE(xml.empty());
  EXPECT_EQ(styles.m_ids.m_iLineSpacingID, 5);
  // With tab stops every call makes a new style and a new tab list.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {72, 144}, tabs, 14.4f), L"paragraph-new-style-34");
  EXPECT_EQ(tabs, 3);
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabs, 12), L"paragraph-new-style-35");
  EXPECT_EQ(xml.find(L"sf:tabs"), std::wstring::npos);
}

TEST(NumbersParagraphStyles, SpacerStylesPerHeight) {
  CNumbersStyleSheetHelepr styles;
  styles.WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace", 10);
  std::wstring xml;
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5), L"paragraph-empty-new-style-1");
  EXPECT_NE(xml.find(L"<sf:linespacing sfa:ID=\"sf:linespacing-1\" sf:amt=\"5\" sf:mode=\"absolute\"/>"),
            std::wstring::npos);
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 3), L"paragraph-empty-new-style-2");
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5), L"paragraph-empty-new-style-1");
  EXPECT_TRUE(xml.empty());
}

}  // namespace
