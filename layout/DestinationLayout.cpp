#include "layout/DestinationLayout.h"

#include <algorithm>
#include <vector>

#include "Common/BaseData/TableData.h"

#include "layout/EpubLayout.h"
#include "layout/EpubParagraphs.h"
#include "layout/FlowLayout.h"
#include "layout/Paragraphs.h"

namespace nsPDFData {

namespace {

void CollectTables(CTextBase* node, std::vector<CLogicTable*>& tables) {
  if (node == nullptr) return;
  if (node->m_type == emTable) {
    tables.push_back(static_cast<CLogicTable*>(node));
    return;
  }
  if (node->m_type == emFlow || node->m_type == emBlock || node->m_type == emParagraph)
    for (CTextBase* child : static_cast<CTextLine*>(node)->m_lstChildren) CollectTables(child, tables);
}

void CollectLines(CTextBase* node, std::vector<CTextLine*>& lines) {
  if (node == nullptr) return;
  if (node->m_type == emLine) {
    lines.push_back(static_cast<CTextLine*>(node));
  } else if (node->m_type == emBlock || node->m_type == emParagraph || node->m_type == emFlow) {
    for (CTextBase* child : static_cast<CTextLine*>(node)->m_lstChildren) CollectLines(child, lines);
  }
}

// The cell of a table whose grid holds the point, or null.
CLogicUnitCell* CellAt(CLogicTable* table, float x, float y) {
  const auto index = [](const std::vector<float>& pos, float v) {
    for (size_t i = 1; i < pos.size(); ++i)
      if (v >= pos[i - 1] && v < pos[i]) return static_cast<int>(i);
    return 0;
  };
  const int r = index(table->m_vecRowPos, y), c = index(table->m_vecColPos, x);
  if (r == 0 || c == 0) return nullptr;
  for (CLogicUnitCell* cell : table->m_vecLogicCells)
    if (cell != nullptr && cell->m_startUnitCell.m_iRowNum <= r && r <= cell->m_endUnitCell.m_iRowNum &&
        cell->m_startUnitCell.m_iColNum <= c && c <= cell->m_endUnitCell.m_iColNum)
      return cell;
  return nullptr;
}

// Turned text (a header written upward in its cell) stays in text boxes when the page's tables are
// found by their ruling lines, and a spreadsheet would write it after the table. Each turned word
// goes to the cell that holds the centre of its box instead, the words of one turned line staying
// one line of that cell; a text box goes only when every word of it finds a cell. A table read from
// turned text and set upright takes none: its cells no longer stand where the page's turned text
// lies (a note beside such a table would land in its figures).
void PlaceTurnedWordsInTableCells(CTextPage* page) {
  std::vector<CLogicTable*> tables;
  for (CTextBase* object : page->m_lstObjects) CollectTables(object, tables);
  tables.erase(std::remove_if(tables.begin(), tables.end(), [](const CLogicTable* t) { return t->m_bUpright; }),
               tables.end());
  if (tables.empty()) return;
  auto& boxes = page->m_vecTextBoxes;
  for (auto it = boxes.begin(); it != boxes.end();) {
    CTextBoxItem* box = *it;
    std::vector<CTextLine*> lines;
    if (box != nullptr && box->m_iAngle % 180 != 0) CollectLines(box->m_pText, lines);
    // Each word's cell, line by line; empty when a word has none.
    std::vector<std::vector<CLogicUnitCell*>> cells(lines.size());
    bool all = !lines.empty();
    for (size_t l = 0; l < lines.size() && all; ++l) {
      for (const CTextBase* word : lines[l]->m_lstWords) {
        const float x = word->m_layout.pos.x + word->m_layout.siz.sx / 2, y = word->m_layout.pos.y + word->m_layout.siz.sy / 2;
        CLogicUnitCell* cell = nullptr;
        for (CLogicTable* table : tables)
          if ((cell = CellAt(table, x, y)) != nullptr) break;
        all = all && cell != nullptr && word->m_type == emWord;
        cells[l].push_back(cell);
      }
    }
    if (!all) {
      ++it;
      continue;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
      size_t w = 0;
      CTextLine* target = nullptr;
      CLogicUnitCell* targetCell = nullptr;
      for (const CTextBase* word : lines[l]->m_lstWords) {
        CLogicUnitCell* cell = cells[l][w++];
        if (cell != targetCell || target == nullptr) {
          if (cell->m_pContent == nullptr || cell->m_pContent->m_type == emLine) {
            auto* block = new CTextLine(emBlock);
            if (cell->m_pContent != nullptr) block->m_lstChildren.push_back(cell->m_pContent);
            cell->m_pContent = block;
          }
          target = new CTextLine(emLine);
          target->m_layout = lines[l]->m_layout;
          static_cast<CTextLine*>(cell->m_pContent)->m_lstChildren.push_back(target);
          targetCell = cell;
        }
        target->m_lstWords.push_back(new CTextWord(*static_cast<const CTextWord*>(word)));
      }
    }
    delete box->m_pText;
    delete box;
    it = boxes.erase(it);
  }
}

}  // namespace

void RunLayoutStep(CTextPage* page, int destType, int wordOption) {
  switch (destType) {
    case emDestWord:
    case emDestDoc:
      if (wordOption == 1 || wordOption == 2) {
        LayoutPageFlows(page);
        MarkDrawnBullets(page);
        BuildParagraphs(page, true, false, false);
      }
      break;
    case emDestPowerPoint:
      LayoutPageFlowsEx(page, true);
      MarkDrawnBullets(page);
      BuildParagraphs(page, false, true, false);
      break;
    case emDestExcel:
      LayoutPageFlowsEx(page, false);
      PlaceTurnedWordsInTableCells(page);
      break;
    case emDestEpub:
      LayoutHtmlPageFlows(page);
      MarkDrawnBullets(page);
      BuildHtmlParagraphs(page);
      break;
    case emDestPages:
      LayoutPageFlows(page);
      MarkDrawnBullets(page);
      BuildParagraphs(page, false, false, true);
      break;
    case emDestNumbers:
    case emDestKeynote:
      LayoutPageFlows(page);
      break;
    default:
      break;
  }
}

}  // namespace nsPDFData
