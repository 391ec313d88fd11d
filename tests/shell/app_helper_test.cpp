// The shell's plain helpers: number and file-size texts, page-range items, the output folder, the
// string table and unlocked temporary copies.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Common/WorkDir.h"
#include "shell/AppHelper.h"
#include "shell/PdfUnlock.h"
#include "shell/Settings.h"
#include "shell/StringTable.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace fs = std::filesystem;

namespace {

TEST(Texts, NumbersAndFileSizes) {
  EXPECT_EQ(LongToString(0), "0");
  EXPECT_EQ(LongToString(-1234567890123L), "-1234567890123");
  EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
  EXPECT_EQ(FloatToString(2.5f), "2.50");
  // A value that rounds to zero keeps its sign, so -0.001 reads "-0.00" while a plain zero has no
  // minus.
  EXPECT_EQ(FloatToString(-0.001f), "-0.00");
  EXPECT_EQ(FloatToString(0.0f), "0.00");
  EXPECT_EQ(FloatToString(1234.567f), "1234.57");

  struct Case {
    int size;
    const char* text;
  };
  // Sizes up to 1024 bytes, negative ones included, read "4 KB". Above that, kilobytes are cut and
  // not rounded: 2047 / 1024 gives 1. From 1048576 on, the text is in megabytes with two rounded
  // decimals, so INT_MAX / 1048576 = 2047.999... reads "2048.00 MB".
  const Case cases[] = {{-5, "4 KB"},       {0, "4 KB"},          {1024, "4 KB"},
                        {1025, "1 KB"},     {2047, "1 KB"},       {2048, "2 KB"},
                        {1048575, "1023 KB"}, {1048576, "1.00 MB"}, {1572864, "1.50 MB"},
                        {INT_MAX, "2048.00 MB"}};
  for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.size), c.text) << c.size;
}

TEST(Texts, NumbersIgnoreTheProcessLocale) {
  // The name is copied into a string at once, because a later setlocale call may overwrite the
  // buffer that the result points to.
  const std::string old = setlocale(LC_NUMERIC, nullptr);
  // A comma-decimal locale when the system has one; the texts must not change either way.
  if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) setlocale(LC_NUMERIC, "C.UTF-8");
  EXPECT_EQ(FloatToString(2.5f), "2.50");
  EXPECT_EQ(FormatFileSize(1572864), "1.50 MB");
  // The locale belongs to the whole process, so it is put back for the tests that run later.
  setlocale(LC_NUMERIC, old.c_str());
}

TEST(PageRange, ItemsForTenPages) {
  const char* valid[] = {"3", "3-10", "3-N", "3-n", "1-2-3", "10", "1-1", "03"};
  // Cut to 32 bits, 4294967297 would become 1 and 4294967299-4294967300 would become 3-4, both
  // fine for ten pages. A range check made after such a cut would accept them.
  const char* invalid[] = {"",          "0",          "11",           "-3",          "3-",
                           "5-3",       "3-11",       "N",            "3-NN",        "3 - 5",
                           "3,4",       "a",          "1-2-11",       "0-3",
                           // Numbers beyond the int range never wrap into a valid page.
                           "4294967297", "4294967299-4294967300", "1-4294967297", "99999999999999999999",
                           "2147483648"};
  for (const char* item : valid) EXPECT_TRUE(IsValidPageRangeItem(item, 10)) << item;
  for (const char* item : invalid) EXPECT_FALSE(IsValidPageRangeItem(item, 10)) << item;
}

TEST(PageRange, BoundsAndSubstrings) {
  int first = -1, last = -1;
  GetPageRangeBounds("4-n", 9, first, last);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(last, 9);
  GetPageRangeBounds("7", 9, first, last);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 7);
  GetPageRangeBounds("2-5", 9, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  // With three numbers the outer two are the bounds and the middle one has no effect.
  GetPageRangeBounds("1-2-3", 9, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  // An empty item sets both bounds to 0 and does not leave the 1 and 3 of the call before.
  GetPageRangeBounds("", 9, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);

  // The two numbers are the first and last index, both included, so 3 to 3 in "12-34" is just "3".
  // Reading stops at the dash, an end before the start gives 0, an end past the text is cut back,
  // and a value too large for int stops at INT_MAX or INT_MIN.
  EXPECT_EQ(SubstringToInt("12-34", 0, 4), 12);
  EXPECT_EQ(SubstringToInt("12-34", 3, 4), 34);
  EXPECT_EQ(SubstringToInt("12-34", 3, 3), 3);
  EXPECT_EQ(SubstringToInt("12", 1, 0), 0);
  EXPECT_EQ(SubstringToInt("12", 0, 99), 12);
  EXPECT_EQ(SubstringToInt("99999999999", 0, 10), INT_MAX);
  EXPECT_EQ(SubstringToInt("-99999999999", 0, 11), INT_MIN);
}

// Puts a settings store held in memory behind the output folder functions. GoogleTest builds a new
// fixture object for each test, so no stored folder carries over. TearDown unregisters the store
// before the member is destroyed, which keeps the global pointer from dangling.
class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAppSettings(&settings); }
  void TearDown() override { SetAppSettings(nullptr); }
  CMemorySettings settings;
  brisktest::TempDir home;
};

