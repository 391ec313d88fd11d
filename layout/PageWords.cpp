/*
 * Reads words, text and tables out of a page's node tree without changing it. One recursive walk
 * hands every line that holds words to a callback: a node's own line first, then its children,
 * then a table's cells, with the page's flows before its text boxes. The text functions differ in
 * what their callbacks do with a line. To check for losses, the word list has to be collected
 * before the page is restructured and compared with the page afterwards. Tables are gathered by a
 * separate recursion that also looks into the page's grids.
 */
#include "layout/PageWords.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "Common/BaseData/TableData.h"

namespace nsPDFData {

namespace {

// Whether a node holds a line of text, and one that reads right to left.
void FindLines(const CTextBase* node, bool& text, bool& rightToLeft) {
  const auto* container = dynamic_cast<const CTextLine*>(node);
  if (!container) return;
  if (!container->m_lstWords.empty()) {
    text = true;
    rightToLeft = rightToLeft || container->m_bRightToLeft;
  }
  for (const CTextBase* child : container->m_lstChildren) FindLines(child, text, rightToLeft);
}

// The cells of a table in reading order: row by row, each row from its first cell, which stands on
// the right in a table whose cells mostly read right to left.
std::vector<const CLogicUnitCell*> CellsInReadingOrder(const CLogicTable* table) {
  std::vector<const CLogicUnitCell*> cells;
  int rtl = 0, ltr = 0;
  for (const CLogicUnitCell* cell : table->m_vecLogicCells) {
    if (!cell) continue;
    cells.push_back(cell);
    bool text = false, rightToLeft = false;
    FindLines(cell->m_pContent, text, rightToLeft);
    // One right-to-left line is enough to count the whole cell as right to left; a cell without
    // text votes for neither side.
    rtl += rightToLeft;
    ltr += text && !rightToLeft;
  }
  // A tie keeps the stored order. With 3 cells against 2 the table is sorted, and a row starting
  // at columns 1, 2, 3 is read 3, 2, 1.
  if (rtl > ltr)
    std::stable_sort(cells.begin(), cells.end(), [](const CLogicUnitCell* a, const CLogicUnitCell* b) {
      if (a->m_startUnitCell.m_iRowNum != b->m_startUnitCell.m_iRowNum)
        return a->m_startUnitCell.m_iRowNum < b->m_startUnitCell.m_iRowNum;
      return a->m_startUnitCell.m_iColNum > b->m_startUnitCell.m_iColNum;
    });
  return cells;
}

// Calls lineText(text of one line's runs joined) for every line of the node, in walk order (a
// table's cells in reading order).
template <class F>
void WalkLines(const CTextBase* node, F&& lineText) {
  // Casting a null node gives null, so an empty cell or text box ends the walk here and callers
  // need not test for it.
  const auto* container = dynamic_cast<const CTextLine*>(node);
  if (!container) return;
  if (!container->m_lstWords.empty()) {
    std::wstring text;
    // The blank follows every run, the last one included; CollectPageWords relies on it to close a
    // line's last word.
    for (const CTextBase* w : container->m_lstWords)
      if (const auto* word = dynamic_cast<const CTextWord*>(w)) text += word->m_strText + L' ';
    lineText(text, container);
  }
  for (const CTextBase* child : container->m_lstChildren) WalkLines(child, lineText);
  if (const auto* table = dynamic_cast<const CLogicTable*>(node))
    for (const CLogicUnitCell* cell : CellsInReadingOrder(table)) WalkLines(cell->m_pContent, lineText);
}

template <class F>
void WalkPage(const CTextPage* page, F&& lineText) {
  for (const CTextBase* n : page->m_lstObjects) WalkLines(n, lineText);
  for (const CTextBoxItem* item : page->m_vecTextBoxes)
    if (item) WalkLines(item->m_pText, lineText);
}

// iswspace depends on the locale and may leave out the no-break space, so that and the ideographic
// space are tested by value.
bool IsSpace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) || c == 0x3000 || c == 0xA0; }

}  // namespace

