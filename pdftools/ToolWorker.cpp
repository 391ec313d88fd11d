#include "pdftools/ToolWorker.h"

#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "shell/AppHelper.h"
#include "job/PDFFileInfo.h"
#include "pdftools/PdfPageDocument.h"

namespace {

void PauseBetweenItems() { std::this_thread::sleep_for(std::chrono::microseconds(1)); }

// The folder that holds `path`.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Puts a finished output in place, unless a signal's clean-up has begun (which removes it then): a
// folder of pages is never moved under its final name while the clean-up empties it.
std::string PlaceFinishedOutput(const std::string& staged, const OutputName& name, std::string& reason) {
  const COutputWriteScope scope;
  if (!scope.open()) {
    reason = kClosingDownReason;
    return std::string();
  }
  const std::string placed = PlaceOutput(staged, name);
  if (placed.empty()) reason = "the output could not be put in place in " + name.folder;
  return placed;
}
}  // namespace

// ---- ToolWorker ------------------------------------------------------------------------------------

ToolWorker::~ToolWorker() { joinThread(); }

void ToolWorker::start() {
  std::lock_guard<std::mutex> guard(m_threadMutex);
  if (m_bRan) return;
  m_bRan = true;
  takeList();
  // Set before the thread exists, so that a stop() right after start() waits for it.
  _bStarted = true;
  m_thread = std::thread([this] {
    run();
    _bStarted = false;
  });
}

void ToolWorker::stop() { _bCanceled.store(true); }

void ToolWorker::joinThread() {
  std::lock_guard<std::mutex> guard(m_threadMutex);
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void ToolWorker::postToMain(std::function<void()> task) {
  if (m_pPoster)
    m_pPoster->post(std::move(task));
  else if (task)
    task();
}

void ToolWorker::setProgressProgress(unsigned int item, int value) {
  IToolWorkerDelegate* delegate = m_pDelegate;
  if (!delegate) return;
  const CProgressMessage message{item, value};
  postToMain([delegate, message] { delegate->updateProgress(message); });
}

void ToolWorker::setProgress(int value) { setProgressProgress(0, value); }

// ---- Names and passwords ---------------------------------------------------------------------------

std::string ToolBaseName(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return fileName;
  return fileName.substr(0, dot);
}

bool ToolPathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::string InputReason(const std::string& path, const std::string& what) {
  const size_t slash = path.rfind('/');
  std::wstring name;
  LocaleMbsToWString(slash == std::string::npos ? path : path.substr(slash + 1), name);
  return WStringToUtf8Lossy(name) + ": " + what;
}

OutputName ToolOutputName(const std::string& folder, const std::string& base, const std::string& suffix,
                          const std::string& ext, bool counterAfterName) {
  OutputName name;
  name.folder = folder;
  name.stem = base + suffix;
  name.ext = ext;
  name.counterAfterExt = counterAfterName;
  return name;
}

std::string MakeToolOutputPath(const std::string& folder, const std::string& base, const std::string& suffix,
                               const std::string& ext, bool counterAfterName) {
  return FirstFreeOutputPath(ToolOutputName(folder, base, suffix, ext, counterAfterName));
}

std::string NameOutputAsShown(std::string reason, const std::string& staged, const std::string& shown) {
  if (staged.empty()) return reason;
  for (size_t at = reason.find(staged); at != std::string::npos; at = reason.find(staged, at)) {
    // Only the whole name, or a path below it: never the start of a longer name.
    const size_t end = at + staged.size();
    const unsigned char next = end < reason.size() ? static_cast<unsigned char>(reason[end]) : '/';
    if (next != '/' && (std::isalnum(next) || next == '.' || next == '-' || next == '_')) {
      at = end;
      continue;
    }
    reason.replace(at, staged.size(), shown);
    at += shown.size();
  }
  return reason;
}

std::string WriteAndPlaceOutput(const std::string& path, const std::function<bool(const std::string&)>& write,
                                const std::atomic<bool>* cancel) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 >= path.size() || !write) return std::string();
  OutputName name;
  name.folder = slash == 0 ? "/" : path.substr(0, slash);
  name.stem = path.substr(slash + 1);
  const size_t dot = name.stem.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    name.ext = name.stem.substr(dot);
    name.stem.erase(dot);
  }
  const std::string staged = MakeOutputTempPath(name.folder, name.ext);
  if (staged.empty()) return std::string();
  bool written = false;
  try {
    written = write(staged) && ToolPathExists(staged);
  } catch (const std::exception&) {
    written = false;
  }
  // Stopped while it was written: it never gets its name.
  if (cancel && cancel->load()) written = false;
  std::string reason;
  const std::string placed = written ? PlaceFinishedOutput(staged, name, reason) : std::string();
  if (placed.empty()) ShellRemoveDir(staged);
  return placed;
}

