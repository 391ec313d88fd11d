#include "reader/capture/InstalledGlyphs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "fonts/TextMeasure.h"
#include "reader/capture/GlyphNames.h"

namespace nsPDFCapture {

namespace {

// Runs of Arabic presentation forms: first code, count, the one or two letters each stands for.
struct CFormRun {
  char32_t first;
  int count;
  char32_t a, b;
};
constexpr CFormRun kForms[] = {
    {0xFB50, 2, 0x0671, 0x0000}, {0xFB52, 4, 0x067B, 0x0000}, {0xFB56, 4, 0x067E, 0x0000}, {0xFB5A, 4, 0x0680, 0x0000}, {0xFB5E, 4, 0x067A, 0x0000},
    {0xFB62, 4, 0x067F, 0x0000}, {0xFB66, 4, 0x0679, 0x0000}, {0xFB6A, 4, 0x06A4, 0x0000}, {0xFB6E, 4, 0x06A6, 0x0000}, {0xFB72, 4, 0x0684, 0x0000},
    {0xFB76, 4, 0x0683, 0x0000}, {0xFB7A, 4, 0x0686, 0x0000}, {0xFB7E, 4, 0x0687, 0x0000}, {0xFB82, 2, 0x068D, 0x0000}, {0xFB84, 2, 0x068C, 0x0000},
    {0xFB86, 2, 0x068E, 0x0000}, {0xFB88, 2, 0x0688, 0x0000}, {0xFB8A, 2, 0x0698, 0x0000}, {0xFB8C, 2, 0x0691, 0x0000}, {0xFB8E, 4, 0x06A9, 0x0000},
    {0xFB92, 4, 0x06AF, 0x0000}, {0xFB96, 4, 0x06B3, 0x0000}, {0xFB9A, 4, 0x06B1, 0x0000}, {0xFB9E, 2, 0x06BA, 0x0000}, {0xFBA0, 4, 0x06BB, 0x0000},
    {0xFBA4, 2, 0x06C0, 0x0000}, {0xFBA6, 4, 0x06C1, 0x0000}, {0xFBAA, 4, 0x06BE, 0x0000}, {0xFBAE, 2, 0x06D2, 0x0000}, {0xFBB0, 2, 0x06D3, 0x0000},
    {0xFBD3, 4, 0x06AD, 0x0000}, {0xFBD7, 2, 0x06C7, 0x0000}, {0xFBD9, 2, 0x06C6, 0x0000}, {0xFBDB, 2, 0x06C8, 0x0000}, {0xFBDD, 1, 0x0677, 0x0000},
    {0xFBDE, 2, 0x06CB, 0x0000}, {0xFBE0, 2, 0x06C5, 0x0000}, {0xFBE2, 2, 0x06C9, 0x0000}, {0xFBE4, 4, 0x06D0, 0x0000}, {0xFBE8, 2, 0x0649, 0x0000},
    {0xFBEA, 2, 0x0626, 0x0627}, {0xFBEC, 2, 0x0626, 0x06D5}, {0xFBEE, 2, 0x0626, 0x0648}, {0xFBF0, 2, 0x0626, 0x06C7}, {0xFBF2, 2, 0x0626, 0x06C6},
    {0xFBF4, 2, 0x0626, 0x06C8}, {0xFBF6, 3, 0x0626, 0x06D0}, {0xFBF9, 3, 0x0626, 0x0649}, {0xFBFC, 4, 0x06CC, 0x0000}, {0xFE70, 1, 0x064B, 0x0000},
    {0xFE71, 1, 0x0640, 0x064B}, {0xFE72, 1, 0x064C, 0x0000}, {0xFE74, 1, 0x064D, 0x0000}, {0xFE76, 1, 0x064E, 0x0000}, {0xFE77, 1, 0x0640, 0x064E},
    {0xFE78, 1, 0x064F, 0x0000}, {0xFE79, 1, 0x0640, 0x064F}, {0xFE7A, 1, 0x0650, 0x0000}, {0xFE7B, 1, 0x0640, 0x0650}, {0xFE7C, 1, 0x0651, 0x0000},
    {0xFE7D, 1, 0x0640, 0x0651}, {0xFE7E, 1, 0x0652, 0x0000}, {0xFE7F, 1, 0x0640, 0x0652}, {0xFE80, 1, 0x0621, 0x0000}, {0xFE81, 2, 0x0622, 0x0000},
    {0xFE83, 2, 0x0623, 0x0000}, {0xFE85, 2, 0x0624, 0x0000}, {0xFE87, 2, 0x0625, 0x0000}, {0xFE89, 4, 0x0626, 0x0000}, {0xFE8D, 2, 0x0627, 0x0000},
    {0xFE8F, 4, 0x0628, 0x0000}, {0xFE93, 2, 0x0629, 0x0000}, {0xFE95, 4, 0x062A, 0x0000}, {0xFE99, 4, 0x062B, 0x0000}, {0xFE9D, 4, 0x062C, 0x0000},
    {0xFEA1, 4, 0x062D, 0x0000}, {0xFEA5, 4, 0x062E, 0x0000}, {0xFEA9, 2, 0x062F, 0x0000}, {0xFEAB, 2, 0x0630, 0x0000}, {0xFEAD, 2, 0x0631, 0x0000},
    {0xFEAF, 2, 0x0632, 0x0000}, {0xFEB1, 4, 0x0633, 0x0000}, {0xFEB5, 4, 0x0634, 0x0000}, {0xFEB9, 4, 0x0635, 0x0000}, {0xFEBD, 4, 0x0636, 0x0000},
    {0xFEC1, 4, 0x0637, 0x0000}, {0xFEC5, 4, 0x0638, 0x0000}, {0xFEC9, 4, 0x0639, 0x0000}, {0xFECD, 4, 0x063A, 0x0000}, {0xFED1, 4, 0x0641, 0x0000},
    {0xFED5, 4, 0x0642, 0x0000}, {0xFED9, 4, 0x0643, 0x0000}, {0xFEDD, 4, 0x0644, 0x0000}, {0xFEE1, 4, 0x0645, 0x0000}, {0xFEE5, 4, 0x0646, 0x0000},
    {0xFEE9, 4, 0x0647, 0x0000}, {0xFEED, 2, 0x0648, 0x0000}, {0xFEEF, 2, 0x0649, 0x0000}, {0xFEF1, 4, 0x064A, 0x0000}, {0xFEF5, 2, 0x0644, 0x0622},
    {0xFEF7, 2, 0x0644, 0x0623}, {0xFEF9, 2, 0x0644, 0x0625}, {0xFEFB, 2, 0x0644, 0x0627},
};

// The text with each run of combining marks in canonical order, so that a ligature of two marks made
// from either order (shadda and kasra) is one text.
std::u32string CanonicalMarks(std::u32string s) {
  for (size_t i = 0; i < s.size();) {
    size_t end = i;
    while (end < s.size() && MarkClass(static_cast<int>(s[end])) != 0) ++end;
    if (end > i + 1)
      std::stable_sort(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char32_t a, char32_t b) { return MarkClass(static_cast<int>(a)) < MarkClass(static_cast<int>(b)); });
    i = end > i ? end : i + 1;
  }
  return s;
}

// A candidate text set: the distinct character sequences a glyph stands for, at most kMaxTexts;
// `many` when there were more.
constexpr size_t kMaxTexts = 6;
struct CTexts {
  std::vector<std::u32string> texts;
  bool many = false;
  void Add(const std::u32string& t) {
    if (many || std::find(texts.begin(), texts.end(), t) != texts.end()) return;
    if (texts.size() == kMaxTexts)
      many = true;
    else
      texts.push_back(t);
  }
  void Merge(const CTexts& o) {
    many = many || o.many;
    for (const std::u32string& t : o.texts) Add(t);
  }
};

// An outline in font units, as a hash of its contours, points and on/off-curve flags.
uint64_t OutlineHash(const FT_Outline& o) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(o.n_contours);
  mix(o.n_points);
  for (int i = 0; i < o.n_contours; ++i) mix(o.contours[i]);
  for (int i = 0; i < o.n_points; ++i) {
    mix(o.points[i].x);
    mix(o.points[i].y);
    mix(o.tags[i] & 3);
  }
  return h;
}

