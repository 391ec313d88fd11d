#include "iwork/numbers/NumbersTextHelper.h"

#include "iwork/IWorkShapes.h"

std::wstring CNumbersTextHelper::Shape(const std::wstring& text, bool isPath, const std::wstring& pathText,
                                       const std::wstring& style, float x, float y, float width, float height,
                                       float angle, int n, int g) const {
  return IWorkShapeElement(text, isPath, pathText, style, L"textbox-style-1", x, y, width, height, angle, n, g);
}
