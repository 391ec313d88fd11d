// Pictures as hexadecimal JPEG data, vector paths as freeform shapes, and text-box shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

#include "RtfLib/RTFConvert/RTFGraphics.h"
#include "RtfLib/RTFConvert/RTFImage.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

using namespace rtftest;

namespace {

// The values of every "pSegmentInfo" property of the text, in order.
std::vector<std::string> SegmentInfos(const std::string& text) {
  // A value is read up to the next closing brace, which works because these values hold only
  // numbers and semicolons.
  std::vector<std::string> infos;
  const std::string key = "{\\sn pSegmentInfo}{\\sv ";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t start = at + key.size();
    infos.push_back(text.substr(start, text.find('}', start) - start));
  }
  return infos;
}

// The vertex counts of every "pVerticies" property, in order.
std::vector<int> VertexCounts(const std::string& text) {
  std::vector<int> counts;
  const std::string key = "{\\sn pVerticies}{\\sv 8;";
  // The key ends just before the count, and stoi stops at the first character that is not a digit:
  // "61;(0,0)" gives 61.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    counts.push_back(std::stoi(text.substr(at + key.size())));
  return counts;
}

// The number of entries a segment-info value declares and the number it holds.
std::pair<int, int> EntryCounts(const std::string& info) {
  const int declared = std::stoi(info.substr(2));
  // The two leading numbers account for two semicolons and the last entry has none after it, hence
  // one less than the semicolons. "2;5;16384;45824;1;45824;32768" has six of them and declares 5
  // entries.
  return {declared, static_cast<int>(CountOf(info, ";")) - 1};
}

// The control points sit on the other two corners of the box spanned by the ends. From (0,0) to
// (30,30) they are (0,30) and (30,0), so the curve leaves the straight line between its ends.
nsPDFData::CLineObject* Curve(float x0, float y0, float x1, float y1) {
  nsPDFData::CLineObject* s = Segment(x0, y0, x1, y1);
  s->m_bCurve = true;
  s->m_ptCtrl1 = {x0, y1};
  s->m_ptCtrl2 = {x1, y0};
  return s;
}

}  // namespace

TEST(RtfPictures, PictureGroupWithGoalSizeAndHexData) {
  // The data begins with FF D8 FF, the start of a JPEG file, and the length is given explicitly.
  // The goal size is in twips, 20 to a point: 100 by 50 points gives 2000 by 1000. The picture's
  // position does not appear in the group.
  std::unique_ptr<nsPDFData::CImageObject> image(Picture(Rect(10, 20, 100, 50), std::string("\xFF\xD8\xFF\xE0\x01\x7f", 6)));
  EXPECT_EQ(RTFImage::WritePicture(*image),
            "{\\*\\shppict{\\pict{\\*\\picprop\n{\\sp{\\sn shapeType}{\\sv 75}}\n{\\sp{\\sn fFlipH}{\\sv 0}}"
            "\n{\\sp{\\sn fFlipV}{\\sv 0}}\n{\\sp{\\sn pibFlags}{\\sv 2}}\n{\\sp{\\sn fLine}{\\sv 0}}}"
            "\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picwgoal2000\\pichgoal1000\\jpegblip\n"
            "ffd8ffe0017f}{\\par}\\pard \\ql \\li0\\ri0\\nowidctlpar\\faauto\\rin0\\lin0\\itap0 {\\par}}");
  // Bytes that are not a JPEG file (or none) give no picture.
  std::unique_ptr<nsPDFData::CImageObject> raw(Picture(Rect(0, 0, 10, 10), std::string("\x10\x20\x30", 3)));
  EXPECT_EQ(RTFImage::WritePicture(*raw), "");
  std::unique_ptr<nsPDFData::CImageObject> empty(Picture(Rect(0, 0, 10, 10), std::string()));
  EXPECT_EQ(RTFImage::WritePicture(*empty), "");
  // A null pointer is accepted together with a length of zero.
  EXPECT_EQ(RTFImage::ToHex(nullptr, 0), "");
}

