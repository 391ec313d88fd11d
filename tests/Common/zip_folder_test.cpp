/*
 * Checks ShellZipFolder by building a small folder tree in a TempDir, packing it, and reading the
 * archive back with libzip. Success cases compare entry names in archive order and, where they
 * matter, compression method, time and content; several also run the unzip tool as a second,
 * independent reader. Failure cases look at the false result and then at the disk, where neither
 * an archive nor a temporary may remain and an older archive must be unchanged. Every test makes
 * its own TempDir, so the tests share no files and can run in any order.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Common/FileHelper.h"
#include "support/TestDirs.h"
#include "tests/Common/FileTestUtil.h"

namespace fs = std::filesystem;
using brisktest::ReadFileBytes;
using brisktest::TempDir;
using brisktest::ListTree;
using brisktest::PutFile;
using brisktest::RandomBytes;
using brisktest::RunWithFileSizeLimit;

namespace {

// ReadArchive fills this by position, so the order of the fields must match its initializer.
struct Entry {
  std::string name;
  int method = -1;  // ZIP_CM_STORE or ZIP_CM_DEFLATE
  time_t mtime = 0;
  std::string data;
};

// Reads an archive back with libzip (consistency checks on); empty when it cannot be opened.
std::vector<Entry> ReadArchive(const fs::path& archive) {
  std::vector<Entry> entries;
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (za == nullptr) return entries;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Stopping here gives a shortened list, which then fails the comparison of names in the
    // calling test.
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) break;
    // The name is copied into a std::string because st.name belongs to the open archive, while the
    // entries outlive zip_close. The data is sized in advance since zip_fread writes straight into
    // it; folders and empty files keep the empty string.
    Entry e{st.name, st.comp_method, st.mtime, std::string(st.size, '\0')};
    if (st.size > 0) {
      zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
      // A failed open or a short read puts a marker in place of the data, so a content check fails
      // instead of seeing zero bytes or half a file.
      if (f == nullptr || zip_fread(f, e.data.data(), st.size) != static_cast<zip_int64_t>(st.size)) e.data = "<unreadable>";
      if (f) zip_fclose(f);
    }
    entries.push_back(std::move(e));
  }
  zip_close(za);
  return entries;
}

// Keeps the archive's order, so comparing the result with a list checks the order of entries as
// well as their presence.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  return names;
}

// Returns a pointer into the given vector, valid only while that vector lives unchanged, or null
// when no entry has the name. Folder names need their trailing slash.
const Entry* Find(const std::vector<Entry>& entries, const std::string& name) {
  for (const Entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

// unzip's own integrity test of every entry.
bool UnzipAccepts(const fs::path& archive) {
  // The quotes keep a path with spaces as one argument. Only exit status 0 counts as accepted, so
  // a mere warning from unzip fails the check too.
  const std::string cmd = "unzip -tqq '" + archive.string() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// The row number cycles through 0 to 6, so the text repeats every seven lines and deflates well.
// The same count gives the same text, which lets a test call this again for the expected content.
std::string RepeatedText(size_t lines) {
  std::string s;
  for (size_t i = 0; i < lines; ++i) s += "<w:p><w:r><w:t>Hello, table row " + std::to_string(i % 7) + "</w:t></w:r></w:p>\n";
  return s;
}

TEST(ZipFolder, OfficePackageEntriesInOrder) {
  TempDir dir;
  const fs::path pkg = dir / "pkg";
  PutFile(pkg / "word" / "document.xml", RepeatedText(50));
  PutFile(pkg / "_rels" / ".rels", "<Relationships/>");
  PutFile(pkg / "[Content_Types].xml", "<Types/>");
  PutFile(pkg / ".DS_Store", "hidden");            // hidden top-level file: left out
  PutFile(pkg / ".work" / "tmp.xml", "hidden too");  // and a hidden top-level folder with its content
  const std::vector<std::string> before = ListTree(pkg);

  const fs::path archive = dir / "out.docx";
  ASSERT_TRUE(ShellZipFolder(pkg.wstring(), archive.wstring()));
  const std::vector<Entry> entries = ReadArchive(archive);
  // The files were created in the reverse of this order. By bytes '[' (0x5B) comes before '_'
  // (0x5F) and 'w' (0x77).
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/", "_rels/.rels", "word/", "word/document.xml"}));
  EXPECT_TRUE(UnzipAccepts(archive));
  // The lines below dereference the result of Find, so a missing entry has to end the test here.
  ASSERT_NE(Find(entries, "word/document.xml"), nullptr);
  EXPECT_EQ(Find(entries, "word/document.xml")->data, RepeatedText(50));
  EXPECT_EQ(Find(entries, "_rels/.rels")->data, "<Relationships/>");
  EXPECT_EQ(ListTree(pkg), before);  // the folder is not changed
  EXPECT_EQ(ListTree(dir.path()).size(), before.size() + 2);  // "pkg" and the archive, no leftovers
}

TEST(ZipFolder, ByteOrderBelowTheTopLevelAndFolderBeforeContent) {
  TempDir dir;
  const fs::path src = dir / "src";
  PutFile(src / "b" / "z.txt", "z");
  PutFile(src / "b" / "a" / "x.txt", "x");
  PutFile(src / "b" / "A.txt", "A");
  PutFile(src / "b" / ".keep", "k");  // hidden below the top level: kept
  PutFile(src / "a.txt", "t");
  PutFile(src / "B", "upper");
  // A folder without files must still get its own entry, "empty/".
  fs::create_directory(src / "empty");
  PutFile(src / "\xC3\xA9t\xC3\xA9.txt", "non-ASCII names sort by their UTF-8 bytes, after ASCII");
  ASSERT_TRUE(ShellZipFolder(src.string(), (dir / "o.zip").string()));
  // Upper case sorts before lower case: 'B' is 0x42 and 'a' is 0x61. Inside "b/" the order is '.'
  // (0x2E), 'A' (0x41), 'a' (0x61), 'z' (0x7A), and the lead byte 0xC3 comes after all ASCII.
  EXPECT_EQ(Names(ReadArchive(dir / "o.zip")),
            (std::vector<std::string>{"B", "a.txt", "b/", "b/.keep", "b/A.txt", "b/a/", "b/a/x.txt", "b/z.txt", "empty/",
                                      "\xC3\xA9t\xC3\xA9.txt"}));
  EXPECT_TRUE(UnzipAccepts(dir / "o.zip"));
}

TEST(ZipFolder, DeflatesTextStoresIncompressibleAndKeepsTimes) {
  TempDir dir;
  const fs::path src = dir / "src";
  const std::string noise = RandomBytes(100000, 42);
  PutFile(src / "media" / "image1.jpeg", noise);
  PutFile(src / "content.xml", RepeatedText(2000));
  PutFile(src / "tiny", "a");  // one byte never gets smaller
  // A fixed local time with even seconds (ZIP times have two-second steps).
  std::tm tm{};
  tm.tm_year = 2021 - 1900;
  // Months count from zero, so 4 is May.
  tm.tm_mon = 4;
  tm.tm_mday = 17;
  tm.tm_hour = 10;
  tm.tm_min = 30;
  tm.tm_sec = 42;
  // A negative value makes mktime work out daylight saving itself; a fixed 0 or 1 could shift the
  // time by an hour.
  tm.tm_isdst = -1;
  const time_t when = mktime(&tm);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (src / "content.xml").c_str(), times, 0), 0);
  // The folder's time is set after its file is written, because creating a file inside would
  // update it again.
  ASSERT_EQ(utimensat(AT_FDCWD, (src / "media").c_str(), times, 0), 0);

  ASSERT_TRUE(ShellZipFolder(src.string(), (dir / "o.zip").string()));
  const std::vector<Entry> entries = ReadArchive(dir / "o.zip");
  // This must be an ASSERT: once the names match, the unchecked Find results below cannot be null.
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"content.xml", "media/", "media/image1.jpeg", "tiny"}));
  const Entry* text = Find(entries, "content.xml");
  const Entry* image = Find(entries, "media/image1.jpeg");
  EXPECT_EQ(text->method, ZIP_CM_DEFLATE);
  EXPECT_EQ(text->data, RepeatedText(2000));
  EXPECT_EQ(text->mtime, when);
  EXPECT_EQ(Find(entries, "media/")->mtime, when);
  EXPECT_EQ(image->method, ZIP_CM_STORE);
  EXPECT_EQ(image->data, noise);
  EXPECT_EQ(Find(entries, "tiny")->method, ZIP_CM_STORE);
  EXPECT_TRUE(UnzipAccepts(dir / "o.zip"));
}

TEST(ZipFolder, StoredFirstEntryForEpub) {
  TempDir dir;
  const fs::path src = dir / "book";
  PutFile(src / "META-INF" / "container.xml", RepeatedText(20));
  PutFile(src / "OEBPS" / "content.opf", RepeatedText(20));
  PutFile(src / "mimetype", "application/epub+zip");
  const fs::path archive = dir / "book.epub";
  ASSERT_TRUE(ShellZipFolder(src.wstring(), archive.wstring(), L"mimetype"));
  const std::vector<Entry> entries = ReadArchive(archive);
  // Without the third argument "mimetype" would come last, since 'm' (0x6D) sorts after 'M' (0x4D)
  // and 'O' (0x4F).
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"mimetype", "META-INF/", "META-INF/container.xml", "OEBPS/",
                                                      "OEBPS/content.opf"}));
  EXPECT_EQ(entries[0].method, ZIP_CM_STORE);
  EXPECT_EQ(Find(entries, "OEBPS/content.opf")->method, ZIP_CM_DEFLATE);
  // Readers identify an EPUB from the first local header: the name at byte 30, no extra field, and
  // the stored content right after it.
  const std::string bytes = ReadFileBytes(archive);
  // The checks below read up to byte 30 + 28 = 58, so a shorter file must stop the test first.
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // Bytes 28 and 29 hold the length of the extra field; if it were not zero, the content would
  // start later than byte 38.
  EXPECT_EQ(bytes[28], 0);
  EXPECT_EQ(bytes[29], 0);
  // The 28 bytes are the 8 of the name and the 20 of the content.
  EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");
  EXPECT_TRUE(UnzipAccepts(archive));
}

TEST(ZipFolder, MissingStoredFirstEntryFails) {
  TempDir dir;
  PutFile(dir / "book" / "OEBPS" / "mimetype", "not at the top");
  EXPECT_FALSE(ShellZipFolder((dir / "book").string(), (dir / "b.epub").string(), "mimetype"));
  // The folder exists at the top level, but the first entry has to be a file.
  EXPECT_FALSE(ShellZipFolder((dir / "book").string(), (dir / "b.epub").string(), "OEBPS/"));
  EXPECT_FALSE(fs::exists(dir / "b.epub"));
}

TEST(ZipFolder, EmptyFolderGivesEmptyArchive) {
  TempDir dir;
  fs::create_directory(dir / "empty");
  PutFile(dir / "empty" / ".hidden", "x");
  ASSERT_TRUE(ShellZipFolder((dir / "empty").string(), (dir / "e.zip").string()));
  ASSERT_TRUE(fs::exists(dir / "e.zip"));
  int error = 0;
  // Opened directly because ReadArchive returns an empty list both for an empty archive and for
  // one that cannot be opened.
  zip_t* za = zip_open((dir / "e.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr) << error;
  EXPECT_EQ(zip_get_num_entries(za, 0), 0);
  zip_close(za);
}

TEST(ZipFolder, FailuresLeaveNoArchive) {
  TempDir dir;
  PutFile(dir / "src" / "a.txt", "a");
  PutFile(dir / "blocker", "x");
  EXPECT_FALSE(ShellZipFolder((dir / "missing").string(), (dir / "m.zip").string()));
  EXPECT_FALSE(fs::exists(dir / "m.zip"));
  EXPECT_FALSE(ShellZipFolder((dir / "blocker").string(), (dir / "m.zip").string()));  // not a folder
  EXPECT_FALSE(fs::exists(dir / "m.zip"));
  EXPECT_FALSE(ShellZipFolder((dir / "src").string(), (dir / "blocker" / "o.zip").string()));
  EXPECT_FALSE(ShellZipFolder((dir / "src").string(), (dir / "nofolder" / "o.zip").string()));
  EXPECT_FALSE(ShellZipFolder((dir / "src").string(), (dir / "src").string()));  // a folder is in the way
  // Comparing the whole tree shows that the sources and the blocking file survived and that no
  // call left anything behind.
  EXPECT_EQ(ListTree(dir.path()), (std::vector<std::string>{"blocker", "src", "src/a.txt"}));
}

TEST(ZipFolder, WriteFailureMidwayLeavesNoArchiveAndNoTemporary) {
  TempDir dir;
  const fs::path src = dir / "src";
  PutFile(src / "a.xml", RepeatedText(100));
  // Random bytes do not compress, so these 200000 cross the 50000-byte limit partway through this
  // entry. The text before it is only 5200 bytes even uncompressed, so the failure comes after one
  // entry has fitted.
  PutFile(src / "b.bin", RandomBytes(200000, 3));
  fs::create_directory(dir / "out");
  const fs::path archive = dir / "out" / "o.zip";
  EXPECT_EQ(RunWithFileSizeLimit(50000, [&] { return ShellZipFolder(src.string(), archive.string()); }), 0);
  // is_empty also counts hidden files, so a temporary with a dotted name would be noticed.
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  // An archive already at the path stays as it was.
  PutFile(archive, "previous");
  EXPECT_EQ(RunWithFileSizeLimit(50000, [&] { return ShellZipFolder(src.string(), archive.string()); }), 0);
  EXPECT_EQ(ReadFileBytes(archive), "previous");
  EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"o.zip"});
  // Without the limit the same call replaces it with a good archive.
  ASSERT_TRUE(ShellZipFolder(src.string(), archive.string()));
  EXPECT_EQ(Names(ReadArchive(archive)), (std::vector<std::string>{"a.xml", "b.bin"}));
}

TEST(ZipFolder, LinksToFilesArePackedLinksToFoldersSkipped) {
  TempDir dir;
  const fs::path src = dir / "src";
  PutFile(src / "real.txt", "content");
  PutFile(dir / "outside" / "x.txt", "x");
  fs::create_symlink(src / "real.txt", src / "alias.txt");
  // Following this link would lead back into the folder being packed, without end.
  fs::create_directory_symlink(src, src / "loop");
  fs::create_directory_symlink(dir / "outside", src / "other");
  // A link whose target does not exist is left out, and the call still succeeds.
  fs::create_symlink(dir / "gone", src / "dangling");
  ASSERT_TRUE(ShellZipFolder(src.string(), (dir / "o.zip").string()));
  const std::vector<Entry> entries = ReadArchive(dir / "o.zip");
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"alias.txt", "real.txt"}));
  EXPECT_EQ(Find(entries, "alias.txt")->data, "content");
}

}  // namespace

// A job stopped while it packs: the archive is not made, no temporary stays beside it, and an
// archive already at the path stays as it was. Outside the job's scope the flag no longer counts.
TEST(ZipFolder, StoppedJobLeavesNoArchive) {
  TempDir dir;
  const fs::path src = dir / "src";
  PutFile(src / "a.xml", RepeatedText(2000));
  PutFile(src / "b.bin", RandomBytes(300000, 5));
  PutFile(src / "mimetype", "application/epub+zip");
  fs::create_directory(dir / "out");
  const fs::path archive = dir / "out" / "o.zip";
  // Raised before the scope begins, so the calls below meet the stop request from their start. It
  // is declared outside the block because the scope keeps using it through the pointer.
  std::atomic<bool> stop{true};
  {
    CJobCancelScope scope(&stop);
    EXPECT_TRUE(JobCancelRaised());
    EXPECT_FALSE(ShellZipFolder(src.string(), archive.string()));
    // Packing with a stored first entry must obey the flag too.
    EXPECT_FALSE(ShellZipFolder(src.string(), archive.string(), "mimetype"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    PutFile(archive, "previous");
    EXPECT_FALSE(ShellZipFolder(src.string(), archive.string()));
    EXPECT_EQ(ListTree(dir / "out"), std::vector<std::string>{"o.zip"});
    EXPECT_EQ(ReadFileBytes(archive), "previous");
    // A lowered flag lets the same scope pack.
    stop = false;
    EXPECT_FALSE(JobCancelRaised());
    ASSERT_TRUE(ShellZipFolder(src.string(), archive.string()));
    EXPECT_EQ(ReadArchive(archive).size(), 3u);
    // Raised again before the scope ends, so the checks after the block show that leaving the
    // scope is what ends the stop, not a lowered flag.
    stop = true;
  }
  EXPECT_FALSE(JobCancelRaised());
  ASSERT_TRUE(ShellZipFolder(src.string(), archive.string()));
  EXPECT_TRUE(UnzipAccepts(archive));
}
