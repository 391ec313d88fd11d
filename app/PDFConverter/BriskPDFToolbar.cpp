// The command side of the converter's preview: the buttons of its two toolbars and their states,
// the tools, zoom, turning pages, the read-only display used while a job runs, the notice about
// grid edits the conversion does not honour, the commands that reach the screen's file record, and
// the context menu that gathers them.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/PDFConverter/AreaEditDelegate.h"
#include "app/PDFConverter/BriskPDFView.h"
#include "app/widgets/StateImageButton.h"

using nsPDFData::CGrid;
using nsPDFData::CPoint;
using nsPDFData::CSelectedCellInfo;

namespace {

// These limits hold for scales set through setScaleFactor(). The automatic fit in layOutPages()
// has its own, wider range, so m_scale can lie outside them while m_bAutoScales is on.
constexpr double kMinScale = 0.1;  // pixels per point
constexpr double kMaxScale = 4.0;
// Two steps double the scale: from 1.0 the buttons go to 1.41, 2.0, 2.83 and 4.0, where kMaxScale
// stops them.
const double kZoomStep = std::sqrt(2.0);

// The state images "<base>-normal", "-down" (pressed and pointer over) and "-disable", and the
// tooltip. The button keeps its frame.
void SetUpButton(BriskPDFButton* button, const char* base, const char* tooltipKey) {
  // A null button is skipped here, in Enable() and in the binding below, so a toolbar may leave
  // out some of the buttons.
  if (!button) return;
  if (base) {
    const QString name = QString::fromLatin1(base);
    const QImage down = NamedImage(name + "-down");
    button->setNormalImage(NamedImage(name + "-normal"));
    button->setMouseOnImage(down);
    button->setMouseDownImage(down);
    button->setDisableImage(NamedImage(name + "-disable"));
  }
  if (tooltipKey) button->setToolTip(LoadQString(tooltipKey));
}

void Enable(QAbstractButton* button, bool on) {
  if (button) button->setEnabled(on);
}

// A quarter turn left or right of a rotation of 0, 90, 180 or 270.
int QuarterTurn(int degrees, bool left) {
  // Left from 0 gives 270 and from 90 gives 0; right from 270 gives 0. The result stays within 0
  // to 270 only if the input does, so callers normalize first.
  if (left) return degrees < 90 ? degrees + 270 : degrees - 90;
  return degrees < 270 ? degrees + 90 : degrees - 270;
}

}  // namespace

// ---- buttons -----------------------------------------------------------------------------------

