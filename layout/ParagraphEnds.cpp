#include "layout/ParagraphEnds.h"

#include <algorithm>
#include <cmath>

#include "layout/FlowTree.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

// Whether a word ends a sentence: a full stop, question or exclamation mark (Arabic, Urdu and Hebrew
// ones included), closing brackets and quotation marks after it.
bool EndsSentence(const std::wstring& text) {
  std::wstring::size_type end = text.size();
  while (end > 0 && std::wstring(L")]}\"'\u00BB\u201D\u2019").find(text[end - 1]) != std::wstring::npos) --end;
  if (end == 0) return false;
  const wchar_t c = text[end - 1];
  return c == L'.' || c == L'!' || c == L'?' || c == 0x061F || c == 0x06D4 || c == 0x05C3;
}

float RelativeDifference(float a, float b) { return SafeDiv(std::fabs(a - b), std::max(a, b)); }

}  // namespace

bool EndEdgeLineEndsParagraph(float needed, float blockWidth, float shortOfStart, bool justified,
                              const std::wstring& lastWord, float tol) {
  if (justified && shortOfStart > tol && EndsSentence(lastWord)) return true;
  return needed <= blockWidth - tol;
}

bool LinesSpacedUnevenly(const CLayout& a, const CLayout& b, const CLayout& c) {
  const float gap = b.pos.y - Bottom(a), gap2 = c.pos.y - Bottom(b);
  const float d = std::fabs(gap - gap2);
  if (!(d > 3 && d > 0.3f * std::min(gap, gap2))) return false;
  return RelativeDifference(Bottom(b) - Bottom(a), Bottom(c) - Bottom(b)) > 0.1f &&
         RelativeDifference(b.pos.y - a.pos.y, c.pos.y - b.pos.y) > 0.1f;
}

}  // namespace nsPDFData
