/*
 * Builds one shape element from the inside out: geometry, style reference and path are finished
 * first, then inserted together into the outer pair, followed by the caller's text. One flag
 * switches between text box and vector path, which decides the style, the path and the extra
 * attributes.
 */
#include "iwork/IWorkShapes.h"

#include "Common/TextHelper.h"
#include "iwork/IWorkXmlHelper.h"

std::wstring IWorkShapeElement(const std::wstring& text, bool isPath, const std::wstring& pathText,
                               const std::wstring& pathStyle, const std::wstring& textBoxStyle, float x, float y,
                               float width, float height, float angle, int n, int g) {
  const CIWorkXmlHelper xml;
  const std::wstring number = IWorkIntText(n);
  std::wstring geometryAttributes = xml.Attribute(L"sfa:ID", L"sf:geometry-" + IWorkIntText(g));
  // Only a text box carries a rotation; a vector path's angle is ignored, as is a zero or negative
  // one.
  if (!isPath && angle > 0) geometryAttributes += xml.Attribute(L"sf:angle", IWorkFloatText(angle));
  std::wstring geometry = xml.Element(false, L"sf:geometry", geometryAttributes);
  // The pair is still empty, so the end tag searched for can only be its own. Filling it later,
  // after nesting, would make that search ambiguous.
  xml.InsertBefore(geometry,
                   xml.Element(true, L"sf:naturalSize", L"sfa:w", IWorkIntText(TruncateToInt(width)), L"sfa:h",
                               IWorkIntText(TruncateToInt(height))) +
                       xml.Element(true, L"sf:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height)) +
                       xml.Element(true, L"sf:position", L"sfa:x", IWorkFloatText(x), L"sfa:y", IWorkFloatText(y)),
                   L"</");
  const std::wstring styleRef = xml.ElementWithContent(
      L"sf:style", xml.Element(true, L"sf:graphic-style-ref", L"sfa:IDREF", isPath ? pathStyle : textBoxStyle));
  std::wstring path = pathText;
  // A text box ignores pathText and gets its own rectangle. For width 100 and height 20 it runs
  // from (0,20) to (100,20), (100,0) and (0,0), closes, and moves back to (0,20).
  if (!isPath) {
    const std::wstring w = IWorkFloatText(width), h = IWorkFloatText(height);
    path = L"M 0 " + h + L" L " + w + L" " + h + L" L " + w + L" 0" + L" L 0 0 Z M 0 " + h;
  }
  std::wstring bezierPath = xml.Element(false, L"sf:bezier-path", L"sfa:ID", L"sf:bezier-path-" + number);
  xml.InsertBefore(bezierPath, xml.Element(true, L"sf:bezier", L"sfa:ID", L"bezier-" + number, L"sfa:path", path),
                   L"</");
  std::wstring attributes;
  if (!isPath) attributes = xml.Attribute(L"can-autosize-h", L"true") + xml.Attribute(L"can-autosize-v", L"true");
  attributes += xml.Attribute(L"sfa:sfclass", L"shape") + xml.Attribute(L"sfa:ID", L"sf:shape-" + number);
  std::wstring shape = xml.Element(false, L"sf:shape", attributes);
  xml.InsertBefore(shape, geometry + styleRef + xml.ElementWithContent(L"sf:path", bezierPath) + text, L"</");
  return shape;
}
