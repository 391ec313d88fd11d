// Keynote text: shapes and frames, measuring, gaps as blanks or tabs, word runs and links, and the
// character and paragraph styles a slide generates for them.
#include <gtest/gtest.h>

#include "iwork/keynote/KeynoteStyleSheetHelper.h"
#include "iwork/keynote/KeynoteTextHelper.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"
#include "tests/support/FakeMeasure.h"

using namespace keynotetest;
using namespace nsPDFData;

namespace {

// Plain substring search, so the expected markup must match in attribute order and spacing. An
// empty part is found in any text.
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The y position stays at its default, since these tests look along the line only. The default
// font name contains blanks on purpose: it lets a test see whether the name is passed on as it is
// or replaced.
CTextWord MakeWord(const std::wstring& text, float x, float width, const std::wstring& font = L"Times New Roman") {
  CTextWord w;
  w.m_strText = text;
  w.m_fontNames.m_strName = font;
  w.m_fFontSize = 10;
  w.m_layout.pos.x = x;
  w.m_layout.siz.sx = width;
  w.m_layout.siz.sy = 12;
  return w;
}

// The last call of the recording measurer.
struct Call {
  std::wstring text, font;
  bool bold = false, italic = false;
} g_call;
// Stands in for real font measuring: it notes the arguments and answers 3 by 12 for any text, so a
// blank is 3 wide wherever this function is used. The unnamed last argument is ignored. Each call
// overwrites g_call, so a test must look at it before measuring again.
bool Recording(const std::wstring& text, const std::wstring& font, bool bold, bool italic, float& w, float& h, float) {
  g_call = {text, font, bold, italic};
  w = 3;
  h = 12;
  return true;
}

TEST(KeynoteTextHelper, TextBoxAndPathShapes) {
  const CKeynoteTextHelper t(nullptr);
  // The 3 comes back in the shape and path ids, the 21 in the geometry id. The height of 40.25
  // shows the two roundings: naturalSize drops the fraction and says 40, size keeps 40.25.
  const std::wstring box = t.Shape(L"<sf:text/>", false, L"", L"", 72, 100.5f, 120, 40.25f, 120, 40.25f, -1, 3, 21, 0);
  // rfind with position 0 can match at the very start only, so this checks a prefix.
  EXPECT_EQ(box.rfind(L"<sf:shape can-autosize-h=\"true\" can-autosize-v=\"true\" sfa:sfclass=\"shape\" "
                      L"sfa:ID=\"sf:shape-3\"><sf:geometry sfa:ID=\"sf:geometry-21\"><sf:naturalSize sfa:w=\"120\" "
                      L"sfa:h=\"40\"/><sf:size sfa:w=\"120\" sfa:h=\"40.25\"/><sf:position sfa:x=\"72\" "
                      L"sfa:y=\"100.5\"/></sf:geometry><sf:style><sf:graphic-style-ref "
                      L"sfa:IDREF=\"SFDGraphicStyle-0-57\"/></sf:style>",
                      0),
            0u);
  // A text box is given no path of its own. Its outline is built from the size, starting at the
  // lower left corner (0, 40.25), with y growing downwards.
  EXPECT_TRUE(Has(box, L"<sf:bezier-path sfa:ID=\"sf:bezier-path-3\"><sf:bezier sfa:ID=\"bezier-3\" "
                       L"sfa:path=\"M 0 40.25 L 120 40.25 L 120 0 L 0 0 Z M 0 40.25\"/>"));
  EXPECT_TRUE(Has(box, L"</sf:path><sf:text/></sf:shape>"));
  // Only a text box turned by a positive angle carries it.
  EXPECT_TRUE(Has(t.Shape(L"", false, L"", L"", 0, 0, 1, 1, 1, 1, 90, 0, 1, 0), L"sfa:ID=\"sf:geometry-1\" sf:angle=\"90\""));
  // The same angle of 90 on a path shape is dropped.
  EXPECT_FALSE(Has(t.Shape(L"", true, L"M 0 0", L"s", 0, 0, 1, 1, 1, 1, 90, 0, 1, 0), L"sf:angle"));
  EXPECT_FALSE(Has(t.Shape(L"", false, L"", L"", 0, 0, 1, 1, 1, 1, 0, 0, 1, 0), L"sf:angle"));
  // The negative width tells truncation from rounding down: -3.7 becomes -3 in naturalSize, where
  // rounding down would give -4.
  const std::wstring path = t.Shape(L"", true, L"M 0 0 L 5 5", L"shape-style-4", 1, 2, -3.7f, 4, -3.7f, 4, -1, 4, 22, 1);
  EXPECT_EQ(path.rfind(L"<sf:shape sfa:sfclass=\"shape\" sfa:ID=\"sf:shape-4\">", 0), 0u);
  EXPECT_TRUE(Has(path, L"<sf:naturalSize sfa:w=\"-3\" sfa:h=\"4\"/><sf:size sfa:w=\"-3.7\""));
  EXPECT_TRUE(Has(path, L"sfa:IDREF=\"shape-style-4\""));
  EXPECT_TRUE(Has(path, L"sfa:path=\"M 0 0 L 5 5\"/></sf:bezier-path></sf:path></sf:shape>"));

  // Whole strings are compared here, so empty content must still give a start and an end tag, not
  // a self-closing element.
  EXPECT_EQ(t.TextStorage(L"", false, 7, L"SFSStylesheet-15"),
            L"<sf:text-storage sf:excl=\"G\" sf:kind=\"body\" sfa:ID=\"sf:text-storage-7\"><sf:stylesheet-ref "
            L"sfa:IDREF=\"SFSStylesheet-15\"/><sf:text-body></sf:text-body></sf:text-storage>");
  EXPECT_EQ(t.TextFrame(L"x", L"L", 7), L"<sf:text sfa:ID=\"sf:text-7\" sf:layoutstyle=\"L\">x</sf:text>");
  EXPECT_EQ(t.Paragraph(L"p", L""), L"<sf:p sf:style=\"p\"></sf:p>");
  EXPECT_EQ(t.Span(L"s", L""), L"<sf:span sf:style=\"s\"></sf:span>");
}

TEST(KeynoteTextHelper, MeasuringNamesAndFaces) {
  const CKeynoteTextHelper t(Recording);
  CTextWord word = MakeWord(L"Word", 0, 10);
  word.m_bBold = true;
  float w = 0, h = 0;
  // The measurer gets the mapped font name, not the one stored in the word.
  ASSERT_TRUE(t.MeasureWord(word, w, h, false));
  EXPECT_EQ(g_call.font, L"TimesNewRomanPSMT");
  EXPECT_TRUE(g_call.bold);
  EXPECT_EQ(g_call.text, L"Word");
  // With the last argument true a blank is measured in the word's font, and the word's text is not
  // used.
  t.MeasureWord(word, w, h, true);
  EXPECT_EQ(g_call.text, L" ");
  // The word is still marked bold, but for this font the flag does not reach the measurer.
  word.m_fontNames.m_strName = L"Tahoma";
  t.MeasureWord(word, w, h, false);
  EXPECT_FALSE(g_call.bold);
  // In lower case the name is not mapped, yet bold is still passed on. The renaming depends on
  // letter case, the decision about bold does not for this name.
  word.m_fontNames.m_strName = L"times new roman";
  t.MeasureWord(word, w, h, false);
  EXPECT_EQ(g_call.font, L"times new roman");
  EXPECT_TRUE(g_call.bold);
}

TEST(KeynoteTextHelper, GapsBecomeBlanksOrTabs) {
  const CKeynoteTextHelper t(nullptr);
  struct Case {
    // With blanks 3 wide, a gap of 2 gives one blank, 6 and 11.9 both give two, and 12, four blank
    // widths, gives a tab.
    float gap;
    const wchar_t* text;
    // The gap argument is also a result: it comes back as the width really written. One blank for
    // a gap of 2 gives 3, two blanks for 11.9 give 6, and a negative gap comes back as 0.
    float after;
    size_t tabs;
  } cases[] = {{-1, L"", 0, 0}, {2, L" ", 3, 0}, {6, L"  ", 6, 0}, {11.9f, L"  ", 6, 0}, {12, L"<sf:tab />", 12, 1}};
  for (const Case& c : cases) {
    // A copy, because GapToSpaces changes the variable it is given.
    float gap = c.gap;
    std::vector<float> tabs;
    EXPECT_EQ(t.GapToSpaces(gap, tabs, 50, 3), c.text) << c.gap;
    EXPECT_FLOAT_EQ(gap, c.after) << c.gap;
    ASSERT_EQ(tabs.size(), c.tabs);
    if (c.tabs) {
      // The stop recorded is the position passed in, not the width of the gap.
      EXPECT_EQ(tabs[0], 50);
    }
  }
  // Without a blank width every gap is a tab, or nothing for the plain form.
  float gap = 0;
  std::vector<float> tabs;
  EXPECT_EQ(t.GapToSpaces(gap, tabs, 1, 0), L"<sf:tab />");
  EXPECT_EQ(t.GapToPlainSpaces(gap, 0), L"");
  gap = 20;
  // Here 20 / 4 is exactly 5, but six blanks are written and the gap comes back as 6 * 4 = 24.
  EXPECT_EQ(t.GapToPlainSpaces(gap, 4), L"      ");
  EXPECT_FLOAT_EQ(gap, 24);
  // A broken blank width cannot make millions of blanks.
  gap = 1e9f;
  // Undivided by a limit, 1e9 / 0.001 would ask for 1e12 blanks.
  EXPECT_LE(t.GapToPlainSpaces(gap, 0.001f).size(), 1000u);
}

TEST(KeynoteTextHelper, WordRunsAndLinks) {
  const CKeynoteTextHelper t(Recording);  // blanks 3 wide
  // This word ends at 10 and the next starts at 14, which is the gap of 4 passed below. With
  // blanks 3 wide that is one blank.
  const CTextWord prev = MakeWord(L"x", 0, 10);
  CTextWord word = MakeWord(L"a<b", 14, 10);
  std::vector<float> tabs;
  float gap = 4;
  // Blanks go into the word's span (a span of blanks alone is lost by readers).
  EXPECT_EQ(t.WordRun(word, prev, L"c", L"", 0, gap, tabs, true), L"<sf:span sf:style=\"c\"> a&lt;b</sf:span>");
  gap = 4;
  // Passing a space style changes nothing while the gap is made of blanks.
  EXPECT_EQ(t.WordRun(word, prev, L"c", L"s", 0, gap, tabs, true), L"<sf:span sf:style=\"c\"> a&lt;b</sf:span>");
  // A tab takes the space style's span; its position is relative to the left edge.
  gap = 20;
  // The gap of 20 is past four blanks of 3, so a tab is written. Its stop is the word's x less the
  // left edge: 14 - 4 = 10.
  EXPECT_EQ(t.WordRun(word, prev, L"c", L"s", 4, gap, tabs, true),
            L"<sf:span sf:style=\"s\"><sf:tab /></sf:span><sf:span sf:style=\"c\">a&lt;b</sf:span>");
  // The vector is shared by the calls above, so a single entry also shows that the runs with
  // blanks added no stop.
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0], 10);
  // Symbol fonts take blanks, never a tab.
  CTextWord symbol = MakeWord(L"q", 14, 10, L"Wingdings3");
  // The same gap gave a tab for the text font above.
  gap = 20;
  EXPECT_FALSE(Has(t.WordRun(symbol, prev, L"c", L"", 0, gap, tabs, true), L"tab"));
  // A negative gap still writes the word.
  gap = -5;
  EXPECT_EQ(t.WordRun(word, prev, L"c", L"", 0, gap, tabs, true), L"<sf:span sf:style=\"c\">a&lt;b</sf:span>");

  // Kind 2 is a mail address: the scheme is put in front and a fixed subject behind.
  EXPECT_EQ(t.Link(2, L"a@b.org", L"C"), L"<sf:link href=\"mailto:a@b.org?subject=email%20subject\">C</sf:link>");
  EXPECT_EQ(t.Link(1, L"example.org", L"C"), L"<sf:link href=\"http://example.org\">C</sf:link>");
  EXPECT_EQ(t.Link(1, L"https://x.org/?a=1&b=2", L"C"), L"<sf:link href=\"https://x.org/?a=1&amp;b=2\">C</sf:link>");
  // Schemes in any letter case, and other schemes, are kept as they are.
  EXPECT_EQ(t.Link(1, L"HTTPS://X.ORG", L""), L"<sf:link href=\"HTTPS://X.ORG\"></sf:link>");
  EXPECT_EQ(t.Link(1, L"ftp://x.org", L""), L"<sf:link href=\"ftp://x.org\"></sf:link>");
  EXPECT_EQ(t.Link(1, L"localhost:8080/x", L""), L"<sf:link href=\"http://localhost:8080/x\"></sf:link>");
  // A quotation mark from the PDF cannot leave the attribute.
  pugi::xml_document doc;
  // The link is parsed again instead of compared as text. Unescaped, the quotation mark would end
  // href early and onclick would become an attribute of its own.
  ASSERT_TRUE(ParseFragment(t.Link(1, L"http://x.org/\" onclick=\"y", L"<sf:span/>"), doc));
  EXPECT_STREQ(doc.child("root").child("sf:link").attribute("href").value(), "http://x.org/\" onclick=\"y");
}

