#include "Common/WorkDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <set>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"

namespace {

constexpr const char* kWorkDirPrefix = "BriskPDF-";
constexpr const char* kOutputTempStart = ".brisk-";

std::string TempBase() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec || base.empty()) base = "/tmp";
  return base.string();
}

// The process id in "<prefix><pid>-...", or -1 when the name has no such form.
long TaggedPid(const std::string& name, const std::string& prefix) {
  if (name.compare(0, prefix.size(), prefix) != 0) return -1;
  size_t i = prefix.size();
  long pid = 0;
  const size_t start = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 9) pid = pid * 10 + (name[i++] - '0');
  if (i == start || i >= name.size() || name[i] != '-' || pid <= 0) return -1;
  return pid;
}

// Removes `path` with everything below it, also while another thread removes entries of it or adds
// a last one (a job stopping on a signal removes its own folder as the signal's clean-up does): one
// pass gives up at an entry that vanished under it, so passes follow until the path is gone (a
// bounded number of them). Any other fault (no permission) ends the removal at once.
void RemoveUntilGone(const std::string& path) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec || (ec != std::errc::no_such_file_or_directory && ec != std::errc::directory_not_empty)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Removes the entries of `folder` named "<prefix><pid>-..." that belong to this user and whose
// process is gone (any process when `onlyPid` is 0, else that process whatever it is).
void RemoveTagged(const std::string& folder, const std::string& prefix, long onlyPid) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> doomed;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    const long pid = TaggedPid(name, prefix);
    if (pid <= 0) continue;
    if (onlyPid != 0 ? pid != onlyPid : (pid == getpid() || IsProcessRunning(pid))) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid()) continue;
    doomed.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : doomed) RemoveUntilGone(path);
}

std::atomic<bool> g_closing{false};

// Shared by the open write scopes; the signal clean-up takes it alone and keeps it until the process
// ends. Never destroyed: a scope may end while the process exits.
std::shared_mutex& WriteScopes() {
  static std::shared_mutex* scopes = new std::shared_mutex;
  return *scopes;
}

// Held by the signal clean-up from its start until the process ends by the signal: a normal exit
// that comes meanwhile (the main thread returning once its job stopped) waits for it, so the
// clean-up is never cut short and the process still ends by the signal.
std::mutex& CleanupRunning() {
  static std::mutex* running = new std::mutex;
  return *running;
}

struct OutputFolders {
  std::mutex mutex;
  std::set<std::string> folders;
};

OutputFolders& Folders() {
  static OutputFolders* folders = new OutputFolders;  // never destroyed: the signal watcher may use it at exit
  return *folders;
}

// The folder of the process. A child made by fork() does not share it: the first use in the child
// makes its own folder, and only the process that made a folder removes it.
struct WorkDirState {
  std::mutex mutex;
  std::string path;
  pid_t owner = 0;
  bool closed = false;  // the process is ending on a signal: no new folder

  ~WorkDirState() { RemoveLocked(); }

  void RemoveLocked() {
    // A writer may still be adding files (a job being stopped by a signal).
    if (!path.empty() && owner == getpid()) RemoveUntilGone(path);
    path.clear();
    owner = 0;
  }

  const std::string& EnsureLocked() {
    if (!path.empty() && owner != getpid()) {
      path.clear();  // inherited from the parent process: leave it to the parent
      owner = 0;
    }
    if (path.empty() && !closed) {
      std::string tmpl = TempBase() + "/" + kWorkDirPrefix + std::to_string(getpid()) + "-XXXXXX";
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

bool WorkDirIsFull() {
  constexpr size_t kProbeBytes = 64 * 1024;
  int fd = -1;
  const std::string probe = CreateWorkFile("BriskPDFSpace", ".tmp", std::string(), &fd);
  if (probe.empty()) return errno == ENOSPC || errno == EDQUOT;
  static const char zeros[4096] = {};
  bool full = false;
  for (size_t done = 0; done < kProbeBytes;) {
    const ssize_t n = ::write(fd, zeros, std::min(sizeof zeros, kProbeBytes - done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      full = n == 0 || errno == ENOSPC || errno == EDQUOT;
      break;
    }
  }
  if (::close(fd) != 0 && (errno == ENOSPC || errno == EDQUOT)) full = true;
  ::unlink(probe.c_str());
  return full;
}

void RemoveWorkDir() {
  WorkDirState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.RemoveLocked();
}

bool IsClosingDown() { return g_closing.load(); }

COutputWriteScope::COutputWriteScope() {
  if (g_closing.load()) return;
  WriteScopes().lock_shared();
  m_bOpen = !g_closing.load();
  if (!m_bOpen) WriteScopes().unlock_shared();
}

COutputWriteScope::~COutputWriteScope() {
  if (m_bOpen) WriteScopes().unlock_shared();
}

bool IsProcessRunning(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void RemoveStaleWorkDirs() { RemoveTagged(TempBase(), kWorkDirPrefix, 0); }

void RemoveStaleOutputTemps(const std::string& folder) { RemoveTagged(folder, kOutputTempStart, 0); }

std::string OutputTempPrefix(long pid) { return kOutputTempStart + std::to_string(pid) + "-"; }

void NoteOutputTempFolder(const std::string& folder) {
  if (folder.empty()) return;
  OutputFolders& f = Folders();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.folders.insert(folder);
}

void RemoveOwnOutputTemps() {
  std::set<std::string> folders;
  {
    OutputFolders& f = Folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    folders = f.folders;
  }
  const long pid = getpid();
  for (const std::string& folder : folders) RemoveTagged(folder, kOutputTempStart, pid);
}

void InstallCleanupOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    CatchFileSizeLimit();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    // A normal exit during the clean-up waits for the signal to end the process (CleanupRunning).
    State();
    std::atexit([] {
      if (g_closing.load()) CleanupRunning().lock();  // never given back: the signal ends the process
    });
    // A child process (a viewer opened for an output, a helper) has no watcher: it gets the
    // signals back as they were.
    pthread_atfork(nullptr, nullptr, [] {
      sigset_t again;
      sigemptyset(&again);
      sigaddset(&again, SIGINT);
      sigaddset(&again, SIGTERM);
      sigaddset(&again, SIGHUP);
      pthread_sigmask(SIG_UNBLOCK, &again, nullptr);
    });
    std::thread([set] {
      int sig = 0;
      while (sigwait(&set, &sig) != 0) {
      }
      CleanupRunning().lock();  // kept: the process ends by the signal below
      g_closing = true;
      // The files being made are finished first; no new one is begun (COutputWriteScope).
      WriteScopes().lock();
      {
        WorkDirState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.closed = true;
        s.RemoveLocked();
      }
      RemoveOwnOutputTemps();
      // A writer that was making a file at this moment has made it by now.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      RemoveOwnOutputTemps();
      // End the process by the same signal, as it would have ended without this watcher.
      ::signal(sig, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      ::raise(sig);
      ::_exit(128 + sig);
    }).detach();
  });
}
