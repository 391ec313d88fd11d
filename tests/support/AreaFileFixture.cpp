/*
 * Streams a synthetic area file to disk as XML, nested as pages, grids, then lines and cells.
 * Nothing but one small number buffer is held in memory, so the size is bounded only by the three
 * counts.
 */
#include "support/AreaFileFixture.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <string>

namespace brisktest {

bool WriteLargeAreaFile(const std::filesystem::path& path, int pages, int areas, int lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  char buf[160];
  const auto number = [&buf](double v) {
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return std::string(buf);
  };
  out << "<?xml version=\"1.0\"?>\n<root>";
  // An odd count gives the extra line to the rows: 5 lines make 3 rows and 2 columns.
  const int rows = (lines + 1) / 2, cols = lines / 2;
  for (int p = 1; p <= pages; ++p) {
    out << "<Page" << p << '>';
    for (int a = 1; a <= areas; ++a) {
      // Areas overlap on the page: only their number and size matter here.
      const double x = 20 + (a % 10) * 2.0, y = 20 + (a / 10) * 2.0, side = 500;
      out << "<Grid" << a << "><Type>0</Type><Layout>" << number(x) << ',' << number(y) << ',' << number(side) << ','
          << number(side) << "</Layout><Horilize>";
      // With 3 rows the offsets are 0, 250 and 500; max keeps a single row from dividing by zero.
      for (int r = 0; r < rows; ++r)
        out << "<Line>" << number(x) << ',' << number(y + side * r / std::max(1, rows - 1)) << ',' << number(side)
            << ",1.000000</Line>";
      out << "</Horilize><Vertical>";
      for (int c = 0; c < cols; ++c)
        out << "<Line>" << number(x + side * c / std::max(1, cols - 1)) << ',' << number(y) << ",1.000000,"
            << number(side) << "</Line>";
      out << "</Vertical><Cells>";
      for (int c = 1; c < cols; ++c) out << "<Cell>1," << c << ",1," << c << "</Cell>";
      out << "</Cells></Grid" << a << '>';
    }
    out << "</Page" << p << '>';
  }
  out << "</root>\n";
  // Flushing first lets a late write error, such as a full disk, reach the result.
  return static_cast<bool>(out.flush());
}

}  // namespace brisktest
