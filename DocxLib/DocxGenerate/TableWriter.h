// A table of the page model as one WordprocessingML table (w:tbl).
//
// The table has a fixed layout: its columns are as wide as the distances between the table's
// vertical grid lines, every row has the exact height between its two horizontal grid lines, the
// cells carry their own borders and fills, and merged cells become horizontal spans (w:gridSpan)
// and vertical merges (w:vMerge). A cell that spans columns is written once per row, in its first
// column; the columns it covers get no cell of their own.
//
// The table is written in three steps: construct the writer with the grid's row and column
// counts, hand it every logic cell with the cell's content already written as paragraphs, then
// take the table text. Every row of the grid is written, and a grid position that no cell covers
// gets an empty borderless cell, so that the cells of every row stay in their columns. A cell that
// has no place in the grid (wholly outside it, ending before it starts, or overlapping a cell
// placed before it) is refused; the caller keeps its text elsewhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "Common/OoxmlHelper.h"

class CDocxTableWriter {
 public:
  CDocxTableWriter(int rows, int columns);
  // The direction the table is written in (see nsPDFData::WrittenDirection). A right-to-left table
  // (w:bidiVisual) is centred, its cells written in reading order, the rightmost column first, each
  // with its sides as seen from where its reading starts (the right border as the left one). A
  // table stated left to right carries w:bidiVisual off.
  void setDirection(nsPDFData::ETableDirection direction) { m_direction = direction; }
  ~CDocxTableWriter();
  CDocxTableWriter(const CDocxTableWriter&) = delete;
  CDocxTableWriter& operator=(const CDocxTableWriter&) = delete;

  // Stores the w:tc elements of one logic cell, one for every row it covers, in its first column;
  // the cell's content stands in its first row, every other row holds an empty paragraph.
  // `content` is one or more w:p elements (an empty paragraph is used when it holds none). A cell
  // that reaches beyond the grid is cut at the grid's edges. Returns false, storing nothing, for a
  // cell that has no place in the grid.
  bool writeCell(const nsPDFData::CLogicUnitCell& cell, const std::wstring& content, const std::vector<float>& colPos,
                 const std::vector<float>& rowPos);

  // The whole w:tbl element. The table is indented to its leftmost grid line unless it is centred
  // (right to left) or `inTextBox` (a table in a text box starts at the box's edge). Empty when the
  // grid has no row or no column, or no cell was placed.
  std::wstring writeTableXml(const std::vector<float>& colPos, bool inTextBox) const;

  // ---- element builders --------------------------------------------------------------------
  std::wstring writeTableProperties(bool inTextBox, float indent) const;
  std::wstring writeCellMargins() const;
  std::wstring writeTableGrid(const std::vector<float>& colPos) const;
  // Stores row `index`'s w:tr (its properties, no cells yet) in m_vecRows.
  void writeRow(const std::vector<float>& rowPos, int index);
  std::wstring writeRowProperties(float height) const;
  // w:tcPr of a cell `width` points wide: its span over `spanColumns` columns (when more than
  // one), its vertical merge (when `rowSpan`; restarted on the `origin` row), its four borders and
  // its fill.
  std::wstring writeCellProperties(const nsPDFData::CLogicUnitCell& cell, float width, int spanColumns, bool rowSpan,
                                   bool origin) const;
  // One side of w:tcBorders. A side whose alpha is 0 has no line ("nil").
  std::wstring writeBorder(const std::wstring& side, int type, const std::wstring& colour, float width,
                           double alpha) const;
  std::wstring writeGridSpan(int columns) const;
  std::wstring writeVMerge(bool restart) const;
  std::wstring writeShading(const std::wstring& fill) const;

  // The paragraph of a cell's rows below its first, and of grid positions that no cell covers.
  std::wstring emptyParagraph() const;

  // ---- state -------------------------------------------------------------------------------
  std::unique_ptr<COoxmlHelper> m_pHelper;
  int m_nRows = 0;
  int m_nColumns = 0;
  std::vector<std::wstring> m_vecRows;   // row r - 1: its w:tr without cells; empty until written
  std::vector<std::wstring> m_vecCells;  // (r - 1) x columns + (c - 1): the w:tc of row r whose cell starts in column c
  std::vector<bool> m_vecCovered;        // same index: the position belongs to a placed cell
  std::vector<float> m_vecRowHeights;    // row heights of the grid, known from the first placed cell
  nsPDFData::ETableDirection m_direction = nsPDFData::ETableDirection::Unstated;

 private:
  bool rightToLeft() const { return m_direction == nsPDFData::ETableDirection::RightToLeft; }
  // The width of the `written`-th column (from 0) in the order the columns are written.
  float columnWidth(const std::vector<float>& colPos, size_t written) const;
};
