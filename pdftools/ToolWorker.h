// The job pattern every PDF and image tool shares: a worker object that runs one job on a thread of
// its own, reports progress to its screen on the main thread, and can be stopped from the main
// thread at any moment. Plain C++ (no Qt): the screen hands the worker an IMainThreadPoster
// (job/ConverterServices.h) through which the progress messages reach its event loop.
//
// Two job loops build on ToolWorker:
//
//   CFileToolWorker          per-item tools (rotate, encrypt, compress, watermark, page numbers,
//                            unlock, split, extract images, image converter). The job takes the
//                            delegate's list of PDFFileInfo records once, at its start, and handles
//                            them in order: password choice (ChooseToolPassword), checks that fail
//                            an item at once (a name that is not UTF-8 text, an output folder
//                            that cannot be written), the tool's per-item operation
//                            (processItem), which
//                            writes under a temporary name in the output folder, then the output put
//                            in place under the tool's name (outputName) or the next free "(n)" name
//                            at that moment, never replacing anything (PlaceOutput), and state 6
//                            (done, with the final path stored); else 7 (failed, nothing left). A
//                            record under way when the job is stopped ends failed with the reason
//                            "cancelled" (kCancelledReason), whatever the tool made of it. A locked
//                            record without any password is skipped (state 3). Progress: {index, 0}
//                            when a record starts, {index, 1} when it is finished or skipped,
//                            {0, 101} when the job ends.
//
//   CSingleOutputToolWorker  tools that build one output from many inputs (rearrange, combine,
//                            images to PDF): prepareOutput, addItem for k = 1 .. n with progress
//                            trunc(k / n x ceiling) after each, then writeOutput and 101. A job that
//                            cannot prepare or write its output ends with kProgressToolFailed, so
//                            the screen never waits for an end that does not come; a cancelled job
//                            - also one stopped while it writes, which the steps look at the cancel
//                            flag for - writes nothing, leaves nothing, sends no end message and
//                            gives the reason "cancelled". These jobs run one at a time in the
//                            process (the library's merge and image documents are one each): a job
//                            started while another still winds down waits for it on its own thread.
//
// Deriving a tool:
//   class RotatePDFImp final : public CFileToolWorker {
//    public:
//     ~RotatePDFImp() override { stopAndWait(); }  // every final class ends its job first
//    protected:
//     OutputName outputName(const std::string& folder, const std::string& base) override;
//     bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
//                      const std::string& password) override;
//   };
//
// Threads and stopping. start() is called on the main thread; run() and the tool's steps run on the
// job thread. stop() only raises the cancel flag and returns at once: the window's thread never
// waits for work in progress. The tools look at the flag between pages (between images when
// extracting, between output files when splitting, while writing and checking a PDF), so the item
// under way ends soon after, removing what it was writing; the job then ends. A screen keeps the
// worker (and the records it works on) until its thread has ended (isStarted() false) and lets it
// go then; wait() blocks until then, for destructors and command-line tools. The worker's lock is
// held for the whole of one item (per-item loop) or one step (single-output loop); stop() does not
// take it. Progress messages are posted without waiting, so the job never blocks on the main
// thread.
//
// The records. The job writes a record's state and destination (PDFFileInfo guards those with its
// own lock); any other per-record result a tool has (the compress tool's sizes) is kept in the
// worker and handed over on the main thread. The records and the list stay alive until the job
// has ended: the screens disable Remove while a job runs, and additions go into the screen's list,
// not into the job's copy.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"
#include "job/ConverterServices.h"

class PDFFileInfo;

// The Creator every PDF that a page tool writes carries.
inline constexpr const char* kToolPdfCreator = "BriskPDF 2.1.0";

// Progress values of the tools (kProgressFileStarted, kProgressFileSkipped and kProgressJobEnded
// come from job/ConverterServices.h): 0 an item starts, 1 an item is finished or skipped, 101 the
// job ended. A single-output job that could not write its output ends with this value instead of
// 101; the screen then tells the user that nothing was written.
inline constexpr int kProgressToolFailed = 102;

// The screen as a tool job sees it.
class IToolWorkerDelegate {
 public:
  virtual ~IToolWorkerDelegate() = default;
  // Per-item tools: the screen's records in list order, asked once by start() on the thread that
  // starts the job (the main thread), so the job walks a copy of the list that later additions to
  // the screen's list do not change.
  virtual std::vector<PDFFileInfo*> getFileList() { return {}; }
  // One progress message, on the main thread when a poster is set, in the order sent. Per-item
  // jobs send {item index, value} and {0, 101}; single-output jobs send {0, value}.
  virtual void updateProgress(const CProgressMessage& message) = 0;
};

