/*
 * Builds a WordprocessingML table as text from cells placed one at a time on a 1-based grid.
 * Placing a cell cuts it to the grid, refuses it if a slot is already taken, and stores finished
 * w:tc text beside a map of covered slots; the first accepted cell also writes the w:tr shells of
 * all rows. The table text is then assembled from these stores, with blank cells in the uncovered
 * slots. The direction has to be set before the first cell, because it decides the slot a cell is
 * stored in.
 */
#include "DocxLib/DocxGenerate/TableWriter.h"

#include <algorithm>

#include "Common/TextHelper.h"
#include "DocxLib/DocxGenerate/DocxText.h"

using nsPDFData::CColor;
using nsPDFData::CLogicUnitCell;

namespace {

// Twips of a length that WordprocessingML only takes as 0 or more (widths and heights).
int LengthTwips(float points) { return std::max(0, PointToTwips(points)); }

}  // namespace

// Negative counts become 0 first, since one converted to size_t would ask for a huge vector. A 3
// by 4 grid gets 3 row texts and 12 slots.
CDocxTableWriter::CDocxTableWriter(int rows, int columns)
    : m_pHelper(std::make_unique<COoxmlHelper>()), m_nRows(std::max(0, rows)), m_nColumns(std::max(0, columns)) {
  m_vecRows.resize(static_cast<size_t>(m_nRows));
  const size_t slots = static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns);
  m_vecCells.resize(slots);
  m_vecCovered.resize(slots, false);
}

CDocxTableWriter::~CDocxTableWriter() = default;

float CDocxTableWriter::columnWidth(const std::vector<float>& colPos, size_t written) const {
  const size_t k = rightToLeft() ? colPos.size() - 2 - written : written;
  return colPos[k + 1] - colPos[k];
}

std::wstring CDocxTableWriter::emptyParagraph() const {
  std::wstring paragraph = m_pHelper->MakeElement(L"w:p");
  return m_pHelper->InsertBefore(paragraph, m_pHelper->MakeEmptyElement(L"w:pPr"), L"</");
}

std::wstring CDocxTableWriter::writeRowProperties(float height) const {
  std::wstring rowHeight = m_pHelper->MakeEmptyElement(L"w:trHeight");
  m_pHelper->InsertBefore(rowHeight,
                          L" " + m_pHelper->MakeIntAttribute(L"w:val", LengthTwips(height)) + L" " +
                              m_pHelper->MakeAttribute(L"w:hRule", L"exact"),
                          L"/");
  std::wstring properties = m_pHelper->MakeElement(L"w:trPr");
  return m_pHelper->InsertBefore(properties, rowHeight, L"</");
}

void CDocxTableWriter::writeRow(const std::vector<float>& rowPos, int index) {
  if (index < 0 || index >= m_nRows || static_cast<size_t>(index) + 1 >= rowPos.size()) return;
  std::wstring row = m_pHelper->MakeElement(L"w:tr");
  const size_t i = static_cast<size_t>(index);
  m_vecRows[i] = m_pHelper->InsertBefore(row, writeRowProperties(rowPos[i + 1] - rowPos[i]), L"</");
}

std::wstring CDocxTableWriter::writeGridSpan(int columns) const {
  std::wstring span = m_pHelper->MakeEmptyElement(L"w:gridSpan");
  return m_pHelper->InsertBefore(span, m_pHelper->MakeIntAttribute(L"w:val", columns), L"/");
}

// A w:vMerge without a value continues the merge begun in the row above, so only the cell that
// starts one is marked restart.
std::wstring CDocxTableWriter::writeVMerge(bool restart) const {
  std::wstring merge = m_pHelper->MakeEmptyElement(L"w:vMerge");
  if (restart) m_pHelper->InsertBefore(merge, m_pHelper->MakeAttribute(L"w:val", L"restart"), L"/");
  return merge;
}

// The width is cut, not rounded: 0.75 points gives 7. An alpha of exactly 0 replaces both the
// style and the colour, while the size is still written.
std::wstring CDocxTableWriter::writeBorder(const std::wstring& side, int type, const std::wstring& colour, float width,
                                           double alpha) const {
  const bool none = alpha == 0;
  // Border widths are written as tenths of a point.
  const int size = std::max(0, TruncateToInt(width * 10.0f));
  std::wstring border = m_pHelper->MakeEmptyElement(side);
  m_pHelper->InsertBefore(border,
                          m_pHelper->MakeIntAttribute(L"w:space", 0) + L" " +
                              m_pHelper->MakeAttribute(L"w:color", none ? L"auto" : colour) + L" " +
                              m_pHelper->MakeAttribute(L"w:val", none ? L"nil" : m_pHelper->GetBorderStyleName(type)) +
                              L" " + m_pHelper->MakeIntAttribute(L"w:sz", size),
                          L"/");
  return border;
}

