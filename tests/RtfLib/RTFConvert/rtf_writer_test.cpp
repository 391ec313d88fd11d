// The page walk: sections per flow, columns per block, paragraphs, tables, shapes, pictures and
// text boxes placed at the start of the page's first section, and the document written at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "RtfLib/RTFConvert/RTFWriter.h"
#include "support/TestDirs.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

namespace fs = std::filesystem;
using namespace rtftest;

namespace {

CTextLine* OneWordGroup(const std::wstring& text) { return Group({Line({Word(text, 0)})}); }

// A flow of `blocks` blocks of one word each, side by side: 150 points wide, 30 points apart,
// from x 40.
CTextLine* ColumnsFlow(int blocks, const std::wstring& prefix) {
  auto* flow = new CTextLine(nsPDFData::emFlow);
  for (int i = 0; i < blocks; ++i)
    flow->m_lstChildren.push_back(Block(Rect(40 + 180.0f * i, 100, 150, 200), {OneWordGroup(prefix + std::to_wstring(i + 1))}));
  return flow;
}

class RtfWriterTest : public ::testing::Test {
 protected:
  brisktest::TempDir temp;
  CRTFWriter writer;
  void SetUp() override { ASSERT_TRUE(writer.StartDocument(3, 1, (temp / "out.doc").wstring(), L"", L"", nullptr)); }
  std::string Finished() {
    EXPECT_TRUE(writer.Finish());
    return brisktest::ReadFileBytes(temp / "out.doc");
  }
};

}  // namespace

TEST_F(RtfWriterTest, FirstPageSectionAndDocumentPaperWords) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {OneWordGroup(L"Hello")})}));
  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_EQ(text, "\\sectd\\sbknone\\pard\\f0\\fs24\\cf1\\b0\\i0\\charscalex100\\expnd0\\expndtw0 Hello\\par");
  auto a4 = Page(595.3f, 841.9f);
  a4->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {OneWordGroup(L"Second")})}));
  const std::string second = writer.BuildPageText(*a4, 2);
  EXPECT_EQ(second.rfind("\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage\\paperw11906\\paperh16838\\pard", 0), 0u);
  // Only page 1's size is the document's.
  EXPECT_EQ(writer.m_rtfConvert->m_strSettings,
            "\\jexpand\\dntblnsbdb\\viewkind1\\margl0\\margr0\\margt0\\margb0\\paperw12240\\paperh15840");
  EXPECT_EQ(writer.m_rtfConvert->m_vecPagerInfos.size(), 2u);
}

TEST_F(RtfWriterTest, PagesWithoutFlows) {
  auto empty = Page(612, 792);
  EXPECT_EQ(writer.BuildPageText(*empty, 1), "\\sectd\\sbknone\\pard\\par");
  EXPECT_EQ(writer.BuildPageText(*empty, 2), "\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage\\paperw12240\\paperh15840\\pard\\par");

  auto pictures = Page(612, 792);
  pictures->m_lstImages.push_back(Picture(Rect(10, 10, 100, 50), JpegBytes()));
  const std::string text = writer.BuildPageText(*pictures, 3);
  EXPECT_EQ(text.rfind("\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage\\paperw12240\\paperh15840\n{\\shp{\\*\\shpinst", 0), 0u);
  EXPECT_EQ(text.find("\\pard\\par"), std::string::npos);  // no paragraph of its own
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

// Paths, then pictures, then text boxes, right after the first section's break word; z continues
// from the number of paths.
TEST_F(RtfWriterTest, DrawingsFollowTheFirstSectionBreakInPaintLayers) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {OneWordGroup(L"FlowWord")})}));
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 200, 468, 100), {OneWordGroup(L"More")})}));
  page->m_vecPaths.push_back(Path(Rect(0, 0, 10, 10), {Segment(0, 0, 10, 10)}));
  page->m_vecPaths.push_back(Path(Rect(0, 0, 10, 10), {Segment(0, 10, 10, 0)}));
  for (int i = 0; i < 3; ++i) page->m_lstImages.push_back(Picture(Rect(100, 100 + 60.0f * i, 50, 50), JpegBytes()));
  page->m_lstImages.push_back(Picture(Rect(0, 0, 5, 5), "not a jpeg"));  // left out
  auto* box = new nsPDFData::CTextBoxItem();
  box->m_layout = Rect(300, 300, 20, 100);
  box->m_iAngle = 90;
  box->m_pText = Block(Rect(300, 300, 20, 100), {OneWordGroup(L"Sideways")});
  page->m_vecTextBoxes.push_back(box);

  const std::string text = writer.BuildPageText(*page, 2);
  const size_t shapes = text.find("\n{\\shp {\\*\\shpinst");
  const size_t pictures = text.find("\\pict");
  const size_t box1 = text.find("Sideways");
  const size_t paper = text.find("\\paperw");
  EXPECT_EQ(shapes, std::string("\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage").size());
  EXPECT_LT(shapes, pictures);
  EXPECT_LT(pictures, box1);
  EXPECT_LT(box1, paper);
  EXPECT_LT(paper, text.find("FlowWord"));
  EXPECT_EQ(CountOf(text, "\\pict"), 3u);
  for (const char* z : {"\\shpz0\n", "\\shpz1\n", "\\shpz2\n", "\\shpz3\n", "\\shpz4\n", "\\shpz6\n"})
    EXPECT_EQ(CountOf(text, z), 1u) << z;
  EXPECT_NE(text.find("{\\sn txflTextFlow}{\\sv 2}}"), std::string::npos);
  EXPECT_EQ(CountOf(text, "\\sect\\sectd\\sbknone"), 1u) << "the second flow";
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

