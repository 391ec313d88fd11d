#include <algorithm>
#include <cmath>

#include "Common/OoxmlHelper.h"
#include "Common/TextHelper.h"
#include "pptx/PptxWriter.h"

using nsPDFData::CColor;
using nsPDFData::CLogicUnitCell;

namespace {

// The built-in table style every table names (no colours of its own, no grid).
const wchar_t kTableStyleId[] = L"{2D5ABB26-0587-4C30-8999-92F81FD0307C}";
// DrawingML's largest line width (EMU).
constexpr long kMaxLineWidth = 20116800;

// EMU of a length as the table writer counts it: points x 12700 in single precision, truncated,
// in 32 bits; negative lengths (position lists out of order) give 0.
long TableEmu(float points, long limit = 2147483647L) {
  return static_cast<long>(std::clamp<int64_t>(PointsToEmu(points), 0, limit));
}

std::wstring Decimal(long value) { return LongToWString(value, 10); }

// The paragraph of a cell position that holds no text. Its mark is 1 point high: a paragraph of
// the default size would make rows lower than it grow, pushing the rest of the slide off it.
const wchar_t kEmptyParagraph[] = L"<a:p><a:pPr /><a:endParaRPr lang=\"en-US\" sz=\"100\" dirty=\"0\"/></a:p>";

// A grid position that no cell covers: an empty, unfilled cell without borders.
std::wstring EmptyCell() {
  return L"<a:tc><a:txBody><a:bodyPr /><a:lstStyle />" + std::wstring(kEmptyParagraph) +
         L"</a:txBody><a:tcPr marL=\"0\" marR=\"0\" marT=\"0\" marB=\"0\"><a:noFill /></a:tcPr ></a:tc>";
}

}  // namespace

CPptxTableWriter::CPptxTableWriter(int rows, int columns)
    : m_nRows(std::max(0, rows)),
      m_nColumns(std::max(0, columns)),
      m_vecCells(static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns)),
      m_vecRows(static_cast<size_t>(m_nRows)),
      m_pXmlHelper(new COoxmlHelper()) {}

CPptxTableWriter::~CPptxTableWriter() { delete m_pXmlHelper; }

void CPptxTableWriter::SetRow(int row, float height) {
  if (row < 1 || row > m_nRows) return;
  std::wstring tr = m_pXmlHelper->MakeElement(L"a:tr ");
  m_pXmlHelper->InsertBefore(tr, m_pXmlHelper->MakeAttribute(L"h", Decimal(TableEmu(height))), L">");
  m_vecRows[static_cast<size_t>(row - 1)] = tr;
}

std::wstring CPptxTableWriter::WriteBorderLine(const std::wstring& name, int style, float width,
                                               const CColor& color) const {
  if (color.m_dAlpha == 0) return std::wstring();
  return L"<" + name + L" w=\"" + Decimal(TableEmu(width, kMaxLineWidth)) + L"\"><a:solidFill><a:srgbClr val=\"" +
         m_pXmlHelper->RgbToHex(static_cast<float>(color.m_dRed), static_cast<float>(color.m_dGreen),
                                static_cast<float>(color.m_dBlue)) +
         L"\" /></a:solidFill><a:prstDash val=\"" + m_pXmlHelper->GetPresetDashName(style) + L"\" /></" + name + L">";
}

std::wstring CPptxTableWriter::WriteCellFill(const CColor& color) const {
  // Cells without a fill, and white or near-white ones, are explicitly unfilled, so that the table
  // style cannot colour them.
  if (color.m_dAlpha == 0 || (color.m_dRed > 225 && color.m_dGreen > 225 && color.m_dBlue > 225)) return L"<a:noFill />";
  return L"<a:solidFill><a:srgbClr val=\"" +
         m_pXmlHelper->RgbToHex(static_cast<float>(color.m_dRed), static_cast<float>(color.m_dGreen),
                                static_cast<float>(color.m_dBlue)) +
         L"\" /></a:solidFill>";
}

