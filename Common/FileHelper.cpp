#include "Common/FileHelper.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

namespace {

std::string PathToUtf8(const std::wstring& path) {
  std::string out;
  WStringToLocaleMbs(path, out);
  return out;
}

// Reads up to `count` bytes, retrying on interruption: the byte count, 0 at the end, -1 on error.
ssize_t ReadSome(int fd, char* data, size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// A hard-to-guess 64-bit value for temporary names (O_EXCL guarantees uniqueness; this only makes
// collisions rare).
uint64_t NextNameSeed() {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= static_cast<uint64_t>(::getpid()) << 32;
  x += 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1);
  // splitmix64 finaliser
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new, empty temporary file in the folder of `path` (hidden, so that a folder being
// packed at the same time leaves it out). Returns its descriptor, or -1.
int CreateTempNextTo(const std::string& path, std::string& tempPath) {
  return CreateOutputTempFile(FolderOf(path), ".tmp", tempPath);
}

mode_t OutputMode(bool folder) { return static_cast<mode_t>((folder ? 0755u : 0644u) & ~CurrentUmask()); }

// The longest file name the folder takes.
size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 && limit < 4096 ? static_cast<size_t>(limit) : 255;
}

// `text` cut to at most `bytes` bytes, without splitting a UTF-8 sequence.
std::string CutAtCharacter(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Writes a file through `fill(fd)` under a temporary name and renames it to `path` when filling
// and closing succeeded; otherwise removes the temporary file and leaves `path` as it was.
template <class Fill>
bool ReplaceFile(const std::string& path, Fill&& fill) {
  if (path.empty()) return false;
  std::string tempPath;
  const int fd = CreateTempNextTo(path, tempPath);
  if (fd < 0) return false;
  bool ok = fill(fd);
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tempPath.c_str());
  return ok;
}

// ---- ZIP packing -----------------------------------------------------------------------------

constexpr int kDeflateLevel = 6;

struct ZipItem {
  std::string name;      // entry name, "/" separated, folders with a trailing "/"
  std::string fullPath;  // where the content is read from
  bool isFolder = false;
  time_t mtime = 0;
};

// Collects the entries below `folder`/`relative` (relative is "" or ends with "/"). Returns false
// when a folder cannot be listed or an entry cannot be examined.
bool CollectZipItems(const std::string& folder, const std::string& relative, std::vector<ZipItem>& items) {
  const std::string base = folder + "/" + relative;
  std::error_code ec;
  std::filesystem::directory_iterator it(base, ec);
  if (ec) return false;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    if (relative.empty() && !name.empty() && name[0] == '.') continue;  // hidden top-level entry
    const std::string full = base + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
      continue;  // a link to a folder (which could loop) or a dangling link
    }
    if (S_ISDIR(st.st_mode)) {
      items.push_back({relative + name + "/", full, true, st.st_mtime});
      if (!CollectZipItems(folder, relative + name + "/", items)) return false;
    } else if (S_ISREG(st.st_mode)) {
      items.push_back({relative + name, full, false, st.st_mtime});
    }
  }
  return !ec;
}

// Whether raw deflate at the archive's level makes the file smaller. Returns false when the file
// cannot be read.
bool DeflatesSmaller(const std::string& path, bool& smaller) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  z_stream zs{};
  if (deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ::close(fd);
    return false;
  }
  std::vector<char> in(1 << 16), out(1 << 16);
  bool ok = true;
  for (;;) {
    const ssize_t n = JobCancelRaised() ? -1 : ReadSome(fd, in.data(), in.size());
    if (n < 0) {
      ok = false;
      break;
    }
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = reinterpret_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(n);
    int ret;
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = static_cast<uInt>(out.size());
      ret = deflate(&zs, flush);
    } while (ret == Z_OK && zs.avail_out == 0);
    if (ret == Z_STREAM_ERROR) {
      ok = false;
      break;
    }
    if (flush == Z_FINISH) break;
  }
  smaller = zs.total_out < zs.total_in;
  deflateEnd(&zs);
  ::close(fd);
  return ok;
}

