// The PowerPoint writer's slide objects: freeform shapes, pictures, text boxes, rotated floating
// boxes and tables.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "support/FakeMeasure.h"
#include "support/TestDirs.h"
#include "tests/pptx/PptxTestSupport.h"

using docxtest::Block;
using docxtest::Cell;
using docxtest::Group;
using docxtest::Line;
using docxtest::Path;
using docxtest::Segment;
using docxtest::Word;
using nsPDFData::CLineObject;
using nsPDFData::CLogicTable;
using nsPDFData::CTextLine;
using docxtest::Rect;
using pptxtest::Attr;
using pptxtest::Find;
using pptxtest::ParseFragment;
using pptxtest::Values;

namespace {

// A cubic segment from (x0, y0) to (x1, y1) with the given control points.
CLineObject* Curve(float x0, float y0, float cx1, float cy1, float cx2, float cy2, float x1, float y1) {
  CLineObject* s = Segment(x0, y0, x1, y1);
  s->m_ptCtrl1 = {cx1, cy1};
  s->m_ptCtrl2 = {cx2, cy2};
  s->m_bCurve = true;
  return s;
}

std::vector<std::string> Names(const pugi::xml_node& parent) {
  std::vector<std::string> names;
  for (pugi::xml_node n : parent.children())
    if (n.type() == pugi::node_element) names.push_back(n.name());
  return names;
}

class PptxObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { CConvertContext::GetInstance()->pcal = brisktest::FakeGetWidthOfString; }
  void TearDown() override { CConvertContext::GetInstance()->pcal = nullptr; }

  pugi::xml_node Shape(const nsPDFData::CPathObject& path, pugi::xml_document& doc) {
    CPptxRelList rels;
    const std::wstring xml = m_writer.WriteShape(path, 5, rels);
    EXPECT_TRUE(rels.empty());
    EXPECT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
    return Find(doc, "//p:sp");
  }

  CPptxWriter m_writer;
};

}  // namespace

TEST_F(PptxObjectsTest, ClosedPathsGetAFillAndOpenOnesDoNot) {
  // A filled triangle that closes exactly.
  std::unique_ptr<nsPDFData::CPathObject> triangle(
      Path(Rect(10, 20, 20, 10), {Segment(10, 30, 20, 20), Segment(20, 20, 30, 30), Segment(30, 30, 10, 30)}, true));
  triangle->m_fillColor = {255, 128, 0, 255};
  pugi::xml_document doc;
  const pugi::xml_node sp = Shape(*triangle, doc);
  EXPECT_EQ(Attr(sp.select_node(".//p:cNvPr").node(), "id"), "5");
  EXPECT_EQ(Attr(sp.select_node(".//p:cNvPr").node(), "name"), "Freeform 5");
  EXPECT_EQ(Names(sp.child("p:spPr")), (std::vector<std::string>{"a:xfrm", "a:custGeom", "a:solidFill", "a:ln", "a:effectLst"}));
  EXPECT_EQ(Attr(Find(doc, "//p:spPr/a:solidFill/a:srgbClr"), "val"), "ff8000");
  EXPECT_EQ(Attr(Find(doc, "//p:spPr/a:solidFill/a:srgbClr/a:alpha"), "val"), "100000");
  EXPECT_TRUE(Find(doc, "//a:path/a:close"));
  EXPECT_EQ(Attr(Find(doc, "//a:xfrm/a:off"), "x"), "127000");
  EXPECT_EQ(Attr(Find(doc, "//a:xfrm/a:ext"), "cx"), "254000");
  // n segments give n + 1 guide pairs and connection sites, numbered from 0.
  EXPECT_EQ(doc.select_nodes("//a:gdLst/a:gd").size(), 8u);
  EXPECT_EQ(doc.select_nodes("//a:cxnLst/a:cxn").size(), 4u);
  EXPECT_EQ(Attr(Find(doc, "//a:gd[@name='connsiteX1']"), "fmla"), "*/ 127000 w 254000");
  EXPECT_EQ(Attr(Find(doc, "//a:gd[@name='connsiteY1']"), "fmla"), "*/ 0 h 127000");
  EXPECT_EQ(Names(Find(doc, "//a:path")), (std::vector<std::string>{"a:moveTo", "a:lnTo", "a:lnTo", "a:lnTo", "a:close"}));

  // Not filled: the fill is there but transparent.
  triangle->m_bFilled = false;
  triangle->m_fillColor.m_dAlpha = 0;
  pugi::xml_document unfilled;
  Shape(*triangle, unfilled);
  EXPECT_EQ(Attr(Find(unfilled, "//p:spPr/a:solidFill/a:srgbClr/a:alpha"), "val"), "0");

  // Two segments never close, even when the second ends where the first starts.
  std::unique_ptr<nsPDFData::CPathObject> there(Path(Rect(0, 0, 10, 10), {Segment(0, 0, 10, 10), Segment(10, 10, 0, 0)}, true));
  pugi::xml_document open;
  Shape(*there, open);
  EXPECT_FALSE(Find(open, "//a:close"));
  EXPECT_FALSE(Find(open, "//p:spPr/a:solidFill"));
}

