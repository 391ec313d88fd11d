#include <gtest/gtest.h>

#include "DocxLib/DocxGenerate/PageWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;
using nsPDFData::CImageObject;
using nsPDFData::CPathObject;

namespace {

std::wstring WritePage(CTextPage& page, bool last, int pageNumber = 1) {
  CDocxLinkList links;
  int pictures = 0;
  return writePageContent(&page, links, L"/nonexistent", pictures, last, pageNumber);
}

CTextLine* TextFlow(const std::wstring& word) {
  CTextLine* group = Group({Line({Word(word, 0)})});
  group->m_layout = Rect(72, 100, 300, 20);
  return Flow({Block(Rect(72, 100, 300, 20), {group})});
}

}  // namespace

TEST(DocxPage, PaintOrderSortsShapesAndPicturesTogether) {
  auto page = Page(612, 792);
  for (int order : {7, 3}) {
    auto* path = new CPathObject();
    path->m_nNodeNum = order;
    page->m_vecPaths.push_back(path);
  }
  auto* image = new CImageObject();
  image->m_nNodeNum = 5;
  page->m_lstImages.push_back(image);
  const std::vector<CZOrderItem> items = collectPaintOrder(*page);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].m_bIsShape && items[0].m_nZOrder == 3 && items[0].m_pShape == page->m_vecPaths[1]);
  EXPECT_TRUE(!items[1].m_bIsShape && items[1].m_pImage == image);
  EXPECT_TRUE(items[2].m_bIsShape && items[2].m_nZOrder == 7);

  // Every picture counts, across calls.
  CDocxLinkList links;
  int pictures = 4;
  page->m_lstObjects.push_back(TextFlow(L"text"));
  writePageContent(page.get(), links, L"/nonexistent", pictures, false, 1);
  EXPECT_EQ(pictures, 5);
}

TEST(DocxPage, PictureBehindTextOnlyWhenItOverlapsATextArea) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(TextFlow(L"text"));
  page->m_lstObjects.push_back(Spacer(20));
  const std::vector<CLayout> areas = collectTextAreas(*page);
  ASSERT_EQ(areas.size(), 1u);  // the paragraph group of the flow's block; the spacer adds none
  EXPECT_EQ(areas[0].pos.x, 72);
  EXPECT_FALSE(overlapsTextArea(Rect(372, 100, 50, 50), areas));  // shares an edge only
  EXPECT_FALSE(overlapsTextArea(Rect(72, 120, 50, 50), areas));
  EXPECT_TRUE(overlapsTextArea(Rect(371, 119, 50, 50), areas));
  EXPECT_FALSE(overlapsTextArea(Rect(0, 0, 1000, 1000), {}));
}

TEST(DocxPage, SectionsOfAPage) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(TextFlow(L"first"));
  page->m_lstObjects.push_back(Spacer(24, 10));
  page->m_lstObjects.push_back(TextFlow(L"third"));
  const std::wstring middle = WritePage(*page, false);
  EXPECT_EQ(Count(middle, L"<w:sectPr>"), 3u);
  EXPECT_EQ(Count(middle, L"<w:type w:val=\"continuous\"/>"), 2u);
  EXPECT_LT(middle.find(L"<w:sectPr>"), middle.find(L"<w:type"));  // the first section starts the page
  EXPECT_EQ(middle.substr(middle.size() - 6), L"</w:p>");
  const std::wstring last = WritePage(*page, true);
  EXPECT_EQ(last.substr(last.size() - 11), L"</w:sectPr>");
  // The first flow's section stands in a thin paragraph of its own, the spacer's in the spacer.
  EXPECT_EQ(Count(last, L"w:lineRule=\"exact\"/>\n\t\t\t<w:sectPr>"), 1u);
  EXPECT_EQ(Count(last, L"w:right=\"0\"/>\n\t\t\t<w:sectPr>"), 1u);
  EXPECT_EQ(Count(last, L"<w:p>"), 4u);

  // A last object that is a spacer closes the document with its own section too.
  page->m_lstObjects.push_back(Spacer(10));
  const std::wstring spacerLast = WritePage(*page, true);
  EXPECT_EQ(spacerLast.substr(spacerLast.size() - 11), L"</w:sectPr>");
  EXPECT_EQ(Count(spacerLast, L"\n\t\t\t<w:sectPr>"), 4u);
  EXPECT_EQ(Count(spacerLast, L"</w:pPr>\n\t</w:p>\n\t\t\t<w:sectPr>"), 1u);
}

TEST(DocxPage, ATableEndingASectionIsFollowedByAThinParagraph) {
  // Word processors always put a paragraph after a table; the one written there is one twip high,
  // so that a table reaching down to the page's foot does not push it onto a new page.
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(
      Flow({Block(Rect(72, 700, 300, 80), {TableGroup(Table({700, 740, 780}, {72, 372}, {Cell(1, 1, 1, 1, L"a"),
                                                                                          Cell(2, 1, 2, 1, L"b")}))})}));
  const std::wstring thin = L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" w:lineRule=\"exact\"/>";
  for (bool last : {false, true}) {
    SCOPED_TRACE(last);
    const std::wstring text = WritePage(*page, last);
    const size_t table = text.rfind(L"</w:tbl>");
    ASSERT_NE(table, std::wstring::npos);
    const std::wstring after = text.substr(table);
    EXPECT_EQ(Count(after, L"<w:p>"), 1u);
    EXPECT_NE(after.find(thin), std::wstring::npos);
    EXPECT_EQ(after.substr(after.size() - (last ? 11 : 6)), last ? L"</w:sectPr>" : L"</w:p>");
    pugi::xml_document doc;
    EXPECT_TRUE(ParseBody(text, doc));
  }
}

