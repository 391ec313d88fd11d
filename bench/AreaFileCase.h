// The area-file case of hostile_bench: a 28 MB all-pages area file within every cap of the reader
// (100 table areas of 5,000 lines on one page) read, built and filed into a file record, as the
// converter screen does behind its loading sheet. Run in a child process of its own for its time and
// peak memory.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "bench/BenchSupport.h"
#include "job/AreaFile.h"
#include "job/PDFFileInfo.h"
#include "support/AreaFileFixture.h"

namespace areafilecase {

// In the child: loads the file onto a one-page record; prints the areas filed and the seconds of
// reading and of building.
inline int LoadOne(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  pugi::xml_document document;
  if (!ReadAreaFile(path, document)) {
    std::printf("failed: unreadable");
    return 0;
  }
  const auto read = std::chrono::steady_clock::now();
  CAreaFileAreas areas;
  BuildAreaFileAreas(document, -1, 1, nullptr, areas);
  PDFFileInfo record;
  record.setPageCount(1);
  const int pages = record.FileAreas(std::move(areas));
  const auto built = std::chrono::steady_clock::now();
  const auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  std::printf("done: %zu areas on %d page(s); read %.2f s, built %.2f s", record.getGrids(1).size(), pages,
              seconds(start, read), seconds(read, built));
  return 0;
}

// In the parent: writes the file into `dir` and loads it in a child; one line of the bench's table.
inline void Run(const std::string& self, const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "large.mwap";
  if (!brisktest::WriteLargeAreaFile(file, 1, 100, 5000)) {
    std::printf("%-11s could not write the area file\n", "areafile");
    return;
  }
  const benchsupport::ChildResult r = benchsupport::RunChild({self, "--area-file", file.string()}, true);
  const std::string end = r.status == 0 ? r.out : std::string("the process died");
  std::printf("%-11s %-6s %9.2f %9.1f  %s (%.1f MB file)\n", "areafile", "mwap", r.seconds, r.peakMb, end.c_str(),
              static_cast<double>(std::filesystem::file_size(file)) / (1 << 20));
  std::fflush(stdout);
}

}  // namespace areafilecase
