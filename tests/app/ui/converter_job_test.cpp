// The converter screen's side of a conversion: the output-folder checks that lead to the chooser,
// the start, the progress in the rows, cancelling mid-job, a late end message of a cancelled job,
// and opening a finished file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/ui/ConverterFixture.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "Common/WorkDir.h"
#include "job/PDFConverterImp.h"

namespace {

using apptest::ConverterFixture;
namespace fs = std::filesystem;

class ConverterJob : public ConverterFixture {
 protected:
  // Waits (running the event loop) until the screen's job has ended.
  bool WaitForEnd(int ms = 120000) {
    return QTest::qWaitFor([this] { return !screen->isConverting(); }, ms);
  }
};

TEST_F(ConverterJob, AMissingOutputFolderLeadsToTheChooserAndTheJobStartsOnceOneIsChosen) {
  Open(1);
  screen->addFiles({Pdf("report.pdf", 2)}, -1);
  SetOutputDirectory((dir / "gone").string());  // deleted after start-up
  screen->clickConvert();
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->job(), nullptr);
  QMessageBox* alert = screen->lastAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->informativeText(), LoadQString("IDS_FOLDERNOTEXIST"));
  EXPECT_EQ(chooser.folderRequests, 0);
  alert->done(0);
  Settle();
  ASSERT_EQ(chooser.folderRequests, 1);
  EXPECT_EQ(chooser.lastAcceptText, "OK");

  // A folder that is not one (a file): the read-only alert, then the chooser again.
  const fs::path notAFolder = dir / "file.txt";
  std::ofstream(notAFolder) << "x";
  chooser.answerFolder(QString::fromStdString(notAFolder.string()));
  Settle();
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_FOLDER_READONLY"));
  EXPECT_FALSE(screen->isConverting());
  screen->lastAlert()->done(0);
  Settle();
  ASSERT_EQ(chooser.folderRequests, 2);

  // A writable folder: stored for every tool and the job starts with no second click.
  const fs::path chosen = dir / "chosen";
  fs::create_directory(chosen);
  chooser.answerFolder(QString::fromStdString(chosen.string()));
  EXPECT_TRUE(screen->isConverting());
  EXPECT_NE(screen->job(), nullptr);
  EXPECT_EQ(GetOutputDirectory(), chosen.string());
  EXPECT_EQ(settings.settings.GetString("CustomizeOutputDir"), chosen.string());
  EXPECT_EQ(screen->outputFolderField()->text(), QString::fromStdString(chosen.string()));
  EXPECT_FALSE(screen->addButton()->isEnabled());
  EXPECT_FALSE(screen->browseButton()->isEnabled());
  EXPECT_FALSE(screen->startButton()->isVisible());
  EXPECT_TRUE(screen->cancelButton()->isVisible());
  EXPECT_TRUE(screen->progressBar()->isVisible());
  EXPECT_TRUE(screen->preview()->showGridWithoutModify());

  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(screen->job(), nullptr);
  EXPECT_TRUE(screen->startButton()->isVisible());
  EXPECT_FALSE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->progressBar()->isVisible());
  EXPECT_TRUE(screen->addButton()->isEnabled());
  EXPECT_FALSE(screen->preview()->showGridWithoutModify());
  PDFFileInfo* item = screen->fileAt(0);
  EXPECT_EQ(item->stateIndex(), kStateDone);
  EXPECT_EQ(item->destFilePathName(), (chosen / "report.docx").string());
  EXPECT_TRUE(fs::exists(chosen / "report.docx"));
  const QAbstractItemModel* model = screen->tableView()->model();
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), "report.docx");
  EXPECT_TRUE(model->data(model->index(0, 2), kNeedUnderlineRole).toBool());

  // A click on the done row's state opens the output.
  screen->clickedDest(0);
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0], QUrl::fromLocalFile(QString::fromStdString((chosen / "report.docx").string())));
}

TEST_F(ConverterJob, BrowseStoresTheFolderWithoutStarting) {
  Open(1);
  screen->addFiles({Pdf("a.pdf")}, -1);
  const fs::path chosen = dir / "elsewhere";
  fs::create_directory(chosen);
  screen->browseButton()->click();
  ASSERT_EQ(chooser.folderRequests, 1);
  EXPECT_EQ(chooser.lastStartFolder, QString::fromStdString(outDir.string()));
  chooser.answerFolder(QString::fromStdString(chosen.string()));
  EXPECT_EQ(GetOutputDirectory(), chosen.string());
  EXPECT_FALSE(screen->isConverting());
  // Cancelling the chooser changes nothing.
  screen->browseButton()->click();
  chooser.answerFolder(QString());
  EXPECT_EQ(GetOutputDirectory(), chosen.string());
  // The open-folder button shows the folder.
  screen->openFolderButton()->click();
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0], QUrl::fromLocalFile(QString::fromStdString(chosen.string())));
}

