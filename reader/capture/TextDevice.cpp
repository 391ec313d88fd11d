#include "reader/capture/TextDevice.h"
#include "reader/capture/InstalledGlyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>

#include <fribidi.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace nsPDFCapture {

int MapTextChar(int code) {
  if (code < 32) return 32;
  switch (code) {
    case 0x00A0:
    case 0x2029:
    case 0x3000:
    case 0xD83D:
    case 0xD83E:
      return 32;
    case 0x2024:
      return '.';
    default:
      return code;
  }
}

std::u32string CCapturedTextPage::AllText() const {
  std::u32string out;
  for (const CCapturedTextBlock& b : m_vecBlocks)
    for (const CCapturedTextLine& l : b.m_vecLines)
      for (const CCapturedTextSpan& s : l.m_vecSpans)
        for (const CCapturedTextChar& c : s.m_vecChars) out.push_back(static_cast<char32_t>(c.m_nCode));
  return out;
}

float GlyphAdvance(fz_context* ctx, fz_font* font, int gid, int wmode, bool pdfWidths) {
  // Horizontal text is placed by the widths the PDF gives its codes, which MuPDF keeps per glyph of
  // a loaded simple font; a font drawn by a stand-in program (a font that is not embedded) has
  // advances of its own that can be far narrower or wider. A width of 0 or less (a /Widths of zeros,
  // which draws every glyph at one point) leaves the font's own advance, so the glyphs keep a width.
  if (pdfWidths && wmode == 0 && font && fz_font_ft_face(ctx, font) && font->width_table && gid >= 0 &&
      gid < font->width_count && font->width_table[gid] > 0)
    return static_cast<float>(font->width_table[gid]) / 1000.0f;
  volatile float adv = 0;
  fz_try(ctx) adv = fz_advance_glyph(ctx, font, gid, wmode);
  fz_catch(ctx) adv = 0;
  return adv;
}

float SpanGlyphAdvance(fz_context* ctx, const fz_text_span* span, int k, bool pdfWidths,
                       const CMissingGlyphWidths* missing, const CGivenGlyphWidths* given) {
  const fz_text_item& it = span->items[k];
  const float adv = GlyphAdvance(ctx, span->font, it.gid, span->wmode, pdfWidths);
  if (given && span->wmode == 0 && !(adv >= 0.001f)) {
    const auto found = given->byGlyph.find(it.gid);
    if (found != given->byGlyph.end()) return static_cast<float>(found->second) / 1000.0f;
  }
  if (!missing || it.gid != 0 || span->wmode != 0) return adv;
  const auto found = missing->byUnicode.find(it.ucs);
  const std::vector<int>& widths = found != missing->byUnicode.end() ? found->second : missing->other;
  if (widths.empty()) return adv;
  int width = widths.back();
  // The distance along the baseline to the next glyph (items of a glyph's further characters stand
  // at the glyph), in thousandths of an em of the span: the code's width and the spacing after it.
  const float em2 = span->trm.a * span->trm.a + span->trm.b * span->trm.b;
  int next = k + 1;
  while (next < span->len && span->items[next].gid < 0) ++next;
  if (widths.size() > 1 && next < span->len && em2 > 0) {
    const fz_text_item& to = span->items[next];
    const float step = 1000.0f * ((to.x - it.x) * span->trm.a + (to.y - it.y) * span->trm.b) / em2;
    if (std::isfinite(step)) {
      const auto above = std::upper_bound(widths.begin(), widths.end(), step + 0.5f,
                                          [](float v, int w) { return v < static_cast<float>(w); });
      width = above == widths.begin() ? widths.front() : *(above - 1);
    }
  }
  return width > 0 ? static_cast<float>(width) / 1000.0f : adv;
}

// The tallest glyph cell (ascender to descender) taken from a font's metrics, in em units. Real fonts
// stay well below it (tall CJK and display faces reach about 1.5 em).
constexpr float kMaxCellEm = 3.0f;

// Ascender and descender in em units: from the FreeType face in thousandths for fonts whose Unicode
// values came from glyph names, else MuPDF's (over the face's units per em).
void GlyphCellMetrics(fz_context* ctx, fz_font* font, bool namesDecoded, float* asc, float* desc) {
  FT_Face face = static_cast<FT_Face>(fz_font_ft_face(ctx, font));
  if (face && namesDecoded) {
    *asc = static_cast<float>(face->ascender) / 1000.0f;
    *desc = static_cast<float>(face->descender) / 1000.0f;
  } else {
    *asc = fz_font_ascender(ctx, font);
    *desc = fz_font_descender(ctx, font);
  }
  // Metrics that put no part of the cell above the baseline, or make it taller than kMaxCellEm
  // (Type 3 fonts whose bounding box is given upside down or in the wrong units by their font
  // matrix), say nothing about the glyphs: such fonts get a cell of common proportions, so that their
  // text gets a box of its own size on its own baseline.
  if (!std::isfinite(*asc) || !std::isfinite(*desc) || !(*asc > 0) || !(*asc - *desc > 0.01f) ||
      *asc - *desc > kMaxCellEm) {
    *asc = 0.8f;
    *desc = -0.2f;
  }
}

fz_rect GlyphCell(fz_matrix trm, int wmode, float adv, float asc, float desc) {
  // A text matrix that slants the glyphs (a synthetic italic, `1 0 0.27 1 x y Tm`) would make each
  // cell a parallelogram whose box reaches over both neighbours, closing every blank of the line: the
  // cell stands upright on its stretch of the baseline, as high across it as the slanted one.
  if (wmode == 0) {
    const float n2 = trm.a * trm.a + trm.b * trm.b;
    const float k = n2 > 0 ? (trm.c * trm.a + trm.d * trm.b) / n2 : 0;
    if (std::isfinite(k)) {
      trm.c -= k * trm.a;
      trm.d -= k * trm.b;
    }
  }
  const fz_rect cell = wmode ? fz_make_rect(-0.5f, -adv, 0.5f, 0) : fz_make_rect(0, desc, adv, asc);
  return fz_transform_rect(cell, trm);
}

