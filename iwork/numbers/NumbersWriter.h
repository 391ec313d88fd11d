// The Numbers writer: turns the converted pages of one PDF into one Numbers '09 document, a ZIP
// package holding "index.xml" and one JPEG file per picture.
//
// The conversion job drives it once per PDF: StartDocument, WritePage for every converted page in
// order, Finish and ReleaseHelpers. Each page becomes its own sheet ("Sheet p"), or all pages stand
// one below the other, 10 points apart, on one sheet. A page's character styles and drawables (or,
// with one sheet per page, its whole sheet) go to work files in the work folder's "tempStyle"
// folder when the page is done, the character styles in pieces once they reach m_nSpillPieceChars
// characters; Finish streams them into index.xml in page order. The styles kept for the whole
// document (paragraph, shape, table and spacer styles) and, with one sheet for all pages, the
// drawing order go to work files of their own as each page is done, so that memory does not grow
// with the number of pages.
//
// Work folder: "TempCreateDir" in the temporary folder handed to StartDocument, or in the process's
// private work folder when none is given. The package is written under a temporary name beside the
// destination and renamed into place only when complete; a failed step makes Finish return false
// and leaves nothing under the destination name.
//
// Identifiers are counted across the whole document: pictures, shapes and tables from 0,
// geometries from 21 (the built-in texts use 0 to 20); a sheet's geometry takes a number of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/IWorkFiles.h"
#include "iwork/numbers/NumbersDrawables.h"
#include "iwork/numbers/NumbersInfoHelper.h"
#include "iwork/numbers/NumbersStyleSheetHelper.h"
#include "iwork/numbers/NumbersTableHelper.h"
#include "iwork/numbers/NumbersTextHelper.h"
#include "iwork/numbers/NumbersOptions.h"

// One drawable of a page with its drawing-order number.
struct CZOrderRef {
  int m_nZOrder = 0;
  std::wstring m_strRef;
};

// Ascending drawing-order number.
bool CompareZOrderRef(const CZOrderRef& a, const CZOrderRef& b);

class CNumbersWriter {
 public:
  CNumbersWriter() = default;
  ~CNumbersWriter();
  CNumbersWriter(const CNumbersWriter&) = delete;
  CNumbersWriter& operator=(const CNumbersWriter&) = delete;

  // Prepares a new document of `pageCount` pages for the destination path. False when the work
  // folder cannot be made (Finish then fails too).
  bool StartDocument(int pageCount, const std::wstring& dst, const std::wstring& tempFolder, GetWidthFunc measure,
                     NumbersConvertOption option);
  // Writes a page; `pageNumber` is its position among the converted pages, from 1. False before
  // StartDocument or when a picture or work file could not be written.
  bool WritePage(nsPDFData::CTextPage* page, int pageNumber, bool keepTextAttributes);
  // Writes index.xml, packs the package at the destination and removes the work folder. True only
  // when the package was written whole.
  bool Finish();
  void ReleaseHelpers();

  // The folder that holds "Resource/NumbersRes" with the built-in style sheet and table prototypes
  // (the resources folder of the program); set before StartDocument.
  void SetResourcesFolder(const std::wstring& folder) { m_resourcesFolder = folder; }

  // ---- page text: every block of text becomes a text box at its place ----
  // Writes a text box for each child of a top-level object of the page (tables met among a
  // block's lines go to WriteTable); appends them to m_drawablesStr.
  void WriteTextGroup(nsPDFData::CTextLine* object);
  // The drawables of the page's text placed outside the flow: blocks, tables and turned lines.
  std::wstring WriteLayoutItems(nsPDFData::CTextPage* page);
  // The text box of a block whose top stands at `top` on the sheet; empty when it has no text line.
  std::wstring WriteTextBlock(nsPDFData::CTextLine* block, float top, float left);
  // The runs of a line, with the blank space in front of each run; `lineHeight` becomes the smaller
  // of itself and the runs' heights, `lineWidth` grows by the gaps and runs, tab positions go to
  // `tabs`, and `lastHeight` receives the height of the last run. The first run of a line gets a
  // tab in front of it only for an indent of four spaces or more, and nothing `inCell`.
  std::wstring WriteWords(nsPDFData::CTextLine* line, float& lineHeight, float& lineWidth, std::vector<float>& tabs,
                          float left, float& lastHeight, bool inCell = false);
  // Spacer paragraphs of `height` points in all (10-point ones and one for the rest).
  std::wstring WriteEmptySpaceParagraph(float height);
  // The character style of `word` and a new style for the blank in front of it.
  void AddSpaceCharacterStyle(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord& previous,
                              const nsPDFData::CTextWord& first, std::wstring& styleId, std::wstring& spaceStyleId);

