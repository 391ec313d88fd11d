// The area editor of the converter's preview: locating the pointer on a page, hit tests, the mouse
// and key handlers and the commands on the selection. Every change of area data goes through the
// delegate to the selected file's record; the view itself changes only the layout of the area it
// draws, resizes or moves.
#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/PDFConverter/AreaEditDelegate.h"
#include "app/PDFConverter/BriskPDFView.h"

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;
using nsPDFData::CSelectedCellInfo;

namespace {

// The cursor over a grid line that a click removes: an arrow with a small cross beside it.
const QCursor& DisappearingItemCursor() {
  // Built once, on the first call, because a QPixmap can only be made after the application object
  // exists. A static at file scope would be created too early.
  static const QCursor cursor = [] {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{1, 1}, {1, 15}, {5, 11}, {8, 17}, {10, 16}, {7, 10}, {12, 10}};
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 7);
    // The cross is drawn twice: a white stroke 4 pixels wide, then a black one 2 pixels wide on
    // the same lines. This leaves a one-pixel white rim, so the cross shows on dark pages too.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.drawLine(QPointF(21, 14), QPointF(14, 21));
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.drawLine(QPointF(21, 14), QPointF(14, 21));
    // The painter is still in scope when the cursor is made, so painting has to be ended by hand
    // before the pixmap is used.
    p.end();
    // The hot spot (1, 1) is the tip of the arrow polygon, so the point that is hit is the one the
    // arrow shows.
    return QCursor(pixmap, 1, 1);
  }();
  return cursor;
}

// gridsOf returns a reference, so the empty case needs a list that outlives the call.
const std::list<CGrid*>& NoGrids() {
  static const std::list<CGrid*> none;
  return none;
}

// All four edges count as inside.
bool Inside(const CLayout& l, const CPoint& p) {
  return p.x >= l.pos.x && p.x <= l.pos.x + l.siz.sx && p.y >= l.pos.y && p.y <= l.pos.y + l.siz.sy;
}

}  // namespace

// ---- geometry and hit tests --------------------------------------------------------------------

const CPageGeometry& BriskPDFView::pageGeometry(int page) const {
  // Pages are counted from 1 and m_geometry from 0. A page out of range, such as the 0 that means
  // "no page", gets the placeholder geometry instead of an invalid index.
  if (page < 1 || page > static_cast<int>(m_geometry.size())) return m_noGeometry;
  return m_geometry[static_cast<size_t>(page) - 1];
}

CPagePoint BriskPDFView::transformPointToView(const CPoint& area, int page) const {
  return pageGeometry(page).AreaToPage(area);
}

CPoint BriskPDFView::transformPointToPage(const CPagePoint& point, int page) const {
  return pageGeometry(page).PageToArea(point);
}

CPageRect BriskPDFView::transformRectToView(const CLayout& area, int page) const {
  return pageGeometry(page).AreaRectToPage(area);
}

// Goes from area to display points, then scales, adds the page's place in the content and
// subtracts the scroll offset. With d.x = 50, scale 2, a page left of 10 and a scroll of 30, the
// result is 10 + 100 - 30 = 80. pageRect counts pages from 0, hence page - 1.
QPointF BriskPDFView::viewportPointForArea(int page, const CPoint& area) const {
  const CPagePoint d = pageGeometry(page).AreaToDisplay(area);
  const QRectF r = pageRect(page - 1);
  return QPointF(r.left() + d.x * m_scale, r.top() + d.y * m_scale) - scrollOffset();
}

// Content coordinates ignore scrolling; viewportRectForArea and updateViewport each subtract the
// scroll offset themselves, so it must not be subtracted here as well.
QRectF BriskPDFView::contentRectForArea(int page, const CLayout& area) const {
  const CPageRect d = pageGeometry(page).AreaRectToDisplay(area);
  const QRectF r = pageRect(page - 1);
  return QRectF(r.left() + d.x * m_scale, r.top() + d.y * m_scale, d.width * m_scale, d.height * m_scale);
}

QRectF BriskPDFView::viewportRectForArea(int page, const CLayout& area) const {
  return contentRectForArea(page, area).translated(-scrollOffset());
}

// The reverse of viewportPointForArea. Returns the page counted from 1, or 0 when the pointer is
// on no page; in that case neither output is written, so callers must test the result before using
// them. Both outputs may be null.
int BriskPDFView::pageForViewportPoint(const QPointF& pos, CPoint* area, CPagePoint* pagePoint) const {
  if (m_pageCount == 0 || m_scale <= 0) return 0;
  const QPointF content = pos + scrollOffset();
  const int index = pageAtContentY(content.y());
  const QRectF r = pageRect(index);
  // pageAtContentY looks at the height alone, so a point beside a page still yields an index. This
  // test turns such points away.
  if (!r.contains(content)) return 0;
  const CPageGeometry& g = m_geometry[static_cast<size_t>(index)];
  const CPagePoint page = g.DisplayToPage({(content.x() - r.left()) / m_scale, (content.y() - r.top()) / m_scale});
  if (pagePoint) *pagePoint = page;
  if (area) *area = g.PageToArea(page);
  return index + 1;
}

