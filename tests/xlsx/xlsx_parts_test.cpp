// The pieces of the table-based spreadsheet writer: element builder, number test, column letters,
// style sheet, worksheet fragments, table grid and rich-text runs.
#include <gtest/gtest.h>

#include "support/FakeMeasure.h"
#include "tests/xlsx/XlsxTestSupport.h"
#include "xlsx/XlsxCommon.h"
#include "xlsx/XlsxSheetRelsWriter.h"
#include "xlsx/XlsxStyleSheet.h"
#include "xlsx/XlsxTextMeasurer.h"
#include "xlsx/XlsxXmlBuilder.h"

using namespace xlsxtest;

namespace {

// Channels run from 0 to 255, alpha included, and are doubles: AddFill below takes 255.7 as 255
// and an alpha of 0 as no fill at all. MakeRunXml takes its colours as fractions from 0 to 1
// instead, so the two scales must not be mixed.
nsPDFData::CColor Rgba(double r, double g, double b, double a) { return nsPDFData::CColor{r, g, b, a}; }

size_t Count(const std::wstring& text, const std::wstring& needle) { return docxtest::Count(text, needle); }

}  // namespace

// The first argument of MakeElement2 decides whether the element closes itself. An open element
// already carries its end tag, and children go in afterwards through InsertBefore, which looks for
// the marker it is given. MakeRow and AppendCells, tested further down, follow the same pattern of
// an empty element filled later.
TEST(XlsxXmlBuilder, ElementsAttributesAndColours) {
  CXlsxXmlBuilder b;
  EXPECT_EQ(b.MakeElement2(true, L"c", L"r", L"A1", L"s", L"0"), L"<c r=\"A1\" s=\"0\"/>");
  std::wstring open = b.MakeElement2(false, L"c", L"r", L"A1", L"s", L"0");
  EXPECT_EQ(open, L"<c r=\"A1\" s=\"0\"></c>");
  b.InsertBefore(open, L"<v>1</v>", L"</");
  EXPECT_EQ(open, L"<c r=\"A1\" s=\"0\"><v>1</v></c>");
  // A self-closed element holds no "</", so InsertBefore finds no place for the new text and
  // leaves the string as it was. An element that is to receive children must therefore be made
  // open.
  std::wstring unchanged = L"<a/>";
  b.InsertBefore(unchanged, L"x", L"</");
  EXPECT_EQ(unchanged, L"<a/>");
  EXPECT_EQ(b.MakeAttribute(L"val", L"a&b"), L" val=\"a&b\"");  // callers escape
  EXPECT_EQ(b.WrapElement(L"r", L"<t/>"), L"<r><t/></r>");
  // Only the length is held here, so a line break added after the declaration would fail the test,
  // while other wording of the same length would pass.
  EXPECT_EQ(b.MakeDeclaration().size(), 55u);
  EXPECT_EQ(b.ByteToHex(0), L"00");
  // The fraction is cut, not rounded: 10.9 becomes 10 and so 0A, where rounding would give 0B. The
  // zero in front matters, because the three channels are joined without separators in RgbToHex.
  EXPECT_EQ(b.ByteToHex(10.9f), L"0A");
  EXPECT_EQ(b.ByteToHex(255), L"FF");
  EXPECT_EQ(b.ByteToHex(300), L"FF");  // never more than two digits
  EXPECT_EQ(b.RgbToHex(255, 128, 0), L"FF8000");
}

