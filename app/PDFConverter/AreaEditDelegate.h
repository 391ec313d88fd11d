// What the converter's page preview asks of its screen while the user edits table and image
// areas. The preview keeps no areas: every read and change goes through these calls to the file
// record of the file selected in the screen's list, which owns the areas the conversion uses.
//
// Pages are numbered from 1; a file index of -1 stands for the selected file. Every call does
// nothing (a query gives the neutral answer noted) when no file is selected.
#pragma once

#include <list>

#include "Common/BaseData/TableData.h"

class IAreaEditDelegate {
 public:
  virtual ~IAreaEditDelegate() = default;

  // A new empty area owned by the caller until addGrid takes it (null without a selection).
  virtual nsPDFData::CGrid* allocGrid() = 0;
  // Files the area under its own page; the caller gives it up. An area the record does not take
  // (no selection, a page the file does not have) is destroyed and false is answered.
  virtual bool addGrid(nsPDFData::CGrid* area) = 0;
  virtual void deleteGrid(nsPDFData::CGrid* area) = 0;
  // Destroys the areas of the page, or of every page for -1.
  virtual void clearGrid(int page) = 0;
  // The areas of the page, read only, in the order they were added (an empty list when none).
  virtual const std::list<nsPDFData::CGrid*>& getGrids(int fileIndex, int page) = 0;

  // Grid lines and cells of one table area (see PDFFileInfo); the line and cell edits are followed
  // by rebuildTable. AddGridLine and rebuildTable do nothing for a file still locked.
  virtual void AddGridLine(nsPDFData::CGrid* area, nsPDFData::CLayout lineRect) = 0;
  virtual int GetHorilizeRowPos(nsPDFData::CGrid* area, nsPDFData::CPoint point) = 0;  // -1: none
  virtual int GetVerticalColPos(nsPDFData::CGrid* area, nsPDFData::CPoint point) = 0;  // -1: none
  virtual void RemoveRow(nsPDFData::CGrid* area, int rowIndex) = 0;
  virtual void RemoveColumn(nsPDFData::CGrid* area, int columnIndex) = 0;
  virtual void MoveHorilizeLine(nsPDFData::CGrid* area, int rowIndex, float y) = 0;
  virtual void MoveVerticalLine(nsPDFData::CGrid* area, int columnIndex, float x) = 0;
  virtual void GetSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) = 0;
  virtual void MergeSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) = 0;
  virtual void MergeSelectedRows(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) = 0;
  virtual void SplitSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection) = 0;
  virtual void rebuildTable(nsPDFData::CGrid* area) = 0;
  // Rebuilds a table area's lines and cells from the page content inside it: by the table borders,
  // by the data, or into the smallest cells (nothing for a file still locked).
  virtual void clickAnalyzeTableSelectedAuto(nsPDFData::CGrid* area) = 0;
  virtual void clickAnalyzeTableSelectedByData(nsPDFData::CGrid* area) = 0;
  virtual void clickAnalyzeTableSelectedMinimunDivide(nsPDFData::CGrid* area) = 0;

  // Table detection on the selected file (nothing for a file still locked). One page runs at once:
  // its table areas are replaced by the tables found (image areas stay). The commands over all
  // pages run behind the screen's cancellable progress sheet and return at once; the preview is
  // redrawn when the sheet closes. Analysing all areas rebuilds every drawn table area of every page
  // by the method named.
  virtual void clickDetectTableCurrentPage(int page) = 0;
  virtual void clickDetectTableAllPages() = 0;
  virtual void clickAnalyzeTableAllAuto() = 0;
  virtual void clickAnalyzeTableAllByData() = 0;
  virtual void clickAnalyzeTableAllMinimunDivide() = 0;
  // The selected file's switch for the conversion's own table detection.
  virtual void clickEnableAutoDetect() = 0;
  virtual void clickDisableAutoDetect() = 0;

  // Area files of the selected file (nothing for a file still locked): saving the areas of one page
  // ("mwsp") or of every page ("mwap") through a save panel, and loading such a file onto one page
  // (1 to the page count) or onto every page through an open panel. The panels answer later.
  virtual void clickSaveSingleArea(int page) = 0;
  virtual void clickSaveAllArea() = 0;
  virtual void clickLoadSingleArea(int page) = 0;
  virtual void clickLoadAllArea() = 0;

  // The help sheet on drawing areas.
  virtual void clickHelp() = 0;

  // A row (column) line `offset` below the top (right of the left) edge of every table area of every
  // page, and a page's table areas given to every other page (nothing for a file still locked).
  virtual void clickCopyRow(float rowOffset, int page) = 0;
  virtual void clickCopyColumn(float columnOffset, int page) = 0;
  virtual void clickCopyLayout(int page) = 0;

  // The preview rotation of a page (0, 90, 180 or 270; 0 without a selection) and storing it.
  virtual int getPageImageRotation(int page, int fileIndex) = 0;
  virtual void setPageImageRotation(int page, int degrees) = 0;
  // Whether the selected file finds its tables by itself (true without a selection or when locked).
  virtual bool enableAutoDetection() = 0;
  // The user accepted that grid edits need detection by table borders: every file and the Excel
  // sheet switch to it, the preview allows grid edits, and the setting is stored.
  virtual void changeToDetectBaseOnTable() = 0;
};
