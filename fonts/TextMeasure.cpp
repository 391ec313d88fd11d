#include "fonts/TextMeasure.h"

#include "Common/TextHelper.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include <fribidi.h>
#include <utility>
#include <vector>

static_assert(std::is_same_v<decltype(&GetWidthOfString), GetWidthFunc>);
static_assert(std::is_same_v<decltype(&GetGlyphCount), GetGlyphCountFunc>);
static_assert(std::is_same_v<decltype(&IsConvertibleWString), IsConvertibleWStringFunc>);

namespace {

std::atomic<bool> g_bFixedLineHeight{false};

constexpr uint8_t kBold = 1;
constexpr uint8_t kItalic = 2;

// Names whose fonts are not installed on Linux, mapped to an installed family of the same metrics
// (Liberation, Carlito, Caladea) or, for the CJK fonts, of the same coverage (Noto CJK). A face
// name carries its traits, which are added to the requested ones. Looked up whole and exactly.
struct CFontAlias {
  const wchar_t* m_pszName;
  const char* m_pszFamily;
  uint8_t m_nTraits;
};

constexpr CFontAlias kFontAliases[] = {
    {L"Arial", "Liberation Sans", 0},
    {L"ArialMT", "Liberation Sans", 0},
    {L"Arial Bold", "Liberation Sans", kBold},
    {L"Arial-BoldMT", "Liberation Sans", kBold},
    {L"Arial Italic", "Liberation Sans", kItalic},
    {L"Arial-ItalicMT", "Liberation Sans", kItalic},
    {L"Arial Bold Italic", "Liberation Sans", kBold | kItalic},
    {L"Arial-BoldItalicMT", "Liberation Sans", kBold | kItalic},
    {L"Helvetica", "Liberation Sans", 0},
    {L"Helvetica-Bold", "Liberation Sans", kBold},
    {L"Helvetica-Oblique", "Liberation Sans", kItalic},
    {L"Helvetica-BoldOblique", "Liberation Sans", kBold | kItalic},
    {L"Times New Roman", "Liberation Serif", 0},
    {L"TimesNewRomanPSMT", "Liberation Serif", 0},
    {L"Times New Roman Bold", "Liberation Serif", kBold},
    {L"TimesNewRomanPS-BoldMT", "Liberation Serif", kBold},
    {L"Times New Roman Italic", "Liberation Serif", kItalic},
    {L"TimesNewRomanPS-ItalicMT", "Liberation Serif", kItalic},
    {L"Times New Roman Bold Italic", "Liberation Serif", kBold | kItalic},
    {L"TimesNewRomanPS-BoldItalicMT", "Liberation Serif", kBold | kItalic},
    {L"Times", "Liberation Serif", 0},
    {L"Times-Roman", "Liberation Serif", 0},
    {L"Times-Bold", "Liberation Serif", kBold},
    {L"Times-Italic", "Liberation Serif", kItalic},
    {L"Times-BoldItalic", "Liberation Serif", kBold | kItalic},
    {L"Courier New", "Liberation Mono", 0},
    {L"CourierNewPSMT", "Liberation Mono", 0},
    {L"Courier New Bold", "Liberation Mono", kBold},
    {L"CourierNewPS-BoldMT", "Liberation Mono", kBold},
    {L"Courier New Italic", "Liberation Mono", kItalic},
    {L"CourierNewPS-ItalicMT", "Liberation Mono", kItalic},
    {L"Courier New Bold Italic", "Liberation Mono", kBold | kItalic},
    {L"CourierNewPS-BoldItalicMT", "Liberation Mono", kBold | kItalic},
    {L"Courier", "Liberation Mono", 0},
    {L"Courier-Bold", "Liberation Mono", kBold},
    {L"Courier-Oblique", "Liberation Mono", kItalic},
    {L"Courier-BoldOblique", "Liberation Mono", kBold | kItalic},
    {L"Calibri", "Carlito", 0},
    {L"Calibri Bold", "Carlito", kBold},
    {L"Calibri-Bold", "Carlito", kBold},
    {L"Calibri Italic", "Carlito", kItalic},
    {L"Calibri-Italic", "Carlito", kItalic},
    {L"Calibri Bold Italic", "Carlito", kBold | kItalic},
    {L"Calibri-BoldItalic", "Carlito", kBold | kItalic},
    {L"Cambria", "Caladea", 0},
    {L"Cambria Bold", "Caladea", kBold},
    {L"Cambria-Bold", "Caladea", kBold},
    {L"Cambria Italic", "Caladea", kItalic},
    {L"Cambria-Italic", "Caladea", kItalic},
    {L"Cambria Bold Italic", "Caladea", kBold | kItalic},
    {L"Cambria-BoldItalic", "Caladea", kBold | kItalic},
    {L"STSong", "Noto Serif CJK SC", 0},
    {L"Songti SC", "Noto Serif CJK SC", 0},
    {L"Heiti TC Medium", "Noto Sans CJK TC", 0},
    {L"Heiti TC", "Noto Sans CJK TC", 0},
    {L"STHeitiTC-Medium", "Noto Sans CJK TC", 0},
    {L"Heiti SC", "Noto Sans CJK SC", 0},
    {L"Heiti SC Light", "Noto Sans CJK SC", 0},
    {L"STHeitiSC-Light", "Noto Sans CJK SC", 0},
    {L"STHeitiSC-Medium", "Noto Sans CJK SC", 0},
    {L"Hiragino Maru Gothic ProN W4", "Noto Sans CJK JP", 0},
    {L"Hiragino Maru Gothic ProN", "Noto Sans CJK JP", 0},
    {L"HiraMaruProN-W4", "Noto Sans CJK JP", 0},
    {L"Apple SD Gothic Neo", "Noto Sans CJK KR", 0},
    {L"AppleSDGothicNeo-Regular", "Noto Sans CJK KR", 0},
    {L"Arial Unicode MS", "Noto Sans CJK SC", 0},
    {L"ArialUnicodeMS", "Noto Sans CJK SC", 0},
};

const CFontAlias* FindAlias(const std::wstring& name) {
  for (const CFontAlias& a : kFontAliases)
    if (name == a.m_pszName) return &a;
  return nullptr;
}

// The CJK names are aliased for their coverage, not for their metrics: the aliased family draws
// their ideographs, but a renderer that does not have the font draws the other characters with the
// font that fontconfig matches for the name itself (its default font). Such characters are
// measured as the wider of the two, so that text written in these names never comes out wider
// than measured, whichever of the two draws it.
bool IsCoverageAlias(const CFontAlias& alias) { return std::strstr(alias.m_pszFamily, "CJK") != nullptr; }

// Characters from the CJK radicals on are drawn by the coverage alias alone.
constexpr uint32_t kFirstCjkChar = 0x2E80;

// Arabic letters as a reader draws them, joined to their neighbours: each in the presentation form
// (initial, medial, final or isolated) that FriBidi's joining gives it, whose advance is the one
// the text takes on the page. Empty when the text holds no Arabic letter.
std::wstring JoinedArabic(const std::wstring& text) {
  if (std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x0600 && c <= 0x06FF; })) return {};
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiChar> str(text.begin(), text.end());
  std::vector<FriBidiCharType> types(str.size());
  std::vector<FriBidiBracketType> brackets(str.size());
  std::vector<FriBidiLevel> levels(str.size());
  std::vector<FriBidiArabicProp> joining(str.size());
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_RTL;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) return {};
  fribidi_get_joining_types(str.data(), n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  fribidi_shape(FRIBIDI_FLAG_SHAPE_ARAB_PRES, levels.data(), n, joining.data(), str.data());
  return std::wstring(str.begin(), str.end());
}

