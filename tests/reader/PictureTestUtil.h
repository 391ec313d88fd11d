// Helpers for the picture tests: decoding JPEG bytes (with MuPDF's decoder), checking the JFIF
// header, and a temporary file-size limit that makes writes fail part-way like a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace picturetest {

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // width x height x 3
  int Channel(int x, int y, int c) const { return rgb[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

namespace detail {
// An RGB pixmap of the decoded picture (caller drops it), or null when MuPDF cannot decode it.
inline fz_pixmap* DecodeToPixmap(fz_context* ctx, const unsigned char* data, size_t size) {
  fz_buffer* volatile buf = nullptr;
  fz_image* volatile image = nullptr;
  fz_pixmap* volatile decoded = nullptr;
  fz_pixmap* volatile rgb = nullptr;
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, data, size);
    image = fz_new_image_from_buffer(ctx, buf);
    decoded = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    rgb = fz_convert_pixmap(ctx, decoded, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 0);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, decoded);
    fz_drop_image(ctx, image);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) rgb = nullptr;
  return rgb;
}
}  // namespace detail

// Decodes a picture file's bytes into RGB; false when they are not a decodable picture.
inline bool Decode(const unsigned char* data, size_t size, Decoded& out) {
  out = Decoded();
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  fz_pixmap* pix = detail::DecodeToPixmap(ctx, data, size);
  if (pix) {
    out.width = fz_pixmap_width(ctx, pix);
    out.height = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const unsigned char* s = fz_pixmap_samples(ctx, pix);
    const size_t stride = static_cast<size_t>(fz_pixmap_stride(ctx, pix));
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        for (int c = 0; c < 3; ++c) out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] = s[y * stride + x * n + c];
    fz_drop_pixmap(ctx, pix);
  }
  fz_drop_context(ctx);
  return pix != nullptr;
}
inline bool Decode(const std::string& bytes, Decoded& out) {
  return Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
}

// A complete JPEG file (SOI first, EOI last) whose JFIF header gives 72 x 72 dots per inch.
inline bool IsJfif72Jpeg(const unsigned char* d, size_t n) {
  if (n < 20) return false;
  const bool soi = d[0] == 0xFF && d[1] == 0xD8, eoi = d[n - 2] == 0xFF && d[n - 1] == 0xD9;
  const bool app0 = d[2] == 0xFF && d[3] == 0xE0 && std::string(reinterpret_cast<const char*>(d + 6), 5) == std::string("JFIF\0", 5);
  const bool dpi72 = d[13] == 1 && d[14] == 0 && d[15] == 72 && d[16] == 0 && d[17] == 72;
  return soi && eoi && app0 && dpi72;
}
inline bool IsJfif72Jpeg(const std::string& b) {
  return IsJfif72Jpeg(reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

// While alive, files of this process cannot grow beyond `bytes`: writes past it fail (EFBIG)
// instead of raising SIGXFSZ, as on a full disk.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_old;
    limit.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_oldHandler);
  }
  bool active() const { return m_active; }

 private:
  struct rlimit m_old {};
  void (*m_oldHandler)(int) = nullptr;
  bool m_active = false;
};

// Deterministic noise that JPEG cannot compress much.
inline std::vector<unsigned char> Noise(size_t n, uint32_t seed = 12345) {
  std::vector<unsigned char> v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<unsigned char>(seed >> 24);
  }
  return v;
}

}  // namespace picturetest
