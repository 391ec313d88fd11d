// The position-based spreadsheet writer: cell formats, grouping positioned text into tables,
// merging the pages' tables, table worksheets, rich shared strings and the workbook it writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/ConvertContext.h"
#include "support/FakeMeasure.h"
#include "support/TestDirs.h"
#include "tests/xlsx/XlsxTestSupport.h"
#include "xlsx/RichSharedStrings.h"
#include "xlsx/TableGrouping.h"
#include "xlsx/TableSheet.h"
#include "xlsx/XlsxCommon.h"
#include "xlsx/XlsxGenerator.h"

using namespace xlsxtest;
using namespace nsPDFData;
using docxtest::Flow;
using docxtest::Page;
using docxtest::Rect;
using docxtest::ResourceFolder;
using docxtest::Word;

namespace {

// A word of the given size at the rectangle.
CTextWord* PlacedWord(const std::wstring& text, CLayout rect, float size = 12) {
  // The word comes from the shared builder, then gets the exact rectangle the test needs, since
  // cell splitting and the blanks inside a cell depend on where words stand. The size counts as
  // well: the gap that cuts a line into cells scales with it.
  CTextWord* w = Word(text, 1, size);
  w->m_layout = rect;
  return w;
}

// A one-word line at the rectangle (its word has the same rectangle).
CTextLine* Box(const std::wstring& text, float x, float y, float w, float h) {
  // The line and its word get one rectangle, so neither box can hide a difference between the two.
  // The caller receives a raw pointer: it either holds it in a unique_ptr or hands it on to a
  // block.
  auto* line = new CTextLine(emLine);
  line->m_layout = Rect(x, y, w, h);
  line->m_lstWords.push_back(PlacedWord(text, line->m_layout));
  return line;
}

// Wraps a line without taking it over; the tests keep the line in its own unique_ptr while
// BuildTable works on the wrapper.
CSortCell SortCell(CTextLine* line) {
  CSortCell c;
  c.m_pLine = line;
  return c;
}

// Releases what the grouping registered in the process-wide record when a test ends.
struct ConfigGuard {
  // Running from a destructor, the release also happens when an ASSERT leaves the test early, so
  // tables and line pieces do not leak into the next test. The tests declare the guard first,
  // which makes it run last, after their pages and lines are already destroyed.
  ~ConfigGuard() { GetXlsxGeneratorConfig().ReleaseObjects(); }
};

// A page of `lines` in one block of one flow.
std::unique_ptr<CTextPage> PageOf(std::initializer_list<CTextLine*> lines, float width = 612, float height = 792) {
  // The tests pass lines made with new straight into the call and keep only the page, so the lines
  // are reached through the page's block from then on. The default size is the 612 by 792 points
  // that the expected percentages in these tests are worked out against.
  auto page = Page(width, height);
  page->m_lstObjects.push_back(Flow({PlainBlock(lines)}));
  return page;
}

}  // namespace

// FindOrAddCellFmt returns the position in the list plus 2, because styles 0 and 1 are taken by
// slots that show no cell. The first format therefore gets 2, the second 3 and the third 4.
TEST(XlsxCellModel, FormatsGetStyleIndexesFromTwo) {
  std::vector<CCellFmt> list;
  CCellFmt a;
  EXPECT_EQ(FindOrAddCellFmt(a, list), 2);
  // A font name and size alone do not make a new cell format: the lookup returns the first entry
  // and the list keeps one element. Fonts travel in the rich string runs instead.
  CCellFmt fontOnly;
  fontOnly.m_fontNames.m_strName = L"Other";
  fontOnly.m_fFontSize = 30;
  EXPECT_EQ(FindOrAddCellFmt(fontOnly, list), 2);
  EXPECT_EQ(list.size(), 1u);
  CCellFmt filled;
  filled.m_fillAttr.m_iFillType = 2;
  filled.m_fillAttr.m_dRed = 1;
  EXPECT_EQ(FindOrAddCellFmt(filled, list), 3);
  // This format is only compared and never added to the list, which is why the wrapped one below
  // gets 4 and not 5.
  CCellFmt bordered;
  bordered.m_borderAttr.m_styles[3] = -1;
  EXPECT_FALSE(IsSameCellFmt(a, bordered));
  CCellFmt wrapped;
  wrapped.m_alignment.m_bWrapText = true;
  EXPECT_EQ(FindOrAddCellFmt(wrapped, list), 4);
  // Looking up a format that is already in the list returns its old index even after others were
  // added, so styles written into earlier cells stay valid.
  EXPECT_EQ(FindOrAddCellFmt(filled, list), 3);
}

// SplitLineIntoCells cuts where the space between two words exceeds 0.8 times the font size. Here
// the first word ends at 50 + 40 = 90 and the next starts at 110: the gap of 20 is more than 0.8 *
// 12 = 9.6.
TEST(XlsxGrouping, LinesAreCutAtWideGaps) {
  ConfigGuard guard;
  const std::vector<CPageRegion> page{{Rect(0, 0, 612, 792)}};
  // "Name" and "Price" 20 points apart at 12 points: two cells with the line's y and height.
  auto* line = new CTextLine(emLine);
  // The line's box (y 100, height 14) differs on purpose from the words' boxes (y 101, height 12),
  // so the checks can tell which of the two a cell takes its vertical extent from.
  line->m_layout = Rect(50, 100, 124, 14);
  line->m_lstWords.push_back(PlacedWord(L"Name", Rect(50, 101, 40, 12)));
  line->m_lstWords.push_back(PlacedWord(L"Price", Rect(110, 101, 64, 12)));
  std::unique_ptr<CTextLine> owner(line);
  // One output list per region of the page, in the same order; this page has a single region, so
  // everything lands in lists[0].
  std::vector<std::vector<CSortCell>> lists(1);
  SplitLineIntoCells(line, page, lists);
  ASSERT_EQ(lists[0].size(), 2u);
  const CLayout& first = lists[0][0].m_pLine->m_layout;
  const CLayout& second = lists[0][1].m_pLine->m_layout;
  // Horizontally each cell takes the extent of its own words, 50 to 90 and 110 to 174, while y and
  // height come from the whole line. Cells cut from one line so keep equal tops and heights.
  EXPECT_FLOAT_EQ(first.pos.x, 50);
  EXPECT_FLOAT_EQ(first.siz.sx, 40);
  EXPECT_FLOAT_EQ(first.pos.y, 100);
  EXPECT_FLOAT_EQ(first.siz.sy, 14);
  EXPECT_FLOAT_EQ(second.pos.x, 110);
  EXPECT_FLOAT_EQ(second.siz.sx, 64);
  EXPECT_EQ(lists[0][1].m_pLine->m_lstWords.front(), line->m_lstWords.back());  // words are shared
  // A cut makes new line objects, which the process-wide record keeps and the guard releases. They
  // point at the words of the original line, so that line has to outlive any use of the pieces.
  EXPECT_EQ(GetXlsxGeneratorConfig().m_vecLinePieces.size(), 2u);

  // A gap of exactly 0.8 times the size does not cut; one word is one cell.
  auto* close = new CTextLine(emLine);
  // The first word ends at 25 and the second starts at 33, so the gap is 8, equal to 0.8 * 10. The
  // comparison must be strict for the line to stay whole.
  close->m_layout = Rect(0, 0, 58, 10);
  close->m_lstWords.push_back(PlacedWord(L"a", Rect(0, 0, 25, 10), 10));
  close->m_lstWords.push_back(PlacedWord(L"b", Rect(33, 0, 25, 10), 10));
  std::unique_ptr<CTextLine> closeOwner(close);
  std::vector<std::vector<CSortCell>> closeLists(1);
  SplitLineIntoCells(close, page, closeLists);
  ASSERT_EQ(closeLists[0].size(), 1u);
  // An uncut line is listed itself, without a copy, so the cell's pointer is the caller's own
  // line.
  EXPECT_EQ(closeLists[0][0].m_pLine, close);
}

