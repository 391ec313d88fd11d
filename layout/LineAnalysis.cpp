#include "layout/LineAnalysis.h"

#include <algorithm>
#include <cmath>

#include "layout/FlowTree.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Closing brackets.
bool InR(wchar_t c) { return c == L')' || c == 0xFF09; }
// Closing punctuation after a number.
bool InP(wchar_t c) { return c == L')' || c == L':' || c == 0x3001 || c == 0xFF1A || c == 0xFF09; }
bool Wide(wchar_t c) { return static_cast<uint32_t>(c) >= 0x2E80; }

// A word of leader characters only (dots, underscores, ellipses, middle dots).
bool IsLeaderWord(const CTextWord* w) {
  return !w->m_strText.empty() && std::all_of(w->m_strText.begin(), w->m_strText.end(), [](wchar_t c) {
    return c == L'.' || c == L'_' || c == 0x2026 || c == 0xB7 || c == 0x2024;
  });
}

}  // namespace

int SpaceCountFor(float m, int roundUpAbove) {
  if (!(m == m)) return 0;
  m = std::max(-1000.0f, std::min(1000.0f, m));
  int count = static_cast<int>(m);
  const int hundredths = static_cast<int>((m - static_cast<float>(count)) * 100.0f);
  if (hundredths > roundUpAbove) ++count;
  return count;
}

int BlanksInGap(float gap, float blankWidth) {
  // Nothing measurable to compare the gap with: any gap is one blank.
  if (!(blankWidth > 0)) return gap > 0 ? 1 : 0;
  const float m = gap / blankWidth;
  const int count = SpaceCountFor(m, 70);
  if (count == 0 && m > 0.35f) return 1;
  return std::max(count, 0);
}

float LineTextScale(float placed, float measured) { return nsFlowTree::SafeDiv(placed, measured); }

bool IsListNumberPrefix(const wchar_t* chars, int count) {
  if (count <= 0) return false;
  count = std::min(count, 8);
  wchar_t c[8] = {};
  for (int i = 0; i < count; ++i) c[i] = chars[i];

  if (c[0] == L'(' || c[0] == 0xFF08) {
    if (IsDigit(c[1])) {
      if (count == 2) return true;
      if (!IsDigit(c[2])) return InR(c[2]);
      if (count == 3 || InR(c[3]) || count == 4) return true;
      return InR(c[4]);
    }
    if (c[1] == L'I' || c[1] == L'i') {
      if (count == 2 || InR(c[2])) return true;
      if (c[2] != c[1]) return false;
      if (count == 3 || InR(c[3])) return true;
      if (c[3] != c[1]) return false;
      if (count == 4) return true;
      return c[4] == L')';
    }
    return false;
  }
  if (IsDigit(c[0])) {
    if (count == 1) return true;
    if (InP(c[1])) return true;
    if (c[1] == L'.') {
      if (count == 2) return true;
      if (!IsDigit(c[2])) return Wide(c[2]);
      if (count == 3) return true;
      if (InP(c[3])) return true;
      if (c[3] == L'.') return count == 4 ? false : IsDigit(c[4]);
      if (IsDigit(c[3])) return count == 4 ? true : InP(c[4]);
      return false;
    }
    if (IsDigit(c[1])) {
      if (count == 2 || InR(c[2]) || c[3] == L':' || c[3] == 0x3001 || c[3] == 0xFF1A) return true;
      if (IsDigit(c[2])) return count == 3 ? true : InR(c[3]);
      if (c[2] == L'.') return count == 3 || IsDigit(c[3]) || Wide(c[3]);
      return false;
    }
    return false;
  }
  if ((c[0] >= L'A' && c[0] <= L'K') || (c[0] >= L'a' && c[0] <= L'k'))
    return count == 2 && (c[1] == L')' || c[1] == L'.' || c[1] == 0xFF09);
  return false;
}

void RememberMismatchFont(const CTextWord* word, CMismatchFontList& list) {
  for (const CFontSizeKey& k : list)
    if (k.m_strFontName == word->m_fontNames.m_strName && k.m_fFontSize == word->m_fFontSize) return;
  list.push_back({word->m_fontNames.m_strName, word->m_fFontSize});
}

bool IsMismatchFont(const CTextWord* word, const CMismatchFontList& list) {
  for (const CFontSizeKey& k : list)
    if (k.m_strFontName == word->m_fontNames.m_strName && std::fabs(k.m_fFontSize - word->m_fFontSize) <= 0.1f)
      return true;
  return false;
}

