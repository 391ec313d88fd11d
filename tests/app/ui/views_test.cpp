// The file table, its header and cells; the link label; the floating view and the scroller; the
// home page's layout.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "app/AppHelperQt.h"
#include "app/HomepageView.h"
#include "app/ui/AppTestSupport.h"
#include "app/widgets/BackgroundViews.h"
#include "app/widgets/FileTableView.h"
#include "app/widgets/StateImageButton.h"

namespace {

// These tests drive the widgets directly, without the main window: they send presses, drags and
// releases at chosen points, then check the signals, the computed frames or the pixels of a
// grabbed image. The table tests share a model and a table that are rebuilt for every test, and
// their fixed x positions depend on the column widths set there. Pixel checks read the grabbed
// image in widget coordinates, which match only at a device pixel ratio of 1.
class FileTableTest : public ::testing::Test {
 protected:
  // The widths put the columns at x 0-60, 60-260 and 260-380. The tests count on this: 10 and 32
  // hit the first column, 150 the second, 300 and 375 the third.
  void SetUp() override {
    model.setHorizontalHeaderLabels({"No.", "File Name", "Status"});
    addRow({"1", "a.pdf", "Waiting"});
    addRow({"2", "b.pdf", "b.docx"});
    addRow({"", "", ""});  // a row without any value
    table.setModel(&model);
    table.setColumnWidth(0, 60);
    table.setColumnWidth(1, 200);
    table.setColumnWidth(2, 120);
    table.resize(400, 200);
    table.show();
    // A fatal failure in SetUp() makes the framework skip the test body, so no test clicks on a
    // window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  }
  // The model takes ownership of the items, so nothing has to delete them.
  void addRow(const QStringList& texts) {
    QList<QStandardItem*> items;
    for (const QString& t : texts) items.append(new QStandardItem(t));
    model.appendRow(items);
  }
  // Gives the vertical middle of a row at the given x. The result is in viewport coordinates, so
  // events using it must be sent to table.viewport(), not to the table.
  QPointF at(int row, double x) const {
    return QPointF(x, table.rowViewportPosition(row) + table.rowHeight(row) / 2.0);
  }
  // Declared before the table so that it is destroyed after it; the view never outlives its model.
  QStandardItemModel model;
  BriskPDFTableView table;
};

TEST_F(FileTableTest, LockAndDestinationClicksComeBeforeTheSelection) {
  QSignalSpy lock(&table, &BriskPDFTableView::clickedLock);
  QSignalSpy dest(&table, &BriskPDFTableView::clickedDest);
  // Starts as true, so the later false also proves that the slot ran. The connection is direct, so
  // the slot samples the selection at the very moment the signal is emitted.
  bool selectedAtLock = true;
  QObject::connect(&table, &BriskPDFTableView::clickedLock,
                   [&](int row) { selectedAtLock = table.selectionModel()->isRowSelected(row, QModelIndex()); });
  QWidget* vp = table.viewport();
  // 31.9 still counts as the lock and 32, tried below, no longer does: the lock area ends just
  // before x = 32.
  apptest::Press(vp, at(1, 31.9));
  apptest::Release(vp, at(1, 31.9));
  ASSERT_EQ(lock.count(), 1);
  EXPECT_EQ(lock.at(0).at(0).toInt(), 1);
  EXPECT_FALSE(selectedAtLock);  // heard before the row was selected
  EXPECT_TRUE(table.selectionModel()->isRowSelected(1, QModelIndex()));  // and the click still selects it

  apptest::Press(vp, at(0, 32));
  apptest::Release(vp, at(0, 32));
  EXPECT_EQ(lock.count(), 1);

  apptest::Press(vp, at(0, 300));  // the state column
  apptest::Release(vp, at(0, 300));
  ASSERT_EQ(dest.count(), 1);
  // The signal carries the row that was clicked.
  EXPECT_EQ(dest.at(0).at(0).toInt(), 0);

  apptest::Press(vp, QPointF(300, 190));  // below the last row
  apptest::Release(vp, QPointF(300, 190));
  EXPECT_EQ(dest.count(), 1);

  // Without an image there is no lock to hit: x = 10 lies well inside the former lock area, yet
  // the count stays at 1.
  table.setHasImage(false);
  apptest::Press(vp, at(0, 10));
  EXPECT_EQ(lock.count(), 1);
  // Column 0 switches the destination clicks off instead of moving them: neither x = 10, inside
  // column 0, nor x = 300, the earlier destination, adds a signal.
  table.setDestinationColumn(0);
  apptest::Press(vp, at(0, 10));
  apptest::Press(vp, at(0, 300));
  EXPECT_EQ(dest.count(), 1);
}

TEST_F(FileTableTest, SeparatorsUnderRowsWithValuesOnlyAndGreySelection) {
  table.selectRow(0);
  const QImage image = table.viewport()->grab().toImage();
  // Samples the lowest pixel line of a row, at an x inside the file name column.
  auto lineAt = [&](int row) { return image.pixelColor(150, table.rowViewportPosition(row) + table.rowHeight(row) - 1); };
  EXPECT_EQ(lineAt(0), QColor(188, 188, 188));
  EXPECT_EQ(lineAt(1), QColor(188, 188, 188));
  EXPECT_EQ(lineAt(2), QColor(255, 255, 255));
  // Inside the selected row, away from the text.
  EXPECT_EQ(image.pixelColor(375, table.rowViewportPosition(0) + 2), QColor(225, 225, 225));
  // The neighbouring row stays white, so the grey belongs to the selection alone.
  EXPECT_EQ(image.pixelColor(375, table.rowViewportPosition(1) + 2), QColor(255, 255, 255));
}

TEST(FileTableHeader, FirstTitleIndentedAndHeaderIgnoresClicks) {
  const QPointF first = BriskPDFTableHeaderView::titleOrigin(QRectF(0, 0, 60, 30), "IDS_FILELIST_INDEX", true);
  const QPointF other = BriskPDFTableHeaderView::titleOrigin(QRectF(60, 0, 200, 30), "IDS_FILELIST_FILENAME", false);
  // The first title is indented by 18, while the others start at the left edge of their section:
  // 60 here.
  EXPECT_EQ(first.x(), 18);
  EXPECT_EQ(other.x(), 60);
  const double th = GetSystemFontTextSize("No.", false, 14, QSizeF(1000, 1000)).height();
  // The title is centred in the 30-high header and then raised by 4; a text 16 high would start at
  // (30 - 16) / 2 - 4 = 3.
  EXPECT_NEAR(first.y(), (30 - th) / 2 - 4, 1e-4);

  QStandardItemModel model(1, 3);
  BriskPDFTableView table;
  table.setModel(&model);
  table.setSortingEnabled(false);
  QHeaderView* header = table.horizontalHeader();
  const int width = header->sectionSize(1);
  // The press lands one pixel left of the border between sections 1 and 2, where a header normally
  // begins a resize. The drag of 41 pixels must leave the width as it was.
  apptest::Press(header, QPointF(header->sectionPosition(2) - 1, 10));
  apptest::Drag(header, QPointF(header->sectionPosition(2) + 40, 10));
  apptest::Release(header, QPointF(header->sectionPosition(2) + 40, 10));
  EXPECT_EQ(header->sectionSize(1), width);
  EXPECT_FALSE(header->sectionsClickable());
}

TEST(CycleTextFieldCell, IconAndTextFrames) {
  const QRectF interior(10, 20, 200, 33);
  // With an image, the icon is 32 square and 1 below the top, and the text moves right by 35: x =
  // 10 + 35 = 45, width = 200 - 35 = 165. Its 17-high line is centred: 20 + (33 - 17) / 2 = 28.
  // Without an image both frames take the full width from x = 10.
  EXPECT_EQ(CycleTextFieldCell::imageCellFrameForInteriorFrame(interior, true), QRectF(10, 21, 32, 32));
  EXPECT_EQ(CycleTextFieldCell::indexCellFrameForInteriorFrame(interior, true), QRectF(45, 28, 165, 17));
  EXPECT_EQ(CycleTextFieldCell::imageCellFrameForInteriorFrame(interior, false), QRectF(10, 21, 200, 32));
  EXPECT_EQ(CycleTextFieldCell::indexCellFrameForInteriorFrame(interior, false), QRectF(10, 28, 200, 17));
}

TEST(BriskPDFURLLabel, OpensItsAddressOrItsTextOnReleaseInside) {
  // Collects the addresses the label asks to open, so the test can count and compare them.
  apptest::RecordingServices services;
  BriskPDFURLLabel label("https://example.org/help");
  label.resize(200, 20);
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  apptest::Press(&label, {5, 5});
  apptest::Release(&label, {5, 5});
  ASSERT_EQ(services.opened.size(), 1u);
  // No address has been set yet, so the label's own text is opened.
  EXPECT_EQ(services.opened[0], QUrl("https://example.org/help"));

  label.setURL("https://example.org/other");
  apptest::Press(&label, {5, 5});
  // x = 250 lies beyond the 200-wide label, so the click is dropped.
  apptest::Release(&label, {250, 5});  // released outside
  EXPECT_EQ(services.opened.size(), 1u);
  apptest::Press(&label, {5, 5});
  apptest::Release(&label, {6, 6});
  ASSERT_EQ(services.opened.size(), 2u);
  EXPECT_EQ(services.opened[1], QUrl("https://example.org/other"));

  label.setURL("");  // no address: nothing to open
  apptest::Press(&label, {5, 5});
  apptest::Release(&label, {6, 6});
  EXPECT_EQ(services.opened.size(), 2u);
}

TEST(BriskPDFFloatingView, LinesOnTopBottomAndRightEdges) {
  BriskPDFFloatingView view;
  // At this size the last column is 17 and the last row 56, the coordinates used for the right and
  // bottom lines below.
  view.resize(18, 57);
  const QImage image = view.grab().toImage();
  const QColor line(188, 188, 188);
  const QColor white(255, 255, 255);
  EXPECT_EQ(image.pixelColor(5, 0), line);
  EXPECT_EQ(image.pixelColor(5, 56), line);
  EXPECT_EQ(image.pixelColor(17, 28), line);
  EXPECT_EQ(image.pixelColor(0, 28), white);
  EXPECT_EQ(image.pixelColor(8, 28), white);
}

TEST(BriskPDFScroller, SlotIsOneGreyColumn) {
  BriskPDFScroller bar(Qt::Vertical);
  // An empty range leaves nothing to scroll, so the slot can be checked along the whole height.
  bar.setRange(0, 0);
  bar.resize(15, 100);
  const QImage image = bar.grab().toImage();
  for (int y : {0, 50, 99}) {
    EXPECT_EQ(image.pixelColor(0, y), QColor(188, 188, 188));
    EXPECT_EQ(image.pixelColor(1, y), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(14, y), QColor(255, 255, 255));
  }
}

TEST(HomepageView, TilesNoticeLineAndLinkFollowTheLayout) {
  HomepageView home;
  ASSERT_EQ(HomepageView::tiles().size(), 20u);
  for (const auto& t : HomepageView::tiles()) {
    SCOPED_TRACE(t.name);
    BriskPDFImageButton* tile = home.tile(t.name);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->geometry(), QRect(t.x, t.y, 244, 84));
    ASSERT_FALSE(tile->normalImage().isNull());
    // A point near the tile's top right corner, where its background colour from the table shows.
    EXPECT_EQ(tile->normalImage().pixelColor(240, 3), QColor(t.red, t.green, t.blue));
    EXPECT_EQ(tile->title(), LoadQString(t.titleKey));
  }
  // PDF to images and images to PDF share the icon but not the title.
  EXPECT_EQ(home.tile("btnToImage")->normalImage().copy(0, 0, 74, 84),
            home.tile("btnFromImage")->normalImage().copy(0, 0, 74, 84));
  EXPECT_NE(home.tile("btnToImage")->title(), home.tile("btnFromImage")->title());

