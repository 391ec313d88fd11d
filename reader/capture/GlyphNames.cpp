#include "reader/capture/GlyphNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Common/TextHelper.h"
#include "reader/MuLimits.h"

namespace nsPDFCapture {

namespace {

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The decimal number at the start of s (digits only, stops at the first other character).
long LeadingDecimal(const char* s) {
  long v = 0;
  for (; IsDigit(*s); ++s) {
    v = v * 10 + (*s - '0');
    if (v > 0xFFFFFF) return v;  // already out of range; stop before it can overflow
  }
  return v;
}

long LeadingHex(const char* s) {
  long v = 0;
  for (; IsHex(*s); ++s) {
    v = v * 16 + HexValue(*s);
    if (v > 0xFFFFFF) return v;
  }
  return v;
}

bool IsRealValue(int v) { return v != 0 && v != 0xFFFD; }

}  // namespace

bool IsHexGlyphNameSample(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  if (n == 3) return IsLetter(name[0]) && IsHex(name[1]) && IsHex(name[2]) && (IsHexLetter(name[1]) || IsHexLetter(name[2]));
  if (n == 2) return IsHex(name[0]) && IsHex(name[1]) && (IsHexLetter(name[0]) || IsHexLetter(name[1]));
  return false;
}

int DecodeUnlistedGlyphName(const char* name, bool hexNames) {
  if (!name || std::strcmp(name, ".notdef") == 0) return -1;
  const size_t n = std::strlen(name);
  long value = -1;
  bool applied = false;
  if (n == 3 && hexNames && IsLetter(name[0]) && IsHex(name[1]) && IsHex(name[2])) {
    value = HexValue(name[1]) * 16 + HexValue(name[2]);
    applied = true;
  } else if (n == 2 && hexNames) {
    if (IsHex(name[0]) && IsHex(name[1])) value = HexValue(name[0]) * 16 + HexValue(name[1]);
    applied = true;
  }
  if (!applied && n >= 2 && n <= 4 && !hexNames && IsDigit(name[0]) && IsDigit(name[1])) {
    value = LeadingDecimal(name);
    applied = true;
  }
  if (!applied && n >= 3 && n <= 5 && IsDigit(name[1]) && IsDigit(name[2])) {
    value = LeadingDecimal(name + 1);
    applied = true;
  }
  if (!applied && n >= 4 && n <= 6) {
    if (IsDigit(name[2]) && IsDigit(name[3])) value = LeadingDecimal(name + 2);
    applied = true;
  }
  if (!applied && n >= 7 && std::strncmp(name, "uni", 3) == 0) {
    if (IsHex(name[3]) && IsHex(name[4]) && IsHex(name[5]) && IsHex(name[6])) value = LeadingHex(name + 3);
  }
  return value >= 0 && value <= 65535 ? static_cast<int>(value) : -1;
}

int GlyphNameUnicode(const char* name, int muValue, int fontValue, const char* const* allNames, int count,
                     CCaptureContext& cc, bool* decoded) {
  *decoded = false;
  if (!name) return IsRealValue(muValue) ? muValue : 0x20;
  if (fz_unicode_from_glyph_name_strict(name) != 0) return muValue;
  if (!cc.m_bGlyphNamesDecided) {
    cc.m_bHexGlyphNames = 0;
    for (int i = 0; i < count; ++i)
      if (IsHexGlyphNameSample(allNames[i])) {
        cc.m_bHexGlyphNames = 1;
        break;
      }
    cc.m_bGlyphNamesDecided = 1;
  }
  if (std::strcmp(name, ".notdef") == 0) return IsRealValue(muValue) ? muValue : 0x20;
  *decoded = DecodeUnlistedGlyphName(name, cc.m_bHexGlyphNames != 0) >= 0;
  if (const int letter = GlyphNameLetter(name); IsFallbackLetter(letter)) return letter;
  if (IsFallbackLetter(fontValue)) return fontValue;
  // MuPDF reads a few more names (ligatures of listed names); a bare number in a name is no code.
  if (!*decoded && IsFallbackLetter(muValue)) return muValue;
  return 0xFFFD;
}

bool IsFallbackLetter(int v) {
  if (v < 0x20 || (v >= 0x7F && v < 0xA0) || v == 0x0640 || v > 0x10FFFF) return false;
  if ((v >= 0xD800 && v <= 0xDFFF) || (v >= 0xE000 && v <= 0xF8FF) || v >= 0xF0000) return false;
  return !((v >= 0xFDD0 && v <= 0xFDEF) || (v & 0xFFFE) == 0xFFFE || v == 0xFFFD);
}

int GlyphNameLetter(const char* name) {
  if (!name || !*name) return 0;
  char base[64];
  size_t n = 0;
  while (name[n] && name[n] != '.' && n + 1 < sizeof base) {
    base[n] = name[n];
    ++n;
  }
  base[n] = 0;
  if (n == 0 || std::strchr(base, '_')) return 0;
  if (const int v = fz_unicode_from_glyph_name_strict(base)) return v;
  // uniXXXX (one character) and uXXXX to uXXXXXX.
  const bool uni = n == 7 && std::strncmp(base, "uni", 3) == 0;
  const bool u = !uni && n >= 5 && n <= 7 && base[0] == 'u';
  if (!uni && !u) return 0;
  const char* digits = base + (uni ? 3 : 1);
  for (const char* c = digits; *c; ++c)
    if (!IsHex(*c) || (*c >= 'a' && *c <= 'f')) return 0;
  return static_cast<int>(LeadingHex(digits));
}

int ScriptOf(int v) {
  struct CBlock {
    int first, last, script;
  };
  // Letters of these blocks; everything else below U+3040 that is no letter has no script.
  static constexpr CBlock kBlocks[] = {
      {0x0041, 0x005A, 1},  {0x0061, 0x007A, 1},  {0x00AA, 0x00AA, 1},  {0x00BA, 0x00BA, 1},
      {0x00C0, 0x00D6, 1},  {0x00D8, 0x00F6, 1},  {0x00F8, 0x02AF, 1},  {0x0370, 0x03FF, 2},
      {0x0400, 0x052F, 3},  {0x0531, 0x058F, 4},  {0x05D0, 0x05F2, 5},  {0x0620, 0x064A, 6},
      {0x066E, 0x06D5, 6},  {0x06EE, 0x06EF, 6},  {0x06FA, 0x06FF, 6},  {0x0750, 0x077F, 6},
      {0x08A0, 0x08FF, 6},  {0x0700, 0x074F, 7},  {0x0780, 0x07BF, 8},  {0x0900, 0x097F, 9},
      {0x0980, 0x09FF, 10}, {0x0A00, 0x0A7F, 11}, {0x0A80, 0x0AFF, 12}, {0x0B00, 0x0B7F, 13},
      {0x0B80, 0x0BFF, 14}, {0x0C00, 0x0C7F, 15}, {0x0C80, 0x0CFF, 16}, {0x0D00, 0x0D7F, 17},
      {0x0D80, 0x0DFF, 18}, {0x0E00, 0x0E7F, 19}, {0x0E80, 0x0EFF, 20}, {0x0F00, 0x0FFF, 21},
      {0x1000, 0x109F, 22}, {0x10A0, 0x10FF, 23}, {0x1100, 0x11FF, 30}, {0x1200, 0x139F, 24},
      {0x1780, 0x17FF, 25}, {0x1E00, 0x1EFF, 1},  {0x1F00, 0x1FFF, 2},  {0x2C00, 0x2C5F, 26},
      {0x2D00, 0x2D2F, 23}, {0x2DE0, 0x2DFF, 3},  {0xA640, 0xA69F, 3},  {0xA720, 0xA7FF, 1},
      {0xFB00, 0xFB06, 1},  {0xFB13, 0xFB17, 4},  {0xFB1D, 0xFB4F, 5},  {0xFB50, 0xFDFF, 6},
      {0xFE70, 0xFEFF, 6},  {0xFF21, 0xFF3A, 1},  {0xFF41, 0xFF5A, 1}};
  if (v >= 0x3040 && v <= 0x9FFF) return 30;   // kana and CJK ideographs
  if (v >= 0xAC00 && v <= 0xD7AF) return 30;   // Hangul
  if (v >= 0xF900 && v <= 0xFAFF) return 30;
  if (v >= 0x20000 && v <= 0x3FFFF) return 30;
  for (const CBlock& b : kBlocks)
    if (v >= b.first && v <= b.last) return b.script;
  return 0;
}

namespace {

// Reads a ToUnicode stream's bfchar and bfrange sections for empty destinations into ranges (at
// most `cap` of them, `budget` codes in all). Plain data only: it runs inside MuPDF error handling.
int ReadEmptyDestinations(fz_context* ctx, pdf_obj* cmap, unsigned (*ranges)[2], int cap, unsigned budget) {
  fz_stream* volatile stm = nullptr;
  volatile int count = 0;
  volatile unsigned left = budget;
  pdf_lexbuf buf;
  pdf_lexbuf_init(ctx, &buf, PDF_LEXBUF_SMALL);
  fz_try(ctx) {
    stm = pdf_open_stream(ctx, cmap);
    enum { kOutside, kChars, kRanges } section = kOutside;
    int operand = 0;      // place in the current entry
    unsigned lo = 0, hi = 0;
    int arrayAt = -1;     // place in a bfrange's array of destinations, -1 outside one
    auto codeOf = [&buf]() {
      unsigned v = 0;
      for (size_t i = 0; i < buf.len && i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(buf.scratch[i]);
      return v;
    };
    auto add = [&](unsigned a, unsigned b) {
      if (count >= cap || b < a || b - a >= left) return;
      left = left - (b - a + 1);
      ranges[count][0] = a;
      ranges[count][1] = b;
      count = count + 1;
    };
    for (;;) {
      const pdf_token tok = pdf_lex(ctx, stm, &buf);
      if (tok == PDF_TOK_EOF || tok == PDF_TOK_ERROR) break;
      if (tok == PDF_TOK_KEYWORD) {
        if (std::strcmp(buf.scratch, "beginbfchar") == 0)
          section = kChars;
        else if (std::strcmp(buf.scratch, "beginbfrange") == 0)
          section = kRanges;
        else
          section = kOutside;
        operand = 0;
        arrayAt = -1;
        continue;
      }
      if (section == kOutside) continue;
      if (arrayAt >= 0) {
        if (tok == PDF_TOK_CLOSE_ARRAY) {
          arrayAt = -1;
          operand = 0;
        } else {
          if (tok == PDF_TOK_STRING && buf.len == 0) add(lo + static_cast<unsigned>(arrayAt), lo + static_cast<unsigned>(arrayAt));
          ++arrayAt;
        }
        continue;
      }
      if (operand == 0) {
        if (tok != PDF_TOK_STRING) continue;
        lo = hi = codeOf();
        operand = 1;
      } else if (section == kRanges && operand == 1) {
        hi = codeOf();
        operand = tok == PDF_TOK_STRING ? 2 : 0;
      } else {
        if (tok == PDF_TOK_OPEN_ARRAY && section == kRanges) {
          arrayAt = 0;
          continue;
        }
        if (tok == PDF_TOK_STRING && buf.len == 0) add(lo, hi);
        operand = 0;
      }
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    pdf_lexbuf_fin(ctx, &buf);
  }
  fz_catch(ctx) {}  // what was read stays
  return count;
}

}  // namespace

std::vector<std::pair<unsigned, unsigned>> EmptyToUnicodeCodes(fz_context* ctx, pdf_obj* cmap) {
  constexpr int kCap = 4096;
  auto ranges = std::make_unique<unsigned[][2]>(kCap);
  const int n = ReadEmptyDestinations(ctx, cmap, ranges.get(), kCap, kMaxEmptyCodes);
  std::vector<std::pair<unsigned, unsigned>> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.emplace_back(ranges[i][0], ranges[i][1]);
  return out;
}

bool CToUnicodeEntries::Find(unsigned code, std::u32string* value) const {
  auto it = std::upper_bound(entries.begin(), entries.end(), code, [](unsigned c, const CEntry& e) { return c < e.lo; });
  // The last entry starting at or before the code that holds it (entries rarely overlap).
  for (int looked = 0; it != entries.begin() && looked < 8; ++looked) {
    --it;
    if (code > it->hi) continue;
    const unsigned k = code - it->lo;
    if (!it->list.empty()) {
      if (k >= it->list.size()) return false;
      *value = it->list[k];
    } else {
      *value = it->first;
      if (!value->empty()) value->back() += k;
    }
    return true;
  }
  return false;
}

namespace {

// The bytes of a stream, at most `cap` of them; empty when MuPDF cannot read it.
std::string StreamBytes(fz_context* ctx, pdf_obj* stream, size_t cap) {
  fz_buffer* volatile buf = nullptr;
  fz_try(ctx) buf = pdf_load_stream(ctx, stream);
  fz_catch(ctx) buf = nullptr;
  if (!buf) return std::string();
  unsigned char* data = nullptr;
  const size_t len = fz_buffer_storage(ctx, buf, &data);
  std::string out(reinterpret_cast<const char*>(data), std::min(len, cap));
  fz_drop_buffer(ctx, buf);
  return out;
}

// A PostScript token of a CMap: a hexadecimal string (its bytes), '[' or ']', or a word.
struct CMapToken {
  enum EKind { kEnd, kHex, kOpen, kClose, kWord } kind = kEnd;
  std::string text;
};

class CMapLexer {
 public:
  explicit CMapLexer(const std::string& s) : m_s(s) {}
  CMapToken Next() {
    CMapToken t;
    for (;;) {
      while (m_at < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_at]))) ++m_at;
      if (m_at < m_s.size() && m_s[m_at] == '%') {
        while (m_at < m_s.size() && m_s[m_at] != '\n' && m_s[m_at] != '\r') ++m_at;
        continue;
      }
      break;
    }
    if (m_at >= m_s.size()) return t;
    const char c = m_s[m_at];
    if (c == '<' && m_at + 1 < m_s.size() && m_s[m_at + 1] != '<') {
      ++m_at;
      int nibbles = 0, byte = 0;
      while (m_at < m_s.size() && m_s[m_at] != '>') {
        const char h = m_s[m_at++];
        if (!IsHex(h)) continue;
        byte = byte * 16 + HexValue(h);
        if (++nibbles == 2) {
          t.text += static_cast<char>(byte);
          nibbles = byte = 0;
        }
      }
      if (nibbles == 1) t.text += static_cast<char>(byte * 16);
      ++m_at;
      t.kind = CMapToken::kHex;
      return t;
    }
    if (c == '[' || c == ']') {
      ++m_at;
      t.kind = c == '[' ? CMapToken::kOpen : CMapToken::kClose;
      return t;
    }
    if (c == '(') {  // a literal string: its bytes, with the usual escapes
      ++m_at;
      int depth = 1;
      while (m_at < m_s.size()) {
        char ch = m_s[m_at++];
        if (ch == '\\' && m_at < m_s.size()) {
          ch = m_s[m_at++];
          if (ch >= '0' && ch <= '7') {
            int v = ch - '0';
            for (int k = 0; k < 2 && m_at < m_s.size() && m_s[m_at] >= '0' && m_s[m_at] <= '7'; ++k) v = v * 8 + (m_s[m_at++] - '0');
            ch = static_cast<char>(v);
          } else if (ch == 'n') {
            ch = '\n';
          } else if (ch == 'r') {
            ch = '\r';
          } else if (ch == 't') {
            ch = '\t';
          }
        } else if (ch == '(') {
          ++depth;
        } else if (ch == ')' && --depth == 0) {
          break;
        }
        t.text += ch;
      }
      t.kind = CMapToken::kHex;
      return t;
    }
    size_t end = m_at + 1;
    while (end < m_s.size() && !std::isspace(static_cast<unsigned char>(m_s[end])) &&
           std::strchr("<>[]()/%{}", m_s[end]) == nullptr)
      ++end;
    t.text = m_s.substr(m_at, end - m_at);
    m_at = end;
    t.kind = CMapToken::kWord;
    return t;
  }

