// Ownership, copy and default rules of the page model and the table records. Run under ASan: a
// double free or a leak in any of these scenarios fails the test program.
#include <gtest/gtest.h>

#include <fstream>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

// Places the word at (x, 10) with a size of 20 by 12. The caller owns it until a line takes it.
CTextWord* MakeWord(const wchar_t* text, float x) {
  auto* w = new CTextWord;
  w->m_strText = text;
  w->m_layout = {{x, 10}, {20, 12}};
  return w;
}

// Steps of 30 between words 20 wide leave gaps of 10. The caller owns the returned line.
CTextLine* MakeLine(std::initializer_list<const wchar_t*> words) {
  auto* line = new CTextLine(emLine);
  float x = 0;
  for (const wchar_t* t : words) {
    line->m_lstWords.push_back(MakeWord(t, x));
    x += 30;
  }
  return line;
}

// Pins the values the constructors must set. The alphas differ on purpose: a word's underline
// colour starts at 0, while line and fill colours start at 1.
TEST(PageModel, ConstructionDefaults) {
  CTextWord w;
  EXPECT_EQ(w.m_type, emWord);
  EXPECT_EQ(w.m_iLinkType, -1);
  EXPECT_EQ(w.m_dAlpha, 1.0);
  EXPECT_EQ(w.m_iCharScale, 100);
  EXPECT_EQ(w.m_iCharScaleAlt, 100);
  EXPECT_EQ(w.m_nSpaceCount, 1);
  EXPECT_EQ(w.m_underlineColor.m_dAlpha, 0.0);

  CTextLine flow(emFlow);
  EXPECT_EQ(flow.m_type, emFlow);
  EXPECT_FLOAT_EQ(flow.m_fMaxFontSize, -1.0f);
  EXPECT_TRUE(flow.m_bSameFont);

  CLineObject seg;
  EXPECT_EQ(seg.m_color.m_dAlpha, 1.0);
  CPathObject path;
  EXPECT_TRUE(path.m_bFilled);
  EXPECT_TRUE(path.m_bVisible);
  EXPECT_EQ(path.m_fillColor.m_dAlpha, 1.0);
  CImageObject image;
  EXPECT_EQ(image.m_iLinkType, -1);
  EXPECT_EQ(image.m_pData, nullptr);

  CGrid grid;
  EXPECT_EQ(grid.m_pageNum, -1);
  EXPECT_EQ(grid.m_gridType, 1);
  CTextPage page;
  EXPECT_EQ(page.m_type, emPage);
}

TEST(PageModel, LineCopySharesWordsAndFreesThemOnce) {
  CTextLine* source = MakeLine({L"alpha", L"beta"});
  source->m_nSeqNum = 7;
  // A non-zero value, so that the 0 expected in the copy shows that spacing was left out.
  source->m_fLineSpacing = 14;
  auto* copy = new CTextLineCopy(*source);
  ASSERT_EQ(copy->m_lstWords.size(), 2u);
  EXPECT_EQ(copy->m_lstWords.front(), source->m_lstWords.front());  // same object, not a copy
  EXPECT_EQ(copy->m_nSeqNum, 7);
  EXPECT_EQ(copy->m_fLineSpacing, 0);  // spacing is not copied
  EXPECT_FALSE(copy->m_bOwnWords);
  delete copy;  // words stay alive, owned by the source
  EXPECT_EQ(static_cast<CTextWord*>(source->m_lstWords.back())->m_strText, L"beta");
  delete source;
}

