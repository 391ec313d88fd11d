#include "iwork/numbers/NumbersTextHelper.h"

#include "Common/TextHelper.h"

std::wstring CNumbersTextHelper::Shape(const std::wstring& text, bool isPath, const std::wstring& pathText,
                                       const std::wstring& style, float x, float y, float width, float height,
                                       float angle, int n, int g) const {
  const std::wstring number = IWorkIntText(n);
  std::wstring geometryAttributes = Attribute(L"sfa:ID", L"sf:geometry-" + IWorkIntText(g));
  if (!isPath && angle > 0) geometryAttributes += Attribute(L"sf:angle", FloatToText(angle));
  std::wstring geometry = Element(false, L"sf:geometry", geometryAttributes);
  InsertBefore(geometry,
               Element(true, L"sf:naturalSize", L"sfa:w", IntToText(TruncateToInt(width)), L"sfa:h",
                       IntToText(TruncateToInt(height))) +
                   Element(true, L"sf:size", L"sfa:w", FloatToText(width), L"sfa:h", FloatToText(height)) +
                   Element(true, L"sf:position", L"sfa:x", FloatToText(x), L"sfa:y", FloatToText(y)),
               L"</");
  const std::wstring styleRef = ElementWithContent(
      L"sf:style",
      Element(true, L"sf:graphic-style-ref", L"sfa:IDREF", isPath ? style : std::wstring(L"textbox-style-1")));
  std::wstring path = pathText;
  if (!isPath) {
    const std::wstring w = FloatToText(width), h = FloatToText(height);
    path = L"M 0 " + h + L" L " + w + L" " + h + L" L " + w + L" 0" + L" L 0 0 Z M 0 " + h;
  }
  std::wstring bezierPath = Element(false, L"sf:bezier-path", L"sfa:ID", L"sf:bezier-path-" + number);
  InsertBefore(bezierPath, Element(true, L"sf:bezier", L"sfa:ID", L"bezier-" + number, L"sfa:path", path), L"</");
  const std::wstring pathElement = ElementWithContent(L"sf:path", bezierPath);
  std::wstring attributes;
  if (!isPath) attributes = Attribute(L"can-autosize-h", L"true") + Attribute(L"can-autosize-v", L"true");
  attributes += Attribute(L"sfa:sfclass", L"shape") + Attribute(L"sfa:ID", L"sf:shape-" + number);
  std::wstring shape = Element(false, L"sf:shape", attributes);
  InsertBefore(shape, geometry + styleRef + pathElement + text, L"</");
  return shape;
}