 private:
  const std::string& m_s;
  size_t m_at = 0;
};

unsigned CodeOfBytes(const std::string& b) {
  unsigned v = 0;
  for (size_t i = 0; i < b.size() && i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// UTF-16BE to UTF-32; an unpaired surrogate gives U+FFFD, a byte order mark nothing.
std::u32string Utf16Value(const std::string& b) {
  std::u32string out = Utf16BytesToUtf32(reinterpret_cast<const unsigned char*>(b.data()), b.size(), true);
  out.erase(std::remove(out.begin(), out.end(), U'\xFEFF'), out.end());
  if (b.size() == 1) out.push_back(static_cast<unsigned char>(b[0]));
  return out;
}

// Largest ToUnicode stream read, and most codes a document's entries may cover together.
constexpr size_t kMaxCMapBytes = 8u << 20;
constexpr unsigned kMaxEntryCodes = 1u << 20;

// Keeps at most `maxEntries` entries and values of their arrays together.
CToUnicodeEntries ReadToUnicodeEntries(fz_context* ctx, pdf_obj* cmap, size_t maxEntries) {
  CToUnicodeEntries out;
  const std::string bytes = StreamBytes(ctx, cmap, kMaxCMapBytes);
  CMapLexer lex(bytes);
  enum { kOutside, kChars, kRanges } section = kOutside;
  std::vector<CMapToken> operands;
  unsigned codes = 0;
  size_t kept = 0;  // entries and the values of their arrays
  for (CMapToken t = lex.Next(); t.kind != CMapToken::kEnd && codes < kMaxEntryCodes && kept < maxEntries; t = lex.Next()) {
    if (t.kind == CMapToken::kWord) {
      if (t.text == "beginbfchar") section = kChars;
      else if (t.text == "beginbfrange") section = kRanges;
      else if (t.text == "endbfchar" || t.text == "endbfrange") section = kOutside;
      operands.clear();
      continue;
    }
    if (section == kOutside) continue;
    if (section == kChars) {
      operands.push_back(std::move(t));
      if (operands.size() == 2) {
        if (operands[0].kind == CMapToken::kHex && operands[1].kind == CMapToken::kHex && !operands[0].text.empty()) {
          CToUnicodeEntries::CEntry e;
          e.lo = e.hi = CodeOfBytes(operands[0].text);
          e.first = Utf16Value(operands[1].text);
          out.entries.push_back(std::move(e));
          ++codes;
          ++kept;
        }
        operands.clear();
      }
      continue;
    }
    // bfrange: lo hi (value | [values])
    if (operands.size() < 2) {
      if (t.kind != CMapToken::kHex) {
        operands.clear();
        continue;
      }
      operands.push_back(std::move(t));
      continue;
    }
    CToUnicodeEntries::CEntry e;
    e.lo = CodeOfBytes(operands[0].text);
    e.hi = CodeOfBytes(operands[1].text);
    operands.clear();
    if (e.hi < e.lo || e.hi - e.lo >= kMaxEntryCodes - codes) continue;
    if (t.kind == CMapToken::kOpen) {
      for (CMapToken v = lex.Next(); v.kind == CMapToken::kHex; v = lex.Next()) e.list.push_back(Utf16Value(v.text));
      if (e.list.empty()) continue;
      e.hi = std::min<unsigned>(e.hi, e.lo + static_cast<unsigned>(e.list.size()) - 1);
    } else if (t.kind == CMapToken::kHex) {
      e.first = Utf16Value(t.text);
    } else {
      continue;
    }
    codes += e.hi - e.lo + 1;
    kept += 1 + e.list.size();
    out.entries.push_back(std::move(e));
  }
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const CToUnicodeEntries::CEntry& a, const CToUnicodeEntries::CEntry& b) { return a.lo < b.lo; });
  return out;
}

}  // namespace

