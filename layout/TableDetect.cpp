#include "layout/TableDetect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "layout/DataDivision.h"
#include "layout/GridBuilder.h"
#include "layout/GridCompletion.h"
#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"
#include "layout/ShapeRulings.h"
#include "layout/TableCells.h"
#include "layout/TextColumns.h"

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

// The words under a node.
void CollectWords(CTextBase* node, std::vector<const CTextBase*>& out) {
  if (AsWord(node)) {
    out.push_back(node);
    return;
  }
  CTextLine* line = AsContainer(node);
  if (!line) return;
  for (CTextBase* w : line->m_lstWords) out.push_back(w);
  for (CTextBase* child : line->m_lstChildren) CollectWords(child, out);
}

// Whether two word boxes stand on one line (they overlap by more than half the lower one's height).
bool OnOneLine(const CLayout& a, const CLayout& b) {
  const float overlap = std::min(BottomOf(a), BottomOf(b)) - std::max(a.pos.y, b.pos.y);
  return overlap > 0.5f * std::min(a.siz.sy, b.siz.sy);
}

// True when two words of the table stand side by side far apart (more than gapHeights times their
// height) with no column position (of `columns`) between them: the table's columns are not all
// ruled. With bLoneWordsApart, a word above or below which no other line has text (a heading's word justified
// out to its column's edge) shows no column.
bool HasUnruledColumns(const std::list<CTextBase*>& flows, const std::vector<float>& columns,
                       bool bLoneWordsApart = false, float gapHeights = 2) {
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  std::sort(words.begin(), words.end(),
            [](const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.x < b->m_layout.pos.x; });
  auto alone = [&](const CLayout& w) {
    return std::none_of(words.begin(), words.end(), [&](const CTextBase* o) {
      const CLayout& r = o->m_layout;
      return r.pos.x < RightOf(w) && RightOf(r) > w.pos.x && !OnOneLine(r, w);
    });
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const CLayout& a = words[i]->m_layout;
    for (size_t j = i + 1; j < words.size(); ++j) {
      const CLayout& b = words[j]->m_layout;
      if (b.pos.x < RightOf(a)) continue;  // overlapping words are no neighbours
      if (!OnOneLine(a, b)) continue;
      // The nearest word to the right on the same row.
      if (b.pos.x - RightOf(a) > gapHeights * std::max(a.siz.sy, b.siz.sy)) {
        bool ruled = false;
        for (float x : columns) ruled = ruled || (x > RightOf(a) - 1 && x < b.pos.x + 1);
        if (!ruled && !(bLoneWordsApart && (alone(a) || alone(b)))) return true;
      }
      break;
    }
  }
  return false;
}

// Whether a side of a unit cell, from a to b along it at `at` across it, is drawn: one of the page's
// rules runs along its middle.
bool SideDrawn(const std::list<CLineObject*>& rules, bool hori, float at, float a, float b) {
  const float mid = 0.5f * (a + b);
  return std::any_of(rules.begin(), rules.end(), [&](const CLineObject* l) {
    const CLayout& t = TL(l);
    const float pos = hori ? t.pos.y + 0.5f * t.siz.sy : t.pos.x + 0.5f * t.siz.sx;
    const float from = hori ? t.pos.x : t.pos.y, to = hori ? RightOf(t) : BottomOf(t);
    return std::fabs(pos - at) <= 4 && from < mid && to > mid;
  });
}

// For each cell of the table, in the order of its cells, whether it holds the centre of a word of
// the page's text over the grid.
std::vector<bool> CellsWithText(CTextPage* page, const CGrid& grid, const CLogicTable* table) {
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, grid.m_layout);
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  std::vector<bool> text;
  for (const CLogicUnitCell* c : table->m_vecLogicCells) {
    CLayout r;
    text.push_back(GetCellRect(table, c, r) && std::any_of(words.begin(), words.end(), [&](const CTextBase* w) {
                     const CLayout& b = w->m_layout;
                     const float cx = b.pos.x + 0.5f * b.siz.sx, cy = b.pos.y + 0.5f * b.siz.sy;
                     return cx > r.pos.x && cx < RightOf(r) && cy > r.pos.y && cy < BottomOf(r);
                   }));
  }
  FreeFlowList(flows);
  return text;
}

// Whether a grid with small curved marks in its cells (HasCellMarksInside) reads as a plot rather
// than a table: fewer than half of its cells hold text. A table with an icon or a status dot has its
// text in most cells; a plot's markers stand among its grid lines with a label here and there.
bool IsPlotWithMarks(CTextPage* page, const CGrid& grid, const CLogicTable* table) {
  if (!HasCellMarksInside(grid, page->m_vecPaths)) return false;
  const std::vector<bool> text = CellsWithText(page, grid, table);
  return 2 * std::count(text.begin(), text.end(), true) < static_cast<long>(text.size());
}

// Whether an accepted table is a diagram of boxes joined by connectors (a flowchart) rather than a
// table: each cell holding text is a box drawn all round, no two of them touch along a side, empty
// rows or columns stand between them, and no empty cell is drawn all round (the gaps between the
// boxes are open, only the connectors run there). A table's cells share their rules: header cells
// stand side by side, and the blank cells of a sparse table or a form grid are ruled all round.
bool IsDiagramOfBoxes(CTextPage* page, const CGrid& grid, const CLogicTable* table,
                      const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert) {
  const size_t rows = table->m_vecRowPos.size() - 1, cols = table->m_vecColPos.size() - 1;
  const std::vector<float>& ys = table->m_vecRowPos;
  const std::vector<float>& xs = table->m_vecColPos;
  // Whether every unit of each side of the cell is drawn.
  auto closed = [&](const CLogicUnitCell* c) {
    const size_t r0 = c->m_startUnitCell.m_iRowNum - 1, r1 = c->m_endUnitCell.m_iRowNum;
    const size_t c0 = c->m_startUnitCell.m_iColNum - 1, c1 = c->m_endUnitCell.m_iColNum;
    for (size_t j = c0; j < c1; ++j)
      if (!SideDrawn(hori, true, ys[r0], xs[j], xs[j + 1]) || !SideDrawn(hori, true, ys[r1], xs[j], xs[j + 1]))
        return false;
    for (size_t i = r0; i < r1; ++i)
      if (!SideDrawn(vert, false, xs[c0], ys[i], ys[i + 1]) || !SideDrawn(vert, false, xs[c1], ys[i], ys[i + 1]))
        return false;
    return true;
  };
  // The cell of every unit cell.
  const std::vector<bool> text = CellsWithText(page, grid, table);
  std::vector<int> owner(rows * cols, -1);
  for (size_t n = 0; n < table->m_vecLogicCells.size(); ++n) {
    const CLogicUnitCell* c = table->m_vecLogicCells[n];
    const int i0 = c->m_startUnitCell.m_iRowNum, i1 = c->m_endUnitCell.m_iRowNum;
    const int j0 = c->m_startUnitCell.m_iColNum, j1 = c->m_endUnitCell.m_iColNum;
    if (i0 < 1 || j0 < 1 || i1 < i0 || j1 < j0 || static_cast<size_t>(i1) > rows || static_cast<size_t>(j1) > cols)
      return false;
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j) owner[(i - 1) * cols + (j - 1)] = static_cast<int>(n);
  }
  auto holds = [&](size_t i, size_t j) { return owner[i * cols + j] >= 0 && text[owner[i * cols + j]]; };
  auto apart = [&](size_t i, size_t j, size_t k, size_t l) {
    return !holds(k, l) || owner[i * cols + j] == owner[k * cols + l];
  };
  // No two cells with text side by side or one above the other.
  std::vector<bool> rowText(rows, false), colText(cols, false);
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) {
      if (!holds(i, j)) continue;
      if ((j + 1 < cols && !apart(i, j, i, j + 1)) || (i + 1 < rows && !apart(i, j, i + 1, j))) return false;
      rowText[i] = colText[j] = true;
    }
  // Empty rows or columns between them.
  auto gapBetween = [](const std::vector<bool>& band) {
    const auto first = std::find(band.begin(), band.end(), true);
    const auto last = std::find(band.rbegin(), band.rend(), true).base();
    return first != band.end() && std::find(first, last, false) != last;
  };
  if (!gapBetween(rowText) && !gapBetween(colText)) return false;
  // Each cell holding text is a box; no empty one is.
  for (size_t n = 0; n < table->m_vecLogicCells.size(); ++n)
    if (text[n] != closed(table->m_vecLogicCells[n])) return false;
  return true;
}

