/*
 * Builds the home page's child widgets once, at fixed pixel positions, and paints the background,
 * logo, title and notice line behind them. A static table describes the tiles, and awakeFromNib
 * pairs it index by index with a list of signals, so that a click on a button comes out as the
 * matching signal of the page. The left end of the notice line is worked out when its text is set
 * and kept for painting, which also reads the position of an icon button.
 */
#include "app/HomepageView.h"

#include <QPainter>
#include <cmath>

#include "app/AppHelperQt.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/StateImageButton.h"

#ifndef BRISKPDF_VERSION
// Used when the build passes no version; the notice line then starts with "BriskPDF 0".
#define BRISKPDF_VERSION "0"
#endif

namespace {
const QColor kTitleGrey(55, 55, 55);
constexpr int kPageWidth = 1140;
// The right edge of the last tile column: 814 + 244 = 1058. This leaves 1140 - 1058 = 82 pixels,
// the same margin as to the left of the first column. The notice line ends here, so the value must
// follow any change to the columns.
constexpr int kGridRight = 1058;
// The product web-site address (none yet: the link is hidden).
const char kWebsiteAddress[] = "";
}  // namespace

// The row order matters: awakeFromNib takes the signal at the same index, so a row moved here must
// move in kActions too. Origins step by the tile size, 244 across (82, 326, 570, 814) and 84 down
// (136, 220, 304, 388, 472), so neighbouring tiles touch without gaps.
const std::array<HomepageView::Tile, 20>& HomepageView::tiles() {
  static const std::array<Tile, 20> kTiles = {{
      {"btnToWord", "word", "IDS_TOWORD", 82, 136, 22, 105, 174},
      {"btnToExcel", "excel", "IDS_TOEXCEL", 326, 136, 123, 184, 65},
      {"btnToPpt", "ppt", "IDS_TOPPT", 570, 136, 225, 63, 49},
      {"btnToImage", "image", "IDS_TOIMAGES", 814, 136, 253, 172, 39},
      {"btnToPages", "pages", "IDS_TOPAGES", 82, 220, 22, 87, 143},
      {"btnToNumbers", "numbers", "IDS_TONUMBERS", 326, 220, 103, 154, 57},
      {"btnToKeynote", "keynote", "IDS_TOKEYNOTE", 570, 220, 185, 56, 43},
      {"btnToEpub", "epub", "IDS_TOEPUB", 814, 220, 211, 145, 38},
      {"btnExtractImages", "extract-image", "IDS_EXTRACT_IMAGES", 82, 304, 22, 105, 174},
      {"btnRearrangePDF", "rearrange", "IDS_ARRANGEPDF_PAGE", 326, 304, 123, 184, 65},
      {"btnImageConverter", "image-converter", "IDS_IMAGE_CONVERTER", 570, 304, 225, 63, 49},
      {"btnFromImage", "image", "IDS_FROMIMAGES", 814, 304, 253, 172, 39},
      {"btnEncrypt", "lock", "IDS_LOCK", 82, 388, 252, 129, 17},
      {"btnCombine", "merger", "IDS_COMBINE", 326, 388, 169, 56, 99},
      {"btnWatermark", "watermark", "IDS_WATERMARK", 570, 388, 42, 160, 67},
      {"btnPageNumber", "pagenumber", "IDS_PAGENUMBER", 814, 388, 36, 64, 153},
      {"btnUnlock", "unlock", "IDS_UNLOCK", 82, 472, 207, 110, 23},
      {"btnSplit", "split", "IDS_SPLIT", 326, 472, 140, 47, 83},
      {"btnRotate", "rotate", "IDS_ROTATE", 570, 472, 40, 134, 60},
      {"btnCompress", "compress", "IDS_COMPRESS", 814, 472, 30, 52, 124},
  }};
  return kTiles;
}

HomepageView::HomepageView(QWidget* parent) : QWidget(parent) {
  resize(kPageWidth, 635);
  awakeFromNib();
}

