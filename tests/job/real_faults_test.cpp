// Real pages once read wrong (../shared/faults and its repro/ folder, whose README says what each page
// shows), converted to Word, Excel by both table methods and EPUB and read back with each target's
// client: what the page shows must stand in the output, what it does not show must not. A row names
// the targets on which its page is still read wrong: the test fails on any other target that reads it
// wrong, and on a listed one that now reads it right (so the list is kept true).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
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
  const char* kind;
  int dest;
  int method;  // Excel's table method, 0 for others
};
const CTarget kTargets[] = {{"docx", "docx", kDestDocx, 0},
                            {"xlsx1", "xlsx", kDestXlsx, 1},
                            {"xlsx2", "xlsx", kDestXlsx, 2},
                            {"epub", "epub", kDestEpub, 0}};

struct CFaultRow {
  const char* file;                 // under ../shared/faults
  std::vector<const char*> has;     // must stand in the output
  std::vector<const char*> lacks;   // must not
  const char* targets = "docx xlsx1 xlsx2 epub";
  const char* open = "";            // targets on which the page is still read wrong
};

// clang-format off
const CFaultRow kRows[] = {
  {"12s0324.pdf", {"Forcible rape", "Other assaults", "Liquor laws"}, {"Forciblerape", "Otherassaults", "Liquorlaws"}},
  {"column_span_2.pdf", {"Rural-Third Repeat Survey 2011-12"}, {"ThirdRepeat"}},
  {"fixture_slanted_line.pdf", {"Rural-Third Repeat Survey 2011-12"}, {"ThirdRepeat"}},
  {"issue5677.pdf", {"عذراً.", "إشترى", "ماذا؟", "السّيّدة"}, {"إشترىماذا", "ىماذا"}},
  // The Arabic line's clip (an annotation appearance's, fitted to the line) keeps all its glyphs' ink.
  {"issue20504.pdf", {"Hello World", "مرحبا بالعالم"}, {}},
  {"issue5874.pdf", {}, {"\uFFFD"}, "docx xlsx1 xlsx2 epub", "docx xlsx1 xlsx2 epub"},
  {"hello-world.pdf", {"Chinese (traditional):", "你好世界"}, {"(traditional):你好世界"}},
  {"pr-138-example.pdf", {"** To be eligible"}, {"**-"}},
  {"issue-71-duplicate-chars-2.pdf", {"↓", "↑"}, {"\u0093", "\u0094"}, "docx xlsx1 xlsx2 epub",
   "docx xlsx1 xlsx2 epub"},
  // Each symbol's text is given twice, by the replacement text of the blank beside it and by its own glyph:
  // it reads once.
  {"issue-71-duplicate-chars-2.pdf", {}, {"¢¢", "––", "``", "hh Acid", "yy en cas"}},
  // Nothing in the file gives the arrows' characters (their map gives their codes, U+0093 and U+0094): they
  // stand as U+FFFD, never as control codes.
  {"issue-71-duplicate-chars-2.pdf", {}, {"\u0093", "\u0094"}},
  // p4: the 4 of NH4+ is set so low in its smaller type that its box clears the letters' box: it stays on
  // its line.
  {"issue-71-duplicate-chars-2.pdf", {"ammonium (NH4+). C’est"}, {}},
  {"ZapfDingbats.pdf", {"◗ a81 [x25D7]", "✁ a1 [x2701]", "➔ a160 [x2794]"}, {"\u0081", "¡"}},
  {"TAMReview_p9_p19.pdf", {"CHART-MASTER", "Man-Machine"}, {"CHARTMASTER", "ManMachine"}},
  {"indictb1h_14.pdf", {"2014", "2013", "2012", "2011", "2010", "2009"}, {}},
  // The footnote mark after 24.91 is a run of its own, raised, in a text cell (its text reads "24.912" to a
  // client that joins the runs; ExcelNumberCellsArePrintedFigures checks that no number 24.912 is stored).
  {"superscript.pdf", {"24.91"}, {}, "xlsx2"},
  {"issue14497.pdf", {"150 11 10"}, {"1501110", "3202500"}, "xlsx1 xlsx2"},
  {"repro/fault1_shy_actualtext_cid.pdf", {"Lakeview 70042.", "5,000/"}, {"Lakeview -70042", "5,000/-"}},
  {"repro/fault1_shy_actualtext_helv.pdf", {"Lakeview 70042.", "5,000/"}, {"Lakeview -70042", "5,000/-"}},
  {"repro/fault2_feff_actualtext_tt.pdf", {}, {"\uFEFF"}},
  {"repro/fault2_feff_actualtext_helv.pdf", {}, {"\uFEFF"}},
  {"repro/fault3_zwnj_overlay.pdf", {"می\u200cروند", "بچه\u200cها", "کتاب\u200cها", "خوانده\u200cاند"}, {}},
  {"repro/fault3_zwnj_visible.pdf", {"می\u200cروند", "بچه\u200cها", "کتاب\u200cها", "خوانده\u200cاند"}, {}},
  {"repro/fault3_zwnj_baseletters.pdf", {"می\u200cروند", "بچه\u200cها", "کتاب\u200cها", "خوانده\u200cاند"}, {}},
  {"repro/fault4_slant_justified_tt.pdf", {"- Guest Network: 1x band on", "visitors of 5 GHz | 1x band on",
   "visitors of 2.4 GHz", "- Access Control: Firewall ACL |", "- Traffic Priority (QoS): QoS"}, {}},
  {"repro/fault4_slant_justified_helv.pdf", {"- Guest Network: 1x band on", "visitors of 5 GHz | 1x band on",
   "visitors of 2.4 GHz", "- Access Control: Firewall ACL |", "- Traffic Priority (QoS): QoS"}, {}},
  {"repro/fault4_slant_justified_tt_upright.pdf", {"- Guest Network: 1x band on", "visitors of 5 GHz | 1x band on",
   "visitors of 2.4 GHz", "- Access Control: Firewall ACL |", "- Traffic Priority (QoS): QoS"}, {}},
  // Excel by text position sets the two columns side by side in one row, each line its own cell: there the
  // right column's line stands next to the left one's as it does on the page.
  {"repro/fault5_columns_band.pdf", {"Add any amount you have written on the short line beside"},
   {"\u07DB", "beside 12)"}, "docx xlsx1 epub"},
  {"repro/fault5_columns_band.pdf", {"Add any amount you have written on the short line beside"}, {"\u07DB"},
   "xlsx2"},
  {"repro/fault5_columns_band_multibt.pdf", {"Add any amount you have written on the short line beside"},
   {"\u07DB", "beside 12)"}, "docx xlsx1 epub"},
  {"repro/fault5_columns_band_check2713.pdf", {"Add any amount you have written on the short line beside", "✓"},
   {"beside 12)"}, "docx xlsx1 epub"},
  // The delimiters' glyph names (C0, C12 ...) give no character: each stays U+FFFD where it stands.
  {"repro/fault6_pi_glyphs.pdf", {"G(u,v) =", "\uFFFD(2 + a) u + (3 – b) v", "(5)"}, {"À", "Á"}},
  {"repro/fault6_pi_glyphs_mapped.pdf", {"G(u,v) = [", "(2 + a)", "(3 – b) v ]"}, {}},
};
// clang-format on

