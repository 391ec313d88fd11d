/*
 * Deletes the cells and grid slots a table owns, and gives equal cell formats one shared style
 * index through a linear search built on the comparisons below.
 */
#include "xlsx/CellModel.h"

#include "Common/OoxmlHelper.h"

namespace nsPDFData {

CTable::~CTable() {
  // Null entries are harmless to delete, but a pointer stored twice would be freed twice.
  for (CShowCell* cell : m_vecShowCells) delete cell;
  for (std::vector<CExcelCell*>& row : m_vecGridRows)
    for (CExcelCell* slot : row) delete slot;
}

bool IsSameCellBorder(const CCellBorderAttr& a, const CCellBorderAttr& b) {
  for (int side = 0; side < 4; ++side)
    if (!IsSameColor(a.m_colors[side], b.m_colors[side]) || a.m_styles[side] != b.m_styles[side]) return false;
  return true;
}

bool IsSameCellFmt(const CCellFmt& a, const CCellFmt& b) {
  // The fill holds its channels as separate doubles, so they are packed into a CColor to go
  // through the same IsSameColor test as the borders.
  const CColor fillA{a.m_fillAttr.m_dRed, a.m_fillAttr.m_dGreen, a.m_fillAttr.m_dBlue, a.m_fillAttr.m_dAlpha};
  const CColor fillB{b.m_fillAttr.m_dRed, b.m_fillAttr.m_dGreen, b.m_fillAttr.m_dBlue, b.m_fillAttr.m_dAlpha};
  return IsSameColor(fillA, fillB) && a.m_fillAttr.m_iFillType == b.m_fillAttr.m_iFillType &&
         IsSameCellBorder(a.m_borderAttr, b.m_borderAttr) && a.m_alignment.m_iHoriAlign == b.m_alignment.m_iHoriAlign &&
         a.m_alignment.m_iVertAlign == b.m_alignment.m_iVertAlign &&
         a.m_alignment.m_bWrapText == b.m_alignment.m_bWrapText && a.m_alignment.m_iNumFmt == b.m_alignment.m_iNumFmt;
}

int FindOrAddCellFmt(const CCellFmt& fmt, std::vector<CCellFmt>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (IsSameCellFmt(list[i], fmt)) return static_cast<int>(i) + 2;
  // With three formats listed and no match, the new one lands at position 3 and gets index 5;
  // reordering or removing entries would invalidate indexes already returned.
  list.push_back(fmt);
  return static_cast<int>(list.size() - 1) + 2;
}

}  // namespace nsPDFData
