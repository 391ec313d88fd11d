// The decoding budget of images, read from JPEG 2000 headers before any decoder runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Common/ImageBudget.h"
#include "support/HostilePdfs.h"

namespace {

using brisktest::Jp2File;

// Passes no kind of bytes; the tests take the answer as the one for an image file.
bool Fits(const std::string& bytes) {
  return ImageDecodeFits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Hands out the bytes of `data` at most `chunk` at a time, as a stream does.
struct CChunkedBytes {
  // Not owned: the string must outlive the reads.
  const std::string* data;
  size_t chunk;
  size_t pos = 0;
};

// Copies the smallest of the request, the chunk size and what is left, so `pos` never passes the
// end and the subtraction cannot wrap. For 2,500 bytes, a chunk of 1,000 and large requests it
// returns 1000, 1000, 500 and then 0, which marks the end.
size_t ReadChunk(void* source, unsigned char* out, size_t size) {
  auto* s = static_cast<CChunkedBytes*>(source);
  const size_t n = std::min({size, s->chunk, s->data->size() - s->pos});
  std::memcpy(out, s->data->data() + s->pos, n);
  s->pos += n;
  return n;
}

// With 1,000 bytes a read, a box of 70 KB spans many reads, so the reader must cope with short
// ones on its way to the next box.
bool FitsReadInChunks(const std::string& bytes, EImageBytes kind = EImageBytes::AnyFile) {
  CChunkedBytes source{&bytes, 1000};
  return ImageDecodeFits(ReadChunk, &source, kind);
}

// States that the bytes are JPEG 2000 data, so they are not first recognised by a signature.
bool FitsAsJpxData(const std::string& bytes) {
  return ImageDecodeFits(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), EImageBytes::Jpeg2000);
}

// A JP2 file's signature and file type boxes, then a box that declares `length` bytes and holds none.
std::string Jp2WithLongBox(uint32_t length) {
  // The first 32 bytes are the 12-byte signature box and the 20-byte file type box; the rest of
  // the generated file is dropped.
  const std::string head = Jp2File("", 1, 1, 1).substr(0, 32);
  std::string box;
  // Box lengths are big-endian, highest byte first: 100 << 20 is 0x06400000 and gives 06 40 00 00.
  // The length comes before the four-letter type.
  for (int i = 3; i >= 0; --i) box.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return head + box + "uuid";
}

}  // namespace

TEST(ImageBudget, Jpeg2000HeadersAreMeasuredBeforeDecoding) {
  struct Case {
    const char* name;
    std::string bytes;
    bool fits;
  };
  // Both the amount of samples and the number of colours can refuse an image. 2000 x 1500 x 3 is
  // 9,000,000 samples and fits, while 1000 x 1000 x 16,384 is over 16 thousand million and does
  // not. 255 components of 100 x 100 make only 2,550,000 samples, yet exceed the 32 colours
  // allowed. An opacity channel, the last argument of Jp2File, is not counted as a colour: 33
  // components with one of opacity leave 32 and fit, 34 leave 33 and do not.
  const Case cases[] = {
      {"a 2000 x 1500 RGB picture", brisktest::J2kCodestream(2000, 1500, 512, 512, 3), true},
      {"16,384 components of 1000 x 1000", brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), false},
      {"4 G x 4 G samples", brisktest::J2kCodestream(0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u, 1), false},
      {"65535 x 65535 one-sample tiles", brisktest::J2kCodestream(65535, 65535, 1, 1, 1), false},
      {"tiles of width 0", brisktest::J2kCodestream(100, 100, 0, 100, 1), false},
      {"a JP2 file of a 2000 x 1500 RGB picture", Jp2File(brisktest::J2kCodestream(2000, 1500, 2000, 1500, 3), 2000, 1500, 3),
       true},
      {"a JP2 file of 16,384 components", Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), 1000, 1000, 16384),
       false},
      {"a JP2 file cut before its codestream, whose image header is huge",
       Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 1), 1000, 1000, 16384).substr(0, 85), false},
      {"a JP2 file whose header follows a box of 70 KB",
       Jp2File(brisktest::J2kCodestream(2000, 1500, 2000, 1500, 3), 2000, 1500, 3, 70000), true},
      {"a JP2 file of 16,384 components whose header follows a box of 70 KB",
       Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), 1000, 1000, 16384, 70000), false},
      {"a JP2 file whose image header says one sample and whose codestream, after 70 KB, 16,384 components",
       Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384), 1, 1, 1, 70000), false},
      {"a JP2 file with no header box", Jp2File("", 1, 1, 1).substr(0, 32), false},
      {"a JP2 file whose first box would end beyond 64 MB", Jp2WithLongBox(100u << 20), false},
      {"bytes that are no JPEG 2000", std::string(4096, '\x5a'), true},
      // More colours than a colour space holds: the decoder would decode them all and then give up.
      {"32 components of 1000 x 1000", brisktest::J2kCodestream(1000, 1000, 1000, 1000, 32), true},
      {"33 components of 1000 x 1000", brisktest::J2kCodestream(1000, 1000, 1000, 1000, 33), false},
      {"120 components of 1000 x 1000", brisktest::J2kCodestream(1000, 1000, 1000, 1000, 120), false},
      {"255 components of 100 x 100", brisktest::J2kCodestream(100, 100, 100, 100, 255), false},
      {"a JP2 file of 33 components", Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 33), 1000, 1000, 33),
       false},
      {"a JP2 file of 32 colours and an opacity channel",
       Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 33), 1000, 1000, 33, 0, 1), true},
      {"a JP2 file of 33 colours and an opacity channel",
       Jp2File(brisktest::J2kCodestream(1000, 1000, 1000, 1000, 34), 1000, 1000, 34, 0, 1), false},
      {"a JP2 file cut before its codestream, whose image header declares 120 components",
       Jp2File(brisktest::J2kCodestream(100, 100, 100, 100, 1), 100, 100, 120).substr(0, 85), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fits(c.bytes), c.fits) << c.name;
    // Read in order from a stream, a chunk at a time, the boxes are followed to the same answer.
    EXPECT_EQ(FitsReadInChunks(c.bytes), c.fits) << c.name << ", read from a stream";
  }

  // Tiles cut off by the picture's edge count as whole ones: 1000 / 256 rounds up to 4 and 700 /
  // 256 to 3, so there are 12. Samples follow the picture's size, not the tiles': 3 x 1000 x 700 =
  // 2,100,000.
  CJpeg2000Header h;
  const std::string tiled = brisktest::J2kCodestream(1000, 700, 256, 256, 3);
  ASSERT_TRUE(ReadJpeg2000Header(reinterpret_cast<const unsigned char*>(tiled.data()), tiled.size(), h));
  EXPECT_EQ(h.m_nTiles, 4u * 3u);
  EXPECT_EQ(h.m_nSamples, 3u * 1000u * 700u);
  EXPECT_EQ(h.m_nComponents, 3u);
}