bool Listed(const char* list, const char* name) {
  std::istringstream in(list);
  for (std::string word; in >> word;)
    if (word == name) return true;
  return false;
}

// Converts the files to the target; each output's path, "" where the conversion failed.
std::vector<std::string> Convert(const std::vector<fs::path>& files, const CTarget& t, const fs::path& keep) {
  CJobHarness h;
  std::vector<PDFFileInfo*> records;
  for (const fs::path& f : files) records.push_back(h.AddTarget(f, t.dest, t.method));
  h.Run();
  std::vector<std::string> out;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i]->stateIndex() != kStateDone) {
      out.emplace_back();
      continue;
    }
    // The harness's folder goes with it: keep the outputs.
    const fs::path to = keep / (std::to_string(i) + t.name + fs::path(records[i]->destFilePathName()).extension().string());
    fs::copy_file(records[i]->destFilePathName(), to, fs::copy_options::overwrite_existing);
    out.push_back(to.string());
  }
  return out;
}

}  // namespace

TEST(RealFaults, EveryPageReadsAsItShows) {
  const fs::path faults = brisktest::SharedDir("faults");
  if (faults.empty()) GTEST_SKIP() << "../shared/faults is absent";
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  std::vector<const CFaultRow*> rows;
  std::vector<fs::path> files;
  for (const CFaultRow& row : kRows) {
    if (!fs::exists(faults / row.file)) {
      std::printf("absent, not checked: %s\n", row.file);
      continue;
    }
    rows.push_back(&row);
    files.push_back(faults / row.file);
  }
  const std::string check = Quote(std::string(BRISK_SOURCE_DIR) + "/tests/job/text_check.py");
  brisktest::TempDir work;
  for (const CTarget& t : kTargets) {
    std::vector<fs::path> wanted;
    std::vector<const CFaultRow*> checked;
    for (size_t i = 0; i < rows.size(); ++i)
      if (Listed(rows[i]->targets, t.name)) {
        wanted.push_back(files[i]);
        checked.push_back(rows[i]);
      }
    const std::vector<std::string> outputs = Convert(wanted, t, work.path());
    for (size_t i = 0; i < checked.size(); ++i) {
      const CFaultRow& row = *checked[i];
      const bool open = Listed(row.open, t.name);
      std::string report = "conversion failed";
      if (!outputs[i].empty()) {
        std::string args;
        for (const char* s : row.has) args += " " + Quote(std::string("+") + s);
        for (const char* s : row.lacks) args += " " + Quote(std::string("-") + s);
        report = RunCommand("/usr/bin/python3 " + check + " " + t.kind + " " + Quote(outputs[i]) + args + " 2>&1");
      }
      const bool right = !outputs[i].empty() && report.find("missing:") == std::string::npos &&
                         report.find("unwanted:") == std::string::npos && report.find("text:") != std::string::npos;
      if (open)
        EXPECT_FALSE(right) << row.file << " [" << t.name << "] now reads right: take it off the row's open list";
      else
        EXPECT_TRUE(right) << row.file << " [" << t.name << "]\n" << report.substr(0, 3000);
    }
  }
}

