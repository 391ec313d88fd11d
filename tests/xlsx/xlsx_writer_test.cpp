// The table-based spreadsheet writer over hand-made page models: where text lines, tables, merged
// cells, numbers and hyperlinks land, the sheet plan, and the package it writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/FakeMeasure.h"
#include "support/TestDirs.h"
#include "tests/xlsx/XlsxTestSupport.h"
#include "xlsx/XlsxWriter.h"

using namespace xlsxtest;
using docxtest::Block;
using docxtest::Cell;
using docxtest::Flow;
using docxtest::Line;
using docxtest::Page;
using docxtest::Rect;
using docxtest::ResourceFolder;
using docxtest::Table;
using docxtest::Word;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;

namespace {

// A cell whose content block holds the given lines.
nsPDFData::CLogicUnitCell* LinesCell(int r1, int c1, int r2, int c2, std::initializer_list<CTextLine*> lines) {
  // Rows and columns count from 1 and both ends belong to the cell: 2, 1, 3, 2 covers rows 2 and 3
  // and columns 1 and 2.
  nsPDFData::CLogicUnitCell* cell = Cell(r1, c1, r2, c2);
  cell->m_pContent = PlainBlock(lines);
  return cell;
}

// The defaults give one sheet per page, plain formatting, and text lines as well as tables. The
// tests fill this by position, so the order of the fields matters: Options{false, true, true}
// switches on the retained attributes.
struct Options {
  bool allInOne = false;
  bool retainAttr = false;
  bool writeAll = true;
};

// Writes the pages into a workbook; returns Finish's result.
bool WriteWorkbook(const std::filesystem::path& dest, const std::vector<CTextPage*>& pages, Options o = {},
                   int pageCount = -1, const std::wstring& resources = ResourceFolder()) {
  // The work folder is declared before the writer and is therefore destroyed after it, so the
  // writer can still clear up in its destructor. A negative pageCount stands for the number of
  // pages handed in, while 0 is passed on as it is.
  brisktest::TempDir work;
  CXlsxWriter writer(pageCount < 0 ? static_cast<int>(pages.size()) : pageCount, work.path().wstring(), resources,
                     dest.wstring(), brisktest::FakeGetWidthOfString, o.allInOne, !o.allInOne, o.retainAttr, o.writeAll,
                     true, false, L"left");
  if (!writer.IsReady()) return false;
  for (size_t i = 0; i < pages.size(); ++i)
    if (!writer.WritePage(pages[i], static_cast<int>(i + 1))) return false;
  // The check for the package folder runs whatever Finish returned, so it covers failed writes
  // too. Pages are numbered from 1.
  const bool ok = writer.Finish(dest.parent_path().wstring());
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir")) << "the package folder is left behind";
  return ok;
}

// The parts of a written workbook, parsed.
struct Workbook {
  // Lookups with [] add an empty entry for a part that is not there. A test that wants to know
  // whether a part exists has to use count, and before any lookup of the same name.
  std::map<std::string, std::string> parts;
  std::vector<std::string> strings;

  // The parts are declared first and so are filled before the body reads the shared strings from
  // them. If that part does not parse, the strings stay empty.
  explicit Workbook(const std::filesystem::path& archive) : parts(Parts(archive)) {
    pugi::xml_document sst;
    if (Parse(parts["xl/sharedStrings.xml"], sst)) strings = SharedStrings(sst);
  }
  bool Sheet(int k, pugi::xml_document& doc) { return Parse(parts["xl/worksheets/sheet" + std::to_string(k) + ".xml"], doc); }
  // A sheet that does not parse gives an empty map, so a test on one cell then sees an empty text
  // and not a parse error.
  std::map<std::string, CellValue> Cells(int k) {
    pugi::xml_document doc;
    return Sheet(k, doc) ? SheetCells(doc, strings) : std::map<std::string, CellValue>();
  }
};

// Row numbers and heights of a sheet, in order.
std::vector<std::pair<int, std::string>> Rows(const pugi::xml_document& sheet) {
  // Heights are kept as the text in the file, so comparisons also hold the three decimals.
  std::vector<std::pair<int, std::string>> rows;
  for (pugi::xpath_node r : sheet.select_nodes("/worksheet/sheetData/row"))
    rows.emplace_back(r.node().attribute("r").as_int(), r.node().attribute("ht").value());
  return rows;
}

}  // namespace

