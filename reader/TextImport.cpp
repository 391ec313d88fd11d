// Text import: the spans of the text pass become words, lines, blocks and flows of the page model,
// vertical text becomes text boxes, and every word gets its size, colour, style and font names.
#include "reader/TextImport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <fribidi.h>

#include "Common/TextHelper.h"
#include "layout/RectHelper.h"
#include "fonts/FontMatcher.h"
#include "reader/BidiText.h"
#include "reader/MuInterface.h"
#include "reader/capture/TextDevice.h"

using namespace nsPDFData;

namespace {

constexpr float kTwoPi = 6.2831855f;

CTextWord* AsWord(CTextBase* node) { return node && node->m_type == emWord ? static_cast<CTextWord*>(node) : nullptr; }
const CTextWord* AsWord(const CTextBase* node) {
  return node && node->m_type == emWord ? static_cast<const CTextWord*>(node) : nullptr;
}
CTextLine* AsContainer(CTextBase* node, int type) {
  return node && node->m_type == type ? static_cast<CTextLine*>(node) : nullptr;
}

// Width of one space in the word's font; false when there is no measurer or it fails.
bool SpaceWidth(const CTextWord* word, GetWidthFunc measure, float& width) {
  if (!measure) return false;
  float height = 0;
  width = 0;
  return measure(L" ", word->m_fontNames.m_strName, word->m_bBold, word->m_bItalic, width, height, word->m_fFontSize);
}

// The union of the word's character boxes (its box stays when it has none).
void UniteCharBoxes(CTextWord* word) {
  if (word->m_vecCharRects.empty()) return;
  CLayout box = word->m_vecCharRects.front();
  for (size_t i = 1; i < word->m_vecCharRects.size(); ++i) box = UnionRect(box, word->m_vecCharRects[i]);
  word->m_layout = box;
}

// Two boxes of the same character overlap when their intersection exceeds 0.7 of the narrower
// box's width and of the lower box's height, or when they are of one size and one lies less than a
// tenth of the type's height from the other (a copy overprinted a hair apart to look bold: the
// overlap of a narrow glyph's copies can stay below 0.7), and less than half its own extent along
// either side (two like letters side by side, narrow and tall, as Amiri draws the meems of "ممرات",
// are two letters). The type's height is the box's extent across the line, the larger of the two
// extents of the smaller box for turned text as well.
bool SameCharPlace(const CLayout& a, const CLayout& b) {
  const CLayout i = IntersectRect(a, b);
  if (i.siz.sx > 0.7f * std::min(a.siz.sx, b.siz.sx) && i.siz.sy > 0.7f * std::min(a.siz.sy, b.siz.sy)) return true;
  const float near = 0.1f * std::max(std::min(a.siz.sx, b.siz.sx), std::min(a.siz.sy, b.siz.sy));
  return near > 0 && std::fabs(a.siz.sx - b.siz.sx) < near && std::fabs(a.siz.sy - b.siz.sy) < near &&
         std::fabs(a.pos.x - b.pos.x) < std::min(near, 0.5f * std::min(a.siz.sx, b.siz.sx)) &&
         std::fabs(a.pos.y - b.pos.y) < std::min(near, 0.5f * std::min(a.siz.sy, b.siz.sy));
}

// Removes from word the characters that the words of line already show at the same place.
// Returns whether something was removed.
bool RemoveCharsShownByLine(const CTextLine* line, CTextWord* word) {
  bool removed = false;
  for (const CTextBase* node : line->m_lstWords) {
    const CTextWord* shown = AsWord(node);
    if (!shown || shown == word) continue;
    bool removedHere = false;
    const size_t n = std::min(shown->m_strText.size(), shown->m_vecCharRects.size());
    for (size_t i = 0; i < n; ++i) {
      size_t j = 0;
      while (j < word->m_strText.size() && j < word->m_vecCharRects.size()) {
        if (shown->m_strText[i] == word->m_strText[j] && SameCharPlace(shown->m_vecCharRects[i], word->m_vecCharRects[j])) {
          word->m_strText.erase(j, 1);
          word->m_vecCharRects.erase(word->m_vecCharRects.begin() + static_cast<std::ptrdiff_t>(j));
          removedHere = removed = true;
          if (word->m_strText.empty()) return true;
        } else {
          ++j;
        }
      }
    }
    if (removedHere) UniteCharBoxes(word);
  }
  return removed;
}

// The text boxes of the page, from the last one back, that a turned word is compared with: an
// overprinted copy is drawn right after its glyph.
constexpr size_t kTwinBoxReach = 16;

// Removes from a turned word the characters that the words of the page's last text boxes already
// show at the same place (a glyph overprinted a hair apart to look bold). Returns whether something
// was removed.
bool RemoveCharsShownByBoxes(const std::vector<CTextBoxItem*>& boxes, CTextWord* word) {
  bool removed = false;
  const size_t first = boxes.size() > kTwinBoxReach ? boxes.size() - kTwinBoxReach : 0;
  for (size_t i = boxes.size(); i-- > first;) {
    const CTextLine* line = boxes[i] ? AsContainer(boxes[i]->m_pText, emLine) : nullptr;
    if (line && RemoveCharsShownByLine(line, word)) removed = true;
    if (word->m_strText.empty()) return true;
  }
  return removed;
}

// The merge candidate: the last line that became a flow of its own at the end of a text-page
// line, with its block and flow and the flow's place among the page's objects.
struct CMergeCandidate {
  CTextLine* line = nullptr;
  CTextLine* block = nullptr;
  CTextLine* flow = nullptr;
  CTopOrder::ListIt place;
  CTopOrder::Index::iterator slot;
};

// Puts the line (its box already computed) into a new block inside a new flow and files the flow
// among the page's objects by top. The page owns the line afterwards.
CMergeCandidate MakeFlow(CTopOrder& order, std::unique_ptr<CTextLine> line) {
  auto flow = std::make_unique<CTextLine>(emFlow);
  auto block = std::make_unique<CTextLine>(emBlock);
  CMergeCandidate made{line.get(), block.get(), flow.get(), {}, {}};
  block->m_layout = line->m_layout;
  flow->m_layout = line->m_layout;
  block->m_lstChildren.push_back(line.release());
  flow->m_lstChildren.push_back(block.release());
  made.place = order.Insert(flow.release(), made.slot);
  return made;
}

// Rotations within 9 degrees of 90 or 270 count as vertical text.
bool IsVerticalAngle(int degrees) { return (degrees >= 81 && degrees <= 99) || (degrees >= 261 && degrees <= 279); }

// The angle of a new text box. A span of one character cannot show its direction by the order of
// its characters, so its matrix decides: text turned counter-clockwise (angle near 270 from
// GetTextAngle) reads upward (90), text turned clockwise (near 90) reads downward (270).
int BoxAngle(int degrees) {
  if (degrees == 90 || degrees == 270) return degrees;
  return degrees >= 261 && degrees <= 279 ? 90 : 270;
}

CLayout BoxOf(const nsPDFCapture::CRectF& r) {
  CLayout l;
  l.pos.x = r.x0;
  l.pos.y = r.y0;
  l.siz.sx = r.x1 - r.x0;
  l.siz.sy = r.y1 - r.y0;
  return l;
}

// The kept characters of the span as text: a code without a UTF-8 form becomes U+FFFD (only that
// character, the rest of the word stays); soft hyphens become '-' and U+2F00 becomes U+4E00.
std::wstring WordText(const std::wstring& codes) {
  std::wstring text;
  if (!Utf8ToWString(WStringToUtf8Lossy(codes), text)) text.assign(codes.size(), L'\xFFFD');
  for (wchar_t& c : text) {
    if (c == 0x00AD) c = L'-';
    else if (c == 0x2F00) c = 0x4E00;
  }
  return text;
}

}  // namespace

