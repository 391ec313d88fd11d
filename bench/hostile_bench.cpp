// Crafted-PDF benchmark: writes each crafted case of tests/support/HostilePdfs.h and converts it
// through the real job to every output kind, each conversion in a process of its own, printing the
// wall time and the peak memory of that process and the file's end state. In a release build none
// should take more than 60 s or 1 GB.
//
//   hostile_bench                 every case, every output kind
//   hostile_bench --one KIND FILE converts one file (used by the above); prints the end state
//   hostile_bench --area-file FILE loads one area file (used by the above); prints what it filed
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/AreaFileCase.h"
#include "bench/BenchSupport.h"
#include "support/HostilePdfs.h"

namespace fs = std::filesystem;

namespace {

struct Kind {
  const char* name;
  int destType;
};
constexpr Kind kKinds[] = {{"docx", kDestDocx},   {"pptx", kDestPptx}, {"xlsx", kDestXlsx},
                           {"epub", kDestEpub},   {"png", kDestImages}, {"doc", kDestDoc},
                           {"pages", kDestPages}};

int ConvertOne(int destType, const std::string& path) {
  const benchsupport::JobResult r = benchsupport::ConvertWithJob(path, destType);
  std::printf("%s", r.state == kStateDone ? "done" : ("failed: " + r.reason).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--one") return ConvertOne(std::atoi(argv[2]), argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--area-file") return areafilecase::LoadOne(argv[2]);

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  char dir[] = "/tmp/hostile_cases_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::printf("%-11s %-6s %9s %9s  %s\n", "case", "kind", "seconds", "peak MB", "end");
  for (const brisktest::HostileCase& c : brisktest::HostileCases()) {
    const fs::path pdf = fs::path(dir) / (std::string(c.name) + ".pdf");
    if (!brisktest::WriteHostilePdf(c.kind, pdf)) return 1;
    for (const Kind& k : kKinds) {
      const benchsupport::ChildResult r =
          benchsupport::RunChild({self, "--one", std::to_string(k.destType), pdf.string()}, true);
      const std::string end = r.status == 0 ? r.out : std::string("the process died");
      std::printf("%-11s %-6s %9.2f %9.1f  %s\n", c.name, k.name, r.seconds, r.peakMb, end.c_str());
      std::fflush(stdout);
    }
  }
  areafilecase::Run(self, dir);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