std::wstring CPptxTableWriter::WriteCellBody(bool hasText, const std::wstring& text, const CLogicUnitCell& cell) const {
  std::wstring body = m_pXmlHelper->MakeElement(L"a:txBody");
  m_pXmlHelper->InsertBefore(body,
                             m_pXmlHelper->MakeEmptyElement(L"a:bodyPr") + m_pXmlHelper->MakeEmptyElement(L"a:lstStyle") +
                                 (hasText && !text.empty() ? text : std::wstring(kEmptyParagraph)),
                             L"</");
  std::wstring properties = m_pXmlHelper->MakeElement(L"a:tcPr ");
  m_pXmlHelper->InsertBefore(properties, L"marL=\"0\" marR=\"0\" marT=\"0\" marB=\"0\"", L">");
  m_pXmlHelper->InsertBefore(
      properties,
      WriteBorderLine(L"a:lnL", cell.m_nLeftBorderStyle, cell.m_fLeftBorderWidth, cell.m_leftBorderColor) +
          WriteBorderLine(L"a:lnR", cell.m_nRightBorderStyle, cell.m_fRightBorderWidth, cell.m_rightBorderColor) +
          WriteBorderLine(L"a:lnT", cell.m_nTopBorderStyle, cell.m_fTopBorderWidth, cell.m_topBorderColor) +
          WriteBorderLine(L"a:lnB", cell.m_nBottomBorderStyle, cell.m_fBottomBorderWidth, cell.m_bottomBorderColor) +
          WriteCellFill(cell.m_fillColor),
      L"</");
  return body + properties;
}

bool CPptxTableWriter::AddCell(const CLogicUnitCell& cell, const std::wstring& text, unsigned columns,
                               const std::vector<float>& rowPos) {
  const int r1 = cell.m_startUnitCell.m_iRowNum, r2 = cell.m_endUnitCell.m_iRowNum;
  const int c1 = cell.m_startUnitCell.m_iColNum, c2 = cell.m_endUnitCell.m_iColNum;
  // A cell outside the grid, or reversed, has no place in it.
  if (r1 < 1 || r1 > r2 || r2 > m_nRows || c1 < 1 || c1 > c2 || c2 > m_nColumns) return false;
  if (columns != static_cast<unsigned>(m_nColumns)) return false;
  // The columns in the order they are written: from the page's right in a right-to-left table.
  if (m_bRightToLeft) return AddCellAt(cell, text, rowPos, r1, r2, m_nColumns + 1 - c2, m_nColumns + 1 - c1);
  return AddCellAt(cell, text, rowPos, r1, r2, c1, c2);
}

bool CPptxTableWriter::AddCellAt(const CLogicUnitCell& cell, const std::wstring& text, const std::vector<float>& rowPos,
                                 int r1, int r2, int c1, int c2) {
  bool rowSpan = false, colSpan = false;
  if (r1 == 1 && r2 > r1 && cell.m_pContent != nullptr) m_bLeadRow = true;
  m_pXmlHelper->GetCellSpanFlags(rowSpan, colSpan, r1, r2, c1, c2);
  for (int r = r1; r <= r2; ++r) {
    if (c1 == 1 && static_cast<size_t>(r) < rowPos.size())
      SetRow(r, rowPos[static_cast<size_t>(r)] - rowPos[static_cast<size_t>(r - 1)]);
    for (int c = c1; c <= c2; ++c) {
      std::wstring attributes;
      if (rowSpan)
        attributes += L" " + (r == r1 ? m_pXmlHelper->MakeIntAttribute(L"rowSpan", r2 - r1 + 1)
                                      : m_pXmlHelper->MakeAttribute(L"vMerge", L"1"));
      if (colSpan)
        attributes += L" " + (c == c1 ? m_pXmlHelper->MakeIntAttribute(L"gridSpan", c2 - c1 + 1)
                                      : m_pXmlHelper->MakeAttribute(L"hMerge", L"1"));
      std::wstring tc = m_pXmlHelper->MakeElement(L"a:tc");
      m_pXmlHelper->InsertBefore(tc, WriteCellBody(m_pXmlHelper->IsSameCell(r, c, r1, c1), text, cell), L"</");
      if (!attributes.empty()) m_pXmlHelper->InsertBefore(tc, attributes, L">");
      std::wstring& slot = m_vecCells[static_cast<size_t>(r - 1) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c - 1)];
      if (slot.empty()) slot = tc;
    }
  }
  return true;
}

