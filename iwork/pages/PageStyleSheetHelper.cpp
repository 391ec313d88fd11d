/*
 * Turns text, box, picture, column and table formatting into style elements, each a property map
 * placed inside an element that names its parent style and its own identifier. Character and
 * spacer styles come back as XML at once. Paragraph styles are kept as records, because their
 * right indent may depend on a document page width supplied when they are written.
 * SaveParagraphStyles can move the records to a binary work file, and WriteAllParagraphStyles
 * later reads them back and adds those still in memory. A record's identifier follows from its
 * position in that sequence, so the order must not change.
 */
#include "iwork/pages/PageStyleSheetHelper.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"

using nsPDFData::CTextWord;

namespace {

const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

// The name a run's styles carry: its PostScript-style name, else its output name.
std::wstring StyleFontName(const CTextWord& word) {
  return word.m_fontNames.m_strPSName.empty() ? word.m_fontNames.m_strName : word.m_fontNames.m_strPSName;
}

// Numbering starts at 33, so index 0 gives "paragraph-new-style-33". Adding a record and reading
// it back both use this function, which keeps the two names equal.
std::wstring ParagraphStyleIdent(long long index) { return L"paragraph-new-style-" + IWorkIntText(index + 33); }

// A paragraph style as its work file holds it, followed by its tab stops.
struct SavedParagraphStyle {
  // The struct goes to disk as raw bytes, so its layout is the file format. The order of these
  // values must be the same in SaveParagraphStyles and WriteAllParagraphStyles.
  float values[7];  // page width, space before and after, left, right and first-line indents, line spacing
  int rule;
  // The number of floats that follow the struct in the file; the reader needs it to find the next
  // record.
  std::uint32_t tabs;
  int rightAligned;
};

}  // namespace

// ---- character and paragraph styles ----------------------------------------------------------------

std::wstring CPageStyleSheetHelepr::AddCharacterStyle(const CTextWord& word, std::wstring& xml) {
  // Every call makes a new style, even for a run that looks like an earlier one. The first is
  // number 33.
  const std::wstring ident = L"character-new-style-" + IWorkIntText(m_nCharaStyleCount++ + 33);
  xml = WriteCharacterStyle(word, ident, false, false, false, false, 1);
  return ident;
}

