// The area overlay of the converter's preview: a page's table and image areas with their grid
// lines, handle dots on the selected area, the area being drawn, the guide of a grid line being
// added or moved, and the cell selection. The view's paint event draws it over each page image
// with the painter in the page's display points (see PageGeometry.h), so widths are in points.
#include <QPainter>

#include "app/PDFConverter/AreaEditDelegate.h"
#include "app/PDFConverter/BriskPDFView.h"

using nsPDFData::CGrid;
using nsPDFData::CLineObject;
using nsPDFData::CPoint;

namespace {

const QColor kTableBorder = QColor::fromRgbF(0, 0, 1, 1);
// Low alpha values keep the page readable under the fills.
const QColor kTableFill = QColor::fromRgbF(0, 0.3f, 0.5f, 0.2f);
const QColor kImageBorder = QColor::fromRgbF(0.5f, 0, 0.5f, 1);
const QColor kImageFill = QColor::fromRgbF(0.5f, 0, 0.5f, 0.1f);
const QColor kFaintLine = QColor::fromRgbF(0, 0, 0.8f, 0.2f);
const QColor kSolidLine = QColor::fromRgbF(0, 0, 1, 1);
const QColor kDotOuter = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1);
const QColor kDotInner = QColor::fromRgbF(0.925f, 0.925f, 0.925f, 1);
const QColor kCellSelection = QColor::fromRgbF(0, 0.2f, 0.4f, 0.4f);
constexpr float kLineMatch = 3.5f;  // a line within this of a table position is drawn at it

QRectF ToQRect(const CPageRect& r) { return QRectF(r.x, r.y, r.width, r.height); }
QPointF ToQPoint(const CPagePoint& p) { return QPointF(p.x, p.y); }

}  // namespace

// Later items lie on top: the areas first, then the one being drawn, the guide line and the cell
// selection. The outer save and restore returns the caller's painter unchanged.
void BriskPDFView::drawPageGrids(QPainter& painter, int page) {
  if (!m_delegate || page < 1 || page > m_pageCount) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  for (const CGrid* g : gridsOf(page))
    if (g) drawGridNeedDot(painter, *g, g == m_pSelectedGrid);
  // m_bDrawGrid is set on the press already, so the drag flag keeps a plain click from showing an
  // empty area.
  if (m_bDrawGrid && m_bMouseDraged && m_currGrid.m_pageNum == page) drawGridNeedDot(painter, m_currGrid, false);
  if (m_pEditLineGrid && m_pEditLineGrid->m_pageNum == page) drawAddLine(painter, page);
  if (m_selectedCellInfo.m_pGrid && m_selectedCellInfo.m_pGrid->m_pageNum == page) DrawSelectedCells(painter);
  painter.restore();
}

