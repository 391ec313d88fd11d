/*
 * Builds the shared part of a screen that lists files: it makes, places and connects the controls,
 * checks the output folder and passes list actions on to one CFileListController. The create
 * methods have to run first, since the placing and connecting methods use the pointers they set,
 * and the list methods need createFileTable. When the folder check fails, an alert leads to the
 * folder chooser, and a good choice there calls the derived screen's clickConvert. The
 * _bConverting flag keeps that late call, and Remove, from acting while a job runs.
 */
#include "app/widgets/FileListScreen.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"
#include "shell/AppHelper.h"

namespace {

// Carries a job's calls into the screen's event loop and drops those of a run that is no longer
// current. The counter is held by address, so it must live as long as calls can still arrive; one
// kept in the screen itself does, because Qt discards queued calls to a destroyed object.
class CRunPoster : public IMainThreadPoster {
 public:
  CRunPoster(QObject* screen, const unsigned& currentRun, unsigned run)
      : m_screen(screen), m_currentRun(&currentRun), m_run(run) {}
  void post(std::function<void()> task) override {
    // Local copies for the lambda, which may run after this poster has been deleted.
    const unsigned* current = m_currentRun;
    const unsigned run = m_run;
    QMetaObject::invokeMethod(
        m_screen,
        [current, run, task = std::move(task)] {
          // Compared when the call runs, not when it is queued: a call posted for run 3 that is
          // still waiting when the counter becomes 4 does nothing. An empty function is skipped
          // too.
          if (*current == run && task) task();
        },
        Qt::QueuedConnection);
  }

 private:
  QObject* m_screen;
  const unsigned* m_currentRun;
  unsigned m_run;
};

}  // namespace

FileListScreen::FileListScreen(QWidget* parent) : CToolScreen(parent) {}

std::unique_ptr<IMainThreadPoster> FileListScreen::makeRunPoster(const unsigned& currentRun, unsigned run) {
  return std::make_unique<CRunPoster>(this, currentRun, run);
}

// ---- Making and placing the controls --------------------------------------------------------------------

void FileListScreen::createBackAndTitle() {
  _btnBack = new BriskPDFButton(this);
  _lbTitle = new QLabel(this);
}

void FileListScreen::createListButtons() {
  _btnAdd = new BriskPDFColorButton(this);
  _btnRemove = new BriskPDFColorButton(this);
  _btnConvert = new BriskPDFColorButton(this);
  _btnCancel = new BriskPDFColorButton(this);
}

void FileListScreen::createFileTable(const CFileListSetup& setup, CFileListHooks hooks) {
  _tableView = new BriskPDFTableView(this);
  // Defaults fill only the hooks the screen left empty, and have to be set before hooks is moved
  // into the controller. The flag is read at each call, so the answer follows jobs that start
  // later.
  if (!hooks.busy) hooks.busy = [this] { return _bConverting; };
  if (!hooks.removed)
    hooks.removed = [this] {
      // The two buttons are looked up when this hook runs, so createListButtons may come after the
      // table but must have run before a file is removed.
      if (fileCount() == 0) {
        _btnRemove->setEnabled(false);
        _btnConvert->setEnabled(false);
      }
    };
  m_files = new CFileListController(this, _tableView, setup, std::move(hooks));
}

void FileListScreen::createOutputRow(int labelY) {
  _lbOutputFolder = new QLabel(this);
  _lbOutputFolder->move(32, labelY);
  _tfOutputFolder = new QLineEdit(this);
  _tfOutputFolder->setReadOnly(true);
  _btnBrowse = new BriskPDFButton(this);
  _btnOpen = new BriskPDFButton(this);
}

