// Tables whose rules are drawn by shapes rather than stroked lines (filled cells with white gaps,
// boxes drawn with a fill and a stroke, thin filled bars, white rules over a coloured band), and
// header rows ruled off above a ruled body.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/Decorations.h"
#include "layout/RulingLines.h"
#include "layout/TableDetect.h"
#include "tests/layout/PageFixture.h"

using namespace nsPDFData;
using namespace layouttest;

namespace {

using Page = TablePage;

void RunTableStep(CTextPage& page) {
  std::vector<CPathObject*> lines, rects;
  CollectDecorationShapes(&page, lines, rects, false);
  ApplyTextDecorations(&page, lines, rects, false);
  DetectTables(&page, rects, false, false);
  std::vector<CConsumedNode> consumed;
  RemoveConsumedShapes(page.m_vecPaths, consumed);
}

// The table's cell texts, row by row (one entry per cell in creation order of that row).
std::vector<std::vector<std::wstring>> Rows(const CLogicTable* t) {
  std::vector<std::vector<std::wstring>> rows(t->m_vecRowPos.size() - 1);
  for (const CLogicUnitCell* c : t->m_vecLogicCells) rows[c->m_startUnitCell.m_iRowNum - 1].push_back(CellText(c));
  return rows;
}

// The page holds one table whose cells hold the texts row by row, and of its words only the one
// outside the table stays page text.
void ExpectOneTable(const CTextPage& page, const std::vector<std::vector<std::wstring>>& texts, const wchar_t* outside) {
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
  ASSERT_TRUE(t);
  ASSERT_EQ(t->m_vecRowPos.size(), texts.size() + 1);
  ASSERT_EQ(t->m_vecColPos.size(), texts[0].size() + 1);
  EXPECT_EQ(Rows(t), texts);
  std::vector<CTextWord*> left = PageWords(page);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->m_strText, outside);
}

// Cell words of a table turned a quarter to the left (its text reads upward), each a turned text box
// of its own: the word of row r and column c stands in the turned frame (x' = 800 - (y + h), y' = x
// on the 600 x 800 page) at x' = left + pitch * c, y' = 110 + 30r, 40 x 10.
void AddTurnedCellWords(CTextPage& page, const std::vector<std::vector<const wchar_t*>>& texts, float left = 110,
                        float pitch = 100) {
  int seq = 1;
  for (size_t r = 0; r < texts.size(); ++r)
    for (size_t c = 0; c < texts[r].size(); ++c) {
      CTextWord* w = MakeWord(texts[r][c], 110 + 30.0f * r, 760 - left - pitch * static_cast<float>(c), 10, 40, seq++);
      auto* line = new CTextLine(emLine);
      line->m_lstWords.push_back(w);
      line->m_layout = w->m_layout;
      auto* box = new CTextBoxItem;
      box->m_pText = line;
      box->m_iAngle = 90;
      page.m_vecTextBoxes.push_back(box);
    }
}

const std::vector<float> kXs{100, 200, 300, 400}, kYs{100, 130, 160, 190};

// Words "r<row>c<col>" in every cell of the kXs x kYs grid.
void AddCellWords(CTextPage& page) {
  int seq = 1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      static std::vector<std::wstring> keep;
      keep.push_back(L"r" + std::to_wstring(r + 1) + L"c" + std::to_wstring(c + 1));
      AddWord(page, keep.back().c_str(), kXs[c] + 10, kYs[r] + 10, 30, 10, seq++);
    }
}

const std::vector<std::vector<std::wstring>> kCellTexts{
    {L"r1c1", L"r1c2", L"r1c3"}, {L"r2c1", L"r2c2", L"r2c3"}, {L"r3c1", L"r3c2", L"r3c3"}};

// A rectangle path drawn with a fill and a stroke (the "B" operator), as the capture records it.
CPathObject* AddFilledBox(CTextPage& page, float x, float y, float w, float h, CColor fill, int node) {
  CPathObject* p = AddFilledRect(page, x, y, w, h, fill, node);
  for (CLineObject* s : p->m_vecLines) {
    s->m_bStroked = true;
    s->m_color = Rgb(0, 0, 0);
    s->m_fWidth = 1;
  }
  return p;
}

