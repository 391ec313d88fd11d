// Text elements, shape and picture drawables, path text and the table grid of the Pages writer.
#include <gtest/gtest.h>

#include "iwork/pages/PagesDrawables.h"
#include "iwork/pages/PagesTableHelper.h"
#include "iwork/pages/PagesTextHelper.h"
#include "tests/iwork/pages/PagesTestSupport.h"

namespace {

using docxtest::Rect;
using nsPDFData::CLineObject;
using nsPDFData::CPathObject;
using nsPDFData::CTextWord;
using pagestest::ParseFragment;

// One word object is changed step by step, so each expectation rests on the assignments above it.
// The first style names the span of the text, the second the span of the tab. The text is escaped
// on the way out, which is why a<b appears as a&lt;b.
TEST(PagesTextElements, WordSpans) {
  CPaegsTextHelper t;
  CTextWord w;
  w.m_strText = L"a<b";
  w.m_nSpaceCount = 2;
  // Blanks stay in the word's span: a span of blanks alone is dropped by the readers.
  EXPECT_EQ(t.WordSpans(w, L"S", L"T"), L"<sf:span sf:style=\"S\">a&lt;b  </sf:span>");
  w.m_nSpaceCount = 0;
  EXPECT_EQ(t.WordSpans(w, L"S", L"T"), L"<sf:span sf:style=\"S\">a&lt;b</sf:span>");
  w.m_nSpaceCount = 1;
  // While the word has no jump position the tab style is not used, so an empty one gives the same
  // markup as before.
  EXPECT_EQ(t.WordSpans(w, L"S", L""), L"<sf:span sf:style=\"S\">a&lt;b </sf:span>");
  // A jump to a position: the tab follows the blanks (a count of -1 writes none).
  w.m_nSpaceCount = -1;
  w.m_fJumpPos = 120;
  EXPECT_EQ(t.WordSpans(w, L"S", L"T"), L"<sf:span sf:style=\"S\">a&lt;b</sf:span><sf:span sf:style=\"T\"><sf:tab /></sf:span>");
  // A negative count must be caught before it becomes a string length, because std::wstring takes
  // an unsigned one and would throw on the huge value.
  EXPECT_EQ(t.Spaces(-1), L"");
  // Position 0 means no jump, so no tab span may appear.
  EXPECT_EQ(t.Tab(0), L"");
}

TEST(PagesTextElements, LinksStorageSectionsAndGroups) {
  CPaegsTextHelper t;
  // The first argument picks the kind of link: 2 puts mailto: before the target, while 1 and 3
  // below write the target without a prefix.
  EXPECT_EQ(t.Link(2, L"info@example.com", L"x"), L"<sf:link href=\"mailto:info@example.com\">x</sf:link>");
  // The target ends up inside a double-quoted attribute, so both & and the quotes have to be
  // escaped or the element would break.
  EXPECT_EQ(t.Link(1, L"http://a.b/?q=1&r=\"2\"", L"x"),
            L"<sf:link href=\"http://a.b/?q=1&amp;r=&quot;2&quot;\">x</sf:link>");
  EXPECT_EQ(t.Link(3, L"4", L"x"), L"<sf:link href=\"4\">x</sf:link>");
  // The content is finished markup and goes in unescaped; escaping it a second time would turn the
  // paragraph into text. The flag selects the kind, body for false and textbox for true.
  EXPECT_EQ(t.TextStorage(L"<sf:p/>", false),
            L"<sf:text-storage sf:kind=\"body\"><sf:stylesheet-ref sfa:IDREF=\"SFSStylesheet-2\"/>"
            L"<sf:text-body><sf:p/></sf:text-body></sf:text-storage>");
  EXPECT_NE(t.TextStorage(L"", true).find(L"sf:kind=\"textbox\""), std::wstring::npos);
  EXPECT_EQ(t.PageStart(L"P", 0),
            L"<sf:page-start sf:page-index=\"0\"/><sf:section sf:name=\"Blank\" sf:style=\"section-style-0\">"
            L"<sf:layout sf:style=\"layout-style-20\">P</sf:layout></sf:section>");
  EXPECT_EQ(t.PageGroup(3, L"D"), L"<sl:page-group sl:page=\"3\">D</sl:page-group>");
  EXPECT_EQ(t.TextFrame(L"C", L"L"), L"<sf:text sf:layoutstyle=\"L\">C</sf:text>");
}

// The flag after the content separates text boxes (false) from shapes (true). A text box may leave
// path and style empty and gets defaults for both; a shape brings its own.
TEST(PagesTextElements, DrawableShapes) {
  CPaegsTextHelper t;
  // The natural size is cut to whole units, 200.5 by 30.25 giving 200 by 30, while the real size
  // keeps its fractions. With no path given, a rectangle is built from the real size, starting at
  // (0, 30.25), followed by Z and a move back to that point.
  const std::wstring box = t.DrawableShape(L"<sf:text/>", false, L"", L"", 0, 40, 200.5f, 30.25f, 200.5f, 30.25f, 90, 65535);
  EXPECT_EQ(box, L"<sf:drawable-shape sfa:sfclass=\"shape\" sl:order=\"65535\"><sf:geometry sf:angle=\"90\">"
                 L"<sf:naturalSize sfa:w=\"200\" sfa:h=\"30\"/><sf:size sfa:w=\"200.5\" sfa:h=\"30.25\"/>"
                 L"<sf:position sfa:x=\"0\" sfa:y=\"40\"/></sf:geometry><sf:style>"
                 L"<sf:graphic-style-ref sfa:IDREF=\"textbox-style-1\"/></sf:style><sf:path><sf:bezier-path>"
                 L"<sf:bezier sfa:path=\"M 0 30.25 L 200.5 30.25 L 200.5 0 L 0 0 Z M 0 30.25\"/>"
                 L"</sf:bezier-path></sf:path><sf:text/></sf:drawable-shape>");
  // The same angle of 90 is passed as for the text box, but a shape must not write it.
  const std::wstring shape = t.DrawableShape(L"", true, L"M 0 0 L 1 1", L"shape-style-1", 5, 6, 7, 8, 7, 8, 90, -1);
  EXPECT_EQ(shape.find(L"sf:angle"), std::wstring::npos);
  // The order is written as given, negative values included.
  EXPECT_NE(shape.find(L"sl:order=\"-1\""), std::wstring::npos);
  EXPECT_NE(shape.find(L"sfa:IDREF=\"shape-style-1\""), std::wstring::npos);
  EXPECT_NE(shape.find(L"sfa:path=\"M 0 0 L 1 1\""), std::wstring::npos);
}

TEST(PagesDrawables, PictureMedia) {
  CPagesImageHelper images;
  // Unlike a shape, a picture keeps the fraction of its natural size, 612.5. Numbers carry six
  // significant digits, so 0.3333333 is written as 0.333333.
  const std::wstring media = images.WriteImage(L"image-style-1", L"picture-0.jpeg", -1, 50, 100, 612.5f, 300, 200, 0.3333333f);
  EXPECT_EQ(media, L"<sf:media sl:order=\"-1\"><sf:geometry><sf:naturalSize sfa:w=\"612.5\" sfa:h=\"300\"/>"
                   L"<sf:size sfa:w=\"200\" sfa:h=\"0.333333\"/><sf:position sfa:x=\"50\" sfa:y=\"100\"/></sf:geometry>"
                   L"<sf:style><sf:graphic-style-ref sfa:IDREF=\"image-style-1\"/></sf:style><sf:content>"
                   L"<sf:image-media><sf:filtered-image><sf:unfiltered><sf:data sf:path=\"picture-0.jpeg\" "
                   L"sf:displayname=\"\"/></sf:unfiltered></sf:filtered-image></sf:image-media></sf:content></sf:media>");
}

// Builds a curved segment on the heap. The tests hand the pointer to docxtest::Path and from then
// on delete only the path.
CLineObject* Curve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* s = new CLineObject();
  s->m_ptStart = {x0, y0};
  s->m_ptCtrl1 = {x1, y1};
  s->m_ptCtrl2 = {x2, y2};
  s->m_ptEnd = {x3, y3};
  s->m_bCurve = true;
  s->m_color.m_dAlpha = 255;
  return s;
}

