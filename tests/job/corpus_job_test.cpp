// The whole corpus through the conversion job: every file to Word, to PNG pages and to Keynote ends
// done (the protected one with its password), with one image per page and packages key2text reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Common/ImageCodec/ImageCodec.h"
#include "job/JobHarness.h"

namespace {

void ConvertCorpus(int destType) {
  const auto pdfs = brisktest::CorpusPdfs();
  if (pdfs.empty()) GTEST_SKIP() << "corpus not found";
  jobtest::CJobHarness h;
  for (const auto& pdf : pdfs) {
    PDFFileInfo* rec = h.Add(pdf, destType, pdf.filename() == "health_protected.pdf" ? "userpass" : "");
    ImageConvertOption opt = rec->imageOption();
    opt.m_imageFormat = kImagePng;
    opt.m_dpi = 72;
    rec->setImageOption(opt);
  }
  h.Run(std::chrono::seconds(1400));  // a hang guard only: the whole corpus takes minutes on a busy machine
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (const auto& rec : h.m_records) {
    SCOPED_TRACE(rec->filePathName());
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    EXPECT_EQ(h.m_delegate.ValuesFor(rec->index()).back(), kProgressFileDone);
    const std::filesystem::path out = rec->destFilePathName();
    if (destType == kDestImages) {
      size_t images = 0;
      for (const auto& e : std::filesystem::directory_iterator(out)) images += e.path().extension() == ".png";
      EXPECT_EQ(images, static_cast<size_t>(rec->pageCount()));
    } else {
      EXPECT_EQ(brisktest::ReadFileBytes(out).rfind("PK", 0), 0u);
    }
    // A real reader opens every Keynote package.
    if (destType == kDestKeynote && std::system("command -v key2text >/dev/null 2>&1") == 0) {
      EXPECT_EQ(std::system(("key2text '" + out.string() + "' >/dev/null 2>&1").c_str()), 0);
    }
  }
}

}  // namespace

TEST(CorpusJob, EveryFileToWord) { ConvertCorpus(kDestDocx); }

TEST(CorpusJob, EveryFileToPngPages) { ConvertCorpus(kDestImages); }

TEST(CorpusJob, EveryFileToKeynote) { ConvertCorpus(kDestKeynote); }
