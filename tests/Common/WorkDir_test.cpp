// The private work folder: made once with mode 0700, named sub-folders inside it, exclusive work
// files, removal on request and at process exit (only by the process that made it).
#include "Common/WorkDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const std::string& p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

TEST(WorkDir, PrivateFolderWithNamedSubFolders) {
  const std::string root = GetWorkDir();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(GetWorkDir(), root) << "one folder per process";
  EXPECT_TRUE(S_ISDIR(ModeOf(root)));
  EXPECT_EQ(ModeOf(root) & 0777, 0700u);

  for (const char* name : {kWorkDirTempCreate, kWorkDirTemp, kWorkDirEpub, kWorkDirTempImage}) {
    const std::string sub = GetWorkSubDir(name);
    EXPECT_EQ(sub, root + "/" + name);
    EXPECT_TRUE(S_ISDIR(ModeOf(sub))) << name;
    EXPECT_EQ(GetWorkSubDir(name), sub) << "an existing sub-folder is reused";
  }
  // Only a single path component names a sub-folder: nothing is made outside the private folder.
  for (const char* bad : {"", ".", "..", "../escape", "a/b"}) EXPECT_EQ(GetWorkSubDir(bad), "") << bad;
  EXPECT_FALSE(fs::exists(fs::path(root).parent_path() / "escape"));
}

TEST(WorkDir, WorkFilesAreNewAndExclusive) {
  const std::string root = GetWorkDir();
  ASSERT_FALSE(root.empty());
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string f = CreateWorkFile("page", ".tif");
    ASSERT_FALSE(f.empty());
    EXPECT_TRUE(StartsWith(f, root + "/page"));
    EXPECT_EQ(f.substr(f.size() - 4), ".tif");
    EXPECT_TRUE(S_ISREG(ModeOf(f)));
    EXPECT_EQ(ModeOf(f) & 0777, 0600u);
    EXPECT_TRUE(names.insert(f).second) << "names never repeat: " << f;
  }

  // In a given folder, with the descriptor left open for writing.
  const std::string sub = GetWorkSubDir(kWorkDirTempImage);
  int fd = -1;
  const std::string g = CreateWorkFile("", ".jpg", sub + "/", &fd);
  ASSERT_FALSE(g.empty());
  EXPECT_TRUE(StartsWith(g, sub + "/")) << g;
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  EXPECT_EQ(fs::file_size(g), 3u);

  // A folder that does not exist, or a name that would leave the folder, gives no file.
  fd = 123;
  EXPECT_EQ(CreateWorkFile("x", ".tif", root + "/missing", &fd), "");
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(CreateWorkFile("../x", ".tif"), "");
}

TEST(WorkDir, RemovedOnRequestAndRemadeOnNextUse) {
  const std::string first = GetWorkDir();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(GetWorkSubDir(kWorkDirEpub).empty());
  ASSERT_FALSE(CreateWorkFile("w", ".tmp").empty());
  RemoveWorkDir();
  EXPECT_FALSE(fs::exists(first));
  const std::string second = GetWorkDir();
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(fs::is_directory(second));
  EXPECT_NE(second, first);
}

// A forked child makes its own folder and removes it when it exits; the parent's folder survives.
TEST(WorkDir, RemovedAtExitByTheProcessThatMadeIt) {
  const std::string parentDir = GetWorkDir();
  ASSERT_FALSE(parentDir.empty());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    std::string childDir = GetWorkDir();
    std::string sub = GetWorkSubDir(kWorkDirTemp);
    CreateWorkFile("c", ".tmp", sub);
    ssize_t n = write(fds[1], childDir.data(), childDir.size());
    close(fds[1]);
    std::exit(n == static_cast<ssize_t>(childDir.size()) ? 0 : 1);  // normal exit runs the clean-up
  }
  close(fds[1]);
  std::string childDir;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) childDir.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_FALSE(childDir.empty());
  EXPECT_NE(childDir, parentDir);
  EXPECT_FALSE(fs::exists(childDir)) << "the child's folder is removed at its exit";
  EXPECT_TRUE(fs::is_directory(parentDir)) << "the parent's folder is left alone";
}

}  // namespace
