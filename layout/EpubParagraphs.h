// Paragraphs for the e-book target: the reading device wraps each paragraph anew, so only the
// decision which consecutive lines belong to one paragraph is needed. Lines are regrouped by looking
// at three consecutive lines at a time.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

void BuildHtmlParagraphs(CTextPage* page);

// The line holds a run of leader characters ('-', '.', '_', U+00B7): seven dots in a row, or eight
// of another leader character. Dotted table-of-contents lines thereby stay paragraphs of their own.
bool HasLeaderRun(const CTextLine* line);

// Whether L0, L1 and L2 open one paragraph; pairAllowed tells whether L0 may at least be paired with
// L1 (it becomes false only when the gaps between the three lines differ too much). L1 and L2 may be
// null (missing).
bool CanStartHtmlParagraph(const CTextLine* L0, const CTextLine* L1, const CTextLine* L2, bool& pairAllowed);

// Whether C continues the paragraph that ends with A, B.
bool CanContinueHtmlParagraph(const CTextLine* A, const CTextLine* B, const CTextLine* C);

// Whether B is the last line of a two-line paragraph that A opens.
bool CanJoinHtmlPair(const CTextLine* A, const CTextLine* B, float blockRight);

}  // namespace nsPDFData
