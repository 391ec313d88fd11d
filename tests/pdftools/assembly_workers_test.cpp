// The assembly tools' workers over real files: unlock, split, extract images and the image
// converter name their outputs as the tools do, use the password that opened each file, skip
// locked files without one, and leave nothing behind for a file that fails; combine merges in list
// order and fails as a whole when a file cannot be merged; the thumbnail screens' output names.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "AssemblyTestSupport.h"
#include "pdftools/AssemblyWorkers.h"
#include "job/PDFFileInfo.h"

using namespace assemblytest;

namespace {

struct Recorder : IToolWorkerDelegate {
  std::vector<PDFFileInfo*> files;
  std::vector<std::pair<unsigned, int>> messages;
  std::mutex mutex;
  std::vector<PDFFileInfo*> getFileList() override { return files; }
  void updateProgress(const CProgressMessage& m) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(m.m_nItem, m.m_nValue);
  }
};

void RunToEnd(ToolWorker& worker) {
  worker.start();
  while (worker.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class AssemblyWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("pdfinfo") || !HaveTool("pdftotext"))
      GTEST_SKIP() << "qpdf or poppler-utils missing";
    fs::create_directory(src.path() / "other");
  }
  PDFFileInfo* Add(const fs::path& path, bool encrypted = false, const std::string& user = "",
                   const std::string& owner = "") {
    auto item = std::make_unique<PDFFileInfo>();
    item->setIndex(static_cast<unsigned>(items.size() + 1));
    item->setFilePathName(path.string());
    item->setEncrypted(encrypted);
    item->setUserPassword(user);
    item->setOwnerPassword(owner);
    items.push_back(std::move(item));
    delegate.files.push_back(items.back().get());
    return items.back().get();
  }
  void Run(CFileToolWorker& worker) {
    worker.setDelegateObj(&delegate);
    worker.setOutputFolder(out.str());
    RunToEnd(worker);
  }
  brisktest::TempDir src;
  brisktest::TempDir out;
  Recorder delegate;
  std::vector<std::unique_ptr<PDFFileInfo>> items;
};

TEST_F(AssemblyWorkersTest, UnlockWritesUnprotectedCopies) {
  const fs::path locked = src / "report.pdf", plain = src / "plain.pdf", broken = src / "broken.pdf";
  ASSERT_TRUE(WriteMarkerPdf(locked, 2, "MARKER", "user", "owner"));
  ASSERT_TRUE(WriteMarkerPdf(plain, 1));
  std::ofstream(broken) << "%PDF-1.4 nothing";
  std::ofstream(out / "report-unlocked.pdf") << "taken";
  Add(locked, true, "", "owner");  // opened with its owner password
  Add(plain);                      // not protected: unlocked with the empty password
  Add(locked, true);               // no password given: skipped
  Add(broken);
  Add(locked, true, "user", "");   // second copy of report: the next free name
  UnlockPDFImp worker;
  Run(worker);
  EXPECT_EQ(items[0]->stateIndex(), kStateDone);
  EXPECT_EQ(items[0]->destFilePathName(), (out / "report-unlocked(1).pdf").string());
  EXPECT_EQ(items[1]->stateIndex(), kStateDone);
  EXPECT_EQ(items[2]->stateIndex(), kStateSkipped);
  EXPECT_EQ(items[3]->stateIndex(), kStateFailed);
  EXPECT_EQ(items[4]->destFilePathName(), (out / "report-unlocked(2).pdf").string());
  for (const char* name : {"report-unlocked(1).pdf", "plain-unlocked.pdf", "report-unlocked(2).pdf"}) {
    EXPECT_TRUE(QpdfCheck(out / name)) << name;
    EXPECT_FALSE(QpdfEncrypted(out / name)) << name;
  }
  // Nothing else appeared: no file for the broken or the skipped source.
  EXPECT_EQ(FolderEntries(out.path()), (std::vector<std::string>{"plain-unlocked.pdf", "report-unlocked(1).pdf",
                                                                 "report-unlocked(2).pdf", "report-unlocked.pdf"}));
  EXPECT_EQ(delegate.messages.back(), (std::pair<unsigned, int>{0, 101}));
}

