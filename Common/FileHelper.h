// Whole-file writers and the file-system operations that build and pack output packages.
//
// Every function takes its paths either as wide text (converted to UTF-8 with WStringToLocaleMbs)
// or as UTF-8 narrow text. All work in-process, never change the working directory, never throw,
// and report real success or failure. Writers that create or replace a file write it under a
// temporary name in the same folder and rename it into place only when it is complete, so a
// failure (unwritable folder, full disk) never leaves a half-written file under the final name and
// leaves an existing file there unchanged.
#pragma once

#include <atomic>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Writes `text` as UTF-8 without a byte-order mark. Returns false, creating nothing, for empty
// text, for text with a character that has no UTF-8 form, or when writing fails.
bool WriteUtf8File(const std::wstring& path, const std::wstring& text);
bool WriteUtf8File(const std::string& path, const std::wstring& text);

// Writes the bytes as they are. Returns false, creating nothing, for empty bytes or on failure.
bool WriteStringFile(const std::wstring& path, const std::string& bytes);
bool WriteStringFile(const std::string& path, const std::string& bytes);

// Writes strings[first] .. strings[last - 1] (bounded by the vector), in order, with nothing
// between them; a range that selects nothing gives an empty file. Returns false, creating nothing,
// for an empty vector or when writing fails.
bool WriteStringsFile(const std::wstring& path, const std::vector<std::string>& strings, int first, int last);
bool WriteStringsFile(const std::string& path, const std::vector<std::string>& strings, int first, int last);

// Appends the byte-order mark EF BB BF and then `text` as UTF-8 (characters without a UTF-8 form
// become U+FFFD) to the file, creating it when missing. Returns false when the file cannot be
// opened or written; a failed write leaves the file as long as it was before.
bool AppendUtf8FileWithBom(const std::wstring& path, const std::wstring& text);
bool AppendUtf8FileWithBom(const std::string& path, const std::wstring& text);

// Writes `count` bytes (0 gives an empty file). Returns false when writing fails or when `data`
// is null with a non-zero count.
bool WriteBytesFile(const std::wstring& path, const void* data, size_t count);
bool WriteBytesFile(const std::string& path, const void* data, size_t count);

// Writes all `count` bytes to the descriptor, retrying after interruptions; false on an error.
bool WriteAll(int fd, const char* data, size_t count);

// Writes all `count` bytes to the stream; false on an error.
bool WriteAll(FILE* file, const void* data, size_t count);

// Flushes and closes a stream that was written to; false when either fails (the stream is closed
// either way).
bool CloseWrittenFile(FILE* file);

// Writes that fail for lack of room (no space or quota left) are noted for the calling thread with
// the file system they went to, by WriteAll, CloseWrittenFile and the whole-file writers above:
// a job that fails after a writer gave up can tell a full work folder from other faults even when
// the writer has already removed what it had written. ClearNoRoomNote starts afresh (at each file);
// NoRoomNotedIn says whether such a write went to the file system that holds `folder`.
// Writes refused because the file would grow too large (EFBIG: beyond what the file system or the
// process's file-size limit allows) are noted the same way, and, for writes made by any library,
// counted by the SIGXFSZ handler of CatchFileSizeLimit; TooLargeNoted says whether such a write
// was refused since the calling thread's last ClearNoRoomNote.
void NoteWriteFailure(int fd);
// The same for a write that a library made into the file at `path` (the file system of its folder),
// with errno as the library gave it.
void NoteWriteFailureAt(const std::string& path);
void ClearNoRoomNote();
bool NoRoomNotedIn(const std::string& folder);
bool TooLargeNoted();

// Makes a write that would take a file beyond the process's file-size limit (ulimit -f) fail with
// EFBIG, counted for TooLargeNoted, instead of ending the process by SIGXFSZ. Called at start by
// the processes (InstallCleanupOnSignals); a program started later gets the signal's default back.
void CatchFileSizeLimit();

