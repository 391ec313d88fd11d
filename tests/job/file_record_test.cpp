// The file record: page selections, states, option records, size-text order, and the per-page areas
// with their auto-detect flags.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <vector>

#include "shell/Settings.h"
#include "shell/StringTable.h"
#include "job/PDFFileInfo.h"
#include "layout/RulingLines.h"

using nsPDFData::CGrid;

namespace {

std::vector<int> Expand(const std::string& text, int pages) {
  std::vector<int> out;
  ExpandPageRange(text, pages, out);
  return out;
}

// A table area of the page with row lines at the given offsets from its top (rectangles 1 high) and
// column lines at its two edges, its table built.
CGrid* TableArea(PDFFileInfo& rec, int page, float x, float y, float w, float h, const std::vector<float>& rows) {
  CGrid* g = rec.allocGrid();
  g->m_pageNum = page;
  g->m_layout = {{x, y}, {w, h}};
  for (float r : rows) g->m_lstHoriLines.push_back(nsPDFData::MakeGridLine(x, y + r, w, 1));
  g->m_lstVertLines.push_back(nsPDFData::MakeGridLine(x, y, 1, h));
  g->m_lstVertLines.push_back(nsPDFData::MakeGridLine(x + w, y, 1, h));
  g->m_pTopLine = g->m_lstHoriLines.front();
  g->m_pBottomLine = g->m_lstHoriLines.back();
  g->m_pLeftLine = g->m_lstVertLines.front();
  g->m_pRightLine = g->m_lstVertLines.back();
  rec.rebuildTable(g);
  return g;
}

CGrid* ImageArea(PDFFileInfo& rec, int page) {
  CGrid* g = rec.allocGrid();
  g->m_pageNum = page;
  g->m_gridType = 2;
  g->m_layout = {{10, 10}, {50, 50}};
  return g;
}

}  // namespace

TEST(PageSelection, ValidityTableForFivePages) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},     {"All", true},   {"all", true},    {"ALL", true},   {"1-3,5", true}, {"3-1", true},
      {"2,2", true},  {"5", true},     {"1-5", true},    {"0", false},    {"0-2", false},  {"1,,3", false},
      {",3", false},  {"1,", false},   {"1-2-3", false}, {"6", false},    {"1-6", false},  {"a", false},
      {" 1", false},  {"1, 2", false}, {"N", false},     {"1-N", false},  {"-", false},   {"Alll", false},
      // Numbers that overflow an int must never wrap into the valid range.
      {"4294967297", false}, {"18446744073709551617", false}, {"1-4294967298", false}, {"0000000003", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidPageRange(c.text, 5), c.valid) << '"' << c.text << '"';
}

TEST(PageSelection, ParsePageNumberStretches) {
  EXPECT_EQ(ParsePageNumber("12,34", 0, 2), 12);
  EXPECT_EQ(ParsePageNumber("12,34", 3, 5), 34);
  EXPECT_EQ(ParsePageNumber("12,34", 2, 2), 0);
  EXPECT_EQ(ParsePageNumber("1x", 0, 2), -1);
  EXPECT_EQ(ParsePageNumber("999999999", 0, 9), 999999999);
  EXPECT_EQ(ParsePageNumber("1000000000", 0, 10), -1);
  EXPECT_EQ(ParsePageNumber("99999999999999999999", 0, 20), -1);
}

