// The converter screen's side of the area editor: every call of the preview goes to the record of
// the file selected in the list, which owns the areas the conversion uses. The screen keeps no copy.
// Calls do nothing without a selection (queries give their neutral answer); those that need the
// page content also do nothing for a file that is still locked.
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <pugixml.hpp>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/FileListController.h"
#include "app/PDFConverter/BriskPDFView.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "job/AreaFile.h"
#include "shell/Settings.h"

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;
using nsPDFData::CSelectedCellInfo;

namespace {
// Counts only entries with m_gridType 1 and skips null ones: two such areas beside one of another
// type give 2. The callers use the result just to tell zero from non-zero.
int CountTableAreas(PDFFileInfo& item, int page) {
  int count = 0;
  for (const CGrid* g : item.getGrids(page))
    if (g && g->m_gridType == 1) ++count;
  return count;
}
}  // namespace

// Null without a selection. An area obtained here is meant to come back through addGrid, which
// settles who owns it.
CGrid* PDFConverterView::allocGrid() {
  PDFFileInfo* item = selectedFileInfo();
  return item ? item->allocGrid() : nullptr;
}

// Takes the area over whatever the outcome: on true the record holds it, on false with a non-null
// area it has been deleted here. After false the caller must not touch the pointer again.
bool PDFConverterView::addGrid(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (!area) return false;
  // The first table area on a page ends automatic detection there: the page's other tables now come
  // only from drawn areas, which the user cannot see happen, so the status line says it.
  const bool endsDetection =
      item && area->m_gridType == 1 && item->enableAutoDetect() && item->autoDetectTable(area->m_pageNum);
  // endsDetection has to be worked out before this call, because adding the area is what changes
  // the page's detection state.
  if (item && item->addGrid(area)) {
    if (endsDetection) showPreviewStatus(LoadQString("IDS_AREA_ENDS_DETECTION").arg(area->m_pageNum));
    return true;
  }
  // Nobody else holds the area: it would be lost.
  delete area;
  return false;
}

// A page that stopped detecting its tables only for the areas drawn on it detects them again once
// its last table area goes; the status line says so, as it said when the first one came.
void PDFConverterView::deleteGrid(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (!item || !area) return;
  // Read before the deletion, since the area may no longer exist when the message needs its page
  // number.
  const int page = area->m_pageNum;
  // The deletion has to stay the left operand: with enableAutoDetect() first, a file whose
  // automatic detection is off would skip the deletion as well, not just the message.
  if (item->deleteGrid(area) && item->enableAutoDetect())
    showPreviewStatus(LoadQString("IDS_AREA_DELETE_RESUMES_DETECTION").arg(page));
}

// A page of 1 or more clears that page; a smaller number is reported as clearing the whole file,
// with a message that names no page.
void PDFConverterView::clearGrid(int page) {
  PDFFileInfo* item = selectedFileInfo();
  if (!item) return;
  // Zero means that no page went back to detecting its tables, so the status line stays as it is.
  const int resumed = item->clearGrid(page);
  if (resumed == 0 || !item->enableAutoDetect()) return;
  if (page >= 1)
    showPreviewStatus(LoadQString("IDS_AREA_DELETE_RESUMES_DETECTION").arg(page));
  else
    showPreviewStatus(LoadQString("IDS_AREAS_CLEARED_RESUME_DETECTION"));
}

// A negative fileIndex means the selected file. A missing file or a page outside 1 to pageCount()
// yields the empty member list, because the returned reference must still be valid after the call;
// a local list would not be.
const std::list<CGrid*>& PDFConverterView::getGrids(int fileIndex, int page) {
  PDFFileInfo* item = fileIndex < 0 ? selectedFileInfo() : fileAt(fileIndex);
  if (!item || page < 1 || page > item->pageCount()) return m_lstEmptyGrids;
  return item->getGrids(page);
}

void PDFConverterView::AddGridLine(CGrid* area, CLayout lineRect) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->AddGridLine(area, lineRect);
}

