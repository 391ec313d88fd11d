/*
 * Builds the nested media element of a picture from the inside out, finishing each child as text
 * before it goes into its empty parent. The natural size is written twice, in the geometry and for
 * the unfiltered image, while the display size and position appear only in the geometry.
 */
#include "iwork/keynote/KeynoteImageHelper.h"

std::wstring CKeynoteImageHelper::WriteImage(const std::wstring& graphicStyle, const std::wstring& fileName,
                                             int imageNumber, int geometryNumber, float x, float y, float naturalWidth,
                                             float naturalHeight, float width, float height) const {
  const std::wstring n = IWorkIntText(imageNumber);
  // Takes the element by value so that a fresh one can be filled and returned within a single
  // expression, which lets the calls nest. The element must be made with closed = false.
  auto with = [this](std::wstring element, const std::wstring& content) {
    m_xml.InsertBefore(element, content, L"</");
    return element;
  };
  const std::wstring naturalW = IWorkFloatText(naturalWidth), naturalH = IWorkFloatText(naturalHeight);
  const std::wstring geometry =
      with(m_xml.Element(false, L"sf:geometry", L"sfa:ID", L"sf:geometry-" + IWorkIntText(geometryNumber)),
           m_xml.Element(true, L"sf:naturalSize", L"sfa:w", naturalW, L"sfa:h", naturalH) +
               m_xml.Element(true, L"sf:size", L"sfa:w", IWorkFloatText(width), L"sfa:h", IWorkFloatText(height)) +
               m_xml.Element(true, L"sf:position", L"sfa:x", IWorkFloatText(x), L"sfa:y", IWorkFloatText(y)));
  const std::wstring style =
      m_xml.ElementWithContent(L"sf:style", m_xml.Element(true, L"sf:graphic-style-ref", L"sfa:IDREF", graphicStyle));
  // Picture 3 gets "sf:unfiltered-3", "sf:data-3" and so on outwards to "sf:media-3", so two
  // pictures with one number would define the same ids twice.
  const std::wstring unfiltered =
      with(m_xml.Element(false, L"sf:unfiltered", L"sfa:ID", L"sf:unfiltered-" + n),
           m_xml.Element(true, L"sf:size", L"sfa:w", naturalW, L"sfa:h", naturalH) +
               m_xml.Element(true, L"sf:data", L"sfa:ID", L"sf:data-" + n, L"sf:path", fileName, L"sf:displayname",
                             fileName));
  const std::wstring media =
      with(m_xml.Element(false, L"sf:image-media", L"sfa:ID", L"sf:image-media-" + n),
           with(m_xml.Element(false, L"sf:filtered-image", L"sfa:ID", L"sf:filtered-image-" + n), unfiltered));
  return with(m_xml.Element(false, L"sf:media", L"sfa:ID", L"sf:media-" + n),
              geometry + style + m_xml.ElementWithContent(L"sf:content", media));
}
