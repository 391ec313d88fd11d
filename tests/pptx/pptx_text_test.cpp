// The PowerPoint writer's number forms, runs and paragraphs, checked on hand-made page models with
// the deterministic measurer (0.5 x size per character).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/FakeMeasure.h"
#include "tests/pptx/PptxTestSupport.h"

using docxtest::Block;
using docxtest::Group;
using docxtest::Line;
using docxtest::Spacer;
using docxtest::Word;
using nsPDFData::CTextLine;
using nsPDFData::CTextWord;
using docxtest::Rect;
using pptxtest::Attr;
using pptxtest::Find;
using pptxtest::ParseFragment;
using pptxtest::Values;

namespace {

// These tests never start a document: the methods under test return XML as strings and take the
// relationship list as a parameter, so no package or folder is needed. As no measurer is handed
// over by a StartDocument call, the one set on the shared context in SetUp stands in for it.
class PptxTextTest : public ::testing::Test {
 protected:
  void SetUp() override { CConvertContext::GetInstance()->pcal = brisktest::FakeGetWidthOfString; }
  void TearDown() override { CConvertContext::GetInstance()->pcal = nullptr; }

  // The run of one word as a parsed fragment.
  pugi::xml_node RunOf(const CTextWord& word, CPptxRelList& rels, pugi::xml_document& doc) {
    // Only needed as the output parameter; tests that care about the language call WriteRun
    // directly.
    bool cjk = false;
    const std::wstring xml = m_writer.WriteRun(word, rels, false, cjk);
    EXPECT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
    // The node points into doc, which is why the caller supplies the document and must keep it
    // alive as long as it uses the node.
    return Find(doc, "//a:rPr");
  }

  CPptxWriter m_writer;
};

// A word placed at x with the given width (the line's layout is taken from its words).
CTextWord* PlacedWord(const std::wstring& text, float x, float width, int spaceCount = 1) {
  // A count of blanks after the word, or -1 where the line jumps to a further position instead.
  // The caller owns the word until it is put into a line.
  CTextWord* w = Word(text, spaceCount);
  w->m_layout = Rect(x, 100, width, 12);
  return w;
}

CTextLine* PlacedLine(float x, float width, std::initializer_list<CTextWord*> words) {
  CTextLine* line = Line(words);
  // Replaces the box taken from the words, so a test can set where a line starts and ends
  // independently of them.
  line->m_layout = Rect(x, 100, width, 12);
  return line;
}

}  // namespace

