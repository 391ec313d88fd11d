// The process's private work folder.
//
// Every work file and work folder of BriskPDF (package folders of the writers, page renders,
// picture crops, decrypted copies) lives inside one folder that only this process can reach: it is
// made with mkdtemp (mode 0700) under the system temporary folder ($TMPDIR, else /tmp) on first
// use and removed with everything in it when the process exits normally, or earlier on request
// (RemoveWorkDir, e.g. when a job is cancelled; the next use makes a fresh folder). Its name
// carries the process id ("BriskPDF-<pid>-XXXXXX"): a folder whose process no longer runs (it was
// killed) is removed by the next start (RemoveStaleWorkDirs). A process that calls
// InstallCleanupOnSignals also removes it, with its temporary outputs, on SIGINT, SIGTERM and SIGHUP.
//
// All paths are UTF-8 and carry no trailing separator. Functions return an empty string when the
// folder or file cannot be made. They are safe to call from several threads.
#pragma once

#include <string>

// Names of the work folders inside the private folder.
inline constexpr const char* kWorkDirTempCreate = "TempCreateDir";      // Excel, Pages, Numbers, Keynote packages
inline constexpr const char* kWorkDirTemp = "BriskPDFTempDir";          // Word and PowerPoint packages
inline constexpr const char* kWorkDirEpub = "EPubDir";                  // EPUB package
inline constexpr const char* kWorkDirTempImage = "BriskPDFTempImage";  // page renders and picture crops

// The private folder of this process, made on first use.
std::string GetWorkDir();

// The named folder inside the private folder (one path component, e.g. kWorkDirEpub), made with
// mode 0700 when it does not exist yet. Empty for an empty name, a name holding '/', "." or "..".
std::string GetWorkSubDir(const std::string& name);

// Makes a new, empty, uniquely named file (O_EXCL, mode 0600) in `folder` (the private folder when
// `folder` is empty) whose name starts with `prefix` and ends with `suffix` (e.g. ".tif"), and
// returns its path. When `fd` is given the file stays open for writing and the caller owns the
// descriptor; otherwise it is closed.
std::string CreateWorkFile(const std::string& prefix, const std::string& suffix,
                           const std::string& folder = std::string(), int* fd = nullptr);

// Whether the private folder's file system has no room now: a work file of 64 KiB cannot be
// written there (no space or quota left). Asked after a work file failed, to tell a full work
// folder from other faults. The probe file is removed.
bool WorkDirIsFull();

// Removes the private folder with everything in it. The next GetWorkDir makes a new folder.
void RemoveWorkDir();

// Removes the work folders, in the system temporary folder, of this user's processes that no longer
// run. Called at start by the application and the developer tools.
void RemoveStaleWorkDirs();

// The start of the temporary names a process gives its outputs in the user's folders
// (".brisk-<pid>-"); see Common/FileHelper.h.
std::string OutputTempPrefix(long pid);
// Remembers a folder in which this process makes temporary outputs, so that the signal clean-up
// can find them.
void NoteOutputTempFolder(const std::string& folder);
// Removes this process's temporary outputs from every folder noted so far.
void RemoveOwnOutputTemps();

// Removes, in `folder`, the temporary outputs of this user's processes that no longer run (what a
// killed process left behind). Harmless on a missing folder.
void RemoveStaleOutputTemps(const std::string& folder);

// True once a signal has begun ending the process: no new work folder or temporary output is made.
bool IsClosingDown();

// Held by a job while it makes one file among its temporary outputs (a page of a split, an image
// of an extraction, a whole output): the signal clean-up waits until every open scope has ended
// before it removes anything, and a scope begun after the clean-up started is not open (open()
// false: the job makes no file and stops). So nothing is written after the clean-up.
class COutputWriteScope {
 public:
  COutputWriteScope();
  ~COutputWriteScope();
  COutputWriteScope(const COutputWriteScope&) = delete;
  COutputWriteScope& operator=(const COutputWriteScope&) = delete;
  bool open() const { return m_bOpen; }

 private:
  bool m_bOpen = false;
};

// The reason of a file that a job stopped because the process is ending on a signal.
inline constexpr const char* kClosingDownReason = "the program is closing";
// The reason of a file whose job was cancelled while the file was under way.
inline constexpr const char* kCancelledReason = "cancelled";

// Whether a process with this id exists (of any user).
bool IsProcessRunning(long pid);

// Makes SIGINT, SIGTERM and SIGHUP end the process only after its temporary outputs and its work
// folder are removed: the signals are blocked in the calling thread (and so in every thread it
// starts later) and taken by a watcher thread, which cleans up and then ends the process by the
// same signal. Call once, at the start of main, before any other thread exists. Processes forked
// later get the signals unblocked again. A file-size limit (SIGXFSZ) no longer ends the process: the
// write fails and the file with it (CatchFileSizeLimit, Common/FileHelper.h).
void InstallCleanupOnSignals();
