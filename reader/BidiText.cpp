// Logical order of right-to-left text, with GNU FriBidi's implementation of the Unicode
// bidirectional algorithm.
#include "reader/BidiText.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "layout/RectHelper.h"
#include "reader/capture/TextDevice.h"

using namespace nsPDFData;

namespace {

CTextWord* AsWord(CTextBase* node) { return node && node->m_type == emWord ? static_cast<CTextWord*>(node) : nullptr; }
const CTextWord* AsWord(const CTextBase* node) {
  return node && node->m_type == emWord ? static_cast<const CTextWord*>(node) : nullptr;
}

bool IsRtlType(FriBidiCharType t) { return t == FRIBIDI_TYPE_RTL || t == FRIBIDI_TYPE_AL; }

// Counts the strong letters of a text: right-to-left (R, AL) and left-to-right (L).
void CountStrong(const std::wstring& text, size_t& rtl, size_t& ltr) {
  for (wchar_t c : text) {
    const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
    if (IsRtlType(t))
      ++rtl;
    else if (t == FRIBIDI_TYPE_LTR)
      ++ltr;
  }
}

// Widens `box` to hold `more` (`box` becomes `more` when it holds nothing yet).
void Extend(CLayout& box, bool& have, const CLayout& more) {
  if (!have) {
    box = more;
    have = true;
    return;
  }
  const float x0 = std::min(box.pos.x, more.pos.x), x1 = std::max(box.pos.x + box.siz.sx, more.pos.x + more.siz.sx);
  const float y0 = std::min(box.pos.y, more.pos.y), y1 = std::max(box.pos.y + box.siz.sy, more.pos.y + more.siz.sy);
  box = CLayout{{x0, y0}, {x1 - x0, y1 - y0}};
}

bool SameBox(const CLayout& a, const CLayout& b) {
  return a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.siz.sx == b.siz.sx && a.siz.sy == b.siz.sy;
}

// Characters that one glyph stands for: the first character of the glyph and the characters the
// capture gave the same box (the further letters of a ligature), or a non-spacing mark on it.
struct CCluster {
  CTextWord* word = nullptr;  // null for a space put between two words
  size_t first = 0;           // first character in the word's text
  size_t count = 0;
  FriBidiLevel level = 0;
  size_t rank = 0;        // place in logical order
  bool reversed = false;  // the characters are taken last to first
  size_t place = 0;       // of a line's words in page order: the word's place (a blank's: the word on its left)
  bool wholeWord = false;  // the characters of a word, not of one glyph
};

bool LeftOf(const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.x < b->m_layout.pos.x; }

// The words of a line in page order, left to right (a producer may draw right-to-left text from
// the right, one glyph or one word at a time).
std::vector<CTextWord*> PageOrder(std::vector<CTextWord*> words) {
  std::stable_sort(words.begin(), words.end(), LeftOf);
  return words;
}

// Whether character z of a word is one of the further characters of the glyph of character h (a
// ligature whose text is several letters): the capture gives those no width, where the glyph
// starts. Of h's two neighbours in the text, the one that starts nearer.
bool FurtherCharOf(const std::vector<CLayout>& boxes, size_t z, size_t h) {
  if (z >= boxes.size() || h >= boxes.size()) return false;
  const CLayout& a = boxes[z];
  const CLayout& b = boxes[h];
  constexpr float kNear = 0.25f;
  if (!(a.siz.sx < 0.01f) || !(b.siz.sx >= 0.01f) || !(std::fabs(a.pos.x - b.pos.x) <= kNear) ||
      !(std::fabs(a.pos.y - b.pos.y) < 0.5f * std::max(b.siz.sy, 1.0f)))
    return false;
  const size_t other = h < z ? z + 1 : z - 1;  // the other neighbour of z
  return other >= boxes.size() || !(std::fabs(a.pos.x - boxes[other].pos.x) < std::fabs(a.pos.x - b.pos.x)) ||
         !(boxes[other].siz.sx >= 0.01f);
}

// The clusters of one word, in the order its text holds them. The characters of one glyph come
// in the order the capture gave them, the one that has the glyph's width first.
void WordClusters(CTextWord* w, std::vector<CCluster>& clusters) {
  const std::wstring& text = w->m_strText;
  const std::vector<CLayout>& boxes = w->m_vecCharRects;
  const size_t start = clusters.size();
  for (size_t j = 0; j < text.size(); ++j) {
    const bool sameGlyph =
        j > 0 && j < boxes.size() && (SameBox(boxes[j - 1], boxes[j]) || FurtherCharOf(boxes, j, j - 1));
    const bool mark = j > 0 && fribidi_get_bidi_type(static_cast<FriBidiChar>(text[j])) == FRIBIDI_TYPE_NSM;
    if ((sameGlyph || mark) && clusters.size() > start) {
      ++clusters.back().count;
      continue;
    }
    if (FurtherCharOf(boxes, j, j + 1)) {
      // A further character of the glyph that follows it: taken after that glyph's first one.
      clusters.push_back(CCluster{w, j, 2, 0, 0, true});
      ++j;
      continue;
    }
    clusters.push_back(CCluster{w, j, 1, 0, 0});
  }
}

bool HasCharBoxes(const CTextWord* w) { return w->m_vecCharRects.size() >= w->m_strText.size(); }

// Glyph boxes left to right; of two that start at one place (the characters of a ligature glyph,
// the further ones given no width), the narrower first, whatever order the text holds them in.
bool BoxLeftOf(const CLayout& a, const CLayout& b) {
  return a.pos.x < b.pos.x || (a.pos.x == b.pos.x && a.siz.sx < b.siz.sx);
}
// The box of a cluster's glyph: that of the character taken first.
const CLayout& ClusterBox(const CCluster& c) { return c.word->m_vecCharRects[c.first + (c.reversed ? c.count - 1 : 0)]; }

// The clusters of a line's words in page order (the glyphs of all the words left to right), with a
// space between two words that do not touch. Words the layout split stand where their glyphs do,
// even where their boxes overlap. A word without a box for each character keeps its text as it is:
// taken as drawn, or, once read, in logical order (right to left on the page for a right-to-left
// run), and the words then stand one after the other.
std::vector<CCluster> VisualClusters(const std::vector<CTextWord*>& words) {
  std::vector<CCluster> clusters;
  if (std::all_of(words.begin(), words.end(), HasCharBoxes)) {
    std::vector<CCluster> glyphs;
    for (size_t i = 0; i < words.size(); ++i) {
      const size_t start = glyphs.size();
      WordClusters(words[i], glyphs);
      for (size_t k = start; k < glyphs.size(); ++k) glyphs[k].place = i;
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const CCluster& a, const CCluster& b) { return BoxLeftOf(ClusterBox(a), ClusterBox(b)); });
    float right = 0;
    for (const CCluster& g : glyphs) {
      const CLayout& box = ClusterBox(g);
      if (!clusters.empty()) {
        const CTextWord* prev = clusters.back().word;
        const float size = std::min(prev->m_fFontSize, g.word->m_fFontSize);
        if (prev != g.word && !(box.pos.x - right < 0.1f * size)) {
          clusters.push_back(CCluster{});
          clusters.back().place = clusters[clusters.size() - 2].place;  // the word on its left
        }
      }
      right = clusters.empty() ? box.pos.x + box.siz.sx : std::max(right, box.pos.x + box.siz.sx);
      clusters.push_back(g);
    }
    return clusters;
  }
  const CTextWord* prev = nullptr;
  for (CTextWord* w : words) {
    if (prev) {
      const float gap = w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx);
      const float size = std::min(prev->m_fFontSize, w->m_fFontSize);
      if (!(gap < 0.1f * size)) clusters.push_back(CCluster{});
    }
    const size_t start = clusters.size();
    WordClusters(w, clusters);
    if (HasCharBoxes(w)) {
      std::stable_sort(clusters.begin() + static_cast<std::ptrdiff_t>(start), clusters.end(),
                       [](const CCluster& a, const CCluster& b) { return BoxLeftOf(ClusterBox(a), ClusterBox(b)); });
    } else if ((w->m_nBidiLevel & 1) != 0) {
      std::reverse(clusters.begin() + static_cast<std::ptrdiff_t>(start), clusters.end());
    }
    prev = w;
  }
  return clusters;
}

FriBidiChar ClusterChar(const CCluster& c, size_t k) {
  const size_t at = c.first + (c.reversed ? c.count - 1 - k : k);
  return c.word && k < c.count && at < c.word->m_strText.size() ? static_cast<FriBidiChar>(c.word->m_strText[at]) : 0x20;
}

bool SameFont(const CTextWord& a, const CTextWord& b) {
  return a.m_fontNames.m_strPdfName == b.m_fontNames.m_strPdfName && a.m_bBold == b.m_bBold &&
         a.m_bItalic == b.m_bItalic;
}

int StrongType(const CCluster& c) {
  for (size_t k = 0; k < c.count; ++k) {
    const FriBidiCharType t = fribidi_get_bidi_type(ClusterChar(c, k));
    if (IsRtlType(t)) return 1;
    if (t == FRIBIDI_TYPE_LTR) return -1;
  }
  return 0;
}

bool IsDigitType(wchar_t c) {
  const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
  return t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN;
}
bool IsBlank(wchar_t c) { return c == L' ' || c == 0x00A0 || c == 0x2009 || c == 0x202F; }

bool HoldsDigit(const CCluster& c) {
  for (size_t k = 0; k < c.count; ++k) {
    const FriBidiCharType t = fribidi_get_bidi_type(ClusterChar(c, k));
    if (t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN) return true;
  }
  return false;
}

bool IsDigitCluster(const CCluster& c) {
  if (!c.word || c.count == 0) return false;
  for (size_t k = 0; k < c.count; ++k) {
    const FriBidiCharType t = fribidi_get_bidi_type(ClusterChar(c, k));
    if (t != FRIBIDI_TYPE_EN && t != FRIBIDI_TYPE_AN && t != FRIBIDI_TYPE_CS) return false;
  }
  return HoldsDigit(c);
}

bool IsSignCluster(const CCluster& c) {
  if (!c.word || c.count != 1) return false;
  const FriBidiChar ch = ClusterChar(c, 0);
  return ch == '-' || ch == '+' || ch == 0x2212;
}