// Copying a block copies its children, copying a paragraph does not, and a copy told to own its
// words must hand that duty to its child copies.
TEST(PageModel, BlockCopyCopiesChildrenAndOwnershipPassesDown) {
  auto* block = new CTextLine(emBlock);
  block->m_lstChildren.push_back(MakeLine({L"one"}));
  block->m_lstChildren.push_back(MakeLine({L"two", L"three"}));
  auto* table = new CLogicTable;
  table->m_vecLogicCells.push_back(new CLogicUnitCell);
  block->m_lstChildren.push_back(table);
  auto* para = new CTextLine(emParagraph);
  para->m_lstChildren.push_back(MakeLine({L"inside"}));

  CTextLineCopy blockCopy(*block);
  ASSERT_EQ(blockCopy.m_lstChildren.size(), 3u);
  // The cast checks that the child is itself a sharing copy; the next expectation checks that it
  // holds the very same word object as the source line.
  auto* secondCopy = dynamic_cast<CTextLineCopy*>(*std::next(blockCopy.m_lstChildren.begin()));
  ASSERT_NE(secondCopy, nullptr);
  EXPECT_EQ(secondCopy->m_lstWords.front(), static_cast<CTextLine*>(*std::next(block->m_lstChildren.begin()))->m_lstWords.front());
  // The copied table node keeps the type emTable without being a CLogicTable, so the type value
  // alone does not justify a downcast.
  auto* tableCopy = dynamic_cast<CTextLine*>(blockCopy.m_lstChildren.back());
  ASSERT_NE(tableCopy, nullptr);
  EXPECT_EQ(tableCopy->m_type, emTable);
  EXPECT_EQ(dynamic_cast<CLogicTable*>(tableCopy), nullptr);  // a bare node, no cells

  CTextLineCopy paraCopy(*para);
  EXPECT_TRUE(paraCopy.m_lstChildren.empty());  // a paragraph group copies nothing below it

  // A copy that owns its words frees them: take the words away from the source first so each
  // word has exactly one owner, then let ownership pass down to the child copies.
  auto* owning = new CTextLineCopy(*block);
  // Only the line children hold words here, so the table child is skipped.
  for (CTextBase* child : block->m_lstChildren)
    if (child->m_type == emLine) static_cast<CTextLine*>(child)->m_lstWords.clear();
  // blockCopy still points at these words after the delete below, so its words must not be read
  // any more, and its own destructor must leave them alone.
  owning->m_bOwnWords = true;
  delete owning;  // ASan reports a leak if the child copies did not delete the words
  delete block;
  delete para;
}

TEST(PageModelDeathTest, CopyHoldingWordsMustBeALine) {
  // The statement runs in a child process, so its abort does not end the test program. The pattern
  // is matched against what the child writes to stderr, so the failed condition has to appear
  // there as text.
  EXPECT_DEATH(
      {
        CTextLineCopy* bad = new CTextLineCopy(CTextLine(emBlock));
        bad->m_lstWords.push_back(new CTextWord);
        bad->m_bOwnWords = true;
        delete bad;
      },
      "m_type == emLine");
}

// Heap objects are handed to the page and must be freed with it, while the grid and the link live
// on the stack and are only referred to. Deleting either of those would be reported by ASan.
TEST(PageModel, PageFreesWhatItOwnsAndRemovesItsTempImage) {
  brisktest::TempDir dir;
  const auto tmp = dir / "page1.tiff";
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the page is destroyed.
  std::ofstream(tmp) << "x";
  CGrid grid;
  CycleLink link;
  {
    // The inner scope ends the page's life, so the checks after it see what its destructor did.
    CTextPage page;
    page.m_strTempImagePath = tmp.wstring();
    auto* flow = new CTextLine(emFlow);
    auto* block = new CTextLine(emBlock);
    block->m_lstChildren.push_back(MakeLine({L"text"}));
    flow->m_lstChildren.push_back(block);
    page.m_lstObjects.push_back(flow);
    auto* path = new CPathObject;
    path->m_vecLines.push_back(new CLineObject);
    page.m_vecPaths.push_back(path);
    auto* image = new CImageObject;
    const unsigned char bytes[3] = {1, 2, 3};
    // The array is on the stack, so the image must not try to free this memory itself.
    image->SetData(bytes, 3);
    page.m_lstImages.push_back(image);
    auto* box = new CTextBoxItem;
    box->m_pText = MakeLine({L"rotated"});
    page.m_vecTextBoxes.push_back(box);
    page.m_vecTableGrids.push_back(&grid);
    page.m_vecImageAreas.push_back(&grid);
    page.m_lstLinks.push_back(&link);
    // This is the same line object the path holds, so the page must free it through the path only
    // and not a second time through this list.
    page.m_lstHoriRulingLines.push_back(path->m_vecLines.front());
  }
  EXPECT_FALSE(std::filesystem::exists(tmp));
  EXPECT_EQ(grid.m_pageNum, -1);  // not owned: still valid
  CTextPage missingFile;
  missingFile.m_strTempImagePath = (dir / "missing.tiff").wstring();  // removal of a missing file is no error
}

