// Measuring against the fonts that scripts/install-deps.sh installs (Liberation, DejaVu, Carlito,
// Caladea, Noto CJK). Expected numbers come from those fonts' own metrics: Liberation Sans has
// 2048 units per em, 'A' advances 1366 units, ascender 1854, descender 434, line gap 67.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "fonts/TextMeasure.h"

namespace {

struct Size {
  float w = -1, h = -1;
};

Size Measure(const std::wstring& text, const std::wstring& font, float size, bool bold = false, bool italic = false) {
  Size s;
  EXPECT_TRUE(GetWidthOfString(text, font, bold, italic, s.w, s.h, size));
  return s;
}

// Turns the fixed-line-height switch on for one test and always off again.
class FixedLineHeight {
 public:
  FixedLineHeight() { SetFixedLineHeight(1); }
  ~FixedLineHeight() { SetFixedLineHeight(0); }
};

const std::wstring kSentence = L"The quick brown fox jumps over the lazy dog, 1234567890!";

TEST(TextMeasure, ArialMeasuresAsLiberationSans) {
  Size a = Measure(L"A", L"Arial", 12);
  EXPECT_NEAR(a.w, 1366.0 / 2048 * 12, 1e-4);               // 8.0039
  EXPECT_NEAR(a.h, (1854.0 + 434 + 67) / 2048 * 12, 1e-4);  // 13.7988
  Size lib = Measure(kSentence, L"Liberation Sans", 12);
  for (const wchar_t* name : {L"Arial", L"ArialMT", L"Helvetica"}) {
    Size s = Measure(kSentence, name, 12);
    EXPECT_FLOAT_EQ(s.w, lib.w) << name;
    EXPECT_FLOAT_EQ(s.h, lib.h) << name;
  }
  EXPECT_TRUE(ResolveFontName(L"Arial", false, false).m_bOpened);
  EXPECT_EQ(ResolveFontName(L"Arial", false, false).m_strFamily, "Liberation Sans");
}

TEST(TextMeasure, MetricAliasesUseTheirReplacement) {
  struct Case {
    const wchar_t* name;
    const wchar_t* replacement;
  } cases[] = {{L"Times New Roman", L"Liberation Serif"}, {L"TimesNewRomanPSMT", L"Liberation Serif"},
               {L"Times-Roman", L"Liberation Serif"},     {L"Courier New", L"Liberation Mono"},
               {L"Courier", L"Liberation Mono"},          {L"Calibri", L"Carlito"},
               {L"Cambria", L"Caladea"}};
  for (const Case& c : cases) {
    for (bool bold : {false, true}) {
      Size s = Measure(kSentence, c.name, 11, bold);
      Size r = Measure(kSentence, c.replacement, 11, bold);
      EXPECT_FLOAT_EQ(s.w, r.w) << c.name << " bold " << bold;
      EXPECT_FLOAT_EQ(s.h, r.h) << c.name;
    }
    EXPECT_TRUE(ResolveFontName(c.name, false, false).m_bOpened) << c.name;
  }
  // Liberation Mono advances every character 1229 units of 2048.
  EXPECT_NEAR(Measure(L"iW", L"Courier New", 10).w, 2 * 1229.0 / 2048 * 10, 1e-4);
}

TEST(TextMeasure, WidthIsTheSumOfAdvancesAndScalesWithSize) {
  Size ab = Measure(L"ab", L"Times New Roman", 12);
  Size a = Measure(L"a", L"Times New Roman", 12);
  Size b = Measure(L"b", L"Times New Roman", 12);
  EXPECT_NEAR(ab.w, a.w + b.w, 1e-4);
  // "AV" is a kerning pair: plain advances are not kerned.
  EXPECT_NEAR(Measure(L"AV", L"Arial", 12).w, Measure(L"A", L"Arial", 12).w + Measure(L"V", L"Arial", 12).w, 1e-4);
  Size big = Measure(kSentence, L"Arial", 24);
  Size small = Measure(kSentence, L"Arial", 12);
  EXPECT_NEAR(big.w, 2 * small.w, 1e-3);
  EXPECT_NEAR(big.h, 2 * small.h, 1e-3);
}

// A variation selector (an emoji's U+FE0F, as a page's /ActualText gives it) that the font has no
// glyph for adds no missing-glyph box to the width.
TEST(TextMeasure, VariationSelectorsWithoutGlyphAddNoWidth) {
  for (const wchar_t* font : {L"Arial", L"Times New Roman", L"Arial Unicode MS"}) {
    const float plain = Measure(L"a\U0001F5E3b", font, 12).w;
    EXPECT_FLOAT_EQ(Measure(L"a\U0001F5E3\uFE0Fb", font, 12).w, plain) << font;
    EXPECT_FLOAT_EQ(Measure(L"a\U0001F5E3\U000E0100b", font, 12).w, plain) << font;
    EXPECT_GT(Measure(L"a\U0001F5E3\uFFFFb", font, 12).w, plain) << font;  // other missing glyphs still count
  }
}

TEST(TextMeasure, BoldAndItalicChooseTheFace) {
  struct Case {
    bool bold, italic;
    const char* file;
  } cases[] = {{false, false, "LiberationSans-Regular.ttf"},
               {true, false, "LiberationSans-Bold.ttf"},
               {false, true, "LiberationSans-Italic.ttf"},
               {true, true, "LiberationSans-BoldItalic.ttf"}};
  for (const Case& c : cases) {
    std::string file = ResolveFontName(L"Arial", c.bold, c.italic).m_strFile;
    EXPECT_NE(file.find(c.file), std::string::npos) << file;
  }
  // Liberation Sans Bold advances 'A' 1479 units.
  EXPECT_NEAR(Measure(L"A", L"Arial", 12, true).w, 1479.0 / 2048 * 12, 1e-4);
  EXPECT_NE(Measure(kSentence, L"Arial", 12, false, true).w, Measure(kSentence, L"Arial", 12, true, true).w);
  // A face name carries its own traits.
  EXPECT_FLOAT_EQ(Measure(kSentence, L"Arial Bold", 12).w, Measure(kSentence, L"Arial", 12, true).w);
  EXPECT_FLOAT_EQ(Measure(kSentence, L"LiberationSerif-Italic", 12).w,
                  Measure(kSentence, L"Liberation Serif", 12, false, true).w);
  // A full name denotes its face, also among faces of one family that differ only in width.
  EXPECT_NE(ResolveFontName(L"DejaVu Sans Condensed Bold", false, false).m_strFile.find("DejaVuSansCondensed-Bold"),
            std::string::npos);
  EXPECT_NE(ResolveFontName(L"DejaVu Sans Condensed", true, false).m_strFile.find("DejaVuSansCondensed-Bold"),
            std::string::npos);
}

TEST(TextMeasure, MissingFaceFallsBackToTheNearestFace) {
  // Noto Sans CJK has no italic face: the regular face measures, never a 0 x 0 result.
  Size plain = Measure(L"\u4e2d\u6587 text", L"Heiti SC", 12);
  Size italic = Measure(L"\u4e2d\u6587 text", L"Heiti SC", 12, true, true);
  EXPECT_GT(italic.w, 0);
  EXPECT_GT(italic.h, 0);
  EXPECT_FLOAT_EQ(italic.h, plain.h);
  std::string file = ResolveFontName(L"Heiti SC", true, true).m_strFile;
  EXPECT_NE(file.find("NotoSansCJK-Bold"), std::string::npos) << file;
}

TEST(TextMeasure, CjkFallbackNamesFollowTheirHeightRules) {
  const std::wstring text = L"\u4e2d\u6587\u5b57";
  struct Case {
    const wchar_t* name;
    float size, height;
  } cases[] = {{L"STSong", 10, 13.0f},
               {L"Heiti TC Medium", 10, 13.0f},
               {L"Hiragino Maru Gothic ProN W4", 20, 26.0f},
               {L"Apple SD Gothic Neo", 10, 15.6f}};
  for (const Case& c : cases) {
    Size plain = Measure(text, c.name, c.size);
    Size styled = Measure(text, c.name, c.size, true, true);
    EXPECT_FLOAT_EQ(plain.h, c.height) << c.name;
    EXPECT_FLOAT_EQ(styled.h, c.height) << c.name;
    EXPECT_GT(plain.w, 0) << c.name;
    EXPECT_FLOAT_EQ(styled.w, plain.w) << c.name << ": measured without bold or italic";
    EXPECT_FLOAT_EQ(Measure(L"", c.name, c.size).h, c.height) << c.name;
  }
  // Noto CJK ideographs advance one em.
  EXPECT_NEAR(Measure(text, L"STSong", 10).w, 30.0f, 1e-4);

  // "Arial Unicode MS": no traits, height from the font (Noto Sans CJK: 1160 + 288 of 1000).
  Size aum = Measure(L"Abc", L"Arial Unicode MS", 10);
  EXPECT_NEAR(aum.h, 14.48f, 1e-4);
  EXPECT_FLOAT_EQ(Measure(L"Abc", L"Arial Unicode MS", 10, true, false).w, aum.w);

  // Names compare whole and case-sensitively: "stsong" is an ordinary name, measured with its
  // traits and its font's own height.
  Size lower = Measure(text, L"stsong", 10);
  EXPECT_NE(lower.h, 13.0f);
  EXPECT_GT(lower.h, 0);
  EXPECT_NE(Measure(L"Abc", L"stsong", 10, true, false).w, Measure(L"Abc", L"stsong", 10).w);
}

static std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(TextMeasure, LatinTextOfCjkNamesMeasuresAsWideAsEitherFontDrawsIt) {
  // A CJK name's ideographs come from its Noto CJK alias; its other characters are drawn by the
  // font fontconfig matches for the name (here the default sans-serif) wherever the name's own font
  // is missing, so they measure as the wider of the two.
  for (const wchar_t* name : {L"STSong", L"Heiti TC Medium"}) {
    SCOPED_TRACE(name == std::wstring(L"STSong") ? "STSong" : "Heiti TC Medium");
    const float latin = Measure(L"1000 Ab", name, 10).w;
    EXPECT_GE(latin, Measure(L"1000 Ab", L"sans-serif", 10).w - 1e-4f);
    EXPECT_GE(latin, Measure(L"1000 Ab", Wide(ResolveFontName(name, false, false).m_strFamily), 10).w - 1e-4f);
    EXPECT_NEAR(Measure(L"\u4e2d1000 Ab", name, 10).w, 10 + latin, 1e-3);
  }
  // Names aliased for their metrics measure with the alias alone.
  EXPECT_FLOAT_EQ(Measure(L"1000 Ab", L"Arial", 10).w, Measure(L"1000 Ab", L"Liberation Sans", 10).w);
}

// Word and RTF documents are laid out by the word processor with the line of the font that draws
// each character: where a CJK name's own font is missing, its ideographs come from the Noto CJK
// alias and its other characters from the font fontconfig matches for the name, both taller than
// STSong's fixed 1.3. The Word measure gives the tallest of the fixed height and those lines, so
// that lines spaced by it never come out taller than on the page; widths are left alone.
TEST(TextMeasure, WordMeasureTakesTheLineOfTheFontsThatDrawTheText) {
  const std::wstring cjk = L"\u4e2d\u6587", latin = L"Ab 1", mixed = L"\u4e2dAb";
  const struct {
    const wchar_t* name;
    std::wstring text;
  } cases[] = {
      {L"STSong", cjk},      {L"STSong", latin},          {L"STSong", mixed},
      {L"STSong", L""},      {L"Heiti TC Medium", mixed}, {L"Hiragino Maru Gothic ProN W4", cjk},
      {L"Heiti SC", latin},  {L"Arial Unicode MS", mixed}, {L"Apple SD Gothic Neo", mixed},
      {L"Arial", latin},     {L"Arial", cjk},
  };
  for (const auto& c : cases) {
    const std::wstring name = c.name;
    SCOPED_TRACE(std::string(name.begin(), name.end()) + " / " + std::to_string(c.text.size()) + " chars");
    const Size plain = Measure(c.text, name, 10);
    Size drawn;
    ASSERT_TRUE(GetWidthOfStringAsDrawn(c.text, name, false, false, drawn.w, drawn.h, 10));
    EXPECT_FLOAT_EQ(drawn.w, plain.w);
    float want = plain.h;
    if (const CResolvedFont alias = ResolveFontName(name, false, false); alias.m_strFamily.find("CJK") != std::string::npos) {
      // Our aliases compare names exactly while fontconfig ignores case: the lowercase name
      // measures as the font fontconfig matches for the name.
      std::wstring lower = name;
      for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
      const bool ideographs = c.text.find_first_of(cjk) != std::wstring::npos;
      const bool others = c.text.find_first_not_of(cjk) != std::wstring::npos;
      if (ideographs) want = std::max(want, Measure(L"", std::wstring(alias.m_strFamily.begin(), alias.m_strFamily.end()), 10).h);
      if (others) want = std::max(want, Measure(L"", lower, 10).h);
    }
    EXPECT_NEAR(drawn.h, want, 1e-4);
  }
  // The fault this guards against: STSong's ideographs measured 13 points high at 10 points while
  // the face that draws them has a taller line.
  Size stsong;
  ASSERT_TRUE(GetWidthOfStringAsDrawn(cjk, L"STSong", false, false, stsong.w, stsong.h, 10));
  EXPECT_GT(stsong.h, 13.5f);
  // The fixed-height switch (slides) still wins.
  FixedLineHeight on;
  ASSERT_TRUE(GetWidthOfStringAsDrawn(cjk, L"STSong", false, false, stsong.w, stsong.h, 10));
  EXPECT_FLOAT_EQ(stsong.h, 12.0f);
}

TEST(TextMeasure, FixedLineHeightSwitch) {
  EXPECT_EQ(GetFixedLineHeight(), 0);
  {
    FixedLineHeight on;
    EXPECT_EQ(GetFixedLineHeight(), 1);
    EXPECT_FLOAT_EQ(Measure(L"A", L"Arial", 12).h, 14.4f);
    EXPECT_FLOAT_EQ(Measure(L"\u4e2d", L"Heiti TC Medium", 20).h, 24.0f);
    EXPECT_FLOAT_EQ(Measure(L"\u4e2d", L"Apple SD Gothic Neo", 10).h, 12.0f);
    EXPECT_FLOAT_EQ(Measure(L"x", L"NoSuchFontAnywhere", 9).h, 1.2f * 9);
    Size s = Measure(L"A", L"Arial", 12);
    EXPECT_NEAR(s.w, 8.0039f, 1e-3) << "the switch leaves widths alone";
  }
  EXPECT_EQ(GetFixedLineHeight(), 0);
  EXPECT_NEAR(Measure(L"A", L"Arial", 12).h, 13.7988f, 1e-3);
}

TEST(TextMeasure, EmptyUnconvertibleAndDegenerateInput) {
  Size empty = Measure(L"", L"Arial", 12);
  EXPECT_EQ(empty.w, 0);
  EXPECT_NEAR(empty.h, 13.7988f, 1e-3);

  for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}) {
    std::wstring text = L"ab";
    text += bad;
    Size s = Measure(text, L"Arial", 11);
    EXPECT_EQ(s.w, 11);
    EXPECT_EQ(s.h, 11);
    EXPECT_EQ(GetGlyphCount(text, L"Arial"), 0);
  }

  // Both outputs are reset even when there is nothing to measure.
  Size zero = Measure(L"abc", L"Arial", 0);
  EXPECT_EQ(zero.w, 0);
  EXPECT_EQ(zero.h, 0);
}

