/*
 * Separates lines that overlap vertically within the blocks of a page's flows. ResolvePage works
 * flow by flow in two phases: the first fuses lines that share a text row and, outside the e-book
 * pass, moves tables and much taller lines into text boxes; the second gathers the lines that
 * still overlap into runs and shares out their height in RestackLines. Phase two must come second,
 * since it takes each remaining line as a row of its own. Both phases sort a block's lines by top
 * and compare neighbours.
 */
#include "layout/OverlapLines.h"

#include <algorithm>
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

// Fuses B into A: B's words go in front of A's when A starts right of B, else behind them.
void FuseWords(CTextBase* A, CTextBase* B) {
  // B itself stays in its list; the callers still have to set A's rectangle, delete B and erase
  // its entry.
  MoveWords(Container(B), Container(A), A->m_layout.pos.x > B->m_layout.pos.x);
}

// Phase 1 of the word-processor pass on one block.
void SettleBlock(CTextPage* page, CTextLine* K) {
  NodeList& ch = K->m_lstChildren;
  ch.sort(CompareByTop);
  if (ch.empty()) return;
  NodeIt a = ch.begin(), b = std::next(a);
  // Takes the node at `it` out of K into a text box and returns the iterator after it.
  auto toTextBox = [&](NodeIt it) {
    CTextBase* n = *it;
    AddTextBox(page, n, n->m_layout);
    // Erased but not deleted, because the node lives on in the text box.
    NodeIt after = ch.erase(it);
    UpdateLineBounds(K);
    return after;
  };
  while (b != ch.end()) {
    CTextBase* A = *a;
    CTextBase* B = *b;
    const double v = VerticalOverlap(A->m_layout, B->m_layout);
    const float hminF = std::min(A->m_layout.siz.sy, B->m_layout.siz.sy);
    const double hmin = hminF;
    if (v <= 0.2 * hmin) {
      a = b++;
    } else if (IsTable(A)) {
      // This invalidates a, so it is set to b at once; b then moves on and the two are neighbours
      // again.
      toTextBox(a);
      a = b++;
    } else if (IsTable(B)) {
      b = toTextBox(b);
    } else if (v > 0.8 * hmin) {
      const float hmax = std::max(A->m_layout.siz.sy, B->m_layout.siz.sy);
      if (SafeDiv(hmax, hminF) > 2.5f) {
        if (A->m_layout.siz.sy > B->m_layout.siz.sy) {
          toTextBox(a);
          a = b++;
        } else {
          b = toTextBox(b);
        }
      } else {
        FuseWords(A, B);
        // Only after the fusing, which compares the old left edges to order the words. A then
        // meets the line after B with its grown rectangle.
        A->m_layout = UnionRect(A->m_layout, B->m_layout);
        delete B;
        b = ch.erase(b);
      }
    } else {
      a = b++;
    }
  }
}

// Phase 1 of the e-book pass on one block: no text boxes.
void SettleHtmlBlock(CTextLine* K) {
  NodeList& ch = K->m_lstChildren;
  ch.sort(CompareByTop);
  if (ch.empty()) return;
  NodeIt a = ch.begin(), b = std::next(a);
  while (b != ch.end()) {
    CTextBase* A = *a;
    CTextBase* B = *b;
    const CLayout I = IntersectRect(A->m_layout, B->m_layout);
    const float hmin = std::min(A->m_layout.siz.sy, B->m_layout.siz.sy);
    // For widths 100 and 40, an overlap of 25 is first tried as a merge of copies and, if that is
    // refused, fused as neighbours; one of 35 that is refused leaves both lines in place.
    const float wmin = std::min(A->m_layout.siz.sx, B->m_layout.siz.sx);
    if (IsTable(A) || IsTable(B) || static_cast<double>(I.siz.sy) <= 0.8 * static_cast<double>(hmin)) {
      a = b++;
    } else if (static_cast<double>(I.siz.sx) > 0.5 * static_cast<double>(wmin) &&
               MergeOverlappingLines(Container(A), Container(B), 0)) {
      delete B;
      b = ch.erase(b);
    } else if (I.siz.sx > 0.8f * wmin) {
      a = b++;
    } else {
      FuseWords(A, B);
      const CLayout u = UnionRect(A->m_layout, B->m_layout);
      const float top = std::min(A->m_layout.pos.y, B->m_layout.pos.y);
      // The smaller bottom is taken, so lines at 100 to 112 and 102 to 118 become one at 100 to
      // 112 and the taller one does not push the result into the next line.
      const float bottom = std::min(Bottom(A), Bottom(B));
      A->m_layout = MakeRect(u.pos.x, top, u.siz.sx, bottom - top);
      delete B;
      b = ch.erase(b);
    }
  }
}

