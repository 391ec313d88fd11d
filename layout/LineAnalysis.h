// Line analysis before paragraphs are built: how many spaces each gap between words stands for (or a
// position jump that a writer reproduces with a tab), whether all words share one font, whether the
// line begins with a list number, and how far the page's geometry and the measuring service disagree
// about its width. Also the page's mismatch-font list: fonts whose measured widths are unreliable.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

struct CFontSizeKey {
  std::wstring m_strFontName;
  float m_fFontSize = 0;
};
using CMismatchFontList = std::vector<CFontSizeKey>;

// Sets the words' space counts and jump positions (relative to origin), the line's m_bSameFont,
// m_fMaxFontSize, m_bListItem and m_bWidthMismatch, adjusts tiny gaps and slight overlaps so that
// neighbouring words meet, and returns the line's fill ratio (placed width per measured width).
// tabSeen is cleared first and set when a word gets a position jump.
float AnalyzeLine(CTextLine* line, bool& tabSeen, CMismatchFontList& list, GetWidthFunc measure, float origin);

// The list-number test on the first count (0 to 8) characters of a line.
bool IsListNumberPrefix(const wchar_t* chars, int count);

// Appends {font name, size} unless an entry with an equal name and exactly equal size exists.
void RememberMismatchFont(const CTextWord* word, CMismatchFontList& list);
// An entry has an equal name and a size within 0.1 of the word's.
bool IsMismatchFont(const CTextWord* word, const CMismatchFontList& list);

// Spaces that a gap of m space widths stands for: m truncated toward zero, plus one when the
// fraction left over, in whole hundredths, exceeds roundUpAbove.
int SpaceCountFor(float m, int roundUpAbove);

// The blanks that the gap between two neighbouring runs of a line stands for, given the width one
// blank takes on the page (the measured blank of the run before the gap times the line's placed
// width per measured width, LineTextScale). Runs that touch or nearly touch (a gap of a third of a
// blank or less, overlaps included) are pieces of one word, drawn apart by kerning, positioned
// glyphs or a change of font, and get none; a wider gap gets one or more. Without a blank width,
// any gap above 0 is one blank. Never negative.
int BlanksInGap(float gap, float blankWidth);

// The scale of a line's text on the page: the runs' placed width per their measured width, both
// summed along the line; 0 when nothing measures.
float LineTextScale(float placed, float measured);

}  // namespace nsPDFData
