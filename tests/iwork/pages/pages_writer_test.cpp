// The Pages writer: paragraphs, lines and runs; text groups, columns, spacers and breaks; tables;
// the page step and the package.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Common/FileHelper.h"
#include "tests/iwork/pages/PagesTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using docxtest::Block;
using docxtest::Count;
using docxtest::Flow;
using docxtest::Group;
using docxtest::Line;
using docxtest::Narrow;
using docxtest::Rect;
using docxtest::Spacer;
using docxtest::Word;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;
using pagestest::ParseFragment;

// A writer started for a document of `pages` pages in a test folder.
struct Fixture {
  // EXPECT_TRUE is used here because the ASSERT macros return from the function and cannot stand
  // in a constructor. A failed start is therefore reported, but the test body still runs
  // afterwards.
  explicit Fixture(int pages = 1, bool textBoxes = false) {
    EXPECT_TRUE(writer.StartDocument(pages, 11, 1, (dir / "out.pages").wstring(), L"", dir.path().wstring(), nullptr,
                                     textBoxes));
    // Most tests call the inner writing steps directly instead of going through WritePage, so the
    // current page has to be set by hand. Tests about a later page overwrite it, since the choice
    // between a section break and no break depends on this number and the page count.
    writer.m_iCurPageNum = 1;
  }
  // Declared before the writer on purpose of order: members are built top to bottom and destroyed
  // in reverse, so the folder exists when the constructor body starts the document and outlives
  // the writer.
  brisktest::TempDir dir;
  CPagesWriter writer;
};

// The height is what the paragraph tests vary: runs of 14 on each line stay in one paragraph,
// while a line of 14 followed by one of 20 splits. Returns a raw pointer that callers pass
// straight on to Line.
CTextWord* Sized(const std::wstring& text, float height, int spaces = 1) {
  CTextWord* w = Word(text, spaces);
  w->m_fTextHeight = height;
  return w;
}

// The kinds used in these tests give different output: 1 writes the address as it is, 2 puts
// mailto: before it, and 3 (a page link) writes a plain span without any link element.
CTextWord* Linked(const std::wstring& text, int kind, const std::wstring& address, int spaces = 1) {
  CTextWord* w = Word(text, spaces);
  w->m_iLinkType = kind;
  w->m_strLink = address;
  return w;
}

// One switch drives two flags: with last set, the group may end the page and is its final group,
// which is what lets a section break appear. The column flag stays true, as a column that is not
// the last would ask for a container break instead.
CParagraphGroupSettings FlowSettings(bool last) {
  CParagraphGroupSettings s;
  s.m_bInFlow = true;
  s.m_bMayEndPage = last;
  s.m_bLastColumn = true;
  s.m_bLastGroup = last;
  return s;
}

// The sf:p elements of a text.
std::vector<pugi::xml_node> Paragraphs(const std::wstring& text, pugi::xml_document& doc) {
  // The returned nodes are handles into doc, so doc has to outlive them and must not be parsed
  // into again while they are in use. That is why the tests keep a separate document for each text
  // they look at.
  EXPECT_TRUE(ParseFragment(text, doc)) << Narrow(text);
  std::vector<pugi::xml_node> out;
  // The path selects direct children of the root only, so paragraphs inside a nested element such
  // as a table cell are not counted.
  for (pugi::xpath_node p : doc.select_nodes("/root/sf:p")) out.push_back(p.node());
  return out;
}

TEST(PagesParagraphs, EqualLinesMakeOneParagraphTallerLineSplits) {
  Fixture f(3);
  // Three lines of equal height 14. The two trailing numbers are the left indent 36 and the space
  // before 6, as the style checks further down show.
  std::unique_ptr<CTextLine> even(Group({Line({Sized(L"a", 14), Sized(L"b", 14, 0)}), Line({Sized(L"c", 14, 0)}),
                                         Line({Sized(L"d", 14, 0)})},
                                        36, 6));
  pugi::xml_document doc;
  auto ps = Paragraphs(f.writer.WriteParagraph(even.get(), FlowSettings(false), 0, false), doc);
  ASSERT_EQ(ps.size(), 1u);
  // Joined over all spans, the text shows that a line end adds nothing: the one blank comes from
  // the run "a", and "b", "c" and "d" follow each other directly although they stood on three
  // lines.
  std::string text;
  for (pugi::xpath_node s : ps[0].select_nodes("sf:span")) text += s.node().text().get();
  EXPECT_EQ(text, "a bcd");
  EXPECT_TRUE(ps[0].child("sf:br"));  // not the group's last child: the paragraph end

  std::unique_ptr<CTextLine> uneven(
      Group({Line({Sized(L"a", 14, 0)}), Line({Sized(L"b", 20, 0)})}, 36, 6));
  // A negative value makes a hanging first line. It is added to the left indent, so the first
  // paragraph starts at 36 - 18 = 18, and the paragraph split off for the second line gets the
  // plain 36.
  uneven->m_fFirstLineIndent = -18;
  uneven->m_fSpaceAfter = 4;
  pugi::xml_document doc2;
  ps = Paragraphs(f.writer.WriteParagraph(uneven.get(), FlowSettings(false), 0, false), doc2);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(ps[0].child("sf:br"));
  const auto& styles = f.writer.m_pageStyleHelper->m_vecParaStyles;
  // The list grows over all calls on one writer: entry 0 belongs to the even group above, entries
  // 1 and 2 to the two halves of the split group. The references taken from it below must not be
  // used after the next WriteParagraph, which can grow the vector and move its elements.
  ASSERT_EQ(styles.size(), 3u);
  const auto& first = styles[1];
  const auto& second = styles[2];
  EXPECT_EQ(Narrow(first.m_strIdent), ps[0].attribute("sf:style").value());
  // A split shares the group's outer spacing between its parts: the 6 before stays with the first
  // paragraph and the 4 after goes to the second. Giving both values to both parts would open a
  // gap inside what was one paragraph.
  EXPECT_FLOAT_EQ(first.m_fSpaceBefore, 6);
  EXPECT_FLOAT_EQ(first.m_fFirstLineIndent, 18);
  EXPECT_FLOAT_EQ(first.m_fLineSpacing, 14);
  EXPECT_NEAR(first.m_fSpaceAfter, 0, 0.02);
  EXPECT_FLOAT_EQ(second.m_fSpaceBefore, 0);
  EXPECT_FLOAT_EQ(second.m_fFirstLineIndent, 36);
  EXPECT_FLOAT_EQ(second.m_fLineSpacing, 20);
  EXPECT_NEAR(second.m_fSpaceAfter, 4, 0.02);
  // The width of the current page is stored with the style because the right indent is settled
  // only at the end of the document, when the widest page is known.
  EXPECT_FLOAT_EQ(second.m_fPageWidth, f.writer.m_fCurPageWidth);

  // Exact spacing gives every line the paragraph's spacing: no split.
  std::unique_ptr<CTextLine> exact(Group({Line({Sized(L"a", 14, 0)}), Line({Sized(L"b", 20, 0)})}));
  // Same heights, 14 and 20, as the group that split above. Under rule 2 the fixed spacing of 16
  // replaces both, so the lines no longer differ.
  exact->m_nLineSpacingRule = 2;
  exact->m_fLineSpacing = 16;
  pugi::xml_document doc3;
  EXPECT_EQ(Paragraphs(f.writer.WriteParagraph(exact.get(), FlowSettings(false), 0, false), doc3).size(), 1u);
}

