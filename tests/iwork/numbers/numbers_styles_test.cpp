// Character, paragraph and tab styles of the Numbers writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iwork/numbers/NumbersStyleSheetHelper.h"

namespace {

// Feeds small text runs, colours, line heights and border widths to the style writer and compares
// the returned ids and XML with literal text. Each test builds its own CNumbersStyleSheetHelepr,
// because known styles and id counters carry over between calls on one object. Within a test the
// order of calls therefore decides the expected numbers, and a call inserted in the middle shifts
// the ones after it. MakeRun supplies the runs for the character tests, which then change single
// fields to see which of them make a new style. The tests in namespace graphic pass plain numbers
// for shapes, cells and borders instead.
nsPDFData::CTextWord MakeRun(const std::wstring& font, float size, bool bold = false) {
  nsPDFData::CTextWord run;
  run.m_fontNames.m_strName = font;
  run.m_fFontSize = size;
  run.m_bBold = bold;
  // Alpha 1 is expected as sfa:a="1" in the font colour, while the grey run further down sets 128
  // and expects 0.501961, which is 128/255. Both ways of giving alpha have to keep working.
  run.m_dAlpha = 1.0;
  return run;
}

// Pins the whole element, so a change in property order, number types or quoting fails here even
// when the other tests, which search for fragments, still pass.
TEST(NumbersCharacterStyles, WorkedExampleExactText) {
  CNumbersStyleSheetHelepr styles;
  std::wstring xml;
  // The first number handed out by a new helper is 33, and the returned name has to equal the
  // sfa:ID written into the XML, since that name is how text refers to the style.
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
  // The first call filled xml, so an empty string here shows that a reused style clears the output
  // instead of leaving the earlier text in it. A caller can append xml after every call without
  // writing a style twice.
  EXPECT_TRUE(xml.empty());
  // 10.5 points is a style of its own, written in whole points.
  EXPECT_EQ(styles.AddCharacterStyle(MakeRun(L"Arial", 10.5f), xml), L"character-new-style-34");
  // The lookup compares the exact size while the output drops the fraction: 10.5 gets number 34
  // although its written size, 10, equals that of style 33.
  EXPECT_NE(xml.find(L"<sf:fontSize><sf:number sfa:number=\"10\" sfa:type=\"f\"/>"), std::wstring::npos);
  // Colours within 1e-10 are the same; another highlight colour is not.
  auto close = a;
  // Text colour channels run from 0 to 1 here, so 1e-11 is rounding noise below the 1e-10
  // tolerance and the run must find style 33 again.
  close.m_dRed = 1e-11;
  EXPECT_EQ(styles.AddCharacterStyle(close, xml), L"character-new-style-33");
  auto highlightColour = a;
  // The highlight colour takes part in the comparison even though the highlight switch is not
  // turned on for this run. It uses the 0 to 255 scale, unlike m_dRed.
  highlightColour.m_highlightColor.m_dRed = 200;
  EXPECT_EQ(styles.AddCharacterStyle(highlightColour, xml), L"character-new-style-35");
  // A highlighted run does not take the style of a plain one (its background would be lost).
  auto highlighted = a;
  highlighted.m_bHighlight = true;
  highlighted.m_highlightColor = {255, 255, 0, 255};
  auto plainYellow = a;
  plainYellow.m_highlightColor = highlighted.m_highlightColor;
  // The plain yellow run has to be added before the highlighted one. Both carry the same highlight
  // colour and differ just in m_bHighlight, so a lookup that ignored the switch would return 36
  // for the second run and its background would never be written.
  EXPECT_EQ(styles.AddCharacterStyle(plainYellow, xml), L"character-new-style-36");
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_EQ(styles.AddCharacterStyle(highlighted, xml), L"character-new-style-37");
  // Highlight channels are divided by 255: {255, 255, 0, 255} becomes r=1, g=1, b=0, a=1.
  EXPECT_NE(xml.find(L"<sf:textBackground><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"1\" sfa:g=\"1\" "
                     L"sfa:b=\"0\" sfa:a=\"1\"/></sf:textBackground>"),
            std::wstring::npos);
}

TEST(NumbersCharacterStyles, FontNamesSwitchesSizesAndColours) {
  CNumbersStyleSheetHelepr styles;
  // The first two names are replaced by other spellings. The next two show that the match is on
  // the whole name and its case: neither the lower-case form nor the name with "Bold" after it is
  // replaced. The last one checks that markup characters are escaped inside the attribute.
  struct Case {
    std::wstring font, written;
  } cases[] = {{L"Times New Roman", L"TimesNewRomanPSMT"},
               {L"Arial Unicode MS", L"ArialUnicodeMS"},
               {L"times new roman", L"times new roman"},
               {L"Times New Roman Bold", L"Times New Roman Bold"},
               {L"A&B<\"C\">", L"A&amp;B&lt;&quot;C&quot;&gt;"}};
  for (const Case& c : cases) {
    // WriteCharacterStyle takes the id from its caller, so the cases can share "s" and no
    // numbering is involved.
    const std::wstring xml = styles.WriteCharacterStyle(MakeRun(c.font, 12), L"s", false, false, false, false);
    EXPECT_NE(xml.find(L"<sf:string sfa:string=\"" + c.written + L"\"/>"), std::wstring::npos) << xml;
  }
  // Decorations off: no strikethrough, underline or background, bold and italic still written.
  auto run = MakeRun(L"Arial", 0.4f);
  // All three decorations are on in the run, so their absence below can come from the first switch
  // alone. The size of 0.4 serves the one-point minimum checked afterwards.
  run.m_bUnderline = run.m_bStrikeOut = run.m_bHighlight = true;
  std::wstring xml = styles.WriteCharacterStyle(run, L"s", true, false, false, false);
  // The ">" in the search text matters: without it, sf:strikethruColor or sf:strikethruWidth would
  // match as well.
  EXPECT_EQ(xml.find(L"sf:strikethru>"), std::wstring::npos);
  EXPECT_EQ(xml.find(L"<sf:underline>"), std::wstring::npos);
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:italic>"), std::wstring::npos);
  // A size below one point is written as one point, never zero.
  EXPECT_NE(xml.find(L"<sf:fontSize><sf:number sfa:number=\"1\""), std::wstring::npos);
  // The "no" switches write the decoration as off; without them it is on.
  xml = styles.WriteCharacterStyle(run, L"s", false, true, true, false);
  // Two switches are true in this call and the last is false. Underline is then written with 0,
  // strikethrough keeps its 1, and the background is left out as a whole element, since it has no
  // off value to write.
  EXPECT_NE(xml.find(L"<sf:underline><sf:number sfa:number=\"0\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:strikethru><sf:number sfa:number=\"1\""), std::wstring::npos);
  EXPECT_EQ(xml.find(L"sf:textBackground"), std::wstring::npos);
  // Half-transparent grey text stays visible.
  auto grey = MakeRun(L"Arial", 12);
  grey.m_dRed = grey.m_dGreen = grey.m_dBlue = 0.5;
  grey.m_dAlpha = 128;
  xml = styles.WriteCharacterStyle(grey, L"s", false, false, false, false);
  // Colour channels from 0 to 1 pass through unchanged, and the alpha of 128 is scaled: 128/255 =
  // 0.50196..., written with six significant digits.
  EXPECT_NE(xml.find(L"sfa:r=\"0.5\" sfa:g=\"0.5\" sfa:b=\"0.5\" sfa:a=\"0.501961\""), std::wstring::npos) << xml;
}

// WriteTableCellParagraphStyle changes the run it is given as well as returning XML. With false as
// the last argument the run is reset to plain 10 point text, so a caller that still needs the old
// formatting has to keep a copy.
TEST(NumbersCharacterStyles, TableCellStyleMakesThePlainRun) {
  CNumbersStyleSheetHelepr styles;
  auto run = MakeRun(L"Courier", 14, true);
  run.m_bHighlight = run.m_bUnderline = true;
  // A red channel of 1 makes the later check for black text meaningful, because the reset has to
  // clear it.
  run.m_dRed = 1;
  run.m_iLinkType = 3;
  run.m_strLink = L"#p2";
  const std::wstring xml = styles.WriteTableCellParagraphStyle(run, L"sf:paragraphstyle-for-txt-to-number-0-1", false);
  EXPECT_FALSE(run.m_bBold || run.m_bHighlight || run.m_bUnderline);
  EXPECT_EQ(run.m_fFontSize, 10);
  // The link goes with the formatting: the type returns to -1 and the target text is emptied. The
  // font name is the attribute that survives, as the Courier check shows.
  EXPECT_EQ(run.m_iLinkType, -1);
  EXPECT_TRUE(run.m_strLink.empty());
  EXPECT_EQ(run.m_fontNames.m_strName, L"Courier");
  // rfind with position 0 can match at index 0 alone, so comparing the result with 0 is a
  // starts-with test. The same form is used for the border and table blocks below.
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
  // With true the run is left alone, and the style carries its background just as a character
  // style would.
  EXPECT_NE(styles.WriteTableCellParagraphStyle(kept, L"p", true).find(L"sf:textBackground"), std::wstring::npos);
  EXPECT_TRUE(kept.m_bBold);
}

TEST(NumbersParagraphStyles, WorkedExampleTabsAndCounters) {
  CNumbersStyleSheetHelepr styles;
  // Starting from 4 rather than the helper's own value shows that the written line-spacing id
  // comes from this counter, which then moves on to 5.
  styles.m_ids.m_iLineSpacingID = 4;
  // The tab list number belongs to the caller and is passed by reference. AddParagraphStyle uses
  // it for sf:tabs-1 and advances it, so the same variable must be handed to later calls or two
  // lists would share an id.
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
  // Reuse is decided by the line height, 14.4 here, and has to leave the counters as they were;
  // otherwise numbers would be spent on styles that were never written.
  EXPECT_TRUE(xml.empty());
  EXPECT_EQ(styles.m_ids.m_iLineSpacingID, 5);
  // With tab stops every call makes a new style and a new tab list.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {72, 144}, tabs, 14.4f), L"paragraph-new-style-34");
  // The same stops at the same height still give style 34 and tab list 3 as the next free number,
  // so lines with tab stops are never matched against earlier styles.
  EXPECT_EQ(tabs, 3);
  // A height of 12 has no style yet, so even a line without tabs gets a new one. Number 35 follows
  // 34 directly.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabs, 12), L"paragraph-new-style-35");
  EXPECT_EQ(xml.find(L"sf:tabs"), std::wstring::npos);
}

TEST(NumbersParagraphStyles, SpacerStylesPerHeight) {
  CNumbersStyleSheetHelepr styles;
  // The general spacer style is written first because it takes a line-spacing number too: the
  // first spacer added below is expected to carry sf:linespacing-1, not 0.
  styles.WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace", 10);
  std::wstring xml;
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5), L"paragraph-empty-new-style-1");
  EXPECT_NE(xml.find(L"<sf:linespacing sfa:ID=\"sf:linespacing-1\" sf:amt=\"5\" sf:mode=\"absolute\"/>"),
            std::wstring::npos);
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 3), L"paragraph-empty-new-style-2");
  // Another height was added in between, so this finds the style among all spacers kept so far and
  // not just the latest. Spacer styles count from 1 in a series of their own.
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5), L"paragraph-empty-new-style-1");
  EXPECT_TRUE(xml.empty());
}



}  // namespace