CTopOrder::CTopOrder(std::list<CTextBase*>& objects) : m_objects(objects) {
  for (auto it = objects.begin(); it != objects.end() && m_indexed; ++it) Index1(it, m_index.end());
}

CTopOrder::ListIt CTopOrder::Insert(CTextBase* flow, Index::iterator& slot) {
  if (m_indexed && Usable(flow)) {
    const auto next = m_index.upper_bound(flow->m_layout.pos.y);
    const ListIt it = m_objects.insert(next == m_index.end() ? m_objects.end() : next->second.it, flow);
    slot = Index1(it, next);
    return it;
  }
  Drop();
  auto it = m_objects.end();
  while (it != m_objects.begin()) {
    auto prev = std::prev(it);
    if (!CompareByTop(flow, *prev)) break;
    it = prev;
  }
  return m_objects.insert(it, flow);
}

void CTopOrder::Refile(ListIt it, Index::iterator& slot) {
  if (!m_indexed || !Usable(*it)) {
    Drop();
    m_objects.sort(CompareByTop);
    return;
  }
  const float top = (*it)->m_layout.pos.y;
  std::multiset<float>& oldTops = m_tops[slot->second.heightClass];
  oldTops.erase(oldTops.find(slot->first));
  const bool earlier = it != m_objects.begin() && top < (*std::prev(it))->m_layout.pos.y;
  const bool later = std::next(it) != m_objects.end() && (*std::next(it))->m_layout.pos.y < top;
  const auto after = std::next(slot);
  auto node = m_index.extract(slot);
  node.key() = top;
  node.mapped().heightClass = HeightClass((*it)->m_layout.siz.sy);
  m_tops[node.mapped().heightClass].insert(top);
  if (!earlier && !later) {
    slot = m_index.insert(after, std::move(node));
    return;
  }
  // Every object of its new top was before it when it moves earlier, so it comes last among them;
  // when it moves later they were all after it, so it comes first.
  const auto to = earlier ? m_index.upper_bound(top) : m_index.lower_bound(top);
  m_objects.splice(to == m_index.end() ? m_objects.end() : to->second.it, m_objects, it);
  slot = m_index.insert(to, std::move(node));
}

CTopOrder::ListIt CTopOrder::FirstReaching(float top) const {
  if (!m_indexed || std::isnan(top)) return m_objects.begin();
  // Of each class, the least top that may reach `top`; a wide margin keeps the bound safe under the
  // rounding of a top plus its height.
  float least = std::numeric_limits<float>::infinity();
  double reach = 1;
  for (int c = 0; c < kHeightClasses; ++c, reach *= 2) {
    const std::multiset<float>& tops = m_tops[c];
    if (tops.empty()) continue;
    const double bound = c == kHeightClasses - 1 ? -std::numeric_limits<double>::infinity()
                                                 : static_cast<double>(top) - 2.0 * reach - 1.0 -
                                                       std::fabs(static_cast<double>(top)) * 1e-3;
    const auto first = bound > -std::numeric_limits<float>::max() ? tops.lower_bound(static_cast<float>(bound))
                                                                   : tops.begin();
    if (first != tops.end()) least = std::min(least, *first);
  }
  const auto first = m_index.lower_bound(least);
  return first == m_index.end() ? m_objects.end() : first->second.it;
}

