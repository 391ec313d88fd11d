// Damaged page trees (tests/support/PageTreePdfs.h) through every PDF tool: each writes every page
// that can be read, once and in its place, into an output that qpdf --check passes and pdfinfo
// counts as the pages it should have; a kid that is no page is left out with a note on the done
// record. Split and combine also copy pages whose resources name an object that cannot be read,
// as the other tools write them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/EncryptPDFImp.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/RearrangePDFImp.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "support/PageTreePdfs.h"

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

// A written PDF: qpdf passes it, pdfinfo counts `lines.size()` pages, pdftotext shows the lines in
// this order.
void ExpectPdf(const fs::path& pdf, const std::vector<std::string>& lines, const std::string& what,
               const std::string& password = "") {
  EXPECT_TRUE(QpdfCheck(pdf, password)) << what;
  EXPECT_EQ(PdfInfoField(pdf, "Pages", password), std::to_string(lines.size())) << what;
  std::string missing;
  const std::string text = PdfText(pdf, 0, password);
  EXPECT_TRUE(brisktest::LinesInOrder(text, lines, missing)) << what << ": missing or out of order: " << missing << "\n" << text;
}

struct PerItemTool {
  const char* name;
  std::function<std::unique_ptr<CFileToolWorker>()> make;
  const char* password;  // the output's open password
};

const std::vector<PerItemTool>& PerItemTools() {
  static const std::vector<PerItemTool> tools = {
      {"rotate", [] { return std::make_unique<RotatePDFImp>(); }, ""},
      {"compress",
       [] {
         auto w = std::make_unique<CompressPDFImp>();
         w->setImageQuality(60);
         w->setDpi(96);
         return w;
       },
       ""},
      {"watermark",
       [] {
         auto w = std::make_unique<PDFWatermarkImp>();
         w->setWatermarkText("WM");
         w->setFontSize(42);
         w->setTransparency(0.5f);
         w->setRealRotation(45);
         w->setPosition(4);
         w->setAboveContent(true);
         w->createData();
         return w;
       },
       ""},
      {"page numbers",
       [] {
         auto w = std::make_unique<PDFPageNumberImp>();
         w->setFontSize(12);
         w->setStartPage(1);
         w->setEndPage(99999);
         w->setFirstPageNumber(1);
         return w;
       },
       ""},
      {"encrypt",
       [] {
         auto w = std::make_unique<EncryptPDFImp>();
         w->setUserPassword("open");
         return w;
       },
       "open"},
      {"unlock", [] { return std::make_unique<UnlockPDFImp>(); }, ""},
  };
  return tools;
}

class PageTreeTools : public ::testing::TestWithParam<brisktest::TreeCase> {
 protected:
  void SetUp() override {
    fs::create_directories(in);
    ASSERT_TRUE(brisktest::WriteTreePdf(GetParam().kind, pdf));
  }
  // Runs a per-item tool over the file into a folder of its own; the done record.
  PDFFileInfo* RunPerItem(CFileToolWorker& worker, const std::string& folder) {
    fs::create_directories(dir / folder);
    jobs.push_back(std::make_unique<Job>());
    PDFFileInfo* item = jobs.back()->Add(pdf);
    jobs.back()->RunWith(worker, (dir / folder).string());
    EXPECT_EQ(item->stateIndex(), kStateDone) << folder << ": " << item->failReason();
    EXPECT_EQ(item->note(), GetParam().note) << folder;
    return item;
  }
  brisktest::TempDir dir;
  fs::path in = dir / "in";
  fs::path pdf = in / (std::string(GetParam().name) + ".pdf");
  std::vector<std::unique_ptr<Job>> jobs;
};

}  // namespace

