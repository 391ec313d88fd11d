/*
 * Builds the XML text of one slide's stylesheet: fixed styles numbered per slide, plus styles made
 * on demand for text, shapes, pictures and tables. The Add methods look up a format among those
 * already seen and call a Write method only for a new one, handing back an id either way. The
 * caller gathers the returned XML and passes it to WriteSlideStylesheet, which puts it between the
 * two halves from SlideStylesheetParts. Elements point at each other purely by id text, so a
 * number changed in one method must be changed wherever it is referenced.
 */
#include "iwork/keynote/KeynoteStyleSheetHelper.h"

namespace {

// Joins class word, slide number and style number, so Id(L"NSArray", 2, 88) gives "NSArray-2-88".
// The inner parentheses make a std::wstring first; without them two wide-character pointers would
// be added, which does not compile.
std::wstring Id(const wchar_t* classWord, int p, int n) {
  return classWord + (L"-" + IWorkIntText(p)) + L"-" + IWorkIntText(n);
}

// The 54 properties of the default paragraph style; the marked ones hold "<sf:null/>".
struct DefaultProperty {
  // Held without the "sf:" prefix, which SlideStyles puts in front when it writes the element.
  const wchar_t* name;
  bool null;
};
// The properties are written in the order of this table, so moving a row moves its element in the
// output.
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

// Switched on in the constructor so that the setting already holds when the first style is written
// through m_props.
CKeynoteStyleSheetHelepr::CKeynoteStyleSheetHelepr() { m_props.m_bNumberedIds = true; }

// The generated styles are copied in as they are, so they must already be complete elements.
// Reserving the summed length first lets both appends run without growing the string again.
std::wstring CKeynoteStyleSheetHelepr::WriteSlideStylesheet(const std::wstring& anonStyles, int styleSheetNumber,
                                                           int p) const {
  std::wstring head, tail;
  SlideStylesheetParts(styleSheetNumber, p, head, tail);
  head.reserve(head.size() + anonStyles.size() + tail.size());
  return head.append(anonStyles).append(tail);
}

// Cuts the sheet at the point where generated styles belong, so a caller can write them between
// the halves without holding the whole sheet in one string. Neither half is well formed alone:
// head leaves key:stylesheet and sf:anon-styles open, and tail closes them in reverse order. Both
// halves must be made with the same p, because the ids in them carry it.
void CKeynoteStyleSheetHelepr::SlideStylesheetParts(int styleSheetNumber, int p, std::wstring& head,
                                                    std::wstring& tail) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring sheetEnd, anonEnd;
  x.SplitElement(x.Element(false, L"key:stylesheet", L"sfa:ID", L"SFSStylesheet-" + IWorkIntText(styleSheetNumber)),
                 head, sheetEnd);
  std::wstring anonStart;
  x.SplitElement(x.ElementPair(L"sf:anon-styles"), anonStart, anonEnd);
  // The theme styles follow the opening sf:anon-styles tag, so they share that element with the
  // generated styles, which come right after them.
  head += SlideStyles(p) + anonStart + ThemeParagraphStyles(p);
  // The parent reference must come after sf:anon-styles closes but before the sheet does. The
  // key:style-ref stands outside the sheet and names the slide style that SlideStyles writes as
  // number 14; the two numbers have to agree.
  tail = anonEnd + x.Element(true, L"sf:parent-ref", L"sfa:IDREF", L"SFSStylesheet-4") + sheetEnd +
         x.Element(true, L"key:style-ref", L"sfa:IDREF", Id(L"BGSlideStyle", p, 14));
}