// The blocks of the right-to-left scripts: Hebrew to Arabic Extended-A, and the Hebrew and Arabic
// presentation forms.
bool IsRightToLeftScript(uint32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE);
}

// Variation selectors choose the form of the character before them and are drawn with no glyph
// of their own.
bool IsVariationSelector(uint32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

bool IsScalarValue(wchar_t c) {
  auto u = static_cast<uint32_t>(c);
  return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// Family names compared the way fontconfig compares them: ignoring case and blanks.
std::string FoldFamily(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(c));
  return out;
}

int PatternWeight(FcPattern* p) {
  int i = 0;
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &i) == FcResultMatch) return i;
  double d = 0;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &d) == FcResultMatch) return static_cast<int>(d);
  return FC_WEIGHT_REGULAR;
}

int PatternSlant(FcPattern* p) {
  int i = 0;
  return FcPatternGetInteger(p, FC_SLANT, 0, &i) == FcResultMatch ? i : FC_SLANT_ROMAN;
}

std::string PatternString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// A loaded FreeType face with its vertical metrics and a lazily filled glyph table per block of
// 256 code points (glyph index and unscaled advance).
class CFace {
 public:
  struct Glyph {
    uint32_t m_nIndex = 0;
    int32_t m_nAdvance = -1;  // font units; -1 not looked up yet
  };

