// The rearrange screen loading a long PDF in the real application: documents of 1,000 and 5,000
// pages (a line of text and an image of its own on every page), each loaded into the screen of one
// application run, one after the other. Per document: the seconds from the request until every
// thumbnail is in the grid, the longest pause of the window's event loop meanwhile and in the two
// seconds after (the grid laid out and drawn, then scrolled to its end and back), and the time per
// page. The last line gives the ratio of the 5,000-page time to the 1,000-page one (about 5 when
// the loading costs linear time) and whether every pause stayed under 0.2 s.
//
// Needs a display: run it under Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1400x900x24" build-rel/thumbnail_bench [PAGES...]
// PAGES replaces 1000 5000. Build with -DBRISK_BENCH=ON in a release build without sanitizers; not
// run by ctest.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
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

struct Result {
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
  return r;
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
  std::printf("%7s %9s %11s %13s %12s\n", "pages", "seconds", "cpu seconds", "ms per page", "longest pause");
  std::vector<Result> results;
  bool ok = true;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Result r = LoadInto(window->mainView(), files[i], sizes[i]);
    results.push_back(r);
    ok = ok && r.loaded && r.longestPauseMs < 200;
    std::printf("%7d %9.2f %11.2f %13.3f %9lld ms%s\n", r.pages, r.seconds, r.cpuSeconds, 1000.0 * r.seconds / r.pages,
                static_cast<long long>(r.longestPauseMs), r.loaded ? "" : "  (not loaded)");
    std::fflush(stdout);
  }
  if (results.size() >= 2 && results.front().seconds > 0)
    std::printf("ratio %d/%d pages: time %.2f, processor time %.2f (pages ratio %.2f); every pause under 200 ms: %s\n",
                results.back().pages, results.front().pages, results.back().seconds / results.front().seconds,
                results.front().cpuSeconds > 0 ? results.back().cpuSeconds / results.front().cpuSeconds : 0.0,
                static_cast<double>(results.back().pages) / results.front().pages, ok ? "yes" : "no");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 1;
}
