#include "iwork/IWorkStyleRecords.h"

CCharacterStyleRecord MakeCharacterStyleRecord(const nsPDFData::CTextWord& word, const std::wstring& fontName) {
  CCharacterStyleRecord record;
  record.m_strFontName = fontName;
  record.m_fFontSize = word.m_fFontSize;
  record.m_bBold = word.m_bBold;
  record.m_bItalic = word.m_bItalic;
  record.m_bStrikeOut = word.m_bStrikeOut;
  record.m_bUnderline = word.m_bUnderline;
  record.m_underlineColor = word.m_underlineColor;
  record.m_textColor = {word.m_dRed, word.m_dGreen, word.m_dBlue, word.m_dAlpha};
  record.m_iUnderlineType = word.m_iUnderlineType;
  record.m_iStrikeType = word.m_iStrikeType;
  record.m_highlightColor = word.m_highlightColor;
  return record;
}
