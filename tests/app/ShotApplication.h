// The real application for the window checks under Xvfb (the *_main.cpp programs): the process set
// up as the application sets itself up, in-memory settings, the application started and its main
// window shown.
#pragma once

#include <QApplication>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/AppDelegate.h"
#include "shell/Settings.h"

namespace apptest {

// Numbers in the C locale, the application's names and its look, as the application's start does.
inline void SetUpAsTheApplication(QApplication& app) {
  setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName("BriskPDF");
  QApplication::setApplicationName("BriskPDF");
  SetUpApplicationLook(app);
}

class ShotApplication {
 public:
  explicit ShotApplication(QApplication& app) {
    SetUpAsTheApplication(app);
    SetAppSettings(&m_settings);
  }
  ~ShotApplication() {
    m_delegate.reset();
    SetAppSettings(nullptr);
  }
  // Starts the application and waits for its main window; null (after saying so) when it does
  // not show.
  BriskPDFMainWindow* start() {
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->applicationDidFinishLaunching();
    BriskPDFMainWindow* window = m_delegate->mainWindow();
    if (QTest::qWaitForWindowExposed(window, 10000)) return window;
    std::fprintf(stderr, "the window did not show\n");
    return nullptr;
  }

 private:
  CMemorySettings m_settings;
  std::unique_ptr<AppDelegate> m_delegate;
};

// The main of a window check called as "<program> <output folder>": starts the application and runs
// `check` with its main window and the folder; the check's result is the exit status (2 for a wrong
// call, 1 when the window does not show).
inline int RunWindowCheck(int argc, char** argv,
                          const std::function<int(BriskPDFMainWindow* window, const QString& folder)>& check) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  ShotApplication application(app);
  BriskPDFMainWindow* window = application.start();
  return window ? check(window, folder) : 1;
}

}  // namespace apptest
