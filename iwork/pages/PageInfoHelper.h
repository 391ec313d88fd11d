// What a Pages document says about itself as a whole: the fixed start of index.xml, the
// publication settings and the printed page, which is as wide as the widest and as high as the
// highest converted page (the two may come from different pages).
#pragma once

#include <string>

#include "iwork/IWorkXmlHelper.h"

class CPageInfoHelper {
 public:
  // Called once per written page with its size in points; keeps the largest width and, on its
  // own, the largest height.
  void UpdateMaxPageSize(float width, float height);
  float MaxPageWidth() const { return m_fMaxWidth; }
  float MaxPageHeight() const { return m_fMaxHeight; }

  // The XML declaration and the open start tag of sl:document with its namespaces (no line break).
  std::wstring DocumentHeader() const;
  // sl:publication-info: no headers, no footers.
  std::wstring PublicationInfo() const;
  // sl:slprint-info with the printed page size and zero margins.
  std::wstring PrintInfo() const;

  CIWorkXmlHelper m_xmlHelper;
  float m_fMaxWidth = 0;
  float m_fMaxHeight = 0;
};