// A point is 12700 EMU and the fraction is cut off: 1.5 x 12700 = 19050, while 0.00007 x 12700 is
// about 0.89 and gives 0, where rounding would give 1.
TEST(PptxNumbers, PointsToEmuTruncatesInSinglePrecision) {
  const std::pair<float, const wchar_t*> cases[] = {
      {1.5f, L"19050"}, {-0.5f, L"-6350"}, {612.0f, L"7772400"}, {0.5f, L"6350"}, {0.00007f, L"0"}, {0.0f, L"0"}};
  for (const auto& [points, text] : cases) EXPECT_EQ(PointsToEmuText(points), text) << points;
  // Converting NaN or an infinity straight to an integer is undefined in C++, so these values need
  // their own handling: NaN becomes 0 and the infinities keep their sign.
  EXPECT_EQ(PointsToEmu(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_GT(PointsToEmu(std::numeric_limits<float>::infinity()), 0);
  EXPECT_LT(PointsToEmu(-std::numeric_limits<float>::infinity()), 0);
}

TEST(PptxNumbers, LinkTargetsAndAngles) {
  EXPECT_EQ(WebLinkTarget(L"https://example.org/x"), L"https://example.org/x");
  // The scheme is recognised in either case, and the address is passed on as it was written, not
  // lowered.
  EXPECT_EQ(WebLinkTarget(L"HTTP://EXAMPLE.ORG"), L"HTTP://EXAMPLE.ORG");
  EXPECT_EQ(WebLinkTarget(L"www.example.org"), L"http://www.example.org");
  EXPECT_EQ(WebLinkTarget(L"http://"), L"http://http://");  // shorter than 8 characters
  EXPECT_EQ(MailLinkTarget(L"me@example.org"), L"mailto:me@example.org");
  // An address that already has its prefix must not get a second one.
  EXPECT_EQ(MailLinkTarget(L"mailto:me@example.org"), L"mailto:me@example.org");
  // List positions count from 0 and ids from rId2, so position n becomes n + 2. Tests below rely
  // on this: an entry at position 1 is rId3.
  EXPECT_EQ(PptxRelId(0), L"rId2");

  // An angle one degree off a multiple of 90 snaps to it, and two degrees off stays, as 92 does.
  // Both 359 and 361 give 0, not 360, while -90 is kept and not turned into 270.
  const std::pair<int, int> angles[] = {{89, 90},   {91, 90}, {92, 92},  {359, 0}, {361, 0}, {1, 0},
                                        {-1, 0},    {179, 180}, {269, 270}, {0, 0},  {45, 45}, {-90, -90}};
  for (const auto& [in, out] : angles) EXPECT_EQ(SnapPptxAngle(in), out) << in;
}

TEST_F(PptxTextTest, RunPropertiesCarryTheWordsStyle) {
  CPptxRelList rels;
  struct Case {
    float size, spacing;
    const char* sz;
    const char* spc;  // empty: no attribute
  } cases[] = {{10.5f, 0, "1050", ""}, {12, 0.01f, "1200", ""}, {12, 0.5f, "1200", "50"}, {12, -0.5f, "1200", "-50"},
               {0.2f, 0, "100", ""}};  // sizes below 1 point are written as the smallest size
  // Size and spacing are written in hundredths of a point: 10.5 becomes 1050 and -0.5 becomes -50.
  // A spacing as small as 0.01 gives no attribute at all, and 0.2 points, which would be 20, is
  // raised to 100.
  for (const Case& c : cases) {
    CTextWord* w = Word(L"x");
    w->m_fFontSize = c.size;
    w->m_fCharSpacing = c.spacing;
    pugi::xml_document doc;
    const pugi::xml_node rpr = RunOf(*w, rels, doc);
    EXPECT_EQ(Attr(rpr, "sz"), c.sz) << c.size;
    EXPECT_EQ(Attr(rpr, "spc"), c.spc) << c.spacing;
    delete w;
  }

  CTextWord* w = Word(L"a<b&c \"q\"");
  // Text colours are fractions from 0 to 1 and are cut off when scaled: 0.5 x 255 = 127.5 becomes
  // 127, hex 7f. The underline colour further down is given in bytes instead.
  w->m_dRed = 1;
  w->m_dGreen = 0.5;
  w->m_dBlue = 0;
  w->m_bBold = w->m_bItalic = true;
  w->m_bUnderline = true;
  w->m_iUnderlineType = 1;
  w->m_underlineColor = {0, 0, 255, 255};
  w->m_bStrikeOut = true;
  w->m_iStrikeType = 2;
  // Starts as true so that the check below proves WriteRun also resets the flag; one that was only
  // ever set would stay true for every run after a Chinese one.
  bool cjk = true;
  const std::wstring xml = m_writer.WriteRun(*w, rels, false, cjk);
  // Quotes may stand as they are in element text; only the less-than sign and the ampersand have
  // to be escaped there.
  EXPECT_NE(xml.find(L"<a:t>a&lt;b&amp;c \"q\"</a:t>"), std::wstring::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(xml, doc));
  const pugi::xml_node rpr = Find(doc, "//a:rPr");
  EXPECT_EQ(Attr(rpr, "lang"), "en-US");
  EXPECT_EQ(Attr(rpr, "altLang"), "zh-CN");
  EXPECT_FALSE(cjk);
  EXPECT_EQ(Attr(rpr, "b"), "1");
  EXPECT_EQ(Attr(rpr, "i"), "1");
  EXPECT_EQ(Attr(rpr, "u"), "sng");
  EXPECT_EQ(Attr(rpr, "strike"), "dblStrike");
  EXPECT_EQ(Attr(rpr.child("a:solidFill").child("a:srgbClr"), "val"), "ff7f00");
  EXPECT_EQ(doc.select_nodes("//a:uFill").size(), 1u);
  // The underline has its own blue, apart from the orange of the text, so it needs a fill of its
  // own.
  EXPECT_EQ(Attr(Find(doc, "//a:uFill//a:srgbClr"), "val"), "0000ff");
  EXPECT_EQ(Attr(rpr.child("a:latin"), "typeface"), "Times New Roman");
  EXPECT_EQ(Attr(rpr.child("a:ea"), "typeface"), "Times New Roman");
  // A word without a link must not add anything to the slide's relationships.
  EXPECT_TRUE(rels.empty());
  delete w;

  // Underline drawn with a dashed line: no u attribute, still the underline colour.
  CTextWord* dashed = Word(L"d");
  dashed->m_bUnderline = true;
  dashed->m_iUnderlineType = 3;
  pugi::xml_document dashedDoc;
  const pugi::xml_node dashedProps = RunOf(*dashed, rels, dashedDoc);
  EXPECT_TRUE(dashedProps.attribute("u").empty());
  EXPECT_TRUE(dashedProps.child("a:uFill"));
  delete dashed;
}

TEST_F(PptxTextTest, ChineseFontsSwitchTheLanguageOfTheRunAndItsBlanks) {
  CPptxRelList rels;
  CTextWord* w = Word(L"\u4E2D\u6587", 2);
  w->m_fontNames.m_strName = L"\u5B8B\u4F53";
  bool cjk = false;
  // WriteRun reports through cjk whether the font is a Chinese one, and the caller passes that on
  // to WriteSpaceRun. Otherwise the blanks after the word would be marked as another language than
  // the word itself.
  const std::wstring run = m_writer.WriteRun(*w, rels, false, cjk);
  EXPECT_TRUE(cjk);
  EXPECT_NE(run.find(L"lang=\"zh-CN\" altLang=\"en-US\""), std::wstring::npos);
  const std::wstring blanks = m_writer.WriteSpaceRun(*w, cjk, false);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(blanks, doc));
  EXPECT_EQ(Attr(Find(doc, "//a:rPr"), "lang"), "zh-CN");
  EXPECT_EQ(std::string(Find(doc, "//a:t").text().get()), "  ");
  // The blanks name the font as latin and complex script, not East Asian.
  EXPECT_TRUE(Find(doc, "//a:cs"));
  EXPECT_FALSE(Find(doc, "//a:ea"));
  EXPECT_FALSE(CPptxWriter::IsCjkFontName(L"Times New Roman"));
  // Names are compared with their case, so only the exact spelling STSong counts.
  EXPECT_FALSE(CPptxWriter::IsCjkFontName(L"stsong"));
  EXPECT_TRUE(CPptxWriter::IsCjkFontName(L"STSong"));
  delete w;
}

TEST_F(PptxTextTest, SpaceRunsCarryDecorationsOnlyWhenTheNextWordContinuesThem) {
  CTextWord* w = Word(L"under", 3);
  w->m_bUnderline = true;
  w->m_iUnderlineType = 2;
  // The blanks take their spacing from this field: 0.25 points is written as 25. The word's own
  // run uses m_fCharSpacing.
  w->m_fCharSpacingAlt = 0.25f;
  pugi::xml_document plain, decorated;
  // The last argument tells whether the next word carries the decoration on. Without that, an
  // underline would run out into the gap after the last underlined word.
  ASSERT_TRUE(ParseFragment(m_writer.WriteSpaceRun(*w, false, false), plain));
  ASSERT_TRUE(ParseFragment(m_writer.WriteSpaceRun(*w, false, true), decorated));
  EXPECT_EQ(std::string(Find(plain, "//a:t").text().get()), "   ");
  EXPECT_TRUE(Find(plain, "//a:rPr").attribute("u").empty());
  EXPECT_FALSE(Find(plain, "//a:uFill"));
  EXPECT_EQ(Attr(Find(plain, "//a:rPr"), "spc"), "25");
  EXPECT_EQ(Attr(Find(decorated, "//a:rPr"), "u"), "dbl");
  // The underline's fill comes and goes together with the u attribute.
  EXPECT_TRUE(Find(decorated, "//a:uFill"));
  delete w;
}

TEST_F(PptxTextTest, WebAndMailLinksShareOneRelationshipPerAddressAndKind) {
  // The list starts with a picture, as on a real slide, so the first link lands at position 1 and
  // becomes rId3.
  CPptxRelList rels{{kPptxRelImage, L"1image"}};
  std::vector<std::string> ids;
  // The first web link adds an entry and the second reuses it. The mail link has the same text but
  // another kind, so it gets rId4. The fourth goes back to rId3, which shows that the whole list
  // is searched and not just its last entry. Kind 3 adds nothing.
  const std::pair<int, std::wstring> links[] = {{1, L"www.example.org"}, {1, L"www.example.org"}, {2, L"www.example.org"},
                                                {1, L"www.example.org"}, {3, L"4"}};
  for (const auto& [kind, address] : links) {
    CTextWord* w = Word(L"link");
    w->m_iLinkType = kind;
    w->m_strLink = address;
    pugi::xml_document doc;
    RunOf(*w, rels, doc);
    ids.push_back(Attr(Find(doc, "//a:hlinkClick"), "r:id"));
    delete w;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"rId3", "rId3", "rId4", "rId3", ""}));  // words never jump to slides
  ASSERT_EQ(rels.size(), 3u);
  EXPECT_EQ(rels[1], (std::pair<uint64_t, std::wstring>{kPptxRelWeb, L"www.example.org"}));
  EXPECT_EQ(rels[2], (std::pair<uint64_t, std::wstring>{kPptxRelMail, L"www.example.org"}));
}