// The share is the part of the cell's own width that lies within the region. With a region ending
// at x = 100, a cell from 88 to 108 has 12 of 20 points inside, exactly 60 %, and is refused; from
// 87 to 107 it has 13 of 20 and is accepted.
TEST(XlsxGrouping, CellsMustLieMostlyInTheRegion) {
  const CLayout region = Rect(0, 0, 100, 100);
  EXPECT_TRUE(IsCellInRegion(Rect(10, 10, 20, 10), region));
  EXPECT_FALSE(IsCellInRegion(Rect(90, 10, 25, 10), region));  // 40 % inside
  EXPECT_FALSE(IsCellInRegion(Rect(88, 10, 20, 10), region));  // 60 % inside is not enough
  EXPECT_TRUE(IsCellInRegion(Rect(87, 10, 20, 10), region));   // 65 %
  EXPECT_FALSE(IsCellInRegion(Rect(10, 10, 20, 10), Rect(0, 0, 0.9f, 100)));  // a region under 1 point
  // A cell without width has no share to measure and is refused, although its position is well
  // inside the region.
  EXPECT_FALSE(IsCellInRegion(Rect(10, 10, 0, 10), region));
}

TEST(XlsxGrouping, RowsAndColumnsOfATable) {
  // A heading alone in its row, wider than the first column, joins that column without widening
  // it; the next column starts at the right edge of the cell that opened it. Sort keys differ so
  // that the order is defined.
  std::unique_ptr<CTextLine> heading(Box(L"Heading", 50, 10, 150, 12)), a(Box(L"A", 50, 30, 40, 12)),
      b(Box(L"B", 120, 30, 40, 12.5f)), c(Box(L"C", 50, 50, 39, 12)), d(Box(L"D", 120, 50, 41, 12.5f));
  // The cells are handed over in mixed order, so the expected grid can only come from BuildTable's
  // own sorting.
  std::vector<CSortCell> cells = {SortCell(d.get()), SortCell(heading.get()), SortCell(a.get()), SortCell(c.get()),
                                  SortCell(b.get())};
  CTable table;
  BuildTable(cells, table);
  // Row positions are the top of the first row followed by the bottom of the cell that opened each
  // row: 22 for the heading, 42 for A and 62 for C. B and D end half a point lower (42.5 and
  // 62.5), so they join those rows without moving the edge.
  EXPECT_EQ(table.m_vecRowPos, (std::vector<float>{10, 22, 42, 62}));
  // By right edge the order is C 89, A 90, B 160, D 161, Heading 200. C opens the first column and
  // B the second, giving the edges 50, 89 and 160. A, D and the heading overlap an open column and
  // join it, and their larger right edges change nothing. There is one more position than there
  // are columns.
  EXPECT_EQ(table.m_vecColPos, (std::vector<float>{50, 89, 160}));
  ASSERT_EQ(table.m_vecGridRows.size(), 3u);
  ASSERT_EQ(table.m_vecGridRows[0].size(), 2u);
  // Returns the text of a slot's cell, or the raw index when the slot shows none. Indexes into
  // m_vecShowCells count from 1, hence the subtraction, and values below 1 mark slots without a
  // cell. On the way it checks that the cell's stored row and column, also counted from 1, agree
  // with the slot and that the cell stays in one row.
  auto textAt = [&](size_t r, size_t col) -> std::string {
    const int64_t index = table.m_vecGridRows[r][col]->m_nShowCellIndex;
    if (index < 1) return std::to_string(index);
    const CShowCell* show = table.m_vecShowCells[static_cast<size_t>(index - 1)];
    EXPECT_EQ(show->m_startCell.m_nRow, static_cast<int64_t>(r + 1));
    EXPECT_EQ(show->m_startCell.m_nCol, static_cast<int64_t>(col + 1));
    EXPECT_EQ(show->m_endCell.m_nRow, show->m_startCell.m_nRow);
    return Narrow(static_cast<const CTextWord*>(show->m_pLine->m_lstWords.front())->m_strText);
  };
  EXPECT_EQ(textAt(0, 0), "Heading");
  EXPECT_EQ(textAt(0, 1), "-1");
  EXPECT_EQ(textAt(1, 0), "A");
  EXPECT_EQ(textAt(1, 1), "B");
  EXPECT_EQ(textAt(2, 0), "C");
  EXPECT_EQ(textAt(2, 1), "D");
  EXPECT_EQ(table.m_vecShowCells.size(), 5u);
  // BuildTable works on the caller's vector, not on a copy: it leaves the cells marked as sorted
  // by right edge, the order used last for finding the columns.
  for (const CSortCell& cell : cells) EXPECT_EQ(cell.m_bSortByRight, 1);

  // Two cells on one baseline overlapping by 30 % of the narrower one go to different rows.
  std::unique_ptr<CTextLine> x(Box(L"X", 0, 0, 100, 12)), y(Box(L"Y", 70, 0, 100, 12.5f));
  std::vector<CSortCell> overlapping = {SortCell(x.get()), SortCell(y.get())};
  CTable apart;
  BuildTable(overlapping, apart);
  EXPECT_EQ(apart.m_vecGridRows.size(), 2u);
  // Starting one point further right, Z overlaps X by 29 of 100 points, just under the limit, so
  // both stay in one row as two columns with three edges.
  std::unique_ptr<CTextLine> z(Box(L"Z", 71, 0, 100, 12.5f));
  std::vector<CSortCell> touching = {SortCell(x.get()), SortCell(z.get())};
  CTable together;
  BuildTable(touching, together);
  EXPECT_EQ(together.m_vecGridRows.size(), 1u);
  EXPECT_EQ(together.m_vecColPos.size(), 3u);
}

