// Runs the decoration, table and graphics steps over many generated pages of mixed drawings and text
// (ruled grids, stray rules, slanted and curved strokes, fills, duplicated text) and checks that the
// model stays consistent. Under the sanitizers this also catches memory faults.
#include <gtest/gtest.h>

#include <random>

#include "layout/Decorations.h"
#include "layout/DrawingGroups.h"
#include "layout/RulingLines.h"
#include "layout/TableCells.h"
#include "layout/TableDetect.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

// Deletes the grids left in m_vecTableGrids when it goes out of scope, so a grid held by a
// unique_ptr in a test must not end up in that list as well.
struct Page : CTextPage {
  Page() { m_layout = R(0, 0, 600, 800); }
  ~Page() {
    for (CGrid* g : m_vecTableGrids) delete g;
  }
};

// Draws all its values from one random engine. Adding, removing or reordering a draw therefore
// changes everything generated after it for the same seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : m_rng(seed) {}

  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(m_rng); }
  int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(m_rng); }

  void Fill(CTextPage& page) {
    int node = 1, seq = 0;
    for (int g = Int(0, 3); g > 0; --g) {
      // Edges are running sums with steps of at least 3, so they strictly increase. A grid may
      // leave the 600 x 800 page: x can reach 400 + 5 * 80 = 800 and y 600 + 6 * 40 = 840.
      std::vector<float> xs{Uniform(0, 400)}, ys{Uniform(0, 600)};
      for (int i = Int(1, 5); i > 0; --i) xs.push_back(xs.back() + Uniform(3, 80));
      for (int i = Int(1, 6); i > 0; --i) ys.push_back(ys.back() + Uniform(3, 40));
      AddRuledGrid(page, xs, ys, node, Uniform(0, 2));
      // Moves the node number on by one for each x and y edge; 3 x edges and 4 y edges take 7
      // numbers.
      node += static_cast<int>(xs.size() + ys.size());
      // Partial inner rules, for merged cells and completion.
      for (int i = Int(0, 3); i > 0; --i) {
        float x = Uniform(xs.front(), xs.back()), y0 = Uniform(ys.front(), ys.back());
        // The end lies 5 to 60 below a start anywhere in the grid, so the rule may stop inside a
        // cell, cross several rows or run out past the bottom edge.
        AddStroke(page, x, y0, x + Uniform(-0.5f, 0.5f), y0 + Uniform(5, 60), node++);
      }
      // Text in some cells, sometimes drawn twice.
      for (int i = Int(0, 8); i > 0; --i) {
        float x = Uniform(xs.front(), xs.back()), y = Uniform(ys.front(), ys.back());
        CTextWord* w = AddWord(page, L"cell", x, y, Uniform(5, 60), Uniform(4, 12), seq++);
        // About one word in four gets a copy of the same size, 0.4 to the right, with a sequence
        // number of its own.
        if (Int(0, 3) == 0) AddWord(page, L"cell", w->m_layout.pos.x + 0.4f, y, w->m_layout.siz.sx, w->m_layout.siz.sy, seq++);
      }
    }
    for (int i = Int(0, 15); i > 0; --i) {
      float x = Uniform(-20, 600), y = Uniform(-20, 800);
      switch (Int(0, 5)) {
        case 0:
          // The offsets are signed, so a stroke may run right to left, and a short one may be as
          // steep as it is long.
          AddStroke(page, x, y, x + Uniform(-300, 300), y + Uniform(-3, 3), node++, Uniform(0, 3));
          break;
        case 1:
          AddStroke(page, x, y, x + Uniform(-3, 3), y + Uniform(-300, 300), node++, Uniform(0, 3));
          break;
        case 2: {
          CPathObject* p = AddStroke(page, x, y, x + Uniform(-50, 50), y + Uniform(-50, 50), node++);
          p->m_vecLines[0]->m_bCurve = Int(0, 1) == 1;
          break;
        }
        case 3: {
          CPathObject* p = AddFilledRect(page, x, y, Uniform(1, 200), Uniform(1, 60),
                                         Rgb(Int(0, 255), Int(200, 255), Int(0, 255)), node++);
          if (Int(0, 4) == 0) {
            // About one fill in five is marked box-only, with a raster box equal to its layout.
            p->m_bBoxOnly = true;
            p->m_rasterBox = p->m_layout;
          }
          break;
        }
        case 4:
          AddWord(page, L"free", x, y, Uniform(5, 80), Uniform(4, 14), seq++);
          break;
        default: {
          auto* img = new CImageObject;
          // Sizes may be negative and the position may be off the page. The image checks after
          // GroupPageGraphics rely on such input being present.
          img->m_layout = R(x, y, Uniform(-5, 200), Uniform(-5, 200));
          img->m_nNodeNum = node++;
          page.m_lstImages.push_back(img);
        }
      }
    }
    page.m_lstObjects.sort(CompareByTop);
  }

  // Builds a user-drawn area that stays on the page (x + w is at most 600, y + h at most 800). The
  // border pointers and the line lists share the same line objects.
  std::unique_ptr<CGrid> Area() {
    auto g = std::make_unique<CGrid>();
    float x = Uniform(0, 400), y = Uniform(0, 600), w = Uniform(10, 200), h = Uniform(10, 200);
    g->m_layout = R(x, y, w, h);
    g->m_pTopLine = MakeGridLine(x, y, w, 1);
    g->m_pBottomLine = MakeGridLine(x, y + h, w, 1);
    g->m_pLeftLine = MakeGridLine(x, y, 1, h);
    g->m_pRightLine = MakeGridLine(x + w, y, 1, h);
    g->m_lstHoriLines = {g->m_pTopLine, g->m_pBottomLine};
    g->m_lstVertLines = {g->m_pLeftLine, g->m_pRightLine};
    // In half of the areas a middle rule goes between top and bottom, which keeps the horizontal
    // list ordered by y and splits the area into two rows.
    if (Int(0, 1)) g->m_lstHoriLines.insert(std::next(g->m_lstHoriLines.begin()), MakeGridLine(x, y + h / 2, w, 1));
    return g;
  }

 private:
  std::mt19937 m_rng;
};