std::wstring CDocxTableWriter::writeShading(const std::wstring& fill) const {
  std::wstring shading = m_pHelper->MakeEmptyElement(L"w:shd");
  m_pHelper->InsertBefore(shading,
                          L" " + m_pHelper->MakeAttribute(L"w:val", L"clear") + L" " +
                              m_pHelper->MakeAttribute(L"w:color", L"auto") + L" " +
                              m_pHelper->MakeAttribute(L"w:fill", fill),
                          L"/");
  return shading;
}

// The children are added in the order the schema fixes for w:tcPr: width, grid span, vertical
// merge, borders, shading. A new child has to go in at its schema position.
std::wstring CDocxTableWriter::writeCellProperties(const CLogicUnitCell& cell, float width, int spanColumns,
                                                   bool rowSpan, bool origin) const {
  auto hex = [this](const CColor& c) {
    return m_pHelper->RgbToHex(static_cast<float>(c.m_dRed), static_cast<float>(c.m_dGreen), static_cast<float>(c.m_dBlue));
  };
  std::wstring cellWidth = m_pHelper->MakeEmptyElement(L"w:tcW");
  m_pHelper->InsertBefore(cellWidth,
                          L" " + m_pHelper->MakeIntAttribute(L"w:w", LengthTwips(width)) + L" " +
                              m_pHelper->MakeAttribute(L"w:type", L"dxa"),
                          L"/");
  std::wstring children = cellWidth;
  if (spanColumns > 1) children += writeGridSpan(spanColumns);
  if (rowSpan) children += writeVMerge(origin);
  // The sides in the order the schema asks for: top, left, bottom, right. A right-to-left table
  // takes its cells' left and right sides from where their reading starts and ends.
  const auto left = [&](const wchar_t* name) {
    return writeBorder(name, cell.m_nLeftBorderStyle, hex(cell.m_leftBorderColor), cell.m_fLeftBorderWidth,
                       cell.m_leftBorderColor.m_dAlpha);
  };
  const auto right = [&](const wchar_t* name) {
    return writeBorder(name, cell.m_nRightBorderStyle, hex(cell.m_rightBorderColor), cell.m_fRightBorderWidth,
                       cell.m_rightBorderColor.m_dAlpha);
  };
  std::wstring borders = m_pHelper->MakeElement(L"w:tcBorders");
  m_pHelper->InsertBefore(
      borders,
      writeBorder(L"w:top", cell.m_nTopBorderStyle, hex(cell.m_topBorderColor), cell.m_fTopBorderWidth,
                  cell.m_topBorderColor.m_dAlpha) +
          (rightToLeft() ? right(L"w:left") : left(L"w:left")) +
          writeBorder(L"w:bottom", cell.m_nBottomBorderStyle, hex(cell.m_bottomBorderColor),
                      cell.m_fBottomBorderWidth, cell.m_bottomBorderColor.m_dAlpha) +
          (rightToLeft() ? left(L"w:right") : right(L"w:right")),
      L"</");
  children += borders;
  // A fill whose alpha is 0 is left out entirely; writing it would paint its colour, since w:shd
  // has no transparency.
  if (cell.m_fillColor.m_dAlpha != 0) children += writeShading(hex(cell.m_fillColor));
  std::wstring properties = m_pHelper->MakeElement(L"w:tcPr");
  return m_pHelper->InsertBefore(properties, children, L"</");
}