// Writes a file through `fill`, which receives a descriptor open for writing and returns whether
// it wrote everything (it must not close the descriptor). The file is made under a temporary name
// beside `path` (mode 0644 less the umask) and renamed to `path` only when `fill` succeeded and the
// file closed cleanly; otherwise the temporary file is removed and `path` is left as it was.
bool WriteFileThrough(const std::string& path, const std::function<bool(int fd)>& fill);

// Whether something exists at the path (false for an empty path).
bool IsFileExist(const std::wstring& path);
bool IsFileExist(const std::string& path);

// Removes a file. A missing file counts as success; false when it exists and cannot be removed
// (or is a folder), and for an empty path.
bool ShellRemoveFile(const std::wstring& path);
bool ShellRemoveFile(const std::string& path);

// Removes a folder with everything below it (symbolic links are removed, never followed). A
// missing folder counts as success; false when something cannot be removed, and for an empty path.
bool ShellRemoveDir(const std::wstring& path);
bool ShellRemoveDir(const std::string& path);

// Copies the source file's bytes to the destination, replacing a file there. Returns false, with
// the destination untouched, when the source cannot be read or the destination cannot be written.
bool ShellCopyFile(const std::wstring& source, const std::wstring& destination);
bool ShellCopyFile(const std::string& source, const std::string& destination);

// Creates one folder (mode 0755 less the umask; the parent must exist). An existing folder counts
// as success; false when the folder cannot be made or something other than a folder is in the way.
bool ShellMakeDir(const std::wstring& path);
bool ShellMakeDir(const std::string& path);

// Packs everything below `folder` into a ZIP archive at `archive` (an existing file there is
// replaced). Entry names are relative paths with "/" separators and a trailing "/" for folders,
// in ascending byte order of the names, so each folder comes before its content. Top-level
// entries whose names begin with "." are left out with everything below them. Files are deflated,
// or stored when deflating does not make them smaller; every entry carries its modification time.
// Symbolic links to files are packed as the file; links to folders and special files are skipped.
//
// When `firstStoredEntry` is not empty, the top-level file of that name is written first and
// stored uncompressed with no extra field, as EPUB requires of its "mimetype" file; the call fails
// when there is no such file.
//
// The archive is written under a temporary name next to it and renamed into place when complete:
// on failure the result is false, no temporary file remains and the archive path is left as it
// was (nothing there, or the file that was there before).
//
// A job that is stopped meanwhile (JobCancelRaised on the calling thread) stops the writing within a
// moment: the result is false and nothing is left, as on any failure.
bool ShellZipFolder(const std::wstring& folder, const std::wstring& archive, const std::wstring& firstStoredEntry = std::wstring());
bool ShellZipFolder(const std::string& folder, const std::string& archive, const std::string& firstStoredEntry = std::string());

// ---- Stopping a job's file work ----------------------------------------------------------------
//
// A job running on a thread of its own names its cancel flag for that thread with a
// CJobCancelScope; the long file work it does through writers that know nothing of the job (packing
// their package with ShellZipFolder) looks at the flag and gives up, leaving nothing, once it is
// raised. Outside a scope nothing is ever cancelled.
class CJobCancelScope {
 public:
  explicit CJobCancelScope(const std::atomic<bool>* flag);
  ~CJobCancelScope();
  CJobCancelScope(const CJobCancelScope&) = delete;
  CJobCancelScope& operator=(const CJobCancelScope&) = delete;

 private:
  const std::atomic<bool>* m_previous;
};

// Whether the cancel flag of the calling thread's job scope is raised.
bool JobCancelRaised();
// That flag (null outside a scope), for work that takes a cancel flag of its own.
const std::atomic<bool>* JobCancelFlag();

// ---- Outputs in the user's folders -------------------------------------------------------------
//
// Every output (file or folder) is made under a temporary name in its destination folder and put
// in place with PlaceOutput, which never replaces anything: a name that is taken at that moment
// (the user saved a file there, a second job chose the same name) moves the output on to the next
// "(n)" name. Temporary names are short hidden names tagged with the process id
// (".brisk-<pid>-<hex>..."), so that the debris of a process that was killed can be recognised and
// removed later (RemoveStaleOutputTemps, Common/WorkDir.h), and so that the process can remove its own on a signal
// (see Common/WorkDir.h). Outputs end with mode 0644 (files) or 0755 (folders) less the umask.

