// The conversion job end to end on generated PDFs: progress values, output names, states, passwords,
// cancellation at every point, null pages, broken outputs, page links with a page range, writers
// that do not exist yet, and stopping a job at any moment.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "Common/ImageCodec/ImageCodec.h"
#include "Common/WorkDir.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;

namespace {

std::string PageText(int i) {
  return "BT /F1 14 Tf 72 700 Td (Page number " + std::to_string(i) + " of the document) Tj ET";
}

// A PDF of `pages` pages with a line of text each.
std::filesystem::path TextPdf(const brisktest::TempDir& dir, const std::string& name, int pages) {
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= pages; ++i) pdf.page(PageText(i));
  const auto path = dir / name;
  EXPECT_TRUE(pdf.save(path));
  return path;
}

std::string Unzip(const std::string& archive, const std::string& part) {
  return jobtest::RunCommand("unzip -p '" + archive + "' '" + part + "' 2>/dev/null");
}

// The text of the document's runs ("w:t" elements) in order, blanks collapsed.
std::string RunText(const std::string& body) {
  std::string text;
  for (size_t at = 0; (at = body.find("<w:t", at)) != std::string::npos;) {
    const char after = at + 4 < body.size() ? body[at + 4] : '\0';
    const size_t open = body.find('>', at);
    if ((after != '>' && after != ' ') || open == std::string::npos) {
      at += 4;
      continue;
    }
    const size_t close = body.find("</w:t>", open);
    if (close == std::string::npos) break;
    for (char c : body.substr(open + 1, close - open - 1))
      if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
    if (!text.empty() && text.back() != ' ') text += ' ';
    at = close;
  }
  return text;
}

bool IsZip(const std::string& path) { return brisktest::ReadFileBytes(path).rfind("PK", 0) == 0; }

// The progress values of a file of three selected pages.
const std::vector<int> kThreePages = {0, 5, 20, 35, 50, 65, 80, 95, 100};

}  // namespace

TEST(ConversionJob, ProgressValuesFollowThePageSteps) {
  EXPECT_EQ(PDFConverterImp::PageProgress(1, 3), 20);
  EXPECT_EQ(PDFConverterImp::PageProgress(6, 3), 95);
  EXPECT_EQ(PDFConverterImp::PageProgress(1, 1), 50);
  EXPECT_EQ(PDFConverterImp::PageProgress(2, 1), 95);
  for (int n : {7, 13, 49, 97, 1000}) EXPECT_EQ(PDFConverterImp::PageProgress(2 * n, n), 95) << n;
}

TEST(ConversionJob, ThreePagesToWordThenTheNextFreeName) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "report.pdf", 3);
  {
    CJobHarness h;
    PDFFileInfo* rec = h.Add(pdf, kDestDocx);
    h.Run();
    EXPECT_EQ(h.m_delegate.ValuesFor(1), kThreePages);
    ASSERT_FALSE(h.m_delegate.m_messages.empty());
    EXPECT_EQ(h.m_delegate.m_messages.back().m_nItem, 0u);
    EXPECT_EQ(h.m_delegate.m_messages.back().m_nValue, 101);
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::string out = (h.m_out / "report.docx").string();
    EXPECT_EQ(rec->destFilePathName(), out);
    EXPECT_EQ(rec->state(), "report.docx");
    ASSERT_TRUE(IsZip(out));
    const std::string text = RunText(Unzip(out, "word/document.xml"));
    for (int i = 1; i <= 3; ++i)
      EXPECT_NE(text.find("Page number " + std::to_string(i) + " of the document"), std::string::npos) << text;
    EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"report.docx"}));

    // The same file again in a new job, and a namesake from another folder in the same job.
    brisktest::TempDir other;
    const auto namesake = TextPdf(other, "report.pdf", 1);
    CJobHarness again;
    SetOutputDirectory(h.m_out.str());
    PDFFileInfo* second = again.Add(pdf, kDestDocx);
    PDFFileInfo* third = again.Add(namesake, kDestDocx);
    again.Run();
    EXPECT_EQ(second->destFilePathName(), (h.m_out / "report(1).docx").string());
    EXPECT_EQ(third->destFilePathName(), (h.m_out / "report(2).docx").string());
    EXPECT_EQ(again.m_delegate.ValuesFor(2), (std::vector<int>{0, 5, 50, 95, 100}));
  }
}

