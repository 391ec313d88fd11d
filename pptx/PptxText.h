// Text forms shared by the PowerPoint writer's parts: indentation, colours and opacities.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"

// A line feed followed by `depth` tabs: every element of a slide starts on a line of its own,
// indented by its depth (the whitespace carries no meaning).
std::wstring PptxNewLine(int depth);

// A colour with components 0..255 as six lower-case hexadecimal digits (each component truncated,
// clamped to 0..255).
std::wstring PptxHexColor(const nsPDFData::CColor& color);

// A text colour with components as fractions 0..1: each multiplied by 255 and truncated.
std::wstring PptxTextColor(double red, double green, double blue);

// The a:alpha value of an alpha 0..255: alpha / 255 x 100000 truncated, clamped to 0..100000.
std::wstring PptxAlphaValue(double alpha);

// The value escaped for a double-quoted attribute.
std::wstring PptxAttr(const std::wstring& value);
