// A stand-in screen for the navigation tests: the tool's name and icon, a line of text, and the back
// button that returns to the home page; it counts how navigation opens and releases it.
#pragma once

#include <QString>

#include "app/ToolScreen.h"

class BriskPDFButton;
class QLabel;

class CPlaceholderScreen : public CToolScreen {
  Q_OBJECT
 public:
  // `titleKey` and `imageName` name the tool's home-page title and icon; `size` is the screen's own size.
  CPlaceholderScreen(const QString& titleKey, const QString& imageName, QSize size, QWidget* parent = nullptr);

  void initView() override;
  void releaseView() override;
  // The converter's placeholder shows the converter kind it was opened for.
  void setConverterType(int type) override;
  int converterType() const { return m_converterType; }
  int initCount() const { return m_initCount; }
  int releaseCount() const { return m_releaseCount; }
  BriskPDFButton* backButton() const { return m_btnBack; }
  QString titleText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QString m_titleKey;
  QString m_imageName;
  int m_converterType = 0;
  int m_initCount = 0;
  int m_releaseCount = 0;
  BriskPDFButton* m_btnBack = nullptr;
  QLabel* m_lbTitle = nullptr;
  QLabel* m_lbIcon = nullptr;
  QLabel* m_lbMessage = nullptr;
};

// Title key and icon name of a converter kind ("IDS_TOWORD" / "word" for 1 ...); empty for others.
QString ConverterTitleKey(int type);
QString ConverterImageName(int type);
