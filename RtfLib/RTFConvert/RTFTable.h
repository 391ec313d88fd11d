// One table of the page model as RTF table rows: a row header with the row's exact height and left
// edge, one cell definition per cell (vertical-merge mark, borders, shading, right edge) followed
// by the cell's text, and the row end.
//
// The page walk makes one RTFTable per table: BeginTable, AddCell for every cell in the table's
// order, EndTable. A table with fewer than two row or column positions has no grid: BeginTable
// returns false and the table is not written as rows.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"

// Colour numbers (colour list index + 1) of a cell's borders and fill.
struct RTFCellColors {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int fill = 0;
};

class RTFTable {
 public:
  // Makes one row header per row (rows measured from `offset` points above the page's top when the
  // table stands in a text box) and rows x columns empty cell slots. False for a table without a
  // grid (fewer than two row or column positions). The rows of a table written right to left (see
  // nsPDFData::WrittenDirection) are right-to-left rows ("\rtlrow"), whose cells stand in reading
  // order: the rightmost first, each cell's right edge ("\cellx") counted from the table's left
  // edge over the widths of the cells before it, as a reader lays them out from the right. The rows
  // of a table stated left to right are "\ltrrow".
  bool BeginTable(const nsPDFData::CLogicTable& table, bool inBox, float offset);
  // Appends the cell's definition and text to the slot of every row it spans, at its start column;
  // rows below the first carry the merge mark and no text. The right edge is the column line after
  // the cell's last column less `xOffset`. False, adding nothing, for a cell outside the grid.
  bool AddCell(const nsPDFData::CLogicUnitCell& cell, const std::vector<float>& colPos, const std::string& text,
               float xOffset, const RTFCellColors& colors);
  // The rows: for every row its header, its slots from the first column to the last, "\row".
  std::string EndTable(int columns);

  // A line feed + "\trowd\irow" + index + "\trgaph0\trrh-" + twips(|height|) + "\trql", then
  // "\trleft" + twips(left) when the table is not in a text box, then "\rtlrow" or "\ltrrow" for a
  // row whose direction is stated. With `atLeast` the height is a least height ("\trrh" + twips)
  // that the row may outgrow: a row whose cells hold several lines keeps them all visible where a
  // reader's lines come out taller than the page's.
  static std::string CreateRowHeader(int rowIndex, bool inBox, float height, float left, bool atLeast = false,
                                     nsPDFData::ETableDirection direction = nsPDFData::ETableDirection::Unstated);
  // Merged and first: a line feed + "\clvmgf"; merged and not first: a line feed + "\clvmrg".
  static std::string CreateVerticalMerge(bool merged, bool first);
  // A line feed + "\clvertalt", then each present side (alpha not 0) in the order left, top, right,
  // bottom: "\clbrdrl\brdrs\brdrcf" + colour + "\brdrw" + twips(width), a line feed after the left,
  // top and right sides.
  static std::string CreateCellBorders(const nsPDFData::CLogicUnitCell& cell, const RTFCellColors& colors);
  static std::string CreateCellShading(int fillColor);
  // A line feed + "\cltxlrtb\cellx" + twips(right) + " " + text + "\cell".
  static std::string CreateCellEnd(float right, const std::string& text);
  static std::string CreateCell(const nsPDFData::CLogicUnitCell& cell, const std::string& text, float right, bool merged,
                                bool first, const RTFCellColors& colors);

  std::vector<std::string> m_vecCellTexts;  // rows x columns slots, row-major
  std::vector<std::string> m_vecRowHeaders;
  int m_iRows = 0;
  int m_iColumns = 0;
  nsPDFData::ETableDirection m_direction = nsPDFData::ETableDirection::Unstated;
};
