// MuPDF's resource store keeps what MuPDF decoded (fonts, images, colour spaces) for later use, up
// to the limit its context was made with. Over a long job of pages with resources of their own,
// what earlier pages left behind fills it to that limit, and the job's memory grows with its page
// count. CStoreTrim::Trim, called before each page, gives back resources, those used longest ago
// first, while MuPDF holds more than kStoreKeepBytes beyond what it holds besides them (the
// document, what is in use): a job's peak is then set by its largest page, and what the pages use
// again and again stays decoded while it fits. A page itself may still fill the store to its limit.
#pragma once

#include <cstddef>

extern "C" {
typedef struct fz_context fz_context;
}

namespace nsMuLimits {

inline constexpr size_t kStoreKeepBytes = size_t{64} << 20;

// One per open document and context. MuPDF's bytes are counted over the whole process (the bounded
// contexts'), so what other contexts hold makes it give back more, never less.
class CStoreTrim {
 public:
  void Trim(fz_context* ctx);

 private:
  size_t m_nFloor = 0;  // what MuPDF held when the store had no more to give back
  bool m_bStarted = false;
};

}  // namespace nsMuLimits