class ToolWorker {
 public:
  ToolWorker() = default;
  // Final classes call stopAndWait() in their own destructors (the job thread runs their code);
  // this one only waits for a thread that is still there.
  virtual ~ToolWorker();
  ToolWorker(const ToolWorker&) = delete;
  ToolWorker& operator=(const ToolWorker&) = delete;

  void setDelegateObj(IToolWorkerDelegate* delegate) { m_pDelegate = delegate; }
  IToolWorkerDelegate* delegateObj() const { return m_pDelegate; }
  // Where progress goes to reach the main thread. Without a poster the delegate is called on the
  // job thread (tests and command-line tools).
  void setMainThreadPoster(IMainThreadPoster* poster) { m_pPoster = poster; }

  // Runs the job on a new thread and returns at once. A worker runs one job: a second start, or a
  // start after stop, does nothing.
  void start();
  // Raises the cancel flag that the tools' page loops and MuPDF runs look at and returns at once,
  // never waiting for the job: the item under way stops at its next page, image or output file.
  // From any thread, also on a worker that never started.
  void stop();
  // Returns when the job's thread has ended (at once for a worker that never started). Not from
  // the job thread.
  void wait() { joinThread(); }
  // stop(), then wait().
  void stopAndWait() {
    stop();
    wait();
  }
  // True from start() until the job's last act.
  bool isStarted() const { return _bStarted.load(); }
  bool isCanceled() const { return _bCanceled.load(); }
  // The flag stop() raises: the tools' page loops and MuPDF runs look at it.
  const std::atomic<bool>* cancelFlag() const { return &_bCanceled; }

  void lock() { _locker.lock(); }
  void unlock() { _locker.unlock(); }

  // Per-item variant: {item, value} to the delegate, queued, never awaited.
  void setProgressProgress(unsigned int item, int value);
  // Single-output variant: {0, value}.
  void setProgress(int value);
  // Runs `task` on the main thread (queued) or, without a poster, here and now.
  void postToMain(std::function<void()> task);

 protected:
  // Called by start() on the starting (main) thread before the job thread exists: takes the list.
  virtual void takeList() = 0;
  // The job, on the job thread.
  virtual void run() = 0;
  // Waits for the job thread (for destructors).
  void joinThread();

  // The job is being stopped.
  bool stopRequested() const { return _bCanceled.load(); }

  std::atomic<bool> _bStarted{false};
  std::atomic<bool> _bCanceled{false};  // raised once by stop(), never cleared
  std::mutex _locker;
  IToolWorkerDelegate* m_pDelegate = nullptr;
  IMainThreadPoster* m_pPoster = nullptr;

 private:
  std::thread m_thread;
  std::mutex m_threadMutex;  // guards m_thread
  bool m_bRan = false;       // guarded by m_threadMutex
};

// ---- Output names and passwords ------------------------------------------------------------------

// The file name without its last extension ("report.pdf" -> "report", "a.b.pdf" -> "a.b"); a name
// without a dot, or whose only dot is its first character, is kept whole.
std::string ToolBaseName(const std::string& fileName);

// How a tool names its outputs (the rule below), for PlaceOutput (Common/FileHelper.h).
OutputName ToolOutputName(const std::string& folder, const std::string& base, const std::string& suffix,
                          const std::string& ext, bool counterAfterName);

// The first output path that nothing occupies (not even a dangling link), in `folder`:
//   "<folder>/<base><suffix><ext>", then on a clash, n = 1, 2, ...
//   counterAfterName false: "<folder>/<base><suffix>(n)<ext>"          (report-secured(1).pdf)
//   counterAfterName true:  "<folder>/<base><suffix><ext>(n)<ext>"     (report-rotated.pdf(1).pdf)
// A folder output passes an empty ext ("report-splitted", "report-splitted(1)"). Empty when the
// folder is empty or no free name is found within 100000 tries.
std::string MakeToolOutputPath(const std::string& folder, const std::string& base, const std::string& suffix,
                               const std::string& ext, bool counterAfterName);

// `reason` with the temporary output `staged` (the hidden name in the output folder that a tool
// writes under, file or folder) named as the user will see the output, `shown`: the folder or file
// that the output becomes, and what lies in it.
std::string NameOutputAsShown(std::string reason, const std::string& staged, const std::string& shown);

