// Rectangle arithmetic, sort orders, bounds recomputation, cached word measuring and sequence-number
// ranges shared by the layout passes, the text import and the link import.
//
// All arithmetic is single precision. Right = x + width, bottom = y + height. The empty bounds value
// is {0, 0, -1, 0}; a rectangle whose width is at most -0.9 holds no bounds yet.
#pragma once

#include <utility>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

inline float RightOf(const CLayout& r) { return r.pos.x + r.siz.sx; }
inline float BottomOf(const CLayout& r) { return r.pos.y + r.siz.sy; }
inline CLayout MakeRect(float x, float y, float w, float h) { return CLayout{{x, y}, {w, h}}; }

// The frame of text turned by the given angle (90 reads upward, 270 downward) on a page of the given
// size: the turned text reads left to right there, on a page as wide as the page is high. ToTurned
// and FromTurned map rectangles.
struct CTurnedFrame {
  int angle;
  float pageWidth, pageHeight;
  CLayout ToTurned(const CLayout& r) const {
    if (angle == 90) return MakeRect(pageHeight - BottomOf(r), r.pos.x, r.siz.sy, r.siz.sx);
    return MakeRect(r.pos.y, pageWidth - RightOf(r), r.siz.sy, r.siz.sx);
  }
  CLayout FromTurned(const CLayout& r) const {
    if (angle == 90) return MakeRect(r.pos.y, pageHeight - RightOf(r), r.siz.sy, r.siz.sx);
    return MakeRect(pageWidth - BottomOf(r), r.pos.x, r.siz.sy, r.siz.sx);
  }
};

// The empty bounds value {0, 0, -1, 0}.
CLayout EmptyBounds();
// Whether a rectangle holds no bounds (width <= -0.9).
bool IsEmptyBounds(const CLayout& r);

CLayout UnionRect(const CLayout& a, const CLayout& b);
// Unclamped: disjoint rectangles give a width or height <= 0 (the size of the gap, negated).
CLayout IntersectRect(const CLayout& a, const CLayout& b);
// IntersectRect with margin added to width and height: positive means overlap or a gap < margin.
CLayout IntersectRectGrow(const CLayout& a, const CLayout& b, float margin);
// Both extents of the intersection strictly positive (touching edges do not overlap).
bool RectsOverlap(const CLayout& a, const CLayout& b);
bool IsRectInside(const CLayout& outer, const CLayout& inner);
bool IsRectInsideTol(const CLayout& outer, const CLayout& inner, float tol);
// Horizontally inside, and at least 90% of inner's height inside vertically.
bool IsRectMostlyInside(const CLayout& outer, const CLayout& inner);

// Strict orders for stable list sorts.
bool CompareByLeft(const CTextBase* a, const CTextBase* b);
bool CompareByTop(const CTextBase* a, const CTextBase* b);
// Flows by the span id of their first block's first line's first word (the caller guarantees
// each flow has one).
bool CompareFlowsBySeq(const CTextBase* a, const CTextBase* b);
// Records whose first member is a float key (std::pair<float, T> and alike).
template <class R>
bool CompareByFirstValue(const R& a, const R& b) {
  return a.first < b.first;
}
// Filled-rectangle candidates of the decoration detection, by the top of their box.
bool CompareFillsByTop(const CPathObject* a, const CPathObject* b);

// Recomputes node's bounds from its content, stores them where the rules say so and returns them.
// Children contribute their recomputed bounds (a table without content its own layout); a line's
// words are first sorted left to right (stable) and united. A node with nothing gives the empty
// bounds and is left unchanged.
CLayout UpdateLineBounds(CTextBase* node);

// Measured size of the word's text (cached in the word; a cached width of 0 counts as unmeasured).
void GetWordTextSize(CTextWord* word, float& width, float& height, GetWidthFunc measure);
// Measured size of one space in the word's font (cached in the word).
void GetWordSpaceSize(CTextWord* word, float& width, float& height, GetWidthFunc measure);
// A table's height; otherwise the largest measured word height, -1 for a node without words.
float GetLineTextHeight(CTextBase* node, GetWidthFunc measure);

// Ranges of the words' m_nSeqNum; a node without words gives min 65535 and max -1.
void GetLineSeqRange(const CTextBase* line, int& minSeq, int& maxSeq);
void GetBlockSeqRange(const CTextBase* block, int& maxSeq, int& minSeq);
void GetFlowSeqRange(const CTextBase* flow, int& minSeq, int& maxSeq);

}  // namespace nsPDFData
