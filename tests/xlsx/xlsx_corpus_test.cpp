// Real PDFs with tables to workbooks, as the conversion job drives the reader and the two Excel
// writers, checked as packages and opened by real clients (openpyxl and LibreOffice).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/xlsx/XlsxTestSupport.h"
#include "xlsx/XlsxGenerator.h"
#include "xlsx/XlsxWriter.h"

namespace fs = std::filesystem;
using namespace xlsxtest;
using docxtest::ResourceFolder;
using docxtest::RunShell;
using docxtest::ShellQuote;

namespace {

// Converts every page of a PDF to a workbook with the writer of the detection method (1 tables by
// their ruling lines, 2 by the position of the data), keeping every page until the end.
bool ConvertPdfToXlsx(const fs::path& pdf, const fs::path& xlsx, int method, bool allInOne,
                      const std::string& password = "") {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestXlsx, 1);
  reader.SetDeletePrevPage(false);
  const int pages = reader.Open(pdf.wstring(), password, password);
  if (pages < 0) return false;
  ExcelConvertOption option;
  option.m_detectMethod = method;
  option.m_bAllInOneSheet = allInOne;
  std::unique_ptr<CXlsxAndCsvFileConvert> facade;
  XlsxGenerator generator;
  if (method == 1) {
    facade = std::make_unique<CXlsxAndCsvFileConvert>(pages, std::wstring(), ResourceFolder(), xlsx.wstring(),
                                                      GetWidthOfString, allInOne, !allInOne, false, true, 3, true,
                                                      false, 1, false);
    if (!facade->IsReady()) return false;
  } else if (!generator.StartDocument(pages, 3, option, xlsx.wstring(), ResourceFolder(), std::wstring(),
                                      GetWidthOfString)) {
    return false;
  }
  for (int n = 1; n <= pages; ++n) {
    nsPDFData::CTextPage* page = reader.ConvertPage(n, method == 1, false, false);
    if (page == nullptr) return false;
    if (!(facade ? facade->WritePage(page, n) : generator.WritePage(page, n))) return false;
  }
  const bool ok = facade ? facade->Finish(xlsx.parent_path().wstring()) : generator.Finish();
  reader.Close();
  return ok;
}

// What openpyxl reads: per workbook its sheet names and, per sheet, the rows as cell texts.
struct ReadBook {
  std::vector<std::string> sheets;
  std::map<std::string, std::vector<std::vector<std::string>>> rows;  // sheet -> rows of cells
};

// Reads the workbooks with openpyxl in one run.
bool ReadWithOpenpyxl(const std::vector<fs::path>& files, std::map<std::string, ReadBook>& books) {
  const char* script =
      "import sys, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "import openpyxl\n"
      "for f in sys.argv[1:]:\n"
      "    wb = openpyxl.load_workbook(f)\n"
      "    print('FILE\\t' + f + '\\t' + ','.join(wb.sheetnames))\n"
      "    for ws in wb.worksheets:\n"
      "        for row in ws.iter_rows():\n"
      "            vals = ['' if c.value is None else str(c.value).replace('\\n', ' ').replace('\\t', ' ') for c in row]\n"
      "            print('ROW\\t' + ws.title + '\\t' + '\\t'.join(vals))\n";
  std::string out;
  std::string args;
  for (const fs::path& f : files) args += " " + ShellQuote(f);
  // The script goes through the environment so that the shell does not touch it.
  setenv("BRISK_XLSX_READER", script, 1);
  if (RunShell("/usr/bin/python3 -c \"$BRISK_XLSX_READER\"" + args, &out) != 0) return false;
  std::istringstream lines(out);
  std::string line;
  ReadBook* book = nullptr;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream parts(line);
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (line.size() > 0 && line.back() == '\t') fields.push_back("");
    if (fields.size() >= 2 && fields[0] == "FILE") {
      book = &books[fields[1]];
      std::istringstream names(fields.size() > 2 ? fields[2] : "");
      std::string name;
      while (std::getline(names, name, ',')) book->sheets.push_back(name);
    } else if (fields.size() >= 2 && fields[0] == "ROW" && book != nullptr) {
      book->rows[fields[1]].emplace_back(fields.begin() + 2, fields.end());
    }
  }
  return true;
}

// The non-empty cell texts of a row, in order.
std::vector<std::string> Filled(const std::vector<std::string>& row) {
  std::vector<std::string> out;
  for (const std::string& v : row)
    if (!v.empty()) out.push_back(v);
  return out;
}

