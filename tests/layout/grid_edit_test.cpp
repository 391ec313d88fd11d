/*
 * Exercises the editing of a ruled table through its two line lists and the cell table derived
 * from them. A test builds an area, drags out a selection or names a line by index, applies an
 * edit and then inspects the lines that remain. Edits work on the lines, and the cells follow only
 * when RebuildLogicTable runs, so checks on cells come after a rebuild. Rows and columns of cells
 * count from 1, while line indices count from 0, with the top or left border at 0. The last test
 * mixes the edits at random and checks the rules that must hold throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "layout/GridEdit.h"
#include "layout/ModelHelpers.h"
#include "layout/RulingLines.h"
#include "layout/TableDetect.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// A table area with full row lines at ys and full column lines at xs (borders included) and its
// table built, as the editor has it after drawing the area and rebuilding.
std::unique_ptr<CGrid> MakeTableArea(const std::vector<float>& xs, const std::vector<float>& ys) {
  // Both vectors must be non-empty and ascending, since the area is taken from their first and
  // last values. The four border pointers refer to the same objects as the list entries, so a line
  // deleted from a list must not be one of them.
  auto g = std::make_unique<CGrid>();
  const float x = xs.front(), y = ys.front(), w = xs.back() - x, h = ys.back() - y;
  g->m_layout = R(x, y, w, h);
  for (float ly : ys) g->m_lstHoriLines.push_back(MakeGridLine(x, ly, w, 1));
  for (float lx : xs) g->m_lstVertLines.push_back(MakeGridLine(lx, y, 1, h));
  g->m_pTopLine = g->m_lstHoriLines.front();
  g->m_pBottomLine = g->m_lstHoriLines.back();
  g->m_pLeftLine = g->m_lstVertLines.front();
  g->m_pRightLine = g->m_lstVertLines.back();
  RebuildLogicTable(g.get());
  return g;
}

// Four lines each way give 3 x 3 = 9 cells, each 100 wide and 30 high. The point (150, 115) is the
// middle of cell (1, 1) and (250, 145) the middle of cell (2, 2).
const std::vector<float> kXs{100, 200, 300, 400}, kYs{100, 130, 160, 190};

// First and last unit cell of a table cell, both included and counted from 1. The defaulted
// comparison lets whole vectors of spans be compared in one expectation.
struct Span {
  int r0, c0, r1, c1;
  bool operator==(const Span&) const = default;
};

// Keeps the order of the table's cell vector, so tests that compare by index or whole vector also
// fix that order.
std::vector<Span> CellSpans(const CGrid& g) {
  std::vector<Span> out;
  for (const CLogicUnitCell* c : g.m_pLogicTable->m_vecLogicCells)
    out.push_back({c->m_startUnitCell.m_iRowNum, c->m_startUnitCell.m_iColNum, c->m_endUnitCell.m_iRowNum,
                   c->m_endUnitCell.m_iColNum});
  return out;
}

// The table-line rectangles of the lines at position p (y for rows, x for columns).
std::vector<CLayout> LinesAt(const std::list<CLineObject*>& lines, bool hori, float p) {
  // The comparison is exact, with no tolerance, which suits these tests because they place lines
  // on whole numbers. A line that was moved or cut is found only under its present position.
  std::vector<CLayout> out;
  for (const CLineObject* l : lines)
    if ((hori ? TL(l).pos.y : TL(l).pos.x) == p) out.push_back(TL(l));
  return out;
}

// The two points may come in either order. The result describes the table as it is now, so tests
// drag again after a rebuild instead of reusing an earlier selection.
CSelectedCellInfo Drag(CGrid* g, float x0, float y0, float x1, float y1) {
  CSelectedCellInfo info;
  info.m_ptStart = {x0, y0};
  info.m_ptEnd = {x1, y1};
  info.m_pGrid = g;
  g->GetSelectedCells(&info);
  return info;
}

TEST(GridEdit, MergingATwoByTwoBlockAndSplittingItAgain) {
  auto g = MakeTableArea(kXs, kYs);
  ASSERT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 9u);

  // The start lies in row 1, column 1 and the end in row 2, column 2, so four unit cells are
  // selected.
  CSelectedCellInfo info = Drag(g.get(), 150, 115, 250, 145);
  EXPECT_EQ(info.m_startUnitCell.m_iRowNum, 1);
  EXPECT_EQ(info.m_startUnitCell.m_iColNum, 1);
  EXPECT_EQ(info.m_endUnitCell.m_iRowNum, 2);
  EXPECT_EQ(info.m_endUnitCell.m_iColNum, 2);
  EXPECT_EQ(info.m_vecLogicCells.size(), 4u);
  g->MergeSelectedCells(&info);
  // The middle lines are cut at the selection's edge; nothing else changes until the rebuild.
  ASSERT_EQ(LinesAt(g->m_lstHoriLines, true, 130).size(), 1u);
  // The block covers x from 100 to 300 and y from 100 to 160. The row line at 130 loses its first
  // 200 and keeps 300 to 400; the column line at 200 keeps only 160 to 190.
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 130)[0].pos.x, 300);
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 130)[0].siz.sx, 100);
  ASSERT_EQ(LinesAt(g->m_lstVertLines, false, 200).size(), 1u);
  EXPECT_EQ(LinesAt(g->m_lstVertLines, false, 200)[0].pos.y, 160);
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 9u);

  RebuildLogicTable(g.get());
  std::vector<Span> spans = CellSpans(*g);
  ASSERT_EQ(spans.size(), 6u);  // the spanning cell and the 5 cells around it
  // The merged cell comes first because it starts at row 1, column 1. The four cells became one,
  // so 9 - 4 + 1 = 6 remain.
  EXPECT_EQ(spans[0], (Span{1, 1, 2, 2}));
  EXPECT_EQ(std::count_if(spans.begin(), spans.end(), [](const Span& s) { return s.r0 == s.r1 && s.c0 == s.c1; }), 5);

  // A drag inside the merged cell selects all of it; splitting joins the cut lines again.
  info = Drag(g.get(), 205, 135, 150, 110);
  // This drag runs from the lower right to the upper left, yet the end cell is still the lower
  // right one: the selection is put in order whatever the direction.
  EXPECT_EQ(info.m_endUnitCell.m_iRowNum, 2);
  EXPECT_EQ(info.m_endUnitCell.m_iColNum, 2);
  ASSERT_EQ(info.m_vecLogicCells.size(), 1u);
  g->SplitSelectedCells(&info);
  // Four lines in each list mean that the restored piece was fused with the remainder. Had it been
  // added beside it, the list would hold two lines at 130 and the count would be 5.
  EXPECT_EQ(g->m_lstHoriLines.size(), 4u);
  EXPECT_EQ(g->m_lstVertLines.size(), 4u);
  ASSERT_EQ(LinesAt(g->m_lstHoriLines, true, 130).size(), 1u);
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 130)[0].pos.x, 100);
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 130)[0].siz.sx, 300);
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 9u);
}

// Unlike a block at the table's edge, a block in the middle leaves a remainder on both sides, so
// one line object has to become two and later one again.
TEST(GridEdit, MergingInTheMiddleSplitsCrossingLinesAndSplittingJoinsThem) {
  const std::vector<float> xs{100, 200, 300, 400, 500}, ys{100, 130, 160, 190, 220};
  auto g = MakeTableArea(xs, ys);
  // Five lines each way give 16 cells. The block spans x from 200 to 400 and y from 130 to 190, so
  // the row line at 160 is left with 100 to 200 and 400 to 500.
  CSelectedCellInfo info = Drag(g.get(), 250, 145, 350, 175);  // rows 2-3, columns 2-3
  ASSERT_EQ(info.m_vecLogicCells.size(), 4u);
  g->MergeSelectedCells(&info);
  std::vector<CLayout> row = LinesAt(g->m_lstHoriLines, true, 160);
  ASSERT_EQ(row.size(), 2u);  // the part left of the block and the part right of it
  EXPECT_EQ(row[0].pos.x, 100);
  EXPECT_EQ(row[0].siz.sx, 100);
  EXPECT_EQ(row[1].pos.x, 300 + 100);
  EXPECT_EQ(row[1].siz.sx, 100);
  std::vector<CLayout> col = LinesAt(g->m_lstVertLines, false, 300);
  ASSERT_EQ(col.size(), 2u);
  RebuildLogicTable(g.get());
  // Four cells became one: 16 - 4 + 1 = 13.
  ASSERT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 13u);

  // Start and end are the same point, as with a plain click; that is enough to select the whole
  // merged cell.
  info = Drag(g.get(), 290, 150, 290, 150);
  ASSERT_EQ(info.m_vecLogicCells.size(), 1u);
  g->SplitSelectedCells(&info);
  row = LinesAt(g->m_lstHoriLines, true, 160);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0].pos.x, 100);
  // The new middle piece closes the gap between both remainders, which gives one line from 100 to
  // 500 again.
  EXPECT_EQ(row[0].siz.sx, 400);
  EXPECT_EQ(LinesAt(g->m_lstVertLines, false, 300).size(), 1u);
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 16u);
}

// Splitting does not look for a line that is already there, so the uncut line at 130 gets a second
// one at the same position. The rebuild gathers equal positions into one, which keeps the four row
// positions and nine cells.
TEST(GridEdit, SplittingCellsThatWereNeverMergedAddsLinesThatTheRebuildCountsOnce) {
  auto g = MakeTableArea(kXs, kYs);
  CSelectedCellInfo info = Drag(g.get(), 150, 115, 250, 145);
  g->SplitSelectedCells(&info);
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 130).size(), 2u);
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 4u);
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 9u);
}

// The distance must be less than 4: 133.9 is 3.9 away from the line at 130 and finds it, while
// 134.0 is exactly 4 away and does not. The result is the line's index in the table's positions,
// so 130 gives 1 and 160 gives 2. The point must also lie within the table along the line.
TEST(GridEdit, LineLookupsUseAToleranceOfFourAndNeverFindBorders) {
  auto g = MakeTableArea(kXs, kYs);
  struct Case {
    float x, y;
    int row;
  } rows[] = {
      {150, 133.9f, 1}, {150, 134.0f, -1}, {150, 126.1f, 1}, {150, 160, 2},
      {150, 100, -1},   {150, 190, -1},    {150, 101, -1},   {90, 130, -1},  // borders, then left of the table
  };
  for (const Case& c : rows) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(g->GetHorilizeRowPos(c.x, c.y), c.row);
  }
  struct ColCase {
    float x, y;
    // The last point sits exactly on the column line's x but below the bottom border at 190, so it
    // finds nothing.
    int col;
  } cols[] = {{203.9f, 150, 1}, {204, 150, -1}, {300, 150, 2}, {100, 150, -1}, {400, 150, -1}, {200, 195, -1}};
  for (const ColCase& c : cols) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(g->GetVerticalColPos(c.x, c.y), c.col);
  }
  // A grid whose table has not been built has no positions to search, and both lookups answer -1.
  CGrid noTable;
  EXPECT_EQ(noTable.GetHorilizeRowPos(150, 130), -1);
  EXPECT_EQ(noTable.GetVerticalColPos(200, 150), -1);
}

TEST(GridEdit, RemovingARowTakesEverySegmentAtItsPositionButNoBorder) {
  auto g = MakeTableArea(kXs, kYs);
  // Row line 1 drawn as three segments, and a line exactly 4 below it that stays.
  g->m_lstHoriLines.remove_if([](CLineObject* l) {
    // The list holds plain pointers, so the line has to be deleted here before its entry goes. The
    // line at 130 is no border, which leaves the four border pointers valid.
    if (TL(l).pos.y != 130) return false;
    delete l;
    return true;
  });
  g->m_lstHoriLines.push_back(MakeGridLine(100, 130, 100, 1));
  g->m_lstHoriLines.push_back(MakeGridLine(200, 131, 100, 1));
  g->m_lstHoriLines.push_back(MakeGridLine(300, 129, 100, 1));
  g->m_lstHoriLines.push_back(MakeGridLine(100, 134, 300, 1));
  // Indices 0 and 3 are the borders, -1 and 7 lie outside the four positions. All four calls must
  // leave the list at 3 old lines plus 4 new ones, 7 in total.
  g->RemoveRow(0);
  g->RemoveRow(3);
  g->RemoveRow(-1);
  g->RemoveRow(7);
  EXPECT_EQ(g->m_lstHoriLines.size(), 7u);
  // The table was not rebuilt, so index 1 still means 130. The segments at 129, 130 and 131 lie
  // within the tolerance and go; the one at 134 is 4 away and stays.
  g->RemoveRow(1);
  std::vector<float> ys;
  for (const CLineObject* l : g->m_lstHoriLines) ys.push_back(TL(l).pos.y);
  // The line at 134 was appended behind the bottom border, so its place here shows that the list
  // has been sorted by y as well.
  EXPECT_EQ(ys, (std::vector<float>{100, 134, 160, 190}));
  EXPECT_EQ(g->m_pTopLine, g->m_lstHoriLines.front());
  EXPECT_EQ(g->m_lstVertLines.size(), 4u);  // crossing lines stay

  // Index 2 is the column line at 300. The right border must still be both the last entry and the
  // object its pointer refers to.
  g->RemoveColumn(2);
  ASSERT_EQ(g->m_lstVertLines.size(), 3u);
  EXPECT_TRUE(LinesAt(g->m_lstVertLines, false, 300).empty());
  EXPECT_EQ(g->m_pRightLine, g->m_lstVertLines.back());
}

TEST(GridEdit, MovingLinesMovesEverySegmentAndBordersToo) {
  auto g = MakeTableArea(kXs, kYs);
  // Index 0 is the top border. It can be moved although it cannot be removed, and its pointer must
  // go on naming the same line.
  g->MoveHorilizeLine(0, 95);
  EXPECT_EQ(TL(g->m_pTopLine).pos.y, 95);
  g->MoveHorilizeLine(2, 170);
  EXPECT_EQ(LinesAt(g->m_lstHoriLines, true, 170).size(), 1u);
  EXPECT_TRUE(LinesAt(g->m_lstHoriLines, true, 160).empty());
  // Valid indices run from 0 to 3 here, so 4 is the first one past the end. The loops below look
  // for 1000 in both lists to show that no line took that position.
  g->MoveHorilizeLine(4, 1000);  // out of range: ignored
  g->MoveHorilizeLine(-1, 1000);
  g->MoveVerticalLine(1, 220);
  EXPECT_EQ(LinesAt(g->m_lstVertLines, false, 220).size(), 1u);
  for (const CLineObject* l : g->m_lstVertLines) EXPECT_NE(TL(l).pos.x, 1000);
  for (const CLineObject* l : g->m_lstHoriLines) EXPECT_NE(TL(l).pos.y, 1000);
  // All the moves were made without a rebuild in between; this one has to pick up the new
  // positions of both directions together.
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecRowPos, (std::vector<float>{95, 130, 170, 190}));
  EXPECT_EQ(g->m_pLogicTable->m_vecColPos, (std::vector<float>{100, 220, 300, 400}));
}

TEST(GridEdit, DeletingALineRefusesBordersAndLinesOfOtherGrids) {
  auto g = MakeTableArea(kXs, kYs);
  // Each border is refused by its identity as a border, so the lists keep their sizes and the
  // pointers their targets.
  for (CLineObject* border : {g->m_pTopLine, g->m_pBottomLine, g->m_pLeftLine, g->m_pRightLine})
    g->DeleteGridLine(border);
  EXPECT_EQ(g->m_lstHoriLines.size(), 4u);
  EXPECT_EQ(g->m_lstVertLines.size(), 4u);
  EXPECT_EQ(g->m_pTopLine, g->m_lstHoriLines.front());
  EXPECT_EQ(g->m_pBottomLine, g->m_lstHoriLines.back());

  // This line has exactly the geometry of the grid's own line at 130, so only a comparison of
  // pointers can tell them apart. If the grid deleted it, the unique_ptr would delete it a second
  // time.
  std::unique_ptr<CLineObject> foreign(MakeGridLine(100, 130, 300, 1));
  g->DeleteGridLine(foreign.get());  // not the grid's: left alone (the test still owns it)
  g->DeleteGridLine(nullptr);
  EXPECT_EQ(g->m_lstHoriLines.size(), 4u);

  // The second entry of each list is an inner line, at y 130 and x 200. Three lines remain each
  // way, which makes 2 x 2 = 4 cells after the rebuild.
  g->DeleteGridLine(*std::next(g->m_lstHoriLines.begin()));
  EXPECT_EQ(g->m_lstHoriLines.size(), 3u);
  g->DeleteGridLine(*std::next(g->m_lstVertLines.begin()));
  EXPECT_EQ(g->m_lstVertLines.size(), 3u);
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 4u);

  CGrid noTable;
  // Without a built table the deletion does nothing, even for a line that is in the list and is no
  // border.
  noTable.m_lstHoriLines.push_back(MakeGridLine(0, 10, 100, 1));
  noTable.DeleteGridLine(noTable.m_lstHoriLines.front());
  EXPECT_EQ(noTable.m_lstHoriLines.size(), 1u);
}

TEST(GridEdit, AddingALineNeedsABuiltTableAndKeepsTheListSorted) {
  CGrid noTable;
  noTable.AddGridLine(0, 10, 100, 1);
  EXPECT_TRUE(noTable.m_lstHoriLines.empty());

  auto g = MakeTableArea(kXs, kYs);
  // The arguments are x, y, width and height. A line's shape decides which list it joins: widths
  // of 1 and 2 with a height of 90 make column lines, while 300 by 1 makes a row line.
  g->AddGridLine(100, 115, 300, 1);  // a new row across the area
  g->AddGridLine(250, 100, 1, 90);   // thin: a column line
  g->AddGridLine(250, 100, 2, 90);   // 2 wide is still a column line
  ASSERT_EQ(g->m_lstHoriLines.size(), 5u);
  EXPECT_EQ(TL(*std::next(g->m_lstHoriLines.begin())).pos.y, 115);
  // Both thin lines at 250 are kept in the list, giving 6, but the rebuild turns them into a
  // single position, so there are 5 column positions.
  EXPECT_EQ(g->m_lstVertLines.size(), 6u);
  RebuildLogicTable(g.get());
  EXPECT_EQ(g->m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 115, 130, 160, 190}));
  EXPECT_EQ(g->m_pLogicTable->m_vecColPos, (std::vector<float>{100, 200, 250, 300, 400}));
}

// Each row takes in its lower line and each column its right line. Only the bottom and right
// limits shut a point out; anything above or to the left falls into the first row or column.
TEST(GridEdit, CellLookupByPoint) {
  auto g = MakeTableArea(kXs, kYs);
  const CLogicTable* t = g->m_pLogicTable;
  struct Case {
    float x, y;
    int row, col;
  } cases[] = {
      {150, 115, 1, 1}, {250, 130, 1, 2},  // on a line: the row above
      {200, 140, 2, 1},                    // on a line: the column to the left
      {50, 50, 1, 1},                      // above and left of the table
      {350, 190, 3, 3}, {350, 191, -1, -1}, {401, 150, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const int64_t packed = GetCellAtPoint(t, {c.x, c.y});
    const CBaseUnitCellNum pos = UnpackCellPos(packed);
    EXPECT_EQ(pos.m_iRowNum, c.row);
    EXPECT_EQ(pos.m_iColNum, c.col);
    if (c.row > 0) {
      // The column sits in the upper 32 bits and the row in the lower 32. Row 1, column 2 packs to
      // 2 * 4294967296 + 1 = 8589934593. The guard leaves out the cases without a cell, where
      // there are no numbers to pack.
      EXPECT_EQ(packed, (int64_t(c.col) << 32) | c.row);
    }
  }
  EXPECT_EQ(GetCellAtPoint(t, {150, 300}), kNoCell);
  // One row position bounds no row, so no point can hit a cell, not even one above the table that
  // would otherwise fall into the first row.
  CLogicTable flat;
  flat.m_vecRowPos = {100};
  flat.m_vecColPos = {100, 200};
  EXPECT_EQ(GetCellAtPoint(&flat, {150, 50}), kNoCell);
}

// A 3 x 3 area in which the cell at row 1, column 2 reaches into row 2 and the cell at row 2,
// column 1 reaches into row 3.
std::unique_ptr<CGrid> MakeStaggeredArea() {
  auto g = MakeTableArea(kXs, kYs);
  // The position is read before the line is deleted, and erase supplies the next iterator because
  // the current one becomes invalid. The borders at 100 and 190 are not touched.
  for (auto it = g->m_lstHoriLines.begin(); it != g->m_lstHoriLines.end();) {
    const float y = TL(*it).pos.y;
    if (y == 130 || y == 160) {
      delete *it;
      it = g->m_lstHoriLines.erase(it);
    } else {
      ++it;
    }
  }
  // The line at 130 is left open from 200 to 300, which joins rows 1 and 2 in column 2. The line
  // at 160 is left open from 100 to 200, which joins rows 2 and 3 in column 1.
  g->m_lstHoriLines.push_back(MakeGridLine(100, 130, 100, 1));
  g->m_lstHoriLines.push_back(MakeGridLine(300, 130, 100, 1));
  g->m_lstHoriLines.push_back(MakeGridLine(200, 160, 200, 1));
  // The three pieces were appended behind the bottom border at 190, so sorting restores the order
  // from top to bottom.
  g->m_lstHoriLines.sort(CompareLinesByY);
  RebuildLogicTable(g.get());
  return g;
}

TEST(GridEdit, SelectionGrowsOverMergedCellsUntilStable) {
  auto g = MakeStaggeredArea();
  EXPECT_EQ(CellSpans(*g), (std::vector<Span>{{1, 1, 1, 1}, {1, 2, 2, 2}, {1, 3, 1, 3}, {2, 1, 3, 1}, {2, 3, 2, 3},
                                              {3, 2, 3, 2}, {3, 3, 3, 3}}));
  // The drag touches the first row's two left cells; the tall cell pulls in row 2, whose first cell
  // reaches into row 3, which pulls in the cell below the tall one.
  CSelectedCellInfo forward = Drag(g.get(), 150, 110, 250, 120);
  // The same drag in the other direction must give the same cells, so start and end have to be
  // ordered before the selection grows.
  CSelectedCellInfo backward = Drag(g.get(), 250, 120, 150, 110);
  for (const CSelectedCellInfo* info : {&forward, &backward}) {
    EXPECT_EQ(info->m_startUnitCell.m_iRowNum, 1);
    EXPECT_EQ(info->m_startUnitCell.m_iColNum, 1);
    EXPECT_EQ(info->m_endUnitCell.m_iRowNum, 3);
    EXPECT_EQ(info->m_endUnitCell.m_iColNum, 2);
    // The range of 3 rows by 2 columns has 6 unit cells, but two of the cells in it are two rows
    // tall, so 4 distinct cells are reported, each once.
    EXPECT_EQ(info->m_vecLogicCells.size(), 4u);
  }
  // A drag outside the table finds no cell.
  CSelectedCellInfo outside = Drag(g.get(), 150, 300, 160, 310);
  EXPECT_EQ(outside.m_endUnitCell.m_iRowNum, -1);
  EXPECT_EQ(outside.m_endUnitCell.m_iColNum, -1);
  EXPECT_TRUE(outside.m_vecLogicCells.empty());
}

// The table has 2 x 2 unit cells but a cell only for (2, 2). The search for the other three yields
// null, which must be skipped without shrinking the range, and the one real cell must be listed
// once.
TEST(GridEdit, SelectionOverUnitCellsThatNoCellCoversStopsSafely) {
  CLogicTable table;
  table.m_vecRowPos = {0, 10, 20};
  table.m_vecColPos = {0, 10, 20};
  auto* only = new CLogicUnitCell;
  only->m_startUnitCell = {2, 2};
  only->m_endUnitCell = {2, 2};
  table.m_vecLogicCells.push_back(only);
  CBaseUnitCellNum s{1, 1}, e{2, 2};
  std::vector<CLogicUnitCell*> cells;
  ExpandCellSelection(&table, s, e, cells);
  EXPECT_EQ(cells, std::vector<CLogicUnitCell*>{only});
  EXPECT_EQ(s.m_iRowNum, 1);
  EXPECT_EQ(e.m_iColNum, 2);
  EXPECT_EQ(FindLogicCell(&table, 1, 1), nullptr);
}

// Each edit has to check the selection against the present table first: an end row of 5 in a table
// of 3 rows, the -1 of a drag that hit nothing, a start behind its end, and a null selection.
TEST(GridEdit, SelectionsThatDoNotFitTheCurrentTableChangeNothing) {
  auto g = MakeTableArea(kXs, kYs);
  auto countLines = [&g] { return g->m_lstHoriLines.size() + g->m_lstVertLines.size(); };
  CSelectedCellInfo stale;
  stale.m_startUnitCell = {2, 2};
  stale.m_endUnitCell = {5, 3};  // made on a larger table
  g->MergeSelectedCells(&stale);
  g->SplitSelectedCells(&stale);
  g->MergeSelectedRows(&stale);
  CSelectedCellInfo none;
  none.m_startUnitCell = {-1, -1};
  none.m_endUnitCell = {-1, -1};
  g->MergeSelectedCells(&none);
  g->SplitSelectedCells(&none);
  CSelectedCellInfo reversed;
  reversed.m_startUnitCell = {3, 3};
  reversed.m_endUnitCell = {1, 1};
  g->MergeSelectedCells(&reversed);
  g->MergeSelectedCells(nullptr);
  EXPECT_EQ(countLines(), 8u);
  // The count alone would miss a cut at the table's edge, which shortens a line without removing
  // it; the full width of 300 rules that out.
  for (const CLineObject* l : g->m_lstHoriLines) EXPECT_FLOAT_EQ(TL(l).siz.sx, 300);

  CGrid noTable;
  // Without a table the selection is not even reset, so the old end row is still there.
  noTable.GetSelectedCells(&stale);
  EXPECT_EQ(stale.m_endUnitCell.m_iRowNum, 5);  // untouched
}

TEST(GridEdit, MergingRowsJoinsThemAcrossTheWholeTable) {
  auto g = MakeTableArea(kXs, kYs);
  CSelectedCellInfo info = Drag(g.get(), 150, 115, 150, 145);  // rows 1-2 of the first column
  // The selection covers column 1 only, but the line at 130 disappears over its full width.
  // Merging cells would instead have kept its part from 200 to 400.
  g->MergeSelectedRows(&info);
  EXPECT_TRUE(LinesAt(g->m_lstHoriLines, true, 130).empty());
  EXPECT_EQ(g->m_lstVertLines.size(), 4u);
  RebuildLogicTable(g.get());
  // Two rows of three columns remain, hence 6 cells.
  EXPECT_EQ(g->m_pLogicTable->m_vecRowPos, (std::vector<float>{100, 160, 190}));
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 6u);
}

// Random edits with lookups, stale indices and selections, rebuilding only now and then as an
// editor might: the border pointers stay members of the lists and every rebuilt table covers each
// unit cell once. Under the sanitizers this also checks that no edit frees a line still in use.
TEST(GridEdit, RandomEditSequencesKeepTheGridConsistent) {
  // The fixed seed repeats the same run with the same build. The standard leaves the
  // distributions' algorithms and the order of function arguments open, so another compiler or
  // library may produce other sequences.
  std::mt19937 rng(7);
  auto uni = [&rng](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  int rebuilds = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<float> xs{uni(0, 100)}, ys{uni(0, 100)};
    // Each direction gets 2 to 6 lines. Gaps start at 2, below the lookup tolerance of 4, so
    // neighbouring lines can both be near one position.
    for (int i = pick(1, 5); i > 0; --i) xs.push_back(xs.back() + uni(2, 60));
    for (int i = pick(1, 5); i > 0; --i) ys.push_back(ys.back() + uni(2, 40));
    auto g = MakeTableArea(xs, ys);
    // Points are drawn from 10 beyond the borders on every side, so lookups and drags also miss
    // the table.
    const float x0 = xs.front() - 10, x1 = xs.back() + 10, y0 = ys.front() - 10, y1 = ys.back() + 10;
    for (int step = 0; step < 30; ++step) {
      // These count the positions in the last built table, which may be behind the lines by
      // several edits. Picking from -1 to the count includes an invalid index at both ends.
      const int rows = static_cast<int>(g->m_pLogicTable ? g->m_pLogicTable->m_vecRowPos.size() : 0);
      const int cols = static_cast<int>(g->m_pLogicTable ? g->m_pLogicTable->m_vecColPos.size() : 0);
      // The values 7 to 9 reach the default branch, so about three steps in ten are edits through
      // a selection.
      switch (pick(0, 9)) {
        case 0:
          // About half of the new lines are 1 wide and the others 3 to 100 wide, so that both
          // lists grow.
          g->AddGridLine(uni(x0, x1), uni(y0, y1), uni(0, 3) < 1.5f ? 1 : uni(3, 100), uni(1, 80));
          break;
        case 1:
          g->RemoveRow(pick(-1, rows));
          break;
        case 2:
          g->RemoveColumn(pick(-1, cols));
          break;
        case 3: {
          auto& lines = pick(0, 1) ? g->m_lstHoriLines : g->m_lstVertLines;
          // The pick may fall on a border, which the grid must refuse; the check after the step
          // would notice a lost one.
          if (!lines.empty()) g->DeleteGridLine(*std::next(lines.begin(), pick(0, int(lines.size()) - 1)));
          break;
        }
        case 4:
          g->MoveHorilizeLine(pick(-1, rows), uni(y0, y1));
          break;
        case 5:
          g->MoveVerticalLine(pick(-1, cols), uni(x0, x1));
          break;
        case 6:
          g->GetHorilizeRowPos(uni(x0, x1), uni(y0, y1));
          g->GetVerticalColPos(uni(x0, x1), uni(y0, y1));
          break;
        default: {
          CSelectedCellInfo info = Drag(g.get(), uni(x0, x1), uni(y0, y1), uni(x0, x1), uni(y0, y1));
          // The shifted end row may lie past the table or before the start, so the edit has to
          // cope with a range that no drag would give.
          if (pick(0, 3) == 0) info.m_endUnitCell.m_iRowNum += pick(-2, 2);  // a stale selection
          const int op = pick(0, 2);
          if (op == 0) g->MergeSelectedCells(&info);
          if (op == 1) g->SplitSelectedCells(&info);
          if (op == 2) g->MergeSelectedRows(&info);
        }
      }
      // This runs after every step, not only after a rebuild. The search compares addresses alone,
      // so a border pointer whose line was freed fails the check without being followed.
      for (CLineObject* b : {g->m_pTopLine, g->m_pBottomLine})
        EXPECT_NE(std::find(g->m_lstHoriLines.begin(), g->m_lstHoriLines.end(), b), g->m_lstHoriLines.end());
      for (CLineObject* b : {g->m_pLeftLine, g->m_pRightLine})
        EXPECT_NE(std::find(g->m_lstVertLines.begin(), g->m_lstVertLines.end(), b), g->m_lstVertLines.end());
      if (pick(0, 2) == 0) {
        RebuildLogicTable(g.get());
        ++rebuilds;
        ASSERT_TRUE(g->m_pLogicTable);
        // There is one row or column fewer than there are positions, since n lines enclose n - 1
        // spaces.
        const size_t nr = g->m_pLogicTable->m_vecRowPos.size() - 1, nc = g->m_pLogicTable->m_vecColPos.size() - 1;
        // One counter per unit cell, row after row. Cell numbers start at 1, so with 3 columns the
        // cell in row 2, column 3 has index 1 * 3 + 2 = 5.
        std::vector<int> cover(nr * nc, 0);
        for (const CLogicUnitCell* c : g->m_pLogicTable->m_vecLogicCells)
          for (int i = c->m_startUnitCell.m_iRowNum; i <= c->m_endUnitCell.m_iRowNum; ++i)
            for (int j = c->m_startUnitCell.m_iColNum; j <= c->m_endUnitCell.m_iColNum; ++j)
              ++cover[size_t(i - 1) * nc + size_t(j - 1)];
        // A 0 means a hole in the table and a 2 means overlapping cells.
        for (int n : cover) EXPECT_EQ(n, 1);
      }
    }
  }
  // With 40 rounds of 30 steps and a rebuild in about one step of three, some 400 are expected.
  // The bound makes sure that the checks on rebuilt tables really ran.
  EXPECT_GT(rebuilds, 100);
}

}  // namespace