void BriskPDFView::setToolButtons(const CPreviewToolButtons& b) {
  // The struct keeps pointers to the buttons, and the state methods below use them long after this
  // call. Connections are added here and none are removed: a second call with the same buttons
  // would run their commands twice per click.
  m_buttons = b;
  SetUpButton(b.prevPage, "prev", "IDS_PREVPAGE");
  SetUpButton(b.nextPage, "next", "IDS_NEXTPAGE");
  SetUpButton(b.zoomIn, "zoom-in", "IDS_ZOOMIN");
  SetUpButton(b.zoomOut, "zoom-out", "IDS_ZOOMOUT");
  SetUpButton(b.rotateLeft, "rotate-left", nullptr);
  SetUpButton(b.rotateRight, "rotate-right", nullptr);
  SetUpButton(b.drawImage, "draw-image", "IDS_PREVIEW_RM_MARKIMAGE");
  SetUpButton(b.deleteArea, "remove-frame", "IDS_PREVIEW_RM_REMOVEAREA");
  SetUpButton(b.clear, "clear-frames", nullptr);
  SetUpButton(b.detectTable, "show-table", "IDS_PREVIEW_RM_SHOW_TABLE_AREAS");
  SetUpButton(b.drawTable, "draw-table", "IDS_PREVIEW_RM_EDITTABLE");
  SetUpButton(b.help, "info", "IDS_HELPGRID");
  SetUpButton(b.addHoriLine, "add-horiline", "IDS_PREVIEW_RM_ADDHORILINE");
  SetUpButton(b.addVertLine, "add-vertline", "IDS_PREVIEW_RM_ADDVERTLINE");
  SetUpButton(b.deleteLine, "delete-line", "IDS_PREVIEW_RM_REMOVELINE");
  SetUpButton(b.mergeCells, "merge-cells", "IDS_PREVIEW_RM_MERGECELLS");
  SetUpButton(b.splitCells, "split-cells", "IDS_PREVIEW_RM_SPLITCELL");
  SetUpButton(b.mergeRows, "merge-rows", nullptr);

  // The lambda drops the checked flag that clicked() carries, so plain commands without parameters
  // can be bound. With the view as context, Qt ends the connections when the view is destroyed.
  const auto bind = [this](QAbstractButton* button, void (BriskPDFView::*command)()) {
    if (button) connect(button, &QAbstractButton::clicked, this, [this, command] { (this->*command)(); });
  };
  bind(b.prevPage, &BriskPDFView::goToPreviousPage);
  bind(b.nextPage, &BriskPDFView::goToNextPage);
  bind(b.zoomIn, &BriskPDFView::clickZoomin);
  bind(b.zoomOut, &BriskPDFView::clickZoomout);
  bind(b.rotateLeft, &BriskPDFView::clickRotateLeft);
  bind(b.rotateRight, &BriskPDFView::clickRotateRight);
  bind(b.drawTable, &BriskPDFView::clickDrawTable);
  bind(b.drawImage, &BriskPDFView::clickDrawImage);
  bind(b.addHoriLine, &BriskPDFView::clickAddHoriLine);
  bind(b.addVertLine, &BriskPDFView::clickAddVertLine);
  bind(b.deleteLine, &BriskPDFView::clickDeleteLine);
  bind(b.deleteArea, &BriskPDFView::clickDeleteGrid);
  bind(b.clear, &BriskPDFView::clickClearGrid);
  bind(b.detectTable, &BriskPDFView::clickDetectTableCurrentPage);
  bind(b.mergeCells, &BriskPDFView::clickMergeCells);
  bind(b.splitCells, &BriskPDFView::clickSplitCells);
  bind(b.mergeRows, &BriskPDFView::clickMergeRows);
  bind(b.help, &BriskPDFView::clickHelp);

  // The three calls cover different states: which tool is selected, which edit commands are
  // enabled, and whether paging and zooming are possible. Together they replace whatever state the
  // buttons arrived with.
  selectToolButton();
  applyButtonStates();
  updatePreviewBtnState();
}

void BriskPDFView::selectToolButton() {
  // The order is the numbering of the tools: index i stands for tool i + 1. The tool entries in
  // menuForEvent() use the same order, so a new tool has to take the same place in both.
  BriskPDFSelectableButton* tools[] = {m_buttons.drawTable, m_buttons.drawImage, m_buttons.addHoriLine,
                                       m_buttons.addVertLine, m_buttons.deleteLine};
  for (int i = 0; i < 5; ++i)
    if (tools[i]) tools[i]->setSelected(i + 1 == m_eDrawGridType);
}

// Combines the read-only flag with the enabled flags of the current selection. Paging and zoom
// buttons are left to updatePreviewBtnState(), because those commands keep working while the
// display is read-only.
void BriskPDFView::applyButtonStates() {
  const bool edit = !m_bShowGridWithoutModify;
  Enable(m_buttons.deleteArea, edit && m_bDeleteEnabled);
  Enable(m_buttons.mergeCells, edit && m_bMergeEnabled);
  Enable(m_buttons.splitCells, edit && m_bSplitEnabled);
  // Clearing every area while a job reads them would pull them from under it.
  Enable(m_buttons.clear, edit && m_bClearEnabled);
  const CSelectedCellInfo& s = m_selectedCellInfo;
  // Merging rows needs a selection that spans at least two of them: rows 2 to 3 enable the button,
  // row 2 alone does not. Without a grid there is no cell selection, and the row numbers are not
  // looked at.
  Enable(m_buttons.mergeRows, edit && s.m_pGrid && s.m_startUnitCell.m_iRowNum < s.m_endUnitCell.m_iRowNum);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           m_buttons.detectTable, m_buttons.rotateLeft, m_buttons.rotateRight, m_buttons.drawTable,
           m_buttons.drawImage, m_buttons.addHoriLine, m_buttons.addVertLine, m_buttons.deleteLine})
    Enable(b, edit);
  // Help changes nothing in the areas, so it stays available in the read-only display as well;
  // clickHelp() has no read-only check either.
  Enable(m_buttons.help, true);
}

