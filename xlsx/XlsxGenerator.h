// The position-based spreadsheet writer. It does not use the tables of the page model: the text of
// each page is grouped into the cells of one table by the position of the lines and words (see
// TableGrouping.h), and the table is written as a worksheet (TableSheet.h) with rich-text shared
// strings (RichSharedStrings.h). One sheet per page ("Page" + page position), or all pages stacked
// on "Sheet1".
//
// The package is built in the work folder "TempCreateDir" from the template parts of
// "Resource/XlsxRes" and packed into the destination at the end; the destination appears only when
// the whole package was written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "xlsx/ExcelOptions.h"
#include "xlsx/CellModel.h"
#include "xlsx/XlsxPackage.h"

// The writer's process-wide options and the objects made while a document is converted.
struct XlsxGeneratorConfig {
  int m_bAllInOneSheet = 1;
  int m_bRetainAttr = 0;
  int m_bOnePagePerSheet = 0;
  int m_nFileType = 3;
  std::vector<nsPDFData::CTable*> m_vecTables;       // owned: every table made for the document
  std::vector<nsPDFData::CTextLine*> m_vecLinePieces;  // owned: pieces cut from lines (their words are not)
  std::vector<nsPDFData::CTextLine*> m_vecFrameCopies;  // owned with their words: text copied into its reading frame
  std::vector<std::wstring> m_vecNumberFormats;        // custom number format codes of number cells, ids from 164
  std::wstring m_strDestPath;

  // Frees the tables, the line pieces (never the words the pieces share with a line) and the copies.
  void ReleaseObjects();
};

// The process's configuration record, made on the first call; it lives until the process ends.
XlsxGeneratorConfig& GetXlsxGeneratorConfig();

class XlsxGenerator {
 public:
  XlsxGenerator() = default;
  ~XlsxGenerator();
  XlsxGenerator(const XlsxGenerator&) = delete;
  XlsxGenerator& operator=(const XlsxGenerator&) = delete;

  // Starts a workbook for `pageCount` pages (output type 3). `tempFolder` holds the package folder
  // (the private work folder when empty). Resets everything of an earlier document, also one that
  // was not finished. False when the package folder or a template part cannot be made.
  bool StartDocument(int pageCount, int fileType, ExcelConvertOption option, const std::wstring& destination,
                     const std::wstring& resourcesFolder, const std::wstring& tempFolder, GetWidthFunc callback);
  // Adds one page; `pageNumber` is its position among the converted pages, from 1. With one sheet
  // per page the page's sheet is written at once and the page may go afterwards; on the all-in-one
  // sheet the page must stay alive until Finish. False for a null page, before StartDocument or
  // after a failed write.
  bool WritePage(nsPDFData::CTextPage* page, int pageNumber);
  // Writes the workbook parts, packs the package into the destination and releases the document's
  // tables. True only when the whole package was written.
  bool Finish();
  // Ends a document that will not be finished: removes its package folder and releases its tables.
  void Discard();

  // Writes content types, application properties, workbook relationships, workbook, styles and
  // shared strings into the package folder.
  bool WritePackage();
  // The fill, border and cell-format lists of the style sheet from the registered cell formats.
  void BuildStyleLists(std::vector<nsPDFData::CCellFillAttr>& fills, std::vector<nsPDFData::CCellBorderAttr>& borders,
                       std::vector<std::pair<int, int>>& formats) const;
  // The style sheet part, and the shared-string part (of the items not yet spooled).
  std::wstring StylesXml() const;
  std::wstring SharedStringsXml() const;
  int SheetCount() const;
  std::wstring SheetName(int k) const;

  std::wstring m_XlsxDir;
  std::wstring m_CurrentDir;
  std::wstring m_XlsxFilePath;
  std::wstring m_SharedString;
  int m_pagesCount = 0;
  int64_t m_SiAmount = 0;
  std::vector<nsPDFData::CCellFmt> m_CellFmtList;
  std::vector<nsPDFData::CTable*> m_TableList;  // all-in-one mode: the pages' tables, not owned
  std::vector<std::pair<int, int>> m_PagesAndTablesNumList;

 private:
  // Writes the all-in-one sheet from the tables of the pages handed so far.
  bool WriteMergedSheet();
  // Moves the shared-string items gathered so far to the spool file beside the package folder.
  bool SpoolSharedStrings();
  // Writes the shared-string part, from the spool when items went there.
  bool WriteSharedStrings();

  CXlsxSpool m_sharedSpool;
  CXlsxPackageDir m_packageDir;
  bool m_bStarted = false;
  bool m_bFailed = false;
  bool m_bMergedWritten = false;
  int m_nMergedSheets = 1;  // the sheets the all-in-one table takes
};
