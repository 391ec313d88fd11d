// Drawing shapes of the RTF writer: every vector path of a page as freeform shapes ("\shp" groups
// placed against the page, behind the text) and every picture and floating text block as a
// text-box shape whose text is the picture group or the block's paragraphs.
//
// Curves are flattened: each segment contributes 19 points inside it (t = 0.05 .. 0.95) and its end
// point, and every sub-path (a segment that does not start where the previous one ended begins a
// new one) starts with its start point and a move, so corners stay sharp and separate sub-paths
// are not joined by stray lines. Shape ids and text ids are numbered per document.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

class RTFGraphics {
 public:
  // The shapes of all paths: a path whose segments close (or that is filled) becomes one shape of
  // its outline, any other path one shape per straight segment and one per run of curves.
  std::string WriteGraphics(const std::vector<nsPDFData::CPathObject*>& paths);
  // False for fewer than 3 segments; otherwise whether the last segment ends at the start point of
  // another segment (coordinates compared exactly).
  static bool IsClosedPath(const std::vector<const nsPDFData::CLineObject*>& segments);
  std::string WriteClosedShape(const nsPDFData::CPathObject& path,
                               const std::vector<const nsPDFData::CLineObject*>& segments, bool closed);
  std::string WriteOpenPath(const std::vector<const nsPDFData::CLineObject*>& segments,
                            const nsPDFData::CPathObject& path, int pathIndex);
  // Appends the 19 points of the segment's cubic curve at t = 0.05 .. 0.95 and its end point, each
  // less the path box's x and y.
  static void FlattenSegment(const nsPDFData::CPathObject& path, const nsPDFData::CLineObject& segment,
                             std::vector<nsPDFData::CPoint>& points);

  // "\shpleft" .. "\shpbottom" (twips), a line feed, "\shpfhdr0\shpwr3\shpwrk0\shpfblwtxt1\shplid"
  // + id + "\shpz" + z, a line feed, "\shpbxpage\shpbypage" and two blanks.
  static std::string CreateShapeFrame(int id, int z, float left, float top, float right, float bottom);
  // geoRight, geoBottom, lineWidth (EMU), lineDashing, shapeType 0 (a freeform: readers match the
  // property names exactly and take an unnamed type for a rectangle), rotation, shapePath,
  // fFillOK, fFilled (+ fillColor), fLine, lineType, lineColor, fArrowheadsOK, fBehindDocument.
  static std::string CreateShapeProperties(int dash, int fill, int line, float width, float height, float lineWidth,
                                           bool stroked);
  // The "pSegmentInfo" property for sub-paths of the given point counts: per sub-path a move and
  // one line per further point (each line preceded by 45824), closed sub-paths closed, then the end.
  static std::string CreateSegmentInfo(const std::vector<int>& subPathPoints, bool closed);
  static std::string CreateSegmentInfo(int pointCount, bool closed) {
    return CreateSegmentInfo(std::vector<int>{pointCount}, closed);
  }
  // "8;" + count + ";" + "(" + x + "," + y + ");" per point (twips).
  static std::string CreateVertices(const std::vector<nsPDFData::CPoint>& points);
  static std::string CreateLineVertices(const nsPDFData::CPoint& start, const nsPDFData::CPoint& end,
                                        const nsPDFData::CPathObject& path);
  static std::string CreateIntProperty(const std::string& name, long long value);
  static std::string CreateStringProperty(const std::string& name, const std::string& value);
  // One text-box shape 3 points wider and 6 points taller than the object, holding `content`.
  std::string WriteTextBoxShape(const std::string& content, bool rotate, int angle, int z, float left, float top,
                                float right, float bottom);
  std::string CreateTextBoxProperties(bool rotate, int angle, float height);

  // The colour integer red + 256 x green + 65536 x blue of components 0..255.
  static int ColorInteger(const nsPDFData::CColor& colour);

  int m_iNextId = 1;  // the next shape or text id of this document

 private:
  int NextId() { return m_iNextId++; }
  std::string ShapeHead(const nsPDFData::CPathObject& path, int z, const nsPDFData::CLineObject& outline);
};
