#include "Common/FileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Common/TextHelper.h"

namespace {

std::string PathToUtf8(const std::wstring& path) {
  std::string out;
  WStringToLocaleMbs(path, out);
  return out;
}

bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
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

// Creates a new, empty temporary file in the folder of `path` (hidden, so that a folder being
// packed at the same time leaves it out). Returns its descriptor, or -1.
int CreateTempNextTo(const std::string& path, std::string& tempPath) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".brisk-%016llx.tmp", static_cast<unsigned long long>(NextNameSeed()));
    tempPath = folder + name;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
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
    const ssize_t n = ReadSome(fd, in.data(), in.size());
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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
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
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

  int error = 0;
  // libzip writes to a temporary file beside the archive and renames it in zip_close.
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (za == nullptr) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!AddZipItem(za, items[i], i == 0 && !firstStoredEntry.empty())) {
      zip_discard(za);
      return false;
    }
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    return false;
  }
  return true;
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
