/*
 * Keeps one view current, the home page or a tool screen, and fits the window to it. A signal from
 * the home page reaches a click slot, which hands a row of numbers to openScreen; the screen's
 * goBackHome signal leads to gobackHome, which reverses the change. Navigation, placing, painting
 * and the prompt's outcome all depend on m_currentView, which is switched before the window is
 * resized because resizeEvent places whatever view is current. The password prompt works on the
 * record last given to showInputPasswordView and reports to the current view if that view
 * implements the matching interface.
 */
#include "app/MainWndView.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "Common/TextHelper.h"
#include "app/AppHelperQt.h"
#include "app/HomepageView.h"
#include "app/NotificationCenter.h"
#include "app/PDFConverter/PDFConverterView.h"
#include "app/PromotionController.h"
#include "shell/Settings.h"
#include "app/ToolScreen.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/CompressPDFView.h"
#include "app/tools/EncryptPDFView.h"
#include "app/tools/PDFPageNumberView.h"
#include "app/tools/PDFWatermarkView.h"
#include "app/tools/RotatePDFView.h"
#include "app/tools/ThumbnailToolViews.h"
#include "reader/MuInterface.h"

namespace {

constexpr int kContentHeight = 650;
// Height left free below the home page or screen; placeCurrentScreen subtracts it from the view's
// height.
constexpr int kStripHeight = 15;
// Settings key written by the notice's check box. A missing key counts as true, so the notice is
// shown until the user opts out.
const char kShowEncryptedTips[] = "Show Encrypted Tips";
const char kCloseInputPasswordWindow[] = "CloseInputPasswordWindow";

}  // namespace

MainWndView::MainWndView(QWidget* parent) : QWidget(parent) {
  resize(1140, kContentHeight);
  m_homepageView = new HomepageView(this);
  // setScreen also parents, hides and connects the screen, so each one is ready for openScreen
  // without further wiring.
  setScreen(kConverter, new PDFConverterView);
  setScreen(kRotate, new RotatePDFView);
  setScreen(kEncrypt, new EncryptPDFView);
  setScreen(kPageNumber, new PDFPageNumberView);
  setScreen(kWatermark, new PDFWatermarkView);
  setScreen(kCompress, new CompressPDFView);
  setScreen(kSplit, new SplitPDFView);
  setScreen(kUnlock, new UnlockPDFView);
  setScreen(kExtractImages, new ExtractImagesView);
  setScreen(kImageConverter, new ImageConverterView);
  setScreen(kCombine, new CombinePDFView);
  setScreen(kImageToPDF, new ImageToPDFView);
  setScreen(kRearrange, new RearrangePDFView);
  // The prompt tests passwords with the reader.
  m_checkPassword = &CMuInterface::CheckPassword;
  // The promotion's configuration request (nothing without a configured address).
  m_promotion = new PromotionController(this);
  m_promotion->start();
  connect(m_homepageView, &HomepageView::clickToWord, this, &MainWndView::clickToWord);
  connect(m_homepageView, &HomepageView::clickToExcel, this, &MainWndView::clickToExcel);
  connect(m_homepageView, &HomepageView::clickToPpt, this, &MainWndView::clickToPpt);
  connect(m_homepageView, &HomepageView::clickToImage, this, &MainWndView::clickToImage);
  connect(m_homepageView, &HomepageView::clickToPages, this, &MainWndView::clickToPages);
  connect(m_homepageView, &HomepageView::clickToNumbers, this, &MainWndView::clickToNumbers);
  connect(m_homepageView, &HomepageView::clickToKeynote, this, &MainWndView::clickToKeynote);
  connect(m_homepageView, &HomepageView::clickToEpub, this, &MainWndView::clickToEpub);
  connect(m_homepageView, &HomepageView::clickExtractImages, this, &MainWndView::clickExtractImages);
  connect(m_homepageView, &HomepageView::clickRearrangePDF, this, &MainWndView::clickRearrangePDF);
  connect(m_homepageView, &HomepageView::clickImageConverter, this, &MainWndView::clickImageConverter);
  connect(m_homepageView, &HomepageView::clickFromImage, this, &MainWndView::clickFromImage);
  connect(m_homepageView, &HomepageView::clickEncrypt, this, &MainWndView::clickEncrypt);
  connect(m_homepageView, &HomepageView::clickCombine, this, &MainWndView::clickCombine);
  connect(m_homepageView, &HomepageView::clickWatermark, this, &MainWndView::clickWatermark);
  connect(m_homepageView, &HomepageView::clickPageNumber, this, &MainWndView::clickPageNumber);
  connect(m_homepageView, &HomepageView::clickUnlock, this, &MainWndView::clickUnlock);
  connect(m_homepageView, &HomepageView::clickSplit, this, &MainWndView::clickSplit);
  connect(m_homepageView, &HomepageView::clickRotate, this, &MainWndView::clickRotate);
  connect(m_homepageView, &HomepageView::clickCompress, this, &MainWndView::clickCompress);

  // Main view set-up: the home page is current; the prompt's texts and layout; the observer that
  // ends the prompt for an unreadable file.
  m_currentView = m_homepageView;
  // The prompt must exist before the observer below is registered, because the handler hides it.
  setUpPasswordPanel();
  NotificationCenter::defaultCenter().observe(kCloseInputPasswordWindow, this,
                                              [this](QObject*, const QVariantMap&) { handleCloseInputPasswordWindow(); });
  m_homepageView->move(0, 0);
  m_homepageView->show();
  applyWindowGeometry(QSize(1140, kContentHeight), false);
}

