/*
 * Checks the whole-file writers and the file-system helpers by what they return and by what is on
 * disk afterwards. Each test fills a TempDir of its own, calls the helper, then compares contents
 * with ReadFileBytes or names with ListTree, which also reveals stray temporary files. Failures
 * are provoked either by UnwritablePath, where nothing can be created, or by RunWithFileSizeLimit,
 * where a write breaks off partway. The latter runs the helper in a child process, so only its
 * result and its changes on disk reach the parent, which does the checking.
 */
#include "Common/FileHelper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Common/TextHelper.h"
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

// A path whose parent is a regular file: nothing can be created there, even by root.
fs::path UnwritablePath(const TempDir& dir) {
  // Looking up a name below a regular file fails with ENOTDIR, which permission bits would not
  // ensure for root. The blocker then appears in the caller's ListTree result.
  const fs::path blocker = dir / "blocker";
  if (!fs::exists(blocker)) PutFile(blocker, "x");
  return blocker / "out.txt";
}

// ---- Whole-file writers ------------------------------------------------------------------------

TEST(FileWriters, WriteUtf8FileWritesUtf8WithoutBom) {
  TempDir dir;
  const fs::path p = dir / "a.xml";
  // U+00E9 becomes two bytes (C3 A9) and U+1F600 four (F0 9F 98 80). The latter fits one element
  // only where wchar_t has 32 bits, as on Linux.
  const std::wstring text = std::wstring(L"<a>") + wchar_t(0xE9) + wchar_t(0x1F600) + L"</a>";
  EXPECT_TRUE(WriteUtf8File(p.wstring(), text));
  EXPECT_EQ(ReadFileBytes(p), "<a>\xC3\xA9\xF0\x9F\x98\x80</a>");
  EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"a.xml"});  // no temporary file left
}

TEST(FileWriters, WriteUtf8FileRefusesEmptyAndUnconvertibleText) {
  TempDir dir;
  const fs::path p = dir / "a.txt";
  EXPECT_FALSE(WriteUtf8File(p.wstring(), L""));
  EXPECT_FALSE(fs::exists(p));
  // 0xD800 is half of a surrogate pair and has no UTF-8 form. The valid "ab" before it must not
  // reach the disk either.
  EXPECT_FALSE(WriteUtf8File(p.wstring(), std::wstring(L"ab") + wchar_t(0xD800)));
  EXPECT_FALSE(fs::exists(p));
  // An existing file is left as it was.
  PutFile(p, "old");
  EXPECT_FALSE(WriteUtf8File(p.wstring(), std::wstring(L"ab") + wchar_t(0xD800)));
  EXPECT_EQ(ReadFileBytes(p), "old");
}

TEST(FileWriters, NonAsciiWidePathIsUtf8OnDisk) {
  TempDir dir;
  const std::wstring name = std::wstring(L"Gr") + wchar_t(0xFC) + wchar_t(0xDF) + L"e " + wchar_t(0x6587) + L".txt";
  std::wstring wdir;
  LocaleMbsToWString(dir.str(), wdir);
  ASSERT_TRUE(WriteUtf8File(wdir + L"/" + name, L"x"));
  // The literal is split because the following "e" is a hex digit and would be taken into the \x9F
  // escape.
  EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e \xE6\x96\x87.txt"});
  EXPECT_TRUE(IsFileExist(wdir + L"/" + name));
}

TEST(FileWriters, WriteStringFileAndBytesFile) {
  TempDir dir;
  // The explicit length 4 keeps the embedded zero byte; without it the string would end after "a".
  // 0xFF never occurs in UTF-8, so any text conversion would show.
  const std::string bytes("a\0b\xFF", 4);
  EXPECT_TRUE(WriteStringFile((dir / "s").wstring(), bytes));
  EXPECT_EQ(ReadFileBytes(dir / "s"), bytes);
  EXPECT_FALSE(WriteStringFile((dir / "empty").wstring(), ""));
  EXPECT_FALSE(fs::exists(dir / "empty"));

  EXPECT_TRUE(WriteBytesFile((dir / "b").wstring(), bytes.data(), bytes.size()));
  EXPECT_EQ(ReadFileBytes(dir / "b"), bytes);
  // Unlike WriteStringFile, this writer accepts zero bytes and makes an empty file; a null pointer
  // fails only with a size above zero.
  EXPECT_TRUE(WriteBytesFile((dir / "zero").wstring(), nullptr, 0));
  EXPECT_TRUE(fs::exists(dir / "zero"));
  EXPECT_EQ(fs::file_size(dir / "zero"), 0u);
  EXPECT_FALSE(WriteBytesFile((dir / "null").wstring(), nullptr, 5));
  EXPECT_FALSE(fs::exists(dir / "null"));
}

