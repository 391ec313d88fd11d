#include "layout/TableCells.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Common/OoxmlHelper.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RepeatedText.h"

namespace nsPDFData {

namespace {

// Truncation toward zero of a float that may lie far outside the int range (or be NaN): such values
// are first pulled into a range where the conversion is defined.
long long Trunc(double v) {
  if (!(v == v)) return 0;
  v = std::clamp(v, -1e12, 1e12);
  return static_cast<long long>(v);
}

CTextLine* FirstChild(CTextBase* node) {
  CTextLine* c = AsContainer(node);
  return c && !c->m_lstChildren.empty() ? AsContainer(c->m_lstChildren.front()) : nullptr;
}

// The first line of a flow's first block, or null.
CTextLine* FirstLineOf(CTextBase* flow) { return AsTextLine(FirstChild(FirstChild(flow))); }

// A new empty copy node of the given kind (it owns nothing yet).
CTextLineCopy* MakeEmptyCopy(int kind, int seqNum) {
  CTextLine proto(kind);
  auto* copy = new CTextLineCopy(proto);
  copy->m_nSeqNum = seqNum;
  return copy;
}

float Centre(const CTextBase* w) { return w->m_layout.pos.x + w->m_layout.siz.sx * 0.5f; }

// Whether a single-block flow has a word whose centre lies at or left of (past == false), or right
// of (past == true), the cell's right edge.
bool HasWordAgainstEdge(const CLayout& cellRect, CTextBase* flow, bool past) {
  CTextLine* f = AsContainer(flow);
  if (!f || f->m_lstChildren.size() != 1) return false;
  CTextLine* block = AsContainer(f->m_lstChildren.front());
  if (!block) return false;
  const float edge = RightOf(cellRect);
  for (CTextBase* ln : block->m_lstChildren)
    if (CTextLine* line = AsTextLine(ln))
      for (CTextBase* w : line->m_lstWords)
        if (past ? Centre(w) > edge : Centre(w) <= edge) return true;
  return false;
}

bool HasWordInCell(const CLayout& cellRect, CTextBase* flow) { return HasWordAgainstEdge(cellRect, flow, false); }
bool HasWordPastCell(const CLayout& cellRect, CTextBase* flow) { return HasWordAgainstEdge(cellRect, flow, true); }

// Splits off the words of a flow's first block that lie left of the cell's right edge into a new
// flow copy; null when there are none. Lines and the block left empty are removed from the flow.
CTextLine* SplitFlowAtCellEdge(const CLayout& cellRect, CTextBase* flowNode) {
  CTextLine* flow = AsContainer(flowNode);
  CTextLine* block = FirstChild(flowNode);
  if (!flow || !block) return nullptr;
  CTextLineCopy* newFlow = MakeEmptyCopy(emFlow, flow->m_nSeqNum);
  CTextLineCopy* newBlock = MakeEmptyCopy(emBlock, block->m_nSeqNum);
  newFlow->m_lstChildren.push_back(newBlock);
  const float edge = RightOf(cellRect);
  for (auto it = block->m_lstChildren.begin(); it != block->m_lstChildren.end();) {
    CTextLine* line = AsTextLine(*it);
    if (!line) {
      ++it;
      continue;
    }
    CTextLineCopy* taken = nullptr;
    while (!line->m_lstWords.empty() && !(Centre(line->m_lstWords.front()) > edge)) {
      if (!taken) taken = MakeEmptyCopy(emLine, line->m_nSeqNum);
      taken->m_lstWords.push_back(line->m_lstWords.front());
      line->m_lstWords.pop_front();
    }
    if (taken) newBlock->m_lstChildren.push_back(taken);
    if (line->m_lstWords.empty()) {
      delete line;
      it = block->m_lstChildren.erase(it);
    } else {
      ++it;
    }
  }
  if (block->m_lstChildren.empty()) {
    delete block;
    flow->m_lstChildren.clear();
  }
  if (newBlock->m_lstChildren.empty()) {
    delete newFlow;
    return nullptr;
  }
  UpdateLineBounds(newFlow);
  return newFlow;
}

// Moves the table flows that fall in the cell into cellFlows, cutting flows that run on past the
// cell's right edge.
void CollectCellFlows(const CLayout& cellRect, std::list<CTextBase*>& tableFlows, std::list<CTextBase*>& cellFlows) {
  for (auto it = tableFlows.begin(); it != tableFlows.end();) {
    CTextBase* flow = *it;
    const CLayout& fr = flow->m_layout;
    if (BottomOf(fr) < cellRect.pos.y) {
      ++it;
      continue;
    }
    if (fr.pos.y > BottomOf(cellRect)) break;
    CLayout inter = IntersectRect(cellRect, fr);
    if (!(inter.siz.sy > 0.5f * fr.siz.sy && inter.siz.sx > 0.1f * fr.siz.sx && HasWordInCell(cellRect, flow))) {
      ++it;
      continue;
    }
    if (HasWordPastCell(cellRect, flow)) {
      if (CTextLine* piece = SplitFlowAtCellEdge(cellRect, flow)) {
        cellFlows.push_back(piece);
        if (AsContainer(flow)->m_lstChildren.empty()) {
          delete flow;
          it = tableFlows.erase(it);
        } else {
          UpdateLineBounds(flow);
          ++it;
        }
        continue;
      }
    }
    cellFlows.push_back(flow);
    it = tableFlows.erase(it);
  }
}

void MarkWords(CTextBase* node, int mark) {
  if (CTextWord* w = AsWord(node)) {
    w->m_nSeqNum = mark;
    return;
  }
  if (CTextLine* c = AsContainer(node)) {
    for (CTextBase* w : c->m_lstWords) MarkWords(w, mark);
    for (CTextBase* ch : c->m_lstChildren) MarkWords(ch, mark);
  }
}

// Marks every word of a cell flow as a dropped repeat and deletes the copy (not the words).
void DropCellFlow(CTextBase* flow) {
  MarkWords(flow, -2);
  delete flow;
}

// Flows by the drawing order of their first word; flows without a word go last.
bool CompareCellFlowsBySeq(const CTextBase* a, const CTextBase* b) {
  CTextLine* la = FirstLineOf(const_cast<CTextBase*>(a));
  CTextLine* lb = FirstLineOf(const_cast<CTextBase*>(b));
  bool ha = la && !la->m_lstWords.empty(), hb = lb && !lb->m_lstWords.empty();
  if (ha && hb) return CompareFlowsBySeq(a, b);
  return ha && !hb;
}

// Joins B's first line onto A's when B's text was drawn right after A's on the same row.
void JoinFlows(CTextBase* a, CTextBase* b) {
  CTextLine* la = FirstLineOf(a);
  CTextLine* lb = FirstLineOf(b);
  if (!la || !lb) return;
  const CLayout joined = UnionRect(la->m_layout, lb->m_layout);
  if (la->m_layout.pos.x > lb->m_layout.pos.x)
    la->m_lstWords.splice(la->m_lstWords.begin(), lb->m_lstWords);
  else
    la->m_lstWords.splice(la->m_lstWords.end(), lb->m_lstWords);
  la->m_layout = joined;
  FirstChild(a)->m_layout = joined;
  a->m_layout = joined;
}

// Merges repeated text (drawn twice over itself) and text continued on the same row among a cell's
// flows.
void MergeCellFlows(std::list<CTextBase*>& cellFlows) {
  if (cellFlows.size() < 2) return;
  cellFlows.sort(CompareCellFlowsBySeq);
  auto itA = cellFlows.begin();
  int minA = 0, maxA = 0;
  GetFlowSeqRange(*itA, minA, maxA);
  auto itB = std::next(itA);
  while (itB != cellFlows.end()) {
    CTextBase* a = *itA;
    CTextBase* b = *itB;
    const CLayout& ar = a->m_layout;
    const CLayout& br = b->m_layout;
    const CLayout inter = IntersectRect(ar, br);
    if (inter.siz.sy > 0.8f * std::min(ar.siz.sy, br.siz.sy)) {
      if (inter.siz.sx > 0) {
        if (MergeOverlappingFlows(a, b, -2)) {
          DropCellFlow(b);
          itB = cellFlows.erase(itB);
          UpdateLineBounds(a);
          GetFlowSeqRange(a, minA, maxA);
          continue;
        }
        bool firstContained = false;
        if (IsFlowTextContained(a, b, firstContained)) {
          if (firstContained) {
            DropCellFlow(a);
            cellFlows.erase(itA);
            itA = itB;
            GetFlowSeqRange(*itA, minA, maxA);
          } else {
            DropCellFlow(b);
            cellFlows.erase(itB);
          }
          itB = std::next(itA);
          continue;
        }
      }
      const float gap = inter.siz.sx;
      if (gap < 10 && gap < 0.2f * std::min(ar.siz.sx, br.siz.sx) && br.pos.x > ar.pos.x) {
        int minB = 0, maxB = 0;
        GetFlowSeqRange(b, minB, maxB);
        if (maxA + 1 == minB) {
          JoinFlows(a, b);
          DropCellFlow(b);
          itB = cellFlows.erase(itB);
          maxA = maxB;
          continue;
        }
      }
    }
    itA = itB;
    GetFlowSeqRange(*itA, minA, maxA);
    itB = std::next(itA);
  }
}

// Puts one row of a cell's flows into the content: the first flow's block (or its lines) and the
// first lines of the others appended to its first line.
void CloseContentRow(CLogicUnitCell* cell, std::vector<CTextBase*>& row, bool sortByLeft) {
  if (row.empty()) return;
  if (sortByLeft) std::stable_sort(row.begin(), row.end(), CompareByLeft);
  CTextLine* g0 = AsContainer(row.front());
  CTextLine* b0 = FirstChild(g0);
  CTextLine* firstLine = nullptr;
  if (b0) {
    for (CTextBase* ch : b0->m_lstChildren)
      if ((firstLine = AsTextLine(ch))) break;
    if (!cell->m_pContent) {
      g0->m_lstChildren.pop_front();
      cell->m_pContent = b0;
    } else {
      auto* content = static_cast<CTextLine*>(cell->m_pContent);
      content->m_lstChildren.splice(content->m_lstChildren.end(), b0->m_lstChildren);
    }
  }
  delete g0;
  for (size_t i = 1; i < row.size(); ++i) {
    if (CTextLine* line = FirstLineOf(row[i]); line && firstLine)
      firstLine->m_lstWords.splice(firstLine->m_lstWords.end(), line->m_lstWords);
    delete row[i];  // its other lines stay page text
  }
  row.clear();
}

// Turns the cell's flows into its content block, row by row.
void BuildCellContent(CLogicUnitCell* cell, std::list<CTextBase*>& cellFlows) {
  cellFlows.sort(CompareByTop);
  std::vector<CTextBase*> row;
  for (CTextBase* f : cellFlows) {
    bool joins = true;
    for (CTextBase* q : row)
      if (IntersectRect(q->m_layout, f->m_layout).siz.sy < 0.46f * std::min(f->m_layout.siz.sy, q->m_layout.siz.sy)) {
        joins = false;
        break;
      }
    if (!joins) CloseContentRow(cell, row, true);
    row.push_back(f);
  }
  CloseContentRow(cell, row, false);  // the last row keeps its top-to-bottom order
  cellFlows.clear();
  if (auto* content = dynamic_cast<CTextLineCopy*>(cell->m_pContent)) TakeCopyWords(content);
}

// The span of a ruling line along its axis contains v strictly.
bool SpanContains(const CLineObject* l, float v, bool vertical) {
  const CLayout& r = TL(l);
  return vertical ? (r.pos.y < v && v < BottomOf(r)) : (r.pos.x < v && v < RightOf(r));
}

// The piece of a ruling line that covers v: the thickest, else the latest drawn among the pieces
// that contain it, or the line itself.
const CLineObject* PickBorderPiece(const CLineObject* line, float v, bool vertical) {
  const auto& pieces = line->m_tableLine.m_vecPieces;
  if (pieces.empty()) return line;
  const CLineObject* choice = SpanContains(line, v, vertical) ? line : nullptr;
  for (const CLineObject* p : pieces) {
    if (!SpanContains(p, v, vertical)) continue;
    if (!choice || p->m_fWidth > choice->m_fWidth || p->m_nNodeNum > choice->m_nNodeNum) choice = p;
  }
  return choice ? choice : line;
}

const CLineObject* PickVertBorderPiece(const CLineObject* line, float ym) { return PickBorderPiece(line, ym, true); }
const CLineObject* PickHoriBorderPiece(const CLineObject* line, float xm) { return PickBorderPiece(line, xm, false); }

// Copies the style, colour (when stroked) and width of the piece that covers v into one side.
void SetBorder(const CLineObject* piece, float v, bool vertical, int& style, CColor& color, float& width) {
  const CLineObject* used = piece;
  for (const CLineObject* p : piece->m_tableLine.m_vecPieces)
    if (SpanContains(p, v, vertical)) {
      used = p;
      break;
    }
  style = used->m_nDashStyle;
  if (used->m_bStroked) color = used->m_color;
  width = used->m_fWidth;
}

void SetLeftBorder(const CLineObject* p, CLogicUnitCell* c, float ym) {
  SetBorder(p, ym, true, c->m_nLeftBorderStyle, c->m_leftBorderColor, c->m_fLeftBorderWidth);
}
void SetRightBorder(const CLineObject* p, CLogicUnitCell* c, float ym) {
  SetBorder(p, ym, true, c->m_nRightBorderStyle, c->m_rightBorderColor, c->m_fRightBorderWidth);
}
void SetTopBorder(const CLineObject* p, CLogicUnitCell* c, float xm) {
  SetBorder(p, xm, false, c->m_nTopBorderStyle, c->m_topBorderColor, c->m_fTopBorderWidth);
}
void SetBottomBorder(const CLineObject* p, CLogicUnitCell* c, float xm) {
  SetBorder(p, xm, false, c->m_nBottomBorderStyle, c->m_bottomBorderColor, c->m_fBottomBorderWidth);
}

// The real lines that border the cell on its two sides across one axis.
void FindBorders(const std::list<CLineObject*>& lines, bool vertical, float lo, float hi, float mid,
                 const CLineObject*& first, const CLineObject*& second) {
  first = second = nullptr;
  for (const CLineObject* l : lines) {
    const CLayout& r = TL(l);
    const float pos = vertical ? r.pos.x : r.pos.y;
    const float end = vertical ? RightOf(r) : BottomOf(r);
    if (end < lo - 3) continue;
    if (pos > hi + 3) break;
    if (!SpanContains(l, mid, vertical)) continue;
    const float tol = 0.5f * l->m_fWidth + 3;
    if (std::fabs(pos - lo) <= tol)
      first = vertical ? PickVertBorderPiece(l, mid) : PickHoriBorderPiece(l, mid);
    else if (std::fabs(pos - hi) <= tol)
      second = vertical ? PickVertBorderPiece(l, mid) : PickHoriBorderPiece(l, mid);
    if (first && second) break;
  }
}

// The uniform fill index of the cell's inner region (the outer sixth on each side left out), or 0.
uint32_t UniformFill(const CFillColorMap& map, const CLogicUnitCell* cell, float a, float b, float c, float d) {
  const float tw = cell->m_fTopBorderWidth, bw = cell->m_fBottomBorderWidth;
  const float lw = cell->m_fLeftBorderWidth, rw = cell->m_fRightBorderWidth;
  if (b + tw + bw > d - 6 || a + lw + rw > c - 6) return 0;
  const long long r0 = Trunc(static_cast<float>(Trunc(tw)) + b + (d - b) / 6);
  const double rEnd = d - static_cast<float>(Trunc(bw)) - (d - b) / 6;
  const long long c0 = Trunc(static_cast<float>(Trunc(lw)) + a + (c - a) / 6);
  const double cEnd = c - static_cast<float>(Trunc(rw)) - (c - a) / 6;
  uint32_t k = 0;
  for (long long r = r0; static_cast<double>(r) < rEnd; ++r)
    for (long long col = c0; static_cast<double>(col) < cEnd; ++col) {
      uint32_t v = map.At(col, r);
      if (v == 0 || (k != 0 && v != k)) return 0;
      k = v;
    }
  return k;
}

void SetCellBordersAndFill(const CLogicTable* table, CLogicUnitCell* cell, const CGrid* grid,
                           std::vector<CPathObject*>& fillRects, const CFillColorMap* fillMap) {
  CLayout rect;
  if (!GetCellRect(table, cell, rect)) return;
  const float a = rect.pos.x, b = rect.pos.y, c = RightOf(rect), d = BottomOf(rect);
  const CLineObject *left, *right, *top, *bottom;
  const float ym = b + 0.5f * (d - b), xm = a + 0.5f * (c - a);
  FindBorders(grid->m_lstRealVertLines, true, a, c, ym, left, right);
  if (left) SetLeftBorder(left, cell, ym);
  if (right) SetRightBorder(right, cell, ym);
  FindBorders(grid->m_lstRealHoriLines, false, b, d, xm, top, bottom);
  if (top) SetTopBorder(top, cell, xm);
  if (bottom) SetBottomBorder(bottom, cell, xm);

  if (!fillMap) return;
  const uint32_t k = UniformFill(*fillMap, cell, a, b, c, d);
  if (k == 0 || k > fillMap->m_vecColors.size()) return;
  const CColor& color = fillMap->m_vecColors[k - 1];
  if (color.m_dRed < 250 || color.m_dGreen < 250 || color.m_dBlue < 250) cell->m_fillColor = color;
  for (CPathObject* p : fillRects) {
    if (BottomOf(p->m_layout) < b) continue;
    if (p->m_layout.pos.y > d) break;
    if (RectsOverlap(p->m_layout, rect)) p->m_bConsumed = true;
  }
}

}  // namespace

uint32_t CFillColorMap::At(long long x, long long y) const {
  if (x < 0 || y < 0 || static_cast<unsigned long long>(x) >= m_nWidth || static_cast<unsigned long long>(y) >= m_nHeight)
    return 0;
  return m_vecCells[static_cast<size_t>(y) * m_nWidth + static_cast<size_t>(x)];
}

int FindFillColorIndex(const std::vector<CColor>& colors, const CColor& color) {
  for (size_t i = 0; i < colors.size(); ++i)
    if (IsSameColor(colors[i], color)) return static_cast<int>(i + 1);
  return 0;
}

std::unique_ptr<CFillColorMap> BuildFillColorMap(std::vector<CPathObject*>& fillRects, float pageWidth,
                                                 float pageHeight) {
  if (fillRects.empty()) return nullptr;
  if (!(pageWidth >= 0 && pageHeight >= 0) || pageWidth > 1e9f || pageHeight > 1e9f) return nullptr;
  const size_t w = static_cast<size_t>(pageWidth) + 1, h = static_cast<size_t>(pageHeight) + 1;
  if (w > kMaxFillMapCells / h) return nullptr;  // w * h would pass the cap (and checks overflow)
  auto map = std::make_unique<CFillColorMap>();
  map->m_nWidth = w;
  map->m_nHeight = h;
  map->m_vecCells.assign(w * h, 0);

  std::stable_sort(fillRects.begin(), fillRects.end(),
                   [](const CPathObject* x, const CPathObject* y) { return x->m_nNodeNum < y->m_nNodeNum; });
  const long long W = static_cast<long long>(w), H = static_cast<long long>(h);
  for (const CPathObject* p : fillRects) {
    int k = FindFillColorIndex(map->m_vecColors, p->m_fillColor);
    if (k == 0) {
      map->m_vecColors.push_back(p->m_fillColor);
      k = static_cast<int>(map->m_vecColors.size());
    }
    long long x0 = std::clamp(Trunc(p->m_layout.pos.x), 0LL, W);
    long long y0 = std::clamp(Trunc(p->m_layout.pos.y), 0LL, H);
    long long pw = Trunc(p->m_layout.siz.sx), ph = Trunc(p->m_layout.siz.sy);
    if (y0 + ph > H) ph = H - y0;
    if (x0 + pw > W) pw = W - x0;
    if (ph <= 0 || pw <= 0) continue;
    for (long long y = y0; y < y0 + ph; ++y) {
      uint32_t* row = map->m_vecCells.data() + static_cast<size_t>(y) * w;
      std::fill(row + x0, row + x0 + pw, static_cast<uint32_t>(k));
    }
  }
  std::stable_sort(fillRects.begin(), fillRects.end(), CompareFillsByTop);
  return map;
}

std::vector<std::vector<const CLogicUnitCell*>> CellsByUnit(const CLogicTable& table) {
  if (table.m_vecRowPos.size() < 2 || table.m_vecColPos.size() < 2) return {};
  const size_t rows = table.m_vecRowPos.size() - 1, cols = table.m_vecColPos.size() - 1;
  std::vector<std::vector<const CLogicUnitCell*>> out(rows, std::vector<const CLogicUnitCell*>(cols, nullptr));
  const int lastRow = static_cast<int>(rows), lastCol = static_cast<int>(cols);
  for (const CLogicUnitCell* c : table.m_vecLogicCells)
    for (int r = std::max(1, c->m_startUnitCell.m_iRowNum); r <= std::min(c->m_endUnitCell.m_iRowNum, lastRow); ++r)
      for (int k = std::max(1, c->m_startUnitCell.m_iColNum); k <= std::min(c->m_endUnitCell.m_iColNum, lastCol); ++k)
        out[static_cast<size_t>(r - 1)][static_cast<size_t>(k - 1)] = c;
  return out;
}

bool GetCellRect(const CLogicTable* table, const CLogicUnitCell* cell, CLayout& rect) {
  rect = CLayout();
  const int r0 = cell->m_startUnitCell.m_iRowNum, c0 = cell->m_startUnitCell.m_iColNum;
  const int r1 = cell->m_endUnitCell.m_iRowNum, c1 = cell->m_endUnitCell.m_iColNum;
  const int nRowPos = static_cast<int>(table->m_vecRowPos.size());
  const int nColPos = static_cast<int>(table->m_vecColPos.size());
  if (r0 < 1 || c0 < 1 || r1 < r0 || c1 < c0 || r1 >= nRowPos || c1 >= nColPos) return false;
  const float x = table->m_vecColPos[c0 - 1], y = table->m_vecRowPos[r0 - 1];
  rect = MakeRect(x, y, table->m_vecColPos[c1] - x, table->m_vecRowPos[r1] - y);
  return true;
}

void MarkLineWordsTaken(CTextLine* line) {
  for (CTextBase* w : line->m_lstWords)
    if (CTextWord* word = AsWord(w)) word->m_nSeqNum = -1;
}

void TakeCopyWords(CTextLineCopy* copy) {
  if (copy->m_lstChildren.empty()) return;
  for (CTextBase* child : copy->m_lstChildren)
    if (CTextLine* line = AsContainer(child)) MarkLineWordsTaken(line);
  UpdateLineBounds(copy);
  copy->m_bOwnWords = true;
}

namespace {

// The first cell whose box holds the point (left and top edges inside, right and bottom outside), or
// -1.
int CellHolding(const std::vector<CLayout>& cells, float x, float y) {
  for (size_t i = 0; i < cells.size(); ++i) {
    const CLayout& r = cells[i];
    if (x >= r.pos.x && x < RightOf(r) && y >= r.pos.y && y < BottomOf(r)) return static_cast<int>(i);
  }
  return -1;
}

// Flows whose words stand in cells of different rows (a label set between two rows beside the
// lines of its neighbours, a flow that gathers the lines of several rows), and flows with a line
// that goes back left from one cell into another (a row's texts drawn in another order than they
// read, which the text gathers into one line in drawing order), are cut into one flow per cell,
// each word going to the cell whose box holds its centre; words outside every cell stay in the
// flow. Other flows within the cells of one row, read left to right, are left to the cutting at
// each cell's right edge.
void SplitFlowsAcrossCells(std::list<CTextBase*>& tableFlows, const CLogicTable* table) {
  std::vector<CLayout> cells;
  std::vector<std::pair<int, int>> rows;  // first and last row of each cell
  for (const CLogicUnitCell* cell : table->m_vecLogicCells) {
    CLayout r;
    if (!GetCellRect(table, cell, r)) continue;
    cells.push_back(r);
    rows.emplace_back(cell->m_startUnitCell.m_iRowNum, cell->m_endUnitCell.m_iRowNum);
  }
  if (cells.size() < 2) return;
  std::list<CTextBase*> pieces;
  for (auto it = tableFlows.begin(); it != tableFlows.end();) {
    CTextLine* flow = AsContainer(*it);
    if (!flow) {
      ++it;
      continue;
    }
    // Whether the words' cells lie in different rows, or a line steps back left into another cell.
    int first = -1;
    bool across = false;
    for (CTextBase* b : flow->m_lstChildren)
      if (CTextLine* block = AsContainer(b))
        for (CTextBase* ln : block->m_lstChildren)
          if (CTextLine* line = AsTextLine(ln)) {
            int previous = -1;
            float previousCentre = 0;
            for (CTextBase* w : line->m_lstWords) {
              const CLayout& r = w->m_layout;
              const int k = CellHolding(cells, Centre(w), r.pos.y + 0.5f * r.siz.sy);
              if (k < 0) continue;
              if (first < 0) first = k;
              across = across || rows[static_cast<size_t>(k)] != rows[static_cast<size_t>(first)] ||
                       (previous >= 0 && k != previous && Centre(w) < previousCentre);
              previous = k;
              previousCentre = Centre(w);
            }
          }
    if (!across) {
      ++it;
      continue;
    }
    // One flow per cell, its lines in the order of the flow's lines.
    std::vector<CTextLineCopy*> byCell(cells.size(), nullptr);
    for (CTextBase* b : flow->m_lstChildren) {
      CTextLine* block = AsContainer(b);
      if (!block) continue;
      for (auto ln = block->m_lstChildren.begin(); ln != block->m_lstChildren.end();) {
        CTextLine* line = AsTextLine(*ln);
        if (!line) {
          ++ln;
          continue;
        }
        std::vector<CTextLineCopy*> lineOf(cells.size(), nullptr);
        for (auto w = line->m_lstWords.begin(); w != line->m_lstWords.end();) {
          const CLayout& r = (*w)->m_layout;
          const int k = CellHolding(cells, r.pos.x + 0.5f * r.siz.sx, r.pos.y + 0.5f * r.siz.sy);
          if (k < 0) {
            ++w;
            continue;
          }
          const size_t c = static_cast<size_t>(k);
          if (!byCell[c]) {
            byCell[c] = MakeEmptyCopy(emFlow, flow->m_nSeqNum);
            byCell[c]->m_lstChildren.push_back(MakeEmptyCopy(emBlock, block->m_nSeqNum));
          }
          if (!lineOf[c]) {
            lineOf[c] = MakeEmptyCopy(emLine, line->m_nSeqNum);
            AsContainer(byCell[c]->m_lstChildren.front())->m_lstChildren.push_back(lineOf[c]);
          }
          lineOf[c]->m_lstWords.push_back(*w);
          w = line->m_lstWords.erase(w);
        }
        if (line->m_lstWords.empty()) {
          delete line;
          ln = block->m_lstChildren.erase(ln);
        } else {
          ++ln;
        }
      }
    }
    for (CTextLineCopy* piece : byCell)
      if (piece) {
        UpdateLineBounds(piece);
        pieces.push_back(piece);
      }
    // What stays of the flow: its words outside every cell.
    for (auto b = flow->m_lstChildren.begin(); b != flow->m_lstChildren.end();) {
      CTextLine* block = AsContainer(*b);
      if (block && block->m_lstChildren.empty()) {
        delete block;
        b = flow->m_lstChildren.erase(b);
      } else {
        ++b;
      }
    }
    if (flow->m_lstChildren.empty()) {
      delete flow;
      it = tableFlows.erase(it);
    } else {
      UpdateLineBounds(flow);
      ++it;
    }
  }
  tableFlows.splice(tableFlows.end(), pieces);
}

}  // namespace

void FillLogicTable(std::list<CTextBase*>& tableFlows, CLogicTable* table, const CGrid* grid,
                    std::vector<CPathObject*>& fillRects, const CFillColorMap* fillMap) {
  SplitFlowsAcrossCells(tableFlows, table);
  tableFlows.sort(CompareByTop);
  std::list<CTextBase*> cellFlows;
  for (CLogicUnitCell* cell : table->m_vecLogicCells) {
    CLayout rect;
    if (GetCellRect(table, cell, rect)) {
      CollectCellFlows(rect, tableFlows, cellFlows);
      if (!cellFlows.empty()) {
        MergeCellFlows(cellFlows);
        BuildCellContent(cell, cellFlows);
      }
    }
    SetCellBordersAndFill(table, cell, grid, fillRects, fillMap);
  }
  table->m_fBottomBorderWidth = grid->m_pBottomLine ? TL(grid->m_pBottomLine).siz.sy : 0;
}

void RemoveConsumedWords(std::list<CTextBase*>& tableFlows, std::list<CTextBase*>& pageObjects) {
  for (CTextBase* f : tableFlows) delete f;
  tableFlows.clear();
  for (auto fit = pageObjects.begin(); fit != pageObjects.end();) {
    CTextLine* flow = AsContainer(*fit);
    if (!flow || flow->m_type != emFlow) {
      ++fit;
      continue;
    }
    bool lost = false;
    for (auto bit = flow->m_lstChildren.begin(); bit != flow->m_lstChildren.end();) {
      CTextLine* block = AsContainer(*bit);
      bool blockLost = false;
      if (block && block->m_type == emBlock) {
        for (auto lit = block->m_lstChildren.begin(); lit != block->m_lstChildren.end();) {
          CTextLine* line = AsTextLine(*lit);
          bool lineLost = false;
          if (line) {
            for (auto wit = line->m_lstWords.begin(); wit != line->m_lstWords.end();) {
              CTextWord* w = AsWord(*wit);
              if (w && w->m_nSeqNum < 0) {
                if (w->m_nSeqNum == -2) delete w;
                wit = line->m_lstWords.erase(wit);
                lineLost = true;
              } else {
                ++wit;
              }
            }
          }
          if (lineLost) blockLost = true;
          if (lineLost && line->m_lstWords.empty()) {
            delete line;
            lit = block->m_lstChildren.erase(lit);
          } else {
            ++lit;
          }
        }
      }
      if (blockLost) lost = true;
      if (blockLost && block->m_lstChildren.empty()) {
        delete block;
        bit = flow->m_lstChildren.erase(bit);
      } else {
        ++bit;
      }
    }
    if (lost && flow->m_lstChildren.empty()) {
      delete flow;
      fit = pageObjects.erase(fit);
      continue;
    }
    if (lost) UpdateLineBounds(flow);
    ++fit;
  }
}

int CellHoldsText(const std::list<CTextBase*>& tableFlows, const CLogicTable* table, const CLogicUnitCell* cell) {
  CLayout rect;
  if (!GetCellRect(table, cell, rect)) return 0;
  if (rect.siz.sx > 0.7f * table->m_layout.siz.sx && rect.siz.sy > 0.7f * table->m_layout.siz.sy) return -1;
  for (const CTextBase* flow : tableFlows) {
    const CLayout& fr = flow->m_layout;
    if (BottomOf(fr) < rect.pos.y) continue;
    if (fr.pos.y > BottomOf(rect)) break;
    CLayout inter = IntersectRect(rect, fr);
    if (inter.siz.sx > 0.5f * fr.siz.sx && inter.siz.sy > 0.5f * fr.siz.sy) return 1;
  }
  return 0;
}

}  // namespace nsPDFData
