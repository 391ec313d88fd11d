// The watermark tool's screen: a text watermark (text of 1 to 120 characters, face, size 6 .. 144,
// colour) or an image watermark (a JPEG or PNG file), and for both the rotation, the opacity, the
// layer (over or under the content) and one of nine positions. At Start the options are checked,
// the watermark is rendered (PDFWatermarkImp::createData) and the job starts; an image that cannot
// be read stops the start with "IDS_WATERMARK_INVALID_IMAGE". The text colour is kept under the
// setting "default stroke color" ("#rrggbb").
#pragma once

#include <QColor>

#include "app/tools/FileListToolView.h"

class BriskPDFColorButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PDFWatermarkView : public FileListToolView {
  Q_OBJECT
 public:
  explicit PDFWatermarkView(QWidget* parent = nullptr);
  void clickTextWatermark();
  void clickImageWatermark();
  void clickBtnSelectFile();
  void clickColor();
  // Index 0 opens the font chooser; any other index takes the item's face name.
  void changeFontImp(int index);
  // The image path the screen uses (as if chosen in the image chooser); false for an unreadable one.
  bool setImagePath(const QString& path);

  QRadioButton* textModeButton() const { return _btnTextWatermark; }
  QRadioButton* imageModeButton() const { return _btnImageWatermark; }
  QLineEdit* textField() const { return _tfTextString; }
  QLineEdit* sizeField() const { return _tfSize; }
  QComboBox* fontCombo() const { return _popupFont; }
  QComboBox* rotationCombo() const { return _popupRotation; }
  QComboBox* transparencyCombo() const { return _popupTransparency; }
  QComboBox* layerCombo() const { return _popupLayer; }
  QComboBox* positionCombo() const { return _popupPosition; }
  QString selectedFontName() const { return _selectedFontName; }
  QColor textColor() const { return m_color; }
  QString imagePath() const { return m_imagePath; }
  QLabel* imageFileTipLabel() const { return _lbImageFileTips; }
  QLabel* imagePathLabel() const { return _lbImagePath; }
  QLabel* sizeTipLabel() const { return _lbSizeTips; }
  BriskPDFColorButton* selectFileButton() const { return _btnSelectFile; }

  // The opacity of a transparency item: 1 - t / 100 for the items 0 %, 75 %, 50 % and 25 %.
  static float OpacityOfItem(int index);

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;

 private:
  void showMode(bool text);
  QRadioButton* _btnTextWatermark = nullptr;
  QRadioButton* _btnImageWatermark = nullptr;
  QLabel* _lbText = nullptr;
  QLineEdit* _tfTextString = nullptr;
  QLabel* _lbFont = nullptr;
  QComboBox* _popupFont = nullptr;
  QLabel* _lbSize = nullptr;
  QLabel* _lbSizeTips = nullptr;  // the size field's limits
  QLineEdit* _tfSize = nullptr;
  QPushButton* _colorWell = nullptr;
  BriskPDFColorButton* _btnSelectFile = nullptr;
  QLabel* _lbImageFileTips = nullptr;  // which images the chooser takes
  QLabel* _lbImagePath = nullptr;
  QComboBox* _popupRotation = nullptr;
  QComboBox* _popupTransparency = nullptr;
  QComboBox* _popupLayer = nullptr;
  QComboBox* _popupPosition = nullptr;
  QString _selectedFontName = "Helvetica";
  QString m_imagePath;
  QColor m_color;
  bool m_bColorRead = false;
};
