// The tools' outputs: simultaneous jobs on one name each get their own output, files without a
// readable page fail in every tool with their reason, written PDFs are checked before done
// (compress keeps every page), failure reasons say what failed, modes stay within 0644/0755
// whatever the umask, and names that are not UTF-8 fail at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "tests/Common/FileTestUtil.h"

namespace fs = std::filesystem;
using tooltest::Job;
using tooltest::RunToEnd;

namespace {

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

mode_t Mode(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const char kZeroPagePdf[] =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
    "endobj\ntrailer\n<< /Root 1 0 R /Size 3 >>\n%%EOF\n";
const char kNoRootPdf[] =
    "%PDF-1.4\n1 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\ntrailer\n<< /Size 2 >>\n%%EOF\n";

// One worker of every per-item PDF tool, set up as its screen would.
std::vector<std::pair<std::string, std::function<std::unique_ptr<CFileToolWorker>()>>> PdfTools() {
  return {
      {"rotate", [] { return std::make_unique<RotatePDFImp>(); }},
      {"encrypt",
       [] {
         auto w = std::make_unique<EncryptPDFImp>();
         w->setUserPassword("secret");
         return w;
       }},
      {"compress", [] { return std::make_unique<CompressPDFImp>(); }},
      {"watermark",
       [] {
         auto w = std::make_unique<PDFWatermarkImp>();
         w->setWatermarkText("DRAFT");
         EXPECT_TRUE(w->createData());
         return w;
       }},
      {"page numbers", [] { return std::make_unique<PDFPageNumberImp>(); }},
      {"unlock", [] { return std::make_unique<UnlockPDFImp>(); }},
      {"split",
       [] {
         auto w = std::make_unique<SplitPDFImp>();
         w->setSplitMethod(kSplitOddPages);
         return w;
       }},
      {"split every page",
       [] {
         auto w = std::make_unique<SplitPDFImp>();
         w->setSplitMethod(kSplitEveryPage);
         return w;
       }},
      {"extract images", [] { return std::make_unique<ExtractImagesImp>(); }},
  };
}

// A one-page PDF whose page refers to a dictionary nested 200,000 levels deep; it opens and shows
// its text. Written without a cross-reference table (MuPDF finds the objects).
std::string DeepNestingPdf() {
  constexpr int kDepth = 200000;
  std::string deep;
  deep.reserve(kDepth * 8);
  for (int i = 0; i < kDepth; ++i) deep += "<</A ";
  for (int i = 0; i < kDepth; ++i) deep += ">>";
  const std::string content = "BT /F1 24 Tf 72 700 Td (Deep page) Tj ET";
  return "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
         "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
         "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
         "/Contents 4 0 R /Deep 6 0 R >>\nendobj\n"
         "4 0 obj\n<< /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream\nendobj\n"
         "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
         "6 0 obj\n" + deep + "\nendobj\n"
         "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

}  // namespace

TEST(ToolOutputs, SimultaneousJobsOnOneFileEachGetTheirOwnOutput) {
  for (const bool rotate : {true, false}) {
    brisktest::TempDir dir;
    ASSERT_TRUE(tooltest::MarkedPdf(dir / "a.pdf", 2));
    const fs::path out = dir / "out";
    fs::create_directory(out);
    constexpr int kJobs = 4;
    std::vector<Job> jobs(kJobs);
    std::vector<std::unique_ptr<CFileToolWorker>> workers;
    for (int i = 0; i < kJobs; ++i) {
      jobs[i].Add(dir / "a.pdf");
      if (rotate)
        workers.push_back(std::make_unique<RotatePDFImp>());
      else
        workers.push_back(std::make_unique<UnlockPDFImp>());
      workers.back()->setDelegateObj(&jobs[i]);
      workers.back()->setOutputFolder(out.string());
    }
    for (auto& w : workers) w->start();
    for (auto& w : workers)
      while (w->isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto& w : workers) w->stop();
    std::set<std::string> outputs;
    for (Job& j : jobs) {
      ASSERT_EQ(j.items[0]->stateIndex(), kStateDone) << j.items[0]->failReason();
      outputs.insert(fs::path(j.items[0]->destFilePathName()).filename().string());
      EXPECT_EQ(tooltest::PdfInfoField(j.items[0]->destFilePathName(), "Pages"), "2");
    }
    const std::set<std::string> expected =
        rotate ? std::set<std::string>{"a-rotated.pdf", "a-rotated.pdf(1).pdf", "a-rotated.pdf(2).pdf",
                                       "a-rotated.pdf(3).pdf"}
               : std::set<std::string>{"a-unlocked.pdf", "a-unlocked(1).pdf", "a-unlocked(2).pdf",
                                       "a-unlocked(3).pdf"};
    EXPECT_EQ(outputs, expected);
    EXPECT_EQ(Names(out).size(), static_cast<size_t>(kJobs)) << "nothing else is left";
  }
}

TEST(ToolOutputs, FilesWithoutAReadablePageFailInEveryTool) {
  brisktest::TempDir dir;
  Write(dir / "zero.pdf", kZeroPagePdf);
  Write(dir / "noroot.pdf", kNoRootPdf);
  for (auto& [name, make] : PdfTools()) {
    const fs::path out = dir / ("out-" + name);
    fs::create_directory(out);
    Job job;
    PDFFileInfo* zero = job.Add(dir / "zero.pdf");
    PDFFileInfo* noRoot = job.Add(dir / "noroot.pdf");
    auto worker = make();
    job.RunWith(*worker, out.string());
    for (PDFFileInfo* item : {zero, noRoot}) {
      EXPECT_EQ(item->stateIndex(), kStateFailed) << name << " " << item->fileName();
      EXPECT_TRUE(Contains(item->failReason(), "page") || Contains(item->failReason(), "cannot be read"))
          << name << ": " << item->failReason();
    }
    EXPECT_TRUE(Names(out).empty()) << name;
  }
}

TEST(ToolOutputs, CompressKeepsThePageOfADeeplyNestedFile) {
  brisktest::TempDir dir;
  Write(dir / "deep.pdf", DeepNestingPdf());
  ASSERT_EQ(CountPdfPages((dir / "deep.pdf").string(), ""), 1);
  Job job;
  PDFFileInfo* item = job.Add(dir / "deep.pdf");
  CompressPDFImp worker;
  job.RunWith(worker, dir.str());
  if (item->stateIndex() == kStateDone) {
    // Done only with the page kept: it reads back with its text.
    EXPECT_EQ(tooltest::PdfInfoField(item->destFilePathName(), "Pages"), "1");
    EXPECT_EQ(CountPdfPages(item->destFilePathName(), ""), 1);
    EXPECT_TRUE(Contains(tooltest::PdfText(item->destFilePathName()), "Deep page"));
  } else {
    // A result that cannot be made smaller fails with its reason, never with a lost page.
    EXPECT_FALSE(Contains(item->failReason(), "instead of")) << item->failReason();
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"deep.pdf"}));
  }
}

