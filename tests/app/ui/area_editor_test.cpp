// The table and image area editor on the converter's preview, driven with mouse and key events:
// every step lands in the selected file's record; the line tools; the screen's answers without a
// selection; and an area drawn over a ruled table of a turned page, converted to Excel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/ui/ConverterFixture.h"
#include "job/PDFFileInfo.h"
#include "tests/xlsx/XlsxTestSupport.h"

namespace fs = std::filesystem;
using apptest::ConverterFixture;
using apptest::RuledTable;
using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;

namespace {

class AreaEditor : public ConverterFixture {
 protected:
  // Opens the converter for `type` with one file whose first page holds the ruled table at (100,
  // 100) and then `more`; the file is selected and shown.
  void OpenWithTable(int type, int rotate, const std::string& more = std::string()) {
    Open(type);
    brisktest::PdfFixture pdf;
    pdf.page(RuledTable(100, 100, rotate) + more, 612, 792, rotate);
    const fs::path path = dir / "table.pdf";
    ASSERT_TRUE(pdf.save(path));
    screen->addFiles({QString::fromStdString(path.string())}, -1);
    Settle();
    ASSERT_EQ(screen->fileCount(), 1);
    record = screen->fileAt(0);
    ASSERT_EQ(screen->selectedFileInfo(), record);
    preview = screen->preview();
    ASSERT_TRUE(preview->isVisible());
    ASSERT_EQ(preview->pageCount(), 1);
    viewport = preview->viewport();
  }

  QPoint At(float ax, float ay) const { return preview->viewportPointForArea(1, {ax, ay}).toPoint(); }
  void Press(float ax, float ay) { QTest::mousePress(viewport, Qt::LeftButton, {}, At(ax, ay)); }
  void MoveTo(float ax, float ay) { QTest::mouseMove(viewport, At(ax, ay)); }
  void Release(float ax, float ay) { QTest::mouseRelease(viewport, Qt::LeftButton, {}, At(ax, ay)); }
  // A press, a drag in a few steps and a release.
  void Drag(CPoint from, CPoint to) {
    Press(from.x, from.y);
    for (int i = 1; i <= 4; ++i)
      MoveTo(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    Release(to.x, to.y);
  }
  void Click(float ax, float ay) {
    MoveTo(ax, ay);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, At(ax, ay));
  }
  std::vector<CGrid*> Areas() const {
    const auto& list = record->getGrids(1);
    return std::vector<CGrid*>(list.begin(), list.end());
  }
  // One pixel of the view is this many points; positions are compared within two pixels.
  double Tolerance() const { return 2 / preview->scaleFactor(); }

