// The thumbnail items of the images-to-PDF screen in the real application under Xvfb, driven by the
// X pointer (xdotool): three generated images are listed; a click on the third thumbnail selects it,
// the pointer resting on the first shows that item's buttons only; a screenshot of the window is
// saved to "<folder>/thumbnail-items.png" and its pixels checked (the selection frame's blue, the
// delete button drawn on the hovered item only); then a click on the hovered item's turn-left
// button turns that image and a click on its delete button removes it; last, a drag moves a
// thumbnail to the front with no item showing its buttons meanwhile, and a drag into the gap between
// two thumbnails shows an insertion mark there and lands the thumbnail in it. Prints one line per
// check and exits 1 when one fails.
#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/MainWndView.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/ThumbnailItemViews.h"
#include "app/ShotApplication.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++g_failures;
}

// A real pointer move and, when asked, a click of the left button, at a widget's point; then waits
// (up to 10 s) for what the move should bring about, however busy the machine, and lets the window
// draw it.
void Pointer(QWidget* widget, QPoint at, bool click, const std::function<bool()>& until = {}) {
  const QPoint p = widget->mapToGlobal(at);
  QStringList args{"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())};
  if (click) args << "click" << "1";
  QProcess::execute("xdotool", args);
  if (until) (void)QTest::qWaitFor(until, 10000);
  QTest::qWait(300);  // the X events arrive
}

QString WritePng(const QString& folder, const char* name, int w, int h, unsigned char grey) {
  CRgbImage img;
  img.m_nWidth = w;
  img.m_nHeight = h;
  img.m_vecPixels.assign(static_cast<size_t>(w) * h * 3, grey);
  const QString path = folder + "/" + name;
  return WriteImageFile(path.toStdString(), img, kImagePng, 100) ? path : QString();
}

}  // namespace