TEST(PagesParagraphs, EndElements) {
  // Each row sets the writer's state and the group flags, and names the exact element expected
  // between the last run and the end of the paragraph. An empty string means that nothing may
  // stand there.
  struct Case {
    const char* name;
    int page, pages;
    bool textBoxMode;
    CParagraphGroupSettings s;
    bool groupLast;
    const wchar_t* end;
  };
  CParagraphGroupSettings column1;  // a text box column that is not the last
  CParagraphGroupSettings column2;
  column2.m_bLastColumn = true;
  CParagraphGroupSettings framed = FlowSettings(true);
  // Without this flag the settings equal those of the first row, and page 1 of 2 would get a
  // section break. The framed flag alone suppresses it, so text in a frame does not end the page's
  // section.
  framed.m_bFramed = true;
  const Case cases[] = {
      {"last paragraph of page 3 of 5", 3, 5, false, FlowSettings(true), true, L"<sf:sectbr />"},
      {"last paragraph of the last page", 5, 5, false, FlowSettings(true), true, L""},
      {"flowing paragraph before others", 3, 5, false, FlowSettings(false), false, L"<sf:br/>"},
      {"flowing group not last on its page", 3, 5, false, FlowSettings(false), true, L"<sf:br/>"},
      {"end of column 1", 1, 1, true, column1, true, L"<sf:contbr/>"},
      {"end of column 2", 1, 1, true, column2, true, L""},
      {"framed end of page", 1, 2, false, framed, true, L""},
  };
  for (const Case& c : cases) {
    // A fresh writer for each row, so that no flag or counter left by one case can change the end
    // element of the next.
    Fixture f(c.pages, c.textBoxMode);
    f.writer.m_iCurPageNum = c.page;
    std::unique_ptr<CTextLine> p(Group({Line({Word(L"x", 0)})}));
    const std::wstring xml = f.writer.WriteParagraph(p.get(), c.s, 0, c.groupLast);
    // The tail runs from the last run's text to the closing paragraph tag without a gap. This
    // keeps the rows with an empty end strict too: a stray break between the two tags would make
    // the search fail.
    const std::wstring tail = std::wstring(L"x</sf:span>") + c.end + L"</sf:p>";
    EXPECT_NE(xml.find(tail), std::wstring::npos) << c.name << ": " << Narrow(xml);
  }
}

TEST(PagesParagraphs, TableInAColumnBreaksToTheNextColumn) {
  Fixture f(1, true);
  // The group has no lines and holds a table as its only child, so there is no text paragraph in
  // which a column break could be placed.
  std::unique_ptr<CTextLine> withTable(Group({}));
  withTable->m_lstChildren.push_back(docxtest::Table({0, 10}, {0, 10}, {docxtest::Cell(1, 1, 1, 1, L"t")}));
  CParagraphGroupSettings column1;  // text box, not the last column
  const std::wstring first = f.writer.WriteParagraph(withTable.get(), column1, 0, false);
  // This flag carries the owed break from one call to the next. The first call sets it when the
  // column's content ends with a table; the second call sees it, writes the break first and clears
  // it.
  EXPECT_TRUE(f.writer.m_bIsCurFlowLastBlockIsTbl);
  // The trailing blank in the search text matches an opening paragraph tag with attributes, so no
  // paragraph came back from the call for the table.
  EXPECT_EQ(first.find(L"sf:p "), std::wstring::npos);
  std::unique_ptr<CTextLine> next(Group({Line({Word(L"after", 0)})}));
  const std::wstring second = f.writer.WriteParagraph(next.get(), column1, 0, true);
  // rfind with position 0 can match only at the very start, so it works as a prefix test: the
  // break has to come before the text "after", otherwise that text would stay in the column of the
  // table.
  EXPECT_EQ(second.rfind(L"<sf:p sf:style=\"paragraph-style-emptyspace\"><sf:contbr /></sf:p>", 0), 0u) << Narrow(second);
  EXPECT_FALSE(f.writer.m_bIsCurFlowLastBlockIsTbl);
  // The table itself is not part of the returned text; it is added to the page's drawables.
  EXPECT_NE(f.writer.m_pageGroupDrawStr.find(L"<sf:tabular-info"), std::wstring::npos);
}

