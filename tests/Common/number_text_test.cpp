// The number rule of the spreadsheet writers: which cell texts are numbers, in which notation, and
// the number format that keeps their look.
#include <gtest/gtest.h>

#include "Common/NumberText.h"
#include "Common/TextHelper.h"

namespace {

std::string N(const std::wstring& text) { return WStringToUtf8Lossy(text); }

struct NumberCase {
  const wchar_t* text;
  const wchar_t* value;
  const wchar_t* format;
};

}  // namespace

TEST(CellNumber, NumbersKeepTheirLookThroughTheFormat) {
  const CNumberNotation point;
  const NumberCase cases[] = {
      {L"42", L"42", L""},
      {L"0", L"0", L""},
      {L"13.50", L"13.50", L"0.00"},
      {L"3.25", L"3.25", L"0.00"},
      {L"+12", L"12", L""},
      {L".5", L"0.5", L"0.0"},
      {L"-.25", L"-0.25", L"0.00"},
      {L"0.5", L"0.5", L"0.0"},
      {L"1,234", L"1234", L"#,##0"},
      {L"1,234,567.5", L"1234567.5", L"#,##0.0"},
      {L" 12 ", L"12", L""},
      {L"\u221212", L"-12", L""},
      // The general format would show this in exponent form.
      {L"123456789012345", L"123456789012345", L"0"},
      // Leading zeros of the fraction and trailing ones are not significant digits.
      {L"0.0000000000000000001", L"0.0000000000000000001", L"0.0000000000000000000"},
  };
  for (const NumberCase& c : cases) {
    CCellNumber number;
    ASSERT_TRUE(ParseCellNumber(c.text, point, number)) << N(c.text);
    EXPECT_EQ(number.m_strValue, c.value) << N(c.text);
    EXPECT_EQ(CellNumberFormatCode(number), c.format) << N(c.text);
  }
}

TEST(CellNumber, CodesLongNumbersAndMixedTextStayText) {
  const CNumberNotation point;
  for (const wchar_t* text :
       {L"", L"-", L"+", L"0094", L"001", L"007", L"-0094", L"00.5", L"1.", L"5.", L"1.2.3", L"1,5", L"12,34",
        L"1,2345", L"0,123", L"1e5", L"12a", L"+abc", L"11 111111111", L"12%", L"$12", L"(12)",
        L"1234567890123456", L"4111111111111111", L"12345678901.23456"}) {
    CCellNumber number;
    EXPECT_FALSE(ParseCellNumber(text, point, number)) << N(text);
  }
}

// Digit groups set apart by blanks are one number only as thousands groups; a bearing's degrees,
// minutes and seconds, or a character that nothing gives a text (a sign read as U+FFFD), keep the
// cell text.
TEST(CellNumber, BlankGroupsAreANumberOnlyAsThousandsGroups) {
  const CNumberNotation point, comma{L',', L'.'};
  struct BlankCase {
    const wchar_t* text;
    const CNumberNotation* notation;
    const wchar_t* value;  // null: text
  };
  const BlankCase cases[] = {
      {L"4 686", &point, L"4686"},
      {L"1 617 000", &point, L"1617000"},
      {L"-1 617", &point, L"-1617"},
      {L"4\u00A0686.25", &point, L"4686.25"},
      {L"4\u202F686,5", &comma, L"4686.5"},
      {L"12  345", &point, L"12345"},
      {L"150 11 10", &point, nullptr},
      {L"320 25 00", &point, nullptr},
      {L"4 68", &point, nullptr},
      {L"4686 123", &point, nullptr},
      {L"1,234 567", &point, nullptr},
      {L"0 123", &point, nullptr},
      {L"4 686 .5", &point, nullptr},
      {L"\uFFFD 0.9393", &point, nullptr},
      {L"\uFFFD0.9393", &point, nullptr},
      {L"0.9393\uFFFD", &point, nullptr},
  };
  for (const BlankCase& c : cases) {
    CCellNumber number;
    const bool read = ParseCellNumber(c.text, *c.notation, number);
    EXPECT_EQ(read, c.value != nullptr) << N(c.text);
    if (read && c.value) {
      EXPECT_EQ(number.m_strValue, c.value) << N(c.text);
      EXPECT_TRUE(number.m_bGrouped) << N(c.text);
    }
  }
}

TEST(CellNumber, CommaNotationReadsTheOtherWay) {
  const CNumberNotation comma{L',', L'.'};
  CCellNumber number;
  ASSERT_TRUE(ParseCellNumber(L"1.234,50", comma, number));
  EXPECT_EQ(number.m_strValue, L"1234.50");
  EXPECT_EQ(CellNumberFormatCode(number), L"#,##0.00");
  ASSERT_TRUE(ParseCellNumber(L"13,5", comma, number));
  EXPECT_EQ(number.m_strValue, L"13.5");
  EXPECT_FALSE(ParseCellNumber(L"13.50", comma, number));
}

TEST(CellNumber, PageNotationFollowsTheUnambiguousTexts) {
  EXPECT_EQ(GuessNumberNotation({}).m_decimalMark, L'.');
  // "1,234" and "1.234" read both ways and decide nothing.
  EXPECT_EQ(GuessNumberNotation({L"1,234", L"1.234", L"x"}).m_decimalMark, L'.');
  const CNumberNotation comma = GuessNumberNotation({L"13,50", L"1.234,5", L"7,25", L"12.50"});
  EXPECT_EQ(comma.m_decimalMark, L',');
  EXPECT_EQ(comma.m_groupMark, L'.');
  EXPECT_EQ(GuessNumberNotation({L"13.50", L"13,50", L"1,234.5"}).m_decimalMark, L'.');
}
