// Text fields that validate what the user types.
//
// BriskSyntaxCheckingTextField tells its owner about every edit the user makes (editPageRange, sent
// before the field's own textChanged signal) and, when check-end is on, about the end of editing
// (endEditPageRange, after the field's own editingFinished handling).
//
// BriskPDFNumberField accepts only whole numbers up to a maximum through its own validator
// (BriskPDFNumberFormatter), which it never gives up. A refused edit leaves the previous text.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <cstdint>

class IPageRangeEditDelegate {
 public:
  virtual ~IPageRangeEditDelegate() = default;
  virtual void editPageRange() = 0;
  virtual void endEditPageRange() = 0;
};

class BriskSyntaxCheckingTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit BriskSyntaxCheckingTextField(QWidget* parent = nullptr);
  void setDelegateObject(IPageRangeEditDelegate* delegate) { m_delegate = delegate; }
  // Whether the end of editing is reported; off until set.
  void setCheckEnd(bool checkEnd) { m_bCheckEnd = checkEnd; }
  bool checkEnd() const { return m_bCheckEnd; }

 private:
  IPageRangeEditDelegate* m_delegate = nullptr;
  bool m_bCheckEnd = false;
};

class BriskPDFNumberFormatter : public QValidator {
  Q_OBJECT
 public:
  explicit BriskPDFNumberFormatter(QObject* parent = nullptr);
  uint64_t max() const { return m_max; }
  void setMax(uint64_t max) { m_max = max; }

  // Acceptable when every character is a decimal digit (any script's digits) and the number is at
  // most max(); the empty text is acceptable. Anything else, a number beyond 64 bits included, is
  // refused. Never changes the text.
  State validate(QString& input, int& pos) const override;
  bool isPartialStringValid(const QString& text) const;

 private:
  uint64_t m_max = 9223372036854775807ULL;
};

class BriskPDFNumberField : public QLineEdit {
  Q_OBJECT
 public:
  explicit BriskPDFNumberField(QWidget* parent = nullptr);
  void setMax(uint64_t max) { m_formatter->setMax(max); }
  uint64_t max() const { return m_formatter->max(); }
  BriskPDFNumberFormatter* formatter() const { return m_formatter; }
  // Refuses every other validator: logs "Can't change formatter" and keeps its own.
  void setFormatter(const QValidator* formatter);

 private:
  void setup();
  BriskPDFNumberFormatter* m_formatter = nullptr;
};
