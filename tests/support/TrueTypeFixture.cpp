/*
 * Assembles a TrueType font in memory, byte by byte. The setters only record glyphs, code maps and
 * names; build() then turns them into tables, lays these out behind a directory and patches the
 * checksum in last. It is const and keeps its output in locals, so it can be called again after
 * further changes. Glyph ids are indexes into three parallel vectors that grow together.
 */
#include "support/TrueTypeFixture.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace brisktest {

namespace {

// Appends the low 16 bits, high byte first, as TrueType requires. Negative values come out in
// two's complement: -200 becomes FF 38.
void U16(std::string& s, int v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}

void U32(std::string& s, uint32_t v) {
  U16(s, static_cast<int>(v >> 16));
  U16(s, static_cast<int>(v & 0xFFFF));
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. Bytes past the end count as
// zero, so a table gives the same sum with or without its padding.
uint32_t Checksum(const std::string& table) {
  uint32_t sum = 0;
  for (size_t i = 0; i < table.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0);
    sum += word;
  }
  return sum;
}

// Rounds down, for n of at least 1: 10 gives 3, because 2, 4 and 8 fit and 16 does not.
int Log2(int n) {
  int k = 0;
  while ((2 << k) <= n) ++k;
  return k;
}

// A simple glyph: one closed box with corners (x0, y0) and (x1, y1).
std::string BoxGlyph(int x0, int y0, int x1, int y1) {
  std::string g;
  U16(g, 1);
  U16(g, x0), U16(g, y0), U16(g, x1), U16(g, y1);
  U16(g, 3);  // end point of the contour
  U16(g, 0);  // no instructions
  g.append(4, '\x01');  // on-curve points, coordinates as 16-bit deltas
  // Each delta is relative to the previous point, going (x0, y0), (x1, y0), (x1, y1), (x0, y1). A
  // box from (50, 0) to (450, 700) gives x deltas 50, 400, 0, -400 and y deltas 0, 0, 700, 0.
  for (int dx : {x0, x1 - x0, 0, x0 - x1}) U16(g, dx);
  for (int dy : {y0, 0, y1 - y0, 0}) U16(g, dy);
  return g;
}

// Writes a format 4 'cmap' subtable with one segment per character, plus the closing 0xFFFF
// segment the format demands. The map's ascending keys supply the required segment order.
std::string Format4(const std::map<int, int>& unicodes) {
  const int segments = static_cast<int>(unicodes.size()) + 1;
  // The search fields describe the largest power of two that fits. Three segments give a range of
  // 4, a selector of 1 and a shift of 6 - 4 = 2.
  const int searchRange = 2 << Log2(segments);
  std::string t;
  U16(t, 4);
  U16(t, 16 + 8 * segments);
  U16(t, 0);
  U16(t, 2 * segments);
  U16(t, searchRange);
  U16(t, Log2(searchRange / 2));
  U16(t, 2 * segments - searchRange);
  for (const auto& [u, gid] : unicodes) U16(t, u);
  U16(t, 0xFFFF);
  U16(t, 0);
  for (const auto& [u, gid] : unicodes) U16(t, u);
  U16(t, 0xFFFF);
  // A reader adds the delta to the character modulo 65536 to get the glyph. U+0627 to glyph 1 is
  // stored as 1 - 0x627 = 0xF9DA.
  for (const auto& [u, gid] : unicodes) U16(t, (gid - u) & 0xFFFF);
  // 0xFFFF plus 1 wraps to 0, so the closing segment leads to .notdef. The zero range offsets that
  // follow tell readers to use the deltas alone.
  U16(t, 1);
  for (int i = 0; i < segments; ++i) U16(t, 0);
  return t;
}

}  // namespace

TrueTypeFont::TrueTypeFont() {
  m_advances.push_back(500);
  m_programAdvances.push_back(500);
  m_blank.push_back(false);
}

// A negative programAdvance means "same as advance"; 0 is a real value and is kept. All three
// vectors must grow here, or the ids would no longer line up.
int TrueTypeFont::glyph(int advance, int programAdvance) {
  m_advances.push_back(advance);
  m_programAdvances.push_back(programAdvance >= 0 ? programAdvance : advance);
  m_blank.push_back(false);
  return static_cast<int>(m_advances.size()) - 1;
}

TrueTypeFont& TrueTypeFont::mapCode(int code, int gid) {
  m_codes[code] = gid;
  return *this;
}