TEST(XlsxWriter, TextLinesTablesNumbersAndMerges) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  // The first two lists are the row and column edges: three rows of 20 points and three columns of
  // 100. One cell covers two rows and two columns, to be found again on the sheet as A7:B8.
  auto* table = Table({100, 120, 140, 160}, {50, 150, 250, 350},
                      {Cell(1, 1, 1, 1, L"Name"), Cell(1, 2, 1, 2, L"Qty"), Cell(1, 3, 1, 3, L"Price"),
                       LinesCell(2, 1, 3, 2, {PlacedLine({L"Merged"}, 60, 125), PlacedLine({L"cell"}, 60, 140)}),
                       Cell(2, 3, 2, 3, L"7"), Cell(3, 3, 3, 3, L"8.50")});
  // The three blocks test what comes between rows: lines of one block follow each other directly,
  // a spacer row separates blocks, and a table adds its own spacer, which must not double the one
  // at the end of its block.
  page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"Title"}, 50, 40), PlacedLine({L"-.5"}, 50, 55),
                                                 PlacedLine({L"12", L"34"}, 50, 70)}),
                                     PlainBlock({PlacedLine({L"Intro"}, 50, 85), table}),
                                     PlainBlock({PlacedLine({L"After"}, 50, 170)})}));
  const auto dest = out / "t.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));

  Workbook book(dest);
  pugi::xml_document sheet;
  ASSERT_TRUE(book.Sheet(1, sheet));
  auto cells = SheetCells(sheet, book.strings);
  EXPECT_EQ(cells["A1"].text, "Title");
  // The minus and the bare decimal mark make a number, written with the zero that the file
  // format's numbers usually carry: -.5 becomes -0.5.
  EXPECT_TRUE(cells["A2"].number);
  EXPECT_EQ(cells["A2"].text, "-0.5");
  EXPECT_FALSE(cells["A3"].number);  // two words stay text
  EXPECT_NE(cells["A3"].text.find("12"), std::string::npos);
  EXPECT_NE(cells["A3"].text.find("34"), std::string::npos);
  EXPECT_EQ(cells["A5"].text, "Intro");
  EXPECT_EQ(cells["A6"].text, "Name");
  EXPECT_EQ(cells["B6"].text, "Qty");
  EXPECT_EQ(cells["C6"].text, "Price");
  // The writer ends such a line with CR LF, and XML parsing turns that into a single LF, hence the
  // one character in the expected text.
  EXPECT_EQ(cells["A7"].text, "Merged\ncell");  // the lines of a cell are separated by a line break
  for (const char* covered : {"B7", "A8", "B8"}) {
    // The count comes first because indexing the map would itself create the missing cell and hide
    // its absence.
    EXPECT_TRUE(cells.count(covered)) << covered;
    EXPECT_EQ(cells[covered].text, "") << covered;
  }
  EXPECT_TRUE(cells["C7"].number);
  EXPECT_EQ(cells["C7"].text, "7");
  EXPECT_EQ(cells["C8"].text, "8.50");
  EXPECT_EQ(cells["A10"].text, "After");
  EXPECT_STREQ(sheet.select_node("//mergeCell").node().attribute("ref").value(), "A7:B8");
  EXPECT_STREQ(sheet.select_node("//mergeCells").node().attribute("count").value(), "1");
  // Rows: three lines, a spacer, the line, three table rows (20 + 5 points), a spacer after the
  // table and none at the end of its block; the last block's line and its spacer.
  const std::vector<std::pair<int, std::string>> rows = {
      {1, "12.000"},  {2, "12.000"},  {3, "12.000"},  {4, "13.000"},  {5, "12.000"},  {6, "25.000"},
      {7, "25.000"}, {8, "25.000"}, {9, "13.000"}, {10, "12.000"}, {11, "13.000"}};
  EXPECT_EQ(Rows(sheet), rows);
  // The dimension reaches down to the trailing spacer in row 11, although the last text is in row
  // 10, and across to the widest row, the three columns of the table.
  EXPECT_STREQ(sheet.select_node("//dimension").node().attribute("ref").value(), "A1:C11");
  EXPECT_EQ(sheet.select_nodes("//cols/col").size(), 3u);
  // 100 / 5.5 is 18.1818, and the written 18.181 shows that the third decimal is cut, since
  // rounding would give 18.182.
  EXPECT_STREQ(sheet.select_node("//cols/col").node().attribute("width").value(), "18.181");  // 100 / 5.5
  EXPECT_TRUE(sheet.select_node("//sheetView[@tabSelected='1']"));
  // The shared strings: every text cell has its own item, number cells keep theirs unreferenced.
  pugi::xml_document sst;
  // Eleven texts were gathered: four lines of the first two blocks, six table cells and the last
  // line. The three number cells, A2, C7 and C8, hold their value themselves, so only 11 - 3 = 8
  // cells refer to a string.
  ASSERT_TRUE(Parse(book.parts["xl/sharedStrings.xml"], sst));
  EXPECT_STREQ(sst.child("sst").attribute("uniqueCount").value(), "11");
  EXPECT_STREQ(sst.child("sst").attribute("count").value(), "8");
  // Table cells wrap their multi-line text and are aligned left, centred vertically.
  pugi::xml_document styles;
  ASSERT_TRUE(Parse(book.parts["xl/styles.xml"], styles));
  const auto xfs = styles.select_nodes("/styleSheet/cellXfs/xf");
  // The style of a cell is a position among the cell formats, so it indexes the list directly. The
  // table cell uses border 1, the built-in thin black one, and the text line border 0.
  const pugi::xml_node merged = xfs[static_cast<size_t>(cells["A7"].style)].node();
  EXPECT_STREQ(merged.child("alignment").attribute("wrapText").value(), "1");
  EXPECT_STREQ(merged.attribute("borderId").value(), "1");
  EXPECT_STREQ(xfs[static_cast<size_t>(cells["A1"].style)].node().attribute("borderId").value(), "0");
}

