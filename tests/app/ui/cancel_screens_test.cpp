// Cancel, Back and quitting while a file-list tool works on a file never wait for the job on the
// window's thread: the window goes on answering (a timer fires) while the job winds down, the row
// then says "Failed: cancelled" and nothing is left in the output folder; a job still winding down
// when its screen is opened again keeps its records until it has ended. The same for combine and
// rearrange stopped while they write their output: the screen is idle again without a notice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "app/AppDelegate.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/CompressPDFView.h"
#include "app/tools/EncryptPDFView.h"
#include "app/tools/RotatePDFView.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"
#include "pdftools/PdfWriter.h"
#include "pdftools/RotatePDFImp.h"
#include "support/HostilePdfs.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

// The rotate tool, with its file held before any work until the test lets it go (or ten seconds
// have passed): the test knows the job is still under way when it looks.
class HeldRotate final : public CFileToolWorker {
 public:
  HeldRotate(std::atomic<bool>* entered, std::atomic<bool>* letGo) : m_entered(entered), m_letGo(letGo) {}
  ~HeldRotate() override { stopAndWait(); }

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-rotated", ".pdf", true);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override {
    *m_entered = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*m_letGo && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string reason;
    const bool ok = RotatePDFImp::RotateFile(source, destination, password, 90, reason, cancelFlag());
    if (!ok) item.setFailReason(reason);
    return ok;
  }

 private:
  std::atomic<bool>* m_entered;
  std::atomic<bool>* m_letGo;
};

class HeldRotateView : public RotatePDFView {
 public:
  std::atomic<bool> entered{false};
  std::atomic<bool> letGo{false};

 protected:
  std::unique_ptr<CFileToolWorker> createWorker() override { return std::make_unique<HeldRotate>(&entered, &letGo); }
};

class CancelScreens : public ToolScreenFixture {
 protected:
  static std::string Entries(const fs::path& folder) {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(folder)) all += e.path().string() + "\n";
    return all;
  }
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }
  // Shows the screen with one file and starts its job; true once the job holds the file.
  bool StartHeld(HeldRotateView& screen) {
    screen.initView();
    screen.show();
    screen.addFiles({Pdf("report.pdf", 3)}, -1);
    screen.clickConvert();
    return WaitFor([&] { return screen.entered.load(); });
  }
};

TEST_F(CancelScreens, TheWindowAnswersWhileACancelledJobWindsDown) {
  HeldRotateView screen;
  ASSERT_TRUE(StartHeld(screen));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  EXPECT_EQ(screen.cellText(0, 2), LoadQString("IDS_CONVERTING"));
  screen.clickConvert();  // Cancel
  // Cancel has returned with the job still held: the screen waits for its end without blocking,
  // and the row reads the Cancel at once.
  EXPECT_EQ(screen.cellText(0, 2), LoadQString("IDS_CANCELING"));
  EXPECT_TRUE(screen.isConverting());
  EXPECT_TRUE(screen.isStopping());
  EXPECT_TRUE(screen.cancelButton()->isVisible());
  EXPECT_FALSE(screen.cancelButton()->isEnabled());
  ASSERT_NE(screen.worker(), nullptr);
  EXPECT_TRUE(screen.worker()->isStarted());
  // Its timers fire meanwhile (a wide bound: a busy machine may run the loop late).
  (void)QTest::qWaitFor([&] { return ticks >= 3; }, 5000);
  EXPECT_GE(ticks, 3) << "no timer fired while the job wound down";
  EXPECT_TRUE(screen.isStopping());
  screen.letGo = true;
  ASSERT_TRUE(WaitFor([&] { return !screen.isConverting(); }));
  EXPECT_FALSE(screen.isStopping());
  EXPECT_EQ(screen.worker(), nullptr);
  EXPECT_TRUE(screen.startButton()->isVisible());
  EXPECT_TRUE(screen.cancelButton()->isEnabled());
  EXPECT_EQ(screen.cellText(0, 2), LoadQString("IDS_FAILED") + ": cancelled");
  EXPECT_EQ(Entries(outDir), "");
}