TEST(PagesRuns, LinksTabsAndSpaceStyles) {
  Fixture f;
  std::vector<float> tabs;
  float height = 0;
  // Two runs with one address, then a run without: one link holding both, then the third.
  std::unique_ptr<CTextLine> line(Line({Linked(L"a", 1, L"http://x"), Linked(L"b", 1, L"http://x"), Word(L"c", 0)}));
  // The third argument is the origin from which tab stops are measured. It is 0 here, as these
  // first lines have no jump, and 72 in the tabbed line at the end.
  std::wstring text = f.writer.WriteWords(line.get(), tabs, 0, height);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(text, doc));
  EXPECT_EQ(doc.select_nodes("/root/sf:link").size(), 1u);
  EXPECT_EQ(doc.select_nodes("/root/sf:link[@href='http://x']/sf:span").size(), 2u);  // blanks kept in the runs
  // The last child of the root is a span, not a link, so the link was closed before "c" was
  // written.
  EXPECT_STREQ(doc.select_node("/root/*[last()]").node().name(), "sf:span");
  EXPECT_EQ(doc.select_nodes("/root/sf:span").size(), 1u);  // "c": no blanks follow it
  EXPECT_NE(f.writer.m_pageAnnonCharaStyleStr.find(L"sfa:ID=\"character-style-for-space0\""), std::wstring::npos);

  // A run that starts a new address at the line's end closes the previous link and has its own;
  // a page link in between ends a group and keeps every run in order.
  std::unique_ptr<CTextLine> mixed(Line({Linked(L"w1", 1, L"http://a"), Linked(L"p", 3, L"2"),
                                         Linked(L"w2", 1, L"http://a"), Linked(L"m", 2, L"me@x.org", 0)}));
  text = f.writer.WriteWords(mixed.get(), tabs, 0, height);
  pugi::xml_document doc2;
  ASSERT_TRUE(ParseFragment(text, doc2));
  std::vector<std::string> order;
  // Each child becomes name, address and first text, joined by colons. A missing attribute reads
  // as an empty string in pugixml, which gives the double colon for the page link. The text is
  // searched among all descendants because a link keeps its text inside a span.
  for (pugi::xml_node n : doc2.child("root").children())
    order.push_back(std::string(n.name()) + ":" + n.attribute("href").value() + ":" +
                    n.select_node(".//text()").node().value());
  const std::vector<std::string> expected = {"sf:link:http://a:w1 ", "sf:span::p ", "sf:link:http://a:w2 ",
                                             "sf:link:mailto:me@x.org:m"};
  EXPECT_EQ(order, expected) << Narrow(text);

  // Blanks stay in their run's span, also where their own style would differ: the readers drop a
  // span of blanks alone and would glue the words.
  CTextWord* underlined = Word(L"under", 2);
  underlined->m_bUnderline = true;
  std::unique_ptr<CTextLine> decorated(Line({underlined, Word(L"plain", 0)}));
  text = f.writer.WriteWords(decorated.get(), tabs, 0, height);
  // The run's two blanks must stand directly before its closing tag; the next check makes sure
  // that they were not moved to a span of their own.
  EXPECT_NE(text.find(L"\">under  </sf:span>"), std::wstring::npos) << Narrow(text);
  EXPECT_EQ(text.find(L"\">  </sf:span>"), std::wstring::npos) << Narrow(text);

  // A jump to a position: the next run's x minus the origin becomes a tab stop.
  CTextWord* jump = Word(L"name", 3);
  jump->m_layout = Rect(72, 0, 30, 12);
  CTextWord* value = Word(L"value", 0);
  value->m_layout = Rect(300, 0, 30, 12);
  // Replaces the three blanks given to Word: a count of -1 marks a jump to a position instead of
  // blanks to write.
  jump->m_nSpaceCount = -1;
  jump->m_fJumpPos = 228;
  std::unique_ptr<CTextLine> tabbed(Line({jump, value}));
  // WriteWords adds its stops to the caller's vector, so it is emptied first and the size check
  // below counts this line's stops alone.
  tabs.clear();
  text = f.writer.WriteWords(tabbed.get(), tabs, 72, height);
  ASSERT_EQ(tabs.size(), 1u);
  // The value run starts at x 300 and the origin is 72, which gives 300 - 72 = 228, the same
  // distance as the jump position set above.
  EXPECT_FLOAT_EQ(tabs[0], 228);
  // The tab is written inside the span of the run that precedes it, directly before the closing
  // tag, like the blanks of an ordinary run.
  EXPECT_NE(text.find(L"<sf:tab /></sf:span>"), std::wstring::npos);
}

// Names of the space styles come in two forms, with a dash before the number for the run that
// closes the line without blanks and without a dash for the run before it. Both forms draw from
// one counter: a single run gives "-0", while two runs give "0" and then "-1", not "-0".
TEST(PagesRuns, SpaceStyleNamesShareOneCounter) {
  Fixture a;
  std::unique_ptr<CTextLine> one(Line({Word(L"only", 0)}));
  std::vector<float> tabs;
  float height = 0;
  a.writer.WriteWords(one.get(), tabs, 0, height);
  EXPECT_NE(a.writer.m_pageAnnonCharaStyleStr.find(L"sfa:ID=\"character-style-for-space-0\""), std::wstring::npos);
  Fixture b;
  std::unique_ptr<CTextLine> two(Line({Word(L"first"), Word(L"last", 0)}));
  b.writer.WriteWords(two.get(), tabs, 0, height);
  EXPECT_NE(b.writer.m_pageAnnonCharaStyleStr.find(L"sfa:ID=\"character-style-for-space0\""), std::wstring::npos);
  EXPECT_NE(b.writer.m_pageAnnonCharaStyleStr.find(L"sfa:ID=\"character-style-for-space-1\""), std::wstring::npos);
  // Two runs with two character styles each, one for the text and one for its blanks, make four
  // definitions. The closing run gets its space style although no blanks follow it.
  EXPECT_EQ(Count(b.writer.m_pageAnnonCharaStyleStr, L"<sf:characterstyle "), 4u);
}

TEST(PagesSpacers, HeightsStylesAndSurplus) {
  Fixture f;
  pugi::xml_document doc;
  // A height is filled with spacers of 10 points, and the remainder gets a style of its own: 25
  // gives 10 + 10 + 5, so two paragraphs share the common style and the third uses a new one with
  // the amount 5.
  auto ps = Paragraphs(f.writer.WriteEmptySpaceParagraph(25), doc);
  ASSERT_EQ(ps.size(), 3u);
  EXPECT_STREQ(ps[0].attribute("sf:style").value(), "paragraph-style-emptyspace");
  EXPECT_STREQ(ps[1].attribute("sf:style").value(), "paragraph-style-emptyspace");
  EXPECT_STREQ(ps[2].attribute("sf:style").value(), "paragraph-empty-new-style-1");
  EXPECT_NE(f.writer.m_pageAnnonEmptyParaStyleStr.find(L"sf:amt=\"5\""), std::wstring::npos);
  pugi::xml_document doc2;
  // An exact multiple leaves no remainder, so 10 gives one common spacer and creates no new style.
  EXPECT_EQ(Paragraphs(f.writer.WriteEmptySpaceParagraph(10), doc2).size(), 1u);
  // A negative height writes nothing, whereas a height of 0 still writes one paragraph. That one
  // has the number 2, because only the remainder of 25 had used a number so far.
  EXPECT_EQ(f.writer.WriteEmptySpaceParagraph(-3), L"");
  EXPECT_NE(f.writer.WriteEmptySpaceParagraph(0).find(L"paragraph-empty-new-style-2"), std::wstring::npos);

  Fixture g;
  // 12.34 is cut to 12.3 in the style, and the 0.04 left over is collected in the page surplus.
  // The second equal spacer raises the surplus to 0.08 and reuses the style of the first, which is
  // why both texts match and the amount is defined once.
  const std::wstring first = g.writer.WriteSpaceLineParagraph(12.34f, false, false, true, true);
  EXPECT_NEAR(g.writer.m_fPageSurplus, 0.04, 1e-4);
  const std::wstring second = g.writer.WriteSpaceLineParagraph(12.34f, false, false, true, true);
  EXPECT_NEAR(g.writer.m_fPageSurplus, 0.08, 1e-4);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Count(g.writer.m_pageAnnonEmptyParaStyleStr, L"sf:amt=\"12.3\""), 1u);
  float taken = 0;
  // Taking the surplus also empties it, so it can be given back to the page only once. The second
  // call returns false and sets its output to 0 instead of leaving the old 0.08 in it.
  EXPECT_TRUE(g.writer.TakeSpacingSurplus(taken));
  EXPECT_NEAR(taken, 0.08, 1e-4);
  EXPECT_FALSE(g.writer.TakeSpacingSurplus(taken));
  EXPECT_EQ(taken, 0);

  float rest = 0;
  EXPECT_FLOAT_EQ(CPagesWriter::SplitSpacing(12.34f, 0.1f, rest), 12.3f);
  EXPECT_NEAR(rest, 0.04, 1e-5);
  // The value is cut down to the step, not rounded: 6.789 with a step of 0.01 gives 6.78 and a
  // rest of 0.009, where rounding would give 6.79 and a negative rest.
  EXPECT_FLOAT_EQ(CPagesWriter::SplitSpacing(6.789f, 0.01f, rest), 6.78f);
  EXPECT_NEAR(rest, 0.009, 1e-5);

  // End elements of a spacer: section break, container break, paragraph end.
  EXPECT_EQ(g.writer.ChooseSpacerBreak(true, true, 5, 3, true, true), L"<sf:sectbr />");
  // The only difference from the call above is the page, 5 of 5 instead of 3 of 5. No section
  // follows the last page, so the spacer falls back to a plain paragraph end.
  EXPECT_EQ(g.writer.ChooseSpacerBreak(true, true, 5, 5, true, true), L"<sf:br/>");
  // This call and the next differ only in the fifth argument: with false the spacer ends its
  // container, with true it ends just its paragraph.
  EXPECT_EQ(g.writer.ChooseSpacerBreak(false, true, 5, 3, false, false), L"<sf:contbr/>");
  EXPECT_EQ(g.writer.ChooseSpacerBreak(false, true, 5, 3, true, false), L"<sf:br/>");
}