// Divides a candidate plainly (or by the data when asked) and tests it; the table when accepted.
// With bRuledColumns the table is refused when its text shows columns that no rule separates
// (HasUnruledColumns, with bLoneWordsApart).
CLogicTable* AcceptCandidate(CTextPage* page, CGrid* grid, bool bBaseOnData, bool bMinimumDivide,
                             bool bRuledColumns = false, bool bLoneWordsApart = false) {
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, grid->m_layout);
  CLogicTable* table = nullptr;
  bool accepted = false;
  if (!flows.empty()) {
    table = DivideTableArea(grid, flows, page, bBaseOnData, bMinimumDivide);
    accepted =
        table && AcceptTable(flows, table) &&
        !(bRuledColumns && HasUnruledColumns(flows, table->m_vecColPos, bLoneWordsApart));
  }
  FreeFlowList(flows);
  if (accepted) return table;
  delete table;
  return nullptr;
}

// Whether a vertical line of the grid stands between its left and right borders.
bool HasInnerColumnRule(const CGrid& grid) {
  const float x0 = grid.m_layout.pos.x, x1 = RightOf(grid.m_layout);
  return std::any_of(grid.m_lstVertLines.begin(), grid.m_lstVertLines.end(),
                     [&](const CLineObject* l) { return TL(l).pos.x > x0 + 4 && TL(l).pos.x < x1 - 4; });
}

// A candidate whose rules divide only its rows (filled bands, horizontal rules) tested again with
// columns read from its text over the area it covered; the grid with those columns replaces the
// candidate when accepted.
CLogicTable* AcceptWithTextColumns(CTextPage* page, CGrid*& grid, const CLayout& area,
                                   const std::list<CLineObject*>& hori) {
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, area);
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  CGrid* columns = GridWithTextColumns(area, hori, words);
  FreeFlowList(flows);
  if (!columns) return nullptr;
  CLogicTable* table = AcceptCandidate(page, columns, false, false, true);
  if (!table) {
    delete columns;
    return nullptr;
  }
  delete grid;
  grid = columns;
  return table;
}

void SortGridLines(CGrid* grid);

// Where the inner vertical rules of a grid stop when all of them end above its bottom (columns
// ruled in the header rows only): the lowest end; else -1.
float HeaderRulesEnd(const CGrid& grid) {
  const float x0 = grid.m_layout.pos.x, x1 = RightOf(grid.m_layout), bottom = BottomOf(grid.m_layout);
  float end = -1;
  for (const CLineObject* l : grid.m_lstVertLines) {
    const CLayout& r = TL(l);
    if (r.pos.x <= x0 + 4 || r.pos.x >= x1 - 4) continue;
    if (BottomOf(r) > bottom - 4) return -1;
    end = std::max(end, BottomOf(r));
  }
  return end;
}

// The grid of a table whose columns are ruled in its header rows only, with the body's columns
// taken from the gaps its text leaves clear (GridWithTextColumns over the body): each body column
// line stands under the header's rule when no body text lies between the two, so the header's
// cells, spanning ones included, keep their columns. Null when the body shows no columns.
CGrid* GridWithBodyColumns(CTextPage* page, const CGrid* grid, float bodyTop, const std::list<CLineObject*>& hori) {
  const CLayout g = grid->m_layout;
  const CLayout body = MakeRect(g.pos.x, bodyTop, g.siz.sx, BottomOf(g) - bodyTop);
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, body);
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  CGrid* columns = GridWithTextColumns(body, hori, words);
  if (!columns) {
    FreeFlowList(flows);
    return nullptr;
  }
  std::vector<float> ruled;
  for (const CLineObject* l : grid->m_lstVertLines)
    if (TL(l).pos.x > g.pos.x + 4 && TL(l).pos.x < RightOf(g) - 4) ruled.push_back(TL(l).pos.x);
  auto clear = [&](float a, float b) {
    return std::none_of(words.begin(), words.end(), [&](const CTextBase* w) {
      const CLayout& r = w->m_layout;
      return r.pos.y + 0.5f * r.siz.sy > bodyTop && r.pos.x < std::max(a, b) && RightOf(r) > std::min(a, b);
    });
  };
  auto* out = new CGrid(*grid);
  for (const CLineObject* v : columns->m_lstVertLines) {
    if (v == columns->m_pLeftLine || v == columns->m_pRightLine) continue;
    const CLayout& r = TL(v);
    float x = r.pos.x;
    for (float at : ruled)
      if (std::fabs(at - r.pos.x) < std::fabs(x - r.pos.x) || x == r.pos.x)
        if (clear(at, r.pos.x)) x = at;
    out->m_lstVertLines.push_back(MakeGridLine(x, r.pos.y, 1, r.siz.sy));
  }
  for (const CLineObject* h : columns->m_lstHoriLines) {
    if (h == columns->m_pTopLine || h == columns->m_pBottomLine) continue;
    const CLayout& r = TL(h);
    const bool drawn = std::any_of(out->m_lstHoriLines.begin(), out->m_lstHoriLines.end(), [&](const CLineObject* o) {
      return std::fabs(TL(o).pos.y - r.pos.y) < 2 && TL(o).pos.x <= r.pos.x + 2 && RightOf(TL(o)) >= RightOf(r) - 2;
    });
    if (!drawn) out->m_lstHoriLines.push_back(MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, 1));
  }
  delete columns;
  FreeFlowList(flows);
  SortGridLines(out);
  return out;
}

// The candidate's table, or the table of a finer division of its grid when that one is accepted with
// more cells: the divided grid then replaces the candidate's. What is not kept is freed.
CLogicTable* KeepFinerDivision(CTextPage* page, CGrid*& grid, CLogicTable* table, CGrid* divided,
                               bool bRuledColumns = false, bool bLoneWordsApart = false) {
  CLogicTable* split = divided ? AcceptCandidate(page, divided, false, false, bRuledColumns, bLoneWordsApart) : nullptr;
  if (split && split->m_vecLogicCells.size() > table->m_vecLogicCells.size()) {
    delete table;
    delete grid;
    grid = divided;
    return split;
  }
  delete split;
  delete divided;
  return table;
}

// A candidate ruled between its columns in its header rows only: the plainly divided table leaves
// each body row one cell holding the whole row. The body's columns come from its text when they
// can be told (the grid and its table replace the candidate's); else the table stays as divided.
CLogicTable* SplitBodyColumns(CTextPage* page, CGrid*& grid, CLogicTable* table, const std::list<CLineObject*>& hori) {
  const float bodyTop = HeaderRulesEnd(*grid);
  if (bodyTop < 0) return table;
  return KeepFinerDivision(page, grid, table, GridWithBodyColumns(page, grid, bodyTop, hori));
}