// Back while the job is held, then the screen opened again at once: the new list is empty, the old
// job keeps its record until it has ended, and it leaves nothing.
TEST_F(CancelScreens, AJobLeftByBackEndsOnItsOwnAndKeepsItsRecords) {
  HeldRotateView screen;
  ASSERT_TRUE(StartHeld(screen));
  screen.releaseView();  // Back
  EXPECT_TRUE(screen.isStopping());
  screen.initView();  // opened again
  EXPECT_EQ(screen.fileCount(), 0);
  EXPECT_FALSE(screen.isConverting());
  EXPECT_EQ(screen.endingJobCount(), 1u);
  screen.letGo = true;
  ASSERT_TRUE(WaitFor([&] { return screen.endingJobCount() == 0; }));
  EXPECT_EQ(Entries(outDir), "");
}

// The six tools, each opened in a main window and given a many-page file with an image on every
// page (300 pages; BRISK_CANCEL_PAGES asks for another size, to measure a large file by hand).
struct SixTools {
  struct Tool {
    const char* name;
    MainWndView::Screen which;
    void (MainWndView::*click)();
    bool locked;
  };
  static constexpr Tool kTools[] = {
      {"rotate", MainWndView::kRotate, &MainWndView::clickRotate, false},
      {"encrypt", MainWndView::kEncrypt, &MainWndView::clickEncrypt, false},
      {"unlock", MainWndView::kUnlock, &MainWndView::clickUnlock, true},
      {"split", MainWndView::kSplit, &MainWndView::clickSplit, false},
      {"extract", MainWndView::kExtractImages, &MainWndView::clickExtractImages, false},
      {"compress", MainWndView::kCompress, &MainWndView::clickCompress, false},
  };
  static int Pages() {
    const int n = qEnvironmentVariableIntValue("BRISK_CANCEL_PAGES");
    return n > 0 ? n : 300;
  }
  explicit SixTools(const fs::path& dir) : pdf(dir / "images.pdf"), locked(dir / "locked.pdf") {
    EXPECT_TRUE(brisktest::WriteImagePagesPdf(Pages(), pdf));
    EXPECT_TRUE(brisktest::WriteImagePagesPdf(Pages(), locked, "secret"));
  }
  // Opens the tool's screen from the home page, with its options and the file, and starts the job;
  // returns once the file is under way (null when something failed).
  FileListToolView* Start(MainWndView* view, const Tool& tool) const {
    if (view->currentView() != view->homepageView()) view->gobackHome();
    (view->*tool.click)();
    auto* screen = qobject_cast<FileListToolView*>(view->screen(tool.which));
    if (!screen) return nullptr;
    if (auto* encrypt = qobject_cast<EncryptPDFView*>(screen)) {
      encrypt->openPasswordBox()->setChecked(true);
      encrypt->openPasswordField()->setText("open");
    }
    if (auto* split = qobject_cast<SplitPDFView*>(screen)) split->methodButton(2)->click();  // every page
    screen->addFiles({QString::fromStdString((tool.locked ? locked : pdf).string())}, -1);
    for (QWidget* w : QApplication::topLevelWidgets())  // the encrypted-file notice
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
    if (tool.locked && screen->checkPassword(screen->fileAt(0), "secret") != Pages()) return nullptr;
    PDFFileInfo* item = screen->fileAt(0);
    screen->clickConvert();
    if (!screen->isConverting() ||
        !QTest::qWaitFor([item] { return item->stateIndex() == kStateConverting; }, 60000))
      return nullptr;
    return screen;
  }
  fs::path pdf, locked;
};

// The longest the window's event loop went without running a 10 ms timer, from construction on.
class PauseWatch {
 public:
  PauseWatch() {
    m_clock.start();
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.elapsed();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
    m_timer.start(10);
  }
  qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }
  qint64 elapsed() const { return m_clock.elapsed(); }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_longest = 0;
};

