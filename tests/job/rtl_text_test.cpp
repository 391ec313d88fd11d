// Right-to-left text (Hebrew, Arabic) as PDFs draw it, in visual order, reaches Word and Excel in
// logical order: paragraphs and table cells, with figures, Latin words, brackets and the lam-alef
// ligature inside; Word marks right-to-left paragraphs, and a left-to-right paragraph quoting a
// Hebrew phrase stays left to right. Read back with python-docx and openpyxl and compared with the
// logical strings. The fixture varies one property at a time: the font embedded or not, Arabic in
// presentation forms (with a ligature glyph whose ToUnicode gives two letters) or in plain letters,
// and the text drawn as one string per line or one glyph at a time (from the right, from the left,
// or with the glyphs set a little apart). A second page varies what decides direction: lines whose
// direction is not that of most of their letters, figures set apart from a label in columns (drawn
// as typed or laid out in the right-to-left row), figures beside a Latin word in its font or in the
// Hebrew one, and bracketed figures in a ruled table drawn as LibreOffice draws them.
#include <gtest/gtest.h>

#include <fribidi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct CVariant {
  const char* name;
  bool embedded;
  bool presentationForms;
  bool glyphByGlyph;      // each glyph in its own BT..ET, from the right unless fromLeft
  bool fromLeft = false;
  float tracking = 0;     // points between one glyph and the next
};

// One glyph as the page draws it: its glyph id, its advance (em) and the text its ToUnicode gives.
struct CGlyph {
  int gid = 0;
  float advance = 0;
  std::u32string text;
  size_t at = 0;       // place of its first character in the logical string
  bool latin = false;  // drawn in Times (/F2, WinAnsi): gid is then the character's code
};

std::u32string U32(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Glyph ids and advances from the font, in a MuPDF scope of their own.
bool LookUpGlyphs(std::vector<char32_t>& codes, std::vector<int>& gids, std::vector<float>& advances,
                  const char* fontPath) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  bool ok = true;
  fz_font* font = nullptr;
  fz_try(ctx) {
    font = fz_new_font_from_file(ctx, nullptr, fontPath, 0, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
      gids[i] = fz_encode_character(ctx, font, static_cast<int>(codes[i]));
      advances[i] = fz_advance_glyph(ctx, font, gids[i], 0);
    }
  }
  fz_always(ctx) fz_drop_font(ctx, font);
  fz_catch(ctx) ok = false;
  fz_drop_context(ctx);
  return ok;
}

// The glyphs of a logical string in visual order, as a producer lays it out with the bidirectional
// algorithm: brackets of right-to-left runs drawn as their mirror images, with the code of the
// character they show (or, without `shapeCodes`, of the one they stand for); Arabic joined into
// presentation forms with lam-alef as one ligature glyph, or left as plain letters; glyphs of the
// font at `fontPath`.
std::vector<CGlyph> VisualGlyphs(const std::string& logical, bool rtl, bool forms, bool shapeCodes = true,
                                 const char* fontPath = kFontPath) {
  std::u32string text = U32(logical);
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiChar> str(text.begin(), text.end());
  std::vector<FriBidiCharType> types(str.size());
  std::vector<FriBidiBracketType> brackets(str.size());
  std::vector<FriBidiLevel> levels(str.size());
  std::vector<FriBidiArabicProp> joining(str.size());
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) return {};
  std::vector<FriBidiChar> shaped = str;
  fribidi_get_joining_types(str.data(), n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  fribidi_shape((shapeCodes ? FRIBIDI_FLAG_SHAPE_MIRRORING : 0) | (forms ? FRIBIDI_FLAG_SHAPE_ARAB_PRES : 0),
                levels.data(), n, joining.data(), shaped.data());
  // Units in logical order: one glyph each, lam before alef as one ligature glyph with forms.
  std::vector<CGlyph> units;
  std::vector<FriBidiCharType> unitTypes;
  std::vector<FriBidiLevel> unitLevels;
  for (size_t i = 0; i < str.size(); ++i) {
    CGlyph g;
    if (forms && str[i] == 0x0644 && i + 1 < str.size() && str[i + 1] == 0x0627) {
      g.text = U"\u0644\u0627";
      g.gid = 0xFEFB;  // the code to look the glyph up by, replaced below
      g.at = i;
      unitTypes.push_back(types[i]);
      unitLevels.push_back(levels[i]);
      units.push_back(g);
      ++i;
      continue;
    }
    g.text = std::u32string(1, shaped[i]);
    g.gid = static_cast<int>(shaped[i]);
    g.at = i;
    unitTypes.push_back(types[i]);
    unitLevels.push_back(levels[i]);
    units.push_back(g);
  }
  std::vector<FriBidiStrIndex> map(units.size());
  for (size_t i = 0; i < map.size(); ++i) map[i] = static_cast<FriBidiStrIndex>(i);
  if (!fribidi_reorder_line(0, unitTypes.data(), static_cast<FriBidiStrIndex>(units.size()), 0, base,
                            unitLevels.data(), nullptr, map.data()))
    return {};
  std::vector<CGlyph> visual;
  for (FriBidiStrIndex k : map) visual.push_back(units[static_cast<size_t>(k)]);
  std::vector<char32_t> codes;
  for (const CGlyph& g : visual) codes.push_back(static_cast<char32_t>(g.gid));
  std::vector<int> gids(codes.size());
  std::vector<float> advances(codes.size());
  if (!LookUpGlyphs(codes, gids, advances, fontPath)) return {};
  for (size_t i = 0; i < visual.size(); ++i) {
    if (gids[i] == 0) return {};
    visual[i].gid = gids[i];
    visual[i].advance = advances[i];
  }
  return visual;
}