// A page that yields no cells still yields a table, so the list of tables keeps one entry per
// page. The second page does have text, but it is only half a point wide, and a region under 1
// point accepts nothing.
TEST(XlsxGrouping, PagesWithoutCells) {
  ConfigGuard guard;
  std::vector<CTable*> tables;
  auto blank = Page(612, 792);
  BuildPageTables(blank.get(), {{blank->m_layout}}, tables);
  auto narrow = PageOf({Box(L"text", 0, 0, 20, 10)}, 0.5f, 792);
  BuildPageTables(narrow.get(), {{narrow->m_layout}}, tables);
  ASSERT_EQ(tables.size(), 2u);
  for (const CTable* t : tables) {
    EXPECT_TRUE(t->m_vecRowPos.empty());
    EXPECT_TRUE(t->m_vecColPos.empty());
    EXPECT_TRUE(t->m_vecShowCells.empty());
    EXPECT_TRUE(t->m_vecGridRows.empty());
  }
  // The vector in the test holds plain pointers; the tables stay alive until the guard releases
  // the record, so the test must not delete them.
  EXPECT_EQ(GetXlsxGeneratorConfig().m_vecTables.size(), 2u);  // owned by the record
  CTable merged;
  MergeTables(tables, merged);
  // Merging nothing but empty tables gives an empty table, without even a separator row between
  // the two pages.
  EXPECT_TRUE(merged.m_vecColPos.empty());
  EXPECT_TRUE(merged.m_vecGridRows.empty());
}

TEST(XlsxGrouping, TextBoxesAndTextOffThePage) {
  ConfigGuard guard;
  // The page is 612 points wide and "out" runs from 600 to 630, so 12 of its 30 points are on the
  // page. That is below the share a cell needs, and the text is dropped.
  auto page = PageOf({Box(L"in", 10, 10, 20, 10), Box(L"out", 600, 10, 30, 10)});
  auto* box = new CTextBoxItem();
  box->m_pText = PlainBlock({Box(L"boxed", 100, 300, 50, 10)});
  // The box becomes one cell that points at its block, not at the lines in it. The block therefore
  // needs a rectangle of its own to be placed by.
  box->m_pText->m_layout = Rect(100, 300, 50, 10);
  page->m_vecTextBoxes.push_back(box);
  std::vector<CTable*> tables;
  BuildPageTables(page.get(), {{page->m_layout}}, tables);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0]->m_vecShowCells.size(), 2u);  // "out" lies 40 % on the page
  bool boxFound = false;
  for (const CShowCell* c : tables[0]->m_vecShowCells) boxFound = boxFound || c->m_pLine == box->m_pText;
  EXPECT_TRUE(boxFound);
}

// The heights differ by tenths of a point to give the cells of a page distinct sort keys, yet
// remain close enough for one row. Cells of a page do not overlap sideways, so each opens its own
// column.
TEST(XlsxGrouping, MergingPagesOfThreeAndFiveColumns) {
  ConfigGuard guard;
  auto three = PageOf({Box(L"a", 0, 0, 10, 10), Box(L"b", 20, 0, 30, 10.5f), Box(L"c", 60, 0, 10, 10.2f)});
  auto five = PageOf({Box(L"1", 0, 0, 5, 10), Box(L"2", 10, 0, 50, 10.1f), Box(L"3", 70, 0, 5, 10.2f),
                      Box(L"4", 80, 0, 5, 10.3f), Box(L"5", 90, 0, 5, 10.4f)});
  std::vector<CTable*> tables;
  BuildPageTables(three.get(), {{three->m_layout}}, tables);
  BuildPageTables(five.get(), {{five->m_layout}}, tables);
  CTable merged;
  MergeTables(tables, merged);
  ASSERT_EQ(merged.m_vecColPos.size(), 6u);
  // Column widths: the widest of the pages, column by column.
  EXPECT_EQ(merged.m_vecColPos, (std::vector<float>{0, 10, 65, 85, 95, 105}));
  ASSERT_EQ(merged.m_vecGridRows.size(), 3u);
  EXPECT_EQ(merged.m_vecRowPos.size(), 3u);
  EXPECT_FLOAT_EQ(merged.m_vecRowPos[0], 0);
  EXPECT_FLOAT_EQ(merged.m_vecRowPos[2], 16.76f);
  auto indexes = [&](size_t r) {
    std::vector<int64_t> v;
    for (const CExcelCell* s : merged.m_vecGridRows[r]) v.push_back(s->m_nShowCellIndex);
    return v;
  };
  // Three kinds of value meet here: positive numbers count the shown cells from 1, and -2 fills
  // the columns the narrower page does not have and the whole separator row. The second page's own
  // indexes 1 to 5 become 4 to 8, moved on by the three cells before them.
  EXPECT_EQ(indexes(0), (std::vector<int64_t>{1, 2, 3, -2, -2}));
  EXPECT_EQ(indexes(1), (std::vector<int64_t>{-2, -2, -2, -2, -2}));
  EXPECT_EQ(indexes(2), (std::vector<int64_t>{4, 5, 6, 7, 8}));
  ASSERT_EQ(merged.m_vecShowCells.size(), 8u);
  // The stored start rows move along with the indexes: the second page's first cell was in row 1
  // and is now in row 3, after one row of the first page and the separator.
  EXPECT_EQ(merged.m_vecShowCells[3]->m_startCell.m_nRow, 3);
}

