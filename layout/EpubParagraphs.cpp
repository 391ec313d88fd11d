#include "layout/EpubParagraphs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "layout/FlowTree.h"
#include "layout/ParagraphEnds.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

// A line that the three-line rules can look at: a line (not a table) holding words.
bool Usable(const CTextLine* l) { return l && l->m_type == emLine && !l->m_lstWords.empty(); }

// Whether a line opens a list item: the import marked it so, or it starts with a bullet.
bool OpensListItem(const CTextLine* l) {
  if (!Usable(l)) return false;
  if (l->m_bListItem || l->m_bDrawnBullet) return true;
  const CTextWord* w = FirstWord(l);
  const wchar_t c = w && !w->m_strText.empty() ? w->m_strText.front() : 0;
  return c == 0x2022 || c == 0x25CF || c == 0x25E6 || c == 0x25AA || c == 0x2023;
}

const CTextWord* SecondWord(const CTextLine* l) {
  return l->m_lstWords.size() >= 2 ? static_cast<const CTextWord*>(*std::next(l->m_lstWords.begin())) : nullptr;
}

// Fewer than 2 words, the first of fewer than 4 characters.
bool IsShort(const CTextLine* l) { return l->m_lstWords.size() < 2 && FirstWord(l)->m_strText.size() < 4; }

// The last word's x minus the right edge of the word before it (0 for a line of one word).
float GapBeforeLastWord(const CTextLine* l) {
  if (l->m_lstWords.size() < 2) return 0;
  auto last = std::prev(l->m_lstWords.end());
  return (*last)->m_layout.pos.x - Right((*std::prev(last))->m_layout);
}

bool LinkAlike(const CTextWord* a, const CTextWord* b) {
  if (a->m_iLinkType != b->m_iLinkType) return false;
  return a->m_iLinkType == 3 ? a->m_iLinkIndex == b->m_iLinkIndex : a->m_strLink == b->m_strLink;
}

// Whether the line after `upper` starts with a word that would have fitted at the end of `upper`
// within `far`, or its first word differs in size or link from upper's last one.
bool BreaksAfter(const CTextLine* upper, const CTextLine* lower, float far) {
  const CTextWord* q = LastWord(upper);
  const CTextWord* r = FirstWord(lower);
  if (far > Right(upper->m_layout) + GapBeforeLastWord(upper) + r->m_layout.siz.sx) return true;
  if (std::fabs(q->m_fFontSize - r->m_fFontSize) > 0.6f) return true;
  return !LinkAlike(q, r);
}

// The two gap conditions between three lines: true when the gaps differ too much.
bool GapsDiffer(float g1, float g2, bool* upperLarger) {
  // Lines set without leading touch: their gaps differ by rounding alone.
  if (std::fabs(g1 - g2) < 0.5f) {
    if (upperLarger) *upperLarger = false;
    return false;
  }
  if (g1 > g2) {
    if (upperLarger) *upperLarger = true;
    return (g2 < 0.6f * g1 && g2 > 6) || (g2 > 0 ? g1 / g2 > 4 : true);
  }
  if (upperLarger) *upperLarger = false;
  return (g1 > 0 ? g2 / g1 > 4 : g2 > 0) || (g1 < 0.6f * g2 && g1 > 6);
}

float Far(std::initializer_list<const CTextLine*> lines) {
  float far = -1e30f;
  for (const CTextLine* l : lines) far = std::max(far, Right(l->m_layout));
  return far;
}

}  // namespace

bool HasLeaderRun(const CTextLine* line) {
  wchar_t remembered = L'.';
  int count = 0;
  for (const CTextBase* n : line->m_lstWords)
    for (wchar_t c : static_cast<const CTextWord*>(n)->m_strText) {
      const bool leader = c == L'-' || c == L'.' || c == L'_' || c == 0x00B7;
      if (!leader) {
        count = 0;
      } else if (c == remembered) {
        if (++count > 6) return true;
      } else {
        remembered = c;
        count = 0;
      }
    }
  return false;
}

