/*
 * Turns the placed text of a page into tables of rows and columns. BuildPageTables drives the
 * work: CollectPageCells walks the page and cuts its lines into cells, BuildTable numbers rows and
 * then columns and fills the grid, and MergeTables stacks two results when a region holds both
 * level and turned text. The sort cells carry the state between these passes: row or column 0
 * means not yet placed, and a flag switches the sort key. Line pieces, frame copies and tables are
 * registered in the configuration record, because shown cells keep plain pointers to their lines.
 */
#include "xlsx/TableGrouping.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "Common/TextHelper.h"
#include "layout/RectHelper.h"
#include "xlsx/XlsxCommon.h"
#include "xlsx/XlsxGenerator.h"

using namespace nsPDFData;

namespace {

// Distance between the row positions of a stacked table. MergeTables spaces rows evenly by it
// instead of carrying over the source positions.
constexpr float kMergedRowStep = 8.38f;

float Left(const CSortCell& c) { return c.m_pLine->m_layout.pos.x; }
float Top(const CSortCell& c) { return c.m_pLine->m_layout.pos.y; }
float Width(const CSortCell& c) { return c.m_pLine->m_layout.siz.sx; }
float Height(const CSortCell& c) { return c.m_pLine->m_layout.siz.sy; }
float Right(const CSortCell& c) { return c.m_pLine->m_layout.pos.x + c.m_pLine->m_layout.siz.sx; }
float Bottom(const CSortCell& c) { return c.m_pLine->m_layout.pos.y + c.m_pLine->m_layout.siz.sy; }

// A sort key that is never NaN, so that the order stays a strict weak order.
float Key(float v) { return std::isnan(v) ? FLT_MAX : v; }

// Relies on the enum order: all types from emLine to emFlow count as text nodes. Callers test this
// before they cast a node to CTextLine, and null fails the test.
bool IsTextNode(const CTextBase* node) {
  return node != nullptr && node->m_type >= emLine && node->m_type <= emFlow;
}

}  // namespace

// The flag of `a` alone picks the key, so all cells of a list must carry the same flag while it is
// sorted; a mixed list would have no consistent order. A NaN edge sorts last.
bool CompareSortCells(const CSortCell& a, const CSortCell& b) {
  if (a.m_bSortByRight != 0) return Key(Right(a)) < Key(Right(b));
  return Key(Bottom(a)) < Key(Bottom(b));
}

// The shared area is divided by the cell's own area, so a small cell inside a large region passes.
// A cell 100 wide with 70 inside and its full height covered gives 0.7 and is kept; with 50 inside
// it gives 0.5 and is dropped. A cell without width or height has no positive overlap and leaves
// before the division.
bool IsCellInRegion(const CLayout& cell, const CLayout& region) {
  if (TruncateToInt(region.siz.sx) == 0 || TruncateToInt(region.siz.sy) == 0) return false;
  const float ox = std::min(cell.pos.x + cell.siz.sx, region.pos.x + region.siz.sx) - std::max(cell.pos.x, region.pos.x);
  const float oy = std::min(cell.pos.y + cell.siz.sy, region.pos.y + region.siz.sy) - std::max(cell.pos.y, region.pos.y);
  if (!(ox > 0) || !(oy > 0)) return false;
  return (ox * oy) / (cell.siz.sx * cell.siz.sy) > 0.6f;
}