TEST_F(PptxTextTest, HostileFontNamesAndTextStayWellFormed) {
  CPptxRelList rels;
  // The null character is appended on its own because a wide literal would end at it. None of
  // these control characters, nor FFFE, may occur in XML 1.0 even in escaped form, so they have to
  // be dropped.
  CTextWord* w = Word(std::wstring(L"ok\x01\x0B") + L'\0' + L"tail\xFFFE");
  w->m_fontNames.m_strName = L"Evil\" onload=\"x&<";
  bool cjk = false;
  const std::wstring xml = m_writer.WriteRun(*w, rels, true, cjk);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(xml, doc)) << docxtest::Narrow(xml);
  // The name ends up inside a quoted attribute. Left unescaped, its quote would close typeface and
  // the rest would turn into an attribute of its own.
  EXPECT_EQ(Attr(Find(doc, "//a:latin"), "typeface"), "Evil\" onload=\"x&<");
  EXPECT_EQ(std::string(Find(doc, "//a:t").text().get()), "oktail\t");  // a jump follows: a tab ends the text
  delete w;
}

// Offsets are measured from the frame's left edge at 100. A first line at 110 gives an indent of
// 10 x 12700 = 127000. With lines at 100 and 118 the margin follows the second line, 18 x 12700 =
// 228600, and the negative indent takes the first line back to the edge. Half a point counts as no
// offset.
TEST_F(PptxTextTest, ParagraphOffsetsFollowTheLinesInTheFrame) {
  const nsPDFData::CLayout frame = Rect(100, 90, 300, 200);
  CPptxRelList rels;
  struct Case {
    std::vector<float> lineX;
    const char* marL;
    const char* indent;  // always written: LibreOffice carries an unset indent over from the paragraph before
    const char* hanging;
  } cases[] = {
      {{110}, "0", "127000", ""},
      {{100, 118}, "228600", "-228600", "0"},
      {{100.5f}, "0", "0", ""},
      {{100.5f, 100.5f}, "0", "0", "0"},
      {{90, 90}, "0", "0", "0"},  // a line left of the frame gives no negative margin
  };
  for (const Case& c : cases) {
    CTextLine* paragraph = Group({});
    // Each line holds one word at the line's own x, so line and word agree on where the text
    // starts.
    for (float x : c.lineX) paragraph->m_lstChildren.push_back(PlacedLine(x, 100, {PlacedWord(L"w", x, 10, 0)}));
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(m_writer.WriteParagraph(true, frame, *paragraph, rels), doc));
    const pugi::xml_node ppr = Find(doc, "//a:pPr");
    EXPECT_EQ(Attr(ppr, "marL"), c.marL) << c.lineX.size() << " " << c.lineX[0];
    EXPECT_EQ(Attr(ppr, "indent"), c.indent) << c.lineX[0];
    EXPECT_EQ(Attr(ppr, "hangingPunct"), c.hanging);
    delete paragraph;
  }
}

