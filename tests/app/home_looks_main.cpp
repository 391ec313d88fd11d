// The home page's tiles and the area help sheet in the real application under Xvfb, as the X server
// shows them. The window opens where the X pointer rests (the screen's centre) and is then centred:
// once every event of the opening has been handled, no tile the pointer is not over shows its pointer
// look. Then the X pointer (xdotool) rests on each tile in turn: the tile takes its pointer look, its
// plate changes, and its white title keeps a contrast with the plate of at least what it has at rest
// (4.5 or more where it has that at rest). Last, the Word converter's help sheet: the picture of
// image areas lies beside its own section, clear of the lines of keys and analyses below it.
// Screenshots go to "<folder>/home-start.png", "<folder>/home-hover.png" and
// "<folder>/area-help.png". Prints one line per check and exits 1 when one fails.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "app/HomepageView.h"
#include "app/MainWndView.h"
#include "app/PDFConverter/ConverterOptionViews.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "app/AppHelperQt.h"
#include "app/widgets/StateImageButton.h"
#include "app/ShotApplication.h"
#include "app/ContrastRatio.h"

namespace {

int g_failures = 0;

void Check(bool ok, const QString& what) {
  std::printf("%s: %s\n", qPrintable(what), ok ? "ok" : "FAILED");
  if (!ok) ++g_failures;
}

using apptest::Contrast;

// The window as the X server shows it.
QImage Shot(QWidget* window) { return window->screen()->grabWindow(window->winId()).toImage(); }

// A rectangle of a widget in the window's shot.
QRect InShot(QWidget* window, QWidget* widget, QRect r) {
  return QRect(window->mapFromGlobal(widget->mapToGlobal(r.topLeft())), r.size());
}

// A tile's plate (beside its title, clear of icon and text) and its title's contrast with it: the
// title's lightest pixel (the core of its strokes) against the plate.
struct TileLook {
  QColor plate;
  double titleContrast;
};
TileLook LookOf(const QImage& shot, QWidget* window, BriskPDFImageButton* tile) {
  const QColor plate = shot.pixelColor(InShot(window, tile, QRect(236, 6, 1, 1)).topLeft());
  // The title runs from x 74 across the tile's middle band.
  const QRect title = InShot(window, tile, QRect(74, 28, 160, 28));
  double best = 1;
  for (int y = title.top(); y <= title.bottom(); ++y)
    for (int x = title.left(); x <= title.right(); ++x) best = std::max(best, Contrast(shot.pixelColor(x, y), plate));
  return {plate, best};
}

// Moves the X pointer to a point of the screen and waits (up to 10 s) for what it brings about.
bool PointerTo(QPoint global, const std::function<bool()>& until) {
  QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
  return QTest::qWaitFor(until, 10000);
}

}  // namespace

