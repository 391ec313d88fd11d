// The sf:shape drawable of the Numbers and Keynote documents: a text box or a vector path.
#pragma once

#include <string>

// "sf:shape-" n with the geometry "sf:geometry-" g. A text box (`isPath` clear) can grow in both
// directions, names `textBoxStyle`, carries the rectangle of its size as path and, when `angle` is
// above 0, the rotation; a vector path names `pathStyle` and carries `pathText`. The natural size
// is the size cut to whole points; the Bezier path is "sf:bezier-path-" n holding "bezier-" n.
// `text` (a text box's sf:text) follows the path unchanged.
std::wstring IWorkShapeElement(const std::wstring& text, bool isPath, const std::wstring& pathText,
                               const std::wstring& pathStyle, const std::wstring& textBoxStyle, float x, float y,
                               float width, float height, float angle, int n, int g);
