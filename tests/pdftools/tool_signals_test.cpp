// SIGTERM to the developer tool while a split writes one PDF per page into its hidden folder in
// the output folder: the job makes no file once the clean-up has begun, the clean-up waits for the
// page being written, the process ends by the signal, and neither the output folder nor the
// temporary folder keeps anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

namespace fs = std::filesystem;

// Whether a hidden folder in `out` holds a file: the split has written its first pages.
bool SplitHasBegun(const fs::path& out) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(out, ec)) {
    if (e.path().filename().string()[0] != '.' || !e.is_directory(ec)) continue;
    if (!fs::is_empty(e.path(), ec) && !ec) return true;
  }
  return false;
}

TEST(ToolSignals, SigtermDuringASplitLeavesNothing) {
  brisktest::TempDir dir;
  const fs::path out = dir / "out", tmp = dir / "tmp";
  fs::create_directories(out);
  fs::create_directories(tmp);
  brisktest::PdfFixture pdf;
  for (int k = 1; k <= 2000; ++k) pdf.page("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(k) + ") Tj ET");
  ASSERT_TRUE(pdf.save(dir / "long.pdf"));

  // A few runs: where the signal finds the job differs from run to run.
  for (int run = 0; run < 3; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      setenv("TMPDIR", tmp.c_str(), 1);
      execl(BRISK_PDFTOOL, "pdftool", "split", "--method", "every", "--out", out.c_str(), (dir / "long.pdf").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Wait for what the job brings about: the first pages in its folder (the child ending first
    // means the split was over before it could be stopped).
    int status = 0;
    bool ended = false;
    while (!SplitHasBegun(out)) {
      if (waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended) << "the split ended before it was stopped (status " << status << ")";
    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "the process ends by the signal, not by returning (status " << status << ")";
    std::string left;
    for (const auto& e : fs::recursive_directory_iterator(out)) left += e.path().string() + "\n";
    EXPECT_TRUE(left.empty()) << left;
    EXPECT_TRUE(fs::is_empty(tmp)) << "no work folder is left";
  }
}

}  // namespace