int main(int argc, char** argv) {
  return apptest::RunWindowCheck(argc, argv, [](BriskPDFMainWindow* window, const QString& folder) {
    MainWndView* view = window->mainView();
    HomepageView* home = view->homepageView();

    // Every event the opening brought (the pointer's entry into the window where it first showed,
    // the move to the centre) has been read from the X server and handled.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    const QImage start = Shot(window);
    start.save(folder + "/home-start.png");
    int wrongly = 0;
    for (const HomepageView::Tile& t : HomepageView::tiles()) {
      BriskPDFImageButton* tile = home->tile(t.name);
      const bool under = tile->rect().contains(tile->mapFromGlobal(QCursor::pos()));
      const QColor plate = LookOf(start, window, tile).plate;
      if (!under && (plate != QColor(t.red, t.green, t.blue) || tile->shown() != StateImageButton::Shown::Normal)) {
        std::printf("  %s drawn in %s away from the pointer\n", t.name, qPrintable(plate.name()));
        ++wrongly;
      }
    }
    Check(wrongly == 0, "at start-up only a tile under the pointer may show the pointer's look");

    // The pointer on each tile.
    QImage hoverShot;
    for (const HomepageView::Tile& t : HomepageView::tiles()) {
      BriskPDFImageButton* tile = home->tile(t.name);
      // At rest first: the pointer on the page's white margin.
      PointerTo(home->mapToGlobal(QPoint(30, 300)), [tile] { return tile->shown() == StateImageButton::Shown::Normal; });
      QCoreApplication::processEvents();
      const TileLook rest = LookOf(Shot(window), window, tile);
      const bool hovered = PointerTo(tile->mapToGlobal(QPoint(20, 8)),
                                     [tile] { return tile->shown() == StateImageButton::Shown::MouseOn; });
      QCoreApplication::processEvents();
      const QImage shot = Shot(window);
      if (std::string(t.name) == "btnToWord") hoverShot = shot;
      const TileLook on = LookOf(shot, window, tile);
      const int change = std::abs(on.plate.red() - rest.plate.red()) + std::abs(on.plate.green() - rest.plate.green()) +
                         std::abs(on.plate.blue() - rest.plate.blue());
      std::printf("  %s: title contrast %.2f at rest, %.2f under the pointer; plate %s -> %s\n", t.name,
                  rest.titleContrast, on.titleContrast, qPrintable(rest.plate.name()), qPrintable(on.plate.name()));
      Check(hovered && rest.plate == QColor(t.red, t.green, t.blue) && change >= 24,
            QString("%1 changes its plate under the pointer").arg(t.name));
      Check(on.titleContrast >= rest.titleContrast * 0.98 && (rest.titleContrast < 4.5 || on.titleContrast >= 4.5),
            QString("%1 keeps its title readable under the pointer").arg(t.name));
    }
    hoverShot.save(folder + "/home-hover.png");

    // The area help sheet of the Word converter.
    view->clickToWord();
    auto* converter = qobject_cast<PDFConverterView*>(view->screen(MainWndView::kConverter));
    if (!converter) return 1;
    converter->clickHelp();
    DrawGridTipsView* help = converter->drawGridTipsView();
    const bool shown = QTest::qWaitForWindowExposed(help->window(), 10000);
    Check(shown, "the help sheet opens");
    if (!shown) return 1;
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    const QImage sheet = Shot(help->window());
    sheet.save(folder + "/area-help.png");
    // The pictures: the two image labels; the picture of image areas is the lower one.
    QList<QLabel*> pictures;
    for (QLabel* label : help->findChildren<QLabel*>())
      if (!label->pixmap().isNull()) pictures << label;
    std::sort(pictures.begin(), pictures.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    Check(pictures.size() == 2, "the help sheet shows two pictures");
    if (pictures.size() != 2) return 1;
    QLabel* imagePicture = pictures[1];
    QLabel* commands = help->commandsLabel();
    // Where the key lines' text is drawn on the sheet (dark pixels), and where the picture's own
    // pixels are drawn: no row holds both within the picture's columns.
    const QRect pictureRect = InShot(help->window(), imagePicture, imagePicture->rect());
    const QRect linesRect = InShot(help->window(), commands, commands->rect());
    int shared = 0;
    for (int y = std::max(pictureRect.top(), linesRect.top()); y <= std::min(pictureRect.bottom(), linesRect.bottom());
         ++y)
      for (int x = pictureRect.left(); x <= pictureRect.right(); ++x)
        if (qGray(sheet.pixel(x, y)) < 200) ++shared;
    std::printf("  picture at %d,%d %dx%d, key lines at %d,%d %dx%d\n", pictureRect.x(), pictureRect.y(),
                pictureRect.width(), pictureRect.height(), linesRect.x(), linesRect.y(), linesRect.width(),
                linesRect.height());
    Check(!pictureRect.intersects(linesRect) && shared == 0, "the picture of image areas is clear of the key lines");
    // Its section: the picture starts on the line of the section's title.
    QLabel* sectionTitle = nullptr;
    for (QLabel* label : help->findChildren<QLabel*>())
      if (label->text() == LoadQString("IDS_LABEL_IMAGE_AREAS")) sectionTitle = label;
    Check(sectionTitle && std::abs(imagePicture->y() - sectionTitle->y()) <= 4,
          "the picture of image areas stands beside its section's title");
    help->okButton()->click();
    view->gobackHome();
    return g_failures == 0 ? 0 : 1;
  });
}