// `plain` leaves strikethrough, underline and background out of the map altogether, while
// noUnderline and noStrikethrough still write the property with the value 0.
std::wstring CPageStyleSheetHelepr::WriteCharacterStyle(const CTextWord& word, const std::wstring& ident, bool plain,
                                                        bool noBackground, bool noUnderline, bool noStrikethrough,
                                                        int trackingSource) {
  std::wstring map = NumberProperty(L"sf:bold", Flag(word.m_bBold), L"c");
  map += NumberProperty(L"sf:italic", Flag(word.m_bItalic), L"c");
  if (!plain) {
    map += NumberProperty(L"sf:strikethru", Flag(word.m_bStrikeOut && !noStrikethrough), L"c");
    map += NumberProperty(L"sf:underline", Flag(word.m_bUnderline && !noUnderline), L"c");
  }
  map += StrikethruColorProperty(L"") + StrikethruWidthProperty(L"") + UnderlineColorProperty(L"") +
         UnderlineWidthProperty(L"");
  map += FontNameProperty(IWorkAttr(StyleFontName(word)));
  // The size is written as a whole number, 11 for 11.9, while the tracking below is worked out
  // from the exact size.
  map += FontSizeProperty(IWorkIntText(TruncateToInt(word.m_fFontSize)), L"f");
  // The text colour is passed on unscaled, unlike the highlight colour further down, which is
  // divided by 255.
  map += FontColorFromValues(kIWorkRgbColor, static_cast<float>(word.m_dRed), static_cast<float>(word.m_dGreen),
                             static_cast<float>(word.m_dBlue), static_cast<float>(word.m_dAlpha));
  // A run without a size has no tracking to speak of.
  const float spacing = trackingSource == 2 ? word.m_fCharSpacingAlt : word.m_fCharSpacing;
  // Tracking is relative to the font size: a spacing of 0.6 at 12 points gives 0.05. The test also
  // prevents a division by zero.
  const float tracking = word.m_fFontSize != 0 ? spacing / word.m_fFontSize : 0.0f;
  map += m_xmlHelper.ElementWithContent(
      L"sf:tracking", m_xmlHelper.Element(false, L"sf:number", L"sfa:number", IWorkFloatText(tracking)));
  if (!plain && !noBackground && word.m_bHighlight) {
    // Highlight channels run from 0 to 255 and are written as fractions, so 51 becomes 0.2.
    const nsPDFData::CColor& c = word.m_highlightColor;
    map += m_xmlHelper.ElementWithContent(
        L"sf:textBackground",
        ColorElement(kIWorkRgbColor, IWorkFloatText(static_cast<float>(c.m_dRed / 255)),
                     IWorkFloatText(static_cast<float>(c.m_dGreen / 255)),
                     IWorkFloatText(static_cast<float>(c.m_dBlue / 255)),
                     IWorkFloatText(static_cast<float>(c.m_dAlpha / 255))));
  }
  std::wstring style = m_xmlHelper.Element(false, L"sf:characterstyle", L"sf:parent-ident", L"character-style-null",
                                           L"sfa:ID", ident);
  // The element is built empty first; inserting before the end tag puts the property map inside
  // it. The other style writers here do the same.
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// Records the style and returns its identifier at once, so that text can refer to it before any
// XML for it exists. The record must be written later, or the reference points to nothing. Equal
// styles are not merged.
std::wstring CPageStyleSheetHelepr::AddParagraphStyle(const std::vector<float>& tabStops, int lineSpacingRule,
                                                      float lineSpacing, float spaceBefore, float spaceAfter,
                                                      float leftIndent, float rightIndent, float firstLineIndent,
                                                      float pageWidth, bool rightAligned) {
  CParagraphStyleRecord record;
  // Worked out before the record is added: with 100 records saved and 3 in memory the index is 103
  // and the style is number 136.
  record.m_strIdent = ParagraphStyleIdent(m_nSavedParaStyles + static_cast<long long>(m_vecParaStyles.size()));
  record.m_fPageWidth = pageWidth;
  record.m_fSpaceBefore = spaceBefore;
  record.m_fSpaceAfter = spaceAfter;
  record.m_fLeftIndent = leftIndent;
  record.m_fRightIndent = rightIndent;
  record.m_fFirstLineIndent = firstLineIndent;
  record.m_fLineSpacing = lineSpacing;
  record.m_nLineSpacingRule = lineSpacingRule;
  record.m_vecTabStops = tabStops;
  record.m_bRightAligned = rightAligned;
  m_vecParaStyles.push_back(record);
  return record.m_strIdent;
}

// Covers the records in memory alone; once SaveParagraphStyles has moved some to the work file,
// WriteAllParagraphStyles is the one that writes them all.
std::wstring CPageStyleSheetHelepr::WriteParagraphStyles(bool flowMode, float documentPageWidth) {
  std::wstring styles;
  for (const CParagraphStyleRecord& record : m_vecParaStyles)
    styles += WriteParagraphStyleRecord(record, flowMode, documentPageWidth);
  return styles;
}

// Appends the records in memory to the work file and empties the list. The same path must be given
// on every call and again to WriteAllParagraphStyles.
bool CPageStyleSheetHelepr::SaveParagraphStyles(const std::string& path) {
  if (m_vecParaStyles.empty()) return true;
  // The first save replaces whatever an earlier run left under this path; later saves add to the
  // end.
  FILE* file = std::fopen(path.c_str(), m_nSavedParaStyles == 0 ? "wb" : "ab");
  if (file == nullptr) return false;
  bool ok = true;
  for (const CParagraphStyleRecord& r : m_vecParaStyles) {
    // The identifier is not stored, as the reader gets it back from the record's position.
    const SavedParagraphStyle saved{{r.m_fPageWidth, r.m_fSpaceBefore, r.m_fSpaceAfter, r.m_fLeftIndent,
                                     r.m_fRightIndent, r.m_fFirstLineIndent, r.m_fLineSpacing},
                                    r.m_nLineSpacingRule,
                                    static_cast<std::uint32_t>(r.m_vecTabStops.size()), r.m_bRightAligned ? 1 : 0};
    ok = ok && WriteAll(file, &saved, sizeof saved) &&
         WriteAll(file, r.m_vecTabStops.data(), r.m_vecTabStops.size() * sizeof(float));
  }
  // The close comes first in the expression so that it also happens after a failed write.
  ok = CloseWrittenFile(file) && ok;
  // The count rises even after a failure, so that identifiers already handed out are not given to
  // new styles. The work file may then be incomplete, and the caller has to act on the false
  // result.
  m_nSavedParaStyles += static_cast<long long>(m_vecParaStyles.size());
  m_vecParaStyles.clear();
  return ok;
}

// Hands the styles to `put` one at a time, saved ones first and then those in memory, which is the
// order in which they were added. Since one saved record is held at a time, memory use does not
// grow with the number saved.
bool CPageStyleSheetHelepr::WriteAllParagraphStyles(const std::string& path, bool flowMode, float documentPageWidth,
                                                    const std::function<bool(const std::wstring&)>& put) {
  bool ok = true;
  if (m_nSavedParaStyles > 0) {
    FILE* file = std::fopen(path.c_str(), "rb");
    // Records were counted as saved, so a file that cannot be opened is a failure and not an empty
    // list.
    if (file == nullptr) return false;
    CParagraphStyleRecord r;
    for (long long k = 0; ok && k < m_nSavedParaStyles; ++k) {
      SavedParagraphStyle saved;
      // A record cut short ends the loop with false.
      ok = std::fread(&saved, sizeof saved, 1, file) == 1;
      if (!ok) break;
      r.m_fPageWidth = saved.values[0];
      r.m_fSpaceBefore = saved.values[1];
      r.m_fSpaceAfter = saved.values[2];
      r.m_fLeftIndent = saved.values[3];
      r.m_fRightIndent = saved.values[4];
      r.m_fFirstLineIndent = saved.values[5];
      r.m_fLineSpacing = saved.values[6];
      r.m_nLineSpacingRule = saved.rule;
      // The vector is reused for every record, so it must be set to this record's count before the
      // tab stops are read into it.
      r.m_vecTabStops.resize(saved.tabs);
      r.m_bRightAligned = saved.rightAligned != 0;
      // Position k in the file equals the index used by AddParagraphStyle, because records are
      // only ever appended.
      r.m_strIdent = ParagraphStyleIdent(k);
      // A short read of the tab stops or a false from `put` stops the loop through the `ok` in its
      // condition.
      ok = (saved.tabs == 0 || std::fread(r.m_vecTabStops.data(), sizeof(float), saved.tabs, file) == saved.tabs) &&
           put(WriteParagraphStyleRecord(r, flowMode, documentPageWidth));
    }
    std::fclose(file);
  }
  // These records still carry the identifier they got when they were added, so nothing is worked
  // out again.
  for (const CParagraphStyleRecord& record : m_vecParaStyles)
    ok = ok && put(WriteParagraphStyleRecord(record, flowMode, documentPageWidth));
  return ok;
}

// In flow mode the right indent makes up for the difference between the two page widths, which
// keeps the right edge of the text in place. A style from a 500 point page with an indent of 20,
// written for a 612 point document, gets 132.
std::wstring CPageStyleSheetHelepr::WriteParagraphStyleRecord(const CParagraphStyleRecord& record, bool flowMode,
                                                              float documentPageWidth) {
  float rightIndent = record.m_fRightIndent;
  // A page width of exactly -1 marks a record whose indent is not to be adjusted.
  if (flowMode && record.m_fPageWidth != -1.0f) rightIndent += documentPageWidth - record.m_fPageWidth;
  return WriteParagraphStyle(record.m_strIdent, record.m_vecTabStops, record.m_nLineSpacingRule, record.m_fLineSpacing,
                             record.m_fSpaceBefore, record.m_fSpaceAfter, record.m_fLeftIndent, rightIndent,
                             record.m_fFirstLineIndent, record.m_bRightAligned);
}

std::wstring CPageStyleSheetHelepr::WriteParagraphStyle(const std::wstring& ident, const std::vector<float>& tabStops,
                                                        int rule, float lineSpacing, float spaceBefore,
                                                        float spaceAfter, float leftIndent, float rightIndent,
                                                        float firstLineIndent, bool rightAligned) {
  // Rule 2 makes lineSpacing an absolute amount; with any other rule the same number is written as
  // relative, so rule and value must be chosen together.
  std::wstring map = LineSpacingProperty(IWorkFloatText(lineSpacing), rule == 2 ? L"absolute" : L"relative");
  map += FloatNumberProperty(L"f", L"sf:leftIndent", leftIndent);
  map += FloatNumberProperty(L"f", L"sf:rightIndent", rightIndent);
  map += FloatNumberProperty(L"f", L"sf:firstLineIndent", firstLineIndent);
  map += FloatNumberProperty(L"f", L"sf:spaceBefore", spaceBefore);
  map += FloatNumberProperty(L"f", L"sf:spaceAfter", spaceAfter);
  // Alignment 1: right.
  if (rightAligned) map += NumberProperty(L"sf:alignment", L"1", L"i");
  // Without tab stops neither the list nor the default distance is written, and both are left to
  // the parent style.
  if (!tabStops.empty()) {
    std::wstring stops;
    for (float position : tabStops)
      stops += m_xmlHelper.Element(true, L"sf:tabstop", L"sf:pos", IWorkFloatText(position), L"sf:align", L"left");
    // The doubled name is intended: the outer element is the property and the inner one is its
    // value, the list of stops.
    map += m_xmlHelper.ElementWithContent(L"sf:tabs", m_xmlHelper.ElementWithContent(L"sf:tabs", stops));
    map += m_xmlHelper.ElementWithContent(L"sf:defaultTabStops", NumberElement(L"36", L"f"));
  }
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident", L"paragraph-style-32",
                                           L"sfa:ID", ident);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// The spacing is absolute, so it sets the height of the line directly and not as a multiple of the
// font's own line height.
std::wstring CPageStyleSheetHelepr::WriteEmptySpaceParagraphStyle(const std::wstring& ident, float lineSpacing) {
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"paragraph-style-default", L"sfa:ID", ident);
  m_xmlHelper.InsertBefore(style, PropertyMap(LineSpacingProperty(IWorkFloatText(lineSpacing), L"absolute")), L"</");
  return style;
}