TEST_F(PptxTextTest, LinesThatEndEarlyGetAnExplicitBreak) {
  const nsPDFData::CLayout frame = Rect(100, 90, 300, 200);
  CPptxRelList rels;
  // The first line ends 50 points short of the frame's right edge; the next line's first word is
  // 30 points wide (5 characters at 12 points) and would have fitted, 60 points would not.
  for (const auto& [next, breaks] : {std::pair<std::wstring, size_t>{L"abcde", 1}, {L"abcdefghij", 0}}) {
    // Both candidates are placed with a box 60 points wide, so the break must depend on the
    // measured text and not on the layout. Where the word would have fitted, a client would pull
    // it up into the first line unless a break stands there.
    CTextLine* paragraph = Group({PlacedLine(100, 250, {PlacedWord(L"first", 100, 250, 0)}),
                                  PlacedLine(100, 250, {PlacedWord(next, 100, 60, 1), PlacedWord(L"more", 170, 24, 0)})});
    const std::wstring xml = m_writer.WriteParagraph(true, frame, *paragraph, rels);
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(xml, doc));
    EXPECT_EQ(doc.select_nodes("//a:br").size(), breaks) << docxtest::Narrow(next);
    delete paragraph;
  }
  // The leading word is measured up to its first blank, across runs joined without one, and a
  // leading CJK character is a word of its own.
  CTextLine* joined = PlacedLine(0, 100, {PlacedWord(L"ab", 0, 12, 0), PlacedWord(L"cd", 12, 12, 1), PlacedWord(L"ef", 30, 12, 0)});
  // The two runs have no blank between them and count as one word, 12 + 12 = 24. The blank after
  // the second run ends it, so the third adds nothing.
  EXPECT_FLOAT_EQ(CPptxWriter::MeasureFirstWord(*joined, brisktest::FakeGetWidthOfString), 24.0f);
  CTextLine* cjk = PlacedLine(0, 100, {PlacedWord(L"\u4E2D\u6587x", 0, 36, 0)});
  // Only the first character counts, 0.5 x 12 = 6, since a line may break after any CJK character.
  EXPECT_FLOAT_EQ(CPptxWriter::MeasureFirstWord(*cjk, brisktest::FakeGetWidthOfString), 6.0f);
  CTextLine* latinThenCjk = PlacedLine(0, 100, {PlacedWord(L"ab\u4E2D", 0, 36, 0)});
  // The Latin letters before the CJK character form the first word: 2 x 6 = 12.
  EXPECT_FLOAT_EQ(CPptxWriter::MeasureFirstWord(*latinThenCjk, brisktest::FakeGetWidthOfString), 12.0f);
  CTextLine* empty = PlacedLine(0, 100, {});
  EXPECT_FLOAT_EQ(CPptxWriter::MeasureFirstWord(*empty, brisktest::FakeGetWidthOfString), 0.0f);
  CTextWord* spaced = PlacedWord(L"abcd", 0, 24, 1);
  spaced->m_iCharScale = 50;
  spaced->m_fCharSpacing = 1;
  CTextLine* scaled = PlacedLine(0, 100, {spaced});
  // The scale of 50 percent halves the glyphs, 4 x 6 = 24 to 12, but not the spacing, which adds
  // one full point for each of the four characters.
  EXPECT_FLOAT_EQ(CPptxWriter::MeasureFirstWord(*scaled, brisktest::FakeGetWidthOfString), 12.0f + 4.0f);
  for (CTextLine* l : {joined, cjk, latinThenCjk, empty, scaled}) delete l;
}