namespace {

// The letters of the Latin ligatures U+FB00 to U+FB06; null for other codes.
const char* LigatureLetters(int code) {
  static const char* const kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
  return code >= 0xFB00 && code <= 0xFB06 ? kLetters[code - 0xFB00] : nullptr;
}

void Include(CRectF& r, const CRectF& b, bool first) {
  if (first) {
    r = b;
    return;
  }
  r.x0 = std::min(r.x0, b.x0);
  r.y0 = std::min(r.y0, b.y0);
  r.x1 = std::max(r.x1, b.x1);
  r.y1 = std::max(r.y1, b.y1);
}

constexpr int kZeroWidthNonJoiner = 0x200C;
constexpr int kByteOrderMark = 0xFEFF;
constexpr int kSoftHyphen = 0x00AD;

enum ETextKind { kFill, kStroke, kClip, kClipStroke, kIgnore };

// One character a glyph stands for, with the glyph index it carries.
struct CGlyphChar {
  int code;
  int index;
};

// A glyph of Hebrew or Arabic combining marks, set aside until the page's letters are placed: it
// goes to the letter it is drawn on.
struct CPendingMark {
  std::u32string codes;
  CRectF box;  // the ink of its glyphs (their cells where they have none)
  int style = 0;
  int glyphIndex = 0;
  int nodeOrdinal = -1;
  // The letters drawn just before and just after it in the content stream (entries of
  // CTextState::drawnLetters), -1 for none.
  int before = -1, after = -1;
};

// A letter drawn next to a mark in the content stream: where its characters are (the node that drew
// it and its glyph index) and its ink.
struct CDrawnLetter {
  int nodeOrdinal = -1;
  int glyphIndex = 0;
  CRectF ink;
  float size = 0;
};

// The last letter glyph drawn, kept until a mark needs it.
struct CLastLetter {
  bool valid = false;
  fz_font* font = nullptr;  // a kept reference
  int gid = 0;
  fz_matrix trm = fz_identity;
  CRectF cell;
  float size = 0;
  int nodeOrdinal = -1;
  int glyphIndex = 0;
  int recorded = -1;  // its entry in CTextState::drawnLetters once a mark needed it
};

// A gap between two glyphs of a span that may be a blank: narrower than a word space, as wide as a
// tight blank of a justified line. Whether it is one, the line's other gaps tell (EndLine).
struct CNarrowGap {
  float em = 0;        // the gap in em of the glyph's size
  size_t at = 0;       // the ordinal on the line of the character after the gap
  CRectF box;          // the blank's cell
  int before = 0;      // the character before the gap
};

struct CTextState {
  CCapturedTextPage* page = nullptr;
  CCaptureContext* cc = nullptr;
  const CPageRecording* rec = nullptr;
  CCapturedTextBlock block;
  CCapturedTextLine line;
  CCapturedTextSpan span;
  bool havePen = false;
  fz_point pen{0, 0};  // where the next glyph would start
  fz_point origin{0, 0};  // where the glyph before started
  fz_point dir{1, 0};  // unit vector of the writing direction
  // How far back from the pen the next glyph may start and go on with the span: the advance of the
  // glyph before when it stands for nothing or for a zero-width non-joiner (a kashida of justified
  // Arabic, overlapped by the next one or by the letter after it; a non-joiner drawn as a space in
  // place); 0 after other glyphs.
  float backReach = 0;
  // The glyph before went on with its line at the pen of a glyph with an advance: the line is drawn
  // rightwards, so a glyph far to its left starts the next line (see PlaceGlyph).
  bool wentOnRightwards = false;
  fz_point lineOrigin{0, 0};  // where the line's first glyph starts
  int wmode = 0;
  int lastCode = 0;
  bool lineHasJoiner = false;  // the line holds a zero-width non-joiner
  // The line's own spacing, for the blanks narrower than a word space (see NarrowGap): the gaps
  // between the glyphs of a span drawn one after the other (in em of their size), the gaps among
  // them that may be blanks, the characters added to the line so far, and whether the line draws
  // blanks of its own (a glyph that stands for a space).
  std::vector<float> lineGaps;
  std::vector<CNarrowGap> narrowGaps;
  // The gaps PutNarrowBlanks leaves aside, for PutCascadeBlanks: from kCascadeBlankEm to
  // kNarrowBlankEm, and from a word space to a jump between glyphs drawn leftwards.
  std::vector<CNarrowGap> moreGaps;
  size_t lineChars = 0;
  bool lineDrawsBlanks = false;
  // The blank glyph drawn last, while nothing has been drawn after it, with what the state was
  // before it: a blank that the next letter covers is drawn in place inside a word (a non-joiner
  // that a font draws as a blank), which moves no pen and makes no blank of the line.
  struct {
    bool valid = false;
    CRectF box;
    fz_point pen{0, 0}, origin{0, 0};
    int lastCode = 0;
    float backReach = 0;
    bool lineDrawsBlanks = false;
    bool wentOnRightwards = false;
  } blankInPlace;
  bool lineHasWordGaps = false;  // a gap as wide as a word space made a blank on the line
  float lineWordGapEm = 0;       // the narrowest of those, in em
  float dueSpaceEm = 0;          // the gap of the space PlaceGlyph found due, in em
  bool lineCascades = false;     // a glyph of the line stepped up or down from the one before (Nastaliq)
  // The characters of the line (their ordinals) that a replacement text gives a blank glyph drawn
  // alone in its sequence: a symbol drawn beside it may show them already (DropBlankCopies).
  std::vector<size_t> blankCopies;
  bool failed = false;
  // The letters font programs give their glyphs, read when a glyph needs one.
  CGlyphLetters letters;
  // Whether a glyph whose text nothing gives draws a hyphen (HyphenBar), by font and glyph.
  std::unordered_map<const fz_font*, std::unordered_map<int, bool>> hyphenBars;
  // The text of glyphs whose text nothing gives, by the installed font of the page's font name.
  CInstalledGlyphText installed;
  std::vector<CGlyphChar> chars;  // of the glyph in hand; its storage is reused
  std::vector<CPendingMark> marks;
  // The /ActualText sequences whose text is marks only, with their entry in `marks`.
  std::unordered_map<int, size_t> markRuns;
  std::vector<CDrawnLetter> drawnLetters;
  CLastLetter lastLetter;
  std::vector<size_t> marksBeforeLetter;  // marks drawn since the last letter, waiting for the next
  // Styles by font, size and writing mode, in the order they were made.
  std::unordered_map<std::string, std::vector<int>> styleIndex;
};

struct CTextDev {
  fz_device base;
  CTextState* st;
};

CTextDev* Txt(fz_device* dev) { return reinterpret_cast<CTextDev*>(dev); }

void FlushSpan(CTextState* st) {
  CCapturedTextSpan& s = st->span;
  if (!s.m_vecChars.empty()) {
    const bool onlySpaces =
        std::all_of(s.m_vecChars.begin(), s.m_vecChars.end(), [](const CCapturedTextChar& c) { return c.m_nCode == 32; });
    if (onlySpaces) {
      s.m_nSpanId = -1;
      s.m_nNodeOrdinal = -1;
    } else {
      s.m_nSpanId = st->cc->m_nNextSpanId++;
    }
    Include(st->line.m_rcBox, s.m_rcBox, st->line.m_vecSpans.empty());
    st->line.m_vecSpans.push_back(std::move(s));
  }
  s = CCapturedTextSpan();
}

// Chinese and Japanese characters, written without blanks between words (Korean words have blanks).
bool IsCjk(int code) {
  return (code >= 0x2E80 && code <= 0xA4CF) || (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
         (code >= 0xFF00 && code <= 0xFFEF) || code >= 0x20000;
}

// The narrowest gap that can be a blank of a justified line, in em: TeX shrinks its blanks to about
// 0.13 em, and the letters of such a line stand well below it.
constexpr float kNarrowBlankEm = 0.1f;
// The narrowest gap that can be a blank of a line of Nastaliq, in em: the letters of a word join
// with no gap (TeX shrinks its blanks to about 0.1 em).
constexpr float kCascadeBlankEm = 0.04f;
// How far the narrowest blank of a line must stand above its widest gap between letters, in em.
constexpr float kBlankStepEm = 0.03f;

void PutBlanks(CTextState* st);

// The narrow gaps of the line that are its blanks: a line that draws no blank of its own and has no
// gap as wide as a word space (its blanks are those: the narrower gaps are kerns), whose
// gaps fall into two groups with a step of kBlankStepEm at least between them, the upper one from
// kNarrowBlankEm on, and that has more gaps between letters (the lower group, at least two) than
// blanks: the upper group. No blank goes beside a CJK character (the gaps of CJK text are its
// own letter spacing and punctuation).
void PutNarrowBlanks(CTextState* st) {
  std::vector<float>& gaps = st->lineGaps;
  std::sort(gaps.begin(), gaps.end());
  size_t split = 0;
  float step = 0;
  for (size_t i = 1; i < gaps.size(); ++i)
    if (gaps[i] >= kNarrowBlankEm - kGapRoundingEm && gaps[i] - gaps[i - 1] > step) {
      step = gaps[i] - gaps[i - 1];
      split = i;
    }
  if (split < 2 || step < kBlankStepEm || gaps.size() - split > split) return;
  const float least = gaps[split];
  std::vector<CNarrowGap>& narrow = st->narrowGaps;
  narrow.erase(std::remove_if(narrow.begin(), narrow.end(), [least](const CNarrowGap& g) { return g.em < least; }),
               narrow.end());
  PutBlanks(st);
}

// Puts a blank at each of the line's narrow gaps (after PutNarrowBlanks or PutCascadeBlanks kept
// those that are blanks), but beside a blank or a CJK character.
void PutBlanks(CTextState* st) {
  std::vector<CCapturedTextSpan>& spans = st->line.m_vecSpans;
  std::vector<CCapturedTextSpan> out;
  out.reserve(spans.size() + st->narrowGaps.size() * 2);
  size_t ordinal = 0;  // of the span's first character on the line
  auto gap = st->narrowGaps.begin();
  for (CCapturedTextSpan& span : spans) {
    const size_t n = span.m_vecChars.size();
    size_t from = 0;  // the span's characters not yet moved out
    for (; gap != st->narrowGaps.end() && gap->at < ordinal + n; ++gap) {
      if (gap->at < ordinal || span.m_nSpanId < 0) continue;
      const size_t at = gap->at - ordinal;
      const int before = at > 0 ? span.m_vecChars[at - 1].m_nCode
                                : !out.empty() && !out.back().m_vecChars.empty() ? out.back().m_vecChars.back().m_nCode : 32;
      const int after = span.m_vecChars[at].m_nCode;
      if (before == 32 || after == 32 || IsCjk(before) || IsCjk(after)) continue;
      if (at > from) {
        CCapturedTextSpan piece = span;
        piece.m_vecChars.assign(span.m_vecChars.begin() + static_cast<std::ptrdiff_t>(from),
                                span.m_vecChars.begin() + static_cast<std::ptrdiff_t>(at));
        out.push_back(std::move(piece));
      }
      CCapturedTextSpan blank;
      blank.m_nStyle = span.m_nStyle;
      std::copy(std::begin(span.m_textMatrix), std::end(span.m_textMatrix), blank.m_textMatrix);
      CCapturedTextChar c;
      c.m_nCode = 32;
      c.m_rcBox = gap->box;
      c.m_nGlyphIndex = span.m_vecChars[at].m_nGlyphIndex;
      blank.m_vecChars.push_back(c);
      blank.m_nSpanId = -1;
      blank.m_nNodeOrdinal = -1;
      blank.m_rcBox = gap->box;
      out.push_back(std::move(blank));
      from = at;
    }
    if (from == 0) {
      out.push_back(span);  // copied: the line stays as it is when no blank is put
    } else {
      CCapturedTextSpan rest = span;
      rest.m_vecChars.assign(span.m_vecChars.begin() + static_cast<std::ptrdiff_t>(from), span.m_vecChars.end());
      out.push_back(std::move(rest));
    }
    ordinal += n;
  }
  if (out.size() == spans.size()) return;
  // The pieces of a span get their own ids: the line's spans are numbered again from its first id on.
  int next = -1;
  for (const CCapturedTextSpan& span : spans)
    if (span.m_nSpanId >= 0 && (next < 0 || span.m_nSpanId < next)) next = span.m_nSpanId;
  spans = std::move(out);
  for (CCapturedTextSpan& span : spans) {
    if (span.m_nSpanId < 0) continue;
    span.m_nSpanId = next++;
    Include(span.m_rcBox, span.m_vecChars.front().m_rcBox, true);
    for (const CCapturedTextChar& c : span.m_vecChars) Include(span.m_rcBox, c.m_rcBox, false);
  }
  st->cc->m_nNextSpanId = next;
}

bool IsArabicLetter(int code);

// Whether a word may go on after the character with a gap: an Arabic letter that never joins the
// letter after it (alef, dal, reh, waw...: Nastaliq sets the next group of joined letters with a gap
// the font chooses; yeh barree ends an Urdu word), a letter of a left-to-right script or a figure
// (kerned apart from the next one).
bool MayGoOnAfter(int code) {
  if (IsArabicLetter(code))
    return code != 0x06D2 && code != 0x06D3 &&
           !FRIBIDI_JOINS_LEFT(fribidi_get_joining_type(static_cast<FriBidiChar>(code)));
  const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(code));
  return t == FRIBIDI_TYPE_LTR || t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN;
}

// How far apart (in em) two blanks of one line may be and still be of one width: a justified line
// spreads its blanks alike.
constexpr float kSameBlankEm = 0.003f;

// The gaps that are blanks on a line of Nastaliq, whose words step down from letter to letter so
// that the gaps between letters do not fall into two groups as PutNarrowBlanks needs: a gap after an
// Arabic letter that joins the letter after it, or after a mark of punctuation, is a blank (a word's
// letters join); a gap after which a word may go on (MayGoOnAfter) is a blank only when it is as wide
// as those, the line's blank width (a line with none of those: the width that at least two of its
// gaps share).
void PutCascadeBlanks(CTextState* st) {
  std::vector<CNarrowGap>& gaps = st->narrowGaps;
  std::vector<float> sure;
  for (const CNarrowGap& g : gaps)
    if (!MayGoOnAfter(g.before)) sure.push_back(g.em);
  const bool guess = sure.empty();
  if (guess)
    for (const CNarrowGap& g : gaps) sure.push_back(g.em);
  // The blank width: the width most blanks on the line share.
  float width = -1;
  size_t most = guess ? 1 : 0;
  for (float w : sure) {
    const size_t n = static_cast<size_t>(
        std::count_if(sure.begin(), sure.end(), [w](float v) { return std::fabs(v - w) <= kSameBlankEm; }));
    if (n > most) most = n, width = w;
  }
  gaps.erase(std::remove_if(gaps.begin(), gaps.end(),
                            [width](const CNarrowGap& g) {
                              return MayGoOnAfter(g.before) && !(std::fabs(g.em - width) <= kSameBlankEm);
                            }),
             gaps.end());
  PutBlanks(st);
}

// A zero-width non-joiner stands between the glyphs drawn before and after it, which its own glyph
// (a space drawn in place, overlapped by the letter after it) does not show: it gets no width, at the
// left edge of the one on the right.
void PlaceJoinerControls(CCapturedTextLine& line) {
  CCapturedTextChar* before = nullptr;
  std::vector<CCapturedTextChar*> waiting;
  for (CCapturedTextSpan& s : line.m_vecSpans)
    for (CCapturedTextChar& c : s.m_vecChars) {
      if (c.m_nCode == kZeroWidthNonJoiner) {
        if (before) waiting.push_back(&c);
        continue;
      }
      if (c.m_nCode == 32) {
        waiting.clear();
        before = nullptr;
        continue;
      }
      for (CCapturedTextChar* z : waiting) {
        const CRectF& right = (c.m_rcBox.x0 + c.m_rcBox.x1 > before->m_rcBox.x0 + before->m_rcBox.x1) ? c.m_rcBox
                                                                                                    : before->m_rcBox;
        z->m_rcBox.x0 = z->m_rcBox.x1 = right.x0;
      }
      waiting.clear();
      before = &c;
    }
  // A span of non-joiners alone (drawn as a text object of its own) between two spans of letters goes
  // into the span of the letter on the right, next to it, with its glyph index: the non-joiner is part
  // of the word it stands in, not a word of its own beside it.
  std::vector<CCapturedTextSpan>& spans = line.m_vecSpans;
  auto letters = [](const CCapturedTextSpan& s) {
    return s.m_nSpanId >= 0 && std::any_of(s.m_vecChars.begin(), s.m_vecChars.end(), [](const CCapturedTextChar& c) {
             return c.m_nCode != kZeroWidthNonJoiner && c.m_nCode != 32;
           });
  };
  for (size_t i = 1; i + 1 < spans.size(); ++i) {
    CCapturedTextSpan& s = spans[i];
    const bool joinersOnly = !s.m_vecChars.empty() && std::all_of(s.m_vecChars.begin(), s.m_vecChars.end(), [](const CCapturedTextChar& c) {
      return c.m_nCode == kZeroWidthNonJoiner;
    });
    if (!joinersOnly || !letters(spans[i - 1]) || !letters(spans[i + 1])) continue;
    CCapturedTextSpan& prev = spans[i - 1];
    CCapturedTextSpan& next = spans[i + 1];
    const CRectF& a = prev.m_vecChars.back().m_rcBox;
    const CRectF& b = next.m_vecChars.front().m_rcBox;
    const bool toNext = b.x0 + b.x1 > a.x0 + a.x1;
    CCapturedTextSpan& into = toNext ? next : prev;
    const int index = toNext ? next.m_vecChars.front().m_nGlyphIndex : prev.m_vecChars.back().m_nGlyphIndex;
    for (CCapturedTextChar& c : s.m_vecChars) c.m_nGlyphIndex = index;
    into.m_vecChars.insert(toNext ? into.m_vecChars.begin() : into.m_vecChars.end(), s.m_vecChars.begin(), s.m_vecChars.end());
    s.m_vecChars.clear();
  }
  spans.erase(std::remove_if(spans.begin(), spans.end(), [](const CCapturedTextSpan& s) { return s.m_vecChars.empty(); }),
              spans.end());
  // A span's box is its characters' boxes: the non-joiner's glyph cell would reach over the letter
  // after it.
  for (CCapturedTextSpan& s : spans) {
    const bool holds = std::any_of(s.m_vecChars.begin(), s.m_vecChars.end(),
                                   [](const CCapturedTextChar& c) { return c.m_nCode == kZeroWidthNonJoiner; });
    if (!holds) continue;
    for (size_t k = 0; k < s.m_vecChars.size(); ++k) Include(s.m_rcBox, s.m_vecChars[k].m_rcBox, k == 0);
  }
}

// How an Arabic letter in a presentation form is shown: joined to the letter before it (in reading
// order) and after it, and whether the letter may join them at all.
struct CShownForm {
  bool joinsBefore = false, joinsAfter = false;
  bool mayJoinBefore = false, mayJoinAfter = false;
};

// The presentation forms (U+FB50..U+FDFF, U+FE70..U+FEFF) of the Arabic letters, as FriBidi shapes
// them.
const std::unordered_map<int, CShownForm>& PresentationForms() {
  static const std::unordered_map<int, CShownForm> table = [] {
    std::unordered_map<int, CShownForm> t;
    for (FriBidiChar c = 0x0620; c <= 0x06FF; ++c) {
      const FriBidiJoiningType type = fribidi_get_joining_type(c);
      const bool before = FRIBIDI_JOINS_RIGHT(type), after = FRIBIDI_JOINS_LEFT(type);
      if (!before && !after) continue;
      // Isolated, final, initial, medial: the first form found for a code is the one it shows.
      for (int shape = 0; shape < 4; ++shape) {
        FriBidiArabicProp prop = FRIBIDI_MASK_ARAB_SHAPES | ((shape & 1) ? FRIBIDI_MASK_JOINS_RIGHT : 0) |
                                 ((shape & 2) ? FRIBIDI_MASK_JOINS_LEFT : 0);
        FriBidiChar shaped = c;
        FriBidiLevel level = 1;
        fribidi_shape_arabic(FRIBIDI_FLAG_SHAPE_ARAB_PRES, &level, 1, &prop, &shaped);
        if (shaped != c)
          t.emplace(static_cast<int>(shaped), CShownForm{(shape & 1) != 0, (shape & 2) != 0, before, after});
      }
    }
    return t;
  }();
  return table;
}

// Whether two letters, `first` then `next` in reading order, one of them or both in presentation
// forms, are shown apart though both could join there: the first in a form that ends its group of
// joined letters, or the next in one that starts a group. Written side by side they would join; a zero-width non-joiner keeps them
// apart, as the page shows them.
bool ShownApart(int first, int next) {
  const auto& forms = PresentationForms();
  const auto a = forms.find(first), b = forms.find(next);
  if (a == forms.end() && b == forms.end()) return false;
  // A letter given as itself may join as its joining type says.
  const auto may = [](int code, bool before) {
    const FriBidiJoiningType type = fribidi_get_joining_type(static_cast<FriBidiChar>(code));
    return before ? FRIBIDI_JOINS_RIGHT(type) : FRIBIDI_JOINS_LEFT(type);
  };
  if (a != forms.end() && a->second.mayJoinAfter && !a->second.joinsAfter)
    return b != forms.end() ? b->second.mayJoinBefore : IsArabicLetter(next) && may(next, true);
  if (b != forms.end() && b->second.mayJoinBefore && !b->second.joinsBefore)
    return a == forms.end() && IsArabicLetter(first) && may(first, false);
  return false;
}

// Puts a zero-width non-joiner between two letters of the line drawn one after the other with no blank
// between them that are shown apart (ShownApart; the one on the right comes first in reading order):
// the page's text had one there, which the font drew as no glyph, or as a blank taken back.
void PutShownNonJoiners(CTextState* st) {
  std::vector<CCapturedTextSpan>& spans = st->line.m_vecSpans;
  // The line's characters in drawing order (span, index); a blank or a non-joiner parts them.
  struct CAt {
    size_t span, index;
  };
  std::vector<CAt> run;
  std::vector<std::pair<size_t, size_t>> places;  // (span, index) after which a non-joiner goes
  const auto same = [](const CRectF& a, const CRectF& b) {
    return a.x0 == b.x0 && a.x1 == b.x1 && a.y0 == b.y0 && a.y1 == b.y1;
  };
  const auto check = [&]() {
    const auto box = [&](size_t i) -> const CRectF& { return spans[run[i].span].m_vecChars[run[i].index].m_rcBox; };
    for (size_t i = 0; i + 1 < run.size(); ++i) {
      // Letters of one glyph (a ligature) stand for themselves: only glyphs of one letter each count.
      if (same(box(i), box(i + 1)) || (i > 0 && same(box(i - 1), box(i))) || (i + 2 < run.size() && same(box(i + 1), box(i + 2))))
        continue;
      const CCapturedTextChar& a = spans[run[i].span].m_vecChars[run[i].index];
      const CCapturedTextChar& b = spans[run[i + 1].span].m_vecChars[run[i + 1].index];
      const bool aRight = a.m_rcBox.x0 + a.m_rcBox.x1 > b.m_rcBox.x0 + b.m_rcBox.x1;
      const CCapturedTextChar& right = aRight ? a : b;
      const CCapturedTextChar& left = aRight ? b : a;
      const float size = st->page->m_vecStyles[static_cast<size_t>(spans[run[i + 1].span].m_nStyle)].m_fSize;
      const bool touching = std::fabs(right.m_rcBox.x0 - left.m_rcBox.x1) < kWordSpaceEm * size;
      if (touching && ShownApart(right.m_nCode, left.m_nCode)) places.emplace_back(run[i].span, run[i].index);
    }
    run.clear();
  };
  for (size_t i = 0; i < spans.size(); ++i)
    for (size_t k = 0; k < spans[i].m_vecChars.size(); ++k) {
      const int code = spans[i].m_vecChars[k].m_nCode;
      if (code == 32 || code == kZeroWidthNonJoiner)
        check();
      else
        run.push_back(CAt{i, k});
    }
  check();
  // From the last place back, so that the earlier places stay where they are.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    std::vector<CCapturedTextChar>& chars = spans[it->first].m_vecChars;
    const CCapturedTextChar& after = chars[it->second];
    CCapturedTextChar z = after;
    z.m_nCode = kZeroWidthNonJoiner;
    chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(it->second) + 1, z);
    st->lineHasJoiner = true;
  }
}

