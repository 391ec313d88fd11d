#include "Common/ImageBudget.h"

#include <algorithm>
#include <cstring>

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

// A JP2 file: walks its top-level boxes for the codestream, or failing that the image header box.
bool ReadJp2(const unsigned char* data, size_t size, CJpeg2000Header& out) {
  static const unsigned char kSignature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  if (size < 12 || std::memcmp(data, kSignature, 12) != 0) return false;
  bool haveIhdr = false;
  CJpeg2000Header ihdr;
  // Boxes inside a superbox are walked like top-level ones (the image header sits in jp2h).
  size_t pos = 12;
  while (pos + 8 <= size) {
    uint64_t length = Be32(data + pos);
    const unsigned char* type = data + pos + 4;
    size_t head = 8;
    if (length == 1) {
      if (pos + 16 > size) break;
      length = Be64(data + pos + 8);
      head = 16;
    }
    if (std::memcmp(type, "jp2c", 4) == 0) {
      if (ReadSiz(data + pos + head, size - pos - head, out)) return true;
      break;  // cut within the codestream's header: the image header box tells what it can
    }
    if (std::memcmp(type, "jp2h", 4) == 0) {
      pos += head;  // enter the superbox
      continue;
    }
    if (std::memcmp(type, "ihdr", 4) == 0 && pos + head + 10 <= size) {
      const unsigned char* h = data + pos + head;
      ihdr.m_nHeight = Be32(h);
      ihdr.m_nWidth = Be32(h + 4);
      ihdr.m_nComponents = Be16(h + 8);
      ihdr.m_nSamples = SatMul(SatMul(ihdr.m_nWidth, ihdr.m_nHeight), ihdr.m_nComponents);
      ihdr.m_bValid = ihdr.m_nWidth > 0 && ihdr.m_nHeight > 0 && ihdr.m_nComponents > 0;
      haveIhdr = true;
    }
    if (length == 0) break;  // the last box runs to the end of the file
    if (length < head || length > size - pos) break;
    pos += static_cast<size_t>(length);
  }
  if (!haveIhdr) return false;
  out = ihdr;
  return true;
}

}  // namespace

bool ReadJpeg2000Header(const unsigned char* data, size_t size, CJpeg2000Header& out) {
  if (!data) return false;
  return ReadSiz(data, size, out) || ReadJp2(data, size, out);
}

uint64_t Jpeg2000DecodeBytes(const CJpeg2000Header& h) {
  // Each sample is held as a 32-bit value twice (the tile's buffer and the decoded image), and the
  // decoder keeps about 2 KB of coding parameters per tile component and 1 KB per tile.
  uint64_t bytes = SatMul(h.m_nSamples, 8);
  bytes = SatAdd(bytes, SatMul(SatMul(h.m_nTiles, h.m_nComponents), 2048));
  return SatAdd(bytes, SatMul(h.m_nTiles, 1024));
}

bool ImageDecodeFits(const unsigned char* data, size_t size) {
  CJpeg2000Header header;
  if (!ReadJpeg2000Header(data, size, header)) return true;
  return header.m_bValid && Jpeg2000DecodeBytes(header) <= kMaxImageDecodeBytes;
}
