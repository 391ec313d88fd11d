// The converter screen: one screen for the eight converter kinds (1 Word, 2 PowerPoint, 3 Excel,
// 6 EPUB, 8 page images, 11 Pages, 12 Numbers, 13 Keynote). The left panel holds the title, the
// Add / Remove / Start (Cancel) buttons, the file table, the output-settings button, the page-range
// controls and the output folder; the right panel shows the selected file's pages.
//
// Files enter the list through the Add panel or by dropping them on the table. Each file's password
// is tested with the screen's own reader: damaged files are named in one alert, locked files are
// listed with a lock and get their password through the main window's shared prompt. The selected
// file shows in the preview and its page range in the page-range controls, where a range is checked
// as it is typed. Start checks the output folder (leading the user to a usable one and starting
// once it is chosen), runs the conversion job and follows its progress; Cancel stops it. The option
// sheets set what every listed file and every file added later converts with.
//
// Everything here runs on the main thread. The job runs on its own thread and reaches the screen
// only through queued calls; each job's calls carry the job's number, and calls of a job the screen
// has let go (cancelled or ended) are dropped, so a late end message never touches a newer job.
#pragma once

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/PDFConverter/AreaEditDelegate.h"
#include "app/PDFConverter/AreaFileLoadSheet.h"
#include "app/PDFConverter/BriskPDFView.h"
#include "app/PDFConverter/ConverterOptionViews.h"
#include "app/PDFConverter/TableDetectWndCtrl.h"
#include "app/widgets/FileListScreen.h"
#include "app/widgets/TextFields.h"
#include "job/ConverterServices.h"
#include "job/PDFFileInfo.h"

class BriskPDFButton;
class BriskPDFColorButton;
class BriskPDFFloatingView;
class BriskPDFTableView;
class BriskPDFView;
class CFileListController;
class PDFConverterImp;
class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QMimeData;
class QProgressBar;
class QRadioButton;
class QTimer;

// The text inside the brackets of the page-range hint ("Pages (for example 1,3,5-8)" gives
// "for example 1,3,5-8"): from after the first "(" (or, without one, the first full-width "（") to
// the last closing bracket after it. A null string when the text has no opening bracket; an empty
// one when no closing bracket follows it.
QString PageRangePlaceholder(const QString& hint);