void BriskPDFView::updatePreviewBtnState() {
  // isHidden() is true when the view itself is hidden, not when just its parent is not on screen
  // yet. The buttons can therefore get their proper state before the window first appears.
  const bool shown = !isHidden();
  Enable(m_buttons.prevPage, shown && canGoToPreviousPage());
  Enable(m_buttons.nextPage, shown && canGoToNextPage());
  Enable(m_buttons.zoomIn, shown && canZoomIn());
  Enable(m_buttons.zoomOut, shown && canZoomOut());
}

// Showing and hiding both change what isHidden() returns, so the paging and zoom buttons are
// worked out again after either event.
void BriskPDFView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  updatePreviewBtnState();
}

void BriskPDFView::hideEvent(QHideEvent* event) {
  QAbstractScrollArea::hideEvent(event);
  updatePreviewBtnState();
}

// ---- tools and states --------------------------------------------------------------------------

void BriskPDFView::setTool(int tool) {
  // A number out of range goes to the nearest tool: 0 becomes 1 and 9 becomes 5. Exactly one entry
  // in selectToolButton() can then match.
  m_eDrawGridType = std::clamp(tool, 1, 5);
  selectToolButton();
  viewport()->setCursor(Qt::ArrowCursor);
  viewport()->update();
}

// The flag is cleared directly instead of through setShowGridWithoutModify(), which returns early
// when nothing changes. applyButtonStates() comes last, so that it sees both the cleared flag and
// the reset selection.
void BriskPDFView::reinitDrawTools() {
  m_bShowGridWithoutModify = false;
  resetEditState();
  setTool(1);
  applyButtonStates();
}

void BriskPDFView::setShowGridWithoutModify(bool readOnly) {
  // A repeated call with the same value has no effect, so it does not clear a selection made
  // since.
  if (readOnly == m_bShowGridWithoutModify) return;
  m_bShowGridWithoutModify = readOnly;
  if (readOnly) {
    // A gesture in progress ends here, and nothing stays selected.
    m_bLeftButtonDown = m_bMouseDraged = m_bDrawGrid = m_bMouseOnLine = m_bMouseDownOnGrid = false;
    m_pSelectedGrid = nullptr;
    m_gridPos = 0;
    m_selectedCellInfo = CSelectedCellInfo();
    m_currGrid.m_layout.siz = {0, 0};
    viewport()->setCursor(Qt::ArrowCursor);
    // The clear flag is passed on unchanged: applyButtonStates() greys the button while read-only,
    // and it returns to its former state afterwards. Delete, merge and split go off for good,
    // because leaving the read-only display brings no selection back.
    setButtons(false, m_bClearEnabled, false, false);
  }
  applyButtonStates();
  viewport()->update();
}

void BriskPDFView::showCannotModifyTableGrid() {
  // The signal goes out on each call, before the check for an open notice, so listeners also hear
  // of attempts that show no second box.
  emit cannotModifyTableGrid();
  if (m_cannotModifyNotice) return;  // one notice at a time
  // The notice says what each button does: OK changes how every file finds its tables.
  QMessageBox* box = ShowNotice(
      window(), LoadQString("IDS_CANNOTMODIFYTABLEGRID") + "\n\n" + LoadQString("IDS_CANNOTMODIFYTABLEGRID_CHOICE"), true);
  m_cannotModifyNotice = box;
  // The default button is the OK button, and clicks are compared with it by pointer. The delegate
  // is looked up at the click rather than now, since it may have changed in between.
  QAbstractButton* ok = box->defaultButton();
  connect(box, &QMessageBox::buttonClicked, this, [this, ok](QAbstractButton* clicked) {
    if (clicked == ok && m_delegate) m_delegate->changeToDetectBaseOnTable();
  });
}

// ---- zoom --------------------------------------------------------------------------------------

bool BriskPDFView::canZoomIn() const { return m_pageCount > 0 && m_scale < kMaxScale * 0.999; }
// The margin of 0.1% absorbs rounding from repeated steps. A scale of 3.9999 already counts as the
// maximum, so the button does not stay enabled for a step that would change nothing visible.
bool BriskPDFView::canZoomOut() const { return m_pageCount > 0 && m_scale > kMinScale * 1.001; }

// Turning the fit off goes back to m_fixedScale, the last scale set explicitly, and not to the
// scale the fit was showing.
void BriskPDFView::setAutoScales(bool on) {
  m_bAutoScales = on;
  relayoutKeepingPage();
  viewport()->update();
  updatePreviewBtnState();
}

