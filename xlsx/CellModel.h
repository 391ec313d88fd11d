// The cell model of the position-based spreadsheet writer: candidate cells while positioned text
// is grouped into a table, the table with its row and column boundaries, the cells that are shown
// with their formats, and the grid of slots that a worksheet is written from.
//
// Positions and sizes are PDF points of the page (origin top left, y downward); rows and columns
// count from 1. Cells refer to lines and words of the page model without owning them, so the pages
// stay alive until the workbook is finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// A candidate cell during the grouping; copied freely.
class CSortCell {
 public:
  virtual ~CSortCell() = default;
  CTextLine* m_pLine = nullptr;  // not owned: a line, a piece of a line, or a text box's block
  int64_t m_nRow = 0;            // 0 until the row pass gives one
  int64_t m_nCol = 0;            // 0 until the column pass gives one
  int m_bSortByRight = 0;        // sort key: 0 bottom edge, 1 right edge
  int m_bAloneInRow = 1;         // 0 once a second cell shares the row
};

class CCellNum {
 public:
  virtual ~CCellNum() = default;
  int64_t m_nRow = 0;
  int64_t m_nCol = 0;
};

// One slot of a table's grid.
class CExcelCell {
 public:
  virtual ~CExcelCell() = default;
  // 1-based index into the table's shown cells; -1 an empty slot, -2 a filler slot of a merged table.
  int64_t m_nShowCellIndex = -1;
  bool m_bHidden = false;  // left out of the worksheet and of the measures
};

class CCellFillAttr {
 public:
  virtual ~CCellFillAttr() = default;
  double m_dRed = 0, m_dGreen = 0, m_dBlue = 0, m_dAlpha = 1.0;  // fractions 0..1
  int m_iFillType = 0;                                           // 0 none, 1 gray 12.5 %, 2 solid
};

// The four borders of a cell in the order left, right, top, bottom.
class CCellBorderAttr {
 public:
  virtual ~CCellBorderAttr() = default;
  CColor m_colors[4] = {{0, 0, 0, 1.0}, {0, 0, 0, 1.0}, {0, 0, 0, 1.0}, {0, 0, 0, 1.0}};  // fractions 0..1
  int m_styles[4] = {0, 0, 0, 0};  // -1 no line, any other value a thin line
};

class CCellAlignment {
 public:
  virtual ~CCellAlignment() = default;
  int m_iHoriAlign = 0;  // 0 left, 1 center, 2 right
  int m_iVertAlign = 0;  // 0 top, 1 center, 2 bottom
  bool m_bWrapText = false;
  int m_iNumFmt = 0;     // number format; 0 none
};

// The format of a cell. The font part travels with the format but is neither written nor compared.
class CCellFmt {
 public:
  virtual ~CCellFmt() = default;
  CFontNames m_fontNames;
  float m_fFontSize = 0;
  char m_cBold = 0, m_cItalic = 0, m_cUnderline = 0;
  int64_t m_nFontFlags = 0;
  CColor m_fontColor;
  char m_cStrike = 0;
  int m_nFontCharset = 0;
  CCellFillAttr m_fillAttr;
  CCellBorderAttr m_borderAttr;
  CCellAlignment m_alignment;
};

// One cell that is written.
class CShowCell {
 public:
  virtual ~CShowCell() = default;
  CTextLine* m_pLine = nullptr;  // not owned
  CCellNum m_startCell;
  CCellNum m_endCell;
  CCellFmt m_cellFmt;
  int m_nLinkType = -1;
  std::wstring m_strLink;
  int m_nReserved = 0;
};

// One table: row and column boundaries, the shown cells and the grid of slots. Owns its cells and
// slots.
class CTable {
 public:
  CTable() = default;
  virtual ~CTable();
  CTable(const CTable&) = delete;
  CTable& operator=(const CTable&) = delete;

  std::vector<float> m_vecRowPos;
  std::vector<float> m_vecColPos;
  std::vector<CShowCell*> m_vecShowCells;
  std::vector<std::vector<CExcelCell*>> m_vecGridRows;
};

// True when the four colours are the same (IsSameColor) and the four line styles are equal.
bool IsSameCellBorder(const CCellBorderAttr& a, const CCellBorderAttr& b);
// True when fills, borders and alignments (number format and wrap included) are equal; the font
// part is not compared.
bool IsSameCellFmt(const CCellFmt& a, const CCellFmt& b);
// The style index of the format: its position in the list plus 2 (the two fixed cell styles come
// first), the format appended when no equal one is listed.
int FindOrAddCellFmt(const CCellFmt& fmt, std::vector<CCellFmt>& list);

}  // namespace nsPDFData
