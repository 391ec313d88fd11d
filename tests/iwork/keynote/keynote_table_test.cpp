// Keynote tables: the cell grid with merged cells and border runs, the tabular element, and the
// cell, border and table styles of a slide.
#include <gtest/gtest.h>

#include "iwork/keynote/KeynoteStyleSheetHelper.h"
#include "iwork/keynote/KeynoteTableHelper.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"

using namespace keynotetest;
using namespace nsPDFData;

namespace {

// Checks how a logic table becomes a Keynote table. A CKeynoteTableHelper is created for a number
// of rows and columns, SetCell stores the XML of each cell row by row, and gridline runs and
// filled cells are added to its counts. TabularInfo then combines this with the edge positions of
// the table, so the grid must be filled before it is called. The last test covers the cell,
// border, table and shape styles, which come from the style sheet helper and are tied to the table
// through ids that carry the slide index.
bool Has(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// Builds a cell from its first and last grid position. Both are one-based and inclusive, so a
// plain cell passes the same row and column twice.
CLogicUnitCell Cell(int r1, int c1, int r2, int c2) {
  CLogicUnitCell cell;
  cell.m_startUnitCell = {r1, c1};
  cell.m_endUnitCell = {r2, c2};
  return cell;
}

// Positions are edges, so n columns need n + 1 values. Neither list may be empty, because front()
// is called on both. The origin is read from the table's members since the parameters have been
// moved from by then.
CLogicTable Table(std::vector<float> cols, std::vector<float> rows) {
  CLogicTable table;
  table.m_vecColPos = std::move(cols);
  table.m_vecRowPos = std::move(rows);
  table.m_layout.pos = {table.m_vecColPos.front(), table.m_vecRowPos.front()};
  return table;
}

TEST(KeynoteTableGrid, PlainAndMergedCells) {
  // Cells are stored row by row, so row r and column c land at (r - 1) * 2 + (c - 1): row 2,
  // column 1 is index 2. The sf:ct attribute stands on the first cell of a row, 0 in the first row
  // and 255 in the second of this two-column grid.
  CKeynoteTableHelper plain(2, 2);
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) ASSERT_TRUE(plain.SetCell(Cell(r, c, r, c), 10, 5, L"s", true, L"<sf:p/>"));
  EXPECT_EQ(plain.m_vecCellXml[0], L"<sf:t sf:s=\"s\" sf:w=\"10\" sf:h=\"5\" sf:ct=\"0\"><sf:ct><sf:so><sf:text-body>"
                                   L"<sf:p/></sf:text-body></sf:so></sf:ct></sf:t>");
  EXPECT_FALSE(Has(plain.m_vecCellXml[1], L"sf:ct=\""));
  EXPECT_TRUE(Has(plain.m_vecCellXml[2], L"sf:ct=\"255\""));
  CKeynoteTableHelper empty(1, 1);
  empty.SetCell(Cell(1, 1, 1, 1), 0, 0, L"e", false, L"");
  // A cell without text becomes an sf:g element, with neither size nor content.
  EXPECT_EQ(empty.m_vecCellXml[0], L"<sf:g sf:s=\"e\" sf:ct=\"0\"/>");

  CKeynoteTableHelper merged(2, 2);
  // One call fills all four positions. The top left cell holds the text and the spans, and the
  // others record how many rows (sf:vo) and columns (sf:ho) they lie from it. Index 2 still
  // carries sf:ct because it opens the second row.
  ASSERT_TRUE(merged.SetCell(Cell(1, 1, 2, 2), 10, 5, L"m", true, L"T"));
  EXPECT_TRUE(Has(merged.m_vecCellXml[0], L"<sf:t sf:s=\"m\" sf:row-span=\"2\" sf:col-span=\"2\" sf:w=\"10\""));
  EXPECT_EQ(merged.m_vecCellXml[1], L"<sf:s sf:s=\"m\" sf:ho=\"1\"/>");
  EXPECT_EQ(merged.m_vecCellXml[2], L"<sf:s sf:s=\"m\" sf:vo=\"1\" sf:ct=\"255\"/>");
  EXPECT_EQ(merged.m_vecCellXml[3], L"<sf:s sf:s=\"m\" sf:vo=\"1\" sf:ho=\"1\"/>");
  // Covered cells are counted, not the cell that spans them: row 1 has one and row 2 has two, and
  // the columns give the same numbers.
  EXPECT_EQ(merged.m_vecRowSpannedCells, (std::vector<int>{1, 2}));
  EXPECT_EQ(merged.m_vecColSpannedCells, (std::vector<int>{1, 2}));
  CKeynoteTableHelper wide(1, 3);
  wide.SetCell(Cell(1, 1, 1, 3), 0, 0, L"w", false, L"");
  EXPECT_TRUE(Has(wide.m_vecCellXml[0], L"sf:col-span=\"3\""));
  EXPECT_FALSE(Has(wide.m_vecCellXml[0], L"row-span"));
  EXPECT_EQ(wide.m_vecCellXml[2], L"<sf:s sf:s=\"w\" sf:ho=\"2\"/>");
  // One column: every later row counts 256.
  CKeynoteTableHelper column(3, 1);
  for (int r = 1; r <= 3; ++r) column.SetCell(Cell(r, 1, r, 1), 0, 0, L"c", false, L"");
  EXPECT_TRUE(Has(column.m_vecCellXml[2], L"sf:ct=\"256\""));
  // Cells and runs outside the grid (a broken analysis) are skipped.
  EXPECT_FALSE(column.SetCell(Cell(3, 1, 4, 1), 0, 0, L"x", false, L""));
  // Row 0 is outside the grid because positions start at 1. The next call is refused because its
  // end lies before its start.
  EXPECT_FALSE(column.SetCell(Cell(0, 1, 1, 1), 0, 0, L"x", false, L""));
  EXPECT_FALSE(column.SetCell(Cell(2, 1, 1, 1), 0, 0, L"x", false, L""));
  column.AddVerticalGridlineRun(9, 0, L"v");
  column.AddHorizontalGridlineRun(1, 7, L"h");
  column.CountFilledCell(-1);
  // Rows are zero-based here, unlike in SetCell, so 3 is already past the last of three rows.
  column.CountFilledCell(3);
  // One column has two vertical gridlines, left and right, and the refused run has changed neither
  // count.
  EXPECT_EQ(column.m_vecVertRunCount, (std::vector<int>{0, 0}));
}

TEST(KeynoteTableGrid, TabularElement) {
  CLogicTable table = Table({10, 60, 130}, {20, 40});
  // The layout size differs from the edges on purpose. The edges decide: 130 - 10 gives the width
  // 120 and 40 - 20 the height 20.
  table.m_layout.siz = {100.9f, 5};
  CKeynoteTableHelper grid(1, 2);
  grid.SetCell(Cell(1, 1, 1, 1), 1, 1, L"a", true, L"x");
  grid.SetCell(Cell(1, 2, 1, 2), 0, 0, L"b", false, L"");
  grid.CountFilledCell(0);
  grid.AddVerticalGridlineRun(1, 0, L"left");
  grid.AddVerticalGridlineRun(1, 2, L"right");
  // A run with an empty style is dropped, so only gridlines 0 and 2 are listed and the array size
  // is 2.
  grid.AddVerticalGridlineRun(1, 1, L"");
  const std::wstring info = grid.TabularInfo(table, 0, 30, 0, 0, false, 2, L"0123456789ABCDEF0123456789ABCDEF");
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(info, doc));
  const pugi::xml_node root = doc.child("root").child("sf:tabular-info");
  EXPECT_STREQ(root.attribute("sfa:ID").value(), "sf:tabular-info-0");
  const pugi::xml_node geometry = root.child("sf:geometry");
  EXPECT_STREQ(geometry.attribute("sfa:ID").value(), "sf:geometry-30");
  EXPECT_STREQ(geometry.child("sf:size").attribute("sfa:w").value(), "120");  // the columns' sum
  EXPECT_STREQ(geometry.child("sf:size").attribute("sfa:h").value(), "20");
  EXPECT_STREQ(geometry.child("sf:position").attribute("sfa:x").value(), "10");
  // The reference is built from the slide index, 2, so TableStyle must have been written for the
  // same slide.
  EXPECT_STREQ(root.child("sf:style").child("sf:tabular-style-ref").attribute("sfa:IDREF").value(), "SFTTableStyle-2-15");
  const pugi::xml_node model = root.child("sf:tabular-model");
  EXPECT_STREQ(model.attribute("sfa:ID").value(), "sf:tabular-model-7");
  EXPECT_STREQ(model.attribute("sf:id").value(), "0123456789ABCDEF0123456789ABCDEF");
  const pugi::xml_node g = model.child("sf:grid");
  EXPECT_STREQ(g.attribute("sf:ocnt").value(), "2");
  EXPECT_STREQ(g.attribute("sf:numcols").value(), "2");
  EXPECT_STREQ(g.attribute("sf:numrows").value(), "1");
  const pugi::xml_node col = g.child("sf:columns").first_child();
  EXPECT_STREQ(col.attribute("sf:width").value(), "50");
  EXPECT_STREQ(col.next_sibling().attribute("sf:width").value(), "70");
  EXPECT_STREQ(col.attribute("sf:nc").value(), "2");
  EXPECT_FALSE(col.attribute("sf:nsc"));
  const pugi::xml_node row = g.child("sf:rows").first_child();
  EXPECT_STREQ(row.attribute("sf:height").value(), "20");
  EXPECT_STREQ(row.attribute("sf:ncoc").value(), "1");
  const pugi::xml_node vertical = g.child("sf:vertical-gridline-styles");
  EXPECT_STREQ(vertical.attribute("sf:array-size").value(), "2");
  EXPECT_STREQ(vertical.first_child().attribute("sf:gridline-index").value(), "0");
  EXPECT_STREQ(vertical.last_child().attribute("sf:gridline-index").value(), "2");
  EXPECT_STREQ(vertical.first_child().first_child().attribute("sf:stop-index").value(), "1");
  EXPECT_TRUE(Has(info, L"<sf:horizontal-gridline-styles sf:array-size=\"0\"/>"));
  EXPECT_STREQ(g.child("sf:datasource").attribute("sfa:ID").value(), "sf:datasource-0");