TEST(TableShapes, TablesDrawnByShapesAreFound) {
  struct Case {
    const char* name;
    std::function<void(CTextPage&)> draw;
  };
  const CColor grey = Rgb(220, 220, 220), blue = Rgb(40, 80, 160);
  const std::vector<Case> cases = {
      {"filled cells with white gaps",
       [&](CTextPage& page) {
         int node = 100;
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 3; ++c)
             AddFilledRect(page, kXs[c] + 1, kYs[r] + 1, 98, 28, grey, node++);
       }},
      {"filled row bands, every other one, under vertical rules",
       [&](CTextPage& page) {
         AddFilledRect(page, 100, 100, 300, 30, grey, 100);
         AddFilledRect(page, 100, 160, 300, 30, grey, 101);
         for (float x : kXs) AddStroke(page, x, 100, x, 190, 110 + static_cast<int>(x));
       }},
      {"cells boxed with a fill and a stroke, touching",
       [&](CTextPage& page) {
         int node = 100;
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 3; ++c) AddFilledBox(page, kXs[c], kYs[r], 100, 30, Rgb(255, 255, 255), node++);
       }},
      {"records boxed with a fill and a stroke, nearly touching, ruled inside",
       [&](CTextPage& page) {
         for (int r = 0; r < 3; ++r) {
           AddFilledBox(page, 100, kYs[r] + 1, 300, 28, Rgb(255, 255, 255), 100 + r);
           AddStroke(page, 200, kYs[r] + 1, 200, kYs[r] + 29, 110 + 2 * r);
           AddStroke(page, 300, kYs[r] + 1, 300, kYs[r] + 29, 111 + 2 * r);
         }
       }},
      {"rules drawn as thin filled bars",
       [&](CTextPage& page) {
         int node = 100;
         for (float y : kYs) AddFilledRect(page, 100, y - 0.5f, 300, 1, Rgb(0, 0, 0), node++);
         for (float x : kXs) AddFilledRect(page, x - 0.5f, 100, 1, 90, Rgb(0, 0, 0), node++);
       }},
      {"white rules over a coloured band",
       [&](CTextPage& page) {
         AddFilledRect(page, 100, 100, 300, 90, blue, 100);
         int node = 110;
         for (float y : {130.0f, 160.0f}) AddStroke(page, 100, y, 400, y, node++)->m_vecLines[0]->m_color = Rgb(255, 255, 255);
         for (float x : {200.0f, 300.0f}) AddStroke(page, x, 100, x, 190, node++)->m_vecLines[0]->m_color = Rgb(255, 255, 255);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    c.draw(page);
    AddCellWords(page);
    AddWord(page, L"outside", 100, 300, 60, 10, 50);
    RunTableStep(page);
    ExpectOneTable(page, kCellTexts, L"outside");
  }
}

TEST(TableShapes, ShapesAloneMakeNoTableOfLooseText) {
  // A coloured box with a paragraph, a highlighted word, and two panels side by side: no grid of
  // two rows and two columns, so no table.
  Page page;
  AddFilledRect(page, 100, 100, 300, 60, Rgb(230, 230, 250), 1);
  AddWord(page, L"boxed", 110, 110, 40, 10, 1);
  AddWord(page, L"text", 110, 130, 40, 10, 2);
  AddFilledRect(page, 100, 300, 40, 12, Rgb(255, 255, 0), 2);
  AddWord(page, L"marked", 100, 301, 40, 10, 3);
  AddFilledRect(page, 100, 400, 150, 80, Rgb(200, 230, 200), 3);
  AddFilledRect(page, 250, 400, 150, 80, Rgb(230, 200, 200), 4);
  AddWord(page, L"left", 110, 410, 40, 10, 4);
  AddWord(page, L"right", 260, 410, 40, 10, 5);
  RunTableStep(page);
  EXPECT_TRUE(page.m_vecTableGrids.empty());
  EXPECT_EQ(PageWords(page).size(), 5u);
}

TEST(TableShapes, HeaderRowsAboveARuledBodyJoinTheTable) {
  struct Case {
    const char* name;
    std::function<void(CTextPage&)> draw;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {"header under horizontal rules only",
       [](CTextPage& page) {
         AddStroke(page, 100, 60, 400, 60, 90);
         AddStroke(page, 100, 80, 400, 80, 91);
       },
       6},
      {"header rules that stop short of the body's border",
       [](CTextPage& page) {
         AddStroke(page, 103, 60, 397, 60, 90);
         AddStroke(page, 200, 60, 200, 95, 91);
       },
       5},
      {"header in a filled band",
       [](CTextPage& page) { AddFilledRect(page, 100, 60, 300, 40, Rgb(40, 80, 160), 90); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    AddRuledGrid(page, kXs, kYs, 1);
    c.draw(page);
    AddCellWords(page);
    AddWord(page, L"Head", 110, 65, 40, 10, 40);
    AddWord(page, L"Er", 310, 85, 20, 10, 41);
    AddWord(page, L"Title", 100, 20, 400, 10, 42);  // above the header's top rule: stays text
    RunTableStep(page);
    ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
    const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m_vecRowPos.size(), c.rows);
    EXPECT_FLOAT_EQ(t->m_vecRowPos.front(), 60);
    EXPECT_EQ(t->m_vecColPos.size(), 4u);
    std::wstring header;
    for (const CLogicUnitCell* cell : t->m_vecLogicCells)
      if (t->m_vecRowPos[cell->m_startUnitCell.m_iRowNum - 1] < 100) header += CellText(cell) + L";";
    EXPECT_NE(header.find(L"Head"), std::wstring::npos) << header;
    EXPECT_NE(header.find(L"Er"), std::wstring::npos) << header;
    EXPECT_EQ(Rows(t).back(), kCellTexts.back());
    std::vector<CTextWord*> left = PageWords(page);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->m_strText, L"Title");
  }
}

