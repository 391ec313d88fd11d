// Styles of the Pages writer: generated character, paragraph and spacer styles, graphic styles,
// column layouts, table styles, the constant blocks and the document settings.
#include <gtest/gtest.h>

#include "iwork/pages/PageInfoHelper.h"
#include "iwork/pages/PageStyleSheetHelper.h"
#include "tests/iwork/pages/PagesTestSupport.h"

namespace {

using nsPDFData::CTextWord;
using pagestest::ParseFragment;

// Word colours and alpha run from 0 to 1, unlike the highlight colour, which runs to 255. The two
// font names differ so that a test can tell which one was written; the PostScript name is
// expected.
CTextWord MakeWord(float size = 12) {
  CTextWord w;
  w.m_strText = L"word";
  w.m_fontNames.m_strName = L"Arial";
  w.m_fontNames.m_strPSName = L"ArialMT";
  w.m_fFontSize = size;
  w.m_dAlpha = 1.0;
  return w;
}

// The text of an attribute of the first element matching the XPath in the fragment.
std::string Attr(const std::wstring& fragment, const char* xpath, const char* attribute) {
  // A failed parse is reported but does not stop the test. A missing element or attribute also
  // gives an empty string, because pugixml returns null objects that can be read, so comparing
  // with "" means the attribute is absent or empty. The value is copied into the returned string
  // before the document goes away.
  pugi::xml_document doc;
  EXPECT_TRUE(ParseFragment(fragment, doc)) << docxtest::Narrow(fragment);
  return doc.select_node(xpath).node().attribute(attribute).value();
}

// Generated character styles are numbered from 33 and never shared: the same word added twice
// gives 33 and 34. The XML of each style comes back through the second argument.
TEST(PagesCharacterStyles, NumberingAndProperties) {
  CPageStyleSheetHelepr sheet;
  // The fractional size shows that the font size is cut, not rounded: 10.5 becomes 10.
  CTextWord w = MakeWord(10.5f);
  w.m_fCharSpacing = 0.6f;
  std::wstring xml1, xml2;
  EXPECT_EQ(sheet.AddCharacterStyle(w, xml1), L"character-new-style-33");
  EXPECT_EQ(sheet.AddCharacterStyle(w, xml2), L"character-new-style-34");  // alike, yet a style of its own
  EXPECT_EQ(sheet.m_nCharaStyleCount, 2);
  EXPECT_EQ(Attr(xml1, "//sf:characterstyle", "sf:parent-ident"), "character-style-null");
  EXPECT_EQ(Attr(xml1, "//sf:characterstyle", "sfa:ID"), "character-new-style-33");
  EXPECT_EQ(Attr(xml1, "//sf:fontSize/sf:number", "sfa:number"), "10");  // truncated to whole points
  EXPECT_EQ(Attr(xml1, "//sf:fontName/sf:string", "sfa:string"), "ArialMT");
  EXPECT_EQ(Attr(xml1, "//sf:fontColor/sf:color", "sfa:r"), "0");
  EXPECT_EQ(Attr(xml1, "//sf:fontColor/sf:color", "sfa:a"), "1");
  EXPECT_NE(xml1.find(L"<sf:strikethruColor><sf:null/></sf:strikethruColor><sf:strikethruWidth/>"
                      L"<sf:underlineColor><sf:null/></sf:underlineColor><sf:underlineWidth/>"),
            std::wstring::npos);

  // Tracking is the character spacing divided by the font size: 0.6 / 12 = 0.05.
  CTextWord twelve = MakeWord(12);
  twelve.m_fCharSpacing = 0.6f;
  twelve.m_dRed = 0.5;
  // The last argument chooses the source of the spacing, 1 for m_fCharSpacing and 2 for
  // m_fCharSpacingAlt.
  const std::wstring xml = sheet.WriteCharacterStyle(twelve, L"s", false, false, false, false, 1);
  EXPECT_EQ(Attr(xml, "//sf:tracking/sf:number", "sfa:number"), "0.05");
  EXPECT_EQ(Attr(xml, "//sf:fontColor/sf:color", "sfa:r"), "0.5");
  EXPECT_NE(xml.find(L"<sf:tracking><sf:number sfa:number=\"0.05\"></sf:number></sf:tracking>"), std::wstring::npos);
}

// Underline, strikeout and highlight are all set on the word, so whatever is missing from the
// output was suppressed by the flags of the call.
TEST(PagesCharacterStyles, FlagsTrackingSourceAndUnsafeNames) {
  CPageStyleSheetHelepr sheet;
  CTextWord w = MakeWord();
  w.m_bUnderline = w.m_bStrikeOut = w.m_bHighlight = true;
  // Highlight channels are divided by 255, so this comes out as blue 0 and alpha 1.
  w.m_highlightColor = {255, 255, 0, 255};
  w.m_fCharSpacingAlt = 1.2f;
  const std::wstring full = sheet.WriteCharacterStyle(w, L"a", false, false, false, false, 1);
  EXPECT_EQ(Attr(full, "//sf:underline/sf:number", "sfa:number"), "1");
  EXPECT_EQ(Attr(full, "//sf:strikethru/sf:number", "sfa:number"), "1");
  EXPECT_EQ(Attr(full, "//sf:textBackground/sf:color", "sfa:b"), "0");
  EXPECT_EQ(Attr(full, "//sf:textBackground/sf:color", "sfa:a"), "1");
  // With these two flags the underline is written as 0 rather than left out, the highlight
  // disappears and the strikeout stays.
  const std::wstring space = sheet.WriteCharacterStyle(w, L"b", false, true, true, false, 2);
  EXPECT_EQ(Attr(space, "//sf:underline/sf:number", "sfa:number"), "0");
  EXPECT_EQ(Attr(space, "//sf:strikethru/sf:number", "sfa:number"), "1");
  EXPECT_EQ(space.find(L"sf:textBackground"), std::wstring::npos);
  // Source 2 takes the other spacing: 1.2 / 12 = 0.1.
  EXPECT_EQ(Attr(space, "//sf:tracking/sf:number", "sfa:number"), "0.1");
  const std::wstring plain = sheet.WriteCharacterStyle(w, L"c", true, false, false, false, 2);
  // The closing bracket in the search text matters: without it the search would also find names
  // that merely begin the same way, such as sf:underlineColor.
  EXPECT_EQ(plain.find(L"sf:underline>"), std::wstring::npos);
  EXPECT_EQ(plain.find(L"sf:textBackground"), std::wstring::npos);

  // A run without a size has no tracking, and a font name from the PDF cannot break the XML.
  CTextWord odd = MakeWord(0);
  // With a size of 0 the division for the tracking has no usable result, so 0 is expected even
  // though a spacing is set.
  odd.m_fCharSpacing = 1;
  odd.m_fontNames.m_strPSName = L"Evil\"Font&<x>";
  const std::wstring xml = sheet.WriteCharacterStyle(odd, L"d", false, false, false, false, 1);
  EXPECT_EQ(Attr(xml, "//sf:tracking/sf:number", "sfa:number"), "0");
  // The parser undoes the escaping, so getting the raw name back shows that it was escaped
  // correctly in the attribute.
  EXPECT_EQ(Attr(xml, "//sf:fontName/sf:string", "sfa:string"), "Evil\"Font&<x>");
}

// Adding a paragraph style only records it and returns its name; the XML is produced by
// WriteParagraphStyles, because the right indent depends on the page width passed there.
TEST(PagesParagraphStyles, RecordedNowWrittenAtTheEndWithWidenedRightIndent) {
  CPageStyleSheetHelepr sheet;
  // The last argument, 500, is the width that the right indent is widened from; the indent itself
  // is 10.
  EXPECT_EQ(sheet.AddParagraphStyle({}, 2, 14.4f, 6, 0, 36, 10, 18, 500), L"paragraph-new-style-33");
  // A width of -1 means that it is not known, and such a style keeps its right indent even in the
  // flow.
  EXPECT_EQ(sheet.AddParagraphStyle({72, 144.5f}, 2, 12, 0, 0, 0, 5, 0, -1), L"paragraph-new-style-34");
  pugi::xml_document doc;
  // The flag turns widening on. Writing does not use up the recorded styles, since the same sheet
  // is written again at the end with other arguments.
  ASSERT_TRUE(ParseFragment(sheet.WriteParagraphStyles(true, 612), doc));
  const auto first = doc.select_node("//sf:paragraphstyle[@sfa:ID='paragraph-new-style-33']").node();
  EXPECT_STREQ(first.attribute("sf:parent-ident").value(), "paragraph-style-32");
  EXPECT_STREQ(first.select_node(".//sf:linespacing").node().attribute("sf:amt").value(), "14.4");
  EXPECT_STREQ(first.select_node(".//sf:linespacing").node().attribute("sf:mode").value(), "absolute");
  // The part of the page that the text leaves free is added to the indent: 10 + (612 - 500) = 122.
  EXPECT_STREQ(first.select_node(".//sf:rightIndent/sf:number").node().attribute("sfa:number").value(), "122");
  EXPECT_STREQ(first.select_node(".//sf:firstLineIndent/sf:number").node().attribute("sfa:number").value(), "18");
  // Neither the tab list nor the default tab distance is written for a style without tab stops.
  EXPECT_FALSE(first.select_node(".//sf:tabs"));
  EXPECT_FALSE(first.select_node(".//sf:defaultTabStops"));
  const auto second = doc.select_node("//sf:paragraphstyle[@sfa:ID='paragraph-new-style-34']").node();
  EXPECT_STREQ(second.select_node(".//sf:rightIndent/sf:number").node().attribute("sfa:number").value(), "5");
  // The tab stops sit inside two nested elements of the same name, so the path has to name sf:tabs
  // twice.
  const auto stops = second.select_nodes(".//sf:tabs/sf:tabs/sf:tabstop");
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_STREQ(stops[1].node().attribute("sf:pos").value(), "144.5");
  EXPECT_STREQ(stops[1].node().attribute("sf:align").value(), "left");
  EXPECT_STREQ(second.select_node(".//sf:defaultTabStops/sf:number").node().attribute("sfa:number").value(), "36");
  // Outside the flow nothing is widened.
  EXPECT_NE(sheet.WriteParagraphStyles(false, 612).find(L"<sf:rightIndent><sf:number sfa:number=\"10\""),
            std::wstring::npos);
}

// Spacer styles are shared, unlike the character styles: one per spacing, numbered from 1. The XML
// is filled only when a style is new, so a caller can append it each time without defining a style
// twice.
TEST(PagesParagraphStyles, SpacerStylesOnePerSpacing) {
  CPageStyleSheetHelepr sheet;
  std::wstring xml;
  EXPECT_EQ(sheet.AddEmptyParagraphStyle(12, xml), L"paragraph-empty-new-style-1");
  EXPECT_EQ(Attr(xml, "//sf:paragraphstyle", "sf:parent-ident"), "paragraph-style-default");
  EXPECT_EQ(Attr(xml, "//sf:linespacing", "sf:amt"), "12");
  EXPECT_EQ(sheet.AddEmptyParagraphStyle(6, xml), L"paragraph-empty-new-style-2");
  EXPECT_FALSE(xml.empty());
  // The string still holds the style for 6 at this point, so the call has to clear it and not
  // merely leave it alone.
  EXPECT_EQ(sheet.AddEmptyParagraphStyle(12, xml), L"paragraph-empty-new-style-1");
  EXPECT_TRUE(xml.empty());
}

// The name is built from the number in the third argument and handed back through ident. The first
// argument selects the line kind: 0 solid, 1 dashed, 2 dotted.
TEST(PagesGraphicStyles, ShapeFillAndStroke) {
  CPageStyleSheetHelepr sheet;
  std::wstring ident;
  std::wstring xml = sheet.WriteShapeGraphicStyle(0, ident, 1, true, 0.5f, 0, 0, 0, 255, 250, 251, true);
  EXPECT_EQ(ident, L"shape-style-1");
  EXPECT_NE(xml.find(L"<sf:fill><sf:null/></sf:fill>"), std::wstring::npos);  // near white
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke", "sf:width"), "0.5");
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke/sf:pattern", "sf:type"), "solid");
  // One channel at 249 is enough to stop the colour counting as near white, so the fill is
  // written: 249 / 255 = 0.976471.
  xml = sheet.WriteShapeGraphicStyle(0, ident, 2, true, 1, 0, 0, 0, 249, 255, 255, true);
  EXPECT_EQ(Attr(xml, "//sf:fill/sf:color", "sfa:r"), "0.976471");
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke", "sf:width"), "1");
  // A light line counts as no line: (200, 190, 180) gives the empty pattern in white. With blue at
  // 179, in the next call, the line is drawn.
  xml = sheet.WriteShapeGraphicStyle(0, ident, 3, false, 1, 200, 190, 180, 0, 0, 0, true);
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke/sf:pattern", "sf:type"), "empty");
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke/sf:color", "xsi:type"), "sfa:calibrated-white-color-type");
  xml = sheet.WriteShapeGraphicStyle(1, ident, 4, false, 1, 200, 190, 179, 0, 0, 0, true);
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke/sf:pattern", "sf:type"), "pattern");
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke", "sf:cap"), "butt");
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke/sf:color", "sfa:r"), "0.784314");
  // The last argument false leaves the shape without a line, black though it is.
  xml = sheet.WriteShapeGraphicStyle(2, ident, 5, false, 1, 0, 0, 0, 0, 0, 0, false);
  EXPECT_EQ(Attr(xml, "//sf:stroke/sf:stroke", "sf:cap"), "round");  // dotted, even when the stroke is empty
  EXPECT_EQ(Attr(xml, "//sf:graphic-style", "sf:parent-ident"), "graphic-shape-style-default");
}

TEST(PagesGraphicStyles, FixedStylesAndColumns) {
  CPageStyleSheetHelepr sheet;
  EXPECT_EQ(Attr(sheet.WriteTextboxGraphicStyle(), "//sf:graphic-style", "sfa:ID"), "textbox-style-1");
  EXPECT_EQ(Attr(sheet.WriteImageGraphicStyle(), "//sf:graphic-style", "sf:parent-ident"),
            "graphic-image-style-default");
  // The flag decides whether sf:spacing is written. The last column passes false, so its 0.05 does
  // not appear.
  const std::wstring columns = sheet.ColumnElement(1, true, 0.05f, 0.4f) + sheet.ColumnElement(2, false, 0.05f, 0.45f);
  EXPECT_EQ(columns, L"<sf:column sf:index=\"1\" sf:spacing=\"0.05\" sf:width=\"0.4\"/>"
                     L"<sf:column sf:index=\"2\" sf:width=\"0.45\"/>");
  const std::wstring layout = sheet.WriteColumnsLayoutStyle(L"SFWPLayoutStyle-24", columns);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(layout, doc));
  EXPECT_EQ(doc.select_nodes("//sf:layoutstyle/sf:property-map/sf:columns/sf:columns/sf:column").size(), 2u);
}

