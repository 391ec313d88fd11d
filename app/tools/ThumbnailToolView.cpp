#include "app/tools/ThumbnailToolView.h"

#include "Common/FileHelper.h"

#include <QDialog>
#include <QDrag>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/MainWndView.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"
#include "pdftools/AssemblyWorkers.h"
#include "app/NotificationCenter.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/ThumbnailItemViews.h"

namespace {

constexpr int kThumbSide = 122;
constexpr int kCellWidth = 130;
constexpr int kCellHeight = 150;

bool IsDigit(QChar c) { return c >= '0' && c <= '9'; }

// The loading sheet: a panel with the counter and Cancel, drawn in the screen over all of it but
// the Back arrow, which stays live (Back gives the loads up, as Cancel and Esc do). It takes every
// click, wheel turn and key meant for what lies below it, and keeps the keyboard focus to itself:
// Esc rejects it, Return and Enter press Cancel.
class CLoadingSheet final : public QDialog {
 public:
  explicit CLoadingSheet(QWidget* screen) : QDialog(screen) {
    setWindowFlags(Qt::Widget);
    m_panel = new QFrame(this);
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setAutoFillBackground(true);
  }
  QFrame* panel() const { return m_panel; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    QDialog::keyPressEvent(e);
    e->accept();
  }
  void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
  bool focusNextPrevChild(bool) override { return true; }
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void wheelEvent(QWheelEvent* e) override { e->accept(); }

 private:
  QFrame* m_panel;
};

}  // namespace

int CompareNatural(const QString& a, const QString& b) {
  int i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      int si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      int ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = a.mid(si, ei - si).compare(b.mid(sj, ej - sj));
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i].unicode() < b[j].unicode() ? -1 : 1;
      ++i;
      ++j;
    }
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// ---- The grid -------------------------------------------------------------------------------------

// The cells' item views draw everything; the cell itself draws nothing (no highlight under the
// views) and only gives its size.
class CThumbnailCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kCellWidth, kCellHeight);
  }
  void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

// The insertion mark of a drag over the grid: a bar in the selection frame's blue.
class CInsertionMark : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 255)); }
};

