// The conversion job writing PowerPoint packages: one slide per selected page in the order of the
// selection, the ".pptx" name, and a cancelled file that leaves neither output nor work folder.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Common/WorkDir.h"
#include "fonts/TextMeasure.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;

namespace {

// Builds deck.pdf with one line of text per page. The number is joined to its word, so "number3"
// found in a slide's XML tells which source page the slide came from.
std::filesystem::path NumberedPdf(const brisktest::TempDir& dir, int pages) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= pages; ++i)
    pdf.page("BT /F1 14 Tf 72 700 Td (Slide text number" + std::to_string(i) + " here) Tj ET", 612, 792);
  const auto path = dir / "deck.pdf";
  EXPECT_TRUE(pdf.save(path));
  return path;
}

// A part the archive does not hold gives "", since unzip's complaint goes to /dev/null; the check
// for a third slide relies on this. Neither argument may contain a single quote, which would end
// the shell quoting.
std::string Unzip(const std::string& archive, const std::string& part) {
  return jobtest::RunCommand("unzip -p '" + archive + "' '" + part + "' 2>/dev/null");
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(PptxJob, SelectedPagesBecomeSlidesInSelectionOrder) {
  brisktest::TempDir src;
  const auto pdf = NumberedPdf(src, 3);
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestPptx);
  // Leaves page 2 out and reverses the other two, so both the selection and its order show in the
  // slides.
  rec->setConvertPages("3,1");
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  EXPECT_EQ(h.OutputNames(), std::vector<std::string>{"deck.pptx"});
  // The span from 5 to 95 is shared by two pages at two steps each: 90 / 4 = 22.5, cut to whole
  // numbers as 27, 50, 72 and 95.
  EXPECT_EQ(h.m_delegate.ValuesFor(rec->index()), (std::vector<int>{0, 5, 27, 50, 72, 95, 100}));
  const std::string out = rec->destFilePathName();
  const std::string presentation = Unzip(out, "ppt/presentation.xml");
  // The blank ending the needle keeps the enclosing <p:sldIdLst> element out of the count.
  EXPECT_EQ(Count(presentation, "<p:sldId "), 2u);
  // The page size in EMU, 12700 to a point: 612 * 12700 = 7772400 and 792 * 12700 = 10058400.
  EXPECT_NE(presentation.find("<p:sldSz cx=\"7772400\" cy=\"10058400\"/>"), std::string::npos);
  EXPECT_NE(Unzip(out, "ppt/slides/slide1.xml").find("number3"), std::string::npos);
  EXPECT_NE(Unzip(out, "ppt/slides/slide2.xml").find("number1"), std::string::npos);
  EXPECT_EQ(Unzip(out, "ppt/slides/slide3.xml"), "");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTemp));
  // The slides' fixed line height ends with the file: table areas divided by their text afterwards
  // measure with the fonts' own heights.
  EXPECT_EQ(GetFixedLineHeight(), 0);
}

TEST(PptxJob, CancelBeforeTheFinishLeavesNoPackage) {
  brisktest::TempDir src;
  const auto pdf = NumberedPdf(src, 2);
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestPptx);
  std::promise<void> reached;
  std::atomic<bool> fired{false};
  PDFConverterImp* job = h.m_job.get();
  // The exchange stands last in the condition, so checkpoints that do not match leave the flag
  // unset. It lets set_value() run once only; a second call on the promise would throw.
  job->setCheckpointHook([&](const PDFFileInfo& r, int, EJobCheckpoint point) {
    if (&r != rec || point != EJobCheckpoint::BeforeFinish || fired.exchange(true)) return;
    // The slides are written; the package is not.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTemp / "ppt/slides/slide2.xml"));
    // Wakes the test thread, then holds the job at this checkpoint until it sees the cancel, so
    // stop() cannot come too late.
    reached.set_value();
    while (!job->isCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  job->start();
  ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
  job->stop();
  h.m_queue.RunPending();
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_EQ(rec->failReason(), "cancelled");
  EXPECT_TRUE(h.OutputNames().empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTemp));
}