// Returns void because gtest's ASSERT macros need it; a failed ASSERT leaves this function only,
// and the calling test goes on.
void CheckTables(const CTextPage& page) {
  for (const CGrid* g : page.m_vecTableGrids) {
    const CLogicTable* t = g->m_pLogicTable;
    ASSERT_TRUE(t);
    EXPECT_TRUE(g->m_lstRealHoriLines.empty() && g->m_lstRealVertLines.empty());
    // The position lists hold edges, so 4 row positions mean 3 rows.
    size_t rows = t->m_vecRowPos.size() - 1, cols = t->m_vecColPos.size() - 1;
    std::vector<int> cover(rows * cols, 0);
    for (const CLogicUnitCell* c : t->m_vecLogicCells) {
      CLayout r;
      ASSERT_TRUE(GetCellRect(t, c, r));
      // Cell row and column numbers start at 1 and the end cell is inclusive. With 3 columns, row
      // 2, column 3 counts at index (2 - 1) * 3 + (3 - 1) = 5.
      for (int i = c->m_startUnitCell.m_iRowNum; i <= c->m_endUnitCell.m_iRowNum; ++i)
        for (int j = c->m_startUnitCell.m_iColNum; j <= c->m_endUnitCell.m_iColNum; ++j)
          ++cover[(i - 1) * cols + (j - 1)];
      if (!c->m_pContent) continue;
      // Words inside a table must carry the sequence number -1, while those still on the page keep
      // the non-negative one they were given. The two checks together tell taken words from
      // remaining ones.
      for (CTextBase* l : static_cast<CTextLine*>(c->m_pContent)->m_lstChildren)
        for (CTextBase* w : static_cast<CTextLine*>(l)->m_lstWords) EXPECT_EQ(static_cast<CTextWord*>(w)->m_nSeqNum, -1);
    }
    for (int n : cover) EXPECT_EQ(n, 1);  // every unit cell in exactly one cell
  }
  for (const CTextWord* w : PageWords(page)) EXPECT_GE(w->m_nSeqNum, 0);
}

