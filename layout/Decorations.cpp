/*
 * Matches drawn strokes and filled rectangles to the words they sit on, marks those words as
 * underlined, struck through or highlighted, and then takes the used shapes out of the path list.
 * Collection fills two candidate lists with the page's own path pointers. Detection walks flows,
 * blocks, lines and words for each candidate and sets m_bConsumed on a path that marked a word.
 * Removal frees such paths, cuts covered intervals out of the remaining segments and reports the
 * touched nodes. It must therefore run last, and candidate pointers to freed paths are dead
 * afterwards. Vertical positions grow downwards throughout.
 */
#include "layout/Decorations.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

namespace {

const CLayout& Box(const CLineObject* s) { return s->m_layout; }

// Angle in degrees of a box's diagonal against the horizontal, as the vertical-rule test takes it.
double DiagonalAngle(float w, float h) {
  // A box of zero width gives an infinite ratio and so 90 degrees. The caller's limit of 80 needs
  // a height above about 5.7 times the width: 1 by 6 gives 80.5 and passes, 1 by 5 gives 78.7 and
  // fails.
  float ratio = w != 0 ? h / w : HUGE_VALF;
  return atanf(ratio) * 180 / 3.14159265359;
}

// Reports a path's node once: the first box reported for a node number is kept.
void Register(std::vector<CConsumedNode>& consumed, std::unordered_set<int64_t>& seen, const CPathObject* path) {
  // Later calls for the same node change nothing, so the box kept is the one the path had at the
  // first call.
  if (!seen.insert(path->m_nNodeNum).second) return;
  CConsumedNode n;
  n.m_nNodeNum = path->m_nNodeNum;
  n.m_layout = path->m_layout;
  consumed.push_back(n);
}

// Coordinate of a point along the axis of a segment (x for a horizontal one, y for a vertical one).
float& Along(CPoint& p, bool hori) { return hori ? p.x : p.y; }

}  // namespace

// Tells a stroke that meets a vertical rule, as in a ruled frame, from a free-standing one. Only
// unfilled paths made of a single visible straight stroke count as rules, and touching means
// within 3 units of the rule's left edge at either end of the segment.
bool EndsAtVerticalRule(const std::vector<CPathObject*>& paths, const CLineObject* segment) {
  const CLayout& s = Box(segment);
  for (const CPathObject* r : paths) {
    if (r->m_bFilled || r->m_vecLines.size() != 1) continue;
    const CLineObject* v = r->m_vecLines[0];
    if (v->m_bCurve || !v->m_bStroked || !(v->m_color.m_dAlpha > 0)) continue;
    const CLayout& vb = Box(v);
    if (!(vb.siz.sy > 3) || !(vb.siz.sy > vb.siz.sx)) continue;
    double angle = DiagonalAngle(vb.siz.sx, vb.siz.sy);
    if (!(angle > 80 && angle < 100)) continue;
    if (!(s.pos.y > vb.pos.y - 3 && s.pos.y < BottomOf(vb) + 3)) continue;
    if (std::fabs(s.pos.x - vb.pos.x) < 3 || std::fabs(RightOf(s) - vb.pos.x) < 3) return true;
  }
  return false;
}

// Checks that the first four segments close into an axis-parallel box, each side straying at most
// 3 units from its axis. Despite the name the box's height has no upper limit here: sides of 100
// and 14 pass. The detection step compares heights with the text later.
bool IsThinRectangle(const CPathObject* path) {
  const auto& segs = path->m_vecLines;
  if (segs.size() != 4 && segs.size() != 5) return false;
  if (!(path->m_layout.siz.sx >= 6 || path->m_layout.siz.sy >= 6)) return false;
  // A fifth segment is accepted but not examined; the size test above guarantees that these four
  // exist.
  for (int i = 0; i < 4; ++i)
    if (segs[i]->m_bCurve) return false;
  const CLayout &s0 = Box(segs[0]), &s1 = Box(segs[1]), &s2 = Box(segs[2]), &s3 = Box(segs[3]);
  // The first side decides the orientation. Opposite sides must then agree in length, and the
  // distance between the first and third must equal the length of the second, each within 3 units.
  if (s0.siz.sx > s0.siz.sy) {
    return std::fabs(s0.siz.sx - s2.siz.sx) <= 3 && s0.siz.sy <= 3 && s2.siz.sy <= 3 &&
           std::fabs(s1.siz.sy - s3.siz.sy) <= 3 && s1.siz.sx <= 3 && s3.siz.sx <= 3 &&
           std::fabs(std::fabs(s0.pos.y - s2.pos.y) - s1.siz.sy) <= 3;
  }
  return std::fabs(s0.siz.sy - s2.siz.sy) <= 3 && s0.siz.sx <= 3 && s2.siz.sx <= 3 &&
         std::fabs(s1.siz.sx - s3.siz.sx) <= 3 && s1.siz.sy <= 3 && s3.siz.sy <= 3 &&
         std::fabs(std::fabs(s0.pos.x - s2.pos.x) - s1.siz.sx) <= 3;
}

