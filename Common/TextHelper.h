// Text conversions, numbers as text, XML escaping and font-style tests shared by the reader, the
// layout passes, the writers and the conversion job. Wide text is std::wstring holding UTF-32 code
// points (wchar_t is 32 bits); narrow text is std::string holding bytes, UTF-8 unless a function
// says otherwise. Every function is stateless and independent of the process's C locale.
#pragma once

#include <string>

// ---- UTF conversions -------------------------------------------------------------------------

// Decodes UTF-8. Returns false and leaves `out` as it was when `in` is not valid UTF-8 (truncated
// or overlong sequences, encoded surrogates, values above U+10FFFF, stray bytes).
bool Utf8ToWString(const std::string& in, std::wstring& out);

// Encodes UTF-8. Returns false and leaves `out` as it was when a character has no UTF-8 form (a
// surrogate U+D800..U+DFFF, a negative value or a value above U+10FFFF).
bool WStringToUtf8(const std::wstring& in, std::string& out);

// Encodes UTF-8 for callers that must not lose text: every character without a UTF-8 form is
// written as U+FFFD, the rest is kept.
std::string WStringToUtf8Lossy(const std::wstring& in);

// The narrow form of a file-system path: UTF-8, every character converted (one without a UTF-8
// form becomes U+FFFD). `out` is replaced.
void WStringToLocaleMbs(const std::wstring& in, std::string& out);

// The inverse of WStringToLocaleMbs: `out` is cleared, then `in` decoded as UTF-8; bytes that are
// not valid UTF-8 become U+FFFD each, so a file name never vanishes.
void LocaleMbsToWString(const std::string& in, std::wstring& out);

// Decodes a zero-terminated narrow text (link addresses, font names, resource paths) as UTF-8.
// `out` is cleared first; a null, empty or undecodable text leaves it empty.
void MbsToWString(const char* text, std::wstring& out);

// Encodes a zero-terminated wide text as UTF-8 into `buffer` (no terminator is written).
// Returns -1 for a null text; 0 after writing the bytes; 0 as well, writing nothing, when a
// character cannot be encoded; otherwise (no buffer, or `size` shorter than the encoding) the size
// to allocate, that is encoded length + 1, writing nothing. Callers pass a zero-filled buffer one
// byte longer than the encoding, so a text that cannot be encoded yields an empty string.
int WStringToMbs(const wchar_t* text, char* buffer, int size);

// Decodes UTF-16 code units, two bytes each in the byte order given: a surrogate pair becomes its
// character, a half of one without its other half U+FFFD (the unit after it stays what it is). A
// byte left over at the end is not read.
std::u32string Utf16BytesToUtf32(const unsigned char* data, size_t len, bool bigEndian);

// ---- Numbers as text ---------------------------------------------------------------------------

// Radix 10: decimal digits; radix 16: lower-case hexadecimal digits; any other radix: no digits.
// A negative value gives "-" and the digits of its magnitude (so -255 in radix 16 is "-ff").
std::wstring LongToWString(long value, int radix);
std::wstring IntToWString(long value, int radix);

// Fixed point with exactly three decimals, truncated toward zero and computed in single
// precision: 1.05f gives "1.049" because the float holds 1.0499999. A value that is not a number
// gives "0.000".
std::wstring FloatToWString(float value);

// Points to twips: the value is moved 0.0001 away from zero (in double precision, rounded back to
// float; 0 stays 0), multiplied by 20 in single precision and truncated toward zero.
// Results beyond the int range are clamped; a value that is not a number gives 0.
int PointToTwips(float points);

// Six lower-case hexadecimal digits, two per component; components are clamped to 0..255.
std::wstring RgbToHexWString(int red, int green, int blue);

// True when |a - b|, computed in single precision, is below 1e-13.
bool IsFloatEqual(float a, float b);

// Truncates toward zero like a cast to int, but a value beyond the int range is clamped to it and
// a value that is not a number gives 0 (a plain cast would be undefined there).
int TruncateToInt(float value);

// ---- XML escaping ------------------------------------------------------------------------------
// `out` is cleared first. The input is processed up to its first U+0000. Characters that XML 1.0
// does not allow (U+0001..U+0008, U+000B, U+000C, U+000E..U+001F, surrogates, U+FFFE, U+FFFF,
// values above U+10FFFF) are dropped so the document stays well-formed.

// For element content: "&" "<" ">" become entities; quotes are kept.
void EscapeXml(const std::wstring& in, std::wstring& out);

// For attribute values: as EscapeXml, and '"' "'" become "&quot;" "&apos;"; tab, line feed and
// carriage return become character references so attribute normalisation keeps them.
void EscapeXmlAttr(const std::wstring& in, std::wstring& out);

// ---- Font-style tests on a PDF font name (ASCII letters compared without case) -----------------

// True when the name contains "BOLD", or, after cutting a subset prefix "ABCDEF+", contains "BD"
// anywhere ("ArialBD" and also "Abdul" count).
bool IsBoldFontName(const std::string& fontName);

// True when the name contains "ITAL" or "OBLIQU".
bool IsItalicFontName(const std::string& fontName);
