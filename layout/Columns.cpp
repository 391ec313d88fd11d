#include "layout/Columns.h"

#include <algorithm>
#include <iterator>

#include "layout/FlowTree.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

using NodeList = std::list<CTextBase*>;
using NodeIt = NodeList::iterator;

float Middle(const CLayout& gap) { return gap.pos.x + gap.siz.sx / 2; }

// The block lies in column c (1-based) of the records: left edge right of the middle of record
// c - 1, right edge left of the middle of record c (plus tol).
bool LiesInColumn(const CLayout& block, const std::vector<CLayout>& gaps, size_t c, float tol) {
  return block.pos.x > Middle(gaps[c - 1]) && Right(block) < Middle(gaps[c]) + tol;
}

std::vector<CLayout> GapsOf(const CTextLine* flow) {
  std::vector<CLayout> out;
  for (const CLayout* g : flow->m_vecGaps) out.push_back(*g);
  return out;
}

void AddGap(CTextLine* flow, float x, float w) { flow->m_vecGaps.push_back(new CLayout(MakeRect(x, 0, w, 0))); }

// A top-level node that no section may contain: anything but a flow, or a flow holding a table.
bool IsBarrier(const CTextBase* node) { return !IsFlow(node) || FlowHasTable(node); }

// Inserts X among K's children before the first one that starts lower, or at the end.
void InsertByTop(CTextLine* K, CTextBase* X) {
  NodeList& kc = K->m_lstChildren;
  auto pos = std::find_if(kc.begin(), kc.end(),
                          [&](const CTextBase* n) { return n->m_layout.pos.y > X->m_layout.pos.y; });
  kc.insert(pos, X);
}

// Finds X's place among K's lines (X is a child of B).
void PlaceLine(CTextLine* K, CTextLine* B, CTextBase* X) {
  NodeList& kc = K->m_lstChildren;
  auto detach = [&] { B->m_lstChildren.remove(X); };
  auto moveBefore = [&](NodeIt pos) {
    detach();
    kc.insert(pos, X);
  };
  // X's words go to the receiving line. A table never gives or receives words: it moves as a whole.
  auto giveWords = [&](CTextBase* recv, bool grow) {
    if (IsTable(X) || IsTable(recv) || !Container(X) || !Container(recv)) {
      detach();
      InsertByTop(K, X);
      return;
    }
    MoveWords(Container(X), Container(recv), false);
    if (grow) recv->m_layout = UnionRect(recv->m_layout, X->m_layout);
  };
  auto ov = [&](const CTextBase* n) { return VerticalOverlap(X->m_layout, n->m_layout); };
  auto minH = [&](const CTextBase* n) { return std::min(X->m_layout.siz.sy, n->m_layout.siz.sy); };
  auto lastLineRule = [&](NodeIt z) {
    if (static_cast<double>(ov(*z)) > 0.6 * static_cast<double>(minH(*z))) {
      giveWords(*z, false);
    } else if ((*z)->m_layout.pos.y > Bottom(X)) {
      moveBefore(z);
    } else {
      moveBefore(kc.end());
    }
  };

  if (kc.size() == 1) {
    lastLineRule(kc.begin());
    return;
  }
  NodeIt y = kc.begin(), z = std::next(y);
  const float lead = X->m_layout.pos.y + 0.4f * X->m_layout.siz.sy;
  for (;;) {
    const float ovy = ov(*y), ovz = ov(*z);
    if (ovy > 0.3f * minH(*y)) {
      giveWords(ovz > ovy ? *z : *y, true);
      return;
    }
    if (ovz > 0.3f * minH(*z)) {
      if (static_cast<double>(ovz) > 0.6 * static_cast<double>(minH(*z))) {
        giveWords(*z, true);
        return;
      }
    } else if (lead < Bottom(*y)) {
      moveBefore(y);
      return;
    } else if (lead < Bottom(*z)) {
      moveBefore(z);
      return;
    }
    if (std::next(z) == kc.end()) {
      lastLineRule(z);
      return;
    }
    y = z++;
  }
}

// The column (1-based) whose stretch between the middles of its records the block overlaps most.
size_t NearestColumn(const CLayout& block, const std::vector<CLayout>& gaps) {
  size_t best = 1;
  float bestOverlap = 0;
  for (size_t c = 1; c < gaps.size(); ++c) {
    const float lo = Middle(gaps[c - 1]), hi = Middle(gaps[c]);
    const float overlap = std::min(Right(block), hi) - std::max(block.pos.x, lo);
    if (c == 1 || overlap > bestOverlap) {
      best = c;
      bestOverlap = overlap;
    }
  }
  return best;
}

