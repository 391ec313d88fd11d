/*
 * Checks the section properties that give page size, margins, columns and break type, for normal
 * flows, for vertical gaps and for empty pages. In WordprocessingML a section's properties stand
 * in the last paragraph of that section, except for the final section, which has them directly in
 * the body. The writers therefore take a flag that chooses between the two forms, and the tests
 * cover both. Sizes go in as points and come out as whole twips.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocxLib/DocxGenerate/SectionWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using namespace docxtest;

namespace {

// Width and height in points; times 20 they give the 12240 and 15840 expected below.
const CDocxPageSize kLetter{612, 792};

std::unique_ptr<CTextLine> OneBlockFlow() {
  return std::unique_ptr<CTextLine>(Flow({Block(Rect(72, 72, 468, 600), {Group({Line({Word(L"x", 0)})})})}));
}

}  // namespace

// The first flag marks a continuous section and the second wraps the properties in a paragraph.
// The margins are all 0 in this form although the block starts 72 points from the edge, and a
// single block gets no columns element.
TEST(DocxSection, OneBlockFlowOnALetterPage) {
  const std::wstring section =
      L"\n\t\t\t<w:sectPr>\n\t\t\t\t\t<w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
      L"\n\t\t\t\t\t<w:pgMar w:header=\"0\" w:footer=\"0\" w:top=\"0\" w:bottom=\"0\" w:left=\"0\" w:right=\"0\" w:gutter=\"0\"/>"
      L"\n\t\t\t</w:sectPr>";
  EXPECT_EQ(writeFlowSection(kLetter, *OneBlockFlow(), false, false), section);
  // The paragraph that holds a section is one twip high, so it takes no room the layout did not
  // plan for.
  EXPECT_EQ(writeFlowSection(kLetter, *OneBlockFlow(), false, true),
            L"\n\t<w:p>\n\t\t<w:pPr>\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" w:lineRule=\"exact\"/>" +
                section + L"\n\t\t</w:pPr>\n\t</w:p>");
  const std::wstring continued = writeFlowSection(kLetter, *OneBlockFlow(), true, true);
  EXPECT_NE(continued.find(L"<w:sectPr>\n\t\t\t\t<w:type w:val=\"continuous\"/>\n\t\t\t\t\t<w:pgSz"), std::wstring::npos);
  EXPECT_EQ(continued.find(L"<w:cols"), std::wstring::npos);
}

// 595.276 * 20 is 11905.52 and 841.89 * 20 is 16837.8; both are cut, not rounded.
TEST(DocxSection, A4SizeIsTruncatedToTwips) {
  EXPECT_NE(writeFlowSection({595.276f, 841.89f}, *OneBlockFlow(), false, false).find(L"<w:pgSz w:w=\"11905\" w:h=\"16837\"/>"),
            std::wstring::npos);
}

// Only the rectangles matter, so the blocks are empty. The width of 216 points gives 4320, and the
// gap is 324 - (72 + 216) = 36 points, or 720. The last column has no space after it.
TEST(DocxSection, BlocksSideBySideBecomeColumns) {
  std::unique_ptr<CTextLine> flow(Flow({Block(Rect(72, 72, 216, 600), {}), Block(Rect(324, 72, 216, 600), {})}));
  EXPECT_NE(writeFlowSection(kLetter, *flow, false, false)
                .find(L"\n\t\t\t\t<w:cols w:num=\"2\" w:equalWidth=\"0\">\n\t\t\t\t\t<w:col w:w=\"4320\" w:space=\"720\"/>"
                      L"<w:col w:w=\"4320\"/>\n\t\t\t\t</w:cols>\n\t\t\t</w:sectPr>"),
            std::wstring::npos);
  // Overlapping blocks give no negative gap.
  std::unique_ptr<CTextLine> overlap(Flow({Block(Rect(72, 72, 300, 600), {}), Block(Rect(300, 72, 200, 600), {})}));
  EXPECT_NE(writeFlowSection(kLetter, *overlap, false, false).find(L"w:space=\"0\""), std::wstring::npos);
}

// The height of 30 points becomes an exact line of 600 twips. The 50 points go into the left
// margin of the section as 1000, while the paragraph's own indent stays 0.
TEST(DocxSection, SpacerSection) {
  // The spacer paragraph itself ends its section: the section adds no paragraph (and no height).
  const std::wstring text = writeSpacerSection(true, kLetter, 30, 50);
  EXPECT_EQ(text.rfind(L"\n\t<w:p>\n\t\t<w:pPr>\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"600\" w:lineRule=\"exact\"/>"
                       L"\n\t\t\t<w:ind w:left=\"0\" w:right=\"0\"/>\n\t\t\t<w:sectPr>"
                       L"\n\t\t\t\t<w:type w:val=\"continuous\"/>",
                       0),
            0u);
  EXPECT_EQ(text.substr(text.size() - 30), L"</w:sectPr>\n\t\t</w:pPr>\n\t</w:p>");
  EXPECT_EQ(Count(text, L"<w:p>"), 1u);
  EXPECT_NE(text.find(L"w:left=\"1000\" w:right=\"0\" w:gutter=\"0\"/>"), std::wstring::npos);
  // As the document's last section it stands alone.
  const std::wstring last = writeSpacerSection(true, kLetter, 30, 50, false);
  EXPECT_EQ(last.substr(last.size() - 11), L"</w:sectPr>");
}

// The bookmark id is the page position less one, so page 3 gets id 2, while the name keeps the
// page number. The bookmark stands in a paragraph of its own, ahead of the one that holds the
// section.
TEST(DocxSection, EmptyPageCarriesItsBookmark) {
  const std::wstring text = writeEmptyPageSection(kLetter, true, 3);
  EXPECT_EQ(text.rfind(L"\n\t<w:p>\n\t\t<w:pPr>\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>"
                       L"\n\t\t\t<w:ind w:left=\"2000\" w:right=\"0\"/>\n\t\t</w:pPr>"
                       L"\n\t\t<w:bookmarkStart w:id=\"2\" w:name=\"PageMark3\"/>\n\t\t<w:bookmarkEnd w:id=\"2\"/></w:p>"
                       L"\n\t<w:p>\n\t\t<w:pPr>\n\t\t\t<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" w:lineRule=\"exact\"/>"
                       L"\n\t\t\t<w:sectPr>\n\t\t\t\t\t<w:pgSz",
                       0),
            0u);
  // Without a type element Word starts the section on a new page, which an empty page needs.
  EXPECT_EQ(text.find(L"<w:type"), std::wstring::npos);
  const std::wstring last = writeEmptyPageSection(kLetter, false, 3);
  EXPECT_EQ(last.substr(last.size() - 11), L"</w:sectPr>");
  EXPECT_NE(last.find(L"</w:p>\n\t\t\t<w:sectPr>"), std::wstring::npos);
  // The bookmark can be named by the page's number in the PDF; its id stays the position.
  EXPECT_NE(writeEmptyPageSection(kLetter, true, 2, 5).find(L"<w:bookmarkStart w:id=\"1\" w:name=\"PageMark5\"/>"),
            std::wstring::npos);
  // A page number of 0 leaves out the bookmark altogether.
  EXPECT_EQ(writeEmptyPageSection(kLetter, true, 2, 0).find(L"bookmark"), std::wstring::npos);
  pugi::xml_document doc;
  EXPECT_TRUE(ParseBody(text + last, doc));
}
