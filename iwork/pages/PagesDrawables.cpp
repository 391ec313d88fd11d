/*
 * Builds the XML that places a picture in a Pages document, from the inside out: geometry, style
 * reference and content are made first and then set into one sf:media element. The two path
 * methods pass visibility and path text on from shared iWork functions unchanged.
 */
#include "iwork/pages/PagesDrawables.h"

#include "iwork/IWorkPaths.h"

using nsPDFData::CPathObject;

std::wstring CPagesImageHelper::WriteImage(const std::wstring& styleIdent, const std::wstring& path, int order,
                                           float x, float y, float naturalWidth, float naturalHeight, float width,
                                           float height) const {
  const CIWorkXmlHelper& h = m_xmlHelper;
  const std::wstring geometry = h.ElementWithContent(
      L"sf:geometry",
      h.Element(true, L"sf:naturalSize", L"sfa:w", h.FloatToText(naturalWidth), L"sfa:h", h.FloatToText(naturalHeight)) +
          h.Element(true, L"sf:size", L"sfa:w", h.FloatToText(width), L"sfa:h", h.FloatToText(height)) +
          h.Element(true, L"sf:position", L"sfa:x", h.FloatToText(x), L"sfa:y", h.FloatToText(y)));
  // Written as an IDREF, so styleIdent must be the ID of a graphic style in the document.
  const std::wstring style =
      h.ElementWithContent(L"sf:style", h.Element(true, L"sf:graphic-style-ref", L"sfa:IDREF", styleIdent));
  const std::wstring content = h.ElementWithContent(
      L"sf:content",
      h.ElementWithContent(
          L"sf:image-media",
          h.ElementWithContent(
              L"sf:filtered-image",
              h.ElementWithContent(L"sf:unfiltered",
                                   h.Element(true, L"sf:data", L"sf:path", IWorkAttr(path), L"sf:displayname", L"")))));
  std::wstring media = h.Element(false, L"sf:media", L"sl:order", h.IntToText(order));
  // The media element is still empty, so its own closing tag is the one found. The parts go in as
  // one piece, as they bring closing tags themselves.
  h.InsertBefore(media, geometry + style + content, L"</");
  return media;
}

bool CPagesGraphicsHelper::IsVisible(const CPathObject& path) const { return IWorkPathIsVisible(path); }

std::wstring CPagesGraphicsHelper::PathString(const CPathObject& path) const { return IWorkPathText(path); }
