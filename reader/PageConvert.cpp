// One page of the open document becomes a page model analysed for the conversion's destination:
// the page is recorded once as a display list and replayed through a text pass and a capture pass;
// paths, images and text are imported; decorations, tables and drawings are analysed; links are
// attached; the layout of the destination runs; and the page's pictures are cut out of renders.
#include <algorithm>
#include <new>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "Common/TextHelper.h"
#include "layout/Decorations.h"
#include "layout/DestinationLayout.h"
#include "layout/Paragraphs.h"
#include "reader/BidiText.h"
#include "reader/DestinationPasses.h"
#include "fonts/FontMatcher.h"
#include "reader/LoadedPage.h"
#include "reader/MuInterface.h"

#include "reader/MuLimits.h"
#include "reader/PageImageRenderer.h"
#include "reader/PageRaster.h"
#include "reader/capture/PageCapture.h"

using namespace nsPDFData;
using namespace nsPDFCapture;

namespace {



bool IsIWork(int dest) { return dest == kDestPages || dest == kDestNumbers || dest == kDestKeynote; }

// A page size as far as a PDF can express it: 200 inches times the page's user unit.
float ClampPageSide(float side, float userUnit) {
  if (!(side > 0)) return 0;
  return std::min(side, nsMuLimits::kMaxPageSidePts * std::max(userUnit, 1.0f));
}

}  // namespace


CTextPage* CMuInterface::ConvertPage(int pageNumber, bool bTables, bool bBaseOnData, bool bMinimunDivide) {
  try {
    return ConvertPageModel(pageNumber, bTables, bBaseOnData, bMinimunDivide);
  } catch (const std::bad_alloc&) {
    // Memory ran out on this page (a page of text far beyond any real one): the page fails with a
    // reason, the reader stays usable for the next page or file.
    delete m_pTextPage;
    m_pTextPage = nullptr;
    m_captureContext.m_lstSkipNodes.clear();
    m_captureContext.m_vecClippedGlyphs.clear();
    m_captureContext.m_vecFakeBoldNodes.clear();
    m_strPageFailure = kPageNoMemory;
    return nullptr;
  }
}