std::string Hex4(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// Draws the glyphs at 12 points from x on baseline y (PDF space): as one string, or one glyph at a
// time from the right or from the left, `tracking` points apart.
std::string DrawLine(const std::vector<CGlyph>& glyphs, float x, float y, const CVariant& v) {
  std::vector<float> at;
  float pen = x;
  for (const CGlyph& g : glyphs) {
    at.push_back(pen);
    pen += g.advance * 12 + v.tracking;
  }
  std::string content;
  if (!v.glyphByGlyph) {
    content = "BT /F9 12 Tf " + (v.tracking != 0 ? std::to_string(v.tracking) + " Tc " : std::string()) +
              "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm <";
    for (const CGlyph& g : glyphs) content += Hex4(g.gid);
    return content + "> Tj ET\n";
  }
  for (size_t k = 0; k < glyphs.size(); ++k) {
    const size_t i = v.fromLeft ? k : glyphs.size() - 1 - k;
    content += "BT /F9 12 Tf 1 0 0 1 " + std::to_string(at[i]) + " " + std::to_string(y) + " Tm <" +
               Hex4(glyphs[i].gid) + "> Tj ET\n";
  }
  return content;
}

float Width(const std::vector<CGlyph>& glyphs, float tracking) {
  float w = 0;
  for (const CGlyph& g : glyphs) w += g.advance * 12 + tracking;
  return w - tracking;
}

const char* const kHebrewLines[] = {"הדוח השנתי לשנת 2024 מציג הכנסות של 1,234.5 שקלים (נטו)",
                                    "המנהל Daniel Cohen אישר את התקציב ב-15.03.2024"};
const char* const kArabicLines[] = {"يعرض التقرير لعام 2024 إيرادات قدرها 12% فقط",
                                    "الاستثمار الإجمالي 45,678 (3.5) دينار"};
const char* const kMixedLine = "The phrase תוצר מקומי גולמי was quoted in 2024.";
const char* const kLatinLine = "Plain English text stays as it is (2024).";
// A ruled right-to-left table: its first column stands on the right.
const std::vector<std::vector<std::string>> kTable = {{"שנה", "סך הכל", "לנפש"},
                                                      {"الناتج المحلي", "1,234.5", "(3.5)"}};

struct CFixture {
  std::string content;
  std::vector<CGlyph> glyphs;  // every glyph drawn, for the ToUnicode map
};

void AddLine(CFixture& f, const std::string& logical, bool rtl, float y, const CVariant& v, float left, float right) {
  std::vector<CGlyph> g = VisualGlyphs(logical, rtl, v.presentationForms);
  ASSERT_FALSE(g.empty()) << "DejaVu Sans lacks a glyph of: " << logical;
  f.content += DrawLine(g, rtl ? right - Width(g, v.tracking) : left, y, v);
  f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
}

CFixture BuildPage(const CVariant& v) {
  CFixture f;
  float y = 740;
  for (const char* line : kHebrewLines) AddLine(f, line, true, y -= 24, v, 72, 540);
  for (const char* line : kArabicLines) AddLine(f, line, true, y -= 24, v, 72, 540);
  AddLine(f, kMixedLine, false, y -= 24, v, 72, 540);
  f.content += "BT /F1 12 Tf 72 " + std::to_string(y -= 24) + " Td (" + kLatinLine + ") Tj ET\n";
  // The table: 3 columns of 120 points from x 120, rows of 24 points, ruled all round.
  const float top = y - 40, rowH = 24, colW = 120, x0 = 120;
  for (size_t r = 0; r <= kTable.size(); ++r)
    f.content += std::to_string(x0) + " " + std::to_string(top - rowH * r) + " m " + std::to_string(x0 + 3 * colW) +
                 " " + std::to_string(top - rowH * r) + " l S\n";
  for (int c = 0; c <= 3; ++c)
    f.content += std::to_string(x0 + colW * c) + " " + std::to_string(top) + " m " + std::to_string(x0 + colW * c) +
                 " " + std::to_string(top - rowH * kTable.size()) + " l S\n";
  for (size_t r = 0; r < kTable.size(); ++r)
    for (size_t c = 0; c < 3; ++c) {
      const float cellRight = x0 + colW * static_cast<float>(3 - c);  // logical column 1 on the right
      AddLine(f, kTable[r][c], true, top - rowH * static_cast<float>(r) - 17, v, cellRight - colW + 6, cellRight - 6);
    }
  return f;
}

// A ToUnicode CMap giving each glyph drawn the text it stands for.
std::string ToUnicode(const std::vector<CGlyph>& glyphs) {
  std::vector<std::string> entries;
  std::vector<int> seen;
  for (const CGlyph& g : glyphs) {
    if (g.latin || std::find(seen.begin(), seen.end(), g.gid) != seen.end()) continue;
    seen.push_back(g.gid);
    std::string hex;
    for (char32_t c : g.text) hex += Hex4(static_cast<int>(c));
    entries.push_back("<" + Hex4(g.gid) + "> <" + hex + ">");
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /BriskTest def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (size_t i = 0; i < entries.size(); i += 100) {
    const size_t n = std::min<size_t>(100, entries.size() - i);
    cmap += std::to_string(n) + " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) cmap += entries[k] + "\n";
    cmap += "endbfchar\n";
  }
  return cmap + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Adds DejaVu Sans (or the font at fontPath) as the Type 0 font /F9 (or resName) of the page, with
// the given ToUnicode map, embedded or not. Runs inside the fixture's MuPDF error handling.
void AddFont(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string* cmap, bool embedded,
             const char* fontPath = kFontPath, const char* resName = "F9") {
  fz_font* font = fz_new_font_from_file(ctx, nullptr, fontPath, 0, 0);
  pdf_obj* ref = pdf_add_cid_font(ctx, doc, font);
  fz_drop_font(ctx, font);
  pdf_obj* dict = pdf_resolve_indirect(ctx, ref);
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(cmap->data()),
                                                  cmap->size());
  pdf_obj* stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
  fz_drop_buffer(ctx, buf);
  pdf_dict_put_drop(ctx, dict, PDF_NAME(ToUnicode), stream);
  if (!embedded) {
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(DescendantFonts)), 0);
    pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
    pdf_dict_del(ctx, descriptor, PDF_NAME(FontFile2));
  }
  pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
  pdf_dict_puts_drop(ctx, fonts, resName, ref);
}

// Paragraphs (P, right-to-left flag, text, a tab read as a blank), the tab stops of paragraphs that
// have them (S, text, tabs in the text, stop positions in twips), table rows (T, cells joined by
// " | "), Excel cells (C) and the alt text of EPUB pictures (A: a table written as a picture carries
// its text), NFKC-normalised with blanks collapsed and bidi control marks (which only steer how a
// figure is shown) dropped, one a line.
const char* const kReadBack = R"PY(
import re, sys, unicodedata
BIDI = re.compile("[\u200e\u200f\u202a-\u202e\u2066-\u2069]")
def norm(s): return " ".join(BIDI.sub("", unicodedata.normalize("NFKC", s)).split())
kind, path = sys.argv[1], sys.argv[2]
if kind == "docx":
    import docx
    from docx.oxml.ns import qn
    d = docx.Document(path)
    for p in d.element.body.iter(qn("w:p")):
        ppr = p.find(qn("w:pPr"))
        bidi = ppr is not None and ppr.find(qn("w:bidi")) is not None
        text = "".join((e.text or "") if e.tag == qn("w:t") else "\t" for e in p.iter(qn("w:t"), qn("w:tab"))
                       if e.tag == qn("w:t") or e.getparent().tag == qn("w:r"))
        print("P\t%d\t%s" % (bidi, norm(text)))
        stops = [] if ppr is None else [t.get(qn("w:pos")) for t in ppr.iter(qn("w:tab"))]
        if stops: print("S\t%s\t%d\t%s" % (norm(text), text.count("\t"), ",".join(stops)))
    for t in d.tables:
        for r in t.rows:
            print("T\t" + " | ".join(norm(c.text) for c in r.cells))
elif kind == "epub":
    import html, re, zipfile
    z = zipfile.ZipFile(path)
    for n in z.namelist():
        if n.endswith((".xhtml", ".html")):
            for alt in re.findall(r'alt="([^"]*)"', z.read(n).decode("utf-8")):
                if alt: print("A\t" + norm(html.unescape(alt)))
else:
    import openpyxl, warnings
    warnings.simplefilter("ignore")
    for ws in openpyxl.load_workbook(path).worksheets:
        for r in ws.iter_rows(values_only=True):
            for v in r:
                if v is not None: print("C\t" + norm(str(v)))
)PY";

std::vector<std::string> ReadBack(const std::string& kind, const std::string& path, const std::filesystem::path& dir) {
  const auto script = dir / "read_back.py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(kReadBack, f);
    std::fclose(f);
  }
  const std::string out = RunCommand("/usr/bin/python3 " + Quote(script.string()) + " " + kind + " " + Quote(path));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

// Converts the PDF to `dest` (Excel by ruling lines or by text position, `method` 1 or 2) and reads
// the output back (ReadBack); a job that does not end done adds a failure and gives nothing.
std::vector<std::string> ConvertAndReadBack(const std::filesystem::path& pdf, int dest, const std::filesystem::path& dir,
                                            int method = 2) {
  CJobHarness job;
  PDFFileInfo* file = job.Add(pdf, dest);
  if (dest == kDestXlsx) {
    ExcelConvertOption option;
    option.m_detectMethod = method;
    file->setExcelOption(option);
  }
  job.Run();
  if (file->stateIndex() != kStateDone) {
    ADD_FAILURE() << pdf.filename() << ": " << file->failReason();
    return {};
  }
  const char* kind = dest == kDestXlsx ? "xlsx" : dest == kDestEpub ? "epub" : "docx";
  return ReadBack(kind, file->destFilePathName(), dir);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& row) {
  std::string s;
  for (const std::string& c : row) s += (s.empty() ? "" : " | ") + c;
  return s;
}

}  // namespace