  PDFFileInfo* record = nullptr;
  BriskPDFView* preview = nullptr;
  QWidget* viewport = nullptr;
};

void ExpectLayout(const CLayout& l, float x, float y, float w, float h, double tol) {
  EXPECT_NEAR(l.pos.x, x, tol);
  EXPECT_NEAR(l.pos.y, y, tol);
  EXPECT_NEAR(l.siz.sx, w, tol);
  EXPECT_NEAR(l.siz.sy, h, tol);
}

TEST_F(AreaEditor, AWholeGestureSequenceLandsInTheFileRecord) {
  OpenWithTable(1, 0);
  const double tol = Tolerance();

  // Draw a table area on the ruled table's borders: stored, selected and analysed by its borders.
  Drag({100, 100}, {400, 190});
  std::vector<CGrid*> areas = Areas();
  ASSERT_EQ(areas.size(), 1u);
  CGrid* table = areas[0];
  EXPECT_EQ(table->m_gridType, 1);
  EXPECT_EQ(table->m_pageNum, 1);
  ExpectLayout(table->m_layout, 100, 100, 300, 90, tol);
  EXPECT_EQ(preview->selectedGrid(), table);
  EXPECT_TRUE(preview->deleteButtonEnabled());
  EXPECT_FALSE(record->autoDetectTable(1));
  ASSERT_NE(table->m_pLogicTable, nullptr);
  EXPECT_EQ(table->m_pLogicTable->m_vecRowPos.size(), 4u);
  EXPECT_EQ(table->m_pLogicTable->m_vecColPos.size(), 4u);

  // Resize it from its bottom-right corner: the top-left corner stays, and the table is analysed
  // again: the band the area gained below and right of the ruled table is a row and a column more.
  const CLayout before = table->m_layout;
  Drag({before.pos.x + before.siz.sx, before.pos.y + before.siz.sy},
       {before.pos.x + before.siz.sx + 20, before.pos.y + before.siz.sy + 15});
  ASSERT_EQ(Areas().size(), 1u);
  ExpectLayout(table->m_layout, before.pos.x, before.pos.y, before.siz.sx + 20, before.siz.sy + 15, tol);
  ASSERT_NE(table->m_pLogicTable, nullptr);
  const size_t rows = table->m_pLogicTable->m_vecRowPos.size();
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(table->m_pLogicTable->m_vecColPos.size(), 5u);
  EXPECT_NEAR(table->m_pLogicTable->m_vecRowPos.back(), before.pos.y + before.siz.sy + 15, tol + 1);

  // Draw an image area beside it (tool 2, key "2") and move it by dragging its inside.
  QTest::keyClick(preview, Qt::Key_2);
  EXPECT_EQ(preview->drawGridType(), 2);
  Drag({450, 240}, {530, 300});
  areas = Areas();
  ASSERT_EQ(areas.size(), 2u);
  CGrid* image = areas[1];
  EXPECT_EQ(image->m_gridType, 2);
  ExpectLayout(image->m_layout, 450, 240, 80, 60, tol);
  Drag({490, 270}, {520, 290});
  ExpectLayout(image->m_layout, 480, 260, 80, 60, 2 * tol);
  EXPECT_EQ(preview->selectedGrid(), image);
  EXPECT_EQ(table->m_pLogicTable->m_vecRowPos.size(), rows);  // the table did not change

  // Add a row line (key "3") in the middle of the first row.
  QTest::keyClick(preview, Qt::Key_3);
  Click(250, 115);
  ASSERT_EQ(table->m_pLogicTable->m_vecRowPos.size(), rows + 1);
  EXPECT_NEAR(table->m_pLogicTable->m_vecRowPos[1], 115, tol + 1);

  // Drag that line down by 8 with the table tool (key "1").
  QTest::keyClick(preview, Qt::Key_1);
  const float lineY = table->m_pLogicTable->m_vecRowPos[1];
  Drag({250, lineY}, {250, lineY + 8});
  ASSERT_EQ(table->m_pLogicTable->m_vecRowPos.size(), rows + 1);
  EXPECT_NEAR(table->m_pLogicTable->m_vecRowPos[1], lineY + 8, tol + 1);

  // Select two cells of the third row (y 130-160) and merge them with "M".
  Drag({150, 145}, {250, 145});
  const auto& selection = preview->selectedCellInfo();
  EXPECT_EQ(selection.m_pGrid, table);
  EXPECT_EQ(selection.m_vecLogicCells.size(), 2u);
  EXPECT_TRUE(preview->mergeCellsButtonEnabled());
  QTest::keyClick(preview, Qt::Key_M);
  const nsPDFData::CLogicUnitCell* merged = nullptr;
  for (const nsPDFData::CLogicUnitCell* c : table->m_pLogicTable->m_vecLogicCells)
    if (c->m_startUnitCell.m_iRowNum == 3 && c->m_startUnitCell.m_iColNum == 1) merged = c;
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->m_endUnitCell.m_iRowNum, 3);
  EXPECT_EQ(merged->m_endUnitCell.m_iColNum, 2);
  EXPECT_FALSE(preview->mergeCellsButtonEnabled());
  EXPECT_TRUE(preview->splitCellsButtonEnabled());

