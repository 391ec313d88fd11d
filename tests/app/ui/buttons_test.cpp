// State-image buttons: derived images, the click rules (action only on release inside), disabled
// and selected states, and the layout of rendered colour buttons and home-page tiles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "app/ui/AppTestSupport.h"
#include "app/widgets/StateImageButton.h"

namespace {

using apptest::Drag;
using apptest::Press;
using apptest::Release;
using Shown = StateImageButton::Shown;

QImage Square(int size, QColor color) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

TEST(BriskPDFButton, DerivesFourStateImagesFromOne) {
  BriskPDFButton button;
  button.resize(20, 20);
  button.setImage(Square(20, QColor(10, 20, 30, 200)));
  ASSERT_EQ(button.normalImage().size(), QSize(20, 20));
  ASSERT_EQ(button.mouseDownImage().size(), QSize(20, 20));
  ASSERT_EQ(button.mouseOnImage().size(), QSize(20, 20));
  ASSERT_EQ(button.disableImage().size(), QSize(20, 20));
  EXPECT_EQ(button.normalImage().pixelColor(5, 5).alpha(), 200);
  EXPECT_EQ(button.mouseDownImage().pixelColor(5, 5).alpha(), 140);  // x 0.7
  EXPECT_EQ(button.mouseOnImage().pixelColor(5, 5).alpha(), 140);
  EXPECT_EQ(button.disableImage().pixelColor(5, 5).alpha(), 80);     // x 0.4
  EXPECT_EQ(button.shown(), Shown::Normal);

  BriskPDFSelectableButton selectable;
  selectable.setImage(Square(20, QColor(10, 20, 30, 200)));
  EXPECT_EQ(selectable.mouseOnImage().pixelColor(5, 5).alpha(), 200);  // full opacity
  EXPECT_EQ(selectable.mouseDownImage().pixelColor(5, 5).alpha(), 140);

  // A null image clears the normal, mouse-on and disabled images and keeps the mouse-down image.
  button.setImage(QImage());
  EXPECT_TRUE(button.normalImage().isNull());
  EXPECT_TRUE(button.mouseOnImage().isNull());
  EXPECT_TRUE(button.disableImage().isNull());
  EXPECT_FALSE(button.mouseDownImage().isNull());
}

TEST(BriskPDFButton, SendsItsActionOnlyOnReleaseInside) {
  BriskPDFButton button;
  button.resize(30, 30);
  button.setImage(Square(30, Qt::red));
  QSignalSpy clicked(&button, &QAbstractButton::clicked);

  // Press, drag out, release outside: nothing, and the normal image is back.
  Press(&button, {10, 10});
  EXPECT_EQ(button.shown(), Shown::MouseDown);
  Drag(&button, {50, 10});
  EXPECT_EQ(button.shown(), Shown::Normal);
  Release(&button, {50, 10});
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_EQ(button.shown(), Shown::Normal);

  // Press, drag out, drag back in, release inside: one action.
  Press(&button, {10, 10});
  Drag(&button, {-5, 10});
  EXPECT_EQ(button.shown(), Shown::Normal);
  Drag(&button, {12, 12});
  EXPECT_EQ(button.shown(), Shown::MouseDown);
  Release(&button, {12, 12});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button.shown(), Shown::Normal);

  // The right and bottom edges are outside.
  Press(&button, {10, 10});
  Release(&button, {30, 10});
  EXPECT_EQ(clicked.count(), 1);
  Press(&button, {10, 10});
  Release(&button, {29.9, 29.9});
  EXPECT_EQ(clicked.count(), 2);
}

TEST(BriskPDFButton, ADisabledButtonKeepsItsDisabledLookAndSendsNothing) {
  BriskPDFButton button;
  button.resize(30, 30);
  button.setImage(Square(30, Qt::blue));
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  button.setEnabled(false);
  EXPECT_EQ(button.shown(), Shown::Disabled);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &enter);
  Press(&button, {5, 5});
  Release(&button, {5, 5});
  EXPECT_EQ(button.shown(), Shown::Disabled);
  EXPECT_EQ(clicked.count(), 0);
  button.setEnabled(true);
  EXPECT_EQ(button.shown(), Shown::Normal);
}