TEST(TextMeasure, UnknownFamilyIsMeasuredButCannotBeOpened) {
  for (const wchar_t* name : {L"NoSuchFontAnywhere", L"Avenir Book", L"Helvetica Neue", L"ABCDEF+Garamond"}) {
    Size s = Measure(L"Hello", name, 12);
    EXPECT_GT(s.w, 0) << name;
    EXPECT_GT(s.h, 0) << name;
    Size bold = Measure(L"Hello", name, 12, true);
    EXPECT_GT(bold.h, 0) << name;
    EXPECT_EQ(GetGlyphCount(L"Hello", name), 0) << name;
    EXPECT_FALSE(ResolveFontName(name, false, false).m_bOpened) << name;
  }
  // An installed family under its own family, full or PostScript name is opened.
  for (const wchar_t* name : {L"DejaVu Sans", L"dejavu sans", L"DejaVu Sans Bold", L"DejaVuSans-Bold"})
    EXPECT_EQ(GetGlyphCount(L"Hello", name), 5) << name;
}

TEST(TextMeasure, GlyphCountCountsCoveredUnits) {
  const std::wstring han = L"\u4e2d\u6587\u5b57";
  struct Case {
    std::wstring text;
    const wchar_t* font;
    int32_t count;
  } cases[] = {
      {han, L"STSong", 3},
      {han, L"Heiti TC Medium", 3},
      {han, L"Arial Unicode MS", 3},
      {han, L"Arial", 0},
      {L"ab" + han, L"Arial", 2},
      {L"\uac00\ud55c", L"Apple SD Gothic Neo", 2},
      {L"\u3042\u30a2", L"Hiragino Maru Gothic ProN W4", 2},
      {L"", L"STSong", 0},
      // A surrogate pair receives one glyph, on its first unit: U+1D400 is in DejaVu Math TeX Gyre.
      {L"a\U0001D400", L"DejaVu Math TeX Gyre", 2},
      {L"a\U0001D400", L"Liberation Serif", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetGlyphCount(c.text, c.font), c.count) << c.font;
}

TEST(TextMeasure, IsConvertibleWString) {
  EXPECT_TRUE(IsConvertibleWString(L""));
  EXPECT_TRUE(IsConvertibleWString(L"plain \u4e2d \U0001F600"));
  EXPECT_FALSE(IsConvertibleWString(std::wstring(1, static_cast<wchar_t>(0xDC00))));
  EXPECT_FALSE(IsConvertibleWString(std::wstring(1, static_cast<wchar_t>(0x110000))));
  EXPECT_FALSE(IsConvertibleWString(std::wstring(1, static_cast<wchar_t>(-1))));
}

TEST(TextMeasure, ConcurrentMeasuringGivesTheSameResults) {
  const std::vector<std::wstring> fonts = {L"Arial", L"Times New Roman", L"STSong", L"Courier", L"Calibri",
                                           L"Unknown Family 42"};
  std::vector<float> expected;
  for (const auto& f : fonts) expected.push_back(Measure(kSentence + L"\u4e2d", f, 10.5f, true).w);

  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        size_t k = (i + t) % fonts.size();
        float w = 0, h = 0;
        GetWidthOfString(kSentence + L"\u4e2d", fonts[k], true, false, w, h, 10.5f);
        if (w != expected[k] || !(h > 0)) ++mismatches[t];
        GetGlyphCount(kSentence, fonts[k]);
        // Faces first asked for here, while other threads measure.
        GetWidthOfString(L"x", fonts[k] + std::to_wstring(t * 1000 + i % 7), false, true, w, h, 9);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
