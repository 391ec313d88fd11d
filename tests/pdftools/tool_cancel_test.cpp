// Stopping the per-item PDF tools (rotate, encrypt, unlock, split, extract images, compress) while
// they work on a many-page file with an image on every page: stop() returns without waiting for the
// file, the file ends "cancelled", and nothing of it - output or temporary file - is left in the
// output folder. Split and extract images also stop part way through the file. Combine and
// rearrange stopped while they write their output end the same way, with no end message.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/PdfWriter.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 300;
constexpr const char* kPassword = "secret";

// The records; without a poster the progress comes on the job's thread. The message that starts the
// file holds the job there until the test lets it go (or ten seconds have passed), so that the test
// sees where the job is when stop() returns, however the threads are scheduled.
struct HeldJob : tooltest::Job {
  std::atomic<bool> started{false};
  std::atomic<bool> letGo{false};
  void updateProgress(const CProgressMessage& m) override {
    tooltest::Job::updateProgress(m);
    if (m.m_nValue != kProgressFileStarted) return;
    started = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!letGo && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

struct ToolCase {
  const char* name;
  std::function<std::unique_ptr<CFileToolWorker>()> make;
  bool locked;  // works on the protected copy (unlock)
};

const ToolCase kTools[] = {
    {"rotate", [] { return std::make_unique<RotatePDFImp>(); }, false},
    {"encrypt",
     [] {
       auto w = std::make_unique<EncryptPDFImp>();
       w->setUserPassword("open");
       return w;
     },
     false},
    {"unlock", [] { return std::make_unique<UnlockPDFImp>(); }, true},
    {"split",
     [] {
       auto w = std::make_unique<SplitPDFImp>();
       w->setSplitMethod(kSplitEveryPage);
       return w;
     },
     false},
    {"extract", [] { return std::make_unique<ExtractImagesImp>(); }, false},
    {"compress",
     [] {
       auto w = std::make_unique<CompressPDFImp>();
       w->setImageQuality(30);
       w->setDpi(72);
       return w;
     },
     false},
};

class ToolCancel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new brisktest::TempDir;
    ASSERT_TRUE(brisktest::WriteImagePagesPdf(kPages, *s_dir / "images.pdf"));
    ASSERT_TRUE(brisktest::WriteImagePagesPdf(kPages, *s_dir / "locked.pdf", kPassword));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static fs::path Source(const ToolCase& tool) { return *s_dir / (tool.locked ? "locked.pdf" : "images.pdf"); }
  // The entries of the folder, hidden ones and those below them included: their number and the
  // first one ("" for none).
  static std::string Entries(const fs::path& folder) {
    size_t n = 0;
    std::string first;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (n++ == 0) first = e.path().string();
    return n == 0 ? std::string() : std::to_string(n) + " entries, " + first;
  }
  static brisktest::TempDir* s_dir;
};

brisktest::TempDir* ToolCancel::s_dir = nullptr;

TEST_F(ToolCancel, StopReturnsWhileTheFileIsUnderWayAndTheFileEndsCancelledLeavingNothing) {
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(tool.name);
    brisktest::TempDir out;
    HeldJob job;
    PDFFileInfo* item = job.Add(Source(tool), tool.locked ? kPassword : "");
    std::unique_ptr<CFileToolWorker> worker = tool.make();
    worker->setDelegateObj(&job);
    worker->setOutputFolder(out.str());
    worker->start();
    while (!job.started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The file has begun and is held: a stop that waited for it would not return before it is done.
    worker->stop();
    EXPECT_TRUE(worker->isStarted());
    EXPECT_EQ(item->stateIndex(), kStateConverting);
    job.letGo = true;
    worker->wait();
    EXPECT_EQ(item->stateIndex(), kStateFailed);
    EXPECT_EQ(item->failReason(), "cancelled");
    EXPECT_EQ(Entries(out.path()), "");
    EXPECT_EQ(job.messages.back(), (std::pair<unsigned, int>{0, kProgressJobEnded}));
  }
}

// Stopped once the first pages (split) or images (extract) are written: the file ends part way,
// and the pages or images already written go with their hidden folder.
TEST_F(ToolCancel, SplitAndExtractStopBetweenTheirOutputFiles) {
  for (const ToolCase& tool : kTools) {
    if (std::string(tool.name) != "split" && std::string(tool.name) != "extract") continue;
    SCOPED_TRACE(tool.name);
    brisktest::TempDir out;
    tooltest::Job job;
    PDFFileInfo* item = job.Add(Source(tool));
    std::unique_ptr<CFileToolWorker> worker = tool.make();
    worker->setDelegateObj(&job);
    worker->setOutputFolder(out.str());
    worker->start();
    // The job's hidden folder holds its first files.
    size_t written = 0;
    while (worker->isStarted() && written == 0) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(out.path(), ec))
        if (e.is_directory(ec)) written = static_cast<size_t>(std::distance(fs::directory_iterator(e.path(), ec), {}));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(written, 0u) << "the job ended before its first file was seen";
    worker->stop();
    worker->wait();
    EXPECT_EQ(item->stateIndex(), kStateFailed) << "the file was not stopped part way";
    EXPECT_EQ(item->failReason(), "cancelled");
    EXPECT_EQ(Entries(out.path()), "");
  }
}