  // A table without rows and columns.
  CLogicTable none = Table({5}, {6});
  // With a single edge in each direction there are no widths or heights to add up, so the size
  // comes from the layout instead.
  none.m_layout.siz = {30, 40};
  const std::wstring bare = CKeynoteTableHelper(0, 0).TabularInfo(none, 1, 31, 0, 0, false, 0, L"ID");
  EXPECT_TRUE(Has(bare, L"<sf:columns sf:count=\"0\"></sf:columns>"));
  EXPECT_TRUE(Has(bare, L"<sf:vertical-gridline-styles sf:array-size=\"0\"/>"));
  EXPECT_TRUE(Has(bare, L"sf:ocnt=\"0\""));
  EXPECT_TRUE(Has(bare, L"<sf:size sfa:w=\"30\" sfa:h=\"40\"/>"));
}

TEST(KeynoteTableStyles, CellBorderAndTableStyles) {
  CKeynoteStyleSheetHelepr styles;
  // The limit for near-white fills lies between 250 and 251: 250 is kept and written as 250 / 255
  // = 0.980392, while 251 in all three channels gives a null fill. With the flag off, even a dark
  // colour gives a null fill.
  const std::wstring filled = styles.WriteCellStyle(L"c", true, 250, 250, 250, 255, 3);
  EXPECT_TRUE(Has(filled, L"sfa:r=\"0.980392\""));
  EXPECT_TRUE(Has(filled, L"sfa:IDREF=\"SFWPLayoutStyle-tabel-cell-page-3\""));
  EXPECT_TRUE(Has(filled, L"<sf:SFTCellTextWrapProperty><sf:number sfa:number=\"0\" sfa:type=\"c\"/>"));
  EXPECT_TRUE(Has(styles.WriteCellStyle(L"c", true, 251, 251, 251, 255, 3), L"<sf:fill><sf:null/></sf:fill>"));
  EXPECT_TRUE(Has(styles.WriteCellStyle(L"c", false, 9, 9, 9, 255, 3), L"<sf:fill><sf:null/></sf:fill>"));
  EXPECT_TRUE(Has(styles.WriteBorderVectorStyle(0, L"b", 0, 0, 0, 0, 1), L"sf:type=\"empty\""));
  EXPECT_TRUE(Has(styles.WriteBorderVectorStyle(0, L"b", 0, 0, 0, 255, 1), L"sf:type=\"solid\""));
  // The expected number is 0.001 held as a float and printed with double precision, so the type
  // and the formatting both affect this text.
  EXPECT_TRUE(Has(styles.WriteBorderVectorStyle(2, L"b", 0, 0, 0, 255, 1), L"0.0010000000474974513"));

  // The three blocks are well formed, and the table style names only styles of the cell block.
  const std::wstring blocks = styles.TableCellStyles(4) + styles.TableStyle(4) + styles.TableStyleRefs(4);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(blocks, doc));
  std::set<std::string> ids;
  for (const std::string& id : AttributeValues(doc.child("root"), "sfa:ID")) EXPECT_TRUE(ids.insert(id).second) << id;
  // Only id references are resolved within the blocks. Parent idents such as
  // tabular-default-body-cell-style-id are declared by the theme.
  for (const std::string& ref : AttributeValues(doc.child("root"), "sfa:IDREF")) EXPECT_EQ(ids.count(ref), 1u) << ref;
  EXPECT_TRUE(Has(blocks, L"<sf:cell-style sf:cell-style-default-line-height=\"41\" "
                          L"sf:parent-ident=\"tabular-default-body-cell-style-id\" sfa:ID=\"SFTCellStyle-4-143\">"));
  EXPECT_TRUE(Has(blocks, L"sfa:ID=\"SFTTableStyle-4-15\""));
  EXPECT_EQ(Count(styles.TableStyleRefs(4), L"-ref "), 12u);

  // Shapes: strokes and patterns are numbered from 225 on.
  std::wstring ident;
  // A new helper makes sure that earlier calls have not moved the running number away from 225.
  CKeynoteStyleSheetHelepr fresh;
  const std::wstring shape = fresh.WriteShapeGraphicStyle(2, ident, 9, true, 1, 0, 0, 0, 250, 250, 250, true);
  // The name is returned through the second argument and is built from the number passed after it,
  // 9.
  EXPECT_EQ(ident, L"shape-style-9");
  EXPECT_TRUE(Has(shape, L"sfa:ID=\"sf:strok-225\""));
  EXPECT_TRUE(Has(shape, L"sf:cap=\"round\""));
  // A grey of 250 gives a null fill here, although WriteCellStyle keeps the same colour, so the
  // two limits must not be merged.
  EXPECT_TRUE(Has(shape, L"<sf:fill><sf:null/></sf:fill>"));
  EXPECT_TRUE(Has(styles.WriteShapeGraphicStyle(0, ident, 10, false, 1, 200, 200, 200, 0, 0, 0, true),
                  L"sf:type=\"empty\""));
}

}  // namespace
