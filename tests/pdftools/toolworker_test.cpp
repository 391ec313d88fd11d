// The tool job pattern with a stand-in tool: the progress sequence and states of the per-item loop,
// skipped locked records, the password choice, cancelling before and during a job, the output-name
// rules of every tool, and the single-output loop's progress, cancel and failure.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>

#include "pdftools/ToolWorker.h"
#include "job/PDFFileInfo.h"
#include "support/TestDirs.h"

namespace {

namespace fs = std::filesystem;

// Waits until the job has ended by itself (no cancel).
void WaitForEnd(ToolWorker& worker) {
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Keeps the progress messages as (item, value) pairs in arrival order, so a test can compare the
// whole sequence at once. updateProgress locks because it can run on the job's thread; the tests
// read messages without the lock, which is sound only once the job has ended or the messages are
// run on the test's own thread.
struct Recorder : IToolWorkerDelegate {
  // Borrowed pointers: in ToolWorkerTest the records belong to the fixture's items and must
  // outlive the job.
  std::vector<PDFFileInfo*> files;
  std::vector<std::pair<unsigned, int>> messages;
  std::mutex mutex;
  std::vector<PDFFileInfo*> getFileList() override { return files; }
  void updateProgress(const CProgressMessage& m) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(m.m_nItem, m.m_nValue);
  }
};

// Writes "<password>" into the destination; fails for sources whose name holds "bad"; can hold an
// item until the test releases it.
class FakeTool final : public CFileToolWorker {
 public:
  // The job's thread calls this class's overrides and uses its members, so it has to end here,
  // before those members are destroyed; a wait in the base destructor would come too late.
  ~FakeTool() override { stopAndWait(); }
  // One entry for each processItem call, in call order. A record that is skipped or not reached
  // leaves no entry, so this also shows which items ran.
  std::vector<std::string> passwords;
  std::atomic<bool> holding{false};
  std::atomic<bool> holdBeforeJob{false};
  // Set after the password is recorded and before any hold, so a test that sees it knows the item
  // is under way.
  std::atomic<bool> entered{false};
  std::mutex gate;
  std::condition_variable cv;
  // Guarded by gate. It stays true once set, so a release() that comes before the job's thread
  // reaches its wait is not lost.
  bool released = false;

  void release() {
    std::lock_guard<std::mutex> lock(gate);
    released = true;
    cv.notify_all();
  }

 protected:
  // Parks the job ahead of its first item, so that a test can call stop() before any item has
  // begun.
  void beforeJob() override {
    if (!holdBeforeJob) return;
    std::unique_lock<std::mutex> lock(gate);
    cv.wait(lock, [this] { return released; });
  }
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-fake", ".pdf", false);
  }
  // The password becomes the file's content. A "bad" source returns false before the destination
  // is opened, so a failed item writes nothing.
  bool processItem(PDFFileInfo&, const std::string& source, const std::string& destination,
                   const std::string& password) override {
    passwords.push_back(password);
    entered = true;
    if (holding) {
      std::unique_lock<std::mutex> lock(gate);
      cv.wait(lock, [this] { return released; });
      // Frees the gate first, so the sleep does not keep anyone else from taking the mutex.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a slow item
    }
    if (source.find("bad") != std::string::npos) return false;
    std::ofstream(destination) << password;
    return true;
  }
};

// A test's FakeTool is a local of the test body, so it is destroyed, and its thread ended, before
// the records, the delegate and the folder here go.
class ToolWorkerTest : public ::testing::Test {
 protected:
  // Makes a record only and puts no file on disk; FakeTool does not read its source. Indexes start
  // at 1 (the first record is added when items is empty, so 0 + 1), which matches the item number
  // in the progress messages. The returned pointer stays valid as the vector grows, because each
  // record is its own heap object.
  PDFFileInfo* Add(const std::string& name, bool encrypted = false, const std::string& user = "",
                   const std::string& owner = "") {
    auto item = std::make_unique<PDFFileInfo>();
    item->setIndex(static_cast<unsigned>(items.size() + 1));
    item->setFilePathName((dir / name).string());
    item->setEncrypted(encrypted);
    item->setUserPassword(user);
    item->setOwnerPassword(owner);
    items.push_back(std::move(item));
    delegate.files.push_back(items.back().get());
    return items.back().get();
  }
  brisktest::TempDir dir;
  Recorder delegate;
  std::vector<std::unique_ptr<PDFFileInfo>> items;
};