// ---- graphic, cell and border styles ----

namespace graphic {

// Cuts each wide character down to one byte for the failure messages. That is enough for the ASCII
// markup printed here; other characters would come out garbled.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST(NumbersGraphicStyles, ShapeStrokeAndFillRulesAndCounters) {
  CNumbersStyleSheetHelepr styles;
  // Writing the picture style first uses up 225, so the first shape starts at 226 and the test can
  // see that both kinds of style draw on the same counter.
  styles.WriteImageGraphicStyle();  // strok/pattern 225
  std::wstring ident;
  // Stroke 180,180,180 is hidden: empty pattern, white level 0; a filled near-white shape has no fill.
  std::wstring xml = styles.WriteShapeGraphicStyle(2, ident, 0, true, 1.5f, 180, 180, 180, 250, 250, 250, true);
  EXPECT_EQ(ident, L"shape-style-0");
  EXPECT_NE(xml.find(L"<sf:fill><sf:null/></sf:fill>"), std::wstring::npos);
  // A hidden stroke is still written in full, with width, cap and join, and still uses up number
  // 226. The dash code 2 survives as the round cap, while the pattern type becomes empty.
  EXPECT_NE(xml.find(L"<sf:stroke sfa:ID=\"sf:strok-226\" sf:miter-limit=\"4\" sf:width=\"1.5\" sf:cap=\"round\" "
                     L"sf:join=\"miter\"><sf:pattern sfa:ID=\"sf:pattern-226\" sf:phase=\"0\" sf:type=\"empty\">"
                     L"<sf:pattern/></sf:pattern><sf:color xsi:type=\"sfa:calibrated-white-color-type\" sfa:w=\"0\" "
                     L"sfa:a=\"1\"/></sf:stroke>"),
            std::wstring::npos)
      << Narrow(xml);
  EXPECT_NE(xml.find(L"sf:inline-wrap-enabled=\"false\""), std::wstring::npos);
  // 180,180,179.99 is shown; fill 250,250,249.99 is a fill.
  xml = styles.WriteShapeGraphicStyle(1, ident, 1, true, 1, 180, 180, 179.99f, 250, 250, 249.99f, true);
  // One channel just under the limit is enough to show the stroke: 180/255 = 0.705882 and
  // 179.99/255 = 0.705843. The fill works the same way, with 250/255 = 0.980392 written because
  // blue is 249.99.
  EXPECT_NE(xml.find(L"sfa:r=\"0.705882\" sfa:g=\"0.705882\" sfa:b=\"0.705843\" sfa:a=\"1\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:fill><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0.980392\""),
            std::wstring::npos);
  EXPECT_NE(xml.find(L"sf:type=\"pattern\"><sf:pattern><sf:element sf:val=\"2\"/><sf:element sf:val=\"2\"/>"),
            std::wstring::npos);
  // Property order.
  const size_t wrap = xml.find(L"sf:externalTextWrap"), opacity = xml.find(L"sf:opacity"),
               head = xml.find(L"sf:headLineEnd"), tail = xml.find(L"sf:tailLineEnd"), fill = xml.find(L"<sf:fill>"),
               stroke = xml.find(L"<sf:stroke>");
  // The positions come from one string, so a property that moves in the output fails here even if
  // its own text is right.
  EXPECT_TRUE(wrap < opacity && opacity < head && head < tail && tail < fill && fill < stroke);
  // After one picture style and two shape styles the text-box style takes 228.
  const std::wstring textbox = styles.WriteTextboxGraphicStyle();
  // Strokes and patterns count in step: 225 for the picture, 226 and 227 for the shapes, 228 for
  // the text box. Another styled object written earlier in this test would move all of these.
  EXPECT_NE(textbox.find(L"sf:strok-228"), std::wstring::npos);
  EXPECT_NE(textbox.find(L"sf:pattern-228"), std::wstring::npos);
  // Dash codes 3 and 4 are solid.
  for (int code : {0, 3, 4}) {
    // These calls use up more numbers, so they come after the check for 228.
    xml = styles.WriteShapeGraphicStyle(code, ident, 5, false, 1, 0, 0, 0, 0, 0, 0, true);
    EXPECT_NE(xml.find(L"sf:type=\"solid\"><sf:pattern/>"), std::wstring::npos) << code;
    EXPECT_NE(xml.find(L"sf:cap=\"butt\""), std::wstring::npos);
  }
}