// The table is put together by hand so that positions, cell sizes and slot values can be set
// independently of the grouping. Its slots use 1 to 3 for the shown cells, -1 for empty slots and
// one -2.
TEST(XlsxTableSheet, WidthsHeightsNumbersAndSlots) {
  ConfigGuard guard;
  std::unique_ptr<CTextLine> wide(Box(L"+12", 0, 0, 200, 40)), hundred(Box(L"text", 210, 0, 100, 10)),
      last(Box(L"5.", 320, 0, 200, 20));
  CTable table;
  table.m_vecColPos = {0, 200, 310, 520, 600};
  table.m_vecRowPos = {0, 40, 60};
  for (CTextLine* line : {wide.get(), hundred.get(), last.get()}) {
    auto* show = new CShowCell();
    show->m_pLine = line;
    table.m_vecShowCells.push_back(show);
  }
  table.m_vecGridRows.resize(2);
  for (int64_t index : {1, 2, 3, -1}) {
    table.m_vecGridRows[0].push_back(new CExcelCell());
    table.m_vecGridRows[0].back()->m_nShowCellIndex = index;
  }
  for (int64_t index : {-1, -2, -1, -1}) {
    table.m_vecGridRows[1].push_back(new CExcelCell());
    table.m_vecGridRows[1].back()->m_nShowCellIndex = index;
  }
  // The arguments are the table, the column counted from 1 and the number of columns; the column
  // equal to that number is treated as the last. Column 1 holds a 200-point cell but is limited to
  // 25.139.
  EXPECT_EQ(FloatToWString(TableColumnWidth(table, 1, 4)), L"25.139");
  // The width follows the cell and not the column edges: column 2 spans 110 points, but its cell
  // is 100 wide and 100 / 7 = 14.2857. FloatToWString cuts after three decimals rather than
  // rounding, hence 14.285.
  EXPECT_EQ(FloatToWString(TableColumnWidth(table, 2, 4)), L"14.285");
  EXPECT_EQ(FloatToWString(TableColumnWidth(table, 3, 3)), L"34.285");  // the last column is not capped
  // Column 4 shows no cell, so it gets a fixed width of 8.380. Asked for as the last of four it
  // gets 1.2 times that, 10.056.
  EXPECT_EQ(FloatToWString(TableColumnWidth(table, 4, 4)), L"10.056");
  EXPECT_EQ(FloatToWString(TableColumnWidth(table, 4, 5)), L"8.380");
  // Row 1 is 40 points high but gets only 27, which is twice the 13.5 that row 2, without a shown
  // cell, receives.
  EXPECT_EQ(FloatToWString(TableRowHeight(table, 1)), L"27.000");
  EXPECT_EQ(FloatToWString(TableRowHeight(table, 2)), L"13.500");

  std::wstring strings;
  int64_t count = 0;
  std::vector<CCellFmt> formats;
  pugi::xml_document sheet;
  ASSERT_TRUE(Parse(MakeTableSheetXml(table, 2, strings, count, formats), sheet));
  // The strings and the count are running values that the call adds to, so several sheets can
  // share one table of strings. Because "+12" takes item 0 although its cell holds a number,
  // "text" is item 1, as the check on B1 confirms.
  EXPECT_EQ(count, 3);  // a number cell still adds its item
  EXPECT_EQ(formats.size(), 1u);
  EXPECT_STREQ(sheet.select_node("//dimension").node().attribute("ref").value(), "A1:D2");
  EXPECT_STREQ(sheet.select_node("//row").node().attribute("spans").value(), "1:4");
  EXPECT_FALSE(sheet.select_node("//sheetView[@tabSelected]"));  // only sheet 1 is selected
  const auto cells = SheetCells(sheet, {"+12", "text", "5."});
  // "+12" counts as a number and is stored without its plus sign, while "5." stays text, so its
  // trailing point is not lost.
  EXPECT_TRUE(cells.at("A1").number);
  EXPECT_EQ(cells.at("A1").text, "12");
  EXPECT_EQ(cells.at("B1").text, "text");
  EXPECT_EQ(sheet.select_node("//c[@r='B1']/v").node().text().as_int(), 1);
  EXPECT_FALSE(cells.at("C1").number);
  EXPECT_EQ(cells.at("C1").text, "5.");
  // A shown cell takes its format's style, from 2 upwards. A slot of -1 gets style 1, as D1 and A2
  // do, and the slot of -2 at B2 gets style 0.
  EXPECT_EQ(cells.at("A1").style, 2);
  EXPECT_EQ(cells.at("D1").style, 1);
  EXPECT_EQ(cells.at("B2").style, 0);
  EXPECT_EQ(cells.at("A2").style, 1);
  // The text layout: one element per line, tab-indented.
  const std::wstring xml = MakeTableSheetXml(table, 1, strings, count, formats);
  // The search string includes the line feeds and tabs, so a change of indentation fails here even
  // if the XML still parses to the same tree. The number cell has no type attribute, unlike a cell
  // that refers to a shared string.
  EXPECT_NE(xml.find(L"\n\t\t<row r=\"1\" spans=\"1:4\" ht=\"27.000\" customHeight=\"1\">\n\t\t\t<c r=\"A1\" s=\"2\">\n\t\t\t\t<v>12</v>"),
            std::wstring::npos);
  EXPECT_NE(xml.find(L"<sheetView tabSelected=\"1\" workbookViewId=\"0\">"), std::wstring::npos);

  // A table without cells gives the empty worksheet.
  CTable empty;
  // An empty table still gives a complete worksheet, which keeps the sheet list and the written
  // files in step for a blank page. It leaves out the column list altogether instead of writing an
  // empty one.
  const std::wstring none = MakeTableSheetXml(empty, 1, strings, count, formats);
  EXPECT_NE(none.find(L"<dimension ref=\"A1\"/>"), std::wstring::npos);
  EXPECT_NE(none.find(L"<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/>"), std::wstring::npos);
  EXPECT_EQ(none.find(L"<cols>"), std::wstring::npos);
  ASSERT_TRUE(Parse(none, sheet));
  pugi::xml_document rels;
  ASSERT_TRUE(Parse(MakeTableSheetRelsXml(), rels));
  EXPECT_STREQ(rels.select_node("//Relationship").node().attribute("Id").value(), "rId1");
}

