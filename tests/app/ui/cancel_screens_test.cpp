// Cancel, Back and quitting while a file-list tool works on a file never wait for the job on the
// window's thread: the window goes on answering (a timer fires) while the job winds down, the row
// then says "Failed: cancelled" and nothing is left in the output folder; a job still winding down
// when its screen is opened again keeps its records until it has ended.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/CompressPDFView.h"
#include "app/tools/EncryptPDFView.h"
#include "app/tools/RotatePDFView.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"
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
};

TEST_F(CancelScreens, TheWindowAnswersWhileACancelledJobWindsDown) {
  HeldRotateView screen;
  screen.initView();
  screen.show();
  screen.addFiles({Pdf("report.pdf", 3)}, -1);
  screen.clickConvert();
  ASSERT_TRUE(WaitFor([&] { return screen.entered.load(); }));
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(5);
  screen.clickConvert();  // Cancel
  // Cancel has returned with the job still held: the screen waits for its end without blocking.
  EXPECT_TRUE(screen.isConverting());
  EXPECT_TRUE(screen.isStopping());
  EXPECT_TRUE(screen.cancelButton()->isVisible());
  EXPECT_FALSE(screen.cancelButton()->isEnabled());
  ASSERT_NE(screen.worker(), nullptr);
  EXPECT_TRUE(screen.worker()->isStarted());
  QTest::qWait(100);
  EXPECT_GT(ticks, 0) << "no timer fired while the job wound down";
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
  screen.initView();
  screen.show();
  screen.addFiles({Pdf("report.pdf", 3)}, -1);
  screen.clickConvert();
  ASSERT_TRUE(WaitFor([&] { return screen.entered.load(); }));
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

// The six tools, each on a many-page file with an image on every page: Cancel and Back return
// before the job has ended (the screen learns of its end from its event loop), the row then says
// cancelled, and the output folder keeps nothing.
TEST_F(CancelScreens, EveryToolsCancelAndBackReturnAtOnceAndLeaveNothing) {
  const fs::path pdf = dir / "images.pdf", locked = dir / "locked.pdf";
  ASSERT_TRUE(brisktest::WriteImagePagesPdf(300, pdf));
  ASSERT_TRUE(brisktest::WriteImagePagesPdf(300, locked, "secret"));
  struct Tool {
    const char* name;
    std::function<FileListToolView*()> open;
    bool locked;
  };
  const Tool tools[] = {
      {"rotate", [&] { return Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate); }, false},
      {"encrypt",
       [&] {
         auto* s = Open<EncryptPDFView>(&MainWndView::clickEncrypt, MainWndView::kEncrypt);
         s->openPasswordBox()->setChecked(true);
         s->openPasswordField()->setText("open");
         return s;
       },
       false},
      {"unlock", [&] { return Open<UnlockPDFView>(&MainWndView::clickUnlock, MainWndView::kUnlock); }, true},
      {"split",
       [&] {
         auto* s = Open<SplitPDFView>(&MainWndView::clickSplit, MainWndView::kSplit);
         s->methodButton(2)->click();  // every page
         return s;
       },
       false},
      {"extract", [&] { return Open<ExtractImagesView>(&MainWndView::clickExtractImages, MainWndView::kExtractImages); },
       false},
      {"compress", [&] { return Open<CompressPDFView>(&MainWndView::clickCompress, MainWndView::kCompress); }, false},
  };
  for (const Tool& tool : tools) {
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (back ? ", Back" : ", Cancel"));
      FileListToolView* screen = tool.open();
      ASSERT_NE(screen, nullptr);
      screen->addFiles({QString::fromStdString((tool.locked ? locked : pdf).string())}, -1);
      CloseAlerts();
      if (tool.locked) ASSERT_EQ(screen->checkPassword(screen->fileAt(0), "secret"), 300);
      PDFFileInfo* item = screen->fileAt(0);
      screen->clickConvert();
      ASSERT_TRUE(screen->isConverting());
      ASSERT_TRUE(WaitFor([&] { return item->stateIndex() == kStateConverting; }));
      if (back)
        view()->gobackHome();
      else
        screen->clickConvert();
      EXPECT_TRUE(screen->isStopping());
      ASSERT_TRUE(WaitFor([&] { return !screen->isConverting(); }));
      EXPECT_EQ(item->stateIndex(), kStateFailed);
      EXPECT_EQ(item->failReason(), "cancelled");
      EXPECT_EQ(Entries(outDir), "");
    }
  }
}

// Quitting while a job runs: the window goes at once and the job is stopped without waiting; when
// the application's objects go, the job has ended and left nothing.
TEST_F(CancelScreens, QuittingHidesTheWindowAndStopsTheJob) {
  auto app = std::make_unique<AppDelegate>();
  BriskPDFMainWindow* main = app->mainWindow();
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  main->mainView()->clickRotate();
  auto* screen = qobject_cast<RotatePDFView*>(main->mainView()->screen(MainWndView::kRotate));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(brisktest::WriteImagePagesPdf(300, dir / "images.pdf"));
  screen->addFiles({QString::fromStdString((dir / "images.pdf").string())}, -1);
  PDFFileInfo* item = screen->fileAt(0);
  screen->clickConvert();
  ASSERT_TRUE(WaitFor([&] { return item->stateIndex() == kStateConverting; }));
  bool hiddenAtQuit = false, stoppedAtQuit = false;
  QTimer::singleShot(0, qApp, [&] { QCoreApplication::quit(); });
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, main, [&] {
    // Runs after the application's own reaction to quitting.
    hiddenAtQuit = !main->isVisible();
    stoppedAtQuit = screen->worker() == nullptr || screen->worker()->isCanceled();
  });
  QApplication::exec();
  EXPECT_TRUE(hiddenAtQuit);
  EXPECT_TRUE(stoppedAtQuit);
  app.reset();  // the screens let their jobs end
  EXPECT_EQ(Entries(outDir), "");
}

}  // namespace
