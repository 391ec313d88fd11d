/*
 * Runs one tool job at a time over a file list and keeps the window responsive while a job winds
 * down. The constructor builds the widgets, and initView() resets them at each opening, with
 * setUpOnce() finishing the layout the first time. A job goes from clickConvert() to startJob(),
 * reports through updateProgress() and finishes in endJob(); a cancelled one goes through
 * stopJob() and is picked up by the timer in watchJobEnds(). The counter m_jobGeneration ties
 * posted calls to their job, and raising it makes older ones void. _bConverting stays set until
 * endJob(), and m_bStopping marks the stretch between the cancel and the end of the thread.
 */
#include "app/tools/FileListToolView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "app/AppHelperQt.h"
#include "app/MainWndView.h"
#include "shell/AppHelper.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/WaterProgress.h"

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

// ---- Set-up ------------------------------------------------------------------------------------------------

FileListToolView::FileListToolView(const CFileListToolConfig& config, QWidget* parent)
    : FileListScreen(parent), m_config(config) {
  // Runs while the derived tool is not yet constructed, so the tool's own hooks must not be called
  // directly from here. The option controls are therefore made in setUpOnce(), and the lambdas
  // below reach the virtual methods only when they are invoked later.
  awake();
}

FileListToolView::~FileListToolView() {
  // The workers read the records: they end before the records go. They are all stopped first, so
  // that they wind down together.
  if (m_pWorker) m_pWorker->stop();
  for (CEndingJob& job : m_endingJobs) job.worker->stop();
  if (m_pWorker) m_pWorker->wait();
  for (CEndingJob& job : m_endingJobs) job.worker->wait();
  ++m_jobGeneration;
  // The worker holds a bare pointer to its poster, so it is destroyed first.
  m_pWorker.reset();
  m_jobPoster.reset();
  m_endingJobs.clear();
}

void FileListToolView::awake() {
  resize(kScreenWidth, kScreenHeight);
  createBackAndTitle();
  createListButtons();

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
  hooks.accepted = [this](PDFFileInfo& item) { fileAdded(item); };
  // Files may be added during a job, when these buttons must stay as they are;
  // setRunningControls(false) then enables them from the file count once the job ends.
  hooks.added = [this](PDFFileInfo*) {
    if (fileCount() > 0 && !_bConverting) {
      _btnRemove->setEnabled(true);
      _btnConvert->setEnabled(true);
    }
  };
  hooks.columnText = [this](const PDFFileInfo& item, EFileColumn column) { return columnText(item, column); };
  createFileTable(setup, std::move(hooks));
  _tableView->setGeometry(kTableX, kTableY, kTableWidth, kTableHeight);
  _tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
  _tableView->setHorizontalHeader(new BriskPDFTableHeaderView(_tableView));
  // Header and rows must add up to kTableHeight: 57 + 4 x 56 = 281.
  _tableView->horizontalHeader()->setFixedHeight(57);
  _tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
  _tableView->verticalHeader()->hide();
  _tableView->setItemDelegate(new CycleTextFieldCell(_tableView));
  _tableView->setVerticalScrollBar(new BriskPDFScroller(Qt::Vertical, _tableView));
  _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _tableView->setShowGrid(false);

  m_endWatch = new QTimer(this);
  // Polling lets the window's thread notice the end of a job without blocking in wait(). The timer
  // runs only while a job is stopping or a kept one is still alive.
  m_endWatch->setInterval(20);
  connect(m_endWatch, &QTimer::timeout, this, [this] { watchJobEnds(); });

  _waterProgress = new WaterProgress(this);
  _waterProgress->setGeometry(kTableX, kTableY + kTableHeight + 3, kTableWidth, _waterProgress->sizeHint().height());

  createOutputRow(545);

  setDefaultButton(_btnConvert);
  connectListButtons();
}

