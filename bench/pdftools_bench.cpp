// PDF tools benchmark: the time the rearrange, split and combine tools take on long documents, run
// through their real workers in this process (the best of RUNS runs, default 3).
//
//   pdftools_bench [--pages N] [--runs RUNS] [--keep DIR] [--only DOCUMENT]
//
// Documents (N pages, 20,000 by default):
//   text    every page with 40 lines of text and a ruled table, its own resource dictionary naming
//           one shared font (tests/support/HostilePdfs.h, WriteManyPagesPdf)
//   shared  every page with a line of text, all pages naming one resource dictionary with six fonts
//           of which the page uses one, as many producers write it (tests/support/PdfFixture.h)
//   entries all pages naming one resource dictionary of N images and N forms, page k drawing its
//           own image and form (tests/support/HostilePdfs.h, WriteSharedEntriesPdf); only split
//           and combined: "split entries every" (all N pages into files of their own) and
//           "combine entries self" (the document combined with itself, every page of both)
// --only DOCUMENT runs the rows of that document alone.
// Orders:
//   reverse   every page, last first, each turned a quarter
//   leave-out the pages in reverse with every tenth page left out
//   half      the first half of the pages left out
// Each row: DOCUMENT ORDER SECONDS CPU-SECONDS OUTPUT-BYTES (wall time and the process's processor
// time, all threads; the best run of each). Split rows: "split DOCUMENT range" (every other
// page into one file) and "split DOCUMENT every" (the first 1,000 pages into files of their own).
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pdftools/BriskPDFLib.h"
#include "pdftools/RearrangePDFImp.h"
#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The wall and processor seconds of one run (wall negative when it failed), the best of them kept.
struct Timing {
  double wall = -1, cpu = -1;
  void Keep(double w, double c) {
    if (wall < 0 || w < wall) wall = w;
    if (cpu < 0 || c < cpu) cpu = c;
  }
};

bool WriteSharedPdf(int pages, const fs::path& path) {
  brisktest::PdfFixture pdf;
  for (int k = 1; k <= pages; ++k)
    pdf.page("BT /F1 12 Tf 72 720 Td (Page " + std::to_string(k) + " of the shared resources) Tj ET");
  return pdf.save(path);
}

// Seconds the rearrange of `pdf` into `out` took; negative when it failed.
double Rearrange(const fs::path& pdf, const fs::path& out, const std::vector<CRearrangePage>& list) {
  std::error_code ec;
  fs::remove(out, ec);
  RearrangePDFImp job;
  job.setSourceFilePath(pdf.string());
  job.setOutputFilePath(out.string());
  job.setPages(list);
  const auto t0 = std::chrono::steady_clock::now();
  job.start();
  while (job.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job.stop();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!fs::exists(out)) {
    std::fprintf(stderr, "rearrange failed: %s\n", job.failReason().c_str());
    return -1;
  }
  return seconds;
}

std::wstring Wide(const fs::path& p) {
  const std::string s = p.string();
  return std::wstring(s.begin(), s.end());
}

// Seconds the split took; negative when it failed.
double Split(const fs::path& pdf, const fs::path& out, unsigned method, const std::string& pages) {
  std::error_code ec;
  fs::remove_all(out, ec);
  if (method == kSplitEveryPage) fs::create_directories(out, ec);
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = SplitFile(Wide(pdf), Wide(out), "", method, 1, pages);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!ok) {
    std::fprintf(stderr, "split failed: %s\n", BriskPDFLastError().c_str());
    return -1;
  }
  return seconds;
}

// Seconds the combine of every page of `files` took; negative when it failed.
double Combine(const std::vector<fs::path>& files, const fs::path& out) {
  std::error_code ec;
  fs::remove(out, ec);
  const auto t0 = std::chrono::steady_clock::now();
  bool ok = StartMergeFile();
  for (const fs::path& f : files) ok = ok && AddPDFFile(Wide(f), "");
  ok = ok && EndMergeFile(Wide(out));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!ok) {
    std::fprintf(stderr, "combine failed: %s\n", BriskPDFLastError().c_str());
    CancelCreate();
    return -1;
  }
  return seconds;
}

