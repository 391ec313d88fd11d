// The screens the main window swaps in: the converter screen (eight converter kinds) and the twelve
// page and document tools. Each is made once and kept for the whole run; initView builds its state
// each time it is opened and releaseView tears it down (stopping a running job) when the user goes
// back home. A screen asks to go home with goBackHome().
#pragma once

#include <QWidget>

class IPasswordRecord;

class CToolScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CToolScreen(QWidget* parent = nullptr) : QWidget(parent) {}
  virtual void initView() {}
  virtual void releaseView() {}
  // Sent to the converter screen before initView with the converter kind (1 Word, 2 PowerPoint,
  // 3 Excel, 6 EPUB, 8 images, 11 Pages, 12 Numbers, 13 Keynote).
  virtual void setConverterType(int /*type*/) {}

 signals:
  void goBackHome();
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
