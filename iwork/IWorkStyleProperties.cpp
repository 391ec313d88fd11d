/*
 * Builds style-sheet XML from the bottom up: value elements are wrapped into property elements,
 * these are joined in a fixed order, and the result fills the property map of a style. The shape,
 * path and border builders return a whole style element, while the character and paragraph
 * builders return only the map content for the caller to wrap. With numbering switched on,
 * strokes, patterns and line spacings draw identifiers from counters kept in the object, so the
 * order of calls decides the numbers. Only a run's font name is escaped here; other texts must
 * arrive ready for XML.
 */
#include "iwork/IWorkStyleProperties.h"

#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"

std::wstring CIWorkStyleProperties::NumberElement(const std::wstring& number, const std::wstring& type) const {
  return m_xmlHelper.Element(true, L"sf:number", L"sfa:number", number, L"sfa:type", type);
}

std::wstring CIWorkStyleProperties::NumberProperty(const std::wstring& property, const std::wstring& number,
                                                   const std::wstring& type) const {
  return m_xmlHelper.ElementWithContent(property, NumberElement(number, type));
}

// The type comes first here but last in NumberProperty. All of these are wide strings, so swapped
// arguments still compile.
std::wstring CIWorkStyleProperties::FloatNumberProperty(const std::wstring& type, const std::wstring& property,
                                                        float value) const {
  return NumberProperty(property, IWorkFloatText(value), type);
}

std::wstring CIWorkStyleProperties::FontSizeProperty(const std::wstring& number, const std::wstring& type) const {
  return NumberProperty(L"sf:fontSize", number, type);
}

std::wstring CIWorkStyleProperties::StringElement(const std::wstring& text) const {
  return m_xmlHelper.Element(true, L"sf:string", L"sfa:string", text);
}

std::wstring CIWorkStyleProperties::FontNameProperty(const std::wstring& fontName) const {
  return m_xmlHelper.ElementWithContent(L"sf:fontName", StringElement(fontName));
}

std::wstring CIWorkStyleProperties::NullElement() const { return m_xmlHelper.EmptyElement(L"sf:null"); }

std::wstring CIWorkStyleProperties::StrikethruWidthProperty(const std::wstring& content) const {
  if (content.empty()) return m_xmlHelper.EmptyElement(L"sf:strikethruWidth");
  return m_xmlHelper.ElementWithContent(L"sf:strikethruWidth", content);
}

std::wstring CIWorkStyleProperties::UnderlineWidthProperty(const std::wstring& content) const {
  if (content.empty()) return m_xmlHelper.EmptyElement(L"sf:underlineWidth");
  return m_xmlHelper.ElementWithContent(L"sf:underlineWidth", content);
}

// An unset colour is a property holding a null element, whereas an unset width is the bare empty
// property. CharacterProperties relies on both forms by passing empty texts.
std::wstring CIWorkStyleProperties::StrikethruColorProperty(const std::wstring& content) const {
  return m_xmlHelper.ElementWithContent(L"sf:strikethruColor", content.empty() ? NullElement() : content);
}

std::wstring CIWorkStyleProperties::UnderlineColorProperty(const std::wstring& content) const {
  return m_xmlHelper.ElementWithContent(L"sf:underlineColor", content.empty() ? NullElement() : content);
}

std::wstring CIWorkStyleProperties::ColorElement(const std::wstring& colorType, const std::wstring& r,
                                                 const std::wstring& g, const std::wstring& b,
                                                 const std::wstring& a) const {
  // Names and values are matched by position, and the count 5 given to the helper has to agree
  // with the length of both arrays.
  const std::wstring names[] = {L"xsi:type", L"sfa:r", L"sfa:g", L"sfa:b", L"sfa:a"};
  const std::wstring values[] = {colorType, r, g, b, a};
  return m_xmlHelper.Element(true, 5, L"sf:color", names, values);
}