bool CanStartHtmlParagraph(const CTextLine* L0, const CTextLine* L1, const CTextLine* L2, bool& pairAllowed) {
  pairAllowed = true;
  if (!Usable(L0) || !Usable(L1) || !Usable(L2) || IsShort(L0) || IsShort(L1)) return false;
  const float far = Far({L0, L1, L2});
  if (BreaksAfter(L0, L1, far) || BreaksAfter(L1, L2, far)) return false;
  const CTextWord* t = FirstWord(L2);
  const float dx = L2->m_layout.pos.x - L1->m_layout.pos.x;
  if (L2->m_lstWords.size() < 2) {
    if (std::fabs(dx) > 4) {
      const float box = t->m_vecCharRects.empty() ? 0 : t->m_vecCharRects.front().siz.sx;
      if (!FirstCharIsCjk(t->m_strText) || dx > 2.5f * box) return false;
    }
  } else if (L1->m_layout.pos.x > SecondWord(L2)->m_layout.pos.x) {
    return false;
  }
  // The lines measured by their main face: a figure in a face that rises or falls further than the
  // letters' leaves the gaps between lines at one pitch alike.
  const CLayout a = MainFaceBox(L0), b = MainFaceBox(L1), c = MainFaceBox(L2);
  const float g1 = std::fabs(b.pos.y - Bottom(a));
  const float g2 = std::fabs(c.pos.y - Bottom(b));
  bool upperLarger = false;
  // L2 set further below L1 than L1 below L0 opens a paragraph of its own where the lines are
  // spaced unevenly (see CanContinueHtmlParagraph); L0 may still pair with L1.
  if (GapsDiffer(g1, g2, &upperLarger) || (g2 > g1 && LinesSpacedUnevenly(a, b, c))) {
    if (upperLarger) pairAllowed = false;
    return false;
  }
  return !HasLeaderRun(L0) && !HasLeaderRun(L1) && !HasLeaderRun(L2);
}

bool CanContinueHtmlParagraph(const CTextLine* A, const CTextLine* B, const CTextLine* C) {
  if (!Usable(A) || !Usable(B) || !Usable(C) || IsShort(A)) return false;
  if (BreaksAfter(B, C, Far({A, B, C}))) return false;
  if (C->m_lstWords.size() >= 2 && B->m_layout.pos.x > SecondWord(C)->m_layout.pos.x) return false;
  const CLayout a = MainFaceBox(A), b = MainFaceBox(B), c = MainFaceBox(C);
  const float g1 = std::fabs(b.pos.y - Bottom(a));
  const float g2 = std::fabs(c.pos.y - Bottom(b));
  // A line set further below the one before than that one below its own is a new paragraph's
  // first where the word-processor grouping reads paragraph spacing there too, though the lines'
  // boxes nearly touch and the gaps' ratio stays small.
  if (GapsDiffer(g1, g2, nullptr) || (g2 > g1 && LinesSpacedUnevenly(a, b, c)))
    return false;
  return !HasLeaderRun(B);
}

bool CanJoinHtmlPair(const CTextLine* A, const CTextLine* B, float blockRight) {
  if (!Usable(A) || !Usable(B) || IsShort(A)) return false;
  // Lines further apart than two and a half lines' height (a table between them, drawn as a picture)
  // are no pair.
  if (B->m_layout.pos.y - Bottom(A->m_layout) > 2.5f * std::max(A->m_layout.siz.sy, B->m_layout.siz.sy)) return false;
  if (BreaksAfter(A, B, Right(B->m_layout))) return false;
  return blockRight <= Right(A->m_layout) + 60 && !HasLeaderRun(A) && !HasLeaderRun(B);
}