TEST(RightToLeftText, WordExcelAndEpubHoldLogicalTextAndDirection) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  const CVariant variants[] = {{"embedded, forms, one string", true, true, false},
                               {"plain Arabic letters", true, false, false},
                               {"font not embedded", false, true, false},
                               {"one glyph at a time", true, true, true},
                               {"plain letters one glyph at a time", true, false, true},
                               {"one glyph at a time from the left", true, true, true, true},
                               {"one glyph at a time, a tenth of an em apart", true, true, true, false, 1.2f}};
  brisktest::TempDir src;
  for (const CVariant& v : variants) {
    SCOPED_TRACE(v.name);
    CFixture page = BuildPage(v);
    if (HasFatalFailure()) return;
    const std::string cmap = ToUnicode(page.glyphs);
    brisktest::PdfFixture pdf;
    pdf.page(page.content);
    const bool embedded = v.embedded;
    pdf.onPage([&cmap, embedded](fz_context* ctx, pdf_document* doc, pdf_obj* p, int) {
      AddFont(ctx, doc, p, &cmap, embedded);
    });
    const auto path = src / (std::string("rtl") + std::to_string(&v - variants) + ".pdf");
    ASSERT_TRUE(pdf.save(path));

    CJobHarness word;
    PDFFileInfo* docx = word.Add(path, kDestDocx);
    word.Run();
    ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
    const std::vector<std::string> lines = ReadBack("docx", docx->destFilePathName(), src.path());
    for (const char* rtl : kHebrewLines) EXPECT_TRUE(Has(lines, std::string("P\t1\t") + rtl)) << rtl;
    for (const char* rtl : kArabicLines) EXPECT_TRUE(Has(lines, std::string("P\t1\t") + rtl)) << rtl;
    // The left-to-right lines may share a paragraph: it holds them and is left to right.
    for (const char* ltr : {kMixedLine, kLatinLine})
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [ltr](const std::string& l) {
        return l.rfind("P\t0\t", 0) == 0 && l.find(ltr) != std::string::npos;
      })) << ltr;
    // The table: cells in logical order (a right-to-left table) or in the page's column order.
    for (const auto& row : kTable) {
      const std::vector<std::string> mirrored(row.rbegin(), row.rend());
      EXPECT_TRUE(Has(lines, "T\t" + Joined(row)) || Has(lines, "T\t" + Joined(mirrored))) << Joined(row);
      // A cell with letters is a right-to-left paragraph.
      for (const std::string& cell : row)
        if (static_cast<unsigned char>(cell[0]) >= 0x80) {
          EXPECT_TRUE(Has(lines, "P\t1\t" + cell)) << cell;
        }
    }

    const std::vector<std::string> cells = ConvertAndReadBack(path, kDestXlsx, src.path(), 1);
    for (const auto& row : kTable)
      for (const std::string& cell : row) {
        // Figures become numbers: without their thousands separator, negative in brackets.
        std::string bare = cell.size() > 2 && cell.front() == '(' ? "-" + cell.substr(1, cell.size() - 2) : cell;
        bare.erase(std::remove(bare.begin(), bare.end(), ','), bare.end());
        EXPECT_TRUE(Has(cells, "C\t" + cell) || Has(cells, "C\t" + bare)) << cell;
      }

    // EPUB writes the table as a picture whose alt text is the table's text, read from its grid.
    CJobHarness book;
    PDFFileInfo* epub = book.Add(path, kDestEpub);
    book.Run();
    ASSERT_EQ(epub->stateIndex(), kStateDone) << epub->failReason();
    // The alt text reads the cells of each row in reading order, the first (rightmost) cell first.
    const std::vector<std::string> alts = ReadBack("epub", epub->destFilePathName(), src.path());
    for (const auto& row : kTable) {
      std::string cells;
      for (const std::string& cell : row) cells += " " + cell;
      EXPECT_TRUE(std::any_of(alts.begin(), alts.end(), [&cells](const std::string& a) {
        return a.rfind("A\t", 0) == 0 && (" " + a.substr(2) + " ").find(cells + " ") != std::string::npos;
      })) << cells << " not in: " << Joined(alts);
    }
  }
}

namespace {

// Advances (em) of the Times-Roman glyphs of characters, in a MuPDF scope of their own.
bool TimesAdvances(const std::u32string& codes, std::vector<float>& advances) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  bool ok = true;
  fz_font* font = nullptr;
  fz_try(ctx) {
    font = fz_new_base14_font(ctx, "Times-Roman");
    for (size_t i = 0; i < codes.size(); ++i)
      advances[i] = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, static_cast<int>(codes[i])), 0);
  }
  fz_always(ctx) fz_drop_font(ctx, font);
  fz_catch(ctx) ok = false;
  fz_drop_context(ctx);
  return ok;
}

// WinAnsi code of a character of the Latin parts.
int WinAnsi(char32_t c) { return c == U'\u201C' ? 0x93 : c == U'\u201D' ? 0x94 : static_cast<int>(c); }

// Draws glyphs at 12 points from x on baseline y, each run of one font as one string: DejaVu Sans
// (/F9) or Times (/F2).
std::string DrawGlyphs(const std::vector<CGlyph>& glyphs, float x, float y) {
  std::string content;
  for (size_t i = 0; i < glyphs.size();) {
    const bool latin = glyphs[i].latin;
    std::string text;
    const float at = x;
    for (; i < glyphs.size() && glyphs[i].latin == latin; ++i) {
      if (!latin) {
        text += Hex4(glyphs[i].gid);
      } else {
        char buf[8];
        const int c = glyphs[i].gid;
        std::snprintf(buf, sizeof buf, c < 0x20 || c > 0x7E || c == '(' || c == ')' || c == '\\' ? "\\%03o" : "%c", c);
        text += buf;
      }
      x += glyphs[i].advance * 12;
    }
    content += std::string("BT /") + (latin ? "F2" : "F9") + " 12 Tf 1 0 0 1 " + std::to_string(at) + " " +
               std::to_string(y) + " Tm " + (latin ? "(" + text + ")" : "<" + text + ">") + " Tj ET\n";
  }
  return content;
}

// The glyphs of a logical string laid out in the given direction, the characters of `latin` parts
// (Latin words, and figures typed after them, as a word processor sets them) in Times.
std::vector<CGlyph> MixedGlyphs(const std::string& logical, bool rtl, const std::vector<std::string>& latin,
                                bool shapeCodes = true) {
  std::vector<CGlyph> glyphs = VisualGlyphs(logical, rtl, true, shapeCodes);
  const std::u32string text = U32(logical);
  std::u32string codes;
  std::vector<CGlyph*> turned;
  for (const std::string& part : latin) {
    const size_t from = text.find(U32(part)), to = from + U32(part).size();
    if (from == std::u32string::npos) return {};
    for (CGlyph& g : glyphs)
      if (g.at >= from && g.at < to && g.text.size() == 1) {
        g.latin = true;
        turned.push_back(&g);
        codes.push_back(text[g.at]);
      }
  }
  std::vector<float> advances(codes.size());
  if (!TimesAdvances(codes, advances)) return {};
  for (size_t i = 0; i < turned.size(); ++i) {
    turned[i]->gid = WinAnsi(codes[i]);
    turned[i]->advance = advances[i];
  }
  return glyphs;
}

// A line the page shows: right-to-left ones set from the right margin, left-to-right ones from the
// left margin.
struct CMixedLine {
  const char* name;
  const char* text;
  bool rtl;
  std::vector<std::string> latin;
};

// A right-to-left row of fields set apart by column gaps: a label, then figures, each field
// right-aligned at its column; the figures drawn as typed (as a spreadsheet or a word processor's
// tabbed fields print them), or laid out as the right-to-left row's text. With a `gap`, the fields
// stand that many points apart from the right margin on, closer than a word space and a half.
struct CFieldRow {
  const char* name;
  std::vector<std::string> fields;
  bool figuresAsTyped;
  float gap = 0;
};

const float kFieldRights[] = {540, 400, 260};

// A ruled right-to-left table of a label, a figure and a note, drawn as LibreOffice draws it: each
// cell a string of its own, a Latin label in Times, the figure laid out in the right-to-left cell
// with its brackets (the code of the character they stand for) drawn apart from the figure.
const std::vector<std::vector<std::string>> kFigureTable = {
    {"Zenova X200", "(4.5%)", "נשלח ללקוח"}, {"כבלי רשת", "-3.2%", "החזרה חלקית"}, {"מסכי מגע", "(12)", "הזמנה חוזרת"}};

}  // namespace

