// What decoding one image may cost. Image decoders that allocate outside MuPDF's bounded allocator
// (OpenJPEG for JPEG 2000) are checked from the image's header before they run: an image whose
// decoding would need more than kMaxImageDecodeBytes, whose header cannot be found, or whose colour
// components are more than a colour space holds, is refused, so a small file that declares a huge
// image (thousands of components, billions of tiles) never reaches the decoder, and nor does an
// image that the decoder would decode in full only to give up on its colours.
#pragma once

#include <cstddef>
#include <cstdint>

// The most memory the decoding of one image may take.
inline constexpr uint64_t kMaxImageDecodeBytes = uint64_t{1} << 30;

// How many bytes of a JPEG 2000 codestream are read for its header (its SIZ segment lies in them).
inline constexpr size_t kJpeg2000HeaderBytes = 64 * 1024;

// How far into a JP2 file its boxes are followed to the codestream: a file whose codestream starts
// later is refused, as is one whose header is not found in its bytes.
inline constexpr uint64_t kJp2MaxCodestreamOffset = uint64_t{64} << 20;

// The most colour components of an image: no colour space holds more (MuPDF's limit), and MuPDF
// refuses a JPEG 2000 image with more once it has decoded all of it.
inline constexpr uint32_t kMaxColourComponents = 32;

// What a JPEG 2000 header (a raw codestream's SIZ segment, or a JP2 file's image header box when
// its codestream cannot be read) declares.
struct CJpeg2000Header {
  uint64_t m_nWidth = 0;       // of the image area
  uint64_t m_nHeight = 0;
  uint32_t m_nComponents = 0;
  uint64_t m_nTiles = 1;
  uint64_t m_nSamples = 0;     // over all components, after their subsampling
  uint32_t m_nOpacityChannels = 0;  // components that a JP2 file's channel definition box makes opacity
  bool m_bValid = false;       // sides, tiles and components make sense
};

// Reads an image's bytes in order: copies up to `size` of the next bytes of `source` to `out` and
// returns how many; 0 at the end or when no more can be read. It must not throw.
using ImageByteReader = size_t (*)(void* source, unsigned char* out, size_t size);

// What reading a JPEG 2000 header found.
enum class EJpeg2000Header {
  NotJpeg2000,  // the bytes start neither a codestream nor a JP2 file
  Found,        // the header was read
  Missing,      // a JP2 file whose header is not in its bytes, or whose codestream starts beyond
                // kJp2MaxCodestreamOffset
};

// What the bytes are known to be.
enum class EImageBytes {
  AnyFile,   // a file of any image format: JPEG 2000 when it starts with a codestream (SOC) or with
             // a JP2 file's signature box as image file readers recognise it
  Jpeg2000,  // the data of a JPEG 2000 image (a PDF's /JPXDecode stream): a codestream when it starts
             // with SOC, else a JP2 box chain whatever its first box (the decoder reads it so, with
             // or without a signature box, which may have the extended length)
};

// Reads the header of a JPEG 2000 image from its bytes, read in order from `source`: a raw
// codestream's SIZ segment from its first kJpeg2000HeaderBytes, or a JP2 file's boxes followed (each
// box read through; any box may give its length in the extended form) to its first codestream box
// outside the header superbox (jp2h) and that codestream's SIZ segment; when the bytes end before
// that, the image header box (ihdr) read on the way.
EJpeg2000Header ReadJpeg2000Header(ImageByteReader read, void* source, CJpeg2000Header& out,
                                   EImageBytes kind = EImageBytes::AnyFile);

// The same over bytes in memory. True when the header was found.
bool ReadJpeg2000Header(const unsigned char* data, size_t size, CJpeg2000Header& out,
                        EImageBytes kind = EImageBytes::AnyFile);

// Bytes the decoder holds for the image: 32-bit samples of every component in the decoded image
// and in its tile buffers, and the state it keeps per tile and per tile component.
uint64_t Jpeg2000DecodeBytes(const CJpeg2000Header& header);

// Whether the image has more colour components (its components but its opacity channels) than
// kMaxColourComponents.
bool Jpeg2000HasTooManyColours(const CJpeg2000Header& header);

// Whether the image whose bytes `source` gives (see ReadJpeg2000Header) can be decoded within
// kMaxImageDecodeBytes: false for a JPEG 2000 header whose image is beyond it, makes no sense or has
// too many colours (Jpeg2000HasTooManyColours) and for a JP2 file whose header is missing (for
// EImageBytes::Jpeg2000, any bytes that start no codestream and in whose boxes no header is found);
// true for one within it and for bytes that start no JPEG 2000 image (the decoder then fails on
// them by itself, or they are another format).
bool ImageDecodeFits(ImageByteReader read, void* source, EImageBytes kind = EImageBytes::AnyFile);

// The same over an image's bytes in memory (the whole file).
bool ImageDecodeFits(const unsigned char* data, size_t size, EImageBytes kind = EImageBytes::AnyFile);
