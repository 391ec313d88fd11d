// The text of glyphs whose ToUnicode map does not give it reaches every target as the page shows
// it. Each page draws one line in a small embedded TrueType font made for it and varies one property
// of the font or of its map at a time:
//  - codes outside a partial map (a codespace range covering only the lower-case letters, as subset
//    fonts named like AAAAAA+Arial carry it): their text comes from what the font says (its
//    encoding and /Differences, its glyph names, its own Unicode table, the standard encoding of a
//    simple font whose map agrees with it); a code nothing maps gives no text;
//  - a drawn blank (a glyph with no outline) separates words whatever its code's text;
//  - a map value U+FFFD or a private-use value gives way to the character the font names (a glyph
//    name, the Symbol encoding of a Symbol font), else stays where it stands; a font's fallback
//    never gives letters of another script than its map gives;
//  - a soft hyphen drawn as a blank reads as nothing, a U+FEFF in a map value is no text, and a
//    zero-width non-joiner gets no blank before it;
//  - a glyph name gives a character only by the rules of glyph names (the glyph list, uniXXXX,
//    uXXXX) or by what the font says of its glyph (its Unicode table, the Dingbats and Symbol
//    fonts' own characters): a bare number in a name is no code, and such a glyph stays U+FFFD;
//  - a control code is no text a page shows: the character the font names, else U+FFFD;
//  - an /ActualText's soft hyphen over a drawn blank is that blank, and a byte order mark is nothing.
// Word, Excel by both detection methods and EPUB are read back with their clients' readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/FontDictFixture.h"
#include "support/PdfFixture.h"
#include "support/TrueTypeFixture.h"

using jobtest::CJobHarness;
using jobtest::RunCommand;

