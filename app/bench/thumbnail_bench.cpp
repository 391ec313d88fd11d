// The rearrange screen loading a long PDF in the real application: documents of 1,000 and 5,000
// pages (a line of text and an image of its own on every page), each loaded into the screen of one
// application run, one after the other. Per document: the seconds from the request until every
// thumbnail is in the grid, the longest pause of the window's event loop meanwhile and in the two
// seconds after (the grid laid out and drawn, then scrolled to its end and back), the time per
// page and the process's resident memory with the pages in the screen (the screen keeps only the
// thumbnails near its views, so this stays flat in the page count: under 0.5 GB at 20,000 pages).
// The last line gives the ratio of the 5,000-page time to the 1,000-page one (about 5 when the
// loading costs linear time) and whether every pause stayed under 0.2 s.
//
// Then the load given up: the largest document loaded again and, once a second of it has gone,
// ended with the loading sheet's Cancel, then with Back. One line each: the seconds from the click
// until the load's thread has ended (within 1 s), the longest pause meanwhile, and the pages in the
// screen after (0; after Back, in the screen opened again).
//
// Needs a display: run it under Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1400x900x24" build-rel/thumbnail_bench [PAGES...]
// PAGES replaces 1000 5000 (20000 for the memory bound). Build with -DBRISK_BENCH=ON in a release
// build without sanitizers; not run by ctest.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/MainWndView.h"
#include "app/ShotApplication.h"
#include "app/tools/ThumbnailToolViews.h"
#include "support/HostilePdfs.h"

namespace {

namespace fs = std::filesystem;

// The longest time the event loop went without running a 5 ms timer, since start().
class PauseWatch {
 public:
  PauseWatch() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_timer.start(5);
  }
  qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

 private:
  void tick() {
    const qint64 now = m_clock.elapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0, m_longest = 0;
};

// Processor seconds (user and system) of the whole process so far.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// The process's resident memory now, in MB (VmRSS).
double ResidentMb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024.0;
}

struct Result {
  double residentMb = 0;
  int pages = 0;
  double seconds = 0;
  double cpuSeconds = 0;
  qint64 longestPauseMs = 0;
  bool loaded = false;
};

Result LoadInto(MainWndView* view, const fs::path& pdf, int pages) {
  Result r;
  r.pages = pages;
  view->gobackHome();
  view->clickRearrangePDF();
  auto* screen = qobject_cast<RearrangePDFView*>(view->screen(MainWndView::kRearrange));
  if (!screen) return r;
  QTest::qWait(200);
  PauseWatch watch;
  QElapsedTimer clock;
  watch.start();
  clock.start();
  const double cpu0 = CpuSeconds();
  screen->addFilesInBackground({QString::fromStdString(pdf.string())}, 0);
  r.loaded = QTest::qWaitFor([&] { return !screen->isLoading() && screen->itemCount() == pages; }, 600000);
  r.seconds = clock.elapsed() / 1000.0;
  r.cpuSeconds = CpuSeconds() - cpu0;
  // The grid laid out and drawn, then scrolled to its end and back to its start.
  QTest::qWait(1000);
  QScrollBar* bar = screen->grid()->verticalScrollBar();
  bar->setValue(bar->maximum());
  QTest::qWait(500);
  bar->setValue(0);
  QTest::qWait(500);
  r.longestPauseMs = watch.longest();
  r.residentMb = ResidentMb();
  return r;
}

// Loads the document again and gives the load up after a second, with the sheet's Cancel or with
// Back; true when the load ended within 1 s and nothing of it is in the screen.
bool GiveUpLoad(MainWndView* view, const fs::path& pdf, bool back) {
  view->gobackHome();
  view->clickRearrangePDF();
  auto* screen = qobject_cast<RearrangePDFView*>(view->screen(MainWndView::kRearrange));
  if (!screen) return false;
  QTest::qWait(200);
  screen->addFilesInBackground({QString::fromStdString(pdf.string())}, 0);
  QTest::qWait(1000);
  const bool wasLoading = screen->isLoading();
  PauseWatch watch;
  QElapsedTimer clock;
  watch.start();
  clock.start();
  if (back) {
    view->gobackHome();
  } else {
    screen->loadingCancelButton()->click();
  }
  const bool ended = QTest::qWaitFor([&] { return screen->cancelledLoadCount() == 0 && !screen->isLoading(); }, 60000);
  const double seconds = clock.elapsed() / 1000.0;
  const qint64 pause = watch.longest();
  if (back) {
    view->clickRearrangePDF();
    QTest::qWait(300);
  }
  const int left = screen->itemCount();
  std::printf("%-7s %9.3f s to end the load, longest pause %lld ms, %d pages in the screen after%s\n",
              back ? "back" : "cancel", seconds, static_cast<long long>(pause), left,
              wasLoading ? "" : "  (the load had ended before)");
  std::fflush(stdout);
  return wasLoading && ended && seconds <= 1.0 && left == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {1000, 5000};
  char dir[] = "/tmp/thumbnail_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::vector<fs::path> files;
  for (int pages : sizes) {
    files.push_back(fs::path(dir) / ("pages-" + std::to_string(pages) + ".pdf"));
    if (!brisktest::WriteImagePagesPdf(pages, files.back())) return 1;
  }
  QApplication app(argc, argv);
  apptest::ShotApplication application(app);
  BriskPDFMainWindow* window = application.start();
  if (!window) return 1;
  std::printf("%7s %9s %11s %13s %16s %12s\n", "pages", "seconds", "cpu seconds", "ms per page", "longest pause",
              "resident MB");
  std::vector<Result> results;
  bool ok = true;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Result r = LoadInto(window->mainView(), files[i], sizes[i]);
    results.push_back(r);
    ok = ok && r.loaded && r.longestPauseMs < 200;
    std::printf("%7d %9.2f %11.2f %13.3f %13lld ms %12.0f%s\n", r.pages, r.seconds, r.cpuSeconds,
                1000.0 * r.seconds / r.pages, static_cast<long long>(r.longestPauseMs), r.residentMb,
                r.loaded ? "" : "  (not loaded)");
    std::fflush(stdout);
  }
  if (results.size() >= 2 && results.front().seconds > 0)
    std::printf("ratio %d/%d pages: time %.2f, processor time %.2f (pages ratio %.2f); every pause under 200 ms: %s\n",
                results.back().pages, results.front().pages, results.back().seconds / results.front().seconds,
                results.front().cpuSeconds > 0 ? results.back().cpuSeconds / results.front().cpuSeconds : 0.0,
                static_cast<double>(results.back().pages) / results.front().pages, ok ? "yes" : "no");
  if (!files.empty()) {
    ok = GiveUpLoad(window->mainView(), files.back(), false) && ok;
    ok = GiveUpLoad(window->mainView(), files.back(), true) && ok;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