void BriskPDFView::setScaleFactor(double scale) {
  // The fit has to be off before the relayout, because layOutPages() chooses between the fitted
  // and the fixed scale by this flag.
  m_bAutoScales = false;
  m_fixedScale = std::clamp(scale, kMinScale, kMaxScale);
  relayoutKeepingPage();
  viewport()->update();
  updatePreviewBtnState();
}

void BriskPDFView::zoomIn() {
  if (canZoomIn()) setScaleFactor(std::min(kMaxScale, m_scale * kZoomStep));
}

// A fit above the limit comes back into range here: 8.0 steps down to 5.66, and setScaleFactor()
// cuts that to 4.0.
void BriskPDFView::zoomOut() {
  if (canZoomOut()) setScaleFactor(std::max(kMinScale, m_scale / kZoomStep));
}

void BriskPDFView::clickZoomin() { zoomIn(); }
void BriskPDFView::clickZoomout() { zoomOut(); }
void BriskPDFView::clickActualSize() { setScaleFactor(1.0); }
void BriskPDFView::clickAutoscale() { setAutoScales(true); }

// ---- turning pages -----------------------------------------------------------------------------

int BriskPDFView::pageRotation(int page) const { return pageGeometry(page).rotation(); }

void BriskPDFView::turnCurrentPage(bool left) {
  // Without a document m_currentPage is -1, and there is no page to turn.
  if (m_bShowGridWithoutModify || m_currentPage < 0 || !m_delegate) return;
  // The delegate counts pages from 1, m_currentPage from 0.
  const int page = m_currentPage + 1;
  // The page shows turned by its own rotation plus the stored preview rotation: turning the stored
  // one turns the page the same way.
  const int stored = NormalizeRotation(m_delegate->getPageImageRotation(page, -1));
  // A stored 270 turned right becomes 0. The new value is stored before reloadPageRotations() asks
  // for the rotations again; in the other order the page would keep its old turn.
  m_delegate->setPageImageRotation(page, QuarterTurn(stored, left));
  // The new layout changes the scroll range, and scrollContentsBy() may then pick another current
  // page. The index is kept here so that goToPage() can return to the page that was turned.
  const int keep = m_currentPage;
  reloadPageRotations();
  // The fit that follows decides the scale shown. What remains of this step is m_fixedScale, one
  // step below the scale the reload left, if a step down was possible.
  zoomOut();
  setAutoScales(true);
  goToPage(keep);
}

void BriskPDFView::clickRotateLeft() { turnCurrentPage(true); }
void BriskPDFView::clickRotateRight() { turnCurrentPage(false); }

// ---- commands on every area --------------------------------------------------------------------

void BriskPDFView::copyLinesToAll(bool rows) {
  if (m_bShowGridWithoutModify || !m_delegate) return;
  refreshAllGridRect();
  // Just the cell selection is dropped before the delegate changes the lines; a selected area
  // stays selected, so the delete state is passed on as it was.
  m_selectedCellInfo = CSelectedCellInfo();
  setButtons(m_bDeleteEnabled, m_bClearEnabled, false, false);
  // The offset and the page were recorded by menuForEvent() at the right click, so these commands
  // make sense only from an entry that menu has enabled.
  if (rows)
    m_delegate->clickCopyRow(m_fRowPos, m_iMouseRightBtnDownPageNumber);
  else
    m_delegate->clickCopyColumn(m_fColumnPos, m_iMouseRightBtnDownPageNumber);
  refreshAllGridRect();
}

void BriskPDFView::clickCopyRow() { copyLinesToAll(true); }
void BriskPDFView::clickCopyColumn() { copyLinesToAll(false); }

void BriskPDFView::clickCopyLayout() {
  if (m_bShowGridWithoutModify || !m_delegate) return;
  // The source is the page that was right-clicked, which need not be the current one.
  const int page = m_iMouseRightBtnDownPageNumber;
  refreshAllGridRect();
  // The other pages' areas are replaced: nothing may keep pointing at them.
  const auto elsewhere = [page](const CGrid* g) { return g && g->m_pageNum != page; };
  // The test reads m_pageNum through the pointer, so it has to come before the delegate replaces
  // the areas.
  if (elsewhere(m_pSelectedGrid)) {
    m_pSelectedGrid = nullptr;
    m_gridPos = 0;
    m_bMouseDownOnGrid = false;
  }
  if (elsewhere(m_pEditLineGrid)) m_pEditLineGrid = nullptr;
  m_selectedCellInfo = CSelectedCellInfo();
  // An area selected on the source page survives the copy, and deleting it stays possible.
  setButtons(m_pSelectedGrid != nullptr, m_bClearEnabled, false, false);
  m_delegate->clickCopyLayout(page);
  viewport()->update();
}

