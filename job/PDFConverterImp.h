// The conversion job: converts the converter screen's list of files, one after the other, on a
// thread of its own, and reports progress to the screen.
//
// For every record the job chooses the password, names the output in the output folder ("name.docx",
// else "name(1).docx", ...), opens the PDF in its one reader, starts the writer of the record's output
// kind, has the reader turn each selected page into a page model and hands it to the writer (page k
// of the selection is the writer's page k; the page model keeps its number in the PDF, so that
// bookmarks and links name real pages), and finishes the writer. The record ends in state 6 (done)
// only when the writer reported success and the output exists; otherwise in state 7 with a reason,
// or in state 3 when it needs a password that it does not have.
//
// Outputs appear only when complete: every writer makes its output (package, document, folder of page
// images) under a short temporary name in the output folder, and the job puts it in place with a
// rename that never replaces anything: when the expected name was taken meanwhile (the user saved a
// file there, another job chose it) the output takes the next free "(n)" name. A failed or cancelled
// file leaves nothing behind. A file that is not a readable PDF with at least one page, whose name is
// not UTF-8 text, or whose output folder cannot be written fails at once with its reason.
//
// Threads. `start`, `cancel` and `stop` are called on the screen's (main) thread; everything else
// runs on the job thread. The job's lock guards the cancel flag and is held around each page's
// capture and each page's write (the reader's capture state is process-wide). `cancel` only raises
// the cancel flag, which aborts MuPDF's run of the page in hand within a moment, stops the writing
// of the output package (the job names it as its thread's CJobCancelScope, Common/FileHelper.h) and
// keeps the output from being put in place; the window's thread never waits for the job: the
// screen keeps the job until its thread has ended (isStarted false). `stop` cancels, then sets the
// flag under the lock and waits for the job thread to end, so it is safe at any moment, also right
// after `start` (for destructors and tools). Progress messages are posted to the main thread and
// never awaited.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"
#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "RtfLib/RTFConvert/RTFWriter.h"
#include "epub/HtmlWriter.h"
#include "iwork/keynote/KeynoteWriter.h"
#include "iwork/numbers/NumbersWriter.h"
#include "iwork/pages/PagesWriter.h"
#include "job/ConverterServices.h"
#include "job/PDFFileInfo.h"
#include "xlsx/XlsxGenerator.h"
#include "xlsx/XlsxWriter.h"
#include "pptx/PptxWriter.h"

class CMuInterface;
namespace nsPDFData {
class CTextPage;
}

// Bounds of the page-image resolution (dots per inch; a page renders at dpi / 72 pixels per point).
// The renderer also caps the pixel count of a page (reader/PageImageRenderer.h).
inline constexpr int kMinImageDpi = 1;
inline constexpr int kMaxImageDpi = 1200;

// Points of a conversion at which the job looks at the cancel flag.
enum class EJobCheckpoint {
  BeforeCapture,  // before page k is captured
  BeforeWrite,    // after page k was captured, before it is written
  BeforeFinish,   // after the last page, before the writer finishes
  BeforePlace,    // the output is written under its temporary name, before it is put in place
  AfterFile,      // after a file's end message (value 100)
};

class PDFConverterImp {
 public:
  PDFConverterImp();
  // Stops a job that is still running and waits for its thread.
  ~PDFConverterImp();
  PDFConverterImp(const PDFConverterImp&) = delete;
  PDFConverterImp& operator=(const PDFConverterImp&) = delete;

  // Takes the delegate's file list and runs the job on a new thread; returns at once. Does nothing
  // while the job's thread exists. A stopped job ends at once when started again.
  void start();
  // Raises the cancel flag and returns at once, never waiting for the job: the page in hand, the
  // writing of the output package and the putting in place of the output look at it, so the file
  // in hand ends within a moment in state 7 with the reason "cancelled" (kCancelledReason) and
  // leaves nothing, and the job ends as after `stop`. From any thread; for the window's thread.
  void cancel();
  // Cancels the job and returns when its thread has ended. The file in hand ends in state 7 without
  // output; the files after it keep their states; the end message is still sent unless the job had
  // not begun yet. Safe at any time and from any thread but the job's own, where it only cancels.
  void stop();
  // True from `start` until the job thread is done.
  bool isStarted() const { return _bStarted.load(); }
  // Whether `stop` was called.
  bool isCanceled();

  IConverterDelegate* delegateObj() const { return m_pDelegate; }
  void setDelegateObj(IConverterDelegate* delegate) { m_pDelegate = delegate; }
  // Where progress messages go to reach the main thread. Without a poster the delegate is called on
  // the job thread, under the job's lock: such a delegate must not call `stop`.
  void setMainThreadPoster(IMainThreadPoster* poster) { m_pPoster = poster; }
  // The folder that holds "Resource/" (FindResourcesFolder by default).
  void setResourcesFolder(const std::string& folder) { mCurrentDir = folder; }
  const std::string& resourcesFolder() const { return mCurrentDir; }