// Whether the glyph of `mark` is set as a footnote call beside the figure glyph `figure`: in type at
// most four fifths of the figure's, standing above the figure's baseline by a sixth of its size.
bool IsCallOf(const CCluster& mark, const CCluster& figure) {
  const float size = figure.word->m_fFontSize;
  if (!(mark.word->m_fFontSize <= 0.8f * size)) return false;
  const CLayout& a = HasCharBoxes(mark.word) ? ClusterBox(mark) : mark.word->m_layout;
  const CLayout& b = HasCharBoxes(figure.word) ? ClusterBox(figure) : figure.word->m_layout;
  return a.pos.y + a.siz.sy < b.pos.y + b.siz.sy - size / 6;
}

// Whether cluster i (in page order) is a footnote call after a figure in right-to-left text: digits set
// as a call on the figure's left, touching it or the full stop after it. A raised figure on the right
// of one (a power of ten) is none.
bool IsCallAfterFigure(const std::vector<CCluster>& clusters, size_t i) {
  if (!IsDigitCluster(clusters[i])) return false;
  for (size_t j = i + 1; j < clusters.size() && j <= i + 2; ++j) {
    const CCluster& n = clusters[j];
    if (!n.word) return false;  // a blank: the call touches what it follows
    if (IsDigitCluster(n) && n.word != clusters[i].word) return IsCallOf(clusters[i], n);
    if (HoldsDigit(n) || StrongType(n) != 0) return false;  // only a full stop or a comma between
  }
  return false;
}

// Figures a right-to-left line shows left to right as one figure, where reading them as typed in the
// line's direction would turn them round (the page shows them as printed from a no-break space or a
// left-to-right isolate): groups of digits set apart by a blank, the first of one to three digits and
// every further one of three ("4 686", "1 250 000"), and a sign that stands on the left of a figure
// it touches, after a blank or at the start ("-4.3"). By cluster, in page order: the character the
// bidirectional algorithm is to take for the cluster (a no-break space for the blank, a European
// terminator for the sign, which joins them to their figure), or 0.
std::vector<FriBidiChar> FigureJoins(const std::vector<CCluster>& clusters) {
  const size_t m = clusters.size();
  std::vector<FriBidiChar> joins(m, 0);
  // Digits in each run of digit clusters up to and from each place.
  const auto digits = [&clusters](size_t from, size_t to) {  // [from, to)
    size_t n = 0;
    for (size_t i = from; i < to; ++i)
      for (size_t k = 0; k < clusters[i].count; ++k) {
        const FriBidiCharType t = fribidi_get_bidi_type(ClusterChar(clusters[i], k));
        if (t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN) ++n;
        else return std::numeric_limits<size_t>::max();  // a separator inside: no group of digits
      }
    return n;
  };
  for (size_t i = 0; i < m; ++i) {
    if (clusters[i].word || i == 0 || i + 1 >= m) continue;
    size_t a = i, b = i + 1;
    while (a > 0 && IsDigitCluster(clusters[a - 1])) --a;
    while (b < m && IsDigitCluster(clusters[b])) ++b;
    if (a == i || b == i + 1) continue;
    // A figure's first group starts with a zero only when it is a zero alone.
    const size_t left = digits(a, i), right = digits(i + 1, b);
    const FriBidiChar lead = ClusterChar(clusters[a], 0);
    const bool zeroFirst = left > 1 && (lead == 0x30 || lead == 0x660 || lead == 0x6F0);
    if (left >= 1 && left <= 3 && right == 3 && !zeroFirst) joins[i] = 0xA0;
  }
  for (size_t i = 0; i + 1 < m; ++i)
    if (IsSignCluster(clusters[i]) && IsDigitCluster(clusters[i + 1]) && (i == 0 || !clusters[i - 1].word))
      joins[i] = '#';
  // A footnote call after a figure is no digit of it: taken as a mark that belongs to neither, it
  // stays after the figure in the line's direction ("1488.²" is not "2.1488").
  for (size_t i = 0; i < m; ++i)
    if (IsCallAfterFigure(clusters, i)) joins[i] = '*';
  return joins;
}

// Gives every cluster its level and its place in logical order. The page shows the clusters in
// visual order; for a right-to-left line the levels are resolved over the clusters taken right to
// left (which is logical order but for the left-to-right runs inside), so that Arabic context and
// numbers resolve as they did when the text was laid out. The runs of the other direction inside
// (letters of that direction, with the figures and blanks between and beside them) are taken in
// the order the page shows them: a version number after a Latin product name in Hebrew text, or a
// figure after Arabic words in an English line, belongs to that run, as it did when typed. `afterArabic`
// tells that the text before the clusters (the paragraph's line before) ends in Arabic letters: a figure
// at their start is then an Arabic number, as it was when the paragraph was laid out ("3.5%" at a line's
// start shows with its sign on the left). False when FriBidi fails.
bool ResolveOrder(std::vector<CCluster>& clusters, bool rtl, bool afterArabic = false) {
  const size_t m = clusters.size();
  std::vector<size_t> work(m);  // cluster index at each place of the string taken in the base direction
  for (size_t i = 0; i < m; ++i) work[i] = rtl ? m - 1 - i : i;
  // The string the levels are resolved on: `work`, with the other direction's runs turned round.
  std::vector<size_t> levelOrder = work;
  std::vector<bool> turned(m, false);
  const int base = rtl ? 1 : -1;
  for (size_t a = 0; a < m;) {
    if (StrongType(clusters[work[a]]) != -base) {
      ++a;
      continue;
    }
    // A run of the other direction: from a letter of it, over figures, blanks and its letters,
    // to its last letter or figure before a letter of the base direction.
    size_t first = a, last = a;
    // Figures that stand before the run, between it and the base direction's text, belong to the
    // run when they are set in its font and not in the font of that text (a word processor sets
    // figures in the font of the script they were typed in).
    size_t k = a;
    while (k > 0 && StrongType(clusters[work[k - 1]]) == 0) --k;
    const CTextWord* run = clusters[work[a]].word;
    const CTextWord* before = k > 0 ? clusters[work[k - 1]].word : nullptr;
    // Of figures set apart by blanks, only the one nearest the run was typed after its letters; one
    // further out was typed before the run ("9 to 17": "۹ تا ۱۷" shows as "۹ ۱۷ تا" in an English line),
    // unless it carries on the nearer one as a group of thousands ("1 250" shows as "250 1").
    const auto blank = [&](size_t at) {
      const CCluster& c = clusters[work[at]];
      return !c.word || (c.count == 1 && IsBlank(static_cast<wchar_t>(ClusterChar(c, 0))));
    };
    bool taken = false, apart = false;
    for (size_t j = a; j-- > k;) {
      const CCluster& c = clusters[work[j]];
      if (blank(j)) {
        apart = taken;
        continue;
      }
      if (!HoldsDigit(c)) continue;
      if (apart) {
        size_t digits = 0;
        for (size_t g = j + 1; g-- > k && !blank(g);)
          for (size_t q = 0; q < clusters[work[g]].count; ++q)
            digits += IsDigitType(static_cast<wchar_t>(ClusterChar(clusters[work[g]], q)));
        if (digits != 3) break;
        apart = false;
      }
      const CTextWord* figures = c.word;
      if (!figures || !run || !SameFont(*figures, *run) || (before && SameFont(*figures, *before))) break;
      first = j;
      taken = true;
    }
    size_t b = a + 1;
    for (; b < m; ++b) {
      const int t = StrongType(clusters[work[b]]);
      if (t == base) break;
      if (t == -base || HoldsDigit(clusters[work[b]])) last = b;
    }
    std::reverse(levelOrder.begin() + static_cast<std::ptrdiff_t>(first),
                 levelOrder.begin() + static_cast<std::ptrdiff_t>(last + 1));
    for (size_t i = first; i <= last; ++i) turned[work[i]] = true;
    a = b;
  }
  const std::vector<FriBidiChar> figures = rtl ? FigureJoins(clusters) : std::vector<FriBidiChar>(m, 0);
  std::vector<FriBidiChar> str;
  if (afterArabic) str.push_back(0x0627);  // the context the paragraph gives, no cluster's
  std::vector<size_t> firstChar(m), endChar(m);  // by cluster index
  for (size_t i = 0; i < m; ++i) {
    CCluster c = clusters[levelOrder[i]];
    if (turned[levelOrder[i]] && c.wholeWord) c.reversed = !c.reversed;
    firstChar[levelOrder[i]] = str.size();
    for (size_t k = 0; k < std::max<size_t>(c.count, 1); ++k)
      str.push_back(figures[levelOrder[i]] != 0 ? figures[levelOrder[i]] : ClusterChar(c, k));
    endChar[levelOrder[i]] = str.size();
  }
  const auto n = static_cast<FriBidiStrIndex>(str.size());
  std::vector<FriBidiCharType> types(str.size());
  std::vector<FriBidiBracketType> brackets(str.size());
  std::vector<FriBidiLevel> levels(str.size());
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType parType = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &parType, levels.data())) return false;

  // Reorder the clusters (not their characters) by their levels, in the order taken from the page.
  std::vector<FriBidiCharType> clusterTypes(m);
  std::vector<FriBidiLevel> clusterLevels(m);
  std::vector<FriBidiStrIndex> map(m);
  for (size_t i = 0; i < m; ++i) {
    // A cluster goes with the lowest level of its characters (a word holding a number inside
    // right-to-left text moves with the text).
    const size_t c = work[i];
    size_t low = firstChar[c];
    for (size_t j = firstChar[c]; j < endChar[c]; ++j)
      if (levels[j] < levels[low]) low = j;
    clusterTypes[i] = types[low];
    clusterLevels[i] = levels[low];
    clusters[c].level = levels[low];
    map[i] = static_cast<FriBidiStrIndex>(i);
  }
  if (!fribidi_reorder_line(0, clusterTypes.data(), static_cast<FriBidiStrIndex>(m), 0, parType, clusterLevels.data(),
                            nullptr, map.data()))
    return false;
  // For a left-to-right line the reordered string is the logical text; for a right-to-left line the
  // string was taken right to left, so reordering it gives the logical text from its end.
  for (size_t k = 0; k < m; ++k) clusters[work[static_cast<size_t>(map[k])]].rank = rtl ? m - 1 - k : k;
  return true;
}

FriBidiChar Mirrored(FriBidiChar c) {
  FriBidiChar m = c;
  return fribidi_get_mirror_char(c, &m) ? m : c;
}

