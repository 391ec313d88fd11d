#include "app/tools/FileListToolView.h"

#include <unistd.h>

#include <QAbstractTableModel>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/MainWndView.h"
#include "app/PlatformServices.h"
#include "app/Shell/AppHelper.h"
#include "app/Shell/Settings.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "reader/MuInterface.h"

namespace {

const char kOpenDirectory[] = "Open Directory";
constexpr int kScreenWidth = 888;
constexpr int kScreenHeight = 635;
constexpr int kTableX = 32;
constexpr int kTableY = 99;
constexpr int kTableWidth = 806;
constexpr int kTableHeight = 281;  // the header and four rows
constexpr int kRowHeight = 56;
constexpr int kIndexColumnWidth = 70;
constexpr int kOtherColumnWidth = 110;
const QColor kLineGrey(220, 220, 220);

bool IsWritableFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists() || !info.isDir()) return false;
  return access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool IsLockedWithoutPassword(const PDFFileInfo* item) {
  return item->encrypted() && item->userPassword().empty() && item->ownerPassword().empty();
}

}  // namespace

// ---- The file table's model ------------------------------------------------------------------------

class CFileListModel : public QAbstractTableModel {
 public:
  CFileListModel(FileListToolView* screen, QObject* parent) : QAbstractTableModel(parent), m_screen(screen) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return QVariant();
    const PDFFileInfo* item = m_items[static_cast<size_t>(index.row())].get();
    const EFileColumn column = m_columns[static_cast<size_t>(index.column())];
    switch (role) {
      case Qt::DisplayRole:
        return m_screen->columnText(*item, column);
      case Qt::DecorationRole:
        if (column == EFileColumn::Index && m_lockImages && item->encrypted())
          return IsLockedWithoutPassword(item) ? m_imageLock : m_imageUnlock;
        return QVariant();
      case kHasImageRole:
        return column == EFileColumn::Index && m_lockImages;
      case kNeedUnderlineRole:
        return column == EFileColumn::State && item->stateIndex() == kStateDone;
      default:
        return QVariant();
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
      return QVariant();
    return m_titles[section];
  }

  void setColumns(const std::vector<EFileColumn>& columns, const QStringList& titles) {
    beginResetModel();
    m_columns = columns;
    m_titles = titles;
    endResetModel();
  }
  void setLockImages(bool on, const QImage& locked, const QImage& unlocked) {
    m_lockImages = on;
    m_imageLock = locked;
    m_imageUnlock = unlocked;
  }

  PDFFileInfo* at(int row) const {
    return row >= 0 && row < rowCount() ? m_items[static_cast<size_t>(row)].get() : nullptr;
  }
  int rowOf(const PDFFileInfo* item) const {
    for (size_t i = 0; i < m_items.size(); ++i)
      if (m_items[i].get() == item) return static_cast<int>(i);
    return -1;
  }
  std::vector<PDFFileInfo*> items() const {
    std::vector<PDFFileInfo*> out;
    for (const auto& i : m_items) out.push_back(i.get());
    return out;
  }
  int insert(std::unique_ptr<PDFFileInfo> item, int row) {
    const int at = (row < 0 || row > rowCount()) ? rowCount() : row;
    beginInsertRows(QModelIndex(), at, at);
    m_items.insert(m_items.begin() + at, std::move(item));
    endInsertRows();
    return at;
  }
  void remove(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.erase(m_items.begin() + row);
    endRemoveRows();
  }
  void clear() {
    if (m_items.empty()) return;
    beginResetModel();
    m_items.clear();
    endResetModel();
  }
  void reload() {
    if (!m_items.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }

 private:
  FileListToolView* m_screen;
  std::vector<std::unique_ptr<PDFFileInfo>> m_items;
  std::vector<EFileColumn> m_columns;
  QStringList m_titles;
  bool m_lockImages = true;
  QImage m_imageLock;
  QImage m_imageUnlock;
};

// ---- The job's way onto the main thread --------------------------------------------------------------

// Queues the worker's calls into the screen's event loop, tagged with the job's number: a call
// runs only while the screen still follows that job.
class CToolJobPoster : public IMainThreadPoster {
 public:
  CToolJobPoster(FileListToolView* screen, unsigned generation) : m_screen(screen), m_generation(generation) {}
  void post(std::function<void()> task) override {
    FileListToolView* screen = m_screen;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        screen,
        [screen, generation, task = std::move(task)] {
          if (screen->m_jobGeneration == generation && task) task();
        },
        Qt::QueuedConnection);
  }

