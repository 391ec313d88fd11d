// The small property elements of iWork '09 style sheets, shared by the style-sheet objects of the
// Pages, Numbers and Keynote writers.
//
// Every builder returns one XML fragment of the "sf" vocabulary, usually a property element that
// wraps one value element; the style operations nest them inside a property map. Values are
// finished texts and are copied as they are (callers format numbers with IWorkFloatText and escape
// PDF values with IWorkAttr).
//
// The Pages documents write strokes, stroke patterns and line spacings without identifiers. A
// writer that numbers them (Numbers) turns on m_bNumberedIds: each call then adds an "sfa:ID" made
// of a prefix and a document-wide counter, read before the element is built and advanced after it.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

#include "iwork/IWorkXmlHelper.h"

// Document-wide counters of the numbered identifiers.
struct CIWorkIdCounters {
  int m_iLineSpacingID = 0;  // "sf:linespacing-" n
  int m_iPatternID = 225;    // "sf:pattern-" n
  int m_iStrokeID = 225;     // "sf:strok-" n
};

class CIWorkStyleProperties {
 public:
  CIWorkStyleProperties() = default;
  ~CIWorkStyleProperties() = default;

  // Empty "sf:number" with sfa:number and sfa:type.
  std::wstring NumberElement(const std::wstring& number, const std::wstring& type) const;
  // The element `property` holding NumberElement(number, type).
  std::wstring NumberProperty(const std::wstring& property, const std::wstring& number, const std::wstring& type) const;
  // NumberProperty(property, float text of value, type).
  std::wstring FloatNumberProperty(const std::wstring& type, const std::wstring& property, float value) const;
  std::wstring FontSizeProperty(const std::wstring& number, const std::wstring& type) const;
  // Empty "sf:string" with sfa:string.
  std::wstring StringElement(const std::wstring& text) const;
  std::wstring FontNameProperty(const std::wstring& fontName) const;
  // "<sf:null/>"
  std::wstring NullElement() const;
  // The width properties hold the content; an empty content gives the empty element.
  std::wstring StrikethruWidthProperty(const std::wstring& content) const;
  std::wstring UnderlineWidthProperty(const std::wstring& content) const;
  // The colour properties hold the content; an empty content gives the property holding sf:null.
  std::wstring StrikethruColorProperty(const std::wstring& content) const;
  std::wstring UnderlineColorProperty(const std::wstring& content) const;
  // Empty "sf:color" with xsi:type, sfa:r, sfa:g, sfa:b, sfa:a in this order.
  std::wstring ColorElement(const std::wstring& colorType, const std::wstring& r, const std::wstring& g,
                            const std::wstring& b, const std::wstring& a) const;
  // Empty "sf:color" of the white colour type with sfa:w and sfa:a.
  std::wstring WhiteColorElement(const std::wstring& w, const std::wstring& a) const;
  std::wstring FillProperty(const std::wstring& colorType, const std::wstring& r, const std::wstring& g,
                            const std::wstring& b, const std::wstring& a) const;
  std::wstring FontColorProperty(const std::wstring& colorType, const std::wstring& r, const std::wstring& g,
                                 const std::wstring& b, const std::wstring& a) const;
  // A text colour: red, green and blue are fractions 0..1 written as float text. The alpha is a
  // fraction (1 or less) or on the 0..255 scale of the reader's words (above 1); it is written as a
  // fraction 0..1, so half-transparent text stays visible.
  std::wstring FontColorFromValues(const std::wstring& colorType, float r, float g, float b, float a) const;
  // "sf:property-map" holding the content; the empty element for an empty content.
  std::wstring PropertyMap(const std::wstring& content) const;
  // The pair "sf:stroke" with sf:miter-limit, sf:width, sf:cap, sf:join, left empty: the caller
  // inserts a pattern and a colour before its end tag.
  std::wstring StrokeElement(const std::wstring& miterLimit, const std::wstring& width, const std::wstring& cap,
                             const std::wstring& join);
  // The stroke property of a graphic style: "sf:stroke" holding StrokeElement(miter limit "4", width,
  // cap, join "miter") with the pattern and then the colour inside.
  std::wstring StrokeProperty(const std::wstring& width, const std::wstring& cap, const std::wstring& pattern,
                              const std::wstring& color);
  // "sf:pattern" with sf:phase and sf:type holding an empty "sf:pattern".
  std::wstring StrokePattern(const std::wstring& phase, const std::wstring& type);
  // The same with the inner "sf:pattern" holding the elements ("sf:element" items).
  std::wstring StrokePatternWithElements(const std::wstring& phase, const std::wstring& type,
                                         const std::wstring& elements);
  // The pattern of a dash style: 1 dashed ("2", "2"), 2 dotted (a dot and "2"); any other code the
  // plain pattern of `solidType` ("solid" or "empty").
  std::wstring StrokeDashPattern(int dashStyle, const std::wstring& solidType);
  // The graphic style "shape-style-" index of a vector shape (colours on the 0..255 scale); `ident`
  // receives the id. Parent "graphic-shape-style-default". A near-white fill (all three 250 or
  // more) is no fill; a light stroke (all three 180 or more) or one not stroked is hidden.
  std::wstring WriteShapeGraphicStyle(int dashStyle, std::wstring& ident, int index, bool filled, float strokeWidth,
                                      float strokeRed, float strokeGreen, float strokeBlue, float fillRed,
                                      float fillGreen, float fillBlue, bool stroked);
  // The graphic style of a vector path: the stroke of its last segment (WriteShapeGraphicStyle).
  // Empty (and `ident` untouched) for a path without segments, which has nothing to draw.
  std::wstring WritePathGraphicStyle(const nsPDFData::CPathObject& path, std::wstring& ident, int index);
  // The vector style of one table border side (colour and alpha on the 0..255 scale), parent
  // "tabular-default-border-vector-style-id": the line's own colour, light ones included; black in
  // the white colour type.
  std::wstring WriteBorderVectorStyle(int dashStyle, const std::wstring& ident, float red, float green, float blue,
                                      float alpha, float width);
  // An "sf:element" item of a stroke pattern.
  std::wstring PatternElement(const std::wstring& value) const;
  std::wstring OpacityProperty(const std::wstring& number, const std::wstring& type) const;
  std::wstring ExternalTextWrapProperty(const std::wstring& wrapStyle, const std::wstring& floatingWrapEnabled,
                                        const std::wstring& direction, const std::wstring& attachmentWrapType,
                                        const std::wstring& floatingWrapType, const std::wstring& margin,
                                        const std::wstring& alphaThreshold) const;
  std::wstring LineSpacingProperty(const std::wstring& amount, const std::wstring& mode);