// Brackets that do not pair up (a closing one without its opening one before it, or an opening one
// never closed) in the line's text in logical order, with or without mirroring the characters of
// right-to-left runs.
size_t UnpairedBrackets(const std::vector<CCluster>& clusters, const std::vector<size_t>& logical, bool mirror) {
  std::vector<FriBidiBracketType> open;
  size_t unpaired = 0;
  for (size_t i : logical) {
    const CCluster& c = clusters[i];
    for (size_t k = 0; k < c.count; ++k) {
      FriBidiChar ch = ClusterChar(c, k);
      if (mirror && FRIBIDI_LEVEL_IS_RTL(c.level)) ch = Mirrored(ch);
      const FriBidiBracketType b = fribidi_get_bracket(ch);
      if (b == FRIBIDI_NO_BRACKET) continue;
      if (FRIBIDI_IS_BRACKET_OPEN(b)) {
        open.push_back(FRIBIDI_BRACKET_ID(b));
      } else if (!open.empty() && open.back() == FRIBIDI_BRACKET_ID(b)) {
        open.pop_back();
      } else {
        ++unpaired;
      }
    }
  }
  return unpaired + open.size();
}

// Brackets that stand where no one types them, in the line's text in logical order, with or
// without mirroring the characters of right-to-left runs: an opening bracket at the end of the text
// or before a blank or closing punctuation ("(."), a closing one at its start or after a blank or an
// opening bracket. A pair split over two lines leaves
// each line one bracket that does not pair up; its place tells which way it reads.
size_t MisplacedBrackets(const std::vector<CCluster>& clusters, const std::vector<size_t>& logical, bool mirror) {
  std::vector<FriBidiChar> text;
  for (size_t i : logical) {
    const CCluster& c = clusters[i];
    for (size_t k = 0; k < std::max<size_t>(c.count, 1); ++k) {
      FriBidiChar ch = ClusterChar(c, k);
      if (mirror && c.word && FRIBIDI_LEVEL_IS_RTL(c.level)) ch = Mirrored(ch);
      text.push_back(ch);
    }
  }
  const auto blank = [&text](size_t i) { return i >= text.size() || text[i] == 0x20 || text[i] == 0xA0; };
  size_t b = 0, e = text.size();
  while (b < e && blank(b)) ++b;
  while (e > b && blank(e - 1)) --e;
  size_t misplaced = 0;
  for (size_t i = b; i < e; ++i) {
    const FriBidiBracketType t = fribidi_get_bracket(text[i]);
    if (t == FRIBIDI_NO_BRACKET) continue;
    const auto closing = [](FriBidiChar c) {
      const FriBidiBracketType k = fribidi_get_bracket(c);
      return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == 0x060C || c == 0x061B ||
             c == 0x061F || (k != FRIBIDI_NO_BRACKET && !FRIBIDI_IS_BRACKET_OPEN(k));
    };
    const auto opening = [](FriBidiChar c) {
      const FriBidiBracketType k = fribidi_get_bracket(c);
      return k != FRIBIDI_NO_BRACKET && FRIBIDI_IS_BRACKET_OPEN(k);
    };
    if (FRIBIDI_IS_BRACKET_OPEN(t))
      misplaced += i + 1 == e || blank(i + 1) || closing(text[i + 1]);
    else
      misplaced += i == b || blank(i - 1) || opening(text[i - 1]);
  }
  return misplaced;
}

// Whether the characters of right-to-left runs are to be mirrored. A page shows a bracket of a
// right-to-left run as its mirror image; some producers map that glyph to the character it shows
// (which then needs mirroring back), others to the character it stands for. The reading whose
// brackets pair up is taken; where both do equally well (a pair split over two lines), the one whose
// brackets stand where they are typed; else mirroring.
bool MirrorRtlRuns(const std::vector<CCluster>& clusters) {
  std::vector<size_t> logical(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) logical[clusters[i].rank] = i;
  const size_t mirrored = UnpairedBrackets(clusters, logical, true);
  const size_t asDrawn = UnpairedBrackets(clusters, logical, false);
  if (mirrored != asDrawn) return mirrored < asDrawn;
  return MisplacedBrackets(clusters, logical, true) <= MisplacedBrackets(clusters, logical, false);
}

// Rewrites a word from its clusters: characters in logical order, mirrored in right-to-left runs
// when `mirror`, each box following its character.
void RewriteWord(CTextWord* w, std::vector<const CCluster*>& own, bool mirror) {
  std::stable_sort(own.begin(), own.end(), [](const CCluster* a, const CCluster* b) { return a->rank < b->rank; });
  std::wstring text;
  std::vector<CLayout> boxes;
  int level = -1;
  const bool haveBoxes = w->m_vecCharRects.size() >= w->m_strText.size();
  for (const CCluster* c : own) {
    for (size_t k = 0; k < c->count; ++k) {
      const size_t at = c->first + (c->reversed ? c->count - 1 - k : k);
      FriBidiChar ch = static_cast<FriBidiChar>(w->m_strText[at]);
      if (mirror && FRIBIDI_LEVEL_IS_RTL(c->level)) ch = Mirrored(ch);
      text.push_back(static_cast<wchar_t>(ch));
      if (haveBoxes) boxes.push_back(w->m_vecCharRects[at]);
    }
    if (level < 0 || c->level < level) level = c->level;
  }
  if (text != w->m_strText) w->m_fTextWidth = w->m_fTextHeight = 0;  // measured again from the text as written
  w->m_strText = text;
  if (haveBoxes) {
    boxes.insert(boxes.end(), w->m_vecCharRects.begin() + static_cast<std::ptrdiff_t>(text.size()),
                 w->m_vecCharRects.end());
    w->m_vecCharRects = boxes;
  }
  w->m_nBidiLevel = std::max(level, 0);
}

std::vector<CTextWord*> WordsOf(const CTextLine* line) {
  std::vector<CTextWord*> words;
  for (CTextBase* n : line->m_lstWords)
    if (CTextWord* w = AsWord(n)) words.push_back(w);
  return words;
}

// Puts the text of each word of one piece of a line (its words in page order) in logical order, as
// read with the given base direction; brackets of right-to-left runs are mirrored where that pairs
// them up (and `mayMirror`). False when the algorithm fails.
bool ReadPieceText(const std::vector<CTextWord*>& visual, bool rtl, bool mayMirror,
                   std::vector<CCluster>* read = nullptr, bool afterArabic = false) {
  std::vector<CCluster> clusters = VisualClusters(visual);
  if (clusters.empty() || !ResolveOrder(clusters, rtl, afterArabic)) return false;
  if (read) *read = clusters;
  const bool mirror = mayMirror && MirrorRtlRuns(clusters);
  std::unordered_map<const CTextWord*, std::vector<const CCluster*>> own;
  for (const CCluster& c : clusters)
    if (c.word) own[c.word].push_back(&c);
  for (CTextWord* w : visual) {
    auto it = own.find(w);
    if (it != own.end()) RewriteWord(w, it->second, mirror);
  }
  return true;
}

// ---- Figures ----

bool IsZeroDigit(wchar_t c) { return c == L'0' || c == 0x0660 || c == 0x06F0; }
bool IsSign(wchar_t c) { return c == L'-' || c == L'+' || c == 0x2212 || c == 0x2013; }

// The text of a piece's clusters in logical order, read with the given base direction.
std::wstring ReadText(std::vector<CCluster> clusters, bool rtl) {
  if (!ResolveOrder(clusters, rtl)) return std::wstring();
  const bool mirror = MirrorRtlRuns(clusters);
  std::vector<size_t> byRank(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) byRank[clusters[i].rank] = i;
  std::wstring text;
  for (size_t i : byRank) {
    const CCluster& c = clusters[i];
    if (!c.word) {
      text += L' ';
      continue;
    }
    for (size_t k = 0; k < c.count; ++k) {
      FriBidiChar ch = ClusterChar(c, k);
      if (mirror && FRIBIDI_LEVEL_IS_RTL(c.level)) ch = Mirrored(ch);
      text.push_back(static_cast<wchar_t>(ch));
    }
  }
  return text;
}

// Whether a figure, as read, is one no one writes: a sign after it ("4.3-"), brackets that do not
// pair up (")12("), or groups of digits set apart by blanks where a group after the first is not one
// of three digits ("686 4") or the first starts with a zero ("007 125").
bool MalformedFigure(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  if (b == e) return false;
  const bool digits = std::any_of(text.begin() + static_cast<std::ptrdiff_t>(b),
                                  text.begin() + static_cast<std::ptrdiff_t>(e), IsDigitType);
  if (digits && IsSign(text[e - 1]) && !IsSign(text[b])) return true;
  std::vector<FriBidiBracketType> open;
  for (size_t i = b; i < e; ++i) {
    const FriBidiBracketType t = fribidi_get_bracket(static_cast<FriBidiChar>(text[i]));
    if (t == FRIBIDI_NO_BRACKET) continue;
    if (FRIBIDI_IS_BRACKET_OPEN(t))
      open.push_back(FRIBIDI_BRACKET_ID(t));
    else if (open.empty() || open.back() != FRIBIDI_BRACKET_ID(t))
      return true;
    else
      open.pop_back();
  }
  if (!open.empty()) return true;
  // Groups of digits set apart by blanks: every group after the first has three digits, and the
  // first one starts with a zero only when it is a zero alone.
  std::vector<std::wstring> groups(1);
  for (size_t i = b; i < e; ++i) {
    if (IsBlank(text[i])) {
      if (!groups.back().empty()) groups.emplace_back();
    } else if (IsDigitType(text[i])) {
      groups.back().push_back(text[i]);
    } else {
      return false;
    }
  }
  if (groups.size() < 2) return false;
  for (size_t g = 1; g < groups.size(); ++g)
    if (groups[g].size() != 3) return true;
  return groups.front().size() > 1 && IsZeroDigit(groups.front().front());
}

// Whether a piece without letters (a figure alone in a cell or a field), standing in right-to-left
// text, reads right to left: a figure keeps the order it is printed in, unless only the reading
// right to left makes it a figure one writes (a producer that lays the figure out in the
// surrounding right-to-left text puts its minus sign on the right, and its brackets the other way
// round), or a footnote call stands on its left (a figure and its call set apart from the words
// before them by a wide blank).
bool FigureReadsRightToLeft(const std::vector<CTextWord*>& visual) {
  const std::vector<CCluster> clusters = VisualClusters(visual);
  // A footnote call on a figure's left follows it in right-to-left text.
  for (size_t i = 0; i < clusters.size(); ++i)
    if (IsCallAfterFigure(clusters, i)) return true;
  return MalformedFigure(ReadText(clusters, false)) && !MalformedFigure(ReadText(clusters, true));
}