// The hash of glyph gid's unscaled outline; false when it draws nothing or is no outline.
bool GlyphOutlineHash(FT_Face face, int gid, uint64_t* hash) {
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(gid),
                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) != 0)
    return false;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0) return false;
  *hash = OutlineHash(slot->outline);
  return true;
}

// Big-endian reads inside a table; out-of-range reads give 0 and mark the reader bad.
struct CTableReader {
  const std::vector<unsigned char>& data;
  bool bad = false;
  unsigned U16(size_t at) {
    if (at + 2 > data.size()) {
      bad = true;
      return 0;
    }
    return static_cast<unsigned>(data[at] << 8 | data[at + 1]);
  }
  uint32_t U32(size_t at) { return static_cast<uint32_t>(U16(at)) << 16 | U16(at + 2); }
};

// The glyphs of a coverage table, in coverage order.
std::vector<int> Coverage(CTableReader& r, size_t at, int numGlyphs) {
  std::vector<int> out;
  const unsigned format = r.U16(at);
  if (format == 1) {
    const unsigned n = r.U16(at + 2);
    for (unsigned i = 0; i < n && !r.bad; ++i) out.push_back(static_cast<int>(r.U16(at + 4 + 2 * i)));
  } else if (format == 2) {
    const unsigned n = r.U16(at + 2);
    for (unsigned i = 0; i < n && !r.bad; ++i) {
      const unsigned lo = r.U16(at + 4 + 6 * i), hi = r.U16(at + 6 + 6 * i), start = r.U16(at + 8 + 6 * i);
      if (hi < lo || hi >= static_cast<unsigned>(numGlyphs)) continue;
      if (out.size() < start) out.resize(start, -1);
      out.resize(start);
      for (unsigned g = lo; g <= hi; ++g) out.push_back(static_cast<int>(g));
    }
  }
  return out;
}

}  // namespace