TEST_P(PageTreeTools, EveryToolWritesEveryReadablePageOnce) {
  const brisktest::TreeCase& c = GetParam();
  const int pages = static_cast<int>(c.pages.size());
  for (const PerItemTool& tool : PerItemTools()) {
    std::unique_ptr<CFileToolWorker> worker = tool.make();
    PDFFileInfo* item = RunPerItem(*worker, tool.name);
    if (item->stateIndex() == kStateDone) ExpectPdf(item->destFilePathName(), c.pages, tool.name, tool.password);
  }

  // Split into single pages: one file a page, named by its page; odd pages: pages 1, 3, ...
  SplitPDFImp every;
  every.setSplitMethod(kSplitEveryPage);
  if (PDFFileInfo* item = RunPerItem(every, "split every"); item->stateIndex() == kStateDone) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(item->destFilePathName())) files += e.is_regular_file();
    EXPECT_EQ(files, pages);
    const std::string base = item->destFilePathName() + "/" + c.name + "-";
    for (int p = 1; p <= pages; ++p) ExpectPdf(base + std::to_string(p) + ".pdf", {c.pages[p - 1]}, "split page");
  }
  SplitPDFImp odd;
  odd.setSplitMethod(kSplitOddPages);
  if (PDFFileInfo* item = RunPerItem(odd, "split odd"); item->stateIndex() == kStateDone) {
    std::vector<std::string> lines;
    for (int p = 1; p <= pages; p += 2) lines.push_back(c.pages[p - 1]);
    ExpectPdf(item->destFilePathName(), lines, "split odd");
  }

  // Extract images: the picture of the last page, named by that page.
  ExtractImagesImp extract;
  if (PDFFileInfo* item = RunPerItem(extract, "extract"); item->stateIndex() == kStateDone) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(item->destFilePathName())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"image-" + std::to_string(pages) + "-1.png"});
  }

  // Rearrange (the pages backwards) and combine (the file twice).
  RearrangePDFImp rearrange;
  std::vector<CRearrangePage> order;
  std::vector<std::string> backwards;
  for (int p = pages; p >= 1; --p) {
    order.push_back({p, 0});
    backwards.push_back(c.pages[p - 1]);
  }
  fs::create_directories(dir / "rearrange");
  rearrange.setSourceFilePath(pdf.string());
  rearrange.setOutputFilePath((dir / "rearrange" / "out.pdf").string());
  rearrange.setPages(order);
  RunToEnd(rearrange);
  EXPECT_EQ(rearrange.failReason(), "");
  if (fs::exists(dir / "rearrange" / "out.pdf")) ExpectPdf(dir / "rearrange" / "out.pdf", backwards, "rearrange");

  CombinePDFImp combine;
  fs::create_directories(dir / "combine");
  combine.setFiles({pdf.string(), pdf.string()});
  combine.setOutputFilePath((dir / "combine" / "Merged File.pdf").string());
  RunToEnd(combine);
  EXPECT_EQ(combine.failReason(), "");
  std::vector<std::string> twice = c.pages;
  twice.insert(twice.end(), c.pages.begin(), c.pages.end());
  if (fs::exists(dir / "combine" / "Merged File.pdf")) ExpectPdf(dir / "combine" / "Merged File.pdf", twice, "combine");
}

INSTANTIATE_TEST_SUITE_P(Damaged, PageTreeTools, ::testing::ValuesIn(brisktest::TreeCases()),
                         [](const ::testing::TestParamInfo<brisktest::TreeCase>& info) {
                           return std::string(info.param.name);
                         });

