/*
 * Converts text between wide strings, UTF-8 and UTF-16 bytes, formats numbers, escapes XML and
 * tests font names. The UTF-8 readers share DecodeUtf8 and the writers share AppendUtf8; strict
 * versions fail on the first bad character, lossy ones put U+FFFD in its place. The functions with
 * "Locale" in their names use UTF-8 as well, whatever the process locale. One wchar_t stands for
 * one whole code point, so characters above U+FFFF rely on a 32-bit wchar_t. No state is shared
 * between calls.
 */
#include "Common/TextHelper.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;

// Whether a UTF-32 value has a UTF-8 form (a Unicode scalar value).
bool IsScalarValue(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Expects a scalar value and does not check it, so callers filter with IsScalarValue first. The
// lead byte holds the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes the UTF-8 sequence starting at s[i]. Returns the number of bytes taken (at least 1) and
// sets `cp` to the code point, or to -1 when the bytes are not a well-formed sequence; in that case
// the bytes taken are the longest prefix that could have started a valid sequence, so a lossy
// decoder emits one U+FFFD per broken sequence.
size_t DecodeUtf8(const std::string& s, size_t i, long& cp) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  long v;
  // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    v = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    v = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    v = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    cp = -1;
    return 1;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      cp = -1;
      return k;
    }
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    // The offending byte is not consumed, so it is decoded next on its own: E2 82 41 gives one
    // failure of two bytes, then "A".
    if (b < lo || b > hi) {
      cp = -1;
      return k;
    }
    // Only the second byte can have a narrowed range; later ones accept the full 80..BF.
    lo = 0x80;
    hi = 0xBF;
    v = (v << 6) | (b & 0x3F);
  }
  cp = v;
  return need + 1;
}

void DecodeUtf8Lossy(const std::string& in, std::wstring& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    long cp;
    i += DecodeUtf8(in, i, cp);
    out += static_cast<wchar_t>(cp < 0 ? kReplacementChar : static_cast<char32_t>(cp));
  }
}

// Whether XML 1.0 allows the character in a document (tab, line feed, carriage return and the
// scalar values from U+0020 except U+FFFE and U+FFFF).
bool IsXmlChar(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

enum EscapeFlags { kEscapeQuotes = 2 };

// The two strings must be different objects, since the output is cleared before the input is read.
void EscapeXmlWith(const std::wstring& in, std::wstring& out, int flags) {
  out.clear();
  out.reserve(in.size());
  for (wchar_t wc : in) {
    const uint32_t c = static_cast<uint32_t>(wc);
    // A NUL ends the text, whereas other characters that XML forbids are skipped and reading goes
    // on.
    if (c == 0) break;
    if (!IsXmlChar(c)) continue;
    switch (c) {
      case L'&': out += L"&amp;"; continue;
      case L'<': out += L"&lt;"; continue;
      case L'>': out += L"&gt;"; continue;
      default: break;
    }
    // Inside an attribute, a parser turns literal tabs and line breaks into spaces, so they are
    // written as character references to survive.
    if (flags & kEscapeQuotes) {
      switch (c) {
        case L'"': out += L"&quot;"; continue;
        case L'\'': out += L"&apos;"; continue;
        case L'\t': out += L"&#9;"; continue;
        case L'\n': out += L"&#10;"; continue;
        case L'\r': out += L"&#13;"; continue;
        default: break;
      }
    }
    out += wc;
  }
}

std::string ToUpperAscii(const std::string& s) {
  std::string up = s;
  for (char& ch : up) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return up;
}

}  // namespace

// ---- UTF conversions -------------------------------------------------------------------------

bool Utf8ToWString(const std::string& in, std::wstring& out) {
  // The result is built aside, so a malformed input leaves the caller's string untouched.
  std::wstring result;
  result.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    long cp;
    i += DecodeUtf8(in, i, cp);
    if (cp < 0) return false;
    result += static_cast<wchar_t>(cp);
  }
  out = std::move(result);
  return true;
}

bool WStringToUtf8(const std::wstring& in, std::string& out) {
  std::string result;
  result.reserve(in.size());
  for (wchar_t wc : in) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (!IsScalarValue(c)) return false;
    AppendUtf8(c, result);
  }
  out = std::move(result);
  return true;
}

std::string WStringToUtf8Lossy(const std::wstring& in) {
  std::string result;
  result.reserve(in.size());
  for (wchar_t wc : in) {
    const uint32_t c = static_cast<uint32_t>(wc);
    AppendUtf8(IsScalarValue(c) ? c : kReplacementChar, result);
  }
  return result;
}

void WStringToLocaleMbs(const std::wstring& in, std::string& out) { out = WStringToUtf8Lossy(in); }

void LocaleMbsToWString(const std::string& in, std::wstring& out) { DecodeUtf8Lossy(in, out); }

void MbsToWString(const char* text, std::wstring& out) {
  out.clear();
  if (text == nullptr) return;
  // The result can be ignored: on malformed bytes the output keeps the empty value set above.
  Utf8ToWString(std::string(text), out);
}

int WStringToMbs(const wchar_t* text, char* buffer, int size) {
  if (text == nullptr) return -1;
  std::string encoded;
  if (!WStringToUtf8(std::wstring(text), encoded)) return 0;
  if (encoded.size() >= static_cast<size_t>(INT_MAX)) return 0;  // no int can state the size
  const int length = static_cast<int>(encoded.size());
  // A missing or too small buffer is answered with the encoded length plus one, so a caller can
  // ask for the size first.
  if (buffer == nullptr || size < length) return length + 1;
  encoded.copy(buffer, encoded.size());
  return 0;
}