void SplitLineIntoCells(CTextLine* node, const std::vector<CPageRegion>& regions,
                        std::vector<std::vector<CSortCell>>& cellLists, bool vertical) {
  const std::vector<const CTextWord*> words = XlsxLineWords(*node);
  const std::vector<std::vector<size_t>> cells = XlsxLineCells(words, vertical);

  // A line that is not cut goes on as the node itself; new pieces are made from two cells up.
  std::vector<CTextLine*> pieces;
  if (cells.size() < 2) {
    pieces.push_back(node);
  } else {
    XlsxGeneratorConfig& config = GetXlsxGeneratorConfig();
    for (const std::vector<size_t>& cell : cells) {
      auto* piece = new CTextLine(emLine);
      config.m_vecLinePieces.push_back(piece);
      // The piece shares the line's words (it does not own them).
      for (size_t i : cell) piece->m_lstWords.push_back(const_cast<CTextWord*>(words[i]));
      // A piece reaches over all its words: in right-to-left text the first word read stands
      // rightmost.
      const CLayout box = XlsxWordsBox(words, cell);
      // Only the extent along the reading direction is replaced. Across it, a piece keeps the
      // whole line's position and size, so the pieces of a level line share top and bottom and can
      // meet in one row.
      piece->m_layout = node->m_layout;
      if (vertical) {
        piece->m_layout.pos.y = box.pos.y;
        piece->m_layout.siz.sy = box.siz.sy;
      } else {
        piece->m_layout.pos.x = box.pos.x;
        piece->m_layout.siz.sx = box.siz.sx;
      }
      piece->m_bRightToLeft = node->m_bRightToLeft;
      pieces.push_back(piece);
    }
  }

  // The search does not stop at the first match: a piece goes into the list of each region that
  // holds enough of it, and into none when it lies mostly outside them all.
  for (CTextLine* piece : pieces) {
    CSortCell cell;
    cell.m_pLine = piece;
    for (size_t r = 0; r < regions.size() && r < cellLists.size(); ++r)
      if (IsCellInRegion(piece->m_layout, regions[r].m_layout)) cellLists[r].push_back(cell);
  }
}

namespace {

// Every line below a node, each cut into its cells; a node with words of its own is a line.
void SplitNodeLines(CTextLine* node, const std::vector<CPageRegion>& regions, std::vector<std::vector<CSortCell>>& cellLists,
                    bool vertical) {
  // A node with words is not searched for child lines. One with neither words nor children is
  // passed on as well, as a line without words.
  if (!node->m_lstWords.empty() || node->m_lstChildren.empty()) {
    SplitLineIntoCells(node, regions, cellLists, vertical);
    return;
  }
  for (CTextBase* child : node->m_lstChildren)
    if (IsTextNode(child)) SplitNodeLines(static_cast<CTextLine*>(child), regions, cellLists, vertical);
}

// Counts the words of the node and of all text nodes below it; null or other nodes count as 0.
size_t CountWords(const CTextBase* node) {
  if (!IsTextNode(node)) return 0;
  const auto* line = static_cast<const CTextLine*>(node);
  size_t n = 0;
  for (const CTextBase* w : line->m_lstWords) n += w != nullptr && w->m_type == emWord ? 1 : 0;
  for (const CTextBase* child : line->m_lstChildren) n += CountWords(child);
  return n;
}

// The angle the page reads in: 90 or 270 when more than half of its words are turned that way (a
// table set upward or downward on the page, or a page turned by its /Rotate), else 0.
int ReadingAngle(const CTextPage& page) {
  // Flow text and boxes at any angle other than 90 or 270 count as level. The majority must be
  // strict: of 10 words, 6 turned upward give 12 > 10 and the angle 90, while 5 give 10 > 10,
  // which fails. A page without words yields 0.
  size_t level = 0, up = 0, down = 0;
  for (const CTextBase* object : page.m_lstObjects) level += CountWords(object);
  for (const CTextBoxItem* box : page.m_vecTextBoxes) {
    if (box == nullptr) continue;
    const size_t n = CountWords(box->m_pText);
    (box->m_iAngle == 90 ? up : box->m_iAngle == 270 ? down : level) += n;
  }
  const size_t all = level + up + down;
  if (2 * up > all) return 90;
  if (2 * down > all) return 270;
  return 0;
}

// A copy of a text node and everything under it, placed in the frame of turned text: its words
// are copies too, and the copy owns them.
CTextLine* CopyIntoFrame(const CTextLine& node, const CTurnedFrame& frame) {
  // The source tree stays untouched, since the same page objects remain in use in the page's own
  // frame. Word and character rectangles must be turned along with the node, or gaps and cell
  // boxes would be measured in two different frames.
  auto* copy = new CTextLine(node.m_type);
  copy->m_layout = frame.ToTurned(node.m_layout);
  copy->m_nSeqNum = node.m_nSeqNum;
  for (const CTextBase* w : node.m_lstWords) {
    if (w == nullptr || w->m_type != emWord) continue;
    auto* word = new CTextWord(*static_cast<const CTextWord*>(w));
    word->m_layout = frame.ToTurned(word->m_layout);
    for (CLayout& c : word->m_vecCharRects) c = frame.ToTurned(c);
    copy->m_lstWords.push_back(word);
  }
  for (const CTextBase* child : node.m_lstChildren)
    if (IsTextNode(child)) copy->m_lstChildren.push_back(CopyIntoFrame(*static_cast<const CTextLine*>(child), frame));
  return copy;
}

}  // namespace