// The expected strings are compared in full, so their uneven blanks count too: a single line ends
// without one, an open polyline ends with one. A run of straight lines that returns to its start
// gets a Z; the case that begins with a curve returns to its start as well but has none.
TEST(PagesDrawables, PathText) {
  CPagesGraphicsHelper g;
  using docxtest::Segment;
  // Path text is relative to this box: its left 10 and top 20 are taken off each point, so (110,
  // 70) becomes 100 50. After the closing Z of the rectangle comes a move to (0, height), here M 0
  // 50.
  const auto box = Rect(10, 20, 100, 50);
  struct Case {
    const char* name;
    CPathObject* path;
    const wchar_t* text;
  } cases[] = {
      {"no segments", docxtest::Path(box, {}), L""},
      {"one line", docxtest::Path(box, {Segment(10, 20, 110, 20)}), L"M 0 0 L 100 0"},
      {"closed rectangle",
       docxtest::Path(box, {Segment(10, 20, 110, 20), Segment(110, 20, 110, 70), Segment(110, 70, 10, 70),
                            Segment(10, 70, 10, 20)}),
       L"M 0 0 L 100 0  L 100 50  L 0 50  L 0 0 Z M 0 50"},
      {"open polyline stays open", docxtest::Path(box, {Segment(10, 20, 110, 20), Segment(110, 20, 110, 70)}),
       L"M 0 0 L 100 0  L 100 50 "},
      {"one curve", docxtest::Path(box, {Curve(10, 20, 20, 30, 40, 50, 60, 70)}), L"M 0 0 C 10 10 30 30 50 50 "},
      {"curve after the move",
       docxtest::Path(box, {Curve(10, 20, 20, 30, 40, 50, 60, 70), Segment(60, 70, 10, 20)}),
       L"M 0 0C 10 10 30 30 50 50  L 0 0 "},
      {"two sub-paths",
       docxtest::Path(box, {Segment(10, 20, 110, 20), Segment(110, 20, 10, 20), Segment(10, 70, 110, 70),
                            Segment(110, 70, 60, 40)}),
       L"M 0 0 L 100 0  L 0 0 Z M 0 50 L 100 50  L 50 20 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g.PathString(*c.path), c.text) << c.name;
    // The path is a raw pointer that belongs to the loop. EXPECT_EQ does not leave the function on
    // a mismatch, so the delete is still reached.
    delete c.path;
  }
}

// A path is visible when its fill shows or its line does. The fill counts only if it is switched
// on, not transparent and not near white; the line counts by its alpha, whatever its colour.
TEST(PagesDrawables, Visibility) {
  CPagesGraphicsHelper g;
  struct Case {
    // Channels and alpha run from 0 to 255.
    double r, g, b, fillAlpha;
    bool filled;
    double strokeAlpha;
    bool visible;
  } cases[] = {
      {255, 255, 255, 255, true, 0, false},  // white fill, nothing stroked
      {250, 250, 250, 255, true, 0, true},   // blue of 250 is not near white
      {250, 250, 251, 255, true, 0, false},
      {250, 250, 251, 255, true, 255, true},
      {10, 20, 30, 0, true, 0, false},       // transparent fill
      {10, 20, 30, 0, true, 255, true},      // a transparent fill hides nothing: the outline stays
      {0, 0, 0, 0, false, 0, false},         // stroked by nothing
      {0, 0, 0, 0, false, 255, true},
  };
  for (const Case& c : cases) {
    // The line is built first and its colour replaced below, because only the alpha differs
    // between the cases.
    std::unique_ptr<CPathObject> path(docxtest::Path(Rect(0, 0, 10, 10), {docxtest::Segment(0, 0, 10, 0, false)}));
    path->m_fillColor = {c.r, c.g, c.b, c.fillAlpha};
    path->m_bFilled = c.filled;
    path->m_vecLines[0]->m_color = {255, 255, 255, c.strokeAlpha};  // a white stroke still counts
    EXPECT_EQ(g.IsVisible(*path), c.visible) << c.r << "," << c.g << "," << c.b << " filled " << c.filled;
  }
}

// ---- table grid ----

TEST(PagesTableGrid, MergedCellsCountsAndDatasource) {
  // The arguments are rows, then columns. Unit cells are numbered from 1 as {row, column}, so top
  // covers both columns of row 1.
  CPagesTableHelper grid(2, 2);
  nsPDFData::CLogicUnitCell top, left, right;
  top.m_startUnitCell = {1, 1};
  top.m_endUnitCell = {1, 2};
  left.m_startUnitCell = {2, 1};
  left.m_endUnitCell = {2, 1};
  right.m_startUnitCell = {2, 2};
  right.m_endUnitCell = {2, 2};
  // The row index starts at 0 here, although unit cells start at 1. Each call adds one to the
  // row's sf:ncoc: row 2 gets two cells but one call, and 1 is expected below.
  grid.CountRowContent(0);
  grid.AddCell(top, 80.5f, 14, L"A", true, L"<sf:p>x</sf:p>");
  grid.CountRowContent(1);
  grid.AddCell(left, 40, 14, L"B", true, L"<sf:p>y</sf:p>");
  // Without text the cell is written as sf:g instead of sf:t.
  grid.AddCell(right, 0, 0, L"C", false, L"");
  // Row edges come first, column edges second. The first column is therefore 130.5 - 50 = 80.5
  // wide.
  std::unique_ptr<nsPDFData::CLogicTable> table(docxtest::Table({100, 120, 140}, {50, 130.5f, 200}, {}));
  table->m_layout = Rect(50, 100, 150, 40);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(grid.WriteTabularInfo(*table, 1, 65535), doc));
  // The order is the table's index added to the base: 1 + 65535 = 65536.
  EXPECT_STREQ(doc.select_node("//sf:tabular-info").node().attribute("sl:order").value(), "65536");
  EXPECT_STREQ(doc.select_node("//sf:geometry/sf:naturalSize").node().attribute("sfa:w").value(), "150");
  std::vector<pugi::xml_node> cells;
  for (pugi::xml_node n : doc.select_node("//sf:datasource").node().children()) cells.push_back(n);
  // Four records for three cells: the place hidden by the merged cell gets a record of its own, an
  // sf:s.
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_STREQ(cells[0].name(), "sf:t");
  EXPECT_STREQ(cells[0].attribute("sf:s").value(), "A");
  EXPECT_STREQ(cells[0].attribute("sf:col-span").value(), "2");
  EXPECT_STREQ(cells[0].attribute("sf:w").value(), "80.5");
  EXPECT_STREQ(cells[0].attribute("sf:ct").value(), "0");
  EXPECT_STREQ(cells[0].select_node("sf:ct/sf:so/sf:text-body/sf:p").node().text().get(), "x");
  EXPECT_STREQ(cells[1].name(), "sf:s");
  EXPECT_STREQ(cells[1].attribute("sf:ho").value(), "1");
  EXPECT_FALSE(cells[1].attribute("sf:ct"));
  EXPECT_STREQ(cells[2].name(), "sf:t");
  // In rows after the first, the cell in column 1 has 257 minus the number of columns: 257 - 2 =
  // 255.
  EXPECT_STREQ(cells[2].attribute("sf:ct").value(), "255");
  EXPECT_STREQ(cells[3].name(), "sf:g");
  EXPECT_STREQ(cells[3].attribute("sf:s").value(), "C");
  const auto columns = doc.select_nodes("//sf:columns/sf:grid-column");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_STREQ(columns[0].node().attribute("sf:width").value(), "80.5");
  // sf:nsc counts the hidden places of a column or row and is left out when there are none. The
  // one hidden place is in row 1, column 2.
  EXPECT_FALSE(columns[0].node().attribute("sf:nsc"));
  EXPECT_STREQ(columns[1].node().attribute("sf:nsc").value(), "1");
  const auto rows = doc.select_nodes("//sf:rows/sf:grid-row");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_STREQ(rows[0].node().attribute("sf:nsc").value(), "1");
  EXPECT_STREQ(rows[0].node().attribute("sf:ncoc").value(), "1");
  EXPECT_FALSE(rows[1].node().attribute("sf:nsc"));
  EXPECT_STREQ(rows[1].node().attribute("sf:ncoc").value(), "1");
  // The element has to be there even when no gridline has a style.
  EXPECT_STREQ(doc.select_node("//sf:vertical-gridline-styles").node().attribute("sf:array-size").value(), "0");
  EXPECT_FALSE(doc.select_node("//sf:vertical-gridline-styles/*"));
  const auto grid0 = doc.select_node("//sf:grid").node();
  EXPECT_STREQ(grid0.attribute("sf:ocnt").value(), "4");
  EXPECT_EQ(std::string(doc.select_node("//sf:tabular-model").node().attribute("sf:id").value()).size(), 32u);
}

