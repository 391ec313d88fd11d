// Right-to-left text (Hebrew, Arabic): a PDF draws it in visual order, left to right as the glyphs
// stand on the page. The import puts the text of every line in logical (reading) order with the
// Unicode bidirectional algorithm (GNU FriBidi), and after the layout passes the words of every line
// are put in reading order too.
//
// Between the two steps the words of a line stay in page order (left to right), since the layout
// passes work with their positions; only the text inside each word is logical. Boxes never move:
// m_vecCharRects[i] stays the box of m_strText[i].
#pragma once

#include "Common/BaseData/BaseData.h"

// Puts the text of each word of a line (words in page order, as the import builds them) in logical
// order. A line without right-to-left letters is left exactly as it is. Otherwise the bidirectional
// algorithm runs over the whole line, with the line's base direction right to left when it holds
// more right-to-left letters than left-to-right ones: runs of right-to-left characters are reversed,
// numbers and Latin words inside them keep their order, characters with a mirror image (brackets)
// that stand in a right-to-left run are mirrored back, and the characters that one glyph stands for
// (a ligature, a mark on its letter) keep their own order. Each word gets its embedding level
// (m_nBidiLevel: the lowest level of its characters) and the line its direction (m_bRightToLeft).
void PutLineTextInLogicalOrder(nsPDFData::CTextLine* line);

// Puts the words of every line of the page (flows, paragraphs, table cells, text boxes) in reading
// order by their embedding levels, moves the spaces written after each word with it, and marks
// every line, paragraph, block and flow whose letters are mostly right-to-left as right to left.
// Pages without right-to-left words are left exactly as they are.
void PutWordsInReadingOrder(nsPDFData::CTextPage* page);
