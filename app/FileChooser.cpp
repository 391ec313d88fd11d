/*
 * Puts the interface's file panels on QFileDialog and keeps the folder that the add panels start
 * in. Each choose method builds a panel with NewPanel, sets its mode and shows it with open(),
 * which returns at once; the answer comes from the dialog's finished signal, which hides leftover
 * completion lists and then calls `done`. FileChooser() hands out either the installed chooser or
 * the built-in one, so callers ask for it each time they need a panel.
 */
#include "app/FileChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>

#include "app/AppHelperQt.h"
#include "job/AreaFile.h"
#include "shell/AppHelper.h"
#include "shell/Settings.h"

namespace {

// A panel that deletes itself when closed, window-modal on its window, links not resolved.
QFileDialog* NewPanel(QWidget* window, const QString& title, const QString& startFolder, const QString& filter) {
  auto* dialog = new QFileDialog(window, title, startFolder, filter);
  // Nobody keeps the pointer after open(), so closing is what frees the panel; the finished
  // handlers read selectedFiles() while it still exists.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontResolveSymlinks, true);
  dialog->setWindowModality(Qt::WindowModal);
  return dialog;
}

// A panel that has ended takes its name field's completion list with it: left open, the list keeps
// the pointer, and the next click in the window only closes it.
void CloseCompletionLists(QFileDialog* dialog) {
  for (QCompleter* completer : dialog->findChildren<QCompleter*>())
    if (QAbstractItemView* list = completer->popup(); list && list->isVisible()) list->hide();
}

// Shows the panel; `done` receives its first chosen path (empty when cancelled).
void OpenForOnePath(QFileDialog* dialog, std::function<void(QString)> done) {
  // The dialog is also the connection's context object, so the raw pointer in the lambda cannot
  // outlive it.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
    CloseCompletionLists(dialog);
    const QStringList chosen = dialog->selectedFiles();
    // The result is checked first because selectedFiles() can still name the highlighted entry
    // after a cancel.
    done(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
  });
  dialog->open();
}

class CDialogFileChooser : public IFileChooser {
 public:
  void chooseFiles(QWidget* window, const QString& title, const QString& startFolder,
                   std::function<void(QStringList)> done) override {
    openFiles(window, title, startFolder, "PDF (*.pdf *.PDF)", std::move(done));
  }

  void chooseFilesOfTypes(QWidget* window, const QString& title, const QString& startFolder,
                          const QStringList& extensions, std::function<void(QStringList)> done) override {
    openFiles(window, title, startFolder, NamedFileFilter(extensions), std::move(done));
  }

  // The common path of both multi-file choosers, which differ in the filter they pass. A cancelled
  // panel still calls `done`, with an empty list.
  void openFiles(QWidget* window, const QString& title, const QString& startFolder, const QString& filter,
                 std::function<void(QStringList)> done) {
    QFileDialog* dialog = NewPanel(window, title, startFolder, filter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int result) {
      CloseCompletionLists(dialog);
      done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
    });
    dialog->open();
  }

  void chooseSaveFile(QWidget* window, const QString& title, const QString& startFolder, const QString& proposedName,
                      const QString& extension, std::function<void(QString)> done) override {
    QFileDialog* dialog = NewPanel(window, title, startFolder, NamedFileFilter({extension}));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the typed name has no suffix: with "mwap", "pages" comes back as
    // "pages.mwap".
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(proposedName);
    OpenForOnePath(dialog, std::move(done));
  }

  void chooseFolder(QWidget* window, const QString& title, const QString& startFolder, const QString& acceptText,
                    std::function<void(QString)> done) override {
    // Files are not listed here, so the filter stays empty.
    QFileDialog* dialog = NewPanel(window, title, startFolder, QString());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, acceptText);
    OpenForOnePath(dialog, std::move(done));
  }
};

// Not owned: an installed chooser must live until another, or null, replaces it.
IFileChooser* g_chooser = nullptr;

}  // namespace

QString NamedFileFilter(const QStringList& extensions) {
  QStringList patterns;
  // {"png", "jpg"} gives the patterns *.png *.PNG *.jpg *.JPG.
  for (const QString& ext : extensions) patterns << "*." + ext.toLower() << "*." + ext.toUpper();
  QString name;
  if (extensions.size() == 1) {
    const QString ext = extensions.front().toLower();
    if (ext == kAreaFileAllPagesExtension)
      name = LoadQString("IDS_FILTER_AREAFILE_ALLPAGES");
    else if (ext == kAreaFileOnePageExtension)
      name = LoadQString("IDS_FILTER_AREAFILE_ONEPAGE");
  }
  // Reached with several extensions, with one that has no name of its own, or when the table's
  // text is empty. {"png", "jpg"} ends up as "PNG, JPG (*.png *.PNG *.jpg *.JPG)".
  if (name.isEmpty()) {
    QStringList kinds;
    for (const QString& ext : extensions) kinds << ext.toUpper();
    kinds.removeDuplicates();
    name = kinds.join(", ");
  }
  return name + " (" + patterns.join(' ') + ")";
}

IFileChooser& FileChooser() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid.
  static CDialogFileChooser dialogs;
  return g_chooser ? *g_chooser : dialogs;
}

void SetFileChooser(IFileChooser* chooser) { g_chooser = chooser; }

namespace {
const char kOpenDirectory[] = "Open Directory";
}  // namespace

QString OpenPanelStartFolder() {
  // Checked on every call, since the remembered folder may have been deleted or unmounted since it
  // was stored.
  const QString stored = QString::fromStdString(AppSettings().GetString(kOpenDirectory));
  return !stored.isEmpty() && QFileInfo(stored).isDir() ? stored : QString::fromStdString(HomeDirectory());
}

void RememberOpenFolder(const QString& firstChosen) {
  // absolutePath() drops the last component: "/docs/x.pdf" stores "/docs". Given a folder, it
  // would store that folder's parent.
  AppSettings().SetString(kOpenDirectory, QFileInfo(firstChosen).absolutePath().toStdString());
  AppSettings().Sync();
}