namespace {

// The name FreeType gives a glyph of the face; false when it has none.
bool FaceGlyphName(FT_Face face, int gid, char* buf, size_t size) {
  if (!FT_HAS_GLYPH_NAMES(face) || gid <= 0) return false;
  const FT_Error err = FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), buf, static_cast<FT_UInt>(size));
  return err == 0 && buf[0] && std::strcmp(buf, ".notdef") != 0;
}

// Glyph to character from the face's Unicode tables (Windows and Unicode platforms), the lowest
// character where several map to one glyph. The face's selected table is kept.
void ReadUnicodeTables(FT_Face face, std::unordered_map<int, int>& byGlyph) {
  FT_CharMap selected = face->charmap;
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    const bool unicode = cm->platform_id == 0 || (cm->platform_id == 3 && (cm->encoding_id == 1 || cm->encoding_id == 10));
    if (!unicode || FT_Set_Charmap(face, cm) != 0) continue;
    FT_UInt gid = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid)) {
      auto it = byGlyph.find(static_cast<int>(gid));
      if (it == byGlyph.end())
        byGlyph.emplace(static_cast<int>(gid), static_cast<int>(c));
      else if (static_cast<int>(c) < it->second)
        it->second = static_cast<int>(c);
    }
  }
  if (selected) FT_Set_Charmap(face, selected);
}

}  // namespace

int CGlyphLetters::Letter(fz_context* ctx, fz_font* font, int gid, bool* fromName) {
  if (fromName) *fromName = false;
  FT_Face face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
  if (!face || gid <= 0) return 0;
  char name[64] = {0};
  if (FaceGlyphName(face, gid, name, sizeof name)) {
    if (const int v = GlyphNameLetter(name)) {
      if (fromName) *fromName = true;
      return v;
    }
  }
  auto found = m_reverse.find(font);
  if (found == m_reverse.end()) {
    found = m_reverse.emplace(font, std::unordered_map<int, int>()).first;
    ReadUnicodeTables(face, found->second);
  }
  const auto it = found->second.find(gid);
  return it != found->second.end() ? it->second : 0;
}

CPageFontFix::~CPageFontFix() {
  for (pdf_font_desc* d : m_vecKept) pdf_drop_font(m_pCtx, d);
  for (fz_font* f : m_vecDecoded) fz_drop_font(m_pCtx, f);
  for (fz_font* f : m_vecSimple) fz_drop_font(m_pCtx, f);
  for (CMissingGlyphWidths& w : m_vecMissingWidths) fz_drop_font(m_pCtx, w.font);
  for (CMappedTextFont& f : m_vecMappedText) fz_drop_font(m_pCtx, f.font);
  for (CGivenGlyphWidths& w : m_vecGivenWidths) fz_drop_font(m_pCtx, w.font);
}