// The grid: a drag reorders one item (private type: its position as decimal text); dropped files
// are loaded at the drop position.
//
// Item views exist only for the cells in sight and a row of cells above and below them: a list of
// thousands of pages keeps a few dozen widgets, so that laying the grid out, scrolling it and
// changing the list cost time in proportion to the cells, never to the cells times the widgets.
// A view is made (and filled by the screen) when its cell comes near the viewport, and goes when
// its cell leaves; views are dropped before the number of cells changes.
class CThumbnailGrid : public QListWidget {
 public:
  CThumbnailGrid(ThumbnailToolView* screen, QWidget* parent) : QListWidget(parent), m_screen(screen) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Snap);
    setResizeMode(QListView::Adjust);
    setGridSize(QSize(kCellWidth + 4, kCellHeight + 4));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new CThumbnailCellDelegate(this));
  }
  BriskCollectionItemView* itemView(int row) const {
    QListWidgetItem* cell = item(row);
    return cell ? qobject_cast<BriskCollectionItemView*>(itemWidget(cell)) : nullptr;
  }
  // Every item view's buttons hidden, and whether hovering may show them again (also for the views
  // made later).
  void setHoverButtons(bool allowed) {
    m_hoverAllowed = allowed;
    for (int row = m_viewFirst; row <= m_viewLast && row < count(); ++row)
      if (BriskCollectionItemView* view = itemView(row)) {
        view->setButtonHidden(true);
        view->setShowButton(allowed);
      }
  }
  // Makes the item views of the cells near the viewport and drops the others.
  void syncItemViews() {
    const int n = count();
    int first = 0, last = -1;
    if (n > 0 && !m_syncing) {
      // The cells run left to right, top to bottom: the first whose cell reaches the band, by
      // halving, then on while the cells start above its bottom.
      const int reach = gridSize().height();
      const int top = -reach, bottom = viewport()->height() + reach;
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (cellRect(mid).bottom() < top)
          lo = mid + 1;
        else
          hi = mid;
      }
      first = lo;
      last = first - 1;
      while (last + 1 < n && cellRect(last + 1).top() <= bottom) ++last;
    }
    if (m_syncing) return;
    m_syncing = true;
    for (int row = m_viewFirst; row <= m_viewLast && row < n; ++row)
      if (row < first || row > last) dropItemView(row);
    for (int row = first; row <= last; ++row)
      if (!itemView(row)) makeItemView(row);
    m_viewFirst = first;
    m_viewLast = last;
    m_syncing = false;
    m_screen->viewBandChanged(first, last);
  }
  // Drops every item view (before cells are added or taken away).
  void dropItemViews() {
    for (int row = m_viewFirst; row <= m_viewLast && row < count(); ++row) dropItemView(row);
    m_viewFirst = 0;
    m_viewLast = -1;
  }
  QStringList mimeTypes() const override { return {m_screen->config().dragType, "text/uri-list"}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    if (items.size() != 1) return nullptr;  // one item at a time
    auto* data = new QMimeData;
    data->setData(m_screen->config().dragType, QByteArray::number(row(items.first())));
    return data;
  }
  // Where a drop at a point of the viewport lands: the position it takes (0 .. n) and the mark of
  // that gap. The point's height picks a row of the grid (a row's band reaches down to the next
  // row); the drop goes before the row's first item whose middle lies right of the point, else after
  // the row's last item; below the last row, after the last item. A point in the gap between two
  // items lands between them.
  struct CDropSpot {
    int position = 0;
    QRect mark;  // an upright bar in the gap's middle; empty for an empty list
  };
  CDropSpot dropSpot(const QPoint& pos) const {
    const int n = count();
    for (int first = 0; first < n;) {
      const int top = cellRect(first).top();
      int end = first + 1;
      while (end < n && cellRect(end).top() == top) ++end;
      const int bandBottom = end < n ? cellRect(end).top() : top + gridSize().height();
      if (pos.y() < bandBottom) {
        for (int i = first; i < end; ++i)
          if (pos.x() <= cellRect(i).center().x()) return {i, markBefore(cellRect(i))};
        return {end, markAfter(cellRect(end - 1))};
      }
      first = end;
    }
    if (n == 0) return {};
    return {n, markAfter(cellRect(n - 1))};
  }
  // The insertion mark of a drag shown at a rectangle of the viewport, or hidden (empty).
  void showInsertionMark(const QRect& at) {
    if (at.isEmpty()) {
      if (m_mark) m_mark->hide();
      return;
    }
    if (!m_mark) {
      m_mark = new CInsertionMark(viewport());
      m_mark->setObjectName("ThumbnailInsertionMark");
      m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_mark->setGeometry(at);
    m_mark->raise();
    m_mark->show();
  }

 protected:
  void doItemsLayout() override {
    QListWidget::doItemsLayout();
    syncItemViews();
  }
  void scrollContentsBy(int dx, int dy) override {
    QListWidget::scrollContentsBy(dx, dy);
    syncItemViews();
  }
  void resizeEvent(QResizeEvent* e) override {
    QListWidget::resizeEvent(e);
    syncItemViews();
  }
  // The item views draw the selection: each follows its cell's selected state.
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
    QListWidget::selectionChanged(selected, deselected);
    for (const QModelIndex& index : deselected.indexes())
      if (BriskCollectionItemView* view = itemView(index.row())) view->setIsSelected(false);
    for (const QModelIndex& index : selected.indexes())
      if (BriskCollectionItemView* view = itemView(index.row())) view->setIsSelected(true);
  }
  // One item at a time; while it is dragged no item shows its buttons, and afterwards the
  // selection is cleared. The dragged picture hangs beside the pointer, right of it, so that the
  // insertion mark in the gap under the pointer shows whole.
  void startDrag(Qt::DropActions actions) override {
    const QList<QListWidgetItem*> dragged = selectedItems();
    if (dragged.size() != 1) return;
    QMimeData* data = mimeData(dragged);
    if (!data) return;
    setHoverButtons(false);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    if (BriskCollectionItemView* view = itemView(row(dragged.first()))) {
      const QPixmap picture = view->grab();
      drag->setPixmap(picture);
      drag->setHotSpot(QPoint(-kDragPictureOffset, picture.height() / 2));
    }
    QPointer<CThumbnailGrid> self(this);
    drag->exec(actions | Qt::CopyAction, Qt::MoveAction);
    if (!self) return;
    setHoverButtons(true);
    clearSelection();
  }
  // Delete and Backspace delete the selected item as its delete button does.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
      const QList<QListWidgetItem*> chosen = selectedItems();
      if (chosen.size() == 1) {
        const int at = row(chosen.first());
        if (BriskCollectionItemView* view = itemView(at)) {
          view->clickBtnDelete();
        } else {
          // Scrolled out of sight, the item has no view: it goes the same way, after the key.
          QPointer<ThumbnailToolView> screen(m_screen);
          QMetaObject::invokeMethod(
              m_screen, [screen, at] { if (screen) screen->deleteItem(at); }, Qt::QueuedConnection);
        }
      }
      e->accept();
      return;
    }
    QListWidget::keyPressEvent(e);
  }
  void dragEnterEvent(QDragEnterEvent* e) override { accept(e); }
  void dragMoveEvent(QDragMoveEvent* e) override { accept(e); }
  void dragLeaveEvent(QDragLeaveEvent* e) override {
    showInsertionMark(QRect());
    e->accept();
  }
  void dropEvent(QDropEvent* e) override {
    showInsertionMark(QRect());
    const QMimeData* data = e->mimeData();
    const int to = dropSpot(e->position().toPoint()).position;
    if (data->hasUrls()) {
      QStringList paths;
      for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
      if (!paths.isEmpty() && !m_screen->isConverting()) m_screen->addFilesInBackground(paths, to);
      e->acceptProposedAction();
    } else if (data->hasFormat(m_screen->config().dragType)) {
      const int from = data->data(m_screen->config().dragType).toInt();
      const QModelIndex onto = indexAt(e->position().toPoint());
      // Onto a selected item: the two swap places.
      if (onto.isValid() && selectionModel()->isSelected(onto) && onto.row() != from &&
          from >= 0 && from < m_screen->itemCount()) {
        std::swap(m_screen->m_items[static_cast<size_t>(from)], m_screen->m_items[static_cast<size_t>(onto.row())]);
        m_screen->refreshGrid();
        clearSelection();
      } else {
        m_screen->moveItem(from, to);
      }
      e->setDropAction(Qt::CopyAction);  // the grid itself moves nothing
      e->accept();
    } else {
      e->ignore();
    }
  }

 private:
  void accept(QDragMoveEvent* e) {
    const QMimeData* data = e->mimeData();
    if (data->hasUrls()) {
      // A one-file tool takes files only onto its empty list.
      if (m_screen->config().singleFile && m_screen->itemCount() > 0) {
        showInsertionMark(QRect());
        return e->ignore();
      }
      e->setDropAction(Qt::CopyAction);
    } else if (data->hasFormat(m_screen->config().dragType)) {
      e->setDropAction(Qt::MoveAction);
    } else {
      showInsertionMark(QRect());
      return e->ignore();
    }
    e->accept();
    showInsertionMark(dropSpot(e->position().toPoint()).mark);
  }
  QRect cellRect(int row) const { return visualRect(model()->index(row, 0)); }
  void makeItemView(int row) {
    BriskCollectionItemView* view = BriskCollectionItemView::Create(m_screen->config().itemKind, nullptr);
    view->setShowButton(m_hoverAllowed);
    view->setButtonHidden(true);
    setItemWidget(item(row), view);
    view->setIsSelected(selectionModel()->isSelected(model()->index(row, 0)));
    m_screen->showItem(row);
  }
  void dropItemView(int row) {
    QListWidgetItem* cell = item(row);
    QPointer<QWidget> view = cell ? itemWidget(cell) : nullptr;
    if (!view) return;
    removeItemWidget(cell);
    if (view) {
      view->hide();
      view->deleteLater();  // it may be inside its own click
    }
  }
  // The bar in the middle of the gap left or right of an item's cell.
  int gapWidth(const QRect& cell) const { return std::max(0, gridSize().width() - cell.width()); }
  QRect markBefore(const QRect& cell) const {
    return QRect(cell.left() - (gapWidth(cell) + 1) / 2 - kMarkWidth / 2, cell.top(), kMarkWidth, cell.height());
  }
  QRect markAfter(const QRect& cell) const {
    return QRect(cell.right() + 1 + gapWidth(cell) / 2 - kMarkWidth / 2, cell.top(), kMarkWidth, cell.height());
  }

  static constexpr int kMarkWidth = 6;
  // How far right of the pointer the dragged picture hangs: clear of the mark.
  static constexpr int kDragPictureOffset = kMarkWidth + 6;
  ThumbnailToolView* m_screen;
  QWidget* m_mark = nullptr;  // the insertion mark, made at the first drag
  bool m_hoverAllowed = true;
  // The rows whose item views exist: m_viewFirst .. m_viewLast (none when last < first).
  int m_viewFirst = 0;
  int m_viewLast = -1;
  bool m_syncing = false;
};

