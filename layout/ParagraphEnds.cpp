#include "layout/ParagraphEnds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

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

namespace {

// The vertical extent of those of a line's words that `keep` takes (its own box where none is).
template <typename Keep>
CLayout WordsExtent(const CTextLine* line, Keep keep) {
  CLayout box = line->m_layout;
  float top = std::numeric_limits<float>::max(), bottom = -std::numeric_limits<float>::max();
  for (const CTextBase* w : line->m_lstWords)
    if (keep(w)) {
      top = std::min(top, w->m_layout.pos.y);
      bottom = std::max(bottom, Bottom(w->m_layout));
    }
  if (top < bottom) {
    box.pos.y = top;
    box.siz.sy = bottom - top;
  }
  return box;
}

// The vertical extent of a line's words' boxes (its own box where it holds no word).
CLayout WordsBox(const CTextLine* line) {
  return WordsExtent(line, [](const CTextBase*) { return true; });
}

}  // namespace

CLayout MainFaceBox(const CTextLine* line) {
  // The line's largest type: sub- and superscripts are smaller whatever their number.
  float size = 0;
  for (const CTextBase* n : line->m_lstWords)
    if (const auto* w = dynamic_cast<const CTextWord*>(n)) size = std::max(size, w->m_fFontSize);
  const auto ofSize = [size](const CTextWord* w) { return std::fabs(w->m_fFontSize - size) < 0.5f; };
  std::map<std::wstring, size_t> counts;
  for (const CTextBase* n : line->m_lstWords)
    if (const auto* w = dynamic_cast<const CTextWord*>(n); w && ofSize(w))
      counts[w->m_fontNames.m_strPdfName] += w->m_strText.size();
  if (counts.empty()) return line->m_layout;
  const std::wstring main = std::max_element(counts.begin(), counts.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  return WordsExtent(line, [&](const CTextBase* n) {
    const auto* w = dynamic_cast<const CTextWord*>(n);
    return w && ofSize(w) && w->m_fontNames.m_strPdfName == main;
  });
}

float ParagraphSpacedPitch(const std::vector<const CTextLine*>& lines) {
  if (lines.size() < 4) return 0;
  std::vector<CLayout> boxes;
  for (const CTextLine* l : lines) boxes.push_back(WordsBox(l));
  float least = std::numeric_limits<float>::max(), most = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (std::fabs(boxes[i].siz.sy - boxes[0].siz.sy) > 1) return 0;
    if (i == 0) continue;
    const float pitch = boxes[i].pos.y - boxes[i - 1].pos.y;
    least = std::min(least, pitch);
    most = std::max(most, pitch);
  }
  int atLeast = 0, atMost = 0;
  bool uneven = false;
  for (size_t i = 1; i < boxes.size(); ++i) {
    const float pitch = boxes[i].pos.y - boxes[i - 1].pos.y;
    const bool small = pitch - least <= 1, large = most - pitch <= 1;
    if (small == large) return 0;  // a third level, or the two levels lie within a point
    atLeast += small;
    atMost += large;
    if (i + 1 < boxes.size() && LinesSpacedUnevenly(boxes[i - 1], boxes[i], boxes[i + 1])) uneven = true;
  }
  return atLeast >= 2 && atMost >= 1 && uneven ? least : 0;
}

bool AtLinePitch(const CTextLine* a, const CTextLine* b, float pitch) {
  return pitch > 0 && std::fabs(WordsBox(b).pos.y - WordsBox(a).pos.y - pitch) <= 1;
}

}  // namespace nsPDFData
