// Outputs in the user's folders: placing without replacing (next "(n)" name at that moment), names
// within the folder's limit, modes whatever the umask, stale temporaries and work folders of dead
// processes, and the clean-up on a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "support/TestDirs.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A finished output under a temporary name in `folder`.
std::string Staged(const std::string& folder, const std::string& ext, const std::string& text) {
  std::string path;
  const int fd = CreateOutputTempFile(folder, ext, path);
  EXPECT_GE(fd, 0);
  if (fd >= 0) {
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  return path;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The id of a process that has ended.
long DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
  ~UmaskScope() { ::umask(m_old); }

 private:
  mode_t m_old;
};

TEST(OutputPlacement, TakenNameMovesOnAndNothingIsReplaced) {
  brisktest::TempDir dir;
  const std::string folder = dir.str();
  OutputName name{folder, "report", ".docx", false};
  OutputName after{folder, "report-rotated", ".pdf", true};
  Write(dir.path() / "report.docx", "user's file");
  Write(dir.path() / "report-rotated.pdf", "user's pdf");

  EXPECT_EQ(PlaceOutput(Staged(folder, ".docx", "one"), name), folder + "/report(1).docx");
  EXPECT_EQ(PlaceOutput(Staged(folder, ".docx", "two"), name), folder + "/report(2).docx");
  EXPECT_EQ(PlaceOutput(Staged(folder, ".pdf", "three"), after), folder + "/report-rotated.pdf(1).pdf");
  EXPECT_EQ(Read(dir.path() / "report.docx"), "user's file");
  EXPECT_EQ(Read(dir.path() / "report-rotated.pdf"), "user's pdf");
  EXPECT_EQ(Read(dir.path() / "report(1).docx"), "one");
  EXPECT_EQ(Read(dir.path() / "report(2).docx"), "two");
  // A folder output takes "(n)" the same way; an empty folder in the way is not replaced either.
  fs::create_directory(dir.path() / "pages");
  const std::string images = CreateOutputTempFolder(folder);
  ASSERT_FALSE(images.empty());
  Write(fs::path(images) / "1.png", "png");
  EXPECT_EQ(PlaceOutput(images, OutputName{folder, "pages", "", false}), folder + "/pages(1)");
  EXPECT_TRUE(fs::is_empty(dir.path() / "pages"));
  EXPECT_EQ(Read(dir.path() / "pages(1)" / "1.png"), "png");
  // Nothing temporary is left.
  for (const std::string& n : Names(dir.path())) EXPECT_NE(n.rfind(".brisk-", 0), 0u) << n;
}

TEST(OutputPlacement, SimultaneousPlacementsGetDistinctNames) {
  brisktest::TempDir dir;
  const std::string folder = dir.str();
  const OutputName name{folder, "same", ".pdf", false};
  constexpr int kThreads = 8;
  std::vector<std::string> staged, placed(kThreads);
  for (int i = 0; i < kThreads; ++i) staged.push_back(Staged(folder, ".pdf", std::to_string(i)));
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { placed[i] = PlaceOutput(staged[i], name); });
  for (auto& t : threads) t.join();
  std::set<std::string> distinct;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_FALSE(placed[i].empty());
    EXPECT_EQ(Read(placed[i]), std::to_string(i)) << "each output keeps its own content";
    distinct.insert(placed[i]);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  EXPECT_EQ(Names(dir.path()).size(), static_cast<size_t>(kThreads));
}

TEST(OutputPlacement, LongNamesAreShortenedInTheStemOnly) {
  brisktest::TempDir dir;
  const std::string folder = dir.str();
  // 249 bytes of stem: "stem.docx" is 254 bytes and fits; "stem(1).docx" would be 257.
  std::string stem(245, 'a');
  stem += "\xC3\xA9\xC3\xA9";  // two 2-byte characters at the end
  const OutputName name{folder, stem, ".docx", false};
  EXPECT_EQ(name.Path(0), folder + "/" + stem + ".docx");
  const std::string first = name.Path(1);
  const std::string file = first.substr(first.rfind('/') + 1);
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.substr(file.size() - 8), "(1).docx") << "counter and extension are kept whole";
  EXPECT_TRUE(IsValidUtf8(file)) << "no character is cut in half";

  // Placing under such names works; the temporary names stay short whatever the output's name.
  Write(dir.path() / (stem + ".docx"), "taken");
  const std::string temp = MakeOutputTempPath(folder, ".docx");
  EXPECT_LT(temp.size() - folder.size(), 50u);
  const std::string placed = PlaceOutput(Staged(folder, ".docx", "x"), name);
  EXPECT_EQ(placed, first);
  EXPECT_EQ(Read(placed), "x");
}