// Queues the job's calls into the screen's event loop, tagged with the job's number.
class CThumbnailJobPoster : public IMainThreadPoster {
 public:
  CThumbnailJobPoster(ThumbnailToolView* screen, unsigned generation) : m_screen(screen), m_generation(generation) {}
  void post(std::function<void()> task) override {
    QPointer<ThumbnailToolView> screen(m_screen);
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        m_screen,
        [screen, generation, task = std::move(task)] {
          if (screen && screen->m_jobGeneration == generation) task();
        },
        Qt::QueuedConnection);
  }

 private:
  ThumbnailToolView* m_screen;
  unsigned m_generation;
};

// ---- The screen ----------------------------------------------------------------------------------

ThumbnailToolView::ThumbnailToolView(const CThumbnailToolConfig& config, QWidget* parent)
    : CToolScreen(parent), m_config(config) {
  resize(1140, 607);
  setUpOnce();
}

ThumbnailToolView::~ThumbnailToolView() {
  m_jobGeneration = ~0u;
  // Every job is stopped first, so that they wind down together; then each is waited for.
  if (m_pWorker) m_pWorker->stop();
  for (CEndingJob& job : m_endingJobs) job.worker->stop();
  m_pWorker.reset();
  m_endingJobs.clear();
  m_jobPoster.reset();
  waitForLoaders();
}

void ThumbnailToolView::waitForLoaders() {
  for (auto* loaders : {&m_loaders, &m_cancelledLoaders})
    for (auto& [id, loader] : *loaders) loader.cancel->store(true);
  for (auto* loaders : {&m_loaders, &m_cancelledLoaders})
    for (auto& [id, loader] : *loaders)
      if (loader.thread.joinable()) loader.thread.join();
}

void ThumbnailToolView::cancelLoads() {
  for (auto& [id, loader] : m_loaders) {
    loader.cancel->store(true);
    m_cancelledLoaders[id] = std::move(loader);
  }
  m_loaders.clear();
  _loadingWnd->hide();
}

void ThumbnailToolView::showLoadingSheet() {
  _loadingWnd->setGeometry(rect());
  _loadingWnd->show();
  _loadingWnd->raise();
  _btnBack->raise();
  _loadingCancel->setFocus();
}

QListWidget* ThumbnailToolView::grid() const { return _collectionView; }

