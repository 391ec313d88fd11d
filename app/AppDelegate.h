// Start-up of the desktop application: the look (Fusion, fixed light palette, pixel-sized fonts),
// the settings store, the output folder, the main window with its menus and the about box.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <memory>

class MainWndView;
class QAction;
class QApplication;
class QDialog;
class QLabel;
class QWidget;
class ISettings;

// The help shipped with the application: a resource built into the executable (empty if missing).
QString HelpDocumentPath();
// Shows the help in the application's own help window on `window`; a notice when it is missing.
bool OpenHelpDocument(QWidget* window);

// Fusion style, a fixed light palette and the pixel-sized system font for the whole application.
void SetUpApplicationLook(QApplication& app);

// The main window: the menu bar on top, MainWndView as its content.
class BriskPDFMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit BriskPDFMainWindow(QWidget* parent = nullptr);
  MainWndView* mainView() const { return m_mainView; }

 private:
  MainWndView* m_mainView = nullptr;
};

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  // Runs the start-up steps: output folder, menus, main window, about box.
  explicit AppDelegate(QObject* parent = nullptr);
  ~AppDelegate() override;

  BriskPDFMainWindow* mainWindow() const { return m_mainWindow.get(); }
  QAction* menuAbout() const { return m_menuAbout; }
  QAction* menuUpdate() const { return m_menuUpdate; }
  QAction* menuHelp() const { return m_menuHelp; }
  QAction* menuVideoTutorial() const { return m_menuVideoTutorial; }
  QAction* menuVisitWebsite() const { return m_menuVisitWebsite; }
  QAction* menuContact() const { return m_menuContact; }
  QAction* menuProductPage() const { return m_menuProductPage; }

  // Shows the main window, makes it active and centres it on its screen.
  void applicationDidFinishLaunching();

 public slots:
  void clickMenuAbout();
  void clickMenuHelp();
  void clickMenuVideoTutorial();
  void clickMenuVisitWebsite();
  void clickMenuContact();
  void clickMenuProductPage();

 private:
  void awakeFromNib();
  void setUpMenus();
  void setUpAboutWindow();

  std::unique_ptr<BriskPDFMainWindow> m_mainWindow;
  QAction* m_menuAbout = nullptr;
  QAction* m_menuUpdate = nullptr;
  QAction* m_menuHelp = nullptr;
  QAction* m_menuVideoTutorial = nullptr;
  QAction* m_menuVisitWebsite = nullptr;
  QAction* m_menuContact = nullptr;
  QAction* m_menuProductPage = nullptr;
  QDialog* m_aboutWnd = nullptr;
  QLabel* m_aboutTitle = nullptr;
};