namespace {

// A right-to-left line seen in a mirror (x turned round about 0, its words in the mirror's page
// order): the rules above, written for lines that start on the left, then read a block of
// right-to-left lines, which start on the right, as they read a left-to-right one.
std::unique_ptr<CTextLine> MirroredLine(const CTextLine* line) {
  auto mirror = std::make_unique<CTextLine>(emLine);
  mirror->m_layout = line->m_layout;
  mirror->m_layout.pos.x = -Right(line->m_layout);
  mirror->m_bListItem = line->m_bListItem;
  mirror->m_bDrawnBullet = line->m_bDrawnBullet;
  for (auto it = line->m_lstWords.rbegin(); it != line->m_lstWords.rend(); ++it) {
    const auto* w = dynamic_cast<const CTextWord*>(*it);
    if (!w) continue;
    auto* copy = new CTextWord(*w);
    copy->m_layout.pos.x = -Right(w->m_layout);
    for (CLayout& box : copy->m_vecCharRects) box.pos.x = -Right(box);
    mirror->m_lstWords.push_back(copy);
  }
  return mirror;
}

// The width of a line's first word with the pieces that touch it (a full stop drawn apart).
float LeadingWidth(const CTextLine* line) {
  const CTextWord* first = nullptr;
  float right = 0;
  for (const CTextBase* n : line->m_lstWords) {
    const auto* w = dynamic_cast<const CTextWord*>(n);
    if (!w) continue;
    if (!first) {
      first = w;
      right = Right(w->m_layout);
      continue;
    }
    if (w->m_layout.pos.x - right > 0.1f * std::max(1.0f, first->m_fFontSize)) break;
    right = std::max(right, Right(w->m_layout));
  }
  return first ? right - first->m_layout.pos.x : 0;
}

// Whether mirrored line `upper` ends its paragraph at the end edge of its block (the left of the
// page: cairo sets a justified right-to-left paragraph's last line there, or every line of a
// paragraph aligned that way): it and `lower` both reach the end edge and start apart, and `upper`
// ends its paragraph there by EndEdgeLineEndsParagraph. The edges are those of the block's lines, in
// the mirror; the block is justified where two lines or more reach both edges.
bool EndsAtEndEdge(const CTextLine* upper, const CTextLine* lower, float startEdge, float endEdge, bool justified) {
  if (!Usable(upper) || !Usable(lower)) return false;
  if (std::fabs(Right(upper->m_layout) - endEdge) > 3 || std::fabs(Right(lower->m_layout) - endEdge) > 3) return false;
  if (std::fabs(upper->m_layout.pos.x - lower->m_layout.pos.x) <= 3) return false;
  const float size = std::max(1.0f, LastWord(upper)->m_fFontSize);
  // Lines end a little apart where their last glyphs' side bearings differ.
  const float tol = std::max(3.0f, 0.4f * upper->m_layout.siz.sy);
  return EndEdgeLineEndsParagraph(upper->m_layout.siz.sx + 0.25f * size + LeadingWidth(lower), endEdge - startEdge,
                                  upper->m_layout.pos.x - startEdge, justified, LastWord(upper)->m_strText, tol);
}

}  // namespace

