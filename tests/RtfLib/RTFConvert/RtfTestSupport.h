// Checks of generated RTF for the RTF writer's tests, and the page-model builders of the Word
// writer's tests (both writers walk the same model).
#pragma once

#include <cctype>
#include <string>

#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace rtftest {

using namespace docxtest;

// Empty when the text is ASCII and its groups balance (escaped "\\", "\{" and "\}" are text);
// otherwise what is wrong.
inline std::string CheckRtfSyntax(const std::string& rtf) {
  long depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rtf[i]);
    if (c >= 0x80) return "non-ASCII byte at " + std::to_string(i);
    if (c == '\\') {
      ++i;  // the next character is escaped or starts a control word
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return "unbalanced '}' at " + std::to_string(i);
  }
  return depth == 0 ? std::string() : "unclosed groups: " + std::to_string(depth);
}

// How often `needle` occurs in `text`.
inline size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// How often the control word `word` (e.g. "\\par") occurs in `text`: not followed by a letter,
// so "\\pard" is not a "\\par".
inline size_t CountWord(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
    const size_t end = at + word.size();
    if (end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]))) ++n;
  }
  return n;
}

}  // namespace rtftest