 private:
  FileListToolView* m_screen;
  unsigned m_generation;
};

// ---- Set-up ------------------------------------------------------------------------------------------------

FileListToolView::FileListToolView(const CFileListToolConfig& config, QWidget* parent)
    : CToolScreen(parent), m_config(config) {
  awake();
}

FileListToolView::~FileListToolView() {
  // The worker reads the records: it ends before they go.
  if (m_pWorker) m_pWorker->stop();
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
}

void FileListToolView::awake() {
  resize(kScreenWidth, kScreenHeight);
  _btnBack = new BriskPDFButton(this);
  _lbTitle = new QLabel(this);
  _btnAdd = new BriskPDFColorButton(this);
  _btnRemove = new BriskPDFColorButton(this);
  _btnConvert = new BriskPDFColorButton(this);
  _btnCancel = new BriskPDFColorButton(this);

  _filesArray = new CFileListModel(this, this);
  _tableView = new BriskPDFTableView(this);
  _tableView->setModel(_filesArray);
  _tableView->setGeometry(kTableX, kTableY, kTableWidth, kTableHeight);
  _tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  _tableView->setHorizontalHeader(new BriskPDFTableHeaderView(_tableView));
  _tableView->horizontalHeader()->setFixedHeight(57);
  _tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
  _tableView->verticalHeader()->hide();
  _tableView->setItemDelegate(new CycleTextFieldCell(_tableView));
  _tableView->setVerticalScrollBar(new BriskPDFScroller(Qt::Vertical, _tableView));
  _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tableView->setShowGrid(false);

  _waterProgress = new QProgressBar(this);
  _waterProgress->setGeometry(kTableX, kTableY + kTableHeight + 3, kTableWidth, 6);
  _waterProgress->setTextVisible(false);
  _waterProgress->hide();

  _lbOutputFolder = new QLabel(this);
  _lbOutputFolder->move(32, 545);
  _tfOutputFolder = new QLineEdit(this);
  _tfOutputFolder->setReadOnly(true);
  _btnBrowse = new BriskPDFButton(this);
  _btnOpen = new BriskPDFButton(this);

  connect(_btnBack, &QAbstractButton::clicked, this, [this] { clickBtnBack(); });
  connect(_btnAdd, &QAbstractButton::clicked, this, [this] { clickAdd(); });
  connect(_btnRemove, &QAbstractButton::clicked, this, [this] { clickRemove(); });
  connect(_btnConvert, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  connect(_btnCancel, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  connect(_btnBrowse, &QAbstractButton::clicked, this, [this] { clickBtnBrowse(false); });
  connect(_btnOpen, &QAbstractButton::clicked, this, [this] { clickBtnOpen(); });
  connect(_tableView, &BriskPDFTableView::clickedLock, this, [this](int row) { clickedLock(row); });
  connect(_tableView, &BriskPDFTableView::clickedDest, this, [this](int row) { clickedDest(row); });
  _tableView->viewport()->installEventFilter(this);
}

void FileListToolView::initView() {
  // 1. No worker from an earlier visit; an empty list.
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  clickClear();
  // 2.
  if (!m_bInitInterface) setUpOnce();
  setStateColumnWidth(m_config.stateWidth);
  _btnAdd->setEnabled(true);
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
  _btnConvert->show();
  _btnCancel->hide();
  _btnBrowse->setEnabled(true);
  _btnOpen->setEnabled(true);
  _waterProgress->hide();
  resetOptionControls();
  setOptionControlsEnabled(true);
  // 3.
  const std::string folder = GetOutputDirectory();
  if (!folder.empty()) _tfOutputFolder->setText(QString::fromStdString(folder));
  _bConverting = false;
  update();
}

void FileListToolView::setUpOnce() {
  // Button width: the widest of the four labels in the 13-pixel system font, plus 30.
  const bool bold = UseBoldFont();
  const QString titles[] = {LoadQString("IDS_BTN_ADD"), LoadQString("IDS_BTN_REMOVE"), LoadQString("IDS_BTN_START"),
                            LoadQString("IDS_CANCEL")};
  float widest = 0;
  for (const QString& t : titles)
    widest = std::max(widest, static_cast<float>(GetSystemFontTextSize(t, bold, 13, QSizeF(1000, 1000)).width()));
  const float w = widest + 30;
  const int width = static_cast<int>(std::ceil(w));
  const int xR = static_cast<int>(32 + w + 30);
  const int xS = static_cast<int>(xR + w + 30);
  _btnAdd->setGeometry(32, 49, width, 36);
  _btnRemove->setGeometry(xR, 49, width, 36);
  _btnConvert->setGeometry(xS, 49, width, 36);
  _btnCancel->setGeometry(xS, 49, width, 36);
  BriskPDFColorButton* buttons[] = {_btnAdd, _btnRemove, _btnConvert, _btnCancel};
  for (int i = 0; i < 4; ++i) buttons[i]->createImage(titles[i], m_config.buttonColor, 13, bold);
  _btnCancel->hide();

  // Back button and title.
  _btnBack->setGeometry(20, 14, 23, 23);
  _btnBack->setNormalImage(NamedImage("back-normal"));
  _btnBack->setMouseOnImage(NamedImage("back-hover"));
  _btnBack->setMouseDownImage(NamedImage("back-hover"));
  _btnBack->setDisableImage(NamedImage("back-disable"));
  _btnBack->setToolTip(LoadQString("IDS_TOOLTIP_GOBACKHOME"));
  _lbTitle->setFont(SystemFont(16, true));
  _lbTitle->setStyleSheet("color: rgb(55,55,55);");
  _lbTitle->setText(LoadQString(m_config.titleKey));
  _lbTitle->adjustSize();
  _lbTitle->move(52, 14 + (23 - _lbTitle->height()) / 2);

  // Output row.
  _lbOutputFolder->setText(LoadQString("IDS_OUTPUT_FOLDER"));
  _lbOutputFolder->adjustSize();
  _tfOutputFolder->setGeometry(32, 567, 300, 36);
  _btnBrowse->setGeometry(344, 567, 40, 36);
  _btnBrowse->setImage(NamedImage("select-folder"));
  _btnBrowse->setToolTip(LoadQString("IDS_SELECTOUTPUTFOLDER"));
  _btnOpen->setGeometry(384, 567, 41, 36);
  _btnOpen->setImage(NamedImage("open-folder"));
  _btnOpen->setToolTip(LoadQString("IDS_TOOLTIP_OPENFOLDER"));

  // Table: drops, lock images, columns.
  _tableView->setAcceptDrops(true);
  _tableView->viewport()->setAcceptDrops(true);
  _imageLock = NamedImage("locked");
  _imageUnlock = NamedImage("unlocked");
  _filesArray->setLockImages(m_config.pdfFiles, _imageLock, _imageUnlock);
  _tableView->setHasImage(m_config.pdfFiles);
  std::vector<EFileColumn> columns;
  QStringList columnTitles;
  for (const auto& [column, key] : m_config.columns) {
    columns.push_back(column);
    columnTitles << LoadQString(key);
  }
  _filesArray->setColumns(columns, columnTitles);
  _tableView->setDestinationColumn(stateColumn());
  QHeaderView* header = _tableView->horizontalHeader();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    if (columns[static_cast<size_t>(c)] == EFileColumn::FileName) {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Fixed);
      header->resizeSection(c, columns[static_cast<size_t>(c)] == EFileColumn::Index ? kIndexColumnWidth
                                                                                     : kOtherColumnWidth);
    }
  }
  m_decoration = new BriskPDFFloatingView(this);
  m_decoration->setGeometry(838, 99, 18, 57);
  m_decoration->show();
  _waterProgress->setRange(0, 0);  // a busy strip
  _waterProgress->setStyleSheet(QString("QProgressBar { border: none; background: rgb(235,235,235); }"
                                        "QProgressBar::chunk { background: rgb(%1,%2,%3); }")
                                    .arg(m_config.buttonColor.red())
                                    .arg(m_config.buttonColor.green())
                                    .arg(m_config.buttonColor.blue()));
  setUpOptionControls();
  m_bInitInterface = true;
}