TEST(PagesTextBlocks, FlowingTextBoxesAndColumns) {
  {
    // With text box mode off, a group with a single column is returned as body text and the page's
    // drawables stay empty. The two blocks below show the cases in which the text moves into a
    // drawable.
    Fixture f(2);
    std::unique_ptr<CTextLine> group(Flow({Block(Rect(72, 100, 400, 40), {Group({Line({Word(L"flow", 0)})})})}));
    const std::wstring body = f.writer.WriteTextBlock(group.get(), false);
    EXPECT_NE(body.find(L"flow"), std::wstring::npos);
    EXPECT_TRUE(f.writer.m_pageGroupDrawStr.empty());
  }
  {
    Fixture f(2, true);
    std::unique_ptr<CTextLine> group(Flow({Block(Rect(72, 100, 400, 40), {Group({Line({Word(L"boxed", 0)})})})}));
    const std::wstring body = f.writer.WriteTextBlock(group.get(), true);
    // Since the text went to the box, the body holds only an empty paragraph with the section
    // break. It is still needed here, as page 1 of 2 has to end its section somewhere.
    EXPECT_EQ(body, L"<sf:p sf:style=\"paragraph-style-emptyspace\"><sf:sectbr /></sf:p>");
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(f.writer.m_pageGroupDrawStr, doc));
    const auto shape = doc.select_node("//sf:drawable-shape").node();
    // No page has been set up by WritePage here, so the drawing number is the starting value
    // 65535. Tables written under the same conditions start from it too.
    EXPECT_STREQ(shape.attribute("sl:order").value(), "65535");
    EXPECT_STREQ(shape.select_node("sf:geometry/sf:position").node().attribute("sfa:x").value(), "0");
    EXPECT_STREQ(shape.select_node("sf:geometry/sf:size").node().attribute("sfa:w").value(), "400");
    // The box is one point higher than its block, 40 + 1 = 41, while the width 400 is kept as it
    // is.
    EXPECT_STREQ(shape.select_node("sf:geometry/sf:size").node().attribute("sfa:h").value(), "41");
    EXPECT_STREQ(shape.select_node("sf:text").node().attribute("sf:layoutstyle").value(),
                 "graphic-textbox-layout-style-default");
    EXPECT_STREQ(shape.select_node("sf:text/sf:text-storage").node().attribute("sf:kind").value(), "textbox");
  }
  {
    Fixture f(3);
    f.writer.m_iCurPageNum = 2;
    // Builds a new group for each call, because the test writes the same three columns three times
    // under different conditions and gives each group to its own unique_ptr.
    auto makeGroup = [] {
      CTextLine* g = Flow({Block(Rect(50, 100, 150, 60), {Group({Line({Word(L"one", 0)})})}),
                           Block(Rect(250, 100, 150, 60), {Group({Line({Word(L"two", 0)})})}),
                           Block(Rect(450, 100, 100, 60), {Group({Line({Word(L"three", 0)})})})});
      // The group's frame spans the three blocks: from x 50 to the right edge of the last one, 450
      // + 100 = 550, so it is 500 wide and 60 high.
      g->m_layout = Rect(50, 100, 500, 60);
      return g;
    };
    std::unique_ptr<CTextLine> group(makeGroup());
    const std::wstring body = f.writer.WriteTextBlock(group.get(), false);
    pugi::xml_document spacer;
    // Even with text box mode off, several columns go into a box. The body has to keep the height
    // they cover, and 60 points make six spacers of 10, so that following text does not run under
    // the box.
    EXPECT_EQ(Paragraphs(body, spacer).size(), 6u);  // 60 points of spacers in the flow
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(f.writer.m_pageAnnonLayoutStyleStr, doc));
    EXPECT_STREQ(doc.select_node("//sf:layoutstyle").node().attribute("sfa:ID").value(), "SFWPLayoutStyle-24");
    const auto columns = doc.select_nodes("//sf:column");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_STREQ(columns[0].node().attribute("sf:index").value(), "1");
    // Widths and gaps are written as fractions of the box width 550, not of the group's 500. The
    // gap between the first two blocks is 250 - (50 + 150) = 50. All fractions add up to 500 /
    // 550, about 0.91, and not to 1.
    EXPECT_STREQ(columns[0].node().attribute("sf:spacing").value(), "0.0909091");  // 50 / 550
    EXPECT_STREQ(columns[0].node().attribute("sf:width").value(), "0.272727");      // 150 / 550
    EXPECT_STREQ(columns[1].node().attribute("sf:spacing").value(), "0.0909091");
    // A gap belongs to the column on its left, so the last column has none.
    EXPECT_FALSE(columns[2].node().attribute("sf:spacing"));
    EXPECT_STREQ(columns[2].node().attribute("sf:width").value(), "0.181818");
    pugi::xml_document box;
    ASSERT_TRUE(ParseFragment(f.writer.m_pageGroupDrawStr, box));
    EXPECT_STREQ(box.select_node("//sf:geometry/sf:size").node().attribute("sfa:w").value(), "550");
    EXPECT_EQ(box.select_nodes("//sf:text-storage//sf:contbr").size(), 2u);  // columns 1 and 2 end with a break
    // The last object of the page ends the section instead; on the last page nothing at all.
    std::unique_ptr<CTextLine> again(makeGroup());
    EXPECT_EQ(f.writer.WriteTextBlock(again.get(), true),
              L"<sf:p sf:style=\"paragraph-style-emptyspace\"><sf:sectbr /></sf:p>");
    // The layout style number goes on counting across calls on one writer: the first group took 24
    // and this one takes 25, which keeps the ids distinct.
    EXPECT_NE(f.writer.m_pageAnnonLayoutStyleStr.find(L"SFWPLayoutStyle-25"), std::wstring::npos);
    f.writer.m_iCurPageNum = 3;
    std::unique_ptr<CTextLine> last(makeGroup());
    EXPECT_EQ(f.writer.WriteTextBlock(last.get(), true), L"");
  }
}