TEST_F(PptxObjectsTest, OutlineComesFromTheFirstSegment) {
  const std::pair<int, const char*> dashes[] = {{0, ""}, {1, "lgDash"}, {2, "dash"}, {3, "lgDashDot"}, {4, "dashDot"}, {9, ""}};
  for (const auto& [dash, name] : dashes) {
    CLineObject* first = Segment(0, 0, 10, 0, true, dash);
    first->m_color = {0, 0, 255, 255};
    first->m_fWidth = 2;
    CLineObject* second = Segment(10, 0, 10, 10, true, 1);
    second->m_fWidth = 9;
    std::unique_ptr<nsPDFData::CPathObject> path(Path(Rect(0, 0, 10, 10), {first, second}));
    pugi::xml_document doc;
    Shape(*path, doc);
    EXPECT_EQ(Attr(Find(doc, "//a:ln"), "w"), "25400");
    EXPECT_EQ(Attr(Find(doc, "//a:ln/a:solidFill/a:srgbClr"), "val"), "0000ff");
    EXPECT_EQ(Attr(Find(doc, "//a:ln/a:prstDash"), "val"), std::string(name)) << dash;
  }
  // A path whose first segment is not stroked still has an outline, fully transparent; an absurd
  // width falls back to three quarters of a point.
  CLineObject* hidden = Segment(0, 0, 10, 0, false);
  hidden->m_color = {10, 20, 30, 0};
  hidden->m_fWidth = 2000;
  std::unique_ptr<nsPDFData::CPathObject> path(Path(Rect(0, 0, 10, 10), {hidden}));
  pugi::xml_document doc;
  Shape(*path, doc);
  EXPECT_EQ(Attr(Find(doc, "//a:ln"), "w"), "9525");
  EXPECT_EQ(Attr(Find(doc, "//a:ln//a:alpha"), "val"), "0");
}

TEST_F(PptxObjectsTest, SegmentsBecomeLinesCurvesAndSubPaths) {
  // Control points at the start: a line; control points at the end: still a curve.
  std::unique_ptr<nsPDFData::CPathObject> mixed(
      Path(Rect(0, 0, 20, 20), {Segment(0, 0, 10, 0), Curve(10, 0, 10, 10, 10, 10, 10, 10),
                                // A segment that does not start where the last one ended starts a
                                // sub-path of its own instead of drawing a line across.
                                Segment(15, 15, 20, 20)}));
  pugi::xml_document doc;
  Shape(*mixed, doc);
  EXPECT_EQ(Names(Find(doc, "//a:path")), (std::vector<std::string>{"a:moveTo", "a:lnTo", "a:cubicBezTo", "a:moveTo", "a:lnTo"}));
  EXPECT_EQ(Values(doc, "//a:cubicBezTo/a:pt", "x"), (std::vector<std::string>{"127000", "127000", "127000"}));
  EXPECT_EQ(Values(doc, "//a:moveTo/a:pt", "x"), (std::vector<std::string>{"0", "190500"}));

  // A horizontal rule has no height: its extent and guides keep one EMU, never a division by zero.
  std::unique_ptr<nsPDFData::CPathObject> rule(Path(Rect(5, 40, 100, 0), {Segment(5, 40, 105, 40)}));
  pugi::xml_document ruleDoc;
  Shape(*rule, ruleDoc);
  EXPECT_EQ(Attr(Find(ruleDoc, "//a:xfrm/a:ext"), "cy"), "1");
  EXPECT_EQ(Attr(Find(ruleDoc, "//a:path"), "h"), "1");
  EXPECT_EQ(Attr(Find(ruleDoc, "//a:gd[@name='connsiteY0']"), "fmla"), "*/ 0 h 1");

  // A path without segments writes nothing.
  nsPDFData::CPathObject empty;
  CPptxRelList rels;
  EXPECT_TRUE(m_writer.WriteShape(empty, 2, rels).empty());
}

