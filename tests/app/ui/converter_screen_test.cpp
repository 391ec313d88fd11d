// The converter screen: its look per converter kind, the file list (panel, drops, password tests,
// damaged and locked files, removal), the preview and page-range controls, and the option sheets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/PDFConverter/ConverterOptionViews.h"
#include "app/ui/ConverterFixture.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/TextFields.h"
#include "job/PDFConverterImp.h"

namespace {

using apptest::ConverterFixture;

// ---- Look and set-up -------------------------------------------------------------------------------

struct KindCase {
  // Handed to Open to choose the kind. The numbers have gaps, so a kind cannot be found by its
  // position in the table below.
  int type;
  const char* title;
  QColor colour;
  // Whether the toolbar for drawing areas over the preview is shown; false for type 8 alone.
  bool areaToolbar;
  // Rows the table shows without scrolling. The expected height follows from it: 276 for four rows
  // and 332 for five, so the fifth row adds 56 pixels. The four-row kinds are also the ones that
  // show the output settings button.
  int rows;
};
// Types 2 and 13 are the five-row kinds, the ones without an output settings button. A new kind
// needs an entry here to be covered by the look test, which runs through this table and nothing
// else.
const KindCase kKinds[] = {
    {1, "PDF to Word", {22, 105, 174}, true, 4},         {2, "PDF to PowerPoint", {225, 63, 49}, true, 5},
    {3, "PDF to Excel", {123, 184, 65}, true, 4},        {6, "PDF to EPUB", {211, 145, 38}, true, 4},
    {8, "PDF to Images", {253, 172, 39}, false, 4},      {11, "PDF to Pages", {22, 87, 143}, true, 4},
    {12, "PDF to Numbers", {103, 154, 57}, true, 4},     {13, "PDF to Keynote", {185, 56, 43}, true, 5},
};

using ConverterLook = ConverterFixture;

// All kinds are opened one after another in the same fixture, so anything left over from the
// previous kind fails in the next. Going from Word to PowerPoint to Excel, for example, the table
// must grow from 276 to 332 and then shrink back to 276. SCOPED_TRACE puts the kind's title into
// each failure.
TEST_F(ConverterLook, EveryKindOpensWithItsTitleColourRowsAndTools) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.title);
    Open(c.type);
    EXPECT_EQ(screen->geometry(), QRect(0, 0, 1140, 635));
    EXPECT_EQ(screen->titleLabel()->text(), c.title);
    EXPECT_FALSE(screen->titleImage()->pixmap().isNull());
    EXPECT_EQ(screen->buttonColor(), c.colour);
    // The Add button's plate is drawn in the kind's colour (sampled at its left end, away from the title).
    const QImage plate = screen->addButton()->normalImage();
    // Ends the test on a null image, because the pixel read below would lie outside it and its
    // result would mean nothing.
    ASSERT_FALSE(plate.isNull());
    // QColor built from a QRgb ignores the alpha part, so this compares red, green and blue as
    // opaque colours.
    EXPECT_EQ(QColor(plate.pixel(6, plate.height() / 2)).rgb(), c.colour.rgb());
    EXPECT_EQ(screen->listLineCount(), c.rows);
    EXPECT_EQ(screen->tableView()->height(), c.rows == 4 ? 276 : 332);
    EXPECT_EQ(screen->outputSettingButton()->isVisible(), c.rows == 4);
    EXPECT_EQ(screen->drawToolsView()->isVisible(), c.areaToolbar);
    EXPECT_EQ(screen->stateColumnWidth(), 135);
    EXPECT_FALSE(screen->preview()->isVisible());
    EXPECT_TRUE(screen->addButton()->isEnabled());
    EXPECT_FALSE(screen->removeButton()->isEnabled());
    EXPECT_FALSE(screen->startButton()->isEnabled());
    EXPECT_FALSE(screen->cancelButton()->isVisible());
    EXPECT_FALSE(screen->progressBar()->isVisible());
    // The bar hangs 2 pixels under the table, so it has to move down with the taller table of the
    // five-row kinds. The sum y + height is used because QRect::bottom() is one less than that.
    EXPECT_EQ(screen->progressBar()->y(), screen->tableView()->y() + screen->tableView()->height() + 2);
    EXPECT_TRUE(screen->allPagesRadio()->isChecked());
    EXPECT_FALSE(screen->pageRangeField()->isEnabled());
    EXPECT_EQ(screen->outputFolderField()->text(), QString::fromStdString(outDir.string()));
  }
}

TEST_F(ConverterLook, ButtonsShareOneWidthAndTheRangeMarkStopsAt425) {
  Open(1);
  const int b = screen->addButton()->width();
  EXPECT_EQ(screen->removeButton()->width(), b);
  // Start and Cancel take turns in one place: just one of them is visible at a time, but the
  // hidden one keeps its geometry and can still be compared.
  EXPECT_EQ(screen->startButton()->geometry(), screen->cancelButton()->geometry());
  EXPECT_EQ(screen->addButton()->geometry().topLeft(), QPoint(32, 79));
  // Remove and Start follow 30 pixels apart (B may have a fraction, so allow one pixel).
  EXPECT_NEAR(screen->removeButton()->x(), 32 + b + 30, 1);
  EXPECT_NEAR(screen->startButton()->x(), screen->removeButton()->x() + b + 30, 1);
  EXPECT_EQ(screen->outputSettingButton()->geometry().topLeft(), QPoint(32, 433));
  EXPECT_EQ(screen->outputFolderField()->geometry(), QRect(32, 595, 300, 36));
  EXPECT_EQ(screen->browseButton()->geometry(), QRect(344, 595, 40, 36));
  // The two folder buttons touch: browse covers 344 to 384 and this one 384 to 425. That ends the
  // row at 425, the same limit that the range mark below must keep.
  EXPECT_EQ(screen->openFolderButton()->geometry(), QRect(384, 595, 41, 36));
  EXPECT_EQ(screen->backButton()->size(), QSize(23, 23));
  // The field starts 6 after the selected-pages radio; the long mark is pulled back to end at 425
  // and the field ends 4 before it.
  QRadioButton* radio = screen->selectedPagesRadio();
  // Positions are written as x + width, the first pixel after a widget. QRect::right() would give
  // one less and shift the gaps of 6 and 4 by a pixel.
  EXPECT_EQ(screen->pageRangeField()->x(), radio->x() + radio->width() + 6);
  QLabel* mark = screen->pageRangeMark();
  EXPECT_LE(mark->x() + mark->width(), 425);
  EXPECT_EQ(screen->pageRangeField()->x() + screen->pageRangeField()->width(), mark->x() - 4);
  EXPECT_EQ(screen->pageRangeField()->placeholderText(), "for example 1,3,5-8");
}