// Returns -1 when no file is selected, so a caller has to test for it before using the result as
// an index.
int PDFConverterView::GetHorilizeRowPos(CGrid* area, CPoint point) {
  PDFFileInfo* item = selectedFileInfo();
  return item ? item->GetHorilizeRowPos(area, point) : -1;
}

int PDFConverterView::GetVerticalColPos(CGrid* area, CPoint point) {
  PDFFileInfo* item = selectedFileInfo();
  return item ? item->GetVerticalColPos(area, point) : -1;
}

void PDFConverterView::RemoveRow(CGrid* area, int rowIndex) {
  if (PDFFileInfo* item = selectedFileInfo()) item->RemoveRow(area, rowIndex);
}

void PDFConverterView::RemoveColumn(CGrid* area, int columnIndex) {
  if (PDFFileInfo* item = selectedFileInfo()) item->RemoveColumn(area, columnIndex);
}

void PDFConverterView::MoveHorilizeLine(CGrid* area, int rowIndex, float y) {
  if (PDFFileInfo* item = selectedFileInfo()) item->MoveHorilizeLine(area, rowIndex, y);
}

void PDFConverterView::MoveVerticalLine(CGrid* area, int columnIndex, float x) {
  if (PDFFileInfo* item = selectedFileInfo()) item->MoveVerticalLine(area, columnIndex, x);
}

// Without a selected file the structure is not written, so whatever the caller put in it
// beforehand stays.
void PDFConverterView::GetSelectedCells(CGrid* area, CSelectedCellInfo* selection) {
  if (PDFFileInfo* item = selectedFileInfo()) item->GetSelectedCells(area, selection);
}

void PDFConverterView::MergeSelectedCells(CGrid* area, CSelectedCellInfo* selection) {
  if (PDFFileInfo* item = selectedFileInfo()) item->MergeSelectedCells(area, selection);
}

void PDFConverterView::MergeSelectedRows(CGrid* area, CSelectedCellInfo* selection) {
  if (PDFFileInfo* item = selectedFileInfo()) item->MergeSelectedRows(area, selection);
}

void PDFConverterView::SplitSelectedCells(CGrid* area, CSelectedCellInfo* selection) {
  if (PDFFileInfo* item = selectedFileInfo()) item->SplitSelectedCells(area, selection);
}

void PDFConverterView::rebuildTable(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->rebuildTable(area);
}

// The two flags choose the analysis: false, false here; true, false for the analysis by data;
// true, true for the minimum divide. beginDetectSheet takes the same pair after its isDetect
// argument.
void PDFConverterView::clickAnalyzeTableSelectedAuto(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && area && !IsLockedWithoutPassword(item)) item->detectTableArea(area, false, false);
}

void PDFConverterView::clickCopyRow(float rowOffset, int page) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->addRowToAll(rowOffset, page);
}

void PDFConverterView::clickCopyColumn(float columnOffset, int page) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->addColumnToAll(columnOffset, page);
}

void PDFConverterView::clickCopyLayout(int page) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->copyLayout(page);
}

int PDFConverterView::getPageImageRotation(int page, int fileIndex) {
  const PDFFileInfo* item = fileIndex < 0 ? selectedFileInfo() : fileAt(fileIndex);
  return item ? item->pageImageRotation(page) : 0;
}

void PDFConverterView::setPageImageRotation(int page, int degrees) {
  if (PDFFileInfo* item = selectedFileInfo()) item->setPageImageRotation(page, degrees);
}

// Answers true for no selection and for a locked file, so the caller sees automatic detection as
// on until a readable file says otherwise.
bool PDFConverterView::enableAutoDetection() {
  const PDFFileInfo* item = selectedFileInfo();
  if (!item || IsLockedWithoutPassword(item)) return true;
  return item->enableAutoDetect();
}

