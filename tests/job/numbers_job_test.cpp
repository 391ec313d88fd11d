// The conversion job writing Numbers packages from the real PDFs of the corpus, read back as a
// spreadsheet user's tools read them: numbers2csv for the tables, index.xml for the text boxes, the
// Excel writer's workbook for the same tables, and LibreOffice's import.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "Common/BaseData/TableData.h"
#include "Common/WorkDir.h"
#include "fonts/TextMeasure.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "reader/MuInterface.h"
#include "support/PdfFixture.h"

namespace fs = std::filesystem;
using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

const char* const kPassword = "userpass";  // the corpus's protected file


std::string Checker() { return std::string("/usr/bin/python3 ") + BRISK_SOURCE_DIR + "/tests/job/numbers_check.py"; }

// The words of every page model of the PDF, as the reader makes them for Numbers.
std::string PageModelWords(const fs::path& pdf, const std::string& password) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestNumbers, 1);
  const int pages = reader.Open(pdf.wstring(), password, password);
  std::string words;
  std::set<const nsPDFData::CTextBase*> seen;
  std::function<void(const nsPDFData::CTextBase*)> walk = [&](const nsPDFData::CTextBase* item) {
    if (item == nullptr || !seen.insert(item).second) return;
    if (const auto* word = dynamic_cast<const nsPDFData::CTextWord*>(item)) {
      if (word->m_nSeqNum != -2) words += WStringToUtf8Lossy(word->m_strText) + " ";
      return;
    }
    if (const auto* table = dynamic_cast<const nsPDFData::CLogicTable*>(item)) {
      for (const nsPDFData::CLogicUnitCell* cell : table->m_vecLogicCells)
        if (cell != nullptr) walk(cell->m_pContent);
    }
    if (const auto* line = dynamic_cast<const nsPDFData::CTextLine*>(item)) {
      for (const nsPDFData::CTextBase* w : line->m_lstWords) walk(w);
      for (const nsPDFData::CTextBase* c : line->m_lstChildren) walk(c);
    }
  };
  for (int n = 1; n <= pages; ++n) {
    nsPDFData::CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (page == nullptr) continue;
    for (const nsPDFData::CTextBase* object : page->m_lstObjects) walk(object);
    for (const nsPDFData::CTextBoxItem* item : page->m_vecTextBoxes)
      if (item != nullptr) walk(item->m_pText);
  }
  reader.Close();
  for (char& c : words)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return words;
}

const char* const kRuledTables[] = {"medicine", "multiple_tables", "row_span_2", "row_span_3", "split_text_lattice",
                                    "tableception"};

}  // namespace