TEST(RightToLeftText, FiguresKeepTheirDirectionAndParagraphsTheirOwn) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  // Lines whose direction is not that of most of their letters, and figures beside Latin words.
  const CMixedLine lines[] = {
      {"right-to-left line with more Latin than Hebrew letters", "הותקן Norvex CloudSync Pro 5.2.1 בשרת", true,
       {"Norvex CloudSync Pro 5.2.1"}},
      {"left-to-right line with more Hebrew than Latin letters", "Read “ספר הנהלים הפנימיים של מחלקת הכספים” first.",
       false, {"Read “", "” first."}},
      {"figures typed after Hebrew before a Latin word", "בשנת 2024 Microsoft הודיעה על מוצר", true, {"Microsoft"}},
      {"left-to-right line ending in Hebrew words", "The phrase is תוצר מקומי", false, {"The phrase is"}},
  };
  // Rows of a label and figures in columns, varying how the figures are drawn.
  const CFieldRow rows[] = {
      {"figures drawn as typed", {"יתרה", "-4.3", "125 007"}, true},
      {"figures laid out in the right-to-left row", {"עמלה", "-0.75", "310 040"}, false},
      {"grouped figures laid out in the row, their first group short", {"יתרה", "4 686", "1 250 000"}, false},
      {"columns close together", {"תוצר מקומי", "-4.3", "1,234.5"}, true, 7},
      {"columns close together, figures laid out in the row", {"צריכה פרטית", "987.25", "-17.8"}, false, 7},
  };
  CFixture f;
  float y = 740;
  for (const CMixedLine& l : lines) {
    const std::vector<CGlyph> g = MixedGlyphs(l.text, l.rtl, l.latin);
    ASSERT_FALSE(g.empty()) << l.name;
    f.content += DrawGlyphs(g, l.rtl ? 540 - Width(g, 0) : 72, y -= 60);
    f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
  }
  for (const CFieldRow& r : rows) {
    y -= r.gap > 0 ? 40 : 60;
    float right = kFieldRights[0];
    for (size_t i = 0; i < r.fields.size(); ++i) {
      const std::vector<CGlyph> g = VisualGlyphs(r.fields[i], i == 0 || !r.figuresAsTyped, true);
      ASSERT_FALSE(g.empty()) << r.name;
      const float x = (r.gap > 0 ? right : kFieldRights[i]) - Width(g, 0);
      f.content += DrawGlyphs(g, x, y);
      right = x - r.gap;
      f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
    }
  }
  // The table: 3 columns of 120 points from x 180, rows of 24 points, ruled all round; its first
  // column on the right.
  const float top = y - 60, rowH = 24, colW = 120, x0 = 180;
  const size_t nRows = kFigureTable.size();
  for (size_t r = 0; r <= nRows; ++r)
    f.content += std::to_string(x0) + " " + std::to_string(top - rowH * r) + " m " + std::to_string(x0 + 3 * colW) +
                 " " + std::to_string(top - rowH * r) + " l S\n";
  for (int c = 0; c <= 3; ++c)
    f.content += std::to_string(x0 + colW * c) + " " + std::to_string(top) + " m " + std::to_string(x0 + colW * c) +
                 " " + std::to_string(top - rowH * nRows) + " l S\n";
  for (size_t r = 0; r < nRows; ++r) {
    const float base = top - rowH * static_cast<float>(r) - 17;
    for (size_t c = 0; c < 3; ++c) {
      const std::string& cell = kFigureTable[r][c];
      const bool latin = static_cast<unsigned char>(cell.front()) < 0x80;  // a Latin product name
      const std::vector<CGlyph> g = MixedGlyphs(cell, true, latin ? std::vector<std::string>{cell} : std::vector<std::string>{}, false);
      ASSERT_FALSE(g.empty()) << cell;
      f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
      float x = x0 + colW * static_cast<float>(3 - c) - 6 - Width(g, 0);
      // Brackets apart from what they hold, each piece a string of its own, from the right.
      std::vector<std::vector<CGlyph>> pieces(1);
      for (const CGlyph& glyph : g) {
        const bool bracket = glyph.text == U"(" || glyph.text == U")";
        if (bracket && !pieces.back().empty()) pieces.emplace_back();
        pieces.back().push_back(glyph);
        if (bracket) pieces.emplace_back();
      }
      std::vector<float> at;
      for (const std::vector<CGlyph>& piece : pieces) {
        at.push_back(x);
        x += Width(piece, 0);
      }
      for (size_t k = pieces.size(); k-- > 0;)
        if (!pieces[k].empty()) f.content += DrawGlyphs(pieces[k], at[k], base);
    }
  }

  brisktest::TempDir src;
  const std::string cmap = ToUnicode(f.glyphs);
  brisktest::PdfFixture pdf;
  pdf.page(f.content);
  pdf.onPage([&cmap](fz_context* ctx, pdf_document* doc, pdf_obj* p, int) { AddFont(ctx, doc, p, &cmap, true); });
  const auto path = src / "figures.pdf";
  ASSERT_TRUE(pdf.save(path));

  CJobHarness word;
  PDFFileInfo* docx = word.Add(path, kDestDocx);
  word.Run();
  ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
  const std::vector<std::string> paragraphs = ReadBack("docx", docx->destFilePathName(), src.path());
  for (const CMixedLine& l : lines)
    EXPECT_TRUE(Has(paragraphs, std::string("P\t") + (l.rtl ? "1" : "0") + "\t" + l.text)) << l.name;
  for (const CFieldRow& r : rows) {
    if (r.gap > 0) continue;  // fields closer than the reading's column gap: Excel's alone
    SCOPED_TRACE(r.name);
    const std::string text = r.fields[0] + " " + r.fields[1] + " " + r.fields[2];
    EXPECT_TRUE(Has(paragraphs, "P\t1\t" + text)) << text;
    // A tab before each figure, to a stop measured from the right margin (the page's right edge)
    // to the right edge of the figure's column.
    const auto stops = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [&text](const std::string& p) { return p.rfind("S\t" + text + "\t", 0) == 0; });
    int tabs = 0, first = 0, second = 0;
    if (stops == paragraphs.end() || std::sscanf(stops->c_str() + 3 + text.size(), "%d\t%d,%d", &tabs, &first, &second) != 3) {
      ADD_FAILURE() << "no two tab stops";
      continue;
    }
    EXPECT_EQ(tabs, 2);
    EXPECT_NEAR(first, (612 - kFieldRights[1]) * 20, 40) << *stops;
    EXPECT_NEAR(second, (612 - kFieldRights[2]) * 20, 40) << *stops;
  }
  for (const auto& row : kFigureTable) {
    const std::vector<std::string> mirrored(row.rbegin(), row.rend());
    EXPECT_TRUE(Has(paragraphs, "T\t" + Joined(row)) || Has(paragraphs, "T\t" + Joined(mirrored))) << Joined(row);
  }

  // Excel by text position holds each field in a cell of its own, figures as the numbers they
  // show, and a line in one cell, in reading order; by ruling lines, each cell of the table.
  const auto excelCells = [&](int method) { return ConvertAndReadBack(path, kDestXlsx, src.path(), method); };
  const std::vector<std::string> byPosition = excelCells(2);
  for (const CFieldRow& r : rows)
    for (const std::string& field : r.fields) {
      std::string grouped = field;
      grouped.erase(std::remove_if(grouped.begin(), grouped.end(), [](char c) { return c == ' ' || c == ','; }),
                    grouped.end());
      EXPECT_TRUE(Has(byPosition, "C\t" + field) || Has(byPosition, "C\t" + grouped))
          << r.name << ": " << field << " in " << Joined(byPosition);
    }
  for (const CMixedLine& l : lines) EXPECT_TRUE(Has(byPosition, std::string("C\t") + l.text)) << l.name;
  const std::vector<std::string> byRules = excelCells(1);
  const char* const values[] = {"-0.045", "-0.032", "-12"};
  for (size_t r = 0; r < nRows; ++r) {
    EXPECT_TRUE(Has(byPosition, "C\t" + kFigureTable[r][1]) || Has(byPosition, std::string("C\t") + values[r]))
        << kFigureTable[r][1] << " in " << Joined(byPosition);
    EXPECT_TRUE(Has(byRules, "C\t" + kFigureTable[r][0]) && Has(byRules, "C\t" + kFigureTable[r][2])) << r;
    EXPECT_TRUE(Has(byRules, "C\t" + kFigureTable[r][1]) || Has(byRules, std::string("C\t") + values[r]))
        << kFigureTable[r][1] << " in " << Joined(byRules);
  }
}

namespace {

// A right-to-left line drawn word by word, each word a string of its own set from the right with
// blanks all alike and wide (several word spaces): a justified line of few words, or a label and
// figures in evenly spaced columns.
struct CSpreadLine {
  const char* name;
  std::vector<std::string> words;  // in reading order, the first on the right
  float gap;                       // points between neighbouring words
  bool columns;                    // fields in columns (Word keeps tab stops), not a line of text
};

}  // namespace