// The screens are deleted with this view because setScreen makes it their parent.
MainWndView::~MainWndView() = default;

// Without a parent this is the view itself, a case applyWindowGeometry handles apart because there
// is then no surrounding window to size.
QWidget* MainWndView::mainWindow() { return window(); }

// Takes ownership of the screen unless it returns early. A null screen empties the slot, and
// openScreen then ignores clicks for that tool.
void MainWndView::setScreen(Screen which, CToolScreen* screen) {
  CToolScreen* old = m_screens[which];
  // Installing the same screen again must stop here, or the delete below would destroy the object
  // just stored.
  if (old == screen) return;
  // The shown screen is not replaced, since m_currentView would be left dangling. The new screen
  // is then not adopted and stays with the caller.
  if (old && old == m_currentView) return;
  m_screens[which] = screen;
  delete old;
  if (!screen) return;
  screen->setParent(this);
  screen->hide();
  connect(screen, &CToolScreen::goBackHome, this, &MainWndView::gobackHome);
}

// ---- Navigation -------------------------------------------------------------------------------------

void MainWndView::clickToWord() { openScreen({kConverter, 1, 635, 1140, true}); }
// Each row gives the screen, converter type, screen height, window width and resizability. The
// converter slots share one screen and differ only in the type passed to it.
void MainWndView::clickToPpt() { openScreen({kConverter, 2, 635, 1140, true}); }
void MainWndView::clickToExcel() { openScreen({kConverter, 3, 635, 1140, true}); }
void MainWndView::clickToEpub() { openScreen({kConverter, 6, 635, 1140, true}); }
void MainWndView::clickToImage() { openScreen({kConverter, 8, 635, 1140, true}); }
void MainWndView::clickToPages() { openScreen({kConverter, 11, 635, 1140, true}); }
void MainWndView::clickToNumbers() { openScreen({kConverter, 12, 635, 1140, true}); }
void MainWndView::clickToKeynote() { openScreen({kConverter, 13, 635, 1140, true}); }
// A height of 607 instead of 635 leaves 650 - 15 - 607 = 28 pixels free above the screen, where
// the converter has none.
void MainWndView::clickRearrangePDF() { openScreen({kRearrange, 0, 607, 1140, true}); }
void MainWndView::clickFromImage() { openScreen({kImageToPDF, 0, 607, 1140, true}); }
void MainWndView::clickCombine() { openScreen({kCombine, 0, 607, 1140, true}); }
// Fixed tools pass a height of 0, which makes placeCurrentScreen keep the screen's own size and
// only move it.
void MainWndView::clickExtractImages() { openScreen({kExtractImages, 0, 0, 888, false}); }
void MainWndView::clickImageConverter() { openScreen({kImageConverter, 0, 0, 888, false}); }
void MainWndView::clickEncrypt() { openScreen({kEncrypt, 0, 0, 888, false}); }
void MainWndView::clickWatermark() { openScreen({kWatermark, 0, 0, 888, false}); }
void MainWndView::clickPageNumber() { openScreen({kPageNumber, 0, 0, 888, false}); }
void MainWndView::clickUnlock() { openScreen({kUnlock, 0, 0, 888, false}); }
void MainWndView::clickSplit() { openScreen({kSplit, 0, 0, 888, false}); }
void MainWndView::clickRotate() { openScreen({kRotate, 0, 0, 888, false}); }
void MainWndView::clickCompress() { openScreen({kCompress, 0, 0, 888, false}); }