TEST_F(ToolWorkerTest, ItemsEndDoneFailedOrSkippedWithTheirProgressInOrder) {
  Add("one.pdf");
  Add("bad.pdf");
  Add("locked.pdf", true);                    // no password: skipped
  Add("owner.pdf", true, "", "ownerpw");      // empty user password: the owner password is used
  Add("user.pdf", true, "userpw", "ownerpw");  // the user password wins
  FakeTool tool;
  tool.setDelegateObj(&delegate);
  tool.setOutputFolder(dir.str());
  tool.start();
  WaitForEnd(tool);
  tool.stop();  // a stop after the end changes nothing
  EXPECT_FALSE(tool.isStarted());

  // A processed item sends 0 at its start and 1 at its end, whether it succeeds or fails. The
  // skipped third record sends only its 1, and item 0 with 101 ends the job.
  const std::vector<std::pair<unsigned, int>> expected = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 1},
                                                          {4, 0}, {4, 1}, {5, 0}, {5, 1}, {0, 101}};
  EXPECT_EQ(delegate.messages, expected);
  EXPECT_EQ(items[0]->stateIndex(), kStateDone);
  EXPECT_EQ(items[0]->destFilePathName(), (dir / "one-fake.pdf").string());
  EXPECT_EQ(items[0]->destFileName(), "one-fake.pdf");
  EXPECT_EQ(items[1]->stateIndex(), kStateFailed);
  EXPECT_EQ(items[2]->stateIndex(), kStateSkipped);
  EXPECT_EQ(items[3]->stateIndex(), kStateDone);
  EXPECT_EQ(items[4]->stateIndex(), kStateDone);
  // Four passwords for five records: the locked one without a password does not get as far as
  // processItem, and the two unencrypted ones are given an empty password.
  EXPECT_EQ(tool.passwords, (std::vector<std::string>{"", "", "ownerpw", "userpw"}));
}

TEST_F(ToolWorkerTest, AnEmptyListSendsOnlyTheEndMessage) {
  FakeTool tool;
  tool.setDelegateObj(&delegate);
  tool.setOutputFolder(dir.str());
  tool.start();
  WaitForEnd(tool);
  tool.stop();
  EXPECT_EQ(delegate.messages, (std::vector<std::pair<unsigned, int>>{{0, 101}}));
}

TEST_F(ToolWorkerTest, WithoutAnOutputFolderEveryItemFails) {
  Add("one.pdf");
  FakeTool tool;
  tool.setDelegateObj(&delegate);
  tool.setOutputFolder((dir / "missing").string());
  tool.start();
  WaitForEnd(tool);
  tool.stop();
  EXPECT_EQ(items[0]->stateIndex(), kStateFailed);
  // The job fails its items rather than creating the missing folder.
  EXPECT_FALSE(ToolPathExists((dir / "missing").string()));
}

TEST_F(ToolWorkerTest, StopDuringAnItemReturnsAtOnceAndTheItemEndsCancelled) {
  for (int i = 1; i <= 6; ++i) Add("f" + std::to_string(i) + ".pdf");
  FakeTool tool;
  // Must be set before start(), or the first item could run through without being held.
  tool.holding = true;
  tool.setDelegateObj(&delegate);
  tool.setOutputFolder(dir.str());
  tool.start();
  while (!tool.entered) std::this_thread::yield();
  // The item is held until after stop() has returned: stop() never waits for it.
  tool.stop();
  // The item is still held at the gate, so a stop() that waited for it could not have returned.
  EXPECT_TRUE(tool.isStarted());
  EXPECT_EQ(items[0]->stateIndex(), kStateConverting);
  tool.release();
  tool.wait();
  EXPECT_FALSE(tool.isStarted());
  // What the item wrote after the stop goes; the job ended with its end message, and the other
  // items were never touched.
  EXPECT_EQ(items[0]->stateIndex(), kStateFailed);
  EXPECT_EQ(items[0]->failReason(), "cancelled");
  // processItem wrote its file and returned true, yet the result is dropped because the stop came
  // first.
  EXPECT_FALSE(fs::exists(dir / "f1-fake.pdf"));
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().filename().string().rfind(".brisk-", 0), 0u) << e.path();
  EXPECT_EQ(items[1]->stateIndex(), kStateWaiting);
  EXPECT_EQ(items[5]->stateIndex(), kStateWaiting);
  // A cancelled per-item job still sends the held item's 1 and the closing 101, unlike the
  // single-output job below, which sends no 101 after a cancel.
  EXPECT_EQ(delegate.messages, (std::vector<std::pair<unsigned, int>>{{1, 0}, {1, 1}, {0, 101}}));
}

TEST_F(ToolWorkerTest, AWorkerStoppedBeforeItsFirstItemSendsNothing) {
  Add("one.pdf");
  {
    FakeTool never;
    never.stop();  // never started: returns at once
    EXPECT_FALSE(never.isStarted());
  }
  FakeTool tool;
  // Without this hold the first item could begin before stop() is called, and the empty results
  // expected below would depend on timing.
  tool.holdBeforeJob = true;
  tool.setDelegateObj(&delegate);
  tool.setOutputFolder(dir.str());
  tool.start();
  tool.stop();
  tool.release();
  tool.wait();
  EXPECT_TRUE(tool.passwords.empty());
  EXPECT_EQ(items[0]->stateIndex(), kStateWaiting);
  EXPECT_TRUE(delegate.messages.empty());
  tool.start();  // a worker runs one job
  EXPECT_FALSE(tool.isStarted());
  EXPECT_TRUE(delegate.messages.empty());
}

