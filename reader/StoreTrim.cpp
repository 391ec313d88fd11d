#include "reader/StoreTrim.h"

#include "reader/MuLimits.h"

namespace nsMuLimits {

void CStoreTrim::Trim(fz_context* ctx) {
  if (!ctx) return;
  size_t held = BoundedBytesInUse();
  if (!m_bStarted || held < m_nFloor) m_nFloor = held;
  m_bStarted = true;
  // Each round halves the store; a round that gives back less than this finds the rest in use or
  // outside the store, which becomes the new floor.
  constexpr size_t kLeastGivenBack = kStoreKeepBytes / 64;
  for (int round = 0; round < 16 && held > m_nFloor + kStoreKeepBytes; ++round) {
    fz_shrink_store(ctx, 50);
    const size_t now = BoundedBytesInUse();
    if (now + kLeastGivenBack > held) {
      m_nFloor = now;
      break;
    }
    held = now;
  }
}

}  // namespace nsMuLimits
