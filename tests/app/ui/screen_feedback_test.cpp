// What the screens tell and let the user do beyond their main job: disabled buttons look disabled,
// the keyboard reaches and presses buttons, a failed row says why, jobs end with a notice, opening
// something that nothing can open says so, and the Help menu opens the shipped help.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTest>
#include <filesystem>

#include "app/AppDelegate.h"
#include "app/HomepageView.h"
#include "app/PDFConverter/BriskPDFView.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/RotatePDFView.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ConverterFixture.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "shell/StringTable.h"

namespace {

using apptest::ToolScreenFixture;
using Shown = StateImageButton::Shown;
namespace fs = std::filesystem;

// The look must follow the enabled state in either order of calls. Here the button is disabled
// before it has any picture, so code that swaps pictures only when the enabled state changes would
// leave the normal look on a dead button.
TEST(ButtonLook, ImagesMadeWhileDisabledShowTheDisabledLook) {
  BriskPDFColorButton colour;
  colour.resize(90, 36);
  colour.setEnabled(false);
  colour.createImage("Start", QColor(10, 120, 200), 13, false);
  EXPECT_EQ(colour.shown(), Shown::Disabled);
  EXPECT_EQ(colour.displayedImage(), colour.disableImage());
  colour.setEnabled(true);
  EXPECT_EQ(colour.shown(), Shown::Normal);

  // Both setters of the plain button are tried while it is disabled: replacing the normal picture
  // by either one must not bring the normal look back.
  BriskPDFButton plain;
  plain.setEnabled(false);
  QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::red);
  plain.setImage(picture);
  EXPECT_EQ(plain.shown(), Shown::Disabled);
  plain.setNormalImage(picture);
  EXPECT_EQ(plain.shown(), Shown::Disabled);
}

TEST(ButtonLook, KeyboardFocusAndSpaceReturnPressTheButton) {
  QWidget host;
  // The host is the parent and owns the button, so the stack widget deletes it when the test ends.
  auto* button = new BriskPDFColorButton(&host);
  button->setGeometry(10, 10, 90, 36);
  button->createImage("Add", QColor(10, 120, 200), 13, false);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
  // Space and Return add one click each, making 2. QAbstractButton by itself clicks on Space but
  // not on Return, so Return is the key that depends on the button's own handling.
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(clicks, 2);
  // Qt drops key events for a disabled widget, so the count has to stay at 2.
  button->setEnabled(false);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(clicks, 2);
}

class ScreenFeedback : public ToolScreenFixture {
 protected:
  // Runs the event loop while it polls, for at most a minute, and returns false on a timeout, so
  // callers assert on it. A screen that never started is also "not converting": the wait proves an
  // end only when clickConvert() came just before it.
  static bool WaitThumbJob(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isConverting(); }, 60000);
  }
  // Needed after addFilesInBackground(), which returns before the pages are listed; converting
  // earlier would work on an unfinished list.
  static bool WaitLoaded(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60000);
  }
};

TEST_F(ScreenFeedback, AFirstOpenedToolShowsItsDisabledButtonsDisabled) {
  auto* rotate = Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate);
  ASSERT_NE(rotate, nullptr);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (StateImageButton* b : {static_cast<StateImageButton*>(rotate->removeButton()),
                              static_cast<StateImageButton*>(rotate->startButton())}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->shown(), Shown::Disabled);
  }
  EXPECT_EQ(rotate->addButton()->shown(), Shown::Normal);
  // The first file enables Start. The same button object must then change its picture, without the
  // screen being opened again.
  rotate->addFiles({Pdf("a.pdf", 1)}, -1);
  EXPECT_EQ(rotate->startButton()->shown(), Shown::Normal);
}

TEST_F(ScreenFeedback, TabWalksTheHomeTilesAndReturnPressesStart) {
  // QApplication::focusWidget() reports a widget only while one of the application's windows is
  // active, so the window is activated before the first Tab.
  window->activateWindow();
  HomepageView* home = view()->homepageView();
  QTest::keyClick(window.get(), Qt::Key_Tab);
  QWidget* first = QApplication::focusWidget();
  // qobject_cast of a null pointer gives null, so this one check covers both "nothing has the
  // focus" and "something other than a tile has it", and keeps a null widget out of the next
  // keyClick.
  ASSERT_NE(qobject_cast<BriskPDFImageButton*>(first), nullptr);
  QTest::keyClick(first, Qt::Key_Tab);
  QWidget* second = QApplication::focusWidget();
  EXPECT_NE(second, first);
  EXPECT_NE(qobject_cast<BriskPDFImageButton*>(second), nullptr);
  // Space on the focused Rotate tile opens its screen.
  BriskPDFImageButton* rotateTile = home->tile("btnRotate");
  rotateTile->setFocus();
  QTest::keyClick(rotateTile, Qt::Key_Space);
  auto* rotate = qobject_cast<RotatePDFView*>(view()->currentView());
  ASSERT_NE(rotate, nullptr);

  // Return with an empty list does nothing; with a file it starts the job.
  QTest::keyClick(rotate, Qt::Key_Return);
  EXPECT_FALSE(rotate->isConverting());
  rotate->addFiles({Pdf("turn.pdf", 1)}, -1);
  EXPECT_EQ(rotate->defaultButton(), rotate->startButton());
  QTest::keyClick(rotate, Qt::Key_Return);
  ASSERT_TRUE(WaitForEnd(rotate));
  EXPECT_EQ(rotate->fileAt(0)->stateIndex(), kStateDone) << rotate->fileAt(0)->failReason();
}

