// The same page converted again gives the same output: a real page of a large table (173 figures)
// converted five times to every target, each conversion's text and cells read back with the target's
// client and compared with the first's. A page whose reading depended on time or on the order
// threads run in (an empty sheet in one run of six) differs here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "job/JobHarness.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

namespace fs = std::filesystem;

struct CTarget {
  const char* name;
  int dest;
  int method;  // Excel's table method, 0 for others
};

// What a user reads of the output: cells and paragraphs of Word and Excel (table_cells.py), the
// spine's text of an e-book (output_words.py), the slides' text runs of a presentation.
std::string ReadBack(const CTarget& t, const fs::path& output) {
  const std::string jobDir = std::string(BRISK_SOURCE_DIR) + "/tests/job/";
  const std::string ext = output.extension().string();
  if (ext == ".docx" || ext == ".xlsx")
    return RunCommand("/usr/bin/python3 " + Quote(jobDir + "table_cells.py") + " " + ext.substr(1) + " " +
                      Quote(output.string()) + " 2>&1");
  if (ext == ".epub") return jobtest::OutputText("epub", output);
  return RunCommand("/usr/bin/python3 -c " +
                    Quote("import re,sys,zipfile\n"
                          "z=zipfile.ZipFile(sys.argv[1])\n"
                          "for n in sorted(n for n in z.namelist() if re.match(r'ppt/slides/slide\\d+[.]xml$',n)):\n"
                          "  print(n, re.findall(r'<a:t>([^<]*)</a:t>', z.read(n).decode()))\n") +
                    " " + Quote(output.string()) + " 2>&1");
}

}  // namespace

TEST(RepeatConversion, FiveRunsOfAPageGiveTheSameTextAndCellsInEveryTarget) {
  const fs::path page = brisktest::SharedDir("faults") / "superscript.pdf";
  if (!fs::exists(page)) GTEST_SKIP() << "../shared/faults is absent";
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  const CTarget targets[] = {{"docx", kDestDocx, 0},
                             {"xlsx1", kDestXlsx, 1},
                             {"xlsx2", kDestXlsx, 2},
                             {"pptx", kDestPptx, 0},
                             {"epub", kDestEpub, 0}};
  brisktest::TempDir work;
  for (const CTarget& t : targets) {
    SCOPED_TRACE(t.name);
    std::string first;
    for (int run = 0; run < 5; ++run) {
      CJobHarness h;
      PDFFileInfo* rec = h.AddTarget(page, t.dest, t.method);
      h.Run();
      ASSERT_EQ(rec->stateIndex(), kStateDone) << "run " << run << ": " << rec->failReason();
      const fs::path kept = work.path() / (std::string(t.name) + std::to_string(run) +
                                           fs::path(rec->destFilePathName()).extension().string());
      fs::copy_file(rec->destFilePathName(), kept, fs::copy_options::overwrite_existing);
      const std::string text = ReadBack(t, kept);
      if (run == 0) {
        first = text;
        EXPECT_NE(first.find("24.91"), std::string::npos) << first.substr(0, 2000);
        continue;
      }
      EXPECT_EQ(text, first) << "run " << run << " differs from the first";
    }
  }
}