// How near (in the height of its cell) a glyph showing the character a blank's replacement text
// gives must stand to the blank for the two to be one character.
constexpr float kBlankCopyReach = 0.3f;

// A blank glyph whose replacement text is one character that the glyph drawn just before or after it
// on the line shows as well, touching it (a producer puts a symbol's text over the blank beside it
// and draws the symbol with its own text), stands for a blank: the symbol is read once.
void DropBlankCopies(CTextState* st) {
  if (st->blankCopies.empty()) return;
  struct CAt {
    CCapturedTextSpan* span;
    size_t k;
  };
  std::vector<CAt> all;
  all.reserve(st->lineChars);
  for (CCapturedTextSpan& span : st->line.m_vecSpans)
    for (size_t k = 0; k < span.m_vecChars.size(); ++k) all.push_back(CAt{&span, k});
  const auto isCopy = [st](size_t o) { return std::binary_search(st->blankCopies.begin(), st->blankCopies.end(), o); };
  std::sort(st->blankCopies.begin(), st->blankCopies.end());
  // The line's first span id: its spans are numbered again from it when a span becomes a blank.
  int next = -1;
  for (const CCapturedTextSpan& span : st->line.m_vecSpans)
    if (span.m_nSpanId >= 0 && (next < 0 || span.m_nSpanId < next)) next = span.m_nSpanId;
  bool dropped = false;
  for (size_t o : st->blankCopies) {
    if (o >= all.size()) continue;
    CCapturedTextSpan& span = *all[o].span;
    if (span.m_vecChars.size() != 1 || span.m_nSpanId < 0) continue;
    CCapturedTextChar& c = span.m_vecChars[0];
    const CRectF& a = c.m_rcBox;
    const float reach = kBlankCopyReach * (a.y1 - a.y0);
    bool shown = false;
    for (size_t n : {o - 1, o + 1}) {
      if (n >= all.size() || isCopy(n)) continue;
      const CCapturedTextChar& d = all[n].span->m_vecChars[all[n].k];
      const CRectF& b = d.m_rcBox;
      const float apart = std::max(a.x0 - b.x1, b.x0 - a.x1);
      const float overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      if (d.m_nCode == c.m_nCode && apart <= reach && overlap > 0.5f * std::min(a.y1 - a.y0, b.y1 - b.y0)) shown = true;
    }
    if (!shown) continue;
    c.m_nCode = 32;
    span.m_nSpanId = -1;
    span.m_nNodeOrdinal = -1;
    st->lineDrawsBlanks = true;
    dropped = true;
  }
  st->blankCopies.clear();
  if (!dropped) return;
  for (CCapturedTextSpan& span : st->line.m_vecSpans)
    if (span.m_nSpanId >= 0) span.m_nSpanId = next++;
  st->cc->m_nNextSpanId = next;
}

void EndLine(CTextState* st) {
  FlushSpan(st);
  st->blankInPlace.valid = false;
  DropBlankCopies(st);
  if (st->lineCascades && !st->lineDrawsBlanks && (!st->narrowGaps.empty() || !st->moreGaps.empty())) {
    std::vector<CNarrowGap>& gaps = st->narrowGaps;
    gaps.insert(gaps.end(), st->moreGaps.begin(), st->moreGaps.end());
    std::stable_sort(gaps.begin(), gaps.end(), [](const CNarrowGap& a, const CNarrowGap& b) { return a.at < b.at; });
    PutCascadeBlanks(st);
  } else if (!st->narrowGaps.empty() && !st->lineDrawsBlanks && !st->lineHasWordGaps) {
    PutNarrowBlanks(st);
  } else if (!st->narrowGaps.empty() && !st->lineDrawsBlanks) {
    // A justified line spreads its blanks alike: a gap that measures as wide as its narrowest word
    // space, within the producer's rounding of both, is one of its blanks (a line of 0.147 em blanks
    // measures them 0.146 to 0.148 em, on either side of a word space's least width).
    const float least = st->lineWordGapEm - 2 * kGapRoundingEm;
    std::vector<CNarrowGap>& narrow = st->narrowGaps;
    narrow.erase(std::remove_if(narrow.begin(), narrow.end(), [least](const CNarrowGap& g) { return g.em < least; }),
                 narrow.end());
    if (!narrow.empty()) PutBlanks(st);
  }
  st->lineGaps.clear();
  st->narrowGaps.clear();
  st->moreGaps.clear();
  st->lineChars = 0;
  if (st->lineCascades && !st->lineDrawsBlanks) st->line.m_bBlanksFromGaps = true;
  st->lineDrawsBlanks = false;
  st->lineHasWordGaps = false;
  st->lineCascades = false;
  PutShownNonJoiners(st);
  if (st->lineHasJoiner) PlaceJoinerControls(st->line);
  st->lineHasJoiner = false;
  if (!st->line.m_vecSpans.empty()) {
    Include(st->block.m_rcBox, st->line.m_rcBox, st->block.m_vecLines.empty());
    st->block.m_vecLines.push_back(std::move(st->line));
  }
  st->line = CCapturedTextLine();
}