TEST(ConversionJob, PasswordsSkipFailAndOpen) {
  brisktest::TempDir src;
  brisktest::PdfFixture locked;
  locked.page(PageText(1)).encrypt("userpass", "ownerpass");
  ASSERT_TRUE(locked.save(src / "locked.pdf"));
  const auto plain = TextPdf(src, "plain.pdf", 1);

  CJobHarness h;
  PDFFileInfo* none = h.Add(src / "locked.pdf", kDestDocx);
  PDFFileInfo* wrong = h.Add(src / "locked.pdf", kDestDocx);
  wrong->setUserPassword("nope");
  PDFFileInfo* right = h.Add(src / "locked.pdf", kDestDocx, "userpass");
  PDFFileInfo* owner = h.Add(src / "locked.pdf", kDestImages);
  owner->setOwnerPassword("ownerpass");
  PDFFileInfo* after = h.Add(plain, kDestDocx);
  h.Run();

  EXPECT_EQ(none->stateIndex(), kStateSkipped);
  EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{1}));
  EXPECT_EQ(wrong->stateIndex(), kStateFailed);
  EXPECT_NE(wrong->failReason().find("wrong password"), std::string::npos) << wrong->failReason();
  EXPECT_EQ(h.m_delegate.ValuesFor(2), (std::vector<int>{0, 5, 100}));
  EXPECT_EQ(right->stateIndex(), kStateDone) << right->failReason();
  EXPECT_EQ(owner->stateIndex(), kStateDone) << owner->failReason();
  EXPECT_EQ(after->stateIndex(), kStateDone);
  // Only the two successful locked conversions and the plain file left outputs.
  EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"locked", "locked.docx", "plain.docx"}));
}

// Cancelling at each point of a 5-page file: the file fails without output or work folder, the
// record after it keeps its state and gets no message, and the end message follows.
TEST(ConversionJob, CancelAtAnyPointLeavesNoOutput) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "five.pdf", 5);
  const auto next = TextPdf(src, "next.pdf", 1);
  struct Case {
    int destType;
    EJobCheckpoint point;
    int position;
    std::vector<int> values;
  } cases[] = {
      {kDestDocx, EJobCheckpoint::BeforeWrite, 1, {0, 5, 14, 23, 100}},    // page 2 captured, not written
      {kDestDocx, EJobCheckpoint::BeforeCapture, 1, {0, 5, 14, 23, 100}},  // before page 2
      {kDestDocx, EJobCheckpoint::BeforeCapture, 0, {0, 5, 100}},
      {kDestDocx, EJobCheckpoint::BeforeFinish, -1, {0, 5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95, 100}},
      {kDestImages, EJobCheckpoint::BeforeWrite, 1, {0, 5, 14, 23, 100}},
      {kDestImages, EJobCheckpoint::BeforeFinish, -1, {0, 5, 14, 23, 32, 41, 50, 59, 68, 77, 86, 95, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.destType) + " point " + std::to_string(static_cast<int>(c.point)) + " at " +
                 std::to_string(c.position));
    CJobHarness h;
    PDFFileInfo* rec = h.Add(pdf, c.destType);
    PDFFileInfo* later = h.Add(next, kDestDocx);
    later->setStateIndex(kStateOutputKind);

    // The main thread stops the job while the job thread waits at the point; the job thread goes on
    // once the cancel flag is set, holding no lock meanwhile.
    std::promise<void> reached;
    std::atomic<bool> fired{false};
    PDFConverterImp* job = h.m_job.get();
    job->setCheckpointHook([&](const PDFFileInfo& r, int position, EJobCheckpoint point) {
      if (&r != rec || point != c.point || position != c.position || fired.exchange(true)) return;
      reached.set_value();
      while (!job->isCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    job->start();
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    job->stop();  // returns once the job thread has ended
    EXPECT_FALSE(job->isStarted());
    h.m_queue.RunPending();

    EXPECT_EQ(h.m_delegate.ValuesFor(1), c.values);
    EXPECT_TRUE(h.m_delegate.ValuesFor(2).empty());
    ASSERT_FALSE(h.m_delegate.m_messages.empty());
    EXPECT_EQ(h.m_delegate.m_messages.back().m_nValue, 101);
    EXPECT_EQ(rec->stateIndex(), kStateFailed);
    EXPECT_EQ(rec->failReason(), "cancelled");
    EXPECT_EQ(rec->destFilePathName(), "");
    EXPECT_EQ(later->stateIndex(), kStateOutputKind);
    EXPECT_TRUE(h.OutputNames().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTemp));
  }
}

// cancel() never waits for the job: it returns while the job is held with its output written under
// the temporary name, and the job then puts nothing in place, for every output kind: the file fails
// as "cancelled", nothing is left in the output folder (no temporary either) and the end message
// still comes.
TEST(ConversionJob, CancelAfterTheOutputIsWrittenPutsNothingInPlace) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "three.pdf", 3);
  for (int destType : {kDestDocx, kDestPptx, kDestXlsx, kDestEpub, kDestImages, kDestDoc, kDestPages, kDestNumbers,
                       kDestKeynote}) {
    SCOPED_TRACE(destType);
    CJobHarness h;
    PDFFileInfo* rec = h.Add(pdf, destType);
    std::promise<void> reached;
    std::atomic<bool> release{false};
    PDFConverterImp* job = h.m_job.get();
    job->setCheckpointHook([&](const PDFFileInfo& r, int, EJobCheckpoint point) {
      if (&r != rec || point != EJobCheckpoint::BeforePlace) return;
      reached.set_value();
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    job->start();
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
    // The output is there under its temporary name only.
    ASSERT_EQ(h.OutputNames().size(), 1u);
    EXPECT_EQ(h.OutputNames()[0].rfind(".brisk-", 0), 0u);
    job->cancel();
    EXPECT_TRUE(job->isStarted());  // still held: cancel() did not wait
    EXPECT_TRUE(job->isCanceled());
    release = true;
    h.WaitForEnd(std::chrono::seconds(120));
    EXPECT_TRUE(h.m_delegate.m_bEnded);
    job->stop();
    EXPECT_EQ(rec->stateIndex(), kStateFailed);
    EXPECT_EQ(rec->failReason(), kCancelledReason);
    EXPECT_EQ(rec->destFilePathName(), "");
    EXPECT_TRUE(h.OutputNames().empty());
  }
}

TEST(ConversionJob, StopBeforeTheRunBeginsChangesNothing) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "one.pdf", 1);
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestDocx);
  h.m_job->stop();
  h.m_job->start();  // a stopped job ends at once
  h.m_job->stop();
  h.m_queue.RunPending();
  EXPECT_TRUE(h.m_delegate.m_messages.empty());
  EXPECT_EQ(rec->stateIndex(), kStateWaiting);
  EXPECT_TRUE(h.OutputNames().empty());
}