// The left panel has a fixed width of 486, so a wider window gives all its extra width to the
// preview, and both toolbars must be centred again in what lies to the right of 486.
TEST_F(ConverterLook, ToolbarsStayCentredInTheRightPanelWhenTheWindowGrows) {
  Open(1);
  // The extra is added to the current width: the first pass checks the layout as opened, the
  // second after growing by 300.
  for (int extra : {0, 300}) {
    window->resize(window->width() + extra, window->height());
    QApplication::processEvents();
    const int w = screen->width();
    const QWidget* tools = screen->previewToolsView();
    // The centre is computed in floating point and then cut to a whole pixel. With a screen 1140
    // wide and a toolbar of 201, (1140 - 486 - 201) * 0.5 + 486 is 712.5, so x is 712. Rounding up
    // or halving in another order could differ by one pixel.
    EXPECT_EQ(tools->x(), static_cast<int>((w - 486 - tools->width()) * 0.5 + 486)) << w;
    EXPECT_EQ(tools->y(), screen->height() - 32);
    const QWidget* draw = screen->drawToolsView();
    EXPECT_EQ(draw->x(), static_cast<int>((w - 486 - draw->width()) * 0.5 + 486)) << w;
    EXPECT_EQ(screen->preview()->x(), 486);
    EXPECT_EQ(screen->preview()->width(), w - 486);
    EXPECT_EQ(screen->tableView()->x(), 32);
  }
  // The dividers: the panel edge, the line under the title, the line above the page tools.
  const QImage shot = screen->grab().toImage();
  // Widget positions are used directly as image positions, which holds at a device pixel ratio of
  // 1. Column 485 is the last one before the preview at 486, and the third sample lies 8 pixels
  // above the page tools, which start at height - 32.
  EXPECT_EQ(shot.pixelColor(485, 300), QColor(192, 192, 192));
  EXPECT_EQ(shot.pixelColor(200, 69), QColor(192, 192, 192));
  EXPECT_EQ(shot.pixelColor(700, screen->height() - 40), QColor(192, 192, 192));
}

TEST_F(ConverterLook, BackLeavesFullScreenButNotAMaximisedWindow) {
  Open(1);
  window->showFullScreen();
  // Lets the window's state change be handled before it is checked and before Back acts on it.
  QApplication::processEvents();
  ASSERT_TRUE(window->isFullScreen());
  screen->clickBtnBack();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_EQ(view()->currentView(), view()->homepageView());

  // The same window goes on to the second half, which therefore depends on the first half having
  // left full screen.
  Open(1);
  window->showMaximized();
  QApplication::processEvents();
  screen->clickBtnBack();
  EXPECT_FALSE(window->isFullScreen()) << "a maximised window must not enter full screen";
  // windowState() is a set of flags, so the maximised flag is tested alone and others may be set
  // beside it.
  EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(view()->currentView(), view()->homepageView());
}

TEST(PageRangePlaceholder, TakesTheTextInsideTheBracketsAndNeverReadsPastTheEnd) {
  struct Case {
    QString hint;
    QString expected;
    // Separates two results that look the same: a hint with an opening bracket but nothing after
    // it gives an empty string, while a hint without brackets gives a null one.
    bool isNull;
  };
  // In the full-width case the literal is split before 1-3 because a hex escape takes in all hex
  // digits that follow it: written in one piece, \x88 would swallow the 1. In the case ")(" the
  // closing bracket comes before the opening one and so does not end the text, which leaves it
  // empty.
  const Case cases[] = {
      {"Pages (for example 1,3,5-8)", "for example 1,3,5-8", false},
      {QString::fromUtf8("\xE9\xA1\xB5\xEF\xBC\x88" "1-3\xEF\xBC\x89"), "1-3", false},  // full-width brackets
      {"a(b)c", "b", false},
      {"ends with an opening bracket (", "", false},
      {"(", "", false},
      {")(", "", false},
      {"no brackets here", "", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    const QString got = PageRangePlaceholder(c.hint);
    EXPECT_EQ(got, c.expected) << c.hint.toStdString();
    // QString compares a null string equal to an empty one, so the check above cannot tell them
    // apart and this one is needed.
    EXPECT_EQ(got.isNull(), c.isNull) << c.hint.toStdString();
  }
}

// ---- File list -------------------------------------------------------------------------------------

using ConverterFiles = ConverterFixture;

// The good files have different page counts, 2 and 3, so the later checks can tell by the count
// alone which file a row or the preview holds.
TEST_F(ConverterFiles, ThreeFilesWithADamagedSecondGiveTwoRowsAndOneAlert) {
  Open(1);
  const QString first = Pdf("first.pdf", 2);
  const QString damaged = Damaged("second.pdf");
  const QString third = Pdf("third.pdf", 3);
  // The click just records a request with the fixture's chooser. The files are added when the test
  // answers it, so the request count is checked in between.
  screen->clickAdd();
  ASSERT_EQ(chooser.fileRequests, 1);
  chooser.answerFiles({first, damaged, third});

  ASSERT_EQ(screen->fileCount(), 2);
  EXPECT_EQ(screen->fileAt(0)->filePathName(), first.toStdString());
  EXPECT_EQ(screen->fileAt(0)->index(), 1u);
  EXPECT_EQ(screen->fileAt(0)->pageCount(), 2);
  EXPECT_EQ(screen->fileAt(1)->filePathName(), third.toStdString());
  // Indexes start at 1 and have no gap for the refused file: the third path given gets index 2 in
  // row 1.
  EXPECT_EQ(screen->fileAt(1)->index(), 2u);
  EXPECT_EQ(screen->fileAt(1)->destType(), 1);
  EXPECT_EQ(screen->fileAt(1)->convertRealPages(), "All");
  const QAbstractItemModel* model = screen->tableView()->model();
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "2");
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), "third.pdf");
  EXPECT_EQ(model->data(model->index(1, 2)).toString(), "Waiting");

  const auto alerts = VisibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], screen->lastAlert());
  EXPECT_EQ(alerts[0]->windowModality(), Qt::WindowModal);
  EXPECT_EQ(alerts[0]->text(), "Notice");
  // Each damaged file is listed by its full path on its own line, with four spaces before it and a
  // line break after it, including the last.
  EXPECT_EQ(alerts[0]->informativeText(),
            "The following PDF files are damaged or cannot be opened:\r\n    " + damaged + "\r\n");
  // Closing this alert is what lets a notice about locked files follow, so the check for no second
  // notice counts only after the close and the Settle.
  alerts[0]->done(0);
  Settle();
  EXPECT_TRUE(VisibleAlerts().empty()) << "no locked file: no second notice";

  // The last file added is selected and shown; the panel's folder is remembered.
  EXPECT_EQ(screen->selectedFileInfo(), screen->fileAt(1));
  EXPECT_TRUE(screen->preview()->isVisible());
  EXPECT_EQ(screen->preview()->pageCount(), 3);
  EXPECT_TRUE(screen->removeButton()->isEnabled());
  EXPECT_TRUE(screen->startButton()->isEnabled());
  EXPECT_TRUE(screen->outputSettingButton()->isEnabled());
  EXPECT_EQ(settings.settings.GetString("Open Directory"), dir.str());
  // Opens the chooser a second time just to read the folder it starts in. It is left unanswered,
  // so the list does not change.
  screen->clickAdd();
  EXPECT_EQ(chooser.lastStartFolder, QString::fromStdString(dir.str()));
}

