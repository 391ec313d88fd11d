#include "layout/LineJoin.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <cstddef>
#include <iterator>
#include <list>

#include "layout/FlowTree.h"
#include "layout/RectHelper.h"
#include "layout/RepeatedText.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

using NodeList = std::list<CTextBase*>;
using NodeIt = NodeList::iterator;

// The walk over neighbouring flows A (at a) and B (at b).
struct FlowWalk {
  CTextPage* page;
  NodeList& flows;
  NodeIt a, b;

  void Advance() {
    a = b;
    ++b;
  }
  // Destroys B; A stays and meets the flow after B.
  void RemoveB() {
    delete *b;
    b = flows.erase(b);
  }
  // Destroys A; B becomes A.
  void RemoveA() {
    delete *a;
    flows.erase(a);
    a = b;
    ++b;
  }
  // Takes the flow's first line out of its block into a new text box (the flow is removed next).
  void LineToTextBox(CTextBase* flow) {
    CTextLine* block = FirstBlock(flow);
    CTextLine* line = Container(block->m_lstChildren.front());
    block->m_lstChildren.pop_front();
    AddTextBox(page, line, line->m_layout);
  }
};

// Sets the rectangle of a flow, its first block and its first line.
void SetFlowRect(CTextBase* flow, const CLayout& r) {
  FirstLine(flow)->m_layout = r;
  FirstBlock(flow)->m_layout = r;
  flow->m_layout = r;
}

// The largest type size of a line's words.
float LargestFontSize(const CTextLine* line) {
  float size = 0;
  for (const CTextBase* n : line->m_lstWords)
    if (const auto* w = dynamic_cast<const CTextWord*>(n)) size = std::max(size, w->m_fFontSize);
  return size;
}

// Whether a flow of one line other than the first `n` of `row` stands within six type sizes above or
// below `all` and reaches from its left to its right edge, in the same type size.
bool SpansNearbyLine(const NodeList& flows, const std::vector<NodeIt>& row, size_t n, const CLayout& all, float size) {
  const float tol = std::max(3.0f, 0.25f * size);
  for (auto it = flows.begin(); it != flows.end(); ++it) {
    if (std::find(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n), it) != row.begin() + static_cast<std::ptrdiff_t>(n))
      continue;
    CTextLine* line = FirstLine(*it);
    if (!line || line->m_lstWords.empty()) continue;
    const CLayout& r = (*it)->m_layout;
    if (std::fabs(r.pos.x - all.pos.x) > tol || std::fabs(Right(r) - Right(all)) > tol) continue;
    if (std::fabs(r.pos.y - all.pos.y) > 6 * size || std::fabs(LargestFontSize(line) - size) > 0.6f) continue;
    return true;
  }
  return false;
}

