/*
 * Turns a page's captured objects into ordered flows by merging neighbours in sorted lists.
 * RunLayout sets the order: tables are placed, flows merge into bands, blocks merge inside each
 * band, overlapping lines and columns are resolved, and a last sweep sorts and prunes the tree.
 * The lists hold raw owning pointers, so a merge splices the children across before it deletes the
 * emptied node.
 */
#include "layout/FlowLayout.h"

#include <iterator>
#include <list>

#include "Common/BaseData/TableData.h"
#include "layout/Columns.h"
#include "layout/FlowTree.h"
#include "layout/LineJoin.h"
#include "layout/OverlapLines.h"
#include "layout/RectHelper.h"
#include "layout/TableDetect.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

using NodeList = std::list<CTextBase*>;
using NodeIt = NodeList::iterator;

// Takes the table out of its grid (from now on the page owns it) and marks it as placed.
CLogicTable* TakeTable(CGrid* grid) {
  CLogicTable* table = grid ? TakeLogicTable(grid) : nullptr;
  if (table) table->m_nSeqNum = 65535;
  return table;
}

void PlaceTables(CTextPage* page, bool asObjects) {
  if (asObjects)
    PlaceTablesAsObjects(page);
  else
    InsertTablesIntoFlows(page);
}

void RunLayout(CTextPage* page, bool tablesAsObjects) {
  // Without objects there is nothing to merge or sort, so tables placed as flows stay in grid
  // order.
  if (page->m_lstObjects.empty()) {
    PlaceTables(page, tablesAsObjects);
    return;
  }
  MergeLineFlows(page);
  // Tables go in before the bands are merged, so that a table's flow can join the text standing
  // beside it.
  PlaceTables(page, tablesAsObjects);
  MergeFlowsIntoBands(page);
  for (CTextBase* n : page->m_lstObjects)
    if (IsFlow(n)) MergeOverlappingBlocks(Container(n));
  ResolveOverlappingLines(page);
  LayoutColumns(page);
  FinishFlowOrder(page, false);
}

}  // namespace

void LayoutPageFlows(CTextPage* page) { RunLayout(page, false); }

void LayoutPageFlowsEx(CTextPage* page, bool bTablesAsObjects) { RunLayout(page, bTablesAsObjects); }

void InsertTablesIntoFlows(CTextPage* page) {
  for (CGrid* grid : page->m_vecTableGrids) {
    CLogicTable* table = TakeTable(grid);
    if (!table) continue;
    // The block and the flow both take the table's rectangle, because the merge steps compare only
    // the rectangles of flows and blocks.
    auto* block = new CTextLine(emBlock);
    block->m_layout = table->m_layout;
    block->m_lstChildren.push_back(table);
    auto* flow = new CTextLine(emFlow);
    flow->m_layout = table->m_layout;
    flow->m_lstChildren.push_back(block);
    page->m_lstObjects.push_back(flow);
  }
  page->m_vecTableGrids.clear();
}

void PlaceTablesAsObjects(CTextPage* page) {
  for (CGrid* grid : page->m_vecTableGrids)
    if (CLogicTable* table = TakeTable(grid)) AddTextBox(page, table, CLayout{});
  page->m_vecTableGrids.clear();
}

// Sorting by top lets one sweep compare neighbours only, with a as the growing band. Flows at
// 10-30, 25-50 and 45-60 all join: the first two overlap by 5, and their union 10-50 overlaps the
// third by 5. An object that is not a flow ends the band.
void MergeFlowsIntoBands(CTextPage* page) {
  NodeList& objs = page->m_lstObjects;
  objs.sort(CompareByTop);
  if (objs.empty()) return;
  NodeIt a = objs.begin();
  for (NodeIt b = std::next(a); b != objs.end();) {
    CTextLine* A = IsFlow(*a) ? Container(*a) : nullptr;
    CTextLine* B = IsFlow(*b) ? Container(*b) : nullptr;
    if (!A || !B || VerticalOverlap(A->m_layout, B->m_layout) <= 1) {
      a = b++;
      continue;
    }
    CTextLine* firstBlock = FirstBlock(A);
    const bool tableFirst = firstBlock && !firstBlock->m_lstChildren.empty() && IsTable(firstBlock->m_lstChildren.front());
    if (tableFirst) {
      // The band lives on in B's node with B's blocks in front. A's node is erased, so a must move
      // on to b before b advances.
      B->m_lstChildren.splice(B->m_lstChildren.end(), A->m_lstChildren);
      B->m_layout = UnionRect(B->m_layout, A->m_layout);
      delete A;
      objs.erase(a);
      a = b++;
    } else {
      A->m_lstChildren.splice(A->m_lstChildren.end(), B->m_lstChildren);
      A->m_layout = UnionRect(A->m_layout, B->m_layout);
      delete B;
      b = objs.erase(b);
    }
  }
}

// Works like the band merge but from left to right, and any positive overlap is enough. Blocks at
// 50-200 and 180-300 become 50-300, while one starting at exactly 300 overlaps by 0 and stays
// apart. Joined children are only appended; FinishFlowOrder puts them in order by top.
void MergeOverlappingBlocks(CTextLine* flow) {
  NodeList& blocks = flow->m_lstChildren;
  blocks.sort(CompareByLeft);
  if (blocks.empty()) return;
  NodeIt a = blocks.begin();
  for (NodeIt b = std::next(a); b != blocks.end();) {
    CTextLine* A = Container(*a);
    CTextLine* B = Container(*b);
    if (A && B && HorizontalOverlap(A->m_layout, B->m_layout) > 0) {
      A->m_lstChildren.splice(A->m_lstChildren.end(), B->m_lstChildren);
      A->m_layout = UnionRect(A->m_layout, B->m_layout);
      delete B;
      b = blocks.erase(b);
    } else {
      a = b++;
    }
  }
}

void FinishFlowOrder(CTextPage* page, bool bHtml) {
  NodeList& objs = page->m_lstObjects;
  objs.sort(CompareByTop);
  for (NodeIt f = objs.begin(); f != objs.end();) {
    CTextLine* flow = IsFlow(*f) ? Container(*f) : nullptr;
    if (!flow) {
      ++f;
      continue;
    }
    flow->m_lstChildren.sort(CompareByLeft);
    bool firstBlock = true;
    for (NodeIt b = flow->m_lstChildren.begin(); b != flow->m_lstChildren.end();) {
      CTextLine* block = Container(*b);
      if (block) {
        NodeList& kids = block->m_lstChildren;
        kids.sort(CompareByTop);
        for (NodeIt k = kids.begin(); k != kids.end();) {
          CTextBase* child = *k;
          if (IsTable(child)) {
            if (firstBlock || bHtml) {
              ++k;
            } else {
              // The text box now owns the table, so its entry is erased without a delete.
              AddTextBox(page, child, child->m_layout);
              k = kids.erase(k);
            }
          } else if (HasWords(child)) {
            ++k;
          } else {
            // A paragraph group keeps its lines as children and has no words of its own, so it
            // would be destroyed here: this sweep has to run before lines are grouped into
            // paragraphs.
            delete child;
            k = kids.erase(k);
          }
        }
      }
      // The leftmost block uses up the first place even if it is removed as empty just below.
      firstBlock = false;
      if (!block || block->m_lstChildren.empty()) {
        delete *b;
        b = flow->m_lstChildren.erase(b);
      } else {
        ++b;
      }
    }
    if (flow->m_lstChildren.empty()) {
      delete flow;
      f = objs.erase(f);
    } else {
      ++f;
    }
  }
}

}  // namespace nsPDFData