// The job whose writing the observer stops, and the blocks of output it saw of that job.
std::atomic<ToolWorker*> g_writer{nullptr};
std::atomic<int> g_blocks{0};
constexpr int kStopAtBlock = 3;

// Stops the job at its third block of output, once the writing is well under way.
void StopPartWayThroughTheWriting(const std::atomic<bool>* cancel) {
  ToolWorker* worker = g_writer.load();
  if (!worker || cancel != worker->cancelFlag()) return;
  if (++g_blocks == kStopAtBlock) worker->stop();
}

struct SingleOutputCase {
  const char* name;
  std::function<std::unique_ptr<CSingleOutputToolWorker>(const fs::path& source, const fs::path& out)> make;
};

// Stopped in the middle of writing (the output is far larger than the three blocks written): no
// file under the output's name, no temporary in the folder, the reason "cancelled", and neither the
// end nor the failure message.
TEST_F(ToolCancel, CombineAndRearrangeStoppedWhileWritingLeaveNothingAndEndCancelled) {
  const SingleOutputCase cases[] = {
      {"combine",
       [](const fs::path& source, const fs::path& out) {
         auto w = std::make_unique<CombinePDFImp>();
         w->setFiles({source.string(), source.string()});
         w->setOutputFilePath((out / "Merged File.pdf").string());
         return std::unique_ptr<CSingleOutputToolWorker>(std::move(w));
       }},
      {"rearrange",
       [](const fs::path& source, const fs::path& out) {
         auto w = std::make_unique<RearrangePDFImp>();
         std::vector<CRearrangePage> pages;
         for (int p = kPages; p >= 1; --p) pages.push_back({p, 90});
         w->setPages(pages);
         w->setSourceFilePath(source.string());
         w->setOutputFilePath(RearrangeOutputPath(out.string(), source.string()));
         return std::unique_ptr<CSingleOutputToolWorker>(std::move(w));
       }},
  };
  SetPdfWriteObserver(StopPartWayThroughTheWriting);
  for (const SingleOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir out;
    tooltest::Job job;
    std::unique_ptr<CSingleOutputToolWorker> worker = c.make(*s_dir / "images.pdf", out.path());
    const std::string planned = worker->outputFilePath();
    g_blocks = 0;
    g_writer = worker.get();
    worker->setDelegateObj(&job);
    worker->start();
    worker->wait();
    g_writer = nullptr;
    EXPECT_GE(g_blocks.load(), kStopAtBlock) << "the job was not stopped while it wrote";
    EXPECT_TRUE(worker->isCanceled());
    EXPECT_EQ(worker->failReason(), "cancelled");
    EXPECT_FALSE(fs::exists(planned));
    EXPECT_EQ(Entries(out.path()), "");
    ASSERT_FALSE(job.messages.empty());
    EXPECT_NE(job.messages.back().second, kProgressJobEnded);
    EXPECT_NE(job.messages.back().second, kProgressToolFailed);
  }
  SetPdfWriteObserver(nullptr);
}

}  // namespace