void EndBlock(CTextState* st) {
  EndLine(st);
  if (!st->block.m_vecLines.empty()) st->page->m_vecBlocks.push_back(std::move(st->block));
  st->block = CCapturedTextBlock();
}

void StartSpan(CTextState* st, int style) {
  FlushSpan(st);
  CCapturedTextStyle& s = st->page->m_vecStyles[style];
  st->span.m_nStyle = style;
  std::copy(std::begin(s.m_textMatrix), std::end(s.m_textMatrix), st->span.m_textMatrix);
  s.m_bFirstGlyph = 0;
}

// Adds one character (also the spaces the device inserts).
void AddChar(CTextState* st, int style, int code, const CRectF& box) {
  CCapturedTextStyle& s = st->page->m_vecStyles[style];
  if (st->span.m_nStyle < 0) {
    st->span.m_nStyle = style;
    std::copy(std::begin(s.m_textMatrix), std::end(s.m_textMatrix), st->span.m_textMatrix);
  }
  code = MapTextChar(code);
  if (code == 32 || s.m_bFirstGlyph || (st->span.m_vecChars.size() == 1 && st->span.m_vecChars[0].m_nCode == 32))
    StartSpan(st, style);
  CCapturedTextChar c;
  c.m_nCode = code;
  c.m_rcBox = box;
  c.m_nGlyphIndex = st->cc->m_nGlyphIndex;
  Include(st->span.m_rcBox, box, st->span.m_vecChars.empty());
  st->span.m_vecChars.push_back(c);
  st->span.m_nNodeOrdinal = st->cc->m_nCurNodeOrdinal;
  st->span.m_bDuplicate = st->cc->m_bCurNodeDuplicate;
  st->lastCode = code;
  ++st->lineChars;
  if (code == kZeroWidthNonJoiner) st->lineHasJoiner = true;
}

// ---- MuPDF calls, each in its own error scope ----

void FillColour(fz_context* ctx, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp, double out[3]) {
  float rgb[3] = {0, 0, 0};
  if (cs && color) {
    fz_try(ctx) fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, cp);
    fz_catch(ctx) rgb[0] = rgb[1] = rgb[2] = 0;
  }
  const int a = static_cast<int>(alpha * 255);
  for (int i = 0; i < 3; ++i) {
    const int c = static_cast<int>(rgb[i] * 255);
    out[i] = static_cast<double>((c * 255) / 256 * a + (255 - a) * 255) / 255.0 / 255.0;
  }
}

// ---- extraction ----

std::string StyleKey(const fz_font* font, float size, int wmode) {
  char key[sizeof font + sizeof size + sizeof wmode];
  std::memcpy(key, &font, sizeof font);
  std::memcpy(key + sizeof font, &size, sizeof size);
  std::memcpy(key + sizeof font + sizeof size, &wmode, sizeof wmode);
  return std::string(key, sizeof key);
}

int FindStyle(fz_context* ctx, CTextState* st, fz_font* font, float size, int wmode, const double* colour,
              bool* created) {
  std::vector<CCapturedTextStyle>& styles = st->page->m_vecStyles;
  *created = false;
  std::vector<int>& candidates = st->styleIndex[StyleKey(font, size, wmode)];
  for (int i : candidates) {
    const CCapturedTextStyle& s = styles[i];
    if (colour && !(std::fabs(s.m_dColor[0] - colour[0]) < 0.001 && std::fabs(s.m_dColor[1] - colour[1]) < 0.001 &&
                    std::fabs(s.m_dColor[2] - colour[2]) < 0.001))
      continue;
    return i;
  }
  CCapturedTextStyle s;
  s.m_nId = static_cast<int>(styles.size());
  s.m_pFontKey = font;
  s.m_strFontName = fz_font_name(ctx, font);
  const fz_font_flags_t* flags = fz_font_flags(font);
  s.m_bSyntheticBold = flags && flags->fake_bold;
  s.m_bSyntheticItalic = flags && flags->fake_italic;
  s.m_bNamesDecoded = st->rec && st->rec->IsNamesDecodedFont(font);
  s.m_fSize = size;
  s.m_nWMode = wmode;
  if (colour) std::copy(colour, colour + 3, s.m_dColor);
  styles.push_back(std::move(s));
  candidates.push_back(static_cast<int>(styles.size()) - 1);
  *created = true;
  return static_cast<int>(styles.size()) - 1;
}

void SetMatrix(float m[6], fz_matrix trm) {
  m[0] = trm.a, m[1] = trm.b, m[2] = trm.c, m[3] = trm.d, m[4] = trm.e, m[5] = trm.f;
}

CRectF BoxOf(fz_rect r) { return CRectF{r.x0, r.y0, r.x1, r.y1}; }

// Box of a glyph cell, as GlyphCell gives it.
CRectF GlyphBox(fz_matrix trm, int wmode, float adv, float asc, float desc) {
  return BoxOf(GlyphCell(trm, wmode, adv, asc, desc));
}

// A blank glyph narrower than this (in ems) is no word space.
constexpr float kBlankAdvance = 0.1f;
// A glyph advance below this (in ems) is none.
constexpr float kNoAdvance = 0.01f;

// A text matrix whose size or writing-direction step is below this (in points per em) has
// collapsed its glyphs.
constexpr float kCollapsed = 1e-3f;

// Along the baseline, a forward gap of at least kSpaceDist x size is a word space.
constexpr float kSpaceDist = kWordSpaceEm;
// From kSpaceMaxDist x size on, a gap is no space but a jump: a new span on the same line.
constexpr float kSpaceMaxDist = kSpaceMaxDistEm;

// Notes a gap of `em` between two glyphs drawn one after the other on the line, for PutNarrowBlanks
// (and PutCascadeBlanks):
// the glyph at trm that goes on with the span and the one before, the gap starting at the pen; or,
// for glyphs drawn leftwards (right-to-left text drawn from the right), the glyph at trm and the
// one before it, to its right, the gap starting at the end of the glyph at trm (`from`).
void NoteGap(CTextState* st, float em, fz_matrix trm, fz_point from, int wmode, float asc, float desc) {
  if (wmode != 0 || st->lastCode == 32 || !std::isfinite(em)) return;
  st->lineGaps.push_back(em);
  if (em < kCascadeBlankEm) return;
  fz_matrix at = trm;
  at.e = from.x;
  at.f = from.y;
  (em < kNarrowBlankEm - kGapRoundingEm ? st->moreGaps : st->narrowGaps)
      .push_back(CNarrowGap{em, st->lineChars, GlyphBox(at, wmode, em, asc, desc), st->lastCode});
}

// Decides, before a glyph at origin p, whether it continues the span, needs a space, starts a
// span or a line (see the header). Returns the space cell's box in *spaceBox when a space is due.
// Arabic script: letters of U+0600..U+06FF, U+0750..U+077F, U+08A0..U+08FF and the presentation
// forms.
bool IsArabicLetter(int code) {
  return (code >= 0x0620 && code <= 0x064A) || (code >= 0x066E && code <= 0x06D3) || code == 0x06D5 ||
         (code >= 0x06EE && code <= 0x06FF) || (code >= 0x0750 && code <= 0x077F) || (code >= 0x08A0 && code <= 0x08C9) ||
         (code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFC);
}

// A glyph of Nastaliq stepped up or down from the one before (up to kCascadeEm), starting where the
// Arabic letter drawn before it ends (no gap along the line, or for glyphs drawn leftwards a gap
// narrower than kSpaceMaxDist), goes on with its line (PlaceGlyph); so does a drawn blank at the
// pen of such a letter (a line drawn rightwards sets its blanks on the baseline, below or above the
// end of the word before). Glyphs drawn leftwards go on so only on a line drawn leftwards: after a
// glyph that went on rightwards at the pen, a glyph far to the left is the start of the line above or
// below (short lines set solid, their baselines an em apart).
void PlaceGlyph(CTextState* st, fz_point p, fz_point dir, int wmode, float size, fz_matrix trm, float adv, float asc,
                float desc, int style, bool joinsArabic, bool blank, bool* spaceDue, CRectF* spaceBox) {
  *spaceDue = false;
  const bool wasRightwards = st->wentOnRightwards;
  st->wentOnRightwards = false;
  if (!st->havePen) {
    EndBlock(st);
    st->lineOrigin = p;
    return;
  }
  if (wmode != st->wmode || std::fabs(dir.x * st->dir.y - dir.y * st->dir.x) > 0.05f || dir.x * st->dir.x + dir.y * st->dir.y < 0) {
    EndBlock(st);
    st->lineOrigin = p;
    return;
  }
  const float dx = p.x - st->pen.x, dy = p.y - st->pen.y;
  const float along = dx * dir.x + dy * dir.y;
  const float across = dir.x * dy - dir.y * dx;
  // Drawn leftwards (right-to-left text drawn from the right, glyph by glyph): the gap from this
  // glyph's end to the start of the one before.
  const fz_point end = fz_make_point(p.x + dir.x * adv * size, p.y + dir.y * adv * size);
  const float back = (st->origin.x - end.x) * dir.x + (st->origin.y - end.y) * dir.y;
  const bool leftwards = along < 0 && -along >= st->backReach + kSpaceDist * size;
  const bool atPen = std::fabs(along) < kSpaceDist * size;
  const float moved = (st->pen.x - st->origin.x) * dir.x + (st->pen.y - st->origin.y) * dir.y;
  const bool cascade = (joinsArabic || (blank && atPen)) && IsArabicLetter(st->lastCode) &&
                       std::fabs(across) <= kCascadeEm * size &&
                       (atPen || (leftwards && !wasRightwards && std::fabs(back) < kSpaceMaxDist * size));
  // A glyph on the baseline of the line's first glyph is on the line, however far the glyph before
  // stepped up or down (the next cell of a row after a word of Nastaliq, the line drawn again from
  // its start as a stroked twin).
  const float acrossLine = dir.x * (p.y - st->lineOrigin.y) - dir.y * (p.x - st->lineOrigin.x);
  const bool onLine = std::fabs(acrossLine) <= 0.1f * size;
  if (std::fabs(across) > 0.1f * size && !cascade && !onLine) {
    if (std::fabs(across) > 2 * size)
      EndBlock(st);
    else
      EndLine(st);
    st->lineOrigin = p;
    return;
  }
  if (std::fabs(across) > 0.1f * size) st->lineCascades = true;
  if (atPen) {
    st->wentOnRightwards = moved > kNoAdvance * size;
    NoteGap(st, along / size, trm, st->pen, wmode, asc, desc);
    return;
  }
  if (along < 0 && -along < st->backReach + kSpaceDist * size) return;
  if (along < 0) {
    if (std::fabs(back) < kSpaceDist * size) {
      NoteGap(st, back / size, trm, end, wmode, asc, desc);
    } else if (back < kSpaceMaxDist * size && wmode == 0 && st->lastCode != 32) {
      // On a line of Nastaliq a wider gap may stand inside a word too: PutCascadeBlanks tells.
      fz_matrix at = trm;
      at.e = end.x;
      at.f = end.y;
      st->moreGaps.push_back(CNarrowGap{back / size, st->lineChars, GlyphBox(at, wmode, back / size, asc, desc), st->lastCode});
    }
  }
  if (along > 0 && along < kSpaceMaxDist * size) {
    if (wmode == 0 && st->lastCode != 32 && st->lastCode != kZeroWidthNonJoiner) {
      *spaceDue = true;
      st->dueSpaceEm = along / size;
      fz_matrix at = trm;
      at.e = st->pen.x;
      at.f = st->pen.y;
      *spaceBox = GlyphBox(at, wmode, size > 0 ? along / size : 0, asc, desc);
    }
    return;
  }
  StartSpan(st, style);
}