TEST(PagesTableGrid, SizesRunsAndCoveredRows) {
  // Three rows and five columns; the tall cell fills column 1, so it hides the places in rows 2
  // and 3.
  CPagesTableHelper grid(3, 5);
  nsPDFData::CLogicUnitCell tall;
  tall.m_startUnitCell = {1, 1};
  tall.m_endUnitCell = {3, 1};
  grid.AddCell(tall, 0, 0, L"T", false, L"");
  // The arguments are the row and then the gridline. Row 2 is set before row 1 on purpose: the
  // runs are expected in the order they were set, v1 first.
  grid.SetVerticalGridlineStyle(2, 1, L"v1");
  grid.SetVerticalGridlineStyle(1, 1, L"v2");
  // Gridline 9 lies beyond the five columns and must be ignored, which leaves gridline 1 alone and
  // an array size of 1.
  grid.SetVerticalGridlineStyle(1, 9, L"out of the table");
  grid.SetHorizontalGridlineStyle(5, 3, L"h");
  grid.SetHorizontalGridlineStyle(1, 0, L"");
  std::unique_ptr<nsPDFData::CLogicTable> table(docxtest::Table({0, 10, 20, 30}, {0, 1, 2, 3, 4, 5}, {}));
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(grid.WriteTabularInfo(*table, 0, 65535), doc));
  for (pugi::xpath_node c : doc.select_nodes("//sf:grid-column")) EXPECT_STREQ(c.node().attribute("sf:nc").value(), "5");
  for (pugi::xpath_node r : doc.select_nodes("//sf:grid-row")) EXPECT_STREQ(r.node().attribute("sf:nc").value(), "3");
  const auto covered = doc.select_nodes("//sf:datasource/sf:s");
  ASSERT_EQ(covered.size(), 2u);
  EXPECT_STREQ(covered[0].node().attribute("sf:vo").value(), "1");
  EXPECT_STREQ(covered[1].node().attribute("sf:ct").value(), "252");  // 257 - 5 on column 1
  const auto vertical = doc.select_node("//sf:vertical-gridline-styles").node();
  EXPECT_STREQ(vertical.attribute("sf:array-size").value(), "1");
  const auto runs = vertical.select_nodes("sf:style-run[@sf:gridline-index='1']/sf:vector-style-ref");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_STREQ(runs[0].node().attribute("sfa:IDREF").value(), "v1");
  // A run counts from 0 and its stop is exclusive, so row 2 is the run from 1 to 2.
  EXPECT_STREQ(runs[0].node().attribute("sf:start-index").value(), "1");
  EXPECT_STREQ(runs[0].node().attribute("sf:stop-index").value(), "2");
  const auto horizontal = doc.select_node("//sf:horizontal-gridline-styles/sf:style-run").node();
  EXPECT_STREQ(horizontal.attribute("sf:gridline-index").value(), "3");
  EXPECT_STREQ(horizontal.attribute("sf:count").value(), "1");
  EXPECT_EQ(CPagesTableHelper::VerticalSegmentIndex(1, 6, 2), 7);
  EXPECT_EQ(CPagesTableHelper::HorizontalSegmentIndex(2, 5, 3), 8);

  // In a table of one cell the first cell is also the last. It keeps the count 0 of a first cell
  // and does not get 257 - 1.
  CPagesTableHelper one(1, 1);
  nsPDFData::CLogicUnitCell only;
  only.m_startUnitCell = only.m_endUnitCell = {1, 1};
  one.AddCell(only, 0, 0, L"O", false, L"");
  std::unique_ptr<nsPDFData::CLogicTable> small(docxtest::Table({0, 10}, {0, 10}, {}));
  const std::wstring xml = one.WriteTabularInfo(*small, 0, 65535);
  EXPECT_NE(xml.find(L"sf:ocnt=\"1\""), std::wstring::npos);
  EXPECT_NE(xml.find(L"<sf:g sf:s=\"O\" sf:ct=\"0\"/>"), std::wstring::npos);
}

}  // namespace
