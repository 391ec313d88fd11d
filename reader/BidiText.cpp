// Logical order of right-to-left text, with GNU FriBidi's implementation of the Unicode
// bidirectional algorithm.
#include "reader/BidiText.h"

#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "reader/capture/TextDevice.h"

using namespace nsPDFData;

namespace {

CTextWord* AsWord(CTextBase* node) { return node && node->m_type == emWord ? static_cast<CTextWord*>(node) : nullptr; }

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
};

bool LeftOf(const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.x < b->m_layout.pos.x; }

// The words of a line in page order, left to right (a producer may draw right-to-left text from
// the right, one glyph or one word at a time).
std::vector<CTextWord*> PageOrder(std::vector<CTextWord*> words) {
  std::stable_sort(words.begin(), words.end(), LeftOf);
  return words;
}

// The clusters of a line's words in page order (words left to right, and the glyphs of each word
// left to right), with a space between two words that do not touch.
std::vector<CCluster> VisualClusters(const std::vector<CTextWord*>& words) {
  std::vector<CCluster> clusters;
  const CTextWord* prev = nullptr;
  for (CTextWord* w : words) {
    if (prev) {
      const float gap = w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx);
      const float size = std::min(prev->m_fFontSize, w->m_fFontSize);
      if (!(gap < 0.1f * size)) clusters.push_back(CCluster{});
    }
    const std::wstring& text = w->m_strText;
    const std::vector<CLayout>& boxes = w->m_vecCharRects;
    const size_t start = clusters.size();
    for (size_t j = 0; j < text.size(); ++j) {
      const bool sameGlyph = j > 0 && j < boxes.size() && SameBox(boxes[j - 1], boxes[j]);
      const bool mark = j > 0 && fribidi_get_bidi_type(static_cast<FriBidiChar>(text[j])) == FRIBIDI_TYPE_NSM;
      if ((sameGlyph || mark) && clusters.size() > start) {
        ++clusters.back().count;
        continue;
      }
      clusters.push_back(CCluster{w, j, 1, 0, 0});
    }
    if (boxes.size() >= text.size())
      std::stable_sort(clusters.begin() + static_cast<std::ptrdiff_t>(start), clusters.end(),
                       [&boxes](const CCluster& a, const CCluster& b) {
                         return boxes[a.first].pos.x < boxes[b.first].pos.x;
                       });
    prev = w;
  }
  return clusters;
}

FriBidiChar ClusterChar(const CCluster& c, size_t k) {
  const size_t at = c.first + (c.reversed ? c.count - 1 - k : k);
  return c.word && k < c.count && at < c.word->m_strText.size() ? static_cast<FriBidiChar>(c.word->m_strText[at]) : 0x20;
}

