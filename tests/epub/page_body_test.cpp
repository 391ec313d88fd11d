// The XHTML text of one page: spacing between words and lines, bold and italic, links, anchors,
// pictures, text boxes, pictures' alternative texts and escaping of hostile text.
#include <gtest/gtest.h>

#include "Common/BaseData/TableData.h"
#include "tests/epub/EpubTestSupport.h"

using namespace epubtest;

namespace {

std::string Body(CHtmlWriter& writer, CTextPage* page, bool white = false) {
  int count = 0;
  return Inner(writer.WritePageBody(page, count, false, false, white));
}

}  // namespace

TEST(EpubPageBody, SpacesBetweenLinesAndWords) {
  struct Case {
    const char* name;
    std::unique_ptr<CTextPage> page;
    std::string expected;
  };
  std::vector<Case> cases;
  // Two lines of one word: the line blank and the first-word blank.
  cases.push_back({"two lines", PageOf({P(Rect(0, 0, 100, 30), {L({W(L"Hello", 0, 30)}), L({W(L"world", 0, 30)})})}),
                   "\t\tHello  world<br/>\n"});
  // Chinese text: no line blank, the first-word blank stays.
  cases.push_back({"cjk", PageOf({P(Rect(0, 0, 100, 30), {L({W(L"\x4E2D\x6587", 0, 24)}), L({W(L"\x6587\x5B57", 0, 24)})})}),
                   "\t\t\xE4\xB8\xAD\xE6\x96\x87 \xE6\x96\x87\xE5\xAD\x97<br/>\n"});
  // Inside a line: a blank only where the gap is wider than 0.3 of the previous word's mean
  // character width (10 pt wide, 5 characters: 0.6 pt); before the last word wherever it does not
  // touch the word before (0.5 pt apart).
  cases.push_back({"gaps", PageOf({P(Rect(0, 0, 200, 12),
                                     {L({W(L"abcde", 0, 10), W(L"fg", 10.5f, 4), W(L"hi", 16, 4), W(L"end", 20.5f, 6)})})}),
                   "\t\tabcdefg hi end<br/>\n"});
  // A full stop drawn apart at the end of a line, touching its word, stays with it.
  cases.push_back({"full stop", PageOf({P(Rect(0, 0, 200, 30), {L({W(L"that", 0, 20), W(L"year", 25, 20), W(L".", 44.5f, 3)}),
                                                                L({W(L"Next", 0, 20), W(L".", 20, 3)})})}),
                   "\t\tthat year.  Next.<br/>\n"});
  for (Case& c : cases) {
    CHtmlWriter writer;
    std::string body = Body(writer, c.page.get());
    EXPECT_EQ(body, c.expected) << c.name;
  }
}

// Every paragraph that holds right-to-left words is a block of its own marked with its direction,
// so that a reader orders each as one paragraph: a right-to-left one dir="rtl", a left-to-right one
// quoting right-to-left words dir="ltr"; a paragraph of left-to-right words alone ends with a line
// break.
TEST(EpubPageBody, ParagraphsWithRightToLeftWordsAreBlocksOfTheirDirection) {
  auto rtlWord = [](const std::wstring& text, float x, float width) {
    CTextWord* w = W(text, x, width);
    w->m_nBidiLevel = 1;
    return w;
  };
  CHtmlWriter writer;
  CTextLine* rightToLeft = P(Rect(0, 40, 200, 12), {L({rtlWord(L"\x05D2\x05D3", 0, 10), rtlWord(L"\x05D4", 15, 5)})});
  rightToLeft->m_bRightToLeft = true;
  auto page = PageOf({P(Rect(0, 0, 200, 12), {L({W(L"plan", 0, 20), rtlWord(L"\x05D0\x05D1", 25, 10), W(L"adopted", 40, 35)})}),
                      P(Rect(0, 20, 200, 12), {L({W(L"plain", 0, 25), W(L"text", 30, 20)})}), rightToLeft});
  EXPECT_EQ(Body(writer, page.get(), true),
            "\t\t<div dir=\"ltr\">plan \xD7\x90\xD7\x91 adopted</div>\n<br/>\n"
            "\t\tplain text<br/>\n<br/>\n"
            "\t\t<div dir=\"rtl\">\xD7\x92\xD7\x93 \xD7\x94</div>\n<br/>\n");
  pugi::xml_document doc;
  EXPECT_TRUE(WellFormed("<div>" + Body(writer, page.get()) + "</div>", doc));
}

