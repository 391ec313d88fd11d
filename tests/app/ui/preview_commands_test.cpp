// The converter preview's commands: turning pages with the stored per-file preview rotation, the
// toolbar buttons' states (selection, merge and split, read-only display, zoom), the context menu's
// enabling, ticks and page and line offsets, the copy commands it drives, and the notice about grid
// edits the conversion does not honour.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/ui/ConverterFixture.h"
#include "app/widgets/StateImageButton.h"
#include "job/PDFFileInfo.h"

namespace fs = std::filesystem;
using apptest::ConverterFixture;
using apptest::RuledTable;
using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CPoint;

namespace {

class PreviewCommands : public ConverterFixture {
 protected:
  // Opens the converter for `type` with the files named; each file has `pages` pages holding the
  // ruled table at (100, 100) (rows at 100, 130, 160, 190; columns at 100, 200, 300, 400), and its
  // pages have the /Rotate `rotate`. The first file is selected and shown.
  void OpenWith(int type, std::initializer_list<const char*> names, int pages = 2, int rotate = 0) {
    Open(type);
    QStringList paths;
    for (const char* name : names) {
      brisktest::PdfFixture pdf;
      for (int i = 0; i < pages; ++i) pdf.page(RuledTable(100, 100, rotate), 612, 792, rotate);
      const fs::path path = dir / name;
      ASSERT_TRUE(pdf.save(path));
      paths << QString::fromStdString(path.string());
    }
    screen->addFiles(paths, -1);
    Settle();
    ASSERT_EQ(screen->fileCount(), static_cast<int>(names.size()));
    screen->selectRow(0);
    Settle();
    record = screen->fileAt(0);
    preview = screen->preview();
    ASSERT_EQ(preview->pageCount(), pages);
    buttons = preview->toolButtons();
  }

  // A table area over the ruled table of `page`, analysed by its borders.
  CGrid* AddTable(int page) {
    CGrid* g = record->allocGrid();
    g->m_layout = CLayout{{100, 100}, {300, 90}};
    g->m_pageNum = page;
    g->m_gridType = 1;
    EXPECT_TRUE(record->addGrid(g));
    screen->clickAnalyzeTableSelectedAuto(g);
    EXPECT_NE(g->m_pLogicTable, nullptr);
    return g;
  }

