#include "layout/LineFitting.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "layout/FlowTree.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

float MeasuredWidth(CTextWord* w, GetWidthFunc measure) {
  float width = 0, height = 0;
  GetWordTextSize(w, width, height, measure);
  return width;
}

float SpaceWidth(CTextWord* w, GetWidthFunc measure) {
  float width = 0, height = 0;
  GetWordSpaceSize(w, width, height, measure);
  return width;
}

std::vector<CTextWord*> WordsOf(const CTextLine* line) {
  std::vector<CTextWord*> out;
  for (CTextBase* n : line->m_lstWords) out.push_back(static_cast<CTextWord*>(n));
  return out;
}

void SetScale(const std::vector<CTextWord*>& words, int scale) {
  for (CTextWord* w : words) w->m_iCharScale = w->m_iCharScaleAlt = scale;
}

// Adds share to the carry c and gives the word the spacing per character that the carry allows;
// returns the word's character count.
float SpreadOverChars(CTextWord* w, float share, float& c) {
  c += share;
  const float n = static_cast<float>(w->m_strText.size());
  const float cs = n > 0 ? RoundDownTo05(c / n) : 0;
  w->m_fCharSpacing = cs;
  c -= n * cs;
  return n;
}

// Space spacing over every word but the last with a positive count: each space takes its share of
// the space extra plus r of the text carry; returns the remaining carry.
float SpreadOverSpaces(const std::vector<CTextWord*>& words, float r, float spaceExtra, GetWidthFunc measure) {
  float carry = 0;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    CTextWord* w = words[i];
    const int k = w->m_nSpaceCount;
    if (k <= 0) continue;
    const float kf = static_cast<float>(k);
    const float v = carry + r * kf + SpaceWidth(w, measure) * kf * spaceExtra;
    const float alt = RoundDownTo05(v / kf);
    w->m_fCharSpacingAlt = alt;
    carry = v - kf * alt;
  }
  return carry;
}

// The last word with a positive count, searching back from words[from] (inclusive).
CTextWord* LastSpacedFrom(const std::vector<CTextWord*>& words, size_t from) {
  for (size_t i = from + 1; i-- > 0;)
    if (words[i]->m_nSpaceCount > 0) return words[i];
  return nullptr;
}

// The width of the last character of every run that a condensed line writes: the word runs and
// the runs of blanks after them (each counted at its measured share of one character). Some word
// processors (LibreOffice among them) leave a negative character spacing out after the last
// character of a run, so that this part of the line does not take its share of the condensing.
float RunEndWidth(const std::vector<CTextWord*>& words, GetWidthFunc measure) {
  float width = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    CTextWord* w = words[i];
    if (!w->m_strText.empty()) width += MeasuredWidth(w, measure) / static_cast<float>(w->m_strText.size());
    if (i + 1 < words.size() && w->m_nSpaceCount > 0) width += SpaceWidth(w, measure);
  }
  return width;
}

// The integer percentage of the text's measured width that the room allows (0 when nothing was
// measured), bounded so that the integer conversion is always defined.
int ScaleFor(float room, float text) { return TruncToInt(SafeDiv(room, text) * 100.0f); }

}  // namespace

float GapRatioAfterWord(const CTextLine* line, const CTextWord* word, float s) {
  auto it = std::find(line->m_lstWords.begin(), line->m_lstWords.end(), word);
  if (it == line->m_lstWords.end() || std::next(it) == line->m_lstWords.end()) return 0;
  const float gap = (*std::next(it))->m_layout.pos.x - Right(word->m_layout);
  return SafeDiv(gap - s, s);
}

