#include "app/widgets/StateImageButton.h"

#include <QTimer>

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"

// ---- Shared behaviour ------------------------------------------------------------------------------

StateImageButton::StateImageButton(QWidget* parent) : QAbstractButton(parent) {
  // Reachable with Tab; Space, Return and Enter press it like a click.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(false);
}

QSize StateImageButton::sizeHint() const {
  if (!m_imageNormal.isNull()) return m_imageNormal.size();
  return QSize(24, 24);
}

const QImage& StateImageButton::imageOf(Shown which) const {
  static const QImage none;
  switch (which) {
    case Shown::Normal: return m_imageNormal;
    case Shown::MouseOn: return m_imageOn;
    case Shown::MouseDown: return m_imageDown;
    case Shown::Disabled: return m_imageDisable;
    case Shown::None: break;
  }
  return none;
}

void StateImageButton::showState(Shown which) {
  m_shown = which;
  m_displayed = imageOf(which);
  update();
}

void StateImageButton::setNormalImage(const QImage& image) {
  m_imageNormal = image;
  showRestingState();
}

void StateImageButton::showRestingState() { showState(isEnabled() ? enabledLook() : Shown::Disabled); }

void StateImageButton::setMouseOnImage(const QImage& image) { m_imageOn = image; }
void StateImageButton::setMouseDownImage(const QImage& image) { m_imageDown = image; }
void StateImageButton::setDisableImage(const QImage& image) { m_imageDisable = image; }

bool StateImageButton::contains(const QPointF& p) const {
  // Half-open like a point-in-rectangle test: the right and bottom edges are outside.
  return p.x() >= 0 && p.y() >= 0 && p.x() < width() && p.y() < height();
}

void StateImageButton::paintEvent(QPaintEvent*) {
  if (m_displayed.isNull()) return;
  QPainter p(this);
  QSizeF size = m_displayed.deviceIndependentSize();
  QPointF at((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
  p.drawImage(QPointF(std::floor(at.x()), std::floor(at.y())), m_displayed);
  if (hasFocus() && boldFocusFrame()) {
    // The keyboard focus on a coloured plate: a white ring at the edge and a black one inside it,
    // 2 px each; on any plate colour, light or dark, one of them has a contrast of at least 4.5.
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = rect();
    p.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(0, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(QRectF(r).adjusted(3, 3, -3, -3));
  } else if (hasFocus()) {
    // The keyboard focus: a thin ring in the highlight colour just inside the edge.
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

void StateImageButton::holdInput(int ms) {
  if (!m_inputHold) {
    m_inputHold = new QTimer(this);
    m_inputHold->setSingleShot(true);
    connect(m_inputHold, &QTimer::timeout, this, [this] { m_bInputHeld = false; });
  }
  m_bInputHeld = true;
  m_bTracking = false;
  m_inputHold->start(ms);
}

void StateImageButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (m_bInputHeld && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  if (isEnabled() && !event->isAutoRepeat() &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    finishClick(QPointF(width() / 2.0, height() / 2.0));
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void StateImageButton::keyReleaseEvent(QKeyEvent* event) {
  // Pressing happens on the key's press; the base class would click again on Space's release.
  const int key = event->key();
  if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QAbstractButton::keyReleaseEvent(event);
}

void StateImageButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  update();
}

void StateImageButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

void StateImageButton::syncPointerLook() {
  if (m_shown != Shown::MouseOn || m_bTracking) return;
  if (!isVisible() || !contains(QPointF(mapFromGlobal(QCursor::pos())))) showRestingState();
}

void StateImageButton::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  // A button hidden under the pointer (its screen left) gets no leave event: it must not come back
  // showing the pointer's or a press's look.
  m_bTracking = false;
  if (m_shown == Shown::MouseOn || m_shown == Shown::MouseDown) showRestingState();
}

void StateImageButton::enterEvent(QEnterEvent* event) {
  if (!isEnabled()) return;
  // The entry's point is where the pointer is now, as seen from where the window is now. A window
  // that moved just after it appeared under a still pointer gets the entry of where it first
  // showed: the pointer is elsewhere, and the button takes no pointer look.
  if (!contains(event->position())) return;
  showState(Shown::MouseOn);
}

void StateImageButton::leaveEvent(QEvent*) {
  if (!isEnabled()) return;
  showState(Shown::Normal);
}

void StateImageButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (m_bInputHeld) {
    event->accept();  // taken, and nothing follows from it
    return;
  }
  m_bTracking = true;
  if (!m_imageDown.isNull()) showState(Shown::MouseDown);
  event->accept();
}

void StateImageButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isEnabled() || !m_bTracking) return;
  if (isHeldSelected()) {
    showState(Shown::MouseDown);
    return;
  }
  if (contains(event->position())) {
    if (m_shown != Shown::MouseDown) showState(Shown::MouseDown);
  } else {
    if (m_shown != Shown::Normal) showState(Shown::Normal);
  }
}

void StateImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isEnabled() || !m_bTracking || event->button() != Qt::LeftButton) return;
  m_bTracking = false;
  if (isHeldSelected()) {
    showState(Shown::MouseDown);
    return;
  }
  if (!m_imageOn.isNull()) showState(Shown::MouseOn);
  if (!contains(event->position())) {
    showState(Shown::Normal);
    return;
  }
  finishClick(event->position());
}

void StateImageButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (!isEnabled()) m_bTracking = false;
    showRestingState();
  }
  QAbstractButton::changeEvent(event);
}

void StateImageButton::finishClick(const QPointF&) { sendAction(); }

QImage ImageWithOpacity(const QImage& image, double opacity) {
  if (image.isNull()) return QImage();
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      QRgb px = line[x];
      int alpha = static_cast<int>(std::lround(qAlpha(px) * opacity));
      line[x] = qRgba(qRed(px), qGreen(px), qBlue(px), alpha);
    }
  }
  out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

// ---- BriskPDFButton ------------------------------------------------------------------------------------

BriskPDFButton::BriskPDFButton(QWidget* parent) : StateImageButton(parent) {}

void BriskPDFButton::setImage(const QImage& image) {
  m_imageNormal = QImage();
  m_imageOn = QImage();
  m_imageDisable = QImage();
  if (image.isNull()) return;
  m_imageNormal = ImageWithOpacity(image, 1.0);
  m_imageDown = ImageWithOpacity(image, 0.7);
  m_imageOn = m_imageDown;
  m_imageDisable = ImageWithOpacity(image, 0.4);
  showRestingState();
}

void BriskPDFButton::finishClick(const QPointF&) {
  showState(Shown::Normal);
  sendAction();
}

// ---- BriskPDFSelectableButton ----------------------------------------------------------------------------

BriskPDFSelectableButton::BriskPDFSelectableButton(QWidget* parent) : BriskPDFButton(parent) {}

void BriskPDFSelectableButton::setImage(const QImage& image) {
  BriskPDFButton::setImage(image);
  if (!image.isNull()) m_imageOn = ImageWithOpacity(image, 1.0);
}

void BriskPDFSelectableButton::setSelected(bool selected) {
  m_bSelected = selected;
  showState(selected ? Shown::MouseDown : Shown::Normal);
}

void BriskPDFSelectableButton::leaveEvent(QEvent* event) {
  if (m_bSelected) return;
  BriskPDFButton::leaveEvent(event);
}

void BriskPDFSelectableButton::finishClick(const QPointF&) {
  if (shown() != Shown::MouseOn) showState(Shown::MouseOn);
  sendAction();
}

// ---- Colour buttons --------------------------------------------------------------------------------------

QPointF ColorButtonTitleOrigin(QSizeF bounds, QSizeF title, bool pressed) {
  double x = std::trunc((bounds.width() - title.width()) / 2.0);
  double y = std::trunc((bounds.height() - title.height()) / 2.0);
  return pressed ? QPointF(x + 1, y - 1) : QPointF(x, y);
}