// The data of a /JPXDecode stream that does not start with a codestream is read as a JP2 box chain
// whatever its first box, as the decoder reads it; an image file is JPEG 2000 only with the
// signature box image readers recognise. Each case varies one property of the chain.
TEST(ImageBudget, JpegDataIsReadAsABoxChainWhateverItsFirstBox) {
  using brisktest::EJp2Boxes;
  using brisktest::Jp2Box;
  // The large codestream is over the budget and the small one well within it, so the answer for a
  // chain shows which of them was measured.
  const std::string large = brisktest::J2kCodestream(1000, 1000, 1000, 1000, 16384);
  const std::string small = brisktest::J2kCodestream(8, 8, 8, 8, 1);
  std::string ihdrSmall;
  // The length 14 is needed because the data begins with a zero byte; without it the string would
  // be empty.
  for (char c : std::string("\0\0\0\x08\0\0\0\x08\0\x01\x07\x07\0\0", 14)) ihdrSmall.push_back(c);
  struct Case {
    const char* name;
    std::string bytes;
    // The same bytes have two expected answers. As JPX data they must form a readable chain within
    // the budget, so even no bytes at all are refused. As a file, bytes not recognised as JPEG
    // 2000 are not held to this budget and pass, even with a large codestream inside.
    bool fitsAsJpxData;
    bool fitsAsFile;
  };
  const Case cases[] = {
      {"no signature box, a colour box first", brisktest::Jp2BoxesImage(EJp2Boxes::NoSignatureColourFirst), false, true},
      {"no signature box, a small image header first", brisktest::Jp2BoxesImage(EJp2Boxes::NoSignatureHeaderFirst),
       false, true},
      {"the signature box in the extended form", brisktest::Jp2BoxesImage(EJp2Boxes::ExtendedSignature), false, true},
      {"every box in the extended form", brisktest::Jp2BoxesImage(EJp2Boxes::ExtendedEveryBox), false, true},
      {"a small codestream box inside the header box", brisktest::Jp2BoxesImage(EJp2Boxes::DecoyInHeader), false,
       false},
      {"a whole small JP2 file", brisktest::Jp2BoxesImage(EJp2Boxes::HonestSmall), true, true},
      {"a whole JP2 file of 16,384 components", brisktest::Jp2BoxesImage(EJp2Boxes::HonestLarge), false, false},
      {"the codestream box alone, in the extended form", Jp2Box("jp2c", large, true), false, true},
      {"a small codestream box alone", Jp2Box("jp2c", small), true, true},
      {"a small image header box alone (the bytes end before a codestream)", Jp2Box("ihdr", ihdrSmall), true, true},
      {"a raw codestream", large, false, false},
      {"bytes that are no box chain", std::string(4096, '\x5a'), false, true},
      {"no bytes", std::string(), false, true},
  };
  // The stream reader is given the JPEG 2000 kind explicitly, since its default is AnyFile and
  // would give the answers of the file column.
  for (const Case& c : cases) {
    EXPECT_EQ(FitsAsJpxData(c.bytes), c.fitsAsJpxData) << c.name;
    EXPECT_EQ(FitsReadInChunks(c.bytes, EImageBytes::Jpeg2000), c.fitsAsJpxData) << c.name << ", read from a stream";
    EXPECT_EQ(Fits(c.bytes), c.fitsAsFile) << c.name << ", as an image file";
  }
}
