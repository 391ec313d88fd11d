// The reader's entry points for the table-area editor: grid allocation and editing on behalf of the
// file record, and the page analysis behind the editor's detection and area commands.
//
// The analysis captures a page as the page conversion does, reduced to what table analysis needs:
// 72 dpi (so capture coordinates are page points), no pictures, no links, no user areas, no layout
// passes, and no removal of the shapes a table would consume. It runs under the process capture lock,
// so it never overlaps a page conversion or a page-picture render.
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "layout/Decorations.h"
#include "layout/GridEdit.h"
#include "layout/TableDetect.h"
#include "fonts/FontMatcher.h"
#include "reader/LoadedPage.h"
#include "reader/MuInterface.h"
#include "reader/capture/PageCapture.h"

using namespace nsPDFData;
using namespace nsPDFCapture;

namespace {

constexpr float kAnalysisDpi = 72.0f;



// The analysed page model, or null when MuPDF cannot load or run the page. The caller holds the
// capture lock.
CTextPage* CaptureForTables(CMuInterface& reader, const CCaptureLock& lock, int pageNumber) {
  CCaptureContext& cc = reader.m_captureContext;
  auto fail = [&cc]() -> CTextPage* {
    cc.m_vecClippedGlyphs.clear();
    cc.m_vecFakeBoldNodes.clear();
    return nullptr;
  };
  if (!reader.m_pContext || !reader.m_pDocument || pageNumber < 1 ||
      static_cast<size_t>(pageNumber) > reader.m_vecPageLinks.size())
    return fail();
  cc.m_fCaptureDpi = kAnalysisDpi;
  cc.m_nPaintMode = 0;

  CLoadedPage loaded(reader.m_pContext, reader.m_pDocument, pageNumber - 1);
  if (!loaded.page()) return fail();
  CPageBudgetScope budget(cc, reader.m_pCancel);
  CPageRecording rec;
  if (RecordPage(lock, reader.m_pContext, loaded.page(), cc, rec) != kCaptureOk ||
      budget.Failure() != nsMuLimits::EStop::None)
    return fail();
  CCapturedTextPage text;
  if (RunTextPass(lock, reader.m_pContext, rec, cc, text) != kCaptureOk) return fail();
  cc.m_fCaptureDpi = kAnalysisDpi;
  cc.m_nPaintMode = 0;
  cc.ClearPassRegistries();
  cc.m_vecFakeBoldNodes.clear();
  CCaptureRecords records;
  CCapturePixmap pixmap;
  if (RunCapturePass(lock, reader.m_pContext, rec, cc, &records, pixmap) != kCaptureOk) return fail();

  auto* page = new CTextPage;
  page->m_pfnGetWidthOfString = reader.m_pfnGetWidthOfString;
  page->m_layout = {{0, 0}, {rec.m_rcBounds.x1 - rec.m_rcBounds.x0, rec.m_rcBounds.y1 - rec.m_rcBounds.y0}};
  page->m_nPageNum = pageNumber;
  reader.ImportPaths(records, page);
  reader.ImportImages(records, page);
  records.Clear();

  std::vector<CPathObject*> lineCandidates, rectCandidates;  // no fills: no highlights, no hidden text
  CollectDecorationShapes(page, lineCandidates, rectCandidates, true);
  if (reader.m_pFontMatcher) reader.m_pFontMatcher->ResetPage();
  reader.ImportText(text, rectCandidates, page, false);
  if (!page->m_vecFontSubstitutions.empty()) CMuInterface::ApplyFontSubstitutions(page);
  if (reader.m_pFontMatcher) reader.m_pFontMatcher->ResetPage();
  cc.m_vecClippedGlyphs.clear();
  cc.m_vecFakeBoldNodes.clear();
  ApplyTextDecorations(page, lineCandidates, rectCandidates, true);
  return page;
}

}  // namespace

CGrid* CMuInterface::AllocGrid() { return new CGrid; }

CGrid* CMuInterface::CopyGrid(const CGrid* grid) { return grid ? new CGrid(*grid) : nullptr; }

CGrid* CMuInterface::CopyGridToPage(const CGrid* grid, int pageNum) {
  return grid ? new CGrid(*grid, pageNum) : nullptr;
}

void CMuInterface::DeleteGrid(CGrid* grid) { delete grid; }

void CMuInterface::AddGridLine(CGrid* grid, float x, float y, float width, float height) {
  if (grid) grid->AddGridLine(x, y, width, height);
}

int CMuInterface::GetHorilizeRowPos(CGrid* grid, float x, float y) { return grid ? grid->GetHorilizeRowPos(x, y) : -1; }

int CMuInterface::GetVerticalColPos(CGrid* grid, float x, float y) { return grid ? grid->GetVerticalColPos(x, y) : -1; }

void CMuInterface::RemoveRow(CGrid* grid, int index) {
  if (grid) grid->RemoveRow(index);
}

void CMuInterface::RemoveColumn(CGrid* grid, int index) {
  if (grid) grid->RemoveColumn(index);
}

void CMuInterface::DeleteGridLine(CGrid* grid, CLineObject* line) {
  if (grid) grid->DeleteGridLine(line);
}

void CMuInterface::MoveHorilizeLine(CGrid* grid, int index, float newY) {
  if (grid) grid->MoveHorilizeLine(index, newY);
}

void CMuInterface::MoveVerticalLine(CGrid* grid, int index, float newX) {
  if (grid) grid->MoveVerticalLine(index, newX);
}

void CMuInterface::GetSelectedCells(CGrid* grid, CSelectedCellInfo* info) {
  if (grid) grid->GetSelectedCells(info);
}

void CMuInterface::MergeSelectedCells(CGrid* grid, CSelectedCellInfo* info) {
  if (grid) grid->MergeSelectedCells(info);
}

void CMuInterface::MergeSelectedRows(CGrid* grid, CSelectedCellInfo* info) {
  if (grid) grid->MergeSelectedRows(info);
}

void CMuInterface::SplitSelectedCells(CGrid* grid, CSelectedCellInfo* info) {
  if (grid) grid->SplitSelectedCells(info);
}

CTextPage* CMuInterface::AnalyzeTablePage(int pageNumber) {
  CCaptureLock lock;
  return CaptureForTables(*this, lock, pageNumber);
}

CTextPage* CMuInterface::DetectTable(int pageNumber, bool bBaseOnData, bool bMinimunDivide) {
  (void)bBaseOnData;  // the editor's detection always uses the plain division
  (void)bMinimunDivide;
  CCaptureLock lock;
  CTextPage* page = CaptureForTables(*this, lock, pageNumber);
  if (page) DetectPageTables(page);
  return page;
}

void CMuInterface::DetectTableArea(CTextPage* page, CGrid* grid, bool bBaseOnData, bool bMinimunDivide) {
  if (page && grid) DetectTableInArea(page, grid, bBaseOnData, bMinimunDivide);
}

void CMuInterface::RebuildTable(CGrid* grid) {
  if (grid) RebuildLogicTable(grid);
}