// Whether every gap between columns that the section and the next band share keeps at least half
// the width of the narrower of their two records: a band whose text stands across the other's
// column gap (a heading, a closing line) leaves only a sliver of it.
bool ColumnGapsKept(const std::vector<CLayout>& sectionGaps, const std::vector<CLayout>& flowGaps,
                    const std::vector<std::pair<size_t, size_t>>& pairs, const std::vector<CLayout>& gaps) {
  // pairs[g]: the section's record and the band's record whose overlap is gaps[g].
  for (size_t g = 1; g + 1 < gaps.size(); ++g) {
    const float narrower = std::min(sectionGaps[pairs[g].first].siz.sx, flowGaps[pairs[g].second].siz.sx);
    if (!(gaps[g].siz.sx >= 0.5f * narrower)) return false;
  }
  return true;
}

// Whether the next band of right-to-left text goes on down the section's columns (the records
// `gaps`) by its shape alone, where the drawing order tells nothing (each printed line of every
// column drawn in turn across the page): each of the band's blocks fills at least half its column,
// or ends a paragraph below a line that does. Rows of labels and figures (a table without rules)
// have narrow pieces and stay rows.
bool ContinuesAsColumnText(const std::vector<CTextLine*>& sectionFlows, const CTextLine* flow,
                           const std::vector<CLayout>& gaps) {
  for (const CTextBase* b : flow->m_lstChildren) {
    size_t col = 0;
    for (size_t c = 1; c < gaps.size() && !col; ++c)
      if (LiesInColumn(b->m_layout, gaps, c, 2)) col = c;
    if (!col) return false;
    const float half = 0.5f * (Middle(gaps[col]) - Middle(gaps[col - 1]));
    if (b->m_layout.siz.sx >= half) continue;
    const CTextBase* above = nullptr;
    for (const CTextLine* f : sectionFlows)
      for (const CTextBase* s : f->m_lstChildren)
        if (LiesInColumn(s->m_layout, gaps, col, 2) && (!above || s->m_layout.pos.y > above->m_layout.pos.y)) above = s;
    if (!above || above->m_layout.siz.sx < half) return false;
  }
  return true;
}

}  // namespace

bool FlowHasTable(const CTextBase* flow) {
  const CTextLine* f = Container(flow);
  if (!f) return false;
  for (const CTextBase* b : f->m_lstChildren)
    if (const CTextLine* block = Container(b))
      for (const CTextBase* c : block->m_lstChildren)
        if (IsTable(c)) return true;
  return false;
}

void ComputeFlowGaps(CTextLine* flow, float pageWidth) {
  NodeList& blocks = flow->m_lstChildren;
  if (blocks.empty()) return;
  for (CLayout* g : flow->m_vecGaps) delete g;
  flow->m_vecGaps.clear();
  blocks.sort(CompareByLeft);
  NodeIt cur = blocks.begin();
  AddGap(flow, -10, (*cur)->m_layout.pos.x + 10);
  for (NodeIt it = std::next(cur); it != blocks.end();) {
    CTextLine* current = Container(*cur);
    CTextLine* B = Container(*it);
    const float d = B->m_layout.pos.x - Right(current);
    auto startsWithTable = [](const CTextLine* k) { return !k->m_lstChildren.empty() && IsTable(k->m_lstChildren.front()); };
    if (d > 1) {
      AddGap(flow, Right(current), d);
      cur = it++;
    } else if (startsWithTable(current) || startsWithTable(B)) {
      AddGap(flow, Right(current), std::max(d, 0.0f));
      cur = it++;
    } else {
      if (current->m_lstChildren.empty()) {
        // Nothing to merge into: the other block's lines simply move over.
        current->m_lstChildren.splice(current->m_lstChildren.end(), B->m_lstChildren);
        UpdateLineBounds(current);
      } else {
        MergeBlockLines(current, B);
      }
      delete B;
      it = blocks.erase(it);
    }
  }
  const float right = Right(*cur);
  AddGap(flow, right, std::max(pageWidth - right + 100, 0.0f));
}