TEST(XlsxWriter, TablesOnly) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"Heading"}, 50, 40),
                                                 Table({0, 10, 20}, {0, 40}, {Cell(1, 1, 1, 1, L"a"), Cell(2, 1, 2, 1, L"b")})}),
                                     PlainBlock({PlacedLine({L"Text"}, 50, 170)})}));
  const auto dest = out / "t.xlsx";
  // The third option switches text lines off. Neither they nor their spacers leave a row: what
  // remains are two table rows of 10 + 5 points and the spacer after the table. The two shared
  // strings show that the skipped texts are not gathered either.
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}, Options{false, false, false}));
  Workbook book(dest);
  pugi::xml_document sheet;
  ASSERT_TRUE(book.Sheet(1, sheet));
  const std::vector<std::pair<int, std::string>> rows = {{1, "15.000"}, {2, "15.000"}, {3, "13.000"}};
  EXPECT_EQ(Rows(sheet), rows);
  auto cells = SheetCells(sheet, book.strings);
  EXPECT_EQ(cells["A1"].text, "a");
  EXPECT_EQ(cells["A2"].text, "b");
  EXPECT_EQ(book.strings.size(), 2u);
}

TEST(XlsxWriter, AllPagesOnOneSheetContinueTheRows) {
  brisktest::TempDir out;
  std::vector<std::unique_ptr<CTextPage>> pages;
  for (int p = 0; p < 2; ++p) {
    auto page = Page(612, 792);
    // The link sits in a cell merged over two columns. On the sheet it has to be tied to the first
    // cell of the area, A2 for the first page and A5 for the second.
    CTextLine* linked = PlacedLine({L"site"}, 0, 0);
    auto* word = static_cast<CTextWord*>(linked->m_lstWords.front());
    word->m_iLinkType = 1;
    word->m_strLink = L"http://example.org/" + std::to_wstring(p);
    auto* cell = LinesCell(2, 1, 2, 2, {linked});
    page->m_lstObjects.push_back(
        Flow({PlainBlock({Table({0, 10, 20}, {0, 30, 60}, {Cell(1, 1, 1, 1, L"h"), Cell(1, 2, 1, 2, L"i"), cell})})}));
    pages.push_back(std::move(page));
  }
  const auto dest = out / "one.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {pages[0].get(), pages[1].get()}, Options{true, true, true}));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  Workbook book(dest);
  // This has to stay ahead of any lookup of sheet 2, since looking it up with [] would add the
  // entry.
  EXPECT_EQ(book.parts.count("xl/worksheets/sheet2.xml"), 0u);
  pugi::xml_document sheet;
  ASSERT_TRUE(book.Sheet(1, sheet));
  // Table 1 in rows 1-2, a spacer, table 2 from row R1 + 2 = 4, a spacer.
  auto cells = SheetCells(sheet, book.strings);
  EXPECT_EQ(cells["A1"].text, "h");
  EXPECT_EQ(cells["A4"].text, "h");
  EXPECT_EQ(cells["A5"].text, "site");
  const auto merges = sheet.select_nodes("//mergeCell");
  ASSERT_EQ(merges.size(), 2u);
  EXPECT_STREQ(merges[0].node().attribute("ref").value(), "A2:B2");
  EXPECT_STREQ(merges[1].node().attribute("ref").value(), "A5:B5");
  const auto links = sheet.select_nodes("//hyperlink");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_STREQ(links[1].node().attribute("ref").value(), "A5");
  pugi::xml_document rels;
  ASSERT_TRUE(Parse(book.parts["xl/worksheets/_rels/sheet1.xml.rels"], rels));
  // Both pages share one sheet, so the link numbers run on across them: the link of the second
  // page is rId2 and not a second rId1.
  EXPECT_STREQ(rels.select_node("//Relationship[@Id='rId2']").node().attribute("Target").value(), "http://example.org/1");
  pugi::xml_document workbook;
  ASSERT_TRUE(Parse(book.parts["xl/workbook.xml"], workbook));
  EXPECT_STREQ(workbook.select_node("//sheet").node().attribute("name").value(), "Sheet1");
  pugi::xml_document wbRels;
  ASSERT_TRUE(Parse(book.parts["xl/_rels/workbook.xml.rels"], wbRels));
  std::string ids;
  // The ids are joined in file order, so the order is tested too. Sheets come first and count
  // down, then the three other relationships, also counting down. One sheet gives 1, then 4 3 2;
  // the three sheets of the next test give 3 2 1, then 6 5 4.
  for (pugi::xpath_node r : wbRels.select_nodes("//Relationship")) ids += std::string(r.node().attribute("Id").value()) + " ";
  EXPECT_EQ(ids, "rId1 rId4 rId3 rId2 ");
}

