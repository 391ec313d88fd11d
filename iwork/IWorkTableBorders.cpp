/*
 * Settles which cell side draws each unit edge of a table grid, first come first served, and
 * recognises a side that has the look of an undrawn one.
 */
#include "iwork/IWorkTableBorders.h"

bool IWorkIsDefaultBorderSide(const CIWorkBorderSide& side, double defaultAlpha) {
  const nsPDFData::CColor& c = *side.color;
  return c.m_dRed == 0 && c.m_dGreen == 0 && c.m_dBlue == 0 && c.m_dAlpha == defaultAlpha && side.width == 1.0f &&
         side.style == 0;
}

std::wstring IWorkClaimBorderSide(std::vector<bool>& claimed, int from, int to,
                                  const std::function<size_t(int)>& edgeIndex,
                                  const std::function<std::wstring()>& makeStyle,
                                  const std::function<void(int)>& addRun) {
  std::wstring xml;
  bool made = false;
  for (int k = from; k <= to; ++k) {
    const size_t edge = edgeIndex(k);
    // An index past the end is passed over like a claimed edge, so nothing is written outside the
    // vector.
    if (edge >= claimed.size() || claimed[edge]) continue;
    claimed[edge] = true;
    // For edges 2 to 4 with 3 already taken, the style is made at 2 and runs are added for 2 and
    // 4.
    if (!made) {
      xml = makeStyle();
      made = true;
    }
    addRun(k);
  }
  return xml;
}