std::vector<CLayout> IntersectGapPairs(const std::vector<CLayout>& gapsA, const std::vector<CLayout>& gapsB,
                                       const std::vector<std::pair<size_t, size_t>>& pairs) {
  std::vector<CLayout> out;
  for (const auto& p : pairs) out.push_back(IntersectRect(gapsA[p.first], gapsB[p.second]));
  return out;
}

bool CheckColumnContinuity(const std::vector<CTextLine*>& sectionFlows, const std::vector<CLayout>& gaps,
                           const CTextLine* flow) {
  bool compared = false;
  for (size_t c = 1; c < gaps.size(); ++c) {
    bool sectionHas = false, flowHas = false;
    int last = -1, first = 65535;
    for (const CTextLine* f : sectionFlows)
      for (const CTextBase* b : f->m_lstChildren)
        if (LiesInColumn(b->m_layout, gaps, c, 0)) {
          int mx = 0, mn = 0;
          GetBlockSeqRange(b, mx, mn);
          last = std::max(last, mx);
          sectionHas = true;
        }
    for (const CTextBase* b : flow->m_lstChildren)
      if (LiesInColumn(b->m_layout, gaps, c, 0)) {
        int mx = 0, mn = 0;
        GetBlockSeqRange(b, mx, mn);
        first = std::min(first, mn);
        flowHas = true;
      }
    if (!sectionHas || !flowHas) continue;
    compared = true;
    if (first != last + 1) return false;
  }
  return compared;
}

void CollapseFlowBlocks(CTextLine* flow) {
  NodeList& blocks = flow->m_lstChildren;
  if (blocks.size() < 2) return;
  for (CTextBase* b : blocks) {
    CTextLine* block = Container(b);
    if (!block || block->m_lstChildren.size() != 1 || IsTable(block->m_lstChildren.front()) ||
        !Container(block->m_lstChildren.front()))
      return;
  }
  CTextLine* first = Container(blocks.front());
  CTextLine* line0 = Container(first->m_lstChildren.front());
  for (NodeIt it = std::next(blocks.begin()); it != blocks.end();) {
    CTextLine* block = Container(*it);
    CTextLine* line = Container(block->m_lstChildren.front());
    MoveWords(line, line0, false);
    line0->m_layout = UnionRect(line0->m_layout, line->m_layout);
    first->m_layout = UnionRect(first->m_layout, block->m_layout);
    delete block;
    it = blocks.erase(it);
  }
}

CTextLine* BuildMultiColumnFlow(const std::vector<CTextLine*>& flows, const std::vector<CLayout>& gaps) {
  auto* rebuilt = new CTextLine(emFlow);
  const size_t columns = gaps.size() >= 2 ? gaps.size() - 1 : 0;
  std::vector<CTextLine*> columnBlocks;
  for (size_t c = 0; c < std::max<size_t>(columns, 1); ++c) {
    columnBlocks.push_back(new CTextLine(emBlock));
    rebuilt->m_lstChildren.push_back(columnBlocks.back());
  }
  for (CTextLine* F : flows) {
    std::vector<std::vector<CTextLine*>> collected(columnBlocks.size());
    for (CTextBase* b : F->m_lstChildren) {
      CTextLine* block = Container(b);
      if (!block) continue;
      size_t col = 0;
      for (size_t c = 1; c <= columns && !col; ++c)
        if (LiesInColumn(block->m_layout, gaps, c, 2)) col = c;
      if (!col) col = columns ? NearestColumn(block->m_layout, gaps) : 1;
      collected[col - 1].push_back(block);
    }
    for (size_t c = 0; c < columnBlocks.size(); ++c) MergeBlocksInto(collected[c], columnBlocks[c]);
    delete F;
  }
  UpdateLineBounds(rebuilt);
  return rebuilt;
}

void MergeBlocksInto(std::vector<CTextLine*> blocks, CTextLine* K) {
  if (blocks.empty()) return;
  std::stable_sort(blocks.begin(), blocks.end(), CompareByLeft);
  K->m_lstChildren.splice(K->m_lstChildren.end(), blocks.front()->m_lstChildren);
  for (size_t i = 1; i < blocks.size(); ++i) {
    if (!K->m_lstChildren.empty())
      MergeBlockLines(K, blocks[i]);
    else
      K->m_lstChildren.splice(K->m_lstChildren.end(), blocks[i]->m_lstChildren);
  }
}

