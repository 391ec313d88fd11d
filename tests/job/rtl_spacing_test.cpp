// A right-to-left line laid out leftwards by negative character spacing, as an annotation's
// appearance draws it: one string in logical order, each glyph left of the one before (Tc of
// -0.88 em), reads in every target as the page shows it. The cases vary one property at a time: the
// font (a simple TrueType font with a Macintosh code table, or a Type 0 font), where the line is
// drawn (the page, inside a clip rectangle, in a FreeText annotation's appearance that clips it to
// the annotation's box), the glyphs' widths (all equal, or as an Arabic font varies them) and the
// font's program (embedded, or none: a stand-in draws codes named by /Differences). The
// outputs are read back with their clients (python-docx, openpyxl, the EPUB's pages).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "Common/TextHelper.h"
#include "job/JobHarness.h"
#include "support/FontDictFixture.h"
#include "support/PdfFixture.h"
#include "support/TrueTypeFixture.h"

using jobtest::CJobHarness;
using jobtest::RunCommand;

namespace {

enum class EPlace { Page, Clipped, FreeText };

struct CSpacingCase {
  const char* name;
  bool composite;
  EPlace place;
  bool variedWidths;
  bool noProgramAdvance;  // the font program gives the glyphs no advance: the PDF's widths place them
  bool notEmbedded = false;  // no font program: codes named uniXXXX by /Differences, a stand-in draws them
};

constexpr float kSize = 12;
constexpr float kSpacingEm = -0.88f;
// The line, in logical order; the blank is a glyph of its own.
const char* const kLine = "كتاب جديد للطلاب";

using brisktest::Hex;

struct CFont {
  std::string program;
  std::string toUnicode;
  std::vector<int> codes;     // of each character of the line
  std::map<int, int> widths;  // by code
  std::map<int, std::string> differences;  // glyph names by code, for a font that is not embedded
};

// One glyph a character (box glyphs), codes from 0x41 (simple) or CIDs equal to glyph ids.
CFont BuildFont(const CSpacingCase& c, const std::wstring& line) {
  CFont f;
  brisktest::TrueTypeFont font;
  std::map<wchar_t, int> codeOf;
  std::string entries;
  for (wchar_t ch : line) {
    auto it = codeOf.find(ch);
    if (it == codeOf.end()) {
      // The spacing is twice a typical width: two glyphs of that width abut, narrower ones leave a
      // small gap, wider ones overlap; a blank's glyph leaves a quarter of an em between its words.
      const int advance = ch == L' ' ? 630 : !c.variedWidths ? 440 : 400 + static_cast<int>(codeOf.size() % 3) * 40;
      const int gid = font.glyph(advance, c.noProgramAdvance ? 0 : -1);
      const int code = c.composite ? gid : 0x40 + gid;
      if (!c.composite) font.mapCode(code, gid);
      entries += "<" + Hex(code, c.composite ? 4 : 2) + "> <" + Hex(static_cast<int>(ch), 4) + ">\n";
      f.widths[code] = advance;
      if (c.notEmbedded) f.differences[code] = ch == L' ' ? "space" : "uni" + Hex(static_cast<int>(ch), 4);
      it = codeOf.emplace(ch, code).first;
    }
    f.codes.push_back(it->second);
  }
  f.program = font.build();
  f.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /BriskTest def /CMapType 2 def\n"
                "1 begincodespacerange <" + std::string(c.composite ? "0000> <FFFF" : "00> <FF") +
                "> endcodespacerange\n" + std::to_string(codeOf.size()) + " beginbfchar\n" + entries +
                "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  return f;
}

// The font object: the box glyphs' program embedded, or with glyph names and no program (Arial).
// Runs inside the fixture's MuPDF error handling.
pdf_obj* AddFont(fz_context* ctx, pdf_document* doc, const CFont& f, bool composite) {
  brisktest::FontDictSpec spec;
  spec.baseFont = f.differences.empty() ? "BRSKAB+BriskArabic" : "Arial";
  if (f.differences.empty()) spec.program = f.program;
  spec.toUnicode = f.toUnicode;
  spec.widths = f.widths;
  spec.composite = composite;
  spec.differences = f.differences;
  return brisktest::AddFontDict(ctx, doc, spec);
}

// The line's text object: one string in logical order from `right`, each glyph moved left by the
// spacing.
std::string LineText(const CSpacingCase& c, const CFont& f, float right, float baseline) {
  std::string out = "BT /FA 12 Tf " + std::to_string(kSpacingEm * kSize) + " Tc 1 0 0 1 " +
                    std::to_string(right - f.widths.at(f.codes[0]) * kSize / 1000) + " " + std::to_string(baseline) +
                    " Tm <";
  for (int code : f.codes) out += Hex(code, c.composite ? 4 : 2);
  return out + "> Tj ET\n";
}

// The annotation's box on the page: the line ends 8 points inside its right edge.
constexpr float kBoxX0 = 300, kBoxY0 = 694, kBoxX1 = 540, kBoxY1 = 712;

}  // namespace