  // ---- tables ----
  // Writes the table as a Numbers table on the current sheet, with its styles and drawing-order
  // reference. A table without rows or columns is skipped.
  void WriteTable(nsPDFData::CLogicTable* table);
  // Whether the cell holds one line of one run whose text is a number (see ParseCellNumber);
  // `text` then receives the number.
  bool IsSingleWordNumber(nsPDFData::CTextLine* content, std::wstring& text);
  // The paragraphs of a text cell whose text starts at x: one per line.
  std::wstring WriteCellText(nsPDFData::CTextLine* content, float x);

  std::vector<std::string> m_vecCharaStyleFileName;
  std::vector<std::string> m_vecDrawablesFileName;
  std::unique_ptr<CNumbersTextHelper> m_TxtHelper;
  std::unique_ptr<CNumbersGraphicsHelper> m_GraphicsHelper;
  std::unique_ptr<CNumbersInfoHelper> m_infoHelper;
  std::unique_ptr<CNumbersImageHelper> m_imgHelper;
  std::unique_ptr<CNumbersStyleSheetHelepr> m_styleHelper;
  std::wstring m_curPageZOrderContentStr;
  std::wstring m_drawablesStr;
  std::wstring m_workSpaceElements;
  int m_imageIndex = 0;
  int m_iShapeIndex = 0;
  int m_iTableCount = 0;
  int m_iPageTotalCount = 0;
  int m_iGeoID = 21;
  int m_iTabsID = 1;
  float m_fLastLinePosY = 0;
  float m_fLastPageLastPosY = 0;
  int m_iPageNum = 0;
  NumbersConvertOption m_convertOption;
  GetWidthFunc pcal = nullptr;
  std::wstring m_filePath;
  std::wstring m_tempFilePath;
  bool m_convertOnlyTable = false;
  float m_fLastTablePosY = 0;
  bool m_bIsFormateWordStyle = false;
  std::wstring m_pageAnnonCharaStyleStr;
  std::wstring m_pageAnnonParaStyleStr;
  std::wstring m_pageAnnonEmptyParaStyleStr;
  std::wstring m_pageAnnonLayoutStyleStr;
  bool bHasEveryWriteTable = false;
  int m_iSpaceNoHighLightCount = 0;
  bool m_bHadAddImageStyle = false;
  std::unique_ptr<CNumbersTableHelper> m_TblHelper;
  std::wstring m_resourcesFolder;
  bool m_bStarted = false;
  bool m_bFailed = false;  // a part could not be made: Finish fails
  // The characters the page's character styles may reach before they go to their work file; the
  // file's bytes are the same for any piece size.
  size_t m_nSpillPieceChars = size_t{1} << 20;

 private:
  std::string m_charaSpillPath;  // the page's character-style file once a piece went there
  IWorkSpillFile m_paraStyleSpill;       // the document's paragraph, shape and table styles
  IWorkSpillFile m_emptyParaStyleSpill;  // the document's spacer paragraph styles
  IWorkSpillFile m_orderSpill;           // the single sheet's drawing order
  // Moves the page's character styles to the end of its file (made by the first piece).
  bool SpillCharacterStyles();
  // Moves the document's gathered styles (and, with one sheet for all pages, the drawing order) to
  // their work files; false when one cannot be written.
  bool SpillDocumentParts();
  void WritePictures(nsPDFData::CTextPage& page, std::vector<CZOrderRef>& order);
  // The page's visible vector paths as shapes; a path without segments is skipped.
  void WriteShapes(nsPDFData::CTextPage& page, std::vector<CZOrderRef>& order);
  // Raises the single sheet's lowest edge to a drawable's bottom (page y + height + page offset).
  void NoteBottom(float pageY, float height);
  bool WriteIndexXml();
};