  // Backspace deletes the selected table area; the image area stays.
  EXPECT_EQ(preview->selectedGrid(), table);
  QTest::keyClick(preview, Qt::Key_Backspace);
  areas = Areas();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0], image);
  EXPECT_EQ(preview->selectedGrid(), nullptr);
  EXPECT_EQ(preview->selectedCellInfo().m_pGrid, nullptr);
  EXPECT_FALSE(preview->deleteButtonEnabled());

  // Delete also deletes; with nothing selected it does nothing.
  Click(500, 280);
  EXPECT_EQ(preview->selectedGrid(), image);
  QTest::keyClick(preview, Qt::Key_Delete);
  EXPECT_TRUE(Areas().empty());
  QTest::keyClick(preview, Qt::Key_Delete);
  EXPECT_TRUE(Areas().empty());
}

// Collects the regions the viewport paints.
class PaintSpy : public QObject {
 public:
  QRegion region;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

TEST_F(AreaEditor, DraggingRepaintsOnlyTheAreaCursorsFollowThePointerAndEditsWarnWhenNotHonoured) {
  OpenWithTable(1, 0);
  QTest::keyClick(preview, Qt::Key_2);
  Drag({450, 240}, {530, 300});
  ASSERT_EQ(Areas().size(), 1u);
  CGrid* image = Areas()[0];
  QTest::qWait(50);

  // Moving the image area repaints its old and new place only, not the whole view.
  PaintSpy spy;
  viewport->installEventFilter(&spy);
  Press(490, 270);
  MoveTo(496, 276);
  QTest::qWait(50);
  const QRect painted = spy.region.boundingRect();
  const QRect moved = preview->viewportRectForArea(1, image->m_layout).toAlignedRect();
  EXPECT_TRUE(painted.contains(moved)) << painted.x() << "," << painted.y() << " " << painted.width() << "x"
                                       << painted.height();
  EXPECT_LT(painted.width(), viewport->width() / 3);
  EXPECT_LT(painted.height(), viewport->height() / 3);
  Release(496, 276);
  viewport->removeEventFilter(&spy);
  ExpectLayout(image->m_layout, 456, 246, 80, 60, 2 * Tolerance());

  // Cursors with the area tools: over empty page space, an edge, the top-left corner, the inside.
  QTest::keyClick(preview, Qt::Key_1);
  MoveTo(300, 500);
  EXPECT_EQ(viewport->cursor().shape(), Qt::CrossCursor);
  MoveTo(image->m_layout.pos.x - 2, image->m_layout.pos.y + 30);
  EXPECT_EQ(viewport->cursor().shape(), Qt::SizeHorCursor);
  MoveTo(image->m_layout.pos.x + 40, image->m_layout.pos.y + image->m_layout.siz.sy + 2);
  EXPECT_EQ(viewport->cursor().shape(), Qt::SizeVerCursor);
  MoveTo(image->m_layout.pos.x + 1, image->m_layout.pos.y + 1);
  EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
  MoveTo(image->m_layout.pos.x + 40, image->m_layout.pos.y + 30);
  EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);
  // The add-line tool away from every table area.
  QTest::keyClick(preview, Qt::Key_3);
  MoveTo(300, 500);
  EXPECT_EQ(viewport->cursor().shape(), Qt::ForbiddenCursor);

