// Text pass: spans with ids, ordinals and duplicate flags, glyph indexes, style colours, line and
// space rules, fake bold, clipped glyphs of the capture pass, and the widths of glyphs that the
// stand-in for a font that is not embedded lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "reader/CaptureHarness.h"
#include "support/FontDictFixture.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "support/TrueTypeFixture.h"

namespace {

using brisktest::CaptureHarness;
using brisktest::PdfFixture;
using namespace nsPDFCapture;

struct FlatSpan {
  std::string text;
  int id, ordinal, duplicate, line, block;
  const CCapturedTextSpan* span;
};

std::vector<FlatSpan> Spans(const CCapturedTextPage& page) {
  std::vector<FlatSpan> out;
  int line = 0, block = 0;
  for (const CCapturedTextBlock& b : page.m_vecBlocks) {
    for (const CCapturedTextLine& l : b.m_vecLines) {
      for (const CCapturedTextSpan& s : l.m_vecSpans) {
        std::string t;
        for (const CCapturedTextChar& c : s.m_vecChars) t.push_back(c.m_nCode < 128 ? static_cast<char>(c.m_nCode) : '?');
        out.push_back({t, s.m_nSpanId, s.m_nNodeOrdinal, s.m_bDuplicate, line, block, &s});
      }
      ++line;
    }
    ++block;
  }
  return out;
}

std::string Joined(const std::vector<FlatSpan>& spans) {
  std::string t;
  for (const FlatSpan& s : spans) t += (t.empty() ? "" : "|") + s.text;
  return t;
}

// Ordinal of the n-th node (from 0) with the command.
int OrdinalOf(const CPageRecording& rec, ENodeCommand cmd, int n = 0) {
  for (size_t i = 0; i < rec.m_vecNodes.size(); ++i)
    if (rec.m_vecNodes[i].m_nCommand == cmd && n-- == 0) return static_cast<int>(i) + 1;
  return -1;
}

std::unique_ptr<CaptureHarness> Capture(const brisktest::TempDir& dir, const std::string& content,
                                        PdfFixture pdf = PdfFixture()) {
  return brisktest::CaptureContent(dir, content, std::move(pdf));
}

TEST(CaptureText, OneTextObjectWithASpaceGivesThreeSpans) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "BT /F1 12 Tf 72 700 Td (AB CD) Tj ET");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "AB| |CD");
  const int ordinal = OrdinalOf(h->rec, kCmdFillText);
  ASSERT_GT(ordinal, 0);
  EXPECT_EQ(spans[0].id, 0);
  EXPECT_EQ(spans[0].ordinal, ordinal);
  EXPECT_EQ(spans[1].id, -1);
  EXPECT_EQ(spans[1].ordinal, -1);
  EXPECT_EQ(spans[2].id, 1);
  EXPECT_EQ(spans[2].ordinal, ordinal);
  EXPECT_EQ(spans[0].line, spans[2].line);
  // Glyph indexes count the glyphs of the text object.
  const CCapturedTextSpan& cd = *spans[2].span;
  EXPECT_EQ(cd.m_vecChars[0].m_nGlyphIndex, 3);
  EXPECT_EQ(cd.m_vecChars[1].m_nGlyphIndex, 4);
  // Helvetica 12, upright: boxes from the baseline (y 92 from the top) up by the ascender.
  EXPECT_NEAR(spans[0].span->m_rcBox.x0, 72, 0.01);
  EXPECT_GT(spans[0].span->m_rcBox.y1, 92);
  EXPECT_LT(spans[0].span->m_rcBox.y0, 85);
  const CCapturedTextStyle& style = h->text.StyleOf(*spans[0].span);
  EXPECT_EQ(style.m_strFontName, "Helvetica");
  EXPECT_FLOAT_EQ(style.m_fSize, 12);
  EXPECT_FLOAT_EQ(spans[0].span->m_textMatrix[3], -12);  // y runs down the page
}

TEST(CaptureText, TwoTextObjectsWithoutASpaceGiveTwoSpans) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "BT /F1 12 Tf 72 700 Td (AB) Tj ET BT /F1 12 Tf 85.344 700 Td (CD) Tj ET");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "AB|CD");
  EXPECT_EQ(spans[0].id, 0);
  EXPECT_EQ(spans[1].id, 1);
  EXPECT_EQ(spans[0].line, spans[1].line);
  EXPECT_EQ(spans[1].span->m_vecChars[0].m_nGlyphIndex, 0);
  EXPECT_NE(spans[0].ordinal, spans[1].ordinal);
}

