// BriskPDF: starts the application, shows the main window with the home page and runs the event loop.
#include <QApplication>
#include <clocale>

#include "Common/WorkDir.h"
#include "app/AppDelegate.h"
#include "app/QtSettings.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"

int main(int argc, char** argv) {
  // Before any thread exists: SIGINT, SIGTERM and SIGHUP remove the work folder and the temporary
  // outputs before the process ends. What a killed run left behind goes now.
  InstallCleanupOnSignals();
  RemoveStaleWorkDirs();
  QApplication app(argc, argv);
  // Qt takes the process locale from the environment; numbers must never follow it.
  setlocale(LC_NUMERIC, "C");
  QApplication::setOrganizationName("BriskPDF");
  QApplication::setApplicationName("BriskPDF");
  QApplication::setApplicationVersion(BRISKPDF_VERSION);
  QApplication::setQuitOnLastWindowClosed(true);
  SetUpApplicationLook(app);

  CQtSettings settings;
  SetAppSettings(&settings);
  RemoveStaleOutputTemps(GetOutputDirectory());

  int result = 0;
  {
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    result = QApplication::exec();
  }
  SetAppSettings(nullptr);
  return result;
}