// A line of right-to-left text drawn in fragments (a justified line drawn word by word from its right
// end leftwards, or a line whose runs of one script are each drawn from their right end while the
// runs follow each other rightwards, as cairo draws them): the flows drawn one after the other on one
// text row, either of them holding right-to-left text, become one line where together they stand
// side by side without a gap of 20 points or more. The drawing order follows the first words of the
// flows: a flow and the next one in that order were drawn one after the other (the pieces of a word
// that the import joined keep the number of their first piece, so the numbers of two such flows
// need not follow each other). The walk has joined the fragments drawn rightwards first.
void JoinLeftwardFragments(NodeList& flows) {
  if (flows.size() < 2) return;
  constexpr float kJoinGap = 20;
  // Whether B goes on A's row: one text row, drawn after it, without overlapping it.
  const auto onRow = [](CTextBase* A, CTextBase* B, int aMax) {
    const CLayout ra = A->m_layout, rb = B->m_layout;
    const float h = HorizontalOverlap(ra, rb);
    int bMin = 0, bMax = 0;
    GetFlowSeqRange(B, bMin, bMax);
    const float la = FirstLine(A)->m_layout.siz.sy, lb = FirstLine(B)->m_layout.siz.sy;
    return static_cast<double>(VerticalOverlap(ra, rb)) > 0.8 * static_cast<double>(std::min(ra.siz.sy, rb.siz.sy)) &&
           h < 10 && h < 0.2f * std::min(ra.siz.sx, rb.siz.sx) && bMin > aMax &&
           SafeDiv(std::max(la, lb), std::min(la, lb)) <= 2.5f;
  };
  for (NodeIt a = flows.begin(); a != flows.end(); ++a) {
    // The flows drawn after A on its row, as long as each goes on the row drawn so far.
    std::vector<NodeIt> row{a};
    bool rtl = HoldsRightToLeftText(*a);
    int aMin = 0, aMax = 0;
    GetFlowSeqRange(*a, aMin, aMax);
    for (NodeIt b = std::next(a); b != flows.end(); ++b) {
      bool fits = onRow(*a, *b, aMax);
      for (size_t k = 1; fits && k < row.size(); ++k)
        fits = HorizontalOverlap((*row[k])->m_layout, (*b)->m_layout) < 10;
      if (!fits) break;
      row.push_back(b);
      rtl = rtl || HoldsRightToLeftText(*b);
      int bMin = 0;
      GetFlowSeqRange(*b, bMin, aMax);
    }
    if (!rtl) continue;
    // The longest run of them from A that stands side by side without a wide gap. One blank up to
    // three times the type size passes where the run then spans a line of its own nearby, edge to
    // edge: a justified line whose producer spread one blank alone (Qt widens only the blank between
    // a Latin and an Arabic word).
    size_t take = 1;
    const float size = LargestFontSize(FirstLine(*a));
    for (size_t n = row.size(); n >= 2 && take == 1; --n) {
      std::vector<CLayout> boxes;
      for (size_t k = 0; k < n; ++k) boxes.push_back((*row[k])->m_layout);
      std::sort(boxes.begin(), boxes.end(), [](const CLayout& x, const CLayout& y) { return x.pos.x < y.pos.x; });
      bool close = true;
      int wide = 0;
      float right = Right(boxes.front());
      CLayout all = boxes.front();
      for (size_t k = 1; k < boxes.size() && close; ++k) {
        const float gap = boxes[k].pos.x - right;
        wide += gap >= kJoinGap;
        close = gap < kJoinGap || (wide == 1 && gap < 3 * size);
        right = std::max(right, Right(boxes[k]));
        all = UnionRect(all, boxes[k]);
      }
      if (close && wide > 0) close = SpansNearbyLine(flows, row, n, all, size);
      if (close) take = n;
    }
    if (take < 2) continue;
    CTextLine* lineA = FirstLine(*a);
    CLayout u = lineA->m_layout;
    for (size_t k = 1; k < take; ++k) {
      CTextLine* lineB = FirstLine(*row[k]);
      u = UnionRect(u, lineB->m_layout);
      MoveWords(lineB, lineA, false);
      delete *row[k];
      flows.erase(row[k]);
    }
    // The line's words in page order, as the layout passes take them.
    lineA->m_lstWords.sort([](const CTextBase* x, const CTextBase* y) { return x->m_layout.pos.x < y->m_layout.pos.x; });
    SetFlowRect(*a, u);
  }
}

