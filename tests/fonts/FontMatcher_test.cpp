// Font matching: table search, subset prefixes, face checks, the Times New Roman fallback and the
// CJK coverage facts gathered per page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fonts/FontMatcher.h"
#include "support/FakeMeasure.h"

namespace {

using nsPDFData::CTextWord;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Runs MatchFont the way the text import does: the word's name is set to the PDF font name and
// passed both as the input and as the name output.
struct Matched {
  std::wstring name, family, ps, pdf;
  bool bold, italic, cjk;
};

Matched MatchWord(CFontMatcher& m, CTextWord& w, const std::wstring& pdfName, bool bold, bool italic,
                  const std::wstring& text = L"Hello", bool coverage = true) {
  w.m_fontNames.m_strName = pdfName;
  w.m_bBold = bold;
  w.m_bItalic = italic;
  w.m_strText = text;
  bool cjk = true;
  const std::wstring& ret = m.MatchFont(&w, w.m_fontNames.m_strName, w.m_fontNames.m_strName,
                                        w.m_fontNames.m_strFamily, w.m_fontNames.m_strPSName,
                                        w.m_fontNames.m_strPdfName, w.m_bBold, w.m_bItalic, cjk, w.m_strText, coverage);
  EXPECT_EQ(&ret, &w.m_fontNames.m_strName);
  return {w.m_fontNames.m_strName, w.m_fontNames.m_strFamily, w.m_fontNames.m_strPSName, w.m_fontNames.m_strPdfName,
          w.m_bBold, w.m_bItalic, cjk};
}

TEST(FontMatcher, EveryRowIsFoundByEachOfItsKeys) {
  CFontMatcher m;
  for (size_t i = 0; i < kFontSubstitutionRows; ++i) {
    const CFontNameEntry& row = FontSubstitutionTable[i];
    for (std::wstring_view key : {row.m_strKey, row.m_strAltKey}) {
      CTextWord w;
      Matched r = MatchWord(m, w, std::wstring(key), false, false);
      EXPECT_EQ(r.name, row.m_strFullName) << "row " << i + 1;
      EXPECT_EQ(r.family, row.m_strFamilyName) << "row " << i + 1;
      EXPECT_EQ(r.ps, row.m_strPostScriptName) << "row " << i + 1;
      EXPECT_EQ(r.pdf, key);
    }
  }
}

TEST(FontMatcher, NamesPrefixesAndFaces) {
  struct Case {
    const wchar_t* pdfName;
    bool bold, italic;
    const wchar_t *name, *family, *ps, *pdf;
    bool boldOut, italicOut;
  } cases[] = {
      // Subset prefix cut; row 9 through its second key "Arial"; the row has a bold face.
      {L"ABCDEF+Arial-BoldMT", true, false, L"Arial", L"Arial", L"ArialMT", L"Arial-BoldMT", true, false},
      // Seven characters ending in '+': nothing is cut, and no row matches.
      {L"ABCDEF+", false, false, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT", L"ABCDEF+", false,
       false},
      // '+' in sixth place: nothing is cut, row 9 still matches.
      {L"ABCDE+Arial", false, false, L"Arial", L"Arial", L"ArialMT", L"ABCDE+Arial", false, false},
      // Only the position of the '+' counts, not what stands before it.
      {L"a b c +Georgia-Bold", true, false, L"Georgia", L"Georgia", L"Georgia", L"Georgia-Bold", true, false},
      {L"Arial-Black", false, false, L"Arial Black", L"Arial Black", L"Arial-Black", L"Arial-Black", false, false},
      {L"GillSans-Light", false, false, L"Gill Sans", L"Gill Sans", L"GillSans", L"GillSans-Light", false, false},
      {L"TimesNewRomanPS-BoldItalicMT", true, true, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT",
       L"TimesNewRomanPS-BoldItalicMT", true, true},
      {L"AvenirNext-Regular", false, true, L"Avenir Next Regular", L"Avenir Next", L"AvenirNext-Regular",
       L"AvenirNext-Regular", false, false},
      {L"Helvetica-Light", false, true, L"Helvetica Neue Light", L"Helvetica Neue Light", L"Helvetica-Light",
       L"Helvetica-Light", false, true},
      // Faces: Avenir Book has an italic face but no bold one.
      {L"Avenir-Book", true, false, L"Avenir Book", L"Avenir Book", L"Avenir-Book", L"Avenir-Book", false, false},
      {L"Avenir-Book", false, true, L"Avenir Book", L"Avenir Book", L"Avenir-Book", L"Avenir-Book", false, true},
      // Didot has bold and italic faces but no bold-italic one: both flags go.
      {L"Didot", true, true, L"Didot", L"Didot", L"Didot", L"Didot", false, false},
      // Bold and italic with an italic face only: both go too.
      {L"Avenir-Book", true, true, L"Avenir Book", L"Avenir Book", L"Avenir-Book", L"Avenir-Book", false, false},
      {L"AmericanTypewriter-Light", true, false, L"American Typewriter Light", L"American Typewriter Light",
       L"AmericanTypewriter-Light", L"AmericanTypewriter-Light", false, false},
      // No row: the Times New Roman names; bold and italic are kept.
      {L"Helvetica", false, false, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT", L"Helvetica", false,
       false},
      {L"Helvetica-Bold", true, false, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT",
       L"Helvetica-Bold", true, false},
      {L"Times-Roman", true, true, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT", L"Times-Roman", true,
       true},
      // The search is case-sensitive.
      {L"arialmt", false, false, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT", L"arialmt", false,
       false},
      {L"", false, false, L"Times New Roman", L"Times New Roman", L"TimesNewRomanPSMT", L"", false, false},
  };
  CFontMatcher m;
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.pdfName) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    CTextWord w;
    Matched r = MatchWord(m, w, c.pdfName, c.bold, c.italic);
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.family, c.family);
    EXPECT_EQ(r.ps, c.ps);
    EXPECT_EQ(r.pdf, c.pdf);
    EXPECT_EQ(r.bold, c.boldOut);
    EXPECT_EQ(r.italic, c.italicOut);
    EXPECT_FALSE(r.cjk);
  }
}

