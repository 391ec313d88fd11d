/*
 * Checks the markup that text boxes become in a Word document: which rectangle and text direction
 * an angle selects, how far a box outgrows its block, and how two boxes on one page share the link
 * list. The helpers build a box item around one word, and the style string expected of a box. The
 * tests search the returned text for such strings, then parse it inside a paragraph and run to
 * check its structure by XPath.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocxLib/DocxGenerate/PageWriter.h"
#include "DocxLib/DocxGenerate/TextBoxWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;
using nsPDFData::CTextBoxItem;

namespace {

// An item owns its text only through the page; alone, it is freed with its text.
void DeleteItem(CTextBoxItem* item) {
  if (item != nullptr) delete item->m_pText;
  delete item;
}
using ItemPtr = std::unique_ptr<CTextBoxItem, void (*)(CTextBoxItem*)>;

// A text box item at `rect` and `angle` whose block (at `blockRect`) holds one paragraph.
ItemPtr Item(const CLayout& rect, int angle, const CLayout& blockRect, const std::wstring& text) {
  // The deleter is a plain function pointer, so it has to be passed in here; the pointer type has
  // no default for it.
  ItemPtr item(new CTextBoxItem(), DeleteItem);
  item->m_layout = rect;
  item->m_iAngle = angle;
  item->m_pText = Block(blockRect, {Group({Line({Word(text, 0)})})});
  return item;
}

// One search for this string checks position, size, stacking order, shape type and the absence of
// fill and stroke together. The numbers go through FloatToWString, so no test spells out how a
// float is printed.
std::wstring Placement(float x, float y, float w, float h) {
  return L"style=\"position:absolute;margin-left:" + FloatToWString(x) + L"pt;margin-top:" + FloatToWString(y) +
         L"pt;width:" + FloatToWString(w) + L"pt;height:" + FloatToWString(h) +
         L"pt;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:0\" "
         L"type=\"#_x0000_t202\" filled=\"f\" stroked=\"f\">";
}

}  // namespace

TEST(DocxTextBox, AngleChoosesTheBox) {
  // The closing bracket is part of these strings: without it the upright one would also be found
  // in both turned boxes.
  const std::wstring upward = L"<v:textbox inset=\"0,0,0,0\" style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top\">";
  const std::wstring downward = L"<v:textbox inset=\"0,0,0,0\" style=\"layout-flow:vertical\">";
  const std::wstring upright = L"<v:textbox inset=\"0,0,0,0\">";
  const struct {
    int angle;
    std::wstring placement, textbox;
  } cases[] = {
      {90, Placement(50, 98, 20, 202), upward},      {89, Placement(50, 98, 20, 202), upward},
      {91, Placement(50, 98, 20, 202), upward},      {270, Placement(50, 100, 20, 202), downward},
      {269, Placement(50, 100, 20, 202), downward},  {271, Placement(50, 100, 20, 202), downward},
      // Any other angle: an upright box at the block's own rectangle, 1.1 times its size.
      {88, Placement(30, 40, 110, 22), upright},     {92, Placement(30, 40, 110, 22), upright},
      {0, Placement(30, 40, 110, 22), upright},
  };
  for (const auto& c : cases) {
    // The two rectangles differ so that the placement shows which was used. Turned boxes take the
    // item's, with the height going from 200 to 202: upward text keeps the bottom at 98 + 202 =
    // 300, downward text keeps the top at 100.
    const auto item = Item(Rect(50, 100, 20, 200), c.angle, Rect(30, 40, 100, 20), L"turned");
    CDocxLinkList links;
    const std::wstring text = writeRotatedTextBox(links, *item);
    EXPECT_NE(text.find(c.placement), std::wstring::npos) << c.angle << "\n" << Narrow(text);
    EXPECT_NE(text.find(c.textbox), std::wstring::npos) << c.angle;
    EXPECT_NE(text.find(L">turned<"), std::wstring::npos) << c.angle;
    pugi::xml_document doc;
    ASSERT_TRUE(ParseBody(L"<w:p><w:r>" + text + L"</w:r></w:p>", doc)) << c.angle;
    // If nothing matches, pugixml returns a null node whose attributes read as empty strings, so
    // the comparison below fails without a crash.
    const pugi::xml_node shape = doc.select_node("//w:pict/v:shape").node();
    EXPECT_STREQ(shape.child("w10:wrap").attribute("type").value(), "none") << c.angle;
    EXPECT_EQ(doc.select_nodes("//w:pict/v:shapetype[@id='_x0000_t202']").size(), 1u) << c.angle;
    EXPECT_EQ(doc.select_nodes("//w:txbxContent/w:p").size(), 1u) << c.angle;
  }
  CTextBoxItem empty;
  CDocxLinkList links;
  EXPECT_EQ(writeRotatedTextBox(links, empty), L"");
}

TEST(DocxTextBox, SizeOfTheUprightBox) {
  CDocxLinkList links;
  // A block of one paragraph group holding only a table: as wide as the block, 1.01 times as high.
  CTextLine* tableGroup = TableGroup(Table({0, 200}, {0, 300}, {Cell(1, 1, 1, 1, L"cell")}));
  std::unique_ptr<CTextLine> tableBlock(Block(Rect(10, 20, 300, 200), {tableGroup}));
  const std::wstring table = writeTextBox(links, tableBlock->m_layout, *tableBlock);
  // Only the height grows here: 200 * 1.01 = 202, while the width stays 300.
  EXPECT_NE(table.find(Placement(10, 20, 300, 202)), std::wstring::npos) << Narrow(table);
  // Written in a text box, the table has no indent; the box still ends with a paragraph.
  EXPECT_EQ(table.find(L"w:tblInd"), std::wstring::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(L"<w:p><w:r>" + table + L"</w:r></w:p>", doc));
  // The query takes the last element whatever its name, so a table left at the end would show up
  // as the wrong name.
  EXPECT_STREQ(doc.select_node("//w:txbxContent/*[last()]").node().name(), "w:p");
  EXPECT_EQ(CheckTables(doc), std::vector<std::string>());

  // A group with two lines gets the 1.1 factors.
  std::unique_ptr<CTextLine> lines(Block(Rect(10, 20, 300, 200), {Group({Line({Word(L"a", 0)}), Line({Word(L"b", 0)})})}));
  EXPECT_NE(writeTextBox(links, lines->m_layout, *lines).find(Placement(10, 20, 330, 220)), std::wstring::npos);

  // A block without text still gives a box holding a paragraph.
  std::unique_ptr<CTextLine> empty(Block(Rect(0, 0, 10, 10), {}));
  ASSERT_TRUE(ParseBody(L"<w:p><w:r>" + writeTextBox(links, empty->m_layout, *empty) + L"</w:r></w:p>", doc));
  EXPECT_EQ(doc.select_nodes("//w:txbxContent/w:p").size(), 1u);
}

TEST(DocxTextBox, BoxesOfAPageShareTheDocumentsLinks) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 100, 20), {Group({Line({Word(L"body", 0)})})})}));
  // At 90 degrees only the item's rectangle counts and at 0 only the block's, so the other one is
  // a 1 by 1 filler in both items.
  auto first = Item(Rect(20, 300, 15, 100), 90, Rect(0, 0, 1, 1), L"up");
  auto second = Item(Rect(0, 0, 1, 1), 0, Rect(300, 500, 100, 20), L"free");
  // Walks down the nesting that Item builds: block, group, line, word. Taking the front is valid
  // because Item puts one child at each level.
  auto* linked = dynamic_cast<CTextWord*>(
      dynamic_cast<CTextLine*>(dynamic_cast<CTextLine*>(dynamic_cast<CTextLine*>(second->m_pText)->m_lstChildren.front())
                                   ->m_lstChildren.front())
          ->m_lstWords.front());
  linked->m_iLinkType = 1;
  linked->m_strLink = L"http://box.example";
  // The page takes over the raw pointers, so both items must be released here or they would be
  // freed twice.
  page->m_vecTextBoxes.push_back(first.release());
  page->m_vecTextBoxes.push_back(second.release());

  // One link is already in the list, so the link in the box has to be appended as the second
  // entry, and its id must follow from that position.
  CDocxLinkList links{{kDocxLinkWeb, L"http://earlier.example"}};
  int pictures = 0;
  const std::wstring body = writePageContent(page.get(), links, L"/nonexistent", pictures, true, 1);
  EXPECT_EQ(Count(body, L"<v:shapetype id=\"_x0000_t202\""), 2u);
  EXPECT_NE(body.find(L"r:id=\"rId8\""), std::wstring::npos);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_LT(body.find(L">up<"), body.find(L">free<"));
  EXPECT_LT(body.find(L">free<"), body.find(L">body<"));
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(body, doc));
  EXPECT_EQ(doc.select_nodes("/w:document/w:body/w:p/w:r/w:pict/v:shape/v:textbox/w:txbxContent").size(), 2u);
}