std::wstring CPptxTableWriter::WriteTableProperties() const {
  std::wstring properties = m_pXmlHelper->MakeElement(L"a:tblPr");
  m_pXmlHelper->InsertBefore(properties, std::wstring(m_bRightToLeft ? L" rtl=\"1\"" : L"") + L" firstRow=\"1\" bandRow=\"1\"",
                             L">");
  std::wstring style = m_pXmlHelper->MakeElement(L"a:tableStyleId");
  m_pXmlHelper->InsertBefore(style, kTableStyleId, L"</");
  m_pXmlHelper->InsertBefore(properties, style, L"</");
  return properties;
}

std::wstring CPptxTableWriter::WriteGrid(const std::vector<float>& colPos) const {
  std::wstring columns;
  for (size_t i = 1; i < colPos.size(); ++i) {
    const size_t k = m_bRightToLeft ? colPos.size() - i : i;
    columns += L"<a:gridCol " + m_pXmlHelper->MakeAttribute(L"w", Decimal(TableEmu(colPos[k] - colPos[k - 1]))) + L" />";
  }
  std::wstring grid = m_pXmlHelper->MakeElement(L"a:tblGrid");
  m_pXmlHelper->InsertBefore(grid, columns, L"</");
  return grid;
}

std::wstring CPptxTableWriter::WriteTable(const std::vector<float>& colPos, const std::vector<float>& rowPos) const {
  std::wstring rows;
  if (m_bLeadRow) {
    std::wstring tr = m_pXmlHelper->MakeElement(L"a:tr ");
    m_pXmlHelper->InsertBefore(tr, m_pXmlHelper->MakeAttribute(L"h", Decimal(TableEmu(kLeadRowHeight))), L">");
    std::wstring cells;
    for (int c = 1; c <= m_nColumns; ++c) cells += EmptyCell();
    m_pXmlHelper->InsertBefore(tr, cells, L"</");
    rows += tr;
  }
  for (int r = 1; r <= m_nRows; ++r) {
    std::wstring tr = m_vecRows[static_cast<size_t>(r - 1)];
    if (tr.empty()) {
      // No cell starting in the first column set this row's height: it comes from the positions.
      const float height = static_cast<size_t>(r) < rowPos.size() ? rowPos[static_cast<size_t>(r)] - rowPos[static_cast<size_t>(r - 1)] : 0.0f;
      tr = m_pXmlHelper->MakeElement(L"a:tr ");
      m_pXmlHelper->InsertBefore(tr, m_pXmlHelper->MakeAttribute(L"h", Decimal(TableEmu(height))), L">");
    }
    std::wstring cells;
    for (int c = 1; c <= m_nColumns; ++c) {
      const std::wstring& slot = m_vecCells[static_cast<size_t>(r - 1) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c - 1)];
      // Every grid position needs a cell; one that no cell covers gets an empty one.
      cells += slot.empty() ? EmptyCell() : slot;
    }
    m_pXmlHelper->InsertBefore(tr, cells, L"</");
    rows += tr;
  }
  std::wstring table = m_pXmlHelper->MakeElement(L"a:tbl");
  m_pXmlHelper->InsertBefore(table, WriteTableProperties() + WriteGrid(colPos) + rows, L"</");
  return table;
}