// `stop` at random moments right after `start` (or during the pages): every record is untouched,
// failed without output, or done with its output; the end message comes last whenever anything was
// sent; and the job object can be destroyed at once.
TEST(ConversionJob, StopAtRandomMomentsIsSafe) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "r.pdf", 3);
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    CJobHarness h;
    PDFFileInfo* a = h.Add(pdf, round % 2 ? kDestImages : kDestDocx);
    PDFFileInfo* b = h.Add(pdf, kDestDocx);
    h.m_job->start();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (round < 4 ? 50 : 40000)));
    h.m_job->stop();
    h.m_queue.RunPending();
    const auto& msgs = h.m_delegate.m_messages;
    if (!msgs.empty()) {
      EXPECT_EQ(msgs.back().m_nValue, 101);
    }
    for (PDFFileInfo* r : {a, b}) {
      const int s = r->stateIndex();
      EXPECT_TRUE(s == kStateWaiting || s == kStateFailed || s == kStateDone) << s;
      if (s == kStateDone) {
        EXPECT_TRUE(std::filesystem::exists(r->destFilePathName()));
      } else {
        EXPECT_EQ(r->destFilePathName(), "");
      }
    }
    size_t done = (a->stateIndex() == kStateDone) + (b->stateIndex() == kStateDone);
    EXPECT_EQ(h.OutputNames().size(), done);
    h.m_job.reset();
  }
}

