// Real PDFs of the corpus converted to presentations and read back by a real client: every package
// is sound, LibreOffice Impress turns it into a PDF with one page per slide at the slide size, and
// that PDF holds most of the source's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "support/TestDirs.h"
#include "tests/pptx/PptxTestSupport.h"

using pptxtest::CheckPptxPackage;

namespace {

// pdfinfo's page count and the size of its first page (points).
struct CPdfInfo {
  int pages = 0;
  double width = 0, height = 0;
};

CPdfInfo ReadPdfInfo(const std::filesystem::path& pdf) {
  std::string out;
  docxtest::RunShell("pdfinfo " + docxtest::ShellQuote(pdf), &out);
  CPdfInfo info;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Pages:", 0) == 0) info.pages = std::atoi(line.substr(6).c_str());
    if (line.rfind("Page size:", 0) == 0) std::sscanf(line.c_str() + 10, " %lf x %lf", &info.width, &info.height);
  }
  return info;
}

// The words of a PDF's text (letters and digits, lower case, three characters or more).
std::vector<std::string> Words(const std::filesystem::path& pdf) {
  std::string text;
  docxtest::RunShell("pdftotext -enc UTF-8 " + docxtest::ShellQuote(pdf) + " -", &text);
  std::vector<std::string> words;
  std::string word;
  for (char ch : text + " ") {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c >= 0x80) {
      word += static_cast<char>(std::tolower(c));
    } else {
      if (word.size() >= 3) words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The share of the source's words (with their repetitions) found in the result.
double WordCoverage(const std::vector<std::string>& source, std::vector<std::string> result) {
  if (source.empty()) return 1.0;
  std::sort(result.begin(), result.end());
  std::vector<std::string> sorted = source;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> common;
  std::set_intersection(sorted.begin(), sorted.end(), result.begin(), result.end(), std::back_inserter(common));
  return static_cast<double>(common.size()) / static_cast<double>(source.size());
}

// A word of a PDF as pdftotext -bbox gives it: its page (from 1), its box (points, y downward).
struct CPlacedWord {
  int page = 0;
  double x = 0, top = 0, bottom = 0;
  std::string text;
};

std::vector<CPlacedWord> PlacedWords(const std::filesystem::path& pdf) {
  std::string xml;
  docxtest::RunShell("pdftotext -bbox " + docxtest::ShellQuote(pdf) + " -", &xml);
  std::vector<CPlacedWord> words;
  int page = 0;
  std::istringstream lines(xml);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    const size_t at = line.find("<word ");
    if (at == std::string::npos) continue;
    CPlacedWord w;
    double xMax = 0;
    if (std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &w.x, &w.top, &xMax,
                    &w.bottom) != 4)
      continue;
    const size_t open = line.find('>', at), close = line.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    w.page = page;
    w.text = line.substr(open + 1, close - open - 1);
    words.push_back(w);
  }
  return words;
}

}  // namespace

TEST(PptxOffice, TableRowsKeepThePageHeightsSoTheSlideHoldsEverything) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  for (const char* tool : {"soffice", "pdfinfo", "pdftotext"})
    if (!pptxtest::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
  // One Letter-landscape page: a ruled table whose right column holds three charts with their
  // axis labels (cells that run down over many rows from the table's first row), tabbed columns
  // of prices, and the address lines at the foot.
  brisktest::TempDir dir;
  const std::filesystem::path pptx = dir / "demo-table-close-underline.pptx";
  ASSERT_TRUE(pptxtest::ConvertPdfToPptx(corpus / "docs" / "demo-table-close-underline.pdf", pptx));
  const std::filesystem::path rendered = pptxtest::ImpressToPdf(pptx, dir / "impress");
  ASSERT_FALSE(rendered.empty()) << "LibreOffice wrote no PDF";
  const CPdfInfo info = ReadPdfInfo(rendered);
  EXPECT_EQ(info.pages, 1);
  ASSERT_NEAR(info.height, 612.0, 1.0);
  // The last texts of the page, where the PDF shows them (top of the word, points from the top;
  // `minX` tells a chart's label from the table's text).
  struct Expected {
    const char* word;
    double minX, top;
  } expected[] = {
      {"Nearby", 0, 475},   // "Nearby Futures", the table's last section
      {"Heating", 0, 538},  // its last row, "NYMEX Heating Oil ($/gal)"
      {"Des", 0, 587},      // "Des Moines, Iowa 50309", the last line of the page
      {"Email:", 0, 575},   //
      {"Avg", 700, 585},    // the key of the third chart, "5 Yr Avg"
      {"15.00", 500, 559},  // the lowest label of the third chart's axis
  };
  const std::vector<CPlacedWord> words = PlacedWords(rendered);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.word);
    const CPlacedWord* found = nullptr;
    for (const CPlacedWord& w : words)
      if (w.text == e.word && w.x >= e.minX) found = &w;
    ASSERT_NE(found, nullptr) << "not in LibreOffice's rendering";
    EXPECT_EQ(found->page, 1);
    EXPECT_LE(found->bottom, info.height);
    // Rows that grew would push these texts down (by a third of the slide before).
    EXPECT_NEAR(found->top, e.top, 12.0);
  }
}

TEST(PptxOffice, CorpusPdfsBecomePresentationsThatImpressReads) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  for (const char* tool : {"soffice", "pdfinfo", "pdftotext"})
    if (!pptxtest::HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";

  // Text over several pages, a ruled table, vector graphics, a table turned on its side, and a
  // page that is not Letter-sized.
  const char* files[] = {"docs/demo.pdf", "docs/demo-table.pdf", "docs/demo-image-vector-graphic.pdf",
                         "tables/clockwise_table_2.pdf", "docs/demo-section.pdf"};
  brisktest::TempDir dir;
  std::vector<std::filesystem::path> packages;
  for (const char* file : files) {
    const std::filesystem::path source = corpus / file;
    const std::filesystem::path pptx = dir / (source.stem().string() + ".pptx");
    ASSERT_TRUE(pptxtest::ConvertPdfToPptx(source, pptx)) << file;
    EXPECT_EQ(CheckPptxPackage(pptx), std::vector<std::string>{}) << file;
    packages.push_back(pptx);
  }

  // One LibreOffice run converts them all (its start-up is the slow part).
  std::string command = "timeout 600 soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                        " --headless --norestore --convert-to pdf:impress_pdf_Export --outdir " +
                        docxtest::ShellQuote(dir / "impress");
  for (const auto& p : packages) command += " " + docxtest::ShellQuote(p);
  docxtest::RunShell(command);

  for (size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const std::filesystem::path source = corpus / files[i];
    const std::filesystem::path rendered = dir / "impress" / (packages[i].stem().string() + ".pdf");
    ASSERT_TRUE(std::filesystem::exists(rendered)) << "LibreOffice wrote no PDF";
    const CPdfInfo in = ReadPdfInfo(source), out = ReadPdfInfo(rendered);
    EXPECT_EQ(out.pages, in.pages);
    EXPECT_NEAR(out.width, in.width, 1.0);
    EXPECT_NEAR(out.height, in.height, 1.0);
    const std::vector<std::string> words = Words(source);
    const double coverage = WordCoverage(words, Words(rendered));
    EXPECT_GE(coverage, 0.9) << words.size() << " words in the source";
  }
}