// A ZIP archive with no entries: only the end-of-central-directory record.
bool WriteEmptyArchive(const std::string& archive) {
  static const char kEmpty[22] = {'P', 'K', 5, 6};
  return ReplaceFile(archive, [](int fd) { return WriteAll(fd, kEmpty, sizeof kEmpty); });
}

bool AddZipItem(zip_t* za, const ZipItem& item, bool storeOnly) {
  zip_int64_t index;
  if (item.isFolder) {
    index = zip_dir_add(za, item.name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return false;
    if (zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(S_IFDIR | 0755) << 16) != 0) {
      return false;
    }
  } else {
    bool smaller = false;
    if (!storeOnly && !DeflatesSmaller(item.fullPath, smaller)) return false;
    zip_source_t* source = zip_source_file(za, item.fullPath.c_str(), 0, -1);
    if (source == nullptr) return false;
    index = zip_file_add(za, item.name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    const bool deflate = !storeOnly && smaller;
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 deflate ? kDeflateLevel : 0) != 0) {
      return false;
    }
  }
  return zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), item.mtime, 0) == 0;
}

}  // namespace

namespace {
// The file system that a write of this thread found full, when one did since the last clear.
thread_local bool t_noRoomNoted = false;
thread_local dev_t t_noRoomDevice = 0;
// Whether a write of this thread was refused as too large since the last clear, and the count of
// refusals of the process (SIGXFSZ) at that clear.
thread_local bool t_tooLargeNoted = false;
thread_local unsigned t_tooLargeSignalsAtClear = 0;
std::atomic<unsigned> g_tooLargeSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in a signal handler");

void CountTooLargeWrite(int) { g_tooLargeSignals.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

void NoteWriteFailure(int fd) {
  if (errno == EFBIG) {
    t_tooLargeNoted = true;
    return;
  }
  if (errno != ENOSPC && errno != EDQUOT) return;
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return;
  t_noRoomNoted = true;
  t_noRoomDevice = st.st_dev;
}

void NoteWriteFailureAt(const std::string& path) {
  if (errno == EFBIG) {
    t_tooLargeNoted = true;
    return;
  }
  if (errno != ENOSPC && errno != EDQUOT) return;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return;
  t_noRoomNoted = true;
  t_noRoomDevice = st.st_dev;
}

void ClearNoRoomNote() {
  t_noRoomNoted = false;
  t_tooLargeNoted = false;
  t_tooLargeSignalsAtClear = g_tooLargeSignals.load();
}

bool TooLargeNoted() { return t_tooLargeNoted || g_tooLargeSignals.load() != t_tooLargeSignalsAtClear; }

void CatchFileSizeLimit() {
  struct sigaction action {};
  action.sa_handler = CountTooLargeWrite;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

bool NoRoomNotedIn(const std::string& folder) {
  struct stat st;
  return t_noRoomNoted && !folder.empty() && ::stat(folder.c_str(), &st) == 0 && st.st_dev == t_noRoomDevice;
}

std::string OutputFolderFullReason(const std::string& folder) { return "the output folder is full: " + folder; }

std::string OutsideFailureReason(const std::string& outputFolder, const std::string& workFolder, bool cancelled) {
  if (IsClosingDown()) return kClosingDownReason;
  if (cancelled) return std::string();
  if (TooLargeNoted()) return kFileTooLargeReason;
  if (!workFolder.empty() && NoRoomNotedIn(workFolder)) return kWorkFolderFullReason;
  if (NoRoomNotedIn(outputFolder)) return OutputFolderFullReason(outputFolder);
  return std::string();
}

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) NoteWriteFailure(fd);
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(FILE* file, const void* data, size_t count) {
  if (count == 0) return true;
  if (std::fwrite(data, 1, count, file) == count) return true;
  NoteWriteFailure(::fileno(file));
  return false;
}

bool CloseWrittenFile(FILE* file) {
  bool ok = std::fflush(file) == 0;
  if (!ok) NoteWriteFailure(::fileno(file));
  return std::fclose(file) == 0 && ok;
}

// ---- Whole-file writers ------------------------------------------------------------------------

bool WriteUtf8File(const std::string& path, const std::wstring& text) {
  if (text.empty()) return false;
  std::string bytes;
  if (!WStringToUtf8(text, bytes)) return false;
  return WriteStringFile(path, bytes);
}

bool WriteStringFile(const std::string& path, const std::string& bytes) {
  if (bytes.empty()) return false;
  return ReplaceFile(path, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

bool WriteStringsFile(const std::string& path, const std::vector<std::string>& strings, int first, int last) {
  if (strings.empty()) return false;
  const size_t begin = first < 0 ? 0 : static_cast<size_t>(first);
  const size_t end = last < 0 ? 0 : std::min(static_cast<size_t>(last), strings.size());
  return ReplaceFile(path, [&](int fd) {
    for (size_t i = begin; i < end; ++i) {
      if (!WriteAll(fd, strings[i].data(), strings[i].size())) return false;
    }
    return true;
  });
}

bool AppendUtf8FileWithBom(const std::string& path, const std::wstring& text) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    const std::string bytes = "\xEF\xBB\xBF" + WStringToUtf8Lossy(text);
    ok = WriteAll(fd, bytes.data(), bytes.size());
    // Cut off a partly written tail so the file is as it was; the result is false either way.
    if (!ok && ::ftruncate(fd, st.st_size) != 0) ok = false;
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool WriteFileThrough(const std::string& path, const std::function<bool(int fd)>& fill) {
  if (!fill) return false;
  return ReplaceFile(path, [&](int fd) { return fill(fd); });
}

bool WriteBytesFile(const std::string& path, const void* data, size_t count) {
  if (data == nullptr && count > 0) return false;
  return ReplaceFile(path, [&](int fd) { return WriteAll(fd, static_cast<const char*>(data), count); });
}

bool IsFileExist(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// ---- File-system operations --------------------------------------------------------------------

bool ShellRemoveFile(const std::string& path) {
  if (path.empty()) return false;
  if (::unlink(path.c_str()) == 0) return true;
  return errno == ENOENT || errno == ENOTDIR;  // nothing there to remove
}

bool ShellRemoveDir(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

bool ShellCopyFile(const std::string& source, const std::string& destination) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    ok = ReplaceFile(destination, [&](int out) {
      std::vector<char> buffer(1 << 16);
      for (;;) {
        const ssize_t n = ReadSome(in, buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return false;
      }
    });
  }
  ::close(in);
  return ok;
}

bool ShellMakeDir(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {
thread_local const std::atomic<bool>* t_jobCancel = nullptr;

// libzip asks while it writes the archive (for every block of every entry): non-zero stops it.
int ZipCancelled(zip_t*, void*) { return JobCancelRaised() ? 1 : 0; }
}  // namespace

CJobCancelScope::CJobCancelScope(const std::atomic<bool>* flag) : m_previous(t_jobCancel) { t_jobCancel = flag; }
CJobCancelScope::~CJobCancelScope() { t_jobCancel = m_previous; }
bool JobCancelRaised() { return t_jobCancel != nullptr && t_jobCancel->load(); }
const std::atomic<bool>* JobCancelFlag() { return t_jobCancel; }

bool ShellZipFolder(const std::string& folder, const std::string& archive, const std::string& firstStoredEntry) {
  if (folder.empty() || archive.empty()) return false;
  std::vector<ZipItem> items;
  if (!CollectZipItems(folder, std::string(), items)) return false;
  // Byte order of the full names keeps each folder before its content and siblings in byte order.
  std::sort(items.begin(), items.end(), [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
  if (!firstStoredEntry.empty()) {
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const ZipItem& item) { return !item.isFolder && item.name == firstStoredEntry; });
    if (it == items.end()) return false;
    std::rotate(items.begin(), it, it + 1);
  }
  if (items.empty()) return WriteEmptyArchive(archive);

  // The archive is built under a short, process-tagged temporary name beside it (libzip adds its
  // own 7 bytes to that name while writing), then renamed to the archive's name.
  std::string temp;
  const int fd = CreateTempNextTo(archive, temp);
  if (fd < 0) return false;
  ::close(fd);
  int error = 0;
  zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  bool ok = za != nullptr;
  if (ok) zip_register_cancel_callback_with_state(za, ZipCancelled, nullptr, nullptr);
  for (size_t i = 0; ok && i < items.size(); ++i) {
    if (JobCancelRaised() || !AddZipItem(za, items[i], i == 0 && !firstStoredEntry.empty())) {
      zip_discard(za);
      za = nullptr;
      ok = false;
    }
  }
  if (ok && zip_close(za) != 0) {
    // A full folder is told from other faults (libzip gives the system's error).
    zip_error_t* error = zip_get_error(za);
    if (zip_error_code_zip(error) != ZIP_ER_CANCELLED && zip_error_system_type(error) == ZIP_ET_SYS) {
      errno = zip_error_code_system(error);
      NoteWriteFailureAt(temp);
    }
    zip_discard(za);
    ok = false;
  }
  // libzip gives the file the umask's default mode; outputs get 0644 at most. A job stopped while
  // the last block was written gets no archive either.
  ok = ok && !JobCancelRaised() && ::chmod(temp.c_str(), OutputMode(false)) == 0 && std::rename(temp.c_str(), archive.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// ---- Outputs in the user's folders -----------------------------------------------------------

namespace {
constexpr int kMaxNameCounter = 100000;
constexpr size_t kMaxTempExt = 32;
}  // namespace

std::string OutputName::Path(int n) const {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || stem.empty()) return std::string();
  const std::string counter = n > 0 ? "(" + std::to_string(n) + ")" : std::string();
  const std::string tail = counterAfterExt && n > 0 ? ext + counter + ext : counter + ext;
  const size_t limit = NameLimit(dir);
  std::string shortStem = stem;
  if (shortStem.size() + tail.size() > limit) shortStem = CutAtCharacter(stem, limit > tail.size() ? limit - tail.size() : 0);
  if (shortStem.empty()) return std::string();
  return (dir == "/" ? std::string("/") : dir + "/") + shortStem + tail;
}

std::string FirstFreeOutputPath(const OutputName& name) {
  for (int n = 0; n <= kMaxNameCounter; ++n) {
    const std::string candidate = name.Path(n);
    if (candidate.empty()) return candidate;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return std::string();
}

std::string MakeOutputTempPath(const std::string& folderIn, const std::string& ext) {
  std::string folder = folderIn;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || IsClosingDown()) return std::string();
  NoteOutputTempFolder(folder);
  char tag[24];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(NextNameSeed()));
  const std::string shortExt = ext.size() > kMaxTempExt || ext.find('/') != std::string::npos ? std::string() : ext;
  return (folder == "/" ? std::string() : folder) + "/" + OutputTempPrefix(::getpid()) + tag + shortExt;
}

int CreateOutputTempFile(const std::string& folder, const std::string& ext, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = MakeOutputTempPath(folder, ext);
    if (path.empty()) break;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  path.clear();
  return -1;
}

std::string CreateOutputTempFolder(const std::string& folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = MakeOutputTempPath(folder);
    if (path.empty()) break;
    if (::mkdir(path.c_str(), 0755) == 0) return path;
    if (errno != EEXIST) break;
  }
  return std::string();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  struct stat st;
  if (from.empty() || to.empty() || ::lstat(from.c_str(), &st) != 0) return false;
  const bool folder = S_ISDIR(st.st_mode);
  if (!S_ISLNK(st.st_mode) && ::chmod(from.c_str(), OutputMode(folder)) != 0) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  if (!folder) {
    // A hard link fails when the name is taken; the temporary name goes afterwards.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  }
  // A file system with neither: rename while the name is free (the best it allows).
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string PlaceOutput(const std::string& from, const OutputName& name) {
  for (int n = 0; n <= kMaxNameCounter; ++n) {
    const std::string candidate = name.Path(n);
    if (candidate.empty()) break;
    if (RenameNoReplace(from, candidate)) return candidate;
    if (errno != EEXIST && errno != ENOTEMPTY) break;
  }
  std::error_code ec;
  std::filesystem::remove_all(from, ec);
  return std::string();
}

bool CheckOutputFolder(const std::string& folder, std::string& reason) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0) {
    reason = "the output folder does not exist: " + folder;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    reason = "the output folder is not a folder: " + folder;
    return false;
  }
  // Try it: access() does not see read-only mounts or ACLs the way creating a file does.
  std::string probe;
  const int fd = CreateOutputTempFile(folder, ".tmp", probe);
  if (fd < 0) {
    // No temporary output is made once a signal has begun ending the process: the folder is not
    // to blame.
    reason = IsClosingDown() ? std::string(kClosingDownReason) : "the output folder is not writable: " + folder;
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

std::string InputFileFault(const std::string& path) {
  if (!IsValidUtf8(path)) return "the file's name is not valid UTF-8 text; rename the file to use it";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "the file no longer exists";
    return "the file cannot be reached";
  }
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EACCES || errno == EPERM ? "the file may not be read (no permission)" : "the file cannot be opened";
  ::close(fd);
  return std::string();
}

bool IsValidUtf8(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    size_t len;
    unsigned cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

unsigned CurrentUmask() {
  // Linux reports the mask in /proc/self/status; changing it to read it would race other threads.
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &mask) == 1) {
        found = true;
        break;
      }
    std::fclose(f);
    if (found) return mask & 0777;
  }
  return 022;
}

// ---- Wide-path forms ---------------------------------------------------------------------------

bool WriteUtf8File(const std::wstring& path, const std::wstring& text) { return WriteUtf8File(PathToUtf8(path), text); }

bool WriteStringFile(const std::wstring& path, const std::string& bytes) { return WriteStringFile(PathToUtf8(path), bytes); }

bool WriteStringsFile(const std::wstring& path, const std::vector<std::string>& strings, int first, int last) {
  return WriteStringsFile(PathToUtf8(path), strings, first, last);
}

bool AppendUtf8FileWithBom(const std::wstring& path, const std::wstring& text) {
  return AppendUtf8FileWithBom(PathToUtf8(path), text);
}

bool WriteBytesFile(const std::wstring& path, const void* data, size_t count) {
  return WriteBytesFile(PathToUtf8(path), data, count);
}

bool IsFileExist(const std::wstring& path) { return IsFileExist(PathToUtf8(path)); }

bool ShellRemoveFile(const std::wstring& path) { return ShellRemoveFile(PathToUtf8(path)); }

bool ShellRemoveDir(const std::wstring& path) { return ShellRemoveDir(PathToUtf8(path)); }

bool ShellCopyFile(const std::wstring& source, const std::wstring& destination) {
  return ShellCopyFile(PathToUtf8(source), PathToUtf8(destination));
}

bool ShellMakeDir(const std::wstring& path) { return ShellMakeDir(PathToUtf8(path)); }

bool ShellZipFolder(const std::wstring& folder, const std::wstring& archive, const std::wstring& firstStoredEntry) {
  return ShellZipFolder(PathToUtf8(folder), PathToUtf8(archive), PathToUtf8(firstStoredEntry));
}