TEST_F(PptxTextTest, PositionJumpsBecomeTabsAtTheNextWordsDistance) {
  const nsPDFData::CLayout frame = Rect(100, 90, 300, 200);
  CPptxRelList rels;
  // A blank count of -1 marks the jump. The stop lies at the next word's distance from the frame:
  // 250 - 100 = 150 points, and 150 x 12700 = 1905000.
  CTextLine* paragraph = Group({PlacedLine(100, 300, {PlacedWord(L"Name", 100, 24, -1), PlacedWord(L"Value", 250, 30, 0)}),
                                PlacedLine(100, 300, {PlacedWord(L"Age", 100, 18, -1), PlacedWord(L"42", 250, 12, -1)})});
  const std::wstring xml = m_writer.WriteParagraph(true, frame, *paragraph, rels);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(xml, doc));
  const auto tabs = doc.select_nodes("//a:tabLst/a:tab");
  // Each jump brings its own stop, also when both lines jump to the same place.
  ASSERT_EQ(tabs.size(), 2u);
  for (const auto& t : tabs) {
    EXPECT_EQ(Attr(t.node(), "pos"), "1905000");
    EXPECT_EQ(Attr(t.node(), "algn"), "l");
  }
  std::vector<std::string> texts;
  for (const auto& t : doc.select_nodes("//a:t")) texts.push_back(t.node().text().get());
  // The last word of a line is never followed by a tab, even with a jump recorded.
  EXPECT_EQ(texts, (std::vector<std::string>{"Name\t", "Value", "Age\t", "42"}));
  delete paragraph;
}

