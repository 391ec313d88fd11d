// Table detection benchmark: converts every page of every PDF of the corpus's tables folder as the
// Word conversion does, once with table detection and once without, and prints per file the tables
// found (rows x columns of each) and both times. The difference of the two times is what the
// detection costs.
//
//   table_bench [FOLDER] [PASSWORD]   FOLDER: by default $BRISK_CORPUS/tables, else the shared
//                                     test corpus's tables folder
//
// Build with -DBRISK_BENCH=ON in a release build without sanitizers; not run by ctest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "tests/support/ModelReader.h"

namespace fs = std::filesystem;
using namespace nsPDFData;

namespace {

// The protected file of the corpus opens with this password; others ignore it.
const char* kCorpusPassword = "userpass";

void CollectTables(const std::list<CTextBase*>& objects, std::vector<std::string>& out) {
  for (const CTextBase* o : objects) {
    if (const auto* t = dynamic_cast<const CLogicTable*>(o)) {
      out.push_back(std::to_string(t->m_vecRowPos.empty() ? 0 : t->m_vecRowPos.size() - 1) + "x" +
                    std::to_string(t->m_vecColPos.empty() ? 0 : t->m_vecColPos.size() - 1));
      continue;
    }
    if (const auto* l = dynamic_cast<const CTextLine*>(o)) CollectTables(l->m_lstChildren, out);
  }
}

// Converts every page; returns the seconds taken, or a negative value when the file fails.
double ConvertAll(const fs::path& file, const std::string& password, bool tables, std::vector<std::string>* found) {
  const auto start = std::chrono::steady_clock::now();
  CMuInterface reader;
  brisktest::SetUpModelReader(reader);
  const int pages = reader.Open(file.wstring(), password, password);
  if (pages < 0) return -1;
  for (int n = 1; n <= pages; ++n) {
    CTextPage* page = reader.ConvertPage(n, tables, false, false);
    if (!page) return -1;
    if (found) CollectTables(page->m_lstObjects, *found);
  }
  reader.Close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path();
  if (folder.empty()) {
    const char* env = std::getenv("BRISK_CORPUS");
    folder = (env && *env ? fs::path(env) : fs::path(BRISK_CORPUS_DEFAULT)) / "tables";
  }
  const std::string password = argc > 2 ? argv[2] : kCorpusPassword;
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().extension() == ".pdf") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "table_bench: no PDF in %s\n", folder.string().c_str());
    return 1;
  }
  double totalWith = 0, totalWithout = 0;
  std::printf("%-28s %9s %9s %9s  tables\n", "file", "with s", "without s", "detect s");
  for (const fs::path& file : files) {
    std::vector<std::string> found;
    const double with = ConvertAll(file, password, true, &found);
    const double without = ConvertAll(file, password, false, nullptr);
    if (with < 0 || without < 0) {
      std::printf("%-28s failed\n", file.filename().string().c_str());
      continue;
    }
    totalWith += with;
    totalWithout += without;
    std::string list;
    for (const std::string& t : found) list += (list.empty() ? "" : " ") + t;
    std::printf("%-28s %9.3f %9.3f %9.3f  %zu [%s]\n", file.filename().string().c_str(), with, without, with - without,
                found.size(), list.c_str());
  }
  std::printf("%-28s %9.3f %9.3f %9.3f\n", "total", totalWith, totalWithout, totalWith - totalWithout);
  return 0;
}
