#include "app/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AppHelperQt.h"
#include "app/MainWndView.h"
#include "app/PlatformServices.h"
#include "app/widgets/StateImageButton.h"
#include "job/ConverterServices.h"
#include "shell/AppHelper.h"

#ifndef BRISKPDF_VERSION
#define BRISKPDF_VERSION "0"
#endif

namespace {
// The video-tutorial address (none: the menu item is disabled).
const char kVideoTutorialAddress[] = "";

void OpenAddress(const QString& address) {
  if (address.trimmed().isEmpty()) return;
  PlatformServices().openUrl(QUrl(address.trimmed()));
}
}  // namespace

QString HelpDocumentPath() {
  // Built into the executable: found wherever the application is installed or started from.
  const QString path = ":/help/BriskPDF-Help.md";
  return QFile::exists(path) ? path : QString();
}

bool OpenHelpDocument(QWidget* window) {
  QFile file(HelpDocumentPath());
  if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
    ShowNotice(window, LoadQString("IDS_HELP_NOT_FOUND"));
    return false;
  }
  const QString text = QString::fromUtf8(file.readAll());
  // One help window per main window, raised again by later requests.
  auto* help = window ? window->findChild<QDialog*>("HelpWindow") : nullptr;
  if (!help) {
    help = new QDialog(window, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    help->setObjectName("HelpWindow");
    help->setWindowTitle(LoadQString("IDS_MENUITEM_HELP"));
    help->setAttribute(Qt::WA_DeleteOnClose, window == nullptr);
    auto* layout = new QVBoxLayout(help);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browser = new QTextBrowser(help);
    browser->setObjectName("HelpText");
    browser->setOpenLinks(false);
    browser->document()->setDocumentMargin(16);
    browser->setMarkdown(text);
    layout->addWidget(browser);
    help->resize(720, 640);
  }
  help->show();
  help->raise();
  help->activateWindow();
  return true;
}

void SetUpApplicationLook(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette pal;
  const QColor text(55, 55, 55);
  pal.setColor(QPalette::Window, QColor(255, 255, 255));
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Base, QColor(255, 255, 255));
  pal.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
  pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  pal.setColor(QPalette::ToolTipText, text);
  pal.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Button, QColor(240, 240, 240));
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::BrightText, QColor(255, 255, 255));
  pal.setColor(QPalette::Light, QColor(255, 255, 255));
  pal.setColor(QPalette::Midlight, QColor(225, 225, 225));
  pal.setColor(QPalette::Mid, QColor(192, 192, 192));
  pal.setColor(QPalette::Dark, QColor(160, 160, 160));
  pal.setColor(QPalette::Shadow, QColor(120, 120, 120));
  pal.setColor(QPalette::Highlight, QColor(22, 105, 174));
  pal.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
  pal.setColor(QPalette::Link, QColor(0, 0, 255));
  pal.setColor(QPalette::LinkVisited, QColor(85, 26, 139));
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, QColor(160, 160, 160));
  app.setPalette(pal);
  app.setFont(SystemFont(13));
}

// ---- Main window ----------------------------------------------------------------------------------------

BriskPDFMainWindow::BriskPDFMainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("BriskPDF");
  m_mainView = new MainWndView(this);
  setCentralWidget(m_mainView);
  m_mainView->refreshWindowGeometry();
  // The content view sizes the window (fixed or resizable per screen).
  m_mainView->setAttribute(Qt::WA_StyledBackground, false);
}

// ---- Application delegate -----------------------------------------------------------------------------------

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) { awakeFromNib(); }

AppDelegate::~AppDelegate() = default;

void AppDelegate::awakeFromNib() {
  InitOutputDirectory();
  m_mainWindow = std::make_unique<BriskPDFMainWindow>();
  // Quitting never leaves the window on screen while a job winds down: the window goes at once and
  // the open screen is left, which stops its job without waiting; the screens let their jobs end
  // when they go.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!m_mainWindow) return;
    m_mainWindow->hide();
    m_mainWindow->mainView()->gobackHome();
  });
  setUpMenus();
  // The menu bar is in place: let the content view size the window again.
  m_mainWindow->mainView()->refreshWindowGeometry();
  setUpAboutWindow();
}

