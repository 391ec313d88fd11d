#include "layout/Paragraphs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "layout/FlowTree.h"
#include "layout/LineFitting.h"
#include "layout/ParagraphEnds.h"
#include "layout/ParagraphSpacing.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

bool FontIs(const CTextWord* w, const wchar_t* font) { return w && w->m_fontNames.m_strName == font; }

wchar_t FirstChar(const CTextWord* w) { return w && !w->m_strText.empty() ? w->m_strText.front() : 0; }
wchar_t LastChar(const CTextWord* w) { return w && !w->m_strText.empty() ? w->m_strText.back() : 0; }

bool EndsSentence(const std::wstring& text) {
  std::wstring::size_type end = text.size();
  // Closing brackets and quotation marks after the sentence's end.
  while (end > 0 && std::wstring(L")]}\"'\u00BB\u201D\u2019").find(text[end - 1]) != std::wstring::npos) --end;
  if (end == 0) return false;
  const wchar_t c = text[end - 1];
  return c == L'.' || c == L'!' || c == L'?' || c == L':' || c == L';' || c == 0x2026 || c == 0x061F || c == 0x06D4;
}

// Characters that mark the start of a list item or another new paragraph.
bool IsBulletStart(wchar_t c) {
  return c == L'&' || c == L'-' || c == L'.' || c == L'<' || c == L'>' || c == 0x2022;
}