TEST_F(PptxObjectsTest, PicturesWriteTheirMediaAndRelationships) {
  brisktest::TempDir dir;
  ASSERT_TRUE(m_writer.StartDocument(1, (dir / "p.pptx").wstring(), docxtest::ResourceFolder(), dir.path().wstring(), nullptr));
  const std::string jpeg = docxtest::JpegBytes();
  std::unique_ptr<nsPDFData::CImageObject> picture(docxtest::Picture(Rect(10, 20, 30, 40), jpeg));
  picture->m_iLinkType = 3;
  picture->m_strLink = L"3";
  CPptxRelList rels{{kPptxRelImage, L"1image"}, {kPptxRelWeb, L"x.org"}};
  const std::wstring xml = m_writer.WritePicture(*picture, 7, 3, rels);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
  EXPECT_EQ(Attr(Find(doc, "//p:cNvPr"), "name"), "Picture 7");
  EXPECT_EQ(Attr(Find(doc, "//p:cNvPr/a:hlinkClick"), "r:id"), "rId4");
  EXPECT_EQ(Attr(Find(doc, "//p:cNvPr/a:hlinkClick"), "action"), "ppaction://hlinksldjump");
  EXPECT_EQ(Attr(Find(doc, "//a:blip"), "r:embed"), "rId5");
  EXPECT_EQ(Attr(Find(doc, "//a:xfrm/a:ext"), "cy"), "508000");
  ASSERT_EQ(rels.size(), 4u);
  EXPECT_EQ(rels[2], (std::pair<uint64_t, std::wstring>{kPptxRelSlide, L"3"}));
  EXPECT_EQ(rels[3], (std::pair<uint64_t, std::wstring>{kPptxRelImage, L"3image"}));
  EXPECT_EQ(brisktest::ReadFileBytes(dir.path() / "BriskPDFTempDir/ppt/media/3image.jpeg"), jpeg);

  // Raw pixels (no JPEG encoding) or no data at all: no element, no relationship, no media file.
  std::unique_ptr<nsPDFData::CImageObject> raw(docxtest::Picture(Rect(0, 0, 5, 5), std::string(75, '\x10')));
  nsPDFData::CImageObject none;
  EXPECT_TRUE(m_writer.WritePicture(*raw, 8, 4, rels).empty());
  EXPECT_TRUE(m_writer.WritePicture(none, 8, 4, rels).empty());
  EXPECT_EQ(rels.size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "BriskPDFTempDir/ppt/media/4image.jpeg"));
}

