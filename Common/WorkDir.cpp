#include "Common/WorkDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

// The folder of the process. A child made by fork() does not share it: the first use in the child
// makes its own folder, and only the process that made a folder removes it.
struct WorkDirState {
  std::mutex mutex;
  std::string path;
  pid_t owner = 0;

  ~WorkDirState() { RemoveLocked(); }

  void RemoveLocked() {
    if (!path.empty() && owner == getpid()) {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    path.clear();
    owner = 0;
  }

  const std::string& EnsureLocked() {
    if (!path.empty() && owner != getpid()) {
      path.clear();  // inherited from the parent process: leave it to the parent
      owner = 0;
    }
    if (path.empty()) {
      std::error_code ec;
      std::filesystem::path base = std::filesystem::temp_directory_path(ec);
      if (ec || base.empty()) base = "/tmp";
      std::string tmpl = (base / "BriskPDF-XXXXXX").string();
      if (mkdtemp(tmpl.data())) {  // mode 0700
        path = tmpl;
        owner = getpid();
      }
    }
    return path;
  }
};

WorkDirState& State() {
  static WorkDirState state;
  return state;
}

bool IsSingleComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::string GetWorkDir() {
  WorkDirState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.EnsureLocked();
}

std::string GetWorkSubDir(const std::string& name) {
  if (!IsSingleComponent(name)) return {};
  WorkDirState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  const std::string& root = s.EnsureLocked();
  if (root.empty()) return {};
  std::string dir = root + "/" + name;
  if (mkdir(dir.c_str(), 0700) != 0) {
    struct stat st;
    if (errno != EEXIST || lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  }
  return dir;
}

std::string CreateWorkFile(const std::string& prefix, const std::string& suffix, const std::string& folder,
                           int* fd) {
  if (fd) *fd = -1;
  if (prefix.find('/') != std::string::npos || suffix.find('/') != std::string::npos) return {};
  std::string dir = folder.empty() ? GetWorkDir() : folder;
  if (dir.empty()) return {};
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string name = dir + "/" + prefix + "XXXXXX" + suffix;
  int f = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);  // O_CREAT | O_EXCL, 0600
  if (f < 0) return {};
  if (fd)
    *fd = f;
  else
    close(f);
  return name;
}

void RemoveWorkDir() {
  WorkDirState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.RemoveLocked();
}
