// Helpers shared by the file and ZIP tests.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"

namespace brisktest {

// Paths below a folder relative to it, sorted.
inline std::vector<std::string> ListTree(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Creates the file with its parent folders.
inline void PutFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  ASSERT_TRUE(WriteStringFile(p.string(), bytes)) << p;
}

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Runs `fn` in a child process whose files cannot grow beyond `limit` bytes (a full disk in
// miniature; the limit stops writes even for root). Returns 1 or 0 for fn's result, -1 when the
// child did not finish normally.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<bool()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(3);
    _exit(fn() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `fn` in a child process in which `folder` is a file system of its own with `options` ("size=64k":
// a small one, "nr_inodes=4": room for few files), a tmpfs mounted in a private mount namespace.
// Returns 1 or 0 for fn's result, -1 when the child did not finish normally, 77 where such a mount
// is not permitted.
inline int RunWithSmallFolder(const std::filesystem::path& folder, const std::string& options,
                              const std::function<bool()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) {
    // (The type, ignored for a change of propagation, is given for valgrind, which checks it.)
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
      _exit(77);
    _exit(fn() ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `run` in a child process that is made to end on SIGTERM as the programs are
// (InstallCleanupOnSignals) and returns the text `run` gives (a failure reason). `run` receives a
// function that sends the signal and returns once the clean-up has begun and has removed the work
// folder (call it midway through a job, after its output folder was checked); the rest of the
// clean-up waits until `run` has returned. `ended` tells whether the child then ended by the signal.
inline std::string ReasonWhenClosingMidway(const std::function<std::string(const std::function<void()>&)>& run,
                                           bool* ended) {
  int said[2];
  *ended = false;
  if (pipe(said) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(said[0]);
    InstallCleanupOnSignals();
    std::atomic<bool> holding{false}, done{false};
    // A file in the making, as far as the clean-up knows: it waits for it before removing outputs.
    std::thread maker([&] {
      const COutputWriteScope making;
      holding = true;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string reason = run([] {
      if (IsClosingDown()) return;
      kill(getpid(), SIGTERM);
      while (!IsClosingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RemoveWorkDir();  // what the clean-up does first; the job's work files are gone
    });
    if (write(said[1], reason.data(), reason.size()) < 0) _exit(3);
    close(said[1]);
    done = true;
    maker.join();
    for (;;) pause();
  }
  close(said[1]);
  std::string reason;
  char buf[512];
  for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) reason.append(buf, static_cast<size_t>(n));
  close(said[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) *ended = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
  return reason;
}

}  // namespace brisktest
