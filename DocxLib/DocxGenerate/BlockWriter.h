// Text blocks as Word paragraphs: the children of a block (paragraph groups and spacer lines) in
// order, the blocks of a rotated text box, the content of table cells, and the seam through which
// a table group reaches the table writer.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// The block's paragraphs and tables. `severalBlocks`: the block's flow has more than one block
// (its blocks are columns); `firstBlock`: the block is its flow's first or stands alone. The first
// child of every later block of a multi-block flow carries a column break, so its text starts at
// the top of the next column. `inTextBox` is handed to the table writer.
std::wstring writeBlock(const nsPDFData::CTextLine& block, bool severalBlocks, bool firstBlock, bool inTextBox,
                        CDocxLinkList& linkList);

// The paragraphs of a rotated text box's block: every child through writeRotatedParagraph; spacer
// lines write nothing.
std::wstring writeRotatedBlock(const nsPDFData::CTextLine& block, CDocxLinkList& linkList);

// The content of one table cell: its content block, or an empty paragraph when the cell has no
// content or its content writes no paragraph (a cell must hold at least one).
std::wstring writeCellContent(const nsPDFData::CLogicUnitCell& cell, CDocxLinkList& linkList);

// A table of a paragraph group as a Word table: every cell's content is written by
// writeCellContent (in the order of the table's cells, so links are numbered in that order) and
// placed by the table writer. `inTextBox` leaves out the table's indent. The text of a cell that
// has no place in the table's grid follows the table as paragraphs, so no text is lost; a table
// whose grid has no row or no column is written that way whole.
std::wstring writeTableGroup(const nsPDFData::CLogicTable& table, bool inTextBox, CDocxLinkList& linkList);
