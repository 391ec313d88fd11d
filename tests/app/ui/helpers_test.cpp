// The Qt-side helpers: string and path conversions in any locale, text sizes, the output folder's
// opening, the settings store on QSettings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/QtSettings.h"
#include "shell/AppHelper.h"
#include "app/ui/AppTestSupport.h"
#include "support/TestDirs.h"

namespace {

// Restores the process locale when a test ends.
class ScopedLocale {
 public:
  // setlocale with a null name only queries. Its result is copied into a string because a later
  // call may overwrite the buffer, and m_old is declared before m_ok, so it is filled before the
  // locale changes. A locale the system lacks leaves the old one in force and m_ok false.
  explicit ScopedLocale(const char* name) : m_old(setlocale(LC_ALL, nullptr)) { m_ok = setlocale(LC_ALL, name) != nullptr; }
  ~ScopedLocale() {
    setlocale(LC_ALL, m_old.c_str());
    // Numbers go back to the "C" form whatever was saved, so the decimal sign stays a point for
    // later tests.
    setlocale(LC_NUMERIC, "C");
  }
  bool ok() const { return m_ok; }

 private:
  std::string m_old;
  bool m_ok = false;
};

TEST(StringHelpers, NonAsciiPathRoundTripsInEveryLocale) {
  const QString name = QString::fromUtf8("R\u00E9sum\u00E9 \u65E5\u672C.pdf");
  const std::wstring wide = L"R\u00E9sum\u00E9 \u65E5\u672C.pdf";
  // The "C" locale cannot express these characters, so a conversion that relied on the process
  // locale would fail in the first round.
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    ScopedLocale scoped(locale);
    ASSERT_TRUE(scoped.ok());
    brisktest::TempDir dir;
    const QString path = QString::fromStdString(dir.str()) + "/" + name;

    // The wide form holds the characters; it goes back unchanged.
    const std::wstring widePath = QStringToWString(path);
    // Only the tail is compared, since the temporary folder in front of it differs from run to
    // run.
    EXPECT_EQ(widePath.substr(widePath.size() - wide.size()), wide);
    EXPECT_EQ(WStringToQStringLocale(widePath), path);
    EXPECT_EQ(WStringToQString(widePath), path);
    // The narrow form is the UTF-8 bytes, usable with the file system as they are.
    const std::string narrow = QStringToString(path);
    EXPECT_EQ(narrow, dir.str() + "/R\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.pdf");
    { std::ofstream(narrow) << "x"; }
    // The file was created through the narrow bytes and is found through the QString, so both
    // forms name the same file.
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(QFileInfo(WStringToQStringLocale(widePath)).isFile());
  }
}

TEST(StringHelpers, EdgeCases) {
  EXPECT_EQ(QStringToString(QString()), "");
  // 0xD800 is a lone surrogate, which is not valid text. This conversion then drops the whole
  // string, "ab" included, and returns an empty but not null result.
  EXPECT_TRUE(WStringToQString(std::wstring(L"ab") + static_cast<wchar_t>(0xD800)).isEmpty());
  EXPECT_FALSE(WStringToQString(std::wstring(L"ab") + static_cast<wchar_t>(0xD800)).isNull());
  // A path with a character that has no UTF-8 form keeps its other characters.
  EXPECT_EQ(WStringToQStringLocale(std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b"),
            QString::fromUtf8("a\xEF\xBF\xBD" "b"));
  // An unknown key comes back as its own text, so a missing entry shows up as its key and not as a
  // blank.
  EXPECT_EQ(LoadQString("IDS_NO_SUCH_KEY"), "IDS_NO_SUCH_KEY");
  EXPECT_EQ(LoadQString("IDS_OK"), "OK");
}

TEST(TextSize, EmptyTextHasNoSizeAndTextGrowsWithItsFont) {
  EXPECT_EQ(GetSystemFontTextSize(QString(), false, 13, QSizeF(1000, 1000)), QSizeF(0, 0));
  const QSizeF small = GetSystemFontTextSize("Start", false, 13, QSizeF(1000, 1000));
  const QSizeF large = GetSystemFontTextSize("Start", false, 26, QSizeF(1000, 1000));
  const QSizeF bold = GetSystemFontTextSize("Start", true, 13, QSizeF(1000, 1000));
  EXPECT_GT(small.width(), 10);
  // Doubling the font from 13 to 26 should about double the width; 1.6 leaves room for rounding
  // and hinting.
  EXPECT_GT(large.width(), small.width() * 1.6);
  EXPECT_GT(bold.width(), small.width());
  // Within 1000 x 100 a long text wraps instead of running past the width.
  const QSizeF wrapped = GetSystemFontTextSize(QString(300, 'x').replace(10, 1, ' '), false, 13, QSizeF(200, 100));
  // The text is 10 letters, a space and 289 letters, so breaking at the space alone would not keep
  // it within the 200 passed in.
  EXPECT_LE(wrapped.width(), 200);
}

TEST(OutputFolder, OpensAnExistingFolderOrShowsTheNotice) {
  apptest::ScopedSettings settings;
  apptest::RecordingServices services;
  brisktest::TempDir dir;
  QWidget window;
  window.resize(300, 200);
  window.show();
  SetOutputDirectory(dir.str());
  // The call gets only the window; the folder comes from the setting stored just before.
  OpenOutputDirectory(&window);
  ASSERT_EQ(services.opened.size(), 1u);
  EXPECT_EQ(services.opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.str())));

  SetOutputDirectory(dir.str() + "/gone");
  OpenOutputDirectory(&window);
  // The count is still 1, so the missing folder was never handed to the desktop.
  EXPECT_EQ(services.opened.size(), 1u);
  // The box is found as a child of the window while still open, so the call must show it without
  // waiting for an answer.
  auto* box = window.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->informativeText(), "The output folder does not exist. Please choose another folder.");
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  box->done(0);
}