// Starts from the option sheet's copy and writes the whole option to each listed file, not just
// the detection method. The sheet's copy, the preview's edit permission and the stored setting
// follow, so that they agree with the files.
void PDFConverterView::changeToDetectBaseOnTable() {
  if (!selectedFileInfo()) return;
  ExcelConvertOption option = _excelOptionView->excelOption();
  option.m_detectMethod = 1;
  for (PDFFileInfo* item : getFileList()) item->setExcelOption(option);
  _excelOptionView->setExcelOption(option);
  _pdfview->setCanModifyTableGrid(true);
  AppSettings().SetInt("Detect Method", 1);
  AppSettings().Sync();
}

void PDFConverterView::clickAnalyzeTableSelectedByData(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && area && !IsLockedWithoutPassword(item)) item->detectTableArea(area, true, false);
}

void PDFConverterView::clickAnalyzeTableSelectedMinimunDivide(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && area && !IsLockedWithoutPassword(item)) item->detectTableArea(area, true, true);
}

// ---- table detection ------------------------------------------------------------------------------

PDFFileInfo* PDFConverterView::editableFileInfo() const {
  PDFFileInfo* item = selectedFileInfo();
  // The two sheet pointers double as busy flags: non-null from the start of a detection or an area
  // load until stopDetectTable or stopAreaLoad clears them. Changes to the areas that go through
  // this check are refused in between, as they are during a conversion.
  if (!item || IsLockedWithoutPassword(item) || _bConverting || m_tableDetectWndCtrl || m_areaLoadSheet) return nullptr;
  return item;
}

// Runs directly in this call, without the sheet or run number that the whole-file detections use,
// so the areas can be counted as soon as detectTable returns.
void PDFConverterView::clickDetectTableCurrentPage(int page) {
  if (fileCount() == 0) return;
  PDFFileInfo* item = editableFileInfo();
  if (!item || page < 1 || page > item->pageCount()) return;
  _pdfview->clearAreaReferences();  // the page's table areas are replaced
  item->detectTable(page, nullptr, false, false);  // measured with GetWidthOfString
  _pdfview->RefreshPageRect(page);
  if (CountTableAreas(*item, page) == 0)
    showPreviewStatus(LoadQString("IDS_NO_TABLE_ON_PAGE").arg(page));
  else
    clearPreviewStatus();
}

// The only caller that passes isDetect as true; endDetectTable reports missing tables for this run
// and not for the three analyses below.
void PDFConverterView::clickDetectTableAllPages() { beginDetectSheet(true, false, false); }
void PDFConverterView::clickAnalyzeTableAllAuto() { beginDetectSheet(false, false, false); }
void PDFConverterView::clickAnalyzeTableAllByData() { beginDetectSheet(false, true, false); }
void PDFConverterView::clickAnalyzeTableAllMinimunDivide() { beginDetectSheet(false, true, true); }

void PDFConverterView::beginDetectSheet(bool isDetect, bool baseOnData, bool minimunDivide) {
  if (!editableFileInfo()) return;
  // Areas may be replaced: the preview lets go of its selection.
  _pdfview->clearAreaReferences();
  auto* sheet = new TableDetectWndCtrl(window());
  sheet->setWindowTitle(LoadQString("IDS_PREVIEW_RM_TABLE_DETECTION"));
  // Set before the work starts, so that editableFileInfo already refuses a second run.
  m_tableDetectWndCtrl = sheet;
  // Each run gets a fresh number, and stopDetectTable raises it again. If a run starts as 1,
  // stopping makes the counter 2, and calls still queued for run 1 no longer count as current.
  ++m_detectRun;
  m_detectPoster = makeRunPoster(m_detectRun, m_detectRun);
  sheet->setDelegateObj(this);
  sheet->setIsDetect(isDetect, baseOnData, minimunDivide);
  // The hook sees a sheet that has its delegate and flags but has not yet been started by
  // windowDidLoad.
  if (m_detectStartedHook) m_detectStartedHook(*sheet);
  sheet->windowDidLoad(m_detectPoster.get());
}

