// The reasons the tools give name the input and what is wrong with it: an input that lacks a font
// or image object is damaged (not the tool's output), a vanished input no longer exists, a locked
// one needs a password, a name that is not UTF-8 text says so; the tools with one output from many
// inputs name the input; a work folder that cannot take a file is full. "could not be written"
// stays for writing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "pdftools/AssemblyWorkers.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/CompressPDFImp.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "tests/Common/FileTestUtil.h"

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

class ToolReasons : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(in);
    ASSERT_TRUE(MarkedPdf(in / "good.pdf", 2));
    ASSERT_TRUE(MarkedPdf(in / "locked.pdf", 1, 0, "user", "owner"));
    ASSERT_TRUE(OnePageRawPdf(in / "nofont.pdf", "<< /Font << /F1 9 0 R >> >>", "BT /F1 24 Tf 72 700 Td (Hello) Tj ET"));
    ASSERT_TRUE(OnePageRawPdf(in / "noimage.pdf", "<< /XObject << /Im1 9 0 R >> /Font << /F1 5 0 R >> >>",
                              "q 100 0 0 100 72 72 cm /Im1 Do Q BT /F1 24 Tf 72 700 Td (Hello) Tj ET"));
    fs::copy_file(in / "good.pdf", in / "bad\xFF.pdf");
    fs::create_directories(out);
  }
  // The reason of a per-item tool's one record.
  std::string PerItem(CFileToolWorker& worker, const std::string& name) {
    Job job;
    PDFFileInfo* item = job.Add(in / name);
    job.RunWith(worker, out.string());
    EXPECT_EQ(item->stateIndex(), kStateFailed) << name;
    EXPECT_TRUE(fs::is_empty(out)) << name;
    return item->failReason();
  }
  std::string Combine(const std::vector<std::string>& names) {
    CombinePDFImp combine;
    std::vector<std::string> files;
    for (const std::string& n : names) files.push_back((in / n).string());
    combine.setFiles(files);
    combine.setOutputFilePath((out / "Merged File.pdf").string());
    RunToEnd(combine);
    EXPECT_TRUE(fs::is_empty(out));
    return combine.failReason();
  }
  brisktest::TempDir dir;
  fs::path in = dir / "in", out = dir / "out";
};

TEST_F(ToolReasons, EachReasonNamesTheInputsFault) {
  const std::string damagedFont = "the file is damaged: page 1: the resource /Font /F1 is missing";
  const std::string damagedImage = "the file is damaged: page 1: the resource /XObject /Im1 is missing";
  const std::string notText = "the file's name is not valid UTF-8 text; rename the file to use it";
  struct Case {
    const char* tool;
    std::function<std::string()> run;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"rotate, no font object", [&] { RotatePDFImp w; return PerItem(w, "nofont.pdf"); }, damagedFont},
      {"compress, no image object", [&] { CompressPDFImp w; return PerItem(w, "noimage.pdf"); }, damagedImage},
      {"unlock, no font object", [&] { UnlockPDFImp w; return PerItem(w, "nofont.pdf"); }, damagedFont},
      {"split, no image object",
       [&] {
         SplitPDFImp w;
         w.setSplitMethod(kSplitOddPages);
         return PerItem(w, "noimage.pdf");
       },
       damagedImage},
      {"rotate, gone", [&] { RotatePDFImp w; return PerItem(w, "gone.pdf"); }, "the file no longer exists"},
      {"compress, gone", [&] { CompressPDFImp w; return PerItem(w, "gone.pdf"); }, "the file no longer exists"},
      {"split, name not text", [&] { SplitPDFImp w; return PerItem(w, "bad\xFF.pdf"); }, notText},
      {"combine, locked", [&] { return Combine({"good.pdf", "locked.pdf"}); }, "locked.pdf: the file needs a password"},
      {"combine, gone", [&] { return Combine({"good.pdf", "gone.pdf"}); }, "gone.pdf: the file no longer exists"},
      {"combine, no font object", [&] { return Combine({"nofont.pdf", "good.pdf"}); }, "nofont.pdf: " + damagedFont},
      {"combine, name not text", [&] { return Combine({"good.pdf", "bad\xFF.pdf"}); },
       "bad\xEF\xBF\xBD.pdf: " + notText},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.reason) << c.tool;
}

TEST_F(ToolReasons, ImagesToPdfNamesAnImageThatGivesNoPageAndAFullWorkFolder) {
  ASSERT_TRUE(WriteStringFile((in / "notes.jpg").string(), "not a picture"));
  ImageToPDFImp images;
  images.setImages({{(in / "notes.jpg").string(), 0}, {(in / "gone.png").string(), 0}});
  images.setOutputFilePath((out / "images-to-pdf.pdf").string());
  RunToEnd(images);
  EXPECT_EQ(images.failReason().rfind("no image gave a page; notes.jpg: ", 0), 0u) << images.failReason();
  EXPECT_TRUE(fs::is_empty(out));

  // The temporary JPEG of a large picture of noise cannot be written, the work folder lying on a
  // file system of 64 KB (a tmpfs in a private mount namespace; skipped where that is not
  // permitted): the job fails with the reason instead of leaving the picture out.
  CRgbImage noise;
  noise.m_nWidth = noise.m_nHeight = 600;
  const std::string bytes = brisktest::RandomBytes(600 * 600 * 3, 5);
  noise.m_vecPixels.assign(bytes.begin(), bytes.end());
  ASSERT_TRUE(WriteImageFile((in / "noise.png").string(), noise, kImagePng, 100));
  brisktest::TempDir small;
  const int outcome = brisktest::RunWithSmallFolder(small.path(), "size=64k", [&] {
    ::setenv("TMPDIR", small.str().c_str(), 1);
    RemoveWorkDir();
    ImageToPDFImp full;
    full.setImages({{(in / "noise.png").string(), 0}});
    full.setOutputFilePath((out / "full.pdf").string());
    RunToEnd(full);
    std::fprintf(stderr, "reason: %s\n", full.failReason().c_str());
    return full.failReason() == kWorkFolderFullReason && fs::is_empty(out);
  });
  if (outcome == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(outcome, 1);
}

}  // namespace