TEST(FontMatcher, UnnamedCjkTextKeepsThePdfNameAndIsRecorded) {
  CFontMatcher m;
  m.SetGetGlyphCount(brisktest::FakeGetGlyphCount);
  CTextWord w;
  w.m_fontNames.m_strFamily = L"family before";
  w.m_fontNames.m_strPSName = L"ps before";
  Matched r = MatchWord(m, w, L"ABCDEF+SimSun", true, false, L"\u4e2d\u6587");
  EXPECT_TRUE(r.cjk);
  EXPECT_EQ(r.name, L"ABCDEF+SimSun");
  EXPECT_EQ(r.family, L"family before");
  EXPECT_EQ(r.ps, L"ps before");
  EXPECT_EQ(r.pdf, L"SimSun");
  EXPECT_TRUE(r.bold);

  bool f[5];
  const auto& words = m.GetCjkState(f[0], f[1], f[2], f[3], f[4]);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->m_pWord, &w);
  // The fake measurer gives CJK glyphs to names with "Song", "Gothic" or "Heiti", not to
  // "Arial Unicode MS".
  const bool covers[5] = {false, true, true, true, true};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f[i], covers[i]) << Narrow(kCjkFontNames[i]);
    EXPECT_EQ(words[0]->m_bFontCovers[i], covers[i]) << Narrow(kCjkFontNames[i]);
    EXPECT_EQ(m.GlyphCount(i), covers[i] ? 2u : 0u);
  }
  EXPECT_EQ(m.GetBestCjkFont(), L"STSong");

  // Without the coverage test the word is reported as CJK but not recorded.
  CTextWord w2;
  EXPECT_TRUE(MatchWord(m, w2, L"MSMincho", false, false, L"\u3042", false).cjk);
  EXPECT_EQ(m.GetCjkState(f[0], f[1], f[2], f[3], f[4]).size(), 1u);

  // A table row wins over CJK text.
  CTextWord w3;
  Matched named = MatchWord(m, w3, L"ArialUnicodeMS", true, true, L"\u4e2d");
  EXPECT_FALSE(named.cjk);
  EXPECT_EQ(named.name, L"Arial Unicode MS");
  EXPECT_TRUE(named.bold && named.italic);
  EXPECT_EQ(m.GetCjkState(f[0], f[1], f[2], f[3], f[4]).size(), 1u);
}

TEST(FontMatcher, CjkBoundaryIsU2E80) {
  CFontMatcher m;
  m.SetGetGlyphCount(brisktest::FakeGetGlyphCount);
  struct Case {
    std::wstring text;
    bool cjk;
  } cases[] = {{L"abc\u2e7f", false},
               {L"abc\u2e80", true},
               {L"\uac00", true},
               {L"\U00020000", true},
               {std::wstring(1, static_cast<wchar_t>(0x80000000u)), false}};
  for (const Case& c : cases) {
    CTextWord w;
    Matched r = MatchWord(m, w, L"UnknownFont", false, false, c.text);
    EXPECT_EQ(r.cjk, c.cjk);
    EXPECT_EQ(r.name == L"Times New Roman", !c.cjk);
  }
}

// A glyph-count callback whose answers a test sets per font name.
std::map<std::wstring, int32_t> g_counts;
int32_t TableGlyphCount(const std::wstring& text, const std::wstring& font) {
  auto it = g_counts.find(font);
  return it == g_counts.end() ? static_cast<int32_t>(text.size()) : it->second;
}