  // While the conversion does not honour edited grids, every grid edit warns and still holds.
  preview->setCanModifyTableGrid(false);
  QSignalSpy warned(preview, &BriskPDFView::cannotModifyTableGrid);
  QTest::keyClick(preview, Qt::Key_1);
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 2u);
  CGrid* table = Areas()[1];
  EXPECT_EQ(warned.count(), 1);
  // The notice is a sheet: its Cancel leaves the grid edits not honoured.
  QMessageBox* notice = preview->cannotModifyNotice();
  ASSERT_NE(notice, nullptr);
  notice->reject();
  QCoreApplication::processEvents();
  EXPECT_FALSE(preview->canModifyTableGrid());
  ASSERT_NE(table->m_pLogicTable, nullptr);
  const size_t rows = table->m_pLogicTable->m_vecRowPos.size();
  QTest::keyClick(preview, Qt::Key_3);
  MoveTo(250, 115);
  EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
  Click(250, 115);
  EXPECT_EQ(warned.count(), 2);
  EXPECT_EQ(table->m_pLogicTable->m_vecRowPos.size(), rows + 1);
  ASSERT_NE(preview->cannotModifyNotice(), nullptr);
  preview->cannotModifyNotice()->reject();
  QCoreApplication::processEvents();
  // On the new line the cursor shows that a click removes it.
  MoveTo(251, 116);
  EXPECT_EQ(viewport->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(AreaEditor, SmallAreasAreDroppedAndReadOnlyDisplayIgnoresGestures) {
  OpenWithTable(1, 0);
  Drag({20, 400}, {29.5f, 450});  // 9.5 wide
  EXPECT_TRUE(Areas().empty());
  QTest::keyClick(preview, Qt::Key_2);
  Drag({20, 400}, {40, 420});
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_GE(Areas()[0]->m_layout.siz.sx, kMinAreaSize);

  preview->setShowGridWithoutModify(true);
  Drag({300, 400}, {400, 500});
  QTest::keyClick(preview, Qt::Key_Backspace);
  EXPECT_EQ(Areas().size(), 1u);
  EXPECT_EQ(preview->drawGridType(), 2);
  QTest::keyClick(preview, Qt::Key_1);
  EXPECT_EQ(preview->drawGridType(), 2);
}

// The first table area drawn on a page that was still found automatically ends automatic
// detection there; the preview's status line says so. Image areas and later table areas do not.
TEST_F(AreaEditor, TheFirstTableAreaOnAPageSaysItTakesOverThatPagesTables) {
  OpenWithTable(1, 0);
  QLabel* status = screen->previewStatus();
  QTest::keyClick(preview, Qt::Key_2);
  Drag({450, 240}, {530, 300});
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_FALSE(status->isVisible()) << "an image area leaves detection on";
  EXPECT_TRUE(record->autoDetectTable(1));

  QTest::keyClick(preview, Qt::Key_1);
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 2u);
  EXPECT_FALSE(record->autoDetectTable(1));
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text(), "Other tables on page 1 now come only from the areas you draw.");

  QTest::mouseClick(status, Qt::LeftButton);
  EXPECT_FALSE(status->isVisible());
  Drag({100, 400}, {300, 500});
  ASSERT_EQ(Areas().size(), 3u);
  EXPECT_FALSE(status->isVisible()) << "detection was already off on this page";
}

// The Word tables of a package as python-docx reads them: each row's cells joined by " | ", "--"
// after each table.
std::string WordTables(const std::string& docx) {
  const std::string command = "/usr/bin/python3 '" BRISK_SOURCE_DIR "/tests/job/table_cells.py' docx '" + docx + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  std::string tables;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("P ", 0) != 0) tables += line + "\n";
  return tables;
}

