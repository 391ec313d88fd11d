// Arabic lines whose glyphs a page places one by one, as Nastaliq and Persian producers draw them, read
// in Word and EPUB as typed: each case is a page of glyphs at given places in a small TrueType font made
// for it, drawn in the given order, varying one construction at a time (the constructions of Chromium's
// and Writer's Nastaliq, of short lines set solid, of LuaLaTeX's Persian with zero-width non-joiners).
// The outputs are read back with python-docx and the EPUB's own text (tests/job/text_check.py).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "Common/TextHelper.h"
#include "job/JobHarness.h"
#include "support/FontDictFixture.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "support/TrueTypeFixture.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

// One glyph as the page draws it, in font units (1000 an em) from the line's origin.
struct CGlyph {
  const char* text;           // its ToUnicode value (UTF-8); "" for none
  int advance;
  int x;
  int y = 0;                  // raised (+) or lowered (-) from the baseline
  bool blank = false;         // a glyph with no outline
  const char* actualText = nullptr;  // a sequence with this /ActualText starts here...
  int covers = 1;                    // ...over this many glyphs (in drawing order)
};

struct CCase {
  const char* name;
  std::vector<CGlyph> glyphs;  // in drawing order
  std::vector<const char*> has;    // must stand in the output (compared after NFKC)
  std::vector<const char*> lacks;  // must not
};

constexpr int kSize = 20;
constexpr float kOriginX = 100, kOriginY = 700;

std::u32string U32(const char* utf8) {
  std::wstring w;
  EXPECT_TRUE(Utf8ToWString(utf8, w)) << utf8;
  return std::u32string(w.begin(), w.end());
}

// The page of a case: its own font (a glyph for each different glyph of the case, codes from 0x41), each
// glyph placed by its own text matrix.
void AddPage(brisktest::PdfFixture& pdf, std::vector<brisktest::FontDictSpec>& fonts, const CCase& c) {
  brisktest::TrueTypeFont font;
  std::map<std::tuple<std::string, int, bool>, int> codes;
  std::string entries;
  int count = 0;
  std::vector<int> codeOf;
  brisktest::FontDictSpec spec;
  for (const CGlyph& g : c.glyphs) {
    const auto key = std::make_tuple(std::string(g.text), g.advance, g.blank);
    auto it = codes.find(key);
    if (it == codes.end()) {
      const int gid = font.glyph(g.advance);
      if (g.blank) font.blank(gid);
      const int code = 0x40 + gid;
      font.mapCode(code, gid);
      if (*g.text) {
        entries += "<" + brisktest::Hex(code, 2) + "> <" + brisktest::Utf16Hex(U32(g.text)) + ">\n";
        ++count;
      }
      spec.widths[code] = g.advance;
      it = codes.emplace(key, code).first;
    }
    codeOf.push_back(it->second);
  }
  spec.program = font.build();
  spec.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /BriskTest def /CMapType 2 def\n"
                   "1 begincodespacerange <00> <FF> endcodespacerange\n" + std::to_string(count) + " beginbfchar\n" +
                   entries + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  fonts.push_back(spec);
  std::string content = "BT /F1 " + std::to_string(kSize) + " Tf\n";
  int open = 0;  // glyphs left in the open sequence
  for (size_t i = 0; i < c.glyphs.size(); ++i) {
    const CGlyph& g = c.glyphs[i];
    if (g.actualText) {
      content += "/Span <</ActualText <FEFF" + brisktest::Utf16Hex(U32(g.actualText)) + ">>> BDC\n";
      open = g.covers;
    }
    content += "1 0 0 1 " + std::to_string(kOriginX + g.x * kSize / 1000.0f) + " " +
               std::to_string(kOriginY + g.y * kSize / 1000.0f) + " Tm <" + brisktest::Hex(codeOf[i], 2) + "> Tj\n";
    if (open > 0 && --open == 0) content += "EMC\n";
  }
  pdf.page(content + "ET\n");
}

// A word drawn leftwards from `right`, glyph after glyph each ending where the one before starts, a gap of
// `gap` units before each glyph whose advance is given negative (its absolute value the advance).
std::vector<CGlyph> Leftwards(int right, std::initializer_list<std::pair<const char*, int>> glyphs, int gap) {
  std::vector<CGlyph> out;
  int x = right;
  for (const auto& [text, advance] : glyphs) {
    if (advance < 0) x -= gap;
    const int a = advance < 0 ? -advance : advance;
    x -= a;
    out.push_back(CGlyph{text, a, x});
  }
  return out;
}

}  // namespace

