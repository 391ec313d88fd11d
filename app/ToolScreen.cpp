#include "app/ToolScreen.h"

#include "app/widgets/StateImageButton.h"

#include <QKeyEvent>
#include <QTimer>

namespace {
const char kKeepsReturn[] = "briskKeepsReturn";

bool IsReturn(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}  // namespace

void CToolScreen::KeepReturnFor(QWidget* field) {
  if (!field || field->property(kKeepsReturn).toBool()) return;
  field->setProperty(kKeepsReturn, true);
  field->installEventFilter(this);
}

bool CToolScreen::eventFilter(QObject* watched, QEvent* event) {
  // The field handles its Return; if it lets it go up, this screen must not press Start with it.
  if (IsReturn(event) && watched->property(kKeepsReturn).toBool()) {
    m_keptReturn = event;
    // Going up happens at once; a Return the field kept to itself must not be remembered.
    QTimer::singleShot(0, this, [this] { m_keptReturn = nullptr; });
  }
  return QWidget::eventFilter(watched, event);
}

void CToolScreen::keyPressEvent(QKeyEvent* event) {
  if (IsReturn(event)) {
    const bool kept = event == m_keptReturn;
    m_keptReturn = nullptr;
    if (!kept && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_defaultButton &&
        m_defaultButton->isVisible() && m_defaultButton->isEnabled()) {
      event->accept();
      const auto* held = qobject_cast<const StateImageButton*>(m_defaultButton.data());
      if (!held || !held->inputHeld()) m_defaultButton->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}