std::wstring LineText(const CTextLine& line) {
  std::wstring text;
  for (const CTextBase* w : line.m_lstWords) {
    const auto* word = dynamic_cast<const CTextWord*>(w);
    if (!word) continue;
    text += word->m_strText;
    // Runs "ab", "c", "d" with counts 0, 2, -1 give "abc", two blanks, "d" and one blank.
    if (word->m_nSpaceCount != 0)
      text.append(word->m_nSpaceCount > 0 ? static_cast<size_t>(word->m_nSpaceCount) : 1, L' ');
  }
  return text;
}

std::vector<std::wstring> CollectPageWords(const CTextPage* page) {
  std::vector<std::wstring> words;
  WalkPage(page, [&](const std::wstring& text, const CTextLine*) {
    std::wstring current;
    for (wchar_t c : text) {
      // A word is stored when a blank follows it, and an empty one is skipped, so several blanks
      // in a row add nothing.
      if (IsSpace(c)) {
        if (!current.empty()) words.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
  });
  return words;
}

size_t CountPageWords(const CTextPage* page) { return CollectPageWords(page).size(); }

std::wstring CollectPageText(const CTextPage* page) {
  std::wstring all;
  WalkPage(page, [&](const std::wstring&, const CTextLine* line) { all += LineText(*line) + L'\n'; });
  return all;
}

std::wstring CollectNodeText(const CTextBase* node, std::wstring (*lineText)(const CTextLine&)) {
  std::wstring all;
  WalkLines(node, [&](const std::wstring&, const CTextLine* line) {
    const std::wstring text = lineText(*line);
    size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    // A line of nothing but blanks is dropped before the separator is added, so it leaves no
    // double blank; leading blanks of other lines stay.
    if (end == 0) return;
    if (!all.empty()) all += L' ';
    all.append(text, 0, end);
  });
  return all;
}

namespace {

void CollectTables(const CTextBase* node, std::vector<const CLogicTable*>& tables) {
  if (const auto* table = dynamic_cast<const CLogicTable*>(node)) {
    tables.push_back(table);
    for (const CLogicUnitCell* cell : table->m_vecLogicCells)
      if (cell) CollectTables(cell->m_pContent, tables);
    // A table's content is reached through its cells, so its child list is not searched as well.
    return;
  }
  if (const auto* container = dynamic_cast<const CTextLine*>(node))
    for (const CTextBase* child : container->m_lstChildren) CollectTables(child, tables);
}

}  // namespace

std::vector<const CLogicTable*> CollectPageTables(const CTextPage* page) {
  std::vector<const CLogicTable*> tables;
  if (page == nullptr) return tables;
  for (const CTextBase* n : page->m_lstObjects) CollectTables(n, tables);
  for (const CTextBoxItem* item : page->m_vecTextBoxes)
    if (item) CollectTables(item->m_pText, tables);
  // Tables that stay with their grids (an e-book's tables written as pictures).
  for (const CGrid* grid : page->m_vecTableGrids)
    if (grid && grid->m_pLogicTable) CollectTables(grid->m_pLogicTable, tables);
  return tables;
}

std::vector<std::wstring> FindLostWords(const std::vector<std::wstring>& before, const CTextPage* page) {
  std::wstring all;
  WalkPage(page, [&](const std::wstring&, const CTextLine* line) {
    for (const CTextBase* w : line->m_lstWords)
      if (const auto* word = dynamic_cast<const CTextWord*>(w)) all += word->m_strText;
    // The line break keeps a word from being found across two lines: "ab" ending one and "cd"
    // starting the next do not count as "abcd".
    all += L'\n';
  });
  std::vector<std::wstring> lost;
  // This is a substring search: "art" counts as kept while "party" remains, and a missing word is
  // reported once for each time it stands in the list.
  for (const std::wstring& w : before)
    if (all.find(w) == std::wstring::npos) lost.push_back(w);
  return lost;
}

}  // namespace nsPDFData
