// The table editor's reader entry points: page analysis, detection, area division, rebuild and the
// grid operations on behalf of the file record, on generated PDFs and on the corpus's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "Common/BaseData/TableData.h"
#include "layout/ModelHelpers.h"
#include "reader/MuInterface.h"
#include "reader/capture/CaptureContext.h"
#include "support/FakeMeasure.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

std::wstring W(const std::filesystem::path& p) { return p.wstring(); }

// Content stream of a ruled table whose top-left corner is (x, top) in page coordinates (y down on
// a 792-point page): row lines at top + the given offsets, column lines at x + the given offsets,
// and a word in the first two cells.
std::string RuledTable(float x, float top, const std::vector<float>& cols, const std::vector<float>& rows) {
  // The stream is built from sums of page coordinates that are then flipped with 792 - y. With x
  // and top at 100 and the shared offsets, x0 is 100, x1 is 400, y0 is 692 and y1 is 602. Both
  // vectors need at least two entries, because the second word reads cols[1] and rows[1].
  std::ostringstream s;
  s << "0 0 0 RG 1 w\n";
  const float x0 = x + cols.front(), x1 = x + cols.back();
  const float y0 = 792 - (top + rows.front()), y1 = 792 - (top + rows.back());
  for (float r : rows) s << x0 << ' ' << 792 - (top + r) << " m " << x1 << ' ' << 792 - (top + r) << " l S\n";
  for (float c : cols) s << x + c << ' ' << y0 << " m " << x + c << ' ' << y1 << " l S\n";
  // Each word starts 8 points right of its cell's left line, with its baseline 18 below the cell's
  // top line. For the table at (100, 100) that puts A1 at (108, 674) and B2 one row and one column
  // further, at (208, 644).
  s << "BT /F1 10 Tf " << x + cols[0] + 8 << ' ' << 792 - (top + rows[0] + 18) << " Td (A1) Tj ET\n";
  s << "BT /F1 10 Tf " << x + cols[1] + 8 << ' ' << 792 - (top + rows[1] + 18) << " Td (B2) Tj ET\n";
  return s.str();
}

// Four lines each way make 3 x 3 = 9 cells in a box 300 wide and 90 high; the cell counts and area
// sizes in the tests below rest on these numbers.
const std::vector<float> kCols{0, 100, 200, 300}, kRows{0, 30, 60, 90};

// Deletes the page and the grids in its m_vecTableGrids, as the file record does after taking them.
struct PageOwner {
  CTextPage* page = nullptr;
  explicit PageOwner(CTextPage* p) : page(p) {}
  ~PageOwner() {
    // A null page is accepted so that a test can wrap a result first and assert on it afterwards.
    if (!page) return;
    // The grids go first, because the vector that lists them belongs to the page and dies with it.
    for (CGrid* g : page->m_vecTableGrids) CMuInterface::DeleteGrid(g);
    delete page;
  }
};

class TableEditorTest : public ::testing::Test {
 protected:
  void Open(const brisktest::PdfFixture& pdf, int pages) {
    ASSERT_TRUE(pdf.save(m_dir / "t.pdf"));
    // The measuring function is set before the file is opened. Analysed pages carry it on in
    // m_pfnGetWidthOfString, which the analysis test checks.
    m_reader.SetGetWidthOfString(brisktest::FakeGetWidthOfString);
    ASSERT_EQ(m_reader.Open(W(m_dir / "t.pdf"), "", ""), pages);
  }
  // Members are destroyed in reverse order, so the reader goes before the directory that holds the
  // PDF it has open. Keep this order.
  brisktest::TempDir m_dir;
  CMuInterface m_reader;
};

