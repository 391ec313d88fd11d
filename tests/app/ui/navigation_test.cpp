// The main window's navigation: each tile's screen with its window size and resizability, the way
// back home, the window's top edge and the converter's divider.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/AppDelegate.h"
#include "app/HomepageView.h"
#include "app/MainWndView.h"
#include "app/ui/PlaceholderScreen.h"
#include "app/ui/AppTestSupport.h"
#include "app/ContrastRatio.h"
#include "app/widgets/StateImageButton.h"
#include "support/TestDirs.h"

namespace {

using Op = void (MainWndView::*)();

struct NavCase {
  const char* name;
  Op op;
  MainWndView::Screen screen;
  int converterType;
  int width;
  bool resizable;
  int screenTop;     // y of the screen in the 650-high content
  int screenHeight;  // its height there
};

const NavCase kNavCases[] = {
    {"Word", &MainWndView::clickToWord, MainWndView::kConverter, 1, 1140, true, 0, 635},
    {"Ppt", &MainWndView::clickToPpt, MainWndView::kConverter, 2, 1140, true, 0, 635},
    {"Excel", &MainWndView::clickToExcel, MainWndView::kConverter, 3, 1140, true, 0, 635},
    {"Epub", &MainWndView::clickToEpub, MainWndView::kConverter, 6, 1140, true, 0, 635},
    {"Image", &MainWndView::clickToImage, MainWndView::kConverter, 8, 1140, true, 0, 635},
    {"Pages", &MainWndView::clickToPages, MainWndView::kConverter, 11, 1140, true, 0, 635},
    {"Numbers", &MainWndView::clickToNumbers, MainWndView::kConverter, 12, 1140, true, 0, 635},
    {"Keynote", &MainWndView::clickToKeynote, MainWndView::kConverter, 13, 1140, true, 0, 635},
    {"Rearrange", &MainWndView::clickRearrangePDF, MainWndView::kRearrange, 0, 1140, true, 28, 607},
    {"FromImage", &MainWndView::clickFromImage, MainWndView::kImageToPDF, 0, 1140, true, 28, 607},
    {"Combine", &MainWndView::clickCombine, MainWndView::kCombine, 0, 1140, true, 28, 607},
    {"ExtractImages", &MainWndView::clickExtractImages, MainWndView::kExtractImages, 0, 888, false, 0, 635},
    {"ImageConverter", &MainWndView::clickImageConverter, MainWndView::kImageConverter, 0, 888, false, 0, 635},
    {"Encrypt", &MainWndView::clickEncrypt, MainWndView::kEncrypt, 0, 888, false, 0, 635},
    {"Watermark", &MainWndView::clickWatermark, MainWndView::kWatermark, 0, 888, false, 0, 635},
    {"PageNumber", &MainWndView::clickPageNumber, MainWndView::kPageNumber, 0, 888, false, 0, 635},
    {"Unlock", &MainWndView::clickUnlock, MainWndView::kUnlock, 0, 888, false, 0, 635},
    {"Split", &MainWndView::clickSplit, MainWndView::kSplit, 0, 888, false, 0, 635},
    {"Rotate", &MainWndView::clickRotate, MainWndView::kRotate, 0, 888, false, 0, 635},
    {"Compress", &MainWndView::clickCompress, MainWndView::kCompress, 0, 888, false, 0, 635},
};

void ExpectHome(const BriskPDFMainWindow& window) {
  const MainWndView* view = window.mainView();
  EXPECT_EQ(view->currentView(), view->homepageView());
  EXPECT_TRUE(view->homepageView()->isVisible());
  EXPECT_EQ(view->contentSize(), QSize(1140, 650));
  EXPECT_FALSE(view->isWindowResizable());
  EXPECT_EQ(view->windowMinimumSize(), QSize(888, 650));
  // Fixed: the content cannot be made smaller or larger.
  EXPECT_EQ(view->minimumSize(), QSize(1140, 650));
  EXPECT_EQ(view->maximumSize(), QSize(1140, 650));
  EXPECT_EQ(view->homepageView()->geometry(), QRect(0, 0, 1140, 635));
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The converter kinds share one screen; a placeholder in its place shows what navigation sends it.
    window.mainView()->setScreen(MainWndView::kConverter,
                                 new CPlaceholderScreen("IDS_TOWORD", "word", QSize(1140, 635)));
    // So do the tool screens: navigation is what is tested here, at each screen's own size.
    for (int i = 0; i < MainWndView::kScreenCount; ++i) {
      const auto which = static_cast<MainWndView::Screen>(i);
      CToolScreen* real = window.mainView()->screen(which);
      if (real && !qobject_cast<CPlaceholderScreen*>(real))
        window.mainView()->setScreen(which, new CPlaceholderScreen("IDS_ROTATE", "rotate", real->size()));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  apptest::ScopedSettings settings;
  BriskPDFMainWindow window;
};

TEST_F(NavigationTest, EveryTileOpensItsScreenAtItsSizeAndBackReturnsHome) {
  MainWndView* view = window.mainView();
  ExpectHome(window);
  for (const NavCase& c : kNavCases) {
    SCOPED_TRACE(c.name);
    (view->*c.op)();
    auto* screen = qobject_cast<CPlaceholderScreen*>(view->screen(c.screen));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(view->currentView(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(view->homepageView()->isVisible());
    EXPECT_EQ(view->contentSize(), QSize(c.width, 650));
    EXPECT_EQ(view->isWindowResizable(), c.resizable);
    // The window's content area is what the view says (the menu bar sits above it).
    EXPECT_EQ(window.centralWidget()->size(), QSize(c.width, 650));
    if (c.resizable) {
      EXPECT_EQ(view->windowMinimumSize(), QSize(1140, 650));
      EXPECT_EQ(view->minimumSize(), QSize(1140, 650));
      EXPECT_GT(view->maximumSize().width(), 5000);
      // The window itself can grow, and not shrink below the screen's minimum.
      EXPECT_GT(window.maximumSize().width(), 5000);
      EXPECT_EQ(window.minimumSize().width(), 1140);
    } else {
      EXPECT_EQ(view->windowMinimumSize(), QSize(888, 650));
      EXPECT_EQ(view->maximumSize(), QSize(c.width, 650));
      // The window is fixed at the screen's size: nothing can resize it.
      EXPECT_EQ(window.minimumSize(), window.maximumSize());
      EXPECT_EQ(window.width(), c.width);
    }
    // No band: the screen fills the content's width.
    EXPECT_EQ(window.width(), c.width);
    EXPECT_EQ(screen->geometry(), QRect(0, c.screenTop, c.resizable ? 1140 : 888, c.screenHeight));
    if (c.converterType) {
      EXPECT_EQ(screen->converterType(), c.converterType);
    }
    EXPECT_FALSE(screen->titleText().isEmpty());

    // The screen's own back button (action on release inside) brings the home page back.
    const int releasesBefore = screen->releaseCount();
    QWidget* back = screen->backButton();
    apptest::Press(back, QPointF(11, 11));
    apptest::Release(back, QPointF(11, 11));
    EXPECT_EQ(screen->releaseCount(), releasesBefore + 1);
    EXPECT_FALSE(screen->isVisible());
    ExpectHome(window);
  }
}

TEST_F(NavigationTest, ConverterKindsShareOneScreenWhoseKindIsSetBeforeItsSetUp) {
  MainWndView* view = window.mainView();
  auto* converter = qobject_cast<CPlaceholderScreen*>(view->screen(MainWndView::kConverter));
  view->clickToExcel();
  EXPECT_EQ(converter->converterType(), 3);
  EXPECT_EQ(converter->titleText(), "PDF to Excel");
  view->gobackHome();
  view->clickToKeynote();
  EXPECT_EQ(view->currentView(), converter);
  EXPECT_EQ(converter->titleText(), "PDF to Keynote");
  EXPECT_EQ(converter->initCount(), 2);
}

TEST_F(NavigationTest, WordThenHomeThenEncrypt) {
  MainWndView* view = window.mainView();
  view->clickToWord();
  EXPECT_EQ(view->windowMinimumSize(), QSize(1140, 650));
  view->gobackHome();
  ExpectHome(window);
  view->clickEncrypt();
  EXPECT_EQ(view->contentSize(), QSize(888, 650));
  EXPECT_FALSE(view->isWindowResizable());
  EXPECT_EQ(view->windowMinimumSize(), QSize(888, 650));
}

TEST_F(NavigationTest, GoingHomeFromAnEnlargedWindowKeepsItsTopEdge) {
  MainWndView* view = window.mainView();
  window.move(40, 30);
  view->clickCombine();
  window.resize(window.width() + 200, window.height() + 150);
  EXPECT_EQ(view->contentSize(), QSize(1340, 800));
  // A resizable screen follows the window, keeping the 28-pixel gap above and the strip below.
  EXPECT_EQ(view->screen(MainWndView::kCombine)->geometry(), QRect(0, 28, 1340, 800 - 15 - 28));
  const QPoint topLeft = window.pos();
  view->gobackHome();
  EXPECT_EQ(window.pos(), topLeft);
  ExpectHome(window);
}

TEST_F(NavigationTest, ATileClickOpensItsTool) {
  MainWndView* view = window.mainView();
  BriskPDFImageButton* tile = view->homepageView()->tile("btnRotate");
  ASSERT_NE(tile, nullptr);
  apptest::Press(tile, QPointF(100, 40));
  apptest::Release(tile, QPointF(100, 40));
  EXPECT_EQ(view->currentView(), view->screen(MainWndView::kRotate));
}

using apptest::Contrast;

// Every tile, focused from the keyboard: its edge as drawn holds a frame that stands out from the
// tile's own colour (contrast 4.5 or more); without the focus the edge is the tile's colour.
TEST_F(NavigationTest, TheFocusedTileShowsAFrameOnEveryTileColour) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  HomepageView* home = window.mainView()->homepageView();
  // The pointer rests on the page's margin, off every tile (the window may have opened under it).
  QCursor::setPos(home->mapToGlobal(QPoint(30, 300)));
  for (const HomepageView::Tile& t : HomepageView::tiles()) {
    SCOPED_TRACE(t.name);
    BriskPDFImageButton* tile = home->tile(t.name);
    ASSERT_NE(tile, nullptr);
    tile->syncPointerLook();
    const QColor plate(t.red, t.green, t.blue);
    const int midY = tile->height() / 2;
    tile->clearFocus();
    ASSERT_FALSE(tile->hasFocus());
    QImage unfocused = tile->grab().toImage();
    EXPECT_EQ(unfocused.pixelColor(1, midY), plate);
    tile->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tile->hasFocus());
    const QImage focused = tile->grab().toImage();
    // The frame runs round the whole tile: sampled on each side.
    const QPoint sides[][2] = {{{1, midY}, {3, midY}},
                               {{tile->width() - 2, midY}, {tile->width() - 4, midY}},
                               {{tile->width() / 2, 1}, {tile->width() / 2, 3}},
                               {{tile->width() / 2, tile->height() - 2}, {tile->width() / 2, tile->height() - 4}}};
    for (const auto& side : sides) {
      const QColor outer = focused.pixelColor(side[0]), inner = focused.pixelColor(side[1]);
      EXPECT_GE(std::max(Contrast(outer, plate), Contrast(inner, plate)), 4.5)
          << outer.name().toStdString() << " / " << inner.name().toStdString() << " on " << plate.name().toStdString();
    }
    tile->clearFocus();
  }
}

// A tile under the pointer when its screen opens (from the menu, with no leave event) comes back at
// rest, not in its pointer look.
TEST_F(NavigationTest, ATileLeftUnderThePointerComesBackAtRest) {
  MainWndView* view = window.mainView();
  BriskPDFImageButton* tile = view->homepageView()->tile("btnToWord");
  ASSERT_NE(tile, nullptr);
  QEnterEvent enter(QPointF(100, 40), QPointF(100, 40), QPointF(100, 40));
  QApplication::sendEvent(tile, &enter);
  ASSERT_EQ(tile->shown(), StateImageButton::Shown::MouseOn);
  view->clickToWord();
  view->gobackHome();
  EXPECT_TRUE(tile->isVisible());
  EXPECT_EQ(tile->shown(), StateImageButton::Shown::Normal);
  EXPECT_EQ(tile->grab().toImage().pixelColor(230, 6), QColor(22, 105, 174));

  // At start-up the window moves under a still pointer: the tile it first appeared under keeps the
  // pointer's look only while the pointer is really over it.
  QApplication::sendEvent(tile, &enter);
  ASSERT_EQ(tile->shown(), StateImageButton::Shown::MouseOn);
  QCursor::setPos(tile->mapToGlobal(QPoint(100, 40)));
  tile->syncPointerLook();
  EXPECT_EQ(tile->shown(), StateImageButton::Shown::MouseOn);
  QCursor::setPos(tile->mapToGlobal(QPoint(400, 200)));
  tile->syncPointerLook();
  EXPECT_EQ(tile->shown(), StateImageButton::Shown::Normal);
}

TEST_F(NavigationTest, TheBottomStripShowsADividerUnderTheConverterOnly) {
  MainWndView* view = window.mainView();
  auto stripPixel = [&](int x) { return view->grab().toImage().pixelColor(x, 642); };
  EXPECT_EQ(stripPixel(485), QColor(255, 255, 255));
  view->clickToPages();
  EXPECT_EQ(stripPixel(485), QColor(192, 192, 192));
  EXPECT_EQ(stripPixel(484), QColor(255, 255, 255));
  EXPECT_EQ(stripPixel(486), QColor(255, 255, 255));
  view->gobackHome();
  view->clickRearrangePDF();
  EXPECT_EQ(stripPixel(485), QColor(255, 255, 255));
}

TEST(ApplicationStart, MenusHideSelfUpdateAndStartAtHome) {
  apptest::ScopedSettings settings;
  brisktest::TempDir home;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(home.str()));
  AppDelegate delegate;
  qputenv("HOME", oldHome);
  ASSERT_NE(delegate.mainWindow(), nullptr);
  EXPECT_FALSE(delegate.menuUpdate()->isVisible());
  EXPECT_FALSE(delegate.menuUpdate()->isEnabled());
  EXPECT_EQ(delegate.menuAbout()->text(), "About BriskPDF");
  EXPECT_EQ(delegate.mainWindow()->windowTitle(), "BriskPDF");
  delegate.applicationDidFinishLaunching();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate.mainWindow()));
  ExpectHome(*delegate.mainWindow());
  // The output folder was worked out and stored at start.
  EXPECT_EQ(settings.settings.GetString("CustomizeOutputDir"), home.str() + "/Documents/BriskPDF Output");
}

}  // namespace