TEST(TableShapes, TextWiderThanTheTableAboveItIsNoHeader) {
  // A paragraph between a rule and the table that runs past the table's edge stays a paragraph.
  Page page;
  AddRuledGrid(page, kXs, kYs, 1);
  AddStroke(page, 50, 60, 450, 60, 90);
  AddCellWords(page);
  AddWord(page, L"A paragraph wider than the table", 60, 75, 380, 10, 40);
  RunTableStep(page);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
  EXPECT_EQ(t->m_vecRowPos.size(), 4u);
  EXPECT_FLOAT_EQ(t->m_vecRowPos.front(), 100);
  EXPECT_EQ(PageWords(page).size(), 1u);
}

}  // namespace

namespace {

// A 2 x 3 table turned a quarter to the left on the page (its text reads upward): in the turned
// frame its rows run down and its columns right; on the page its rows are columns from the left and
// its columns rise from the bottom. Each cell word is a turned text box of its own.
TEST(TableShapes, TurnedTableIsReadInTheFrameOfItsText) {
  Page page;  // 600 x 800
  // Turned frame x' = 800 - (y + h), y' = x. Rows at y' 100, 130, 160 are page x 100, 130, 160;
  // columns at x' 100, 200, 300, 400 are page y 700, 600, 500, 400.
  for (float x : {100.0f, 130.0f, 160.0f}) AddStroke(page, x, 400, x, 700, 1 + static_cast<int>(x));
  for (float y : {400.0f, 500.0f, 600.0f, 700.0f}) AddStroke(page, 100, y, 160, y, 1 + static_cast<int>(y));
  AddTurnedCellWords(page, {{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}});
  AddWord(page, L"upright", 300, 100, 60, 10, 50);
  RunTableStep(page);

  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CGrid* grid = page.m_vecTableGrids[0];
  const CLogicTable* t = grid->m_pLogicTable;
  ASSERT_TRUE(t);
  ASSERT_EQ(t->m_vecRowPos.size(), 3u);
  ASSERT_EQ(t->m_vecColPos.size(), 4u);
  EXPECT_EQ(Rows(t), (std::vector<std::vector<std::wstring>>{{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}}));
  // The table stands where its rules are, three columns 100 wide and two rows 30 high.
  EXPECT_FLOAT_EQ(grid->m_layout.pos.x, 100);
  EXPECT_FLOAT_EQ(grid->m_layout.pos.y, 400);
  EXPECT_FLOAT_EQ(t->m_vecColPos.front(), 100);
  EXPECT_FLOAT_EQ(t->m_vecRowPos.front(), 400);
  EXPECT_NEAR(t->m_vecColPos.back() - t->m_vecColPos.front(), 300, 1.5);  // the rules are 1 thick
  EXPECT_NEAR(t->m_vecRowPos.back() - t->m_vecRowPos.front(), 60, 1.5);
  // The turned text boxes went into the table; upright text stays.
  EXPECT_TRUE(page.m_vecTextBoxes.empty());
  ASSERT_EQ(PageWords(page).size(), 1u);
}

}  // namespace

namespace {

// Rows told apart by filled bands or rules while nothing is drawn between the columns: the columns
// come from the gaps that the text leaves clear in every row.
const std::vector<float> kBandYs{100, 130, 160, 190, 220};

// Words "r<row>c<col>" in three columns (x 110, 210, 310) of each of the four kBandYs rows.
void AddBandWords(CTextPage& page) {
  static const wchar_t* texts[4][3] = {{L"Region", L"Units", L"Share"},
                                       {L"North", L"12", L"40%"},
                                       {L"South", L"7", L"25%"},
                                       {L"East", L"11", L"35%"}};
  int seq = 1;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) AddWord(page, texts[r][c], 110 + 100.0f * c, kBandYs[r] + 10, 30, 10, seq++);
}