TEST(TableRecords, TableCopyKeepsGeometryAndDropsContent) {
  // The numbers agree with each other: rows step by 30 from 20 to 110, which is the height of 90,
  // and columns step by 100 from 10 to 210, which is the width of 200.
  CLogicTable table;
  table.m_layout = {{10, 20}, {200, 90}};
  table.m_vecRowPos = {20, 50, 80, 110};
  table.m_vecColPos = {10, 110, 210};
  // This width and the sequence number below are non-zero, so the zeros expected in the copy show
  // that they are not carried over.
  table.m_fBottomBorderWidth = 2;
  table.m_nSeqNum = 5;
  auto* merged = new CLogicUnitCell;
  // The cell spans rows 2 to 3 of one column, so the copy has to keep both corners and not just
  // the start.
  merged->m_startUnitCell = {2, 1};
  merged->m_endUnitCell = {3, 1};
  merged->m_fillColor = {192, 192, 192, 255};
  merged->m_fTopBorderWidth = 1.5f;
  merged->m_nTopBorderStyle = 2;
  // The content stays with the source cell. The copied cell must hold null, since sharing the
  // pointer would free the block twice.
  merged->m_pContent = new CTextLine(emBlock);
  table.m_vecLogicCells.push_back(merged);

  CLogicTable copy(table);
  EXPECT_EQ(copy.m_type, emTable);
  EXPECT_EQ(copy.m_vecRowPos, table.m_vecRowPos);
  EXPECT_EQ(copy.m_vecColPos, table.m_vecColPos);
  EXPECT_EQ(copy.m_layout.siz.sx, 200);
  EXPECT_EQ(copy.m_nSeqNum, 0);
  EXPECT_EQ(copy.m_fBottomBorderWidth, 0);
  ASSERT_EQ(copy.m_vecLogicCells.size(), 1u);
  const CLogicUnitCell* c = copy.m_vecLogicCells[0];
  EXPECT_EQ(c->m_startUnitCell.m_iRowNum, 2);
  EXPECT_EQ(c->m_endUnitCell.m_iRowNum, 3);
  EXPECT_EQ(c->m_fillColor.m_dRed, 192);
  EXPECT_EQ(c->m_fTopBorderWidth, 1.5f);
  EXPECT_EQ(c->m_nTopBorderStyle, 2);
  EXPECT_EQ(c->m_pContent, nullptr);
}

// A grid with lines at the given positions; the borders point at the first and last of each list.
CGrid* MakeGrid(std::initializer_list<float> ys, std::initializer_list<float> xs) {
  // The caller deletes the grid; its lines are allocated here and go with it.
  auto* g = new CGrid;
  g->m_layout = {{0, 0}, {100, 100}};
  g->m_pageNum = 3;
  g->m_bFromTable = true;
  for (float y : ys) {
    auto* l = new CLineObject;
    // A horizontal line is 100 wide and 1 thick at height y; the vertical ones below swap the two
    // sizes.
    l->m_tableLine.m_layout = {{0, y}, {100, 1}};
    l->m_tableLine.m_bHori = true;
    g->m_lstHoriLines.push_back(l);
  }
  for (float x : xs) {
    auto* l = new CLineObject;
    l->m_tableLine.m_layout = {{x, 0}, {1, 100}};
    g->m_lstVertLines.push_back(l);
  }
  // front() and back() are undefined on an empty list, so without lines the border pointers keep
  // their constructor values.
  if (!g->m_lstHoriLines.empty()) {
    g->m_pTopLine = g->m_lstHoriLines.front();
    g->m_pBottomLine = g->m_lstHoriLines.back();
  }
  if (!g->m_lstVertLines.empty()) {
    g->m_pLeftLine = g->m_lstVertLines.front();
    g->m_pRightLine = g->m_lstVertLines.back();
  }
  return g;
}