// One level w stands in for red, green and blue, so black is w 0 with the wanted alpha.
std::wstring CIWorkStyleProperties::WhiteColorElement(const std::wstring& w, const std::wstring& a) const {
  return m_xmlHelper.Element(true, L"sf:color", L"xsi:type", kIWorkWhiteColor, L"sfa:w", w, L"sfa:a", a);
}

std::wstring CIWorkStyleProperties::FillProperty(const std::wstring& colorType, const std::wstring& r,
                                                 const std::wstring& g, const std::wstring& b,
                                                 const std::wstring& a) const {
  return m_xmlHelper.ElementWithContent(L"sf:fill", ColorElement(colorType, r, g, b, a));
}

std::wstring CIWorkStyleProperties::FontColorProperty(const std::wstring& colorType, const std::wstring& r,
                                                      const std::wstring& g, const std::wstring& b,
                                                      const std::wstring& a) const {
  return m_xmlHelper.ElementWithContent(L"sf:fontColor", ColorElement(colorType, r, g, b, a));
}

std::wstring CIWorkStyleProperties::FontColorFromValues(const std::wstring& colorType, float r, float g, float b,
                                                        float a) const {
  // Only alpha is rescaled: 128 becomes about 0.502, while 1 is taken as a fraction and stays
  // fully opaque. Red, green and blue are written as they come, so the caller must pass fractions.
  float alpha = a > 1.0f ? a / 255.0f : a;
  // A NaN fails the test above and an infinity survives the division, so both arrive here and
  // become opaque. This has to come before the clamp, which does not remove a NaN because
  // comparisons with it are false.
  if (!std::isfinite(alpha)) alpha = 1.0f;
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  return FontColorProperty(colorType, IWorkFloatText(r), IWorkFloatText(g), IWorkFloatText(b), IWorkFloatText(alpha));
}

std::wstring CIWorkStyleProperties::PropertyMap(const std::wstring& content) const {
  if (content.empty()) return m_xmlHelper.EmptyElement(L"sf:property-map");
  return m_xmlHelper.ElementWithContent(L"sf:property-map", content);
}

// The counter is taken by reference and advanced after use, so the first numbered stroke of a
// fresh object gets "sf:strok-225" and the next one 226.
std::wstring CIWorkStyleProperties::NumberedId(const wchar_t* prefix, int& counter) {
  return m_xmlHelper.Attribute(L"sfa:ID", prefix + IWorkIntText(counter++));
}

std::wstring CIWorkStyleProperties::StrokeElement(const std::wstring& miterLimit, const std::wstring& width,
                                                  const std::wstring& cap, const std::wstring& join) {
  std::wstring attributes;
  // With numbering on, each call uses up an identifier, even if the caller then drops the returned
  // text.
  if (m_bNumberedIds) attributes += NumberedId(L"sf:strok-", m_ids.m_iStrokeID);
  attributes += m_xmlHelper.Attribute(L"sf:miter-limit", miterLimit) + m_xmlHelper.Attribute(L"sf:width", width) +
                m_xmlHelper.Attribute(L"sf:cap", cap) + m_xmlHelper.Attribute(L"sf:join", join);
  return m_xmlHelper.Element(false, L"sf:stroke", attributes);
}

std::wstring CIWorkStyleProperties::StrokeProperty(const std::wstring& width, const std::wstring& cap,
                                                   const std::wstring& pattern, const std::wstring& color) {
  std::wstring stroke = StrokeElement(L"4", width, cap, L"miter");
  // Pattern and colour go in before the outer property is wrapped around the stroke. Both elements
  // are named sf:stroke, so afterwards the text would hold two end tags.
  m_xmlHelper.InsertBefore(stroke, pattern + color, L"</");
  return m_xmlHelper.ElementWithContent(L"sf:stroke", stroke);
}