  CFace(FT_Face face, std::string family, std::string file)
      : m_face(face), m_strFamily(std::move(family)), m_strFile(std::move(file)) {
    m_dUnitsPerEm = face->units_per_EM;
    long asc = face->ascender, desc = -face->descender;
    m_nLineUnits = std::max<long>(asc + desc, face->height);  // leading = height - (asc + desc), >= 0
    m_pages.resize(0x110000 / 256);
  }
  ~CFace() { FT_Done_Face(m_face); }
  CFace(const CFace&) = delete;
  CFace& operator=(const CFace&) = delete;

  const Glyph& GetGlyph(uint32_t c) {
    static const Glyph kNone{0, 0};
    if (c >= 0x110000) return kNone;
    auto& page = m_pages[c >> 8];
    if (!page) page = std::make_unique<std::array<Glyph, 256>>();
    Glyph& g = (*page)[c & 0xFF];
    if (g.m_nAdvance < 0) {
      g.m_nIndex = FT_Get_Char_Index(m_face, c);
      FT_Fixed adv = 0;
      if (FT_Get_Advance(m_face, g.m_nIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) != 0) adv = 0;
      g.m_nAdvance = static_cast<int32_t>(std::clamp<FT_Fixed>(adv, 0, INT32_MAX));
    }
    return g;
  }

  double UnitsPerEm() const { return m_dUnitsPerEm; }
  long LineUnits() const { return m_nLineUnits; }
  const std::string& Family() const { return m_strFamily; }
  const std::string& File() const { return m_strFile; }

 private:
  FT_Face m_face;
  std::string m_strFamily;
  std::string m_strFile;
  double m_dUnitsPerEm = 0;
  long m_nLineUnits = 0;
  std::vector<std::unique_ptr<std::array<Glyph, 256>>> m_pages;
};

// What a font name resolved to: the installed family that measures it, the weight and slant the
// name itself denotes, whether it counts as opened, and its faces per requested traits.
struct CNameEntry {
  std::string m_strFamily;
  std::string m_strFile;  // the face a PostScript or full name denotes; empty for family names
  int m_nIndex = 0;
  int m_nWeight = FC_WEIGHT_REGULAR;
  int m_nSlant = FC_SLANT_ROMAN;
  int m_nWidth = FC_WIDTH_NORMAL;
  bool m_bOpened = false;
  std::array<CFace*, 4> m_faces{};
  std::array<bool, 4> m_bFaceResolved{};
  // For a coverage alias (see IsCoverageAlias): the name as fontconfig matches it, per traits.
  std::string m_strMatchName;
  std::array<CFace*, 4> m_matchFaces{};
  std::array<bool, 4> m_bMatchFaceResolved{};
};

}  // namespace