TEST_F(RtfWriterTest, FlowsOfSeveralBlocksBecomeColumns) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(ColumnsFlow(3, L"c"));
  page->m_lstObjects.push_back(ColumnsFlow(1, L"single"));
  const std::string first = writer.BuildPageText(*page, 1);
  EXPECT_NE(first.find("\\sectd\\sbknone\\cols3\\colno1\\colw3000\\colsr600\\colno2\\colw3000\\colsr600\\colno3\\colw3000\\pard"),
            std::string::npos)
      << first;
  EXPECT_EQ(CountOf(first, "\\column"), 2u);
  EXPECT_LT(first.find("c1"), first.find("\\column"));
  EXPECT_EQ(first.find("\\cols1"), std::string::npos) << "not on page 1";

  const std::string second = writer.BuildPageText(*page, 2);
  EXPECT_NE(second.find("\\sect\\sectd\\sbknone\\cols1\\colno1\\colw12240\\pard"), std::string::npos) << second;
  EXPECT_TRUE(writer.m_bAddColumn == false);
}

// A jump's tab stop goes into the paragraph's format, ahead of the text: a reader ignores stops
// set after text. The run still names its stop.
TEST_F(RtfWriterTest, TabStopsOfJumpsStandInTheParagraphFormat) {
  CTextWord* name = Word(L"Iowa", -1);
  name->m_fJumpPos = 100;
  CTextWord* price = Word(L"1.27", -1);
  price->m_fJumpPos = 50;
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(
      Flow({Block(Rect(72, 72, 468, 100), {Group({Line({name, price, Word(L"1.42", 0)})}, 36)})}));
  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_NE(text.find("\\pard\\li720\\tx1000\\tx2000\\f0"), std::string::npos) << text;
  EXPECT_NE(text.find("Iowa\\tx2000\\tab"), std::string::npos) << text;
}

TEST_F(RtfWriterTest, SpacersAndParagraphEnds) {
  auto page = Page(612, 792);
  CTextLine* group = Group({Line({Word(L"one", 1)}), Line({Word(L"two", 0)})}, 36, 6);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {group, Spacer(10)})}));
  page->m_lstObjects.push_back(Spacer(24));
  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_EQ(CountWord(text, "\\par"), 3u) << text;
  EXPECT_NE(text.find("\\pard\\li720\\sb120\\f0"), std::string::npos);
  EXPECT_NE(text.find("two\\par\\pard\\sl-200\\slmult0\\par\\pard\\sl-1\\slmult0\\sect\\sectd\\sbknone\\pard\\sl-480\\slmult0\\par"), std::string::npos);
}