TEST_F(ScreenFeedback, AFailedRowSaysWhyAndLongNamesHaveTheirWholePathAsTooltip) {
  auto* rotate = Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate);
  ASSERT_NE(rotate, nullptr);
  // 80 letters plus ".pdf" make a name of 84 characters; the tooltip must give the whole path,
  // folder included.
  const QString path = Pdf(std::string(80, 'n') + ".pdf", 1);
  rotate->addFiles({path}, -1);
  QAbstractItemModel* model = rotate->tableView()->model();
  EXPECT_EQ(model->data(model->index(0, 1), Qt::ToolTipRole).toString(), path);
  PDFFileInfo* item = rotate->fileAt(0);
  // State and reason are set by hand, without a job, so only the display is tested: the cell joins
  // them as "Failed: " plus the reason, while the tooltip holds the reason alone.
  item->setStateIndex(kStateFailed);
  item->setFailReason("the output could not be written");
  EXPECT_EQ(rotate->cellText(0, 2), "Failed: the output could not be written");
  EXPECT_EQ(model->data(model->index(0, 2), Qt::ToolTipRole).toString(), "the output could not be written");
}

TEST_F(ScreenFeedback, OpeningAResultOrTheFolderThatNothingCanOpenShowsANotice) {
  auto* rotate = Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate);
  ASSERT_NE(rotate, nullptr);
  rotate->addFiles({Pdf("a.pdf", 1)}, -1);
  rotate->clickConvert();
  ASSERT_TRUE(WaitForEnd(rotate));
  ASSERT_EQ(rotate->fileAt(0)->stateIndex(), kStateDone);
  // Switched only after the job has ended, so that a real result exists to be opened. Clearing the
  // record starts the counts at zero: 1 after the result, 2 after the folder.
  services.answer = false;
  services.opened.clear();
  emit rotate->tableView()->clickedDest(0);
  ASSERT_EQ(services.opened.size(), 1u);
  ASSERT_NE(rotate->lastAlert(), nullptr);
  EXPECT_TRUE(rotate->lastAlert()->informativeText().startsWith(LoadQString("IDS_OPEN_RESULT_FAILED")));
  EXPECT_TRUE(rotate->lastAlert()->informativeText().contains(
      QString::fromStdString(rotate->fileAt(0)->destFilePathName())));
  CloseAlerts();
  rotate->clickBtnOpen();
  EXPECT_EQ(services.opened.size(), 2u);
  // The notice is searched among all visible message boxes instead of through lastAlert(), so it
  // counts whichever object shows it; the |= keeps a match when later boxes have other texts.
  bool folderNotice = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
      folderNotice |= box->informativeText().startsWith(LoadQString("IDS_OPEN_FOLDER_FAILED"));
  EXPECT_TRUE(folderNotice);
}

TEST_F(ScreenFeedback, ExtractImagesSaysNoImageWasFoundAndLeavesNoEmptyFolder) {
  auto* screen = Open<ExtractImagesView>(&MainWndView::clickExtractImages, MainWndView::kExtractImages);
  ASSERT_NE(screen, nullptr);
  screen->addFiles({Pdf("text-only.pdf", 2)}, -1);
  screen->clickConvert();
  ASSERT_TRUE(WaitForEnd(screen));
  const PDFFileInfo* item = screen->fileAt(0);
  // A PDF without images ends as failed, not done, which is what lets the row carry a reason.
  EXPECT_EQ(item->stateIndex(), kStateFailed);
  EXPECT_EQ(item->failReason(), LoadString("IDS_NO_IMAGE_FOUND"));
  EXPECT_TRUE(screen->cellText(0, 2).contains(QString::fromStdString(LoadString("IDS_NO_IMAGE_FOUND"))));
  // is_empty() is true only for a folder with no entries, so a stray file would fail this as well
  // as an empty subfolder.
  EXPECT_TRUE(fs::is_empty(outDir)) << "an empty image folder was left";
}

TEST_F(ScreenFeedback, CombineEndsWithANoticeNamingItsOutput) {
  auto* screen = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Pdf("a.pdf", 1), Pdf("b.pdf", 1)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  screen->clickConvert();
  ASSERT_TRUE(WaitThumbJob(screen));
  ASSERT_NE(screen->lastAlert(), nullptr);
  const QString text = screen->lastAlert()->informativeText();
  EXPECT_TRUE(text.startsWith(LoadQString("IDS_JOB_FINISHED")));
  // The output name is fixed and comes from neither source, a.pdf or b.pdf.
  EXPECT_TRUE(text.contains(QString::fromStdString((outDir / "Merged File.pdf").string())));
}