void CollectDecorationShapes(CTextPage* page, std::vector<CPathObject*>& lineCandidates,
                             std::vector<CPathObject*>& rectCandidates, bool bSkipFills) {
  for (CPathObject* p : page->m_vecPaths) {
    if (!p->m_bVisible) continue;
    if (p->m_vecLines.size() == 1) {
      const CLineObject* s = p->m_vecLines[0];
      if (!s->m_bCurve && s->m_bStroked && s->m_color.m_dAlpha != 0 && Box(s).siz.sx >= 3 &&
          !EndsAtVerticalRule(page->m_vecPaths, s))
        lineCandidates.push_back(p);
      // A path of one segment is never tried as a fill, even when it fails the stroke test.
      continue;
    }
    if (bSkipFills) continue;
    if (p->m_bFilled && p->m_fillColor.m_dAlpha != 0 && !p->m_bBoxOnly && IsThinRectangle(p))
      rectCandidates.push_back(p);
  }
}

void ApplyTextDecorations(CTextPage* page, std::vector<CPathObject*>& lineCandidates,
                          std::vector<CPathObject*>& rectCandidates, bool bSkipFills) {
  // The detectors stop at the first flow that starts below the shape, so an unsorted list would
  // make them miss flows.
  page->m_lstObjects.sort(CompareByTop);  // stable
  if (!bSkipFills && !rectCandidates.empty())
    std::stable_sort(rectCandidates.begin(), rectCandidates.end(), CompareFillsByTop);
  DetectUnderlines(lineCandidates, page);
  if (!bSkipFills) DetectHighlights(rectCandidates, page);
}

namespace {

// Underline or strike-through of one word by a segment box that crosses it.
bool DecorateWord(CTextWord* w, const CLayout& s, const CLineObject* seg) {
  const CLayout& wb = w->m_layout;
  if (!(s.pos.y > wb.pos.y)) return false;
  if (!(IntersectRect(wb, s).siz.sx > 0.6f * wb.siz.sx)) return false;
  if (s.pos.y < wb.pos.y + 0.6f * wb.siz.sy) {
    // A second stroke across the same word changes the type to 2 instead of setting the flag
    // again.
    if (w->m_bStrikeOut) {
      w->m_iStrikeType = 2;
    } else {
      w->m_bStrikeOut = true;
      w->m_iStrikeType = 1;
    }
    return true;
  }
  if (s.pos.y < BottomOf(wb) + 2) {
    if (w->m_bUnderline) {
      w->m_iUnderlineType = 2;
    } else {
      w->m_bUnderline = true;
      w->m_iUnderlineType = seg->m_nDashStyle != 0 ? 3 : 1;
    }
    // With several underlines on one word, the colour of the last one processed stays.
    w->m_underlineColor = seg->m_color;
    return true;
  }
  return false;
}

}  // namespace