TEST_F(PptxObjectsTest, TextBoxesGrowAndTurnWithTheirAngle) {
  // A floating block at (100, 200), 50 x 20 points.
  struct Case {
    int angle;
    float x, y, cx, cy;
    const char* rot;  // empty: no attribute
  } cases[] = {
      {0, 100, 200, 60, 20, ""},          {90, 120, 180, 30, 50, "16200000"}, {89, 120, 180, 30, 50, "16200000"},
      {270, 120, 180, 20, 60, "5400000"}, {180, 90, 200, 60, 20, "10800000"}, {92, 100, 200, 60, 20, "16080000"},
  };
  for (const Case& c : cases) {
    nsPDFData::CTextBoxItem item;
    std::unique_ptr<CTextLine> block(Block(Rect(100, 200, 50, 20), {Group({Line({Word(L"turned", 0)})})}));
    item.m_pText = block.get();
    item.m_iAngle = c.angle;
    CPptxRelList rels;
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(m_writer.WriteFloatingObject(item, 4, rels), doc));
    const pugi::xml_node xfrm = Find(doc, "//p:spPr/a:xfrm");
    EXPECT_EQ(Attr(xfrm, "rot"), c.rot) << c.angle;
    EXPECT_EQ(Attr(xfrm.child("a:off"), "x"), docxtest::Narrow(PointsToEmuText(c.x))) << c.angle;
    EXPECT_EQ(Attr(xfrm.child("a:off"), "y"), docxtest::Narrow(PointsToEmuText(c.y))) << c.angle;
    EXPECT_EQ(Attr(xfrm.child("a:ext"), "cx"), docxtest::Narrow(PointsToEmuText(c.cx))) << c.angle;
    EXPECT_EQ(Attr(xfrm.child("a:ext"), "cy"), docxtest::Narrow(PointsToEmuText(c.cy))) << c.angle;
    EXPECT_EQ(Attr(Find(doc, "//p:cNvPr"), "name"), "TextBox 4");
    EXPECT_EQ(Attr(Find(doc, "//p:cNvSpPr"), "txBox"), "1");
    EXPECT_TRUE(Find(doc, "//a:bodyPr/a:spAutoFit"));
    item.m_pText = nullptr;
  }

  // A flow block of one paragraph of one line is 10 points wider than its frame, any other 1 point.
  CPptxRelList rels;
  std::unique_ptr<CTextLine> one(Block(Rect(0, 0, 100, 20), {Group({Line({Word(L"a", 0)})})}));
  std::unique_ptr<CTextLine> two(Block(Rect(0, 0, 100, 20), {Group({Line({Word(L"a", 0)}), Line({Word(L"b", 0)})})}));
  std::unique_ptr<CTextLine> twoParagraphs(Block(Rect(0, 0, 100, 20), {Group({Line({Word(L"a", 0)})}), Group({Line({Word(L"b", 0)})})}));
  std::unique_ptr<CTextLine> nothing(Block(Rect(0, 0, 100, 20), {}));
  const std::pair<CTextLine*, float> widths[] = {{one.get(), 110}, {two.get(), 101}, {twoParagraphs.get(), 101}, {nothing.get(), 101}};
  for (const auto& [block, width] : widths) {
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(m_writer.WriteTextBox(block->m_layout, block, 2, rels, false, 0), doc));
    EXPECT_EQ(Attr(Find(doc, "//a:ext"), "cx"), docxtest::Narrow(PointsToEmuText(width)));
    // Every text body holds a paragraph, even an empty block's.
    EXPECT_GE(doc.select_nodes("//p:txBody/a:p").size(), 1u);
  }
}

