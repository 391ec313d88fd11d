/*
 * Builds the XML of a picture placed on a Numbers sheet and passes questions about vector paths on
 * to the shared path functions. The picture element grows from the inside out: each pair of tags
 * is filled while it is still empty and only then put into its parent. Nothing carries over
 * between calls, so the caller has to hand in numbers that do not repeat.
 */
#include "iwork/numbers/NumbersDrawables.h"

#include "iwork/IWorkPaths.h"

std::wstring CNumbersImageHelper::WriteImage(const std::wstring& styleName, const std::wstring& fileName, int n,
                                             int g, float x, float y, float naturalWidth, float naturalHeight,
                                             float width, float height) const {
  const CIWorkXmlHelper& x_ = m_xmlHelper;
  const std::wstring num = IWorkIntText(n);
  std::wstring geometry = x_.Element(false, L"sf:geometry", L"sfa:ID", L"sf:geometry-" + IWorkIntText(g));
  x_.InsertBefore(geometry,
                  x_.Element(true, L"sf:naturalSize", L"sfa:w", IWorkFloatText(naturalWidth), L"sfa:h",
                             IWorkFloatText(naturalHeight)) +
                      x_.Element(true, L"sf:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height)) +
                      x_.Element(true, L"sf:position", L"sfa:x", IWorkFloatText(x), L"sfa:y", IWorkFloatText(y)),
                  L"</");
  const std::wstring style =
      x_.ElementWithContent(L"sf:style", x_.Element(true, L"sf:graphic-style-ref", L"sfa:IDREF", styleName));

  std::wstring unfiltered = x_.Element(false, L"sf:unfiltered", L"sfa:ID", L"sf:unfiltered-" + num);
  // The data number is added up in long long, so an n near the int limit cannot overflow; n = 1
  // gives "sf:data-8".
  x_.InsertBefore(unfiltered,
                  x_.Element(true, L"sf:size", L"sfa:w", IWorkFloatText(naturalWidth), L"sfa:h",
                             IWorkFloatText(naturalHeight)) +
                      x_.Element(true, L"sf:data", L"sfa:ID", L"sf:data-" + IWorkIntText(n + 7LL), L"sf:path",
                                 fileName, L"sf:displayname", fileName),
                  L"</");
  std::wstring filtered = x_.Element(false, L"sf:filtered-image", L"sfa:ID", L"sf:filtered-image-" + num);
  // The inner element goes in as text, so it has to be complete by now.
  x_.InsertBefore(filtered, unfiltered, L"</");
  std::wstring media = x_.Element(false, L"sf:image-media", L"sfa:ID", L"sf:image-media-" + num);
  x_.InsertBefore(media, filtered, L"</");
  const std::wstring content = x_.ElementWithContent(L"sf:content", media);

  std::wstring element = x_.Element(false, L"sf:media", L"sfa:ID", L"sf:media-" + num);
  x_.InsertBefore(element, geometry + style + content, L"</");
  return element;
}

// PathString does not call this, so a caller that wants undrawn paths left out has to ask here
// first.
bool CNumbersGraphicsHelper::IsVisible(const nsPDFData::CPathObject& path) const { return IWorkPathIsVisible(path); }

std::wstring CNumbersGraphicsHelper::PathString(const nsPDFData::CPathObject& path) const {
  return IWorkPathText(path, true);
}
