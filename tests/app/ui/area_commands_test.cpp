// The converter screen's table detection and area file commands, driven through the calls the
// preview makes: detection over all pages behind the progress sheet (progress lines, cancel, a run
// let go while its worker still reads), detection on one page, analysis of drawn areas, the
// auto-detection switch, and area files saved from one file and loaded onto another.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/ui/ConverterFixture.h"
#include "job/PDFFileInfo.h"
#include "support/AreaFileFixture.h"

namespace fs = std::filesystem;
using apptest::ConverterFixture;
using apptest::RuledTable;
using nsPDFData::CGrid;

namespace {

// Holds the detection worker before each page until the test lets that page go (or the sheet is
// cancelled, so that a screen letting the run go never waits for the test).
class PageGate {
 public:
  void install(TableDetectWndCtrl& sheet) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = 0;
    }
    sheet.setPageStartHook([this, &sheet](int page) {
      ++m_started;
      std::unique_lock<std::mutex> lock(m_mutex);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (m_open < page && !sheet.isCancelled() && std::chrono::steady_clock::now() < until)
        m_cv.wait_for(lock, std::chrono::milliseconds(10));
    });
  }
  // How many pages the worker has begun (of every sheet so far).
  int started() const { return m_started.load(); }
  void openUpTo(int page) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open = page;
    }
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_open = 0;
  std::atomic<int> m_started{0};
};

class AreaCommands : public ConverterFixture {
 protected:
  // The only alert shown is the preview's notice that grid edits are not honoured; it is closed.
  void ExpectOnlyGridNotice() {
    const auto alerts = VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], screen->preview()->cannotModifyNotice());
    CloseAlerts();
    Settle();
  }
  void TearDown() override {
    gate.openUpTo(1 << 30);
    ConverterFixture::TearDown();
  }

  // A file of `pages` pages, each with the ruled table at (100, 100 + 20 * page), listed and selected.
  PDFFileInfo* AddTables(const std::string& name, int pages) {
    brisktest::PdfFixture pdf;
    for (int p = 1; p <= pages; ++p) pdf.page(RuledTable(100, 100 + 20.f * p, 0));
    const fs::path path = dir / name;
    EXPECT_TRUE(pdf.save(path));
    screen->addFiles({QString::fromStdString(path.string())}, -1);
    Settle();
    PDFFileInfo* item = screen->selectedFileInfo();
    EXPECT_NE(item, nullptr);
    if (item) {
      EXPECT_EQ(item->pageCount(), pages);
    }
    return item;
  }

  static CGrid* Area(PDFFileInfo& item, int page, int type, float x, float y) {
    CGrid* g = item.allocGrid();
    g->m_pageNum = page;
    g->m_gridType = type;
    g->m_layout = {{x, y}, {40, 30}};
    EXPECT_TRUE(item.addGrid(g));
    return g;
  }

  // Whether the page's areas are exactly: the detected ruled table of that page (plus `kept`).
  static void ExpectDetected(PDFFileInfo& item, int page, const CGrid* kept = nullptr) {
    int tables = 0;
    for (const CGrid* g : item.getGrids(page)) {
      if (g == kept) continue;
      ++tables;
      EXPECT_EQ(g->m_gridType, 1) << "page " << page;
      EXPECT_NEAR(g->m_layout.pos.x, 100, 2) << "page " << page;
      EXPECT_NEAR(g->m_layout.pos.y, 100 + 20 * page, 2) << "page " << page;
      ASSERT_NE(g->m_pLogicTable, nullptr);
      EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 4u);
    }
    EXPECT_EQ(tables, 1) << "page " << page;
    if (kept) {
      EXPECT_NE(std::find(item.getGrids(page).begin(), item.getGrids(page).end(), kept), item.getGrids(page).end());
    }
    EXPECT_FALSE(item.autoDetectTable(page)) << "page " << page;
  }

  // Waits until the sheet's line reads `text` (the worker is then held before that page).
  ::testing::AssertionResult LineReads(const QString& text) {
    TableDetectWndCtrl* sheet = screen->tableDetectWndCtrl();
    if (!sheet) return ::testing::AssertionFailure() << "no detection sheet";
    // The preview keeps drawing the file's areas meanwhile.
    const auto reads = [&] {
      screen->preview()->viewport()->repaint();
      return sheet->progressLine()->text() == text;
    };
    if (!QTest::qWaitFor(reads, 30000))
      return ::testing::AssertionFailure() << "the line reads \"" << sheet->progressLine()->text().toStdString()
                                           << "\", not \"" << text.toStdString() << '"';
    return ::testing::AssertionSuccess();
  }
  bool SheetCloses() {
    return QTest::qWaitFor([&] { return screen->tableDetectWndCtrl() == nullptr; }, 60000);
  }
  // The area file's loading sheet has gone (its worker ended and the result was filed).
  bool AreaLoadEnds() {
    return QTest::qWaitFor([&] { return screen->areaFileLoadSheet() == nullptr; }, 60000);
  }
  void HoldPages() {
    screen->setDetectStartedHook([this](TableDetectWndCtrl& sheet) { gate.install(sheet); });
  }

  PageGate gate;
};

}  // namespace

