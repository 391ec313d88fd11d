// The busy strip: its timer and phases through start, ticks and stop, resting while hidden, and
// the frame drawn from the strip image (ends, stretched track, stripes by phase, round corners).
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <set>

#include "app/widgets/WaterProgress.h"

namespace {

// A strip image whose every pixel tells where it came from: column in red, row in green; the
// corner pixels of the ends are transparent.
QImage TracerImage(int iw, int ih) {
  QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) image.setPixel(x, y, qRgba(x * 8, y * 30, 200, 255));
  for (QPoint p : {QPoint(0, 0), QPoint(iw - 1, 0), QPoint(0, ih - 1), QPoint(iw - 1, ih - 1)})
    image.setPixel(p, qRgba(0, 0, 0, 0));
  return image;
}

// Whether (x, y) of a W x H strip is one of the corner staircases, and if so the image pixel that
// is copied there.
bool CornerSource(int x, int y, int W, int H, int iw, int ih, QPoint* from) {
  const int fromLeft = x, fromRight = W - 1 - x;
  const int row = y < 3 ? y : (y >= H - 3 ? H - 1 - y : -1);
  if (row < 0) return false;
  const int reach = 3 - row;  // 3, 2, 1 pixels in rows 0, 1, 2 (and mirrored at the bottom)
  const int imageRow = y < 3 ? y : ih - (H - y);
  if (fromLeft < reach) return *from = QPoint(fromLeft, imageRow), true;
  if (fromRight < reach) return *from = QPoint(iw - 1 - fromRight, imageRow), true;
  return false;
}

// Every pixel of the frame: the corner staircases from the ends, everything else from the stripe
// period shifted by the phase.
void ExpectFrame(const QImage& image, int W, int pos) {
  const int iw = image.width(), ih = image.height(), H = ih, m = iw - 7;
  const QImage frame = WaterProgress::DrawFrame(image, QSize(W, H), pos);
  ASSERT_EQ(frame.size(), QSize(W, H));
  int mismatches = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      QPoint from(4 + (x + pos) % m, y);
      CornerSource(x, y, W, H, iw, ih, &from);
      if (frame.pixel(x, y) != image.pixel(from) && ++mismatches < 5)
        ADD_FAILURE() << "W " << W << " phase " << pos << ": pixel (" << x << ", " << y << ") is not image pixel ("
                      << from.x() << ", " << from.y() << ")";
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(WaterProgress, FramePutsStripesByPhaseAndCopiesTheCornersBack) {
  const QImage image = TracerImage(25, 6);  // period 18
  // W 200, phase 5: the first stretch x 0-12 from image x 9-21, whole periods from x 13 to 175,
  // the last stretch x 193-199 from image x 4-10.
  ExpectFrame(image, 200, 5);
  const QImage frame = WaterProgress::DrawFrame(image, QSize(200, 6), 5);
  EXPECT_EQ(frame.pixel(3, 3), image.pixel(12, 3));
  EXPECT_EQ(frame.pixel(13, 3), image.pixel(4, 3));
  EXPECT_EQ(frame.pixel(175, 3), image.pixel(4, 3));
  EXPECT_EQ(frame.pixel(193, 3), image.pixel(4, 3));
  EXPECT_EQ(frame.pixel(198, 3), image.pixel(9, 3));  // x 199 is a corner pixel in every row
  // The transparent corners of the ends stay transparent.
  EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(frame.pixel(199, 5)), 0);
  for (int pos : {0, 17}) ExpectFrame(image, 200, pos);
  // A period of 13 (image 20 wide) and a strip no wider than the first stretch and one period: no
  // whole period, the pattern still continues without a jump.
  const QImage shortImage = TracerImage(20, 6);
  ExpectFrame(shortImage, 21, 5);
  ExpectFrame(shortImage, 6, 3);
}

TEST(WaterProgress, NothingBreaksOnAnEmptyImageOrStrip) {
  EXPECT_TRUE(WaterProgress::DrawFrame(TracerImage(25, 6), QSize(0, 6), 0).isNull());
  const QImage blank = WaterProgress::DrawFrame(QImage(), QSize(10, 6), 0);
  EXPECT_EQ(blank.pixel(5, 3), qRgb(255, 255, 255));
  const QImage tooNarrow = WaterProgress::DrawFrame(TracerImage(6, 6), QSize(10, 6), 0);
  EXPECT_EQ(tooNarrow.size(), QSize(10, 6));
}

