// The busy strip of the tool screens: a rounded bar whose stripes slide to the left while a job
// runs, hidden otherwise. Everything is drawn from the image "waterprogress", which holds side by
// side the bar's left end (columns 0-2), one track column (3), one period of the stripe pattern
// (columns 4 .. iw - 4, m = iw - 7 columns) and the right end (the last three columns). The
// phase counts 0 .. 17 and moves the pattern one pixel per step, so an image 25 wide (a period of
// 18) loops without a jump.
//
// start() shows the strip and ticks every 15 ms from phase 0; stop() hides it and ends the timer.
// While the strip is not visible (its screen was left, the window hidden) the timer rests and
// resumes when it shows again. Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

class WaterProgress : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 15;
  static constexpr int kPhases = 18;

  // Hidden, no timer, phase 3.
  explicit WaterProgress(QWidget* parent = nullptr);
  ~WaterProgress() override;

  // Phase 0, a 15 ms repeating timer (a running one is replaced), shown and drawn at once.
  void start();
  // Hidden, timer ended. On a strip never started it only hides it.
  void stop();
  // One tick: the phase moves on (17 wraps to 0) and the strip is drawn at once.
  void timerAction();

  bool isRunning() const { return _timer != nullptr; }
  // Whether the timer is counting now (running and visible).
  bool isTicking() const;
  int phase() const { return _pos; }
  const QImage& image() const { return _image; }
  QSize sizeHint() const override;

  // The strip as drawn at `size` and phase `pos` from `image`, with the copy operation throughout:
  // white, then the ends and the track stretched between them, then the stripes over the whole
  // width, then the corner staircases of the ends copied back (transparent where the image's ends
  // are, so the bar shows rounded ends over whatever lies behind it).
  static QImage DrawFrame(const QImage& image, QSize size, int pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* _timer = nullptr;
  int _pos = 3;
  QImage _image;
};