namespace {

constexpr int kMaxFonts = 512;
constexpr int kMaxVisited = 4096;
constexpr int kMaxDepth = 24;
// Codes whose glyph is looked up for CMissingGlyphWidths, for all fonts of a page together.
constexpr int kMaxListedCodes = 1 << 16;

// Fonts reachable from a page (simple and composite fonts), with the resource dictionary each
// was found in. Plain data: it is filled inside MuPDF error handling.
struct CFontWalk {
  pdf_obj* fonts[kMaxFonts];
  pdf_obj* rdbs[kMaxFonts];
  bool composite[kMaxFonts];
  int nfonts;
  int visited[kMaxVisited];
  int nvisited;
};

// Glyph names of one simple font, with storage for names read from the font program.
struct CNameTable {
  const char* names[256];
  char storage[256][64];
  bool fromProgram[256];  // the name is the font program's own (of the stand-in when not embedded)
};

bool FirstVisit(fz_context* ctx, CFontWalk* w, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return true;
  const int num = pdf_to_num(ctx, obj);
  for (int i = 0; i < w->nvisited; ++i)
    if (w->visited[i] == num) return false;
  if (w->nvisited < kMaxVisited) w->visited[w->nvisited++] = num;
  return true;
}

void WalkResources(fz_context* ctx, CFontWalk* w, pdf_obj* rdb, int depth);

void WalkForm(fz_context* ctx, CFontWalk* w, pdf_obj* form, int depth) {
  if (!pdf_is_dict(ctx, form) || !FirstVisit(ctx, w, form)) return;
  WalkResources(ctx, w, pdf_dict_get(ctx, form, PDF_NAME(Resources)), depth + 1);
}

void WalkResources(fz_context* ctx, CFontWalk* w, pdf_obj* rdb, int depth) {
  if (!pdf_is_dict(ctx, rdb) || depth > kMaxDepth || !FirstVisit(ctx, w, rdb)) return;
  pdf_obj* fonts = pdf_dict_get(ctx, rdb, PDF_NAME(Font));
  for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
    if (!pdf_is_dict(ctx, font) || !FirstVisit(ctx, w, font)) continue;
    const bool composite = pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0));
    if (w->nfonts < kMaxFonts) {
      w->composite[w->nfonts] = composite;
      w->fonts[w->nfonts] = pdf_keep_obj(ctx, font);
      w->rdbs[w->nfonts] = pdf_keep_obj(ctx, rdb);
      ++w->nfonts;
    }
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
      WalkResources(ctx, w, pdf_dict_get(ctx, font, PDF_NAME(Resources)), depth + 1);
  }
  pdf_obj* xobjs = pdf_dict_get(ctx, rdb, PDF_NAME(XObject));
  for (int i = 0, n = pdf_dict_len(ctx, xobjs); i < n; ++i) {
    pdf_obj* x = pdf_dict_get_val(ctx, xobjs, i);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form))) WalkForm(ctx, w, x, depth);
  }
  pdf_obj* pats = pdf_dict_get(ctx, rdb, PDF_NAME(Pattern));
  for (int i = 0, n = pdf_dict_len(ctx, pats); i < n; ++i) WalkForm(ctx, w, pdf_dict_get_val(ctx, pats, i), depth);
  pdf_obj* gstates = pdf_dict_get(ctx, rdb, PDF_NAME(ExtGState));
  for (int i = 0, n = pdf_dict_len(ctx, gstates); i < n; ++i) {
    pdf_obj* smask = pdf_dict_get(ctx, pdf_dict_get_val(ctx, gstates, i), PDF_NAME(SMask));
    if (pdf_is_dict(ctx, smask)) WalkForm(ctx, w, pdf_dict_get(ctx, smask, PDF_NAME(G)), depth);
  }
}

// Collects the fonts of the page (see CFontWalk). Returns false when MuPDF failed midway (what was
// found before stays in w).
bool CollectPageFonts(fz_context* ctx, pdf_page* page, CFontWalk* w) {
  volatile bool ok = true;
  fz_try(ctx) {
    WalkResources(ctx, w, pdf_page_resources(ctx, page), 0);
    pdf_obj* annots = pdf_dict_get(ctx, page->obj, PDF_NAME(Annots));
    for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i) {
      pdf_obj* normal = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(AP)), PDF_NAME(N));
      if (pdf_is_stream(ctx, normal)) {
        WalkForm(ctx, w, normal, 0);
      } else {
        for (int k = 0, m = pdf_dict_len(ctx, normal); k < m; ++k) WalkForm(ctx, w, pdf_dict_get_val(ctx, normal, k), 0);
      }
    }
  }
  fz_catch(ctx) ok = false;
  return ok;
}

void ReleaseWalk(fz_context* ctx, CFontWalk* w) {
  for (int i = 0; i < w->nfonts; ++i) {
    pdf_drop_obj(ctx, w->fonts[i]);
    pdf_drop_obj(ctx, w->rdbs[i]);
  }
  w->nfonts = 0;
}

void CopyName(CNameTable* t, int code, const char* name) {
  if (!name || !*name) {
    t->names[code] = nullptr;
    return;
  }
  const size_t n = strnlen(name, sizeof t->storage[code] - 1);  // longer names are cut
  std::memcpy(t->storage[code], name, n);
  t->storage[code][n] = 0;
  t->names[code] = t->storage[code];
}

// The glyph name of every code of a simple font: the base encoding (named, or else the names of
// the glyphs the codes select in the font program, or else the standard encoding for non-symbolic
// fonts other than Type 3), then /Differences.
bool BuildGlyphNames(fz_context* ctx, pdf_font_desc* desc, pdf_obj* fontdict, CNameTable* t) {
  volatile bool ok = false;
  fz_try(ctx) {
    const char* base[256];
    std::memset(base, 0, sizeof base);
    std::memset(t->names, 0, sizeof t->names);
    std::memset(t->fromProgram, 0, sizeof t->fromProgram);
    pdf_obj* enc = pdf_dict_get(ctx, fontdict, PDF_NAME(Encoding));
    pdf_obj* baseName = pdf_is_name(ctx, enc) ? enc : pdf_dict_get(ctx, enc, PDF_NAME(BaseEncoding));
    const bool haveBase = pdf_is_name(ctx, baseName) != 0;
    if (haveBase) pdf_load_encoding(base, pdf_to_name(ctx, baseName));
    FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, desc->font));
    // Type 3 fonts name only what their encoding names; other fonts without a base encoding use
    // the names of the glyphs their codes select, or the standard encoding.
    const bool type3 = fz_font_t3_procs(ctx, desc->font) != nullptr;
    const bool symbolic = type3 || (desc->flags & PDF_FD_SYMBOLIC) != 0;
    for (int code = 0; code < 256; ++code) {
      if (haveBase) {
        CopyName(t, code, base[code]);
        continue;
      }
      const int gid = static_cast<size_t>(code) < desc->cid_to_gid_len && desc->cid_to_gid ? desc->cid_to_gid[code] : 0;
      char buf[64] = {0};
      if (face && FT_HAS_GLYPH_NAMES(face) && gid > 0 && FT_Get_Glyph_Name(face, static_cast<FT_UInt>(gid), buf, sizeof buf) == 0 &&
          buf[0] && std::strcmp(buf, ".notdef") != 0) {
        CopyName(t, code, buf);
        t->fromProgram[code] = true;
      }
      else if (!symbolic)
        CopyName(t, code, fz_glyph_name_from_adobe_standard[code]);
    }
    pdf_obj* diff = pdf_dict_get(ctx, enc, PDF_NAME(Differences));
    int code = 0;
    for (int i = 0, n = pdf_array_len(ctx, diff); i < n; ++i) {
      pdf_obj* item = pdf_array_get(ctx, diff, i);
      if (pdf_is_int(ctx, item)) {
        code = pdf_to_int(ctx, item);
      } else if (pdf_is_name(ctx, item)) {
        if (code >= 0 && code < 256) {
          CopyName(t, code, pdf_to_name(ctx, item));
          t->fromProgram[code] = false;
        }
        ++code;
      }
    }
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// A simple font other than Type 3 whose /Widths is there but is no array (a reference to an object
// the file lacks, null, a number) loses the key in the open document before it is loaded: MuPDF then
// takes every code's width from the font program, or from the standard font standing in for it,
// where it would take 0 for every code and draw all of the font's glyphs at one point. An array
// stays as it is, short or not: its missing entries are 0 in every reader, and such glyphs are
// drawn on top of each other. Type 3 fonts keep the key: MuPDF refuses them without it.
void DropWidthsThatAreNoArray(fz_context* ctx, pdf_obj* fontdict) {
  fz_try(ctx) {
    pdf_obj* widths = pdf_dict_get(ctx, fontdict, PDF_NAME(Widths));
    if (widths && !pdf_is_array(ctx, widths) &&
        !pdf_name_eq(ctx, pdf_dict_get(ctx, fontdict, PDF_NAME(Subtype)), PDF_NAME(Type3)))
      pdf_dict_del(ctx, fontdict, PDF_NAME(Widths));
  }
  fz_catch(ctx) {}
}