bool IsAttachedMark(int code) { return MarkClass(code) > 0; }

// MuPDF's bounds of a glyph drawn with trm, empty where it cannot give them.
void BoundGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, fz_rect* out) {
  fz_try(ctx) *out = fz_bound_glyph(ctx, font, gid, trm);
  fz_catch(ctx) *out = fz_empty_rect;
}

// The ink of a glyph drawn with trm; `cell` where it has none or MuPDF cannot give it.
CRectF InkBox(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, const CRectF& cell) {
  fz_rect r = fz_empty_rect;
  BoundGlyph(ctx, font, gid, trm, &r);
  if (fz_is_empty_rect(r) || fz_is_infinite_rect(r) || !std::isfinite(r.x0) || !std::isfinite(r.x1) ||
      !std::isfinite(r.y0) || !std::isfinite(r.y1))
    return cell;
  return BoxOf(r);
}

// Two Arabic letters of one glyph given in visual order: the first cannot join the letter after it
// while the second can join the first (a lam-alef ligature mapped to alef, lam). In logical order a
// ligature's letters join one another.
bool IsVisualPair(int a, int b) {
  if (fribidi_get_bidi_type(static_cast<FriBidiChar>(a)) != FRIBIDI_TYPE_AL ||
      fribidi_get_bidi_type(static_cast<FriBidiChar>(b)) != FRIBIDI_TYPE_AL)
    return false;
  const FriBidiJoiningType ja = fribidi_get_joining_type(static_cast<FriBidiChar>(a));
  const FriBidiJoiningType jb = fribidi_get_joining_type(static_cast<FriBidiChar>(b));
  const bool logical = FRIBIDI_JOINS_LEFT(ja) && FRIBIDI_JOINS_RIGHT(jb);
  const bool visual = FRIBIDI_JOINS_LEFT(jb) && FRIBIDI_JOINS_RIGHT(ja);
  return !logical && visual;
}

bool IsPrivateUse(int v) { return v >= 0xE000 && v <= 0xF8FF; }

bool IsControlCode(int v) { return (v >= 0 && v < 0x20) || (v >= 0x7F && v < 0xA0); }

// The value a glyph of a font with a ToUnicode map stands for where MuPDF gives U+FFFD or a
// private-use value v (see GlyphNames.h): kNoTextCode for no text.
int MappedGlyphValue(fz_context* ctx, CTextState* st, const CMappedTextFont& f, int gid, int v) {
  const auto it = f.byGlyph.find(gid);
  if (it != f.byGlyph.end()) return it->second;
  if (!f.composite) return v;
  if (v == 0xFFFD && std::binary_search(f.emptyGlyphs.begin(), f.emptyGlyphs.end(), gid)) return kNoTextCode;
  // A code the map leaves out, or a private-use value: what the font program says of the glyph.
  bool fromName = false;
  const int letter = f.embedded ? st->letters.Letter(ctx, f.font, gid, &fromName) : 0;
  if (letter == 0 || (!fromName && v != 0xFFFD)) return v;
  if (IsFallbackLetter(letter)) {
    const uint64_t bit = ScriptBit(letter);
    return fromName || bit == 0 || (f.mapScripts & bit) != 0 ? letter : v;
  }
  // A kashida or a control code: the glyph stands for no text.
  return letter == 0xFFFD || IsPrivateUse(letter) ? v : kNoTextCode;
}

// The outline of a glyph, as far as telling a bar from other shapes needs: its contours, straight
// segments and curves.
struct COutlineCount {
  int contours = 0, lines = 0, curves = 0;
};

void CountMove(fz_context*, void* arg, float, float) { ++static_cast<COutlineCount*>(arg)->contours; }
void CountLine(fz_context*, void* arg, float, float) { ++static_cast<COutlineCount*>(arg)->lines; }
void CountCurve(fz_context*, void* arg, float, float, float, float, float, float) {
  ++static_cast<COutlineCount*>(arg)->curves;
}

// The outline of a glyph in em units (y up) and its bounds; false when it has none or MuPDF cannot
// give it.
bool OutlineShape(fz_context* ctx, fz_font* font, int gid, COutlineCount* count, fz_rect* bounds) {
  fz_path* volatile path = nullptr;
  volatile bool ok = false;
  fz_var(path);
  fz_try(ctx) {
    path = fz_outline_glyph(ctx, font, gid, fz_identity);
    if (path) {
      // MuPDF walks quadratic curves and rectangles through these when it has no walker of theirs.
      static const fz_path_walker kWalker = {CountMove, CountLine, CountCurve, nullptr,
                                             nullptr,   nullptr,   nullptr,    nullptr};
      fz_walk_path(ctx, path, &kWalker, count);
      *bounds = fz_bound_path(ctx, path, nullptr, fz_identity);
      ok = true;
    }
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) ok = false;
  return ok;
}

// A hyphen drawn as a bar: one contour of four to six straight sides (upright or slanted), from a
// tenth to 0.45 of an em long, less than a third of that high and at most 0.15 em, standing between
// 0.1 and 0.6 em above the baseline. An underscore lies lower, a dash or a minus sign is longer, a
// point or a macron has other proportions or heights.
bool IsHyphenBarShape(const COutlineCount& c, const fz_rect& r) {
  const float w = r.x1 - r.x0, h = r.y1 - r.y0;
  return c.contours == 1 && c.curves == 0 && c.lines >= 3 && c.lines <= 6 && w >= 0.1f && w <= 0.45f && h > 0 &&
         h <= 0.15f && 3 * h < w && r.y0 >= 0.1f && r.y1 <= 0.6f;
}

// Whether a glyph whose text nothing gives draws a hyphen (IsHyphenBarShape).
bool HyphenBar(fz_context* ctx, CTextState* st, fz_font* font, int gid) {
  if (!font || gid < 0) return false;
  std::unordered_map<int, bool>& known = st->hyphenBars[font];
  const auto found = known.find(gid);
  if (found != known.end()) return found->second;
  COutlineCount count;
  fz_rect bounds = fz_empty_rect;
  const bool bar = OutlineShape(ctx, font, gid, &count, &bounds) && IsHyphenBarShape(count, bounds);
  known.emplace(gid, bar);
  return bar;
}

// The characters glyph item k of the span stands for (its own value and those of the items after it
// that carry no glyph), as the page gives them: MuPDF's values, less the codes that stand for no
// text and byte order marks; for a font with a ToUnicode map, a glyph MuPDF gives U+FFFD or a
// private-use value stands for what MappedGlyphValue gives; the two letters of a ligature given in
// visual order are put in logical order. `index` is the glyph index of item k.
void GlyphChars(fz_context* ctx, CTextState* st, const fz_text_span* span, int k, int end, int index,
                std::vector<CGlyphChar>& out) {
  out.clear();
  for (int j = k; j < end; ++j) {
    const int ucs = span->items[j].ucs;
    if (ucs >= 0 && ucs != kNoTextCode && ucs != kByteOrderMark) out.push_back({ucs, index + (j - k)});
  }
  if (out.size() == 1 && (out[0].code == 0xFFFD || IsPrivateUse(out[0].code) || IsControlCode(out[0].code)) && st->rec) {
    if (const CMappedTextFont* f = st->rec->MappedTextFont(span->font)) {
      const int v = MappedGlyphValue(ctx, st, *f, span->items[k].gid, out[0].code);
      if (v == kNoTextCode)
        out.clear();
      else
        out[0].code = v;
    }
  }
  // A control code is no text a page shows: the glyph stands for the letter its program's glyph name
  // gives, else for U+FFFD.
  for (CGlyphChar& c : out) {
    if (!IsControlCode(c.code)) continue;
    bool fromName = false;
    const int letter = st->letters.Letter(ctx, span->font, span->items[k].gid, &fromName);
    c.code = fromName && IsFallbackLetter(letter) ? letter : 0xFFFD;
  }
  // A glyph whose text nothing gives: what the installed font of the font's name says of its outline,
  // in letters of the scripts the map gives.
  if (out.size() == 1 && out[0].code == 0xFFFD && st->rec && span->font) {
    const CMappedTextFont* f = st->rec->MappedTextFont(span->font);
    static const std::vector<int> kNoLetters;
    const std::u32string text = st->installed.Text(ctx, span->font, f ? f->baseFont.c_str() : nullptr,
                                                   span->items[k].gid, f ? f->mapLetters : kNoLetters);
    const bool allowed = !text.empty() && std::all_of(text.begin(), text.end(), [f](char32_t c) {
      const uint64_t bit = ScriptBit(static_cast<int>(c));
      return !f || f->mapScripts == 0 || bit == 0 || (f->mapScripts & bit) != 0;
    });
    if (allowed) {
      const int index0 = out[0].index;
      out.clear();
      for (char32_t c : text) out.push_back({static_cast<int>(c), index0});
    }
  }
  if (out.size() == 2 && IsVisualPair(out[0].code, out[1].code)) std::swap(out[0].code, out[1].code);
  // A glyph whose text nothing gives that draws a hyphen's bar is a hyphen.
  if (out.size() == 1 && out[0].code == 0xFFFD && HyphenBar(ctx, st, span->font, span->items[k].gid))
    out[0].code = '-';
}

// Makes `l` the last letter drawn.
void SetLastLetter(fz_context* ctx, CTextState* st, const CLastLetter& l) {
  fz_font* old = st->lastLetter.font;
  st->lastLetter = l;
  if (l.font == old) return;
  st->lastLetter.font = fz_keep_font(ctx, l.font);
  fz_drop_font(ctx, old);
}

// The entry in drawnLetters of the last letter drawn, made when first needed; -1 when there is none.
int RecordLastLetter(fz_context* ctx, CTextState* st) {
  CLastLetter& l = st->lastLetter;
  if (!l.valid) return -1;
  if (l.recorded < 0) {
    CDrawnLetter d;
    d.nodeOrdinal = l.nodeOrdinal;
    d.glyphIndex = l.glyphIndex;
    d.ink = InkBox(ctx, l.font, l.gid, l.trm, l.cell);
    d.size = l.size;
    st->drawnLetters.push_back(d);
    l.recorded = static_cast<int>(st->drawnLetters.size()) - 1;
  }
  return l.recorded;
}

// Whether the characters are right-to-left letters (Hebrew or Arabic, no marks), at least one.
bool StandsForRightToLeftLetters(const std::vector<CGlyphChar>& chars) {
  return !chars.empty() && std::all_of(chars.begin(), chars.end(), [](const CGlyphChar& c) {
    const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c.code));
    return (t == FRIBIDI_TYPE_AL || t == FRIBIDI_TYPE_RTL) && !IsAttachedMark(c.code);
  });
}

