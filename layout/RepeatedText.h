// Text drawn twice (shadows, outlines, fake bold) or split into overlapping fragments: deciding
// whether two lines carry the same text, and fusing them into one line without repeated words.
//
// A flow here is a CTextLine of kind 5 whose first child is a block whose first child is a line (or a
// table); only that first line takes part.
//
// seqMark: when negative, a word that a merge drops is not destroyed but marked by setting its
// m_nSeqNum to seqMark (the caller owns it elsewhere and removes marked words itself); when 0 or
// more, a dropped word is destroyed. Drops happen only when the merge succeeds.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// True when the text of one flow's first line occurs inside the other's. bFirstContained is then
// false when flowB's text is the contained one, true when flowA's is. Neither flow changes.
bool IsFlowTextContained(CTextBase* flowA, CTextBase* flowB, bool& bFirstContained);

// On success line1 holds the words of both lines without repeats, sorted by left edge, with its
// rectangle recomputed; line2 holds no words. On failure both lines are left exactly as they were.
bool MergeOverlappingLines(CTextLine* line1, CTextLine* line2, int seqMark);

// MergeOverlappingLines on the flows' first lines; on success the rectangles of each flow and of its
// first block take those of its first line. The caller then removes flowB.
bool MergeOverlappingFlows(CTextBase* flowA, CTextBase* flowB, int seqMark);

}  // namespace nsPDFData
