// Text pass: a marked-content sequence with /ActualText stands for its glyphs: the sequence's
// text in place of theirs, once, whether it covers one glyph or a run, runs over text objects and
// graphics-state changes, nests, names its property list among the resources or is drawn by a form;
// other marked content leaves the glyphs' own text.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "reader/CaptureHarness.h"
#include "reader/capture/MarkedText.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

using brisktest::PdfFixture;

// The page's resources get the property list /MC0 with /ActualText (Q) and the form /Fm0, which
// draws "Fm0 text" in Helvetica at (200, 700) and leaves its sequence open.
PdfFixture WithPropertiesAndForm() {
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* props = pdf_dict_put_dict(ctx, res, PDF_NAME(Properties), 1);
    pdf_dict_put_text_string(ctx, pdf_dict_puts_dict(ctx, props, "MC0", 1), PDF_NAME(ActualText), "Q");
    static const char kForm[] = "BT /F1 12 Tf 200 700 Td /Span <</ActualText (R)>> BDC (mn) Tj ET";
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(kForm), std::strlen(kForm));
    pdf_obj* form = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_drop_buffer(ctx, buf);
    pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_make_rect(0, 0, 612, 792));
    pdf_dict_put(ctx, form, PDF_NAME(Resources), res);
    pdf_obj* xobjs = pdf_dict_get(ctx, res, PDF_NAME(XObject));
    if (!xobjs) xobjs = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
    pdf_dict_puts_drop(ctx, xobjs, "Fm0", form);
  });
  return pdf;
}

