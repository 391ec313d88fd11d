/*
 * Builds small XML fragments by plain concatenation and turns numbers, colours and dash styles
 * into the strings they carry. Nothing is escaped here, so names and values must arrive ready for
 * markup. Colour components pass through TruncateToInt, are clamped, and then reach UpperHex,
 * which pads them to a fixed width. The methods keep no state, so calls need no order.
 */
#include "Common/OoxmlHelper.h"

#include <cmath>
#include <cstdint>

#include "Common/TextHelper.h"

namespace {

// Upper-case hexadecimal digits of `value`, at least `minDigits` of them.
std::wstring UpperHex(uint32_t value, size_t minDigits) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring digits;
  // The body runs at least once, so 0 still yields one digit. The lowest digit comes out first,
  // hence the insertion at the front.
  do {
    digits.insert(digits.begin(), kHex[value & 15]);
    value >>= 4;
  } while (value != 0);
  // Padding never shortens: 10 with two digits asked gives "A", then "0A".
  if (digits.size() < minDigits) digits.insert(0, minDigits - digits.size(), L'0');
  return digits;
}

}  // namespace

std::wstring COoxmlHelper::MakeElement(const std::wstring& name) const { return L"<" + name + L"></" + name + L">"; }

std::wstring COoxmlHelper::MakeEmptyElement(const std::wstring& name) const { return L"<" + name + L" />"; }

std::wstring COoxmlHelper::MakeAttribute(const std::wstring& name, const std::wstring& value) const {
  return name + L"=\"" + value + L"\"";
}

std::wstring COoxmlHelper::MakeIntAttribute(const std::wstring& name, int value) const {
  return MakeAttribute(name, IntToWString(value, 10));
}

std::wstring COoxmlHelper::InsertBefore(std::wstring& text, const std::wstring& insertion,
                                        const std::wstring& marker) const {
  const size_t pos = text.find(marker);
  if (pos == std::wstring::npos) return std::wstring();
  text.insert(pos, insertion);
  return text;
}

void COoxmlHelper::IntToHex(int value, std::wstring& out) const { out = UpperHex(static_cast<uint32_t>(value), 1); }

std::wstring COoxmlHelper::ByteToHex(float value) const {
  int v = TruncateToInt(value);
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return UpperHex(static_cast<uint32_t>(v), 2);
}

std::wstring COoxmlHelper::RgbToHex(float red, float green, float blue) const {
  return ByteToHex(red) + ByteToHex(green) + ByteToHex(blue);
}

std::wstring COoxmlHelper::PackedColorToHex(float a, float b, float c) const {
  // Each product truncated on its own, their sum exact in 64 bits, the last sum in single precision.
  const long long high = static_cast<long long>(TruncateToInt(c * 256.0f * 256.0f)) + TruncateToInt(b * 256.0f);
  // The first argument lands in the lowest byte: a = 255, b = 128, c = 0 gives 32768 + 255 =
  // 33023, written "0080FF".
  long long v = TruncateToInt(static_cast<float>(high) + a);
  if (v < 0) v = 0;
  if (v > 0xFFFFFF) v = 0xFFFFFF;
  return UpperHex(static_cast<uint32_t>(v), 6);
}

std::wstring COoxmlHelper::GetBorderStyleName(int dashStyle) const {
  switch (dashStyle) {
    case 1: return L"dashSmallGap";
    case 2: return L"dotted";
    case 3: return L"dotDash";
    case 4: return L"dotDotDash";
    default: return L"single";
  }
}

std::wstring COoxmlHelper::GetPresetDashName(int dashStyle) const {
  switch (dashStyle) {
    case 1: return L"sysDash";
    case 2: return L"dot";
    case 3: return L"sysDashDot";
    case 4: return L"sysDashDotDot";
    default: return L"solid";
  }
}

bool COoxmlHelper::GetCellSpanFlags(bool& rowSpan, bool& colSpan, int startRow, int endRow, int startCol,
                                    int endCol) const {
  // A flag that is already true stays true and also makes the result true, so callers clear both
  // before testing an unrelated cell.
  if (startRow < endRow) rowSpan = true;
  if (startCol < endCol) colSpan = true;
  return rowSpan || colSpan;
}

bool COoxmlHelper::IsSameCell(int row1, int col1, int row2, int col2) const { return row1 == row2 && col1 == col2; }

bool IsSameColor(const nsPDFData::CColor& a, const nsPDFData::CColor& b) {
  // A NaN component fails its comparison, so such a colour does not even equal itself.
  return std::fabs(a.m_dRed - b.m_dRed) < 1e-10 && std::fabs(a.m_dGreen - b.m_dGreen) < 1e-10 &&
         std::fabs(a.m_dBlue - b.m_dBlue) < 1e-10 && std::fabs(a.m_dAlpha - b.m_dAlpha) < 1e-10;
}
