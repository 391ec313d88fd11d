// Vector paths of a page as iWork Bezier shapes: whether a path shows at all, and its path text
// relative to its bounding box. Shared by the Pages and Keynote writers.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"

// A filled path whose fill is not near white (red and green 250 or more and blue above 250) is
// drawn when its fill alpha is not 0; any other path when one of its segments is stroked (stroke
// alpha not 0).
bool IWorkPathIsVisible(const nsPDFData::CPathObject& path);

// "M x y" followed by the segments: " L x y " for a line, "C x1 y1 x2 y2 x y " for a curve, every
// point relative to the corner of the path's m_layout. A segment that does not start where the
// previous one ended starts a new sub-path with " M x y"; a sub-path of straight lines that ends
// where it started is closed with "Z" (the last with "Z M" and the start of its last segment), and
// an open one stays open. A single segment is "M s L e" or "M s C c1 c2 e "; no segments give "".
std::wstring IWorkPathText(const nsPDFData::CPathObject& path);
