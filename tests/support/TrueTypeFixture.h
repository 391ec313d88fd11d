// Builds a small TrueType font program for tests, so that a page can embed a font whose character
// maps and glyph names are exactly what a test needs (a subset font as office suites embed it, say:
// codes mapped to glyphs by a Macintosh table, no glyph names, no Unicode table).
//
//   brisktest::TrueTypeFont font;
//   const int alef = font.glyph(500);                 // glyph 1, 500 units wide, a plain box
//   font.mapCode(0x41, alef).mapUnicode(0x0627, alef).name(alef, "uni0627");
//   std::string bytes = font.build();
//
// Glyph 0 is .notdef. Units per em are 1000 (or what unitsPerEm() sets, the vertical metrics scaled with
// them); every glyph with an advance is a box from the baseline to 0.7 em (or the box outline() gives); a
// glyph of advance 0 is a small box left of its origin (a mark); a blank glyph has no outline.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace brisktest {

class TrueTypeFont {
 public:
  TrueTypeFont();
  // Adds a glyph with the given advance (font units); returns its glyph id. With programAdvance
  // set, the font's metrics give the glyph that advance instead (a font whose advances are not the
  // widths its PDF places the glyphs by); the box keeps `advance`.
  int glyph(int advance, int programAdvance = -1);
  // Code (0..255) to glyph in the Macintosh (1, 0) table, or with symbolTable() in a Windows
  // symbol (3, 0) table at 0xF000 + code, as symbolic subset fonts carry their codes.
  TrueTypeFont& mapCode(int code, int gid);
  TrueTypeFont& symbolTable();
  // The glyph has no outline: a blank, like a space.
  TrueTypeFont& blank(int gid);
  // The glyph's outline is this box (font units) in place of the usual one: a bar, say.
  TrueTypeFont& outline(int gid, int x0, int y0, int x1, int y1);
  // Unicode value to glyph in the Windows Unicode (3, 1) table; the font has the table once one is given.
  TrueTypeFont& mapUnicode(int unicode, int gid);
  // Glyph name (a format 2 'post' table); without any, the font has no glyph names.
  TrueTypeFont& name(int gid, std::string glyphName);
  // Units per em (TrueType faces often have 2048): the ascender (0.8 em), descender (-0.2 em) and the
  // glyph boxes' heights follow; advances and outline() boxes stay in the units given.
  TrueTypeFont& unitsPerEm(int units);
  int advance(int gid) const { return m_advances[static_cast<size_t>(gid)]; }
  int glyphCount() const { return static_cast<int>(m_advances.size()); }

  std::string build() const;

 private:
  std::vector<int> m_advances;
  std::vector<int> m_programAdvances;
  std::vector<bool> m_blank;
  std::map<int, std::vector<int>> m_outlines;
  bool m_symbolTable = false;
  std::map<int, int> m_codes;
  std::map<int, int> m_unicodes;
  std::map<int, std::string> m_names;
  int m_unitsPerEm = 1000;
};

}  // namespace brisktest