// A cell's paragraph that is not the cell's last ends every line, its space before going with the
// first line only; the cell's last paragraph is ended by the cell.
TEST_F(RtfWriterTest, TablesInTheFlowAndInTextBoxes) {
  auto* cell = Cell(1, 1, 1, 1);
  cell->m_pContent = Block(Rect(0, 0, 10, 10), {Group({Line({Word(L"a", 0)}), Line({Word(L"b", 0)}), Line({Word(L"c", 0)})}, 0, 6),
                                                 OneWordGroup(L"last")});
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(
      Flow({Block(Rect(72, 72, 468, 100), {TableGroup(Table({100, 140}, {72, 272, 372}, {cell, Cell(1, 2, 1, 2, L"B")}))})}));
  // A floating table: written inside its shape, measured from its own corner.
  auto* box = new nsPDFData::CTextBoxItem();
  box->m_layout = Rect(300, 500, 100, 40);
  box->m_pText = Table({500, 520, 540}, {300, 400}, {Cell(1, 1, 1, 1, L"floatA"), Cell(2, 1, 2, 1, L"floatB")});
  page->m_vecTextBoxes.push_back(box);

  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_NE(text.find("\\pard\\intbl\\sb120\\f0"), std::string::npos) << text;
  EXPECT_EQ(CountWord(text, "\\sb120"), 1u);
  EXPECT_NE(text.find("a\\par\\pard\\intbl\\f0"), std::string::npos);
  EXPECT_NE(text.find("b\\par\\pard\\intbl\\f0"), std::string::npos);
  EXPECT_NE(text.find("c\\par\\pard\\intbl\\f0"), std::string::npos);
  EXPECT_NE(text.find("last\\cell"), std::string::npos);
  EXPECT_NE(text.find("\\trleft1440"), std::string::npos);
  EXPECT_NE(text.find("B\\cell\\row\\pard\\pard"), std::string::npos);
  const size_t shape = text.find("{\\shp{\\*\\shpinst");
  ASSERT_NE(shape, std::string::npos);
  const std::string inBox = text.substr(shape, text.find("}}\n", text.find("floatB")) - shape);
  EXPECT_NE(inBox.find("\\trowd\\irow0\\trgaph0\\trrh-400\\trql\n"), std::string::npos) << inBox;
  EXPECT_NE(inBox.find("\\cellx2000 \\pard\\intbl\\f0\\fs24\\cf1\\b0\\i0\\charscalex100\\expnd0\\expndtw0 floatB\\cell\\row"),
            std::string::npos);
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

// Whatever a text box holds (a block, a flow, a paragraph group or a line) reaches its shape.
TEST_F(RtfWriterTest, TextBoxesKeepTheirTextWhateverTheyHold) {
  auto page = Page(612, 792);
  auto line = [](const wchar_t* text) { return Line({Word(text, 0)}); };
  nsPDFData::CTextBase* kinds[] = {Block(Rect(0, 0, 50, 20), {OneWordGroup(L"inBlock")}),
                        Flow({Block(Rect(0, 0, 50, 20), {OneWordGroup(L"inFlow")})}), OneWordGroup(L"inGroup"), line(L"inLine")};
  for (nsPDFData::CTextBase* content : kinds) {
    auto* box = new nsPDFData::CTextBoxItem();
    box->m_layout = Rect(100, 100, 50, 20);
    box->m_pText = content;
    page->m_vecTextBoxes.push_back(box);
  }
  const std::string text = writer.BuildPageText(*page, 1);
  for (const char* word : {"inBlock\\par}}}", "inFlow\\par}}}", "inGroup\\par}}}", "inLine\\par}}}"})
    EXPECT_EQ(CountOf(text, word), 1u) << word << "\n" << text;
  EXPECT_EQ(CountOf(text, "{\\shp{\\*\\shpinst"), 4u);
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

// A table inside a table's cell keeps its text as paragraphs of the cell; the outer table keeps
// its one row.
TEST_F(RtfWriterTest, TablesInsideCellsKeepTheirText) {
  auto* outer = Cell(1, 1, 1, 1);
  outer->m_pContent = Block(Rect(0, 0, 10, 10), {TableGroup(Table({0, 10}, {0, 10, 20}, {Cell(1, 1, 1, 1, L"in1"), Cell(1, 2, 1, 2, L"in2")}))});
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {TableGroup(Table({100, 140}, {72, 272}, {outer}))})}));
  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_EQ(CountOf(text, "\\row"), 1u);
  EXPECT_EQ(CountOf(text, "\\trowd"), 1u);
  EXPECT_LT(text.find("in1\\par"), text.find("in2\\par"));
  EXPECT_EQ(CheckRtfSyntax(text), "");
}