// Whether one-line flow B is the figures of a formula's subscript set at the end of one-line flow A
// ("NH" and its "4" set lower in smaller type, "PaCO" and its "2"): drawn right after A's last word,
// which ends in a letter, one or two figures in smaller type (at most three quarters of A's line
// height) starting where that word ends, below the line's middle and touching its box (apart by a
// quarter of the figures' height at most). A subscript set low enough to clear the letters' box
// overlaps no part of A's line and would stand on a line of its own. Letters set above or below a
// symbol in a formula ("C" with its indexes) are no such figures: the page's reading keeps them apart.
bool JoinsAsScript(CTextBase* A, CTextBase* B) {
  CTextLine* lineA = FirstLine(A);
  CTextLine* lineB = FirstLine(B);
  const auto oneLine = [](CTextBase* flow) {
    return Container(flow)->m_lstChildren.size() == 1 && FirstBlock(flow)->m_lstChildren.size() == 1;
  };
  if (!lineA || !lineB || IsTable(lineA) || IsTable(lineB) || lineB->m_lstWords.size() != 1 || !oneLine(A) ||
      !oneLine(B))
    return false;
  const CTextWord* last = LastWord(lineA);
  const CTextWord* script = FirstWord(lineB);
  if (!last || !script || last->m_strText.empty() || !std::iswalpha(last->m_strText.back()) ||
      script->m_strText.empty() || script->m_strText.size() > 2 ||
      !std::all_of(script->m_strText.begin(), script->m_strText.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
    return false;
  int aMin = 0, aMax = 0, bMin = 0, bMax = 0;
  GetFlowSeqRange(A, aMin, aMax);
  GetFlowSeqRange(B, bMin, bMax);
  if (bMin != aMax + 1) return false;
  const CLayout& la = lineA->m_layout;
  const CLayout& lb = lineB->m_layout;
  if (!(lb.siz.sy > 0) || lb.siz.sy > 0.75f * la.siz.sy || !(script->m_fFontSize < last->m_fFontSize)) return false;
  const float gap = lb.pos.x - Right(last->m_layout);
  if (gap < -0.5f || gap > 0.15f * la.siz.sy) return false;
  // Set below the line's middle, touching its box.
  const float gapBelow = lb.pos.y - Bottom(la);
  return gapBelow <= 0.25f * lb.siz.sy && lb.pos.y + 0.5f * lb.siz.sy > la.pos.y + 0.5f * la.siz.sy;
}

// The pair walk shared by both passes; `html` selects the e-book rules.
void WalkLineFlows(CTextPage* page, bool html) {
  NodeList& objs = page->m_lstObjects;
  // Only flows whose first block's first line holds a word join the walk (the drawing-order
  // sort needs that word); anything else keeps its place at the end of the list untouched.
  NodeList others;
  for (auto it = objs.begin(); it != objs.end();) {
    CTextLine* line = IsFlow(*it) ? FirstLine(*it) : nullptr;
    if (line && !IsTable(line) && FirstWord(line)) {
      ++it;
    } else {
      others.push_back(*it);
      it = objs.erase(it);
    }
  }
  objs.sort(CompareFlowsBySeq);

  FlowWalk w{page, objs, objs.begin(), objs.begin()};
  if (w.b != objs.end()) ++w.b;
  while (w.b != objs.end()) {
    CTextBase* A = *w.a;
    CTextBase* B = *w.b;
    const CLayout ra = A->m_layout, rb = B->m_layout;
    const float v = VerticalOverlap(ra, rb);  // the overlaps measured before any alignment
    const float h = HorizontalOverlap(ra, rb);
    float hmin = std::min(ra.siz.sy, rb.siz.sy);

    if (html) {
      float hmax = std::max(ra.siz.sy, rb.siz.sy);
      if (v > 0.9f * hmin && SafeDiv(hmax, hmin) > 1.3f) {
        AlignRepeatedFlows(A, B);
        hmin = std::min(A->m_layout.siz.sy, B->m_layout.siz.sy);
      }
    }
    const float ha = A->m_layout.siz.sy, hb = B->m_layout.siz.sy;
    const float wa = A->m_layout.siz.sx, wb = B->m_layout.siz.sx;

    // 0. A subscript's figures at A's end, whether or not they share A's row (a line that took one
    // subscript reaches down over the next).
    if (JoinsAsScript(A, B)) {
      CLayout u = UnionRect(FirstLine(A)->m_layout, FirstLine(B)->m_layout);
      MoveWords(FirstLine(B), FirstLine(A), false);
      SetFlowRect(A, u);
      w.RemoveB();
      continue;
    }

    // 1. Not on one text row.
    if (static_cast<double>(v) <= 0.8 * static_cast<double>(hmin)) {
      w.Advance();
      continue;
    }

    // 2. Overlapping copies or fragments.
    if (html ? h > 0 : h > 1) {
      if (MergeOverlappingFlows(A, B, 0)) {
        w.RemoveB();
        UpdateLineBounds(A);
        continue;
      }
      bool firstContained = false;
      if (IsFlowTextContained(A, B, firstContained)) {
        if (firstContained)
          w.RemoveA();
        else
          w.RemoveB();
        continue;
      }
    }

    CTextLine* lineA = FirstLine(A);
    CTextLine* lineB = FirstLine(B);

    // 3. Initial letters and other much taller lines.
    if (html || v <= 0.95f * hmin) {
      if (SafeDiv(ha, hb) > 1.8f && rb.pos.x > ra.pos.x) {
        CTextWord* aw = FirstWord(lineA);
        CTextWord* bw = FirstWord(lineB);
        if (aw->m_fFontSize >= 18 && h <= 0.7f * std::min(wa, wb)) {
          const bool lone = lineA->m_lstWords.size() <= 1 &&
                            (aw->m_strText.size() <= 3 || bw->m_strText.size() > 3);
          if (!html && lone) {
            w.LineToTextBox(A);
            w.RemoveA();
          } else {
            CLayout u = UnionRect(lineA->m_layout, lineB->m_layout);
            if (html && lone) u = MakeRect(u.pos.x, lineB->m_layout.pos.y, u.siz.sx, lineB->m_layout.siz.sy);
            MoveWords(lineB, lineA, false);
            SetFlowRect(A, u);
            w.RemoveB();
          }
        } else {
          w.Advance();
        }
        continue;
      }
      if (SafeDiv(hb, ha) > 1.8f && rb.pos.x > ra.pos.x) {
        CTextWord* bw = FirstWord(lineB);
        if (bw->m_fFontSize >= 18 || (lineB->m_lstWords.size() == 1 && bw->m_strText.size() <= 1)) {
          w.LineToTextBox(B);
          w.RemoveB();
        } else {
          w.Advance();
        }
        continue;
      }
    }

    // 4. The continuation of one line drawn in consecutive fragments.
    int aMin = 0, aMax = 0, bMin = 0, bMax = 0;
    GetFlowSeqRange(A, aMin, aMax);
    GetFlowSeqRange(B, bMin, bMax);
    if (h < 10 && h < 0.2f * std::min(wa, wb) && rb.pos.x > ra.pos.x && bMin == aMax + 1 &&
        rb.pos.x < Right(ra) + 20) {
      const float la = lineA->m_layout.siz.sy, lb = lineB->m_layout.siz.sy;
      if (la > lb && SafeDiv(la, lb) > 2.5f) {
        w.LineToTextBox(A);
        w.RemoveA();
      } else if (la <= lb && SafeDiv(lb, la) > 2.5f) {
        w.LineToTextBox(B);
        w.RemoveB();
      } else {
        CLayout u = UnionRect(lineA->m_layout, lineB->m_layout);
        MoveWords(lineB, lineA, lineA->m_layout.pos.x > lineB->m_layout.pos.x);
        SetFlowRect(A, u);
        w.RemoveB();
      }
      continue;
    }
    w.Advance();
  }
  JoinLeftwardFragments(objs);
  objs.splice(objs.end(), others);
}

// The single text of all words of a one-block, one-line flow, with their largest font size.
bool UniformFlowText(CTextBase* flow, std::wstring& text, float& size) {
  CTextLine* f = Container(flow);
  if (!f || f->m_lstChildren.size() != 1) return false;
  CTextLine* block = FirstBlock(flow);
  if (!block || block->m_lstChildren.size() != 1) return false;
  CTextLine* line = FirstLine(flow);
  if (!line || IsTable(line) || line->m_lstWords.empty()) return false;
  text = FirstWord(line)->m_strText;
  size = -1;
  for (CTextBase* n : line->m_lstWords) {
    auto* word = static_cast<CTextWord*>(n);
    if (word->m_strText != text) return false;
    size = std::max(size, word->m_fFontSize);
  }
  return true;
}

}  // namespace

void MergeLineFlows(CTextPage* page) { WalkLineFlows(page, false); }

void MergeHtmlLineFlows(CTextPage* page) { WalkLineFlows(page, true); }

void AlignRepeatedFlows(CTextBase* flowA, CTextBase* flowB) {
  std::wstring textA, textB;
  float sizeA = 0, sizeB = 0;
  if (!UniformFlowText(flowA, textA, sizeA) || !UniformFlowText(flowB, textB, sizeB)) return;
  if (textA != textB || std::fabs(sizeA - sizeB) > 0.1f) return;
  CTextBase* tall = flowA->m_layout.siz.sy > flowB->m_layout.siz.sy ? flowA : flowB;
  CTextBase* other = tall == flowA ? flowB : flowA;
  const float y = other->m_layout.pos.y, hgt = other->m_layout.siz.sy;
  auto place = [&](CTextBase* n) {
    n->m_layout.pos.y = y;
    n->m_layout.siz.sy = hgt;
  };
  place(tall);
  place(FirstBlock(tall));
  CTextLine* line = FirstLine(tall);
  place(line);
  for (CTextBase* word : line->m_lstWords) place(word);
}

}  // namespace nsPDFData
