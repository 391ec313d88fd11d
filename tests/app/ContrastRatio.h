// The contrast ratio of two opaque colours as the web's accessibility guidelines define it (1 to 21;
// 4.5 or more reads well for normal text), for the checks of what the screens draw.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace apptest {

inline double Contrast(QColor a, QColor b) {
  const auto luminance = [](QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace apptest