void ThumbnailToolView::setUpOnce() {
  const QRect& S = m_config.grid;
  const bool bold = UseBoldFont();
  _lbTitle = new QLabel(LoadQString(m_config.titleKey), this);
  _lbTitle->setFont(SystemFont(16));
  _lbTitle->adjustSize();
  _lbTitle->move(S.x(), 20);
  _btnBack = new BriskPDFButton(this);
  _btnBack->setNormalImage(NamedImage("back-normal"));
  _btnBack->setMouseOnImage(NamedImage("back-hover"));
  _btnBack->setMouseDownImage(NamedImage("back-hover"));
  _btnBack->setDisableImage(NamedImage("back-disable"));
  _btnBack->setToolTip(LoadQString("IDS_TOOLTIP_GOBACKHOME"));
  _btnBack->setGeometry(S.x() + S.width() - 23, 20, 23, 23);

  _collectionView = new CThumbnailGrid(this, this);
  _collectionView->setGeometry(S);
  // The item views' buttons: this screen's kind of view, from any sender (the handlers ignore
  // views that are not this screen's).
  const CItemViewNames& names = BriskCollectionItemView::Names(m_config.itemKind);
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.observe(names.deleteItem, this,
                 [this](QObject*, const QVariantMap& info) { handleDeleteImageItem(info.value("DeleteItem").value<QObject*>()); });
  if (names.rotateLeft)
    center.observe(names.rotateLeft, this, [this](QObject*, const QVariantMap& info) {
      handleRotateItem(info.value("RotateItem").value<QObject*>(), 90);
    });
  if (names.rotateRight)
    center.observe(names.rotateRight, this, [this](QObject*, const QVariantMap& info) {
      handleRotateItem(info.value("RotateItem").value<QObject*>(), 270);
    });

  _lbTips = new QLabel(LoadQString(m_config.listTipKey), this);
  _btnConvert = new BriskPDFColorButton(this);
  _btnCancel = new BriskPDFColorButton(this);
  _btnSort = new BriskPDFColorMenuButton(this);
  _btnClear = new BriskPDFColorButton(this);
  _btnAddMore = new BriskPDFColorButton(this);
  if (m_config.addMoreAndSort)
    layOutListButtons({{_btnSort, "IDS_BTN_SORT"}, {_btnClear, "IDS_BTN_CLEAR"}, {_btnAddMore, "IDS_BTN_ADDMORE"}});
  else
    layOutListButtons({{_btnClear, "IDS_BTN_CLEAR"}});

  const int chooseText = static_cast<int>(GetSystemFontTextSize(LoadQString("IDS_BTN_CHOOSEFILE"), bold, 13,
                                                                 QSizeF(1000, 1000)).width());
  _btnChooseFile = new BriskPDFColorButton(this);
  _btnChooseFile->resize(chooseText < 70 ? 100 : chooseText + 30, 36);
  _btnChooseFile->createImage(LoadQString("IDS_BTN_CHOOSEFILE"), m_config.buttonColor, 13, bold);
  _lbChooseTips = new QLabel(LoadQString(m_config.chooseTipKey), this);
  _lbChooseTips->adjustSize();
  placeEmptyListControls();

  // The sort menu: the keys, then Ascending and Descending.
  m_sortMenu = new QMenu(this);
  QStringList titles = {LoadQString("IDS_SORT_BY_NAME"), LoadQString("IDS_SORT_BY_CREATED"),
                        LoadQString("IDS_SORT_BY_MODIFIED"), LoadQString("IDS_SORT_BY_SIZE")};
  if (m_config.sortByType) titles << LoadQString("IDS_SORT_BY_TYPE");
  titles << LoadQString("IDS_SORT_ASCENDING") << LoadQString("IDS_SORT_DESCENDING");
  for (int tag = 0; tag < titles.size(); ++tag) {
    QAction* action = m_sortMenu->addAction(titles[tag]);
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, tag] { clickBtnSort(tag); });
    m_sortActions.push_back(action);
    if (tag == titles.size() - 3) m_sortMenu->addSeparator();
  }
  m_sortActions[0]->setChecked(true);
  m_sortActions[titles.size() - 2]->setChecked(true);
  _btnSort->setPopupMenu(m_sortMenu);

  // The output row.
  _lbOutputFolder = new QLabel(LoadQString("IDS_OUTPUT_FOLDER"), this);
  _lbOutputFolder->adjustSize();
  _lbOutputFolder->move(S.x(), 542);
  _tfOutputFolder = new QLineEdit(this);
  _tfOutputFolder->setReadOnly(true);
  _tfOutputFolder->setGeometry(S.x(), 567, 300, 36);
  _btnBrowse = new BriskPDFButton(this);
  _btnBrowse->setImage(NamedImage("select-folder"));
  _btnBrowse->setToolTip(LoadQString("IDS_SELECTOUTPUTFOLDER"));
  _btnBrowse->setGeometry(S.x() + 312, 567, 40, 36);
  _btnOpen = new BriskPDFButton(this);
  _btnOpen->setImage(NamedImage("open-folder"));
  _btnOpen->setToolTip(LoadQString("IDS_TOOLTIP_OPENFOLDER"));
  _btnOpen->setGeometry(S.x() + 352, 567, 41, 36);
  _lbOutputName = new QLabel(LoadQString("IDS_OUTPUT_NAME"), this);
  _lbOutputName->adjustSize();
  _lbOutputName->move(_btnOpen->x() + _btnOpen->width() + 50, 542);
  _tfOutputName = new QLineEdit(this);
  _tfOutputName->setGeometry(_lbOutputName->x(), 567, 240, 36);
  if (m_config.outputRowRight) {
    const int R = S.x() + S.width();
    _btnOpen->setGeometry(R - 41, 567, 41, 36);
    _btnBrowse->setGeometry(R - 81, 567, 40, 36);
    _tfOutputFolder->setGeometry(R - 393, 567, 300, 36);
    _lbOutputFolder->move(R - 392, 542);
    _lbOutputName->move(S.x(), 542);
    _tfOutputName->setGeometry(S.x(), 567, 240, 36);
  }

  _prgConvert = new QProgressBar(this);
  _prgConvert->setRange(0, 100);
  _prgConvert->setTextVisible(false);
  _prgConvert->setGeometry(S.x(), S.y() + S.height() + 60 - 8, S.width(), 6);
  _prgConvert->hide();

  // The loading sheet, over the grid. Its Cancel and Esc reject it, which gives the loads up.
  auto* sheet = new CLoadingSheet(this);
  _loadingWnd = sheet;
  _loadingWnd->hide();
  sheet->panel()->setGeometry(S.x() + S.width() / 2 - 150, S.y() + S.height() / 2 - 40, 300, 80);
  _loadingText = new QLabel(sheet->panel());
  _loadingCancel = new QPushButton(LoadQString("IDS_CANCEL"), sheet->panel());
  _loadingCancel->setAutoDefault(true);
  connect(_loadingCancel, &QPushButton::clicked, _loadingWnd, &QDialog::reject);
  connect(_loadingWnd, &QDialog::rejected, this, [this] {
    cancelLoads();
    setListShown(!m_items.empty());
  });
  auto* layout = new QVBoxLayout(sheet->panel());
  layout->addWidget(_loadingText);
  layout->addWidget(_loadingCancel, 0, Qt::AlignRight);

  m_endWatch = new QTimer(this);
  m_endWatch->setInterval(20);
  connect(m_endWatch, &QTimer::timeout, this, [this] { watchJobEnds(); });

  _lbOutputName->setVisible(m_config.outputName);
  _tfOutputName->setVisible(m_config.outputName);
  connect(_btnBack, &QAbstractButton::clicked, this, [this] { clickBtnBack(); });
  setDefaultButton(_btnConvert);
  connect(_btnChooseFile, &QAbstractButton::clicked, this, [this] { clickAddMore(); });
  connect(_btnAddMore, &QAbstractButton::clicked, this, [this] { clickAddMore(); });
  connect(_btnClear, &QAbstractButton::clicked, this, [this] { clickClear(); });
  connect(_btnConvert, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  // Cancel only ever cancels: a click that reaches it after the job has ended starts nothing.
  connect(_btnCancel, &QAbstractButton::clicked, this, [this] {
    if (_bConverting) clickConvert();
  });
  connect(_btnBrowse, &QAbstractButton::clicked, this, [this] { clickBtnBrowse(false); });
  connect(_btnOpen, &QAbstractButton::clicked, this, [this] { clickBtnOpen(); });
  m_bInitInterface = true;
}