namespace {

// One glyph as the page draws it.
struct CGlyph {
  std::u32string shows;   // what the glyph shows
  int code = 0;           // its code (simple font) or CID (composite font)
  std::string map = "=";  // ToUnicode value (UTF-8): "=" what it shows, "-" no entry, "" an empty one
  bool blank = false;     // no outline (a space glyph)
  std::string name;       // its glyph name in the font program, none when empty
  int unicode = 0;        // the font's own Unicode table maps this value to it (0: none)
  int advance = 500;
  int gapAfter = 0;       // a further move right after the glyph, in thousandths of an em
  std::string actualText;  // a marked-content sequence with this /ActualText (UTF-8) starts here...
  int covers = 0;          // ...over this many glyphs
  std::vector<int> outline;  // its outline's box (x0, y0, x1, y1 in font units), else the usual box
};

struct CCase {
  const char* name = "";
  std::vector<CGlyph> glyphs;  // in drawing order, left to right
  const char* expected = "";   // the line every target must hold
  bool composite = false;      // Type 0 (Identity-H) instead of a simple TrueType font
  std::string encoding;        // the simple font's /Encoding name (its /BaseEncoding with differences)
  std::vector<std::pair<int, std::string>> differences;  // the simple font's /Differences, code and name
  std::string baseFont = "AAAAAA+Arial";
  int flags = 4;
  std::string codespace = "<00> <FF>";
  bool symbolTable = false;    // the program's codes in a (3, 0) table instead of a (1, 0) one
  bool noMap = false;          // no ToUnicode map at all
  bool embedded = true;        // the font program is embedded
};

CCase Case(const char* name, std::vector<CGlyph> glyphs, const char* expected) {
  CCase c;
  c.name = name;
  c.glyphs = std::move(glyphs);
  c.expected = expected;
  return c;
}

std::u32string U32(const char* utf8) {
  std::wstring w;
  EXPECT_TRUE(Utf8ToWString(utf8, w)) << utf8;
  return std::u32string(w.begin(), w.end());
}

using brisktest::Hex;
using brisktest::Utf16Hex;

// The glyphs of a line of Latin-1 text, each code the character's value; blanks are space glyphs
// (no outline, 250 units). `edit` changes each glyph after it is made.
std::vector<CGlyph> Line(const char* utf8, const std::function<void(CGlyph&)>& edit = nullptr) {
  std::vector<CGlyph> out;
  for (char32_t c : U32(utf8)) {
    CGlyph g;
    g.shows = std::u32string(1, c);
    g.code = static_cast<int>(c);
    if (c == U' ') {
      g.blank = true;
      g.advance = 250;
    }
    if (edit) edit(g);
    out.push_back(g);
  }
  return out;
}

struct CBuiltFont {
  std::string program;
  std::string toUnicode;
  std::vector<int> codes;     // of each glyph
  std::map<int, int> widths;  // by code
};

CBuiltFont BuildFont(const CCase& c) {
  CBuiltFont f;
  brisktest::TrueTypeFont font;
  if (c.symbolTable) font.symbolTable();
  std::map<int, int> gidOfCode;
  std::string entries;
  int entryCount = 0;
  int nextCid = 1;
  for (const CGlyph& g : c.glyphs) {
    const int code = c.composite ? (g.code > 0 ? g.code : nextCid) : g.code;
    auto it = gidOfCode.find(code);
    if (it == gidOfCode.end()) {
      int gid = font.glyph(g.advance);
      // Composite fonts place CID n on glyph n: fill the glyphs up to the CID.
      while (c.composite && gid < code) gid = font.glyph(g.advance);
      nextCid = std::max(nextCid, gid + 1);
      if (g.blank) font.blank(gid);
      if (g.outline.size() == 4) font.outline(gid, g.outline[0], g.outline[1], g.outline[2], g.outline[3]);
      if (!c.composite) font.mapCode(code, gid);
      if (g.unicode) font.mapUnicode(g.unicode, gid);
      if (!g.name.empty()) font.name(gid, g.name);
      if (g.map != "-") {
        const std::u32string value = g.map == "=" ? g.shows : U32(g.map.c_str());
        entries += "<" + Hex(code, c.composite ? 4 : 2) + "> <" + Utf16Hex(value) + ">\n";
        ++entryCount;
      }
      f.widths[code] = g.advance;
      it = gidOfCode.emplace(code, gid).first;
    }
    f.codes.push_back(code);
  }
  f.program = font.build();
  f.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /BriskTest def /CMapType 2 def\n"
                "1 begincodespacerange " + c.codespace + " endcodespacerange\n" + std::to_string(entryCount) +
                " beginbfchar\n" + entries + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  return f;
}

// Adds the case's font as resource `res` of the page. Runs inside the fixture's MuPDF error handling.
void AddFont(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& res, const CBuiltFont& f,
             const CCase& c) {
  brisktest::FontDictSpec spec;
  spec.baseFont = c.baseFont;
  spec.flags = c.flags;
  if (c.embedded) spec.program = f.program;
  if (!c.noMap) spec.toUnicode = f.toUnicode;
  spec.widths = f.widths;
  spec.composite = c.composite;
  spec.encoding = c.encoding;
  spec.differences.insert(c.differences.begin(), c.differences.end());
  brisktest::AddFontResource(ctx, doc, page, res, spec);
}

// The case's line at 72, 700: one string, each glyph where the one before ends (and its gap after it).
std::string Content(const CCase& c, const std::string& res, const CBuiltFont& f) {
  std::string out = "BT /" + res + " 12 Tf 72 700 Td [<";
  size_t sequenceEnd = 0;
  for (size_t i = 0; i < f.codes.size(); ++i) {
    const CGlyph& g = c.glyphs[i];
    if (g.covers > 0) {
      out += ">] TJ /Span <</ActualText <FEFF" + Utf16Hex(U32(g.actualText.c_str())) + ">>> BDC [<";
      sequenceEnd = i + static_cast<size_t>(g.covers);
    }
    out += Hex(f.codes[i], c.composite ? 4 : 2);
    if (g.gapAfter) out += "> " + std::to_string(-g.gapAfter) + " <";
    if (i + 1 == sequenceEnd) out += ">] TJ EMC [<";
  }
  return out + ">] TJ ET\n";
}

std::string Collapsed(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first of the expected lines that the text (collapsed) does not hold, in order, each as
// whole words; empty when it holds them all.
std::string FirstMissing(const std::string& text, const std::vector<std::string>& lines) {
  const std::string t = " " + Collapsed(text) + " ";
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = t.find(" " + line + " ", at);
    if (found == std::string::npos) return line;
    at = found + line.size() + 1;
  }
  return std::string();
}

// Converts the file with each target and checks that every expected line (name, line) stands in
// its output, in order.
void CheckOutputs(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& expected) {
  struct CTarget {
    const char* label;
    int dest;
    int method;
    const char* reader;
  };
  const CTarget targets[] = {{"Word", kDestDocx, 0, "docx"},
                             {"Excel by borders", kDestXlsx, 1, "xlsx"},
                             {"Excel by data", kDestXlsx, 2, "xlsx"},
                             {"EPUB", kDestEpub, 0, "epub"}};
  for (const CTarget& t : targets) {
    CJobHarness job;
    PDFFileInfo* rec = job.AddTarget(path, t.dest, t.method);
    job.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << t.label << ": " << rec->failReason();
    const std::string text = jobtest::OutputText(t.reader, rec->destFilePathName());
    std::vector<std::string> lines;
    for (const auto& [name, line] : expected) {
      lines.push_back(line);
      EXPECT_EQ(FirstMissing(text, {line}), "") << t.label << ", " << name << ":\n" << Collapsed(text);
    }
    EXPECT_EQ(FirstMissing(text, lines), "") << t.label << ": the lines out of order";
  }
}

bool HaveReaders() {
  return RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") == std::string::npos;
}

// Converts the pages with each target and checks that every page's line stands in its output.
void CheckTargets(const std::vector<CCase>& cases, const char* fileName) {
  if (!HaveReaders()) GTEST_SKIP() << "python3-docx or openpyxl is missing";
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::vector<CBuiltFont> fonts;
  fonts.reserve(cases.size());
  for (const CCase& c : cases) {
    fonts.push_back(BuildFont(c));
    pdf.page(Content(c, "F" + std::to_string(20 + fonts.size()), fonts.back()));
  }
  pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int index) {
    AddFont(ctx, doc, page, "F" + std::to_string(21 + index), fonts[static_cast<size_t>(index)], cases[static_cast<size_t>(index)]);
  });
  const auto path = src / fileName;
  ASSERT_TRUE(pdf.save(path));
  if (const char* keep = std::getenv("BRISK_KEEP_FIXTURES")) std::filesystem::copy_file(path, std::filesystem::path(keep) / fileName, std::filesystem::copy_options::overwrite_existing);
  std::vector<std::pair<std::string, std::string>> expected;
  for (const CCase& c : cases) expected.emplace_back(c.name, c.expected);
  CheckOutputs(path, expected);
}

}  // namespace