TEST(RightToLeftText, WordsSpreadAlikeStayALineOfText) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  const CSpreadLine lines[] = {
      {"Hebrew words spread over the column", {"ההנהלה", "מתכננת", "לשפץ", "את", "המחסן"}, 24, false},
      {"a figure among the spread words", {"בשנת", "2024", "נפתחו", "ארבעה", "סניפים"}, 24, false},
      {"wider blanks", {"הוועדה", "פרסמה", "היום", "את", "הדוח"}, 40, false},
      {"a label and years in columns alike", {"שנה", "2022", "2023", "2024"}, 40, true},
  };
  CFixture f;
  float y = 740;
  for (const CSpreadLine& l : lines) {
    float right = 540;
    y -= 60;
    for (const std::string& word : l.words) {
      const std::vector<CGlyph> g = VisualGlyphs(word, true, true);
      ASSERT_FALSE(g.empty()) << l.name;
      right -= Width(g, 0);
      f.content += DrawGlyphs(g, right, y);
      f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
      right -= l.gap;
    }
  }
  brisktest::TempDir src;
  const std::string cmap = ToUnicode(f.glyphs);
  brisktest::PdfFixture pdf;
  pdf.page(f.content);
  pdf.onPage([&cmap](fz_context* ctx, pdf_document* doc, pdf_obj* p, int) { AddFont(ctx, doc, p, &cmap, true); });
  const auto path = src / "spread.pdf";
  ASSERT_TRUE(pdf.save(path));

  CJobHarness word;
  PDFFileInfo* docx = word.Add(path, kDestDocx);
  word.Run();
  ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
  const std::vector<std::string> paragraphs = ReadBack("docx", docx->destFilePathName(), src.path());
  for (const CSpreadLine& l : lines) {
    SCOPED_TRACE(l.name);
    std::string text;
    for (const std::string& w : l.words) text += (text.empty() ? "" : " ") + w;
    EXPECT_TRUE(Has(paragraphs, "P\t1\t" + text)) << text;
    // Tab stops: only fields in columns have them, a tab before each field after the first.
    const auto stops = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [&text](const std::string& p) { return p.rfind("S\t" + text + "\t", 0) == 0; });
    if (!l.columns) {
      EXPECT_TRUE(stops == paragraphs.end()) << *stops;
    } else if (stops == paragraphs.end()) {
      ADD_FAILURE() << "no tab stops";
    } else {
      EXPECT_EQ(std::atoi(stops->c_str() + 3 + text.size()), static_cast<int>(l.words.size()) - 1) << *stops;
    }
  }
}

namespace {

// Two right-to-left columns under a heading across the page and above a closing line across it,
// as producers draw them: each column's lines one after the other, right column first (a
// browser's CSS columns); each printed row of both columns drawn left to right across the page;
// or lines set justified, each word drawn on its own from the right (a word processor's balanced
// section).
enum class EColumnDrawing { ColumnByColumn, RowsAcrossPage, JustifiedWordByWord };

const char* const kColumnHead = "סקירת הרבעון השלישי";
const char* const kColumnFoot = "הדוח המלא יפורסם באתר החברה בסוף החודש";
// The right column's paragraph, then the left column's.
const char* const kColumnText[] = {
    "רשת החנויות סיכמה רבעון יציב עם עלייה קלה במספר הלקוחות בסניפים הגדולים ובמכירות באתר האינטרנט "
    "וההנהלה ציינה כי הביקוש למוצרי חשמל קטנים נשאר גבוה לאורך כל התקופה",
    "בסך הכול נפתחו ארבעה סניפים חדשים שניים באזור המרכז ושניים בדרום ובכל סניף הועסקו בממוצע שלושים "
    "וחמישה עובדים רובם תושבי השכונות הקרובות שעברו הכשרה של שבועיים"};
constexpr float kColumnWidth = 200, kRightColumnRight = 540, kLeftColumnRight = 290;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = text.find(' ', start)) != std::string::npos; start = end + 1)
    out.push_back(text.substr(start, end - start));
  out.push_back(text.substr(start));
  return out;
}

// The words of a paragraph in lines that fit the column (the widths of one string per line).
std::vector<std::vector<std::string>> FillColumn(const std::string& text, const CVariant& v) {
  std::vector<std::vector<std::string>> lines(1);
  for (const std::string& word : Words(text)) {
    std::vector<std::string> candidate = lines.back();
    candidate.push_back(word);
    std::string joined;
    for (const std::string& w : candidate) joined += (joined.empty() ? "" : " ") + w;
    if (!lines.back().empty() && Width(VisualGlyphs(joined, true, v.presentationForms), 0) > kColumnWidth)
      lines.push_back({word});
    else
      lines.back() = candidate;
  }
  return lines;
}

// One line of a column ending at `right`: as one string, or justified (unless it is the
// paragraph's last line) with every word drawn on its own from the right.
std::string DrawColumnLine(CFixture& f, const std::vector<std::string>& words, bool justify, float right, float y,
                           const CVariant& v) {
  std::string joined;
  for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
  if (!justify) {
    std::vector<CGlyph> g = VisualGlyphs(joined, true, v.presentationForms);
    f.glyphs.insert(f.glyphs.end(), g.begin(), g.end());
    return DrawLine(g, right - Width(g, 0), y, v);
  }
  std::vector<std::vector<CGlyph>> pieces;
  float inked = 0;
  for (const std::string& w : words) {
    pieces.push_back(VisualGlyphs(w, true, v.presentationForms));
    inked += Width(pieces.back(), 0);
    f.glyphs.insert(f.glyphs.end(), pieces.back().begin(), pieces.back().end());
  }
  const float gap = pieces.size() > 1 ? (kColumnWidth - inked) / static_cast<float>(pieces.size() - 1) : 0;
  std::string content;
  float pen = right;
  for (const auto& g : pieces) {
    pen -= Width(g, 0);
    content += DrawLine(g, pen, y, v);
    pen -= gap;
  }
  return content;
}

CFixture BuildColumnsPage(EColumnDrawing drawing, const CVariant& v) {
  CFixture f;
  AddLine(f, kColumnHead, true, 740, v, 72, 306 + Width(VisualGlyphs(kColumnHead, true, v.presentationForms), 0) / 2);
  const std::vector<std::vector<std::string>> columns[] = {FillColumn(kColumnText[0], v), FillColumn(kColumnText[1], v)};
  const float rights[] = {kRightColumnRight, kLeftColumnRight};
  const size_t rows = std::max(columns[0].size(), columns[1].size());
  const bool justify = drawing == EColumnDrawing::JustifiedWordByWord;
  auto line = [&](size_t c, size_t r) {
    if (r >= columns[c].size()) return std::string();
    return DrawColumnLine(f, columns[c][r], justify && r + 1 < columns[c].size(), rights[c],
                          700 - 16 * static_cast<float>(r), v);
  };
  if (drawing == EColumnDrawing::RowsAcrossPage) {
    for (size_t r = 0; r < rows; ++r) f.content += line(1, r) + line(0, r);
  } else {
    for (size_t c = 0; c < 2; ++c)
      for (size_t r = 0; r < columns[c].size(); ++r) f.content += line(c, r);
  }
  AddLine(f, kColumnFoot, true, 700 - 16 * static_cast<float>(rows) - 24, v, 72, 540);
  return f;
}

// The page as a PDF with DejaVu Sans embedded as /F9.
bool SaveFixture(const CFixture& page, const std::filesystem::path& path) {
  const std::string cmap = ToUnicode(page.glyphs);
  brisktest::PdfFixture pdf;
  pdf.page(page.content);
  pdf.onPage([&cmap](fz_context* ctx, pdf_document* doc, pdf_obj* p, int) { AddFont(ctx, doc, p, &cmap, true); });
  return pdf.save(path);
}

}  // namespace

// A page of two right-to-left columns reads right column first, and no line of one column joins a
// line of the other, however the columns are drawn: each Word paragraph holds the text of one
// column, in reading order between the heading and the closing line.
TEST(RightToLeftText, TwoColumnsReadRightColumnFirst) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  const struct {
    const char* name;
    EColumnDrawing drawing;
  } drawings[] = {{"column by column", EColumnDrawing::ColumnByColumn},
                  {"rows across the page", EColumnDrawing::RowsAcrossPage},
                  {"justified, word by word from the right", EColumnDrawing::JustifiedWordByWord}};
  const CVariant font{"embedded, one string", true, true, false};
  brisktest::TempDir src;
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.name);
    const auto path = src / (std::string("columns") + std::to_string(&d - drawings) + ".pdf");
    ASSERT_TRUE(SaveFixture(BuildColumnsPage(d.drawing, font), path));
    CJobHarness word;
    PDFFileInfo* docx = word.Add(path, kDestDocx);
    word.Run();
    ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
    const std::vector<std::string> lines = ReadBack("docx", docx->destFilePathName(), src.path());
    std::vector<std::string> texts;
    for (const std::string& l : lines)
      if (l.rfind("P\t", 0) == 0 && l.size() > 4) texts.push_back(l.substr(4));
    std::string all;
    for (const std::string& t : texts) all += t + "\n";
    size_t at = 0;
    for (const char* expected : {kColumnHead, kColumnText[0], kColumnText[1], kColumnFoot}) {
      // One paragraph holds the whole text, marked right to left, after the one before it.
      const size_t found = all.find(std::string(expected) + "\n", at);
      EXPECT_NE(found, std::string::npos) << expected << "\nin:\n" << all;
      EXPECT_TRUE(Has(lines, std::string("P\t1\t") + expected)) << expected;
      if (found != std::string::npos) at = found + 1;
    }
  }
}

