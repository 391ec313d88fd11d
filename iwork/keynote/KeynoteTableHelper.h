// One table of a Keynote slide while it is written: the cell element of every grid position, the
// positions that merged cells cover, the filled cells per row and the border style runs of every
// gridline, and from them the table's "sf:tabular-info" drawable.
//
// Rows and columns are counted from 1 as in the page model; gridlines from 0 (0 is the top or left
// border). Cells and runs outside the grid are skipped: the page model comes from an untrusted PDF.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "iwork/IWorkXmlHelper.h"

class CKeynoteTableHelper {
 public:
  // A table of `rows` x `columns` grid positions (negative counts are taken as 0).
  CKeynoteTableHelper(int rows, int columns);

  // Stores the cell element of every position the cell covers and counts the covered positions of
  // a merged cell. False (nothing stored) for a cell that does not lie inside the grid.
  bool SetCell(const nsPDFData::CLogicUnitCell& cell, float contentWidth, float contentHeight,
               const std::wstring& cellStyle, bool hasContent, const std::wstring& cellText);
  // One border run on vertical gridline `line` (0..C) beside row `row` (1..R); none for an empty style.
  void AddVerticalGridlineRun(int row, int line, const std::wstring& vectorStyle);
  // One border run on horizontal gridline `line` (0..R) beside column `column` (1..C).
  void AddHorizontalGridlineRun(int column, int line, const std::wstring& vectorStyle);
  // Counts a cell with content in row `rowIndex` (from 0).
  void CountFilledCell(int rowIndex);
  static int HorizontalSegmentIndex(int row, int width, int column) { return column + (row - 1) * width; }
  static int VerticalSegmentIndex(int column, int width, int row) { return column + (row - 1) * width; }

  // The "sf:tabular-info" element of the table (number `tableNumber`, geometry `geometryNumber`,
  // table style "SFTTableStyle-" slide "-15", the model's "sf:id" `randomId`), placed at its own
  // position plus `yOffset`, or at (0, fixedY) with `fixedPosition`.
  std::wstring TabularInfo(const nsPDFData::CLogicTable& table, int tableNumber, int geometryNumber, float yOffset,
                           float fixedY, bool fixedPosition, int slideIndex, const std::wstring& randomId) const;
  std::wstring GridLine(bool column, int nc, int nsc, int ncoc, float size) const;
  std::wstring GridLines(bool column, int count, const std::wstring& content) const;
  std::wstring StyleRun(int gridlineIndex, int runCount, const std::wstring& runs) const;
  std::wstring GridlineStyles(bool vertical, int arraySize, const std::wstring& content) const;
  std::wstring Datasource(const std::wstring& content, int tableNumber) const;
  std::wstring Grid(int cellCount, int columns, int rows, const std::wstring& content, int tableNumber) const;
  std::wstring TabularModel(const std::wstring& randomId, const std::wstring& content, int tableNumber,
                            const std::wstring& tableStyle) const;
  std::wstring Geometry(int geometryNumber, float x, float y, float width, float height) const;
  std::wstring TabularStyle(const std::wstring& tableStyle) const;

  int m_iColumnCount;
  int m_iRowCount;
  std::vector<int> m_vecRowFilledCells;
  std::vector<int> m_vecColSpannedCells;
  std::vector<int> m_vecRowSpannedCells;
  std::vector<std::wstring> m_vecVertRuns;
  std::vector<int> m_vecVertRunCount;
  std::vector<std::wstring> m_vecHoriRuns;
  std::vector<int> m_vecHoriRunCount;
  std::vector<std::wstring> m_vecCellXml;

 private:
  CIWorkXmlHelper m_xml;
};
