// What the conversion job needs from the screen that runs it, as plain C++: the screen's file list,
// the progress messages the screen receives on its main thread, and the way to get a call onto
// that thread. The desktop application implements them with Qt (a queued call into the event
// loop); tools and tests use CTaskQueue, whose owner runs the posted calls itself.
//
// The settings store and the output folder are the shell's (shell/Settings.h, AppSettings;
// shell/AppHelper.h, GetOutputDirectory), the measuring callbacks are fonts/TextMeasure.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class PDFFileInfo;

// A progress message {"PDFFileInfoItem", "ProgressValue"}.
struct CProgressMessage {
  unsigned int m_nItem = 0;  // the record's 1-based index in the list; 0 in the end message
  int m_nValue = 0;
};

// Progress values.
inline constexpr int kProgressFileStarted = 0;    // the file's conversion begins
inline constexpr int kProgressFileSkipped = 1;    // skipped (no password); a tool finished a file
inline constexpr int kProgressWriterStarted = 5;  // then 5 .. 95 while pages are written
inline constexpr int kProgressFileDone = 100;     // converted, failed or cancelled
inline constexpr int kProgressJobEnded = 101;     // the end message

// The screen as a job sees it.
class IConverterDelegate {
 public:
  virtual ~IConverterDelegate() = default;
  // The screen's records in list order. Asked once when the job starts, on the thread that starts
  // it; the list and its records stay alive and unchanged (but for what the job writes) until the
  // end message.
  virtual std::vector<PDFFileInfo*> getFileList() = 0;
  // One progress message, on the main thread, in the order the job sent them. The job never waits
  // for it. Value 101 ends the job on the screen.
  virtual void updateProgress(const CProgressMessage& message) = 0;
};

// Runs calls on the main thread.
class IMainThreadPoster {
 public:
  virtual ~IMainThreadPoster() = default;
  // Queues the task for the main thread and returns at once; tasks run in the order posted.
  virtual void post(std::function<void()> task) = 0;
};

// A main-thread queue for programs without an event loop: any thread posts; the owning thread runs
// the tasks with RunPending or WaitAndRunOne.
class CTaskQueue : public IMainThreadPoster {
 public:
  void post(std::function<void()> task) override;
  // Runs every task queued so far; returns how many ran.
  size_t RunPending();
  // Waits up to `timeout` for a task and runs it; false when none came.
  bool WaitAndRunOne(std::chrono::milliseconds timeout);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<std::function<void()>> m_tasks;
};

// The folder that holds the program's "Resource" folder (the writers' template parts), ending in
// "/": $BRISK_RESOURCES when set; otherwise the executable's folder or one of its three nearest
// parents that holds "Resource/DocxRes" (a build tree); otherwise "<prefix>/share/briskpdf/" next to
// the executable's "bin" folder (an installation). Empty when none is found.
std::string FindResourcesFolder();
