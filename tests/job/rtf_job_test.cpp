// The conversion job writing ".doc" (RTF) documents: name, progress, content, and nothing left
// behind when a file is cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <future>
#include <thread>

#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;

namespace {

// Each page's line carries its own number, which lets the tests check from the text alone which
// pages were written and in what order. The output takes its stem from the name given here.
std::filesystem::path RtfTextPdf(const brisktest::TempDir& dir, const std::string& name, int pages) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= pages; ++i)
    pdf.page("BT /F1 14 Tf 72 700 Td (Page number " + std::to_string(i) + " of the document) Tj ET", 612, 792);
  const auto path = dir / name;
  EXPECT_TRUE(pdf.save(path));
  return path;
}

// The document's text without control words and braces (enough for the job's plain pages).
std::string PlainText(const std::string& rtf) {
  std::string text;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    // Raw line ends in RTF source are layout of the file, not text, so they are dropped along with
    // the group braces.
    if (c == '{' || c == '}' || c == '\n') continue;
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash ending the input reads as '\0' here and falls into the control symbol branch,
    // which adds nothing.
    const char next = i + 1 < rtf.size() ? rtf[i + 1] : '\0';
    // A control symbol is a backslash and one character that is not a letter. Only an escaped
    // backslash or brace stands for text.
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      if (next == '\\' || next == '{' || next == '}') text += next;
      ++i;
      continue;
    }
    // Steps over a whole control word: letters, an optional minus, digits, and one blank that
    // belongs to the word. From "\fs28 Page" only "Page" is left; a second blank would be kept as
    // text.
    size_t j = i + 1;
    while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
    if (j < rtf.size() && rtf[j] == '-') ++j;
    while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) ++j;
    if (j < rtf.size() && rtf[j] == ' ') ++j;
    // Steps back by one because the loop's own ++i follows.
    i = j - 1;
  }
  return text;
}

}  // namespace

TEST(RtfJob, DocTargetWritesAnRtfDocumentPageByPage) {
  brisktest::TempDir src;
  const auto pdf = RtfTextPdf(src, "report.pdf", 3);
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestDoc);
  // The same PDF is queued twice, so the two outputs compete for one name and one of them becomes
  // "report(1).doc".
  PDFFileInfo* again = h.Add(pdf, kDestDoc);
  again->setConvertPages("3,1");
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  ASSERT_EQ(again->stateIndex(), kStateDone) << again->failReason();
  EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"report(1).doc", "report.doc"}));
  // Three pages at two steps each share the span from 5 to 95: 90 / 6 = 15 a step.
  EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{0, 5, 20, 35, 50, 65, 80, 95, 100}));

  const std::string rtf = brisktest::ReadFileBytes(rec->destFilePathName());
  // With start position 0, rfind can match only at the very beginning, so this tests a prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg936 {\\fonttbl {\\f0", 0), 0u) << rtf.substr(0, 200);
  EXPECT_EQ(rtf.back(), '}');
  size_t pageBreaks = 0;
  for (size_t at = rtf.find("\\sbkpage"); at != std::string::npos; at = rtf.find("\\sbkpage", at + 1)) ++pageBreaks;
  // Three pages need two breaks, as a break stands only between pages.
  EXPECT_EQ(pageBreaks, 2u);
  const std::string text = PlainText(rtf);
  const size_t p1 = text.find("Page number 1 of the document"), p2 = text.find("Page number 2 of the document"),
               p3 = text.find("Page number 3 of the document");
  ASSERT_NE(p1, std::string::npos) << text;
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  // Needed apart from the order checks: npos is the largest size_t, so a missing page 3 would
  // still pass p2 < p3.
  EXPECT_NE(p3, std::string::npos);
  // The page range: page 3 first, then page 1, and no page 2.
  const std::string ranged = PlainText(brisktest::ReadFileBytes(again->destFilePathName()));
  EXPECT_LT(ranged.find("Page number 3 of"), ranged.find("Page number 1 of"));
  EXPECT_NE(ranged.find("Page number 1 of"), std::string::npos);
  EXPECT_EQ(ranged.find("Page number 2"), std::string::npos);
}

TEST(RtfJob, CancelledDocLeavesNothing) {
  brisktest::TempDir src;
  const auto pdf = RtfTextPdf(src, "five.pdf", 5);
  // Each checkpoint gets a harness of its own, so the output check at the end concerns that run
  // alone.
  for (EJobCheckpoint point : {EJobCheckpoint::BeforeWrite, EJobCheckpoint::BeforeFinish}) {
    CJobHarness h;
    PDFFileInfo* rec = h.Add(pdf, kDestDoc);
    std::promise<void> reached;
    std::atomic<bool> fired{false};
    PDFConverterImp* job = h.m_job.get();
    // The hook compares the position too: 2 for BeforeWrite and -1 for BeforeFinish. With a value
    // the job does not report, the hook would not fire and the wait below would run out after 120
    // seconds.
    const int position = point == EJobCheckpoint::BeforeWrite ? 2 : -1;
    job->setCheckpointHook([&](const PDFFileInfo& r, int at, EJobCheckpoint p) {
      if (&r != rec || p != point || at != position || fired.exchange(true)) return;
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
  }
}
