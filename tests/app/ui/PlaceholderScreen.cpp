/*
 * Shows a tool's title and icon above a fixed message, and counts the initView() and releaseView()
 * calls it receives. The constructor builds the child widgets once; initView() then fills in the
 * title and icon, taking them from the converter table when a converter type is set and from the
 * constructor's keys otherwise. Positions are worked out again after each change of content or
 * size.
 */
#include "app/ui/PlaceholderScreen.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "app/AppHelperQt.h"
#include "app/widgets/StateImageButton.h"

namespace {
struct ConverterKind {
  int type;
  const char* titleKey;
  const char* image;
};
const ConverterKind kConverterKinds[] = {{1, "IDS_TOWORD", "word"},       {2, "IDS_TOPPT", "ppt"},
                                         {3, "IDS_TOEXCEL", "excel"},     {6, "IDS_TOEPUB", "epub"},
                                         {8, "IDS_TOIMAGES", "image"},    {11, "IDS_TOPAGES", "pages"},
                                         {12, "IDS_TONUMBERS", "numbers"}, {13, "IDS_TOKEYNOTE", "keynote"}};
const QColor kTextGrey(55, 55, 55);
}  // namespace

// The types have gaps (3 is followed by 6), so the table is searched by type, not indexed; an
// unlisted type such as 4 gives a null string.
QString ConverterTitleKey(int type) {
  for (const auto& k : kConverterKinds)
    if (k.type == type) return k.titleKey;
  return QString();
}

QString ConverterImageName(int type) {
  for (const auto& k : kConverterKinds)
    if (k.type == type) return k.image;
  return QString();
}

CPlaceholderScreen::CPlaceholderScreen(const QString& titleKey, const QString& imageName, QSize size, QWidget* parent)
    : CToolScreen(parent), m_titleKey(titleKey), m_imageName(imageName) {
  // A hidden widget gets its resize event only once it is shown, so layOut() does not run here
  // before the children exist.
  resize(size);
  m_btnBack = new BriskPDFButton(this);
  m_btnBack->resize(23, 23);
  m_btnBack->setNormalImage(NamedImage("back-normal"));
  m_btnBack->setMouseOnImage(NamedImage("back-hover"));
  m_btnBack->setMouseDownImage(NamedImage("back-hover"));
  m_btnBack->setDisableImage(NamedImage("back-disable"));
  m_btnBack->setToolTip(LoadQString("IDS_TOOLTIP_GOBACKHOME"));
  connect(m_btnBack, &QAbstractButton::clicked, this, &CToolScreen::goBackHome);

  m_lbTitle = new QLabel(this);
  m_lbTitle->setFont(SystemFont(20, true));
  m_lbTitle->setStyleSheet("color: rgb(55,55,55);");
  m_lbIcon = new QLabel(this);
  m_lbMessage = new QLabel(this);
  m_lbMessage->setFont(SystemFont(15));
  m_lbMessage->setStyleSheet("color: rgb(55,55,55);");
  m_lbMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_lbMessage->setWordWrap(true);
  m_lbMessage->setText(LoadQString("IDS_SCREEN_NOT_BUILT"));
  layOut();
}

QString CPlaceholderScreen::titleText() const { return m_lbTitle->text(); }

void CPlaceholderScreen::initView() {
  ++m_initCount;
  QString key = m_titleKey;
  QString image = m_imageName;
  if (m_converterType != 0) {
    key = ConverterTitleKey(m_converterType);
    image = ConverterImageName(m_converterType);
  }
  m_lbTitle->setText(LoadQString(key));
  QImage icon = NamedImage(image);
  if (!icon.isNull()) {
    // The tile icons are white; show them on a plate of the page's text grey.
    QImage plate(icon.size() + QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing it keeps the corners outside the rounded plate
    // transparent.
    plate.fill(Qt::transparent);
    QPainter p(&plate);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(160, 160, 160));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(plate.rect()), 10, 10);
    // The plate is 24 larger than the icon each way, so an offset of 12 centres it: a 48 x 48 icon
    // sits on a 72 x 72 plate.
    p.drawImage(12, 12, icon);
    p.end();
    m_lbIcon->setPixmap(QPixmap::fromImage(plate));
  } else {
    m_lbIcon->clear();
  }
  layOut();
}

void CPlaceholderScreen::releaseView() { ++m_releaseCount; }

// Only stores the type: the title and icon follow at the next initView(), so set it before that
// call.
void CPlaceholderScreen::setConverterType(int type) { m_converterType = type; }

void CPlaceholderScreen::layOut() {
  m_btnBack->move(20, 20);
  m_lbTitle->adjustSize();
  m_lbTitle->move(56, 19);
  m_lbIcon->adjustSize();
  // Centred across, with its bottom edge 20 above the middle, where the message starts: at height
  // 600 a label 72 high has its top at 208 and ends at 280.
  m_lbIcon->move((width() - m_lbIcon->width()) / 2, height() / 2 - m_lbIcon->height() - 20);
  m_lbMessage->setGeometry(40, height() / 2, width() - 80, 60);
}

void CPlaceholderScreen::resizeEvent(QResizeEvent*) { layOut(); }

void CPlaceholderScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(0, 62, width(), 1), QColor(188, 188, 188));
}