const std::vector<std::vector<std::wstring>> kBandTexts{
    {L"Region", L"Units", L"Share"}, {L"North", L"12", L"40%"}, {L"South", L"7", L"25%"}, {L"East", L"11", L"35%"}};

void AddGreyBands(CTextPage& page) {
  for (int r = 0; r < 4; ++r) AddFilledRect(page, 100, kBandYs[r] + 1, 300, 28, Rgb(220, 220, 220), 100 + r);
}

// Thin filled bars between the rows and at the table's sides only.
void AddRowBars(CTextPage& page) {
  int node = 100;
  for (float y : kBandYs) AddFilledRect(page, 100, y - 0.5f, 300, 1, Rgb(0, 0, 0), node++);
  for (float x : {100.0f, 400.0f}) AddFilledRect(page, x - 0.5f, 100, 1, 120, Rgb(0, 0, 0), node++);
}

// Words side by side from x with the given widths, 10 high, gap apart.
void AddLineOfWords(CTextPage& page, float x, float y, const std::vector<float>& widths, float gap, int& seq) {
  static const wchar_t* kWords[] = {L"the", L"rows", L"of", L"a", L"plain", L"paragraph", L"run", L"on"};
  for (size_t i = 0; i < widths.size(); ++i) {
    AddWord(page, kWords[i % 8], x, y, widths[i], 10, seq++);
    x += widths[i] + gap;
  }
}

// The ways of telling the rows apart with nothing drawn between the columns.
struct RowDrawing {
  const char* name;
  std::function<void(CTextPage&)> draw;
};
const std::vector<RowDrawing> kRowDrawings = {
    {"filled row bands with white gaps", AddGreyBands},
    {"rules as thin filled bars between the rows", AddRowBars},
    {"stroked rules between the rows and at the sides",
     [](CTextPage& page) {
       int node = 100;
       for (float y : kBandYs) AddStroke(page, 100, y, 400, y, node++);
       for (float x : {100.0f, 400.0f}) AddStroke(page, x, 100, x, 220, node++);
     }},
};

TEST(TableShapes, ColumnsAreTakenFromTheTextWhereOnlyRowsAreDrawn) {
  for (const RowDrawing& c : kRowDrawings) {
    SCOPED_TRACE(c.name);
    Page page;
    c.draw(page);
    AddBandWords(page);
    AddWord(page, L"outside", 100, 300, 60, 10, 50);
    RunTableStep(page);
    ExpectOneTable(page, kBandTexts, L"outside");
  }
}

TEST(TableShapes, ATitleRowAboveTextColumnsStaysOneCell) {
  Page page;
  AddRowBars(page);
  AddFilledRect(page, 100, 69.5f, 300, 1, Rgb(0, 0, 0), 90);
  AddFilledRect(page, 99.5f, 70, 1, 30, Rgb(0, 0, 0), 91);
  AddFilledRect(page, 399.5f, 70, 1, 30, Rgb(0, 0, 0), 92);
  // The title's words stand a word space apart, one of them across the first column boundary.
  int seq = 40;
  AddLineOfWords(page, 110, 80, {40, 45, 30, 50}, 2.5f, seq);
  AddBandWords(page);
  RunTableStep(page);
  ASSERT_EQ(page.m_vecTableGrids.size(), 1u);
  const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
  ASSERT_TRUE(t);
  ASSERT_EQ(t->m_vecRowPos.size(), 6u);
  ASSERT_EQ(t->m_vecColPos.size(), 4u);
  std::vector<std::vector<std::wstring>> want = {{L"the rows of a"}};
  want.insert(want.end(), kBandTexts.begin(), kBandTexts.end());
  EXPECT_EQ(Rows(t), want);
}