std::u32string PresentationFormLetters(char32_t c) {
  for (const CFormRun& f : kForms) {
    if (c >= f.first && c < f.first + static_cast<char32_t>(f.count)) {
      std::u32string s(1, f.a);
      if (f.b) s.push_back(f.b);
      return s;
    }
  }
  return {};
}

// What the installed font of one name tells of its glyphs.
struct CInstalledIndex {
  int unitsPerEm = 0;
  std::unordered_map<uint64_t, std::vector<int>> byOutline;
  std::vector<CTexts> texts;  // by glyph
};

namespace {

// The substitutions of a GSUB table read in reverse: for each glyph, the glyph sequences that turn
// into it.
void ReverseSubstitutions(FT_Face face, std::vector<std::vector<std::vector<int>>>& from) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) != 0 || length < 10 || length > (64u << 20)) return;
  std::vector<unsigned char> data(length);
  if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, data.data(), &length) != 0) return;
  CTableReader r{data};
  const int numGlyphs = static_cast<int>(from.size());
  auto valid = [numGlyphs](unsigned g) { return g < static_cast<unsigned>(numGlyphs); };
  const size_t lookupList = r.U16(8);
  const unsigned lookups = r.U16(lookupList);
  for (unsigned l = 0; l < lookups && !r.bad; ++l) {
    const size_t lookup = lookupList + r.U16(lookupList + 2 + 2 * l);
    unsigned type = r.U16(lookup);
    const unsigned subtables = r.U16(lookup + 4);
    for (unsigned s = 0; s < subtables && !r.bad; ++s) {
      size_t sub = lookup + r.U16(lookup + 6 + 2 * s);
      unsigned subType = type;
      if (type == 7) {
        subType = r.U16(sub + 2);
        sub += r.U32(sub + 4);
      }
      const unsigned format = r.U16(sub);
      if (subType == 1 || subType == 4) {
        const std::vector<int> cov = Coverage(r, sub + r.U16(sub + 2), numGlyphs);
        for (size_t i = 0; i < cov.size() && !r.bad; ++i) {
          const int g = cov[i];
          if (g < 0 || !valid(static_cast<unsigned>(g))) continue;
          if (subType == 1 && format == 1) {
            const unsigned to = (static_cast<unsigned>(g) + r.U16(sub + 4)) & 0xFFFF;
            if (valid(to)) from[to].push_back({g});
          } else if (subType == 1 && format == 2) {
            if (i >= r.U16(sub + 4)) continue;
            const unsigned to = r.U16(sub + 6 + 2 * i);
            if (valid(to)) from[to].push_back({g});
          } else if (subType == 4 && format == 1) {
            if (i >= r.U16(sub + 4)) continue;
            const size_t set = sub + r.U16(sub + 6 + 2 * i);
            const unsigned ligs = r.U16(set);
            for (unsigned k = 0; k < ligs && !r.bad; ++k) {
              const size_t lig = set + r.U16(set + 2 + 2 * k);
              const unsigned to = r.U16(lig), comps = r.U16(lig + 2);
              if (!valid(to) || comps == 0 || comps > 8) continue;
              std::vector<int> seq{g};
              for (unsigned c = 1; c < comps; ++c) {
                const unsigned cg = r.U16(lig + 2 + 2 * c);
                if (valid(cg)) seq.push_back(static_cast<int>(cg));
              }
              if (seq.size() == comps) from[to].push_back(std::move(seq));
            }
          }
        }
      }
    }
  }
}