TEST(OutputPlacement, ModesStayWithin0644And0755WhateverTheUmask) {
  brisktest::TempDir dir;
  const std::string folder = dir.str();
  UmaskScope scope(0);
  const std::string file = PlaceOutput(Staged(folder, ".pdf", "x"), OutputName{folder, "a", ".pdf", false});
  EXPECT_EQ(Mode(file), 0644u);
  const std::string staged = CreateOutputTempFolder(folder);
  const std::string placedFolder = PlaceOutput(staged, OutputName{folder, "f", "", false});
  EXPECT_EQ(Mode(placedFolder), 0755u);
  // A file that arrives with 0666 (as MuPDF's writer makes it) is brought down when placed.
  const std::string wide = MakeOutputTempPath(folder, ".pdf");
  Write(wide, "y");
  ::chmod(wide.c_str(), 0666);
  EXPECT_EQ(Mode(PlaceOutput(wide, OutputName{folder, "b", ".pdf", false})), 0644u);
  // The shared writers and the packer.
  ASSERT_TRUE(WriteStringFile(folder + "/w.txt", std::string("text")));
  EXPECT_EQ(Mode(dir.path() / "w.txt"), 0644u);
  ASSERT_TRUE(ShellMakeDir(folder + "/made"));
  EXPECT_EQ(Mode(dir.path() / "made"), 0755u);
  Write(dir.path() / "made" / "part.xml", "<a/>");
  ASSERT_TRUE(ShellZipFolder(folder + "/made", folder + "/out.zip"));
  EXPECT_EQ(Mode(dir.path() / "out.zip"), 0644u);
  EXPECT_EQ(CurrentUmask(), 0u);
}

TEST(OutputPlacement, StaleTemporariesOfDeadProcessesAreRemoved) {
  brisktest::TempDir dir;
  const long dead = DeadPid();
  const std::string deadFile = OutputTempPrefix(dead) + "0123.docx.AbCdEf";
  const std::string deadFolder = OutputTempPrefix(dead) + "4567";
  const std::string alive = OutputTempPrefix(getppid()) + "89ab.pdf";
  const std::string own = OutputTempPrefix(getpid()) + "cdef.pdf";
  Write(dir.path() / deadFile, "x");
  fs::create_directory(dir.path() / deadFolder);
  Write(dir.path() / deadFolder / "1.png", "x");
  Write(dir.path() / alive, "x");
  Write(dir.path() / own, "x");
  Write(dir.path() / ".brisk-notapid.tmp", "x");
  Write(dir.path() / "user.docx", "x");
  RemoveStaleOutputTemps(dir.str());
  const std::vector<std::string> left = Names(dir.path());
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()),
            (std::set<std::string>{alive, ".brisk-notapid.tmp", own, "user.docx"}));
}

TEST(OutputPlacement, StaleWorkFoldersOfDeadProcessesAreRemovedAtStart) {
  brisktest::TempDir tmp;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.str().c_str(), 1);
  const long dead = DeadPid();
  const fs::path stale = tmp.path() / ("BriskPDF-" + std::to_string(dead) + "-AbC123");
  const fs::path live = tmp.path() / ("BriskPDF-" + std::to_string(getppid()) + "-XyZ789");
  fs::create_directories(stale / "BriskPDFTempDir");
  Write(stale / "BriskPDFTempDir" / "document.xml", "the document's text");
  fs::create_directories(live);
  RemoveStaleWorkDirs();
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST(OutputPlacement, SignalRemovesWorkFolderAndTemporariesThenEndsTheProcess) {
  brisktest::TempDir out;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    InstallCleanupOnSignals();
    const std::string work = GetWorkSubDir(kWorkDirTemp);
    Write(fs::path(work) / "document.xml", "secret");
    const std::string temp = Staged(out.str(), ".docx", "half");
    const std::string line = GetWorkDir() + "\n";
    if (write(ready[1], line.data(), line.size()) < 0) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  std::string workDir;
  char c;
  while (read(ready[0], &c, 1) == 1 && c != '\n') workDir += c;
  close(ready[0]);
  ASSERT_FALSE(workDir.empty());
  EXPECT_TRUE(fs::exists(workDir));
  EXPECT_EQ(Names(out.path()).size(), 1u);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the process still ends by the signal";
  EXPECT_FALSE(fs::exists(workDir));
  EXPECT_TRUE(Names(out.path()).empty());
}

