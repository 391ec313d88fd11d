// The generated character-style record that the iWork writers share.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"

// One generated character style, filled from a run. The Numbers and Keynote writers compare runs
// with them to reuse styles (a record's position numbers its style).
struct CCharacterStyleRecord {
  CCharacterStyleRecord() { m_underlineColor.m_dAlpha = m_textColor.m_dAlpha = m_highlightColor.m_dAlpha = 1.0; }

  std::wstring m_strFontName;
  float m_fFontSize = 0;
  bool m_bBold = false;
  bool m_bItalic = false;
  bool m_bStrikeOut = false;
  bool m_bUnderline = false;
  nsPDFData::CColor m_underlineColor;  // 0..255
  nsPDFData::CColor m_textColor;       // fractions 0..1, as the run's text colour
  int m_iUnderlineType = 0;
  int m_iStrikeType = 0;
  nsPDFData::CColor m_highlightColor;  // 0..255
  bool m_bHighlight = false;           // the text background is drawn
};

// A record filled from the run; `fontName` is the name the writer puts in its styles.
CCharacterStyleRecord MakeCharacterStyleRecord(const nsPDFData::CTextWord& word, const std::wstring& fontName);

// Whether a run has the format of the record: font name (as the record holds it, compared with the
// run's m_strName), size, bold, italic, underline, strikethrough, their kinds, the text, underline
// and highlight colours, and whether it is highlighted (the style text depends on it).
bool SameCharacterFormat(const CCharacterStyleRecord& record, const nsPDFData::CTextWord& run);
