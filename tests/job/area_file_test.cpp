// Area files: saving areas as XML, loading them onto one page or all pages, and refusing hostile
// or malformed files without leaving half-built areas.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>

#include "support/AreaFileFixture.h"
#include "support/TestDirs.h"
#include "job/AreaFile.h"
#include "job/PDFFileInfo.h"
#include "layout/RulingLines.h"

using nsPDFData::CGrid;

namespace {

// A 2 x 2 table area at (x, y), 100 x 60, lines 1 thick, its table built.
CGrid* TwoByTwo(PDFFileInfo& rec, int page, float x, float y) {
  CGrid* g = rec.allocGrid();
  g->m_pageNum = page;
  g->m_layout = {{x, y}, {100, 60}};
  for (float r : {0.f, 30.f, 60.f}) g->m_lstHoriLines.push_back(nsPDFData::MakeGridLine(x, y + r, 100, 1));
  for (float c : {0.f, 50.f, 100.f}) g->m_lstVertLines.push_back(nsPDFData::MakeGridLine(x + c, y, 1, 60));
  g->m_pTopLine = g->m_lstHoriLines.front();
  g->m_pBottomLine = g->m_lstHoriLines.back();
  g->m_pLeftLine = g->m_lstVertLines.front();
  g->m_pRightLine = g->m_lstVertLines.back();
  rec.rebuildTable(g);
  return g;
}

CGrid* Image(PDFFileInfo& rec, int page, float x) {
  CGrid* g = rec.allocGrid();
  g->m_pageNum = page;
  g->m_gridType = 2;
  g->m_layout = {{x, 5}, {20, 30}};
  return g;
}

std::string Xml(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.str();
}

std::unique_ptr<pugi::xml_document> Parse(const std::string& text) {
  auto doc = std::make_unique<pugi::xml_document>();
  EXPECT_TRUE(doc->load_string(text.c_str())) << text;
  return doc;
}

// A page's areas as text: type, rectangle, lines, table positions and cells.
std::string Describe(PDFFileInfo& rec, int page) {
  std::ostringstream s;
  for (const CGrid* g : rec.getGrids(page)) {
    s << "[" << g->m_gridType << " p" << g->m_pageNum << " " << g->m_layout.pos.x << "," << g->m_layout.pos.y << ","
      << g->m_layout.siz.sx << "," << g->m_layout.siz.sy << " H";
    for (const auto* l : g->m_lstHoriLines) s << " " << l->m_tableLine.m_layout.pos.y;
    s << " V";
    for (const auto* l : g->m_lstVertLines) s << " " << l->m_tableLine.m_layout.pos.x;
    if (g->m_pLogicTable) {
      s << " R";
      for (float v : g->m_pLogicTable->m_vecRowPos) s << " " << v;
      s << " C";
      for (float v : g->m_pLogicTable->m_vecColPos) s << " " << v;
      s << " cells";
      for (const auto* c : g->m_pLogicTable->m_vecLogicCells)
        s << " " << c->m_startUnitCell.m_iRowNum << c->m_startUnitCell.m_iColNum << c->m_endUnitCell.m_iRowNum
          << c->m_endUnitCell.m_iColNum;
    }
    s << "]";
  }
  return s.str();
}

}  // namespace