TEST_F(PptxObjectsTest, TablesSpellOutGridRowsMergesBordersAndFills) {
  nsPDFData::CLogicUnitCell* merged = Cell(1, 1, 2, 2, L"all");
  merged->m_leftBorderColor = {0, 0, 0, 255};
  merged->m_fLeftBorderWidth = 0.75f;
  merged->m_nLeftBorderStyle = 1;
  merged->m_rightBorderColor = {255, 0, 0, 255};
  merged->m_topBorderColor.m_dAlpha = 0;  // no top line
  merged->m_fillColor = {225, 240, 240, 255};
  std::unique_ptr<CLogicTable> table(docxtest::Table({100, 120, 150}, {50, 110, 200}, {merged}));
  CPptxRelList rels;
  pugi::xml_document doc;
  const std::wstring xml = m_writer.WriteTextBox(table->m_layout, table.get(), 9, rels, true, 0);
  ASSERT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
  EXPECT_NE(xml.find(L"</a:tr >"), std::wstring::npos);
  EXPECT_NE(xml.find(L"</a:tcPr >"), std::wstring::npos);
  EXPECT_EQ(Attr(Find(doc, "//p:graphicFrame/p:nvGraphicFramePr/p:cNvPr"), "id"), "9");
  EXPECT_EQ(Attr(Find(doc, "//p:graphicFrame/p:nvGraphicFramePr/p:cNvPr"), "name"), "object 9");
  EXPECT_EQ(std::string(Find(doc, "//a:tableStyleId").text().get()), "{2D5ABB26-0587-4C30-8999-92F81FD0307C}");
  EXPECT_EQ(Values(doc, "//a:gridCol", "w"), (std::vector<std::string>{"762000", "1143000"}));
  // The merged cell with text starts in the first row: an empty lead row 1.2 points high goes
  // first and the frame starts that much higher, so every row keeps the page's place.
  EXPECT_EQ(Values(doc, "//a:tr", "h"), (std::vector<std::string>{"15240", "254000", "381000"}));
  EXPECT_EQ(Attr(Find(doc, "//p:xfrm/a:off"), "y"), "1254760");
  EXPECT_EQ(Attr(Find(doc, "//p:xfrm/a:ext"), "cy"), "650240");
  const auto lead = doc.select_nodes("//a:tr[1]/a:tc");
  ASSERT_EQ(lead.size(), 2u);
  for (const auto& tc : lead) {
    EXPECT_EQ(Names(tc.node().child("a:tcPr")), (std::vector<std::string>{"a:noFill"}));
    EXPECT_FALSE(tc.node().select_node(".//a:t"));
  }
  const auto cells = doc.select_nodes("//a:tr[position() > 1]/a:tc");
  ASSERT_EQ(cells.size(), 4u);
  auto attrs = [](const pugi::xml_node& tc) {
    std::string s;
    for (pugi::xml_attribute a : tc.attributes()) s += std::string(a.name()) + "=" + a.value() + " ";
    return s;
  };
  EXPECT_EQ(attrs(cells[0].node()), "rowSpan=2 gridSpan=2 ");
  EXPECT_EQ(attrs(cells[1].node()), "rowSpan=2 hMerge=1 ");
  EXPECT_EQ(attrs(cells[2].node()), "vMerge=1 gridSpan=2 ");
  EXPECT_EQ(attrs(cells[3].node()), "vMerge=1 hMerge=1 ");
  EXPECT_NE(std::string(cells[0].node().select_node(".//a:t").node().text().get()).find("all"), std::string::npos);
  for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(cells[i].node().select_node(".//a:t")) << i;
  for (const auto& tc : cells) {
    const pugi::xml_node pr = tc.node().child("a:tcPr");
    EXPECT_EQ(Attr(pr, "marL"), "0");
    EXPECT_EQ(Names(pr), (std::vector<std::string>{"a:lnL", "a:lnR", "a:lnB", "a:solidFill"}));
    EXPECT_EQ(Attr(pr.child("a:lnL"), "w"), "9525");
    EXPECT_EQ(Attr(pr.select_node("a:lnL/a:solidFill/a:srgbClr").node(), "val"), "000000");
    EXPECT_EQ(Attr(pr.child("a:lnL").child("a:prstDash"), "val"), "sysDash");
    EXPECT_EQ(Attr(pr.select_node("a:lnR/a:solidFill/a:srgbClr").node(), "val"), "FF0000");
    EXPECT_EQ(Attr(pr.select_node("a:solidFill/a:srgbClr").node(), "val"), "E1F0F0");
  }
}

TEST_F(PptxObjectsTest, NoLeadRowUnlessACellWithTextRunsDownFromTheFirstRow) {
  // Merged cells lower down, single-row cells and an empty merged cell leave the grid as it is.
  for (auto make : std::vector<std::function<nsPDFData::CLogicUnitCell*()>>{
           [] { return Cell(2, 1, 3, 1, L"low"); }, [] { return Cell(1, 1, 1, 2, L"wide"); },
           [] { return Cell(1, 1, 3, 1); }}) {
    std::unique_ptr<CLogicTable> table(docxtest::Table({100, 120, 150, 160}, {50, 110, 200}, {make()}));
    CPptxRelList rels;
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(m_writer.WriteTextBox(table->m_layout, table.get(), 3, rels, true, 0), doc));
    EXPECT_EQ(Values(doc, "//a:tr", "h"), (std::vector<std::string>{"254000", "381000", "127000"}));
    EXPECT_EQ(Attr(Find(doc, "//p:xfrm/a:off"), "y"), "1270000");
  }
}