std::wstring CIWorkStyleProperties::StrokePattern(const std::wstring& phase, const std::wstring& type) {
  std::wstring attributes;
  if (m_bNumberedIds) attributes += NumberedId(L"sf:pattern-", m_ids.m_iPatternID);
  attributes += m_xmlHelper.Attribute(L"sf:phase", phase) + m_xmlHelper.Attribute(L"sf:type", type);
  std::wstring pattern = m_xmlHelper.Element(false, L"sf:pattern", attributes);
  // The outer pattern carries the attributes and the inner one of the same name carries the dash
  // elements. A plain pattern has none, so its inner element is empty.
  m_xmlHelper.InsertBefore(pattern, m_xmlHelper.EmptyElement(L"sf:pattern"), L"</");
  return pattern;
}

std::wstring CIWorkStyleProperties::StrokePatternWithElements(const std::wstring& phase, const std::wstring& type,
                                                              const std::wstring& elements) {
  std::wstring attributes;
  // Draws from the same counter as StrokePattern, so plain and dashed patterns of one document
  // never share a number.
  if (m_bNumberedIds) attributes += NumberedId(L"sf:pattern-", m_ids.m_iPatternID);
  attributes += m_xmlHelper.Attribute(L"sf:phase", phase) + m_xmlHelper.Attribute(L"sf:type", type);
  std::wstring pattern = m_xmlHelper.Element(false, L"sf:pattern", attributes);
  m_xmlHelper.InsertBefore(pattern, m_xmlHelper.ElementWithContent(L"sf:pattern", elements), L"</");
  return pattern;
}

std::wstring CIWorkStyleProperties::PatternElement(const std::wstring& value) const {
  return m_xmlHelper.Element(true, L"sf:element", L"sf:val", value);
}

std::wstring CIWorkStyleProperties::OpacityProperty(const std::wstring& number, const std::wstring& type) const {
  return m_xmlHelper.ElementWithContent(L"sf:opacity", NumberElement(number, type));
}

std::wstring CIWorkStyleProperties::ExternalTextWrapProperty(
    const std::wstring& wrapStyle, const std::wstring& floatingWrapEnabled, const std::wstring& direction,
    const std::wstring& attachmentWrapType, const std::wstring& floatingWrapType, const std::wstring& margin,
    const std::wstring& alphaThreshold) const {
  const std::wstring names[] = {L"sf:wrap-style",       L"sf:floating-wrap-enabled", L"sf:direction",
                                L"sf:attachment-wrap-type", L"sf:floating-wrap-type", L"sf:margin",
                                L"sf:alpha-threshold",  L"sf:inline-wrap-enabled"};
  const std::wstring values[] = {wrapStyle,        floatingWrapEnabled, direction,      attachmentWrapType,
                                 floatingWrapType, margin,              alphaThreshold, L"false"};
  // The inline-wrap attribute is dropped by passing a count of 7, which cuts off the last entry.
  // It therefore has to stay last in both arrays.
  const int count = m_bInlineWrapAttribute ? 8 : 7;
  return m_xmlHelper.ElementWithContent(L"sf:externalTextWrap",
                                        m_xmlHelper.Element(true, count, L"sf:external-text-wrap", names, values));
}

std::wstring CIWorkStyleProperties::LineSpacingProperty(const std::wstring& amount, const std::wstring& mode) {
  std::wstring attributes;
  // The suffix follows the number: with the suffix "-page-3" the first identifier is
  // "sf:linespacing-0-page-3". The counter is not reset here when the suffix changes.
  if (m_bNumberedIds)
    attributes += m_xmlHelper.Attribute(L"sfa:ID", L"sf:linespacing-" + IWorkIntText(m_ids.m_iLineSpacingID++) +
                                                       m_strLineSpacingIdSuffix);
  attributes += m_xmlHelper.Attribute(L"sf:amt", amount) + m_xmlHelper.Attribute(L"sf:mode", mode);
  return m_xmlHelper.ElementWithContent(L"sf:lineSpacing", m_xmlHelper.Element(true, L"sf:linespacing", attributes));
}