// Adding files shows the busy pointer while the files are opened, and a click on Start made
// meanwhile (queued in the window's events until the add returns) is not lost: it starts the job on
// the files just listed.
TEST_F(ConverterFiles, AClickOnStartDuringAnAddStartsTheJob) {
  Open(1);
  const QString pdf = Pdf("long.pdf", 40);
  ASSERT_FALSE(screen->startButton()->isEnabled()) << "nothing to convert before the add";
  int jobs = 0;
  // Counts the jobs created. The count shows both that no job starts inside the add and that the
  // click starts exactly one.
  screen->setJobCreatedHook([&jobs](PDFConverterImp&) { ++jobs; });
  BriskPDFColorButton* start = screen->startButton();
  const QPointF at = QRectF(start->rect()).center();
  const QPointF global = start->mapToGlobal(at);
  // postEvent queues the events and returns at once; Qt then owns and deletes them, which is why
  // they are made with new. Both are posted before the add, while Start is still disabled. If the
  // add ran the event loop before enabling the button, the disabled button would drop the click.
  QApplication::postEvent(start, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                 Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(start, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                 Qt::NoButton, Qt::NoModifier));
  // Starts with a shape other than the expected one, so the check also fails if rowsInserted never
  // fires or no override cursor is set.
  Qt::CursorShape during = Qt::ArrowCursor;
  // Rows are inserted in the middle of the add, which makes this signal a point at which the
  // pointer can be read while the files are being taken in.
  QObject::connect(screen->tableView()->model(), &QAbstractItemModel::rowsInserted, screen, [&during] {
    if (QApplication::overrideCursor()) during = QApplication::overrideCursor()->shape();
  });
  screen->clickAdd();
  chooser.answerFiles({pdf});
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer ends with the add";
  // Still zero after the add has returned: the queued click has not been delivered yet. It arrives
  // once qWaitFor runs the event loop, and by then the list has a file and Start is enabled.
  EXPECT_EQ(jobs, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return jobs == 1; }, 10000)) << "the click was lost";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isConverting(); }, 120000));
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone) << screen->fileAt(0)->failReason();
}

// The header band ends where the table ends: over the rows alone while they fit, over the rows
// and the scroll bar (the header's end drawn above the bar) once they do not; nothing beside the
// table makes the header look wider than its rows.
TEST_F(ConverterFiles, TheHeaderBandIsAsWideAsTheRowsBelowIt) {
  Open(1);
  BriskPDFTableView* table = screen->tableView();
  const auto expectNothingBeside = [&] {
    for (QWidget* w : screen->findChildren<QWidget*>()) {
      // findChildren searches all levels, so widgets inside the table turn up too. Comparing the
      // parent keeps the screen's direct children, whose geometry is in the same coordinates as
      // the table's, and leaves out the header corner, which belongs to the table.
      if (!w->isVisible() || w->parentWidget() != screen) continue;
      const QRect r = w->geometry();
      // Beside the table's right edge, level with its header.
      if (r.x() >= table->geometry().right() && r.x() < table->geometry().right() + 30 && r.y() < table->y() + 51 &&
          r.bottom() > table->y())
        ADD_FAILURE() << "a widget beside the header at " << r.x() << "," << r.y() << " " << r.width() << "x"
                      << r.height();
    }
  };
  screen->addFiles({Pdf("one.pdf")}, -1);
  Settle();
  EXPECT_FALSE(table->verticalScrollBar()->isVisible());
  EXPECT_EQ(table->horizontalHeader()->width(), table->viewport()->width());
  // Without a scroll bar the rows take the full width of the table less its frame on both sides.
  EXPECT_EQ(table->viewport()->width(), table->width() - 2 * table->frameWidth());
  EXPECT_FALSE(table->headerCorner()->isVisible());
  expectNothingBeside();

  QStringList more;
  // Six more files make seven rows, more than the four this kind shows, so the scroll bar must
  // appear.
  for (int i = 2; i <= 7; ++i) more << Pdf("file" + std::to_string(i) + ".pdf");
  screen->addFiles(more, -1);
  Settle();
  ASSERT_TRUE(table->verticalScrollBar()->isVisible());
  const QRect port = table->viewport()->geometry();
  EXPECT_EQ(table->horizontalHeader()->width(), port.width());
  ASSERT_TRUE(table->headerCorner()->isVisible());
  const QRect corner = table->headerCorner()->geometry();
  // The corner fills the gap exactly: it starts where the viewport ends and reaches to the inner
  // edge of the frame, the strip that the scroll bar takes up below the header.
  EXPECT_EQ(corner.x(), port.x() + port.width());
  EXPECT_EQ(corner.x() + corner.width(), table->width() - table->frameWidth());
  EXPECT_EQ(corner.height(), table->horizontalHeader()->height());
  // Drawn white as the header is, not left to the scroll bar's grey.
  const QImage shot = table->grab().toImage();
  EXPECT_EQ(shot.pixelColor(corner.center()), QColor(Qt::white));
  expectNothingBeside();
}