TEST(FileWriters, WriteStringsFileRanges) {
  TempDir dir;
  const std::vector<std::string> parts = {"a", "bb", "ccc"};
  struct Case {
    int first, last;
    const char* content;
  };
  // The range is half-open and clamped to the list: {1, 10} ends at 3 and gives "bbccc", {-1, 1}
  // starts at 0 and gives "a". An empty or reversed range still succeeds and makes an empty file,
  // whereas an empty list fails.
  const Case cases[] = {{0, 3, "abbccc"}, {1, 2, "bb"}, {1, 10, "bbccc"}, {2, 2, ""}, {3, 1, ""}, {-1, 1, "a"}};
  for (const Case& c : cases) {
    const fs::path p = dir / ("f" + std::to_string(c.first) + "_" + std::to_string(c.last));
    EXPECT_TRUE(WriteStringsFile(p.wstring(), parts, c.first, c.last)) << p;
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(ReadFileBytes(p), c.content) << p;
  }
  EXPECT_FALSE(WriteStringsFile((dir / "none").wstring(), {}, 0, 1));
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// Each call writes its own mark, even when the file already has text. A lone surrogate is replaced
// by U+FFFD (EF BF BD) here, where WriteUtf8File refuses the whole text.
TEST(FileWriters, AppendWithBomTwiceGivesTwoMarks) {
  TempDir dir;
  const fs::path p = dir / "log.txt";
  EXPECT_TRUE(AppendUtf8FileWithBom(p.wstring(), L"one"));
  EXPECT_TRUE(AppendUtf8FileWithBom(p.wstring(), std::wstring(L"t") + wchar_t(0xD800) + L"o"));
  EXPECT_EQ(ReadFileBytes(p), "\xEF\xBB\xBFone\xEF\xBB\xBFt\xEF\xBF\xBDo");
}

TEST(FileWriters, UnwritableLocationFailsAndCreatesNothing) {
  TempDir dir;
  const fs::path p = UnwritablePath(dir);
  const std::vector<std::string> parts = {"a"};
  EXPECT_FALSE(WriteUtf8File(p.wstring(), L"text"));
  EXPECT_FALSE(WriteStringFile(p.wstring(), "bytes"));
  EXPECT_FALSE(WriteStringsFile(p.wstring(), parts, 0, 1));
  EXPECT_FALSE(AppendUtf8FileWithBom(p.wstring(), L"text"));
  EXPECT_FALSE(WriteBytesFile(p.wstring(), "b", 1));
  EXPECT_FALSE(WriteBytesFile((dir / "missing" / "x").wstring(), "b", 1));
  EXPECT_FALSE(WriteStringFile(dir.str(), "a folder is in the way"));
  EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"blocker"});
  EXPECT_EQ(ReadFileBytes(dir / "blocker"), "x");
}

TEST(FileWriters, FailedWriteKeepsExistingFileAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path p = dir / "doc.xml";
  PutFile(p, "old content");
  const std::string big(64 * 1024, 'x');
  // The 65,536 bytes exceed the limit of 4,096, so the write fails midway. The expected 0 means
  // that the writer returned false and the child ended normally; a crash would give -1.
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return WriteStringFile(p.string(), big); }), 0);
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return WriteUtf8File(p.wstring(), std::wstring(big.begin(), big.end())); }), 0);
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return WriteStringsFile(p.string(), {big, big}, 0, 2); }), 0);
  EXPECT_EQ(ReadFileBytes(p), "old content");
  EXPECT_EQ(ListTree(dir.path()), std::vector<std::string>{"doc.xml"});
  // A write that fits replaces the file.
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return WriteStringFile(p.string(), "new"); }), 1);
  EXPECT_EQ(ReadFileBytes(p), "new");
}

TEST(FileWriters, FailedAppendLeavesFileAsItWas) {
  TempDir dir;
  const fs::path p = dir / "log.txt";
  PutFile(p, "kept");
  // The mark and 8,192 letters need 8,195 bytes after the 4 already there. The system may accept
  // the part that fits below 4,096, so a failed append must leave none of it behind.
  EXPECT_EQ(RunWithFileSizeLimit(4096, [&] { return AppendUtf8FileWithBom(p.wstring(), std::wstring(8192, L'z')); }), 0);
  EXPECT_EQ(ReadFileBytes(p), "kept");
}

