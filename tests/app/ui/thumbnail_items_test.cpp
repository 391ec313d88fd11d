// The thumbnail item views: their buttons per kind, hover showing the buttons, the show-buttons
// flag, the notifications a click posts, the selection frame; and in the three thumbnail screens,
// hovering an item and clicking its buttons deletes or turns that item only, a click selects and
// frames it, and Delete removes the selected one.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/NotificationCenter.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"
#include "app/widgets/ThumbnailItemViews.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

void Enter(QWidget* w) {
  QEnterEvent enter(QPointF(60, 80), QPointF(60, 80), QPointF(60, 80));
  QCoreApplication::sendEvent(w, &enter);
}
void Leave(QWidget* w) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(w, &leave);
}
bool IsBlue(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 255; }

struct KindCase {
  EThumbnailItemKind kind;
  const char* deleteName;
  const char* leftName;  // null: no turn buttons
  const char* rightName;
};
const KindCase kKinds[] = {
    {EThumbnailItemKind::Image, "DeleteImageItem", "RotateLeftImageItem", "RotateRightImageItem"},
    {EThumbnailItemKind::PdfPage, "DeletePDFPageItem", "RotateLeftPDFPageItem", "RotateRightPDFPageItem"},
    {EThumbnailItemKind::PdfFile, "DeletePDFItem", nullptr, nullptr},
};

TEST(ThumbnailItemView, ButtonsPerKindShowOnHoverAndClicksPostTheViewItself) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.deleteName);
    QWidget host;
    host.resize(200, 200);
    BriskCollectionItemView* view = BriskCollectionItemView::Create(c.kind, &host);
    // Hidden at first.
    EXPECT_TRUE(view->showButton());
    EXPECT_TRUE(view->deleteButton()->isHidden());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Leave(view);  // wherever the pointer was when the window showed
    EXPECT_EQ(view->size(), QSize(130, 150));
    ASSERT_NE(view->deleteButton(), nullptr);
    EXPECT_EQ(view->deleteButton()->geometry(), QRect(106, 3, 20, 21));
    EXPECT_EQ(view->rotateLeftButton() != nullptr, c.leftName != nullptr);
    EXPECT_EQ(view->rotateRightButton() != nullptr, c.rightName != nullptr);
    if (c.leftName) {
      EXPECT_EQ(view->rotateLeftButton()->geometry(), QRect(66, 3, 20, 21));
      EXPECT_EQ(view->rotateRightButton()->geometry(), QRect(86, 3, 20, 21));
    }
    // Shown while the pointer is over the view; hidden when it leaves.
    EXPECT_FALSE(view->buttonsShown());
    Enter(view);
    EXPECT_TRUE(view->deleteButton()->isVisible());
    if (c.leftName) {
      EXPECT_TRUE(view->rotateLeftButton()->isVisible() && view->rotateRightButton()->isVisible());
    }
    Leave(view);
    EXPECT_FALSE(view->buttonsShown());
    if (c.leftName) {
      EXPECT_FALSE(view->rotateLeftButton()->isVisible());
    }

    // Each click posts exactly one notification: its name, the view as sender and as the value.
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    Enter(view);
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), c.deleteName);
    EXPECT_EQ(posted[0][1].value<QObject*>(), view);
    EXPECT_EQ(posted[0][2].toMap().value("DeleteItem").value<QObject*>(), view);
    if (c.leftName) {
      QTest::mouseClick(view->rotateLeftButton(), Qt::LeftButton, {}, QPoint(10, 10));
      QTest::mouseClick(view->rotateRightButton(), Qt::LeftButton, {}, QPoint(10, 10));
      ASSERT_EQ(posted.count(), 3);
      EXPECT_EQ(posted[1][0].toString(), c.leftName);
      EXPECT_EQ(posted[1][2].toMap().value("RotateItem").value<QObject*>(), view);
      EXPECT_EQ(posted[2][0].toString(), c.rightName);
      EXPECT_EQ(posted[2][2].toMap().value("RotateItem").value<QObject*>(), view);
    } else {
      // The combine item never posts a turn.
      view->clickBtnRotateLeft();
      view->clickBtnRotateRight();
      EXPECT_EQ(posted.count(), 1);
    }
  }
}

