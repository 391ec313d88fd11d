// The rearrange screen in the main window: one PDF's pages as thumbnails, moved, turned and
// deleted, then written as "<name>-rearranged.pdf" ("(1)" on a clash) with the pages in the order
// and rotation shown; encrypted and damaged files are refused, and files are taken only into an
// empty list.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <functional>
#include <sstream>

#include "app/tools/ThumbnailToolViews.h"
#include "pdftools/ToolTestSupport.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

class RearrangeScreen : public ToolScreenFixture {
 protected:
  RearrangePDFView* OpenScreen() {
    return Open<RearrangePDFView>(&MainWndView::clickRearrangePDF, MainWndView::kRearrange);
  }
  static bool WaitLoaded(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60000);
  }
  static bool WaitJob(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isConverting(); }, 60000);
  }
  // Pages "Page 1" .. "Page n"; page 2 stored with /Rotate 90 when there is one.
  QString Source(const std::string& name, int pages) {
    brisktest::PdfFixture pdf;
    for (int i = 1; i <= pages; ++i)
      pdf.page("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET", 612, 792, i == 2 ? 90 : 0);
    const fs::path path = dir / name;
    EXPECT_TRUE(pdf.save(path));
    return QString::fromStdString(path.string());
  }
  static QStringList Names(ThumbnailToolView* screen) {
    QStringList names;
    for (int i = 0; i < screen->itemCount(); ++i) names << screen->itemAt(i).name;
    return names;
  }
  // The source page ("Page k") each output page shows, by pdftotext.
  static std::vector<int> PageOrder(const fs::path& pdf) {
    std::vector<int> order;
    const int n = std::stoi("0" + tooltest::PdfInfoField(pdf, "Pages"));
    for (int p = 1; p <= n; ++p) {
      const std::string text = tooltest::PdfText(pdf, p);
      const size_t at = text.find("Page ");
      order.push_back(at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 5));
    }
    return order;
  }
  // Each page's rotation as pdfinfo reports it.
  static std::vector<int> Rotations(const fs::path& pdf) {
    std::istringstream lines(tooltest::RunShell("pdfinfo -f 1 -l 999 " + tooltest::Quote(pdf.string())));
    std::vector<int> rotations;
    for (std::string line; std::getline(lines, line);)
      if (const size_t at = line.find(" rot:"); line.rfind("Page", 0) == 0 && at != std::string::npos)
        rotations.push_back(std::atoi(line.c_str() + at + 5));
    return rotations;
  }
};