float AnalyzeLine(CTextLine* line, bool& tabSeen, CMismatchFontList& list, GetWidthFunc measure, float origin) {
  tabSeen = false;
  if (!line || line->m_lstWords.empty()) return 1.0f;
  std::vector<CTextWord*> words;
  for (CTextBase* n : line->m_lstWords) words.push_back(static_cast<CTextWord*>(n));

  // 1. Sums and fonts. The page's scale of the text is taken from the words other than leaders: a
  // leader drawn with its dots spaced out (or written as one dot over the whole run) is far wider on
  // the page than its text, and would make every blank of its label look too narrow to be one.
  float measured = 0, placed = 0, measuredText = 0, placedText = 0;
  bool sameFont = true;
  const CTextWord* first = words.front();
  for (CTextWord* w : words) {
    float width = 0, height = 0;
    GetWordTextSize(w, width, height, measure);
    measured += width;
    placed += w->m_layout.siz.sx;
    if (!IsLeaderWord(w)) {
      measuredText += width;
      placedText += w->m_layout.siz.sx;
    }
    if (w->m_fontNames.m_strName != first->m_fontNames.m_strName || w->m_fFontSize != first->m_fFontSize)
      sameFont = false;
    line->m_fMaxFontSize = std::max(line->m_fMaxFontSize, w->m_fFontSize);
  }
  // 2. The page's scale of the text.
  const float ratio0 = measuredText > 0 ? LineTextScale(placedText, measuredText) : LineTextScale(placed, measured);

  // 3. Gaps.
  float spaces = 0, gaps = 0;
  std::wstring prefix;
  bool prefixDone = false;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    CTextWord* w = words[i];
    CTextWord* n = words[i + 1];
    const float gap = n->m_layout.pos.x - Right(w->m_layout);
    float s = 0, sh = 0;
    GetWordSpaceSize(w, s, sh, measure);
    const float unit = ratio0 * s;
    int count = BlanksInGap(gap, unit);
    // Pieces of one word that nearly meet (not a run drawn back over another) are made to meet.
    if (count == 0 && unit > 0 && SpaceCountFor(gap / unit, 70) == 0) {
      if (Right(w->m_layout) > n->m_layout.pos.x) {
        // The words overlap slightly: they meet in the middle of the overlap.
        const float ov = Right(w->m_layout) - n->m_layout.pos.x;
        placed -= ov;
        w->m_layout.siz.sx -= ov / 2;
        n->m_layout.pos.x += ov / 2;
        n->m_layout.siz.sx -= ov / 2;
      } else if (gap > 0) {
        // A tiny gap: closed from both sides.
        placed += gap;
        w->m_layout.siz.sx += gap / 2;
        n->m_layout.pos.x -= gap / 2;
        n->m_layout.siz.sx += gap / 2;
      }
    }
    if (count >= 4) {
      count = -1;
      w->m_fJumpPos = n->m_layout.pos.x - origin;
      tabSeen = true;
    } else if (count > 0) {
      spaces += static_cast<float>(count) * s;
      gaps += gap;
    }
    w->m_nSpaceCount = count;
    for (size_t k = 0; k < w->m_strText.size() && !prefixDone; ++k) {
      prefix += w->m_strText[k];
      if (prefix.size() >= 8) prefixDone = true;
    }
    if (count != 0) prefixDone = true;
  }
  // 4. A line of one word ends with no space.
  if (words.size() == 1) words.front()->m_nSpaceCount = 0;

  // 5.-7. Extent, list number, width check and fill ratio.
  const float extent = gaps + placed - 0.2f;
  line->m_bListItem = line->m_bDrawnBullet || IsListNumberPrefix(prefix.c_str(), static_cast<int>(prefix.size()));
  line->m_bSameFont = sameFont;
  const float d = extent - measured - spaces;
  const float textWidth = measured + spaces;
  line->m_bWidthMismatch = d > 0.3f * textWidth || d < -0.3f * textWidth;
  if (line->m_bWidthMismatch && sameFont) RememberMismatchFont(first, list);
  if (!(textWidth > 0)) return 1.0f;  // nothing measured: the line counts as exactly filled
  const float ratio = extent / textWidth;
  return std::isfinite(ratio) ? ratio : 1.0f;
}

}  // namespace nsPDFData
