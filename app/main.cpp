// BriskPDF: starts the application, shows the main window with the home page and runs the event loop.
#include <QApplication>
#include <clocale>

#include "app/AppDelegate.h"
#include "app/QtSettings.h"
#include "shell/Settings.h"

int main(int argc, char** argv) {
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

  int result = 0;
  {
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    result = QApplication::exec();
  }
  SetAppSettings(nullptr);
  return result;
}
