// Settling lines of one block whose rectangles overlap vertically, so that writers receive lines
// that follow each other from top to bottom: tables and much taller lines leave the flow as text
// boxes, nearly coincident lines are fused, and runs of lines that still overlap are restacked by
// the height their text really needs (measured through the page's callback).
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// For every flow: phase 1 (text boxes, fusing) on each block, then phase 2 (restacking) on each
// block, then the flow's rectangle is recomputed.
void ResolveOverlappingLines(CTextPage* page);

// The e-book variant: no text boxes; repeated lines merged, overlapping lines fused.
void ResolveHtmlOverlappingLines(CTextPage* page);

// Places the lines of a run between top and bottom in proportion to their measured text heights
// (stored in each line's m_fLineHeight). A run whose measured heights add up to 0 or less is left
// where it is.
void RestackLines(const std::vector<CTextLine*>& run, GetWidthFunc measure, float top, float bottom);

// Moves each word of a restacked line down by dy, sets its height to its measured height times
// wordScale and lifts it so that it ends no lower than limit.
void FitLineWords(CTextLine* line, float dy, float wordScale, float limit);

}  // namespace nsPDFData
