/*
 * Checks how a page's drawn paths are gathered into groups that become pictures, stay shapes or
 * vanish, and how its images are clipped and merged. A test fills a 600 x 800 page with paths or
 * images, in some cases with table grids or image areas too, runs the pass on it and reads the
 * page's path and image lists, which are changed in place. The overlap test is handed to the
 * grouping as a callback. Node numbers follow drawing order and let a result be matched to its
 * input.
 */
#include <gtest/gtest.h>

#include <memory>

#include "layout/DrawingGroups.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// The capture's image-area test, as the reader hands it in: more than 6 points of overlap both ways.
bool OverlapsArea(const std::vector<CGrid*>& grids, const CLayout& box) {
  for (const CGrid* g : grids) {
    CLayout i = IntersectRect(g->m_layout, box);
    if (i.siz.sx > 6 && i.siz.sy > 6) return true;
  }
  return false;
}

struct Page : CTextPage {
  Page() { m_layout = R(0, 0, 600, 800); }
};

// A stroked path of n short segments inside the box {x, y, w, h}.
CPathObject* AddDrawing(CTextPage& page, float x, float y, float w, float h, int n, int node) {
  auto* p = new CPathObject;
  p->m_bFilled = false;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n);
    // Each segment runs the full height while its ends move across: with x = 100, w = 10 and n = 5
    // the first goes from 100 to 110 and the last, at t = 0.8, from 108 to 102. So n can grow
    // without enlarging the box.
    p->m_vecLines.push_back(MakeSegment(x + t * w, y, x + w - t * w, y + h));
  }
  p->m_layout = R(x, y, w, h);
  p->m_nNodeNum = node;
  page.m_vecPaths.push_back(p);
  return p;
}

CImageObject* AddImage(CTextPage& page, CLayout r, int node) {
  auto* img = new CImageObject;
  img->m_layout = r;
  img->m_nNodeNum = node;
  page.m_lstImages.push_back(img);
  return img;
}

TEST(DrawingGroups, ManySegmentsInASmallBoxBecomeAPicture) {
  Page page;
  // One path alone has 5 segments against sqrt(10 * 10) = 10 and would stay a shape; only the four
  // as one group are dense enough. The node numbers fall from 40 to 37, so the smallest belongs to
  // the path added last.
  for (int i = 0; i < 4; ++i) AddDrawing(page, 100, 100, 10, 10, 5, 40 - i);  // 20 segments together
  GroupPageGraphics(&page, OverlapsArea);
  EXPECT_TRUE(page.m_vecPaths.empty());
  ASSERT_EQ(page.m_lstImages.size(), 1u);
  const CImageObject* img = page.m_lstImages.front();
  EXPECT_FLOAT_EQ(img->m_layout.pos.x, 100);
  EXPECT_FLOAT_EQ(img->m_layout.siz.sx, 12);
  EXPECT_FLOAT_EQ(img->m_layout.siz.sy, 12);
  EXPECT_EQ(img->m_nNodeNum, 37);  // the earliest drawn path
}

TEST(DrawingGroups, SimpleOrFlatDrawingsStayShapes) {
  Page page;
  CPathObject* wide = AddDrawing(page, 100, 100, 200, 10, 5, 2);  // sqrt(2000) = 44 is not below 5
  // Its 30 segments against sqrt(50), about 7, would be dense enough, so the height alone keeps it
  // a shape.
  CPathObject* flat = AddDrawing(page, 100, 300, 50, 1, 30, 1);   // 1 point high
  GroupPageGraphics(&page, OverlapsArea);
  EXPECT_TRUE(page.m_lstImages.empty());
  ASSERT_EQ(page.m_vecPaths.size(), 2u);
  EXPECT_EQ(page.m_vecPaths[0], flat);  // sorted by node number
  EXPECT_EQ(page.m_vecPaths[1], wide);
}

TEST(DrawingGroups, DrawingsSideBySideStaySeparateGroups) {
  Page page;
  AddDrawing(page, 100, 100, 10, 10, 20, 1);
  // Joined, the two would have 22 segments in a box 120 x 10, where sqrt(1200) is about 35, and no
  // picture would come out. One picture and one remaining path therefore show that each was judged
  // alone.
  CPathObject* simple = AddDrawing(page, 210, 100, 10, 10, 2, 2);  // same height, 100 to the right
  GroupPageGraphics(&page, OverlapsArea);
  ASSERT_EQ(page.m_lstImages.size(), 1u);
  EXPECT_FLOAT_EQ(page.m_lstImages.front()->m_layout.pos.x, 100);
  ASSERT_EQ(page.m_vecPaths.size(), 1u);
  EXPECT_EQ(page.m_vecPaths[0], simple);
}

TEST(DrawingGroups, ADrawingInAUserImageAreaLeavesNothing) {
  Page page;
  CGrid area;
  area.m_gridType = 2;
  area.m_layout = R(50, 50, 200, 200);
  page.m_vecImageAreas.push_back(&area);
  // Dense enough for a picture on a free page, but its 10 x 10 overlap with the area passes
  // OverlapsArea, so the group goes without an image in its place.
  AddDrawing(page, 100, 100, 10, 10, 30, 1);
  GroupPageGraphics(&page, OverlapsArea);
  EXPECT_TRUE(page.m_lstImages.empty());
  EXPECT_TRUE(page.m_vecPaths.empty());
}

