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
#include <sstream>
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

// A ruled table of 3 rows of 30 and 3 columns of 100 with its top-left corner at (x, top) in the
// page's reading coordinates (y down), and the text "R<row>C<col>" in every cell. `rotate` is the
// page's /Rotate (0 or 90) on a 612 x 792 box: for 90 the content is drawn so that the turned page
// reads it upright.
inline std::string RuledTable(float x, float top, int rotate) {
  // Reading point (ax, ay) to PDF user space.
  const auto user = [rotate](float ax, float ay) {
    std::ostringstream s;
    if (rotate == 90)
      s << ay << ' ' << ax;
    else
      s << ax << ' ' << 792 - ay;
    return s.str();
  };
  std::ostringstream s;
  s << "0 0 0 RG 1 w\n";
  for (float r : {0.f, 30.f, 60.f, 90.f}) s << user(x, top + r) << " m " << user(x + 300, top + r) << " l S\n";
  for (float c : {0.f, 100.f, 200.f, 300.f}) s << user(x + c, top) << " m " << user(x + c, top + 90) << " l S\n";
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 3; ++col) {
      const std::string matrix = rotate == 90 ? "0 1 -1 0 " : "1 0 0 1 ";
      s << "BT /F1 10 Tf " << matrix << user(x + 100 * (col - 1) + 8, top + 30 * (row - 1) + 19) << " Tm (R" << row
        << 'C' << col << ") Tj ET\n";
    }
  return s.str();
}

// Answers the screens' open and save panels from the test: a request is kept until the test answers it.
class FakeChooser : public IFileChooser {
 public:
  FakeChooser() { SetFileChooser(this); }
  ~FakeChooser() override { SetFileChooser(nullptr); }
  void chooseFiles(QWidget*, const QString&, const QString& startFolder, std::function<void(QStringList)> done) override {
    ++fileRequests;
    lastStartFolder = startFolder;
    pendingFiles = std::move(done);
  }
  void chooseFilesOfTypes(QWidget* window, const QString& title, const QString& startFolder,
                          const QStringList& extensions, std::function<void(QStringList)> done) override {
    lastExtensions = extensions;
    chooseFiles(window, title, startFolder, std::move(done));
  }
  void chooseSaveFile(QWidget*, const QString&, const QString& startFolder, const QString& proposedName,
                      const QString& extension, std::function<void(QString)> done) override {
    ++saveRequests;
    lastStartFolder = startFolder;
    lastProposedName = proposedName;
    lastExtensions = QStringList{extension};
    pendingSave = std::move(done);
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
  void answerSave(const QString& path) {
    auto done = std::move(pendingSave);
    pendingSave = nullptr;
    ASSERT_TRUE(done) << "no save panel is open";
    done(path);
  }
  bool folderPanelOpen() const { return static_cast<bool>(pendingFolder); }

  int fileRequests = 0;
  int folderRequests = 0;
  int saveRequests = 0;
  QString lastStartFolder;
  QString lastAcceptText;
  QString lastProposedName;
  QStringList lastExtensions;
  std::function<void(QString)> pendingSave;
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
