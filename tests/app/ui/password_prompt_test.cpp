// The shared password prompt and the notices of the main view.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "app/AppDelegate.h"
#include "app/MainWndView.h"
#include "app/ToolScreen.h"
#include "app/ui/AppTestSupport.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

// A tool screen that answers both messages of the prompt.
class ListScreen : public CToolScreen, public ICheckPasswordSucceed, public IRemoveInvalidFile {
 public:
  // Same size as the 888 x 635 screen normally shown for the split tool, whose slot this one takes
  // in SetUp.
  ListScreen() { resize(888, 635); }
  void checkPasswordSucceed(IPasswordRecord* record) override { succeeded.push_back(record); }
  void removeInvalidFile(IPasswordRecord* record) override { removed.push_back(record); }
  std::vector<IPasswordRecord*> succeeded;
  std::vector<IPasswordRecord*> removed;
};

// Each test starts with a two-page encrypted PDF on disk and a shown window whose current screen
// is a ListScreen. The tests drive the prompt through the view, then read the outcome from the
// record, the last notice and the screen's two lists.
class PasswordPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brisktest::PdfFixture pdf;
    pdf.page("BT /F1 12 Tf 72 720 Td (one) Tj ET").page("BT /F1 12 Tf 72 720 Td (two) Tj ET");
    pdf.encrypt("user-secret", "owner-secret");
    // The space and accented letters make the path's UTF-8 form matter, both when the file is
    // opened and when a notice quotes it.
    path = (dir / "Locked \u00E9t\u00E9.pdf").string();
    ASSERT_TRUE(pdf.save(path));
    screen = new ListScreen;
    view()->setScreen(MainWndView::kSplit, screen);
    view()->setPasswordChecker(apptest::MuPdfCheckPassword);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view()->clickSplit();
    // The prompt's answers go to the current screen, so the tests that expect one depend on this.
    ASSERT_EQ(view()->currentView(), screen);
  }
  void TearDown() override {
    // Notices stay open after the call that raised them, so a test can end with one still showing.
    // A message box is a window even when it has a parent, so it is found here. The fixture's
    // window still exists at this point.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(0);
  }
  MainWndView* view() { return window.mainView(); }
  // Fills the field and runs the OK handler directly. The check finishes before this returns, so
  // callers test the result at once.
  void submit(const QString& text) {
    view()->passwordField()->setText(text);
    view()->clickInputPasswordOK();
  }

  apptest::ScopedSettings settings;
  brisktest::TempDir dir;
  std::string path;
  // Declared after the settings and the directory, so it is destroyed before them.
  BriskPDFMainWindow window;
  ListScreen* screen = nullptr;
};

TEST_F(PasswordPromptTest, EitherPasswordUnlocksTheFile) {
  for (const char* password : {"user-secret", "owner-secret"}) {
    SCOPED_TRACE(password);
    apptest::TestRecord record(path);
    view()->showInputPasswordView(&record);
    EXPECT_TRUE(view()->passwordPanel()->isVisible());
    EXPECT_TRUE(view()->passwordPanel()->isModal());
    // On the second pass this also shows that the first password was not left in the field.
    EXPECT_TRUE(view()->passwordField()->text().isEmpty());
    submit(password);
    EXPECT_EQ(record.userPassword, password);
    EXPECT_EQ(record.pageCount, 2);
    EXPECT_FALSE(view()->passwordPanel()->isVisible());
    ASSERT_FALSE(screen->succeeded.empty());
    EXPECT_EQ(screen->succeeded.back(), &record);
  }
  // Only the count is read here: each record ended with its pass of the loop, so the stored
  // pointers no longer point to live objects.
  EXPECT_EQ(screen->succeeded.size(), 2u);
  EXPECT_TRUE(screen->removed.empty());
}

TEST_F(PasswordPromptTest, AWrongPasswordKeepsThePanelOpenWithTheInvalidPasswordNotice) {
  apptest::TestRecord record(path);
  view()->showInputPasswordView(&record);
  submit("not-it");
  EXPECT_TRUE(view()->passwordPanel()->isVisible());
  EXPECT_EQ(view()->passwordField()->text(), "not-it");
  QMessageBox* notice = view()->lastNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->informativeText(), "The password is not correct. Please try again.");
  EXPECT_EQ(notice->parentWidget(), view()->passwordPanel());
  EXPECT_EQ(notice->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(record.userPassword.empty());
  EXPECT_TRUE(screen->succeeded.empty());

  // The notice closes and the right password still works in the same panel.
  notice->done(0);
  submit("user-secret");
  EXPECT_FALSE(view()->passwordPanel()->isVisible());
  EXPECT_EQ(record.pageCount, 2);
}

