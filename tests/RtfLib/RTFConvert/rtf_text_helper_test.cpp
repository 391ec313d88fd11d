// Escaping of page text and font names into ASCII RTF, and the section column words.
#include <gtest/gtest.h>

#include <cctype>

#include "RtfLib/RTFConvert/RTFConvert.h"
#include "RtfLib/RTFConvert/RTFTextHelper.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

namespace {

std::string Escape(const std::wstring& text) {
  std::string out = "left over";
  RTFTextHelper::EscapeText(text, out);
  return out;
}

}  // namespace

TEST(RtfTextHelper, EscapesSpecialAndNonAsciiCharacters) {
  struct Case {
    std::wstring in;
    std::string out;
  } cases[] = {
      {L"", ""},
      {std::wstring(L"\0abc", 4), ""},
      {std::wstring(L"ab\0cd", 5), "ab"},  // the text ends at its first NUL
      {L"a{b}c\\d", "a\\{b\\}c\\\\d"},
      {L"a\u00A0b", "a b"},
      {L"\u2022 item", "\\u8226? item"},
      {L"\uFF08x\uFF09", "\\uc1\\u65288?x\\uc1\\u65289?"},
      {L"a\uFF0Cb", "a\\u65292?b"},
      {L"\u00FF\u00E9", "\\u255?\\u233?"},
      {L"\u4E2D文", "\\u20013?\\u25991?"},
      {L"\U0001F600!", "\\u55357?\\u56832?!"},
      {L"~ \"'", "~ \"'"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escape(c.in), c.out) << "case of " << c.in.size() << " characters";
}

// Control characters would be control words' delimiters or literal bytes that readers interpret;
// values that are no characters cannot be written as UTF-16.
TEST(RtfTextHelper, DropsControlsAndReplacesNonCharacters) {
  EXPECT_EQ(Escape(L"a\tb\nc\rd\x01" L"e\x7F" L"f\x85g"), "abcdefg");
  std::wstring bad = L"x";
  bad += static_cast<wchar_t>(0xD800);
  bad += static_cast<wchar_t>(0x110000);
  bad += static_cast<wchar_t>(-5);
  EXPECT_EQ(Escape(bad), "x\\u65533?\\u65533?\\u65533?");
}

TEST(RtfTextHelper, HostileTextStaysInsideItsGroup) {
  const std::wstring hostile = L"}}{\\rtf1 \\par\\pard{\\*\\shp}\\u0 \\'7b \U0001F4A9\u202E;\"";
  std::string out;
  RTFTextHelper::EscapeText(hostile, out);
  EXPECT_EQ(rtftest::CheckRtfSyntax("{" + out + "}"), "");
  // The only control words are the Unicode escapes: every other backslash escapes a character.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\\') continue;
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    const bool unicode = next == 'u' && i + 2 < out.size() && (std::isdigit(static_cast<unsigned char>(out[i + 2])) != 0);
    EXPECT_TRUE(next == '\\' || next == '{' || next == '}' || unicode) << out.substr(i);
    ++i;
  }
}

TEST(RtfTextHelper, FontNamesAreEscapedForTheFontTable) {
  EXPECT_EQ(RTFConvert::EscapeFontName(L"\u5B8B\u4F53"), "\\u23435\\?\\u20307\\?");
  EXPECT_EQ(RTFConvert::EscapeFontName(L"Evil;}{\\f9 x"), "Evil\\}\\{\\\\f9 x");
  EXPECT_EQ(RTFConvert::EscapeFontName(L"A\U0001D400\tB"), "A\\u55349\\?\\u56320\\?B");
  EXPECT_EQ(RTFConvert::EscapeFontName(std::wstring(L"Arial\0Bold", 10)), "Arial");
}

TEST(RtfTextHelper, ColumnWords) {
  std::string cols = "untouched";
  EXPECT_FALSE(RTFTextHelper::CreateColumnCount(1, cols));
  EXPECT_FALSE(RTFTextHelper::CreateColumnCount(0, cols));
  EXPECT_EQ(cols, "untouched");
  EXPECT_TRUE(RTFTextHelper::CreateColumnCount(3, cols));
  EXPECT_EQ(cols, "\\cols3");

  bool pending = true;
  EXPECT_EQ(RTFTextHelper::CreateSingleColumn(1, 1, pending, 612), "");  // never on page 1
  EXPECT_TRUE(pending);
  EXPECT_EQ(RTFTextHelper::CreateSingleColumn(2, 2, pending, 612), "");  // a flow with columns
  EXPECT_EQ(RTFTextHelper::CreateSingleColumn(2, 1, pending, 612), "\\cols1\\colno1\\colw12240");
  EXPECT_FALSE(pending);
  EXPECT_EQ(RTFTextHelper::CreateSingleColumn(2, 1, pending, 612), "");  // once only
}
