// Area files made by the tests and benchmarks: a large all-pages file within every cap of the area
// file reader (file size, lines per area, areas per page), the kind that takes seconds to read and
// build.
#pragma once

#include <filesystem>

namespace brisktest {

// Writes an all-pages area file ("mwap") to `path`: `areas` table areas on each of the first `pages`
// pages, each area 500 x 500 points with `lines` lines (alternately rows and columns, spread
// evenly over the area) and one cell per unit of the first row. False when the file cannot be written.
bool WriteLargeAreaFile(const std::filesystem::path& path, int pages, int areas, int lines);

}  // namespace brisktest
