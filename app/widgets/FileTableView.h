// The file table of the file-list screens: BriskPDFTableView reports clicks on a row's lock icon and
// on its destination column before the selection changes, draws a grey separator under every row
// that shows something and a grey selected row; BriskPDFTableHeaderView is a flat white header with
// grey titles that ignores clicks; CycleTextFieldCell draws each cell: an optional 32-pixel icon
// column, then the text, middle-truncated, dark grey or blue (the link look of a finished file).
//
// The screen's model gives each cell its text (Qt::DisplayRole), its icon (Qt::DecorationRole, a
// QImage or QPixmap), whether the text takes the link colour (kNeedUnderlineRole) and whether the
// cell has the icon column (kHasImageRole).
#pragma once

#include <QHeaderView>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QTableView>

inline constexpr int kNeedUnderlineRole = Qt::UserRole + 101;
inline constexpr int kHasImageRole = Qt::UserRole + 102;

class BriskPDFTableView : public QTableView {
  Q_OBJECT
 public:
  explicit BriskPDFTableView(QWidget* parent = nullptr);

  bool hasImage() const { return m_hasImage; }
  void setHasImage(bool hasImage) { m_hasImage = hasImage; }
  int destinationColumn() const { return m_destinationColumn; }
  void setDestinationColumn(int column) { m_destinationColumn = column; }
  QColor highlightColor() const { return m_highlightBKColor; }
  // The header's end over the vertical scroll bar while the bar shows (hidden otherwise): the header
  // band is then exactly as wide as the table, rows and bar together.
  QWidget* headerCorner() const { return m_corner; }

 signals:
  // Sent before the table's own handling of the press (selection), for an existing row.
  void clickedLock(int row);
  void clickedDest(int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool rowHasValue(int row) const;
  void placeHeaderCorner();
  QWidget* m_corner = nullptr;

  QColor m_highlightBKColor{225, 225, 225};
  bool m_hasImage = true;
  int m_destinationColumn = 2;
};

class BriskPDFTableHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit BriskPDFTableHeaderView(QWidget* parent = nullptr);

  // Where a section's title goes: x = r.x (+ 18 for the first column), y = r.y + (r.h - th) / 2 - 4,
  // th being the title's height in the 14-pixel system font.
  static QPointF titleOrigin(const QRectF& rect, const QString& title, bool hasImage);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class CycleTextFieldCell : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CycleTextFieldCell(QObject* parent = nullptr);

  // Icon frame for an interior rectangle {x, y, w, h}: {x, y + 1, 32, h - 1} with the icon column,
  // else {x, y + 1, w, h - 1}.
  static QRectF imageCellFrameForInteriorFrame(const QRectF& interior, bool hasImage);
  // Text frame: from 3 pixels after the icon column (or the left edge), 17 high, starting
  // floor(I.y) + (I.h - 32) / 2 + 7 with I the icon frame.
  static QRectF indexCellFrameForInteriorFrame(const QRectF& interior, bool hasImage);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};
