#include "RtfLib/RTFConvert/RTFTable.h"

#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"

using nsPDFData::CColor;
using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

namespace {

std::string Twips(float points) { return std::to_string(PointToTwips(points)); }

bool Present(const CColor& c) { return c.m_dAlpha != 0; }

// The text lines below a node (a cell's block, its paragraphs and nested tables' cells).
size_t CountLines(const nsPDFData::CTextBase* node) {
  if (node == nullptr) return 0;
  if (node->m_type == nsPDFData::emLine) return 1;
  if (node->m_type == nsPDFData::emTable) {
    size_t n = 0;
    for (const CLogicUnitCell* cell : static_cast<const CLogicTable*>(node)->m_vecLogicCells)
      if (cell != nullptr) n += CountLines(cell->m_pContent);
    return n;
  }
  if (node->m_type == nsPDFData::emParagraph || node->m_type == nsPDFData::emBlock || node->m_type == nsPDFData::emFlow) {
    size_t n = 0;
    for (const nsPDFData::CTextBase* child : static_cast<const nsPDFData::CTextLine*>(node)->m_lstChildren)
      n += CountLines(child);
    return n;
  }
  return 0;
}

// How tall a word processor sets a line of single spacing, in font sizes (a little above the
// common fonts' ascent and descent).
constexpr float kLineHeightEm = 1.15f;
// How far (points) a cell's lines may overrun the cell's rows and still all show.
constexpr float kClipTolerance = 1.0f;

// The height (points) that a word processor gives the text below a node: each line its font
// size at the spacing of its paragraph (a multiple, or exactly the paragraph's spacing), and
// each paragraph its space before and after; nested tables' cells one after another.
float TextHeight(const nsPDFData::CTextBase* node, float multiple = 1, float exact = 0) {
  if (node == nullptr) return 0;
  if (node->m_type == nsPDFData::emLine) {
    float size = 0;
    for (const nsPDFData::CTextBase* w : static_cast<const nsPDFData::CTextLine*>(node)->m_lstWords)
      if (const auto* word = dynamic_cast<const nsPDFData::CTextWord*>(w)) size = std::max(size, word->m_fFontSize);
    return exact > 0 ? exact : size * kLineHeightEm * multiple;
  }
  if (node->m_type == nsPDFData::emTable) {
    float height = 0;
    for (const CLogicUnitCell* cell : static_cast<const CLogicTable*>(node)->m_vecLogicCells)
      if (cell != nullptr) height += TextHeight(cell->m_pContent);
    return height;
  }
  if (node->m_type != nsPDFData::emParagraph && node->m_type != nsPDFData::emBlock && node->m_type != nsPDFData::emFlow)
    return 0;
  const auto* container = static_cast<const nsPDFData::CTextLine*>(node);
  float height = 0;
  if (container->m_bSpaceLine) {
    // An empty paragraph of the default size (12 points) at its own spacing.
    const float spacing = container->m_fLineSpacing > 0 ? container->m_fLineSpacing : 12.0f;
    height = container->m_nLineSpacingRule == 2 ? spacing : kLineHeightEm * (container->m_nLineSpacingRule == 3 ? spacing : 12.0f);
    return std::isfinite(height) ? height + std::max(0.0f, container->m_fSpaceBefore) + std::max(0.0f, container->m_fSpaceAfter) : 0;
  }
  if (node->m_type == nsPDFData::emParagraph) {
    if (container->m_nLineSpacingRule == 3 && container->m_fLineSpacing > 0) multiple = container->m_fLineSpacing / 12.0f;
    if (container->m_nLineSpacingRule == 2 && container->m_fLineSpacing > 0) exact = container->m_fLineSpacing;
    height += std::max(0.0f, container->m_fSpaceBefore) + std::max(0.0f, container->m_fSpaceAfter);
  }
  for (const nsPDFData::CTextBase* child : container->m_lstChildren) height += TextHeight(child, multiple, exact);
  return std::isfinite(height) ? height : 0;
}

}  // namespace

bool RTFTable::BeginTable(const CLogicTable& table, bool inBox, float offset) {
  m_vecRowHeaders.clear();
  m_vecCellTexts.clear();
  m_iRows = m_iColumns = 0;
  m_direction = nsPDFData::WrittenDirection(table);
  if (table.m_vecRowPos.size() < 2 || table.m_vecColPos.size() < 2) return false;
  m_iRows = static_cast<int>(table.m_vecRowPos.size()) - 1;
  m_iColumns = static_cast<int>(table.m_vecColPos.size()) - 1;
  // Rows in which a cell starts that holds more than one line and whose lines, as a word
  // processor sets them, need more than the cell's rows: an exact height would clip lines away.
  // Every other row keeps its exact height, since a row that grows pushes the rest of the page
  // down (a table reaching the page's foot onto a new page). Lines that overrun their rows by less
  // than kClipTolerance still show (their last line's leading runs into the border).
  std::vector<bool> severalLines(static_cast<size_t>(m_iRows), false);
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    if (cell == nullptr) continue;
    const int r = cell->m_startUnitCell.m_iRowNum, last = cell->m_endUnitCell.m_iRowNum;
    if (r < 1 || r > m_iRows || last < r || last > m_iRows || CountLines(cell->m_pContent) < 2) continue;
    const float rows = table.m_vecRowPos[static_cast<size_t>(last)] - table.m_vecRowPos[static_cast<size_t>(r - 1)];
    if (TextHeight(cell->m_pContent) > rows + kClipTolerance) severalLines[static_cast<size_t>(r - 1)] = true;
  }
  for (int i = 0; i < m_iRows; ++i) {
    const float top = table.m_vecRowPos[static_cast<size_t>(i)] - offset;
    const float bottom = table.m_vecRowPos[static_cast<size_t>(i) + 1] - offset;
    m_vecRowHeaders.push_back(CreateRowHeader(i, inBox, bottom - top, table.m_layout.pos.x - offset,
                                              severalLines[static_cast<size_t>(i)], m_direction));
  }
  m_vecCellTexts.assign(static_cast<size_t>(m_iRows) * static_cast<size_t>(m_iColumns), std::string());
  return true;
}