TrueTypeFont& TrueTypeFont::symbolTable() {
  m_symbolTable = true;
  return *this;
}

// The glyph must already have been added, since its id indexes the vector directly.
TrueTypeFont& TrueTypeFont::blank(int gid) {
  m_blank[static_cast<size_t>(gid)] = true;
  return *this;
}

TrueTypeFont& TrueTypeFont::outline(int gid, int x0, int y0, int x1, int y1) {
  m_outlines[gid] = {x0, y0, x1, y1};
  return *this;
}

TrueTypeFont& TrueTypeFont::mapUnicode(int unicode, int gid) {
  m_unicodes[unicode] = gid;
  return *this;
}

TrueTypeFont& TrueTypeFont::name(int gid, std::string glyphName) {
  m_names[gid] = std::move(glyphName);
  return *this;
}

TrueTypeFont& TrueTypeFont::unitsPerEm(int units) {
  m_unitsPerEm = units;
  return *this;
}

std::string TrueTypeFont::build() const {
  // Scales thousandths of an em to font units, truncating toward zero: at 2048 units, em(700) is
  // 1433 and em(-200) is -409.
  const auto em = [this](int thousandths) { return thousandths * m_unitsPerEm / 1000; };
  const int n = glyphCount();
  int widest = 0;
  for (int a : m_advances) widest = std::max(widest, a);

  // References into a std::map survive later insertions, so each table's string can be filled
  // through its reference while others are added.
  std::map<std::string, std::string> tables;  // by tag, in the directory's order
  std::string& head = tables["head"];
  // The third word, at offset 8, is the checksum adjustment. It has to stay zero until the whole
  // font has been summed.
  U32(head, 0x00010000), U32(head, 0x00010000), U32(head, 0), U32(head, 0x5F0F3CF5);
  U16(head, 0x000B), U16(head, m_unitsPerEm);
  head.append(16, '\0');  // created, modified
  U16(head, 0), U16(head, em(-200)), U16(head, widest), U16(head, em(800));
  // The 1 before the last field selects 32-bit 'loca' offsets and must agree with the U32 writes
  // below.
  U16(head, 0), U16(head, 8), U16(head, 2), U16(head, 1), U16(head, 0);

  std::string& hhea = tables["hhea"];
  U32(hhea, 0x00010000);
  U16(hhea, em(800)), U16(hhea, em(-200)), U16(hhea, 0), U16(hhea, widest), U16(hhea, 0), U16(hhea, 0), U16(hhea, widest);
  U16(hhea, 1), U16(hhea, 0), U16(hhea, 0);
  hhea.append(8, '\0');
  U16(hhea, 0), U16(hhea, n);

  std::string& maxp = tables["maxp"];
  U32(maxp, 0x00010000);
  U16(maxp, n), U16(maxp, 4), U16(maxp, 1), U16(maxp, 0), U16(maxp, 0), U16(maxp, 2);
  maxp.append(18, '\0');

  std::string& hmtx = tables["hmtx"];
  std::string& glyf = tables["glyf"];
  std::string& loca = tables["loca"];
  for (int gid = 0; gid < n; ++gid) {
    const int adv = m_advances[static_cast<size_t>(gid)];
    U16(hmtx, m_programAdvances[static_cast<size_t>(gid)]);
    const auto box = m_outlines.find(gid);
    U16(hmtx, box != m_outlines.end() ? box->second[0] : adv > 0 ? 50 : -250);  // the outline's left edge
    // The offset is taken before the outline is added. A blank glyph adds no bytes, so its offset
    // equals the next one, which is how 'loca' marks an empty glyph.
    U32(loca, static_cast<uint32_t>(glyf.size()));
    if (m_blank[static_cast<size_t>(gid)]) continue;  // an empty entry in 'loca'
    // The default box keeps 50 units free on both sides: advance 500 spans 50 to 450. The lower
    // limit of 60 keeps narrow glyphs from turning inside out: advance 80 spans 50 to 60.
    if (box != m_outlines.end())
      glyf += BoxGlyph(box->second[0], box->second[1], box->second[2], box->second[3]);
    else
      glyf += adv > 0 ? BoxGlyph(50, 0, std::max(adv - 50, 60), em(700)) : BoxGlyph(-250, em(500), -50, em(700));
  }
  // 'loca' needs one entry more than there are glyphs, to give the last one its end.
  U32(loca, static_cast<uint32_t>(glyf.size()));

  std::string& cmap = tables["cmap"];
  const bool unicode = !m_unicodes.empty();
  std::map<int, int> symbols;
  for (const auto& [code, gid] : m_codes) symbols[0xF000 + code] = gid;
  const std::string codeTable = m_symbolTable ? Format4(symbols) : std::string();
  // The header takes 4 bytes and each record 8, so the first subtable starts at 12 with one record
  // or 20 with two. The Unicode subtable follows it, at 20 + 262 = 282 after a Macintosh table.
  U16(cmap, 0), U16(cmap, unicode ? 2 : 1);
  if (m_symbolTable) {
    U16(cmap, 3), U16(cmap, 0), U32(cmap, unicode ? 20 : 12);
  } else {
    U16(cmap, 1), U16(cmap, 0), U32(cmap, unicode ? 20 : 12);
  }
  if (unicode) U16(cmap, 3), U16(cmap, 1), U32(cmap, 20 + (m_symbolTable ? static_cast<uint32_t>(codeTable.size()) : 262));
  if (m_symbolTable) {
    cmap += codeTable;
  } else {
    U16(cmap, 0), U16(cmap, 262), U16(cmap, 0);
    for (int code = 0; code < 256; ++code) {
      const auto it = m_codes.find(code);
      // This format stores a glyph id in a single byte, so mapped ids must stay below 256.
      cmap += static_cast<char>(it != m_codes.end() ? it->second : 0);
    }
  }
  if (unicode) cmap += Format4(m_unicodes);

  std::string& post = tables["post"];
  U32(post, m_names.empty() ? 0x00030000 : 0x00020000);
  U32(post, 0), U16(post, -100), U16(post, 50);
  post.append(20, '\0');
  if (!m_names.empty()) {
    U16(post, n);
    std::string strings;
    int next = 258;  // custom names follow the 258 standard Macintosh names
    for (int gid = 0; gid < n; ++gid) {
      const auto it = m_names.find(gid);
      if (it == m_names.end()) {
        U16(post, 0);  // .notdef
        continue;
      }
      // Names are stored as a length byte and the text, in the same glyph order as the indexes, so
      // index 258 is the first string. The length byte limits a name to 255 bytes.
      U16(post, next++);
      strings += static_cast<char>(it->second.size());
      strings += it->second;
    }
    post += strings;
  }

  std::string& name = tables["name"];
  const std::string family = "BriskTest";
  // The strings start after the 6-byte header and two 12-byte records. Both records hold the same
  // 9 letters as 18 bytes of UTF-16, the second copy at offset 18.
  U16(name, 0), U16(name, 2), U16(name, 6 + 2 * 12);
  for (int id : {1, 6}) {
    U16(name, 3), U16(name, 1), U16(name, 0x409), U16(name, id);
    U16(name, static_cast<int>(2 * family.size())), U16(name, id == 1 ? 0 : static_cast<int>(2 * family.size()));
  }
  for (int k = 0; k < 2; ++k)
    for (char c : family) U16(name, c);

  std::string font;
  const int count = static_cast<int>(tables.size());
  const int searchRange = 16 << Log2(count);
  U32(font, 0x00010000);
  U16(font, count), U16(font, searchRange), U16(font, Log2(count)), U16(font, count * 16 - searchRange);
  // Table offsets count from the start of the file, past the directory: nine tables put the first
  // at 12 + 16 * 9 = 156.
  uint32_t offset = static_cast<uint32_t>(12 + 16 * count);
  std::string body;
  size_t headAt = 0;
  for (auto& [tag, data] : tables) {
    font += tag;
    U32(font, Checksum(data));
    U32(font, offset);
    U32(font, static_cast<uint32_t>(data.size()));
    if (tag == "head") headAt = offset;
    std::string padded = data;
    // Tables start on 4-byte boundaries; the directory still records the unpadded length.
    padded.append((4 - padded.size() % 4) % 4, '\0');
    body += padded;
    offset += static_cast<uint32_t>(padded.size());
  }
  font += body;
  // Both the 'head' entry's checksum and this whole-file sum need the adjustment field to be zero,
  // so it is written only now.
  const uint32_t adjust = 0xB1B0AFBAu - Checksum(font);
  for (int k = 0; k < 4; ++k) font[headAt + 8 + k] = static_cast<char>((adjust >> (24 - 8 * k)) & 0xFF);
  return font;
}

}  // namespace brisktest