namespace {

// Draws `text` with its line box's lower-left corner at `origin` in y-upward image coordinates.
void DrawTitleUpward(QPainter& p, const QSizeF& imageSize, const QPointF& origin, const QSizeF& titleSize,
                     const QString& text) {
  double top = imageSize.height() - origin.y() - titleSize.height();
  p.drawText(QRectF(origin.x(), top, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
}

QImage NewImage(QSize size) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

BriskPDFColorButton::BriskPDFColorButton(QWidget* parent) : StateImageButton(parent) {}

// A faded plate reads as "unavailable", so the pointer's look must not fade: it brightens the
// colour a little and keeps it opaque, while the disabled look loses most of its colour as well as
// half its opacity. On any button colour the two then stay far apart.
QColor ColorButtonPlate(const QColor& color, ColorButtonState state) {
  float h = 0, s = 0, l = 0;
  QColor base = color;
  base.setAlphaF(1.0f);
  base.getHslF(&h, &s, &l);
  QColor plate;
  switch (state) {
    case ColorButtonState::Normal:
      return base;
    case ColorButtonState::MouseOn:
      plate = QColor::fromHslF(h, std::min(1.0f, s * 1.1f), l + (1.0f - l) * 0.14f);
      plate.setAlphaF(1.0f);
      return plate;
    case ColorButtonState::MouseDown:
      plate = base;
      plate.setAlphaF(0.8f);
      return plate;
    case ColorButtonState::Disabled:
      plate = QColor::fromHslF(h, s * 0.3f, l + (0.7f - l) * 0.4f);
      plate.setAlphaF(0.5f);
      return plate;
  }
  return base;
}

void BriskPDFColorButton::createImage(const QString& title, const QColor& color, int fontSize, bool bold) {
  m_imageNormal = QImage();
  m_imageOn = QImage();
  m_imageDisable = QImage();
  const QSize size = this->size();
  const QSizeF bounds(size);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(QPointF(0, 0), bounds), 5, 5);
  const QFont font = SystemFont(fontSize, bold);
  const QSizeF titleSize = GetSystemFontTextSize(title, bold, fontSize, QSizeF(1000, 1000));

  struct State {
    QImage* target;
    ColorButtonState look;
    bool pressed;
  };
  QImage down;
  const State states[] = {{&m_imageNormal, ColorButtonState::Normal, false},
                          {&m_imageOn, ColorButtonState::MouseOn, false},
                          {&down, ColorButtonState::MouseDown, true},
                          {&m_imageDisable, ColorButtonState::Disabled, false}};
  for (const State& s : states) {
    QImage image = NewImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillPath(plate, ColorButtonPlate(color, s.look));
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    DrawTitleUpward(p, bounds, ColorButtonTitleOrigin(bounds, titleSize, s.pressed), titleSize, title);
    p.end();
    *s.target = image;
  }
  m_imageDown = down;
  // A disabled button keeps its disabled look when its images are made again.
  showRestingState();
}

void BriskPDFColorButton::finishClick(const QPointF&) {
  if (shown() != Shown::MouseOn) showState(Shown::MouseOn);
  sendAction();
}

BriskPDFColorMenuButton::BriskPDFColorMenuButton(QWidget* parent) : BriskPDFColorButton(parent) {}

void BriskPDFColorMenuButton::finishClick(const QPointF& releasePoint) {
  BriskPDFColorButton::finishClick(releasePoint);
  if (m_menu) m_menu->popup(mapToGlobal(releasePoint.toPoint()));
}

// ---- Home-page tiles ---------------------------------------------------------------------------------------

TileLayout ImageButtonLayout(QSizeF bounds, QSizeF icon, double titleHeight, int imageWidth, bool pressed) {
  double ix = std::trunc(2.0 * (imageWidth - icon.width()) / 3.0);
  double iy = std::trunc((bounds.height() - icon.height()) / 2.0);
  // The title's y is worked out in single precision.
  float ty = std::trunc((static_cast<float>(bounds.height()) - static_cast<float>(titleHeight)) / 2.0f);
  TileLayout layout{QPointF(ix, iy), QPointF(imageWidth, ty)};
  if (pressed) {
    layout.icon += QPointF(1, -1);
    layout.title += QPointF(1, -1);
  }
  return layout;
}

// A tile's title is white on its plate, so the pointer's look must not lighten or fade the plate:
// either would take contrast from the title (a faded tile also reads as unavailable). It deepens the
// colour instead, darker and a little more saturated, opaque, with the icon and title at full
// strength: the tile comes alive and its title gains contrast.
QColor TilePointerPlate(const QColor& color) {
  float h = 0, s = 0, l = 0;
  QColor base = color;
  base.setAlphaF(1.0f);
  base.getHslF(&h, &s, &l);
  QColor plate = QColor::fromHslF(h, std::min(1.0f, s * 1.1f), l * 0.82f);
  plate.setAlphaF(1.0f);
  return plate;
}

BriskPDFImageButton::BriskPDFImageButton(QWidget* parent) : StateImageButton(parent) {}

void BriskPDFImageButton::setImage(const QImage& icon, const QString& title, const QString& /*fontName*/,
                                   int fontSize, bool /*bold*/, int imageWidth, int red, int green, int blue) {
  if (icon.isNull()) return;
  m_imageNormal = QImage();
  m_imageOn = QImage();
  m_imageDisable = QImage();
  m_plate = QColor(red, green, blue);
  m_title = title;
  const QSize size = this->size();
  const QSizeF bounds(size);
  const QSizeF iconSize = icon.deviceIndependentSize();
  const QFont font = SystemFont(fontSize, false);
  const QSizeF titleSize = GetSystemFontTextSize(title, false, fontSize, QSizeF(1000, 1000));

  // The plate of each state, and the opacity of the icon and title drawn on it.
  struct State {
    QImage* target;
    QColor plate;
    double alpha;
    bool pressed;
  };
  const auto faded = [this](double alpha) {
    QColor c = m_plate;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };
  QImage down;
  const State states[] = {{&m_imageNormal, m_plate, 1.0, false},
                          {&m_imageOn, TilePointerPlate(m_plate), 1.0, false},
                          {&down, faded(0.8), 0.8, true},
                          {&m_imageDisable, faded(0.5), 0.5, false}};
  for (const State& s : states) {
    QImage image = NewImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(QRectF(QPointF(0, 0), bounds), s.plate);
    TileLayout layout = ImageButtonLayout(bounds, iconSize, titleSize.height(), imageWidth, s.pressed);
    p.setOpacity(s.alpha);
    p.drawImage(QRectF(QPointF(layout.icon.x(), bounds.height() - layout.icon.y() - iconSize.height()), iconSize),
                icon);
    p.setOpacity(1.0);
    p.setFont(font);
    QColor white(255, 255, 255);
    white.setAlphaF(static_cast<float>(s.alpha));
    p.setPen(white);
    DrawTitleUpward(p, bounds, layout.title, titleSize, title);
    p.end();
    *s.target = image;
  }
  m_imageDown = down;
  // A disabled button keeps its disabled look when its images are made again.
  showRestingState();
}

void BriskPDFImageButton::resetNormal() { showState(Shown::Normal); }

void BriskPDFImageButton::finishClick(const QPointF&) {
  if (shown() != Shown::Normal) showState(Shown::Normal);
  sendAction();
}