bool RTFTable::AddCell(const CLogicUnitCell& cell, const std::vector<float>& colPos, const std::string& text,
                       float xOffset, const RTFCellColors& colors) {
  const int r1 = cell.m_startUnitCell.m_iRowNum, c1 = cell.m_startUnitCell.m_iColNum;
  const int r2 = cell.m_endUnitCell.m_iRowNum, c2 = cell.m_endUnitCell.m_iColNum;
  if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > m_iRows || c2 > m_iColumns ||
      static_cast<size_t>(c2) >= colPos.size())
    return false;
  // A right-to-left row's cells come from the right: the cell is written in the place of its
  // rightmost column, and ends as far right of the table's left edge as its own left edge stands
  // left of the table's right edge.
  const bool rightToLeft = m_direction == nsPDFData::ETableDirection::RightToLeft;
  const int place = rightToLeft ? m_iColumns + 1 - c2 : c1;
  const float right = (rightToLeft ? colPos.front() + colPos[static_cast<size_t>(m_iColumns)] -
                                            colPos[static_cast<size_t>(c1 - 1)]
                                      : colPos[static_cast<size_t>(c2)]) -
                      xOffset;
  for (int r = r1; r <= r2; ++r) {
    const size_t slot = static_cast<size_t>(r - 1) * static_cast<size_t>(m_iColumns) + static_cast<size_t>(place - 1);
    m_vecCellTexts[slot] += CreateCell(cell, r == r1 ? text : std::string(), right, r2 > r1, r == r1, colors);
  }
  return true;
}

std::string RTFTable::EndTable(int columns) {
  std::string text;
  if (columns > m_iColumns) columns = m_iColumns;
  for (size_t r = 0; r < m_vecRowHeaders.size(); ++r) {
    text += m_vecRowHeaders[r];
    for (int c = 0; c < columns; ++c) text += m_vecCellTexts[r * static_cast<size_t>(m_iColumns) + static_cast<size_t>(c)];
    text += "\\row";
  }
  m_vecRowHeaders.clear();
  return text;
}

std::string RTFTable::CreateRowHeader(int rowIndex, bool inBox, float height, float left, bool atLeast,
                                      nsPDFData::ETableDirection direction) {
  std::string text = "\n\\trowd\\irow" + std::to_string(rowIndex) + "\\trgaph0\\trrh" + (atLeast ? "" : "-") +
                     Twips(std::fabs(height)) + "\\trql";
  if (!inBox) text += "\\trleft" + Twips(left);
  if (direction == nsPDFData::ETableDirection::RightToLeft) text += "\\rtlrow";
  if (direction == nsPDFData::ETableDirection::LeftToRight) text += "\\ltrrow";
  return text;
}

std::string RTFTable::CreateVerticalMerge(bool merged, bool first) {
  if (!merged) return std::string();
  return first ? "\n\\clvmgf" : "\n\\clvmrg";
}

std::string RTFTable::CreateCellBorders(const CLogicUnitCell& cell, const RTFCellColors& colors) {
  struct Side {
    const char* word;
    const CColor& colour;
    float width;
    int number;
    bool lineFeed;
  };
  const Side sides[] = {
      {"\\clbrdrl", cell.m_leftBorderColor, cell.m_fLeftBorderWidth, colors.left, true},
      {"\\clbrdrt", cell.m_topBorderColor, cell.m_fTopBorderWidth, colors.top, true},
      {"\\clbrdrr", cell.m_rightBorderColor, cell.m_fRightBorderWidth, colors.right, true},
      {"\\clbrdrb", cell.m_bottomBorderColor, cell.m_fBottomBorderWidth, colors.bottom, false},
  };
  std::string text = "\n\\clvertalt";
  for (const Side& s : sides) {
    if (!Present(s.colour)) continue;
    text += std::string(s.word) + "\\brdrs\\brdrcf" + std::to_string(s.number) + "\\brdrw" + Twips(s.width);
    if (s.lineFeed) text += "\n";
  }
  return text;
}

std::string RTFTable::CreateCellShading(int fillColor) { return "\n\\clcbpat" + std::to_string(fillColor); }

std::string RTFTable::CreateCellEnd(float right, const std::string& text) {
  return "\n\\cltxlrtb\\cellx" + Twips(right) + " " + text + "\\cell";
}

std::string RTFTable::CreateCell(const CLogicUnitCell& cell, const std::string& text, float right, bool merged,
                                 bool first, const RTFCellColors& colors) {
  std::string out = CreateVerticalMerge(merged, first) + CreateCellBorders(cell, colors);
  if (Present(cell.m_fillColor)) out += CreateCellShading(colors.fill);
  return out + CreateCellEnd(right, text);
}
