// The file-list screens of the document assembly tools: unlock, split, extract images and the
// image converter, each a FileListToolView with its own options and worker
// (pdftools/AssemblyWorkers.h).
#pragma once

#include "app/tools/FileListToolView.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// Writes unprotected copies; no options.
class UnlockPDFView : public FileListToolView {
  Q_OBJECT
 public:
  explicit UnlockPDFView(QWidget* parent = nullptr);

 protected:
  std::unique_ptr<CFileToolWorker> createWorker() override;
};

// Odd pages, even pages, every page or the listed pages of each file.
class SplitPDFView : public FileListToolView {
  Q_OBJECT
 public:
  explicit SplitPDFView(QWidget* parent = nullptr);
  // The method code of the selected row: 2 (row 0, even pages), 1 (odd), 3 (every page), 5 (listed).
  int selectedMethod() const;
  QRadioButton* methodButton(int row) const { return m_rows[row]; }
  QLineEdit* pagesField() const { return _tfSpecifyPages; }
  void clickMtxSplitMethod();

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;

 private:
  QLabel* _lbSplitMethod = nullptr;
  QButtonGroup* _mtxSplitMethod = nullptr;
  QRadioButton* m_rows[4] = {};
  QLineEdit* _tfSpecifyPages = nullptr;
};

// The images of each file into a folder of their own; no options.
class ExtractImagesView : public FileListToolView {
  Q_OBJECT
 public:
  explicit ExtractImagesView(QWidget* parent = nullptr);

 protected:
  std::unique_ptr<CFileToolWorker> createWorker() override;
};

// Images to one of eight formats at a quality.
class ImageConverterView : public FileListToolView {
  Q_OBJECT
 public:
  explicit ImageConverterView(QWidget* parent = nullptr);
  QComboBox* formatBox() const { return _outputFormat; }
  QLineEdit* qualityField() const { return _tfQuality; }
  QLabel* qualityLabel() const { return _lbQuality; }
  // Shows the quality controls for the lossy formats (the first three), hides them otherwise.
  void clickBtnOutputFormat();
  // The panel offers the eight image types; files of other types are named in the damaged-files
  // alert and not listed.
  void clickAddImages();
  void addImageFiles(const QStringList& paths, int row);

 protected:
  void setUpOptionControls() override;
  void resetOptionControls() override;
  void setOptionControlsEnabled(bool enabled) override;
  bool checkOptions() override;
  std::unique_ptr<CFileToolWorker> createWorker() override;
  void fileAdded(PDFFileInfo& item) override;

 private:
  QLabel* _lbOutputFormat = nullptr;
  QComboBox* _outputFormat = nullptr;
  QLabel* _lbQuality = nullptr;
  QLineEdit* _tfQuality = nullptr;
  QLabel* _lbQualityTips = nullptr;
};