  // The property-map content of a character style made from a run: bold, italic, then (unless
  // `omitDecorations`) strikethrough and underline, written off where `noStrikethru` or
  // `noUnderline` asks; null strikethrough and underline colours and empty widths; the font name
  // (IWorkFontName, escaped), the size in whole points (at least 1), the text colour and, when the
  // run is highlighted and neither `omitDecorations` nor `omitBackground` is set, the background.
  std::wstring CharacterProperties(const nsPDFData::CTextWord& run, bool omitDecorations, bool omitBackground,
                                   bool noUnderline, bool noStrikethru);
  // The property-map content of a paragraph style: an absolute line spacing of `lineHeight` and,
  // when there are tab positions, the left tab stops "sf:tabs-" `tabsId` (which then advances)
  // with default tab stops every 36 points.
  std::wstring ParagraphProperties(const std::vector<float>& tabs, int& tabsId, float lineHeight);

  CIWorkXmlHelper m_xmlHelper;
  bool m_bNumberedIds = false;          // strokes, patterns and line spacings carry numbered ids
  bool m_bInlineWrapAttribute = false;  // the text wrap ends with sf:inline-wrap-enabled="false"
  CIWorkIdCounters m_ids;
  std::wstring m_strLineSpacingIdSuffix;  // ends every numbered line-spacing id (Keynote: "-page-" p)

 private:
  std::wstring NumberedId(const wchar_t* prefix, int& counter);
};

// The font name written for a run's font: "Times New Roman" and "Arial Unicode MS" are spelled
// "TimesNewRomanPSMT" and "ArialUnicodeMS" in the format; every other name stays.
std::wstring IWorkFontName(const std::wstring& name);

// Colour type names of the iWork style sheets.
inline constexpr const wchar_t* kIWorkRgbColor = L"sfa:calibrated-rgb-color-type";
inline constexpr const wchar_t* kIWorkWhiteColor = L"sfa:calibrated-white-color-type";