namespace {

// The Adobe Glyph List name of an ASCII character.
std::string AglName(char32_t c) {
  static const char* const kDigits[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return std::string(1, static_cast<char>(c));
  if (c >= U'0' && c <= U'9') return kDigits[c - U'0'];
  if (c == U' ') return "space";
  if (c == U'.') return "period";
  return "uni" + Hex(static_cast<int>(c), 4);
}

// Gives the glyphs codes 1, 2, 3 ... by character (codes no encoding names).
std::vector<CGlyph> Renumbered(std::vector<CGlyph> glyphs) {
  std::map<std::u32string, int> codes;
  for (CGlyph& g : glyphs) g.code = codes.emplace(g.shows, static_cast<int>(codes.size()) + 1).first->second;
  return glyphs;
}

// The /Differences naming each glyph's code after what it shows.
std::vector<std::pair<int, std::string>> NamesOf(const std::vector<CGlyph>& glyphs) {
  std::map<int, std::string> names;
  for (const CGlyph& g : glyphs) names[g.code] = AglName(g.shows[0]);
  return {names.begin(), names.end()};
}

const char* const kFigures = "Net Sales 2019 Total 4711";
// A codespace range holding only the codes of the lower-case letters: MuPDF ignores the map's
// entries for the other codes.
const char* const kLowerCase = "<61> <7A>";

std::vector<CGlyph> Edited(std::vector<CGlyph> glyphs, const std::function<void(CGlyph&)>& edit) {
  for (CGlyph& g : glyphs) edit(g);
  return glyphs;
}

}  // namespace

// Entries MuPDF ignores (outside the codespace ranges) give their values as other readers take them.
TEST(GlyphFallback, EntriesOutsideThePartialCodespaceCount) {
  std::vector<CCase> cases;
  CCase c = Case("simple font, Macintosh table", Line(kFigures), kFigures);
  c.codespace = kLowerCase;
  cases.push_back(c);
  c.name = "simple font, (3, 0) table";
  c.symbolTable = true;
  cases.push_back(c);
  c = cases.front();
  c.name = "composite font";
  c.composite = true;
  c.glyphs = Renumbered(c.glyphs);
  c.codespace = "<0000> <0000>";
  cases.push_back(c);
  CheckTargets(cases, "outside_codespace.pdf");
}

// Codes no entry gives take the text the font gives them; a code nothing maps gives none.
TEST(GlyphFallback, CodesNoEntryGivesTakeTheTextTheFontGives) {
  auto leftOut = [](CGlyph& g) {
    if (!(g.shows[0] >= U'a' && g.shows[0] <= U'z')) g.map = "-";
  };
  const auto line = Edited(Line(kFigures), leftOut);
  const auto numbered = Renumbered(line);
  std::vector<CCase> cases;
  CCase c = Case("standard encoding of a symbolic font without names", line, kFigures);
  cases.push_back(c);
  c.name = "codes in a (3, 0) table";
  c.symbolTable = true;
  cases.push_back(c);
  c = cases.front();
  c.name = "non-symbolic font";
  c.flags = 32;
  cases.push_back(c);
  c = cases.front();
  c.name = "WinAnsiEncoding";
  c.encoding = "WinAnsiEncoding";
  cases.push_back(c);
  c = cases.front();
  c.name = "codes named by /Differences";
  c.glyphs = numbered;
  c.differences = NamesOf(numbered);
  cases.push_back(c);
  c = cases.front();
  c.name = "glyph names of the program";
  c.glyphs = Edited(numbered, [](CGlyph& g) { g.name = AglName(g.shows[0]); });
  cases.push_back(c);
  c = cases.front();
  c.name = "the program's Unicode table";
  c.glyphs = Edited(numbered, [](CGlyph& g) { g.unicode = static_cast<int>(g.shows[0]); });
  c.symbolTable = true;  // a symbolic font's codes select glyphs through its (3, 0) table
  cases.push_back(c);
  c = cases.front();
  c.name = "composite font, glyph names";
  c.composite = true;
  c.codespace = "<0000> <FFFF>";
  c.glyphs = Edited(numbered, [](CGlyph& g) { g.name = AglName(g.shows[0]); });
  cases.push_back(c);
  c.name = "composite font, the program's Unicode table";
  c.glyphs = Edited(numbered, [](CGlyph& g) { g.unicode = static_cast<int>(g.shows[0]); });
  cases.push_back(c);
  // Codes no encoding names (below 32), no names, no Unicode table: nothing gives their text.
  c = cases.front();
  c.name = "codes nothing maps";
  c.glyphs = numbered;
  c.expected = "et ales otal";
  cases.push_back(c);
  // The map gives Cyrillic letters for the codes the standard encoding gives Latin ones: the codes
  // it leaves out take no Latin letter.
  c = cases.front();
  c.name = "map of another script than the standard encoding";
  c.glyphs = Line("\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD", [](CGlyph& g) {
    static const std::map<char32_t, int> cp1251 = {{U'П', 0xCF}, {U'е', 0xE5}, {U'р', 0xF0}, {U'в', 0xE2},
                                                   {U'п', 0xEF}, {U'и', 0xE8}, {U'м', 0xEC}, {U'н', 0xED}};
    if (!g.blank) g.code = cp1251.at(g.shows[0]);
    if (g.shows[0] == U'р') g.map = "-";
  });
  c.expected = "\xD0\x9F\xD0\xB5\xD0\xB2 \xD0\xBF\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD";
  cases.push_back(c);
  CheckTargets(cases, "left_out.pdf");
}

TEST(GlyphFallback, ADrawnBlankSeparatesWords) {
  const char* const text = "Two words here 12 34";
  const auto line = Line(text);
  std::vector<CCase> cases;
  auto spaces = [&](const char* name, const std::function<void(CGlyph&)>& edit, bool composite = false) {
    CCase c = Case(name, Edited(line, [&](CGlyph& g) {
              if (g.blank) edit(g);
            }),
            text);
    if (composite) {
      c.composite = true;
      c.codespace = "<0000> <FFFF>";
      c.glyphs = Renumbered(c.glyphs);
    }
    cases.push_back(c);
  };
  spaces("space left out", [](CGlyph& g) { g.map = "-"; });
  spaces("blank of a code no encoding names, left out", [](CGlyph& g) {
    g.map = "-";
    g.code = 3;
  });
  spaces("blank mapped to nothing", [](CGlyph& g) { g.map = ""; });
  spaces("blank mapped to U+FFFD", [](CGlyph& g) { g.map = "\xEF\xBF\xBD"; });
  spaces("composite font, blank left out", [](CGlyph& g) { g.map = "-"; }, true);
  spaces("composite font, blank mapped to nothing", [](CGlyph& g) { g.map = ""; }, true);
  // A Cyrillic font whose map disagrees with the standard encoding: its space code takes no
  // letter from it, but its blank still separates the words.
  CCase c = Case("space of a Cyrillic font left out", Line("\xD0\x94\xD0\xB2\xD0\xB0 \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0"),
          "\xD0\x94\xD0\xB2\xD0\xB0 \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0");
  c.glyphs = Edited(Renumbered(c.glyphs), [](CGlyph& g) {
    g.code += 0xC0;
    if (g.blank) {
      g.code = 0x20;
      g.map = "-";
    }
  });
  cases.push_back(c);
  CheckTargets(cases, "blanks.pdf");
}

// A map value U+FFFD or a private-use value gives way to the character the font names; else it
// stays where it stands, as does a composite font's glyph nothing gives.
TEST(GlyphFallback, ReplacementAndPrivateUseValuesTakeTheCharacterTheFontNames) {
  const char* const kReplacement = "\xEF\xBF\xBD";
  std::vector<CCase> cases;
  CCase c = Case("leader dots mapped to U+FFFD, glyph named period", Line("Chapter 1 ..... 7", [&](CGlyph& g) {
                   if (g.shows == U".") {
                     g.map = kReplacement;
                     g.name = "period";
                   }
                 }),
                 "Chapter 1 ..... 7");
  cases.push_back(c);
  c.name = "leader dots mapped to U+FFFD, named by /Differences";
  c.glyphs = Edited(c.glyphs, [](CGlyph& g) { g.name.clear(); });
  c.differences = {{'.', "period"}};
  cases.push_back(c);
  c = Case("bullet mapped to U+F0B7 in a Symbol font", Line("\xE2\x80\xA2 Item", [](CGlyph& g) {
             if (g.shows == U"\u2022") {
               g.code = 0xB7;
               g.map = "\xEF\x82\xB7";
             }
           }),
           "\xE2\x80\xA2 Item");
  c.baseFont = "BAAAAA+SymbolMT";
  cases.push_back(c);
  c.name = "bullet mapped to U+F0B7, glyph named bullet";
  c.baseFont = "AAAAAA+Arial";
  c.glyphs = Edited(c.glyphs, [](CGlyph& g) {
    if (g.code == 0xB7) g.name = "bullet";
  });
  cases.push_back(c);
  // A diamond the map leaves out in a Symbol font: the Symbol encoding gives it.
  c = Case("diamond of a Symbol font left out", Line("25 \xE2\x99\xA6", [](CGlyph& g) {
             if (g.shows == U"\u2666") {
               g.code = 0xA8;
               g.map = "-";
             }
           }),
           "25 \xE2\x99\xA6");
  c.baseFont = "CAAAAA+SymbolMT";
  cases.push_back(c);
  // A figure whose digit the map gives U+FFFD and nothing names keeps its place.
  c = Case("digit mapped to U+FFFD in a figure", Renumbered(Line("\xDB\xB1\xDB\xB4\xDB\xB0\xDB\xB2", [&](CGlyph& g) {
             if (g.shows == U"\u06F4") g.map = kReplacement;
           })),
           "\xDB\xB1\xEF\xBF\xBD\xDB\xB0\xDB\xB2");
  cases.push_back(c);
  c.name = "composite font, digit mapped to U+FFFD in a figure";
  c.composite = true;
  c.codespace = "<0000> <FFFF>";
  cases.push_back(c);
  c = Case("composite font, a letter nothing gives", Renumbered(Line("Constructor", [](CGlyph& g) {
             if (g.shows == U"n") g.map = "-";
           })),
           "Co\xEF\xBF\xBDstructor");
  c.composite = true;
  c.codespace = "<0000> <FFFF>";
  cases.push_back(c);
  // A Cyrillic font with no usable map whose Unicode table puts its letters at Latin-1 values (a
  // font made for an 8-bit code page): no Latin letters.
  c = Case("composite font without a usable map, Latin-1 Unicode table", Renumbered(Line("\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2", [](CGlyph& g) {
             static const std::map<char32_t, int> latin1 = {{U'П', 0xCF}, {U'е', 0xE5}, {U'р', 0xF0}, {U'в', 0xE2}};
             g.unicode = latin1.at(g.shows[0]);
             g.map = "-";
           })),
           "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  c.composite = true;
  c.codespace = "<0000> <FFFF>";
  cases.push_back(c);
  // A contents line's tab leader under an /ActualText of a tab and U+FFFD for each dot: the
  // glyphs' own text stands.
  c = Case("leader dots under an /ActualText of U+FFFD", Line("Chapter 1 ..... 7"), "Chapter 1 ..... 7");
  c.glyphs[10].actualText = "\t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
  c.glyphs[10].covers = 5;
  cases.push_back(c);
  CheckTargets(cases, "replaced.pdf");
}

// A soft hyphen drawn as a blank is no hyphen, a byte order mark in a map value is no text, and no
// blank goes next to a zero-width non-joiner.
TEST(GlyphFallback, SoftHyphenByteOrderMarkAndNonJoinerAddNoCharacter) {
  std::vector<CCase> cases;
  cases.push_back(Case("soft hyphen drawn as a blank", Line("co\xC2\xAD" "operate", [](CGlyph& g) {
                         if (g.shows == U"\u00AD") {
                           g.blank = true;
                           g.advance = 250;
                         }
                       }),
                       "cooperate"));
  cases.push_back(Case("byte order mark before a value", Line("Alpha", [](CGlyph& g) {
                         if (g.shows == U"A") g.map = "\xEF\xBB\xBF" "A";
                       }),
                       "Alpha"));
  // Persian drawn right to left in visual order (the glyphs left to right), a non-joiner as a blank
  // of no advance with the producer's room beside it.
  const char* const visual = "\xD8\xAF\xD9\x88\xD8\xB4\xE2\x80\x8C\xDB\x8C\xD9\x85";  // د و ش ZWNJ ی م
  const char* const logical = "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xB4\xD9\x88\xD8\xAF";
  for (const bool before : {true, false}) {
    CCase c = Case(before ? "room after the non-joiner" : "room before the non-joiner", Renumbered(Line(visual)), logical);
    for (size_t i = 0; i < c.glyphs.size(); ++i)
      if (c.glyphs[i].shows == U"\u200C") {
        c.glyphs[i].blank = true;
        c.glyphs[i].advance = 0;
        (before ? c.glyphs[i] : c.glyphs[i - 1]).gapAfter = 300;
      }
    cases.push_back(c);
  }
  CheckTargets(cases, "controls.pdf");
}

// A glyph name gives a character only by the rules of glyph names or by what the font says of the
// glyph; a name holding a bare number (a check mark named Q72011 on a tax form, a pi font's bracket
// named C0) is no code, and the glyph stays U+FFFD where it stands, in a line that still reads left
// to right (read as the decimal code 72011 - 70000, U+07DB, it made the line right to left).
TEST(GlyphFallback, GlyphNamesGiveCharactersByTheirRules) {
  const char* const kReplacement = "\xEF\xBF\xBD";
  auto line = [&](const std::string& name, int unicode = 0) {
    CCase c = Case("", Line("Mark \xE2\x9C\x93 done", [&](CGlyph& g) {
                     if (g.shows == U"\u2713") {
                       g.code = 0x80;
                       g.name = name;
                       g.unicode = unicode;
                     }
                   }),
                   "");
    c.noMap = true;
    c.encoding = "WinAnsiEncoding";
    c.differences = {{0x80, name}};
    return c;
  };
  struct CRow {
    const char* label;
    std::string name;
    int unicode;  // the program's Unicode table maps this value to the glyph
    bool known;   // the line reads "Mark ✓ done", else "Mark U+FFFD done"
  } rows[] = {
      {"uniXXXX", "uni2713", 0, true},
      {"uXXXX", "u2713", 0, true},
      {"uniXXXX with a suffix", "uni2713.alt", 0, true},
      {"bare number after one letter", "Q72011", 0, false},
      {"bare number, tax form", "H12011", 0, false},
      {"pi font's short name", "C0", 0, false},
      {"g and the glyph number", "g123", 0, false},
      {"g and the glyph number, the program's Unicode table", "g123", 0x2713, true},
  };
  std::vector<CCase> cases;
  std::list<std::string> labels;  // the cases point into its strings, which must not move
  for (const CRow& r : rows) {
    labels.push_back(std::string(r.label) + " (" + r.name + ")");
    CCase c = line(r.name, r.unicode);
    c.name = labels.back().c_str();
    c.expected = r.known ? "Mark \xE2\x9C\x93 done" : "";
    cases.push_back(c);
  }
  std::list<std::string> unknown;  // a list: the cases point into its strings, which must not move
  for (CCase& c : cases)
    if (!*c.expected) {
      unknown.push_back(std::string("Mark ") + kReplacement + " done");
      c.expected = unknown.back().c_str();
    }
  // The Dingbats font (not embedded) gives its glyphs' characters by their names a1 ... a191.
  CCase c = Case("ZapfDingbats, named by /Differences", Line("AB"), "\xE2\x9C\x81\xE2\x97\x97");
  c.noMap = true;
  c.embedded = false;
  c.baseFont = "ZapfDingbats";
  c.differences = {{'A', "a1"}, {'B', "a81"}};
  cases.push_back(c);
  c.name = "ZapfDingbats, its own encoding";
  c.differences.clear();
  c.glyphs = Line("!w");
  c.expected = "\xE2\x9C\x81\xE2\x97\x97";
  cases.push_back(c);
  CheckTargets(cases, "glyph_names.pdf");
}

// A glyph whose text nothing gives (no map entry, a glyph name such as g486 that no rule reads) keeps
// U+FFFD, but for a hyphen drawn as a bar: a review's CHART-MASTER lost its hyphen so. Each case changes
// one property of the hyphen's bar (230 units long, 76 high, 220 above the baseline, as the real font
// draws it); only a bar of a hyphen's size and height reads as a hyphen.
TEST(GlyphFallback, AGlyphNothingNamesReadsAsAHyphenWhenItDrawsAHyphensBar) {
  const char* const kReplacement = "\xEF\xBF\xBD";
  struct CRow {
    const char* label;
    std::vector<int> bar;
    bool hyphen;  // the line reads CHART-MASTER, else CHART U+FFFD MASTER
  } rows[] = {
      {"a hyphen's bar", {50, 220, 280, 296}, true},
      {"a short hyphen's bar", {40, 250, 200, 300}, true},
      {"a dash's length", {0, 220, 500, 296}, false},
      {"an underscore's height", {0, -120, 230, -44}, false},
      {"a macron's height", {50, 620, 280, 696}, false},
      {"a square's height", {50, 220, 280, 450}, false},
      {"a letter's box", {50, 0, 280, 700}, false},
  };
  std::vector<CCase> cases;
  std::list<std::string> texts;  // the cases point into its strings, which must not move
  for (const CRow& r : rows) {
    // Each line numbered, so that each case's line is told from the others'.
    const std::string number = " " + std::to_string(cases.size() + 1);
    texts.push_back((r.hyphen ? std::string("CHART-MASTER") : std::string("CHART") + kReplacement + "MASTER") + number);
    CCase c = Case(r.label, Line(("CHART-MASTER" + number).c_str(), [&r](CGlyph& g) {
                     if (g.shows != U"-") return;
                     g.code = 3;
                     g.map = "-";
                     g.name = "g486";
                     g.advance = 319;
                     g.outline = r.bar;
                   }),
                   texts.back().c_str());
    c.encoding = "WinAnsiEncoding";
    c.differences = {{3, "g486"}};
    c.codespace = "<26> <90>";
    cases.push_back(c);
  }
  CheckTargets(cases, "hyphen_bars.pdf");
}

// A control code is no text a page shows, whatever a map gives: the glyph takes the character the
// font names (its glyph name, the Symbol encoding of a Symbol font), else U+FFFD (a Wingdings arrow
// whose map gives its code, U+0093, left a table of arrows saying nothing).
TEST(GlyphFallback, ControlCodesAreNoText) {
  std::vector<CCase> cases;
  auto arrow = [](const char* map, const char* name) {
    return Line("Up \xE2\x86\x91 down", [=](CGlyph& g) {
      if (g.shows == U"\u2191") {
        g.code = 0x94;
        g.map = map;
        g.name = name;
      }
    });
  };
  cases.push_back(Case("C1 value, nothing names the glyph", arrow("\xC2\x94", ""), "Up \xEF\xBF\xBD down"));
  cases.push_back(Case("C1 value, glyph named arrowup", arrow("\xC2\x94", "arrowup"), "Up \xE2\x86\x91 down"));
  cases.push_back(Case("C0 value, glyph named arrowup", arrow("\x05", "arrowup"), "Up \xE2\x86\x91 down"));
  CCase c = Case("composite font, C1 value", Renumbered(arrow("\xC2\x94", "")), "Up \xEF\xBF\xBD down");
  c.composite = true;
  c.codespace = "<0000> <FFFF>";
  cases.push_back(c);
  c.name = "composite font, C1 value, glyph named arrowup";
  c.glyphs = Renumbered(arrow("\xC2\x94", "arrowup"));
  c.expected = "Up \xE2\x86\x91 down";
  cases.push_back(c);
  // Code 0xAD of the Symbol encoding is the arrow up.
  c = Case("Symbol font, C1 value", arrow("\xC2\x81", ""), "Up \xE2\x86\x91 down");
  for (CGlyph& g : c.glyphs)
    if (g.code == 0x94) g.code = 0xAD;
  c.baseFont = "DAAAAA+SymbolMT";
  cases.push_back(c);
  CheckTargets(cases, "control_codes.pdf");
}

// What an /ActualText gives: a soft hyphen the page does not show is no hyphen, where it stands for a
// drawn blank the blank stays; a byte order mark is no text, and a text of nothing else leaves the
// glyphs their own text.
TEST(GlyphFallback, ReplacementTextSoftHyphenAndByteOrderMark) {
  std::vector<CCase> cases;
  auto over = [](const char* text, const char* actual, size_t at, int covers) {
    std::vector<CGlyph> glyphs = Line(text);
    glyphs[at].actualText = actual;
    glyphs[at].covers = covers;
    return glyphs;
  };
  // Lakeview 70042: the blank's replacement text is a soft hyphen.
  cases.push_back(Case("soft hyphen over a drawn blank", over("Lakeview 70042", "\xC2\xAD", 8, 1), "Lakeview 70042"));
  cases.push_back(Case("soft hyphen over a blank at the line's end", over("5,000/ ", "\xC2\xAD", 6, 1), "5,000/"));
  cases.push_back(Case("soft hyphen inside a word's text", over("cooperate now", "co\xC2\xADoperate", 0, 9), "cooperate now"));
  // A hyphen the page draws stays.
  cases.push_back(Case("soft hyphen over a drawn hyphen", over("re- enter", "\xC2\xAD", 2, 1), "re- enter"));
  cases.push_back(Case("byte order mark over a blank", over("Running head", "\xEF\xBB\xBF", 7, 1), "Running head"));
  cases.push_back(Case("byte order mark over a letter", over("Running head", "\xEF\xBB\xBF", 8, 1), "Running head"));
  cases.push_back(Case("byte order mark before a letter", over("Alpha beta", "\xEF\xBB\xBF" "A", 0, 1), "Alpha beta"));
  CheckTargets(cases, "replacement_text.pdf");
}

// A zero-width non-joiner given as the /ActualText of a space glyph of another font, drawn as a text
// object of its own where the next part of the word starts (a web page printed to PDF draws Persian
// so, each part of a word in visual order): the non-joiner stays in its word with no blank beside it,
// wherever near the join the space glyph stands.
TEST(GlyphFallback, NonJoinerDrawnOnItsOwnStaysInItsWord) {
  if (!HaveReaders()) GTEST_SKIP() << "python3-docx or openpyxl is missing";
  // The letters (a Type 0 font, CID n on glyph n) and the space glyph's font (a simple font).
  const std::u32string letters = U"\u0645\u06CC\u0631\u0648\u0646\u062F\u0628\u0647";  // م ی ر و ن د ب ه
  brisktest::TrueTypeFont letterFont;
  std::string entries;
  for (size_t i = 0; i < letters.size(); ++i) {
    const int gid = letterFont.glyph(500);
    entries += "<" + Hex(gid, 4) + "> <" + Utf16Hex(letters.substr(i, 1)) + ">\n";
  }
  brisktest::FontDictSpec letterSpec;
  letterSpec.baseFont = "AAAAAA+PersianTest";
  letterSpec.composite = true;
  letterSpec.program = letterFont.build();
  letterSpec.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def /CMapType 2 def\n"
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" + std::to_string(letters.size()) +
                         " beginbfchar\n" + entries + "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
  for (size_t i = 1; i <= letters.size(); ++i) letterSpec.widths[static_cast<int>(i)] = 500;
  brisktest::TrueTypeFont spaceFont;
  const int space = spaceFont.glyph(250);
  spaceFont.blank(space).mapCode(0x20, space);
  brisktest::FontDictSpec spaceSpec;
  spaceSpec.baseFont = "BAAAAA+SerifTest";
  spaceSpec.program = spaceFont.build();
  spaceSpec.widths[0x20] = 250;
  spaceSpec.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /S def /CMapType 2 def\n"
                        "1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar\n<20> <0020>\nendbfchar\n"
                        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  // Glyphs (1-based CIDs) in visual order, left to right, at 12 points (6 points each).
  auto part = [](double x, const std::vector<int>& cids) {
    std::string hex;
    for (int cid : cids) hex += Hex(cid, 4);
    return "BT /P 12 Tf " + std::to_string(x) + " 700 Td <" + hex + "> Tj ET\n";
  };
  struct CRow {
    const char* name;
    double shift;  // of the space glyph from where the right part starts, in points (3 points: a space)
  } rows[] = {{"space glyph where the next part starts", 0}, {"half a space before it", -1.5}, {"a whole space before it", -3}};
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::vector<std::pair<std::string, std::string>> expected;
  for (const CRow& r : rows) {
    // "به" at 85 to 97, "روند" at 100 to 124, the non-joiner, "می" from 124.
    std::string content = part(85, {8, 7}) + part(100, {6, 5, 4, 3});
    content += "/Span <</ActualText <FEFF200C>>> BDC BT /S 12 Tf " + std::to_string(124 + r.shift) + " 700 Td ( ) Tj ET EMC\n";
    content += part(124, {2, 1});
    pdf.page(content);
    expected.emplace_back(r.name, "\xD9\x85\xDB\x8C\xE2\x80\x8C\xD8\xB1\xD9\x88\xD9\x86\xD8\xAF \xD8\xA8\xD9\x87");
  }
  pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    brisktest::AddFontResource(ctx, doc, page, "P", letterSpec);
    brisktest::AddFontResource(ctx, doc, page, "S", spaceSpec);
  });
  const auto path = src / "non_joiner.pdf";
  ASSERT_TRUE(pdf.save(path));
  if (const char* keep = std::getenv("BRISK_KEEP_FIXTURES")) std::filesystem::copy_file(path, std::filesystem::path(keep) / "non_joiner.pdf", std::filesystem::copy_options::overwrite_existing);
  CheckOutputs(path, expected);
}

