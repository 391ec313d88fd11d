// Unicode values of simple fonts from their glyph names.
//
// Simple fonts (Type1, TrueType, Type3) name the glyph of each code (base encoding plus
// /Differences). Where no ToUnicode map gives a value, MuPDF reads the name through the Adobe
// Glyph List. Producers often use bare numeric names instead ("g12", "G1A", "31", "c065"); for
// those the short-name rules below give a value, after a document-wide decision whether two- and
// three-character names are hexadecimal codes. A code without a name becomes a space.
//
// Before a page is interpreted, ApplyPageGlyphNames loads every simple font the page can reach
// (page resources, forms, patterns, Type3 resources, soft masks, annotation appearances) and
// rewrites the per-code Unicode table of its MuPDF font descriptor; the loaded descriptors are held
// until the page has run, so the interpreter uses the rewritten tables. A font whose /Widths is no
// array (a reference to an object the file lacks, say) takes its widths from its font program, as
// when it has no /Widths (the key is dropped in the open document before the font is loaded),
// instead of drawing all of its glyphs at one point.
//
// Fonts that are not embedded (simple and composite) are drawn by a stand-in program. A code whose
// glyph the stand-in lacks is drawn as the stand-in's glyph 0, shared by every such code, so neither
// the stand-in's advance of it nor the one width MuPDF keeps for it (the widest of those codes) is
// the width the page gives the code: its box would cover the blank after it. For such fonts the
// widths the PDF lists for those codes (/Widths, /W and the default width) are kept by the Unicode
// value MuPDF gives each code, the one thing a drawn glyph 0 still tells of its code.
#pragma once

#include <unordered_map>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/capture/CaptureContext.h"

namespace nsPDFCapture {

// Whether the name is evidence of hexadecimal naming: three characters, a letter and two
// hexadecimal digits, or two hexadecimal digits; in both cases one digit a letter A to F.
bool IsHexGlyphNameSample(const char* name);

// Value of a glyph name that the glyph list does not hold, by the short-name rules; -1 when no
// rule gives a value (also for ".notdef" and for values above 65535).
int DecodeUnlistedGlyphName(const char* name, bool hexNames);

// Unicode value of one code of a simple font. name: the code's glyph name or null; muValue: what
// MuPDF found (0 or U+FFFD for nothing); allNames/count: every glyph name of the font, for the
// document-wide decision, which is taken in cc on the first unlisted name. *decoded is set when
// the value came from the short-name rules.
//  - no name: MuPDF's value when it has one, else U+0020;
//  - a name of the glyph list: MuPDF's value;
//  - another name: the short-name rules' value; when they give none, MuPDF's value when it has
//    one (so no text is lost), else U+0020.
int GlyphNameUnicode(const char* name, int muValue, const char* const* allNames, int count, CCaptureContext& cc,
                     bool* decoded);

// The widths, in thousandths of an em, the PDF gives the codes of a font that is not embedded whose
// glyph the stand-in lacks (see above).
struct CMissingGlyphWidths {
  fz_font* font = nullptr;  // a kept reference, dropped by the holder
  // By Unicode value, the widths of the codes with that value, ascending and each once: one width
  // unless several codes share the value (the contextual forms of an Arabic letter, say).
  std::unordered_map<int, std::vector<int>> byUnicode;
  // Codes with another value: the font's default width, which the PDF gives every code it lists no
  // width for; with every width it lists when it lists more codes than are looked at.
  std::vector<int> other;
};

// Holds the font descriptors loaded for a page and the fonts whose values were decoded.
class CPageFontFix {
 public:
  explicit CPageFontFix(fz_context* ctx) : m_pCtx(ctx) {}
  ~CPageFontFix();
  CPageFontFix(const CPageFontFix&) = delete;
  CPageFontFix& operator=(const CPageFontFix&) = delete;

  fz_context* m_pCtx;
  std::vector<pdf_font_desc*> m_vecKept;
  std::vector<fz_font*> m_vecDecoded;  // kept references
  // Simple fonts other than Type 3 (kept references): their widths, which the PDF gives per code,
  // are MuPDF's per-glyph width table.
  std::vector<fz_font*> m_vecSimple;
  std::vector<CMissingGlyphWidths> m_vecMissingWidths;  // fonts that are not embedded and lack glyphs
};

// Rewrites the Unicode tables of the page's simple fonts, mends their widths and finds the widths of
// the glyphs the stand-ins for fonts that are not embedded lack (see above). MuPDF errors while
// loading a font skip that font; nothing is reported.
void ApplyPageGlyphNames(fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageFontFix& fix);

}  // namespace nsPDFCapture
