#include "layout/TableDetect.h"

#include <cmath>
#include <memory>

#include "layout/DataDivision.h"
#include "layout/GridBuilder.h"
#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"
#include "layout/TableCells.h"

namespace nsPDFData {

namespace {

float PageWidth(const CTextPage* page) { return page->m_layout.siz.sx; }
float PageHeight(const CTextPage* page) { return page->m_layout.siz.sy; }

// The table built from the grid's lines as they are.
CLogicTable* BuildTableAsDrawn(CGrid* grid) {
  CLogicTable* table = BuildLogicTable(grid);
  if (table) BuildLogicCells(table, grid);
  return table;
}

// The detection's acceptance test: a table of at least two rows and two columns in which at least two
// cells hold text before any cell covering most of the table is met.
bool AcceptTable(std::list<CTextBase*>& flows, const CLogicTable* table) {
  if (table->m_vecColPos.size() < 3 || table->m_vecRowPos.size() < 3) return false;
  flows.sort(CompareByTop);
  int sum = 0;
  for (const CLogicUnitCell* cell : table->m_vecLogicCells) {
    int holds = CellHoldsText(flows, table, cell);
    if (holds < 0) return false;
    sum += holds;
    if (sum > 1) return true;
  }
  return false;
}

// Moves the table's text into its cells, styles the cells, takes the moved words out of the page
// text and marks the ruling lines the table covers. The real-line lists are emptied afterwards: the
// segments they point to may be removed from the page by RemoveConsumedShapes.
void FillAcceptedTable(CTextPage* page, CGrid* grid, const std::list<CLineObject*>& hori,
                       const std::list<CLineObject*>& vert, std::vector<CPathObject*>& fillRects,
                       const CFillColorMap* fillMap) {
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, grid->m_layout);
  CollectRealLines(hori, vert, grid);
  FillLogicTable(flows, grid->m_pLogicTable, grid, fillRects, fillMap);
  RemoveConsumedWords(flows, page->m_lstObjects);
  for (CLineObject* l : grid->m_lstRealHoriLines) MarkLineCoverage(l, grid);
  for (CLineObject* l : grid->m_lstRealVertLines) MarkLineCoverage(l, grid);
  grid->m_lstRealHoriLines.clear();
  grid->m_lstRealVertLines.clear();
}

void SortGridLines(CGrid* grid) {
  grid->m_lstHoriLines.sort(CompareLinesByY);
  grid->m_lstVertLines.sort(CompareLinesByX);
}

void EnsurePageRulingLines(CTextPage* page) {
  if (page->m_bRulingLinesReady) return;
  SplitRulingLines(page->m_vecPaths, page->m_lstHoriRulingLines, page->m_lstVertRulingLines, PageWidth(page),
                   PageHeight(page));
  page->m_bRulingLinesReady = true;
}

void DestroyGridLines(CGrid* grid) {
  for (CLineObject* l : grid->m_lstHoriLines) delete l;
  for (CLineObject* l : grid->m_lstVertLines) delete l;
  grid->m_lstHoriLines.clear();
  grid->m_lstVertLines.clear();
  grid->m_pLeftLine = grid->m_pTopLine = grid->m_pRightLine = grid->m_pBottomLine = nullptr;
}

}  // namespace

CLogicTable* DivideTableArea(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page, bool bBaseOnData,
                             bool bMinimumDivide) {
  if (bMinimumDivide) return DivideAreaMinimum(grid, flows, page);
  if (bBaseOnData) return DivideAreaByData(grid, flows, page);
  CompleteGridLines(grid);
  return BuildTableAsDrawn(grid);
}

void CollectTableFlows(std::list<CTextBase*>& flows, CTextPage* page, const CLayout& rect) {
  for (CTextBase* obj : page->m_lstObjects) {
    CTextLine* line = AsContainer(obj);
    if (!line) continue;
    const CLayout& r = obj->m_layout;
    CLayout inter = IntersectRect(rect, r);
    if (inter.siz.sx > 0.5f * r.siz.sx && inter.siz.sy > 0.5f * r.siz.sy) flows.push_back(new CTextLineCopy(*line));
  }
}

