/*
 * Gives tests a throwaway folder and finds their shared input files. CorpusDir locates the corpus,
 * and both SharedDir and CorpusPdfs start from its answer, so an empty path from it makes them
 * return empty too. Lookup problems are reported through empty results, while failing to make a
 * temporary folder throws.
 */
#include "support/TestDirs.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brisktest {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX inside the buffer it is given, so the template must be a
  // writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "brisktest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the owner's rights off the folder, which would stop its entries from
  // being removed. Errors go to ec because a destructor must not throw.
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path CorpusDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A variable that is unset, empty or not naming a folder falls through to the relative
  // candidates below, which depend on the current directory.
  if (const char* env = std::getenv("BRISK_CORPUS"); env && *env && fs::is_directory(env, ec)) return fs::path(env);
  for (fs::path p : {fs::path("../shared/corpus"), fs::path("../../shared/corpus"), fs::path("../../../shared/corpus")})
    if (fs::is_directory(p, ec)) return fs::absolute(p);
  return {};
}

std::filesystem::path SharedDir(const char* name) {
  namespace fs = std::filesystem;
  const fs::path corpus = CorpusDir();
  std::error_code ec;
  if (corpus.empty() || !fs::is_directory(corpus.parent_path() / name, ec)) return {};
  return corpus.parent_path() / name;
}

bool LockedWithoutPassword(const std::filesystem::path& pdf) {
  return pdf.filename() == "password.pdf" && pdf.parent_path().filename() == "real";
}

std::vector<std::filesystem::path> CorpusPdfs(std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  std::vector<fs::path> pdfs;
  const fs::path corpus = CorpusDir();
  if (corpus.empty()) return pdfs;
  std::vector<fs::path> roots;
  for (const char* folder : folders) roots.push_back(corpus / folder);
  if (roots.empty()) roots.push_back(corpus);
  std::error_code ec;
  for (const fs::path& root : roots)
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".pdf" && !LockedWithoutPassword(it->path()))
        pdfs.push_back(it->path());
  // Directory iteration has no specified order; sorting keeps test runs repeatable.
  std::sort(pdfs.begin(), pdfs.end());
  return pdfs;
}

std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace brisktest
