// Text boxes of a Word page: text that the layout keeps out of the page's flows, written as
// absolutely placed VML text boxes (a v:shape of the text-box shape type 202 whose v:textbox holds
// the text as ordinary paragraphs in w:txbxContent). A block placed outside the flows gets an
// upright box; turned text gets a vertical box that reads upward (90 degrees) or downward
// (270 degrees).
//
// Every box stands in front of the text at z-index 0, has no fill and no outline, does not make
// the text wrap around it, and its text starts at the box's edge.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// The text box of one item, by its angle: within 1 degree of 90, a box reading from bottom to top
// at the item's rectangle moved 2 points up and made 2 points taller; within 1 degree of 270, a
// box reading from top to bottom at the item's rectangle made 2 points taller; any other angle,
// an upright box at the block's own rectangle (writeTextBox). Empty for an item without text.
std::wstring writeRotatedTextBox(CDocxLinkList& linkList, const nsPDFData::CTextBoxItem& item);

// An upright text box at `rect` holding `block`. The box is 1.1 times the rectangle's width and
// height, except for a block that holds only one table (one paragraph group holding only the
// table), whose box has the rectangle's width and 1.01 times its height.
std::wstring writeTextBox(CDocxLinkList& linkList, const nsPDFData::CLayout& rect, const nsPDFData::CTextLine& block);
