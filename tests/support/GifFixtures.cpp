#include "support/GifFixtures.h"

#include <algorithm>
#include <fstream>

namespace brisktest {

namespace {

void Put16(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// LZW codes of width 3 (minimum code size 2: clear 4, end 5), packed least significant bit first.
class CCodeWriter {
 public:
  void Code(int code) {
    m_acc |= static_cast<unsigned>(code) << m_bits;
    m_bits += 3;
    while (m_bits >= 8) {
      m_data.push_back(static_cast<char>(m_acc & 0xFF));
      m_acc >>= 8;
      m_bits -= 8;
    }
  }
  // The data as sub-blocks of at most 255 bytes and the terminator.
  std::string Blocks() {
    if (m_bits > 0) m_data.push_back(static_cast<char>(m_acc & 0xFF));
    m_acc = 0;
    m_bits = 0;
    std::string out;
    for (size_t at = 0; at < m_data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, m_data.size() - at);
      out.push_back(static_cast<char>(n));
      out.append(m_data, at, n);
    }
    out.push_back('\0');
    return out;
  }

 private:
  std::string m_data;
  unsigned m_acc = 0;
  int m_bits = 0;
};

// The frame's pixels as literal codes; a clear code before every two literals keeps the table
// below eight entries, so every code stays three bits wide.
std::string FrameData(const GifFrameSpec& f) {
  CCodeWriter w;
  const long long pixels = f.full ? static_cast<long long>(f.width) * f.height : 1;
  for (long long i = 0; i < pixels; ++i) {
    if (i % 2 == 0) w.Code(4);
    w.Code(f.colour);
  }
  w.Code(5);
  return w.Blocks();
}

}  // namespace

std::string AnimatedGif(int screenW, int screenH, const std::vector<GifFrameSpec>& frames) {
  std::string out = "GIF89a";
  Put16(out, screenW);
  Put16(out, screenH);
  out.push_back(static_cast<char>(0x81));  // global table of 4 colours (2 bits)
  out.push_back('\0');                     // background index
  out.push_back('\0');                     // aspect
  const unsigned char palette[] = {0, 0, 255, 255, 0, 0, 0, 160, 0, 255, 255, 255};
  out.append(reinterpret_cast<const char*>(palette), sizeof(palette));
  std::string shortData;  // shared by the short frames of one colour
  int shortColour = -1;
  for (const GifFrameSpec& f : frames) {
    out.push_back(0x2C);
    Put16(out, f.left);
    Put16(out, f.top);
    Put16(out, f.width);
    Put16(out, f.height);
    out.push_back('\0');  // no local table, not interlaced
    out.push_back('\x02');
    if (!f.full && f.colour == shortColour) {
      out += shortData;
    } else {
      const std::string data = FrameData(f);
      if (!f.full) shortData = data, shortColour = f.colour;
      out += data;
    }
  }
  out.push_back(0x3B);
  return out;
}

std::string HugeAnimationGif() {
  std::vector<GifFrameSpec> frames(2000);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = {0, 0, 2000, 2000, static_cast<int>(i % 3), false};
  return AnimatedGif(2000, 2000, frames);
}

std::string GiantFrameGif() { return AnimatedGif(1, 1, {{0, 0, 65535, 65535, 1, false}}); }

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace brisktest
