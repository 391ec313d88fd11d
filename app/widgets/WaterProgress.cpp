#include "app/widgets/WaterProgress.h"

#include <QPainter>
#include <QTimer>

#include "app/AppHelperQt.h"

WaterProgress::WaterProgress(QWidget* parent) : QWidget(parent), _image(NamedImage("waterprogress")) {
  hide();
}

WaterProgress::~WaterProgress() { stop(); }

QSize WaterProgress::sizeHint() const { return QSize(200, _image.isNull() ? 6 : _image.height()); }

void WaterProgress::start() {
  // One timer only: a second start replaces the running one.
  delete _timer;
  _timer = nullptr;
  _pos = 0;
  _timer = new QTimer(this);
  _timer->setInterval(kTickMs);
  connect(_timer, &QTimer::timeout, this, [this] { timerAction(); });
  show();
  if (isVisible()) _timer->start();  // else showEvent starts it
  repaint();
}

void WaterProgress::stop() {
  hide();
  delete _timer;
  _timer = nullptr;
}

void WaterProgress::timerAction() {
  _pos = _pos >= kPhases - 1 ? _pos - (kPhases - 1) : _pos + 1;
  repaint();
}

bool WaterProgress::isTicking() const { return _timer && _timer->isActive(); }

void WaterProgress::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_timer && !_timer->isActive()) _timer->start();
}

void WaterProgress::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (_timer) _timer->stop();
}

QImage WaterProgress::DrawFrame(const QImage& image, QSize size, int pos) {
  const int W = size.width(), H = size.height();
  if (W <= 0 || H <= 0) return QImage();
  QImage frame(W, H, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  const int iw = image.width(), ih = image.height();
  const int m = iw - 7;
  if (image.isNull() || m <= 0) return frame;
  const int p = pos;
  QPainter g(&frame);
  g.setCompositionMode(QPainter::CompositionMode_Source);
  // Source rectangles in the image, destination rectangles in the frame; no scaling but the
  // track column's stretch.
  auto copy = [&](QRect to, QRect from) {
    if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0) g.drawImage(to, image, from);
  };
  // The ends and the track.
  copy(QRect(0, 0, 3, H), QRect(0, 0, 3, H));
  copy(QRect(3, 0, W - 6, H), QRect(3, 0, 1, H));
  copy(QRect(W - 3, 0, 3, H), QRect(iw - 3, 0, 3, H));
  // The stripes: the rest of the period from the phase on, whole periods, then what is left.
  copy(QRect(0, 0, m - p, H), QRect(p + 4, 0, m - p, H));
  int x = m - p;
  while (W - x > m) {
    copy(QRect(x, 0, m, H), QRect(4, 0, m, H));
    x += m;
  }
  if (W - x > 0) copy(QRect(x, 0, W - x, H), QRect(4, 0, W - x, H));
  // The corner staircases of the ends, from the same place in the image.
  const struct {
    QRect to, from;
  } corners[] = {
      {{0, 0, 3, 1}, {0, 0, 3, 1}},
      {{0, 1, 2, 1}, {0, 1, 2, 1}},
      {{0, 2, 1, 1}, {0, 2, 1, 1}},
      {{0, H - 3, 1, 1}, {0, ih - 3, 1, 1}},
      {{0, H - 2, 2, 1}, {0, ih - 2, 2, 1}},
      {{0, H - 1, 3, 1}, {0, ih - 1, 3, 1}},
      {{W - 3, 0, 3, 1}, {iw - 3, 0, 3, 1}},
      {{W - 2, 1, 2, 1}, {iw - 2, 1, 2, 1}},
      {{W - 1, 2, 1, 1}, {iw - 1, 2, 1, 1}},
      {{W - 1, H - 3, 1, 1}, {iw - 1, ih - 3, 1, 1}},
      {{W - 2, H - 2, 2, 1}, {iw - 2, ih - 2, 2, 1}},
      {{W - 3, H - 1, 3, 1}, {iw - 3, ih - 1, 3, 1}},
  };
  for (const auto& c : corners) copy(c.to, c.from);
  return frame;
}

void WaterProgress::paintEvent(QPaintEvent*) {
  // The frame is composed on its own, so that the transparent corners let the screen behind show
  // instead of punching holes into the window.
  QPainter p(this);
  p.drawImage(0, 0, DrawFrame(_image, size(), _pos));
}
