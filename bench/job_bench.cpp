// Conversion job benchmark: converts the largest PDFs of a folder to Word through the real job, one
// process per document, and reports pages per second and the peak memory of that process beside the
// time and peak memory `mutool draw -F stext` takes to parse the same pages.
//
//   job_bench [FOLDER] [COUNT]      COUNT largest PDFs (by file size; 5 by default) of FOLDER
//                                   (by default $BRISK_CORPUS, else the shared test corpus)
//   job_bench --one FILE.pdf        converts one file and prints "pages seconds" (used by the above)
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace fs = std::filesystem;

namespace {

using benchsupport::ChildResult;
using benchsupport::RunChild;

// Converts one file in this process; prints "pages seconds state".
int ConvertOne(const std::string& path) {
  const benchsupport::JobResult r = benchsupport::ConvertWithJob(path, kDestDocx);
  std::printf("%d %.4f %d\n", r.pages, r.seconds, r.state);
  return r.state == kStateDone ? 0 : 1;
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
