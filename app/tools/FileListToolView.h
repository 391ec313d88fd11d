// The file-list tool screen that nine tools share (rotate, encrypt, page numbers, watermark,
// compress, split, unlock, extract images, image converter): a title, the Add / Remove / Start
// (Cancel) buttons in the tool's colour, a table of the listed files with their state, the tool's
// own option controls below it, and the output-folder row. The screen runs the tool's worker
// (pdftools/ToolWorker.h, CFileToolWorker) and follows its progress.
//
// A tool screen derives from FileListToolView, describes itself in a CFileListToolConfig (title,
// colour, extra columns, status-column widths, file kind) and overrides the hooks it needs:
//
//   setUpOptionControls()      once, at the first opening: make and place the option controls in
//                              the option area (optionAreaTop() .. optionAreaBottom(), x 32 .. 856)
//   resetOptionControls()      every opening: the controls' defaults
//   setOptionControlsEnabled() false while a job runs, true again after it (Cancel, end)
//   checkOptions()             at Start, after the output-folder checks: false (after showing its
//                              own alert with showAlert) keeps the job from starting
//   createWorker()             at Start: a new worker with the tool's options
//   fileAdded()                an accepted file, before it is listed (the compress tool's size)
//   itemFinished(), jobEnded() on the main thread, while the worker still exists: an item's
//                              progress 1, and the end of the job (101 or Cancel), for tools that
//                              hand per-item results from the worker to the records
//   columnText()               the text of an extra column
//
// Files. Add opens the chooser on the folder of the setting "Open Directory" (else the home
// folder) and stores the first chosen file's folder there. Dropping files on the table adds those
// whose extension is one of the screen's kinds, above the row under the pointer. Each PDF is tested
// with the reader's password test: an unreadable file is named in the damaged-files alert and not
// listed; a locked one is listed with a lock (page count 1) and the encrypted-files notice follows;
// a click on its lock opens the main window's password prompt. The job works on the list as it was
// at Start; additions made meanwhile wait for the next job.
//
// Start checks the output folder (missing: "IDS_FOLDERNOTEXIST", read-only: "IDS_FOLDER_READONLY",
// each followed by the folder chooser; a writable folder chosen there starts the job at once), then
// the tool's options, makes the worker and starts it. Cancel stops the worker (the item under way
// is finished first). Progress 0 selects and shows the item's row, 1 redraws, 101 ends the job.
// Every message of a job carries the job's number: a job the screen has let go (cancelled, or the
// screen was left) never touches a newer one. A click on the status of a done file opens the
// output.
#pragma once

#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/FileListController.h"
#include "app/ToolScreen.h"
#include "pdftools/ToolWorker.h"
#include "job/PDFFileInfo.h"

class BriskPDFButton;
class BriskPDFColorButton;
class BriskPDFFloatingView;
class BriskPDFTableView;
class QLabel;
class QLineEdit;
class QMimeData;
class WaterProgress;

struct CFileListToolConfig {
  const char* titleKey = "IDS_ROTATE";
  QColor buttonColor{40, 134, 60};
  // Columns in order with their title keys; the state column is the destination column.
  std::vector<std::pair<EFileColumn, const char*>> columns{{EFileColumn::Index, "IDS_FILELIST_INDEX"},
                                                           {EFileColumn::FileName, "IDS_FILELIST_FILENAME"},
                                                           {EFileColumn::State, "IDS_FILELIST_STATUS"}};
  int stateWidth = 196;        // the status column's width ...
  int narrowStateWidth = 181;  // ... and its width once the list holds narrowFrom files or more
  int narrowFrom = 5;
  // The file kinds the screen takes (lower-case extensions) and whether they are PDFs that get the
  // password test and lock images.
  QStringList extensions{"pdf"};
  bool pdfFiles = true;
  // Add stays enabled during a job unless this is set (the image converter and extract screens).
  bool disableAddWhileRunning = false;
  // Remove gives the table the keyboard focus (all but the split screen).
  bool focusTableOnRemove = true;
  // The kind of file named in the damaged-files alert ("PDF", "image").
  const char* damagedKind = "PDF";
};