void FileListToolView::releaseView() {
  if (_bConverting && m_pWorker) {
    m_pWorker->stop();
    _waterProgress->hide();
    jobEnded(*m_pWorker);
  }
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  _bConverting = false;
}

void FileListToolView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(0, 40, width(), 1), kLineGrey);
}

// ---- The list -----------------------------------------------------------------------------------------------

int FileListToolView::fileCount() const { return _filesArray->rowCount(); }
PDFFileInfo* FileListToolView::fileAt(int row) const { return _filesArray->at(row); }
bool FileListToolView::hasItem(const PDFFileInfo* item) const { return item && _filesArray->rowOf(item) >= 0; }
std::vector<PDFFileInfo*> FileListToolView::getFileList() { return _filesArray->items(); }

int FileListToolView::stateColumn() const {
  for (size_t i = 0; i < m_config.columns.size(); ++i)
    if (m_config.columns[i].first == EFileColumn::State) return static_cast<int>(i);
  return -1;
}

int FileListToolView::stateColumnWidth() const {
  const int c = stateColumn();
  return c >= 0 ? _tableView->horizontalHeader()->sectionSize(c) : 0;
}

void FileListToolView::setStateColumnWidth(int width) {
  const int c = stateColumn();
  if (c >= 0) _tableView->horizontalHeader()->resizeSection(c, width);
}

