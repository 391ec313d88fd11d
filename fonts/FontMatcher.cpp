/*
 * Maps a PDF font name to an installed font by searching a substitution table, and falls back to
 * Times New Roman when neither a row nor a CJK character decides. CJK text without a row is
 * instead measured against five fallback fonts, and the results build up in page-wide flags, glyph
 * counters and word records. The caller reads these through GetCjkState and GetBestCjkFont once
 * the page's words are in, and calls ResetPage before the next page so that counts do not carry
 * over.
 */
#include "fonts/FontMatcher.h"

#include <algorithm>
#include <iterator>

// ResetPage is needed here because the flag array starts out false, which would read as no font
// covering the page.
CFontMatcher::CFontMatcher() : m_lstFontTable(std::begin(FontSubstitutionTable), std::end(FontSubstitutionTable)) {
  ResetPage();
}

const std::wstring& CFontMatcher::MatchFont(nsPDFData::CTextWord* pWord, const std::wstring& pdfFontName,
                                            std::wstring& strName, std::wstring& strFamily, std::wstring& strPSName,
                                            std::wstring& strPdfName, bool& bBold, bool& bItalic, bool& bCjkFound,
                                            const std::wstring& strText, bool bCheckCoverage) {
  // Work on a copy: the name output may be the very string passed as the PDF font name. A subset
  // prefix is six characters and '+'; only the position of the '+' is tested.
  std::wstring name = (pdfFontName.size() > 7 && pdfFontName[6] == L'+') ? pdfFontName.substr(7) : pdfFontName;
  // A name of just "ABCDEF+" is kept whole, since the cut needs more than 7 characters; it
  // therefore never leaves an empty name.
  strPdfName = name;
  bCjkFound = false;

  auto contains = [&name](std::wstring_view key) { return name.find(key) != std::wstring::npos; };
  for (const CFontNameEntry& row : m_lstFontTable) {
    // The first matching row wins, so a row with a more specific key has to stand before one whose
    // key is part of it.
    if (!contains(row.m_strKey) && !contains(row.m_strAltKey)) continue;
    strName = row.m_strFullName;
    strFamily = row.m_strFamilyName;
    strPSName = row.m_strPostScriptName;
    // When both flags are set, only the bold-italic face counts: both are cleared even if the row
    // has a bold face alone.
    if (bBold && bItalic) {
      if (row.m_strBoldItalicName.empty()) bBold = bItalic = false;
    } else if (bBold) {
      if (row.m_strBoldName.empty()) bBold = false;
    } else if (bItalic) {
      if (row.m_strItalicName.empty()) bItalic = false;
    }
    return strName;
  }

  // Codes compare as signed 32-bit values, so codes above U+7FFFFFFF are not CJK.
  bool cjk = std::any_of(strText.begin(), strText.end(),
                         [](wchar_t c) { return static_cast<int32_t>(c) >= 0x2E80; });
  if (cjk) {
    // The reader's CJK font choice names the word later; until then it keeps the PDF font's name.
    bCjkFound = true;
    if (bCheckCoverage) CheckCjkFonts(pWord, strText);
    return strName;
  }

  strName = L"Times New Roman";
  strFamily = L"Times New Roman";
  strPSName = L"TimesNewRomanPSMT";
  return strName;
}

void CFontMatcher::CheckCjkFonts(nsPDFData::CTextWord* pWord, const std::wstring& strText) {
  auto info = std::make_unique<CCjkWordInfo>();
  info->m_pWord = pWord;
  for (size_t i = 0; i < kCjkFontCount; ++i) {
    int32_t count = m_pfnGetGlyphCount ? m_pfnGetGlyphCount(strText, kCjkFontNames[i]) : 0;
    // A negative count has to become 0 before the cast to size_t, where it would turn into a huge
    // value and pass as full coverage.
    count = std::max(count, 0);
    if (static_cast<size_t>(count) < strText.size()) {
      info->m_bFontCovers[i] = false;
      // One word that falls short clears the font for the whole page, and only ResetPage sets it
      // again.
      m_bFontCovers[i] = false;
    }
    // Partial coverage still counts: for a text of 4 characters, a font with 3 glyphs loses its
    // flags but adds 3 here.
    m_nGlyphCounts[i] += static_cast<uint32_t>(count);
  }
  m_vecCjkWords.push_back(std::move(info));
}

void CFontMatcher::RemoveCjkWord(const nsPDFData::CTextWord* pWord) {
  auto it = std::find_if(m_vecCjkWords.begin(), m_vecCjkWords.end(),
                         [pWord](const std::unique_ptr<CCjkWordInfo>& info) { return info->m_pWord == pWord; });
  if (it != m_vecCjkWords.end()) m_vecCjkWords.erase(it);
}

void CFontMatcher::ResetPage() {
  m_bFontCovers.fill(true);
  m_nGlyphCounts.fill(0);
  m_vecCjkWords.clear();
}

// The reference leads to the matcher's own list, so later recording, removal or ResetPage changes
// what the caller sees.
const std::vector<std::unique_ptr<CCjkWordInfo>>& CFontMatcher::GetCjkState(bool& bArialUnicodeMS, bool& bSTSong,
                                                                            bool& bHiraginoMaruGothic,
                                                                            bool& bHeitiTC,
                                                                            bool& bAppleSDGothicNeo) const {
  bArialUnicodeMS = m_bFontCovers[emCjkArialUnicodeMS];
  bSTSong = m_bFontCovers[emCjkSTSong];
  bHiraginoMaruGothic = m_bFontCovers[emCjkHiraginoMaruGothic];
  bHeitiTC = m_bFontCovers[emCjkHeitiTC];
  bAppleSDGothicNeo = m_bFontCovers[emCjkAppleSDGothicNeo];
  return m_vecCjkWords;
}

std::wstring CFontMatcher::GetBestCjkFont() const {
  uint32_t best = *std::max_element(m_nGlyphCounts.begin(), m_nGlyphCounts.end());
  // The order of this list settles ties. With all counters at 0 the first entry, STSong, is
  // returned.
  for (int font : {emCjkSTSong, emCjkHeitiTC, emCjkHiraginoMaruGothic})
    if (m_nGlyphCounts[font] == best) return kCjkFontNames[font];
  // Reached only when none of the three holds the maximum, so one of these two does. Counters of
  // 5, 3, 2, 4, 5 in storage order give Apple SD Gothic Neo.
  if (m_nGlyphCounts[emCjkAppleSDGothicNeo] >= m_nGlyphCounts[emCjkArialUnicodeMS])
    return kCjkFontNames[emCjkAppleSDGothicNeo];
  return kCjkFontNames[emCjkArialUnicodeMS];
}