CTextPage* CMuInterface::ConvertPageModel(int pageNumber, bool bTables, bool bBaseOnData, bool bMinimunDivide) {
  CCaptureLock lock;  // one page conversion, table analysis or picture render at a time
  m_strPageFailure.clear();
  CCaptureContext& cc = m_captureContext;
  cc.m_fCaptureDpi = 120.0f;
  cc.m_nPaintMode = 0;

  if (m_bDeletePrevPage) {
    delete m_pTextPage;
    for (CGrid* g : m_vecPageGrids) delete g;
    m_vecPageGrids.clear();
  } else if (m_pTextPage) {
    m_lstKeptPages.push_back(m_pTextPage);
  }
  m_pTextPage = nullptr;

  auto* page = new CTextPage;
  m_pTextPage = page;
  page->m_pfnGetWidthOfString = m_pfnGetWidthOfString;
  page->m_vecImageAreas = m_vecImageAreas;

  if (m_nDestType == kDestImages) {
    if (m_pImageOutputDev) {
      m_pImageOutputDev->SetCancelFlag(m_pCancel);
      int w = 0, h = 0;
      std::string tiff = m_pImageOutputDev->RenderPageToTiff(pageNumber, m_nImageDpi, w, h);
      if (tiff.empty()) m_strPageFailure = m_pImageOutputDev->RenderFailure();
      if (!tiff.empty()) {
        std::wstring wide;
        LocaleMbsToWString(tiff, wide);
        page->m_strTempImagePath = wide;
        m_vecTempFiles.push_back(wide);
      }
    }
    return page;
  }

  auto fail = [this]() -> CTextPage* {
    delete m_pTextPage;
    m_pTextPage = nullptr;
    m_captureContext.m_lstSkipNodes.clear();
    m_captureContext.m_vecClippedGlyphs.clear();
    m_captureContext.m_vecFakeBoldNodes.clear();
    return nullptr;
  };
  if (!m_pContext || !m_pDocument || pageNumber < 1 || static_cast<size_t>(pageNumber) > m_vecPageLinks.size())
    return fail();
  m_storeTrim.Trim(m_pContext);
  CLoadedPage loaded(m_pContext, m_pDocument, pageNumber - 1);
  if (!loaded.page()) return fail();

  // Every run of the page's content is bounded in operations and time and stops on cancel; a run
  // cut short fails the page, so that a page is converted whole or not at all.
  CPageBudgetScope budget(cc, m_pCancel, m_runLimits.m_dSeconds, m_runLimits.m_nOperations);
  const auto cut = [&budget] { return budget.Cancelled() || budget.Failure() != nsMuLimits::EStop::None; };
  CPageRecording rec;
  // A pass that ran out of memory says so, and so does a page whose content went beyond what MuPDF's
  // interpreter may nest or raise or whose run was cut by its time or operations.
  const auto failed = [this, &fail, &budget](int rc) {
    if (budget.Failure() != nsMuLimits::EStop::None)
      m_strPageFailure = nsMuLimits::StopReason(budget.Failure());
    else if (rc == kCaptureNoMemory)
      m_strPageFailure = kPageNoMemory;
    return fail();
  };
  if (const int rc = RecordPage(lock, m_pContext, loaded.page(), cc, rec); rc != kCaptureOk || cut())
    return failed(rc);
  // A page larger than any page whose text cannot all be kept is not converted in part.
  if (rec.m_bCropped) {
    m_strPageFailure = "the page is too large";
    return fail();
  }
  const float userUnit = nsMuLimits::PageUserUnit(m_pContext, loaded.page());
  page->m_layout = {{0, 0},
                    {ClampPageSide(rec.m_rcBounds.x1 - rec.m_rcBounds.x0, userUnit),
                     ClampPageSide(rec.m_rcBounds.y1 - rec.m_rcBounds.y0, userUnit)}};

  CCapturedTextPage text;
  if (const int rc = RunTextPass(lock, m_pContext, rec, cc, text); rc != kCaptureOk || cut()) return failed(rc);

  cc.m_nPaintMode = 0;
  cc.ClearPassRegistries();
  CCaptureRecords records;
  CCapturePixmap pixmap;
  if (const int rc = RunCapturePass(lock, m_pContext, rec, cc, &records, pixmap); rc != kCaptureOk || cut())
    return failed(rc);

  ImportPaths(records, page);
  if (m_nDestType != kDestEpub || m_bEpubNeedImage) ImportImages(records, page);
  records.Clear();

  std::vector<CPathObject*> lineCandidates, fillRects;
  CollectDecorationShapes(page, lineCandidates, fillRects, false);

  if (m_pFontMatcher) m_pFontMatcher->ResetPage();
  ImportText(text, fillRects, page, true);
  ChooseCjkFont(page);
  if (!page->m_vecFontSubstitutions.empty()) ApplyFontSubstitutions(page);
  if (m_pFontMatcher) m_pFontMatcher->ResetPage();
  cc.m_vecClippedGlyphs.clear();
  cc.m_vecFakeBoldNodes.clear();
  // A page that kept none of its text because of what could not be read is not converted as empty.
  if (page->m_lstObjects.empty() && page->m_vecTextBoxes.empty()) {
    if (rec.m_bUnreadable && nsMuLimits::PageContentShowsText(m_pContext, loaded.page()))
      m_strPageFailure = "the page's content is damaged";
    if (!m_strPageFailure.empty()) return fail();
  }

  CDestinationOptions opt{m_nDestType, m_nWordOption, m_bUseTableAreas, m_bEpubTableToImage, m_bEpubNeedImage};
  std::vector<CConsumedNode> consumed;
  RunDecorationAndTableStep(page, opt, m_vecTableAreas, bTables, bBaseOnData, bMinimunDivide, lineCandidates, fillRects,
                            consumed);
  for (const CConsumedNode& n : consumed) cc.AddSkipNode(n.m_nNodeNum, n.m_layout);
  // Grids that the table step made belong to the reader from here on.
  m_vecPageGrids.insert(m_vecPageGrids.end(), page->m_vecTableGrids.begin(), page->m_vecTableGrids.end());
  RunGraphicsStep(page, opt);

  ImportLinks(loaded.page(), page, m_vecPageLinks, m_nNextLinkId);
  for (CycleLink* l : m_vecPageLinks[static_cast<size_t>(pageNumber - 1)]) page->m_lstLinks.push_back(l);

  RunLayoutStep(page, m_nDestType, m_nWordOption);
  // Writers get the words of every line in reading order (right-to-left lines right to left); Word
  // sets the tab stops of a right-to-left paragraph from its right.
  PutWordsInReadingOrder(page, m_nDestType == kDestDocx || m_nDestType == kDestDoc);
  // Word and EPUB carry a paragraph on from one column into the next.
  if (m_nDestType == kDestDocx || m_nDestType == kDestEpub) MarkParagraphsRunningOn(page);

  if (m_nDestType != kDestXlsx) ExportPictures(lock, rec, pixmap, page, pageNumber);

  if (pageNumber == 1 && (m_nDestType == kDestDocx || m_nDestType == kDestPptx || m_nDestType == kDestXlsx ||
                          m_nDestType == kDestEpub || m_nDestType == kDestDoc)) {
    if (!m_pImageOutputDev) {
      std::string narrow;
      WStringToLocaleMbs(m_strFilePath, narrow);
      m_pImageOutputDev = new CPageImageRenderer(narrow, m_strPassword);
      if (!m_strTempDir.empty()) m_pImageOutputDev->SetTempDir(m_imageExport.m_strTempDirUtf8);
    }
    m_pImageOutputDev->SetCancelFlag(m_pCancel);
    int w = 0, h = 0;
    std::string tiff = m_pImageOutputDev->RenderPageToTempTiff(1, w, h);
    if (!tiff.empty()) LocaleMbsToWString(tiff, page->m_strTempImagePath);
  }

  cc.m_lstSkipNodes.clear();
  // The renders of the page's pictures run under the budget too.
  if (cut()) return failed(kCaptureOk);
  return page;
}

