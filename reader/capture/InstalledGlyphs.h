// Text of an embedded font's glyphs through the installed font of the same name.
//
// Subsetting writers (cairo, xdvipdfmx) often leave a font program without a Unicode table or glyph
// names and write a ToUnicode map that gives U+FFFD for every glyph that shaping produced (contextual
// forms, ligatures). Where the font the page names (its PostScript name without the subset tag) is
// installed, a glyph of the embedded program whose outline is point for point the outline of glyphs
// of the installed font stands for what those glyphs stand for there: the characters the installed
// font's Unicode table maps to them (an Arabic presentation form read as its letters) or, read in
// reverse, the characters of the glyphs its single and ligature substitutions (also inside extension
// lookups) turn into them; a multiple substitution's glyphs are pieces of a letter (a body and its
// dots or marks) and stand for nothing of their own. A glyph is given text only when
// that is one sequence of characters (the elongation, U+0640, none: a letter stretched by a
// ligature with it reads as the letter). Where its candidates are single letters that the font's other
// evidence tells apart (the Arabic and the Persian yeh, kaf and heh draw the same initial and medial
// forms), the one letter that the font's map gives, or that its other glyphs give without doubt, is
// taken. A dotless body (U+066E, U+066F, U+06A1, U+06BA) is never given: a font may draw its
// dots as glyphs of their own.
//
// The installed font's outlines and tables are read once per process and font name; an embedded
// font's glyphs once per page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace nsPDFCapture {

struct CInstalledIndex;

// The letters an Arabic presentation form stands for (one or two; lam-alef ligatures give two);
// empty for other characters.
std::u32string PresentationFormLetters(char32_t c);

class CInstalledGlyphText {
 public:
  CInstalledGlyphText();
  ~CInstalledGlyphText();
  CInstalledGlyphText(const CInstalledGlyphText&) = delete;
  CInstalledGlyphText& operator=(const CInstalledGlyphText&) = delete;

  // The characters glyph gid of the embedded font stands for (see above); empty when nothing is
  // certain. name: the font's name in the page (MuPDF keeps 31 bytes of it; null for that);
  // mapLetters: the letters the font's ToUnicode map gives, ascending.
  std::u32string Text(fz_context* ctx, fz_font* font, const char* name, int gid, const std::vector<int>& mapLetters);

 private:
  struct CFontState;
  CFontState& StateOf(fz_context* ctx, fz_font* font, const char* name, const std::vector<int>& mapLetters);
  std::unordered_map<const fz_font*, std::unique_ptr<CFontState>> m_fonts;
};

}  // namespace nsPDFCapture
