// The table-based spreadsheet writer. Every converted page is laid out from top to bottom on a
// worksheet: each text line outside tables becomes a row with one cell in column A (a line of turned
// text a cell for each part of it that stands apart on the page, from column A on), each table of
// the page model becomes a run of rows keeping its rows, columns and merged cells (with borders,
// fills and column widths), followed by an empty spacer row; a block without a table ends with a
// spacer row too. The page's text boxes (turned text, blocks beside the flows) follow its flows,
// each written as a block. One sheet per page ("Page1", "Page2", ...) or the whole document on "Sheet1".
// Cell texts are rich-text shared strings; one-word texts that are numbers become number cells.
//
// The package is built in the work folder "TempCreateDir" and packed into the destination at the
// end; the destination appears only when the whole package was written.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"
#include "Common/NumberText.h"
#include "xlsx/XlsxPackage.h"
#include "xlsx/XlsxSheetRelsWriter.h"
#include "xlsx/XlsxStyleSheet.h"
#include "xlsx/XlsxTextMeasurer.h"

class CXlsxWriter {
 public:
  // `tempBase` holds the package folder (the private work folder when empty), `resourcesFolder`
  // holds "Resource/XlsxRes". `horizontal` is the alignment of table cells ("left", "center",
  // "right" or empty for none).
  CXlsxWriter(int pageCount, const std::wstring& tempBase, const std::wstring& resourcesFolder,
              const std::wstring& destination, GetWidthFunc callback, bool allInOneSheet, bool onePagePerSheet,
              bool retainAttr, bool writeAllContent, bool lineBreak, bool firstWordGap, const std::wstring& horizontal);
  // Removes the package folder of a workbook that was not finished.
  ~CXlsxWriter();
  CXlsxWriter(const CXlsxWriter&) = delete;
  CXlsxWriter& operator=(const CXlsxWriter&) = delete;

  // Whether the package folder and its template parts were made.
  bool IsReady() const { return m_bReady; }
  // Writes one page; `pageIndex` is its position among the converted pages, from 1. False for a
  // null page or after a failed write.
  bool WritePage(const nsPDFData::CTextPage* page, int pageIndex);
  // Completes a sheet still pending, writes the workbook parts and packs the package into the
  // destination. True only when the whole package was written.
  bool Finish(const std::wstring& folder);

  // ---- inner steps ----------------------------------------------------------------------------
  // Walks the children of a block; returns the run text (used inside table cells).
  std::wstring WalkBlock(const std::list<nsPDFData::CTextBase*>& children, bool inTable, int& fontIndex,
                         bool multiLine);
  // The runs of a line, with the number test, font, row height, hyperlink and cell width.
  std::wstring LineRuns(const nsPDFData::CTextLine& line, const nsPDFData::CTextLine* firstLine, bool inTable,
                        bool onlyLine, int& fontIndex, bool lineBreak, bool leadingBlank = false);
  // The runs of some words of `line` (all of them, or one cell's part of a turned line), as
  // LineRuns; with `fontWord` the first of them gives the cell's font.
  std::wstring WordRuns(const std::vector<const nsPDFData::CTextWord*>& words, const nsPDFData::CTextLine& line,
                        bool fontWord, bool inTable, bool onlyLine, int& fontIndex, bool lineBreak,
                        bool leadingBlank = false);
  // A row for a line outside tables: one cell in column A, or for turned text (`m_bTurnedText`) a
  // cell per part of the line that stands apart, from column A on.
  void WriteTextRow(const nsPDFData::CTextLine& line, int& fontIndex);
  void WriteTable(const nsPDFData::CLogicTable& table);
  void AppendSpacerRow();
  bool CompleteSheet(int n);
  void ResetSheet();
  // The number of a shared-string index written as a number, or false.
  bool NumberOf(int index, CCellNumber& number) const;
  // The target of a word's link: web addresses as they are, e-mail addresses with "mailto:";
  // page links have none (they lead to pages, not to addresses).
  static std::wstring LinkTarget(const nsPDFData::CTextWord& word);

  // ---- state ----------------------------------------------------------------------------------
  int m_nPageCount;
  std::wstring m_strDestPath;
  bool m_bAllInOneSheet;
  bool m_bOnePagePerSheet;
  bool m_bRetainAttr;
  bool m_bWriteAllContent;
  std::wstring m_strHorizontal;
  int m_nSharedStringCount = 0;
  int m_nReferencedStrings = 0;  // cells that show a shared string
  int m_nRowCount = 0;
  float m_fRowHeight = 0;
  float m_fCellTextWidth = 0;
  std::wstring m_strCurCellRef;
  std::wstring m_strSheetData;
  std::wstring m_strMerges;
  int m_nMergeCount = 0;
  int m_nTextColumns = 0;     // the most cells of a text row on the sheet
  bool m_bTurnedText = false;  // the text being written is turned on the page
  std::vector<float> m_vecColWidths;
  std::vector<CXlsxHyperlink> m_vecHyperlinks;
  std::vector<int> m_vecNumberIndexes;
  std::vector<CCellNumber> m_vecNumbers;
  CNumberNotation m_notation;  // of the page being written
  std::vector<bool> m_vecSheetsWritten;  // entry k - 1: sheet k was written

  CXlsxPackageDir m_packageDir;
  std::unique_ptr<CXlsxStyleSheet> m_pStyles;
  std::unique_ptr<CXlsxPartsWriter> m_pParts;
  std::unique_ptr<CXlsxSheetRelsWriter> m_pSheet;
  std::unique_ptr<CXlsxTextMeasurer> m_pMeasurer;

 private:
  bool m_bReady = false;
  bool m_bFailed = false;
  bool m_bFinished = false;
};

// The Excel conversion as the conversion job drives it for tables found by their ruling lines: one
// facade per file, made at the file's start, handed every page, finished, then destroyed.
class CXlsxAndCsvFileConvert {
 public:
  // Arguments as the job passes them: page count, temporary base folder, resources folder,
  // destination, measuring callback, all pages on one sheet, one sheet per page, keep text
  // attributes, write the text outside tables, file type (3 builds the workbook writer), line
  // breaks between the lines of a table cell, gap blanks before a line's first word (not
  // supported: the first word never gets any), horizontal alignment of table cells (0 none, 1 left,
  // 2 center, 3 right), and a flag that leaves the previous two as given.
  CXlsxAndCsvFileConvert(int pageCount, std::wstring tempBase, std::wstring resourcesFolder, std::wstring destination,
                         GetWidthFunc callback, bool allInOneSheet, bool onePagePerSheet, bool retainAttr,
                         bool writeAllContent, int fileType, bool lineBreak, bool firstWordGap, int horizontal,
                         bool keepSettings);
  ~CXlsxAndCsvFileConvert();
  CXlsxAndCsvFileConvert(const CXlsxAndCsvFileConvert&) = delete;
  CXlsxAndCsvFileConvert& operator=(const CXlsxAndCsvFileConvert&) = delete;

  // Whether the writer was made and its package folder is ready.
  bool IsReady() const { return m_xlsxWriter != nullptr && m_xlsxWriter->IsReady(); }
  bool WritePage(const nsPDFData::CTextPage* page, int pageIndex);
  bool Finish(const std::wstring& folder);

  CXlsxWriter* m_xlsxWriter = nullptr;  // owned
  int m_fileType;
};
