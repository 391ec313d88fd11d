// The Keynote writer: turns the converted pages of one PDF into a Keynote '09 presentation, a ZIP
// package holding the document file "index.apxl" and one JPEG file per picture, one slide per page
// over the built-in theme.
//
// The conversion job owns one writer for its whole life and drives it once per PDF: StartDocument,
// WritePage for every selected page in order, Finish and ReleaseHelpers. Each slide is built in
// memory (its drawables and generated styles in UTF-8), written to "tempStyle/slide-<i>.xml" in the
// work folder piece by piece the moment it is complete, without joining the pieces, and streamed
// into index.apxl by Finish between the header, the theme and the user-interface block.
// A slide keeps its page's coordinates; the presentation takes the largest page width and height.
//
// Work folder: "TempCreateDir" in the temporary folder handed to StartDocument, or in the process's
// private work folder when none is given. The package is written under a temporary name beside the
// destination and renamed into place only when complete; a failed step makes Finish return false
// and leaves nothing under the destination name.
//
// A slide carries the page's pictures and vector shapes in drawing order, then its text: every
// block a text box whose lines are paragraphs of measured runs (blanks or tabs for the gaps
// between words, spacer paragraphs for the gaps between lines, links around linked runs), rotated
// lines as rotated text boxes, and every table a Keynote table with its merged cells, borders and
// fills. Table ids come from one generator per document, so the same input gives the same package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/keynote/KeynoteImageHelper.h"
#include "iwork/keynote/KeynoteSlideHelper.h"
#include "Common/BaseData/TableData.h"
#include "iwork/keynote/KeynoteStyleSheetHelper.h"
#include "iwork/keynote/KeynoteTableHelper.h"
#include "iwork/keynote/KeynoteTextHelper.h"
#include "iwork/keynote/KeynoteTheme.h"

// One drawable waiting to be ordered on its slide.
struct CZOrderContent {
  int m_nZOrder = 0;
  std::wstring m_strContent;
};

class CKeynoteWriter {
 public:
  CKeynoteWriter() = default;
  ~CKeynoteWriter();
  CKeynoteWriter(const CKeynoteWriter&) = delete;
  CKeynoteWriter& operator=(const CKeynoteWriter&) = delete;

  // Prepares a new document for the package path `dst` with the theme of the resources folder
  // `resourcesDir`; `pageCount` is not needed; `tempRoot` is where the work folder is made (the
  // private work folder when empty). False when the theme cannot be read or the work folder
  // cannot be made (Finish then fails too).
  bool StartDocument(int pageCount, const std::wstring& dst, const std::wstring& resourcesDir,
                     const std::wstring& tempRoot, GetWidthFunc measure);
  // Writes the slide of `page`; `n` is the page's position among the written pages, from 1, and
  // numbers the slide n - 1. A null page becomes an empty slide. False before StartDocument or
  // when a picture or the slide file cannot be written.
  bool WritePage(nsPDFData::CTextPage* page, int n);
  // Assembles index.apxl, packs the package to the destination and removes the work folder. The
  // folder argument is not needed. True only when the package was written whole.
  bool Finish(const std::wstring& parentFolder);
  // Frees the slide scaffolding made by StartDocument.
  void ReleaseHelpers();

  // ---- state (read by the tests) ----
  std::vector<std::string> m_vecSlideFilesName;
  std::unique_ptr<CKeynoteTableHelper> m_TblHelper;
  std::unique_ptr<CKeynoteTextHelper> m_TxtHelper;
  std::unique_ptr<CKeynoteImageHelper> m_imgHelper;
  std::unique_ptr<CKeynoteStyleSheetHelepr> m_styleHelper;
  std::unique_ptr<CKeynotSlideHelper> m_slideHelper;
  std::unique_ptr<CKeynoeteHelper> m_keynoteHelper;
  // The slide's drawables and generated styles, kept in UTF-8 (a quarter of the wide text) as the
  // slide is written: on a page with tens of thousands of runs they are its largest part.
  std::string m_drawablesStr;
  int m_imageIndex = 0;
  int m_iShapeIndex = 0;
  int m_iTableCount = 0;
  int m_iGeoID = 21;
  int m_iTabsID = 1;
  float m_fLastPageLastPosY = 0;
  int m_iPageNum = 0;
  GetWidthFunc pcal = nullptr;
  std::wstring m_filePath;
  std::wstring m_tempFilePath;
  float m_fMaxPageWid = 0;
  float m_fMaxPageHei = 0;
  int m_iStyleID = 15;
  std::string m_pageAnnonCharaStyleStr;
  std::string m_pageAnnonParaStyleStr;
  std::string m_pageAnnonEmptyParaStyleStr;
  std::string m_pageAnnonLayoutStyleStr;
  bool bHasEveryWriteTable = false;
  int m_iSpaceNoHighLightCount = 0;
  bool m_bHadAddImageStyle = false;
  bool m_bStarted = false;
  bool m_bFailed = false;  // a part could not be made: Finish fails
  float m_fLastTablePosY = 0;
  CIWorkIdGenerator m_idGenerator;
  std::wstring m_themeText;  // the built-in theme, read by StartDocument
  // Stroke and pattern numbers run on from slide to slide so that no id repeats in the document.
  int m_iNextStrokeID = 225;
  int m_iNextPatternID = 225;  // the tables' model ids, restarted with every document

  // ---- the slide text walk (slide m_iPageNum - 1) ----
  // Appends the text boxes (and tables) of the blocks of one top-level object.
  void WriteTextGroup(nsPDFData::CTextLine* group);
  // The text boxes of the page's free and rotated text items, in UTF-8; tables among them go
  // straight to the drawables.
  std::string WriteLayoutItems(nsPDFData::CTextPage* page);
  // Appends to `out` in UTF-8 one text box for a block, or nothing when it has no line.
  void WriteTextBlock(nsPDFData::CTextLine* block, float y0, float x0, std::string& out);
  // The runs of one line; `minH` takes the smallest measured word height (words measured 0 high
  // are left out), `width` grows by the written gaps and words, `lastH` is the last word's height.
  std::wstring WriteWords(nsPDFData::CTextLine* line, float& minH, float& width, std::vector<float>& tabs, float x0,
                          bool relative, float& lastH);
  // The words come in reading order; those of a right-to-left line (rightToLeft) start on the right.
  std::wstring WriteWordList(const std::vector<const nsPDFData::CTextWord*>& words, float& minH, float& width,
                             std::vector<float>& tabs, float x0, bool relative, float& lastH,
                             bool rightToLeft = false);
  void AddSpaceCharacterStyle(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord& previous, bool first,
                              std::wstring& characterStyle, std::wstring& spaceStyle);
  // Spacer paragraphs standing for a vertical gap: 10-point ones and one for the rest.
  std::wstring WriteEmptySpaceParagraph(int i, float gap);
  // The table drawable and its styles.
  void WriteTable(nsPDFData::CLogicTable* table);
  std::wstring WriteCellText(nsPDFData::CTextLine* content, float x0, float y0);

  // The opening of index.apxl: XML declaration and the key:presentation start tag.
  static std::wstring DocumentHeader();

 private:
  void WritePictures(nsPDFData::CTextPage& page, int i, std::vector<CZOrderContent>& drawables);
  void WriteShapes(nsPDFData::CTextPage& page, int i, std::vector<CZOrderContent>& drawables);
  bool WriteIndexApxl();
};