TEST_F(ToolWorkerTest, ProgressGoesThroughThePoster) {
  Add("one.pdf");
  CTaskQueue queue;
  FakeTool tool;
  tool.setDelegateObj(&delegate);
  tool.setMainThreadPoster(&queue);
  tool.setOutputFolder(dir.str());
  tool.start();
  WaitForEnd(tool);
  tool.stop();
  EXPECT_TRUE(delegate.messages.empty());  // nothing reaches the delegate off the main thread
  // The three are {1, 0}, {1, 1} and {0, 101}; they reach the delegate only now, on the thread
  // that runs the queue.
  EXPECT_EQ(queue.RunPending(), 3u);
  EXPECT_EQ(delegate.messages.back(), (std::pair<unsigned, int>{0, 101}));
}

TEST(ToolNames, EveryToolsFirstAndClashNames) {
  brisktest::TempDir dir;
  const std::string f = dir.str();
  auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
  struct Case {
    const char* suffix;
    const char* ext;
    // Where the clash number goes: true puts it after the full name and adds the extension again,
    // as in report-rotated.pdf(2).pdf; false puts it before the extension, as in
    // report-compressed(2).pdf. The number is the first free one, counting from 1.
    bool after;
    std::vector<std::string> existing;
    const char* expected;
  };
  const Case cases[] = {
      {"-rotated", ".pdf", true, {}, "report-rotated.pdf"},
      {"-rotated", ".pdf", true, {"report-rotated.pdf", "report-rotated.pdf(1).pdf"}, "report-rotated.pdf(2).pdf"},
      {"--watermark", ".pdf", true, {"report--watermark.pdf"}, "report--watermark.pdf(1).pdf"},
      {"-page-number", ".pdf", true, {"report-page-number.pdf"}, "report-page-number.pdf(1).pdf"},
      {"-secured", ".pdf", false, {"report-secured.pdf"}, "report-secured(1).pdf"},
      {"-compressed", ".pdf", false, {"report-compressed.pdf", "report-compressed(1).pdf"}, "report-compressed(2).pdf"},
      {"-rearranged", ".pdf", false, {"report-rearranged.pdf"}, "report-rearranged(1).pdf"},
      {"-splitted", "", false, {"report-splitted"}, "report-splitted(1)"},
      {"", ".jpg", false, {"report.jpg"}, "report(1).jpg"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, so names made for one case cannot clash in the next.
    brisktest::TempDir sub;
    for (const std::string& e : c.existing) std::ofstream(sub / e) << "x";
    EXPECT_EQ(MakeToolOutputPath(sub.str() + "/", "report", c.suffix, c.ext, c.after), (sub / c.expected).string())
        << c.expected;
  }
  // A dangling link occupies its name too.
  fs::create_symlink(dir / "nowhere", dir / "a-secured.pdf");
  // The link's target does not exist, so a check that follows links would take the name for free.
  EXPECT_EQ(MakeToolOutputPath(f, "a", "-secured", ".pdf", false), (dir / "a-secured(1).pdf").string());
  touch("unused");
  EXPECT_EQ(MakeToolOutputPath("", "a", "-secured", ".pdf", false), "");
  EXPECT_EQ(ToolBaseName("report.pdf"), "report");
  // Only the last extension goes, in either letter case; a name that is nothing but the extension
  // is kept whole, as the next check shows.
  EXPECT_EQ(ToolBaseName("a.b.PDF"), "a.b");
  EXPECT_EQ(ToolBaseName(".pdf"), ".pdf");
  EXPECT_EQ(ToolBaseName("noext"), "noext");
}

// ---- single output ----

class FakeMerge final : public CSingleOutputToolWorker {
 public:
  // The default failAt of -1 matches no item index, so every item succeeds.
  explicit FakeMerge(size_t n, int failAt = -1) : m_n(n), m_failAt(failAt) {}
  ~FakeMerge() override { stopAndWait(); }
  std::vector<size_t> added;
  bool written = false, discarded = false;
  bool failWrite = false;
  // Runs on the job's thread before the index is recorded, so an item during which the hook stops
  // the job still appears in added.
  std::function<void(size_t)> onAdd;
  const std::string& outputFilePath() const override { return m_path; }

 protected:
  size_t takeItems() override { return m_n; }
  bool prepareOutput() override { return true; }
  bool addItem(size_t k) override {
    if (onAdd) onAdd(k);
    added.push_back(k);
    return static_cast<int>(k) != m_failAt;
  }
  // The assignment records the result and returns it: with failWrite set, written stays false and
  // the job sees a failed write.
  bool writeOutput() override { return written = !failWrite; }
  void discardOutput() override { discarded = true; }
  int progressCeiling() const override { return 80; }

 private:
  size_t m_n;
  int m_failAt;
  std::string m_path;
};

TEST(SingleOutputJob, ProgressIsTruncatedToTheCeilingThen101) {
  Recorder delegate;
  FakeMerge job(3);
  job.setDelegateObj(&delegate);
  job.start();
  WaitForEnd(job);
  job.stop();
  // Each value is the item's share of the ceiling of 80, cut to a whole number: 80 * 1 / 3 gives
  // 26, 80 * 2 / 3 gives 53, and the third item reaches 80.
  EXPECT_EQ(delegate.messages, (std::vector<std::pair<unsigned, int>>{{0, 26}, {0, 53}, {0, 80}, {0, 101}}));
  EXPECT_TRUE(job.written);
  // 90 * 1 / 7 is 12.86 and becomes 12; 90 * 3 / 7 is 38.57 and becomes 38, so rounding to nearest
  // would fail here.
  EXPECT_EQ(CSingleOutputToolWorker::ItemProgress(1, 7, 90), 12);
  EXPECT_EQ(CSingleOutputToolWorker::ItemProgress(3, 7, 90), 38);
  EXPECT_EQ(CSingleOutputToolWorker::ItemProgress(2, 4, 80), 40);
}

TEST(SingleOutputJob, AFailedItemOrWriteEndsWithTheFailureMessageAndDiscards) {
  Recorder delegate;
  // Item 1 of 0 to 2 fails, so the write is not reached; the second job below adds all its items
  // and fails in the write instead. Both must discard the output.
  FakeMerge job(3, 1);
  job.setDelegateObj(&delegate);
  job.start();
  WaitForEnd(job);
  job.stop();
  EXPECT_TRUE(job.discarded);
  EXPECT_FALSE(job.written);
  EXPECT_EQ(delegate.messages.back(), (std::pair<unsigned, int>{0, kProgressToolFailed}));

  Recorder d2;
  FakeMerge job2(2);
  job2.failWrite = true;
  job2.setDelegateObj(&d2);
  job2.start();
  WaitForEnd(job2);
  job2.stop();
  EXPECT_TRUE(job2.discarded);
  EXPECT_EQ(d2.messages.back(), (std::pair<unsigned, int>{0, kProgressToolFailed}));
}

// stop() may come from any thread, the job's own included (it never waits): the job ends after the
// item under way.
TEST(SingleOutputJob, AStopFromTheJobThreadEndsTheJobAfterTheItem) {
  Recorder delegate;
  FakeMerge job(8);
  job.onAdd = [&](size_t k) {
    if (k == 1) job.stop();
  };
  job.setDelegateObj(&delegate);
  job.start();
  WaitForEnd(job);
  // Item 1 is recorded although the stop came during it, and item 2 is not begun.
  EXPECT_EQ(job.added, (std::vector<size_t>{0, 1}));
  EXPECT_FALSE(job.written);
  EXPECT_TRUE(job.discarded);
  for (const auto& m : delegate.messages) EXPECT_NE(m.second, 101);
  EXPECT_TRUE(job.isCanceled());
  job.stop();
}

TEST(SingleOutputJob, CancelDuringTheItemsWritesNothingAndSendsNo101) {
  Recorder delegate;
  FakeMerge job(8);
  std::atomic<bool> inItem{false};
  std::atomic<bool> go{false};
  // Item 1 waits for go, which fixes the moment of the stop; later items are slowed so that a job
  // that missed the flag could not race through them unnoticed.
  job.onAdd = [&](size_t k) {
    if (k == 1) {
      inItem = true;
      while (!go) std::this_thread::yield();
    } else if (k > 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  job.setDelegateObj(&delegate);
  job.start();
  while (!inItem) std::this_thread::yield();
  // The stop returns while the item is under way; the job sees the flag after it.
  job.stop();
  // Holds for certain because go is still false and item 1 cannot finish.
  EXPECT_TRUE(job.isStarted());
  go = true;
  job.wait();
  // Items 0 and 1 are both recorded, since the held item runs to its end; fewer than 8 shows that
  // the stop cut the job short.
  EXPECT_GE(job.added.size(), 2u);
  EXPECT_LT(job.added.size(), 8u);
  EXPECT_FALSE(job.written);
  EXPECT_TRUE(job.discarded);
  for (const auto& m : delegate.messages) EXPECT_NE(m.second, 101);
}

}  // namespace
