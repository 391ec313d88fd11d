// Text decorations drawn as shapes, and the removal of the shapes that the layout turned into
// model attributes.
//
// A PDF draws underlines, strike-throughs and highlights as thin lines and filled rectangles next to
// the glyphs. The decoration pass finds those shapes and sets the words' underline, strike and
// highlight attributes instead. RemoveConsumedShapes then deletes (or shortens) every path that the
// decoration pass, the table detection or the cell fills used, and reports their display-list nodes
// so that page pictures can be rendered again without them.
//
// Order on a page: CollectDecorationShapes (after the path import), ApplyTextDecorations, the table
// step (TableDetect.h), then RemoveConsumedShapes, which frees paths that the candidate lists point to.
#pragma once

#include <cstddef>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// A display-list node whose drawing was consumed by the layout: its node number and the bounding box
// of the path, as the skip registry of the capture takes them.
struct CConsumedNode {
  int64_t m_nNodeNum = 0;
  CLayout m_layout;
};

// Fills the line candidates (one-segment stroked paths that may be underlines or strike-throughs)
// and, unless bSkipFills, the rectangle candidates (filled thin-edged rectangles that may be
// highlights; also the fill rectangles of the table cells) from the page's visible paths.
void CollectDecorationShapes(CTextPage* page, std::vector<CPathObject*>& lineCandidates,
                             std::vector<CPathObject*>& rectCandidates, bool bSkipFills);

// Sorts the page's flows by top (the order stays), sorts the rectangle candidates by top (when
// bSkipFills is false), and runs DetectUnderlines and, unless bSkipFills, DetectHighlights.
void ApplyTextDecorations(CTextPage* page, std::vector<CPathObject*>& lineCandidates,
                          std::vector<CPathObject*>& rectCandidates, bool bSkipFills);

// Sets underline and strike-through attributes of the words that the line candidates cross; a used
// candidate is flagged consumed. The page's flows must be sorted by top.
void DetectUnderlines(const std::vector<CPathObject*>& lineCandidates, CTextPage* page);

// Sets the highlight of the words that lie on a rectangle candidate; a used candidate is flagged
// consumed. Flows and candidates must be sorted by top.
void DetectHighlights(const std::vector<CPathObject*>& rectCandidates, CTextPage* page);

// True when the path is an axis-parallel rectangle outline: 4 or 5 straight segments whose first four
// are two thin parallel pairs of matching length, and a box at least 6 in one direction.
bool IsThinRectangle(const CPathObject* path);

// True when the segment starts or ends on a stroked near-vertical one-segment path of the page (the
// edge of a box, not an underline).
bool EndsAtVerticalRule(const std::vector<CPathObject*>& paths, const CLineObject* segment);

// Deletes consumed paths and consumed segments, shortens segments of which only intervals were used
// (m_lstCovered), and appends to `consumed` every path node touched, each node number once (the
// first box reported wins), for the skip registry of the page-picture render. A partly used path is
// reported as a whole: its remaining pieces are then drawn from the page model. Paths split in two go
// to the end of the vector. The table-line piece views of the surviving segments are cleared, since
// the pieces they named may be gone.
void RemoveConsumedShapes(std::vector<CPathObject*>& paths, std::vector<CConsumedNode>& consumed);

// Handles the first used interval of segment `pos` of the path: removes the whole segment, keeps the
// part before or after the interval, or splits it (the part before goes into a new unfilled path
// appended to newPaths). Works for segments drawn in either direction. Returns true when the segment
// was removed from the path.
bool TrimUsedSegment(size_t pos, CPathObject* path, std::vector<CPathObject*>& newPaths);

// The path's box becomes the union of its segments' boxes; a path without segments is unchanged.
void UpdatePathBounds(CPathObject* path);

}  // namespace nsPDFData