// Spacings of 10, 4.5 and 10 return numbers 1, 2 and 1. For a known spacing `xml` comes back
// empty, so the caller can append it every time without defining a style twice.
std::wstring CPageStyleSheetHelepr::AddEmptyParagraphStyle(float lineSpacing, std::wstring& xml) {
  for (size_t i = 0; i < m_vecEmptyParaSpacings.size(); ++i) {
    // The comparison is exact, so spacings that differ by a rounding error get separate styles.
    if (m_vecEmptyParaSpacings[i] == lineSpacing) {
      xml.clear();
      return L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(i) + 1);
    }
  }
  // Added before the identifier is built, so the new size is the style's number, counted from 1 as
  // in the loop above.
  m_vecEmptyParaSpacings.push_back(lineSpacing);
  const std::wstring ident =
      L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(m_vecEmptyParaSpacings.size()));
  xml = WriteEmptySpaceParagraphStyle(ident, lineSpacing);
  return ident;
}

// ---- graphic styles ----------------------------------------------------------------------------------



std::wstring CPageStyleSheetHelepr::WriteTextboxGraphicStyle() {
  // Zero width, an empty pattern and an alpha of 0 leave the box without a visible border.
  std::wstring map = StrokeProperty(L"0", L"butt", StrokePattern(L"0", L"empty"),
                                   ColorElement(kIWorkRgbColor, L"0", L"0", L"0", L"0"));
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"tight", L"false", L"both", L"aligned", L"directional", L"12", L"0.5");
  // With an alpha of 0 the fill lets drawables beneath the text box show through.
  map += FillProperty(kIWorkRgbColor, L"0", L"0", L"0", L"0");
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-textbox-style-default", L"sfa:ID", L"textbox-style-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// The identifier is fixed, so the result belongs in a document once, however many pictures use it.
std::wstring CPageStyleSheetHelepr::WriteImageGraphicStyle() {
  // The stroke has a width of 1, but its empty pattern and alpha of 0 keep it from being seen.
  std::wstring map = StrokeProperty(L"1", L"butt", StrokePattern(L"0", L"empty"),
                                   ColorElement(kIWorkRgbColor, L"0", L"0", L"0", L"0"));
  map += m_xmlHelper.ElementWithContent(
      L"sf:fill", ColorElement(kIWorkRgbColor, L"0.41568627450980394", L"0.66274509803921566",
                               L"0.39215686274509803", L"1"));
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"tight", L"false", L"both", L"aligned", L"directional", L"12", L"0.5");
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-image-style-default", L"sfa:ID", L"image-style-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}