void ThumbnailToolView::placeEmptyListControls() {
  const QRect& S = m_config.grid;
  _btnChooseFile->move(S.x() + S.width() / 2 - _btnChooseFile->width() / 2, S.y() + S.height() / 2 - 60);
  _lbChooseTips->move(S.x() + S.width() / 2 - _lbChooseTips->width() / 2, S.y() + S.height() / 2 + 24);
}

void ThumbnailToolView::layOutListButtons(const std::vector<CListButton>& leftOfStart) {
  const QRect& S = m_config.grid;
  const bool bold = UseBoldFont();
  auto width = [bold](const char* key) {
    return static_cast<int>(GetSystemFontTextSize(LoadQString(key), bold, 13, QSizeF(1000, 1000)).width()) + 30;
  };
  const int y = S.y() + S.height() + 10;
  _lbTips->setWordWrap(false);
  _lbTips->adjustSize();
  _lbTips->move(S.x() + 4, y + 10);
  // Every button takes the widest label's width when that many places fit beside the tip, else
  // its own (Start and Cancel share a place and the larger of their two widths).
  const int startWidth = std::max(width("IDS_BTN_CONVERT"), width("IDS_CANCEL"));
  int widest = startWidth;
  for (const CListButton& b : leftOfStart) widest = std::max(widest, width(b.key));
  const int places = static_cast<int>(leftOfStart.size()) + 1;
  const bool common = (16 + widest) * places + _lbTips->x() + _lbTips->width() <= S.x() + S.width();
  auto place = [this, bold](BriskPDFColorButton* b, const char* key, int x, int w, int yy) {
    b->setGeometry(x, yy, w, 36);
    b->createImage(LoadQString(key), m_config.buttonColor, 13, bold);
  };
  int x = S.x() + S.width() - 1 - (common ? widest : startWidth);
  place(_btnConvert, "IDS_BTN_CONVERT", x, common ? widest : startWidth, y);
  place(_btnCancel, "IDS_CANCEL", x, common ? widest : startWidth, y);
  for (const CListButton& b : leftOfStart) {
    const int w = common ? widest : width(b.key);
    x -= 16 + w;
    place(b.button, b.key, x, w, y);
  }
  // A tip that would reach the buttons wraps in the room left of them, about its old middle.
  const int room = x - 32 - _lbTips->x();
  if (_lbTips->x() + _lbTips->width() > x - 16 && room > 0) {
    const int middle = _lbTips->y() + _lbTips->height() / 2;
    _lbTips->setWordWrap(true);
    _lbTips->resize(room, _lbTips->heightForWidth(room));
    _lbTips->move(_lbTips->x(), middle - _lbTips->height() / 2);
  }
}

void ThumbnailToolView::initView() {
  letJobGo();
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  _bConverting = false;
  setListShown(!m_items.empty());
  _btnCancel->hide();
  const std::string folder = GetOutputDirectory();
  if (!folder.empty()) _tfOutputFolder->setText(QString::fromStdString(folder));
  originalName = m_config.defaultName;
  _tfOutputName->setText(originalName);
  _prgConvert->setValue(0);
  _prgConvert->hide();
  setRunningControls(false);
  resetOptions();
}

void ThumbnailToolView::releaseView() {
  // A load under way ends: the file does not fill the screen when it is opened again.
  cancelLoads();
  if (_bConverting) {
    // The job winds down on its own thread (watchJobEnds lets it go); nothing of it reaches the
    // screen any more.
    if (m_pWorker) m_pWorker->stop();
    _prgConvert->hide();
    _bConverting = false;
    m_bStopping = false;
    _btnCancel->setEnabled(true);
    setRunningControls(false);
  }
  letJobGo();
  m_items.clear();
  refreshGrid();
  setListShown(false);
  originalName.clear();
}

// ---- The list ------------------------------------------------------------------------------------

void ThumbnailToolView::FillFileFields(const QString& path, CThumbnailItem& item) {
  const QFileInfo info(path);
  item.name = info.fileName();
  item.path = path;
  item.createdDate = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
  item.modifiedDate = info.lastModified();
  item.fileSize = info.size();
}

QImage ThumbnailToolView::ThumbnailImage(const CRgbImage& bitmap) {
  QImage canvas(kThumbSide, kThumbSide, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  if (bitmap.m_nWidth > 0 && bitmap.m_nHeight > 0) {
    const QImage picture(bitmap.m_vecPixels.data(), bitmap.m_nWidth, bitmap.m_nHeight, bitmap.m_nWidth * 3,
                         QImage::Format_RGB888);
    const QImage fitted = picture.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&canvas);
    p.drawImage((kThumbSide - fitted.width()) / 2, (kThumbSide - fitted.height()) / 2, fitted);
  }
  return canvas;
}

void ThumbnailToolView::refreshGrid() {
  // The cells stay; only their number and what their item views show change. With no item view
  // left, adding or taking away a cell no longer lays the grid out again each time.
  const int n = itemCount();
  if (_collectionView->count() != n) {
    _collectionView->dropItemViews();
    if (n == 0) _collectionView->clear();
    while (_collectionView->count() > n) delete _collectionView->takeItem(_collectionView->count() - 1);
    while (_collectionView->count() < n) {
      auto* cell = new QListWidgetItem;
      cell->setSizeHint(QSize(kCellWidth, kCellHeight));
      cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
      _collectionView->addItem(cell);
    }
  }
  _collectionView->syncItemViews();
  for (int i = 0; i < n; ++i)
    if (_collectionView->itemView(i)) showItem(i);
}

void ThumbnailToolView::showItem(int position) {
  BriskCollectionItemView* view = _collectionView->itemView(position);
  if (!view || position < 0 || position >= itemCount()) return;
  const CThumbnailItem& item = m_items[static_cast<size_t>(position)];
  view->setIndex(position);
  view->setImage(item.image);
  view->setCaption(item.name);
}