bool HasStrongLetters(const std::vector<CTextWord*>& words) {
  size_t rtl = 0, ltr = 0;
  for (const CTextWord* w : words) CountStrong(w->m_strText, rtl, ltr);
  return rtl + ltr > 0;
}

// Whether a word is a figure or a piece of one: digits, with separators, signs and terminators.
bool IsFigureWord(const CTextWord* w) {
  bool digit = false;
  for (wchar_t c : w->m_strText) {
    const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
    if (t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN)
      digit = true;
    else if (t != FRIBIDI_TYPE_CS && t != FRIBIDI_TYPE_ES && t != FRIBIDI_TYPE_ET)
      return false;
  }
  return digit || (w->m_strText.size() == 1 && IsSign(w->m_strText[0]));
}

// Figures that a right-to-left line shows left to right (read as a left-to-right run inside it: an
// even level above 0) are written so that a word processor shows them as printed, the words in
// reading order: a figure in pieces (groups of digits, a sign drawn apart) becomes one word, the
// blank between groups of digits a no-break space (a space would set its groups apart and turn them
// round: "686 4"), and a figure that holds a sign is put in a left-to-right isolate (the sign would
// go to its right: "4.3-"). The text stays the figure. Pieces are joined only where the line owns its words
// (`mayJoin`).
void ShowFiguresAsPrinted(std::list<CTextBase*>& words, bool mayJoin) {
  const auto ltrFigure = [](const CTextBase* n) {
    const CTextWord* w = AsWord(n);
    return w && w->m_nBidiLevel >= 2 && (w->m_nBidiLevel & 1) == 0 && IsFigureWord(w);
  };
  // A footnote call right after a figure (or its full stop) is set apart from it by a right-to-left
  // mark, so that it shows on the figure's left, as printed, not as the figure's last digits ("1488.²"
  // shows as "².1488").
  const auto touching = [](const CTextBase* n) {
    const CTextWord* w = AsWord(n);
    return w && w->m_nSpaceCount == 0 ? w : nullptr;
  };
  for (auto it = words.begin(); it != words.end(); ++it) {
    CTextWord* call = AsWord(*it);
    if (it == words.begin() || !call || !HasCharBoxes(call) || call->m_strText.empty() ||
        !std::all_of(call->m_strText.begin(), call->m_strText.end(), IsDigitType))
      continue;
    auto at = std::prev(it);
    const CTextWord* figure = touching(*at);
    if (figure && at != words.begin() && (figure->m_strText == L"." || figure->m_strText == L","))
      figure = touching(*std::prev(at));
    // On the figure's left, as a right-to-left line sets it (a raised figure on its right is a power).
    if (!figure || !IsFigureWord(figure) || !(call->m_layout.pos.x < figure->m_layout.pos.x)) continue;
    const auto digit = std::find_if(figure->m_strText.begin(), figure->m_strText.end(), IsDigitType);
    if (digit == figure->m_strText.end()) continue;
    const CCluster mark{call, 0, 1};
    const CCluster of{const_cast<CTextWord*>(figure), static_cast<size_t>(digit - figure->m_strText.begin()), 1};
    if (!IsCallOf(mark, of)) continue;
    CLayout box = call->m_vecCharRects.front();
    box.siz.sx = 0;
    call->m_strText.insert(call->m_strText.begin(), static_cast<wchar_t>(0x200F));
    call->m_vecCharRects.insert(call->m_vecCharRects.begin(), box);
  }
  for (auto it = words.begin(); it != words.end(); ++it) {
    if (!ltrFigure(*it)) continue;
    auto* first = static_cast<CTextWord*>(*it);
    auto next = std::next(it);
    // A figure in pieces is written as one only where it holds a sign or groups of digits.
    bool shown = std::any_of(first->m_strText.begin(), first->m_strText.end(), IsSign);
    for (auto k = it; !shown && std::next(k) != words.end() && ltrFigure(*std::next(k)); ++k) {
      const auto* a = static_cast<const CTextWord*>(*k);
      const auto* b = static_cast<const CTextWord*>(*std::next(k));
      if (a->m_nSpaceCount < 0 || a->m_nSpaceCount > 1) break;
      const float gap = std::max(b->m_layout.pos.x - (a->m_layout.pos.x + a->m_layout.siz.sx),
                                 a->m_layout.pos.x - (b->m_layout.pos.x + b->m_layout.siz.sx));
      shown = std::any_of(b->m_strText.begin(), b->m_strText.end(), IsSign) ||
              (a->m_nSpaceCount == 1 && !(gap < 0.1f * std::min(a->m_fFontSize, b->m_fFontSize)));
    }
    while (shown && mayJoin && next != words.end() && ltrFigure(*next) && first->m_nSpaceCount >= 0 &&
           first->m_nSpaceCount <= 1) {
      auto* w = static_cast<CTextWord*>(*next);
      const bool haveBoxes = HasCharBoxes(first) && HasCharBoxes(w);
      // A blank where the page shows a gap (targets that measure gaps themselves count one after
      // touching pieces too).
      const float gap = std::max(w->m_layout.pos.x - (first->m_layout.pos.x + first->m_layout.siz.sx),
                                 first->m_layout.pos.x - (w->m_layout.pos.x + w->m_layout.siz.sx));
      if (first->m_nSpaceCount == 1 && !(gap < 0.1f * std::min(first->m_fFontSize, w->m_fFontSize))) {
        first->m_strText.push_back(0x00A0);
        if (haveBoxes) {
          CLayout gap = first->m_vecCharRects[first->m_strText.size() - 2];
          gap.pos.x = w->m_layout.pos.x + w->m_layout.siz.sx;
          gap.siz.sx = 0;
          first->m_vecCharRects.insert(first->m_vecCharRects.begin() + static_cast<std::ptrdiff_t>(first->m_strText.size() - 1), gap);
        }
      }
      const size_t had = first->m_strText.size();
      first->m_strText += w->m_strText;
      if (haveBoxes) {
        first->m_vecCharRects.resize(had);
        first->m_vecCharRects.insert(first->m_vecCharRects.end(), w->m_vecCharRects.begin(), w->m_vecCharRects.end());
      }
      bool have = true;
      Extend(first->m_layout, have, w->m_layout);
      first->m_nSpaceCount = w->m_nSpaceCount;
      first->m_fJumpPos = w->m_fJumpPos;
      first->m_fTextWidth = first->m_fTextHeight = 0;
      delete w;
      next = words.erase(next);
    }
    const bool sign = std::any_of(first->m_strText.begin(), first->m_strText.end(), IsSign);
    if (!sign) continue;
    first->m_strText.insert(first->m_strText.begin(), static_cast<wchar_t>(0x2066));
    first->m_strText.push_back(static_cast<wchar_t>(0x2069));
    if (HasCharBoxes(first) && !first->m_vecCharRects.empty()) {
      CLayout start = first->m_vecCharRects.front(), end = first->m_vecCharRects.back();
      start.siz.sx = 0;
      end.pos.x += end.siz.sx;
      end.siz.sx = 0;
      first->m_vecCharRects.insert(first->m_vecCharRects.begin(), start);
      first->m_vecCharRects.insert(first->m_vecCharRects.begin() + static_cast<std::ptrdiff_t>(first->m_strText.size() - 1), end);
    }
  }
}

// ---- Reading order of a line ----

// Where a line's words (in page order) are cut into pieces, each read on its own: at a position
// jump, and at a gap wider than kPieceGapEm of the type size (a column gap between a label and its
// figures, as the spreadsheet writer cuts cells), unless every blank of the line is that wide and
// they are all alike (a justified line spread over a narrow column). The places of the pieces'
// first words, 0 first. `spread` tells whether every blank of the line, position jumps included, is
// that wide and they are all alike: a justified line of few words drawn word by word.
constexpr float kPieceGapEm = 0.8f;

std::vector<size_t> PieceStarts(const std::vector<CTextWord*>& visual, bool& spread) {
  std::vector<size_t> starts{0};
  std::vector<size_t> wide;
  float least = 0, most = 0;        // over the wide gaps
  float leastAll = 0, mostAll = 0;  // over the wide gaps and the jumps
  size_t jumpsAndWide = 0;
  bool narrowBlank = false;
  for (size_t i = 1; i < visual.size(); ++i) {
    const CTextWord* prev = visual[i - 1];
    const CTextWord* w = visual[i];
    const float gap = w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx);
    const float size = std::min(prev->m_fFontSize, w->m_fFontSize);
    if (prev->m_nSpaceCount < 0 || gap > kPieceGapEm * size) {
      leastAll = jumpsAndWide == 0 ? gap : std::min(leastAll, gap);
      mostAll = jumpsAndWide == 0 ? gap : std::max(mostAll, gap);
      ++jumpsAndWide;
    }
    if (prev->m_nSpaceCount < 0) {
      starts.push_back(i);
    } else if (gap > kPieceGapEm * size) {
      least = wide.empty() ? gap : std::min(least, gap);
      most = wide.empty() ? gap : std::max(most, gap);
      wide.push_back(i);
    } else if (!(gap < 0.1f * size)) {
      narrowBlank = true;
    }
  }
  spread = !narrowBlank && jumpsAndWide >= 2 && leastAll > 0 && mostAll <= 1.25f * leastAll;
  const bool wideSpread = !narrowBlank && wide.size() >= 2 && most <= 1.25f * least;
  if (!wideSpread) starts.insert(starts.end(), wide.begin(), wide.end());
  std::sort(starts.begin(), starts.end());
  return starts;
}

// Whether `mark`, the first word of a right-to-left line in reading order, is the number of a note set
// before the line's text: figures alone, set as a call (IsCallOf) touching the word after it, which
// holds right-to-left letters. It stands apart from that word, as the page's readers see it.
bool IsNoteMarkBefore(const CTextWord* mark, const CTextWord* word) {
  const CCluster m{const_cast<CTextWord*>(mark), 0, mark->m_strText.size()},
      w{const_cast<CTextWord*>(word), 0, word->m_strText.size()};
  return IsDigitCluster(m) && StrongType(w) == 1 && IsCallOf(m, w);
}

