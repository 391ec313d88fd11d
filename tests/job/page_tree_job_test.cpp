// Damaged page trees (tests/support/PageTreePdfs.h) through the conversion job for every output
// kind: every page that can be read is converted once and in its place, a kid that is no page is
// left out with a note on the done file, the pages below a node that cannot be read are found by
// their parents. Word is read back with python-docx and holds every word pdftotext reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "job/JobHarness.h"
#include "support/HostilePdfs.h"
#include "support/PageTreePdfs.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAllTargets[] = {kDestDocx, kDestPptx, kDestXlsx, kDestEpub,   kDestImages,
                               kDestDoc,  kDestPages, kDestNumbers, kDestKeynote};

std::map<std::string, int> WordCounts(const std::string& text) {
  std::map<std::string, int> counts;
  std::istringstream in(text);
  std::string word;
  while (in >> word) ++counts[word];
  return counts;
}

class PageTreeJob : public ::testing::TestWithParam<brisktest::TreeCase> {};

}  // namespace

TEST_P(PageTreeJob, EveryTargetKeepsEveryReadablePageOnce) {
  const brisktest::TreeCase& c = GetParam();
  brisktest::TempDir in;
  const fs::path pdf = in / (std::string(c.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteTreePdf(c.kind, pdf));
  const int pages = static_cast<int>(c.pages.size());

  jobtest::CJobHarness h;
  for (int target : kAllTargets) h.Add(pdf, target);
  EXPECT_EQ(h.m_records[0]->pageCount(), pages);
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (const auto& rec : h.m_records) {
    ASSERT_EQ(rec->stateIndex(), kStateDone) << "target " << rec->destType() << ": " << rec->failReason();
    EXPECT_EQ(rec->note(), c.note) << "target " << rec->destType();
  }

  // Word: every readable page's line, in page order, once; and every word pdftotext reads.
  const std::string word = jobtest::OutputText("docx", h.m_records[0]->destFilePathName());
  std::string missing;
  EXPECT_TRUE(brisktest::LinesInOrder(word, c.pages, missing)) << "missing or out of order: " << missing << "\n" << word;
  for (const std::string& line : c.pages) EXPECT_EQ(word.find(line), word.rfind(line)) << line << " twice";
  const std::map<std::string, int> got = WordCounts(word);
  for (const auto& [w, n] : WordCounts(jobtest::RunCommand("pdftotext -q -enc UTF-8 " + jobtest::Quote(pdf.string()) + " - 2>/dev/null"))) {
    const auto it = got.find(w);
    EXPECT_GE(it == got.end() ? 0 : it->second, n) << w;
  }

  // Excel and EPUB hold every line too; page pictures are one per page.
  for (const auto& [index, kind] : {std::pair{2, "xlsx"}, std::pair{3, "epub"}}) {
    const std::string text = jobtest::OutputText(kind, h.m_records[index]->destFilePathName());
    for (const std::string& line : c.pages) EXPECT_NE(text.find(line), std::string::npos) << kind << ": " << line;
  }
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(h.m_records[4]->destFilePathName())) pictures += e.is_regular_file();
  EXPECT_EQ(pictures, pages);
}

INSTANTIATE_TEST_SUITE_P(Damaged, PageTreeJob, ::testing::ValuesIn(brisktest::TreeCases()),
                         [](const ::testing::TestParamInfo<brisktest::TreeCase>& info) {
                           return std::string(info.param.name);
                         });

// A file whose page tree holds no page that can be read fails with what is wrong with it.
TEST(PageTreeJobReason, ATreeThatCannotBeReadIsNamed) {
  brisktest::TempDir in;
  const fs::path pdf = in / "lost.pdf";
  const std::string bytes = brisktest::AssemblePdf(
      {"<< /Type /Catalog /Pages 5 0 R >>", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  std::ofstream(pdf, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestDocx);
  rec->setPageCount(1);  // as a screen that counted the file before it was damaged
  h.Run(std::chrono::seconds(120));
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_EQ(rec->failReason(), "the document has no page that can be read: the page tree cannot be read");
}

// Sound trees of costly shapes (tests/support/PageTreePdfs.h, TreeShapes: 65 and 200 levels deep,
// 150 pages in the root's kids, a page typed as a node) to Word: as many pages as qpdf counts, each
// page's text as pdftotext reads it, in order and once, and no note.
class PageTreeShapeJob : public ::testing::TestWithParam<brisktest::TreeShape> {};

TEST_P(PageTreeShapeJob, WordHoldsEveryPage) {
  const brisktest::TreeShape& shape = GetParam();
  brisktest::TempDir in;
  const fs::path pdf = in / (std::string(shape.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteTreeShapePdf(shape, pdf));
  const int pages = std::atoi(jobtest::RunCommand("qpdf --show-npages " + jobtest::Quote(pdf.string())).c_str());
  const std::vector<std::string> lines =
      brisktest::PagesOfText(jobtest::RunCommand("pdftotext -q " + jobtest::Quote(pdf.string()) + " -"));
  ASSERT_GT(pages, 0);
  ASSERT_EQ(static_cast<int>(lines.size()), pages);

  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestDocx);
  EXPECT_EQ(rec->pageCount(), pages);
  h.Run(std::chrono::seconds(600));
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  EXPECT_EQ(rec->note(), "");
  const std::string word = jobtest::OutputText("docx", rec->destFilePathName());
  std::string missing;
  EXPECT_TRUE(brisktest::LinesInOrder(word, lines, missing)) << "missing or out of order: " << missing;
  for (const std::string& line : lines) EXPECT_EQ(word.find(line), word.rfind(line)) << line << " twice";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageTreeShapeJob, ::testing::ValuesIn(brisktest::TreeShapes()),
                         [](const ::testing::TestParamInfo<brisktest::TreeShape>& info) {
                           return std::string(info.param.name);
                         });
