// The picture drawable of a Numbers sheet.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "iwork/IWorkXmlHelper.h"

class CNumbersImageHelper {
 public:
  // "sf:media-" n: geometry g (natural size as float text, size, position), the graphic style
  // reference and the image data naming the package file. The data element's id is
  // "sf:data-" (n + 7): the table prototypes of every document use "sf:data-" 1 to 6.
  std::wstring WriteImage(const std::wstring& styleName, const std::wstring& fileName, int n, int g, float x, float y,
                          float naturalWidth, float naturalHeight, float width, float height) const;

  CIWorkXmlHelper m_xmlHelper;
};

// Whether a page's vector path is drawn, and its Bezier path text (see IWorkPaths.h); a single
// straight segment whose points all coincide is written from the origin.
class CNumbersGraphicsHelper {
 public:
  bool IsVisible(const nsPDFData::CPathObject& path) const;
  std::wstring PathString(const nsPDFData::CPathObject& path) const;
};