// Writes the styles in a fixed order in which each definition precedes the references to it:
// paragraph style 366 and layouts 254 and 255 are all written before the steps that name them. A
// style number has to be unique only within its class word, since the word is part of the id.
std::wstring CKeynoteStyleSheetHelepr::SlideStyles(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  // Takes the element by value, fills the copy and returns it. The content goes in front of "</",
  // so the element must have been made with a separate end tag, which is why the callers pass
  // false as the first argument of Element.
  auto with = [&x](std::wstring element, const std::wstring& content) {
    x.InsertBefore(element, content, L"</");
    return element;
  };
  auto map = [this](const std::wstring& content) { return m_props.PropertyMap(content); };
  // Attributes: sf:ident and sf:parent-ident with one value, then the id.
  auto derived = [&x](const wchar_t* ident, const std::wstring& id) {
    // The same name serves as the style's own identifier and as its parent's, so a style made here
    // answers to the name of the theme style it derives from.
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
  // A row marked null wraps the null element, as for listStyle; an unmarked one such as bold
  // becomes an empty element.
  for (const DefaultProperty& property : kDefaultParagraphProperties) {
    // The prefix is turned into a std::wstring first because two character pointers cannot be
    // added.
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
  // WriteCharacterStyle names "character-style-null" as the parent of the styles it makes, so this
  // identifier must stay the same in both places.
  out += with(x.Element(false, L"sf:characterstyle", L"sf:ident", L"character-style-null", L"sf:name", L"None",
                        L"sfa:ID", Id(L"SFWPCharacterStyle", p, 37)),
              map(L""));
  // 6. The slide-number layout with its paragraph style inside.
  const std::wstring numberParagraph =
      with(x.Element(false, L"sf:paragraphstyle",
                     derived(L"kBGSlideNumberPlaceholderParagraphStyleID", Id(L"SFWPParagraphStyle", p, 367))),
           map(L""));
  // Paragraph style 367 is defined in full inside this layout style. Later entries refer to both
  // by id: 367 in the reference on its own, and 254 in the slide-number placeholder.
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
  // The three strings collect one entry per list level, for nine levels. They are filled in one
  // loop so that entry j of each array describes the same level.
  std::wstring geometries, labelIndents, textIndents;
  for (int j = 0; j < 9; ++j) {
    // Level 0 is the full label type already in the string. The other eight levels refer back to
    // it, since writing the element again would repeat its id.
    if (j > 0)
      types += x.Element(true, L"sf:list-label-typeinfo-ref", L"sfa:IDREF", Id(L"SFWPListLabelTypeInfo", p, 262));
    const std::wstring names[] = {L"sf:align", L"sf:offset", L"sf:scale", L"sf:scale-with-text", L"sfa:ID"};
    // Each level has its own geometry id, 262 to 270. The first equals the label type's number
    // 262, but the class words differ, so the ids do not collide.
    const std::wstring values[] = {L"left", L"0", L"1", L"true", Id(L"SFWPListLabelGeometry", p, 262 + j)};
    geometries += x.Element(true, 5, L"sf:list-label-geometry", names, values);
    labelIndents += m_props.NumberElement(L"0", L"f");
    // The text indent grows by 36 per level: 0 for level 0, 108 for level 3 and 288 for level 8.
    // The label indent stays 0 on all levels.
    textIndents += m_props.NumberElement(IWorkIntText(36 * j), L"f");
  }
  // Wraps finished items in an sf:array with its own id inside the property element. The four
  // calls below use array numbers 88 to 91, one each, so the ids stay distinct.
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
  // Style 367 already exists inside the slide-number layout, so it is listed here by reference; a
  // second definition would give two elements the same id.
  out += x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", Id(L"SFWPParagraphStyle", p, 367));
  out += with(x.Element(false, L"sf:placeholder-style",
                        derived(L"bodyPlaceholderStyleID", Id(L"BGPlaceholderStyle", p, 57)) + sfclass),
              map(L""));
  // This placeholder takes layout 254 and the next one takes layout 255, both by reference to
  // layout styles written earlier in this element.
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

// These styles carry a parent identifier and an id but no sf:ident of their own, unlike the ones
// SlideStyles derives. Their numbers must stay clear of the other methods' numbers for the same
// class word. Layout 258, for example, lies in a gap: SlideStyles uses 253 to 255, and
// TableCellStyles uses numbers from 256 to 266 but not 258.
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

// Gives a complete sf:anon-styles element. WriteSlideStylesheet supplies that element itself, so
// it takes the bare styles and not this result.
std::wstring CKeynoteStyleSheetHelepr::AnonStyles(const std::wstring& content) const {
  return m_props.m_xmlHelper.ElementWithContent(L"sf:anon-styles", content);
}

// The page suffix is set before the property is built because LineSpacingProperty is not given the
// slide number. The suffix stays in m_props until another call replaces it, so each path that
// makes a line spacing sets it again.
std::wstring CKeynoteStyleSheetHelepr::LineSpacing(const std::wstring& amount, const std::wstring& mode, int p) {
  m_props.m_strLineSpacingIdSuffix = L"-page-" + IWorkIntText(p);
  return m_props.LineSpacingProperty(amount, mode);
}

// Goes through LineSpacing, which changes m_props, so this method cannot be const like the other
// plain style writers. It keeps no record of the height; AddEmptyParagraphStyle does that and
// calls here only for a new one.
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

// The id holds the slide number and no counter, so the style belongs in a slide's sheet once,
// however many pictures use it. A second copy would repeat the id.
std::wstring CKeynoteStyleSheetHelepr::WriteImageGraphicStyle(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring style = x.Element(false, L"sf:graphic-style", L"sf:parent-ident", L"imageStyleID", L"sfa:ID",
                                 L"SFDGraphicStyle-" + IWorkIntText(p) + L"-image");
  x.InsertBefore(style, m_props.PropertyMap(L""), L"</");
  return style;
}

// ---- text styles ------------------------------------------------------------------------------------

std::wstring CKeynoteStyleSheetHelepr::AddCharacterStyle(const nsPDFData::CTextWord& run, std::wstring& xml, int p) {
  // The slide number becomes part of the returned id but takes no part in the search below. One
  // object must therefore serve a single slide; otherwise a match found on an earlier slide would
  // yield an id that was never written for this one.
  const std::wstring page = L"-page-" + IWorkIntText(p);
  // The search is linear and the position found gives the id: a match at index 2 returns number
  // 35. Records must not be removed or reordered, or ids already handed out would point at other
  // formats.
  for (size_t i = 0; i < m_vecCharaStyles.size(); ++i) {
    if (SameCharacterFormat(m_vecCharaStyles[i], run)) {
      xml.clear();
      return L"character-new-style-" + IWorkIntText(static_cast<long long>(i) + 33) + page;
    }
  }
  // The record is added before the id is made, because the id counts it. For the first style the
  // size is then 1, and 1 + 32 gives 33, the same number the search returns for index 0.
  m_vecCharaStyles.push_back(MakeCharacterStyleRecord(run, run.m_fontNames.m_strName));
  const std::wstring ident =
      L"character-new-style-" + IWorkIntText(static_cast<long long>(m_vecCharaStyles.size()) + 32) + page;
  // The recorded style is written with all four switches off, so it carries the run's full format.
  // A variant with a switch on has to come from calling WriteCharacterStyle directly with an id of
  // the caller's own, and it leaves no record.
  xml = WriteCharacterStyle(run, ident, false, false, false, false);
  return ident;
}

// Makes the element for any id it is given and neither records it nor checks for a repeat; keeping
// ids distinct is up to the caller.
std::wstring CKeynoteStyleSheetHelepr::WriteCharacterStyle(const nsPDFData::CTextWord& run, const std::wstring& ident,
                                                          bool spaceMode, bool noBackground, bool noUnderline,
                                                          bool noStrike) {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring style =
      x.Element(false, L"sf:characterstyle", L"sf:parent-ident", L"character-style-null", L"sfa:ID", ident);
  x.InsertBefore(style,
                 m_props.PropertyMap(m_props.CharacterProperties(run, spaceMode, noBackground, noUnderline, noStrike)),
                 L"</");
  return style;
}

// On reuse the method returns early, so tabsId keeps its value and no line-spacing number is
// taken. Only the path that writes a style passes tabsId on.
std::wstring CKeynoteStyleSheetHelepr::AddParagraphStyle(std::wstring& xml, const std::vector<float>& tabs, int& tabsId,
                                                        bool textbox, float lineSpacing, int p, bool rightAligned) {
  const std::wstring page = L"-page-" + IWorkIntText(p);
  if (tabs.empty()) {
    for (size_t i = 0; i < m_vecParaLineSpacings.size(); ++i) {
      // The heights are compared exactly, with no tolerance, so two values that differ in the last
      // bit count as different styles. The same index is used for both vectors.
      if (m_vecParaLineSpacings[i] == lineSpacing && m_vecParaRightAligned[i] == rightAligned) {
        xml.clear();
        return L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(i) + 33) + page;
      }
    }
  }
  // Both vectors must grow together, since the search reads them side by side. The id again
  // follows the push: with one entry, 1 + 32 gives 33, matching index 0 + 33 in the search.
  m_vecParaLineSpacings.push_back(lineSpacing);
  m_vecParaRightAligned.push_back(rightAligned);
  const std::wstring ident =
      L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(m_vecParaLineSpacings.size()) + 32) + page;
  xml = WriteParagraphStyle(ident, tabs, tabsId, textbox, lineSpacing, p, rightAligned);
  return ident;
}

std::wstring CKeynoteStyleSheetHelepr::WriteParagraphStyle(const std::wstring& ident, const std::vector<float>& tabs,
                                                          int& tabsId, bool textbox, float lineSpacing, int p,
                                                          bool rightAligned) {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  // Must come before ParagraphProperties, which builds the line spacing but gets no slide number.
  // This path does not go through LineSpacing, so it sets the suffix itself.
  m_props.m_strLineSpacingIdSuffix = L"-page-" + IWorkIntText(p);
  std::wstring style = x.Element(
      false, L"sf:paragraphstyle", L"sf:parent-ident",
      textbox ? L"textboxParagraphStyleID" : L"tabular-default-body-cell-paragraph-style-id", L"sfa:ID", ident);
  // Both branches write an sf:alignment element; right alignment fills it with the number 1,
  // otherwise it is empty.
  const std::wstring alignment = rightAligned ? m_props.NumberProperty(L"sf:alignment", L"1", L"i") : L"<sf:alignment/>";
  x.InsertBefore(style, m_props.PropertyMap(m_props.ParagraphProperties(tabs, tabsId, lineSpacing) + alignment), L"</");
  return style;
}

// Numbers start at 1 here, without the offset of 33 used for the other text styles. Heights 6, 10
// and 6 in turn give numbers 1, 2 and 1, and the third call empties xml because the style is
// already written.
std::wstring CKeynoteStyleSheetHelepr::AddEmptyParagraphStyle(std::wstring& xml, int p, float lineSpacing) {
  const std::wstring page = L"-page-" + IWorkIntText(p);
  for (size_t i = 0; i < m_vecEmptyParaLineSpacings.size(); ++i) {
    if (m_vecEmptyParaLineSpacings[i] == lineSpacing) {
      xml.clear();
      return L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(i) + 1) + page;
    }
  }
  m_vecEmptyParaLineSpacings.push_back(lineSpacing);
  const std::wstring ident =
      L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(m_vecEmptyParaLineSpacings.size())) + page;
  xml = WriteEmptySpaceParagraphStyle(ident, p, lineSpacing);
  return ident;
}