std::u32string Utf16BytesToUtf32(const unsigned char* data, size_t len, bool bigEndian) {
  const auto unit = [data, bigEndian](size_t i) {
    return bigEndian ? static_cast<char32_t>(data[i] << 8 | data[i + 1]) : static_cast<char32_t>(data[i + 1] << 8 | data[i]);
  };
  std::u32string out;
  out.reserve(len / 2);
  // A trailing odd byte is ignored, because a unit is read only when both of its bytes are
  // present.
  for (size_t i = 0; i + 1 < len; i += 2) {
    const char32_t u = unit(i);
    // A high surrogate combines only with a low one right behind it: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = U+1F600. An unpaired one becomes U+FFFD and the next unit is read afresh.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < len) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out.push_back(u >= 0xD800 && u < 0xE000 ? U'\xFFFD' : u);
  }
  return out;
}

// ---- Numbers as text ---------------------------------------------------------------------------

std::wstring LongToWString(long value, int radix) {
  std::wstring out;
  // The magnitude in unsigned arithmetic, so LONG_MIN has one too.
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  if (value < 0) out += L'-';
  if (radix != 10 && radix != 16) return out;
  // One slot per bit is more than radix 10 or 16 can fill. Digits arrive lowest first and are
  // copied out backwards.
  wchar_t digits[sizeof(unsigned long) * 8];
  size_t n = 0;
  do {
    const unsigned long d = magnitude % static_cast<unsigned long>(radix);
    digits[n++] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + (d - 10));
    magnitude /= static_cast<unsigned long>(radix);
  } while (magnitude != 0);
  while (n > 0) out += digits[--n];
  return out;
}

std::wstring IntToWString(long value, int radix) { return LongToWString(value, radix); }

// Casting NaN or an out-of-range float to int is undefined in C++, so NaN gives 0 and large values
// saturate. The bound is 2147483648 because a float cannot hold INT_MAX exactly.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

std::wstring FloatToWString(float value) {
  if (std::isnan(value)) return L"0.000";
  std::wstring out;
  if (value < 0) out += L'-';
  float magnitude = std::fabs(value);
  if (!(magnitude < 2147483648.0f)) {
    // Floats this large hold whole numbers: print the exact integer (infinity as the largest float).
    if (std::isinf(magnitude)) magnitude = FLT_MAX;
    // The largest float has 39 digits before the point, so 64 characters suffice.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(magnitude), std::chars_format::fixed, 0);
    out.append(buf, res.ptr);
    out += L".000";
    return out;
  }
  const int whole = static_cast<int>(magnitude);
  // The decimals are cut off, not rounded: 1.9996 prints as "1.999".
  const float thousandths = (magnitude - static_cast<float>(whole)) * 1000.0f;  // single precision
  int fraction = static_cast<int>(thousandths);
  if (fraction > 999) fraction = 999;
  out += LongToWString(whole, 10);
  out += L'.';
  out += static_cast<wchar_t>(L'0' + fraction / 100);
  out += static_cast<wchar_t>(L'0' + fraction / 10 % 10);
  out += static_cast<wchar_t>(L'0' + fraction % 10);
  return out;
}

int PointToTwips(float points) {
  float v = points;
  // The nudge away from zero keeps a value just short of a whole twip from losing one: 11.99999
  // points would truncate to 239, but gives 240 with it.
  if (v > 0) v = static_cast<float>(static_cast<double>(v) + 0.0001);
  else if (v < 0) v = static_cast<float>(static_cast<double>(v) - 0.0001);
  return TruncateToInt(v * 20.0f);
}

std::wstring RgbToHexWString(int red, int green, int blue) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring out;
  for (int c : {red, green, blue}) {
    if (c < 0) c = 0;
    if (c > 255) c = 255;
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

bool IsFloatEqual(float a, float b) {
  const float diff = std::fabs(a - b);  // single precision
  // With so small a tolerance, floats of ordinary size match only when identical; neighbours
  // around 1.0 already differ by about 1e-7. NaN matches nothing, and neither do two infinities,
  // whose difference is NaN.
  return static_cast<double>(diff) < 1e-13;
}

// ---- XML escaping ------------------------------------------------------------------------------

void EscapeXml(const std::wstring& in, std::wstring& out) { EscapeXmlWith(in, out, 0); }


void EscapeXmlAttr(const std::wstring& in, std::wstring& out) { EscapeXmlWith(in, out, kEscapeQuotes); }

// ---- Font-style tests --------------------------------------------------------------------------

bool IsBoldFontName(const std::string& fontName) {
  const std::string up = ToUpperAscii(fontName);
  if (up.find("BOLD") != std::string::npos) return true;
  // A subset font carries a six-letter tag and "+" in front of its name ("ABCDEF+Arial").
  const size_t start = (up.size() > 6 && up[6] == '+') ? 7 : 0;
  // The short mark is searched behind the tag only, since random tag letters may contain it:
  // "ABDCEF+Arial" is not bold.
  return up.find("BD", start) != std::string::npos;
}

bool IsItalicFontName(const std::string& fontName) {
  const std::string up = ToUpperAscii(fontName);
  return up.find("ITAL") != std::string::npos || up.find("OBLIQU") != std::string::npos;
}
