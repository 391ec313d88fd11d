// The screens the main window swaps in: the converter screen (eight converter kinds) and the twelve
// page and document tools. Each is made once and kept for the whole run; initView builds its state
// each time it is opened and releaseView tears it down (stopping a running job) when the user goes
// back home. A screen asks to go home with goBackHome().
#pragma once

#include <QPointer>
#include <QWidget>

class IPasswordRecord;
#include <QAbstractButton>

class CToolScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CToolScreen(QWidget* parent = nullptr) : QWidget(parent) {}
  virtual void initView() {}
  virtual void releaseView() {}
  // Sent to the converter screen before initView with the converter kind (1 Word, 2 PowerPoint,
  // 3 Excel, 6 EPUB, 8 images, 11 Pages, 12 Numbers, 13 Keynote).
  virtual void setConverterType(int /*type*/) {}

  // The button Return and Enter press (when it is shown and enabled): the screen's Start.
  void setDefaultButton(QAbstractButton* button) { m_defaultButton = button; }
  QAbstractButton* defaultButton() const { return m_defaultButton; }
  // A field that acts on Return itself (the page field of a preview) keeps it from the default button.
  void KeepReturnFor(QWidget* field);

 signals:
  void goBackHome();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QAbstractButton> m_defaultButton;
  QEvent* m_keptReturn = nullptr;  // a Return a kept field had first (the same event comes up here)
};

// Answered by screens that act on a good password from the shared prompt.
class ICheckPasswordSucceed {
 public:
  virtual ~ICheckPasswordSucceed() = default;
  virtual void checkPasswordSucceed(IPasswordRecord* record) = 0;
};

// Answered by screens that drop a file the shared prompt found damaged.
class IRemoveInvalidFile {
 public:
  virtual ~IRemoveInvalidFile() = default;
  virtual void removeInvalidFile(IPasswordRecord* record) = 0;
};