TEST(WaterProgress, StartTicksStopHidesAndAHiddenStripRests) {
  QWidget screen;
  screen.resize(300, 40);
  auto* strip = new WaterProgress(&screen);
  strip->setGeometry(10, 10, 200, strip->sizeHint().height());
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));

  // As made: hidden, no timer, phase 3. Stopping a strip never started only hides it.
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(strip->isRunning());
  EXPECT_EQ(strip->phase(), 3);
  strip->stop();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_EQ(strip->phase(), 3);

  // Start: phase 0, shown, the 15 ms timer counts the phase on.
  strip->start();
  EXPECT_EQ(strip->phase(), 0);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->isTicking());
  EXPECT_TRUE(QTest::qWaitFor([strip] { return strip->phase() >= 2; }, 5000));

  // 18 ticks from 0 come back to 0 through 1 ... 17.
  strip->start();
  std::vector<int> phases;
  for (int i = 0; i < WaterProgress::kPhases; ++i) {
    strip->timerAction();
    phases.push_back(strip->phase());
  }
  EXPECT_EQ(phases.front(), 1);
  EXPECT_EQ(phases[16], 17);
  EXPECT_EQ(phases.back(), 0);
  // A second start keeps one timer.
  EXPECT_EQ(strip->findChildren<QTimer*>().size(), 1u);

  // Hidden with its screen: the timer rests and the phase stays; shown again, it runs on.
  screen.hide();
  EXPECT_TRUE(strip->isRunning());
  EXPECT_FALSE(strip->isTicking());
  const int rested = strip->phase();
  QTest::qWait(80);
  EXPECT_EQ(strip->phase(), rested);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  EXPECT_TRUE(strip->isTicking());
  EXPECT_TRUE(QTest::qWaitFor([strip, rested] { return strip->phase() != rested; }, 5000));

  // Stop: hidden, no timer, the phase no longer moves.
  strip->stop();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(strip->isRunning());
  EXPECT_TRUE(strip->findChildren<QTimer*>().isEmpty());
  const int stopped = strip->phase();
  QTest::qWait(60);
  EXPECT_EQ(strip->phase(), stopped);
}

TEST(WaterProgress, TheShownStripHasStripesAndRoundEnds) {
  QWidget screen;
  screen.resize(300, 40);
  screen.setAutoFillBackground(true);
  QPalette palette = screen.palette();
  palette.setColor(QPalette::Window, QColor(250, 240, 10));
  screen.setPalette(palette);
  auto* strip = new WaterProgress(&screen);
  ASSERT_FALSE(strip->image().isNull());
  ASSERT_EQ(strip->image().width(), 25);  // one stripe period of 18: the animation loops
  const int H = strip->image().height();
  strip->setGeometry(10, 10, 200, H);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  strip->start();
  // The strip alone, drawn over nothing.
  auto render = [strip] {
    QImage image(strip->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    strip->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const QImage shot = render();
  ASSERT_EQ(shot.size(), QSize(200, H));

  // Round ends: the outermost corner pixels let the background through, the middle of each end
  // is drawn.
  for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(199, 0), QPoint(198, 0), QPoint(199, 1),
                   QPoint(0, H - 1), QPoint(1, H - 1), QPoint(0, H - 2), QPoint(199, H - 1), QPoint(198, H - 1)})
    EXPECT_EQ(qAlpha(shot.pixel(p)), 0) << p.x() << ", " << p.y();
  EXPECT_EQ(qAlpha(shot.pixel(0, H / 2)), 255);
  EXPECT_EQ(qAlpha(shot.pixel(199, H / 2)), 255);
  // On its screen those corners show the screen's own background.
  const QImage onScreen = screen.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(onScreen.pixel(10, 10), QColor(250, 240, 10).rgb());
  EXPECT_EQ(onScreen.pixel(10 + 199, 10 + H - 1), QColor(250, 240, 10).rgb());
  EXPECT_NE(onScreen.pixel(10 + 100, 10 + H / 2), QColor(250, 240, 10).rgb());

  // Along the middle row two stripe colours alternate in runs of nine pixels.
  const int y = H / 2;
  std::set<QRgb> colours;
  int changes = 0;
  for (int x = 3; x < 197; ++x) {
    colours.insert(shot.pixel(x, y));
    if (x > 3 && shot.pixel(x, y) != shot.pixel(x - 1, y)) ++changes;
  }
  EXPECT_EQ(colours.size(), 2u);
  EXPECT_GE(changes, 194 / 9 - 1);
  EXPECT_LE(changes, 194 / 9 + 1);

  // One tick moves the stripes one pixel to the left.
  strip->timerAction();
  const QImage next = render();
  for (int x = 3; x < 196; ++x) ASSERT_EQ(next.pixel(x, y), shot.pixel(x + 1, y)) << x;
}

}  // namespace