TEST_F(TableEditorTest, DetectTableReturnsTheGridsOfThePageAskedFor) {
  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100, kCols, kRows));
  pdf.page(RuledTable(150, 400, kCols, kRows));
  pdf.page("BT /F1 10 Tf 72 700 Td (No table here) Tj ET");
  Open(pdf, 3);

  // x and y are the table's top-left corner, y down, as given to RuledTable. Page 2 is asked for
  // before page 1, so a result that merely followed the order of the pages would fail.
  struct Case {
    int page;
    float x, y;
  } cases[] = {{2, 150, 400}, {1, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    PageOwner p(m_reader.DetectTable(c.page, true, true));
    ASSERT_NE(p.page, nullptr);
    EXPECT_EQ(p.page->m_nPageNum, c.page);
    // This has to be an ASSERT, since the next line indexes the first grid.
    ASSERT_EQ(p.page->m_vecTableGrids.size(), 1u);
    const CGrid* g = p.page->m_vecTableGrids[0];
    EXPECT_EQ(g->m_pageNum, c.page);
    EXPECT_NEAR(g->m_layout.pos.x, c.x, 1.5);
    EXPECT_NEAR(g->m_layout.pos.y, c.y, 1.5);
    ASSERT_TRUE(g->m_pLogicTable);
    EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells.size(), 9u);
    EXPECT_EQ(g->m_pLogicTable->m_vecLogicCells[0]->m_pContent, nullptr);  // cells are not filled
  }
  // A page without a table still gives a page object, with an empty grid list; null is the answer
  // for a page that cannot be had, as the next test shows.
  PageOwner none(m_reader.DetectTable(3, false, false));
  ASSERT_NE(none.page, nullptr);
  EXPECT_TRUE(none.page->m_vecTableGrids.empty());
}

TEST_F(TableEditorTest, PagesOutsideTheDocumentGiveNullAndTheReaderStaysUsable) {
  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100, kCols, kRows));
  Open(pdf, 1);
  // Page numbers start at 1. The three calls try the value just below the range, the one just
  // above it for a one-page file, and a negative one.
  EXPECT_EQ(m_reader.AnalyzeTablePage(0), nullptr);
  EXPECT_EQ(m_reader.DetectTable(2, false, false), nullptr);
  EXPECT_EQ(m_reader.AnalyzeTablePage(-3), nullptr);
  PageOwner p(m_reader.DetectTable(1, false, false));
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.page->m_vecTableGrids.size(), 1u);

  CMuInterface closed;  // never opened
  EXPECT_EQ(closed.AnalyzeTablePage(1), nullptr);
}

TEST_F(TableEditorTest, AnalysisKeepsEveryPathAndSetsUnderlinesButNoHighlights) {
  brisktest::PdfFixture pdf;
  std::string content = RuledTable(100, 100, kCols, kRows);
  // The line runs 1.5 points below the baseline at 500, from the start of the word at x 100 to
  // 148.
  content += "BT /F1 10 Tf 100 500 Td (underlined) Tj ET 0 0 0 RG 0.7 w 100 498.5 m 148 498.5 l S\n";
  // The box is painted before its word and spans 445 to 459 around the baseline at 448. The fill
  // colour goes back to black in between, or the word would be yellow on yellow.
  content += "1 1 0 rg 100 445 60 14 re f 0 0 0 rg BT /F1 10 Tf 102 448 Td (marked) Tj ET\n";
  pdf.page(content);
  Open(pdf, 1);
  PageOwner p(m_reader.AnalyzeTablePage(1));
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.page->m_nPageNum, 1);
  EXPECT_FLOAT_EQ(p.page->m_layout.siz.sx, 612);
  EXPECT_FLOAT_EQ(p.page->m_layout.siz.sy, 792);
  EXPECT_EQ(p.page->m_pfnGetWidthOfString, brisktest::FakeGetWidthOfString);
  EXPECT_TRUE(p.page->m_vecTableGrids.empty());

  // The two flags work differently: underlined takes the word's own flag, while marked only
  // records that the word was found, so that the highlight check inside the loop is known to have
  // run.
  bool underlined = false, marked = false;
  for (CTextBase* f : p.page->m_lstObjects)
    for (CTextBase* b : static_cast<CTextLine*>(f)->m_lstChildren)
      for (CTextBase* l : static_cast<CTextLine*>(b)->m_lstChildren)
        for (CTextBase* w : static_cast<CTextLine*>(l)->m_lstWords) {
          auto* word = static_cast<CTextWord*>(w);
          if (word->m_strText == L"underlined") underlined = word->m_bUnderline;
          if (word->m_strText == L"marked") {
            marked = true;
            EXPECT_FALSE(word->m_bHighlight);
          }
        }
  EXPECT_TRUE(underlined);
  EXPECT_TRUE(marked);

  // Every drawing stays on the page: the 8 table lines, the underline (marked as used by the
  // decoration pass, not removed) and the yellow box. The area analysis divides the table from the
  // lines without marking any of them.
  auto consumedFlags = [&p] {
    // Path flags and the flags of their lines go into one flat list in page order, so comparing
    // two lists shows a change in any single drawing.
    std::vector<bool> out;
    for (const CPathObject* path : p.page->m_vecPaths) {
      out.push_back(path->m_bConsumed);
      // A line object also counts as used when it has others in m_lstCovered, even if its own flag
      // is unset.
      for (const CLineObject* s : path->m_vecLines) out.push_back(s->m_bConsumed || !s->m_lstCovered.empty());
    }
    return out;
  };
  ASSERT_EQ(p.page->m_vecPaths.size(), 10u);
  const std::vector<bool> before = consumedFlags();
  EXPECT_EQ(std::count(before.begin(), before.end(), true), 1);  // the underline
  std::unique_ptr<CGrid> area(CMuInterface::AllocGrid());
  // The layout is the input of the division: position, then size. This one spans x 100 to 400 and
  // y 100 to 190, exactly the ruled table.
  area->m_layout = {{100, 100}, {300, 90}};
  CMuInterface::DetectTableArea(p.page, area.get(), false, false);
  ASSERT_TRUE(area->m_pLogicTable);
  EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells.size(), 9u);
  EXPECT_EQ(p.page->m_vecPaths.size(), 10u);
  EXPECT_EQ(consumedFlags(), before);
}