// Border lines follow other rules than shape lines. A light colour is drawn as it is, and the line
// is empty only when its alpha is 0. Kinds 3 and 4 fall back to solid.
TEST(PagesTableStyles, BorderColoursPatternsAndFills) {
  CPageStyleSheetHelepr sheet;
  struct Case {
    int dash;
    float r, g, b, a;
    // Pure black is written with the white colour type, which has no red channel, so the expected
    // red is empty for those rows.
    const char *type, *cap, *pattern, *red, *alpha;
  } cases[] = {
      {0, 200, 200, 200, 255, "sfa:calibrated-rgb-color-type", "butt", "solid", "0.784314", "1"},  // light stays light
      {0, 255, 0, 0, 255, "sfa:calibrated-rgb-color-type", "butt", "solid", "1", "1"},
      {0, 0, 0, 0, 0, "sfa:calibrated-white-color-type", "butt", "empty", "", "0"},  // no line found
      {1, 0, 0, 0, 255, "sfa:calibrated-white-color-type", "butt", "pattern", "", "1"},
      {2, 0, 0, 0, 255, "sfa:calibrated-white-color-type", "round", "pattern", "", "1"},
      {3, 0, 0, 0, 255, "sfa:calibrated-white-color-type", "butt", "solid", "", "1"},
      {4, 0, 0, 0, 255, "sfa:calibrated-white-color-type", "butt", "solid", "", "1"},
  };
  for (const Case& c : cases) {
    const std::wstring xml = sheet.WriteBorderVectorStyle(c.dash, L"b", c.r, c.g, c.b, c.a, 1.5f);
    SCOPED_TRACE(docxtest::Narrow(xml));
    EXPECT_EQ(Attr(xml, "//sf:vector-style", "sf:parent-ident"), "tabular-default-border-vector-style-id");
    EXPECT_EQ(Attr(xml, "//sf:SFTStrokeProperty/sf:stroke", "sf:width"), "1.5");
    EXPECT_EQ(Attr(xml, "//sf:stroke", "sf:cap"), c.cap);
    EXPECT_EQ(Attr(xml, "//sf:stroke/sf:color", "xsi:type"), c.type);
    EXPECT_EQ(Attr(xml, "//sf:stroke/sf:color", "sfa:r"), c.red);
    EXPECT_EQ(Attr(xml, "//sf:stroke/sf:color", "sfa:a"), c.alpha);
    EXPECT_EQ(Attr(xml, "//sf:stroke/sf:pattern", "sf:type"), c.pattern);
  }
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(sheet.WriteBorderVectorStyle(2, L"d", 0, 0, 0, 255, 1), doc));
  const auto dots = doc.select_nodes("//sf:pattern/sf:pattern/sf:element");
  ASSERT_EQ(dots.size(), 2u);
  // The value is the float nearest to 0.001, printed with the digits of a double, and the text has
  // to match exactly.
  EXPECT_STREQ(dots[0].node().attribute("sf:val").value(), "0.0010000000474974513");

  // A cell is filled when its fill is opaque, black included; a transparent fill is none.
  EXPECT_EQ(Attr(sheet.WriteCellStyle(L"c", true, 0, 0, 0, 255), "//sf:fill/sf:color", "sfa:r"), "0");
  // 10 / 255 = 0.0392157.
  EXPECT_EQ(Attr(sheet.WriteCellStyle(L"c", true, 10, 0, 0, 255), "//sf:fill/sf:color", "sfa:r"), "0.0392157");
  // With alpha 0 the red of 10 is ignored and the fill becomes null.
  const std::wstring none = sheet.WriteCellStyle(L"c", false, 10, 0, 0, 0);
  EXPECT_NE(none.find(L"<sf:fill><sf:null/></sf:fill><sf:SFTCellTextWrapProperty><sf:number sfa:number=\"1\" "
                      L"sfa:type=\"i\"/></sf:SFTCellTextWrapProperty>"),
            std::wstring::npos);
}