std::string ChooseToolPassword(const PDFFileInfo& item, bool& skip) {
  skip = false;
  if (!item.encrypted()) return std::string();
  if (!item.userPassword().empty()) return item.userPassword();
  if (!item.ownerPassword().empty()) return item.ownerPassword();
  skip = true;
  return std::string();
}

// ---- The per-item job ----------------------------------------------------------------------------

std::string CFileToolWorker::outputFolder() const {
  return m_strOutputFolder.empty() ? GetOutputDirectory() : m_strOutputFolder;
}

void CFileToolWorker::takeList() {
  m_files = m_pDelegate ? m_pDelegate->getFileList() : std::vector<PDFFileInfo*>();
}

void CFileToolWorker::run() {
  const std::vector<PDFFileInfo*> files = m_files;
  beforeJob();
  if (isCanceled()) return;  // cancelled before the first item: no message at all
  PauseBetweenItems();

  std::set<std::string> cleanedFolders;
  for (PDFFileInfo* item : files) {
    if (!item) continue;
    const unsigned int index = item->index();
    const std::string source = item->filePathName();
    bool skip = false;
    const std::string password = usesPassword() ? ChooseToolPassword(*item, skip) : std::string();
    if (skip) {
      item->setStateIndex(kStateSkipped);
      item->setFailReason("the file needs a password");
      setProgressProgress(index, kProgressFileSkipped);
      continue;
    }
    const std::string folder = outputFolder();
    if (cleanedFolders.insert(folder).second) RemoveStaleOutputTemps(folder);
    const OutputName name = outputName(folder, ToolBaseName(item->fileName()));
    const std::string destination = FirstFreeOutputPath(name);

    std::unique_lock<std::mutex> lock(_locker);
    if (stopRequested()) {
      lock.unlock();
      setProgressProgress(0, kProgressJobEnded);
      return;
    }
    item->setStateIndex(kStateConverting);
    setProgressProgress(index, kProgressFileStarted);
    _currentFileItem = item;
    _iCurrentProgress = 0;

    bool ok = false;
    std::string reason;
    std::string placed;
    ClearNoRoomNote();
    if (!IsValidUtf8(source)) {
      reason = InputFileFault(source);  // the name is not text: said before any work is done
    } else if (!CheckOutputFolder(folder, reason)) {
      // reason says why, before any work is done
    } else if (destination.empty()) {
      reason = "no output folder, or no free output name in it";
    } else {
      const std::string staged = MakeOutputTempPath(folder, name.ext);
      try {
        ok = processItem(*item, source, staged, password);
      } catch (const std::exception& e) {
        reason = std::string("the tool stopped: ") + e.what();
        ok = false;
      }
      // The reasons name the output the user will see, never its hidden temporary name.
      reason = NameOutputAsShown(reason, staged, destination);
      item->setFailReason(NameOutputAsShown(item->failReason(), staged, destination));
      // Stopped while the item was under way: whatever the tool made of it goes.
      if (stopRequested()) {
        ok = false;
        reason = kCancelledReason;
      }
      if (ok && ToolPathExists(staged)) placed = PlaceFinishedOutput(staged, name, reason);
      if (placed.empty()) ShellRemoveDir(staged);  // file or folder
    }
    if (!placed.empty()) {
      item->setDestFilePathName(placed);
      item->setStateIndex(kStateDone);
      // What the tool left out of the file's page tree, and why.
      if (usesPassword()) item->setNote(PdfPageTreeNote(source, password));
      afterItem(*item, true);
    } else {
      item->setStateIndex(kStateFailed);
      // A signal ending the program, a write refused for its size or a full output folder failed
      // the file, whatever the tool made of it.
      const std::string outside = OutsideFailureReason(folder, std::string(), stopRequested());
      if (!outside.empty()) reason = outside;
      if (reason.empty() && item->failReason().empty()) reason = "the output could not be written";
      if (!reason.empty()) item->setFailReason(reason);
      afterItem(*item, false);
    }
    _currentFileItem = nullptr;
    setProgressProgress(index, kProgressFileSkipped);
    lock.unlock();
    PauseBetweenItems();
  }
  setProgressProgress(0, kProgressJobEnded);
}