TEST_F(OutputFolderTest, FirstStartCreatesAndStoresTheDefault) {
  const std::string expected = home.str() + "/Documents/BriskPDF Output";
  InitOutputDirectory(home.str());
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(GetOutputDirectory(), expected);
  EXPECT_EQ(settings.GetString("CustomizeOutputDir"), expected);

  // A second start uses the stored folder unchanged, even after it was deleted.
  fs::remove_all(home.path() / "Documents");
  InitOutputDirectory(home.str());
  EXPECT_EQ(GetOutputDirectory(), expected);
  // Starting again does not bring a deleted folder back; only its stored path remains.
  EXPECT_FALSE(fs::exists(expected));
}

TEST_F(OutputFolderTest, AnEmptySettingCountsAsMissing) {
  settings.SetString("CustomizeOutputDir", "");
  InitOutputDirectory(home.str());
  EXPECT_EQ(GetOutputDirectory(), home.str() + "/Documents/BriskPDF Output");
}

TEST_F(OutputFolderTest, WhenTheDefaultCannotBeAFolderDocumentsIsUsed) {
  fs::create_directories(home.path() / "Documents");
  // A plain file with the name of the default folder makes it impossible to create that folder,
  // which forces the fallback to Documents.
  std::ofstream(home.path() / "Documents" / "BriskPDF Output") << "a file in the way";
  InitOutputDirectory(home.str());
  EXPECT_EQ(GetOutputDirectory(), home.str() + "/Documents");
  EXPECT_EQ(settings.GetString("CustomizeOutputDir"), home.str() + "/Documents");
}

TEST_F(OutputFolderTest, SetOutputDirectoryStoresTheFolder) {
  // The escapes are the UTF-8 bytes of an accented e. A hex escape takes in every hex digit that
  // follows, so a letter from a to f straight after one would change the byte; the s here ends it.
  SetOutputDirectory("/data/R\xC3\xA9sum\xC3\xA9s");
  EXPECT_EQ(GetOutputDirectory(), "/data/R\xC3\xA9sum\xC3\xA9s");
  EXPECT_EQ(settings.GetString("CustomizeOutputDir"), "/data/R\xC3\xA9sum\xC3\xA9s");
}

TEST(StringTable, KeysAndFallback) {
  EXPECT_EQ(LoadString("IDS_OK"), "OK");
  // An unknown key comes back unchanged. That lets finished text pass through LoadString, and it
  // is why the loop below detects a missing entry by comparing the result with the key.
  EXPECT_EQ(LoadString("IDS_NOT_A_KEY"), "IDS_NOT_A_KEY");
  EXPECT_EQ(LoadString("An already localised title"), "An already localised title");
  EXPECT_TRUE(HasString("IDS_PRODUCTPAGE_URl"));  // its own key, distinct from ..._URL
  EXPECT_FALSE(UseBoldFont());
  // Every title of the home page and the prompt has a text.
  for (const char* key : {"IDS_TOWORD", "IDS_COMPRESS", "IDS_INVALIDPASSWORD", "IDS_DAMAGEDFILES", "IDS_DONOTSHOWAGAIN",
                          "IDS_GOTO_WEB", "IDS_FILELIST_INDEX", "IDS_CONTEXTMENU_INPUT", "IDS_PASSWORD"})
    EXPECT_NE(LoadString(key), key) << key;
  EXPECT_NE(LoadString("IDS_DAMAGEDFILES").find("xx"), std::string::npos);
}

// Page count of a file opened without a password; -4 when it needs one, -5 when unreadable.
int PagesWithoutPassword(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  // Both locals are volatile because fz_try is built on setjmp: a plain local changed inside the
  // block could have an indeterminate value after an error jumps out of it.
  volatile int result = -5;
  pdf_document* volatile doc = nullptr;
  fz_try(ctx) {
    doc = pdf_open_document(ctx, path.c_str());
    // The password check comes first, so a locked file gives -4 and its pages are not counted.
    result = pdf_needs_password(ctx, doc) ? -4 : pdf_count_pages(ctx, doc);
  }
  // Runs after success and after an error; doc is still null when opening failed, which the drop
  // accepts.
  fz_always(ctx) pdf_drop_document(ctx, doc);
  fz_catch(ctx) result = -5;
  fz_drop_context(ctx);
  return result;
}

