// Text-measuring callbacks that the application shell hands to the reader, the layout passes and
// the writers. The core only sees these plain function types; the shell (or a test) supplies them.
#pragma once

#include <cstdint>
#include <string>

// Measures text with the named font at the given size (points), bold/italic applied when asked.
// Sets width (sum of glyph advances) and height (ascent + descent + leading), both in points;
// both outputs are first set to 0. Always returns true.
typedef bool (*GetWidthFunc)(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                             float& width, float& height, float fontSize);

// Number of UTF-16 code units of the text that the named font has a glyph for; 0 when the text or
// the font cannot be opened; never negative.
typedef int32_t (*GetGlyphCountFunc)(const std::wstring& text, const std::wstring& fontName);

// Whether the text can be turned into a system string.
typedef bool (*IsConvertibleWStringFunc)(const std::wstring& text);
