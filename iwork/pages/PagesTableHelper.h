// The grid of one table of a Pages document: turns a table of the page model into its
// sf:tabular-info drawable. The table writer makes one for each table, feeds it every cell and
// every styled border segment, asks once for the XML and deletes it.
//
// Gridlines: vertical line i (0 = left border) runs over one segment per row, horizontal line i
// (0 = top border) over one segment per column. A style run names the vector style of one segment.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "iwork/IWorkXmlHelper.h"

class CPagesTableHelper {
 public:
  CPagesTableHelper(int rows, int columns);
  ~CPagesTableHelper() = default;

  // Segment numbers, both from 1: vertical line `line` (1 = left border) at `row`, with lineCount
  // = columns + 1; horizontal line `line` (1 = top border) at `column`, with columnCount columns.
  static int VerticalSegmentIndex(int line, int lineCount, int row);
  static int HorizontalSegmentIndex(int line, int columnCount, int column);

  // One style run on vertical line `line` (0-based) for row `row` (1-based); nothing for an empty
  // style name or a line or row outside the table.
  void SetVerticalGridlineStyle(int row, int line, const std::wstring& styleName);
  // One style run on horizontal line `line` (0-based) for column `column` (1-based).
  void SetHorizontalGridlineStyle(int column, int line, const std::wstring& styleName);
  // Counts a cell with content whose first row is `rowIndex` (0-based).
  void CountRowContent(int rowIndex);
  // Stores the datasource elements of every grid position of the cell. Positions outside the
  // table are left out.
  void AddCell(const nsPDFData::CLogicUnitCell& cell, float contentWidth, float contentHeight,
               const std::wstring& cellStyleName, bool hasContent, const std::wstring& contentText);
  // The sf:tabular-info of the table, with the order orderBase + tableNumber.
  std::wstring WriteTabularInfo(const nsPDFData::CLogicTable& table, int tableNumber, int orderBase) const;

  int m_iColCount = 0;
  int m_iRowCount = 0;
  std::vector<int> m_vecRowContentCounts;
  std::vector<int> m_vecColCoveredCounts;
  std::vector<int> m_vecRowCoveredCounts;
  std::vector<std::wstring> m_vecVertGridlineRuns;
  std::vector<int> m_vecVertGridlineRunCounts;
  std::vector<std::wstring> m_vecHoriGridlineRuns;
  std::vector<int> m_vecHoriGridlineRunCounts;
  std::vector<std::wstring> m_vecCells;
  CIWorkXmlHelper m_xmlHelper;

 private:
  std::wstring StyleRun(const std::wstring& styleName, int start) const;
  void SetCellRange(const nsPDFData::CLogicUnitCell& cell, float contentWidth, float contentHeight,
                    const std::wstring& cellStyleName, bool hasContent, const std::wstring& contentText);
  std::wstring CellElement(const nsPDFData::CLogicUnitCell& cell, int row, int column, float contentWidth,
                           float contentHeight, const std::wstring& cellStyleName, bool hasContent,
                           const std::wstring& contentText) const;
  std::wstring GridlineStyles(const wchar_t* name, const std::vector<std::wstring>& runs,
                              const std::vector<int>& counts) const;
};