void MainWndView::openScreen(const NavRow& row) {
  CToolScreen* screen = m_screens[row.screen];
  // Tool screens are reached from the home page only; there is no switch from one tool to another.
  if (!screen || m_currentView != m_homepageView) return;
  // The type is set before initView so that the screen already has it when it initialises. Type 0
  // means the row has none to pass.
  if (row.converterType != 0) screen->setConverterType(row.converterType);
  screen->initView();
  // The frame height and the current view must be in place before applyWindowGeometry, whose
  // resize can run placeCurrentScreen through resizeEvent.
  m_currentFrameHeight = row.resizable ? row.frameHeight : 0;
  m_currentView = screen;
  m_homepageView->hide();
  // applyWindowGeometry reads this minimum for resizable screens, so it is raised first. Fixed
  // screens leave it unchanged because their limits come from the content size.
  if (row.resizable) m_minimumSize = QSize(1140, kContentHeight);
  applyWindowGeometry(QSize(row.windowWidth, kContentHeight), row.resizable);
  // Called directly as well, because going from home to a 1140 x 650 screen may not change the
  // view's size and then brings no resize event.
  placeCurrentScreen();
  screen->show();
  screen->raise();
  update();
}

void MainWndView::gobackHome() {
  // Also guards the cast below: any current view other than the home page was put there by
  // openScreen and is a CToolScreen.
  if (m_currentView == m_homepageView) return;
  auto* screen = static_cast<CToolScreen*>(m_currentView);
  // The screen is released but not deleted; it stays in its slot, and the next openScreen calls
  // initView on it again.
  screen->releaseView();
  m_homepageView->show();
  screen->hide();
  m_currentView = m_homepageView;
  m_currentFrameHeight = 0;
  m_minimumSize = QSize(888, kContentHeight);
  // The home page is already current here, so a resize event caused by this call places the home
  // page and not the screen just left.
  applyWindowGeometry(QSize(1140, kContentHeight), false);
  m_homepageView->move(0, 0);
  update();
}

void MainWndView::placeCurrentScreen() {
  // A resize event can arrive before the constructor has chosen a current view.
  if (!m_currentView) return;
  if (m_currentView == m_homepageView) {
    // The home page keeps its own size and rests on the strip, so a taller view puts the extra
    // space above it.
    m_homepageView->move(0, height() - kStripHeight - m_homepageView->height());
    return;
  }
  if (m_currentFrameHeight > 0) {
    // A resizable screen keeps its gap above (650 - 15 - its height) and the strip below.
    const int top = kContentHeight - kStripHeight - m_currentFrameHeight;
    // At a view height of 650 a 607-pixel screen gets top 28 and height 650 - 15 - 28 = 607; at
    // 800 the top stays 28 and the height grows to 757. The max keeps the height from going
    // negative in a very low view.
    m_currentView->setGeometry(0, top, width(), std::max(0, height() - kStripHeight - top));
  } else {
    m_currentView->move(0, height() - kStripHeight - m_currentView->height());
  }
}

// Sizes the top-level window so that this view gets the content size, then sets the limits of
// both. The arguments are stored so that refreshWindowGeometry can repeat the call later.
void MainWndView::applyWindowGeometry(QSize content, bool resizable) {
  m_bResizable = resizable;
  m_targetSize = content;
  // The window is sized first and its limits set after: limits set on the content before the
  // window changes size would hold the content at the old size (a blank band around a narrower
  // screen, or a window that no longer follows its screen).
  setMinimumSize(0, 0);
  // Limits from the previous screen are lifted first; a fixed 888-pixel view could not otherwise
  // grow back to 1140.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QWidget* win = mainWindow();
  if (win == this) {
    resize(content);
  } else if (win->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    // A maximised or full-screen window keeps its state and size: it is not made fixed.
    win->setMinimumSize(0, 0);
    win->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    win->setMinimumSize(0, 0);
    win->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Pending layout changes are applied now, so that the two sizes subtracted below belong to the
    // same state.
    if (win->layout()) win->layout()->activate();
    // The window holds this view below its menu bar: what it adds around the view is kept.
    const QSize chrome = (win->size() - size()).expandedTo(QSize(0, 0));
    // For example, a 1140 x 680 window around a 1140 x 650 view adds 0 x 30, so content of 888 x
    // 650 gives a window of 888 x 680.
    win->resize(content + chrome);
    // Lets the view take its new size at once, before the limits are set again.
    if (win->layout()) win->layout()->activate();
    if (resizable) {
      // The minimum is a content size, so the window's own share is added to it here; the view
      // gets the bare value below.
      win->setMinimumSize(m_minimumSize + chrome);
    } else {
      // A fixed screen: the window manager cannot resize the window either.
      win->setFixedSize(content + chrome);
    }
  }
  if (resizable) {
    setMinimumSize(m_minimumSize);
  } else {
    // Equal minimum and maximum fix the view's size, even inside a maximised window that was
    // itself left free.
    setMinimumSize(content);
    setMaximumSize(content);
  }
}