// Cuts the cell to the grid, tests every slot it wants, and only then writes. Every refusal comes
// before the first store, so new checks belong above the call to writeRow.
bool CDocxTableWriter::writeCell(const CLogicUnitCell& cell, const std::wstring& content,
                                 const std::vector<float>& colPos, const std::vector<float>& rowPos) {
  if (m_nRows < 1 || m_nColumns < 1) return false;
  if (colPos.size() < static_cast<size_t>(m_nColumns) + 1 || rowPos.size() < static_cast<size_t>(m_nRows) + 1)
    return false;
  // The part of the cell that lies in the grid, its columns counted in the order they are written
  // (from the right in a right-to-left table).
  const int startRow = std::max(1, cell.m_startUnitCell.m_iRowNum);
  const int endRow = std::min(m_nRows, cell.m_endUnitCell.m_iRowNum);
  const int gridStart = std::max(1, cell.m_startUnitCell.m_iColNum);
  const int gridEnd = std::min(m_nColumns, cell.m_endUnitCell.m_iColNum);
  // Both ends of a range are included. In a grid of 4 rows, a cell over rows 3 to 6 is kept as 3
  // to 4; one over rows 5 to 6 gets its start after its end and is refused.
  if (startRow > endRow || gridStart > gridEnd) return false;
  // Mirrors the column range: in 4 columns, right to left, grid columns 1 to 2 become written
  // columns 3 to 4 (4 + 1 - 2 and 4 + 1 - 1). The unmirrored pair is kept, as the width below
  // still needs grid positions.
  const int startCol = rightToLeft() ? m_nColumns + 1 - gridEnd : gridStart;
  const int endCol = rightToLeft() ? m_nColumns + 1 - gridStart : gridEnd;
  // Row 2, column 3 of a 4-column grid is slot 1 x 4 + 2 = 6. The column is the written one, the
  // order in which writeTableXml walks a row.
  auto slot = [this](int r, int c) { return static_cast<size_t>(r - 1) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c - 1); };
  for (int r = startRow; r <= endRow; ++r)
    for (int c = startCol; c <= endCol; ++c)
      if (m_vecCovered[slot(r, c)]) return false;

  // Every row of the grid is written, whichever cells cover it.
  if (m_vecRows.front().empty())
    for (int i = 0; i < m_nRows; ++i) writeRow(rowPos, i);

  bool rowSpan = false, colSpan = false;
  m_pHelper->GetCellSpanFlags(rowSpan, colSpan, startRow, endRow, startCol, endCol);
  const float width = colPos[static_cast<size_t>(gridEnd)] - colPos[static_cast<size_t>(gridStart - 1)];
  // Word requires a paragraph at the end of every w:tc, so content that is empty or ends with a
  // table gets an empty one appended.
  const std::wstring originContent = DocxEndsWithParagraph(content) ? content : content + emptyParagraph();
  for (int r = startRow; r <= endRow; ++r) {
    // True for the first row covered. The rows below repeat the cell's borders and fill, and their
    // w:vMerge carries on the merge.
    const bool origin = m_pHelper->IsSameCell(r, startCol, startRow, startCol);
    std::wstring tc = m_pHelper->MakeElement(L"w:tc");
    m_pHelper->InsertBefore(tc,
                            writeCellProperties(cell, width, colSpan ? endCol - startCol + 1 : 1, rowSpan, origin) +
                                (origin ? originContent : emptyParagraph()),
                            L"</w:tc>");
    // Only the first written column receives the text. The other covered slots keep an empty
    // string, which writeTableXml appends without effect, since w:gridSpan already accounts for
    // those columns.
    m_vecCells[slot(r, startCol)] = tc;
    for (int c = startCol; c <= endCol; ++c) m_vecCovered[slot(r, c)] = true;
  }
  return true;
}

std::wstring CDocxTableWriter::writeTableGrid(const std::vector<float>& colPos) const {
  std::wstring columns;
  for (size_t k = 0; k + 1 < colPos.size(); ++k) {
    std::wstring column = m_pHelper->MakeEmptyElement(L"w:gridCol");
    columns += m_pHelper->InsertBefore(column, m_pHelper->MakeIntAttribute(L"w:w", LengthTwips(columnWidth(colPos, k))), L"/");
  }
  std::wstring grid = m_pHelper->MakeElement(L"w:tblGrid");
  return m_pHelper->InsertBefore(grid, columns, L"</");
}

// Zero on all four sides switches off Word's default left and right cell padding, which would
// otherwise narrow the room for text between the grid lines.
std::wstring CDocxTableWriter::writeCellMargins() const {
  std::wstring sides;
  for (const wchar_t* side : {L"w:top", L"w:left", L"w:bottom", L"w:right"}) {
    std::wstring margin = m_pHelper->MakeEmptyElement(side);
    sides += m_pHelper->InsertBefore(margin,
                                     L" " + m_pHelper->MakeAttribute(L"w:type", L"dxa") + L" " +
                                         m_pHelper->MakeIntAttribute(L"w:w", 0),
                                     L"/");
  }
  std::wstring margins = m_pHelper->MakeElement(L"w:tblCellMar");
  return m_pHelper->InsertBefore(margins, sides, L"</");
}