// Each test starts with a three-page source encrypted under a user and an owner password. Its name
// has a space and non-ASCII letters, so the tests also show that names survive copying.
class UnlockedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brisktest::PdfFixture pdf;
    pdf.page("BT /F1 12 Tf 72 720 Td (one) Tj ET").page("BT /F1 12 Tf 72 720 Td (two) Tj ET");
    pdf.page("BT /F1 12 Tf 72 720 Td (three) Tj ET");
    pdf.encrypt("user", "owner", brisktest::PdfFixture::Crypt::AES_128);
    source = (dir / "R\xC3\xA9sum\xC3\xA9 doc.pdf").string();
    ASSERT_TRUE(pdf.save(source));
    // Proves that the source is really locked; otherwise a copy that opens freely would show
    // nothing. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(PagesWithoutPassword(source), -4);
  }
  brisktest::TempDir dir;
  std::string source;
};

TEST_F(UnlockedCopyTest, ACopyOpensWithoutPasswordInThePrivateFolderAndGoesAfterUse) {
  const std::string work = GetWorkSubDir("UnlockedCopies");
  ASSERT_FALSE(work.empty());
  struct stat st {};
  // The copies carry no password, so both the work folder and its subfolder must be closed to
  // other users.
  for (const std::string& folder : {GetWorkDir(), work}) {
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }

  const std::string copy = CreateUnlockedTempCopy(source, "user");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(fs::path(copy).parent_path().string(), work);
  EXPECT_EQ(fs::path(copy).filename().string(), "R\xC3\xA9sum\xC3\xA9 doc.pdf");
  EXPECT_EQ(PagesWithoutPassword(copy), 3);
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // While that copy is there, the next one takes a numbered name; the owner password works too.
  const std::string second = CreateUnlockedTempCopy(source, "owner");
  // The numbered name puts 1 in front of the full file name and adds another ".pdf" at the end.
  EXPECT_EQ(fs::path(second).filename().string(), "1R\xC3\xA9sum\xC3\xA9 doc.pdf.pdf");
  EXPECT_EQ(PagesWithoutPassword(second), 3);

  RemoveUnlockedTempCopy(copy);
  RemoveUnlockedTempCopy(second);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(second));

  // Declared outside the block so that the path outlives the scoped object, whose destructor must
  // delete the file.
  std::string held;
  {
    CUnlockedTempCopy scoped(source, "user");
    ASSERT_TRUE(scoped.IsValid());
    held = scoped.Path();
    EXPECT_TRUE(fs::exists(held));
  }
  EXPECT_FALSE(fs::exists(held));
}

TEST_F(UnlockedCopyTest, FailuresLeaveNothingBehind) {
  const std::string work = GetWorkSubDir("UnlockedCopies");
  // Counting entries before and after, instead of expecting an empty folder, keeps the test
  // independent of files already there.
  auto entries = [&]() { return std::distance(fs::directory_iterator(work), fs::directory_iterator()); };
  const auto before = entries();
  EXPECT_EQ(CreateUnlockedTempCopy(source, "wrong"), "");
  EXPECT_EQ(CreateUnlockedTempCopy(source, ""), "");
  EXPECT_EQ(CreateUnlockedTempCopy((dir / "missing.pdf").string(), "user"), "");
  std::ofstream(dir / "broken.pdf") << "not a PDF at all";
  EXPECT_EQ(CreateUnlockedTempCopy((dir / "broken.pdf").string(), ""), "");
  EXPECT_EQ(entries(), before);

  // A remover that claims success without writing anything is not believed.
  SetRemovePasswordFunc([](const std::string&, const std::string&, const std::string&) { return true; });
  EXPECT_EQ(CreateUnlockedTempCopy(source, "user"), "");
  // The replaced remover would stay in force for later tests in this process, so it is taken out
  // here.
  SetRemovePasswordFunc(nullptr);
  EXPECT_EQ(entries(), before);
}

TEST_F(UnlockedCopyTest, AnUnprotectedFileIsCopiedAsItIs) {
  ASSERT_TRUE(brisktest::WriteHelloPdf(dir / "plain.pdf", 2));
  CUnlockedTempCopy copy((dir / "plain.pdf").string(), "");
  ASSERT_TRUE(copy.IsValid());
  EXPECT_EQ(PagesWithoutPassword(copy.Path()), 2);
}

TEST(MemorySettings, TypedValues) {
  CMemorySettings s;
  EXPECT_FALSE(s.Contains("k"));
  EXPECT_EQ(s.GetString("k", "fallback"), "fallback");
  // A key set to an empty text is still present, unlike one that was never set.
  s.SetString("k", "");
  EXPECT_TRUE(s.Contains("k"));
  s.SetBool("b", false);
  EXPECT_FALSE(s.GetBool("b", true));
  EXPECT_TRUE(s.GetBool("k", true));  // not a boolean: the fallback
  s.SetInt("i", -42);
  EXPECT_EQ(s.GetInt("i", 0), -42);
  s.SetString("i", "12x");
  // The whole text must be a number: "12x" gives the fallback 5 and not the leading 12.
  EXPECT_EQ(s.GetInt("i", 5), 5);
  s.Remove("i");
  EXPECT_FALSE(s.Contains("i"));
}

}  // namespace
