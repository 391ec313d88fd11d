// A click made while the converter adds a file, in the real application under Xvfb, driven with
// xdotool as a person would: the Add panel is opened with a click, a PDF's path is typed into its
// name field until the panel's completion list shows, and Return chooses the file. The count of the
// file's pages is held (through the list's page-count hook) until the check lets it go, so what
// happens meanwhile never depends on the machine's speed. While it is held: the panel must be gone
// from the screen (no visible "Add Files" window, and the part of the screen it covered shows the
// converter again), and a click on Start is made. Once the count is let go, that click must start
// the conversion, and its Word file must be written.
// Prints one line per check; exits 1 when one fails.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/FileListController.h"
#include "app/MainWndView.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "app/ShotApplication.h"
#include "app/widgets/StateImageButton.h"
#include "job/PDFConverterImp.h"
#include "shell/AppHelper.h"
#include "support/PdfFixture.h"

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", what.c_str(), ok ? "ok" : "FAILED");
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// The output of a shell command, without its last line end.
std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Waits up to `seconds` for `done`, asking every 100 ms.
template <typename F>
bool WaitFor(F done, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// The page count, held on whichever thread runs it until the check lets it go.
struct CountGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool released = false;

  void hold() {
    std::unique_lock<std::mutex> lock(mutex);
    started = true;
    changed.notify_all();
    // Never for ever: a check that failed earlier still ends.
    changed.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
  }
  bool waitStarted(int seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return started; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
};

}  // namespace

int main(int argc, char** argv) {
  return apptest::RunWindowCheck(argc, argv, [](BriskPDFMainWindow* window, const QString& outputFolder) {
    const std::string folder = outputFolder.toLocal8Bit().toStdString();
    const std::string pdfs = folder + "/pdfs";
    const std::string out = folder + "/out";
    std::filesystem::create_directories(pdfs);
    std::filesystem::create_directories(out);
    // Two names that begin alike, so that the panel's completion list has something to offer.
    if (!brisktest::WriteHelloPdf(pdfs + "/held.pdf", 2) || !brisktest::WriteHelloPdf(pdfs + "/held-also.pdf", 1))
      return 1;
    SetOutputDirectory(out);
    MainWndView* view = window->mainView();
    view->clickToWord();
    auto* screen = qobject_cast<PDFConverterView*>(view->screen(MainWndView::kConverter));
    if (!screen) return 1;
    (void)QTest::qWaitFor([&] { return view->size().width() == 1140; }, 5000);

    CountGate gate;
    CFileListController::SetPageCountHook([&gate](const QString&) { gate.hold(); });
    std::atomic<int> jobs{0};
    screen->setJobCreatedHook([&jobs](PDFConverterImp&) { ++jobs; });
    // Whether a popup (the completion list) is open, seen from the window's thread.
    std::atomic<bool> popupOpen{false};
    QTimer popupWatch;
    QObject::connect(&popupWatch, &QTimer::timeout, [&popupOpen] {
      popupOpen = QApplication::activePopupWidget() != nullptr;
    });
    popupWatch.start(20);

    const QPoint add = screen->addButton()->mapToGlobal(screen->addButton()->rect().center());
    const QPoint start = screen->startButton()->mapToGlobal(screen->startButton()->rect().center());
    std::atomic<bool> finished{false};

    std::thread driver([&] {
      const std::string shots = folder + "/";
      Run("xdotool mousemove --sync 5 5");
      // The converter as the screen shows it once drawn: two pictures in a row that agree.
      Run("import -window root '" + shots + "before.png'");
      Check(WaitFor(
                [&] {
                  Run("import -window root '" + shots + "settled.png'");
                  const std::string ae = Run("compare -metric AE '" + shots + "before.png' '" + shots +
                                             "settled.png' null: 2>&1");
                  Run("mv '" + shots + "settled.png' '" + shots + "before.png'");
                  return ae == "0";
                },
                10),
            "the converter is drawn");
      Run("xdotool mousemove --sync " + std::to_string(add.x()) + " " + std::to_string(add.y()) + " click 1");
      const std::string panel = Run("timeout 30 xdotool search --sync --onlyvisible --name '^Add Files$' | head -1");
      Check(!panel.empty(), "the Add panel opens");
      if (panel.empty()) {
        finished = true;
        return;
      }
      const std::string geometry = Run("xdotool getwindowgeometry --shell " + panel +
                                       " | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ { printf \"%s \", $2 }'");
      int px = 0, py = 0, pw = 0, ph = 0;
      std::sscanf(geometry.c_str(), "%d %d %d %d", &px, &py, &pw, &ph);
      std::printf("panel %s at %d,%d %dx%d\n", panel.c_str(), px, py, pw, ph);
      Run("xdotool windowfocus --sync " + panel + " 2>/dev/null");
      // The path typed as a person types it; the completion list opens on the way.
      Run("xdotool type --delay 40 '" + pdfs + "/held.pdf'");
      Check(WaitFor([&] { return popupOpen.load(); }, 10), "the completion list is open");
      Run("xdotool key Return");

      Check(gate.waitStarted(30), "the page count starts");
      // While the count is held: the panel is gone from the X server and the screen where it was
      // shows the converter as before the panel opened.
      const std::string crop = std::to_string(pw) + "x" + std::to_string(ph) + "+" + std::to_string(px) + "+" +
                               std::to_string(py);
      long differing = -1;
      const bool gone = WaitFor(
          [&] {
            if (!Run("xdotool search --onlyvisible --name '^Add Files$'").empty()) return false;
            Run("import -window root '" + shots + "during.png'");
            const std::string ae = Run("compare -metric AE -fuzz 8% '" + shots + "before.png[" + crop + "]' '" + shots +
                                       "during.png[" + crop + "]' null: 2>&1");
            differing = std::atol(ae.c_str());
            return differing >= 0 && differing < static_cast<long>(pw) * ph / 500;
          },
          10);
      std::printf("pixels of the panel's place that differ from the converter: %ld of %d\n", differing, pw * ph);
      Check(gone, "the panel is gone from the screen during the count");

      // A click on Start during the count, in the X server before the count is let go.
      Run("xdotool mousemove --sync " + std::to_string(start.x()) + " " + std::to_string(start.y()) + " click 1");
      Run("xdotool getmouselocation");
      gate.release();
      Check(WaitFor([&] { return jobs.load() == 1; }, 30), "the click on Start made during the count starts the job");
      Check(jobs.load() == 1 && WaitFor([&] { return std::filesystem::exists(out + "/held.docx"); }, 120),
            "the Word file is written");
      finished = true;
    });
    (void)QTest::qWaitFor([&] { return finished.load(); }, 300000);
    gate.release();
    driver.join();
    CFileListController::SetPageCountHook({});
    (void)QTest::qWaitFor([&] { return !screen->isConverting(); }, 60000);
    std::printf("%s\n", g_failures ? "FAILED" : "all checks passed");
    return g_failures ? 1 : 0;
  });
}