void FreeFlowList(std::list<CTextBase*>& flows) {
  for (CTextBase* f : flows) delete f;
  flows.clear();
}

void CollectRealLines(const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert, CGrid* grid) {
  // A line counts when it touches the table in both directions: a rule beside the table at its height
  // is not one of its lines.
  auto touches = [grid](const CLineObject* l) {
    CLayout r = IntersectRectGrow(TL(l), grid->m_layout, 4);
    return r.siz.sx > 0 && r.siz.sy > 0;
  };
  for (CLineObject* l : hori)
    if (touches(l)) grid->m_lstRealHoriLines.push_back(l);
  for (CLineObject* l : vert)
    if (touches(l)) grid->m_lstRealVertLines.push_back(l);
}

void DetectTables(CTextPage* page, std::vector<CPathObject*>& fillRects, bool bBaseOnData, bool bMinimumDivide) {
  if (page->m_vecPaths.empty()) return;
  std::list<CLineObject*> hori, vert;
  SplitRulingLines(page->m_vecPaths, hori, vert, PageWidth(page), PageHeight(page));
  if (hori.empty() || vert.empty()) return;
  std::list<CGrid*> candidates;
  ClusterRulingLines(candidates, hori, vert, page->m_vecPaths);
  if (candidates.empty()) return;
  std::unique_ptr<CFillColorMap> fillMap = BuildFillColorMap(fillRects, PageWidth(page), PageHeight(page));

  for (CGrid* grid : candidates) {
    std::list<CTextBase*> flows;
    CollectTableFlows(flows, page, grid->m_layout);
    CLogicTable* table = nullptr;
    bool accepted = false;
    if (!flows.empty()) {
      table = DivideTableArea(grid, flows, page, bBaseOnData, bMinimumDivide);
      accepted = table && AcceptTable(flows, table);
    }
    FreeFlowList(flows);
    if (!accepted) {
      delete table;
      delete grid;
      continue;
    }
    grid->m_pLogicTable = table;
    page->m_vecTableGrids.push_back(grid);
    FillAcceptedTable(page, grid, hori, vert, fillRects, fillMap.get());
  }
}

void BuildUserTables(CTextPage* page, std::vector<CPathObject*>& fillRects, const std::vector<CGrid*>& areas) {
  if (areas.empty()) return;
  std::list<CLineObject*> hori, vert;
  SplitRulingLines(page->m_vecPaths, hori, vert, PageWidth(page), PageHeight(page));
  std::vector<CGrid*> copies;
  for (const CGrid* area : areas) copies.push_back(new CGrid(*area));
  std::unique_ptr<CFillColorMap> fillMap = BuildFillColorMap(fillRects, PageWidth(page), PageHeight(page));
  for (CGrid* grid : copies) {
    CLogicTable* table = BuildTableAsDrawn(grid);
    if (!table) {  // no table can be built without lines of both directions
      delete grid;
      continue;
    }
    grid->m_pLogicTable = table;
    page->m_vecTableGrids.push_back(grid);
    FillAcceptedTable(page, grid, hori, vert, fillRects, fillMap.get());
  }
}

void DetectPageTables(CTextPage* page) {
  if (page->m_vecPaths.empty()) return;
  EnsurePageRulingLines(page);
  if (page->m_lstHoriRulingLines.empty() || page->m_lstVertRulingLines.empty()) return;
  std::list<CGrid*> candidates;
  ClusterRulingLines(candidates, page->m_lstHoriRulingLines, page->m_lstVertRulingLines, page->m_vecPaths);
  for (CGrid* grid : candidates) {
    std::list<CTextBase*> flows;
    CollectTableFlows(flows, page, grid->m_layout);
    CLogicTable* table = nullptr;
    bool accepted = false;
    if (!flows.empty()) {
      flows.sort(CompareByTop);
      CompleteGridLines(grid);
      table = BuildTableAsDrawn(grid);
      accepted = table && AcceptTable(flows, table);
    }
    FreeFlowList(flows);
    if (!accepted) {
      delete table;
      delete grid;
      continue;
    }
    grid->m_pageNum = page->m_nPageNum;
    grid->m_pLogicTable = table;
    SortGridLines(grid);
    page->m_vecTableGrids.push_back(grid);
  }
}