// The text with every run of blanks made one blank.
std::string SingleSpaced(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
  return out;
}

// The non-empty cells of a row, single-spaced.
std::vector<std::string> SpacedCells(const std::vector<std::string>& row) {
  std::vector<std::string> out;
  for (const std::string& v : Filled(row)) out.push_back(SingleSpaced(v));
  return out;
}

// The index of the first row whose cells (single-spaced) are want[0], after checking that the rows
// below it are the rest of want; rows.size() when there is none.
size_t ExpectRowsFrom(const std::vector<std::vector<std::string>>& rows, const std::vector<std::vector<std::string>>& want) {
  size_t found = rows.size();
  for (size_t r = 0; r < rows.size() && found == rows.size(); ++r)
    if (SpacedCells(rows[r]) == want[0]) found = r;
  EXPECT_LT(found + want.size(), rows.size()) << want[0][0];
  if (found + want.size() >= rows.size()) return rows.size();
  for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(SpacedCells(rows[found + i]), want[i]) << i;
  return found;
}

bool HasOpenpyxl() { return RunShell("/usr/bin/python3 -c 'import openpyxl'") == 0; }

}  // namespace

TEST(XlsxCorpus, TablesToWorkbooksWithBothMethods) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  brisktest::TempDir out;
  struct Case {
    const char* file;
    int method;
    bool allInOne;
    std::string name;
  };
  std::vector<Case> cases;
  for (int method : {1, 2})
    for (const char* file : {"tables/multiple_tables.pdf", "tables/row_span_2.pdf", "tables/good_energy.pdf",
                             "tables/anticlockwise_table_1.pdf", "tables/empty.pdf"})
      cases.push_back({file, method, false, fs::path(file).stem().string() + "-m" + std::to_string(method) + ".xlsx"});
  for (int method : {1, 2})
    cases.push_back({"tables/good_energy.pdf", method, true, "good_energy-all-m" + std::to_string(method) + ".xlsx"});
  cases.push_back({"tables/assam.pdf", 1, false, "assam-m1.xlsx"});
  cases.push_back({"tables/health_protected.pdf", 1, false, "health_protected-m1.xlsx"});
  cases.push_back({"tables/clockwise_table_2.pdf", 1, false, "clockwise_table_2-m1.xlsx"});

  std::vector<fs::path> written;
  for (const Case& c : cases) {
    const fs::path dest = out / c.name;
    const std::string password = c.name == "health_protected-m1.xlsx" ? "userpass" : "";
    ASSERT_TRUE(ConvertPdfToXlsx(corpus / c.file, dest, c.method, c.allInOne, password)) << c.name;
    EXPECT_EQ(CheckXlsxPackage(dest), std::vector<std::string>()) << c.name;
    written.push_back(dest);
  }

  if (!HasOpenpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  std::map<std::string, ReadBook> books;
  ASSERT_TRUE(ReadWithOpenpyxl(written, books));
  auto book = [&](const std::string& name) -> ReadBook& { return books[(out / name).string()]; };

  // The ruled table of multiple_tables.pdf: its cells keep their grid with the first writer, and
  // the same texts stand in one row each with the second.
  const std::vector<std::vector<std::string>> table = {{"1", "Ghfhbdhj", "1", "Hgfdhgjsdhjdsf"},
                                                       {"Vgvhgh", "Hj", "Hj", "Hj"},
                                                       {"Hjdhshj", "Hjhjhh", "Ddnj", "dsxv"}};
  for (const char* name : {"multiple_tables-m1.xlsx", "multiple_tables-m2.xlsx"}) {
    ReadBook& b = book(name);
    ASSERT_EQ(b.sheets, std::vector<std::string>{"Page1"}) << name;
    const auto& rows = b.rows["Page1"];
    size_t found = 0;
    for (size_t r = 0; r + 1 < rows.size() && found == 0; ++r)
      if (Filled(rows[r]) == table[0]) found = r + 1;
    ASSERT_NE(found, 0u) << name;
    EXPECT_EQ(Filled(rows[found]), table[1]) << name;
    EXPECT_EQ(Filled(rows[found + 5]), table[2]) << name;
    if (std::string(name) == "multiple_tables-m1.xlsx") {
      // A grid of cells: columns A to D, row after row.
      for (size_t c = 0; c < 4; ++c) EXPECT_EQ(rows[found - 1][c], table[0][c]) << c;
      for (size_t c = 0; c < 4; ++c) EXPECT_EQ(rows[found][c], table[1][c]) << c;
    }
  }
  // Two pages: two sheets, or one for the whole document.
  for (const char* name : {"good_energy-m1.xlsx", "good_energy-m2.xlsx"})
    EXPECT_EQ(book(name).sheets, (std::vector<std::string>{"Page1", "Page2"})) << name;
  for (const char* name : {"good_energy-all-m1.xlsx", "good_energy-all-m2.xlsx"})
    EXPECT_EQ(book(name).sheets, std::vector<std::string>{"Sheet1"}) << name;
  // A table of turned text keeps its text with both writers.
  for (const char* name : {"anticlockwise_table_1-m1.xlsx", "anticlockwise_table_1-m2.xlsx"}) {
    size_t cells = 0;
    for (const auto& row : book(name).rows["Page1"]) cells += Filled(row).size();
    EXPECT_GT(cells, 10u) << name;
  }
  // The table turned on the page comes out upright with the first writer: its header rows and its
  // rows as the PDF shows them when turned to be read.
  {
    const auto& rows = book("anticlockwise_table_1-m1.xlsx").rows["Page1"];
    const std::vector<std::vector<std::string>> want = {
        {"State", "Nutritional Assessment (No. of individuals)", "IYCF Practices (No. of mothers: 2011-12)",
         "Blood Pressure (No. of adults: 2011-12)", "Fasting Blood Sugar (No. of adults: 2011-12)"},
        {"1975-79", "1988-90", "1996-97", "2011-12", "Men", "Women", "Men", "Women"},
        {"Kerala", "5738", "6633", "8864", "8297", "245", "2161", "3195", "1645", "2391"},
        {"Tamil Nadu", "7387", "10217", "5813", "7851", "413", "2134", "2858", "1119", "1739"},
    };
    const size_t found = ExpectRowsFrom(rows, want);
    ASSERT_LT(found, rows.size());
    EXPECT_EQ(SpacedCells(rows[found + 12]),
              (std::vector<std::string>{"Pooled", "38742", "53618", "60601", "86898", "4459", "21918", "27041", "14312", "18519"}));
    // The turned lines outside the table keep the blanks between their words, and the parts of a
    // line that stand far apart on the page (the series, the page number, the survey) keep cells of
    // their own in one row.
    const std::vector<std::vector<std::string>> turned = {
        {"NNMB", "72", "Rural-Third Repeat Survey 2011-12"},
        {"Table 1 : STATE WISE COVERAGE PARTICULARS BY PERIOD OF SURVEY (Contd...)"},
        {"* Data not available"}};
    for (const auto& line : turned)
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return Filled(row) == line; }))
          << line.front();
  }
  // Rows told apart by filled bands, a header ruled by white lines on a coloured band: one grid of
  // cells from the title down, row by row as the PDF shows them.
  {
    const auto& rows = book("assam-m1.xlsx").rows["Page1"];
    const std::vector<std::vector<std::string>> want = {
        {"SCHOOLING STATUS"},
        {"State / District", "Children currently attending school (Age 6-17 years) (%)"},
        {"Person", "Male", "Female"},
        {"Total", "Rural", "Urban", "Total", "Rural", "Urban", "Total", "Rural", "Urban"},
    };
    size_t found = rows.size();
    for (size_t r = 0; r < rows.size() && found == rows.size(); ++r)
      if (Filled(rows[r]).size() == 1 && SingleSpaced(Filled(rows[r])[0]) == want[0][0]) found = r;
    ASSERT_LT(found + want.size(), rows.size());
    for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(Filled(rows[found + i]), want[i]) << i;
    const std::vector<std::string> barpeta = {"Barpeta", "88.8", "88.6", "91.1", "85.6", "85.3", "89.0", "92.3", "92.2", "93.4"};
    const std::vector<std::string> tinsukia = {"Tinsukia", "79.6", "77.8", "88.0", "80.5", "79.2", "87.0", "78.7", "76.4", "89.2"};
    bool sawBarpeta = false, sawTinsukia = false;
    for (const auto& row : rows) {
      sawBarpeta = sawBarpeta || Filled(row) == barpeta;
      sawTinsukia = sawTinsukia || Filled(row) == tinsukia;
    }
    EXPECT_TRUE(sawBarpeta);
    EXPECT_TRUE(sawTinsukia);
  }
  // Rows in filled bands with nothing drawn between the columns: one grid of cells from the title
  // down, the columns where the text stands, row by row as the PDF shows them.
  {
    const auto& rows = book("health_protected-m1.xlsx").rows["Page1"];
    const std::vector<std::vector<std::string>> want = {
        {"Table: 5 Public Health Outlay 2012-13 (Budget Estimates) (Rs. in 000)"},
        {"States-A", "Revenue", "Capital", "Total Revenue & Capital", "Others(1)", "Total"},
        {"Medical & Public Health", "Family Welfare", "Medical & Public Health", "Family Welfare"},
        // The last two figures are drawn in touching pieces: numbers, shown with thousands separators.
        {"Andhra Pradesh", "47824589", "9967837", "1275000", "15000", "59082426", "14898243", "73980669"},
        {"Arunachal Pradesh", "2241609", "107549", "23000", "0", "2372158", "86336", "2458494"},
    };
    const size_t found = ExpectRowsFrom(rows, want);
    ASSERT_LT(found, rows.size());
    EXPECT_EQ(SpacedCells(rows[found + 25]),
              (std::vector<std::string>{"Punjab", "19775485", "2208343", "2470882", "0", "24454710", "1436522", "25891232"}));
  }
  // A table turned clockwise on the page, ruled only between its title, header, body and notes:
  // upright, its columns where the text stands, one row per line of the body.
  {
    const auto& rows = book("clockwise_table_2-m1.xlsx").rows["Page1"];
    const std::vector<std::vector<std::string>> want = {
        {"Table 21 Current use of contraception by background characteristics—Continued"},
        {"Background characteristic", "Any method", "Any modern method", "Modern method", "Other modern method",
         "Any traditional method", "Traditional method", "Not currently using", "Total", "Number of women"},
        {"Female sterilization", "Male sterilization", "Pill", "IUD", "Injectables", "Condom/ Nirodh", "Rhythm",
         "With- drawal", "Folk method"},
        {"Caste/tribe"},
        {"Scheduled caste", "74.8", "55.8", "42.9", "0.9", "9.7", "0.0", "0.2", "2.2", "0.0", "19.0", "11.2", "7.4", "0.4",
         "25.2", "100.0", "1363"},
    };
    const size_t found = ExpectRowsFrom(rows, want);
    ASSERT_LT(found, rows.size());
    EXPECT_EQ(SpacedCells(rows[found + 29]),
              (std::vector<std::string>{"NFHS-2 (1998-99)", "66.6", "47.3", "32.0", "1.8", "9.2", "1.4", "na", "2.9", "na",
                                        "na", "8.7", "9.8", "na", "33.4", "100.0", "4116"}));
  }
  // An empty page gives one empty sheet.
  for (const char* name : {"empty-m1.xlsx", "empty-m2.xlsx"}) {
    size_t cells = 0;
    for (const auto& row : book(name).rows["Page1"]) cells += Filled(row).size();
    EXPECT_EQ(cells, 0u) << name;
  }

  // LibreOffice opens a workbook of each writer and saves its sheet as CSV.
  if (RunShell("command -v soffice") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const fs::path csvDir = out / "csv";
  const std::string profile = "file://" + (out / "lo-profile").string();
  // Bounded: a LibreOffice that never returns must not hold the test run.
  RunShell("timeout -s KILL 300 soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to csv --outdir " +
           ShellQuote(csvDir) + " " + ShellQuote(out / "multiple_tables-m1.xlsx") + " " +
           ShellQuote(out / "row_span_2-m2.xlsx"));
  const std::string first = brisktest::ReadFileBytes(csvDir / "multiple_tables-m1.csv");
  const std::string second = brisktest::ReadFileBytes(csvDir / "row_span_2-m2.csv");
  ASSERT_FALSE(first.empty()) << "LibreOffice wrote no CSV";
  ASSERT_FALSE(second.empty()) << "LibreOffice wrote no CSV";
  EXPECT_NE(first.find("1,Ghfhbdhj,1,Hgfdhgjsdhjdsf"), std::string::npos) << first;
  EXPECT_NE(second.find("Kollam"), std::string::npos) << second;
}

