// The rotate tool's screen: the file list with one option, the angle (90, 270 or 180 degrees),
// handed to RotatePDFImp at Start.
#pragma once

#include "app/tools/FileListToolView.h"

class QButtonGroup;
class QLabel;
class QRadioButton;

class RotatePDFView : public FileListToolView {
  Q_OBJECT
 public:
  explicit RotatePDFView(QWidget* parent = nullptr);
  // The angle of the selected row: 90 (row 0), 270 (row 1), 180 (any other).
  int selectedAngle() const;
  QRadioButton* angleButton(int row) const { return m_rows[row]; }

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  std::unique_ptr<CFileToolWorker> createWorker() override;

 private:
  QLabel* _lbRotateMethod = nullptr;
  QButtonGroup* _mtxRotateMethod = nullptr;
  QRadioButton* m_rows[3] = {};
};