  // Called on the job thread, holding no lock, just before the job looks at the cancel flag: the
  // record in hand, the page position k (from 0; -1 outside the page loop) and the point. Lets a
  // tool or a test act at an exact point of a conversion.
  using CheckpointFunc = std::function<void(const PDFFileInfo& record, int position, EJobCheckpoint point)>;
  void setCheckpointHook(CheckpointFunc hook) { m_checkpoint = std::move(hook); }

  // ---- the job's steps (job thread) ----------------------------------------------------------------
  void run();
  // Converts one file. `destination` may change for the page-image folder when its name was taken
  // while the file was converted. True when the writer finished and reported success.
  bool convertPDF(const std::string& source, std::string& destination, const std::string& password,
                  PDFFileInfo* record);
  void setProgress(unsigned int item, int value);
  void lock() { _locker.lock(); }
  void unlock() { _locker.unlock(); }

  // Page progress P(a) for n selected pages: trunc(a / 2n x 90 + 5) in single precision.
  static int PageProgress(int a, int n);
  // The first free output path: "<folder>/<base><ext>", else "<folder>/<base>(1)<ext>", ... where
  // base is the file name without its extension and ext the output kind's (none for page images).
  // Empty when the folder is empty or no free name is found.
  static std::string MakeDestinationPath(const std::string& folder, const std::string& fileName, int destType);
  // How the output of a file is named (the names MakeDestinationPath tries).
  static OutputName DestinationName(const std::string& folder, const std::string& fileName, int destType);

 private:
  std::atomic<bool> _bStarted{false};
  bool _bCanceled = false;  // guarded by _locker
  std::atomic<bool> m_cancelFlag{false};  // raised by stop before it takes the lock; seen by MuPDF runs
  std::mutex _locker;
  // Under the lock: the job is being stopped. The raised flag counts too, so that a job thread that
  // takes the lock again at once after each page still ends while stop() waits for the lock.
  bool stopRequested() const { return _bCanceled || m_cancelFlag.load(); }
  CMuInterface* m_pMuInterface = nullptr;
  std::string mCurrentDir;
  CDocxWriter docxCreater;
  std::unique_ptr<CXlsxAndCsvFileConvert> xlsxCreater;  // Excel from ruling-line tables: one per file
  XlsxGenerator xlsxCreaterOld;                          // Excel from the position of the data
  CPptxWriter pptxCreater;
  CRTFWriter rtfWriter;
  CHtmlWriter htmlWriter;
  CPagesWriter pagesWriter;
  CNumbersWriter numbersWriter;
  CKeynoteWriter keynoteWriter;
  IConverterDelegate* m_pDelegate = nullptr;
  IMainThreadPoster* m_pPoster = nullptr;
  CheckpointFunc m_checkpoint;

  std::vector<PDFFileInfo*> m_files;  // taken by start
  std::thread m_thread;
  std::mutex m_threadMutex;  // guards m_thread

  // State of the file in hand.
  std::string m_strImageFolder;  // hidden folder receiving the page images
  std::string m_strStaged;       // the output under its temporary name (file or image folder)
  std::string m_strReason;       // why the file failed
  std::string m_strNote;         // what the reader left out of the file's page tree (see PDFFileInfo::note)

  bool canceled();
  void checkpoint(const PDFFileInfo& record, int position, EJobCheckpoint point);
  bool startWriter(PDFFileInfo* record, const std::string& destination, int pageCount);
  bool writePage(PDFFileInfo* record, nsPDFData::CTextPage* page, int position);
  // Finishes the writer: its output is written under the temporary name.
  bool finishPackage(PDFFileInfo* record, const std::string& destination);
  // Puts the finished output in place unless the job was stopped; `destination` becomes the name
  // it took.
  bool placeOutput(PDFFileInfo* record, std::string& destination);
  // After a writer failed: when the work folder has no room left, that is the file's reason (the
  // writers keep their parts and pictures there and cannot tell it from other faults).
  void blameFullWorkFolder();
  // Leaves nothing of a failed or cancelled file: the image folder and the writer's work folder.
  void discardOutput(int destType);
  bool exportPageImage(const PDFFileInfo* record, nsPDFData::CTextPage* page, int position);
};

// Removes the page links of the page model (words and pictures) whose target page is not one of
// `selected`: they would lead nowhere in the output.
void DropLinksOutsideSelection(nsPDFData::CTextPage* page, const std::set<int>& selected);
