// Entry point of the widget tests: makes the QApplication (offscreen unless told otherwise) with
// the application's look, then runs the tests. Listing the tests makes no QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <clocale>
#include <cstring>

#include "app/AppDelegate.h"

namespace {
// The offscreen platform warns about window features it lacks; keep the test log readable.
QtMessageHandler g_previousHandler = nullptr;
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  if (g_previousHandler) g_previousHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) listing = true;
  ::testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);
  g_previousHandler = qInstallMessageHandler(FilterMessages);
  QApplication app(argc, argv);
  setlocale(LC_NUMERIC, "C");
  SetUpApplicationLook(app);
  return RUN_ALL_TESTS();
}
