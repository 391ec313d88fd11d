/*
 * Builds the style XML of a Numbers document as strings and decides when a style already written
 * can serve again. Each writer makes an element with nothing inside, gathers its properties in one
 * string, wraps them with PropertyMap and inserts them before the closing tag. The Add methods
 * search their record vectors first: a hit returns the old id with empty XML, a miss appends a
 * record and returns XML the caller has to store. Ids come from record positions, so records must
 * not be removed or reordered once an id is out. LoadTemplates has to succeed before the built-in
 * texts are used.
 */
#include "iwork/numbers/NumbersStyleSheetHelper.h"

#include <fstream>

#include "Common/OoxmlHelper.h"
#include "Common/TextHelper.h"

std::wstring CNumbersStyleSheetHelepr::WriteEmptySpaceParagraphStyle(const std::wstring& ident, float lineHeight) {
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", ident);
  // The element has just been made and is still empty, so the "</" searched for can only be its
  // own closing tag. The other writers rely on the same thing, which is why nested content is
  // always assembled before it is inserted.
  m_xmlHelper.InsertBefore(style, PropertyMap(LineSpacingProperty(IWorkFloatText(lineHeight), L"absolute")), L"</");
  return style;
}

// The id is fixed text, so the result belongs in a style sheet once, however many text boxes refer
// to it.
std::wstring CNumbersStyleSheetHelepr::WriteTextboxGraphicStyle() {
  std::wstring map =
      StrokeProperty(L"0", L"butt", StrokePattern(L"0", L"empty"), ColorElement(kIWorkRgbColor, L"0", L"0", L"0", L"0"));
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"regular", L"false", L"both", L"aligned", L"directional", L"0", L"0");
  const std::wstring names[] = {L"sf:bottom", L"sf:left", L"sf:right", L"sf:top"};
  const std::wstring zeros[] = {L"0", L"0", L"0", L"0"};
  // The property and the value inside it share the tag name sf:padding, hence the element within
  // an element. The count 4 must match the length of both arrays, which are paired by position.
  map += m_xmlHelper.ElementWithContent(L"sf:padding", m_xmlHelper.Element(true, 4, L"sf:padding", names, zeros));
  map += FillProperty(kIWorkRgbColor, L"0", L"0", L"0", L"0");
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-textbox-style-default", L"sfa:ID", L"textbox-style-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::WriteImageGraphicStyle() {
  std::wstring map =
      StrokeProperty(L"1", L"butt", StrokePattern(L"0", L"empty"), ColorElement(kIWorkRgbColor, L"0", L"0", L"0", L"0"));
  // Colour components are fractions of 255: these three are 106, 169 and 100 divided by 255, and
  // the last value makes the fill opaque. The text box style above passes 0 for all four, so its
  // fill is fully transparent.
  map += FillProperty(kIWorkRgbColor, L"0.41568627450980394", L"0.66274509803921566", L"0.39215686274509803", L"1");
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"regular", L"false", L"both", L"aligned", L"directional", L"0", L"0");
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-image-style-default", L"sfa:ID", L"image-style-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// ---- character styles ------------------------------------------------------------------------------

int CNumbersStyleSheetHelepr::AppendCharacterStyleRecord(const nsPDFData::CTextWord& run) {
  // The position returned is zero-based and fixes the style's number: the first record gives 0 and
  // so id 33. Called on its own, this takes up the number without writing any XML, and a later
  // AddCharacterStyle for the same format returns that id with empty XML, so the caller then has
  // to write the style itself.
  m_vecCharaStyleRecords.push_back(MakeCharacterStyleRecord(run, run.m_fontNames.m_strName));
  return static_cast<int>(m_vecCharaStyleRecords.size()) - 1;
}

