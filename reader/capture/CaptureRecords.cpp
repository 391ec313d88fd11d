/*
 * Turns the elements of a filled or stroked path into path records, one for each sub-path that has
 * segments, and judges them as rules, frames, clipped or invisible shapes. RecordFill and
 * RecordStroke both run WalkElements, which splits the path and calls back to finish a sub-path
 * when the next one begins; the caller finishes the last one itself. ClassifyRecord then replaces
 * thin rectangles by single stroked lines. The two share the context's drawn rectangles, which
 * decide whether a near-white fill counts as visible, and the node map. A fill must be recorded
 * before the stroke of the same node, or the stroke cannot find it and makes records of its own.
 */
#include "reader/capture/CaptureRecords.h"

#include <algorithm>
#include <cmath>

namespace nsPDFCapture {

// The index is taken before the push, so it is that of the new record. emplace leaves an existing
// entry alone, so a node with several sub-paths keeps pointing at its first record.
void CCaptureRecords::AppendPath(CCapturedPath&& path) {
  m_mapFirstPath.emplace(path.m_nNodeNumber, m_vecPaths.size());
  m_vecPaths.push_back(std::move(path));
}

// The map holds indexes into m_vecPaths, so both must be emptied together.
void CCaptureRecords::Clear() {
  m_vecPaths.clear();
  m_vecImages.clear();
  m_mapFirstPath.clear();
}

// Blends a 0 to 1 component over white and returns it on a 0 to 255 scale. The integer division
// loses a little: opaque white gives 65025 / 256 = 254, not 255, while black at alpha 0.5 gives
// 128.
float ColorOverWhite(float component, float alpha) {
  const int c = static_cast<int>(component * 255);
  const int a = static_cast<int>(alpha * 255);
  return static_cast<float>((c * 255) / 256 * a + (255 - a) * 255) / 255.0f;
}

// Sorts a dash array into classes 0 to 4. The pattern's length times the largest matrix entry
// approximates its drawn length; below 0.5 it gets class 0, like an empty pattern or one of more
// than six entries. By example, {5} gives 3, {3, 3} gives 2, {3, 5} gives 1 and {6, 2, 1, 2} gives
// 3.
int DashClass(const float* dashes, int count, float a, float b, float c, float d) {
  if (count <= 0) return 0;
  float total = 0;
  for (int i = 0; i < count; ++i) total += dashes[i];
  const float scale = std::max(std::max(std::fabs(a), std::fabs(b)), std::max(std::fabs(c), std::fabs(d)));
  if (total < 0.01f || total * scale < 0.5f || count > 6) return 0;
  const float l1 = dashes[0];
  switch (count) {
    case 1:
      if (std::fabs(l1) < 0.001f) return 0;
      if (l1 < 2) return 2;
      if (l1 < 8) return 3;
      return 4;
    case 2:
      return l1 <= 3 && dashes[1] <= 3 ? 2 : 1;
    case 3:
    case 4:
      return l1 <= 3 && dashes[2] <= 3 ? 2 : 3;
    default:
      return 3;
  }
}

namespace {

// The first test is negated so that NaN, which fails every comparison, is caught there and becomes
// 0 instead of reaching the cast.
int Trunc(float v) {
  // Truncation toward zero, clamped so that absurd coordinates cannot overflow an int.
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}

// Needs the end points and width to be set already. The width is added on the right and bottom
// only: (10, 20) to (50, 20) with width 2 gives {10, 20, 52, 22}.
void SetSegmentBox(CCapturedSegment& s) {
  s.m_rcBox[0] = std::min(s.m_ptStart.x, s.m_ptEnd.x);
  s.m_rcBox[1] = std::min(s.m_ptStart.y, s.m_ptEnd.y);
  s.m_rcBox[2] = std::max(s.m_ptStart.x, s.m_ptEnd.x) + s.m_fWidth;
  s.m_rcBox[3] = std::max(s.m_ptStart.y, s.m_ptEnd.y) + s.m_fWidth;
}

// Box of the segments' start and end points {x0, y0, x1, y1}, in points as drawn.
struct CPointBox {
  // Starts inside out, so that the first point replaces the limits.
  float x0 = 65535, y0 = 65535, x1 = -65535, y1 = -65535;
};

CPointBox PointBox(const CCapturedPath& r) {
  CPointBox b;
  for (const CCapturedSegment& s : r.m_vecSegments) {
    b.x0 = std::min({b.x0, s.m_ptStart.x, s.m_ptEnd.x});
    b.y0 = std::min({b.y0, s.m_ptStart.y, s.m_ptEnd.y});
    b.x1 = std::max({b.x1, s.m_ptStart.x, s.m_ptEnd.x});
    b.y1 = std::max({b.y1, s.m_ptStart.y, s.m_ptEnd.y});
  }
  return b;
}

// The same box truncated; a zero box without segments.
CIntRect SegmentBox(const CCapturedPath& r) {
  // Without this test the inside-out start values of CPointBox would come back as a box.
  if (r.m_vecSegments.empty()) return CIntRect{};
  const CPointBox b = PointBox(r);
  return CIntRect{Trunc(b.x0), Trunc(b.y0), Trunc(b.x1), Trunc(b.y1)};
}

// Tolerates 6 units on each side: with paint.x0 at 100, a segment box starting at 94 still fits
// and one starting at 93 sticks out.
bool SticksOut(const CIntRect& paint, const CIntRect& seg) {
  return paint.x0 - 6 > seg.x0 || paint.y0 - 6 > seg.y0 || paint.x1 + 6 < seg.x1 || paint.y1 + 6 < seg.y1;
}

// The limit of 253 also admits the 254 that ColorOverWhite yields for opaque white.
bool IsNearWhite(const CCapturedPath& r) { return !(r.m_fFillR < 253 || r.m_fFillG < 253 || r.m_fFillB < 253); }

// A frame drawn as an outer and an inner rectangle of one fill: the later sub-path covers 0.7 of the
// first (or the first of it) both ways. The boxes are the sub-paths' extents as drawn: truncated to
// whole points, a thin rule and a rule that merely touches its end would seem to overlap.
bool FirstOverlaps(const CPointBox& f, const CPointBox& r) {
  // Outer 0 to 100 and inner 5 to 95 share 90, more than 0.7 * 90 = 63. The comparison is strict,
  // so a box without extent in one direction never matches.
  return std::min(f.x1, r.x1) - std::max(f.x0, r.x0) > 0.7f * std::min(f.x1 - f.x0, r.x1 - r.x0) &&
         std::min(f.y1, r.y1) - std::max(f.y0, r.y0) > 0.7f * std::min(f.y1 - f.y0, r.y1 - r.y0);
}

// Walks the elements into a chain of records. onFinish(chain, index, atMove) finishes a record and
// returns false to end the walk (the chain then holds what is to be appended).
template <class Finish>
void WalkElements(const std::vector<CPathElement>& elements, CCapturedPath first, const CCapturedSegment& proto,
                  std::vector<CCapturedPath>& chain, CPoint& lastP, CPoint& lastS, int& lastK, bool& stopped,
                  Finish onFinish) {
  // The chain holds at least this record from here on, so callers may use front() and back() even
  // when the path has no elements.
  chain.push_back(std::move(first));
  CPoint p, s;
  int k = 0;
  stopped = false;
  auto addSegment = [&](CPoint from, CPoint to, const CPoint* c1, const CPoint* c2, bool curve) {
    CCapturedSegment seg = proto;
    seg.m_ptStart = from;
    seg.m_ptEnd = to;
    seg.m_ptCtrl1 = c1 ? *c1 : from;
    seg.m_ptCtrl2 = c2 ? *c2 : from;
    seg.m_bCurve = curve ? 1 : 0;
    SetSegmentBox(seg);
    chain.back().m_vecSegments.push_back(seg);
  };
  for (const CPathElement& e : elements) {
    switch (e.m_nKind) {
      case CPathElement::kMove:
        // A move with no segments before it only shifts the start point; it opens no record and
        // finishes none.
        if (!chain.back().m_vecSegments.empty()) {
          if (!onFinish(chain, chain.size() - 1, true)) {
            stopped = true;
            return;
          }
          // This reference is good only until the push_back below, which may move the chain's
          // storage.
          const CCapturedPath& prev = chain.back();
          CCapturedPath next;
          next.m_rcPaintBox = prev.m_rcPaintBox;
          next.m_nNodeOrdinal = prev.m_nNodeOrdinal;
          next.m_nNodeNumber = chain.front().m_nNodeNumber;
          next.m_bFilled = chain.front().m_bFilled;
          next.m_fFillR = chain.front().m_fFillR;
          next.m_fFillG = chain.front().m_fFillG;
          next.m_fFillB = chain.front().m_fFillB;
          chain.push_back(std::move(next));
          k = 0;
        }
        s = p = e.m_pt[0];
        break;
      case CPathElement::kLine:
        addSegment(p, e.m_pt[0], nullptr, nullptr, false);
        p = e.m_pt[0];
        ++k;
        break;
      case CPathElement::kCurve:
        addSegment(p, e.m_pt[2], &e.m_pt[0], &e.m_pt[1], true);
        p = e.m_pt[2];
        ++k;
        break;
      case CPathElement::kClose:
        // The closing segment is added even when the path is already back at its start. A
        // rectangle therefore has four segments, or five if its last side was drawn explicitly,
        // and ClassifyRecord accepts both.
        addSegment(p, s, nullptr, nullptr, false);
        chain.back().m_bClosed = 1;
        p = s;
        ++k;
        break;
    }
  }
  // Set only when the walk reaches the end; after an early stop the caller must go by stopped.
  lastP = p;
  lastS = s;
  lastK = k;
}

}  // namespace

// Returns whether the record has a curve or a slanted segment, and may rewrite the record on the
// way. The caller must have set m_rcSegBox before, because the last step adjusts it.
bool ClassifyRecord(CCapturedPath& r) {
  std::vector<CCapturedSegment>& segs = r.m_vecSegments;
  if (segs.empty()) return false;
  bool curved = false, slanted = false;
  float minx = 65535, miny = 65535, maxx = -65535, maxy = -65535;
  // Copied now because the segments may be replaced below, while the original width is still
  // needed at the end.
  const float w1 = segs[0].m_fWidth;
  for (const CCapturedSegment& s : segs) {
    if (s.m_bCurve) curved = true;
    if (!slanted) {
      const float dx = s.m_ptStart.x - s.m_ptEnd.x;
      const float dy = s.m_ptStart.y - s.m_ptEnd.y;
      if (dx != 0 && dy != 0) {
        const double ratio = std::min(std::fabs(dx), std::fabs(dy)) / std::max(std::fabs(dx), std::fabs(dy));
        // The angle to the nearer axis is cut to whole degrees, so slanting starts at 6: 10 over
        // 100 is 5.7 degrees and passes as straight, 11 over 100 is 6.3 and does not.
        if (static_cast<int>(std::atan(ratio) * 180 / 3.14159265359) > 5) slanted = true;
      }
    }
    minx = std::min({minx, s.m_ptStart.x, s.m_ptEnd.x});
    miny = std::min({miny, s.m_ptStart.y, s.m_ptEnd.y});
    maxx = std::max({maxx, s.m_ptStart.x, s.m_ptEnd.x});
    maxy = std::max({maxy, s.m_ptStart.y, s.m_ptEnd.y});
  }
  if (!curved && (segs.size() == 4 || segs.size() == 5)) {
    const float bw = maxx - minx, bh = maxy - miny;
    CCapturedSegment line;
    bool thin = false;
    float t = 0;
    // A box 2 wide and 50 high becomes a vertical line of width 2 down its middle. A 2 by 2 square
    // fails bh > bw and becomes a horizontal line.
    if (bw < 3.1f && bh > bw) {
      t = bw;
      line.m_ptStart = {minx + bw / 2, miny};
      line.m_ptEnd = {minx + bw / 2, maxy};
      thin = true;
    } else if (bh < 3.1f) {
      t = bh;
      line.m_ptStart = {minx, miny + bh / 2};
      line.m_ptEnd = {maxx, miny + bh / 2};
      thin = true;
    }
    if (thin) {
      line.m_ptCtrl1 = line.m_ptCtrl2 = line.m_ptStart;
      line.m_fWidth = t;
      line.m_bStroked = 1;
      line.m_nDashClass = 0;
      // A filled shape passes its fill colour to the line; an outline keeps its stroke colour,
      // which must be read before segs is overwritten.
      if (r.m_bFilled) {
        line.m_fStrokeR = r.m_fFillR, line.m_fStrokeG = r.m_fFillG, line.m_fStrokeB = r.m_fFillB;
      } else {
        line.m_fStrokeR = segs[0].m_fStrokeR, line.m_fStrokeG = segs[0].m_fStrokeG, line.m_fStrokeB = segs[0].m_fStrokeB;
      }
      SetSegmentBox(line);
      segs.assign(1, line);
      // The box moves by half the thickness: x 10 to 12 and y 20 to 70 with t = 2 give {11, 21,
      // 13, 71}.
      r.m_rcSegBox = CIntRect{Trunc(minx + t / 2), Trunc(miny + t / 2), Trunc(maxx + t / 2), Trunc(maxy + t / 2)};
      r.m_bClosed = 0;
      // RecordFill recognises a rule by this flag having been cleared.
      r.m_bFilled = 0;
    }
  }
  // Gives a single line a box with some thickness. A filled rule from y 20.1 to 20.5 truncates to
  // 20 and 20, and the fill's width of 1 makes it 20 to 21.
  if (segs.size() == 1 && !segs[0].m_bCurve) {
    CIntRect& b = r.m_rcSegBox;
    if (b.x0 > b.x1) std::swap(b.x0, b.x1);
    if (b.y0 > b.y1) std::swap(b.y0, b.y1);
    if (b.x0 == b.x1) b.x1 = Trunc(static_cast<float>(b.x0) + w1);
    if (b.y0 == b.y1) b.y1 = Trunc(static_cast<float>(b.y0) + w1);
  }
  return curved || slanted;
}

void RecordFill(const std::vector<CPathElement>& elements, const CPathPaint& paint, CCaptureContext& cc,
                CCaptureRecords& records) {
  CCapturedPath first;
  first.m_bFilled = 1;
  first.m_fFillR = paint.m_rgb[0], first.m_fFillG = paint.m_rgb[1], first.m_fFillB = paint.m_rgb[2];
  first.m_rcPaintBox = paint.m_rcPaintBox;
  first.m_rcSegBox = paint.m_rcPaintBox;
  first.m_nNodeNumber = paint.m_nNodeNumber;
  first.m_nNodeOrdinal = paint.m_nNodeOrdinal;
  CCapturedSegment proto;  // width 1, unstroked
  // The first sub-path's extents, and whether it became a rule: a thin rule is no frame, so the rules
  // of a path of rules (a row's top rule, then the column rules under it) are all kept.
  CPointBox firstBox;
  bool firstIsRule = false;

  // Finishes record index of chain; false ends the call.
  auto finish = [&](std::vector<CCapturedPath>& chain, size_t index, bool atMove) {
    CCapturedPath& r = chain[index];
    r.m_rcSegBox = SegmentBox(r);
    // Taken before ClassifyRecord, which may reduce the sub-path to one line and lose its extents.
    if (index == 0) {
      firstBox = PointBox(r);
    } else if (!firstIsRule && FirstOverlaps(firstBox, PointBox(r))) {
      // A frame keeps only its first record, marked as clipped; the records made since are dropped
      // and the walk ends.
      chain.resize(1);
      chain[0].m_bClipped = 1;
      return false;
    }
    const bool filled = r.m_bFilled;
    const bool slantedOrCurved = ClassifyRecord(r);
    if (index == 0) firstIsRule = filled && !r.m_bFilled;
    // A curved or slanted sub-path that ends at a move stops the walk: the records so far are kept
    // and the rest of the path is not recorded.
    if (slantedOrCurved && atMove) {
      r.m_bClipped = 1;
      return false;
    }
    // A near-white fill is visible only where it overlaps something drawn earlier. This comes
    // after ClassifyRecord because a fill turned into a rule counts as unfilled.
    const bool coloured = !IsNearWhite(r);
    r.m_bVisible = (!r.m_bFilled || coloured ||
                    cc.OverlapsDrawnRect(r.m_rcSegBox.x0, r.m_rcSegBox.y0, r.m_rcSegBox.x1, r.m_rcSegBox.y1))
                       ? 1
                       : 0;
    if (r.m_bVisible) {
      if (paint.m_nClipDepth > 0 && SticksOut(r.m_rcPaintBox, r.m_rcSegBox)) {
        r.m_bClipped = 1;
      } else if (r.m_bClipped != 1) {
        r.m_bClipped = 0;
        if (r.m_bFilled && coloured) cc.AddDrawnRect(r.m_rcSegBox.x0, r.m_rcSegBox.y0, r.m_rcSegBox.x1, r.m_rcSegBox.y1);
      }
    }
    return true;
  };

  std::vector<CCapturedPath> chain;
  CPoint p, s;
  int k = 0;
  bool stopped = false;
  WalkElements(elements, std::move(first), proto, chain, p, s, k, stopped, finish);
  if (!stopped) {
    CCapturedPath& last = chain.back();
    // Filling closes an open sub-path implicitly. A single line encloses no area and becomes
    // unfilled; three sides of a rectangle gain the fourth, so that ClassifyRecord can recognise
    // it.
    if (!elements.empty() && (p.x != s.x || p.y != s.y)) {
      if (k < 2) {
        last.m_bFilled = 0;
      } else {
        CCapturedSegment seg = proto;
        seg.m_ptStart = p;
        seg.m_ptEnd = s;
        seg.m_ptCtrl1 = seg.m_ptCtrl2 = p;
        SetSegmentBox(seg);
        last.m_vecSegments.push_back(seg);
      }
    }
    // Must follow the closing segment, so that the box and the classification include it.
    finish(chain, chain.size() - 1, false);
  }
  // Appended only now, since a later sub-path can still shorten the chain.
  for (CCapturedPath& r : chain) records.AppendPath(std::move(r));
}

void RecordStroke(const std::vector<CPathElement>& elements, const CPathPaint& paint, CCaptureContext& cc,
                  CCaptureRecords& records) {
  auto found = records.m_mapFirstPath.find(paint.m_nNodeNumber);
  // An invisible fill is passed over, and its stroke gets records of its own below.
  if (found != records.m_mapFirstPath.end() && records.m_vecPaths[found->second].m_bVisible) {
    // The stroke of the painting operator that made this fill.
    CCapturedPath& r = records.m_vecPaths[found->second];
    for (CCapturedSegment& seg : r.m_vecSegments) {
      seg.m_fStrokeR = paint.m_rgb[0], seg.m_fStrokeG = paint.m_rgb[1], seg.m_fStrokeB = paint.m_rgb[2];
      seg.m_bStroked = 1;
      seg.m_fWidth = paint.m_fWidth;
      seg.m_nDashClass = paint.m_nDashClass;
    }
    if (!r.m_vecSegments.empty()) {
      // The box grows by half the line width on each side: {10, 20, 50, 60} with width 3 becomes
      // {8, 18, 51, 61} after truncation.
      const float h = r.m_vecSegments[0].m_fWidth / 2;
      CIntRect& b = r.m_rcSegBox;
      b = CIntRect{Trunc(static_cast<float>(b.x0) - h), Trunc(static_cast<float>(b.y0) - h),
                   Trunc(static_cast<float>(b.x1) + h), Trunc(static_cast<float>(b.y1) + h)};
    }
    ClassifyRecord(r);
    return;
  }

  CCapturedPath first;
  first.m_rcPaintBox = paint.m_rcPaintBox;
  first.m_nNodeNumber = paint.m_nNodeNumber;
  first.m_nNodeOrdinal = paint.m_nNodeOrdinal;
  CCapturedSegment proto;
  proto.m_fStrokeR = paint.m_rgb[0], proto.m_fStrokeG = paint.m_rgb[1], proto.m_fStrokeB = paint.m_rgb[2];
  proto.m_bStroked = 1;
  proto.m_fWidth = paint.m_fWidth;
  proto.m_nDashClass = paint.m_nDashClass;

  // Never ends the walk, so stopped needs no test here. Sub-paths that stick out of the clip are
  // registered as drawn too, unlike in RecordFill.
  auto finish = [&](std::vector<CCapturedPath>& chain, size_t index, bool) {
    CCapturedPath& r = chain[index];
    r.m_rcSegBox = SegmentBox(r);
    r.m_bClipped = paint.m_nClipDepth > 0 && SticksOut(r.m_rcPaintBox, r.m_rcSegBox) ? 1 : 0;
    cc.AddDrawnRect(r.m_rcSegBox.x0, r.m_rcSegBox.y0, r.m_rcSegBox.x1, r.m_rcSegBox.y1);
    return true;
  };

  std::vector<CCapturedPath> chain;
  CPoint p, s;
  int k = 0;
  bool stopped = false;
  WalkElements(elements, std::move(first), proto, chain, p, s, k, stopped, finish);
  finish(chain, chain.size() - 1, false);
  // Has to come after finish, which would otherwise overwrite the adjusted box with the plain
  // segment box.
  ClassifyRecord(chain.front());
  for (CCapturedPath& r : chain) records.AppendPath(std::move(r));
}

}  // namespace nsPDFCapture