void FileListToolView::initView() {
  // 1. No worker from an earlier visit; an empty list. A job still winding down keeps its worker
  // and the records it works on until its thread has ended.
  ++m_jobGeneration;
  if (m_pWorker && m_pWorker->isStarted()) {
    // Taking the records out of the list keeps clickClear() below from destroying what the thread
    // still reads. The moves leave both members null, so the resets that follow do not touch this
    // job.
    m_endingJobs.push_back({std::move(m_pWorker), std::move(m_jobPoster), m_files->takeAll()});
    m_endWatch->start();
  }
  m_pWorker.reset();
  m_jobPoster.reset();
  // The stopped job, if there was one, now belongs to m_endingJobs. Left set, this flag would make
  // watchJobEnds() call endJob() on the freshly opened screen.
  m_bStopping = false;
  _btnCancel->setEnabled(true);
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
  // Defaults come before enabling, because a tool may derive from them which controls are usable,
  // as the encrypt screen does from its check boxes.
  resetOptionControls();
  setOptionControlsEnabled(true);
  // 3.
  const std::string folder = GetOutputDirectory();
  if (!folder.empty()) _tfOutputFolder->setText(QString::fromStdString(folder));
  _bConverting = false;
  update();
}

void FileListToolView::setUpOnce() {
  layOutListButtons(49, m_config.buttonColor);
  _btnCancel->hide();

  // Back button and title.
  setUpBackButton(14);
  _lbTitle->setFont(SystemFont(16));
  _lbTitle->setStyleSheet("color: rgb(55,55,55);");
  _lbTitle->setText(LoadQString(m_config.titleKey));
  _lbTitle->adjustSize();
  _lbTitle->move(52, 14 + (23 - _lbTitle->height()) / 2);

  // Output row.
  setUpOutputRow(567);

  // Table: drops, lock images, columns.
  setUpTableDrops(m_config.pdfFiles);
  std::vector<EFileColumn> columns;
  QStringList columnTitles;
  for (const auto& [column, key] : m_config.columns) {
    columns.push_back(column);
    columnTitles << LoadQString(key);
  }
  m_files->model()->setColumns(columns, columnTitles);
  _tableView->setDestinationColumn(m_files->stateColumn());
  // Sections exist only once the model has its columns, so their sizes are set after setColumns().
  QHeaderView* header = _tableView->horizontalHeader();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    if (columns[static_cast<size_t>(c)] == EFileColumn::FileName) {
      header->setSectionResizeMode(c, QHeaderView::Stretch);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Fixed);
      // The state column also gets 110 here; initView() sets its configured width right after.
      // With the default columns the file name then stretches over about 806 - 70 - 196 = 540
      // pixels, less any frame and scroll bar.
      header->resizeSection(c, columns[static_cast<size_t>(c)] == EFileColumn::Index ? kIndexColumnWidth
                                                                                     : kOtherColumnWidth);
    }
  }
  // Tied to the table's geometry: 838 is its right edge (32 + 806), 99 its top and 57 the height
  // of its header. Change them together.
  createDecoration(QRect(838, 99, 18, 57));
  setUpOptionControls();
  m_bInitInterface = true;
}

