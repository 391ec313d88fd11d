// The text-measuring service: widths, line heights and glyph coverage of text in named fonts,
// resolved through fontconfig and measured with FreeType. It is handed to the reader, the layout
// passes and the writers as plain callbacks (Common/MeasureFuncs.h) and may be called from any
// thread.
//
// Font names are those that documents carry (the names of the font substitution table, the five
// CJK fallback fonts, PostScript names). Each name is resolved once: names of fonts with a
// metric-compatible or coverage-compatible replacement (Arial and Helvetica -> Liberation Sans,
// Times New Roman and Times -> Liberation Serif, Courier New and Courier -> Liberation Mono,
// Calibri -> Carlito, Cambria -> Caladea, the CJK names -> Noto Sans / Serif CJK) use it; any
// other name is looked up as an installed font's PostScript name, full name or family. A name
// found neither way "cannot be opened": its glyph count is 0, and it is measured with the font
// fontconfig substitutes for it, so that measurable text never gets a zero height.
#pragma once

#include <cstdint>
#include <string>

#include "Common/MeasureFuncs.h"

// Width (sum of the unhinted glyph advances) and height (ascent + descent + leading) of the text in
// the named font at fontSize points. Both outputs are set to 0 first; always returns true.
// - "Arial Unicode MS" is measured without bold or italic; "STSong", "Heiti TC Medium" and
//   "Hiragino Maru Gothic ProN W4" likewise with a height of 1.3 x size, "Apple SD Gothic Neo"
//   with 1.56 x size (names compared whole and case-sensitively).
// - A bold or italic request that the family has no face for uses the family's nearest face.
// - Text holding a code that is no Unicode scalar value measures fontSize x fontSize.
// - While the fixed-line-height switch is on, the height is 1.2 x size for every font.
bool GetWidthOfString(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                      float& width, float& height, float fontSize);

// GetWidthOfString for documents whose lines a word processor spaces by the line of the font that
// draws each character (automatic line spacing: Word and RTF). Where a CJK name's own font is
// missing, its ideographs are drawn by the CJK family it is aliased to and its other characters by
// the font fontconfig matches for the name; either can have a taller line than the name's fixed
// height (STSong: 1.3 x size; Noto CJK: about 1.44 x size). The height is the tallest of the
// height GetWidthOfString gives and the lines of the faces that draw the text's characters, so
// that lines spaced by it never come out taller than measured. Widths are those of
// GetWidthOfString, and names with no CJK alias measure as there.
bool GetWidthOfStringAsDrawn(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                             float& width, float& height, float fontSize);

// Number of UTF-16 code units of the text that receive a glyph in the named font (a surrogate pair
// receives one glyph, on its first unit). 0 when the text holds a code that is no Unicode scalar
// value or the font cannot be opened; never negative.
int32_t GetGlyphCount(const std::wstring& text, const std::wstring& fontName);

// Whether every character of the text is a Unicode scalar value, so that it converts to UTF-8.
bool IsConvertibleWString(const std::wstring& text);

// The fixed-line-height switch (process-wide, atomic): non-zero turns it on. Off at start; the
// conversion job turns it on for PowerPoint output and off when each file starts.
void SetFixedLineHeight(int fixed);
int GetFixedLineHeight();

// Accepted for the Pages target and without effect on measuring.
void SetPagesMeasureFlag(int flag);

// Resolution of a font name, for diagnostics and tests: the family of the installed face that
// measures the name (regular face, or the face the name itself denotes), and whether the name
// counts as opened. Empty family when no font at all is available.
struct CResolvedFont {
  std::string m_strFamily;
  std::string m_strFile;
  bool m_bOpened = false;
};
CResolvedFont ResolveFontName(const std::wstring& fontName, bool bold, bool italic);
