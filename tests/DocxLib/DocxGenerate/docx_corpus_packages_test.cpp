// The corpus's table files converted to Word: every package passes the package check and opens in
// LibreOffice, and the ruled tables come out as Word tables whose cells hold the PDF's cell texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;

namespace {

// The cell texts of every table of a package, one line per row, cells separated by " | ".
std::string TableText(const fs::path& docx) {
  std::string out;
  RunShell(
      "/usr/bin/python3 -c 'import docx,sys\n"
      "for t in docx.Document(sys.argv[1]).tables:\n"
      "  for r in t.rows: print(\" | \".join(c.text.strip() for c in r.cells))\n"
      "  print(\"--\")' " +
          ShellQuote(docx),
      &out);
  return out;
}

TEST(DocxCorpusPackages, EveryFileConvertsOpensAndTablesKeepTheirCells) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  brisktest::TempDir temp;
  std::string list;
  std::vector<fs::path> made;
  for (const char* folder : {"tables", "docs"})
    for (const auto& entry : fs::directory_iterator(corpus / folder)) {
      if (entry.path().extension() != ".pdf" || entry.path().filename() == "empty.pdf") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::string pw = entry.path().filename() == "health_protected.pdf" ? "userpass" : "";
      fs::path docx = temp / (std::string(folder) + "-" + entry.path().stem().string() + ".docx");
      ASSERT_TRUE(ConvertPdfToDocx(entry.path(), docx, pw));
      EXPECT_EQ(CheckPackage(docx), std::vector<std::string>());
      made.push_back(docx);
      list += " " + ShellQuote(docx);
    }
  const std::string profile = "file://" + (temp / "lo-profile").string();
  ASSERT_EQ(RunShell("soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to pdf --outdir " +
                     ShellQuote(temp / "out") + list),
            0);
  for (const fs::path& docx : made) EXPECT_TRUE(fs::exists(temp / "out" / (docx.stem().string() + ".pdf"))) << docx;

  // Cells checked by hand against the PDFs.
  struct Expect {
    const char* file;
    std::vector<const char*> rows;
  } expectations[] = {
      {"tables-row_span_2.docx",
       {"1 | Kerala | Kollam | i.", " | 19 | 0 | 31/12/13 | 03/01/14 | Under", "4 | West Bengal | Birbhum | v.",
        " | 85 | 0 | 26/12/13 | 27/12/13 | Under"}},
      {"tables-multiple_tables.docx",
       {"1 | Ghfhbdhj | 1 | Hgfdhgjsdhjdsf", "Hjdhshj | Hjhjhh | Ddnj | dsxv", "--\nTrtrt | H | Gh\n",
        "Hv | Bhjb | hg\n--"}},
      // Rows told apart by filled bands and a header ruled by white lines on a coloured band.
      {"tables-assam.docx",
       {"SCHOOLING STATUS", "State / District | Children currently attending school (Age 6-17 years) (%)",
        "Person | Person | Person | Male | Male | Male | Female | Female | Female",
        "Total | Rural | Urban | Total | Rural | Urban | Total | Rural | Urban",
        "Barpeta | 88.8 | 88.6 | 91.1 | 85.6 | 85.3 | 89.0 | 92.3 | 92.2 | 93.4",
        "Tinsukia | 79.6 | 77.8 | 88.0 | 80.5 | 79.2 | 87.0 | 78.7 | 76.4 | 89.2"}},
      // A table turned on the page, ruled by filled bars: upright, with its two header rows.
      {"tables-anticlockwise_table_1.docx",
       {"| 1975-79 | 1988-90 | 1996-97 | 2011-12 |", "| Men | Women | Men | Women",
        "Kerala | 5738 | 6633 | 8864 | 8297 | 245 | 2161 | 3195 | 1645 | 2391",
        "Pooled | 38742 | 53618 | 60601 | 86898 | 4459 | 21918 | 27041 | 14312 | 18519"}},
      // Rows in filled bands, nothing drawn between the columns: the columns stand where the text does.
      {"tables-health_protected.docx",
       {"States-A | Revenue | Revenue | Capital | Capital | Total\nRevenue &\nCapital | Others(1) | Total",
        "States-A | Medical &\nPublic\nHealth | Family\nWelfare | Medical &\nPublic\nHealth | Family\nWelfare",
        "Andhra Pradesh | 47,824,589 | 9,967,837 | 1,275,000 | 15,000 | 59,082,426 | 14,898,243 | 73,980,669",
        "Manipur | 2,494,600 | 187,700 | 897,400 | 0 | 3,579,700 | 0 | 3,579,700",
        "Punjab | 19,775,485 | 2,208,343 | 2,470,882 | 0 | 24,454,710 | 1,436,522 | 25,891,232"}},
      // A table turned clockwise, ruled only between its parts: upright, with its header rows.
      {"tables-clockwise_table_2.docx",
       {"Background characteristic | Any\nmethod | Any modern method | Modern method | Modern method",
        "Background characteristic | Any\nmethod | Any modern method | Female\nsterilization | Male\nsterilization | "
        "Pill | IUD | Injectables | Condom/\nNirodh",
        "Scheduled caste | 74.8 | 55.8 | 42.9 | 0.9 | 9.7 | 0.0 | 0.2 | 2.2 | 0.0 | 19.0 | 11.2 | 7.4 | 0.4 | 25.2 | 100.0 | 1,363",
        "No sons | (82.1) | (57.3) | (25.6) | (0.0) | (17.8) | (0.0) | (0.0) | (13.9) | (0.0) | (24.8) | (21.3) | (3.5) | "
        "(0.0) | (17.9) | 100.0 | 43",
        "NFHS-1 (1992-93) | 57.7 | 37.6 | 26.5 | 4.3 | 3.6 | 1.3 | 0.1 | 1.9 | na | na | 11.3 | 8.3 | na | 42.3 | 100.0 | 3,970"}},
  };
  for (const Expect& e : expectations) {
    std::string text = TableText(temp / e.file);
    for (const char* row : e.rows) EXPECT_NE(text.find(row), std::string::npos) << e.file << ": " << row << "\n" << text;
  }
}

}  // namespace

// The header of the CJK invoice demo-table-lattice: the date's last line ends in a CJK character and
// the check code's line below it starts with digits; in Word they stay two values, a blank apart,
// as python-docx reads every paragraph of the body (text boxes included).
TEST(DocxCorpusPackages, CjkHeaderValuesStayApart) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  brisktest::TempDir temp;
  const fs::path docx = temp / "lattice.docx";
  ASSERT_TRUE(ConvertPdfToDocx(corpus / "docs/demo-table-lattice.pdf", docx));
  std::string text;
  ASSERT_EQ(RunShell("/usr/bin/python3 -c 'import docx,sys\n"
                     "from docx.oxml.ns import qn\n"
                     "for p in docx.Document(sys.argv[1]).element.body.iter(qn(\"w:p\")):\n"
                     "  print(\"\".join(t.text or \"\" for t in p.iter(qn(\"w:t\"))))' " +
                         ShellQuote(docx),
                     &text),
            0);
  // On the page: "2020 年10 月02 日" above "71802 ***** 12271 43807".
  EXPECT_NE(text.find("\xE6\x97\xA5 71802"), std::string::npos) << text;  // 日 71802
  EXPECT_EQ(text.find("\xE6\x97\xA5" "71802"), std::string::npos) << text;
  EXPECT_NE(text.find("6616*******9"), std::string::npos);
}
