// The ruling of table cells in the iWork writers: each side of a cell that is drawn claims the
// unit edges of the grid it lies on; the first cell to reach an edge keeps it, and a side makes its
// border style at its first claim and a style run on every edge it claims.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

struct CIWorkBorderSide {
  const nsPDFData::CColor* color;
  int style;  // dash style code
  float width;
};

// A side as the table model leaves an undrawn one: black with the given alpha, 1 point, solid.
bool IWorkIsDefaultBorderSide(const CIWorkBorderSide& side, double defaultAlpha);

// Walks the unit edges k = from..to of one side. `edgeIndex`(k) numbers an edge in `claimed` (which
// has room for every number). An edge not claimed yet is claimed: the first one calls `makeStyle`
// (returning the style's text), each one calls `addRun`(k). Returns the style's text, empty when
// the side claimed nothing.
std::wstring IWorkClaimBorderSide(std::vector<bool>& claimed, int from, int to,
                                  const std::function<size_t(int)>& edgeIndex,
                                  const std::function<std::wstring()>& makeStyle,
                                  const std::function<void(int)>& addRun);