// The one object that does the font work: fontconfig for names, FreeType for metrics. Made on first
// use and never freed (measuring may run on any thread until the process ends). Every cache is
// guarded by one mutex, since FreeType faces must not be used from two threads at once.
class PDFCreator {
 public:
  struct CSize {
    double m_dWidth = 0;
    double m_dHeight = 0;
    // The tallest line among the faces that draw the text's characters where the name's own font
    // is missing (for a coverage alias: the alias its ideographs, the name's fontconfig match its
    // other characters; for every other name its one face); 0 for empty text.
    double m_dDrawnHeight = 0;
  };

  static PDFCreator& getInstance() {
    static PDFCreator* instance = [] {
      auto* creator = new PDFCreator();
      std::atexit([] { getInstance().shutDown(); });
      return creator;
    }();
    return *instance;
  }

  // Width and height of the text (Unicode scalar values only) in points; {0, 0} only when no font
  // at all can be loaded.
  CSize getTextSize(const std::wstring& fontName, float fontSize, bool bold, bool italic, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CFace* face = FaceFor(fontName, bold, italic);
    if (!face) return {};
    CFace* matched = MatchFaceFor(fontName, bold, italic);
    int64_t units = 0;
    double extra = 0;  // points by which the matched face draws characters wider
    bool byFace = false, byMatched = false;  // which faces draw some character
    const double scale = fontSize / face->UnitsPerEm();
    const std::wstring joined = JoinedArabic(text);
    for (wchar_t c : joined.empty() ? text : joined) {
      const uint32_t code = static_cast<uint32_t>(c);
      const CFace::Glyph& g = face->GetGlyph(code);
      if (g.m_nIndex == 0 && IsVariationSelector(code)) continue;  // no missing-glyph box either
      if (g.m_nIndex == 0 && IsRightToLeftScript(code)) {
        // A Hebrew or Arabic letter the font does not have is drawn from a font that has it (the
        // reader's font fallback); its missing-glyph box would make the run far too wide.
        if (CFace* cover = CoverFor(code, bold, italic)) {
          extra += cover->GetGlyph(code).m_nAdvance * (fontSize / cover->UnitsPerEm());
          continue;
        }
      }
      units += g.m_nAdvance;
      if (matched == nullptr || code >= kFirstCjkChar) {
        byFace = true;
      } else {
        byMatched = true;
        const CFace::Glyph& m = matched->GetGlyph(code);
        if (m.m_nIndex != 0) {
          const double wider = m.m_nAdvance * (fontSize / matched->UnitsPerEm()) - g.m_nAdvance * scale;
          if (wider > 0) extra += wider;
        }
      }
    }
    const double line = static_cast<double>(face->LineUnits()) * scale;
    double drawn = byFace ? line : 0;
    if (byMatched) drawn = std::max(drawn, matched->LineUnits() * (fontSize / matched->UnitsPerEm()));
    return {static_cast<double>(units) * scale + extra, line, drawn};
  }

  int32_t glyphCount(const std::wstring& fontName, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CNameEntry& entry = Resolve(fontName);
    if (!entry.m_bOpened) return 0;
    CFace* face = FaceFor(fontName, false, false);
    if (!face) return 0;
    int32_t count = 0;
    for (wchar_t c : text)
      if (face->GetGlyph(static_cast<uint32_t>(c)).m_nIndex != 0) ++count;
    return count;
  }