// Puts the words of one piece of a line (in page order) in reading order, with the base direction
// `rtl`, and gives each word but the last one read the spaces that stand after it in reading order.
// `spaces` are the counts the layout left on the piece's words in page order (between a word and
// its right neighbour).
//
// The words are the clusters (each word's text taken whole, a blank where the page shows a gap
// between two words); the algorithm gives their order, as for the characters, so that a blank
// between two numbers of a right-to-left line keeps them apart, and pieces of one word (drawn
// apart, or split to spread letter spacing) stay together.
std::vector<CTextWord*> OrderPieceWords(const std::vector<CTextWord*>& visual, const std::vector<int>& spaces,
                                        bool rtl, bool afterArabic) {
  const size_t n = visual.size();
  std::vector<CCluster> clusters;
  for (size_t i = 0; i < n; ++i) {
    CTextWord* w = visual[i];
    if (i > 0) {
      const CTextWord* prev = visual[i - 1];
      const float gap = w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx);
      // A blank: a gap of a word space of one drawn string, or a gap of a tenth of an em on from
      // where the layout counted spaces (targets that measure gaps themselves leave a count of one
      // after every word, also after pieces that touch). The blank records the word on its left.
      const float size = std::min(prev->m_fFontSize, w->m_fFontSize);
      if (!(gap < nsPDFCapture::kWordPieceGapEm * size) || (spaces[i - 1] != 0 && !(gap < 0.1f * size))) {
        clusters.push_back(CCluster{});
        clusters.back().place = i - 1;
      }
    }
    // The word as the resolving string takes it: page order for a left-to-right line, right to
    // left for a right-to-left one; its text is in logical order, which is page order for a
    // left-to-right run (an even level) and right to left for a right-to-left one.
    const bool oddLevel = (w->m_nBidiLevel & 1) != 0;
    clusters.push_back(CCluster{w, 0, w->m_strText.size(), 0, 0, rtl ? !oddLevel : oddLevel, i, true});
  }
  if (!ResolveOrder(clusters, rtl, afterArabic)) {
    std::vector<CTextWord*> order = visual;
    if (rtl) std::reverse(order.begin(), order.end());
    return order;
  }
  std::vector<size_t> byRank(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) byRank[clusters[i].rank] = i;

  // The spaces after a word on the page stand between it and its right neighbour. In reading order
  // a word takes the spaces of the blank the algorithm reads right after it, or of the boundary it
  // shares with the next word when they touch on the page.
  std::vector<CTextWord*> order;
  for (size_t r = 0; r < byRank.size(); ++r) {
    const CCluster& c = clusters[byRank[r]];
    if (!c.word) continue;
    order.push_back(c.word);
    size_t next = r + 1;
    while (next < byRank.size() && !clusters[byRank[next]].word) ++next;
    if (next == byRank.size()) continue;
    const size_t a = c.place;
    const size_t b = clusters[byRank[next]].place;
    int count = 0;
    if (next > r + 1)
      count = spaces[clusters[byRank[r + 1]].place];
    else
      count = b == a + 1 || a == b + 1 ? spaces[std::min(a, b)] : 0;
    if (count < 0) count = 1;
    c.word->m_nSpaceCount = count;
  }
  return order;
}

// Puts the words of one piece of a line in the order their characters were read in (`read`, the
// clusters of ReadPieceText over the piece's words, `visual`, in page order), and gives each word
// but the last one the spaces that stand after it in reading order: the count the layout left on
// the gap between the two words on the page, where the two stand side by side on the page or a
// blank read between them stands for that gap. Words the layout split where its letters were
// spread may overlap on the page: their characters still tell their order.
std::vector<CTextWord*> OrderWordsByText(const std::vector<CTextWord*>& visual, const std::vector<CCluster>& read,
                                         const std::vector<int>& spaces) {
  const size_t n = visual.size();
  std::vector<size_t> firstRank(n, read.size()), lastRank(n, 0);
  std::vector<const CCluster*> byRank(read.size(), nullptr);
  for (const CCluster& c : read) {
    byRank[c.rank] = &c;
    if (!c.word) continue;
    firstRank[c.place] = std::min(firstRank[c.place], c.rank);
    lastRank[c.place] = std::max(lastRank[c.place], c.rank);
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&firstRank](size_t a, size_t b) { return firstRank[a] < firstRank[b]; });
  std::vector<CTextWord*> words;
  for (size_t r = 0; r < n; ++r) {
    const size_t a = order[r];
    words.push_back(visual[a]);
    if (r + 1 == n) break;
    const size_t b = order[r + 1];
    int count = 0;
    if (b == a + 1 || a == b + 1) {
      count = spaces[std::min(a, b)];
    } else {
      for (size_t k = lastRank[a] + 1; k < firstRank[b] && k < byRank.size(); ++k)
        if (byRank[k] && !byRank[k]->word) count = spaces[byRank[k]->place];
    }
    visual[a]->m_nSpaceCount = count < 0 ? 1 : count;
  }
  return words;
}

// Splits the words of a piece whose characters the reading put apart into parts that are each read
// in one stretch: a producer draws a glyph run as it stands on the page, so a closing quotation mark
// drawn beside the first word of the right-to-left phrase it closes comes in that word's string.
// `words` (in page order) and `spaces` (their counts) take the parts, new words of the line; the
// rightmost part keeps the spaces after the word. `read` are the clusters of ReadPieceText over
// `words`, whose texts it has put in reading order. Returns whether a word was split.
bool SplitWordsReadApart(std::vector<CTextWord*>& words, std::vector<int>& spaces, const std::vector<CCluster>& read) {
  std::unordered_map<const CTextWord*, std::vector<const CCluster*>> own;
  for (const CCluster& c : read)
    if (c.word) own[c.word].push_back(&c);
  bool split = false;
  std::vector<CTextWord*> all;
  for (CTextWord* w : words) {
    std::vector<const CCluster*>& cs = own[w];
    std::sort(cs.begin(), cs.end(), [](const CCluster* a, const CCluster* b) { return a->rank < b->rank; });
    std::vector<size_t> cuts;
    size_t at = 0;
    for (size_t k = 0; k + 1 < cs.size(); ++k) {
      at += cs[k]->count;
      if (cs[k + 1]->rank != cs[k]->rank + 1) cuts.push_back(at);
    }
    const std::wstring text = w->m_strText;
    const std::vector<CLayout> boxes = w->m_vecCharRects;
    if (cuts.empty() || boxes.size() < text.size() || at + cs.back()->count != text.size()) {
      all.push_back(w);
      continue;
    }
    split = true;
    cuts.push_back(text.size());
    const int count = w->m_nSpaceCount;
    const float jump = w->m_fJumpPos;
    CTextWord* rightmost = w;
    float right = 0;
    size_t from = 0, cluster = 0;
    for (size_t cut : cuts) {
      CTextWord* part = from == 0 ? w : new CTextWord(*w);
      part->m_strText = text.substr(from, cut - from);
      part->m_vecCharRects.assign(boxes.begin() + static_cast<std::ptrdiff_t>(from),
                                  boxes.begin() + static_cast<std::ptrdiff_t>(cut));
      bool have = false;
      for (const CLayout& box : part->m_vecCharRects) Extend(part->m_layout, have, box);
      int level = -1;
      for (size_t held = 0; held < cut - from && cluster < cs.size(); ++cluster) {
        held += cs[cluster]->count;
        if (level < 0 || cs[cluster]->level < level) level = cs[cluster]->level;
      }
      part->m_nBidiLevel = std::max(level, 0);
      part->m_fTextWidth = part->m_fTextHeight = 0;
      part->m_nSpaceCount = 0;
      const float partRight = part->m_layout.pos.x + part->m_layout.siz.sx;
      if (from == 0 || partRight > right) {
        rightmost = part;
        right = partRight;
      }
      all.push_back(part);
      from = cut;
    }
    rightmost->m_nSpaceCount = count;
    rightmost->m_fJumpPos = jump;
  }
  if (!split) return false;
  words = PageOrder(all);
  spaces.resize(words.size());
  for (size_t i = 0; i < words.size(); ++i) spaces[i] = words[i]->m_nSpaceCount;
  return true;
}

// Whether a line holds a piece without letters that reads right to left (see FigureReadsRightToLeft):
// a figure a right-to-left producer laid out, standing in a line of left-to-right letters (a Latin
// label beside it in a right-to-left table's row).
bool HoldsFigureReadRightToLeft(const CTextLine* line) {
  std::vector<CTextWord*> visual = WordsOf(line);
  if (visual.empty() || visual.size() != line->m_lstWords.size()) return false;
  visual = PageOrder(visual);
  bool spread = false;
  std::vector<size_t> starts = PieceStarts(visual, spread);
  starts.push_back(visual.size());
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::vector<CTextWord*> words(visual.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                                        visual.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]));
    if (!HasStrongLetters(words) && FigureReadsRightToLeft(words)) return true;
  }
  return false;
}