class FileListToolView : public CToolScreen,
                         public ICheckPasswordSucceed,
                         public IRemoveInvalidFile,
                         public IToolWorkerDelegate {
  Q_OBJECT
 public:
  explicit FileListToolView(const CFileListToolConfig& config, QWidget* parent = nullptr);
  ~FileListToolView() override;

  // ---- opening and leaving
  void initView() override;
  // Stops a running job (waiting for it) and lets the worker go; the list stays until the next
  // opening.
  void releaseView() override;
  void clickBtnBack() { emit goBackHome(); }

  // ---- the list
  void clickAdd();
  // Adds the paths: appended for a negative row, else inserted from that row on, in order.
  void addFiles(const QStringList& paths, int row);
  // The reader's password test (user password, then the same text as owner password): the page
  // count (stored with the password), -1, -4 or -5.
  int checkPassword(PDFFileInfo* item, const QString& password);
  void showBadFiles(const QStringList& badFiles);
  void showEncryptedFiles();
  void checkPasswordSucceed(IPasswordRecord* record) override;
  void removeInvalidFile(IPasswordRecord* record) override;
  void clickRemove();
  void clickClear();
  void reindexFiles();
  void selectRow(int row);
  void clickedLock(int row);
  // Whether a drop of this data above `row` (-1: after the last row) is taken; adds its files.
  bool acceptDrop(const QMimeData* data, int row);
  std::vector<PDFFileInfo*> getFileList() override;
  int fileCount() const;
  PDFFileInfo* fileAt(int row) const;

  // ---- the job
  // Start, or Cancel while a job runs.
  void clickConvert();
  void clickBtnBrowse(bool startWhenChosen);
  void showReadonlyDirectoryWarning(bool startWhenChosen);
  void clickBtnOpen();
  void updateProgress(const CProgressMessage& message) override;
  void clickedDest(int row);
  bool isConverting() const { return _bConverting; }
  CFileToolWorker* worker() const { return m_pWorker.get(); }

  // ---- controls and state, for the tests and the tools
  const CFileListToolConfig& config() const { return m_config; }
  BriskPDFColorButton* addButton() const { return _btnAdd; }
  BriskPDFColorButton* removeButton() const { return _btnRemove; }
  BriskPDFColorButton* startButton() const { return _btnConvert; }
  BriskPDFColorButton* cancelButton() const { return _btnCancel; }
  BriskPDFButton* backButton() const { return _btnBack; }
  BriskPDFButton* browseButton() const { return _btnBrowse; }
  BriskPDFButton* openFolderButton() const { return _btnOpen; }
  BriskPDFTableView* tableView() const { return _tableView; }
  QLabel* titleLabel() const { return _lbTitle; }
  QLineEdit* outputFolderField() const { return _tfOutputFolder; }
  WaterProgress* waterProgress() const { return _waterProgress; }
  int stateColumnWidth() const;
  // The latest alert the screen showed (null once it is closed).
  QMessageBox* lastAlert() const { return m_files->lastAlert(); }
  // Text of a cell as the table shows it.
  QString cellText(int row, int column) const;

  // The alert of the tool screens: "IDS_NOTICE", one "IDS_OK" button, the text; window-modal,
  // shown without a nested event loop.
  QMessageBox* showAlert(const QString& text);

 protected:
  virtual void setUpOptionControls() {}
  virtual void resetOptionControls() {}
  virtual void setOptionControlsEnabled(bool) {}
  virtual bool checkOptions() { return true; }
  virtual std::unique_ptr<CFileToolWorker> createWorker() = 0;
  virtual void fileAdded(PDFFileInfo&) {}
  virtual void itemFinished(CFileToolWorker&, PDFFileInfo&) {}
  virtual void jobEnded(CFileToolWorker&) {}
  virtual QString columnText(const PDFFileInfo& item, EFileColumn column) const;

  // The area below the table where a tool puts its options (y from the top of the screen).
  static constexpr int optionAreaTop() { return 396; }
  static constexpr int optionAreaBottom() { return 540; }

  void paintEvent(QPaintEvent* event) override;

 private:
  void awake();
  void setUpOnce();
  void startJob();
  void endJob(bool showRate);
  void setRunningControls(bool running);
  void endShowInvalidOutputFolderWithNil();
  bool hasItem(const PDFFileInfo* item) const;

  CFileListToolConfig m_config;
  BriskPDFColorButton* _btnAdd = nullptr;
  BriskPDFColorButton* _btnRemove = nullptr;
  BriskPDFColorButton* _btnConvert = nullptr;
  BriskPDFColorButton* _btnCancel = nullptr;
  BriskPDFButton* _btnBack = nullptr;
  QLabel* _lbTitle = nullptr;
  BriskPDFTableView* _tableView = nullptr;
  CFileListController* m_files = nullptr;
  QLabel* _lbOutputFolder = nullptr;
  QLineEdit* _tfOutputFolder = nullptr;
  BriskPDFButton* _btnBrowse = nullptr;
  BriskPDFButton* _btnOpen = nullptr;
  WaterProgress* _waterProgress = nullptr;
  BriskPDFFloatingView* m_decoration = nullptr;

  bool _bConverting = false;
  bool m_bInitInterface = false;
  std::unique_ptr<CFileToolWorker> m_pWorker;
  std::unique_ptr<IMainThreadPoster> m_jobPoster;
  unsigned m_jobGeneration = 0;  // the job whose messages the screen takes

  friend class CToolJobPoster;
};
