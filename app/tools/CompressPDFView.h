// The compress tool's screen: five presets (quality / resolution 100/300, 80/144, 60/96, 30/72 and
// custom 1-100 / 36-600), the source size, output size and reduction columns; CompressPDFImp does
// the work and the screen copies each finished file's sizes into its row.
#pragma once

#include "app/tools/FileListToolView.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

class CompressPDFView : public FileListToolView {
  Q_OBJECT
 public:
  explicit CompressPDFView(QWidget* parent = nullptr);
  void clickMtxCompressMethod();
  QRadioButton* presetButton(int row) const { return m_rows[row]; }
  QLineEdit* qualityField() const { return _tfImageQuality; }
  QLineEdit* dpiField() const { return _tfDPI; }
  // The quality and resolution of the selected row (row 4: the fields' values).
  void selectedOptions(int& quality, int& dpi) const;

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;
  void fileAdded(PDFFileInfo& item) override;
  void itemFinished(CFileToolWorker& worker, PDFFileInfo& item) override;
  void jobEnded(CFileToolWorker& worker) override;

 private:
  QButtonGroup* _mtxCompressMethod = nullptr;
  QRadioButton* m_rows[5] = {};
  QLineEdit* _tfImageQuality = nullptr;
  QLineEdit* _tfDPI = nullptr;
};