TEST(CaptureText, GapsAndBaselineShiftsFollowTheLineRules) {
  // Helvetica 10: "A" advances 6.67. The second word starts at a gap of g points.
  struct Case {
    float gap;
    float rise;
    const char* spans;
    bool sameLine;
  } cases[] = {
      {1.0f, 0, "AB", true},        // 0.1 x size: same span
      {1.4f, 0, "AB", true},        // 0.14 x size: still kerning
      {1.495f, 0, "A| |B", true},   // a blank of 0.15 x size, its position rounded by the producer
      {1.8f, 0, "A| |B", true},     // 0.18 x size: the narrowest space of justified text
      {3.0f, 0, "A| |B", true},     // 0.3 x size: a space is inserted
      {9.0f, 0, "A|B", true},       // 0.9 x size: a new span, no space
      {-3.0f, 0, "A|B", true},      // going back: a new span
      {0, 0.5f, "AB", true},        // 0.05 x size off the baseline: same line
      {0, 2.0f, "A|B", false},      // 0.2 x size off the baseline: a new line
  };
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    char content[200];
    std::snprintf(content, sizeof content, "BT /F1 10 Tf 100 700 Td (A) Tj %.3f %.3f Td (B) Tj ET", 6.67 + c.gap, c.rise);
    auto h = Capture(dir, content);
    const auto spans = Spans(h->text);
    EXPECT_EQ(Joined(spans), c.spans) << content;
    EXPECT_EQ(spans.front().line == spans.back().line, c.sameLine) << content;
  }
}

// A justified line that draws no blanks: its blanks are its gaps well above the gaps between its
// letters, from a tenth of an em on, also where the producer's rounding made that a little less.
TEST(CaptureText, NarrowBlanksOfALineAreItsWiderGaps) {
  const struct {
    const char *kern, *kern2;  // the blanks, in thousandths of an em
    const char* spans;
  } cases[] = {
      {"-90", "-90", "AAABBBCCC"},              // below a tenth of an em: kerning
      {"-99.5", "-99.5", "AAA| |BBB| |CCC"},    // a tenth of an em, rounded down
      {"-130", "-130", "AAA| |BBB| |CCC"},      // the tight blank of a justified TeX line
      {"-146", "-148.5", "AAA| |BBB| |CCC"},    // blanks of 0.147 em, one measured as a word space
      {"-120", "-148.5", "AAABBB| |CCC"},       // a narrower gap beside a word space: a kern
  };
  brisktest::TempDir dir;
  for (const auto& c : cases) {
    const std::string content =
        std::string("BT /F1 10 Tf 100 700 Td [(AAA) ") + c.kern + " (BBB) " + c.kern2 + " (CCC)] TJ ET";
    auto h = Capture(dir, content);
    EXPECT_EQ(Joined(Spans(h->text)), c.spans) << content;
  }
}

TEST(CaptureText, LinesFarApartStartANewBlock) {
  brisktest::TempDir dir;
  // Size 10: the second line 14 points below the first, the third 30 below the second.
  auto h = Capture(dir, "BT /F1 10 Tf 100 700 Td (One) Tj 0 -14 Td (Two) Tj 0 -30 Td (Three) Tj ET");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "One|Two|Three");
  EXPECT_NE(spans[0].line, spans[1].line);
  EXPECT_EQ(spans[0].block, spans[1].block);
  EXPECT_NE(spans[1].block, spans[2].block);
  // A turned text starts a block of its own.
  auto turned = Capture(dir, "BT /F1 10 Tf 100 700 Td (Flat) Tj ET BT /F1 10 Tf 0 1 -1 0 140 700 Tm (Up) Tj ET");
  const auto ts = Spans(turned->text);
  ASSERT_EQ(Joined(ts), "Flat|Up");
  EXPECT_NE(ts[0].block, ts[1].block);
}

TEST(CaptureText, GlyphsOfACollapsedMatrixAreLeftOut) {
  // A space drawn with a horizontal scale of 0 at the left edge of the next baseline, then a word
  // far right on that baseline: the collapsed glyph shows nothing and must not carry the word into
  // the line above.
  brisktest::TempDir dir;
  auto h = Capture(dir,
                   "BT /F1 10 Tf 100 700 Td (A) Tj ET "
                   "BT /F1 10 Tf 0 Tz 1 0 0 1 0 680 Tm (x) Tj 100 Tz 1 0 0 1 300 680 Tm (B) Tj ET");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "A|B");
  EXPECT_NE(spans[0].line, spans[1].line);
  // Glyph indexes still count the collapsed glyph, as the capture device does.
  EXPECT_EQ(spans[1].span->m_vecChars[0].m_nGlyphIndex, 1);
}

