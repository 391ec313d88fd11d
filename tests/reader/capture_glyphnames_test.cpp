// Unicode values of simple fonts from their glyph names: a name gives a character by the rules of
// glyph names (the glyph list, uniXXXX, uXXXX to uXXXXXX) or by what the font says of its glyph; a
// bare number in a name (g12, C0, Q72011) is no character code, and such a glyph stays U+FFFD. The
// document-wide decision between hexadecimal and decimal short names still marks the fonts whose
// names are bare numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/CaptureHarness.h"
#include "reader/capture/GlyphNames.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

using brisktest::CaptureHarness;
using brisktest::PdfFixture;
using namespace nsPDFCapture;

TEST(GlyphNames, ShortNameRules) {
  struct Case {
    const char* name;
    bool hex;
    int value;
  } cases[] = {
      {"g12", true, 0x12},   {"g12", false, 12},     {"G1A", true, 0x1A},  {"G1A", false, -1},
      {"1A", true, 0x1A},    {"1G", true, -1},       {"31", false, 31},    {"31", true, 0x31},
      {"c065", false, 65},   {"cid65", false, -1},   {"ab12", false, 12},  {"abc12", false, -1},
      {"uni0041", false, 0x41}, {"uni00410042", false, -1}, {"uniXY41", false, -1}, {".notdef", false, -1},
      {"x9", false, -1},     {"G99", true, 0x99},    {"Gzz", true, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUnlistedGlyphName(c.name, c.hex), c.value) << c.name << " hex=" << c.hex;
}

TEST(GlyphNames, HexSamples) {
  EXPECT_TRUE(IsHexGlyphNameSample("g1A"));
  EXPECT_TRUE(IsHexGlyphNameSample("Gb2"));
  EXPECT_TRUE(IsHexGlyphNameSample("3F"));
  EXPECT_FALSE(IsHexGlyphNameSample("g12"));
  EXPECT_FALSE(IsHexGlyphNameSample("12"));
  EXPECT_FALSE(IsHexGlyphNameSample("1g"));
  EXPECT_FALSE(IsHexGlyphNameSample("9AB"));
  EXPECT_FALSE(IsHexGlyphNameSample(nullptr));
}

TEST(GlyphNames, ValueOfOneCode) {
  const char* names[] = {"g1A", "g12", "A", nullptr, "foo"};
  CCaptureContext cc;
  bool decoded = false;
  EXPECT_EQ(GlyphNameUnicode("A", 0x41, 0, names, 5, cc, &decoded), 0x41);
  EXPECT_FALSE(cc.m_bGlyphNamesDecided);  // a listed name takes no decision
  EXPECT_EQ(GlyphNameUnicode(nullptr, 0xFFFD, 0, names, 5, cc, &decoded), 0x20);
  EXPECT_EQ(GlyphNameUnicode(nullptr, 0x2022, 0, names, 5, cc, &decoded), 0x2022);
  struct Case {
    const char* name;
    int mu;         // MuPDF's value
    int fontValue;  // what the font says of the glyph
    int value;
    bool decoded;   // a bare number the short-name rules read
  } cases[] = {
      // A bare number in a name is no character code: the glyph stays U+FFFD.
      {"g12", 0xFFFD, 0, 0xFFFD, true},       {"Q72011", 0xFFFD, 0, 0xFFFD, true},
      {"H12011", 0xFFFD, 0, 0xFFFD, true},    {"C0", 0xFFFD, 0, 0xFFFD, true},
      {"g123", 0xFFFD, 0, 0xFFFD, true},      {"a81", 81, 0, 0xFFFD, true},
      // ... unless the font says what its glyph is.
      {"g123", 0xFFFD, 0x2713, 0x2713, true}, {"a81", 81, 0x25D7, 0x25D7, true},
      // Names the rules of glyph names read.
      {"uni2713", 0x2713, 0, 0x2713, true},   {"u1F600", 0x1F600, 0, 0x1F600, false},
      {"uni2713.alt", 0xFFFD, 0, 0x2713, true}, {"A.sc", 0x41, 0, 0x41, false},
      // A control code is no value; MuPDF's reading of a name that is no number stands.
      {"uni000A", 10, 0, 0xFFFD, true},       {"f_i", 0xFB01, 0, 0xFB01, false},
      {"foo", 0xFFFD, 0, 0xFFFD, false},      {".notdef", 0xFFFD, 0, 0x20, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphNameUnicode(c.name, c.mu, c.fontValue, names, 5, cc, &decoded), c.value) << c.name;
    EXPECT_EQ(decoded, c.decoded) << c.name;
  }
  EXPECT_TRUE(cc.m_bGlyphNamesDecided);
  EXPECT_TRUE(cc.m_bHexGlyphNames);
}

// F7: a Type 3 font whose codes 65.. are named by the given /Differences (and, when given, by a
// ToUnicode map), each glyph a plain box 600 units wide.
PdfFixture WithDifferences(std::vector<std::string> names, std::string toUnicode = std::string()) {
  PdfFixture pdf;
  pdf.onPage([names, toUnicode](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
    pdf_obj* f = pdf_new_dict(ctx, doc, 10);
    pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type3));
    pdf_dict_put_rect(ctx, f, PDF_NAME(FontBBox), fz_make_rect(0, 0, 600, 700));
    pdf_dict_put_matrix(ctx, f, PDF_NAME(FontMatrix), fz_scale(0.001f, 0.001f));
    pdf_dict_put_dict(ctx, f, PDF_NAME(Resources), 1);
    pdf_obj* procs = pdf_dict_put_dict(ctx, f, PDF_NAME(CharProcs), 8);
    const char* glyph = "600 0 0 0 500 700 d1 0 0 500 700 re f";
    for (const std::string& n : names) {
      fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(glyph), strlen(glyph));
      pdf_obj* ref = pdf_add_stream(ctx, doc, buf, nullptr, 0);
      pdf_dict_puts(ctx, procs, n.c_str(), ref);
      pdf_drop_obj(ctx, ref);
      fz_drop_buffer(ctx, buf);
    }
    pdf_obj* enc = pdf_dict_put_dict(ctx, f, PDF_NAME(Encoding), 2);
    pdf_obj* diff = pdf_dict_put_array(ctx, enc, PDF_NAME(Differences), 8);
    pdf_array_push_int(ctx, diff, 65);
    for (const std::string& n : names) pdf_array_push_name(ctx, diff, n.c_str());
    pdf_dict_put_int(ctx, f, PDF_NAME(FirstChar), 0);
    pdf_dict_put_int(ctx, f, PDF_NAME(LastChar), 255);
    pdf_obj* widths = pdf_dict_put_array(ctx, f, PDF_NAME(Widths), 256);
    for (int i = 0; i < 256; ++i) pdf_array_push_int(ctx, widths, 600);
    if (!toUnicode.empty()) {
      fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(toUnicode.data()),
                                                      toUnicode.size());
      pdf_obj* cmap = pdf_add_stream(ctx, doc, buf, nullptr, 0);
      fz_drop_buffer(ctx, buf);
      pdf_dict_put_drop(ctx, f, PDF_NAME(ToUnicode), cmap);
    }
    pdf_obj* ref = pdf_add_object(ctx, doc, f);
    pdf_dict_puts(ctx, fonts, "F7", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, f);
  });
  return pdf;
}