TEST_F(ConverterJob, AReadOnlyFolderGivesItsAlertAndNoJob) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  Open(1);
  screen->addFiles({Pdf("a.pdf")}, -1);
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  SetOutputDirectory(locked.string());
  screen->clickConvert();
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_FOLDER_READONLY"));
  EXPECT_EQ(screen->job(), nullptr);
  screen->lastAlert()->done(0);
  Settle();
  EXPECT_EQ(chooser.folderRequests, 1);
  chooser.answerFolder(QString());  // cancelled: the screen stays idle
  EXPECT_FALSE(screen->isConverting());
  fs::permissions(locked, fs::perms::owner_all);
}

// Holds the job at the start of the record with the given index until the job is cancelled or the
// test lets it go.
struct JobGate {
  unsigned holdAt = 0;
  EJobCheckpoint point = EJobCheckpoint::BeforeCapture;
  // Held after the cancel too, until the test lets it go: the job is known to be under way.
  bool holdPastCancel = false;
  std::atomic<bool> reached{false};
  std::atomic<bool> release{false};
  void install(PDFConverterImp& job) {
    PDFConverterImp* j = &job;
    job.setCheckpointHook([this, j](const PDFFileInfo& record, int position, EJobCheckpoint at) {
      const int wanted = point == EJobCheckpoint::BeforeCapture ? 0 : -1;
      if (record.index() != holdAt || position != wanted || at != point) return;
      reached = true;
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!release && (holdPastCancel || !j->isCanceled()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
};

TEST_F(ConverterJob, CancelDuringTheSecondOfThreeFilesEndsTheRowsAndALateEndMessageNeverReachesANewJob) {
  Open(1);
  screen->addFiles({Pdf("one.pdf", 2), Pdf("two.pdf", 3), Pdf("three.pdf", 1)}, -1);
  JobGate first;
  first.holdAt = 2;
  screen->setJobCreatedHook([&first](PDFConverterImp& job) { first.install(job); });
  screen->clickConvert();
  ASSERT_TRUE(screen->isConverting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.reached.load(); }, 120000));
  QTest::qWait(50);  // the first file's messages arrive
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  EXPECT_EQ(screen->fileAt(1)->stateIndex(), kStateConverting);
  EXPECT_EQ(screen->selectedRow(), 1) << "the file in hand is selected";

  // Cancel: the buttons come back as soon as the job's thread has finished.
  screen->cancelButton()->click();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->job(), nullptr);
  EXPECT_TRUE(screen->startButton()->isVisible());
  EXPECT_FALSE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->progressBar()->isVisible());
  EXPECT_TRUE(screen->addButton()->isEnabled());
  EXPECT_TRUE(screen->removeButton()->isEnabled());
  EXPECT_TRUE(screen->browseButton()->isEnabled());
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  EXPECT_EQ(screen->fileAt(1)->stateIndex(), kStateFailed);
  EXPECT_EQ(screen->fileAt(1)->failReason(), kCancelledReason);
  EXPECT_EQ(screen->fileAt(2)->stateIndex(), kStateWaiting);
  EXPECT_TRUE(fs::exists(outDir / "one.docx"));
  EXPECT_FALSE(fs::exists(outDir / "two.docx"));

  // Start again at once: the cancelled job's end message is still queued. It must not end the new
  // job, which is held at its first file.
  JobGate second;
  second.holdAt = 1;
  screen->setJobCreatedHook([&second](PDFConverterImp& job) { second.install(job); });
  screen->clickConvert();
  ASSERT_TRUE(screen->isConverting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.reached.load(); }, 120000));
  QTest::qWait(100);
  EXPECT_TRUE(screen->isConverting());
  EXPECT_NE(screen->job(), nullptr);
  EXPECT_TRUE(screen->cancelButton()->isVisible());
  second.release = true;
  ASSERT_TRUE(WaitForEnd());
  for (int row = 0; row < 3; ++row) EXPECT_EQ(screen->fileAt(row)->stateIndex(), kStateDone) << row;
  EXPECT_TRUE(fs::exists(outDir / "one(1).docx")) << "a new start converts every file again";
  EXPECT_TRUE(fs::exists(outDir / "three.docx"));
  screen->setJobCreatedHook(nullptr);
}

TEST_F(ConverterJob, WhileAJobRunsTheListCannotChange) {
  Open(1);
  screen->addFiles({Pdf("one.pdf"), Pdf("locked.pdf", 1, "pw", "pw2")}, -1);
  CloseAlerts();
  Settle();
  CloseAlerts();
  JobGate gate;
  gate.holdAt = 1;
  screen->setJobCreatedHook([&gate](PDFConverterImp& job) { gate.install(job); });
  screen->clickConvert();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached.load(); }, 120000));
  screen->clickAdd();
  EXPECT_EQ(chooser.fileRequests, 0);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Pdf("late.pdf"))});
  EXPECT_FALSE(screen->acceptDrop(&data, -1));
  screen->clickedLock(1);
  EXPECT_FALSE(view()->passwordPanel()->isVisible());
  screen->selectRow(0);
  screen->clickRemove();
  EXPECT_EQ(screen->fileCount(), 2);
  // Page ranges stay open for editing and are stored at once (the job reads them as it starts a file).
  QTest::mouseClick(screen->selectedPagesRadio(), Qt::LeftButton);
  ASSERT_TRUE(screen->pageRangeField()->isEnabled());
  QTest::keyClicks(screen->pageRangeField(), "1");
  EXPECT_EQ(screen->fileAt(0)->convertRealPages(), "1");
  gate.release = true;
  ASSERT_TRUE(WaitForEnd());
  // The locked file without a password was skipped; the bar and rows are idle again.
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  EXPECT_EQ(screen->fileAt(1)->stateIndex(), kStateSkipped);
  screen->clickedDest(1);
  EXPECT_TRUE(services.opened.empty()) << "only a done row opens its output";
  screen->setJobCreatedHook(nullptr);
}