TEST(XlsxWriter, OneSheetPerPage) {
  brisktest::TempDir out;
  std::vector<std::unique_ptr<CTextPage>> pages;
  for (int p = 0; p < 3; ++p) {
    auto page = Page(612, 792);
    // The page in the middle has no content, yet it must keep its sheet, or the sheets after it
    // would no longer match their page numbers.
    if (p != 1) page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"text"}, 50, 40)})}));
    pages.push_back(std::move(page));
  }
  const auto dest = out / "pages.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {pages[0].get(), pages[1].get(), pages[2].get()}));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  Workbook book(dest);
  pugi::xml_document workbook, wbRels, app, types;
  ASSERT_TRUE(Parse(book.parts["xl/workbook.xml"], workbook));
  ASSERT_TRUE(Parse(book.parts["xl/_rels/workbook.xml.rels"], wbRels));
  ASSERT_TRUE(Parse(book.parts["docProps/app.xml"], app));
  ASSERT_TRUE(Parse(book.parts["[Content_Types].xml"], types));
  std::string names, ids;
  for (pugi::xpath_node s : workbook.select_nodes("//sheet"))
    names += std::string(s.node().attribute("name").value()) + "/" + s.node().attribute("sheetId").value() + "/" +
             s.node().attribute("r:id").value() + " ";
  EXPECT_EQ(names, "Page1/1/rId1 Page2/2/rId2 Page3/3/rId3 ");
  for (pugi::xpath_node r : wbRels.select_nodes("//Relationship")) ids += std::string(r.node().attribute("Id").value()) + " ";
  EXPECT_EQ(ids, "rId3 rId2 rId1 rId6 rId5 rId4 ");
  // The parts are searched by local name because their elements carry namespaces, and a plain name
  // in XPath matches only elements without one. The sheet count, the list of titles and the
  // content types have to agree with the three sheets of the workbook.
  EXPECT_STREQ(app.select_node("//*[local-name()='i4']").node().text().get(), "3");
  EXPECT_EQ(app.select_nodes("//*[local-name()='TitlesOfParts']//*[local-name()='lpstr']").size(), 3u);
  EXPECT_EQ(types.select_nodes("//*[starts-with(@PartName,'/xl/worksheets/sheet')]").size(), 3u);
  // The empty page's sheet: no rows, dimension A1, not selected; only sheet 1 is the selected tab.
  pugi::xml_document empty;
  ASSERT_TRUE(book.Sheet(2, empty));
  EXPECT_EQ(Rows(empty).size(), 0u);
  EXPECT_STREQ(empty.select_node("//dimension").node().attribute("ref").value(), "A1");
  pugi::xml_document third;
  ASSERT_TRUE(book.Sheet(3, third));
  EXPECT_FALSE(third.select_node("//sheetView[@tabSelected]"));
  EXPECT_EQ(book.Cells(3)["A1"].text, "text");
}