TEST(KeynoteTextStyles, CharacterStylesAreReusedPerSlide) {
  // The styles made so far and the next number live in this object, so reuse reaches as far as the
  // object does.
  CKeynoteStyleSheetHelepr styles;
  CTextWord a = MakeWord(L"a", 0, 1);
  a.m_iLinkType = 1;
  a.m_strLink = L"http://x";
  CTextWord b = a;
  b.m_strLink.clear();
  std::wstring xml;
  // The id is returned, and the definition of a new style is put into xml for the caller to write
  // out.
  EXPECT_EQ(styles.AddCharacterStyle(a, xml, 2), L"character-new-style-33-page-2");
  EXPECT_FALSE(xml.empty());
  // Links take no part; a highlighted run writes a background, so it gets its own style.
  EXPECT_EQ(styles.AddCharacterStyle(b, xml, 2), L"character-new-style-33-page-2");
  // On reuse xml is cleared, so a caller that appends it each time does not define the style
  // twice.
  EXPECT_TRUE(xml.empty());
  b.m_bHighlight = true;
  // The reuse above used up no number, so this one is 34.
  EXPECT_EQ(styles.AddCharacterStyle(b, xml, 2), L"character-new-style-34-page-2");
  EXPECT_TRUE(Has(xml, L"sf:textBackground"));
  CTextWord c = a;
  c.m_fFontSize = 10.5f;
  // 10.5 is kept apart from 10 although both write the whole number 10: styles are compared by the
  // exact size.
  EXPECT_EQ(styles.AddCharacterStyle(c, xml, 2), L"character-new-style-35-page-2");
  EXPECT_TRUE(Has(xml, L"<sf:fontSize><sf:number sfa:number=\"10\" sfa:type=\"f\"/></sf:fontSize>"));
  // A new slide's object numbers again from 33.
  CKeynoteStyleSheetHelepr next;
  EXPECT_EQ(next.AddCharacterStyle(a, xml, 3), L"character-new-style-33-page-3");
  EXPECT_TRUE(Has(xml, L"sf:parent-ident=\"character-style-null\" sfa:ID=\"character-new-style-33-page-3\""));
  EXPECT_TRUE(Has(xml, L"<sf:fontName><sf:string sfa:string=\"TimesNewRomanPSMT\"/></sf:fontName>"));
}

