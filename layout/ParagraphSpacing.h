// Paragraph spacing, indents and line spacing: turns the measured vertical positions of a
// paragraph's lines into what a word processor reproduces - a line-spacing rule and value, a space
// before, spacer lines for large gaps, left, right and first-line indents and the paragraph's text
// frame - and adjusts the lines' rectangles so that the written spacing matches the page. Serves the
// blocks of a page, the paragraphs inside table cells and the text boxes.
//
// Rules: 1 single (value 12), 2 exact (value = height in points), 3 multiple (value = 12 x factor,
// the factor rounded down to a multiple of 1/240). Space before is rounded down to 0.05. A spacer
// line is an empty paragraph group (m_bSpaceLine) with rule 2 and its height as value.
#pragma once

#include <list>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "layout/LineAnalysis.h"

namespace nsPDFData {

using CNodeList = std::list<CTextBase*>;

// Lays out paragraph P standing at pos in its parent's list; returns the top of P's first child and
// gives P's text right edge and new bottom. pageHeight is -1 inside table cells (no page limit).
float LayoutParagraphSpacing(CTextLine* P, CNodeList& parent, CNodeList::iterator pos, float& textRight,
                             float& bottom, float leftOrigin, float prevBottom, float rightLimit, float nextTop,
                             float pageHeight, CMismatchFontList& list, bool bWord, GetWidthFunc measure,
                             bool bPowerPoint, bool bPages);

// The indents of P laid out from the right (m_fRightToLeftStart, m_fRightToLeftEnd) in a column or
// cell that runs from left to right; a paragraph without right-to-left text or with anything but
// lines keeps 0. A table among P's children gets its gaps to the right and left edges there.
void SetRightToLeftIndents(CTextLine* P, float left, float right, GetWidthFunc measure);

// Space before P (or spacer lines before pos); returns the rest of the gap that nothing took.
float ApplySpaceBefore(CTextLine* P, CNodeList& parent, CNodeList::iterator pos, float prevBottom);

// Inserts spacer lines for gap before pos (10-point ones while 20 or more remain, at most 1440 of
// them, then one for the rest rounded down to 0.05) and returns what the rounding left.
float InsertSpacerLines(const CTextLine* tmpl, CNodeList& list, CNodeList::iterator pos, float gap);

// Groups and lays out the paragraphs of every cell of the table; returns the table's bottom plus
// its bottom border width.
float LayoutTableCellParagraphs(CLogicTable* table, CMismatchFontList& list, bool bWord, GetWidthFunc measure,
                                bool bPowerPoint, bool bPages);

// Wraps the item's text (a line or a table) in a paragraph group inside a block and lays it out.
void LayoutTextBox(CTextBoxItem* item, CMismatchFontList& list, bool bWord, GetWidthFunc measure, bool bPowerPoint,
                   bool bPages);

}  // namespace nsPDFData