// The two copying constructors differ: the plain one keeps the page number and leaves out the
// logic table, while the one given a page number takes that number and makes its own copy of the
// table.
TEST(TableRecords, GridCopyRepointsBordersToItsOwnLines) {
  CGrid* src = MakeGrid({0, 50, 100}, {0, 100});
  CLineObject real;
  // This line is on the stack, so deleting the source grid must not free the entries of this list.
  src->m_lstRealHoriLines.push_back(&real);
  src->m_pLogicTable = new CLogicTable;
  src->m_pLogicTable->m_vecRowPos = {0, 50, 100};
  src->m_lstHoriLines.front()->m_lstCovered.push_back({1, 2});

  auto* copy = new CGrid(*src);
  EXPECT_EQ(copy->m_pageNum, 3);
  EXPECT_TRUE(copy->m_bFromTable);
  ASSERT_EQ(copy->m_lstHoriLines.size(), 3u);
  EXPECT_EQ(copy->m_pTopLine, copy->m_lstHoriLines.front());
  EXPECT_EQ(copy->m_pBottomLine, copy->m_lstHoriLines.back());
  EXPECT_EQ(copy->m_pLeftLine, copy->m_lstVertLines.front());
  EXPECT_EQ(copy->m_pRightLine, copy->m_lstVertLines.back());
  // A border pointer taken over unchanged would dangle once the source is deleted, so the copy
  // must point at a different object.
  EXPECT_NE(copy->m_pTopLine, src->m_pTopLine);
  // 100 is the last of the heights 0, 50 and 100, so the copy has kept the order of the lines.
  EXPECT_EQ(copy->m_pBottomLine->m_tableLine.m_layout.pos.y, 100);
  EXPECT_TRUE(copy->m_lstHoriLines.front()->m_lstCovered.empty());  // coverage is not copied
  EXPECT_TRUE(copy->m_lstRealHoriLines.empty());
  EXPECT_EQ(copy->m_pLogicTable, nullptr);

  auto* onPage = new CGrid(*src, 9);
  EXPECT_EQ(onPage->m_pageNum, 9);
  ASSERT_NE(onPage->m_pLogicTable, nullptr);
  EXPECT_NE(onPage->m_pLogicTable, src->m_pLogicTable);
  EXPECT_EQ(onPage->m_pLogicTable->m_vecRowPos.size(), 3u);

  // The copies go first: if they shared lines or the logic table with the source, the reads below
  // would touch freed memory and ASan would report it.
  delete copy;
  delete onPage;
  // The source is intact after its copies are gone.
  EXPECT_EQ(src->m_pTopLine->m_tableLine.m_layout.pos.y, 0);
  EXPECT_EQ(src->m_pLogicTable->m_vecRowPos.size(), 3u);
  delete src;
}

// Horizontal lines decide whether lines are copied at all: the three vertical ones here are
// dropped too, and the left border, set in the source, is null in the copy.
TEST(TableRecords, GridCopyWithoutHorizontalLinesHasNoLinesAtAll) {
  CGrid* src = MakeGrid({}, {0, 50, 100});
  CGrid copy(*src);
  EXPECT_TRUE(copy.m_lstHoriLines.empty());
  EXPECT_TRUE(copy.m_lstVertLines.empty());
  EXPECT_EQ(copy.m_pLeftLine, nullptr);
  delete src;
}

// A border is carried over only when it is one of the grid's own lines. The stray line has no
// counterpart in the copy, so the result is null and not a pointer to the foreign object.
TEST(TableRecords, BorderPointerOutsideItsListStaysNullInTheCopy) {
  CGrid* src = MakeGrid({0, 100}, {0, 100});
  CLineObject stray;
  src->m_pBottomLine = &stray;  // not one of the grid's own lines
  CGrid copy(*src);
  EXPECT_EQ(copy.m_pTopLine, copy.m_lstHoriLines.front());
  EXPECT_EQ(copy.m_pBottomLine, nullptr);
  // Detaches the stack object before the grid is deleted, so the destructor cannot reach a line
  // the grid does not own.
  src->m_pBottomLine = nullptr;
  delete src;
}

}  // namespace