  // The notice line ends at the grid's right edge whatever its length.
  for (const QString& text : {QString("Short"), QString("A much longer notice line that keeps growing")}) {
    home.setCopyright(text);
    const double width = GetSystemFontTextSize(text, false, 13, QSizeF(1000, 100)).width();
    // The start is cut to a whole pixel: a text 100.4 wide would begin at 957, from 1058 - 100.4 =
    // 957.6.
    EXPECT_EQ(home.copyrightStartXPos(), static_cast<int>(std::trunc(1058 - width)));
  }
  // The link is centred on the page width, and hidden while there is no address to open.
  BriskPDFURLLabel* link = home.websiteLabel();
  // Integer division rounds down, so a link 201 wide would stand at x = 469.
  EXPECT_EQ(link->x(), (1140 - link->width()) / 2);
  EXPECT_EQ(link->text(), "Visit the BriskPDF web site");
  // The page itself is never shown, so isVisible() would be false in any case; isVisibleTo() tells
  // whether the link itself is hidden.
  EXPECT_FALSE(link->isVisibleTo(&home));

  // The logo is drawn into {70, 22, 106, 106}; the page around it is white.
  const QImage page = home.grab().toImage();
  // x = 80 is 10 inside the logo's left edge at 70, and x = 60 is 10 outside it, at the same
  // height.
  EXPECT_NE(page.pixelColor(80, 75), QColor(255, 255, 255));
  EXPECT_EQ(page.pixelColor(60, 75), QColor(255, 255, 255));
  EXPECT_EQ(page.pixelColor(40, 300), QColor(255, 255, 255));
  EXPECT_EQ(home.iconButton(1)->geometry(), QRect(114, 575, 32, 32));
}

}  // namespace