TEST_F(TableEditorTest, BaseOnDataDividesAnUnruledAreaOfThePage) {
  brisktest::PdfFixture pdf;
  std::ostringstream s;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      s << "BT /F1 10 Tf " << 110 + 150 * c << ' ' << 792 - (120 + 30 * r) << " Td (cell" << r << c << ") Tj ET\n";
  pdf.page(s.str());
  Open(pdf, 1);
  PageOwner p(m_reader.AnalyzeTablePage(1));
  ASSERT_NE(p.page, nullptr);
  struct Case {
    bool byData, minimum;
    // These count lines, borders included, not cells. 2 x 2 lines are one undivided cell; 4 x 3
    // lines are 3 x 2 = 6 cells, one for each text drawn.
    size_t rows, cols;
  } cases[] = {{false, false, 2, 2}, {true, false, 4, 3}, {false, true, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byData << c.minimum);
    // Each mode gets a new grid but shares the one analysed page, so a division must not spoil the
    // page for the next.
    std::unique_ptr<CGrid> area(CMuInterface::AllocGrid());
    area->m_layout = {{100, 100}, {300, 90}};
    CMuInterface::DetectTableArea(p.page, area.get(), c.byData, c.minimum);
    ASSERT_TRUE(area->m_pLogicTable);
    const auto& rows = area->m_pLogicTable->m_vecRowPos;
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(area->m_pLogicTable->m_vecColPos.size(), c.cols);
    EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells.size(), (c.rows - 1) * (c.cols - 1));
    // Row lines fall in the gaps between the text rows (baselines at 120, 150, 180).
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
      EXPECT_GT(rows[i], 120 + 30 * (i - 1));
      EXPECT_LT(rows[i], 150 + 30 * (i - 1) - 7);
    }
  }
  CMuInterface::DetectTableArea(nullptr, nullptr, true, false);  // nothing to do
}

