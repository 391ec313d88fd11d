// Joining the fragments of one visual line, removing text drawn twice, and taking large initial
// letters (and other lines much taller than their neighbour) out of the flow as text boxes.
//
// Both passes work on the page as capture leaves it: every captured line alone in a flow of its own
// (flow -> one block -> one line). They walk the flows in drawing order and compare neighbours.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// The first step of the flow layout for the word-processor, slide and spreadsheet targets.
void MergeLineFlows(CTextPage* page);

// The e-book variant: looser copy detection, repeated outline/fill copies aligned first, and large
// initial letters joined with the text that follows instead of being set apart.
void MergeHtmlLineFlows(CTextPage* page);

// When both flows hold one block with one line whose words all carry one text, the texts are equal
// and the largest font sizes differ by at most 0.1: the taller flow (with its block, line and words)
// takes the y and height of the other one, so that the copy test that follows sees two copies.
void AlignRepeatedFlows(CTextBase* flowA, CTextBase* flowB);

}  // namespace nsPDFData
