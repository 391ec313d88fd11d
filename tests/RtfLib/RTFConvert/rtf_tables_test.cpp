// Table rows: exact heights, left edges, borders, shading, merged cells and degenerate tables.
#include <gtest/gtest.h>

#include <memory>

#include "RtfLib/RTFConvert/RTFTable.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

using namespace rtftest;

namespace {

// The row text of a table whose cells all carry `text` + their position, written as RTFTable does
// with colour numbers 1 for every border and 2 for the fill.
std::string Rows(const nsPDFData::CLogicTable& table, bool inBox = false) {
  RTFTable rows;
  const float x = inBox ? table.m_layout.pos.x : 0, y = inBox ? table.m_layout.pos.y : 0;
  EXPECT_TRUE(rows.BeginTable(table, inBox, y));
  for (const nsPDFData::CLogicUnitCell* cell : table.m_vecLogicCells) {
    const std::string text = "T" + std::to_string(cell->m_startUnitCell.m_iRowNum) + std::to_string(cell->m_startUnitCell.m_iColNum);
    EXPECT_TRUE(rows.AddCell(*cell, table.m_vecColPos, text, x, RTFCellColors{1, 1, 1, 1, 2}));
  }
  return rows.EndTable(static_cast<int>(table.m_vecColPos.size()) - 1);
}

const char kBorders[] =
    "\n\\clvertalt\\clbrdrl\\brdrs\\brdrcf1\\brdrw20\n\\clbrdrt\\brdrs\\brdrcf1\\brdrw20\n"
    "\\clbrdrr\\brdrs\\brdrcf1\\brdrw20\n\\clbrdrb\\brdrs\\brdrcf1\\brdrw20";

}  // namespace

TEST(RtfTables, RowsWithExactHeightsAndOneDefinitionPerCell) {
  std::unique_ptr<nsPDFData::CLogicTable> table(
      Table({100, 120, 150}, {72, 172, 272}, {Cell(1, 1, 1, 1), Cell(1, 2, 1, 2), Cell(2, 1, 2, 2)}));
  table->m_vecLogicCells[1]->m_fillColor = {200, 200, 200, 255};
  EXPECT_EQ(Rows(*table),
            std::string("\n\\trowd\\irow0\\trgaph0\\trrh-400\\trql\\trleft1440") + kBorders + "\n\\cltxlrtb\\cellx3440 T11\\cell" +
                kBorders + "\n\\clcbpat2\n\\cltxlrtb\\cellx5440 T12\\cell\\row" +
                "\n\\trowd\\irow1\\trgaph0\\trrh-600\\trql\\trleft1440" + kBorders +
                "\n\\cltxlrtb\\cellx5440 T21\\cell\\row");
}

// A row keeps its exact height unless a cell starting in it holds lines that, as a word processor
// sets them (12-point lines 13.8 points high), would not fit the cell's rows: then the row may
// grow, so that no line is clipped away; a row that grows pushes the rest of the page down.
TEST(RtfTables, RowsGrowOnlyWhereTheirCellsLinesWouldBeClipped) {
  using docxtest::Group;
  using docxtest::Line;
  using docxtest::Word;
  const auto lines = [](int n, float spaceBefore) {
    nsPDFData::CTextLine* group = Group({}, 0, spaceBefore);
    for (int i = 0; i < n; ++i) group->m_lstChildren.push_back(Line({Word(L"12.50", 0)}));
    return docxtest::Block(Rect(0, 0, 50, 10), {group});
  };
  struct Case {
    int lines, lastRow;
    float spaceBefore;
    const char* firstRow;
  } cases[] = {
      {2, 1, 0, "\\trrh-600"},   // 27.6 points in a row of 30
      {3, 1, 0, "\\trrh600"},    // 41.4 points in a row of 30
      {4, 2, 0, "\\trrh-600"},   // 55.2 points in two rows of 30
      {4, 2, 6, "\\trrh600"},    // and the paragraph's space before: 61.2
      {1, 1, 40, "\\trrh-600"},  // one line is never clipped away
  };
  for (const Case& c : cases) {
    nsPDFData::CLogicUnitCell* cell = Cell(1, 1, c.lastRow, 1);
    cell->m_pContent = lines(c.lines, c.spaceBefore);
    std::unique_ptr<nsPDFData::CLogicTable> table(Table({0, 30, 60}, {0, 50}, {cell}));
    if (c.lastRow == 1) table->m_vecLogicCells.push_back(Cell(2, 1, 2, 1));
    const std::string rows = Rows(*table);
    EXPECT_EQ(rows.find(std::string("\\trowd\\irow0\\trgaph0") + c.firstRow + "\\trql"), 1u) << c.lines << " " << rows;
    EXPECT_NE(rows.find("\\irow1\\trgaph0\\trrh-600"), std::string::npos);
  }
}

