// The converter screen in the main window, with a file chooser the test answers, recorded desktop
// calls, in-memory settings, an output folder and PDF fixtures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/AppDelegate.h"
#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/HomepageView.h"
#include "app/MainWndView.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "shell/AppHelper.h"
#include "app/ui/AppTestSupport.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace apptest {

// Answers the screens' open panels from the test: a request is kept until the test answers it.
class FakeChooser : public IFileChooser {
 public:
  FakeChooser() { SetFileChooser(this); }
  ~FakeChooser() override { SetFileChooser(nullptr); }
  void chooseFiles(QWidget*, const QString&, const QString& startFolder, std::function<void(QStringList)> done) override {
    ++fileRequests;
    lastStartFolder = startFolder;
    pendingFiles = std::move(done);
  }
  void chooseFolder(QWidget*, const QString&, const QString& startFolder, const QString& acceptText,
                    std::function<void(QString)> done) override {
    ++folderRequests;
    lastStartFolder = startFolder;
    lastAcceptText = acceptText;
    pendingFolder = std::move(done);
  }
  void answerFiles(const QStringList& paths) {
    auto done = std::move(pendingFiles);
    pendingFiles = nullptr;
    ASSERT_TRUE(done) << "no file panel is open";
    done(paths);
  }
  void answerFolder(const QString& path) {
    auto done = std::move(pendingFolder);
    pendingFolder = nullptr;
    ASSERT_TRUE(done) << "no folder panel is open";
    done(path);
  }
  bool folderPanelOpen() const { return static_cast<bool>(pendingFolder); }

  int fileRequests = 0;
  int folderRequests = 0;
  QString lastStartFolder;
  QString lastAcceptText;
  std::function<void(QStringList)> pendingFiles;
  std::function<void(QString)> pendingFolder;
};

class ConverterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    outDir = dir / "out";
    std::filesystem::create_directories(outDir);
    SetOutputDirectory(outDir.string());
    window = std::make_unique<BriskPDFMainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    screen = qobject_cast<PDFConverterView*>(view()->screen(MainWndView::kConverter));
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override {
    CloseAlerts();
    if (window) view()->gobackHome();
    window.reset();
  }

  MainWndView* view() { return window->mainView(); }

  // Opens the converter for a kind through the main window's navigation.
  void Open(int type) {
    if (view()->currentView() != view()->homepageView()) view()->gobackHome();
    switch (type) {
      case 1: view()->clickToWord(); break;
      case 2: view()->clickToPpt(); break;
      case 3: view()->clickToExcel(); break;
      case 6: view()->clickToEpub(); break;
      case 8: view()->clickToImage(); break;
      case 11: view()->clickToPages(); break;
      case 12: view()->clickToNumbers(); break;
      case 13: view()->clickToKeynote(); break;
      default: FAIL() << "no converter kind " << type;
    }
    ASSERT_EQ(view()->currentView(), screen);
  }

  // A PDF of `pages` pages with a line of text on each; locked with the two passwords when given.
  QString Pdf(const std::string& name, int pages = 1, const std::string& user = std::string(),
              const std::string& owner = std::string()) {
    brisktest::PdfFixture pdf;
    for (int i = 1; i <= pages; ++i) pdf.page("BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET");
    if (!user.empty() || !owner.empty()) pdf.encrypt(user, owner);
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(pdf.save(path));
    return QString::fromStdString(path.string());
  }
  QString Damaged(const std::string& name) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path) << "%PDF-1.4 this file was cut short";
    return QString::fromStdString(path.string());
  }

  // The alerts (message boxes) on screen now.
  static std::vector<QMessageBox*> VisibleAlerts() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.push_back(box);
    return boxes;
  }
  static void CloseAlerts() {
    for (QMessageBox* box : VisibleAlerts()) box->done(0);
  }
  // Runs queued calls (the screen queues some of its steps).
  static void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  ScopedSettings settings;
  brisktest::TempDir dir;
  std::filesystem::path outDir;
  FakeChooser chooser;
  RecordingServices services;
  std::unique_ptr<BriskPDFMainWindow> window;
  PDFConverterView* screen = nullptr;
};

}  // namespace apptest