pdf_font_desc* LoadFont(fz_context* ctx, pdf_document* doc, pdf_obj* rdb, pdf_obj* fontdict) {
  pdf_font_desc* volatile desc = nullptr;
  fz_try(ctx) desc = pdf_load_font(ctx, doc, rdb, fontdict);
  fz_catch(ctx) desc = nullptr;
  return desc;
}

// The Unicode value MuPDF gives a code (CID) of the font it draws: the first of the code's ToUnicode
// values, else the font's own value; U+FFFD for none.
int CodeUnicode(pdf_font_desc* desc, int cid) {
  int ucs[PDF_MRANGE_CAP];
  int n = desc->to_unicode ? pdf_lookup_cmap_full(desc->to_unicode, static_cast<unsigned int>(cid), ucs) : 0;
  if (n <= 0 && desc->cid_to_ucs && static_cast<size_t>(cid) < desc->cid_to_ucs_len) {
    ucs[0] = desc->cid_to_ucs[cid];
    n = 1;
  }
  return n <= 0 || (n == 1 && ucs[0] == 0) ? 0xFFFD : ucs[0];
}

// The font's ToUnicode map when it is a stream, else null.
pdf_obj* ToUnicodeStream(fz_context* ctx, pdf_obj* fontdict) {
  pdf_obj* volatile cmap = nullptr;
  fz_try(ctx) {
    cmap = pdf_dict_get(ctx, fontdict, PDF_NAME(ToUnicode));
    if (!pdf_is_stream(ctx, cmap)) cmap = nullptr;
  }
  fz_catch(ctx) cmap = nullptr;
  return cmap;
}

// The codes the font's ToUnicode map (a stream) maps to nothing, read once per document.
const std::vector<std::pair<unsigned, unsigned>>& EmptyCodesOf(fz_context* ctx, pdf_obj* cmap, CCaptureContext& cc) {
  static const std::vector<std::pair<unsigned, unsigned>> kNone;
  const int num = pdf_to_num(ctx, cmap);
  if (num <= 0) return kNone;
  auto it = cc.m_mapEmptyToUnicode.find(num);
  if (it == cc.m_mapEmptyToUnicode.end()) it = cc.m_mapEmptyToUnicode.emplace(num, EmptyToUnicodeCodes(ctx, cmap)).first;
  return it->second;
}

bool InRanges(const std::vector<std::pair<unsigned, unsigned>>& ranges, unsigned code) {
  for (const auto& [lo, hi] : ranges)
    if (code >= lo && code <= hi) return true;
  return false;
}

// The entries the font's ToUnicode stream writes, read once per document.
const CToUnicodeEntries& EntriesOf(fz_context* ctx, pdf_obj* cmap, CCaptureContext& cc) {
  static const CToUnicodeEntries kNone;
  const int num = pdf_to_num(ctx, cmap);
  if (num <= 0) return kNone;
  auto it = cc.m_mapToUnicodeEntries.find(num);
  if (it == cc.m_mapToUnicodeEntries.end()) {
    it = cc.m_mapToUnicodeEntries.emplace(num, ReadToUnicodeEntries(ctx, cmap, cc.m_nToUnicodeEntriesLeft)).first;
    size_t kept = 0;
    for (const CToUnicodeEntries::CEntry& e : it->second.entries) kept += 1 + e.list.size();
    cc.m_nToUnicodeEntriesLeft -= std::min(cc.m_nToUnicodeEntriesLeft, kept);
  }
  return it->second;
}