TEST(BriskPDFSelectableButton, WhileSelectedItLooksPressedAndSendsNothing) {
  BriskPDFSelectableButton button;
  button.resize(20, 20);
  button.setImage(Square(20, Qt::green));
  QSignalSpy clicked(&button, &QAbstractButton::clicked);

  // Not selected: a click sends the action and leaves the mouse-on look.
  Press(&button, {5, 5});
  Release(&button, {5, 5});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button.shown(), Shown::MouseOn);

  button.setSelected(true);
  EXPECT_TRUE(button.seleted());
  EXPECT_EQ(button.shown(), Shown::MouseDown);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &enter);
  EXPECT_EQ(button.shown(), Shown::MouseOn);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &leave);
  EXPECT_EQ(button.shown(), Shown::MouseOn);  // leaving does not restore the normal look
  Press(&button, {5, 5});
  Drag(&button, {50, 50});
  EXPECT_EQ(button.shown(), Shown::MouseDown);
  Release(&button, {5, 5});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(button.shown(), Shown::MouseDown);

  // Enabling a selected button shows its pressed look.
  button.setEnabled(false);
  button.setEnabled(true);
  EXPECT_EQ(button.shown(), Shown::MouseDown);
}

TEST(BriskPDFColorButton, TitleOriginsAndStatePlates) {
  // A 100 x 30 button with a 41 x 17 title: (29, 6), pressed (30, 5), y upward.
  EXPECT_EQ(ColorButtonTitleOrigin({100, 30}, {41, 17}, false), QPointF(29, 6));
  EXPECT_EQ(ColorButtonTitleOrigin({100, 30}, {41, 17}, true), QPointF(30, 5));
  // A title wider than the button: truncated toward zero (-7.5 becomes -7).
  EXPECT_EQ(ColorButtonTitleOrigin({100, 30}, {115, 17}, false).x(), -7);

  BriskPDFColorButton button;
  button.resize(100, 30);
  QColor color(200, 40, 40);
  color.setAlphaF(0.3f);  // the state alphas replace the colour's own alpha
  button.createImage("Start", color, 13, false);
  auto alphaAt = [](const QImage& image) { return image.pixelColor(3, 15).alpha(); };
  EXPECT_EQ(alphaAt(button.normalImage()), 255);
  EXPECT_EQ(alphaAt(button.mouseOnImage()), 255) << "the pointer's look does not fade";
  EXPECT_NEAR(alphaAt(button.mouseDownImage()), 204, 1);
  EXPECT_NEAR(alphaAt(button.disableImage()), 128, 1);
  // Rounded corners: the very corner pixel stays clear.
  EXPECT_EQ(button.normalImage().pixelColor(0, 0).alpha(), 0);

  // The pressed title is drawn one pixel right and one pixel lower than the normal one.
  auto firstWhite = [](const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (c.red() > 250 && c.green() > 250 && c.blue() > 250) return QPoint(x, y);
      }
    return QPoint(-1, -1);
  };
  QColor opaque(200, 40, 40);
  button.createImage("Start", opaque, 13, false);
  const QPoint normal = firstWhite(button.normalImage());
  const QPoint pressed = firstWhite(button.mouseDownImage().convertToFormat(QImage::Format_ARGB32));
  ASSERT_NE(normal, QPoint(-1, -1));
  EXPECT_EQ(pressed - normal, QPoint(1, 1));
}

// On every screen's button colour, sampled from the button as drawn on its white screen: under the
// pointer the plate is as colourful as at rest and lighter (never faded toward the disabled look);
// disabled it keeps little of its colour.
TEST(BriskPDFColorButton, PointerLookIsLivelierAndDisabledLookDuller) {
  const QColor colors[] = {{22, 105, 174}, {225, 63, 49},  {123, 184, 65}, {211, 145, 38}, {253, 172, 39},
                           {22, 87, 143},  {103, 154, 57}, {185, 56, 43},  {207, 110, 23}, {140, 47, 83},
                           {30, 52, 124},  {252, 129, 17}, {36, 64, 153},  {42, 160, 67},  {40, 134, 60}};
  QWidget screen;
  screen.setAutoFillBackground(true);
  QPalette palette = screen.palette();
  palette.setColor(QPalette::Window, Qt::white);
  screen.setPalette(palette);
  screen.resize(160, 60);
  auto* button = new BriskPDFColorButton(&screen);
  button->setGeometry(10, 10, 100, 36);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  // The plate beside the title, as the screen shows it.
  const auto sample = [&] { return screen.grab().toImage().pixelColor(button->x() + 4, button->y() + 18); };
  const auto chroma = [](QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
  };
  const auto lightness = [](QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) + std::min({c.red(), c.green(), c.blue()});
  };
  for (const QColor& color : colors) {
    SCOPED_TRACE(color.name().toStdString());
    button->setEnabled(true);
    button->createImage("Start", color, 13, false);
    const QColor normal = sample();
    EXPECT_LE(std::abs(normal.red() - color.red()) + std::abs(normal.blue() - color.blue()), 4);
    QEnterEvent enter(QPointF(20, 18), QPointF(30, 28), QPointF(30, 28));
    QApplication::sendEvent(button, &enter);
    ASSERT_EQ(button->shown(), Shown::MouseOn);
    const QColor on = sample();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    button->setEnabled(false);
    const QColor off = sample();

    EXPECT_GE(chroma(on), chroma(normal) * 85 / 100) << on.name().toStdString();
    EXPECT_GT(lightness(on), lightness(normal)) << on.name().toStdString();
    EXPECT_LE(chroma(off), chroma(normal) / 4) << off.name().toStdString();
    EXPECT_GE(chroma(on) - chroma(off), 60) << on.name().toStdString() << " against " << off.name().toStdString();
  }
}