void HomepageView::awakeFromNib() {
  // The link to the web site, centred on the page width.
  m_tfWebsite = new BriskPDFURLLabel(this);
  m_tfWebsite->setFont(SystemFont(16));
  m_tfWebsite->setText(LoadQString("IDS_GOTO_WEB"));
  // The label must take its final size before the move, which reads its width: a label 200 wide
  // goes to (1140 - 200) / 2 = 470.
  m_tfWebsite->adjustSize();
  m_tfWebsite->move(static_cast<int>((kPageWidth - m_tfWebsite->width()) / 2), 581);
  m_tfWebsite->setURL(kWebsiteAddress);
  // Without an address the link would do nothing: it is not shown.
  m_tfWebsite->setVisible(!QString(kWebsiteAddress).trimmed().isEmpty());

  // The tiles, in table order.
  using Signal = void (HomepageView::*)();
  // A list with fewer than twenty entries would still compile and leave null pointers at its end,
  // so a new tile needs its signal here as well.
  static const Signal kActions[20] = {
      &HomepageView::clickToWord,       &HomepageView::clickToExcel,       &HomepageView::clickToPpt,
      &HomepageView::clickToImage,      &HomepageView::clickToPages,       &HomepageView::clickToNumbers,
      &HomepageView::clickToKeynote,    &HomepageView::clickToEpub,        &HomepageView::clickExtractImages,
      &HomepageView::clickRearrangePDF, &HomepageView::clickImageConverter, &HomepageView::clickFromImage,
      &HomepageView::clickEncrypt,      &HomepageView::clickCombine,       &HomepageView::clickWatermark,
      &HomepageView::clickPageNumber,   &HomepageView::clickUnlock,        &HomepageView::clickSplit,
      &HomepageView::clickRotate,       &HomepageView::clickCompress};
  const QString fontName = SystemFont(16).family();
  for (size_t i = 0; i < tiles().size(); ++i) {
    const Tile& t = tiles()[i];
    auto* button = new BriskPDFImageButton(this);
    // The object name is what tile() searches for.
    button->setObjectName(t.name);
    button->setGeometry(t.x, t.y, 244, 84);
    button->setImage(NamedImage(t.image), LoadQString(t.titleKey), fontName, 16, false, 74, t.red, t.green, t.blue);
    button->setAccessibleName(LoadQString(t.titleKey));
    connect(button, &QAbstractButton::clicked, this, kActions[i]);
    // The page owns the button as its Qt parent; the array only refers to it.
    m_tiles[i] = button;
  }

  // The icon row; these buttons send nothing.
  const char* const kIcons[4] = {"briskpdf-icon", "facebook", "twitter", "youtube"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new BriskPDFButton(this);
    // The buttons stand side by side at x 82, 114, 146 and 178, starting at the left edge of the
    // tile grid.
    button->setGeometry(82 + 32 * i, 575, 32, 32);
    button->setImage(NamedImage(kIcons[i]));
    m_iconButtons[static_cast<size_t>(i)] = button;
  }

  // Texts.
  m_titleFont = QFont("Arial");
  // Replaces the single family set above with a list tried in order, for systems without Arial.
  m_titleFont.setFamilies({"Arial", "Liberation Sans", "Arimo"});
  // A pixel size, unlike a point size, does not vary with the screen's resolution setting, which
  // suits the fixed positions.
  m_titleFont.setPixelSize(36);
  m_titleFont.setBold(true);
  m_copyrightFont = SystemFont(13);
  m_title = "BriskPDF";
  m_logo = NamedImage("logo");
  setCopyright(QString("BriskPDF %1 \u00B7 Copyright \u00A9 the BriskPDF developers").arg(BRISKPDF_VERSION));
}

void HomepageView::setCopyright(const QString& text) {
  m_copyright = text;
  // Measured at size 13, the size of m_copyrightFont that paints the text. The two must change
  // together, or the line no longer ends at the grid's edge.
  const QSizeF size = GetSystemFontTextSize(m_copyright, false, 13, QSizeF(1000, 100));
  // With a text 300.4 wide, 1058 - 300.4 = 757.6 becomes 757: dropping the fraction moves the text
  // slightly left, not past the edge.
  m_copyrightStartXPos = static_cast<int>(std::trunc(kGridRight - size.width()));
  update();
}

BriskPDFImageButton* HomepageView::tile(const QString& name) const {
  for (auto* b : m_tiles)
    if (b && b->objectName() == name) return b;
  return nullptr;
}

void HomepageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.save();
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (!m_logo.isNull()) p.drawImage(QRectF(70, 22, 106, 106), m_logo);
  p.setFont(m_titleFont);
  p.setPen(kTitleGrey);
  // The oversized rectangle serves only to fix the top left corner, so the box does not cut the
  // text.
  p.drawText(QRectF(475, 53, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, m_title);
  p.setFont(m_copyrightFont);
  // Keeps the notice line level with the icon row; 575 is the same y that awakeFromNib gives those
  // buttons.
  const int y = m_iconButtons[2] ? m_iconButtons[2]->y() : 575;
  p.drawText(QRectF(m_copyrightStartXPos, y, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, m_copyright);
  p.restore();
}
