// The converter's page preview: the pages of one PDF, rendered by MuPDF, one under the other at the
// scale that fits the view's width, with a 4-pixel gap below and right of each page. The view
// scrolls vertically; the page at the top of the view is the current page, and the view reports
// when it or the page count changes.
//
// The preview opens its own copy of the document (its own MuPDF context, used on the main thread
// only). A document that cannot be opened, or that stays locked with the password given, is not
// shown: the view is then empty, as without a document.
//
// Each page shows turned by its own rotation plus the preview rotation the selected file's record
// keeps for it (asked from the delegate when a document is shown); the page geometry of every page
// (PageGeometry.h) converts between the view, the page and the areas.
//
// Over the pages the view is the table and image area editor (BriskPDFAreaEditor.cpp, the overlay
// in BriskPDFOverlay.cpp): the user draws, selects, resizes, moves and deletes areas, adds, drags
// and removes grid lines and selects and merges cells. The view keeps only its editing state and
// references to areas: every area belongs to the file record behind the delegate, and every change
// goes through it. Whether areas are shown read-only (while a job runs) and whether table grid
// lines may be edited are set by the screen.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "app/PDFConverter/PageGeometry.h"

class BriskPDFButton;
class BriskPDFSelectableButton;
class CPageImageRenderer;
class IAreaEditDelegate;
class QMenu;
class QMessageBox;
class QPainter;

// The buttons of the preview's two toolbars, made by the screen's toolbars and driven by the view:
// the area tools above the preview and the page tools below it. Any of them may be missing.
struct CPreviewToolButtons {
  // Page tools.
  BriskPDFButton* prevPage = nullptr;
  BriskPDFButton* nextPage = nullptr;
  BriskPDFButton* zoomIn = nullptr;
  BriskPDFButton* zoomOut = nullptr;
  BriskPDFButton* rotateLeft = nullptr;
  BriskPDFButton* rotateRight = nullptr;
  // Area tools.
  BriskPDFSelectableButton* drawTable = nullptr;
  BriskPDFSelectableButton* drawImage = nullptr;
  BriskPDFSelectableButton* addHoriLine = nullptr;
  BriskPDFSelectableButton* addVertLine = nullptr;
  BriskPDFSelectableButton* deleteLine = nullptr;
  BriskPDFButton* deleteArea = nullptr;
  BriskPDFButton* clear = nullptr;
  BriskPDFButton* detectTable = nullptr;
  BriskPDFButton* mergeCells = nullptr;
  BriskPDFButton* splitCells = nullptr;
  BriskPDFButton* mergeRows = nullptr;
  BriskPDFButton* help = nullptr;
};