TEST(CaptureText, NoBreakSpaceSplitsAndOneDotLeaderBecomesAFullStop) {
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    // F7: Helvetica whose codes 1, 2 and 3 name a no-break space, a one-dot leader and the fi ligature.
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
    pdf_obj* f = pdf_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), "Helvetica");
    pdf_obj* enc = pdf_dict_put_dict(ctx, f, PDF_NAME(Encoding), 2);
    pdf_dict_put(ctx, enc, PDF_NAME(BaseEncoding), PDF_NAME(WinAnsiEncoding));
    pdf_obj* diff = pdf_dict_put_array(ctx, enc, PDF_NAME(Differences), 4);
    pdf_array_push_int(ctx, diff, 1);
    pdf_array_push_name(ctx, diff, "nbspace");
    pdf_array_push_name(ctx, diff, "onedotenleader");
    pdf_array_push_name(ctx, diff, "fi");
    pdf_obj* ref = pdf_add_object(ctx, doc, f);
    pdf_dict_puts(ctx, fonts, "F7", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, f);
  });
  auto h = Capture(dir, "BT /F7 12 Tf 72 700 Td (ab\\001cd\\002e\\003x) Tj ET", pdf);
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "ab| |cd.efix");
  const CCapturedTextSpan& last = *spans[2].span;
  // f and i of the ligature keep the ligature's glyph index (7); x is glyph 8.
  ASSERT_EQ(last.m_vecChars.size(), 7u);
  EXPECT_EQ(last.m_vecChars[2].m_nGlyphIndex, 5);
  EXPECT_EQ(last.m_vecChars[4].m_nGlyphIndex, 7);
  EXPECT_EQ(last.m_vecChars[5].m_nGlyphIndex, 7);
  EXPECT_EQ(last.m_vecChars[6].m_nGlyphIndex, 8);
}

TEST(CaptureText, Type3FontWithAFlippedBoundingBoxGetsACellOnItsBaseline) {
  // T3: a Type 3 font in units of 1/83 em with the y axis turned down by its font matrix, so its
  // bounding box of 0..1000 lies 12 em below the baseline.
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
    pdf_obj* f = pdf_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type3));
    pdf_obj* bbox = pdf_dict_put_array(ctx, f, PDF_NAME(FontBBox), 4);
    for (int v : {0, 0, 1000, 1000}) pdf_array_push_int(ctx, bbox, v);
    pdf_obj* fm = pdf_dict_put_array(ctx, f, PDF_NAME(FontMatrix), 6);
    for (double v : {0.0120482, 0.0, 0.0, -0.0120482, 0.0, 0.0}) pdf_array_push_real(ctx, fm, v);
    pdf_dict_put_int(ctx, f, PDF_NAME(FirstChar), 65);
    pdf_dict_put_int(ctx, f, PDF_NAME(LastChar), 65);
    pdf_array_push_int(ctx, pdf_dict_put_array(ctx, f, PDF_NAME(Widths), 1), 84);
    pdf_obj* enc = pdf_dict_put_dict(ctx, f, PDF_NAME(Encoding), 2);
    pdf_obj* diff = pdf_dict_put_array(ctx, enc, PDF_NAME(Differences), 2);
    pdf_array_push_int(ctx, diff, 65);
    pdf_array_push_name(ctx, diff, "A");
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("84 0 d0 5 -70 70 70 re f"), 24);
    pdf_obj* proc = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_drop_buffer(ctx, buf);
    pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, f, PDF_NAME(CharProcs), 1), PDF_NAME(A), proc);
    pdf_dict_put_dict(ctx, f, PDF_NAME(Resources), 1);
    pdf_obj* ref = pdf_add_object(ctx, doc, f);
    pdf_dict_puts(ctx, fonts, "T3", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, f);
  });
  auto h = Capture(dir, "BT /T3 10 Tf 100 700 Td (A) Tj ET", pdf);
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "A");
  // Baseline at y 92 from the top: a cell of one em (0.8 above, 0.2 below), not 12 em below it.
  const CRectF& box = spans[0].span->m_rcBox;
  EXPECT_NEAR(box.y0, 84, 0.05);
  EXPECT_NEAR(box.y1, 94, 0.05);
}

