// Crafted PDFs (tests/support/HostilePdfs.h) through the page tools: compress, watermark, page
// numbers, rotate and combine. Each file ends, within a bound generous for a sanitizer build, with
// a real output or a failure that says why, and the process survives; a cancel stops compress on
// the form fan-out file within seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "pdftools/AssemblyWorkers.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "support/HostilePdfs.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kBoundSeconds = 300;

struct ToolCase {
  const char* name;
  std::function<std::unique_ptr<CFileToolWorker>()> make;
};

std::vector<ToolCase> PageTools() {
  return {
      {"compress",
       [] {
         auto w = std::make_unique<CompressPDFImp>();
         w->setImageQuality(60);
         w->setDpi(72);
         return std::unique_ptr<CFileToolWorker>(std::move(w));
       }},
      {"watermark",
       [] {
         auto w = std::make_unique<PDFWatermarkImp>();
         w->setWatermarkText("DRAFT");
         w->createData();
         return std::unique_ptr<CFileToolWorker>(std::move(w));
       }},
      {"page numbers", [] { return std::unique_ptr<CFileToolWorker>(std::make_unique<PDFPageNumberImp>()); }},
      {"rotate",
       [] {
         auto w = std::make_unique<RotatePDFImp>();
         w->setRotateAngle(90);
         return std::unique_ptr<CFileToolWorker>(std::move(w));
       }},
  };
}

class HostileTools : public ::testing::TestWithParam<brisktest::HostileCase> {};

}  // namespace

TEST_P(HostileTools, EveryPageToolEndsWithAnOutputOrAReason) {
  const brisktest::HostileCase c = GetParam();
  brisktest::TempDir dir;
  const fs::path pdf = dir / (std::string(c.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, pdf));
  for (const ToolCase& tool : PageTools()) {
    const fs::path out = dir / (std::string("out-") + tool.name);
    fs::create_directory(out);
    tooltest::Job job;
    PDFFileInfo* item = job.Add(pdf);
    std::unique_ptr<CFileToolWorker> worker = tool.make();
    const auto begin = Clock::now();
    job.RunWith(*worker, out.string());
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    EXPECT_LT(seconds, kBoundSeconds) << c.name << " " << tool.name;
    const int state = item->stateIndex();
    ASSERT_TRUE(state == kStateDone || state == kStateFailed) << c.name << " " << tool.name << " state " << state;
    if (state == kStateDone) {
      EXPECT_TRUE(tooltest::QpdfCheck(item->destFilePathName())) << c.name << " " << tool.name;
      // The one page the tree really has, and its text.
      EXPECT_EQ(tooltest::PdfInfoField(item->destFilePathName(), "Pages"), "1") << c.name << " " << tool.name;
    } else {
      EXPECT_FALSE(item->failReason().empty()) << c.name << " " << tool.name;
    }
    // Editing page dictionaries never needs the page's content: these tools always write.
    if (std::string(tool.name) != "compress") {
      EXPECT_EQ(state, kStateDone) << c.name << " " << tool.name << ": " << item->failReason();
    }
  }

  // Combine: the crafted file between two plain ones; one output or none, never a hang.
  tooltest::MarkedPdf(dir / "plain.pdf", 2);
  const fs::path merged = dir / "merged.pdf";
  CombinePDFImp combine;
  tooltest::Job recorder;
  combine.setDelegateObj(&recorder);
  combine.setOutputFilePath(merged.string());
  combine.setFiles({(dir / "plain.pdf").string(), pdf.string(), (dir / "plain.pdf").string()});
  const auto begin = Clock::now();
  combine.start();
  while (combine.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - begin).count(), kBoundSeconds) << c.name;
  ASSERT_FALSE(recorder.messages.empty());
  if (recorder.messages.back().second == kProgressJobEnded) {
    ASSERT_TRUE(tooltest::QpdfCheck(merged)) << c.name;
    EXPECT_EQ(tooltest::PdfInfoField(merged, "Pages"), "5") << c.name;
  } else {
    EXPECT_EQ(recorder.messages.back().second, kProgressToolFailed) << c.name;
    EXPECT_FALSE(fs::exists(merged)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Crafted, HostileTools, ::testing::ValuesIn(brisktest::HostileCases()),
                         [](const ::testing::TestParamInfo<brisktest::HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// Pages whose content nests deeper or raises more errors than MuPDF's interpreter may on one page,
// or on which memory runs out: compress, which runs every page to measure its images, ends too.
std::vector<brisktest::HostileCase> InterpreterHostileCases() {
  std::vector<brisktest::HostileCase> cases;
  for (const brisktest::InterpreterCase& c : brisktest::InterpreterCases()) cases.push_back({c.kind, c.name});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(InterpreterBound, HostileTools, ::testing::ValuesIn(InterpreterHostileCases()),
                         [](const ::testing::TestParamInfo<brisktest::HostileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HostileToolsCancel, StopEndsCompressOnTheFormFanOutUnderWay) {
  brisktest::TempDir dir;
  const fs::path pdf = dir / "fanout.pdf";
  ASSERT_TRUE(brisktest::WriteHostilePdf(brisktest::EHostile::FormFanOut, pdf));
  tooltest::Job job;
  PDFFileInfo* item = job.Add(pdf);
  CompressPDFImp compress;
  compress.setImageQuality(60);
  compress.setDpi(72);
  compress.setDelegateObj(&job);
  compress.setOutputFolder(dir.str());
  compress.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A stop that waited for the file's pages to end would leave it done.
  compress.stopAndWait();
  EXPECT_FALSE(compress.isStarted());
  EXPECT_NE(item->stateIndex(), kStateDone);
}

// Seventy forms that share one resources object, whose /XObject dictionary lists all of them: the
// walk that cuts chains nested too deep reaches that dictionary again on every level, and the cut
// at the deepest level removes it while the levels above still walk it.
TEST(HostileToolsSharedForms, CuttingAChainThroughSharedResourcesKeepsTheWalkSound) {
  constexpr int kForms = 70;
  std::string xobjects;
  for (int i = 0; i < kForms; ++i) xobjects += "/F" + std::to_string(i) + " " + std::to_string(6 + i) + " 0 R ";
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 4 0 R >>",
      "<< /Length 47 >>\nstream\nq /F0 Do Q BT /H 24 Tf 72 700 Td (Shared) Tj ET\nendstream",
      "<< /XObject << " + xobjects + ">> /Font << /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
  };
  for (int i = 0; i < kForms; ++i) {
    const std::string body = i + 1 < kForms ? "/F" + std::to_string(i + 1) + " Do" : "0 0 1 1 re f";
    objs.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 5 0 R /Length " +
                   std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
  }
  brisktest::TempDir dir;
  const fs::path pdf = dir / "shared.pdf";
  {
    std::ofstream out(pdf, std::ios::binary);
    out << brisktest::AssemblePdf(objs);
  }
  tooltest::Job job;
  PDFFileInfo* item = job.Add(pdf);
  CompressPDFImp compress;
  compress.setImageQuality(60);
  compress.setDpi(72);
  job.RunWith(compress, dir.str());
  const int state = item->stateIndex();
  ASSERT_TRUE(state == kStateDone || state == kStateFailed) << state;
  if (state == kStateDone) {
    EXPECT_TRUE(tooltest::QpdfCheck(item->destFilePathName()));
    EXPECT_NE(tooltest::PdfText(item->destFilePathName()).find("Shared"), std::string::npos);
  } else {
    EXPECT_FALSE(item->failReason().empty());
  }
}