// ---- detection, analysis, area files and help: the screen's commands ---------------------------

void BriskPDFView::clickDetectTableCurrentPage() {
  if (m_bShowGridWithoutModify || !m_delegate || m_currentPage < 0) return;
  // This works on the current page, even when the menu was opened over another visible one.
  const int page = m_currentPage + 1;
  // The page's table areas are replaced: nothing may keep pointing at them.
  m_selectedCellInfo = CSelectedCellInfo();
  m_pSelectedGrid = nullptr;
  m_pEditLineGrid = nullptr;
  m_gridPos = 0;
  m_bMouseDownOnGrid = false;
  setButtons(false, m_bClearEnabled, false, false);
  m_delegate->clickDetectTableCurrentPage(page);
  RefreshPageRect(page);
  // The notice comes after the detection, so the command still does its work when edits to the
  // grid are not honoured.
  if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
}

void BriskPDFView::clickDetectTableAllPages() {
  if (m_bShowGridWithoutModify || !m_delegate) return;
  // Every page's table areas may be replaced.
  resetEditState();
  m_delegate->clickDetectTableAllPages();
  viewport()->update();
}

// The setting is not kept in the view: menuForEvent() asks the delegate each time it builds the
// menu, and the ticks follow from that answer.
void BriskPDFView::clickEnableAutoDetect() {
  if (!m_bShowGridWithoutModify && m_delegate) m_delegate->clickEnableAutoDetect();
}

void BriskPDFView::clickDisableAutoDetect() {
  if (!m_bShowGridWithoutModify && m_delegate) m_delegate->clickDisableAutoDetect();
}

void BriskPDFView::clickAnalyzeTableSelectedByData() {
  analyzeSelected(&IAreaEditDelegate::clickAnalyzeTableSelectedByData);
}

void BriskPDFView::clickAnalyzeTableSelectedMinimunDivide() {
  analyzeSelected(&IAreaEditDelegate::clickAnalyzeTableSelectedMinimunDivide);
}

// The three analyses of all areas differ just in the delegate method passed in. Cells and the line
// under edit are dropped first, as an analysis can change rows and columns, while the selected
// area is kept.
void BriskPDFView::analyzeAll(void (IAreaEditDelegate::*analysis)()) {
  if (m_bShowGridWithoutModify || !m_delegate) return;
  m_selectedCellInfo = CSelectedCellInfo();
  m_pEditLineGrid = nullptr;
  setButtons(m_bDeleteEnabled, m_bClearEnabled, false, false);
  (m_delegate->*analysis)();
}

void BriskPDFView::clickAnalyzeTableAllAuto() { analyzeAll(&IAreaEditDelegate::clickAnalyzeTableAllAuto); }
void BriskPDFView::clickAnalyzeTableAllByData() { analyzeAll(&IAreaEditDelegate::clickAnalyzeTableAllByData); }
void BriskPDFView::clickAnalyzeTableAllMinimunDivide() {
  analyzeAll(&IAreaEditDelegate::clickAnalyzeTableAllMinimunDivide);
}

void BriskPDFView::clickSaveSingleArea() {
  // Saving leaves the areas as they are, so unlike loading it has no read-only check.
  if (m_delegate) m_delegate->clickSaveSingleArea(m_iMouseRightBtnDownPageNumber);
}

void BriskPDFView::clickSaveAllArea() {
  if (m_delegate) m_delegate->clickSaveAllArea();
}