TEST(CaptureText, FillColourIsLaidOverWhite) {
  brisktest::TempDir dir;
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* gs = pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1);
    pdf_obj* half = pdf_dict_puts_dict(ctx, gs, "GH", 1);
    pdf_dict_put_real(ctx, half, PDF_NAME(ca), 0.5);
  });
  auto h = Capture(dir, "BT /F1 12 Tf 1 0 0 rg 72 700 Td (A) Tj ET q /GH gs BT /F1 12 Tf 1 0 0 rg 72 600 Td (B) Tj ET Q",
                   pdf);
  const auto spans = Spans(h->text);
  ASSERT_EQ(spans.size(), 2u);
  const CCapturedTextStyle& opaque = h->text.StyleOf(*spans[0].span);
  const CCapturedTextStyle& half = h->text.StyleOf(*spans[1].span);
  EXPECT_NEAR(opaque.m_dColor[0], 254.0 / 255, 1e-9);
  EXPECT_NEAR(opaque.m_dColor[1], 0, 1e-9);
  EXPECT_NEAR(half.m_dColor[0], 64898.0 / 65025, 1e-9);
  EXPECT_NEAR(half.m_dColor[1], 32640.0 / 65025, 1e-9);
  EXPECT_NEAR(half.m_dColor[2], 32640.0 / 65025, 1e-9);
  EXPECT_NE(opaque.m_nId, half.m_nId);
}

TEST(CaptureText, InvisibleTextIsFlaggedDuplicate) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "BT /F1 12 Tf 72 700 Td (Seen) Tj ET BT 3 Tr /F1 12 Tf 72 600 Td (Hidden) Tj ET");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "Seen|Hidden");
  EXPECT_EQ(spans[0].duplicate, 0);
  EXPECT_EQ(spans[1].duplicate, 1);
  EXPECT_EQ(spans[1].ordinal, OrdinalOf(h->rec, kCmdIgnoreText));
}

TEST(CaptureText, FakeBoldTwinIsRegisteredWithinOneUnit) {
  struct Case {
    const char* second;
    bool fakeBold;
  } cases[] = {
      {"BT 1 Tr /F1 12 Tf 72.5 700.5 Td (Bold) Tj ET", true},
      {"BT 1 Tr /F1 12 Tf 72.9 699.1 Td (Bold) Tj ET", true},
      {"BT 1 Tr /F1 12 Tf 73.5 700 Td (Bold) Tj ET", false},
      {"BT 1 Tr /F1 12 Tf 72.5 700 Td (Bolt) Tj ET", false},
      {"BT 1 Tr /F2 12 Tf 72.5 700 Td (Bold) Tj ET", false},
      {"q 0 0 612 792 re W n BT 1 Tr /F1 12 Tf 72.5 700 Td (Bold) Tj ET Q", false},  // a clip between
  };
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    auto h = Capture(dir, std::string("BT /F1 12 Tf 72 700 Td (Bold) Tj ET ") + c.second);
    const int fill = OrdinalOf(h->rec, kCmdFillText);
    EXPECT_EQ(h->cc.IsFakeBoldNode(fill), c.fakeBold) << c.second;
    const auto spans = Spans(h->text);
    ASSERT_EQ(spans.size(), 2u) << c.second;
    EXPECT_EQ(spans[0].duplicate, 0);
    EXPECT_EQ(spans[1].duplicate, c.fakeBold ? 1 : 0) << c.second;
  }
}

TEST(CaptureText, FillAndStrokeOfOneTextOperatorIsFakeBold) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "BT 2 Tr /F1 12 Tf 72 700 Td (Bold) Tj ET");
  EXPECT_TRUE(h->cc.IsFakeBoldNode(OrdinalOf(h->rec, kCmdFillText)));
}

TEST(CaptureText, GlyphsMostlyOutsideTheClipAreRegisteredAndNeverPainted) {
  brisktest::TempDir dir;
  // "MMMM" in Helvetica 20 from x 100: each M is inked from 1.46 to 15.22 of its 23.34 advance.
  const char* text = "BT /F1 20 Tf 100 700 Td (M) Tj 23.34 0 Td (M) Tj 23.34 0 Td (M) Tj 23.34 0 Td (M) Tj ET";
  // The clip keeps 30 % of the first M's width; the others lie outside.
  const std::string narrow = "0 600 105.6 200 re W n ";
  auto h = Capture(dir, "q 0 0 1 rg 50 650 300 100 re f Q q " + narrow + text + " Q");
  const int ordinal = OrdinalOf(h->rec, kCmdFillText);
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(h->cc.IsClippedGlyph(ordinal, j)) << j;
  EXPECT_EQ(h->cc.m_vecClippedGlyphs.size(), 1u);
  // The capture pixmap holds the blue box but no glyph pixels: every pixel is pure blue.
  int blue = 0, other = 0;
  for (float y = 695; y < 722; y += 0.5f)
    for (float x = 95; x < 190; x += 0.5f) {
      unsigned char p[3];
      h->PixelAt(x, 792 - y, p);
      (p[0] == 0 && p[1] == 0 && p[2] == 255 ? blue : other)++;
    }
  EXPECT_GT(blue, 0);
  EXPECT_EQ(other, 0);

  // Half of the last M's width and 30 % of every M's height cut away: nothing registered.
  auto partly = Capture(dir, "q 0 690 178.9 20 re W n " + std::string(text) + " Q");
  EXPECT_TRUE(partly->cc.m_vecClippedGlyphs.empty());

  // In paint mode the visible portion is painted and nothing is registered.
  ASSERT_EQ(h->CapturePass(120, 1), kCaptureOk);
  EXPECT_TRUE(h->cc.m_vecClippedGlyphs.empty());
  int ink = 0;
  for (float x = 101; x < 105.5f; x += 0.5f) {
    unsigned char p[3];
    h->PixelAt(x, 792 - 705, p);
    if (p[0] < 128 && p[2] < 128) ++ink;  // glyph pixels, not the blue box
  }
  EXPECT_GT(ink, 0);
}