// Cancel and Back return before the job has ended (the screen learns of its end from its event
// loop), the row then says cancelled, and the output folder keeps nothing. Prints how long the job
// took to end and the longest pause of the event loop meanwhile.
TEST_F(CancelScreens, EveryToolsCancelAndBackReturnAtOnceAndLeaveNothing) {
  const SixTools six(dir.path());
  for (const SixTools::Tool& tool : SixTools::kTools) {
    for (const bool back : {false, true}) {
      const char* action = back ? "Back" : "Cancel";
      SCOPED_TRACE(std::string(tool.name) + ", " + action);
      FileListToolView* screen = six.Start(view(), tool);
      ASSERT_NE(screen, nullptr);
      PDFFileInfo* item = screen->fileAt(0);
      const PauseWatch watch;
      if (back)
        view()->gobackHome();
      else
        screen->clickConvert();
      EXPECT_TRUE(screen->isStopping());
      ASSERT_TRUE(WaitFor([&] { return !screen->isConverting(); }));
      std::printf("  %-8s %-6s ended after %5.2f s, longest pause of the window %4lld ms\n", tool.name, action,
                  watch.elapsed() / 1000.0, static_cast<long long>(watch.longest()));
      EXPECT_EQ(item->stateIndex(), kStateFailed);
      EXPECT_EQ(item->failReason(), "cancelled");
      EXPECT_EQ(Entries(outDir), "");
    }
  }
}

// Quitting while a job runs: the window goes at once and the job is stopped without waiting; when
// the application's objects go, the job has ended and left nothing. Prints how long the process
// still waited for the job once the window had gone.
TEST_F(CancelScreens, QuittingHidesTheWindowAndStopsTheJob) {
  const SixTools six(dir.path());
  for (const SixTools::Tool& tool : SixTools::kTools) {
    SCOPED_TRACE(tool.name);
    auto app = std::make_unique<AppDelegate>();
    BriskPDFMainWindow* main = app->mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    FileListToolView* screen = six.Start(main->mainView(), tool);
    ASSERT_NE(screen, nullptr);
    bool hiddenAtQuit = false, stoppedAtQuit = false;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    const QMetaObject::Connection seen = QObject::connect(qApp, &QCoreApplication::aboutToQuit, main, [&] {
      // Runs after the application's own reaction to quitting.
      hiddenAtQuit = !main->isVisible();
      stoppedAtQuit = screen->worker() == nullptr || screen->worker()->isCanceled();
    });
    QApplication::exec();
    QObject::disconnect(seen);
    EXPECT_TRUE(hiddenAtQuit);
    EXPECT_TRUE(stoppedAtQuit);
    QElapsedTimer clock;
    clock.start();
    app.reset();  // the screens let their jobs end
    std::printf("  %-8s Quit   the window went at once; the job ended %5.2f s later\n", tool.name,
                clock.elapsed() / 1000.0);
    EXPECT_EQ(Entries(outDir), "");
  }
}

// ---- Combine and rearrange, stopped while they write ---------------------------------------------

// Holds every PDF written while `hold` is set at its first block of output, until the test lets it
// go (or ten seconds have passed): the test knows the job is writing when it looks.
std::atomic<bool> g_hold{false}, g_writing{false}, g_letGo{false};
void HoldTheWriting(const std::atomic<bool>*) {
  if (!g_hold) return;
  g_writing = true;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_letGo && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ThumbnailCancel : public CancelScreens {
 protected:
  void SetUp() override {
    CancelScreens::SetUp();
    g_writing = false;
    g_letGo = false;
    g_hold = true;
    SetPdfWriteObserver(HoldTheWriting);
  }
  void TearDown() override {
    g_letGo = true;
    SetPdfWriteObserver(nullptr);
    g_hold = false;
    CancelScreens::TearDown();
  }
  struct Tool {
    const char* name;
    MainWndView::Screen which;
    void (MainWndView::*click)();
    int files;
  };
  static constexpr Tool kTools[] = {
      {"combine", MainWndView::kCombine, &MainWndView::clickCombine, 2},
      {"rearrange", MainWndView::kRearrange, &MainWndView::clickRearrangePDF, 1},
  };
  // Opens the tool from the home page of `main`, lists its files and starts the job; returns once
  // the job writes its output (null when something failed).
  ThumbnailToolView* StartWriting(MainWndView* main, const Tool& tool) {
    if (main->currentView() != main->homepageView()) main->gobackHome();
    (main->*tool.click)();
    auto* screen = qobject_cast<ThumbnailToolView*>(main->screen(tool.which));
    if (!screen) return nullptr;
    QStringList files;
    for (int k = 0; k < tool.files; ++k) files << Pdf(std::string(tool.name) + std::to_string(k) + ".pdf", 40);
    screen->addFilesInBackground(files, 0);
    if (!WaitFor([screen] { return !screen->isLoading(); }) || screen->itemCount() == 0) return nullptr;
    g_writing = false;
    g_letGo = false;
    screen->clickConvert();
    if (!screen->isConverting() || !WaitFor([] { return g_writing.load(); })) return nullptr;
    return screen;
  }
  static bool NoticeShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return true;
    return false;
  }
};