void BriskPDFView::drawGridNeedDot(QPainter& painter, const CGrid& area, bool withHandles) {
  const int page = area.m_pageNum;
  const CPageGeometry& geometry = pageGeometry(page);
  const QRectF rect = ToQRect(geometry.AreaRectToDisplay(area.m_layout));
  // Every type but 2 is drawn as a table, while the editor allows line edits for type 1 alone.
  const bool table = area.m_gridType != 2;
  painter.save();
  painter.setPen(QPen(table ? kTableBorder : kImageBorder, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect);
  painter.fillRect(rect, table ? kTableFill : kImageFill);

  if (const nsPDFData::CLogicTable* t = table ? area.m_pLogicTable : nullptr) {
    const nsPDFData::CLayout& l = area.m_layout;
    // Row positions: a faint line across the area, and the parts of row lines that exist, solid.
    if (t->m_vecRowPos.size() >= 3) {
      // The first and last positions are the table's outer edges, which the border already shows.
      // With rows at 100, 140 and 200, only 140 is drawn.
      for (size_t i = 1; i + 1 < t->m_vecRowPos.size(); ++i) {
        const float r = t->m_vecRowPos[i];
        // The faint line marks the whole row position, so it remains visible where merged cells
        // have interrupted the real line.
        drawTableLine(painter, {l.pos.x, r}, {l.pos.x + l.siz.sx, r}, true, page);
        for (const CLineObject* line : area.m_lstHoriLines) {
          const nsPDFData::CLayout& b = line->m_tableLine.m_layout;
          // Relies on the list being ordered by y. For r = 140, a line at 130 is passed over (140
          // > 133.5), one at 142 is drawn, and one at 150 ends the search (150 > 143.5). In an
          // unordered list the break would lose pieces.
          if (r > b.pos.y + kLineMatch) continue;
          if (b.pos.y > r + kLineMatch) break;
          // Drawn at r and not at the piece's own height, so that pieces a little apart form one
          // straight line.
          if (std::abs(b.pos.y - r) < kLineMatch) drawTableLine(painter, {b.pos.x, r}, {b.pos.x + b.siz.sx, r}, false, page);
        }
      }
    }
    if (t->m_vecColPos.size() >= 3) {
      for (size_t i = 1; i + 1 < t->m_vecColPos.size(); ++i) {
        const float c = t->m_vecColPos[i];
        drawTableLine(painter, {c, l.pos.y}, {c, l.pos.y + l.siz.sy}, true, page);
        // The same search for columns, which needs m_lstVertLines ordered by x.
        for (const CLineObject* line : area.m_lstVertLines) {
          const nsPDFData::CLayout& b = line->m_tableLine.m_layout;
          if (c > b.pos.x + kLineMatch) continue;
          if (b.pos.x > c + kLineMatch) break;
          if (std::abs(b.pos.x - c) < kLineMatch) drawTableLine(painter, {c, b.pos.y}, {c, b.pos.y + b.siz.sy}, false, page);
        }
      }
    }
  }
  painter.restore();
  // The dots come after the grid lines, so no line runs across them.
  if (!withHandles) return;
  const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
  // Four corners and four side middles, taken from the display rectangle and therefore right for a
  // turned page too.
  const CPagePoint dots[] = {{x, y},         {x + w / 2, y},     {x + w, y},     {x, y + h / 2},
                             {x + w, y + h / 2}, {x, y + h}, {x + w / 2, y + h}, {x + w, y + h}};
  for (const CPagePoint& d : dots) drawDot(painter, d);
}

// Both ends are given in area coordinates and converted one by one, so a row line comes out
// vertical when the page is turned a quarter.
void BriskPDFView::drawTableLine(QPainter& painter, const CPoint& start, const CPoint& end, bool faint, int page) {
  const CPageGeometry& geometry = pageGeometry(page);
  painter.save();
  painter.setPen(QPen(faint ? kFaintLine : kSolidLine, 1));
  painter.drawLine(ToQPoint(geometry.AreaToDisplay(start)), ToQPoint(geometry.AreaToDisplay(end)));
  painter.restore();
}

void BriskPDFView::drawDot(QPainter& painter, const CPagePoint& point) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(kDotOuter);
  // A disc of 8 points under one of 5 leaves a dark ring 1.5 points wide. RefreshGridRect allows
  // for this size, so larger dots need a larger margin there.
  painter.drawEllipse(QRectF(point.x - 4, point.y - 4, 8, 8));
  painter.setBrush(kDotInner);
  painter.drawEllipse(QRectF(point.x - 2.5, point.y - 2.5, 5, 5));
  painter.restore();
}

