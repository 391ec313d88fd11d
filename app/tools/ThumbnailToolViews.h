// The thumbnail screens of the assembly tools: combine (PDFs merged in the order shown), images to
// PDF (images turned, sorted and laid on pages that follow them or have one size) and rearrange
// (the pages of one PDF reordered, turned and deleted, written as "<name>-rearranged.pdf").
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
  QLabel* marginRangeLabel() const { return _lbMarginRange; }

 protected:
  EThumbnailReject buildItem(const QString& path, CThumbnailItem& item) override;
  bool checkOptions() override;
  std::unique_ptr<CSingleOutputToolWorker> createWorker(const std::string& outputPath) override;
  void setOptionControlsEnabled(bool enabled) override;
  void resetOptions() override;
  void listButtonsShown(bool shown) override;
  QString jobFinished(CSingleOutputToolWorker& worker) override;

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
  QLabel* _lbWidthPx = nullptr;
  QLabel* _lbHeight = nullptr;
  QLineEdit* _tfHeight = nullptr;
  QLabel* _lbHeightPx = nullptr;
  QCheckBox* _btnRetainQuality = nullptr;
  QLabel* _lbMargin = nullptr;
  QLineEdit* _tfMargin = nullptr;
  QLabel* _lbMarginRange = nullptr;
  int m_scale = 100;
  int m_width = 0;
  int m_height = 0;
  int m_margin = 10;
};

// The pages of one unencrypted PDF as thumbnails, each captioned with its page number in the
// source. A page turns a quarter left or right, is deleted, or is dragged to another place; Start
// writes the pages as listed, each with the rotation shown, beside no other output: the name is
// the source's with "-rearranged" (and "(n)" while taken), the name field is not used. Files are
// taken only while the list is empty, and only the first one.
class RearrangePDFView : public ThumbnailToolView {
  Q_OBJECT
 public:
  explicit RearrangePDFView(QWidget* parent = nullptr);
  ~RearrangePDFView() override;

  // Turns a page: 90 is a quarter turn left (counter-clockwise), 270 a quarter turn right. The
  // item's rotation is kept in degrees clockwise, as the PDF stores it.
  void rotateItem(int position, int degrees) override;
  // The PDF whose pages are listed (empty while the list is).
  QString originalFilePath() const;

  // Thumbnails kept: the first pages while a file loads, then those of the item views and this many
  // items either side of them; the rest are drawn again (on a thread of their own) when they come
  // into sight, so the memory does not grow with the page count.
  static constexpr int kPagesKeptAtLoad = 240;
  static constexpr int kKeptAroundViews = 120;

 protected:
  EThumbnailReject buildItem(const QString& path, CThumbnailItem& item) override;
  EThumbnailReject buildItems(const QString& path, std::vector<CThumbnailItem>& items,
                              const std::function<void(int, int)>& counter) override;
  std::string ownOutputPath(const std::string& folder) override;
  std::unique_ptr<CSingleOutputToolWorker> createWorker(const std::string& outputPath) override;
  void viewBandChanged(int first, int last) override;

 private:
  class CPageDrawer;
  // A page drawn again: shown by the items of that page near the views that still lack it.
  void pageDrawn(const QString& path, int page, const QImage& image);
  std::unique_ptr<CPageDrawer> m_drawer;
  int m_bandFirst = 0, m_bandLast = -1;
};