// Needs the back, list and output-row buttons to exist already. The lambdas call the virtual
// methods through this, so a click reaches the derived screen's version.
void FileListScreen::connectListButtons() {
  connect(_btnBack, &QAbstractButton::clicked, this, [this] { clickBtnBack(); });
  connect(_btnAdd, &QAbstractButton::clicked, this, [this] { clickAdd(); });
  connect(_btnRemove, &QAbstractButton::clicked, this, [this] { clickRemove(); });
  connect(_btnConvert, &QAbstractButton::clicked, this, [this] { clickConvert(); });
  // Cancel only ever cancels: a click that reaches it after the job has ended starts nothing.
  connect(_btnCancel, &QAbstractButton::clicked, this, [this] {
    if (_bConverting) clickConvert();
  });
  connect(_btnBrowse, &QAbstractButton::clicked, this, [this] { clickBtnBrowse(false); });
  connect(_btnOpen, &QAbstractButton::clicked, this, [this] { clickBtnOpen(); });
}

void FileListScreen::layOutListButtons(int y, const QColor& color) {
  // Button width: the widest of the four labels in the 13-pixel system font, plus 30.
  const bool bold = UseBoldFont();
  const QString titles[] = {LoadQString("IDS_BTN_ADD"), LoadQString("IDS_BTN_REMOVE"), LoadQString("IDS_BTN_START"),
                            LoadQString("IDS_CANCEL")};
  double widest = 0;
  for (const QString& t : titles)
    widest = std::max(widest, GetSystemFontTextSize(t, bold, 13, QSizeF(1000, 1000)).width());
  // The fractional width sets the positions, and only the button size is rounded up. With a widest
  // title of 50.4, w is 80.4, each button is 81 wide, Remove starts at 142 and Start at 252.
  const double w = widest + 30;
  const int width = static_cast<int>(std::ceil(w));
  const int xR = static_cast<int>(32 + w + 30);
  const int xS = static_cast<int>(xR + w + 30);
  _btnAdd->setGeometry(32, y, width, 36);
  _btnRemove->setGeometry(xR, y, width, 36);
  _btnConvert->setGeometry(xS, y, width, 36);
  // Cancel takes exactly Start's rectangle, so the two cover each other; this method does not
  // choose which of them shows.
  _btnCancel->setGeometry(xS, y, width, 36);
  BriskPDFColorButton* buttons[] = {_btnAdd, _btnRemove, _btnConvert, _btnCancel};
  for (int i = 0; i < 4; ++i) buttons[i]->createImage(titles[i], color, 13, bold);
}

void FileListScreen::setUpBackButton(int y) {
  _btnBack->setGeometry(20, y, 23, 23);
  _btnBack->setNormalImage(NamedImage("back-normal"));
  _btnBack->setMouseOnImage(NamedImage("back-hover"));
  _btnBack->setMouseDownImage(NamedImage("back-hover"));
  _btnBack->setDisableImage(NamedImage("back-disable"));
  _btnBack->setToolTip(LoadQString("IDS_TOOLTIP_GOBACKHOME"));
}

void FileListScreen::setUpOutputRow(int y) {
  _lbOutputFolder->setText(LoadQString("IDS_OUTPUT_FOLDER"));
  _lbOutputFolder->adjustSize();
  _tfOutputFolder->setGeometry(32, y, 300, 36);
  _btnBrowse->setGeometry(344, y, 40, 36);
  _btnBrowse->setImage(NamedImage("select-folder"));
  _btnBrowse->setToolTip(LoadQString("IDS_SELECTOUTPUTFOLDER"));
  _btnOpen->setGeometry(384, y, 41, 36);
  _btnOpen->setImage(NamedImage("open-folder"));
  _btnOpen->setToolTip(LoadQString("IDS_TOOLTIP_OPENFOLDER"));
}

void FileListScreen::setUpTableDrops(bool lockImages) {
  _tableView->setAcceptDrops(true);
  // In a scroll area the mouse is over the viewport, so the viewport has to accept drops as well
  // as the table.
  _tableView->viewport()->setAcceptDrops(true);
  m_files->model()->setLockImages(lockImages, NamedImage("locked"), NamedImage("unlocked"));
  _tableView->setHasImage(lockImages);
}

void FileListScreen::createDecoration(const QRect& frame) {
  m_decoration = new BriskPDFFloatingView(this);
  m_decoration->setGeometry(frame);
  // The table draws the header's end over its scroll bar itself; beside the table this would make
  // the header band wider than the rows below it.
  m_decoration->hide();
}

// ---- The list ----------------------------------------------------------------------------------------------

