/*
 * Turns page paths and text boxes into RTF drawing shapes positioned on the page. WriteGraphics
 * sends a closed or filled path to WriteClosedShape, which makes one shape of it, and other paths
 * to WriteOpenPath, which may make several. Both start from ShapeHead, which leaves two groups
 * open, add segment information and vertices, and close the groups themselves. Vertices are
 * measured from the corner of the path's layout box, while the frame is placed in page
 * coordinates. WriteTextBoxShape shares the frame and property helpers, and its ids come from the
 * same NextId.
 */
#include "RtfLib/RTFConvert/RTFGraphics.h"

#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"

using nsPDFData::CColor;
using nsPDFData::CLineObject;
using nsPDFData::CPathObject;
using nsPDFData::CPoint;

namespace {

std::string Twips(float points) { return std::to_string(PointToTwips(points)); }

// Segments closer than this (points) continue one another.
constexpr float kJoinTolerance = 0.01f;

// Each axis is tested on its own, so (10, 20) and (10.008, 20) join. A NaN coordinate never joins.
bool Joins(const CPoint& a, const CPoint& b) {
  return std::fabs(a.x - b.x) <= kJoinTolerance && std::fabs(a.y - b.y) <= kJoinTolerance;
}

// Moves a page point into the box's own coordinates, which the geoRight and geoBottom properties
// span. With the box at (100, 50), the point (110, 70) becomes (10, 20).
CPoint Relative(const CPathObject& path, const CPoint& p) {
  return CPoint{p.x - path.m_layout.pos.x, p.y - path.m_layout.pos.y};
}

float Component(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 255.0)) : 0.0f; }

// The pointers are borrowed from the path, which must outlive the list. Leaving out null entries
// here lets the other methods dereference segments without a test.
std::vector<const CLineObject*> Segments(const CPathObject& path) {
  std::vector<const CLineObject*> segments;
  for (const CLineObject* line : path.m_vecLines)
    if (line != nullptr) segments.push_back(line);
  return segments;
}

}  // namespace

int RTFGraphics::ColorInteger(const CColor& colour) {
  const float r = Component(colour.m_dRed), g = Component(colour.m_dGreen), b = Component(colour.m_dBlue);
  // Red takes the low byte, green the next and blue the third: red 255, green 128, blue 0 gives
  // 32768 + 255 = 33023. For whole components the largest sum is 16777215, which a float still
  // holds exactly.
  const float sum = static_cast<float>(TruncateToInt(b * 256.0f * 256.0f) + TruncateToInt(g * 256.0f)) + r;
  return TruncateToInt(sum);
}

std::string RTFGraphics::WriteGraphics(const std::vector<CPathObject*>& paths) {
  std::string text;
  // The index also counts null and empty paths, so the z-order handed to WriteOpenPath is the
  // path's place in the list.
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == nullptr) continue;
    const std::vector<const CLineObject*> segments = Segments(*paths[i]);
    if (segments.empty()) continue;
    const bool closed = IsClosedPath(segments);
    // A filled path that is not closed still becomes a single shape, because its fill needs the
    // whole outline; the flag only decides whether closing entries are written.
    if (closed || paths[i]->m_bFilled)
      text += WriteClosedShape(*paths[i], segments, closed);
    else
      text += WriteOpenPath(segments, *paths[i], static_cast<int>(i));
  }
  return text;
}

bool RTFGraphics::IsClosedPath(const std::vector<const CLineObject*>& segments) {
  // A path of one or two segments is treated as open even when it returns to its start.
  if (segments.size() < 3) return false;
  const CPoint& end = segments.back()->m_ptEnd;
  // Every segment's start is tried, not just the first one's, since with several sub-paths the
  // last one returns to its own start. The comparison is exact, without the tolerance used by
  // Joins.
  for (const CLineObject* s : segments)
    if (s->m_ptStart.x == end.x && s->m_ptStart.y == end.y) return true;
  return false;
}

void RTFGraphics::FlattenSegment(const CPathObject& path, const CLineObject& segment, std::vector<CPoint>& points) {
  const double x0 = segment.m_ptStart.x, y0 = segment.m_ptStart.y;
  const double x1 = segment.m_ptCtrl1.x, y1 = segment.m_ptCtrl1.y;
  const double x2 = segment.m_ptCtrl2.x, y2 = segment.m_ptCtrl2.y;
  const double x3 = segment.m_ptEnd.x, y3 = segment.m_ptEnd.y;
  // Evaluates the cubic Bezier curve at t = 0.05 to 0.95. The start point is left to the caller,
  // so joined segments do not repeat the point they share.
  for (int i = 1; i <= 19; ++i) {
    const double t = static_cast<float>(0.05f * static_cast<float>(i));
    const double s = 1.0 - t;
    const CPoint p{static_cast<float>(s * s * s * x0 + 3 * t * s * s * x1 + 3 * t * t * s * x2 + t * t * t * x3),
                   static_cast<float>(s * s * s * y0 + 3 * t * s * s * y1 + 3 * t * t * s * y2 + t * t * t * y3)};
    points.push_back(Relative(path, p));
  }
  // The end is taken as stored instead of being computed at t = 1, so no rounding creeps in. It
  // brings each segment to 20 points.
  points.push_back(Relative(path, segment.m_ptEnd));
}

