// Paragraph building for the word-processor, slide and Pages targets: the lines of every block are
// grouped into paragraph groups, each group gets its spacing, indents and line spacing, and every
// line is fitted to its width on the page. Exactly one of the three target flags is true.
#pragma once

#include <limits>

#include "Common/BaseData/BaseData.h"
#include "layout/LineAnalysis.h"

namespace nsPDFData {

void BuildParagraphs(CTextPage* page, bool bWord, bool bPowerPoint, bool bPages);

// Marks the lines that open a list item whose bullet the page draws as a small filled shape just
// before the line's start (on its right for a right-to-left line), as Qt and WebKit draw a disc, where
// two or more such shapes stand one above the other (m_bDrawnBullet).
void MarkDrawnBullets(CTextPage* page);

// Regroups the children of a block (or of a table cell's content node) into paragraph groups.
// rightLimit is the x the block's text cannot pass; nextTop the y of whatever follows below;
// leftLimit the left edge of the text area where it is known to lie left of every line of the block
// (where right-to-left lines end).
void GroupParagraphs(CTextLine* block, CMismatchFontList& list, GetWidthFunc measure, float rightLimit, float nextTop,
                     float leftLimit = std::numeric_limits<float>::max());

// The measured width of the text a line begins with: the non-CJK characters up to the first space,
// jump or CJK character (a leading CJK character alone when the line starts with one).
float MeasureLeadingText(const CTextLine* line, GetWidthFunc measure);

// Fits every line of a paragraph group (FitLine), with the end adjustment derived from the
// paragraph's text right edge plus extraEndAdjust.
void FitParagraphLines(CTextLine* paragraph, const CMismatchFontList& list, GetWidthFunc measure, bool bWord,
                       float originX, float extraEndAdjust);

// Marks the paragraph groups at the top of a column of a right-to-left flow that go on with the
// last paragraph of the column read before (m_bContinuesParagraph), after the words are in reading
// order: that paragraph's last line fills its column from edge to edge and ends with no sentence
// end, and the next column's first line starts at its column's start edge in the same type size.
void MarkParagraphsRunningOn(CTextPage* page);

}  // namespace nsPDFData
