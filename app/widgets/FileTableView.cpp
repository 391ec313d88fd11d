/*
 * Draws a file table in a flat style: a QTableView with its own header and cell delegate, no grid,
 * and separators only under rows that show something. The model supplies texts, icons and the
 * roles that tell a cell whether to keep room for an icon and whether to colour its text as a
 * link. The table reads presses itself, signals those on the destination column or the lock area,
 * and then lets QTableView do the selecting. The icon area is 32 pixels wide both in the press
 * test and in the cell geometry, so the two must change together.
 */
#include "app/widgets/FileTableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/widgets/BackgroundViews.h"

namespace {
const QColor kTextGrey(55, 55, 55);
const QColor kSeparatorGrey(188, 188, 188);
const QColor kLinkBlue(0, 0, 255);
}  // namespace

// ---- Table ------------------------------------------------------------------------------------------

BriskPDFTableView::BriskPDFTableView(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new BriskPDFTableHeaderView(this));
  setItemDelegate(new CycleTextFieldCell(this));
  setShowGrid(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(34);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Highlight, m_highlightBKColor);
  pal.setColor(QPalette::HighlightedText, kTextGrey);
  setPalette(pal);
  // A child of the table, not of the viewport, so it can lie over the strip above the vertical
  // scroll bar, which the header does not reach.
  m_corner = new BriskPDFFloatingView(this);
  m_corner->hide();
}

void BriskPDFTableView::placeHeaderCorner() {
  // The viewport is narrower than the table by the vertical bar when the bar shows.
  const QRect port = viewport()->geometry();
  const int right = port.x() + port.width();
  // Width of the strip between the viewport and the frame: a table 400 wide without a frame, whose
  // viewport ends at 385, gives 15. Zero or less means no bar takes up room, and the corner is
  // hidden.
  const int extra = width() - frameWidth() - right;
  if (extra <= 0 || horizontalHeader()->isHidden()) {
    m_corner->hide();
    return;
  }
  m_corner->setGeometry(right, frameWidth(), extra, horizontalHeader()->height());
  m_corner->show();
  // Raised because the scroll bar is a sibling that could otherwise cover the corner.
  m_corner->raise();
}

void BriskPDFTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  placeHeaderCorner();
}

bool BriskPDFTableView::viewportEvent(QEvent* event) {
  const bool handled = QTableView::viewportEvent(event);
  // The viewport also changes size when the scroll bar appears or goes, while the table keeps its
  // own size and gets no resizeEvent. The base class handles the event first, so the geometry read
  // here is the new one.
  if (event->type() == QEvent::Resize) placeHeaderCorner();
  return handled;
}

void BriskPDFTableView::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  const QModelIndex index = indexAt(pos.toPoint());
  const int row = index.isValid() ? index.row() : -1;
  const int column = index.isValid() ? index.column() : columnAt(static_cast<int>(std::floor(pos.x())));
  if (row >= 0) {
    // x in the table's own coordinates, where the first column starts at 0.
    const double tableX = pos.x() + horizontalOffset();
    // Column 0 is never treated as the destination, so a destination column of 0 turns that signal
    // off.
    if (column != 0 && column == m_destinationColumn) {
      emit clickedDest(row);
    } else if (column == 0 && tableX < 32 && m_hasImage) {
      emit clickedLock(row);
    }
  }
  // The base class runs last, so slots connected directly to the signals above still see the
  // selection from before this press.
  QTableView::mousePressEvent(event);
}

// A row has a value when at least one cell has a non-empty text or a non-null icon. paintEvent
// leaves out the separator under rows without one.
bool BriskPDFTableView::rowHasValue(int row) const {
  const QAbstractItemModel* m = model();
  if (!m) return false;
  for (int c = 0; c < m->columnCount(rootIndex()); ++c) {
    QModelIndex idx = m->index(row, c, rootIndex());
    QVariant text = m->data(idx, Qt::DisplayRole);
    if (text.isValid() && !text.toString().isEmpty()) return true;
    QVariant icon = m->data(idx, Qt::DecorationRole);
    if (icon.isValid() && !icon.isNull()) return true;
  }
  return false;
}

void BriskPDFTableView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QAbstractItemModel* m = model();
  if (!m || m->columnCount(rootIndex()) == 0) return;
  QPainter p(viewport());
  p.setPen(QPen(kSeparatorGrey, 1));
  const int rows = m->rowCount(rootIndex());
  // rowAt gives -1 where there is no row. At the top that becomes row 0; at the bottom it means
  // the rows end above the viewport's lower edge, so the loop runs to the last row.
  const int first = std::max(0, rowAt(0));
  const int lastVisible = rowAt(viewport()->height() - 1);
  const int last = lastVisible < 0 ? rows - 1 : lastVisible;
  // The columns' right end in viewport coordinates, so separators stop with the last column and
  // move with horizontal scrolling.
  const int right = horizontalHeader()->length() - horizontalOffset();
  for (int r = first; r <= last && r < rows; ++r) {
    if (isRowHidden(r) || !rowHasValue(r)) continue;
    // The last pixel row of the row.
    const int y = rowViewportPosition(r) + rowHeight(r) - 1;
    // The half pixel puts the one-pixel pen on the centre of the pixel row: a row at 34 with
    // height 34 gives y 67 and a line at 67.5.
    p.drawLine(QPointF(-horizontalOffset(), y + 0.5), QPointF(right, y + 0.5));
  }
}

// ---- Header --------------------------------------------------------------------------------------------

