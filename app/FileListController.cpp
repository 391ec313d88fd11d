/*
 * Runs a screen's list of files: a table model that owns the records, and a controller that adds,
 * removes, numbers and selects them. Files arrive from the chooser panel or from a drop on the
 * table's viewport, and both paths end in addFiles, which checks each PDF before the model takes
 * it. The screen adapts the behaviour through the setup values and optional hooks, each tested
 * before it is called. Panels and alerts do not block, so follow-up work runs from their
 * callbacks, guarded by QPointer or by a connection bound to the controller. After rows are
 * inserted in the middle or removed, reindex() must run to restore the numbering 1..n.
 */
#include "app/FileListController.h"

#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/MainWndView.h"
#include "app/PlatformServices.h"
#include "app/widgets/FileTableView.h"
#include "reader/MuInterface.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"

// The encrypted flag stays set after a password is accepted, so it is the stored password, user or
// owner, that turns a locked record into an unlocked one.
bool IsLockedWithoutPassword(const PDFFileInfo* item) {
  return item->encrypted() && item->userPassword().empty() && item->ownerPassword().empty();
}

bool IsWritableFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists() || !info.isDir()) return false;
  // Creating a file in a folder takes both write and search permission, so W_OK alone would not be
  // enough.
  return access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// ---- The model ---------------------------------------------------------------------------------------------

CFileListModel::CFileListModel(ColumnText columnText, QObject* parent)
    : QAbstractTableModel(parent), m_columnText(std::move(columnText)) {}

int CFileListModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows; Qt expects 0 for any valid parent.
  return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return QVariant();
  const PDFFileInfo* item = m_items[static_cast<size_t>(index.row())].get();
  const EFileColumn column = m_columns[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return m_columnText(*item, column);
    case Qt::DecorationRole:
      // Three cases: no image for a plain file, the closed lock while no password is stored, the
      // open one afterwards.
      if (column == EFileColumn::Index && m_lockImages && item->encrypted())
        return IsLockedWithoutPassword(item) ? m_imageLock : m_imageUnlock;
      return QVariant();
    case kHasImageRole:
      // True for every row once lock images are on, including files that are not encrypted and
      // have no image to show.
      return column == EFileColumn::Index && m_lockImages;
    case kNeedUnderlineRole:
      // Matches clickedDest, which acts on rows in this same state.
      return column == EFileColumn::State && item->stateIndex() == kStateDone;
    case Qt::ToolTipRole:
      // The whole name (long names are cut in the cell); a failed row's reason; a done row's output
      // and note.
      if (column == EFileColumn::FileName) return QString::fromStdString(item->filePathName());
      if (column == EFileColumn::State && item->stateIndex() == kStateFailed) {
        const std::string reason = item->failReason();
        return reason.empty() ? m_columnText(*item, column) : QString::fromStdString(reason);
      }
      if (column == EFileColumn::State && item->stateIndex() == kStateDone) {
        // The output, and what the job left out of the file and why.
        const std::string note = item->note();
        const QString output = QString::fromStdString(item->destFilePathName());
        return note.empty() ? output : output + "\n" + QString::fromStdString(note);
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Titles may be fewer than columns, as after the constructor, which sets three columns and no
  // titles; the bound makes those headers empty.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
    return QVariant();
  return m_titles[section];
}

void CFileListModel::setColumns(const std::vector<EFileColumn>& columns, const QStringList& titles) {
  // The number of columns can change, so the views must drop what they know and ask again;
  // setTitles gets by with a header signal.
  beginResetModel();
  m_columns = columns;
  m_titles = titles;
  endResetModel();
}

void CFileListModel::setTitles(const QStringList& titles) {
  m_titles = titles;
  // Without columns the last section would be -1, which is not a valid range.
  if (!m_columns.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(m_columns.size()) - 1);
}

// Sends no signal, so rows already on screen show the change at their next repaint, for instance
// after reload().
void CFileListModel::setLockImages(bool on, const QImage& locked, const QImage& unlocked) {
  m_lockImages = on;
  m_imageLock = locked;
  m_imageUnlock = unlocked;
}

// Null for a row out of range, so callers may pass -1. The model keeps ownership: the pointer is
// good until the row is removed or cleared.
PDFFileInfo* CFileListModel::at(int row) const {
  return row >= 0 && row < rowCount() ? m_items[static_cast<size_t>(row)].get() : nullptr;
}

int CFileListModel::rowOf(const PDFFileInfo* item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::vector<PDFFileInfo*> CFileListModel::items() const {
  std::vector<PDFFileInfo*> out;
  out.reserve(m_items.size());
  for (const auto& i : m_items) out.push_back(i.get());
  return out;
}

int CFileListModel::insert(std::unique_ptr<PDFFileInfo> item, int row) {
  // With 3 rows, both -1 and 7 append at row 3. The row actually used is returned so that addFiles
  // can continue after it.
  const int at = (row < 0 || row > rowCount()) ? rowCount() : row;
  // The begin and end calls must enclose the change; the views and the selection shift their own
  // indexes by them.
  beginInsertRows(QModelIndex(), at, at);
  m_items.insert(m_items.begin() + at, std::move(item));
  endInsertRows();
  return at;
}

void CFileListModel::remove(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_items.erase(m_items.begin() + row);
  endRemoveRows();
}

void CFileListModel::clear() {
  if (m_items.empty()) return;
  beginResetModel();
  m_items.clear();
  endResetModel();
}

std::vector<std::unique_ptr<PDFFileInfo>> CFileListModel::takeAll() {
  beginResetModel();
  // Moving the unique_ptrs leaves the records at their addresses, so pointers obtained earlier
  // remain valid while the caller keeps the result.
  std::vector<std::unique_ptr<PDFFileInfo>> taken = std::move(m_items);
  m_items.clear();
  endResetModel();
  return taken;
}

// Unlike a reset, dataChanged leaves the selection and scroll position alone. The guard avoids
// building an index for row or column -1.
void CFileListModel::reload() {
  if (!m_items.empty() && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// ---- The controller ----------------------------------------------------------------------------------------

CFileListController::CFileListController(QWidget* screen, BriskPDFTableView* table, CFileListSetup setup,
                                         CFileListHooks hooks)
    : QObject(screen), m_screen(screen), m_table(table), m_setup(std::move(setup)), m_hooks(std::move(hooks)) {
  // The hook is looked up on every call, with DefaultColumnText as the fallback. The model is the
  // controller's child, so the captured `this` outlives it.
  m_model = new CFileListModel(
      [this](const PDFFileInfo& item, EFileColumn column) {
        return m_hooks.columnText ? m_hooks.columnText(item, column) : DefaultColumnText(item, column);
      },
      this);
  m_model->setColumns({EFileColumn::Index, EFileColumn::FileName, EFileColumn::State}, QStringList());
  m_table->setModel(m_model);
  m_viewport = m_table->viewport();
  // Qt delivers a scroll area's drag and drop events to its viewport, so the filter sits there and
  // not on the table.
  m_viewport->installEventFilter(this);
  connect(m_table, &BriskPDFTableView::clickedLock, this, [this](int row) { clickedLock(row); });
  connect(m_table, &BriskPDFTableView::clickedDest, this, [this](int row) { clickedDest(row); });
}

QString CFileListController::DefaultColumnText(const PDFFileInfo& item, EFileColumn column) {
  switch (column) {
    case EFileColumn::Index: return QString::number(item.index());
    case EFileColumn::FileName: return QString::fromStdString(item.fileName());
    case EFileColumn::State: {
      // A failed row says why in its status text.
      const QString state = QString::fromStdString(item.state());
      const std::string reason = item.stateIndex() == kStateFailed ? item.failReason() : std::string();
      // State "Failed" with reason "disk full" reads "Failed: disk full"; without a reason the
      // state stands alone.
      return reason.empty() ? state : state + ": " + QString::fromStdString(reason);
    }
    case EFileColumn::FileSize: return QString::fromStdString(item.fileSize());
    case EFileColumn::CompressedSize: return QString::fromStdString(item.compressedSize());
    case EFileColumn::Reduction: return QString::fromStdString(item.reduction());
    case EFileColumn::ImageType: return QString::fromStdString(item.imageType());
  }
  return QString();
}

int CFileListController::count() const { return m_model->rowCount(); }
PDFFileInfo* CFileListController::at(int row) const { return m_model->at(row); }
bool CFileListController::contains(const PDFFileInfo* item) const { return item && m_model->rowOf(item) >= 0; }
std::vector<PDFFileInfo*> CFileListController::items() const { return m_model->items(); }

QString CFileListController::cellText(int row, int column) const {
  // Reads through the model, so it gives the text the table shows; a cell out of range gives an
  // empty string.
  return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

namespace {

// Shared by all controllers; addFiles calls it with each path just before that PDF is opened.
std::function<void(const QString&)> g_pageCountHook;

// Draws the window at once and hands the picture to the window system: the window, then the inner
// views of its scroll areas (the tables and their headers), which a repaint of the window leaves
// as the screen showed them.
void DrawWindowNow(QWidget* window) {
  // repaint() paints immediately, while update() would wait for the event loop, which does not run
  // during the count.
  window->repaint();
  for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
    if (area->isVisible()) area->viewport()->repaint();
}

}  // namespace

void CFileListController::SetPageCountHook(std::function<void(const QString& path)> hook) {
  g_pageCountHook = std::move(hook);
}

// ---- Adding -------------------------------------------------------------------------------------------------

void CFileListController::chooseFiles() {
  if (m_hooks.addRefused && m_hooks.addRefused()) return;
  // The panel may outlive the controller; the QPointer then turns null and the answer is dropped.
  QPointer<CFileListController> self(this);
  FileChooser().chooseFiles(m_screen->window(), LoadQString("IDS_BTN_ADD"), OpenPanelStartFolder(), [self](QStringList paths) {
    if (!self || paths.isEmpty()) return;
    // Asked a second time because adding may have become refused while the panel was open.
    if (self->m_hooks.addRefused && self->m_hooks.addRefused()) return;
    self->addFiles(paths, -1);
    RememberOpenFolder(paths.first());
  });
}

// Returns the page count when the file opens, otherwise the reader's result, and stores a password
// just when it worked. The password is tried as the user password first and, if that gives -4, as
// the owner password. An empty password gets the first try alone.
int CFileListController::checkPassword(PDFFileInfo* item, const QString& password) {
  const std::wstring path = QStringToWString(QString::fromStdString(item->filePathName()));
  const std::string pw = QStringToString(password);
  int result = CMuInterface::CheckPassword(path, pw, std::string());
  if (result > 0) {
    // A file that opens without a password gets its page count but no stored password.
    if (!password.isEmpty()) item->setUserPassword(pw);
    item->setPageCount(result);
    return result;
  }
  if (result == -4 && !password.isEmpty()) {
    result = CMuInterface::CheckPassword(path, std::string(), pw);
    if (result > 0) {
      item->setOwnerPassword(pw);
      item->setPageCount(result);
    }
  }
  return result;
}

void CFileListController::addFiles(const QStringList& paths, int row) {
  // Each PDF is opened and its pages counted here, on the window's thread: a long file takes a
  // moment, which the pointer shows. Clicks made meanwhile wait in the window's queue and are
  // handled once the files are listed.
  const CBusyCursor busy(!paths.isEmpty());
  // Before that, the window is drawn and handed to the window system at once, together with the
  // busy pointer and everything already asked of it: a file panel that closed just now leaves the
  // screen then, instead of its picture staying over the window during the count.
  if (!paths.isEmpty() && m_screen->isVisible()) DrawWindowNow(m_screen->window());
  // Starts afresh for each batch. showBadFiles reads it later, when its alert closes, so it has to
  // be a member.
  m_bHasEncryptedFile = false;
  QStringList damaged;
  PDFFileInfo* last = nullptr;
  for (const QString& path : paths) {
    auto item = std::make_unique<PDFFileInfo>();
    // A provisional number that fits an appended row. Dropped at row 1 of a 4-row list, a file
    // carries 5 until the caller runs reindex().
    item->setIndex(static_cast<unsigned>(count() + 1));
    item->setFilePathName(path.toStdString());
    item->setConvertPages("All");
    // Runs before the file is checked, so it also sees records that are then discarded as damaged;
    // `accepted` sees the ones that are kept.
    if (m_hooks.prepare) m_hooks.prepare(*item);
    if (m_setup.pdfFiles) {
      if (g_pageCountHook) g_pageCountHook(path);
      const int result = checkPassword(item.get(), QString());
      if (result == -4) {
        item->setEncrypted(true);
        // A placeholder until checkPassword succeeds with a password and sets the real count.
        item->setPageCount(1);
        m_bHasEncryptedFile = true;
      } else if (result < 0) {
        damaged << path;
        // The record is freed here and `row` does not advance, so the next file takes the place
        // this one would have had.
        continue;
      }
    }
    if (m_hooks.accepted) m_hooks.accepted(*item);
    // Taken before the move; the record keeps its address inside the model.
    last = item.get();
    const int at = m_model->insert(std::move(item), row);
    // Keeps the given order: A and B inserted at row 2 land at 2 and 3, where a fixed row would
    // reverse them. A negative row stays negative and goes on appending.
    if (row >= 0) row = at + 1;
    updateStateColumn();
  }
  // Called once per batch, with null when nothing was added.
  if (m_hooks.added) m_hooks.added(last);
  // One notice at a time: the damaged-files alert opens the one about locked files when it closes.
  // With no damaged files, the timer lets addFiles and its caller finish first.
  if (!damaged.isEmpty())
    showBadFiles(damaged);
  else if (m_bHasEncryptedFile)
    QTimer::singleShot(0, this, [this] { showEncryptedFiles(); });
}

int CFileListController::dropRowAt(const QPoint& pos) const {
  const int row = m_table->rowAt(pos.y());
  if (row < 0) return -1;
  // Above the row under the pointer, or above the next one in its lower half.
  const int top = m_table->rowViewportPosition(row);
  // For a row with top 40 and height 20, y = 50 still means above it and y = 51 means above the
  // next.
  return pos.y() > top + m_table->rowHeight(row) / 2 ? row + 1 : row;
}

bool CFileListController::acceptDrop(const QMimeData* data, int row) {
  if (m_hooks.addRefused && m_hooks.addRefused()) return false;
  if (!data || !data->hasUrls()) return true;  // not files: taken and ignored
  QStringList accepted;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    // The suffix is lowered before the lookup, so the setup's extensions must be in lower case. It
    // is the part after the last dot: "a.b.PDF" gives "pdf".
    if (info.exists() && !info.isDir() && m_setup.extensions.contains(info.suffix().toLower())) accepted << path;
  }
  if (accepted.isEmpty()) return false;
  // The lower half of the last row yields count(), which becomes a plain append.
  addFiles(accepted, row >= count() ? -1 : row);
  reindex();
  return true;
}

bool CFileListController::eventFilter(QObject* watched, QEvent* event) {
  // The viewport, compared by address: the table may be half destroyed when its children go.
  if (watched == m_viewport) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Copy, so that the source does not treat the drop as a move of its files. accept() keeps
        // this action, whereas acceptProposedAction() would put the proposed one back. The
        // contents are judged at the drop.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (acceptDrop(drop->mimeData(), dropRowAt(drop->position().toPoint()))) {
          drop->setDropAction(Qt::CopyAction);
          drop->accept();
        } else {
          drop->ignore();
        }
        // Handled either way; passing it on would let the table process the drop as well.
        return true;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- Removing and selecting -----------------------------------------------------------------------------

int CFileListController::removeSelected() {
  std::vector<int> rows;
  for (const QModelIndex& i : m_table->selectionModel()->selectedRows()) rows.push_back(i.row());
  if (rows.empty()) return -1;
  // Highest first, so a removal does not shift the rows still to go: for 1, 3 and 4 the order is
  // 4, 3, 1.
  std::sort(rows.rbegin(), rows.rend());
  for (int r : rows) m_model->remove(r);
  if (m_setup.focusTableOnRemove) m_table->setFocus();
  if (count() > 0) reindex();
  updateStateColumn();
  if (m_hooks.removed) m_hooks.removed();
  // The lowest removed row, where the following row now stands. It equals count() when the end of
  // the list was removed, and selectRow ignores that value.
  return rows.back();
}

void CFileListController::removeRecord(const PDFFileInfo* item) {
  // The membership test comes first, so null or a record already gone from the list does nothing.
  if (!contains(item) || (m_hooks.busy && m_hooks.busy())) return;
  m_model->remove(m_model->rowOf(item));
  reindex();
  updateStateColumn();
  if (m_hooks.removed) m_hooks.removed();
}

// Does not call the `removed` hook or adjust the State column's width, unlike the two removals
// above.
void CFileListController::clear() { m_model->clear(); }

void CFileListController::reindex() {
  for (int row = 0; row < count(); ++row) at(row)->setIndex(static_cast<unsigned>(row + 1));
  m_model->reload();
}

void CFileListController::selectRow(int row) {
  if (row < 0 || row >= count()) return;
  // Moves the current index together with the selection, because selectedRow() prefers the current
  // row.
  m_table->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int CFileListController::selectedRow() const {
  const QItemSelectionModel* selection = m_table->selectionModel();
  const QModelIndex current = selection->currentIndex();
  // The current row can be unselected, for example after a Ctrl-click on it; then the topmost
  // selected row counts, or -1 if there is none.
  if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) return current.row();
  int first = -1;
  for (const QModelIndex& i : selection->selectedRows())
    if (first < 0 || i.row() < first) first = i.row();
  return first;
}

int CFileListController::stateColumn() const {
  const auto& columns = m_model->columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == EFileColumn::State) return static_cast<int>(i);
  return -1;
}

int CFileListController::stateColumnWidth() const {
  const int c = stateColumn();
  return c >= 0 ? m_table->horizontalHeader()->sectionSize(c) : 0;
}

void CFileListController::setStateColumnWidth(int width) {
  const int c = stateColumn();
  if (c >= 0) m_table->horizontalHeader()->resizeSection(c, width);
}

void CFileListController::updateStateColumn() {
  // With narrowFrom at 10, nine rows use stateWidth and the tenth switches to narrowStateWidth;
  // removing it switches back.
  const int width = count() >= m_setup.narrowFrom ? m_setup.narrowStateWidth : m_setup.stateWidth;
  if (width == stateColumnWidth()) return;
  setStateColumnWidth(width);
  m_screen->update();
}

// ---- Clicks on rows ------------------------------------------------------------------------------------------

void CFileListController::clickedLock(int row) {
  if ((m_hooks.busy && m_hooks.busy()) || !m_setup.pdfFiles) return;
  // The click selects the row even if no password is needed; the password view follows for locked
  // records alone.
  selectRow(row);
  PDFFileInfo* item = at(row);
  if (item && IsLockedWithoutPassword(item))
    if (auto* main = qobject_cast<MainWndView*>(m_screen->parentWidget())) main->showInputPasswordView(item);
}

void CFileListController::clickedDest(int row) {
  const PDFFileInfo* item = at(row);
  if (!item || item->stateIndex() != kStateDone) return;
  const QString path = QString::fromStdString(item->destFilePathName());
  // Without a desktop launcher nothing opens: say so instead of doing nothing.
  if (!PlatformServices().openUrl(QUrl::fromLocalFile(path)))
    showAlert(LoadQString("IDS_OPEN_RESULT_FAILED") + "\r\n    " + path);
}

// ---- Alerts and the output folder --------------------------------------------------------------------------

QMessageBox* CFileListController::showAlert(const QString& text) {
  // The box is returned so that callers can chain the next step to its finished signal.
  QMessageBox* box = ShowNotice(m_screen->window(), text);
  m_lastAlert = box;
  return box;
}

void CFileListController::showBadFiles(const QStringList& badFiles) {
  QString text = LoadQString("IDS_DAMAGEDFILES");
  // Done before the paths are appended, so an "xx" within a file name stays as it is.
  text.replace("xx", m_setup.damagedKind);
  text += "\r\n";
  for (const QString& path : badFiles) text += "    " + path + "\r\n";
  QMessageBox* box = showAlert(text);
  // The notice about locked files always follows the damaged-files alert.
  connect(box, &QDialog::finished, this, [this](int) {
    // The timer lets this alert finish closing before the next notice opens.
    if (m_bHasEncryptedFile) QTimer::singleShot(0, this, [this] { showEncryptedFiles(); });
  });
}

void CFileListController::showEncryptedFiles() {
  if (auto* main = qobject_cast<MainWndView*>(m_screen->parentWidget())) main->showEncryptedFile();
}

// Asks until a writable folder is chosen or the panel is cancelled: an unwritable choice leads to
// the warning, which reopens the panel. The field, the setting and `chosen` are touched after a
// writable choice, so cancelling leaves them unchanged.
void CFileListController::chooseOutputFolder(QLineEdit* field, std::function<void()> chosen) {
  QPointer<CFileListController> self(this);
  QPointer<QLineEdit> target(field);
  FileChooser().chooseFolder(m_screen->window(), LoadQString("IDS_SELECTOUTPUTFOLDER"),
                             QString::fromStdString(GetOutputDirectory()), LoadQString("IDS_OK"),
                             [self, target, chosen](QString path) {
                               if (!self || path.isEmpty()) return;
                               if (!IsWritableFolder(path)) {
                                 // The panel is still inside its finished signal here; the warning
                                 // waits for the event loop so that it opens after the panel has
                                 // ended.
                                 QTimer::singleShot(0, self, [self, target, chosen] {
                                   if (self) self->showReadonlyDirectoryWarning(target, chosen);
                                 });
                                 return;
                               }
                               // The field may be gone by now; the folder is stored regardless.
                               if (target) target->setText(path);
                               SetOutputDirectory(path.toStdString());
                               if (chosen) chosen();
                             });
}

void CFileListController::showReadonlyDirectoryWarning(QLineEdit* field, std::function<void()> chosen) {
  QPointer<QLineEdit> target(field);
  connect(showAlert(LoadQString("IDS_FOLDER_READONLY")), &QDialog::finished, this, [this, target, chosen](int) {
    // However the warning is closed, the panel comes back, and cancelling that panel is the way
    // out.
    QTimer::singleShot(0, this, [this, target, chosen] { chooseOutputFolder(target, chosen); });
  });
}
