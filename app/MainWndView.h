// The content of the main window: the home page or one tool screen above a 15-pixel strip, the
// navigation between them with the window's size and resizability per screen, and the prompts every
// screen shares (the password prompt, the damaged-file and encrypted-file notices).
//
// Window sizes are content sizes (the menu bar comes on top). Home: 1140 x 650, fixed, minimum
// 888 x 650. Converter, rearrange, images to PDF, combine: 1140 x 650, resizable, minimum 1140 x 650.
// The other tools: 888 x 650, fixed. Going home keeps the window's top edge.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>

#include "shell/PasswordRecord.h"

class CToolScreen;
class HomepageView;
class PromotionController;
class QDialog;
class QLabel;
class QLineEdit;
#include <QMessageBox>
class QPushButton;

class MainWndView : public QWidget {
  Q_OBJECT
 public:
  enum Screen {
    kConverter,
    kEncrypt,
    kSplit,
    kUnlock,
    kRotate,
    kPageNumber,
    kWatermark,
    kCompress,
    kImageToPDF,
    kCombine,
    kImageConverter,
    kRearrange,
    kExtractImages,
    kScreenCount
  };

  explicit MainWndView(QWidget* parent = nullptr);
  ~MainWndView() override;

  HomepageView* homepageView() const { return m_homepageView; }
  QWidget* currentView() const { return m_currentView; }
  CToolScreen* screen(Screen which) const { return m_screens[which]; }
  // Installs a screen in place of the one there (the old one is deleted). Not while it is shown.
  void setScreen(Screen which, CToolScreen* screen);

  // The window's content size, resizability and minimum content size as navigation set them.
  QSize contentSize() const { return size(); }
  bool isWindowResizable() const { return m_bResizable; }
  QSize windowMinimumSize() const { return m_minimumSize; }

  // Sizes the window again for the current screen (after the window's menu bar was made).
  void refreshWindowGeometry() { applyWindowGeometry(m_targetSize, m_bResizable); }

  // The password test the prompt uses (the reader's, CMuInterface::CheckPassword, by default).
  void setPasswordChecker(CheckPasswordFunc checker) { m_checkPassword = std::move(checker); }

  // The prompt, its field and the latest notice, for the screens' tests.
  QDialog* passwordPanel() const { return m_inputPasswordPanel; }
  QLineEdit* passwordField() const { return m_tfPassword; }
  QMessageBox* lastNotice() const { return m_lastNotice; }
  IPasswordRecord* inputPasswordFileInfo() const { return m_inputPasswordFileInfo; }

  // The promotion window and its configuration fetch, started with the view.
  PromotionController* promotion() const { return m_promotion; }

  // Returns YES and shows nothing (every tool screen sends it when a job ends).
  bool showRateWnd() { return true; }

 public slots:
  void clickToWord();
  void clickToExcel();
  void clickToPpt();
  void clickToImage();
  void clickToPages();
  void clickToNumbers();
  void clickToKeynote();
  void clickToEpub();
  void clickExtractImages();
  void clickRearrangePDF();
  void clickImageConverter();
  void clickFromImage();
  void clickEncrypt();
  void clickCombine();
  void clickWatermark();
  void clickPageNumber();
  void clickUnlock();
  void clickSplit();
  void clickRotate();
  void clickCompress();
  void gobackHome();

  // Opens the password prompt for the record (application-modal, no nested event loop).
  void showInputPasswordView(IPasswordRecord* record);
  void clickInputPasswordOK();
  void clickInputPasswordCancel();
  // Shows the encrypted-file notice unless the user turned it off ("Show Encrypted Tips" NO).
  void showEncryptedFile();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct NavRow {
    Screen screen;
    int converterType;  // 0 for the tools
    int frameHeight;    // resizable screens: the screen's height; 0 for fixed screens
    int windowWidth;
    bool resizable;
  };
  void openScreen(const NavRow& row);
  void placeCurrentScreen();
  void applyWindowGeometry(QSize content, bool resizable);
  void setUpPasswordPanel();
  void handleCloseInputPasswordWindow();
  void closePasswordPanel();
  QWidget* mainWindow();

  HomepageView* m_homepageView = nullptr;
  std::array<CToolScreen*, kScreenCount> m_screens{};
  QWidget* m_currentView = nullptr;
  int m_currentFrameHeight = 0;
  bool m_bResizable = false;
  QSize m_targetSize{1140, 650};
  QSize m_minimumSize{888, 650};

  QDialog* m_inputPasswordPanel = nullptr;
  QLabel* m_lbInputPasswordTitle = nullptr;
  QLabel* m_lbPassword = nullptr;
  QLineEdit* m_tfPassword = nullptr;
  QPushButton* m_btnInputPasswordOK = nullptr;
  QPushButton* m_btnInputPasswordCancel = nullptr;
  IPasswordRecord* m_inputPasswordFileInfo = nullptr;
  CheckPasswordFunc m_checkPassword;
  QPointer<QMessageBox> m_lastNotice;
  PromotionController* m_promotion = nullptr;
};