// A candidate ruled between some of its columns only (rules above, under the header and below,
// and one after the label column or between two figure columns) whose text shows columns that no
// rule separates: the columns come from the text (GridWithTextColumns over the candidate), each
// column line of the grid standing for the text's column line in the gap it rules. The grid and its
// table replace the candidate's when it has more cells; a column line with text between it and the
// nearest column line of the text keeps the candidate. A candidate with a frame keeps its columns
// unless the grid has a column line that no rule draws (one closing the free end of a short rule).
CLogicTable* SplitUnruledColumns(CTextPage* page, CGrid*& grid, CLogicTable* table, const std::list<CLineObject*>& hori,
                                 const std::list<CLineObject*>& vert) {
  const CLayout g = grid->m_layout;
  if (!HasInnerColumnRule(*grid)) return table;
  auto inner = [&](const CLineObject* l) { return TL(l).pos.x > g.pos.x + 4 && TL(l).pos.x < RightOf(g) - 4; };
  // The grid's column lines part the words on either side of them (a label run a little over its
  // rule stays apart from the figure after it).
  std::vector<CLayout> columnRules;
  for (const CLineObject* l : grid->m_lstVertLines)
    if (inner(l)) columnRules.push_back(TL(l));
  // The table's columns but those whose lines only close the free end of a short rule (a rule under
  // a label, in the label column alone): no rule of the page stands there, and a rule inside the
  // table ends there in the open. Such a line rules no column.
  auto closesShortRule = [&](float x) {
    const bool ruled = std::any_of(vert.begin(), vert.end(), [&](const CLineObject* l) {
      const CLayout& v = TL(l);
      return std::fabs(v.pos.x + 0.5f * v.siz.sx - x) <= 4 && v.pos.y < BottomOf(g) - 2 && BottomOf(v) > g.pos.y + 2;
    });
    return !ruled && std::any_of(hori.begin(), hori.end(), [&](const CLineObject* l) {
      const CLayout& h = TL(l);
      const bool inside = h.pos.y > g.pos.y + 2 && h.pos.y < BottomOf(g) - 2 && h.pos.x >= g.pos.x - 4 &&
                          RightOf(h) <= RightOf(g) + 4;
      return inside && (std::fabs(RightOf(h) - x) <= 5 || std::fabs(h.pos.x - x) <= 5);
    });
  };
  std::vector<float> drawn;
  for (float x : table->m_vecColPos)
    if (!closesShortRule(x)) drawn.push_back(x);
  // A frame around the table (a rule at its left or right side) rules its columns: text standing
  // apart inside one of them is a cell's own (a table nested in it), unless the grid's own column
  // lines are not all drawn.
  const bool framed = std::any_of(vert.begin(), vert.end(), [&](const CLineObject* l) {
    const CLayout& r = TL(l);
    return (std::fabs(r.pos.x - g.pos.x) < 4 || std::fabs(r.pos.x - RightOf(g)) < 4) && r.pos.y < BottomOf(g) - 4 &&
           BottomOf(r) > g.pos.y + 4 && r.siz.sy > 0.5f * g.siz.sy;
  });
  if (framed && drawn.size() == table->m_vecColPos.size()) return table;
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, g);
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  // Figures set in narrow columns stand about their height apart (a space of 12 points between
  // columns of 7-10 point figures): a wider gap than a word space may part two columns, and the
  // text-column grid tells whether every record keeps to them.
  CGrid* columns =
      HasUnruledColumns(flows, drawn, false, 1) ? GridWithTextColumns(g, hori, words, columnRules) : nullptr;
  if (!columns) {
    FreeFlowList(flows);
    return table;
  }
  // No word stands between the two (its middle between them; a word run over the rule stands on
  // the side of its middle).
  auto clear = [&](float a, float b) {
    return std::none_of(words.begin(), words.end(), [&](const CTextBase* w) {
      const float middle = w->m_layout.pos.x + 0.5f * w->m_layout.siz.sx;
      return middle < std::max(a, b) && middle > std::min(a, b);
    });
  };
  bool kept = true;
  for (const CLineObject* rule : grid->m_lstVertLines) {
    if (!inner(rule) || !kept) continue;
    const float x = TL(rule).pos.x;
    float nearest = -1;
    for (const CLineObject* v : columns->m_lstVertLines)
      if (inner(v) && (nearest < 0 || std::fabs(TL(v).pos.x - x) < std::fabs(nearest - x))) nearest = TL(v).pos.x;
    kept = nearest >= 0 && clear(nearest, x);
    if (!kept) break;
    for (CLineObject*& v : columns->m_lstVertLines) {
      if (!inner(v) || TL(v).pos.x != nearest) continue;
      CLineObject* moved = MakeGridLine(x, TL(v).pos.y, 1, TL(v).siz.sy);
      delete v;
      v = moved;
    }
  }
  // Rules under headings over a group of columns end at the column lines nearest their ends, the
  // drawn rules among them, so that no empty column stands between a drawn rule and a rule's end.
  std::vector<float> xs;
  for (const CLineObject* v : columns->m_lstVertLines) xs.push_back(TL(v).pos.x);
  auto nearestX = [&](float x) {
    return *std::min_element(xs.begin(), xs.end(),
                             [&](float a, float b) { return std::fabs(a - x) < std::fabs(b - x); });
  };
  for (CLineObject*& h : columns->m_lstHoriLines) {
    const CLayout r = TL(h);
    if (!kept || xs.empty() || (r.pos.x <= g.pos.x + 1 && RightOf(r) >= RightOf(g) - 1)) continue;
    const auto drawn = std::find_if(hori.begin(), hori.end(), [&](const CLineObject* l) {
      const CLayout& o = TL(l);
      return std::fabs(o.pos.y - r.pos.y) < 0.5f && o.pos.x < RightOf(r) && RightOf(o) > r.pos.x;
    });
    if (drawn == hori.end()) continue;
    const float a = nearestX(std::max(g.pos.x, TL(*drawn).pos.x));
    const float b = nearestX(std::min(RightOf(g), RightOf(TL(*drawn))));
    if (b - a < 2 || (a == r.pos.x && b == RightOf(r))) continue;
    delete h;
    h = MakeGridLine(a, r.pos.y, b - a, 1);
  }
  FreeFlowList(flows);
  if (!kept) {
    delete columns;
    return table;
  }
  return KeepFinerDivision(page, grid, table, columns, true, true);
}

// Rows that the rules leave undivided, told apart by the table's text: cells merged down where only
// the other columns are ruled between the rows, and bands of several records under a ruled header
// (SplitCellsAtRowBands, CutRowsAtTextLines). The grid and its table replace the candidate's when
// the table so divided is accepted with more cells.
CLogicTable* SplitRowsByText(CTextPage* page, CGrid*& grid, CLogicTable* table) {
  std::list<CTextBase*> flows;
  CollectTableFlows(flows, page, grid->m_layout);
  std::vector<const CTextBase*> words;
  for (CTextBase* f : flows) CollectWords(f, words);
  auto* cut = new CGrid(*grid);
  bool changed = SplitCellsAtRowBands(*cut, *table, words);
  changed = CutRowsAtTextLines(*cut, *table, words) || changed;
  FreeFlowList(flows);
  if (!changed) {
    delete cut;
    return table;
  }
  return KeepFinerDivision(page, grid, table, cut);
}

