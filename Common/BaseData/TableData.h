// Tables and the areas a user draws on a page: cell addresses, cells, logic tables, grids and the
// table editor's cell selection. Rows and columns are numbered from 1; position lists include both
// outer borders, so a table with R rows has R + 1 row positions.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

struct CSelectedCellInfo;

struct CBaseUnitCellNum {
  int m_iRowNum = 0;
  int m_iColNum = 0;
};

// One cell of a table; a merged cell covers a rectangle of unit cells. Owns its content.
class CLogicUnitCell {
 public:
  CLogicUnitCell() = default;
  CLogicUnitCell(const CLogicUnitCell& other);  // content is never copied
  CLogicUnitCell& operator=(const CLogicUnitCell&) = delete;
  ~CLogicUnitCell();

  CTextBase* m_pContent = nullptr;  // a block (kind 4) holding the cell's lines; null when empty
  CBaseUnitCellNum m_startUnitCell;
  CBaseUnitCellNum m_endUnitCell;
  CColor m_leftBorderColor;
  CColor m_rightBorderColor;
  CColor m_topBorderColor;
  CColor m_bottomBorderColor;
  int m_nLeftBorderStyle = 0;
  int m_nRightBorderStyle = 0;
  int m_nTopBorderStyle = 0;
  int m_nBottomBorderStyle = 0;
  float m_fLeftBorderWidth = 0;
  float m_fRightBorderWidth = 0;
  float m_fTopBorderWidth = 0;
  float m_fBottomBorderWidth = 0;
  CColor m_fillColor;  // 0..255; all zero = no fill
};

// A table node of the text tree (kind 3). Owns its cells; its text lives in the cells.
class CLogicTable : public CTextLine {
 public:
  CLogicTable() : CTextLine(emTable) {}
  CLogicTable(const CLogicTable& other);  // positions and cells (without content), layout only
  ~CLogicTable() override;

  std::vector<float> m_vecRowPos;
  std::vector<float> m_vecColPos;
  std::vector<CLogicUnitCell*> m_vecLogicCells;  // row by row, left to right by first column
  float m_fBottomBorderWidth = 0;
  bool m_bDataRows = false;  // built from a grid whose rows were divided by the text (see CGrid)
  // Read from text turned on the page and set upright: its grid no longer stands where that text,
  // or any other turned text, lies on the page.
  bool m_bUpright = false;
};

// How a writer sets a table's columns out. A right-to-left table (m_bRightToLeft) standing centred
// in its column or cell (its gaps to the two edges, m_fRightToLeftStart and m_fRightToLeftEnd,
// differ by at most 2 points) is written as a right-to-left table: its first column on the right,
// its cells in reading order. Word and LibreOffice place such a table alike; they differ on the side
// that the indent of any other right-to-left table is measured from. Any other table is written
// from the left in the page's column order, stating that it reads left to right where a cell holds
// right-to-left text (LibreOffice takes a table's direction from its first cell otherwise).
enum class ETableDirection { Unstated, LeftToRight, RightToLeft };
ETableDirection WrittenDirection(const CLogicTable& table);

// A table area (type 1) or image area (type 2) of one page with its grid lines.
class CGrid {
 public:
  CGrid() = default;
  CGrid(const CGrid& other);                // lines copied, borders re-pointed, no logic table
  CGrid(const CGrid& other, int pageNum);   // as above, on another page, with a copy of the table
  CGrid& operator=(const CGrid&) = delete;
  ~CGrid();

  CLayout m_layout;
  int m_pageNum = -1;
  int m_gridType = 1;  // 1 table area, 2 image area
  std::list<CLineObject*> m_lstHoriLines;      // owned, sorted by y
  std::list<CLineObject*> m_lstVertLines;      // owned, sorted by x
  std::list<CLineObject*> m_lstRealHoriLines;  // not owned
  std::list<CLineObject*> m_lstRealVertLines;  // not owned
  CLineObject* m_pLeftLine = nullptr;
  CLineObject* m_pTopLine = nullptr;
  CLineObject* m_pRightLine = nullptr;
  CLineObject* m_pBottomLine = nullptr;
  CLogicTable* m_pLogicTable = nullptr;  // owned
  bool m_bFromTable = false;
  // Rows divided by the text (the data-based divisions of a table area): a row's top edge is a line
  // put between rows of text, not a mark of the page, so the room above a cell's text is no offset.
  bool m_bDataRows = false;

  // Editing operations of the table-area editor (defined with the layout analysis, in
  // layout/GridEdit.cpp). They change only the logical line lists; the caller rebuilds the table
  // afterwards. Row and column line indices refer to the positions of the last built table (0 = top
  // or left border); out-of-range indices, a grid without a table and selections that do not fit the
  // table are ignored, and border lines are never removed.
  void AddGridLine(float x, float y, float width, float height);
  int GetHorilizeRowPos(float x, float y) const;
  int GetVerticalColPos(float x, float y) const;
  void RemoveRow(int index);
  void RemoveColumn(int index);
  void DeleteGridLine(CLineObject* line);
  void MoveHorilizeLine(int index, float newY);
  void MoveVerticalLine(int index, float newX);
  void GetSelectedCells(CSelectedCellInfo* info) const;
  void MergeSelectedCells(const CSelectedCellInfo* info);
  void MergeSelectedRows(const CSelectedCellInfo* info);
  void SplitSelectedCells(const CSelectedCellInfo* info);
  // Whether the line is one of the four border lines.
  bool IsBorderLine(const CLineObject* line) const;

 private:
  void CopyLines(const CGrid& other);
};

// The table editor's current cell selection.
struct CSelectedCellInfo {
  CBaseUnitCellNum m_startUnitCell;
  CBaseUnitCellNum m_endUnitCell;
  CPoint m_ptStart;
  CPoint m_ptEnd;
  CGrid* m_pGrid = nullptr;                      // not owned
  std::vector<CLogicUnitCell*> m_vecLogicCells;  // not owned
};

}  // namespace nsPDFData
