// The file list that the converter screen and the tool screens share: the table's model of file
// records, and everything the list does on the screen's behalf (adding files from the chooser or a
// drop, the reader's password test, the damaged-files alert and the encrypted-files notice,
// removal and reindexing, selection, the clicks on a row's lock and on a done file's destination,
// and the output-folder chooser with its read-only warning).
//
// The screen owns its buttons and its job; it tells the controller what differs through hooks:
// whether adding is refused at the moment, how a new record is prepared (the target's options),
// what happens after files were added or removed (buttons, preview), and the text of its columns.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "job/PDFFileInfo.h"

class BriskPDFTableView;
class QLineEdit;
class QMessageBox;
class QMimeData;
class QWidget;

// The columns a file table can show.
enum class EFileColumn { Index, FileName, State, FileSize, CompressedSize, Reduction, ImageType };

// A listed file that is locked and has no password yet.
bool IsLockedWithoutPassword(const PDFFileInfo* item);
// A folder the user may write into: it exists, is a folder, and the process may create entries in it.
bool IsWritableFolder(const QString& path);

// The rows of a file table: the records in list order, shown through the given columns.
class CFileListModel : public QAbstractTableModel {
 public:
  using ColumnText = std::function<QString(const PDFFileInfo&, EFileColumn)>;
  CFileListModel(ColumnText columnText, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void setColumns(const std::vector<EFileColumn>& columns, const QStringList& titles);
  void setTitles(const QStringList& titles);
  void setLockImages(bool on, const QImage& locked, const QImage& unlocked);
  const std::vector<EFileColumn>& columns() const { return m_columns; }

  PDFFileInfo* at(int row) const;
  int rowOf(const PDFFileInfo* item) const;
  std::vector<PDFFileInfo*> items() const;
  // Inserts at `row`, or appends for a negative row or one past the end; returns the row used.
  int insert(std::unique_ptr<PDFFileInfo> item, int row);
  void remove(int row);
  void clear();
  // Empties the list and hands its records over (to keep them alive for a job that still works on
  // them).
  std::vector<std::unique_ptr<PDFFileInfo>> takeAll();
  // The rows' texts changed (states, indexes, locks).
  void reload();

 private:
  ColumnText m_columnText;
  std::vector<std::unique_ptr<PDFFileInfo>> m_items;
  std::vector<EFileColumn> m_columns;
  QStringList m_titles;
  bool m_lockImages = true;
  QImage m_imageLock;
  QImage m_imageUnlock;
};

// What a screen's list takes and how it looks.
struct CFileListSetup {
  // The file kinds the list takes (lower-case extensions) and whether they are PDFs that get the
  // password test and lock images.
  QStringList extensions{"pdf"};
  bool pdfFiles = true;
  // The kind of file named in the damaged-files alert ("PDF", "image").
  const char* damagedKind = "PDF";
  // Remove gives the table the keyboard focus.
  bool focusTableOnRemove = true;
  // The status column's width, and its narrower width once the list holds narrowFrom files or more.
  int stateWidth = 196;
  int narrowStateWidth = 181;
  int narrowFrom = 5;
};

struct CFileListHooks {
  // Whether Add and drops are refused now (a job runs).
  std::function<bool()> addRefused;
  // Whether the lock and the list's removals are refused now (a job runs).
  std::function<bool()> busy;
  // A new record before its password test: the screen's options for it.
  std::function<void(PDFFileInfo&)> prepare;
  // An accepted record, before it is listed.
  std::function<void(PDFFileInfo&)> accepted;
  // After an add that listed files; `last` is the record listed last (null when none was).
  std::function<void(PDFFileInfo* last)> added;
  // After rows were removed (the list may be empty).
  std::function<void()> removed;
  // The text of a column (the index, name and state columns have defaults).
  std::function<QString(const PDFFileInfo&, EFileColumn)> columnText;
};

class CFileListController : public QObject {
  Q_OBJECT
 public:
  // `screen` is the widget whose window hosts the alerts and choosers; `table` shows the list.
  CFileListController(QWidget* screen, BriskPDFTableView* table, CFileListSetup setup, CFileListHooks hooks);

  CFileListModel* model() const { return m_model; }
  CFileListSetup& setup() { return m_setup; }
  const CFileListSetup& setup() const { return m_setup; }

  // The plain text of a record's column (index, name, state, sizes, image type).
  static QString DefaultColumnText(const PDFFileInfo& item, EFileColumn column);

  // ---- the records
  int count() const;
  PDFFileInfo* at(int row) const;
  bool contains(const PDFFileInfo* item) const;
  std::vector<PDFFileInfo*> items() const;
  QString cellText(int row, int column) const;

  // ---- adding
  // Add: the file chooser on the folder of the setting "Open Directory" (else the home folder); the
  // first chosen file's folder is stored there.
  void chooseFiles();
  // Adds the paths: appended for a negative row, else inserted from that row on, in order. Each PDF
  // gets the password test: an unreadable file is named in the damaged-files alert and not listed;
  // a locked one is listed with a lock (page count 1) and the encrypted-files notice follows.
  void addFiles(const QStringList& paths, int row);
  // The reader's password test (user password, then the same text as owner password): the page
  // count (stored with the password), -1, -4 or -5.
  int checkPassword(PDFFileInfo* item, const QString& password);
  // Called on the window's thread before each PDF of an add is opened and its pages counted (tests
  // hold the count there); an empty function removes it.
  static void SetPageCountHook(std::function<void(const QString& path)> hook);
  // Whether a drop of this data above `row` (-1: after the last row) is taken; adds its files.
  bool acceptDrop(const QMimeData* data, int row);
  // The row a drop at this viewport position goes above.
  int dropRowAt(const QPoint& viewportPos) const;

  // ---- removing and selecting
  // Removes the selected rows; returns the first removed row, or -1 when none was selected.
  int removeSelected();
  // Removes a record whose password prompt was cancelled.
  void removeRecord(const PDFFileInfo* item);
  void clear();
  // Empties the list and hands its records over.
  std::vector<std::unique_ptr<PDFFileInfo>> takeAll() { return m_model->takeAll(); }
  void reindex();
  void selectRow(int row);
  int selectedRow() const;
  // The status column's width for the current count.
  void updateStateColumn();
  int stateColumn() const;
  int stateColumnWidth() const;
  void setStateColumnWidth(int width);

  // ---- clicks on rows
  // The lock of a locked file: the main window's password prompt.
  void clickedLock(int row);
  // The status of a done file: opens the output.
  void clickedDest(int row);

  // ---- alerts and the output folder
  // The screens' alert: "IDS_NOTICE", one "IDS_OK" button, the text; window-modal.
  QMessageBox* showAlert(const QString& text);
  QMessageBox* lastAlert() const { return m_lastAlert; }
  void showBadFiles(const QStringList& badFiles);
  void showEncryptedFiles();
  // The output-folder chooser: a writable folder chosen goes into `field` and the setting, then
  // `chosen` runs; a read-only one is refused with "IDS_FOLDER_READONLY" and the chooser reopens.
  void chooseOutputFolder(QLineEdit* field, std::function<void()> chosen);
  void showReadonlyDirectoryWarning(QLineEdit* field, std::function<void()> chosen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_screen;
  BriskPDFTableView* m_table;
  QObject* m_viewport = nullptr;
  CFileListSetup m_setup;
  CFileListHooks m_hooks;
  CFileListModel* m_model;
  bool m_bHasEncryptedFile = false;
  QPointer<QMessageBox> m_lastAlert;
};