TEST(XlsxRichStrings, RunsBlanksAndLineFeeds) {
  // The measuring function sits in a process-wide context and is needed before any run is built,
  // since the width of a blank decides how many blanks stand for a gap.
  CConvertContext::GetInstance()->pcal = brisktest::FakeGetWidthOfString;
  GetXlsxGeneratorConfig().m_bRetainAttr = 0;
  // "Total" and "12", 6 points apart; a blank measures 3 points, so a gap unit is 2.4 points.
  auto* line = new CTextLine(emLine);
  line->m_layout = Rect(50, 0, 86, 12);
  line->m_lstWords.push_back(PlacedWord(L"Total", Rect(50, 0, 30, 12)));
  line->m_lstWords.push_back(PlacedWord(L"12", Rect(86, 0, 12, 12)));
  std::unique_ptr<CTextLine> owner(line);
  CShowCell cell;
  cell.m_pLine = line;
  std::wstring strings;
  int64_t count = 0;
  // The call appends the item to the strings and returns its index as text, ready for the cell's
  // value; the index is the count before the increment.
  EXPECT_EQ(BuildCellSharedString(strings, count, cell, 0, 0), L"0");
  EXPECT_EQ(count, 1);
  pugi::xml_document doc;
  ASSERT_TRUE(Parse(L"<sst>" + strings + L"</sst>", doc));
  const auto runs = doc.select_nodes("//r");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_STREQ(runs[0].node().child("t").text().get(), "Total");
  // The first word ends at 80 and the second starts at 86. The gap of 6 divided by 2.4 is 2.5, cut
  // to 2 blanks, which are put in front of the second word's text.
  EXPECT_STREQ(runs[1].node().child("t").text().get(), "  12");
  std::string children;
  for (pugi::xml_node n : runs[0].node().child("rPr").children())
    if (n.type() == pugi::node_element) children += n.name();
  EXPECT_EQ(children, "rFont");  // without the text attributes only the font

  // With them: bold, underlined, 11.5 points, pure red.
  GetXlsxGeneratorConfig().m_bRetainAttr = 1;
  // The text and the font name hold characters that XML reserves, one set in element content and
  // one in an attribute value. Both need escaping, or the run could not be parsed back.
  std::unique_ptr<CTextWord> red(PlacedWord(L"a&b<c\u2022", Rect(0, 0, 10, 10), 11.5f));
  red->m_bBold = red->m_bUnderline = true;
  red->m_dRed = 1;
  red->m_fontNames.m_strName = L"F\"&";
  const std::wstring run = BuildWordRun(*red, 0);
  EXPECT_NE(run.find(L"a&amp;b&lt;c\u2022"), std::wstring::npos);
  ASSERT_TRUE(Parse(run, doc));
  children.clear();
  for (pugi::xml_node n : doc.child("r").child("rPr").children())
    if (n.type() == pugi::node_element) children += std::string(n.name()) + " ";
  EXPECT_EQ(children, "b u sz color rFont ");
  // The size is cut to a whole number, so 11.5 becomes 11 and not 12.
  EXPECT_STREQ(doc.select_node("//sz").node().attribute("val").value(), "11");
  // The colour is an opaque alpha followed by the red, green and blue bytes, so a red share of 1
  // with the others at zero gives ff0000.
  EXPECT_STREQ(doc.select_node("//color").node().attribute("rgb").value(), "FFff0000");
  EXPECT_STREQ(doc.select_node("//rFont").node().attribute("val").value(), "F\"&");
  GetXlsxGeneratorConfig().m_bRetainAttr = 0;

  // A blank that cannot be measured is 0.2 of the size: a gap of 13 points at 10 points is 6 blanks.
  auto* unmeasured = new CTextLine(emLine);
  unmeasured->m_lstWords.push_back(PlacedWord(L"x", Rect(13, 0, 5, 10), 10));
  // The test relies on the fake measuring function giving no width for this font name, which
  // forces the fallback: 0.2 * 10 = 2 points per blank, and 13 / 2 = 6.5 is cut to 6.
  static_cast<CTextWord*>(unmeasured->m_lstWords.front())->m_fontNames.m_strName = L"Zero";
  std::unique_ptr<CTextLine> unmeasuredOwner(unmeasured);
  ASSERT_TRUE(Parse(BuildLineRuns(*unmeasured, 0), doc));
  EXPECT_STREQ(doc.select_node("//t").node().text().get(), "      x");
  // A huge gap is capped.
  static_cast<CTextWord*>(unmeasured->m_lstWords.front())->m_layout.pos.x = 1e9f;
  ASSERT_TRUE(Parse(BuildLineRuns(*unmeasured, 0), doc));
  EXPECT_EQ(std::string(doc.select_node("//t").node().text().get()).size(), static_cast<size_t>(kXlsxMaxGapBlanks) + 1);

  // A text box's cell: the first line 25 points below the row top gets 2 line feeds before it, a
  // line 15 points below the previous one 2, a line 5 points below none: a blank keeps it apart.
  std::unique_ptr<CTextLine> block(PlainBlock({Box(L"one", 0, 125, 20, 10), Box(L"two", 0, 150, 20, 10),
                                               Box(L"three", 0, 165, 20, 10)}));
  int64_t n = 0;
  // Unlike the call used for a whole cell above, this one returns the item instead of appending
  // it, and only moves the counter on. The last argument is the row's top, so the first line lies
  // 125 - 100 = 25 points below it.
  ASSERT_TRUE(Parse(BuildCellStringItem(n, *block, 0, 100), doc));
  std::string text;
  for (pugi::xpath_node t : doc.select_nodes("//t")) text += t.node().text().get();
  EXPECT_EQ(text, "\n\none\n\ntwo three");
  EXPECT_EQ(n, 1);
  // A node with neither words nor lines still gives (and counts) an item.
  CTextLine nothing(emLine);
  ASSERT_TRUE(Parse(BuildCellStringItem(n, nothing, 0, 0), doc));
  EXPECT_FALSE(doc.select_node("//r"));
  EXPECT_EQ(n, 2);
}

namespace {

// The outcome of one run: parts maps the path within the package to its content and is filled only
// on success. Tests assert ok before they look up a part.
struct Generated {
  bool ok = false;
  std::map<std::string, std::string> parts;
};

// Runs a whole document through the writer: start, the pages numbered from 1, finish. A pageCount
// of -1 announces as many pages as are handed over, while 0 or more announces that number whatever
// the list holds. The result goes to dest, outside the work folder, because the work folder is
// deleted on return.
Generated Generate(const std::filesystem::path& dest, const std::vector<CTextPage*>& pages, bool allInOne,
                   bool tableOnly = false, int pageCount = -1) {
  brisktest::TempDir work;
  XlsxGenerator writer;
  ExcelConvertOption option;
  option.m_detectMethod = 2;
  option.m_bAllInOneSheet = allInOne;
  option.m_bWriteTableOnly = tableOnly;
  Generated g;
  if (!writer.StartDocument(pageCount < 0 ? static_cast<int>(pages.size()) : pageCount, 3, option, dest.wstring(),
                            ResourceFolder(), work.path().wstring(), brisktest::FakeGetWidthOfString))
    return g;
  for (size_t i = 0; i < pages.size(); ++i)
    if (!writer.WritePage(pages[i], static_cast<int>(i + 1))) return g;
  g.ok = writer.Finish();
  // After Finish, successful or not, the unpacked package must be gone and the process-wide record
  // empty, or the next document in the same process would start with leftovers.
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir"));
  EXPECT_TRUE(GetXlsxGeneratorConfig().m_vecTables.empty());
  EXPECT_TRUE(GetXlsxGeneratorConfig().m_vecLinePieces.empty());
  if (g.ok) g.parts = Parts(dest);
  return g;
}

// Returns the names in workbook order, which is the order of the tabs. XML that does not parse
// gives an empty list, so the comparison in the test fails instead of crashing.
std::vector<std::string> SheetNames(const std::string& workbookXml) {
  pugi::xml_document doc;
  std::vector<std::string> names;
  if (Parse(workbookXml, doc))
    for (pugi::xpath_node s : doc.select_nodes("//sheet")) names.push_back(s.node().attribute("name").value());
  return names;
}

}  // namespace