TEST_F(PptxObjectsTest, TableCellsWithoutFillAreUnfilledAndEmptyCellsGetTheFixedParagraph) {
  CPptxTableWriter writer(1, 3);
  nsPDFData::CColor white{230, 230, 230, 255}, none{0, 0, 0, 0}, grey{128, 128, 128, 255};
  EXPECT_EQ(writer.WriteCellFill(white), L"<a:noFill />");
  EXPECT_EQ(writer.WriteCellFill(none), L"<a:noFill />");
  EXPECT_EQ(writer.WriteCellFill(grey), L"<a:solidFill><a:srgbClr val=\"808080\" /></a:solidFill>");
  EXPECT_TRUE(writer.WriteBorderLine(L"a:lnT", 0, 1, none).empty());

  nsPDFData::CLogicUnitCell* empty = Cell(1, 1, 1, 1);
  std::unique_ptr<CLogicTable> table(docxtest::Table({0, 10}, {0, 10}, {empty}));
  CPptxRelList rels;
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteTextBox(table->m_layout, table.get(), 2, rels, true, 0), doc));
  // One point high, so that a low row keeps its height.
  EXPECT_EQ(Attr(Find(doc, "//a:tc//a:rPr"), "sz"), "100");
}

TEST_F(PptxObjectsTest, BadCellsAndDegenerateTablesNeverBreakTheGrid) {
  // Cells outside the grid or reversed are ignored; grid positions no cell covers (and a row no
  // cell starting in the first column sets) still get their cells, so every row is complete.
  std::unique_ptr<CLogicTable> table(docxtest::Table(
      {0, 10, 30, 60}, {0, 20, 50},
      {Cell(1, 1, 1, 2, L"top"), Cell(2, 2, 2, 2, L"mid"), Cell(5, 1, 5, 1, L"far"), Cell(3, 2, 2, 2, L"reversed"),
       Cell(0, 0, 1, 1, L"zero"), Cell(3, 1, 3, 3, L"wide")}));
  CPptxRelList rels;
  pugi::xml_document doc;
  const std::wstring xml = m_writer.WriteTextBox(table->m_layout, table.get(), 2, rels, true, 0);
  ASSERT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
  const auto rows = doc.select_nodes("//a:tr");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Values(doc, "//a:tr", "h"), (std::vector<std::string>{"127000", "254000", "381000"}));
  for (const auto& row : rows) EXPECT_EQ(row.node().select_nodes("a:tc").size(), 2u);
  const std::string text = docxtest::Narrow(xml);
  for (const char* lost : {"far", "reversed", "zero", "wide"}) EXPECT_EQ(text.find(lost), std::string::npos) << lost;
  EXPECT_NE(text.find("mid"), std::string::npos);

  // Tables without a row or a column write nothing at all.
  for (auto positions : {std::pair<std::vector<float>, std::vector<float>>{{0}, {0, 10}}, {{0, 10}, {}}, {{}, {}}}) {
    std::unique_ptr<CLogicTable> degenerate(docxtest::Table(positions.first, positions.second, {Cell(1, 1, 1, 1, L"x")}));
    EXPECT_TRUE(m_writer.WriteTextBox(degenerate->m_layout, degenerate.get(), 2, rels, true, 0).empty());
  }
}

TEST_F(PptxObjectsTest, FloatingTablesAreFoundInsideTheirBlockAndNeverRotate) {
  std::unique_ptr<CLogicTable> table(docxtest::Table({0, 10, 20}, {0, 50}, {Cell(1, 1, 1, 1, L"a"), Cell(2, 1, 2, 1, L"b")}));
  CLogicTable* raw = table.release();
  std::unique_ptr<CTextLine> block(Block(Rect(100, 200, 50, 20), {docxtest::TableGroup(raw)}));
  nsPDFData::CTextBoxItem item;
  item.m_pText = block.get();
  item.m_iAngle = 90;
  CPptxRelList rels;
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteFloatingObject(item, 3, rels), doc));
  item.m_pText = nullptr;
  // The box is the block's: turned on its side (h + 10 by w), without a rotation.
  const pugi::xml_node xfrm = Find(doc, "//p:graphicFrame/p:xfrm");
  ASSERT_TRUE(xfrm);
  EXPECT_TRUE(xfrm.attribute("rot").empty());
  EXPECT_EQ(Attr(xfrm.child("a:ext"), "cx"), "381000");
  EXPECT_EQ(Attr(xfrm.child("a:ext"), "cy"), "635000");
  EXPECT_EQ(doc.select_nodes("//a:tr").size(), 2u);
}

