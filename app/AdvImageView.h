// The promotion window's content: the picture, with the pointing-hand cursor over its whole area;
// a press anywhere on it reports a click.
#pragma once

#include <QLabel>

class AdvImageView : public QLabel {
  Q_OBJECT
 public:
  explicit AdvImageView(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