// The texts of glyph g: its characters in the font's Unicode table and the texts of the sequences
// that turn into it (each of their glyphs with one text). state: 0 not yet, 1 in hand, 2 done.
void ResolveTexts(int g, const std::vector<std::vector<std::vector<int>>>& from, std::vector<CTexts>& texts,
                  std::vector<char>& state, int depth) {
  if (state[g] != 0) return;
  state[g] = 1;
  for (const std::vector<int>& seq : from[g]) {
    if (depth > 12) {
      texts[g].many = true;
      break;
    }
    std::u32string joined;
    bool whole = true;
    for (int c : seq) {
      ResolveTexts(c, from, texts, state, depth + 1);
      // A glyph still in hand (a cycle) adds nothing through this sequence.
      if (state[c] != 2 || texts[c].texts.empty()) {
        whole = false;
        break;
      }
      if (texts[c].many || texts[c].texts.size() > 1) {
        texts[g].many = true;
        whole = false;
        break;
      }
      joined += texts[c].texts[0];
    }
    if (whole) texts[g].Add(CanonicalMarks(joined));
  }
  state[g] = 2;
}

std::shared_ptr<const CInstalledIndex> BuildIndex(FT_Face face) {
  auto index = std::make_shared<CInstalledIndex>();
  const int n = static_cast<int>(face->num_glyphs);
  if (n <= 0 || n > 0xFFFF) return nullptr;
  index->unitsPerEm = face->units_per_EM;
  index->texts.resize(static_cast<size_t>(n));
  for (int g = 1; g < n; ++g) {
    uint64_t h = 0;
    if (GlyphOutlineHash(face, g, &h)) index->byOutline[h].push_back(g);
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    FT_UInt g = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &g); g != 0; c = FT_Get_Next_Char(face, c, &g)) {
      if (static_cast<int>(g) >= n) continue;
      std::u32string letters = PresentationFormLetters(static_cast<char32_t>(c));
      // The elongation stands for no text: a letter a ligature stretches with it reads as the letter.
      if (letters.empty() && c != 0x0640) letters.assign(1, static_cast<char32_t>(c));
      index->texts[g].Add(letters);
    }
  }
  std::vector<std::vector<std::vector<int>>> from(static_cast<size_t>(n));
  ReverseSubstitutions(face, from);
  std::vector<char> state(static_cast<size_t>(n), 0);
  for (int g = 0; g < n; ++g) ResolveTexts(g, from, index->texts, state, 0);
  return index;
}

// The index of the installed font whose PostScript name is `name`, read once per process; null when
// no installed font has that name.
std::shared_ptr<const CInstalledIndex> InstalledIndex(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const CInstalledIndex>> known;
  static FT_Library library = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(name);
  if (found != known.end()) return found->second;
  std::shared_ptr<const CInstalledIndex>& entry = known[name];
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; })) return nullptr;
  const CResolvedFont resolved = ResolveFontName(std::wstring(name.begin(), name.end()), false, false);
  if (!resolved.m_bOpened || resolved.m_strFile.empty()) return nullptr;
  if (!library && FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    return nullptr;
  }
  FT_Long faces = 1;
  for (FT_Long i = 0; i < faces && !entry; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, resolved.m_strFile.c_str(), i, &face) != 0) break;
    faces = face->num_faces;
    const char* ps = FT_Get_Postscript_Name(face);
    if (ps && name == ps && FT_IS_SFNT(face)) entry = BuildIndex(face);
    FT_Done_Face(face);
  }
  return entry;
}

