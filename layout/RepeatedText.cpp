#include "layout/RepeatedText.h"

#include <algorithm>
#include <string>
#include <vector>

#include "layout/RectHelper.h"

namespace nsPDFData {

namespace {

// The first child of a flow's first block (a line or a table), or null when the flow has none.
CTextLine* FirstLineOfFlow(CTextBase* flow) {
  auto* f = dynamic_cast<CTextLine*>(flow);
  if (!f || f->m_lstChildren.empty()) return nullptr;
  auto* block = dynamic_cast<CTextLine*>(f->m_lstChildren.front());
  if (!block || block->m_lstChildren.empty()) return nullptr;
  return dynamic_cast<CTextLine*>(block->m_lstChildren.front());
}

CTextLine* FirstBlockOfFlow(CTextBase* flow) {
  return dynamic_cast<CTextLine*>(static_cast<CTextLine*>(flow)->m_lstChildren.front());
}

std::wstring LineText(const CTextLine* line) {
  std::wstring text;
  for (const CTextBase* w : line->m_lstWords) text += static_cast<const CTextWord*>(w)->m_strText;
  return text;
}

// A word of the overlap set as the walk sees it: text and width may be shortened during the walk,
// and are written back to the word only when the whole merge succeeds.
struct Item {
  CTextWord* word;
  std::wstring text;
  float x;
  float width;
  bool shortened = false;
  float right() const { return x + width; }
};

bool Contains(const std::wstring& longer, const std::wstring& shorter) {
  return longer.size() >= shorter.size() && longer.find(shorter) != std::wstring::npos;
}

// Cuts the last character of a word's text (the repeat of its neighbour's first one).
void Shorten(Item& it, float newWidth) {
  if (!it.text.empty()) it.text.pop_back();
  it.width = newWidth;
  it.shortened = true;
}

}  // namespace

bool IsFlowTextContained(CTextBase* flowA, CTextBase* flowB, bool& bFirstContained) {
  CTextLine* a = FirstLineOfFlow(flowA);
  CTextLine* b = FirstLineOfFlow(flowB);
  if (!a || !b || a->m_type == emTable || b->m_type == emTable) return false;
  const std::wstring textA = LineText(a), textB = LineText(b);
  if (textB.empty() || textA.find(textB) != std::wstring::npos) {
    bFirstContained = false;
    return true;
  }
  if (textA.empty() || textB.find(textA) != std::wstring::npos) {
    bFirstContained = true;
    return true;
  }
  return false;
}

bool MergeOverlappingLines(CTextLine* line1, CTextLine* line2, int seqMark) {
  if (line1->m_type == emTable || line2->m_type == emTable) return false;
  const CLayout& r1 = line1->m_layout;
  const CLayout& r2 = line2->m_layout;
  float left = std::max(r1.pos.x, r2.pos.x);
  float right = std::min(r1.pos.x + r1.siz.sx, r2.pos.x + r2.siz.sx);
  if (right - left <= 0) return false;

  std::vector<Item> overlap;
  std::vector<CTextBase*> rest;
  for (CTextLine* line : {line1, line2}) {
    for (CTextBase* b : line->m_lstWords) {
      auto* w = static_cast<CTextWord*>(b);
      float wl = w->m_layout.pos.x, wr = w->m_layout.pos.x + w->m_layout.siz.sx;
      if (std::min(right, wr) - std::max(left, wl) > 0) {
        overlap.push_back({w, w->m_strText, wl, w->m_layout.siz.sx});
        left = std::min(left, wl);
        right = std::max(right, wr);
      } else {
        rest.push_back(b);
      }
    }
  }

  std::vector<CTextWord*> dropped;
  std::vector<Item> kept;
  if (!overlap.empty()) {
    std::stable_sort(overlap.begin(), overlap.end(), [](const Item& a, const Item& b) { return a.x < b.x; });
    Item p = overlap[0];
    for (size_t i = 1; i < overlap.size(); ++i) {
      Item q = overlap[i];
      float ov = std::min(p.right(), q.right()) - std::max(p.x, q.x);
      if (ov > 0.1f * std::min(p.width, q.width)) {
        if (p.text == q.text || q.text.empty() || Contains(p.text, q.text)) {
          dropped.push_back(q.word);  // P is compared next with the word after Q
        } else if (p.text.empty() || Contains(q.text, p.text)) {
          dropped.push_back(p.word);
          p = q;
        } else {
          return false;  // unrelated texts: nothing dropped, nothing changed
        }
        continue;
      }
      if (ov > 1) {
        if (q.x > p.x && !p.text.empty() && !q.text.empty() && p.text.back() == q.text.front())
          Shorten(p, q.x - p.x);
        else if (q.x <= p.x && !p.text.empty() && !q.text.empty() && q.text.back() == p.text.front())
          Shorten(q, p.x - q.x);
      }
      kept.push_back(p);
      p = q;
    }
    kept.push_back(p);
  }

  // The merge succeeds: apply shortenings, mark or destroy the dropped words, rebuild line1.
  line1->m_lstWords.clear();
  line2->m_lstWords.clear();
  for (CTextBase* b : rest) line1->m_lstWords.push_back(b);
  for (Item& it : kept) {
    if (it.shortened) {
      CTextWord* w = it.word;
      w->m_strText = it.text;
      w->m_layout.siz.sx = it.width;
      if (w->m_vecCharRects.size() > w->m_strText.size()) w->m_vecCharRects.resize(w->m_strText.size());
      w->m_fTextWidth = w->m_fTextHeight = 0;  // measurement caches no longer match the text
    }
    line1->m_lstWords.push_back(it.word);
  }
  for (CTextWord* w : dropped) {
    if (seqMark < 0)
      w->m_nSeqNum = seqMark;
    else
      delete w;
  }
  line1->m_lstWords.sort(CompareByLeft);
  UpdateLineBounds(line1);
  return true;
}

bool MergeOverlappingFlows(CTextBase* flowA, CTextBase* flowB, int seqMark) {
  CTextLine* a = FirstLineOfFlow(flowA);
  CTextLine* b = FirstLineOfFlow(flowB);
  if (!a || !b) return false;
  if (!MergeOverlappingLines(a, b, seqMark)) return false;
  flowA->m_layout = a->m_layout;
  FirstBlockOfFlow(flowA)->m_layout = a->m_layout;
  flowB->m_layout = b->m_layout;
  FirstBlockOfFlow(flowB)->m_layout = b->m_layout;
  return true;
}

}  // namespace nsPDFData