TEST_F(PptxTextTest, AnIndentedLineWithTabsStartsWithATabInsteadOfAnIndent) {
  // LibreOffice drops the tab stops of a paragraph that sets an indent: the first line's offset
  // becomes a leading tab to a stop at it, and the stops stay measured from the frame.
  const nsPDFData::CLayout frame = Rect(100, 90, 300, 200);
  CPptxRelList rels;
  // The line starts 30 points inside the frame, so the first stop is 30 x 12700 = 381000. The
  // second stays at 150 points from the frame, 1905000, and not at 120 from the start of the line.
  CTextLine* paragraph = Group({PlacedLine(130, 300, {PlacedWord(L"Iowa", 130, 24, -1), PlacedWord(L"1.27", 250, 30, 0)})});
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteParagraph(true, frame, *paragraph, rels), doc));
  const pugi::xml_node ppr = Find(doc, "//a:pPr");
  EXPECT_EQ(Attr(ppr, "marL"), "0");
  // Here the attribute has to be absent altogether; elsewhere it is written even when it is 0.
  EXPECT_EQ(Attr(ppr, "indent"), "");
  EXPECT_EQ(Values(doc, "//a:tabLst/a:tab", "pos"), (std::vector<std::string>{"381000", "1905000"}));
  std::vector<std::string> texts;
  for (const auto& t : doc.select_nodes("//a:t")) texts.push_back(t.node().text().get());
  // The leading tab goes into the first word's run, in front of its text, so no extra run is made
  // for it.
  EXPECT_EQ(texts, (std::vector<std::string>{"\tIowa\t", "1.27"}));
  delete paragraph;
}

