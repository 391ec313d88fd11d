// The promotion window in the real application start-up, for a screenshot under Xvfb: serves a
// configuration and a 400 x 300 picture (left half red, right half blue) from a loopback server,
// starts the application with the server's address configured, and once the window shows writes
// the picture's place on the screen ("x y width height") to the file named by the first argument.
// Quits after 60 seconds if nobody stops it.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/MWHttpGet.h"
#include "app/MainWndView.h"
#include "app/PromotionController.h"
#include "shell/Settings.h"
#include "app/ShotApplication.h"
#include "app/ui/LoopbackServer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <geometry file>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  apptest::SetUpAsTheApplication(app);
  const QString geometryFile = QString::fromLocal8Bit(argv[1]);

  QImage picture(400, 300, QImage::Format_RGB32);
  picture.fill(QColor(40, 40, 220));
  {
    QPainter painter(&picture);
    painter.fillRect(0, 0, 200, 300, QColor(220, 40, 40));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");

  apptest::LoopbackServer server;
  if (!server.isListening()) return 1;
  server.serve("/banner.png", png);
  server.serve("/config.xml", QString("<?xml version=\"1.0\"?><xmlRoot><en><WebURLR>https://example.com/</WebURLR>"
                                      "<PictureR>%1</PictureR><imagesizeR>%2</imagesizeR></en></xmlRoot>")
                                  .arg(server.url("/banner.png"))
                                  .arg(png.size())
                                  .toUtf8());
  MWHttpGet::SetAllowLoopbackHttpForTesting(true);
  CMemorySettings settings;
  settings.SetString(PromotionController::kAddressKey, server.url("/config.xml").toStdString());
  SetAppSettings(&settings);

  int result = 0;
  {
    AppDelegate delegate;
    PromotionController* promotion = delegate.mainWindow()->mainView()->promotion();
    QObject::connect(promotion, &PromotionController::promotionShown, [&] {
      // Let the window map and draw before telling where it is.
      QTimer::singleShot(1000, [&] {
        AdvImageView* view = promotion->advView();
        if (!view) return;
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        QFile out(geometryFile);
        if (out.open(QIODevice::WriteOnly))
          out.write(QString("%1 %2 %3 %4\n").arg(origin.x()).arg(origin.y()).arg(view->width()).arg(view->height()).toLatin1());
      });
    });
    QObject::connect(promotion, &PromotionController::promotionEnded, [&] {
      if (!promotion->advWindow()) {
        std::fprintf(stderr, "the promotion ended without a window\n");
        QApplication::exit(1);
      }
    });
    delegate.applicationDidFinishLaunching();
    QTimer::singleShot(60000, [] { QApplication::exit(0); });
    result = QApplication::exec();
  }
  SetAppSettings(nullptr);
  return result;
}
