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

}  // namespace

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