TEST(KeynoteTextStyles, CharacterStyleProperties) {
  CKeynoteStyleSheetHelepr styles;
  CTextWord w = MakeWord(L"w", 0, 1, L"A&B \"Sans\"");
  w.m_bUnderline = w.m_bStrikeOut = w.m_bHighlight = true;
  // Highlight parts run from 0 to 255 and are divided by 255 when written, so this gives 1, 1, 0
  // and an alpha of 1.
  w.m_highlightColor = {255, 255, 0, 255};
  const std::wstring full = styles.WriteCharacterStyle(w, L"id", false, false, false, false);
  EXPECT_TRUE(Has(full, L"<sf:strikethru><sf:number sfa:number=\"1\""));
  EXPECT_TRUE(Has(full, L"<sf:underline><sf:number sfa:number=\"1\""));
  EXPECT_TRUE(Has(full, L"<sf:strikethruColor><sf:null/></sf:strikethruColor><sf:strikethruWidth/>"));
  EXPECT_TRUE(Has(full, L"sfa:string=\"A&amp;B &quot;Sans&quot;\""));
  EXPECT_TRUE(Has(full, L"<sf:textBackground><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"1\" "
                        L"sfa:g=\"1\" sfa:b=\"0\" sfa:a=\"1\"/></sf:textBackground>"));
  // The blanks before a line's first word: font and colour, no decoration.
  const std::wstring space = styles.WriteCharacterStyle(w, L"id", true, true, true, true);
  // The closing bracket matters: it finds the strikethru element but not strikethruColor or
  // strikethruWidth.
  EXPECT_FALSE(Has(space, L"strikethru>"));
  EXPECT_FALSE(Has(space, L"<sf:underline>"));
  EXPECT_FALSE(Has(space, L"textBackground"));
  EXPECT_TRUE(Has(space, L"sf:fontColor"));
  // Black is 0, 0, 0 and opaque; red is 1, 0, 0; half-transparent text stays visible.
  EXPECT_TRUE(Has(full, L"sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" sfa:a=\"1\"/></sf:fontColor>"));
  // Unlike the highlight, the text colour is held as parts from 0 to 1 and written unscaled.
  w.m_dRed = 1;
  w.m_dAlpha = 0.5;
  EXPECT_TRUE(Has(styles.WriteCharacterStyle(w, L"id", false, false, false, false),
                  L"sfa:r=\"1\" sfa:g=\"0\" sfa:b=\"0\" sfa:a=\"0.5\"/></sf:fontColor>"));
}

