// Page rendering benchmark: renders every page of one PDF at a resolution (150 dpi by default),
// once into memory and once into TIFF files, and reports pages per second and the peak memory of
// the process.
//
//   render_bench [FILE.pdf | FOLDER] [DPI] [PASSWORD]
//
// A folder (by default $BRISK_CORPUS, else the shared test corpus) is searched for its largest PDF.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/WorkDir.h"
#include "reader/PageImageRenderer.h"

namespace fs = std::filesystem;

namespace {

// Walks the folder tree and keeps the biggest regular file so far. The extension match is
// case-sensitive, so "A.PDF" is passed over. On equal sizes the first one met stays, an empty file
// is never chosen, and the result is an empty path when nothing matched. An error while advancing
// ends the walk with the best found until then.
fs::path LargestPdf(const fs::path& folder) {
  fs::path best;
  std::uintmax_t bestSize = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".pdf") continue;
    const std::uintmax_t size = it->file_size(ec);
    if (!ec && size > bestSize) {
      bestSize = size;
      best = it->path();
    }
  }
  return best;
}

// The figure is a high-water mark of the whole process and never falls: 204800 KiB gives 200.0.
double PeakMegabytes() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  fs::path input = argc > 1 ? fs::path(argv[1]) : fs::path();
  if (input.empty()) {
    const char* env = std::getenv("BRISK_CORPUS");
    // A variable that is set but empty counts as unset.
    input = env && *env ? fs::path(env) : fs::path(BRISK_CORPUS_DEFAULT);
  }
  const float dpi = argc > 2 ? std::strtof(argv[2], nullptr) : 150.0f;
  const std::string password = argc > 3 ? argv[3] : "";
  std::error_code ec;
  // With the error code, a path that does not exist is simply not a directory, so it reaches the
  // check below instead of throwing.
  const fs::path file = fs::is_directory(input, ec) ? LargestPdf(input) : input;
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    std::fprintf(stderr, "render_bench: no PDF found at %s\n", input.string().c_str());
    return 1;
  }

  CPageImageRenderer renderer(file.string(), password);
  const int pages = renderer.GetPageCount();
  // Stopping at zero pages also keeps the per-page averages below from dividing by zero.
  if (pages <= 0) {
    std::fprintf(stderr, "render_bench: cannot open %s (%d)\n", file.string().c_str(), pages);
    return 1;
  }
  std::printf("file: %s (%.1f MB, %d pages) at %.0f dpi\n", file.string().c_str(),
              static_cast<double>(fs::file_size(file)) / 1e6, pages, static_cast<double>(dpi));

  using Clock = std::chrono::steady_clock;
  // Shared by both passes, so a page that fails in each counts twice.
  int failed = 0;
  // An A4 page at 150 dpi has about 2.2 million pixels, so a 32-bit sum would overflow after some
  // 990 pages.
  long long pixels = 0;
  auto start = Clock::now();
  for (int p = 1; p <= pages; ++p) {
    CPageBitmap bitmap;
    if (renderer.RenderPage(p, dpi, bitmap))
      pixels += static_cast<long long>(bitmap.m_nWidth) * bitmap.m_nHeight;
    else
      ++failed;
  }
  const double memorySeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Must be read before the TIFF pass, which could raise the peak.
  const double peakAfterMemory = PeakMegabytes();

  renderer.SetTempDir(GetWorkSubDir(kWorkDirTempImage));
  start = Clock::now();
  for (int p = 1; p <= pages; ++p) {
    int w = 0, h = 0;
    // The resolution is cut to a whole number here: 72.5 becomes 72, while the memory pass used
    // the fraction.
    const std::string tiff = renderer.RenderPageToTiff(p, static_cast<int>(dpi), w, h);
    if (tiff.empty())
      ++failed;
    else
      std::remove(tiff.c_str());
  }
  const double tiffSeconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("render to memory: %.2f s, %.2f pages/s, %.1f Mpixel/page\n", memorySeconds, pages / memorySeconds,
              static_cast<double>(pixels) / pages / 1e6);
  std::printf("render to TIFF:   %.2f s, %.2f pages/s\n", tiffSeconds, pages / tiffSeconds);
  std::printf("peak memory: %.1f MB after rendering to memory, %.1f MB at the end\n", peakAfterMemory,
              PeakMegabytes());
  if (failed) std::printf("failed pages: %d\n", failed);
  return failed ? 1 : 0;
}
