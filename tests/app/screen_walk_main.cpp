// Walks every screen of the home page in the real application, for screenshots under Xvfb: presses
// each tile, waits for the window to take the screen's size, saves a picture of the window as the X
// server shows it to "<folder>/<tile>.png" and writes "<tile> <content width> <content height>
// <window width> <window height> <fixed 0/1> <expected width> <resizable 0/1>" lines to
// "<folder>/sizes.txt", then goes home. Exits 1 when a screen's content size differs from the one it
// must have.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/HomepageView.h"
#include "app/MainWndView.h"
#include "app/widgets/StateImageButton.h"
#include "app/ShotApplication.h"

namespace {
struct Expected {
  const char* tile;
  int width;
  bool resizable;
};
const Expected kScreens[] = {
    {"btnToWord", 1140, true},         {"btnToExcel", 1140, true},      {"btnToPpt", 1140, true},
    {"btnToImage", 1140, true},        {"btnToPages", 1140, true},      {"btnToNumbers", 1140, true},
    {"btnToKeynote", 1140, true},      {"btnToEpub", 1140, true},       {"btnExtractImages", 888, false},
    {"btnRearrangePDF", 1140, true},   {"btnImageConverter", 888, false}, {"btnFromImage", 1140, true},
    {"btnEncrypt", 888, false},        {"btnCombine", 1140, true},      {"btnWatermark", 888, false},
    {"btnPageNumber", 888, false},     {"btnUnlock", 888, false},       {"btnSplit", 888, false},
    {"btnRotate", 888, false},         {"btnCompress", 888, false},
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  int failures = 0;
  {
    apptest::ShotApplication shot(app);
    BriskPDFMainWindow* window = shot.start();
    if (!window) return 1;
    MainWndView* view = window->mainView();
    QFile sizes(folder + "/sizes.txt");
    if (!sizes.open(QIODevice::WriteOnly)) return 1;
    for (const Expected& e : kScreens) {
      BriskPDFImageButton* tile = view->homepageView()->tile(e.tile);
      if (!tile) return 1;
      tile->click();
      const QSize want(e.width, 650);
      // The X server and the window catch up with the new size.
      (void)QTest::qWaitFor([&] { return view->size() == want && window->width() == e.width; }, 5000);
      QTest::qWait(400);
      const QPixmap shot = window->screen()->grabWindow(window->winId());
      shot.save(folder + "/" + e.tile + ".png");
      const bool fixed = window->minimumSize() == window->maximumSize();
      sizes.write(QString("%1 %2 %3 %4 %5 %6 %7 %8\n")
                      .arg(e.tile)
                      .arg(view->width())
                      .arg(view->height())
                      .arg(shot.width())
                      .arg(shot.height())
                      .arg(fixed ? 1 : 0)
                      .arg(e.width)
                      .arg(e.resizable ? 1 : 0)
                      .toLatin1());
      if (view->size() != want || fixed == e.resizable) {
        std::fprintf(stderr, "%s: content %dx%d, expected %dx650\n", e.tile, view->width(), view->height(), e.width);
        ++failures;
      }
      view->gobackHome();
      (void)QTest::qWaitFor([&] { return view->size() == QSize(1140, 650); }, 5000);
      QTest::qWait(100);
    }
  }
  return failures == 0 ? 0 : 1;
}
