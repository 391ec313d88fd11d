// The conversion job writing Pages packages: output name, states, both text modes, and a cancelled
// file that leaves neither an output nor the writer's work folder.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Common/WorkDir.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;

namespace {

// Each page holds one numbered line, so a test can tell which page's text arrived. A failed save
// is recorded without stopping here, and the path is returned either way.
std::filesystem::path ThreePagePdf(const brisktest::TempDir& dir, const std::string& name) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= 3; ++i)
    pdf.page("BT /F1 14 Tf 72 700 Td (Pages page " + std::to_string(i) + " of the report) Tj ET");
  const auto path = dir / name;
  EXPECT_TRUE(pdf.save(path));
  return path;
}

// Reads the package's main part straight from the zip to standard output; unzip's own errors are
// dropped, so an archive that cannot be read gives empty text and the searches for page text fail.
std::string IndexXml(const std::string& archive) {
  return jobtest::RunCommand("unzip -p '" + archive + "' index.xml 2>/dev/null");
}

// The characters of the spans of a document part, in order.
std::string SpanText(const std::string& xml) {
  std::string text;
  // The blank in the search string skips tags whose names merely begin the same. Pieces are joined
  // with nothing between them, so "Pages pa" and "ge 1" in neighbouring spans read "Pages page 1".
  // A span with no end stops the loop and keeps what was gathered.
  for (size_t at = 0; (at = xml.find("<sf:span ", at)) != std::string::npos;) {
    const size_t open = xml.find('>', at), close = xml.find("</sf:span>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    text += xml.substr(open + 1, close - open - 1);
    at = close;
  }
  return text;
}

}  // namespace

TEST(PagesJob, ConvertsInBothTextModes) {
  brisktest::TempDir src;
  const auto pdf = ThreePagePdf(src, "report.pdf");
  CJobHarness h;
  PDFFileInfo* flowing = h.Add(pdf, kDestPages);
  flowing->setPagesUseTextbox(false);
  // Same source and target as the first record, so the order of adding decides which output gets
  // the plain name and which the "(1)".
  PDFFileInfo* boxes = h.Add(pdf, kDestPages);
  boxes->setPagesUseTextbox(true);
  h.Run();
  EXPECT_EQ(flowing->stateIndex(), kStateDone) << flowing->failReason();
  EXPECT_EQ(boxes->stateIndex(), kStateDone) << boxes->failReason();
  EXPECT_EQ(flowing->destFilePathName(), (h.m_out / "report.pages").string());
  EXPECT_EQ(boxes->destFilePathName(), (h.m_out / "report(1).pages").string());
  // From 5 to 95 there are six steps of 15, two for each of the three pages.
  EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{0, 5, 20, 35, 50, 65, 80, 95, 100}));
  const std::string body = IndexXml(flowing->destFilePathName());
  const std::string text = SpanText(body);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(text.find("Pages page " + std::to_string(i) + " of the report"), std::string::npos) << text;
  EXPECT_NE(SpanText(IndexXml(boxes->destFilePathName())).find("Pages page 3 of the report"), std::string::npos);
  EXPECT_EQ(body.find("<sl:drawables>"), std::string::npos);  // flowing text only
  EXPECT_NE(IndexXml(boxes->destFilePathName()).find("<sl:drawables>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTempCreate));
}

TEST(PagesJob, CancelledFileLeavesNothing) {
  brisktest::TempDir src;
  const auto pdf = ThreePagePdf(src, "stop.pdf");
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestPages);
  // Fatal on failure, since the checks below mean something only once the job was really
  // cancelled.
  ASSERT_TRUE(jobtest::CancelJobAt(h, rec, EJobCheckpoint::BeforeCapture, 2));
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_EQ(rec->failReason(), "cancelled");
  EXPECT_TRUE(h.OutputNames().empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTempCreate));
}