BriskCollectionItemView* ThumbnailToolView::itemView(int position) const { return _collectionView->itemView(position); }

int ThumbnailToolView::liveImageCount() const {
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                        [](const CThumbnailItem& item) { return !item.image.isNull(); }));
}

int ThumbnailToolView::positionOfView(const QObject* view) const {
  for (int i = 0; i < _collectionView->count(); ++i)
    if (_collectionView->itemView(i) == view) return i < itemCount() ? i : -1;
  return -1;
}

void ThumbnailToolView::handleDeleteImageItem(QObject* view) {
  if (positionOfView(view) < 0) return;
  // Removing the item may take its view away: done after the button's click has returned.
  QPointer<QObject> clicked(view);
  QPointer<ThumbnailToolView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, clicked] {
        if (self && clicked) self->deleteItem(self->positionOfView(clicked));
      },
      Qt::QueuedConnection);
}

void ThumbnailToolView::handleRotateItem(QObject* view, int degrees) {
  const int position = positionOfView(view);
  if (position >= 0) rotateItem(position, degrees);
}

void ThumbnailToolView::clickAddMore() {
  if (_bConverting) return;
  const QString start = OpenPanelStartFolder();
  QPointer<ThumbnailToolView> self(this);
  // The chooser is titled after the button that opened it.
  FileChooser().chooseFilesOfTypes(window(), LoadQString(m_items.empty() ? "IDS_BTN_CHOOSEFILE" : "IDS_BTN_ADDMORE"), start, m_config.extensions,
                                   [self](QStringList paths) {
                                     if (!self || paths.isEmpty() || self->_bConverting) return;
                                     RememberOpenFolder(paths.first());
                                     self->addFilesInBackground(paths, self->itemCount());
                                   });
}

EThumbnailReject ThumbnailToolView::buildItems(const QString& path, std::vector<CThumbnailItem>& items,
                                               const std::function<void(int, int)>&) {
  CThumbnailItem item;
  const EThumbnailReject reject = buildItem(path, item);
  if (reject == EThumbnailReject::None) items.push_back(std::move(item));
  return reject;
}

void ThumbnailToolView::addFilesInBackground(const QStringList& given, int index) {
  if (given.isEmpty()) return;
  // A one-file tool loads only into an empty list, and only the first path.
  if (m_config.singleFile && (!m_items.empty() || isLoading())) return;
  const QStringList paths = m_config.singleFile ? given.mid(0, 1) : given;
  const unsigned request = ++m_nextRequest;
  const int n = static_cast<int>(paths.size());
  _loadingText->setText(LoadQString("IDS_LOADING_FILES") + QString(" %1 / %2").arg(1).arg(n));
  // The sheet stands where the empty list's choose-file button and hint are: they go meanwhile.
  _btnChooseFile->hide();
  _lbChooseTips->hide();
  showLoadingSheet();
  QPointer<ThumbnailToolView> self(this);
  const QString prefix = LoadQString("IDS_LOADING_FILES");  // the string table is read here, not there
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  m_loaders[request].cancel = cancel;
  m_loaders[request].thread = std::thread([this, self, request, paths, index, n, prefix, cancel] {
    // Building the thumbnails looks at the flag before every page.
    CJobCancelScope cancelScope(cancel.get());
    CLoadResult result;
    result.index = index;
    // The sheet's text: "<loading> k / n".
    auto counter = [this, self, prefix](int k, int count) {
      const QString text = prefix + QString(" %1 / %2").arg(k).arg(count);
      QMetaObject::invokeMethod(this, [self, text] { if (self) self->_loadingText->setText(text); },
                                Qt::QueuedConnection);
    };
    for (int i = 0; i < n && !cancel->load(); ++i) {
      counter(i + 1, n);
      const QString& path = paths[i];
      const bool typeOk = m_config.extensions.contains(QFileInfo(path).suffix().toLower());
      if (!typeOk && m_config.otherKindKey) {
        result.otherKindFiles << path;
        continue;
      }
      std::vector<CThumbnailItem> items;
      const EThumbnailReject reject = typeOk ? buildItems(path, items, counter) : EThumbnailReject::Damaged;
      if (reject == EThumbnailReject::None)
        std::move(items.begin(), items.end(), std::back_inserter(result.addItems));
      else if (reject == EThumbnailReject::Encrypted)
        result.encryptedFiles << path;
      else
        result.badFiles << path;
    }
    QMetaObject::invokeMethod(this, [self, request, result] { if (self) self->addFilesEnd(request, result); },
                              Qt::QueuedConnection);
  });
}

void ThumbnailToolView::addFilesEnd(unsigned request, const CLoadResult& result) {
  // Its last act was to post this: the join returns at once.
  if (auto given = m_cancelledLoaders.find(request); given != m_cancelledLoaders.end()) {
    if (given->second.thread.joinable()) given->second.thread.join();
    m_cancelledLoaders.erase(given);
    return;  // given up: nothing of it is shown
  }
  auto it = m_loaders.find(request);
  if (it != m_loaders.end()) {
    if (it->second.thread.joinable()) it->second.thread.join();
    m_loaders.erase(it);
  }
  const int at = std::clamp(result.index, 0, itemCount());
  m_items.insert(m_items.begin() + at, result.addItems.begin(), result.addItems.end());
  refreshGrid();
  _collectionView->setHoverButtons(true);
  _collectionView->clearSelection();
  if (m_loaders.empty()) {
    _loadingWnd->hide();
    setListShown(!m_items.empty());
  } else if (!m_items.empty()) {
    setListShown(true);
  }
  if (!result.badFiles.isEmpty() || !result.otherKindFiles.isEmpty() || !result.encryptedFiles.isEmpty())
    showRefused(result.badFiles, result.otherKindFiles, result.encryptedFiles);
}