TEST_F(AreaCommands, DetectingAllPagesShowsEachPageInTurnAndKeepsImageAreas) {
  Open(1);
  PDFFileInfo* item = AddTables("three.pdf", 3);
  ASSERT_NE(item, nullptr);
  CGrid* image = Area(*item, 2, 2, 450, 600);
  Area(*item, 2, 1, 450, 700);  // a table area of its own: replaced
  HoldPages();
  QSignalSpy notice(screen->preview(), &BriskPDFView::cannotModifyTableGrid);

  screen->clickDetectTableAllPages();
  TableDetectWndCtrl* sheet = screen->tableDetectWndCtrl();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->parentWidget(), screen->window());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->cancelButton()->text(), "Cancel");
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(LineReads(QString("Detecting tables on page %1 of 3...").arg(page)));
    gate.openUpTo(page);
  }
  ASSERT_TRUE(SheetCloses());
  for (int page = 1; page <= 3; ++page) ExpectDetected(*item, page, page == 2 ? image : nullptr);
  EXPECT_EQ(item->getGrids(2).front(), image);
  // Word honours grid edits: no notice.
  EXPECT_EQ(notice.count(), 0);

  // A second command may follow at once; while a sheet is up, no other starts.
  screen->clickDetectTableAllPages();
  ASSERT_NE(screen->tableDetectWndCtrl(), nullptr);
  TableDetectWndCtrl* second = screen->tableDetectWndCtrl();
  screen->clickAnalyzeTableAllAuto();
  EXPECT_EQ(screen->tableDetectWndCtrl(), second);
  gate.openUpTo(3);
  ASSERT_TRUE(SheetCloses());
}

TEST_F(AreaCommands, CancelDuringPageTwoOfTenKeepsTheLaterPages) {
  Open(3);
  PDFFileInfo* item = AddTables("ten.pdf", 10);
  ASSERT_NE(item, nullptr);
  // Odd pages hold a table area of their own; even pages hold none and still detect by themselves.
  std::vector<CGrid*> marks(11, nullptr);
  for (int page = 1; page <= 10; page += 2) marks[page] = Area(*item, page, 1, 450, 700);
  HoldPages();

  screen->clickDetectTableAllPages();
  TableDetectWndCtrl* sheet = screen->tableDetectWndCtrl();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(LineReads("Detecting tables on page 1 of 10..."));
  gate.openUpTo(1);
  ASSERT_TRUE(LineReads("Detecting tables on page 2 of 10..."));
  QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->progressLine()->text(), "Cancelling...");
  EXPECT_TRUE(sheet->isCancelled());
  ASSERT_TRUE(SheetCloses());

  ExpectDetected(*item, 1);
  ExpectDetected(*item, 2);  // the page under way finished
  for (int page = 3; page <= 10; ++page) {
    const std::list<CGrid*>& grids = item->getGrids(page);
    if (marks[page]) {
      ASSERT_EQ(grids.size(), 1u) << page;
      EXPECT_EQ(grids.front(), marks[page]) << page;
      EXPECT_FALSE(item->autoDetectTable(page)) << page;
    } else {
      EXPECT_TRUE(grids.empty()) << page;
      EXPECT_TRUE(item->autoDetectTable(page)) << page;
    }
  }
}

