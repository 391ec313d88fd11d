// The tools' outputs: simultaneous jobs on one name each get their own output, files without a
// readable page fail in every tool with their reason, written PDFs are checked before done
// (compress keeps every page), failure reasons say what failed, modes stay within 0644/0755
// whatever the umask, names that are not UTF-8 fail at once, and what each tool did to a file whose
// cross-reference table MuPDF rebuilds as it reads it is in what the tool writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/ImageFiles.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/PdfWriter.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "tests/Common/FileTestUtil.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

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

std::atomic<int> g_writeBlocks{0};
void CountWriteBlock(const std::atomic<bool>*) { ++g_writeBlocks; }

// A page tree that lists one page object 2,000 times: the tools that edit pages in place refuse it
// as damaged as they open it, before any edit and without writing a byte (they used to edit that
// one object once for each listing, which took hours for 100,000 listings, and refuse the written
// file), unlock refuses the copy it writes; split copies each listing as a page of its own, which
// gives sound files.
TEST(ToolOutputs, APageTreeListingOnePageManyTimesIsRefusedBeforeAnyEdit) {
  brisktest::TempDir dir;
  std::string kids;
  for (int i = 0; i < 2000; ++i) kids += "3 0 R ";
  ASSERT_TRUE(tooltest::RawPdf(dir / "listed.pdf",
                               {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count 2000 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >> "
                                "/Contents 4 0 R >>",
                                tooltest::RawStream("BT /F1 24 Tf 20 100 Td (Listed) Tj ET"),
                                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  for (auto& [name, make] : PdfTools()) {
    SCOPED_TRACE(name);
    const fs::path out = dir / ("out-" + name);
    fs::create_directory(out);
    Job job;
    PDFFileInfo* item = job.Add(dir / "listed.pdf");
    auto worker = make();
    g_writeBlocks = 0;
    SetPdfWriteObserver(CountWriteBlock);
    job.RunWith(*worker, out.string());
    SetPdfWriteObserver(nullptr);
    if (name == "extract images") {
      EXPECT_EQ(item->stateIndex(), kStateFailed);  // the page has no image
    } else if (name.rfind("split", 0) == 0) {
      ASSERT_EQ(item->stateIndex(), kStateDone) << item->failReason();
      std::vector<fs::path> written;
      for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) written.push_back(e.path());
      ASSERT_FALSE(written.empty());
      int status = -1;
      const std::string check = tooltest::RunShell("qpdf --check " + tooltest::Quote(written.front().string()) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << check;
    } else {
      EXPECT_EQ(item->stateIndex(), kStateFailed);
      EXPECT_EQ(item->failReason(), "the file is damaged: page 2 is the object of page 1 again");
      // Unlock writes the file as it is and refuses what it wrote; it edits nothing first.
      if (name != "unlock") {
        EXPECT_EQ(g_writeBlocks.load(), 0);
      }
      EXPECT_TRUE(Names(out).empty());
    }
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

// ---- Files MuPDF rebuilds as it reads them ----

namespace {

// How the object of RepairedOnReadingPdf misses its place.
enum class Misplaced { Keyword, Number, Offset };

// A three-page PDF (page k shows "Page k", page 1 also a 100 x 100 photo) with one object that only
// the catalogue refers to and that does not begin where the cross-reference table says: its
// "obj" keyword is broken, it bears another number, or the table points at the end of the object
// before it.
// MuPDF rebuilds the table when it first reads that object, which here only writing the whole file
// does. `user` encrypts the file with that open password.
bool RepairedOnReadingPdf(const fs::path& path, Misplaced how, const std::string& user = "") {
  std::vector<uint8_t> rgb(100 * 100 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 % 251);
  brisktest::PdfFixture pdf;
  pdf.image("Im0", 100, 100, rgb);
  for (int k = 1; k <= 3; ++k)
    pdf.page(std::string(k == 1 ? "q 100 0 0 100 72 400 cm /Im0 Do Q " : "") + "BT /F1 24 Tf 72 700 Td (Page " +
             std::to_string(k) + ") Tj ET");
  int stray = 0;
  pdf.onPage([&stray](fz_context* ctx, pdf_document* doc, pdf_obj*, int index) {
    if (index != 0) return;
    pdf_obj* obj = pdf_add_new_dict(ctx, doc, 1);
    stray = pdf_to_num(ctx, obj);
    pdf_dict_puts(ctx, obj, "Stray", PDF_TRUE);
    pdf_dict_puts_drop(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), "Stray", obj);
  });
  if (!user.empty()) pdf.encrypt(user, user + "-owner");
  if (!pdf.save(path) || stray <= 0) return false;
  std::string bytes = brisktest::ReadFileBytes(path);
  const std::string number = std::to_string(stray);
  const size_t header = bytes.find("\n" + number + " 0 obj");
  if (header == std::string::npos) return false;
  if (how == Misplaced::Keyword) {
    bytes[header + number.size() + 4] = 'x';
  } else if (how == Misplaced::Number) {
    const std::string other(number.size(), number[0] == '9' ? '8' : '9');
    bytes.replace(header + 1, number.size(), other);
  } else {
    // The table's entry of the object: 20 bytes each from object 0 on, after "xref\n0 <size>\n".
    const size_t xref = bytes.rfind("\nxref\n");
    const size_t first = xref == std::string::npos ? xref : bytes.find('\n', xref + 6);
    if (first == std::string::npos) return false;
    const size_t entry = first + 1 + 20 * static_cast<size_t>(stray);
    if (entry + 20 > bytes.size() || bytes.compare(entry + 10, 9, " 00000 n ") != 0) return false;
    char early[11];
    std::snprintf(early, sizeof early, "%010zu", header - 7);  // "endobj\n\n<num> 0 obj"
    if (bytes.compare(header - 7, 7, "endobj\n") != 0) return false;
    bytes.replace(entry, 10, early);
  }
  brisktest::PutFile(path, bytes);
  return true;
}

// The rotation of every page of `pdf`, from pdfinfo.
std::vector<int> PageRotations(const fs::path& pdf) {
  std::istringstream lines(tooltest::RunShell("pdfinfo -f 1 -l 99 " + tooltest::Quote(pdf.string())));
  std::vector<int> rotations;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(" rot:");
    if (line.rfind("Page ", 0) == 0 && at != std::string::npos) rotations.push_back(std::atoi(line.c_str() + at + 5));
  }
  return rotations;
}

// The text of each page of `pdf`, from pdftotext.
std::vector<std::string> PageTexts(const fs::path& pdf, int pages, const std::string& password = "") {
  std::vector<std::string> texts;
  for (int p = 1; p <= pages; ++p) texts.push_back(tooltest::PdfText(pdf, p, password));
  return texts;
}

// Whether each page's text holds its entry of `parts` (as many pages as parts).
void ExpectPagesHold(const fs::path& pdf, const std::vector<std::string>& parts, const std::string& what,
                     const std::string& password = "") {
  EXPECT_EQ(tooltest::PdfInfoField(pdf, "Pages", password), std::to_string(parts.size())) << what;
  const std::vector<std::string> texts = PageTexts(pdf, static_cast<int>(parts.size()), password);
  for (size_t p = 0; p < parts.size(); ++p)
    EXPECT_TRUE(Contains(texts[p], parts[p])) << what << ": page " << p + 1 << " lacks " << parts[p] << ":\n"
                                              << texts[p];
}

// Runs a per-item tool over `source` into `out`; the output of the done item ("" when it failed).
std::string RunItem(CFileToolWorker& worker, const fs::path& source, const fs::path& out,
                    const std::string& password = "") {
  Job job;
  PDFFileInfo* item = job.Add(source, password);
  job.RunWith(worker, out.string());
  EXPECT_EQ(item->stateIndex(), kStateDone) << item->failReason();
  return item->stateIndex() == kStateDone ? item->destFilePathName() : std::string();
}

}  // namespace

// Every tool on a file that MuPDF rebuilds once it reads an object no page uses: what the tool did
// - turned pages, the new order, the encryption, the re-encoded photo, the watermark, the numbers,
// the copied pages, the removed password, the extracted photo - is in what it writes, with the
// Creator it sets. Rebuilding the table only while the edited document is written went back to the
// objects as the file stores them, and the output passed its check without the edits.
TEST(ToolOutputs, AFileMuPdfRebuildsOnReadingKeepsWhatEachToolDid) {
  brisktest::TempDir dir;
  const fs::path plain = dir / "repaired.pdf", locked = dir / "locked.pdf";
  ASSERT_TRUE(RepairedOnReadingPdf(plain, Misplaced::Keyword));
  ASSERT_TRUE(RepairedOnReadingPdf(locked, Misplaced::Keyword, "pw"));
  const std::vector<std::string> pages = {"Page 1", "Page 2", "Page 3"};
  struct Row {
    std::string tool;
    // Runs the tool into the folder; its output ("" when it failed).
    std::function<std::string(const fs::path& out)> run;
    std::function<void(const fs::path& output)> check;
    std::string outputPassword = "";  // what opens the output
  };
  const auto creator = [](const fs::path& output, const std::string& password = "") {
    EXPECT_EQ(tooltest::PdfInfoField(output, "Creator", password), "BriskPDF 2.1.0") << output;
  };
  const std::vector<Row> rows = {
      {"rotate",
       [&](const fs::path& out) {
         RotatePDFImp worker;
         worker.setRotateAngle(90);
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         EXPECT_EQ(PageRotations(output), (std::vector<int>{90, 90, 90}));
         ExpectPagesHold(output, pages, "rotate");
         creator(output);
       }},
      {"rearrange",
       [&](const fs::path& out) {
         tooltest::Job progress;
         RearrangePDFImp worker;
         worker.setDelegateObj(&progress);
         worker.setSourceFilePath(plain.string());
         worker.setOutputFilePath((out / "rearranged.pdf").string());
         worker.setPages({{3, 90}, {1, 0}});
         RunToEnd(worker);
         EXPECT_EQ(progress.messages.back().second, 101) << worker.failReason();
         return progress.messages.back().second == 101 ? (out / "rearranged.pdf").string() : std::string();
       },
       [&](const fs::path& output) {
         EXPECT_EQ(PageRotations(output), (std::vector<int>{90, 0}));
         ExpectPagesHold(output, {"Page 3", "Page 1"}, "rearrange");
         creator(output);
       }},
      {"encrypt",
       [&](const fs::path& out) {
         EncryptPDFImp worker;
         worker.setUserPassword("secret");
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         const std::string shown =
             tooltest::RunShell("qpdf --show-encryption --password=secret " + tooltest::Quote(output.string()));
         EXPECT_TRUE(Contains(shown, "R = 6")) << shown;
         EXPECT_TRUE(Contains(shown, "User password = secret")) << shown;
         ExpectPagesHold(output, pages, "encrypt", "secret");
         creator(output, "secret");
       },
       "secret"},
      {"compress",
       [&](const fs::path& out) {
         CompressPDFImp worker;
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         const std::string images = tooltest::RunShell("pdfimages -list " + tooltest::Quote(output.string()));
         EXPECT_TRUE(Contains(images, " jpeg ")) << images;
         ExpectPagesHold(output, pages, "compress");
         creator(output);
       }},
      {"watermark",
       [&](const fs::path& out) {
         PDFWatermarkImp worker;
         worker.setWatermarkText("DRAFT");
         worker.setRealRotation(0);
         EXPECT_TRUE(worker.createData());
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         ExpectPagesHold(output, pages, "watermark");
         ExpectPagesHold(output, {"DRAFT", "DRAFT", "DRAFT"}, "watermark");
         creator(output);
       }},
      {"page numbers",
       [&](const fs::path& out) {
         PDFPageNumberImp worker;
         worker.setFirstPageNumber(7);
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         ExpectPagesHold(output, pages, "page numbers");
         ExpectPagesHold(output, {"7", "8", "9"}, "page numbers");
         creator(output);
       }},
      {"combine",
       [&](const fs::path& out) {
         tooltest::Job progress;
         CombinePDFImp worker;
         worker.setDelegateObj(&progress);
         worker.setOutputFilePath((out / "merged.pdf").string());
         worker.setFiles({plain.string(), plain.string()});
         RunToEnd(worker);
         EXPECT_EQ(progress.messages.back().second, 101);
         return progress.messages.back().second == 101 ? (out / "merged.pdf").string() : std::string();
       },
       [&](const fs::path& output) {
         ExpectPagesHold(output, {"Page 1", "Page 2", "Page 3", "Page 1", "Page 2", "Page 3"}, "combine");
         creator(output);
       }},
      {"split",
       [&](const fs::path& out) {
         SplitPDFImp worker;
         worker.setSplitMethod(kSplitOddPages);
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         ExpectPagesHold(output, {"Page 1", "Page 3"}, "split");
         creator(output);
       }},
      {"unlock",
       [&](const fs::path& out) {
         UnlockPDFImp worker;
         return RunItem(worker, locked, out, "pw");
       },
       [&](const fs::path& output) {
         const std::string shown = tooltest::RunShell("qpdf --show-encryption " + tooltest::Quote(output.string()));
         EXPECT_TRUE(Contains(shown, "File is not encrypted")) << shown;
         ExpectPagesHold(output, pages, "unlock");
       }},
      {"extract images",
       [&](const fs::path& out) {
         ExtractImagesImp worker;
         return RunItem(worker, plain, out);
       },
       [&](const fs::path& output) {
         EXPECT_EQ(Names(output), (std::vector<std::string>{"image-1-1.png"}));
         CDecodedImage image;
         ASSERT_TRUE(LoadImageFile((output / "image-1-1.png").string(), image));
         EXPECT_EQ(image.m_image.m_nWidth, 100);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    const fs::path out = dir / ("out-" + row.tool);
    fs::create_directory(out);
    const std::string output = row.run(out);
    if (output.empty()) continue;
    if (fs::is_regular_file(output)) {
      EXPECT_TRUE(tooltest::QpdfCheck(output, row.outputPassword));
    }
    row.check(output);
  }
}

// The object that makes MuPDF rebuild the table, misplaced each way, in the rotate tool: every page
// is turned.
TEST(ToolOutputs, EveryWayAnObjectMissesItsPlaceIsRebuiltBeforeTheEdits) {
  brisktest::TempDir dir;
  for (const auto& [how, name] : std::vector<std::pair<Misplaced, std::string>>{
           {Misplaced::Keyword, "keyword"}, {Misplaced::Number, "number"}, {Misplaced::Offset, "offset"}}) {
    SCOPED_TRACE(name);
    const fs::path source = dir / (name + ".pdf"), out = dir / ("out-" + name);
    ASSERT_TRUE(RepairedOnReadingPdf(source, how));
    fs::create_directory(out);
    RotatePDFImp worker;
    worker.setRotateAngle(270);
    const std::string output = RunItem(worker, source, out);
    if (output.empty()) continue;
    EXPECT_TRUE(tooltest::QpdfCheck(output));
    EXPECT_EQ(PageRotations(output), (std::vector<int>{270, 270, 270}));
  }
}