TEST(XlsxGenerator, OneSheetPerPage) {
  brisktest::TempDir out;
  // The words of a line stand far enough apart to become separate cells, so the two lines form a
  // grid of two rows and two columns.
  auto one = PageOf({PlacedLine({L"Item", L"Cost"}, 50, 100, 30), PlacedLine({L"Tea", L"3.50"}, 50, 120, 36)});
  auto blank = Page(612, 792);
  auto three = PageOf({PlacedLine({L"end"}, 50, 100)});
  const auto dest = out / "pages.xlsx";
  const Generated g = Generate(dest, {one.get(), blank.get(), three.get()}, false);
  ASSERT_TRUE(g.ok);
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  EXPECT_EQ(SheetNames(g.parts.at("xl/workbook.xml")), (std::vector<std::string>{"Page1", "Page2", "Page3"}));
  pugi::xml_document sst, sheet1, sheet2, styles, wbRels;
  ASSERT_TRUE(Parse(g.parts.at("xl/sharedStrings.xml"), sst));
  // Five cells are shown in the document: four on the first page, none on the blank one and one on
  // the last. The number 3.50 is stored in its cell and still counts as an item.
  EXPECT_STREQ(sst.child("sst").attribute("count").value(), "5");
  EXPECT_STREQ(sst.child("sst").attribute("uniqueCount").value(), "5");
  ASSERT_TRUE(Parse(g.parts.at("xl/worksheets/sheet1.xml"), sheet1));
  const auto cells = SheetCells(sheet1, SharedStrings(sst));
  EXPECT_EQ(cells.at("A1").text, "Item");
  EXPECT_EQ(cells.at("B1").text, "Cost");
  EXPECT_EQ(cells.at("A2").text, "Tea");
  EXPECT_TRUE(cells.at("B2").number);
  EXPECT_EQ(cells.at("B2").text, "3.50");
  // Text cells share the default format; the number keeps its two shown decimals through its own.
  for (const auto& [ref, cell] : cells) EXPECT_EQ(cell.style, ref == "B2" ? 3 : 2) << ref;
  ASSERT_TRUE(Parse(g.parts.at("xl/worksheets/sheet2.xml"), sheet2));
  EXPECT_FALSE(sheet2.select_node("//c"));
  EXPECT_STREQ(sheet2.select_node("//dimension").node().attribute("ref").value(), "A1");
  // The style sheet of the default cell format.
  ASSERT_TRUE(Parse(g.parts.at("xl/styles.xml"), styles));
  // Styles 0 and 1 are fixed, 2 is the format of the text cells and 3 that of the number with two
  // decimals.
  EXPECT_STREQ(styles.select_node("//cellXfs").node().attribute("count").value(), "4");
  EXPECT_STREQ(styles.select_nodes("//cellXfs/xf")[3].node().attribute("numFmtId").value(), "2");  // "0.00"
  EXPECT_STREQ(styles.select_nodes("//cellXfs/xf")[3].node().attribute("applyNumberFormat").value(), "1");
  const pugi::xml_node xf = styles.select_nodes("//cellXfs/xf")[2].node();
  EXPECT_STREQ(xf.attribute("fillId").value(), "0");
  EXPECT_STREQ(xf.attribute("borderId").value(), "1");
  EXPECT_STREQ(xf.attribute("applyBorder").value(), "1");
  EXPECT_FALSE(xf.attribute("applyFill"));
  EXPECT_STREQ(xf.child("alignment").attribute("horizontal").value(), "left");
  EXPECT_STREQ(xf.child("alignment").attribute("vertical").value(), "top");
  EXPECT_EQ(styles.select_nodes("//fonts/font").size(), 1u);
  // Spreadsheet programs reserve the first two fills, so both are present although no cell is
  // filled and the format refers to fill 0.
  EXPECT_EQ(styles.select_nodes("//fills/fill").size(), 2u);
  EXPECT_EQ(styles.select_nodes("//borders/border").size(), 2u);
  EXPECT_STREQ(styles.select_nodes("//borders/border")[1].node().child("left").child("color").attribute("rgb").value(),
               "FF000000");
  ASSERT_TRUE(Parse(g.parts.at("xl/_rels/workbook.xml.rels"), wbRels));
  std::string ids;
  for (pugi::xpath_node r : wbRels.select_nodes("//Relationship")) ids += std::string(r.node().attribute("Id").value()) + " ";
  // This pins down both the ids and the order in which they are listed. Three sheets bring the
  // total to six relationships.
  EXPECT_EQ(ids, "rId3 rId2 rId1 rId6 rId5 rId4 ");
  // The parts are written one element per line.
  EXPECT_EQ(g.parts.at("xl/workbook.xml").find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook"), 0u);
  EXPECT_NE(g.parts.at("xl/workbook.xml").find("\n\t<sheets>\n\t\t<sheet name=\"Page1\""), std::string::npos);
}

// With one sheet per page, a page's sheet is written when the page is, its tables are released and
// the page may go at once (the sanitizer build would see a later use); the shared strings leave
// memory for a file beside the package as they gather and come back whole and in order.
TEST(XlsxGenerator, SheetsAndSharedStringsAreWrittenAsThePagesCome) {
  // The work folder is declared before the writer, so the writer is destroyed first, while its
  // files still have a place.
  brisktest::TempDir out, work;
  const auto dest = out / "many.xlsx";
  const int pageCount = 400;
  XlsxGenerator writer;
  ExcelConvertOption option;
  option.m_detectMethod = 2;
  ASSERT_TRUE(writer.StartDocument(pageCount, 3, option, dest.wstring(), ResourceFolder(), work.path().wstring(),
                                   brisktest::FakeGetWidthOfString));
  const std::filesystem::path package = work.path() / "TempCreateDir";
  // The long filler makes the strings of 400 pages add up, so that they have to be moved to the
  // file while pages are still coming.
  const std::wstring filler(60, L'x');
  for (int p = 1; p <= pageCount; ++p) {
    const std::wstring text = L"page" + std::to_wstring(p) + L"-" + filler;
    auto page = PageOf({PlacedLine({text.c_str(), L"42"}, 50, 100, 30)});
    ASSERT_TRUE(writer.WritePage(page.get(), p));
    page.reset();
    EXPECT_TRUE(GetXlsxGeneratorConfig().m_vecTables.empty()) << p;
    ASSERT_TRUE(std::filesystem::exists(package / "xl/worksheets" / ("sheet" + std::to_string(p) + ".xml"))) << p;
    // This bounds what stays in memory after each page, however many pages came before.
    EXPECT_LT(writer.m_SharedString.size(), 70000u) << p;
  }
  // This has to be checked before Finish, which reads the file back into the package and removes
  // it.
  EXPECT_TRUE(std::filesystem::exists(work.path() / "TempCreateDir.sst"));
  ASSERT_TRUE(writer.Finish());
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir.sst"));
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  const auto parts = Parts(dest);
  pugi::xml_document sst;
  ASSERT_TRUE(Parse(parts.at("xl/sharedStrings.xml"), sst));
  const std::vector<std::string> strings = SharedStrings(sst);
  // An item for each shown cell, the number's included.
  ASSERT_EQ(strings.size(), 2u * pageCount);
  EXPECT_STREQ(sst.child("sst").attribute("uniqueCount").value(), std::to_string(2 * pageCount).c_str());
  // Samples from both ends and the middle: an item lost or swapped when the strings are moved to
  // the file and back would shift the indexes, and later pages would show the wrong text.
  for (int p : {1, 2, 200, 399, 400}) {
    pugi::xml_document sheet;
    ASSERT_TRUE(Parse(parts.at("xl/worksheets/sheet" + std::to_string(p) + ".xml"), sheet));
    const auto cells = SheetCells(sheet, strings);
    EXPECT_EQ(cells.at("A1").text, "page" + std::to_string(p) + "-" + std::string(60, 'x')) << p;
    EXPECT_TRUE(cells.at("B1").number) << p;
  }
}

TEST(XlsxGenerator, AllPagesOnOneSheet) {
  brisktest::TempDir out;
  // The first page has three columns and one row, the second two columns and two rows. On the
  // common sheet they take row 1 and rows 3 and 4, with the separator in row 2.
  auto one = PageOf({PlacedLine({L"A", L"B", L"C"}, 50, 100, 30)});
  auto two = PageOf({PlacedLine({L"x", L"y"}, 50, 100, 30), PlacedLine({L"z"}, 50, 130)});
  const auto dest = out / "all.xlsx";
  const Generated g = Generate(dest, {one.get(), two.get()}, true);
  ASSERT_TRUE(g.ok);
  EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
  EXPECT_EQ(SheetNames(g.parts.at("xl/workbook.xml")), (std::vector<std::string>{"Sheet1"}));
  EXPECT_EQ(g.parts.count("xl/worksheets/sheet2.xml"), 0u);
  pugi::xml_document sst, sheet;
  ASSERT_TRUE(Parse(g.parts.at("xl/sharedStrings.xml"), sst));
  ASSERT_TRUE(Parse(g.parts.at("xl/worksheets/sheet1.xml"), sheet));
  const auto cells = SheetCells(sheet, SharedStrings(sst));
  EXPECT_EQ(cells.at("C1").text, "C");
  EXPECT_EQ(cells.at("A2").style, 0);  // separator row
  EXPECT_EQ(cells.at("A3").text, "x");
  EXPECT_EQ(cells.at("A4").text, "z");
  // C3 and B4 both look empty but differ: C3 lies outside the second page's own table and stays
  // unstyled, while B4 is a slot inside it and carries the style of empty slots.
  EXPECT_EQ(cells.at("C3").style, 0);  // beyond the narrower page's columns
  EXPECT_EQ(cells.at("B4").style, 1);  // empty slot

  // One page alone is combined alone.
  const auto single = out / "single.xlsx";
  const Generated s = Generate(single, {one.get()}, true);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(SheetNames(s.parts.at("xl/workbook.xml")), (std::vector<std::string>{"Sheet1"}));
}

TEST(XlsxGenerator, EveryNamedSheetIsWrittenAndDocumentsDoNotMix) {
  brisktest::TempDir out;
  auto one = PageOf({PlacedLine({L"first"}, 50, 100)});
  // No page at all, or fewer pages than announced: the workbook still holds every sheet it names.
  const struct {
    bool allInOne;
    int announced;
    size_t handed;
  } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 3, 1}};
  int n = 0;
  // The three cases are no pages in either mode, and three announced with one handed over on a
  // common sheet. Each must end with exactly one sheet that exists as a part. The counter gives
  // each case its own file name.
  for (const auto& c : cases) {
    const auto dest = out / ("e" + std::to_string(++n) + ".xlsx");
    std::vector<CTextPage*> pages;
    if (c.handed) pages.push_back(one.get());
    const Generated g = Generate(dest, pages, c.allInOne, false, c.announced);
    ASSERT_TRUE(g.ok) << n;
    EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << n << ::testing::PrintToString(CheckXlsxPackage(dest));
    EXPECT_EQ(SheetNames(g.parts.at("xl/workbook.xml")).size(), 1u) << n;
  }

  // A document left unfinished, then another with other options: the second starts from nothing.
  brisktest::TempDir work;
  {
    // One writer handles both documents, and Finish is not called for the first. StartDocument
    // alone has to clear its strings, formats and package folder.
    XlsxGenerator writer;
    ExcelConvertOption option;
    option.m_bAllInOneSheet = false;
    ASSERT_TRUE(writer.StartDocument(2, 3, option, (out / "cancelled.xlsx").wstring(), ResourceFolder(),
                                     work.path().wstring(), brisktest::FakeGetWidthOfString));
    ASSERT_TRUE(writer.WritePage(one.get(), 1));
    EXPECT_TRUE(std::filesystem::exists(work.path() / "TempCreateDir" / "xl" / "worksheets" / "sheet1.xml"));
    option.m_bAllInOneSheet = true;
    auto other = PageOf({PlacedLine({L"second"}, 50, 100)});
    ASSERT_TRUE(writer.StartDocument(1, 3, option, (out / "next.xlsx").wstring(), ResourceFolder(),
                                     work.path().wstring(), brisktest::FakeGetWidthOfString));
    // The old worksheet must be gone straight after the start, before a page is written; otherwise
    // it could end up in the new package.
    EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir" / "xl" / "worksheets" / "sheet1.xml"));
    ASSERT_TRUE(writer.WritePage(other.get(), 1));
    ASSERT_TRUE(writer.Finish());
  }
  // The destination is written by Finish, so an abandoned document leaves nothing there.
  EXPECT_FALSE(std::filesystem::exists(out / "cancelled.xlsx"));
  const auto parts = Parts(out / "next.xlsx");
  EXPECT_EQ(SheetNames(parts.at("xl/workbook.xml")), (std::vector<std::string>{"Sheet1"}));
  pugi::xml_document sst;
  ASSERT_TRUE(Parse(parts.at("xl/sharedStrings.xml"), sst));
  // Only the second document's text is present: a string left from the first would appear here and
  // shift the indexes the cells use.
  EXPECT_EQ(SharedStrings(sst), (std::vector<std::string>{"second"}));

  // The tables-only option does not change this writer's output.
  const Generated with = Generate(out / "t1.xlsx", {one.get()}, false, true);
  const Generated without = Generate(out / "t2.xlsx", {one.get()}, false, false);
  ASSERT_TRUE(with.ok && without.ok);
  // The whole maps are compared, so the same part names and the same content in each part are
  // required, not just equal cells.
  EXPECT_EQ(with.parts, without.parts);
}