void BriskPDFView::clickLoadSingleArea() {
  const int page = m_iMouseRightBtnDownPageNumber;
  // The page number dates from the last right click, and a shorter document may have been set
  // since; hence the check against m_pageCount.
  if (m_bShowGridWithoutModify || !m_delegate || page < 1 || page > m_pageCount) return;
  // A loaded file replaces the page's areas.
  const auto onPage = [page](const CGrid* g) { return g && g->m_pageNum == page; };
  if (onPage(m_pSelectedGrid)) {
    m_pSelectedGrid = nullptr;
    m_gridPos = 0;
    m_bMouseDownOnGrid = false;
  }
  if (onPage(m_pEditLineGrid)) m_pEditLineGrid = nullptr;
  // Remembered before the selection is reset, because the button states below still depend on it.
  // Cells selected on another page keep their merge and split states.
  const bool cellsOnPage = onPage(m_selectedCellInfo.m_pGrid);
  if (cellsOnPage) m_selectedCellInfo = CSelectedCellInfo();
  setButtons(m_pSelectedGrid != nullptr, m_bClearEnabled, cellsOnPage ? false : m_bMergeEnabled,
             cellsOnPage ? false : m_bSplitEnabled);
  m_delegate->clickLoadSingleArea(page);
}

void BriskPDFView::clickLoadAllArea() {
  if (m_bShowGridWithoutModify || !m_delegate) return;
  refreshAllGridRect();
  // Loading can replace areas on any page, so the whole edit state goes before the delegate is
  // called.
  resetEditState();
  m_delegate->clickLoadAllArea();
}

void BriskPDFView::clickHelp() {
  if (m_delegate) m_delegate->clickHelp();
}

// ---- context menu ------------------------------------------------------------------------------

void BriskPDFView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = menuForEvent(event->pos());
  if (!menu) {
    // There is no menu in the read-only display or beside the pages; ignoring the event lets Qt
    // offer it to the parent widget.
    event->ignore();
    return;
  }
  // A new menu is built for each right click with the view as parent. Without this attribute the
  // closed menus would pile up until the view is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup() returns at once and the chosen command runs later, so what the command needs has to be
  // in members by now.
  menu->popup(event->globalPos());
  event->accept();
}

