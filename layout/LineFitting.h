// Line fitting: a line of a page has a width fixed by the page, and the same words written in the
// font the measuring service finds come out wider or narrower. Each run gets a character spacing for
// its text, one for the spaces written after it and, for the Word target when the font is known not
// to match, a horizontal scale, so that the written line ends (and wraps) where the page's does.
//
// All spacings are multiples of 0.05 point (rounded toward zero), apart from the end corrections.
// When a measured width or sum is 0 the corresponding share is 0: nothing is fitted by it.
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"
#include "layout/LineAnalysis.h"

namespace nsPDFData {

// Fits one line of a paragraph group. Tables are left alone. originX is the x that position jumps
// become relative to; endAdjust moves the line's slack (+0.3, -0.3 or 0).
void FitLine(CTextLine* line, bool isLastLine, const CMismatchFontList& list, GetWidthFunc measure,
             bool nextStartsNonCjk, bool bWord, float lineRight, float originX, float endAdjust);

// Fits the words of one segment of a line that has position jumps (up to and including a jump).
void FitJumpSegment(const std::vector<CTextWord*>& words, int scale, bool isFinal, GetWidthFunc measure);

// A new run holding the first k characters of word (and their boxes), inserted before word in the
// line; word keeps the rest. The new run copies every attribute but its rectangle (left empty), its
// space count and jump position (0). Both runs are measured again. Returns the new run, or null when
// k does not split the text.
CTextWord* SplitWordAt(CTextWord* word, CTextLine* line, size_t k, GetWidthFunc measure);

// (gap after word - s) / s, the gap being the next word's x minus word's right edge; 0 when word is
// not in the line, is its last word, or s is not positive.
float GapRatioAfterWord(const CTextLine* line, const CTextWord* word, float s);

// Analyses and fits the single line of a text box (angle 0, 90 or 270).
void FitTextBoxLine(CTextLine* line, int angle, GetWidthFunc measure, bool bWord);

}  // namespace nsPDFData
