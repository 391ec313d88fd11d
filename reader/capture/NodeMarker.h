// The marker the recorder writes into the display list before every node: an optional-content
// layer whose name carries the node's ordinal. Replays read it and never pass it on.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nsPDFCapture {

inline constexpr char kNodeMarkerPrefix[] = "\x01" "brisk-node:";
inline constexpr size_t kNodeMarkerSize = 32;

inline void FormatNodeMarker(char (&buf)[kNodeMarkerSize], int ordinal) {
  std::snprintf(buf, sizeof buf, "%s%d", kNodeMarkerPrefix, ordinal);
}

// The ordinal carried by a marker name, or 0 when the name is not a marker.
inline int ParseNodeMarker(const char* name) {
  const size_t n = sizeof kNodeMarkerPrefix - 1;
  if (!name || std::strncmp(name, kNodeMarkerPrefix, n) != 0) return 0;
  const long v = std::strtol(name + n, nullptr, 10);
  return v > 0 && v < 0x7fffffffL ? static_cast<int>(v) : 0;
}

}  // namespace nsPDFCapture
