// Where a paragraph ends, as the word-processor grouping and the e-book grouping both decide it:
// each measures its lines its own way and asks these rules the same questions.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// Whether a line set at the end edge of its block, with the next line set there too (a right-to-left
// paragraph's last line at the left, as cairo sets it, or every line of a paragraph aligned that way),
// ends its paragraph. `needed` is the line's width with a blank and the next line's first word,
// `blockWidth` the width of the block's lines, `shortOfStart` how far the line stops short of the
// block's start edge, `lastWord` its last word in reading order, `tol` what the lines' side bearings
// leave uneven. It ends its paragraph where the block had room for that word after it, or, in a
// justified block (two lines or more reach both edges), where it stops short of the start edge and
// ends a sentence: a justified line that is not its paragraph's last reaches both edges, however
// little room was left after it.
bool EndEdgeLineEndsParagraph(float needed, float blockWidth, float shortOfStart, bool justified,
                              const std::wstring& lastWord, float tol);

// Whether three lines a, b, c follow each other unevenly: the gaps a-b and b-c differ by more than
// 3 points and by more than 30 % of the smaller, and the distances from line to line (top to top and
// bottom to bottom alike) by more than a tenth. Paragraph spacing sets lines apart so, where the
// lines' boxes nearly touch.
bool LinesSpacedUnevenly(const CLayout& a, const CLayout& b, const CLayout& c);

// The vertical extent of a line's words in its largest type, set in the face most of their characters
// are set in (the whole line's box where it holds no word): a figure or a mark in another face that
// rises or falls further leaves it where the line's text puts it, so that lines at one pitch measure
// alike; a line of many subscripts is still measured by its letters of full size.
CLayout MainFaceBox(const CTextLine* line);

// The line pitch (top to top) of a block whose paragraphs are set apart by paragraph spacing, or 0.
// Lines are measured by their words' boxes (a mark above or below a letter leaves them alone): the
// lines, top to bottom, are of one height (within a point), the distances from line to line fall on
// two levels within a point each, the smaller one (the pitch) twice or more, the larger once or more,
// and three lines at the two distances are spaced unevenly by LinesSpacedUnevenly. Lines at the pitch
// then belong to one paragraph, however short the upper one stops; a larger distance parts them.
float ParagraphSpacedPitch(const std::vector<const CTextLine*>& lines);

// Whether line b follows line a at the line pitch `pitch` (within a point).
bool AtLinePitch(const CTextLine* a, const CTextLine* b, float pitch);

}  // namespace nsPDFData
