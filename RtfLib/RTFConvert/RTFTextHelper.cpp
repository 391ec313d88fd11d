/*
 * Turns wide text into ASCII RTF and chooses a section's column words; the only state carried
 * between calls is the pending flag, which the caller owns.
 */
#include "RtfLib/RTFConvert/RTFTextHelper.h"

#include "Common/TextHelper.h"

namespace {

bool IsCharacter(long c) { return c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool IsControl(long c) { return (c >= 0x01 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F); }

}  // namespace

void RTFTextHelper::AppendUnicodeEscape(std::string& out, long codePoint, const char* fallback) {
  // Replaced before the split below, so the surrogate arithmetic never sees a value above
  // 0x10FFFF.
  if (!IsCharacter(codePoint)) codePoint = 0xFFFD;
  const auto unit = [&](long value) {
    out += "\\u";
    out += std::to_string(value);
    out += fallback;
  };
  if (codePoint > 0xFFFF) {
    const long v = codePoint - 0x10000;
    // U+1F600 leaves 0xF600, whose upper bits give 55357 and lower ten bits 56832.
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(codePoint);
  }
}

void RTFTextHelper::EscapeText(const std::wstring& text, std::string& result) {
  result.clear();
  for (wchar_t ch : text) {
    const long c = static_cast<long>(ch);
    if (c == 0) break;
    switch (c) {
      // Each continue here moves on to the next character, skipping the general handling below the
      // switch.
      case L'\\': result += "\\\\"; continue;
      case L'{': result += "\\{"; continue;
      case L'}': result += "\\}"; continue;
      case 0x00A0: result += ' '; continue;
      case 0xFF08: result += "\\uc1\\u65288?"; continue;
      case 0xFF09: result += "\\uc1\\u65289?"; continue;
      default: break;
    }
    // Tabs and line feeds go too, leaving no blank in their place.
    if (IsControl(c)) continue;
    if (c >= 0x20 && c < 0x7F) {
      result += static_cast<char>(c);
      continue;
    }
    AppendUnicodeEscape(result, c, "?");
  }
}

bool RTFTextHelper::CreateColumnCount(int blockCount, std::string& result) {
  if (blockCount < 2) return false;
  result = "\\cols" + std::to_string(blockCount);
  return true;
}

std::string RTFTextHelper::CreateSingleColumn(int pageNumber, int blockCount, bool& pending, float pageWidth) {
  if (pageNumber > 1 && blockCount <= 1 && pending) {
    // Cleared only when the words are written, so they are not repeated for the next single-column
    // flow.
    pending = false;
    return "\\cols1\\colno1\\colw" + std::to_string(PointToTwips(pageWidth));
  }
  return std::string();
}