namespace {

// Right-to-left paragraphs where the page sets them, and a right-to-left table. DejaVu Sans, 12
// points, margins of 72 points on a page 612 wide.
const char* const kIndentHead = "דוח מכירות שנתי לשנת הכספים";  // bold, centred, drawn condensed
const char* const kAtMargin = "השורה הזאת מסתיימת בשוליים הימניים";
const char* const kIndented = "שורה מוזחת פנימה מן השוליים";
const char* const kSeveralLines =
    "פסקה ארוכה של כמה שורות שכל אחת מהן מתחילה בשוליים הימניים ונגמרת במקום אחר בצד השמאלי של העמוד "
    "כפי שכותבים טקסט מימין לשמאל בלי יישור לשני הצדדים ובלי רווחים נוספים בין המילים כך שהשורות אינן "
    "שוות באורכן";
const std::vector<std::vector<std::string>> kIndentTable = {{"פריט", "כמות", "מחיר"}, {"מחברת", "12", "(3.5)"}};
constexpr float kMarginRight = 540, kIndentedRight = 480, kHeadScale = 0.8f, kHeadCentre = 306;
constexpr float kTableColumn = 120;  // three columns of 120 points

// The page; `head` gets the glyphs of the heading, drawn in DejaVu Sans Bold (/F10). The table's
// columns start at tableLeft.
CFixture BuildIndentPage(const CVariant& v, float tableLeft, std::vector<CGlyph>& head) {
  CFixture f;
  // The heading in bold, drawn at 80 percent of the font's width, centred on the page.
  head = VisualGlyphs(kIndentHead, true, v.presentationForms, true, kBoldFontPath);
  const float headWidth = Width(head, 0) * kHeadScale;
  f.content += "BT /F10 12 Tf 80 Tz 1 0 0 1 " + std::to_string(kHeadCentre - headWidth / 2) + " 720 Tm <";
  for (const CGlyph& g : head) f.content += Hex4(g.gid);
  f.content += "> Tj 100 Tz ET\n";
  AddLine(f, kAtMargin, true, 680, v, 72, kMarginRight);
  AddLine(f, kIndented, true, 650, v, 72, kIndentedRight);
  // Lines of at most 460 points (the margins are 468 apart), each ending at the right margin.
  std::vector<std::vector<std::string>> lines(1);
  for (const std::string& word : Words(kSeveralLines)) {
    std::string joined;
    for (const std::string& w : lines.back()) joined += w + " ";
    if (!lines.back().empty() && Width(VisualGlyphs(joined + word, true, v.presentationForms), 0) > 460)
      lines.push_back({});
    lines.back().push_back(word);
  }
  float y = 620;
  for (const auto& line : lines) {
    std::string joined;
    for (const std::string& w : line) joined += (joined.empty() ? "" : " ") + w;
    AddLine(f, joined, true, y -= 16, v, 72, kMarginRight);
  }
  // The table, ruled, its first column on the right.
  const float top = y - 40, rowH = 24;
  for (size_t r = 0; r <= kIndentTable.size(); ++r)
    f.content += std::to_string(tableLeft) + " " + std::to_string(top - rowH * r) + " m " +
                 std::to_string(tableLeft + 3 * kTableColumn) + " " + std::to_string(top - rowH * r) + " l S\n";
  for (int c = 0; c <= 3; ++c)
    f.content += std::to_string(tableLeft + kTableColumn * c) + " " + std::to_string(top) + " m " +
                 std::to_string(tableLeft + kTableColumn * c) + " " +
                 std::to_string(top - rowH * kIndentTable.size()) + " l S\n";
  for (size_t r = 0; r < kIndentTable.size(); ++r)
    for (size_t c = 0; c < 3; ++c) {
      const float cellRight = tableLeft + kTableColumn * static_cast<float>(3 - c);
      AddLine(f, kIndentTable[r][c], true, top - rowH * static_cast<float>(r) - 17, v, cellRight - kTableColumn + 6,
              cellRight - 6);
    }
  return f;
}

// Word: every right-to-left paragraph (R, its indent on the right in points, its text), the runs of
// bold right-to-left text that are drawn closer than their font sets them (B, the spacing in
// points), the tables (T, right to left or not, the first row's cells in the order written). A PDF
// that LibreOffice rendered: each line (L, its left and right end, its text without blanks, a line
// of Hebrew read back in logical order).
const char* const kLayoutReadBack = R"PY(
import re, subprocess, sys, unicodedata
def norm(s): return " ".join(unicodedata.normalize("NFKC", s).split())
kind, path = sys.argv[1], sys.argv[2]
if kind == "docx":
    import docx
    from docx.oxml.ns import qn
    d = docx.Document(path)
    for p in d.element.body.iter(qn("w:p")):
        ppr = p.find(qn("w:pPr"))
        text = norm("".join(t.text or "" for t in p.iter(qn("w:t"))))
        if ppr is None or ppr.find(qn("w:bidi")) is None or not text: continue
        ind = ppr.find(qn("w:ind"))
        print("R\t%.1f\t%s" % (int(ind.get(qn("w:left"), "0")) / 20 if ind is not None else 0, text))
    for r in d.element.body.iter(qn("w:r")):
        rpr = r.find(qn("w:rPr"))
        if rpr is None or rpr.find(qn("w:b")) is None or rpr.find(qn("w:rtl")) is None: continue
        sp = rpr.find(qn("w:spacing"))
        if sp is not None and int(sp.get(qn("w:val"))) < 0: print("B\t%.2f" % (int(sp.get(qn("w:val"))) / 20))
    for t in d.tables:
        mark = t._tbl.find(qn("w:tblPr") + "/" + qn("w:bidiVisual"))
        bidi = mark is not None and mark.get(qn("w:val"), "1") not in ("0", "false")
        print("T\t%d\t%s" % (bidi, " | ".join(norm(c.text) for c in t.rows[0].cells)))
else:
    out = subprocess.run(["pdftotext", "-bbox-layout", "-f", "1", "-l", "1", path, "-"], capture_output=True,
                         text=True).stdout
    for m in re.finditer(r'<line xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>(.*?)</line>', out, re.S):
        text = "".join(re.findall(r">([^<]*)</word>", m[3]))
        print("L\t%s\t%s\t%s" % (m[1], m[2], text[::-1] if re.search("[\u0590-\u05ff]", text) else text))
)PY";

struct CPlaced {
  float left = 0, right = 0;
  std::string text;
};

std::vector<std::string> RunScript(const char* script, const std::string& kind, const std::string& path,
                                   const std::filesystem::path& dir) {
  const auto file = dir / "layout_read_back.py";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs(script, f);
    std::fclose(f);
  }
  const std::string out = RunCommand("/usr/bin/python3 " + Quote(file.string()) + " " + kind + " " + Quote(path));
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

// The fields of a tab-separated line read back.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
    out.push_back(line.substr(start, end - start));
  out.push_back(line.substr(start));
  return out;
}

// The rendered lines (L) that begin with the word, with their ends.
std::vector<CPlaced> LinesWith(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<CPlaced> out;
  for (const std::string& l : lines) {
    const std::vector<std::string> f = Fields(l);
    if (f.size() == 4 && f[0] == "L" && f[3].rfind(word, 0) == 0) out.push_back({std::stof(f[1]), std::stof(f[2]), f[3]});
  }
  return out;
}

}  // namespace