// Whether a text, in page order, is the number of a list item: one or two digits with a full stop or
// a closing bracket on one side ("1.", ".1", ")12"). Returns 1 for the mark on the digits' left, 2 for
// the mark on their right, 0 for no list number.
int ListNumberMark(const std::wstring& text) {
  if (text.size() < 2 || text.size() > 3) return 0;
  const auto mark = [](wchar_t c) { return c == L'.' || c == L')'; };
  const bool before = mark(text.front()), after = mark(text.back());
  if (before == after) return 0;
  const bool digits = std::all_of(text.begin() + (before ? 1 : 0), text.end() - (after ? 1 : 0),
                                  [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  return !digits ? 0 : before ? 1 : 2;
}

// Whether a piece is the number of a list item drawn with its mark on the digits' left (".1", ")12",
// as Writer draws them): at the start of a right-to-left line (its right end) it reads in the line's
// direction, "1.", "12)"; read as printed it would be a decimal fraction. A number drawn "1." with its
// mark on the right (as Qt draws a right-to-left list's numbers) reads as printed, which is as typed.
bool ListNumber(const std::vector<CTextWord*>& words) { return ListNumberMark(ReadText(VisualClusters(words), false)) == 1; }

float RightEdge(const std::vector<CTextWord*>& words) {
  float right = words.front()->m_layout.pos.x + words.front()->m_layout.siz.sx;
  for (const CTextWord* w : words) right = std::max(right, w->m_layout.pos.x + w->m_layout.siz.sx);
  return right;
}

// Puts a line's words in reading order with the base direction of its paragraph. Each piece of the
// line (see PieceStarts) is read on its own, the pieces one after the other in the line's direction:
// the bidirectional context of a figure in a field or cell is that field, not the whole line drawn.
// The gap between two pieces keeps the spaces the layout counted there; a position jump stays one,
// in a right-to-left line (when `rtlJumps`, else it becomes a space) measured from `startEdge` (where
// the line starts, on the right) to the right edge of the piece it jumps to. Words read apart are
// split only in a line that may take new words (`mayAddWords`: it owns its words). Figures shown
// left to right in a right-to-left line are written to show as printed when `showFigures`. `afterArabic`:
// the text before the line ends in Arabic letters (see ResolveOrder); `furtherLine`: that text is its
// paragraph's lines before.
void ReadLine(CTextLine* line, bool rtl, float startEdge, bool rtlJumps, GetWidthFunc measure, bool mayAddWords,
              bool showFigures, bool afterArabic, bool furtherLine) {
  line->m_bRightToLeft = rtl;
  std::vector<CTextWord*> visual = WordsOf(line);
  if (visual.empty() || visual.size() != line->m_lstWords.size()) return;
  visual = PageOrder(visual);
  // Writers take the sizes the layout measured: a word whose text changes is measured again.
  const bool measured = std::any_of(visual.begin(), visual.end(), [](const CTextWord* w) { return w->m_fTextWidth > 0; });
  const size_t n = visual.size();
  std::vector<int> spaces(n);
  std::vector<float> jumps(n);
  for (size_t i = 0; i < n; ++i) {
    spaces[i] = visual[i]->m_nSpaceCount;
    jumps[i] = visual[i]->m_fJumpPos;
  }
  if (rtl && n >= 2 && spaces[n - 2] == 0 && IsNoteMarkBefore(visual[n - 1], visual[n - 2])) spaces[n - 2] = 1;
  bool spread = false;
  std::vector<size_t> starts = PieceStarts(visual, spread);
  const bool lineLettered = HasStrongLetters(visual);
  // A list item's number at the start of a right-to-left line, a blank before its first word, is a
  // piece of its own: read with the words after it, the bidirectional algorithm would turn it round.
  if (rtl && lineLettered) {
    size_t first = n, count = 0;
    while (first > 1 && count < 3 && (first == n || visual[first - 1]->m_nSpaceCount == 0))
      count += visual[--first]->m_strText.size();
    const std::vector<CTextWord*> number(visual.begin() + static_cast<std::ptrdiff_t>(first), visual.end());
    if (first > 0 && starts.back() < first && visual[first - 1]->m_nSpaceCount > 0 &&
        HasStrongLetters({visual[first - 1]}) && ListNumberMark(ReadText(VisualClusters(number), false)) != 0)
      starts.push_back(first);
  }
  starts.push_back(n);

  struct CPiece {
    size_t first, end;  // places in page order
    std::vector<CTextWord*> words;  // in reading order
  };
  std::vector<CPiece> pieces;
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const size_t b = starts[k], e = starts[k + 1];
    std::vector<CTextWord*> words(visual.begin() + static_cast<std::ptrdiff_t>(b),
                                  visual.begin() + static_cast<std::ptrdiff_t>(e));
    std::vector<int> own(spaces.begin() + static_cast<std::ptrdiff_t>(b), spaces.begin() + static_cast<std::ptrdiff_t>(e));
    // The piece read first carries on the line before: after Arabic letters a right-to-left line's
    // first piece reads as the paragraph laid it out, in the line's direction, and so does one without
    // letters on a further line of a paragraph ("2027." alone on its last line; not characters nothing
    // names, whose letters are unknown). A piece without letters elsewhere is a figure on its own.
    const bool first = rtl ? e == n : b == 0;
    const auto unnamed = [](const CTextWord* w) { return w->m_strText.find(L'\uFFFD') != std::wstring::npos; };
    bool base = rtl;
    if (!HasStrongLetters(words))
      base = (rtl && first && afterArabic && furtherLine && std::none_of(words.begin(), words.end(), unnamed)) ||
             FigureReadsRightToLeft(words) || (rtl && k > 0 && e == n && lineLettered && ListNumber(words));
    std::vector<CCluster> read;
    const bool lead = afterArabic && first && base == rtl;
    bool byText =
        ReadPieceText(words, base, true, &read, lead) && std::all_of(words.begin(), words.end(), HasCharBoxes);
    if (byText && mayAddWords && SplitWordsReadApart(words, own, read))
      byText = ReadPieceText(words, base, true, &read, lead);
    // A figure read as printed in right-to-left text is a left-to-right run inside it.
    if (rtl && !base)
      for (CTextWord* w : words) w->m_nBidiLevel += 2;
    pieces.push_back(CPiece{b, e, byText ? OrderWordsByText(words, read, own) : OrderPieceWords(words, own, base, lead)});
  }
  if (rtl) std::reverse(pieces.begin(), pieces.end());
  // A justified line of words spread alike over its column, most of its pieces words with letters
  // (not a label and figures in columns), is one line of text: its position jumps are word spaces,
  // not tab stops.
  const auto lettered = std::count_if(pieces.begin(), pieces.end(), [](const CPiece& p) { return HasStrongLetters(p.words); });
  const bool justified = spread && 2 * static_cast<size_t>(lettered) > pieces.size();

  line->m_lstWords.clear();
  for (size_t k = 0; k < pieces.size(); ++k) {
    const CPiece& p = pieces[k];
    for (CTextWord* w : p.words) {
      line->m_lstWords.push_back(w);
      float width = 0, height = 0;
      if (measured && !(w->m_fTextWidth > 0)) GetWordTextSize(w, width, height, measure);
    }
    CTextWord* last = p.words.back();
    if (k + 1 == pieces.size()) {
      last->m_nSpaceCount = spaces[n - 1] < 0 ? 1 : spaces[n - 1];
      continue;
    }
    // The gap between this piece and the next one read: on its right in a left-to-right line,
    // on its left in a right-to-left one.
    const CPiece& q = pieces[k + 1];
    const size_t gap = rtl ? q.end - 1 : p.end - 1;
    int count = spaces[gap];
    if (count < 0) {
      last->m_fJumpPos = rtl ? startEdge - RightEdge(q.words) : jumps[gap];
      if (!(last->m_fJumpPos > 0) || (rtl && (!rtlJumps || justified))) count = 1;
    }
    last->m_nSpaceCount = count == 0 ? 1 : count;
  }
  if (rtl && showFigures) ShowFiguresAsPrinted(line->m_lstWords, mayAddWords);
}

// ---- Paragraph direction ----

// A paragraph of the page, or a line standing alone, and the direction it reads in.
struct CUnit {
  CTextLine* holder = nullptr;  // the paragraph group; null for a line standing alone
  std::vector<CTextLine*> lines;
  CLayout column;               // the column it stands in (a table cell, a column of text)
  float startEdge = 0;          // the right edge from which a right-to-left line starts
  size_t scope = 0;             // units of one scope (the page 0, a table) are neighbours
  size_t rtl = 0, ltr = 0;      // strong letters
  int typed = 0;                // the direction its text was typed in: 1 right to left, -1 left to right, 0 open
  int shown = 0;                // what the page's alignment shows, likewise
  int evidence = 0;             // what it tells its neighbours
  bool rightToLeft = false;
  bool ownsWords = true;        // its lines delete their words (a word split in two adds one)
};

// The box of a line's words.
CLayout WordsBox(const CTextLine* line) {
  CLayout box{};
  bool have = false;
  for (const CTextBase* n : line->m_lstWords)
    if (AsWord(n)) Extend(box, have, n->m_layout);
  return box;
}

// Whether a line standing alone is the rest of the paragraph of the line standing alone before it: the
// two in one column, directly one under the other, the one before filling its column to the end its
// direction reads to, without a full stop there.
bool RunsOn(const CUnit& before, const CUnit& u) {
  if (before.holder || u.holder || before.lines.size() != 1 || u.lines.size() != 1 || before.scope != u.scope ||
      !SameBox(before.column, u.column) || before.rightToLeft != u.rightToLeft)
    return false;
  const CLayout a = WordsBox(before.lines.front()), b = WordsBox(u.lines.front());
  const float height = a.siz.sy;
  if (!(height > 0) || !(b.pos.y > a.pos.y) || !(b.pos.y < a.pos.y + 1.8f * height)) return false;
  const float end = u.rightToLeft ? a.pos.x - u.column.pos.x
                                  : u.column.pos.x + u.column.siz.sx - (a.pos.x + a.siz.sx);
  if (!(end < height)) return false;
  const auto* last = AsWord(before.lines.front()->m_lstWords.empty() ? nullptr : before.lines.front()->m_lstWords.back());
  return last && !last->m_strText.empty() && std::wstring(L".!?\u061F:").find(last->m_strText.back()) == std::wstring::npos;
}

// How a line stands in its column: 1 flush right with a ragged left end (right-to-left text set
// from the start), -1 the other way round, 0 neither (full, centred, or indented on both sides).
int LineAlignment(const CTextLine* line, const CLayout& column) {
  float size = 0;
  for (const CTextBase* n : line->m_lstWords)
    if (const CTextWord* w = AsWord(n)) size = std::max(size, w->m_fFontSize);
  const CLayout box = WordsBox(line);
  const float left = box.pos.x - column.pos.x;
  const float right = (column.pos.x + column.siz.sx) - (box.pos.x + box.siz.sx);
  const float flush = std::max(0.75f * size, 4.0f);  // a cell's padding is flush too
  const float ragged = std::max(1.5f * size, 6.0f);
  if (right <= flush && left - right >= ragged) return 1;
  if (left <= flush && right - left >= ragged) return -1;
  return 0;
}

// The scripts of a line's outermost strong letters on the page: 1 right-to-left, -1 left-to-right,
// 0 none.
void LineEnds(const CTextLine* line, int& leftEnd, int& rightEnd) {
  leftEnd = rightEnd = 0;
  float leftX = 0, rightX = 0;
  for (const CTextBase* n : line->m_lstWords) {
    const CTextWord* w = AsWord(n);
    if (!w) continue;
    const bool boxes = w->m_vecCharRects.size() >= w->m_strText.size();
    for (size_t i = 0; i < w->m_strText.size(); ++i) {
      const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(w->m_strText[i]));
      const int script = IsRtlType(t) ? 1 : t == FRIBIDI_TYPE_LTR ? -1 : 0;
      if (script == 0) continue;
      // Without boxes, the word's place stands for its letters.
      const float x = boxes ? w->m_vecCharRects[i].pos.x + w->m_vecCharRects[i].siz.sx / 2
                            : w->m_layout.pos.x + w->m_layout.siz.sx / 2;
      if (leftEnd == 0 || x < leftX) {
        leftEnd = script;
        leftX = x;
      }
      if (rightEnd == 0 || x > rightX) {
        rightEnd = script;
        rightX = x;
      }
    }
  }
}