// `columns` is ready-made XML, one ColumnElement result after another. The element is nested in
// one of the same name, as with tab stops: property outside, value inside.
std::wstring CPageStyleSheetHelepr::WriteColumnsLayoutStyle(const std::wstring& ident,
                                                            const std::wstring& columns) const {
  std::wstring style = m_xmlHelper.Element(false, L"sf:layoutstyle", L"sf:parent-ident",
                                           L"graphic-textbox-layout-style-default", L"sfa:ID", ident);
  m_xmlHelper.InsertBefore(
      style,
      PropertyMap(m_xmlHelper.ElementWithContent(L"sf:columns", m_xmlHelper.ElementWithContent(L"sf:columns", columns))),
      L"</");
  return style;
}

std::wstring CPageStyleSheetHelepr::ColumnElement(int index, bool hasSpacing, float spacing, float width) const {
  std::wstring attributes = m_xmlHelper.Attribute(L"sf:index", IWorkIntText(index));
  // Without spacing the attribute is left out and not written as 0, so the value of `spacing` does
  // not matter then.
  if (hasSpacing) attributes += m_xmlHelper.Attribute(L"sf:spacing", IWorkFloatText(spacing));
  attributes += m_xmlHelper.Attribute(L"sf:width", IWorkFloatText(width));
  return m_xmlHelper.Element(true, L"sf:column", attributes);
}

