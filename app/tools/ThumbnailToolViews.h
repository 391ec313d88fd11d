// The two thumbnail screens of the assembly tools: combine (PDFs merged in the order shown) and
// images to PDF (images turned, sorted and laid on pages that follow them or have one size).
#pragma once

#include "app/tools/ThumbnailToolView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;

class CombinePDFView : public ThumbnailToolView {
  Q_OBJECT
 public:
  explicit CombinePDFView(QWidget* parent = nullptr);
  ~CombinePDFView() override;

 protected:
  EThumbnailReject buildItem(const QString& path, CThumbnailItem& item) override;
  std::unique_ptr<CSingleOutputToolWorker> createWorker(const std::string& outputPath) override;
};

class ImageToPDFView : public ThumbnailToolView {
  Q_OBJECT
 public:
  explicit ImageToPDFView(QWidget* parent = nullptr);
  ~ImageToPDFView() override;

  // Turns an item's thumbnail and adds the degrees (counter-clockwise) to its rotation.
  void rotateItem(int position, int degrees) override;
  // Rotate all, by the entry's tag: 0 adds 270, 1 adds 90, 2 adds 180; other tags do nothing.
  void clickBtnRotateAll(int tag);
  void clickBtnBaseOnImage();
  void clickBtnCustomSize();

  QRadioButton* baseOnImageButton() const { return _btnBaseOnImage; }
  QRadioButton* customSizeButton() const { return _btnCustomSize; }
  QLineEdit* scaleField() const { return _tfScale; }
  QLineEdit* widthField() const { return _tfWidth; }
  QLineEdit* heightField() const { return _tfHeight; }
  QLineEdit* marginField() const { return _tfMargin; }
  QCheckBox* retainQualityBox() const { return _btnRetainQuality; }

 protected:
  EThumbnailReject buildItem(const QString& path, CThumbnailItem& item) override;
  bool checkOptions() override;
  std::unique_ptr<CSingleOutputToolWorker> createWorker(const std::string& outputPath) override;
  void setOptionControlsEnabled(bool enabled) override;
  void resetOptions() override;
  void listButtonsShown(bool shown) override;
  void jobFinished(CSingleOutputToolWorker& worker) override;

 private:
  void setUpOptions();

  class BriskPDFColorMenuButton* _btnRotateAll = nullptr;
  QMenu* m_rotateMenu = nullptr;
  QLabel* _lbPageSize = nullptr;
  QRadioButton* _btnBaseOnImage = nullptr;
  QRadioButton* _btnCustomSize = nullptr;
  QLabel* _lbScale = nullptr;
  QLineEdit* _tfScale = nullptr;
  QLabel* _lbScalePercent = nullptr;
  QLabel* _lbWidth = nullptr;
  QLineEdit* _tfWidth = nullptr;
  QLabel* _lbHeight = nullptr;
  QLineEdit* _tfHeight = nullptr;
  QCheckBox* _btnRetainQuality = nullptr;
  QLabel* _lbMargin = nullptr;
  QLineEdit* _tfMargin = nullptr;
  QLabel* _lbMarginRange = nullptr;
  int m_scale = 100;
  int m_width = 0;
  int m_height = 0;
  int m_margin = 10;
};