TEST_F(AreaCommands, ARunLetGoWhileItsWorkerReadsChangesNothingAfterwards) {
  Open(3);
  PDFFileInfo* item = AddTables("two.pdf", 2);
  ASSERT_NE(item, nullptr);
  CGrid* mark = Area(*item, 1, 1, 450, 700);
  HoldPages();
  screen->clickDetectTableAllPages();
  ASSERT_TRUE(LineReads("Detecting tables on page 1 of 2..."));
  // Leaving the screen stops the run while page 1 is being read; its result arrives later.
  screen->releaseView();
  EXPECT_EQ(screen->tableDetectWndCtrl(), nullptr);
  Settle();
  QTest::qWait(50);
  Settle();
  ASSERT_EQ(item->getGrids(1).size(), 1u);
  EXPECT_EQ(item->getGrids(1).front(), mark);
  EXPECT_TRUE(item->getGrids(2).empty());
  EXPECT_TRUE(item->autoDetectTable(2));
}

TEST_F(AreaCommands, ClosingTheWindowMidRunStopsTheWorkerFirst) {
  Open(1);
  ASSERT_NE(AddTables("closing.pdf", 3), nullptr);
  HoldPages();
  screen->clickDetectTableAllPages();
  ASSERT_TRUE(LineReads("Detecting tables on page 1 of 3..."));
  // The sheet, the screen and the records go while page 1 is held: the worker is stopped and
  // waited for before them, and never starts page 2.
  window.reset();
  EXPECT_EQ(gate.started(), 1);
}

TEST_F(AreaCommands, OnePageAndAreaAnalysisRunAtOnceAndTheSwitchIsThePerFileOne) {
  Open(3);
  PDFFileInfo* item = AddTables("pair.pdf", 3);
  ASSERT_NE(item, nullptr);
  QSignalSpy notice(screen->preview(), &BriskPDFView::cannotModifyTableGrid);

  // One page: no sheet, only that page changes.
  screen->clickDetectTableCurrentPage(2);
  EXPECT_EQ(screen->tableDetectWndCtrl(), nullptr);
  ExpectDetected(*item, 2);
  EXPECT_TRUE(item->getGrids(1).empty());
  EXPECT_TRUE(item->autoDetectTable(1));
  screen->clickDetectTableCurrentPage(0);
  screen->clickDetectTableCurrentPage(4);

  // Analysing every area: the drawn table area of page 1 gets the table's lines; a page with only
  // an image area stays as it was.
  CGrid* image = Area(*item, 3, 2, 450, 600);
  HoldPages();
  for (auto command : {&PDFConverterView::clickAnalyzeTableAllAuto, &PDFConverterView::clickAnalyzeTableAllByData,
                       &PDFConverterView::clickAnalyzeTableAllMinimunDivide}) {
    screen->clearGrid(1);
    CGrid* drawn = item->allocGrid();
    drawn->m_pageNum = 1;
    drawn->m_layout = {{95, 115}, {310, 100}};
    ASSERT_TRUE(item->addGrid(drawn));
    (screen->*command)();
    ASSERT_NE(screen->tableDetectWndCtrl(), nullptr);
    ASSERT_TRUE(LineReads("Analysing table areas on page 1 of 3..."));
    gate.openUpTo(3);
    ASSERT_TRUE(SheetCloses());
    ASSERT_EQ(item->getGrids(1).front(), drawn);
    EXPECT_GE(drawn->m_lstHoriLines.size(), 4u);
    EXPECT_GE(drawn->m_lstVertLines.size(), 4u);
    ASSERT_NE(drawn->m_pLogicTable, nullptr);
    EXPECT_GE(drawn->m_pLogicTable->m_vecColPos.size(), 4u);
    ASSERT_EQ(item->getGrids(3).size(), 1u);
    EXPECT_EQ(item->getGrids(3).front(), image);
    EXPECT_TRUE(item->autoDetectTable(3));
  }
  EXPECT_EQ(notice.count(), 0) << "analysing areas gives no notice";

  // The Excel sheet detects by data at first, so the conversion does not honour the grids:
  // detecting all pages ends with the preview's notice.
  EXPECT_FALSE(screen->preview()->canModifyTableGrid());
  screen->clickDetectTableAllPages();
  gate.openUpTo(3);
  ASSERT_TRUE(SheetCloses());
  EXPECT_EQ(notice.count(), 1);

  // The switch of the selected file.
  EXPECT_TRUE(screen->enableAutoDetection());
  screen->clickDisableAutoDetect();
  EXPECT_FALSE(item->enableAutoDetect());
  EXPECT_FALSE(screen->enableAutoDetection());
  screen->clickEnableAutoDetect();
  EXPECT_TRUE(item->enableAutoDetect());
}