void FileListToolView::updateStateColumnAfterAdd() {
  if (fileCount() >= m_config.narrowFrom) {
    setStateColumnWidth(m_config.narrowStateWidth);
    update();
  }
}

void FileListToolView::updateStateColumnAfterRemove() {
  if (fileCount() <= m_config.narrowFrom - 1) {
    setStateColumnWidth(m_config.stateWidth);
    update();
  }
}

QString FileListToolView::columnText(const PDFFileInfo& item, EFileColumn column) const {
  switch (column) {
    case EFileColumn::Index: return QString::number(item.index());
    case EFileColumn::FileName: return QString::fromStdString(item.fileName());
    case EFileColumn::State: return QString::fromStdString(item.state());
    case EFileColumn::FileSize: return QString::fromStdString(item.fileSize());
    case EFileColumn::CompressedSize: return QString::fromStdString(item.compressedSize());
    case EFileColumn::Reduction: return QString::fromStdString(item.reduction());
    case EFileColumn::ImageType: return QString::fromStdString(item.imageType());
  }
  return QString();
}

QString FileListToolView::cellText(int row, int column) const {
  return _filesArray->data(_filesArray->index(row, column), Qt::DisplayRole).toString();
}

void FileListToolView::clickAdd() {
  if (_bConverting && m_config.disableAddWhileRunning) return;
  const QString stored = QString::fromStdString(AppSettings().GetString(kOpenDirectory));
  const QString start = !stored.isEmpty() && QFileInfo(stored).isDir() ? stored : QString::fromStdString(HomeDirectory());
  QPointer<FileListToolView> self(this);
  FileChooser().chooseFiles(window(), LoadQString("IDS_BTN_ADD"), start, [self](QStringList paths) {
    if (!self || paths.isEmpty()) return;
    if (self->_bConverting && self->m_config.disableAddWhileRunning) return;
    self->addFiles(paths, -1);
    AppSettings().SetString(kOpenDirectory, QFileInfo(paths.first()).absolutePath().toStdString());
    AppSettings().Sync();
  });
}