void PDFConverterView::endDetectTable() {
  TableDetectWndCtrl* sheet = m_tableDetectWndCtrl;
  if (!sheet) return;
  // Both answers are taken while the sheet is still open, because stopDetectTable closes it and
  // clears the member.
  const bool detectedAllPages = sheet->isDetect();
  const bool cancelled = sheet->isCancelled();
  stopDetectTable();
  if (detectedAllPages && !cancelled) {
    PDFFileInfo* item = selectedFileInfo();
    int found = 0;
    // Stops at the first page with a table area, as only zero or non-zero matters: if page 3 is
    // the first with one, pages 1 to 3 are looked at and no others.
    for (int page = 1; item && page <= item->pageCount() && found == 0; ++page) found += CountTableAreas(*item, page);
    if (found == 0)
      showPreviewStatus(LoadQString("IDS_NO_TABLE_IN_FILE"));
    else
      clearPreviewStatus();
  }
  // Does not depend on cancelled: a stopped run may already have left areas on some pages, and the
  // notice about editing applies to them too.
  if (detectedAllPages && !_pdfview->canModifyTableGrid()) _pdfview->showCannotModifyTableGrid();
  _pdfview->RefreshAllPageRect();
}

// Does nothing when no sheet is open, so it can be called again after a run has ended.
void PDFConverterView::stopDetectTable() {
  TableDetectWndCtrl* sheet = m_tableDetectWndCtrl;
  if (!sheet) return;
  // The worker ends first (it posts through the poster); then its queued calls are dropped.
  sheet->closeSheet();
  ++m_detectRun;
  m_detectPoster.reset();
  m_tableDetectWndCtrl = nullptr;
  // Deleted later, from the event loop, so that a call coming from the sheet itself can still
  // return into a living object.
  sheet->deleteLater();
}

void PDFConverterView::clickEnableAutoDetect() {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->setEnableAutoDetect(true);
}

void PDFConverterView::clickDisableAutoDetect() {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->setEnableAutoDetect(false);
}

// ---- area files -----------------------------------------------------------------------------------

void PDFConverterView::clickSaveSingleArea(int page) { saveAreaFile(page); }
// Page -1 stands for the whole file throughout the area file methods, and also chooses the file
// extension.
void PDFConverterView::clickSaveAllArea() { saveAreaFile(-1); }
void PDFConverterView::clickLoadSingleArea(int page) { loadAreaFile(page); }
void PDFConverterView::clickLoadAllArea() { loadAreaFile(-1); }

// Accepts -1 or a page of the file: with 10 pages, -1 and 1 to 10 pass, while 0 and 11 give null.
// It does not look at running work, so saving is possible where loading is refused.
PDFFileInfo* PDFConverterView::areaFileRecord(int page) const {
  PDFFileInfo* item = selectedFileInfo();
  if (!item || IsLockedWithoutPassword(item)) return nullptr;
  if (page != -1 && (page < 1 || page > item->pageCount())) return nullptr;
  return item;
}

void PDFConverterView::saveAreaFile(int page) {
  PDFFileInfo* item = areaFileRecord(page);
  if (!item) return;
  const QString extension = page == -1 ? kAreaFileAllPagesExtension : kAreaFileOnePageExtension;
  // The suggested name drops only the last suffix: report.v2.pdf becomes report.v2, in the folder
  // of the PDF.
  const QFileInfo pdf(QString::fromStdString(item->filePathName()));
  FileChooser().chooseSaveFile(
      window(), LoadQString("IDS_SAVEAREATEMPLATE"), pdf.absolutePath(), pdf.completeBaseName(), extension,
      [this, item, page, extension](QString path) {
        // The file may have left the list while the chooser was open, so the captured pointer is
        // looked up in the list before it is used.
        if (path.isEmpty() || !hasItem(item)) return;
        if (!path.endsWith("." + extension, Qt::CaseInsensitive)) path += "." + extension;
        if (!IsWritableFolder(QFileInfo(path).absolutePath())) {
          showAlert(LoadQString("IDS_FOLDER_READONLY"));
          return;
        }
        // Written beside the old file and renamed over it: a failure leaves the old file as it was.
        const std::unique_ptr<pugi::xml_document> document = item->SaveArea(page);
        if (!WriteAreaFile(QStringToString(path), *document)) showAlert(LoadQString("IDS_SAVEAREA_FAILED"));
      });
}