TEST_F(TableEditorTest, EditingThroughTheReaderMergesSplitsAndRefusesBorders) {
  // The grid operations need no open reader.
  CGrid* fresh = CMuInterface::AllocGrid();
  EXPECT_EQ(fresh->m_pageNum, -1);
  EXPECT_EQ(fresh->m_gridType, 1);
  EXPECT_FALSE(fresh->m_bFromTable);
  EXPECT_EQ(fresh->m_pLogicTable, nullptr);
  CMuInterface::AddGridLine(fresh, 0, 10, 100, 1);  // the table was never built: nothing happens
  EXPECT_TRUE(fresh->m_lstHoriLines.empty());
  CMuInterface::DeleteGrid(fresh);
  CMuInterface::DeleteGrid(nullptr);
  EXPECT_EQ(CMuInterface::GetHorilizeRowPos(nullptr, 0, 0), -1);

  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100, kCols, kRows));
  Open(pdf, 1);
  PageOwner p(m_reader.AnalyzeTablePage(1));
  ASSERT_NE(p.page, nullptr);
  CGrid* area = CMuInterface::AllocGrid();
  area->m_layout = {{100, 100}, {300, 90}};
  // A new grid has page number -1, so the caller sets the page itself.
  area->m_pageNum = 1;
  CMuInterface::DetectTableArea(p.page, area, false, false);
  ASSERT_TRUE(area->m_pLogicTable);
  ASSERT_EQ(area->m_pLogicTable->m_vecRowPos.size(), 4u);

  const float rowLine = area->m_pLogicTable->m_vecRowPos[1];
  EXPECT_EQ(CMuInterface::GetHorilizeRowPos(area, 150, rowLine + 3.9f), 1);
  EXPECT_EQ(CMuInterface::GetHorilizeRowPos(area, 150, rowLine + 4.0f), -1);
  EXPECT_EQ(CMuInterface::GetHorilizeRowPos(area, 150, area->m_pLogicTable->m_vecRowPos[0]), -1);

  // Both calls name border lines and must leave the grid as it is, so four lines remain each way.
  CMuInterface::DeleteGridLine(area, area->m_pBottomLine);
  CMuInterface::DeleteGridLine(area, area->m_pLeftLine);
  EXPECT_EQ(area->m_lstHoriLines.size(), 4u);
  EXPECT_EQ(area->m_lstVertLines.size(), 4u);

  CSelectedCellInfo info;
  // The rectangle starts in the first cell and ends beyond the lines at x 200 and y 130, so it
  // touches 2 x 2 cells.
  info.m_ptStart = {150, 115};
  info.m_ptEnd = {250, 145};
  info.m_pGrid = area;
  CMuInterface::GetSelectedCells(area, &info);
  ASSERT_EQ(info.m_vecLogicCells.size(), 4u);
  CMuInterface::MergeSelectedCells(area, &info);
  // The cell list is checked only after a rebuild. Four cells became one: 9 - 4 + 1 = 6. The
  // merged cell ends at row 2 and column 2, counted from 1.
  CMuInterface::RebuildTable(area);
  ASSERT_EQ(area->m_pLogicTable->m_vecLogicCells.size(), 6u);
  EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells[0]->m_endUnitCell.m_iRowNum, 2);
  EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells[0]->m_endUnitCell.m_iColNum, 2);

  // Copies for the same page keep the lines; a copy for another page also keeps the table.
  std::unique_ptr<CGrid> copy(CMuInterface::CopyGrid(area));
  std::unique_ptr<CGrid> moved(CMuInterface::CopyGridToPage(area, 5));
  EXPECT_EQ(copy->m_pLogicTable, nullptr);
  EXPECT_EQ(copy->m_lstHoriLines.size(), area->m_lstHoriLines.size());
  EXPECT_EQ(moved->m_pageNum, 5);
  ASSERT_TRUE(moved->m_pLogicTable);
  EXPECT_EQ(moved->m_pLogicTable->m_vecLogicCells.size(), 6u);
  EXPECT_EQ(CMuInterface::CopyGrid(nullptr), nullptr);

  // Start and end are the same point, which is enough to select the merged cell under it.
  // Splitting that cell brings back all nine.
  info.m_ptStart = {150, 115};
  info.m_ptEnd = {150, 115};
  CMuInterface::GetSelectedCells(area, &info);
  CMuInterface::SplitSelectedCells(area, &info);
  CMuInterface::RebuildTable(area);
  EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells.size(), 9u);

  // One rebuild serves both removals: 3 x 3 cells less a row and a column leave 2 x 2 = 4.
  CMuInterface::RemoveRow(area, 1);
  CMuInterface::RemoveColumn(area, 2);
  CMuInterface::RebuildTable(area);
  EXPECT_EQ(area->m_pLogicTable->m_vecLogicCells.size(), 4u);
  // The area was allocated by the test and is not in the page's grid list, so PageOwner does not
  // delete it.
  CMuInterface::DeleteGrid(area);
}