// getGrids takes the -1 before the page, while getPageImageRotation in previewRotation takes it
// after. Swapping the two ints would still compile.
const std::list<CGrid*>& BriskPDFView::gridsOf(int page) const {
  return m_delegate ? m_delegate->getGrids(-1, page) : NoGrids();
}

int BriskPDFView::previewRotation(int page) const {
  return m_delegate ? NormalizeRotation(m_delegate->getPageImageRotation(page, -1)) : 0;
}

CGrid* BriskPDFView::mouseOnObject(const CPagePoint& point, int page) const {
  return AreaUnderPoint(gridsOf(page), transformPointToPage(point, page));
}

// HitPosition is also handed m_mouseDownPtSubVal and m_mouseDownStablePos, the pointer offset and
// fixed corner that mouseDragged uses to resize. A press must therefore call this for the area
// about to be dragged before the first drag step.
int BriskPDFView::mouseOnWhichPos(const QPointF& viewportPos, const CGrid* area) {
  if (!area) return kHitNone;
  CPoint a;
  const int page = pageForViewportPoint(viewportPos, &a);
  if (page == 0 || page != area->m_pageNum) return kHitNone;
  return HitPosition(area->m_layout, a, m_mouseDownPtSubVal, m_mouseDownStablePos);
}

// Returns a line index of at least 1, or -1. An index of 0 from the delegate counts as no line, so
// callers test for >= 1. It also finds lines hidden inside merged cells, which the line tools 3 to
// 5 act on.
int BriskPDFView::lineUnderPoint(CGrid* area, const CPoint& p, bool rowLine) const {
  if (!area || !m_delegate) return -1;
  const int index = rowLine ? m_delegate->GetHorilizeRowPos(area, p) : m_delegate->GetVerticalColPos(area, p);
  return index >= 1 ? index : -1;
}

int BriskPDFView::visibleLineUnderPoint(CGrid* area, const CPoint& p, bool rowLine) const {
  const int index = lineUnderPoint(area, p, rowLine);
  if (index < 1 || !m_delegate) return index;
  // Inside a merged cell the line is not drawn: a click there is on the cell, not on a line.
  CSelectedCellInfo probe;
  // A selection of a single point makes the delegate report the cells under it. The probe is local
  // so that the user's own cell selection stays untouched.
  probe.m_ptStart = probe.m_ptEnd = p;
  probe.m_pGrid = area;
  m_delegate->GetSelectedCells(area, &probe);
  for (const nsPDFData::CLogicUnitCell* c : probe.m_vecLogicCells) {
    if (!c) continue;
    const int first = rowLine ? c->m_startUnitCell.m_iRowNum : c->m_startUnitCell.m_iColNum;
    const int last = rowLine ? c->m_endUnitCell.m_iRowNum : c->m_endUnitCell.m_iColNum;
    // Line i lies between unit rows (columns) i and i + 1.
    if (first <= index && index < last) return -1;
  }
  return index;
}

// Counts logic cells, so one cell that is already merged is not enough, however many unit cells it
// covers.
bool BriskPDFView::canMergeCells() const {
  return m_selectedCellInfo.m_pGrid && m_selectedCellInfo.m_vecLogicCells.size() >= 2;
}

// True as soon as one selected cell spans more than one unit row or column, since a cell of a
// single unit has nothing to split into.
bool BriskPDFView::canSplitCells() const {
  if (!m_selectedCellInfo.m_pGrid) return false;
  return std::any_of(m_selectedCellInfo.m_vecLogicCells.begin(), m_selectedCellInfo.m_vecLogicCells.end(),
                     [](const nsPDFData::CLogicUnitCell* c) {
                       return c && (c->m_startUnitCell.m_iRowNum != c->m_endUnitCell.m_iRowNum ||
                                    c->m_startUnitCell.m_iColNum != c->m_endUnitCell.m_iColNum);
                     });
}

// ---- state -------------------------------------------------------------------------------------

void BriskPDFView::setButtons(bool del, bool clear, bool merge, bool split) {
  // Mouse handlers call this on nearly every press and drag step. Returning early when nothing
  // differs keeps the signal for real changes.
  if (del == m_bDeleteEnabled && clear == m_bClearEnabled && merge == m_bMergeEnabled && split == m_bSplitEnabled)
    return;
  m_bDeleteEnabled = del;
  m_bClearEnabled = clear;
  m_bMergeEnabled = merge;
  m_bSplitEnabled = split;
  applyButtonStates();
  // Sent last, so that a slot reading the flags finds the new values.
  emit editButtonsChanged();
}

// Drops each pointer the view holds to an area and ends a gesture in progress: with
// m_bLeftButtonDown cleared, further moves count as hovering and the release goes to the base
// class. It repaints nothing and keeps the chosen tool, so the caller has to refresh the viewport.
void BriskPDFView::resetEditState() {
  m_pSelectedGrid = nullptr;
  m_pEditLineGrid = nullptr;
  m_selectedCellInfo = CSelectedCellInfo();
  m_currGrid.m_layout = CLayout();
  m_currGrid.m_pageNum = -1;
  m_gridPos = 0;
  m_bMouseDownOnGrid = m_bMouseDraged = m_bDrawGrid = m_bMouseOnLine = m_bLeftButtonDown = false;
  m_iMouseDownPage = m_iMouseMovePage = 0;
  // The clear command works on the areas of the file and not on the selection, so its state is
  // carried over.
  setButtons(false, m_bClearEnabled, false, false);
}