// A page with two ruled tables: a stray area drawn round the first and deleted again gives the page
// back to automatic detection, the status line says so, and Word has both tables. With detection
// switched off by its command, or with the page's tables found by the detect command, deleting the
// areas leaves the page without automatic detection and the status line says nothing of it.
TEST_F(AreaEditor, DeletingTheLastDrawnAreaGivesThePageItsDetectedTablesBack) {
  OpenWithTable(1, 0, RuledTable(100, 400, 0));
  QLabel* status = screen->previewStatus();
  const std::string table =
      "R1C1 | R1C2 | R1C3\nR2C1 | R2C2 | R2C3\nR3C1 | R3C2 | R3C3\n--\n";
  const auto convert = [this] {
    screen->clickConvert();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->isConverting(); }, 120000));
    EXPECT_EQ(record->stateIndex(), kStateDone) << record->failReason();
    return WordTables(record->destFilePathName());
  };

  Drag({90, 90}, {410, 200});
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_FALSE(record->autoDetectTable(1));
  EXPECT_EQ(status->text().toStdString(), "Other tables on page 1 now come only from the areas you draw.");
  ASSERT_NE(preview->selectedGrid(), nullptr);
  QTest::keyClick(preview, Qt::Key_Delete);
  EXPECT_TRUE(Areas().empty());
  EXPECT_TRUE(record->autoDetectTable(1));
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->text().toStdString(), "Page 1 has no table area left: its tables are found automatically again.");
  EXPECT_EQ(convert(), table + table);

  // Removing every area with the clear command does the same.
  Drag({90, 90}, {410, 200});
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_FALSE(record->autoDetectTable(1));
  preview->clickClearGrid();
  EXPECT_TRUE(Areas().empty());
  EXPECT_TRUE(record->autoDetectTable(1));
  EXPECT_EQ(status->text().toStdString(), "Pages without table areas find their tables automatically again.");

  // Detection switched off with its command: the page stays without it.
  QTest::mouseClick(status, Qt::LeftButton);
  preview->clickDisableAutoDetect();
  EXPECT_FALSE(screen->enableAutoDetection());
  Drag({90, 90}, {410, 200});
  ASSERT_EQ(Areas().size(), 1u);
  QTest::keyClick(preview, Qt::Key_Delete);
  EXPECT_TRUE(Areas().empty());
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(convert(), "");

  // The page's tables found with the detect command (key "6") and both deleted: none is left.
  preview->clickEnableAutoDetect();
  QTest::keyClick(preview, Qt::Key_6);
  ASSERT_EQ(Areas().size(), 2u);
  QTest::mouseClick(status, Qt::LeftButton);
  for (int i = 0; i < 2; ++i) {
    const CGrid* area = Areas().front();
    Click(area->m_layout.pos.x + 2, area->m_layout.pos.y + 2);
    ASSERT_EQ(preview->selectedGrid(), area);
    QTest::keyClick(preview, Qt::Key_Delete);
  }
  EXPECT_TRUE(Areas().empty());
  EXPECT_FALSE(record->autoDetectTable(1));
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(convert(), "");
}

// A merged cell's middle lies on the row and column lines it hides: one click anywhere inside it,
// those hidden lines included, selects the merged cell and enables Split; the visible lines around
// it still start a line drag.
TEST_F(AreaEditor, OneClickInsideAMergedCellSelectsIt) {
  OpenWithTable(1, 0);
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 1u);
  CGrid* table = Areas()[0];
  // Rows 1-2 of columns 1-2 (x 100-300, y 100-160) become one cell.
  Drag({150, 115}, {250, 145});
  ASSERT_EQ(preview->selectedCellInfo().m_vecLogicCells.size(), 4u);
  QTest::keyClick(preview, Qt::Key_M);
  ASSERT_EQ(table->m_pLogicTable->m_vecLogicCells.size(), 6u) << "one merged cell and five single ones";

  const struct {
    CPoint at;
    const char* where;
  } clicks[] = {
      {{200, 130}, "the middle: on both hidden lines"},
      {{150, 131}, "on the hidden row line"},
      {{201, 110}, "on the hidden column line"},
      {{120, 150}, "away from every line"},
  };
  for (const auto& click : clicks) {
    Click(350, 175);  // a single cell first, so each click must make its own selection
    ASSERT_FALSE(preview->splitCellsButtonEnabled());
    Click(click.at.x, click.at.y);
    const auto& selection = preview->selectedCellInfo();
    EXPECT_EQ(selection.m_pGrid, table) << click.where;
    ASSERT_EQ(selection.m_vecLogicCells.size(), 1u) << click.where;
    const nsPDFData::CLogicUnitCell* cell = selection.m_vecLogicCells.front();
    EXPECT_EQ(cell->m_startUnitCell.m_iRowNum, 1) << click.where;
    EXPECT_EQ(cell->m_endUnitCell.m_iRowNum, 2) << click.where;
    EXPECT_EQ(cell->m_startUnitCell.m_iColNum, 1) << click.where;
    EXPECT_EQ(cell->m_endUnitCell.m_iColNum, 2) << click.where;
    EXPECT_TRUE(preview->splitCellsButtonEnabled()) << click.where;
  }

  // Split from that click brings the four cells back.
  QTest::keyClick(preview, Qt::Key_S);
  EXPECT_EQ(table->m_pLogicTable->m_vecLogicCells.size(), 9u);

  // A visible line still moves: the row line at 130 right of the merged cell, dragged down by 6.
  Drag({350, 130}, {350, 136});
  EXPECT_NEAR(table->m_pLogicTable->m_vecRowPos[1], 136, Tolerance() + 1);
}

