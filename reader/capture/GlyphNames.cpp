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

CPageFontFix::~CPageFontFix() {
  for (pdf_font_desc* d : m_vecKept) pdf_drop_font(m_pCtx, d);
  for (fz_font* f : m_vecDecoded) fz_drop_font(m_pCtx, f);
  for (fz_font* f : m_vecSimple) fz_drop_font(m_pCtx, f);
  for (CMissingGlyphWidths& w : m_vecMissingWidths) fz_drop_font(m_pCtx, w.font);
}

namespace {

constexpr int kMaxFonts = 512;
constexpr int kMaxVisited = 4096;
constexpr int kMaxDepth = 24;
// Codes whose glyph is looked up for CMissingGlyphWidths, for all fonts of a page together.
constexpr int kMaxListedCodes = 1 << 16;

// Fonts reachable from a page (simple fonts, and composite fonts that are not embedded), with the
// resource dictionary each was found in. Plain data: it is filled inside MuPDF error handling.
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

// Whether a composite font's descriptor names no font program.
bool CompositeFontNotEmbedded(fz_context* ctx, pdf_obj* font) {
  pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
  pdf_obj* descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
  return pdf_is_dict(ctx, descriptor) && !pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile)) &&
         !pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2)) && !pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile3));
}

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
    if (composite && !CompositeFontNotEmbedded(ctx, font)) continue;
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
  std::strncpy(t->storage[code], name, sizeof t->storage[code] - 1);
  t->storage[code][sizeof t->storage[code] - 1] = 0;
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
          buf[0] && std::strcmp(buf, ".notdef") != 0)
        CopyName(t, code, buf);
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
        if (code >= 0 && code < 256) CopyName(t, code, pdf_to_name(ctx, item));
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
  int budget = kMaxListedCodes;
  for (int i = 0; i < walk->nfonts; ++i) {
    const bool composite = walk->composite[i];
    if (!composite) DropWidthsThatAreNoArray(ctx, walk->fonts[i]);
    pdf_font_desc* desc = LoadFont(ctx, pdfPage->doc, walk->rdbs[i], walk->fonts[i]);
    if (!desc) continue;
    fix.m_vecKept.push_back(desc);
    if (!composite) {
      if (desc->font && fz_font_ft_face(ctx, desc->font)) fix.m_vecSimple.push_back(fz_keep_font(ctx, desc->font));
      if (desc->font && BuildGlyphNames(ctx, desc, walk->fonts[i], table.get()) && FixFontTable(desc, *table, cc))
        fix.m_vecDecoded.push_back(fz_keep_font(ctx, desc->font));
    }
    // After the Unicode tables are rewritten: the widths are kept by the values the text will carry.
    FindMissingGlyphWidths(ctx, desc, fix, &budget);
  }
  ReleaseWalk(ctx, walk.get());
}

}  // namespace nsPDFCapture
