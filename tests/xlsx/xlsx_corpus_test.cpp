// Real PDFs with tables to workbooks, as the conversion job drives the reader and the two Excel
// writers, checked as packages and opened by real clients (openpyxl and LibreOffice).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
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
bool ConvertPdfToXlsx(const fs::path& pdf, const fs::path& xlsx, int method, bool allInOne) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestXlsx, 1);
  reader.SetDeletePrevPage(false);
  const int pages = reader.Open(pdf.wstring(), "", "");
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

  std::vector<fs::path> written;
  for (const Case& c : cases) {
    const fs::path dest = out / c.name;
    ASSERT_TRUE(ConvertPdfToXlsx(corpus / c.file, dest, c.method, c.allInOne)) << c.name;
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