// Each page's sheet is in the package as soon as the page is written, and the shared strings leave
// memory for a file beside the package as they gather; the finished workbook holds every page's
// strings in order, across the pieces they were written in.
TEST(XlsxWriter, SheetsAndSharedStringsAreWrittenAsThePagesCome) {
  brisktest::TempDir out, work;
  const auto dest = out / "many.xlsx";
  const int pageCount = 400;
  // The writer is built here and not through WriteWorkbook, because the test looks into the work
  // folder and at the writer's buffer between the pages.
  CXlsxWriter writer(pageCount, work.path().wstring(), ResourceFolder(), dest.wstring(), brisktest::FakeGetWidthOfString,
                     false, true, false, true, true, false, L"left");
  ASSERT_TRUE(writer.IsReady());
  const std::filesystem::path package = work.path() / "TempCreateDir";
  // The longest string, for a page such as 400, has 68 characters. Together with the number of
  // pages this makes the strings pile up; with few or short pages the limit on the buffer below
  // would be met without any of it being written out.
  const std::wstring filler(60, L'x');
  for (int p = 1; p <= pageCount; ++p) {
    auto page = Page(612, 792);
    // The text is declared outside the page's line and lives to the end of the loop body, so the
    // pointer from c_str() is still valid when the page is written and freed.
    const std::wstring text = L"page" + std::to_wstring(p) + L"-" + filler;
    page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({text.c_str()}, 50, 40)})}));
    ASSERT_TRUE(writer.WritePage(page.get(), p));
    page.reset();  // the writer keeps nothing of a written page
    ASSERT_TRUE(std::filesystem::exists(package / "xl/worksheets" / ("sheet" + std::to_string(p) + ".xml"))) << p;
    EXPECT_LT(writer.m_pParts->m_strSharedStrings.size(), 70000u) << p;
  }
  // The file of gathered strings lies beside the package folder and not in it, so it does not end
  // up in the package as a part of its own. Finish has to remove it once the strings are in the
  // workbook.
  EXPECT_TRUE(std::filesystem::exists(work.path() / "TempCreateDir.sst"));
  ASSERT_TRUE(writer.Finish(out.path().wstring()));
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir.sst"));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  Workbook book(dest);
  // The number of strings is checked first. Cells refer to strings by position, so one lost or
  // doubled where two pieces meet would shift the text of the cells after it, and the samples from
  // start, middle and end would show it.
  ASSERT_EQ(book.strings.size(), static_cast<size_t>(pageCount));
  for (int p : {1, 2, 200, 399, 400})
    EXPECT_EQ(book.Cells(p)["A1"].text, "page" + std::to_string(p) + "-" + std::string(60, 'x')) << p;
}

TEST(XlsxWriter, HyperlinksOfWebMailAndPageLinks) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  // The kinds used here are 1 for a web address, 2 for mail and 3 for a page of the document. A
  // mail address gets mailto: in front unless it already starts with it in any case, as the fourth
  // line shows.
  auto linkedLine = [](const wchar_t* text, int kind, const std::wstring& target, float y) {
    CTextLine* line = PlacedLine({text, L"more"}, 50, y);
    auto* word = static_cast<CTextWord*>(line->m_lstWords.front());
    word->m_iLinkType = kind;
    word->m_strLink = target;
    auto* second = static_cast<CTextWord*>(line->m_lstWords.back());
    second->m_iLinkType = 1;
    second->m_strLink = L"http://second.example/";  // only the first linked word counts
    return line;
  };
  page->m_lstObjects.push_back(Flow({PlainBlock({linkedLine(L"web", 1, L"http://a.example/?x=1&y=\"2\"", 40),
                                                 linkedLine(L"mail", 2, L"someone@example.org", 60),
                                                 linkedLine(L"page", 3, L"3", 80),
                                                 linkedLine(L"MAIL", 2, L"MAILTO:x@example.org", 100)})}));
  const auto dest = out / "links.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}, Options{false, true, true}));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  Workbook book(dest);
  pugi::xml_document sheet, rels;
  ASSERT_TRUE(book.Sheet(1, sheet));
  ASSERT_TRUE(Parse(book.parts["xl/worksheets/_rels/sheet1.xml.rels"], rels));
  // A sheet names only the cell and a relationship id, while the address stands in the
  // relationships part, so the two are joined through the id before they are compared.
  std::map<std::string, std::string> targets;
  for (pugi::xpath_node r : rels.select_nodes("//Relationship")) targets[r.node().attribute("Id").value()] = r.node().attribute("Target").value();
  std::map<std::string, std::string> byCell;
  for (pugi::xpath_node h : sheet.select_nodes("//hyperlink"))
    byCell[h.node().attribute("ref").value()] = targets[h.node().attribute("r:id").value()];
  const std::map<std::string, std::string> expected = {{"A1", "http://a.example/?x=1&y=\"2\""},
                                                       {"A2", "mailto:someone@example.org"},
                                                       {"A4", "MAILTO:x@example.org"}};
  EXPECT_EQ(byCell, expected);  // the page link (row 3) has no external target
  // The page link takes no id: three links use rId1 to rId3, and the printer settings come next.
  EXPECT_STREQ(sheet.select_node("//pageSetup").node().attribute("r:id").value(), "rId4");

  // Without the text attributes there are no hyperlinks and every run is 10-point black.
  const auto plain = out / "plain.xlsx";
  // The same page is written a second time with other options, so writing must leave the page
  // model as it was.
  ASSERT_TRUE(WriteWorkbook(plain, {page.get()}, Options{false, false, true}));
  Workbook plainBook(plain);
  pugi::xml_document plainSheet, sst, styles;
  ASSERT_TRUE(plainBook.Sheet(1, plainSheet));
  EXPECT_FALSE(plainSheet.select_node("//hyperlink"));
  ASSERT_TRUE(Parse(plainBook.parts["xl/sharedStrings.xml"], sst));
  for (pugi::xpath_node sz : sst.select_nodes("//sz")) EXPECT_STREQ(sz.node().attribute("val").value(), "10");
  ASSERT_TRUE(Parse(plainBook.parts["xl/styles.xml"], styles));
  EXPECT_TRUE(styles.select_node("//font[name/@val='Times New Roman']/sz[@val='10']"));
  EXPECT_FALSE(styles.select_node("//font[name/@val='Times New Roman']/sz[@val='12']"));
}