// Detection that finds nothing says so in the preview's status line, for one page and for the
// whole file; one that finds a table puts the line away, and so does turning to another page.
TEST_F(AreaCommands, DetectionThatFindsNoTableSaysSo) {
  Open(1);
  brisktest::PdfFixture pdf;
  pdf.page("BT /F1 12 Tf 72 700 Td (Only a line of text) Tj ET");
  pdf.page(RuledTable(100, 100, 0));
  const fs::path mixed = dir / "mixed.pdf";
  ASSERT_TRUE(pdf.save(mixed));
  screen->addFiles({QString::fromStdString(mixed.string()), Pdf("plain.pdf", 3)}, -1);
  Settle();
  ASSERT_EQ(screen->fileCount(), 2);
  screen->selectRow(0);
  Settle();
  QLabel* status = screen->previewStatus();
  EXPECT_FALSE(status->isVisible());

  // Key 6 on the text page: nothing found, and the line names the page.
  screen->preview()->setFocus();
  QTest::keyClick(screen->preview(), Qt::Key_6);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), "No table was found on page 1.");
  const QRect inPreview = screen->preview()->geometry();
  EXPECT_TRUE(inPreview.contains(status->geometry())) << "the line lies over the preview";
  // Another page puts it away; the table page's detection finds its table and says nothing.
  screen->preview()->goToPage(1);
  Settle();
  EXPECT_FALSE(status->isVisible());
  QTest::keyClick(screen->preview(), Qt::Key_6);
  EXPECT_EQ(screen->selectedFileInfo()->getGrids(2).size(), 1u);
  EXPECT_FALSE(status->isVisible());

  // All pages of a file with a table: no line. Of a file without one: the file-wide line.
  screen->clickDetectTableAllPages();
  ASSERT_TRUE(SheetCloses());
  EXPECT_FALSE(status->isVisible());
  screen->selectRow(1);
  Settle();
  screen->clickDetectTableAllPages();
  ASSERT_TRUE(SheetCloses());
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), "No table was found on any page of this file.");
  // A click on the line puts it away.
  QTest::mouseClick(status, Qt::LeftButton);
  EXPECT_FALSE(status->isVisible());

  // A cancelled run says nothing about what it did not read.
  HoldPages();
  screen->clickDetectTableAllPages();
  ASSERT_NE(screen->tableDetectWndCtrl(), nullptr);
  screen->tableDetectWndCtrl()->cancelButton()->click();
  gate.openUpTo(3);
  ASSERT_TRUE(SheetCloses());
  EXPECT_FALSE(status->isVisible());
}

TEST_F(AreaCommands, NothingRunsWithoutAnUnlockedSelection) {
  Open(3);
  screen->clickDetectTableAllPages();
  screen->clickSaveAllArea();
  screen->clickLoadAllArea();
  screen->clickDetectTableCurrentPage(1);
  EXPECT_EQ(screen->tableDetectWndCtrl(), nullptr);

  screen->addFiles({Pdf("locked.pdf", 2, "user", "owner")}, -1);
  Settle();
  CloseAlerts();
  PDFFileInfo* item = screen->selectedFileInfo();
  ASSERT_NE(item, nullptr);
  screen->clickDetectTableAllPages();
  screen->clickAnalyzeTableAllByData();
  screen->clickSaveSingleArea(1);
  screen->clickLoadSingleArea(1);
  screen->clickDisableAutoDetect();
  EXPECT_EQ(screen->tableDetectWndCtrl(), nullptr);
  EXPECT_EQ(chooser.saveRequests, 0);
  EXPECT_EQ(chooser.fileRequests, 0);
  EXPECT_TRUE(item->enableAutoDetect());
}