namespace {

// Every filled cell of a workbook as openpyxl gives it, a number shown through its number format
// ("33.60" for 33.6 with "0.00"), one "text" or "number" line per cell; a text's runs of blanks and
// line breaks read as one blank.
std::vector<std::string> ShownCells(const fs::path& xlsx) {
  const char* script =
      "import sys, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "import openpyxl\n"
      "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
      "    for row in ws.iter_rows():\n"
      "        for c in row:\n"
      "            v, f = c.value, c.number_format\n"
      "            if v is None: continue\n"
      "            if isinstance(v, (int, float)) and not isinstance(v, bool):\n"
      "                d = len(f.split('.', 1)[1]) if '.' in f else 0\n"
      "                g = ',' if ',' in f else ''\n"
      "                s = str(v) if f == 'General' else format(v, g + '.' + str(d) + 'f')\n"
      "                print('number ' + s)\n"
      "            else:\n"
      "                print('text ' + ' '.join(str(v).split()))\n";
  setenv("BRISK_XLSX_SHOWN", script, 1);
  std::string out;
  std::vector<std::string> cells;
  if (RunShell("/usr/bin/python3 -c \"$BRISK_XLSX_SHOWN\" " + ShellQuote(xlsx), &out) != 0) return cells;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) cells.push_back(line);
  return cells;
}

