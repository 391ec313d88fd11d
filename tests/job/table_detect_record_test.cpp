// Table detection through the file record's own reader, and the editing operations it forwards.
#include <gtest/gtest.h>

#include <sstream>

#include "job/PDFFileInfo.h"
#include "support/FakeMeasure.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using nsPDFData::CGrid;

namespace {

// A ruled 3 x 3 table at (x, top) in page coordinates (y down on a 792-point page), 300 x 90, with
// text in two cells.
std::string RuledTable(float x, float top) {
  std::ostringstream s;
  s << "0 0 0 RG 1 w\n";
  for (float r : {0.f, 30.f, 60.f, 90.f}) s << x << ' ' << 792 - (top + r) << " m " << x + 300 << ' ' << 792 - (top + r) << " l S\n";
  for (float c : {0.f, 100.f, 200.f, 300.f}) s << x + c << ' ' << 792 - top << " m " << x + c << ' ' << 792 - (top + 90) << " l S\n";
  s << "BT /F1 10 Tf " << x + 8 << ' ' << 792 - (top + 18) << " Td (A1) Tj ET\n";
  s << "BT /F1 10 Tf " << x + 108 << ' ' << 792 - (top + 48) << " Td (B2) Tj ET\n";
  return s.str();
}

CGrid* Area(PDFFileInfo& rec, int page, int type, float x, float y, float w, float h) {
  CGrid* g = rec.allocGrid();
  g->m_pageNum = page;
  g->m_gridType = type;
  g->m_layout = {{x, y}, {w, h}};
  return g;
}

}  // namespace

TEST(RecordTableDetection, DetectedTablesReplaceTableAreasOnly) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100)).page("BT /F1 10 Tf 72 700 Td (No table) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "t.pdf"));
  PDFFileInfo rec;
  rec.setFilePathName((dir / "t.pdf").string());
  rec.setPageCount(2);
  CGrid* image = Area(rec, 1, 2, 400, 500, 50, 50);
  ASSERT_TRUE(rec.addGrid(image));
  ASSERT_TRUE(rec.addGrid(Area(rec, 1, 1, 10, 10, 20, 20)));
  ASSERT_TRUE(rec.addGrid(Area(rec, 1, 1, 40, 40, 20, 20)));

  rec.detectTable(1, brisktest::FakeGetWidthOfString, false, false);
  int tables = 0;
  for (const CGrid* g : rec.getGrids(1)) {
    EXPECT_EQ(g->m_pageNum, 1);
    if (g == image) continue;
    ++tables;
    EXPECT_EQ(g->m_gridType, 1);
    EXPECT_NEAR(g->m_layout.pos.x, 100, 2);
    EXPECT_NEAR(g->m_layout.pos.y, 100, 2);
    ASSERT_NE(g->m_pLogicTable, nullptr);
    EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 4u);
    EXPECT_EQ(g->m_pLogicTable->m_vecColPos.size(), 4u);
  }
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(rec.getGrids(1).front(), image);
  EXPECT_FALSE(rec.autoDetectTable(1));

  // A page without tables loses its table areas and its flag all the same.
  ASSERT_TRUE(rec.addGrid(Area(rec, 2, 1, 10, 10, 20, 20)));
  rec.detectTable(2, nullptr, true, false);
  EXPECT_TRUE(rec.getGrids(2).empty());
  EXPECT_FALSE(rec.autoDetectTable(2));

  // Detection asked for on a page decides its tables: deleting what it found, or an area drawn
  // after it, leaves the page without automatic detection.
  CGrid* drawn = Area(rec, 2, 1, 10, 10, 20, 20);
  ASSERT_TRUE(rec.addGrid(drawn));
  EXPECT_FALSE(rec.deleteGrid(drawn));
  EXPECT_FALSE(rec.autoDetectTable(2));
  EXPECT_FALSE(rec.deleteGrid(rec.getGrids(1).back()));
  EXPECT_FALSE(rec.autoDetectTable(1));
}

TEST(RecordTableDetection, AreaDivisionAndEditingForwards) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100));
  ASSERT_TRUE(pdf.save(dir / "t.pdf"));
  PDFFileInfo rec;
  rec.setFilePathName((dir / "t.pdf").string());
  rec.setPageCount(1);
  CGrid* area = Area(rec, 1, 1, 100, 100, 300, 90);  // drawn on the table's borders
  ASSERT_TRUE(rec.addGrid(area));
  rec.detectTableArea(area, false, false);
  ASSERT_NE(area->m_pLogicTable, nullptr);
  EXPECT_EQ(area->m_pLogicTable->m_vecRowPos.size(), 4u);
  EXPECT_EQ(area->m_pLogicTable->m_vecColPos.size(), 4u);
  EXPECT_EQ(rec.getGrids(1).size(), 1u);

  // Row line 1 lies near y = 130: found there, removed, and the rebuilt table has two rows.
  const float rowY = area->m_pLogicTable->m_vecRowPos[1];
  EXPECT_EQ(rec.GetHorilizeRowPos(area, {200, rowY + 2}), 1);
  EXPECT_EQ(rec.GetHorilizeRowPos(area, {200, rowY + 10}), -1);
  rec.RemoveRow(area, 1);
  rec.rebuildTable(area);
  EXPECT_EQ(area->m_pLogicTable->m_vecRowPos.size(), 3u);
  rec.AddGridLine(area, {{area->m_layout.pos.x, rowY}, {area->m_layout.siz.sx, 1}});
  rec.rebuildTable(area);
  EXPECT_EQ(area->m_pLogicTable->m_vecRowPos.size(), 4u);

  // A record whose file cannot be opened: the area stays as it was, detection leaves no tables.
  PDFFileInfo missing;
  missing.setFilePathName((dir / "missing.pdf").string());
  missing.setPageCount(1);
  CGrid* kept = Area(missing, 1, 1, 10, 10, 50, 50);
  ASSERT_TRUE(missing.addGrid(kept));
  missing.detectTableArea(kept, true, false);
  EXPECT_EQ(kept->m_pLogicTable, nullptr);
  missing.detectTable(1, nullptr, false, false);
  EXPECT_TRUE(missing.getGrids(1).empty());
}
