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
// the tool's options, makes the worker and starts it. Progress 0 selects and shows the item's row,
// 1 redraws, 101 ends the job. Every message of a job carries the job's number: a job the screen
// has let go never touches a newer one. A click on the status of a done file opens the output.
//
// Cancel, Back and quitting never wait for the job on the window's thread: they raise the worker's
// cancel flag and return. While the job winds down (the item under way stops at its next page,
// removes what it was writing and ends "Failed: cancelled") Cancel stays shown but disabled and the
// window goes on answering; once the job's thread has ended the screen is idle again. A job still
// winding down when the screen is opened again keeps its worker and its records until it has ended
// (the new list starts empty).
#pragma once

#include <QColor>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/widgets/FileListScreen.h"
#include "pdftools/ToolWorker.h"

class QTimer;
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

class FileListToolView : public FileListScreen, public IToolWorkerDelegate {
  Q_OBJECT
 public:
  explicit FileListToolView(const CFileListToolConfig& config, QWidget* parent = nullptr);
  ~FileListToolView() override;

  // ---- opening and leaving
  void initView() override;
  // Stops a running job (without waiting for it: it is let go once its thread has ended); the list
  // stays until the next opening.
  void releaseView() override;

  // ---- the list
  void checkPasswordSucceed(IPasswordRecord* record) override;
  void removeInvalidFile(IPasswordRecord* record) override;
  void clickClear();
  std::vector<PDFFileInfo*> getFileList() override { return FileListScreen::getFileList(); }

  // ---- the job
  // Start, or Cancel while a job runs.
  void clickConvert() override;
  void updateProgress(const CProgressMessage& message) override;
  CFileToolWorker* worker() const { return m_pWorker.get(); }
  // Cancel (or Back) was pressed and the job's thread has not ended yet.
  bool isStopping() const { return m_bStopping; }
  // Jobs let go while their threads still ran (the screen was opened again meanwhile).
  size_t endingJobCount() const { return m_endingJobs.size(); }

  // ---- controls and state, for the tests and the tools
  const CFileListToolConfig& config() const { return m_config; }
  WaterProgress* waterProgress() const { return _waterProgress; }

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
  // Raises the worker's cancel flag; the screen stays busy until the job's thread has ended.
  void stopJob();
  void endJob(bool showRate);
  // Ends the job the screen stopped once its thread has ended; lets go of ended jobs it kept.
  void watchJobEnds();
  void setRunningControls(bool running);

  CFileListToolConfig m_config;
  WaterProgress* _waterProgress = nullptr;

  bool m_bInitInterface = false;
  std::unique_ptr<CFileToolWorker> m_pWorker;
  std::unique_ptr<IMainThreadPoster> m_jobPoster;
  unsigned m_jobGeneration = 0;  // the job whose messages the screen takes
  bool m_bStopping = false;
  // A job let go while its thread still ran, with the records it works on.
  struct CEndingJob {
    std::unique_ptr<CFileToolWorker> worker;
    std::unique_ptr<IMainThreadPoster> poster;
    std::vector<std::unique_ptr<PDFFileInfo>> records;
  };
  std::vector<CEndingJob> m_endingJobs;
  QTimer* m_endWatch = nullptr;
};