TEST(ThumbnailItemView, TheShowButtonsFlagAndTheSelectionFrame) {
  QWidget host;
  host.resize(200, 200);
  auto* view = new BriskCollectionItemView(&host);
  QImage thumb(122, 122, QImage::Format_RGB32);
  thumb.fill(QColor(200, 200, 200));
  view->setImage(thumb);
  view->setCaption("photo.png");
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  // Off: hovering shows nothing. On again while the pointer is inside: still nothing until it
  // leaves and comes back.
  view->setShowButton(false);
  Enter(view);
  EXPECT_FALSE(view->buttonsShown());
  view->setShowButton(true);
  EXPECT_FALSE(view->buttonsShown());
  Leave(view);
  Enter(view);
  EXPECT_TRUE(view->buttonsShown());
  // Off hides shown buttons at once; setButtonHidden hides and shows them now.
  view->setShowButton(false);
  EXPECT_FALSE(view->buttonsShown());
  view->setButtonHidden(false);
  EXPECT_TRUE(view->buttonsShown());
  view->setButtonHidden(true);
  EXPECT_FALSE(view->buttonsShown());

  // Selected: a 2-pixel pure blue frame around (3, 3, 124, 144) over the thumbnail.
  view->setIsSelected(true);
  EXPECT_TRUE(view->isSelected());
  QImage shot = view->grab().toImage();
  for (QPoint p : {QPoint(2, 75), QPoint(3, 75), QPoint(126, 75), QPoint(127, 75), QPoint(65, 2), QPoint(65, 3),
                   QPoint(65, 146), QPoint(65, 147)})
    EXPECT_TRUE(IsBlue(shot.pixel(p))) << p.x() << ", " << p.y();
  EXPECT_FALSE(IsBlue(shot.pixel(5, 75)));
  EXPECT_EQ(shot.pixel(65, 60), QColor(200, 200, 200).rgb());  // the thumbnail inside
  view->setIsSelected(false);
  shot = view->grab().toImage();
  EXPECT_FALSE(IsBlue(shot.pixel(3, 75)));
  EXPECT_FALSE(IsBlue(shot.pixel(65, 3)));
}

class ThumbnailItems : public ToolScreenFixture {
 protected:
  static bool WaitLoaded(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60000);
  }
  QString Png(const std::string& name, int w, int h, int grey) {
    CRgbImage img;
    img.m_nWidth = w;
    img.m_nHeight = h;
    img.m_vecPixels.assign(static_cast<size_t>(w) * h * 3, static_cast<unsigned char>(grey));
    // A dark top row, so that a quarter turn changes the thumbnail.
    for (int x = 0; x < w; ++x) img.m_vecPixels[static_cast<size_t>(x) * 3] = 0;
    const fs::path p = dir / name;
    EXPECT_TRUE(WriteImageFile(p.string(), img, kImagePng, 100));
    return QString::fromStdString(p.string());
  }
  static QStringList Names(ThumbnailToolView* screen) {
    QStringList names;
    for (int i = 0; i < screen->itemCount(); ++i) names << screen->itemAt(i).name;
    return names;
  }
  // Moves the pointer onto the item's view, as the window system reports it.
  static BriskCollectionItemView* Hover(ThumbnailToolView* screen, int position) {
    BriskCollectionItemView* view = screen->itemView(position);
    if (!view) return nullptr;
    QTest::mouseMove(view, QPoint(60, 80));
    return view;
  }
  static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10)); }
};

TEST_F(ThumbnailItems, HoverButtonsTurnAndDeleteTheirOwnImageOnly) {
  auto* screen = Open<ImageToPDFView>(&MainWndView::clickFromImage, MainWndView::kImageToPDF);
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Png("a.png", 40, 30, 90), Png("b.png", 30, 40, 150), Png("c.png", 20, 20, 210)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  CloseAlerts();
  ASSERT_EQ(screen->itemCount(), 3);
  ASSERT_EQ(screen->grid()->count(), 3);
  const QImage before = screen->itemAt(1).image;

  // Each item's view shows that item and only that item's view shows its buttons under the pointer.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(screen->itemView(i), nullptr);
    EXPECT_EQ(screen->itemView(i)->caption(), screen->itemAt(i).name);
    EXPECT_EQ(screen->positionOfView(screen->itemView(i)), i);
  }
  BriskCollectionItemView* view = Hover(screen, 1);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->buttonsShown());
  EXPECT_FALSE(screen->itemView(0)->buttonsShown());
  EXPECT_FALSE(screen->itemView(2)->buttonsShown());

  // Turn left: that item's rotation gains 90 and its thumbnail turns; the others stay.
  Click(view->rotateLeftButton());
  EXPECT_EQ(screen->itemAt(1).rotation, 90);
  EXPECT_NE(screen->itemAt(1).image, before);
  EXPECT_EQ(screen->itemAt(1).image, before.transformed(QTransform().rotate(-90)));
  EXPECT_EQ(view->image(), screen->itemAt(1).image);
  EXPECT_EQ(screen->itemAt(0).rotation, 0);
  EXPECT_EQ(screen->itemAt(2).rotation, 0);
  // Turn right twice: 90 + 270 + 270 = 270.
  Click(view->rotateRightButton());
  EXPECT_EQ(screen->itemAt(1).rotation, 0);
  EXPECT_EQ(screen->itemAt(1).image, before);
  Click(view->rotateRightButton());
  EXPECT_EQ(screen->itemAt(1).rotation, 270);

  // Delete: that item goes once the click is over; the others keep their order.
  Click(view->deleteButton());
  EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->itemCount() == 2; }, 5000));
  EXPECT_EQ(Names(screen), (QStringList{"a.png", "c.png"}));
  EXPECT_EQ(screen->grid()->count(), 2);
  EXPECT_EQ(screen->itemView(1)->caption(), "c.png");

  // A notification carrying a view that is not one of this grid's changes nothing.
  BriskCollectionItemView stranger;
  stranger.clickBtnDelete();
  stranger.clickBtnRotateLeft();
  QApplication::processEvents();
  EXPECT_EQ(screen->itemCount(), 2);
  EXPECT_EQ(screen->itemAt(0).rotation, 0);
}