TEST(RtfShapes, OpenPathOfStraightSegmentsGivesOneShapePerSegment) {
  RTFGraphics g;
  std::unique_ptr<nsPDFData::CPathObject> path(
      Path(Rect(10, 10, 100, 20), {Segment(10, 10, 110, 10), Segment(110, 10, 110, 30)}, false));
  // Only the first segment gets this width. Line widths are written in EMU, 12700 to a point, so
  // 0.5 gives the 6350 expected below.
  path->m_vecLines[0]->m_fWidth = 0.5f;
  const std::string text = g.WriteGraphics({path.get()});
  EXPECT_EQ(CountOf(text, "{\\shp "), 2u);
  EXPECT_EQ(SegmentInfos(text), (std::vector<std::string>{"2;5;16384;45824;1;45824;32768", "2;5;16384;45824;1;45824;32768"}));
  // Vertices are twips relative to the path's rectangle: (10,10) becomes (0,0) and (110,10)
  // becomes (2000,0).
  EXPECT_NE(text.find("{\\sn pVerticies}{\\sv 8;2;(0,0);(2000,0);}"), std::string::npos);
  EXPECT_NE(text.find("{\\sn lineWidth}{\\sv 6350}"), std::string::npos);
  // The geometry box is that of the whole path, 100 by 20 points, although the first segment alone
  // has no height.
  EXPECT_NE(text.find("{\\sn geoRight}{\\sv 2000}}\n{\\sp{\\sn geoBottom}{\\sv 400}}"), std::string::npos);
  EXPECT_EQ(CountOf(text, "{\\sn shapeType}{\\sv 0}}"), 2u) << "freeforms, not rectangles";
  EXPECT_NE(text.find("\\shpleft200\\shptop200\\shpright2200\\shpbottom600\n\\shpfhdr0\\shpwr3\\shpwrk0\\shpfblwtxt1\\shplid1\\shpz0\n"
                      "\\shpbxpage\\shpbypage  "),
            std::string::npos);
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

// A closed outline keeps its corners: the start point, and for every segment 19 points inside it
// and its end point.
TEST(RtfShapes, FilledTriangleIsOneClosedShapeWithItsCorners) {
  RTFGraphics g;
  std::unique_ptr<nsPDFData::CPathObject> path(
      Path(Rect(0, 0, 100, 100), {Segment(0, 0, 100, 0), Segment(100, 0, 50, 100), Segment(50, 100, 0, 0)}, true));
  path->m_fillColor = {255, 0, 128, 255};
  const std::string text = g.WriteGraphics({path.get()});
  EXPECT_EQ(CountOf(text, "{\\shp "), 1u);
  // The start point plus 20 vertices for each of three segments: 1 + 3 * 20 = 61.
  EXPECT_EQ(VertexCounts(text), std::vector<int>{61});
  const std::vector<std::string> infos = SegmentInfos(text);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].substr(0, 6), "2;124;");
  EXPECT_EQ(EntryCounts(infos[0]).first, EntryCounts(infos[0]).second);
  // The last 17 characters are exactly these three entries. The 24577 before the final one is what
  // sets a closed outline apart from an open one, which ends in "45824;32768".
  EXPECT_EQ(infos[0].substr(infos[0].size() - 17), "45824;24577;32768");
  EXPECT_NE(text.find("{\\sv 8;61;(0,0);"), std::string::npos) << "the first corner comes first";
  EXPECT_NE(text.find("(2000,0);"), std::string::npos) << "second corner";
  // Red is the lowest byte and blue the third, so {255, 0, 128} is written as 255 + 128 * 65536 =
  // 8388863.
  EXPECT_NE(text.find("{\\sn fFilled}{\\sv 1}}\n{\\sp{\\sn fillColor}{\\sv " + std::to_string(255 + 128 * 65536) + "}}"),
            std::string::npos);
  EXPECT_NE(text.find("\\shpz2\n"), std::string::npos) << "z is the segment count less one";
}

TEST(RtfShapes, FilledOpenOutlineAndUnstrokedPaths) {
  RTFGraphics g;
  // The last segment stops at (10,50) and does not return to (0,0). The fill still joins the three
  // segments into one shape, but the outline is not closed, so 24577 must be missing from its end.
  std::unique_ptr<nsPDFData::CPathObject> filled(
      Path(Rect(0, 0, 50, 50), {Segment(0, 0, 50, 0), Segment(50, 0, 50, 50), Segment(50, 50, 10, 50)}, true));
  std::string text = g.WriteGraphics({filled.get()});
  EXPECT_EQ(CountOf(text, "{\\shp "), 1u);
  EXPECT_EQ(SegmentInfos(text)[0].substr(SegmentInfos(text)[0].size() - 11), "45824;32768");
  EXPECT_NE(text.find("{\\sn fFilled}{\\sv 1}}"), std::string::npos);

  // The false passed to Segment turns its stroke off; with no fill either, the shape is still
  // written, with both flags 0.
  std::unique_ptr<nsPDFData::CPathObject> bare(Path(Rect(0, 0, 50, 50), {Segment(0, 0, 50, 50, false)}, false));
  text = g.WriteGraphics({bare.get()});
  EXPECT_NE(text.find("{\\sn fFilled}{\\sv 0}}\n{\\sp{\\sn fLine}{\\sv 0}}\n{\\sp{\\sn lineType}{\\sv 0}}\n{\\sp{\\sn lineColor}{\\sv 0}}"),
            std::string::npos);
}

// Each run of curves is one shape of its own points only.
TEST(RtfShapes, CurveRunsDoNotRepeatEarlierCurves) {
  RTFGraphics g;
  std::unique_ptr<nsPDFData::CPathObject> path(
      Path(Rect(0, 0, 100, 100), {Curve(0, 0, 30, 30), Segment(30, 30, 60, 30), Curve(60, 30, 100, 100)}, false));
  const std::string text = g.WriteGraphics({path.get()});
  EXPECT_EQ(CountOf(text, "{\\shp "), 3u);
  // A curve has its start point and 20 more, a straight segment just its two ends, and the shapes
  // follow the order of the path.
  EXPECT_EQ(VertexCounts(text), (std::vector<int>{21, 2, 21}));
  // Two joined curves form one run.
  std::unique_ptr<nsPDFData::CPathObject> joined(
      Path(Rect(0, 0, 100, 100), {Curve(0, 0, 30, 30), Curve(30, 30, 60, 0)}, false));
  // The point where the curves meet is counted once: 1 + 2 * 20 = 41.
  EXPECT_EQ(VertexCounts(g.WriteGraphics({joined.get()})), std::vector<int>{41});
}