TEST_F(AreaCommands, AreasOfPageThreeSavedAndLoadedOntoPageOneOfAnotherFile) {
  Open(3);
  PDFFileInfo* a = AddTables("Report.pdf", 3);
  ASSERT_NE(a, nullptr);
  screen->clickDetectTableCurrentPage(3);
  Area(*a, 3, 2, 450, 600);
  Area(*a, 1, 2, 10, 10);  // another page: not saved

  screen->clickSaveSingleArea(3);
  ASSERT_TRUE(chooser.pendingSave);
  EXPECT_EQ(chooser.lastProposedName, "Report");
  EXPECT_EQ(chooser.lastExtensions, QStringList{"mwsp"});
  chooser.answerSave(QString::fromStdString((dir / "page3").string()));
  const fs::path saved = dir / "page3.mwsp";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_TRUE(VisibleAlerts().empty());

  PDFFileInfo* b = AddTables("other.pdf", 2);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  CGrid* untouched = Area(*b, 2, 2, 20, 20);
  screen->clickLoadSingleArea(1);
  EXPECT_EQ(chooser.lastExtensions, QStringList{"mwsp"});
  chooser.answerFiles({QString::fromStdString(saved.string())});
  ASSERT_TRUE(AreaLoadEnds());
  Settle();
  // Detection by data does not honour grid edits: the notice follows the load, and nothing else.
  ExpectOnlyGridNotice();

  // Page 1 of the other file holds page 3's areas, in order, moved to its page.
  const std::list<CGrid*>& from = a->getGrids(3);
  const std::list<CGrid*>& to = b->getGrids(1);
  ASSERT_EQ(to.size(), from.size());
  for (auto f = from.begin(), t = to.begin(); f != from.end(); ++f, ++t) {
    EXPECT_EQ((*t)->m_pageNum, 1);
    EXPECT_EQ((*t)->m_gridType, (*f)->m_gridType);
    EXPECT_NEAR((*t)->m_layout.pos.x, (*f)->m_layout.pos.x, 0.01);
    EXPECT_NEAR((*t)->m_layout.pos.y, (*f)->m_layout.pos.y, 0.01);
    EXPECT_EQ((*t)->m_lstHoriLines.size(), (*f)->m_lstHoriLines.size());
  }
  EXPECT_FALSE(b->autoDetectTable(1));
  ASSERT_EQ(b->getGrids(2).size(), 1u);
  EXPECT_EQ(b->getGrids(2).front(), untouched);
  EXPECT_TRUE(b->autoDetectTable(2));

  // Files that are not area files load nothing and say so.
  const fs::path notXml = dir / "broken.mwsp";
  std::ofstream(notXml) << "<root><Page1><Grid1>";
  const fs::path otherKind = dir / "svg.mwsp";
  std::ofstream(otherKind) << "<svg><Page1><Grid1><Type>1</Type><Layout>1,1,1,1</Layout></Grid1></Page1></svg>";
  const fs::path hostile = dir / "hostile.mwsp";
  std::ofstream(hostile) << "<root><Page1><Grid1><Type>0</Type><Layout>1e30,nan,-5,7</Layout></Grid1></Page1></root>";
  for (const fs::path& bad : {notXml, otherKind, hostile, dir / "missing.mwsp"}) {
    screen->clickLoadSingleArea(1);
    chooser.answerFiles({QString::fromStdString(bad.string())});
    ASSERT_TRUE(AreaLoadEnds());
    Settle();
    const auto alerts = VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u) << bad;
    EXPECT_TRUE(alerts[0]->informativeText().contains("No areas were changed")) << alerts[0]->informativeText().toStdString();
    CloseAlerts();
    EXPECT_EQ(b->getGrids(1).size(), from.size()) << bad;
  }
}