TEST(EpubPageBody, BoldItalicAndLinksNestProperly) {
  CHtmlWriter writer;
  auto page = PageOf({
      P(Rect(0, 0, 300, 12), {L({W(L"Bold", 0, 20, true), W(L"plain", 30, 20)})}),
      P(Rect(0, 20, 300, 12), {L({WebLink(W(L"site", 0, 20, true, true), L"http://a.example/?x=1&y=2"),
                                  W(L"after", 30, 20)})}),
      P(Rect(0, 40, 300, 12), {L({WebLink(W(L"one", 0, 20), L"http://b.example/"), WebLink(W(L"two", 25, 20), L"http://b.example/"),
                                  WebLink(W(L"mail", 50, 20), L"me@example.com", 2)})}),
  });
  const std::string body = Body(writer, page.get());
  EXPECT_NE(body.find("\t\t<b>Bold </b>plain<br/>\n"), std::string::npos) << body;
  // Bold italic word in a web link, then a plain word: </i>, </b>, </a> in this order; the address's
  // ampersand escaped.
  EXPECT_NE(body.find("<b><i></i></b><a href=\"http://a.example/?x=1&amp;y=2\"><b><i>site </i></b></a>after<br/>"),
            std::string::npos)
      << body;
  // Two words with one address share one link; the mail link gets "mailto:".
  EXPECT_NE(body.find("<a href=\"http://b.example/\">one two </a><a href=\"mailto:me@example.com\">mail</a><br/>"),
            std::string::npos)
      << body;
  pugi::xml_document doc;
  EXPECT_TRUE(WellFormed("<div>" + body + "</div>", doc));
}

TEST(EpubPageBody, HostileTextIsEscapedAndCleaned) {
  CHtmlWriter writer;
  // Markup characters, quotes, control characters, an unpaired surrogate and a value beyond Unicode.
  std::wstring hostile = L"<script>\"x\"&'y'";
  hostile += static_cast<wchar_t>(0x01);
  hostile += static_cast<wchar_t>(0xD800);
  hostile += static_cast<wchar_t>(0x110000);
  hostile += static_cast<wchar_t>(0xFFFE);
  hostile += L"end";
  auto page = PageOf({P(Rect(0, 0, 300, 12), {L({WebLink(W(hostile, 0, 200), L"http://x.example/\"><script>a b\x7F\x00E9")})})});
  const std::string body = Body(writer, page.get());
  EXPECT_NE(body.find("&lt;script&gt;&quot;x&quot;&amp;'y'\xEF\xBF\xBD\xEF\xBF\xBD" "end"), std::string::npos) << body;
  EXPECT_EQ(body.find('\x01'), std::string::npos);
  EXPECT_NE(body.find("href=\"http://x.example/%22%3E%3Cscript%3Ea%20b%7F%C3%A9\""), std::string::npos) << body;
  pugi::xml_document doc;
  std::string error;
  EXPECT_TRUE(WellFormed("<div>" + body + "</div>", doc, &error)) << error;

  EXPECT_EQ(EscapeHtml("a\"b&c<d>e'f"), "a&quot;b&amp;c&lt;d&gt;e'f");
  EXPECT_EQ(EscapeHtml(std::string("a\x02\tb\n", 6)), "a\tb\n");
}

TEST(EpubPageBody, PicturesBetweenParagraphsAndWhiteLines) {
  CHtmlWriter writer;
  auto page = PageOf({P(Rect(50, 100, 300, 20), {L({W(L"first", 50, 30)})}),
                      P(Rect(50, 500, 300, 20), {L({W(L"second", 50, 30)})})});
  AddPicture(*page, Rect(300, 200, 100, 100), 3, 640, 480);
  AddPicture(*page, Rect(60, 250, 100, 100), 4, 320.7f, 200.2f);
  AddPicture(*page, Rect(60, 300, 10, 10), 0, 10, 10);    // the reader wrote no file for it
  AddPicture(*page, Rect(60, 700, 100, 50), 5, 10, 10);   // below every paragraph: placed at the end
  AddPicture(*page, Rect(60, 900, 100, 50), 6, 10, 10);   // below the page: never placed
  int count = 0;
  const std::string body = Inner(writer.WritePageBody(page.get(), count, false, false, true));
  EXPECT_EQ(body,
            "\t\tfirst<br/>\n<br/>\n"
            "<img src=\"../Images/4.jpg\" alt=\"\" width=\"320\" height=\"200\"/><br/>\n"
            "<img src=\"../Images/3.jpg\" alt=\"\" width=\"640\" height=\"480\"/><br/>\n"
            "\t\tsecond<br/>\n<br/>\n"
            "<img src=\"../Images/5.jpg\" alt=\"\" width=\"10\" height=\"10\"/><br/>\n");
  EXPECT_EQ(count, 5);
}