// Two separate rectangles in one path (a frame): two sub-paths, each starting with a move.
TEST(RtfShapes, SubPathsStartWithAMove) {
  RTFGraphics g;
  // The fifth segment starts at (10,10) while the fourth ends at (0,0); this gap is what begins
  // the second sub-path.
  std::unique_ptr<nsPDFData::CPathObject> frame(Path(
      Rect(0, 0, 100, 100),
      {Segment(0, 0, 100, 0), Segment(100, 0, 100, 100), Segment(100, 100, 0, 100), Segment(0, 100, 0, 0),
       Segment(10, 10, 90, 10), Segment(90, 10, 90, 90), Segment(90, 90, 10, 90), Segment(10, 90, 10, 10)},
      true));
  const std::string text = g.WriteGraphics({frame.get()});
  const std::string info = SegmentInfos(text).at(0);
  // The semicolons on both sides make the search match a whole entry. The first move qualifies
  // too, since it follows the entry count.
  EXPECT_EQ(CountOf(info, ";16384;"), 2u);
  EXPECT_EQ(CountOf(info, "24577"), 2u);
  EXPECT_EQ(EntryCounts(info).first, EntryCounts(info).second);
  // Each rectangle has 1 + 4 * 20 = 81 vertices, and both lie in one shape's list.
  EXPECT_EQ(VertexCounts(text), std::vector<int>{2 * 81});
}

TEST(RtfShapes, TextBoxShapes) {
  RTFGraphics g;
  const std::string box = g.WriteTextBoxShape("CONTENT", false, 0, 4, 10, 20, 110, 70);
  // Searching backwards from position 0 makes this a test of how the text begins. The left and top
  // edges are plain twips, while the right edge is 60 twips beyond 110 points (2200) and the
  // bottom 120 beyond 70 points (1400).
  EXPECT_EQ(box.rfind("\n{\\shp{\\*\\shpinst\\shpleft200\\shptop400\\shpright2260\\shpbottom1520\n", 0), 0u);
  EXPECT_NE(box.find("\\shpz4\n"), std::string::npos);
  // The line height comes from the box as passed in, (70 - 20) * 20 = 1000, without the extra 120
  // twips.
  EXPECT_NE(box.find("\\sl1000\\pvpara\\aspalpha\\aspnum\\faauto\\adjustright\\rin0\\lin0\\itap0 CONTENT}}}\n"), std::string::npos);
  EXPECT_EQ(box.find("txflTextFlow"), std::string::npos);
  EXPECT_NE(g.WriteTextBoxShape("", true, 90, 0, 0, 0, 10, 10).find("{\\sn txflTextFlow}{\\sv 2}}"), std::string::npos);
  EXPECT_NE(g.WriteTextBoxShape("", true, 270, 0, 0, 0, 10, 10).find("{\\sn txflTextFlow}{\\sv 3}}"), std::string::npos);
  EXPECT_EQ(g.WriteTextBoxShape("", true, 0, 0, 0, 0, 10, 10).find("txflTextFlow"), std::string::npos);
  EXPECT_EQ(CheckRtfSyntax(box), "");

  // Shape and text ids are numbered through the document, never repeated.
  std::set<std::string> ids;
  // All three boxes come from the same RTFGraphics, since the numbering continues within that
  // object.
  const std::string all = box + g.WriteTextBoxShape("", false, 0, 0, 0, 0, 1, 1) + g.WriteTextBoxShape("", false, 0, 0, 0, 0, 1, 1);
  for (const std::string key : {"\\shplid", "{\\sn lTxid}{\\sv "})
    for (size_t at = all.find(key); at != std::string::npos; at = all.find(key, at + 1))
      EXPECT_TRUE(ids.insert(std::to_string(std::stoi(all.substr(at + key.size())))).second) << all.substr(at, 30);
  // Three boxes with two ids each. Both kinds go into one set, so a shape id may not equal a text
  // id either.
  EXPECT_EQ(ids.size(), 6u);
}

TEST(RtfShapes, ColourIntegers) {
  EXPECT_EQ(RTFGraphics::ColorInteger({1, 2, 3, 255}), 1 + 2 * 256 + 3 * 65536);
  EXPECT_EQ(RTFGraphics::ColorInteger({255, 255, 255, 255}), 16777215);
  // Components are limited to 0..255 before they are combined: -3 becomes 0, 400 becomes 255 and a
  // non-number 0, which leaves only the green byte.
  EXPECT_EQ(RTFGraphics::ColorInteger({-3, 400, std::nan(""), 255}), 255 * 256);
}
