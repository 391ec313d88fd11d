/*
 * Works out text sizes and glyph counts by fixed arithmetic on the characters. The one shared
 * state is an atomic counter that width calls raise, even for "Zero", and glyph counts do not.
 */
#include "support/FakeMeasure.h"

#include <atomic>

namespace brisktest {

static std::atomic<int> g_calls{0};

bool FakeGetWidthOfString(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                          float& width, float& height, float fontSize) {
  ++g_calls;
  width = 0;
  height = 0;
  if (fontName == L"Zero") return true;
  float w = 0;
  // Bold "a b" at size 10 gives 6 + 2.5 + 6 = 14.5.
  for (wchar_t c : text) w += (c == L' ') ? 0.25f * fontSize : (bold ? 0.6f : 0.5f) * fontSize;
  width = w;
  height = 1.2f * fontSize;
  return true;
}

int32_t FakeGetGlyphCount(const std::wstring& text, const std::wstring& fontName) {
  bool cjkFont = false;
  for (const wchar_t* key : {L"CJK", L"Song", L"Gothic", L"Heiti", L"Mincho"})
    if (fontName.find(key) != std::wstring::npos) cjkFont = true;
  int32_t n = 0;
  for (wchar_t c : text) {
    // Beyond U+FFFF a character counts as two, like a UTF-16 surrogate pair.
    int units = (static_cast<uint32_t>(c) > 0xFFFF) ? 2 : 1;
    if (static_cast<uint32_t>(c) < 0x3000 || cjkFont) n += units;
  }
  return n;
}

int FakeMeasureCalls() { return g_calls.load(); }
void ResetFakeMeasureCalls() { g_calls = 0; }

}  // namespace brisktest
