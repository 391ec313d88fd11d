// Animated and oversized GIFs (tests/support/GifFixtures.h) through the image tools: only the
// first frame is decoded whatever the file holds, a frame beyond the bitmap budget is refused with
// a reason before any decoding, and a job over many such files stops between them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "pdftools/AssemblyWorkers.h"
#include "pdftools/ImageFiles.h"
#include "pdftools/ImagesToPdf.h"
#include "pdftools/ToolTestSupport.h"
#include "support/GifFixtures.h"

namespace fs = std::filesystem;
using brisktest::GifFrameSpec;

namespace {

// The RGB of pixel (x, y).
std::string Pixel(const CRgbImage& image, int x, int y) {
  const unsigned char* p = image.m_vecPixels.data() + (static_cast<size_t>(y) * image.m_nWidth + x) * 3;
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

}  // namespace

TEST(GifBudget, OnlyTheFirstFrameIsDecoded) {
  brisktest::TempDir dir;
  // A red first frame, then a blue frame over the whole screen and 300 short green ones: a decoder
  // that composes every frame shows blue or green.
  std::vector<GifFrameSpec> frames = {{0, 0, 24, 16, 1, true}, {0, 0, 24, 16, 0, true}};
  for (int i = 0; i < 300; ++i) frames.push_back({0, 0, 24, 16, 2, false});
  const fs::path gif = dir / "animated.gif";
  ASSERT_TRUE(brisktest::WriteBytes(gif, brisktest::AnimatedGif(24, 16, frames)));

  std::string cut;
  ASSERT_EQ(FirstGifFrame(brisktest::AnimatedGif(24, 16, frames), cut), EGifFrame::FirstOnly);
  EXPECT_EQ(cut, brisktest::AnimatedGif(24, 16, {frames[0]}));  // the same file with its first frame only

  CDecodedImage decoded;
  std::string reason;
  ASSERT_TRUE(LoadImageFile(gif.string(), decoded, &reason)) << reason;
  ASSERT_EQ(decoded.m_image.m_nWidth, 24);
  ASSERT_EQ(decoded.m_image.m_nHeight, 16);
  for (auto [x, y] : {std::pair{0, 0}, {23, 15}, {12, 8}}) EXPECT_EQ(Pixel(decoded.m_image, x, y), "255,0,0");

  // The 2,000-frame file of 2000 x 2000 frames converts with its first frame's size.
  const fs::path huge = dir / "huge.gif";
  ASSERT_TRUE(brisktest::WriteBytes(huge, brisktest::HugeAnimationGif()));
  EXPECT_LT(fs::file_size(huge), 40000u);
  const fs::path png = dir / "huge.png";
  ASSERT_TRUE(ConvertImageFile(huge.string(), png.string(), "png", 100, &reason)) << reason;
  ASSERT_TRUE(LoadImageFile(png.string(), decoded, &reason)) << reason;
  EXPECT_EQ(decoded.m_image.m_nWidth, 2000);
  EXPECT_EQ(decoded.m_image.m_nHeight, 2000);
}

TEST(GifBudget, FramesBeyondTheBudgetAndDamagedFilesAreRefusedWithAReason) {
  const std::string good = brisktest::AnimatedGif(8, 8, {{0, 0, 8, 8, 1, true}});
  struct Case {
    const char* name;
    std::string bytes;
    EGifFrame expected;
    const char* reasonWord;
  } cases[] = {
      {"giant frame on a 1 x 1 screen", brisktest::GiantFrameGif(), EGifFrame::TooLarge, "larger"},
      {"giant screen", brisktest::AnimatedGif(65535, 65535, {{0, 0, 1, 1, 1, true}}), EGifFrame::TooLarge, "larger"},
      {"frame of 20000 x 10000 (200 million pixels)", brisktest::AnimatedGif(8, 8, {{0, 0, 20000, 10000, 1, false}}),
       EGifFrame::TooLarge, "larger"},
      {"no image before the trailer", good.substr(0, 13 + 12) + "\x3B", EGifFrame::Damaged, "damaged"},
      {"first image cut short", good.substr(0, good.size() - 4), EGifFrame::Damaged, "damaged"},
      {"header only", good.substr(0, 10), EGifFrame::Damaged, "damaged"},
  };
  brisktest::TempDir dir;
  fs::create_directory(dir / "out");
  tooltest::Job job;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cut;
    EXPECT_EQ(FirstGifFrame(c.bytes, cut), c.expected);
    EXPECT_TRUE(cut.empty());
    const fs::path gif = dir / (std::to_string(job.items.size()) + ".gif");
    ASSERT_TRUE(brisktest::WriteBytes(gif, c.bytes));
    job.Add(gif);
  }
  // The image converter fails each file with the reason and writes nothing.
  ImageConverterImp convert;
  convert.setImageType("png");
  job.RunWith(convert, (dir / "out").string());
  for (size_t i = 0; i < job.items.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(job.items[i]->stateIndex(), kStateFailed);
    EXPECT_NE(job.items[i]->failReason().find(cases[i].reasonWord), std::string::npos) << job.items[i]->failReason();
  }
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  // A sound GIF and a non-GIF pass through unchanged.
  std::string cut;
  EXPECT_EQ(FirstGifFrame(good, cut), EGifFrame::FirstOnly);
  EXPECT_EQ(cut, good);
  EXPECT_EQ(FirstGifFrame("\x89PNG\r\n\x1a\n", cut), EGifFrame::NotGif);
}

TEST(GifBudget, ImagesToPdfStopsBetweenHugeAnimations) {
  brisktest::TempDir dir;
  const fs::path gif = dir / "huge.gif";
  ASSERT_TRUE(brisktest::WriteBytes(gif, brisktest::HugeAnimationGif()));

  // Without a poster the messages come on the job's thread: the first one holds the job there until
  // the stop below has raised its flag, so the stop lands after the first image however the threads
  // are scheduled.
  ImageToPDFImp job;
  struct Delegate : IToolWorkerDelegate {
    const std::atomic<bool>* stopRaised = nullptr;
    std::atomic<int> messages{0};
    std::atomic<int> last{-1};
    void updateProgress(const CProgressMessage& m) override {
      last = m.m_nValue;
      if (++messages == 1)
        while (!stopRaised->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } delegate;
  delegate.stopRaised = job.cancelFlag();
  const int count = 30;
  job.setImages(std::vector<CImageToPdfItem>(count, CImageToPdfItem{gif.string(), 0}));
  const fs::path out = dir / "images.pdf";
  job.setOutputFilePath(out.string());
  job.setDelegateObj(&delegate);
  job.start();
  while (delegate.messages.load() == 0 && job.isStarted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job.stopAndWait();
  // Stopped after the image under way: no output, no end message, images left undone.
  EXPECT_FALSE(job.isStarted());
  EXPECT_FALSE(fs::exists(out));
  EXPECT_NE(delegate.last.load(), kProgressJobEnded);
  EXPECT_LT(delegate.messages.load(), count);
}