// Gives every cluster its level and its place in logical order. The page shows the clusters in
// visual order; for a right-to-left line the levels are resolved over the clusters taken right to
// left (which is logical order but for the left-to-right runs inside), so that Arabic context and
// numbers resolve as they did when the text was laid out. False when FriBidi fails.
bool ResolveOrder(std::vector<CCluster>& clusters, bool rtl) {
  const size_t m = clusters.size();
  std::vector<size_t> work(m);  // cluster index at each place of the string the levels are resolved on
  for (size_t i = 0; i < m; ++i) work[i] = rtl ? m - 1 - i : i;
  std::vector<FriBidiChar> str;
  std::vector<size_t> firstChar(m);
  for (size_t i = 0; i < m; ++i) {
    const CCluster& c = clusters[work[i]];
    firstChar[i] = str.size();
    for (size_t k = 0; k < std::max<size_t>(c.count, 1); ++k) str.push_back(ClusterChar(c, k));
  }
  const auto n = static_cast<FriBidiStrIndex>(str.size());
  std::vector<FriBidiCharType> types(str.size());
  std::vector<FriBidiBracketType> brackets(str.size());
  std::vector<FriBidiLevel> levels(str.size());
  fribidi_get_bidi_types(str.data(), n, types.data());
  fribidi_get_bracket_types(str.data(), n, types.data(), brackets.data());
  FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) return false;

  // Reorder the clusters (not their characters) by their levels.
  std::vector<FriBidiCharType> clusterTypes(m);
  std::vector<FriBidiLevel> clusterLevels(m);
  std::vector<FriBidiStrIndex> map(m);
  for (size_t i = 0; i < m; ++i) {
    // A cluster goes with the lowest level of its characters (a word holding a number inside
    // right-to-left text moves with the text).
    const size_t end = i + 1 < m ? firstChar[i + 1] : str.size();
    size_t low = firstChar[i];
    for (size_t j = firstChar[i]; j < end; ++j)
      if (levels[j] < levels[low]) low = j;
    clusterTypes[i] = types[low];
    clusterLevels[i] = levels[low];
    clusters[work[i]].level = levels[low];
    map[i] = static_cast<FriBidiStrIndex>(i);
  }
  if (!fribidi_reorder_line(0, clusterTypes.data(), static_cast<FriBidiStrIndex>(m), 0, base, clusterLevels.data(),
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

// Whether the characters of right-to-left runs are to be mirrored. A page shows a bracket of a
// right-to-left run as its mirror image; some producers map that glyph to the character it shows
// (which then needs mirroring back), others to the character it stands for. The reading whose
// brackets pair up is taken; mirroring when both do equally well.
bool MirrorRtlRuns(const std::vector<CCluster>& clusters) {
  std::vector<size_t> logical(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) logical[clusters[i].rank] = i;
  return UnpairedBrackets(clusters, logical, true) <= UnpairedBrackets(clusters, logical, false);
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
      FriBidiChar ch = static_cast<FriBidiChar>(w->m_strText[c->first + k]);
      if (mirror && FRIBIDI_LEVEL_IS_RTL(c->level)) ch = Mirrored(ch);
      text.push_back(static_cast<wchar_t>(ch));
      if (haveBoxes) boxes.push_back(w->m_vecCharRects[c->first + k]);
    }
    if (level < 0 || c->level < level) level = c->level;
  }
  w->m_strText = text;
  if (haveBoxes) {
    boxes.insert(boxes.end(), w->m_vecCharRects.begin() + static_cast<std::ptrdiff_t>(text.size()),
                 w->m_vecCharRects.end());
    w->m_vecCharRects = boxes;
  }
  w->m_nBidiLevel = std::max(level, 0);
  w->m_fTextWidth = w->m_fTextHeight = 0;  // measured again from the text as written
}

std::vector<CTextWord*> WordsOf(const CTextLine* line) {
  std::vector<CTextWord*> words;
  for (CTextBase* n : line->m_lstWords)
    if (CTextWord* w = AsWord(n)) words.push_back(w);
  return words;
}

// Puts the words of one line in reading order; returns the line's strong letter counts.
void OrderLineWords(CTextLine* line, size_t& rtl, size_t& ltr) {
  size_t lineRtl = 0, lineLtr = 0;
  bool bidi = false;
  for (CTextBase* n : line->m_lstWords) {
    if (const CTextWord* w = AsWord(n)) {
      CountStrong(w->m_strText, lineRtl, lineLtr);
      bidi = bidi || w->m_nBidiLevel > 0;
    }
  }
  if (bidi && lineRtl == 0 && lineLtr == 0) {
    // No letters (figures, brackets): the line reads in the direction of the text it was part of
    // on the page (all its words inside right-to-left text), and counts as one letter of it.
    bool inside = true;
    for (CTextBase* n : line->m_lstWords)
      if (const CTextWord* w = AsWord(n)) inside = inside && w->m_nBidiLevel > 0;
    if (inside) lineRtl = 1;
  }
  rtl += lineRtl;
  ltr += lineLtr;
  if (!bidi || line->m_lstWords.size() != WordsOf(line).size()) return;
  const bool rtlLine = lineRtl > lineLtr;
  line->m_bRightToLeft = rtlLine;

  // The words in page order are the clusters of the line (each word's text taken whole, a blank
  // where the page shows a gap between two words); the algorithm gives their order, as for the
  // characters at import, so that a blank between two numbers of a right-to-left line keeps them
  // apart, and pieces of one word (drawn apart, or split to spread letter spacing) stay together.
  std::vector<CTextWord*> visual = WordsOf(line);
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
      if (!(gap < nsPDFCapture::kWordSpaceEm * size) || (prev->m_nSpaceCount != 0 && !(gap < 0.1f * size))) {
        clusters.push_back(CCluster{});
        clusters.back().place = i - 1;
      }
    }
    // The word as the resolving string takes it: page order for a left-to-right line, right to
    // left for a right-to-left one; its text is in logical order, which is page order for a
    // left-to-right run (an even level) and right to left for a right-to-left one.
    const bool oddLevel = (w->m_nBidiLevel & 1) != 0;
    clusters.push_back(CCluster{w, 0, w->m_strText.size(), 0, 0, rtlLine ? !oddLevel : oddLevel, i});
  }
  if (!ResolveOrder(clusters, rtlLine)) return;
  std::vector<size_t> byRank(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) byRank[clusters[i].rank] = i;

  // The spaces after a word on the page stand between it and its right neighbour. In reading order
  // a word takes the spaces of the blank the algorithm reads right after it, or of the boundary it
  // shares with the next word when they touch on the page. A jump to a position on the page stays
  // only between words that keep their order in a left-to-right line.
  std::vector<int> spaces(n);
  for (size_t i = 0; i < n; ++i) spaces[i] = visual[i]->m_nSpaceCount;
  line->m_lstWords.clear();
  for (size_t r = 0; r < byRank.size(); ++r) {
    const CCluster& c = clusters[byRank[r]];
    if (!c.word) continue;
    line->m_lstWords.push_back(c.word);
    const size_t a = c.place;
    size_t next = r + 1;
    while (next < byRank.size() && !clusters[byRank[next]].word) ++next;
    int count = spaces[n - 1];
    if (next < byRank.size()) {
      const size_t b = clusters[byRank[next]].place;
      if (next > r + 1)
        count = spaces[clusters[byRank[r + 1]].place];
      else
        count = b == a + 1 || a == b + 1 ? spaces[std::min(a, b)] : 0;
      if (count < 0 && !(b == a + 1 && !rtlLine)) count = 1;
    } else if (count < 0) {
      count = 1;
    }
    c.word->m_nSpaceCount = count;
  }
}