// The scripts of the letters the entries give.
// The letters (characters of a script) the map's entries give, ascending, at most kMaxMapLetters.
constexpr size_t kMaxMapLetters = 4096;
std::vector<int> EntryLetters(const CToUnicodeEntries& entries) {
  std::vector<int> out;
  auto add = [&out](char32_t c) {
    if (out.size() < kMaxMapLetters && ScriptOf(static_cast<int>(c)) > 0) out.push_back(static_cast<int>(c));
  };
  for (const CToUnicodeEntries::CEntry& e : entries.entries) {
    for (char32_t c : e.first) add(c);
    for (const std::u32string& v : e.list)
      for (char32_t c : v) add(c);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

uint64_t EntryScripts(const CToUnicodeEntries& entries) {
  uint64_t scripts = 0;
  for (const CToUnicodeEntries::CEntry& e : entries.entries) {
    for (char32_t c : e.first) scripts |= ScriptBit(static_cast<int>(c));
    for (const std::u32string& v : e.list)
      for (char32_t c : v) scripts |= ScriptBit(static_cast<int>(c));
  }
  return scripts;
}

bool IsPrivateUse(int v) { return v >= 0xE000 && v <= 0xF8FF; }

bool IsControlCode(int v) { return (v >= 0 && v < 0x20) || (v >= 0x7F && v < 0xA0); }

// A map value that says no character: U+FFFD, a private-use value or a control code.
bool SaysNoCharacter(int v) { return v == 0xFFFD || IsPrivateUse(v) || IsControlCode(v); }

// Whether a fallback may give the letter v to a glyph of a font whose map gives letters of
// `scripts` (see the header).
bool ScriptAllowed(int v, uint64_t scripts, bool composite) {
  const uint64_t bit = ScriptBit(v);
  return bit == 0 || (scripts & bit) != 0 || (scripts == 0 && !composite);
}

enum class EStandardFont { kOther, kSymbol, kDingbats };

// The standard font a font's name (its subset prefix left out) names: Symbol or Dingbats.
EStandardFont StandardFontOf(const char* baseFont) {
  if (!baseFont) return EStandardFont::kOther;
  const char* plus = std::strchr(baseFont, '+');
  const char* name = plus && plus - baseFont == 6 ? plus + 1 : baseFont;
  if (std::strncmp(name, "Symbol", 6) == 0) return EStandardFont::kSymbol;
  if (std::strstr(name, "Dingbats")) return EStandardFont::kDingbats;
  return EStandardFont::kOther;
}

fz_font* LoadBase14(fz_context* ctx, const char* name) {
  fz_font* volatile font = nullptr;
  fz_try(ctx) font = fz_new_base14_font(ctx, name);
  fz_catch(ctx) font = nullptr;
  return font;
}

// What MuPDF's own program of the Symbol or Dingbats font says of its glyphs: the value of each
// code of its standard encoding, and the value of each glyph name; a glyph's value is the letter its
// name gives, else the character the program's Unicode table maps to it (the Dingbats names a1 ...
// a191 are no names of the glyph list).
struct CStandardFontValues {
  std::array<int, 256> byCode{};
  std::unordered_map<std::string, int> byName;
};

CStandardFontValues ReadStandardEncoding(fz_context* ctx, const char* name) {
  CStandardFontValues out;
  fz_font* font = LoadBase14(ctx, name);
  FT_Face face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
  if (face) {
    // MuPDF keeps one program of each standard font: its selected table is put back below.
    FT_CharMap selected = face->charmap;
    std::unordered_map<int, int> unicodeOf;
    ReadUnicodeTables(face, unicodeOf);
    auto valueOf = [&](int gid, const char* glyphName) {
      if (const int v = GlyphNameLetter(glyphName)) return v;
      const auto it = unicodeOf.find(gid);
      return it != unicodeOf.end() ? it->second : 0;
    };
    for (int gid = 1; gid < face->num_glyphs; ++gid) {
      char glyphName[64] = {0};
      if (FaceGlyphName(face, gid, glyphName, sizeof glyphName))
        if (const int v = valueOf(gid, glyphName)) out.byName.emplace(glyphName, v);
    }
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->platform_id == 7) FT_Set_Charmap(face, face->charmaps[i]);
    for (int code = 32; code < 256; ++code) {
      char glyphName[64] = {0};
      const int gid = static_cast<int>(FT_Get_Char_Index(face, static_cast<FT_ULong>(code)));
      if (FaceGlyphName(face, gid, glyphName, sizeof glyphName)) out.byCode[static_cast<size_t>(code)] = valueOf(gid, glyphName);
    }
    if (selected) FT_Set_Charmap(face, selected);
  }
  if (font) fz_drop_font(ctx, font);
  return out;
}

const CStandardFontValues& StandardValues(fz_context* ctx, EStandardFont which) {
  static const CStandardFontValues symbol = ReadStandardEncoding(ctx, "Symbol");
  static const CStandardFontValues dingbats = ReadStandardEncoding(ctx, "ZapfDingbats");
  return which == EStandardFont::kSymbol ? symbol : dingbats;
}

// The value the standard encoding of a Symbol or Dingbats font gives the code; 0 for other fonts.
int StandardFontValue(fz_context* ctx, EStandardFont which, int code) {
  if (which == EStandardFont::kOther || code < 0 || code > 255) return 0;
  return StandardValues(ctx, which).byCode[static_cast<size_t>(code)];
}

// The value the Symbol or Dingbats font gives the glyph of that name; 0 for other fonts and names.
int StandardNameValue(fz_context* ctx, EStandardFont which, const char* name) {
  if (which == EStandardFont::kOther || !name) return 0;
  const CStandardFontValues& values = StandardValues(ctx, which);
  const auto it = values.byName.find(name);
  return it != values.byName.end() ? it->second : 0;
}

// The value a glyph name or a standard font's encoding gives a code whose map value v is U+FFFD
// or a private-use value (see the header); 0 for none.
int NamedValue(fz_context* ctx, int nameLetter, EStandardFont which, int code, int v) {
  if (IsFallbackLetter(nameLetter)) return nameLetter;
  const int fromPrivate = v >= 0xF000 && v <= 0xF0FF ? StandardFontValue(ctx, which, v & 0xFF) : 0;
  if (IsFallbackLetter(fromPrivate)) return fromPrivate;
  const int fromCode = StandardFontValue(ctx, which, code);
  return IsFallbackLetter(fromCode) ? fromCode : 0;
}

// Rewrites desc's per-code table (GlyphNameUnicode): a name the glyph list does not hold gives way to
// what the font says of the code's glyph: for a Symbol or Dingbats font the character its standard
// program gives the glyph of that name, for an embedded font the letter of its program's glyph (its
// name or its Unicode table). Returns whether a name was one of the bare numeric names the short-name
// rules read (the font's cells then take its program's metrics).
bool FixFontTable(fz_context* ctx, pdf_font_desc* desc, const CNameTable& t, EStandardFont which, CGlyphLetters& letters,
                  CCaptureContext& cc) {
  if (!desc->cid_to_ucs || desc->cid_to_ucs_len < 256) return false;
  bool any = false;
  for (int code = 0; code < 256; ++code) {
    const char* name = t.names[code];
    int fontValue = 0;
    if (name && fz_unicode_from_glyph_name_strict(name) == 0) {
      fontValue = StandardNameValue(ctx, which, name);
      const int gid = desc->cid_to_gid && static_cast<size_t>(code) < desc->cid_to_gid_len ? desc->cid_to_gid[code] : 0;
      if (!fontValue && desc->is_embedded && desc->font) fontValue = letters.Letter(ctx, desc->font, gid);
    }
    bool decoded = false;
    const int v = GlyphNameUnicode(name, desc->cid_to_ucs[code], fontValue, t.names, 256, cc, &decoded);
    desc->cid_to_ucs[code] = static_cast<unsigned short>(v > 0 && v <= 0xFFFF ? v : 0xFFFD);
    any = any || decoded;
  }
  return any;
}

// Gives each code of a simple font that its ToUnicode map (as MuPDF loaded it) gives no value the
// value it stands for, and finds the values of the codes the map gives U+FFFD or a private-use
// value (see the header). `standard`: MuPDF's own values of the codes (their standard encoding).
void FillCodesTheMapLeavesOut(fz_context* ctx, pdf_font_desc* desc, const CNameTable& t, const unsigned short* standard,
                              const std::vector<std::pair<unsigned, unsigned>>& empty, const CToUnicodeEntries& entries,
                              EStandardFont which, CGlyphLetters& letters, CMappedTextFont& out) {
  if (!desc->to_unicode || !desc->cid_to_ucs || desc->cid_to_ucs_len < 256) return;
  auto glyphOf = [desc](int code) {
    return desc->cid_to_gid && static_cast<size_t>(code) < desc->cid_to_gid_len ? desc->cid_to_gid[code] : 0;
  };
  auto standardValue = [&](int code) {
    const int v = StandardFontValue(ctx, which, code);
    return v ? v : static_cast<int>(standard[code]);
  };
  // Whether the map's entries agree with the standard encoding (see the header).
  int agree = 0, disagree = 0;
  for (int code = 33; code < 256; ++code) {
    std::u32string v;
    const int m = standardValue(code);
    if (!IsFallbackLetter(m) || !entries.Find(static_cast<unsigned>(code), &v) || v.size() != 1) continue;
    (static_cast<int>(v[0]) == m ? agree : disagree) += 1;
  }
  const bool standardAgrees = agree > disagree || (agree == 0 && disagree == 0);
  for (int code = 0; code < 256; ++code) {
    const bool ownName = !t.fromProgram[code] || desc->is_embedded || which != EStandardFont::kOther;
    int nameLetter = ownName ? GlyphNameLetter(t.names[code]) : 0;
    if (!nameLetter) nameLetter = StandardNameValue(ctx, which, t.names[code]);
    int ucs[PDF_MRANGE_CAP];
    const int n = pdf_lookup_cmap_full(desc->to_unicode, static_cast<unsigned>(code), ucs);
    if (n == 1 && SaysNoCharacter(ucs[0])) {
      if (const int v = NamedValue(ctx, nameLetter, which, code, ucs[0])) out.byGlyph[glyphOf(code)] = v;
      else if (IsControlCode(ucs[0])) out.byGlyph[glyphOf(code)] = 0xFFFD;
      continue;
    }
    if (n > 0) continue;
    int v = 0;
    std::u32string entry;
    if (InRanges(empty, static_cast<unsigned>(code))) {
      v = 0;
    } else if (entries.Find(static_cast<unsigned>(code), &entry)) {
      // An entry MuPDF ignored.
      v = entry.empty() ? 0 : static_cast<int>(entry[0]);
      if (SaysNoCharacter(v)) {
        if (const int named = NamedValue(ctx, nameLetter, which, code, v)) v = named;
        else if (IsControlCode(v)) v = 0xFFFD;
      }
      if (v > 0xFFFF) {
        out.byGlyph[glyphOf(code)] = v;
        v = 0xFFFD;
      }
    } else {
      // What the font says: its glyph name, its program's Unicode table, its standard encoding.
      const int fromTable = desc->is_embedded ? letters.Letter(ctx, desc->font, glyphOf(code)) : 0;
      const int fromStandard = standardAgrees ? standardValue(code) : 0;
      bool told = false;
      for (const int candidate : {nameLetter, fromTable, fromStandard}) {
        if (candidate == 0 || candidate == 0xFFFD) continue;
        if (IsFallbackLetter(candidate) && (candidate == nameLetter || ScriptAllowed(candidate, out.mapScripts, false)))
          v = candidate;
        told = true;
        break;  // a kashida, a control code or a letter of another script: no text
      }
      // A glyph the font names, whose name gives no character (C0, g486, Delta1): nothing tells what
      // it shows, and it stays U+FFFD where it stands. A code of no name stands for no text (the
      // kashida a justified line draws, which its map leaves out).
      const char* name = t.names[code];
      if (!told && ownName && name && std::strcmp(name, ".notdef") != 0) v = 0xFFFD;
    }
    desc->cid_to_ucs[code] = static_cast<unsigned short>(v > 0 && v <= 0xFFFF ? v : kNoTextCode);
  }
}

int CidGlyph(fz_context* ctx, pdf_font_desc* desc, int cid) {
  volatile int gid = -1;
  fz_try(ctx) gid = pdf_font_cid_to_gid(ctx, desc, cid);
  fz_catch(ctx) gid = -1;
  return gid;
}

// The glyphs of the codes a composite font's ToUnicode map maps to nothing, ascending.
std::vector<int> EmptyGlyphs(fz_context* ctx, pdf_font_desc* desc, const std::vector<std::pair<unsigned, unsigned>>& empty) {
  std::vector<int> gids;
  for (const auto& [lo, hi] : empty)
    for (unsigned code = lo; code <= hi && code < kMaxEmptyCodes; ++code) {
      const int cid = desc->encoding ? pdf_lookup_cmap(desc->encoding, code) : static_cast<int>(code);
      if (cid < 0) continue;
      const int gid = CidGlyph(ctx, desc, cid);
      if (gid > 0) gids.push_back(gid);
    }
  std::sort(gids.begin(), gids.end());
  gids.erase(std::unique(gids.begin(), gids.end()), gids.end());
  return gids;
}

// Codes of a composite font's entries looked at on one page.
constexpr unsigned kMaxCompositeCodes = 1u << 16;

// The values of a composite font's glyphs whose entries MuPDF ignored, or whose map value is U+FFFD
// or a private-use value (see the header).
void FindCompositeGlyphValues(fz_context* ctx, pdf_font_desc* desc, const CToUnicodeEntries& entries, EStandardFont which,
                              CGlyphLetters& letters, CMappedTextFont& out) {
  unsigned budget = kMaxCompositeCodes;
  for (const CToUnicodeEntries::CEntry& e : entries.entries) {
    const int firstCid = desc->encoding ? pdf_lookup_cmap(desc->encoding, e.lo) : static_cast<int>(e.lo);
    int ucs[PDF_MRANGE_CAP];
    const bool ignored = firstCid < 0 || pdf_lookup_cmap_full(desc->to_unicode, static_cast<unsigned>(firstCid), ucs) <= 0;
    // Whether one of the entry's values (a range's values count up from its first) says no character.
    bool replaced = false;
    if (e.list.empty() && e.first.size() == 1) {
      const unsigned first = static_cast<unsigned>(e.first[0]), last = first + (e.hi - e.lo);
      auto meets = [first, last](unsigned a, unsigned b) { return first <= b && last >= a; };
      replaced = meets(0, 0x1F) || meets(0x7F, 0x9F) || meets(0xE000, 0xF8FF) || meets(0xFFFD, 0xFFFD);
    }
    if (!ignored && !replaced) {
      bool any = false;
      for (const std::u32string& v : e.list) any = any || (v.size() == 1 && SaysNoCharacter(static_cast<int>(v[0])));
      if (!any) continue;
    }
    for (unsigned code = e.lo; code <= e.hi && budget > 0; ++code, --budget) {
      std::u32string value;
      if (!entries.Find(code, &value) || value.empty()) continue;
      const int cid = desc->encoding ? pdf_lookup_cmap(desc->encoding, code) : static_cast<int>(code);
      const int gid = cid >= 0 ? CidGlyph(ctx, desc, cid) : -1;
      if (gid <= 0) continue;
      int v = static_cast<int>(value[0]);
      if (value.size() == 1 && SaysNoCharacter(v)) {
        bool fromName = false;
        const int letter = letters.Letter(ctx, desc->font, gid, &fromName);
        const int named = NamedValue(ctx, fromName ? letter : 0, which, cid, v);
        if (named)
          v = named;
        else if (IsControlCode(v))
          v = 0xFFFD;
      } else if (!ignored) {
        continue;
      }
      out.byGlyph[gid] = v;
      if (code == e.hi) break;
    }
  }
}

// The font's BaseFont name; null when it has none.
const char* BaseFontName(fz_context* ctx, pdf_obj* fontdict) {
  const char* volatile name = nullptr;
  fz_try(ctx) name = pdf_to_name(ctx, pdf_dict_get(ctx, fontdict, PDF_NAME(BaseFont)));
  fz_catch(ctx) name = nullptr;
  return name && *name ? name : nullptr;
}

// A glyph advance below this (in ems) is none.
constexpr float kNoAdvance = 0.001f;

float ProgramAdvance(fz_context* ctx, fz_font* font, int gid) {
  volatile float adv = 0;
  fz_try(ctx) adv = fz_advance_glyph(ctx, font, gid, 0);
  fz_catch(ctx) adv = 0;
  return adv;
}

// Finds the PDF's widths of the glyphs of an embedded composite font (horizontal writing) whose
// font program gives them no advance, among the codes the font lists widths for. budget: the codes
// the page may still look up.
void FindGivenGlyphWidths(fz_context* ctx, pdf_font_desc* desc, CPageFontFix& fix, int* budget) {
  if (!desc->is_embedded || !desc->font || !fz_font_ft_face(ctx, desc->font) || desc->wmode != 0) return;
  CGivenGlyphWidths w;
  for (int r = 0; r < desc->hmtx_len && *budget > 0; ++r) {
    const pdf_hmtx& h = desc->hmtx[r];
    for (int cid = h.lo; cid <= h.hi && h.w > 0 && (*budget)-- > 0; ++cid) {
      const int gid = CidGlyph(ctx, desc, cid);
      if (gid > 0 && !(ProgramAdvance(ctx, desc->font, gid) >= kNoAdvance)) w.byGlyph[gid] = h.w;
    }
  }
  if (w.byGlyph.empty()) return;
  fix.m_vecGivenWidths.push_back(std::move(w));
  fix.m_vecGivenWidths.back().font = fz_keep_font(ctx, desc->font);
}

// Adds w to the ascending widths, once.
void AddWidth(std::vector<int>& widths, int w) {
  const auto at = std::lower_bound(widths.begin(), widths.end(), w);
  if (at == widths.end() || *at != w) widths.insert(at, w);
}

// Finds the widths of the codes whose glyph the stand-in for a font that is not embedded lacks,
// among the codes the font lists widths for (horizontal writing only). budget: the codes the page
// may still look up.
void FindMissingGlyphWidths(fz_context* ctx, pdf_font_desc* desc, CPageFontFix& fix, int* budget) {
  if (desc->is_embedded || !desc->font || !fz_font_ft_face(ctx, desc->font) || desc->wmode != 0) return;
  CMissingGlyphWidths w;
  std::vector<int> listed{desc->dhmtx.w};
  bool all = true;
  for (int r = 0; r < desc->hmtx_len; ++r) {
    const pdf_hmtx& h = desc->hmtx[r];
    AddWidth(listed, h.w);
    for (int cid = h.lo; cid <= h.hi && all; ++cid) {
      all = (*budget)-- > 0;
      if (all && pdf_font_cid_to_gid(ctx, desc, cid) == 0) AddWidth(w.byUnicode[CodeUnicode(desc, cid)], h.w);
    }
  }
  if (all)
    w.other.assign(1, desc->dhmtx.w);
  else
    w.other.swap(listed);
  fix.m_vecMissingWidths.push_back(std::move(w));
  fix.m_vecMissingWidths.back().font = fz_keep_font(ctx, desc->font);
}

}  // namespace