int CTopOrder::HeightClass(float height) {
  int c = 0;
  for (double reach = 1; c < kHeightClasses - 1 && height > reach; reach *= 2) ++c;
  return c;
}

bool CTopOrder::Usable(const CTextBase* object) {
  return !std::isnan(object->m_layout.pos.y) && !std::isnan(object->m_layout.siz.sy);
}

CTopOrder::Index::iterator CTopOrder::Index1(ListIt it, Index::iterator next) {
  if (!Usable(*it)) {
    Drop();
    return m_index.end();
  }
  const float top = (*it)->m_layout.pos.y;
  const int c = HeightClass((*it)->m_layout.siz.sy);
  m_tops[c].insert(top);
  return m_index.emplace_hint(next, top, Entry{it, c});
}

void CTopOrder::Drop() {
  m_indexed = false;
  m_index.clear();
  for (auto& tops : m_tops) tops.clear();
}

bool IsSpanInImageArea(const std::vector<CGrid*>& imageAreas, const CLayout& spanBox) {
  return std::any_of(imageAreas.begin(), imageAreas.end(),
                     [&spanBox](const CGrid* area) { return area && nsPDFCapture::LiesWithin(area->m_layout, spanBox); });
}

bool IsSpanCovered(const CTextPage* page, const std::vector<CPathObject*>& fillRects, const CLayout& spanBox,
                   int spanOrdinal) {
  for (const CImageObject* image : page->m_lstImages)
    if (image->m_nNodeOrdinal > spanOrdinal && image->m_nKind == 0 && nsPDFCapture::LiesWithin(image->m_layout, spanBox))
      return true;
  for (const CPathObject* rect : fillRects)
    if (rect->m_nNodeOrdinal > spanOrdinal && !rect->m_bBoxOnly && nsPDFCapture::LiesWithin(rect->m_layout, spanBox))
      return true;
  return false;
}

int GetTextAngle(float a, float b, float c, float d) {
  const float n1 = std::sqrt(a * a + c * c);
  const float n2 = std::sqrt(b * b + d * d);
  if (!(n1 > 0) || !(n2 > 0)) return 0;
  const float cosine = std::clamp(a / n1, -1.0f, 1.0f);
  const float theta0 = std::acos(cosine);
  const float s = b / n2;
  const float theta = s >= 0 ? theta0 : kTwoPi - theta0;
  int degrees = TruncateToInt(360.0f - theta / kTwoPi * 360.0f);
  if (degrees > 359) degrees -= 360;
  return degrees;
}

float RoundFontSizeToHalf(float size) {
  const double value = size;
  const double whole = std::trunc(value);
  const double fraction = value - whole;
  if (fraction < 0.3) return static_cast<float>(whole);
  if (fraction < 0.8) return static_cast<float>(whole + 0.5);
  return static_cast<float>(whole + 1);
}

bool IsSameLineWord(const CTextWord* prev, const CTextWord* word, GetWidthFunc measure, bool rightToLeft) {
  const CLayout& p = prev->m_layout;
  const CLayout& w = word->m_layout;
  float gap = w.pos.x - (p.pos.x + p.siz.sx);
  if (rightToLeft && w.pos.x + w.siz.sx <= p.pos.x) gap = p.pos.x - (w.pos.x + w.siz.sx);
  if (gap > prev->m_fFontSize) return false;
  if (w.siz.sy > 1.8f * p.siz.sy || p.siz.sy > 1.8f * w.siz.sy) return false;
  float space = 0;
  if (!SpaceWidth(prev, measure, space)) return false;
  return gap < 2 * space;
}

bool IsLineContinuation(const CTextLine* prevLine, const CTextLine* line, GetWidthFunc measure) {
  if (prevLine->m_lstWords.empty() || line->m_lstWords.empty()) return false;
  const CTextWord* prev = AsWord(prevLine->m_lstWords.back());
  const CTextWord* word = AsWord(line->m_lstWords.front());
  if (!prev || !word) return false;
  const CLayout& p = prev->m_layout;
  const CLayout& w = word->m_layout;
  const float gap = w.pos.x - (p.pos.x + p.siz.sx);
  if (gap < 0 || gap > prev->m_fFontSize) return false;
  if (w.siz.sy > 1.3f * p.siz.sy || p.siz.sy > 1.3f * w.siz.sy) return false;
  const CLayout overlap = IntersectRect(prevLine->m_layout, line->m_layout);
  if (0.8f * std::min(prevLine->m_layout.siz.sy, line->m_layout.siz.sy) > overlap.siz.sy) return false;
  float space = 0;
  if (!SpaceWidth(prev, measure, space)) return false;
  return gap < 1.5f * space;
}