// Whether a replacement text holds anything but U+FFFD, blanks, control codes, soft hyphens and
// byte order marks.
bool SaysMoreThanReplacement(const std::u32string& text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return c > 0x20 && c != 0xFFFD && c != 0xA0 && !(c >= 0x7F && c < 0xA0) && c != kSoftHyphen && c != kByteOrderMark;
  });
}

// The characters a replacement text gives its first glyph: no byte order mark, and a soft hyphen only
// where the sequence's glyphs draw a hyphen (the page shows it).
void ReplacementChars(const CActualText::CRun& run, int index, std::vector<CGlyphChar>& out) {
  for (char32_t c : run.text)
    if (c != kByteOrderMark && (c != kSoftHyphen || run.drawsHyphen)) out.push_back({static_cast<int>(c), index});
}

// Whether the glyph draws nothing: a font program's glyph with no outline (a space glyph).
bool IsBlankGlyph(fz_context* ctx, fz_font* font, int gid, fz_matrix trm) {
  if (!font || !fz_font_ft_face(ctx, font) || gid < 0) return false;
  fz_rect r = fz_empty_rect;
  BoundGlyph(ctx, font, gid, trm, &r);
  return fz_is_empty_rect(r) || (r.x1 - r.x0 < 0.01f && r.y1 - r.y0 < 0.01f);
}

// Whether a glyph's characters say nothing of what it shows: none, U+FFFD, private-use values or
// control codes.
bool SaysNothing(const std::vector<CGlyphChar>& chars) {
  return std::all_of(chars.begin(), chars.end(), [](const CGlyphChar& c) {
    return c.code == 0xFFFD || IsPrivateUse(c.code) || c.code < 0x20;
  });
}

// Whether a drawn blank with these characters would stand for other ones (BlankGlyphChars).
bool BlankChangesChars(const std::vector<CGlyphChar>& chars) {
  return SaysNothing(chars) ||
         std::any_of(chars.begin(), chars.end(), [](const CGlyphChar& c) { return c.code == kSoftHyphen; });
}

// What a drawn blank stands for (see the header): a space where its characters say nothing, no
// soft hyphen.
void BlankGlyphChars(std::vector<CGlyphChar>& chars, int index, bool wide = true) {
  if (wide && SaysNothing(chars)) {
    chars.assign(1, CGlyphChar{32, index});
    return;
  }
  chars.erase(std::remove_if(chars.begin(), chars.end(), [](const CGlyphChar& c) { return c.code == kSoftHyphen; }),
              chars.end());
}

void ExtractText(fz_context* ctx, CTextState* st, const fz_text* text, fz_matrix ctm, ETextKind kind,
                 const double* colour) {
  CCaptureContext& cc = *st->cc;
  cc.m_nGlyphIndex = 0;
  const CActualText* actual = st->rec && !st->rec->m_actualText.Empty() ? &st->rec->m_actualText : nullptr;
  std::vector<CGlyphChar>& chars = st->chars;
  int i = 0;  // glyph index within the text object
  for (const fz_text_span* span = text->head; span; span = span->next) {
    if (span->len <= 0) continue;
    fz_font* font = span->font;
    const fz_matrix trmBase = fz_concat(span->trm, ctm);
    const float size = fz_matrix_expansion(trmBase);
    const int wmode = span->wmode;
    const fz_point along = fz_transform_vector(wmode ? fz_make_point(0, -1) : fz_make_point(1, 0), trmBase);
    if (!(size > kCollapsed) || !(std::hypot(along.x, along.y) > kCollapsed)) {
      // A matrix that collapses the glyphs to a line or a point (a horizontal scale of 0, say)
      // paints nothing. Such glyphs are left out: with no writing direction every distance to them
      // would be 0, and they would pull the text after them into the current line wherever it is.
      i += span->len;
      continue;
    }
    bool created = false;
    const int style = FindStyle(ctx, st, font, size, wmode, kind == kFill ? colour : nullptr, &created);
    CCapturedTextStyle& s = st->page->m_vecStyles[style];
    const fz_point first = fz_transform_point_xy(span->items[0].x, span->items[0].y, ctm);
    // Filled text stores its matrix in the style; a style first made by other text starts with
    // that text's matrix.
    if (kind == kFill || created) {
      fz_matrix m = trmBase;
      m.e = first.x;
      m.f = first.y;
      SetMatrix(s.m_textMatrix, m);
    }
    float asc = 0.8f, desc = -0.2f;
    GlyphCellMetrics(ctx, font, s.m_bNamesDecoded, &asc, &desc);
    const fz_point dir = fz_normalize_vector(along);
    const bool pdfWidths = st->rec && st->rec->HasPdfWidths(font);
    const CMissingGlyphWidths* missing = st->rec ? st->rec->MissingGlyphWidths(font) : nullptr;
    const CGivenGlyphWidths* given = st->rec ? st->rec->GivenGlyphWidths(font) : nullptr;
    CRectF lastBox{first.x, first.y, first.x, first.y};
    // The first glyph of the text object, and of each of its spans, starts a span of characters:
    // the first of them that stands for any.
    bool startPending = true;
    for (int k = 0; k < span->len;) {
      const fz_text_item& it = span->items[k];
      int end = k + 1;
      while (end < span->len && span->items[end].gid < 0) ++end;
      if (it.gid < 0) {
        // Further characters with no glyph before them.
        for (int j = k; j < end; ++j, ++i) {
          st->page->m_vecStyles[style].m_bFirstGlyph = startPending ? 1 : 0;
          cc.m_nGlyphIndex = i;
          if (span->items[j].ucs >= 0 && span->items[j].ucs != kNoTextCode) {
            AddChar(st, style, span->items[j].ucs, lastBox);
            startPending = false;
          }
        }
        k = end;
        continue;
      }
      st->page->m_vecStyles[style].m_bFirstGlyph = startPending ? 1 : 0;
      cc.m_nGlyphIndex = i;
      const fz_point p = fz_transform_point_xy(it.x, it.y, ctm);
      fz_matrix trm = trmBase;
      trm.e = p.x;
      trm.f = p.y;
      const float adv = SpanGlyphAdvance(ctx, span, k, pdfWidths, missing, given);
      // A glyph of an /ActualText sequence: the first stands for the sequence's text, the others
      // for nothing, and no space goes between them.
      const CActualText::CGlyph* marked = actual ? actual->Find(ctx, font, it.gid, p) : nullptr;
      // A replacement text that says no more than U+FFFD (a tab and U+FFFD for the leader dots
      // of a contents line) leaves its glyphs their own text.
      if (marked && !actual->Run(marked->run).text.empty() && !SaysMoreThanReplacement(actual->Run(marked->run).text))
        marked = nullptr;
      const CActualText::CRun* run = marked && marked->index == 0 ? &actual->Run(marked->run) : nullptr;
      chars.clear();
      if (run) {
        ReplacementChars(*run, i, chars);
      } else if (!marked) {
        GlyphChars(ctx, st, span, k, end, i, chars);
        if (BlankChangesChars(chars)) {
          if (adv > kBlankAdvance) {
            // A drawn blank separates words whatever its code's text.
            if (IsBlankGlyph(ctx, font, it.gid, trm)) BlankGlyphChars(chars, i);
          } else if (!(std::fabs(adv) >= kNoAdvance) && SaysNothing(chars)) {
            // A glyph of no advance whose text nothing gives is drawn on another glyph (a dot, a mark):
            // it stands for no character of its own.
            chars.clear();
          } else if (IsBlankGlyph(ctx, font, it.gid, trm)) {
            BlankGlyphChars(chars, i, false);
          }
        }
      }
      // Marks of upright text wait for the letters they are drawn on; they move no pen.
      const auto markRun = marked && marked->index > 0 ? st->markRuns.find(marked->run) : st->markRuns.end();
      const bool upright = wmode == 0 && dir.x > 0.99f;
      if (upright && !cc.m_bCurNodeDuplicate &&
          (markRun != st->markRuns.end() || (!chars.empty() && std::all_of(chars.begin(), chars.end(), [](const CGlyphChar& c) {
             return IsAttachedMark(c.code);
           })))) {
        const CRectF ink = InkBox(ctx, font, it.gid, trm, GlyphBox(trm, wmode, adv, asc, desc));
        if (markRun != st->markRuns.end()) {
          Include(st->marks[markRun->second].box, ink, false);
        } else {
          CPendingMark m;
          for (const CGlyphChar& c : chars) m.codes.push_back(static_cast<char32_t>(c.code));
          m.box = ink;
          m.style = style;
          m.glyphIndex = i;
          m.nodeOrdinal = cc.m_nCurNodeOrdinal;
          m.before = RecordLastLetter(ctx, st);
          st->marksBeforeLetter.push_back(st->marks.size());
          st->marks.push_back(std::move(m));
          if (run) st->markRuns[marked->run] = st->marks.size() - 1;
        }
        i += end - k;
        k = end;
        continue;
      }
      // A later glyph of an /ActualText sequence with no advance (a dot or a mark that Nastaliq draws
      // on a letter of the sequence, wherever it stands) moves no pen: the next glyph goes on from
      // the letter.
      if (upright && marked && marked->index > 0 && chars.empty() && !(std::fabs(adv) > 0)) {
        i += end - k;
        k = end;
        continue;
      }
      bool spaceDue = false;
      CRectF spaceBox;
      // A later glyph of an /ActualText sequence goes with the sequence's letters.
      const std::u32string* runText = marked && marked->index > 0 ? &actual->Run(marked->run).text : nullptr;
      const bool joinsArabic = !chars.empty() ? IsArabicLetter(chars[0].code)
                               : runText ? !runText->empty() && IsArabicLetter(static_cast<int>(runText->front()))
                                         : !marked;
      const bool blank = chars.size() == 1 && MapTextChar(chars[0].code) == 32;
      // A sequence whose first glyph has no advance (a dot drawn before the body of its letter, which
      // may stand a word space away from it) starts where its first glyph with an advance does.
      fz_point at = p;
      fz_matrix atTrm = trm;
      if (run && run->hasLead && !(std::fabs(adv) >= kNoAdvance)) {
        at = run->lead;
        atTrm.e = at.x;
        atTrm.f = at.y;
      }
      // A blank glyph between two Arabic letters that this one covers was drawn in place inside the
      // word: it stands for a zero-width non-joiner (a font that draws the non-joiner with the glyph
      // of a no-break space, which the page's map gives), and moves no pen.
      if (st->blankInPlace.valid && joinsArabic && !blank && upright && !cc.m_bCurNodeDuplicate &&
          IsArabicLetter(st->blankInPlace.lastCode)) {
        const CRectF cell = GlyphBox(atTrm, wmode, adv, asc, desc);
        const CRectF& b = st->blankInPlace.box;
        const float tol = kNoAdvance * size;
        if (cell.x0 <= b.x0 + tol && cell.x1 >= b.x1 - tol && st->span.m_vecChars.size() == 1 &&
            st->span.m_vecChars[0].m_nCode == 32) {
          st->span.m_vecChars[0].m_nCode = kZeroWidthNonJoiner;
          st->lineHasJoiner = true;
          st->pen = st->blankInPlace.pen;
          st->origin = st->blankInPlace.origin;
          st->lastCode = st->blankInPlace.lastCode;
          st->backReach = st->blankInPlace.backReach;
          st->lineDrawsBlanks = st->blankInPlace.lineDrawsBlanks;
          st->wentOnRightwards = st->blankInPlace.wentOnRightwards;
        }
      }
      st->blankInPlace.valid = false;
      const bool wentOnRightwards = st->wentOnRightwards;
      PlaceGlyph(st, at, dir, wmode, size, atTrm, adv, asc, desc, style, joinsArabic, blank, &spaceDue, &spaceBox);
      // A zero-width non-joiner stands inside a word: no space goes before it (nor after it, PlaceGlyph).
      const bool joiner = !chars.empty() && std::all_of(chars.begin(), chars.end(), [](const CGlyphChar& c) {
        return c.code == kZeroWidthNonJoiner;
      });
      if (spaceDue && !(marked && marked->index > 0) && !joiner) {
        AddChar(st, style, 32, spaceBox);
        st->lineWordGapEm = st->lineHasWordGaps ? std::min(st->lineWordGapEm, st->dueSpaceEm) : st->dueSpaceEm;
        st->lineHasWordGaps = true;
      }
      lastBox = run ? BoxOf(run->Box()) : GlyphBox(trm, wmode, adv, asc, desc);
      // A right-to-left letter drawn with no advance (the alef of a lam-alef, drawn at the left edge
      // of its lam) takes a narrow cell around its origin, a twentieth of an em (0.2 points at
      // least): a cell of no width would be a hairline, and the letter lost; a cell as wide as its
      // ink would reach over the letter before it or over the blank there. It starts left of the
      // lam, where it stands in right-to-left order.
      if (!run && upright && !(lastBox.x1 - lastBox.x0 > kCollapsed) && StandsForRightToLeftLetters(chars)) {
        const float half = std::max(0.025f * size, 0.1f);
        lastBox.x0 = p.x - half;
        lastBox.x1 = p.x + half;
      }
      if (blank && upright && !spaceDue) {
        st->blankInPlace.valid = true;
        st->blankInPlace.box = lastBox;
        st->blankInPlace.pen = st->pen;
        st->blankInPlace.origin = st->origin;
        st->blankInPlace.lastCode = st->lastCode;
        st->blankInPlace.backReach = st->backReach;
        st->blankInPlace.lineDrawsBlanks = st->lineDrawsBlanks;
        st->blankInPlace.wentOnRightwards = wentOnRightwards;
      }
      if (run && run->glyphs == 1 && fz_is_empty_rect(run->inkBox) && chars.size() == 1 &&
          MapTextChar(chars[0].code) != 32 && !IsAttachedMark(chars[0].code))
        st->blankCopies.push_back(st->lineChars);
      for (const CGlyphChar& c : chars) {
        if (MapTextChar(c.code) == 32) st->lineDrawsBlanks = true;
        cc.m_nGlyphIndex = c.index;
        if (const char* letters = c.index == i ? LigatureLetters(c.code) : nullptr) {
          for (const char* l = letters; *l; ++l) AddChar(st, style, *l, lastBox);
        } else {
          AddChar(st, style, c.code, lastBox);
        }
        startPending = false;
      }
      if (upright && !cc.m_bCurNodeDuplicate && !chars.empty() && chars[0].code != 32 &&
          chars[0].code != kZeroWidthNonJoiner) {
        // A letter: the marks drawn since the letter before wait for it.
        SetLastLetter(ctx, st, CLastLetter{true, font, it.gid, trm, lastBox, size, cc.m_nCurNodeOrdinal, i, -1});
        if (!st->marksBeforeLetter.empty()) {
          const int at = RecordLastLetter(ctx, st);
          for (size_t m : st->marksBeforeLetter) st->marks[m].after = at;
          st->marksBeforeLetter.clear();
        }
      }
      const fz_point step = fz_transform_vector(wmode ? fz_make_point(0, -adv) : fz_make_point(adv, 0), trmBase);
      st->pen = fz_make_point(at.x + step.x, at.y + step.y);
      st->origin = at;
      st->backReach = std::all_of(chars.begin(), chars.end(), [](const CGlyphChar& c) { return c.code == kZeroWidthNonJoiner; })
                          ? std::hypot(step.x, step.y)
                          : 0;
      st->dir = dir;
      st->wmode = wmode;
      st->havePen = true;
      i += end - k;
      k = end;
    }
  }
}

