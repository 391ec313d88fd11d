// A deterministic text measurer with the GetWidthFunc / GetGlyphCountFunc signatures, for tests
// that must not depend on the fonts installed on the machine.
#pragma once

#include "Common/MeasureFuncs.h"

namespace brisktest {

// Width: 0.5 x size per character (0.6 x size when bold), spaces 0.25 x size; height 1.2 x size.
// The font name "Zero" yields 0 x 0 (a font that measures nothing), to exercise guarded divisions.
bool FakeGetWidthOfString(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                          float& width, float& height, float fontSize);

// Glyph count: every character below U+3000 counts for any font; CJK (>= U+3000) counts only for
// font names that contain "CJK" or "Song" or "Gothic" or "Heiti" or "Mincho".
int32_t FakeGetGlyphCount(const std::wstring& text, const std::wstring& fontName);

// How many times FakeGetWidthOfString has been called (reset with ResetFakeMeasureCalls).
int FakeMeasureCalls();
void ResetFakeMeasureCalls();

}  // namespace brisktest