TEST(RightToLeftSpacing, LineLaidOutLeftwardsReadsInEveryTarget) {
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  const CSpacingCase cases[] = {
      {"composite font on the page", true, EPlace::Page, false, true},
      {"simple font on the page", false, EPlace::Page, false, true},
      {"simple font, program advances", false, EPlace::Page, false, false},
      {"simple font, widths varied", false, EPlace::Page, true, true},
      {"simple font in a clip rectangle", false, EPlace::Clipped, true, true},
      {"simple font in a FreeText appearance", false, EPlace::FreeText, true, true},
      {"composite font in a FreeText appearance", true, EPlace::FreeText, true, true},
      {"simple font not embedded in a FreeText appearance", false, EPlace::FreeText, true, false, true},
  };
  std::wstring line;
  ASSERT_TRUE(Utf8ToWString(kLine, line));
  brisktest::TempDir src;
  std::vector<std::filesystem::path> files;
  for (const CSpacingCase& c : cases) {
    const CFont font = BuildFont(c, line);
    const std::string text = LineText(c, font, kBoxX1 - 8, 700);
    brisktest::PdfFixture pdf;
    pdf.page(c.place == EPlace::Page      ? text
             : c.place == EPlace::Clipped ? "q " + std::to_string(kBoxX0) + " " + std::to_string(kBoxY0) + " " +
                                                std::to_string(kBoxX1 - kBoxX0) + " " +
                                                std::to_string(kBoxY1 - kBoxY0) + " re W n\n" + text + "Q\n"
                                          : std::string());
    pdf.onPage([&c, &font](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
      pdf_obj* fontObj = AddFont(ctx, doc, font, c.composite);
      if (c.place != EPlace::FreeText) {
        pdf_obj* fontRes = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
        pdf_dict_puts_drop(ctx, fontRes, "FA", fontObj);
        return;
      }
      // The appearance as Acrobat writes it: a form over the annotation's box, clipped to it, the
      // line in form space (the box's lower left corner at its origin).
      const std::string content = "/Tx BMC q 1 1 " + std::to_string(kBoxX1 - kBoxX0 - 2) + " " +
                                  std::to_string(kBoxY1 - kBoxY0 - 2) + " re W n\n" +
                                  LineText(c, font, kBoxX1 - kBoxX0 - 8, 6) + "Q EMC\n";
      pdf_obj* form = brisktest::AddDataStream(ctx, doc, content);
      pdf_dict_put(ctx, form, PDF_NAME(Type), PDF_NAME(XObject));
      pdf_dict_put(ctx, form, PDF_NAME(Subtype), PDF_NAME(Form));
      pdf_dict_put_rect(ctx, form, PDF_NAME(BBox), fz_make_rect(0, 0, kBoxX1 - kBoxX0, kBoxY1 - kBoxY0));
      pdf_obj* formFonts = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, form, PDF_NAME(Resources), 1), PDF_NAME(Font), 1);
      pdf_dict_puts_drop(ctx, formFonts, "FA", fontObj);
      pdf_obj* annot = pdf_new_dict(ctx, doc, 8);
      pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
      pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(FreeText));
      pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(kBoxX0, kBoxY0, kBoxX1, kBoxY1));
      pdf_dict_put_int(ctx, annot, PDF_NAME(F), 4);
      pdf_dict_put_text_string(ctx, annot, PDF_NAME(Contents), kLine);
      pdf_dict_put_string(ctx, annot, PDF_NAME(DA), "/FA 12 Tf 0 g", 13);
      pdf_dict_put_drop(ctx, pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1), PDF_NAME(N), form);
      pdf_array_push_drop(ctx, pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1), pdf_add_object_drop(ctx, doc, annot));
    });
    files.push_back(src / ("spacing" + std::to_string(files.size()) + ".pdf"));
    ASSERT_TRUE(pdf.save(files.back())) << c.name;
  }

  // Every output holds the line once, as typed.
  const struct {
    const char* kind;
    int dest;
    int method;
  } targets[] = {{"docx", kDestDocx, 0}, {"xlsx", kDestXlsx, 1}, {"xlsx", kDestXlsx, 2}, {"epub", kDestEpub, 0}};
  for (const auto& t : targets) {
    SCOPED_TRACE(std::string(t.kind) + (t.method ? " method " + std::to_string(t.method) : std::string()));
    CJobHarness h;
    std::vector<PDFFileInfo*> records;
    for (const auto& f : files) records.push_back(h.AddTarget(f, t.dest, t.method));
    h.Run();
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(records[i]->stateIndex(), kStateDone) << cases[i].name << ": " << records[i]->failReason();
      const std::string text = jobtest::OutputText(t.kind, records[i]->destFilePathName());
      size_t count = 0;
      for (size_t at = text.find(kLine); at != std::string::npos; at = text.find(kLine, at + 1)) ++count;
      EXPECT_EQ(count, 1u) << cases[i].name << ": " << text;
    }
  }
}