void Extract(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, ETextKind kind, const double* colour) {
  CTextState* st = Txt(dev)->st;
  try {
    ExtractText(ctx, st, text, ctm, kind, colour);
  } catch (const std::bad_alloc&) {
    st->failed = true;
  }
}

void TxFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                const float* color, float alpha, fz_color_params cp) {
  double colour[3];
  FillColour(ctx, cs, color, alpha, cp, colour);
  Extract(ctx, dev, text, ctm, kFill, colour);
}

void TxStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                  fz_colorspace*, const float*, float, fz_color_params) {
  Extract(ctx, dev, text, ctm, kStroke, nullptr);
}

void TxClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  Extract(ctx, dev, text, ctm, kClip, nullptr);
}

void TxClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                      fz_rect) {
  Extract(ctx, dev, text, ctm, kClipStroke, nullptr);
}

void TxIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  Extract(ctx, dev, text, ctm, kIgnore, nullptr);
}

// Where a mark goes: the letter whose box holds the middle of the mark's box, across (the mark
// overlapping it on the line) and along; the nearest letter of the line, within its height, when no
// letter holds it.
struct CMarkBase {
  CCapturedTextLine* line = nullptr;
  CCapturedTextSpan* span = nullptr;
  size_t at = 0;
  float along = 0, across = 0;  // distances from the middle of the mark to the letter's box
};

// The lines and characters the marks of one page may look at, together: a page of marks far beyond
// what any text carries keeps the rest on their own.
constexpr size_t kMarkSearchBudget = size_t{1} << 25;

void FindMarkBase(CCapturedTextPage* page, const CRectF& m, size_t& budget, CMarkBase& best) {
  const float cx = (m.x0 + m.x1) / 2, cy = (m.y0 + m.y1) / 2;
  for (CCapturedTextBlock& b : page->m_vecBlocks)
    for (CCapturedTextLine& l : b.m_vecLines) {
      if (budget == 0) return;
      --budget;
      if (l.m_rcBox.y1 < m.y0 || l.m_rcBox.y0 > m.y1 || l.m_rcBox.x0 - (l.m_rcBox.y1 - l.m_rcBox.y0) > cx ||
          l.m_rcBox.x1 + (l.m_rcBox.y1 - l.m_rcBox.y0) < cx)
        continue;
      for (CCapturedTextSpan& s : l.m_vecSpans) {
        budget -= std::min(budget, s.m_vecChars.size());
        for (size_t k = 0; k < s.m_vecChars.size(); ++k) {
          const CCapturedTextChar& c = s.m_vecChars[k];
          const CRectF& r = c.m_rcBox;
          if (c.m_nCode == 32 || IsAttachedMark(c.m_nCode) || r.y1 < m.y0 || r.y0 > m.y1) continue;
          const float along = cx < r.x0 ? r.x0 - cx : cx > r.x1 ? cx - r.x1 : 0;
          const float across = std::fabs(cy - (r.y0 + r.y1) / 2);
          if (along > r.y1 - r.y0) continue;
          if (best.span && (along > best.along || (along == best.along && across >= best.across))) continue;
          best = CMarkBase{&l, &s, k, along, across};
        }
      }
    }
}

// A holam drawn over the right half of a letter is the holam of the letter touching it on the right
// (fonts put it at the top left corner of its letter, on the border between the two).
void HolamOfLetterOnRight(const CRectF& m, CMarkBase& base) {
  const CRectF holder = base.span->m_vecChars[base.at].m_rcBox;
  const float reach = kWordSpaceEm * (holder.y1 - holder.y0);
  if (base.along > 0 || (m.x0 + m.x1) / 2 <= (holder.x0 + holder.x1) / 2) return;
  CMarkBase right;
  float left = 0;  // where the letter found starts
  for (CCapturedTextSpan& s : base.line->m_vecSpans)
    for (size_t k = 0; k < s.m_vecChars.size(); ++k) {
      const CCapturedTextChar& c = s.m_vecChars[k];
      const CRectF& r = c.m_rcBox;
      if (c.m_nCode == 32 || IsAttachedMark(c.m_nCode) || r.y1 < m.y0 || r.y0 > m.y1 || !(r.x1 > r.x0) ||
          r.x0 < holder.x1 - reach || r.x0 > holder.x1 + reach || (right.span && r.x0 >= left))
        continue;
      right = CMarkBase{base.line, &s, k, 0, 0};
      left = r.x0;
    }
  if (right.span) base = right;
}

// How far the middle of a mark's ink lies from a letter's ink along the line, in the letter's ems;
// infinity when it is not beside the letter across the line (further than an em above or below).
float MarkReach(const CRectF& m, const CDrawnLetter& l) {
  if (!(l.size > 0)) return INFINITY;
  const float cx = (m.x0 + m.x1) / 2, cy = (m.y0 + m.y1) / 2;
  if (cy < l.ink.y0 - l.size || cy > l.ink.y1 + l.size) return INFINITY;
  const float along = cx < l.ink.x0 ? l.ink.x0 - cx : cx > l.ink.x1 ? cx - l.ink.x1 : 0;
  return along / l.size;
}

// A mark whose middle lies within this share of an em of a letter's ink, along the line, is drawn
// over or under it; within kMarkNearEm it is near it.
constexpr float kMarkReachEm = 0.1f;
constexpr float kMarkNearEm = 0.5f;

// The letter a mark was drawn with: producers draw a letter's marks right after it (in logical
// order, as shaping gives them) or right before it (a line drawn from the left, each letter's glyphs
// reversed). Each font's marks tell which: the neighbour whose ink holds the mark, where only one
// does. A mark takes that neighbour when its ink holds the mark, or when the ink of both lies near
// the mark (stacked or overlapping letters, whose boxes overlap: the drawing order tells them
// apart); else the other when its ink holds it. Where the font's marks do not tell, a mark takes the
// neighbour whose ink lies nearer, when it holds the mark. -1: no neighbour holds it.
std::vector<int> MarkLetters(const CTextState* st) {
  std::unordered_map<const void*, int> votes;  // by font: > 0 marks follow their letters
  std::vector<std::pair<float, float>> reach(st->marks.size());  // to the letters before and after
  for (size_t k = 0; k < st->marks.size(); ++k) {
    const CPendingMark& m = st->marks[k];
    const CDrawnLetter* before = m.before >= 0 ? &st->drawnLetters[static_cast<size_t>(m.before)] : nullptr;
    const CDrawnLetter* after = m.after >= 0 ? &st->drawnLetters[static_cast<size_t>(m.after)] : nullptr;
    reach[k] = {before ? MarkReach(m.box, *before) : INFINITY, after ? MarkReach(m.box, *after) : INFINITY};
    const bool holdsBefore = reach[k].first <= kMarkReachEm, holdsAfter = reach[k].second <= kMarkReachEm;
    const void* font = st->page->m_vecStyles[static_cast<size_t>(m.style)].m_pFontKey;
    if (holdsBefore != holdsAfter) votes[font] += holdsBefore ? 1 : -1;
  }
  std::vector<int> out(st->marks.size(), -1);
  for (size_t k = 0; k < st->marks.size(); ++k) {
    const CPendingMark& m = st->marks[k];
    const auto v = votes.find(st->page->m_vecStyles[static_cast<size_t>(m.style)].m_pFontKey);
    if (v == votes.end() || v->second == 0) {
      // No telling how the font's marks are drawn: the neighbour nearer to the mark, when one is.
      if (reach[k].first < reach[k].second && reach[k].first <= kMarkReachEm)
        out[k] = m.before;
      else if (reach[k].second < reach[k].first && reach[k].second <= kMarkReachEm)
        out[k] = m.after;
      continue;
    }
    const bool followLetters = v->second > 0;
    const float drawnWith = followLetters ? reach[k].first : reach[k].second;
    const float other = followLetters ? reach[k].second : reach[k].first;
    if (drawnWith <= kMarkReachEm || (drawnWith <= kMarkNearEm && other <= kMarkNearEm))
      out[k] = followLetters ? m.before : m.after;
    else if (other <= kMarkReachEm)
      out[k] = followLetters ? m.after : m.before;
  }
  return out;
}