TEST_F(AreaEditor, AddLineToolRemovesLinesKeepsItsMarginAndFollowsThePreviewRotation) {
  OpenWithTable(1, 0);
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 1u);
  CGrid* table = Areas()[0];
  ASSERT_NE(table->m_pLogicTable, nullptr);
  const auto rows = [&] { return table->m_pLogicTable->m_vecRowPos.size(); };
  const auto cols = [&] { return table->m_pLogicTable->m_vecColPos.size(); };
  ASSERT_EQ(rows(), 4u);
  const float top = table->m_pTopLine->m_tableLine.m_layout.pos.y;

  QTest::keyClick(preview, Qt::Key_3);
  // On an existing row line: removed.
  Click(250, table->m_pLogicTable->m_vecRowPos[1] + 1);
  EXPECT_EQ(rows(), 3u);
  // 3 points below the top border: nothing.
  Click(250, top + 3);
  EXPECT_EQ(rows(), 3u);
  // In the middle of a row: a row line across the whole area.
  Click(250, top + 45);
  EXPECT_EQ(rows(), 4u);

  // With the page turned 90 in the preview the same tool adds a column line.
  record->setPageImageRotation(1, 90);
  preview->reloadPageRotations();
  QTest::qWait(30);  // the scroll bar goes, and the page widens
  const size_t colsBefore = cols(), rowsBefore = rows();
  Click(150, top + 15);
  EXPECT_EQ(cols(), colsBefore + 1);
  EXPECT_EQ(rows(), rowsBefore);
  // The area's top-left corner now shows at the top-right of the turned page.
  const QRectF page = preview->pageRect(0).translated(0, -preview->verticalScrollBar()->value());
  const QPointF corner = preview->viewportPointForArea(1, table->m_layout.pos);
  EXPECT_GT(corner.x(), page.center().x());
  EXPECT_LT(corner.y(), page.center().y());

  // The delete-line tool at a crossing removes the line that looks vertical on screen: with the
  // page turned, a row line.
  QTest::keyClick(preview, Qt::Key_5);
  const float rowY = table->m_pLogicTable->m_vecRowPos[1];
  const float colX = table->m_pLogicTable->m_vecColPos[1];
  const size_t r0 = rows(), c0 = cols();
  Click(colX, rowY);
  EXPECT_EQ(rows(), r0 - 1);
  EXPECT_EQ(cols(), c0);
}

// How many places between two positions along a row (or column) of the viewport's picture are
// dark on that row or one beside it (a 1-point line may be smoothed over two rows of pixels).
int BlackRun(const QImage& image, int fixed, int from, int to, bool row) {
  int n = 0;
  for (int v = from; v <= to; ++v) {
    int darkest = 255;
    for (int d = -1; d <= 1; ++d) {
      const QColor c = row ? image.pixelColor(v, fixed + d) : image.pixelColor(fixed + d, v);
      darkest = std::min(darkest, std::max({c.red(), c.green(), c.blue()}));
    }
    if (darkest < 150) ++n;
  }
  return n;
}

