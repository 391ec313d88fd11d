// Vector paths of the page as iWork '09 Bezier path text, shared by the iWork writers.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"

// A path is drawn when its fill shows (filled, not near white: red and green 250 or more and blue
// above 250, and fill alpha not 0) or when one of its segments is stroked (stroke alpha not 0): a
// fully transparent fill hides nothing, and the outline of such a path stays.
bool IWorkPathIsVisible(const nsPDFData::CPathObject& path);

// The path relative to its bounding box (the path's m_layout): "M x y" followed by the segments,
// " L x y " for a line, "C x1 y1 x2 y2 x y " for a curve. A segment that does not start where the
// previous one ended starts a new sub-path with " M x y"; a sub-path of straight lines that ends
// where it started is closed with "Z" (the last with "Z M" and the start of its last segment). A
// single segment is "M s L e" or "M s C c1 c2 e "; with `pointFromOrigin`, a single straight
// segment whose four points are all equal is "M 0 0 L e". No segments give the empty text.
std::wstring IWorkPathText(const nsPDFData::CPathObject& path, bool pointFromOrigin);