// ---- drawable styles --------------------------------------------------------------------------------

std::wstring CKeynoteStyleSheetHelepr::WriteShapeGraphicStyle(int lineKind, std::wstring& ident, int shapeIndex,
                                                             bool filled, float strokeWidth, float strokeRed,
                                                             float strokeGreen, float strokeBlue, float fillRed,
                                                             float fillGreen, float fillBlue, bool stroked) {
  // Passes ident on by reference, so m_props can change the caller's string. Shapes and cell
  // borders share this one m_props and therefore its numbering of strokes.
  return m_props.WriteShapeGraphicStyle(lineKind, ident, shapeIndex, filled, strokeWidth, strokeRed, strokeGreen,
                                        strokeBlue, fillRed, fillGreen, fillBlue, stroked);
}

// Colours and alpha arrive as 0 to 255 and are divided by 255 for the fill, so 51 becomes 0.2 and
// 255 becomes 1. The ident must be distinct per style, as nothing is recorded here.
std::wstring CKeynoteStyleSheetHelepr::WriteCellStyle(const std::wstring& ident, bool hasFill, float red, float green,
                                                     float blue, float alpha, int p) {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  std::wstring map;
  // The limit is strict and applies to all three colours: 251, 251, 251 gives the null fill, while
  // 250, 255, 255 is still written as a colour. Alpha plays no part in the choice.
  if ((red > 250 && green > 250 && blue > 250) || !hasFill)
    map += x.ElementWithContent(L"sf:fill", m_props.NullElement());
  else
    map += m_props.FillProperty(kIWorkRgbColor, IWorkFloatText(red / 255), IWorkFloatText(green / 255),
                                IWorkFloatText(blue / 255), IWorkFloatText(alpha / 255));
  // Names the layout style that TableCellStyles writes first, so that block must be in the same
  // slide's sheet. The word "tabel" is spelled alike in both places and has to stay so, or the
  // reference finds nothing.
  map += x.ElementWithContent(L"sf:SFTCellStylePropertyLayoutStyle",
                              x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF",
                                        L"SFWPLayoutStyle-tabel-cell-page-" + IWorkIntText(p)));
  map += L"<sf:SFTCellTextWrapProperty>" + m_props.NumberElement(L"0", L"c") + L"</sf:SFTCellTextWrapProperty>";
  std::wstring style = x.Element(false, L"sf:cell-style", L"sf:parent-ident", L"tabular-default-body-cell-style-id",
                                 L"sfa:ID", ident);
  x.InsertBefore(style, m_props.PropertyMap(map), L"</");
  return style;
}

