// Page content of a ruled table for the preview's widget tests.
#pragma once

#include <sstream>
#include <string>

namespace apptest {

// A ruled table of 3 rows of 30 and 3 columns of 100 with its top-left corner at (x, top) in the
// page's reading coordinates (y down), and the text "R<row>C<col>" in every cell. `rotate` is the
// page's /Rotate (0 or 90) on a 612 x 792 box: for 90 the content is drawn so that the turned page
// reads it upright.
inline std::string RuledTable(float x, float top, int rotate) {
  // Reading point (ax, ay) to PDF user space.
  const auto user = [rotate](float ax, float ay) {
    std::ostringstream s;
    if (rotate == 90)
      s << ay << ' ' << ax;
    else
      s << ax << ' ' << 792 - ay;
    return s.str();
  };
  std::ostringstream s;
  s << "0 0 0 RG 1 w\n";
  for (float r : {0.f, 30.f, 60.f, 90.f}) s << user(x, top + r) << " m " << user(x + 300, top + r) << " l S\n";
  for (float c : {0.f, 100.f, 200.f, 300.f}) s << user(x + c, top) << " m " << user(x + c, top + 90) << " l S\n";
  for (int row = 1; row <= 3; ++row)
    for (int col = 1; col <= 3; ++col) {
      const std::string matrix = rotate == 90 ? "0 1 -1 0 " : "1 0 0 1 ";
      s << "BT /F1 10 Tf " << matrix << user(x + 100 * (col - 1) + 8, top + 30 * (row - 1) + 19) << " Tm (R" << row
        << 'C' << col << ") Tj ET\n";
    }
  return s.str();
}

}  // namespace apptest
