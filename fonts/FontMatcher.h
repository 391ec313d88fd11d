// Font matching for the text import: turns the font name a PDF gives a run of text into the names of
// an installed font (through the font substitution table), decides whether the run's bold and italic
// flags can be kept, and, for CJK runs whose font no table row names, gathers per page which of the
// five CJK fallback fonts cover them, so that the reader can choose one font for the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "fonts/FontTable.h"

// The five CJK fallback fonts in storage order: every flag array, counter array and state query of
// the matcher follows this order.
enum {
  emCjkArialUnicodeMS = 0,
  emCjkSTSong = 1,
  emCjkHiraginoMaruGothic = 2,
  emCjkHeitiTC = 3,
  emCjkAppleSDGothicNeo = 4,
  kCjkFontCount = 5,
};

inline constexpr const wchar_t* kCjkFontNames[kCjkFontCount] = {
    L"Arial Unicode MS", L"STSong", L"Hiragino Maru Gothic ProN W4", L"Heiti TC Medium", L"Apple SD Gothic Neo"};

// One CJK word that matched no table row, with the fallback fonts that cover all of its text.
struct CCjkWordInfo {
  nsPDFData::CTextWord* m_pWord = nullptr;  // not owned
  std::array<bool, kCjkFontCount> m_bFontCovers{true, true, true, true, true};
};

class CFontMatcher {
 public:
  CFontMatcher();
  CFontMatcher(const CFontMatcher&) = delete;
  CFontMatcher& operator=(const CFontMatcher&) = delete;

  void SetGetGlyphCount(GetGlyphCountFunc pfn) { m_pfnGetGlyphCount = pfn; }

  // Fills the four names of a run whose PDF font is pdfFontName and may clear bold or italic.
  // pdfFontName may be the same string as strName (the reader passes the word's name for both).
  // - A subset prefix ("ABCDEF+") is cut; strPdfName receives the name without it.
  // - The first table row one of whose keys occurs in the name (exact, case-sensitive) gives the
  //   name, family and PostScript name; bold and/or italic are cleared when the row has no such
  //   face (both when both are set and the row has no bold-italic face).
  // - No row, and the text holds a character of U+2E80 or above: bCjkFound is set, the name,
  //   family and PostScript name stay as they are, and with bCheckCoverage the word is recorded
  //   (CheckCjkFonts).
  // - No row, no CJK character: the Times New Roman names; bold and italic stay.
  // Returns strName.
  const std::wstring& MatchFont(nsPDFData::CTextWord* pWord, const std::wstring& pdfFontName, std::wstring& strName,
                                std::wstring& strFamily, std::wstring& strPSName, std::wstring& strPdfName,
                                bool& bBold, bool& bItalic, bool& bCjkFound, const std::wstring& strText,
                                bool bCheckCoverage);

  // Records one CJK word: which fallback fonts have a glyph for every character of the text (a font
  // whose glyph count falls short of the text's length is cleared on the record and on the page),
  // and adds each font's glyph count to its page counter. Without a glyph-count callback every
  // count is 0, so no font covers the word.
  void CheckCjkFonts(nsPDFData::CTextWord* pWord, const std::wstring& strText);

  // Deletes the first record of the word, keeping the others in order; page flags and counters
  // stay as they are. No record, no effect.
  void RemoveCjkWord(const nsPDFData::CTextWord* pWord);

  // All five page flags true, all counters 0, every record deleted.
  void ResetPage();

  // The five page flags in storage order, and the records of the page in recording order.
  const std::vector<std::unique_ptr<CCjkWordInfo>>& GetCjkState(bool& bArialUnicodeMS, bool& bSTSong,
                                                                bool& bHiraginoMaruGothic, bool& bHeitiTC,
                                                                bool& bAppleSDGothicNeo) const;

  // The fallback font with the largest glyph count on the page; ties go to STSong, Heiti TC Medium,
  // Hiragino Maru Gothic ProN W4, Apple SD Gothic Neo, Arial Unicode MS in that order.
  std::wstring GetBestCjkFont() const;

  // The page counter of one fallback font (storage order).
  uint32_t GlyphCount(int font) const { return m_nGlyphCounts[static_cast<size_t>(font)]; }

 private:
  std::vector<CFontNameEntry> m_lstFontTable;
  std::array<bool, kCjkFontCount> m_bFontCovers{};
  std::array<uint32_t, kCjkFontCount> m_nGlyphCounts{};
  std::vector<std::unique_ptr<CCjkWordInfo>> m_vecCjkWords;
  GetGlyphCountFunc m_pfnGetGlyphCount = nullptr;
};
