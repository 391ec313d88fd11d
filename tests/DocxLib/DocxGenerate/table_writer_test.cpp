/*
 * Checks how a table model becomes a Word table, both through the paragraph writer and by driving
 * the table writer directly. In the direct case the content of each cell is written first, handed
 * to writeCell with the column and row edges, and the XML is fetched at the end by writeTableXml.
 * The model counts cells from 1 and may have gaps, overlaps or cells outside the grid, while Word
 * needs complete rows. CheckTables looks for breaches of the table structure in the parsed result,
 * and an empty list means none were found.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocxLib/DocxGenerate/BlockWriter.h"
#include "DocxLib/DocxGenerate/SectionWriter.h"
#include "DocxLib/DocxGenerate/TableWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;
using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

namespace {

// The table of a group written through the block writer, parsed.
std::wstring WriteTable(CLogicTable* table, bool inTextBox = false) {
  std::unique_ptr<CTextLine> group(TableGroup(table));
  CDocxLinkList links;
  // The last flag before the link list tells the writer that the table stands in a text box, which
  // decides about the table indent.
  return writeParagraph(*group, false, inTextBox, links);
}

// The search takes in all levels below the cell, so the words of a nested table are joined in as
// well, without separators.
std::string CellText(const pugi::xml_node& tc) {
  std::string text;
  for (pugi::xpath_node t : tc.select_nodes(".//w:t")) text += t.node().text().get();
  return text;
}

}  // namespace

// The grid holds edges, not sizes: the columns are 144 - 72 = 72 and 288 - 144 = 144 points wide,
// giving 1440 and 2880 twips, and the rows are 20 and 30 points high, giving 400 and 600. The
// first column edge, 72, becomes the indent. The text starts with the table itself, so a group
// that holds only a table adds no paragraph before it.
TEST(DocxTable, PlainTableTextualForm) {
  const std::wstring text = WriteTable(Table({100, 120, 150}, {72, 144, 288},
                                             {Cell(1, 1, 1, 1, L"a"), Cell(1, 2, 1, 2, L"b"), Cell(2, 1, 2, 1, L"c"),
                                              Cell(2, 2, 2, 2, L"d")}));
  EXPECT_EQ(text.find(L"<w:tbl><w:tblPr><w:tblW  w:w=\"0\" w:type=\"auto\"/><w:jc w:val=\"left\"/>"
                      L"<w:tblInd  w:w=\"1440\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
                      L"<w:top  w:type=\"dxa\" w:w=\"0\"/><w:left  w:type=\"dxa\" w:w=\"0\"/>"
                      L"<w:bottom  w:type=\"dxa\" w:w=\"0\"/><w:right  w:type=\"dxa\" w:w=\"0\"/></w:tblCellMar>"
                      L"<w:tblLook w:val=\"01E0\"/></w:tblPr>"
                      L"<w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2880\"/></w:tblGrid>"
                      L"<w:tr><w:trPr><w:trHeight  w:val=\"400\" w:hRule=\"exact\"/></w:trPr><w:tc><w:tcPr>"
                      L"<w:tcW  w:w=\"1440\" w:type=\"dxa\"/><w:tcBorders><w:top w:space=\"0\" w:color=\"000000\" "
                      L"w:val=\"single\" w:sz=\"10\"/>"),
            0u)
      << Narrow(text);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(text, doc));
  EXPECT_EQ(CheckTables(doc), std::vector<std::string>());
  const auto rows = doc.select_nodes("//w:tr");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_STREQ(rows[1].node().child("w:trPr").child("w:trHeight").attribute("w:val").value(), "600");
  std::string order;
  for (pugi::xpath_node tc : doc.select_nodes("//w:tc")) order += CellText(tc.node());
  // The cells have to come out row by row and from left to right.
  EXPECT_EQ(order, "abcd");
  EXPECT_EQ(doc.select_nodes("//w:gridSpan | //w:vMerge | //w:shd").size(), 0u);
}

TEST(DocxTable, MergedCellSpansColumnsAndMergesRows) {
  // A 4 x 4 grid whose cell over rows 2-4 and columns 3-4 is merged.
  std::vector<CLogicUnitCell*> cells;
  // Row 1 gives four cells and rows 2 to 4 give two each, which leaves exactly the area of the
  // merged cell free.
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c)
      if (r == 1 || c < 3) cells.push_back(Cell(r, c, r, c, L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c)));
  cells.push_back(Cell(2, 3, 4, 4, L"big"));
  const std::vector<float> rows{0, 20, 40, 60, 80}, cols{72, 100, 130, 170, 220};
  // The writer takes the number of rows first and then of columns, while writeCell takes the
  // column edges before the row edges. Both pairs have like types, so a swap would still compile.
  CDocxTableWriter writer(4, 4);
  CDocxLinkList links;
  for (CLogicUnitCell* cell : cells) EXPECT_TRUE(writer.writeCell(*cell, writeCellContent(*cell, links), cols, rows));
  const std::wstring text = writer.writeTableXml(cols, false);
  // These cells were never put into a table, so the test has to delete them itself, here after the
  // XML has been made.
  for (CLogicUnitCell* cell : cells) delete cell;

  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(text, doc));
  EXPECT_EQ(CheckTables(doc), std::vector<std::string>());
  const auto trs = doc.select_nodes("//w:tr");
  ASSERT_EQ(trs.size(), 4u);
  EXPECT_EQ(trs[0].node().select_nodes("w:tc").size(), 4u);
  for (int r = 1; r < 4; ++r) {
    const auto tcs = trs[r].node().select_nodes("w:tc");
    // Two single cells and one that spans columns 3 and 4 make three elements for four columns.
    ASSERT_EQ(tcs.size(), 3u) << "row " << r + 1;  // column 4 has no cell of its own
    const pugi::xml_node merged = tcs[2].node();
    const pugi::xml_node pr = merged.child("w:tcPr");
    EXPECT_STREQ(pr.child("w:gridSpan").attribute("w:val").value(), "2");
    EXPECT_STREQ(pr.child("w:tcW").attribute("w:w").value(), "1800");  // both columns: 90 pt
    ASSERT_TRUE(pr.child("w:vMerge"));
    // Only the first row of the merge says restart. The rows below have the element without a
    // value, which pugixml reads as an empty string.
    EXPECT_STREQ(pr.child("w:vMerge").attribute("w:val").value(), r == 1 ? "restart" : "");
    EXPECT_EQ(CellText(merged), r == 1 ? "big" : "");
  }
  // The rows below the merge's start hold the empty paragraph of the table's own form.
  EXPECT_EQ(Count(text, L"<w:vMerge /><w:tcBorders>"), 2u);
  EXPECT_EQ(Count(text, L"<w:p><w:pPr /></w:p></w:tc>"), 2u);
}

// The written size is ten times the width in points, so 0.5 gives 5. The unknown type 7 falls back
// to a single line. An alpha of 0 gives nil and an automatic colour whatever the type, but the
// size is still computed, as the 15 for a width of 1.5 shows.
TEST(DocxTable, BordersAndFills) {
  CDocxTableWriter writer(1, 1);
  const struct {
    int type;
    float width;
    double alpha;
    const wchar_t* expected;
  } borders[] = {
      {0, 1, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"single\" w:sz=\"10\"/>"},
      {1, 0.5f, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"dashSmallGap\" w:sz=\"5\"/>"},
      {2, 2, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"dotted\" w:sz=\"20\"/>"},
      {3, 1, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"dotDash\" w:sz=\"10\"/>"},
      {4, 1, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"dotDotDash\" w:sz=\"10\"/>"},
      {7, 1, 255, L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"single\" w:sz=\"10\"/>"},
      // A side without a line.
      {0, 0, 0, L"<w:left w:space=\"0\" w:color=\"auto\" w:val=\"nil\" w:sz=\"0\"/>"},
      {2, 1.5f, 0, L"<w:left w:space=\"0\" w:color=\"auto\" w:val=\"nil\" w:sz=\"15\"/>"},
  };
  for (const auto& b : borders)
    EXPECT_EQ(writer.writeBorder(L"w:left", b.type, L"FF8000", b.width, b.alpha), b.expected) << b.type;

  // The cell's sides in schema order from the model's left, right, top and bottom records; the fill.
  std::unique_ptr<CLogicUnitCell> cell(Cell(1, 1, 1, 1));
  // The green part 128.9 is cut to 128, hex 80, so the left side comes out as FF8000.
  cell->m_leftBorderColor = {255, 128.9, 0, 255};
  cell->m_rightBorderColor.m_dAlpha = 0;
  cell->m_nBottomBorderStyle = 2;
  cell->m_fTopBorderWidth = 3;
  cell->m_fillColor = {192, 192, 192, 255};
  const std::wstring properties = writer.writeCellProperties(*cell, 10, 1, false, true);
  EXPECT_NE(properties.find(L"<w:tcBorders><w:top w:space=\"0\" w:color=\"000000\" w:val=\"single\" w:sz=\"30\"/>"
                            L"<w:left w:space=\"0\" w:color=\"FF8000\" w:val=\"single\" w:sz=\"10\"/>"
                            L"<w:bottom w:space=\"0\" w:color=\"000000\" w:val=\"dotted\" w:sz=\"10\"/>"
                            L"<w:right w:space=\"0\" w:color=\"auto\" w:val=\"nil\" w:sz=\"10\"/></w:tcBorders>"
                            L"<w:shd  w:val=\"clear\" w:color=\"auto\" w:fill=\"C0C0C0\"/></w:tcPr>"),
            std::wstring::npos)
      << Narrow(properties);
  // A fill with alpha 0 is no fill: the shading element is left out and not written as white.
  cell->m_fillColor.m_dAlpha = 0;
  EXPECT_EQ(writer.writeCellProperties(*cell, 10, 1, false, true).find(L"w:shd"), std::wstring::npos);
}

TEST(DocxTable, IndentOnlyOutsideTextBoxes) {
  // The lambda makes a new table for each use, since WriteTable wraps the one it gets in a group
  // that lasts only for that call. The edge at -0.5 points checks that a negative indent is kept,
  // as -10 twips.
  auto table = [] { return Table({0, 20}, {-0.5f, 100}, {Cell(1, 1, 1, 1, L"x")}); };
  const std::wstring body = WriteTable(table());
  EXPECT_NE(body.find(L"<w:tblInd  w:w=\"-10\" w:type=\"dxa\"/>"), std::wstring::npos);
  EXPECT_EQ(WriteTable(table(), true).find(L"w:tblInd"), std::wstring::npos);

  // A table inside a cell of a table in a text box keeps its indent; the outer one has none.
  CLogicTable* outer = Table({0, 50}, {10, 200}, {Cell(1, 1, 1, 1)});
  // The inner table lies in a group inside the cell's content block, so it is reached through the
  // cell writer, which does not pass on the text box setting.
  outer->m_vecLogicCells.front()->m_pContent = Block(Rect(10, 0, 190, 50), {TableGroup(table())});
  const std::wstring nested = WriteTable(outer, true);
  EXPECT_EQ(Count(nested, L"<w:tblInd "), 1u);
  // The single indent has to belong to the inner table, whose properties come before its only
  // word.
  EXPECT_LT(nested.find(L"<w:tblInd "), nested.find(L">x<"));
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(nested, doc));
  EXPECT_EQ(CheckTables(doc), std::vector<std::string>());
  EXPECT_EQ(doc.select_nodes("//w:tbl/w:tr/w:tc/w:tbl").size(), 1u);
}

// Damaged or incomplete tables give sound Word tables and keep every cell's text: the text of a
// cell without a place in the grid follows the table.
TEST(DocxTable, IncompleteGridsKeepTheirText) {
  // The first cell to claim a grid square keeps it: overlap wants column 1 of both rows, which a
  // and c already hold, so its text goes after the table. A cell that starts at row 0 or ends at 9
  // but still meets the grid is cut to it and stays inside. A single column edge bounds no column,
  // so the last case has no table at all and its words are written alone.
  const struct {
    const char* name;
    std::vector<float> rows, cols;
    std::vector<CLogicUnitCell*> cells;
    std::vector<std::string> inTable, afterTable;
  } cases[] = {
      {"row 2 not covered in column 1",
       {0, 20, 40},
       {0, 50, 100, 150},
       {Cell(1, 1, 1, 1, L"a"), Cell(1, 2, 1, 3, L"b"), Cell(2, 2, 2, 2, L"c"), Cell(2, 3, 2, 3, L"d")},
       {"a", "b", "c", "d"},
       {}},
      {"no cell at all in row 2",
       {0, 20, 40, 60},
       {0, 50, 100},
       {Cell(1, 1, 1, 2, L"top"), Cell(3, 1, 3, 1, L"l"), Cell(3, 2, 3, 2, L"r")},
       {"top", "l", "r"},
       {}},
      {"cells outside the grid, reversed or overlapping",
       {0, 20, 40},
       {0, 50, 100},
       {Cell(1, 1, 1, 1, L"a"), Cell(1, 2, 1, 2, L"b"), Cell(2, 1, 2, 2, L"c"), Cell(5, 1, 5, 1, L"below"),
        Cell(1, 3, 2, 4, L"right"), Cell(2, 1, 1, 1, L"reversed"), Cell(1, 1, 2, 1, L"overlap")},
       {"a", "b", "c"},
       {"below", "right", "reversed", "overlap"}},
      {"a cell reaching beyond the grid is cut at its edge",
       {0, 20, 40},
       {0, 50, 100},
       {Cell(0, 1, 1, 2, L"top"), Cell(2, 1, 9, 9, L"rest")},
       {"top", "rest"},
       {}},
      {"no columns", {0, 20, 40}, {50}, {Cell(1, 1, 1, 1, L"lone"), Cell(2, 1, 2, 1, L"other")}, {}, {"lone", "other"}},
  };
  for (const auto& c : cases) {
    CLogicTable* table = Table(c.rows, c.cols, {});
    table->m_vecLogicCells = c.cells;
    const std::wstring text = WriteTable(table);
    pugi::xml_document doc;
    ASSERT_TRUE(ParseBody(text, doc)) << c.name;
    EXPECT_EQ(CheckTables(doc), std::vector<std::string>()) << c.name;
    EXPECT_EQ(doc.select_nodes("//w:tbl").size(), c.inTable.empty() ? 0u : 1u) << c.name;
    const size_t tableEnd = text.find(L"</w:tbl>");
    // The brackets make the word match a whole text, so a short one such as a is not found inside
    // another. A word that is absent gives npos, which is never below the table's end, and so
    // fails.
    for (const std::string& word : c.inTable) EXPECT_LT(text.find(Wide(">" + word + "<")), tableEnd) << c.name << " " << word;
    for (const std::string& word : c.afterTable) {
      const size_t at = text.find(Wide(">" + word + "<"));
      // This check has to stand beside the next one, because npos is also greater than the table's
      // end and would pass there.
      EXPECT_NE(at, std::wstring::npos) << c.name << " " << word;
      if (tableEnd != std::wstring::npos) {
        EXPECT_GT(at, tableEnd) << c.name << " " << word;
      }
    }
  }

  // A cell whose content block has no children still ends with a paragraph; a reversed cell
  // writes nothing into the table.
  std::unique_ptr<CLogicUnitCell> childless(Cell(1, 1, 1, 1));
  childless->m_pContent = Block(Rect(0, 0, 1, 1), {});
  CDocxTableWriter writer(1, 1);
  // An empty content string is accepted, and the writer fills in the empty paragraph that a cell
  // needs.
  EXPECT_TRUE(writer.writeCell(*childless, L"", {0, 10}, {0, 10}));
  EXPECT_NE(writer.writeTableXml({0, 10}, false).find(L"</w:tcPr><w:p><w:pPr /></w:p></w:tc>"), std::wstring::npos);
  CDocxTableWriter reversed(2, 1);
  std::unique_ptr<CLogicUnitCell> upward(Cell(2, 1, 1, 1, L"up"));
  // A cell that ends above its start is refused, and the false result lets the caller place the
  // text elsewhere.
  EXPECT_FALSE(reversed.writeCell(*upward, L"<w:p/>", {0, 10}, {0, 10, 20}));
  // With no cell accepted the writer gives an empty string, not a table with two empty rows.
  EXPECT_EQ(reversed.writeTableXml({0, 10}, false), L"");
}