namespace {

// The installed font's program with only the tables that draw its glyphs (head, hhea, maxp, hmtx,
// loca, glyf), as subsetting writers embed it: no Unicode table, glyph names or substitutions.
std::string OutlinesOnly(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return {};
  std::string data;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  std::fclose(f);
  auto u16 = [&data](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1])); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2); };
  if (data.size() < 12) return {};
  struct CTable {
    std::string tag, bytes;
  };
  std::vector<CTable> kept;
  for (unsigned i = 0, n = u16(4); i < n && 12 + 16 * i + 16 <= data.size(); ++i) {
    const size_t rec = 12 + 16 * i;
    const std::string tag = data.substr(rec, 4);
    if (tag != "head" && tag != "hhea" && tag != "maxp" && tag != "hmtx" && tag != "loca" && tag != "glyf") continue;
    const uint32_t off = u32(rec + 8), len = u32(rec + 12);
    if (off + static_cast<uint64_t>(len) > data.size()) return {};
    kept.push_back({tag, data.substr(off, len)});
  }
  auto put16 = [](std::string& s, unsigned v) { s += static_cast<char>(v >> 8 & 0xFF), s += static_cast<char>(v & 0xFF); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, v >> 16), put16(s, v & 0xFFFF); };
  std::string out;
  const unsigned n = static_cast<unsigned>(kept.size());
  unsigned pow2 = 1, log2 = 0;
  while (pow2 * 2 <= n) pow2 *= 2, ++log2;
  put32(out, 0x00010000);
  put16(out, n), put16(out, pow2 * 16), put16(out, log2), put16(out, n * 16 - pow2 * 16);
  uint32_t offset = 12 + 16 * n;
  std::string body;
  for (const CTable& t : kept) {
    uint32_t sum = 0;
    std::string padded = t.bytes + std::string((4 - t.bytes.size() % 4) % 4, '\0');
    for (size_t i = 0; i < padded.size(); i += 4)
      sum += static_cast<uint32_t>(static_cast<unsigned char>(padded[i]) << 24 | static_cast<unsigned char>(padded[i + 1]) << 16 |
                                   static_cast<unsigned char>(padded[i + 2]) << 8 | static_cast<unsigned char>(padded[i + 3]));
    out += t.tag;
    put32(out, sum), put32(out, offset + static_cast<uint32_t>(body.size())), put32(out, static_cast<uint32_t>(t.bytes.size()));
    body += padded;
  }
  return out + body;
}

}  // namespace