TEST(ConversionJob, PageImagesInSelectionOrderForEveryFormat) {
  if (!jobtest::HaveIdentify()) GTEST_SKIP() << "ImageMagick's identify is not installed";
  // Page i is 100 + 10i by 50 + 20i points; at 144 dpi its image is twice that in pixels.
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= 5; ++i) pdf.page("0 0 1 rg 10 10 20 20 re f", 100.0f + 10 * i, 50.0f + 20 * i);
  ASSERT_TRUE(pdf.save(src / "sizes.pdf"));

  struct Format {
    int format;
    const char* ext;
    const char* magick;
  } formats[] = {{kImagePng, "png", "PNG"}, {kImageJpeg, "jpg", "JPEG"}, {kImageGif, "gif", "GIF"},
                 {kImageBmp, "bmp", "BMP"}, {kImageTiff, "tiff", "TIFF"}};
  const mode_t oldMask = ::umask(0);  // the folder must not be world-writable even so
  for (const Format& f : formats) {
    SCOPED_TRACE(f.ext);
    CJobHarness h;
    PDFFileInfo* rec = h.Add(src / "sizes.pdf", kDestImages);
    rec->setConvertPages("5,1-2");
    ImageConvertOption opt = rec->imageOption();
    opt.m_imageFormat = f.format;
    opt.m_dpi = 144;
    opt.m_imageQuality = 80;
    rec->setImageOption(opt);
    h.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{0, 5, 20, 35, 50, 65, 80, 95, 100}));
    const std::filesystem::path folder = h.m_out / "sizes";
    EXPECT_EQ(rec->destFilePathName(), folder.string());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    const int expectedPage[] = {5, 1, 2};
    for (int k = 1; k <= 3; ++k) {
      const int p = expectedPage[k - 1];
      const std::string file = (folder / (std::to_string(k) + "." + f.ext)).string();
      const std::string info = jobtest::Identify(file, "%w %h %m");
      EXPECT_EQ(info.rfind(std::to_string(2 * (100 + 10 * p)) + " " + std::to_string(2 * (50 + 20 * p)) + " " +
                               f.magick,
                           0),
                0u)
          << file << ": " << info;
    }
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
    EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"sizes"}));
  }
  ::umask(oldMask);

  // An entry named like the folder (a file here) makes the images go to "sizes(1)".
  CJobHarness h;
  { std::ofstream(h.m_out / "sizes") << "x"; }
  PDFFileInfo* rec = h.Add(src / "sizes.pdf", kDestImages);
  rec->setConvertPages("3");
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  EXPECT_EQ(rec->destFilePathName(), (h.m_out / "sizes(1)").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(h.m_out / "sizes(1)" / "1.jpg"));
}

TEST(ConversionJob, ResolutionIsBounded) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  pdf.page("0 0 1 rg 10 10 20 20 re f", 72, 36);
  ASSERT_TRUE(pdf.save(src / "small.pdf"));
  CJobHarness h;
  PDFFileInfo* huge = h.Add(src / "small.pdf", kDestImages);
  ImageConvertOption opt = huge->imageOption();
  opt.m_imageFormat = kImagePng;
  opt.m_dpi = 1000000;
  huge->setImageOption(opt);
  PDFFileInfo* zero = h.Add(src / "small.pdf", kDestImages);
  opt.m_dpi = 0;
  zero->setImageOption(opt);
  h.Run();
  ASSERT_EQ(huge->stateIndex(), kStateDone) << huge->failReason();
  ASSERT_EQ(zero->stateIndex(), kStateDone) << zero->failReason();
  // The PNG's size from its header.
  const std::string bytes = brisktest::ReadFileBytes(std::filesystem::path(huge->destFilePathName()) / "1.png");
  ASSERT_GE(bytes.size(), 24u);
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 72 * kMaxImageDpi / 72);  // 1 inch at the highest resolution
  EXPECT_EQ(be32(20), 36 * kMaxImageDpi / 72);
}

// A page the reader cannot give fails the file as a whole, whatever the output kind.
TEST(ConversionJob, MissingPageFailsTheFile) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "three.pdf", 3);
  for (int destType : {kDestDocx, kDestImages}) {
    CJobHarness h;
    PDFFileInfo* rec = h.Add(pdf, destType);
    rec->setPageCount(9);  // the record believes in more pages than the file has
    rec->setConvertPages("1,9");
    PDFFileInfo* after = h.Add(pdf, kDestDocx);
    h.Run();
    EXPECT_EQ(rec->stateIndex(), kStateFailed);
    EXPECT_NE(rec->failReason().find("page 9"), std::string::npos) << rec->failReason();
    EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{0, 5, 27, 50, 100}));
    EXPECT_EQ(after->stateIndex(), kStateDone);
    EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"three.docx"}));
  }
}

