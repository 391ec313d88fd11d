// Right-to-left text (Hebrew, Arabic): a PDF draws it in visual order, left to right as the glyphs
// stand on the page. The import puts the text of every line in logical (reading) order with the
// Unicode bidirectional algorithm (GNU FriBidi), and after the layout passes the words of every line
// are put in reading order too.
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
// order; their boxes tell their places), as drawn together: a row of a table drawn as one line of
// text gives the context of each cell. Words without right-to-left letters anywhere among them are
// left exactly as they are. Otherwise the bidirectional algorithm runs over the whole line, with
// the base direction right to left when it holds more right-to-left letters than left-to-right
// ones: runs of right-to-left characters are reversed, numbers and Latin words inside them keep
// their order, characters with a mirror image (brackets) that stand in a right-to-left run are
// mirrored back unless the producer already gave the character they stand for, and the characters
// that one glyph stands for (a ligature, a mark on its letter) keep their own order. Each word gets
// its embedding level (m_nBidiLevel: the lowest level of its characters). Returns whether the line
// reads right to left.
bool PutTextInLogicalOrder(const std::vector<nsPDFData::CTextWord*>& words);

// PutTextInLogicalOrder over the words of one line, then SortBidiLine.
void PutLineTextInLogicalOrder(nsPDFData::CTextLine* line);

// Sorts the words of a line that holds right-to-left text (a word of a level above 0) in page
// order, left to right, as the layout passes take them, and gives the line its direction
// (m_bRightToLeft: more right-to-left letters than left-to-right ones).
void SortBidiLine(nsPDFData::CTextLine* line);

// Puts the words of every line of the page (flows, paragraphs, table cells, text boxes) in reading
// order by their embedding levels, moves the spaces written after each word with it, and marks
// every line, paragraph, block and flow whose letters are mostly right-to-left as right to left.
// Pages without right-to-left words are left exactly as they are.
void PutWordsInReadingOrder(nsPDFData::CTextPage* page);
