#include "Common/NumberText.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Digits, optionally grouped by "," in threes after a first group of one to three digits.
bool IsGroupedInteger(const std::wstring& text, std::wstring& digits) {
  if (text.empty()) return false;
  const size_t firstComma = text.find(L',');
  if (firstComma == std::wstring::npos) {
    for (wchar_t c : text)
      if (!IsDigit(c)) return false;
    digits = text;
    return true;
  }
  if (firstComma == 0 || firstComma > 3) return false;
  digits.clear();
  size_t groupLength = 0;
  bool firstGroup = true;
  for (wchar_t c : text) {
    if (c == L',') {
      if (!firstGroup && groupLength != 3) return false;
      firstGroup = false;
      groupLength = 0;
      continue;
    }
    if (!IsDigit(c)) return false;
    digits += c;
    ++groupLength;
  }
  return groupLength == 3;
}

}  // namespace

bool IsCellNumberText(const std::wstring& text, std::wstring& value) {
  std::wstring body = text;
  const bool negative = !body.empty() && body[0] == L'-';
  if (negative) body.erase(0, 1);
  const size_t point = body.find(L'.');
  std::wstring integerPart = point == std::wstring::npos ? body : body.substr(0, point);
  std::wstring fraction = point == std::wstring::npos ? std::wstring() : body.substr(point + 1);
  if (point != std::wstring::npos) {
    if (fraction.empty()) return false;  // "5." and a lone "."
    for (wchar_t c : fraction)
      if (!IsDigit(c)) return false;  // a second ".", a "," in the fraction, letters
    if (integerPart.empty()) integerPart = L"0";
  }
  std::wstring digits;
  if (!IsGroupedInteger(integerPart, digits)) return false;
  // A leading zero marks a code ("0012"), not a quantity.
  if (digits.size() > 1 && digits[0] == L'0') return false;
  size_t significant = digits == L"0" ? 0 : digits.size();
  if (significant == 0) {
    size_t k = 0;
    while (k < fraction.size() && fraction[k] == L'0') ++k;
    significant = fraction.size() - k;
  } else {
    significant += fraction.size();
  }
  if (significant > 15) return false;
  value = (negative ? L"-" : L"") + digits + (point == std::wstring::npos ? L"" : L"." + fraction);
  return true;
}