// The preview's two toolbars on white: the area tools above the preview and the page tools (zoom,
// page navigation, turning) below it. They hold the buttons; the preview drives them.
class DrawToolsView : public QWidget {
  Q_OBJECT
 public:
  explicit DrawToolsView(QWidget* parent = nullptr);
  BriskPDFButton* helpButton() const { return m_buttons.help; }
  // The area tools (the page-tool members are empty).
  const CPreviewToolButtons& buttons() const { return m_buttons; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CPreviewToolButtons m_buttons;
};

class PDFPreviewTools : public QWidget {
  Q_OBJECT
 public:
  explicit PDFPreviewTools(QWidget* parent = nullptr);
  BriskPDFButton* previousButton() const { return m_btnPrevious; }
  BriskPDFButton* nextButton() const { return m_btnNext; }
  BriskPDFNumberField* currentPageField() const { return m_tfCurrentPage; }
  QLineEdit* pageCountField() const { return m_tfTotalPage; }
  // The page tools (the area-tool members are empty).
  const CPreviewToolButtons& buttons() const { return m_buttons; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BriskPDFButton* m_btnPrevious = nullptr;
  BriskPDFNumberField* m_tfCurrentPage = nullptr;
  QLabel* m_lbSlash = nullptr;
  QLineEdit* m_tfTotalPage = nullptr;
  BriskPDFButton* m_btnNext = nullptr;
  CPreviewToolButtons m_buttons;
};

class PDFConverterView : public FileListScreen,
                         public IPageRangeEditDelegate,
                         public IConverterOptionDelegate,
                         public IConverterDelegate,
                         public IAreaEditDelegate,
                         public ITableDetectDelegate {
  Q_OBJECT
 public:
  explicit PDFConverterView(QWidget* parent = nullptr);
  ~PDFConverterView() override;

  // ---- set-up and teardown
  void setConverterType(int type) override { m_converterType = type; }
  int converterType() const { return m_converterType; }
  // Rebuilds the screen for the converter kind; the once-per-run part (texts, fixed frames, option
  // defaults) only on the first opening.
  void initView() override;
  // Stops a running job (waiting for its thread), lets it go and empties the preview.
  void releaseView() override;
  // Puts every option sheet back to its default and makes the screen its delegate.
  void setFormatOption();
  // Back home; a window in full screen leaves it first.
  void clickBtnBack() override;

  // ---- file list
  // Adds the paths: appended for a negative row, otherwise inserted from that row on in order.
  void addFiles(const QStringList& paths, int row);
  void clickRemove() override;
  void clickClear();
  void checkPasswordSucceed(IPasswordRecord* record) override;
  void removeInvalidFile(IPasswordRecord* record) override;
  PDFFileInfo* selectedFileInfo() const override;
  int selectedRow() const;
  std::vector<PDFFileInfo*> getFileList() override { return FileListScreen::getFileList(); }

  // ---- preview and page range
  void tableViewSelectionDidChange();
  void openPDF(const QString& path, const QString& password, bool needRotate);
  void reopen(PDFFileInfo* item);
  void setItemInfo(PDFFileInfo* item);
  void setEnableBtnOption();
  void updatePageNumberField(unsigned pageNumber);
  void updatePageCountField(unsigned pageCount);
  void gotoPage();
  void clickBtnAllPages();
  void clickBtnSelectedPages();
  void editPageRange() override;
  void endEditPageRange() override {}

  // ---- area editing: the preview's calls, handed to the selected file's record
  // (PDFConverterAreaBridge.cpp)
  nsPDFData::CGrid* allocGrid() override;
  bool addGrid(nsPDFData::CGrid* area) override;
  void deleteGrid(nsPDFData::CGrid* area) override;
  void clearGrid(int page) override;
  const std::list<nsPDFData::CGrid*>& getGrids(int fileIndex, int page) override;
  void AddGridLine(nsPDFData::CGrid* area, nsPDFData::CLayout lineRect) override;
  int GetHorilizeRowPos(nsPDFData::CGrid* area, nsPDFData::CPoint point) override;
  int GetVerticalColPos(nsPDFData::CGrid* area, nsPDFData::CPoint point) override;
  void RemoveRow(nsPDFData::CGrid* area, int rowIndex) override;
  void RemoveColumn(nsPDFData::CGrid* area, int columnIndex) override;
  void MoveHorilizeLine(nsPDFData::CGrid* area, int rowIndex, float y) override;
  void MoveVerticalLine(nsPDFData::CGrid* area, int columnIndex, float x) override;
  void GetSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) override;
  void MergeSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) override;
  void MergeSelectedRows(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) override;
  void SplitSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) override;
  void rebuildTable(nsPDFData::CGrid* area) override;
  void clickAnalyzeTableSelectedAuto(nsPDFData::CGrid* area) override;
  void clickAnalyzeTableSelectedByData(nsPDFData::CGrid* area) override;
  void clickAnalyzeTableSelectedMinimunDivide(nsPDFData::CGrid* area) override;
  void clickCopyRow(float rowOffset, int page) override;
  void clickCopyColumn(float columnOffset, int page) override;
  void clickCopyLayout(int page) override;
  int getPageImageRotation(int page, int fileIndex) override;
  void setPageImageRotation(int page, int degrees) override;
  bool enableAutoDetection() override;
  void changeToDetectBaseOnTable() override;

  // ---- table detection and area files (PDFConverterAreaBridge.cpp)
  // Area-changing commands also do nothing while a conversion runs (the job reads the areas) or a
  // detection sheet is up.
  void clickDetectTableCurrentPage(int page) override;
  void clickDetectTableAllPages() override;
  void clickAnalyzeTableAllAuto() override;
  void clickAnalyzeTableAllByData() override;
  void clickAnalyzeTableAllMinimunDivide() override;
  void clickEnableAutoDetect() override;
  void clickDisableAutoDetect() override;
  // The detection sheet's end: closes it; after detecting all pages, the preview's notice when the
  // conversion does not honour grid edits; then every page is redrawn.
  void endDetectTable() override;
  // The detection sheet while it is up (null otherwise).
  TableDetectWndCtrl* tableDetectWndCtrl() const { return m_tableDetectWndCtrl; }
  // Called with every new detection sheet before its worker starts (tests hold its pages).
  void setDetectStartedHook(std::function<void(TableDetectWndCtrl&)> hook) { m_detectStartedHook = std::move(hook); }
  // The area-file loading sheet while it is up (null otherwise).
  AreaFileLoadSheet* areaFileLoadSheet() const { return m_areaLoadSheet; }
  // Called with every new loading sheet before its worker starts (tests hold the worker).
  void setAreaLoadStartedHook(std::function<void(AreaFileLoadSheet&)> hook) { m_areaLoadStartedHook = std::move(hook); }
  void clickSaveSingleArea(int page) override;
  void clickSaveAllArea() override;
  void clickLoadSingleArea(int page) override;
  void clickLoadAllArea() override;

  // ---- conversion
  // Start, or Cancel while a job runs.
  void clickConvert() override;
  void endShowInvalidOutputFolder();
  void updateProgress(const CProgressMessage& message) override;
  PDFConverterImp* job() const { return m_pPDFConverterImp.get(); }
  // Jobs let go while their threads still ran (cancelled, or the screen was left): kept, with the
  // records they work on, until their threads have ended, so the window never waits for them.
  size_t endingJobCount() const { return m_endingJobs.size(); }
  // Called with every new job before it starts (tests watch the job through its hooks).
  void setJobCreatedHook(std::function<void(PDFConverterImp&)> hook) { m_jobCreatedHook = std::move(hook); }

  // ---- option sheets
  void clickBtnOutputSetting();
  void clickHelp() override;
  void closeWordOption(bool ok, QWidget* window) override;
  void closePagesOption(bool ok, QWidget* window) override;
  void closeNumbersOption(bool ok, QWidget* window) override;
  void closeEPUBOption(bool ok, QWidget* window) override;
  void closeExcelOption(bool ok, QWidget* window) override;
  void closeImageOption(bool ok, QWidget* window) override;
  void closeDrawGridTipsView(bool ok, QWidget* window) override;
  void handleCloseOptionView(QWidget* optionView);
  // The window showing a sheet now (null when none is shown).
  QDialog* sheetWindow() const { return m_sheetWindow; }

  // ---- controls, for the tests
  BriskPDFColorButton* outputSettingButton() const { return _btnOutputSetting; }
  QLabel* titleImage() const { return _titleImage; }
  QRadioButton* allPagesRadio() const { return _btnAllPages; }
  QRadioButton* selectedPagesRadio() const { return _btnSelectedPages; }
  BriskSyntaxCheckingTextField* pageRangeField() const { return _tfSelectedPages; }
  QLabel* pageRangeMark() const { return _tfPageRangeValid; }
  QProgressBar* progressBar() const { return _prgConvert; }
  BriskPDFView* preview() const { return _pdfview; }
  DrawToolsView* drawToolsView() const { return _drawToolsView; }
  PDFPreviewTools* previewToolsView() const { return _previewToolsView; }
  WordOptionView* wordOptionView() const { return _wordOptionView; }
  ExcelOptionView* excelOptionView() const { return _excelOptionView; }
  ImageOptionView* imageOptionView() const { return _imageOptionView; }
  PagesOptionView* pagesOptionView() const { return _pagesOptionView; }
  EPUBOptionView* epubOptionView() const { return _epubOptionView; }
  NumbersOptionView* numbersOptionView() const { return _numbersOptionView; }
  DrawGridTipsView* drawGridTipsView() const { return _drawGridTipsView; }
  // The preview's status line: one line over the foot of the preview, hidden while empty.
  QLabel* previewStatus() const { return m_previewStatus; }
  void showPreviewStatus(const QString& text);
  void clearPreviewStatus();
  int listLineCount() const { return m_iListCtrlLineCount; }
  QColor buttonColor() const { return m_buttonColor; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void awakeFromNib();
  void setUpOnce();
  void layOutButtons();
  void centreToolbars();
  void setIdleControls();
  // Lets the job go: a job whose thread still runs is cancelled and kept until it has ended.
  void releaseJob();
  // The job ended (its end message, or its thread after a cancel): the screen is idle again.
  void endJob(bool showRate);
  void watchJobEnds();
  void showOptionSheet(ConverterOptionView* sheet);
  void postCloseOptionView(QWidget* optionView);
  void showSelectedItem();
  void updateNavigationButtons();
  void prepareItem(PDFFileInfo& item);
  void filesAdded(PDFFileInfo* last);
  // The selected file when area commands may change its areas: not locked, no job, no sheet.
  PDFFileInfo* editableFileInfo() const;
  void beginDetectSheet(bool isDetect, bool baseOnData, bool minimunDivide);
  // Stops a detection sheet's worker and lets the sheet go; pages already filed keep their areas.
  void stopDetectTable();
  // The selected file for an area file command on `page` (-1: every page): null without a
  // selection, for a locked file, or for a page the file does not have.
  PDFFileInfo* areaFileRecord(int page) const;
  void saveAreaFile(int page);
  void loadAreaFile(int page);
  // Reads and builds the file's areas behind the loading sheet; files them when it ends.
  void beginAreaLoad(PDFFileInfo* item, int page, const QString& path);
  void endAreaLoad(PDFFileInfo* item, int page, CAreaFileLoadResult& result);
  // Stops a loading sheet's worker and lets the sheet go; nothing is filed.
  void stopAreaLoad();

  // Controls (the nib's outlets).
  BriskPDFColorButton* _btnOutputSetting = nullptr;
  QLabel* _lbPageSetting = nullptr;
  QRadioButton* _btnAllPages = nullptr;
  QRadioButton* _btnSelectedPages = nullptr;
  BriskSyntaxCheckingTextField* _tfSelectedPages = nullptr;
  QLabel* _tfPageRangeValid = nullptr;
  QLabel* _titleImage = nullptr;
  QProgressBar* _prgConvert = nullptr;
  DrawToolsView* _drawToolsView = nullptr;
  AreaFileLoadSheet* m_areaLoadSheet = nullptr;
  unsigned m_areaLoadRun = 0;
  std::unique_ptr<IMainThreadPoster> m_areaLoadPoster;
  std::function<void(AreaFileLoadSheet&)> m_areaLoadStartedHook;
  QLabel* m_previewStatus = nullptr;
  int m_previewStatusPage = 0;
  PDFPreviewTools* _previewToolsView = nullptr;
  BriskPDFView* _pdfview = nullptr;
  BriskPDFNumberField* _tfCurrentPage = nullptr;
  QLineEdit* _tfTotalPage = nullptr;
  ExcelOptionView* _excelOptionView = nullptr;
  WordOptionView* _wordOptionView = nullptr;
  ImageOptionView* _imageOptionView = nullptr;
  PagesOptionView* _pagesOptionView = nullptr;
  EPUBOptionView* _epubOptionView = nullptr;
  NumbersOptionView* _numbersOptionView = nullptr;
  DrawGridTipsView* _drawGridTipsView = nullptr;

  bool _bLoading = false;
  bool m_bInitInterface = false;
  std::unique_ptr<PDFConverterImp> m_pPDFConverterImp;
  std::unique_ptr<IMainThreadPoster> m_jobPoster;
  unsigned m_jobGeneration = 0;  // number of the job the screen listens to
  bool m_bStopping = false;      // Cancel was clicked; the job winds down on its thread
  struct CEndingJob {
    std::unique_ptr<PDFConverterImp> job;
    std::unique_ptr<IMainThreadPoster> poster;
  };
  std::vector<CEndingJob> m_endingJobs;
  // Records a list held when the screen was opened again while jobs of it still ended.
  std::vector<std::unique_ptr<PDFFileInfo>> m_endingRecords;
  QTimer* m_endWatch = nullptr;
  std::function<void(PDFConverterImp&)> m_jobCreatedHook;
  int m_iListCtrlLineCount = 4;
  bool m_bFirstOpen = true;
  int m_converterType = 1;
  QColor m_buttonColor;
  QPointer<QDialog> m_sheetWindow;
  const std::list<nsPDFData::CGrid*> m_lstEmptyGrids;  // the answer when there are no areas to show
  QPointer<TableDetectWndCtrl> m_tableDetectWndCtrl;  // the detection sheet while it is up
  std::unique_ptr<IMainThreadPoster> m_detectPoster;
  unsigned m_detectRun = 0;  // number of the detection the screen listens to
  std::function<void(TableDetectWndCtrl&)> m_detectStartedHook;

};
