// The converter's option sheets and the help sheet on drawing areas.
//
// Every sheet keeps its own copy of its option and shows it in its controls. OK reads the controls
// into that copy and tells the delegate (the converter screen) that the sheet closed with OK; Cancel
// tells it that the sheet closed with Cancel and leaves the copy alone, and the screen then gives
// the sheet its copy back so that the controls show it again. The screen shows each sheet in a
// window-modal dialog of its own and copies an accepted option into its listed files.
//
// Each sheet is laid out once when it is made: it receives its texts, and the labels that wrap make
// the sheet taller by the room their text needs (RestackControls), so longer translations fit.
#pragma once

#include <QWidget>
#include <vector>

#include "job/PDFFileInfo.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class BriskPDFNumberField;
class BriskPDFURLLabel;

// What the sheets tell the screen: which sheet closed, with OK (true) or Cancel (false), and the
// window that shows it.
class IConverterOptionDelegate {
 public:
  virtual ~IConverterOptionDelegate() = default;
  virtual void closeWordOption(bool ok, QWidget* window) = 0;
  virtual void closePagesOption(bool ok, QWidget* window) = 0;
  virtual void closeNumbersOption(bool ok, QWidget* window) = 0;
  virtual void closeEPUBOption(bool ok, QWidget* window) = 0;
  virtual void closeExcelOption(bool ok, QWidget* window) = 0;
  virtual void closeImageOption(bool ok, QWidget* window) = 0;
  virtual void closeDrawGridTipsView(bool ok, QWidget* window) = 0;
};

// ---- Restacking ----------------------------------------------------------------------------------

enum class ERestackSizing {
  Wrap,      // a multi-line label: the size its text needs within its current width and 1000 high
  Fit,       // sized to fit its text
  MoveOnly,  // keeps its size
};

struct CRestackItem {
  QWidget* m_control;
  QString m_text;  // the control's text (ignored for MoveOnly)
  ERestackSizing m_sizing;
};

// Gives the controls, listed from the lowest on the sheet to the highest, their texts and sizes.
// Measured from the sheet's bottom edge, each control after the first moves up by the growth g of
// the controls below it (g summed in single precision, positions truncated to whole pixels), and
// the sheet grows by the total: every control keeps its distance from the sheet's top except those
// at or below a grown label, which keep their distance from the bottom.
void RestackControls(QWidget* sheet, const std::vector<CRestackItem>& lowestFirst);

// ---- Sheets --------------------------------------------------------------------------------------

// The common shape: a white view with OK and Cancel buttons in its lower right corner.
class ConverterOptionView : public QWidget {
  Q_OBJECT
 public:
  explicit ConverterOptionView(QWidget* parent = nullptr);
  void setDelegateObj(IConverterOptionDelegate* delegate) { m_delegate = delegate; }
  QPushButton* okButton() const { return m_btnOK; }
  QPushButton* cancelButton() const { return m_btnCancel; }

  // OK: the controls become the sheet's option, then the delegate hears of it.
  virtual void clickBtnOK();
  // Cancel: the delegate hears of it; the option is untouched.
  virtual void clickBtnCancel();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Stores the controls into the option.
  virtual void readControls() = 0;
  // The delegate's close message of this sheet.
  virtual void notifyClosed(bool ok) = 0;
  // Places OK and Cancel at the sheet's lower right corner (nib position).
  void placeButtons(int y);
  QLabel* makeLabel(int x, int y, int width = 0);
  QRadioButton* makeRadio(QButtonGroup* group, int id, int x, int y);

  IConverterOptionDelegate* m_delegate = nullptr;
  QPushButton* m_btnOK = nullptr;
  QPushButton* m_btnCancel = nullptr;
};

// Word: ".doc" (written as RTF, file type 10) or ".docx" (file type 1).
class WordOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit WordOptionView(QWidget* parent = nullptr);
  int fileType() const { return m_fileType; }
  void setFileType(int fileType);
  QRadioButton* typeRow(int row) const;

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QLabel* _lbTitle = nullptr;
  QButtonGroup* _mtxType = nullptr;
  int m_fileType = 1;
};

// Pages: text in text boxes (YES) or in the page flow (NO).
class PagesOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit PagesOptionView(QWidget* parent = nullptr);
  bool useTextbox() const { return m_useTextbox; }
  void setUseTextbox(bool useTextbox);
  void clickBtnOption1();
  void clickBtnOption2();
  QRadioButton* option1() const { return _btnOption1; }
  QRadioButton* option2() const { return _btnOption2; }
  QLabel* option1Label() const { return _lbOption1; }

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QRadioButton* _btnOption1 = nullptr;
  QLabel* _lbOption1 = nullptr;
  QRadioButton* _btnOption2 = nullptr;
  QLabel* _lbOption2 = nullptr;
  QLabel* _lbTitle = nullptr;
  bool m_useTextbox = true;
};