BriskPDFTableHeaderView::BriskPDFTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(false);
  setSectionsMovable(false);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Fixed);
  setSortIndicatorShown(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setFixedHeight(30);
}

// Centres the title by its measured height and then lifts it by 4. In a header 30 high, a text 16
// high starts at (30 - 16) / 2 - 4 = 3 below the top. The first column's title moves 18 to the
// right.
QPointF BriskPDFTableHeaderView::titleOrigin(const QRectF& rect, const QString& title, bool hasImage) {
  const float th = static_cast<float>(GetSystemFontTextSize(LoadQString(title), false, 14, QSizeF(1000, 1000)).height());
  const float x = static_cast<float>(rect.x()) + (hasImage ? 18.0f : 0.0f);
  const float y = static_cast<float>(rect.y()) + (static_cast<float>(rect.height()) - th) / 2.0f - 4.0f;
  return QPointF(x, y);
}

void BriskPDFTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid()) return;
  const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  // Goes by the visual position, so the shift belongs to the leftmost section whatever its logical
  // index.
  const bool hasImage = visualIndex(logicalIndex) == 0;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->fillRect(rect, Qt::white);
  painter->setFont(SystemFont(14));
  painter->setPen(kTextGrey);
  const QPointF at = titleOrigin(QRectF(rect), title, hasImage);
  // The text rectangle is far larger than a section, so a long title is neither wrapped nor
  // shortened; the alignment makes its top left corner the origin computed above.
  painter->drawText(QRectF(at, QSizeF(100000, 100000)), Qt::AlignLeft | Qt::AlignTop, title);
  painter->setRenderHint(QPainter::Antialiasing, false);
  QColor line;
  line.setRgbF(0.5f, 0.5f, 0.5f, 0.5f);
  painter->setPen(QPen(line, 2));
  // The 2-pixel pen is centred on the section's edges, so half of each line falls outside. The
  // clip cuts that half off and leaves one grey row at the top and one at the bottom.
  painter->setClipRect(rect);
  painter->drawLine(QPointF(rect.x(), rect.y()), QPointF(rect.x() + rect.width(), rect.y()));
  painter->drawLine(QPointF(rect.x(), rect.y() + rect.height()), QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
  painter->restore();
}

// The four mouse handlers accept their events without calling QHeaderView, so the header does not
// react and the events do not travel on to the table.
void BriskPDFTableHeaderView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void BriskPDFTableHeaderView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void BriskPDFTableHeaderView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void BriskPDFTableHeaderView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// ---- Cell ---------------------------------------------------------------------------------------------

CycleTextFieldCell::CycleTextFieldCell(QObject* parent) : QStyledItemDelegate(parent) {}

QRectF CycleTextFieldCell::imageCellFrameForInteriorFrame(const QRectF& r, bool hasImage) {
  return hasImage ? QRectF(r.x(), r.y() + 1, 32, r.height() - 1) : QRectF(r.x(), r.y() + 1, r.width(), r.height() - 1);
}

// Places the text line beside the icon area, or at the cell's left edge without one. For a cell of
// 200 by 34 at the origin with an image, the icon frame is 32 by 33 at y 1, so the text starts at
// x 35 and y 1 + 0.5 + 7 = 8.5 and is 165 wide; without an image x is 0 and the width 200.
QRectF CycleTextFieldCell::indexCellFrameForInteriorFrame(const QRectF& r, bool hasImage) {
  const QRectF icon = imageCellFrameForInteriorFrame(r, hasImage);
  const double x = hasImage ? icon.x() + icon.width() + 3 : icon.x();
  const double y = std::floor(icon.y()) + (icon.height() - 32) / 2 + 7;
  return QRectF(x, y, r.x() + r.width() - x, 17);
}

void CycleTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  const QRectF interior(option.rect);
  painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? QColor(225, 225, 225) : QColor(Qt::white));
  const bool hasImage = index.data(kHasImageRole).toBool();
  const QVariant decoration = index.data(Qt::DecorationRole);
  QImage icon;
  if (decoration.canConvert<QImage>()) icon = decoration.value<QImage>();
  // The model may hand over the icon as a QImage or as a QPixmap; the second form is tried only
  // when the first gave nothing.
  if (icon.isNull() && decoration.canConvert<QPixmap>()) icon = decoration.value<QPixmap>().toImage();
  if (!icon.isNull()) {
    const QRectF frame = imageCellFrameForInteriorFrame(interior, hasImage);
    const QSizeF size = icon.deviceIndependentSize().scaled(frame.size(), Qt::KeepAspectRatio);
    // Icons shrink to fit but are not enlarged. In a 32 by 33 frame, a 64 by 32 icon is drawn at
    // 32 by 16, while a 16 by 16 one would scale to 32 by 32 and is held at its own size, then
    // centred.
    const QSizeF drawn(std::min(size.width(), icon.deviceIndependentSize().width()),
                       std::min(size.height(), icon.deviceIndependentSize().height()));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(frame.x() + (frame.width() - drawn.width()) / 2,
                              frame.y() + (frame.height() - drawn.height()) / 2, drawn.width(), drawn.height()),
                       icon);
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    const QRectF frame = indexCellFrameForInteriorFrame(interior, hasImage);
    const QFont font = SystemFont(13);
    painter->setFont(font);
    painter->setPen(index.data(kNeedUnderlineRole).toBool() ? kLinkBlue : kTextGrey);
    // Shortened in the middle, so both the start and the end of a long text, such as a file name's
    // extension, stay readable.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, frame.width());
    painter->drawText(frame, Qt::AlignLeft | Qt::AlignTop, shown);
  }
  painter->restore();
}
