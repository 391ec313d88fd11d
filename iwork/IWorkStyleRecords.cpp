/*
 * Copies the character formatting of a PDF text run into a style record and tests whether a run
 * matches a record already made. Both functions go through the same set of properties, so one
 * added to the copy must also join the comparison, or runs that differ in it would share a style.
 */
#include "iwork/IWorkStyleRecords.h"

#include "Common/OoxmlHelper.h"

CCharacterStyleRecord MakeCharacterStyleRecord(const nsPDFData::CTextWord& word, const std::wstring& fontName) {
  CCharacterStyleRecord record;
  record.m_strFontName = fontName;
  record.m_fFontSize = word.m_fFontSize;
  record.m_bBold = word.m_bBold;
  record.m_bItalic = word.m_bItalic;
  record.m_bStrikeOut = word.m_bStrikeOut;
  record.m_bUnderline = word.m_bUnderline;
  record.m_underlineColor = word.m_underlineColor;
  // The run keeps its text colour as four separate numbers; SameCharacterFormat gathers them in
  // this same order before comparing.
  record.m_textColor = {word.m_dRed, word.m_dGreen, word.m_dBlue, word.m_dAlpha};
  record.m_iUnderlineType = word.m_iUnderlineType;
  record.m_iStrikeType = word.m_iStrikeType;
  record.m_highlightColor = word.m_highlightColor;
  record.m_bHighlight = word.m_bHighlight;
  return record;
}

bool SameCharacterFormat(const CCharacterStyleRecord& record, const nsPDFData::CTextWord& run) {
  const nsPDFData::CColor text{run.m_dRed, run.m_dGreen, run.m_dBlue, run.m_dAlpha};
  // Sizes are compared exactly, so runs of 12 and 12.01 points get separate styles.
  return record.m_strFontName == run.m_fontNames.m_strName && record.m_bBold == run.m_bBold &&
         record.m_bItalic == run.m_bItalic && record.m_bUnderline == run.m_bUnderline &&
         record.m_bStrikeOut == run.m_bStrikeOut && record.m_fFontSize == run.m_fFontSize &&
         IsSameColor(record.m_textColor, text) && IsSameColor(record.m_underlineColor, run.m_underlineColor) &&
         record.m_iUnderlineType == run.m_iUnderlineType && record.m_iStrikeType == run.m_iStrikeType &&
         IsSameColor(record.m_highlightColor, run.m_highlightColor) && record.m_bHighlight == run.m_bHighlight;
}