// Where the characters of the letters marks were drawn with stand: by node ordinal and glyph index,
// the first character of the glyph.
std::unordered_map<uint64_t, CMarkBase> LocateLetters(CCapturedTextPage* page, const std::vector<CDrawnLetter>& letters,
                                                      const std::vector<int>& wanted) {
  const auto key = [](int ordinal, int glyph) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(ordinal)) << 32) | static_cast<uint32_t>(glyph);
  };
  std::unordered_map<uint64_t, CMarkBase> at;
  std::unordered_map<int, bool> ordinals;
  for (int w : wanted)
    if (w >= 0) {
      const CDrawnLetter& l = letters[static_cast<size_t>(w)];
      at.emplace(key(l.nodeOrdinal, l.glyphIndex), CMarkBase());
      ordinals[l.nodeOrdinal] = true;
    }
  if (at.empty()) return at;
  for (CCapturedTextBlock& b : page->m_vecBlocks)
    for (CCapturedTextLine& l : b.m_vecLines)
      for (CCapturedTextSpan& s : l.m_vecSpans) {
        if (s.m_bDuplicate || !ordinals.count(s.m_nNodeOrdinal)) continue;
        for (size_t k = 0; k < s.m_vecChars.size(); ++k) {
          const auto found = at.find(key(s.m_nNodeOrdinal, s.m_vecChars[k].m_nGlyphIndex));
          if (found != at.end() && !found->second.span && s.m_vecChars[k].m_nCode != 32)
            found->second = CMarkBase{&l, &s, k, 0, 0};
        }
      }
  std::unordered_map<uint64_t, CMarkBase> out;
  for (auto& [k, v] : at)
    if (v.span) out.emplace(k, v);
  return out;
}

// One mark that goes after a letter: the letter's span and place, and the mark's order on the page.
struct CMarkPlace {
  CCapturedTextSpan* span;
  size_t at;
  size_t mark;
};

// Puts every mark after the characters of its letter's glyph, the marks after a letter in
// canonical order: each span is rebuilt once, whatever the number of marks on its letters. A mark
// with no letter stands on its own, where it is drawn, after the page's text.
void AttachMarks(CTextState* st) {
  const std::vector<int> drawnWith = MarkLetters(st);
  const auto located = LocateLetters(st->page, st->drawnLetters, drawnWith);
  std::vector<CMarkPlace> places;
  std::vector<size_t> alone;
  size_t budget = kMarkSearchBudget;
  for (size_t k = 0; k < st->marks.size(); ++k) {
    const CPendingMark& m = st->marks[k];
    CMarkBase base;
    if (drawnWith[k] >= 0) {
      const CDrawnLetter& l = st->drawnLetters[static_cast<size_t>(drawnWith[k])];
      const auto found = located.find((static_cast<uint64_t>(static_cast<uint32_t>(l.nodeOrdinal)) << 32) |
                                      static_cast<uint32_t>(l.glyphIndex));
      if (found != located.end()) base = found->second;
    }
    if (!base.span) {
      FindMarkBase(st->page, m.box, budget, base);
      if (base.span && std::all_of(m.codes.begin(), m.codes.end(), [](char32_t c) { return c == 0x05B9 || c == 0x05BA; }))
        HolamOfLetterOnRight(m.box, base);
    }
    if (base.span)
      places.push_back({base.span, base.at, k});
    else
      alone.push_back(k);
  }
  std::sort(places.begin(), places.end(), [](const CMarkPlace& a, const CMarkPlace& b) {
    if (a.span != b.span) return std::less<const CCapturedTextSpan*>()(a.span, b.span);
    return a.at != b.at ? a.at < b.at : a.mark < b.mark;
  });
  std::vector<CCapturedTextChar> rebuilt;
  for (size_t g = 0; g < places.size();) {
    CCapturedTextSpan* span = places[g].span;
    const std::vector<CCapturedTextChar>& chars = span->m_vecChars;
    rebuilt.clear();
    size_t from = 0;  // the first character of `chars` not yet copied
    for (; g < places.size() && places[g].span == span;) {
      const size_t letterAt = places[g].at;
      const CCapturedTextChar letter = chars[letterAt];
      // The glyph's further characters share its box; marks already there stay before the new ones.
      const auto sameBox = [&letter](const CCapturedTextChar& c) {
        return c.m_rcBox.x0 == letter.m_rcBox.x0 && c.m_rcBox.x1 == letter.m_rcBox.x1 &&
               c.m_rcBox.y0 == letter.m_rcBox.y0 && c.m_rcBox.y1 == letter.m_rcBox.y1;
      };
      size_t at = std::max(letterAt + 1, from);
      while (at < chars.size() && chars[at].m_nCode != 32 && sameBox(chars[at])) ++at;
      while (at < chars.size() && IsAttachedMark(chars[at].m_nCode)) ++at;
      rebuilt.insert(rebuilt.end(), chars.begin() + static_cast<std::ptrdiff_t>(from),
                     chars.begin() + static_cast<std::ptrdiff_t>(at));
      from = at;
      size_t first = rebuilt.size();
      while (first > 0 && IsAttachedMark(rebuilt[first - 1].m_nCode)) --first;
      CCapturedTextChar mark = letter;
      for (; g < places.size() && places[g].span == span && places[g].at == letterAt; ++g)
        for (char32_t c : st->marks[places[g].mark].codes) {
          mark.m_nCode = static_cast<int>(c);
          rebuilt.push_back(mark);
        }
      std::stable_sort(rebuilt.begin() + static_cast<std::ptrdiff_t>(first), rebuilt.end(),
                       [](const CCapturedTextChar& a, const CCapturedTextChar& b) {
                         return MarkClass(a.m_nCode) < MarkClass(b.m_nCode);
                       });
    }
    rebuilt.insert(rebuilt.end(), chars.begin() + static_cast<std::ptrdiff_t>(from), chars.end());
    span->m_vecChars.swap(rebuilt);
  }
  CCaptureContext& cc = *st->cc;
  for (size_t k : alone) {
    const CPendingMark& m = st->marks[k];
    const int glyph = cc.m_nGlyphIndex, node = cc.m_nCurNodeOrdinal, duplicate = cc.m_bCurNodeDuplicate;
    cc.m_nGlyphIndex = m.glyphIndex;
    cc.m_nCurNodeOrdinal = m.nodeOrdinal;
    cc.m_bCurNodeDuplicate = 0;
    StartSpan(st, m.style);
    for (char32_t c : m.codes) AddChar(st, m.style, static_cast<int>(c), m.box);
    EndBlock(st);
    cc.m_nGlyphIndex = glyph, cc.m_nCurNodeOrdinal = node, cc.m_bCurNodeDuplicate = duplicate;
  }
  st->marks.clear();
  st->markRuns.clear();
  st->drawnLetters.clear();
  st->marksBeforeLetter.clear();
}

// Persian and Urdu write yeh as U+06CC and kaf as U+06A9. A font made for them draws the initial and
// medial forms of those letters with the shapes of Arabic yeh and kaf, and their isolated and final
// yeh with the dotless shape of alef maksura, and a text map made from the font's own character table
// can give such a glyph the Arabic letter's code (xdvipdfmx does). Where a font's text on the page
// holds yeh as U+06CC (dotless at a word's end, as only those languages write it) and never the dotted
// final or isolated form of Arabic yeh, the forms it shares with them are read as the Persian letters:
// the initial and medial yeh and kaf, and alef maksura.
int PersianFormOf(int code) {
  switch (code) {
    case 0xFEF3: return 0xFBFE;  // yeh initial
    case 0xFEF4: return 0xFBFF;  // yeh medial
    case 0xFEEF: return 0xFBFC;  // alef maksura isolated
    case 0xFEF0: return 0xFBFD;  // alef maksura final
    case 0xFEDB: return 0xFB90;  // kaf initial
    case 0xFEDC: return 0xFB91;  // kaf medial
    default: return 0;
  }
}

void ReadSharedFormsAsPersian(CCapturedTextPage* page) {
  // Per font: whether its text holds Farsi yeh, and whether it holds the dotted final Arabic yeh.
  std::unordered_map<const void*, std::pair<bool, bool>> fonts;
  bool any = false;
  for (const CCapturedTextBlock& b : page->m_vecBlocks)
    for (const CCapturedTextLine& l : b.m_vecLines)
      for (const CCapturedTextSpan& s : l.m_vecSpans) {
        if (s.m_nStyle < 0) continue;
        for (const CCapturedTextChar& c : s.m_vecChars) {
          const int code = c.m_nCode;
          const bool farsi = code == 0x06CC || (code >= 0xFBFC && code <= 0xFBFF);
          const bool arabic = code == 0xFEF1 || code == 0xFEF2;
          if (!farsi && !arabic) continue;
          auto& f = fonts[page->StyleOf(s).m_pFontKey];
          (farsi ? f.first : f.second) = true;
          any = any || farsi;
        }
      }
  if (!any) return;
  for (CCapturedTextBlock& b : page->m_vecBlocks)
    for (CCapturedTextLine& l : b.m_vecLines)
      for (CCapturedTextSpan& s : l.m_vecSpans) {
        if (s.m_nStyle < 0) continue;
        const auto f = fonts.find(page->StyleOf(s).m_pFontKey);
        if (f == fonts.end() || !f->second.first || f->second.second) continue;
        for (CCapturedTextChar& c : s.m_vecChars)
          if (const int persian = PersianFormOf(c.m_nCode)) c.m_nCode = persian;
      }
}

void Finish(fz_context* ctx, CTextState* st) {
  try {
    EndBlock(st);
    if (!st->marks.empty()) AttachMarks(st);
    ReadSharedFormsAsPersian(st->page);
  } catch (const std::bad_alloc&) {
    st->failed = true;
  }
  fz_drop_font(ctx, st->lastLetter.font);
  st->lastLetter = CLastLetter();
}

void TxClose(fz_context* ctx, fz_device* dev) { Finish(ctx, Txt(dev)->st); }

void TxDrop(fz_context* ctx, fz_device* dev) {
  CTextDev* d = Txt(dev);
  if (!d->st) return;
  Finish(ctx, d->st);
  delete d->st;
  d->st = nullptr;
}

}  // namespace

fz_device* NewCaptureTextDevice(fz_context* ctx, CCapturedTextPage* page, CCaptureContext* cc, const CPageRecording* rec) {
  CTextState* st = new (std::nothrow) CTextState;
  if (!st) fz_throw(ctx, FZ_ERROR_MEMORY, "cannot allocate text device state");
  st->page = page;
  st->cc = cc;
  st->rec = rec;
  CTextDev* volatile d = nullptr;
  fz_try(ctx) d = fz_new_derived_device(ctx, CTextDev);
  fz_catch(ctx) {
    delete st;
    fz_rethrow(ctx);
  }
  d->st = st;
  d->base.close_device = TxClose;
  d->base.drop_device = TxDrop;
  d->base.fill_text = TxFillText;
  d->base.stroke_text = TxStrokeText;
  d->base.clip_text = TxClipText;
  d->base.clip_stroke_text = TxClipStrokeText;
  d->base.ignore_text = TxIgnoreText;
  return &d->base;
}

bool TextDeviceFailed(fz_device* dev) {
  const CTextDev* d = Txt(dev);
  return d->st && d->st->failed;
}

}  // namespace nsPDFCapture