TEST_F(PptxObjectsTest, TablesInsideCellsAndBlocksKeepTheirText) {
  // DrawingML tables do not nest: a table inside a cell, or inside a block among paragraphs, is
  // written as its cells' paragraphs.
  nsPDFData::CLogicUnitCell* outer = Cell(1, 1, 1, 1);
  outer->m_pContent = Block(Rect(0, 0, 50, 50), {Group({Line({Word(L"before", 0)})}),
                                                  docxtest::TableGroup(docxtest::Table({0, 10, 20}, {0, 50}, {Cell(1, 1, 1, 1, L"innerA"), Cell(2, 1, 2, 1, L"innerB")}))});
  std::unique_ptr<CLogicTable> table(docxtest::Table({0, 50}, {0, 50}, {outer}));
  CPptxRelList rels;
  pugi::xml_document doc;
  const std::wstring xml = m_writer.WriteTextBox(table->m_layout, table.get(), 2, rels, true, 0);
  ASSERT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
  EXPECT_EQ(doc.select_nodes("//a:tbl").size(), 1u);
  std::vector<std::string> texts;
  for (const auto& t : doc.select_nodes("//a:tc//a:t")) texts.push_back(t.node().text().get());
  EXPECT_EQ(texts, (std::vector<std::string>{"before", "innerA", "innerB"}));

  std::unique_ptr<CTextLine> block(Block(Rect(0, 0, 100, 40), {Group({Line({Word(L"text", 0)})}),
                                                               docxtest::TableGroup(docxtest::Table({0, 10}, {0, 50}, {Cell(1, 1, 1, 1, L"cellText")}))}));
  pugi::xml_document boxDoc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteTextBox(block->m_layout, block.get(), 3, rels, false, 0), boxDoc));
  EXPECT_TRUE(Find(boxDoc, "//p:sp"));
  EXPECT_EQ(boxDoc.select_nodes("//a:t").size(), 2u);
  EXPECT_EQ(std::string(boxDoc.select_nodes("//a:t")[1].node().text().get()), "cellText");
}

TEST_F(PptxObjectsTest, TableCellTextThatDoesNotFitShrinks) {
  // A 30-point column and a 12-point row: one word of 12-point text measured 40 wide shrinks to
  // 30 / 40 of its size; two lines in one row shrink to fit its height; text that fits stays.
  nsPDFData::CLogicUnitCell cell;
  cell.m_startUnitCell = {1, 1};
  cell.m_endUnitCell = {1, 1};
  GetWidthFunc measure = [](const std::wstring& text, const std::wstring&, bool, bool, float& width, float& height,
                            float size) {
    width = static_cast<float>(text.size()) * size / 3.0f;
    height = size;
    return true;
  };
  auto content = std::make_unique<CTextLine>(nsPDFData::emBlock);
  auto* line = new CTextLine(nsPDFData::emLine);
  auto* word = new nsPDFData::CTextWord();
  word->m_strText = L"abcdefghij";  // 40 points at 12
  word->m_fFontSize = 12;
  word->m_nSpaceCount = 0;
  line->m_lstWords.push_back(word);
  content->m_lstChildren.push_back(line);
  cell.m_pContent = content.get();
  EXPECT_NEAR(CPptxWriter::CellFitScale(cell, {0, 30}, {0, 20}, measure), 0.75f, 1e-4);
  EXPECT_FLOAT_EQ(CPptxWriter::CellFitScale(cell, {0, 60}, {0, 20}, measure), 1.0f);
  EXPECT_NEAR(CPptxWriter::CellFitScale(cell, {0, 60}, {0, 7.02f}, measure), 0.5f, 1e-3);  // 12 x 1.17 = 14.04
  cell.m_pContent = nullptr;  // the block is the test's

  EXPECT_EQ(CPptxWriter::ScaleRunSizes(L"<a:rPr sz=\"1200\" spc=\"-40\"/><a:rPr sz=\"150\"/>", 0.5f),
            L"<a:rPr sz=\"600\" spc=\"-20\"/><a:rPr sz=\"100\"/>");
  EXPECT_EQ(CPptxWriter::ScaleRunSizes(L"<a:rPr sz=\"1200\"/>", 1.0f), L"<a:rPr sz=\"1200\"/>");
}