namespace {

// RemoveRepeatedChars over the page's objects from `first` on; every object before it ends above
// the word.
bool RemoveRepeatedCharsFrom(CTextPage* page, std::list<CTextBase*>::iterator first, CTextLine* line,
                             CTextWord* word) {
  bool removed = false;
  for (auto node = first; node != page->m_lstObjects.end(); ++node) {
    CTextLine* flow = AsContainer(*node, emFlow);
    if (!flow) continue;
    const CLayout& f = flow->m_layout;
    const CLayout& w = word->m_layout;
    if (w.pos.y > f.pos.y + f.siz.sy) continue;
    if (f.pos.y > w.pos.y + w.siz.sy) break;
    const CLayout overlap = IntersectRect(f, w);
    if (overlap.siz.sx < 1 || overlap.siz.sy < 1) continue;
    for (CTextBase* blockNode : flow->m_lstChildren) {
      const CTextLine* block = AsContainer(blockNode, emBlock);
      if (!block) continue;
      for (CTextBase* lineNode : block->m_lstChildren) {
        const CTextLine* shown = AsContainer(lineNode, emLine);
        if (!shown) continue;
        if (RemoveCharsShownByLine(shown, word)) removed = true;
        if (word->m_strText.empty()) return true;
      }
    }
  }
  if (line && RemoveCharsShownByLine(line, word)) removed = true;
  return removed;
}

// Whether two words are set in one style: font, size, weight, slant and colour.
bool SameStyle(const CTextWord* word, const CTextWord* piece) {
  if (piece->m_fFontSize != word->m_fFontSize || piece->m_bBold != word->m_bBold ||
      piece->m_bItalic != word->m_bItalic || piece->m_dRed != word->m_dRed || piece->m_dGreen != word->m_dGreen ||
      piece->m_dBlue != word->m_dBlue || piece->m_dAlpha != word->m_dAlpha)
    return false;
  const CFontNames& a = word->m_fontNames;
  const CFontNames& b = piece->m_fontNames;
  return a.m_strName == b.m_strName && a.m_strFamily == b.m_strFamily && a.m_strPSName == b.m_strPSName &&
         a.m_strPdfName == b.m_strPdfName;
}

// Whether the text holds an Arabic letter.
bool HasArabicLetters(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) {
    return (c >= 0x0620 && c <= 0x064A) || (c >= 0x066E && c <= 0x06D3) || c == 0x06D5 || (c >= 0x06EE && c <= 0x06FF) ||
           (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08C9) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFC);
  });
}

// Whether `piece` continues `word` on the page: same style, same baseline and height, and touching
// it on either side (the gap below a word space of one drawn string, an overlap as small). Pieces of
// a line whose blanks the text pass told from its gaps (`byGaps`: Nastaliq, which steps the letters
// of a word down from the first to the last, and sets a group of joined letters after one that joins
// none high again, with a gap the font chooses), both with Arabic letters, may stand above or below
// one another and apart by a gap short of a jump (a figure is drawn apart from the words beside it,
// with no gap the text pass could tell a blank by).
bool ContinuesWord(const CTextWord* word, const CTextWord* piece, bool byGaps) {
  if (!SameStyle(word, piece)) return false;
  byGaps = byGaps && HasArabicLetters(word->m_strText) && HasArabicLetters(piece->m_strText);
  const float reach = (byGaps ? nsPDFCapture::kSpaceMaxDistEm : nsPDFCapture::kWordPieceGapEm) * word->m_fFontSize;
  const float step = byGaps ? nsPDFCapture::kCascadeEm * word->m_fFontSize : reach;
  const CLayout& w = word->m_layout;
  const CLayout& p = piece->m_layout;
  if (!(std::fabs(p.pos.y - w.pos.y) < step) || !(std::fabs(p.siz.sy - w.siz.sy) < step)) return false;
  const float after = p.pos.x - (w.pos.x + w.siz.sx);   // the piece right of the word
  const float before = w.pos.x - (p.pos.x + p.siz.sx);  // the piece left of it
  return std::fabs(after) < reach || std::fabs(before) < reach;
}

// Whether `word` goes on with the line that ends in `prev`, both of one text-page line whose blanks
// the text pass told from its gaps (Nastaliq, where a gap inside a word may be wider than a blank):
// they stand apart by less than a jump.
bool IsNearOnTextLine(const CTextWord* prev, const CTextWord* word) {
  const CLayout& p = prev->m_layout;
  const CLayout& w = word->m_layout;
  const float gap = std::max(w.pos.x - (p.pos.x + p.siz.sx), p.pos.x - (w.pos.x + w.siz.sx));
  return gap < nsPDFCapture::kSpaceMaxDistEm * prev->m_fFontSize;
}

// Appends the piece's characters to the word on the side where the piece stands, so that the
// word's characters stay in page order, left to right, as a string drawn whole gives them.
void JoinPiece(CTextWord* word, const CTextWord* piece) {
  const CLayout& w = word->m_layout;
  const CLayout& p = piece->m_layout;
  const bool left = p.pos.x + p.siz.sx / 2 < w.pos.x + w.siz.sx / 2;
  const bool boxes = word->m_vecCharRects.size() == word->m_strText.size() &&
                     piece->m_vecCharRects.size() == piece->m_strText.size();
  std::vector<CLayout>& rects = word->m_vecCharRects;
  if (left) {
    word->m_strText.insert(0, piece->m_strText);
    rects.insert(rects.begin(), piece->m_vecCharRects.begin(), piece->m_vecCharRects.end());
  } else {
    word->m_strText += piece->m_strText;
    rects.insert(rects.end(), piece->m_vecCharRects.begin(), piece->m_vecCharRects.end());
  }
  if (!boxes) word->m_vecCharRects.clear();
  word->m_layout = UnionRect(w, p);
  word->m_fTextWidth = word->m_fTextHeight = 0;
}

}  // namespace

namespace {

// Letter spacing a line may have and still be told from its word gaps, in em: from a tenth of an em
// (below that, a gap between letters is no blank anyway) to just under the width of a space (wider
// spacing looks like single letters set apart by spaces). Its gaps between letters keep within
// kTrackSpreadEm of one another, and its word gaps stand kTrackStepEm above them at least.
constexpr float kLeastTrackEm = 0.1f;
constexpr float kMostTrackEm = 0.22f;
constexpr float kTrackSpreadEm = 0.06f;
constexpr float kTrackStepEm = 0.15f;

}  // namespace

