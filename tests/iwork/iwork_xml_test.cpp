// The iWork XML string helper, number text, escaping and the shared style property elements.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <set>

#include "iwork/IWorkStyleProperties.h"
#include "iwork/IWorkXmlHelper.h"

namespace {

// The leading bool picks the form: true closes the tag in itself, false writes a start and end tag
// even with nothing between them. An empty attribute name adds neither an attribute nor a stray
// blank.
TEST(IWorkXmlHelper, ElementForms) {
  CIWorkXmlHelper x;
  EXPECT_EQ(x.EmptyElement(L"sf:br"), L"<sf:br/>");
  EXPECT_EQ(x.ElementPair(L"sf:p"), L"<sf:p></sf:p>");
  EXPECT_EQ(x.Element(true, L"sf:null", L""), L"<sf:null/>");
  EXPECT_EQ(x.Element(false, L"sf:p", L""), L"<sf:p></sf:p>");
  EXPECT_EQ(x.Element(true, L"a", L"x", L"1", L"y", L"2", L"z", L"3"), L"<a x=\"1\" y=\"2\" z=\"3\"/>");
  const std::wstring names[] = {L"b", L"a"};
  const std::wstring values[] = {L"2", L"1"};
  // The array overload takes the attribute count first and keeps the caller's order, so b stays
  // ahead of a. A count of zero or less leaves the arrays unused.
  EXPECT_EQ(x.Element(false, 2, L"e", names, values), L"<e b=\"2\" a=\"1\"></e>");
  EXPECT_EQ(x.Element(true, 0, L"e", names, values), L"<e/>");
  EXPECT_EQ(x.Element(true, -3, L"e", names, values), L"<e/>");
  // Values are the caller's: nothing is escaped here.
  EXPECT_EQ(x.Attribute(L"v", L"a\"&b"), L" v=\"a\"&b\"");
  // Empty content still yields the start and end tag pair, not the self-closed form.
  EXPECT_EQ(x.ElementWithContent(L"sf:p", L""), x.ElementPair(L"sf:p"));
  EXPECT_EQ(x.ElementWithContent(L"sf:p", L"<sf:br/>"), L"<sf:p><sf:br/></sf:p>");
}

TEST(IWorkXmlHelper, InsertBeforeTheFirstEndTag) {
  CIWorkXmlHelper x;
  std::wstring text = L"<a/>";
  // Without a match the text stays as it was; a self-closed element has no end tag to insert
  // before.
  x.InsertBefore(text, L"X", L"</");
  EXPECT_EQ(text, L"<a/>");
  text = L"<a></a><b></b>";
  x.InsertBefore(text, L"X", L"</");
  EXPECT_EQ(text, L"<a>X</a><b></b>");
  // Preset to a value no search here can return, so the 0 expected for an empty search text must
  // have been written by FindText.
  size_t pos = 99;
  EXPECT_TRUE(x.FindText(L"abc", L"", pos));
  EXPECT_EQ(pos, 0u);
  EXPECT_TRUE(x.FindText(L"abcbc", L"bc", pos));
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(x.FindText(L"abc", L"d", pos));
}

// A locale whose decimal point is a comma: number text must not follow the global locale.
struct CommaPoint : std::numpunct<wchar_t> {
  wchar_t do_decimal_point() const override { return L','; }
  // The char value 3 asks for groups of three digits: a wide stream that followed this locale
  // would print 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
  wchar_t do_thousands_sep() const override { return L'.'; }
};

TEST(IWorkXmlHelper, NumberTextIsLocaleIndependent) {
  // The locale object owns the new facet and deletes it. The helper is created after the switch,
  // so a stream it sets up at construction would pick up the comma as well.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  CIWorkXmlHelper x;
  // The texts have six significant digits, so 595.2756 rounds to 595.276. Exponent form starts at
  // a million and below 0.0001: 100000 and 0.0001 stay plain, while 1000000 becomes 1e+06 and
  // 0.00005 becomes 5e-05.
  const struct {
    float value;
    const wchar_t* text;
  } cases[] = {{612, L"612"},         {12.5f, L"12.5"},          {0.1f, L"0.1"},       {595.2756f, L"595.276"},
               {-2, L"-2"},           {1234567, L"1.23457e+06"}, {0.00005f, L"5e-05"}, {0, L"0"},
               {100000, L"100000"},   {1000000, L"1e+06"},       {0.0001f, L"0.0001"}, {1.0f / 3, L"0.333333"}};
  for (const auto& c : cases) EXPECT_EQ(x.FloatToText(c.value), c.text) << c.value;
  EXPECT_EQ(x.IntToText(-12345), L"-12345");
  // Integers keep all their digits, where the same value as a float is shortened to 1.23457e+06.
  EXPECT_EQ(x.IntToText(1234567), L"1234567");
  // Numeric attributes never hold "nan" or "inf".
  EXPECT_EQ(x.FloatToText(std::numeric_limits<float>::quiet_NaN()), L"0");
  EXPECT_EQ(x.FloatToText(std::numeric_limits<float>::infinity()), L"0");
  EXPECT_EQ(x.FloatToText(-std::numeric_limits<float>::infinity()), L"0");
  // The global locale is shared by the whole test process. The checks above are EXPECTs, which
  // carry on after a failure; an ASSERT would return early and skip this restore.
  std::locale::global(saved);
}

TEST(IWorkXmlHelper, RandomIdsAreHexAndDistinctWithinOneSecond) {
  CIWorkXmlHelper x;
  std::set<std::wstring> seen;
  // The loop finishes well within a second, so ids drawn from a clock of whole seconds alone would
  // repeat. The set drops duplicates, and its final size of 50 shows there were none.
  for (int i = 0; i < 50; ++i) {
    const std::wstring id = x.RandomHexId();
    ASSERT_EQ(id.size(), 32u);
    for (wchar_t c : id) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')) << static_cast<int>(c);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(IWorkXmlHelper, PageTextAndAttributeValuesAreEscaped) {
  // Element text keeps both kinds of quote as they are; attribute values, checked last, have them
  // escaped too.
  EXPECT_EQ(IWorkText(L"a<b&c>\"d'"), L"a&lt;b&amp;c&gt;\"d'");
  EXPECT_EQ(IWorkText(L"\x2022 item"), L"\x2022 item");
  // The literal is split because b and c are hex digits and would otherwise be read as part of the
  // escape before them. XML 1.0 allows neither U+0001 nor U+FFFF, so both are dropped.
  EXPECT_EQ(IWorkText(std::wstring(L"a\x01" L"b\xFFFF" L"c")), L"abc");
  // A lone surrogate is dropped too, and the text after it is kept. It is added by a cast because
  // a universal character name cannot denote a surrogate.
  EXPECT_EQ(IWorkText(std::wstring(L"ok") + static_cast<wchar_t>(0xD800) + L"!"), L"ok!");
  EXPECT_EQ(IWorkAttr(L"Q&A \"Sans\" <x>'"), L"Q&amp;A &quot;Sans&quot; &lt;x&gt;&apos;");
}

// Empty content has no single form: the property map and the widths collapse to an empty element,
// while the colour properties hold an sf:null child.
TEST(IWorkStyleProperties, EmptyContentForms) {
  CIWorkStyleProperties p;
  EXPECT_EQ(p.PropertyMap(L""), L"<sf:property-map/>");
  EXPECT_EQ(p.PropertyMap(L"<x/>"), L"<sf:property-map><x/></sf:property-map>");
  EXPECT_EQ(p.StrikethruColorProperty(L""), L"<sf:strikethruColor><sf:null/></sf:strikethruColor>");
  EXPECT_EQ(p.UnderlineColorProperty(L""), L"<sf:underlineColor><sf:null/></sf:underlineColor>");
  EXPECT_EQ(p.StrikethruWidthProperty(L""), L"<sf:strikethruWidth/>");
  EXPECT_EQ(p.UnderlineWidthProperty(L"<n/>"), L"<sf:underlineWidth><n/></sf:underlineWidth>");
  EXPECT_EQ(p.FloatNumberProperty(L"f", L"sf:leftIndent", 36),
            L"<sf:leftIndent><sf:number sfa:number=\"36\" sfa:type=\"f\"/></sf:leftIndent>");
  EXPECT_EQ(p.FontNameProperty(L"Arial"), L"<sf:fontName><sf:string sfa:string=\"Arial\"/></sf:fontName>");
  EXPECT_EQ(p.ColorElement(kIWorkRgbColor, L"1", L"0", L"0.5", L"1"),
            L"<sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"1\" sfa:g=\"0\" sfa:b=\"0.5\" sfa:a=\"1\"/>");
}

TEST(IWorkStyleProperties, FontColourAlphaKeepsTextVisible) {
  CIWorkStyleProperties p;
  auto alpha = [&](float a) {
    const std::wstring text = p.FontColorFromValues(kIWorkRgbColor, 1, 0, 0.5f, a);
    EXPECT_NE(text.find(L"sfa:r=\"1\" sfa:g=\"0\" sfa:b=\"0.5\""), std::wstring::npos) << text;
    const size_t at = text.find(L"sfa:a=\"");
    // Skips the 7 characters of the attribute name, equals sign and opening quote, then takes
    // everything up to the closing quote.
    return text.substr(at + 7, text.find(L'"', at + 7) - at - 7);
  };
  // The scale is inferred from the value: 1 already means opaque and is not read as 1/255, while
  // 200 is divided by 255 to give 0.784314.
  EXPECT_EQ(alpha(1), L"1");
  EXPECT_EQ(alpha(255), L"1");  // the reader's words carry 255
  EXPECT_EQ(alpha(0), L"0");
  EXPECT_EQ(alpha(0.5f), L"0.5");       // half-transparent text stays visible
  EXPECT_EQ(alpha(200), L"0.784314");   // on the 0..255 scale
}

TEST(IWorkStyleProperties, StrokeAndPatternsWithoutAndWithNumberedIds) {
  CIWorkStyleProperties pages;
  EXPECT_EQ(pages.StrokeElement(L"4", L"1", L"butt", L"miter"),
            L"<sf:stroke sf:miter-limit=\"4\" sf:width=\"1\" sf:cap=\"butt\" sf:join=\"miter\"></sf:stroke>");
  // The outer sf:pattern carries phase and type, and an inner element of the same name holds the
  // dash elements; it is self-closed when there are none.
  EXPECT_EQ(pages.StrokePattern(L"0", L"solid"), L"<sf:pattern sf:phase=\"0\" sf:type=\"solid\"><sf:pattern/></sf:pattern>");
  EXPECT_EQ(pages.StrokePatternWithElements(L"0", L"pattern", pages.PatternElement(L"2")),
            L"<sf:pattern sf:phase=\"0\" sf:type=\"pattern\"><sf:pattern><sf:element sf:val=\"2\"/></sf:pattern></sf:pattern>");
  EXPECT_EQ(pages.LineSpacingProperty(L"12", L"absolute"),
            L"<sf:lineSpacing><sf:linespacing sf:amt=\"12\" sf:mode=\"absolute\"/></sf:lineSpacing>");
  EXPECT_EQ(pages.ExternalTextWrapProperty(L"tight", L"false", L"both", L"aligned", L"directional", L"12", L"0.5"),
            L"<sf:externalTextWrap><sf:external-text-wrap sf:wrap-style=\"tight\" sf:floating-wrap-enabled=\"false\" "
            L"sf:direction=\"both\" sf:attachment-wrap-type=\"aligned\" sf:floating-wrap-type=\"directional\" "
            L"sf:margin=\"12\" sf:alpha-threshold=\"0.5\"/></sf:externalTextWrap>");

  // A writer that numbers them: patterns and strokes from 225, line spacings from 0, independently.
  CIWorkStyleProperties numbered;
  // The two switches act separately: this one adds the sfa:ID attributes, the next one the
  // sf:inline-wrap-enabled attribute.
  numbered.m_bNumberedIds = true;
  numbered.m_bInlineWrapAttribute = true;
  // The counters live in the object and advance with each call, so the order of these checks
  // matters. Both pattern methods draw on one counter, giving 225 and then 226, while the first
  // stroke still gets 225. An extra call placed before a check would shift its number.
  EXPECT_NE(numbered.StrokePattern(L"0", L"solid").find(L"sfa:ID=\"sf:pattern-225\""), std::wstring::npos);
  EXPECT_NE(numbered.StrokePatternWithElements(L"0", L"pattern", L"").find(L"sfa:ID=\"sf:pattern-226\""),
            std::wstring::npos);
  EXPECT_NE(numbered.StrokeElement(L"4", L"1", L"butt", L"miter").find(L"sfa:ID=\"sf:strok-225\""), std::wstring::npos);
  EXPECT_NE(numbered.LineSpacingProperty(L"1", L"relative").find(L"sfa:ID=\"sf:linespacing-0\""), std::wstring::npos);
  EXPECT_NE(numbered.LineSpacingProperty(L"1", L"relative").find(L"sfa:ID=\"sf:linespacing-1\""), std::wstring::npos);
  // The closing "/>" in the searched text also fixes the added attribute as the last one, right
  // after the alpha threshold.
  EXPECT_NE(numbered.ExternalTextWrapProperty(L"a", L"b", L"c", L"d", L"e", L"f", L"g")
                .find(L"sf:alpha-threshold=\"g\" sf:inline-wrap-enabled=\"false\"/>"),
            std::wstring::npos);
}

}  // namespace