uintmax_t BytesBelow(const fs::path& p) {
  std::error_code ec;
  if (fs::is_regular_file(p, ec)) return fs::file_size(p, ec);
  uintmax_t n = 0;
  for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) n += it->file_size(ec);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 20000, runs = 3;
  std::string keep, only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = argv[++i];
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr, "usage: pdftools_bench [--pages N] [--runs RUNS] [--keep DIR] [--only DOCUMENT]\n");
      return 2;
    }
  }
  if (pages < 20 || runs < 1) return 2;
  char templ[] = "/tmp/pdftools_bench_XXXXXX";
  const fs::path dir = keep.empty() ? fs::path(mkdtemp(templ) ? templ : "") : fs::path(keep);
  if (dir.empty()) return 1;
  std::error_code ec;
  fs::create_directories(dir, ec);

  struct Doc {
    const char* name;
    fs::path path;
    fs::path shortPath;  // its first 1,000 pages, for the split into single pages
  };
  const int shortPages = pages < 1000 ? pages : 1000;
  std::vector<Doc> docs = {{"text", dir / "text.pdf", dir / "text-short.pdf"},
                           {"shared", dir / "shared.pdf", dir / "shared-short.pdf"}};
  if (!only.empty())
    docs.erase(std::remove_if(docs.begin(), docs.end(), [&](const Doc& d) { return only != d.name; }), docs.end());
  for (const Doc& d : docs) {
    const bool text = std::string(d.name) == "text";
    for (const auto& [path, n] : {std::make_pair(d.path, pages), std::make_pair(d.shortPath, shortPages)}) {
      if (fs::exists(path)) continue;
      if (!(text ? brisktest::WriteManyPagesPdf(n, path) : WriteSharedPdf(n, path))) return 1;
    }
  }
  std::vector<CRearrangePage> reverse, leaveOut, half;
  for (int p = pages; p >= 1; --p) {
    reverse.push_back({p, 90});
    if (p % 10 != 0) leaveOut.push_back({p, 90});
  }
  for (int p = pages / 2 + 1; p <= pages; ++p) half.push_back({p, 0});
  struct Order {
    const char* name;
    const std::vector<CRearrangePage>* list;
  };
  const Order orders[] = {{"reverse", &reverse}, {"leave-out", &leaveOut}, {"half", &half}};

  std::printf("# %d pages, best of %d runs\n%-8s %-10s %8s %8s %12s\n", pages, runs, "DOCUMENT", "ORDER", "SECONDS", "CPU",
              "BYTES");
  std::fflush(stdout);
  int failed = 0;
  for (const Doc& d : docs) {
    for (const Order& o : orders) {
      Timing best;
      const fs::path out = dir / (std::string(d.name) + "-" + o.name + ".pdf");
      for (int r = 0; r < runs; ++r) {
        const double c0 = CpuSeconds();
        const double s = Rearrange(d.path, out, *o.list);
        if (s < 0) {
          ++failed;
          break;
        }
        best.Keep(s, CpuSeconds() - c0);
      }
      std::printf("%-8s %-10s %8.3f %8.3f %12ju\n", d.name, o.name, best.wall, best.cpu,
                  static_cast<uintmax_t>(BytesBelow(out)));
      std::fflush(stdout);
    }
    for (const char* kind : {"range", "every"}) {
      const bool every = !std::strcmp(kind, "every");
      const fs::path out = dir / (std::string(d.name) + "-split-" + kind + (every ? "" : ".pdf"));
      Timing best;
      for (int r = 0; r < runs; ++r) {
        const double c0 = CpuSeconds();
        const double s = every ? Split(d.shortPath, out, kSplitEveryPage, "") : Split(d.path, out, kSplitOddPages, "");
        if (s < 0) {
          ++failed;
          break;
        }
        best.Keep(s, CpuSeconds() - c0);
      }
      std::printf("split %-8s %-5s %8.3f %8.3f %12ju\n", d.name, kind, best.wall, best.cpu,
                  static_cast<uintmax_t>(BytesBelow(out)));
      std::fflush(stdout);
    }
  }
  // One dictionary shared by every page: each page's copy holds its own two entries.
  const fs::path entries = dir / "entries.pdf";
  if ((only.empty() || only == "entries") && !fs::exists(entries) && !brisktest::WriteSharedEntriesPdf(pages, entries))
    return 1;
  if (only.empty() || only == "entries") {
    const fs::path out = dir / "entries-split-every";
    Timing best;
    for (int r = 0; r < runs; ++r) {
      const double c0 = CpuSeconds();
      const double s = Split(entries, out, kSplitEveryPage, "");
      if (s < 0) {
        ++failed;
        break;
      }
      best.Keep(s, CpuSeconds() - c0);
    }
    std::printf("split %-8s %-5s %8.3f %8.3f %12ju\n", "entries", "every", best.wall, best.cpu,
                static_cast<uintmax_t>(BytesBelow(out)));
    std::fflush(stdout);
    fs::remove_all(out, ec);
  }
  if (only.empty() || only == "entries") {
    const fs::path out = dir / "entries-combined.pdf";
    Timing best;
    for (int r = 0; r < runs; ++r) {
      const double c0 = CpuSeconds();
      const double s = Combine({entries, entries}, out);
      if (s < 0) {
        ++failed;
        break;
      }
      best.Keep(s, CpuSeconds() - c0);
    }
    std::printf("combine %-8s %-5s %8.3f %8.3f %12ju\n", "entries", "self", best.wall, best.cpu,
                static_cast<uintmax_t>(BytesBelow(out)));
    std::fflush(stdout);
  }
  if (keep.empty()) fs::remove_all(dir, ec);
  return failed ? 1 : 0;
}
