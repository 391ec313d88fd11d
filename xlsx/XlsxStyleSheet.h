// The style table of the table-based spreadsheet writer: the distinct fonts, fills, borders and
// cell formats of a workbook, each found again when asked for twice, with the XML of "xl/styles.xml"
// built as entries are added. Indexes are positions counted from 0 and never change.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "xlsx/XlsxXmlBuilder.h"

// The four sides of a cell border, always in the order left, right, top, bottom. Colours hold
// components 0..255; an alpha of 0 marks an invisible side. Line types: 0 solid, 1 dashed,
// 2 dotted, 3 dash-dot, 4 dash-dot-dot, anything else solid. Widths in points.
struct CXlsxBorder {
  nsPDFData::CColor m_colors[4];
  int m_lineTypes[4] = {0, 0, 0, 0};
  float m_widths[4] = {0, 0, 0, 0};
};

// One cell format ("xf" of cellXfs).
struct CXlsxCellFormat {
  int m_nFill = 0;
  int m_nBorder = 0;
  std::wstring m_strVertical;    // "center", or empty for no attribute
  std::wstring m_strHorizontal;  // "left", "center", "right", or empty for no attribute
  bool m_bWrap = false;
  int m_nFont = 0;
  int m_nNumFmt = 0;  // number format id; 0 the general format
};

class CXlsxStyleSheet {
 public:
  // Starts with the default entries: fills "none" and "gray125", the empty border and a thin black
  // one, one cell format (left, centred vertically) and the font Verdana 10.
  CXlsxStyleSheet();
  ~CXlsxStyleSheet();
  CXlsxStyleSheet(const CXlsxStyleSheet&) = delete;
  CXlsxStyleSheet& operator=(const CXlsxStyleSheet&) = delete;

  // Finds or adds the font of that name (compared exactly) and integer point size.
  void AddFont(const std::wstring& name, int size, int& index);
  // Finds or adds a solid fill of the colour (0..255); an invisible colour is fill 0 ("none").
  void AddFill(const nsPDFData::CColor& color, int& index);
  // Finds or adds a border; a border without any visible side is border 0.
  void AddBorder(const CXlsxBorder& border, int& index);
  // Finds or adds a cell format.
  void AddCellFormat(int& index, int border, int fill, const std::wstring& vertical, const std::wstring& horizontal,
                     bool wrap, int font, int numFmt = 0);
  // The number format id of a format code (see XlsxNumberFormatId); custom codes are listed in the
  // written XML.
  int AddNumberFormat(const std::wstring& code);
  // The body of "xl/styles.xml": number formats, fonts, fills, borders, cellStyleXfs and cellXfs.
  std::wstring WriteXml() const;

  // ---- inner steps ---------------------------------------------------------------------------
  void AddDefaultFills();
  void AddDefaultBorders();
  void AddDefaultCellFormat();
  void AddDefaultFont();
  int FindFill(const std::wstring& key) const;
  int FindBorder(const CXlsxBorder& border) const;
  int FindCellFormat(const CXlsxCellFormat& format) const;
  std::wstring MakeFont(const std::wstring& name, const std::wstring& size) const;
  std::wstring MakeFill(const std::wstring& key) const;
  std::wstring MakeBorder(const CXlsxBorder& border) const;
  std::wstring MakeBorderSide(const std::wstring& side, const nsPDFData::CColor& color, int lineType, float width) const;
  std::wstring MakeCellFormat(const CXlsxCellFormat& format) const;
  // SpreadsheetML border style of a line type and width.
  static std::wstring BorderStyleName(int lineType, float width);

  size_t FontCount() const { return m_fonts.size(); }
  size_t FillCount() const { return m_fillKeys.size(); }
  size_t BorderCount() const { return m_borders.size(); }
  size_t CellFormatCount() const { return m_cellFormats.size(); }

 private:
  std::unique_ptr<CXlsxXmlBuilder> m_pBuilder;
  std::vector<std::wstring> m_fillKeys;  // "none", "gray125", then six-digit colour texts
  std::wstring m_strFillsXml;
  std::vector<CXlsxBorder> m_borders;
  std::wstring m_strBordersXml;
  std::vector<std::unique_ptr<CXlsxCellFormat>> m_cellFormats;
  std::wstring m_strCellFormatsXml;
  std::vector<std::pair<std::wstring, std::wstring>> m_fonts;  // name, size text
  std::wstring m_strFontsXml;
  std::vector<std::wstring> m_numberFormats;  // custom codes, ids from 164
};