void DetectTableInArea(CTextPage* page, CGrid* grid, bool bBaseOnData, bool bMinimumDivide) {
  delete grid->m_pLogicTable;
  grid->m_pLogicTable = nullptr;
  if (!page->m_vecPaths.empty()) EnsurePageRulingLines(page);
  DestroyGridLines(grid);
  BuildAreaGridLines(grid, page->m_lstHoriRulingLines, page->m_lstVertRulingLines);
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, grid->m_layout);
  grid->m_pLogicTable = DivideTableArea(grid, flows, page, bBaseOnData, bMinimumDivide);
  SortGridLines(grid);
  FreeFlowList(flows);
}

void RebuildLogicTable(CGrid* grid) {
  delete grid->m_pLogicTable;
  grid->m_pLogicTable = BuildTableAsDrawn(grid);
}

CLogicTable* TakeLogicTable(CGrid* grid) {
  CLogicTable* table = grid->m_pLogicTable;
  grid->m_pLogicTable = nullptr;
  return table;
}

void BuildAreaGridLines(CGrid* grid, const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert) {
  const CLayout R = grid->m_layout;
  const float x = R.pos.x, y = R.pos.y, w = R.siz.sx, h = R.siz.sy;
  grid->m_pTopLine = MakeGridLine(x, y, w, 1);
  grid->m_pLeftLine = MakeGridLine(x, y, 1, h);
  grid->m_lstHoriLines.push_back(grid->m_pTopLine);
  grid->m_lstVertLines.push_back(grid->m_pLeftLine);

  for (const CLineObject* l : hori) {
    const CLayout& r = TL(l);
    const float lx = r.pos.x, ly = r.pos.y, lw = r.siz.sx, lh = r.siz.sy;
    const bool atBorder = std::fabs(y - ly) < 4 || std::fabs(y + h - ly) < 4;
    if (IsRectInsideTol(R, r, 3)) {
      if (!atBorder) grid->m_lstHoriLines.push_back(MakeGridLine(lx, ly, lw, lh));
      continue;
    }
    if (!(ly > y - 4 && ly + lh < y + h + 4) || atBorder) continue;
    if (lx < x && x < lx + lw)
      grid->m_lstHoriLines.push_back(MakeGridLine(x, ly, std::min(w, lx + lw - x), 1));
    else if (lx < x + w && x + w < lx + lw)
      grid->m_lstHoriLines.push_back(MakeGridLine(l->m_layout.pos.x, l->m_layout.pos.y, x + w - lx, 1));
  }
  for (const CLineObject* l : vert) {
    const CLayout& r = TL(l);
    const float lx = r.pos.x, ly = r.pos.y, lw = r.siz.sx, lh = r.siz.sy;
    const bool atBorder = std::fabs(x - lx) < 4 || std::fabs(x + w - lx) < 4;
    if (IsRectInsideTol(R, r, 3)) {
      if (!atBorder) grid->m_lstVertLines.push_back(MakeGridLine(lx, ly, lw, lh));
      continue;
    }
    if (!(lx > x - 4 && lx + lw < x + w + 4) || atBorder) continue;
    if (ly < y && y < ly + lh)
      grid->m_lstVertLines.push_back(MakeGridLine(lx, y, 1, std::min(h, ly + lh - y)));
    else if (ly < y + h && y + h < ly + lh)
      grid->m_lstVertLines.push_back(MakeGridLine(l->m_layout.pos.x, l->m_layout.pos.y, 1, y + h - ly));
  }

  grid->m_pBottomLine = MakeGridLine(x, y + h, w, 1);
  grid->m_pRightLine = MakeGridLine(x + w, y, 1, h);
  grid->m_lstHoriLines.push_back(grid->m_pBottomLine);
  grid->m_lstVertLines.push_back(grid->m_pRightLine);
}

}  // namespace nsPDFData