CTextWord* SplitWordAt(CTextWord* word, CTextLine* line, size_t k, GetWidthFunc measure) {
  if (k == 0 || k >= word->m_strText.size()) return nullptr;
  auto pos = std::find(line->m_lstWords.begin(), line->m_lstWords.end(), word);
  if (pos == line->m_lstWords.end()) return nullptr;
  auto* head = new CTextWord(*word);
  head->m_layout = CLayout{};
  head->m_nSpaceCount = 0;
  head->m_fJumpPos = 0;
  head->m_strText = word->m_strText.substr(0, k);
  word->m_strText.erase(0, k);
  const size_t boxes = std::min(k, word->m_vecCharRects.size());
  head->m_vecCharRects.assign(word->m_vecCharRects.begin(), word->m_vecCharRects.begin() + boxes);
  word->m_vecCharRects.erase(word->m_vecCharRects.begin(), word->m_vecCharRects.begin() + boxes);
  for (CTextWord* w : {head, word}) {
    w->m_fTextWidth = w->m_fTextHeight = 0;
    float width = 0, height = 0;
    GetWordTextSize(w, width, height, measure);
  }
  // The words of a line stand in page order until the reader puts them in reading order: the first
  // characters of a right-to-left run stand to the right of the rest, so its head goes after it and
  // takes the spaces written after the word.
  if (word->m_nBidiLevel > 0) {
    // Both pieces keep the boxes of their characters: the reader orders the words of right-to-left
    // text by their places.
    for (CTextWord* w : {head, word})
      if (!w->m_vecCharRects.empty()) {
        w->m_layout = w->m_vecCharRects.front();
        for (const CLayout& box : w->m_vecCharRects) w->m_layout = UnionRect(w->m_layout, box);
      }
  }
  if ((word->m_nBidiLevel & 1) != 0) {
    std::swap(head->m_nSpaceCount, word->m_nSpaceCount);
    std::swap(head->m_fJumpPos, word->m_fJumpPos);
    line->m_lstWords.insert(std::next(pos), head);
    return head;
  }
  line->m_lstWords.insert(pos, head);
  return head;
}

void FitJumpSegment(const std::vector<CTextWord*>& words, int scale, bool isFinal, GetWidthFunc measure) {
  if (words.empty()) return;
  float M = 0, W = 0, G = 0, S = 0;
  int U = 0;
  CTextWord* lastSpaced = nullptr;
  for (size_t i = 0; i < words.size(); ++i) {
    CTextWord* w = words[i];
    M += MeasuredWidth(w, measure);
    W += w->m_layout.siz.sx;
    if (i + 1 < words.size()) {
      G += words[i + 1]->m_layout.pos.x - Right(w->m_layout);
      if (w->m_nSpaceCount > 0) {
        S += static_cast<float>(w->m_nSpaceCount) * SpaceWidth(w, measure);
        U += w->m_nSpaceCount;
        lastSpaced = w;
      }
    }
  }
  float D = W + G - (M + S) - (isFinal ? 0.4f : 0.0f);
  float textExtra = 0, spaceExtra = 0;
  if (scale == 100) {
    if (std::fabs(D) > 0.3f * S)
      textExtra = spaceExtra = SafeDiv(D, M + S);
    else
      spaceExtra = SafeDiv(D, S);
  } else {
    D += static_cast<float>(100 - scale) / 100.0f * (M + S);
    if (U == 0)
      textExtra = SafeDiv(D, M);
    else
      spaceExtra = SafeDiv(D, S);
  }
  // Small correction: the whole difference on the last spaced word.
  if (spaceExtra != 0 && U > 0 && textExtra == 0) {
    CTextWord* w = LastSpacedFrom(words, words.size() - 1);
    const float k = static_cast<float>(w->m_nSpaceCount);
    if (std::fabs(spaceExtra * S) <= std::fabs(0.3f * k * SpaceWidth(w, measure))) {
      SetScale(words, scale);
      const float share = spaceExtra * S / static_cast<float>(lastSpaced->m_nSpaceCount);
      lastSpaced->m_fCharSpacingAlt = RoundDownTo05(share) - (spaceExtra < 0 ? 0.05f : 0.0f);
      return;
    }
  }
  SetScale(words, scale);
  float c = 0;
  if (textExtra != 0) {
    for (CTextWord* w : words) SpreadOverChars(w, MeasuredWidth(w, measure) * textExtra, c);
    if (U == 0 && textExtra < 0) words.back()->m_fCharSpacing -= 0.05f;
  }
  if (spaceExtra != 0) {
    const float r = U > 0 ? c / static_cast<float>(U) : 0;
    const float carry = SpreadOverSpaces(words, r, spaceExtra, measure);
    if (lastSpaced && spaceExtra < 0 && carry < -0.25f) lastSpaced->m_fCharSpacingAlt -= 0.05f;
  }
}

