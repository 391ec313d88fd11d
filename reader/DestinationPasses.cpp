/*
 * Runs the page's decoration, table and graphics passes in a fixed order and picks among them by
 * destination. Decorations and tables read the same list of filled rectangles, so both finish
 * before the consumed shapes are removed from the page's paths.
 */
#include "reader/DestinationPasses.h"

#include "layout/DrawingGroups.h"
#include "layout/TableDetect.h"
#include "reader/MuInterface.h"
#include "reader/capture/CaptureContext.h"

using namespace nsPDFData;

void RunDecorationAndTableStep(CTextPage* page, const CDestinationOptions& opt, const std::vector<CGrid*>& tableAreas,
                               bool bTables, bool bBaseOnData, bool bMinimunDivide,
                               std::vector<CPathObject*>& lineCandidates, std::vector<CPathObject*>& fillRects,
                               std::vector<CConsumedNode>& consumed) {
  // This early return leaves both candidate lists filled and consumed unchanged.
  if (opt.m_nDestType == kDestEpub && !opt.m_bEpubTableToImage) return;
  ApplyTextDecorations(page, lineCandidates, fillRects, false);
  if (bTables) {
    if (opt.m_bUseTableAreas)
      BuildUserTables(page, fillRects, tableAreas);
    else
      DetectTables(page, fillRects, bBaseOnData, bMinimunDivide);
  }
  // The candidate lists point into the page's paths, which the removal may delete.
  lineCandidates.clear();
  fillRects.clear();
  RemoveConsumedShapes(page->m_vecPaths, consumed);
}

void RunGraphicsStep(CTextPage* page, const CDestinationOptions& opt) {
  if (opt.m_nDestType == kDestEpub) {
    // Without this flag an EPUB page keeps its images as captured, since the grouping below is
    // never reached for EPUB.
    if (opt.m_bEpubNeedImage) {
      NormalizePageImages(page);
      SortPageImages(page);
    }
    return;
  }
  GroupPageGraphics(page, nsPDFCapture::OverlapsAnyGrid);
}