void MainWndView::resizeEvent(QResizeEvent*) { placeCurrentScreen(); }

void MainWndView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // Only the converter has this one-pixel line, which runs through the strip at x = 485; in a view
  // 650 high it covers y 635 to 649.
  if (m_currentView && m_currentView == m_screens[kConverter])
    p.fillRect(QRect(485, height() - kStripHeight, 1, kStripHeight), QColor(192, 192, 192));
}

// ---- Password prompt ------------------------------------------------------------------------------------

void MainWndView::setUpPasswordPanel() {
  m_inputPasswordPanel = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_inputPasswordPanel->setWindowTitle("BriskPDF");
  m_inputPasswordPanel->setWindowModality(Qt::ApplicationModal);
  m_inputPasswordPanel->setFixedSize(300, 136);
  QPalette pal = m_inputPasswordPanel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  m_inputPasswordPanel->setPalette(pal);
  m_inputPasswordPanel->setAutoFillBackground(true);

  m_lbInputPasswordTitle = new QLabel(m_inputPasswordPanel);
  m_lbInputPasswordTitle->setFont(SystemFont(13, true));
  m_lbInputPasswordTitle->setWordWrap(true);
  m_lbInputPasswordTitle->setGeometry(20, 14, 260, 34);
  m_lbPassword = new QLabel(m_inputPasswordPanel);
  m_lbPassword->setFont(SystemFont(13));
  m_tfPassword = new QLineEdit(m_inputPasswordPanel);
  m_tfPassword->setEchoMode(QLineEdit::Password);
  m_tfPassword->setFont(SystemFont(13));
  m_btnInputPasswordOK = new QPushButton(m_inputPasswordPanel);
  m_btnInputPasswordCancel = new QPushButton(m_inputPasswordPanel);

  // Texts, then the label sized to fit at x = 20 and the field from six pixels after it to x = 260.
  m_lbInputPasswordTitle->setText(LoadQString("IDS_CONTEXTMENU_INPUT"));
  m_lbPassword->setText(LoadQString("IDS_PASSWORD"));
  m_btnInputPasswordOK->setText(LoadQString("IDS_OK"));
  m_btnInputPasswordCancel->setText(LoadQString("IDS_BTN_CANCEL"));
  // The width is measured only after the font and the translated text are set, because the field's
  // position is derived from it.
  m_lbPassword->adjustSize();
  m_lbPassword->move(20, 58);
  const int fieldX = static_cast<int>(std::trunc(m_lbPassword->width() + 26.0));
  // A label 60 pixels wide puts the field at 86 with a width of 174, ending at 260. With a
  // 230-pixel label only 4 would remain, so the width is held at 40 and the field runs past 260.
  m_tfPassword->setGeometry(fieldX, 54, std::max(40, 260 - fieldX), 24);
  m_btnInputPasswordCancel->setGeometry(96, 94, 80, 28);
  m_btnInputPasswordOK->setGeometry(180, 94, 80, 28);
  // Enter in the password field presses OK. Cancel gives up auto-default so that it does not take
  // over that role when it gets the focus.
  m_btnInputPasswordOK->setDefault(true);
  m_btnInputPasswordOK->setAutoDefault(true);
  m_btnInputPasswordCancel->setAutoDefault(false);

  connect(m_btnInputPasswordOK, &QPushButton::clicked, this, &MainWndView::clickInputPasswordOK);
  connect(m_btnInputPasswordCancel, &QPushButton::clicked, this, &MainWndView::clickInputPasswordCancel);
}

// Keeps the pointer without owning it, and closing the prompt does not clear it, so the record has
// to stay alive while the prompt or a notice about it can still use it.
void MainWndView::showInputPasswordView(IPasswordRecord* record) {
  if (!record) return;
  // The same dialog serves every file, so the text typed for the previous one is removed.
  m_tfPassword->clear();
  m_inputPasswordFileInfo = record;
  QWidget* win = mainWindow();
  const QRect frame = win->frameGeometry();
  const QSize panel = m_inputPasswordPanel->size();
  // Centred on the window's outer frame: a frame at x = 100 and 1140 wide puts the 300-pixel
  // prompt at 100 + 420 = 520.
  m_inputPasswordPanel->move(frame.x() + (frame.width() - panel.width()) / 2, frame.y() + (frame.height() - panel.height()) / 2);
  m_inputPasswordPanel->show();
  m_inputPasswordPanel->raise();
  m_inputPasswordPanel->activateWindow();
  m_tfPassword->setFocus();
}