TEST_F(AreaEditor, TheAddLineGuideFollowsThePointerAcrossTheScreen) {
  OpenWithTable(1, 0);
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 1u);
  const CGrid* table = Areas()[0];
  QTest::keyClick(preview, Qt::Key_3);

  // Upright: the guide of a new row line runs across the area, level with the pointer.
  MoveTo(150, 120);
  QTest::qWait(30);
  QImage shot = viewport->grab().toImage();
  QPoint p = At(150, 120);
  QRect area = preview->viewportRectForArea(1, table->m_layout).toAlignedRect();
  EXPECT_GT(BlackRun(shot, p.y(), area.left() + 5, area.right() - 5, true), area.width() * 8 / 10);
  // 3 points below the top border no guide is drawn.
  MoveTo(150, 103);
  QTest::qWait(30);
  shot = viewport->grab().toImage();
  p = At(150, 103);
  EXPECT_LT(BlackRun(shot, p.y(), area.left() + 5, area.right() - 5, true), area.width() / 10);

  // Turned 90 in the preview the same tool adds column lines, which run across the screen too.
  record->setPageImageRotation(1, 90);
  preview->reloadPageRotations();
  QTest::qWait(30);  // the scroll bar goes, and the page widens
  MoveTo(150, 120);
  QTest::qWait(30);
  shot = viewport->grab().toImage();
  p = At(150, 120);
  area = preview->viewportRectForArea(1, table->m_layout).toAlignedRect();
  EXPECT_GT(area.height(), area.width());  // the area shows turned
  EXPECT_GT(BlackRun(shot, p.y(), area.left() + 5, area.right() - 5, true), area.width() * 8 / 10);
  EXPECT_LT(BlackRun(shot, p.x(), area.top() + 5, area.bottom() - 5, false), area.height() / 2);
}

TEST_F(AreaEditor, TheScreenAnswersNeutrallyWithoutASelection) {
  Open(1);
  EXPECT_TRUE(screen->getGrids(-1, 1).empty());
  EXPECT_EQ(screen->getPageImageRotation(1, -1), 0);
  CGrid probe;
  EXPECT_EQ(screen->GetHorilizeRowPos(&probe, {1, 1}), -1);
  EXPECT_EQ(screen->GetVerticalColPos(&probe, {1, 1}), -1);
  EXPECT_TRUE(screen->enableAutoDetection());
  EXPECT_EQ(screen->allocGrid(), nullptr);
  EXPECT_FALSE(screen->addGrid(new CGrid));  // destroyed, not leaked

  // With a file: its page range bounds the answers; another file's areas are its own.
  screen->addFiles({Pdf("a.pdf", 2), Pdf("b.pdf", 1)}, -1);
  Settle();
  screen->selectRow(0);
  Settle();
  PDFFileInfo* a = screen->fileAt(0);
  CGrid* area = screen->allocGrid();
  ASSERT_NE(area, nullptr);
  area->m_pageNum = 2;
  area->m_layout = {{10, 10}, {50, 50}};
  ASSERT_TRUE(screen->addGrid(area));
  EXPECT_EQ(a->getGrids(2).size(), 1u);
  EXPECT_EQ(&screen->getGrids(-1, 2), &a->getGrids(2));
  EXPECT_TRUE(screen->getGrids(-1, 0).empty());
  EXPECT_TRUE(screen->getGrids(-1, 3).empty());
  screen->setPageImageRotation(2, 270);
  EXPECT_EQ(screen->getPageImageRotation(2, 0), 270);
  screen->selectRow(1);
  Settle();
  EXPECT_TRUE(screen->getGrids(-1, 2).empty());
  EXPECT_EQ(screen->getPageImageRotation(2, -1), 0);
  EXPECT_EQ(screen->getGrids(0, 2).size(), 1u);
}