TEST(XlsxWriter, RowHeightsFollowTheirOwnWords) {
  // The first text row after a table has the height of its own words, whatever the table's words
  // measured; with the text attributes the measure uses each word's own size.
  brisktest::TempDir out;
  auto page = Page(612, 792);
  CTextLine* big = PlacedLine({L"BIG"}, 0, 0);
  static_cast<CTextWord*>(big->m_lstWords.front())->m_fFontSize = 40;
  // With no height of its own the line gives no hint, and the height has to come from measuring
  // the words. The same is done to the line after the table.
  big->m_layout.siz.sy = 0;
  auto* table = Table({0, 50}, {0, 200}, {LinesCell(1, 1, 1, 1, {big})});
  CTextLine* small = PlacedLine({L"small"}, 0, 60);
  small->m_layout.siz.sy = 0;
  page->m_lstObjects.push_back(Flow({PlainBlock({table, small})}));
  const auto dest = out / "h.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}, Options{false, true, true}));
  Workbook book(dest);
  pugi::xml_document sheet;
  ASSERT_TRUE(book.Sheet(1, sheet));
  // The table row follows its edges, 50 + 5 = 55, and the spacer is 13. The 14.4 of the last row
  // comes from the small word; a measure left over from the 40-point word would be larger.
  const std::vector<std::pair<int, std::string>> rows = {{1, "55.000"}, {2, "13.000"}, {3, "14.400"}};
  EXPECT_EQ(Rows(sheet), rows);
  pugi::xml_document styles;
  ASSERT_TRUE(Parse(book.parts["xl/styles.xml"], styles));
  EXPECT_TRUE(styles.select_node("//font[name/@val='Times New Roman']/sz[@val='40']"));
}

TEST(XlsxWriter, EveryNamedSheetIsWritten) {
  // Fewer pages than announced, or none at all, still give a workbook whose every named sheet
  // exists.
  brisktest::TempDir out;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"only"}, 50, 40)})}));
  // The sheets are named by the announced page count, not by the pages that arrive: with 3
  // announced and 1 handed in, two empty sheets must still be written. On one common sheet the
  // count makes no difference, and an announced count of 0 still gives one sheet, as a workbook
  // needs at least one.
  const struct {
    bool allInOne;
    int announced;
    int handed;
    size_t sheets;
  } cases[] = {{true, 3, 1, 1}, {false, 3, 1, 3}, {false, 0, 0, 1}, {true, 0, 0, 1}};
  int n = 0;
  for (const auto& c : cases) {
    const auto dest = out / ("w" + std::to_string(++n) + ".xlsx");
    std::vector<CTextPage*> pages;
    for (int i = 0; i < c.handed; ++i) pages.push_back(page.get());
    // The announced count is passed on even when it is 0, because only a negative value makes
    // WriteWorkbook count the pages itself.
    ASSERT_TRUE(WriteWorkbook(dest, pages, Options{c.allInOne, false, true}, c.announced)) << n;
    EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << n << ::testing::PrintToString(CheckXlsxPackage(dest));
    Workbook book(dest);
    pugi::xml_document workbook;
    ASSERT_TRUE(Parse(book.parts["xl/workbook.xml"], workbook));
    EXPECT_EQ(workbook.select_nodes("//sheet").size(), c.sheets) << n;
    if (c.handed > 0) {
      EXPECT_EQ(book.Cells(1)["A1"].text, "only") << n;
    }
  }
}

