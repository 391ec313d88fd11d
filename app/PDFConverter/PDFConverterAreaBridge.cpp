// The converter screen's side of the area editor: every call of the preview goes to the record of
// the file selected in the list, which owns the areas the conversion uses. The screen keeps no copy.
// Calls do nothing without a selection (queries give their neutral answer); those that need the
// page content also do nothing for a file that is still locked.
#include <QDialog>
#include <QMessageBox>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "app/FileListController.h"
#include "shell/Settings.h"

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;
using nsPDFData::CSelectedCellInfo;

CGrid* PDFConverterView::allocGrid() {
  PDFFileInfo* item = selectedFileInfo();
  return item ? item->allocGrid() : nullptr;
}

bool PDFConverterView::addGrid(CGrid* area) {
  PDFFileInfo* item = selectedFileInfo();
  if (!area) return false;
  if (item && item->addGrid(area)) return true;
  // Nobody else holds the area: it would be lost.
  delete area;
  return false;
}

void PDFConverterView::deleteGrid(CGrid* area) {
  if (PDFFileInfo* item = selectedFileInfo()) item->deleteGrid(area);
}

void PDFConverterView::clearGrid(int page) {
  if (PDFFileInfo* item = selectedFileInfo()) item->clearGrid(page);
}

const std::list<CGrid*>& PDFConverterView::getGrids(int fileIndex, int page) {
  PDFFileInfo* item = fileIndex < 0 ? selectedFileInfo() : fileAt(fileIndex);
  if (!item || page < 1 || page > item->pageCount()) return m_lstEmptyGrids;
  return item->getGrids(page);
}

void PDFConverterView::AddGridLine(CGrid* area, CLayout lineRect) {
  PDFFileInfo* item = selectedFileInfo();
  if (item && !IsLockedWithoutPassword(item)) item->AddGridLine(area, lineRect);
}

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

bool PDFConverterView::enableAutoDetection() {
  const PDFFileInfo* item = selectedFileInfo();
  if (!item || IsLockedWithoutPassword(item)) return true;
  return item->enableAutoDetect();
}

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