TEST(DocxPage, FlowsWithoutBlocksWriteNothing) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({}));
  page->m_lstObjects.push_back(TextFlow(L"second"));
  page->m_lstObjects.push_back(Flow({}));
  const std::wstring text = WritePage(*page, true);
  // The flow with text is the page's first section (a new page) and the document's last.
  EXPECT_EQ(Count(text, L"<w:sectPr>"), 1u);
  EXPECT_EQ(text.find(L"<w:type"), std::wstring::npos);
  EXPECT_EQ(text.substr(text.size() - 11), L"</w:sectPr>");

  // A page of such flows only still becomes a page.
  auto blank = Page(612, 792);
  blank->m_lstObjects.push_back(Flow({}));
  const std::wstring empty = WritePage(*blank, false, 4);
  EXPECT_NE(empty.find(L"w:name=\"PageMark4\""), std::wstring::npos);
  EXPECT_EQ(Count(empty, L"<w:sectPr>"), 1u);
}

TEST(DocxPage, EveryPageCarriesItsBookmarkInItsFirstParagraph) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(TextFlow(L"hello"));
  page->m_lstObjects.push_back(TextFlow(L"world"));
  const std::wstring text = WritePage(*page, false, 2);
  EXPECT_EQ(Count(text, L"<w:bookmarkStart"), 1u);
  const size_t mark = text.find(L"\n\t\t<w:bookmarkStart w:id=\"1\" w:name=\"PageMark2\"/>\n\t\t<w:bookmarkEnd w:id=\"1\"/>");
  ASSERT_NE(mark, std::wstring::npos);
  EXPECT_EQ(mark, text.find(L"</w:pPr>") + 8);
  EXPECT_LT(mark, text.find(L">hello<"));

  // An explicit bookmark number names the page; 0 leaves the bookmark out.
  CDocxLinkList links;
  int pictures = 0;
  EXPECT_NE(writePageContent(page.get(), links, L"", pictures, false, 2, 9).find(L"w:name=\"PageMark9\""), std::wstring::npos);
  EXPECT_EQ(writePageContent(page.get(), links, L"", pictures, false, 2, 0).find(L"bookmark"), std::wstring::npos);

  // A page without top-level objects gets the placeholder paragraph; as the last page its section
  // stands alone.
  auto empty = Page(612, 792);
  const std::wstring lastEmpty = WritePage(*empty, true, 3);
  EXPECT_NE(lastEmpty.find(L"w:name=\"PageMark3\""), std::wstring::npos);
  EXPECT_EQ(lastEmpty.substr(lastEmpty.size() - 11), L"</w:sectPr>");
  EXPECT_EQ(Count(lastEmpty, L"<w:bookmarkStart"), 1u);
}

TEST(DocxPage, PageBodiesAreWellFormedInSequence) {
  std::wstring body;
  for (int n = 1; n <= 3; ++n) {
    auto page = TextPage(L"p", 2, 2, 3);
    body += WritePage(*page, n == 3, n);
  }
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(body, doc));
  const pugi::xml_node bodyNode = doc.child("w:document").child("w:body");
  EXPECT_STREQ(bodyNode.last_child().name(), "w:sectPr");
  EXPECT_EQ(doc.select_nodes("//w:bookmarkStart").size(), 3u);
  EXPECT_EQ(doc.select_nodes("//w:t[starts-with(., 'pw')]").size(), 36u);
}

TEST(DocxPage, AParagraphRunningOnIntoTheNextColumnStaysOneParagraph) {
  // A right-to-left flow of two columns read from the right: the left column's first paragraph is
  // the rest of the right column's last one, written after the column break inside it. Where the
  // right column ends with a table instead, the rest opens a paragraph of its own.
  for (bool table : {false, true}) {
    SCOPED_TRACE(table);
    CTextLine* rest = Group({Line({Word(L"rest", 0)})});
    rest->m_bContinuesParagraph = true;
    CTextLine* end = table ? TableGroup(Table({72, 92}, {324, 540}, {Cell(1, 1, 1, 1, L"cell")}))
                           : Group({Line({Word(L"end", 1)})});
    std::unique_ptr<CTextLine> flow(Flow({Block(Rect(72, 72, 216, 600), {rest, Group({Line({Word(L"next", 0)})})}),
                                          Block(Rect(324, 72, 216, 600), {Group({Line({Word(L"first", 0)})}), end})}));
    flow->m_bRightToLeft = true;
    CDocxLinkList links;
    const std::wstring text = writeFlow(*flow, false, false, {612, 792}, links);
    pugi::xml_document doc;
    ASSERT_TRUE(ParseBody(text, doc));
    std::vector<std::string> paragraphs;
    for (pugi::xml_node p : doc.first_child().first_child().children("w:p")) {
      std::string words;
      for (pugi::xml_node r : p.children("w:r"))
        words += r.child("w:br") ? "|" : r.child_value("w:t");
      if (!words.empty()) paragraphs.push_back(words);
    }
    EXPECT_EQ(paragraphs, table ? (std::vector<std::string>{"first", "|rest", "next"})
                                : (std::vector<std::string>{"first", "end |rest", "next"}));
  }
}