void MainWndView::closePasswordPanel() { m_inputPasswordPanel->hide(); }

void MainWndView::clickInputPasswordCancel() { closePasswordPanel(); }

// Tests the typed password and chooses by the result: 1 or more is the page count, -4 lets the
// user try again, and anything else ends the prompt through the notification.
void MainWndView::clickInputPasswordOK() {
  IPasswordRecord* record = m_inputPasswordFileInfo;
  if (!record) return;
  const QString typed = m_tfPassword->text();
  // An empty entry never reaches the checker; the prompt stays open for another try.
  if (typed.isEmpty()) {
    m_lastNotice = ShowNotice(mainWindow(), LoadQString("IDS_INVALIDPASSWORD"));
    return;
  }
  std::wstring path;
  LocaleMbsToWString(record->filePathName(), path);
  const std::string password = QStringToString(typed);
  // Without a checker the result is -1, which takes the same path as an unreadable file.
  const int result = m_checkPassword ? m_checkPassword(path, password, std::string()) : -1;
  if (result >= 1) {
    // The record gets its password and page count before the screen is told, so the screen can
    // read both in its callback.
    record->setUserPassword(password);
    record->setPageCount(result);
    closePasswordPanel();
    if (auto* client = dynamic_cast<ICheckPasswordSucceed*>(m_currentView)) client->checkPasswordSucceed(record);
  } else if (result == -4) {
    // The prompt stays open, and the notice belongs to it and not to the main window.
    m_lastNotice = ShowNotice(m_inputPasswordPanel, LoadQString("IDS_INVALIDPASSWORD"));
  } else {
    // Reaches handleCloseInputPasswordWindow through the observer set up in the constructor.
    NotificationCenter::defaultCenter().post(kCloseInputPasswordWindow);
  }
}

void MainWndView::handleCloseInputPasswordWindow() {
  closePasswordPanel();
  IPasswordRecord* record = m_inputPasswordFileInfo;
  if (!record) return;
  QString text = LoadQString("IDS_DAMAGEDFILES");
  // The translated text marks the place of the file type with "xx".
  text.replace("xx", "PDF");
  // The path goes in as an argument, never as part of a format.
  const QString message = text + "\r\n    " + QString::fromStdString(record->filePathName());
  QMessageBox* box = ShowNotice(mainWindow(), message);
  m_lastNotice = box;
  // The notice does not block, so the user may have left the screen, or the screen may be gone, by
  // the time it closes. The file is removed only if the same screen is still current.
  QPointer<QWidget> current = m_currentView;
  connect(box, &QDialog::finished, this, [this, record, current](int) {
    if (current && current == m_currentView)
      if (auto* client = dynamic_cast<IRemoveInvalidFile*>(m_currentView)) client->removeInvalidFile(record);
  });
}

void MainWndView::showEncryptedFile() {
  ISettings& settings = AppSettings();
  if (settings.Contains(kShowEncryptedTips) && !settings.GetBool(kShowEncryptedTips, true)) return;
  auto* box = new QMessageBox(mainWindow());
  // The box frees itself on closing, and m_lastNotice, a QPointer, then becomes null.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::Information);
  box->setWindowTitle(LoadQString("IDS_NOTICE"));
  box->setText(LoadQString("IDS_NOTICE"));
  box->setInformativeText(LoadQString("IDS_ENCRYPTEDFILE"));
  box->addButton(LoadQString("IDS_OK"), QMessageBox::AcceptRole);
  auto* check = new QCheckBox(LoadQString("IDS_DONOTSHOWAGAIN"));
  box->setCheckBox(check);
  box->setWindowModality(Qt::WindowModal);
  // open() below returns at once, so the choice is saved when the box finishes. Leaving the box
  // unchecked writes nothing.
  connect(box, &QDialog::finished, box, [box](int) {
    if (box->checkBox() && box->checkBox()->isChecked()) {
      AppSettings().SetBool(kShowEncryptedTips, false);
      AppSettings().Sync();
    }
  });
  m_lastNotice = box;
  box->open();
}
