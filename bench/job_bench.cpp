// Conversion job benchmark: converts the largest PDFs of a folder to Word through the real job, one
// process per document, and reports pages per second and the peak memory of that process beside the
// time and peak memory `mutool draw -F stext` takes to parse the same pages.
//
//   job_bench [FOLDER] [COUNT]      COUNT largest PDFs (by file size; 5 by default) of FOLDER
//                                   (by default $BRISK_CORPUS, else the shared test corpus)
//   job_bench --one FILE.pdf        converts one file and prints "pages seconds" (used by the above)
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "shell/AppHelper.h"
#include "job/ConverterServices.h"
#include "job/PDFConverterImp.h"
#include "job/PDFFileInfo.h"
#include "reader/MuInterface.h"

namespace fs = std::filesystem;

namespace {

class CBenchDelegate : public IConverterDelegate {
 public:
  std::vector<PDFFileInfo*> m_files;
  bool m_bEnded = false;
  std::vector<PDFFileInfo*> getFileList() override { return m_files; }
  void updateProgress(const CProgressMessage& m) override { m_bEnded = m_bEnded || m.m_nValue == kProgressJobEnded; }
};

// Converts one file in this process; prints "pages seconds state".
int ConvertOne(const std::string& path) {
  char templ[] = "/tmp/job_bench_XXXXXX";
  if (!mkdtemp(templ)) return 1;
  SetOutputDirectory(templ);
  std::wstring wide;
  LocaleMbsToWString(path, wide);
  const int pages = CMuInterface::CheckPassword(wide, "", "");
  PDFFileInfo rec;
  rec.setFilePathName(path);
  rec.setIndex(1);
  rec.setPageCount(pages < 0 ? 0 : pages);
  CBenchDelegate delegate;
  delegate.m_files.push_back(&rec);
  CTaskQueue queue;
  PDFConverterImp job;
  job.setDelegateObj(&delegate);
  job.setMainThreadPoster(&queue);
  const auto t0 = std::chrono::steady_clock::now();
  job.start();
  while (!delegate.m_bEnded) queue.WaitAndRunOne(std::chrono::milliseconds(50));
  job.stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%d %.4f %d\n", pages, seconds, rec.stateIndex());
  std::error_code ec;
  fs::remove_all(templ, ec);
  return rec.stateIndex() == kStateDone ? 0 : 1;
}

struct ChildResult {
  double seconds = 0;
  double peakMb = 0;
  int status = -1;
  std::string out;
};

// Runs a program, collecting its standard output, wall time and peak memory; its error output is
// dropped when `quiet`.
ChildResult RunChild(const std::vector<std::string>& args, bool quiet = false) {
  ChildResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
    }
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  struct rusage ru {};
  if (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakMb = static_cast<double>(ru.ru_maxrss) / 1024.0;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

std::vector<fs::path> LargestPdfs(const fs::path& folder, size_t count) {
  std::vector<std::pair<std::uintmax_t, fs::path>> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".pdf") all.emplace_back(it->file_size(ec), it->path());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> out;
  for (size_t i = 0; i < all.size() && out.size() < count; ++i) {
    // Files that need a password are left out: the benchmark passes none.
    std::wstring wide;
    LocaleMbsToWString(all[i].second.string(), wide);
    if (CMuInterface::CheckPassword(wide, "", "") > 0) out.push_back(all[i].second);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one") return ConvertOne(argv[2]);

  fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path();
  if (folder.empty()) {
    const char* env = std::getenv("BRISK_CORPUS");
    folder = env && *env ? fs::path(env) : fs::path(BRISK_CORPUS_DEFAULT);
  }
  const size_t count = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 5;
  const std::vector<fs::path> files = LargestPdfs(folder, count);
  if (files.empty()) {
    std::fprintf(stderr, "job_bench: no PDF found in %s\n", folder.string().c_str());
    return 1;
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::printf("%-34s %6s | %9s %8s %9s | %11s %9s\n", "document (to DOCX)", "pages", "job s", "pages/s", "peak MB",
              "mutool s", "peak MB");
  int pagesTotal = 0;
  double jobTotal = 0, mutoolTotal = 0;
  for (const fs::path& f : files) {
    const ChildResult job = RunChild({self, "--one", f.string()});
    int pages = 0, state = 0;
    double seconds = 0;
    std::sscanf(job.out.c_str(), "%d %lf %d", &pages, &seconds, &state);
    const ChildResult mutool = RunChild({"mutool", "draw", "-q", "-F", "stext", "-o", "/dev/null", f.string()}, true);
    std::printf("%-34s %6d | %9.3f %8.2f %9.1f | %11.3f %9.1f%s\n", f.filename().string().c_str(), pages, seconds,
                seconds > 0 ? pages / seconds : 0.0, job.peakMb, mutool.seconds, mutool.peakMb,
                state == kStateDone ? "" : "  (conversion failed)");
    pagesTotal += pages;
    jobTotal += seconds;
    mutoolTotal += mutool.seconds;
  }
  std::printf("%-34s %6d | %9.3f %8.2f %9s | %11.3f\n", "total", pagesTotal, jobTotal,
              jobTotal > 0 ? pagesTotal / jobTotal : 0.0, "", mutoolTotal);
  return 0;
}
