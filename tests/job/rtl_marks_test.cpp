// Vowel marks of Arabic set in Amiri, which stacks some letters (lam over hah, seen before meem) so
// that a mark's box overlaps two letters: every mark stays on the letter it was drawn with, in Word,
// Excel by both table methods and EPUB. A table of pages varying one property at a time: the
// producer (LibreOffice Writer, made here; pango and XeLaTeX/LuaLaTeX, committed PDFs made by
// data/marks/make_pages.py) and the type size (12 and 18 points). Read back with python-docx,
// openpyxl and the EPUB's pages, compared with the typed lines after NFKC (marks in canonical order).
//
// A letter with 8,000 marks: they all follow it, in canonical order.
//
// Urdu in Noto Nastaliq Urdu in a ruled table that LibreOffice Calc prints: Nastaliq sets each
// word's letters on a slope, its last letters lower than its first, and every word stays whole in
// Word and in Excel by both methods.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "job/JobHarness.h"
#include "support/HostilePdfs.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

namespace fs = std::filesystem;

// The lines of every page (data/marks/make_pages.py).
const char* const kLines[] = {"بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ", "الْحَمْدُ لِلَّهِ رَبِّ الْعَالَمِينَ",
                              "قُلْ هُوَ اللَّهُ أَحَدٌ وَالْحُكْمُ لِلْمَحْكَمَةِ"};

// Prints "missing: LINE" for each expected line (argv[3:]) the output's text does not hold, both
// NFKC-normalised, bidi controls and tatweel dropped, blanks collapsed.
const char* const kCheck = R"PY(
import re, sys, unicodedata
sys.path.insert(0, sys.argv[1])
import output_words
kind, path, lines = sys.argv[2], sys.argv[3], sys.argv[4:]
text = {"docx": output_words.docx_text, "xlsx": output_words.xlsx_text, "epub": output_words.epub_text}[kind](path)
norm = lambda s: " ".join(unicodedata.normalize("NFKC", re.sub("[\u200e\u200f\u202a-\u202e\u2066-\u2069\u0640]", "", s)).split())
got = norm(text)
for line in lines:
    if norm(line) not in got:
        print("missing:", norm(line))
print("text:", got)
)PY";

std::string CheckScript(const fs::path& dir) {
  const fs::path script = dir / "marks_check.py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(kCheck, f);
    std::fclose(f);
  }
  return script.string();
}

// The pages LibreOffice Writer prints from HTML in Amiri at `size` points.
bool WriterPage(const fs::path& dir, int size) {
  const std::string name = "writer" + std::to_string(size);
  std::string html = "<html dir='rtl' lang='ar'><head><meta charset='utf-8'><style>p{font-family:Amiri;font-size:" +
                     std::to_string(size) + "pt}</style></head><body>";
  for (const char* line : kLines) html += std::string("<p>") + line + "</p>";
  html += "</body></html>";
  const fs::path source = dir / (name + ".html");
  FILE* f = std::fopen(source.c_str(), "w");
  if (!f) return false;
  std::fputs(html.c_str(), f);
  std::fclose(f);
  RunCommand("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
             " --headless '--infilter=HTML (StarWriter)' --convert-to pdf:writer_pdf_Export --outdir " +
             Quote(dir.string()) + " " + Quote(source.string()) + " >/dev/null 2>&1");
  return fs::exists(dir / (name + ".pdf"));
}

struct CTarget {
  const char* kind;
  int dest;
  int method;  // Excel's table method, 0 for others
};
const CTarget kTargets[] = {{"docx", kDestDocx, 0}, {"xlsx", kDestXlsx, 1}, {"xlsx", kDestXlsx, 2}, {"epub", kDestEpub, 0}};

// Converts the files to the target and returns each output's path ("" when it failed).
std::vector<std::string> Convert(const std::vector<fs::path>& files, const CTarget& t) {
  CJobHarness h;
  std::vector<PDFFileInfo*> records;
  for (const fs::path& f : files) records.push_back(h.AddTarget(f, t.dest, t.method));
  h.Run();
  std::vector<std::string> out;
  for (PDFFileInfo* r : records) out.push_back(r->stateIndex() == kStateDone ? r->destFilePathName() : std::string());
  // The harness's folder goes with it: keep the outputs.
  static brisktest::TempDir kept;
  for (std::string& o : out) {
    if (o.empty()) continue;
    const fs::path to = kept / (std::to_string(t.method) + fs::path(o).filename().string());
    fs::copy_file(o, to, fs::copy_options::overwrite_existing);
    o = to.string();
  }
  return out;
}

}  // namespace