bool Has(const std::vector<std::string>& cells, const std::string& cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

}  // namespace

// A ruled table whose header cells hold text written upward: with either method the header texts
// stand in their header cells, the row above the rows of numbers, as the PDF shows them.
TEST(XlsxCorpus, TurnedHeaderTextStaysInItsHeaderCells) {
  if (!HasOpenpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  // Columns at 72, 200, 260, 320, 380; a header row 60 points high, then three rows of 20.
  const int xs[] = {72, 200, 260, 320, 380}, ys[] = {700, 640, 620, 600, 580};
  std::string content = "0.8 w\n";
  for (int x : xs) content += std::to_string(x) + " 700 m " + std::to_string(x) + " 580 l S\n";
  for (int y : ys) content += "72 " + std::to_string(y) + " m 380 " + std::to_string(y) + " l S\n";
  content += "BT /F1 10 Tf 1 0 0 1 80 665 Tm (District) Tj ET\n";
  const char* headers[] = {"Rural", "Urban", "Total"};
  for (int c = 0; c < 3; ++c)
    content += "BT /F1 10 Tf 0 1 -1 0 " + std::to_string(xs[c + 1] + 34) + " 648 Tm (" + headers[c] + ") Tj ET\n";
  const std::vector<std::vector<std::string>> body = {
      {"Barpeta", "88.6", "91.1", "88.8"}, {"Cachar", "84.9", "86.8", "85.3"}, {"Dhubri", "86.9", "91.4", "87.3"}};
  for (size_t r = 0; r < body.size(); ++r)
    for (size_t c = 0; c < 4; ++c)
      content += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(xs[c] + (c == 0 ? 8 : 15)) + " " + std::to_string(ys[r + 1] - 15) +
                 " Tm (" + body[r][c] + ") Tj ET\n";
  brisktest::TempDir out;
  brisktest::PdfFixture pdf;
  pdf.page(content);
  ASSERT_TRUE(pdf.save(out / "turned-headers.pdf"));
  std::vector<fs::path> written;
  for (int method : {1, 2}) {
    written.push_back(out / ("turned-headers-m" + std::to_string(method) + ".xlsx"));
    ASSERT_TRUE(ConvertPdfToXlsx(out / "turned-headers.pdf", written.back(), method, false)) << method;
  }
  std::map<std::string, ReadBook> books;
  ASSERT_TRUE(ReadWithOpenpyxl(written, books));
  for (const fs::path& file : written) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : books[file.string()].rows["Page1"])
      if (!Filled(row).empty()) rows.push_back(Filled(row));
    ASSERT_EQ(rows.size(), 4u) << "the header texts stand in no row of their own";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"District", "Rural", "Urban", "Total"}));
    for (size_t r = 0; r < body.size(); ++r) EXPECT_EQ(rows[r + 1], body[r]) << r;
  }
}