std::wstring CKeynoteStyleSheetHelepr::WriteBorderVectorStyle(int lineKind, const std::wstring& ident, float red,
                                                             float green, float blue, float alpha, float width) {
  return m_props.WriteBorderVectorStyle(lineKind, ident, red, green, blue, alpha, width);
}

namespace {

// A style element with sf:parent-ident and sfa:ID holding `content`.
std::wstring Derived(const CIWorkXmlHelper& x, const wchar_t* element, const std::wstring& parent,
                     const std::wstring& id, const std::wstring& content) {
  std::wstring style = x.Element(false, element, L"sf:parent-ident", parent, L"sfa:ID", id);
  x.InsertBefore(style, content, L"</");
  return style;
}

}  // namespace

// Each style gets a fixed number that TableStyle, and in part TableStyleRefs, uses again to refer
// to it. A style renumbered here must be renumbered there too. Since the ids vary only with p, a
// slide can hold this block once, even with several tables.
std::wstring CKeynoteStyleSheetHelepr::TableCellStyles(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  const std::wstring empty = m_props.PropertyMap(L"");
  auto vector = [&](const wchar_t* parent, int n) {
    return Derived(x, L"sf:vector-style", parent, Id(L"SFTVectorStyle", p, n), empty);
  };
  // A cell style with its own paragraph and layout styles inside.
  auto cell = [&](const wchar_t* parent, int n, const wchar_t* paragraphParent, int paragraph,
                  const wchar_t* layoutParent, int layout) {
    // The paragraph and layout styles are defined in place inside the cell style, so one call
    // yields three ids, one for each class word.
    const std::wstring body = m_props.PropertyMap(
        x.ElementWithContent(L"sf:SFTCellStylePropertyParagraphStyle",
                             Derived(x, L"sf:paragraphstyle", paragraphParent,
                                     Id(L"SFWPParagraphStyle", p, paragraph), empty)) +
        x.ElementWithContent(L"sf:SFTCellStylePropertyLayoutStyle",
                             Derived(x, L"sf:layoutstyle", layoutParent, Id(L"SFWPLayoutStyle", p, layout), empty)));
    return Derived(x, L"sf:cell-style", parent, Id(L"SFTCellStyle", p, n), body);
  };
  // This id has no style number. It is the layout that cell styles from WriteCellStyle share on
  // slide p.
  std::wstring out = Derived(x, L"sf:layoutstyle", L"tabular-default-body-cell-layout-style-id",
                             L"SFWPLayoutStyle-tabel-cell-page-" + IWorkIntText(p),
                             m_props.PropertyMap(L"<sf:verticalAlignment/><sf:padding/>"));
  out += vector(L"tabular-default-header-separator-vector-style-id", 202);
  out += vector(L"tabular-default-grl-0-vector-style-id", 203);
  std::wstring body = cell(L"tabular-default-body-cell-style-id", 143, L"tabular-default-body-cell-paragraph-style-id",
                           378, L"tabular-default-body-cell-layout-style-id", 266);
  // The first space in the text is the one after the element name, so the extra attribute lands
  // ahead of sf:parent-ident. Its own leading space keeps it apart from the name, and the space
  // already there parts it from the next attribute.
  body.insert(body.find(L' '), L" sf:cell-style-default-line-height=\"41\"");
  out += body;
  out += vector(L"tabular-default-footer-body-vector-style-id", 200);
  out += vector(L"tabular-default-body-vector-style-id", 206);
  out += vector(L"tabular-default-grl-3-vector-style-id", 199);
  out += cell(L"tabular-default-header-row-cell-style-id", 142, L"tabular-default-header-row-cell-paragraph-style-id",
              377, L"tabular-default-header-row-cell-layout-style-id", 265);
  out += cell(L"tabular-default-grl-4-cell-style-id", 135, L"tabular-default-grl-4-cell-paragraph-style-id", 368,
              L"tabular-default-grl-4-cell-layout-style-id", 256);
  out += vector(L"tabular-default-footer-separator-vector-style-id", 205);
  out += vector(L"tabular-default-grl-1-vector-style-id", 198);
  out += cell(L"tabular-default-grl-3-cell-style-id", 139, L"tabular-default-grl-3-cell-paragraph-style-id", 372,
              L"tabular-default-grl-3-cell-layout-style-id", 262);
  out += vector(L"tabular-default-grl-4-vector-style-id", 195);
  out += cell(L"tabular-default-grl-2-cell-style-id", 136, L"tabular-default-grl-2-cell-paragraph-style-id", 369,
              L"tabular-default-grl-2-cell-layout-style-id", 257);
  out += cell(L"tabular-default-header-column-cell-style-id", 138,
              L"tabular-default-header-col-cell-paragraph-style-id", 371,
              L"tabular-default-header-col-cell-layout-style-id", 261);
  // For this level the paragraph style 379 and layout style 259 are written as elements of their
  // own, and the cell style 144 below refers to them. They must therefore come before it, while
  // the other cell styles hold theirs inside.
  out += Derived(x, L"sf:paragraphstyle", L"tabular-default-grl-1-cell-paragraph-style-id",
                 Id(L"SFWPParagraphStyle", p, 379), empty);
  out += Derived(x, L"sf:layoutstyle", L"tabular-default-grl-1-cell-layout-style-id", Id(L"SFWPLayoutStyle", p, 259),
                 empty);
  out += Derived(
      x, L"sf:cell-style", L"tabular-default-grl-1-cell-style-id", Id(L"SFTCellStyle", p, 144),
      m_props.PropertyMap(
          x.ElementWithContent(L"sf:SFTCellStylePropertyParagraphStyle",
                               x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", Id(L"SFWPParagraphStyle", p, 379))) +
          x.ElementWithContent(L"sf:SFTCellStylePropertyLayoutStyle",
                               x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", Id(L"SFWPLayoutStyle", p, 259)))));
  out += vector(L"tabular-default-grl-2-vector-style-id", 201);
  out += cell(L"tabular-default-grl-0-cell-style-id", 137, L"tabular-default-grl-0-cell-paragraph-style-id", 370,
              L"tabular-default-grl-0-cell-layout-style-id", 260);
  out += vector(L"tabular-default-footer-border-vector-style-id", 196);
  out += cell(L"tabular-default-footer-row-cell-style-id", 141, L"tabular-default-footer-cell-paragraph-style-id", 375,
              L"tabular-default-footer-cell-layout-style-id", 264);
  out += vector(L"tabular-default-header-border-vector-style-id", 204);
  out += vector(L"tabular-default-border-vector-style-id", 197);
  return out;
}

// Builds one table style whose properties point at the cell and vector styles from
// TableCellStyles, with the header-body vector style as the one exception defined in place. Both
// blocks must be made for the same p, or the references name ids of another slide.
std::wstring CKeynoteStyleSheetHelepr::TableStyle(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  struct Property {
    const wchar_t* name;
    const wchar_t* classWord;  // nullptr: the inline header-body vector style
    // Last part of the id. Apart from 207, each number has to match one that TableCellStyles gives
    // to a style of the same class word.
    int n;
  };
  static const Property kProperties[] = {
      {L"sf:SFTDefaultHeaderSeparatorVectorStyleProperty", L"SFTVectorStyle", 202},
      {L"sf:SFTDefaultGroupingLevel0VectorStyleProperty", L"SFTVectorStyle", 203},
      {L"sf:SFTDefaultBodyCellStyleProperty", L"SFTCellStyle", 143},
      {L"sf:SFTDefaultHeaderBodyVectorStyleProperty", nullptr, 207},
      {L"sf:SFTDefaultFooterBodyVectorStyleProperty", L"SFTVectorStyle", 200},
      {L"sf:SFTDefaultBodyVectorStyleProperty", L"SFTVectorStyle", 206},
      {L"sf:SFTDefaultGroupingLevel3VectorStyleProperty", L"SFTVectorStyle", 199},
      {L"sf:SFTDefaultHeaderRowCellStyleProperty", L"SFTCellStyle", 142},
      {L"sf:SFTDefaultGroupingRow4CellStyleProperty", L"SFTCellStyle", 135},
      {L"sf:SFTDefaultFooterSeparatorVectorStyleProperty", L"SFTVectorStyle", 205},
      {L"sf:SFTDefaultGroupingLevel1VectorStyleProperty", L"SFTVectorStyle", 198},
      {L"sf:SFTDefaultGroupingRow3CellStyleProperty", L"SFTCellStyle", 139},
      {L"sf:SFTDefaultGroupingLevel4VectorStyleProperty", L"SFTVectorStyle", 195},
      {L"sf:SFTDefaultGroupingRow2CellStyleProperty", L"SFTCellStyle", 136},
      {L"sf:SFTDefaultHeaderColumnCellStyleProperty", L"SFTCellStyle", 138},
      {L"sf:SFTDefaultGroupingRow1CellStyleProperty", L"SFTCellStyle", 144},
      {L"sf:SFTDefaultGroupingLevel2VectorStyleProperty", L"SFTVectorStyle", 201},
      {L"sf:SFTDefaultGroupingRow0CellStyleProperty", L"SFTCellStyle", 137},
      {L"sf:SFTDefaultFooterBorderVectorStyleProperty", L"SFTVectorStyle", 196},
      {L"sf:SFTDefaultFooterRowCellStyleProperty", L"SFTCellStyle", 141},
      {L"sf:SFTDefaultHeaderBorderVectorStyleProperty", L"SFTVectorStyle", 204},
      {L"sf:SFTDefaultBorderVectorStyleProperty", L"SFTVectorStyle", 197},
  };
  std::wstring map;
  for (const Property& property : kProperties) {
    std::wstring value;
    // The null case must be tested first, because the other branch builds a std::wstring from
    // classWord, which is not allowed for a null pointer. That string also makes the comparison go
    // by text and not by address; it picks the cell or the vector kind of reference.
    if (property.classWord == nullptr)
      value = Derived(x, L"sf:vector-style", L"tabular-default-header-body-vector-style-id",
                      Id(L"SFTVectorStyle", p, property.n), m_props.PropertyMap(L""));
    else
      value = x.Element(true,
                        std::wstring(property.classWord) == L"SFTCellStyle" ? L"sf:cell-style-ref"
                                                                           : L"sf:vector-style-ref",
                        L"sfa:IDREF", Id(property.classWord, p, property.n));
    map += x.ElementWithContent(property.name, value);
  }
  return Derived(x, L"sf:tabular-style", L"tabular-default-style-id", Id(L"SFTTableStyle", p, 15),
                 m_props.PropertyMap(map));
}

// Each reference names a style that TableCellStyles defines inside a cell style; 369 and 257, for
// example, sit inside cell style 136. Styles 379 and 259 are not listed, as they already stand
// there as elements of their own.
std::wstring CKeynoteStyleSheetHelepr::TableStyleRefs(int p) const {
  const CIWorkXmlHelper& x = m_props.m_xmlHelper;
  auto paragraph = [&](int n) { return x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", Id(L"SFWPParagraphStyle", p, n)); };
  auto layout = [&](int n) { return x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", Id(L"SFWPLayoutStyle", p, n)); };
  return paragraph(369) + paragraph(370) + layout(260) + paragraph(372) + paragraph(377) + layout(257) + layout(265) +
         paragraph(371) + paragraph(368) + layout(261) + paragraph(378) + layout(262);
}