int FileListScreen::fileCount() const { return m_files->count(); }
PDFFileInfo* FileListScreen::fileAt(int row) const { return m_files->at(row); }
bool FileListScreen::hasItem(const PDFFileInfo* item) const { return m_files->contains(item); }
std::vector<PDFFileInfo*> FileListScreen::getFileList() { return m_files->items(); }
int FileListScreen::stateColumnWidth() const { return m_files->stateColumnWidth(); }
QString FileListScreen::cellText(int row, int column) const { return m_files->cellText(row, column); }
QMessageBox* FileListScreen::lastAlert() const { return m_files->lastAlert(); }
QMessageBox* FileListScreen::showAlert(const QString& text) { return m_files->showAlert(text); }
void FileListScreen::clickAdd() { m_files->chooseFiles(); }
void FileListScreen::addFiles(const QStringList& paths, int row) { m_files->addFiles(paths, row); }
int FileListScreen::checkPassword(PDFFileInfo* item, const QString& password) {
  return m_files->checkPassword(item, password);
}
void FileListScreen::showBadFiles(const QStringList& badFiles) { m_files->showBadFiles(badFiles); }
void FileListScreen::showEncryptedFiles() { m_files->showEncryptedFiles(); }
void FileListScreen::reindexFiles() { m_files->reindex(); }
void FileListScreen::selectRow(int row) { m_files->selectRow(row); }
void FileListScreen::clickedLock(int row) { m_files->clickedLock(row); }
bool FileListScreen::acceptDrop(const QMimeData* data, int row) { return m_files->acceptDrop(data, row); }
void FileListScreen::clickedDest(int row) { m_files->clickedDest(row); }

void FileListScreen::showCancelTaken() {
  // The job gives the file its end state once it has stopped; until then its row says the Cancel
  // was taken.
  const std::string text = LoadQString("IDS_CANCELING").toStdString();
  for (PDFFileInfo* item : m_files->items()) item->replaceStateText(kStateConverting, text);
  m_files->model()->reload();
}

void FileListScreen::clickRemove() {
  // The items stay in the list while a job runs; the click is ignored, not kept for later.
  if (_bConverting) return;
  m_files->removeSelected();
}

// ---- The output folder ---------------------------------------------------------------------------------

bool FileListScreen::checkOutputFolder() {
  const QString folder = QString::fromStdString(GetOutputDirectory());
  const char* problem = nullptr;
  // Existence is tested before writing, so a missing folder is not reported as read-only. A path
  // that names a file counts as missing too.
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    problem = "IDS_FOLDERNOTEXIST";
  else if (!IsWritableFolder(folder))
    problem = "IDS_FOLDER_READONLY";
  if (!problem) return true;
  // The alert does not block: this method returns false at once, and the chooser follows when the
  // alert is closed, in whatever way. The caller must therefore give up this start and leave the
  // next one to the chooser.
  connect(showAlert(LoadQString(problem)), &QDialog::finished, this,
          [this](int) { endShowInvalidOutputFolderWithNil(); });
  return false;
}

void FileListScreen::endShowInvalidOutputFolderWithNil() {
  // Going through the event loop lets the closing alert finish its own handling before the chooser
  // opens. With the screen as context, the call is dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] { clickBtnBrowse(true); });
}

void FileListScreen::clickBtnBrowse(bool startWhenChosen) {
  m_files->chooseOutputFolder(_tfOutputFolder, [this, startWhenChosen] {
    // The flag is checked here, after the choice, because a job may have started while the chooser
    // was open. In that state clickConvert means Cancel, so choosing a folder would stop the job.
    if (startWhenChosen && !_bConverting) clickConvert();
  });
}

void FileListScreen::showReadonlyDirectoryWarning(bool startWhenChosen) {
  // Continues like clickBtnBrowse: a start that was held up by the folder goes on once the
  // controller calls back, unless a job is running by then.
  m_files->showReadonlyDirectoryWarning(_tfOutputFolder, [this, startWhenChosen] {
    if (startWhenChosen && !_bConverting) clickConvert();
  });
}

void FileListScreen::clickBtnOpen() { OpenOutputDirectory(window()); }