// ---- table styles ------------------------------------------------------------------------------------


std::wstring CPageStyleSheetHelepr::WriteCellStyle(const std::wstring& ident, bool hasFill, float red, float green,
                                                   float blue, float alpha) const {
  // Channels are expected from 0 to 255 and written as fractions: red 255, green 51 and blue 0
  // become 1, 0.2 and 0. Without a fill the property is still written, with a null value, so that
  // the cell states this itself instead of leaving it to its parent style.
  std::wstring map;
  if (hasFill)
    map = FillProperty(kIWorkRgbColor, IWorkFloatText(red / 255.0f), IWorkFloatText(green / 255.0f),
                       IWorkFloatText(blue / 255.0f), IWorkFloatText(alpha / 255.0f));
  else
    map = m_xmlHelper.ElementWithContent(L"sf:fill", NullElement());
  map += m_xmlHelper.ElementWithContent(L"sf:SFTCellTextWrapProperty", NumberElement(L"1", L"i"));
  std::wstring style = m_xmlHelper.Element(false, L"sf:cell-style", L"sf:parent-ident",
                                           L"tabular-default-body-cell-style-id", L"sfa:ID", ident);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// Builds the table style as a list of references to line and cell styles by identifier. It does
// not define those styles, so the document must contain them under exactly these names.
std::wstring CPageStyleSheetHelepr::TableStyle() const {
  struct Ref {
    const wchar_t* property;
    const wchar_t* kind;  // "v" vector style, "c" cell style, nullptr: the auto-resize number
    const wchar_t* id;
  };
  // The entries use vector styles 0 to 12 and cell styles 0 to 8 once each, plus one plain number.
  // A new entry needs the right kind, since it decides which reference element is written.
  static const Ref kRefs[] = {
      {L"sf:SFTDefaultHeaderSeparatorVectorStyleProperty", L"v", L"SFTVectorStyle-11"},
      {L"sf:SFTDefaultGroupingLevel0VectorStyleProperty", L"v", L"SFTVectorStyle-4"},
      {L"sf:SFTDefaultBodyCellStyleProperty", L"c", L"SFTCellStyle-2"},
      {L"sf:SFTDefaultHeaderBodyVectorStyleProperty", L"v", L"SFTVectorStyle-12"},
      {L"sf:SFTDefaultFooterBodyVectorStyleProperty", L"v", L"SFTVectorStyle-1"},
      {L"sf:SFTDefaultBodyVectorStyleProperty", L"v", L"SFTVectorStyle-6"},
      {L"sf:SFTDefaultGroupingLevel3VectorStyleProperty", L"v", L"SFTVectorStyle-0"},
      {L"sf:SFTAutoResizeProperty", nullptr, nullptr},
      {L"sf:SFTDefaultHeaderRowCellStyleProperty", L"c", L"SFTCellStyle-6"},
      {L"sf:SFTDefaultGroupingRow4CellStyleProperty", L"c", L"SFTCellStyle-4"},
      {L"sf:SFTDefaultFooterSeparatorVectorStyleProperty", L"v", L"SFTVectorStyle-8"},
      {L"sf:SFTDefaultGroupingLevel1VectorStyleProperty", L"v", L"SFTVectorStyle-3"},
      {L"sf:SFTDefaultGroupingRow3CellStyleProperty", L"c", L"SFTCellStyle-0"},
      {L"sf:SFTDefaultGroupingLevel4VectorStyleProperty", L"v", L"SFTVectorStyle-9"},
      {L"sf:SFTDefaultGroupingRow2CellStyleProperty", L"c", L"SFTCellStyle-5"},
      {L"sf:SFTDefaultHeaderColumnCellStyleProperty", L"c", L"SFTCellStyle-8"},
      {L"sf:SFTDefaultGroupingRow1CellStyleProperty", L"c", L"SFTCellStyle-1"},
      {L"sf:SFTDefaultGroupingLevel2VectorStyleProperty", L"v", L"SFTVectorStyle-2"},
      {L"sf:SFTDefaultGroupingRow0CellStyleProperty", L"c", L"SFTCellStyle-7"},
      {L"sf:SFTDefaultFooterBorderVectorStyleProperty", L"v", L"SFTVectorStyle-5"},
      {L"sf:SFTDefaultFooterRowCellStyleProperty", L"c", L"SFTCellStyle-3"},
      {L"sf:SFTDefaultHeaderBorderVectorStyleProperty", L"v", L"SFTVectorStyle-7"},
      {L"sf:SFTDefaultBorderVectorStyleProperty", L"v", L"SFTVectorStyle-10"},
  };
  std::wstring map = m_xmlHelper.ElementWithContent(L"sf:fill", NullElement());
  for (const Ref& ref : kRefs) {
    std::wstring value;
    // The null test must come first, because the other branch reads the first letter of `kind`.
    if (ref.kind == nullptr)
      value = NumberElement(L"0", L"c");
    else
      value = m_xmlHelper.Element(true, ref.kind[0] == L'v' ? L"sf:vector-style-ref" : L"sf:cell-style-ref",
                                  L"sfa:IDREF", ref.id);
    map += m_xmlHelper.ElementWithContent(ref.property, value);
  }
  map += ExternalTextWrapProperty(L"regular", L"false", L"both", L"aligned", L"neither", L"12", L"0");
  // With this fixed identifier the style can stand only once in a document.
  std::wstring style = m_xmlHelper.Element(false, L"sf:tabular-style", L"sf:parent-ident", L"tabular-default-style-id",
                                           L"sfa:ID", L"SFTTableStyle-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}
