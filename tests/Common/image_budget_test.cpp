// The decoding budget of images, read from JPEG 2000 headers before any decoder runs.
#include <gtest/gtest.h>

#include <string>

#include "Common/ImageBudget.h"
#include "support/HostilePdfs.h"

namespace {

bool Fits(const std::string& bytes) {
  return ImageDecodeFits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A JP2 file around the codestream: signature, file type, header box with its image header.
std::string Jp2(const std::string& codestream, uint32_t width, uint32_t height, uint16_t components) {
  auto be = [](uint64_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  std::string out("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12);
  out += be(20, 4) + "ftypjp2 " + be(0, 4) + "jp2 ";
  const std::string ihdr = be(22, 4) + "ihdr" + be(height, 4) + be(width, 4) + be(components, 2) + "\x07\x07\x00\x00";
  out += be(8 + ihdr.size(), 4) + "jp2h" + ihdr;
  return out + be(8 + codestream.size(), 4) + "jp2c" + codestream;
}

}  // namespace

TEST(ImageBudget, Jpeg2000HeadersAreMeasuredBeforeDecoding) {
  struct Case {
    const char* name;
    std::string bytes;
    bool fits;
  };
  const Case cases[] = {
      {"a 2000 x 1500 RGB picture", brisktest::J2kCodestream(2000, 1500, 512, 512, 3), true},
      {"16,384 components of 1000 x 1000", brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), false},
      {"4 G x 4 G samples", brisktest::J2kCodestream(0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 1), false},
      {"65535 x 65535 one-sample tiles", brisktest::J2kCodestream(65535, 65535, 1, 1, 1), false},
      {"tiles of width 0", brisktest::J2kCodestream(100, 100, 0, 100, 1), false},
      {"a JP2 file of a 2000 x 1500 RGB picture", Jp2(brisktest::J2kCodestream(2000, 1500, 2000, 1500, 3), 2000, 1500, 3),
       true},
      {"a JP2 file of 16,384 components", Jp2(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), 1000, 1000, 16384),
       false},
      {"a JP2 file cut before its codestream, whose image header is huge",
       Jp2(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 1), 1000, 1000, 16384).substr(0, 70), false},
      {"bytes that are no JPEG 2000", std::string(4096, '\x5a'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(Fits(c.bytes), c.fits) << c.name;

  CJpeg2000Header h;
  const std::string tiled = brisktest::J2kCodestream(1000, 700, 256, 256, 3);
  ASSERT_TRUE(ReadJpeg2000Header(reinterpret_cast<const unsigned char*>(tiled.data()), tiled.size(), h));
  EXPECT_EQ(h.m_nTiles, 4u * 3u);
  EXPECT_EQ(h.m_nSamples, 3u * 1000u * 700u);
  EXPECT_EQ(h.m_nComponents, 3u);
}