std::string RTFGraphics::ShapeHead(const CPathObject& path, int z, const CLineObject& outline) {
  const nsPDFData::CLayout& box = path.m_layout;
  // -1 can stand for "no fill" because ColorInteger works on clamped components and so never gives
  // a negative number.
  const int fill = path.m_bFilled ? ColorInteger(path.m_fillColor) : -1;
  const int line = outline.m_bStroked ? ColorInteger(outline.m_color) : 0;
  return "\n{\\shp {\\*\\shpinst\n " +
         CreateShapeFrame(NextId(), z, box.pos.x, box.pos.y, box.pos.x + box.siz.sx, box.pos.y + box.siz.sy) +
         CreateShapeProperties(outline.m_nDashStyle, fill, line, box.siz.sx, box.siz.sy, outline.m_fWidth,
                               outline.m_bStroked);
}

std::string RTFGraphics::WriteClosedShape(const CPathObject& path, const std::vector<const CLineObject*>& segments,
                                          bool closed) {
  // One point list; a segment that does not start where the previous one ended opens a sub-path.
  std::vector<CPoint> points;
  // Points per sub-path; their sum must equal the size of the point list, as the segment
  // information is built from these counts and the vertices from the points. A square of four
  // joined segments gives one count of 1 + 4 * 20 = 81.
  std::vector<int> counts;
  const CLineObject* previous = nullptr;
  for (const CLineObject* s : segments) {
    if (previous == nullptr || !Joins(previous->m_ptEnd, s->m_ptStart)) {
      counts.push_back(0);
      points.push_back(Relative(path, s->m_ptStart));
      counts.back() += 1;
    }
    const size_t before = points.size();
    FlattenSegment(path, *s, points);
    counts.back() += static_cast<int>(points.size() - before);
    previous = s;
  }
  // One shape has one outline style, and the last segment supplies its colour, width and dash.
  return ShapeHead(path, static_cast<int>(segments.size()) - 1, *segments.back()) + CreateSegmentInfo(counts, closed) +
         CreateStringProperty("pVerticies", CreateVertices(points)) + "}}";
}

std::string RTFGraphics::WriteOpenPath(const std::vector<const CLineObject*>& segments, const CPathObject& path,
                                       int pathIndex) {
  std::string text;
  std::vector<CPoint> points;  // the curve run being collected
  for (size_t i = 0; i < segments.size(); ++i) {
    const CLineObject& s = *segments[i];
    if (s.m_bCurve) {
      // Only the first curve of a run adds its start, so two joined curves give 1 + 20 + 20 = 41
      // points.
      if (points.empty()) points.push_back(Relative(path, s.m_ptStart));
      FlattenSegment(path, s, points);
      if (i + 1 < segments.size() && segments[i + 1]->m_bCurve && Joins(s.m_ptEnd, segments[i + 1]->m_ptStart))
        continue;
    }
    // Reached for each straight segment, but only once for a run of joined curves, at its last
    // curve, whose line style then applies to the whole run.
    text += ShapeHead(path, pathIndex, s);
    if (s.m_bCurve) {
      text += CreateSegmentInfo(static_cast<int>(points.size()), false) +
              CreateStringProperty("pVerticies", CreateVertices(points));
      // The emptied list marks the start of a new run. If it kept its points, the next run would
      // lack its own start and be drawn on from this one.
      points.clear();
    } else {
      text += CreateStringProperty("pVerticies", CreateLineVertices(s.m_ptStart, s.m_ptEnd, path)) +
              CreateSegmentInfo(2, false);
    }
    text += "}}";
  }
  return text;
}

std::string RTFGraphics::CreateShapeFrame(int id, int z, float left, float top, float right, float bottom) {
  // The edges are absolute, since \shpbxpage and \shpbypage measure both axes from the page, not
  // from the paragraph that anchors the shape.
  return "\\shpleft" + Twips(left) + "\\shptop" + Twips(top) + "\\shpright" + Twips(right) + "\\shpbottom" +
         Twips(bottom) + "\n\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shplid" + std::to_string(id) + "\\shpz" +
         std::to_string(z) + "\n\\shpbxpage\\shpbypage  ";
}

