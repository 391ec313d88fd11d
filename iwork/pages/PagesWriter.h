// The Pages writer: turns the converted pages of one PDF into one Pages '09 document, a ZIP
// package holding the main part "index.xml" (iWork '09 XML) and one JPEG file per picture.
//
// The conversion job owns one writer for its whole life and drives it once per PDF: StartDocument,
// WritePage for every selected page in order, Finish and ReleaseHelpers. The writer works in one of
// two modes chosen per document:
//   flowing mode (m_bIs09PagesVersion): the text of every page flows in the document body, one
//     section per page; pictures, shapes, tables, rotated and multi-column text float on the page;
//   text-box mode: every text group becomes a text box at its page position, and all drawables are
//     stacked by their drawing order.
// The text, styles and drawables go to files in the work folder's "tempStyle" folder as they are
// made and are read back in order when index.xml is assembled: each page's body and drawables
// when the page is written, each page's character styles and the document's graphic and cell
// styles in pieces once they reach m_nSpillPieceChars characters, so that a huge page never holds
// several whole copies of them in memory. The document's styles (paragraph styles as records,
// whose XML waits for the widest page) go to their files as each page is done, so that memory does
// not grow with the number of pages.
//
// Work folder: "TempCreateDir" in the temporary folder handed to StartDocument, or in the process's
// private work folder when none is given. The package is written under a temporary name beside the
// destination and renamed into place only when complete; a failed step makes Finish return false
// and leaves nothing under the destination name.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/IWorkFiles.h"
#include "iwork/pages/PageInfoHelper.h"
#include "iwork/pages/PageStyleSheetHelper.h"
#include "iwork/pages/PagesDrawables.h"
#include "iwork/pages/PagesTableHelper.h"
#include "iwork/pages/PagesTextHelper.h"

// The settings with which a block's paragraphs are written (see WriteParagraphGroup).
struct CParagraphGroupSettings {
  bool m_bInFlow = false;       // paragraph styles get the page width; spacers after tables
  bool m_bMayEndPage = false;   // the last paragraph may close the page's section
  bool m_bFramed = false;       // no break paragraphs around tables
  float m_fScale = 0;           // line-spacing multiplier of rotated text
  bool m_bLastColumn = false;   // the block is its group's last block
  bool m_bUseScale = false;     // the scale replaces the paragraph's own multiplier
  bool m_bLastGroup = false;    // the group is the page's last object
  bool m_bInCell = false;       // indents reduced by 2 points
};

class CPagesWriter {
 public:
  CPagesWriter() = default;
  ~CPagesWriter();
  CPagesWriter(const CPagesWriter&) = delete;
  CPagesWriter& operator=(const CPagesWriter&) = delete;

  // Prepares a new document of `pageCount` pages for the destination path. `destType` (11),
  // `wordOption` and `resourcesFolder` are not needed. `tempFolder` is where the work folder is made
  // (the private work folder when empty); `useTextbox` chooses text boxes over flowing text.
  // False when the work folder cannot be made (Finish then fails too).
  bool StartDocument(int pageCount, int destType, int wordOption, const std::wstring& dst,
                     const std::wstring& resourcesFolder, const std::wstring& tempFolder, GetWidthFunc pcal,
                     bool useTextbox);
  // Appends a page; `pageNumber` is its position among the written pages, from 1. A null page is
  // written as an empty page of the previous page's size. False before StartDocument or when a
  // work file cannot be written.
  bool WritePage(nsPDFData::CTextPage* page, int pageNumber);
  // Assembles index.xml, packs the package to the destination and removes the work folder. The
  // folder argument is not needed. True only when the package was written whole.
  bool Finish(const std::wstring& folder);
  // Frees the helpers made by StartDocument.
  void ReleaseHelpers();

  // ---- text groups, columns and spacers ----
  std::wstring WriteTextBlock(nsPDFData::CTextLine* group, bool isLast);
  std::wstring WriteLayoutItems(nsPDFData::CTextPage* page);
  std::wstring WriteParagraphGroup(nsPDFData::CTextLine* block, const CParagraphGroupSettings& settings);
  std::wstring WriteSpaceLineParagraph(float height, bool sectionAllowed, bool isLast, bool keepLineEnd,
                                       bool noContainerBreak);
  std::wstring WriteEmptySpaceParagraph(float height);
  std::wstring ChooseSpacerBreak(bool sectionAllowed, bool isLast, int pageCount, int currentPage, bool keepLineEnd,
                                 bool noContainerBreak) const;
  // The value cut to the step (0.1 or 0.01) toward zero; `rest` receives what was cut off.
  static float SplitSpacing(float value, float step, float& rest);
  // Takes the surplus in whole hundredths once it reached 0.01 points; false (and 0) before.
  bool TakeSpacingSurplus(float& taken);
  // The line-spacing multiplier of a rotated block: its width over the sum of its runs' measured
  // heights; 1 when the runs carry no measured height.
  static float RotatedLineScale(const nsPDFData::CTextLine& block);

