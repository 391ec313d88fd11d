// Right-to-left pages of many producers (pango-view's cairo, XeLaTeX with polyglossia, LuaLaTeX with babel
// setting Urdu in Nastaliq, LibreOffice Calc, Impress and Writer, a Qt application's QTextDocument printed by
// QPdfWriter, wkhtmltopdf) through convertjob to Word, PowerPoint, EPUB, Excel by borders and by data, and
// RTF, read back with each target's client by tests/job/rtl_producers.py: every paragraph one paragraph
// with its direction, in order, the sheets' values, tables in the page's column order, the figures as
// LibreOffice prints the Word and RTF files shown as the page shows them, and no letter of that print
// drawn cut off, and figures of every kind (in table cells, after footnote calls, percentages, phone
// numbers, beside Latin runs, Persian digits in English text) whole, as typed. The pango, LibreOffice, Qt
// and wkhtmltopdf pages are made in the test where their producer is installed (the Qt pages by the test
// tool qt_text_pdf); the XeLaTeX and LuaLaTeX pages are committed with their sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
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
  std::string tools;
#ifdef BRISK_QT_TEXT_PDF
  tools = "BRISK_QT_TEXT_PDF=" + Quote(BRISK_QT_TEXT_PDF) + " ";
#endif
  RunCommand(tools + "/usr/bin/python3 " + Quote(Script("tests/job/rtl_producers.py")) + " " + Quote(pages.string()) +
             " 2>&1");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(pages))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  ASSERT_GE(names.size(), 3u) << "the fixture made too few pages";
  const bool pango = !RunCommand("command -v pango-view").empty();
  if (pango) {
    for (const char* name : {"pango_he_justified", "pango_he_figures", "pango_en_quoting", "pango_ar_fig_table"}) {
      EXPECT_TRUE(std::filesystem::exists(pages / (std::string(name) + ".pdf"))) << name;
    }
  }
  // Each producer that is present made its pages.
  const std::vector<std::pair<bool, const char*>> made = {
      {!tools.empty(), "qt_ar_article"}, {!tools.empty(), "qt_he_fig_table"},
      {!RunCommand("command -v wkhtmltopdf").empty(), "wk_he_report"},
      {!RunCommand("command -v wkhtmltopdf").empty(), "wk_en_fig_persian"},
      {true, "lo_he_footnote"}, {true, "lo_he_fig_notes"}, {true, "calc_he_sheet"}};
  for (const auto& [present, name] : made)
    if (present) EXPECT_TRUE(std::filesystem::exists(pages / (std::string(name) + ".pdf"))) << name;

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
  // The print of the Word file itself, for the letters it draws cut off.
  for (const std::string& name : names)
    if (std::filesystem::exists(work.path() / "pdf.docx" / (name + ".pdf")))
      std::filesystem::copy_file(work.path() / "pdf.docx" / (name + ".pdf"), out / (name + ".print.pdf"));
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
      // A Writer paragraph that runs on into the next column: the slide's columns, as above.
      {"lo_he_columns", {"PowerPoint"}},
      {"lo_he_columns_note", {"PowerPoint"}},
      // Pages of Qt, wkhtmltopdf, pango and Writer: the pieces of words Qt sets apart on a justified
      // Arabic line after letters that join none read as words ("ا لصحية"); Persian words read without
      // their zero-width non-joiners; Qt's ragged Arabic paragraphs without spacing between them
      // joined (a line ending a sentence a word short of the widest line); the letters of
      // lam-alef that wkhtmltopdf's Noto Naskh Arabic maps to no character; right-to-left tables in the
      // sheets in reverse of the page, in Word where they stand flush right, and cut off in Word's rows
      // of exact height.
      {"lo_ar_table", {"Excel by borders", "Excel by data"}},
      {"pango_fa_report", {"EPUB", "PowerPoint", "Word"}},
      {"qt_ar_article", {"EPUB", "PowerPoint", "Word"}},
      {"qt_ar_ragged", {"EPUB", "PowerPoint", "Word"}},
      {"qt_ar_table", {"Excel by borders", "Excel by data", "Word", "Word print"}},
      {"qt_fa_report", {"EPUB", "PowerPoint", "Word"}},
      {"wk_ar_table", {"EPUB", "Excel by borders", "Excel by data", "PowerPoint", "Word", "Word print"}},
      // Figures. Every figure of the tables reads whole in every target, and the footnote calls stay after
      // the figure or word they follow; what stays open on those pages are the faults above (the tables'
      // direction and order, paragraphs cut after a footnote call). Besides those:
      //  - a call at the end of a line set in Noto Serif Hebrew becomes a paragraph of its own, so it no
      //    longer follows its word ("Word figure" and the others);
      //  - a Persian phrase with Persian digits inside an English paragraph (wkhtmltopdf) reads glued to the
      //    next English word, which the page draws over the phrase's last letter;
      //  - wkhtmltopdf's table: RTF's cells, letter-spaced as the page, wrap the dates and times in print.
      {"lo_he_fig_notes_ragged", {"PowerPoint", "Word"}},
      {"lo_he_fig_notes_serif", {"EPUB", "EPUB figure", "Excel by borders figure", "Excel by data figure", "PowerPoint",
                                 "PowerPoint figure", "Word", "Word figure"}},
      {"lo_he_fig_table", {"Excel by borders", "Excel by data"}},
      {"qt_ar_fig_phone", {"EPUB"}},
      {"qt_ar_fig_phone_ragged", {"PowerPoint", "Word"}},
      {"wk_ar_fig_phone", {"EPUB", "PowerPoint", "Word"}},
      {"wk_en_fig_persian", {"EPUB", "EPUB figure", "PowerPoint", "PowerPoint figure", "Word", "Word figure"}},
      {"qt_he_fig_table", {"Excel by borders", "Excel by data", "Word"}},
      {"qt_he_fig_table_flat", {"Excel by borders", "Excel by data", "Word"}},
      {"qt_he_fig_table_sans", {"Excel by borders", "Excel by data", "Word"}},
      {"wk_he_fig_table", {"Excel by borders", "Excel by data", "RTF print", "Word"}},
  };
  // Each fault names its target before its first colon ("Word", "Excel by data", "Word print", ...). A case's
  // line lists its faults after "WRONG: ", parted by " | ". A fault not listed above fails, and so does a
  // listed one that no longer occurs.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const size_t at = report.rfind("\n" + name + ": ") != std::string::npos ? report.rfind("\n" + name + ": ") + 1
                      : report.rfind(name + ": ", 0) == 0                    ? 0
                                                                              : std::string::npos;
    ASSERT_NE(at, std::string::npos) << report;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    std::set<std::string> targets;
    if (line != name + ": exact") {
      for (size_t from = line.find("WRONG: ") + 7; from != std::string::npos && from < line.size();) {
        const size_t bar = line.find(" | ", from);
        const std::string fault = line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        targets.insert(fault.substr(0, fault.find(':')));
        from = bar == std::string::npos ? bar : bar + 3;
      }
    }
    const auto it = open.find(name);
    const std::set<std::string> listed = it == open.end() ? std::set<std::string>{}
                                                          : std::set<std::string>(it->second.begin(), it->second.end());
    for (const std::string& target : targets) EXPECT_TRUE(listed.count(target)) << target << " reads wrong: " << line;
    for (const std::string& target : listed)
      EXPECT_TRUE(targets.count(target)) << target << " now reads right: take it off the list of open faults";
  }
}