TEST(ToolOutputs, FailureReasonsSayWhatFailed) {
  brisktest::TempDir dir;
  ASSERT_TRUE(tooltest::MarkedPdf(dir / "locked.pdf", 2, 0, "right", "owner"));
  ASSERT_TRUE(tooltest::MarkedPdf(dir / "one.pdf", 1));
  Write(dir / "broken.png", "\x89PNG\r\n\x1a\nthis is not an image");
  Write(dir / "text.jpg", "plain text under an image name");
  const fs::path out = dir / "out";
  fs::create_directory(out);

  Job unlock;
  PDFFileInfo* wrong = unlock.Add(dir / "locked.pdf", "wrong");
  UnlockPDFImp unlocker;
  unlock.RunWith(unlocker, out.string());
  EXPECT_EQ(wrong->stateIndex(), kStateFailed);
  EXPECT_TRUE(Contains(wrong->failReason(), "password")) << wrong->failReason();

  Job split;
  PDFFileInfo* even = split.Add(dir / "one.pdf");
  SplitPDFImp splitter;
  splitter.setSplitMethod(kSplitEvenPages);
  split.RunWith(splitter, out.string());
  EXPECT_EQ(even->stateIndex(), kStateFailed);
  EXPECT_TRUE(Contains(even->failReason(), "no such pages")) << even->failReason();

  for (const std::string& type : {std::string("jpg"), std::string("png")}) {
    Job convert;
    PDFFileInfo* broken = convert.Add(dir / "broken.png");
    PDFFileInfo* text = convert.Add(dir / "text.jpg");
    ImageConverterImp converter;
    converter.setImageType(type);
    converter.setQuality(100);  // a JPEG asked for as JPEG at 100 would be copied
    convert.RunWith(converter, out.string());
    for (PDFFileInfo* item : {broken, text}) {
      EXPECT_EQ(item->stateIndex(), kStateFailed) << type << " " << item->fileName();
      EXPECT_TRUE(Contains(item->failReason(), "cannot be decoded")) << item->failReason();
    }
  }

  Job ro;
  PDFFileInfo* item = ro.Add(dir / "one.pdf");
  RotatePDFImp rotate;
  ro.RunWith(rotate, "/proc");
  EXPECT_EQ(item->stateIndex(), kStateFailed);
  EXPECT_TRUE(Contains(item->failReason(), "not writable")) << item->failReason();
  EXPECT_TRUE(Names(out).empty());
}