TEST(XlsxCommon, ColumnLetters) {
  // Column numbers count from 0, and the letters have no zero digit, so each further letter starts
  // one step later than in plain base 26. Take 701: 701 = 26 * 26 + 25 gives Z last, and the 26
  // carried over, less one, is 25, again Z. One more, 702, needs a third letter. XFD is the last
  // column the xlsx format allows.
  const std::pair<unsigned, const wchar_t*> cases[] = {{0, L"A"},     {25, L"Z"},   {26, L"AA"},  {51, L"AZ"},
                                                       {52, L"BA"},   {675, L"YZ"}, {676, L"ZA"}, {701, L"ZZ"},
                                                       {702, L"AAA"}, {16383, L"XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(GetColumnLetters(column), letters) << column;
  CXlsxSheetRelsWriter w;
  // CellReference counts columns from 1 (3 is C) and takes the column before the row, while
  // ColumnLetters counts from 0 (27 is AB, where counting from 1 would give AA). Passing the
  // number of one to the other shifts the cell by a column.
  EXPECT_EQ(w.CellReference(3, 7), L"C7");
  EXPECT_EQ(w.ColumnLetters(27), L"AB");
}

// A figure drawn in pieces that touch (a sign apart from its figure, on either side) is the number;
// pieces set apart by a blank (unless as thousands groups), with letters, overlapping one another, or
// a smaller or raised mark after the figure (a footnote call) are not, and the mark is written raised.
TEST(XlsxCommon, TouchingPiecesOfAFigureAreANumber) {
  // A piece is a box on the page: x and width across, top and height down. The defaults put it on
  // one common 12-point line, so rows that give only text, x and width differ in nothing but their
  // place along that line.
  struct CPiece {
    const wchar_t* text;
    float x, width;
    float size = 12, top = 100, height = 12;
    // Even levels run left to right and odd ones right to left, as in the Unicode bidirectional
    // algorithm; a figure inside right-to-left text has level 2. The level changes the outcome: .5
    // at level 0 reads as 0.5, but .1 at level 1 is a list number and stays text.
    int level = 0;  // bidi level
  };
  // The pieces stand in the order in which the function gets them, which need not be their order
  // across the page. In "sign on the right" the minus comes first in the list although it is drawn
  // at 120.2, just past the end of the figure at 100 + 20 = 120, and the value is still -4.3.
  struct CCase {
    const char* name;
    std::vector<CPiece> pieces;
    bool number;
    const wchar_t* value;  // as the file holds it
    // 1 stands for raised, -1 for lowered and 0 for neither. In the raised case the call ends at
    // 99.5 + 6 = 105.5, above the bottom of its figure at 100 + 10 = 110; in the lowered case the
    // index ends at 106 + 6 = 112, below it.
    int mark = 0;          // of the last piece after the one before it
  };
  // The gaps decide most rows on thousands. "4" ends at 100 + 6 = 106: with 686 at 110 the gap of
  // 4 is too wide, with 686 at 107.5 the gap is 1.5, or 0.125 of the size 12, and the groups join
  // to 4686. The bearing 150 11 10 has the same gaps of 1.5, but its later groups have two digits,
  // so they are no thousands. The slanted runs overlap: 256 ends at 119 while 30 starts at 109.2.
  const CCase cases[] = {
      {"one run", {{L"4.3", 100, 20}}, true, L"4.3"},
      {"sign on the right", {{L"-", 120.2f, 4}, {L"4.3", 100, 20}}, true, L"-4.3"},
      {"minus sign", {{L"\u2212", 96, 4}, {L"12", 100, 12}}, true, L"-12"},
      {"sign a blank apart", {{L"-", 124, 4}, {L"4.3", 100, 20}}, false, L""},
      {"thousands a wide blank apart", {{L"4", 100, 6}, {L"686", 110, 18}}, false, L""},
      {"letters", {{L"12", 100, 12}, {L"kg", 112, 12}}, false, L""},
      // A narrow blank (between a tenth and 0.15 of the size) stays a blank of the figure.
      {"thousands a narrow blank apart", {{L"4", 100, 6}, {L"686", 107.5f, 18}}, true, L"4686"},
      {"bearing a narrow blank apart", {{L"150", 100, 18}, {L"11", 119.5f, 12}, {L"10", 133, 12}}, false, L""},
      {"raised smaller call",
       {{L"24.91", 100, 22, 10, 100, 10}, {L"2", 122.05f, 3, 5.5f, 99.5f, 6}}, false, L"", 1},
      {"lowered smaller index", {{L"12", 100, 12, 10, 100, 10}, {L"3", 112, 3, 6, 106, 6}}, false, L"", -1},
      {"raised same size digit", {{L"24.91", 100, 22, 10, 100, 10}, {L"2", 122, 5, 10, 96, 10}}, false, L"", 0},
      {"smaller on the baseline", {{L"24.91", 100, 22, 10, 100, 10}, {L"2", 122, 3, 7, 103, 7}}, false, L"", 0},
      {"overlapping slanted runs", {{L"256", 100, 19, 5.5f}, {L"30", 109.2f, 16, 5.5f}}, false, L""},
      {"unreadable sign", {{L"\uFFFD", 96, 4}, {L"0.9393", 100, 25}}, false, L""},
      {"leading decimal mark", {{L".5", 100, 8}}, true, L"0.5"},
      {"right-to-left figure", {{L"4.3", 100, 20, 12, 100, 12, 2}}, true, L"4.3"},
      {"full stop left of a right-to-left year",
       {{L".", 252.3f, 3.2f, 12, 100, 12, 2}, {L"2027", 255.5f, 27.5f, 12, 100, 12, 2}}, false, L""},
      {"right-to-left list number", {{L".1", 100, 8, 12, 100, 12, 1}}, false, L""},
  };
  for (const CCase& c : cases) {
    // The words live in owned, and the list handed to the function holds plain pointers to them.
    // Growing owned moves the unique_ptrs but not the words themselves, so pointers taken earlier
    // stay valid; owned has to outlive each use of words.
    std::vector<std::unique_ptr<nsPDFData::CTextWord>> owned;
    std::vector<const nsPDFData::CTextWord*> words;
    for (const CPiece& p : c.pieces) {
      owned.emplace_back(new nsPDFData::CTextWord());
      owned.back()->m_strText = p.text;
      owned.back()->m_fFontSize = p.size;
      owned.back()->m_layout.pos.x = p.x;
      owned.back()->m_layout.pos.y = p.top;
      owned.back()->m_layout.siz.sx = p.width;
      owned.back()->m_layout.siz.sy = p.height;
      owned.back()->m_nBidiLevel = p.level;
      words.push_back(owned.back().get());
    }
    CCellNumber number;
    // The notation names the full stop as the decimal mark, which is why .5 can be completed to
    // 0.5. A locale with a decimal comma would need the two characters swapped, and the expected
    // values of this table would no longer hold.
    const bool read = XlsxWordsNumber(words, CNumberNotation{L'.', L','}, number);
    EXPECT_EQ(read, c.number) << c.name;
    // Rows that are not numbers leave the expected value empty, so the value is compared only when
    // a number was both expected and read. A wrong verdict is then reported once, by the check
    // above, and not a second time as a wrong value.
    if (read && c.number) {
      EXPECT_EQ(number.m_strValue, c.value) << c.name;
    }
    // The mark is judged on the last two words, so a single word has no pair to test, and size() -
    // 2 would wrap round. The check runs for numbers and non-numbers alike: a figure after its
    // sign must give 0, and so must the smaller digit on the baseline, which ends at 103 + 7 = 110
    // just like its figure and yet keeps the whole from being a number.
    if (words.size() > 1) {
      EXPECT_EQ(XlsxMarkAfterFigure(*words[words.size() - 2], *words.back()), c.mark) << c.name;
    }
  }
  // The sign of the mark picks the property, and 0 gives an empty string, so a caller can add the
  // result to the run properties without testing for a mark first.
  EXPECT_EQ(XlsxMarkRunProperty(1), L"<vertAlign val=\"superscript\"/>");
  EXPECT_EQ(XlsxMarkRunProperty(-1), L"<vertAlign val=\"subscript\"/>");
  EXPECT_EQ(XlsxMarkRunProperty(0), L"");
}

// The blank in front of each word of a line holding right-to-left text is the gap to the word read
// before it on the page: between words of one direction, and where reading passes into or out of a
// run of the other direction, the gap between the outer word and the run as a whole (a date drawn in
// pieces, its slashes in another font, inside Persian text; a left-to-right line ending in a Hebrew
// phrase read from its right end).
TEST(XlsxCommon, BlanksBetweenWordsOfBothDirectionsAreTheGapsOnThePage) {
  // Here a piece is given by its left and right edge, unlike the x and width of the test above;
  // the loop turns the edges into a position and a width. The left edge is the smaller one for
  // right-to-left words too.
  struct CPiece {
    const wchar_t* text;
    float x0, x1;
    int level;
  };
  struct CCase {
    const char* name;
    std::vector<CPiece> pieces;  // in reading order
    std::vector<float> gaps;     // in front of each piece
  };
  // In the first case the gap is 200 - 195 = 5, measured leftwards. The date as a whole spans
  // 355.9 to 411.48: entering it from the word at 414.83 gives 414.83 - 411.48 = 3.35, leaving it
  // to the word ending at 352.55 gives 355.9 - 352.55 = 3.35, and its touching pieces give 0. In
  // the last case the Hebrew run spans 135 to 190, so the gap after "phrase" is 135 - 130 = 5, not
  // the 40 to the word read next.
  const CCase cases[] = {
      {"right-to-left words", {{L"\u0628", 200, 230, 1}, {L"\u062A", 160, 195, 1}}, {0, 5}},
      {"a date of pieces inside right-to-left words",
       {{L"\u062F", 414.83f, 440.24f, 1},
        {L"\u06F1\u06F4", 355.9f, 379.49f, 2},
        {L"/", 379.49f, 384.53f, 2},
        {L"\u06F0\u06F7", 384.53f, 395.54f, 2},
        {L"/", 395.54f, 400.58f, 2},
        {L"\u06F2\u06F0", 400.58f, 411.48f, 2},
        {L"\u0633", 319.06f, 352.55f, 1}},
       {0, 3.35f, 0, 0, 0, 0, 3.35f}},
      {"a left-to-right line ending in a Hebrew phrase",
       {{L"phrase", 100, 130, 0}, {L"\u05D1", 170, 190, 1}, {L"\u05D0", 135, 165, 1}},
       {0, 5, 5}},
  };
  for (const CCase& c : cases) {
    std::vector<std::unique_ptr<nsPDFData::CTextWord>> owned;
    std::vector<const nsPDFData::CTextWord*> words;
    for (const CPiece& p : c.pieces) {
      owned.emplace_back(new nsPDFData::CTextWord());
      owned.back()->m_strText = p.text;
      owned.back()->m_fFontSize = 15;
      owned.back()->m_layout.pos.x = p.x0;
      owned.back()->m_layout.pos.y = 100;
      owned.back()->m_layout.siz.sx = p.x1 - p.x0;
      owned.back()->m_layout.siz.sy = 20;
      owned.back()->m_nBidiLevel = p.level;
      words.push_back(owned.back().get());
    }
    const std::vector<float> gaps = XlsxBidiGaps(words);
    // The count must match before the loop indexes both lists, hence ASSERT and not EXPECT. The
    // loop starts at the second word, because the first has no word before it. The tolerance
    // allows for float subtraction of coordinates in the hundreds.
    ASSERT_EQ(gaps.size(), c.gaps.size()) << c.name;
    for (size_t i = 1; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], c.gaps[i], 0.02f) << c.name << ", word " << i;
  }
}

TEST(XlsxCommon, NumberFormatIds) {
  // The list is both input and result: a format that is not built in is appended, and its id is
  // 164 plus its place in the list. Asking for 0.0 again finds the first entry and returns 164
  // once more. Entries must not be moved or removed between these calls and MakeXlsxNumFmts, which
  // numbers them by position.
  std::vector<std::wstring> custom;
  EXPECT_EQ(XlsxNumberFormatId(L"", custom), 0);
  EXPECT_EQ(XlsxNumberFormatId(L"0.00", custom), 2);
  EXPECT_EQ(XlsxNumberFormatId(L"#,##0", custom), 3);
  EXPECT_EQ(XlsxNumberFormatId(L"0.0", custom), 164);
  EXPECT_EQ(XlsxNumberFormatId(L"0.000", custom), 165);
  EXPECT_EQ(XlsxNumberFormatId(L"0.0", custom), 164);
  EXPECT_EQ(MakeXlsxNumFmts(custom), L"<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
                                     L"<numFmt numFmtId=\"165\" formatCode=\"0.000\"/></numFmts>");
  // With no custom formats the whole element is left out, not written with a count of 0.
  EXPECT_EQ(MakeXlsxNumFmts({}), L"");
}

TEST(XlsxStyleSheet, DefaultsAndWrittenXml) {
  // A new sheet already holds entries, and since the Add methods return positions in these lists,
  // the defaults fix the numbers used elsewhere: font 0, fills 0 and 1, borders 0 and 1, format 0.
  // The first colour fill therefore gets index 2, and cell formats can name border 1 without
  // adding it.
  CXlsxStyleSheet s;
  EXPECT_EQ(s.FontCount(), 1u);
  EXPECT_EQ(s.FillCount(), 2u);
  EXPECT_EQ(s.BorderCount(), 2u);
  EXPECT_EQ(s.CellFormatCount(), 1u);
  pugi::xml_document doc;
  // WriteXml gives several elements side by side, which is no well-formed document by itself, so
  // the test puts a root around them before parsing.
  ASSERT_TRUE(Parse(L"<styleSheet>" + s.WriteXml() + L"</styleSheet>", doc));
  const pugi::xml_node root = doc.child("styleSheet");
  EXPECT_STREQ(root.child("fonts").attribute("count").value(), "1");
  EXPECT_STREQ(root.child("fonts").child("font").child("name").attribute("val").value(), "Verdana");
  EXPECT_STREQ(root.child("fills").attribute("count").value(), "2");
  EXPECT_STREQ(root.child("borders").attribute("count").value(), "2");
  EXPECT_STREQ(root.child("cellStyleXfs").attribute("count").value(), "2");
  EXPECT_STREQ(root.child("cellXfs").attribute("count").value(), "1");
  const pugi::xml_node xf = root.child("cellXfs").child("xf");
  EXPECT_STREQ(xf.child("alignment").attribute("horizontal").value(), "left");
  EXPECT_STREQ(xf.child("alignment").attribute("vertical").value(), "center");
  EXPECT_FALSE(xf.attribute("applyBorder"));
  // Border 1 is thin black on the four sides, in the order left, right, top, bottom.
  const pugi::xml_node border1 = root.child("borders").first_child().next_sibling();
  // The side names are gathered in document order because a lookup by name would find each side
  // wherever it stood. The format's schema sets the order of the sides, so a swap has to fail
  // here.
  std::string order;
  for (pugi::xml_node side : border1.children()) {
    order += std::string(side.name()) + " ";
    EXPECT_STREQ(side.attribute("style").value(), "thin");
    EXPECT_STREQ(side.child("color").attribute("rgb").value(), "FF000000");
  }
  EXPECT_EQ(order, "left right top bottom ");
}

TEST(XlsxStyleSheet, FindOrAddFontsFillsBordersAndFormats) {
  CXlsxStyleSheet s;
  // Each Add method reports its index through this variable, whether it found an entry or made
  // one. It is reused throughout, so every check has to follow its own call directly.
  int i = -1;
  s.AddFont(L"Verdana", 10, i);
  EXPECT_EQ(i, 0);
  s.AddFont(L"Verdana", 11, i);
  EXPECT_EQ(i, 1);
  // Names are compared with their case, so verdana becomes a font of its own next to Verdana. The
  // size counts as well: only the pair of name and size finds an earlier entry, as the second
  // request for size 11 does.
  s.AddFont(L"verdana", 10, i);
  EXPECT_EQ(i, 2);
  s.AddFont(L"Verdana", 11, i);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(s.FontCount(), 3u);

  s.AddFill(Rgba(12, 34, 56, 0), i);
  EXPECT_EQ(i, 0);
  s.AddFill(Rgba(255, 0, 0, 255), i);
  EXPECT_EQ(i, 2);
  s.AddFill(Rgba(255.7, 0.4, 0, 255), i);  // the same integers
  EXPECT_EQ(i, 2);
  EXPECT_EQ(s.FillCount(), 3u);

  // A line type and a width alone do not make a side visible; the colours keep their default here,
  // and the border falls back to entry 0, the one without lines.
  CXlsxBorder invisible;
  invisible.m_lineTypes[0] = 3;
  invisible.m_widths[2] = 2;
  s.AddBorder(invisible, i);
  EXPECT_EQ(i, 0);
  // Only alpha and width are set, the colour channels staying at their default, and this is found
  // as the built-in border 1. Entries are matched by their values and not by the XML they give:
  // the width 0.5 below makes a new entry, although both widths are written as thin.
  CXlsxBorder black;
  for (int side = 0; side < 4; ++side) {
    black.m_colors[side].m_dAlpha = 255;
    black.m_widths[side] = 0.2f;
  }
  s.AddBorder(black, i);
  EXPECT_EQ(i, 1);
  CXlsxBorder wider = black;
  for (float& w : wider.m_widths) w = 0.5f;
  s.AddBorder(wider, i);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(s.MakeBorder(wider), s.MakeBorder(black));  // both thin: the same element
  // One visible side is enough for an entry of its own. The other three are still written, as
  // empty elements, so the order of the sides stays complete.
  CXlsxBorder leftOnly;
  leftOnly.m_colors[0] = Rgba(0, 0, 255, 255);
  s.AddBorder(leftOnly, i);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(s.MakeBorder(leftOnly), L"<border><left style=\"thin\"><color rgb=\"FF0000FF\"/></left><right/><top/><bottom/></border>");

  // After the index come the border, the fill, the vertical and the horizontal alignment and the
  // wrapping. Border 0, fill 0, centred and left is the default format, so this call finds entry
  // 0. The later calls change one or two of these at a time, and the last repeats the second and
  // must find 1 again.
  s.AddCellFormat(i, 0, 0, L"center", L"left", false, 0);
  EXPECT_EQ(i, 0);
  s.AddCellFormat(i, 1, 0, L"center", L"left", false, 0);
  EXPECT_EQ(i, 1);
  s.AddCellFormat(i, 0, 1, L"center", L"left", true, 0);
  EXPECT_EQ(i, 2);
  s.AddCellFormat(i, 0, 2, L"center", L"left", false, 0);
  EXPECT_EQ(i, 3);
  s.AddCellFormat(i, 1, 0, L"center", L"left", false, 0);
  EXPECT_EQ(i, 1);

  pugi::xml_document doc;
  ASSERT_TRUE(Parse(L"<styleSheet>" + s.WriteXml() + L"</styleSheet>", doc));
  const auto xfs = doc.select_nodes("/styleSheet/cellXfs/xf");
  ASSERT_EQ(xfs.size(), 4u);
  EXPECT_STREQ(doc.child("styleSheet").child("cellXfs").attribute("count").value(), "4");
  EXPECT_STREQ(xfs[1].node().attribute("applyBorder").value(), "1");
  EXPECT_FALSE(xfs[1].node().attribute("applyFill"));
  EXPECT_FALSE(xfs[2].node().attribute("applyFill"));  // gray125 is not applied as a fill
  EXPECT_STREQ(xfs[2].node().child("alignment").attribute("wrapText").value(), "1");
  EXPECT_STREQ(xfs[3].node().attribute("applyFill").value(), "1");
  // Solid fills carry an ARGB colour.
  const pugi::xml_node solid = doc.select_node("//patternFill[@patternType='solid']").node();
  EXPECT_STREQ(solid.child("fgColor").attribute("rgb").value(), "FFFF0000");
  EXPECT_STREQ(solid.child("bgColor").attribute("indexed").value(), "64");
  // Three fills and four borders are written after all the calls above, so repeated requests have
  // added nothing to the file.
  EXPECT_EQ(doc.select_nodes("//fill").size(), 3u);
  EXPECT_EQ(doc.select_nodes("//borders/border").size(), 4u);
}

TEST(XlsxStyleSheet, BorderStyleNames) {
  // The rows test both sides of each change. Type 0 turns from thin to thick between 0.99 and 1.0,
  // and types 3 and 4 take their medium form at the larger width. An unknown type such as 7 falls
  // back to thin even at width 3, and so does a negative width.
  const struct {
    int type;
    float width;
    const wchar_t* name;
  } cases[] = {{0, 0.99f, L"thin"},   {0, 1.0f, L"thick"},          {1, 3, L"dashed"},     {2, 0, L"dotted"},
               {3, 0.5f, L"dashDot"}, {3, 2.5f, L"mediumDashDot"}, {4, 0, L"dashDotDot"}, {4, 1, L"mediumDashDotDot"},
               {7, 3, L"thin"},       {0, -2, L"thin"}};
  for (const auto& c : cases) EXPECT_EQ(CXlsxStyleSheet::BorderStyleName(c.type, c.width), c.name) << c.type << " " << c.width;
}

TEST(XlsxStyleSheet, FontNamesAreEscaped) {
  CXlsxStyleSheet s;
  int i = 0;
  // MakeAttribute leaves escaping to its callers, so the style sheet has to do it for names that
  // come from a document. Parsing the result and finding the raw name again shows that nothing was
  // lost or escaped twice.
  s.AddFont(L"A&B \"Sans\" <x>", 9, i);
  s.AddFont(L"Tiny", 0, i);  // sizes below 1 point become 1
  pugi::xml_document doc;
  ASSERT_TRUE(Parse(L"<styleSheet>" + s.WriteXml() + L"</styleSheet>", doc));
  EXPECT_TRUE(doc.select_node("//font/name[@val='A&B \"Sans\" <x>']"));
  EXPECT_TRUE(doc.select_node("//font[name/@val='Tiny']/sz[@val='1']"));
}

TEST(XlsxSheetFragments, CellsRowsColumnsAndRanges) {
  CXlsxSheetRelsWriter w;
  // Row comes before column here, then the style and the shared string index. With an index of -1
  // the cell keeps only its style. For a number the value is written in place, t="s" is left out
  // and the index 5 is ignored; with t="s" a reader would take 0.5 for a string index.
  EXPECT_EQ(w.MakeCell(7, 3, 2, 5, false, L""), L"<c r=\"C7\" s=\"2\" t=\"s\"><v>5</v></c>");
  EXPECT_EQ(w.MakeCell(7, 3, 2, -1, false, L""), L"<c r=\"C7\" s=\"2\"/>");
  EXPECT_EQ(w.MakeCell(7, 3, 2, 5, true, L"0.5"), L"<c r=\"C7\" s=\"2\"><v>0.5</v></c>");
  EXPECT_EQ(w.MakeRow(4, 1, 13.0f), L"<row r=\"4\" spans=\"1:1\" ht=\"13.000\" customHeight=\"1\"></row>");
  EXPECT_EQ(w.AppendCells(w.MakeRow(4, 1, 13.0f), L"<c/>"),
            L"<row r=\"4\" spans=\"1:1\" ht=\"13.000\" customHeight=\"1\"><c/></row>");
  // Widths come in points and are divided by 5.5: 66 / 5.5 = 12 and 57.75 / 5.5 = 10.5. The result
  // is capped at 255, the widest column Excel accepts, which is what 5000 / 5.5 = 909 runs into.
  EXPECT_EQ(w.MakeColumnList({66.0f, 57.75f}),
            L"<cols><col min=\"1\" max=\"1\" width=\"12.000\" customWidth=\"1\"/>"
            L"<col min=\"2\" max=\"2\" width=\"10.500\" customWidth=\"1\"/></cols>");
  EXPECT_EQ(w.MakeColumnList({}), L"");
  EXPECT_EQ(w.MakeColumnList({5000.0f}), L"<cols><col min=\"1\" max=\"1\" width=\"255.000\" customWidth=\"1\"/></cols>");
  EXPECT_EQ(w.MakeDimension(L""), L"<dimension ref=\"A1\"/>");
  EXPECT_EQ(w.MakeDimension(L"C10"), L"<dimension ref=\"A1:C10\"/>");
  EXPECT_EQ(w.MakeSheetData(L""), L"<sheetData></sheetData>");
  EXPECT_EQ(w.MakeSheetViews(false), L"<sheetViews><sheetView workbookViewId=\"0\"></sheetView></sheetViews>");
  EXPECT_EQ(w.MakeSheetViews(true),
            L"<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><selection activeCell=\"A1\" sqref=\"A1\"/>"
            L"</sheetView></sheetViews>");
  // The count is passed in beside the finished elements, so the caller has to keep the two in
  // step.
  EXPECT_EQ(w.MakeMergeCells(1, w.MakeMergeCell(L"A7", L"B8")),
            L"<mergeCells count=\"1\"><mergeCell ref=\"A7:B8\"/></mergeCells>");
}

TEST(XlsxSheetFragments, HyperlinksAndRelationshipIds) {
  CXlsxSheetRelsWriter w;
  // The order of this list gives the relationship ids: link k, counted from 0, is rId(k + 1), and
  // the printer settings follow as the number of links plus one. MakeHyperlinks, MakePageSetup and
  // MakeSheetRels each work this out for themselves, so they must get the same list and its true
  // length.
  const std::vector<CXlsxHyperlink> links = {{L"A1", L"http://x.org/?a=1&b=\"2\""}, {L"B3", L"mailto:someone@x.org"}};
  pugi::xml_document sheet;
  ASSERT_TRUE(Parse(L"<w xmlns:r=\"r\">" + w.MakeHyperlinks(links) + w.MakePageSetup(2) + L"</w>", sheet));
  EXPECT_STREQ(sheet.select_node("//hyperlink[@ref='A1']").node().attribute("r:id").value(), "rId1");
  EXPECT_STREQ(sheet.select_node("//hyperlink[@ref='B3']").node().attribute("r:id").value(), "rId2");
  EXPECT_STREQ(sheet.select_node("//pageSetup").node().attribute("r:id").value(), "rId3");
  EXPECT_STREQ(sheet.select_node("//pageMargins").node().attribute("header").value(), "0.3");

  pugi::xml_document rels;
  ASSERT_TRUE(Parse(w.MakeSheetRels(links), rels));
  const auto items = rels.select_nodes("/Relationships/Relationship");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(items[0].node().attribute("Target").value(), "http://x.org/?a=1&b=\"2\"");
  EXPECT_STREQ(items[0].node().attribute("TargetMode").value(), "External");
  EXPECT_STREQ(items[1].node().attribute("Id").value(), "rId2");
  EXPECT_STREQ(items[2].node().attribute("Id").value(), "rId3");
  // The target is relative to the folder of the sheet, xl/worksheets, and so leads to
  // xl/printerSettings.
  EXPECT_STREQ(items[2].node().attribute("Target").value(), "../printerSettings/printerSettings1.bin");
  EXPECT_TRUE(docxtest::EndsWith(items[2].node().attribute("Type").value(), "/printerSettings"));

  EXPECT_EQ(w.MakeHyperlinks({}), L"");
  // Without links the relationships still hold the printer settings, which then move up to rId1,
  // matching MakePageSetup(0).
  pugi::xml_document none;
  ASSERT_TRUE(Parse(w.MakeSheetRels({}), none));
  EXPECT_STREQ(none.select_node("//Relationship").node().attribute("Id").value(), "rId1");
  EXPECT_NE(w.MakePageSetup(0).find(L"r:id=\"rId1\""), std::wstring::npos);
}

TEST(XlsxTableGrid, RowsWidthsMergesAndStyles) {
  CXlsxStyleSheet styles;
  // The first argument is the number of sheet rows already used, so this table starts at row 4.
  // AddRows takes the edges of the rows, one more than there are rows, and adds 5 points to each
  // height: 20.5 + 5 = 25.5 and 29.5 + 5 = 34.5.
  CXlsxTableGrid rowsGrid(3, 2, 4, &styles);
  rowsGrid.AddRows({100, 120.5f, 150}, 4);
  const std::wstring rows = rowsGrid.MakeRowsXml(4);
  EXPECT_NE(rows.find(L"<row r=\"4\" spans=\"1:4\" ht=\"25.500\""), std::wstring::npos);
  EXPECT_NE(rows.find(L"<row r=\"5\" spans=\"1:4\" ht=\"34.500\""), std::wstring::npos);

  std::vector<float> widths;
  // Each table widens the columns of the sheet where it needs more: the first gives 50 and 80, the
  // second 60, 70 and 90, and the larger of each pair stays, with the new third column appended.
  // Only differences count, so a table starting at 10 is treated like one starting at 0.
  rowsGrid.UpdateColumnWidths(widths, {0, 50, 130});
  rowsGrid.UpdateColumnWidths(widths, {10, 70, 140, 230});
  EXPECT_EQ(widths, (std::vector<float>{60, 80, 90}));
  rowsGrid.UpdateColumnWidths(widths, {0});  // fewer than two positions: no change
  EXPECT_EQ(widths.size(), 3u);
  EXPECT_FLOAT_EQ(rowsGrid.CellWidth(false, 2, 2, widths), 80);
  EXPECT_FLOAT_EQ(rowsGrid.CellWidth(true, 1, 3, widths), 150);  // first and last column only
  EXPECT_FLOAT_EQ(rowsGrid.CellWidth(true, 2, 2, widths), 160);  // merged over rows: counted twice

  // A cell over rows 2-3 and columns 1-2, 5 sheet rows before the table.
  CXlsxTableGrid grid(5, 3, 2, &styles);
  grid.AddRows({0, 10, 20, 30}, 2);
  std::unique_ptr<nsPDFData::CLogicUnitCell> cell(docxtest::Cell(2, 1, 3, 2, L"x"));
  ASSERT_TRUE(grid.IsMerged(*cell));
  // The merge reference takes both columns first and then both rows, as sheet rows: table rows 2
  // and 3 after 5 used rows are 7 and 8.
  EXPECT_EQ(grid.MakeMergeRef(1, 2, 7, 8), L"<mergeCell ref=\"A7:B8\"/>");
  grid.AddCell(*cell, 2, 9, true, false, 0, L"left", false, false, L"");
  // A cell outside the grid is not placed.
  std::unique_ptr<nsPDFData::CLogicUnitCell> outside(docxtest::Cell(3, 2, 4, 3, L"y"));
  // The cell starts inside the grid but reaches row 4 and column 3 of a grid of 3 by 2. AddCell
  // has to drop it as a whole, which the search for its string index 10 confirms below.
  EXPECT_FALSE(grid.IsInside(*outside));
  grid.AddCell(*outside, 2, 10, true, false, 0, L"left", false, false, L"");
  pugi::xml_document doc;
  ASSERT_TRUE(Parse(L"<worksheet><sheetData>" + grid.MakeRowsXml(2) + L"</sheetData></worksheet>", doc));
  // Eleven dummy strings make the indices 0 to 10 resolvable, including the 10 that must not
  // appear. The four cells found are those of the merged area; the free row 6 has no cells.
  const auto cells = SheetCells(doc, std::vector<std::string>(11, "s"));
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(doc.select_node("//c[@r='A7']/v").node().text().as_int(), 9);
  // Covered cells are written without a value but with the style of the first cell, because a
  // spreadsheet draws borders cell by cell and the frame would otherwise stop at A7.
  for (const char* covered : {"B7", "A8", "B8"}) {
    EXPECT_FALSE(doc.select_node((std::string("//c[@r='") + covered + "']/v").c_str())) << covered;
    EXPECT_EQ(cells.at(covered).style, cells.at("A7").style);
  }
  EXPECT_EQ(Count(grid.MakeRowsXml(2), L"<v>10</v>"), 0u);
  // Without the text attributes every table cell gets the thin black border and no fill.
  int expected = 0;
  // Asking for the expected format finds the one the grid has made. Had the grid used another,
  // this call would add a new entry, whose index could not match that of A7.
  styles.AddCellFormat(expected, 1, 0, L"center", L"left", false, 0);
  EXPECT_EQ(cells.at("A7").style, expected);
}

TEST(XlsxTableGrid, RetainedBordersAndFills) {
  CXlsxStyleSheet styles;
  CXlsxTableGrid grid(0, 1, 1, &styles);
  std::unique_ptr<nsPDFData::CLogicUnitCell> cell(docxtest::Cell(1, 1, 1, 1, L"x"));
  cell->m_nLeftBorderStyle = 1;
  cell->m_fillColor = Rgba(192, 192, 192, 255);
  // The style comes back as a position among the cell formats, so the format is picked from the
  // written list by that number. Its fill and border are both entry 2, the first after the
  // built-in ones, which shows that the cell's own colour and line were taken over.
  const int style = grid.CellStyle(*cell, true, 0, L"center", true);
  pugi::xml_document doc;
  ASSERT_TRUE(Parse(L"<styleSheet>" + styles.WriteXml() + L"</styleSheet>", doc));
  const pugi::xml_node xf = doc.select_nodes("/styleSheet/cellXfs/xf")[static_cast<size_t>(style)].node();
  EXPECT_STREQ(xf.attribute("fillId").value(), "2");
  EXPECT_STREQ(xf.attribute("borderId").value(), "2");
  EXPECT_STREQ(xf.child("alignment").attribute("horizontal").value(), "center");
  EXPECT_STREQ(doc.select_nodes("//borders/border")[2].node().child("left").attribute("style").value(), "dashed");
  EXPECT_STREQ(doc.select_node("//fgColor").node().attribute("rgb").value(), "FFC0C0C0");
}

TEST(XlsxTextMeasurer, GapBlanks) {
  CXlsxTextMeasurer m(brisktest::FakeGetWidthOfString, true, false);
  float gap = 0;
  // The blank count is the gap divided by the width of a blank, cut down: 25 / 10 = 2.5 gives two.
  // The gap itself is handed back through the first argument. When the quotient is below one, as
  // for 3 / 10, for 0 or for an overlap, one blank still keeps the words apart.
  EXPECT_EQ(m.GapToSpaces(gap, 25, 0, 10), L"  ");  // 2.5 blank widths
  EXPECT_FLOAT_EQ(gap, 25);
  EXPECT_EQ(m.GapToSpaces(gap, 3, 0, 10), L" ");
  EXPECT_EQ(m.GapToSpaces(gap, 0, 0, 10), L" ");
  EXPECT_EQ(m.GapToSpaces(gap, -5, 0, 10), L" ");
  // A blank width of 0 leaves nothing to divide by: a positive gap then gives no blanks, while an
  // overlap still gives one.
  EXPECT_EQ(m.GapToSpaces(gap, 5, 0, 0), L"");
  EXPECT_EQ(m.GapToSpaces(gap, -5, 0, 0), L" ");
  // A tiny blank width does not make millions of blanks.
  EXPECT_EQ(m.GapToSpaces(gap, 1e6f, 0, 1e-6f).size(), static_cast<size_t>(kXlsxMaxGapBlanks));
}

TEST(XlsxTextMeasurer, RunXml) {
  CXlsxTextMeasurer m(brisktest::FakeGetWidthOfString, true, false);
  pugi::xml_document doc;
  // The size loses its fraction, 11.5 becoming 11, and so do the colour channels: 0.5 * 255 =
  // 127.5 is written as 7F.
  ASSERT_TRUE(Parse(m.MakeRunXml(L"Arial", true, true, true, 11.5f, 1, 0.5f, 0, 2, true, L"x", true, false, true), doc));
  const pugi::xml_node rPr = doc.child("r").child("rPr");
  std::string order;
  for (pugi::xml_node n : rPr.children()) order += std::string(n.name()) + " ";
  EXPECT_EQ(order, "b i u strike sz color rFont ");
  EXPECT_STREQ(rPr.child("u").attribute("val").value(), "double");
  EXPECT_STREQ(rPr.child("sz").attribute("val").value(), "11");
  EXPECT_STREQ(rPr.child("color").attribute("rgb").value(), "FFFF7F00");
  EXPECT_STREQ(doc.child("r").child("t").attribute("xml:space").value(), "preserve");

  // The same styled input is used with the text attributes switched off: the font name stays, but
  // bold, italic, underline and strike go, and 10 points and black replace the given size and
  // colour.
  ASSERT_TRUE(Parse(m.MakeRunXml(L"Arial", true, true, true, 11.5f, 1, 0, 0, 1, true, L"x", false, false, true), doc));
  order.clear();
  for (pugi::xml_node n : doc.child("r").child("rPr").children()) order += std::string(n.name()) + " ";
  EXPECT_EQ(order, "sz color rFont ");
  EXPECT_STREQ(doc.select_node("//sz").node().attribute("val").value(), "10");
  EXPECT_STREQ(doc.select_node("//color").node().attribute("rgb").value(), "FF000000");

  // The last run of a line of a multi-line cell ends with CR LF; font names are escaped.
  const std::wstring broken = m.MakeRunXml(L"A&\"B\"", false, false, false, 10, 0, 0, 0, 0, false, L"x", false, true, true);
  EXPECT_NE(broken.find(L"x\r\n</t>"), std::wstring::npos);
  ASSERT_TRUE(Parse(broken, doc));
  EXPECT_STREQ(doc.select_node("//rFont").node().attribute("val").value(), "A&\"B\"");
  // Only the last argument differs in kind from the call above, and the line break goes with it. A
  // size of 0.4 is tested next, because cutting its fraction would give a size of 0; it is raised
  // to 1.
  EXPECT_EQ(m.MakeRunXml(L"A", false, false, false, 10, 0, 0, 0, 0, false, L"x", false, true, false).find(L"\r\n"),
            std::wstring::npos);
  EXPECT_NE(m.MakeRunXml(L"A", false, false, false, 0.4f, 0, 0, 0, 0, false, L"x", true, false, true).find(L"<sz val=\"1\"/>"),
            std::wstring::npos);
}

TEST(XlsxTextMeasurer, RunsOfWords) {
  CXlsxTextMeasurer m(brisktest::FakeGetWidthOfString, true, false);
  std::unique_ptr<nsPDFData::CTextWord> first(docxtest::Word(L"Total", 1, 12));
  std::unique_ptr<nsPDFData::CTextWord> second(docxtest::Word(L"a<b&c\u2022", 1, 12));
  first->m_layout = docxtest::Rect(10, 0, 30, 12);
  second->m_layout = docxtest::Rect(49, 0, 30, 12);
  float gap = 0;
  // A blank of a 12-point word measures 3 points: a gap of 9 points gives three blanks.
  const std::wstring run = m.MakeRun(*second, *first, gap, 40, false, false, false, true);
  // The gap runs from 40, the end of the first word passed in as a number, to the start of the
  // second at 49, and 9 / 3 = 3 blanks. They go inside the text of the second run, where xml:space
  // keeps a reader from trimming them.
  EXPECT_FLOAT_EQ(gap, 9);
  EXPECT_NE(run.find(L"<t xml:space=\"preserve\">   a&lt;b&amp;c\u2022</t>"), std::wstring::npos);
  gap = 0;
  // At the start of a line no blank is put in front, although the word begins at 10 and the end
  // passed in is 0, and the gap is left untouched.
  const std::wstring lead = m.MakeRun(*first, *first, gap, 0, false, true, false, false);
  EXPECT_NE(lead.find(L">Total</t>"), std::wstring::npos);
  EXPECT_FLOAT_EQ(gap, 0);
  // Control characters never reach the part.
  std::unique_ptr<nsPDFData::CTextWord> control(docxtest::Word(std::wstring(L"a\x01") + L'\xFFFE' + L"b", 1, 12));
  pugi::xml_document doc;
  // U+0001 and U+FFFE are not allowed in XML 1.0, not even as character references, so they have
  // to be dropped; escaping them would still give a part that does not parse.
  ASSERT_TRUE(Parse(m.MakeRun(*control, *control, gap, 0, false, true, false, true), doc));
  EXPECT_STREQ(doc.child("r").child("t").text().get(), "ab");

  float width = 0, height = 0;
  EXPECT_TRUE(m.MeasureWord(*first, width, height, false));
  EXPECT_FLOAT_EQ(width, 30);
  CXlsxTextMeasurer none(nullptr, true, false);
  // The 7s make sure that a failed measure sets both results to 0 and does not leave old values
  // for the caller to use.
  width = height = 7;
  EXPECT_FALSE(none.MeasureWord(*first, width, height, true));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  // References are compared as a whole, so a link on A10 is not taken for one on A1.
  EXPECT_TRUE(m.HasHyperlink(L"A1", {{L"B1", L"x"}, {L"A1", L"y"}}));
  EXPECT_FALSE(m.HasHyperlink(L"A1", {{L"A10", L"x"}}));
}