TEST(XlsxGenerator, FailuresLeaveNoWorkbook) {
  brisktest::TempDir out, work;
  XlsxGenerator writer;
  ExcelConvertOption option;
  // The resource folder does not exist, so the start fails. The writer must then refuse pages and
  // Finish, and leave neither a workbook nor a package folder behind.
  EXPECT_FALSE(writer.StartDocument(1, 3, option, (out / "a.xlsx").wstring(), (out.path() / "nowhere").wstring(),
                                    work.path().wstring(), brisktest::FakeGetWidthOfString));
  auto page = PageOf({PlacedLine({L"x"}, 50, 100)});
  EXPECT_FALSE(writer.WritePage(page.get(), 1));
  EXPECT_FALSE(writer.Finish());
  EXPECT_FALSE(std::filesystem::exists(out / "a.xlsx"));
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir"));

  // The same writer can start again after a failure. The start succeeds with a missing output
  // folder, because the destination does not matter until Finish.
  ASSERT_TRUE(writer.StartDocument(1, 3, option, (out / "no" / "b.xlsx").wstring(), ResourceFolder(),
                                   work.path().wstring(), brisktest::FakeGetWidthOfString));
  // A null page is refused without spoiling the document: page 1 can still be written afterwards.
  EXPECT_FALSE(writer.WritePage(nullptr, 1));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  EXPECT_FALSE(writer.Finish());  // the output folder does not exist
  EXPECT_FALSE(std::filesystem::exists(work.path() / "TempCreateDir"));
}

