// The number test of spreadsheet cells: which cell texts may become number cells.
#include <gtest/gtest.h>

#include "Common/NumberText.h"

namespace {

struct Case {
  const wchar_t* text;
  bool number;
  const wchar_t* value;
};

TEST(CellNumberText, ReadsOnlyWholeNumbersInThePagesNotation) {
  const Case cases[] = {
      {L"42", true, L"42"},
      {L"0", true, L"0"},
      {L"-17", true, L"-17"},
      {L"1,000.50", true, L"1000.50"},
      {L"1,234,567", true, L"1234567"},
      {L".5", true, L"0.5"},
      {L"-.5", true, L"-0.5"},
      {L"0.25", true, L"0.25"},
      {L"123456789012345", true, L"123456789012345"},
      {L"0.000000000000001", true, L"0.000000000000001"},
      // codes and identifiers keep their text
      {L"0012", false, nullptr},
      {L"00", false, nullptr},
      {L"1234567890123456", false, nullptr},
      {L"12345678901234.56", false, nullptr},
      // not a number as a whole
      {L"", false, nullptr},
      {L"-", false, nullptr},
      {L".", false, nullptr},
      {L"5.", false, nullptr},
      {L"1.2.3", false, nullptr},
      {L"1,000.5,0", false, nullptr},
      {L"12,34", false, nullptr},
      {L"1,2345", false, nullptr},
      {L"1234,567", false, nullptr},
      {L",123", false, nullptr},
      {L"123,", false, nullptr},
      {L"1,,234", false, nullptr},
      {L"+5", false, nullptr},
      {L"1e5", false, nullptr},
      {L"1 000", false, nullptr},
      {L"12 kg", false, nullptr},
      {L"\u22125", false, nullptr},
      {L"$5", false, nullptr},
      {L"5%", false, nullptr},
  };
  for (const Case& c : cases) {
    std::wstring value = L"unchanged";
    EXPECT_EQ(IsCellNumberText(c.text, value), c.number) << std::string(c.text, c.text + wcslen(c.text));
    EXPECT_EQ(value, c.number ? std::wstring(c.value) : std::wstring(L"unchanged"));
  }
}

}  // namespace