std::wstring CDocxTableWriter::writeTableProperties(bool inTextBox, float indent) const {
  std::wstring tableWidth = m_pHelper->MakeEmptyElement(L"w:tblW");
  m_pHelper->InsertBefore(tableWidth,
                          L" " + m_pHelper->MakeIntAttribute(L"w:w", 0) + L" " + m_pHelper->MakeAttribute(L"w:type", L"auto"),
                          L"/");
  std::wstring justification = m_pHelper->MakeEmptyElement(L"w:jc");
  const bool centred = rightToLeft() && !inTextBox;
  m_pHelper->InsertBefore(justification, m_pHelper->MakeAttribute(L"w:val", centred ? L"center" : L"left"), L"/");
  // The schema puts the direction before the width.
  std::wstring direction;
  // Three cases: an unstated direction writes nothing, right to left writes the bare element,
  // which means on, and left to right writes it with the value 0.
  if (m_direction != nsPDFData::ETableDirection::Unstated) {
    direction = m_pHelper->MakeEmptyElement(L"w:bidiVisual");
    if (!rightToLeft()) m_pHelper->InsertBefore(direction, m_pHelper->MakeAttribute(L"w:val", L"0"), L"/");
  }
  std::wstring children = direction + tableWidth + justification;
  if (!inTextBox && !centred) {
    std::wstring tableIndent = m_pHelper->MakeEmptyElement(L"w:tblInd");
    // The indent goes through PointToTwips rather than LengthTwips, so a negative one is kept: -5
    // points is written as -100.
    m_pHelper->InsertBefore(tableIndent,
                            L" " + m_pHelper->MakeIntAttribute(L"w:w", PointToTwips(indent)) + L" " +
                                m_pHelper->MakeAttribute(L"w:type", L"dxa"),
                            L"/");
    children += tableIndent;
  }
  std::wstring layout = m_pHelper->MakeEmptyElement(L"w:tblLayout");
  m_pHelper->InsertBefore(layout, m_pHelper->MakeAttribute(L"w:type", L"fixed"), L"/");
  std::wstring look = m_pHelper->MakeEmptyElement(L"w:tblLook");
  m_pHelper->InsertBefore(look, m_pHelper->MakeAttribute(L"w:val", L"01E0"), L"/");
  // The schema puts the cell margins before the look.
  children += layout + writeCellMargins() + look;
  std::wstring properties = m_pHelper->MakeElement(L"w:tblPr");
  return m_pHelper->InsertBefore(properties, children, L"</");
}

// An empty first row text means that no cell was accepted; the row count is tested before it
// because front() needs an element. The stores are only read, so the call can be repeated.
std::wstring CDocxTableWriter::writeTableXml(const std::vector<float>& colPos, bool inTextBox) const {
  if (m_nRows < 1 || m_nColumns < 1 || colPos.size() < static_cast<size_t>(m_nColumns) + 1 || m_vecRows.front().empty())
    return std::wstring();
  // A borderless empty cell for a grid position that no cell covers.
  CLogicUnitCell blank;
  std::wstring rows;
  for (size_t i = 0; i < m_vecRows.size(); ++i) {
    std::wstring cells;
    for (size_t c = 0; c < static_cast<size_t>(m_nColumns); ++c) {
      const size_t at = i * static_cast<size_t>(m_nColumns) + c;
      if (!m_vecCovered[at]) {
        std::wstring tc = m_pHelper->MakeElement(L"w:tc");
        cells += m_pHelper->InsertBefore(tc, writeCellProperties(blank, columnWidth(colPos, c), 1, false, false) + emptyParagraph(),
                                         L"</w:tc>");
      } else {
        cells += m_vecCells[at];
      }
    }
    std::wstring row = m_vecRows[i];
    // The longer end tag is searched for because the shell already contains a closed w:trPr; the
    // short mark used elsewhere would match that one too. The row is a copy, which leaves the
    // stored shell without cells.
    rows += m_pHelper->InsertBefore(row, cells, L"</w:tr>");
  }
  std::wstring table = m_pHelper->MakeElement(L"w:tbl");
  return m_pHelper->InsertBefore(table, writeTableProperties(inTextBox, colPos.front()) + writeTableGrid(colPos) + rows,
                                 L"</w:tbl>");
}