void BriskPDFView::clearAreaReferences() {
  resetEditState();
  viewport()->update();
}

// Reads m_iMouseMovePage for the rotation, so the caller must have stored the page under the
// pointer first, as mouseMoved does.
void BriskPDFView::setCursorForGrid(int pos) {
  // With the page turned a quarter, the area's left and right edges lie across the screen.
  const bool across = !RowLinesLookHorizontal(previewRotation(m_iMouseMovePage));
  switch (pos) {
    case kHitTopLeft:
      viewport()->setCursor(Qt::PointingHandCursor);
      break;
    case kHitLeft:
    case kHitRight:
      viewport()->setCursor(across ? Qt::SizeVerCursor : Qt::SizeHorCursor);
      break;
    case kHitTop:
    case kHitBottom:
      viewport()->setCursor(across ? Qt::SizeHorCursor : Qt::SizeVerCursor);
      break;
    case kHitBottomLeft:
    case kHitTopRight:
      // A quarter turn moves this corner to the other diagonal of the screen, so the two diagonal
      // cursors trade places.
      viewport()->setCursor(across ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
      break;
    case kHitBottomRight:
      viewport()->setCursor(across ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
      break;
    // Other hit values, kHitNone among them, leave the present cursor as it is.
    default:
      break;
  }
}

// ---- redisplay ---------------------------------------------------------------------------------

void BriskPDFView::updateViewport(const QRectF& contentRect) {
  // toAlignedRect rounds outward, so pixels that are only partly covered are repainted as well.
  viewport()->update(contentRect.translated(-scrollOffset()).toAlignedRect());
}

void BriskPDFView::RefreshGridRect(const CGrid* area) {
  // A page number outside the document is normal here: resetEditState puts -1 into m_currGrid.
  if (!area || area->m_pageNum < 1 || area->m_pageNum > m_pageCount) return;
  // Grown to cover the 2-point border and the 8-point handle dots.
  const double grow = std::ceil(5 * m_scale) + 2;
  const QRectF r = contentRectForArea(area->m_pageNum, area->m_layout);
  updateViewport(QRectF(QPointF(std::floor(r.left()) - grow, std::floor(r.top()) - grow - 2),
                        QPointF(std::ceil(r.right()) + grow, std::ceil(r.bottom()) + grow + 2)));
}

void BriskPDFView::RefreshPageRect(int page) {
  if (page < 1 || page > m_pageCount) return;
  const double grow = std::ceil(5 * m_scale) + 2;
  updateViewport(pageRect(page - 1).adjusted(-grow, -grow, grow, grow));
}

void BriskPDFView::RefreshAllPageRect() {
  if (m_pageCount > 0) viewport()->update();
}

void BriskPDFView::RefreshVisiblePages() { viewport()->update(); }

void BriskPDFView::refreshAllGridRect() {
  for (int page = 1; page <= m_pageCount; ++page)
    for (const CGrid* g : gridsOf(page)) RefreshGridRect(g);
}

// ---- gestures ----------------------------------------------------------------------------------

void BriskPDFView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  m_bLeftButtonDown = true;
  mouseDown(event->position());
  event->accept();
}

void BriskPDFView::mouseMoveEvent(QMouseEvent* event) {
  // Tests the view's own flag and not the buttons held in the event, so a drag continues only if
  // its press was seen here and no reset came in between.
  if (m_bLeftButtonDown)
    mouseDragged(event->position());
  else
    mouseMoved(event->position());
  event->accept();
}

void BriskPDFView::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a matching press, for instance after resetEditState in the middle of a drag,
  // must not finish a gesture.
  if (event->button() != Qt::LeftButton || !m_bLeftButtonDown) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  m_bLeftButtonDown = false;
  mouseUp(event->position());
  event->accept();
}

