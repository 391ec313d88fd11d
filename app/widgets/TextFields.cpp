/*
 * Turns line-edit signals into delegate calls for a page-range field and filters the input of a
 * number field. The first field forwards its signals only while a delegate is set. The second
 * hands each edit to a validator it creates and owns, which walks the text digit by digit.
 */
#include "app/widgets/TextFields.h"

#include <QDebug>

BriskSyntaxCheckingTextField::BriskSyntaxCheckingTextField(QWidget* parent) : QLineEdit(parent) {
  // textEdited is emitted before textChanged for a user's edit, so the owner hears of it first.
  connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
    if (m_delegate) m_delegate->editPageRange();
  });
  connect(this, &QLineEdit::editingFinished, this, [this]() {
    if (m_bCheckEnd && m_delegate) m_delegate->endEditPageRange();
  });
}

BriskPDFNumberFormatter::BriskPDFNumberFormatter(QObject* parent) : QValidator(parent) {}

bool BriskPDFNumberFormatter::isPartialStringValid(const QString& text) const {
  if (text.isEmpty()) return true;
  uint64_t value = 0;
  for (QChar c : text) {
    if (!c.isDigit()) return false;
    const int digit = c.digitValue();
    if (digit < 0 || digit > 9) return false;
    // Tested before the multiplication, which would otherwise wrap to a small number and pass:
    // after 1844674407370955161 a further 5 gives exactly UINT64_MAX and is taken, a 6 is refused.
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / 10) return false;  // beyond 64 bits
    value = value * 10 + static_cast<uint64_t>(digit);
  }
  return value <= m_max;
}

QValidator::State BriskPDFNumberFormatter::validate(QString& input, int&) const {
  // Intermediate is not used, so a keystroke that breaks the rule is dropped at once.
  return isPartialStringValid(input) ? Acceptable : Invalid;
}

BriskPDFNumberField::BriskPDFNumberField(QWidget* parent) : QLineEdit(parent) { setup(); }

void BriskPDFNumberField::setup() {
  m_formatter = new BriskPDFNumberFormatter(this);
  QLineEdit::setValidator(m_formatter);
  // Only Latin-script input: input methods of other scripts are not offered.
  setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
}

void BriskPDFNumberField::setFormatter(const QValidator*) { qWarning("Can't change formatter"); }