// A heading over a group of columns in the table's top band: the rule under the band stops at the
// label column, whose heading cell runs down beside the second band, and spans two or more columns,
// each with a heading of its own under the rule. When one heading stands over such a span (inside
// one of its cells, or run across the column rules between its cells), the column rules drawn
// through the band there do not part it from its group: the cells over the rule become one (the
// grid's column lines there start at the rule). Two headings over one rule, each in its own cell,
// stay apart. The grid and its table replace the candidate's when the table so built is accepted.
CLogicTable* MergeGroupHeadings(CTextPage* page, CGrid*& grid, CLogicTable* table) {
  const std::vector<float>& rows = table->m_vecRowPos;
  const std::vector<float>& cols = table->m_vecColPos;
  const int nRows = static_cast<int>(rows.size()) - 1, nCols = static_cast<int>(cols.size()) - 1;
  if (nRows < 3 || nCols < 3) return table;
  const auto units = CellsByUnit(*table);
  auto cell = [&](int r, int j) { return units[static_cast<size_t>(r)][static_cast<size_t>(j)]; };
  // A unit cell of the first row that is a cell of its own, ruled off from the second row.
  auto single = [&](int j) {
    const CLogicUnitCell* c = cell(0, j);
    return c && c->m_startUnitCell.m_iRowNum == 1 && c->m_endUnitCell.m_iRowNum == 1 &&
           c->m_startUnitCell.m_iColNum == j + 1 && c->m_endUnitCell.m_iColNum == j + 1;
  };
  // A cell over both header rows and no further (a rule under the header runs under it).
  auto runsDown = [&](int j) {
    const CLogicUnitCell* c = cell(0, j);
    return c && c->m_startUnitCell.m_iRowNum == 1 && c->m_endUnitCell.m_iRowNum == 2;
  };
  std::vector<bool> text;
  std::vector<CLayout> heading;  // the words of the first row
  std::vector<std::pair<int, int>> spans;  // first and last column of each group to join
  for (int j = 1; j < nCols;) {
    if (!single(j) || !runsDown(j - 1)) {
      ++j;
      continue;
    }
    int end = j;
    while (end + 1 < nCols && single(end + 1)) ++end;
    const int first = j;
    j = end + 1;
    if (end == first || (end + 1 < nCols && !runsDown(end + 1))) continue;
    if (text.empty()) {
      text = CellsWithText(page, *grid, table);
      std::list<CTextBase*> flows;
      CollectTableFlows(flows, page, grid->m_layout);
      std::vector<const CTextBase*> words;
      for (CTextBase* f : flows) CollectWords(f, words);
      for (const CTextBase* w : words) {
        const CLayout& r = w->m_layout;
        const float cy = r.pos.y + 0.5f * r.siz.sy;
        if (cy > rows[0] && cy < rows[1]) heading.push_back(r);
      }
      FreeFlowList(flows);
    }
    auto holds = [&](int r, int c) {
      const auto& cells = table->m_vecLogicCells;
      const auto k = std::find(cells.begin(), cells.end(), cell(r, c));
      return k != cells.end() && text[static_cast<size_t>(k - cells.begin())];
    };
    // The label column's heading beside the two header rows.
    if (!holds(0, first - 1)) continue;
    bool headed = true;  // every column of the group has a heading of its own under the rule
    std::vector<int> withText;
    for (int c = first; c <= end; ++c) {
      const CLogicUnitCell* under = cell(1, c);
      headed = headed && under && under->m_startUnitCell.m_iRowNum == 2 && under->m_startUnitCell.m_iColNum == c + 1 &&
               under->m_endUnitCell.m_iColNum == c + 1 && holds(1, c);
      if (holds(0, c)) withText.push_back(c);
    }
    if (!headed || withText.empty()) continue;
    // Text in several cells is one heading only when it runs across the rules between them: a word
    // crosses the rule, or two words of one line on either side of it stand no further apart than
    // their height.
    auto runsAcross = [&](float x) {
      for (const CLayout& a : heading) {
        if (a.pos.x < x - 1 && RightOf(a) > x + 1) return true;
        if (a.pos.x + 0.5f * a.siz.sx >= x) continue;
        for (const CLayout& b : heading)
          if (b.pos.x + 0.5f * b.siz.sx > x && OnOneLine(a, b) && b.pos.x - RightOf(a) <= std::max(a.siz.sy, b.siz.sy))
            return true;
      }
      return false;
    };
    bool one = true;
    for (size_t k = 1; k < withText.size() && one; ++k)
      one = withText[k] == withText[k - 1] + 1 && runsAcross(cols[static_cast<size_t>(withText[k])]);
    // A heading stands over its group: from the group's first column, or centred over the group. Text
    // alone in a later column is that column's own (a cell's text run on from the page before).
    const float x0 = cols[static_cast<size_t>(first)], x1 = cols[static_cast<size_t>(end) + 1];
    float left = x1, right = x0;
    for (const CLayout& r : heading) {
      const float cx = r.pos.x + 0.5f * r.siz.sx;
      if (cx <= x0 || cx >= x1) continue;
      left = std::min(left, r.pos.x);
      right = std::max(right, RightOf(r));
    }
    const bool over = left < cols[static_cast<size_t>(first) + 1] ||
                      std::fabs(0.5f * (left + right) - 0.5f * (x0 + x1)) <= (x1 - x0) / 6;
    if (one && over && right > left) spans.emplace_back(first, end);
  }
  if (spans.empty()) return table;
  auto* joined = new CGrid(*grid);
  for (const auto& [first, end] : spans)
    for (CLineObject*& v : joined->m_lstVertLines) {
      const CLayout r = TL(v);
      const bool inner = std::any_of(cols.begin() + first + 1, cols.begin() + end + 1,
                                     [&](float x) { return std::fabs(r.pos.x - x) < 4; });
      if (!inner || r.pos.y >= rows[1] - 4 || BottomOf(r) <= rows[0] + 4) continue;
      delete v;
      v = BottomOf(r) > rows[1] + 4 ? MakeGridLine(r.pos.x, rows[1], r.siz.sx, BottomOf(r) - rows[1]) : nullptr;
    }
  joined->m_lstVertLines.remove(nullptr);
  CLogicTable* merged = AcceptCandidate(page, joined, false, false);
  if (!merged) {
    delete joined;
    return table;
  }
  delete table;
  delete grid;
  grid = joined;
  return merged;
}

// Whether the rectangle overlaps one of the tables.
bool Overlaps(const std::vector<CLayout>& tables, const CLayout& rect) {
  for (const CLayout& r : tables)
    if (RectsOverlap(r, rect)) return true;
  return false;
}


using LineLists = std::initializer_list<const std::list<CLineObject*>*>;

// How far above a table (points) the next rule of its header may lie.
constexpr float kHeaderBand = 60;

// The y of the nearest rule above top (within the header band) that spans the table's width, or
// top when there is none.
float NextRuleAbove(LineLists horis, float top, float x0, float x1) {
  const float tol = std::max(8.0f, 0.05f * (x1 - x0));
  float best = top;
  for (const std::list<CLineObject*>* list : horis)
    for (const CLineObject* l : *list) {
      const CLayout& r = TL(l);
      if (l->m_bConsumed || r.pos.y >= top - 2 || r.pos.y < top - kHeaderBand) continue;
      if (r.pos.x > x0 + tol || RightOf(r) < x1 - tol) continue;
      if (best == top || r.pos.y > best) best = r.pos.y;
    }
  return best;
}

// True when the band from y0 to y1 holds text and all its text lies within the table's width.
bool BandHoldsTableText(CTextPage* page, float y0, float y1, float x0, float x1) {
  bool text = false;
  for (CTextBase* obj : page->m_lstObjects) {
    if (!AsContainer(obj)) continue;
    const CLayout& r = obj->m_layout;
    const float cy = r.pos.y + 0.5f * r.siz.sy;
    if (cy <= y0 || cy >= y1) continue;
    if (r.pos.x < x0 - 4 || RightOf(r) > x1 + 4) return false;
    text = true;
  }
  return text;
}

// Whether the text of the band from y0 to y1 reads as header rows of the table from x0 to x1 rather
// than as a caption or title above it: a vertical rule of the table encloses it, a filled band of
// the table's width holds it, or its text keeps to the table's columns (inner column lines at
// `columns`). A caption line above the top rule that runs across the columns stays a paragraph.
bool BandIsHeader(CTextPage* page, float y0, float y1, float x0, float x1, LineLists verts,
                  const std::vector<float>& columns) {
  std::vector<const CTextBase*> words;
  for (CTextBase* obj : page->m_lstObjects) {
    if (!AsContainer(obj)) continue;
    const CLayout& r = obj->m_layout;
    const float cy = r.pos.y + 0.5f * r.siz.sy;
    if (cy > y0 && cy < y1) CollectWords(obj, words);
  }
  if (words.empty()) return false;
  CLayout text = words.front()->m_layout;
  for (const CTextBase* w : words) text = UnionRect(text, w->m_layout);
  const float top = text.pos.y, bottom = BottomOf(text);
  for (const std::list<CLineObject*>* list : verts)
    for (const CLineObject* l : *list) {
      const CLayout& r = TL(l);
      if (r.pos.x >= x0 - 4 && r.pos.x <= x1 + 4 && r.pos.y <= top + 2 && BottomOf(r) >= bottom - 2) return true;
    }
  const float tol = std::max(8.0f, 0.05f * (x1 - x0));
  for (const CPathObject* p : page->m_vecPaths) {
    const CLayout& r = p->m_layout;
    if (p->m_bFilled && r.pos.x <= x0 + tol && RightOf(r) >= x1 - tol && r.pos.y <= top + 2 &&
        BottomOf(r) >= bottom - 2)
      return true;
  }
  // Header cells under rules only keep to the table's columns; a caption's line runs across them.
  // Words on one line closer than their height read as one run of text.
  std::sort(words.begin(), words.end(), [](const CTextBase* a, const CTextBase* b) {
    return a->m_layout.pos.x < b->m_layout.pos.x;
  });
  auto crossesColumn = [&](float a, float b) {
    return std::any_of(columns.begin(), columns.end(), [&](float x) { return a < x - 1 && b > x + 1; });
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const CLayout& a = words[i]->m_layout;
    if (crossesColumn(a.pos.x, RightOf(a))) return false;
    for (size_t j = i + 1; j < words.size(); ++j) {
      const CLayout& b = words[j]->m_layout;
      const float overlap = std::min(BottomOf(a), BottomOf(b)) - std::max(a.pos.y, b.pos.y);
      if (b.pos.x < RightOf(a) - 1 || overlap <= 0.5f * std::min(a.siz.sy, b.siz.sy)) continue;
      if (b.pos.x - RightOf(a) <= std::max(a.siz.sy, b.siz.sy) && crossesColumn(a.pos.x, RightOf(b))) return false;
      break;  // the next word of the line
    }
  }
  return true;
}