// A page whose resources name an object beyond the cross-reference table below their first level
// (in a colour space, in a graphics state's font): rotate writes the reference as it is, and split
// and combine copy the page with it left out instead of failing.
TEST(PageTreeToolsResources, SplitAndCombineCopyPagesWhoseResourcesNameAMissingObject) {
  brisktest::TempDir dir;
  const std::string text = "BT /F1 24 Tf 72 700 Td (Hello after the damage) Tj ET";
  const struct {
    const char* name;
    std::string resources;
    std::string content;
  } cases[] = {
      {"colour space", "<< /Font << /F1 5 0 R >> /ColorSpace << /CS1 [/ICCBased 99 0 R] >> >>",
       "/CS1 cs 0.5 sc 0 0 100 100 re f " + text},
      {"graphics state font", "<< /Font << /F1 5 0 R >> /ExtGState << /G1 << /Font [99 0 R 12] >> >> >>", text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(OnePageRawPdf(pdf, c.resources, c.content));
    Job job;
    PDFFileInfo* item = job.Add(pdf);
    SplitPDFImp split;
    split.setSplitMethod(kSplitOddPages);
    fs::create_directories(dir / "split");
    job.RunWith(split, (dir / "split").string());
    ASSERT_EQ(item->stateIndex(), kStateDone) << item->failReason();
    ExpectPdf(item->destFilePathName(), {"Hello after the damage"}, "split");

    CombinePDFImp combine;
    const fs::path merged = dir / "combine" / (std::string(c.name) + ".pdf");
    fs::create_directories(merged.parent_path());
    combine.setFiles({pdf.string()});
    combine.setOutputFilePath(merged.string());
    RunToEnd(combine);
    EXPECT_EQ(combine.failReason(), "");
    ExpectPdf(merged, {"Hello after the damage"}, "combine");
  }
}

namespace {

int QpdfPages(const fs::path& pdf) { return std::atoi(RunShell("qpdf --show-npages " + Quote(pdf.string())).c_str()); }

std::vector<std::string> PageTexts(const fs::path& pdf) {
  return brisktest::PagesOfText(RunShell("pdftotext -q " + Quote(pdf.string()) + " -"));
}

// The most kids any node of the written page tree holds, as qpdf reads the file (-1 when it cannot).
int WidestNode(const fs::path& pdf) {
  const std::string script =
      "import json, sys\n"
      "d = json.load(sys.stdin)['qpdf'][1]\n"
      "def obj(ref): return d['obj:' + ref]['value']\n"
      "def widest(ref, depth):\n"
      "    kids = obj(ref).get('/Kids', [])\n"
      "    return max([len(kids)] + [widest(k, depth + 1) for k in kids if depth < 100 and '/Kids' in obj(k)])\n"
      "print(widest(obj(d['trailer']['value']['/Root'])['/Pages'], 0))\n";
  const std::string out = RunShell("qpdf --json=2 --json-key=qpdf " + Quote(pdf.string()) + " | python3 -c " +
                                   Quote(script) + " 2>/dev/null");
  return out.empty() ? -1 : std::atoi(out.c_str());
}

class PageTreeShapeTools : public ::testing::TestWithParam<brisktest::TreeShape> {};

}  // namespace

// Sound trees of costly shapes (tests/support/PageTreePdfs.h, TreeShapes: 65 and 200 levels deep,
// 150 pages in the root's kids, a page typed as a node) through rotate, compress, split, rearrange
// and combine: each output holds as many pages as qpdf counts in the input, with pdftotext's text
// of the input's pages, in their order; the tools note nothing. The trees rearrange and combine
// write hold no node of more than 64 kids, so that a reader finds each page at little cost.
TEST_P(PageTreeShapeTools, EveryToolKeepsEveryPage) {
  const brisktest::TreeShape& shape = GetParam();
  brisktest::TempDir dir;
  const fs::path pdf = dir / (std::string(shape.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteTreeShapePdf(shape, pdf));
  const int pages = QpdfPages(pdf);
  const std::vector<std::string> texts = PageTexts(pdf);
  ASSERT_GT(pages, 0);
  ASSERT_EQ(static_cast<int>(texts.size()), pages);
  auto expectPages = [&](const fs::path& out, const std::vector<std::string>& want, const std::string& what) {
    EXPECT_TRUE(QpdfCheck(out)) << what;
    EXPECT_EQ(QpdfPages(out), static_cast<int>(want.size())) << what;
    EXPECT_EQ(PageTexts(out), want) << what;
  };
  auto runPerItem = [&](CFileToolWorker& worker, const std::string& folder) {
    fs::create_directories(dir / folder);
    Job job;
    PDFFileInfo* item = job.Add(pdf);
    job.RunWith(worker, (dir / folder).string());
    EXPECT_EQ(item->stateIndex(), kStateDone) << folder << ": " << item->failReason();
    EXPECT_EQ(item->note(), "") << folder;
    return item->stateIndex() == kStateDone ? fs::path(item->destFilePathName()) : fs::path();
  };

  RotatePDFImp rotate;
  if (const fs::path out = runPerItem(rotate, "rotate"); !out.empty()) expectPages(out, texts, "rotate");
  CompressPDFImp compress;
  compress.setImageQuality(60);
  compress.setDpi(96);
  if (const fs::path out = runPerItem(compress, "compress"); !out.empty()) expectPages(out, texts, "compress");

  SplitPDFImp every;
  every.setSplitMethod(kSplitEveryPage);
  if (const fs::path out = runPerItem(every, "split"); !out.empty()) {
    int files = 0;
    for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file();
    EXPECT_EQ(files, pages);
    for (int p = 1; p <= pages; ++p)
      EXPECT_EQ(PageTexts(out / (std::string(shape.name) + "-" + std::to_string(p) + ".pdf")),
                std::vector<std::string>{texts[static_cast<size_t>(p) - 1]})
          << "split page " << p;
  }

  RearrangePDFImp rearrange;
  std::vector<CRearrangePage> order;
  std::vector<std::string> backwards;
  for (int p = pages; p >= 1; --p) {
    order.push_back({p, 0});
    backwards.push_back(texts[static_cast<size_t>(p) - 1]);
  }
  rearrange.setSourceFilePath(pdf.string());
  rearrange.setOutputFilePath((dir / "rearranged.pdf").string());
  rearrange.setPages(order);
  RunToEnd(rearrange);
  EXPECT_EQ(rearrange.failReason(), "");
  expectPages(dir / "rearranged.pdf", backwards, "rearrange");
  const int rearrangedWidth = WidestNode(dir / "rearranged.pdf");
  EXPECT_GT(rearrangedWidth, 0);
  EXPECT_LE(rearrangedWidth, 64);

  CombinePDFImp combine;
  combine.setFiles({pdf.string(), pdf.string()});
  combine.setOutputFilePath((dir / "combined.pdf").string());
  RunToEnd(combine);
  EXPECT_EQ(combine.failReason(), "");
  std::vector<std::string> twice = texts;
  twice.insert(twice.end(), texts.begin(), texts.end());
  expectPages(dir / "combined.pdf", twice, "combine");
  const int combinedWidth = WidestNode(dir / "combined.pdf");
  EXPECT_GT(combinedWidth, 0);
  EXPECT_LE(combinedWidth, 64);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PageTreeShapeTools, ::testing::ValuesIn(brisktest::TreeShapes()),
                         [](const ::testing::TestParamInfo<brisktest::TreeShape>& info) {
                           return std::string(info.param.name);
                         });