TEST(RightToLeftMarks, MarksStayOnTheLettersTheyWereDrawnWith) {
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  const fs::path data = fs::path(BRISK_SOURCE_DIR) / "tests/job/data/marks";
  std::vector<fs::path> files;
  for (const char* name : {"pango12", "pango18", "xelatex12", "lualatex18"}) files.push_back(data / (std::string(name) + ".pdf"));
  brisktest::TempDir work;
  if (RunCommand("command -v soffice").empty() || RunCommand("fc-list Amiri").empty()) {
    std::printf("LibreOffice or Amiri is absent: Writer's pages are left out\n");
  } else {
    for (int size : {12, 18}) {
      ASSERT_TRUE(WriterPage(work.path(), size)) << "LibreOffice made no page at " << size << " points";
      files.push_back(work / ("writer" + std::to_string(size) + ".pdf"));
    }
  }
  const std::string script = CheckScript(work.path());
  std::string lines;
  for (const char* line : kLines) lines += " " + Quote(line);
  for (const CTarget& t : kTargets) {
    SCOPED_TRACE(std::string(t.kind) + (t.method ? " method " + std::to_string(t.method) : std::string()));
    const std::vector<std::string> outputs = Convert(files, t);
    for (size_t i = 0; i < files.size(); ++i) {
      ASSERT_FALSE(outputs[i].empty()) << files[i].filename();
      const std::string report =
          RunCommand("/usr/bin/python3 " + Quote(script) + " " + Quote(std::string(BRISK_SOURCE_DIR) + "/tests/job") +
                     " " + t.kind + " " + Quote(outputs[i]) + lines + " 2>&1");
      EXPECT_EQ(report.find("missing:"), std::string::npos) << files[i].filename() << "\n" << report;
    }
  }
}

TEST(RightToLeftMarks, ManyMarksOnOneLetterFollowItInCanonicalOrder) {
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  brisktest::TempDir work;
  const fs::path pdf = work / "pile.pdf";
  ASSERT_TRUE(brisktest::WriteMarkPilePdf(2, 8000, pdf));
  const std::vector<std::string> outputs = Convert({pdf}, kTargets[0]);
  ASSERT_FALSE(outputs[0].empty());
  // Each page: "Survivor", then beh with its marks: the fathas, kasras, shaddas and sukuns.
  std::string pile = "ب";
  for (const char* mark : {"\u064E", "\u0650", "\u0651", "\u0652"})
    for (int i = 0; i < 2000; ++i) pile += mark;
  const std::string text = jobtest::OutputText("docx", outputs[0]);
  size_t count = 0;
  for (size_t at = text.find(pile); at != std::string::npos; at = text.find(pile, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << text.substr(0, 400);
  EXPECT_NE(text.find("Survivor"), std::string::npos);
}

TEST(RightToLeftMarks, NastaliqWordsOfTableCellsStayWhole) {
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  if (RunCommand("command -v soffice").empty() || RunCommand("fc-list 'Noto Nastaliq Urdu'").empty())
    GTEST_SKIP() << "LibreOffice or Noto Nastaliq Urdu is absent";
  const std::vector<std::vector<std::string>> rows = {{"شہر", "آبادی", "صوبہ"},
                                                       {"کراچی", "حیدرآباد", "سندھ"},
                                                       {"لاہور", "گوجرانوالہ", "پنجاب"},
                                                       {"راولپنڈی", "بہاولپور", "پنجاب"}};
  std::string table;
  for (const auto& row : rows) {
    table += "<table:table-row>";
    for (const std::string& cell : row) table += "<table:table-cell><text:p>" + cell + "</text:p></table:table-cell>";
    table += "</table:table-row>";
  }
  const std::string fods =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:font-face-decls><style:font-face style:name="N" svg:font-family="'Noto Nastaliq Urdu'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="2.2cm"/></style:style>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:text-properties style:font-name-complex="N" style:font-size-complex="14pt" style:font-name="N" fo:font-size="14pt"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="S">
<table:table-column table:style-name="co1" table:number-columns-repeated="3" table:default-cell-style-name="ce1"/>
)" + table + "</table:table></office:spreadsheet></office:body></office:document>\n";
  brisktest::TempDir work;
  const fs::path source = work / "nastaliq.fods";
  FILE* f = std::fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(fods.c_str(), f);
  std::fclose(f);
  RunCommand("soffice -env:UserInstallation=file://" + (work / "profile").string() + " --headless --convert-to pdf --outdir " +
             Quote(work.str()) + " " + Quote(source.string()) + " >/dev/null 2>&1");
  const fs::path pdf = work / "nastaliq.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << "LibreOffice made no page";
  for (const CTarget& t : {kTargets[0], kTargets[1], kTargets[2]}) {
    SCOPED_TRACE(std::string(t.kind) + (t.method ? " method " + std::to_string(t.method) : std::string()));
    const std::vector<std::string> outputs = Convert({pdf}, t);
    ASSERT_FALSE(outputs[0].empty());
    // Every word stands whole, set apart from its neighbours.
    std::string text = " " + jobtest::OutputText(t.kind, outputs[0]) + " ";
    for (char& c : text)
      if (c == '\n' || c == '\t') c = ' ';
    for (const auto& row : rows)
      for (const std::string& word : row) EXPECT_NE(text.find(" " + word + " "), std::string::npos) << word << "\n" << text;
  }
}