// A copy of an accepted grid grown upward over the header rows ruled off above it: rules spanning
// the table's width with the table's text between them (a header under horizontal rules only, in a
// filled band, or with rules that stop short of the body's border). Null when there is none.
CGrid* GrowOverHeaderRows(CTextPage* page, const CGrid* grid, const std::vector<CLayout>& tables, LineLists horis,
                          LineLists verts) {
  const CLayout g = grid->m_layout;
  const float x0 = g.pos.x, x1 = RightOf(g), top = g.pos.y, bottom = BottomOf(g);
  std::vector<float> columns;
  for (const CLineObject* l : grid->m_lstVertLines)
    if (TL(l).pos.x > x0 + 4 && TL(l).pos.x < x1 - 4) columns.push_back(TL(l).pos.x);
  float newTop = top;
  for (;;) {
    const float above = NextRuleAbove(horis, newTop, x0, x1);
    if (above == newTop || !BandHoldsTableText(page, above, newTop, x0, x1)) break;
    if (!BandIsHeader(page, above, newTop, x0, x1, verts, columns)) break;  // a caption above the table
    if (Overlaps(tables, MakeRect(x0, above - 2, x1 - x0, newTop - above))) break;  // another table's
    newTop = above;
  }
  if (newTop >= top) return nullptr;

  auto* grown = new CGrid(*grid);
  grown->m_layout = MakeRect(x0, newTop, x1 - x0, bottom - newTop);
  grown->m_pTopLine = MakeGridLine(x0, newTop, x1 - x0, 1);
  grown->m_lstHoriLines.push_back(grown->m_pTopLine);
  for (CLineObject* side : {grown->m_pLeftLine, grown->m_pRightLine}) {
    if (!side) continue;
    TL(side).siz.sy = bottom - newTop;
    TL(side).pos.y = newTop;
    side->m_layout = TL(side);
  }
  for (const std::list<CLineObject*>* list : horis)
    for (const CLineObject* l : *list) {
      const CLayout& r = TL(l);
      if (r.pos.y <= newTop + 4 || r.pos.y >= top - 4) continue;
      const float a = std::max(x0, r.pos.x), b = std::min(x1, RightOf(r));
      if (b - a > 6) grown->m_lstHoriLines.push_back(MakeGridLine(a, r.pos.y, b - a, r.siz.sy));
    }
  for (const std::list<CLineObject*>* list : verts)
    for (const CLineObject* l : *list) {
      const CLayout& r = TL(l);
      if (r.pos.x <= x0 + 4 || r.pos.x >= x1 - 4) continue;
      const float a = std::max(newTop, r.pos.y), b = std::min(top, BottomOf(r));
      if (b - a > 6) grown->m_lstVertLines.push_back(MakeGridLine(r.pos.x, a, r.siz.sx, b - a));
    }
  SortGridLines(grown);
  return grown;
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

// Moves a node and everything under it by (dx, dy).
void Translate(CTextBase* node, float dx, float dy) {
  if (!node) return;
  node->m_layout.pos.x += dx;
  node->m_layout.pos.y += dy;
  if (CTextWord* w = AsWord(node)) {
    for (CLayout& c : w->m_vecCharRects) {
      c.pos.x += dx;
      c.pos.y += dy;
    }
    return;
  }
  if (auto* table = dynamic_cast<CLogicTable*>(node)) {
    for (float& x : table->m_vecColPos) x += dx;
    for (float& y : table->m_vecRowPos) y += dy;
    for (CLogicUnitCell* c : table->m_vecLogicCells) Translate(c->m_pContent, dx, dy);
    return;
  }
  if (CTextLine* line = AsContainer(node)) {
    for (CTextBase* w : line->m_lstWords) Translate(w, dx, dy);
    for (CTextBase* c : line->m_lstChildren) Translate(c, dx, dy);
  }
}

// Narrows the table's columns by the factor towards its left edge; each cell's text moves with the
// cell's left edge and keeps its own spacing.
void NarrowColumns(CLogicTable* table, float factor) {
  std::vector<float>& cols = table->m_vecColPos;
  const std::vector<float> old = cols;
  for (float& x : cols) x = old.front() + (x - old.front()) * factor;
  table->m_layout.siz.sx *= factor;
  for (CLogicUnitCell* c : table->m_vecLogicCells) {
    const size_t col = static_cast<size_t>(std::max(1, c->m_startUnitCell.m_iColNum)) - 1;
    if (col < cols.size()) Translate(c->m_pContent, cols[col] - old[col], 0);
  }
}

// Keeps an upright table read from turned text on the page: a table wider than the page is narrowed
// to its width, and one that runs past its right edge moves left (a landscape table upright on a
// portrait page would otherwise lose its last columns past the page's edge).
void KeepOnPage(CLogicTable* table, float pageWidth) {
  if (table->m_vecColPos.size() < 2 || !(pageWidth > 0)) return;
  const float left = table->m_vecColPos.front(), width = table->m_vecColPos.back() - left;
  if (width > pageWidth) NarrowColumns(table, pageWidth / width);
  const float right = table->m_vecColPos.back();
  if (right > pageWidth) Translate(table, pageWidth - right, 0);
  if (table->m_vecColPos.front() < 0) Translate(table, -table->m_vecColPos.front(), 0);
}

// The words of a turned text box as copies placed in the turned frame, in lines broken where words
// stand far apart (as the text import breaks lines of upright text).
std::vector<CTextLine*> TurnedLines(const CTextBoxItem* box, const CTurnedFrame& frame) {
  std::vector<CTextLine*> lines;
  const CTextLine* text = dynamic_cast<const CTextLine*>(box->m_pText);
  if (!text) return lines;
  std::vector<CTextWord*> words;
  for (CTextBase* w : text->m_lstWords)
    if (const CTextWord* word = AsWord(w)) {
      auto* copy = new CTextWord(*word);
      copy->m_layout = frame.ToTurned(word->m_layout);
      for (CLayout& c : copy->m_vecCharRects) c = frame.ToTurned(c);
      words.push_back(copy);
    }
  std::stable_sort(words.begin(), words.end(),
                   [](const CTextWord* a, const CTextWord* b) { return a->m_layout.pos.x < b->m_layout.pos.x; });
  CTextLine* line = nullptr;
  for (CTextWord* w : words) {
    const CTextBase* last = line ? line->m_lstWords.back() : nullptr;
    if (!last || w->m_layout.pos.x - RightOf(last->m_layout) > 1.5f * std::max(w->m_layout.siz.sy, last->m_layout.siz.sy)) {
      line = new CTextLine(emLine);
      line->m_nSeqNum = w->m_nSeqNum;
      lines.push_back(line);
    }
    line->m_lstWords.push_back(w);
  }
  for (CTextLine* l : lines) UpdateLineBounds(l);
  return lines;
}

// Finds tables whose text is turned by 90 degrees (a landscape table drawn on a portrait page): the
// page's rules and turned text are carried into the frame of the text, where the table reads as any
// other; an accepted table keeps its turned rows and columns, its cells hold copies of the words,
// and it stands at the place of its rules on the page. The turned text boxes it takes leave the page.
void DetectTurnedTables(CTextPage* page, const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert,
                        std::vector<CLayout>& accepted) {
  int up = 0, down = 0;
  for (const CTextBoxItem* b : page->m_vecTextBoxes) {
    if (!b->m_pText) continue;
    if (b->m_iAngle == 90) ++up;
    if (b->m_iAngle == 270) ++down;
  }
  if (up + down < 2 || hori.empty() || vert.empty()) return;
  const CTurnedFrame frame{up >= down ? 90 : 270, PageWidth(page), PageHeight(page)};

  // The rules in the turned frame: a vertical rule of the page is a horizontal one there.
  std::vector<std::unique_ptr<CLineObject>> owned;
  std::list<CLineObject*> tH, tV;
  for (const std::list<CLineObject*>* list : {&hori, &vert})
    for (const CLineObject* l : *list) {
      if (l->m_bConsumed) continue;
      const CLayout r = frame.ToTurned(TL(l));
      std::unique_ptr<CLineObject> t(MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, r.siz.sy));
      t->m_tableLine.m_bHori = !l->m_tableLine.m_bHori;
      t->m_fWidth = l->m_fWidth;
      t->m_color = l->m_color;
      t->m_bStroked = l->m_bStroked;
      t->m_nDashStyle = l->m_nDashStyle;
      t->m_nNodeNum = l->m_nNodeNum;
      (t->m_tableLine.m_bHori ? tH : tV).push_back(t.get());
      owned.push_back(std::move(t));
    }
  tH.sort(CompareLinesByY);
  tV.sort(CompareLinesByX);

  // The turned text as the flows of a page of the turned frame.
  CTextPage turned;
  turned.m_layout = MakeRect(0, 0, PageHeight(page), PageWidth(page));
  turned.m_pfnGetWidthOfString = page->m_pfnGetWidthOfString;
  for (const CTextBoxItem* b : page->m_vecTextBoxes) {
    if (b->m_iAngle != 90 && b->m_iAngle != 270) continue;
    for (CTextLine* line : TurnedLines(b, frame)) {
      auto* block = new CTextLine(emBlock);
      auto* flow = new CTextLine(emFlow);
      block->m_lstChildren.push_back(line);
      flow->m_lstChildren.push_back(block);
      block->m_nSeqNum = flow->m_nSeqNum = line->m_nSeqNum;
      UpdateLineBounds(block);
      UpdateLineBounds(flow);
      turned.m_lstObjects.push_back(flow);
    }
  }
  turned.m_lstObjects.sort(CompareByTop);

  std::list<CGrid*> candidates;
  ClusterRulingLines(candidates, tH, tV, {});
  std::vector<CPathObject*> noFills;
  for (CGrid* grid : candidates) {
    const CLayout onPage = frame.FromTurned(grid->m_layout);
    CLogicTable* table = nullptr;
    if (!Overlaps(accepted, onPage)) {
      const CLayout area = grid->m_layout;
      const bool rowsOnly = !HasInnerColumnRule(*grid);
      table = AcceptCandidate(&turned, grid, false, false, true);
      // A turned table ruled only between its rows takes its columns from the text.
      if (!table && rowsOnly) table = AcceptWithTextColumns(&turned, grid, area, tH);
    }
    if (!table) {
      delete grid;
      continue;
    }
    grid->m_pLogicTable = table;
    table->m_bUpright = true;
    FillAcceptedTable(&turned, grid, tH, tV, noFills, nullptr);
    // The table stands where its rules are on the page.
    Translate(table, onPage.pos.x - grid->m_layout.pos.x, onPage.pos.y - grid->m_layout.pos.y);
    table->m_layout.pos = onPage.pos;
    // Upright, it may be wider than the page is: it stays on the page.
    KeepOnPage(table, PageWidth(page));
    grid->m_layout = onPage;
    page->m_vecTableGrids.push_back(grid);
    accepted.push_back(onPage);
    // The page's rules inside the table are drawn by it; its turned text boxes leave the page.
    CGrid cover;
    cover.m_layout = onPage;
    for (const std::list<CLineObject*>* list : {&hori, &vert})
      for (CLineObject* l : *list)
        if (IsRectInsideTol(onPage, TL(l), 4)) MarkLineCoverage(l, &cover);
    auto& boxes = page->m_vecTextBoxes;
    for (auto it = boxes.begin(); it != boxes.end();) {
      CTextBoxItem* b = *it;
      const auto* text = dynamic_cast<const CTextLine*>(b->m_pText);
      bool inside = (b->m_iAngle == 90 || b->m_iAngle == 270) && text && !text->m_lstWords.empty();
      for (const CTextBase* w : text ? text->m_lstWords : std::list<CTextBase*>{})
        inside = inside && IsRectInsideTol(onPage, w->m_layout, 2);
      if (!inside) {
        ++it;
        continue;
      }
      delete b->m_pText;
      delete b;
      it = boxes.erase(it);
    }
  }
}

