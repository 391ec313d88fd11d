// The text builder of the Numbers writer: the shape drawables of text boxes and vector paths.
#pragma once

#include <string>

#include "Common/MeasureFuncs.h"
#include "iwork/IWorkXmlHelper.h"

class CNumbersTextHelper : public CIWorkXmlHelper {
 public:
  explicit CNumbersTextHelper(GetWidthFunc measure) : pcal(measure) {}

  // "sf:shape-" n with geometry g. A text box (`isPath` clear) can grow in both directions, names
  // "textbox-style-1", carries the rectangle of its size as path and, when `angle` is above 0, the
  // rotation; a vector path names `style` and carries `pathText`. The natural size is the size cut
  // to whole points. `text` (a text box's sf:text) follows unchanged.
  std::wstring Shape(const std::wstring& text, bool isPath, const std::wstring& pathText, const std::wstring& style,
                     float x, float y, float width, float height, float angle, int n, int g) const;

  GetWidthFunc pcal = nullptr;
};