void ApplyPageGlyphNames(fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageFontFix& fix) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage) return;
  auto walk = std::make_unique<CFontWalk>();
  walk->nfonts = 0;
  walk->nvisited = 0;
  CollectPageFonts(ctx, pdfPage, walk.get());
  auto table = std::make_unique<CNameTable>();
  CGlyphLetters letters;
  int budget = kMaxListedCodes;
  int givenBudget = kMaxListedCodes;
  for (int i = 0; i < walk->nfonts; ++i) {
    const bool composite = walk->composite[i];
    if (!composite) DropWidthsThatAreNoArray(ctx, walk->fonts[i]);
    // Loading a Type 3 font runs its glyphs' content: under the page's budget, as the page's runs.
    if (cc.m_pBudget) cc.m_pBudget->BeginRun(ctx);
    pdf_font_desc* desc = LoadFont(ctx, pdfPage->doc, walk->rdbs[i], walk->fonts[i]);
    if (cc.m_pBudget) cc.m_pBudget->EndRun();
    if (!desc) continue;
    fix.m_vecKept.push_back(desc);
    pdf_obj* toUnicode = desc->to_unicode ? ToUnicodeStream(ctx, walk->fonts[i]) : nullptr;
    const bool mapped = toUnicode != nullptr;
    CMappedTextFont mappedFont;
    mappedFont.embedded = desc->is_embedded != 0;
    mappedFont.composite = composite;
    const CToUnicodeEntries* entries = mapped ? &EntriesOf(ctx, toUnicode, cc) : nullptr;
    if (entries) {
      mappedFont.mapScripts = EntryScripts(*entries);
      mappedFont.mapLetters = EntryLetters(*entries);
    }
    const char* baseFont = BaseFontName(ctx, walk->fonts[i]);
    if (baseFont) mappedFont.baseFont = baseFont;
    const EStandardFont which = StandardFontOf(baseFont);
    if (!composite) {
      if (desc->font && fz_font_ft_face(ctx, desc->font)) fix.m_vecSimple.push_back(fz_keep_font(ctx, desc->font));
      if (desc->font && BuildGlyphNames(ctx, desc, walk->fonts[i], table.get())) {
        // MuPDF's own values: the code's standard encoding when the font names no glyph.
        unsigned short standard[256] = {0};
        if (desc->cid_to_ucs && desc->cid_to_ucs_len >= 256) std::copy(desc->cid_to_ucs, desc->cid_to_ucs + 256, standard);
        if (FixFontTable(ctx, desc, *table, which, letters, cc)) fix.m_vecDecoded.push_back(fz_keep_font(ctx, desc->font));
        if (entries)
          FillCodesTheMapLeavesOut(ctx, desc, *table, standard, EmptyCodesOf(ctx, toUnicode, cc), *entries, which, letters,
                                   mappedFont);
      }
    } else if (entries && desc->font) {
      mappedFont.emptyGlyphs = EmptyGlyphs(ctx, desc, EmptyCodesOf(ctx, toUnicode, cc));
      FindCompositeGlyphValues(ctx, desc, *entries, which, letters, mappedFont);
    }
    if (entries && desc->font) {
      fix.m_vecMappedText.push_back(std::move(mappedFont));
      fix.m_vecMappedText.back().font = fz_keep_font(ctx, desc->font);
    }
    // After the Unicode tables are rewritten: the widths are kept by the values the text will carry.
    FindMissingGlyphWidths(ctx, desc, fix, &budget);
    if (composite) FindGivenGlyphWidths(ctx, desc, fix, &givenBudget);
  }
  ReleaseWalk(ctx, walk.get());
}