// The real panels name the kinds of file they offer: the area files by what they hold, other kinds
// by their extensions; a cancelled panel answers with nothing.
TEST(FilePanels, OfferNamedFilters) {
  apptest::ScopedSettings settings;
  brisktest::TempDir dir;
  QWidget window;
  window.resize(300, 200);
  window.show();
  // Reads the filters of the visible panel, then rejects it, which triggers the empty answer the
  // callbacks expect. Hidden panels are passed over because a closed one may still be a child of
  // the window.
  const auto filtersOfOpenPanel = [&window] {
    QFileDialog* panel = nullptr;
    for (QFileDialog* open : window.findChildren<QFileDialog*>())
      if (open->isVisible()) panel = open;
    // A marker entry makes the comparison fail with a readable message when no panel is open.
    if (!panel) return QStringList{"no panel"};
    const QStringList filters = panel->nameFilters();
    panel->reject();
    return filters;
  };
  const QString folder = QString::fromStdString(dir.str());
  int answers = 0;
  FileChooser().chooseSaveFile(&window, "Save", folder, "Report", "mwap", [&answers](const QString& path) {
    EXPECT_TRUE(path.isEmpty());
    ++answers;
  });
  // Both letter cases are listed because file name matching can be case sensitive.
  EXPECT_EQ(filtersOfOpenPanel(), QStringList{"Area file of all pages (*.mwap *.MWAP)"});
  FileChooser().chooseFilesOfTypes(&window, "Load", folder, {"mwsp"}, [&answers](const QStringList& paths) {
    EXPECT_TRUE(paths.isEmpty());
    ++answers;
  });
  EXPECT_EQ(filtersOfOpenPanel(), QStringList{"Area file of one page (*.mwsp *.MWSP)"});
  QApplication::processEvents();
  // Exactly two means that each cancelled panel answered once.
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(NamedFileFilter({"png", "jpg"}), "PNG, JPG (*.png *.PNG *.jpg *.JPG)");
}

TEST(QtSettingsStore, KeepsValuesAcrossInstances) {
  brisktest::TempDir dir;
  const QString ini = QString::fromStdString(dir.str() + "/settings.ini");
  {
    // The inner block destroys the first store before the second opens the same file, so the
    // values below must come from disk.
    CQtSettings settings(ini);
    EXPECT_FALSE(settings.Contains("CustomizeOutputDir"));
    settings.SetString("CustomizeOutputDir", "/tmp/R\xC3\xA9sum\xC3\xA9");
    settings.SetBool("Show Encrypted Tips", false);
    settings.SetInt("Detect Method", 2);
    EXPECT_TRUE(settings.Sync());
  }
  CQtSettings settings(ini);
  EXPECT_EQ(settings.GetString("CustomizeOutputDir"), "/tmp/R\xC3\xA9sum\xC3\xA9");
  // The default is the opposite of the stored value, so a lost entry would show; the next line
  // does the same with 1 against 2.
  EXPECT_FALSE(settings.GetBool("Show Encrypted Tips", true));
  EXPECT_EQ(settings.GetInt("Detect Method", 1), 2);
  EXPECT_EQ(settings.GetInt("Missing", 7), 7);
  settings.Remove("Detect Method");
  EXPECT_FALSE(settings.Contains("Detect Method"));
}

}  // namespace