TEST_F(ThumbnailCancel, CancelAndBackWhileWritingReturnAtOnceAndLeaveNothing) {
  for (const Tool& tool : kTools) {
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (back ? ", Back" : ", Cancel"));
      ThumbnailToolView* screen = StartWriting(view(), tool);
      ASSERT_NE(screen, nullptr);
      const PauseWatch watch;
      if (back) {
        view()->gobackHome();
        // The screen is left idle at once; the job winds down on its own.
        EXPECT_FALSE(screen->isConverting());
        EXPECT_EQ(screen->endingJobCount(), 1u);
      } else {
        screen->clickConvert();
        // Cancel has returned with the job still writing: the screen waits for its end.
        EXPECT_TRUE(screen->isConverting());
        EXPECT_TRUE(screen->isStopping());
        EXPECT_TRUE(screen->cancelButton()->isVisible());
        EXPECT_FALSE(screen->cancelButton()->isEnabled());
        ASSERT_NE(screen->worker(), nullptr);
        EXPECT_TRUE(screen->worker()->isStarted());
      }
      int ticks = 0;
      QTimer ticker;
      QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
      ticker.start(5);
      // The window goes on answering while the job is held: its timers fire (a busy machine may
      // take longer than the timer's interval to run the loop once, so the bound is wide).
      (void)QTest::qWaitFor([&] { return ticks >= 3; }, 5000);
      EXPECT_GE(ticks, 3) << "no timer fired while the job was held";
      EXPECT_TRUE(back ? screen->endingJobCount() == 1 : screen->isStopping()) << "the job ended while held";
      g_letGo = true;
      ASSERT_TRUE(WaitFor([&] { return !screen->isConverting() && screen->endingJobCount() == 0; }));
      QTest::qWait(50);
      std::printf("  %-9s %-6s ended after %5.2f s, longest pause of the window %4lld ms\n", tool.name,
                  back ? "Back" : "Cancel", watch.elapsed() / 1000.0, static_cast<long long>(watch.longest()));
      EXPECT_EQ(screen->worker(), nullptr);
      EXPECT_FALSE(NoticeShown()) << "a cancelled job ends without a notice";
      EXPECT_EQ(Entries(outDir), "");
      if (!back) {
        EXPECT_TRUE(screen->convertButton()->isVisible());
        EXPECT_FALSE(screen->cancelButton()->isVisible());
        EXPECT_TRUE(screen->cancelButton()->isEnabled());
      }
    }
  }
}

// Quitting while combine or rearrange writes: the window goes at once and the job is stopped; when
// the application's objects go, the job has ended and left nothing.
TEST_F(ThumbnailCancel, QuittingWhileWritingStopsTheJobAndLeavesNothing) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    auto app = std::make_unique<AppDelegate>();
    BriskPDFMainWindow* main = app->mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    ThumbnailToolView* screen = StartWriting(main->mainView(), tool);
    ASSERT_NE(screen, nullptr);
    CSingleOutputToolWorker* worker = screen->worker();
    bool hiddenAtQuit = false, stoppedAtQuit = false;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    const QMetaObject::Connection seen = QObject::connect(qApp, &QCoreApplication::aboutToQuit, main, [&] {
      hiddenAtQuit = !main->isVisible();
      stoppedAtQuit = worker->isCanceled();
    });
    QApplication::exec();
    QObject::disconnect(seen);
    EXPECT_TRUE(hiddenAtQuit);
    EXPECT_TRUE(stoppedAtQuit);
    g_letGo = true;  // the writing goes on, and finds the job stopped
    QElapsedTimer clock;
    clock.start();
    app.reset();
    std::printf("  %-9s Quit   the window went at once; the job ended %5.2f s later\n", tool.name,
                clock.elapsed() / 1000.0);
    EXPECT_EQ(Entries(outDir), "");
  }
}

}  // namespace