void CollectPageCells(CTextPage* page, const std::vector<CPageRegion>& regions,
                      std::vector<std::vector<CSortCell>>& cellLists, std::vector<std::vector<CSortCell>>& turnedLists) {
  // Flow text is taken from the third level down: object, block, then the lines or paragraphs
  // below the block.
  for (CTextBase* object : page->m_lstObjects) {
    if (!IsTextNode(object)) continue;
    for (CTextBase* block : static_cast<CTextLine*>(object)->m_lstChildren) {
      if (!IsTextNode(block)) continue;
      for (CTextBase* child : static_cast<CTextLine*>(block)->m_lstChildren)
        if (IsTextNode(child)) SplitNodeLines(static_cast<CTextLine*>(child), regions, cellLists, false);
    }
  }
  // The regions are turned with the same frame as the copied text, because IsCellInRegion compares
  // plain coordinates and both sides must lie in one frame.
  const CTurnedFrame frame{ReadingAngle(*page), page->m_layout.siz.sx, page->m_layout.siz.sy};
  std::vector<CPageRegion> turnedRegions = regions;
  if (frame.angle != 0)
    for (CPageRegion& r : turnedRegions) r.m_layout = frame.ToTurned(r.m_layout);
  turnedLists.assign(regions.size(), {});
  for (CTextBoxItem* box : page->m_vecTextBoxes) {
    if (box == nullptr || !IsTextNode(box->m_pText)) continue;
    auto* text = static_cast<CTextLine*>(box->m_pText);
    if (frame.angle != 0 && box->m_iAngle == frame.angle) {
      // Text of the page's reading angle, copied into its frame, where its lines read across.
      CTextLine* copy = CopyIntoFrame(*text, frame);
      GetXlsxGeneratorConfig().m_vecFrameCopies.push_back(copy);
      SplitNodeLines(copy, turnedRegions, turnedLists, false);
    } else if (box->m_iAngle % 180 != 0) {
      // Turned text keeps a cell per piece of each line; a text box of level text is one cell.
      SplitNodeLines(text, regions, cellLists, true);
    } else {
      SplitLineIntoCells(text, regions, cellLists);
    }
  }
}

void BuildPageTables(CTextPage* page, const std::vector<CPageRegion>& regions, std::vector<CTable*>& tables) {
  std::vector<std::vector<CSortCell>> cellLists(regions.size()), turnedLists(regions.size());
  if (page != nullptr) CollectPageCells(page, regions, cellLists, turnedLists);
  XlsxGeneratorConfig& config = GetXlsxGeneratorConfig();
  // The table is registered before it is filled, so the configuration record holds it from the
  // start.
  auto build = [&](std::vector<CSortCell>& cells) {
    auto* table = new CTable();
    config.m_vecTables.push_back(table);
    BuildTable(cells, *table);
    return table;
  };
  // Each region yields exactly one table, even an empty one: the level table when no turned text
  // was found, the turned one when the level table has no cells, and otherwise a merged third. The
  // two sources stay registered beside it.
  for (size_t r = 0; r < regions.size(); ++r) {
    CTable* level = build(cellLists[r]);
    if (turnedLists[r].empty()) {
      tables.push_back(level);
      continue;
    }
    // The text read in the turned frame makes a table of its own, under the page's other text.
    CTable* turned = build(turnedLists[r]);
    if (level->m_vecShowCells.empty()) {
      tables.push_back(turned);
      continue;
    }
    auto* both = new CTable();
    config.m_vecTables.push_back(both);
    MergeTables({level, turned}, *both);
    tables.push_back(both);
  }
}

bool OverlapsRowCells(const std::vector<const CSortCell*>& rowCells, const CSortCell& candidate) {
  for (const CSortCell* k : rowCells) {
    const float overlap = std::min(Right(*k), Right(candidate)) - std::max(Left(*k), Left(candidate));
    if (static_cast<double>(overlap) >= 0.3 * static_cast<double>(std::min(Width(*k), Width(candidate)))) return true;
  }
  return false;
}

