// The encrypt tool's screen: an open password and/or an owner password (password fields), and,
// with an owner password, whether printing and copying are forbidden; handed to EncryptPDFImp.
#pragma once

#include "app/tools/FileListToolView.h"

class QCheckBox;
class QLineEdit;

class EncryptPDFView : public FileListToolView {
  Q_OBJECT
 public:
  explicit EncryptPDFView(QWidget* parent = nullptr);
  void clickBtnOpenPassword();
  void clickBtnOwnerPassword();
  QCheckBox* openPasswordBox() const { return _checkOpenPassword; }
  QCheckBox* ownerPasswordBox() const { return _checkOwnerPassword; }
  QLineEdit* openPasswordField() const { return _tfOpenPassword; }
  QLineEdit* ownerPasswordField() const { return _tfOwnerPassword; }
  QCheckBox* noPrintingBox() const { return _checkAllowPrinting; }
  QCheckBox* noCopyingBox() const { return _checkAllowCopying; }

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;

 private:
  QCheckBox* _checkOpenPassword = nullptr;
  QLineEdit* _tfOpenPassword = nullptr;
  QCheckBox* _checkOwnerPassword = nullptr;
  QLineEdit* _tfOwnerPassword = nullptr;
  QCheckBox* _checkAllowPrinting = nullptr;  // "do not allow printing"
  QCheckBox* _checkAllowCopying = nullptr;   // "do not allow copying"
};