TEST(PagesTextBlocks, RotatedLayoutItems) {
  Fixture f;
  auto page = docxtest::Page(612, 792);
  CTextWord* w = Word(L"up", 0);
  w->m_fTextHeight = 0;  // no measured height: the scale falls back to 1
  auto* item = new nsPDFData::CTextBoxItem();
  // The block is given as it lies on the page, 14 wide and 120 high. The written geometry holds
  // the size before the turn by 90 degrees, so the sides swap: the width becomes 120 and the
  // height 14 + 1 = 15.
  item->m_pText = Block(Rect(20, 300, 14, 120), {Group({Line({w})})});
  item->m_iAngle = 90;
  page->m_vecTextBoxes.push_back(item);
  f.writer.WriteLayoutItems(page.get());
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(f.writer.m_pageGroupDrawStr, doc));
  const auto geometry = doc.select_node("//sf:geometry").node();
  EXPECT_STREQ(geometry.attribute("sf:angle").value(), "90");
  EXPECT_STREQ(geometry.child("sf:size").attribute("sfa:w").value(), "120");
  EXPECT_STREQ(geometry.child("sf:size").attribute("sfa:h").value(), "15");
  EXPECT_STREQ(geometry.child("sf:position").attribute("sfa:x").value(), "20");
  // The style looked at is the last one added, which belongs to the rotated item as the only text
  // written here.
  EXPECT_FLOAT_EQ(f.writer.m_pageStyleHelper->m_vecParaStyles.back().m_fLineSpacing, 0);  // height 0 x scale 1
}

TEST(PagesTables, StylesRunsOrdersAndIds) {
  Fixture f;
  using docxtest::Cell;
  // 2 x 4: a cell over columns 2 to 4 in row 1.
  auto* wide = Cell(1, 2, 1, 4, L"wide");
  // A cell is given as first row, first column, last row and last column, counted from 1. Its
  // index in the style names is its place in the list passed to Table, counted from 0, so this one
  // is 0 and the wide cell is 1.
  auto* plain = Cell(1, 1, 1, 1, L"a");
  plain->m_rightBorderColor = {0, 0, 0, 0};  // a default right side claims nothing
  plain->m_fRightBorderWidth = 1;
  plain->m_fillColor = {0, 0, 0, 255};       // an opaque black fill is a fill
  std::unique_ptr<nsPDFData::CLogicTable> first(docxtest::Table(
      {0, 20, 40}, {0, 50, 100, 150, 200},
      {plain, wide, Cell(2, 1, 2, 1), Cell(2, 2, 2, 2), Cell(2, 3, 2, 3), Cell(2, 4, 2, 4, L"z")}));
  std::unique_ptr<nsPDFData::CLogicTable> second(docxtest::Table({0, 10}, {0, 10}, {Cell(1, 1, 1, 1, L"b")}));
  // The order of the two calls matters: the first number in a style name is the table's, so the
  // first table owns the names with 0 and the second those with 1.
  f.writer.WriteTable(first.get());
  f.writer.WriteTable(second.get());
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(f.writer.m_pageGroupDrawStr, doc));
  const auto tables = doc.select_nodes("/root/sf:tabular-info");
  ASSERT_EQ(tables.size(), 2u);
  // Each table takes the next drawing number, so the two do not share a place in the drawing
  // order.
  EXPECT_STREQ(tables[0].node().attribute("sl:order").value(), "65535");
  EXPECT_STREQ(tables[1].node().attribute("sl:order").value(), "65536");
  EXPECT_STRNE(tables[0].node().select_node(".//sf:tabular-model").node().attribute("sf:id").value(),
               tables[1].node().select_node(".//sf:tabular-model").node().attribute("sf:id").value());
  // No segment carries two runs.
  for (const char* kind : {"vertical", "horizontal"}) {
    // Both directions are checked with the same loop. A shared side is described by two
    // neighbouring cells, and a segment claimed by both would appear twice in the run of that grid
    // line.
    const std::string xpath = std::string(".//sf:") + kind + "-gridline-styles/sf:style-run";
    for (pugi::xpath_node run : tables[0].node().select_nodes(xpath.c_str())) {
      std::set<std::string> segments;
      for (pugi::xml_node ref : run.node().children("sf:vector-style-ref"))
        EXPECT_TRUE(segments.insert(ref.attribute("sf:start-index").value()).second)
            << kind << " line " << run.node().attribute("sf:gridline-index").value();
      // The run states how many segments it has, and this must agree with the references actually
      // written.
      EXPECT_EQ(std::to_string(segments.size()), run.node().attribute("sf:count").value());
    }
  }
  // The wide cell (index 1) puts its left run on line 1 and its right run on line 4.
  const auto left = tables[0].node().select_node(
      ".//sf:vertical-gridline-styles/sf:style-run[@sf:gridline-index='1']/sf:vector-style-ref[@sfa:IDREF='table-border-ver-left-0-1']");
  EXPECT_TRUE(left);
  EXPECT_TRUE(tables[0].node().select_node(
      ".//sf:vertical-gridline-styles/sf:style-run[@sf:gridline-index='4']/sf:vector-style-ref[@sfa:IDREF='table-border-ver-right-0-1']"));
  const std::wstring& styles = f.writer.m_pageAnnonParaStyleStr;
  EXPECT_EQ(styles.find(L"table-border-ver-right-0-0"), std::wstring::npos);
  EXPECT_EQ(Count(styles, L"sfa:ID=\"SFTTableStyle-1\""), 1u);
  // Position 0 means that the string begins with the table style, before the cell and border
  // styles.
  EXPECT_EQ(styles.find(L"<sf:tabular-style"), 0u);
  EXPECT_NE(styles.find(L"sfa:ID=\"table-cell-style-1-0\""), std::wstring::npos);
  pugi::xml_document styleDoc;
  ASSERT_TRUE(ParseFragment(styles, styleDoc));
  // The cell's colour has alpha 255, which is written on a scale from 0 to 1 and so becomes "1".
  EXPECT_STREQ(styleDoc.select_node("//sf:cell-style[@sfa:ID='table-cell-style-0-0']/sf:property-map/sf:fill/sf:color")
                   .node()
                   .attribute("sfa:a")
                   .value(),
               "1");
  // Content of the cells.
  EXPECT_STREQ(tables[0].node().select_node(".//sf:datasource/sf:t[@sf:col-span='3']//sf:span").node().text().get(),
               "wide");
  EXPECT_EQ(f.writer.m_iTableCount, 2);
}