TEST_F(TableEditorTest, AnalysisWaitsForTheCaptureLock) {
  brisktest::PdfFixture pdf;
  pdf.page(RuledTable(100, 100, kCols, kRows));
  Open(pdf, 1);
  // The flag is atomic because it is read while the worker may still run; the plain result pointer
  // is read only after the join.
  std::atomic<bool> done{false};
  CTextPage* result = nullptr;
  std::thread worker;
  {
    nsPDFCapture::CCaptureLock held;  // a page conversion or picture render in progress
    worker = std::thread([&] {
      result = m_reader.DetectTable(1, false, false);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
  }
  // The join stands outside the block so that the lock is released first; joining while holding it
  // would wait forever for a worker that waits for the lock.
  worker.join();
  EXPECT_TRUE(done.load());
  PageOwner p(result);
  ASSERT_NE(p.page, nullptr);
  EXPECT_EQ(p.page->m_vecTableGrids.size(), 1u);
}

// Detection, the three divisions, the rebuild and a merge on every page of the corpus's tables.
TEST(TableEditorCorpus, EveryPageOfTheTablesFolder) {
  const std::filesystem::path dir = brisktest::CorpusDir() / "tables";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes each run visit the files alike.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  size_t pagesRun = 0, tables = 0, divided = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    CMuInterface reader;
    reader.SetGetWidthOfString(brisktest::FakeGetWidthOfString);
    int pages = reader.Open(W(file), "", "");
    // On -4 the reader is closed and the file opened again with the two passwords; any result
    // still negative after that fails the test.
    if (pages == -4) {
      reader.Close();
      pages = reader.Open(W(file), "userpass", "ownerpass");
    }
    ASSERT_GE(pages, 0);
    for (int n = 1; n <= pages; ++n) {
      SCOPED_TRACE(n);
      PageOwner detected(reader.DetectTable(n, false, false));
      ASSERT_NE(detected.page, nullptr);
      ++pagesRun;
      std::vector<CLayout> areas{detected.page->m_layout};
      // The first area is the page less a margin of 20 on each side, so a 612 x 792 page gives 572
      // x 752. The layouts of the detected tables follow it as copies.
      areas.front().pos = {20, 20};
      areas.front().siz.sx -= 40;
      areas.front().siz.sy -= 40;
      for (const CGrid* g : detected.page->m_vecTableGrids) {
        EXPECT_EQ(g->m_pageNum, n);
        areas.push_back(g->m_layout);
        ++tables;
      }
      PageOwner analysed(reader.AnalyzeTablePage(n));
      ASSERT_NE(analysed.page, nullptr);
      for (const CLayout& r : areas)
        for (int mode = 0; mode < 3; ++mode) {
          std::unique_ptr<CGrid> area(CMuInterface::AllocGrid());
          area->m_layout = r;
          // Mode 0 sets neither flag, mode 1 the first and mode 2 the second; the two are not
          // combined.
          CMuInterface::DetectTableArea(analysed.page, area.get(), mode == 1, mode == 2);
          // An area that yields no table is a valid outcome here; it is just not counted.
          if (!area->m_pLogicTable) continue;
          ++divided;
          CSelectedCellInfo info;
          // The selection runs from a quarter to half of the area each way, so it scales with
          // areas of any size.
          info.m_ptStart = {r.pos.x + r.siz.sx / 4, r.pos.y + r.siz.sy / 4};
          info.m_ptEnd = {r.pos.x + r.siz.sx / 2, r.pos.y + r.siz.sy / 2};
          CMuInterface::GetSelectedCells(area.get(), &info);
          CMuInterface::MergeSelectedCells(area.get(), &info);
          CMuInterface::RebuildTable(area.get());
          ASSERT_TRUE(area->m_pLogicTable);
          CMuInterface::SplitSelectedCells(area.get(), &info);
          CMuInterface::RebuildTable(area.get());
        }
    }
  }
  EXPECT_GT(pagesRun, 30u);
  EXPECT_GT(tables, 5u);
  // The full-page area adds at most three divisions per page, so this total can be passed only if
  // areas of detected tables were divided too.
  EXPECT_GT(divided, 3 * pagesRun);
}

}  // namespace
