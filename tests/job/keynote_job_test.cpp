// The conversion job writing Keynote packages: output name, states, the slides' text read back by
// key2text, and a cancelled file that leaves neither an output nor the writer's work folder.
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

// Each page carries its own number, 1 to 3, so a reader's output can be matched page by page. The
// save is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
std::filesystem::path ThreePagePdf(const brisktest::TempDir& dir, const std::string& name) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= 3; ++i)
    pdf.page("BT /F1 14 Tf 72 700 Td (Keynote slide " + std::to_string(i) + " of the talk) Tj ET");
  const auto path = dir / name;
  EXPECT_TRUE(pdf.save(path));
  return path;
}

}  // namespace

TEST(KeynoteJob, ConvertsEveryPageToASlide) {
  brisktest::TempDir src;
  const auto pdf = ThreePagePdf(src, "talk.pdf");
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestKeynote);
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  EXPECT_EQ(rec->destFilePathName(), (h.m_out / "talk.key").string());
  const std::string index = jobtest::RunCommand("unzip -p '" + rec->destFilePathName() + "' index.apxl 2>/dev/null");
  size_t slides = 0;
  // The blank after the tag name keeps longer element names that begin the same way out of the
  // count.
  for (size_t at = index.find("<key:slide "); at != std::string::npos; at = index.find("<key:slide ", at + 1)) ++slides;
  EXPECT_EQ(slides, 3u);
  // The state, name and slide count are checked before this, so they count even where key2text is
  // absent.
  if (jobtest::RunCommand("command -v key2text").empty()) GTEST_SKIP() << "key2text is not installed";
  const std::string text = jobtest::RunCommand("key2text '" + rec->destFilePathName() + "' 2>/dev/null");
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(text.find("Keynote slide " + std::to_string(i) + " of the talk"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTempCreate));
}

TEST(KeynoteJob, CancelledFileLeavesNothing) {
  brisktest::TempDir src;
  const auto pdf = ThreePagePdf(src, "stop.pdf");
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestKeynote);
  // Page 2 of three, so the stop falls inside the conversion; if it never happened, the checks
  // below would prove nothing.
  ASSERT_TRUE(jobtest::CancelJobAt(h, rec, EJobCheckpoint::BeforeCapture, 2));
  // A cancelled file shares the failed state, and only its reason tells it apart.
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_EQ(rec->failReason(), "cancelled");
  // The source PDF lies in src, outside the output folder, so the list must be wholly empty.
  EXPECT_TRUE(h.OutputNames().empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTempCreate));
}