// Writes a single output that is to be called `path` (a file name with its extension): `write`
// fills a fresh temporary name in the same folder, and the result is put in place under `path` or,
// when that is taken at that moment, the next free "(n)" name, never replacing anything. The final
// path, or empty (nothing left behind) when writing or placing fails, or when `cancel` (may be
// null) was raised by the time the writing ended.
std::string WriteAndPlaceOutput(const std::string& path, const std::function<bool(const std::string& temporary)>& write,
                                const std::atomic<bool>* cancel = nullptr);

// Whether anything (file, folder, link) exists at the path.
bool ToolPathExists(const std::string& path);

// A reason about one of the many inputs of a single-output job: "<file name>: <what>", the name
// made valid text (each byte that is not UTF-8 becomes U+FFFD).
std::string InputReason(const std::string& path, const std::string& what);

// The password a tool opens a record's PDF with: for a record marked encrypted its user password
// when not empty, else its owner password; `skip` is set when it has neither. A record that is not
// encrypted gets the empty password.
std::string ChooseToolPassword(const PDFFileInfo& item, bool& skip);

// ---- The per-item job ----------------------------------------------------------------------------

class CFileToolWorker : public ToolWorker {
 public:
  // The output folder of the job; GetOutputDirectory() (shell/AppHelper.h) when none is set.
  void setOutputFolder(const std::string& folder) { m_strOutputFolder = folder; }
  std::string outputFolder() const;

  // The record the job works on (job thread only; null between items).
  PDFFileInfo* currentFileItem() const { return _currentFileItem; }

 protected:
  void run() override;

  // Before the first item, on the job thread, without the lock (the compress tool builds its
  // filter here).
  virtual void beforeJob() {}
  // How the item's output is named in `folder`, for a source whose name without extension is
  // `base` (ToolOutputName).
  virtual OutputName outputName(const std::string& folder, const std::string& base) = 0;
  // Whether the record's password is chosen (and a locked record without one skipped). The image
  // converter answers false.
  virtual bool usesPassword() const { return true; }
  // The tool's operation on one record, under the lock: true when the output (a file, or a folder
  // that the tool makes) was written at `destination`, a fresh temporary name in the output folder
  // with the output's extension; the job puts it in place. On failure the job removes whatever is
  // at `destination`; the tool sets the record's failure reason.
  virtual bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                           const std::string& password) = 0;
  // After processItem and the state (done or failed), under the lock, before progress 1.
  virtual void afterItem(PDFFileInfo& item, bool done) {}

  PDFFileInfo* _currentFileItem = nullptr;
  int _iCurrentProgress = 0;

 private:
  void takeList() override;
  std::string m_strOutputFolder;
  std::vector<PDFFileInfo*> m_files;  // taken by start()
};

// ---- The single-output job -----------------------------------------------------------------------

class CSingleOutputToolWorker : public ToolWorker {
 public:
  // The output's path: the one planned until the job has written it, then the one written (the
  // next free "(n)" name when the planned one was taken meanwhile). Read it after the job ended.
  virtual const std::string& outputFilePath() const = 0;
  // Why the job failed (after kProgressToolFailed): the input and what is wrong with it, or why the
  // output could not be written; empty when no step said.
  const std::string& failReason() const { return m_strFailReason; }

 protected:
  void run() override;

  // Called by start() on the main thread: takes the items (from the tool's own delegate or
  // options) and returns their count.
  virtual size_t takeItems() = 0;
  // Under the lock: opens the source or starts the output. False ends the job as failed.
  virtual bool prepareOutput() = 0;
  // Under the lock: adds item k (from 0). False ends the job as failed (nothing is written).
  virtual bool addItem(size_t k) = 0;
  // Under the lock: writes the output. False ends the job as failed (nothing left at the output).
  virtual bool writeOutput() = 0;
  // Drops whatever was prepared (cancel or failure), under the lock.
  virtual void discardOutput() = 0;
  // The progress after the last item: 80 (rearrange) or 90.
  virtual int progressCeiling() const { return 90; }

 public:
  // trunc(k / n x ceiling) computed in single precision, as the progress after item k of n.
  static int ItemProgress(size_t k, size_t n, int ceiling);

 protected:
  std::string m_strFailReason;  // set by the steps on the job thread

 private:
  void takeList() override { m_nItems = takeItems(); }
  size_t m_nItems = 0;
};