TEST_F(RearrangeScreen, MovesTurnsDeletesAndWritesThePagesAsListed) {
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->chooseFileButton()->isVisible());
  EXPECT_FALSE(screen->convertButton()->isVisible());
  EXPECT_FALSE(screen->outputNameField()->isVisible());

  // Of several files only the first is loaded, one item per page, captioned with its number.
  const QString source = Source("Report.pdf", 4);
  screen->addFilesInBackground({source, Source("other.pdf", 2)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(Names(screen), (QStringList{"1", "2", "3", "4"}));
  EXPECT_EQ(screen->grid()->count(), 4);
  EXPECT_EQ(screen->originalFilePath(), source);
  EXPECT_EQ(screen->itemAt(0).rotation, 0);
  EXPECT_EQ(screen->itemAt(1).rotation, 90);  // the page's own rotation
  // The list buttons of this tool: Start and Clear, no Add more or Sort.
  EXPECT_TRUE(screen->convertButton()->isVisible());
  EXPECT_TRUE(screen->clearButton()->isVisible());
  EXPECT_FALSE(screen->addMoreButton()->isVisible());
  EXPECT_FALSE(screen->sortButton()->isVisible());
  EXPECT_FALSE(screen->chooseFileButton()->isVisible());
  EXPECT_LT(screen->clearButton()->x() + screen->clearButton()->width(), screen->convertButton()->x());

  // A file offered while pages are listed is not taken.
  screen->addFilesInBackground({Source("late.pdf", 1)}, 0);
  EXPECT_FALSE(screen->isLoading());
  EXPECT_EQ(screen->itemCount(), 4);

  // Page 3 to the front, page 4 deleted: 3, 1, 2.
  EXPECT_TRUE(screen->moveItem(2, 0));
  screen->deleteItem(3);
  ASSERT_EQ(Names(screen), (QStringList{"3", "1", "2"}));
  // Page 2 (stored at 90) turned left: 0. Page 3 turned right four times: back to 0 and its image.
  screen->rotateItem(2, 90);
  EXPECT_EQ(screen->itemAt(2).rotation, 0);
  const QImage first = screen->itemAt(0).image;
  const int right[] = {90, 180, 270, 0};
  for (int expected : right) {
    screen->rotateItem(0, 270);
    EXPECT_EQ(screen->itemAt(0).rotation, expected);
  }
  EXPECT_EQ(screen->itemAt(0).image, first);
  screen->rotateItem(1, 270);  // page 1 a quarter right: 90

  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  EXPECT_TRUE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->convertButton()->isVisible());
  EXPECT_FALSE(screen->clearButton()->isEnabled());
  EXPECT_TRUE(screen->progressBar()->isVisible());
  ASSERT_TRUE(WaitJob(screen));
  const fs::path out = outDir / "Report-rearranged.pdf";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(PageOrder(out), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(Rotations(out), (std::vector<int>{0, 90, 0}));
  EXPECT_EQ(tooltest::PdfInfoField(out, "Creator"), "BriskPDF 2.1.0");
  // The end is told, with where the output went.
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_TRUE(screen->lastAlert()->informativeText().startsWith(LoadQString("IDS_JOB_FINISHED")));
  EXPECT_TRUE(screen->lastAlert()->informativeText().contains(QString::fromStdString(out.string())));
  // Done: back to the page list, unchanged, ready to start again.
  EXPECT_TRUE(screen->convertButton()->isVisible());
  EXPECT_FALSE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->progressBar()->isVisible());
  EXPECT_TRUE(screen->clearButton()->isEnabled());
  EXPECT_EQ(screen->worker(), nullptr);
  EXPECT_EQ(screen->itemCount(), 3);

  // The same again does not replace the first output.
  screen->clickConvert();
  ASSERT_TRUE(WaitJob(screen));
  EXPECT_EQ(PageOrder(outDir / "Report-rearranged(1).pdf"), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(PageOrder(out), (std::vector<int>{3, 1, 2}));

  // Deleting every page brings the choose-file button back; another PDF then replaces the source.
  while (screen->itemCount() > 0) screen->deleteItem(0);
  EXPECT_TRUE(screen->chooseFileButton()->isVisible());
  EXPECT_FALSE(screen->convertButton()->isVisible());
  const QString upper = Source("a.PDF", 1);
  screen->addFilesInBackground({upper}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  EXPECT_EQ(screen->itemCount(), 1);
  EXPECT_EQ(screen->originalFilePath(), upper);
}

TEST_F(RearrangeScreen, RefusesEncryptedDamagedAndOtherFiles) {
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  struct Case {
    const char* what;
    QString path;
    const char* key;
  };
  const Case cases[] = {
      {"locked", Pdf("locked.pdf", 1, "user", "owner"), "IDS_NOTSUPPORT_ENCRYPTEDFILE"},
      {"owner password only", Pdf("owner.pdf", 1, "", "owner"), "IDS_NOTSUPPORT_ENCRYPTEDFILE"},
      {"damaged", Damaged("broken.pdf"), "IDS_DAMAGEDFILES"},
      {"not a PDF", Pdf("notes.txt", 1), "IDS_DAMAGEDFILES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->addFilesInBackground({c.path}, 0);
    ASSERT_TRUE(WaitLoaded(screen));
    EXPECT_EQ(screen->itemCount(), 0);
    EXPECT_TRUE(screen->chooseFileButton()->isVisible());
    ASSERT_NE(screen->lastAlert(), nullptr);
    const QString text = screen->lastAlert()->informativeText();
    QString expected = LoadQString(c.key);
    expected.replace("xx", "PDF");
    EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
    EXPECT_TRUE(text.contains("    " + c.path));
    CloseAlerts();
  }
}

TEST_F(RearrangeScreen, AFailedWriteIsReportedAndLeavesNoFile) {
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  const QString source = Source("gone.pdf", 3);
  screen->addFilesInBackground({source}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), 3);
  // The source vanishes after loading: the job fails cleanly and says so.
  fs::remove(source.toStdString());
  screen->clickConvert();
  ASSERT_TRUE(WaitJob(screen));
  EXPECT_FALSE(fs::exists(outDir / "gone-rearranged.pdf"));
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText(),
            LoadQString("IDS_OUTPUT_NOT_WRITTEN") + "\r\n    the file no longer exists");
  EXPECT_TRUE(screen->convertButton()->isVisible());
  EXPECT_EQ(screen->itemCount(), 3);
}

// A page dragged over the grid lands where it is dropped: in the gap between two thumbnails, before
// or after the thumbnail under the pointer (by its half), after the last one of a row, or at the end
// below the rows. While it is dragged, an insertion mark stands in the gap it would land in.
TEST_F(RearrangeScreen, ADraggedPageLandsInTheGapItIsDroppedIn) {
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  const QString source = Source("Six.pdf", 6);
  QListWidget* grid = screen->grid();
  QWidget* viewport = grid->viewport();
  const auto cell = [grid](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
  const auto mark = [viewport]() { return viewport->findChild<QWidget*>("ThumbnailInsertionMark"); };

  struct Case {
    const char* where;
    int from;
    std::function<QPoint()> at;
    QStringList order;
    int markBefore;  // the thumbnail the mark stands before (6: after the last)
  };
  const Case cases[] = {
      {"the gap between thumbnails 4 and 5", 0,
       [&] { return QPoint((cell(3).right() + cell(4).left()) / 2 + 1, cell(3).center().y()); },
       {"2", "3", "4", "1", "5", "6"}, 4},
      {"the gap between thumbnails 1 and 2", 5,
       [&] { return QPoint((cell(0).right() + cell(1).left()) / 2 + 1, cell(0).top() + 10); },
       {"1", "6", "2", "3", "4", "5"}, 1},
      {"the left half of thumbnail 3", 0, [&] { return QPoint(cell(2).left() + 20, cell(2).center().y()); },
       {"2", "1", "3", "4", "5", "6"}, 2},
      {"the right half of thumbnail 3", 5, [&] { return QPoint(cell(2).right() - 20, cell(2).center().y()); },
       {"1", "2", "3", "6", "4", "5"}, 3},
      {"the room right of the last thumbnail", 1,
       [&] { return QPoint(cell(5).right() + 40, cell(5).center().y()); }, {"1", "3", "4", "5", "6", "2"}, 6},
      {"the room below the thumbnails", 2, [&] { return QPoint(cell(0).center().x(), cell(0).bottom() + 60); },
       {"1", "2", "4", "5", "6", "3"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    screen->clickClear();
    screen->addFilesInBackground({source}, 0);
    ASSERT_TRUE(WaitLoaded(screen));
    ASSERT_EQ(Names(screen), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // All six in one row.
    ASSERT_EQ(cell(5).top(), cell(0).top());
    const QPoint at = c.at();
    ASSERT_TRUE(viewport->rect().contains(at));

    QMimeData data;
    data.setData("BriskPDFDragPDFPage", QByteArray::number(c.from));
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    // The mark: shown, upright, in the gap before the thumbnail it names (or after the last).
    ASSERT_NE(mark(), nullptr);
    EXPECT_TRUE(mark()->isVisible());
    const QRect m = mark()->geometry();
    EXPECT_GT(m.height(), m.width() * 10);
    const int gapX = c.markBefore < 6 ? cell(c.markBefore).left() : cell(5).right() + 1;
    EXPECT_LE(m.left(), gapX);
    EXPECT_GE(m.right() + 1, gapX);
    if (c.markBefore > 0) {
      EXPECT_GE(m.left(), cell(c.markBefore - 1).right() - 3);
    }
    if (c.markBefore < 6) {
      EXPECT_LE(m.right(), cell(c.markBefore).left() + 3);
    }

    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Names(screen), c.order);
    EXPECT_FALSE(mark()->isVisible());
  }

  // Two rows: the end of the first row and the start of the second are the same position, each
  // marked beside the pointer.
  screen->clickClear();
  screen->addFilesInBackground({Source("Ten.pdf", 10)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), 10);
  int perRow = 1;
  while (perRow < 10 && cell(perRow).top() == cell(0).top()) ++perRow;
  ASSERT_LT(perRow, 10);
  const QRect last = cell(perRow - 1), next = cell(perRow);
  for (const QPoint& at : {QPoint(last.right() + 2, last.center().y()), QPoint(next.left() - 2, next.center().y())}) {
    QMimeData data;
    data.setData("BriskPDFDragPDFPage", QByteArray::number(0));
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(mark() && mark()->isVisible());
    EXPECT_TRUE(mark()->geometry().adjusted(-3, 0, 3, 0).contains(at)) << at.x() << "," << at.y();
  }
  QMimeData toRowEnd;
  toRowEnd.setData("BriskPDFDragPDFPage", QByteArray::number(0));
  QDropEvent drop(QPoint(next.left() - 2, next.center().y()), Qt::MoveAction, &toRowEnd, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &drop);
  EXPECT_EQ(screen->itemAt(perRow - 1).name, "1");
  EXPECT_EQ(screen->itemAt(0).name, "2");

  // A drag that leaves the grid takes its mark away.
  QMimeData data;
  data.setData("BriskPDFDragPDFPage", QByteArray::number(0));
  const QPoint at((cell(1).right() + cell(2).left()) / 2, cell(1).center().y());
  QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
  ASSERT_TRUE(mark() && mark()->isVisible());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(viewport, &leave);
  EXPECT_FALSE(mark()->isVisible());
}

}  // namespace

// A long document: every cell in sight shows its own page - at the top, scrolled to the middle and
// to the end, and after a page scrolled out of sight was deleted with the Delete key - while the
// grid makes views only for the cells near its viewport.
TEST_F(RearrangeScreen, EveryCellInSightShowsItsPageWhereverTheGridIsScrolled) {
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  constexpr int kPages = 150;
  screen->addFilesInBackground({Source("Long.pdf", kPages)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), kPages);
  QListWidget* grid = screen->grid();
  QScrollBar* bar = grid->verticalScrollBar();
  // The cells in sight, each checked against its item: a view, showing that item's page.
  const auto checkInSight = [&](const char* where) {
    SCOPED_TRACE(where);
    QApplication::processEvents();
    int inSight = 0, views = 0;
    for (int row = 0; row < grid->count(); ++row) {
      if (screen->itemView(row)) ++views;
      if (!grid->visualRect(grid->model()->index(row, 0)).intersects(grid->viewport()->rect())) continue;
      ++inSight;
      BriskCollectionItemView* view = screen->itemView(row);
      ASSERT_NE(view, nullptr) << "row " << row;
      EXPECT_EQ(view->caption(), screen->itemAt(row).name) << "row " << row;
      EXPECT_EQ(view->image(), screen->itemAt(row).image) << "row " << row;
      EXPECT_EQ(screen->positionOfView(view), row);
    }
    EXPECT_GT(inSight, 0);
    EXPECT_LT(views, kPages / 2) << "views made for cells far out of sight";
  };
  checkInSight("top");
  // Select the first page, then scroll away from it.
  QTest::mouseClick(screen->itemView(0), Qt::LeftButton, {}, QPoint(60, 80));
  ASSERT_EQ(grid->selectedItems().size(), 1);
  bar->setValue(bar->maximum() / 2);
  checkInSight("middle");
  bar->setValue(bar->maximum());
  checkInSight("end");
  EXPECT_EQ(screen->itemView(0), nullptr);
  // The selected page, out of sight, goes with the Delete key all the same.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Delete);
  ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->itemCount() == kPages - 1; }, 5000));
  EXPECT_EQ(screen->itemAt(0).name, "2");
  checkInSight("end, one page fewer");
  bar->setValue(0);
  checkInSight("back at the top");
}

