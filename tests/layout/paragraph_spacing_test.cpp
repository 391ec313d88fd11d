/*
 * Checks how positions on a page are turned into paragraph settings: space before, spacer lines,
 * indents and line spacing. ApplySpaceBefore handles the gap above a paragraph and returns what it
 * could not place. LayoutParagraphSpacing works out a whole paragraph and reports its bottom and
 * right limit through reference arguments. LayoutTextBox and LayoutTableCellParagraphs first wrap
 * bare lines in paragraphs. The lists hold raw pointers, so tests that build their own list delete
 * its nodes, including spacers added by the call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PageBuilder.h"
#include "layout/ParagraphSpacing.h"

using namespace pagebuild;

namespace {

// The bounds are taken from the children, so they are updated only after the last child has been
// added.
CTextLine* Group(std::initializer_list<CTextBase*> children) {
  auto* p = new CTextLine(emParagraph);
  for (CTextBase* c : children) p->m_lstChildren.push_back(c);
  UpdateLineBounds(p);
  return p;
}

// Collects the heights of the spacer lines in list order and, on the way, checks that each is an
// empty paragraph with spacing rule 2. A malformed spacer therefore fails the calling test even if
// its height is right. Other nodes are skipped.
std::vector<float> SpacerHeights(const CNodeList& list) {
  std::vector<float> out;
  for (CTextBase* n : list) {
    auto* l = dynamic_cast<CTextLine*>(n);
    if (l && l->m_bSpaceLine) {
      EXPECT_EQ(l->m_nLineSpacingRule, 2);
      EXPECT_EQ(l->m_type, emParagraph);
      EXPECT_TRUE(l->m_lstChildren.empty());
      out.push_back(l->m_fLineSpacing);
    }
  }
  return out;
}

// The paragraph above ends at 100. Small gaps become space before in steps of 0.05, so 3.07 gives
// 3.05 and returns about 0.02. Larger ones become spacers of 10 points while at least 20 remain,
// and the last takes what is left: 45 gives 10, 10, 10 and 15, while 20 gives 10 and 10.
TEST(ApplySpaceBefore, GapsBecomeSpaceBeforeOrSpacerLines) {
  struct Case {
    float gap;
    float spaceBefore;
    std::vector<float> spacers;
  } cases[] = {
      {3, 3, {}}, {3.07f, 3.05f, {}}, {5, 0, {5}}, {45, 0, {10, 10, 10, 15}}, {25, 0, {10, 15}}, {20, 0, {10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    CNodeList parent;
    parent.push_back(Group({Line({FW(L"above", 50, 88)})}));
    CTextLine* P = Group({Line({FW(L"below", 50, 100 + c.gap)})});
    parent.push_back(P);
    // The iterator must point at P itself, since the spacers are inserted in front of it.
    float rest = ApplySpaceBefore(P, parent, std::prev(parent.end()), 100);
    EXPECT_NEAR(P->m_fSpaceBefore, c.spaceBefore, 1e-5);
    EXPECT_EQ(SpacerHeights(parent), c.spacers);
    EXPECT_GE(rest, 0);
    EXPECT_LT(rest, 0.05f);
    EXPECT_EQ(parent.back(), P);  // spacers go before the paragraph
    // Runs over the list as it is after the call, so the inserted spacers are freed too.
    for (CTextBase* n : parent) delete n;
  }
}

// The line spans 98 to 110 and the text above ends at 100. Its top moves to 100 while its bottom
// stays at 110, so the text below is not pushed down and the height falls from 12 to 10.
TEST(ApplySpaceBefore, OverlappingParagraphMovesDownAndShrinks) {
  CNodeList parent;
  CTextLine* line = Line({FW(L"below", 50, 98)});
  CTextLine* P = Group({line});
  parent.push_back(Group({Line({FW(L"above", 50, 88)})}));
  parent.push_back(P);
  EXPECT_FLOAT_EQ(ApplySpaceBefore(P, parent, std::prev(parent.end()), 100), 0);
  EXPECT_FLOAT_EQ(line->m_layout.pos.y, 100);
  EXPECT_FLOAT_EQ(line->m_layout.siz.sy, 10);
  EXPECT_FLOAT_EQ(P->m_layout.pos.y, 100);
  EXPECT_FLOAT_EQ(P->m_fSpaceBefore, 0);
  for (CTextBase* n : parent) delete n;
}

// A gap of 3 would be space before for text, but in front of a table it becomes a spacer. Half a
// point is too little for a spacer and is returned whole, so the caller can still account for it.
TEST(ApplySpaceBefore, TableNeverGetsSpaceBefore) {
  struct Case {
    float gap;
    std::vector<float> spacers;
    float rest;
  } cases[] = {{0.5f, {}, 0.5f}, {3, {3}, 0}};
  for (const Case& c : cases) {
    CNodeList parent;
    CTextLine* P = Group({Table(R(50, 100 + c.gap, 100, 40))});
    parent.push_back(Group({Line({FW(L"above", 50, 88)})}));
    parent.push_back(P);
    EXPECT_NEAR(ApplySpaceBefore(P, parent, std::prev(parent.end()), 100), c.rest, 1e-5);
    EXPECT_FLOAT_EQ(P->m_fSpaceBefore, 0);
    EXPECT_EQ(SpacerHeights(parent), c.spacers);
    for (CTextBase* n : parent) delete n;
  }
}

// Lays out a lone paragraph P as the second child of a block, after a paragraph ending at prevBottom.
float Layout(CTextLine* P, CNodeList& parent, float& textRight, float& bottom, float prevBottom, float nextTop,
             GetWidthFunc measure = brisktest::FakeGetWidthOfString) {
  // This paragraph only fills the place before P. The gap is measured from prevBottom, not from
  // this line's box far above.
  parent.push_back(Group({Line({FW(L"above", 50, 10)})}));
  parent.push_back(P);
  CMismatchFontList list;
  return LayoutParagraphSpacing(P, parent, std::prev(parent.end()), textRight, bottom, 0, prevBottom, 500, nextTop,
                                800, list, true, measure, false, false);
}

TEST(LayoutParagraphSpacing, OneLineAtItsMeasuredHeightIsSingleSpaced) {
  CNodeList parent;
  CTextLine* line = Line({FW(L"text", 60, 100)});  // 12 tall, measured 12
  CTextLine* P = Group({line});
  float textRight = 0, bottom = 0;
  // The result is the paragraph's top, 100. With the previous text ending at 97, the gap of 3
  // shows up below as space before, and the indent of 60 counts from a left edge of 0.
  EXPECT_FLOAT_EQ(Layout(P, parent, textRight, bottom, 97, 200), 100);
  EXPECT_EQ(P->m_nLineSpacingRule, 1);
  EXPECT_FLOAT_EQ(P->m_fLineSpacing, 12);
  EXPECT_FLOAT_EQ(bottom, 112);
  EXPECT_FLOAT_EQ(textRight, 500);
  EXPECT_FLOAT_EQ(P->m_fLeftIndent, 60);
  EXPECT_FLOAT_EQ(line->m_fLineHeight, 12);
  EXPECT_FLOAT_EQ(P->m_fSpaceBefore, 3);
  for (CTextBase* n : parent) delete n;
}

// The height of 14.03 is rounded to the 0.05 step, giving 14.00, and the bottom follows the
// rounded value: 100 + 14 = 114. Rule 2 fixes the height instead of leaving it to the font.
TEST(LayoutParagraphSpacing, SymbolLineIsExactlyItsRoundedHeight) {
  CNodeList parent;
  CTextLine* line = Line({W(L"\xB7", 60, 100, 5, 14.03f, 10, 0, L"Symbol")});
  CTextLine* P = Group({line});
  float textRight = 0, bottom = 0;
  Layout(P, parent, textRight, bottom, 95, 200);
  EXPECT_EQ(P->m_nLineSpacingRule, 2);
  EXPECT_NEAR(P->m_fLineSpacing, 14, 1e-5);
  EXPECT_NEAR(bottom, 114, 1e-4);
  for (CTextBase* n : parent) delete n;
}

TEST(LayoutParagraphSpacing, TableRunningPastThePageFootEndsAPointAboveIt) {
  // A page 800 high; a table of two rows from 760 whose last rule lies at 810, below the page.
  // For Word its rows end 1 point above the foot (less its bottom border), so that the table and
  // the paragraph that must follow it stay on the page; other targets keep the table as it is.
  struct Case {
    bool bWord;
    float lastRow;
  } cases[] = {{true, 798.5f}, {false, 810}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bWord);
    CNodeList parent;
    CLogicTable* table = Table(R(50, 760, 200, 50), {Line({FW(L"cell", 60, 770)})});
    // Three edges describe two rows, and the last entry is the table's lower rule.
    table->m_vecRowPos = {760, 790, 810};
    table->m_fBottomBorderWidth = 0.5f;
    CTextLine* P = Group({table});
    parent.push_back(P);
    CMismatchFontList list;
    float textRight = 0, bottom = 0;
    LayoutParagraphSpacing(P, parent, parent.begin(), textRight, bottom, 0, 760, 500, 900, 800, list, c.bWord,
                           brisktest::FakeGetWidthOfString, false, false);
    // For Word the last edge is 800 - 1 - 0.5 = 798.5. Only that edge moves, so the last row gives
    // up the height and the first keeps its 30 points.
    EXPECT_EQ(table->m_vecRowPos, (std::vector<float>{760, 790, c.lastRow}));
    // The table's box has to follow its last row edge, and so does the paragraph's line spacing,
    // which becomes 38.5 instead of 50. The reported bottom adds the border of 0.5.
    EXPECT_FLOAT_EQ(table->m_layout.pos.y + table->m_layout.siz.sy, c.lastRow);
    EXPECT_FLOAT_EQ(bottom, c.lastRow + 0.5f);
    EXPECT_FLOAT_EQ(P->m_fLineSpacing, c.lastRow - 760);
    for (CTextBase* n : parent) delete n;
  }
}

// The left indent comes from the second line and the first line's indent is the difference to it:
// 60 - 50 = 10, or 50 - 60 = -10 when the first line hangs out to the left.
TEST(LayoutParagraphSpacing, FirstLineIndentAndHangingIndent) {
  struct Case {
    float x0, x1, firstLine, left;
  } cases[] = {{60, 50, 10, 50}, {50, 60, -10, 60}};
  for (const Case& c : cases) {
    CNodeList parent;
    CTextLine* P = Group({Line({FW(L"first", c.x0, 100)}), Line({FW(L"second", c.x1, 112)})});
    float textRight = 0, bottom = 0;
    Layout(P, parent, textRight, bottom, 95, 200);
    EXPECT_FLOAT_EQ(P->m_fFirstLineIndent, c.firstLine);
    EXPECT_FLOAT_EQ(P->m_fLeftIndent, c.left);
    for (CTextBase* n : parent) delete n;
  }
}

// The text measures 12. A box of that height gets rule 1, and one of twice the height gets rule 3
// with its full 24 points.
TEST(LayoutTextBox, BoxHeightAgainstMeasuredHeight) {
  struct Case {
    float height;
    int rule;
    float value;
  } cases[] = {{12, 1, 12}, {24, 3, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    std::unique_ptr<CTextPage> page(Page());
    CTextLine* line = Line({W(L"box", 50, 100, 15, c.height)});
    AddTextBoxForTest(page.get(), line);
    CMismatchFontList list;
    LayoutTextBox(page->m_vecTextBoxes[0], list, true, brisktest::FakeGetWidthOfString, false, false);
    CTextBase* block = page->m_vecTextBoxes[0]->m_pText;
    // The box held a bare line before the call. It now holds a block with a paragraph around that
    // same line object, so m_pText must be read again afterwards.
    ASSERT_EQ(block->m_type, emBlock);
    auto* P = AsLine(Children(block)[0]);
    EXPECT_EQ(P->m_type, emParagraph);
    EXPECT_EQ(Children(P)[0], line);
    EXPECT_EQ(P->m_nLineSpacingRule, c.rule);
    EXPECT_FLOAT_EQ(P->m_fLineSpacing, c.value);
    EXPECT_FLOAT_EQ(line->m_fMaxFontSize, 10);
  }
}

// The line grows from 8 to 12 points; a quarter of those 4 points goes above it, which moves the
// top from 100 to 99.
TEST(LayoutTextBox, ShortBoxGrowsToItsMeasuredHeight) {
  std::unique_ptr<CTextPage> page(Page());
  CTextLine* line = Line({W(L"box", 50, 100, 15, 8)});
  AddTextBoxForTest(page.get(), line);
  CMismatchFontList list;
  LayoutTextBox(page->m_vecTextBoxes[0], list, true, brisktest::FakeGetWidthOfString, false, false);
  EXPECT_FLOAT_EQ(line->m_layout.siz.sy, 12);
  EXPECT_FLOAT_EQ(line->m_layout.pos.y, 99);  // moved up by a quarter of the growth for Word
  EXPECT_EQ(AsLine(Children(page->m_vecTextBoxes[0]->m_pText)[0])->m_nLineSpacingRule, 1);
}

TEST(LayoutTableCellParagraphs, CellSpacingStartsAtTheTopBorder) {
  CTextLine* cellLine = Line({FW(L"cell", 60, 110)});
  std::unique_ptr<CLogicTable> table(Table(R(50, 100, 200, 100), {cellLine}));
  CLogicUnitCell* cell = table->m_vecLogicCells[0];
  cell->m_fTopBorderWidth = 1;
  cell->m_fLeftBorderWidth = 2;
  table->m_fBottomBorderWidth = 1.5f;
  CMismatchFontList list;
  // The returned bottom includes the lower border: 200 + 1.5.
  float bottom = LayoutTableCellParagraphs(table.get(), list, true, brisktest::FakeGetWidthOfString, false, false);
  EXPECT_FLOAT_EQ(bottom, 201.5f);
  auto* content = AsLine(cell->m_pContent);
  // The border of 1 puts the start of the content at 101, and the text begins at 110, which leaves
  // a spacer of 9.
  EXPECT_EQ(SpacerHeights(content->m_lstChildren), std::vector<float>{9});
  auto kids = Children(content);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(Children(kids[1]), std::vector<CTextBase*>{cellLine});
  // Indents in a cell count from the inner edge of the left border: 60 - (50 + 2) = 8.
  EXPECT_FLOAT_EQ(AsLine(kids[1])->m_fLeftIndent, 8);
  // The frame is the cell less its top and left borders, 52 to 250 across and 101 to 200 down. The
  // table's bottom border is not taken off it.
  const CLayout& frame = content->m_textLayout;
  EXPECT_FLOAT_EQ(frame.pos.x, 52);
  EXPECT_FLOAT_EQ(frame.pos.y, 101);
  EXPECT_FLOAT_EQ(frame.siz.sx, 198);
  EXPECT_FLOAT_EQ(frame.siz.sy, 99);
}

}  // namespace