// ---- page step and package ----

// Writes a JPEG file of the given pixel size and returns its path.
std::string JpegFile(const brisktest::TempDir& dir, const std::string& name, int width = 16, int height = 12) {
  const std::string path = (dir / name).string();
  const std::string bytes = docxtest::JpegBytes(width, height);
  EXPECT_TRUE(WriteStringFile(path, bytes));
  return path;
}

// The order is stored as the node number, which becomes the drawing number in text box mode. The
// pixel size is fixed at 16 x 12, the default size of JpegFile, and an empty path makes a picture
// without a file.
nsPDFData::CImageObject* PictureFile(const nsPDFData::CLayout& rect, const std::string& path, int order) {
  auto* image = new nsPDFData::CImageObject();
  image->m_layout = rect;
  image->m_strImagePath = path;
  image->m_fPixelWidth = 16;
  image->m_fPixelHeight = 12;
  image->m_nNodeNum = order;
  return image;
}

// Gives an empty string when the archive has no index.xml, so a test sees a failed comparison
// instead of an access to a missing entry. Tests that compare two results need their own check
// that the text is not empty.
std::string IndexXml(const std::filesystem::path& archive) {
  const auto entries = docxtest::ReadZip(archive);
  const auto found = entries.find("index.xml");
  return found == entries.end() ? std::string() : found->second;
}

TEST(PagesPackage, EmptyPageGetsASpacerSection) {
  Fixture f;
  auto page = docxtest::Page(612, 792);
  ASSERT_TRUE(f.writer.WritePage(page.get(), 1));
  ASSERT_TRUE(f.writer.Finish(f.dir.path().wstring()));
  pugi::xml_document doc;
  const auto problems = pagestest::CheckPackage(f.dir / "out.pages", doc);
  // googletest evaluates the streamed message only when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  const std::string xml = IndexXml(f.dir / "out.pages");
  EXPECT_TRUE(docxtest::EndsWith(xml, "</sf:text-storage></sl:document>"));
  EXPECT_EQ(xml.find("sl:page-group"), std::string::npos);
  const auto sections = doc.select_nodes("/sl:document/sf:text-storage/sf:text-body/sf:section");
  ASSERT_EQ(sections.size(), 1u);
  const auto p = sections[0].node().select_node("sf:layout/sf:p").node();
  EXPECT_STREQ(p.attribute("sf:style").value(), "paragraph-empty-new-style-1");
  // An empty page still needs a section with a paragraph in it. It gets one spacer of 20 points,
  // whose style is the first numbered one of the document.
  EXPECT_TRUE(doc.select_node("//sf:paragraphstyle[@sfa:ID='paragraph-empty-new-style-1']//sf:linespacing[@sf:amt='20']"));
  EXPECT_STREQ(doc.select_node("//sl:slprint-info").node().attribute("sl:page-width").value(), "612.000");
  // The work folder is gone; only the package stays.
  EXPECT_FALSE(std::filesystem::exists(f.dir / "TempCreateDir"));
}

TEST(PagesPackage, PicturesShapesTextAndOrders) {
  brisktest::TempDir images;
  for (bool textBoxes : {false, true}) {
    Fixture f(2, textBoxes);
    auto page1 = docxtest::TextPage(L"p1", 2, 2, 3);
    for (int i = 0; i < 3; ++i)
      page1->m_lstImages.push_back(
          PictureFile(Rect(50 + 100.0f * i, 500, 80, 60), JpegFile(images, "a" + std::to_string(i) + ".jpg"), 100 + i));
    // This picture must leave no trace in the package: the entry count below allows for the three
    // files of this page and the one of the next, not for a fifth picture.
    page1->m_lstImages.push_back(PictureFile(Rect(0, 0, 10, 10), "", 5));  // the reader made no file
    // An invisible path (white fill, nothing stroked) and a visible one.
    auto* hidden = docxtest::RectanglePath(Rect(10, 10, 50, 50), true, 7);
    hidden->m_fillColor = {255, 255, 255, 255};
    for (auto* s : hidden->m_vecLines) s->m_color.m_dAlpha = 0;
    page1->m_vecPaths.push_back(hidden);
    // The number 70000 is the largest on the page, above the starting value 65535, so text boxes
    // have to be numbered from the page's own content and not from that start.
    page1->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 300, 50, 50), false, 70000));
    auto page2 = docxtest::TextPage(L"p2", 1, 1, 2);
    page2->m_lstImages.push_back(PictureFile(Rect(10, 10, 16, 12), JpegFile(images, "b.jpg"), 3));
    auto* item = new nsPDFData::CTextBoxItem();
    item->m_pText = Block(Rect(400, 700, 100, 20), {Group({Line({Word(L"floating", 0)})})});
    page1->m_vecTextBoxes.push_back(item);
    ASSERT_TRUE(f.writer.WritePage(page1.get(), 1));
    ASSERT_TRUE(f.writer.WritePage(page2.get(), 2));
    ASSERT_TRUE(f.writer.Finish(L""));

    pugi::xml_document doc;
    const auto problems = pagestest::CheckPackage(f.dir / "out.pages", doc);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const auto entries = docxtest::ReadZip(f.dir / "out.pages");
    EXPECT_EQ(entries.size(), 5u);  // index.xml and four pictures
    const auto media = doc.select_nodes("//sl:page-group[@sl:page='2']//sf:media//sf:data");
    ASSERT_EQ(media.size(), 1u);
    EXPECT_STREQ(media[0].node().attribute("sf:path").value(), "picture-3.jpeg");
    // The four written pictures refer to one common image style, which is defined a single time.
    EXPECT_EQ(doc.select_nodes("//sf:graphic-style[@sfa:ID='image-style-1']").size(), 1u);
    EXPECT_TRUE(doc.select_node("//sf:graphic-style[@sfa:ID='shape-style-1']"));
    EXPECT_FALSE(doc.select_node("//sf:graphic-style[@sfa:ID='shape-style-2']"));  // the hidden path took none
    const auto pageSections = doc.select_nodes("/sl:document/sf:text-storage/sf:text-body/sf:section");
    ASSERT_EQ(pageSections.size(), 2u);
    EXPECT_TRUE(doc.select_node("/sl:document/sf:text-storage//sf:sectbr"));
    const auto shapes = doc.select_nodes("//sl:page-group[@sl:page='1']/sf:drawable-shape");
    // Two shapes appear in both modes, the visible path and the floating text box; layout items go
    // to a box even when the page text flows. Text box mode adds a third one for the page text.
    ASSERT_EQ(shapes.size(), 2u + (textBoxes ? 1u : 0u));
    if (textBoxes) {
      // Text boxes of the page's text take the largest drawing number, its layout items one more.
      EXPECT_STREQ(doc.select_node("//sl:page-group[@sl:page='1']/sf:media").node().attribute("sl:order").value(), "100");
      std::set<std::string> orders;
      for (pugi::xpath_node s : shapes) orders.insert(s.node().attribute("sl:order").value());
      // Three shapes but two numbers: the path and the box of the page text both have 70000 and
      // fall together in the set, while the floating item has 70001.
      EXPECT_EQ(orders, (std::set<std::string>{"70000", "70001"}));
    } else {
      for (pugi::xpath_node m : doc.select_nodes("//sf:media"))
        EXPECT_STREQ(m.node().attribute("sl:order").value(), "-1");
      EXPECT_TRUE(doc.select_node("/sl:document/sf:text-storage//sf:span[starts-with(text(), 'p1w0001')]"));
    }
  }
}

