#include "iwork/numbers/NumbersStyleSheetHelper.h"

#include "Common/OoxmlHelper.h"
#include "Common/TextHelper.h"

std::wstring CNumbersStyleSheetHelepr::WriteEmptySpaceParagraphStyle(const std::wstring& ident, float lineHeight) {
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", ident);
  m_xmlHelper.InsertBefore(style, PropertyMap(LineSpacingProperty(IWorkFloatText(lineHeight), L"absolute")), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::WriteTextboxGraphicStyle() {
  std::wstring map =
      StrokeProperty(L"0", L"butt", StrokePattern(L"0", L"empty"), ColorElement(kIWorkRgbColor, L"0", L"0", L"0", L"0"));
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"regular", L"false", L"both", L"aligned", L"directional", L"0", L"0");
  const std::wstring names[] = {L"sf:bottom", L"sf:left", L"sf:right", L"sf:top"};
  const std::wstring zeros[] = {L"0", L"0", L"0", L"0"};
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
  map += FillProperty(kIWorkRgbColor, L"0.41568627450980394", L"0.66274509803921566", L"0.39215686274509803", L"1");
  map += OpacityProperty(L"1", L"f");
  map += ExternalTextWrapProperty(L"regular", L"false", L"both", L"aligned", L"directional", L"0", L"0");
  std::wstring style = m_xmlHelper.Element(false, L"sf:graphic-style", L"sf:parent-ident",
                                           L"graphic-image-style-default", L"sfa:ID", L"image-style-1");
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// ---- character styles ------------------------------------------------------------------------------

namespace {

const wchar_t* Flag(bool on) { return on ? L"1" : L"0"; }

// The name written for a run's font: two names have a different spelling in the format.
std::wstring NumbersFontName(const std::wstring& name) {
  if (name == L"Times New Roman") return L"TimesNewRomanPSMT";
  if (name == L"Arial Unicode MS") return L"ArialUnicodeMS";
  return name;
}

bool SameFormat(const CCharacterStyleRecord& record, const nsPDFData::CTextWord& run) {
  const nsPDFData::CColor text{run.m_dRed, run.m_dGreen, run.m_dBlue, run.m_dAlpha};
  return record.m_strFontName == run.m_fontNames.m_strName && record.m_bBold == run.m_bBold &&
         record.m_bItalic == run.m_bItalic && record.m_bUnderline == run.m_bUnderline &&
         record.m_bStrikeOut == run.m_bStrikeOut && record.m_fFontSize == run.m_fFontSize &&
         IsSameColor(record.m_textColor, text) && IsSameColor(record.m_underlineColor, run.m_underlineColor) &&
         record.m_iUnderlineType == run.m_iUnderlineType && record.m_iStrikeType == run.m_iStrikeType &&
         IsSameColor(record.m_highlightColor, run.m_highlightColor) && record.m_bHighlight == run.m_bHighlight;
}

// The size is written in whole points; a run below one point is written at one point.
std::wstring FontSizeText(float size) {
  const int whole = TruncateToInt(size);
  return IWorkIntText(whole < 1 ? 1 : whole);
}

}  // namespace

int CNumbersStyleSheetHelepr::AppendCharacterStyleRecord(const nsPDFData::CTextWord& run) {
  m_vecCharaStyleRecords.push_back(MakeCharacterStyleRecord(run, run.m_fontNames.m_strName));
  return static_cast<int>(m_vecCharaStyleRecords.size()) - 1;
}

std::wstring CNumbersStyleSheetHelepr::AddCharacterStyle(const nsPDFData::CTextWord& run, std::wstring& xml) {
  for (size_t i = 0; i < m_vecCharaStyleRecords.size(); ++i) {
    if (SameFormat(m_vecCharaStyleRecords[i], run)) {
      xml.clear();
      return L"character-new-style-" + IWorkIntText(static_cast<long long>(i) + 33);
    }
  }
  const int index = AppendCharacterStyleRecord(run);
  const std::wstring id = L"character-new-style-" + IWorkIntText(index + 33LL);
  xml = WriteCharacterStyle(run, id, false, false, false, false);
  return id;
}

std::wstring CNumbersStyleSheetHelepr::CharacterProperties(const nsPDFData::CTextWord& run, bool omitDecorations,
                                                           bool omitBackground, bool noUnderline, bool noStrikethru) {
  std::wstring map = NumberProperty(L"sf:bold", Flag(run.m_bBold), L"c");
  map += NumberProperty(L"sf:italic", Flag(run.m_bItalic), L"c");
  if (!omitDecorations) {
    map += NumberProperty(L"sf:strikethru", Flag(run.m_bStrikeOut && !noStrikethru), L"c");
    map += NumberProperty(L"sf:underline", Flag(run.m_bUnderline && !noUnderline), L"c");
  }
  map += StrikethruColorProperty(L"") + StrikethruWidthProperty(L"") + UnderlineColorProperty(L"") +
         UnderlineWidthProperty(L"");
  map += FontNameProperty(IWorkAttr(NumbersFontName(run.m_fontNames.m_strName)));
  map += FontSizeProperty(FontSizeText(run.m_fFontSize), L"f");
  map += FontColorFromValues(kIWorkRgbColor, static_cast<float>(run.m_dRed), static_cast<float>(run.m_dGreen),
                             static_cast<float>(run.m_dBlue), static_cast<float>(run.m_dAlpha));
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

std::wstring CNumbersStyleSheetHelepr::WriteCharacterStyle(const nsPDFData::CTextWord& run, const std::wstring& id,
                                                           bool omitDecorations, bool omitBackground,
                                                           bool noUnderline, bool noStrikethru) {
  std::wstring style = m_xmlHelper.Element(false, L"sf:characterstyle", L"sfa:ID", id);
  m_xmlHelper.InsertBefore(
      style, PropertyMap(CharacterProperties(run, omitDecorations, omitBackground, noUnderline, noStrikethru)), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::WriteTableCellParagraphStyle(nsPDFData::CTextWord& run, const std::wstring& id,
                                                                    bool keepAttributes) {
  if (!keepAttributes) {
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
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", id);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

// ---- paragraph styles ------------------------------------------------------------------------------

std::wstring CNumbersStyleSheetHelepr::WriteParagraphStyle(const std::wstring& id, const std::vector<float>& tabs,
                                                           int& tabsId, float lineHeight) {
  std::wstring map = LineSpacingProperty(IWorkFloatText(lineHeight), L"absolute");
  if (!tabs.empty()) {
    std::wstring stops;
    for (float position : tabs)
      stops += m_xmlHelper.Element(true, L"sf:tabstop", L"sf:pos", IWorkFloatText(position), L"sf:align", L"left");
    std::wstring list = m_xmlHelper.Element(false, L"sf:tabs", L"sfa:ID", L"sf:tabs-" + IWorkIntText(tabsId));
    m_xmlHelper.InsertBefore(list, stops, L"</");
    ++tabsId;
    map += m_xmlHelper.ElementWithContent(L"sf:tabs", list);
    map += NumberProperty(L"sf:defaultTabStops", L"36", L"f");
  }
  std::wstring style = m_xmlHelper.Element(false, L"sf:paragraphstyle", L"sf:parent-ident",
                                           L"graphic-textbox-paragraph-style-default", L"sfa:ID", id);
  m_xmlHelper.InsertBefore(style, PropertyMap(map), L"</");
  return style;
}

std::wstring CNumbersStyleSheetHelepr::AddParagraphStyle(std::wstring& xml, const std::vector<float>& tabs, int& tabsId,
                                                         float lineHeight) {
  if (tabs.empty()) {
    for (size_t i = 0; i < m_vecParaLineSpacings.size(); ++i) {
      if (m_vecParaLineSpacings[i] == lineHeight) {
        xml.clear();
        return L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(i) + 33);
      }
    }
  }
  m_vecParaLineSpacings.push_back(lineHeight);
  const std::wstring id = L"paragraph-new-style-" + IWorkIntText(static_cast<long long>(m_vecParaLineSpacings.size()) + 32);
  xml = WriteParagraphStyle(id, tabs, tabsId, lineHeight);
  return id;
}

std::wstring CNumbersStyleSheetHelepr::AddEmptyParagraphStyle(std::wstring& xml, float lineHeight) {
  for (size_t i = 0; i < m_vecEmptyParaLineSpacings.size(); ++i) {
    if (m_vecEmptyParaLineSpacings[i] == lineHeight) {
      xml.clear();
      return L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(i) + 1);
    }
  }
  m_vecEmptyParaLineSpacings.push_back(lineHeight);
  const std::wstring id =
      L"paragraph-empty-new-style-" + IWorkIntText(static_cast<long long>(m_vecEmptyParaLineSpacings.size()));
  xml = WriteEmptySpaceParagraphStyle(id, lineHeight);
  return id;
}