// A title written upward beside a ruled table, with its page number far along the same turned line:
// with the ruling-line method the title keeps the blanks between its words, and the page number
// keeps a cell of its own in the title's row.
TEST(XlsxCorpus, TurnedLineBesideATableKeepsItsWordsApart) {
  if (!HasOpenpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  // A ruled table of two columns (120 to 380) and three rows.
  std::string content = "0.8 w\n";
  for (int x : {120, 250, 380}) content += std::to_string(x) + " 700 m " + std::to_string(x) + " 640 l S\n";
  for (int y : {700, 680, 660, 640}) content += "120 " + std::to_string(y) + " m 380 " + std::to_string(y) + " l S\n";
  const std::vector<std::vector<std::string>> body = {{"District", "Rate"}, {"Barpeta", "88.6"}, {"Cachar", "84.9"}};
  for (size_t r = 0; r < body.size(); ++r)
    for (size_t c = 0; c < 2; ++c)
      content += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(128 + 130 * static_cast<int>(c)) + " " +
                 std::to_string(686 - 20 * static_cast<int>(r)) + " Tm (" + body[r][c] + ") Tj ET\n";
  // The turned line left of the table, read upward: the title, then 150 points on the page number.
  content += "BT /F1 10 Tf 0 1 -1 0 80 420 Tm (Rural Third Repeat Survey) Tj 150 0 Td (72) Tj ET\n";
  brisktest::TempDir out;
  brisktest::PdfFixture pdf;
  pdf.page(content);
  ASSERT_TRUE(pdf.save(out / "turned-title.pdf"));
  const fs::path xlsx = out / "turned-title-m1.xlsx";
  ASSERT_TRUE(ConvertPdfToXlsx(out / "turned-title.pdf", xlsx, 1, false));
  std::map<std::string, ReadBook> books;
  ASSERT_TRUE(ReadWithOpenpyxl({xlsx}, books));
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : books[xlsx.string()].rows["Page1"])
    if (!Filled(row).empty()) rows.push_back(row);
  std::vector<std::vector<std::string>> want = body;
  want.push_back({"Rural Third Repeat Survey", "72"});
  ASSERT_EQ(rows.size(), want.size());
  for (size_t r = 0; r < want.size(); ++r) {
    // Each row from column A on, without gaps.
    ASSERT_GE(rows[r].size(), want[r].size()) << r;
    EXPECT_EQ(std::vector<std::string>(rows[r].begin(), rows[r].begin() + static_cast<std::ptrdiff_t>(want[r].size())), want[r]) << r;
  }
}