float LetterSpacing(const std::vector<CTextWord*>& words) {
  // Every character cell of the line in page order, with the size of its word.
  struct CCell {
    float left, right, size;
  };
  std::vector<CCell> cells;
  size_t letters = 0;  // and figures
  for (const CTextWord* w : words) {
    if (w->m_vecCharRects.size() != w->m_strText.size() || !(w->m_fFontSize > 0)) return 0;
    for (const CLayout& r : w->m_vecCharRects) cells.push_back(CCell{r.pos.x, r.pos.x + r.siz.sx, w->m_fFontSize});
    for (wchar_t c : w->m_strText) {
      const FriBidiCharType t = fribidi_get_bidi_type(static_cast<FriBidiChar>(c));
      if (FRIBIDI_IS_STRONG(t) || t == FRIBIDI_TYPE_EN || t == FRIBIDI_TYPE_AN) ++letters;
    }
  }
  // A line of words, not one of dots or signs set apart (a formula's "x1, . . . , xn").
  if (words.size() < 2 || cells.size() < 4 || letters < 4 || 3 * letters < 2 * cells.size()) return 0;
  std::sort(cells.begin(), cells.end(), [](const CCell& a, const CCell& b) { return a.left < b.left; });
  // The gap before each cell from the right end of the cells left of it; a cell drawn over the one
  // before it (a letter of a ligature drawn in its place) leaves no gap.
  std::vector<float> gaps;
  float right = cells.front().right, size = cells.front().size;
  for (size_t i = 1; i < cells.size(); ++i) {
    const float em = std::min(cells[i].size, size);
    if (cells[i].left - right > -kLeastTrackEm * em) gaps.push_back((cells[i].left - right) / em);
    if (cells[i].right > right) {
      right = cells[i].right;
      size = cells[i].size;
    }
  }
  if (gaps.size() < 3) return 0;
  std::vector<float> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const float track = sorted[sorted.size() / 2];
  if (!(track >= kLeastTrackEm && track <= kMostTrackEm)) return 0;
  // Every gap is one between letters or a word gap, none between.
  for (float g : gaps)
    if (!(std::fabs(g - track) <= kTrackSpreadEm || g >= track + kTrackStepEm)) return 0;
  return track;
}

namespace {

// Joins each word of the line that `joins(word, piece)` says continues the word before it in the
// list to that word (see JoinPiece); the pieces taken out go to `removed`.
template <typename Joins>
size_t JoinPiecesWhere(CTextLine* line, std::vector<CTextWord*>& removed, Joins joins) {
  size_t joined = 0;
  CTextWord* word = nullptr;
  for (auto it = line->m_lstWords.begin(); it != line->m_lstWords.end();) {
    CTextWord* piece = AsWord(*it);
    if (word && piece && joins(word, piece)) {
      JoinPiece(word, piece);
      removed.push_back(piece);
      it = line->m_lstWords.erase(it);
      ++joined;
      continue;
    }
    word = piece;
    ++it;
  }
  return joined;
}

}  // namespace

size_t JoinTrackedLetters(CTextLine* line, float track, std::vector<CTextWord*>& removed) {
  if (!(track > 0)) return 0;
  return JoinPiecesWhere(line, removed, [track](const CTextWord* word, const CTextWord* piece) {
    if (!SameStyle(word, piece)) return false;
    const CLayout& w = word->m_layout;
    const CLayout& p = piece->m_layout;
    const float gap = std::max(p.pos.x - (w.pos.x + w.siz.sx), w.pos.x - (p.pos.x + p.siz.sx)) / word->m_fFontSize;
    const bool level = std::fabs(p.pos.y - w.pos.y) < kLeastTrackEm * word->m_fFontSize;
    return level && std::fabs(gap - track) <= kTrackSpreadEm;
  });
}

size_t JoinWordPieces(CTextLine* line, std::vector<CTextWord*>& removed, const std::vector<const CTextWord*>& afterBlank,
                      const std::vector<const CTextWord*>& byGaps) {
  const auto told = [&byGaps](const CTextWord* w) { return std::binary_search(byGaps.begin(), byGaps.end(), w); };
  return JoinPiecesWhere(line, removed, [&afterBlank, &told](const CTextWord* word, const CTextWord* piece) {
    return ContinuesWord(word, piece, told(word) && told(piece)) &&
           !std::binary_search(afterBlank.begin(), afterBlank.end(), static_cast<const CTextWord*>(piece));
  });
}

bool RemoveRepeatedChars(CTextPage* page, CTextLine* line, CTextWord* word) {
  return RemoveRepeatedCharsFrom(page, page->m_lstObjects.begin(), line, word);
}

void MeasureWordChars(CTextWord* word, GetWidthFunc measure) {
  if (!measure) return;
  const size_t n = std::min(word->m_strText.size(), word->m_vecCharRects.size());
  for (size_t i = 0; i < n; ++i) {
    float width = 0, height = 0;
    measure(std::wstring(1, word->m_strText[i]), word->m_fontNames.m_strName, word->m_bBold, word->m_bItalic, width,
            height, word->m_fFontSize);
    CLayout& box = word->m_vecCharRects[i];
    box.siz.sx = width;
    box.siz.sy = height;
    if (i == 0)
      word->m_layout.siz = box.siz;
    else
      word->m_layout = UnionRect(word->m_layout, box);
  }
}

CLayout GetLineBox(const CTextLine* line) {
  CLayout box = EmptyBounds();
  bool first = true;
  for (const CTextBase* word : line->m_lstWords) {
    box = first ? word->m_layout : UnionRect(box, word->m_layout);
    first = false;
  }
  return box;
}