TEST(TableShapes, TextBetweenRowsWithoutColumnsMakesNoTable) {
  struct Case {
    const char* name;
    std::function<void(CTextPage&, int&)> text;
  };
  const std::vector<Case> cases = {
      {"a paragraph, word spaces apart",
       [](CTextPage& page, int& seq) {
         for (int r = 0; r < 4; ++r) AddLineOfWords(page, 105, kBandYs[r] + 10, {20, 30, 12, 8, 28, 55, 20, 14}, 2.5f, seq);
       }},
      {"a justified paragraph, its spaces wide and nowhere in line",
       [](CTextPage& page, int& seq) {
         const std::vector<std::vector<float>> widths = {{22, 31, 12, 8, 28, 35, 20, 14, 25, 18, 30},
                                                         {15, 28, 9, 33, 12, 20, 26, 8, 30, 17, 22, 14},
                                                         {30, 18, 26, 11, 35, 22, 16, 28, 24, 31},
                                                         {12, 27, 19, 33, 8, 24, 30, 15, 21, 26, 29}};
         for (int r = 0; r < 4; ++r) {
           float total = 0;
           for (float w : widths[r]) total += w;
           AddLineOfWords(page, 105, kBandYs[r] + 10, widths[r], (290 - total) / static_cast<float>(widths[r].size() - 1), seq);
         }
       }},
      {"two records only",
       [](CTextPage& page, int& seq) {
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 3; ++c) AddWord(page, L"cell", 110 + 100.0f * c, kBandYs[r] + 10, 30, 10, seq++);
       }},
      {"two columns of prose",
       [](CTextPage& page, int& seq) {
         for (int r = 0; r < 4; ++r) {
           AddLineOfWords(page, 105, kBandYs[r] + 10, {20, 30, 12, 8, 28, 20}, 2.5f, seq);
           AddLineOfWords(page, 260, kBandYs[r] + 10, {25, 12, 30, 14, 22, 20}, 2.5f, seq);
         }
       }},
  };
  for (const Case& c : cases) {
    for (const RowDrawing& rows : kRowDrawings) {
      SCOPED_TRACE(std::string(c.name) + ", " + rows.name);
      Page page;
      rows.draw(page);
      int seq = 1;
      c.text(page, seq);
      const size_t words = PageWords(page).size();
      RunTableStep(page);
      EXPECT_TRUE(page.m_vecTableGrids.empty());
      EXPECT_EQ(PageWords(page).size(), words);
    }
  }
}

// A 3 x 3 table turned a quarter to the left whose rows only are ruled (vertical rules on the page)
// inside a frame: read in the frame of its text, its columns come from the text.
TEST(TableShapes, TurnedTableRuledBetweenRowsOnlyTakesColumnsFromItsText) {
  Page page;  // 600 x 800; turned frame x' = 800 - (y + h), y' = x
  for (float x : {100.0f, 130.0f, 160.0f, 190.0f}) AddStroke(page, x, 400, x, 700, 1 + static_cast<int>(x));
  for (float y : {400.0f, 700.0f}) AddStroke(page, 100, y, 190, y, 1 + static_cast<int>(y));
  AddTurnedCellWords(page, {{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}, {L"Pears", L"7", L"60%"}});
  AddWord(page, L"upright", 300, 100, 60, 10, 50);
  RunTableStep(page);
  ExpectOneTable(page, {{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}, {L"Pears", L"7", L"60%"}}, L"upright");
  EXPECT_TRUE(page.m_vecTextBoxes.empty());
}

}  // namespace

namespace {

// A turned table 700 wide in the frame of its text on a page 600 wide: upright it is narrowed to the
// page's width, each cell's text moving with its cell, so no column falls past the page's edge.
TEST(TableShapes, AnUprightTableWiderThanThePageIsNarrowedOntoIt) {
  Page page;  // 600 x 800; turned frame x' = 800 - (y + h), y' = x
  for (float x : {100.0f, 130.0f, 160.0f, 190.0f}) AddStroke(page, x, 50, x, 750, 1 + static_cast<int>(x));
  for (float y : {50.0f, 750.0f}) AddStroke(page, 100, y, 190, y, 1 + static_cast<int>(y));
  AddTurnedCellWords(page, {{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}, {L"Pears", L"7", L"60%"}}, 60, 320);
  AddWord(page, L"upright", 300, 100, 60, 10, 50);
  RunTableStep(page);
  ExpectOneTable(page, {{L"Name", L"Count", L"Share"}, {L"Apples", L"12", L"40%"}, {L"Pears", L"7", L"60%"}}, L"upright");
  const CLogicTable* t = page.m_vecTableGrids[0]->m_pLogicTable;
  EXPECT_GE(t->m_vecColPos.front(), 0);
  EXPECT_LE(t->m_vecColPos.back(), 600.5f);
  EXPECT_GT(t->m_vecColPos.back() - t->m_vecColPos.front(), 590);
  // Every cell's words stand inside the cell.
  for (const CLogicUnitCell* c : t->m_vecLogicCells) {
    const float left = t->m_vecColPos[c->m_startUnitCell.m_iColNum - 1];
    for (CTextBase* l : static_cast<CTextLine*>(c->m_pContent)->m_lstChildren)
      for (CTextBase* w : static_cast<CTextLine*>(l)->m_lstWords) EXPECT_GE(w->m_layout.pos.x, left - 0.5f) << CellText(c);
  }
}

}  // namespace