// Whether a word is a list item's number: one or two digits and a full stop or a closing bracket, on
// either side while the word is in page order ("1.", ".1", "12)"), as a right-to-left list item starts.
bool IsListNumberWord(const CTextWord* w) {
  if (w == nullptr) return false;
  const std::wstring& t = w->m_strText;
  if (t.size() < 2 || t.size() > 3) return false;
  const auto mark = [](wchar_t c) { return c == L'.' || c == L')'; };
  const bool before = mark(t.front()), after = mark(t.back());
  return before != after && std::all_of(t.begin() + (before ? 1 : 0), t.end() - (after ? 1 : 0),
                                        [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// MeasureLeadingText for a right-to-left line, whose words stand in page order: the measured width
// of its rightmost word with the pieces that touch it on its left.
float MeasureLeadingTextLeftwards(const CTextLine* line, GetWidthFunc measure) {
  float result = 0;
  for (auto it = line->m_lstWords.rbegin(); it != line->m_lstWords.rend(); ++it) {
    const auto* w = static_cast<const CTextWord*>(*it);
    if (it != line->m_lstWords.rbegin() && w->m_nSpaceCount != 0) break;
    if (!w->m_strText.empty() && measure) {
      float width = 0, height = 0;
      measure(w->m_strText, w->m_fontNames.m_strName, w->m_bBold, w->m_bItalic, width, height, w->m_fFontSize);
      result += width;
    }
  }
  return result;
}

// The grouping of one block's lines: the working vectors of one GroupParagraphs call.
class ParagraphGrouper {
 public:
  ParagraphGrouper(CTextLine* block, CMismatchFontList& list, GetWidthFunc measure, float rightLimit, float nextTop,
                   float leftLimit)
      : block_(block), list_(list), measure_(measure), rightLimit_(rightLimit), nextTop_(nextTop), leftmost_(leftLimit) {
    nodes_.assign(block->m_lstChildren.begin(), block->m_lstChildren.end());
    block->m_lstChildren.clear();
    n_ = nodes_.size();
    heights_.resize(n_);
    analysed_.assign(n_, false);
    ratios_.assign(n_, 1.0f);
    for (size_t i = 0; i < n_; ++i) {
      heights_[i] = GetLineTextHeight(nodes_[i], measure);
      if (!IsTableAt(i)) leftmost_ = std::min(leftmost_, R(i).pos.x);
      if (!IsTableAt(i)) linesLeft_ = std::min(linesLeft_, R(i).pos.x);
      if (!IsTableAt(i)) rightmost_ = std::max(rightmost_, Right(R(i)));
    }
    // A ragged block (fewer than half its lines reach both edges of its lines) whose paragraphs are set
    // apart by spacing: a line stopping short is no sign of its paragraph's end there.
    std::vector<const CTextLine*> lines;
    for (size_t i = 0; i < n_; ++i)
      if (!IsTableAt(i)) {
        lines.push_back(Line(i));
        fullLines_ += R(i).pos.x - linesLeft_ <= 3 && rightmost_ - Right(R(i)) <= 3;
      }
    if (2 * fullLines_ < static_cast<int>(lines.size())) raggedPitch_ = ParagraphSpacedPitch(lines);
  }

  void Run() {
    if (n_ == 1 && !IsTableAt(0)) Analyse(0);
    size_t K = 0;
    while (K < n_) {
      Ensure(K);
      rtl_ = Rtl(K);
      size_t end = Scan(K);
      // A single line is tried with the next one.
      if (end == K && K + 1 < n_ && !IsTableAt(K) && !IsTableAt(K + 1) && !FontIs(First(K), L"Symbol") &&
          !FontIs(First(K + 1), L"Symbol"))
        end = K + 1;
      if (end != K && !IsTableAt(K)) {
        Ensure(K);
        if (tabSeen_)
          end = K;
        else if (K < end)
          LineEndTest(K, end);
      }
      if (end == K + 1) {
        if (IsTableAt(K) || IsTableAt(end) || Line(K)->m_lstWords.size() < 2 || IsListItem(end)) end = K;
      } else if (end > K + 1 && IsListItem(end)) {
        end = K;
      }
      if (end == K + 1) TwoLineCheck(K, end);
      CTextLine* group = NewParagraphLike(block_);
      for (size_t i = K; i <= end; ++i) group->m_lstChildren.push_back(nodes_[i]);
      UpdateLineBounds(group);
      block_->m_lstChildren.push_back(group);
      K = end + 1;
    }
  }

 private:
  bool IsTableAt(size_t i) const { return IsTable(nodes_[i]) || !Container(nodes_[i]); }
  CTextLine* Line(size_t i) const { return Container(nodes_[i]); }
  CTextWord* First(size_t i) const { return IsTableAt(i) ? nullptr : FirstWord(Line(i)); }
  CTextWord* Last(size_t i) const { return IsTableAt(i) ? nullptr : LastWord(Line(i)); }
  const CLayout& R(size_t i) const { return nodes_[i]->m_layout; }

  // A group of right-to-left lines is read as a left-to-right one seen in a mirror: its lines
  // start on the right and end on the left, their first word in reading order stands on the right
  // (the words stay in page order until the reader puts them in reading order). Edges are
  // measured in the reading direction: the start and end edge of a right-to-left line are its
  // right and left edge, negated.
  bool Rtl(size_t i) const { return !IsTableAt(i) && ReadsRightToLeft(Line(i)); }
  CTextWord* Lead(size_t i) const { return rtl_ ? Last(i) : First(i); }
  CTextWord* Tail(size_t i) const { return rtl_ ? First(i) : Last(i); }
  float StartEdge(const CLayout& r) const { return rtl_ ? -Right(r) : r.pos.x; }
  float EndEdge(const CLayout& r) const { return rtl_ ? -r.pos.x : Right(r); }
  // The second word of a line in reading order, or null.
  CTextWord* SecondWord(const CTextLine* l) const {
    if (l->m_lstWords.size() < 2) return nullptr;
    return static_cast<CTextWord*>(rtl_ ? *std::next(l->m_lstWords.rbegin()) : *std::next(l->m_lstWords.begin()));
  }
  // The blanks after a line's first word in reading order.
  int SpacesAfterLead(const CTextLine* l) const {
    if (!rtl_) return static_cast<CTextWord*>(l->m_lstWords.front())->m_nSpaceCount;
    // A right-to-left word is followed by the word on its left, whose count holds the blanks between.
    return l->m_lstWords.size() < 2 ? 0 : static_cast<CTextWord*>(*std::next(l->m_lstWords.rbegin()))->m_nSpaceCount;
  }
  // Line i opens a list item: it starts with a list number (a right-to-left line with one as read,
  // "1." on its right), or the page draws its bullet.
  bool IsListItem(size_t i) const {
    if (IsTableAt(i)) return false;
    const CTextLine* line = Line(i);
    return line->m_bListItem || line->m_bDrawnBullet || (Rtl(i) && IsListNumberWord(LastWord(line)));
  }

  void Analyse(size_t i) {
    ratios_[i] = AnalyzeLine(Line(i), tabSeen_, list_, measure_, 0);
    analysed_[i] = true;
    if (tabSeen_ && Rtl(i) && JustifiedSpread(i)) tabSeen_ = false;
  }

  // Whether right-to-left line i is a line of a justified paragraph whose blanks were spread wide
  // enough to be taken for position jumps: it runs from the left to the right edge of the block's
  // lines, most of its words are right-to-left ones (not a label and figures in columns), and its
  // gaps are all alike, or wider only after a sentence's end (where the page sets a wider blank).
  // Its jumps are then word spaces: the line stays one line of its paragraph.
  bool JustifiedSpread(size_t i) {
    CTextLine* line = Line(i);
    const float tol = std::max(3.0f, 0.4f * heights_[i]);
    if (line->m_lstWords.size() < 3 || std::fabs(R(i).pos.x - linesLeft_) > tol ||
        std::fabs(Right(R(i)) - rightmost_) > tol)
      return false;
    std::vector<CTextWord*> words;
    size_t rtlWords = 0;
    for (CTextBase* n : line->m_lstWords) {
      words.push_back(static_cast<CTextWord*>(n));
      rtlWords += (words.back()->m_nBidiLevel & 1) != 0;
    }
    if (2 * rtlWords <= words.size()) return false;
    // Pieces of one word touch: no blank parts them ("ב-" and "6.3%" of "ב-6.3%"). A right-to-left
    // word's blanks before the word on its left are counted by that word.
    const auto piecesOfOneWord = [&](size_t k, float gap) {
      return words[k]->m_nSpaceCount == 0 && std::fabs(gap) < 0.5f;
    };
    float least = std::numeric_limits<float>::max();
    for (size_t k = 0; k + 1 < words.size(); ++k) {
      if (words[k]->m_strText.empty() || words[k + 1]->m_strText.empty()) return false;
      const float gap = words[k + 1]->m_layout.pos.x - Right(words[k]->m_layout);
      if (piecesOfOneWord(k, gap)) continue;
      if (!(gap > 0)) return false;
      least = std::min(least, gap);
    }
    bool wideBlankSeen = false;
    for (size_t k = 0; k + 1 < words.size(); ++k) {
      const float gap = words[k + 1]->m_layout.pos.x - Right(words[k]->m_layout);
      if (piecesOfOneWord(k, gap) || gap <= 1.25f * least) continue;
      // Words stand in page order: the word before a gap in reading order is the one on its right.
      const wchar_t end = LastChar(words[k + 1]);
      const bool sentenceEnd = end == L'.' || end == L'!' || end == L'?' || end == L':' || end == L';';
      // Qt justifies a line by widening the blanks between a left-to-right and a right-to-left word
      // alone: one such blank may take all the line's slack.
      const bool directionChange = (words[k]->m_nBidiLevel & 1) != (words[k + 1]->m_nBidiLevel & 1);
      if (directionChange && !wideBlankSeen && gap <= 3 * heights_[i]) {
        wideBlankSeen = true;
        continue;
      }
      if (!sentenceEnd || gap > 3 * least) return false;
    }
    for (CTextWord* w : words)
      if (w->m_nSpaceCount < 0) {
        w->m_nSpaceCount = 1;
        w->m_fJumpPos = 0;
      }
    return true;
  }
  void Ensure(size_t i) {
    if (!IsTableAt(i) && !analysed_[i]) Analyse(i);
  }

  // The candidate group K..end as far as the lines look alike and follow each other evenly.
  size_t Scan(size_t K) const {
    size_t end = K;
    for (size_t L = K; L < n_; ++L) {
      if (IsTableAt(L)) break;
      if (L == K) {
        if (FontIs(First(K), L"Symbol")) break;
        end = K;
        continue;
      }
      const size_t prev = L - 1;
      const float gap = R(L).pos.y - Bottom(R(prev));
      if (gap > 2.1f * std::max(heights_[prev], heights_[L])) return K;
      if (Rtl(L) != rtl_) {
        if (LatinLastLine(prev, L)) end = L;
        break;
      }
      // In a ragged block that spaces its paragraphs apart the words show where each line starts:
      // some lines' boxes reach a little past their words.
      const bool wordsStartLevel = rtl_ && raggedPitch_ > 0 && std::fabs(WordsRight(prev) - WordsRight(L)) <= 3;
      if (std::fabs(StartEdge(R(prev)) - StartEdge(R(L))) > StartTolerance(prev, L) && !wordsStartLevel) {
        // Lines at the end edge go on only where the one before had no room for the next's first word.
        if (EndAligned(prev, L) ? !EndAlignedContinues(prev, L) : prev != K) break;
      }
      // A bullet starts a line in reading order (a right-to-left line's rightmost word).
      if (IsBulletStart(FirstChar(Lead(L))) || Line(L)->m_bDrawnBullet || (rtl_ && IsListNumberWord(Lead(L)))) break;
      if (FontIs(Lead(L), L"Wingdings") || FontIs(Lead(L), L"Symbol")) break;
      if (L + 1 < n_ && !LatinLastLine(L, L + 1)) {
        const size_t next = L + 1;
        if (prev == K && std::fabs(heights_[prev] - heights_[L]) > 1 && std::fabs(heights_[L] - heights_[next]) < 1 &&
            std::fabs(R(L).siz.sy - R(next).siz.sy) > 1)
          break;
        // The lines measured by their main face: a line whose figures fall further than its letters
        // would hide the paragraph spacing under it.
        const CLayout above = MainFaceBox(Line(prev)), at = MainFaceBox(Line(L));
        const CLayout below = IsTableAt(next) ? R(next) : MainFaceBox(Line(next));
        const float gap1 = at.pos.y - Bottom(above), gap2 = below.pos.y - Bottom(at);
        const float d = std::fabs(gap1 - gap2);
        if (d > 3 && d > 0.3f * std::min(gap1, gap2)) {
          if (std::fabs(heights_[prev] - heights_[L]) >= 1 || std::fabs(heights_[L] - heights_[next]) >= 1)
            return L;
          if (LinesSpacedUnevenly(above, at, below)) return L;
        }
      }
      end = L;
    }
    return end;
  }

  // Whether line L, holding no right-to-left word (an address, a name), is the last line of the
  // right-to-left paragraph of line `prev`: it starts at the start edge of `prev` (the right), which
  // fills the block's lines to the left edge and ends no sentence.
  bool LatinLastLine(size_t prev, size_t L) const {
    if (!rtl_ || IsTableAt(prev) || IsTableAt(L) || !Rtl(prev)) return false;
    for (const CTextBase* n : Line(L)->m_lstWords)
      if ((static_cast<const CTextWord*>(n)->m_nBidiLevel & 1) != 0) return false;
    const float tol = std::max(3.0f, 0.4f * heights_[prev]);
    if (std::fabs(Right(R(prev)) - Right(R(L))) > StartTolerance(prev, L) ||
        std::fabs(R(prev).pos.x - linesLeft_) > tol)
      return false;
    const float gap = R(L).pos.y - Bottom(R(prev));
    if (gap > std::max(heights_[prev], heights_[L])) return false;
    const CTextWord* tail = Tail(prev);
    return tail && !EndsSentence(tail->m_strText);
  }

  // How far apart two lines of one paragraph may start. A right-to-left justified line may keep its
  // closing blank at its start (Qt sets it at the right, a blank's width in from the paragraph's other
  // lines): up to a third of the line's height apart.
  float StartTolerance(size_t a, size_t b) const {
    return rtl_ ? std::max(3.0f, 0.3f * std::min(heights_[a], heights_[b])) : 3.0f;
  }

  float SpaceWidthOf(CTextWord* w) const {
    float width = 0, height = 0;
    GetWordSpaceSize(w, width, height, measure_);
    return width;
  }

  // Whether the first word of each following line would have fitted at the end of the line before:
  // if so, that line ended its paragraph early and end is lowered to it.
  void LineEndTest(size_t K, size_t& end) {
    float best = 10000, widest = 0;
    for (size_t j = K;; ++j) {
      if (IsTableAt(j + 1)) {
        end = j;
        return;
      }
      CTextWord* P = Tail(j);
      CTextWord* Q = Lead(j + 1);
      if (!P || !Q) {
        end = j;
        return;
      }
      const wchar_t p = LastChar(P), q = FirstChar(Q);
      // A percentage ends a right-to-left line as any word does ("ב-6.3%").
      if (p == 0x201C || p == L'$' || (p == L'%' && !rtl_) || p == L'&' || p == 0x00B7 || q == L'$' || q == L'%' ||
          q == 0x00B7 || q == 0x2026 || q == 0xFF1A || q == 0xFF1B) {
        end = j;
        return;
      }
      const bool cjk = (q && IsCjkChar(q)) || (p && IsCjkChar(p));
      if (Q->m_strText.find(static_cast<wchar_t>(0x2022)) != std::wstring::npos) end = j;
      float s = SpaceWidthOf(P);
      Ensure(j + 1);
      const float ratio = ratios_[j + 1];
      // In a ragged right-to-left block that spaces its paragraphs apart, the next line at the line
      // pitch goes on this line's paragraph however short this line stops.
      if (rtl_ && AtLinePitch(Line(j), Line(j + 1), raggedPitch_)) {
        if (tabSeen_) {
          end = std::min(end, j + 1);
          return;
        }
        if (j + 1 >= end) return;
        continue;
      }
      if (j == K) {
        widest = EndEdge(P->m_layout) + (cjk ? 0 : s);
        // Right-to-left lines end on the left, where the block's text (or the text area) reaches: a
        // line that leaves room there for the next line's first word ended its paragraph, though no
        // line of the group reached further.
        if (rtl_) widest = std::max(widest, -leftmost_);
      } else if (IsListItem(j)) {
        end = j - 1;
        return;
      }
      float f;
      if (cjk) {
        float e = 0;
        if (q && !IsCjkChar(q)) {
          e = LeadingWidth(Line(j + 1));
        } else if (measure_ && q) {
          float h = 0;
          measure_(std::wstring(1, q), Q->m_fontNames.m_strName, Q->m_bBold, Q->m_bItalic, e, h, Q->m_fFontSize);
        }
        f = EndEdge(P->m_layout) + ratio * e;
      } else {
        if (!rtl_ && Right(P->m_layout) + s > rightLimit_) s = rightLimit_ - Right(P->m_layout);
        f = EndEdge(P->m_layout) + s + ratio * LeadingWidth(Line(j + 1));
      }
      // A line that closes with a colon though the next line's first word had room after it (within
      // the block's right limit) is a lead-in or a label ("Chinese (traditional):" over its sample): a
      // paragraph does not break there of itself. The group's widest line cannot show it where the line
      // is the widest one.
      if (!rtl_ && p == L':' && f <= rightLimit_ - 0.5f) {
        end = std::min(end, j);
        return;
      }
      if (f < best) {
        best = f;
        if (widest > f - 0.5f) {
          end = std::min(end, j);
          return;
        }
      }
      CTextWord* Rw = Tail(j + 1);
      float g = 0;
      if (j + 1 < end) {
        g = SpaceWidthOf(Rw);
        const CTextWord* after = Lead(j + 2);
        if ((after && FirstCharIsCjk(after->m_strText)) || LastCharIsCjk(Rw->m_strText)) g = 0;
      }
      g = rtl_ ? g + EndEdge(Rw->m_layout) : std::min(g + Right(Rw->m_layout), rightLimit_);
      if (g > widest) {
        widest = g;
        if (g > best - 0.5f) {
          end = std::min(end, j);
          return;
        }
      }
      if (tabSeen_) {
        end = std::min(end, j + 1);
        return;
      }
      if (j + 1 >= end) return;
    }
  }

  // Whether two lines K and K + 1 really form one paragraph.
  void TwoLineCheck(size_t K, size_t& end) {
    const float h0 = heights_[K];
    if (std::fabs(heights_[K] - heights_[K + 1]) > 1 && R(K + 1).pos.y - R(K).pos.y > 1.3f * h0) end = K;
    const size_t idx = R(end).pos.y - Bottom(R(K)) > 2.5f * h0 ? K : end;
    // Right-to-left lines are measured by their main face: letters without ascenders (a Hebrew line
    // without a lamed) give a line a lower box than its neighbours', and a wider gap above it.
    const auto box = [&](size_t i) { return rtl_ && !IsTableAt(i) ? MainFaceBox(Line(i)) : R(i); };
    const float t1 = SafeDiv(box(idx).pos.y - Bottom(box(K)), h0);
    float t0;
    if (idx + 1 < n_) {
      t0 = SafeDiv(box(idx + 1).pos.y - Bottom(box(idx)), heights_[idx]);
    } else {
      if (nextTop_ < 0) {
        end = K;
        return;
      }
      t0 = SafeDiv(nextTop_ - Bottom(box(idx)), heights_[idx]);
    }
    // Right-to-left lines set without leading touch: their gaps differ by rounding alone.
    if (t1 > t0 + (rtl_ ? 0.02f : 0.0f)) {
      end = K;
      return;
    }
    CTextWord* Q = Lead(K + 1);
    if (!Q || FontIs(Q, L"Wingdings") || FirstChar(Q) == 0xFF1A || FirstChar(Q) == 0xFF1B) {
      end = K;
      return;
    }
    const float xK = StartEdge(R(K)), xK1 = StartEdge(R(K + 1));
    if (std::fabs(xK - xK1) > StartTolerance(K, K + 1) && EndAligned(K, K + 1)) {
      end = EndAlignedContinues(K, K + 1) ? idx : K;
      return;
    }
    if (std::fabs(xK - xK1) <= StartTolerance(K, K + 1)) {
      end = idx;
      return;
    }
    const CTextLine* lineK = Line(K);
    const CTextLine* lineK1 = Line(K + 1);
    if (FontIs(Lead(K), L"Wingdings")) {
      const CTextWord* w2 = SecondWord(lineK);
      const float box = Q->m_vecCharRects.empty() ? 0 : Q->m_vecCharRects.front().siz.sx;
      end = w2 && std::fabs(xK1 - StartEdge(w2->m_layout)) <= 0.2f * box ? idx : K;
    } else if (Q->m_strText.size() >= 2) {
      end = Q->m_vecCharRects.size() >= 2 && std::fabs(EndEdge(Q->m_vecCharRects[1]) - xK) <= 3 ? idx : K;
    } else if (lineK1->m_lstWords.size() < 2 || SpacesAfterLead(lineK1) == -1) {
      end = K;
    } else if (SpacesAfterLead(lineK1) > 0) {
      end = idx;
    } else {
      const CTextWord* w2 = SecondWord(lineK1);
      end = !w2->m_vecCharRects.empty() && std::fabs(EndEdge(w2->m_vecCharRects.front()) - xK) >= 2 ? idx : K;
    }
  }

  CTextLine* block_;
  CMismatchFontList& list_;
  GetWidthFunc measure_;
  float rightLimit_;
  float nextTop_;
  std::vector<CTextBase*> nodes_;
  size_t n_ = 0;
  std::vector<float> heights_;
  std::vector<bool> analysed_;
  std::vector<float> ratios_;
  bool tabSeen_ = false;
  bool rtl_ = false;  // the group being built reads right to left
  float leftmost_;  // the left edge of the block's lines, or of the text area where it lies further left
  float rightmost_ = 0;  // the right edge of the block's lines
  float linesLeft_ = std::numeric_limits<float>::max();  // the left edge of the block's lines
  float raggedPitch_ = 0;  // the line pitch of a ragged block that spaces its paragraphs apart, or 0
  int fullLines_ = 0;      // the block's lines that reach both edges of its lines

  // Whether right-to-left line L goes on the paragraph of line `prev` where both stand at the
  // paragraph's end edge, the left (cairo sets a right-to-left paragraph's last line there, or all
  // its lines when it is aligned that way): they start at the block's left edge and `prev` does not
  // end its paragraph there by EndEdgeLineEndsParagraph (it had no room left in the block for the
  // first word of L, and in a justified block it reaches the start edge or ends no sentence).
  bool EndAligned(size_t prev, size_t L) const {
    if (!rtl_ || IsTableAt(prev) || IsTableAt(L)) return false;
    return std::fabs(R(prev).pos.x - R(L).pos.x) <= 3 && std::fabs(R(prev).pos.x - leftmost_) <= 3;
  }
  bool EndAlignedContinues(size_t prev, size_t L) const {
    if (!EndAligned(prev, L)) return false;
    const CLayout& p = R(prev);
    CTextWord* tail = Tail(prev);
    const float space = tail ? SpaceWidthOf(tail) : 0;
    // Lines end a little apart where their last glyphs' side bearings differ.
    const float tol = std::max(3.0f, 0.4f * heights_[prev]);
    // The block is justified where two of its lines or more reach both edges of its lines.
    return !EndEdgeLineEndsParagraph(p.siz.sx + space + LeadingWidth(Line(L)), rightmost_ - leftmost_,
                                     rightmost_ - Right(p), fullLines_ >= 2, tail ? tail->m_strText : std::wstring(), tol);
  }

  // The right edge of a line's words.
  float WordsRight(size_t i) const {
    float right = -std::numeric_limits<float>::max();
    for (const CTextBase* w : Line(i)->m_lstWords) right = std::max(right, Right(w->m_layout));
    return right;
  }

  // The width of a line's first word in reading order (with the pieces that touch it).
  float LeadingWidth(const CTextLine* line) const {
    return rtl_ ? MeasureLeadingTextLeftwards(line, measure_) : MeasureLeadingText(line, measure_);
  }
};

// A text frame that the spacing pass never set (tables' paragraphs have none).
bool IsUnsetFrame(const CLayout& t) { return t.siz.sx == 0 && t.siz.sy == 0 && t.pos.x == 0 && t.pos.y == 0; }

bool IsParagraphGroup(const CTextBase* n) {
  const CTextLine* l = Container(n);
  return l && l->m_type == emParagraph && !l->m_bSpaceLine && !l->m_lstChildren.empty();
}

}  // namespace

void GroupParagraphs(CTextLine* block, CMismatchFontList& list, GetWidthFunc measure, float rightLimit, float nextTop,
                     float leftLimit) {
  if (block->m_lstChildren.empty()) return;
  ParagraphGrouper(block, list, measure, rightLimit, nextTop, leftLimit).Run();
}

float MeasureLeadingText(const CTextLine* line, GetWidthFunc measure) {
  float result = 0;
  for (const CTextBase* n : line->m_lstWords) {
    const auto* w = static_cast<const CTextWord*>(n);
    std::wstring text;
    bool metCjk = false;
    for (wchar_t c : w->m_strText) {
      if (!IsCjkChar(c)) {
        text += c;
        continue;
      }
      if (text.empty()) text += c;
      metCjk = true;
      break;
    }
    if (!text.empty() && measure) {
      float width = 0, height = 0;
      measure(text, w->m_fontNames.m_strName, w->m_bBold, w->m_bItalic, width, height, w->m_fFontSize);
      result += width;
    }
    if (metCjk || w->m_nSpaceCount != 0) break;
  }
  return result;
}

void FitParagraphLines(CTextLine* paragraph, const CMismatchFontList& list, GetWidthFunc measure, bool bWord,
                       float originX, float extraEndAdjust) {
  std::vector<CTextLine*> lines;
  for (CTextBase* c : paragraph->m_lstChildren)
    if (CTextLine* l = Container(c)) lines.push_back(l);
  for (size_t i = 0; i < lines.size(); ++i) {
    CTextLine* L = lines[i];
    const bool isLast = i + 1 == lines.size();
    bool nextNonCjk = false;
    if (!isLast) {
      const CTextWord* w = FirstWord(lines[i + 1]);
      // Arabic and Hebrew letters in their presentation forms (U+FB1D..U+FDFF, U+FE70..U+FEFF) are
      // letters of words set apart by blanks, not CJK.
      const wchar_t c = w && !w->m_strText.empty() ? w->m_strText.front() : 0;
      nextNonCjk = c != 0 && (!IsCjkChar(c) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF));
    }
    const float right = Right(L);
    float adjust = 0;
    if (right < paragraph->m_fTextRight - 3)
      adjust = 0.3f;
    else if (right > paragraph->m_fTextRight - 0.4f)
      adjust = -0.3f;
    FitLine(L, isLast, list, measure, nextNonCjk, bWord, right, originX, adjust + extraEndAdjust);
  }
}

namespace {

// The paragraph group a block child is when it holds only lines with words, or null.
CTextLine* LinesOnlyGroup(CTextBase* node) {
  CTextLine* group = Container(node);
  if (!IsParagraphGroup(group)) return nullptr;
  for (CTextBase* c : group->m_lstChildren) {
    const CTextLine* line = Container(c);
    if (!line || line->m_type != emLine || line->m_lstWords.empty()) return nullptr;
  }
  return group;
}

// The left and right edges of the lines of a block's paragraph groups.
bool BlockLineEdges(const CTextLine* block, float& left, float& right) {
  left = std::numeric_limits<float>::max();
  right = -std::numeric_limits<float>::max();
  for (const CTextBase* g : block->m_lstChildren)
    if (const CTextLine* group = Container(g); IsParagraphGroup(group))
      for (const CTextBase* c : group->m_lstChildren)
        if (const CTextLine* line = Container(c); line && line->m_type == emLine) {
          left = std::min(left, line->m_layout.pos.x);
          right = std::max(right, Right(line->m_layout));
        }
  return left < right;
}


// Whether a block's lines are ragged (fewer than half reach both edges, `left` and `right`, of its
// lines) and their paragraphs set apart by spacing (ParagraphSpacedPitch).
bool RaggedAndSpaced(const CTextLine* block, float left, float right) {
  std::vector<const CTextLine*> lines;
  int full = 0;
  for (const CTextBase* g : block->m_lstChildren) {
    const CTextLine* group = Container(g);
    if (group && group->m_bSpaceLine) continue;  // an empty line standing for space above a paragraph
    if (!IsParagraphGroup(group)) return false;
    for (const CTextBase* c : group->m_lstChildren) {
      const CTextLine* line = Container(c);
      if (!line || line->m_type != emLine || line->m_lstWords.empty()) return false;
      lines.push_back(line);
      full += line->m_layout.pos.x - left <= 3 && right - Right(line->m_layout) <= 3;
    }
  }
  return 2 * full < static_cast<int>(lines.size()) && ParagraphSpacedPitch(lines) > 0;
}

}  // namespace

void MarkParagraphsRunningOn(CTextPage* page) {
  for (CTextBase* node : page->m_lstObjects) {
    if (!IsFlow(node)) continue;
    CTextLine* flow = Container(node);
    if (!ColumnsReadRightToLeft(*flow)) continue;
    std::vector<CTextLine*> blocks;
    for (CTextBase* b : flow->m_lstChildren)
      if (CTextLine* block = Container(b); block && !block->m_lstChildren.empty()) blocks.push_back(block);
    std::reverse(blocks.begin(), blocks.end());  // the columns in reading order
    for (size_t k = 0; k + 1 < blocks.size(); ++k) {
      CTextLine* before = LinesOnlyGroup(blocks[k]->m_lstChildren.back());
      CTextLine* after = LinesOnlyGroup(blocks[k + 1]->m_lstChildren.front());
      if (!before || !after || !before->m_bRightToLeft || !after->m_bRightToLeft) continue;
      const CTextLine* last = Container(before->m_lstChildren.back());
      const CTextLine* first = Container(after->m_lstChildren.front());
      const CTextLine* topGroup = LinesOnlyGroup(blocks[k]->m_lstChildren.front());
      const CTextLine* top = topGroup ? Container(topGroup->m_lstChildren.front()) : nullptr;
      CTextWord* end = LastWord(last);
      const CTextWord* start = FirstWord(first);
      float left = 0, right = 0, left2 = 0, right2 = 0;
      if (!top || !end || !start || !BlockLineEdges(blocks[k], left, right) ||
          !BlockLineEdges(blocks[k + 1], left2, right2))
        continue;
      const float tol = std::max(3.0f, 0.4f * last->m_layout.siz.sy);
      // The last line fills its column: a paragraph's last line stops short of the end edge. In a
      // ragged column that sets its paragraphs apart by spacing a line stops short anywhere: there the
      // last line starts at the column's start edge and ends no sentence.
      if (std::fabs(Right(last->m_layout) - right) > tol) continue;
      if (std::fabs(last->m_layout.pos.x - left) > tol && !RaggedAndSpaced(blocks[k], left, right)) continue;
      if (EndsSentence(end->m_strText)) continue;
      // The next column's first line starts at its start edge, level with the top of this column,
      // in the same type size; it sets no tab stop.
      if (std::fabs(Right(first->m_layout) - right2) > tol || std::fabs(first->m_layout.pos.y - top->m_layout.pos.y) > 2 * tol)
        continue;
      if (std::fabs(end->m_fFontSize - start->m_fFontSize) > 0.6f) continue;
      bool jumps = false;
      for (const CTextBase* c : after->m_lstChildren)
        for (const CTextBase* w : Container(c)->m_lstWords)
          if (static_cast<const CTextWord*>(w)->m_nSpaceCount < 0) jumps = true;
      if (jumps) continue;
      after->m_bContinuesParagraph = true;
      // A blank parts the column's last word from the next column's first, as at every line's end.
      if (end->m_nSpaceCount == 0) end->m_nSpaceCount = 1;
    }
  }
}

namespace {

void CollectTextLines(CTextBase* node, std::vector<CTextLine*>& lines) {
  CTextLine* c = Container(node);
  if (c == nullptr) return;
  if (c->m_type == emLine) {
    if (!c->m_lstWords.empty()) lines.push_back(c);
    return;
  }
  for (CTextBase* child : c->m_lstChildren) CollectTextLines(child, lines);
}

}  // namespace

void MarkDrawnBullets(CTextPage* page) {
  // Shapes that may be bullets: filled, about as wide as high, and small.
  std::vector<const CPathObject*> marks;
  for (const CPathObject* p : page->m_vecPaths) {
    if (p == nullptr) continue;
    const float w = p->m_layout.siz.sx, h = p->m_layout.siz.sy;
    if (p->m_bFilled && p->m_bVisible && !p->m_bBoxOnly && w >= 1.5f && h >= 1.5f && w <= 1.3f * h &&
        h <= 1.3f * w && w <= 14)
      marks.push_back(p);
  }
  if (marks.size() < 2) return;
  std::sort(marks.begin(), marks.end(), [](const CPathObject* a, const CPathObject* b) { return a->m_layout.pos.y < b->m_layout.pos.y; });
  std::vector<CTextLine*> lines;
  for (CTextBase* object : page->m_lstObjects) CollectTextLines(object, lines);
  // Each line with a mark before its start: the mark's centre within the line's height, its size
  // under the line's type size, and no more than two type sizes off the line's start.
  std::vector<std::pair<CTextLine*, float>> found;  // the line, the mark's centre
  for (CTextLine* line : lines) {
    const CLayout& r = line->m_layout;
    float size = 0;
    for (const CTextBase* n : line->m_lstWords)
      if (const auto* w = dynamic_cast<const CTextWord*>(n)) size = std::max(size, w->m_fFontSize);
    if (!(size > 0)) continue;
    const bool rtl = ReadsRightToLeft(line);
      const float start = rtl ? Right(r) : r.pos.x;
    auto it = std::lower_bound(marks.begin(), marks.end(), r.pos.y - 14,
                               [](const CPathObject* p, float y) { return p->m_layout.pos.y < y; });
    for (; it != marks.end() && (*it)->m_layout.pos.y <= Bottom(r); ++it) {
      const CLayout& m = (*it)->m_layout;
      const float cy = m.pos.y + m.siz.sy / 2;
      if (cy < r.pos.y || cy > Bottom(r) || m.siz.sx > 0.8f * size || m.siz.sx < 0.2f * size) continue;
      const float gap = rtl ? m.pos.x - start : start - Right(m);
      if (gap < -0.5f || gap > 2 * size) continue;
      found.emplace_back(line, m.pos.x + m.siz.sx / 2);
          break;
    }
  }
  // A list: marks standing one above the other.
  for (const auto& [line, x] : found) {
    const auto aligned = std::count_if(found.begin(), found.end(), [x = x](const auto& f) { return std::fabs(f.second - x) <= 1; });
    if (aligned >= 2) line->m_bDrawnBullet = true;
  }
}

void BuildParagraphs(CTextPage* page, bool bWord, bool bPowerPoint, bool bPages) {
  CMismatchFontList list;
  GetWidthFunc measure = page->m_pfnGetWidthOfString;
  const float pageWidth = page->m_layout.siz.sx;
  const float pageHeight = page->m_layout.siz.sy;
  CNodeList& objs = page->m_lstObjects;
  float flowBottom = 0;

  for (auto fit = objs.begin(); fit != objs.end(); ++fit) {
    if (!IsFlow(*fit)) continue;
    CTextLine* F = Container(*fit);
    const auto nextNode = std::next(fit);
    const float blocksNextTop = nextNode != objs.end() ? (*nextNode)->m_layout.pos.y : pageHeight - 1;
    std::vector<CTextLine*> blocks;
    for (CTextBase* b : F->m_lstChildren)
      if (CTextLine* block = Container(b)) blocks.push_back(block);

    float fBottom = flowBottom;
    float fRight = F->m_layout.pos.x;
    float fTop = F->m_layout.pos.y;
    for (size_t bi = 0; bi < blocks.size(); ++bi) {
      CTextLine* B = blocks[bi];
      const bool lastBlock = bi + 1 == blocks.size();
      const float leftOrigin = bi == 0 ? 0 : B->m_layout.pos.x;
      const float rightLimit = lastBlock ? pageWidth : blocks[bi + 1]->m_layout.pos.x;
      if (B->m_lstChildren.empty()) continue;
      // Text across the page (a flow of one block) starts as far from the left edge as it ends from
      // the right edge, where its right-to-left lines end; a column's lines show where it starts.
      const float leftLimit = blocks.size() == 1 ? pageWidth - Right(B) : std::numeric_limits<float>::max();
      GroupParagraphs(B, list, measure, rightLimit, blocksNextTop, leftLimit);

      std::vector<CNodeList::iterator> groups;
      for (auto it = B->m_lstChildren.begin(); it != B->m_lstChildren.end(); ++it) groups.push_back(it);
      float prevBottom = flowBottom;
      float minTop = std::numeric_limits<float>::max();
      float maxTextRight = -std::numeric_limits<float>::max();
      float maxBottom = -std::numeric_limits<float>::max();
      float firstTop = 0;
      for (size_t gi = 0; gi < groups.size(); ++gi) {
        CTextLine* P = Container(*groups[gi]);
        const float nextTop = gi + 1 < groups.size() ? (*groups[gi + 1])->m_layout.pos.y : blocksNextTop;
        float textRight = 0, bottom = 0;
        const float top = LayoutParagraphSpacing(P, B->m_lstChildren, groups[gi], textRight, bottom, leftOrigin,
                                                 prevBottom, rightLimit, nextTop, pageHeight, list, bWord, measure,
                                                 bPowerPoint, bPages);
        P->m_fTextRight = textRight;
        prevBottom = bottom;
        if (bPages && !IsUnsetFrame(P->m_textLayout)) {  // a table's paragraph has no text frame
          P->m_layout.pos.y = P->m_textLayout.pos.y;
          P->m_layout.siz.sy = P->m_textLayout.siz.sy;
        }
        if (gi == 0) firstTop = top;
        minTop = std::min(minTop, top);
        maxTextRight = std::max(maxTextRight, textRight);
        maxBottom = std::max(maxBottom, bottom);
      }
      if (bPages) {
        for (CTextBase* n : {static_cast<CTextBase*>(B), static_cast<CTextBase*>(F)})
          if (firstTop < n->m_layout.pos.y) {
            n->m_layout.siz.sy += n->m_layout.pos.y - firstTop;
            n->m_layout.pos.y = firstTop;
          }
      }
      // The block's text frame: the paragraphs' frames united (frames never set are left out).
      bool haveFrame = false;
      CLayout frame{};
      for (auto it : groups) {
        const CLayout& t = Container(*it)->m_textLayout;
        if (IsUnsetFrame(t)) continue;
        if (!haveFrame) {
          frame = t;
          haveFrame = true;
        } else {
          const float left = std::min(frame.pos.x, t.pos.x);
          const float right = std::max(Right(frame), Right(t));
          frame.pos.x = left;
          frame.siz.sx = right - left;
          frame.siz.sy = Bottom(t) - frame.pos.y;
        }
      }
      if (haveFrame) B->m_textLayout = frame;

      // Right indents.
      const float slack = lastBlock ? 0 : rightLimit - maxTextRight;
      for (auto it : groups) {
        CTextLine* P = Container(*it);
        SetRightToLeftIndents(P, leftOrigin, lastBlock ? pageWidth : maxTextRight, measure);
        if (blocks.size() < 2) {
          if (P->m_fRightIndent < 0) P->m_fRightIndent = 0;
        } else {
          P->m_fRightIndent -= slack;
        }
        if (P->m_lstChildren.size() == 1 && P->m_lstChildren.front()->m_type == emLine) P->m_fRightIndent = 0;
      }

      B->m_layout.pos.x = leftOrigin;
      B->m_layout.siz.sx = (lastBlock ? pageWidth : maxTextRight) - leftOrigin;
      B->m_layout.siz.sy = maxBottom - B->m_layout.pos.y;
      fBottom = std::max(fBottom, maxBottom);
      fRight = std::max(fRight, Right(B));
      fTop = std::min(fTop, minTop);
    }

    // Spacer lines for the gap above the flow, then each block's own space before.
    float gap = fTop - flowBottom;
    if (gap > 4) gap = InsertSpacerLines(F, objs, fit, gap);
    for (CTextLine* B : blocks) {
      auto first = std::find_if(B->m_lstChildren.begin(), B->m_lstChildren.end(), IsParagraphGroup);
      if (first != B->m_lstChildren.end()) ApplySpaceBefore(Container(*first), B->m_lstChildren, first, fTop - gap);
    }
    F->m_layout.siz.sx = fRight - F->m_layout.pos.x;
    F->m_layout.siz.sy = fBottom - F->m_layout.pos.y;
    flowBottom = fBottom;
  }

  // Line fitting.
  for (CTextBase* node : objs) {
    if (!IsFlow(node)) continue;
    for (CTextBase* b : Container(node)->m_lstChildren) {
      CTextLine* B = Container(b);
      if (!B) continue;
      for (CTextBase* p : B->m_lstChildren)
        if (IsParagraphGroup(p)) FitParagraphLines(Container(p), list, measure, bWord, B->m_layout.pos.x, 0);
    }
  }

  for (CTextBoxItem* item : page->m_vecTextBoxes) LayoutTextBox(item, list, bWord, measure, bPowerPoint, bPages);
}

}  // namespace nsPDFData
