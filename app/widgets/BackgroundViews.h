// Small views of the flat look: a link label, a white panel with thin edge lines, a plain white
// background and a scroll bar whose slot is one grey line.
#pragma once

#include <QLabel>
#include <QScrollBar>
#include <QWidget>

// A blue text label that opens an address when clicked (pointing-hand cursor). Without an address
// of its own it opens its text as the address. An empty address opens nothing. A text longer than
// the label is shortened in the middle.
class BriskPDFURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit BriskPDFURLLabel(QWidget* parent = nullptr);
  explicit BriskPDFURLLabel(const QString& text, QWidget* parent = nullptr);
  void setURL(const QString& url) { m_url = url; m_hasUrl = true; }
  QString url() const { return m_url; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setUp();
  QString m_url;
  bool m_hasUrl = false;
  bool m_pressed = false;
};

// A white panel with lines along its top, bottom and right edges in the colour of the "line-bg"
// image's first pixel; the left edge gets no line.
class BriskPDFFloatingView : public QWidget {
  Q_OBJECT
 public:
  explicit BriskPDFFloatingView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A plain white background.
class BriskPDFWhiteBackView : public QWidget {
  Q_OBJECT
 public:
  explicit BriskPDFWhiteBackView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A scroll bar whose slot is a one-pixel grey (188) line along its left edge; the knob is the
// style's.
class BriskPDFScroller : public QScrollBar {
  Q_OBJECT
 public:
  explicit BriskPDFScroller(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