TEST(EpubPageBody, PageWithoutTextPlacesPicturesLeftToRight) {
  CHtmlWriter writer;
  auto page = PageOf({});
  AddPicture(*page, Rect(400, 10, 100, 100), 1);
  AddPicture(*page, Rect(20, 300, 100, 100), 2);
  AddPicture(*page, Rect(200, 600, 100, 100), 3);
  int count = 0;
  const std::string text = writer.WritePageBody(page.get(), count, true, true, false);
  const size_t a = text.find("Images/2.jpg"), b = text.find("Images/3.jpg"), c = text.find("Images/1.jpg");
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // A page that opens and closes a file is a whole XHTML document.
  EXPECT_EQ(text.rfind(MakeXhtmlHead() + "\t<body>\n\t<div id=\"page1\">\n", 0), 0u);
  const std::string tail = "\t</div>\n\t</body>\n</html>";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  pugi::xml_document doc;
  EXPECT_TRUE(WellFormed(text, doc));
}

TEST(EpubPageBody, PickNextImageOrder) {
  std::list<CImageObject*> list;
  std::vector<std::unique_ptr<CImageObject>> owned;
  for (CLayout r : {Rect(300, 10, 50, 50), Rect(100, 20, 50, 50), Rect(10, 150, 50, 50), Rect(200, 400, 50, 50)}) {
    owned.push_back(std::make_unique<CImageObject>());
    owned.back()->m_layout = r;
    list.push_back(owned.back().get());
  }
  // Before a paragraph at y 100..200 starting at x 50: the pictures ending above 100 and the one
  // starting left of x 50, by x; the one at y 400 starts below the paragraph's bottom.
  const CLayout paragraph = Rect(50, 100, 300, 100);
  EXPECT_EQ(PickNextImage(paragraph, list), owned[2].get());
  EXPECT_EQ(PickNextImage(paragraph, list), owned[1].get());
  EXPECT_EQ(PickNextImage(paragraph, list), owned[0].get());
  EXPECT_EQ(PickNextImage(paragraph, list), nullptr);
  EXPECT_EQ(list.size(), 1u);
}

TEST(EpubPageBody, AnchorsForIncomingLinksAreEmptyElements) {
  CHtmlWriter writer;
  // The first word is itself a web link: the anchor must not wrap it (no nested links).
  auto page = PageOf({P(Rect(0, 100, 300, 20), {L({WebLink(W(L"top", 0, 20), L"http://x.example/"), W(L"text", 30, 20)})}),
                      P(Rect(0, 300, 300, 20), {L({W(L"lower", 0, 30)})}),
                      P(Rect(0, 400, 300, 20), {L({})})});
  auto a = AddIncomingLink(*page, 7, 50);    // above the first paragraph
  auto b = AddIncomingLink(*page, 8, 250);   // reaches the second paragraph
  auto c = AddIncomingLink(*page, 9, 780);   // below every paragraph: end of the page
  auto d = AddIncomingLink(*page, 0, 10);    // no word leads here
  auto again = AddIncomingLink(*page, 7, 50);  // the same record seen twice
  const std::string body = Body(writer, page.get());
  EXPECT_EQ(body,
            "\t\t<a id=\"C7\"></a><a href=\"http://x.example/\">top </a>text<br/>\n"
            "\t\t<a id=\"C8\"></a>lower<br/>\n"
            "\t\t<br/>\n"
            "<a id=\"C9\"></a>");
  EXPECT_EQ(page->m_lstLinks.size(), 5u) << "the reader's link list is left as it is";
}