int FileListToolView::checkPassword(PDFFileInfo* item, const QString& password) {
  const std::wstring path = QStringToWString(QString::fromStdString(item->filePathName()));
  const std::string pw = QStringToString(password);
  int result = CMuInterface::CheckPassword(path, pw, std::string());
  if (result > 0) {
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

void FileListToolView::addFiles(const QStringList& paths, int row) {
  m_bHasEncryptedFile = false;
  QStringList damaged;
  for (const QString& path : paths) {
    auto item = std::make_unique<PDFFileInfo>();
    item->setIndex(static_cast<unsigned>(fileCount() + 1));
    item->setFilePathName(path.toStdString());
    item->setConvertPages("All");
    if (m_config.pdfFiles) {
      const int result = checkPassword(item.get(), QString());
      if (result == -4) {
        item->setEncrypted(true);
        item->setPageCount(1);
        m_bHasEncryptedFile = true;
      } else if (result < 0) {
        damaged << path;
        continue;
      }
    }
    fileAdded(*item);
    const int at = _filesArray->insert(std::move(item), row);
    if (row >= 0) row = at + 1;
    updateStateColumnAfterAdd();
  }
  if (fileCount() > 0 && !_bConverting) {
    _btnRemove->setEnabled(true);
    _btnConvert->setEnabled(true);
  }
  if (!damaged.isEmpty())
    showBadFiles(damaged);
  else if (m_bHasEncryptedFile)
    QTimer::singleShot(0, this, [this] { showEncryptedFiles(); });
}

QMessageBox* FileListToolView::showAlert(const QString& text) {
  QMessageBox* box = ShowNotice(window(), text);
  m_lastAlert = box;
  return box;
}

void FileListToolView::showBadFiles(const QStringList& badFiles) {
  QString text = LoadQString("IDS_DAMAGEDFILES");
  text.replace("xx", m_config.damagedKind);
  text += "\r\n";
  for (const QString& path : badFiles) text += "    " + path + "\r\n";
  QMessageBox* box = showAlert(text);
  // The notice about locked files follows the damaged-files alert.
  connect(box, &QDialog::finished, this, [this](int) {
    if (m_bHasEncryptedFile) QTimer::singleShot(0, this, [this] { showEncryptedFiles(); });
  });
}

void FileListToolView::showEncryptedFiles() {
  if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showEncryptedFile();
}

void FileListToolView::checkPasswordSucceed(IPasswordRecord*) { _filesArray->reload(); }

void FileListToolView::removeInvalidFile(IPasswordRecord* record) {
  auto* item = dynamic_cast<PDFFileInfo*>(record);
  if (!hasItem(item) || _bConverting) return;
  _filesArray->remove(_filesArray->rowOf(item));
  reindexFiles();
  updateStateColumnAfterRemove();
  if (fileCount() == 0) {
    _btnRemove->setEnabled(false);
    _btnConvert->setEnabled(false);
  }
}

void FileListToolView::clickRemove() {
  if (_bConverting) return;
  std::vector<int> rows;
  for (const QModelIndex& i : _tableView->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.rbegin(), rows.rend());
  for (int r : rows) _filesArray->remove(r);
  if (m_config.focusTableOnRemove) _tableView->setFocus();
  if (fileCount() > 0) {
    reindexFiles();
    updateStateColumnAfterRemove();
  } else {
    updateStateColumnAfterRemove();
    _btnRemove->setEnabled(false);
    _btnConvert->setEnabled(false);
  }
}

void FileListToolView::clickClear() {
  _filesArray->clear();
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
}

void FileListToolView::reindexFiles() {
  for (int row = 0; row < fileCount(); ++row) fileAt(row)->setIndex(static_cast<unsigned>(row + 1));
  _filesArray->reload();
}

void FileListToolView::selectRow(int row) {
  if (row < 0 || row >= fileCount()) return;
  _tableView->selectionModel()->setCurrentIndex(_filesArray->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FileListToolView::clickedLock(int row) {
  if (_bConverting || !m_config.pdfFiles) return;
  selectRow(row);
  PDFFileInfo* item = fileAt(row);
  if (item && IsLockedWithoutPassword(item))
    if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showInputPasswordView(item);
}

int FileListToolView::dropRowAt(const QPoint& pos) const {
  const int row = _tableView->rowAt(pos.y());
  if (row < 0) return -1;
  const int top = _tableView->rowViewportPosition(row);
  return pos.y() > top + _tableView->rowHeight(row) / 2 ? row + 1 : row;
}

bool FileListToolView::acceptDrop(const QMimeData* data, int row) {
  if (_bConverting && m_config.disableAddWhileRunning) return false;
  if (!data || !data->hasUrls()) return true;  // not files: taken and ignored
  QStringList accepted;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.exists() && !info.isDir() && m_config.extensions.contains(info.suffix().toLower())) accepted << path;
  }
  if (accepted.isEmpty()) return false;
  addFiles(accepted, row >= fileCount() ? -1 : row);
  reindexFiles();
  return true;
}

bool FileListToolView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _tableView->viewport()) {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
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
        return true;
      }
      default:
        break;
    }
  }
  return CToolScreen::eventFilter(watched, event);
}

// ---- The job ------------------------------------------------------------------------------------------------