void FitLine(CTextLine* line, bool isLastLine, const CMismatchFontList& list, GetWidthFunc measure,
             bool nextStartsNonCjk, bool bWord, float lineRight, float originX, float endAdjust) {
  if (!line || IsTable(line) || line->m_lstWords.empty()) return;
  const std::vector<CTextWord*> words = WordsOf(line);
  CTextWord* last = words.back();

  // 1.-2. Trailing space and the line's sums.
  if (isLastLine)
    last->m_nSpaceCount = 0;
  else
    // A line joins a next line that starts with non-CJK text with a blank, also after CJK text:
    // "02日" and a next line "71802" stay two values.
    last->m_nSpaceCount = nextStartsNonCjk ? 1 : 0;
  float M = 0, W = 0, G = 0, S = 0, sL = 0;
  int U = 0;
  bool hasJumps = false;
  CTextWord* lastSpaced = nullptr;
  if (!isLastLine) G += lineRight - Right(last->m_layout);
  for (size_t i = 0; i < words.size(); ++i) {
    CTextWord* w = words[i];
    M += MeasuredWidth(w, measure);
    W += w->m_layout.siz.sx;
    if (w->m_nSpaceCount > 0) S += static_cast<float>(w->m_nSpaceCount) * SpaceWidth(w, measure);
    if (i + 1 < words.size()) {
      if (w->m_nSpaceCount >= 0)
        G += words[i + 1]->m_layout.pos.x - Right(w->m_layout);
      else
        hasJumps = true;
      if (w->m_nSpaceCount > 0) {
        U += w->m_nSpaceCount;
        lastSpaced = w;
      }
    }
  }
  if (last->m_nSpaceCount > 0) sL = SpaceWidth(last, measure);

  // 3.-5. The scale and the extras per unit of measured text and space width.
  const float T = M + S;
  const float X = std::min(line->m_layout.siz.sx, W + G);
  const float slack = (isLastLine ? 0.4f : 0.2f) - endAdjust;
  float D = X - T - slack;
  const float Sp = S - sL;
  // A condensed line made mostly of the last characters of runs (runs of one or two characters)
  // cannot be condensed by spacing alike in every word processor (see below): it is scaled. So is a
  // condensed line of right-to-left text: Hebrew letters (bold ones above all) drawn closer than
  // their font sets them run into each other, and Arabic ones come apart from the letters they join.
  const float runEnds = bWord && D < 0 ? RunEndWidth(words, measure) : 0;
  const auto rightToLeft = [&words] {
    return std::any_of(words.begin(), words.end(), [](const CTextWord* w) { return (w->m_nBidiLevel & 1) != 0; });
  };
  const bool scaling = bWord && T > 0 &&
                       (line->m_bWidthMismatch || (line->m_bSameFont && IsMismatchFont(words.front(), list)) ||
                        runEnds > 0.5f * (M + Sp) || (D < 0 && rightToLeft()));
  int scale = 100;
  float textExtra = 0, spaceExtra = 0;
  if (scaling) {
    // The scale takes the line to the room or just below it, and what is left is a small
    // widening: a condensing spacing is not applied alike by every word processor (see below).
    scale = ScaleFor(X - slack, T);
    const float rest = X - static_cast<float>(scale) / 100.0f * T - slack;
    if (U >= 1)
      spaceExtra = SafeDiv(rest, Sp);
    else
      textExtra = SafeDiv(rest, M);
  } else if (bWord && D < 0) {
    // A condensed line: text and blanks share the difference. The last character of each run may
    // not take its share in the reader's word processor, so the rest of the line takes it too: the
    // line is then never wider than the page's, and at most that much narrower elsewhere.
    textExtra = spaceExtra = SafeDiv(D, M + Sp - runEnds);
  } else if (U == 1 && lastSpaced) {
    spaceExtra = GapRatioAfterWord(line, lastSpaced, S);
    textExtra = SafeDiv(D - spaceExtra * S, M);
  } else if (std::fabs(D) > 0.3f * Sp) {
    textExtra = spaceExtra = SafeDiv(D, M + Sp);
  } else {
    spaceExtra = SafeDiv(D, Sp);
  }

  // 6. Lines with position jumps: each segment up to a jump is fitted on its own.
  if (hasJumps) {
    std::vector<CTextWord*> segment;
    for (CTextWord* w : words) {
      if (w->m_nSpaceCount < 0) {
        w->m_fJumpPos -= originX;
        segment.push_back(w);
        FitJumpSegment(segment, scale, false, measure);
        segment.clear();
      } else {
        segment.push_back(w);
      }
    }
    if (!segment.empty()) FitJumpSegment(segment, scale, true, measure);
    return;
  }

  // 7. Small correction: the whole difference on the last spaced word.
  if (spaceExtra != 0 && U > 0 && textExtra == 0) {
    CTextWord* w = LastSpacedFrom(words, words.size() - 1);
    const float k = static_cast<float>(w->m_nSpaceCount);
    if (std::fabs(spaceExtra * Sp) <= std::fabs(0.3f * k * SpaceWidth(w, measure))) {
      SetScale(words, scale);
      const float share = spaceExtra * Sp / static_cast<float>(lastSpaced->m_nSpaceCount);
      lastSpaced->m_fCharSpacingAlt = RoundDownTo05(share) - (spaceExtra < 0 ? 0.1f : 0.0f);
      return;
    }
  }

  // 8. Text spacing, with the last remainder spread by splitting a lone run.
  SetScale(words, scale);
  float c = 0;
  if (textExtra != 0) {
    for (size_t i = 0; i < words.size(); ++i) {
      CTextWord* w = words[i];
      const float n = SpreadOverChars(w, MeasuredWidth(w, measure) * textExtra, c);
      if (i + 1 == words.size() && U == 0) {
        if (n < 4) {
          if (textExtra < 0) w->m_fCharSpacing -= 0.05f;
        } else {
          float step = 0.05f;
          int k = 1;
          for (int s = 1; s <= 10000; ++s) {
            step = 0.05f * static_cast<float>(s);
            k = TruncToInt(std::fabs(c) / step) + 1;
            if (static_cast<float>(k) < n - 1) break;
          }
          if (CTextWord* head = SplitWordAt(w, line, static_cast<size_t>(k), measure))
            head->m_fCharSpacing += textExtra < 0 ? -step : step;
        }
      } else if (textExtra < 0 && std::fabs(c) > 0.025f * n) {
        w->m_fCharSpacing -= 0.05f;
        c += 0.05f * n;
      }
    }
  }

  // 9. Space spacing.
  if (spaceExtra != 0) {
    const float r = U > 0 ? c / static_cast<float>(U) : 0;
    SpreadOverSpaces(words, r, spaceExtra, measure);
    if (lastSpaced && spaceExtra < 0) lastSpaced->m_fCharSpacingAlt -= 0.05f;
  }
}