TEST(ToolOutputs, ModesUnderUmaskZeroAndNamesThatAreNotUtf8) {
  brisktest::TempDir dir;
  ASSERT_TRUE(tooltest::MarkedPdf(dir / "m.pdf", 3));
  const std::string badName = "bad\xFF\xFE.pdf";
  ASSERT_TRUE(tooltest::MarkedPdf(dir / badName, 1));
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const mode_t old = ::umask(0);
  for (auto& [name, make] : PdfTools()) {
    if (name == "extract images") continue;  // the marked PDF has no images
    Job job;
    PDFFileInfo* item = job.Add(dir / "m.pdf");
    PDFFileInfo* bad = job.Add(dir / badName);
    auto worker = make();
    job.RunWith(*worker, out.string());
    ASSERT_EQ(item->stateIndex(), kStateDone) << name << ": " << item->failReason();
    const fs::path result = item->destFilePathName();
    if (fs::is_directory(result)) {
      EXPECT_EQ(Mode(result), 0755u) << name;
      for (const auto& e : fs::directory_iterator(result)) EXPECT_EQ(Mode(e.path()), 0644u) << name << e.path();
    } else {
      EXPECT_EQ(Mode(result), 0644u) << name;
    }
    EXPECT_EQ(bad->stateIndex(), kStateFailed) << name;
    EXPECT_TRUE(Contains(bad->failReason(), "UTF-8")) << name << ": " << bad->failReason();
  }
  ::umask(old);
  for (const std::string& n : Names(out)) EXPECT_NE(n.rfind(".brisk-", 0), 0u) << n;
}