  // The context menu opened at an area point of `page`.
  std::unique_ptr<QMenu> MenuAt(int page, float ax, float ay) {
    return std::unique_ptr<QMenu>(preview->menuForEvent(preview->viewportPointForArea(page, {ax, ay})));
  }
  static QAction* Item(QMenu* menu, const char* name) {
    QAction* action = menu->findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  QPoint At(int page, float ax, float ay) const { return preview->viewportPointForArea(page, {ax, ay}).toPoint(); }
  void Drag(CPoint from, CPoint to) {
    QWidget* vp = preview->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, At(1, from.x, from.y));
    for (int i = 1; i <= 4; ++i)
      QTest::mouseMove(vp, At(1, from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, At(1, to.x, to.y));
  }
  static void Press(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  PDFFileInfo* record = nullptr;
  BriskPDFView* preview = nullptr;
  CPreviewToolButtons buttons;
};

TEST_F(PreviewCommands, TurningAPageStoresItsPreviewRotationPerFile) {
  // Pages with their own /Rotate 90: the shown rotation is that plus the stored preview rotation.
  OpenWith(1, {"a.pdf", "b.pdf"}, 2, 90);
  ASSERT_NE(buttons.rotateLeft, nullptr);
  preview->goToPage(1);
  ASSERT_EQ(preview->currentPageIndex(), 1);
  EXPECT_EQ(preview->pageRotation(2), 90);

  struct Step {
    bool left;
    int stored;
    int shown;
  };
  const Step steps[] = {{true, 270, 0},  {true, 180, 270}, {true, 90, 180}, {true, 0, 90},
                        {false, 90, 180}, {false, 180, 270}, {false, 270, 0}, {false, 0, 90}};
  for (const Step& s : steps) {
    Press(s.left ? buttons.rotateLeft : buttons.rotateRight);
    EXPECT_EQ(record->pageImageRotation(2), s.stored);
    EXPECT_EQ(preview->pageRotation(2), s.shown);
    EXPECT_EQ(preview->currentPageIndex(), 1) << "the turned page stays current";
    EXPECT_EQ(record->pageImageRotation(1), 0) << "only the current page turns";
    EXPECT_TRUE(preview->autoScales());
  }

  // Stored per file: file b keeps its pages; a shows its turn again when selected anew.
  Press(buttons.rotateLeft);
  EXPECT_EQ(record->pageImageRotation(2), 270);
  screen->selectRow(1);
  Settle();
  EXPECT_EQ(screen->fileAt(1)->pageImageRotation(2), 0);
  EXPECT_EQ(preview->pageRotation(2), 90);
  screen->selectRow(0);
  Settle();
  EXPECT_EQ(preview->pageRotation(2), 0);
  EXPECT_TRUE(preview->autoScales());

  // Read-only display turns nothing.
  preview->setShowGridWithoutModify(true);
  preview->clickRotateLeft();
  EXPECT_EQ(record->pageImageRotation(2), 270);
}

TEST_F(PreviewCommands, ToolbarButtonsFollowTheSelectionReadOnlyDisplayAndZoom) {
  OpenWith(1, {"a.pdf"}, 2);
  ASSERT_NE(buttons.deleteArea, nullptr);
  ASSERT_NE(buttons.mergeCells, nullptr);
  // Images from their names, tooltips from the string table.
  EXPECT_FALSE(buttons.mergeCells->normalImage().isNull());
  EXPECT_FALSE(buttons.mergeCells->disableImage().isNull());
  EXPECT_EQ(buttons.mergeCells->toolTip(), LoadQString("IDS_PREVIEW_RM_MERGECELLS"));
  EXPECT_EQ(buttons.zoomIn->toolTip(), LoadQString("IDS_ZOOMIN"));

  // Exactly one tool button is selected, the current tool's.
  BriskPDFSelectableButton* tools[] = {buttons.drawTable, buttons.drawImage, buttons.addHoriLine,
                                       buttons.addVertLine, buttons.deleteLine};
  for (int t = 1; t <= 5; ++t) {
    Press(tools[t - 1]);
    EXPECT_EQ(preview->drawGridType(), t);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tools[i]->seleted(), i + 1 == t) << "tool " << t << " button " << i + 1;
  }
  Press(buttons.drawTable);

  // Delete only with a selected area; merge and split only as the cell selection allows.
  EXPECT_FALSE(buttons.deleteArea->isEnabled());
  Drag({100, 100}, {400, 190});
  ASSERT_EQ(record->getGrids(1).size(), 1u);
  CGrid* table = record->getGrids(1).front();
  EXPECT_TRUE(buttons.deleteArea->isEnabled());
  EXPECT_TRUE(buttons.clear->isEnabled());
  EXPECT_FALSE(buttons.mergeCells->isEnabled());
  Drag({150, 115}, {150, 145});  // two cells of the first column
  EXPECT_TRUE(buttons.mergeCells->isEnabled());
  EXPECT_FALSE(buttons.splitCells->isEnabled());
  EXPECT_TRUE(buttons.mergeRows->isEnabled());
  Press(buttons.mergeCells);
  EXPECT_FALSE(buttons.mergeCells->isEnabled());
  EXPECT_TRUE(buttons.splitCells->isEnabled());
  Press(buttons.splitCells);
  EXPECT_TRUE(buttons.mergeCells->isEnabled());
  EXPECT_FALSE(buttons.splitCells->isEnabled());
  EXPECT_EQ(preview->selectedCellInfo().m_vecLogicCells.size(), 2u) << "splitting keeps the same cells selected";

  // Read-only display: the listed buttons go off and the selection goes; help stays.
  preview->setShowGridWithoutModify(true);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           buttons.deleteArea, buttons.detectTable, buttons.rotateLeft, buttons.rotateRight, buttons.drawTable,
           buttons.addHoriLine, buttons.addVertLine, buttons.deleteLine, buttons.drawImage, buttons.mergeCells,
           buttons.splitCells, buttons.clear, buttons.mergeRows})
    EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
  EXPECT_TRUE(buttons.help->isEnabled());
  EXPECT_EQ(preview->selectedGrid(), nullptr);
  EXPECT_EQ(preview->selectedCellInfo().m_pGrid, nullptr);
  preview->clickClearGrid();
  EXPECT_EQ(record->getGrids(1).size(), 1u) << "no area is removed while a job may read them";
  preview->setShowGridWithoutModify(false);
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           buttons.detectTable, buttons.rotateLeft, buttons.rotateRight, buttons.drawTable, buttons.addHoriLine,
           buttons.addVertLine, buttons.deleteLine, buttons.drawImage})
    EXPECT_TRUE(b->isEnabled()) << b->toolTip().toStdString();
  EXPECT_FALSE(buttons.deleteArea->isEnabled());
  EXPECT_FALSE(buttons.mergeCells->isEnabled());

  // Clearing every area leaves no selection, selected area or line-edit area.
  QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, At(1, 97, 150));
  EXPECT_EQ(preview->selectedGrid(), table);
  Press(buttons.clear);
  EXPECT_TRUE(record->getGrids(1).empty());
  EXPECT_EQ(preview->selectedGrid(), nullptr);
  EXPECT_EQ(preview->editLineGrid(), nullptr);
  EXPECT_EQ(preview->selectedCellInfo().m_pGrid, nullptr);

  // Zoom: the buttons follow what the view can do; actual size and fitting the width.
  EXPECT_TRUE(preview->autoScales());
  const double fitted = preview->scaleFactor();
  Press(buttons.zoomIn);
  EXPECT_FALSE(preview->autoScales());
  EXPECT_GT(preview->scaleFactor(), fitted);
  int presses = 0;
  while (buttons.zoomIn->isEnabled() && presses < 40) {
    Press(buttons.zoomIn);
    ++presses;
  }
  EXPECT_LT(presses, 40);
  EXPECT_FALSE(preview->canZoomIn());
  EXPECT_TRUE(buttons.zoomOut->isEnabled());
  // Zoomed in, the page is wider than the view and scrolls across; hit tests follow the scroll.
  EXPECT_GT(preview->horizontalScrollBar()->maximum(), 0);
  preview->horizontalScrollBar()->setValue(40);
  CPoint a;
  EXPECT_EQ(preview->pageForViewportPoint(preview->viewportPointForArea(1, {150, 300}), &a), 1);
  EXPECT_NEAR(a.x, 150, 1);
  EXPECT_NEAR(a.y, 300, 1);
  while (buttons.zoomOut->isEnabled() && presses < 80) {
    Press(buttons.zoomOut);
    ++presses;
  }
  EXPECT_FALSE(preview->canZoomOut());
  EXPECT_TRUE(buttons.zoomIn->isEnabled());
  preview->clickActualSize();
  EXPECT_DOUBLE_EQ(preview->scaleFactor(), 1.0);
  EXPECT_FALSE(preview->autoScales());
  QTest::keyClick(preview, Qt::Key_Equal);  // without Ctrl nothing
  EXPECT_DOUBLE_EQ(preview->scaleFactor(), 1.0);
  QTest::keyClick(preview, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_GT(preview->scaleFactor(), 1.0);
  QTest::keyClick(preview, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(preview->scaleFactor(), 1.0, 1e-9);
  preview->clickAutoscale();
  EXPECT_TRUE(preview->autoScales());
  EXPECT_DOUBLE_EQ(preview->scaleFactor(), fitted);

  // Page buttons: the first page has no previous one; a hidden preview has no page or zoom buttons.
  preview->goToPage(0);
  EXPECT_FALSE(buttons.prevPage->isEnabled());
  EXPECT_TRUE(buttons.nextPage->isEnabled());
  Press(buttons.nextPage);
  EXPECT_EQ(preview->currentPageIndex(), 1);
  EXPECT_TRUE(buttons.prevPage->isEnabled());
  EXPECT_FALSE(buttons.nextPage->isEnabled());
  preview->hide();
  preview->updatePreviewBtnState();
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{buttons.prevPage, buttons.nextPage,
                                                                    buttons.zoomIn, buttons.zoomOut})
    EXPECT_FALSE(b->isEnabled());

  // Coming back to the screen resets the tools.
  Press(buttons.deleteLine);
  EXPECT_EQ(preview->drawGridType(), 5);
  Open(3);
  EXPECT_EQ(preview->drawGridType(), 1);
  EXPECT_TRUE(buttons.drawTable->seleted());
  EXPECT_FALSE(buttons.deleteLine->seleted());
}

