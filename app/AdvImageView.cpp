/*
 * Turns a left-button press into the clicked signal and accepts every press, so none reaches the
 * parent.
 */
#include "app/AdvImageView.h"

#include <QMouseEvent>

AdvImageView::AdvImageView(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setAlignment(Qt::AlignCenter);
  setContentsMargins(0, 0, 0, 0);
}

void AdvImageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit clicked();
  event->accept();
}