// The words of the page's text objects.
void PageWords(CTextPage* page, std::vector<const CTextBase*>& words) {
  for (CTextBase* obj : page->m_lstObjects) CollectWords(obj, words);
}

// A user's table area drawn outside the table it covers: each side of the area moves onto its
// nearest ruling line inside the area (one along at least half of the side and not past its ends by
// more than 1.5 times the text height), however far in that line lies, when no text lies between
// the two. Rows and columns that only the area's border made (empty rings around the table) are then
// not written; text in a margin drawn on purpose keeps its side where it was. The sides are taken
// again from the rectangle found, so a side drawn far enough out that the rules along it were too
// short for the drawn side still comes in. The rectangle to use is returned.
CLayout SnapAreaToRules(const CLayout& area, const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert,
                        const std::vector<const CTextBase*>& words) {
  const float x0 = area.pos.x, y0 = area.pos.y, x1 = RightOf(area), y1 = BottomOf(area);
  std::vector<CLayout> inside;
  std::vector<float> heights;
  for (const CTextBase* w : words) {
    const CLayout& r = w->m_layout;
    const float cx = r.pos.x + 0.5f * r.siz.sx, cy = r.pos.y + 0.5f * r.siz.sy;
    if (r.siz.sy > 0 && cx > x0 && cx < x1 && cy > y0 && cy < y1) {
      inside.push_back(r);
      heights.push_back(r.siz.sy);
    }
  }
  float height = 10;
  if (!heights.empty()) {
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    height = heights[heights.size() / 2];
  }
  const float d = 1.5f * height;
  // Whether a word's centre lies in the strip between a and b across the axis.
  auto textBetween = [&](bool horizontal, float a, float b) {
    return std::any_of(inside.begin(), inside.end(), [&](const CLayout& r) {
      const float c = horizontal ? r.pos.y + 0.5f * r.siz.sy : r.pos.x + 0.5f * r.siz.sx;
      return c > std::min(a, b) && c < std::max(a, b);
    });
  };
  // The nearest rule inside the side at `edge` that runs along at least half of the side (from `lo`
  // to `hi`) and not past it by more than d, or the edge; the edge too when such a rule lies on it
  // or just outside it (the side stands on a rule of the page, whatever lies inside: the same
  // distance makes a rule the area's border when its lines are built).
  constexpr float kOnEdge = 4;
  auto nearest = [&](const std::list<CLineObject*>& lines, bool horizontal, float edge, float lo, float hi,
                     float inward) {
    float best = edge;
    for (const CLineObject* l : lines) {
      const CLayout& r = TL(l);
      const float at = horizontal ? r.pos.y + 0.5f * r.siz.sy : r.pos.x + 0.5f * r.siz.sx;
      const float from = horizontal ? r.pos.x : r.pos.y, to = horizontal ? RightOf(r) : BottomOf(r);
      const float in = (at - edge) * inward;
      if (in < -kOnEdge || from < lo - d || to > hi + d || to - from < 0.5f * (hi - lo)) continue;
      if (in <= 0) return edge;
      if (best == edge || std::fabs(at - edge) < std::fabs(best - edge)) best = at;
    }
    return best == edge || textBetween(horizontal, edge, best) ? edge : best;
  };
  CLayout r = area;
  for (int pass = 0; pass < 2; ++pass) {
    const float a0 = r.pos.x, b0 = r.pos.y, a1 = RightOf(r), b1 = BottomOf(r);
    const float top = nearest(hori, true, b0, a0, a1, 1), bottom = nearest(hori, true, b1, a0, a1, -1);
    const float left = nearest(vert, false, a0, b0, b1, 1), right = nearest(vert, false, a1, b0, b1, -1);
    if (!(right - left > 20 && bottom - top > 20)) break;
    const CLayout next = MakeRect(left, top, right - left, bottom - top);
    if (next.pos.x == r.pos.x && next.pos.y == r.pos.y && next.siz.sx == r.siz.sx && next.siz.sy == r.siz.sy) break;
    r = next;
  }
  return r;
}

