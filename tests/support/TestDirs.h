// Temporary folders for tests and the location of the shared test corpus.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <vector>
#include <string>

namespace brisktest {

// A fresh private folder, removed with everything in it when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::string str() const { return m_path.string(); }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Folder of the shared PDF corpus (../shared/corpus next to the repository, or $BRISK_CORPUS);
// empty when it is not there. Tests that need it call GTEST_SKIP() on an empty result.
std::filesystem::path CorpusDir();

// A folder of ../shared beside the corpus ("faults", "rtl"); empty when it is not there.
std::filesystem::path SharedDir(const char* name);

// Whether a corpus file is the one kept locked with a password the corpus does not give
// (real/password.pdf): tests that read every file of the corpus pass over it.
bool LockedWithoutPassword(const std::filesystem::path& pdf);

// The corpus's PDFs, sorted: those of the named folders ("docs", "tables", "real"), or of every
// folder when none is named; the locked file above is left out. Empty when the corpus is absent.
std::vector<std::filesystem::path> CorpusPdfs(std::initializer_list<const char*> folders = {});

// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& p);

}  // namespace brisktest