TEST(NumbersGraphicStyles, CellStyles) {
  // The helper is const, so this test also stops compiling if WriteCellStyle starts to change the
  // helper, for example by taking a number from a counter.
  const CNumbersStyleSheetHelepr styles;
  // The limit for cells differs from that for shapes: 250,250,250 is still written as a fill here
  // but counts as white for a shape. All three channels have to be above 250 before the fill is
  // dropped, as with 250.5, 251, 251. Alpha is scaled from 255, so 128 becomes 0.501961.
  struct Case {
    bool hasFill;
    float r, g, b, a;
    const wchar_t* fill;
  } cases[] = {
      {true, 250, 250, 250, 255,
       L"<sf:fill><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0.980392\" sfa:g=\"0.980392\" "
       L"sfa:b=\"0.980392\" sfa:a=\"1\"/></sf:fill>"},
      {true, 251, 251, 251, 255, L"<sf:fill><sf:null/></sf:fill>"},
      {true, 250.5f, 251, 251, 255, L"<sf:fill><sf:null/></sf:fill>"},
      {false, 10, 20, 30, 255, L"<sf:fill><sf:null/></sf:fill>"},
      {true, 0, 0, 0, 128,
       L"<sf:fill><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" "
       L"sfa:a=\"0.501961\"/></sf:fill>"},
  };
  for (const Case& c : cases) {
    const std::wstring xml = styles.WriteCellStyle(L"table-cell-style-0-0", c.hasFill, false, 0, c.r, c.g, c.b, c.a, 0, L"");
    // Comparing the whole text also shows that a cell without a number gets no number format and
    // no paragraph style reference.
    EXPECT_EQ(xml, L"<sf:cell-style sf:parent-ident=\"tabular-default-body-cell-style-id\" "
                   L"sfa:ID=\"table-cell-style-0-0\"><sf:property-map>" +
                       std::wstring(c.fill) +
                       L"<sf:SFTCellStylePropertyLayoutStyle><sf:layoutstyle-ref sfa:IDREF=\"sf:layoutstyle-4\"/>"
                       L"</sf:SFTCellStylePropertyLayoutStyle></sf:property-map></sf:cell-style>");
  }
  // The format is read off the cell's text: "1,000.50" has a comma and two digits after the point,
  // which gives the thousands separator, two decimal places and "#,##0.00". The 6 and 12 passed
  // beside the colours end up in the id sf:number-format-6-12.
  const std::wstring number = styles.WriteCellStyle(L"table-cell-style-6-12", false, true, 6, 0, 0, 0, 0, 12,
                                                    L"sf:paragraphstyle-for-txt-to-number-6-12", L"1,000.50");
  EXPECT_NE(number.find(L"<sf:SFTCellStylePropertyNumberFormat><sf:number-format sf:custom=\"true\" "
                        L"sf:format-currency-code=\"USD\" sf:format-decimal-places=\"2\" "
                        L"sf:format-fraction-accuracy=\"-3\" sf:format-name=\"Custom Format\" "
                        L"sf:format-negative-style=\"0\" sf:format-show-thousands-separator=\"true\" "
                        L"sf:format-string=\"#,##0.00\" sf:format-type=\"0\" sf:format-use-accounting-style=\"false\" "
                        L"sf:last-digit-index=\"3\" sfa:ID=\"sf:number-format-6-12\"/>"
                        L"</sf:SFTCellStylePropertyNumberFormat><sf:SFTCellStylePropertyLayoutStyle>"),
            std::wstring::npos);
  // A number written plainly on the page shows plainly: no separators, no decimals.
  const std::wstring plain = styles.WriteCellStyle(L"table-cell-style-0-1", false, true, 0, 0, 0, 0, 0, 1,
                                                   L"sf:paragraphstyle-for-txt-to-number-0-1", L"9871553333");
  EXPECT_NE(plain.find(L"sf:format-decimal-places=\"0\""), std::wstring::npos);
  EXPECT_NE(plain.find(L"sf:format-show-thousands-separator=\"false\" sf:format-string=\"0\""), std::wstring::npos);
  // Together with the check above this fixes the order of a number cell: number format, then
  // layout style, then the paragraph style named by the caller.
  EXPECT_NE(number.find(L"</sf:SFTCellStylePropertyLayoutStyle><sf:SFTCellStylePropertyParagraphStyle>"
                        L"<sf:paragraphstyle-ref sfa:IDREF=\"sf:paragraphstyle-for-txt-to-number-6-12\"/>"),
            std::wstring::npos);
}