TEST_F(ConverterFiles, ALockedFileGetsItsPasswordThroughTheSharedPrompt) {
  Open(1);
  const QString locked = Pdf("locked.pdf", 2, "user-secret", "owner-secret");
  screen->addFiles({locked}, -1);
  ASSERT_EQ(screen->fileCount(), 1);
  PDFFileInfo* item = screen->fileAt(0);
  EXPECT_TRUE(item->encrypted());
  // The file has two pages, but a locked file counts as one until a password opens it; the count
  // is checked again after the prompt.
  EXPECT_EQ(item->pageCount(), 1);
  EXPECT_FALSE(screen->preview()->isVisible()) << "a locked file shows no pages";
  const QAbstractItemModel* model = screen->tableView()->model();
  const QImage lockedIcon = model->data(model->index(0, 0), Qt::DecorationRole).value<QImage>();
  EXPECT_FALSE(lockedIcon.isNull());

  // The notice about locked files comes once the screen has settled; the preview stays hidden.
  EXPECT_TRUE(VisibleAlerts().empty());
  Settle();
  EXPECT_FALSE(screen->preview()->isVisible());
  ASSERT_NE(view()->lastNotice(), nullptr);
  EXPECT_TRUE(view()->lastNotice()->isVisible());
  EXPECT_EQ(view()->lastNotice()->informativeText(), LoadQString("IDS_ENCRYPTEDFILE"));
  CloseAlerts();

  // A click on the lock opens the main window's prompt for this file.
  QWidget* viewport = screen->tableView()->viewport();
  // The position is in the viewport's coordinates: near the left edge of the first row, where the
  // lock is drawn, and 28 down, half of the 56 pixels that one row adds to the table.
  apptest::Press(viewport, QPointF(10, 28));
  apptest::Release(viewport, QPointF(10, 28));
  ASSERT_TRUE(view()->passwordPanel()->isVisible());
  EXPECT_EQ(view()->inputPasswordFileInfo(), item);
  // The owner password is given, not the user password: either one has to open the file, and the
  // accepted text is stored in userPassword.
  view()->passwordField()->setText("owner-secret");
  view()->clickInputPasswordOK();

  EXPECT_FALSE(view()->passwordPanel()->isVisible());
  EXPECT_EQ(item->userPassword(), "owner-secret");
  EXPECT_EQ(item->pageCount(), 2);
  EXPECT_TRUE(screen->preview()->isVisible());
  EXPECT_EQ(screen->preview()->pageCount(), 2);
  EXPECT_EQ(screen->previewToolsView()->pageCountField()->text(), "2");
  const QImage unlockedIcon = model->data(model->index(0, 0), Qt::DecorationRole).value<QImage>();
  EXPECT_FALSE(unlockedIcon.isNull());
  // QImage compares by content, so this shows that the picture itself changed and not just the
  // object that holds it.
  EXPECT_NE(unlockedIcon, lockedIcon);
  // Once it has a password the lock opens no prompt.
  apptest::Press(viewport, QPointF(10, 28));
  apptest::Release(viewport, QPointF(10, 28));
  EXPECT_FALSE(view()->passwordPanel()->isVisible());
}

TEST_F(ConverterFiles, TheDamagedFilesAlertComesBeforeTheLockedFilesNotice) {
  Open(3);
  screen->addFiles({Damaged("broken.pdf"), Pdf("locked.pdf", 1, "pw", "pw2")}, -1);
  EXPECT_EQ(screen->fileCount(), 1);
  // Both messages are due, but settling with the first one open must show that one alone. The
  // locked files' notice waits until the damaged files' alert is closed.
  Settle();
  auto alerts = VisibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0]->informativeText().contains("broken.pdf"));
  alerts[0]->done(0);
  Settle();
  alerts = VisibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], view()->lastNotice());
  EXPECT_EQ(alerts[0]->informativeText(), LoadQString("IDS_ENCRYPTEDFILE"));
}

// Drops the URLs on the table at a viewport position; whether the drop was taken.
bool DropOn(PDFConverterView* screen, const QList<QUrl>& urls, QPointF at, const QString& text = QString()) {
  QMimeData data;
  // An empty list is left out altogether, so the data then carries no URL format. That is how the
  // helper makes a drop of plain text that is not a drop of files.
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  QWidget* viewport = screen->tableView()->viewport();
  // The events go to the viewport, where an item view receives its drags. sendEvent delivers them
  // at once and does not take ownership, so unlike posted events they can live on the stack.
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  // The enter is expected to be accepted even when nothing in the list can be used; a refusal
  // shows up in the drop alone, which is what the function returns.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  return drop.isAccepted();
}

TEST_F(ConverterFiles, DroppedPdfsLandInOrderAboveTheRowUnderThePointer) {
  Open(1);
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf"), Pdf("c.pdf")}, -1);
  const QString x = Pdf("x.pdf"), y = Pdf("y.pdf");
  // 10 pixels down is inside the first row, so both files go in above it, x before y, and all five
  // rows are numbered afresh from 1.
  ASSERT_TRUE(DropOn(screen, {QUrl::fromLocalFile(x), QUrl::fromLocalFile(y)}, QPointF(100, 10)));
  ASSERT_EQ(screen->fileCount(), 5);
  const char* expected[] = {"x.pdf", "y.pdf", "a.pdf", "b.pdf", "c.pdf"};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(screen->fileAt(row)->fileName(), expected[row]) << row;
    EXPECT_EQ(screen->fileAt(row)->index(), static_cast<unsigned>(row + 1)) << row;
  }
  // The column gives up 15 of its 135 pixels once the fifth file exceeds the four visible rows.
  EXPECT_EQ(screen->stateColumnWidth(), 120) << "five rows: room for the scroller";

  // Only existing files whose extension is pdf in any case: a folder named .pdf is passed over.
  std::filesystem::create_directory(dir / "folder.pdf");
  const QString capital = Pdf("LOUD.PDF");
  // 500 is below the last row, and a drop there adds at the end of the list. The folder is skipped
  // without spoiling the drop, since the list also holds a usable file.
  EXPECT_TRUE(DropOn(screen, {QUrl::fromLocalFile(QString::fromStdString((dir / "folder.pdf").string())),
                              QUrl::fromLocalFile(capital)},
                     QPointF(100, 500)));
  ASSERT_EQ(screen->fileCount(), 6);
  EXPECT_EQ(screen->fileAt(5)->fileName(), "LOUD.PDF");
  EXPECT_EQ(screen->fileAt(5)->index(), 6u);
  // Nothing usable: refused. Not files at all: taken and ignored.
  EXPECT_FALSE(DropOn(screen, {QUrl::fromLocalFile(QString::fromStdString((dir / "folder.pdf").string()))},
                      QPointF(100, 10)));
  EXPECT_TRUE(DropOn(screen, {}, QPointF(100, 10), "just text"));
  EXPECT_EQ(screen->fileCount(), 6);
}