// A large area file is read and built on a worker behind the loading sheet: the window goes on
// handling events meanwhile, area commands wait, Cancel changes nothing, and a load let run files
// every area.
TEST_F(AreaCommands, ALargeAreaFileLoadsBehindASheetWithoutBlockingTheWindow) {
  Open(1);
  PDFFileInfo* item = AddTables("target.pdf", 2);
  ASSERT_NE(item, nullptr);
  CGrid* mark = Area(*item, 1, 2, 20, 20);
  const fs::path file = dir / "large.mwap";
  ASSERT_TRUE(brisktest::WriteLargeAreaFile(file, 1, 20, 1000));
  // The worker waits at its start until the test lets it go.
  std::atomic<bool> go{false};
  screen->setAreaLoadStartedHook([&go](AreaFileLoadSheet& sheet) {
    sheet.setStartHook([&go, &sheet] {
      while (!go.load() && !sheet.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  });

  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let run");
    go = false;
    screen->clickLoadAllArea();
    chooser.answerFiles({QString::fromStdString(file.string())});
    AreaFileLoadSheet* sheet = screen->areaFileLoadSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->progressLine()->text(), "Loading the areas of large.mwap...");
    // The window is alive: its events and timers run while the file is being read.
    bool timerRan = false;
    QTimer::singleShot(0, screen, [&timerRan] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 5000));
    ASSERT_EQ(screen->areaFileLoadSheet(), sheet);
    // Nothing else changes areas meanwhile.
    screen->clickDetectTableCurrentPage(2);
    EXPECT_TRUE(item->getGrids(2).empty());
    ASSERT_EQ(item->getGrids(1).size(), 1u);
    if (cancel)
      sheet->cancelButton()->click();
    else
      go = true;
    ASSERT_TRUE(AreaLoadEnds());
    Settle();
    if (cancel) {
      EXPECT_TRUE(VisibleAlerts().empty());
      ASSERT_EQ(item->getGrids(1).size(), 1u);
      EXPECT_EQ(item->getGrids(1).front(), mark);
      EXPECT_TRUE(item->autoDetectTable(1));
    } else {
      ASSERT_EQ(item->getGrids(1).size(), 20u);
      for (const CGrid* g : item->getGrids(1)) {
        ASSERT_NE(g->m_pLogicTable, nullptr);
        EXPECT_EQ(g->m_pLogicTable->m_vecRowPos.size(), 500u);
      }
      EXPECT_FALSE(item->autoDetectTable(1));
      EXPECT_TRUE(item->getGrids(2).empty());
      CloseAlerts();
    }
  }

  // A file removed while its areas load is left alone: the result is dropped.
  go = false;
  screen->clickLoadAllArea();
  chooser.answerFiles({QString::fromStdString(file.string())});
  ASSERT_NE(screen->areaFileLoadSheet(), nullptr);
  screen->clickClear();
  EXPECT_EQ(screen->areaFileLoadSheet(), nullptr) << "clearing the list stops the load";
  go = true;
  Settle();
  EXPECT_TRUE(VisibleAlerts().empty());
}