TEST(PageSelection, ExpansionKeepsOrderAndRepeats) {
  EXPECT_EQ(Expand("", 5), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Expand("aLL", 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Expand("1-3,5", 5), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(Expand("5,1-2", 5), (std::vector<int>{5, 1, 2}));
  EXPECT_EQ(Expand("3-1", 5), (std::vector<int>{1}));
  EXPECT_EQ(Expand("2,2", 5), (std::vector<int>{2, 2}));
  EXPECT_TRUE(Expand("All", 0).empty());
  // An unchecked selection never yields pages beyond the document or a runaway range.
  EXPECT_EQ(Expand("2,9,1-2000000000,x,3", 5), (std::vector<int>{2, 3}));
}

TEST(FileRecord, DefaultsAndAccessors) {
  CMemorySettings settings;
  SetAppSettings(&settings);
  PDFFileInfo a;
  EXPECT_EQ(a.excelOption().m_detectMethod, 2);
  settings.SetInt("Detect Method", 1);
  PDFFileInfo b;
  EXPECT_EQ(b.excelOption().m_detectMethod, 1);
  settings.SetInt("Detect Method", 7);
  PDFFileInfo c;
  EXPECT_EQ(c.excelOption().m_detectMethod, 2);
  SetAppSettings(nullptr);

  EXPECT_EQ(a.stateIndex(), kStateWaiting);
  EXPECT_EQ(a.state(), LoadString("IDS_WAITING"));
  EXPECT_EQ(a.destType(), 1);
  EXPECT_EQ(a.wordOption(), 1);
  EXPECT_EQ(a.convertPages(), "All");
  EXPECT_EQ(a.compressedSize(), "N/A");
  EXPECT_EQ(a.reduction(), "0%");
  EXPECT_TRUE(a.pagesUseTextbox());
  const ImageConvertOption img = a.imageOption();
  EXPECT_EQ(img.m_dpi, 96);
  EXPECT_EQ(img.m_imageFormat, 2);
  EXPECT_EQ(img.m_imageQuality, 100);

  a.setFilePathName("/a/b/report.pdf");
  EXPECT_EQ(a.fileName(), "report.pdf");
  a.setDestFilePathName("/out/report(1).docx");
  EXPECT_EQ(a.destFileName(), "report(1).docx");
  a.setConvertPages("1-2");
  EXPECT_EQ(a.convertPages(), "Part");
  EXPECT_EQ(a.convertRealPages(), "1-2");

  PDFFileInfo empty;
  std::vector<int> pages;
  empty.getConvertPagesIndex(pages);
  EXPECT_TRUE(pages.empty());  // page count 0 with "All"
}

TEST(FileRecord, StateCodesAndTexts) {
  PDFFileInfo r;
  r.setDestFilePathName("/out/x.docx");
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {1, ".docx"}, {2, LoadString("IDS_WAITING")}, {3, LoadString("IDS_SKIPPED")}, {4, LoadString("IDS_SKIPPED")},
      {5, LoadString("IDS_CONVERTING")}, {6, "x.docx"}, {7, LoadString("IDS_FAILED")}, {0, ""}, {9, ""},
  };
  for (const Case& c : cases) {
    r.setStateIndex(c.code);
    EXPECT_EQ(r.stateIndex(), c.code);
    EXPECT_EQ(r.state(), c.text) << c.code;
  }
  EXPECT_NE(LoadString("IDS_FAILED"), "IDS_FAILED");

  // Changing the output kind makes the record waiting again, its text rebuilt; the same kind keeps it.
  r.setStateIndex(6);
  r.setDestType(1);
  EXPECT_EQ(r.stateIndex(), 6);
  r.setDestType(8);
  EXPECT_EQ(r.stateIndex(), 2);
  EXPECT_EQ(r.state(), LoadString("IDS_WAITING"));
  r.setStateIndex(1);
  EXPECT_EQ(r.state(), "");  // the image folder has no extension

  r.setFailReason("wrong password");
  r.setStateIndex(7);
  EXPECT_EQ(r.failReason(), "wrong password");
  r.setStateIndex(5);
  EXPECT_EQ(r.failReason(), "");
}

TEST(FileRecord, OutputFormatsOptionMappingAndSizeOrder) {
  const std::pair<int, const char*> formats[] = {{1, ".docx"}, {2, ".pptx"},  {3, ".xlsx"},    {6, ".epub"}, {8, ""},
                                                 {10, ".doc"}, {11, ".pages"}, {12, ".numbers"}, {13, ".key"}};
  for (const auto& [code, ext] : formats) EXPECT_EQ(GetOutputFormat(code), std::optional<std::string>(ext)) << code;
  EXPECT_FALSE(GetOutputFormat(0).has_value());
  EXPECT_FALSE(GetOutputFormat(4).has_value());

  struct M {
    NumbersOption in;
    bool text, graphics, onePage, number;
  } maps[] = {
      {{true, 0, false, true}, false, false, true, false},
      {{false, 1, true, false}, true, true, false, true},
      {{true, 2, true, true}, true, false, true, true},
  };
  for (const M& m : maps) {
    const NumbersConvertOption o = MakeNumbersConvertOption(m.in);
    EXPECT_TRUE(o.m_bIsConvertTable);
    EXPECT_EQ(o.m_bIsConvertText, m.text);
    EXPECT_EQ(o.m_bIsConvertGrapAndImage, m.graphics);
    EXPECT_EQ(o.m_bIsConvertOnePageInOneSheet, m.onePage);
    EXPECT_EQ(o.m_bIsFormatTxtToNumber, m.number);
    EXPECT_EQ(o.m_bIsFormatTabelCellSpaces, m.number);
  }

  EXPECT_EQ(StringFileSizeSort("2.50 MB", "900 KB"), 1);
  EXPECT_EQ(StringFileSizeSort("900 KB", "2.50 MB"), -1);
  EXPECT_EQ(StringFileSizeSort("12 KB", "4 KB"), 1);
  EXPECT_EQ(StringFileSizeSort("1.00 MB", "1.00 MB"), 0);
  EXPECT_EQ(StringFileSizeSort("1.50 MB", "2.00 MB"), -1);
  EXPECT_EQ(StringFileSizeSort("100 KB", "99 KB"), 1);  // by number, not by text
}

TEST(FileRecord, PageCountGrowsPerPageTablesWithoutTouchingOldPages) {
  PDFFileInfo r;
  r.setPageCount(1);
  r.setPageImageRotation(1, 90);
  ASSERT_TRUE(r.addGrid(TableArea(r, 1, 10, 10, 100, 100, {0, 100})));
  r.setPageCount(12);
  EXPECT_EQ(r.pageImageRotation(1), 90);
  EXPECT_EQ(r.getGrids(1).size(), 1u);
  EXPECT_FALSE(r.autoDetectTable(1));
  for (int p = 2; p <= 12; ++p) {
    EXPECT_EQ(r.pageImageRotation(p), 0);
    EXPECT_TRUE(r.getGrids(p).empty());
    EXPECT_TRUE(r.autoDetectTable(p));
  }
  // Pages the record does not have: no areas, nothing stored, an area for them is refused.
  EXPECT_TRUE(r.getGrids(13).empty());
  r.setPageImageRotation(13, 90);
  EXPECT_EQ(r.pageImageRotation(13), 0);
  CGrid* stray = ImageArea(r, 13);
  EXPECT_FALSE(r.addGrid(stray));
  delete stray;
}

TEST(TableAreas, FlagsFollowTableAreasOnly) {
  PDFFileInfo r;
  r.setPageCount(3);
  EXPECT_TRUE(r.autoDetectTable(2));
  ASSERT_TRUE(r.addGrid(ImageArea(r, 2)));
  EXPECT_TRUE(r.autoDetectTable(2));
  CGrid* t = TableArea(r, 2, 0, 0, 50, 50, {0, 50});
  ASSERT_TRUE(r.addGrid(t));
  EXPECT_FALSE(r.autoDetectTable(2));
  // The page stopped detecting only for that area: without it, it detects again (its image area
  // stays and changes nothing).
  EXPECT_TRUE(r.deleteGrid(t));
  EXPECT_TRUE(r.autoDetectTable(2));
  EXPECT_EQ(r.getGrids(2).size(), 1u);

  ASSERT_TRUE(r.addGrid(TableArea(r, 1, 0, 0, 50, 50, {0, 50})));
  ASSERT_TRUE(r.addGrid(ImageArea(r, 3)));
  EXPECT_EQ(r.clearGrid(0), 1);
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(r.getGrids(p).empty());
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(r.autoDetectTable(p)) << p;
}

// Why a page stopped detecting decides whether deleting its last table area brings detection back:
// areas drawn, copied from another page or loaded from an area file stand for the page's tables
// only while they are there; a layout without tables copied onto the page keeps it off.
TEST(TableAreas, DeletingTheLastAreaRestoresDetectionOnlyWhereAreasEndedIt) {
  PDFFileInfo r;
  r.setPageCount(4);
  CGrid* first = TableArea(r, 1, 0, 0, 50, 50, {0, 50});
  CGrid* second = TableArea(r, 1, 60, 0, 50, 50, {0, 50});
  ASSERT_TRUE(r.addGrid(first));
  ASSERT_TRUE(r.addGrid(second));
  EXPECT_FALSE(r.deleteGrid(first));  // one table area is left
  EXPECT_FALSE(r.autoDetectTable(1));
  EXPECT_TRUE(r.deleteGrid(second));
  EXPECT_TRUE(r.autoDetectTable(1));

  // Copied areas: page 2's table copied onto 1, 3 and 4.
  ASSERT_TRUE(r.addGrid(TableArea(r, 2, 0, 0, 50, 50, {0, 50})));
  r.copyLayout(2);
  for (int p : {1, 3, 4}) {
    ASSERT_EQ(r.getGrids(p).size(), 1u);
    EXPECT_FALSE(r.autoDetectTable(p));
  }
  EXPECT_TRUE(r.deleteGrid(r.getGrids(3).front()));
  EXPECT_TRUE(r.autoDetectTable(3));
  EXPECT_EQ(r.clearGrid(4), 1);
  EXPECT_TRUE(r.autoDetectTable(4));

  // Loaded areas: page 2's areas saved and loaded onto page 4.
  const auto saved = r.SaveArea(2);
  ASSERT_TRUE(r.LoadArea(4, *saved));
  ASSERT_EQ(r.getGrids(4).size(), 1u);
  EXPECT_FALSE(r.autoDetectTable(4));
  EXPECT_TRUE(r.deleteGrid(r.getGrids(4).front()));
  EXPECT_TRUE(r.autoDetectTable(4));

  // A layout without tables (page 3's, now empty) copied onto the others turns them off for good.
  r.copyLayout(3);
  for (int p : {1, 2, 4}) EXPECT_FALSE(r.autoDetectTable(p)) << p;
  ASSERT_TRUE(r.addGrid(TableArea(r, 1, 0, 0, 50, 50, {0, 50})));
  EXPECT_FALSE(r.deleteGrid(r.getGrids(1).front()));
  EXPECT_FALSE(r.autoDetectTable(1));
  EXPECT_EQ(r.clearGrid(0), 0);
  for (int p : {1, 2, 4}) EXPECT_FALSE(r.autoDetectTable(p)) << p;
}

TEST(TableAreas, AddRowToAllKeepsRoomAroundLines) {
  PDFFileInfo r;
  r.setPageCount(2);
  CGrid* big = TableArea(r, 1, 50, 100, 200, 100, {0, 18, 100});
  CGrid* small = TableArea(r, 2, 50, 100, 200, 22, {0, 22});
  ASSERT_TRUE(r.addGrid(big));
  ASSERT_TRUE(r.addGrid(small));
  ASSERT_TRUE(r.addGrid(ImageArea(r, 1)));

  r.addRowToAll(20, 0);  // 20 lies within 3.5 of the line at 18 (18 - 3.5 <= 20 <= 18 + 1 + 3.5)
  EXPECT_EQ(big->m_lstHoriLines.size(), 3u);
  EXPECT_EQ(small->m_lstHoriLines.size(), 2u);  // 22 < 20 + 3.5

  r.addRowToAll(30, 0);
  ASSERT_EQ(big->m_lstHoriLines.size(), 4u);
  std::vector<float> ys;
  for (const auto* l : big->m_lstHoriLines) ys.push_back(l->m_tableLine.m_layout.pos.y);
  EXPECT_EQ(ys, (std::vector<float>{100, 118, 130, 200}));
  ASSERT_NE(big->m_pLogicTable, nullptr);
  EXPECT_EQ(big->m_pLogicTable->m_vecRowPos.size(), 4u);  // rebuilt: three rows

  r.addColumnToAll(100, 0);
  EXPECT_EQ(big->m_lstVertLines.size(), 3u);
  EXPECT_EQ(big->m_pLogicTable->m_vecColPos.size(), 3u);
}

TEST(TableAreas, CopyLayoutReplacesOtherPagesTableAreas) {
  PDFFileInfo r;
  r.setPageCount(3);
  ASSERT_TRUE(r.addGrid(TableArea(r, 1, 0, 0, 40, 40, {0, 40})));
  ASSERT_TRUE(r.addGrid(ImageArea(r, 1)));
  ASSERT_TRUE(r.addGrid(TableArea(r, 2, 10, 20, 100, 60, {0, 30, 60})));
  ASSERT_TRUE(r.addGrid(ImageArea(r, 2)));

  r.copyLayout(2);
  for (int q : {1, 3}) {
    int tables = 0, images = 0;
    for (const CGrid* g : r.getGrids(q)) {
      EXPECT_EQ(g->m_pageNum, q);
      if (g->m_gridType == 1) {
        ++tables;
        EXPECT_EQ(g->m_layout.pos.x, 10);
        EXPECT_EQ(g->m_lstHoriLines.size(), 3u);
        ASSERT_NE(g->m_pLogicTable, nullptr);
        EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 3u);
      } else {
        ++images;
      }
    }
    EXPECT_EQ(tables, 1) << q;
    EXPECT_EQ(images, q == 1 ? 1 : 0) << q;
    EXPECT_FALSE(r.autoDetectTable(q));
  }
  EXPECT_EQ(r.getGrids(2).size(), 2u);
  EXPECT_FALSE(r.autoDetectTable(2));  // it had a table area of its own
}