void AddFontSubstitution(const CTextWord* word, CTextPage* page) {
  const std::wstring& pdfName = word->m_fontNames.m_strPdfName;
  const bool known = std::any_of(page->m_vecFontSubstitutions.begin(), page->m_vecFontSubstitutions.end(),
                                 [&pdfName](const CFontNames& r) { return r.m_strPdfName == pdfName; });
  if (!known) page->m_vecFontSubstitutions.push_back(word->m_fontNames);
}

void CMuInterface::ImportText(const nsPDFCapture::CCapturedTextPage& text, std::vector<CPathObject*>& fillRects,
                              CTextPage* page, bool bCoverage) {
  std::stable_sort(fillRects.begin(), fillRects.end(), nsPDFCapture::ComparePathsByOrdinal);
  page->m_lstImages.sort(nsPDFCapture::CompareImagesByOrdinal);
  // Flows are filed by top as they are made; objects already on the page are put in that order.
  page->m_lstObjects.sort(CompareByTop);
  CTopOrder order(page->m_lstObjects);

  const float pageWidth = page->m_layout.siz.sx;
  const float pageHeight = page->m_layout.siz.sy;
  const GetWidthFunc measure = page->m_pfnGetWidthOfString;
  CMergeCandidate candidate;
  std::vector<CTextLine*> madeLines;  // the lines this import made
  // The upright words of each text-page line (of lines merged by continuation, together): the
  // context in which right-to-left text takes its logical order at the end.
  std::vector<std::vector<CTextWord*>> drawnLines;
  std::unordered_map<const CTextLine*, size_t> drawnLineOf;
  std::wstring codes;  // the kept characters of one span; its storage is reused for every span
  // The words drawn after a blank of their text-page line (a space glyph, even one the next letter
  // overlaps, or a gap the text pass took for a space): the blank keeps them from the word before.
  std::vector<const CTextWord*> afterBlank;
  // The words of text-page lines whose blanks the text pass told from their gaps.
  std::vector<const CTextWord*> byGaps;

  for (const nsPDFCapture::CCapturedTextBlock& textBlock : text.m_vecBlocks) {
    for (const nsPDFCapture::CCapturedTextLine& textLine : textBlock.m_vecLines) {
      auto line = std::make_unique<CTextLine>(emLine);
      line->m_nSeqNum = -1;
      bool lineHasRtl = false;  // the current line holds right-to-left letters
      const size_t drawn = drawnLines.size();
      drawnLines.emplace_back();
      CTextBoxItem* vbox = nullptr;
      bool directionDecided = false;
      bool blank = false;  // a blank was drawn since the last word

      for (const nsPDFCapture::CCapturedTextSpan& span : textLine.m_vecSpans) {
        // Spaces, invisible text and stroked fake-bold twins, text off the page, hairline spans,
        // text in the user's image areas and text hidden by later drawings are not imported.
        const nsPDFCapture::CRectF& r = span.m_rcBox;
        if (span.m_nSpanId < 0 && span.m_bDuplicate <= 0) blank = true;
        if (span.m_nSpanId < 0 || span.m_bDuplicate > 0) continue;
        if (r.x1 < 0 || r.y1 < 0 || r.x0 > pageWidth || r.y0 > pageHeight) continue;
        if (std::fabs(r.x1 - r.x0) < 0.1f) continue;
        const CLayout spanBox = BoxOf(r);
        if (IsSpanInImageArea(page->m_vecImageAreas, spanBox)) continue;
        if (IsSpanCovered(page, fillRects, spanBox, span.m_nNodeOrdinal)) continue;
        if (span.m_nStyle < 0 || static_cast<size_t>(span.m_nStyle) >= text.m_vecStyles.size()) continue;
        const nsPDFCapture::CCapturedTextStyle& style = text.StyleOf(span);

        // Characters that a clip cut away are left out.
        auto word = std::make_unique<CTextWord>();
        codes.clear();
        bool leftOut = false;
        for (const nsPDFCapture::CCapturedTextChar& ch : span.m_vecChars) {
          if (m_captureContext.IsClippedGlyph(span.m_nNodeOrdinal, ch.m_nGlyphIndex)) {
            leftOut = true;
            continue;
          }
          const CLayout box = BoxOf(ch.m_rcBox);
          word->m_layout = codes.empty() ? box : UnionRect(word->m_layout, box);
          codes.push_back(static_cast<wchar_t>(ch.m_nCode));
          word->m_vecCharRects.push_back(box);
        }
        if (leftOut && codes.empty()) continue;
        word->m_strText = WordText(codes);
        MbsToWString(style.m_strFontName.c_str(), word->m_fontNames.m_strName);

        // Direction and size.
        const float* m = span.m_textMatrix;
        int degrees = GetTextAngle(m[0], -m[1], -m[2], m[3]);
        const bool vertical = IsVerticalAngle(degrees);
        // The order of a word's own characters shows its direction; the first word to show one
        // decides the line's.
        const bool decidesDirection = vertical && !directionDecided && word->m_vecCharRects.size() > 1;
        if (decidesDirection) {
          degrees = word->m_vecCharRects[0].pos.y > word->m_vecCharRects[1].pos.y ? 90 : 270;
          directionDecided = true;
        }
        float size = std::fabs(vertical ? style.m_textMatrix[2] : style.m_textMatrix[3]);
        if (size < 5 || size > 100) size = style.m_fSize;
        word->m_fFontSize = RoundFontSizeToHalf(size);

        word->m_dRed = std::clamp(style.m_dColor[0], 0.0, 255.0);
        word->m_dGreen = std::clamp(style.m_dColor[1], 0.0, 255.0);
        word->m_dBlue = std::clamp(style.m_dColor[2], 0.0, 255.0);
        word->m_dAlpha = 255;
        word->m_nSeqNum = span.m_nSpanId;
        if (line->m_nSeqNum < 0) line->m_nSeqNum = span.m_nSpanId;

        // The font's name serves as both MuPDF's name and the PDF's BaseFont name.
        word->m_bBold = style.m_bSyntheticBold || IsBoldFontName(style.m_strFontName);
        word->m_bItalic = style.m_bSyntheticItalic || IsItalicFontName(style.m_strFontName);
        if (!word->m_bBold && m_captureContext.IsFakeBoldNode(span.m_nNodeOrdinal)) word->m_bBold = true;

        if (m_pFontMatcher) {
          CFontNames& names = word->m_fontNames;
          bool cjk = false;
          m_pFontMatcher->MatchFont(word.get(), names.m_strName, names.m_strName, names.m_strFamily, names.m_strPSName,
                                    names.m_strPdfName, word->m_bBold, word->m_bItalic, cjk, word->m_strText,
                                    bCoverage);
        }
        if (word->m_layout.siz.sy < 0.1f) MeasureWordChars(word.get(), measure);

        if (vertical) {
          if (RemoveCharsShownByBoxes(page->m_vecTextBoxes, word.get()) && word->m_strText.empty()) {
            if (bCoverage && m_pFontMatcher) m_pFontMatcher->RemoveCjkWord(word.get());
            continue;
          }
          if (vbox) {
            auto* boxLine = static_cast<CTextLine*>(vbox->m_pText);
            // The box began with one-character words, whose matrix alone gave its angle (which a
            // page's /Rotate can turn about): the first word that shows a direction sets it.
            if (decidesDirection) vbox->m_iAngle = degrees;
            if (!directionDecided) {
              vbox->m_iAngle = boxLine->m_lstWords.front()->m_layout.pos.y > word->m_layout.pos.y ? 90 : 270;
              directionDecided = true;
            }
            boxLine->m_lstWords.push_back(word.release());
          } else {
            auto item = std::make_unique<CTextBoxItem>();
            auto boxLine = std::make_unique<CTextLine>(emLine);
            boxLine->m_nSeqNum = word->m_nSeqNum;
            item->m_iAngle = BoxAngle(degrees);
            boxLine->m_lstWords.push_back(word.release());
            item->m_pText = boxLine.release();
            vbox = item.get();
            page->m_vecTextBoxes.push_back(item.release());
          }
          continue;
        }

        if (vbox) {
          static_cast<CTextLine*>(vbox->m_pText)->m_lstWords.push_back(word.release());
          continue;
        }
        if (RemoveRepeatedCharsFrom(page, order.FirstReaching(word->m_layout.pos.y), line.get(), word.get()) &&
            word->m_strText.empty()) {
          // The matcher must not keep a record of a word that is deleted.
          if (bCoverage && m_pFontMatcher) m_pFontMatcher->RemoveCjkWord(word.get());
          continue;
        }
        if (blank) afterBlank.push_back(word.get());
        if (textLine.m_bBlanksFromGaps) byGaps.push_back(word.get());
        blank = false;
        const bool rtlWord = HasRightToLeftLetters(word->m_strText);
        if (line->m_lstWords.empty() ||
            IsSameLineWord(AsWord(line->m_lstWords.back()), word.get(), measure, lineHasRtl || rtlWord) ||
            (textLine.m_bBlanksFromGaps && IsNearOnTextLine(AsWord(line->m_lstWords.back()), word.get()))) {
          lineHasRtl = lineHasRtl || rtlWord;
          drawnLines[drawn].push_back(word.get());
          line->m_lstWords.push_back(word.release());
          continue;
        }
        // The word starts a new line; the finished one becomes a flow of its own.
        line->m_layout = GetLineBox(line.get());
        madeLines.push_back(line.get());
        drawnLineOf[line.get()] = drawn;
        MakeFlow(order, std::move(line));
        line = std::make_unique<CTextLine>(emLine);
        line->m_nSeqNum = word->m_nSeqNum;
        lineHasRtl = rtlWord;
        drawnLines[drawn].push_back(word.get());
        line->m_lstWords.push_back(word.release());
        candidate = CMergeCandidate();
      }

      // End of the text-page line.
      if (vbox) {
        auto* boxLine = static_cast<CTextLine*>(vbox->m_pText);
        boxLine->m_layout = GetLineBox(boxLine);
        vbox->m_layout = boxLine->m_layout;
        candidate = CMergeCandidate();
      }
      if (line->m_lstWords.empty()) continue;  // the unique_ptr deletes the empty line
      line->m_layout = GetLineBox(line.get());
      if (candidate.line && IsLineContinuation(candidate.line, line.get(), measure)) {
        candidate.line->m_lstWords.splice(candidate.line->m_lstWords.end(), line->m_lstWords);
        const auto joined = drawnLineOf.find(candidate.line);
        if (joined != drawnLineOf.end() && joined->second != drawn) {
          std::vector<CTextWord*>& into = drawnLines[joined->second];
          into.insert(into.end(), drawnLines[drawn].begin(), drawnLines[drawn].end());
          drawnLines[drawn].clear();
        }
        candidate.line->m_layout = GetLineBox(candidate.line);
        candidate.block->m_layout = candidate.line->m_layout;
        candidate.flow->m_layout = candidate.line->m_layout;
        order.Refile(candidate.place, candidate.slot);
      } else {
        madeLines.push_back(line.get());
        drawnLineOf[line.get()] = drawn;
        candidate = MakeFlow(order, std::move(line));
      }
    }
  }
  // Lines are complete (continuations merged). Right-to-left text is often drawn one glyph at a
  // time, from the right: the pieces of a word in lines drawn with right-to-left letters become one
  // word, as a string drawn whole gives it (left-to-right text keeps its pieces as they are).
  std::vector<CTextWord*> joined;
  std::sort(afterBlank.begin(), afterBlank.end());
  std::sort(byGaps.begin(), byGaps.end());
  // Letter spacing is measured over each drawn line as a whole, before any of its pieces are joined.
  std::vector<float> spacing(drawnLines.size());
  for (size_t i = 0; i < drawnLines.size(); ++i) spacing[i] = LetterSpacing(drawnLines[i]);
  for (CTextLine* made : madeLines) {
    const auto drawn = drawnLineOf.find(made);
    if (drawn == drawnLineOf.end()) continue;
    JoinTrackedLetters(made, spacing[drawn->second], joined);
    const std::vector<CTextWord*>& words = drawnLines[drawn->second];
    if (std::any_of(words.begin(), words.end(), [](const CTextWord* w) { return HasRightToLeftLetters(w->m_strText); }))
      JoinWordPieces(made, joined, afterBlank, byGaps);
  }
  if (!joined.empty()) {
    std::sort(joined.begin(), joined.end());
    const auto gone = [&joined](CTextWord* w) { return std::binary_search(joined.begin(), joined.end(), w); };
    for (std::vector<CTextWord*>& words : drawnLines)
      words.erase(std::remove_if(words.begin(), words.end(), gone), words.end());
    for (CTextWord* w : joined) {
      if (bCoverage && m_pFontMatcher) m_pFontMatcher->RemoveCjkWord(w);
      delete w;
    }
  }
  // Right-to-left text takes its logical order, each text-page line as a whole. Words stay in page
  // order for the layout passes, which work with their positions.
  for (const std::vector<CTextWord*>& words : drawnLines) PutTextInLogicalOrder(words);
  for (CTextLine* made : madeLines) SortBidiLine(made);
}

