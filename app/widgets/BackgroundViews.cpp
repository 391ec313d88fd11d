/*
 * Paints four small widgets by hand: each paint handler draws everything itself and never calls
 * its base class. For the link label, both constructors run the same setup, whose font and colour
 * the paint handler reads back, and a click is pieced together from a press and a release that
 * share one flag. The scroll bar replaces only the drawing; range, dragging and knob geometry stay
 * with QScrollBar and the style.
 */
#include "app/widgets/BackgroundViews.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include "app/AppHelperQt.h"
#include "app/PlatformServices.h"

// ---- Link label ---------------------------------------------------------------------------------------

BriskPDFURLLabel::BriskPDFURLLabel(QWidget* parent) : QLabel(parent) { setUp(); }

BriskPDFURLLabel::BriskPDFURLLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setUp(); }

void BriskPDFURLLabel::setUp() {
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setCursor(Qt::PointingHandCursor);
  setFont(SystemFont(11));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(pal);
  setAutoFillBackground(false);
}

void BriskPDFURLLabel::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

// A click counts only when the left button went down on the label and comes up inside it, so
// dragging off before letting go cancels it. The flag is cleared before the checks, so every early
// return leaves the label ready for the next press.
void BriskPDFURLLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool wasPressed = m_pressed;
  m_pressed = false;
  if (!wasPressed || event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  if (p.x() < 0 || p.y() < 0 || p.x() >= width() || p.y() >= height()) return;
  // An address that was set wins even when it is blank: the label then opens nothing instead of
  // falling back to its text.
  const QString address = m_hasUrl ? m_url : text();
  if (address.trimmed().isEmpty()) return;
  PlatformServices().openUrl(QUrl(address.trimmed()));
}

void BriskPDFURLLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QRect area = contentsRect();
  p.drawText(area, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

// ---- Floating view -----------------------------------------------------------------------------------

BriskPDFFloatingView::BriskPDFFloatingView(QWidget* parent) : QWidget(parent) {}

void BriskPDFFloatingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QImage lineImage = NamedImage("line-bg");
  if (lineImage.isNull()) return;
  const QColor line = lineImage.pixelColor(0, 0);
  const int w = width();
  const int h = height();
  // Source mode writes the line colour as it is; the default mode would blend a translucent pixel
  // with the white just filled.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRect(0, h - 1, w, 1), line);  // bottom edge
  p.fillRect(QRect(0, 0, w, 1), line);      // top edge
  p.fillRect(QRect(w - 1, 0, 1, h), line);  // right edge
}

// ---- White background ------------------------------------------------------------------------------------

BriskPDFWhiteBackView::BriskPDFWhiteBackView(QWidget* parent) : QWidget(parent) {}

void BriskPDFWhiteBackView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

// ---- Scroller -----------------------------------------------------------------------------------------

BriskPDFScroller::BriskPDFScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void BriskPDFScroller::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(0, 0, 1, height()), QColor(188, 188, 188));
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  opt.subControls = QStyle::SC_ScrollBarSlider;
  opt.activeSubControls = QStyle::SC_None;
  if (opt.maximum == opt.minimum) return;  // nothing to scroll: no knob
  const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  if (knob.isEmpty()) return;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 90));
  // The inset of 3 on the left keeps the knob clear of the grey line. A knob of 16 by 60 becomes
  // 11 by 56 with radius 5.5, so its ends are half circles.
  const QRectF r = QRectF(knob).adjusted(3, 2, -2, -2);
  const double radius = std::min(r.width(), r.height()) / 2.0;
  p.drawRoundedRect(r, radius, radius);
}