// A composite font whose program has no Unicode table or glyph names and whose map gives U+FFFD for
// the glyphs shaping produced (cairo's subsets of Amiri): where the installed font of the font's
// name draws a glyph with the same outline, the glyph reads as the letters the installed font's
// Unicode table and its substitutions, read in reverse, give that glyph; the initial and medial
// yeh, which the Arabic and the Persian letter share, as the one the font's map gives; the
// elongation a ligature stretches a letter with is no text. A font of
// another installed font's outlines, a name no installed font has, or a map of other letters gives
// nothing.
TEST(GlyphFallback, GlyphsTheMapLeavesOutReadAsTheInstalledFontOfTheirNameDrawsThem) {
  const CResolvedFont amiri = ResolveFontName(L"Amiri-Regular", false, false);
  if (!amiri.m_bOpened || amiri.m_strFile.empty()) GTEST_SKIP() << "Amiri is not installed";
  const std::string program = OutlinesOnly(amiri.m_strFile);
  ASSERT_FALSE(program.empty());
  // The installed font's glyphs by name, with their advances.
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(lib, amiri.m_strFile.c_str(), 0, &face), 0);
  std::map<std::string, std::pair<int, int>> glyphs;  // name: glyph, advance
  for (const char* name : {"uni0645", "uni0627.fina", "uni0644.medi", "uni0633.init", "uni062A.fina", "uni064A.medi",
                           "uni0628.init", "uni064A.fina", "uni06CC.fina", "uni0627.fina_Tatweel"}) {
    const FT_UInt g = FT_Get_Name_Index(face, const_cast<char*>(name));
    ASSERT_NE(g, 0u) << name;
    ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE), 0);
    glyphs[name] = {static_cast<int>(g), static_cast<int>(face->glyph->advance.x)};
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // "سلام بيت" as the page shows it, left to right: بيت (teh final, yeh medial, beh initial), a gap,
  // سلام (meem, alef final, lam medial, seen initial).
  const char* const drawn[] = {"uni062A.fina", "uni064A.medi", "uni0628.init", nullptr,
                               "uni0645",      "uni0627.fina", "uni0644.medi", "uni0633.init"};
  struct CInstalledCase {
    const char* name;
    std::string baseFont;
    std::vector<std::pair<std::string, const char*>> mapped;  // glyph name, value (UTF-16 hex); others U+FFFD
    std::vector<const char*> holds, lacks;                      // words the output holds, words it lacks
    const char* alef = "uni0627.fina";                          // the glyph drawn for the final alef
  };
  const CInstalledCase cases[] = {
      {"contextual forms, the map gives the Arabic yeh", "ZYROEA+Amiri-Regular", {{"uni064A.fina", "064A"}},
       {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}, {}},
      {"the map gives the Persian yeh", "ZYROEA+Amiri-Regular", {{"uni06CC.fina", "06CC"}},
       {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xDB\x8C\xD8\xAA"}, {"\xD8\xA8\xD9\x8A\xD8\xAA"}},
      {"nothing tells the yeh", "ZYROEA+Amiri-Regular", {},
       {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"}, {"\xD8\xA8\xD9\x8A\xD8\xAA", "\xD8\xA8\xDB\x8C\xD8\xAA"}},
      {"a name without a subset tag", "Amiri-Regular", {{"uni064A.fina", "064A"}},
       {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}, {}},
      {"another installed font's name", "ZYROEA+Amiri-Bold", {{"uni064A.fina", "064A"}},
       {}, {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}},
      {"a name no installed font has", "ZYROEA+NoSuchFont-Regular", {{"uni064A.fina", "064A"}},
       {}, {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}},
      {"a map of Latin letters", "ZYROEA+Amiri-Regular", {{"uni064A.fina", "0041"}},
       {}, {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}},
      {"an alef stretched by a ligature with the elongation", "ZYROEA+Amiri-Regular", {{"uni064A.fina", "064A"}},
       {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xA8\xD9\x8A\xD8\xAA"}, {}, "uni0627.fina_Tatweel"},
  };
  if (!HaveReaders()) GTEST_SKIP() << "python3-docx is missing";
  brisktest::TempDir dir;
  for (const CInstalledCase& c : cases) {
    SCOPED_TRACE(c.name);
    brisktest::FontDictSpec spec;
    spec.baseFont = c.baseFont;
    spec.program = program;
    spec.composite = true;
    std::string content = "BT /F9 24 Tf 72 700 Td [<";
    std::string entries;
    int count = 0;
    for (const char* name : drawn) {
      if (!name) {
        content += "> -400 <";
        continue;
      }
      const auto [gid, advance] = glyphs.at(std::string(name) == "uni0627.fina" ? c.alef : name);
      content += brisktest::Hex(gid, 4);
      spec.widths[gid] = advance;
    }
    content += ">] TJ ET\n";
    for (const auto& [name, advance] : glyphs) {
      const auto mapped = std::find_if(c.mapped.begin(), c.mapped.end(), [&](const auto& m) { return m.first == name; });
      entries += "<" + brisktest::Hex(advance.first, 4) + "> <" + (mapped != c.mapped.end() ? mapped->second : "FFFD") + ">\n";
      ++count;
    }
    spec.toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-UCS def /CMapType 2 def\n"
                     "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                     std::to_string(count) + " beginbfchar\n" + entries + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
    brisktest::PdfFixture pdf;
    pdf.page(content);
    pdf.onPage([&](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) { brisktest::AddFontResource(ctx, doc, page, "F9", spec); });
    const auto path = dir / "installed.pdf";
    ASSERT_TRUE(pdf.save(path));
    for (const auto& [dest, reader] : {std::pair<int, const char*>{kDestDocx, "docx"}, {kDestEpub, "epub"}}) {
      CJobHarness job;
      PDFFileInfo* rec = job.AddTarget(path, dest, 0);
      job.Run();
      ASSERT_EQ(rec->stateIndex(), kStateDone) << reader << ": " << rec->failReason();
      const std::string text = " " + Collapsed(jobtest::OutputText(reader, rec->destFilePathName())) + " ";
      for (const char* word : c.holds) EXPECT_NE(text.find(std::string(" ") + word + " "), std::string::npos) << reader << " lacks " << word << ":" << text;
      for (const char* word : c.lacks) EXPECT_EQ(text.find(word), std::string::npos) << reader << " holds " << word << ":" << text;
    }
  }
}