std::wstring CIWorkStyleProperties::StrokeDashPattern(int dashStyle, const std::wstring& solidType) {
  if (dashStyle == 1)
    return StrokePatternWithElements(L"0", L"pattern", PatternElement(L"2") + PatternElement(L"2"));
  // The first length is almost zero, so the visible dot comes from the line cap. The style
  // builders pair this dash code with a round cap; with a butt cap hardly anything would show.
  if (dashStyle == 2)
    return StrokePatternWithElements(L"0", L"pattern", PatternElement(L"0.0010000000474974513") + PatternElement(L"2"));
  // Only this plain case looks at solidType; a dashed or dotted line keeps the type "pattern"
  // whatever the caller passed.
  return StrokePattern(L"0", solidType);
}

std::wstring CIWorkStyleProperties::WriteShapeGraphicStyle(int dashStyle, std::wstring& ident, int index, bool filled,
                                                           float strokeWidth, float strokeRed, float strokeGreen,
                                                           float strokeBlue, float fillRed, float fillGreen,
                                                           float fillBlue, bool stroked) {
  // The identifier depends on the index alone, index 7 giving "shape-style-7", so the caller must
  // use a different index for each style of a document. The shape refers to its style through this
  // returned text.
  ident = L"shape-style-" + IWorkIntText(index);
  std::wstring map = ExternalTextWrapProperty(L"tight", L"false", L"both", L"aligned", L"directional", L"12", L"0.5");
  map += OpacityProperty(L"1", L"f");
  map += m_xmlHelper.ElementWithContent(L"sf:headLineEnd", NullElement());
  map += m_xmlHelper.ElementWithContent(L"sf:tailLineEnd", NullElement());
  // A near-white fill is left out.
  if (!filled || (fillRed >= 250 && fillGreen >= 250 && fillBlue >= 250)) {
    // The fill property itself stays in the map and holds a null element.
    map += m_xmlHelper.ElementWithContent(L"sf:fill", NullElement());
  } else {
    // Colours are scaled from 0..255 to fractions, so 51 becomes 0.2. The alpha is fixed at 1; a
    // caller with a fully transparent fill has to clear the filled flag instead, as
    // WritePathGraphicStyle does.
    map += FillProperty(kIWorkRgbColor, IWorkFloatText(fillRed / 255), IWorkFloatText(fillGreen / 255),
                        IWorkFloatText(fillBlue / 255), L"1");
  }
  const std::wstring width = IWorkFloatText(strokeWidth);
  // The round cap is what turns the near-zero dash of style 2 into a dot.
  const std::wstring cap = dashStyle == 2 ? L"round" : L"butt";
  // All three components must reach 180 for the stroke to be hidden: 180, 180, 180 is hidden, but
  // 179, 180, 180 is drawn.
  if (stroked && !(strokeRed >= 180 && strokeGreen >= 180 && strokeBlue >= 180)) {
    const std::wstring pattern = StrokeDashPattern(dashStyle, L"solid");
    map += StrokeProperty(width, cap, pattern,
                         ColorElement(kIWorkRgbColor, IWorkFloatText(strokeRed / 255), IWorkFloatText(strokeGreen / 255),
                                      IWorkFloatText(strokeBlue / 255), L"1"));
  } else {
    // A hidden stroke is still written, with its width and cap but the pattern type "empty" and
    // black as a filler colour. Its dash style no longer affects the pattern, and with numbering
    // on it uses up a stroke and a pattern number like a visible one.
    const std::wstring pattern = StrokePattern(L"0", L"empty");
    map += StrokeProperty(width, cap, pattern, WhiteColorElement(L"0", L"1"));
  }
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-shape-style-default", L"sfa:ID", ident);
  // The map is inserted while the style pair is still empty, so the end tag found is that of the
  // style.
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// Unlike the shape style, the identifier is supplied by the caller, no light colour is suppressed,
// and the line's own alpha is kept.
std::wstring CIWorkStyleProperties::WriteBorderVectorStyle(int dashStyle, const std::wstring& ident, float red,
                                                           float green, float blue, float alpha, float width) {
  std::wstring stroke = StrokeElement(L"4", IWorkFloatText(width), dashStyle == 2 ? L"round" : L"butt", L"miter");
  // The line's own colour, light ones included; black is written in the white colour type.
  std::wstring color;
  // Only an exact 0, 0, 0 takes the white colour type, with level 0 and the alpha as a fraction. A
  // red of 1 already gives the RGB type, with red written as 1/255.
  if (red == 0 && green == 0 && blue == 0)
    color = WhiteColorElement(L"0", IWorkFloatText(alpha / 255.0f));
  else
    color = ColorElement(kIWorkRgbColor, IWorkFloatText(red / 255.0f), IWorkFloatText(green / 255.0f),
                         IWorkFloatText(blue / 255.0f), IWorkFloatText(alpha / 255.0f));
  // The colour comes before the pattern here, the reverse of StrokeProperty. An alpha of 0 makes
  // an undashed line "empty", so it is not drawn.
  m_xmlHelper.InsertBefore(stroke, color + StrokeDashPattern(dashStyle, alpha != 0 ? L"solid" : L"empty"), L"</");
  std::wstring style = m_xmlHelper.Element(false, L"sf:vector-style", L"sf:parent-ident",
                                           L"tabular-default-border-vector-style-id", L"sfa:ID", ident);
  // The stroke is wrapped only after its content is in place, then nested in the map and the style
  // in turn.
  m_xmlHelper.InsertBefore(style, PropertyMap(m_xmlHelper.ElementWithContent(L"sf:SFTStrokeProperty", stroke)), L"</");
  return style;
}

// The comparison is exact, including case and spaces, and expects the raw name before XML
// escaping.
std::wstring IWorkFontName(const std::wstring& name) {
  if (name == L"Times New Roman") return L"TimesNewRomanPSMT";
  if (name == L"Arial Unicode MS") return L"ArialUnicodeMS";
  return name;
}

std::wstring CIWorkStyleProperties::CharacterProperties(const nsPDFData::CTextWord& run, bool omitDecorations,
                                                        bool omitBackground, bool noUnderline, bool noStrikethru) {
  auto flag = [](bool on) { return std::wstring(on ? L"1" : L"0"); };
  std::wstring map = NumberProperty(L"sf:bold", flag(run.m_bBold), L"c");
  map += NumberProperty(L"sf:italic", flag(run.m_bItalic), L"c");
  // omitDecorations leaves both properties out of the map, while noStrikethru and noUnderline keep
  // them but write 0 even when the run has the decoration.
  if (!omitDecorations) {
    map += NumberProperty(L"sf:strikethru", flag(run.m_bStrikeOut && !noStrikethru), L"c");
    map += NumberProperty(L"sf:underline", flag(run.m_bUnderline && !noUnderline), L"c");
  }
  // These four are written for every run, also when the decorations are omitted, and carry no
  // colour or width of their own.
  map += StrikethruColorProperty(L"") + StrikethruWidthProperty(L"") + UnderlineColorProperty(L"") +
         UnderlineWidthProperty(L"");
  // The name is mapped first and escaped second, because the mapping compares unescaped text.
  map += FontNameProperty(IWorkAttr(IWorkFontName(run.m_fontNames.m_strName)));
  // The size is cut, not rounded: 11.9 becomes 11. A size of 0.5 is cut to 0 and then raised to 1,
  // so text never gets a zero or negative size.
  const int size = TruncateToInt(run.m_fFontSize);
  map += FontSizeProperty(IWorkIntText(size < 1 ? 1 : size), L"f");
  // The run's red, green and blue are handed on unscaled as fractions, and only its alpha may be
  // on the 0..255 scale. The highlight colour below differs: all four of its components are
  // divided by 255.
  map += FontColorFromValues(kIWorkRgbColor, static_cast<float>(run.m_dRed), static_cast<float>(run.m_dGreen),
                             static_cast<float>(run.m_dBlue), static_cast<float>(run.m_dAlpha));
  // A background needs all three conditions, so omitDecorations suppresses it even when
  // omitBackground is clear.
  if (!omitDecorations && !omitBackground && run.m_bHighlight) {
    const nsPDFData::CColor& c = run.m_highlightColor;
    map += m_xmlHelper.ElementWithContent(
        L"sf:textBackground",
        ColorElement(kIWorkRgbColor, IWorkFloatText(static_cast<float>(c.m_dRed) / 255),
                     IWorkFloatText(static_cast<float>(c.m_dGreen) / 255),
                     IWorkFloatText(static_cast<float>(c.m_dBlue) / 255),
                     IWorkFloatText(static_cast<float>(c.m_dAlpha) / 255)));
  }
  return map;
}

std::wstring CIWorkStyleProperties::ParagraphProperties(const std::vector<float>& tabs, int& tabsId, float lineHeight) {
  // Uses up a line-spacing number when numbering is on, so each paragraph style built gets its
  // own.
  std::wstring map = LineSpacingProperty(IWorkFloatText(lineHeight), L"absolute");
  // Without tab positions the map holds just the line spacing, and tabsId keeps its value for the
  // next style that has tabs.
  if (!tabs.empty()) {
    std::wstring stops;
    for (float position : tabs)
      stops += m_xmlHelper.Element(true, L"sf:tabstop", L"sf:pos", IWorkFloatText(position), L"sf:align", L"left");
    // This identifier is written whether or not numbering is on, and its counter belongs to the
    // caller. With positions 72 and 144 and tabsId 3, the list "sf:tabs-3" holds two left stops
    // and tabsId becomes 4.
    std::wstring list = m_xmlHelper.Element(false, L"sf:tabs", L"sfa:ID", L"sf:tabs-" + IWorkIntText(tabsId));
    m_xmlHelper.InsertBefore(list, stops, L"</");
    ++tabsId;
    // The outer sf:tabs is the property and the inner one, which has the identifier, is its value.
    // The stops were inserted before this wrapping, while there was a single end tag.
    map += m_xmlHelper.ElementWithContent(L"sf:tabs", list);
    map += NumberProperty(L"sf:defaultTabStops", L"36", L"f");
  }
  return map;
}

// The whole path gets one style, so when segments differ in colour, width or dash, those of the
// last non-null segment apply to all of it. The fill comes from the path itself.
std::wstring CIWorkStyleProperties::WritePathGraphicStyle(const nsPDFData::CPathObject& path, std::wstring& ident,
                                                          int index) {
  const nsPDFData::CLineObject* last = nullptr;
  for (const nsPDFData::CLineObject* segment : path.m_vecLines)
    if (segment) last = segment;
  // Returns before the identifier is assigned, so the caller has to check for an empty result
  // before referring to the style.
  if (last == nullptr) return std::wstring();
  const nsPDFData::CColor& fill = path.m_fillColor;
  // A fully transparent fill is written as none, not as an opaque one of its colour.
  return WriteShapeGraphicStyle(last->m_nDashStyle, ident, index, path.m_bFilled && fill.m_dAlpha != 0, last->m_fWidth,
                                static_cast<float>(last->m_color.m_dRed), static_cast<float>(last->m_color.m_dGreen),
                                static_cast<float>(last->m_color.m_dBlue), static_cast<float>(fill.m_dRed),
                                static_cast<float>(fill.m_dGreen), static_cast<float>(fill.m_dBlue), last->m_bStroked);
}
