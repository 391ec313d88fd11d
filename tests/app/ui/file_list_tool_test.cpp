// The file-list tool screen through the rotate tool: adding files (damaged and locked ones), the
// status column's width rule, drops, Start to the end of the job with the outputs in the list,
// Cancel, the output-folder checks, and a late message of a cancelled job.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include "app/tools/RotatePDFView.h"
#include "pdftools/PdfPageDocument.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/WaterProgress.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

// Drives the rotate screen, opened through the main window, from adding files to the end of a job.
// Each test calls the screen's own methods and reads back rows, buttons and alerts. A job runs
// apart from the call that starts it, so WaitForEnd has to come before a test looks at row states
// or output files. The folder for outputs comes from a shared setting, which one test points at a
// missing folder to reach the chooser.
class RotateScreen : public ToolScreenFixture {
 protected:
  RotatePDFView* OpenRotate() { return Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate); }
};

TEST_F(RotateScreen, AddedFilesAreTestedDamagedOnesNamedLockedOnesListedWithALock) {
  RotatePDFView* screen = OpenRotate();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->startButton()->isEnabled());
  EXPECT_FALSE(screen->removeButton()->isEnabled());
  const QString bad = Damaged("broken.pdf");
  // The damaged file gets no row, so locked.pdf lands in row 1, not row 2.
  screen->addFiles({Pdf("a.pdf", 2), bad, Pdf("locked.pdf", 1, "user", "owner")}, -1);
  ASSERT_EQ(screen->fileCount(), 2);
  EXPECT_EQ(screen->fileAt(0)->pageCount(), 2);
  EXPECT_TRUE(screen->fileAt(1)->encrypted());
  EXPECT_EQ(screen->fileAt(1)->pageCount(), 1);
  EXPECT_EQ(screen->cellText(1, 2), LoadQString("IDS_WAITING"));
  EXPECT_TRUE(screen->startButton()->isEnabled());
  ASSERT_NE(screen->lastAlert(), nullptr);
  // The alert gives the full path indented by four spaces, so this match covers the layout as well
  // as the name.
  EXPECT_TRUE(screen->lastAlert()->informativeText().contains("    " + bad));
  EXPECT_TRUE(screen->lastAlert()->informativeText().contains("PDF"));

  // A password given for the locked file is tested and kept (the reader takes either password).
  EXPECT_EQ(screen->checkPassword(screen->fileAt(1), "wrong"), -4);
  EXPECT_TRUE(screen->fileAt(1)->userPassword().empty());
  // A password that fits returns the page count, 1 here, while the refusal above returned a
  // negative code.
  EXPECT_EQ(screen->checkPassword(screen->fileAt(1), "owner"), 1);
  // Joining the two fields accepts the password in either one and also proves that the other is
  // empty.
  EXPECT_EQ(screen->fileAt(1)->userPassword() + screen->fileAt(1)->ownerPassword(), "owner");
}

TEST_F(RotateScreen, TheStatusColumnNarrowsFromFiveFilesAndWidensAgain) {
  RotatePDFView* screen = OpenRotate();
  const QString a = Pdf("a.pdf");
  // The same path four times makes four rows: duplicates are kept.
  screen->addFiles({a, a, a, a}, -1);
  EXPECT_EQ(screen->stateColumnWidth(), 196);
  screen->addFiles({a}, -1);
  EXPECT_EQ(screen->stateColumnWidth(), 181);
  screen->selectRow(0);
  screen->clickRemove();
  EXPECT_EQ(screen->fileCount(), 4);
  EXPECT_EQ(screen->stateColumnWidth(), 196);
  // The last row had index 5 before the removal. Indexes start at 1 and close up, so row 3 must
  // now hold 4.
  EXPECT_EQ(screen->fileAt(3)->index(), 4u);
}

TEST_F(RotateScreen, DropsTakeOnlyPdfFilesAboveTheRow) {
  RotatePDFView* screen = OpenRotate();
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf"), Pdf("c.pdf")}, -1);
  QMimeData junk;
  std::ofstream(dir / "notes.txt") << "x";
  junk.setUrls({QUrl::fromLocalFile(QString::fromStdString((dir / "notes.txt").string())),
                QUrl::fromLocalFile(QString::fromStdString(dir.str()))});
  // Neither the text file nor the folder counts as a PDF, so the drop is refused as a whole.
  EXPECT_FALSE(screen->acceptDrop(&junk, 1));
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(Pdf("d.pdf")), QUrl::fromLocalFile(Pdf("e.pdf"))});
  // Row 1 is the place of insertion: d.pdf and e.pdf take rows 1 and 2 in drop order, and b.pdf
  // moves from row 1 to row 3.
  EXPECT_TRUE(screen->acceptDrop(&two, 1));
  ASSERT_EQ(screen->fileCount(), 5);
  const char* order[] = {"a.pdf", "d.pdf", "e.pdf", "b.pdf", "c.pdf"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(screen->fileAt(i)->fileName(), order[i]);
    EXPECT_EQ(screen->fileAt(i)->index(), static_cast<unsigned>(i + 1));
  }
}

