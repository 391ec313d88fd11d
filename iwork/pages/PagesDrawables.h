// The picture and vector-shape drawables of a Pages page.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "iwork/IWorkXmlHelper.h"

// Writes the sf:media drawable of one picture of a page.
class CPagesImageHelper {
 public:
  // `path` is the picture's entry name in the package; position, size and natural size in points
  // (the natural size is the picture's pixel size).
  std::wstring WriteImage(const std::wstring& styleIdent, const std::wstring& path, int order, float x, float y,
                          float naturalWidth, float naturalHeight, float width, float height) const;

  CIWorkXmlHelper m_xmlHelper;
};

// Decides whether a vector path is drawn and writes its Bezier path text relative to its bounding
// box (the path's m_layout).
class CPagesGraphicsHelper {
 public:
  // A filled path whose fill is not near white (red and green 250 or more and blue above 250)
  // is drawn when its fill alpha is not 0; any other path when one of its segments is stroked
  // (stroke alpha not 0).
  bool IsVisible(const nsPDFData::CPathObject& path) const;
  // "M x y" followed by the segments: " L x y " for a line, "C x1 y1 x2 y2 x y " for a curve. A
  // segment that does not start where the previous one ended starts a new sub-path with " M x y";
  // a sub-path of straight lines that ends where it started is closed with "Z" (the last with
  // "Z M" and the start of its last segment). A single segment is "M s L e" or "M s C c1 c2 e ".
  std::wstring PathString(const nsPDFData::CPathObject& path) const;
};