// ---- The single-output job -----------------------------------------------------------------------

int CSingleOutputToolWorker::ItemProgress(size_t k, size_t n, int ceiling) {
  if (n == 0) return ceiling;
  const volatile float quotient = static_cast<float>(k) / static_cast<float>(n);
  const volatile float value = quotient * static_cast<float>(ceiling);
  return static_cast<int>(value);
}

namespace {
// Held by the single-output job under way, from its first step to its last.
std::timed_mutex g_singleOutputJob;
}  // namespace

void CSingleOutputToolWorker::run() {
  // One at a time: a job stopped a moment ago may still be dropping its document.
  std::unique_lock<std::timed_mutex> alone(g_singleOutputJob, std::defer_lock);
  while (!alone.try_lock_for(std::chrono::milliseconds(20))) {
    if (stopRequested()) {
      m_strFailReason = kCancelledReason;
      return;
    }
  }
  const size_t n = m_nItems;
  ClearNoRoomNote();
  // A step that failed because the job was being stopped: the job ends as cancelled, with nothing
  // written and no end message.
  auto cancelled = [this] {
    if (!stopRequested()) return false;
    m_strFailReason = kCancelledReason;
    discardOutput();
    return true;
  };
  // A signal ending the program, a write refused for its size or a full output folder fails the job
  // with that reason, whatever the step made of it.
  auto fail = [this, &cancelled] {
    const std::string outside = OutsideFailureReason(FolderOf(outputFilePath()), std::string(), stopRequested());
    if (!outside.empty())
      m_strFailReason = outside;
    else if (cancelled())
      return;
    discardOutput();
    setProgress(kProgressToolFailed);
  };
  {
    std::lock_guard<std::mutex> lock(_locker);
    if (stopRequested()) {
      m_strFailReason = kCancelledReason;  // nothing prepared yet
      return;
    }
    bool prepared = false;
    try {
      prepared = prepareOutput();
    } catch (const std::exception&) {
      prepared = false;
    }
    if (!prepared) {
      fail();
      return;
    }
  }
  PauseBetweenItems();
  for (size_t k = 0; k < n; ++k) {
    {
      std::lock_guard<std::mutex> lock(_locker);
      if (stopRequested()) break;
      bool added = false;
      try {
        added = addItem(k);
      } catch (const std::exception&) {
        added = false;
      }
      if (!added) {
        fail();
        return;
      }
      setProgress(ItemProgress(k + 1, n, progressCeiling()));
    }
    PauseBetweenItems();
  }
  std::lock_guard<std::mutex> lock(_locker);
  if (cancelled()) return;
  bool written = false;
  try {
    written = writeOutput();
  } catch (const std::exception&) {
    written = false;
  }
  if (!written) {
    fail();
    return;
  }
  setProgress(kProgressJobEnded);
}