  CResolvedFont resolve(const std::wstring& fontName, bool bold, bool italic) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CResolvedFont r;
    r.m_bOpened = Resolve(fontName).m_bOpened;
    if (CFace* face = FaceFor(fontName, bold, italic)) {
      r.m_strFamily = face->Family();
      r.m_strFile = face->File();
    }
    return r;
  }

 private:
  // Uses a fontconfig configuration of its own, so that other users of fontconfig in the process
  // (the GUI toolkit) neither see nor change it.
  PDFCreator() {
    m_config = FcInitLoadConfigAndFonts();
    m_bFcReady = m_config != nullptr;
    m_bFtReady = FT_Init_FreeType(&m_library) == 0;
  }

  // At process exit: releases the faces, FreeType and the fontconfig configuration. Calls that
  // still arrive afterwards find no font and get the estimate of GetWidthOfString.
  void shutDown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names.clear();
    m_faces.clear();
    if (m_bFtReady) FT_Done_FreeType(m_library);
    if (m_config) FcConfigDestroy(m_config);
    m_config = nullptr;
    m_bFcReady = m_bFtReady = false;
  }

  CNameEntry& Resolve(const std::wstring& fontName) {
    auto it = m_names.find(fontName);
    if (it != m_names.end()) return it->second;
    CNameEntry& entry = m_names[fontName];
    if (!m_bFcReady) return entry;
    if (const CFontAlias* alias = FindAlias(fontName)) {
      entry.m_strFamily = alias->m_pszFamily;
      entry.m_nWeight = (alias->m_nTraits & kBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
      entry.m_nSlant = (alias->m_nTraits & kItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
      // When the replacement is missing, whatever fontconfig substitutes for it measures.
      entry.m_strFamily = MatchFamily(entry.m_strFamily, entry.m_bOpened);
      if (IsCoverageAlias(*alias)) entry.m_strMatchName = WStringToUtf8Lossy(fontName);
      return entry;
    }
    std::string name = WStringToUtf8Lossy(fontName);
    if (FindFace(FC_POSTSCRIPT_NAME, name, entry) || FindFace(FC_FULLNAME, name, entry)) {
      entry.m_bOpened = true;
      return entry;
    }
    entry.m_strFamily = MatchFamily(name, entry.m_bOpened);
    return entry;
  }

  // The installed face whose PostScript or full name is the name: its family, weight and slant.
  bool FindFace(const char* object, const std::string& name, CNameEntry& entry) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, object, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = os ? FcFontList(m_config, pat, os) : nullptr;
    bool found = false;
    if (set && set->nfont > 0) {
      entry.m_strFamily = PatternString(set->fonts[0], FC_FAMILY);
      entry.m_nWeight = PatternWeight(set->fonts[0]);
      entry.m_nSlant = PatternSlant(set->fonts[0]);
      FcPatternGetInteger(set->fonts[0], FC_WIDTH, 0, &entry.m_nWidth);
      entry.m_strFile = PatternString(set->fonts[0], FC_FILE);
      FcPatternGetInteger(set->fonts[0], FC_INDEX, 0, &entry.m_nIndex);
      found = !entry.m_strFamily.empty();
    }
    if (set) FcFontSetDestroy(set);
    if (os) FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
  }

  // fontconfig's best match for a family, weight and slant (it always returns some font when any
  // is installed); null when there is none. The caller destroys the result.
  // A face that has a glyph for the character, as fontconfig's fallback picks it (cached by block of
  // 128 characters and traits); null when none has it.
  CFace* CoverFor(uint32_t code, bool bold, bool italic) {
    const uint32_t key = (code >> 7) << 2 | (bold ? 1u : 0u) | (italic ? 2u : 0u);
    auto it = m_cover.find(key);
    CFace* face = nullptr;
    if (it != m_cover.end()) {
      face = it->second;
    } else {
      if (m_bFcReady && m_bFtReady) {
        FcPattern* pat = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        if (pat && chars && FcCharSetAddChar(chars, code)) {
          FcPatternAddCharSet(pat, FC_CHARSET, chars);
          FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
          FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
          FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
          FcConfigSubstitute(m_config, pat, FcMatchPattern);
          FcDefaultSubstitute(pat);
          FcResult result = FcResultNoMatch;
          if (FcPattern* match = FcFontMatch(m_config, pat, &result)) {
            int index = 0;
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            face = Load(PatternString(match, FC_FILE), index, PatternString(match, FC_FAMILY));
            FcPatternDestroy(match);
          }
        }
        if (chars) FcCharSetDestroy(chars);
        if (pat) FcPatternDestroy(pat);
      }
      m_cover.emplace(key, face);
    }
    return face != nullptr && face->GetGlyph(code).m_nIndex != 0 ? face : nullptr;
  }

  FcPattern* Match(const std::string& family, int weight, int slant, int width = FC_WIDTH_NORMAL) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, weight);
    FcPatternAddInteger(pat, FC_SLANT, slant);
    FcPatternAddInteger(pat, FC_WIDTH, width);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(m_config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(m_config, pat, &result);
    FcPatternDestroy(pat);
    return match;
  }

  // The family of fontconfig's match for a family name (its substitute when the family is not
  // installed); installed tells whether that match is the family itself, under any of its names.
  std::string MatchFamily(const std::string& family, bool& installed) {
    installed = false;
    FcPattern* match = Match(family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
    if (!match) return {};
    std::string first = PatternString(match, FC_FAMILY);
    std::string want = FoldFamily(family);
    for (int i = 0;; ++i) {
      std::string f = PatternString(match, FC_FAMILY, i);
      if (f.empty()) break;
      if (FoldFamily(f) == want) installed = true;
    }
    FcPatternDestroy(match);
    return installed ? family : first;
  }

  // The face that measures the name with the traits: the face the name denotes, or, when traits are
  // asked for or the name is a family, the name's family with the name's own weight, slant and
  // width, made bold and/or italic as asked. A family without such a face gives its nearest face
  // (fontconfig's choice); a face that cannot be loaded gives the default sans-serif face.
  CFace* FaceFor(const std::wstring& fontName, bool bold, bool italic) {
    CNameEntry& entry = Resolve(fontName);
    int slot = (bold ? 1 : 0) | (italic ? 2 : 0);
    if (!entry.m_bFaceResolved[slot]) {
      int weight = bold ? std::max(entry.m_nWeight, static_cast<int>(FC_WEIGHT_BOLD)) : entry.m_nWeight;
      int slant = italic ? FC_SLANT_ITALIC : entry.m_nSlant;
      CFace* face = nullptr;
      if (slot == 0 && !entry.m_strFile.empty())
        face = Load(entry.m_strFile, entry.m_nIndex, entry.m_strFamily);
      if (!face && !entry.m_strFamily.empty()) face = LoadMatch(entry.m_strFamily, weight, slant, entry.m_nWidth);
      if (!face) face = LoadMatch("sans-serif", weight, slant);
      entry.m_faces[slot] = face;
      entry.m_bFaceResolved[slot] = true;
    }
    return entry.m_faces[slot];
  }

  // For a coverage alias: the face fontconfig matches for the name itself with the traits (null
  // for every other name, or when that face is the alias's own).
  CFace* MatchFaceFor(const std::wstring& fontName, bool bold, bool italic) {
    CNameEntry& entry = Resolve(fontName);
    if (entry.m_strMatchName.empty()) return nullptr;
    const int slot = (bold ? 1 : 0) | (italic ? 2 : 0);
    if (!entry.m_bMatchFaceResolved[slot]) {
      CFace* face = LoadMatch(entry.m_strMatchName, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR,
                              italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      entry.m_matchFaces[slot] = face == FaceFor(fontName, bold, italic) ? nullptr : face;
      entry.m_bMatchFaceResolved[slot] = true;
    }
    return entry.m_matchFaces[slot];
  }

  CFace* LoadMatch(const std::string& family, int weight, int slant, int width = FC_WIDTH_NORMAL) {
    if (!m_bFcReady || !m_bFtReady) return nullptr;
    FcPattern* match = Match(family, weight, slant, width);
    if (!match) return nullptr;
    std::string file = PatternString(match, FC_FILE);
    std::string matchedFamily = PatternString(match, FC_FAMILY);
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    return Load(file, index, matchedFamily);
  }

  // The face at index of the file, loaded once.
  CFace* Load(const std::string& file, int index, const std::string& family) {
    if (!m_bFtReady || file.empty()) return nullptr;
    auto key = std::make_pair(file, index);
    auto it = m_faces.find(key);
    if (it != m_faces.end()) return it->second.get();
    FT_Face ftFace = nullptr;
    if (FT_New_Face(m_library, file.c_str(), index, &ftFace) != 0) return nullptr;
    if (ftFace->units_per_EM == 0 || !FT_IS_SCALABLE(ftFace)) {
      FT_Done_Face(ftFace);
      return nullptr;
    }
    auto face = std::make_unique<CFace>(ftFace, family, file);
    CFace* raw = face.get();
    m_faces.emplace(key, std::move(face));
    return raw;
  }

  std::mutex m_mutex;
  FcConfig* m_config = nullptr;
  bool m_bFcReady = false;
  bool m_bFtReady = false;
  FT_Library m_library = nullptr;
  std::unordered_map<std::wstring, CNameEntry> m_names;
  std::map<std::pair<std::string, int>, std::unique_ptr<CFace>> m_faces;
  std::unordered_map<uint32_t, CFace*> m_cover;  // CoverFor's faces (owned by m_faces)
};

namespace {

bool MeasureText(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic, float& width,
                 float& height, float fontSize, bool drawnLines) {
  width = 0;
  height = 0;
  if (!(fontSize > 0) || !(fontSize < 1e6f)) return true;

  // The CJK fallback fonts are measured without traits, some with a fixed line height.
  float factor = 0;
  if (fontName == L"Arial Unicode MS") {
    bold = italic = false;
  } else if (fontName == L"STSong" || fontName == L"Heiti TC Medium" || fontName == L"Hiragino Maru Gothic ProN W4") {
    bold = italic = false;
    factor = 1.3f;
  } else if (fontName == L"Apple SD Gothic Neo") {
    bold = italic = false;
    factor = 1.56f;
  }

  if (!IsConvertibleWString(text)) {
    width = fontSize;
    height = fontSize;
  } else {
    PDFCreator::CSize size = PDFCreator::getInstance().getTextSize(fontName, fontSize, bold, italic, text);
    width = static_cast<float>(size.m_dWidth);
    height = static_cast<float>(size.m_dHeight);
    if (!(size.m_dHeight > 0)) {
      // No usable font: an estimate keeps layout going (never a zero height for measurable text).
      width = 0.5f * fontSize * static_cast<float>(text.size());
      height = 1.2f * fontSize;
    }
    if (factor > 0) height = factor * fontSize;
    if (drawnLines) height = std::max(height, static_cast<float>(size.m_dDrawnHeight));
  }
  if (g_bFixedLineHeight.load(std::memory_order_relaxed)) height = 1.2f * fontSize;
  return true;
}

}  // namespace

bool GetWidthOfString(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                      float& width, float& height, float fontSize) {
  return MeasureText(text, fontName, bold, italic, width, height, fontSize, false);
}

bool GetWidthOfStringAsDrawn(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                             float& width, float& height, float fontSize) {
  return MeasureText(text, fontName, bold, italic, width, height, fontSize, true);
}

int32_t GetGlyphCount(const std::wstring& text, const std::wstring& fontName) {
  if (text.empty() || !IsConvertibleWString(text)) return 0;
  return PDFCreator::getInstance().glyphCount(fontName, text);
}

bool IsConvertibleWString(const std::wstring& text) {
  return std::all_of(text.begin(), text.end(), IsScalarValue);
}

void SetFixedLineHeight(int fixed) { g_bFixedLineHeight.store(fixed != 0); }

int GetFixedLineHeight() { return g_bFixedLineHeight.load() ? 1 : 0; }

void SetPagesMeasureFlag(int) {}

CResolvedFont ResolveFontName(const std::wstring& fontName, bool bold, bool italic) {
  return PDFCreator::getInstance().resolve(fontName, bold, italic);
}
