// Runs of a Word paragraph: one run per word with its character formatting (wrapped in a
// hyperlink when the word is linked), the run of blanks that follows a word, and tab runs.
//
// Nothing is measured here: sizes, scales, spacings, blank counts and tab positions arrive on the
// words from line analysis. The only state outside the returned text that the writers change is
// the document's relationship list, to which every web or e-mail link is appended.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// The word's run. Linked words are wrapped in a w:hyperlink: a page link (kind 3) by the anchor
// "PageMark" + the target page, a web (1) or e-mail (2) link by the relationship id of a new entry
// {kind, address} appended to linkList. A link without an address, or of any other kind, leaves
// the run unlinked.
std::wstring writeWordRun(const nsPDFData::CTextWord& word, CDocxLinkList& linkList);

// The run of blanks that follows `word` (its m_nSpaceCount, at most kMaxBlankRun blanks). Strike,
// underline and highlight continue over the blanks only when `next` (the following word of the
// line, null for the last) carries them too. Empty when the word is followed by no blank.
std::wstring writeSpaceRun(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord* next);

// `count` runs holding one tab each; empty for a count of 0 or less.
std::wstring writeTabRun(int count);

// The w:u element of an underlined word: "double" for type 2, "single" otherwise (a dashed
// underline is written as a single line), in the underline colour (components 0..255).
std::wstring getUnderlineXml(const nsPDFData::CTextWord& word);

// The w:highlight element for a colour with components 0..255.
std::wstring getHighlightXml(const nsPDFData::CColor& colour);

// Blanks written after one word at most; a larger count from a damaged page model is cut.
inline constexpr int kMaxBlankRun = 255;

// Chooses one of the fifteen Word highlight colours for an RGB colour. The process's one
// instance is made on first use and never destroyed.
class CHighlightColorMap {
 public:
  static const CHighlightColorMap& Instance();

  // Components 0..255, truncated toward zero before the rules are tried.
  std::wstring getHighlightColorName(double red, double green, double blue) const;
};
