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
// A font with a ToUnicode map says through it what its codes stand for. A code the map leaves out
// stands for the letter its glyph name gives (a name of the Adobe Glyph List, or uniXXXX / uXXXX), or
// else, for an embedded font, the character the font program's own Unicode table maps to its glyph;
// otherwise for no text: never for the Latin letter a standard encoding or a short numeric name would
// give it (a code number says nothing of what an Urdu glyph shows). A code the map maps to nothing
// (an empty destination) stands for no text, and so does, from any of these fallbacks, the Arabic
// elongation (kashida, U+0640), a control code or a private-use value. For simple fonts the per-code
// table holds kNoTextCode for such codes; composite fonts keep MuPDF's U+FFFD for what the map leaves
// out, and the text device asks CGlyphLetters and the font's CCompositeTextFont entry (below).
//
// Fonts that are not embedded (simple and composite) are drawn by a stand-in program. A code whose
// glyph the stand-in lacks is drawn as the stand-in's glyph 0, shared by every such code, so neither
// the stand-in's advance of it nor the one width MuPDF keeps for it (the widest of those codes) is
// the width the page gives the code: its box would cover the blank after it. For such fonts the
// widths the PDF lists for those codes (/Widths, /W and the default width) are kept by the Unicode
// value MuPDF gives each code, the one thing a drawn glyph 0 still tells of its code.
#pragma once

#include <unordered_map>
#include <utility>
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

// The value of a simple font's code that stands for no text (see above): a noncharacter, which no
// text holds; the text device leaves such a glyph without a character.
inline constexpr int kNoTextCode = 0xFFFF;

// Whether a value a fallback gives a glyph is a letter it can stand for: not a control code, the
// Arabic elongation, a private-use value, a surrogate or a noncharacter.
bool IsFallbackLetter(int v);

// The value of a glyph name: a name of the Adobe Glyph List, uniXXXX or uXXXX to uXXXXXX (a suffix
// after '.' ignored); 0 for other names (ligature names joined by '_', short numeric names, ...).
int GlyphNameLetter(const char* name);

// The codes a ToUnicode CMap maps to nothing (an empty destination), as inclusive ranges. MuPDF's
// loaded map does not tell them from codes the map leaves out. At most kMaxEmptyCodes codes.
std::vector<std::pair<unsigned, unsigned>> EmptyToUnicodeCodes(fz_context* ctx, pdf_obj* cmap);
inline constexpr unsigned kMaxEmptyCodes = 1u << 16;

// The widths, in thousandths of an em, the PDF gives (/W) the glyphs of an embedded composite font
// whose font program gives them no advance. MuPDF places the glyphs by the PDF's widths; a cell of
// the program's advance would be a hairline (a line laid out leftwards by negative character
// spacing, one glyph a span, would vanish).
struct CGivenGlyphWidths {
  fz_font* font = nullptr;  // a kept reference, dropped by the holder
  std::unordered_map<int, int> byGlyph;
};

// A composite font with a ToUnicode map: the glyphs of the codes the map maps to nothing.
struct CCompositeTextFont {
  fz_font* font = nullptr;  // a kept reference, dropped by the holder
  bool embedded = false;
  std::vector<int> emptyGlyphs;  // ascending
};

// The letters font programs give their glyphs (GlyphNameLetter of the glyph's name, else the
// character the font's own Unicode table maps to it), each font's table read once, when first asked.
class CGlyphLetters {
 public:
  // 0 when neither gives a letter (IsFallbackLetter).
  int Letter(fz_context* ctx, fz_font* font, int gid);

 private:
  std::unordered_map<const fz_font*, std::unordered_map<int, int>> m_reverse;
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
  std::vector<CCompositeTextFont> m_vecCompositeText;   // composite fonts with a ToUnicode map
  std::vector<CGivenGlyphWidths> m_vecGivenWidths;      // composite fonts with glyphs of no advance
};

// Rewrites the Unicode tables of the page's simple fonts (codes their ToUnicode map leaves out
// included), mends their widths, finds the widths of the glyphs the stand-ins for fonts that are not
// embedded lack and of the glyphs of composite fonts that have no advance, and lists the composite
// fonts with a ToUnicode map (see above). MuPDF errors while
// loading a font skip that font; nothing is reported.
void ApplyPageGlyphNames(fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageFontFix& fix);

}  // namespace nsPDFCapture