TEST_F(RtfWriterTest, FontAndColourTablesFollowTheWords) {
  auto page = Page(612, 792);
  CTextWord* a = Word(L"a");
  CTextWord* b = Word(L"b");
  CTextWord* c = Word(L"c", 0);
  c->m_fontNames.m_strName = L"Courier}{\\evil";
  b->m_dRed = 1;
  c->m_bHighlight = true;
  c->m_highlightColor = {255, 255, 0, 255};
  c->m_bUnderline = true;
  c->m_iUnderlineType = 1;
  c->m_underlineColor = {0, 0, 255, 255};
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {Group({Line({a, b, c})})})}));
  const std::string text = writer.BuildPageText(*page, 1);
  EXPECT_EQ(writer.m_rtfConvert->m_strFontTable,
            "{\\fonttbl {\\f0\\fnil\\fcharset0 Times New Roman;}{\\f1\\fnil\\fcharset0 Courier\\}\\{\\\\evil;}}");
  // Black text, red text, then the highlight and underline colours in that order.
  EXPECT_EQ(writer.m_rtfConvert->m_strColorTable,
            "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}");
  EXPECT_NE(text.find("\\f1\\cf1\\b0\\i0{\\ul\\ulc4{\\highlight3"), std::string::npos) << text;
  EXPECT_NE(text.find("\\cf2"), std::string::npos);
}

// A missing page model (a page the reader could not produce) is an empty page of the size
// before it; the builder of control words exists on every page, also one without flows.
TEST_F(RtfWriterTest, NullPageIsAnEmptyPageOfThePreviousSize) {
  auto a4 = Page(595.3f, 841.9f);
  ASSERT_TRUE(writer.WritePage(a4.get(), 1));
  ASSERT_TRUE(writer.WritePage(nullptr, 2));
  const std::string rtf = Finished();
  // Section breaks and the document's end stand in paragraphs one twip high.
  EXPECT_NE(rtf.find(" \\sectd\\sbknone\\pard\\par\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage\\paperw11906\\paperh16838\\pard\\par\\pard\\sl-1\\slmult0\\par}"),
            std::string::npos)
      << rtf;
}

TEST_F(RtfWriterTest, DocumentFromStartToFinish) {
  auto page = Page(612, 792);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {OneWordGroup(L"{\\hostile}\u00e9\U0001F600")})}));
  page->m_vecPaths.push_back(RectanglePath(Rect(50, 50, 100, 100), true));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(writer.WritePage(page.get(), 2));
  EXPECT_FALSE(fs::exists(temp / "out.doc")) << "nothing under the name before the finish";
  const std::string rtf = Finished();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg936 {\\fonttbl {\\f0\\fnil\\fcharset0 Times New Roman;}}{\\stylesheet", 0), 0u);
  EXPECT_EQ(CheckRtfSyntax(rtf), "");
  EXPECT_EQ(CountOf(rtf, "\\{\\\\hostile\\}\\u233?\\u55357?\\u56832?"), 2u);
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_FALSE(writer.IsStarted());
  EXPECT_FALSE(writer.Finish()) << "no document after the finish";
  EXPECT_FALSE(writer.WritePage(page.get(), 3));
}

// A destination that cannot be written (its folder is a file) fails at the finish; nothing is
// made there.
TEST_F(RtfWriterTest, UnwritableDestinationFailsAndLeavesNothing) {
  { std::ofstream(temp / "plain") << "x"; }
  ASSERT_TRUE(writer.StartDocument(1, 1, (temp / "plain" / "x.doc").wstring(), L"", L"", nullptr));
  auto page = Page(612, 792);
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(brisktest::ReadFileBytes(temp / "plain"), "x");
  EXPECT_FALSE(writer.StartDocument(1, 1, L"", L"", L"", nullptr));
}

// Letter spacing that fitting a line to the page's width widened is held to a twentieth of the font
// size: wider gaps inside a word read as word spaces in a reader ("engla nd"). Narrower spacing and
// negative spacing stay as the page has them.
TEST_F(RtfWriterTest, WideLetterSpacingIsHeldToATwentiethOfTheFontSize) {
  struct Case {
    float spacing;
    const char* written;
  } cases[] = {{2.5f, "\\expndtw12 "}, {0.3f, "\\expndtw6 "}, {-0.5f, "\\expndtw-10 "}};
  for (const Case& c : cases) {
    CTextWord* word = Word(L"england", 0);
    word->m_fCharSpacing = c.spacing;
    auto page = Page(612, 792);
    page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 100), {Group({Line({word})})})}));
    const std::string text = writer.BuildPageText(*page, 1);
    EXPECT_NE(text.find(std::string(c.written) + "england"), std::string::npos) << c.spacing << ": " << text;
  }
}