TEST(FontMatcher, ShortCountClearsTheFontOnRecordAndPage) {
  CFontMatcher m;
  m.SetGetGlyphCount(TableGlyphCount);
  CTextWord a, b;
  g_counts = {{L"Heiti TC Medium", 2}};  // one short of three characters
  m.CheckCjkFonts(&a, L"\u4e2d\u6587\u5b57");
  g_counts = {};
  m.CheckCjkFonts(&b, L"\u4e2d\u6587");

  bool f[5];
  const auto& words = m.GetCjkState(f[0], f[1], f[2], f[3], f[4]);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_FALSE(words[0]->m_bFontCovers[emCjkHeitiTC]);
  EXPECT_TRUE(words[0]->m_bFontCovers[emCjkSTSong]);
  EXPECT_TRUE(words[1]->m_bFontCovers[emCjkHeitiTC]);
  EXPECT_FALSE(f[emCjkHeitiTC]) << "the page flag stays cleared although the second word is covered";
  EXPECT_TRUE(f[emCjkSTSong]);
  EXPECT_EQ(m.GlyphCount(emCjkHeitiTC), 4u);
  EXPECT_EQ(m.GlyphCount(emCjkSTSong), 5u);

  // Removing the word restores neither the flag nor the count.
  m.RemoveCjkWord(&a);
  const auto& left = m.GetCjkState(f[0], f[1], f[2], f[3], f[4]);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->m_pWord, &b);
  EXPECT_FALSE(f[emCjkHeitiTC]);
  EXPECT_EQ(m.GlyphCount(emCjkHeitiTC), 4u);

  m.ResetPage();
  EXPECT_TRUE(m.GetCjkState(f[0], f[1], f[2], f[3], f[4]).empty());
  for (bool flag : f) EXPECT_TRUE(flag);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.GlyphCount(i), 0u);
  EXPECT_EQ(m.GetBestCjkFont(), L"STSong");
}

TEST(FontMatcher, RemoveCjkWordKeepsTheOrderOfTheOthers) {
  CFontMatcher m;
  m.SetGetGlyphCount(TableGlyphCount);
  g_counts = {};
  CTextWord a, b, c, stranger;
  for (CTextWord* w : {&a, &b, &a, &c}) m.CheckCjkFonts(w, L"\u4e2d");
  m.RemoveCjkWord(&stranger);
  m.RemoveCjkWord(&a);  // only the first record of a
  bool f[5];
  const auto& words = m.GetCjkState(f[0], f[1], f[2], f[3], f[4]);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0]->m_pWord, &b);
  EXPECT_EQ(words[1]->m_pWord, &a);
  EXPECT_EQ(words[2]->m_pWord, &c);
}

TEST(FontMatcher, BestCjkFontByCountsAndTieOrder) {
  // Counts in storage order: Arial Unicode MS, STSong, Hiragino, Heiti TC, Apple SD Gothic Neo.
  struct Case {
    int32_t counts[5];
    const wchar_t* best;
  } cases[] = {
      {{3, 3, 3, 3, 3}, L"STSong"},
      {{3, 2, 3, 3, 3}, L"Heiti TC Medium"},
      {{3, 2, 3, 2, 3}, L"Hiragino Maru Gothic ProN W4"},
      {{3, 2, 2, 2, 3}, L"Apple SD Gothic Neo"},
      {{3, 2, 2, 2, 1}, L"Arial Unicode MS"},
      {{1, 2, 2, 2, 3}, L"Apple SD Gothic Neo"},
      {{0, 0, 1, 0, 0}, L"Hiragino Maru Gothic ProN W4"},
  };
  for (const Case& c : cases) {
    CFontMatcher m;
    m.SetGetGlyphCount(TableGlyphCount);
    g_counts.clear();
    for (int i = 0; i < 5; ++i) g_counts[kCjkFontNames[i]] = c.counts[i];
    CTextWord w;
    m.CheckCjkFonts(&w, L"\u4e2d\u6587\u5b57");
    EXPECT_EQ(m.GetBestCjkFont(), c.best);
  }
  g_counts.clear();
}

TEST(FontMatcher, NoCallbackMeansNoFontCovers) {
  CFontMatcher m;
  CTextWord w;
  Matched r = MatchWord(m, w, L"KozMinPro-Regular", false, false, L"\u3042\u3044");
  EXPECT_TRUE(r.cjk);
  bool f[5];
  const auto& words = m.GetCjkState(f[0], f[1], f[2], f[3], f[4]);
  ASSERT_EQ(words.size(), 1u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(f[i]);
    EXPECT_FALSE(words[0]->m_bFontCovers[i]);
    EXPECT_EQ(m.GlyphCount(i), 0u);
  }
}

}  // namespace