// ---- File-system operations --------------------------------------------------------------------

TEST(FileOps, IsFileExist) {
  TempDir dir;
  PutFile(dir / "f", "x");
  EXPECT_FALSE(IsFileExist(std::wstring()));
  EXPECT_FALSE(IsFileExist(std::string()));
  EXPECT_TRUE(IsFileExist((dir / "f").wstring()));
  EXPECT_TRUE(IsFileExist(dir.str()));
  EXPECT_FALSE(IsFileExist((dir / "missing").wstring()));
}

// Success means that no such file is left, so removing a missing one succeeds, while a folder or
// an empty path is an error.
TEST(FileOps, RemoveFile) {
  TempDir dir;
  PutFile(dir / "f", "x");
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(ShellRemoveFile((dir / "f").wstring()));
  EXPECT_FALSE(fs::exists(dir / "f"));
  EXPECT_TRUE(ShellRemoveFile((dir / "f").wstring()));  // already gone: no error
  EXPECT_FALSE(ShellRemoveFile((dir / "sub").wstring()));  // a folder is not removed
  EXPECT_TRUE(fs::exists(dir / "sub"));
  EXPECT_FALSE(ShellRemoveFile(std::wstring()));
}

TEST(FileOps, RemoveDirRemovesTree) {
  TempDir dir;
  PutFile(dir / "t" / "a" / "b.txt", "x");
  PutFile(dir / "keep.txt", "x");
  fs::create_symlink(dir / "keep.txt", dir / "t" / "link");
  EXPECT_TRUE(ShellRemoveDir((dir / "t").wstring()));
  EXPECT_FALSE(fs::exists(dir / "t"));
  EXPECT_TRUE(fs::exists(dir / "keep.txt"));  // links are removed, not followed
  EXPECT_TRUE(ShellRemoveDir((dir / "t").wstring()));
  EXPECT_FALSE(ShellRemoveDir(std::wstring()));
}

TEST(FileOps, CopyFile) {
  TempDir dir;
  // The size must stay above the 65,536 bytes allowed in the limited copy below, or that copy
  // would succeed. The fixed seed gives the same bytes in each run.
  const std::string bytes = RandomBytes(200000, 7);
  PutFile(dir / "src", bytes);
  PutFile(dir / "dst", "old");
  EXPECT_TRUE(ShellCopyFile((dir / "src").wstring(), (dir / "dst").wstring()));
  EXPECT_EQ(ReadFileBytes(dir / "dst"), bytes);
  EXPECT_TRUE(ShellCopyFile((dir / "src").wstring(), (dir / "new").wstring()));
  EXPECT_EQ(ReadFileBytes(dir / "new"), bytes);

  // Resetting the target lets the failed copies below be told from the successful one above.
  PutFile(dir / "dst", "old");
  EXPECT_FALSE(ShellCopyFile((dir / "missing").wstring(), (dir / "dst").wstring()));
  EXPECT_EQ(ReadFileBytes(dir / "dst"), "old");
  EXPECT_FALSE(ShellCopyFile(dir.str(), (dir / "dst").string()));  // a folder is not a file
  EXPECT_EQ(ReadFileBytes(dir / "dst"), "old");
  EXPECT_FALSE(ShellCopyFile((dir / "src").wstring(), UnwritablePath(dir).wstring()));
  EXPECT_EQ(RunWithFileSizeLimit(64 * 1024, [&] { return ShellCopyFile((dir / "src").string(), (dir / "dst").string()); }), 0);
  EXPECT_EQ(ReadFileBytes(dir / "dst"), "old");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // "blocker" comes from UnwritablePath.
  EXPECT_EQ(ListTree(dir.path()), (std::vector<std::string>{"blocker", "dst", "new", "src"}));
}

// Only the last path component is created: "x/y" fails without "x" and does not leave "x" behind.
TEST(FileOps, MakeDir) {
  TempDir dir;
  EXPECT_TRUE(ShellMakeDir((dir / "a").wstring()));
  EXPECT_TRUE(fs::is_directory(dir / "a"));
  EXPECT_TRUE(ShellMakeDir((dir / "a").wstring()));  // existing folder: no error
  EXPECT_FALSE(ShellMakeDir((dir / "x" / "y").wstring()));  // parent missing
  EXPECT_FALSE(fs::exists(dir / "x"));
  PutFile(dir / "file", "x");
  EXPECT_FALSE(ShellMakeDir((dir / "file").wstring()));  // a file is in the way
  EXPECT_FALSE(ShellMakeDir(std::wstring()));
}

}  // namespace