// How an output is named: "<folder>/<stem><ext>", and on a clash "<stem>(n)<ext>", or with
// counterAfterExt "<stem><ext>(n)<ext>". Folders have an empty ext. A name longer than the folder's
// name limit is shortened in its stem (at a character boundary), never in its extension or counter.
struct OutputName {
  std::string folder;  // no trailing "/" needed
  std::string stem;
  std::string ext;
  bool counterAfterExt = false;

  // The path for counter n (0: the plain name). Empty when the folder or the stem is empty.
  std::string Path(int n) const;
};

// The first path of the name that nothing occupies now (not even a dangling link); empty when none
// is found within 100000 tries. What an output is expected to be called; PlaceOutput decides.
std::string FirstFreeOutputPath(const OutputName& name);

// A fresh temporary path in `folder` for an output being made (nothing is created): the hidden,
// process-tagged name ends with `ext` (e.g. ".docx"; at most 32 bytes are kept). Empty for an
// empty folder.
std::string MakeOutputTempPath(const std::string& folder, const std::string& ext = std::string());

// Creates a new, empty file at a fresh temporary path in `folder` (O_EXCL, mode 0644 less the
// umask) and returns its path and open descriptor; -1 and an empty path when it cannot be made.
int CreateOutputTempFile(const std::string& folder, const std::string& ext, std::string& path);

// Creates a new, empty folder at a fresh temporary path in `folder` (mode 0755 less the umask).
// Empty when it cannot be made.
std::string CreateOutputTempFolder(const std::string& folder);

// Renames `from` (a file or folder) to `to` unless something is at `to`, after giving it the output
// mode (0644 / 0755 less the umask). Uses renameat2(RENAME_NOREPLACE); where the file system lacks
// it, a file is hard-linked and unlinked, a folder renamed only while the name is free. False with
// errno EEXIST when the name is taken; `from` is left as it was on any failure.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Puts the finished output at `from` in place under the first name of `name` that is free at that
// moment, and returns the final path. On failure (no free name, the move fails) `from` is removed,
// file or folder, and the result is empty.
std::string PlaceOutput(const std::string& from, const OutputName& name);

// Whether this process can create files in `folder` (an existing, searchable, writable folder):
// checked before converting, so that a read-only folder fails at once. `reason` says why not (the
// program is closing when a signal has begun ending it).
bool CheckOutputFolder(const std::string& folder, std::string& reason);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const std::string& text);

// Why an input file cannot be opened at all, when that is so: its name is not UTF-8 text, it no
// longer exists, it is a folder, or this process may not read it. Empty when the file is there and
// readable (a file that still fails is then judged by its content).
std::string InputFileFault(const std::string& path);

// The reason a file fails when a work file (a picture, a part of a package) cannot be written to the
// private work folder.
inline constexpr const char* kWorkFolderFullReason = "the work folder is full";

// The reason a file fails when a file it writes (a work file or the output) would grow beyond what
// the file system or the process's file-size limit allows (TooLargeNoted).
inline constexpr const char* kFileTooLargeReason = "the file is too large for this file system";

// The reason a file fails when writes into the output folder `folder` found no room left there.
std::string OutputFolderFullReason(const std::string& folder);

// The reason a file fails when the cause lies outside it, whatever the step that failed made of it:
// the program is closing on a signal (kClosingDownReason); or, unless the job was cancelled, a write
// was refused for its size (kFileTooLargeReason), a write found the file system of `workFolder`
// full (kWorkFolderFullReason; not looked at when empty) or that of the output folder
// `outputFolder` (OutputFolderFullReason). Empty when none of these holds and the step's own reason
// stands. Writes are judged as noted since the calling thread's last ClearNoRoomNote.
std::string OutsideFailureReason(const std::string& outputFolder, const std::string& workFolder, bool cancelled);

// The process's file-creation mask, read without changing it.
unsigned CurrentUmask();