// The Unicode value MuPDF's font descriptor of F7 now gives code (no ToUnicode map).
int TableValue(CaptureHarness& h, int code) {
  pdf_document* doc = pdf_specifics(h.ctx(), h.doc());
  volatile int value = -1;
  pdf_font_desc* volatile desc = nullptr;
  fz_try(h.ctx()) {
    pdf_obj* page = pdf_lookup_page_obj(h.ctx(), doc, 0);
    pdf_obj* res = pdf_dict_get(h.ctx(), page, PDF_NAME(Resources));
    pdf_obj* font = pdf_dict_gets(h.ctx(), pdf_dict_get(h.ctx(), res, PDF_NAME(Font)), "F7");
    desc = pdf_load_font(h.ctx(), doc, res, font);
    if (desc->cid_to_ucs && static_cast<size_t>(code) < desc->cid_to_ucs_len) value = desc->cid_to_ucs[code];
  }
  fz_always(h.ctx()) pdf_drop_font(h.ctx(), desc);
  fz_catch(h.ctx()) value = -1;
  return value;
}

TEST(GlyphNames, DifferencesNamedLikeG1ADecideHexForTheDocument) {
  brisktest::TempDir dir;
  // Codes A.. D: g1A, g2B, g12, g41; code 1 has no name.
  PdfFixture pdf = WithDifferences({"g1A", "g2B", "g12", "g41"});
  pdf.page("BT /F7 12 Tf 72 700 Td (ABCD\\001D) Tj ET");
  const std::string file = (dir / "hex.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CaptureHarness h(file);
  ASSERT_TRUE(h.RunPage(0));
  EXPECT_TRUE(h.cc.m_bGlyphNamesDecided);
  EXPECT_TRUE(h.cc.m_bHexGlyphNames);
  // g12 and g41 are no codes: nothing tells what the glyphs show.
  EXPECT_EQ(TableValue(h, 'C'), 0xFFFD);
  EXPECT_EQ(TableValue(h, 'D'), 0xFFFD);
  EXPECT_EQ(TableValue(h, 1), 0x20);
  // The text pass keeps each glyph where it stands; the font is marked decoded.
  EXPECT_EQ(h.text.AllText(), U"\uFFFD\uFFFD\uFFFD\uFFFD \uFFFD");
  ASSERT_FALSE(h.text.m_vecBlocks.empty());
  const CCapturedTextSpan& first = h.text.m_vecBlocks[0].m_vecLines[0].m_vecSpans[0];
  EXPECT_TRUE(h.text.StyleOf(first).m_bNamesDecoded);
}

TEST(GlyphNames, WithoutHexSamplesNamesAreDecimal) {
  brisktest::TempDir dir;
  PdfFixture pdf = WithDifferences({"g12", "g41", "g65"});
  pdf.page("BT /F7 12 Tf 72 700 Td (BC) Tj ET");
  const std::string file = (dir / "dec.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CaptureHarness h(file);
  ASSERT_TRUE(h.RunPage(0));
  EXPECT_TRUE(h.cc.m_bGlyphNamesDecided);
  EXPECT_FALSE(h.cc.m_bHexGlyphNames);
  EXPECT_EQ(TableValue(h, 'A'), 0xFFFD);
  EXPECT_EQ(h.text.AllText(), U"\uFFFD\uFFFD");
}

std::string CMap(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
         "1 begincodespacerange <00> <FF> endcodespacerange\n" + body +
         "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// A ToUnicode map says what the font's codes stand for: a code it leaves out takes the letter its
// glyph name gives (uniXXXX), never the value a short numeric name would give (g33 is no "3"), and
// else stays U+FFFD where it stands; a code the map maps to nothing stands for no text.
TEST(GlyphNames, CodesAToUnicodeMapLeavesOutTakeNoShortNameValue) {
  brisktest::TempDir dir;
  // A: g1A, mapped to U+06C1; B: g33, left out; C: uni0647, left out; D: g4B, mapped to nothing.
  PdfFixture pdf = WithDifferences({"g1A", "g33", "uni0647", "g4B"}, CMap("2 beginbfchar <41> <06C1> <44> <> endbfchar"));
  pdf.page("BT /F7 12 Tf 72 700 Td (ABCD) Tj ET");
  const std::string file = (dir / "tounicode.pdf").string();
  ASSERT_TRUE(pdf.save(file));
  CaptureHarness h(file);
  ASSERT_TRUE(h.RunPage(0));
  EXPECT_EQ(TableValue(h, 'B'), 0xFFFD);
  EXPECT_EQ(TableValue(h, 'C'), 0x0647);
  EXPECT_EQ(TableValue(h, 'D'), kNoTextCode);
  EXPECT_EQ(h.text.AllText(), U"\u06C1\uFFFD\u0647");
}

// The codes a ToUnicode map maps to nothing, from single codes and ranges, among entries that map
// to something.
TEST(GlyphNames, EmptyDestinationsOfAToUnicodeMap) {
  struct Case {
    const char* body;
    std::vector<std::pair<unsigned, unsigned>> empty;
  } cases[] = {
      {"3 beginbfchar <41> <0645> <42> <> <43> <06440627> endbfchar", {{0x42, 0x42}}},
      {"2 beginbfrange <50> <52> <> <60> <61> <0041> endbfrange", {{0x50, 0x52}}},
      {"1 beginbfrange <70> <72> [<0041> <> <0043>] endbfrange", {{0x71, 0x71}}},
      {"1 beginbfchar <0102> <> endbfchar 1 beginbfchar <45> /space endbfchar", {{0x0102, 0x0102}}},
      {"2 beginbfchar <41> <0645> <42> <0646> endbfchar", {}},
  };
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(ctx, nullptr);
  pdf_document* doc = nullptr;
  fz_try(ctx) doc = pdf_create_document(ctx);
  fz_catch(ctx) doc = nullptr;
  ASSERT_NE(doc, nullptr);
  for (const Case& c : cases) {
    const std::string text = CMap(c.body);
    pdf_obj* stream = nullptr;
    fz_buffer* buf = nullptr;
    fz_try(ctx) {
      buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
      stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    }
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) stream = nullptr;
    ASSERT_NE(stream, nullptr) << c.body;
    EXPECT_EQ(EmptyToUnicodeCodes(ctx, stream), c.empty) << c.body;
    pdf_drop_obj(ctx, stream);
  }
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
}

}  // namespace
