// The rearrange screen loading a PDF of 400 pages in the real application under Xvfb: while the
// loading sheet counts the pages ("Loading k / n"), the empty list's choose-file button and its hint
// are not on the screen with it - the sheet is drawn over an empty grid - and once the pages are in,
// the sheet is gone and the grid shows them. The screen is sampled every 20 ms during the loading; a
// screenshot of the first sample with the sheet is saved to "<folder>/loading-sheet.png". Then, with
// the X pointer and keyboard (xdotool) while the sheet counts: a click on the screen's Back arrow
// ends the loading and goes home, and Esc ends it. Prints one line per check and exits 1 when one
// fails.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/AppHelperQt.h"
#include "app/HomepageView.h"
#include "app/MainWndView.h"
#include "app/ShotApplication.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/widgets/StateImageButton.h"
#include "support/HostilePdfs.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", what, ok ? "ok" : "FAILED");
  if (!ok) ++g_failures;
}

// The loading sheet while it is on the screen (null otherwise).
QDialog* LoadingSheet(QWidget* screen) {
  for (QDialog* dialog : screen->findChildren<QDialog*>())
    if (dialog->isVisible())
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text().startsWith(LoadQString("IDS_LOADING_FILES"))) return dialog;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  return apptest::RunWindowCheck(argc, argv, [](BriskPDFMainWindow* window, const QString& folder) {
    const std::filesystem::path pdf = std::filesystem::path(folder.toStdString()) / "pages.pdf";
    if (!brisktest::WriteImagePagesPdf(400, pdf)) return 1;
    MainWndView* view = window->mainView();
    view->clickRearrangePDF();
    auto* screen = qobject_cast<RearrangePDFView*>(view->screen(MainWndView::kRearrange));
    if (!screen) return 1;
    QTest::qWait(300);
    Check(screen->chooseFileButton()->isVisible() && screen->chooseTipLabel()->isVisible(),
          "the empty list shows the choose-file button and its hint");

    int samples = 0, together = 0;
    bool saved = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      QDialog* sheet = LoadingSheet(screen);
      if (!sheet) return;
      ++samples;
      if (screen->chooseFileButton()->isVisible() || screen->chooseTipLabel()->isVisible()) ++together;
      if (!saved) saved = window->screen()->grabWindow(0).save(folder + "/loading-sheet.png");
    });
    sampler.start(20);
    screen->addFilesInBackground({QString::fromStdString(pdf.string())}, 0);
    (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, 120000);
    sampler.stop();
    QTest::qWait(300);
    std::printf("  %d samples with the loading sheet on the screen\n", samples);
    Check(samples > 0, "the loading sheet is on the screen while the pages load");
    Check(together == 0, "the choose-file button and its hint are never shown with the loading sheet");
    Check(screen->itemCount() == 400 && !LoadingSheet(screen), "the pages are listed and the sheet is gone");
    Check(!screen->chooseFileButton()->isVisible() && !screen->chooseTipLabel()->isVisible(),
          "the listed pages hide the choose-file button and its hint");

    // Back, clicked with the pointer while the sheet counts.
    screen->clickClear();
    screen->addFilesInBackground({QString::fromStdString(pdf.string())}, 0);
    (void)QTest::qWaitFor([screen] { return LoadingSheet(screen) != nullptr; }, 10000);
    QTest::qWait(100);
    const QPoint back = screen->backButton()->mapToGlobal(screen->backButton()->rect().center());
    QProcess::execute("xdotool",
                      {"mousemove", "--sync", QString::number(back.x()), QString::number(back.y()), "click", "1"});
    const QWidget* homePage = view->homepageView();
    const bool home = QTest::qWaitFor([view, homePage] { return view->currentView() == homePage; }, 10000);
    Check(home && !screen->isLoading(), "a click on the Back arrow during the loading ends it and goes home");

    // Esc, typed while the sheet counts.
    view->clickRearrangePDF();
    screen->addFilesInBackground({QString::fromStdString(pdf.string())}, 0);
    (void)QTest::qWaitFor([screen] { return LoadingSheet(screen) != nullptr; }, 10000);
    QProcess::execute("xdotool", {"windowfocus", "--sync", QString::number(window->winId())});
    QTest::qWait(300);
    QProcess::execute("xdotool", {"key", "Escape"});
    const bool ended = QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000);
    Check(ended && !LoadingSheet(screen) && screen->itemCount() == 0, "Esc during the loading ends it");
    return g_failures == 0 ? 0 : 1;
  });
}