void DetectUnderlines(const std::vector<CPathObject*>& lineCandidates, CTextPage* page) {
  for (CPathObject* p : lineCandidates) {
    if (p->m_layout.siz.sy > 5 || p->m_vecLines.empty()) continue;
    const CLineObject* seg = p->m_vecLines[0];
    const CLayout& s = Box(seg);
    bool found = false;
    for (CTextBase* fn : page->m_lstObjects) {
      CTextLine* flow = AsContainer(fn);
      if (!flow) continue;
      const CLayout& f = flow->m_layout;
      if (s.pos.y > BottomOf(f) + 2) continue;
      // The break relies on the order by top. The breaks for blocks, lines and words below
      // likewise need blocks and words ordered by left and lines by top, which is not established
      // here.
      if (f.pos.y > s.pos.y) break;
      for (CTextBase* bn : flow->m_lstChildren) {
        CTextLine* block = AsContainer(bn);
        if (!block) continue;
        const CLayout& b = block->m_layout;
        if (s.pos.x > RightOf(b)) continue;
        if (b.pos.x > RightOf(s)) break;
        for (CTextBase* ln : block->m_lstChildren) {
          CTextLine* line = AsTextLine(ln);
          if (!line) continue;
          const CLayout& l = line->m_layout;
          if (s.pos.y > BottomOf(l) + 2) continue;
          if (l.pos.y > s.pos.y) break;
          // Rejects a stroke in the top fifth of the line or one that sticks out too far. For a
          // line from 50 to 200, a stroke from 47 to 206 still passes.
          if (l.pos.y + 0.2f * l.siz.sy > s.pos.y || l.pos.x > s.pos.x + 3 || RightOf(s) - 6 > RightOf(l)) continue;
          for (CTextBase* wn : line->m_lstWords) {
            CTextWord* w = AsWord(wn);
            if (!w) continue;
            if (s.pos.x > RightOf(w->m_layout)) continue;
            if (w->m_layout.pos.x > RightOf(s)) break;
            if (DecorateWord(w, s, seg)) found = true;
          }
        }
      }
    }
    // A stroke that marked no word stays in the drawing.
    if (found) p->m_bConsumed = true;
  }
}

void DetectHighlights(const std::vector<CPathObject*>& rectCandidates, CTextPage* page) {
  for (CPathObject* p : rectCandidates) {
    if (p->m_bBoxOnly) continue;
    const CLayout& r = p->m_layout;
    const CColor& fill = p->m_fillColor;
    // Fills with all three channels at 240 or more count as white: they mark nothing and are not
    // consumed.
    bool coloured = fill.m_dRed < 240 || fill.m_dGreen < 240 || fill.m_dBlue < 240;
    bool found = false;
    for (CTextBase* fn : page->m_lstObjects) {
      CTextLine* flow = AsContainer(fn);
      if (!flow) continue;
      const CLayout& f = flow->m_layout;
      if (r.pos.y > f.pos.y + 0.5f * f.siz.sy) continue;
      if (f.pos.y > BottomOf(r)) break;
      for (CTextBase* bn : flow->m_lstChildren) {
        CTextLine* block = AsContainer(bn);
        if (!block) continue;
        const CLayout& b = block->m_layout;
        if (r.pos.x > RightOf(b)) continue;
        if (b.pos.x > RightOf(r)) break;
        for (CTextBase* ln : block->m_lstChildren) {
          CTextLine* line = AsTextLine(ln);
          if (!line) continue;
          const CLayout& l = line->m_layout;
          if (r.pos.y > l.pos.y + 0.5f * l.siz.sy) continue;
          if (l.pos.y > BottomOf(r)) break;
          CLayout inter = IntersectRect(l, r);
          if (inter.siz.sy < 0.7f * std::max(r.siz.sy, l.siz.sy) || l.pos.x > r.pos.x + 3 ||
              RightOf(r) - 6 > RightOf(l))
            continue;
          for (CTextBase* wn : line->m_lstWords) {
            CTextWord* w = AsWord(wn);
            if (!w) continue;
            const CLayout& wb = w->m_layout;
            if (r.pos.x > RightOf(wb)) continue;
            if (wb.pos.x > RightOf(r)) break;
            if (IntersectRect(wb, r).siz.sx > 0.8f * wb.siz.sx && coloured && wb.siz.sy > 0.8f * r.siz.sy) {
              w->m_bHighlight = true;
              w->m_highlightColor = fill;
              found = true;
            }
          }
        }
      }
    }
    if (found) p->m_bConsumed = true;
  }
}

void UpdatePathBounds(CPathObject* path) {
  if (path->m_vecLines.empty()) return;
  CLayout r = path->m_vecLines[0]->m_layout;
  for (size_t i = 1; i < path->m_vecLines.size(); ++i) r = UnionRect(r, path->m_vecLines[i]->m_layout);
  path->m_layout = r;
}

