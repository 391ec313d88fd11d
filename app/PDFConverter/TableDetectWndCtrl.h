// The progress sheet of table detection over every page of a file ("DetectTable"): a progress line
// and a Cancel button, window-modal over the converter, so the user cannot edit areas, switch files
// or start a conversion while it works.
//
// Either it detects the tables of each page (they replace the page's table areas), or it analyses
// again the table areas already drawn on each page, with the two division flags. The pages are read
// on a worker thread with the file record's own reader (which takes the process capture lock for
// each page); the worker never touches the area lists. Each page's result, the progress line and
// the end reach the main thread through the screen's queued calls tagged with the run, and the
// result is filed into the record there, so the preview never draws an area list that is being
// changed. Cancel is seen before the next page: the page under way still finishes and is filed,
// later pages keep what they had.
#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class IMainThreadPoster;
class PDFFileInfo;
class QLabel;
class QPushButton;

// What the sheet asks of its screen.
class ITableDetectDelegate {
 public:
  virtual ~ITableDetectDelegate() = default;
  // The file the sheet works on (null: nothing to do).
  virtual PDFFileInfo* selectedFileInfo() const = 0;
  // The worker has ended (after the last page, on cancel, or at once without pages); main thread.
  virtual void endDetectTable() = 0;
};

class TableDetectWndCtrl : public QDialog {
  Q_OBJECT
 public:
  explicit TableDetectWndCtrl(QWidget* window);
  // Cancels the worker and waits for the page under way.
  ~TableDetectWndCtrl() override;

  void setDelegateObj(ITableDetectDelegate* delegate) { m_delegateObj = delegate; }
  void setIsDetect(bool isDetect, bool baseOnData, bool minimunDivide);
  bool isDetect() const { return m_bIsDetect; }
  // Called on the worker thread before each page is read, with its number (tests hold a page).
  void setPageStartHook(std::function<void(int)> hook) { m_pageStartHook = std::move(hook); }

  // Shows the sheet and starts the worker on the delegate's selected file. `poster` queues the
  // worker's calls for the main thread; the screen drops them once the run is over.
  void windowDidLoad(IMainThreadPoster* poster);
  void clickBtnCancelDetect();
  // The progress line for page `page` of m_iPageCount ("IDS_DETECTING" or "IDS_ANALYZING").
  void showDetectProgress(int page);
  // Waits for the worker (after it has sent its end) and hides the sheet.
  void closeSheet();

  bool isCancelled() const { return m_bCancel.load(); }
  int pageCount() const { return m_iPageCount; }
  QLabel* progressLine() const { return m_tfProgDetect; }
  QPushButton* cancelButton() const { return m_btnCancelDetect; }

 protected:
  // Escape and the close box cancel.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void detectTable();  // the worker's body
  void stopWorker();

  ITableDetectDelegate* m_delegateObj = nullptr;
  QPushButton* m_btnCancelDetect = nullptr;
  QLabel* m_tfProgDetect = nullptr;
  bool m_bIsDetect = true;
  bool m_bBaseOnData = false;
  bool m_bMinimunDivide = false;
  std::atomic<bool> m_bCancel{false};
  int m_iPageCount = 0;
  PDFFileInfo* m_item = nullptr;
  // For analysing: which pages have a table area (read on the main thread before the worker starts).
  std::vector<bool> m_pagesWithTables;
  IMainThreadPoster* m_poster = nullptr;
  QPointer<TableDetectWndCtrl> m_self;  // made on the main thread for the worker's calls
  std::function<void(int)> m_pageStartHook;
  std::thread m_worker;
};
