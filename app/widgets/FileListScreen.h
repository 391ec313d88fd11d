// What the converter screen and the file-list tool screens have in common: the back button and
// title, the Add / Remove / Start (Cancel) buttons in the screen's colour, the table of listed files
// with its controller, and the output-folder row with its Browse and Open buttons. The screen that
// derives from it makes these controls in its own order (creation order is the keyboard order),
// places them, and runs its own job; the list's actions, the output-folder checks of Start and the
// way a job's calls reach the screen are shared here.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QRect>
#include <QStringList>
#include <memory>
#include <vector>

#include "app/FileListController.h"
#include "app/ToolScreen.h"
#include "job/ConverterServices.h"
#include "job/PDFFileInfo.h"

class BriskPDFButton;
class BriskPDFColorButton;
class BriskPDFFloatingView;
class BriskPDFTableView;
class QLabel;
class QLineEdit;
class QMimeData;

class FileListScreen : public CToolScreen, public ICheckPasswordSucceed, public IRemoveInvalidFile {
  Q_OBJECT
 public:
  explicit FileListScreen(QWidget* parent = nullptr);

  // Back home.
  virtual void clickBtnBack() { emit goBackHome(); }
  // Start, or Cancel while a job runs.
  virtual void clickConvert() = 0;
  virtual void clickRemove();

  // ---- the list
  void clickAdd();
  // Adds the paths: appended for a negative row, else inserted from that row on, in order.
  void addFiles(const QStringList& paths, int row);
  // The reader's password test (user password, then the same text as owner password): the page
  // count (stored with the password), -1, -4 or -5.
  int checkPassword(PDFFileInfo* item, const QString& password);
  void showBadFiles(const QStringList& badFiles);
  void showEncryptedFiles();
  void reindexFiles();
  void selectRow(int row);
  void clickedLock(int row);
  // Whether a drop of this data above `row` (-1: after the last row) is taken; adds its files.
  bool acceptDrop(const QMimeData* data, int row);
  std::vector<PDFFileInfo*> getFileList();
  int fileCount() const;
  PDFFileInfo* fileAt(int row) const;
  // Text of a cell as the table shows it.
  QString cellText(int row, int column) const;
  int stateColumnWidth() const;

  // ---- the output folder and the job
  // The folder chooser; with `startWhenChosen` the job starts once a writable folder is chosen.
  void clickBtnBrowse(bool startWhenChosen);
  void showReadonlyDirectoryWarning(bool startWhenChosen);
  void endShowInvalidOutputFolderWithNil();
  void clickBtnOpen();
  void clickedDest(int row);
  bool isConverting() const { return _bConverting; }
  // After Cancel, while the job winds down: the rows of the files it was working on read
  // "IDS_CANCELING" until it gives them their end state.
  void showCancelTaken();

  // ---- controls and state, for the tests
  BriskPDFColorButton* addButton() const { return _btnAdd; }
  BriskPDFColorButton* removeButton() const { return _btnRemove; }
  BriskPDFColorButton* startButton() const { return _btnConvert; }
  BriskPDFColorButton* cancelButton() const { return _btnCancel; }
  BriskPDFButton* backButton() const { return _btnBack; }
  BriskPDFButton* browseButton() const { return _btnBrowse; }
  BriskPDFButton* openFolderButton() const { return _btnOpen; }
  BriskPDFTableView* tableView() const { return _tableView; }
  QLabel* titleLabel() const { return _lbTitle; }
  QLineEdit* outputFolderField() const { return _tfOutputFolder; }
  // The latest alert the screen showed (null once it is closed).
  QMessageBox* lastAlert() const;
  // The screens' alert: "IDS_NOTICE", one "IDS_OK" button, the text; window-modal, shown without a
  // nested event loop.
  QMessageBox* showAlert(const QString& text);

 protected:
  // ---- making the controls (each once, in the screen's order)
  void createBackAndTitle();
  void createListButtons();
  // The table and its controller. Unless the screen gives its own, `hooks.busy` is "a job runs" and
  // `hooks.removed` disables Remove and Start once the list is empty.
  void createFileTable(const CFileListSetup& setup, CFileListHooks hooks);
  void createOutputRow(int labelY);
  // Add, Remove, Start, Cancel, Back, Browse and Open do their actions.
  void connectListButtons();

  // ---- placing them
  // The four buttons on one row at `y`, all as wide as the widest title plus 30, drawn in `color`.
  void layOutListButtons(int y, const QColor& color);
  void setUpBackButton(int y);
  // The output folder's caption, field (300 wide), Browse and Open at `y`.
  void setUpOutputRow(int y);
  // The table takes drops of files and shows lock images when `lockImages`.
  void setUpTableDrops(bool lockImages);
  // The header's end beside the table (kept hidden: the table draws it over its scroll bar).
  void createDecoration(const QRect& frame);

  // Start's checks of the output folder: a missing one gives "IDS_FOLDERNOTEXIST", a read-only one
  // "IDS_FOLDER_READONLY", each followed by the folder chooser (a writable folder chosen there
  // starts the job). True when the folder is usable.
  bool checkOutputFolder();
  bool hasItem(const PDFFileInfo* item) const;

  // Queues a worker's calls into this screen's event loop, tagged with `run`: a call runs only while
  // `currentRun` still equals `run`, and never after the screen is gone.
  std::unique_ptr<IMainThreadPoster> makeRunPoster(const unsigned& currentRun, unsigned run);

  BriskPDFButton* _btnBack = nullptr;
  QLabel* _lbTitle = nullptr;
  BriskPDFColorButton* _btnAdd = nullptr;
  BriskPDFColorButton* _btnRemove = nullptr;
  BriskPDFColorButton* _btnConvert = nullptr;
  BriskPDFColorButton* _btnCancel = nullptr;
  BriskPDFTableView* _tableView = nullptr;
  CFileListController* m_files = nullptr;
  QLabel* _lbOutputFolder = nullptr;
  QLineEdit* _tfOutputFolder = nullptr;
  BriskPDFButton* _btnBrowse = nullptr;
  BriskPDFButton* _btnOpen = nullptr;
  BriskPDFFloatingView* m_decoration = nullptr;
  bool _bConverting = false;
};
