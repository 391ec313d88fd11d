/*
 * Gives the layout passes null-tolerant access to the page tree, tests for reading direction,
 * helpers that hand words and nodes over to new owners, and rounding that stays defined for any
 * float. The accessors build on each other from flow to block to line, so a missing level comes
 * back as null.
 */
#include "layout/FlowTree.h"

#include <algorithm>

namespace nsPDFData {
namespace nsFlowTree {

CTextLine* FirstBlock(CTextBase* flow) {
  CTextLine* f = Container(flow);
  if (!f || f->m_lstChildren.empty()) return nullptr;
  return Container(f->m_lstChildren.front());
}

CTextLine* FirstLine(CTextBase* flow) {
  CTextLine* block = FirstBlock(flow);
  if (!block || block->m_lstChildren.empty()) return nullptr;
  return Container(block->m_lstChildren.front());
}

// Null also when the first entry is not a CTextWord.
CTextWord* FirstWord(const CTextLine* line) {
  if (!line || line->m_lstWords.empty()) return nullptr;
  return dynamic_cast<CTextWord*>(line->m_lstWords.front());
}

CTextWord* LastWord(const CTextLine* line) {
  if (!line || line->m_lstWords.empty()) return nullptr;
  return dynamic_cast<CTextWord*>(line->m_lstWords.back());
}

bool HasWords(const CTextBase* node) {
  const CTextLine* l = Container(node);
  return l && !l->m_lstWords.empty();
}

// The search goes down through the children and stops at the first odd level. An even level such
// as 2 is left-to-right text inside right-to-left text and does not count.
bool HoldsRightToLeftText(const CTextBase* node) {
  const CTextLine* c = Container(node);
  if (!c || IsTable(c)) return false;
  for (const CTextBase* n : c->m_lstWords)
    if (const CTextWord* w = Word(n); w && (w->m_nBidiLevel & 1) != 0) return true;
  for (const CTextBase* child : c->m_lstChildren)
    if (HoldsRightToLeftText(child)) return true;
  return false;
}

// Words at levels 1, 2, 1 give true; 2, 2 gives false for want of an odd level, and one ordinary
// word at level 0 makes the whole line false. A line of nothing but level 0 figures is false too.
bool ReadsRightToLeft(const CTextLine* line) {
  if (!line || line->m_lstWords.empty()) return false;
  bool odd = false;
  for (const CTextBase* n : line->m_lstWords) {
    const CTextWord* w = Word(n);
    // A figure alone (a footnote call set apart from the word it follows) leans no way.
    if (w && w->m_nBidiLevel == 0 && !w->m_strText.empty() &&
        std::all_of(w->m_strText.begin(), w->m_strText.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
      continue;
    if (!w || w->m_nBidiLevel <= 0) return false;
    odd = odd || (w->m_nBidiLevel & 1) != 0;
  }
  return odd;
}

// The splice leaves `from` empty and must not be given the same line twice. Neither line's
// rectangle is updated.
void MoveWords(CTextLine* from, CTextLine* to, bool toFront) {
  to->m_lstWords.splice(toFront ? to->m_lstWords.begin() : to->m_lstWords.end(), from->m_lstWords);
}

CTextLine* NewParagraphLike(const CTextLine* tmpl) {
  if (const auto* copy = dynamic_cast<const CTextLineCopy*>(tmpl)) {
    // The copy is made from a blank group, so it takes over no content of the template, only the
    // ownership flag set below.
    const CTextLine blank(emParagraph);
    auto* p = new CTextLineCopy(blank);
    p->m_bOwnWords = copy->m_bOwnWords;
    return p;
  }
  return new CTextLine(emParagraph);
}

void AddTextBox(CTextPage* page, CTextBase* node, const CLayout& rect, int angle) {
  auto* item = new CTextBoxItem;
  item->m_pText = node;
  item->m_layout = rect;
  item->m_iAngle = angle;
  page->m_vecTextBoxes.push_back(item);
}

// Converting a float outside the range of int is undefined in C++, hence the limits just inside it
// and the separate answer for NaN.
int TruncToInt(float v) {
  if (!(v == v)) return 0;  // NaN
  if (v >= 2.0e9f) return 2000000000;
  if (v <= -2.0e9f) return -2000000000;
  return static_cast<int>(v);
}

// 1.13 becomes 22.6, then 22, then 1.1; -1.13 gives -1.1. The clamp in TruncToInt caps results at
// 100 million either way.
float RoundDownTo05(float v) { return static_cast<float>(TruncToInt(v * 20.0f)) / 20.0f; }

float RoundDownTo240th(float v) { return static_cast<float>(TruncToInt(v * 240.0f)) / 240.0f; }

}  // namespace nsFlowTree
}  // namespace nsPDFData