void ThumbnailToolView::showRefused(const QStringList& bad, const QStringList& otherKind,
                                    const QStringList& encrypted) {
  QString text;
  if (!bad.isEmpty()) {
    text = LoadQString("IDS_DAMAGEDFILES");
    text.replace("xx", m_config.damagedKind);
    text += "\r\n";
    for (const QString& path : bad) text += "    " + path + "\r\n";
  }
  if (!otherKind.isEmpty()) {
    if (!text.isEmpty()) text += "\r\n";
    text += LoadQString(m_config.otherKindKey) + "\r\n";
    for (const QString& path : otherKind) text += "    " + path + "\r\n";
  }
  if (!encrypted.isEmpty()) {
    if (!text.isEmpty()) text += "\r\n";
    text += LoadQString("IDS_NOTSUPPORT_ENCRYPTEDFILE") + "\r\n";
    for (const QString& path : encrypted) text += "    " + path + "\r\n";
  }
  showAlert(text);
}

QMessageBox* ThumbnailToolView::showAlert(const QString& text) {
  QMessageBox* box = ShowNotice(window(), text);
  m_lastAlert = box;
  return box;
}

void ThumbnailToolView::setListShown(bool shown) {
  _btnAddMore->setVisible(shown && m_config.addMoreAndSort);
  _btnClear->setVisible(shown);
  _btnSort->setVisible(shown && m_config.addMoreAndSort);
  _btnConvert->setVisible(shown && !_bConverting);
  _lbTips->setVisible(shown);
  _btnChooseFile->setVisible(!shown);
  _lbChooseTips->setVisible(!shown);
  if (!shown) _btnCancel->hide();
  listButtonsShown(shown);
}

void ThumbnailToolView::clickClear() {
  if (_bConverting) return;
  m_items.clear();
  refreshGrid();
  setListShown(false);
}

void ThumbnailToolView::deleteItem(int position) {
  if (position < 0 || position >= itemCount()) return;
  m_items.erase(m_items.begin() + position);
  refreshGrid();
  _collectionView->clearSelection();
  if (m_items.empty()) setListShown(false);
}

bool ThumbnailToolView::moveItem(int from, int to) {
  const int n = itemCount();
  if (from < 0 || from >= n || to < 0 || to > n || to == from || to == from + 1) return false;
  CThumbnailItem moved = std::move(m_items[static_cast<size_t>(from)]);
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + (from < to ? to - 1 : to), std::move(moved));
  refreshGrid();
  _collectionView->clearSelection();
  return true;
}

void ThumbnailToolView::clickBtnSort(int tag) {
  const int keys = m_config.sortByType ? 5 : 4;
  const int ascendingTag = keys, descendingTag = keys + 1;
  if (tag >= 0 && tag < keys) {
    for (int k = 0; k < keys; ++k) m_sortActions[static_cast<size_t>(k)]->setChecked(k == tag);
    sort(tag, m_sortActions[static_cast<size_t>(ascendingTag)]->isChecked());
    return;
  }
  if (tag != ascendingTag && tag != descendingTag) return;
  m_sortActions[static_cast<size_t>(ascendingTag)]->setChecked(tag == ascendingTag);
  m_sortActions[static_cast<size_t>(descendingTag)]->setChecked(tag == descendingTag);
  int key = 0;
  if (m_config.sortByType && m_sortActions[4]->isChecked())
    key = 4;
  else if (m_sortActions[3]->isChecked())
    key = 3;
  else if (m_sortActions[1]->isChecked())
    key = 1;
  else if (m_sortActions[2]->isChecked())
    key = 2;
  sort(key, tag == ascendingTag);
}

void ThumbnailToolView::sort(int key, bool ascending) {
  auto less = [key](const CThumbnailItem& a, const CThumbnailItem& b) {
    switch (key) {
      case 0: return CompareNatural(a.name, b.name) < 0;
      case 1: return a.createdDate < b.createdDate;
      case 2: return a.modifiedDate < b.modifiedDate;
      case 3: return a.fileSize < b.fileSize;
      default: return QFileInfo(a.name).suffix() < QFileInfo(b.name).suffix();
    }
  };
  if (key < 0 || key > 4 || (key == 4 && !m_config.sortByType)) return;
  std::stable_sort(m_items.begin(), m_items.end(), less);
  // Descending is the exact reverse: equal keys come out in the reverse of their previous order.
  if (!ascending) std::reverse(m_items.begin(), m_items.end());
  refreshGrid();
  _collectionView->clearSelection();
}

// ---- The job -------------------------------------------------------------------------------------

void ThumbnailToolView::clickConvert() {
  if (_bConverting) {
    // Cancel: the job stops within its step under way, on its own thread; the screen is idle again
    // once the thread has ended (watchJobEnds), and the window answers meanwhile.
    if (m_bStopping) return;
    if (!m_pWorker) {
      endJob();
      return;
    }
    m_pWorker->stop();
    m_bStopping = true;
    _btnCancel->setEnabled(false);
    m_endWatch->start();
    return;
  }
  if (m_items.empty()) return;
  const std::string folder = GetOutputDirectory();
  const QFileInfo info(QString::fromStdString(folder));
  if (folder.empty() || !info.isDir()) {
    QMessageBox* box = showAlert(LoadQString("IDS_FOLDERNOTEXIST"));
    connect(box, &QDialog::finished, this, [this](int) { clickBtnBrowse(true); });
    return;
  }
  if (!info.isWritable()) {
    QMessageBox* box = showAlert(LoadQString("IDS_FOLDER_READONLY"));
    connect(box, &QDialog::finished, this, [this](int) { clickBtnBrowse(true); });
    return;
  }
  if (!checkOptions()) return;
  std::string path;
  if (m_config.outputName) {
    std::string base = originalName.toStdString(), shown;
    const std::string name = _tfOutputName->text().toStdString();
    path = MakeNamedOutputPath(folder, name, base, shown);
    if (path.empty()) {
      showAlert(LoadQString("IDS_INVALID_OUTPUT_NAME"));
      _tfOutputName->setFocus();
      return;
    }
    originalName = QString::fromStdString(base);
    _tfOutputName->setText(QString::fromStdString(shown));
  } else {
    path = ownOutputPath(folder);
    if (path.empty()) {
      showAlert(LoadQString("IDS_OUTPUT_NOT_WRITTEN"));
      return;
    }
  }

  m_outputPath = QString::fromStdString(path);
  m_pWorker = createWorker(path);
  m_jobPoster = std::make_unique<CThumbnailJobPoster>(this, ++m_jobGeneration);
  m_pWorker->setDelegateObj(this);
  m_pWorker->setMainThreadPoster(m_jobPoster.get());
  _bConverting = true;
  setRunningControls(true);
  _prgConvert->setValue(0);
  _prgConvert->show();
  m_pWorker->start();
}

