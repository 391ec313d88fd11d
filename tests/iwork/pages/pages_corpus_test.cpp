// Whole conversions of corpus PDFs to Pages packages, checked with the package checker and read by
// real clients: libetonyek's pages2text must find most of the source's words in order, and
// LibreOffice's import must turn a package into a PDF.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/iwork/IWorkTextCheck.h"
#include "tests/iwork/pages/PagesTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using docxtest::RunShell;
using docxtest::ShellQuote;

using iworktest::FoundShare;
using iworktest::InOrderShare;
using iworktest::Words;

struct Sample {
  const char* file;
  bool textBoxes;
  // Share of the PDF's words that pages2text must read back in order. pages2text prints the
  // floating objects (text boxes, multi-column text, tables) of all pages before the body, so
  // documents with such objects keep their order only within each piece.
  double minInOrder;
};

class PagesCorpus : public ::testing::TestWithParam<Sample> {};

TEST_P(PagesCorpus, PackageIsSoundAndReadable) {
  const auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  const Sample sample = GetParam();
  const auto pdf = corpus / sample.file;
  brisktest::TempDir dir, images;
  const auto out = dir / "out.pages";
  ASSERT_TRUE(pagestest::ConvertPdfToPages(pdf, out, sample.textBoxes, images.path())) << sample.file;
  pugi::xml_document doc;
  const auto problems = pagestest::CheckPackage(out, doc);
  for (const std::string& p : problems) ADD_FAILURE() << sample.file << ": " << p;

  if (RunShell("command -v pages2text >/dev/null && command -v pdftotext >/dev/null") != 0)
    GTEST_SKIP() << "pages2text or pdftotext missing";
  std::string source, read;
  ASSERT_EQ(RunShell("pdftotext -q " + ShellQuote(pdf) + " -", &source), 0);
  ASSERT_EQ(RunShell("pages2text " + ShellQuote(out), &read), 0) << sample.file;
  EXPECT_GE(FoundShare(Words(source), Words(read)), 0.95)
      << sample.file << ": pages2text read " << Words(read).size() << " of " << Words(source).size() << " words";
  EXPECT_GE(InOrderShare(Words(source), Words(read)), sample.minInOrder) << sample.file;
}

INSTANTIATE_TEST_SUITE_P(Files, PagesCorpus,
                         ::testing::Values(Sample{"docs/demo-text.pdf", false, 0.9},
                                           Sample{"docs/demo-section.pdf", false, 0.4},
                                           Sample{"docs/demo-image.pdf", false, 0.9},
                                           Sample{"docs/demo-table.pdf", false, 0.4},
                                           Sample{"docs/demo-text.pdf", true, 0.9}),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           std::string name = info.param.file;
                           name = name.substr(name.find('/') + 1);
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + (info.param.textBoxes ? "_textboxes" : "_flowing");
                         });

TEST(PagesCorpusLibreOffice, ImportsThePackage) {
  const auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  if (RunShell("command -v soffice >/dev/null") != 0) GTEST_SKIP() << "LibreOffice missing";
  brisktest::TempDir dir, images, profile;
  const auto out = dir / "demo-text.pages";
  ASSERT_TRUE(pagestest::ConvertPdfToPages(corpus / "docs/demo-text.pdf", out, false, images.path()));
  const std::string command = "timeout 180 soffice -env:UserInstallation=file://" + profile.str() +
                              " --headless --convert-to pdf --outdir " + ShellQuote(dir.path()) + " " + ShellQuote(out);
  RunShell(command);
  const auto pdf = dir / "demo-text.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "LibreOffice wrote no PDF";
  std::string text;
  ASSERT_EQ(RunShell("pdftotext -q " + ShellQuote(pdf) + " -", &text), 0);
  std::string source;
  RunShell("pdftotext -q " + ShellQuote(corpus / "docs/demo-text.pdf") + " -", &source);
  EXPECT_GE(InOrderShare(Words(source), Words(text)), 0.8);
}

}  // namespace