// A clip fitted to a line of text (an annotation's appearance clips each line so) keeps the line when it
// keeps its glyphs, judged in the font's own em whatever its units per em, also where the font's
// characters come from its glyph names (an embedded TrueType subset of 2048 units, as Arabic pages
// embed it: its line was lost); a clip that cuts the line through its middle or lies off it hides it.
TEST(CaptureText, AClipFittedToALineKeepsItInTheFontsOwnEm) {
  struct CCase {
    const char* name;
    int unitsPerEm;
    const char* clip;  // page points: x y w h; the line's glyphs are inked from 700 to 714, its cell 696 to 716
    bool hidden;
  } cases[] = {
      {"2048 units, the clip around the glyphs' ink", 2048, "0 699 612 16", false},
      {"1000 units, the clip around the glyphs' ink", 1000, "0 699 612 16", false},
      {"2048 units, the clip around the cell", 2048, "0 696 612 20", false},
      {"2048 units, the clip keeps the lower third", 2048, "0 696 612 7", true},
      {"2048 units, the clip keeps the upper third", 2048, "0 709 612 40", true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Three glyphs named by their Arabic letters, codes A to C by the font's Macintosh table, half an em
    // wide, at 20 points from x 100.
    brisktest::TrueTypeFont font;
    font.unitsPerEm(c.unitsPerEm);
    brisktest::FontDictSpec spec;
    spec.baseFont = "AAAAAH+ArabicTest";
    const char* names[] = {"uni0645.init", "uni0631", "uni062D.init"};
    for (int i = 0; i < 3; ++i) {
      const int gid = font.glyph(c.unitsPerEm / 2);
      font.mapCode(0x41 + i, gid).name(gid, names[i]);
      spec.widths[0x41 + i] = 500;
    }
    spec.program = font.build();
    PdfFixture pdf;
    pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
      brisktest::AddFontResource(ctx, doc, page, "F9", spec);
    });
    brisktest::TempDir dir;
    auto h = Capture(dir, std::string("q ") + c.clip + " re W n BT /F9 20 Tf 100 700 Td (ABC) Tj ET Q", std::move(pdf));
    ASSERT_EQ(h->rec.m_vecNamesDecodedFonts.size(), 1u) << "the letters come from the glyph names";
    const int ordinal = OrdinalOf(h->rec, kCmdFillText);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(h->cc.IsClippedGlyph(ordinal, j), c.hidden) << j;
  }
}

TEST(CaptureText, TextClipPaintsNothingInCaptureMode) {
  brisktest::TempDir dir;
  // Text as a clip (Tr 7) around a red box: the box is hidden in capture mode, shown in paint mode.
  auto h = Capture(dir, "q BT 7 Tr /F1 40 Tf 100 600 Td (HH) Tj ET 1 0 0 rg 90 590 100 60 re f Q 0 g 300 300 20 20 re f");
  EXPECT_EQ(h->InkIn(95, 792 - 640, 180, 792 - 595), 0);
  EXPECT_GT(h->InkIn(300, 792 - 320, 320, 792 - 300), 0);  // the clip stack is balanced afterwards
  // The clipped box is still recorded, flagged as reaching beyond the text's box.
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  EXPECT_NEAR(h->records.m_vecPaths[0].m_fFillR, 254, 0.01);
  EXPECT_EQ(h->records.m_vecPaths[0].m_bClipped, 1);
  EXPECT_EQ(h->records.m_vecPaths[1].m_bClipped, 0);
  ASSERT_EQ(h->CapturePass(120, 1), kCaptureOk);
  EXPECT_GT(h->InkIn(95, 792 - 640, 180, 792 - 595), 0);
}