// Text outside the flows is written too: every text box (turned lines, tall lines beside the text)
// becomes a paragraph before the first paragraph that starts below it, and the runs of a turned
// line, which follow one another down the page, are spaced by their vertical gaps.
TEST(EpubPageBody, TextBoxesAreParagraphsInReadingOrder) {
  auto turned = [](const std::wstring& text, float y, float height) {
    CTextWord* w = W(text, 40, 12);
    w->m_layout = Rect(40, y, 12, height);
    return w;
  };
  auto addBox = [](CTextPage& page, const CLayout& rect, CTextLine* line, int angle) {
    auto* box = new nsPDFData::CTextBoxItem();
    box->m_layout = rect;
    box->m_iAngle = angle;
    box->m_pText = line;
    page.m_vecTextBoxes.push_back(box);
  };
  {
    CHtmlWriter writer;
    auto page = PageOf({P(Rect(100, 100, 300, 20), {L({W(L"first", 100, 30)})}),
                        P(Rect(100, 500, 300, 20), {L({W(L"second", 100, 30)})})});
    // "Sample" set in two runs that meet, then "text" after a word gap.
    addBox(*page, Rect(40, 300, 12, 100), L({turned(L"Sam", 300, 18), turned(L"ple", 318, 18), turned(L"text", 342, 24)}), 90);
    addBox(*page, Rect(500, 700, 60, 12), L({W(L"foot", 500, 20)}), 0);
    const std::string body = Body(writer, page.get());
    EXPECT_EQ(body, "\t\tfirst<br/>\n\t\tSample text<br/>\n\t\tsecond<br/>\n\t\tfoot<br/>\n");
  }
  {
    // A page whose text is all in text boxes, with a picture above them.
    CHtmlWriter writer;
    auto page = PageOf({});
    addBox(*page, Rect(40, 300, 12, 100), L({turned(L"only", 300, 24)}), 270);
    AddPicture(*page, Rect(100, 10, 100, 100), 1);
    const std::string body = Body(writer, page.get());
    EXPECT_EQ(body, "<img src=\"../Images/1.jpg\" alt=\"\" width=\"640\" height=\"480\"/><br/>\n\t\tonly<br/>\n");
  }
}

// A table written as a picture is described by its cells' text, joined as the page shows it, also
// where the table's text is turned and the table's own rectangle lies across the upright picture.
TEST(EpubPageBody, TablePictureAltTextFollowsItsGrid) {
  CHtmlWriter writer;
  auto page = PageOf({});
  auto* table = new nsPDFData::CLogicTable();
  table->m_layout = Rect(80, 50, 680, 300);  // turned: across the picture
  auto* cell = new nsPDFData::CLogicUnitCell();
  auto* block = new CTextLine(nsPDFData::emBlock);
  block->m_lstChildren.push_back(L({W(L"Wo", 0, 10), W(L"men", 10, 15), W(L"1628", 40, 20)}));
  cell->m_pContent = block;
  table->m_vecLogicCells.push_back(cell);
  nsPDFData::CGrid grid;
  grid.m_layout = Rect(80, 50, 300, 680);
  grid.m_pLogicTable = table;
  page->m_vecTableGrids.push_back(&grid);
  AddPicture(*page, Rect(80, 50, 300, 680), 2, 300, 680);
  const std::string body = Body(writer, page.get());
  EXPECT_EQ(body, "<img src=\"../Images/2.jpg\" alt=\"Women 1628\" width=\"300\" height=\"680\"/><br/>\n");
}

TEST(EpubPageBody, RightToLeftColumnsReadFromTheRightWithAParagraphRunningOn) {
  // Two columns of a right-to-left flow (the layout keeps them left to right): the right one is
  // read first, and the left column's first paragraph, the rest of the right column's last one,
  // joins it.
  auto paragraph = [](const CLayout& rect, const std::wstring& word, bool rest) {
    CTextWord* w = W(word, rect.pos.x, 30);
    w->m_nBidiLevel = 1;
    CTextLine* group = P(rect, {L({w})});
    group->m_bRightToLeft = true;
    group->m_bContinuesParagraph = rest;
    return group;
  };
  auto block = [](std::initializer_list<CTextLine*> groups) {
    auto* b = new CTextLine(nsPDFData::emBlock);
    for (CTextLine* g : groups) b->m_lstChildren.push_back(g);
    return b;
  };
  auto page = PageOf({});
  auto* flow = new CTextLine(nsPDFData::emFlow);
  flow->m_bRightToLeft = true;
  flow->m_lstChildren = {block({paragraph(Rect(50, 100, 200, 12), L"\x05D2", true), paragraph(Rect(50, 120, 200, 12), L"\x05D3", false)}),
                         block({paragraph(Rect(350, 100, 200, 12), L"\x05D0", false), paragraph(Rect(350, 120, 200, 12), L"\x05D1", false)})};
  page->m_lstObjects.push_back(flow);
  CHtmlWriter writer;
  const std::string body = Body(writer, page.get());
  std::vector<std::string> blocks;
  for (size_t at = body.find("<div dir=\"rtl\">"); at != std::string::npos; at = body.find("<div dir=\"rtl\">", at + 1)) {
    const size_t from = at + 15;
    std::string text = body.substr(from, body.find("</div>", from) - from);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    blocks.push_back(text);
  }
  // Alef, then bet with gimel, then dalet.
  EXPECT_EQ(blocks, (std::vector<std::string>{"\xD7\x90", "\xD7\x91\xD7\x92", "\xD7\x93"})) << body;
}