// Settles the selection under the pointer and records the page and line offsets before building
// the menu, since the entries and their commands read them. The caller has to dispose of the
// returned menu.
QMenu* BriskPDFView::menuForEvent(const QPointF& pos) {
  m_bMouseDraged = false;
  if (m_bShowGridWithoutModify) return nullptr;
  setFocus(Qt::MouseFocusReason);
  CPoint a;
  CPagePoint pp;
  const int page = pageForViewportPoint(pos, &a, &pp);
  if (page < 1) return nullptr;
  // Copying, saving and loading for one page take their page from here once the menu is used.
  m_iMouseRightBtnDownPageNumber = page;

  bool rowEnabled = false, columnEnabled = false;
  if (CGrid* under = mouseOnObject(pp, page)) {
    // Another area selected before takes its cell commands with it.
    const bool other = selectUnderPointer(under);
    setButtons(true, m_bClearEnabled, !other && m_bMergeEnabled, !other && m_bSplitEnabled);
    // Interior lines only, and only while the rows run across the screen.
    const nsPDFData::CLogicTable* t = under->m_pLogicTable;
    if (RowLinesLookHorizontal(previewRotation(page)) && t && m_delegate) {
      // Of n lines, indexes 1 to n - 2 are interior: with four lines, 1 and 2 pass while 0, 3 and
      // -1 fail. A table with fewer than three lines has no interior line.
      const int row = m_delegate->GetHorilizeRowPos(under, a);
      if (row >= 1 && row + 2 <= static_cast<int>(t->m_vecRowPos.size())) {
        // Kept as the distance from the table's first line, not as a position on the page: a line
        // at 140 in a table starting at 100 gives 40.
        m_fRowPos = t->m_vecRowPos[static_cast<size_t>(row)] - t->m_vecRowPos[0];
        rowEnabled = true;
      }
      const int column = m_delegate->GetVerticalColPos(under, a);
      if (column >= 1 && column + 2 <= static_cast<int>(t->m_vecColPos.size())) {
        m_fColumnPos = t->m_vecColPos[static_cast<size_t>(column)] - t->m_vecColPos[0];
        columnEnabled = true;
      }
    }
  } else {
    // A right click on an empty spot clears the selection, which disables the entries for a
    // selected area further down.
    selectUnderPointer(nullptr);
    m_gridPos = 0;
    setButtons(false, m_bClearEnabled, false, false);
  }

  auto* menu = new QMenu(this);
  // QMenu shows the text after the tab in its shortcut column, but the action gets no shortcut
  // from it: the key is displayed, not handled. The object name identifies the action whatever the
  // language of its text.
  const auto add = [this](QMenu* into, const char* key, const char* name, void (BriskPDFView::*command)(),
                          const QString& shownKey = QString()) {
    QString text = LoadQString(key);
    if (!shownKey.isEmpty()) text += '\t' + shownKey;
    QAction* action = into->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    return action;
  };
  const auto sub = [menu](const char* key, const char* name) {
    QMenu* m = menu->addMenu(LoadQString(key));
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  // Qt shows a tick just on checkable actions. A click also toggles the tick by itself, which does
  // no harm because the next menu is built from the real state.
  const auto tick = [](QAction* action, bool on) {
    action->setCheckable(true);
    action->setChecked(on);
  };

  QMenu* detection = sub("IDS_PREVIEW_RM_TABLE_DETECTION", "tableDetection");
  // Without a delegate detection counts as on. The two entries take opposite values, so one of
  // them is ticked.
  const bool autoDetect = !m_delegate || m_delegate->enableAutoDetection();
  tick(add(detection, "IDS_PREVIEW_RM_ENABLE_AUTODETECTION", "clickEnableAutoDetect",
           &BriskPDFView::clickEnableAutoDetect),
       autoDetect);
  tick(add(detection, "IDS_PREVIEW_RM_DISABLE_AUTODETECTION", "clickDisableAutoDetect",
           &BriskPDFView::clickDisableAutoDetect),
       !autoDetect);
  menu->addSeparator();
  QMenu* show = sub("IDS_PREVIEW_RM_SHOW_TABLE_AREAS", "showTableAreas");
  add(show, "IDS_PREVIEW_RM_CURRENTPAGE", "clickDetectTableCurrentPage", &BriskPDFView::clickDetectTableCurrentPage,
      "6");
  add(show, "IDS_PREVIEW_RM_ALL_PAGES", "clickDetectTableAllPages", &BriskPDFView::clickDetectTableAllPages, "7");
  menu->addSeparator();
  struct Analysis {
    const char* title;
    const char* name;
    const char* selectedName;
    void (BriskPDFView::*selected)();
    const char* allName;
    void (BriskPDFView::*all)();
  };
  const Analysis analyses[] = {
      {"IDS_PREVIEW_RM_ANALYZE_BYBORDER", "analyzeByBorder", "clickAnalyzeTableSelectedAuto",
       &BriskPDFView::clickAnalyzeTableSelectedAuto, "clickAnalyzeTableAllAuto", &BriskPDFView::clickAnalyzeTableAllAuto},
      {"IDS_PREVIEW_RM_ANALYZE_BYDATA", "analyzeByData", "clickAnalyzeTableSelectedByData",
       &BriskPDFView::clickAnalyzeTableSelectedByData, "clickAnalyzeTableAllByData",
       &BriskPDFView::clickAnalyzeTableAllByData},
      {"IDS_PREVIEW_RM_ANALYZE_BYINDIVIDUAL", "analyzeByIndividual", "clickAnalyzeTableSelectedMinimunDivide",
       &BriskPDFView::clickAnalyzeTableSelectedMinimunDivide, "clickAnalyzeTableAllMinimunDivide",
       &BriskPDFView::clickAnalyzeTableAllMinimunDivide},
  };
  // One submenu per kind of analysis. The delete flag stands for "an area is selected" and decides
  // whether the entry for the selected area can be used.
  for (const Analysis& an : analyses) {
    QMenu* m = sub(an.title, an.name);
    add(m, "IDS_PREVIEW_RM_SELECTED_AREA", an.selectedName, an.selected)->setEnabled(m_bDeleteEnabled);
    add(m, "IDS_PREVIEW_RM_ALL_AREAS", an.allName, an.all);
  }
  menu->addSeparator();
  // The entry is enabled only when this same call has set m_fRowPos, so an offset left from an
  // earlier right click is not applied; the column entry works alike.
  add(menu, "IDS_APPLYROW", "clickCopyRow", &BriskPDFView::clickCopyRow)->setEnabled(rowEnabled);
  add(menu, "IDS_APPLYCOLUMN", "clickCopyColumn", &BriskPDFView::clickCopyColumn)->setEnabled(columnEnabled);
  add(menu, "IDS_PREVIEW_RM_APPLY_LAYOUTTOALL", "clickCopyLayout", &BriskPDFView::clickCopyLayout);
  QMenu* save = sub("IDS_SAVEAREATEMPLATE", "saveAreas");
  add(save, "IDS_PREVIEW_RM_CURRENTPAGE", "clickSaveSingleArea", &BriskPDFView::clickSaveSingleArea)
      ->setEnabled(!gridsOf(page).empty());
  bool anyArea = false;
  // The search stops at the first page that has an area, since one is enough to make saving all
  // pages useful.
  for (int p = 1; p <= m_pageCount && !anyArea; ++p) anyArea = !gridsOf(p).empty();
  add(save, "IDS_PREVIEW_RM_ALL_PAGES", "clickSaveAllArea", &BriskPDFView::clickSaveAllArea)->setEnabled(anyArea);
  QMenu* load = sub("IDS_LOADAREATEMPLATE", "loadAreas");
  add(load, "IDS_PREVIEW_RM_CURRENTPAGE", "clickLoadSingleArea", &BriskPDFView::clickLoadSingleArea);
  add(load, "IDS_PREVIEW_RM_ALL_PAGES", "clickLoadAllArea", &BriskPDFView::clickLoadAllArea);
  menu->addSeparator();
  struct Tool {
    const char* key;
    const char* name;
    void (BriskPDFView::*command)();
    BriskPDFSelectableButton* button;
  };
  const Tool tools[] = {
      {"IDS_PREVIEW_RM_EDITTABLE", "clickDrawTable", &BriskPDFView::clickDrawTable, m_buttons.drawTable},
      {"IDS_PREVIEW_RM_MARKIMAGE", "clickDrawImage", &BriskPDFView::clickDrawImage, m_buttons.drawImage},
      {"IDS_PREVIEW_RM_ADDHORILINE", "clickAddHoriLine", &BriskPDFView::clickAddHoriLine, m_buttons.addHoriLine},
      {"IDS_PREVIEW_RM_ADDVERTLINE", "clickAddVertLine", &BriskPDFView::clickAddVertLine, m_buttons.addVertLine},
      {"IDS_PREVIEW_RM_REMOVELINE", "clickDeleteLine", &BriskPDFView::clickDeleteLine, m_buttons.deleteLine},
  };
  for (int i = 0; i < 5; ++i) {
    QAction* action = add(menu, tools[i].key, tools[i].name, tools[i].command, QString::number(i + 1));
    // The entry follows its toolbar button, including the read-only state, and is enabled when the
    // toolbar has no such button.
    action->setEnabled(!tools[i].button || tools[i].button->isEnabled());
    tick(action, m_eDrawGridType == i + 1);
  }
  menu->addSeparator();
  add(menu, "IDS_PREVIEW_RM_MERGECELLS", "clickMergeCells", &BriskPDFView::clickMergeCells, "M")
      ->setEnabled(m_bMergeEnabled);
  add(menu, "IDS_PREVIEW_RM_SPLITCELL", "clickSplitCells", &BriskPDFView::clickSplitCells, "S")
      ->setEnabled(m_bSplitEnabled);
  menu->addSeparator();
  QMenu* remove = sub("IDS_PREVIEW_RM_REMOVEAREA", "removeArea");
  add(remove, "IDS_PREVIEW_RM_SELECTED_AREA", "clickDeleteGrid", &BriskPDFView::clickDeleteGrid)
      ->setEnabled(m_bDeleteEnabled);
  add(remove, "IDS_PREVIEW_RM_ALL_AREAS", "clickClearGrid", &BriskPDFView::clickClearGrid);
  menu->addSeparator();
  QMenu* zoom = sub("IDS_ZOOM", "zoom");
  add(zoom, "IDS_PREVIEW_RM_ZOOMIN", "clickZoomin", &BriskPDFView::clickZoomin, "Ctrl++")->setEnabled(canZoomIn());
  add(zoom, "IDS_PREVIEW_RM_ZOOMOUT", "clickZoomout", &BriskPDFView::clickZoomout, "Ctrl+-")
      ->setEnabled(canZoomOut());
  add(zoom, "IDS_ACTUALSIZE", "clickActualSize", &BriskPDFView::clickActualSize);
  tick(add(zoom, "IDS_AUTOSCALE", "clickAutoscale", &BriskPDFView::clickAutoscale), m_bAutoScales);
  return menu;
}