// What the page shows stays in the cells: words of a cell keep their blanks, codes keep their
// leading zeros as text, numbers keep their shown decimals and stay numbers, and the words of
// turned lines keep cells of their own, with either method.
TEST(XlsxCorpus, CellsKeepWhatThePageShows) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  if (!HasOpenpyxl()) GTEST_SKIP() << "openpyxl is not installed";
  brisktest::TempDir out;
  auto convert = [&](const char* file, int method) {
    const fs::path dest = out / (fs::path(file).stem().string() + "-m" + std::to_string(method) + ".xlsx");
    EXPECT_TRUE(ConvertPdfToXlsx(corpus / file, dest, method, false)) << file;
    return ShownCells(dest);
  };

  // issue_288: names and insurance numbers, written with a blank inside.
  const auto names = convert("tables/issue_288.pdf", 2);
  for (const char* cell : {"text Forster, Mark", "text SUS GmbH", "text Horn, Ein", "text 11 111111111", "text RG Nr.",
                           "text Fällig von"})
    EXPECT_TRUE(Has(names, cell)) << cell;
  EXPECT_FALSE(Has(names, "number 11111111111"));

  // good_energy (no ruling lines: cells from the text's positions): prices shown with two
  // decimals stay numbers and keep them.
  const auto prices = convert("tables/good_energy.pdf", 2);
  EXPECT_TRUE(Has(prices, "number 33.60"));
  EXPECT_TRUE(Has(prices, "number 26.19"));
  EXPECT_FALSE(Has(prices, "number 33.6"));
  // split_text_lattice: telephone numbers with a leading zero stay text.
  for (int method : {1, 2}) {
    const auto phones = convert("tables/split_text_lattice.pdf", method);
    EXPECT_TRUE(Has(phones, "text 09859920400")) << method;
    EXPECT_FALSE(Has(phones, "number 9859920400")) << method;
  }
  // anticlockwise_table_1: the turned table's lines are cut into their cells, words apart.
  const auto turned = convert("tables/anticlockwise_table_1.pdf", 2);
  for (const char* cell : {"text Fasting Blood Sugar", "text Rural-Third Repeat Survey 2011-12", "number 18519",
                           "text Kerala"})
    EXPECT_TRUE(Has(turned, cell)) << cell;
  for (const std::string& cell : turned) EXPECT_LT(cell.size(), 120u) << cell;
}
