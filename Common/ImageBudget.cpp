#include "Common/ImageBudget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

uint32_t Be16(const unsigned char* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint64_t Be64(const unsigned char* p) { return (uint64_t{Be32(p)} << 32) | Be32(p + 4); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0); }

// Saturating arithmetic: a declared image may overflow any fixed width.
uint64_t SatMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}
uint64_t SatAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A codestream starting at p (SOC then SIZ).
bool ReadSiz(const unsigned char* p, size_t size, CJpeg2000Header& out) {
  if (size < 4 + 2 + 38 || Be16(p) != 0xFF4F || Be16(p + 2) != 0xFF51) return false;
  const unsigned char* s = p + 4;
  const uint32_t length = Be16(s);
  const uint64_t xsiz = Be32(s + 4), ysiz = Be32(s + 8), xo = Be32(s + 12), yo = Be32(s + 16);
  const uint64_t xt = Be32(s + 20), yt = Be32(s + 24), xto = Be32(s + 28), yto = Be32(s + 32);
  const uint32_t comps = Be16(s + 36);
  out = CJpeg2000Header();
  out.m_nComponents = comps;
  out.m_bValid = xsiz > xo && ysiz > yo && xt > 0 && yt > 0 && xto <= xo && yto <= yo && comps > 0 &&
                 length >= 38 + 3 * comps && xt + xto > xo && yt + yto > yo;
  if (!out.m_bValid) return true;
  out.m_nWidth = xsiz - xo;
  out.m_nHeight = ysiz - yo;
  out.m_nTiles = SatMul(CeilDiv(xsiz - xto, xt), CeilDiv(ysiz - yto, yt));
  // Subsampling of each component; those beyond the bytes read count as not subsampled.
  const size_t have = size - 4;
  for (uint32_t c = 0; c < comps; ++c) {
    uint64_t dx = 1, dy = 1;
    const size_t at = 38 + 3 * static_cast<size_t>(c);
    if (at + 3 <= have) {
      dx = s[at + 1];
      dy = s[at + 2];
      if (dx == 0 || dy == 0) {
        out.m_bValid = false;
        return true;
      }
    }
    const uint64_t cw = CeilDiv(xsiz, dx) - CeilDiv(xo, dx), ch = CeilDiv(ysiz, dy) - CeilDiv(yo, dy);
    out.m_nSamples = SatAdd(out.m_nSamples, SatMul(cw, ch));
  }
  return true;
}

// Bytes read in order from a reader, with the position reached. Bytes already read to tell what
// the data is can be handed back once (Unread), to be read again first.
struct CSequence {
  ImageByteReader read;
  void* source;
  uint64_t pos = 0;
  unsigned char back[16] = {};
  size_t backLength = 0, backPos = 0;

  // Reads n bytes, fewer when the bytes end first; how many were read.
  size_t Take(unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n && backPos < backLength) out[got++] = back[backPos++];
    while (got < n) {
      const size_t r = read(source, out + got, n - got);
      if (r == 0) break;
      got += std::min(r, n - got);
    }
    pos += got;
    return got;
  }

  // Hands the n bytes last read (at most sizeof back, read since the start) back to be read again.
  void Unread(const unsigned char* bytes, size_t n) {
    backLength = std::min(n, sizeof back);
    backPos = 0;
    std::memcpy(back, bytes, backLength);
    pos -= backLength;
  }

  // Reads through n bytes; false when the bytes end first.
  bool Skip(uint64_t n) {
    unsigned char scratch[4096];
    while (n > 0) {
      const size_t want = n < sizeof scratch ? static_cast<size_t>(n) : sizeof scratch;
      if (Take(scratch, want) < want) return false;
      n -= want;
    }
    return true;
  }
};

// Reads a channel definition box's body of `body` bytes; *opacity counts its opacity channels. False
// when the bytes end first.
bool ReadOpacityChannels(CSequence& in, uint64_t body, uint32_t* opacity) {
  unsigned char entry[6];
  if (in.Take(entry, 2) < 2) return false;
  body -= 2;
  uint32_t count = Be16(entry);
  *opacity = 0;
  for (; count > 0 && body >= 6; --count, body -= 6) {
    if (in.Take(entry, 6) < 6) return false;
    const uint32_t kind = Be16(entry + 2);
    if (kind == 1 || kind == 2) ++*opacity;
  }
  return in.Skip(body);
}