TEST(NumbersGraphicStyles, BorderStylesKeepTheirColour) {
  // One helper serves all the cases, so the expected pattern numbers depend on their order: the
  // first case has 225 and the third 227. New cases belong at the end.
  CNumbersStyleSheetHelepr styles;
  struct Case {
    int dash;
    float r, g, b, a, width;
    // The colour comes before the pattern in a border stroke, the reverse of the order in a shape
    // stroke. Black is written as white level 0 and other colours as RGB. Alpha 0 makes the black
    // border with dash code 0 empty, but the red one with code 1 keeps its dashes. Widths have six
    // significant digits, so 2/3 becomes 0.666667 and 1234567 becomes 1.23457e+06.
    const wchar_t* expected;  // colour, then pattern start
  } cases[] = {
      {0, 0, 0, 0, 255, 1,
       L"sf:width=\"1\" sf:cap=\"butt\" sf:join=\"miter\"><sf:color xsi:type=\"sfa:calibrated-white-color-type\" "
       L"sfa:w=\"0\" sfa:a=\"1\"/><sf:pattern sfa:ID=\"sf:pattern-225\" sf:phase=\"0\" sf:type=\"solid\">"},
      {0, 0, 0, 0, 128, 0, L"sf:width=\"0\" sf:cap=\"butt\" sf:join=\"miter\"><sf:color "
                           L"xsi:type=\"sfa:calibrated-white-color-type\" sfa:w=\"0\" sfa:a=\"0.501961\"/>"},
      {0, 0, 0, 0, 0, 2.0f / 3, L"sf:width=\"0.666667\" sf:cap=\"butt\" sf:join=\"miter\"><sf:color "
                                L"xsi:type=\"sfa:calibrated-white-color-type\" sfa:w=\"0\" sfa:a=\"0\"/><sf:pattern "
                                L"sfa:ID=\"sf:pattern-227\" sf:phase=\"0\" sf:type=\"empty\">"},
      {1, 0, 0, 0, 0, 1234567, L"sf:width=\"1.23457e+06\" sf:cap=\"butt\""},
      {1, 255, 0, 0, 0, 1, L"sf:type=\"pattern\"><sf:pattern><sf:element sf:val=\"2\"/><sf:element sf:val=\"2\"/>"},
      {2, 255, 0, 0, 255, 1, L"sf:cap=\"round\""},
      // A light grey rule stays light grey.
      {0, 200, 200, 200, 255, 1,
       L"<sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0.784314\" sfa:g=\"0.784314\" "
       L"sfa:b=\"0.784314\" sfa:a=\"1\"/><sf:pattern"},
  };
  for (const Case& c : cases) {
    const std::wstring xml = styles.WriteBorderVectorStyle(c.dash, L"table-border-ver-left-0-0", c.r, c.g, c.b, c.a,
                                                           c.width);
    EXPECT_NE(xml.find(c.expected), std::wstring::npos) << Narrow(xml);
    EXPECT_EQ(xml.rfind(L"<sf:vector-style sf:parent-ident=\"tabular-default-border-vector-style-id\" "
                        L"sfa:ID=\"table-border-ver-left-0-0\"><sf:property-map><sf:SFTStrokeProperty><sf:stroke ",
                        0),
              0u);
  }
}