// The first check only decides whether the chooser opens. When it answers, the same file must
// still be selected and editable, otherwise the chosen path is dropped.
void PDFConverterView::loadAreaFile(int page) {
  PDFFileInfo* item = areaFileRecord(page);
  if (!item) return;
  const QString folder = QFileInfo(QString::fromStdString(item->filePathName())).absolutePath();
  FileChooser().chooseFilesOfTypes(
      window(), LoadQString("IDS_LOADAREATEMPLATE"), folder,
      {page == -1 ? kAreaFileAllPagesExtension : kAreaFileOnePageExtension},
      [this, item, page](const QStringList& paths) {
        if (paths.isEmpty() || !hasItem(item)) return;
        // Areas may change only while nothing else reads them.
        if (editableFileInfo() != item) return;
        beginAreaLoad(item, page, paths.first());
      });
}

void PDFConverterView::beginAreaLoad(PDFFileInfo* item, int page, const QString& path) {
  auto* sheet = new AreaFileLoadSheet(window());
  sheet->setWindowTitle(LoadQString("IDS_LOADAREATEMPLATE"));
  // Set before start(), so that editableFileInfo blocks other area changes while the file is being
  // read.
  m_areaLoadSheet = sheet;
  ++m_areaLoadRun;
  m_areaLoadPoster = makeRunPoster(m_areaLoadRun, m_areaLoadRun);
  if (m_areaLoadStartedHook) m_areaLoadStartedHook(*sheet);
  // The callback holds a bare pointer to the record, which is why endAreaLoad looks it up in the
  // list before using it.
  sheet->start(m_areaLoadPoster.get(), QStringToString(path), page, item->pageCount(),
               [this, item, page](CAreaFileLoadResult& result) { endAreaLoad(item, page, result); });
}

void PDFConverterView::stopAreaLoad() {
  AreaFileLoadSheet* sheet = m_areaLoadSheet;
  if (!sheet) return;
  // The worker ends first (it posts through the poster); then its queued call is dropped.
  sheet->closeSheet();
  ++m_areaLoadRun;
  m_areaLoadPoster.reset();
  m_areaLoadSheet = nullptr;
  // endAreaLoad gets here from the callback given to this very sheet, so deleting it at once would
  // destroy an object whose code may still be running.
  sheet->deleteLater();
}

void PDFConverterView::endAreaLoad(PDFFileInfo* item, int page, CAreaFileLoadResult& result) {
  // Comes before the checks, so that each way out below leaves the sheet closed and the screen
  // free for the next change.
  stopAreaLoad();
  // A cancelled load, or one whose file left the list meanwhile, changes nothing.
  if (result.cancelled || !hasItem(item)) return;
  if (!result.readable || !result.areas.isAreaFile) {
    showAlert(LoadQString("IDS_AREAFILE_UNREADABLE"));
    return;
  }
  // The preview lets go of areas that may be replaced, and erases them before they go.
  _pdfview->clearAreaReferences();
  if (page == -1)
    _pdfview->refreshAllGridRect();
  else
    _pdfview->RefreshPageRect(page);
  // The loaded areas are moved into the record; result.areas must not be read after this line.
  const int replaced = item->FileAreas(std::move(result.areas));
  // The second refresh draws the areas the record now holds; the one before FileAreas dealt with
  // the old ones.
  if (page == -1)
    _pdfview->refreshAllGridRect();
  else
    _pdfview->RefreshPageRect(page);
  // Zero means that nothing from the file was applied, so the user gets an alert and the notice
  // about editing is left out.
  if (replaced == 0) {
    showAlert(LoadQString("IDS_AREAFILE_NOAREAS"));
    return;
  }
  // The zero timer shows the notice once control is back in the event loop, after this callback
  // has unwound. With the preview as context object, Qt drops the call if the preview is destroyed
  // first.
  if (!_pdfview->canModifyTableGrid())
    QTimer::singleShot(0, _pdfview, [view = _pdfview] { view->showCannotModifyTableGrid(); });
}