  // ---- paragraphs, lines and runs ----
  std::wstring WriteParagraph(nsPDFData::CTextLine* paragraph, const CParagraphGroupSettings& settings, float tabOrigin,
                              bool isGroupLast);
  std::wstring WriteWords(nsPDFData::CTextLine* line, std::vector<float>& tabStops, float tabOrigin,
                          float& lineHeight);
  void AddSpaceCharacterStyle(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord* next, bool isLineLast,
                              std::wstring& wordStyle, std::wstring& spaceStyle);

  // ---- tables ----
  void WriteTable(nsPDFData::CLogicTable* table);

  // ---- state ----
  std::unique_ptr<CPagesTableHelper> m_pageTblHelper;
  std::unique_ptr<CPaegsTextHelper> m_pageTxtHelper;
  std::unique_ptr<CPageStyleSheetHelepr> m_pageStyleHelper;
  std::unique_ptr<CPageInfoHelper> m_pageInfoHelper;
  std::unique_ptr<CPagesImageHelper> m_pageImgHelper;
  std::unique_ptr<CPagesGraphicsHelper> m_pageGraphicsHelper;
  GetWidthFunc pcal = nullptr;
  std::wstring m_pageAnnonCharaStyleStr;
  std::wstring m_pageAnnonParaStyleStr;
  std::wstring m_pageAnnonEmptyParaStyleStr;
  std::wstring m_pageAnnonLayoutStyleStr;
  std::wstring m_pageGroupDrawStr;
  int m_iCurPageNum = 0;
  int m_iPagesCount = 0;
  int m_iGraphicsCount = 0;
  std::wstring m_filePath;
  std::wstring m_tempFilePath;
  bool bHasEveryWriteTable = false;
  int m_iSpaceNoHighLightCount = 0;
  int m_iPagesImageCount = 0;
  int m_iTableCount = 0;
  int m_iLayoutCount = 0;
  bool m_bHadAddImageStyle = false;
  bool m_bIs09PagesVersion = false;
  int m_iMaxTextBoxIndex = 0;
  std::vector<std::string> m_vecCharaStyleFileName;
  std::vector<std::string> m_vecDrawablesFileName;
  float m_fCurPageWidth = 0;
  float m_fPageSurplus = 0;
  bool m_bIsCurFlowLastBlockIsTbl = false;
  bool m_bStarted = false;
  bool m_bFailed = false;     // a part could not be made: Finish fails
  nsPDFData::CSize m_lastPageSize;
  // The characters a gathered text (the page's character styles or drawables, the document's
  // graphic and cell styles) may reach before it goes to its work file; the file's bytes are the
  // same for any piece size.
  size_t m_nSpillPieceChars = size_t{1} << 20;

 private:
  IWorkSpillFile m_charaSpill;      // the current page's character styles
  IWorkSpillFile m_drawablesSpill;  // the current page's page group
  IWorkSpillFile m_paraSpill;       // the document's graphic, cell and border styles
  IWorkSpillFile m_bodySpill;       // the page sections of the body, page by page
  IWorkSpillFile m_layoutSpill;     // the document's column layouts
  IWorkSpillFile m_emptyParaSpill;  // the document's spacer paragraph styles

  std::string SpillPath(const wchar_t* name) const;
  // Appends the texts to the page's drawables; when they would pass the piece size, what was
  // gathered and the texts go straight to the page's drawables file.
  void AppendDrawables(std::initializer_list<const std::wstring*> texts);
  // The drawable shape of a text box holding `text` (paragraphs) in its text storage.
  void AppendTextBoxDrawable(const std::wstring& text, const std::wstring& layoutStyle, float x, float y, float width,
                             float height, float angle);
  // Moves each gathered text that reached the piece size to its file; a failure fails the document.
  void SpillLargeParts();
  // The page's character styles and drawables to their files, the spills starting anew; the
  // document's styles gathered on the page to theirs.
  bool FinishPageSpills(int pageNumber);
  void WritePictures(nsPDFData::CTextPage& page, bool textBoxMode);
  void WriteShapes(nsPDFData::CTextPage& page, bool textBoxMode);
  bool WriteIndexXml();
};

// A drawing number of the page model as a drawable order.
int DrawingOrder(long long nodeNumber);
