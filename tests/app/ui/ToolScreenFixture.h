// A file-list tool screen in the main window, with a file chooser the test answers, recorded
// desktop calls, in-memory settings, an output folder and PDF fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppDelegate.h"
#include "app/MainWndView.h"
#include "shell/AppHelper.h"
#include "app/tools/FileListToolView.h"
#include "app/ui/AppTestSupport.h"
#include "app/ui/ConverterFixture.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace apptest {

// Gives each test a fresh main window, shown before the test body runs, with its files kept in a
// temporary folder. A test normally writes its PDFs, calls Open() to reach a screen, answers the
// chooser, and waits with WaitForEnd() or Settle().
class ToolScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    outDir = dir / "out";
    std::filesystem::create_directories(outDir);
    SetOutputDirectory(outDir.string());
    window = std::make_unique<BriskPDFMainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    CloseAlerts();
    // A test may have reset the window itself, so it can be null here.
    if (window) view()->gobackHome();
    window.reset();
  }
  MainWndView* view() { return window->mainView(); }

  // Opens a tool through the main window's navigation and returns its screen.
  template <class Screen>
  Screen* Open(void (MainWndView::*click)(), MainWndView::Screen which) {
    // Go home first, so that the click starts from the home page even when a test opens a second
    // tool.
    if (view()->currentView() != view()->homepageView()) view()->gobackHome();
    (view()->*click)();
    auto* screen = qobject_cast<Screen*>(view()->screen(which));
    // ASSERT macros need a void function, so a wrong screen type is only recorded and null is
    // returned; callers must check before using it.
    EXPECT_NE(screen, nullptr);
    EXPECT_EQ(view()->currentView(), screen);
    return screen;
  }

  QString Pdf(const std::string& name, int pages = 1, const std::string& user = std::string(),
              const std::string& owner = std::string()) {
    brisktest::PdfFixture pdf;
    for (int i = 1; i <= pages; ++i) pdf.page("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET");
    // Either password alone is enough to encrypt the file.
    if (!user.empty() || !owner.empty()) pdf.encrypt(user, owner);
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(pdf.save(path));
    return QString::fromStdString(path.string());
  }
  QString Damaged(const std::string& name) {
    const std::filesystem::path path = dir / name;
    // The text has a PDF header but no objects or trailer. The temporary stream closes at the end
    // of this statement, so the file is complete before its path is returned.
    std::ofstream(path) << "%PDF-1.4 this file was cut short";
    return QString::fromStdString(path.string());
  }
  static void CloseAlerts() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
  }
  // Handles events while waiting, and returns false if the screen is still converting after `ms`
  // milliseconds.
  static bool WaitForEnd(FileListToolView* screen, int ms = 60000) {
    return QTest::qWaitFor([screen] { return !screen->isConverting(); }, ms);
  }
  static void Settle() {
    // A handled event may queue another, so several passes are made.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  // Members are destroyed in reverse order: the window, declared last, goes before the services,
  // chooser and settings.
  ScopedSettings settings;
  brisktest::TempDir dir;
  std::filesystem::path outDir;
  FakeChooser chooser;
  RecordingServices services;
  std::unique_ptr<BriskPDFMainWindow> window;
};

}  // namespace apptest