// Hovering decides which table takes line edits and records the pointer in m_ptMouseMove and
// m_iMouseMovePage, from which the overlay draws the guide of a line to be added.
void BriskPDFView::mouseMoved(const QPointF& pos) {
  if (m_bShowGridWithoutModify) return;
  CPoint a;
  CPagePoint pp;
  const int page = pageForViewportPoint(pos, &a, &pp);
  // Off the pages nothing changes: the last cursor, edit table and pointer position stay in force.
  if (page < 1) return;
  m_ptMouseMove = pp;
  m_iMouseMovePage = page;
  m_bMouseOnLine = false;
  CGrid* under = mouseOnObject(pp, page);
  CGrid* previous = m_pEditLineGrid;
  // Only areas of type 1 have grid lines to edit; over an image area the edit pointer is null.
  m_pEditLineGrid = under && under->m_gridType == 1 ? under : nullptr;
  // The table just left may still show a guide line, which this repaint removes.
  if (previous && previous != m_pEditLineGrid) RefreshGridRect(previous);
  const bool rowsLookHorizontal = RowLinesLookHorizontal(previewRotation(page));
  CGrid* edit = m_pEditLineGrid;
  switch (m_eDrawGridType) {
    case 3:
    case 4: {
      if (!edit) {
        viewport()->setCursor(Qt::ForbiddenCursor);
        break;
      }
      // Tool 3 works on lines that look horizontal on screen, tool 4 on those that look vertical.
      // Unturned, tool 3 means row lines. With a quarter turn rowsLookHorizontal is false, so tool
      // 3 gives false (column lines) and tool 4 gives true (row lines). mouseDown and drawAddLine
      // use the same rule and must stay in step.
      const bool rowLine = (m_eDrawGridType == 3) == rowsLookHorizontal;
      if (lineUnderPoint(edit, a, rowLine) >= 1) {
        viewport()->setCursor(DisappearingItemCursor());
        m_bMouseOnLine = true;
      } else {
        // The hand appears only where mouseDown would add a line, because both ask
        // PassesNewLineMargin.
        viewport()->setCursor(PassesNewLineMargin(*edit, a, rowLine) ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
      }
      // Repainted on each move so that the guide line follows the pointer.
      RefreshGridRect(edit);
      break;
    }
    case 5:
      if (edit && (lineUnderPoint(edit, a, true) >= 1 || lineUnderPoint(edit, a, false) >= 1)) {
        viewport()->setCursor(DisappearingItemCursor());
        m_bMouseOnLine = true;
      } else {
        viewport()->setCursor(Qt::ArrowCursor);
      }
      break;
    default: {
      CGrid* target = edit ? edit : under;
      if (!target) {
        viewport()->setCursor(Qt::CrossCursor);
        break;
      }
      // The border comes before the grid lines: a point on an edge or corner offers resizing even
      // if a line ends there.
      const int hit = mouseOnWhichPos(pos, target);
      if (hit != kHitInside) {
        setCursorForGrid(hit);
      } else if (edit) {
        // The line that looks vertical on screen decides where both kinds are hit.
        if (visibleLineUnderPoint(edit, a, !rowsLookHorizontal) >= 1) {
          m_bMouseOnLine = true;
          viewport()->setCursor(Qt::SizeHorCursor);
        } else if (visibleLineUnderPoint(edit, a, rowsLookHorizontal) >= 1) {
          m_bMouseOnLine = true;
          viewport()->setCursor(Qt::SizeVerCursor);
        } else {
          viewport()->setCursor(Qt::ArrowCursor);
        }
      } else {
        viewport()->setCursor(Qt::ArrowCursor);
      }
      break;
    }
  }
}

// A press first sets the selection, then acts by tool. Tools 3 to 5 change the table at once and
// ignore dragging. Tools 1 and 2 only prepare a gesture, in this order of preference: a line drag,
// a cell selection, a resize or move, or a new area. mouseDragged and mouseUp carry it on from the
// state left here.
void BriskPDFView::mouseDown(const QPointF& pos) {
  // Cleared before any return, so that mouseUp can tell a plain click from a drag.
  m_bMouseDraged = false;
  if (m_bShowGridWithoutModify) return;
  setFocus(Qt::MouseFocusReason);
  CPoint a;
  CPagePoint pp;
  const int page = pageForViewportPoint(pos, &a, &pp);
  if (page < 1) return;
  m_ptPageMouseDown = pp;
  m_iMouseDownPage = page;
  m_iMouseMovePage = page;
  // Delete keeps its state unless an area is hit, which turns it on, or a new area is begun, which
  // turns it off.
  bool del = m_bDeleteEnabled, split = false;

  if (CGrid* under = mouseOnObject(pp, page)) {
    selectUnderPointer(under);
    del = true;
  } else {
    selectUnderPointer(nullptr);
  }

  const bool rowsLookHorizontal = RowLinesLookHorizontal(previewRotation(page));
  CGrid* edit = m_pEditLineGrid;
  if (m_eDrawGridType == 3 || m_eDrawGridType == 4) {
    if (edit && m_delegate) {
      const bool rowLine = (m_eDrawGridType == 3) == rowsLookHorizontal;
      // One click either removes the line under the pointer or, when there is none, adds one at
      // that place.
      const int index = lineUnderPoint(edit, a, rowLine);
      bool changed = false;
      if (index >= 1) {
        if (rowLine)
          m_delegate->RemoveRow(edit, index);
        else
          m_delegate->RemoveColumn(edit, index);
        changed = true;
      } else if (PassesNewLineMargin(*edit, a, rowLine)) {
        const CLayout& l = edit->m_layout;
        // A new line is passed as a strip one unit thick across the whole area. In an area at x =
        // 50 and 200 wide, a click at y = 120 adds a row line at (50, 120) of size 200 by 1.
        m_delegate->AddGridLine(edit, rowLine ? CLayout{{l.pos.x, a.y}, {l.siz.sx, 1}}
                                              : CLayout{{a.x, l.pos.y}, {1, l.siz.sy}});
        changed = true;
      }
      if (changed) finishGridEdit(edit, false);
    }
    setButtons(del, m_bClearEnabled, false, split);
    return;
  }
  if (m_eDrawGridType == 5) {
    if (edit && m_delegate) {
      // The line that looks vertical on screen first.
      const bool firstKindRows = !rowsLookHorizontal;
      bool rowLine = firstKindRows;
      int index = lineUnderPoint(edit, a, rowLine);
      // The other kind is tried only if the first finds nothing, so a click on a crossing removes
      // one line and not both.
      if (index < 1) {
        rowLine = !rowLine;
        index = lineUnderPoint(edit, a, rowLine);
      }
      if (index >= 1) {
        if (rowLine)
          m_delegate->RemoveRow(edit, index);
        else
          m_delegate->RemoveColumn(edit, index);
        finishGridEdit(edit, false);
      }
    }
    setButtons(del, m_bClearEnabled, false, split);
    return;
  }

  // Tools 1 and 2.
  m_bMouseOnLine = false;
  // A press on the border is left to the resize branch further down.
  if (edit && mouseOnWhichPos(pos, edit) == kHitInside) {
    // Both indexes are kept for mouseUp, which uses the one that m_bMoveHorilizeLine points to.
    m_colIndex = visibleLineUnderPoint(edit, a, false);
    m_rowIndex = visibleLineUnderPoint(edit, a, true);
    const bool verticalFirstIsRow = !rowsLookHorizontal;
    const int first = verticalFirstIsRow ? m_rowIndex : m_colIndex;
    const int second = verticalFirstIsRow ? m_colIndex : m_rowIndex;
    if (first >= 1 || second >= 1) {
      m_bMouseOnLine = true;
      m_bMoveHorilizeLine = first >= 1 ? verticalFirstIsRow : !verticalFirstIsRow;
      // Gives the guide a position on this page before the first move arrives.
      m_ptMouseDragged = pp;
      setButtons(del, m_bClearEnabled, false, split);
      // m_gridPos and m_bDrawGrid still hold values of an earlier press. This does no harm because
      // the drag and release handlers test m_bMouseOnLine first.
      return;  // a line drag starts
    }
    // The old selection's area is needed for its repaint, so this has to come before the reset.
    if (m_selectedCellInfo.m_pGrid) RefreshGridRect(m_selectedCellInfo.m_pGrid);
    m_selectedCellInfo = CSelectedCellInfo();
    // Start and end begin at the same point, which selects the one cell under it; mouseDragged
    // then moves only the end.
    m_selectedCellInfo.m_ptStart = a;
    m_selectedCellInfo.m_ptEnd = a;
    m_selectedCellInfo.m_pGrid = edit;
    if (m_delegate) m_delegate->GetSelectedCells(edit, &m_selectedCellInfo);
    split = canSplitCells();
    RefreshGridRect(edit);
  }
  if (m_pSelectedGrid) {
    m_gridPos = mouseOnWhichPos(pos, m_pSelectedGrid);
    m_bMouseDownOnGrid = m_gridPos != kHitNone;
    m_bDrawGrid = false;
  } else {
    m_bDrawGrid = true;
    m_bMouseDownOnGrid = false;
    m_gridPos = 0;
    // The new area starts with no size at the pressed point. It lives in m_currGrid, outside the
    // file's record, until mouseUp hands it over.
    m_currGrid.m_layout = {a, {0, 0}};
    m_currGrid.m_pageNum = page;
    m_currGrid.m_gridType = m_eDrawGridType == 2 ? 2 : 1;
    viewport()->setCursor(Qt::CrossCursor);
    del = false;
  }
  setButtons(del, m_bClearEnabled, false, split);
}

// Returns true if a different area lost the selection. Areas are repainted before their pointers
// are replaced, as the handles to erase can only be located through them. Selecting another area
// keeps the cell selection, while a press on an empty spot drops it.
bool BriskPDFView::selectUnderPointer(CGrid* under) {
  CGrid* previous = m_pSelectedGrid;
  if (under) {
    if (previous && previous != under) RefreshGridRect(previous);
    m_pSelectedGrid = under;
    RefreshGridRect(under);
    m_pEditLineGrid = under->m_gridType == 1 ? under : nullptr;
  } else {
    if (m_selectedCellInfo.m_pGrid) RefreshGridRect(m_selectedCellInfo.m_pGrid);
    m_selectedCellInfo = CSelectedCellInfo();
    if (m_pEditLineGrid) RefreshGridRect(m_pEditLineGrid);
    m_pEditLineGrid = nullptr;
    if (previous) RefreshGridRect(previous);
    m_pSelectedGrid = nullptr;
  }
  return previous && previous != under;
}

// Takes the first gesture that applies: moving a line, extending the cell selection, drawing a new
// area, then resizing or moving the selected one. Only the last of these writes to an area of the
// record, and only to its layout.
void BriskPDFView::mouseDragged(const QPointF& pos) {
  if (m_bShowGridWithoutModify || m_eDrawGridType >= 3) return;
  // Set even when the pointer is off the pages, so that the release still ends the gesture as a
  // drag.
  m_bMouseDraged = true;
  CPoint a;
  CPagePoint pp;
  const int page = pageForViewportPoint(pos, &a, &pp);
  if (page < 1) return;

  if (CGrid* edit = m_pEditLineGrid) {
    if (m_bMouseOnLine) {
      // On another page the guide stays at its last valid position.
      if (page == edit->m_pageNum) m_ptMouseDragged = pp;
      RefreshGridRect(edit);
      return;
    }
    // Outside the table the selection keeps its last end point. The code below then does nothing
    // for a table grabbed on its inside.
    if (m_gridPos == kHitInside && page == edit->m_pageNum && Inside(edit->m_layout, a) &&
        m_selectedCellInfo.m_pGrid == edit) {
      m_selectedCellInfo.m_ptEnd = a;
      if (m_delegate) m_delegate->GetSelectedCells(edit, &m_selectedCellInfo);
      RefreshGridRect(edit);
      setButtons(m_bDeleteEnabled, m_bClearEnabled, canMergeCells(), canSplitCells());
      return;
    }
  }

  if (m_bDrawGrid) {
    // An area belongs to one page, so drawing pauses while the pointer is over another.
    if (page != m_currGrid.m_pageNum) return;
    const QRectF before = contentRectForArea(page, m_currGrid.m_layout);
    // Built anew from the pressed point at each step, so the pointer may cross to the other side
    // of where it started.
    m_currGrid.m_layout = ptForLayout(transformPointToPage(m_ptPageMouseDown, page), a);
    const QRectF after = contentRectForArea(page, m_currGrid.m_layout);
    const double grow = std::ceil(5 * m_scale) + 2;
    // The old and new rectangles are repainted together; otherwise a shrinking area would leave
    // its former border behind.
    updateViewport(before.united(after).adjusted(-grow, -grow, grow, grow));
    return;
  }

  CGrid* g = m_pSelectedGrid;
  if (!g || g->m_pageNum != page || !m_bMouseDownOnGrid) return;
  const CLayout L = g->m_layout;
  const CPoint sub = m_mouseDownPtSubVal, stable = m_mouseDownStablePos;
  CLayout next = L;
  // An edge takes one coordinate from the pointer and the other from the old layout, so just one
  // dimension changes; a corner takes both. The offset keeps the edge from jumping to the pointer:
  // with sub.x = -2, a pointer at x = 82 puts the edge at 80.
  switch (m_gridPos) {
    case kHitLeft:
      next = ptForLayout({a.x + sub.x, L.pos.y}, stable);
      break;
    case kHitTop:
      next = ptForLayout({L.pos.x, a.y + sub.y}, stable);
      break;
    case kHitBottom:
      next = ptForLayout({L.pos.x + L.siz.sx, a.y + sub.y}, stable);
      break;
    case kHitRight:
      next = ptForLayout({a.x + sub.x, L.pos.y + L.siz.sy}, stable);
      break;
    case kHitTopLeft:
    case kHitBottomLeft:
    case kHitTopRight:
    case kHitBottomRight:
      next = ptForLayout({a.x + sub.x, a.y + sub.y}, stable);
      break;
    case kHitInside:
      // An inside drag moves image areas only; in a table it selects cells.
      if (g->m_gridType == 2) {
        const CPoint start = transformPointToPage(m_ptPageMouseDown, page);
        next.pos.x += a.x - start.x;
        next.pos.y += a.y - start.y;
        // Each step adds only the distance since the last one. A pointer going from 10 to 13 to 18
        // moves the area by 3 and then by 5. With the start left at 10, the second step would add
        // 8 on top of the first 3.
        m_ptPageMouseDown = pp;
      }
      break;
    default:
      break;
  }
  const QRectF before = contentRectForArea(page, L);
  g->m_layout = next;
  const QRectF after = contentRectForArea(page, next);
  const double grow = std::ceil(5 * m_scale) + 2;
  updateViewport(before.united(after).adjusted(-grow, -grow, grow, grow));
}

// Finishes what the drag prepared. Clicks without movement and tools 3 to 5 end in the first test,
// their work having been done in mouseDown.
void BriskPDFView::mouseUp(const QPointF& pos) {
  if (m_bShowGridWithoutModify || m_eDrawGridType >= 3 || !m_bMouseDraged) {
    m_bMouseDraged = false;
    return;
  }
  if (CGrid* edit = m_pEditLineGrid; edit && m_bMouseOnLine) {
    CPoint a;
    const int page = pageForViewportPoint(pos, &a);
    // A line dropped away from its own page stays where it was.
    if (page >= 1 && page == edit->m_pageNum && m_delegate) {
      if (m_bMoveHorilizeLine)
        m_delegate->MoveHorilizeLine(edit, m_rowIndex, a.y);
      else
        m_delegate->MoveVerticalLine(edit, m_colIndex, a.x);
      m_bMouseOnLine = false;
      finishGridEdit(edit, true);
      RefreshGridRect(edit);
    }
    m_bMouseOnLine = false;
    m_bMouseDraged = false;
    return;
  }
  if (!m_bDrawGrid) {
    CGrid* g = m_pSelectedGrid;
    // A table whose border was dragged is analyzed again for its new bounds. Image areas and
    // inside drags need no analysis.
    if (g && m_bMouseDownOnGrid && m_gridPos != kHitNone && m_gridPos != kHitInside && g->m_gridType == 1 &&
        m_delegate) {
      m_delegate->clickAnalyzeTableSelectedAuto(g);
      // The analysis concerns the table these cells came from, so the selection is given up with
      // its merge and split buttons.
      if (m_selectedCellInfo.m_pGrid == g) {
        m_selectedCellInfo = CSelectedCellInfo();
        setButtons(m_bDeleteEnabled, m_bClearEnabled, false, false);
      }
      RefreshGridRect(g);
      if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
    }
    m_bMouseDraged = false;
    viewport()->update();
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  // A new area.
  m_bMouseDraged = false;
  // Both sides must reach the minimum; a long but very thin drag is dropped without creating an
  // area.
  if (m_currGrid.m_layout.siz.sx < kMinAreaSize || m_currGrid.m_layout.siz.sy < kMinAreaSize) {
    RefreshGridRect(&m_currGrid);
    // m_bDrawGrid stays set until the next press, so the preview area is emptied after its repaint
    // has been requested.
    m_currGrid.m_layout.siz = {0, 0};
    return;
  }
  // The delegate creates the area and addGrid takes it over. The view keeps no more than a plain
  // pointer and must not delete it.
  CGrid* g = m_delegate ? m_delegate->allocGrid() : nullptr;
  if (!g) return;
  g->m_layout = m_currGrid.m_layout;
  g->m_pageNum = m_currGrid.m_pageNum;
  g->m_gridType = m_currGrid.m_gridType;
  RefreshGridRect(&m_currGrid);
  m_currGrid.m_layout.siz = {0, 0};
  if (!m_delegate->addGrid(g)) return;  // the record did not take it (and destroyed it)
  if (g->m_gridType == 1) {
    // Run after addGrid, so the table is in the record before it is analyzed.
    m_delegate->clickAnalyzeTableSelectedAuto(g);
    if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
  }
  if (m_pSelectedGrid) RefreshGridRect(m_pSelectedGrid);
  m_pSelectedGrid = g;
  RefreshGridRect(g);
  setButtons(true, true, m_bMergeEnabled, m_bSplitEnabled);
}

// Used after a line is added, removed or moved. Adding or removing drops any cell selection; a
// move drops it only if it lies in this table. The message at the end does not hold back the edit,
// which has been made by then.
void BriskPDFView::finishGridEdit(CGrid* area, bool movedLine) {
  if (m_delegate) m_delegate->rebuildTable(area);
  if (!movedLine || m_selectedCellInfo.m_pGrid == area) {
    if (m_selectedCellInfo.m_pGrid) RefreshGridRect(m_selectedCellInfo.m_pGrid);
    m_selectedCellInfo = CSelectedCellInfo();
    setButtons(m_bDeleteEnabled, m_bClearEnabled, false, false);
  }
  RefreshGridRect(area);
  if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
}

// ---- keys and commands -------------------------------------------------------------------------

void BriskPDFView::keyPressEvent(QKeyEvent* event) {
  if (m_bShowGridWithoutModify) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Only the zoom keys need the modifier. Digits, letters and arrows act with or without it.
  const bool command = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_1: clickDrawTable(); break;
    case Qt::Key_2: clickDrawImage(); break;
    case Qt::Key_3: clickAddHoriLine(); break;
    case Qt::Key_4: clickAddVertLine(); break;
    case Qt::Key_5: clickDeleteLine(); break;
    case Qt::Key_6: clickDetectTableCurrentPage(); break;
    case Qt::Key_7: clickDetectTableAllPages(); break;
    case Qt::Key_M:
      // M and S follow the button flags, so a key cannot run a command whose button is off.
      if (m_bMergeEnabled) clickMergeCells();
      break;
    case Qt::Key_S:
      if (m_bSplitEnabled) clickSplitCells();
      break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      clickDeleteGrid();
      break;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      if (command) clickZoomin();
      break;
    case Qt::Key_Minus:
      if (command) clickZoomout();
      break;
    case Qt::Key_Left:
      if (canGoToPreviousPage()) goToPreviousPage();
      break;
    case Qt::Key_Right:
      if (canGoToNextPage()) goToNextPage();
      break;
    default:
      break;  // other keys are not passed on
  }
  event->accept();
}

void BriskPDFView::clickDeleteGrid() {
  if (m_bShowGridWithoutModify) return;
  CGrid* g = m_pSelectedGrid;
  if (!g) return;
  // Must come first, while the area still exists to give its rectangle. The view's pointers to it
  // are then cleared before deleteGrid, so that no repaint or slot can follow a dead one.
  RefreshGridRect(g);
  if (m_pEditLineGrid == g) m_pEditLineGrid = nullptr;
  if (m_selectedCellInfo.m_pGrid == g) m_selectedCellInfo = CSelectedCellInfo();
  m_pSelectedGrid = nullptr;
  m_gridPos = 0;
  m_bMouseDownOnGrid = false;
  if (m_delegate) m_delegate->deleteGrid(g);
  // A cell selection in another table outlives the deletion, and merge and split keep their state
  // only then.
  setButtons(false, m_bClearEnabled, m_selectedCellInfo.m_pGrid && m_bMergeEnabled,
             m_selectedCellInfo.m_pGrid && m_bSplitEnabled);
  viewport()->update();
}

void BriskPDFView::clickClearGrid() {
  if (m_bShowGridWithoutModify) return;
  refreshAllGridRect();
  // The same order as for one area: request the repaint, drop the pointers, then let the record
  // clear its areas.
  resetEditState();
  if (m_delegate) m_delegate->clearGrid(-1);
  viewport()->update();
}

void BriskPDFView::clickMergeCells() {
  if (m_bShowGridWithoutModify) return;
  CSelectedCellInfo& s = m_selectedCellInfo;
  CGrid* g = s.m_pGrid;
  if (!g || !m_delegate) return;
  // A selection that starts and ends in the same unit cell has nothing to merge.
  if (!(s.m_startUnitCell.m_iRowNum < s.m_endUnitCell.m_iRowNum ||
        s.m_startUnitCell.m_iColNum < s.m_endUnitCell.m_iColNum))
    return;
  m_delegate->MergeSelectedCells(g, &s);
  m_delegate->rebuildTable(g);
  // The rebuild comes before this call, as the selection would otherwise hold cells of the table
  // before the merge. Its two points have not moved, so they find the merged cell, which can now
  // be split but not merged.
  m_delegate->GetSelectedCells(g, &s);
  RefreshGridRect(g);
  setButtons(m_bDeleteEnabled, m_bClearEnabled, false, canSplitCells());
  if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
}

void BriskPDFView::clickSplitCells() {
  if (m_bShowGridWithoutModify) return;
  CSelectedCellInfo& s = m_selectedCellInfo;
  CGrid* g = s.m_pGrid;
  if (!g || !m_delegate) return;
  m_delegate->SplitSelectedCells(g, &s);
  m_delegate->rebuildTable(g);
  const nsPDFData::CLogicTable* t = g->m_pLogicTable;
  // The unit-cell numbers come from before the rebuild, so they are checked against the new
  // positions. If one does not fit, the selection points stay where they were.
  const auto valid = [](const std::vector<float>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()); };
  if (t && valid(t->m_vecColPos, s.m_startUnitCell.m_iColNum - 1) && valid(t->m_vecRowPos, s.m_startUnitCell.m_iRowNum - 1) &&
      valid(t->m_vecColPos, s.m_endUnitCell.m_iColNum) && valid(t->m_vecRowPos, s.m_endUnitCell.m_iRowNum)) {
    // Just inside the selection's unit-cell rectangle, clear of the line tolerance.
    s.m_ptStart = {t->m_vecColPos[static_cast<size_t>(s.m_startUnitCell.m_iColNum - 1)] + 3.6f,
                   t->m_vecRowPos[static_cast<size_t>(s.m_startUnitCell.m_iRowNum - 1)] + 3.6f};
    s.m_ptEnd = {t->m_vecColPos[static_cast<size_t>(s.m_endUnitCell.m_iColNum)] - 3.6f,
                 t->m_vecRowPos[static_cast<size_t>(s.m_endUnitCell.m_iRowNum)] - 3.6f};
  }
  m_delegate->GetSelectedCells(g, &s);
  RefreshGridRect(g);
  setButtons(m_bDeleteEnabled, m_bClearEnabled, canMergeCells(), false);
  if (!m_bCanModifyTableGrid) showCannotModifyTableGrid();
}