TEST(RtfTables, VerticallyMergedCellsCarryTheirTextInTheFirstRowOnly) {
  std::unique_ptr<nsPDFData::CLogicTable> table(Table(
      {0, 20, 40, 60}, {0, 50, 100},
      {Cell(1, 1, 1, 1), Cell(1, 2, 1, 2), Cell(2, 1, 2, 1), Cell(2, 2, 3, 2), Cell(3, 1, 3, 1)}));
  const std::string rows = Rows(*table);
  EXPECT_EQ(CountOf(rows, "\\clvmgf"), 1u);
  EXPECT_EQ(CountOf(rows, "\\clvmrg"), 1u);
  const size_t first = rows.find("\\clvmgf"), next = rows.find("\\clvmrg");
  EXPECT_NE(rows.find(kBorders + std::string("\n\\cltxlrtb\\cellx2000 T22\\cell"), first), std::string::npos);
  EXPECT_EQ(rows.substr(next, 400).find(std::string("\\clvmrg") + kBorders + "\n\\cltxlrtb\\cellx2000 \\cell"), 0u);
  EXPECT_EQ(CountOf(rows, "T22"), 1u);
  EXPECT_LT(rows.find("T31"), next) << "row 3's own cell comes first, at its column";
}

TEST(RtfTables, CellsWithoutBordersAndTablesInTextBoxes) {
  std::unique_ptr<nsPDFData::CLogicTable> table(Table({300, 310}, {200, 260}, {Cell(1, 1, 1, 1)}));
  nsPDFData::CLogicUnitCell& cell = *table->m_vecLogicCells[0];
  for (nsPDFData::CColor* c : {&cell.m_leftBorderColor, &cell.m_rightBorderColor, &cell.m_topBorderColor, &cell.m_bottomBorderColor})
    c->m_dAlpha = 0;
  // In a box: no \trleft, right edges measured from the table's left edge.
  EXPECT_EQ(Rows(*table, true), "\n\\trowd\\irow0\\trgaph0\\trrh-200\\trql\n\\clvertalt\n\\cltxlrtb\\cellx1200 T11\\cell\\row");
}

// Degenerate grids, cells outside the grid and rows running upward are written safely.
TEST(RtfTables, DegenerateTablesAndStrayCells) {
  RTFTable rows;
  std::unique_ptr<nsPDFData::CLogicTable> flat(Table({100}, {0, 50}, {}));
  EXPECT_FALSE(rows.BeginTable(*flat, false, 0));
  std::unique_ptr<nsPDFData::CLogicTable> narrow(Table({0, 10}, {}, {}));
  EXPECT_FALSE(rows.BeginTable(*narrow, false, 0));

  std::unique_ptr<nsPDFData::CLogicTable> table(Table({50, 30}, {0, 50}, {Cell(1, 1, 1, 1), Cell(2, 1, 2, 1), Cell(1, 2, 1, 2)}));
  ASSERT_TRUE(rows.BeginTable(*table, false, 0));
  EXPECT_TRUE(rows.AddCell(*table->m_vecLogicCells[0], table->m_vecColPos, "a", 0, RTFCellColors{}));
  EXPECT_FALSE(rows.AddCell(*table->m_vecLogicCells[1], table->m_vecColPos, "b", 0, RTFCellColors{}));
  EXPECT_FALSE(rows.AddCell(*table->m_vecLogicCells[2], table->m_vecColPos, "c", 0, RTFCellColors{}));
  const std::string text = rows.EndTable(5);
  EXPECT_NE(text.find("\\trrh-400\\trql"), std::string::npos) << text;
  EXPECT_EQ(CountOf(text, " a\\cell"), 1u);
  EXPECT_EQ(CountOf(text, " b\\cell") + CountOf(text, " c\\cell"), 0u);
  EXPECT_EQ(CountOf(text, "\\row"), 1u);
}