void AppDelegate::setUpMenus() {
  QMenuBar* bar = m_mainWindow->menuBar();
  QMenu* appMenu = bar->addMenu("BriskPDF");
  m_menuAbout = appMenu->addAction(LoadQString("IDS_ABOUTBOX"), this, &AppDelegate::clickMenuAbout);
  // Self-update is not offered: the item exists for the menu's shape but is hidden and does nothing.
  m_menuUpdate = appMenu->addAction(LoadQString("IDS_MENUITEM_UPDATE"));
  m_menuUpdate->setVisible(false);
  m_menuUpdate->setEnabled(false);
  appMenu->addSeparator();
  QAction* quit = appMenu->addAction("Quit BriskPDF", qApp, &QApplication::quit);
  quit->setShortcut(QKeySequence::Quit);

  QMenu* help = bar->addMenu("Help");
  // The help shipped with the application, opened locally.
  m_menuHelp = help->addAction(LoadQString("IDS_MENUITEM_HELP"), this, &AppDelegate::clickMenuHelp);
  m_menuHelp->setShortcut(QKeySequence::HelpContents);
  m_menuVideoTutorial = help->addAction(LoadQString("IDS_LABEL_VIDEO_TUTORIAL"), this, &AppDelegate::clickMenuVideoTutorial);
  m_menuVisitWebsite = help->addAction(LoadQString("IDS_MENUITEM_GOTO_WEBSITE"), this, &AppDelegate::clickMenuVisitWebsite);
  m_menuContact = help->addAction(LoadQString("IDS_CONTACT"), this, &AppDelegate::clickMenuContact);
  m_menuProductPage = help->addAction(LoadQString("IDS_PRODUCTPAGE"), this, &AppDelegate::clickMenuProductPage);
  // An item without an address has nothing to open: it is hidden, never left inert.
  auto offer = [](QAction* item, bool hasAddress) {
    item->setEnabled(hasAddress);
    item->setVisible(hasAddress);
  };
  offer(m_menuVideoTutorial, !QString(kVideoTutorialAddress).isEmpty());
  offer(m_menuVisitWebsite, !LoadQString("IDS_PRODUCTPAGE_URL").isEmpty());
  offer(m_menuContact, !LoadQString("IDS_CONTACT_URL").isEmpty());
  offer(m_menuProductPage, !LoadQString("IDS_PRODUCTPAGE_URl").isEmpty());
}

void AppDelegate::setUpAboutWindow() {
  m_aboutWnd = new QDialog(m_mainWindow.get(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_aboutWnd->setWindowTitle(LoadQString("IDS_ABOUTBOX"));
  auto* layout = new QVBoxLayout(m_aboutWnd);
  layout->setContentsMargins(40, 24, 40, 24);
  layout->setSpacing(10);
  auto* logo = new QLabel(m_aboutWnd);
  QImage image = NamedImage("logo");
  if (!image.isNull()) logo->setPixmap(QPixmap::fromImage(image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  logo->setAlignment(Qt::AlignHCenter);
  m_aboutTitle = new QLabel(LoadQString("IDS_ABOUTBOX"), m_aboutWnd);
  m_aboutTitle->setFont(SystemFont(16, true));
  m_aboutTitle->setAlignment(Qt::AlignHCenter);
  auto* version = new QLabel(QString("BriskPDF %1").arg(BRISKPDF_VERSION), m_aboutWnd);
  version->setAlignment(Qt::AlignHCenter);
  auto* blurb = new QLabel("Converts PDF documents into editable documents and page images,\n"
                           "and offers everyday PDF tools.",
                           m_aboutWnd);
  blurb->setAlignment(Qt::AlignHCenter);
  layout->addWidget(logo);
  layout->addWidget(m_aboutTitle);
  layout->addWidget(version);
  layout->addWidget(blurb);
}

void AppDelegate::applicationDidFinishLaunching() {
  BriskPDFMainWindow* win = m_mainWindow.get();
  win->show();
  win->raise();
  win->activateWindow();
  if (QScreen* screen = win->screen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = win->frameGeometry();
    win->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
  }
  // The window moved under a still pointer: a button it first appeared under got the pointer's
  // look and no leave event. Once the move is done, each button takes the look of where it is.
  QTimer::singleShot(0, win, [win] {
    for (StateImageButton* button : win->findChildren<StateImageButton*>()) button->syncPointerLook();
  });
}

void AppDelegate::clickMenuAbout() {
  m_aboutWnd->show();
  m_aboutWnd->raise();
  m_aboutWnd->activateWindow();
}

void AppDelegate::clickMenuHelp() { OpenHelpDocument(m_mainWindow.get()); }
void AppDelegate::clickMenuVideoTutorial() { OpenAddress(kVideoTutorialAddress); }
void AppDelegate::clickMenuVisitWebsite() { OpenAddress(LoadQString("IDS_PRODUCTPAGE_URL")); }
void AppDelegate::clickMenuContact() { OpenAddress(LoadQString("IDS_CONTACT_URL")); }
void AppDelegate::clickMenuProductPage() { OpenAddress(LoadQString("IDS_PRODUCTPAGE_URl")); }