TEST_F(PreviewCommands, ContextMenuEnablingTicksAndLineOffsets) {
  OpenWith(1, {"a.pdf"}, 3);
  CGrid* table = AddTable(1);
  ASSERT_EQ(table->m_pLogicTable->m_vecRowPos.size(), 4u);
  ASSERT_EQ(table->m_pLogicTable->m_vecColPos.size(), 4u);
  preview->RefreshAllPageRect();

  // Where the pointer is, with which preview rotation of page 1, and what the menu then offers.
  struct Case {
    const char* what;
    int rotation;
    float x, y;
    bool onArea, row, column;
    float rowPos, columnPos;
  };
  const Case cases[] = {
      {"empty page space", 0, 500, 500, false, false, false, 0, 0},
      {"second row line, inside a column", 0, 150, 130, true, true, false, 30, 0},
      {"third row line", 0, 250, 160, true, true, false, 60, 0},
      {"third column line", 0, 300, 145, true, false, true, 0, 200},
      {"crossing of interior lines", 0, 200, 130, true, true, true, 30, 100},
      {"top border", 0, 250, 100, true, false, false, 0, 0},
      {"left border", 0, 100, 145, true, false, false, 0, 0},
      {"inside a cell", 0, 150, 145, true, false, false, 0, 0},
      {"row line, page upside down", 180, 150, 130, true, true, false, 30, 0},
      {"crossing, page turned a quarter", 90, 200, 130, true, false, false, 0, 0},
      {"crossing, page turned three quarters", 270, 200, 130, true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record->setPageImageRotation(1, c.rotation);
    preview->reloadPageRotations();
    preview->goToPage(0);
    // A previous selection of the area is gone over empty space.
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, At(1, 97, 150));
    ASSERT_EQ(preview->selectedGrid(), table);
    std::unique_ptr<QMenu> menu = MenuAt(1, c.x, c.y);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(preview->mouseRightBtnDownPageNumber(), 1);
    EXPECT_EQ(preview->selectedGrid(), c.onArea ? table : nullptr);
    EXPECT_EQ(preview->editLineGrid(), c.onArea ? table : nullptr);
    EXPECT_EQ(preview->deleteButtonEnabled(), c.onArea);
    EXPECT_EQ(Item(menu.get(), "clickCopyRow")->isEnabled(), c.row);
    EXPECT_EQ(Item(menu.get(), "clickCopyColumn")->isEnabled(), c.column);
    if (c.row) {
      EXPECT_NEAR(preview->rowPos(), c.rowPos, 0.01);
    }
    if (c.column) {
      EXPECT_NEAR(preview->columnPos(), c.columnPos, 0.01);
    }
    // The items on the selected area follow the delete button.
    for (const char* name : {"clickAnalyzeTableSelectedAuto", "clickAnalyzeTableSelectedByData",
                             "clickAnalyzeTableSelectedMinimunDivide", "clickDeleteGrid"})
      EXPECT_EQ(Item(menu.get(), name)->isEnabled(), c.onArea) << name;
    for (const char* name : {"clickAnalyzeTableAllAuto", "clickClearGrid", "clickCopyLayout", "clickLoadSingleArea",
                             "clickLoadAllArea", "clickActualSize", "clickDetectTableCurrentPage"})
      EXPECT_TRUE(Item(menu.get(), name)->isEnabled()) << name;
    EXPECT_TRUE(Item(menu.get(), "clickSaveSingleArea")->isEnabled());
    EXPECT_TRUE(Item(menu.get(), "clickSaveAllArea")->isEnabled());
  }
  record->setPageImageRotation(1, 0);
  preview->reloadPageRotations();

  // Auto detection: exactly one of the two is ticked.
  for (bool on : {true, false}) {
    record->setEnableAutoDetect(on);
    std::unique_ptr<QMenu> menu = MenuAt(1, 500, 500);
    EXPECT_EQ(Item(menu.get(), "clickEnableAutoDetect")->isChecked(), on);
    EXPECT_EQ(Item(menu.get(), "clickDisableAutoDetect")->isChecked(), !on);
  }

  // The tools tick the current one; merge and split follow their buttons; the shown keys.
  const char* tools[] = {"clickDrawTable", "clickDrawImage", "clickAddHoriLine", "clickAddVertLine", "clickDeleteLine"};
  for (int t = 0; t < 5; ++t) {
    std::unique_ptr<QMenu> menu = MenuAt(1, 500, 500);
    QAction* item = Item(menu.get(), tools[t]);
    EXPECT_TRUE(item->text().endsWith("\t" + QString::number(t + 1)));
    item->trigger();
    std::unique_ptr<QMenu> after = MenuAt(1, 500, 500);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Item(after.get(), tools[i])->isChecked(), i == t);
    EXPECT_FALSE(Item(after.get(), "clickMergeCells")->isEnabled());
    EXPECT_FALSE(Item(after.get(), "clickSplitCells")->isEnabled());
  }
  preview->clickDrawTable();

  // Zoom items follow the view; autoscale is ticked while the view fits the width.
  {
    std::unique_ptr<QMenu> menu = MenuAt(1, 500, 500);
    EXPECT_TRUE(Item(menu.get(), "clickAutoscale")->isChecked());
    EXPECT_TRUE(Item(menu.get(), "clickZoomin")->isEnabled());
    Item(menu.get(), "clickActualSize")->trigger();
  }
  while (preview->canZoomIn()) preview->zoomIn();
  {
    std::unique_ptr<QMenu> menu = MenuAt(1, 500, 500);
    EXPECT_FALSE(Item(menu.get(), "clickAutoscale")->isChecked());
    EXPECT_FALSE(Item(menu.get(), "clickZoomin")->isEnabled());
    EXPECT_TRUE(Item(menu.get(), "clickZoomout")->isEnabled());
    Item(menu.get(), "clickAutoscale")->trigger();
  }
  EXPECT_TRUE(preview->autoScales());

  // Saving: the current page only with an area; all pages while any page has one.
  {
    std::unique_ptr<QMenu> menu = MenuAt(2, 300, 300);
    EXPECT_EQ(preview->mouseRightBtnDownPageNumber(), 2);
    EXPECT_FALSE(Item(menu.get(), "clickSaveSingleArea")->isEnabled());
    EXPECT_TRUE(Item(menu.get(), "clickSaveAllArea")->isEnabled());
  }
  record->clearGrid(-1);
  preview->clearAreaReferences();
  {
    std::unique_ptr<QMenu> menu = MenuAt(1, 150, 130);
    EXPECT_FALSE(Item(menu.get(), "clickSaveSingleArea")->isEnabled());
    EXPECT_FALSE(Item(menu.get(), "clickSaveAllArea")->isEnabled());
    EXPECT_FALSE(Item(menu.get(), "clickCopyRow")->isEnabled());
  }

  // No menu between pages or in read-only display.
  EXPECT_EQ(preview->menuForEvent(QPointF(-5, 1)), nullptr);
  preview->setShowGridWithoutModify(true);
  EXPECT_EQ(MenuAt(1, 150, 130), nullptr);
}