// Numbers: content (tables only, tables and text, all content), sheets, text format.
class NumbersOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit NumbersOptionView(QWidget* parent = nullptr);
  NumbersOption numbersOption() const { return m_option; }
  void setNumbersOption(const NumbersOption& option);
  QRadioButton* contentRow(int row) const;
  QRadioButton* sheetRow(int row) const;
  QRadioButton* styleRow(int row) const;

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QLabel* _lbContent = nullptr;
  QButtonGroup* _mtxContent = nullptr;
  QLabel* _lbSheet = nullptr;
  QButtonGroup* _mtxSheet = nullptr;
  QLabel* _lbStyle = nullptr;
  QButtonGroup* _mtxStyle = nullptr;
  NumbersOption m_option;
};

// EPUB: blank lines between paragraphs, page images, tables as images.
class EPUBOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit EPUBOptionView(QWidget* parent = nullptr);
  EPUBConvertOption EPUBOption() const { return m_option; }
  void setEPUBOption(const EPUBConvertOption& option);
  QCheckBox* addBlankLineBox() const { return _btnAddBlackline; }
  QCheckBox* keepImageBox() const { return _btnKeepImage; }
  QCheckBox* tableAsImageBox() const { return _btnTableAsImage; }

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QCheckBox* _btnAddBlackline = nullptr;
  QCheckBox* _btnKeepImage = nullptr;
  QLabel* _lbKeepImage = nullptr;
  QCheckBox* _btnTableAsImage = nullptr;
  QLabel* _lbTableAsImage = nullptr;
  EPUBConvertOption m_option;
};

// Excel: content, sheets and text format, and how tables are detected (by borders or by data).
class ExcelOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit ExcelOptionView(QWidget* parent = nullptr);
  ExcelConvertOption excelOption() const { return m_option; }
  void setExcelOption(const ExcelConvertOption& option);
  void clickBtnBaseOnTable();
  void clickBtnBaseOnData();
  QRadioButton* baseOnTableButton() const { return m_btnBaseOnTable; }
  QRadioButton* baseOnDataButton() const { return m_btnBaseOnData; }
  QRadioButton* outputContentRow(int row) const;
  QRadioButton* sheetRow(int row) const;
  QRadioButton* formatRow(int row) const;

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QLabel* _lbContent = nullptr;
  QButtonGroup* m_mtxOutputContent = nullptr;
  QLabel* _lbSheet = nullptr;
  QButtonGroup* m_mtxSheet = nullptr;
  QLabel* _lbStyle = nullptr;
  QButtonGroup* m_mtxFormat = nullptr;
  QLabel* _lbDetectionTitle = nullptr;
  QRadioButton* m_btnBaseOnTable = nullptr;
  QLabel* _lbBaseOnTableTips = nullptr;
  QRadioButton* m_btnBaseOnData = nullptr;
  QLabel* _lbBaseOnDataTips = nullptr;
  QLabel* _lbDetectionTips = nullptr;
  ExcelConvertOption m_option;
};

// The lowest page-image resolution the sheet accepts (dots per inch); a lower value is raised to it.
// A value above the job's highest resolution (kMaxImageDpi, job/PDFConverterImp.h) is lowered to
// that, so a page never renders into a gigantic picture.
inline constexpr int kImageSheetMinDpi = 36;

// Page images: format, resolution and (for JPEG) quality.
class ImageOptionView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit ImageOptionView(QWidget* parent = nullptr);
  ImageConvertOption imageOption() const { return m_option; }
  void setImageOption(const ImageConvertOption& option);
  // Shows the quality label and list for JPEG (index 1) only.
  void clickImageFormat(int index);
  QComboBox* formatList() const { return _popupImageFormat; }
  QComboBox* qualityList() const { return _popupImageQuality; }
  QLabel* qualityLabel() const { return _lbImageQuality; }
  BriskPDFNumberField* resolutionField() const { return _tfImageResolution; }

 protected:
  void readControls() override;
  void notifyClosed(bool ok) override;

 private:
  QLabel* _lbOutputFormat = nullptr;
  QLabel* _lbImageResolution = nullptr;
  QLabel* _lbImageQuality = nullptr;
  QComboBox* _popupImageFormat = nullptr;
  QComboBox* _popupImageQuality = nullptr;
  BriskPDFNumberField* _tfImageResolution = nullptr;
  ImageConvertOption m_option;
};

// The help sheet on table and image areas; closed with OK only.
class DrawGridTipsView : public ConverterOptionView {
  Q_OBJECT
 public:
  explicit DrawGridTipsView(QWidget* parent = nullptr);
  QLabel* titleLabel() const { return _lbTitle; }
  BriskPDFURLLabel* videoLink() const { return _tfVideoURL; }
  // The commands section: the context menu, the keys and the three analyses, one line each.
  QLabel* commandsLabel() const { return _lbCommandsContent; }

 protected:
  void readControls() override {}
  void notifyClosed(bool ok) override;

 private:
  QLabel* _lbTitle = nullptr;
  BriskPDFURLLabel* _tfVideoURL = nullptr;
  QLabel* _lbTableAreasTitle = nullptr;
  QLabel* _lbTableAreasContent = nullptr;
  QLabel* _lbImageAreasTitle = nullptr;
  QLabel* _lbImageAreasContent = nullptr;
  QLabel* _tableAreasImageView = nullptr;
  QLabel* _imageAreasImageView = nullptr;
  QLabel* _lbCommandsTitle = nullptr;
  QLabel* _lbCommandsContent = nullptr;
};