void BriskPDFView::DrawSelectedCells(QPainter& painter) {
  const nsPDFData::CSelectedCellInfo& s = m_selectedCellInfo;
  const CGrid* g = s.m_pGrid;
  const nsPDFData::CLogicTable* t = g ? g->m_pLogicTable : nullptr;
  if (!t) return;
  const int sr = s.m_startUnitCell.m_iRowNum, sc = s.m_startUnitCell.m_iColNum;
  const int er = s.m_endUnitCell.m_iRowNum, ec = s.m_endUnitCell.m_iColNum;
  // Unit cells count from 1; smaller values mean there is no usable selection.
  if (sr < 1 || sc < 1 || er < 1 || ec < 1) return;
  const int rows = static_cast<int>(t->m_vecRowPos.size()), cols = static_cast<int>(t->m_vecColPos.size());
  // The end cell needs a position after it. Four row positions make three rows, so er = 3 is
  // accepted and er = 4 refused.
  if (er >= rows || ec >= cols || sr > rows || sc > cols) return;
  const CPageGeometry& geometry = pageGeometry(g->m_pageNum);
  const CPagePoint a = geometry.AreaToDisplay(
      {t->m_vecColPos[static_cast<size_t>(sc - 1)], t->m_vecRowPos[static_cast<size_t>(sr - 1)]});
  const CPagePoint b = geometry.AreaToDisplay({t->m_vecColPos[static_cast<size_t>(ec)], t->m_vecRowPos[static_cast<size_t>(er)]});
  // On a turned page the start cell may lie to the right of or below the end cell, which gives a
  // negative width or height; normalized puts that right.
  painter.fillRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized(), kCellSelection);
}

// The guide has two uses: it follows the hovering pointer for tools 3 and 4, and a dragged line
// for tools 1 and 2. Tool 5 only removes lines and needs none.
void BriskPDFView::drawAddLine(QPainter& painter, int page) {
  const CGrid* edit = m_pEditLineGrid;
  if (!edit || m_eDrawGridType == 5) return;
  // The limits and the length of the guide come from the four border lines, so a table lacking one
  // of them gets no guide.
  if (!edit->m_pTopLine || !edit->m_pBottomLine || !edit->m_pLeftLine || !edit->m_pRightLine) return;
  const nsPDFData::CLayout& top = edit->m_pTopLine->m_tableLine.m_layout;
  const nsPDFData::CLayout& left = edit->m_pLeftLine->m_tableLine.m_layout;
  const float topY = top.pos.y, bottomY = edit->m_pBottomLine->m_tableLine.m_layout.pos.y;
  const float leftX = left.pos.x, rightX = edit->m_pRightLine->m_tableLine.m_layout.pos.x;
  bool rowLine = false;
  float margin = 0;
  CPagePoint pointer;
  if (m_eDrawGridType == 3 || m_eDrawGridType == 4) {
    // Over an existing line a click removes it, so no new line is announced there.
    if (m_bMouseOnLine || m_iMouseMovePage != page) return;
    pointer = m_ptMouseMove;
    rowLine = (m_eDrawGridType == 3) == RowLinesLookHorizontal(pageGeometry(page).previewRotation());
    margin = 3.5f;
  } else {
    // The margin stays 0 for a line being moved, so its guide may go right up to the border.
    if (!m_bMouseOnLine || !m_bMouseDraged) return;
    pointer = m_ptMouseDragged;
    rowLine = m_bMoveHorilizeLine;
  }
  const CPoint a = transformPointToPage(pointer, page);
  CPoint start, end;
  if (rowLine) {
    // With borders at 100 and 300, a new line shows from 103.5 to 296.5 and a moved one from 100
    // to 300.
    if (!(topY + margin <= a.y && a.y <= bottomY - margin)) return;
    // A row guide takes its length from the top border, a column guide from the left one.
    start = {top.pos.x, a.y};
    end = {top.pos.x + top.siz.sx, a.y};
  } else {
    if (!(leftX + margin <= a.x && a.x <= rightX - margin)) return;
    start = {a.x, left.pos.y};
    end = {a.x, left.pos.y + left.siz.sy};
  }
  const CPageGeometry& geometry = pageGeometry(page);
  painter.save();
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(ToQPoint(geometry.AreaToDisplay(start)), ToQPoint(geometry.AreaToDisplay(end)));
  painter.restore();
}