// Where a paragraph's text, read with one base direction, shows that it was not typed that way:
// sentence punctuation that opens the text (".word", a full stop moved to the front), that stands
// after a blank and before a letter or figure ("word ,word"), or an opening bracket that ends it.
size_t MisplacedPunctuation(const std::wstring& text) {
  const auto closing = [](wchar_t c) {
    return c == L'.' || c == L',' || c == L';' || c == L':' || c == L'!' || c == L'?' || c == 0x060C || c == 0x061B ||
           c == 0x061F || c == 0x06D4;
  };
  const auto isBracket = [](wchar_t c, bool open) {
    const FriBidiBracketType b = fribidi_get_bracket(static_cast<FriBidiChar>(c));
    return b != FRIBIDI_NO_BRACKET && (FRIBIDI_IS_BRACKET_OPEN(b) != 0) == open;
  };
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  if (b == e) return 0;
  size_t faults = 0;
  if (closing(text[b]) || isBracket(text[b], false)) ++faults;
  if (isBracket(text[e - 1], true)) ++faults;
  for (size_t i = b + 1; i + 1 < e; ++i)
    if (closing(text[i]) && IsBlank(text[i - 1]) && !IsBlank(text[i + 1]) && !closing(text[i + 1])) {
      const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(text[i + 1]));
      if (t == FRIBIDI_TYPE_LTR || IsRtlType(t) || t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN) ++faults;
    }
  return faults;
}

// The direction a paragraph's text reads in as it was typed: 1 right to left, -1 left to right, 0 its
// letters leave it open. First the reading that puts its punctuation where it is typed (a line read
// the wrong way round moves its final full stop to the front); then the letters at the ends of its
// lines (a line that begins and ends with Hebrew or Arabic letters was typed right to left, one that
// begins and ends with Latin ones left to right, whichever script has more such lines); then its
// letters when one script has at least twice as many as the other.
int TextDirection(const std::vector<CTextLine*>& lines, size_t rtl, size_t ltr) {
  int votes = 0;
  for (CTextLine* line : lines) {
    const std::vector<CCluster> clusters = VisualClusters(PageOrder(WordsOf(line)));
    if (clusters.empty()) continue;
    const size_t asRtl = MisplacedPunctuation(ReadText(clusters, true));
    const size_t asLtr = MisplacedPunctuation(ReadText(clusters, false));
    votes += asRtl < asLtr ? 1 : asLtr < asRtl ? -1 : 0;
  }
  if (votes != 0) return votes > 0 ? 1 : -1;
  int rtlEnds = 0, ltrEnds = 0;
  for (const CTextLine* line : lines) {
    int l = 0, r = 0;
    LineEnds(line, l, r);
    rtlEnds += l > 0 && r > 0;
    ltrEnds += l < 0 && r < 0;
  }
  if (rtlEnds != ltrEnds) return rtlEnds > ltrEnds ? 1 : -1;
  if (rtl >= 2 * ltr) return 1;
  if (ltr >= 2 * rtl) return -1;
  return 0;
}

// What the page shows of a paragraph's direction where its text leaves it open: its lines'
// alignment in their column (a paragraph set from the right, its lines ending ragged on the left).
// A table cell shows nothing: tables align their columns as they please (figures to the right,
// right-to-left words to the left).
int ShownDirection(const CUnit& u) {
  if (u.scope != 0) return 0;
  int right = 0, left = 0;
  for (const CTextLine* line : u.lines) {
    const int a = LineAlignment(line, u.column);
    right += a > 0;
    left += a < 0;
  }
  if (right > 0 && left == 0) return 1;
  if (left > 0 && right == 0) return -1;
  return 0;
}

// The paragraphs and lines of a page with right-to-left text, read in the direction each shows.
class CPageReading {
 public:
  CPageReading(CTextPage* page, bool rtlJumps) : m_page(page), m_rtlJumps(rtlJumps) {}
  void Run();

 private:
  void Node(CTextBase* node, const CLayout& column, float startEdge, size_t scope);
  void Flow(CTextLine* flow, size_t scope);
  void Table(CLogicTable* table);
  void AddUnit(CTextLine* holder, std::vector<CTextLine*> lines, const CLayout& column, float startEdge,
               size_t scope, bool ownsWords);
  int Neighbours(size_t i) const;
  // Marks blocks and flows whose letters are mostly right-to-left ones; returns the node's letters.
  void MarkContainers(CTextBase* node, size_t& rtl, size_t& ltr);

  CTextPage* m_page;
  bool m_rtlJumps;
  CLayout m_frame{};  // the page's text: the column of a flow of one block
  bool m_haveFrame = false;
  std::vector<CUnit> m_units;
  std::vector<int> m_scopeDirection{0};  // per scope: the direction its letters mostly read in
  std::unordered_set<const CTextLine*> m_seen;
  bool m_copyOwns = false;  // a copy around the node being walked owns its words (and hands them on)
};

void CPageReading::AddUnit(CTextLine* holder, std::vector<CTextLine*> lines, const CLayout& column, float startEdge,
                           size_t scope, bool ownsWords) {
  if (lines.empty()) return;
  CUnit u;
  u.ownsWords = ownsWords;
  u.holder = holder;
  u.lines = std::move(lines);
  u.column = column;
  u.startEdge = startEdge;
  u.scope = scope;
  for (const CTextLine* line : u.lines)
    for (CTextBase* n : line->m_lstWords)
      if (CTextWord* w = AsWord(n)) {
        CountStrong(w->m_strText, u.rtl, u.ltr);
        // The words of a line are read by their places: a piece the line fitting split off a word
        // (to spread its spacing) without a box of its own stands where its characters do, not at
        // the page's corner (a figure's head would stand apart from its other digits and go after them).
        if (HasCharBoxes(w) && !w->m_vecCharRects.empty() && !(w->m_layout.siz.sx > 0) && !(w->m_layout.siz.sy > 0)) {
          bool have = false;
          for (const CLayout& box : w->m_vecCharRects) Extend(w->m_layout, have, box);
        }
      }
  m_units.push_back(std::move(u));
}

void CPageReading::Node(CTextBase* node, const CLayout& column, float startEdge, size_t scope) {
  if (!node || node->m_type == emWord || node->m_type == emPage) return;
  if (node->m_type == emTable) {
    Table(static_cast<CLogicTable*>(node));
    return;
  }
  auto* c = static_cast<CTextLine*>(node);
  if (!m_seen.insert(c).second) return;
  // A copy of a container holds words it does not own unless it, or a copy around it, takes them.
  const auto* copy = dynamic_cast<const CTextLineCopy*>(c);
  const bool outerOwns = m_copyOwns;
  const bool owns = !copy || copy->m_bOwnWords || outerOwns;
  m_copyOwns = copy && owns;
  if (!c->m_lstWords.empty()) {
    AddUnit(nullptr, {c}, column, startEdge, scope, owns);
  } else if (c->m_type == emFlow) {
    Flow(c, scope);
  } else if (c->m_type == emParagraph) {
    std::vector<CTextLine*> lines;
    bool linesOwn = true;
    for (CTextBase* child : c->m_lstChildren) {
      if (!child || child->m_type == emTable) {
        Node(child, column, startEdge, scope);
        continue;
      }
      auto* line = static_cast<CTextLine*>(child);
      if (child->m_type == emWord || child->m_type == emPage || line->m_lstWords.empty() || !m_seen.insert(line).second)
        continue;
      const auto* lineCopy = dynamic_cast<const CTextLineCopy*>(line);
      linesOwn = linesOwn && (!lineCopy || lineCopy->m_bOwnWords || m_copyOwns);
      lines.push_back(line);
    }
    AddUnit(c, std::move(lines), column, startEdge, scope, linesOwn);
  } else {
    for (CTextBase* child : c->m_lstChildren) Node(child, column, startEdge, scope);
  }
  m_copyOwns = outerOwns;
}

// The lines of a node in the page's flow (not those of its tables).
void AddLineBoxes(const CTextBase* node, CLayout& box, bool& have) {
  if (!node || node->m_type == emWord || node->m_type == emPage || node->m_type == emTable) return;
  const auto* c = static_cast<const CTextLine*>(node);
  if (!c->m_lstWords.empty()) Extend(box, have, WordsBox(c));
  for (const CTextBase* child : c->m_lstChildren) AddLineBoxes(child, box, have);
}

void CPageReading::Flow(CTextLine* flow, size_t scope) {
  // The blocks of a flow stand side by side: each is a column. A flow of one block stands in the
  // page's column of text.
  size_t blocks = 0;
  for (const CTextBase* child : flow->m_lstChildren) blocks += child && child->m_type == emBlock;
  for (CTextBase* child : flow->m_lstChildren) {
    CLayout column{};
    bool have = false;
    AddLineBoxes(child, column, have);
    if (blocks < 2 && m_haveFrame) Extend(column, have, m_frame);
    const float edge = child && child->m_type == emBlock ? child->m_layout.pos.x + child->m_layout.siz.sx
                                                         : column.pos.x + column.siz.sx;
    Node(child, column, std::max(edge, column.pos.x + column.siz.sx), scope);
  }
}

void CPageReading::Table(CLogicTable* table) {
  if (!m_seen.insert(table).second) return;
  const size_t scope = m_scopeDirection.size();
  m_scopeDirection.push_back(0);
  const size_t firstUnit = m_units.size();
  const std::vector<float>& cols = table->m_vecColPos;
  const std::vector<float>& rows = table->m_vecRowPos;
  for (CLogicUnitCell* cell : table->m_vecLogicCells) {
    if (!cell || !cell->m_pContent) continue;
    // The cell's box on the page, from the table's grid.
    CLayout box{};
    bool have = false;
    const int c0 = cell->m_startUnitCell.m_iColNum, c1 = cell->m_endUnitCell.m_iColNum;
    const int r0 = cell->m_startUnitCell.m_iRowNum, r1 = cell->m_endUnitCell.m_iRowNum;
    if (c0 >= 1 && c1 >= c0 && static_cast<size_t>(c1) < cols.size() && r0 >= 1 && r1 >= r0 &&
        static_cast<size_t>(r1) < rows.size()) {
      box = CLayout{{cols[static_cast<size_t>(c0 - 1)], rows[static_cast<size_t>(r0 - 1)]},
                    {cols[static_cast<size_t>(c1)] - cols[static_cast<size_t>(c0 - 1)],
                     rows[static_cast<size_t>(r1)] - rows[static_cast<size_t>(r0 - 1)]}};
      have = box.siz.sx > 0;
    }
    if (!have) AddLineBoxes(cell->m_pContent, box, have);
    const bool outerOwns = m_copyOwns;
    m_copyOwns = false;  // the cell owns its content, whose copies own their words or not
    Node(cell->m_pContent, box, box.pos.x + box.siz.sx, scope);
    m_copyOwns = outerOwns;
  }
  size_t rtl = 0, ltr = 0;
  for (size_t i = firstUnit; i < m_units.size(); ++i)
    if (m_units[i].scope == scope) {
      rtl += m_units[i].rtl;
      ltr += m_units[i].ltr;
    }
  m_scopeDirection[scope] = rtl > ltr ? 1 : -1;
}