TEST(TablePipelineRobustness, GeneratedPagesStayConsistent) {
  size_t tables = 0, trimmed = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    Generator gen(seed);
    Page page;
    gen.Fill(page);
    std::vector<CPathObject*> lines, rects;
    CollectDecorationShapes(&page, lines, rects, false);
    ApplyTextDecorations(&page, lines, rects, false);
    std::vector<std::unique_ptr<CGrid>> areas;
    // Every third seed builds tables from 1 to 3 given areas, the others detect them. The raw
    // pointers only borrow the areas, which outlive the checks below.
    if (seed % 3 == 0) {
      for (int i = gen.Int(1, 3); i > 0; --i) areas.push_back(gen.Area());
      std::vector<CGrid*> raw;
      for (auto& a : areas) raw.push_back(a.get());
      BuildUserTables(&page, rects, raw);
    } else {
      DetectTables(&page, rects, false, false);
    }
    CheckTables(page);
    tables += page.m_vecTableGrids.size();
    // Counted before RemoveConsumedShapes works on the same paths, while the covered stretches can
    // still be read from the lines.
    for (const CPathObject* p : page.m_vecPaths)
      for (const CLineObject* s : p->m_vecLines) trimmed += s->m_lstCovered.empty() ? 0 : 1;
    std::vector<CConsumedNode> consumed;
    RemoveConsumedShapes(page.m_vecPaths, consumed);
    for (const CPathObject* p : page.m_vecPaths) {
      // A path that has lost all its lines must not stay in the list.
      ASSERT_FALSE(p->m_vecLines.empty());
      for (const CLineObject* s : p->m_vecLines) {
        EXPECT_GE(s->m_layout.siz.sx, 0);
        EXPECT_GE(s->m_layout.siz.sy, 0);
      }
    }
    GroupPageGraphics(&page, nullptr);
    for (const CImageObject* img : page.m_lstImages) {
      EXPECT_GE(img->m_layout.pos.x, 0);
      EXPECT_GE(img->m_layout.siz.sx, 0.1f);
    }
  }
  // The generated pages exercise the paths that matter: tables found and rules partly covered.
  EXPECT_GT(tables, 10u);
  // Without these minimums the test could pass on pages where the loops above had nothing to
  // check.
  EXPECT_GT(trimmed, 0u);
}

TEST(TablePipelineRobustness, EditorAnalysisOnGeneratedPages) {
  for (unsigned seed = 100; seed < 130; ++seed) {
    SCOPED_TRACE(seed);
    Generator gen(seed);
    Page page;
    gen.Fill(page);
    DetectPageTables(&page);
    CheckTables(page);
    for (int i = 0; i < 3; ++i) {
      auto area = gen.Area();
      // The three rounds run with both flags off, then the first alone, then the second alone,
      // each on a new area of the same page.
      DetectTableInArea(&page, area.get(), i == 1, i == 2);
      // An area may yield no table, which is accepted; only a table that exists has its cells
      // checked.
      if (area->m_pLogicTable) {
        CLayout r;
        for (const CLogicUnitCell* c : area->m_pLogicTable->m_vecLogicCells)
          EXPECT_TRUE(GetCellRect(area->m_pLogicTable, c, r));
      }
      // Runs whether or not a table was found. Nothing is checked afterwards, so this call only
      // has to finish without a memory fault.
      RebuildLogicTable(area.get());
    }
  }
}

}  // namespace