TEST_F(ScreenFeedback, ToolTextsSayWhatTheControlsDo) {
  auto* images = Open<ImageToPDFView>(&MainWndView::clickFromImage, MainWndView::kImageToPDF);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->chooseTipLabel()->text(), LoadQString("IDS_CHOOSEIMAGETIP"));
  // Comparing the label with its string would pass whatever the string says; this checks the
  // wording itself.
  EXPECT_FALSE(images->chooseTipLabel()->text().contains("PDF"));
  auto* rearrange = Open<RearrangePDFView>(&MainWndView::clickRearrangePDF, MainWndView::kRearrange);
  ASSERT_NE(rearrange, nullptr);
  // No Add More button here, so the hint does not mention one.
  EXPECT_FALSE(rearrange->listTipLabel()->text().contains("Add More"));
  // The turn directions are named.
  EXPECT_TRUE(LoadQString("IDS_ROTATE_90").contains("clockwise"));
  EXPECT_TRUE(LoadQString("IDS_ROTATE_270").contains("counter-clockwise"));
}

using ConverterKeys = apptest::ConverterFixture;

TEST_F(ConverterKeys, ArrowKeysTurnThePreviewsPagesAndReturnInThePageFieldDoesNotStart) {
  Open(1);
  screen->addFiles({Pdf("a.pdf", 3)}, -1);
  // The preview follows the selected row, so a row is selected before its pages are counted.
  screen->selectRow(0);
  BriskPDFView* preview = screen->preview();
  ASSERT_EQ(preview->pageCount(), 3);
  EXPECT_EQ(preview->currentPageIndex(), 0);
  // Page indexes start at 0: Right goes 0 to 1, Page Down 1 to 2, Left 2 back to 1. That leaves
  // the preview away from the page typed next.
  QTest::keyClick(preview, Qt::Key_Right);
  EXPECT_EQ(preview->currentPageIndex(), 1);
  QTest::keyClick(preview, Qt::Key_PageDown);
  EXPECT_EQ(preview->currentPageIndex(), 2);
  QTest::keyClick(preview, Qt::Key_Left);
  EXPECT_EQ(preview->currentPageIndex(), 1);
  QLineEdit* field = screen->previewToolsView()->currentPageField();
  field->setFocus();
  // The field counts from 1, so "3" means index 2. Qt passes a key event that a widget does not
  // accept on to its parents, so Return in the field must turn the page without also starting the
  // job.
  field->setText("3");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(preview->currentPageIndex(), 2);
  EXPECT_FALSE(screen->isConverting());
}

TEST(HelpMenu, OpensTheShippedHelpAndHidesItemsWithoutAnAddress) {
  // Settings and services are declared before the delegate, so they are destroyed after it and
  // stay in place for its whole life.
  apptest::ScopedSettings settings;
  apptest::RecordingServices services;
  brisktest::TempDir home;
  const QByteArray oldHome = qgetenv("HOME");
  // HOME points to an empty temporary folder only while the delegate is constructed, which keeps
  // the user's own home out of its start-up.
  qputenv("HOME", QByteArray::fromStdString(home.str()));
  AppDelegate delegate;
  qputenv("HOME", oldHome);
  ASSERT_NE(delegate.menuHelp(), nullptr);
  EXPECT_TRUE(delegate.menuHelp()->isVisible());
  for (QAction* item : {delegate.menuVideoTutorial(), delegate.menuVisitWebsite(), delegate.menuContact(),
                        delegate.menuProductPage()})
    EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
  // The help is built in: started from a folder with nothing beside it, F1 still shows it, in the
  // application's own window, without any program to open it.
  brisktest::TempDir elsewhere;
  const QString oldFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(elsewhere.str())));
  // ":/" is the prefix of Qt's compiled-in resources, so the path does not depend on the current
  // folder.
  EXPECT_TRUE(HelpDocumentPath().startsWith(":/"));
  EXPECT_EQ(delegate.menuHelp()->shortcut(), QKeySequence(QKeySequence::HelpContents));
  delegate.menuHelp()->trigger();
  // The current folder belongs to the whole process. It is put back before the next ASSERT, which
  // could leave the test early and strand later tests in a deleted folder.
  QDir::setCurrent(oldFolder);
  EXPECT_TRUE(services.opened.empty());
  auto* window = delegate.mainWindow()->findChild<QDialog*>("HelpWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  auto* text = window->findChild<QTextBrowser*>("HelpText");
  ASSERT_NE(text, nullptr);
  const QString shown = text->toPlainText();
  for (const char* line : {"right-click the page", "Ctrl+=", "merge the selected cells", "Analyse by Data",
                           "Save Areas / Load Areas", "detect the tables of all pages"})
    EXPECT_TRUE(shown.contains(line)) << line;
  // A second request raises the same window.
  delegate.menuHelp()->trigger();
  // The search goes by object name and also finds hidden dialogs, so a second window would be
  // counted even if it were not shown.
  EXPECT_EQ(delegate.mainWindow()->findChildren<QDialog*>("HelpWindow").size(), 1);
  window->close();
}

}  // namespace
