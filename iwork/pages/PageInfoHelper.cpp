/*
 * Produces the document-wide XML of index.xml as strings for the caller to write. The page size is
 * gathered by UpdateMaxPageSize and read by PrintInfo, so all pages must be reported before
 * PrintInfo is called.
 */
#include "iwork/pages/PageInfoHelper.h"

#include "Common/TextHelper.h"

// Pages of 595 by 842 and 842 by 595 give a printed page of 842 by 842.
void CPageInfoHelper::UpdateMaxPageSize(float width, float height) {
  if (width >= m_fMaxWidth) m_fMaxWidth = width;
  if (height >= m_fMaxHeight) m_fMaxHeight = height;
}

// The element is left open, so the caller has to write its end tag after the rest of the document.
std::wstring CPageInfoHelper::DocumentHeader() const {
  std::wstring header = L"<?xml version=\"1.0\" ?>";
  header += L"<sl:document";
  header += m_xmlHelper.Attribute(L"sl:generator", L"slingshot");
  header += m_xmlHelper.Attribute(L"sl:version", L"92008102400");
  header += m_xmlHelper.Attribute(L"xmlns:sf", kIWorkNsSf);
  header += m_xmlHelper.Attribute(L"xmlns:sfa", kIWorkNsSfa);
  header += m_xmlHelper.Attribute(L"xmlns:sl", kIWorkNsSl);
  header += m_xmlHelper.Attribute(L"xmlns:xsi", kIWorkNsXsi);
  return header + L">";
}

std::wstring CPageInfoHelper::PublicationInfo() const {
  const std::wstring off = m_xmlHelper.Element(true, L"sl:number", L"sfa:number", L"0", L"sfa:type", L"c");
  return m_xmlHelper.ElementWithContent(
      L"sl:publication-info", m_xmlHelper.ElementWithContent(L"sl:kSFWPHasHeadersProperty", off) +
                                  m_xmlHelper.ElementWithContent(L"sl:kSFWPHasFootersProperty", off));
}

std::wstring CPageInfoHelper::PrintInfo() const {
  // Names and values are paired by position, and the count of 6 passed below must match both
  // arrays.
  const std::wstring marginNames[] = {L"sf:top", L"sf:left", L"sf:bottom", L"sf:right", L"sf:header", L"sf:footer"};
  const std::wstring zeros[] = {L"0", L"0", L"0", L"0", L"0", L"0"};
  std::wstring info = m_xmlHelper.Element(false, L"sl:slprint-info", L"sl:page-width", FloatToWString(m_fMaxWidth),
                                          L"sl:page-height", FloatToWString(m_fMaxHeight), L"sl:page-scale", L"1");
  // Placed before the end tag, the margins become a child of the print info.
  m_xmlHelper.InsertBefore(info, m_xmlHelper.Element(true, 6, L"sf:page-margins", marginNames, zeros), L"</");
  return info;
}
