// The progress sheet of loading an area file: a line and a Cancel button, window-modal over the
// converter. A large file (up to the area file's size cap, thousands of lines per area) takes
// seconds to read and build, so the reading and the building run on a worker thread while the
// window stays alive; the worker reads only the file and builds areas of its own, never touching a
// file record. Its result reaches the main thread through the screen's queued calls, where the
// screen files the areas into the record. Cancel is seen before each area; a cancelled load
// changes nothing.
#pragma once

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "job/AreaFile.h"

class IMainThreadPoster;
class QLabel;
class QPushButton;

// What a load gave: the file could not be read as XML, the load was cancelled, or the areas.
struct CAreaFileLoadResult {
  bool readable = false;
  bool cancelled = false;
  CAreaFileAreas areas;
};

class AreaFileLoadSheet : public QDialog {
  Q_OBJECT
 public:
  explicit AreaFileLoadSheet(QWidget* window);
  // Cancels the worker and waits for it.
  ~AreaFileLoadSheet() override;

  // Shows the sheet and starts the worker on the file at `path` for page `page` (-1: every page) of
  // a document of `pageCount` pages. `done` runs on the main thread with the result, once, unless
  // the screen has let the run go (its poster drops the call).
  void start(IMainThreadPoster* poster, const std::string& path, int page, int pageCount,
             std::function<void(CAreaFileLoadResult&)> done);
  // Called on the worker thread before it reads the file (tests hold the worker there).
  void setStartHook(std::function<void()> hook) { m_startHook = std::move(hook); }
  void clickBtnCancel();
  // Waits for the worker and hides the sheet.
  void closeSheet();

  bool isCancelled() const { return m_cancel.load(); }
  QLabel* progressLine() const { return m_line; }
  QPushButton* cancelButton() const { return m_btnCancel; }

 protected:
  // Escape and the close box cancel.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void stopWorker();

  QLabel* m_line = nullptr;
  QPushButton* m_btnCancel = nullptr;
  std::atomic<bool> m_cancel{false};
  std::function<void()> m_startHook;
  std::thread m_worker;
};
