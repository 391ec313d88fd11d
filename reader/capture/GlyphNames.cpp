#include "reader/capture/GlyphNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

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

int GlyphNameUnicode(const char* name, int muValue, const char* const* allNames, int count, CCaptureContext& cc,
                     bool* decoded) {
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
  const int v = DecodeUnlistedGlyphName(name, cc.m_bHexGlyphNames != 0);
  if (v >= 0) {
    *decoded = true;
    // A value of 0 is a control code like any other below 32: the text device shows it as a space.
    return v == 0 ? 0x20 : v;
  }
  return IsRealValue(muValue) ? muValue : 0x20;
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

int CGlyphLetters::Letter(fz_context* ctx, fz_font* font, int gid) {
  FT_Face face = font ? static_cast<FT_Face>(fz_font_ft_face(ctx, font)) : nullptr;
  if (!face || gid <= 0) return 0;
  char name[64] = {0};
  if (FaceGlyphName(face, gid, name, sizeof name)) {
    const int v = GlyphNameLetter(name);
    if (IsFallbackLetter(v)) return v;
  }
  auto found = m_reverse.find(font);
  if (found == m_reverse.end()) {
    found = m_reverse.emplace(font, std::unordered_map<int, int>()).first;
    ReadUnicodeTables(face, found->second);
  }
  const auto it = found->second.find(gid);
  return it != found->second.end() && IsFallbackLetter(it->second) ? it->second : 0;
}

CPageFontFix::~CPageFontFix() {
  for (pdf_font_desc* d : m_vecKept) pdf_drop_font(m_pCtx, d);
  for (fz_font* f : m_vecDecoded) fz_drop_font(m_pCtx, f);
  for (fz_font* f : m_vecSimple) fz_drop_font(m_pCtx, f);
  for (CMissingGlyphWidths& w : m_vecMissingWidths) fz_drop_font(m_pCtx, w.font);
  for (CCompositeTextFont& f : m_vecCompositeText) fz_drop_font(m_pCtx, f.font);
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

// Rewrites desc's per-code table. Returns whether a value came from the short-name rules.
bool FixFontTable(pdf_font_desc* desc, const CNameTable& t, CCaptureContext& cc) {
  if (!desc->cid_to_ucs || desc->cid_to_ucs_len < 256) return false;
  bool any = false;
  for (int code = 0; code < 256; ++code) {
    bool decoded = false;
    const int v = GlyphNameUnicode(t.names[code], desc->cid_to_ucs[code], t.names, 256, cc, &decoded);
    desc->cid_to_ucs[code] = static_cast<unsigned short>(v);
    any = any || decoded;
  }
  return any;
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

// Gives each code of a simple font that its ToUnicode map gives no value the value it stands for
// (see the header): kNoTextCode for an empty destination; else its glyph name's letter (a name the
// stand-in for a font that is not embedded gives is not the font's); else, for an embedded font,
// the letter the font program gives its glyph; else kNoTextCode.
void FillCodesTheMapLeavesOut(fz_context* ctx, pdf_font_desc* desc, const CNameTable& t,
                              const std::vector<std::pair<unsigned, unsigned>>& empty, CGlyphLetters& letters) {
  if (!desc->to_unicode || !desc->cid_to_ucs || desc->cid_to_ucs_len < 256) return;
  for (int code = 0; code < 256; ++code) {
    int ucs[PDF_MRANGE_CAP];
    if (pdf_lookup_cmap_full(desc->to_unicode, static_cast<unsigned>(code), ucs) > 0) continue;
    int v = 0;
    if (!InRanges(empty, static_cast<unsigned>(code))) {
      if (!t.fromProgram[code] || desc->is_embedded) v = GlyphNameLetter(t.names[code]);
      if (!IsFallbackLetter(v)) v = 0;
      const int gid = desc->cid_to_gid && static_cast<size_t>(code) < desc->cid_to_gid_len ? desc->cid_to_gid[code] : 0;
      if (!v && desc->is_embedded) v = letters.Letter(ctx, desc->font, gid);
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
    pdf_font_desc* desc = LoadFont(ctx, pdfPage->doc, walk->rdbs[i], walk->fonts[i]);
    if (!desc) continue;
    fix.m_vecKept.push_back(desc);
    pdf_obj* toUnicode = desc->to_unicode ? ToUnicodeStream(ctx, walk->fonts[i]) : nullptr;
    const bool mapped = toUnicode != nullptr;
    if (!composite) {
      if (desc->font && fz_font_ft_face(ctx, desc->font)) fix.m_vecSimple.push_back(fz_keep_font(ctx, desc->font));
      if (desc->font && BuildGlyphNames(ctx, desc, walk->fonts[i], table.get())) {
        if (FixFontTable(desc, *table, cc)) fix.m_vecDecoded.push_back(fz_keep_font(ctx, desc->font));
        if (mapped) FillCodesTheMapLeavesOut(ctx, desc, *table, EmptyCodesOf(ctx, toUnicode, cc), letters);
      }
    } else if (mapped && desc->font) {
      CCompositeTextFont f;
      f.embedded = desc->is_embedded != 0;
      f.emptyGlyphs = EmptyGlyphs(ctx, desc, EmptyCodesOf(ctx, toUnicode, cc));
      fix.m_vecCompositeText.push_back(std::move(f));
      fix.m_vecCompositeText.back().font = fz_keep_font(ctx, desc->font);
    }
    // After the Unicode tables are rewritten: the widths are kept by the values the text will carry.
    FindMissingGlyphWidths(ctx, desc, fix, &budget);
    if (composite) FindGivenGlyphWidths(ctx, desc, fix, &givenBudget);
  }
  ReleaseWalk(ctx, walk.get());
}

}  // namespace nsPDFCapture