void CMuInterface::ExportPictures(const CCaptureLock& lock, const CPageRecording& rec, CCapturePixmap& pixmap,
                                  CTextPage* page, int pageNumber) {
  CCaptureContext& cc = m_captureContext;
  const bool iwork = IsIWork(m_nDestType);
  m_imageExport.m_nDestType = m_nDestType;

  std::vector<CLayout> consumedRects;
  for (const CSkipNode& n : cc.m_lstSkipNodes) consumedRects.push_back(n.m_rect);
  if (PicturesNeedRerender(consumedRects, *page)) {
    cc.SortSkipNodes();
    cc.m_bSkipListOff = 0;
    CCapturePixmap clean;
    if (RunCapturePass(lock, m_pContext, rec, cc, nullptr, clean) == kCaptureOk)
      m_imageExport.ExportPageImages(RasterFromPixmap(m_pContext, clean.Get(), cc.m_fCaptureDpi), *page, iwork);
    else
      m_imageExport.ExportPageImages(RasterFromPixmap(m_pContext, pixmap.Get(), cc.m_fCaptureDpi), *page, iwork);
    cc.m_bSkipListOff = 1;
  } else {
    m_imageExport.ExportPageImages(RasterFromPixmap(m_pContext, pixmap.Get(), cc.m_fCaptureDpi), *page, iwork);
  }

  const bool epub = m_nDestType == kDestEpub;
  const bool tablePictures = epub && m_bEpubTableToImage && !page->m_vecTableGrids.empty();
  if (page->m_vecImageAreas.empty() && !(epub && pageNumber == 1) && !tablePictures) return;
  cc.m_nPaintMode = 1;  // text is painted too; stays on until the next page sets capture mode
  CCapturePixmap full;
  if (RunCapturePass(lock, m_pContext, rec, cc, nullptr, full) != kCaptureOk) return;
  CPageRaster raster = RasterFromPixmap(m_pContext, full.Get(), cc.m_fCaptureDpi);
  auto next = [&cc]() { return cc.NextNodeNumber(); };
  if (!page->m_vecImageAreas.empty()) m_imageExport.ExportAreaImages(raster, *page, iwork, next);
  if (tablePictures) m_imageExport.ExportTableImages(raster, *page, next);
  if (epub && pageNumber == 1) m_imageExport.ExportEpubCover(raster);
}
