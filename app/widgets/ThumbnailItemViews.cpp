/*
 * Builds, paints and reports clicks for one cell of a thumbnail grid. The three view classes
 * differ only in the table of names they hand to the shared constructor, which decides both the
 * buttons built and the notifications posted. Pointer enter and leave events switch the buttons'
 * visibility, a click runs the bound member function, and that function posts the view itself so a
 * receiver can identify the item. Setters store state and ask for a repaint.
 */
#include "app/widgets/ThumbnailItemViews.h"

#include <QPainter>
#include <QVariantMap>

#include "app/AppHelperQt.h"
#include "app/NotificationCenter.h"
#include "app/widgets/StateImageButton.h"

namespace {

const CItemViewNames kImageNames{"DeleteImageItem", "RotateLeftImageItem", "RotateRightImageItem"};
const CItemViewNames kPageNames{"DeletePDFPageItem", "RotateLeftPDFPageItem", "RotateRightPDFPageItem"};
const CItemViewNames kPdfNames{"DeletePDFItem", nullptr, nullptr};

constexpr int kButtonY = 3;  // 150 - 126 - 21: the buttons' top edge
const QColor kCaptionGrey(55, 55, 55);

}  // namespace

const CItemViewNames& BriskCollectionItemView::Names(EThumbnailItemKind kind) {
  switch (kind) {
    case EThumbnailItemKind::Image: return kImageNames;
    case EThumbnailItemKind::PdfPage: return kPageNames;
    // PDF files leave the switch and share the final return, which also covers a value outside the
    // enumeration.
    case EThumbnailItemKind::PdfFile: break;
  }
  return kPdfNames;
}

BriskCollectionItemView* BriskCollectionItemView::Create(EThumbnailItemKind kind, QWidget* parent) {
  switch (kind) {
    case EThumbnailItemKind::Image: return new BriskCollectionItemView(parent);
    case EThumbnailItemKind::PdfPage: return new RearrangePDFCollectionItemView(parent);
    case EThumbnailItemKind::PdfFile: break;
  }
  return new BriskPDFCollectionItemView(parent);
}

BriskCollectionItemView::BriskCollectionItemView(QWidget* parent) : BriskCollectionItemView(kImageNames, parent) {}

// The names are copied before the body runs, since the body reads them to decide which turn
// buttons to build.
BriskCollectionItemView::BriskCollectionItemView(const CItemViewNames& names, QWidget* parent)
    : QWidget(parent), m_names(names) {
  resize(kWidth, kHeight);
  // Clicks and drags outside the buttons go on to the grid beneath, which selects and drags.
  setMouseTracking(false);
  // The buttons touch without overlapping: each is 20 wide, so they cover 66 to 86, 86 to 106 and
  // 106 to 126.
  _btnDelete = makeButton("close-thumbnail", 106, &BriskCollectionItemView::clickBtnDelete);
  if (m_names.rotateLeft) _btnRotateLeft = makeButton("rotate-left", 66, &BriskCollectionItemView::clickBtnRotateLeft);
  if (m_names.rotateRight)
    _btnRotateRight = makeButton("rotate-right", 86, &BriskCollectionItemView::clickBtnRotateRight);
  m_bShowButton = true;
}

BriskCollectionItemView::~BriskCollectionItemView() = default;

RearrangePDFCollectionItemView::RearrangePDFCollectionItemView(QWidget* parent)
    : BriskCollectionItemView(kPageNames, parent) {}

BriskPDFCollectionItemView::BriskPDFCollectionItemView(QWidget* parent) : BriskCollectionItemView(kPdfNames, parent) {}

BriskPDFButton* BriskCollectionItemView::makeButton(const char* imageName, int x,
                                                    void (BriskCollectionItemView::*action)()) {
  auto* button = new BriskPDFButton(this);
  button->setImage(NamedImage(imageName));
  button->setGeometry(x, kButtonY, 20, 21);
  // The buttons show only under the pointer; the grid keeps the keyboard focus.
  button->setFocusPolicy(Qt::NoFocus);
  // An explicit hide is needed: a child that was merely never shown would appear together with its
  // parent, and buttonsShown() reads this flag.
  button->hide();
  connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
  return button;
}

void BriskCollectionItemView::setImage(const QImage& image) {
  m_image = image;
  update();
}

void BriskCollectionItemView::setCaption(const QString& caption) {
  m_caption = caption;
  setToolTip(caption);  // the whole name where the caption is shortened
  update();
}

void BriskCollectionItemView::setIsSelected(bool selected) {
  m_bSelected = selected;
  update();
}

void BriskCollectionItemView::setShowButton(bool show) {
  m_bShowButton = show;
  if (!show) doShowButton(false);
}

void BriskCollectionItemView::doShowButton(bool show) {
  // The turn buttons are null in a view whose names lack them.
  for (BriskPDFButton* b : {_btnDelete, _btnRotateLeft, _btnRotateRight})
    if (b) b->setVisible(show);
}

void BriskCollectionItemView::setButtonHidden(bool hidden) {
  // The hover setting stays as it is, so after hiding, the next pointer entry may show the buttons
  // again.
  doShowButton(!hidden);
  update();
}

// isHidden() reflects the button's own flag, so the answer holds even while the view is off
// screen; the delete button stands for all because they are switched together.
bool BriskCollectionItemView::buttonsShown() const { return !_btnDelete->isHidden(); }

void BriskCollectionItemView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (m_bShowButton) doShowButton(true);
}

void BriskCollectionItemView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Done whatever the hover setting, so buttons shown through setButtonHidden(false) go away here
  // too.
  doShowButton(false);
}

void BriskCollectionItemView::clickBtnDelete() {
  NotificationCenter::defaultCenter().post(m_names.deleteItem, this,
                                           {{"DeleteItem", QVariant::fromValue<QObject*>(this)}});
}

void BriskCollectionItemView::clickBtnRotateLeft() {
  // The method is public and can be called on a view that has no such button and no name to post.
  if (!m_names.rotateLeft) return;
  NotificationCenter::defaultCenter().post(m_names.rotateLeft, this,
                                           {{"RotateItem", QVariant::fromValue<QObject*>(this)}});
}

void BriskCollectionItemView::clickBtnRotateRight() {
  if (!m_names.rotateRight) return;
  NotificationCenter::defaultCenter().post(m_names.rotateRight, this,
                                           {{"RotateItem", QVariant::fromValue<QObject*>(this)}});
}

void BriskCollectionItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Centred in the 122-pixel square without scaling: a 100 x 60 image lands at x = (130 - 100) / 2
  // = 15 and y = 4 + (122 - 60) / 2 = 35.
  if (!m_image.isNull())
    p.drawImage(QPoint((kWidth - m_image.width()) / 2, 4 + (kThumbSide - m_image.height()) / 2), m_image);
  p.setPen(kCaptionGrey);
  p.setFont(font());
  // Measured with the same font the painter was given, for a width of 124, which leaves 3 pixels
  // on either side.
  const QString caption = fontMetrics().elidedText(m_caption, Qt::ElideMiddle, kWidth - 6);
  p.drawText(QRect(0, kThumbSide + 6, kWidth, kHeight - kThumbSide - 6), Qt::AlignHCenter | Qt::AlignTop, caption);
  if (m_bSelected) {
    p.setPen(QPen(QColor(0, 0, 255), 2));
    p.setBrush(Qt::NoBrush);
    // Drawn last, over the picture. The 2-pixel pen straddles the rectangle's edge, so the sides
    // cover x 2 to 4 and 126 to 128, just outside a thumbnail 122 wide.
    p.drawRect(QRectF(3, 3, 124, 144));
  }
}