TEST_F(AssemblyWorkersTest, SplitByMethod) {
  const fs::path a = src / "a.pdf", same = src / "other" / "a.pdf", dotted = src / "a.b.pdf";
  ASSERT_TRUE(WriteMarkerPdf(a, 5));
  ASSERT_TRUE(WriteMarkerPdf(same, 2));
  ASSERT_TRUE(WriteMarkerPdf(dotted, 3));
  Add(a);
  Add(same);
  Add(dotted);
  {
    // Every page: a folder per source, the second a.pdf gets a(1).
    SplitPDFImp worker;
    worker.setSplitMethod(3);
    Run(worker);
    EXPECT_EQ(items[0]->destFilePathName(), (out / "a-splitted").string());
    EXPECT_EQ(items[1]->destFilePathName(), (out / "a-splitted(1)").string());
    EXPECT_EQ(items[2]->destFilePathName(), (out / "a.b-splitted").string());
    EXPECT_EQ(FolderEntries(out / "a-splitted").size(), 5u);
    EXPECT_EQ(FolderEntries(out / "a-splitted(1)").size(), 2u);
    EXPECT_EQ(PageMarkers(out / "a.b-splitted" / "a.b-3.pdf"), (std::vector<int>{3}));
  }
  {
    // Listed pages: blanks and full-width commas in the list are cleaned before the split.
    SplitPDFImp worker;
    worker.setSplitMethod(5);
    worker.setSpecifiedPages("5 ,2\xEF\xBC\x8C" "1");
    Run(worker);
    EXPECT_EQ(items[0]->destFilePathName(), (out / "a-splitted.pdf").string());
    EXPECT_EQ(PageMarkers(out / "a-splitted.pdf"), (std::vector<int>{5, 2, 1}));
    // The 2-page file has no page 5: pages 2 and 1.
    EXPECT_EQ(PageMarkers(out / "a-splitted(1).pdf"), (std::vector<int>{2, 1}));
  }
  EXPECT_EQ(CleanSplitPageList("1 ,3\xEF\xBC\x8C" "5"), "1,3,5");
}

TEST_F(AssemblyWorkersTest, FailedSplitsLeaveNothing) {
  const fs::path one = src / "one.pdf", broken = src / "broken.pdf";
  ASSERT_TRUE(WriteMarkerPdf(one, 1));
  std::ofstream(broken) << "%PDF-1.4 nothing";
  Add(one);     // no even page
  Add(broken);
  {
    SplitPDFImp worker;
    worker.setSplitMethod(2);
    Run(worker);
    EXPECT_EQ(items[0]->stateIndex(), kStateFailed);
    EXPECT_EQ(items[1]->stateIndex(), kStateFailed);
    EXPECT_TRUE(FolderEntries(out.path()).empty());
  }
  {
    // Every page: the one-page file splits; the broken file's folder is removed again.
    SplitPDFImp worker;
    worker.setSplitMethod(3);
    Run(worker);
    EXPECT_EQ(items[0]->stateIndex(), kStateDone);
    EXPECT_EQ(items[1]->stateIndex(), kStateFailed);
    EXPECT_EQ(FolderEntries(out.path()), (std::vector<std::string>{"one-splitted"}));
  }
}

TEST_F(AssemblyWorkersTest, ExtractImagesIntoNewFolders) {
  brisktest::PdfFixture pdf;
  std::vector<uint8_t> px(10 * 10 * 3, 200);
  pdf.image("Im1", 10, 10, px).page("q 10 0 0 10 72 600 cm /Im1 Do Q");
  const fs::path a = src / "a.pdf", same = src / "other" / "a.pdf", locked = src / "locked.pdf";
  ASSERT_TRUE(pdf.save(a));
  ASSERT_TRUE(pdf.save(same));
  pdf.encrypt("user", "owner");
  ASSERT_TRUE(pdf.save(locked));
  std::ofstream(src / "broken.pdf") << "%PDF-1.4 nothing";
  Add(a);
  Add(same);
  Add(locked, true);  // skipped: no password, no folder
  Add(locked, true, "user");
  Add(src / "broken.pdf");
  ExtractImagesImp worker;
  Run(worker);
  EXPECT_EQ(items[0]->destFilePathName(), (out / "a").string());
  EXPECT_EQ(items[0]->destFileName(), "a");
  EXPECT_EQ(items[1]->destFilePathName(), (out / "a(1)").string());
  EXPECT_EQ(items[2]->stateIndex(), kStateSkipped);
  EXPECT_EQ(items[3]->stateIndex(), kStateDone);
  EXPECT_EQ(items[4]->stateIndex(), kStateFailed);
  EXPECT_EQ(FolderEntries(out.path()), (std::vector<std::string>{"a", "a(1)", "locked"}));
  EXPECT_EQ(FolderEntries(out / "a"), (std::vector<std::string>{"image-1-1.png"}));
  EXPECT_EQ(FolderEntries(out / "locked").size(), 1u);
}