TEST(AreaFile, OnePageFileHasTheDocumentedForm) {
  PDFFileInfo rec;
  rec.setPageCount(3);
  ASSERT_TRUE(rec.addGrid(TwoByTwo(rec, 3, 72, 100.5f)));
  ASSERT_TRUE(rec.addGrid(Image(rec, 3, 300)));
  const std::string xml = Xml(*rec.SaveArea(3));
  EXPECT_EQ(xml,
            "<root><Page3>"
            "<Grid1><Type>0</Type><Layout>72.000000,100.500000,100.000000,60.000000</Layout>"
            "<Horilize><Line>72.000000,100.500000,100.000000,1.000000</Line>"
            "<Line>72.000000,130.500000,100.000000,1.000000</Line>"
            "<Line>72.000000,160.500000,100.000000,1.000000</Line></Horilize>"
            "<Vertical><Line>72.000000,100.500000,1.000000,60.000000</Line>"
            "<Line>122.000000,100.500000,1.000000,60.000000</Line>"
            "<Line>172.000000,100.500000,1.000000,60.000000</Line></Vertical>"
            "<Cells><Cell>1,1,1,1</Cell><Cell>1,2,1,2</Cell><Cell>2,1,2,1</Cell><Cell>2,2,2,2</Cell></Cells></Grid1>"
            "<Grid2><Type>1</Type><Layout>300.000000,5.000000,20.000000,30.000000</Layout></Grid2>"
            "</Page3></root>");
  // A table area whose table is not built yet gets an empty "Cells"; a page without areas nothing.
  PDFFileInfo bare;
  bare.setPageCount(2);
  CGrid* g = TwoByTwo(bare, 2, 0, 0);
  delete g->m_pLogicTable;
  g->m_pLogicTable = nullptr;
  ASSERT_TRUE(bare.addGrid(g));
  const std::string bareXml = Xml(*bare.SaveArea(-1));
  EXPECT_NE(bareXml.find("<Cells/>"), std::string::npos) << bareXml;
  EXPECT_EQ(bareXml.find("Page1"), std::string::npos);
  PDFFileInfo none;
  none.setPageCount(4);
  EXPECT_EQ(Xml(*none.SaveArea(-1)), "<root/>");
}

TEST(AreaFile, OnePageRoundTripOntoAnotherPageAndDocument) {
  PDFFileInfo a;
  a.setPageCount(3);
  ASSERT_TRUE(a.addGrid(TwoByTwo(a, 3, 72, 100)));
  ASSERT_TRUE(a.addGrid(Image(a, 3, 300)));
  const auto saved = a.SaveArea(3);

  PDFFileInfo b;
  b.setPageCount(6);
  ASSERT_TRUE(b.addGrid(Image(b, 5, 1)));  // replaced by the file's areas
  ASSERT_TRUE(b.addGrid(Image(b, 4, 2)));  // another page: untouched
  ASSERT_TRUE(b.LoadArea(5, *saved));
  EXPECT_EQ(Describe(b, 5), [&] {
    std::string s = Describe(a, 3);
    for (size_t at; (at = s.find(" p3 ")) != std::string::npos;) s.replace(at, 4, " p5 ");
    return s;
  }());
  EXPECT_FALSE(b.autoDetectTable(5));
  EXPECT_TRUE(b.autoDetectTable(4));
  EXPECT_EQ(b.getGrids(4).size(), 1u);

  // Saving page 5 again gives the same tree apart from the page element's name.
  std::string again = Xml(*b.SaveArea(5));
  std::string first = Xml(*saved);
  first.replace(first.find("Page3"), 5, "Page5");
  first.replace(first.find("Page3"), 5, "Page5");
  EXPECT_EQ(again, first);

  // Through a file on disk.
  brisktest::TempDir dir;
  const std::string path = (dir / "areas.mwsp").string();
  ASSERT_TRUE(WriteAreaFile(path, *saved));
  pugi::xml_document fromFile;
  ASSERT_TRUE(ReadAreaFile(path, fromFile));
  EXPECT_EQ(Xml(fromFile), Xml(*saved));
}