TEST_F(RotateScreen, StartRunsTheJobToItsEndAndTheRowsShowTheOutputs) {
  RotatePDFView* screen = OpenRotate();
  screen->addFiles({Pdf("report.pdf", 2), Pdf("locked.pdf", 1, "user", "owner"), Damaged("x.pdf")}, -1);
  CloseAlerts();
  screen->angleButton(2)->setChecked(true);  // 180 degrees
  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  // Start and Cancel trade places while a job runs, and the controls that would change its input
  // are disabled.
  EXPECT_FALSE(screen->startButton()->isVisible());
  EXPECT_TRUE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->browseButton()->isEnabled());
  EXPECT_FALSE(screen->angleButton(0)->isEnabled());
  EXPECT_TRUE(screen->waterProgress()->isVisible());
  EXPECT_TRUE(screen->waterProgress()->isTicking());
  ASSERT_TRUE(WaitForEnd(screen));
  // The worker pointer is null whenever no job exists, so it must be cleared by the time the
  // screen is idle.
  EXPECT_EQ(screen->worker(), nullptr);
  EXPECT_TRUE(screen->startButton()->isVisible());
  EXPECT_TRUE(screen->angleButton(0)->isEnabled());
  EXPECT_FALSE(screen->waterProgress()->isVisible());
  EXPECT_FALSE(screen->waterProgress()->isRunning());

  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  // Once a file is done, its status cell shows the output's name instead of a state text.
  EXPECT_EQ(screen->cellText(0, 2), "report-rotated.pdf");
  EXPECT_EQ(screen->fileAt(1)->stateIndex(), kStateSkipped);  // locked, no password given
  CPdfPageDocument out;
  // The output is reopened from disk, so the rotation is checked in the written file and not in
  // the screen's own state.
  ASSERT_EQ(out.Open((outDir / "report-rotated.pdf").string(), ""), kPdfOpenOk);
  EXPECT_EQ(out.PageRotation(0), 180);

  // The done row's status opens the output; the skipped row's opens nothing.
  screen->clickedDest(1);
  EXPECT_TRUE(services.opened.empty());
  screen->clickedDest(0);
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0].toLocalFile().toStdString(), (outDir / "report-rotated.pdf").string());

  // A second run names its output after the first.
  screen->clickConvert();
  ASSERT_TRUE(WaitForEnd(screen));
  // The number follows the complete first name, extension included, and the extension is then
  // added again.
  EXPECT_TRUE(fs::exists(outDir / "report-rotated.pdf(1).pdf"));
}

TEST_F(RotateScreen, AMissingOutputFolderLeadsToTheChooserWhichStartsTheJob) {
  RotatePDFView* screen = OpenRotate();
  screen->addFiles({Pdf("a.pdf")}, -1);
  SetOutputDirectory((dir / "gone").string());
  screen->clickConvert();
  // The folder check comes before the job is created, so the click ends in a notice and no row is
  // processed.
  EXPECT_FALSE(screen->isConverting());
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_FOLDERNOTEXIST"));
  screen->lastAlert()->done(0);
  // The chooser opens only after the notice is closed, so pending events have to run before it is
  // looked for.
  Settle();
  ASSERT_TRUE(chooser.folderPanelOpen());
  const fs::path chosen = dir / "chosen";
  fs::create_directory(chosen);
  chooser.answerFolder(QString::fromStdString(chosen.string()));
  // No second click on Start is needed: the chooser's answer itself resumes the start that the
  // missing folder had stopped.
  EXPECT_TRUE(screen->isConverting());
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_TRUE(fs::exists(chosen / "a-rotated.pdf"));
  EXPECT_EQ(screen->outputFolderField()->text().toStdString(), chosen.string());
}

TEST_F(RotateScreen, CancelRestoresTheScreenAndALateEndMessageChangesNothing) {
  RotatePDFView* screen = OpenRotate();
  QStringList files;
  for (int i = 0; i < 6; ++i) files << Pdf("f" + std::to_string(i) + ".pdf", 3);
  screen->addFiles(files, -1);
  screen->clickConvert();
  // No events are processed between the two clicks, so the second one meets a running job and
  // means Cancel.
  ASSERT_TRUE(screen->isConverting());
  screen->clickConvert();  // Cancel: returns at once; the screen is idle once the job has ended
  EXPECT_TRUE(screen->isStopping());
  // A job that is stopping still counts as running: the list stays locked until its thread has
  // ended.
  EXPECT_FALSE(screen->removeButton()->isEnabled());
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_EQ(screen->worker(), nullptr);
  EXPECT_TRUE(screen->startButton()->isVisible());
  EXPECT_TRUE(screen->removeButton()->isEnabled());
  // Start a new job at once: the cancelled job's queued messages must not end it.
  screen->clickConvert();
  ASSERT_TRUE(screen->isConverting());
  CFileToolWorker* second = screen->worker();
  Settle();
  // The new job may already have finished while events were processed, and then there is no worker
  // to compare. If the screen is still converting, the worker must be the second job's.
  if (screen->isConverting()) {
    EXPECT_EQ(screen->worker(), second);
  }
  ASSERT_TRUE(WaitForEnd(screen));
  // The second run must also clear whatever states the cancelled one left: no row may end as
  // failed.
  for (int i = 0; i < 6; ++i) EXPECT_NE(screen->fileAt(i)->stateIndex(), kStateFailed);
}

}  // namespace