void FitTextBoxLine(CTextLine* line, int angle, GetWidthFunc measure, bool bWord) {
  if (!line || IsTable(line) || line->m_lstWords.empty()) return;
  const std::vector<CTextWord*> words = WordsOf(line);
  const bool rotated = angle == 90 || angle == 270;

  // 1. Sums along the text.
  float M = 0, W = 0;
  for (CTextWord* w : words) {
    M += MeasuredWidth(w, measure);
    W += rotated ? w->m_layout.siz.sy : w->m_layout.siz.sx;
    line->m_fMaxFontSize = std::max(line->m_fMaxFontSize, w->m_fFontSize);
  }
  const float ratio = SafeDiv(W, M);

  // 2. Spaces.
  float G = 0, S = 0;
  int U = 0;
  CTextWord* lastSpaced = nullptr;
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    CTextWord* w = words[i];
    CTextWord* n = words[i + 1];
    float gap;
    if (!rotated) {
      gap = n->m_layout.pos.x - Right(w->m_layout);
    } else {
      gap = n->m_layout.pos.y - Bottom(w->m_layout);
      if (gap < 0) {
        gap = w->m_layout.pos.y - Bottom(n->m_layout);
        if (!(gap > 0)) {
          w->m_nSpaceCount = 0;
          continue;
        }
      }
    }
    const float s = SpaceWidth(w, measure);
    const float unit = ratio * s;
    int count;
    if (unit > 0) {
      const float m = gap / unit;
      count = std::max(SpaceCountFor(m, 68), 0);
      if (count == 0 && m > 0.35f) count = 1;
    } else {
      count = gap > 0 ? 1 : 0;
    }
    if (!rotated && count >= 4) {
      w->m_nSpaceCount = -1;
      w->m_fJumpPos = n->m_layout.pos.x - line->m_layout.pos.x;
      continue;
    }
    w->m_nSpaceCount = count;
    if (count > 0) {
      G += gap;
      S += static_cast<float>(count) * s;
      U += count;
      lastSpaced = w;
    }
  }
  words.back()->m_nSpaceCount = 0;

  // 3. Scale and extras.
  const float T = M + S;
  float g = W + G - T - 0.4f;
  int scale = 100;
  float textExtra = 0, spaceExtra = 0;
  if (bWord && T > 0 && std::fabs(g) > 0.3f * T) {
    if (g > 0) {
      scale = ScaleFor(W + G, T);
      const float rest = W + G - static_cast<float>(scale) / 100.0f * T - 0.4f;
      if (words.size() < 2)
        textExtra = SafeDiv(rest, M);
      else
        spaceExtra = SafeDiv(rest, S);
    } else {
      scale = std::min(ScaleFor(W + G - 0.4f, T) + 1, 100);
      g += static_cast<float>(100 - scale) / 100.0f * T;
      if (U == 0)
        textExtra = SafeDiv(g, M);
      else
        spaceExtra = SafeDiv(g, S);
    }
  } else if (std::fabs(g) > 0.3f * S) {
    textExtra = spaceExtra = SafeDiv(g, T);
  } else {
    spaceExtra = SafeDiv(g, S);
  }

  // 4. Text spacing, each word keeping its carry below 0.025 per character.
  SetScale(words, scale);
  float c = 0;
  if (textExtra != 0) {
    for (CTextWord* w : words) {
      const float n = SpreadOverChars(w, MeasuredWidth(w, measure) * textExtra, c);
      if (std::fabs(c) > 0.025f * n) {
        const float step = textExtra > 0 ? 0.05f : -0.05f;
        w->m_fCharSpacing += step;
        c -= step * n;
      }
    }
  }
  // 5. Space spacing.
  if (spaceExtra != 0) {
    const float r = U > 0 ? c / static_cast<float>(U) : 0;
    const float carry = SpreadOverSpaces(words, r, spaceExtra, measure);
    if (lastSpaced && spaceExtra < 0 && carry < -0.25f) lastSpaced->m_fCharSpacingAlt -= 0.05f;
  }
}

}  // namespace nsPDFData