// Outputs that cannot be written or packages that cannot be built never end as done.
TEST(ConversionJob, BrokenOutputsFail) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "doc.pdf", 1);
  {
    CJobHarness h;
    { std::ofstream(h.m_out / "file") << "x"; }
    SetOutputDirectory((h.m_out / "file" / "sub").string());  // a folder under a file
    PDFFileInfo* word = h.Add(pdf, kDestDocx);
    PDFFileInfo* images = h.Add(pdf, kDestImages);
    h.Run();
    EXPECT_EQ(word->stateIndex(), kStateFailed);
    EXPECT_EQ(images->stateIndex(), kStateFailed);
    EXPECT_FALSE(word->failReason().empty());
    EXPECT_EQ(word->destFilePathName(), "");
  }
  {
    CJobHarness h;
    brisktest::TempDir emptyResources;
    h.m_job->setResourcesFolder(emptyResources.str() + "/");  // no template parts
    PDFFileInfo* word = h.Add(pdf, kDestDocx);
    h.Run();
    EXPECT_EQ(word->stateIndex(), kStateFailed);
    EXPECT_NE(word->failReason().find("Word writer"), std::string::npos) << word->failReason();
    EXPECT_TRUE(h.OutputNames().empty());
  }
  {
    CJobHarness h;
    PDFFileInfo* bad = h.Add(src / "missing.pdf", kDestDocx);
    { std::ofstream(src / "junk.pdf") << "not a pdf at all"; }
    PDFFileInfo* junk = h.Add(src / "junk.pdf", kDestImages);
    h.Run();
    EXPECT_EQ(bad->stateIndex(), kStateFailed);
    EXPECT_EQ(junk->stateIndex(), kStateFailed);
    EXPECT_TRUE(h.OutputNames().empty());  // not even an empty image folder
  }
}

TEST(ConversionJob, UnknownOutputKindsFailWithAReason) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "k.pdf", 1);
  CJobHarness h;
  const int kinds[] = {0, 99};
  for (int kind : kinds) h.Add(pdf, kind);
  h.Run();
  for (const auto& rec : h.m_records) {
    EXPECT_EQ(rec->stateIndex(), kStateFailed) << rec->destType();
    EXPECT_NE(rec->failReason().find("unknown output kind"), std::string::npos) << rec->failReason();
    EXPECT_EQ(h.m_delegate.ValuesFor(rec->index()), (std::vector<int>{0, 5, 100}));
  }
  EXPECT_TRUE(h.OutputNames().empty());
}

// Pages keep their numbers in the PDF: with the range 3,1 the link on page 3 to page 1 leads to the
// bookmark of page 1, and the link to page 2 (not converted) is left as plain text.
TEST(ConversionJob, PageLinksFollowPageNumbersWithARange) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  pdf.page(PageText(1)).page(PageText(2));
  pdf.page("BT /F1 14 Tf 72 700 Td (Go to first) Tj ET BT /F1 14 Tf 72 600 Td (Go to second) Tj ET");
  pdf.goToLink(2, 70, 695, 200, 715, 0, 792).goToLink(2, 70, 595, 200, 615, 1, 792);
  ASSERT_TRUE(pdf.save(src / "links.pdf"));
  CJobHarness h;
  PDFFileInfo* rec = h.Add(src / "links.pdf", kDestDocx);
  rec->setConvertPages("3,1");
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  const std::string body = Unzip(rec->destFilePathName(), "word/document.xml");
  EXPECT_NE(body.find("w:name=\"PageMark1\""), std::string::npos);
  EXPECT_NE(body.find("w:name=\"PageMark3\""), std::string::npos);
  EXPECT_EQ(body.find("w:name=\"PageMark2\""), std::string::npos);
  EXPECT_NE(body.find("w:anchor=\"PageMark1\""), std::string::npos) << body.substr(0, 4000);
  EXPECT_EQ(body.find("w:anchor=\"PageMark2\""), std::string::npos);
  EXPECT_NE(body.find("second"), std::string::npos);
}

// The user's areas reach the reader: an image area turns its region into a picture of the page.
TEST(ConversionJob, ImageAreasBecomePictures) {
  brisktest::TempDir src;
  const auto pdf = TextPdf(src, "areas.pdf", 2);
  CJobHarness h;
  PDFFileInfo* rec = h.Add(pdf, kDestDocx);
  nsPDFData::CGrid* area = rec->allocGrid();
  area->m_pageNum = 2;
  area->m_gridType = 2;
  area->m_layout = {{60, 80}, {300, 40}};
  ASSERT_TRUE(rec->addGrid(area));
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  const std::string list = jobtest::RunCommand("unzip -l '" + rec->destFilePathName() + "'");
  EXPECT_NE(list.find("word/media/"), std::string::npos) << list;
}