// index.xml with the table ids (random per table) blanked.
std::string IndexWithoutTableIds(const std::filesystem::path& archive) {
  std::string xml = IndexXml(archive);
  // The key ends right before the id, so the 32 characters after it are the id itself. They are
  // overwritten with as many X characters, which leaves the length and all other bytes as they
  // were.
  const std::string key = "<sf:tabular-model sf:name=\"Unnamed Table\" sf:id=\"";
  for (size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1))
    xml.replace(at + key.size(), 32, 32, 'X');
  return xml;
}

// The styles, drawables and text of a page go to the work files in pieces once they reach the
// piece size. Written with each page's parts gathered in memory, in pieces of one character (every
// append straight to its file) or in pieces that leave rests in memory, a document must come out
// byte for byte the same.
TEST(PagesPackage, WritingInPiecesKeepsTheDocumentBytes) {
  brisktest::TempDir images;
  const std::string jpeg = JpegFile(images, "p.jpg");
  const size_t pieceSizes[] = {SIZE_MAX, 1, 4000};
  for (bool textBoxes : {false, true}) {
    std::string written[3];
    for (int run = 0; run < 3; ++run) {
      Fixture f(3, textBoxes);
      // Has to be set before the first WritePage, since it decides when parts leave memory.
      // SIZE_MAX is a size no text reaches, so that run serves as the reference for the other two.
      f.writer.m_nSpillPieceChars = pieceSizes[run];
      auto page1 = docxtest::TextPage(L"p1", 3, 2, 4);
      page1->m_lstImages.push_back(PictureFile(Rect(50, 500, 80, 60), jpeg, 10));
      page1->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 300, 50, 50), false, 20));
      page1->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 400, 50, 50), true, 21));
      auto* item = new nsPDFData::CTextBoxItem();
      item->m_pText = Block(Rect(400, 700, 100, 20), {Group({Line({Word(L"floating", 0)})})});
      item->m_iAngle = 90;
      page1->m_vecTextBoxes.push_back(item);
      // A table whose cell holds a table: the inner one's styles come first.
      using docxtest::Cell;
      auto* outer = Cell(1, 1, 1, 1);
      outer->m_pContent = Block(Rect(0, 0, 100, 40), {docxtest::TableGroup(docxtest::Table(
                                                          {0, 10}, {0, 20, 40}, {Cell(1, 1, 1, 1, L"in"), Cell(1, 2, 1, 2)}))});
      auto* tableItem = new nsPDFData::CTextBoxItem();
      // A layout item can hold a table directly in place of a text block. The outer cell is 50
      // high and contains a block of 40 with the inner table, so one item leads to two tables in
      // the result.
      tableItem->m_pText = docxtest::Table({100, 150, 170}, {72, 200}, {outer, Cell(2, 1, 2, 1, L"below")});
      page1->m_vecTextBoxes.push_back(tableItem);
      auto page2 = docxtest::TextPage(L"p2", 2, 3, 3);
      page2->m_vecPaths.push_back(docxtest::RectanglePath(Rect(10, 10, 50, 50), false, 5));
      ASSERT_TRUE(f.writer.WritePage(page1.get(), 1));
      ASSERT_TRUE(f.writer.WritePage(page2.get(), 2));
      // A null page is written as an empty one and still counts, which is why three sections are
      // expected below.
      ASSERT_TRUE(f.writer.WritePage(nullptr, 3));
      ASSERT_TRUE(f.writer.Finish(L""));
      pugi::xml_document doc;
      const auto problems = pagestest::CheckPackage(f.dir / "out.pages", doc);
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_EQ(doc.select_nodes("//sf:tabular-info").size(), 2u);
      EXPECT_EQ(doc.select_nodes("/sl:document/sf:text-storage/sf:text-body/sf:section").size(), 3u);
      written[run] = IndexWithoutTableIds(f.dir / "out.pages");
    }
    // Three empty strings would compare as equal, so a run that read no index.xml must stop here
    // before the comparison.
    ASSERT_FALSE(written[0].empty());
    for (int run = 1; run < 3; ++run)
      EXPECT_TRUE(written[0] == written[run]) << "text boxes " << textBoxes << ", pieces of " << pieceSizes[run];
  }

  // A real page: a corpus PDF with a table nested in a table.
  const auto corpus = brisktest::CorpusDir();
  // The skip leaves the test at this point, but the built pages above have already been compared
  // by then.
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  brisktest::TempDir out;
  std::string written[3];
  for (int run = 0; run < 3; ++run) {
    const auto package = out / ("nested" + std::to_string(run) + ".pages");
    ASSERT_TRUE(pagestest::ConvertPdfToPages(corpus / "docs/demo-table-nested.pdf", package, false, images.path(),
                                             pieceSizes[run]));
    written[run] = IndexWithoutTableIds(package);
  }
  ASSERT_FALSE(written[0].empty());
  for (int run = 1; run < 3; ++run)
    EXPECT_TRUE(written[0] == written[run]) << "demo-table-nested.pdf, pieces of " << pieceSizes[run];
}