void FileListToolView::clickConvert() {
  if (_bConverting) {
    // Cancel: the worker's thread has ended when stop returns.
    if (m_pWorker) m_pWorker->stop();
    endJob(false);
    return;
  }
  const QString folder = QString::fromStdString(GetOutputDirectory());
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    connect(showAlert(LoadQString("IDS_FOLDERNOTEXIST")), &QDialog::finished, this,
            [this](int) { endShowInvalidOutputFolderWithNil(); });
    return;
  }
  if (!IsWritableFolder(folder)) {
    connect(showAlert(LoadQString("IDS_FOLDER_READONLY")), &QDialog::finished, this,
            [this](int) { endShowInvalidOutputFolderWithNil(); });
    return;
  }
  if (!checkOptions()) return;
  startJob();
}

void FileListToolView::startJob() {
  m_pWorker = createWorker();
  if (!m_pWorker) return;
  m_jobPoster = std::make_unique<CToolJobPoster>(this, ++m_jobGeneration);
  m_pWorker->setDelegateObj(this);
  m_pWorker->setMainThreadPoster(m_jobPoster.get());
  m_pWorker->setOutputFolder(GetOutputDirectory());
  setRunningControls(true);
  _bConverting = true;
  _waterProgress->show();
  m_pWorker->start();
}

void FileListToolView::setRunningControls(bool running) {
  if (m_config.disableAddWhileRunning) _btnAdd->setEnabled(!running);
  _btnRemove->setEnabled(!running && fileCount() > 0);
  _btnBrowse->setEnabled(!running);
  _btnConvert->setVisible(!running);
  _btnConvert->setEnabled(fileCount() > 0);
  _btnCancel->setVisible(running);
  setOptionControlsEnabled(!running);
}

void FileListToolView::endJob(bool showRate) {
  _waterProgress->hide();
  if (m_pWorker) jobEnded(*m_pWorker);
  // Calls the worker queued before this point are dropped.
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  _bConverting = false;
  setRunningControls(false);
  _filesArray->reload();
  if (showRate)
    if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showRateWnd();
}

void FileListToolView::updateProgress(const CProgressMessage& message) {
  switch (message.m_nValue) {
    case kProgressFileStarted: {
      _filesArray->reload();
      const int row = static_cast<int>(message.m_nItem) - 1;
      if (row >= 0 && row < fileCount()) {
        selectRow(row);
        _tableView->scrollTo(_filesArray->index(row, 0));
      }
      break;
    }
    case kProgressFileSkipped:
      if (m_pWorker)
        for (PDFFileInfo* item : getFileList())
          if (item->index() == message.m_nItem) itemFinished(*m_pWorker, *item);
      _filesArray->reload();
      break;
    case kProgressJobEnded:
      endJob(true);
      break;
    default:
      break;
  }
}

void FileListToolView::endShowInvalidOutputFolderWithNil() {
  QTimer::singleShot(0, this, [this] { clickBtnBrowse(true); });
}

void FileListToolView::clickBtnBrowse(bool startWhenChosen) {
  QPointer<FileListToolView> self(this);
  FileChooser().chooseFolder(window(), LoadQString("IDS_SELECTOUTPUTFOLDER"),
                             QString::fromStdString(GetOutputDirectory()), LoadQString("IDS_OK"),
                             [self, startWhenChosen](QString path) {
                               if (!self || path.isEmpty()) return;
                               if (!IsWritableFolder(path)) {
                                 QTimer::singleShot(0, self, [self, startWhenChosen] {
                                   if (self) self->showReadonlyDirectoryWarning(startWhenChosen);
                                 });
                                 return;
                               }
                               self->_tfOutputFolder->setText(path);
                               SetOutputDirectory(path.toStdString());
                               if (startWhenChosen && !self->_bConverting) self->clickConvert();
                             });
}

void FileListToolView::showReadonlyDirectoryWarning(bool startWhenChosen) {
  connect(showAlert(LoadQString("IDS_FOLDER_READONLY")), &QDialog::finished, this, [this, startWhenChosen](int) {
    QTimer::singleShot(0, this, [this, startWhenChosen] { clickBtnBrowse(startWhenChosen); });
  });
}

void FileListToolView::clickBtnOpen() { OpenOutputDirectory(window()); }

void FileListToolView::clickedDest(int row) {
  const PDFFileInfo* item = fileAt(row);
  if (!item || item->stateIndex() != kStateDone) return;
  PlatformServices().openUrl(QUrl::fromLocalFile(QString::fromStdString(item->destFilePathName())));
}
