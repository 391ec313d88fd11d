#include "iwork/keynote/KeynoteStyleSheetHelper.h"

namespace {

std::wstring Id(const wchar_t* classWord, int p, int n) {
  return classWord + (L"-" + IWorkIntText(p)) + L"-" + IWorkIntText(n);
}

// The 54 properties of the default paragraph style; the marked ones hold "<sf:null/>".
struct DefaultProperty {
  const wchar_t* name;
  bool null;
};
constexpr DefaultProperty kDefaultParagraphProperties[] = {
    {L"rightIndent", false},       {L"pageBreakBefore", false},    {L"tracking", false},
    {L"keepLinesTogether", false}, {L"spaceAfter", false},         {L"baselineShift", false},
    {L"strikethruColor", true},    {L"paragraphRuleWidth", false}, {L"strikethruWidth", false},
    {L"listStyle", true},          {L"language", false},           {L"outlineStyleType", false},
    {L"tocStyle", true},           {L"showInTOC", false},          {L"atsuFontFeatures", false},
    {L"fontColor", false},         {L"paragraphFill", true},       {L"followingParagraphStyle", true},
    {L"firstLineIndent", false},   {L"underline", false},          {L"superscript", false},
    {L"widowControl", false},      {L"leftIndent", false},         {L"capitalization", false},
    {L"strikethru", false},        {L"word_underline", false},     {L"underlineColor", true},
    {L"hidden", false},            {L"decimalTab", false},         {L"textBackground", true},
    {L"hyphenate", false},         {L"kerning", false},            {L"fontName", false},
    {L"lineSpacing", false},       {L"bold", false},               {L"textShadow", false},
    {L"spaceBefore", false},       {L"word_strikethrough", false}, {L"paragraphBorderType", false},
    {L"fontSize", false},          {L"tabs", false},               {L"firstTopicNumber", false},
    {L"outline", false},           {L"underlineWidth", false},     {L"outlineColor", true},
    {L"defaultTabStops", false},   {L"paragraphStroke", true},     {L"italic", false},
    {L"outlineLevel", false},      {L"keepWithNext", false},       {L"alignment", false},
    {L"dropCap", false},           {L"ligatures", false},          {L"paragraphRuleOffset", false},
};

}  // namespace

CKeynoteStyleSheetHelepr::CKeynoteStyleSheetHelepr() { m_props.m_bNumberedIds = true; }

std::wstring CKeynoteStyleSheetHelepr::WriteSlideStylesheet(const std::wstring& anonStyles, int styleSheetNumber,
                                                           int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring sheet = x.Element(false, L"key:stylesheet", L"sfa:ID", L"SFSStylesheet-" + IWorkIntText(styleSheetNumber));
  x.InsertBefore(sheet,
                 SlideStyles(p) + AnonStyles(ThemeParagraphStyles(p) + anonStyles) +
                     x.Element(true, L"sf:parent-ref", L"sfa:IDREF", L"SFSStylesheet-4"),
                 L"</");
  return sheet + x.Element(true, L"key:style-ref", L"sfa:IDREF", Id(L"BGSlideStyle", p, 14));
}