// Cuts the grid's lines to the rectangle: lines outside it or on its edges go, the others are cut
// to it, and new borders stand on its edges.
void CutGridTo(CGrid* grid, const CLayout& r) {
  const float x0 = r.pos.x, y0 = r.pos.y, x1 = RightOf(r), y1 = BottomOf(r);
  auto cut = [](std::list<CLineObject*>& lines, bool horizontal, float lo, float hi, float from, float to) {
    for (auto it = lines.begin(); it != lines.end();) {
      CLayout& t = (*it)->m_tableLine.m_layout;
      const float at = horizontal ? t.pos.y : t.pos.x;
      const float a = std::max(from, horizontal ? t.pos.x : t.pos.y);
      const float b = std::min(to, horizontal ? RightOf(t) : BottomOf(t));
      if (at < lo + 4 || at > hi - 4 || b - a < 2) {
        delete *it;
        it = lines.erase(it);
        continue;
      }
      (horizontal ? t.pos.x : t.pos.y) = a;
      (horizontal ? t.siz.sx : t.siz.sy) = b - a;
      (*it)->m_layout = t;
      ++it;
    }
  };
  cut(grid->m_lstHoriLines, true, y0, y1, x0, x1);
  cut(grid->m_lstVertLines, false, x0, x1, y0, y1);
  grid->m_layout = r;
  grid->m_pTopLine = MakeGridLine(x0, y0, x1 - x0, 1);
  grid->m_pBottomLine = MakeGridLine(x0, y1, x1 - x0, 1);
  grid->m_pLeftLine = MakeGridLine(x0, y0, 1, y1 - y0);
  grid->m_pRightLine = MakeGridLine(x1, y0, 1, y1 - y0);
  grid->m_lstHoriLines.push_back(grid->m_pTopLine);
  grid->m_lstHoriLines.push_back(grid->m_pBottomLine);
  grid->m_lstVertLines.push_back(grid->m_pLeftLine);
  grid->m_lstVertLines.push_back(grid->m_pRightLine);
  grid->m_lstHoriLines.sort(CompareLinesByY);
  grid->m_lstVertLines.sort(CompareLinesByX);
}

// Candidate grids of tables whose columns are ruled in the header only and whose sides are open: a
// rule above the header and one under it of the same span, column rules between the two that end
// there and none at the sides, over a body closed by the next rule of that span below. The header's
// column rules continue down through the body (its rows are then read from the text, as in a table
// whose columns alone are ruled), but only where the body's text keeps to them: a word across one of
// them or across a side, or a body whose text stands in one column only, is no such table's.
// With twoTier, only headers of two tiers are taken, and no others: a heading over a group of columns
// (a year over its figures) stands over a rule between the two that spans the group, and the rules
// between the group's columns start on it. That rule's ends stand on the header's ends or on column
// rules running from the top; it divides the header's rows, and the group's column rules continue
// down from it through the body.
std::list<CGrid*> OpenHeaderCandidates(CTextPage* page, const std::list<CLineObject*>& hori,
                                       const std::list<CLineObject*>& vert, const std::vector<CLayout>& accepted,
                                       bool twoTier = false) {
  std::list<CGrid*> grids;
  constexpr float kTol = 4;
  auto sameSpan = [&](const CLayout& a, const CLayout& b) {
    return std::fabs(a.pos.x - b.pos.x) <= kTol && std::fabs(RightOf(a) - RightOf(b)) <= kTol;
  };
  std::vector<const CTextBase*> words;
  float below = -1;  // a body already taken ends here
  for (auto t = hori.begin(); t != hori.end(); ++t) {
    const CLayout top = TL(*t);
    if (top.pos.y <= below) continue;
    const float x0 = top.pos.x, x1 = RightOf(top);
    // The rule under the header: the nearest one of the same span below, within the header band.
    auto h = std::next(t);
    while (h != hori.end() && TL(*h).pos.y < top.pos.y + kHeaderBand &&
           !(TL(*h).pos.y > top.pos.y + kTol && sameSpan(TL(*h), top)))
      ++h;
    if (h == hori.end() || TL(*h).pos.y >= top.pos.y + kHeaderBand) continue;
    const CLayout head = TL(*h);
    // The rule under a group's heading that a column rule starting at y inside the header stands on.
    auto tierAt = [&](float x, float y) -> const CLineObject* {
      if (y <= top.pos.y + kTol || y >= head.pos.y - kTol) return nullptr;
      for (const CLineObject* l : hori) {
        const CLayout& r = TL(l);
        if (std::fabs(r.pos.y - y) <= kTol && r.pos.x <= x + kTol && RightOf(r) >= x - kTol &&
            r.pos.x >= x0 - kTol && RightOf(r) <= x1 + kTol)
          return l;
      }
      return nullptr;
    };
    // Column rules from one to the other (or from a group's rule down), none at the sides, none going
    // on into the body.
    std::vector<float> columns, starts;
    std::vector<const CLineObject*> tiers;
    bool open = true;
    for (const CLineObject* v : vert) {
      const CLayout& r = TL(v);
      if (r.pos.x < x0 - kTol || r.pos.x > x1 + kTol || BottomOf(r) < top.pos.y - kTol ||
          r.pos.y > head.pos.y + kTol)
        continue;
      const bool side = r.pos.x < x0 + kTol || r.pos.x > x1 - kTol;
      const bool ends = std::fabs(BottomOf(r) - head.pos.y) <= kTol;
      const CLineObject* tier = nullptr;
      if (twoTier && !side && ends && std::fabs(r.pos.y - top.pos.y) > kTol) {
        tier = tierAt(r.pos.x + 0.5f * r.siz.sx, r.pos.y);
        if (tier && std::find(tiers.begin(), tiers.end(), tier) == tiers.end()) tiers.push_back(tier);
      }
      const bool spans = ends && (tier || std::fabs(r.pos.y - top.pos.y) <= kTol);
      if (side || !spans) {
        open = false;
        break;
      }
      columns.push_back(r.pos.x + 0.5f * r.siz.sx);
      starts.push_back(tier ? TL(tier).pos.y : top.pos.y);
    }
    if (!open || columns.empty() || (twoTier && tiers.empty())) continue;
    // Each group's rule runs from a column rule from the top, or the header's end, to another.
    auto bounds = [&](float x) {
      if (std::fabs(x - x0) <= kTol || std::fabs(x - x1) <= kTol) return true;
      for (size_t i = 0; i < columns.size(); ++i)
        if (starts[i] == top.pos.y && std::fabs(columns[i] - x) <= kTol) return true;
      return false;
    };
    if (!std::all_of(tiers.begin(), tiers.end(),
                     [&](const CLineObject* l) { return bounds(TL(l).pos.x) && bounds(RightOf(TL(l))); }))
      continue;
    // The rule closing the body.
    auto b = std::next(h);
    while (b != hori.end() && !sameSpan(TL(*b), top)) ++b;
    if (b == hori.end()) continue;
    const CLayout bottom = TL(*b);
    const CLayout area = MakeRect(x0, top.pos.y, x1 - x0, BottomOf(bottom) - top.pos.y);
    if (Overlaps(accepted, area)) continue;
    // The body's text keeps to the columns and stands in two of them at least.
    if (words.empty()) PageWords(page, words);
    std::vector<float> edges{x0};
    edges.insert(edges.end(), columns.begin(), columns.end());
    edges.push_back(x1);
    std::vector<bool> used(edges.size() - 1, false);
    bool keeps = true, any = false;
    for (const CTextBase* w : words) {
      const CLayout& r = w->m_layout;
      const float cy = r.pos.y + 0.5f * r.siz.sy;
      if (cy <= head.pos.y || cy >= bottom.pos.y || RightOf(r) <= x0 || r.pos.x >= x1) continue;
      for (size_t i = 0; i + 1 < edges.size() && keeps; ++i) {
        if (r.pos.x < edges[i] - 1 && RightOf(r) > edges[i] + 1) keeps = false;
        if (r.pos.x >= edges[i] - 1 && RightOf(r) <= edges[i + 1] + 1) used[i] = any = true;
      }
      keeps = keeps && RightOf(r) <= x1 + 1;
      if (!keeps) break;
    }
    if (!keeps || !any || std::count(used.begin(), used.end(), true) < 2) continue;
    auto* grid = new CGrid;
    grid->m_layout = area;
    grid->m_pLeftLine = MakeGridLine(x0, area.pos.y, 1, area.siz.sy);
    grid->m_pRightLine = MakeGridLine(x1, area.pos.y, 1, area.siz.sy);
    grid->m_pTopLine = MakeGridLine(x0, area.pos.y, x1 - x0, 1);
    grid->m_pBottomLine = MakeGridLine(x0, BottomOf(area), x1 - x0, 1);
    grid->m_lstVertLines = {grid->m_pLeftLine, grid->m_pRightLine};
    grid->m_lstHoriLines = {grid->m_pTopLine, grid->m_pBottomLine,
                            MakeGridLine(head.pos.x, head.pos.y, head.siz.sx, head.siz.sy)};
    for (const CLineObject* l : tiers) {
      const CLayout& r = TL(l);
      const float a = std::max(x0, r.pos.x), b = std::min(x1, RightOf(r));
      grid->m_lstHoriLines.push_back(MakeGridLine(a, r.pos.y, b - a, r.siz.sy));
    }
    for (size_t i = 0; i < columns.size(); ++i)
      grid->m_lstVertLines.push_back(MakeGridLine(columns[i], starts[i], 1, BottomOf(area) - starts[i]));
    SortGridLines(grid);
    grids.push_back(grid);
    below = bottom.pos.y;
  }
  return grids;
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
  // The rules that shapes draw (fills, bars, outlines of filled boxes): headers above a ruled body
  // are found in them, and tables the ruling lines miss are looked for in them afterwards.
  CShapeRulings shapes;
  shapes.Collect(page->m_vecPaths, PageWidth(page), PageHeight(page));
  std::unique_ptr<CFillColorMap> fillMap;
  std::vector<CLayout> accepted;

  // Divides and tests one candidate; an accepted one grows over the header rows above it, is filled
  // and stays with the page.
  auto examine = [&](CGrid* grid, const std::list<CLineObject*>& realH, const std::list<CLineObject*>& realV,
                     const std::list<CLineObject*>& extraH, const std::list<CLineObject*>& extraV, bool fromShapes) {
    // Shapes also draw boxes and bands around text that is no table: a table found in them must have
    // a rule between every two of its columns.
    const CLayout area = grid->m_layout;
    const bool rowsOnly = !HasInnerColumnRule(*grid);
    CLogicTable* table = AcceptCandidate(page, grid, bBaseOnData, bMinimumDivide, fromShapes);
    // A flowchart or a plot is no table in any form.
    if (table && (IsDiagramOfBoxes(page, *grid, table, realH, realV) || IsPlotWithMarks(page, *grid, table))) {
      delete table;
      delete grid;
      return false;
    }
    // Rows told apart by filled bands or rules with nothing between the columns: the columns come
    // from the text, and the rows the rules give stay the table's rows (its header rows among them).
    // Shapes may rule a header's cells alone (a header in white cells above the bands).
    bool textColumns = false;
    if (table && !fromShapes && !bBaseOnData && !bMinimumDivide) {
      table = SplitBodyColumns(page, grid, table, realH);
      table = SplitUnruledColumns(page, grid, table, realH, realV);
      table = SplitRowsByText(page, grid, table);
    }
    if (!table && (fromShapes || rowsOnly)) {
      table = AcceptWithTextColumns(page, grid, area, realH);
      textColumns = table != nullptr;
    }
    if (!table) {
      delete grid;
      return false;
    }
    CGrid* grown = textColumns ? nullptr : GrowOverHeaderRows(page, grid, accepted, {&realH, &extraH}, {&realV, &extraV});
    if (grown) {
      CLogicTable* grownTable = AcceptCandidate(page, grown, bBaseOnData, bMinimumDivide);
      if (grownTable && grownTable->m_vecRowPos.size() > table->m_vecRowPos.size()) {
        std::swap(grid, grown);
        std::swap(table, grownTable);
      }
      delete grownTable;
      delete grown;
    }
    if (!textColumns && !fromShapes && !bBaseOnData && !bMinimumDivide) table = MergeGroupHeadings(page, grid, table);
    if (!fillMap) fillMap = BuildFillColorMap(fillRects, PageWidth(page), PageHeight(page));
    grid->m_pLogicTable = table;
    page->m_vecTableGrids.push_back(grid);
    FillAcceptedTable(page, grid, realH, realV, fillRects, fillMap.get());
    accepted.push_back(grid->m_layout);
    return true;
  };

  // Headers of two tiers ruled in the header only are looked for first: their rules alone cluster
  // into a grid of the header rows, which would be taken for the table and leave the body out.
  // Cluster candidates inside such a table are then passed over.
  auto examineTwoTier = [&](const std::list<CLineObject*>& realH, const std::list<CLineObject*>& realV,
                            const std::list<CLineObject*>& extraH, const std::list<CLineObject*>& extraV) {
    const size_t from = accepted.size();
    for (CGrid* grid : OpenHeaderCandidates(page, realH, realV, accepted, true))
      examine(grid, realH, realV, extraH, extraV, false);
    return std::vector<CLayout>(accepted.begin() + static_cast<long>(from), accepted.end());
  };
  if (!hori.empty() && !vert.empty()) {
    const std::vector<CLayout> twoTier = examineTwoTier(hori, vert, shapes.m_lstHori, shapes.m_lstVert);
    std::list<CGrid*> candidates;
    ClusterRulingLines(candidates, hori, vert, page->m_vecPaths);
    for (CGrid* grid : candidates) {
      if (Overlaps(twoTier, grid->m_layout)) {
        delete grid;
        continue;
      }
      examine(grid, hori, vert, shapes.m_lstHori, shapes.m_lstVert, false);
    }
    for (CGrid* grid : OpenHeaderCandidates(page, hori, vert, accepted))
      examine(grid, hori, vert, shapes.m_lstHori, shapes.m_lstVert, false);
  }
  if (shapes.AddsLines()) {
    // The second look: ruling lines and shape rules together, where no table was found yet.
    shapes.JoinRulingLines(hori, vert);
    if (!shapes.m_lstHori.empty() && !shapes.m_lstVert.empty()) {
      const std::list<CLineObject*> none;
      const size_t from = accepted.size();
      examineTwoTier(shapes.m_lstHori, shapes.m_lstVert, none, none);
      for (size_t i = from; i < accepted.size(); ++i) shapes.ConsumeBars(accepted[i]);
      std::list<CGrid*> candidates;
      ClusterRulingLines(candidates, shapes.m_lstHori, shapes.m_lstVert, page->m_vecPaths);
      for (CGrid* grid : candidates) {
        if (Overlaps(accepted, grid->m_layout)) {
          delete grid;
          continue;
        }
        if (examine(grid, shapes.m_lstHori, shapes.m_lstVert, none, none, true)) shapes.ConsumeBars(accepted.back());
      }
    }
  }

  // Tables turned on the page, read in the frame of their turned text.
  const bool joined = shapes.AddsLines();
  const size_t before = accepted.size();
  DetectTurnedTables(page, joined ? shapes.m_lstHori : hori, joined ? shapes.m_lstVert : vert, accepted);
  for (size_t i = before; i < accepted.size(); ++i) shapes.ConsumeBars(accepted[i]);
}

