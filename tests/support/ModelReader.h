// A reader set up the way the conversions set theirs up: the target's real text measure, the page
// models of one target, each page's model released when the next one is made.
#pragma once

#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"

namespace brisktest {

inline void SetUpModelReader(CMuInterface& reader, int destType = kDestDocx) {
  reader.SetGetWidthOfString(TextMeasureFor(destType));
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetIsConvertibleWString(IsConvertibleWString);
  reader.SetDestType(destType, 1);
  reader.SetDeletePrevPage(true);
}

}  // namespace brisktest