TEST(CaptureText, OrdinalsAgreeAcrossPassesWhenContentLeavesThePage) {
  brisktest::TempDir dir;
  auto h = Capture(dir,
                   "0 g -500 -500 100 100 re f q 5000 5000 10 10 re W n 0 0 100 100 re f Q "
                   "BT /F1 12 Tf -300 700 Td (Off) Tj ET 0 g 100 100 50 50 re f "
                   "BT /F1 12 Tf 72 700 Td (On) Tj ET 1 0 0 rg 200 200 50 50 re f");
  const auto spans = Spans(h->text);
  ASSERT_EQ(Joined(spans), "Off|On");
  EXPECT_EQ(spans[1].ordinal, OrdinalOf(h->rec, kCmdFillText, 1));
  // The two on-page fills keep the ordinals of their nodes in the list.
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  EXPECT_EQ(h->records.m_vecPaths[0].m_nNodeOrdinal, OrdinalOf(h->rec, kCmdFillPath, 2));
  EXPECT_EQ(h->records.m_vecPaths[1].m_nNodeOrdinal, OrdinalOf(h->rec, kCmdFillPath, 3));
  EXPECT_LT(spans[1].ordinal, h->records.m_vecPaths[1].m_nNodeOrdinal);
  EXPECT_GT(spans[1].ordinal, h->records.m_vecPaths[0].m_nNodeOrdinal);
  EXPECT_EQ(h->captureStats.m_nMismatches, 0);
  EXPECT_EQ(h->textStats.m_nMismatches, 0);
}

// Hebrew in a font that is not embedded, drawn in visual order in one TJ with the blanks between
// words as kerning numbers (0.3 em). The stand-in has no Hebrew glyph and draws every letter as its
// glyph 0; each letter keeps the width the PDF gives its code, so every blank is found, also after a
// narrow letter (vav, yod), where the widest width of the font (or the stand-in's own advance)
// would cover it. Varied: simple font with glyph names only, with a ToUnicode map, with a standard
// font's name; composite font; composite font where a second, wide vav shares the vav's value.
struct CStandInCase {
  const char* name;
  bool composite;
  bool toUnicode;
  const char* baseFont;
  bool wideVav;  // the vav inside words is a second code of width 700 with the same value
};

constexpr int kWideVav = 99;  // its CID

// Code (simple font) or CID (composite font) of Hebrew letter i (U+05D0 + i); its width.
int HebrewCode(int i, bool composite) { return composite ? 100 + 7 * i : 0xC0 + i; }
int HebrewWidth(int i) {
  switch (0x05D0 + i) {
    case 0x05D5: case 0x05D9: case 0x05DF: return 280;  // vav, yod, final nun
    case 0x05D6: return 320;
    case 0x05D2: case 0x05E0: return 420;
    default: return i % 3 ? 640 : 700;
  }
}
constexpr int kHebrewLetters = 27;

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));  // two bytes are enough for Hebrew
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct CStandInFont {
  std::string toUnicode;  // the CMap, empty for none
  std::vector<int> codes, widths;
};