// Cuts the first covered interval out of the segment; the list must not be empty and must ascend.
// With 0 to 100 covered at 30-50 and 70-100, the first call moves 0-30 into a new path and leaves
// 50-100, and the second shortens that to 50-70. Returns true only when the segment itself was
// deleted.
bool TrimUsedSegment(size_t pos, CPathObject* path, std::vector<CPathObject*>& newPaths) {
  CLineObject* s = path->m_vecLines[pos];
  bool hori = s->m_tableLine.m_bHori;
  float& boxStart = hori ? s->m_layout.pos.x : s->m_layout.pos.y;
  float& boxLen = hori ? s->m_layout.siz.sx : s->m_layout.siz.sy;
  // These are copies because boxStart and boxLen refer into the segment's box and are overwritten
  // below.
  const float start = boxStart, len = boxLen, end = start + len;
  // An interval reaching past the segment is cut to it; one that no longer meets it is dropped.
  float a = std::max(s->m_lstCovered.front().first, start);
  float c = std::min(s->m_lstCovered.front().second, end);
  if (!(c > a)) {
    s->m_lstCovered.pop_front();
    return false;
  }
  bool startMatches = std::fabs(a - start) <= 0.1f;
  bool endMatches = std::fabs(c - start - len) <= 0.1f;
  // The end points in the direction of the axis: the one at the box's start and the one at its end,
  // whichever way the segment was drawn.
  bool forward = Along(s->m_ptStart, hori) <= Along(s->m_ptEnd, hori);
  CPoint& nearPt = forward ? s->m_ptStart : s->m_ptEnd;

  if (startMatches && endMatches) {
    path->m_vecLines.erase(path->m_vecLines.begin() + static_cast<std::ptrdiff_t>(pos));
    delete s;
    return true;
  }
  if (endMatches) {  // keep the part before the interval
    CPoint& farPt = forward ? s->m_ptEnd : s->m_ptStart;
    Along(farPt, hori) = a;
    boxLen = a - start;
    // In ascending order, further intervals could only lie beyond the part that is kept.
    s->m_lstCovered.clear();
    return false;
  }
  if (!startMatches) {  // the interval lies inside: the part before it goes into a new path
    CLineObject* before = new CLineObject(*s);
    CPoint& farBefore = forward ? before->m_ptEnd : before->m_ptStart;
    Along(farBefore, hori) = a;
    Along(before->m_ptCtrl1, hori) = a;
    Along(before->m_ptCtrl2, hori) = a;
    (hori ? before->m_layout.siz.sx : before->m_layout.siz.sy) = a - start;
    CPathObject* piece = new CPathObject;
    piece->m_bFilled = false;
    piece->m_fillColor.m_dAlpha = 0;
    piece->m_vecLines.push_back(before);
    piece->m_layout = before->m_layout;
    // The piece keeps the segment's node number, so it can still be traced to its source.
    piece->m_nNodeNum = s->m_nNodeNum;
    newPaths.push_back(piece);
  }
  // Keep the part after the interval.
  Along(nearPt, hori) = c;
  Along(s->m_ptCtrl1, hori) = c;
  Along(s->m_ptCtrl2, hori) = c;
  boxStart = c;
  boxLen = end - c;
  s->m_lstCovered.pop_front();
  return false;
}

// Owns what it removes: used paths and segments are deleted, not just unlinked. Nodes already in
// the consumed list are not reported twice.
void RemoveConsumedShapes(std::vector<CPathObject*>& paths, std::vector<CConsumedNode>& consumed) {
  std::vector<CPathObject*> newPaths;
  std::unordered_set<int64_t> seen;
  for (const CConsumedNode& n : consumed) seen.insert(n.m_nNodeNum);
  for (size_t i = 0; i < paths.size();) {
    CPathObject* p = paths[i];
    if (p->m_bConsumed) {
      Register(consumed, seen, p);
      delete p;
      paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    bool changed = false;
    for (size_t j = 0; j < p->m_vecLines.size();) {
      CLineObject* s = p->m_vecLines[j];
      if (s->m_bConsumed) {
        Register(consumed, seen, p);
        delete s;
        p->m_vecLines.erase(p->m_vecLines.begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
      } else if (!s->m_lstCovered.empty()) {
        // Registered before trimming, while the path's box still has its full extent; the bounds
        // are only recomputed after the walk over its segments.
        Register(consumed, seen, p);
        // Each call uses up at least one interval or deletes the segment, so staying at this
        // position comes to an end.
        TrimUsedSegment(j, p, newPaths);
        changed = true;  // the walk stays at this position until the intervals are used up
      } else {
        ++j;
      }
    }
    // This also drops paths that arrived without segments, and those are not reported.
    if (p->m_vecLines.empty()) {
      delete p;
      paths.erase(paths.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (changed) UpdatePathBounds(p);
    ++i;
  }
  // Added only after the walk, so the cut-off pieces are not trimmed again.
  paths.insert(paths.end(), newPaths.begin(), newPaths.end());
  for (CPathObject* p : paths)
    for (CLineObject* s : p->m_vecLines) s->m_tableLine.m_vecPieces.clear();
}

}  // namespace nsPDFData
