// The home page: the product's logo and name, twenty coloured tool tiles in a four-by-five grid, a
// row of four small icon buttons with the notice line, and the link to the product's web site. A
// tile asks the main view to open its tool.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <array>

class BriskPDFButton;
class BriskPDFImageButton;
class BriskPDFURLLabel;

class HomepageView : public QWidget {
  Q_OBJECT
 public:
  // One tile: field name, image, title key, frame origin, plate colour.
  struct Tile {
    const char* name;
    const char* image;
    const char* titleKey;
    int x, y;
    int red, green, blue;
  };
  static const std::array<Tile, 20>& tiles();

  explicit HomepageView(QWidget* parent = nullptr);

  // The tile of that field name ("btnToWord" ...), or null.
  BriskPDFImageButton* tile(const QString& name) const;
  BriskPDFURLLabel* websiteLabel() const { return m_tfWebsite; }
  BriskPDFButton* iconButton(int index) const { return m_iconButtons[static_cast<size_t>(index)]; }
  int copyrightStartXPos() const { return m_copyrightStartXPos; }
  QString copyright() const { return m_copyright; }
  // Re-lays the notice line for another text (its right end stays at the grid's right edge).
  void setCopyright(const QString& text);

 signals:
  // The twenty tile actions; each is connected to the main view's same-named operation.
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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void awakeFromNib();

  BriskPDFURLLabel* m_tfWebsite = nullptr;
  std::array<BriskPDFImageButton*, 20> m_tiles{};
  std::array<BriskPDFButton*, 4> m_iconButtons{};
  QFont m_titleFont;
  QFont m_copyrightFont;
  QString m_title;
  QString m_copyright;
  int m_copyrightStartXPos = 0;
  QImage m_logo;
};