TEST(AreaFile, AllPagesFileChangesOnlyPagesWithAreasFlagsIncluded) {
  PDFFileInfo a;
  a.setPageCount(3);
  ASSERT_TRUE(a.addGrid(TwoByTwo(a, 1, 10, 10)));
  ASSERT_TRUE(a.addGrid(Image(a, 3, 7)));
  const auto saved = a.SaveArea(-1);

  PDFFileInfo b;
  b.setPageCount(3);
  ASSERT_TRUE(b.addGrid(Image(b, 2, 99)));
  int replaced = -1;
  ASSERT_TRUE(b.LoadArea(-1, *saved, &replaced));
  EXPECT_EQ(replaced, 2);
  EXPECT_EQ(Describe(b, 1), Describe(a, 1));
  EXPECT_EQ(Describe(b, 3), Describe(a, 3));
  EXPECT_EQ(b.getGrids(2).size(), 1u);
  EXPECT_EQ(b.getGrids(2).front()->m_layout.pos.x, 99);
  EXPECT_FALSE(b.autoDetectTable(1));
  EXPECT_TRUE(b.autoDetectTable(2));  // nothing was loaded onto it: the conversion still detects
  EXPECT_FALSE(b.autoDetectTable(3));

  // A file without any page element, or of another kind, changes no area and no flag.
  PDFFileInfo c;
  c.setPageCount(2);
  ASSERT_TRUE(c.addGrid(Image(c, 1, 1)));
  ASSERT_TRUE(c.LoadArea(-1, *Parse("<root/>"), &replaced));
  EXPECT_EQ(replaced, 0);
  ASSERT_TRUE(c.LoadArea(2, *Parse("<root><Page1><Grid1><Kind>x</Kind></Grid1></Page1></root>"), &replaced));
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(c.getGrids(1).size(), 1u);
  EXPECT_TRUE(c.autoDetectTable(1));
  EXPECT_TRUE(c.autoDetectTable(2));
}

TEST(AreaFile, LoadingReadsNumbersAndPositionsAsWritten) {
  PDFFileInfo r;
  r.setPageCount(1);
  // Two row lines 0.05 apart: two lines, one row position. "Type" 2 or empty makes a table area.
  ASSERT_TRUE(r.LoadArea(1, *Parse("<root><Page9>"
                                   "<Grid1><Type>2</Type><Layout> 10,20,100,50</Layout>"
                                   "<Horilize><Line>10,20,100,1</Line><Line>10,20.05,100,1</Line>"
                                   "<L>10,70,100,1</L></Horilize>"
                                   "<Vertical><Line>10,20,1,50</Line><Line>110,20,1,50</Line></Vertical>"
                                   "<Cells><Cell>1,1,1,1</Cell><Cell>2,1,2,1</Cell></Cells></Grid1>"
                                   "<Grid2><Type></Type><Layout>1x,2,3,4abc</Layout></Grid2>"
                                   "<Grid3><Type>1</Type><Layout>nan,inf,0x10,5</Layout></Grid3>"
                                   "</Page9></root>")));
  ASSERT_EQ(r.getGrids(1).size(), 3u);
  const CGrid* g = r.getGrids(1).front();
  EXPECT_EQ(g->m_gridType, 1);
  EXPECT_EQ(g->m_pageNum, 1);
  EXPECT_EQ(g->m_lstHoriLines.size(), 3u);
  EXPECT_EQ(g->m_lstVertLines.size(), 2u);
  ASSERT_NE(g->m_pLogicTable, nullptr);
  EXPECT_EQ(g->m_pLogicTable->m_vecRowPos, (std::vector<float>{20, 70}));
  EXPECT_EQ(g->m_pLogicTable->m_vecColPos, (std::vector<float>{10, 110}));
  // One row and one column: the cell in row 2 lies outside and is dropped.
  EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 1u);
  EXPECT_EQ(g->m_pTopLine, g->m_lstHoriLines.front());
  EXPECT_EQ(g->m_pBottomLine, g->m_lstHoriLines.back());
  const CGrid* second = *std::next(r.getGrids(1).begin());
  EXPECT_EQ(second->m_gridType, 1);
  EXPECT_EQ(second->m_layout.pos.x, 1);  // leading numeric characters
  EXPECT_EQ(second->m_layout.siz.sy, 4);
  // Words are no numbers: "nan" and "inf" read as 0, never as values that are not finite.
  const CGrid* third = r.getGrids(1).back();
  EXPECT_EQ(third->m_gridType, 2);
  EXPECT_EQ(third->m_layout.pos.x, 0);
  EXPECT_EQ(third->m_layout.pos.y, 0);
  EXPECT_EQ(third->m_layout.siz.sx, 0);
  EXPECT_EQ(third->m_layout.siz.sy, 5);
}