TEST_F(PreviewCommands, CopyCommandsUseThePageAndOffsetsOfTheirMenu) {
  OpenWith(1, {"a.pdf"}, 3);
  CGrid* first = AddTable(1);
  CGrid* second = AddTable(2);
  const size_t rows = second->m_pLogicTable->m_vecRowPos.size();
  const size_t cols = second->m_pLogicTable->m_vecColPos.size();
  // Take out page 2's second row line and third column line, then copy them back from page 1.
  screen->RemoveRow(second, 1);
  screen->RemoveColumn(second, 2);
  screen->rebuildTable(second);
  ASSERT_EQ(second->m_pLogicTable->m_vecRowPos.size(), rows - 1);
  ASSERT_EQ(second->m_pLogicTable->m_vecColPos.size(), cols - 1);

  Item(MenuAt(1, 150, 130).get(), "clickCopyRow")->trigger();
  ASSERT_EQ(second->m_pLogicTable->m_vecRowPos.size(), rows);
  EXPECT_NEAR(second->m_pLogicTable->m_vecRowPos[1], 130, 0.5);
  EXPECT_EQ(first->m_pLogicTable->m_vecRowPos.size(), rows) << "a line already there is not doubled";
  Item(MenuAt(1, 300, 145).get(), "clickCopyColumn")->trigger();
  ASSERT_EQ(second->m_pLogicTable->m_vecColPos.size(), cols);
  EXPECT_NEAR(second->m_pLogicTable->m_vecColPos[2], 300, 0.5);

  // The layout of page 1 replaces the areas of the other pages; nothing keeps pointing at them.
  QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, At(1, 97, 150));
  std::unique_ptr<QMenu> menu = MenuAt(2, 150, 145);
  EXPECT_EQ(preview->selectedGrid(), second);
  menu.reset();
  menu = MenuAt(1, 500, 500);
  Item(menu.get(), "clickCopyLayout")->trigger();
  for (int page : {2, 3}) {
    ASSERT_EQ(record->getGrids(page).size(), 1u) << page;
    const CGrid* g = record->getGrids(page).front();
    EXPECT_EQ(g->m_pageNum, page);
    EXPECT_NEAR(g->m_layout.pos.y, 100, 0.01);
  }
  EXPECT_EQ(preview->selectedGrid(), nullptr);
}

