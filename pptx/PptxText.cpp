/*
 * Turns numbers and strings into the text forms used in slide XML; colours and opacities pass
 * through Component, so they stay within their range.
 */
#include "pptx/PptxText.h"

#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"

namespace {

// Truncates toward zero and clamps to 0..limit; not-a-number gives 0.
int Component(double value, int limit) {
  if (std::isnan(value) || value <= 0) return 0;
  // Tested before the cast, because converting a double too large for int is undefined.
  if (value >= limit) return limit;
  return static_cast<int>(value);
}

}  // namespace

std::wstring PptxNewLine(int depth) { return L"\n" + std::wstring(static_cast<size_t>(std::max(0, depth)), L'\t'); }

std::wstring PptxHexColor(const nsPDFData::CColor& color) {
  return RgbToHexWString(Component(color.m_dRed, 255), Component(color.m_dGreen, 255), Component(color.m_dBlue, 255));
}

std::wstring PptxTextColor(double red, double green, double blue) {
  return RgbToHexWString(Component(red * 255.0, 255), Component(green * 255.0, 255), Component(blue * 255.0, 255));
}

// An alpha of 128 gives 50196.08, written as 50196.
std::wstring PptxAlphaValue(double alpha) { return IntToWString(Component(alpha / 255.0 * 100000.0, 100000), 10); }

std::wstring PptxAttr(const std::wstring& value) {
  std::wstring out;
  EscapeXmlAttr(value, out);
  return out;
}