void BuildUserTables(CTextPage* page, std::vector<CPathObject*>& fillRects, const std::vector<CGrid*>& areas) {
  if (areas.empty()) return;
  std::list<CLineObject*> hori, vert;
  SplitRulingLines(page->m_vecPaths, hori, vert, PageWidth(page), PageHeight(page));
  std::vector<CGrid*> copies;
  for (const CGrid* area : areas) copies.push_back(new CGrid(*area));
  std::unique_ptr<CFillColorMap> fillMap = BuildFillColorMap(fillRects, PageWidth(page), PageHeight(page));
  for (CGrid* grid : copies) {
    // An area drawn a little outside the table's outer rules stands on them (the words as the
    // tables filled before this one left them).
    std::vector<const CTextBase*> words;
    PageWords(page, words);
    const CLayout snapped = SnapAreaToRules(grid->m_layout, hori, vert, words);
    const CLayout& drawn = grid->m_layout;
    if (snapped.pos.x != drawn.pos.x || snapped.pos.y != drawn.pos.y || snapped.siz.sx != drawn.siz.sx ||
        snapped.siz.sy != drawn.siz.sy)
      CutGridTo(grid, snapped);
    CLogicTable* table = BuildTableAsDrawn(grid);
    if (!table) {  // no table can be built without lines of both directions
      delete grid;
      continue;
    }
    table->m_bDataRows = grid->m_bDataRows;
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
    accepted = accepted &&
               !IsDiagramOfBoxes(page, *grid, table, page->m_lstHoriRulingLines, page->m_lstVertRulingLines) &&
               !IsPlotWithMarks(page, *grid, table);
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
  grid->m_bDataRows = bBaseOnData || bMinimumDivide;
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