TEST(KeynoteTextStyles, ParagraphAndSpacerStyles) {
  CKeynoteStyleSheetHelepr styles;
  // Passed by reference and moved on only when a block of tab stops is written, so that each block
  // gets its own id.
  int tabsId = 1;
  std::wstring xml;
  // The flag chooses the parent style: true for a text box, false for a table cell. The 12 is the
  // line spacing that later calls are matched by.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabsId, true, 12, 0), L"paragraph-new-style-33-page-0");
  EXPECT_TRUE(Has(xml, L"sf:parent-ident=\"textboxParagraphStyleID\""));
  EXPECT_TRUE(Has(xml, L"<sf:linespacing sfa:ID=\"sf:linespacing-0-page-0\" sf:amt=\"12\" sf:mode=\"absolute\"/>"));
  EXPECT_TRUE(Has(xml, L"<sf:alignment/>"));
  EXPECT_FALSE(Has(xml, L"sf:tabs"));
  EXPECT_EQ(tabsId, 1);
  // A cell paragraph of the same spacing reuses the text box's style.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabsId, false, 12, 0), L"paragraph-new-style-33-page-0");
  EXPECT_TRUE(xml.empty());
  // Tab stops always make a new style, which tab-less paragraphs of its spacing then reuse.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {36.5f, 100}, tabsId, false, 14, 0), L"paragraph-new-style-34-page-0");
  EXPECT_TRUE(Has(xml, L"sf:parent-ident=\"tabular-default-body-cell-paragraph-style-id\""));
  EXPECT_TRUE(Has(xml, L"<sf:tabs><sf:tabs sfa:ID=\"sf:tabs-1\"><sf:tabstop sf:pos=\"36.5\" sf:align=\"left\"/>"
                       L"<sf:tabstop sf:pos=\"100\" sf:align=\"left\"/></sf:tabs></sf:tabs><sf:defaultTabStops>"));
  EXPECT_EQ(tabsId, 2);
  // This paragraph has no tabs and belongs to a text box, but gets the style with two stops and
  // the cell parent, because only the spacing of 14 is compared.
  EXPECT_EQ(styles.AddParagraphStyle(xml, {}, tabsId, true, 14, 0), L"paragraph-new-style-34-page-0");

  // Spacers have their own numbering from 1, apart from the paragraph styles counted from 33.
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5, 3.5f), L"paragraph-empty-new-style-1-page-5");
  EXPECT_TRUE(Has(xml, L"sf:amt=\"3.5\""));
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5, 7), L"paragraph-empty-new-style-2-page-5");
  // The first height is found again after another was added, so all heights are remembered, not
  // just the last.
  EXPECT_EQ(styles.AddEmptyParagraphStyle(xml, 5, 3.5f), L"paragraph-empty-new-style-1-page-5");
  EXPECT_TRUE(xml.empty());
}

}  // namespace