// A picture of noise, alone and on a page (with a second page of text) in `dir`: no tool's output
// of them fits in 64 KB.
void WriteNoiseInputs(const fs::path& dir) {
  CRgbImage noise;
  noise.m_nWidth = noise.m_nHeight = 200;
  const std::string bytes = brisktest::RandomBytes(200 * 200 * 3, 11);
  noise.m_vecPixels.assign(bytes.begin(), bytes.end());
  ASSERT_TRUE(WriteImageFile((dir / "noise.png").string(), noise, kImagePng, 100));
  brisktest::PdfFixture pdf;
  pdf.image("Im0", 200, 200, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  pdf.page("q 200 0 0 200 72 400 cm /Im0 Do Q BT /F1 12 Tf 72 380 Td (Noise page) Tj ET");
  pdf.page("BT /F1 12 Tf 72 380 Td (Second page) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "noise.pdf"));
}

// A delegate that calls `onStart` at a job's first progress message (per-item jobs: an item begun;
// single-output jobs: the first input added), on the job's thread.
struct StartHook : IToolWorkerDelegate {
  std::function<void()> onStart;
  bool called = false;
  std::vector<PDFFileInfo*> files;
  std::vector<PDFFileInfo*> getFileList() override { return files; }
  void updateProgress(const CProgressMessage&) override {
    if (!called && onStart) onStart();
    called = true;
  }
};

// The tools RunEveryTool runs, in its order.
std::vector<std::string> EveryToolName() {
  std::vector<std::string> names;
  for (const auto& tool : PdfTools()) names.push_back(tool.first);
  for (const char* tool : {"image converter", "combine", "rearrange", "images to PDF"}) names.emplace_back(tool);
  return names;
}

// Runs every tool (or only the one named `only`) once on the inputs of WriteNoiseInputs in `dir`,
// writing into `out`, and hands `check` each tool's name and failure reason ("done" when it did
// not fail). `onStart` (may be empty) is called at each job's first progress message.
void RunEveryTool(const fs::path& dir, const fs::path& out,
                  const std::function<void(const std::string& tool, const std::string& reason)>& check,
                  const std::function<void()>& onStart = {}, const std::string& only = std::string()) {
  auto wanted = [&](const std::string& tool) { return only.empty() || tool == only; };
  auto perItem = [&](const std::string& tool, CFileToolWorker& worker, const fs::path& file) {
    Job job;
    PDFFileInfo* item = job.Add(file);
    StartHook hook;
    hook.onStart = onStart;
    hook.files = job.getFileList();
    worker.setDelegateObj(&hook);
    worker.setOutputFolder(out.string());
    RunToEnd(worker);
    check(tool, item->stateIndex() == kStateFailed ? item->failReason() : "done");
  };
  auto single = [&](const std::string& tool, CSingleOutputToolWorker& worker) {
    StartHook hook;
    hook.onStart = onStart;
    worker.setDelegateObj(&hook);
    RunToEnd(worker);
    check(tool, worker.failReason().empty() ? "done" : worker.failReason());
  };
  for (const auto& [tool, make] : PdfTools()) {
    if (!wanted(tool)) continue;
    std::unique_ptr<CFileToolWorker> worker = make();
    perItem(tool, *worker, dir / "noise.pdf");
  }
  if (wanted("image converter")) {
    ImageConverterImp convert;
    convert.setImageType("png");
    perItem("image converter", convert, dir / "noise.png");
  }
  if (wanted("combine")) {
    CombinePDFImp combine;
    combine.setFiles({(dir / "noise.pdf").string(), (dir / "noise.pdf").string()});
    combine.setOutputFilePath((out / "Merged File.pdf").string());
    single("combine", combine);
  }
  if (wanted("rearrange")) {
    RearrangePDFImp rearrange;
    rearrange.setSourceFilePath((dir / "noise.pdf").string());
    rearrange.setOutputFilePath((out / "noise-rearranged.pdf").string());
    rearrange.setPages({{2, 0}, {1, 90}});
    single("rearrange", rearrange);
  }
  if (wanted("images to PDF")) {
    ImageToPDFImp images;
    images.setImages({{(dir / "noise.png").string(), 0}});
    images.setOutputFilePath((out / "images-to-pdf.pdf").string());
    single("images to PDF", images);
  }
}

// Files of the process cannot grow beyond 16 KB (ulimit -f), as the tools and the application set
// it up (CatchFileSizeLimit): a write past the limit fails instead of ending the process, and every
// tool fails with the size reason and leaves nothing in the output folder.
TEST(ToolOutputs, AFileSizeLimitIsNamedAsTheReason) {
  brisktest::TempDir dir;
  WriteNoiseInputs(dir.path());
  const fs::path out = dir / "out";
  fs::create_directory(out);

  const int outcome = brisktest::RunWithFileSizeLimit(16 * 1024, [&] {
    CatchFileSizeLimit();
    int wrong = 0;
    RunEveryTool(dir.path(), out, [&](const std::string& tool, const std::string& reason) {
      if (reason == kFileTooLargeReason && fs::is_empty(out)) return;
      std::fprintf(stderr, "%s: \"%s\", %s\n", tool.c_str(), reason.c_str(),
                   fs::is_empty(out) ? "nothing left" : "files left");
      ++wrong;
    });
    return wrong == 0;
  });
  EXPECT_EQ(outcome, 1) << "see the tools above";
}

// The output folder is a file system of 8 KB (a tmpfs in a private mount namespace; skipped where
// that is not permitted): every tool fails with the reason that the output folder is full, naming
// it, and leaves nothing there.
TEST(ToolFailureReasons, AFullOutputFolderIsNamedAsTheReason) {
  brisktest::TempDir dir;
  WriteNoiseInputs(dir.path());
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const int outcome = brisktest::RunWithSmallFolder(out, "size=8k", [&] {
    int wrong = 0;
    RunEveryTool(dir.path(), out, [&](const std::string& tool, const std::string& reason) {
      if (reason == OutputFolderFullReason(out.string()) && fs::is_empty(out)) return;
      std::fprintf(stderr, "%s: \"%s\", %s\n", tool.c_str(), reason.c_str(),
                   fs::is_empty(out) ? "nothing left" : "files left");
      ++wrong;
    });
    return wrong == 0;
  });
  if (outcome == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(outcome, 1) << "see the tools above";
}

// The output folder has room for one file or folder (a tmpfs in a private mount namespace): a
// split into one file per page and an image extraction, which write into a hidden folder of their
// own there, fail naming the folder the user will see, never the hidden one.
TEST(ToolFailureReasons, TheHiddenFolderOfAToolIsNeverNamed) {
  brisktest::TempDir dir;
  WriteNoiseInputs(dir.path());
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const int outcome = brisktest::RunWithSmallFolder(out, "nr_inodes=2", [&] {
    const std::pair<const char*, fs::path> cases[] = {{"split every page", out / "noise-splitted"},
                                                      {"extract images", out / "noise"}};
    int wrong = 0;
    for (const auto& [tool, shown] : cases) {
      RunEveryTool(dir.path(), out, [&](const std::string&, const std::string& reason) {
        if (reason == "the output could not be written in " + shown.string() && fs::is_empty(out)) return;
        std::fprintf(stderr, "%s: \"%s\"\n", tool, reason.c_str());
        ++wrong;
      }, {}, tool);
    }
    return wrong == 0;
  });
  if (outcome == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(outcome, 1) << "see the tools above";
}

// A signal ends the program while each tool is under way (after its output folder was checked; the
// clean-up has removed the work folder): whatever the interrupted step made of it, the tool fails
// with the reason that the program is closing, and the process still ends by the signal.
TEST(ToolFailureReasons, TheProgramClosingIsNamedAsTheReason) {
  brisktest::TempDir dir;
  WriteNoiseInputs(dir.path());
  const fs::path out = dir / "out";
  fs::create_directory(out);
  for (const std::string& tool : EveryToolName()) {
    bool ended = false;
    const std::string reason = brisktest::ReasonWhenClosingMidway(
        [&](const std::function<void()>& beginClosing) {
          std::string said = "not run";
          RunEveryTool(dir.path(), out, [&](const std::string&, const std::string& r) { said = r; }, beginClosing, tool);
          return said;
        },
        &ended);
    EXPECT_EQ(reason, kClosingDownReason) << tool;
    EXPECT_TRUE(ended) << tool << ": the process ends by the signal";
    EXPECT_TRUE(fs::is_empty(out)) << tool;
  }
}