// A job that checks its output folder after a signal has begun ending the process (a split
// interrupted at its start) is told the program is closing, not that the folder is not writable.
TEST(OutputPlacement, TheOutputFolderIsNotBlamedOnceTheProgramIsClosing) {
  brisktest::TempDir out;
  int said[2];
  ASSERT_EQ(pipe(said), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(said[0]);
    InstallCleanupOnSignals();
    std::string reason = "not checked";
    {
      // A file in the making keeps the clean-up waiting while the folder is checked.
      const COutputWriteScope making;
      kill(getpid(), SIGTERM);
      while (!IsClosingDown()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (CheckOutputFolder(out.str(), reason)) reason = "writable";
      if (write(said[1], reason.data(), reason.size()) < 0) _exit(3);
      close(said[1]);
    }
    for (;;) pause();
  }
  close(said[1]);
  std::string reason;
  char buf[256];
  for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) reason.append(buf, static_cast<size_t>(n));
  close(said[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(reason, kClosingDownReason);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(Names(out.path()).empty());
}

// A job stopping on a signal removes its folder of pages while the signal's clean-up removes it too,
// and the process ends as soon as the clean-up returns: by then the folder is gone, whichever of
// the two came across an entry the other had removed.
TEST(OutputPlacement, OwnTemporariesAreGoneWhenTheCleanUpReturnsThoughTheJobRemovesThemToo) {
  brisktest::TempDir dir;
  NoteOutputTempFolder(dir.str());
  for (int round = 0; round < 6; ++round) {
    const std::string staged = CreateOutputTempFolder(dir.str());
    ASSERT_FALSE(staged.empty());
    for (int i = 1; i <= 3000; ++i) Write(fs::path(staged) / ("page-" + std::to_string(i) + ".pdf"), "x");
    std::atomic<int> ready{0};
    std::thread job([&] {
      ++ready;
      while (ready.load() < 2) {
      }
      ShellRemoveDir(staged);
    });
    ++ready;
    while (ready.load() < 2) {
    }
    RemoveOwnOutputTemps();
    const bool gone = !fs::exists(fs::symlink_status(staged));
    job.join();
    EXPECT_TRUE(gone) << "round " << round << ": the folder was still there when the clean-up returned";
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

TEST(OutputPlacement, OutputFolderCheckAndUtf8Names) {
  brisktest::TempDir dir;
  std::string reason;
  EXPECT_TRUE(CheckOutputFolder(dir.str(), reason));
  EXPECT_TRUE(Names(dir.path()).empty()) << "the check leaves nothing";
  // /proc takes no new files, not even from root.
  EXPECT_FALSE(CheckOutputFolder("/proc", reason));
  EXPECT_NE(reason.find("not writable"), std::string::npos) << reason;
  Write(dir.path() / "file", "x");
  EXPECT_FALSE(CheckOutputFolder(dir.str() + "/file", reason));
  EXPECT_FALSE(CheckOutputFolder(dir.str() + "/missing", reason));
  EXPECT_NE(reason.find("does not exist"), std::string::npos) << reason;

  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"plain", true},         {"caf\xC3\xA9", true},    {"\xF0\x9F\x98\x80", true}, {"\xFF", false},
               {"caf\xE9", false},      {"\xC0\xAF", false},      {"\xED\xA0\x80", false},    {"\xF4\x90\x80\x80", false},
               {"\xE2\x82", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