TEST_F(AreaCommands, AllPagesFileReplacesOnlyThePagesItHoldsAreasFor) {
  Open(3);
  PDFFileInfo* a = AddTables("five.pdf", 5);
  ASSERT_NE(a, nullptr);
  screen->clickDetectTableCurrentPage(2);
  Area(*a, 4, 2, 300, 500);
  screen->clickSaveAllArea();
  EXPECT_EQ(chooser.lastExtensions, QStringList{"mwap"});
  const fs::path saved = dir / "all.mwap";
  chooser.answerSave(QString::fromStdString(saved.string()));
  ASSERT_TRUE(fs::exists(saved));

  PDFFileInfo* b = AddTables("target.pdf", 5);
  ASSERT_NE(b, nullptr);
  std::vector<CGrid*> marks(6, nullptr);
  for (int page = 1; page <= 5; ++page) marks[page] = Area(*b, page, 2, 20, 20);
  screen->clickLoadAllArea();
  EXPECT_EQ(chooser.lastExtensions, QStringList{"mwap"});
  chooser.answerFiles({QString::fromStdString(saved.string())});
  ASSERT_TRUE(AreaLoadEnds());
  Settle();
  // Detection by data does not honour grid edits: the notice follows the load, and nothing else.
  ExpectOnlyGridNotice();
  for (int page = 1; page <= 5; ++page) {
    const std::list<CGrid*>& grids = b->getGrids(page);
    if (page == 2 || page == 4) {
      ASSERT_EQ(grids.size(), a->getGrids(page).size()) << page;
      EXPECT_EQ(grids.front()->m_gridType, a->getGrids(page).front()->m_gridType) << page;
      EXPECT_FALSE(b->autoDetectTable(page)) << page;
    } else {
      ASSERT_EQ(grids.size(), 1u) << page;
      EXPECT_EQ(grids.front(), marks[page]) << page;
      EXPECT_TRUE(b->autoDetectTable(page)) << page;
    }
  }

  // A file with no areas for any page of this file changes nothing and says so.
  const fs::path empty = dir / "empty.mwap";
  std::ofstream(empty) << "<root><Page9><Grid1><Type>1</Type><Layout>1,1,5,5</Layout></Grid1></Page9></root>";
  screen->clickLoadAllArea();
  chooser.answerFiles({QString::fromStdString(empty.string())});
  ASSERT_TRUE(AreaLoadEnds());
  Settle();
  ASSERT_EQ(VisibleAlerts().size(), 1u);
  EXPECT_EQ(VisibleAlerts()[0]->informativeText().toStdString(), "The area file holds no areas for these pages. No areas were changed.");
  CloseAlerts();
  EXPECT_EQ(b->getGrids(1).front(), marks[1]);
  EXPECT_TRUE(b->autoDetectTable(1));
}

TEST_F(AreaCommands, AFailedSaveKeepsTheOldFileAndSaysSo) {
  Open(3);
  PDFFileInfo* a = AddTables("fail.pdf", 1);
  ASSERT_NE(a, nullptr);
  screen->clickDetectTableCurrentPage(1);
  const fs::path old = dir / "old.mwsp";
  std::ofstream(old) << "old areas";
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  const auto oldText = [&] {
    std::ifstream in(old);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  // The file cannot be written (here a size limit that root is held to as well).
  struct sigaction ignore {}, handler {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &handler);
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = 16;
  screen->clickSaveSingleArea(1);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  chooser.answerSave(QString::fromStdString(old.string()));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &handler, nullptr);
  ASSERT_EQ(VisibleAlerts().size(), 1u);
  EXPECT_EQ(VisibleAlerts()[0]->informativeText().toStdString(), "The areas could not be saved there. A file already there is unchanged.");
  CloseAlerts();
  EXPECT_EQ(oldText(), "old areas");
  EXPECT_EQ(listing(), before) << "no half-written file is left beside it";

  // The chosen name is a folder: nothing replaces it.
  const fs::path folder = dir / "taken.mwsp";
  fs::create_directories(folder / "inside");
  screen->clickSaveSingleArea(1);
  chooser.answerSave(QString::fromStdString(folder.string()));
  ASSERT_EQ(VisibleAlerts().size(), 1u);
  CloseAlerts();
  EXPECT_TRUE(fs::is_directory(folder / "inside"));

}

TEST_F(AreaCommands, AReadOnlyFolderGetsTheFolderNoticeAndNothingIsWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  Open(3);
  ASSERT_NE(AddTables("ro.pdf", 1), nullptr);
  screen->clickDetectTableCurrentPage(1);
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  std::ofstream(locked / "areas.mwsp") << "old areas";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  screen->clickSaveSingleArea(1);
  chooser.answerSave(QString::fromStdString((locked / "areas.mwsp").string()));
  ASSERT_EQ(VisibleAlerts().size(), 1u);
  EXPECT_EQ(VisibleAlerts()[0]->informativeText(), LoadQString("IDS_FOLDER_READONLY"));
  CloseAlerts();
  fs::permissions(locked, fs::perms::owner_all);
  std::ifstream in(locked / "areas.mwsp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old areas");
}