TEST(XlsxWriter, FailuresLeaveNoWorkbook) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"x"}, 50, 40)})}));
  // Template parts missing: the writer does not start and no file appears.
  const auto missing = out / "missing.xlsx";
  // A resource folder that does not exist makes IsReady return false, so WriteWorkbook gives up
  // before the first page.
  EXPECT_FALSE(WriteWorkbook(missing, {page.get()}, Options{}, -1, (out.path() / "nowhere").wstring()));
  EXPECT_FALSE(std::filesystem::exists(missing));
  // An output folder that does not exist: Finish fails, nothing is left behind.
  const auto unwritable = out / "no" / "such" / "dir.xlsx";
  // Here the pages are written and only the last step fails. The check inside WriteWorkbook also
  // runs, so the package folder must be gone after a failed Finish.
  EXPECT_FALSE(WriteWorkbook(unwritable, {page.get()}));
  EXPECT_FALSE(std::filesystem::exists(unwritable));
  // A null page is refused.
  brisktest::TempDir work;
  CXlsxWriter writer(1, work.path().wstring(), ResourceFolder(), (out / "n.xlsx").wstring(),
                     brisktest::FakeGetWidthOfString, false, true, false, true, true, false, L"left");
  EXPECT_FALSE(writer.WritePage(nullptr, 1));
}

TEST(XlsxWriter, HostileTextKeepsThePackageWellFormed) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  // The literal is split after \x1F because a hex escape takes in as many hex digits as follow,
  // and the f would become part of the character. The same holds for \xD800 in front of "bad".
  CTextLine* line = PlacedLine({L"a&b<c>\"d\"", L"e\x01\x1F" L"f"}, 50, 40);
  auto* word = static_cast<CTextWord*>(line->m_lstWords.front());
  // The font name and the link reach the file only with the text attributes retained, which the
  // options below switch on. Quotes and angle brackets in them would otherwise end an attribute
  // early.
  word->m_fontNames.m_strName = L"Evil\"Font&<";
  word->m_strLink = L"http://x/\"><script>&";
  word->m_iLinkType = 1;
  auto* table = Table({0, 20}, {0, 100}, {LinesCell(1, 1, 1, 1, {PlacedLine({L"\xD800" L"bad"}, 0, 0)})});
  page->m_lstObjects.push_back(Flow({PlainBlock({line, table})}));
  const auto dest = out / "hostile.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}, Options{false, true, true}));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  Workbook book(dest);
  auto cells = book.Cells(1);
  EXPECT_NE(cells["A1"].text.find("a&b<c>\"d\""), std::string::npos);
  EXPECT_NE(cells["A1"].text.find("ef"), std::string::npos);
  // A lone surrogate is no character XML can hold, so it is dropped and the rest of the cell
  // stays.
  EXPECT_EQ(cells["A2"].text, "bad");
}

TEST(XlsxAndCsvFileConvert, FacadeBuildsTheWorkbookWriterForXlsx) {
  brisktest::TempDir out;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({PlainBlock({Table({0, 20}, {0, 100}, {Cell(1, 1, 1, 1, L"cell")})})}));
  const auto dest = out / "f.xlsx";
  {
    // The first 3 is the file type that selects the workbook writer, the second 3 the alignment,
    // which turns up as right in the cell format. The inner scope ends the facade before the
    // workbook is read.
    CXlsxAndCsvFileConvert facade(1, out.path().wstring(), ResourceFolder(), dest.wstring(), brisktest::FakeGetWidthOfString,
                                  false, true, false, true, 3, true, false, 3, false);
    ASSERT_TRUE(facade.IsReady());
    EXPECT_TRUE(facade.WritePage(page.get(), 1));
    EXPECT_TRUE(facade.Finish(out.path().wstring()));
  }
  Workbook book(dest);
  pugi::xml_document styles;
  ASSERT_TRUE(Parse(book.parts["xl/styles.xml"], styles));
  const auto xfs = styles.select_nodes("/styleSheet/cellXfs/xf");
  EXPECT_STREQ(xfs[static_cast<size_t>(book.Cells(1)["A1"].style)].node().child("alignment").attribute("horizontal").value(),
               "right");
  // Another file type makes no writer.
  CXlsxAndCsvFileConvert other(1, out.path().wstring(), ResourceFolder(), (out / "g.xlsx").wstring(),
                               brisktest::FakeGetWidthOfString, false, true, false, true, 2, true, false, 1, false);
  // With no writer behind it the facade must still answer both calls, and Finish has to report
  // failure.
  EXPECT_FALSE(other.IsReady());
  EXPECT_FALSE(other.Finish(out.path().wstring()));
  // A facade let go without Finish removes its package folder.
  {
    CXlsxAndCsvFileConvert dropped(1, out.path().wstring(), ResourceFolder(), (out / "h.xlsx").wstring(),
                                   brisktest::FakeGetWidthOfString, false, true, false, true, 3, true, false, 1, false);
    // The package folder exists as soon as the facade is built, before any page. Leaving the scope
    // without Finish runs the destructor, which has to remove the folder and leave no workbook.
    EXPECT_TRUE(std::filesystem::exists(out / "TempCreateDir"));
  }
  EXPECT_FALSE(std::filesystem::exists(out / "TempCreateDir"));
  EXPECT_FALSE(std::filesystem::exists(out / "h.xlsx"));
}