// Every number cell of every page converted to Excel by both table methods holds a figure the page
// prints, with its value (tests/tools/number_cells.py against pdftotext's words): a footnote mark, the
// next group of a bearing or a lost sign never enters a number. The superscript page's mark stands in a
// raised run of its own.
TEST(RealFaults, ExcelNumberCellsArePrintedFigures) {
  const fs::path faults = brisktest::SharedDir("faults");
  if (faults.empty()) GTEST_SKIP() << "../shared/faults is absent";
  if (RunCommand("pdftotext -v 2>&1").find("pdftotext") == std::string::npos) GTEST_SKIP() << "pdftotext is missing";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(faults))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  const std::string check = Quote(std::string(BRISK_SOURCE_DIR) + "/tests/tools/number_cells.py");
  brisktest::TempDir work;
  for (const CTarget& t : kTargets) {
    if (t.dest != kDestXlsx) continue;
    const std::vector<std::string> outputs = Convert(files, t, work.path());
    int cells = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      if (outputs[i].empty()) continue;
      const std::string report = RunCommand("/usr/bin/python3 " + check + " " + Quote(outputs[i]) + " " +
                                            Quote(files[i].string()) + " 2>&1");
      EXPECT_NE(report.find(", 0 wrong"), std::string::npos) << files[i].filename() << " [" << t.name << "]\n" << report;
      cells += std::atoi(report.c_str());
      if (files[i].filename() == "superscript.pdf" && t.method == 2) {
        EXPECT_NE(RunCommand("unzip -p " + Quote(outputs[i]) + " xl/sharedStrings.xml")
                      .find("<vertAlign val=\"superscript\"/>"),
                  std::string::npos);
      }
    }
    EXPECT_GT(cells, 100) << t.name << ": the pages' tables hold figures";
  }
}