// A sheet ends at column XFD (16,384) and row 1,048,576: a table wider or taller goes on in further
// sheets ("Page1 (2)", or "Sheet2" when all pages share one), each cell written once, none past the
// sheet's last column or row.
TEST(XlsxGenerator, TablesBeyondTheSheetsLimitsGoOnInFurtherSheets) {
  const size_t words = kXlsxMaxColumns + 6;
  for (bool allInOne : {false, true}) {
    brisktest::TempDir out;
    auto* line = new CTextLine(emLine);
    for (size_t i = 0; i < words; ++i) {
      const std::wstring text = std::to_wstring(i % 10);
      // Each word is 6 points wide and they start 16 apart, so the gaps are 10 points. That is
      // more than 0.8 * 12 = 9.6, and each word becomes a column of its own.
      line->m_lstWords.push_back(PlacedWord(text, Rect(50 + 16.0f * static_cast<float>(i), 100, 6, 12)));
    }
    line->m_layout = Rect(50, 100, 16.0f * static_cast<float>(words), 12);
    // The line ends at 50 + 16 * words and the page is 10 points wider than that, so no word is
    // lost for lying off the page.
    auto page = PageOf({line}, 60 + 16.0f * static_cast<float>(words));
    const auto dest = out / "wide.xlsx";
    const Generated g = Generate(dest, {page.get()}, allInOne);
    ASSERT_TRUE(g.ok) << allInOne;
    EXPECT_TRUE(CheckXlsxPackage(dest).empty()) << ::testing::PrintToString(CheckXlsxPackage(dest));
    EXPECT_EQ(SheetNames(g.parts.at("xl/workbook.xml")),
              allInOne ? (std::vector<std::string>{"Sheet1", "Sheet2"}) : (std::vector<std::string>{"Page1", "Page1 (2)"}));
    pugi::xml_document sst, first, second;
    ASSERT_TRUE(Parse(g.parts.at("xl/sharedStrings.xml"), sst));
    ASSERT_TRUE(Parse(g.parts.at("xl/worksheets/sheet1.xml"), first));
    ASSERT_TRUE(Parse(g.parts.at("xl/worksheets/sheet2.xml"), second));
    EXPECT_STREQ(first.select_node("//dimension").node().attribute("ref").value(), "A1:XFD1");
    EXPECT_STREQ(second.select_node("//dimension").node().attribute("ref").value(), "A1:F1");
    const auto a = SheetCells(first, SharedStrings(sst)), b = SheetCells(second, SharedStrings(sst));
    EXPECT_EQ(a.size(), kXlsxMaxColumns);
    EXPECT_EQ(b.size(), 6u);
    // The texts repeat the digits 0 to 9, so the last cell of one sheet and the first of the next
    // show that none is skipped or doubled. XFD1 holds word 16,383 and thus "3", A1 of the second
    // sheet word 16,384 and thus "4", and F1 word 16,389 and thus "9".
    EXPECT_EQ(a.at("XFD1").text, std::to_string((kXlsxMaxColumns - 1) % 10));
    EXPECT_EQ(b.at("A1").text, std::to_string(kXlsxMaxColumns % 10));
    EXPECT_EQ(b.at("F1").text, std::to_string((words - 1) % 10));
    // The further sheet lists only its own six columns, numbered from A again, and not those of
    // the whole table.
    EXPECT_EQ(second.select_nodes("//col").size(), 6u);
  }
}

// The blocks of a table more than a sheet wide and tall, row by row.
TEST(XlsxTableSheet, WindowsOfATableBeyondTheSheetsLimits) {
  CTable table;
  table.m_vecColPos.assign(kXlsxMaxColumns + 3, 0.0f);  // kXlsxMaxColumns + 2 columns
  // The rows are left without slots, so the number of columns has to come from the column
  // positions. This also keeps a table of over a million rows cheap to build.
  table.m_vecGridRows.resize(kXlsxMaxRows + 1);
  const std::vector<CSheetWindow> windows = TableSheetWindows(table);
  ASSERT_EQ(windows.size(), 4u);
  // Each entry gives first column, number of columns, first row and number of rows, with starts
  // counted from 0. The windows go across before they go down, so the two remaining columns come
  // before the one remaining row.
  const size_t expected[4][4] = {{0, kXlsxMaxColumns, 0, kXlsxMaxRows},
                                 {kXlsxMaxColumns, 2, 0, kXlsxMaxRows},
                                 {0, kXlsxMaxColumns, kXlsxMaxRows, 1},
                                 {kXlsxMaxColumns, 2, kXlsxMaxRows, 1}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(windows[i].firstColumn, expected[i][0]) << i;
    EXPECT_EQ(windows[i].columns, expected[i][1]) << i;
    EXPECT_EQ(windows[i].firstRow, expected[i][2]) << i;
    EXPECT_EQ(windows[i].rows, expected[i][3]) << i;
  }
  EXPECT_EQ(TableSheetWindows(CTable()).size(), 1u);  // an empty table still has its sheet
}