TEST(BriskPDFColorMenuButton, PopsUpItsMenuAfterTheAction) {
  BriskPDFColorMenuButton button;
  button.resize(80, 30);
  button.createImage("Sort", QColor(22, 105, 174), 13, false);
  QMenu menu;
  menu.addAction("By name");
  button.setPopupMenu(&menu);
  QSignalSpy clicked(&button, &QAbstractButton::clicked);
  Press(&button, {10, 10});
  Release(&button, {10, 10});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(button.shown(), Shown::MouseOn);
  menu.hide();
}

TEST(BriskPDFImageButton, TileLayoutAndImages) {
  // IW 74, a 32 x 32 icon on a tile 60 high, a 19-high title: icon (28, 14), title (74, 20);
  // pressed (29, 13) and (75, 19), y upward.
  TileLayout normal = ImageButtonLayout({244, 60}, {32, 32}, 19, 74, false);
  EXPECT_EQ(normal.icon, QPointF(28, 14));
  EXPECT_EQ(normal.title, QPointF(74, 20));
  TileLayout pressed = ImageButtonLayout({244, 60}, {32, 32}, 19, 74, true);
  EXPECT_EQ(pressed.icon, QPointF(29, 13));
  EXPECT_EQ(pressed.title, QPointF(75, 19));

  BriskPDFImageButton tile;
  tile.resize(244, 84);
  QSignalSpy clicked(&tile, &QAbstractButton::clicked);
  // A null icon changes nothing, not even the title.
  tile.setImage(QImage(), "Nothing", "Any", 16, false, 74, 1, 2, 3);
  EXPECT_TRUE(tile.normalImage().isNull());
  EXPECT_TRUE(tile.title().isEmpty());

  QImage icon = Square(32, QColor(255, 255, 255));
  tile.setImage(icon, "PDF to Word", "Ignored", 16, true, 74, 22, 105, 174);
  EXPECT_EQ(tile.normalImage().size(), QSize(244, 84));
  EXPECT_EQ(tile.normalImage().pixelColor(230, 5), QColor(22, 105, 174));
  // Under the pointer the plate stays opaque and deepens: darker, so the white title gains contrast.
  const QColor on = tile.mouseOnImage().pixelColor(230, 5);
  EXPECT_EQ(on.rgb(), TilePointerPlate(QColor(22, 105, 174)).rgb());
  EXPECT_EQ(on.alpha(), 255);
  EXPECT_LT(on.lightness(), QColor(22, 105, 174).lightness() - 10);
  EXPECT_NEAR(tile.mouseDownImage().pixelColor(230, 5).alphaF(), 0.8, 0.01);
  EXPECT_NEAR(tile.disableImage().pixelColor(230, 5).alphaF(), 0.5, 0.01);
  // The icon's top-left pixel: (28, 84 - 26 - 32) = (28, 26) normal, (29, 27) pressed.
  EXPECT_EQ(tile.normalImage().pixelColor(28, 26), QColor(255, 255, 255));
  EXPECT_EQ(tile.normalImage().pixelColor(27, 26), QColor(22, 105, 174));
  EXPECT_EQ(tile.normalImage().pixelColor(28, 25), QColor(22, 105, 174));
  const QImage down = tile.mouseDownImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_GT(down.pixelColor(29, 27).red(), 200);  // the white icon at 0.8 over the plate
  EXPECT_LT(down.pixelColor(28, 26).red(), 100);

  Press(&tile, {100, 40});
  Release(&tile, {100, 40});
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_EQ(tile.shown(), Shown::Normal);
}

}  // namespace