std::wstring CNumbersStyleSheetHelepr::AddCharacterStyle(const nsPDFData::CTextWord& run, std::wstring& xml) {
  // The search is linear and stops at the first match. The position found turns into the id by the
  // same offset of 33 that is used for a new record below, so the two formulas have to change
  // together.
  for (size_t i = 0; i < m_vecCharaStyleRecords.size(); ++i) {
    if (SameCharacterFormat(m_vecCharaStyleRecords[i], run)) {
      xml.clear();
      return L"character-new-style-" + IWorkIntText(static_cast<long long>(i) + 33);
    }
  }
  const int index = AppendCharacterStyleRecord(run);
  const std::wstring id = L"character-new-style-" + IWorkIntText(index + 33LL);
  // All four switches are off so that the style carries the run's whole format. A style written
  // with parts left out would still be handed to later runs that match the record, and those would
  // lose their decorations.
  xml = WriteCharacterStyle(run, id, false, false, false, false);
  return id;
}

std::wstring CNumbersStyleSheetHelepr::WriteCharacterStyle(const nsPDFData::CTextWord& run, const std::wstring& id,
                                                           bool omitDecorations, bool omitBackground,
                                                           bool noUnderline, bool noStrikethru) {
  std::wstring style = m_xmlHelper.Element(false, L"sf:characterstyle", L"sfa:ID", id);
  // The switches only shape the XML and are not kept in any record, so a caller that sets them has
  // to supply an id of its own choosing and keep it distinct.
  m_xmlHelper.InsertBefore(
      style, PropertyMap(CharacterProperties(run, omitDecorations, omitBackground, noUnderline, noStrikethru)), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::WriteTableCellParagraphStyle(nsPDFData::CTextWord& run, const std::wstring& id,
                                                                    bool keepAttributes) {
  if (!keepAttributes) {
    // The run is held by reference, so this reset reaches the caller's object, and text written
    // from it afterwards sees the plain values too. It has to come before CharacterProperties
    // reads the run. The font name is not touched.
    run.m_bBold = run.m_bItalic = run.m_bStrikeOut = run.m_bUnderline = run.m_bHighlight = false;
    run.m_fFontSize = 10;
    run.m_iUnderlineType = run.m_iStrikeType = 0;
    run.m_underlineColor = run.m_highlightColor = nsPDFData::CColor{0, 0, 0, 1.0};
    run.m_dRed = run.m_dGreen = run.m_dBlue = 0;
    run.m_dAlpha = 1.0;
    run.m_iLinkType = -1;
    run.m_strLink.clear();
  }
  // The character part of the style: every flag written, the background from the highlight alone.
  const std::wstring map = CharacterProperties(run, false, false, false, false);
  // A number cell is written without a text body, so it has no runs to carry a character style.
  // Its font, size and colour therefore travel in a paragraph style, whose id is then given to
  // WriteCellStyle as numberParagraphStyle.
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", id);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// ---- paragraph styles ------------------------------------------------------------------------------

std::wstring CNumbersStyleSheetHelepr::WriteParagraphStyle(const std::wstring& id, const std::vector<float>& tabs,
                                                           int& tabsId, float lineHeight, bool rightAligned) {
  // The tabsId counter is passed by reference and must be the same variable for the whole
  // document, or two tab lists could receive the same id.
  std::wstring map = ParagraphProperties(tabs, tabsId, lineHeight);
  if (rightAligned) map += NumberProperty(L"sf:alignment", L"1", L"i");
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", id);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::AddParagraphStyle(std::wstring& xml, const std::vector<float>& tabs, int& tabsId,
                                                         float lineHeight, bool rightAligned) {
  // Tab positions are not stored in the records, so two paragraphs with tabs cannot be compared
  // and the search is skipped for them.
  if (tabs.empty()) {
    for (size_t i = 0; i < m_vecParaLineSpacings.size(); ++i) {
      // Heights are compared exactly, without a tolerance: 12.0 and 12.01 make two styles. Callers
      // that want fewer styles have to round the height beforehand.
      if (m_vecParaLineSpacings[i] == lineHeight && m_vecParaRightAligned[i] == rightAligned) {
        xml.clear();
        return L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(i) + 33);
      }
    }
  }
  // Both vectors grow together, since entry i of each describes the same style.
  m_vecParaLineSpacings.push_back(lineHeight);
  m_vecParaRightAligned.push_back(rightAligned);
  // The size is read after the push, so 32 here equals the offset of 33 used with an index above:
  // the first style has size 1 and becomes 33, and a later hit at index 0 gives 33 as well.
  const std::wstring id = L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(m_vecParaLineSpacings.size()) + 32);
  xml = WriteParagraphStyle(id, tabs, tabsId, lineHeight, rightAligned);
  return id;
}

std::wstring CNumbersStyleSheetHelepr::AddEmptyParagraphStyle(std::wstring& xml, float lineHeight) {
  // Spacer styles have their own list and their own id prefix, so a spacer never shares a style
  // with a text paragraph of the same height.
  for (size_t i = 0; i < m_vecEmptyParaLineSpacings.size(); ++i) {
    if (m_vecEmptyParaLineSpacings[i] == lineHeight) {
      xml.clear();
      return L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(i) + 1);
    }
  }
  m_vecEmptyParaLineSpacings.push_back(lineHeight);
  // Read after the push, the size is already the index plus 1: the first height gets number 1, the
  // same number a hit at index 0 returns.
  const std::wstring id =
      L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(m_vecEmptyParaLineSpacings.size()));
  xml = WriteEmptySpaceParagraphStyle(id, lineHeight);
  return id;
}