TEST_F(AssemblyWorkersTest, ImageConverterNamesAndStates) {
  const fs::path png = src / "photo.png";
  ASSERT_TRUE(WriteImageFile(png.string(), TwoColourImage(20, 10), kImagePng, 100));
  std::ofstream(src / "bad.png") << "nope";
  std::ofstream(out / "photo.jpg") << "taken";
  std::ofstream(out / "photo(1).jpg") << "taken";
  Add(png);
  Add(src / "bad.png");
  Add(png, true);  // images have no passwords: the encrypted flag plays no part
  ImageConverterImp worker;
  worker.setImageType("jpg");
  worker.setQuality(80);
  Run(worker);
  EXPECT_EQ(items[0]->destFilePathName(), (out / "photo(2).jpg").string());
  EXPECT_EQ(items[1]->stateIndex(), kStateFailed);
  EXPECT_EQ(items[2]->destFilePathName(), (out / "photo(3).jpg").string());
  EXPECT_EQ(brisktest::ReadFileBytes(out / "photo(2).jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_FALSE(fs::exists(out / "bad.jpg"));
}

TEST_F(AssemblyWorkersTest, CombineMergesInListOrder) {
  std::vector<std::string> files;
  for (int i = 1; i <= 3; ++i) {
    const fs::path p = src / ("f" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(WriteMarkerPdf(p, i, "F" + std::to_string(i) + "P"));
    files.push_back(p.string());
  }
  std::reverse(files.begin(), files.end());
  const fs::path merged = out / "Merged File.pdf";
  Recorder recorder;
  {
    CombinePDFImp worker;
    worker.setDelegateObj(&recorder);
    worker.setOutputFilePath(merged.string());
    worker.setFiles(files);
    RunToEnd(worker);
  }
  const std::vector<std::pair<unsigned, int>> expected = {{0, 30}, {0, 60}, {0, 90}, {0, 101}};
  EXPECT_EQ(recorder.messages, expected);
  ASSERT_TRUE(QpdfCheck(merged));
  EXPECT_EQ(PdfInfoPages(merged), 6);
  EXPECT_EQ(PageMarkers(merged, "F3P"), (std::vector<int>{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(PageMarkers(merged, "F1P"), (std::vector<int>{0, 0, 0, 0, 0, 1}));

  // A file that cannot be merged fails the job: nothing is written.
  std::ofstream(src / "broken.pdf") << "%PDF-1.4 nothing";
  Recorder failed;
  const fs::path second = out / "second.pdf";
  {
    CombinePDFImp worker;
    worker.setDelegateObj(&failed);
    worker.setOutputFilePath(second.string());
    worker.setFiles({files[0], (src / "broken.pdf").string(), files[1]});
    RunToEnd(worker);
  }
  EXPECT_EQ(failed.messages, (std::vector<std::pair<unsigned, int>>{{0, 30}, {0, kProgressToolFailed}}));
  EXPECT_FALSE(fs::exists(second));
}

TEST(OutputNameTest, RememberedBaseAndCounter) {
  brisktest::TempDir out;
  std::string base = "Merged File", shown;
  EXPECT_EQ(MakeNamedOutputPath(out.str(), "Merged File", base, shown), (out / "Merged File.pdf").string());
  EXPECT_EQ(shown, "Merged File");
  std::ofstream(out / "Merged File.pdf") << "x";
  std::ofstream(out / "Merged File(1).pdf") << "x";
  EXPECT_EQ(MakeNamedOutputPath(out.str(), "Merged File", base, shown), (out / "Merged File(2).pdf").string());
  EXPECT_EQ(shown, "Merged File(2)");
  // The field now shows "Merged File(2)": the counter is not appended again.
  std::ofstream(out / "Merged File(2).pdf") << "x";
  EXPECT_EQ(MakeNamedOutputPath(out.str(), "Merged File(2)", base, shown), (out / "Merged File(3).pdf").string());
  EXPECT_EQ(base, "Merged File");
  // Other text becomes the new base.
  EXPECT_EQ(MakeNamedOutputPath(out.str(), "Merged File 2", base, shown), (out / "Merged File 2.pdf").string());
  EXPECT_EQ(base, "Merged File 2");
  EXPECT_EQ(MakeNamedOutputPath(out.str(), "Merged File 2(x)", base, shown), (out / "Merged File 2(x).pdf").string());
  // Names that would leave the output folder, or name nothing, are refused.
  for (const char* bad : {"", ".", "..", "../up", "a/b"}) {
    EXPECT_FALSE(IsValidOutputName(bad)) << bad;
    EXPECT_EQ(MakeNamedOutputPath(out.str(), bad, base, shown), "") << bad;
  }
}

}  // namespace