// The direction the nearest paragraphs on either side show (of one scope), where they agree.
int CPageReading::Neighbours(size_t i) const {
  const size_t scope = m_units[i].scope;
  int before = 0, after = 0;
  for (size_t k = i; k-- > 0 && before == 0;)
    if (m_units[k].scope == scope) before = m_units[k].evidence;
  for (size_t k = i + 1; k < m_units.size() && after == 0; ++k)
    if (m_units[k].scope == scope) after = m_units[k].evidence;
  if (before == 0) return after;
  if (after == 0 || after == before) return before;
  return 0;
}

void CPageReading::MarkContainers(CTextBase* node, size_t& rtl, size_t& ltr) {
  if (!node || node->m_type == emWord || node->m_type == emPage) return;
  auto* c = static_cast<CTextLine*>(node);
  size_t ownRtl = 0, ownLtr = 0;
  if (c->m_type == emTable) {
    auto* table = static_cast<CLogicTable*>(c);
    for (CLogicUnitCell* cell : table->m_vecLogicCells)
      if (cell) MarkContainers(cell->m_pContent, ownRtl, ownLtr);
    // The table keeps its columns in page order; writers lay a right-to-left one out from the right.
    if (ownRtl > ownLtr) table->m_bRightToLeft = true;
  } else if (!c->m_lstWords.empty()) {
    for (const CTextBase* n : c->m_lstWords)
      if (const CTextWord* w = AsWord(n)) CountStrong(w->m_strText, ownRtl, ownLtr);
  } else {
    for (CTextBase* child : c->m_lstChildren) MarkContainers(child, ownRtl, ownLtr);
    // Paragraphs take the direction they show.
    if ((c->m_type == emBlock || c->m_type == emFlow) && ownRtl > ownLtr) c->m_bRightToLeft = true;
  }
  rtl += ownRtl;
  ltr += ownLtr;
}

void CPageReading::Run() {
  for (const CTextBase* node : m_page->m_lstObjects) AddLineBoxes(node, m_frame, m_haveFrame);
  for (CTextBase* node : m_page->m_lstObjects) {
    if (node && node->m_type == emFlow) {
      Flow(static_cast<CTextLine*>(node), 0);
      continue;
    }
    CLayout column = m_frame;
    bool have = m_haveFrame;
    AddLineBoxes(node, column, have);
    Node(node, column, column.pos.x + column.siz.sx, 0);
  }
  // Text set apart from the flow (overlapping text, initial letters); turned text keeps the order
  // it is drawn in.
  for (CTextBoxItem* box : m_page->m_vecTextBoxes) {
    if (!box || box->m_iAngle % 360 != 0) continue;
    CLayout column{};
    bool have = false;
    AddLineBoxes(box->m_pText, column, have);
    Node(box->m_pText, column, column.pos.x + column.siz.sx, 0);
  }
  // Tables the layout left in their grids (written as pictures, whose text is their alt text).
  for (CGrid* grid : m_page->m_vecTableGrids)
    if (grid && grid->m_pLogicTable) Table(grid->m_pLogicTable);

  size_t rtl = 0, ltr = 0;
  for (const CUnit& u : m_units)
    if (u.scope == 0) {
      rtl += u.rtl;
      ltr += u.ltr;
    }
  m_scopeDirection[0] = rtl > ltr ? 1 : -1;

  // What each paragraph shows, and what it tells its neighbours: text without right-to-left letters
  // tells them only when it is set from the left.
  for (CUnit& u : m_units) {
    if (u.rtl > 0) {
      u.typed = TextDirection(u.lines, u.rtl, u.ltr);
      u.shown = ShownDirection(u);
      u.evidence = u.typed != 0 ? u.typed : u.shown;
    } else if (u.ltr > 0 && u.scope == 0) {
      int left = 0;
      for (const CTextLine* line : u.lines) left += LineAlignment(line, u.column) < 0;
      u.evidence = left > 0 ? -1 : 0;
    }
  }
  // A paragraph with right-to-left letters reads as its text was typed; where its letters leave that
  // open, as the page shows it, else as its neighbours do, else as most of its letters. One without
  // letters (figures) reads as its neighbours or its table; text with only left-to-right letters
  // reads left to right.
  for (size_t i = 0; i < m_units.size(); ++i) {
    CUnit& u = m_units[i];
    int dir = 0;
    if (u.rtl > 0) {
      dir = u.typed != 0 ? u.typed : u.shown != 0 ? u.shown : Neighbours(i);
      if (dir == 0) dir = u.rtl > u.ltr ? 1 : -1;
    } else if (u.ltr == 0) {
      dir = Neighbours(i);
      if (dir == 0) dir = m_scopeDirection[u.scope];
    }
    u.rightToLeft = dir > 0;
  }
  // On a page with right-to-left letters, a line of left-to-right letters may still hold a figure
  // laid out right to left.
  const bool rtlPage = std::any_of(m_units.begin(), m_units.end(), [](const CUnit& u) { return u.rtl > 0; });
  bool afterArabic = false;  // the paragraph's text so far ends in Arabic letters
  for (size_t i = 0; i < m_units.size(); ++i) {
    CUnit& u = m_units[i];
    if (u.holder) u.holder->m_bRightToLeft = u.rightToLeft;
    // A line standing alone (a target that writes lines, not paragraphs) carries on the line above it
    // where that one runs on into it.
    if (!(i > 0 && RunsOn(m_units[i - 1], u))) afterArabic = false;
    for (CTextLine* line : u.lines) {
      const bool furtherLine = line != u.lines.front();
      bool bidi = u.rightToLeft;
      for (const CTextBase* n : line->m_lstWords)
        if (const CTextWord* w = AsWord(n)) bidi = bidi || w->m_nBidiLevel > 0 || HasRightToLeftLetters(w->m_strText);
      if (bidi || (rtlPage && HoldsFigureReadRightToLeft(line)))
        ReadLine(line, u.rightToLeft, u.startEdge, m_rtlJumps, m_page->m_pfnGetWidthOfString, u.ownsWords, m_rtlJumps,
                 afterArabic, furtherLine);
      for (const CTextBase* n : line->m_lstWords)
        if (const CTextWord* w = AsWord(n))
          for (wchar_t c : w->m_strText) {
            // Letters only: not the mark that sets a footnote call apart (ShowFiguresAsPrinted).
            const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
            if (FRIBIDI_IS_STRONG(t) && c != 0x200E && c != 0x200F) afterArabic = t == FRIBIDI_TYPE_AL;
          }
    }
  }
  rtl = ltr = 0;
  for (CTextBase* node : m_page->m_lstObjects) MarkContainers(node, rtl, ltr);
  for (CTextBoxItem* box : m_page->m_vecTextBoxes)
    if (box && box->m_iAngle % 360 == 0) MarkContainers(box->m_pText, rtl, ltr);
}

bool NodeHasBidiText(const CTextBase* node) {
  if (!node || node->m_type == emPage) return false;
  if (const CTextWord* w = AsWord(node))
    return w->m_nBidiLevel > 0 || HasRightToLeftLetters(w->m_strText);
  const auto* c = static_cast<const CTextLine*>(node);
  if (std::any_of(c->m_lstWords.begin(), c->m_lstWords.end(), NodeHasBidiText)) return true;
  if (std::any_of(c->m_lstChildren.begin(), c->m_lstChildren.end(), NodeHasBidiText)) return true;
  if (c->m_type == emTable)
    for (const CLogicUnitCell* cell : static_cast<const CLogicTable*>(c)->m_vecLogicCells)
      if (cell && NodeHasBidiText(cell->m_pContent)) return true;
  return false;
}

}  // namespace

bool HasRightToLeftLetters(const std::wstring& text) {
  // No right-to-left letter stands before the Hebrew block.
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return static_cast<uint32_t>(c) >= 0x0590 && IsRtlType(fribidi_get_bidi_type(static_cast<FriBidiChar>(c)));
  });
}

bool PutTextInLogicalOrder(const std::vector<CTextWord*>& words) {
  if (std::none_of(words.begin(), words.end(), [](const CTextWord* w) { return HasRightToLeftLetters(w->m_strText); }))
    return false;
  size_t rtl = 0, ltr = 0;
  for (const CTextWord* w : words) CountStrong(w->m_strText, rtl, ltr);
  const bool rtlLine = rtl > ltr;
  // Brackets are left as drawn: the reading order after layout mirrors them where the text they
  // stand in is read right to left.
  return ReadPieceText(PageOrder(words), rtlLine, false) && rtlLine;
}

void PutLineTextInLogicalOrder(CTextLine* line) {
  if (!line) return;
  PutTextInLogicalOrder(WordsOf(line));
  SortBidiLine(line);
}

void SortBidiLine(CTextLine* line) {
  // The layout passes take the words of a line in page order.
  if (line && std::any_of(line->m_lstWords.begin(), line->m_lstWords.end(), [](CTextBase* n) {
        const CTextWord* w = AsWord(n);
        return w && w->m_nBidiLevel > 0;
      })) {
    line->m_lstWords.sort(LeftOf);
    size_t rtl = 0, ltr = 0;
    for (const CTextWord* w : WordsOf(line)) CountStrong(w->m_strText, rtl, ltr);
    line->m_bRightToLeft = rtl > ltr;
  }
}

void PutWordsInReadingOrder(CTextPage* page, bool rightToLeftJumps) {
  if (!page) return;
  const auto bidi = [](const CTextBase* node) { return NodeHasBidiText(node); };
  bool any = std::any_of(page->m_lstObjects.begin(), page->m_lstObjects.end(), bidi);
  for (const CTextBoxItem* box : page->m_vecTextBoxes) any = any || (box && bidi(box->m_pText));
  for (const CGrid* grid : page->m_vecTableGrids) any = any || (grid && bidi(grid->m_pLogicTable));
  if (!any) return;
  CPageReading(page, rightToLeftJumps).Run();
}