void BriskPDFView::clickMergeRows() {
  if (m_bShowGridWithoutModify) return;
  CSelectedCellInfo& s = m_selectedCellInfo;
  CGrid* g = s.m_pGrid;
  if (!g || !m_delegate) return;
  m_delegate->MergeSelectedRows(g, &s);
  m_delegate->rebuildTable(g);
  // The table was rebuilt: the selection's cells are found again.
  m_delegate->GetSelectedCells(g, &s);
  RefreshGridRect(g);
  // Merging rows can leave one cell or several, so both buttons are worked out from the new
  // selection.
  setButtons(m_bDeleteEnabled, m_bClearEnabled, canMergeCells(), canSplitCells());
}

// Takes the delegate's method as a member pointer, so that analysis commands can share the same
// checks and the same dropping of outdated cell selections.
void BriskPDFView::analyzeSelected(void (IAreaEditDelegate::*analysis)(CGrid*)) {
  CGrid* g = m_pSelectedGrid;
  if (m_bShowGridWithoutModify || !g || !m_delegate) return;
  (m_delegate->*analysis)(g);
  if (m_selectedCellInfo.m_pGrid == g) {
    m_selectedCellInfo = CSelectedCellInfo();
    setButtons(m_bDeleteEnabled, m_bClearEnabled, false, false);
  }
  RefreshGridRect(g);
}

void BriskPDFView::clickAnalyzeTableSelectedAuto() { analyzeSelected(&IAreaEditDelegate::clickAnalyzeTableSelectedAuto); }