TEST(XlsxWriter, TouchingRunsStayOneWord) {
  // The reader splits a word into runs where its spacing changes; runs that touch get no blank,
  // runs a word space apart get theirs (a 12-point blank measures 3 points here, and the gap runs
  // from the measured end of the previous run: 57.5 + 42).
  brisktest::TempDir out;
  auto page = Page(612, 792);
  auto* line = new CTextLine(nsPDFData::emLine);
  line->m_layout = Rect(50, 40, 120, 12);
  const struct {
    const wchar_t* text;
    float x, w;
  } runs[] = {{L"G", 50, 7}, {L"hfhbdhj", 57.5f, 30}, {L"next", 108, 20}};
  // The words are placed by hand because the distances matter: "G" ends at 50 + 7 = 57, half a
  // point before the next run at 57.5, which is too little for a word space.
  for (const auto& r : runs) {
    CTextWord* w = Word(r.text, 1, 12);
    w->m_layout = Rect(r.x, 40, r.w, 12);
    line->m_lstWords.push_back(w);
  }
  page->m_lstObjects.push_back(Flow({PlainBlock({line})}));
  const auto dest = out / "runs.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}, Options{false, true, true}));
  Workbook book(dest);
  // The gap before "next" is 108 - 99.5 = 8.5, and 8.5 / 3 = 2.83 is cut to two blanks. From the
  // drawn end of the run, 57.5 + 30 = 87.5, it would have been six. The first two runs join
  // without a blank although GapToSpaces gives at least one for such a gap, so touching has to be
  // settled before it is asked.
  EXPECT_EQ(book.Cells(1)["A1"].text, "Ghfhbdhj  next");
}

TEST(XlsxWriter, TextBoxesFollowTheFlows) {
  // Turned text lives in text boxes; a page of nothing else still gives its rows.
  brisktest::TempDir out;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({PlainBlock({PlacedLine({L"flow"}, 50, 40)})}));
  for (const wchar_t* text : {L"up", L"down"}) {
    auto* box = new nsPDFData::CTextBoxItem();
    box->m_pText = PlainBlock({PlacedLine({text}, 300, 300)});
    box->m_iAngle = 90;
    page->m_vecTextBoxes.push_back(box);
  }
  // A text box may hold a table in place of a text block. It is then laid out as table rows, with
  // both cells side by side in row 7.
  auto* tableBox = new nsPDFData::CTextBoxItem();
  tableBox->m_pText = Table({0, 10}, {0, 30, 60}, {Cell(1, 1, 1, 1, L"t1"), Cell(1, 2, 1, 2, L"t2")});
  page->m_vecTextBoxes.push_back(tableBox);
  const auto dest = out / "boxes.xlsx";
  ASSERT_TRUE(WriteWorkbook(dest, {page.get()}));
  // The workbook is a temporary that ends with this line; Cells returns its map by value, so the
  // cells remain usable. Each box takes one row and a spacer, which puts the texts in rows 1, 3, 5
  // and 7, in the order flow first, then boxes as listed.
  auto cells = Workbook(dest).Cells(1);
  EXPECT_EQ(cells["A1"].text, "flow");
  EXPECT_EQ(cells["A3"].text, "up");
  EXPECT_EQ(cells["A5"].text, "down");
  EXPECT_EQ(cells["A7"].text, "t1");
  EXPECT_EQ(cells["B7"].text, "t2");
}
