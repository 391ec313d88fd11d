// Ruling lines: the straight, nearly axis-parallel, visible stroked segments of a page's paths that
// table detection works on; the two line orders of every table operation; the constructor of logical
// grid lines; and the marking of the segments that an accepted table covers.
//
// A ruling line is the page's own segment (the lists only point to segments owned by the paths). Its
// x, y, width and height are those of its table-line rectangle (m_tableLine.m_layout): for end points
// (x1, y1), (x2, y2) and stroke width sw, {min(x1, x2), min(y1, y2), |x1 - x2| + sw, |y1 - y2| + sw}.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Strict orders for stable list sorts: by the table-line rectangle's y, and by its x.
bool CompareLinesByY(const CLineObject* a, const CLineObject* b);
bool CompareLinesByX(const CLineObject* a, const CLineObject* b);

// Whether a stroke colour is so close to white that the line cannot be seen on a white page.
bool IsNearWhite(const CColor& c);

// Whether a segment runs straight and nearly axis-parallel enough to be a ruling line (its colour
// aside); bHori tells its direction.
bool IsRulingDirection(const CLineObject* s, bool& bHori);

// Takes a segment as a ruling line: writes its table-line rectangle and direction, and forgets any
// pieces of an earlier extraction.
void SetRulingLine(CLineObject* s, bool bHori);

// Appends the page's ruling lines to the two lists (horizontal sorted by y, vertical by x), after
// dropping page-wide rules that nothing meets and merging the pieces of broken rules. Returns false,
// with the lists untouched, when there are no paths.
bool SplitRulingLines(const std::vector<CPathObject*>& paths, std::list<CLineObject*>& hori,
                      std::list<CLineObject*>& vert, float pageWidth, float pageHeight);

// Drops horizontal lines of at least 0.8 x page width that have no vertical line at either end, and
// vertical lines of at least 0.8 x page height without a horizontal line at both ends.
void DropPageWideRules(std::list<CLineObject*>& hori, std::list<CLineObject*>& vert, float pageWidth,
                       float pageHeight);

// Merges collinear pieces of a sorted list (runs of lines at about the same position), then takes
// merged pieces and lines of length 6 or less out of the list.
void MergeRulingLines(std::list<CLineObject*>& lines, bool bHori);

// Merges one run of lines at about the same position: each line that starts at most 4 after the
// current line's end extends it and becomes one of its pieces.
void MergeCollinearLines(std::vector<CLineObject*>& run, bool bHori);

// A new logical grid line (the caller owns it): every field zero except its box and table-line
// rectangle, both the given rectangle, and m_bHori = (width > 2).
CLineObject* MakeGridLine(float x, float y, float width, float height);

// Marks what the grid covers of a real line and of its pieces: the whole line (m_bConsumed) when it
// lies within the grid, otherwise the covered interval along its axis (m_lstCovered).
void MarkLineCoverage(CLineObject* line, const CGrid* grid);

// Adds {from, to} to the line's covered intervals, keeping them sorted and merging intervals that
// overlap or lie less than 4 apart.
void AddCoveredInterval(CLineObject* line, float from, float to);

}  // namespace nsPDFData
