// Pages set by XeLaTeX and LuaLaTeX (tests/job/data, made by make_tex_pages.py, whose head lists the
// cases): blanks that justification or \spaceskip narrows to 0.13-0.147 em, in English, Hebrew,
// Arabic and Persian, at two type sizes, on justified lines and beside letters spread by tracking,
// stay blanks; the alef of a lam-alef ligature that LuaLaTeX draws as a glyph of no advance over its
// lam stays in its word. Each file goes to Word, Excel by both table methods and EPUB, and what a
// user reads there (tests/job/tex_words.py) holds the words the page was set from.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job/JobHarness.h"
#include "support/TestDirs.h"

using jobtest::CJobHarness;
using jobtest::RunCommand;

namespace {

const std::filesystem::path kData = std::filesystem::path(BRISK_SOURCE_DIR) / "tests" / "job" / "data";

// The text each file was set from: its pages' texts, by file name.
std::map<std::string, std::string> PageTexts() {
  std::map<std::string, std::string> texts;
  std::ifstream in(kData / "tex_pages.txt");
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    if (tab == std::string::npos || tab2 == std::string::npos) continue;
    texts[line.substr(0, tab)] += line.substr(tab2 + 1) + "\n";
  }
  return texts;
}

}  // namespace

TEST(TexText, NarrowBlanksAndLamAlefReadAsSet) {
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or openpyxl is missing";
  const auto texts = PageTexts();
  ASSERT_EQ(texts.size(), 4u);
  brisktest::TempDir dir;
  for (const auto& [file, text] : texts) {
    const auto expected = dir / (file + ".txt");
    std::ofstream(expected) << text;
    const auto pdf = kData / file;
    CJobHarness h;
    PDFFileInfo* docx = h.Add(pdf, kDestDocx);
    PDFFileInfo* const xlsx[] = {h.AddTarget(pdf, kDestXlsx, 1), h.AddTarget(pdf, kDestXlsx, 2)};
    PDFFileInfo* epub = h.Add(pdf, kDestEpub);
    h.Run();
    const std::pair<const char*, PDFFileInfo*> outputs[] = {
        {"docx", docx}, {"xlsx", xlsx[0]}, {"xlsx", xlsx[1]}, {"epub", epub}};
    for (const auto& [kind, rec] : outputs) {
      ASSERT_EQ(rec->stateIndex(), kStateDone) << file << " " << rec->failReason();
      const std::string script = std::string(BRISK_SOURCE_DIR) + "/tests/job/tex_words.py";
      const std::string verdict = RunCommand("/usr/bin/python3 " + jobtest::Quote(script) + " " + kind + " " +
                                             jobtest::Quote(rec->destFilePathName()) + " " +
                                             jobtest::Quote(expected.string()) + " 2>&1");
      EXPECT_EQ(verdict, "same\n") << file << " to " << kind << " (Excel method "
                                   << (rec == xlsx[1] ? 2 : 1) << ")";
    }
  }
}