TEST(AreaFile, HostileFilesChangeNothingOrDropOnlyTheBadGrid) {
  const std::string good = "<Grid1><Type>1</Type><Layout>5,5,20,20</Layout></Grid1>";
  struct Case {
    const char* name;
    std::string bad;  // a grid element that must be dropped
  } cases[] = {
      {"three parts", "<GridX><Type>0</Type><Layout>1,2,3</Layout></GridX>"},
      {"inf", "<GridX><Type>0</Type><Layout>0,0,1e999,10</Layout></GridX>"},
      {"huge", "<GridX><Type>0</Type><Layout>0,0,1e30,10</Layout></GridX>"},
      {"negative size", "<GridX><Type>0</Type><Layout>0,0,-5,10</Layout></GridX>"},
      {"no type", "<GridX><Layout>0,0,10,10</Layout></GridX>"},
      {"no layout", "<GridX><Type>0</Type></GridX>"},
      {"bad line", "<GridX><Type>0</Type><Layout>0,0,10,10</Layout><Horilize><Line>0,0</Line></Horilize></GridX>"},
      {"bad cell", "<GridX><Type>0</Type><Layout>0,0,10,10</Layout><Cells><Cell>1,1,1</Cell></Cells></GridX>"},
  };
  for (const Case& c : cases) {
    PDFFileInfo r;
    r.setPageCount(1);
    ASSERT_TRUE(r.LoadArea(1, *Parse("<root><Page1>" + c.bad + good + "</Page1></root>")));
    ASSERT_EQ(r.getGrids(1).size(), 1u) << c.name;
    EXPECT_EQ(r.getGrids(1).front()->m_gridType, 2) << c.name;

    PDFFileInfo keep;
    keep.setPageCount(1);
    ASSERT_TRUE(keep.addGrid(nullptr) == false);
    CGrid* mine = keep.allocGrid();
    mine->m_pageNum = 1;
    mine->m_gridType = 2;
    ASSERT_TRUE(keep.addGrid(mine));
    ASSERT_TRUE(keep.LoadArea(1, *Parse("<root><Page1>" + c.bad + "</Page1></root>")));
    ASSERT_EQ(keep.getGrids(1).size(), 1u) << c.name;
    EXPECT_EQ(keep.getGrids(1).front(), mine) << c.name;
  }

  // Cells outside the grid or ending before they start are dropped, the rest kept.
  PDFFileInfo r;
  r.setPageCount(1);
  ASSERT_TRUE(r.LoadArea(1, *Parse("<root><Page1><Grid1><Type>0</Type><Layout>0,0,100,100</Layout>"
                                   "<Horilize><Line>0,0,100,1</Line><Line>0,50,100,1</Line><Line>0,100,100,1</Line>"
                                   "</Horilize><Vertical><Line>0,0,1,100</Line><Line>100,0,1,100</Line></Vertical>"
                                   "<Cells><Cell>1,1,1,1</Cell><Cell>2,1,2,1</Cell><Cell>3,1,3,1</Cell>"
                                   "<Cell>2,1,1,1</Cell><Cell>0,1,1,1</Cell><Cell>1,1,1,2</Cell>"
                                   "<Cell>1,1,2147483648,1</Cell><Cell>-1,-1,-1,-1</Cell></Cells>"
                                   "</Grid1></Page1></root>")));
  ASSERT_EQ(r.getGrids(1).size(), 1u);
  const auto* table = r.getGrids(1).front()->m_pLogicTable;
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->m_vecLogicCells.size(), 2u);
  EXPECT_EQ(table->m_vecLogicCells[1]->m_startUnitCell.m_iRowNum, 2);

  // A grid with more lines than any table has is dropped; the page keeps its areas.
  std::string many = "<root><Page1><Grid1><Type>0</Type><Layout>0,0,10,10</Layout><Horilize>";
  for (size_t i = 0; i <= kMaxAreaLines; ++i) many += "<Line>0,1,10,1</Line>";
  many += "</Horilize></Grid1></Page1></root>";
  PDFFileInfo big;
  big.setPageCount(1);
  ASSERT_TRUE(big.LoadArea(1, *Parse(many)));
  EXPECT_TRUE(big.getGrids(1).empty());

  // A document that is not an area file changes nothing, flags included.
  PDFFileInfo other;
  other.setPageCount(1);
  EXPECT_FALSE(other.LoadArea(-1, *Parse("<svg><Page1><Grid1><Type>1</Type><Layout>1,1,1,1</Layout></Grid1></Page1></svg>")));
  EXPECT_TRUE(other.autoDetectTable(1));
  EXPECT_TRUE(other.getGrids(1).empty());
  pugi::xml_document empty;
  EXPECT_FALSE(other.LoadArea(1, empty));
}