TEST_F(PasswordPromptTest, AnEmptyPasswordIsRefusedOnTheMainWindow) {
  apptest::TestRecord record(path);
  view()->showInputPasswordView(&record);
  // An empty entry gets the same text as a wrong one, but its notice hangs on the main window
  // instead of the panel.
  submit("");
  EXPECT_TRUE(view()->passwordPanel()->isVisible());
  QMessageBox* notice = view()->lastNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->parentWidget(), &window);
  EXPECT_EQ(notice->informativeText(), "The password is not correct. Please try again.");
}

TEST_F(PasswordPromptTest, ADeletedFileIsReportedAsDamagedAndDropped) {
  apptest::TestRecord record(path);
  view()->showInputPasswordView(&record);
  // Removed after the prompt has opened, so the failure arises when the password is submitted.
  std::filesystem::remove(path);
  submit("user-secret");
  EXPECT_FALSE(view()->passwordPanel()->isVisible());
  QMessageBox* notice = view()->lastNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->parentWidget(), &window);
  const QString expected = "The following PDF files are damaged or cannot be opened:\r\n    " + QString::fromStdString(path);
  EXPECT_EQ(notice->informativeText(), expected);
  EXPECT_TRUE(screen->removed.empty());  // only once the notice ends
  // Ending the notice is what delivers the removal, within this call: the next line checks it
  // without running the event loop.
  notice->done(0);
  ASSERT_EQ(screen->removed.size(), 1u);
  EXPECT_EQ(screen->removed[0], &record);
  EXPECT_TRUE(screen->succeeded.empty());
  EXPECT_EQ(record.pageCount, 0);
}

TEST_F(PasswordPromptTest, CancelClosesThePanelAndTellsNobody) {
  apptest::TestRecord record(path);
  view()->showInputPasswordView(&record);
  // Text is entered but never submitted, so the empty password below shows that Cancel discards
  // it.
  view()->passwordField()->setText("user-secret");
  view()->clickInputPasswordCancel();
  EXPECT_FALSE(view()->passwordPanel()->isVisible());
  EXPECT_TRUE(record.userPassword.empty());
  EXPECT_TRUE(screen->succeeded.empty());
  EXPECT_TRUE(screen->removed.empty());
}

TEST_F(PasswordPromptTest, AScreenThatDoesNotAnswerHearsNothingButTheRecordIsUnlocked) {
  // Leaves the split screen, so the ListScreen still exists but is no longer the one the prompt
  // answers to.
  view()->gobackHome();
  view()->clickExtractImages();  // a placeholder screen: answers neither message
  apptest::TestRecord record(path);
  view()->showInputPasswordView(&record);
  submit("owner-secret");
  EXPECT_EQ(record.userPassword, "owner-secret");
  EXPECT_EQ(record.pageCount, 2);
  EXPECT_TRUE(screen->succeeded.empty());
}

TEST_F(PasswordPromptTest, EncryptedFileNoticeUntilTheUserTurnsItOff) {
  // Returns the box only if this call raised a new one, since lastNotice may still give the
  // earlier box. The QPointer turns null if that box is deleted, so the comparison never uses a
  // stale address.
  auto noticeShown = [&]() {
    QPointer<QMessageBox> before = view()->lastNotice();
    view()->showEncryptedFile();
    QMessageBox* box = view()->lastNotice();
    return box && box != before ? box : nullptr;
  };
  QMessageBox* box = noticeShown();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->checkBox(), nullptr);
  EXPECT_EQ(box->checkBox()->text(), "Do not show this message again");
  box->done(0);  // check box left off
  // Closing with the box unticked stores nothing, so the notice appears again.
  EXPECT_FALSE(settings.settings.Contains("Show Encrypted Tips"));
  box = noticeShown();
  ASSERT_NE(box, nullptr);
  box->checkBox()->setChecked(true);
  box->done(0);
  // A missing key would give the default, true, so false proves the choice was stored.
  EXPECT_FALSE(settings.settings.GetBool("Show Encrypted Tips", true));
  EXPECT_EQ(noticeShown(), nullptr);
}

}  // namespace