TEST(DrawingGroups, PicturesAbsorbPathsJustOutsideThem) {
  Page page;
  AddImage(page, R(100, 100, 100, 100), 5);
  AddStroke(page, 98.5f, 150, 150, 150, 6, 4);  // a line 4 wide, 1.5 out: margin half its width
  CPathObject* box = AddFilledRect(page, 97.5f, 120, 20, 20, Rgb(0, 0, 0), 7);  // 2.5 out, margin 2
  GroupPageGraphics(&page, OverlapsArea);
  ASSERT_EQ(page.m_vecPaths.size(), 1u);
  EXPECT_EQ(page.m_vecPaths[0], box);
  EXPECT_FLOAT_EQ(page.m_lstImages.front()->m_layout.pos.x, 98.5f);  // the line went into the picture
}

// The path itself is gone in each case; what varies is whether an image replaces it. A table
// suppresses the image, except where the cell's text is nearly white and needs the black box
// behind it to be seen.
TEST(DrawingGroups, BoxOnlyPathsBecomeImagesUnlessATableOrAreaHoldsThem) {
  struct Case {
    const char* what;
    bool inTable, whiteText;
    size_t images;
  } cases[] = {{"free", false, false, 1}, {"in a table", true, false, 0}, {"behind white table text", true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page;
    CPathObject* p = AddFilledRect(page, 100, 100, 50, 20, Rgb(0, 0, 0), 3);
    p->m_bBoxOnly = true;
    // Differs from the path's own box so that the checks can tell the two apart: the image's
    // position comes from here (102, not 100), its m_fPixelWidth from the path's width (50, not
    // 40).
    p->m_rasterBox = R(102, 101, 40, 18);
    CGrid grid;
    grid.m_layout = R(90, 90, 200, 100);
    grid.m_pLogicTable = new CLogicTable;
    auto* cell = new CLogicUnitCell;
    auto* block = new CTextLine(emBlock);
    auto* line = new CTextLine(emLine);
    CTextWord* w = MakeWord(L"t", 110, 105, 10, 10);
    if (c.whiteText) w->m_dRed = w->m_dGreen = w->m_dBlue = 0.95;
    line->m_lstWords.push_back(w);
    block->m_lstChildren.push_back(line);
    cell->m_pContent = block;
    grid.m_pLogicTable->m_vecLogicCells.push_back(cell);
    if (c.inTable) page.m_vecTableGrids.push_back(&grid);
    GroupPageGraphics(&page, OverlapsArea);
    EXPECT_TRUE(page.m_vecPaths.empty());
    ASSERT_EQ(page.m_lstImages.size(), c.images);
    if (c.images) {
      EXPECT_FLOAT_EQ(page.m_lstImages.front()->m_layout.pos.x, 102);
      EXPECT_FLOAT_EQ(page.m_lstImages.front()->m_fPixelWidth, 50);
      EXPECT_EQ(page.m_lstImages.front()->m_nNodeNum, 3);
    }
  }
}

TEST(DrawingGroups, ImagesAreClippedAndOverlappingOnesMerged) {
  Page page;
  AddImage(page, R(-10, 10, 50, 20), 1);
  AddImage(page, R(100, 10, 0.05f, 20), 2);
  AddImage(page, R(300, 0, 50, 40), 3);
  // Shares 30 x 10 with the image before it; the union runs from (300, 0) to (370, 70), hence 70
  // by 70 below. The merged picture ends up behind image 4 in the list.
  AddImage(page, R(320, 30, 50, 40), 9);
  AddImage(page, R(300, 90, 50, 40), 4);  // 20 below, no vertical overlap
  NormalizePageImages(&page);
  ASSERT_EQ(page.m_lstImages.size(), 3u);
  auto it = page.m_lstImages.begin();
  EXPECT_FLOAT_EQ((*it)->m_layout.pos.x, 0);
  EXPECT_FLOAT_EQ((*it)->m_layout.siz.sx, 40);
  ++it;
  EXPECT_EQ((*it)->m_nNodeNum, 4);
  ++it;
  EXPECT_EQ((*it)->m_nNodeNum, 9);  // merged, with the larger node number
  EXPECT_FLOAT_EQ((*it)->m_layout.siz.sx, 70);
  EXPECT_FLOAT_EQ((*it)->m_layout.siz.sy, 70);
  SortPageImages(&page);
  EXPECT_EQ(page.m_lstImages.front()->m_nNodeNum, 9);
}

TEST(DrawingGroups, PageWithoutDrawingsIsLeftAlone) {
  Page page;
  GroupPageGraphics(&page, OverlapsArea);
  EXPECT_TRUE(page.m_lstImages.empty());
  EXPECT_TRUE(page.m_vecPaths.empty());
}

TEST(DrawingGroups, TooManyImagesMakeOnePagePicture) {
  Page page;
  // The images are 5 wide at a pitch of 6, so none overlap and merging cannot lower their number.
  // Their node numbers start at 2, so the 1 expected below belongs to the new page picture and not
  // to one of them.
  for (int i = 0; i < 10001; ++i) AddImage(page, R((i % 100) * 6.0f, (i / 100) * 6.0f, 5, 5), i + 2);
  AddStroke(page, 10, 790, 200, 790, 20000);
  GroupPageGraphics(&page, OverlapsArea);
  EXPECT_TRUE(page.m_vecPaths.empty());
  ASSERT_EQ(page.m_lstImages.size(), 1u);
  EXPECT_EQ(page.m_lstImages.front()->m_nNodeNum, 1);
  EXPECT_FLOAT_EQ(page.m_lstImages.front()->m_layout.siz.sy, 800);
}

}  // namespace
