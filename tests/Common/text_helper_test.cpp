/*
 * Pins the edges of the text helpers: UTF-8 conversion both ways, numbers as text, XML escaping,
 * and bold or italic read from font names. The conversions differ in how they treat bad input: the
 * strict pair returns false and keeps the output, the lossy and path forms put in U+FFFD, and
 * MbsToWString empties the output. Outputs are therefore often preloaded with "old" or "keep", so
 * that an untouched string can be told from a rewritten one. The number and font tests are tables
 * of input and expected result, where a new edge case is one more row.
 */
#include "Common/TextHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// ---- UTF conversions -------------------------------------------------------------------------

TEST(Utf8Conversion, EncodesEveryLengthAndDecodesBack) {
  // The characters take 1, 2, 3, 4 and 4 bytes, ending with the highest code point. Each element
  // is a whole code point, so the tests need a wchar_t of 32 bits; 16 could not hold 0x1F600.
  const std::wstring text = {L'A', 0xE9, 0x20AC, 0x1F600, 0x10FFFF};
  const std::string bytes = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  std::string narrow = "old";
  ASSERT_TRUE(WStringToUtf8(text, narrow));
  EXPECT_EQ(narrow, bytes);
  std::wstring wide = L"old";
  ASSERT_TRUE(Utf8ToWString(bytes, wide));
  EXPECT_EQ(wide, text);
}

TEST(Utf8Conversion, EmojiIsFourBytes) {
  std::string out;
  ASSERT_TRUE(WStringToUtf8(std::wstring(1, static_cast<wchar_t>(0x1F600)), out));
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

TEST(Utf8Conversion, CharacterWithoutUtf8FormLeavesOutputUnchanged) {
  // Both ends of the surrogate range, the first value past U+10FFFF, and a value with all bits
  // set.
  for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000),
                      static_cast<wchar_t>(-1)}) {
    std::string out = "keep";
    // The bad character follows two good ones, so output written while encoding, and not only
    // after success, would show up as a changed string.
    EXPECT_FALSE(WStringToUtf8(std::wstring(L"ab") + bad + L"c", out)) << static_cast<long>(bad);
    EXPECT_EQ(out, "keep");
  }
}

TEST(Utf8Conversion, LossyFormReplacesOnlyTheBadCharacter) {
  const std::wstring text = {L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000), 0x1F600};
  // EF BF BD is U+FFFD. The literal is split before "b" because a hex escape takes in every hex
  // digit that follows it, and b is one.
  EXPECT_EQ(WStringToUtf8Lossy(text), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xF0\x9F\x98\x80");
  std::string path;
  WStringToLocaleMbs(text, path);
  EXPECT_EQ(path, WStringToUtf8Lossy(text));
}

TEST(Utf8Conversion, InvalidUtf8LeavesOutputUnchanged) {
  const char* bad[] = {
      "\x80",              // stray continuation byte
      "\xC3",              // truncated
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // encoded surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF8\x88\x80\x80\x80",
      "ok\xFF",
  };
  // The F8 entry is a five-byte form, which UTF-8 does not have. The last entry fails only after
  // two valid characters, so a partly decoded result must not reach the output.
  for (const char* b : bad) {
    std::wstring out = L"keep";
    EXPECT_FALSE(Utf8ToWString(b, out)) << b;
    EXPECT_EQ(out, L"keep");
  }
}

TEST(Utf8Conversion, PathDecodingReplacesBrokenBytes) {
  std::wstring out = L"old";
  LocaleMbsToWString("a\xFF" "b\xE2\x82" "c\xC3\xA9", out);
  // The cut-off pair E2 82 yields one replacement character, not one for each byte, and decoding
  // resumes at the "c" right after it.
  EXPECT_EQ(out, (std::wstring{L'a', 0xFFFD, L'b', 0xFFFD, L'c', 0xE9}));
  LocaleMbsToWString("", out);
  EXPECT_TRUE(out.empty());
}

