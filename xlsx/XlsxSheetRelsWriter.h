// Worksheet pieces of the table-based spreadsheet writer: the fragments of a worksheet part
// (dimension, views, columns, rows, cells, merges, hyperlinks, page set-up) and its relationships,
// and the grid that lays one table of the page model out as rows of cells on a sheet.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "xlsx/XlsxStyleSheet.h"
#include "xlsx/XlsxXmlBuilder.h"

// A hyperlink of a sheet: the cell reference ("B7") and the link target.
using CXlsxHyperlink = std::pair<std::wstring, std::wstring>;

class CXlsxSheetRelsWriter {
 public:
  CXlsxSheetRelsWriter();
  ~CXlsxSheetRelsWriter();
  CXlsxSheetRelsWriter(const CXlsxSheetRelsWriter&) = delete;
  CXlsxSheetRelsWriter& operator=(const CXlsxSheetRelsWriter&) = delete;

  // "A1" for an empty reference, else "A1:" + ref.
  std::wstring MakeDimension(const std::wstring& ref) const;
  // The sheet view; the selected form marks the sheet's tab as the workbook's selected one.
  std::wstring MakeSheetViews(bool selected) const;
  std::wstring MakeSheetFormatPr() const;
  // One "col" per width (points; written in character units, width / 5.5); empty for no widths.
  std::wstring MakeColumnList(const std::vector<float>& widths) const;
  std::wstring MakeCol(int i, float width) const;
  std::wstring MakeSheetData(const std::wstring& rows) const;
  std::wstring MakeMergeCells(int count, const std::wstring& merges) const;
  std::wstring MakeMergeCell(const std::wstring& from, const std::wstring& to) const;
  std::wstring MakePhoneticPr() const;
  // Hyperlink i (from 1) refers to relationship "rId" + i; empty for no hyperlinks.
  std::wstring MakeHyperlinks(const std::vector<CXlsxHyperlink>& links) const;
  // Page margins and set-up; the printer settings are relationship "rId" + (links + 1).
  std::wstring MakePageSetup(int links) const;
  // A row element with an end tag, ready for cells.
  std::wstring MakeRow(int row, int spanEnd, float height) const;
  // A cell: value -1 a styled empty cell; a number cell holding `numberText`; else a cell showing
  // shared string `value`.
  std::wstring MakeCell(int row, int column, int style, int value, bool isNumber, const std::wstring& numberText) const;
  // The row with the cells inserted before its end tag.
  std::wstring AppendCells(const std::wstring& row, const std::wstring& cells) const;
  // "C7" for column 3 and row 7 (both from 1).
  std::wstring CellReference(int column, int row) const;
  // Column letters of a zero-based column.
  std::wstring ColumnLetters(int column) const;
  // The worksheet's relationships: the hyperlink targets (external), then the printer settings.
  std::wstring MakeSheetRels(const std::vector<CXlsxHyperlink>& links) const;

 private:
  std::unique_ptr<CXlsxXmlBuilder> m_pBuilder;
};

// The border record of a table cell's four sides.
CXlsxBorder BorderOfCell(const nsPDFData::CLogicUnitCell& cell);

// One table laid out on a sheet: its rows start after `rowOffset` sheet rows; rows x columns cell
// positions of which each merged range shows its text at its top-left position.
class CXlsxTableGrid {
 public:
  CXlsxTableGrid(int rowOffset, int rows, int columns, CXlsxStyleSheet* styles);
  ~CXlsxTableGrid();
  CXlsxTableGrid(const CXlsxTableGrid&) = delete;
  CXlsxTableGrid& operator=(const CXlsxTableGrid&) = delete;

  // Merges the table's column widths into the sheet's list: each column keeps the widest seen.
  void UpdateColumnWidths(std::vector<float>& widths, const std::vector<float>& columnPositions) const;
  // One row element per table row, as tall as the distance of its row lines plus 5 points.
  void AddRows(const std::vector<float>& rowPositions, int columns);
  bool IsMerged(const nsPDFData::CLogicUnitCell& cell) const;
  // Whether the cell's rows and columns lie inside the table (cells outside are not written).
  bool IsInside(const nsPDFData::CLogicUnitCell& cell) const;
  // The merge element of the range; rows are sheet rows.
  std::wstring MakeMergeRef(int startColumn, int endColumn, int startRow, int endRow) const;
  // The start column's width, plus the end column's when merged (columns from 1).
  float CellWidth(bool merged, int startColumn, int endColumn, const std::vector<float>& widths) const;
  // Places the cell at every position it covers (the value only at its first).
  void AddCell(const nsPDFData::CLogicUnitCell& cell, int columns, int value, bool merged, bool wrap, int font,
               const std::wstring& horizontal, bool retainAttr, bool isNumber, const std::wstring& numberText,
               int numFmt = 0);
  int CellStyle(const nsPDFData::CLogicUnitCell& cell, bool wrap, int font, const std::wstring& horizontal,
                bool retainAttr, int numFmt = 0);
  // The rows with their cells.
  std::wstring MakeRowsXml(int columns) const;

 private:
  CXlsxStyleSheet* m_pStyles;  // not owned
  CXlsxSheetRelsWriter m_writer;
  std::vector<std::wstring> m_rows;
  std::vector<std::wstring> m_cells;
  int m_nRowOffset;
  int m_nRows;
  int m_nColumns;
};
