#include "support/TestDirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brisktest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "brisktest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  m_path = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path CorpusDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* env = std::getenv("BRISK_CORPUS"); env && *env && fs::is_directory(env, ec)) return fs::path(env);
  for (fs::path p : {fs::path("../shared/corpus"), fs::path("../../shared/corpus"), fs::path("../../../shared/corpus")})
    if (fs::is_directory(p, ec)) return fs::absolute(p);
  return {};
}

bool LockedWithoutPassword(const std::filesystem::path& pdf) {
  return pdf.filename() == "password.pdf" && pdf.parent_path().filename() == "real";
}

std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace brisktest