TEST(AreaFile, FilesThatCannotBeReadAreRefused) {
  brisktest::TempDir dir;
  pugi::xml_document doc;
  EXPECT_FALSE(ReadAreaFile((dir / "missing.mwap").string(), doc));
  {
    std::ofstream(dir / "broken.mwap") << "<root><Page1>";
  }
  EXPECT_FALSE(ReadAreaFile((dir / "broken.mwap").string(), doc));
  EXPECT_FALSE(doc.document_element());
  PDFFileInfo rec;
  rec.setPageCount(1);
  EXPECT_FALSE(WriteAreaFile((dir / "no" / "such" / "folder.mwap").string(), *rec.SaveArea(-1)));
}

// A large generated file builds apart from any record, whole, and is filed as LoadArea files it;
// a build told to stop gives nothing at all.
TEST(AreaFile, LargeFilesBuildApartFromTheRecordAndStopWhenCancelled) {
  brisktest::TempDir dir;
  const auto path = dir.path() / "large.mwap";
  ASSERT_TRUE(brisktest::WriteLargeAreaFile(path, 2, 3, 400));
  pugi::xml_document document;
  ASSERT_TRUE(ReadAreaFile(path.string(), document));

  std::atomic<bool> cancel{false};
  CAreaFileAreas areas;
  ASSERT_TRUE(BuildAreaFileAreas(document, -1, 2, &cancel, areas));
  EXPECT_TRUE(areas.isAreaFile);
  ASSERT_EQ(areas.pages.size(), 2u);
  for (const auto& [page, grids] : areas.pages) {
    ASSERT_EQ(grids.size(), 3u) << page;
    for (const auto& g : grids) {
      EXPECT_EQ(g->m_pageNum, page);
      EXPECT_EQ(g->m_lstHoriLines.size(), 200u);
      EXPECT_EQ(g->m_lstVertLines.size(), 200u);
      ASSERT_NE(g->m_pLogicTable, nullptr);
      // 200 evenly spread lines over 500 points: every position distinct, in order.
      EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 200u);
      EXPECT_TRUE(std::is_sorted(g->m_pLogicTable->m_vecRowPos.begin(), g->m_pLogicTable->m_vecRowPos.end()));
      EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 199u);
    }
  }
  // Filed onto a one-page record: the second page is passed over.
  PDFFileInfo record;
  record.setPageCount(1);
  EXPECT_EQ(record.FileAreas(std::move(areas)), 1);
  EXPECT_EQ(record.getGrids(1).size(), 3u);
  EXPECT_FALSE(record.autoDetectTable(1));

  // The same file through LoadArea gives the same areas.
  PDFFileInfo loaded;
  loaded.setPageCount(1);
  ASSERT_TRUE(loaded.LoadArea(-1, document));
  EXPECT_EQ(Describe(loaded, 1), Describe(record, 1));

  cancel = true;
  CAreaFileAreas stopped;
  EXPECT_FALSE(BuildAreaFileAreas(document, -1, 2, &cancel, stopped));
  EXPECT_TRUE(stopped.pages.empty());
}