std::wstring CKeynoteStyleSheetHelepr::SlideStyles(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  auto with = [&x](std::wstring element, const std::wstring& content) {
    x.InsertBefore(element, content, L"</");
    return element;
  };
  auto map = [this](const std::wstring& content) { return m_props.PropertyMap(content); };
  // Attributes: sf:ident and sf:parent-ident with one value, then the id.
  auto derived = [&x](const wchar_t* ident, const std::wstring& id) {
    return x.Attribute(L"sf:ident", ident) + x.Attribute(L"sf:parent-ident", ident) + x.Attribute(L"sfa:ID", id);
  };
  const std::wstring sfclass = x.Attribute(L"sfa:sfclass", L"");
  const std::wstring null = m_props.NullElement();

  std::wstring out = L"<sf:styles>";
  // 1. The slide style hides the slide's title and body placeholders.
  out += with(x.Element(false, L"sf:slide-style", derived(L"slideStyleID", Id(L"BGSlideStyle", p, 14)) + sfclass),
              map(m_props.NumberProperty(L"sf:titlePlaceholderVisibility", L"0", L"c") +
                  m_props.NumberProperty(L"sf:bodyPlaceholderVisibility", L"0", L"c")));
  // 2. The default layout style.
  out += with(x.Element(false, L"sf:layoutstyle", L"sf:ident", L"layout-style-default", L"sf:name", L"Normal",
                        L"sfa:ID", Id(L"SFWPLayoutStyle", p, 253)),
              map(L"<sf:shrinkTextToFit/><sf:padding/><sf:minimumHorizontalInset/>" +
                  x.ElementWithContent(L"sf:followingLayoutStyle", null) +
                  L"<sf:verticalAlignment/><sf:verticalText/><sf:layoutMargins/>" +
                  x.ElementWithContent(L"sf:layoutParagraphStyle", null) + L"<sf:columns/><sf:layoutContinuous/>"));
  // 3. The default paragraph style with every property present and empty.
  std::wstring properties;
  for (const DefaultProperty& property : kDefaultParagraphProperties) {
    const std::wstring name = std::wstring(L"sf:") + property.name;
    properties += property.null ? x.ElementWithContent(name, null) : x.EmptyElement(name);
  }
  out += with(x.Element(false, L"sf:paragraphstyle", L"sf:ident", L"paragraph-style-default", L"sf:name", L"Free Form",
                        L"sfa:ID", Id(L"SFWPParagraphStyle", p, 365)),
              map(properties));
  // 4-5.
  out += with(x.Element(false, L"sf:paragraphstyle",
                        derived(L"kBGObjectPlaceholderParagraphStyleID", Id(L"SFWPParagraphStyle", p, 366))),
              map(L""));
  out += with(x.Element(false, L"sf:characterstyle", L"sf:ident", L"character-style-null", L"sf:name", L"None",
                        L"sfa:ID", Id(L"SFWPCharacterStyle", p, 37)),
              map(L""));
  // 6. The slide-number layout with its paragraph style inside.
  const std::wstring numberParagraph =
      with(x.Element(false, L"sf:paragraphstyle",
                     derived(L"kBGSlideNumberPlaceholderParagraphStyleID", Id(L"SFWPParagraphStyle", p, 367))),
           map(L""));
  out += with(x.Element(false, L"sf:layoutstyle",
                        derived(L"kBGSlideNumberPlaceholderLayoutStyleID", Id(L"SFWPLayoutStyle", p, 254))),
              map(x.ElementWithContent(L"sf:layoutParagraphStyle", numberParagraph)));
  // 7.
  out += with(x.Element(false, L"sf:placeholder-style",
                        derived(L"titlePlaceholderStyleID", Id(L"BGPlaceholderStyle", p, 56)) + sfclass),
              map(L""));
  // 8. The list style without labels.
  std::wstring types = x.Element(true, L"sf:list-label-typeinfo", L"sf:type", L"none", L"sfa:ID",
                                 Id(L"SFWPListLabelTypeInfo", p, 262));
  std::wstring geometries, labelIndents, textIndents;
  for (int j = 0; j < 9; ++j) {
    if (j > 0)
      types += x.Element(true, L"sf:list-label-typeinfo-ref", L"sfa:IDREF", Id(L"SFWPListLabelTypeInfo", p, 262));
    const std::wstring names[] = {L"sf:align", L"sf:offset", L"sf:scale", L"sf:scale-with-text", L"sfa:ID"};
    const std::wstring values[] = {L"left", L"0", L"1", L"true", Id(L"SFWPListLabelGeometry", p, 262 + j)};
    geometries += x.Element(true, 5, L"sf:list-label-geometry", names, values);
    labelIndents += m_props.NumberElement(L"0", L"f");
    textIndents += m_props.NumberElement(IWorkIntText(36 * j), L"f");
  }
  auto array = [&](const wchar_t* property, int arrayNumber, const std::wstring& items) {
    return x.ElementWithContent(property, with(x.Element(false, L"sf:array", L"sfa:ID", Id(L"NSArray", p, arrayNumber)),
                                               items));
  };
  out += with(x.Element(false, L"sf:liststyle", L"sf:ident", L"list-style-default", L"sf:name", L"None", L"sfa:ID",
                        Id(L"SFWPListStyle", p, 34)),
              map(array(L"sf:listLabelTypes", 88, types) + array(L"sf:listLabelGeometries", 89, geometries) +
                  array(L"sf:listLabelIndents", 90, labelIndents) + array(L"sf:listTextIndents", 91, textIndents)));
  // 9-13.
  out += with(x.Element(false, L"sf:layoutstyle",
                        derived(L"kBGObjectPlaceholderLayoutStyleID", Id(L"SFWPLayoutStyle", p, 255))),
              map(x.ElementWithContent(
                  L"sf:layoutParagraphStyle",
                  x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", Id(L"SFWPParagraphStyle", p, 366)))));
  out += x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", Id(L"SFWPParagraphStyle", p, 367));
  out += with(x.Element(false, L"sf:placeholder-style",
                        derived(L"bodyPlaceholderStyleID", Id(L"BGPlaceholderStyle", p, 57)) + sfclass),
              map(L""));
  out += with(x.Element(false, L"sf:placeholder-style",
                        derived(L"slideNumberPlaceholderStyleID", Id(L"BGPlaceholderStyle", p, 58)) + sfclass),
              map(x.ElementWithContent(L"sf:layoutStyle", x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF",
                                                                    Id(L"SFWPLayoutStyle", p, 254)))));
  out += with(x.Element(false, L"sf:placeholder-style",
                        derived(L"objectPlaceholderStyleID", Id(L"BGPlaceholderStyle", p, 59)) + sfclass),
              map(x.ElementWithContent(L"sf:layoutStyle", x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF",
                                                                    Id(L"SFWPLayoutStyle", p, 255)))));
  return out + L"</sf:styles>";
}

std::wstring CKeynoteStyleSheetHelepr::ThemeParagraphStyles(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  auto style = [&x](const wchar_t* element, const wchar_t* parent, const std::wstring& id,
                    const std::wstring& map) {
    std::wstring text = x.Element(false, element, L"sf:parent-ident", parent, L"sfa:ID", id);
    x.InsertBefore(text, map, L"</");
    return text;
  };
  const std::wstring empty = m_props.PropertyMap(L"");
  return style(L"sf:paragraphstyle", L"level1HeadlineParagraphStyleID", Id(L"SFWPParagraphStyle", p, 386), empty) +
         style(L"sf:paragraphstyle", L"titleHeadlineParagraphStyleID", Id(L"SFWPParagraphStyle", p, 387), empty) +
         style(L"sf:layoutstyle", L"titlePlaceholderLayoutStyleID", Id(L"SFWPLayoutStyle", p, 273), empty) +
         style(L"sf:paragraphstyle", L"slideNotesParagraphStyleID", Id(L"SFWPParagraphStyle", p, 388), empty) +
         style(L"sf:layoutstyle", L"bodyPlaceholderLayoutStyleID", Id(L"SFWPLayoutStyle", p, 274), empty) +
         style(L"sf:layoutstyle", L"textboxLayoutStyleID", Id(L"SFWPLayoutStyle", p, 258),
               m_props.PropertyMap(L"<sf:verticalAlignment/><sf:padding/>")) +
         style(L"sf:graphic-style", L"textboxStyleID", Id(L"SFDGraphicStyle", p, 57), empty);
}

std::wstring CKeynoteStyleSheetHelepr::AnonStyles(const std::wstring& content) const {
  return m_props.m_xmlHelper.ElementWithContent(L"sf:anon-styles", content);
}

std::wstring CKeynoteStyleSheetHelepr::LineSpacing(const std::wstring& amount, const std::wstring& mode, int p) {
  m_props.m_strLineSpacingIdSuffix = L"-page-" + IWorkIntText(p);
  return m_props.LineSpacingProperty(amount, mode);
}

std::wstring CKeynoteStyleSheetHelepr::WriteEmptySpaceParagraphStyle(const std::wstring& ident, int p,
                                                                    float lineSpacing) {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring style =
      x.Element(false, L"sf:paragraphstyle", L"sf:parent-ident", L"textboxParagraphStyleID", L"sfa:ID", ident);
  x.InsertBefore(style,
                 m_props.PropertyMap(LineSpacing(IWorkFloatText(lineSpacing), L"absolute", p) + L"<sf:alignment/>"),
                 L"</");
  return style;
}

std::wstring CKeynoteStyleSheetHelepr::WriteImageGraphicStyle(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring style = x.Element(false, L"sf:graphic-style", L"sf:parent-ident", L"imageStyleID", L"sfa:ID",
                                 L"SFDGraphicStyle-" + IWorkIntText(p) + L"-image");
  x.InsertBefore(style, m_props.PropertyMap(L""), L"</");
  return style;
}
