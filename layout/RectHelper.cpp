/*
 * Compares and combines boxes, and walks the text tree, in which flows hold blocks, blocks hold
 * lines and lines hold words. Bounds are computed from the leaves upward, with the empty value
 * standing for a node that contributes nothing and being filtered out before any union. The
 * measuring functions keep their results in the word itself, so later passes share them. Bounds
 * recomputation also reorders a line's words, which decides the word that the flow order then
 * reads as first.
 */
#include "layout/RectHelper.h"

#include <algorithm>
#include <string>

namespace nsPDFData {

CLayout EmptyBounds() {
  CLayout r;
  r.siz.sx = -1;
  return r;
}

// Only the width is tested, so the result of IntersectRect also reads as empty once the horizontal
// gap reaches 0.9.
bool IsEmptyBounds(const CLayout& r) { return r.siz.sx <= -0.9f; }

// The empty value gets no special treatment and would pull the union to the origin: {50, 40, 10,
// 10} united with it gives {0, 0, 60, 50}. Callers must leave empty bounds out first.
CLayout UnionRect(const CLayout& a, const CLayout& b) {
  CLayout r;
  r.pos.x = std::min(a.pos.x, b.pos.x);
  r.siz.sx = std::max(a.pos.x + a.siz.sx, b.pos.x + b.siz.sx) - r.pos.x;
  r.pos.y = std::min(a.pos.y, b.pos.y);
  r.siz.sy = std::max(a.pos.y + a.siz.sy, b.pos.y + b.siz.sy) - r.pos.y;
  return r;
}

CLayout IntersectRect(const CLayout& a, const CLayout& b) {
  CLayout r;
  r.pos.x = std::max(a.pos.x, b.pos.x);
  r.siz.sx = std::min(a.pos.x + a.siz.sx, b.pos.x + b.siz.sx) - r.pos.x;
  r.pos.y = std::max(a.pos.y, b.pos.y);
  r.siz.sy = std::min(a.pos.y + a.siz.sy, b.pos.y + b.siz.sy) - r.pos.y;
  return r;
}

// Only the extents grow, the position stays that of the plain intersection. With boxes 2 apart
// horizontally and a margin of 3, the width is -2 + 3 = 1.
CLayout IntersectRectGrow(const CLayout& a, const CLayout& b, float margin) {
  CLayout r = IntersectRect(a, b);
  r.siz.sx += margin;
  r.siz.sy += margin;
  return r;
}

bool RectsOverlap(const CLayout& a, const CLayout& b) {
  CLayout r = IntersectRect(a, b);
  return r.siz.sx > 0 && r.siz.sy > 0;
}

bool IsRectInside(const CLayout& outer, const CLayout& inner) {
  return outer.pos.x <= inner.pos.x && outer.pos.y <= inner.pos.y &&
         inner.pos.x + inner.siz.sx <= outer.pos.x + outer.siz.sx &&
         inner.pos.y + inner.siz.sy <= outer.pos.y + outer.siz.sy;
}

// The tolerance applies to each side separately: with tol 2, an inner box from -2 to 102 still
// fits an outer one from 0 to 100.
bool IsRectInsideTol(const CLayout& outer, const CLayout& inner, float tol) {
  return outer.pos.x <= inner.pos.x + tol && outer.pos.y <= inner.pos.y + tol &&
         inner.pos.x + inner.siz.sx <= outer.pos.x + outer.siz.sx + tol &&
         inner.pos.y + inner.siz.sy <= outer.pos.y + outer.siz.sy + tol;
}

bool IsRectMostlyInside(const CLayout& outer, const CLayout& inner) {
  if (!(outer.pos.x <= inner.pos.x && inner.pos.x + inner.siz.sx <= outer.pos.x + outer.siz.sx)) return false;
  // Negative when the boxes are apart vertically. For an inner height of 10, an overlap of 9.5
  // passes and one of 8 fails.
  float overlap = std::min(inner.pos.y + inner.siz.sy, outer.pos.y + outer.siz.sy) - std::max(inner.pos.y, outer.pos.y);
  return overlap >= 0.9f * inner.siz.sy;
}

bool CompareByLeft(const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.x < b->m_layout.pos.x; }

bool CompareByTop(const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.y < b->m_layout.pos.y; }

namespace {

// The first word of a flow's first block's first line.
const CTextWord* FirstWordOfFlow(const CTextBase* flow) {
  auto f = static_cast<const CTextLine*>(flow);
  auto block = static_cast<const CTextLine*>(f->m_lstChildren.front());
  auto line = static_cast<const CTextLine*>(block->m_lstChildren.front());
  return static_cast<const CTextWord*>(line->m_lstWords.front());
}

const CTextLine* AsLine(const CTextBase* n) { return dynamic_cast<const CTextLine*>(n); }

// Only widens the range passed in, so one range can gather many lines; the caller sets the
// starting values.
void WidenRange(const CTextLine* line, int& minSeq, int& maxSeq) {
  for (const CTextBase* w : line->m_lstWords) {
    int s = static_cast<const CTextWord*>(w)->m_nSeqNum;
    minSeq = std::min(minSeq, s);
    maxSeq = std::max(maxSeq, s);
  }
}

}  // namespace

bool CompareFlowsBySeq(const CTextBase* a, const CTextBase* b) {
  return FirstWordOfFlow(a)->m_nSeqNum < FirstWordOfFlow(b)->m_nSeqNum;
}

bool CompareFillsByTop(const CPathObject* a, const CPathObject* b) { return a->m_layout.pos.y < b->m_layout.pos.y; }

// Works depth first and overwrites the stored layout of each node it recomputes. If children exist
// but none has bounds, the node's own layout becomes the empty value.
CLayout UpdateLineBounds(CTextBase* node) {
  CLayout result = EmptyBounds();
  CTextLine* line = dynamic_cast<CTextLine*>(node);
  if (!line) return result;  // a word has no content to recompute from
  if (!line->m_lstChildren.empty()) {
    bool first = true;
    for (CTextBase* child : line->m_lstChildren) {
      CLayout contribution = EmptyBounds();
      CTextLine* cl = dynamic_cast<CTextLine*>(child);
      // A child with neither children nor words is not recursed into; if it is a table its stored
      // layout counts, otherwise it adds nothing.
      if (cl && (!cl->m_lstChildren.empty() || !cl->m_lstWords.empty()))
        contribution = UpdateLineBounds(child);
      else if (child->m_type == emTable)
        contribution = child->m_layout;
      if (IsEmptyBounds(contribution)) continue;
      // The first contribution is copied, because uniting it with the initial empty value would
      // stretch the box to the origin.
      result = first ? contribution : UnionRect(result, contribution);
      first = false;
    }
    node->m_layout = result;
    return result;
  }
  // Reached only by a table without children: its layout is kept and any words are ignored.
  if (node->m_type == emTable) return node->m_layout;
  if (!line->m_lstWords.empty()) {
    // This changes the list itself, so m_lstWords.front() is the leftmost word afterwards; words
    // with equal left edges keep their order.
    line->m_lstWords.sort(CompareByLeft);  // std::list::sort is stable
    auto it = line->m_lstWords.begin();
    result = (*it)->m_layout;
    for (++it; it != line->m_lstWords.end(); ++it) result = UnionRect(result, (*it)->m_layout);
    node->m_layout = result;
  }
  return result;
}

// The cache is not tied to the text, font or size, so code that changes these must set
// m_fTextWidth back to 0 to get a new measurement. Without a measure function the size is 0, which
// a later call with one will replace.
void GetWordTextSize(CTextWord* word, float& width, float& height, GetWidthFunc measure) {
  if (word->m_fTextWidth > 0) {
    width = word->m_fTextWidth;
    height = word->m_fTextHeight;
    return;
  }
  width = 0;
  height = 0;
  if (measure)
    measure(word->m_strText, word->m_fontNames.m_strName, word->m_bBold, word->m_bItalic, width, height,
            word->m_fFontSize);
  word->m_fTextWidth = width;
  word->m_fTextHeight = height;
}

void GetWordSpaceSize(CTextWord* word, float& width, float& height, GetWidthFunc measure) {
  if (word->m_fSpaceWidth > 0) {
    width = word->m_fSpaceWidth;
    height = word->m_fSpaceHeight;
    return;
  }
  width = 0;
  height = 0;
  static const std::wstring kSpace = L" ";
  if (measure)
    measure(kSpace, word->m_fontNames.m_strName, word->m_bBold, word->m_bItalic, width, height, word->m_fFontSize);
  word->m_fSpaceWidth = width;
  word->m_fSpaceHeight = height;
}

// Looks only at the node's own words, so a block holding just lines gives -1. As a side effect the
// size of each word is cached.
float GetLineTextHeight(CTextBase* node, GetWidthFunc measure) {
  if (node->m_type == emTable) return node->m_layout.siz.sy;
  float best = -1;
  CTextLine* line = dynamic_cast<CTextLine*>(node);
  if (!line) return best;
  for (CTextBase* w : line->m_lstWords) {
    float width = 0, height = 0;
    GetWordTextSize(static_cast<CTextWord*>(w), width, height, measure);
    best = std::max(best, height);
  }
  return best;
}

void GetLineSeqRange(const CTextBase* line, int& minSeq, int& maxSeq) {
  minSeq = 65535;
  maxSeq = -1;
  if (const CTextLine* l = AsLine(line)) WidenRange(l, minSeq, maxSeq);
}

// The maximum comes first here, unlike in the line and flow versions. Both are int references, so
// swapped arguments compile without complaint.
void GetBlockSeqRange(const CTextBase* block, int& maxSeq, int& minSeq) {
  minSeq = 65535;
  maxSeq = -1;
  const CTextLine* b = AsLine(block);
  if (!b) return;
  for (const CTextBase* child : b->m_lstChildren)
    if (const CTextLine* l = AsLine(child)) WidenRange(l, minSeq, maxSeq);
}

void GetFlowSeqRange(const CTextBase* flow, int& minSeq, int& maxSeq) {
  minSeq = 65535;
  maxSeq = -1;
  const CTextLine* f = AsLine(flow);
  if (!f) return;
  // Goes exactly two levels down, so words nested deeper, or held directly by the flow or a block,
  // do not count.
  for (const CTextBase* block : f->m_lstChildren)
    if (const CTextLine* b = AsLine(block))
      for (const CTextBase* child : b->m_lstChildren)
        if (const CTextLine* l = AsLine(child)) WidenRange(l, minSeq, maxSeq);
}

}  // namespace nsPDFData