void FileListToolView::releaseView() {
  if (_bConverting && m_pWorker) {
    // The job ends by itself (watchJobEnds), also while the screen is not shown.
    stopJob();
    _waterProgress->stop();
    return;
  }
  // No job is running here, so there is no thread to watch; raising the number voids calls that
  // may still be queued.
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

QString FileListToolView::columnText(const PDFFileInfo& item, EFileColumn column) const {
  return CFileListController::DefaultColumnText(item, column);
}

void FileListToolView::checkPasswordSucceed(IPasswordRecord*) { m_files->model()->reload(); }
void FileListToolView::removeInvalidFile(IPasswordRecord* record) {
  m_files->removeRecord(dynamic_cast<PDFFileInfo*>(record));
}

void FileListToolView::clickClear() {
  m_files->clear();
  _btnRemove->setEnabled(false);
  _btnConvert->setEnabled(false);
}

// ---- The job ------------------------------------------------------------------------------------------------

void FileListToolView::clickConvert() {
  if (_bConverting) {
    // Cancel: the job winds down on its own thread; the screen is idle again once it has ended.
    if (m_pWorker)
      stopJob();
    else
      endJob(false);
    return;
  }
  // The short circuit means the tool's options are not checked, and show no alert, until the
  // folder has passed.
  if (!checkOutputFolder() || !checkOptions()) return;
  startJob();
}

void FileListToolView::startJob() {
  m_pWorker = createWorker();
  // A tool that returns no worker leaves the screen idle, since nothing has been changed yet.
  if (!m_pWorker) return;
  // If the counter was 4, this job is number 5 and its poster carries 5; once the counter moves to
  // 6, calls still queued for this job are dropped.
  const unsigned run = ++m_jobGeneration;
  m_jobPoster = makeRunPoster(m_jobGeneration, run);
  m_pWorker->setDelegateObj(this);
  m_pWorker->setMainThreadPoster(m_jobPoster.get());
  m_pWorker->setOutputFolder(GetOutputDirectory());
  setRunningControls(true);
  _bConverting = true;
  _waterProgress->start();
  // Starting comes last, as the thread may use the delegate, poster and output folder at once.
  m_pWorker->start();
}

void FileListToolView::stopJob() {
  // Cancel followed by Back lands here twice; the second call changes nothing.
  if (m_bStopping || !m_pWorker) return;
  m_pWorker->stop();
  m_bStopping = true;
  _btnCancel->setEnabled(false);
  showCancelTaken();
  m_endWatch->start();
}

void FileListToolView::watchJobEnds() {
  // A stopped job can finish through this poll or through its own end message. Whichever comes
  // first runs endJob(), which clears m_bStopping and raises the job number, so the other has no
  // effect.
  if (m_bStopping && (!m_pWorker || !m_pWorker->isStarted())) endJob(false);
  // A kept job's thread has ended: its worker and records go (its wait returns at once).
  std::erase_if(m_endingJobs, [](const CEndingJob& job) { return !job.worker->isStarted(); });
  if (!m_bStopping && m_endingJobs.empty()) m_endWatch->stop();
}

void FileListToolView::setRunningControls(bool running) {
  if (m_config.disableAddWhileRunning) _btnAdd->setEnabled(!running);
  // The count is asked afresh because files can be added while a job runs.
  _btnRemove->setEnabled(!running && fileCount() > 0);
  _btnBrowse->setEnabled(!running);
  _btnConvert->setVisible(!running);
  _btnConvert->setEnabled(fileCount() > 0);
  _btnCancel->setVisible(running);
  setOptionControlsEnabled(!running);
}

void FileListToolView::endJob(bool showRate) {
  m_bStopping = false;
  _btnCancel->setEnabled(true);
  _waterProgress->stop();
  // Tools collect their results from the worker here, so this must come before the reset below.
  if (m_pWorker) jobEnded(*m_pWorker);
  // Calls the worker queued before this point are dropped.
  ++m_jobGeneration;
  m_pWorker.reset();
  m_jobPoster.reset();
  _bConverting = false;
  setRunningControls(false);
  // Start is where Cancel was: a click meant for Cancel must not start the job again.
  _btnConvert->holdInput(kReplacedButtonHoldMs);
  m_files->model()->reload();
  if (showRate)
    if (auto* main = qobject_cast<MainWndView*>(parentWidget())) main->showRateWnd();
}

void FileListToolView::updateProgress(const CProgressMessage& message) {
  switch (message.m_nValue) {
    case kProgressFileStarted: {
      m_files->model()->reload();
      // Items are numbered from 1 and rows from 0: item 3 is row 2. Item 0, or one past the end of
      // the list, selects nothing.
      const int row = static_cast<int>(message.m_nItem) - 1;
      if (row >= 0 && row < fileCount()) {
        selectRow(row);
        _tableView->scrollTo(m_files->model()->index(row, 0));
      }
      break;
    }
    case kProgressFileSkipped:
      // The record is looked up by its index and handed over with the live worker, before the
      // redraw, so the table shows what the tool has just stored in it.
      if (m_pWorker)
        for (PDFFileInfo* item : getFileList())
          if (item->index() == message.m_nItem) itemFinished(*m_pWorker, *item);
      m_files->model()->reload();
      break;
    case kProgressJobEnded:
      // A job that ends after Cancel does not bring up the rate window.
      endJob(!m_bStopping);
      break;
    default:
      break;
  }
}