int main(int argc, char** argv) {
  return apptest::RunWindowCheck(argc, argv, [](BriskPDFMainWindow* window, const QString& folder) {
    MainWndView* view = window->mainView();
    view->clickFromImage();
    auto* screen = qobject_cast<ImageToPDFView*>(view->screen(MainWndView::kImageToPDF));
    const QStringList images{WritePng(folder, "one.png", 60, 40, 120), WritePng(folder, "two.png", 40, 60, 160),
                             WritePng(folder, "three.png", 50, 50, 200)};
    if (!screen || images.contains(QString())) return 1;
    screen->addFilesInBackground(images, 0);
    (void)QTest::qWaitFor([screen] { return !screen->isLoading() && screen->itemCount() == 3; }, 20000);
    QTest::qWait(500);
    Check(screen->itemCount() == 3, "three images listed");
    if (screen->itemCount() != 3) return 1;

    // Select the third by a click on its thumbnail, then rest the pointer on the first.
    Pointer(screen->itemView(2), QPoint(60, 80), true, [screen] { return screen->itemView(2)->isSelected(); });
    Check(screen->itemView(2)->isSelected(), "a click selects the thumbnail");
    BriskCollectionItemView* hovered = screen->itemView(0);
    Pointer(hovered, QPoint(60, 80), false, [hovered] { return hovered->buttonsShown(); });
    Check(hovered->buttonsShown(), "the pointer over a thumbnail shows its buttons");
    Check(!screen->itemView(1)->buttonsShown() && !screen->itemView(2)->buttonsShown(),
          "the other thumbnails show none");

    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    shot.save(folder + "/thumbnail-items.png");
    const QPoint origin = window->mapFromGlobal(screen->itemView(2)->mapToGlobal(QPoint(0, 0)));
    const QRgb frame = shot.pixel(origin + QPoint(3, 75));
    Check(qRed(frame) == 0 && qGreen(frame) == 0 && qBlue(frame) == 255, "the selected thumbnail has a blue frame");
    // The delete button's dark disc beside its cross, on the hovered item and not on the next one.
    auto dark = [&](BriskCollectionItemView* item) {
      const QRgb c = shot.pixel(window->mapFromGlobal(item->mapToGlobal(QPoint(106 + 3, 3 + 10))));
      return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) < 100;
    };
    Check(dark(hovered) && !dark(screen->itemView(1)), "the delete button is drawn on the hovered thumbnail only");

    // Its buttons act on it alone.
    Pointer(hovered->rotateLeftButton(), QPoint(10, 10), true, [screen] { return screen->itemAt(0).rotation == 90; });
    Check(screen->itemAt(0).rotation == 90 && screen->itemAt(1).rotation == 0 && screen->itemAt(2).rotation == 0,
          "turn left turns that image only");
    Pointer(hovered->deleteButton(), QPoint(10, 10), true, [screen] { return screen->itemCount() == 2; });
    Check(screen->itemCount() == 2 && screen->itemAt(0).name == "two.png" && screen->itemAt(1).name == "three.png",
          "delete removes that image only");

    // Dragging the last thumbnail onto the left half of the first moves it to the front; while it
    // is dragged no item shows its buttons.
    const QPoint from = screen->itemView(1)->mapToGlobal(QPoint(60, 80));
    const QPoint to = screen->itemView(0)->mapToGlobal(QPoint(20, 80));
    // The drag runs its own event loop until the drop: xdotool moves the pointer meanwhile, and a
    // timer watches the buttons.
    QStringList drag{"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
    for (int step = 1; step <= 10; ++step) {
      const QPoint at = from + (to - from) * step / 10;
      drag << "sleep" << "0.08" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    drag << "sleep" << "0.3" << "mouseup" << "1";
    bool buttonsDuringDrag = false, dragSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!screen->grid()->findChild<QDrag*>()) return;  // the drag has not begun
      // Dropped: the buttons come back while the finished drag object waits to be deleted.
      if (screen->itemCount() == 2 && screen->itemAt(0).name == "three.png") return;
      dragSeen = true;
      for (int i = 0; i < screen->itemCount(); ++i) buttonsDuringDrag |= screen->itemView(i)->buttonsShown();
    });
    watch.start(20);
    QProcess xdotool;
    xdotool.start("xdotool", drag);
    (void)QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 20000);
    QTest::qWait(300);
    watch.stop();
    (void)QTest::qWaitFor([screen] { return screen->itemAt(0).name == "three.png"; }, 5000);
    Check(screen->itemCount() == 2 && screen->itemAt(0).name == "three.png" && screen->itemAt(1).name == "two.png",
          "a drag moves the thumbnail");
    Check(dragSeen && !buttonsDuringDrag, "no buttons show during the drag");

    // Five thumbnails; the first dragged into the gap between the third and the fourth. While the
    // pointer rests there, half way down, an insertion mark stands in that gap over the cells'
    // whole height, beside the dragged picture; dropped there, the thumbnail lands in it.
    const QStringList more{WritePng(folder, "four.png", 30, 60, 90), WritePng(folder, "five.png", 60, 30, 60),
                           WritePng(folder, "six.png", 40, 40, 30)};
    screen->addFilesInBackground(more, screen->itemCount());
    (void)QTest::qWaitFor([screen] { return !screen->isLoading() && screen->itemCount() == 5; }, 20000);
    Check(screen->itemCount() == 5, "five images listed");
    if (screen->itemCount() != 5) return 1;
    QListWidget* grid = screen->grid();
    const auto cell = [grid](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    // The gap's middle column, in the viewport.
    const int gapX = (cell(2).right() + cell(3).left() + 1) / 2;
    const QPoint gapFrom = grid->viewport()->mapToGlobal(cell(0).center());
    const QPoint gapTo = grid->viewport()->mapToGlobal(QPoint(gapX, cell(3).center().y()));
    QStringList toGap{"mousemove", "--sync", QString::number(gapFrom.x()), QString::number(gapFrom.y()), "mousedown",
                      "1"};
    for (int step = 1; step <= 10; ++step) {
      const QPoint at = gapFrom + (gapTo - gapFrom) * step / 10;
      toGap << "sleep" << "0.08" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    QProcess press, release;
    QImage during;
    QTimer markWatch;
    QElapsedTimer dragClock, markClock;
    // Pixels of the gap's middle column, over the fourth cell's height, that the shot shows blue.
    int blue = 0, rows = 0;
    const auto countBlue = [&](const QImage& shot) {
      blue = rows = 0;
      for (int y = cell(3).top() + 2; y <= cell(3).bottom() - 2; ++y, ++rows) {
        const QRgb c = shot.isNull() ? 0 : shot.pixel(window->mapFromGlobal(grid->viewport()->mapToGlobal(QPoint(gapX, y))));
        if (qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215) ++blue;
      }
    };
    QObject::connect(&markWatch, &QTimer::timeout, [&] {
      if (release.state() != QProcess::NotRunning || !during.isNull() || press.state() != QProcess::NotRunning) return;
      QWidget* mark = grid->viewport()->findChild<QWidget*>("ThumbnailInsertionMark");
      // The pointer rests in the gap once the mark stands there (the move being done is not enough:
      // on a busy machine the program may not have seen the drag reach the gap yet); then the
      // window as the X server shows it, shot again until the mark is drawn there (a busy X server
      // may show it some frames late, at most 5 s), and the button let go.
      // (The button is let go after 15 s in any case: the drag holds the program until it is.)
      if (!(mark && mark->isVisible() && mark->geometry().contains(gapX, cell(3).center().y())) &&
          dragClock.elapsed() < 15000)
        return;
      if (!markClock.isValid()) markClock.start();
      QCoreApplication::processEvents();
      const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
      countBlue(shot);
      if (!(rows > 100 && blue == rows) && markClock.elapsed() < 5000 && dragClock.elapsed() < 15000) return;
      during = shot;
      release.start("xdotool", {"mouseup", "1"});
    });
    dragClock.start();
    markWatch.start(20);
    press.start("xdotool", toGap);
    (void)QTest::qWaitFor([&] { return !during.isNull() && release.state() == QProcess::NotRunning; }, 25000);
    (void)QTest::qWaitFor([screen] { return screen->itemAt(2).name == "three.png"; }, 5000);
    markWatch.stop();
    if (!during.isNull()) during.save(folder + "/thumbnail-drag-mark.png");
    countBlue(during);
    std::printf("  insertion mark: %d of %d pixels of the gap blue during the drag\n", blue, rows);
    Check(rows > 100 && blue == rows, "an insertion mark stands in the gap, whole, during the drag");
    QStringList order;
    for (int i = 0; i < screen->itemCount(); ++i) order << screen->itemAt(i).name;
    std::printf("  order after the drop: %s\n", qPrintable(order.join(", ")));
    Check(order == QStringList({"two.png", "four.png", "three.png", "five.png", "six.png"}),
          "the thumbnail dropped in the gap lands there");
    QWidget* markAfter = grid->viewport()->findChild<QWidget*>("ThumbnailInsertionMark");
    Check(!markAfter || !markAfter->isVisible(), "the mark goes with the drop");
    view->gobackHome();
    return g_failures == 0 ? 0 : 1;
  });
}