// Every PDF of the corpus becomes a package that numbers2csv reads, holding the words of its pages;
// the ruled tables hold the Excel writer's cells, their numbers as number cells; LibreOffice opens one.
TEST(NumbersJob, CorpusPackagesAreReadableAndHoldTheirPages) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  if (RunCommand("command -v numbers2csv").empty()) GTEST_SKIP() << "numbers2csv missing";
  CJobHarness h;
  std::vector<PDFFileInfo*> numbers;
  std::map<std::string, PDFFileInfo*> excel;
  for (const fs::path& pdf : brisktest::CorpusPdfs({"tables", "docs"}))
    numbers.push_back(h.Add(pdf, kDestNumbers, pdf.filename() == "health_protected.pdf" ? kPassword : ""));
  for (const char* name : kRuledTables) {
    PDFFileInfo* rec = h.Add(corpus / "tables" / (std::string(name) + ".pdf"), kDestXlsx);
    ExcelConvertOption option;
    option.m_detectMethod = 1;
    rec->setExcelOption(option);
    excel[name] = rec;
  }
  h.Run(std::chrono::seconds(1400));  // a hang guard only
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  EXPECT_FALSE(fs::exists(fs::path(GetWorkDir()) / kWorkDirTempCreate));

  // Done, and the page-model words of each file for the coverage check.
  brisktest::TempDir work;
  std::ofstream words(work / "words.txt");
  std::string packages;
  for (PDFFileInfo* rec : numbers) {
    SCOPED_TRACE(rec->filePathName());
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const fs::path out = rec->destFilePathName();
    EXPECT_EQ(out.extension(), ".numbers");
    words << out.string() << '\t'
          << PageModelWords(rec->filePathName(),
                            fs::path(rec->filePathName()).filename() == "health_protected.pdf" ? kPassword : "")
          << '\n';
    packages += " " + Quote(out.string());
  }
  words.close();
  const std::string report = RunCommand(Checker() + " coverage " + Quote((work / "words.txt").string()) + packages +
                                        " 2>&1");
  std::istringstream lines(report);
  std::string line;
  size_t checked = 0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string tag, path;
    long found = 0, total = 0;
    std::getline(fields, tag, '\t');
    std::getline(fields, path, '\t');
    fields >> found >> total;
    if (tag == "LOST") continue;  // the words not found, for the message below
    ASSERT_EQ(tag, "COVERAGE") << report;
    ++checked;
    if (total > 0) {
      EXPECT_GE(static_cast<double>(found) / total, 0.98) << path << ": " << found << " of " << total
                                                                            << "\n" << report;
    }
  }
  EXPECT_EQ(checked, numbers.size()) << report;

  // The ruled tables: every row numbers2csv prints is a row of the Excel writer's workbook, cell by
  // cell, and the numbers of the page are number cells.
  for (const char* name : kRuledTables) {
    SCOPED_TRACE(name);
    PDFFileInfo* xlsx = excel[name];
    ASSERT_EQ(xlsx->stateIndex(), kStateDone) << xlsx->failReason();
    PDFFileInfo* package = nullptr;
    for (PDFFileInfo* rec : numbers)
      if (fs::path(rec->filePathName()).stem() == name) package = rec;
    ASSERT_NE(package, nullptr);
    const std::string result =
        RunCommand(Checker() + " tables " + Quote(package->destFilePathName()) + " " + Quote(xlsx->destFilePathName()) +
                   " 2>&1");
    std::istringstream fields(result);
    std::string tag, path;
    int tables = 0, rows = 0, missing = -1;
    std::getline(fields, tag, '\t');
    std::getline(fields, path, '\t');
    fields >> tables >> rows >> missing;
    EXPECT_EQ(tag, "TABLES") << result;
    EXPECT_GE(tables, 1) << result;
    EXPECT_GE(rows, 3) << result;
    EXPECT_EQ(missing, 0) << result;
    const std::string index = RunCommand("unzip -p " + Quote(package->destFilePathName()) + " index.xml");
    EXPECT_NE(index.find("<sf:n sf:s=\"table-cell-style-"), std::string::npos) << "no number cell";
  }

  // LibreOffice imports one package as a spreadsheet.
  if (RunCommand("command -v soffice").empty()) return;
  PDFFileInfo* medicine = nullptr;
  for (PDFFileInfo* rec : numbers)
    if (fs::path(rec->filePathName()).stem() == "medicine") medicine = rec;
  ASSERT_NE(medicine, nullptr);
  const fs::path profile = work / "profile";
  RunCommand("cd " + Quote(work.str()) + " && timeout 300 soffice -env:UserInstallation=file://" + profile.string() +
             " --headless --convert-to csv --outdir " + Quote(work.str()) + " " +
             Quote(medicine->destFilePathName()) + " >/dev/null 2>&1");
  std::ifstream csv(work / "medicine.csv");
  ASSERT_TRUE(csv.good()) << "LibreOffice wrote no CSV";
  const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Lignocaine"), std::string::npos) << text.substr(0, 500);
  EXPECT_NE(text.find("Anaesthetics"), std::string::npos);
}

// A file stopped between its pages leaves neither a package nor the writer's work folder, and the
// next Numbers file of the same job is written whole.
TEST(NumbersJob, CancelledFileLeavesNothing) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= 3; ++i) pdf.page("BT /F1 14 Tf 72 700 Td (Numbers page " + std::to_string(i) + ") Tj ET");
  ASSERT_TRUE(pdf.save(src / "stop.pdf"));
  CJobHarness h;
  PDFFileInfo* rec = h.Add(src / "stop.pdf", kDestNumbers);
  ASSERT_TRUE(jobtest::CancelJobAt(h, rec, EJobCheckpoint::BeforeCapture, 2));
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_EQ(rec->failReason(), "cancelled");
  EXPECT_TRUE(h.OutputNames().empty());
  EXPECT_FALSE(fs::exists(fs::path(GetWorkDir()) / kWorkDirTempCreate));

  CJobHarness again;
  PDFFileInfo* whole = again.Add(src / "stop.pdf", kDestNumbers);
  again.Run();
  ASSERT_EQ(whole->stateIndex(), kStateDone) << whole->failReason();
  const std::string index = RunCommand("unzip -p " + Quote(whole->destFilePathName()) + " index.xml");
  EXPECT_NE(index.find("ls:workspace-name=\"Sheet 3\""), std::string::npos);
  std::string text;  // the characters between the tags
  bool inTag = false;
  for (char c : index) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) text += c;
  }
  for (int i = 1; i <= 3; ++i) EXPECT_NE(text.find("Numbers page " + std::to_string(i)), std::string::npos) << text;
}
