// The text and tables of Numbers sheets: blanks in front of runs, spacer paragraphs, links, and
// tables with their cells, merges, number cells and ids, read back from index.xml.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <string>

#include "Common/BaseData/TableData.h"
#include "iwork/numbers/NumbersWriter.h"
#include "support/FakeMeasure.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using namespace nsPDFData;

std::wstring Resources() { return std::filesystem::path(BRISK_SOURCE_DIR).wstring(); }

size_t Count(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

CTextWord* WordAt(const std::wstring& text, float x, float y, float width) {
  CTextWord* w = docxtest::Word(text);
  w->m_layout = docxtest::Rect(x, y, width, 14);
  return w;
}

// A writer started on the fake measurer (12-point Times New Roman: a space is 3 points wide).
struct StartedWriter {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  explicit StartedWriter(NumbersConvertOption option = NumbersConvertOption()) {
    writer.SetResourcesFolder(Resources());
    EXPECT_TRUE(
        writer.StartDocument(1, (dir / "out.numbers").wstring(), dir.path().wstring(), brisktest::FakeGetWidthOfString, option));
  }
  std::string Finish(pugi::xml_document& doc) {
    EXPECT_TRUE(writer.Finish());
    const auto entries = docxtest::ReadZip(dir / "out.numbers");
    const std::string xml = entries.at("index.xml");
    EXPECT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    return xml;
  }
};

TEST(NumbersText, GapsBecomeSpacesOrTabs) {
  CNumbersTextHelper helper(brisktest::FakeGetWidthOfString);
  struct Case {
    float gap;
    const wchar_t* text;
    float emitted;
    size_t tabs;
  } cases[] = {{-1, L"", 0, 0}, {0, L" ", 3, 0}, {5.9f, L" ", 3, 0}, {6, L"  ", 6, 0}, {12, L"<sf:tab />", 12, 1}};
  for (const Case& c : cases) {
    std::vector<float> tabs;
    float gap = c.gap;
    EXPECT_EQ(helper.GapText(gap, tabs, 40, 3), c.text) << c.gap;
    EXPECT_FLOAT_EQ(gap, c.emitted);
    EXPECT_EQ(tabs.size(), c.tabs);
  }
  // A symbol font has no tabs: spaces for the whole gap, one more for the rest.
  float gap = 12;
  EXPECT_EQ(helper.SymbolGapText(gap, 3), L"     ");
  EXPECT_FLOAT_EQ(gap, 15);
  gap = 12;
  EXPECT_EQ(helper.SymbolGapText(gap, 0), L"");
  gap = 1e9f;
  EXPECT_LE(helper.SymbolGapText(gap, 0.001f).size(), static_cast<size_t>(CNumbersTextHelper::kMaxGapSpaces));

  // Runs: blanks inside the run's span, page text escaped, links escaped and mail links addressed.
  std::unique_ptr<CTextWord> word(WordAt(L"a<b & c", 100, 0, 20));
  std::vector<float> tabs;
  gap = 4;
  EXPECT_EQ(helper.WordRun(*word, *word, L"w", L"s", 0, gap, tabs, true),
            L"<sf:span sf:style=\"w\"> a&lt;b &amp; c</sf:span>");
  gap = 20;
  EXPECT_EQ(helper.WordRun(*word, *word, L"w", L"s", 60, gap, tabs, true),
            L"<sf:span sf:style=\"s\"><sf:tab /></sf:span><sf:span sf:style=\"w\">a&lt;b &amp; c</sf:span>");
  EXPECT_EQ(tabs, std::vector<float>{40});
  EXPECT_EQ(helper.Link(2, L"me@x.org", L"t"),
            L"<sf:link href=\"mailto:me@x.org?subject=email%20subject\">t</sf:link>");
  EXPECT_EQ(helper.Link(1, L"http://x/?a=\"1\"&b", L"t"), L"<sf:link href=\"http://x/?a=&quot;1&quot;&amp;b\">t</sf:link>");
}

TEST(NumbersText, SpacersAndLinksOfALine) {
  StartedWriter s;
  CNumbersWriter& w = s.writer;
  const std::wstring spacer25 = w.WriteEmptySpaceParagraph(25);
  EXPECT_EQ(Count(spacer25, L"sf:style=\"paragraph-style-emptyspace\""), 2u);
  EXPECT_EQ(Count(spacer25, L"sf:style=\"paragraph-empty-new-style-1\""), 1u);
  EXPECT_EQ(Count(w.WriteEmptySpaceParagraph(10), L"<sf:p "), 1u);
  EXPECT_EQ(Count(w.WriteEmptySpaceParagraph(3), L"paragraph-empty-new-style-2"), 1u);
  EXPECT_EQ(w.WriteEmptySpaceParagraph(0), L"");
  EXPECT_EQ(w.WriteEmptySpaceParagraph(-4), L"");
  EXPECT_LE(Count(w.WriteEmptySpaceParagraph(1e30f), L"<sf:p "), 501u);

  // The first word starts a link: the link keeps its address. A page link splits the web link.
  std::unique_ptr<CTextLine> line(docxtest::Line({WordAt(L"one", 72, 0, 18), WordAt(L"two", 93, 0, 18),
                                                  WordAt(L"page", 114, 0, 24), WordAt(L"three", 141, 0, 30),
                                                  WordAt(L"plain", 174, 0, 30)}));
  int k = 0;
  for (CTextBase* item : line->m_lstWords) {
    auto* word = static_cast<CTextWord*>(item);
    if (k < 4) {
      word->m_strLink = k == 2 ? L"#3" : L"http://example.org/";
      word->m_iLinkType = k == 2 ? 3 : 1;
    }
    ++k;
  }
  float height = 14, width = 0, last = 0;
  std::vector<float> tabs;
  w.m_bIsFormateWordStyle = true;  // links belong to the words' attributes
  const std::wstring runs = w.WriteWords(line.get(), height, width, tabs, 72, last);
  EXPECT_EQ(Count(runs, L"<sf:link href=\"http://example.org/\">"), 2u) << runs;
  EXPECT_EQ(Count(runs, L"href=\"\""), 0u);
  EXPECT_LT(runs.find(L">one<"), runs.find(L"</sf:link>"));
  EXPECT_GT(runs.find(L"page"), runs.find(L"</sf:link>"));  // outside the first link
  EXPECT_GT(runs.find(L"plain"), runs.rfind(L"</sf:link>"));
  EXPECT_EQ(runs.find(L"<sf:span sf:style=\"character-new-style-33\"> one"), std::wstring::npos);  // no leading blank
  w.ReleaseHelpers();
}

// The runs of a turned line follow one another down the page: they are spaced by their vertical
// gaps, so that the words of a turned line do not run together.
TEST(NumbersText, TurnedLineKeepsItsWordGaps) {
  StartedWriter s;
  CNumbersWriter& w = s.writer;
  CTextWord* sam = WordAt(L"Sam", 72, 100, 14);
  sam->m_layout.siz.sy = 18;
  CTextWord* ple = WordAt(L"ple", 72, 117.5f, 14);  // runs into "Sam": one word
  ple->m_layout.siz.sy = 18;
  CTextWord* text = WordAt(L"text", 72, 140, 14);  // 4 points below: a blank
  text->m_layout.siz.sy = 24;
  std::unique_ptr<CTextLine> line(docxtest::Line({sam, ple, text}));
  float height = 14, width = 0, last = 0;
  std::vector<float> tabs;
  const std::wstring runs = w.WriteWords(line.get(), height, width, tabs, 72, last);
  std::wstring shown;
  bool inTag = false;
  for (wchar_t c : runs) {
    if (c == L'<' || c == L'>') inTag = c == L'<';
    else if (!inTag) shown += c;
  }
  EXPECT_EQ(shown, L"Sample text") << runs;
  w.ReleaseHelpers();
}

// A table of `rows` x `columns` at (50, 100), 40 x 20 per unit cell, with the given cells.
std::unique_ptr<CLogicTable> Table(int rows, int columns) {
  auto table = std::make_unique<CLogicTable>();
  for (int r = 0; r <= rows; ++r) table->m_vecRowPos.push_back(100 + 20.0f * r);
  for (int c = 0; c <= columns; ++c) table->m_vecColPos.push_back(50 + 40.0f * c);
  table->m_layout = docxtest::Rect(50, 100, 40.0f * columns, 20.0f * rows);
  return table;
}

CLogicUnitCell* AddCell(CLogicTable& table, int r0, int c0, int r1, int c1, const wchar_t* text) {
  auto* cell = new CLogicUnitCell();
  cell->m_startUnitCell = {r0, c0};
  cell->m_endUnitCell = {r1, c1};
  if (text != nullptr) {
    const float x = 52 + 40.0f * (c0 - 1), y = 102 + 20.0f * (r0 - 1);
    cell->m_pContent = docxtest::Block(docxtest::Rect(x, y, 30, 14), {docxtest::Line({WordAt(text, x, y, 30)})});
    static_cast<CTextLine*>(cell->m_pContent)->m_lstChildren.front()->m_layout = docxtest::Rect(x, y, 30, 14);
  }
  table.m_vecLogicCells.push_back(cell);
  return cell;
}

std::vector<std::string> Kids(const pugi::xml_node& node) {
  std::vector<std::string> out;
  for (pugi::xml_node child : node.children()) {
    std::string text = child.name();
    for (const char* a : {"sf:v", "sf:ct", "sf:row-span", "sf:col-span", "sf:vo", "sf:ho"})
      if (child.attribute(a)) text += std::string(" ") + a + "=" + child.attribute(a).value();
    out.push_back(text);
  }
  return out;
}

TEST(NumbersTables, CellsMergesNumberCellsAndIds) {
  StartedWriter s;
  auto page = docxtest::Page(612, 792);
  auto first = Table(2, 3);
  AddCell(*first, 1, 1, 1, 1, L"42");
  AddCell(*first, 1, 2, 1, 2, L"0012");
  AddCell(*first, 1, 3, 1, 3, L"1,000.50");
  CLogicUnitCell* merged = AddCell(*first, 2, 1, 2, 2, L"ab");
  merged->m_bottomBorderColor = {200, 0, 0, 255};
  merged->m_fBottomBorderWidth = 2;
  AddCell(*first, 2, 3, 2, 3, nullptr);
  AddCell(*first, 3, 1, 3, 1, L"outside");  // not in the grid: left out
  auto second = Table(1, 1);
  second->m_layout.pos.y = 300;
  AddCell(*second, 1, 1, 1, 1, L"x");
  page->m_lstObjects.push_back(first.release());
  page->m_lstObjects.push_back(second.release());
  ASSERT_TRUE(s.writer.WritePage(page.get(), 1, false));
  pugi::xml_document doc;
  s.Finish(doc);

  // The writer's ids stay above those of the built-in table prototypes.
  pugi::xml_node grid = doc.select_node("//sf:tabular-info[@sfa:ID='sf:tabular-info-0']//sf:grid").node();
  ASSERT_TRUE(grid);
  EXPECT_STREQ(grid.attribute("sfa:ID").value(), "sf:grid-7");
  EXPECT_STREQ(grid.attribute("sf:ocnt").value(), "6");
  EXPECT_TRUE(doc.select_node("//sf:tabular-model[@sfa:ID='sf:tabular-model-7']"));
  EXPECT_TRUE(doc.select_node("//sf:tabular-model[@sfa:ID='sf:tabular-model-8']//sf:datasource[@sfa:ID='sf:datasource-8']"));
  EXPECT_EQ(doc.select_nodes("//sf:tabular-style[@sfa:ID='sf:tabular-style-new-1']").size(), 1u);
  EXPECT_EQ(doc.select_nodes("//ls:z-order/sf:tabular-info-ref").size(), 2u);

  // Whole numbers of the page's notation are number cells; a code with a leading zero stays text.
  EXPECT_EQ(Kids(grid.child("sf:datasource")),
            (std::vector<std::string>{"sf:n sf:v=42 sf:ct=0", "sf:t", "sf:n sf:v=1000.50",
                                      "sf:t sf:ct=254 sf:col-span=2", "sf:s sf:ho=1", "sf:g"}));
  EXPECT_EQ(grid.select_nodes("sf:datasource/sf:t[1]//sf:span").size(), 1u);
  EXPECT_STREQ(grid.select_node("sf:datasource/sf:t[1]//sf:span").node().child_value(), "0012");
  // The number shows as on the page: grouped, two decimals.
  EXPECT_TRUE(doc.select_node("//sf:number-format[@sfa:ID='sf:number-format-0-2'][@sf:format-string='#,##0.00']"));
  // The merged cell's drawn bottom side: one style in its colour, a run on each of its two columns
  // of the bottom gridline. Its top edges were claimed by the cells above.
  EXPECT_TRUE(doc.select_node("//sf:vector-style[@sfa:ID='table-border-hor-bottom-0-3']//sf:color[@sfa:r='0.784314']"));
  EXPECT_FALSE(doc.select_node("//sf:vector-style[@sfa:ID='table-border-hor-top-0-3']"));
  EXPECT_EQ(grid.select_nodes("sf:horizontal-gridline-styles/sf:style-run[@sf:gridline-index='2']/"
                              "sf:vector-style-ref[@sfa:IDREF='table-border-hor-bottom-0-3']")
                .size(),
            2u);
  // Covered unit cells are counted per column and row.
  EXPECT_STREQ(grid.select_node("sf:columns/sf:grid-column[2]").node().attribute("sf:nsc").value(), "1");
  EXPECT_STREQ(grid.select_node("sf:rows/sf:grid-row[2]").node().attribute("sf:nsc").value(), "1");
  EXPECT_STREQ(grid.select_node("sf:rows/sf:grid-row[1]").node().attribute("sf:ncoc").value(), "3");
}

TEST(NumbersTables, TablesOnlyStackDownTheSheet) {
  NumbersConvertOption option;
  option.m_bIsConvertText = false;
  option.m_bIsConvertGrapAndImage = false;
  StartedWriter s(option);
  auto page = docxtest::Page(612, 792);
  for (int rows : {5, 2, 1}) {  // 100, 40 and 20 points high, all at y 10 of the page
    auto table = Table(rows, 1);
    table->m_layout.pos.y = 10;
    AddCell(*table, 1, 1, 1, 1, L"t");
    page->m_lstObjects.push_back(table.release());
  }
  // Text is not written in tables-only mode.
  page->m_lstObjects.push_back(docxtest::Flow({docxtest::Block(docxtest::Rect(72, 500, 100, 14),
                                                               {docxtest::Line({WordAt(L"free", 72, 500, 24)})})}));
  ASSERT_TRUE(s.writer.WritePage(page.get(), 1, true));
  pugi::xml_document doc;
  s.Finish(doc);
  std::vector<std::string> ys;
  for (pugi::xpath_node n : doc.select_nodes("//sf:tabular-info/sf:geometry/sf:position"))
    ys.push_back(n.node().attribute("sfa:y").value());
  EXPECT_EQ(ys, (std::vector<std::string>{"0", "120", "180"}));
  EXPECT_FALSE(doc.select_node("//sf:shape"));
}

TEST(NumbersText, BlocksBecomeTextBoxesWithTheirLines) {
  StartedWriter s;
  auto page = docxtest::Page(612, 792);
  CTextLine* l1 = docxtest::Line({WordAt(L"Hello", 72, 100, 30), WordAt(L"world", 105, 100, 30)});
  l1->m_layout = docxtest::Rect(72, 100, 63, 14);
  CTextLine* l2 = docxtest::Line({WordAt(L"again", 72, 139, 30)});
  l2->m_layout = docxtest::Rect(72, 139, 30, 14);
  page->m_lstObjects.push_back(docxtest::Flow({docxtest::Block(docxtest::Rect(72, 100, 200, 53), {l1, l2})}));
  ASSERT_TRUE(s.writer.WritePage(page.get(), 1, true));
  pugi::xml_document doc;
  s.Finish(doc);
  pugi::xml_node shape = doc.select_node("//ls:workspace//sf:shape[@sfa:ID='sf:shape-0']").node();
  ASSERT_TRUE(shape);
  EXPECT_STREQ(shape.select_node("sf:geometry").node().attribute("sfa:ID").value(), "sf:geometry-21");
  EXPECT_STREQ(shape.select_node("sf:text").node().attribute("sf:layoutstyle").value(),
               "graphic-textbox-layout-style-default");
  EXPECT_STREQ(shape.select_node("sf:geometry/sf:position").node().attribute("sfa:y").value(), "100");
  std::string text;
  for (pugi::xpath_node p : shape.select_nodes(".//sf:p")) {
    for (pugi::xml_node span : p.node().children("sf:span")) text += span.child_value();
    text += "|";
  }
  // The first line, a spacer paragraph (25 points: two of 10 and one of 5... here 25 = 139 - 114),
  // then the second line.
  EXPECT_EQ(text, "Hello world||||again|");
  EXPECT_TRUE(doc.select_node("//ls:z-order/sf:shape-ref[@sfa:IDREF='sf:shape-0']"));
}

}  // namespace
