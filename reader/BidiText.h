// Right-to-left text (Hebrew, Arabic): a PDF draws it in visual order, left to right as the glyphs
// stand on the page. The import puts the text of every line in logical (reading) order with the
// Unicode bidirectional algorithm (GNU FriBidi), and after the layout passes the text and the words
// of every line are read again in reading order, each paragraph in the direction the page shows.
//
// Between the two steps the words of a line stay in page order (left to right), since the layout
// passes work with their positions; only the text inside each word is logical. Boxes never move:
// m_vecCharRects[i] stays the box of m_strText[i].
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

// Whether the text holds a right-to-left letter (Hebrew, Arabic, ...: bidirectional type R or AL).
bool HasRightToLeftLetters(const std::wstring& text);

// Puts the text of each word in logical order. The words are those of one line of the page (in any
// order; their boxes tell their places), as drawn together. Words without right-to-left letters
// anywhere among them are left exactly as they are. Otherwise the bidirectional algorithm runs over
// the whole line, with the base direction right to left when it holds more right-to-left letters
// than left-to-right ones: runs of right-to-left characters are reversed, numbers and Latin words
// inside them keep their order, and the characters that one glyph stands for (a ligature, a mark on
// its letter) keep their own order. Brackets stay as drawn (PutWordsInReadingOrder mirrors them).
// Each word gets its embedding level (m_nBidiLevel: the lowest level of its characters). Returns
// whether the line reads right to left.
bool PutTextInLogicalOrder(const std::vector<nsPDFData::CTextWord*>& words);

// PutTextInLogicalOrder over the words of one line, then SortBidiLine.
void PutLineTextInLogicalOrder(nsPDFData::CTextLine* line);

// Sorts the words of a line that holds right-to-left text (a word of a level above 0) in page
// order, left to right, as the layout passes take them, and gives the line its direction
// (m_bRightToLeft: more right-to-left letters than left-to-right ones).
void SortBidiLine(nsPDFData::CTextLine* line);

// Reads the page's text in reading order, after the layout passes. Each paragraph (a paragraph
// group, or a line standing alone; a table cell's) reads in the direction its text was typed in:
// the reading that keeps its sentence punctuation where it is typed (not a full stop moved to the
// front), else the letters at the ends of its lines, else its letters where one script has twice as
// many as the other; only where its letters leave it open, by its lines' alignment in their column
// (not in a table cell), else as its neighbours, else as most of its letters. Text without
// right-to-left letters reads left to right, figures without letters as their neighbours or their
// table. Figures shown left to right in a right-to-left line (groups of digits set apart by a blank,
// a sign on the figure's left) are read as one figure, and, when `rightToLeftJumps` (Word, RTF),
// written to show as printed (a no-break space between groups, a signed figure in a left-to-right
// isolate). Each
// line of a paragraph with right-to-left text is read with that base direction piece by piece: a
// line is cut where a position jump or a column gap sets a field apart (a label and its figures),
// and each piece is the bidirectional context of its own characters, so that a figure alone in a
// field or cell keeps the order it is printed in ("-4.3", "125 007", "(4.5%)") unless only the
// other reading makes it a figure. Brackets of right-to-left runs are mirrored where that pairs
// them up; a word whose characters are read apart (a closing quotation mark drawn beside the first
// word of a right-to-left phrase) is split into its parts. Words get their levels, lines and
// paragraphs their direction (m_bRightToLeft), and blocks and flows whose letters are mostly
// right-to-left ones are marked right to left. A position jump of a right-to-left line stays one
// when `rightToLeftJumps` (for writers that set tab stops of right-to-left paragraphs from their
// right, as Word does), measured from the right edge of its block or cell; else, and in a justified
// line whose blanks are all jumps and wide gaps alike, it becomes a space.
// Pages without right-to-left words are left exactly as they are; turned text keeps the order it is
// drawn in.
void PutWordsInReadingOrder(nsPDFData::CTextPage* page, bool rightToLeftJumps);