TEST(MbsConversion, DecodesUtf8IndependentOfTheCLocale) {
  std::wstring out = L"old";
  MbsToWString("Gr\xC3\xBC\xC3\x9F" "e", out);  // the process runs in the "C" locale here
  EXPECT_EQ(out, (std::wstring{L'G', L'r', 0xFC, 0xDF, L'e'}));
  MbsToWString(nullptr, out);
  EXPECT_TRUE(out.empty());
  // Refilled before each call, since the string is already empty from the previous one and the
  // check would pass even if nothing were written.
  out = L"old";
  // Unlike Utf8ToWString, a broken byte empties the output here; neither the old text nor the
  // valid "bad" before it is kept.
  MbsToWString("bad\xFF", out);
  EXPECT_TRUE(out.empty());
  out = L"old";
  MbsToWString("", out);
  EXPECT_TRUE(out.empty());
}

TEST(MbsConversion, WStringToMbsSizeContract) {
  const std::wstring text = {L'a', 0xE9, 0x1F600};  // 1 + 2 + 4 bytes
  EXPECT_EQ(WStringToMbs(nullptr, nullptr, 0), -1);
  // Without a buffer the result is the size needed, terminator included: 7 bytes of text plus 1.
  EXPECT_EQ(WStringToMbs(text.c_str(), nullptr, 0), 8);

  char shortBuf[7] = {};
  // A buffer that is too small gets the same answer as none, the needed size, and is not touched.
  // The call returns 0 only once the text fits, as with the exact 8 bytes below.
  EXPECT_EQ(WStringToMbs(text.c_str(), shortBuf, 6), 8);
  EXPECT_EQ(std::string(shortBuf, 7), std::string(7, '\0'));  // nothing written

  char buf[8] = {};
  EXPECT_EQ(WStringToMbs(text.c_str(), buf, 8), 0);
  EXPECT_STREQ(buf, "a\xC3\xA9\xF0\x9F\x98\x80");

  const std::wstring bad = {L'a', static_cast<wchar_t>(0xD800)};
  char zero[4] = {};
  // Text with no UTF-8 form also returns 0, with an empty string in the buffer, so 0 alone does
  // not prove that the text came through.
  EXPECT_EQ(WStringToMbs(bad.c_str(), zero, 4), 0);
  EXPECT_STREQ(zero, "");
  EXPECT_EQ(WStringToMbs(L"", nullptr, 0), 1);
}

// ---- Numbers as text ---------------------------------------------------------------------------

