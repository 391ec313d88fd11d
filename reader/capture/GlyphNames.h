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
// A font with a ToUnicode map says through it what its codes stand for. The map's entries count as
// the stream writes them: an entry MuPDF ignored (its codes outside the map's codespace ranges, as
// subset fonts named like AAAAAA+Arial carry them) gives its value as any other. A code no entry
// gives takes, in this order, the letter of its glyph name (the font's encoding and /Differences,
// the names of an embedded font program; a name of the Adobe Glyph List, or uniXXXX / uXXXX), the
// character an embedded font program's own Unicode table maps to its glyph, or, for a simple font,
// the value its standard encoding gives the code (MuPDF's value: the encoding's name, or the
// Windows name of the code a font without names draws; the Symbol or Dingbats encoding for a font of
// that name), the last only when the map's entries agree with that encoding (most codes it gives that
// the encoding names get the same value). A fallback never gives a letter of another script than
// the letters the map gives (a code number says nothing of what an Urdu or Cyrillic glyph shows); a
// composite font whose map gives no letters takes no letter from its program's Unicode table. A code
// nothing maps stands for no text in a simple font and keeps MuPDF's U+FFFD in a composite one. A
// code the map maps to nothing (an empty destination) stands for no text, and so does, from any
// fallback, the Arabic elongation (kashida, U+0640) or a control code. For simple fonts the
// per-code table holds kNoTextCode for such codes.
// A code the map gives U+FFFD or a private-use value (U+E000..U+F8FF) stands for the letter its
// glyph name gives, or, in a Symbol or Dingbats font, for the character its standard encoding gives
// the code (the low byte of a value U+F0xx); else it keeps the map's value. The text device takes
// these from the font's CMappedTextFont entry (below).
//
// Fonts that are not embedded (simple and composite) are drawn by a stand-in program. A code whose
// glyph the stand-in lacks is drawn as the stand-in's glyph 0, shared by every such code, so neither
// the stand-in's advance of it nor the one width MuPDF keeps for it (the widest of those codes) is
// the width the page gives the code: its box would cover the blank after it. For such fonts the
// widths the PDF lists for those codes (/Widths, /W and the default width) are kept by the Unicode
// value MuPDF gives each code, the one thing a drawn glyph 0 still tells of its code.
#pragma once

#include <cstdint>
#include <string>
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
// rule gives a value (also for ".notdef" and for values above 65535). Only whether a rule reads the
// name counts (GlyphNameUnicode): a number in a glyph name is no character code.
int DecodeUnlistedGlyphName(const char* name, bool hexNames);

// Unicode value of one code of a simple font. name: the code's glyph name or null; muValue: what
// MuPDF found (0 or U+FFFD for nothing); fontValue: what the font says of the code's glyph (the
// character a Symbol or Dingbats font gives the glyph of that name, the letter of an embedded
// program's glyph; 0 for nothing); allNames/count: every glyph name of the font, for the
// document-wide decision, which is taken in cc on the first unlisted name. *decoded is set when the
// short-name rules read the name (the name is a bare number: the font's glyph cells then take its
// program's metrics); the number gives no value.
//  - no name, or .notdef: MuPDF's value when it has one, else U+0020;
//  - a name of the glyph list: MuPDF's value;
//  - another name: the letter a glyph name gives by the rules of glyph names (uniXXXX, uXXXX to
//    uXXXXXX, a listed name before a '.' suffix), else fontValue, else MuPDF's value of a name that
//    is no bare number, else U+FFFD: a glyph whose text nothing gives stays where it stands. A
//    control code is none of these values.
int GlyphNameUnicode(const char* name, int muValue, int fontValue, const char* const* allNames, int count,
                     CCaptureContext& cc, bool* decoded);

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

// A font with a ToUnicode map, for the text device (see above).
struct CMappedTextFont {
  fz_font* font = nullptr;  // a kept reference, dropped by the holder
  bool embedded = false;
  bool composite = false;
  std::vector<int> emptyGlyphs;  // composite: the glyphs of the codes the map maps to nothing, ascending
  // The value a glyph stands for where MuPDF gives U+FFFD or a private-use value: from an entry MuPDF
  // ignored, a glyph name or a standard encoding; U+FFFD for a composite font's glyph the map gives
  // U+FFFD that nothing names; kNoTextCode for no text.
  std::unordered_map<int, int> byGlyph;
  uint64_t mapScripts = 0;  // the scripts of the letters the map gives (ScriptBit)
  std::vector<int> mapLetters;  // the letters the map gives (characters of a script), ascending
  std::string baseFont;         // the font's /BaseFont
};

// The script of a character for the fallbacks' test (see above): 0 for characters of no script
// (digits, punctuation, symbols, blanks, marks), else a number for Latin, Greek, Cyrillic,
// Armenian, Hebrew, Arabic, each Indic block, Thai, CJK ... (at most 63).
int ScriptOf(int v);

// The canonical combining class of a Hebrew or Arabic combining mark; 0 for every other code.
int MarkClass(int code);
inline uint64_t ScriptBit(int v) {
  const int s = ScriptOf(v);
  return s > 0 ? (uint64_t{1} << s) : 0;
}

// The letters font programs give their glyphs (GlyphNameLetter of the glyph's name, else the
// character the font's own Unicode table maps to it), each font's table read once, when first asked.
class CGlyphLetters {
 public:
  // The value, unfiltered (0 when neither gives one); *fromName tells whether the glyph name gave it.
  int Letter(fz_context* ctx, fz_font* font, int gid, bool* fromName = nullptr);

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
  std::vector<CMappedTextFont> m_vecMappedText;        // fonts with a ToUnicode map
  std::vector<CGivenGlyphWidths> m_vecGivenWidths;      // composite fonts with glyphs of no advance
};

// Rewrites the Unicode tables of the page's simple fonts (codes their ToUnicode map leaves out
// included), mends their widths, finds the widths of the glyphs the stand-ins for fonts that are not
// embedded lack and of the glyphs of composite fonts that have no advance, and lists the fonts with
// a ToUnicode map with the values of their glyphs where MuPDF gives none (see above). MuPDF errors
// while loading a font skip that font; nothing is reported.
void ApplyPageGlyphNames(fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageFontFix& fix);

}  // namespace nsPDFCapture