void ThumbnailToolView::setRunningControls(bool running) {
  _btnBrowse->setEnabled(!running);
  _btnAddMore->setEnabled(!running);
  _btnClear->setEnabled(!running);
  _btnSort->setEnabled(!running);
  _tfOutputName->setEnabled(!running);
  _btnConvert->setVisible(!running && !m_items.empty());
  _btnCancel->setVisible(running);
  setOptionControlsEnabled(!running);
}

void ThumbnailToolView::updateProgress(const CProgressMessage& message) {
  const int value = message.m_nValue;
  if (value == kProgressJobEnded || value == kProgressToolFailed) {
    const QString more = m_pWorker && value == kProgressJobEnded ? jobFinished(*m_pWorker) : QString();
    // The path written, which is the next free name when the planned one was taken meanwhile.
    if (m_pWorker && value == kProgressJobEnded) m_outputPath = QString::fromStdString(m_pWorker->outputFilePath());
    const QString reason = m_pWorker ? QString::fromStdString(m_pWorker->failReason()) : QString();
    endJob();
    // The job ends with a notice either way: where the output went, or that nothing was written.
    if (value == kProgressJobEnded && QFileInfo(m_outputPath).isFile()) {
      QString text = LoadQString("IDS_JOB_FINISHED") + "\r\n    " + m_outputPath;
      if (!more.isEmpty()) text += "\r\n" + more;
      showAlert(text);
      if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showRateWnd();
    } else {
      // Why, when the job said: an input and what is wrong with it, or what the writing met.
      showAlert(LoadQString("IDS_OUTPUT_NOT_WRITTEN") + (reason.isEmpty() ? QString() : "\r\n    " + reason));
    }
    return;
  }
  _prgConvert->setValue(value);
}

void ThumbnailToolView::endJob() {
  _prgConvert->hide();
  letJobGo();
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  _bConverting = false;
  setRunningControls(false);
  // Start is where Cancel was: a click meant for Cancel must not start the job again.
  _btnConvert->holdInput(kReplacedButtonHoldMs);
}

void ThumbnailToolView::letJobGo() {
  // Calls the job queued before this point are dropped.
  ++m_jobGeneration;
  if (m_pWorker) {
    m_pWorker->stop();
    // A thread still running keeps its worker (and the poster it calls) until it has ended: the
    // window never waits for it.
    if (m_pWorker->isStarted()) {
      m_endingJobs.push_back({std::move(m_jobPoster), std::move(m_pWorker)});
      m_endWatch->start();
    }
  }
  m_pWorker.reset();
  m_jobPoster.reset();
}

void ThumbnailToolView::watchJobEnds() {
  if (m_bStopping && (!m_pWorker || !m_pWorker->isStarted())) {
    // Stopped: its thread has ended. An end message it posted before it ended comes first, then
    // this (it ends the job when that message did not).
    const unsigned generation = m_jobGeneration;
    QPointer<ThumbnailToolView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, generation] {
          if (self && self->m_jobGeneration == generation && self->m_bStopping) self->endJob();
        },
        Qt::QueuedConnection);
  }
  // A job let go whose thread has ended: its worker goes (its wait returns at once).
  std::erase_if(m_endingJobs, [](const CEndingJob& job) { return !job.worker->isStarted(); });
  if (!m_bStopping && m_endingJobs.empty()) m_endWatch->stop();
}

void ThumbnailToolView::clickBtnBrowse(bool startWhenChosen) {
  if (_bConverting) return;
  QPointer<ThumbnailToolView> self(this);
  FileChooser().chooseFolder(window(), LoadQString("IDS_SELECTOUTPUTFOLDER"), _tfOutputFolder->text(),
                             LoadQString("IDS_OK"), [self, startWhenChosen](QString folder) {
                               if (!self || folder.isEmpty()) return;
                               if (!QFileInfo(folder).isWritable()) {
                                 QMessageBox* box = self->showAlert(LoadQString("IDS_FOLDER_READONLY"));
                                 connect(box, &QDialog::finished, self, [self, startWhenChosen](int) {
                                   if (self) self->clickBtnBrowse(startWhenChosen);
                                 });
                                 return;
                               }
                               self->_tfOutputFolder->setText(folder);
                               SetOutputDirectory(folder.toStdString());
                               if (startWhenChosen) self->clickConvert();
                             });
}

void ThumbnailToolView::clickBtnOpen() { OpenOutputDirectory(window()); }

// ---- Drawing -------------------------------------------------------------------------------------

void ThumbnailToolView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QRect& S = m_config.grid;
  QPen pen(QColor::fromRgbF(0.5, 0.5, 0.5), 1, Qt::CustomDashLine);
  pen.setDashPattern({4, 4});
  p.setPen(pen);
  p.drawRect(QRectF(S.x() - 0.5, S.y() - 0.5, S.width() + 1, S.height() + 57));
  p.drawLine(QPointF(S.x(), S.y() + S.height() + 1.5), QPointF(S.x() + S.width(), S.y() + S.height() + 1.5));
}

void ThumbnailToolView::resizeEvent(QResizeEvent* event) {
  CToolScreen::resizeEvent(event);
  if (_btnChooseFile) placeEmptyListControls();
  if (_loadingWnd) _loadingWnd->setGeometry(rect());
}