std::string RTFGraphics::CreateShapeProperties(int dash, int fill, int line, float width, float height,
                                               float lineWidth, bool stroked) {
  // The geometry is as large as the frame in twips, so vertices are drawn at their true size. Line
  // width is in EMU, 12700 to the point: 0.5 points gives 6350.
  std::string text = CreateIntProperty("geoRight", PointToTwips(width)) +
                     CreateIntProperty("geoBottom", PointToTwips(height)) +
                     CreateIntProperty("lineWidth", TruncateToInt(lineWidth * 12700.0f)) +
                     CreateIntProperty("lineDashing", dash) + CreateIntProperty("shapeType", 0) +
                     CreateIntProperty("rotation", 0) + CreateIntProperty("shapePath", 4) +
                     CreateIntProperty("fFillOK", 1);
  if (fill == -1)
    text += CreateIntProperty("fFilled", 0);
  else
    text += CreateIntProperty("fFilled", 1) + CreateIntProperty("fillColor", fill);
  return text + CreateIntProperty("fLine", stroked ? 1 : 0) + CreateIntProperty("lineType", 0) +
         CreateIntProperty("lineColor", line) + CreateIntProperty("fArrowheadsOK", 1) +
         CreateIntProperty("fBehindDocument", 1);
}

// The count must match the entries written. A closed sub-path of 3 points gives 1 + 2 * 2 + 2
// entries and the final one, 8 in all; an open one of 2 points gives 1 + 2 + 1 + 1 = 5.
std::string RTFGraphics::CreateSegmentInfo(const std::vector<int>& subPathPoints, bool closed) {
  std::string entries;
  int count = 0;
  for (int n : subPathPoints) {
    if (n < 1) continue;
    entries += "16384;";
    ++count;
    for (int i = 1; i < n; ++i) entries += "45824;1;";
    count += 2 * (n - 1);
    if (closed) {
      entries += "45824;24577;";
      count += 2;
    }
  }
  // An open path gets this entry once, after the last sub-path, not once for each of them.
  if (!closed) {
    entries += "45824;";
    ++count;
  }
  entries += "32768";
  ++count;
  return "\n{\\sp{\\sn pSegmentInfo}{\\sv 2;" + std::to_string(count) + ";" + entries + "}}";
}

std::string RTFGraphics::CreateVertices(const std::vector<CPoint>& points) {
  // The number ahead of the list must equal the pairs that follow: (0, 0) and (10, 5) give
  // 8;2;(0,0);(200,100);
  std::string text = "8;" + std::to_string(points.size()) + ";";
  for (const CPoint& p : points) text += "(" + Twips(p.x) + "," + Twips(p.y) + ");";
  return text;
}

std::string RTFGraphics::CreateLineVertices(const CPoint& start, const CPoint& end, const CPathObject& path) {
  return CreateVertices({Relative(path, start), Relative(path, end)});
}

std::string RTFGraphics::CreateIntProperty(const std::string& name, long long value) {
  return "\n{\\sp{\\sn " + name + "}{\\sv " + std::to_string(value) + "}}";
}

std::string RTFGraphics::CreateStringProperty(const std::string& name, const std::string& value) {
  // Name and value go in as they are, so they must already be valid RTF text with balanced braces.
  return "\n{\\sp{\\sn " + name + "}{\\sv " + value + "}}";
}

std::string RTFGraphics::WriteTextBoxShape(const std::string& content, bool rotate, int angle, int z, float left,
                                           float top, float right, float bottom) {
  // The frame is 3 points wider and 6 points taller than the given box, while the line height
  // below is taken from the box itself.
  const std::string frame = CreateShapeFrame(NextId(), z, left, top, right + 3, bottom + 6);
  std::string properties = CreateTextBoxProperties(rotate, angle, bottom - top);
  // The properties end with the brace that closes the \shptxt group, so inserting before the last
  // character puts the content inside the text box. Anything added to CreateTextBoxProperties must
  // keep that brace last.
  properties.insert(properties.size() - 1, content);
  return "\n{\\shp{\\*\\shpinst" + frame + properties + "}}\n";
}

std::string RTFGraphics::CreateTextBoxProperties(bool rotate, int angle, float height) {
  std::string text = CreateIntProperty("shapeType", 1) + CreateIntProperty("lTxid", NextId()) +
                     CreateIntProperty("fFilled", 0) + CreateIntProperty("fLine", 0) +
                     CreateIntProperty("dxTextLeft", 0) + CreateIntProperty("dyTextTop", 0) +
                     CreateIntProperty("dxTextRight", 0) + CreateIntProperty("dyTextBottom", 0) +
                     CreateIntProperty("fBehindDocument", 1);
  // An angle of 90 selects flow 2 and 270 selects flow 3. For 0 or an angle outside 1 to 360 the
  // property is left out and the text stays horizontal.
  if (rotate) {
    if (angle >= 1 && angle <= 180) text += CreateIntProperty("txflTextFlow", 2);
    else if (angle >= 181 && angle <= 360) text += CreateIntProperty("txflTextFlow", 3);
  }
  // A positive \sl with \slmult0 is a minimum, so the line is at least as high as the box and
  // taller text can still enlarge it. The blank before the final brace ends \itap0 ahead of the
  // inserted content.
  return text + "\n{\\shptxt\\pard\\plain\\ql\\li0\\ri0\\widctlpar\\slmult0\\sl" + Twips(height) +
         "\\pvpara\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 }";
}
