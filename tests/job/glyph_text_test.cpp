// The text a page gives its glyphs reaches Word in logical order, with no character the page does not
// give: a marked-content sequence's /ActualText stands for its glyphs (one glyph, a run of glyphs, a
// space glyph drawn in place for a zero-width non-joiner); a code that the font's ToUnicode map
// leaves out gives nothing, or the letter the font's own Unicode table or glyph name gives; an empty
// mapping gives nothing; a glyph mapped to several letters gives them once, in their order; a
// string laid out leftwards by negative character spacing reads like any other. Each page is drawn
// in a small TrueType font made for it (a subset font as office suites embed it: codes mapped to
// glyphs by a Macintosh table, no glyph names), varying one property at a time, and Word's
// paragraphs are read back with python-docx and compared with the logical strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "Common/TextHelper.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/FontDictFixture.h"
#include "support/PdfFixture.h"
#include "support/TrueTypeFixture.h"

using jobtest::CJobHarness;
using jobtest::RunCommand;

namespace {

// One glyph as the page draws it.
struct CUnit {
  const char* text;                   // what the glyph shows (UTF-8); its ToUnicode value by default
  const char* toUnicode = "=";        // "=": the text; nullptr: the code is left out; else that value
  int advance = 500;                  // font units
  bool inPlace = false;               // the next glyph starts where this one does
  const char* actualText = nullptr;   // a marked-content sequence with this /ActualText starts here...
  int covers = 1;                     // ...over this many glyphs
  bool inUnicodeTable = false;        // the font's own Unicode table maps the text to the glyph
  bool named = false;                 // the font names the glyph uniXXXX after its text
};

struct CCase {
  const char* name;
  std::vector<CUnit> units;  // in logical order
  const char* logical;       // the paragraph Word must hold
  bool composite = false;    // a Type 0 font (Identity-H) instead of a simple TrueType font
  bool negativeSpacing = false;  // one string in logical order, each glyph left of the one before (Tc)
  bool noProgramAdvance = false;  // the font program gives the glyphs no advance: the PDF's widths place them
};

constexpr float kSize = 12;
constexpr float kRight = 540;

// The pages share one resource dictionary: each page's font has a name of its own.
std::string FontResource(std::ptrdiff_t index) { return std::string("F").append(std::to_string(20 + index)); }

std::wstring Wide(const char* utf8) {
  std::wstring out;
  EXPECT_TRUE(Utf8ToWString(utf8, out)) << utf8;
  return out;
}

using brisktest::Hex;

// UTF-16BE in hexadecimal.
std::string Utf16Hex(const std::wstring& text) { return brisktest::Utf16Hex(std::u32string(text.begin(), text.end())); }

struct CBuiltFont {
  std::string program;
  std::string toUnicode;
  std::vector<int> codes;   // of each unit
  std::map<int, int> widths;  // by code
};

// The font of a case: one glyph for each different unit, codes from 0x41 (simple) or CIDs equal to
// glyph ids (Type 0).
CBuiltFont BuildFont(const CCase& c) {
  CBuiltFont f;
  brisktest::TrueTypeFont font;
  std::map<std::tuple<std::string, std::string, int, bool, bool>, int> glyphs;
  std::string entries;
  int entryCount = 0;
  for (const CUnit& u : c.units) {
    const auto key = std::make_tuple(std::string(u.text), std::string(u.toUnicode ? u.toUnicode : "\x01"), u.advance,
                                     u.inUnicodeTable, u.named);
    auto it = glyphs.find(key);
    if (it == glyphs.end()) {
      const int gid = font.glyph(u.advance, c.noProgramAdvance ? 0 : -1);
      const int code = c.composite ? gid : 0x40 + gid;
      const std::wstring text = Wide(u.text);
      if (!c.composite) font.mapCode(code, gid);
      if (u.inUnicodeTable) font.mapUnicode(static_cast<int>(text[0]), gid);
      if (u.named) font.name(gid, "uni" + Hex(static_cast<int>(text[0]), 4));
      if (u.toUnicode) {
        const std::wstring value = std::string(u.toUnicode) == "=" ? text : Wide(u.toUnicode);
        entries += "<" + Hex(code, c.composite ? 4 : 2) + "> <" + Utf16Hex(value) + ">\n";
        ++entryCount;
      }
      f.widths[code] = u.advance;
      it = glyphs.emplace(key, code).first;
    }
    f.codes.push_back(it->second);
  }
  f.program = font.build();
  f.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /BriskTest def /CMapType 2 def\n"
                "1 begincodespacerange <" + std::string(c.composite ? "0000> <FFFF" : "00> <FF") +
                "> endcodespacerange\n" + std::to_string(entryCount) + " beginbfchar\n" + entries +
                "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  return f;
}

// Adds the font as resource `res` of the page. Runs inside the fixture's MuPDF error handling.
void AddFont(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& res, const CBuiltFont& f,
             bool composite) {
  brisktest::FontDictSpec spec;
  spec.program = f.program;
  spec.toUnicode = f.toUnicode;
  spec.widths = f.widths;
  spec.composite = composite;
  brisktest::AddFontResource(ctx, doc, page, res, spec);
}

// The case's line, right-aligned at kRight on baseline 700: the glyphs in visual order (the
// reverse of logical order) as TJ strings, a marked-content sequence around the glyphs of each
// /ActualText; or, with negative spacing, one string in logical order.
std::string Content(const CCase& c, const std::string& res, const CBuiltFont& f) {
  const int digits = c.composite ? 4 : 2;
  float width = 0;
  for (const CUnit& u : c.units) width += u.inPlace ? 0 : u.advance * kSize / 1000;
  std::string out = "BT /" + res + " 12 Tf ";
  if (c.negativeSpacing) {
    // Every glyph is 500 units wide: each one moves the pen 6 points right, the spacing 12 left.
    out += "-12 Tc 1 0 0 1 " + std::to_string(kRight - 6) + " 700 Tm <";
    for (int code : f.codes) out += Hex(code, digits);
    return out + "> Tj ET\n";
  }
  out += "1 0 0 1 " + std::to_string(kRight - width) + " 700 Tm\n";
  // Marked-content sequences by the logical index of their first and last glyph.
  std::vector<int> sequenceOf(c.units.size(), -1);
  for (size_t i = 0; i < c.units.size(); ++i)
    if (c.units[i].actualText)
      for (int k = 0; k < c.units[i].covers; ++k) sequenceOf[i + k] = static_cast<int>(i);
  int open = -1;
  std::string tj;
  auto flush = [&]() {
    if (!tj.empty()) out += "[" + tj + "] TJ\n";
    tj.clear();
  };
  for (size_t k = c.units.size(); k-- > 0;) {
    if (sequenceOf[k] != open) {
      flush();
      if (open >= 0) out += "EMC\n";
      open = sequenceOf[k];
      if (open >= 0) out += "/Span <</ActualText <FEFF" + Utf16Hex(Wide(c.units[open].actualText)) + ">>> BDC\n";
    }
    tj.append("<").append(Hex(f.codes[k], digits)).append(">");
    if (c.units[k].inPlace) tj.append(" ").append(std::to_string(c.units[k].advance)).append(" ");
  }
  flush();
  if (open >= 0) out += "EMC\n";
  return out + "ET\n";
}

std::string Collapsed(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

TEST(GlyphText, WordHoldsTheTextThePageGivesItsGlyphs) {
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  const CUnit space{" ", "=", 250};
  const CCase cases[] = {
      // /ActualText over one glyph: a letter drawn with its vowel mark as one glyph whose code the
      // ToUnicode map leaves out.
      {"actual text over one glyph",
       {{"مُ", nullptr, 500, false, "مُ"}, {"ه"}, {"م"}, {"ة"}},
       "مُهمة"},
      // /ActualText over a run of glyphs none of which the map gives (a word drawn whole, as in
      // Nastaliq).
      {"actual text over a run",
       {{"ك"}, {"ت"}, space, {"ن", nullptr, 500, false, "نستعليق", 3}, {"س", nullptr}, {"ق", nullptr}},
       "كت نستعليق"},
      // /ActualText over a space glyph drawn in place: a zero-width non-joiner inside a word.
      {"actual text ZWNJ on a space glyph",
       {{"م"}, {"ی"}, {" ", "=", 250, true, "\u200c"}, {"ش"}, {"و"}, {"د"}},
       "می\u200cشود"},
      // A code the map leaves out and the font gives no value: a kashida stretching a word.
      {"missing code, kashida",
       {{"م"}, {"ـ", nullptr, 700}, {"ه"}, {"م"}, {"ة"}},
       "مهمة"},
      // An empty mapping.
      {"empty mapping",
       {{"م"}, {"ـ", "", 700}, {"ه"}, {"م"}, {"ة"}},
       "مهمة"},
      // A CID the map leaves out whose glyph the font names.
      {"missing CID, glyph name",
       {{"م"}, {"ه", nullptr, 500, false, nullptr, 1, false, true}, {"م"}, {"ة"}},
       "مهمة",
       true},
      // A CID the map leaves out whose glyph the font's own Unicode table gives.
      {"missing CID, font's Unicode table",
       {{"م"}, {"ه", nullptr, 500, false, nullptr, 1, true}, {"م"}, {"ة"}},
       "مهمة",
       true},
      // A ligature glyph whose map gives its two letters in visual order (alef, lam).
      {"lam-alef mapped in visual order",
       {{"م"}, {"لا", "ال", 600}, {"ح"}, {"ظ"}, {"ا"}, {"ت"}},
       "ملاحظات"},
      // A glyph mapped to its whole cluster, the other glyphs of the cluster to nothing.
      {"cluster on its first glyph",
       {{"ب"}, space, {"س", "سلام"}, {"ل", ""}, {"ا", ""}, {"م", ""}},
       "ب سلام"},
      // One string in logical order, each glyph left of the one before by negative spacing, in a
      // composite font whose program gives the glyphs no advance (the PDF's widths place them).
      {"negative character spacing",
       {{"ك"}, {"ت"}, {"ا"}, {"ب"}, {" "}, {"ج"}, {"د"}, {"ي"}, {"د"}},
       "كتاب جديد",
       true,
       true,
       true},
  };
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::vector<CBuiltFont> fonts;
  fonts.reserve(std::size(cases));
  for (const CCase& c : cases) {
    fonts.push_back(BuildFont(c));
    pdf.page(Content(c, FontResource(&c - cases), fonts.back()));
  }
  pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int index) {
    AddFont(ctx, doc, page, FontResource(index), fonts[static_cast<size_t>(index)], cases[index].composite);
  });
  const auto path = src / "glyph_text.pdf";
  ASSERT_TRUE(pdf.save(path));

  CJobHarness word;
  PDFFileInfo* docx = word.Add(path, kDestDocx);
  word.Run();
  ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
  const std::string text = jobtest::OutputText("docx", docx->destFilePathName());
  std::vector<std::string> paragraphs;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string p = Collapsed(text.substr(start, end - start));
    if (!p.empty()) paragraphs.push_back(p);
  }
  // One paragraph a page, in page order.
  ASSERT_EQ(paragraphs.size(), std::size(cases)) << text;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(paragraphs[i], cases[i].logical) << cases[i].name;
}