TEST(NumberText, LongToWString) {
  struct Case {
    long value;
    int radix;
    const wchar_t* text;
  };
  // Only radix 10 and 16 produce text; 8 and 2 give an empty string. Negative hex is a sign and a
  // magnitude, -ff, not two's complement. LONG_MIN is the hard row, because its magnitude does not
  // fit in a long.
  const Case cases[] = {
      {-255, 16, L"-ff"}, {0, 10, L"0"},       {7, 8, L""},      {255, 16, L"ff"},          {1234567, 10, L"1234567"},
      {-42, 10, L"-42"},  {0, 16, L"0"},       {10, 2, L""},     {LONG_MAX, 16, L"7fffffffffffffff"},
      {LONG_MIN, 10, L"-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LongToWString(c.value, c.radix), c.text) << c.value << " radix " << c.radix;
    EXPECT_EQ(IntToWString(c.value, c.radix), c.text);
  }
}

TEST(NumberText, FloatToWStringTruncatesInSinglePrecision) {
  struct Case {
    float value;
    const wchar_t* text;
  };
  // Decimals are cut after the third, working from what the float really holds: 1.005f is about
  // 1.004999995, so it prints as 1.004. The sign survives even when every digit is zero, as in
  // -0.000.
  const Case cases[] = {
      {2.5f, L"2.500"},   {12.34f, L"12.340"}, {1.005f, L"1.004"}, {0.1f, L"0.100"},    {-1.5f, L"-1.500"},
      {0.0f, L"0.000"},   {1.05f, L"1.049"},   {-0.25f, L"-0.250"}, {0.0009f, L"0.000"}, {-0.0009f, L"-0.000"},
      {595.276f, L"595.276"}, {1234567.0f, L"1234567.000"}, {0.999f, L"0.999"},
      // 0.005f holds 0.00499999989: the product rounds to 5 in single precision (4 in double).
      {0.005f, L"0.005"}, {0.01f, L"0.010"}, {-0.02f, L"-0.020"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToWString(c.value), c.text) << c.value;
}

TEST(NumberText, FloatToWStringOutsideIntRange) {
  EXPECT_EQ(FloatToWString(3e9f), L"3000000000.000");
  EXPECT_EQ(FloatToWString(-3e9f), L"-3000000000.000");
  EXPECT_EQ(FloatToWString(std::numeric_limits<float>::quiet_NaN()), L"0.000");
  // Infinity is printed as a finite number, the largest float, about 3.4028e38. Comparing just the
  // first four digits and the ending avoids spelling out the whole number.
  const std::wstring inf = FloatToWString(std::numeric_limits<float>::infinity());
  EXPECT_EQ(inf.substr(0, 4), L"3402");
  EXPECT_EQ(inf.substr(inf.size() - 4), L".000");
}

TEST(NumberText, PointToTwips) {
  struct Case {
    float points;
    int twips;
  };
  // One point is 20 twips. The result is truncated after a small nudge: 0.0499 * 20 is 0.998,
  // which would otherwise be cut to 0 but has to give 1. Values too large for an int stop at its
  // limits.
  const Case cases[] = {
      {1.0f, 20}, {0.05f, 1}, {-0.05f, -1}, {0.0f, 0}, {12.0f, 240}, {0.7f, 14}, {-12.3f, -246}, {72.0f, 1440},
      // Precision matters near twip boundaries: without the nudge these truncate one lower, and
      // with the whole sum and product in double precision as well (0.0499f holds 0.04989999).
      {0.0499f, 1}, {0.9999f, 20}, {1.9999f, 40}, {0.6999f, 14},
      {1e10f, INT_MAX}, {-1e10f, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(PointToTwips(c.points), c.twips) << c.points;
  EXPECT_EQ(PointToTwips(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(NumberText, RgbToHexWString) {
  struct Case {
    int r, g, b;
    const wchar_t* text;
  };
  // Digits are lower case here, while COoxmlHelper::RgbToHex writes upper case, so the two are not
  // interchangeable where the text is compared.
  const Case cases[] = {
      {255, 0, 16, L"ff0010"}, {-3, 5, 10, L"00050a"}, {0, 0, 0, L"000000"}, {171, 205, 239, L"abcdef"},
      {300, 256, 1000, L"ffffff"},  // out of range components are clamped
  };
  for (const Case& c : cases) EXPECT_EQ(RgbToHexWString(c.r, c.g, c.b), c.text);
}

TEST(NumberText, IsFloatEqual) {
  EXPECT_TRUE(IsFloatEqual(1.5f, 1.5f));
  EXPECT_TRUE(IsFloatEqual(0.1f + 0.2f, 0.3f));  // equal once rounded to single precision
  // The tolerance is absolute and tiny, between 1e-14 and 1e-12 by the checks below. Neighbouring
  // floats at 1.0 are about 1.2e-7 apart, so around that size only identical values are equal.
  EXPECT_FALSE(IsFloatEqual(1.0f, std::nextafter(1.0f, 2.0f)));
  EXPECT_FALSE(IsFloatEqual(0.0f, 1e-12f));
  EXPECT_TRUE(IsFloatEqual(0.0f, 1e-14f));
}

TEST(NumberText, TruncateToIntClampsAndTruncates) {
  EXPECT_EQ(TruncateToInt(2.9f), 2);
  EXPECT_EQ(TruncateToInt(-2.9f), -2);
  // Converting a float outside the int range is undefined in C++, so the limits have to be applied
  // before the cast.
  EXPECT_EQ(TruncateToInt(3e9f), INT_MAX);
  EXPECT_EQ(TruncateToInt(-3e9f), INT_MIN);
  EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::infinity()), INT_MAX);
  // NaN compares false with any limit, so clamping by comparison does not settle it; the expected
  // result is 0.
  EXPECT_EQ(TruncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

// ---- XML escaping ------------------------------------------------------------------------------

TEST(XmlEscape, ContentEscapesMarkupButNotQuotes) {
  const std::wstring text = std::wstring(L"a<b & c") + wchar_t(0x2022) + L" \"q\" 'x' >";
  std::wstring out = L"old";
  EscapeXml(text, out);
  EXPECT_EQ(out, std::wstring(L"a&lt;b &amp; c") + wchar_t(0x2022) + L" \"q\" 'x' &gt;");
}

TEST(XmlEscape, AttributeEscapesQuotesAndWhitespaceControls) {
  std::wstring out;
  EscapeXmlAttr(L"say \"hi\" & 'bye' <x>\t\n\r", out);
  // Tab, line feed and carriage return become character references because an XML parser turns the
  // raw characters into spaces inside an attribute value. EscapeXml leaves them raw, as the next
  // test shows.
  EXPECT_EQ(out, L"say &quot;hi&quot; &amp; &apos;bye&apos; &lt;x&gt;&#9;&#10;&#13;");
}

TEST(XmlEscape, DropsCharactersXmlDoesNotAllow) {
  std::wstring in = L"a";
  // The control codes are picked around the gaps: 08 and 0B enclose tab and line feed, 0C and 0E
  // enclose carriage return. Those three are the only characters below 0x20 that XML 1.0 accepts.
  for (uint32_t c : {0x01u, 0x08u, 0x0Bu, 0x0Cu, 0x0Eu, 0x1Fu, 0xD800u, 0xDFFFu, 0xFFFEu, 0xFFFFu, 0x110000u}) {
    in += static_cast<wchar_t>(c);
  }
  in += L"\t\n\r";
  in += static_cast<wchar_t>(0x7F);     // allowed (discouraged) characters stay
  in += static_cast<wchar_t>(0xFFFD);
  in += static_cast<wchar_t>(0x1F600);
  in += L"b";
  // The eleven forbidden characters vanish with no replacement mark, so the output can be shorter
  // than the input.
  const std::wstring expected = std::wstring(L"a\t\n\r") + wchar_t(0x7F) + wchar_t(0xFFFD) + wchar_t(0x1F600) + L"b";
  std::wstring out;
  EscapeXml(in, out);
  EXPECT_EQ(out, expected);
  EscapeXmlAttr(std::wstring(L"x") + wchar_t(0x02) + wchar_t(0xD801) + L"y", out);
  EXPECT_EQ(out, L"xy");
}

TEST(XmlEscape, StopsAtFirstZeroCharacter) {
  // The zero is appended on its own because assigning a literal that contains one would stop
  // there, and the string would never hold the part that has to be cut off.
  std::wstring in = L"a&b";
  in += L'\0';
  in += L"<hidden>";
  std::wstring out = L"old";
  EscapeXml(in, out);
  EXPECT_EQ(out, L"a&amp;b");
  EscapeXml(L"", out);
  EXPECT_TRUE(out.empty());
}

// ---- Font-style tests --------------------------------------------------------------------------

TEST(FontStyle, BoldNames) {
  struct Case {
    const char* name;
    bool bold;
  };
  // Either "bold" or the adjacent letters "bd" marks a name, in upper or lower case. A "+" in
  // seventh place first removes the seven leading characters, so ABDEFG+Times is searched as
  // Times. Abadi fails because its b and d are not adjacent.
  const Case cases[] = {
      {"ABCDEF+Arial-BoldMT", true},
      {"ArialBD", true},
      {"ABDEFG+Times", false},  // "BD" only inside the subset tag
      {"Abdul", true},          // the letters BD anywhere count
      {"Abadi", false},
      {"ABCDEF+TimesNewRomanPS-BoldMT", true},
      {"helvetica-bold", true},
      {"Helvetica", false},
      {"ABCDEF+Arialbd", true},
      {"ABCDEFBD", true},  // no "+" in seventh place: no prefix is cut
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBoldFontName(c.name), c.bold) << c.name;
}

TEST(FontStyle, ItalicNames) {
  struct Case {
    const char* name;
    bool italic;
  };
  // "Obliqu" is enough without the final e, but "Obliq" is not.
  const Case cases[] = {
      {"Helvetica-Oblique", true}, {"Arial-ItalicMT", true}, {"Arial", false},   {"Foo-Obliqu", true},
      {"Foo-Obliq", false},        {"XYZABC+Georgia-Italic", true}, {"times-italic", true}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsItalicFontName(c.name), c.italic) << c.name;
}

}  // namespace