class BriskPDFView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit BriskPDFView(QWidget* parent = nullptr);
  ~BriskPDFView() override;

  // Shows the PDF at `path`, unlocked with `password` when one is given. `needRotate` asks for the
  // file's own preview rotations; the view always reads them from the delegate's record, where a
  // new file has none. An empty path shows nothing. The editing state is reset.
  void setDocument(const QString& path, bool needRotate, const QString& password);
  void clearDocument() { setDocument(QString(), false, QString()); }
  bool hasDocument() const { return m_pageCount > 0; }
  QString documentPath() const { return m_path; }
  int pageCount() const { return m_pageCount; }

  // The current page, from 0 (-1 without a document), and moving it.
  int currentPageIndex() const { return m_currentPage; }
  void goToPage(int index);
  bool canGoToPreviousPage() const { return m_currentPage > 0; }
  bool canGoToNextPage() const { return m_currentPage >= 0 && m_currentPage + 1 < m_pageCount; }
  void goToPreviousPage();
  void goToNextPage();

  // The toolbars' buttons: the view gives them their images and tooltips, binds them to its
  // commands and keeps their states from here on.
  void setToolButtons(const CPreviewToolButtons& buttons);
  const CPreviewToolButtons& toolButtons() const { return m_buttons; }
  // Previous, next, zoom in and zoom out enabled as the view can do each (all off while hidden).
  void updatePreviewBtnState();

  // Zoom. The view starts fitting the page width (autoscaling); zooming sets a fixed scale.
  bool autoScales() const { return m_bAutoScales; }
  void setAutoScales(bool on);
  // Pixels per point while not autoscaling (clamped to the zoom range), autoscaling off.
  void setScaleFactor(double scale);
  bool canZoomIn() const;
  bool canZoomOut() const;
  void zoomIn();
  void zoomOut();
  void clickZoomin();
  void clickZoomout();
  void clickActualSize();
  void clickAutoscale();

  // The rotation a page (from 1) shows with: its own rotation plus its preview rotation.
  int pageRotation(int page) const;
  // Turn the current page a quarter left or right; the turn is stored as the page's preview
  // rotation in the selected file's record.
  void clickRotateLeft();
  void clickRotateRight();

  // Areas shown without editing (true while a job runs): the editing buttons are disabled, the
  // selection is cleared, gestures in progress end and mouse and keys only scroll and turn pages.
  void setShowGridWithoutModify(bool readOnly);
  bool showGridWithoutModify() const { return m_bShowGridWithoutModify; }
  // Whether table grid lines may be edited.
  void setCanModifyTableGrid(bool can) { m_bCanModifyTableGrid = can; }
  bool canModifyTableGrid() const { return m_bCanModifyTableGrid; }

  // Pixels per point of the page layout, and a page's rectangle in the scrolled content.
  double scaleFactor() const { return m_scale; }
  QRectF pageRect(int index) const;
  // Where the viewport's top-left corner lies in the scrolled content.
  QPointF scrollOffset() const;
  // How many pages have been rendered since the document was shown (pages are rendered when they
  // first come into view and kept while near it).
  int renderCount() const { return m_renderCount; }
  // Reads every page's preview rotation again from the delegate and lays the pages out anew.
  void reloadPageRotations();

  // ---- area editor
  // The screen whose selected file's record holds the areas (not owned). Changing it forgets every
  // reference to areas.
  void setDelegateObject(IAreaEditDelegate* delegate) {
    if (delegate != m_delegate) resetEditState();
    m_delegate = delegate;
  }
  // The geometry of page `page` (from 1); a default one for a page the document does not have.
  const CPageGeometry& pageGeometry(int page) const;
  // Area point of `page` to page point and back, and an area rectangle as a page rectangle.
  CPagePoint transformPointToView(const nsPDFData::CPoint& area, int page) const;
  nsPDFData::CPoint transformPointToPage(const CPagePoint& point, int page) const;
  CPageRect transformRectToView(const nsPDFData::CLayout& area, int page) const;
  // Where an area point of `page` shows in the viewport, and an area rectangle there.
  QPointF viewportPointForArea(int page, const nsPDFData::CPoint& area) const;
  QRectF viewportRectForArea(int page, const nsPDFData::CLayout& area) const;
  // The page (from 1) under a viewport point, 0 between or beside the pages; its area point.
  int pageForViewportPoint(const QPointF& pos, nsPDFData::CPoint* area = nullptr, CPagePoint* page = nullptr) const;
  // The area of `page` under a page point (areas grown by 4; the first added wins), or null.
  nsPDFData::CGrid* mouseOnObject(const CPagePoint& point, int page) const;
  // The hit position (0-9) of a viewport point on an area; records the grab offsets.
  int mouseOnWhichPos(const QPointF& viewportPos, const nsPDFData::CGrid* area);

  // Tools: 1 draw table area, 2 draw image area, 3 add horizontal line, 4 add vertical line,
  // 5 delete line.
  int drawGridType() const { return m_eDrawGridType; }
  void clickDrawTable() { setTool(1); }
  void clickDrawImage() { setTool(2); }
  void clickAddHoriLine() { setTool(3); }
  void clickAddVertLine() { setTool(4); }
  void clickDeleteLine() { setTool(5); }
  // Back to tool 1 without a selection, line-edit area or cell selection.
  void reinitDrawTools();
  // The notice that the conversion does not honour grid edits of the selected file: a sheet whose
  // OK switches every file to detection by table borders (cancel changes nothing). The signal
  // cannotModifyTableGrid goes out with it; one notice at a time.
  void showCannotModifyTableGrid();
  // Commands on the selection.
  void clickDeleteGrid();
  void clickClearGrid();
  void clickMergeCells();
  void clickSplitCells();
  void clickMergeRows();
  void clickAnalyzeTableSelectedAuto();
  // Table detection on the current page or on every page, and the selected file's automatic
  // detection on or off (the screen's commands).
  void clickDetectTableCurrentPage();
  void clickDetectTableAllPages();
  void clickEnableAutoDetect();
  void clickDisableAutoDetect();
  // The selected table area analysed by its data or as individual cells, and every table area
  // analysed by borders, by data or as individual cells.
  void clickAnalyzeTableSelectedByData();
  void clickAnalyzeTableSelectedMinimunDivide();
  void clickAnalyzeTableAllAuto();
  void clickAnalyzeTableAllByData();
  void clickAnalyzeTableAllMinimunDivide();
  // Area files: the areas of the context menu's page or of every page saved, or loaded onto that
  // page or onto every page.
  void clickSaveSingleArea();
  void clickSaveAllArea();
  void clickLoadSingleArea();
  void clickLoadAllArea();
  // The help sheet on marking areas.
  void clickHelp();
  // Grid lines of the page of the last context menu copied to every table area of every page: the
  // row (column) line at the menu's offset, or the page's whole area layout.
  void clickCopyRow();
  void clickCopyColumn();
  void clickCopyLayout();

  // The context menu for a viewport point, built anew (the caller owns it), or null (read-only
  // display, no page there). Building it selects what lies under the point, as a press does, and
  // sets the page and the line offsets its page commands use.
  QMenu* menuForEvent(const QPointF& viewportPos);
  int mouseRightBtnDownPageNumber() const { return m_iMouseRightBtnDownPageNumber; }
  float rowPos() const { return m_fRowPos; }
  float columnPos() const { return m_fColumnPos; }
  // The notice shown when a grid edit is not honoured by the conversion (null when none is open).
  QMessageBox* cannotModifyNotice() const { return m_cannotModifyNotice; }

  nsPDFData::CGrid* selectedGrid() const { return m_pSelectedGrid; }
  nsPDFData::CGrid* editLineGrid() const { return m_pEditLineGrid; }
  const nsPDFData::CSelectedCellInfo& selectedCellInfo() const { return m_selectedCellInfo; }
  // Forgets every reference to areas (before the screen removes or replaces them).
  void clearAreaReferences();
  bool canMergeCells() const;
  bool canSplitCells() const;
  // The states of the area toolbar's buttons that editing changes.
  bool deleteButtonEnabled() const { return m_bDeleteEnabled; }
  bool clearButtonEnabled() const { return m_bClearEnabled; }
  bool mergeCellsButtonEnabled() const { return m_bMergeEnabled; }
  bool splitCellsButtonEnabled() const { return m_bSplitEnabled; }

  // Redisplay: one area's rectangle, one page, every page, the visible pages, every area.
  void RefreshGridRect(const nsPDFData::CGrid* area);
  void RefreshPageRect(int page);
  void RefreshAllPageRect();
  void RefreshVisiblePages();
  void refreshAllGridRect();

 signals:
  // The delete, clear, merge-cells or split-cells button state changed.
  void editButtonsChanged();
  // A grid edit was made while the conversion does not honour edited grids of the file.
  void cannotModifyTableGrid();
  // The current page changed (page number from 1; 0 without a document).
  void pageChanged(int pageNumber);
  // The page count changed (0 without a document).
  void pageCountChanged(int count);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Toolbar states (BriskPDFToolbar.cpp).
  void applyButtonStates();
  void selectToolButton();
  void turnCurrentPage(bool left);
  void relayoutKeepingPage();
  // Editing (BriskPDFAreaEditor.cpp).
  void mouseMoved(const QPointF& pos);
  void mouseDown(const QPointF& pos);
  void mouseDragged(const QPointF& pos);
  void mouseUp(const QPointF& pos);
  void setTool(int tool);
  void resetEditState();
  void finishGridEdit(nsPDFData::CGrid* area, bool movedLine);
  // Selects the area under the pointer (its line-edit area when a table area), or with none drops
  // the selection, the line-edit area and the cell selection. True when another area was selected.
  bool selectUnderPointer(nsPDFData::CGrid* under);
  void analyzeSelected(void (IAreaEditDelegate::*analysis)(nsPDFData::CGrid*));
  void analyzeAll(void (IAreaEditDelegate::*analysis)());
  void copyLinesToAll(bool rows);
  void setButtons(bool del, bool clear, bool merge, bool split);
  void setCursorForGrid(int pos);
  const std::list<nsPDFData::CGrid*>& gridsOf(int page) const;
  int previewRotation(int page) const;
  int lineUnderPoint(nsPDFData::CGrid* area, const nsPDFData::CPoint& p, bool rowLine) const;
  // As lineUnderPoint, but -1 where a merged cell hides the line at `p`.
  int visibleLineUnderPoint(nsPDFData::CGrid* area, const nsPDFData::CPoint& p, bool rowLine) const;
  void updateViewport(const QRectF& contentRect);
  QRectF contentRectForArea(int page, const nsPDFData::CLayout& area) const;
  // Overlay (BriskPDFOverlay.cpp).
  void drawPageGrids(QPainter& painter, int page);
  void drawGridNeedDot(QPainter& painter, const nsPDFData::CGrid& area, bool withHandles);
  void drawTableLine(QPainter& painter, const nsPDFData::CPoint& start, const nsPDFData::CPoint& end, bool faint,
                     int page);
  void drawDot(QPainter& painter, const CPagePoint& point);
  void DrawSelectedCells(QPainter& painter);
  void drawAddLine(QPainter& painter, int page);

  void layOutPages();
  void updateScrollBar();
  int pageAtContentY(double y) const;
  void setCurrentPage(int index);
  const QImage* pageImage(int index);

  std::unique_ptr<CPageImageRenderer> m_renderer;
  QString m_path;
  int m_pageCount = 0;
  std::vector<QSizeF> m_pageSizes;  // points
  std::vector<double> m_pageTops;   // content y of each page
  double m_contentHeight = 0;
  double m_contentWidth = 0;
  double m_scale = 1;
  bool m_bAutoScales = true;
  double m_fixedScale = 1;  // pixels per point while not autoscaling
  int m_currentPage = -1;
  bool m_bScrollingToPage = false;
  std::map<int, QImage> m_cache;  // rendered pages at m_scale
  int m_renderCount = 0;
  std::vector<CPageGeometry> m_geometry;  // per page
  CPageGeometry m_noGeometry;

  // Editing state. The three area pointers point into the delegate's record and never own.
  IAreaEditDelegate* m_delegate = nullptr;
  int m_eDrawGridType = 1;
  bool m_bShowGridWithoutModify = false;
  nsPDFData::CGrid m_currGrid;  // the area being drawn: layout, page and type only
  nsPDFData::CGrid* m_pSelectedGrid = nullptr;
  CPagePoint m_ptPageMouseDown;
  int m_iMouseDownPage = 0;
  CPagePoint m_ptMouseDragged;
  bool m_bMouseDownOnGrid = false;
  bool m_bMouseDraged = false;
  bool m_bDrawGrid = false;
  bool m_bMoveHorilizeLine = false;
  bool m_bCanModifyTableGrid = true;
  int m_rowIndex = -1;
  int m_colIndex = -1;
  nsPDFData::CSelectedCellInfo m_selectedCellInfo;
  int m_gridPos = 0;
  nsPDFData::CPoint m_mouseDownPtSubVal;
  nsPDFData::CPoint m_mouseDownStablePos;
  CPagePoint m_ptMouseMove;
  int m_iMouseMovePage = 0;
  nsPDFData::CGrid* m_pEditLineGrid = nullptr;
  bool m_bMouseOnLine = false;
  bool m_bLeftButtonDown = false;
  bool m_bDeleteEnabled = false;
  bool m_bClearEnabled = false;
  bool m_bMergeEnabled = false;
  bool m_bSplitEnabled = false;
  // The context menu's page and line offsets.
  int m_iMouseRightBtnDownPageNumber = 0;
  float m_fRowPos = 0;
  float m_fColumnPos = 0;
  CPreviewToolButtons m_buttons;
  QPointer<QMessageBox> m_cannotModifyNotice;
};