TEST(PlacedGlyphs, ArabicLinesReadAsTyped) {
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  // LuaLaTeX's Persian: a non-joiner drawn with the glyph of a no-break space, in place (the next letter
  // covers it), and word blanks a little narrower than a word space.
  std::vector<CGlyph> inPlace = Leftwards(4000, {{"ﮐ", 415}, {"ﺘ", 360}, {"ﺎ", 253}, {"ﺏ", 772}}, 0);
  const int beh = inPlace.back().x;
  inPlace.push_back(CGlyph{"\u00a0", 221, beh - 221, 0, true});
  for (const CGlyph& g : Leftwards(beh, {{"ﻫ", 508}, {"ﺎ", 253}, {"ﻭ", -468}, {"ﻧ", -275}, {"ﻮ", 468}, {"ﺷ", 658},
                                       {"ﺘ", 360}, {"ﻪ", 452}}, 147))
    inPlace.push_back(g);
  const CCase cases[] = {
      // Chromium's Nastaliq, drawn left to right: the blank after a word whose last glyph stands raised is
      // drawn on the baseline, and the next letter's dot, below the baseline, before its body.
      {"blank on the baseline after a raised letter",
       {{"ے", 360, 0}, {"ن", 500, 360, 200}, {" ", 150, 860, 0, true}, {"", 0, 1300, -300, false, "ت", 2},
        {"", 500, 1010}, {"ب", 500, 1510}},
       {"بت نے"}, {"بتنے"}},
      // A letter given by /ActualText whose dot, drawn first, stands right of the letter's body, a word
      // space from the pen (on a line that draws its blanks).
      {"dot of a letter drawn first",
       {{"ر", 470, 0}, {"ی", 220, 470, 380}, {"", 0, 1260, -230, false, "ز", 2}, {"", 490, 830}, {"و", 485, 1320},
        {" ", 150, 1805, 0, true}, {"ب", 500, 1955}},
       {"ب وزیر"}, {"وز یر"}},
      // Short lines set solid (an em apart), each drawn left to right in presentation forms.
      {"short lines set solid",
       {{".", 278, 0}, {"ا", 251, 281}, {"ر", 324, 532}, {"ﺬ", 397, 856}, {"ﻋ", 434, 1253},
        {"ى", 513, 0, -1000}, {"ﺮ", 328, 513, -1000}, {"ﺘ", 302, 841, -1000}, {"ﺷ", 578, 1143, -1000},
        {"إ", 258, 1721, -1000}},
       {"عذرا.", "إشترى"}, {}},
      {"non-joiner drawn in place as a blank", inPlace, {"کتاب\u200cها و نوشته"}, {}},
      // Two letters whose presentation forms show them apart, with nothing drawn between them.
      {"letters shown apart by their forms",
       Leftwards(3000, {{"ﺩ", 414}, {"ﺍ", 238}, {"ﺷ", 658}, {"ﺘ", 360}, {"ﻪ", 452}, {"ﺍ", 238}, {"ﻧ", 275}, {"ﺪ", 474}}, 0),
       {"داشته\u200cاند"}, {}},
      // A lam-alef drawn as one glyph whose map gives its two letters in visual order, before a letter in
      // its initial form: the ligature's letters join one another, and nothing parts them from the next.
      {"ligature glyph beside an initial form",
       Leftwards(3000, {{"ﺍ", 238}, {"ال", 600}, {"ﺳ", 658}, {"ﺖ", 817}}, 0),
       {"الاست"}, {"\u200c"}},
  };
  brisktest::TempDir src;
  std::vector<std::filesystem::path> files;
  for (const CCase& c : cases) {
    brisktest::PdfFixture pdf;
    std::vector<brisktest::FontDictSpec> fonts;
    AddPage(pdf, fonts, c);
    pdf.onPage([&fonts](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
      brisktest::AddFontResource(ctx, doc, page, "F1", fonts[0]);
    });
    files.push_back(src / ("case" + std::to_string(files.size()) + ".pdf"));
    ASSERT_TRUE(pdf.save(files.back())) << c.name;
  }
  const std::string check = Quote(std::string(BRISK_SOURCE_DIR) + "/tests/job/text_check.py");
  for (const auto& [kind, dest] : {std::pair{"docx", kDestDocx}, std::pair{"epub", kDestEpub}}) {
    CJobHarness h;
    std::vector<PDFFileInfo*> records;
    for (const auto& f : files) records.push_back(h.Add(f, dest));
    h.Run();
    for (size_t i = 0; i < records.size(); ++i) {
      const CCase& c = cases[i];
      ASSERT_EQ(records[i]->stateIndex(), kStateDone) << c.name << " [" << kind << "]";
      std::string args;
      for (const char* s : c.has) args += " " + Quote(std::string("+") + s);
      for (const char* s : c.lacks) args += " " + Quote(std::string("-") + s);
      const std::string report =
          RunCommand("/usr/bin/python3 " + check + " " + kind + " " + Quote(records[i]->destFilePathName()) + args + " 2>&1");
      EXPECT_TRUE(report.find("missing:") == std::string::npos && report.find("unwanted:") == std::string::npos &&
                  report.find("text:") != std::string::npos)
          << c.name << " [" << kind << "]\n" << report;
    }
  }
}
