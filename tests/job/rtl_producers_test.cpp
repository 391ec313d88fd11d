// Right-to-left pages of producers other than LibreOffice Writer (pango-view's cairo, XeLaTeX with
// polyglossia, LuaLaTeX with babel setting Urdu in Nastaliq, LibreOffice Calc and Impress) through convertjob to
// Word, PowerPoint, EPUB, Excel by borders and by data, and RTF, read back with each target's client
// by tests/job/rtl_producers.py: every paragraph one paragraph with its direction, in order, the
// sheets' values, and the figures as LibreOffice prints the Word and RTF files shown as the page shows
// them. The pango, Calc and Impress pages are made in the test where their producer is installed; the XeLaTeX
// and LuaLaTeX pages are committed with their sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "job/JobHarness.h"
#include "job/ImageCheck.h"
#include "support/TestDirs.h"

using jobtest::Quote;
using jobtest::RunCommand;

namespace {

std::string Script(const std::string& relative) { return std::string(BRISK_SOURCE_DIR) + "/" + relative; }

}  // namespace

TEST(RtlProducers, EveryTargetReadsTheParagraphsDirectionsAndFiguresAsPrinted) {
  if (RunCommand("command -v soffice").empty() || RunCommand("command -v pdftotext").empty())
    GTEST_SKIP() << "LibreOffice or pdftotext is absent";
  brisktest::TempDir work;
  const std::filesystem::path pages = work.path() / "pages", out = work.path() / "out";
  std::filesystem::create_directories(out);
  RunCommand("/usr/bin/python3 " + Quote(Script("tests/job/rtl_producers.py")) + " " + Quote(pages.string()) + " 2>&1");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(pages))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  ASSERT_GE(names.size(), 3u) << "the fixture made too few pages";
  const bool pango = !RunCommand("command -v pango-view").empty();
  if (pango) {
    for (const char* name : {"pango_he_justified", "pango_he_figures", "pango_en_quoting"}) {
      EXPECT_TRUE(std::filesystem::exists(pages / (std::string(name) + ".pdf"))) << name;
    }
  }

  const std::string convert = std::string(BRISK_CONVERTJOB) + " --out ";
  const std::string all = Quote(pages.string()) + "/*.pdf >/dev/null 2>&1";
  for (const char* to : {"docx", "pptx", "epub", "xlsx"}) RunCommand(convert + Quote(out.string()) + " --to " + to + " " + all);
  const std::filesystem::path m1 = work.path() / "m1", rtf = work.path() / "rtf", prints = work.path() / "prints";
  RunCommand(convert + Quote(m1.string()) + " --to xlsx --detect-method 1 " + all);
  RunCommand(convert + Quote(rtf.string()) + " --to doc " + all);
  std::filesystem::create_directories(prints);
  for (const std::string& name : names) {
    std::filesystem::copy_file(pages / (name + ".json"), out / (name + ".json"));
    if (std::filesystem::exists(m1 / (name + ".xlsx"))) std::filesystem::copy_file(m1 / (name + ".xlsx"), out / (name + ".m1.xlsx"));
    // LibreOffice opens an RTF file by its contents; the job writes it under a ".doc" name.
    if (std::filesystem::exists(rtf / (name + ".doc"))) std::filesystem::copy_file(rtf / (name + ".doc"), prints / (name + ".rtf"));
  }
  // LibreOffice's print of the Word and RTF files, read by pdftotext.
  const std::string profile = "-env:UserInstallation=file://" + (work.path() / "profile").string();
  for (const auto& [ext, folder, suffix] : {std::tuple{".docx", out, ".print.txt"}, std::tuple{".rtf", prints, ".rtfprint.txt"}}) {
    const std::filesystem::path pdfs = work.path() / (std::string("pdf") + ext);
    RunCommand("soffice " + Quote(profile) + " --headless --convert-to pdf --outdir " + Quote(pdfs.string()) + " " +
               Quote(folder.string()) + "/*" + ext + " >/dev/null 2>&1");
    for (const std::string& name : names)
      if (std::filesystem::exists(pdfs / (name + ".pdf")))
        RunCommand("pdftotext -raw " + Quote((pdfs / (name + ".pdf")).string()) + " " + Quote((out / (name + suffix)).string()));
  }
  const std::string report =
      RunCommand("/usr/bin/python3 " + Quote(Script("tests/job/rtl_producers.py")) + " --check " + Quote(out.string()) + " 2>&1");
  // Faults still open, by case and target (what a fault's report begins with); every other case
  // and target reads exactly.
  const std::map<std::string, std::vector<std::string>> open = {
      // A paragraph that runs on from one column into the next: each column is a text box of its
      // own on the slide, so the paragraph is cut at the column's end. One text box holding the
      // flow's columns (a:bodyPr numCol, spcCol, rtlCol="1") would keep it whole, but LibreOffice
      // 7.4 sets the columns of paragraphs marked rtl="1" from the left, whatever rtlCol says: the
      // first column at the box's right edge, the next one past it, off the slide (whatever the
      // paragraphs' alignment, insets or autofit). It sets them right only for paragraphs not
      // marked right to left, which PowerPoint then lays out left to right.
      {"xe_he_two_columns", {"PowerPoint"}},
      {"xe_he_spaced", {"PowerPoint"}},
      {"xe_he_two_columns_10", {"PowerPoint"}},
      {"xe_he_two_columns_11", {"PowerPoint"}},
      {"xe_he_ragged", {"PowerPoint"}},
      {"xe_he_ragged_11", {"PowerPoint"}},
      {"xe_he_ragged_spaced", {"PowerPoint"}},
      {"xe_he_ragged_figures", {"PowerPoint"}},
      {"xe_he_figures", {"PowerPoint"}},
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const size_t at = report.find(name + ": ");
    ASSERT_NE(at, std::string::npos) << report;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    if (line == name + ": exact") continue;
    const auto it = open.find(name);
    ASSERT_NE(it, open.end()) << line;
    // Each fault, after "WRONG: " and after each " | ", names its target first.
    std::vector<std::string> faults;
    for (size_t from = line.find("WRONG: ") + 7; from != std::string::npos && from < line.size();) {
      const size_t bar = line.find(" | ", from);
      faults.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      from = bar == std::string::npos ? bar : bar + 3;
    }
    for (const std::string& fault : faults) {
      const bool known = std::any_of(it->second.begin(), it->second.end(),
                                     [&fault](const std::string& target) { return fault.rfind(target + ":", 0) == 0 ||
                                                                                  fault.rfind(target + " ", 0) == 0; });
      EXPECT_TRUE(known) << fault;
    }
  }
}