// A load given up ends at once: the sheet's Cancel and Esc close it and the screen stays empty; a
// click on the Back arrow (through the window, as the pointer's clicks come) leaves nothing of it, so
// opening the screen again and loading another file shows only that file's pages. The given-up
// threads end (they look before every page).
TEST_F(RearrangeScreen, CancelEscAndBackEndALoad) {
  const QString longFile = Source("long.pdf", 400);
  const QString shortFile = Source("short.pdf", 3);
  enum class Way { Cancel, Esc, Back };
  for (const Way way : {Way::Cancel, Way::Esc, Way::Back}) {
    SCOPED_TRACE(way == Way::Cancel ? "Cancel" : way == Way::Esc ? "Esc" : "Back");
    RearrangePDFView* screen = OpenScreen();
    ASSERT_NE(screen, nullptr);
    screen->addFilesInBackground({longFile}, 0);
    ASSERT_TRUE(screen->isLoading());
    ASSERT_NE(screen->loadingCancelButton(), nullptr);
    ASSERT_TRUE(screen->loadingCancelButton()->isVisible());
    if (way == Way::Cancel) {
      screen->loadingCancelButton()->click();
    } else if (way == Way::Esc) {
      QTest::keyClick(screen->loadingCancelButton(), Qt::Key_Escape);
    } else {
      QWidget* back = screen->backButton();
      ASSERT_TRUE(back->isVisible());
      QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        back->mapTo(window.get(), back->rect().center()));
      EXPECT_EQ(view()->currentView(), static_cast<QWidget*>(view()->homepageView())) << "the click reached the Back arrow";
      EXPECT_FALSE(screen->isLoading());
      screen = OpenScreen();
    }
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->loadingCancelButton()->isVisible());
    EXPECT_EQ(screen->itemCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([screen] { return screen->cancelledLoadCount() == 0; }, 60000));
    EXPECT_EQ(screen->itemCount(), 0) << "nothing of the given-up load reaches the list";
    screen->addFilesInBackground({shortFile}, 0);
    ASSERT_TRUE(WaitLoaded(screen));
    EXPECT_EQ(Names(screen), (QStringList{"1", "2", "3"}));
    screen->clickClear();
  }
}