// Generated styles point to their parents and defaults by name. The constant blocks are joined as
// in a document and parsed once, so a reference from one block may be answered by another.
TEST(PagesConstantBlocks, DefineEverythingTheGeneratedXmlNames) {
  CPageStyleSheetHelepr sheet;
  const std::wstring all = CPageStyleSheetHelepr::SectionPrototypes() + L"<sl:stylesheet sfa:ID=\"SFSStylesheet-2\">" +
                           CPageStyleSheetHelepr::DefaultStyles() + L"<sf:anon-styles>" + sheet.TableStyle() +
                           L"</sf:anon-styles></sl:stylesheet>";
  EXPECT_EQ(CPageStyleSheetHelepr::DefaultStyles().find(L'\n'), std::wstring::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(all, doc));
  EXPECT_TRUE(pagestest::CheckReferences(doc).empty());
  // Some styles are looked up by sf:ident and others by sfa:ID, so each entry names the attribute
  // to be searched. Renaming one of these in the blocks would leave generated XML pointing at
  // nothing.
  const struct {
    const char* kind;
    const char* attribute;
    const char* value;
  } relied[] = {
      {"sf:characterstyle", "sf:ident", "character-style-null"},
      {"sf:paragraphstyle", "sf:ident", "paragraph-style-32"},
      {"sf:paragraphstyle", "sfa:ID", "SFWPParagraphStyle-10"},
      {"sf:paragraphstyle", "sf:ident", "paragraph-style-default"},
      {"sf:paragraphstyle", "sfa:ID", "SFWPParagraphStyle-18"},
      {"sf:paragraphstyle", "sfa:ID", "SFWPParagraphStyle-12"},
      {"sf:graphic-style", "sf:ident", "graphic-textbox-style-default"},
      {"sf:graphic-style", "sf:ident", "graphic-image-style-default"},
      {"sf:graphic-style", "sf:ident", "graphic-shape-style-default"},
      {"sf:layoutstyle", "sf:ident", "graphic-textbox-layout-style-default"},
      {"sf:layoutstyle", "sf:ident", "layout-style-20"},
      {"sf:layoutstyle", "sfa:ID", "SFWPLayoutStyle-13"},
      {"sf:layoutstyle", "sfa:ID", "SFWPLayoutStyle-14"},
      {"sf:layoutstyle", "sfa:ID", "SFWPLayoutStyle-16"},
      {"sf:sectionstyle", "sf:ident", "section-style-0"},
      {"sf:tabular-style", "sf:ident", "tabular-default-style-id"},
      {"sf:cell-style", "sf:ident", "tabular-default-body-cell-style-id"},
      {"sf:vector-style", "sf:ident", "tabular-default-border-vector-style-id"},
      {"sl:prototype", "sl:name", "Blank"},
      {"sl:prototype", "sl:name", "Text Page"},
  };
  for (const auto& r : relied) {
    const std::string xpath = std::string("//") + r.kind + "[@" + r.attribute + "='" + r.value + "']";
    EXPECT_TRUE(doc.select_node(xpath.c_str())) << xpath;
  }
  // The bounds are inclusive: nine cell styles here and thirteen vector styles below.
  for (int i = 0; i <= 8; ++i)
    EXPECT_TRUE(doc.select_node(("//sf:cell-style[@sfa:ID='SFTCellStyle-" + std::to_string(i) + "']").c_str())) << i;
  for (int i = 0; i <= 12; ++i)
    EXPECT_TRUE(doc.select_node(("//sf:vector-style[@sfa:ID='SFTVectorStyle-" + std::to_string(i) + "']").c_str()))
        << i;
  // The tabular style: fill, 23 properties in order, the text wrap last.
  const auto map = doc.select_node("//sf:tabular-style[@sfa:ID='SFTTableStyle-1']/sf:property-map").node();
  std::vector<std::string> names;
  for (pugi::xml_node child : map.children()) names.push_back(child.name());
  // 1 fill + 23 properties + 1 text wrap = 25, so the properties occupy the indexes 1 to 23. The
  // count is an ASSERT because the fixed indexes below need it.
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names.front(), "sf:fill");
  EXPECT_EQ(names[1], "sf:SFTDefaultHeaderSeparatorVectorStyleProperty");
  EXPECT_EQ(names[8], "sf:SFTAutoResizeProperty");
  EXPECT_EQ(names[23], "sf:SFTDefaultBorderVectorStyleProperty");
  EXPECT_EQ(names.back(), "sf:externalTextWrap");
  EXPECT_STREQ(map.select_node("sf:externalTextWrap/sf:external-text-wrap").node().attribute("sf:floating-wrap-type").value(),
               "neither");
}