TEST_F(ConverterFiles, TheStateColumnNarrowsPastTheVisibleRowsAndRemovingShowsTheNextFile) {
  for (int type : {1, 13}) {
    SCOPED_TRACE(type);
    Open(type);
    const int visible = type == 13 ? 5 : 4;
    // File number i gets i + 1 pages, so a page count names its file: f0 has 1, f1 has 2 and f2
    // has 3.
    for (int i = 0; i < visible; ++i) screen->addFiles({Pdf("f" + std::to_string(i) + ".pdf", i + 1)}, -1);
    EXPECT_EQ(screen->stateColumnWidth(), 135);
    screen->addFiles({Pdf("extra.pdf", 7)}, -1);
    EXPECT_EQ(screen->stateColumnWidth(), 120);

    // Remove the second file: the rows renumber, the column widens, the row in its place shows.
    screen->selectRow(1);
    // Takes out f1, which moves f2 up into row 1. The selection stays on that row, so the preview
    // must change from 2 pages to 3, and with the list back at the visible number of rows the
    // column returns to 135.
    screen->clickRemove();
    ASSERT_EQ(screen->fileCount(), visible);
    EXPECT_EQ(screen->stateColumnWidth(), 135);
    for (int row = 0; row < visible; ++row) EXPECT_EQ(screen->fileAt(row)->index(), static_cast<unsigned>(row + 1));
    EXPECT_EQ(screen->selectedRow(), 1);
    EXPECT_EQ(screen->preview()->pageCount(), 3) << "f2.pdf took the second row";
    EXPECT_EQ(screen->previewToolsView()->pageCountField()->text(), "3");

    // Removing everything disables Remove, Start and the settings and empties the preview.
    for (int row = 0; row < screen->fileCount(); ++row)
      screen->tableView()->selectionModel()->select(screen->tableView()->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // All rows go in one call, so removal has to cope with row numbers that shift while it works
    // through the selection.
    screen->clickRemove();
    EXPECT_EQ(screen->fileCount(), 0);
    EXPECT_FALSE(screen->removeButton()->isEnabled());
    EXPECT_FALSE(screen->startButton()->isEnabled());
    EXPECT_FALSE(screen->outputSettingButton()->isEnabled());
    EXPECT_FALSE(screen->preview()->isVisible());
    EXPECT_FALSE(screen->preview()->hasDocument());
  }
}

// ---- Preview and page range ------------------------------------------------------------------------

using ConverterPages = ConverterFixture;

TEST_F(ConverterPages, RangesAreCheckedAsTheyAreTypedAndOnlyValidOnesAreKept) {
  Open(1);
  screen->addFiles({Pdf("five.pdf", 5)}, -1);
  PDFFileInfo* item = screen->fileAt(0);
  BriskSyntaxCheckingTextField* field = screen->pageRangeField();
  QTest::mouseClick(screen->selectedPagesRadio(), Qt::LeftButton);
  EXPECT_TRUE(screen->selectedPagesRadio()->isChecked());
  EXPECT_FALSE(screen->allPagesRadio()->isChecked());
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(item->convertRealPages(), "All") << "choosing the radio changes no range";

  struct Case {
    const char* typed;
    bool valid;
    const char* stored;  // the last valid text typed on the way
  };
  // The file has five pages, and the text is checked after each key. Typing 1-3,6 passes through 1
  // and 1-3, which are stored, while the trailing comma and page 6 are refused, so 1-3 remains.
  // For 99999999999 the first 9 is already past the last page, so nothing is stored. A range
  // running backwards, 5-3, is valid and kept as typed.
  const Case cases[] = {
      {"1-3,5", true, "1-3,5"},  {"1-3,6", false, "1-3"}, {"0", false, ""},     {",5", false, ""},
      {"1,,2", false, "1"},      {"5-3", true, "5-3"},    {"1-2-3", false, "1-2"}, {"1 - 3", false, "1"},
      {"99999999999", false, ""}, {"all", true, "all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    field->setFocus();
    field->end(false);
    // Puts a character at the end so that the Backspace below has something to delete. On a field
    // that is already empty it would change nothing, and the range stored by the previous case
    // would stay and be taken for this one's result.
    QTest::keyClick(field, Qt::Key_2);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);  // the empty range is valid: the whole file
    EXPECT_EQ(item->convertRealPages(), "");
    QTest::keyClicks(field, c.typed);
    // The mark shows the state of the whole text after the last key; it may have come and gone
    // while the text was being typed.
    EXPECT_EQ(screen->pageRangeMark()->isVisible(), !c.valid);
    EXPECT_EQ(item->convertRealPages(), c.stored);
  }
  // "all" typed in lower case shows as the all-pages choice when the file is shown again.
  screen->setItemInfo(item);
  EXPECT_TRUE(screen->allPagesRadio()->isChecked());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_TRUE(field->text().isEmpty());
  // A text set by the screen is not typing: nothing is stored.
  item->setConvertPages("2-4");
  screen->setItemInfo(item);
  EXPECT_TRUE(screen->selectedPagesRadio()->isChecked());
  EXPECT_EQ(field->text(), "2-4");
  EXPECT_FALSE(screen->pageRangeMark()->isVisible());
  field->setText("9");
  EXPECT_EQ(item->convertRealPages(), "2-4");
}

TEST_F(ConverterPages, AllPagesAppliesToEverySelectedFileAndGoToPageKeepsInRange) {
  Open(1);
  screen->addFiles({Pdf("a.pdf", 4), Pdf("b.pdf", 4), Pdf("c.pdf", 4)}, -1);
  for (int row = 0; row < 3; ++row) screen->fileAt(row)->setConvertPages("1-2");
  QItemSelectionModel* selection = screen->tableView()->selectionModel();
  // ClearAndSelect first drops the selection that adding the files left behind, then the next call
  // adds row 2. That leaves row 1 unselected between two selected rows, so a change applied to the
  // whole span would be noticed.
  selection->select(screen->tableView()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selection->select(screen->tableView()->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  screen->clickBtnAllPages();
  EXPECT_EQ(screen->fileAt(0)->convertRealPages(), "All");
  EXPECT_EQ(screen->fileAt(1)->convertRealPages(), "1-2");
  EXPECT_EQ(screen->fileAt(2)->convertRealPages(), "All");

  screen->selectRow(1);
  BriskPDFView* preview = screen->preview();
  ASSERT_EQ(preview->pageCount(), 4);
  QLineEdit* current = screen->previewToolsView()->currentPageField();
  current->setText("3");
  screen->gotoPage();
  // The field counts pages from 1 and the preview from 0, so page 3 is index 2.
  EXPECT_EQ(preview->currentPageIndex(), 2);
  // The nearest values on either side of the valid pages 1 to 4. A refused number leaves the
  // preview where it is and puts the current page back into the field.
  for (const char* outside : {"0", "5"}) {
    current->setText(outside);
    screen->gotoPage();
    EXPECT_EQ(current->text(), "3") << outside;
    EXPECT_EQ(preview->currentPageIndex(), 2);
  }
  // Moving in the preview updates the tools as well: from page 3 it reaches 4, the last page, so
  // the next button goes off while the previous one stays on.
  preview->goToNextPage();
  EXPECT_EQ(current->text(), "4");
  EXPECT_FALSE(screen->previewToolsView()->nextButton()->isEnabled());
  EXPECT_TRUE(screen->previewToolsView()->previousButton()->isEnabled());
}

TEST_F(ConverterPages, ThePreviewRendersOnlyThePagesInView) {
  Open(8);
  screen->addFiles({Pdf("long.pdf", 40)}, -1);
  BriskPDFView* preview = screen->preview();
  ASSERT_EQ(preview->pageCount(), 40);
  // grab() paints the widget before it returns, so the render count can be read straight
  // afterwards without waiting for events.
  const QImage shot = preview->grab().toImage();
  EXPECT_GT(preview->renderCount(), 0);
  // Fewer than 6 of the 40 pages may be rendered for one painting; rendering the whole document up
  // front would fail here.
  EXPECT_LT(preview->renderCount(), 6);
  // A page is drawn: white paper with dark text on it somewhere in the first page's area.
  const QRectF first = preview->pageRect(0);
  bool dark = false;
  // Looks through at most the top 120 pixel rows of the first page, bounded by the height of the
  // picture, and stops at the first pixel with a grey value under 80.
  for (int y = static_cast<int>(first.top()); y < std::min<int>(shot.height(), static_cast<int>(first.top() + 120)) && !dark; ++y)
    for (int x = static_cast<int>(first.left()); x < static_cast<int>(first.right()) && !dark; ++x)
      dark = qGray(shot.pixel(x, y)) < 80;
  EXPECT_TRUE(dark);
  preview->goToPage(39);
  EXPECT_EQ(screen->previewToolsView()->currentPageField()->text(), "40");
}

// ---- Option sheets ----------------------------------------------------------------------------------

using ConverterOptions = ConverterFixture;

TEST_F(ConverterOptions, WordSheetCopiesIntoEveryFileOnOKAndRestoresOnCancel) {
  Open(1);
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf")}, -1);
  screen->clickBtnOutputSetting();
  QDialog* sheet = screen->sheetWindow();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  WordOptionView* word = screen->wordOptionView();
  // The option view outlives the sheet: it is placed in the dialog while the sheet is open, and
  // its values can still be read after the sheet has closed.
  EXPECT_EQ(word->window(), sheet);
  EXPECT_TRUE(word->typeRow(1)->isChecked()) << ".docx by default";
  // Row 0 stands for type 10 and row 1 for type 1. The choice reaches the files through OK, not
  // through the click.
  word->typeRow(0)->click();
  word->okButton()->click();
  EXPECT_EQ(screen->sheetWindow(), nullptr);
  // Uses the pointer taken earlier, as the screen no longer reports a sheet. The dialog must
  // therefore still exist when OK returns and may not be deleted on the spot.
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_EQ(word->fileType(), 10);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(screen->fileAt(row)->destType(), 10);
    EXPECT_EQ(screen->fileAt(row)->stateIndex(), kStateWaiting);
  }
  screen->addFiles({Pdf("later.pdf")}, -1);
  EXPECT_EQ(screen->fileAt(2)->destType(), 10) << "files added later get the accepted type";

  // Cancel: the files keep their type and the sheet shows the stored choice again.
  screen->clickBtnOutputSetting();
  word->typeRow(1)->click();
  word->cancelButton()->click();
  EXPECT_EQ(screen->sheetWindow(), nullptr);
  EXPECT_TRUE(word->typeRow(0)->isChecked());
  EXPECT_EQ(word->fileType(), 10);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(screen->fileAt(row)->destType(), 10);
  // Escape on the sheet's window counts as Cancel.
  screen->clickBtnOutputSetting();
  word->typeRow(1)->click();
  // QDialog answers Escape by rejecting itself, without a click on the Cancel button, so restoring
  // the stored choice has to be tied to that route too.
  QTest::keyClick(screen->sheetWindow(), Qt::Key_Escape);
  EXPECT_EQ(screen->sheetWindow(), nullptr);
  EXPECT_TRUE(word->typeRow(0)->isChecked());
}

TEST_F(ConverterOptions, ExcelSheetStoresTheDetectionMethodAndLimitsGridEditing) {
  Open(3);
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf")}, -1);
  EXPECT_FALSE(screen->preview()->canModifyTableGrid()) << "no stored method: tables by data, no grid editing";
  screen->clickBtnOutputSetting();
  ExcelOptionView* excel = screen->excelOptionView();
  excel->baseOnDataButton()->click();
  EXPECT_FALSE(excel->baseOnTableButton()->isChecked());
  // The second content row means tables only, and the first sheet row puts everything in one
  // sheet. Together with method 2 from the data button these are the values expected in each file
  // below.
  excel->outputContentRow(1)->click();
  excel->sheetRow(0)->click();
  excel->okButton()->click();
  EXPECT_EQ(settings.settings.GetInt("Detect Method", 0), 2);
  for (int row = 0; row < 2; ++row) {
    const ExcelConvertOption o = screen->fileAt(row)->excelOption();
    EXPECT_EQ(o.m_detectMethod, 2);
    EXPECT_TRUE(o.m_bWriteTableOnly);
    EXPECT_TRUE(o.m_bAllInOneSheet);
    EXPECT_FALSE(o.m_bRetainAttr);
  }
  EXPECT_FALSE(screen->preview()->canModifyTableGrid());
  // By borders: grid editing again; every other kind always allows it.
  screen->clickBtnOutputSetting();
  excel->baseOnTableButton()->click();
  excel->okButton()->click();
  EXPECT_EQ(settings.settings.GetInt("Detect Method", 0), 1);
  // Grid editing follows the method accepted in the sheet: off for 2, on again for 1, without
  // opening the screen anew.
  EXPECT_TRUE(screen->preview()->canModifyTableGrid());
  // A method other than 1 given to the sheet turns the data button on.
  excel->setExcelOption(ExcelConvertOption{3, false, false, false});
  EXPECT_TRUE(excel->baseOnDataButton()->isChecked());
  EXPECT_FALSE(excel->baseOnTableButton()->isChecked());
}

TEST_F(ConverterOptions, ChoicesOutliveVisitsAndTheDefaultsComeOnlyOnce) {
  // Written before the screen is opened, because the Excel sheet must already show the stored
  // method on its first visit.
  settings.settings.SetInt("Detect Method", 1);
  Open(3);
  EXPECT_TRUE(screen->excelOptionView()->baseOnTableButton()->isChecked()) << "the stored method 1";
  screen->addFiles({Pdf("a.pdf")}, -1);
  screen->clickBtnOutputSetting();
  screen->excelOptionView()->baseOnDataButton()->click();
  screen->excelOptionView()->okButton()->click();
  Open(1);
  EXPECT_EQ(screen->fileCount(), 0) << "every opening starts with an empty list";
  Open(3);
  EXPECT_TRUE(screen->excelOptionView()->baseOnDataButton()->isChecked());
  screen->addFiles({Pdf("b.pdf")}, -1);
  // The file was added after the return to this kind and no sheet was opened for it, so the value
  // comes from the choice accepted on the earlier visit.
  EXPECT_EQ(screen->fileAt(0)->excelOption().m_detectMethod, 2);
  // A kind without options: no button, and the action shows nothing.
  Open(13);
  EXPECT_FALSE(screen->outputSettingButton()->isVisible());
  screen->clickBtnOutputSetting();
  EXPECT_EQ(screen->sheetWindow(), nullptr);
}

TEST_F(ConverterOptions, ImageSheetBoundsTheResolutionAndMapsQuality) {
  Open(8);
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf")}, -1);
  ImageOptionView* image = screen->imageOptionView();
  EXPECT_EQ(image->resolutionField()->text(), "96");
  EXPECT_EQ(image->formatList()->currentText(), "JPG");
  struct Case {
    const char* dpi;
    int format;   // list index
    int quality;  // list index
    int expectDpi, expectFormat, expectQuality;
  };
  // The resolution is held between 36 and 1200: 20 becomes 36, 5000 becomes 1200, and an empty
  // field counts as too low and gives 36. The stored format is the list index plus 1. The quality
  // indexes 0, 1 and 2 mean 80, 100 and 50, and the quality is stored even for formats that hide
  // its list.
  const Case cases[] = {
      {"20", 0, 0, 36, 1, 80},       {"5000", 1, 1, 1200, 2, 100},   {"99999", 2, 2, 1200, 3, 50},
      {"300", 4, 0, 300, 5, 80},     {"", 3, 1, 36, 4, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    screen->clickBtnOutputSetting();
    image->resolutionField()->setText(c.dpi);
    image->formatList()->setCurrentIndex(c.format);
    // Setting the index from code does not emit the signal for a choice made by the user, so the
    // handler that shows or hides the quality list is called directly.
    image->clickImageFormat(c.format);
    EXPECT_EQ(image->qualityList()->isVisible(), c.format == 1);
    EXPECT_EQ(image->qualityLabel()->isVisible(), c.format == 1);
    image->qualityList()->setCurrentIndex(c.quality);
    image->okButton()->click();
    for (int row = 0; row < 2; ++row) {
      const ImageConvertOption o = screen->fileAt(row)->imageOption();
      EXPECT_EQ(o.m_dpi, c.expectDpi);
      EXPECT_EQ(o.m_imageFormat, c.expectFormat);
      EXPECT_EQ(o.m_imageQuality, c.expectQuality);
    }
    // OK also writes the bounded value back to the field, so the user sees what was stored: 36
    // after typing 20.
    EXPECT_EQ(image->resolutionField()->text(), QString::number(c.expectDpi));
  }
  // A quality the list does not have selects the low entry, which OK then stores as 50.
  image->setImageOption(ImageConvertOption{96, 2, 75});
  EXPECT_EQ(image->qualityList()->currentIndex(), 2);
  screen->clickBtnOutputSetting();
  image->okButton()->click();
  EXPECT_EQ(screen->fileAt(0)->imageOption().m_imageQuality, 50);
}

TEST_F(ConverterOptions, NumbersEpubAndPagesSheetsMapTheirControls) {
  Open(12);
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf")}, -1);
  NumbersOptionView* numbers = screen->numbersOptionView();
  EXPECT_TRUE(numbers->contentRow(2)->isChecked()) << "all content (1) is the third row";
  numbers->setNumbersOption(NumbersOption{true, 1, false, true});  // cell-to-number off, no control for it
  screen->clickBtnOutputSetting();
  // The row order differs from the stored values: the second row stores 2 and the third stores 1,
  // so the row number cannot be used as the value.
  numbers->contentRow(1)->click();
  numbers->sheetRow(0)->click();
  numbers->styleRow(1)->click();
  numbers->okButton()->click();
  for (int row = 0; row < 2; ++row) {
    const NumbersOption o = screen->fileAt(row)->numbersOption();
    EXPECT_EQ(o.tableOption, 2);
    EXPECT_FALSE(o.bOnePageOneSheet);
    EXPECT_FALSE(o.bReserveTextAttr);
    EXPECT_FALSE(o.bConvertCellToNumber) << "OK keeps the value it has no control for";
  }
  // 7 matches no row, so the second row, chosen before, stays checked instead of all rows being
  // cleared.
  numbers->setNumbersOption(NumbersOption{true, 7, true, true});
  EXPECT_TRUE(numbers->contentRow(1)->isChecked()) << "an unknown content value leaves the rows";

  Open(6);
  screen->addFiles({Pdf("c.pdf")}, -1);
  EPUBOptionView* epub = screen->epubOptionView();
  EXPECT_NE(epub->tableAsImageBox()->text(), epub->keepImageBox()->text()) << "each box has its own label";
  screen->clickBtnOutputSetting();
  epub->keepImageBox()->click();
  epub->cancelButton()->click();
  EXPECT_TRUE(epub->keepImageBox()->isChecked()) << "Cancel shows the stored choice again";
  EXPECT_TRUE(screen->fileAt(0)->epubOption().m_bNeedImage);
  screen->clickBtnOutputSetting();
  // Each click flips a box that was on, so both options come out false. The image box is left
  // alone after the earlier Cancel and must still be stored as true.
  epub->addBlankLineBox()->click();
  epub->tableAsImageBox()->click();
  epub->okButton()->click();
  const EPUBConvertOption e = screen->fileAt(0)->epubOption();
  EXPECT_FALSE(e.m_bAddWhiteLine);
  EXPECT_TRUE(e.m_bNeedImage);
  EXPECT_FALSE(e.m_bTableToImage);

  Open(11);
  screen->addFiles({Pdf("d.pdf")}, -1);
  PagesOptionView* pages = screen->pagesOptionView();
  EXPECT_TRUE(pages->option1()->isChecked());
  screen->clickBtnOutputSetting();
  // The two options exclude each other, and the first one stands for text boxes, so accepting the
  // second stores false in pagesUseTextbox.
  pages->option2()->click();
  EXPECT_FALSE(pages->option1()->isChecked());
  pages->option2()->click();  // clicking the chosen one again keeps it chosen
  EXPECT_TRUE(pages->option2()->isChecked());
  pages->okButton()->click();
  EXPECT_FALSE(screen->fileAt(0)->pagesUseTextbox());
}

TEST_F(ConverterOptions, TheHelpSheetClosesWithOKAndChangesNoOption) {
  Open(1);
  screen->addFiles({Pdf("a.pdf")}, -1);
  screen->drawToolsView()->helpButton()->click();
  ASSERT_NE(screen->sheetWindow(), nullptr);
  DrawGridTipsView* help = screen->drawGridTipsView();
  EXPECT_FALSE(help->cancelButton()->isVisible());
  EXPECT_FALSE(help->titleLabel()->text().isEmpty());
  // Beyond drawing: the context menu, each key and each analysis on a line of its own, all above the
  // OK button and inside the sheet.
  QLabel* commands = help->commandsLabel();
  ASSERT_NE(commands, nullptr);
  EXPECT_TRUE(commands->isVisible());
  const QStringList lines = commands->text().split('\n');
  // Counts the lines that contain the part, with upper and lower case kept apart. Expecting
  // exactly 1 catches a missing command as well as one that is listed twice.
  const auto lineWith = [&lines](const QString& part) {
    return std::count_if(lines.begin(), lines.end(), [&part](const QString& l) { return l.contains(part); });
  };
  for (const char* part : {"Right-click", "1 draw table areas", "5 remove a line", "6 detect", "7 detect", "M merge",
                           "S split", "Delete remove", "arrows", "Ctrl+=", "Ctrl+-", "Analyse by Borders",
                           "Analyse by Data", "Analyse Each Area"})
    EXPECT_EQ(lineWith(part), 1) << part;
  EXPECT_LE(commands->geometry().bottom(), help->okButton()->y());
  EXPECT_LE(help->okButton()->geometry().bottom(), help->height());
  // Asks for at least one line spacing per line of text, so a label too short to show its last
  // lines fails even when it stays clear of the button.
  EXPECT_GE(commands->height(), commands->fontMetrics().lineSpacing() * static_cast<int>(lines.size()));
  help->okButton()->click();
  EXPECT_EQ(screen->sheetWindow(), nullptr);
  EXPECT_EQ(screen->fileAt(0)->destType(), 1);
  EXPECT_EQ(screen->wordOptionView()->fileType(), 1);
}

TEST(RestackControls, ALongerWrappedTextGrowsTheSheetAndMovesTheControlsAbove) {
  // The labels are children of this widget and are deleted with it. It is never shown: the
  // positions and sizes are set and read directly.
  QWidget sheet;
  sheet.resize(300, 200);
  auto* title = new QLabel("Title", &sheet);
  title->move(20, 20);
  title->resize(title->sizeHint());  // already fits: only the tip grows
  auto* tip = new QLabel(&sheet);
  tip->setWordWrap(true);
  tip->setGeometry(20, 60, 200, 18);
  auto* below = new QLabel("stays", &sheet);
  below->setGeometry(20, 150, 100, 20);
  const QString longTip = "A tip long enough to need several lines in a label that is only two hundred pixels wide.";
  // Measures the wrapped text with the label's own font and width. The 1000 is just room to grow
  // into, and the height needed comes out of the measurement.
  const int need = QFontMetrics(tip->font()).boundingRect(QRect(0, 0, 200, 1000), Qt::TextWordWrap, longTip).height();
  // Makes sure the text really outgrows the label's 18 pixels; otherwise the growth would be zero
  // or less and the checks below would prove nothing.
  ASSERT_GT(need, 30);
  RestackControls(&sheet, {{tip, longTip, ERestackSizing::Wrap}, {title, "Title", ERestackSizing::Fit}});
  // The sheet grows by just what the tip lacks. If the text needs 54 pixels, the growth is 36: the
  // sheet becomes 236 high and the lower label moves from 150 to 186, while the tip stays at 60
  // and the title at 20.
  const int growth = need - 18;
  EXPECT_EQ(sheet.height(), 200 + growth);
  EXPECT_EQ(tip->text(), longTip);
  EXPECT_EQ(tip->height(), need);
  // The label keeps its top, the title above keeps its place from the top, the label below and
  // everything else keep theirs from the bottom.
  EXPECT_EQ(tip->y(), 60);
  EXPECT_EQ(title->y(), 20);
  EXPECT_EQ(below->y(), 150 + growth);
}

}  // namespace