void BuildTable(std::vector<CSortCell>& cells, CTable& table) {
  const size_t n = cells.size();
  if (n == 0) return;
  std::sort(cells.begin(), cells.end(), CompareSortCells);

  // Rows: each row is opened by the lowest-ending cell without a row; later cells that reach far
  // enough above its bottom and do not overlap the row's cells horizontally join it.
  int64_t rows = 0;
  // The sort flag is set before the skip, so that cells already placed get it too and the second
  // sort sees one key for all. Row positions start with the top of the first opener, followed by
  // the bottom of each opener, which makes one more position than rows.
  for (size_t i = 0; i < n; ++i) {
    cells[i].m_bSortByRight = 1;
    if (cells[i].m_nRow != 0) continue;
    if (table.m_vecRowPos.empty()) table.m_vecRowPos.push_back(Top(cells[i]));
    table.m_vecRowPos.push_back(Bottom(cells[i]));
    cells[i].m_nRow = ++rows;
    std::vector<const CSortCell*> members{&cells[i]};
    for (size_t j = i + 1; j < n; ++j) {
      if (cells[j].m_nRow != 0) continue;
      // Reach is measured against the opener, overlap against all members so far. An opener from
      // 100 to 110 has a limit of 1: a cell starting at 108 reaches 2 and may join, one starting
      // at 109.5 reaches 0.5 and waits for a later row.
      const float reach = Bottom(cells[i]) - Top(cells[j]);
      if (static_cast<double>(reach) > 0.1 * static_cast<double>(Height(cells[i])) && !OverlapsRowCells(members, cells[j])) {
        cells[j].m_nRow = rows;
        cells[i].m_bAloneInRow = 0;
        cells[j].m_bAloneInRow = 0;
        members.push_back(&cells[j]);
      }
    }
  }

  // All flags are now set, so this orders by right edge. It moves the cells, which is why the
  // member pointers of the row pass must not outlive it.
  std::sort(cells.begin(), cells.end(), CompareSortCells);

  // Columns: each column is opened by the leftmost-ending cell without a column; cells that start
  // left of the column's right edge join it, one per row. A cell alone in its row never widens it.
  int64_t columns = 0;
  for (size_t i = 0; i < n; ++i) {
    if (cells[i].m_nCol != 0) continue;
    // `right` may grow while cells join, but the position recorded for the column is the opener's
    // own right edge.
    float right = Right(cells[i]);
    if (table.m_vecColPos.empty()) table.m_vecColPos.push_back(Left(cells[i]));
    table.m_vecColPos.push_back(right);
    const int64_t c = ++columns;
    cells[i].m_nCol = c;
    std::set<int64_t> memberRows{cells[i].m_nRow};
    auto admit = [&](size_t k) {
      CSortCell& cell = cells[k];
      if (cell.m_nCol != 0 || !(Left(cell) < right) || memberRows.count(cell.m_nRow) != 0) return false;
      cell.m_nCol = c;
      if (Right(cell) > right && cell.m_bAloneInRow == 0) right = Right(cell);
      memberRows.insert(cell.m_nRow);
      return true;
    };
    // An admitted cell may have moved the right edge, so the cells after the opener are tried
    // again. With an edge at 50, a cell from 40 to 90 that shares its row moves it to 90, and a
    // cell starting at 60 that was passed over before can now join.
    for (size_t j = i + 1; j < n; ++j)
      if (admit(j))
        for (size_t k = i + 1; k < n; ++k) admit(k);
  }

  for (int64_t r = 0; r < rows; ++r) {
    std::vector<CExcelCell*> slots;
    for (int64_t c = 0; c < columns; ++c) slots.push_back(new CExcelCell());
    table.m_vecGridRows.push_back(std::move(slots));
  }
  // The index stored in a slot is the shown cell's place counted from 1. A column takes one cell
  // per row, so no two cells claim the same slot. Start and end are equal: a cell covers a single
  // slot here.
  for (size_t p = 0; p < n; ++p) {
    auto* show = new CShowCell();
    show->m_pLine = cells[p].m_pLine;
    show->m_startCell.m_nRow = show->m_endCell.m_nRow = cells[p].m_nRow;
    show->m_startCell.m_nCol = show->m_endCell.m_nCol = cells[p].m_nCol;
    table.m_vecShowCells.push_back(show);
    table.m_vecGridRows[static_cast<size_t>(cells[p].m_nRow - 1)][static_cast<size_t>(cells[p].m_nCol - 1)]
        ->m_nShowCellIndex = static_cast<int64_t>(p + 1);
  }
}