void BuildHtmlParagraphs(CTextPage* page) {
  for (CTextBase* f : page->m_lstObjects) {
    if (!IsFlow(f)) continue;
    for (CTextBase* b : Container(f)->m_lstChildren) {
      CTextLine* block = Container(b);
      if (!block || block->m_lstChildren.empty()) continue;
      const std::vector<CTextBase*> nodes(block->m_lstChildren.begin(), block->m_lstChildren.end());
      block->m_lstChildren.clear();
      // A block of right-to-left lines (the words in page order) is read in a mirror.
      size_t rtl = 0, lines = 0;
      for (CTextBase* n : nodes)
        if (const CTextLine* l = Container(n); Usable(l)) {
          ++lines;
          rtl += ReadsRightToLeft(l);
        }
      const bool mirrored = rtl > 0 && 2 * rtl > lines;
      std::vector<std::unique_ptr<CTextLine>> mirrors(nodes.size());
      if (mirrored)
        for (size_t k = 0; k < nodes.size(); ++k)
          if (const CTextLine* l = Container(nodes[k]); Usable(l)) mirrors[k] = MirroredLine(l);
      const float blockRight = mirrored ? -block->m_layout.pos.x : Right(block->m_layout);
      auto line = [&](size_t i) -> const CTextLine* {
        if (i >= nodes.size()) return nullptr;
        return mirrored && mirrors[i] ? mirrors[i].get() : Container(nodes[i]);
      };
      // In the mirror, a line at the end edge with room left for the next line's first word ends its
      // paragraph; a shorter line at the end edge right below a line that reaches both edges, of one
      // size with it, is its paragraph's last (goesOn: the rules above part a last line of one word
      // that does not start where the line above starts).
      std::vector<bool> endsHere(nodes.size(), false), goesOn(nodes.size(), false);
      if (mirrored) {
        float startEdge = 1e30f, endEdge = -1e30f;
        for (const auto& m : mirrors)
          if (m) {
            startEdge = std::min(startEdge, m->m_layout.pos.x);
            endEdge = std::max(endEdge, Right(m->m_layout));
          }
        int full = 0;
        for (const auto& m : mirrors)
          full += m && m->m_layout.pos.x - startEdge <= 3 && endEdge - Right(m->m_layout) <= 3;
        // Where the block sets its paragraphs apart by spacing, a line further below the one before
        // than the line pitch starts a paragraph, whichever of three lines' gaps is the larger.
        std::vector<const CTextLine*> usable;
        for (size_t k = 0; k < nodes.size(); ++k)
          if (mirrors[k]) usable.push_back(Container(nodes[k]));
        const float pitch = usable.size() == nodes.size() ? ParagraphSpacedPitch(usable) : 0;
        for (size_t k = 0; k + 1 < nodes.size(); ++k) {
          if (!mirrors[k] || !mirrors[k + 1]) continue;
          const CTextLine* upper = line(k);
          const CTextLine* lower = line(k + 1);
          endsHere[k] = EndsAtEndEdge(upper, lower, startEdge, endEdge, full >= 2) ||
                        (pitch > 0 && !AtLinePitch(Container(nodes[k]), Container(nodes[k + 1]), pitch));
          const float tol = std::max(3.0f, 0.4f * upper->m_layout.siz.sy);
          goesOn[k] = !endsHere[k] && upper->m_layout.pos.x - startEdge <= tol && lower->m_layout.pos.x - upper->m_layout.pos.x > 3 &&
                      endEdge - Right(upper->m_layout) <= 3 && endEdge - Right(lower->m_layout) <= 3 &&
                      lower->m_layout.pos.y - Bottom(upper->m_layout) < 0.5f * upper->m_layout.siz.sy &&
                      std::fabs(LastWord(upper)->m_fFontSize - FirstWord(lower)->m_fFontSize) <= 0.6f;
        }
      }
      // A line that opens a list item starts a paragraph (the words of a mirrored line are in the
      // mirror's page order: its first word is the line's first in reading order).
      for (size_t k = 0; k + 1 < nodes.size(); ++k)
        if (OpensListItem(line(k + 1))) {
          endsHere[k] = true;
          goesOn[k] = false;
        }
      size_t i = 0;
      while (i < nodes.size()) {
        size_t end = i + 1;  // one past the group's last line
        bool pairAllowed = true;
        if (!endsHere[i] && !(i + 1 < nodes.size() && endsHere[i + 1]) &&
            CanStartHtmlParagraph(line(i), line(i + 1), line(i + 2), pairAllowed)) {
          end = i + 3;
          while (end < nodes.size() && !endsHere[end - 1] &&
                 CanContinueHtmlParagraph(line(end - 2), line(end - 1), line(end)))
            ++end;
        } else if (line(i + 1) && !endsHere[i] && pairAllowed && CanJoinHtmlPair(line(i), line(i + 1), blockRight)) {
          end = i + 2;
        }
        while (end < nodes.size() && goesOn[end - 1]) ++end;
        auto* group = new CTextLine(emParagraph);
        for (size_t k = i; k < end; ++k) group->m_lstChildren.push_back(nodes[k]);
        UpdateLineBounds(group);
        block->m_lstChildren.push_back(group);
        i = end;
      }
    }
  }
}

}  // namespace nsPDFData