// Containers already put in reading order: reordering a line twice would turn it back.
using CVisited = std::unordered_set<const CTextLine*>;

void OrderNode(CTextBase* node, size_t& rtl, size_t& ltr, CVisited& seen);

void OrderContainer(CTextLine* c, size_t& rtl, size_t& ltr, CVisited& seen) {
  if (!seen.insert(c).second) return;
  size_t ownRtl = 0, ownLtr = 0;
  if (c->m_type == emTable) {
    auto* table = static_cast<CLogicTable*>(c);
    for (CLogicUnitCell* cell : table->m_vecLogicCells)
      if (cell && cell->m_pContent) OrderNode(cell->m_pContent, ownRtl, ownLtr, seen);
    // The table keeps its columns in page order; writers lay a right-to-left one out from the right.
    if (ownRtl > ownLtr) table->m_bRightToLeft = true;
  } else {
    if (!c->m_lstWords.empty()) OrderLineWords(c, ownRtl, ownLtr);
    for (CTextBase* child : c->m_lstChildren) OrderNode(child, ownRtl, ownLtr, seen);
    if (c->m_lstWords.empty() && ownRtl > ownLtr) c->m_bRightToLeft = true;
  }
  rtl += ownRtl;
  ltr += ownLtr;
}

void OrderNode(CTextBase* node, size_t& rtl, size_t& ltr, CVisited& seen) {
  if (!node || node->m_type == emWord || node->m_type == emPage) return;
  OrderContainer(static_cast<CTextLine*>(node), rtl, ltr, seen);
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
  std::vector<CCluster> clusters = VisualClusters(PageOrder(words));
  if (clusters.empty() || !ResolveOrder(clusters, rtlLine)) return false;
  const bool mirror = MirrorRtlRuns(clusters);
  std::vector<const CCluster*> own;
  for (size_t i = 0; i < clusters.size();) {
    CTextWord* w = clusters[i].word;
    own.clear();
    for (; i < clusters.size() && clusters[i].word == w; ++i) own.push_back(&clusters[i]);
    if (w) RewriteWord(w, own, mirror);
  }
  return rtlLine;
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

void PutWordsInReadingOrder(CTextPage* page) {
  if (!page) return;
  size_t rtl = 0, ltr = 0;
  CVisited seen;
  for (CTextBase* node : page->m_lstObjects) OrderNode(node, rtl, ltr, seen);
  for (CTextBoxItem* box : page->m_vecTextBoxes)
    if (box) OrderNode(box->m_pText, rtl, ltr, seen);
  // Tables the layout left in their grids (written as pictures, whose text is their alt text).
  for (CGrid* grid : page->m_vecTableGrids)
    if (grid) OrderNode(grid->m_pLogicTable, rtl, ltr, seen);
}