TEST_F(PptxTextTest, LineSpacingAndSpaceBefore) {
  const nsPDFData::CLayout frame = Rect(0, 0, 300, 200);
  CPptxRelList rels;
  // Rules 1 and 3 are relative, with 12 standing for single spacing: 18 / 12 gives 150 percent,
  // written as 150000. Rules 0 and 2 are exact heights in hundredths of a point, so 14.5 becomes
  // 1450.
  const std::tuple<int, float, const char*, const char*> cases[] = {
      {1, 12, "a:spcPct", "100000"}, {3, 18, "a:spcPct", "150000"}, {2, 14.5f, "a:spcPts", "1450"}, {0, 9, "a:spcPts", "900"}};
  for (const auto& [rule, spacing, element, value] : cases) {
    CTextLine* paragraph = Group({PlacedLine(0, 100, {PlacedWord(L"w", 0, 10, 0)})});
    paragraph->m_nLineSpacingRule = rule;
    paragraph->m_fLineSpacing = spacing;
    pugi::xml_document doc;
    ASSERT_TRUE(ParseFragment(m_writer.WriteParagraph(true, frame, *paragraph, rels), doc));
    EXPECT_EQ(Attr(Find(doc, (std::string("//a:lnSpc/") + element).c_str()), "val"), value) << rule;
    delete paragraph;
  }

  // A box drops the spacers before its first paragraph, which has no space before; the next has.
  CTextLine* block = Block(Rect(0, 0, 300, 200), {Spacer(10), Spacer(4), Group({PlacedLine(0, 100, {PlacedWord(L"one", 0, 18, 0)})}, 0, 8),
                                                  Spacer(6), Group({PlacedLine(0, 100, {PlacedWord(L"two", 0, 18, 0)})}, 0, 8),
                                                  Group({PlacedLine(0, 100, {PlacedWord(L"three", 0, 30, 0)})}, 0, 0.9f)});
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteParagraphs(*block, rels, false), doc));
  const auto paragraphs = doc.select_nodes("/p:spTree/a:p");
  // Six children go in, and the two spacers at the top are dropped. What remains is the first
  // text, the spacer of 6 points and the two other texts.
  ASSERT_EQ(paragraphs.size(), 4u);
  EXPECT_FALSE(paragraphs[0].node().select_node(".//a:spcBef"));
  // A spacer becomes an empty paragraph whose exact line height is the gap, 6 points or 600. With
  // no run in it, only a:endParaRPr can carry text properties.
  EXPECT_EQ(std::string(paragraphs[1].node().select_node(".//a:lnSpc/a:spcPts").node().attribute("val").value()), "600");
  EXPECT_TRUE(paragraphs[1].node().child("a:endParaRPr"));
  EXPECT_EQ(std::string(paragraphs[2].node().select_node(".//a:spcBef/a:spcPts").node().attribute("val").value()), "800");
  EXPECT_FALSE(paragraphs[3].node().select_node(".//a:spcBef"));  // 0.9 points is below the threshold
  // In a cell every paragraph is written and none counts as the first.
  pugi::xml_document cellDoc;
  ASSERT_TRUE(ParseFragment(m_writer.WriteParagraphs(*block, rels, true), cellDoc));
  EXPECT_EQ(cellDoc.select_nodes("/p:spTree/a:p").size(), 6u);
  // The first text now gets its 8 points as well, since it no longer counts as the first, and the
  // second keeps its own. The third stays without, because 0.9 is too small here too.
  EXPECT_EQ(cellDoc.select_nodes("//a:spcBef").size(), 2u);
  delete block;
}

TEST_F(PptxTextTest, CellParagraphsUseTheSlidesRelationships) {
  CPptxRelList rels{{kPptxRelImage, L"1image"}};
  nsPDFData::CLogicUnitCell empty;
  // A cell must hold at least one paragraph, even when it has no content. The single blank is set
  // at 1 point, the smallest size, so that it does not force the row to grow.
  const std::wstring fixed = m_writer.WriteCellParagraphs(empty, rels);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(fixed, doc));
  EXPECT_EQ(Attr(Find(doc, "//a:rPr"), "sz"), "100");
  EXPECT_EQ(Attr(Find(doc, "//a:latin"), "typeface"), "Times New Roman");
  EXPECT_EQ(std::string(Find(doc, "//a:t").text().get()), " ");

  nsPDFData::CLogicUnitCell* cell = docxtest::Cell(1, 1, 1, 1, L"site");
  // The cell's content holds a paragraph, which holds a line, which holds the word. The casts rely
  // on the helper building exactly this nesting.
  auto* group = static_cast<CTextLine*>(static_cast<CTextLine*>(cell->m_pContent)->m_lstChildren.front());
  auto* word = static_cast<CTextWord*>(static_cast<CTextLine*>(group->m_lstChildren.front())->m_lstWords.front());
  word->m_iLinkType = 1;
  word->m_strLink = L"https://example.org";
  pugi::xml_document linked;
  ASSERT_TRUE(ParseFragment(m_writer.WriteCellParagraphs(*cell, rels), linked));
  // A table is part of its slide and has no relationships of its own, so the link must join the
  // slide's list: position 1, after the picture, is rId3.
  EXPECT_EQ(Attr(Find(linked, "//a:hlinkClick"), "r:id"), "rId3");
  // Two entries also mean that the empty cell written before added none.
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels[1].second, L"https://example.org");
  delete cell;
}