// Phase 2 on one block: runs of overlapping lines are restacked. The e-book pass has no table rules.
void RestackBlock(CTextLine* K, GetWidthFunc measure, bool html) {
  NodeList& ch = K->m_lstChildren;
  ch.sort(CompareByTop);
  if (ch.empty()) return;
  std::vector<CTextLine*> run;
  float top = -100;
  auto join = [&](CTextBase* n) {
    CTextLine* l = Container(n);
    // A line comes up twice, as B of one pair and A of the next; entered twice, its height would
    // count double in the run's sum.
    if (l && std::find(run.begin(), run.end(), l) == run.end()) run.push_back(l);
  };
  for (NodeIt a = ch.begin(), b = std::next(a); b != ch.end(); a = b++) {
    CTextBase* A = *a;
    CTextBase* B = *b;
    const float v = VerticalOverlap(A->m_layout, B->m_layout);
    // A gap below A ends the run, with A as its last line; lines that merely touch stay in one
    // run.
    if (v < 0) {
      if (!run.empty()) {
        join(A);
        RestackLines(run, measure, top, Bottom(A));
        run.clear();
        top = -100;
      }
    } else if (!html && IsTable(A)) {
      top = Bottom(A);
      join(B);
    } else if (!html && IsTable(B)) {
      join(A);
      // A lone line above a table is left as it is. The run ends at the bottom of its own last
      // line, and the table is not moved.
      if (run.size() >= 2) RestackLines(run, measure, top, Bottom(A));
      run.clear();
      top = -100;
    } else {
      if (run.empty()) top = A->m_layout.pos.y;
      join(A);
    }
  }
  if (!run.empty()) {
    // The block's last line is never A in the loop, so an open run gets it here.
    join(ch.back());
    RestackLines(run, measure, top, Bottom(ch.back()));
  }
}

void ResolvePage(CTextPage* page, bool html) {
  for (CTextBase* node : page->m_lstObjects) {
    CTextLine* flow = IsFlow(node) ? Container(node) : nullptr;
    if (!flow) continue;
    for (CTextBase* b : flow->m_lstChildren)
      if (CTextLine* block = Container(b)) {
        if (html)
          SettleHtmlBlock(block);
        else
          SettleBlock(page, block);
      }
    for (CTextBase* b : flow->m_lstChildren)
      if (CTextLine* block = Container(b)) RestackBlock(block, page->m_pfnGetWidthOfString, html);
    UpdateLineBounds(flow);
  }
}

}  // namespace

void ResolveOverlappingLines(CTextPage* page) { ResolvePage(page, false); }

void ResolveHtmlOverlappingLines(CTextPage* page) { ResolvePage(page, true); }

void RestackLines(const std::vector<CTextLine*>& run, GetWidthFunc measure, float top, float bottom) {
  if (run.empty()) return;
  top = std::max(0.0f, top);
  float sum = 0;
  for (CTextLine* l : run) {
    l->m_fLineHeight = GetLineTextHeight(l, measure);
    sum += l->m_fLineHeight;
  }
  if (!(sum > 0)) return;  // nothing measurable to share the room by
  // Three lines of text height 12 between 100 and 130 give 30 / 36, so each gets a step of 10;
  // between 100 and 145 the step is 15.
  float scale = (bottom - top) / sum;
  CTextLine* first = run.front();
  CTextLine* last = run.back();
  if (scale > 1 && first->m_layout.siz.sy > first->m_fLineHeight) {
    // The first box is taller than its text, so the stack starts lower, where the first step ends
    // at that box's bottom; the scale is then taken again for the smaller room.
    top = first->m_layout.pos.y + first->m_layout.siz.sy - scale * first->m_fLineHeight;
    scale = (bottom - top) / sum;
  }
  // When the room is short, a last box taller than its text counts only with its text height,
  // which moves the end of the stack up and reduces the scale further.
  if (scale <= 1 && last->m_layout.siz.sy > last->m_fLineHeight)
    scale = (last->m_layout.pos.y + last->m_fLineHeight - top) / sum;
  float y = top;
  for (CTextLine* l : run) {
    l->m_layout.pos.y = y;
    const float step = scale * l->m_fLineHeight;
    float limit;
    if (scale > 1) {
      // With room to spare the box keeps its text height and the rest of the step stays blank
      // below it.
      l->m_layout.siz.sy = l->m_fLineHeight;
      limit = y + l->m_fLineHeight;
    } else {
      l->m_layout.siz.sy = step;
      limit = y + step;
    }
    FitLineWords(l, step, std::min(1.0f, scale), limit);
    y += step;
  }
}

void FitLineWords(CTextLine* line, float dy, float wordScale, float limit) {
  for (CTextBase* n : line->m_lstWords) {
    auto* w = static_cast<CTextWord*>(n);
    // A word at y 100 with text height 12, dy 10 and scale 5/6 moves to 110 and becomes 10 high;
    // with limit 110 it is pulled back to 100. A word ending above the limit keeps the shifted
    // place.
    w->m_layout.pos.y += dy;
    w->m_layout.siz.sy = w->m_fTextHeight * wordScale;
    if (w->m_layout.pos.y + w->m_layout.siz.sy > limit) w->m_layout.pos.y = limit - w->m_layout.siz.sy;
  }
}

}  // namespace nsPDFData