TEST_F(PreviewCommands, DetectionOfTheCurrentPageComesFromTheKeyAndTheButton) {
  OpenWith(1, {"a.pdf"}, 2);
  preview->setFocus();
  QTest::keyClick(preview, Qt::Key_6);
  ASSERT_EQ(record->getGrids(1).size(), 1u);
  const CGrid* found = record->getGrids(1).front();
  EXPECT_EQ(found->m_gridType, 1);
  EXPECT_NEAR(found->m_layout.pos.y, 100, 3);
  EXPECT_TRUE(record->getGrids(2).empty()) << "only the current page";

  preview->goToPage(1);
  Press(buttons.detectTable);
  EXPECT_EQ(record->getGrids(2).size(), 1u);
  EXPECT_EQ(preview->selectedGrid(), nullptr);

  // Nothing while a job reads the areas.
  record->clearGrid(-1);
  preview->clearAreaReferences();
  preview->setShowGridWithoutModify(true);
  preview->clickDetectTableCurrentPage();
  QTest::keyClick(preview, Qt::Key_6);
  EXPECT_TRUE(record->getGrids(2).empty());
}

TEST_F(PreviewCommands, TheNoticeSwitchesToDetectionByBordersOnlyWithOK) {
  OpenWith(3, {"a.pdf"}, 1);
  ExcelConvertOption option = record->excelOption();
  option.m_detectMethod = 2;
  record->setExcelOption(option);
  preview->setCanModifyTableGrid(false);

  // Cancel changes nothing; a second edit while a notice is open shows no second one.
  Drag({100, 100}, {400, 190});
  QMessageBox* notice = preview->cannotModifyNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  // The notice says what OK and Cancel each do.
  const QString text = notice->informativeText();
  EXPECT_TRUE(text.startsWith(LoadQString("IDS_CANNOTMODIFYTABLEGRID"))) << text.toStdString();
  EXPECT_TRUE(text.contains("OK: the files switch to finding tables by their borders")) << text.toStdString();
  EXPECT_TRUE(text.contains("Cancel: tables are still found from the data, and your change is not used"))
      << text.toStdString();
  ASSERT_EQ(notice->buttons().size(), 2);
  preview->RefreshAllPageRect();
  QTest::keyClick(notice, Qt::Key_Escape);  // Escape is Cancel
  Settle();
  EXPECT_FALSE(preview->canModifyTableGrid());
  EXPECT_EQ(record->excelOption().m_detectMethod, 2);

  // OK switches every file to detection by borders and allows grid edits.
  CGrid* table = record->getGrids(1).front();
  QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, At(1, 97, 150));
  ASSERT_EQ(preview->selectedGrid(), table);
  preview->clickAnalyzeTableSelectedAuto();
  EXPECT_EQ(preview->cannotModifyNotice(), nullptr) << "analysis alone is no grid edit";
  QTest::keyClick(preview, Qt::Key_3);
  QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, At(1, 250, 115));
  notice = preview->cannotModifyNotice();
  ASSERT_NE(notice, nullptr);
  notice->defaultButton()->click();
  Settle();
  EXPECT_TRUE(preview->canModifyTableGrid());
  EXPECT_EQ(record->excelOption().m_detectMethod, 1);
}

}  // namespace
