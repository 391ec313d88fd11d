// The flow and block pass for the e-book target. It builds the same structure as the
// word-processor pass (flows top to bottom, blocks as columns left to right, lines top to bottom)
// but keeps text in the flow where a reflowing book is better served: it places no tables, joins
// large initial letters with the text that follows, never turns overlapping lines into text boxes,
// and merges repeated and nearby text more willingly.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

void LayoutHtmlPageFlows(CTextPage* page);

// Blocks of one flow that overlap horizontally, or stand less than 4 points apart while sharing
// more than 80 percent of the smaller height, become one block.
void MergeHtmlBlocks(CTextLine* flow);

}  // namespace nsPDFData
