// The open panels of the screens (choosing PDF files to add, choosing a folder), behind an
// interface so that tests answer them with paths instead of driving a file dialog. Both are
// window-modal on the screen's window and shown without a nested event loop: the answer arrives
// later through the callback, on the main thread. A cancelled panel answers with nothing (an
// empty list, an empty path).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // Files only, several at once, links not resolved, only names ending in .pdf offered; starts in
  // `startFolder`; `title` names the panel. `done` receives the chosen paths in the panel's order.
  virtual void chooseFiles(QWidget* window, const QString& title, const QString& startFolder,
                           std::function<void(QStringList)> done) = 0;
  // The same for other kinds of files: only names ending in one of `extensions` (lower case, any
  // letter case matches) are offered. Choosers without a filter of their own answer as chooseFiles.
  virtual void chooseFilesOfTypes(QWidget* window, const QString& title, const QString& startFolder,
                                  const QStringList& extensions, std::function<void(QStringList)> done) {
    (void)extensions;
    chooseFiles(window, title, startFolder, std::move(done));
  }
  // A save panel: one new or existing file name in a folder that may be created, only names ending
  // in `extension` offered, starting in `startFolder` with `proposedName` (the panel adds the
  // extension). `done` receives the chosen path (empty when cancelled). Choosers without a save
  // panel answer that nothing was chosen.
  virtual void chooseSaveFile(QWidget* window, const QString& title, const QString& startFolder,
                              const QString& proposedName, const QString& extension,
                              std::function<void(QString)> done) {
    (void)window, (void)title, (void)startFolder, (void)proposedName, (void)extension;
    done(QString());
  }
  // Folders only, one at a time, new folders may be made, links not resolved; the accept button
  // reads `acceptText`. `done` receives the chosen folder.
  virtual void chooseFolder(QWidget* window, const QString& title, const QString& startFolder,
                            const QString& acceptText, std::function<void(QString)> done) = 0;
};

// The filter a panel offers for files ending in `extensions`: a name and the patterns in both
// letter cases, e.g. "Area file of all pages (*.mwap *.MWAP)"; kinds without a name of their own
// are named by their extensions in capitals.
QString NamedFileFilter(const QStringList& extensions);

// The process's chooser: Qt's file dialogs until SetFileChooser installs another.
IFileChooser& FileChooser();
// Installs a chooser (the caller keeps ownership); null restores the file dialogs.
void SetFileChooser(IFileChooser* chooser);

// Where the panels that add files open: the folder of the setting "Open Directory" when that names
// an existing folder, else the home folder.
QString OpenPanelStartFolder();
// Remembers the folder of `firstChosen` under "Open Directory" and writes the settings out.
void RememberOpenFolder(const QString& firstChosen);