// The boxes of a JP2 file from its first, followed to the codestream, whose header is read into
// `buffer` (kJpeg2000HeaderBytes). The boxes inside the header superbox (jp2h) are walked too (the
// image header box sits in it), but a codestream box among them is passed over as the decoder does:
// it takes the first codestream box after the header superbox. Any box may give its length in the
// extended form.
EJpeg2000Header ReadJp2Boxes(CSequence& in, unsigned char* buffer, CJpeg2000Header& out) {
  bool haveIhdr = false;
  CJpeg2000Header ihdr;
  uint32_t opacity = 0;
  uint64_t headerEnd = 0;  // where the header superbox being walked ends; 0 outside it
  while (true) {
    if (headerEnd != 0 && in.pos >= headerEnd) headerEnd = 0;
    const uint64_t start = in.pos;
    unsigned char box[16];
    if (in.Take(box, 8) < 8) break;  // the file ends
    uint64_t length = Be32(box);
    uint64_t head = 8;
    if (length == 1) {
      if (in.Take(box + 8, 8) < 8) break;
      length = Be64(box + 8);
      head = 16;
    }
    const unsigned char* type = box + 4;
    if (std::memcmp(type, "jp2c", 4) == 0 && headerEnd == 0) {
      if (ReadSiz(buffer, in.Take(buffer, kJpeg2000HeaderBytes), out)) {
        out.m_nOpacityChannels = opacity;
        return EJpeg2000Header::Found;
      }
      break;  // cut within the codestream's header: the image header box tells what it can
    }
    if (std::memcmp(type, "jp2h", 4) == 0 && headerEnd == 0) {
      // Enter the superbox. One whose length makes no sense is walked to the end of the file: its
      // boxes still count as the header's.
      headerEnd = length == 0 || length < head || length > UINT64_MAX - start ? UINT64_MAX : start + length;
      continue;
    }
    if (length == 0) break;  // the last box runs to the end of the file: no codestream follows
    if (length < head) break;
    uint64_t body = length - head;
    if (std::memcmp(type, "ihdr", 4) == 0 && body >= 10) {
      unsigned char h[10];
      if (in.Take(h, 10) < 10) break;
      body -= 10;
      ihdr.m_nHeight = Be32(h);
      ihdr.m_nWidth = Be32(h + 4);
      ihdr.m_nComponents = Be16(h + 8);
      ihdr.m_nSamples = SatMul(SatMul(ihdr.m_nWidth, ihdr.m_nHeight), ihdr.m_nComponents);
      ihdr.m_bValid = ihdr.m_nWidth > 0 && ihdr.m_nHeight > 0 && ihdr.m_nComponents > 0;
      haveIhdr = true;
    } else if (std::memcmp(type, "cdef", 4) == 0 && body >= 2) {
      // Channel definitions: a count, then per channel its index, its type (1 and 2: opacity) and
      // its association.
      if (!ReadOpacityChannels(in, body, &opacity)) break;
      body = 0;
    }
    // The codestream would start beyond what is followed: its header is not looked for.
    if (in.pos > kJp2MaxCodestreamOffset || body > kJp2MaxCodestreamOffset - in.pos) return EJpeg2000Header::Missing;
    if (!in.Skip(body)) break;
  }
  if (!haveIhdr) return EJpeg2000Header::Missing;
  out = ihdr;
  out.m_nOpacityChannels = opacity;
  return EJpeg2000Header::Found;
}

struct CMemorySource {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

size_t ReadMemory(void* source, unsigned char* out, size_t size) {
  auto* m = static_cast<CMemorySource*>(source);
  const size_t n = std::min(size, m->size - m->pos);
  if (n > 0) std::memcpy(out, m->data + m->pos, n);
  m->pos += n;
  return n;
}

}  // namespace

EJpeg2000Header ReadJpeg2000Header(ImageByteReader read, void* source, CJpeg2000Header& out, EImageBytes kind) {
  static const unsigned char kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (!read) return EJpeg2000Header::NotJpeg2000;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kJpeg2000HeaderBytes]);
  if (!buffer) return EJpeg2000Header::Missing;
  CSequence in{read, source};
  const size_t first = in.Take(buffer.get(), sizeof kSignature);
  if (first >= 2 && Be16(buffer.get()) == 0xFF4F) {
    const size_t rest = in.Take(buffer.get() + first, kJpeg2000HeaderBytes - first);
    return ReadSiz(buffer.get(), first + rest, out) ? EJpeg2000Header::Found : EJpeg2000Header::NotJpeg2000;
  }
  if (kind == EImageBytes::AnyFile &&
      (first < sizeof kSignature || std::memcmp(buffer.get(), kSignature, sizeof kSignature) != 0))
    return EJpeg2000Header::NotJpeg2000;
  in.Unread(buffer.get(), first);
  return ReadJp2Boxes(in, buffer.get(), out);
}

bool ReadJpeg2000Header(const unsigned char* data, size_t size, CJpeg2000Header& out, EImageBytes kind) {
  if (!data) return false;
  CMemorySource memory{data, size, 0};
  return ReadJpeg2000Header(ReadMemory, &memory, out, kind) == EJpeg2000Header::Found;
}

uint64_t Jpeg2000DecodeBytes(const CJpeg2000Header& h) {
  // Each sample is held as a 32-bit value twice (the tile's buffer and the decoded image), and the
  // decoder keeps about 2 KB of coding parameters per tile component and 1 KB per tile.
  uint64_t bytes = SatMul(h.m_nSamples, 8);
  bytes = SatAdd(bytes, SatMul(SatMul(h.m_nTiles, h.m_nComponents), 2048));
  return SatAdd(bytes, SatMul(h.m_nTiles, 1024));
}

bool Jpeg2000HasTooManyColours(const CJpeg2000Header& h) {
  return h.m_nComponents > h.m_nOpacityChannels && h.m_nComponents - h.m_nOpacityChannels > kMaxColourComponents;
}

bool ImageDecodeFits(ImageByteReader read, void* source, EImageBytes kind) {
  CJpeg2000Header header;
  switch (ReadJpeg2000Header(read, source, header, kind)) {
    case EJpeg2000Header::NotJpeg2000:
      return true;
    case EJpeg2000Header::Missing:
      return false;
    case EJpeg2000Header::Found:
      break;
  }
  return header.m_bValid && !Jpeg2000HasTooManyColours(header) && Jpeg2000DecodeBytes(header) <= kMaxImageDecodeBytes;
}

bool ImageDecodeFits(const unsigned char* data, size_t size, EImageBytes kind) {
  if (!data) return kind == EImageBytes::AnyFile;
  CMemorySource memory{data, size, 0};
  return ImageDecodeFits(ReadMemory, &memory, kind);
}