// Width and height are maximised separately: 612 by 792 and 842 by 595 give 842 by 792, a size
// that neither page has. Before the first update both are 0.
TEST(PagesDocumentSettings, PrintedPageIsTheLargestWidthAndHeight) {
  CPageInfoHelper info;
  EXPECT_NE(info.PrintInfo().find(L"sl:page-width=\"0.000\" sl:page-height=\"0.000\""), std::wstring::npos);
  info.UpdateMaxPageSize(612, 792);
  info.UpdateMaxPageSize(842, 595);
  EXPECT_EQ(info.MaxPageWidth(), 842.0f);
  EXPECT_EQ(info.MaxPageHeight(), 792.0f);
  EXPECT_EQ(info.PrintInfo(),
            L"<sl:slprint-info sl:page-width=\"842.000\" sl:page-height=\"792.000\" sl:page-scale=\"1\">"
            L"<sf:page-margins sf:top=\"0\" sf:left=\"0\" sf:bottom=\"0\" sf:right=\"0\" sf:header=\"0\" "
            L"sf:footer=\"0\"/></sl:slprint-info>");
  const std::wstring header = info.DocumentHeader();
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(header.rfind(L"<?xml version=\"1.0\" ?><sl:document sl:generator=\"slingshot\" sl:version=\"92008102400\"", 0),
            0u);
  EXPECT_EQ(header.find(L'\n'), std::wstring::npos);
  EXPECT_EQ(header.back(), L'>');
  pugi::xml_document doc;
  // The header leaves sl:document open; the text after it has to supply the closing tag.
  const std::string whole = docxtest::Narrow(header + info.PublicationInfo() + L"</sl:document>");
  ASSERT_TRUE(doc.load_string(whole.c_str()));
  // By default pugixml does not keep the XML declaration as a node, so the first child is
  // sl:document.
  EXPECT_STREQ(doc.first_child().attribute("xmlns:sl").value(), "http://developer.apple.com/namespaces/sl");
  EXPECT_EQ(doc.select_nodes("//sl:publication-info/*/sl:number[@sfa:number='0']").size(), 2u);
}

}  // namespace
