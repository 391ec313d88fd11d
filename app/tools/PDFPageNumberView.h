// The page-numbers tool's screen: face, place, size (6 .. 24), one page range item (a, a-b, a-N),
// margin (0 .. 256) and the first number; checked at Start and handed to PDFPageNumberImp.
#pragma once

#include "app/tools/FileListToolView.h"

class QComboBox;
class QLabel;
class QLineEdit;

class PDFPageNumberView : public FileListToolView {
  Q_OBJECT
 public:
  explicit PDFPageNumberView(QWidget* parent = nullptr);
  QComboBox* fontCombo() const { return _popupFont; }
  QComboBox* positionCombo() const { return _popupPosition; }
  QLineEdit* sizeField() const { return _tfSize; }
  QLineEdit* rangeField() const { return _tfPageRange; }
  QLineEdit* marginField() const { return _tfPageMargin; }
  QLineEdit* firstNumberField() const { return _tfFirstNumber; }

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;

 private:
  QComboBox* _popupFont = nullptr;
  QComboBox* _popupPosition = nullptr;
  QLineEdit* _tfSize = nullptr;
  QLineEdit* _tfPageRange = nullptr;
  QLineEdit* _tfPageMargin = nullptr;
  QLineEdit* _tfFirstNumber = nullptr;
  QLabel* _lbSizeTip = nullptr;
  QLabel* _lbPageRangeTip = nullptr;
  QLabel* _lbPageMarginTips = nullptr;
};
