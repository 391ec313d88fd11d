/*
 * Builds small text trees in memory, hands them to the paragraph, block, rotated and cell-content
 * writers, and checks the WordprocessingML strings that come back. A tree runs from block to group
 * to line to word, with tables hanging beside the lines as children of a group. Most checks look
 * for a fragment or for the order of two fragments, so a change in tabs or line breaks inside the
 * expected strings counts as a failure. A link list goes along with the calls, and its length
 * decides the next relationship id. Lengths go in as points and come out as twips, 20 to the
 * point.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocxLib/DocxGenerate/BlockWriter.h"
#include "DocxLib/DocxGenerate/SectionWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;
using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

namespace {

// The group is built first and its spacing fields are then overwritten, so the result depends on
// the three arguments and not on the defaults of Group. The unique_ptr hands ownership to the
// caller.
std::unique_ptr<CTextLine> OneLineGroup(int rule, float lineSpacing, float spaceBefore) {
  std::unique_ptr<CTextLine> group(Group({Line({Word(L"text", 0)})}));
  group->m_nLineSpacingRule = rule;
  group->m_fLineSpacing = lineSpacing;
  group->m_fSpaceBefore = spaceBefore;
  return group;
}

// A one-row table of one cell holding a block with one paragraph of one word.
CLogicTable* OneCellTable(const std::wstring& text) {
  // Two edges bound one row and one column: 120 - 100 is a height of 20 and 200 - 72 a width of
  // 128, the same figures as in the content's Rect. The caller gets a raw pointer and has to
  // attach it to a group.
  auto* table = new CLogicTable();
  table->m_vecRowPos = {100, 120};
  table->m_vecColPos = {72, 200};
  auto* cell = new CLogicUnitCell();
  // Cell positions count from 1 and the end is inclusive, so equal start and end mean a cell that
  // covers one grid square.
  cell->m_startUnitCell = {1, 1};
  cell->m_endUnitCell = {1, 1};
  cell->m_pContent = Block(Rect(72, 100, 128, 20), {Group({Line({Word(text, 0)})})});
  table->m_vecLogicCells.push_back(cell);
  return table;
}

}  // namespace

// Rule 1 ignores the given line spacing: 30 goes in and 240 with auto, one single line, comes out.
// Rule 2 writes an exact height, 14.4 * 20 = 288. Rule 3 also multiplies by 20, 18 giving 360, but
// marks it auto, where Word reads 240ths of a line, here one and a half lines.
TEST(DocxParagraph, SpacingRules) {
  const struct {
    int rule;
    float lineSpacing, before;
    const wchar_t* expected;
  } cases[] = {
      {1, 30, 6, L"<w:spacing w:before=\"120\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"},
      {2, 14.4f, 0, L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"288\" w:lineRule=\"exact\"/>"},
      {3, 18, 2, L"<w:spacing w:before=\"40\" w:after=\"0\" w:line=\"360\" w:lineRule=\"auto\"/>"},
      // Space before is never negative (an unsigned length in WordprocessingML), whatever the rule.
      {2, 12, -3, L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>"},
      {3, 12, -3, L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"},
  };
  for (const auto& c : cases) {
    CDocxLinkList links;
    // The temporary group lives until the end of this full expression, which is long enough
    // because the writer's result is stored as a string of its own.
    const std::wstring p = writeParagraph(*OneLineGroup(c.rule, c.lineSpacing, c.before), false, false, links);
    EXPECT_NE(p.find(c.expected), std::wstring::npos) << "rule " << c.rule << ": " << Narrow(p);
  }
  CDocxLinkList links;
  // Rule 0 leaves out the whole spacing element, so even the space before of 5 points is not
  // written.
  EXPECT_EQ(writeParagraph(*OneLineGroup(0, 12, 5), false, false, links).find(L"<w:spacing"), std::wstring::npos);
}

// The start and the end of the paragraph are compared literally, which leaves the run between them
// to the run writer's tests. The indents are 72, 36 and 18 points, giving 1440, 720 and 360 twips.
// The blank after the indent element belongs to the expected text.
TEST(DocxParagraph, ParagraphTextualForm) {
  std::unique_ptr<CTextLine> group(Group({Line({Word(L"A", 0)})}, 72));
  group->m_fRightIndent = 36;
  group->m_fFirstLineIndent = 18;
  CDocxLinkList links;
  const std::wstring p = writeParagraph(*group, false, false, links);
  const std::wstring head =
      L"\n\t<w:p>\n\t\t<w:pPr>"
      L"\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
      L"\n\t\t\t<w:ind w:left=\"1440\" w:right=\"720\" w:firstLine=\"360\"/> \n\t\t</w:pPr>\n\t\t<w:r>";
  EXPECT_EQ(p.substr(0, head.size()), head);
  // The closing text is 8 characters long: a line break, a tab and the six of the end tag.
  EXPECT_EQ(p.substr(p.size() - 8), L"\n\t</w:p>");

  // A first line that starts left of the others is a hanging indent.
  group->m_fFirstLineIndent = -18;
  // The sign moves into the attribute name, so -18 points give a hanging value of 360 and not a
  // negative firstLine. The fragment begins at the right indent and leaves the left one open.
  EXPECT_NE(writeParagraph(*group, false, false, links).find(L"w:right=\"720\" w:hanging=\"360\"/>"), std::wstring::npos);
}

// Both lines jump to 72 points, and the paragraph lists the stop at 1440 twice: one entry per
// jump, with equal positions kept.
TEST(DocxParagraph, TabStopsAreCollectedPerParagraph) {
  CTextWord* jump = Word(L"Name", -1);
  jump->m_fJumpPos = 72;
  CTextWord* jump2 = Word(L"Other", -1);
  jump2->m_fJumpPos = 72;
  std::unique_ptr<CTextLine> group(Group({Line({jump, Word(L"Value", 0)}), Line({jump2, Word(L"More", 0)})}));
  CDocxLinkList links;
  const std::wstring p = writeParagraph(*group, false, false, links);
  EXPECT_NE(p.find(L"\n\t\t\t<w:tabs>\n\t\t\t\t<w:tab w:val=\"left\" w:pos=\"1440\"/>\n\t\t\t\t<w:tab w:val=\"left\" w:pos=\"1440\"/>\n\t\t\t</w:tabs>"),
            std::wstring::npos);
  // The tab run stands between the two word runs.
  const size_t name = p.find(L">Name<"), tab = p.find(L"<w:tab/>"), value = p.find(L">Value<");
  EXPECT_LT(name, tab);
  // If the tab run were absent, its position would be npos, the largest value, and this comparison
  // would fail.
  EXPECT_LT(tab, value);
  // Tabs come before the spacing in the paragraph properties.
  EXPECT_LT(p.find(L"<w:tabs>"), p.find(L"<w:spacing"));
}

TEST(DocxParagraph, EastAsianSwitch) {
  CDocxLinkList links;
  // One hiragana character in the second word is enough to switch the whole paragraph, although
  // the first word is Latin.
  std::unique_ptr<CTextLine> asian(Group({Line({Word(L"abc", 1), Word(std::wstring(L"x") + wchar_t(0x3042), 0)})}));
  const std::wstring p = writeParagraph(*asian, false, false, links);
  EXPECT_NE(p.find(L"\n\t\t\t<w:autoSpaceDE w:val=\"0\" />\n\t\t\t<w:autoSpaceDN w:val=\"0\"/>"), std::wstring::npos);
  // U+2E7F stands directly before the CJK radicals block at U+2E80, so this pins the lower edge of
  // the range that counts as East Asian.
  std::unique_ptr<CTextLine> latin(Group({Line({Word(std::wstring(1, wchar_t(0x2E7F)), 0)})}));
  EXPECT_EQ(writeParagraph(*latin, false, false, links).find(L"autoSpace"), std::wstring::npos);
}

// The first flag of writeBlock asks for the column break. The break is written once, into the
// first paragraph only, however many groups the block has, and it must follow the paragraph
// properties because those come first in a paragraph.
TEST(DocxBlock, ColumnBreakStartsLaterBlocksOfAFlow) {
  std::unique_ptr<CTextLine> block(Block(Rect(72, 72, 200, 100), {Group({Line({Word(L"one", 0)})}), Group({Line({Word(L"two", 0)})})}));
  CDocxLinkList links;
  const std::wstring alone = writeBlock(*block, false, true, false, links);
  EXPECT_EQ(Count(alone, L"<w:p>"), 2u);
  EXPECT_EQ(Count(alone, L"<w:br"), 0u);
  const std::wstring second = writeBlock(*block, true, false, false, links);
  EXPECT_EQ(Count(second, L"\n\t\t<w:r><w:br w:type=\"column\"/></w:r>"), 1u);
  EXPECT_LT(second.find(L"<w:br"), second.find(L">one<"));
  EXPECT_GT(second.find(L"<w:br"), second.find(L"</w:pPr>"));

  // A spacer line first: the break stands in the spacer paragraph, after its properties.
  std::unique_ptr<CTextLine> spaced(Block(Rect(72, 72, 200, 100), {Spacer(30, 5), Group({Line({Word(L"one", 0)})})}));
  const std::wstring s = writeBlock(*spaced, true, false, false, links);
  // A reverse search limited to position 0 is a starts-with test. Spacer(30, 5) gives an exact
  // line of 600 twips and a left indent of 100.
  EXPECT_EQ(s.rfind(L"\n\t<w:p>\n\t\t<w:pPr>\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"600\" w:lineRule=\"exact\"/>"
                    L"\n\t\t\t<w:ind w:left=\"100\" w:right=\"0\"/>\n\t\t</w:pPr>\n\t\t<w:r><w:br w:type=\"column\"/></w:r>\n\t</w:p>",
                    0),
            0u);
  EXPECT_EQ(Count(s, L"<w:br"), 1u);

  std::unique_ptr<CTextLine> empty(Block(Rect(0, 0, 1, 1), {}));
  // A block without children gives an empty string even when a break is asked for.
  EXPECT_EQ(writeBlock(*empty, true, false, false, links), L"");
}

// The break flag is set here too, but a group that starts with a table gets no break.
TEST(DocxBlock, TableGroupKeepsItsCellTextWithoutColumnBreak) {
  auto* group = new CTextLine(nsPDFData::emParagraph);
  group->m_lstChildren.push_back(OneCellTable(L"cellword"));
  std::unique_ptr<CTextLine> block(Block(Rect(72, 72, 200, 100), {group}));
  CDocxLinkList links;
  const std::wstring text = writeBlock(*block, true, false, false, links);
  EXPECT_NE(text.find(L">cellword<"), std::wstring::npos);
  EXPECT_EQ(text.find(L"<w:br"), std::wstring::npos);
  pugi::xml_document doc;
  EXPECT_TRUE(ParseBody(text, doc));
}

TEST(DocxBlock, TablesAmongLinesFollowTheParagraph) {
  auto* group = Group({Line({Word(L"before", 0)})});
  group->m_lstChildren.push_back(OneCellTable(L"inside"));
  // The unique_ptr frees the group at the end of the test, while the raw pointer stays in use for
  // both writers below.
  std::unique_ptr<CTextLine> owner(group);
  CDocxLinkList links;
  const std::wstring text = writeParagraph(*group, false, false, links);
  // A table may not stand inside a paragraph element, so the paragraph has to close before the
  // table starts. The search finds the first end tag, which is that of the line's own paragraph.
  EXPECT_LT(text.find(L">before<"), text.find(L"</w:p>"));
  EXPECT_GT(text.find(L">inside<"), text.find(L"</w:p>"));
  pugi::xml_document doc;
  EXPECT_TRUE(ParseBody(text, doc));
  EXPECT_NE(writeRotatedParagraph(*group, links).find(L">inside<"), std::wstring::npos);
}

// A Word table cell needs at least one paragraph, so a cell without content and a cell whose block
// has no children both give an empty one.
TEST(DocxBlock, CellContent) {
  CDocxLinkList links;
  CLogicUnitCell empty;
  EXPECT_EQ(writeCellContent(empty, links), L"<w:p><w:pPr/></w:p>");
  CLogicUnitCell childless;
  childless.m_pContent = Block(Rect(0, 0, 1, 1), {});
  EXPECT_EQ(writeCellContent(childless, links), L"<w:p><w:pPr/></w:p>");

  // One entry is already in the list, so the cell's link becomes the second and gets id 7 + 1 = 8.
  // This shows that cells number their links in the caller's list and do not start again.
  links.emplace_back(1, L"http://before");
  CTextWord* linked = Word(L"link", 0);
  linked->m_iLinkType = 1;
  linked->m_strLink = L"http://cell";
  CLogicUnitCell cell;
  cell.m_pContent = Block(Rect(0, 0, 1, 1), {Group({Line({linked})}), Group({Line({Word(L"second", 0)})})});
  const std::wstring text = writeCellContent(cell, links);
  EXPECT_EQ(Count(text, L"<w:p>"), 2u);
  EXPECT_EQ(text.find(L"<w:br"), std::wstring::npos);
  EXPECT_NE(text.find(L"r:id=\"rId8\""), std::wstring::npos);
  EXPECT_EQ(links.size(), 2u);
}

// The three paragraphs are the one for the word, the one that carries the table group's spacing
// and the one inside the cell.
TEST(DocxBlock, RotatedBlock) {
  auto* tableGroup = new CTextLine(nsPDFData::emParagraph);
  tableGroup->m_nLineSpacingRule = 2;
  tableGroup->m_fLineSpacing = 20;
  tableGroup->m_lstChildren.push_back(OneCellTable(L"rotcell"));
  std::unique_ptr<CTextLine> block(Block(Rect(0, 0, 10, 100), {Spacer(12), Group({Line({Word(L"up", 0)})}), tableGroup}));
  CDocxLinkList links;
  const std::wstring text = writeRotatedBlock(*block, links);
  // The spacer writes nothing; the table's group gives a paragraph with its spacing, then the
  // table's text.
  EXPECT_EQ(Count(text, L"\n\t<w:p>"), 3u);
  // A written spacer of 12 points would show up as an exact line of 240, while the table group's
  // 20 points give the 400 checked next.
  EXPECT_EQ(text.find(L"w:line=\"240\" w:lineRule=\"exact\""), std::wstring::npos);
  EXPECT_NE(text.find(L"w:line=\"400\" w:lineRule=\"exact\""), std::wstring::npos);
  EXPECT_NE(text.find(L">rotcell<"), std::wstring::npos);
  std::unique_ptr<CTextLine> empty(Block(Rect(0, 0, 1, 1), {}));
  EXPECT_EQ(writeRotatedBlock(*empty, links), L"");
}