// A file still locked has no page content: the calls that need it do nothing, the others are
// forwarded.
TEST_F(AreaEditor, ALockedFileTakesNoEditsThatNeedItsContent) {
  Open(1);
  screen->addFiles({Pdf("locked.pdf", 1, "user-secret", "owner-secret"), Pdf("open.pdf", 2)}, -1);
  Settle();
  CloseAlerts();
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    screen->selectRow(row);
    Settle();
    PDFFileInfo* item = screen->fileAt(row);
    const bool locked = row == 0;
    ASSERT_EQ(item->encrypted(), locked);
    item->setEnableAutoDetect(false);
    EXPECT_EQ(screen->enableAutoDetection(), locked);
    CGrid* area = screen->allocGrid();
    ASSERT_NE(area, nullptr);
    area->m_pageNum = 1;
    area->m_layout = {{100, 100}, {300, 90}};
    ASSERT_TRUE(screen->addGrid(area));
    // Analysis, line additions and copying a row need the page; deleting does not.
    screen->clickAnalyzeTableSelectedAuto(area);
    screen->AddGridLine(area, {{100, 150}, {300, 1}});
    screen->clickCopyRow(20, 1);
    const size_t lines = area->m_lstHoriLines.size();
    if (locked)
      EXPECT_EQ(lines, 0u);
    else
      EXPECT_GE(lines, 3u);  // the two borders, the added line and the copied row
    screen->deleteGrid(area);
    EXPECT_TRUE(item->getGrids(1).empty());
  }
}

// An area drawn over a ruled table of a page with /Rotate 90, converted to Excel with detection by
// table borders: the sheet holds the table's cells in the places the page shows them.
TEST_F(AreaEditor, AnAreaDrawnOnATurnedPageConvertsToTheCellsInIt) {
  OpenWithTable(3, 90);
  EXPECT_TRUE(screen->getGrids(-1, 1).empty());
  screen->changeToDetectBaseOnTable();
  EXPECT_EQ(record->excelOption().m_detectMethod, 1);
  EXPECT_TRUE(preview->canModifyTableGrid());
  EXPECT_EQ(settings.settings.GetInt("Detect Method", 0), 1);

  Drag({100, 100}, {400, 190});
  ASSERT_EQ(Areas().size(), 1u);
  const CGrid* table = Areas()[0];
  ASSERT_NE(table->m_pLogicTable, nullptr);
  EXPECT_EQ(table->m_pLogicTable->m_vecRowPos.size(), 4u);
  EXPECT_EQ(table->m_pLogicTable->m_vecColPos.size(), 4u);
  EXPECT_NEAR(table->m_pLogicTable->m_vecRowPos.front(), 100, 2);
  EXPECT_NEAR(table->m_pLogicTable->m_vecColPos.front(), 100, 2);

  screen->clickConvert();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isConverting(); }, 120000));
  ASSERT_EQ(record->stateIndex(), kStateDone) << record->failReason();
  const auto parts = xlsxtest::Parts(record->destFilePathName());
  pugi::xml_document sst, sheet;
  ASSERT_TRUE(xlsxtest::Parse(parts.at("xl/sharedStrings.xml"), sst));
  ASSERT_TRUE(xlsxtest::Parse(parts.at("xl/worksheets/sheet1.xml"), sheet));
  const auto cells = xlsxtest::SheetCells(sheet, xlsxtest::SharedStrings(sst));
  // Where "R1C1" lies, the other eight follow row by row and column by column.
  std::string origin;
  for (const auto& [ref, value] : cells)
    if (value.text == "R1C1") origin = ref;
  ASSERT_FALSE(origin.empty()) << "no cell holds R1C1";
  const char col0 = origin[0];
  const int row0 = std::stoi(origin.substr(1));
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      const std::string ref = std::string(1, static_cast<char>(col0 + c - 1)) + std::to_string(row0 + r - 1);
      const auto found = cells.find(ref);
      ASSERT_NE(found, cells.end()) << ref;
      EXPECT_EQ(found->second.text, "R" + std::to_string(r) + "C" + std::to_string(c)) << ref;
    }
}

}  // namespace