TEST_F(ConverterJob, LeavingTheScreenStopsTheJob) {
  Open(1);
  screen->addFiles({Pdf("one.pdf", 2)}, -1);
  JobGate gate;
  gate.holdAt = 1;
  screen->setJobCreatedHook([&gate](PDFConverterImp& job) { gate.install(job); });
  screen->clickConvert();
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached.load(); }, 120000));
  screen->backButton()->click();
  EXPECT_EQ(view()->currentView(), view()->homepageView());
  EXPECT_EQ(screen->job(), nullptr);
  // The job winds down on its own thread; its late messages find nothing to do.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->endingJobCount() == 0; }, 120000));
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateFailed);
  EXPECT_FALSE(fs::exists(outDir / "one.docx"));
  screen->setJobCreatedHook(nullptr);
}

// Cancel, Back and leaving the screen while the job has written its output under the temporary
// name and is about to put it in place: the window's thread returns at once while the job is still
// held, the row says the Cancel was taken, and once the job has ended nothing is in the output
// folder and the row says cancelled.
// Opening the screen again while the job still ends starts from an empty list.
TEST_F(ConverterJob, CancelOrBackWhileTheOutputIsPlacedNeverWaitsAndLeavesNothing) {
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back ? "Back" : "Cancel");
    Open(1);
    screen->addFiles({Pdf("placed.pdf", 2)}, -1);
    JobGate gate;
    gate.holdAt = 1;
    gate.point = EJobCheckpoint::BeforePlace;
    gate.holdPastCancel = true;
    screen->setJobCreatedHook([&gate](PDFConverterImp& job) { gate.install(job); });
    screen->clickConvert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.reached.load(); }, 120000));
    PDFFileInfo* record = screen->fileAt(0);
    if (back) {
      screen->backButton()->click();
      EXPECT_EQ(screen->endingJobCount(), 1u) << "the job is kept, not waited for";
      Open(1);  // again, while the job still ends
      EXPECT_EQ(screen->fileCount(), 0);
    } else {
      EXPECT_EQ(screen->cellText(0, 2), LoadQString("IDS_CONVERTING"));
      screen->cancelButton()->click();
      EXPECT_TRUE(screen->isConverting()) << "the job is still held: the window did not wait for it";
      EXPECT_FALSE(screen->cancelButton()->isEnabled());
      // The row reads the Cancel at once, while the job still writes.
      EXPECT_EQ(screen->cellText(0, 2), LoadQString("IDS_CANCELING"));
      screen->cancelButton()->click();  // a second click does nothing
    }
    gate.release = true;
    if (back) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return screen->endingJobCount() == 0; }, 120000));
    } else {
      ASSERT_TRUE(WaitForEnd());
      EXPECT_TRUE(screen->startButton()->isVisible());
      EXPECT_EQ(record->stateIndex(), kStateFailed);
      EXPECT_EQ(record->failReason(), kCancelledReason);
      EXPECT_EQ(screen->cellText(0, 2), LoadQString("IDS_FAILED") + ": " + QString(kCancelledReason));
    }
    EXPECT_TRUE(fs::is_empty(outDir)) << "nothing under the final name, no temporary";
    screen->setJobCreatedHook(nullptr);
  }
}

}  // namespace

// A click at Start's place just after a job ended was meant for Cancel, which stood there: it starts
// nothing (no second output "name(1).docx"); neither does Cancel reached after the end. Once the
// hold is over, Start starts again.
TEST_F(ConverterJob, AClickMeantForCancelJustAfterTheEndStartsNothing) {
  Open(1);
  screen->addFiles({Pdf("once.pdf", 1)}, -1);
  screen->clickConvert();
  ASSERT_TRUE(WaitForEnd());
  ASSERT_TRUE(fs::exists(outDir / "once.docx"));
  ASSERT_TRUE(screen->startButton()->isVisible());
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  QTest::keyClick(screen->startButton(), Qt::Key_Return);
  screen->cancelButton()->click();
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->job(), nullptr);
  QTest::qWait(kReplacedButtonHoldMs + 300);
  EXPECT_FALSE(fs::exists(outDir / "once(1).docx"));
  QTest::mouseClick(screen->startButton(), Qt::LeftButton);
  EXPECT_TRUE(screen->isConverting());
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(fs::exists(outDir / "once(1).docx"));
}