TEST(CaptureActualText, SequencesStandForTheirGlyphs) {
  struct Case {
    const char* name;
    const char* content;
    std::u32string text;
  } cases[] = {
      {"one glyph", "BT /F1 12 Tf 72 700 Td (a) Tj /Span <</ActualText (X)>> BDC (b) Tj EMC (c) Tj ET", U"aXc"},
      {"a run", "BT /F1 12 Tf 72 700 Td (a) Tj /Span <</ActualText (XYZ)>> BDC (bcd) Tj EMC (e) Tj ET", U"aXYZe"},
      {"UTF-16 text", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFF06280020>>> BDC (b) Tj EMC ET", U"\u0628 "},
      // A half of a surrogate pair alone is U+FFFD and keeps the unit after it; a whole pair is one
      // character; little-endian UTF-16 and UTF-8 after their marks.
      {"a lone high surrogate", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFFD8000041>>> BDC (b) Tj EMC ET",
       U"\uFFFDA"},
      {"a lone low surrogate", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFF0041DC00>>> BDC (b) Tj EMC ET",
       U"A\uFFFD"},
      {"a high surrogate at the end", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFF0041D83D>>> BDC (b) Tj EMC ET",
       U"A\uFFFD"},
      {"a surrogate pair", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFFD83DDE00>>> BDC (b) Tj EMC ET",
       U"\U0001F600"},
      {"an odd byte", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FEFF004100>>> BDC (b) Tj EMC ET", U"A\uFFFD"},
      {"little-endian UTF-16", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <FFFE2806>>> BDC (b) Tj EMC ET", U"\u0628"},
      {"UTF-8", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <EFBBBFD8A8>>> BDC (b) Tj EMC ET", U"\u0628"},
      {"PDFDocEncoding", "BT /F1 12 Tf 72 700 Td /Span <</ActualText <A080>>> BDC (b) Tj EMC ET", U"\u20AC\u2022"},
      {"empty text", "BT /F1 12 Tf 72 700 Td (a) Tj /Span <</ActualText ()>> BDC (b) Tj EMC (c) Tj ET", U"ac"},
      {"the outer one of two", "BT /F1 12 Tf 72 700 Td (a) Tj /Span <</ActualText (X)>> BDC (b) Tj "
                               "/Span <</ActualText (Y)>> BDC (c) Tj EMC (d) Tj EMC (e) Tj ET", U"aXe"},
      {"over a colour change and two text objects",
       "BT /F1 12 Tf 72 700 Td (a) Tj /Span <</ActualText (XY)>> BDC (b) Tj 1 0 0 rg (c) Tj ET "
       "BT /F1 12 Tf 91.35 700 Td (d) Tj EMC (e) Tj ET", U"aXYe"},
      {"other marked content", "BT /F1 12 Tf 72 700 Td /P <</MCID 0>> BDC (ab) Tj EMC /Artifact BMC (c) Tj EMC ET",
       U"abc"},
      {"a named property list", "BT /F1 12 Tf 72 700 Td (a) Tj /Span /MC0 BDC (b) Tj EMC (c) Tj ET", U"aQc"},
      // The form's sequence, left open, ends with the form: the text after it is the page's own.
      {"a form", "/Fm0 Do BT /F1 12 Tf 72 700 Td (a) Tj ET", U"Ra"},
  };
  for (const Case& c : cases) {
    brisktest::TempDir dir;
    auto h = brisktest::CaptureContent(dir, c.content, WithPropertiesAndForm());
    EXPECT_EQ(h->text.AllText(), c.text) << c.name;
  }
}

// No replacement text is thousands of characters long: a longer one leaves its glyphs their own text,
// whatever its encoding, and the sequences after it stand for theirs.
TEST(CaptureActualText, OverlongTextKeepsTheGlyphsOwnText) {
  const size_t n = nsPDFCapture::kMaxActualText + 1;
  std::string utf16 = "<FEFF";
  for (size_t i = 0; i < n; ++i) utf16 += "0058";
  utf16 += ">";
  struct Case {
    const char* name;
    std::string text;
    std::u32string expected;
  } cases[] = {
      {"PDFDocEncoding", "(" + std::string(n, 'X') + ")", U"bcY"},
      {"UTF-16", utf16, U"bcY"},
      {"at the bound", "(" + std::string(n - 1, 'X') + ")", std::u32string(n - 1, U'X') + U"Y"},
  };
  for (const Case& c : cases) {
    brisktest::TempDir dir;
    const std::string content = "BT /F1 12 Tf 72 700 Td /Span <</ActualText " + c.text +
                                ">> BDC (bc) Tj EMC /Span <</ActualText (Y)>> BDC (d) Tj EMC ET";
    auto h = brisktest::CaptureContent(dir, content.c_str());
    EXPECT_EQ(h->text.AllText(), c.expected) << c.name;
  }
}

// The box a sequence's text takes, in page coordinates (y down), or an empty optional when the text
// holds no such character.
std::optional<nsPDFCapture::CRectF> BoxOf(const nsPDFCapture::CCapturedTextPage& page, int code) {
  for (const auto& b : page.m_vecBlocks)
    for (const auto& l : b.m_vecLines)
      for (const auto& s : l.m_vecSpans)
        for (const auto& c : s.m_vecChars)
          if (c.m_nCode == code) return c.m_rcBox;
  return std::nullopt;
}

// A sequence's text takes the box around its glyphs on the line of its first glyph that are no blank:
// a blank glyph that stands for a joiner or a variation selector does not reach over the gap to the
// next word, and a sequence that runs on into the next line (a hyphenated word) does not take both
// lines' height. Helvetica's "b" is 0.556 em wide: its cell at 72 ends at 78.67.
TEST(CaptureActualText, TextTakesTheBoxOfItsInkedGlyphsOnTheFirstLine) {
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {
      {"a glyph and its blank", "BT /F1 12 Tf 72 700 Td /Span <</ActualText (X)>> BDC (b    ) Tj EMC ET"},
      {"a run into the next line", "BT /F1 12 Tf 72 700 Td /Span <</ActualText (X)>> BDC (b) Tj 0 -30 Td (bbbb) Tj EMC ET"},
      {"one glyph", "BT /F1 12 Tf 72 700 Td /Span <</ActualText (X)>> BDC (b) Tj EMC ET"},
  };
  for (const Case& c : cases) {
    brisktest::TempDir dir;
    auto h = brisktest::CaptureContent(dir, c.content);
    EXPECT_EQ(h->text.AllText(), U"X") << c.name;
    const auto box = BoxOf(h->text, 'X');
    ASSERT_TRUE(box.has_value()) << c.name;
    EXPECT_NEAR(box->x0, 72, 0.1) << c.name;
    EXPECT_NEAR(box->x1, 72 + 0.556 * 12, 0.1) << c.name;
    EXPECT_LT(box->y1 - box->y0, 18) << c.name;  // one line of 12 pt type
    EXPECT_GT(box->y1, 792 - 700) << c.name;     // below the first line's baseline (y down)
    EXPECT_LT(box->y0, 792 - 700) << c.name;
  }
}

}  // namespace