// The PostScript name of an embedded font: its name less a subset tag (six capitals and '+').
std::string PostScriptName(const char* name) {
  std::string s = name ? name : "";
  if (s.size() > 7 && s[6] == '+' &&
      std::all_of(s.begin(), s.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    s.erase(0, 7);
  return s;
}

// Dotless bodies of letters whose dots a font may draw as glyphs of their own.
bool IsDotlessBody(char32_t c) { return c == 0x066E || c == 0x066F || c == 0x06A1 || c == 0x06BA; }

}  // namespace

struct CInstalledGlyphText::CFontState {
  std::shared_ptr<const CInstalledIndex> index;
  FT_Face face = nullptr;
  std::unordered_map<int, std::u32string> known;
  std::vector<char32_t> evidence;  // ascending

  // The candidates of an embedded glyph: the texts of every installed glyph of its outline.
  CTexts Candidates(int gid) const {
    CTexts out;
    // The face is MuPDF's; pages are read under the process capture lock, as the other readers of
    // its faces in the capture do.
    uint64_t h = 0;
    if (!GlyphOutlineHash(face, gid, &h)) return out;
    const auto it = index->byOutline.find(h);
    if (it == index->byOutline.end()) return out;
    for (int g : it->second) out.Merge(index->texts[static_cast<size_t>(g)]);
    return out;
  }
};

CInstalledGlyphText::CInstalledGlyphText() = default;
CInstalledGlyphText::~CInstalledGlyphText() = default;

CInstalledGlyphText::CFontState& CInstalledGlyphText::StateOf(fz_context* ctx, fz_font* font, const char* name,
                                                              const std::vector<int>& mapLetters) {
  auto found = m_fonts.find(font);
  if (found != m_fonts.end()) return *found->second;
  auto state = std::make_unique<CFontState>();
  FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
  if (face && !fz_font_flags(font)->ft_substitute && FT_IS_SFNT(face) && face->num_glyphs > 0) {
    std::shared_ptr<const CInstalledIndex> index = InstalledIndex(PostScriptName(name && *name ? name : fz_font_name(ctx, font)));
    if (index && index->unitsPerEm == face->units_per_EM) {
      state->index = std::move(index);
      state->face = face;
      // The evidence: the letters the map gives and those every glyph of the program gives without doubt.
      std::set<char32_t> evidence;
      for (int v : mapLetters) evidence.insert(static_cast<char32_t>(v));
      if (face->num_glyphs <= 5000) {
        for (int g = 1; g < face->num_glyphs; ++g) {
          const CTexts c = state->Candidates(g);
          if (!c.many && c.texts.size() == 1 && c.texts[0].size() == 1) evidence.insert(c.texts[0][0]);
        }
      }
      state->evidence.assign(evidence.begin(), evidence.end());
    }
  }
  return *m_fonts.emplace(font, std::move(state)).first->second;
}

std::u32string CInstalledGlyphText::Text(fz_context* ctx, fz_font* font, const char* name, int gid,
                                         const std::vector<int>& mapLetters) {
  if (!font || gid <= 0) return {};
  CFontState& state = StateOf(ctx, font, name, mapLetters);
  if (!state.index) return {};
  const auto known = state.known.find(gid);
  if (known != state.known.end()) return known->second;
  const CTexts c = state.Candidates(gid);
  std::u32string text;
  if (!c.many && c.texts.size() == 1) {
    text = c.texts[0];
  } else if (!c.many && c.texts.size() > 1) {
    // Single letters the font's evidence tells apart.
    const bool letters = std::all_of(c.texts.begin(), c.texts.end(), [](const std::u32string& t) {
      return t.size() == 1 && !IsDotlessBody(t[0]);
    });
    int seen = 0;
    for (const std::u32string& t : c.texts) {
      if (letters && std::binary_search(state.evidence.begin(), state.evidence.end(), t[0])) {
        ++seen;
        text = t;
      }
    }
    if (seen != 1) text.clear();
  }
  // Only letters and marks a fallback may give (no elongation, control or private-use value), and no
  // dotless body: its dots may be glyphs of their own.
  if (!std::all_of(text.begin(), text.end(),
                   [](char32_t ch) { return IsFallbackLetter(static_cast<int>(ch)) && !IsDotlessBody(ch); }))
    text.clear();
  state.known.emplace(gid, text);
  return text;
}

}  // namespace nsPDFCapture
