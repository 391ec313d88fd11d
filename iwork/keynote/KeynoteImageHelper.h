// The media drawable of one picture on a Keynote slide: geometry, graphic style and the chain of
// image-media elements naming the JPEG file stored at the package root.
#pragma once

#include <string>

#include "iwork/IWorkXmlHelper.h"

class CKeynoteImageHelper {
 public:
  // The sf:media element of picture `imageNumber` (which numbers all its media ids) with the
  // geometry id "sf:geometry-" geometryNumber. Sizes and positions are written as floats; the
  // natural size is the picture's pixel size.
  std::wstring WriteImage(const std::wstring& graphicStyle, const std::wstring& fileName, int imageNumber,
                          int geometryNumber, float x, float y, float naturalWidth, float naturalHeight, float width,
                          float height) const;

 private:
  CIWorkXmlHelper m_xml;
};
