// The soundness check of written PDFs (CheckPdfOutput): crafted one-page files whose content or
// resources do not resolve fail with a reason that names the page and what is wrong, a sound file
// passes, and a tool whose output would carry such a fault fails its item and leaves nothing in the
// output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdftools/PdfPageDocument.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"
#include "support/GifFixtures.h"
#include "support/HostilePdfs.h"

namespace fs = std::filesystem;

namespace {

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Catalog 1, pages 2, page 3 (with `contents` and the resources: the font /F1 unless `resources`
// names fonts itself, and the rest of `resources`), font 4, content 5, then `extra` from 6.
// Object 9 does not exist.
std::string OnePage(const std::string& contents, const std::string& resources,
                    const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << ") +
          (resources.find("/Font") == std::string::npos ? "/Font << /F1 4 0 R >> " : "") + resources +
          " >> /Contents " + contents + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      Stream("", "BT /F1 24 Tf 72 700 Td (Sound) Tj ET"),
  };
  objs.insert(objs.end(), extra.begin(), extra.end());
  return brisktest::AssemblePdf(objs);
}

}  // namespace

TEST(OutputCheck, PagesWhoseContentOrResourcesDoNotResolveFailWithTheReason) {
  const std::string form = Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /G 9 0 R >> >>",
                                  "BT /G 5 Tf (x) Tj ET");
  const std::string image =
      Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
             "/SMask 9 0 R",
             "A");
  struct Case {
    const char* name;
    std::string pdf;
    const char* reason;  // empty: sound
  } cases[] = {
      {"sound", OnePage("5 0 R", ""), ""},
      {"sound with an array and a form", OnePage("[5 0 R 6 0 R]", "/XObject << /Fm 7 0 R >>",
                                                 {Stream("", "q /Fm Do Q"),
                                                  Stream("/Type /XObject /Subtype /Form /BBox [0 0 9 9]", "0 0 9 9 re f")}),
       ""},
      {"content is a missing object", OnePage("9 0 R", ""), "page 1: its content is not a stream"},
      {"content is a dictionary", OnePage("4 0 R", ""), "page 1: its content is not a stream"},
      {"content array with a missing part", OnePage("[5 0 R 9 0 R]", ""), "page 1: part 2 of its content"},
      {"font that is a missing object", OnePage("5 0 R", "/Font << /F1 4 0 R /F2 9 0 R >>"),
       "the resource /Font /F2 is missing"},
      {"XObject that is no stream", OnePage("5 0 R", "/XObject << /X1 4 0 R >>"), "the XObject /X1 is not a stream"},
      {"form whose font is missing", OnePage("5 0 R", "/XObject << /Fm 6 0 R >>", {form}),
       "the resource /Font /G is missing"},
      {"image whose mask is missing", OnePage("5 0 R", "/XObject << /Im 6 0 R >>", {image}),
       "the mask of the image /Im is missing"},
  };
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = dir / "check.pdf";
    ASSERT_TRUE(brisktest::WriteBytes(pdf, c.pdf));
    std::string reason;
    const bool sound = CheckPdfOutput(pdf.string(), 1, "", reason);
    if (*c.reason == '\0') {
      EXPECT_TRUE(sound) << reason;
    } else {
      EXPECT_FALSE(sound);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
      EXPECT_EQ(reason.rfind("the written PDF is damaged: ", 0), 0u) << reason;
    }
  }
  // The page count still counts.
  ASSERT_TRUE(brisktest::WriteBytes(dir / "one.pdf", OnePage("5 0 R", "")));
  std::string reason;
  EXPECT_FALSE(CheckPdfOutput((dir / "one.pdf").string(), 2, "", reason));
  EXPECT_NE(reason.find("1 pages instead of 2"), std::string::npos) << reason;
}

TEST(OutputCheck, AToolWhoseOutputIsDamagedFailsAndLeavesNothing) {
  brisktest::TempDir dir;
  fs::create_directory(dir / "out");
  ASSERT_TRUE(brisktest::WriteBytes(dir / "dangling.pdf", OnePage("5 0 R", "/Font << /F1 4 0 R /F2 9 0 R >>")));
  ASSERT_TRUE(tooltest::MarkedPdf(dir / "good.pdf", 2));
  tooltest::Job job;
  job.Add(dir / "dangling.pdf");
  job.Add(dir / "good.pdf");
  RotatePDFImp rotate;
  job.RunWith(rotate, (dir / "out").string());
  EXPECT_EQ(job.items[0]->stateIndex(), kStateFailed);
  EXPECT_NE(job.items[0]->failReason().find("/Font /F2 is missing"), std::string::npos) << job.items[0]->failReason();
  ASSERT_EQ(job.items[1]->stateIndex(), kStateDone) << job.items[1]->failReason();
  // Only the good file's output is there: no damaged output, no temporary file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"good-rotated.pdf"});
}