// What a page has finished leaves memory when the page is written: its paragraph styles (as
// records), its shape, spacer and layout styles go to the work files. The paragraph styles are
// still written at the end with the right indent the document's widest page gives them: the
// narrower first page's paragraphs get the difference of the widths added.
TEST(PagesPackage, FinishedPagesLeaveTheirStylesToTheWorkFiles) {
  Fixture f(3, false);
  auto page1 = docxtest::TextPage(L"a", 2, 2, 2);
  // The first page is 300 wide and the third 500, while the second keeps the 612 that the
  // differences below are measured from.
  page1->m_layout = Rect(0, 0, 300, 792);
  page1->m_vecPaths.push_back(docxtest::RectanglePath(Rect(10, 10, 50, 50), false, 5));
  auto page2 = docxtest::TextPage(L"b", 2, 2, 2);
  auto page3 = docxtest::TextPage(L"c", 3, 1, 2);
  page3->m_layout = Rect(0, 0, 500, 792);
  int pageNumber = 0;
  for (CTextPage* page : {page1.get(), page2.get(), page3.get()}) {
    ASSERT_TRUE(f.writer.WritePage(page, ++pageNumber));
    // Checked after each page and not just at the end, because a style left in memory would show
    // that the storage grows with the page count.
    EXPECT_TRUE(f.writer.m_pageStyleHelper->m_vecParaStyles.empty()) << pageNumber;
    EXPECT_TRUE(f.writer.m_pageAnnonParaStyleStr.empty()) << pageNumber;
    EXPECT_TRUE(f.writer.m_pageAnnonEmptyParaStyleStr.empty()) << pageNumber;
    EXPECT_TRUE(f.writer.m_pageAnnonLayoutStyleStr.empty()) << pageNumber;
  }
  ASSERT_TRUE(f.writer.Finish(L""));

  pugi::xml_document doc;
  const auto problems = pagestest::CheckPackage(f.dir / "out.pages", doc);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // Goes from a word to the first body paragraph containing it, from there to the style name, and
  // then to the right indent in that style's definition.
  auto rightIndent = [&](const std::string& word) {
    const std::string style =
        doc.select_node(("//sf:text-body//sf:p[contains(., '" + word + "')]").c_str()).node().attribute("sf:style").value();
    // The lookup is only meaningful for a numbered style of the paragraph's own; a shared style
    // could not hold an indent that depends on the page.
    EXPECT_EQ(style.rfind("paragraph-new-style-", 0), 0u) << word;
    const auto number = doc.select_node(("//sf:paragraphstyle[@sfa:ID='" + style + "']//sf:rightIndent/sf:number").c_str());
    // An indent that is not found reads as an empty string, for which std::stof throws; googletest
    // then reports the test as failed.
    return std::stof(number.node().attribute("sfa:number").value());
  };
  // The widest page is 612, so the first page's paragraphs get 612 - 300 = 312 more than those of
  // the second, and the third page's get 612 - 500 = 112 more. Comparing differences leaves out
  // the part of the indent that the pages have in common.
  EXPECT_FLOAT_EQ(rightIndent("aw0001") - rightIndent("bw0001"), 312);
  EXPECT_FLOAT_EQ(rightIndent("cw0001") - rightIndent("bw0001"), 112);
  // Every paragraph of the three pages has its own style, defined once, in the order of the text.
  std::vector<std::string> used, defined;
  for (pugi::xpath_node p : doc.select_nodes("//sf:text-body//sf:p[starts-with(@sf:style, 'paragraph-new-style-')]"))
    used.push_back(p.node().attribute("sf:style").value());
  for (pugi::xpath_node s : doc.select_nodes("//sf:anon-styles/sf:paragraphstyle[starts-with(@sfa:ID, 'paragraph-new-')]"))
    defined.push_back(s.node().attribute("sfa:ID").value());
  EXPECT_EQ(used.size(), 2u + 2u + 3u);
  // Comparing the two lists in order checks several things at once: no style is missing, none is
  // defined twice, and the records read back from the work files keep the sequence of the text.
  EXPECT_EQ(defined, used);
  EXPECT_EQ(doc.select_nodes("//sf:anon-styles/sf:graphic-style[@sfa:ID='shape-style-1']").size(), 1u);
  EXPECT_EQ(doc.select_nodes("//sf:anon-styles/sf:paragraphstyle[@sfa:ID='paragraph-style-emptyspace']").size(), 1u);
}

TEST(PagesPackage, FailuresLeaveNothingUnderTheDestination) {
  // A destination folder that cannot be written (missing here, so that it fails for root too).
  brisktest::TempDir dir;
  const auto locked = dir / "locked";
  std::filesystem::create_directory(locked);
  {
    // The work folder lies in a writable place, so starting and writing the page succeed and only
    // the last step, which creates the package, fails. The inner scope ends the writer's life
    // before the folders are checked.
    CPagesWriter writer;
    ASSERT_TRUE(writer.StartDocument(1, 11, 1, (locked / "missing" / "x.pages").wstring(), L"", dir.path().wstring(),
                                     nullptr, false));
    auto page = docxtest::TextPage(L"t", 1, 1, 1);
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
  }
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir"));

  // A null page is an empty page of the previous size; a cancelled document's work folder is
  // cleared by the next start.
  CPagesWriter writer;
  ASSERT_TRUE(writer.StartDocument(2, 11, 1, (dir / "a.pages").wstring(), L"", dir.path().wstring(), nullptr, false));
  // The size 300 x 400 differs from the usual test page, so the height of 400 checked below can
  // only come from this page and not from a default.
  auto page = docxtest::Page(300, 400);
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(std::filesystem::exists(dir / "TempCreateDir" / "tempStyle"));
  // Put there by hand to stand for a rest of the abandoned document. If the second start kept the
  // folder's content, such a file could end up among the new one's parts.
  std::ofstream(dir / "TempCreateDir" / "stale.jpeg") << "x";
  ASSERT_TRUE(writer.StartDocument(2, 11, 1, (dir / "b.pages").wstring(), L"", dir.path().wstring(), nullptr, false));
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir" / "stale.jpeg"));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(writer.WritePage(nullptr, 2));
  ASSERT_TRUE(writer.Finish(L""));
  writer.ReleaseHelpers();
  // The first document was started and got a page, but its finish step did not run, so no package
  // may exist for it.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.pages"));
  pugi::xml_document doc;
  const auto problems = pagestest::CheckPackage(dir / "b.pages", doc);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(doc.select_nodes("/sl:document/sf:text-storage/sf:text-body/sf:section").size(), 2u);
  EXPECT_STREQ(doc.select_node("//sl:slprint-info").node().attribute("sl:page-height").value(), "400.000");
  // Finishing closes the document: a further page is refused with false until StartDocument is
  // called again, as the loop below does with the same writer.
  EXPECT_FALSE(writer.WritePage(page.get(), 3));  // after the finish step

  // Work files that cannot be written (the work folder went away) fail the page and the document.
  for (size_t pieceChars : {size_t{1} << 20, size_t{1}}) {
    ASSERT_TRUE(writer.StartDocument(1, 11, 1, (dir / "c.pages").wstring(), L"", dir.path().wstring(), nullptr, false));
    // With 2^20 characters the page's parts fit in memory and reach the files late; with 1 each
    // append goes to its file at once. The failure has to be noticed on both ways.
    writer.m_nSpillPieceChars = pieceChars;
    // Must come after StartDocument, which creates the folder, and before the page is written.
    std::filesystem::remove_all(dir / "TempCreateDir");
    auto text = docxtest::TextPage(L"t", 2, 2, 2);
    EXPECT_FALSE(writer.WritePage(text.get(), 1)) << pieceChars;
    // The failure of the page has to be remembered: Finish must also return false and leave no
    // package, instead of building one from incomplete work files.
    EXPECT_FALSE(writer.Finish(L"")) << pieceChars;
    EXPECT_FALSE(std::filesystem::exists(dir / "c.pages")) << pieceChars;
  }
}

}  // namespace
