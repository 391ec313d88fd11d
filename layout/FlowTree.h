// Small helpers shared by the flow, column, paragraph and fitting passes: typed access to the nodes
// of a page's text tree, edges and overlaps of rectangles, text boxes, the CJK test, the rounding
// steps of the paragraph pass and guarded division.
//
// They live in their own namespace so that they never clash with helpers of other passes.
#pragma once

#include <cmath>
#include <cstdint>
#include <list>
#include <string>

#include "Common/BaseData/BaseData.h"
#include "layout/RectHelper.h"

namespace nsPDFData {
namespace nsFlowTree {

inline float Right(const CLayout& r) { return RightOf(r); }
inline float Bottom(const CLayout& r) { return BottomOf(r); }
inline float Right(const CTextBase* n) { return Right(n->m_layout); }
inline float Bottom(const CTextBase* n) { return Bottom(n->m_layout); }

using nsPDFData::MakeRect;

// min(bottoms) - max(tops): positive when the two overlap vertically, minus the gap otherwise.
inline float VerticalOverlap(const CLayout& a, const CLayout& b) {
  float bottom = Bottom(a) < Bottom(b) ? Bottom(a) : Bottom(b);
  float top = a.pos.y > b.pos.y ? a.pos.y : b.pos.y;
  return bottom - top;
}
// min(rights) - max(lefts).
inline float HorizontalOverlap(const CLayout& a, const CLayout& b) {
  float right = Right(a) < Right(b) ? Right(a) : Right(b);
  float left = a.pos.x > b.pos.x ? a.pos.x : b.pos.x;
  return right - left;
}

// A container node (line, paragraph group, table, block or flow), or null.
inline CTextLine* Container(CTextBase* node) { return dynamic_cast<CTextLine*>(node); }
inline const CTextLine* Container(const CTextBase* node) { return dynamic_cast<const CTextLine*>(node); }
inline CTextWord* Word(CTextBase* node) { return dynamic_cast<CTextWord*>(node); }
inline const CTextWord* Word(const CTextBase* node) { return dynamic_cast<const CTextWord*>(node); }
inline bool IsTable(const CTextBase* node) { return node && node->m_type == emTable; }
inline bool IsFlow(const CTextBase* node) { return node && node->m_type == emFlow && Container(node); }

// A flow's first block, and that block's first child (a line or a table); null when missing.
CTextLine* FirstBlock(CTextBase* flow);
CTextLine* FirstLine(CTextBase* flow);
CTextWord* FirstWord(const CTextLine* line);
CTextWord* LastWord(const CTextLine* line);

// Whether the node is a container holding at least one word in m_lstWords.
bool HasWords(const CTextBase* node);

// Whether a word of the node's lines (its own, its children's, its children's children's ...;
// tables are not entered) is right-to-left text: a run of an odd bidirectional level.
bool HoldsRightToLeftText(const CTextBase* node);

// Whether the line reads right to left as the import set it: every word stands inside
// right-to-left text (a level above 0) and one is right-to-left text itself. A left-to-right line
// quoting a Hebrew or Arabic phrase keeps its other words at level 0.
bool ReadsRightToLeft(const CTextLine* line);

// Moves every word of `from` to the front or the back of `to`.
void MoveWords(CTextLine* from, CTextLine* to, bool toFront);

// A new empty paragraph group: a copy-kind node carrying the template's m_bOwnWords when the
// template is itself a copy (so that word ownership passes down as it does for copies), else a plain
// paragraph group.
CTextLine* NewParagraphLike(const CTextLine* tmpl);

// Appends a text box that takes ownership of node, placed at rect.
void AddTextBox(CTextPage* page, CTextBase* node, const CLayout& rect, int angle = 0);

// A character counts as CJK at U+2E80 and above, except the Hangul syllables U+AC00..U+D7AF.
inline bool IsCjkChar(wchar_t c) {
  auto u = static_cast<uint32_t>(c);
  return u >= 0x2E80 && !(u >= 0xAC00 && u <= 0xD7AF);
}
inline bool FirstCharIsCjk(const std::wstring& s) { return !s.empty() && IsCjkChar(s.front()); }
inline bool LastCharIsCjk(const std::wstring& s) { return !s.empty() && IsCjkChar(s.back()); }

// The integer value of v (truncated toward zero), clamped so that the conversion is always defined.
int TruncToInt(float v);
// Down to a multiple of 0.05 (toward zero): v x 20, truncated toward zero, / 20 - in single precision.
float RoundDownTo05(float v);
// Down to a multiple of 1/240 (toward zero).
float RoundDownTo240th(float v);

// num / den when den is positive and the quotient finite; 0 otherwise. Every division by a
// measured width, height or sum goes through here so that no NaN or infinity reaches the model.
inline float SafeDiv(float num, float den) {
  if (!(den > 0)) return 0;
  float q = num / den;
  return std::isfinite(q) ? q : 0;
}

}  // namespace nsFlowTree
}  // namespace nsPDFData