void CMuInterface::ChooseCjkFont(CTextPage* page) {
  if (!m_pFontMatcher) return;
  std::array<bool, kCjkFontCount> pageCovers{};
  const auto& records =
      m_pFontMatcher->GetCjkState(pageCovers[emCjkArialUnicodeMS], pageCovers[emCjkSTSong],
                                  pageCovers[emCjkHiraginoMaruGothic], pageCovers[emCjkHeitiTC],
                                  pageCovers[emCjkAppleSDGothicNeo]);
  if (records.empty()) return;

  auto name = [](CTextWord* word, const std::wstring& font) {
    word->m_fontNames.m_strPSName = font;
    word->m_fontNames.m_strFamily = font;
    word->m_fontNames.m_strName = font;
  };
  // The order of preference among the fonts that cover words.
  static constexpr int kPreferred[] = {emCjkSTSong, emCjkHeitiTC, emCjkHiraginoMaruGothic, emCjkAppleSDGothicNeo,
                                       emCjkArialUnicodeMS};

  for (int font : kPreferred) {
    if (!pageCovers[static_cast<size_t>(font)]) continue;
    const std::wstring chosen = kCjkFontNames[font];
    for (const auto& record : records) {
      name(record->m_pWord, chosen);
      AddFontSubstitution(record->m_pWord, page);
    }
    return;
  }

  // No font covers every word: the best font where it covers the word, else the first that does.
  const std::wstring best = m_pFontMatcher->GetBestCjkFont();
  size_t bestIndex = emCjkSTSong;
  for (size_t i = 0; i < kCjkFontCount; ++i)
    if (best == kCjkFontNames[i]) bestIndex = i;
  for (const auto& record : records) {
    std::wstring chosen;
    if (record->m_bFontCovers[bestIndex]) {
      chosen = best;
    } else {
      chosen = kCjkFontNames[emCjkArialUnicodeMS];
      for (int font : kPreferred) {
        if (font == emCjkArialUnicodeMS) break;
        if (record->m_bFontCovers[static_cast<size_t>(font)]) {
          chosen = kCjkFontNames[font];
          break;
        }
      }
    }
    name(record->m_pWord, chosen);
    AddFontSubstitution(record->m_pWord, page);
  }
}

void CMuInterface::ApplyFontSubstitutions(CTextPage* page) {
  const std::vector<CFontNames>& records = page->m_vecFontSubstitutions;
  for (CTextBase* flowNode : page->m_lstObjects) {
    CTextLine* flow = AsContainer(flowNode, emFlow);
    if (!flow) continue;
    for (CTextBase* blockNode : flow->m_lstChildren) {
      CTextLine* block = AsContainer(blockNode, emBlock);
      if (!block) continue;
      for (CTextBase* lineNode : block->m_lstChildren) {
        CTextLine* line = AsContainer(lineNode, emLine);
        if (!line) continue;
        for (CTextBase* node : line->m_lstWords) {
          CTextWord* word = AsWord(node);
          if (!word) continue;
          CFontNames& names = word->m_fontNames;
          auto it = std::find_if(records.begin(), records.end(),
                                 [&names](const CFontNames& r) { return r.m_strPdfName == names.m_strPdfName; });
          if (it == records.end() || names.m_strName == it->m_strName) continue;
          names.m_strName = it->m_strName;
          names.m_strFamily = it->m_strFamily;
          names.m_strPSName = it->m_strPSName;
        }
      }
    }
  }
}
