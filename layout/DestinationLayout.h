// The layout step of a page conversion: which flow and paragraph passes run for each destination,
// after the links of the page have been imported and before the page pictures are written.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// Destination types that reach the layout step.
enum {
  emDestWord = 1,
  emDestPowerPoint = 2,
  emDestExcel = 3,
  emDestEpub = 6,
  emDestDoc = 10,  // ".doc" (RTF content)
  emDestPages = 11,
  emDestNumbers = 12,
  emDestKeynote = 13,
};

// Word and ".doc" lay out only with Word option 1 or 2; any other destination value runs nothing.
void RunLayoutStep(CTextPage* page, int destType, int wordOption);

}  // namespace nsPDFData
