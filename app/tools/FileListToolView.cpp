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
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/FileChooser.h"
#include "app/MainWndView.h"
#include "app/PlatformServices.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/WaterProgress.h"
#include "reader/MuInterface.h"

namespace {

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

}  // namespace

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

  _tableView = new BriskPDFTableView(this);
  CFileListSetup setup;
  setup.extensions = m_config.extensions;
  setup.pdfFiles = m_config.pdfFiles;
  setup.damagedKind = m_config.damagedKind;
  setup.focusTableOnRemove = m_config.focusTableOnRemove;
  setup.stateWidth = m_config.stateWidth;
  setup.narrowStateWidth = m_config.narrowStateWidth;
  setup.narrowFrom = m_config.narrowFrom;
  CFileListHooks hooks;
  hooks.addRefused = [this] { return _bConverting && m_config.disableAddWhileRunning; };
  hooks.busy = [this] { return _bConverting; };
  hooks.accepted = [this](PDFFileInfo& item) { fileAdded(item); };
  hooks.added = [this](PDFFileInfo*) {
    if (fileCount() > 0 && !_bConverting) {
      _btnRemove->setEnabled(true);
      _btnConvert->setEnabled(true);
    }
  };
  hooks.removed = [this] {
    if (fileCount() == 0) {
      _btnRemove->setEnabled(false);
      _btnConvert->setEnabled(false);
    }
  };
  hooks.columnText = [this](const PDFFileInfo& item, EFileColumn column) { return columnText(item, column); };
  m_files = new CFileListController(this, _tableView, setup, hooks);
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

  _waterProgress = new WaterProgress(this);
  _waterProgress->setGeometry(kTableX, kTableY + kTableHeight + 3, kTableWidth, _waterProgress->sizeHint().height());

  _lbOutputFolder = new QLabel(this);
  _lbOutputFolder->move(32, 545);
  _tfOutputFolder = new QLineEdit(this);
  _tfOutputFolder->setReadOnly(true);
  _btnBrowse = new BriskPDFButton(this);
  _btnOpen = new BriskPDFButton(this);

  setDefaultButton(_btnConvert);
  connect(_btnBack, &QAbstractButton::clicked, this, [this] { clickBtnBack(); });
  connect(_btnAdd, &QAbstractButton::clicked, this, [this] { clickAdd(); });
  connect(_btnRemove, &QAbstractButton::clicked, this, [this] { clickRemove(); });
  connect(_btnConvert, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  connect(_btnCancel, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  connect(_btnBrowse, &QAbstractButton::clicked, this, [this] { clickBtnBrowse(false); });
  connect(_btnOpen, &QAbstractButton::clicked, this, [this] { clickBtnOpen(); });
}

void FileListToolView::initView() {
  // 1. No worker from an earlier visit; an empty list.
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  clickClear();
  // 2.
  if (!m_bInitInterface) setUpOnce();
  m_files->setStateColumnWidth(m_config.stateWidth);
  _btnAdd->setEnabled(true);
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
  _btnConvert->show();
  _btnCancel->hide();
  _btnBrowse->setEnabled(true);
  _btnOpen->setEnabled(true);
  _waterProgress->stop();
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
  _lbTitle->setFont(SystemFont(16));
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
  m_files->model()->setLockImages(m_config.pdfFiles, NamedImage("locked"), NamedImage("unlocked"));
  _tableView->setHasImage(m_config.pdfFiles);
  std::vector<EFileColumn> columns;
  QStringList columnTitles;
  for (const auto& [column, key] : m_config.columns) {
    columns.push_back(column);
    columnTitles << LoadQString(key);
  }
  m_files->model()->setColumns(columns, columnTitles);
  _tableView->setDestinationColumn(m_files->stateColumn());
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
  // The table draws the header's end over its scroll bar itself; beside the table this would make
  // the header band wider than the rows below it.
  m_decoration->hide();
  setUpOptionControls();
  m_bInitInterface = true;
}

void FileListToolView::releaseView() {
  if (_bConverting && m_pWorker) {
    m_pWorker->stop();
    _waterProgress->stop();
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

int FileListToolView::fileCount() const { return m_files->count(); }
PDFFileInfo* FileListToolView::fileAt(int row) const { return m_files->at(row); }
bool FileListToolView::hasItem(const PDFFileInfo* item) const { return m_files->contains(item); }
std::vector<PDFFileInfo*> FileListToolView::getFileList() { return m_files->items(); }
int FileListToolView::stateColumnWidth() const { return m_files->stateColumnWidth(); }

QString FileListToolView::columnText(const PDFFileInfo& item, EFileColumn column) const {
  return CFileListController::DefaultColumnText(item, column);
}

QString FileListToolView::cellText(int row, int column) const { return m_files->cellText(row, column); }
void FileListToolView::clickAdd() { m_files->chooseFiles(); }
int FileListToolView::checkPassword(PDFFileInfo* item, const QString& password) {
  return m_files->checkPassword(item, password);
}
void FileListToolView::addFiles(const QStringList& paths, int row) { m_files->addFiles(paths, row); }
QMessageBox* FileListToolView::showAlert(const QString& text) { return m_files->showAlert(text); }
void FileListToolView::showBadFiles(const QStringList& badFiles) { m_files->showBadFiles(badFiles); }
void FileListToolView::showEncryptedFiles() { m_files->showEncryptedFiles(); }
void FileListToolView::checkPasswordSucceed(IPasswordRecord*) { m_files->model()->reload(); }
void FileListToolView::removeInvalidFile(IPasswordRecord* record) {
  m_files->removeRecord(dynamic_cast<PDFFileInfo*>(record));
}

void FileListToolView::clickRemove() {
  if (_bConverting) return;
  m_files->removeSelected();
}

void FileListToolView::clickClear() {
  m_files->clear();
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
}

void FileListToolView::reindexFiles() { m_files->reindex(); }
void FileListToolView::selectRow(int row) { m_files->selectRow(row); }
void FileListToolView::clickedLock(int row) { m_files->clickedLock(row); }
bool FileListToolView::acceptDrop(const QMimeData* data, int row) { return m_files->acceptDrop(data, row); }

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
  _waterProgress->start();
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
  _waterProgress->stop();
  if (m_pWorker) jobEnded(*m_pWorker);
  // Calls the worker queued before this point are dropped.
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  _bConverting = false;
  setRunningControls(false);
  m_files->model()->reload();
  if (showRate)
    if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showRateWnd();
}

void FileListToolView::updateProgress(const CProgressMessage& message) {
  switch (message.m_nValue) {
    case kProgressFileStarted: {
      m_files->model()->reload();
      const int row = static_cast<int>(message.m_nItem) - 1;
      if (row >= 0 && row < fileCount()) {
        selectRow(row);
        _tableView->scrollTo(m_files->model()->index(row, 0));
      }
      break;
    }
    case kProgressFileSkipped:
      if (m_pWorker)
        for (PDFFileInfo* item : getFileList())
          if (item->index() == message.m_nItem) itemFinished(*m_pWorker, *item);
      m_files->model()->reload();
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
  m_files->chooseOutputFolder(_tfOutputFolder, [this, startWhenChosen] {
    if (startWhenChosen && !_bConverting) clickConvert();
  });
}

void FileListToolView::showReadonlyDirectoryWarning(bool startWhenChosen) {
  m_files->showReadonlyDirectoryWarning(_tfOutputFolder, [this, startWhenChosen] {
    if (startWhenChosen && !_bConverting) clickConvert();
  });
}

void FileListToolView::clickBtnOpen() { OpenOutputDirectory(window()); }

void FileListToolView::clickedDest(int row) { m_files->clickedDest(row); }
