// What decoding one image may cost. Image decoders that allocate outside MuPDF's bounded allocator
// (OpenJPEG for JPEG 2000) are checked from the image's header before they run: an image whose
// decoding would need more than kMaxImageDecodeBytes is refused, so a small file that declares a
// huge image (thousands of components, billions of tiles) never reaches the decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// The most memory the decoding of one image may take.
inline constexpr uint64_t kMaxImageDecodeBytes = uint64_t{1} << 30;

// How many leading bytes of a JPEG 2000 stream JpegDecodeFits reads: its header lies in them.
inline constexpr size_t kJpeg2000HeaderBytes = 64 * 1024;

// What a JPEG 2000 header (a raw codestream's SIZ segment, or a JP2 file's image header box when
// its codestream starts later) declares.
struct CJpeg2000Header {
  uint64_t m_nWidth = 0;       // of the image area
  uint64_t m_nHeight = 0;
  uint32_t m_nComponents = 0;
  uint64_t m_nTiles = 1;
  uint64_t m_nSamples = 0;     // over all components, after their subsampling
  bool m_bValid = false;       // sides, tiles and components make sense
};

// Reads the header of a JPEG 2000 image (raw codestream or JP2 file) from its first bytes. False
// when the bytes are not JPEG 2000 or hold no header.
bool ReadJpeg2000Header(const unsigned char* data, size_t size, CJpeg2000Header& out);

// Bytes the decoder holds for the image: 32-bit samples of every component in the decoded image
// and in its tile buffers, and the state it keeps per tile and per tile component.
uint64_t Jpeg2000DecodeBytes(const CJpeg2000Header& header);

// Whether the image in `data` (its first bytes are enough, see kJpeg2000HeaderBytes) can be decoded
// within kMaxImageDecodeBytes: false for a JPEG 2000 header whose image is beyond it or makes no
// sense; true for one within it and for bytes that hold no JPEG 2000 header (the decoder then
// fails on them by itself, or they are another format).
bool ImageDecodeFits(const unsigned char* data, size_t size);
