// The shared file-list controller on a bare table: the hooks in the order a screen relies on,
// password tests and the damaged-files alert, the extension filter of drops and where dropped files
// go, removal with reindexing, the status column's width rule, the refusal while a job runs, and
// the destination click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/AppHelperQt.h"
#include "app/FileListController.h"
#include "app/ui/AppTestSupport.h"
#include "app/widgets/FileTableView.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

class FileListControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.resize(600, 400);
    table = new BriskPDFTableView(&screen);
    table->setGeometry(0, 0, 600, 400);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    hooks.addRefused = [this] { return refused; };
    hooks.busy = [this] { return refused; };
    hooks.prepare = [this](PDFFileInfo& item) {
      events.push_back("prepare " + item.fileName());
      item.setDestType(3);
    };
    hooks.accepted = [this](PDFFileInfo& item) { events.push_back("accepted " + item.fileName()); };
    hooks.added = [this](PDFFileInfo* last) { events.push_back("added " + (last ? last->fileName() : "-")); };
    hooks.removed = [this] { events.push_back("removed"); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->done(0);
  }
  CFileListController* Make(CFileListSetup setup = CFileListSetup()) {
    auto* c = new CFileListController(&screen, table, setup, hooks);
    c->model()->setColumns({EFileColumn::Index, EFileColumn::FileName, EFileColumn::State},
                           {"No.", "Name", "Status"});
    c->setStateColumnWidth(setup.stateWidth);
    return c;
  }
  QString Pdf(const std::string& name, const std::string& user = std::string()) {
    brisktest::PdfFixture pdf;
    pdf.page("BT /F1 24 Tf 72 700 Td (Hello) Tj ET");
    pdf.page("BT /F1 24 Tf 72 700 Td (World) Tj ET");
    if (!user.empty()) pdf.encrypt(user, user + "-owner");
    const std::filesystem::path path = dir / name;
    EXPECT_TRUE(pdf.save(path));
    return QString::fromStdString(path.string());
  }
  QString Plain(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path) << text;
    return QString::fromStdString(path.string());
  }
  static QMimeData* Urls(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
  }

  apptest::ScopedSettings settings;
  brisktest::TempDir dir;
  QWidget screen;
  BriskPDFTableView* table = nullptr;
  CFileListHooks hooks;
  bool refused = false;
  std::vector<std::string> events;
};

TEST_F(FileListControllerTest, AddingTestsEachPdfListsGoodAndLockedOnesAndNamesDamagedOnes) {
  CFileListController* files = Make();
  const QString bad = Plain("bad.pdf", "%PDF-1.4 cut short");
  files->addFiles({Pdf("a.pdf"), bad, Pdf("locked.pdf", "pw")}, -1);

  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->at(0)->pageCount(), 2);
  EXPECT_EQ(files->at(0)->destType(), 3);  // the screen's options came before the test
  EXPECT_TRUE(files->at(1)->encrypted());
  EXPECT_EQ(files->at(1)->pageCount(), 1);
  EXPECT_EQ(files->cellText(1, 0), "2");
  EXPECT_EQ(files->cellText(1, 1), "locked.pdf");
  // Every file is prepared; only the readable ones are accepted; one "added" closes the add.
  const std::vector<std::string> expected = {"prepare a.pdf",      "accepted a.pdf", "prepare bad.pdf",
                                             "prepare locked.pdf", "accepted locked.pdf", "added locked.pdf"};
  EXPECT_EQ(events, expected);
  ASSERT_NE(files->lastAlert(), nullptr);
  EXPECT_TRUE(files->lastAlert()->informativeText().contains("    " + bad));

  // The locked file's password: a wrong one is refused and nothing kept; the owner password opens
  // it and is kept (the reader takes either password).
  EXPECT_EQ(files->checkPassword(files->at(1), "nope"), -4);
  EXPECT_TRUE(files->at(1)->userPassword().empty() && files->at(1)->ownerPassword().empty());
  EXPECT_EQ(files->checkPassword(files->at(1), "pw-owner"), 2);
  EXPECT_EQ(files->at(1)->userPassword() + files->at(1)->ownerPassword(), "pw-owner");
  EXPECT_EQ(files->at(1)->pageCount(), 2);
}

TEST_F(FileListControllerTest, DropsTakeTheListedKindsAboveTheRowAndAreRefusedWhileBusy) {
  CFileListSetup setup;
  setup.extensions = {"png", "jpg"};
  setup.pdfFiles = false;
  CFileListController* files = Make(setup);
  const QString a = Plain("a.png", "x"), b = Plain("b.JPG", "x"), c = Plain("c.pdf", "x");
  std::unique_ptr<QMimeData> first(Urls({a}));
  ASSERT_TRUE(files->acceptDrop(first.get(), -1));
  // Two more above the first row, in order; the PDF is not one of the kinds.
  std::unique_ptr<QMimeData> second(Urls({b, c, a}));
  ASSERT_TRUE(files->acceptDrop(second.get(), 0));
  ASSERT_EQ(files->count(), 3);
  EXPECT_EQ(files->at(0)->fileName(), "b.JPG");
  EXPECT_EQ(files->at(1)->fileName(), "a.png");
  EXPECT_EQ(files->at(2)->fileName(), "a.png");
  for (int row = 0; row < 3; ++row) EXPECT_EQ(files->at(row)->index(), static_cast<unsigned>(row + 1));
  // Nothing of the kinds: not taken. A job running: not taken either.
  std::unique_ptr<QMimeData> none(Urls({c}));
  EXPECT_FALSE(files->acceptDrop(none.get(), -1));
  refused = true;
  std::unique_ptr<QMimeData> busy(Urls({a}));
  EXPECT_FALSE(files->acceptDrop(busy.get(), -1));
  EXPECT_EQ(files->count(), 3);
}

TEST_F(FileListControllerTest, RemovalReindexesReportsTheFirstRowAndTheStatusColumnFollowsTheCount) {
  CFileListSetup setup;
  setup.stateWidth = 135;
  setup.narrowStateWidth = 120;
  setup.narrowFrom = 3;
  CFileListController* files = Make(setup);
  const QString a = Pdf("a.pdf");
  files->addFiles({a, a}, -1);
  EXPECT_EQ(files->stateColumnWidth(), 135);
  files->addFiles({a, a}, -1);
  EXPECT_EQ(files->stateColumnWidth(), 120);

  events.clear();
  table->selectionModel()->select(files->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table->selectionModel()->select(files->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(files->removeSelected(), 1);
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->at(1)->index(), 2u);
  EXPECT_EQ(files->stateColumnWidth(), 135);
  EXPECT_EQ(events, std::vector<std::string>{"removed"});
  table->clearSelection();
  EXPECT_EQ(files->removeSelected(), -1);  // nothing selected: nothing happens

  // A record whose password prompt was cancelled goes, unless a job runs.
  refused = true;
  files->removeRecord(files->at(0));
  EXPECT_EQ(files->count(), 2);
  refused = false;
  files->removeRecord(files->at(0));
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->at(0)->index(), 1u);
}

TEST_F(FileListControllerTest, OnlyADoneFileOpensItsOutput) {
  apptest::RecordingServices services;
  CFileListController* files = Make();
  files->addFiles({Pdf("a.pdf")}, -1);
  files->clickedDest(0);
  EXPECT_TRUE(services.opened.empty());
  const std::string out = (dir / "a.docx").string();
  files->at(0)->setDestFilePathName(out);
  files->at(0)->setStateIndex(kStateDone);
  files->clickedDest(0);
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0], QUrl::fromLocalFile(QString::fromStdString(out)));
}

}  // namespace