// A right-to-left paragraph keeps where the page sets it in Word and in RTF, as LibreOffice shows
// them: lines that end at the right margin or short of it, a centred bold heading (drawn narrower
// than its font, which Word scales rather than drawing its letters into each other). A
// right-to-left table shows its first column on the right and each column where the page has it,
// centred (written as a right-to-left table) or not (written from the left in the page's column
// order, as readers place a right-to-left table's indent differently).
TEST(RightToLeftText, WordAndRtfKeepIndentsAlignmentAndTableColumns) {
  if (!std::filesystem::exists(kFontPath) || !std::filesystem::exists(kBoldFontPath))
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos ||
      RunCommand("command -v soffice").empty() || RunCommand("command -v pdftotext").empty())
    GTEST_SKIP() << "python3-docx, LibreOffice or pdftotext is missing";
  const CVariant font{"embedded, one string", true, true, false};
  const struct {
    const char* name;
    float tableLeft;
    bool rightToLeftTable;  // Word's table is a right-to-left one, its first column written first
  } cases[] = {{"table centred", 126, true}, {"table at the right margin", kMarginRight - 3 * kTableColumn, false}};
  brisktest::TempDir src;
  const auto render = src / "render";
  std::filesystem::create_directories(render);
  CJobHarness job;
  std::vector<std::pair<PDFFileInfo*, PDFFileInfo*>> outputs;
  for (const auto& c : cases) {
    std::vector<CGlyph> head;
    const CFixture page = BuildIndentPage(font, c.tableLeft, head);
    ASSERT_FALSE(head.empty());
    const std::string cmap = ToUnicode(page.glyphs), boldCmap = ToUnicode(head);
    brisktest::PdfFixture pdf;
    pdf.page(page.content);
    pdf.onPage([&cmap, &boldCmap](fz_context* ctx, pdf_document* doc, pdf_obj* p, int) {
      AddFont(ctx, doc, p, &cmap, true);
      AddFont(ctx, doc, p, &boldCmap, true, kBoldFontPath, "F10");
    });
    const auto path = src / ("indents" + std::to_string(&c - cases) + ".pdf");
    ASSERT_TRUE(pdf.save(path));
    outputs.emplace_back(job.Add(path, kDestDocx), job.Add(path, kDestDoc));
  }
  job.Run();
  std::string names;
  for (size_t k = 0; k < outputs.size(); ++k) {
    ASSERT_EQ(outputs[k].first->stateIndex(), kStateDone) << outputs[k].first->failReason();
    ASSERT_EQ(outputs[k].second->stateIndex(), kStateDone) << outputs[k].second->failReason();
    std::filesystem::copy_file(outputs[k].first->destFilePathName(), render / ("word" + std::to_string(k) + ".docx"));
    std::filesystem::copy_file(outputs[k].second->destFilePathName(), render / ("rtf" + std::to_string(k) + ".rtf"));
    names += " word" + std::to_string(k) + ".docx rtf" + std::to_string(k) + ".rtf";
  }
  // As LibreOffice shows the Word and the RTF documents.
  RunCommand("cd " + Quote(render.string()) + " && soffice -env:UserInstallation=file://" + render.string() +
             "/profile --headless --convert-to pdf" + names + " >/dev/null 2>&1");

  for (size_t k = 0; k < outputs.size(); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.name);
    // Word's own indents: the room on the right of each paragraph, as on the page.
    const std::vector<std::string> word =
        RunScript(kLayoutReadBack, "docx", outputs[k].first->destFilePathName(), src.path());
    const struct {
      const char* text;
      float rightGap;
    } paragraphs[] = {{kAtMargin, 612 - kMarginRight}, {kIndented, 612 - kIndentedRight}, {kSeveralLines, 612 - kMarginRight}};
    for (const auto& p : paragraphs) {
      const auto at = std::find_if(word.begin(), word.end(), [&p](const std::string& l) {
        const std::vector<std::string> f = Fields(l);
        return f.size() == 3 && f[0] == "R" && f[2] == p.text;
      });
      ASSERT_NE(at, word.end()) << p.text << " is no right-to-left paragraph of its own";
      EXPECT_NEAR(std::stof(Fields(*at)[1]), p.rightGap, 2) << p.text;
    }
    for (const std::string& l : word) EXPECT_NE(l.rfind("B\t", 0), 0u) << "bold right-to-left letters drawn closer: " << l;
    const std::vector<std::string> written(kIndentTable[0].rbegin(), kIndentTable[0].rend());
    EXPECT_TRUE(Has(word, c.rightToLeftTable ? "T\t1\t" + Joined(kIndentTable[0]) : "T\t0\t" + Joined(written)))
        << Joined(word);

    for (const std::string& name : {"word" + std::to_string(k) + ".pdf", "rtf" + std::to_string(k) + ".pdf"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(std::filesystem::exists(render / name)) << "LibreOffice made no PDF";
      const std::vector<std::string> shown = RunScript(kLayoutReadBack, "pdf", (render / name).string(), src.path());
      const struct {
        const char* word;
        float right;
      } ends[] = {{"השורה", kMarginRight}, {"שורה", kIndentedRight}, {"פסקה", kMarginRight}};
      for (const auto& e : ends) {
        const std::vector<CPlaced> found = LinesWith(shown, e.word);
        ASSERT_FALSE(found.empty()) << e.word << " not shown:\n" << Joined(shown);
        EXPECT_NEAR(found.front().right, e.right, 3) << found.front().text;
      }
      const std::vector<CPlaced> head = LinesWith(shown, "דוח");
      ASSERT_FALSE(head.empty()) << Joined(shown);
      EXPECT_NEAR((head.front().left + head.front().right) / 2, kHeadCentre, 4) << head.front().text;
      // Each column of the table where the page has it: the first on the right.
      for (size_t col = 0; col < 3; ++col) {
        const std::vector<CPlaced> cell = LinesWith(shown, kIndentTable[0][col]);
        ASSERT_FALSE(cell.empty()) << kIndentTable[0][col];
        const float right = c.tableLeft + kTableColumn * static_cast<float>(3 - col);
        EXPECT_GT(cell.front().left, right - kTableColumn) << cell.front().text;
        EXPECT_LT(cell.front().right, right + 1) << cell.front().text;
      }
    }
  }
}

namespace {

// Vowel marks, kashida and blanks of right-to-left words as producers draw them, one property a
// page: the marks of a word drawn each after its letter, each before it, or all of them after the
// line as a run of their own (raised, as LibreOffice draws them); a word stretched by kashida
// glyphs that the ToUnicode map leaves out, drawn between the word's pieces; a space glyph that the
// next letter overlaps; a zero-width non-joiner inside a Persian word, a space glyph drawn in place
// with its text in /ActualText. DejaVu Sans, 12 points.
enum class EDrawing { MarksAfterLetter, MarksBeforeLetter, MarksAsOwnRun, Kashida, OverlappedSpace, NonJoiner };

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Glyph ids, advances and the middle of the ink (em, from the origin) of characters of DejaVu Sans.
bool GlyphInk(const std::u32string& codes, std::vector<int>& gids, std::vector<float>& advances,
              std::vector<float>& middles) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return false;
  gids.assign(codes.size(), 0);
  advances.assign(codes.size(), 0);
  middles.assign(codes.size(), 0);
  bool ok = true;
  fz_font* font = nullptr;
  fz_try(ctx) {
    font = fz_new_font_from_file(ctx, nullptr, kFontPath, 0, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
      gids[i] = fz_encode_character(ctx, font, static_cast<int>(codes[i]));
      advances[i] = fz_advance_glyph(ctx, font, gids[i], 0);
      const fz_rect ink = fz_bound_glyph(ctx, font, gids[i], fz_identity);
      middles[i] = (ink.x0 + ink.x1) / 2;
    }
  }
  fz_always(ctx) fz_drop_font(ctx, font);
  fz_catch(ctx) ok = false;
  fz_drop_context(ctx);
  return ok && std::find(gids.begin(), gids.end(), 0) == gids.end();
}

std::string ShowAt(float x, float y, int gid) {
  return "1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm <" + Hex4(gid) + "> Tj\n";
}

// A line of vowelled text ending at x 540 on baseline 700: the letters shaped and laid out right to
// left, each mark centred over (or under) its letter.
CFixture MarkedLine(const std::string& logical, EDrawing drawing) {
  CFixture f;
  std::u32string letters;
  std::vector<std::u32string> marks;  // of each letter
  for (char32_t c : U32(logical)) {
    if (fribidi_get_bidi_type(c) == FRIBIDI_TYPE_NSM && !letters.empty()) {
      marks.back() += c;
    } else {
      letters += c;
      marks.emplace_back();
    }
  }
  const std::vector<CGlyph> glyphs = VisualGlyphs(Utf8(letters), true, true);
  if (glyphs.empty()) return f;
  float x = 540 - Width(glyphs, 0);
  std::string bases = "BT /F9 12 Tf\n", own = "BT /F9 12 Tf\n";
  for (const CGlyph& g : glyphs) {
    const std::u32string& on = marks[g.at];
    std::vector<int> gids;
    std::vector<float> advances, middles;
    if (!on.empty() && !GlyphInk(on, gids, advances, middles)) return CFixture();
    std::string drawn;
    for (size_t k = 0; k < on.size(); ++k) {
      drawn += ShowAt(x + g.advance * 6 - middles[k] * 12, drawing == EDrawing::MarksAsOwnRun ? 703 : 700, gids[k]);
      CGlyph m;
      m.gid = gids[k];
      m.text = std::u32string(1, on[k]);
      f.glyphs.push_back(m);
    }
    const std::string letter = ShowAt(x, 700, g.gid);
    if (drawing == EDrawing::MarksAsOwnRun) {
      bases += letter;
      own += drawn;
    } else {
      bases += drawing == EDrawing::MarksBeforeLetter ? drawn + letter : letter + drawn;
    }
    x += g.advance * 12;
  }
  f.content = bases + "ET\n" + (drawing == EDrawing::MarksAsOwnRun ? own + "ET\n" : "");
  f.glyphs.insert(f.glyphs.end(), glyphs.begin(), glyphs.end());
  return f;
}