// Adds the font as /F7 (or `res`) of the page. Runs inside the fixture's MuPDF error handling.
void AddStandInFont(fz_context* ctx, pdf_document* doc, pdf_obj* page, const CStandInCase& c, const CStandInFont& f,
                    const char* res = "F7") {
  pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
  pdf_obj* font = pdf_dict_puts_dict(ctx, fonts, res, 8);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), c.baseFont);
  pdf_obj* descriptor = pdf_new_dict(ctx, doc, 8);
  pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
  pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), c.baseFont);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), 32);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), 800);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), -200);
  if (!f.toUnicode.empty()) {
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(f.toUnicode.data()),
                                                    f.toUnicode.size());
    pdf_obj* cmap = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_drop_buffer(ctx, buf);
    pdf_dict_put_drop(ctx, font, PDF_NAME(ToUnicode), cmap);
  }
  if (!c.composite) {
    pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(TrueType));
    pdf_dict_put_drop(ctx, font, PDF_NAME(FontDescriptor), descriptor);
    pdf_dict_put_int(ctx, font, PDF_NAME(FirstChar), f.codes.front());
    pdf_dict_put_int(ctx, font, PDF_NAME(LastChar), f.codes.back());
    pdf_obj* widths = pdf_dict_put_array(ctx, font, PDF_NAME(Widths), kHebrewLetters);
    for (int w : f.widths) pdf_array_push_int(ctx, widths, w);
    pdf_obj* diff = pdf_dict_put_array(ctx, pdf_dict_put_dict(ctx, font, PDF_NAME(Encoding), 1), PDF_NAME(Differences),
                                       kHebrewLetters + 1);
    pdf_array_push_int(ctx, diff, f.codes.front());
    char name[16];
    for (int i = 0; i < kHebrewLetters; ++i) {
      std::snprintf(name, sizeof name, "afii%d", 57664 + i);
      pdf_array_push_name(ctx, diff, name);
    }
    return;
  }
  pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type0));
  pdf_dict_put_name(ctx, font, PDF_NAME(Encoding), "Identity-H");
  pdf_obj* cid = pdf_array_push_dict(ctx, pdf_dict_put_array(ctx, font, PDF_NAME(DescendantFonts), 1), 8);
  pdf_dict_put(ctx, cid, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put(ctx, cid, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
  pdf_dict_put_name(ctx, cid, PDF_NAME(BaseFont), c.baseFont);
  pdf_obj* info = pdf_dict_put_dict(ctx, cid, PDF_NAME(CIDSystemInfo), 3);
  pdf_dict_put_text_string(ctx, info, PDF_NAME(Registry), "Adobe");
  pdf_dict_put_text_string(ctx, info, PDF_NAME(Ordering), "Identity");
  pdf_dict_put_int(ctx, info, PDF_NAME(Supplement), 0);
  pdf_dict_put_drop(ctx, cid, PDF_NAME(FontDescriptor), descriptor);
  pdf_dict_put_int(ctx, cid, PDF_NAME(DW), 1000);
  pdf_obj* w = pdf_dict_put_array(ctx, cid, PDF_NAME(W), 2 * f.codes.size());
  for (size_t i = 0; i < f.codes.size(); ++i) {
    pdf_array_push_int(ctx, w, f.codes[i]);
    pdf_array_push_int(ctx, pdf_array_push_array(ctx, w, 1), f.widths[i]);
  }
}

TEST(CaptureText, GlyphsAStandInLacksKeepTheirWidthsAndTheBlanksBetweenWords) {
  const CStandInCase cases[] = {{"simple, glyph names", false, false, "FrankRuehl", false},
                                {"simple, ToUnicode", false, true, "FrankRuehl", false},
                                {"simple, standard name", false, false, "Helvetica", false},
                                {"composite", true, true, "FrankRuehl", false},
                                {"composite, wide vav", true, true, "FrankRuehl", true}};
  // Logical words; drawn from the last word to the first, each letter by letter from its end.
  const std::u32string words[] = {U"שלום", U"עולם", U"טוב", U"ויפה", U"כי", U"זה", U"מה", U"יש", U"לו"};
  brisktest::TempDir dir;
  for (const CStandInCase& c : cases) {
    SCOPED_TRACE(c.name);
    CStandInFont f;
    std::string cmap;
    for (int i = 0; i < kHebrewLetters; ++i) {
      f.codes.push_back(HebrewCode(i, c.composite));
      f.widths.push_back(HebrewWidth(i));
      char entry[32];
      std::snprintf(entry, sizeof entry, c.composite ? "<%04X> <%04X>\n" : "<%02X> <%04X>\n", f.codes.back(),
                    0x05D0 + i);
      cmap += entry;
    }
    if (c.wideVav) {
      f.codes.insert(f.codes.begin(), kWideVav);
      f.widths.insert(f.widths.begin(), 700);
      cmap += "<0063> <05D5>\n";
    }
    if (c.toUnicode)
      f.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /H def /CMapType 2 def\n"
                    "1 begincodespacerange <" + std::string(c.composite ? "0000> <FFFF" : "00> <FF") +
                    "> endcodespacerange\n" + std::to_string(f.codes.size()) + " beginbfchar\n" + cmap +
                    "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    std::string tj = "[", visual;
    for (size_t k = std::size(words); k-- > 0;) {
      tj += k + 1 < std::size(words) ? " -300 <" : "<";
      for (size_t i = words[k].size(); i-- > 0;) {
        const int letter = static_cast<int>(words[k][i]) - 0x05D0;
        const int code = c.wideVav && words[k][i] == U'ו' && i > 0 ? kWideVav : HebrewCode(letter, c.composite);
        char hex[8];
        std::snprintf(hex, sizeof hex, c.composite ? "%04X" : "%02X", code);
        tj += hex;
      }
      tj += ">";
    }
    std::u32string expected;
    for (size_t k = std::size(words); k-- > 0;)
      expected += std::u32string(words[k].rbegin(), words[k].rend()) + (k ? U" " : U"");
    PdfFixture pdf;
    pdf.onPage(
        [&c, &f](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) { AddStandInFont(ctx, doc, page, c, f); });
    auto h = Capture(dir, "BT /F7 14 Tf 1 0 0 1 60 700 Tm " + tj + "] TJ ET", pdf);
    EXPECT_EQ(Utf8(h->text.AllText()), Utf8(expected));
    EXPECT_EQ(h->text.m_vecBlocks.size(), 1u);
  }
}

// A Persian font whose text map gives the forms its Persian yeh and kaf share with Arabic letters the
// Arabic codes (initial and medial yeh and kaf, alef maksura for the final yeh), as xdvipdfmx writes
// it: where the font's text on the page shows Persian yeh (U+06CC, or its dotless end forms) and
// never the dotted end forms of Arabic yeh, those forms read as the Persian letters. Varied: the
// Persian yeh there or not, as a presentation form or a plain letter, a dotted Arabic yeh beside it,
// and the Persian yeh drawn only by another font of the page.
TEST(CaptureText, FormsAPersianFontSharesWithArabicReadAsPersian) {
  // Words in page order, each a run of codes; the first font draws the line, `other` a second line.
  const struct {
    const char* name;
    std::u32string line, other, expected;
  } cases[] = {
      {"Persian yeh at a word's end", U"\uFE91\uFEF4\uFEB6 \uFEDB\uFE98\uFE8E\uFE8F \uFEE3\uFEF0 \uFE91\uFECC\uFEAA\uFBFC", U"",
       U"\uFE91\uFBFF\uFEB6 \uFB90\uFE98\uFE8E\uFE8F \uFEE3\uFBFD \uFE91\uFECC\uFEAA\uFBFC"},
      {"Persian yeh as a plain letter", U"\uFE91\uFEF4\uFEB6 \u0628\u0639\u062F\u06CC", U"",
       U"\uFE91\uFBFF\uFEB6 \u0628\u0639\u062F\u06CC"},
      {"no Persian yeh: Arabic", U"\uFE91\uFEF4\uFEB6 \uFEDB\uFE98\uFE8E\uFE8F \uFEE3\uFEF0", U"",
       U"\uFE91\uFEF4\uFEB6 \uFEDB\uFE98\uFE8E\uFE8F \uFEE3\uFEF0"},
      {"a dotted Arabic yeh beside it", U"\uFE91\uFEF4\uFEB6 \uFE91\uFECC\uFEAA\uFBFC \uFED3\uFEF2", U"",
       U"\uFE91\uFEF4\uFEB6 \uFE91\uFECC\uFEAA\uFBFC \uFED3\uFEF2"},
      {"Persian yeh in another font only", U"\uFE91\uFEF4\uFEB6", U"\uFE91\uFECC\uFEAA\uFBFC",
       U"\uFE91\uFEF4\uFEB6\uFE91\uFECC\uFEAA\uFBFC"},
  };
  brisktest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One CID per distinct code of both lines, each mapped to its code, 500 units wide.
    std::vector<char32_t> codes;
    for (const std::u32string* t : {&c.line, &c.other})
      for (char32_t ch : *t)
        if (ch != U' ' && std::find(codes.begin(), codes.end(), ch) == codes.end()) codes.push_back(ch);
    CStandInFont f;
    std::string cmap;
    for (size_t i = 0; i < codes.size(); ++i) {
      f.codes.push_back(static_cast<int>(10 + i));
      f.widths.push_back(500);
      char entry[32];
      std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", f.codes.back(), static_cast<unsigned>(codes[i]));
      cmap += entry;
    }
    f.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /H def /CMapType 2 def\n"
                  "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + std::to_string(codes.size()) +
                  " beginbfchar\n" + cmap + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
    // Drawn in page order, from the line's last letter to its first.
    const auto tj = [&codes](const std::u32string& text) {
      std::string out = "[<";
      for (char32_t ch : std::u32string(text.rbegin(), text.rend())) {
        if (ch == U' ') {
          out += "> -400 <";
          continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(10 + (std::find(codes.begin(), codes.end(), ch) - codes.begin())));
        out += hex;
      }
      return out + ">] TJ";
    };
    const CStandInCase font{"", true, true, "Nazli", false};
    const CStandInCase second{"", true, true, "Homa", false};
    PdfFixture pdf;
    pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
      AddStandInFont(ctx, doc, page, font, f);
      AddStandInFont(ctx, doc, page, second, f, "F8");
    });
    std::string content = "BT /F7 14 Tf 1 0 0 1 60 700 Tm " + tj(c.line) + " ET";
    if (!c.other.empty()) content += " BT /F8 14 Tf 1 0 0 1 60 600 Tm " + tj(c.other) + " ET";
    auto h = Capture(dir, content, pdf);
    const std::u32string text = h->text.AllText();
    const size_t split = c.line.size();  // the expected text is the first line's, then the second's
    std::u32string paged(c.expected.rbegin() + static_cast<std::ptrdiff_t>(c.expected.size() - split), c.expected.rend());
    paged += std::u32string(c.expected.rbegin(), c.expected.rbegin() + static_cast<std::ptrdiff_t>(c.expected.size() - split));
    EXPECT_EQ(std::vector<char32_t>(text.begin(), text.end()), std::vector<char32_t>(paged.begin(), paged.end()));
  }
}

}  // namespace