// ---- table styles ----------------------------------------------------------------------------------

std::wstring CNumbersStyleSheetHelepr::WriteCellStyle(const std::wstring& ident, bool hasFill, bool isNumber,
                                                      int tableNumber, float red, float green, float blue, float alpha,
                                                      int cellNumber, const std::wstring& numberParagraphStyle,
                                                      const std::wstring& pageText) const {
  const CIWorkXmlHelper& x = m_xmlHelper;
  std::wstring map;
  // Near-white counts as no fill, and each component has to exceed 250: 251, 255, 255 is written
  // as a null fill, while 250, 255, 255 keeps its colour. Alpha takes no part in the test.
  // Components are divided by 255 for the file, so 51 becomes 0.2.
  if ((red > 250 && green > 250 && blue > 250) || !hasFill)
    map += x.ElementWithContent(L"sf:fill", NullElement());
  else
    map += FillProperty(kIWorkRgbColor, IWorkFloatText(red / 255), IWorkFloatText(green / 255),
                        IWorkFloatText(blue / 255), IWorkFloatText(alpha / 255));
  if (isNumber) {
    // Names and values are paired by position, and the count of 12 passed to Element has to match
    // both arrays. The names are static because they never change, while the values depend on the
    // cell.
    static const std::wstring names[] = {L"sf:custom",
                                         L"sf:format-currency-code",
                                         L"sf:format-decimal-places",
                                         L"sf:format-fraction-accuracy",
                                         L"sf:format-name",
                                         L"sf:format-negative-style",
                                         L"sf:format-show-thousands-separator",
                                         L"sf:format-string",
                                         L"sf:format-type",
                                         L"sf:format-use-accounting-style",
                                         L"sf:last-digit-index",
                                         L"sfa:ID"};
    // The number shows as the page wrote it: grouped only when the page grouped it, with as many
    // decimals as the page gave.
    const size_t point = pageText.find(L'.');
    // For "1,000.50" the point is at 5 and the length is 8, so 8 - 5 - 1 gives 2 decimals. Text
    // without a point has to be caught first, because npos would make the subtraction meaningless.
    // "7." yields 0 decimals.
    const size_t decimals = point == std::wstring::npos ? 0 : pageText.size() - point - 1;
    const bool grouped = pageText.find(L',') != std::wstring::npos;
    // The decimals are zeros, so trailing zeros of the page stay visible: "1,000.50" gives
    // "#,##0.00", "3.5" gives "0.0" and "42" gives "0". With no decimals the point is left out as
    // well. Empty page text also ends up as "0".
    const std::wstring pattern =
        std::wstring(grouped ? L"#,##0" : L"0") + (decimals > 0 ? L"." + std::wstring(decimals, L'0') : L"");
    // The id joins table and cell number, so that pair has to be distinct for each number cell:
    // table 2, cell 5 gives "sf:number-format-2-5".
    const std::wstring values[] = {L"true",  L"USD",      IWorkIntText(static_cast<long long>(decimals)), L"-3",
                                   L"Custom Format",      L"0",     grouped ? L"true" : L"false",
                                   pattern,               L"0",     L"false",
                                   L"3",
                                   L"sf:number-format-" + IWorkIntText(tableNumber) + L"-" + IWorkIntText(cellNumber)};
    map += x.ElementWithContent(L"sf:SFTCellStylePropertyNumberFormat",
                                x.Element(true, 12, L"sf:number-format", names, values));
  }
  // This id is fixed and no method here writes the style behind it, so the built-in style sheet
  // has to define it.
  map += x.ElementWithContent(L"sf:SFTCellStylePropertyLayoutStyle",
                              x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", L"sf:layoutstyle-4"));
  // Text cells skip this reference and numberParagraphStyle is ignored for them. For a number cell
  // the id must name a paragraph style that is also put into the document.
  if (isNumber)
    map += x.ElementWithContent(L"sf:SFTCellStylePropertyParagraphStyle",
                                x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", numberParagraphStyle));
  std::wstring style = x.Element(false, L"sf:cell-style", L"sf:parent-ident", L"tabular-default-body-cell-style-id",
                                 L"sfa:ID", ident);
  x.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// Both ids made here are fixed, so a second copy in the same document would define them twice.
std::wstring CNumbersStyleSheetHelepr::TableStyles() const {
  const CIWorkXmlHelper& x = m_xmlHelper;
  // The table name takes the paragraph style that the built-in table style names for it.
  const std::wstring nameParagraphStyle =
      x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", L"sf:paragraphstyle-36");
  std::wstring layout = x.Element(false, L"sf:layoutstyle", L"sfa:ID", L"sf:layoutstyle-new-23", L"sf:parent-ident",
                                  L"tabular-default-table-name-layout-style-id");
  x.InsertBefore(layout, PropertyMap(x.ElementWithContent(L"sf:layoutParagraphStyle", nameParagraphStyle)), L"</");

  // Wraps an integer as a property holding one sf:number of type "i".
  auto number = [&x](const wchar_t* property, const wchar_t* value) {
    return x.ElementWithContent(property, x.Element(true, L"sf:number", L"sfa:number", value, L"sfa:type", L"i"));
  };
  // Wraps a property around a reference element; the id has to be defined elsewhere in the style
  // sheet.
  auto ref = [&x](const wchar_t* property, const wchar_t* element, const std::wstring& id) {
    return x.ElementWithContent(property, x.Element(true, element, L"sfa:IDREF", id));
  };
  const std::wstring wrapNames[] = {L"sfa:ID",
                                    L"sf:wrap-style",
                                    L"sf:floating-wrap-enabled",
                                    L"sf:inline-wrap-enabled",
                                    L"sf:direction",
                                    L"sf:attachment-wrap-type",
                                    L"sf:floating-wrap-type",
                                    L"sf:margin",
                                    L"sf:alpha-threshold"};
  const std::wstring wrapValues[] = {L"sf:external-text-wrap-6", L"tight",   L"true",    L"false", L"both",
                                     L"aligned",                 L"neither", L"12",      L"0.5"};
  std::wstring map =
      x.ElementWithContent(L"sf:externalTextWrap", x.Element(true, 9, L"sf:external-text-wrap", wrapNames, wrapValues));
  map += number(L"sf:SFTTableBandedRowsProperty", L"0");
  // Each row pairs a property with the number that ends its style id, so the body cell property
  // refers to "sf:cell-style-2". The numbers do not follow the order of the rows and cannot be
  // replaced by a loop counter.
  static const wchar_t* const kCellProperties[][2] = {
      {L"sf:SFTDefaultBodyCellStyleProperty", L"2"},        {L"sf:SFTDefaultHeaderRowCellStyleProperty", L"0"},
      {L"sf:SFTDefaultHeaderColumnCellStyleProperty", L"3"}, {L"sf:SFTDefaultFooterRowCellStyleProperty", L"1"},
      {L"sf:SFTDefaultGroupingRow0CellStyleProperty", L"4"}, {L"sf:SFTDefaultGroupingRow1CellStyleProperty", L"5"},
      {L"sf:SFTDefaultGroupingRow2CellStyleProperty", L"6"}, {L"sf:SFTDefaultGroupingRow3CellStyleProperty", L"7"},
      {L"sf:SFTDefaultGroupingRow4CellStyleProperty", L"8"}};
  for (const auto& p : kCellProperties)
    map += ref(p[0], L"sf:cell-style-ref", std::wstring(L"sf:cell-style-") + p[1]);
  // Same layout as the cell table, with 0 to 12 each used once; the footer border, fourth in the
  // list, takes number 0.
  static const wchar_t* const kVectorProperties[][2] = {
      {L"sf:SFTDefaultHeaderBorderVectorStyleProperty", L"1"},
      {L"sf:SFTDefaultHeaderBodyVectorStyleProperty", L"2"},
      {L"sf:SFTDefaultHeaderSeparatorVectorStyleProperty", L"3"},
      {L"sf:SFTDefaultFooterBorderVectorStyleProperty", L"0"},
      {L"sf:SFTDefaultFooterSeparatorVectorStyleProperty", L"4"},
      {L"sf:SFTDefaultFooterBodyVectorStyleProperty", L"5"},
      {L"sf:SFTDefaultBodyVectorStyleProperty", L"6"},
      {L"sf:SFTDefaultBorderVectorStyleProperty", L"7"},
      {L"sf:SFTDefaultGroupingLevel0VectorStyleProperty", L"8"},
      {L"sf:SFTDefaultGroupingLevel1VectorStyleProperty", L"9"},
      {L"sf:SFTDefaultGroupingLevel2VectorStyleProperty", L"10"},
      {L"sf:SFTDefaultGroupingLevel3VectorStyleProperty", L"11"},
      {L"sf:SFTDefaultGroupingLevel4VectorStyleProperty", L"12"}};
  for (const auto& p : kVectorProperties)
    map += ref(p[0], L"sf:vector-style-ref", std::wstring(L"sf:vector-style-") + p[1]);
  map += number(L"sf:SFTHeaderRowRepeatsProperty", L"1");
  map += number(L"sf:SFTHeaderColumnRepeatsProperty", L"1");
  // Must repeat the id given to the layout style at the top of this method.
  map += ref(L"sf:SFTTableNameStylePropertyLayoutStyle", L"sf:layoutstyle-ref", L"sf:layoutstyle-new-23");
  map += x.ElementWithContent(L"sf:SFTTableNameStylePropertyParagraphStyle", nameParagraphStyle);
  map += number(L"sf:SFTAutoResizeProperty", L"0");
  std::wstring table = x.Element(false, L"sf:tabular-style", L"sfa:ID", L"sf:tabular-style-new-1", L"sf:parent-ident",
                                 L"tabular-default-style-id");
  x.InsertBefore(table, PropertyMap(map), L"</");
  // The layout style comes first, so it is already defined when the tabular style refers to it.
  return layout + table;
}

// ---- built-in texts ----------------------------------------------------------------------------------

namespace {

// Reads a whole file into one string without line breaks. When the file cannot be opened, `text`
// keeps its former content.
bool ReadTemplate(const std::wstring& path, std::string& text) {
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  std::ifstream file(narrow, std::ios::binary);
  if (!file) return false;
  std::string line;
  text.clear();
  while (std::getline(file, line)) {
    // Binary mode leaves the carriage return of a CRLF line in place, so it is dropped here. Lines
    // are joined with nothing between them: a tag broken across two lines would have its name and
    // attribute run together.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line;
  }
  // The loop ends on end of file and on a read error alike; bad() tells the two apart, so a partly
  // read file is not accepted.
  return !file.bad() && !text.empty();
}

}  // namespace

bool CNumbersStyleSheetHelepr::LoadTemplates(const std::wstring& resourcesFolder) {
  // The folder is expected without a trailing slash, as the added part begins with one.
  const std::wstring folder = resourcesFolder + L"/Resource/NumbersRes/";
  // The second file is not read when the first fails, and a failure of the second leaves the
  // default styles loaded although the result is false.
  return ReadTemplate(folder + L"DefaultStyles.xml", m_strDefaultStyles) &&
         ReadTemplate(folder + L"TablePrototypes.xml", m_strTablePrototypes);
}