// A line ending at x 540 drawn in two pieces, split before logical character `at`: the piece on the
// left (later in the text) first, then what stands between, then the piece on the right. Kashida:
// two overlapping tatweel glyphs that the ToUnicode map leaves out (the word is one word);
// overlapped space: a space glyph that the right piece's first letter overlaps by 0.2 em (two
// words); non-joiner: a space glyph drawn in place for /ActualText U+200C, the right piece starting
// 0.1 point before it.
CFixture PiecesLine(const std::string& logical, size_t at, EDrawing drawing) {
  CFixture f;
  const std::vector<CGlyph> glyphs = VisualGlyphs(logical, true, true);
  std::vector<int> gids;
  std::vector<float> advances, middles;
  const char32_t between = drawing == EDrawing::Kashida ? U'\u0640' : U' ';
  if (glyphs.empty() || !GlyphInk(std::u32string(1, between), gids, advances, middles)) return f;
  std::vector<CGlyph> left, right;
  for (const CGlyph& g : glyphs) {
    if (g.at == at && drawing != EDrawing::Kashida) continue;  // the blank or the non-joiner, drawn below
    (g.at >= at ? left : right).push_back(g);
  }
  const float tatweel = advances[0] * 12;
  const float middle = drawing == EDrawing::Kashida          ? 2 * tatweel - 0.2f * 12
                       : drawing == EDrawing::OverlappedSpace ? tatweel - 0.2f * 12
                                                              : 0;
  float x = 540 - Width(left, 0) - Width(right, 0) - middle;
  std::string content = "BT /F9 12 Tf\n";
  for (const CGlyph& g : left) {
    content += ShowAt(x, 700, g.gid);
    x += g.advance * 12;
  }
  if (drawing == EDrawing::Kashida) {
    content += "1 0 0 1 " + std::to_string(x) + " 700 Tm [<" + Hex4(gids[0]) + "> 200 <" + Hex4(gids[0]) + ">] TJ\n";
  } else if (drawing == EDrawing::NonJoiner) {
    // The letter after it starts a little before it, as positions rounded to a tenth of a point put it.
    content += "/Span <</ActualText <FEFF200C>>> BDC\n" + ShowAt(x, 700, gids[0]) + "EMC\n";
    x -= 0.1f;
  } else {
    content += ShowAt(x, 700, gids[0]);
    CGlyph space;
    space.gid = gids[0];
    space.text = U" ";
    f.glyphs.push_back(space);
  }
  x += middle;
  for (const CGlyph& g : right) {
    content += ShowAt(x, 700, g.gid);
    x += g.advance * 12;
  }
  f.content = content + "ET\n";
  f.glyphs.insert(f.glyphs.end(), left.begin(), left.end());
  f.glyphs.insert(f.glyphs.end(), right.begin(), right.end());
  return f;
}

}  // namespace

// Each page's paragraph in Word holds the words as they were typed: every mark after its letter,
// the pieces of a stretched word as one word, two words apart where a space glyph stands between
// them, and the non-joiner inside the Persian word.
TEST(RightToLeftText, MarksKashidaAndBlanksKeepTheirWords) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx is missing";
  const char* const kVowelled = "كَتَبَ الطَّالِبُ دَرْسًا جَدِيدًا";
  const char* const kPointed = "הַמְּנַהֵל שָׁמַע אֶת הַדִּבּוּר";
  const struct {
    const char* name;
    std::string logical;  // the text the page shows
    EDrawing drawing;
    size_t at = 0;        // where a line drawn in two pieces is split (logical characters)
  } cases[] = {{"Arabic, marks after their letters", kVowelled, EDrawing::MarksAfterLetter},
               {"Arabic, marks before their letters", kVowelled, EDrawing::MarksBeforeLetter},
               {"Arabic, marks as a run of their own", kVowelled, EDrawing::MarksAsOwnRun},
               {"Hebrew, points after their letters", kPointed, EDrawing::MarksAfterLetter},
               {"a word stretched by kashida", "في الاستراتيجية الجديدة", EDrawing::Kashida, 7},
               {"a space glyph overlapped by the next letter", "كتب الطالب", EDrawing::OverlappedSpace, 3},
               {"a non-joiner inside a Persian word", "نشان می\u200cدهد", EDrawing::NonJoiner, 7}};
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::vector<std::string> cmaps;
  for (const auto& c : cases) {
    const CFixture page = c.drawing == EDrawing::MarksAfterLetter || c.drawing == EDrawing::MarksBeforeLetter ||
                                  c.drawing == EDrawing::MarksAsOwnRun
                              ? MarkedLine(c.logical, c.drawing)
                              : PiecesLine(c.logical, c.at, c.drawing);
    ASSERT_FALSE(page.content.empty()) << c.name << ": DejaVu Sans lacks a glyph";
    pdf.page(page.content);
    cmaps.push_back(ToUnicode(page.glyphs));
  }
  pdf.onPage([&cmaps](fz_context* ctx, pdf_document* doc, pdf_obj* p, int index) {
    AddFont(ctx, doc, p, &cmaps[static_cast<size_t>(index)], true);
  });
  const auto path = src / "marks.pdf";
  ASSERT_TRUE(pdf.save(path));
  CJobHarness word;
  PDFFileInfo* docx = word.Add(path, kDestDocx);
  word.Run();
  ASSERT_EQ(docx->stateIndex(), kStateDone) << docx->failReason();
  const std::vector<std::string> lines = ReadBack("docx", docx->destFilePathName(), src.path());
  std::vector<std::string> texts;
  for (const std::string& l : lines)
    if (l.rfind("P\t", 0) == 0 && l.size() > 4) texts.push_back(l);
  // The expected text as the read-back normalises it (NFKC: marks in canonical order).
  const std::string normalise =
      "/usr/bin/python3 -c 'import sys, unicodedata; print(unicodedata.normalize(\"NFKC\", sys.argv[1]))' ";
  ASSERT_EQ(texts.size(), std::size(cases)) << Joined(texts);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string expected = RunCommand(normalise + Quote(cases[i].logical));
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(texts[i], "P\t1\t" + expected) << cases[i].name;
  }
}

// Lines set in spaced letters (a title or a header with letter spacing wider than the narrowest word
// space), each a paragraph of its own: Hebrew with a year and a grouped figure, Latin, Arabic; drawn
// as one string with character spacing or one glyph at a time, the spacing varied.
TEST(RightToLeftText, LetterSpacedLinesKeepTheirWords) {
  if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") != std::string::npos)
    GTEST_SKIP() << "python3-docx or python3-openpyxl is missing";
  struct CLine {
    const char* text;
    bool rtl;
  };
  const CLine lines[] = {{"הדוח השנתי לשנת 2024", true},
                         {"סך הכל 1,234.5 שקלים", true},
                         {"Annual report 2024", false},
                         {"التقرير السنوي 2024", true}};
  const CVariant variants[] = {{"one string, letters 0.12 em apart", true, true, false, false, 1.44f},
                               {"one string, letters 0.16 em apart", true, true, false, false, 1.9f},
                               {"one glyph at a time, 0.16 em apart", true, true, true, false, 1.9f},
                               {"one string, letters 0.2 em apart", true, true, false, false, 2.4f}};
  brisktest::TempDir src;
  for (const CVariant& v : variants) {
    SCOPED_TRACE(v.name);
    CFixture f;
    float y = 720;
    for (const CLine& l : lines) {
      AddLine(f, l.text, l.rtl, y, v, 72, 540);
      if (HasFatalFailure()) return;
      y -= 48;
    }
    const auto path = src / (std::string("spaced") + std::to_string(&v - variants) + ".pdf");
    ASSERT_TRUE(SaveFixture(f, path));
    const std::vector<std::string> paragraphs = ConvertAndReadBack(path, kDestDocx, src.path());
    for (const CLine& l : lines)
      EXPECT_TRUE(Has(paragraphs, std::string("P\t") + (l.rtl ? "1" : "0") + "\t" + l.text))
          << l.text << " in " << Joined(paragraphs);
    const std::vector<std::string> cells = ConvertAndReadBack(path, kDestXlsx, src.path());
    for (const CLine& l : lines) EXPECT_TRUE(Has(cells, std::string("C\t") + l.text)) << l.text << " in " << Joined(cells);
  }
}
