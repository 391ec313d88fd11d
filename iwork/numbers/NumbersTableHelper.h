// The table builder of the Numbers writer: collects the unit cells, the gridline style runs and the
// per-row and per-column counts of one table and assembles its "sf:tabular-info" element (geometry,
// style reference and the tabular model with grid, gridline styles and data source).
//
// Ids: the table element is "sf:tabular-info-" T; the model, grid and data source take T + 7, above
// the numbers 1 to 6 of the built-in table prototypes that every document carries.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "iwork/IWorkXmlHelper.h"

class CNumbersTableHelper {
 public:
  // A table of `rows` x `columns` unit cells (both at least 1).
  CNumbersTableHelper(int rows, int columns);

  // One more cell with content whose block starts in `row` (from 0).
  void CountContentCell(int row);
  // The 1-based edge numbers of the writer's edge claims.
  static int VerticalEdgeIndex(int line, int stride, int row) { return line + (row - 1) * stride; }
  static int HorizontalEdgeIndex(int line, int stride, int column) { return column + (line - 1) * stride; }
  // A run of the vector style `name` on vertical line `line` (from 0) over row `row` (from 1), and on
  // horizontal line `line` over column `column`. An empty name adds nothing.
  void AddVerticalRun(int row, int line, const std::wstring& name);
  void AddHorizontalRun(int column, int line, const std::wstring& name);
  // Writes the unit cells of the logic cell's block: the anchor carries the spans and the content
  // (a number text or the paragraphs of a text cell), the others are covered cells.
  void AddCell(const nsPDFData::CLogicUnitCell& cell, int cellNumber, float contentWidth, float contentHeight,
               const std::wstring& style, bool hasContent, const std::wstring& text, bool isNumber);
  // The whole table element; see the file comment for its ids.
  std::wstring TabularInfo(const nsPDFData::CLogicTable& table, int tableNumber, int geometryId, float pageOffsetY,
                           float nextTableY, bool tablesOnly) const;

  // "sf:ct" of unit cell (r, c): 0 for the first, 257 - C at the start of a later row, else -1.
  int CellCtValue(int row, int column) const;
  std::wstring VectorStyleRef(const std::wstring& name, int start, int stop) const;

  int m_iColCount;
  int m_iRowCount;
  std::vector<int> m_vecRowContentCount;
  std::vector<int> m_vecColCoveredCount;
  std::vector<int> m_vecRowCoveredCount;
  std::vector<std::wstring> m_vecVertRuns;
  std::vector<int> m_vecVertRunCount;
  std::vector<std::wstring> m_vecHoriRuns;
  std::vector<int> m_vecHoriRunCount;
  std::vector<std::wstring> m_vecCellXml;
  CIWorkXmlHelper m_xmlHelper;

 private:
  std::wstring GridlineStyles(const wchar_t* name, const std::vector<std::wstring>& runs,
                              const std::vector<int>& counts) const;
};
