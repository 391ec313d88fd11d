// The Keynote writer: turns the converted pages of one PDF into a Keynote '09 presentation, a ZIP
// package holding the document file "index.apxl" and one JPEG file per picture, one slide per page
// over the built-in theme.
//
// The conversion job owns one writer for its whole life and drives it once per PDF: StartDocument,
// WritePage for every selected page in order, Finish and ReleaseHelpers. Each slide is built in
// memory, spilled to "tempStyle/slide-<i>.xml" in the work folder the moment it is complete, and
// streamed into index.apxl by Finish between the header, the theme and the user-interface block.
// A slide keeps its page's coordinates; the presentation takes the largest page width and height.
//
// Work folder: "TempCreateDir" in the temporary folder handed to StartDocument, or in the process's
// private work folder when none is given. The package is written under a temporary name beside the
// destination and renamed into place only when complete; a failed step makes Finish return false
// and leaves nothing under the destination name.
//
// Slides carry the page's pictures, in drawing order, with the slide scaffolding and style sheet;
// text, vector shapes and tables are not written yet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/keynote/KeynoteImageHelper.h"
#include "iwork/keynote/KeynoteSlideHelper.h"
#include "iwork/keynote/KeynoteStyleSheetHelper.h"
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

  // Prepares a new document for the package path `dst`. `pageCount` and `resourcesDir` are not
  // needed; `tempRoot` is where the work folder is made (the private work folder when empty).
  // False when the work folder cannot be made (Finish then fails too).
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
  std::unique_ptr<CKeynoteImageHelper> m_imgHelper;
  std::unique_ptr<CKeynoteStyleSheetHelepr> m_styleHelper;
  std::unique_ptr<CKeynotSlideHelper> m_slideHelper;
  std::unique_ptr<CKeynoeteHelper> m_keynoteHelper;
  std::wstring m_drawablesStr;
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
  std::wstring m_pageAnnonCharaStyleStr;
  std::wstring m_pageAnnonParaStyleStr;
  std::wstring m_pageAnnonEmptyParaStyleStr;
  std::wstring m_pageAnnonLayoutStyleStr;
  bool bHasEveryWriteTable = false;
  int m_iSpaceNoHighLightCount = 0;
  bool m_bHadAddImageStyle = false;
  bool m_bStarted = false;
  bool m_bFailed = false;  // a part could not be made: Finish fails

  // The opening of index.apxl: XML declaration and the key:presentation start tag.
  static std::wstring DocumentHeader();

 private:
  void WritePictures(nsPDFData::CTextPage& page, int i, std::vector<CZOrderContent>& drawables);
  bool WriteIndexApxl();
};
