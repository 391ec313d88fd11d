// The options of the Excel conversion, as the file record keeps them and the spreadsheet writers
// read them.
#pragma once

struct ExcelConvertOption {
  int m_detectMethod = 2;         // 1 tables found by their borders, 2 by the position of the data
  bool m_bAllInOneSheet = false;  // one sheet for all pages
  bool m_bRetainAttr = false;     // keep text attributes
  bool m_bWriteTableOnly = false;
};