void MergeTables(const std::vector<CTable*>& tables, CTable& merged) {
  bool anyCell = false;
  size_t positions = 0;
  for (const CTable* t : tables) {
    if (t == nullptr) continue;
    if (!t->m_vecShowCells.empty()) anyCell = true;
    positions = std::max(positions, t->m_vecColPos.size());
  }
  if (!anyCell || positions < 2) return;

  // Columns are matched by number, not by place on the page, and each takes its greatest width
  // among the tables. Widths 50, 30 and 40, 80 give the positions 0, 50, 130.
  merged.m_vecColPos.push_back(0);
  for (size_t k = 1; k < positions; ++k) {
    float widest = 0;
    for (const CTable* t : tables)
      if (t != nullptr && t->m_vecColPos.size() > k) widest = std::max(widest, t->m_vecColPos[k] - t->m_vecColPos[k - 1]);
    merged.m_vecColPos.push_back(merged.m_vecColPos.back() + widest);
  }
  const size_t slotsPerRow = positions - 1;

  int64_t rowOffset = 0;
  int64_t cellOffset = 0;
  for (size_t ti = 0; ti < tables.size(); ++ti) {
    const CTable* t = tables[ti];
    if (t == nullptr) continue;
    // Rows shift by the grid rows already stacked, separator included: after a table of 3 rows and
    // its separator, row 1 becomes row 5. Column numbers stay, as all tables start at the first
    // column.
    for (const CShowCell* cell : t->m_vecShowCells) {
      auto* copy = new CShowCell(*cell);
      copy->m_startCell.m_nRow += rowOffset;
      copy->m_endCell.m_nRow += rowOffset;
      merged.m_vecShowCells.push_back(copy);
    }
    for (size_t r = 0; r < t->m_vecGridRows.size(); ++r) {
      if (ti == 0 && r == 0)
        merged.m_vecRowPos.push_back(0);
      else if (!merged.m_vecRowPos.empty())
        merged.m_vecRowPos.push_back(static_cast<float>(static_cast<double>(merged.m_vecRowPos.back()) + kMergedRowStep));
      std::vector<CExcelCell*> row;
      for (size_t s = 0; s < slotsPerRow; ++s) {
        // -2 marks filler beyond the table's own columns, while -1 stays an empty slot of the
        // table; the sheet writer gives the two different styles. Other indexes move past the
        // shown cells already copied: after 7 cells, index 2 becomes 9.
        auto* slot = new CExcelCell();
        slot->m_nShowCellIndex = -2;
        if (s < t->m_vecGridRows[r].size()) {
          const CExcelCell* source = t->m_vecGridRows[r][s];
          slot->m_nShowCellIndex = source->m_nShowCellIndex == -1 ? -1 : source->m_nShowCellIndex + cellOffset;
          slot->m_bHidden = source->m_bHidden;
        }
        row.push_back(slot);
      }
      merged.m_vecGridRows.push_back(std::move(row));
    }
    if (ti + 1 < tables.size() && !merged.m_vecRowPos.empty()) {
      merged.m_vecRowPos.push_back(static_cast<float>(static_cast<double>(merged.m_vecRowPos.back()) + kMergedRowStep));
      std::vector<CExcelCell*> row;
      for (size_t s = 0; s < slotsPerRow; ++s) {
        auto* slot = new CExcelCell();
        slot->m_nShowCellIndex = -2;
        row.push_back(slot);
      }
      merged.m_vecGridRows.push_back(std::move(row));
    }
    // Taken after the separator row is added, so that the next table starts below it.
    rowOffset = static_cast<int64_t>(merged.m_vecGridRows.size());
    cellOffset = static_cast<int64_t>(merged.m_vecShowCells.size());
  }
}
