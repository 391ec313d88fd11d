/*
 * Lays out a page's flows for HTML in a fixed sequence: flows are merged first, then the blocks
 * inside each remaining flow, and the passes for overlapping lines, columns and final order work
 * on that result.
 */
#include "layout/EpubLayout.h"

#include <algorithm>
#include <iterator>

#include "layout/Columns.h"
#include "layout/FlowLayout.h"
#include "layout/FlowTree.h"
#include "layout/LineJoin.h"
#include "layout/OverlapLines.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

void MergeHtmlBlocks(CTextLine* flow) {
  std::list<CTextBase*>& blocks = flow->m_lstChildren;
  blocks.sort(CompareByLeft);
  if (blocks.empty()) return;
  auto a = blocks.begin();
  for (auto b = std::next(a); b != blocks.end();) {
    CTextLine* A = Container(*a);
    CTextLine* B = Container(*b);
    // A child that is no container is stepped over, and blocks on either side of it are not
    // compared.
    if (!A || !B) {
      a = b++;
      continue;
    }
    const CLayout I = IntersectRect(A->m_layout, B->m_layout);
    const float hmin = std::min(A->m_layout.siz.sy, B->m_layout.siz.sy);
    // Without horizontal overlap, a gap under 4 still merges if the shared height exceeds 80% of
    // the lower block: over 8 for heights 10 and 12.
    if (I.siz.sx > 0 || (I.siz.sx > -4 && I.siz.sy > 0.8f * hmin)) {
      // Moves the children out before B is deleted.
      A->m_lstChildren.splice(A->m_lstChildren.end(), B->m_lstChildren);
      A->m_layout = UnionRect(A->m_layout, B->m_layout);
      delete B;
      b = blocks.erase(b);
    } else {
      a = b++;
    }
  }
}

void LayoutHtmlPageFlows(CTextPage* page) {
  if (page->m_lstObjects.empty()) return;
  MergeHtmlLineFlows(page);
  MergeFlowsIntoBands(page);
  for (CTextBase* n : page->m_lstObjects)
    if (IsFlow(n)) MergeHtmlBlocks(Container(n));
  ResolveHtmlOverlappingLines(page);
  LayoutColumns(page);
  FinishFlowOrder(page, true);
}

}  // namespace nsPDFData