void MergeBlockLines(CTextLine* K, CTextLine* B) {
  if (K->m_lstChildren.empty() || B->m_lstChildren.empty()) return;
  K->m_lstChildren.sort(CompareByTop);
  B->m_lstChildren.sort(CompareByTop);
  const std::vector<CTextBase*> lines(B->m_lstChildren.begin(), B->m_lstChildren.end());
  for (CTextBase* X : lines) PlaceLine(K, B, X);
  UpdateLineBounds(K);
}

void LayoutColumns(CTextPage* page) {
  NodeList& objs = page->m_lstObjects;
  const float pageWidth = page->m_layout.siz.sx;
  for (CTextBase* n : objs)
    if (IsFlow(n)) ComputeFlowGaps(Container(n), pageWidth);
  objs.sort(CompareByTop);
  if (objs.empty()) return;

  // The open section: its flows (positions in objs), gap records and drawing-order range.
  std::vector<NodeIt> flows;
  std::vector<CLayout> gaps;
  int secMin = 0, secMax = 0;
  auto open = [&](NodeIt m) {
    flows.assign(1, m);
    if (IsFlow(*m)) {
      gaps = GapsOf(Container(*m));
      GetFlowSeqRange(*m, secMin, secMax);
    } else {
      gaps.clear();
    }
  };
  auto close = [&] {
    if (IsBarrier(*flows.front())) return;  // a table's flow is left unchanged
    if (flows.size() == 1) {
      CollapseFlowBlocks(Container(*flows.front()));
      return;
    }
    std::vector<CTextLine*> run;
    for (NodeIt it : flows) run.push_back(Container(*it));
    CTextLine* rebuilt = BuildMultiColumnFlow(run, gaps);
    *flows.front() = rebuilt;
    for (size_t i = 1; i < flows.size(); ++i) objs.erase(flows[i]);
  };

  NodeIt m = objs.begin();
  open(m);
  for (NodeIt o = std::next(m); o != objs.end();) {
    if (IsBarrier(*m)) {
      m = o++;
      open(m);
      continue;
    }
    if (IsBarrier(*o)) {
      close();
      NodeIt after = std::next(o);
      m = after == objs.end() ? o : after;
      open(m);
      o = std::next(m);
      continue;
    }
    const std::vector<CLayout> other = GapsOf(Container(*o));
    int oMin = 0, oMax = 0;
    GetFlowSeqRange(*o, oMin, oMax);
    // Matching records, with the larger list in the outer loop (the section's when equal).
    const bool sectionOuter = gaps.size() >= other.size();
    const std::vector<CLayout>& outer = sectionOuter ? gaps : other;
    const std::vector<CLayout>& inner = sectionOuter ? other : gaps;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < outer.size(); ++i)
      for (size_t j = 0; j < inner.size(); ++j)
        if (HorizontalOverlap(outer[i], inner[j]) >= 0) pairs.emplace_back(sectionOuter ? i : j, sectionOuter ? j : i);
    const size_t n = pairs.size();
    const size_t big = std::max(gaps.size(), other.size());
    bool join = false;
    std::vector<CLayout> candidate;
    if (n == big && n >= 3) {
      candidate = IntersectGapPairs(gaps, other, pairs);
      std::vector<CTextLine*> sectionFlows;
      for (NodeIt it : flows) sectionFlows.push_back(Container(*it));
      if (oMin < secMax && secMin < oMax) {
        join = true;
      } else {
        join = CheckColumnContinuity(sectionFlows, candidate, Container(*o));
      }
      // Columns of right-to-left text: a line across the column gap (a heading, a closing line)
      // is no piece of a column, and columns drawn row by row go on by their shape.
      if (HoldsRightToLeftText(*o) && HoldsRightToLeftText(sectionFlows.back())) {
        if (!ColumnGapsKept(gaps, other, pairs, candidate))
          join = false;
        else if (!join)
          join = ContinuesAsColumnText(sectionFlows, Container(*o), candidate);
      }
    } else if (n == 2 && gaps.size() == 2 && other.size() == 2) {
      candidate = IntersectGapPairs(gaps, other, pairs);
      join = true;
    }
    if (join) {
      flows.push_back(o);
      gaps = candidate;
      secMin = std::min(secMin, oMin);
      secMax = std::max(secMax, oMax);
      ++o;
    } else {
      close();
      m = o++;
      open(m);
    }
  }
  close();
}

}  // namespace nsPDFData