// Canonical combining class of the Hebrew and Arabic combining marks (general category Mn of
// U+0591..U+05C7, U+0610..U+061A, U+064B..U+065F, U+0670, U+06D6..U+06ED, and U+FB1E); 0 for
// every other code.
int MarkClass(int code) {
  struct CRange {
    int first, last, cls;
  };
  static constexpr CRange kRanges[] = {
      {0x0591, 0x0591, 220}, {0x0592, 0x0595, 230}, {0x0596, 0x0596, 220}, {0x0597, 0x0599, 230},
      {0x059A, 0x059A, 222}, {0x059B, 0x059B, 220}, {0x059C, 0x05A1, 230}, {0x05A2, 0x05A7, 220},
      {0x05A8, 0x05A9, 230}, {0x05AA, 0x05AA, 220}, {0x05AB, 0x05AC, 230}, {0x05AD, 0x05AD, 222},
      {0x05AE, 0x05AE, 228}, {0x05AF, 0x05AF, 230}, {0x05B0, 0x05B0, 10},  {0x05B1, 0x05B1, 11},
      {0x05B2, 0x05B2, 12},  {0x05B3, 0x05B3, 13},  {0x05B4, 0x05B4, 14},  {0x05B5, 0x05B5, 15},
      {0x05B6, 0x05B6, 16},  {0x05B7, 0x05B7, 17},  {0x05B8, 0x05B8, 18},  {0x05B9, 0x05BA, 19},
      {0x05BB, 0x05BB, 20},  {0x05BC, 0x05BC, 21},  {0x05BD, 0x05BD, 22},  {0x05BF, 0x05BF, 23},
      {0x05C1, 0x05C1, 24},  {0x05C2, 0x05C2, 25},  {0x05C4, 0x05C4, 230}, {0x05C5, 0x05C5, 220},
      {0x05C7, 0x05C7, 18},  {0x0610, 0x0617, 230}, {0x0618, 0x0618, 30},  {0x0619, 0x0619, 31},
      {0x061A, 0x061A, 32},  {0x064B, 0x064B, 27},  {0x064C, 0x064C, 28},  {0x064D, 0x064D, 29},
      {0x064E, 0x064E, 30},  {0x064F, 0x064F, 31},  {0x0650, 0x0650, 32},  {0x0651, 0x0651, 33},
      {0x0652, 0x0652, 34},  {0x0653, 0x0654, 230}, {0x0655, 0x0656, 220}, {0x0657, 0x065B, 230},
      {0x065C, 0x065C, 220}, {0x065D, 0x065E, 230}, {0x065F, 0x065F, 220}, {0x0670, 0x0670, 35},
      {0x06D6, 0x06DC, 230}, {0x06DF, 0x06E2, 230}, {0x06E3, 0x06E3, 220}, {0x06E4, 0x06E4, 230},
      {0x06E7, 0x06E8, 230}, {0x06EA, 0x06EA, 220}, {0x06EB, 0x06EC, 230}, {0x06ED, 0x06ED, 220},
      {0xFB1E, 0xFB1E, 26}};
  if (code < 0x0591 || (code > 0x06ED && code != 0xFB1E)) return 0;
  for (const CRange& r : kRanges)
    if (code >= r.first && code <= r.last) return r.cls;
  return 0;
}

}  // namespace nsPDFCapture