TEST_F(ThumbnailItems, RearrangeTurnsAndDeletesThePageUnderThePointer) {
  auto* screen = Open<RearrangePDFView>(&MainWndView::clickRearrangePDF, MainWndView::kRearrange);
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Pdf("pages.pdf", 3)}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(Names(screen), (QStringList{"1", "2", "3"}));
  BriskCollectionItemView* view = Hover(screen, 1);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(qobject_cast<RearrangePDFCollectionItemView*>(view), nullptr);
  // Left: a quarter turn counter-clockwise, stored as 270 clockwise; right brings it back.
  Click(view->rotateLeftButton());
  EXPECT_EQ(screen->itemAt(1).rotation, 270);
  EXPECT_EQ(screen->itemAt(0).rotation, 0);
  Click(view->rotateRightButton());
  Click(view->rotateRightButton());
  EXPECT_EQ(screen->itemAt(1).rotation, 90);
  Click(view->deleteButton());
  EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->itemCount() == 2; }, 5000));
  EXPECT_EQ(Names(screen), (QStringList{"1", "3"}));
}

TEST_F(ThumbnailItems, CombineSelectsWithAClickFramesTheItemAndDeletesWithItsButtonOrKey) {
  auto* screen = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Pdf("a.pdf"), Pdf("b.pdf"), Pdf("c.pdf"), Pdf("d.pdf")}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), 4);
  BriskCollectionItemView* first = screen->itemView(0);
  ASSERT_NE(qobject_cast<BriskPDFCollectionItemView*>(first), nullptr);
  EXPECT_EQ(first->rotateLeftButton(), nullptr);

  // A click on the thumbnail (not on a button) selects that item, and its view draws the frame.
  QListWidget* grid = screen->grid();
  QTest::mouseClick(screen->itemView(2), Qt::LeftButton, {}, QPoint(60, 80));
  ASSERT_EQ(grid->selectedItems().size(), 1);
  EXPECT_EQ(grid->row(grid->selectedItems().first()), 2);
  EXPECT_TRUE(screen->itemView(2)->isSelected());
  EXPECT_TRUE(IsBlue(screen->itemView(2)->grab().toImage().pixel(3, 75)));
  // One item at a time: clicking another moves the selection and the frame.
  QTest::mouseClick(screen->itemView(1), Qt::LeftButton, {}, QPoint(60, 80));
  EXPECT_TRUE(screen->itemView(1)->isSelected());
  EXPECT_FALSE(screen->itemView(2)->isSelected());
  EXPECT_FALSE(IsBlue(screen->itemView(2)->grab().toImage().pixel(3, 75)));

  // Delete removes the selected item; nothing selected, it removes nothing.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->itemCount() == 3; }, 5000));
  EXPECT_EQ(Names(screen), (QStringList{"a.pdf", "c.pdf", "d.pdf"}));
  EXPECT_TRUE(grid->selectedItems().isEmpty());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen->itemView(i)->isSelected());
  QTest::keyClick(grid, Qt::Key_Delete);
  QApplication::processEvents();
  EXPECT_EQ(screen->itemCount(), 3);

  // The hover delete button of the last item; deleting every item brings back the empty list.
  BriskCollectionItemView* last = Hover(screen, 2);
  ASSERT_NE(last, nullptr);
  Click(last->deleteButton());
  EXPECT_TRUE(QTest::qWaitFor([screen] { return screen->itemCount() == 2; }, 5000));
  EXPECT_EQ(Names(screen), (QStringList{"a.pdf", "c.pdf"}));
  for (int n = 2; n > 0; --n) {
    Click(Hover(screen, 0)->deleteButton());
    EXPECT_TRUE(QTest::qWaitFor([screen, n] { return screen->itemCount() == n - 1; }, 5000));
  }
  EXPECT_TRUE(screen->chooseFileButton()->isVisible());
  EXPECT_EQ(grid->count(), 0);
}

}  // namespace
