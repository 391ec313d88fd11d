#include "Common/NumberText.h"

#include <algorithm>

namespace {

constexpr size_t kMaxSignificantDigits = 15;
// The general format shows whole numbers of more digits than this in exponent form.
constexpr size_t kGeneralFormatDigits = 11;

// Stands for the blanks between thousands groups while a whole part is read.
constexpr wchar_t kBlankGroupMark = 0x1;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t' || c == 0x00A0 || c == 0x2007 || c == 0x2009 || c == 0x202F;
}

std::wstring Trimmed(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool AllDigits(const std::wstring& text) {
  if (text.empty()) return false;
  for (wchar_t c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// The digits of a whole part, group marks removed; false when the part is not plain digits or
// well-formed groups of three. `grouped` tells whether marks were found.
bool WholeDigits(const std::wstring& whole, wchar_t groupMark, std::wstring& digits, bool& grouped) {
  digits.clear();
  grouped = whole.find(groupMark) != std::wstring::npos;
  if (!grouped) {
    digits = whole;
    return AllDigits(whole);
  }
  size_t start = 0;
  bool first = true;
  while (true) {
    const size_t mark = whole.find(groupMark, start);
    const std::wstring group = whole.substr(start, mark == std::wstring::npos ? std::wstring::npos : mark - start);
    if (!AllDigits(group)) return false;
    if (first ? (group.size() > 3 || group[0] == L'0') : group.size() != 3) return false;
    digits += group;
    first = false;
    if (mark == std::wstring::npos) return true;
    start = mark + 1;
  }
}

// Which way a text can be read: as a number with a point as decimal mark, with a comma, or both.
struct CReading {
  bool point = false;
  bool comma = false;
};

CReading Readings(const std::wstring& text) {
  CCellNumber ignored;
  CReading reading;
  reading.point = ParseCellNumber(text, CNumberNotation{L'.', L','}, ignored);
  reading.comma = ParseCellNumber(text, CNumberNotation{L',', L'.'}, ignored);
  return reading;
}

}  // namespace

CNumberNotation GuessNumberNotation(const std::vector<std::wstring>& texts) {
  int point = 0, comma = 0;
  for (const std::wstring& text : texts) {
    if (text.find(L',') == std::wstring::npos && text.find(L'.') == std::wstring::npos) continue;
    const CReading reading = Readings(text);
    if (reading.point && !reading.comma) ++point;
    if (reading.comma && !reading.point) ++comma;
  }
  if (comma > point) return CNumberNotation{L',', L'.'};
  return CNumberNotation{};
}

bool ParseCellNumber(const std::wstring& text, const CNumberNotation& notation, CCellNumber& number) {
  std::wstring rest = Trimmed(text);
  bool negative = false;
  if (!rest.empty() && (rest[0] == L'-' || rest[0] == L'+' || rest[0] == 0x2212)) {
    negative = rest[0] != L'+';
    rest.erase(0, 1);
  }
  if (rest.empty()) return false;

  std::wstring whole = rest, fraction;
  const size_t mark = rest.find(notation.m_decimalMark);
  const bool hasMark = mark != std::wstring::npos;
  if (hasMark) {
    whole = rest.substr(0, mark);
    fraction = rest.substr(mark + 1);
    // "5." is not a number; ".5" is, and so is "-.25".
    if (!AllDigits(fraction)) return false;
  }
  std::wstring digits;
  bool grouped = false;
  // Digit groups set apart by blanks are one number only where they are thousands groups ("4 686");
  // other groups ("150 11 10", a bearing) are several figures.
  const bool blankGroups = std::any_of(whole.begin(), whole.end(), IsBlank);
  if (blankGroups) {
    if (whole.find(notation.m_groupMark) != std::wstring::npos) return false;
    std::wstring marked;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (!IsBlank(whole[i])) {
        marked += whole[i];
      } else if (i + 1 < whole.size() && !IsBlank(whole[i + 1])) {
        marked += kBlankGroupMark;  // a run of blanks is one mark
      } else if (i + 1 >= whole.size()) {
        return false;
      }
    }
    whole = marked;
  }
  if (whole.empty() && hasMark) {
    digits = L"0";
  } else if (!WholeDigits(whole, blankGroups ? kBlankGroupMark : notation.m_groupMark, digits, grouped)) {
    return false;
  }
  // A code such as "0094" or "007" keeps its zeros only as text.
  if (digits.size() > 1 && digits[0] == L'0') return false;

  // Significant digits: leading zeros of the whole and trailing zeros of the fraction do not count.
  const std::wstring all = digits + fraction.substr(0, fraction.find_last_not_of(L'0') + 1);
  const size_t first = all.find_first_not_of(L'0');
  if (first != std::wstring::npos && all.size() - first > kMaxSignificantDigits) return false;

  number.m_strValue = (negative ? L"-" : L"") + digits + (fraction.empty() ? L"" : L"." + fraction);
  number.m_nDecimals = static_cast<int>(fraction.size());
  number.m_bGrouped = grouped;
  return true;
}

std::wstring CellNumberFormatCode(const CCellNumber& number) {
  std::wstring code;
  if (number.m_bGrouped) {
    code = L"#,##0";
  } else if (number.m_nDecimals > 0) {
    code = L"0";
  } else {
    size_t digits = 0;
    for (wchar_t c : number.m_strValue) digits += IsDigit(c) ? 1 : 0;
    return digits > kGeneralFormatDigits ? L"0" : L"";
  }
  if (number.m_nDecimals > 0) code += L"." + std::wstring(static_cast<size_t>(number.m_nDecimals), L'0');
  return code;
}