TEST(NumbersGraphicStyles, PerTableBlock) {
  CNumbersStyleSheetHelepr styles;
  const std::wstring block = styles.TableStyles();
  // The block uses fixed ids, so two calls must give identical text, and the stroke counter
  // checked next must still be at its starting value.
  EXPECT_EQ(block, styles.TableStyles());
  EXPECT_EQ(styles.m_ids.m_iStrokeID, 225);  // no counter taken
  EXPECT_EQ(block.rfind(L"<sf:layoutstyle sfa:ID=\"sf:layoutstyle-new-23\" "
                        L"sf:parent-ident=\"tabular-default-table-name-layout-style-id\"><sf:property-map>"
                        L"<sf:layoutParagraphStyle><sf:paragraphstyle-ref sfa:IDREF=\"sf:paragraphstyle-36\"/>"
                        L"</sf:layoutParagraphStyle></sf:property-map></sf:layoutstyle>"
                        L"<sf:tabular-style sfa:ID=\"sf:tabular-style-new-1\" sf:parent-ident=\"tabular-default-style-id\">"
                        L"<sf:property-map><sf:externalTextWrap><sf:external-text-wrap "
                        L"sfa:ID=\"sf:external-text-wrap-6\" sf:wrap-style=\"tight\" sf:floating-wrap-enabled=\"true\" "
                        L"sf:inline-wrap-enabled=\"false\" sf:direction=\"both\" sf:attachment-wrap-type=\"aligned\" "
                        L"sf:floating-wrap-type=\"neither\" sf:margin=\"12\" sf:alpha-threshold=\"0.5\"/>",
                        0),
            0u);
  // 29 properties, the cell and vector style references in their order.
  const size_t start = block.find(L"<sf:tabular-style ");
  // Cuts off the layout style in front, because it has a property map of its own and the search
  // for the opening tag would find that one first.
  const std::wstring table = block.substr(start);
  const std::wstring open = L"<sf:property-map>";
  size_t pos = table.find(open) + open.size();
  std::vector<std::wstring> properties;
  // Walks over the direct children of the property map and stops at its closing tag. Each name
  // runs from after "<" to the first space, ">" or "/". The jump lands just behind the matching
  // end tag, the 3 being the length of "</" and ">". This relies on each property having an end
  // tag and not containing an element of its own name.
  while (pos < table.size() && table.compare(pos, 2, L"</") != 0) {
    const size_t nameEnd = table.find_first_of(L" >/", pos + 1);
    const std::wstring name = table.substr(pos + 1, nameEnd - pos - 1);
    properties.push_back(name);
    pos = table.find(L"</" + name + L">", pos) + name.size() + 3;
  }
  // An ASSERT, since the lines below index up to 28 and would read past the end of a shorter list.
  ASSERT_EQ(properties.size(), 29u);
  EXPECT_EQ(properties[2], L"sf:SFTDefaultBodyCellStyleProperty");
  EXPECT_EQ(properties[28], L"sf:SFTAutoResizeProperty");
  EXPECT_NE(table.find(L"<sf:SFTDefaultBodyCellStyleProperty><sf:cell-style-ref sfa:IDREF=\"sf:cell-style-2\"/>"),
            std::wstring::npos);
  EXPECT_NE(table.find(L"<sf:SFTDefaultGroupingLevel4VectorStyleProperty><sf:vector-style-ref "
                       L"sfa:IDREF=\"sf:vector-style-12\"/>"),
            std::wstring::npos);
  // The table style points to the layout style at the start of the same block, so the two have to
  // stay together and in that order.
  EXPECT_NE(table.find(L"<sf:SFTTableNameStylePropertyLayoutStyle><sf:layoutstyle-ref "
                       L"sfa:IDREF=\"sf:layoutstyle-new-23\"/>"),
            std::wstring::npos);
}

}  // namespace graphic