// A long file keeps only the thumbnails near the views: after the load and wherever the grid is
// scrolled, the items holding an image are the views' and those within kKeptAroundViews of them
// (never all pages); the pages coming into sight are drawn again, turned as their items are.
TEST_F(RearrangeScreen, ALongFileKeepsOnlyTheThumbnailsNearTheViews) {
  const int pages = 700;
  RearrangePDFView* screen = OpenScreen();
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Source("long.pdf", pages)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), pages);
  Settle();
  auto band = [&] {
    int first = -1, last = -1;
    for (int i = 0; i < screen->itemCount(); ++i)
      if (screen->itemView(i)) {
        if (first < 0) first = i;
        last = i;
      }
    return std::make_pair(first, last);
  };
  auto viewsDrawn = [&] {
    const auto [first, last] = band();
    if (first < 0) return false;
    for (int i = first; i <= last; ++i)
      if (screen->itemAt(i).image.isNull()) return false;
    return true;
  };
  auto bounded = [&] {
    const auto [first, last] = band();
    return screen->liveImageCount() <= (last - first + 1) + 2 * RearrangePDFView::kKeptAroundViews;
  };
  EXPECT_LE(screen->liveImageCount(), RearrangePDFView::kPagesKeptAtLoad);
  ASSERT_TRUE(QTest::qWaitFor(viewsDrawn, 60000));
  // Page 2 (stored turned) turned once more while it is drawn: the image it shows now.
  screen->rotateItem(1, 90);
  const QImage turned = screen->itemAt(1).image;
  ASSERT_FALSE(turned.isNull());

  QScrollBar* bar = screen->grid()->verticalScrollBar();
  bar->setValue(bar->maximum());
  ASSERT_TRUE(QTest::qWaitFor(viewsDrawn, 60000));
  EXPECT_TRUE(bounded());
  EXPECT_TRUE(screen->itemAt(1).image.isNull()) << "far from the views: let go";
  EXPECT_FALSE(screen->itemAt(pages - 1).image.isNull());

  bar->setValue(0);
  ASSERT_TRUE(QTest::qWaitFor(viewsDrawn, 60000));
  EXPECT_TRUE(bounded());
  EXPECT_TRUE(screen->itemAt(pages - 1).image.isNull());
  EXPECT_EQ(screen->itemAt(1).image, turned) << "drawn again as it was turned";
  EXPECT_EQ(screen->itemAt(1).rotation, 0);
  screen->clickClear();
}
