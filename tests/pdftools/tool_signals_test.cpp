// SIGTERM or SIGINT to the developer tool while a split writes one PDF per page, or an extraction
// one file per image, into its hidden folder in the output folder: the job makes no file once the
// clean-up has begun, the clean-up waits for the file being written and removes the folder even
// while the stopping job removes it too, the process ends by the signal, and neither the output
// folder nor the temporary folder keeps anything - early in the run and after many files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

namespace fs = std::filesystem;

// How many files a hidden folder in `out` holds: the pages or images the job has written.
size_t FilesWritten(const fs::path& out) {
  std::error_code ec;
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(out, ec)) {
    if (e.path().filename().string()[0] != '.' || !e.is_directory(ec)) continue;
    for (fs::directory_iterator it(e.path(), ec), end; !ec && it != end; it.increment(ec)) ++n;
  }
  return n;
}

// Runs pdftool with `args` and the output folder `out` (TMPDIR `tmp`), sends `sig` once its hidden
// folder holds `files` files, and checks that the process ended by the signal and left nothing.
void SignalAfterFiles(const std::vector<std::string>& args, const fs::path& out, const fs::path& tmp, size_t files,
                      int sig) {
  std::vector<std::string> words{"pdftool"};
  words.insert(words.end(), args.begin(), args.end());
  words.insert(words.end(), {"--out", out.string()});
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string tmpdir = "TMPDIR=" + tmp.string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    putenv(const_cast<char*>(tmpdir.c_str()));
    execv(BRISK_PDFTOOL, argv.data());
    _exit(127);
  }
  // Wait for what the job brings about (the child ending first means the job was over before it
  // could be stopped).
  int status = 0;
  bool ended = false;
  while (FilesWritten(out) < files) {
    if (waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(ended) << "the job ended before it was stopped (status " << status << ")";
  kill(child, sig);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
      << "the process ends by the signal, not by returning (status " << status << ")";
  std::string left;
  for (const auto& e : fs::recursive_directory_iterator(out)) left += e.path().string() + "\n";
  EXPECT_TRUE(left.empty()) << left;
  EXPECT_TRUE(fs::is_empty(tmp)) << "no work folder is left";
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
  for (int run = 0; run < 3; ++run)
    SignalAfterFiles({"split", "--method", "every", (dir / "long.pdf").string()}, out, tmp, 1, SIGTERM);
}

// Later in a long run: the hidden folder holds many files when the signal comes, and the job stops
// and removes it as the clean-up does.
TEST(ToolSignals, ASignalLateInALongSplitOrExtractionLeavesNothing) {
  brisktest::TempDir dir;
  const fs::path out = dir / "out", tmp = dir / "tmp";
  fs::create_directories(out);
  fs::create_directories(tmp);
  constexpr int kPages = 800;
  ASSERT_TRUE(brisktest::WriteImagePagesPdf(kPages, dir / "images.pdf"));
  const std::string pdf = (dir / "images.pdf").string();
  const struct {
    std::vector<std::string> args;
    size_t files;
  } jobs[] = {{{"split", "--method", "every", pdf}, 400}, {{"extract", pdf}, 400}};
  for (const auto& job : jobs)
    for (const int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(job.args[0] + (sig == SIGTERM ? " SIGTERM" : " SIGINT"));
      SignalAfterFiles(job.args, out, tmp, job.files, sig);
    }
}

}  // namespace
