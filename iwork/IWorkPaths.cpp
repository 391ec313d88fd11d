/*
 * Decides whether a page path shows at all and turns its segments into Bezier path text. Both
 * functions pass over null segment pointers. The text is built in one walk that remembers where
 * the current sub-path began, where the last segment ended and whether a curve occurred.
 */
#include "iwork/IWorkPaths.h"

#include <cmath>
#include <vector>

#include "iwork/IWorkXmlHelper.h"

using nsPDFData::CLineObject;
using nsPDFData::CPathObject;
using nsPDFData::CPoint;

bool IWorkPathIsVisible(const CPathObject& path) {
  const nsPDFData::CColor& fill = path.m_fillColor;
  const bool nearWhite = fill.m_dRed >= 250 && fill.m_dGreen >= 250 && fill.m_dBlue > 250;
  if (path.m_bFilled && !nearWhite && fill.m_dAlpha != 0) return true;
  for (const CLineObject* segment : path.m_vecLines)
    if (segment && segment->m_color.m_dAlpha != 0) return true;
  return false;
}

namespace {

// Ends less than 0.01 apart on both axes count as joined, so rounding in the coordinates does not
// split a path.
bool SamePoint(const CPoint& a, const CPoint& b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; }

}  // namespace

std::wstring IWorkPathText(const CPathObject& path, bool pointFromOrigin) {
  const float ox = path.m_layout.pos.x, oy = path.m_layout.pos.y;
  auto point = [ox, oy](const CPoint& p) { return IWorkFloatText(p.x - ox) + L" " + IWorkFloatText(p.y - oy); };
  // Nulls are dropped first, so the size test and front() and back() below deal with real
  // segments.
  std::vector<const CLineObject*> segments;
  for (const CLineObject* s : path.m_vecLines)
    if (s) segments.push_back(s);
  if (segments.empty()) return std::wstring();
  if (segments.size() == 1) {
    const CLineObject& s = *segments.front();
    if (s.m_bCurve)
      return L"M " + point(s.m_ptStart) + L" C " + point(s.m_ptCtrl1) + L" " + point(s.m_ptCtrl2) + L" " +
             point(s.m_ptEnd) + L" ";
    if (pointFromOrigin && s.m_ptStart.x == s.m_ptEnd.x && s.m_ptStart.y == s.m_ptEnd.y &&
        s.m_ptCtrl1.x == s.m_ptCtrl2.x && s.m_ptCtrl1.y == s.m_ptCtrl2.y && s.m_ptCtrl1.x == s.m_ptStart.x &&
        s.m_ptCtrl1.y == s.m_ptStart.y)
      return L"M 0 0 L " + point(s.m_ptEnd);
    return L"M " + point(s.m_ptStart) + L" L " + point(s.m_ptEnd);
  }
  std::wstring text = L"M " + point(segments.front()->m_ptStart);
  CPoint subStart = segments.front()->m_ptStart;
  CPoint previousEnd = subStart;
  bool subStraight = true;
  int subCount = 0;
  for (const CLineObject* s : segments) {
    // A gap ends the current sub-path: it is closed if it qualifies, then the state restarts at
    // the new segment.
    if (subCount > 0 && !SamePoint(s->m_ptStart, previousEnd)) {
      if (subStraight && subCount >= 2 && SamePoint(previousEnd, subStart)) text += L"Z";
      text += L" M " + point(s->m_ptStart);
      subStart = s->m_ptStart;
      subStraight = true;
      subCount = 0;
    }
    if (s->m_bCurve) {
      text += L"C " + point(s->m_ptCtrl1) + L" " + point(s->m_ptCtrl2) + L" " + point(s->m_ptEnd) + L" ";
      subStraight = false;
    } else {
      text += L" L " + point(s->m_ptEnd) + L" ";
    }
    previousEnd = s->m_ptEnd;
    ++subCount;
  }
  // The last sub-path has no following gap to close it. A triangle (0,0), (10,0), (0,10) ends with
  // a line to (0,0), then Z and a move to (0,10), the start of its last side.
  if (subStraight && subCount >= 2 && SamePoint(previousEnd, subStart))
    text += L"Z M " + point(segments.back()->m_ptStart);
  return text;
}
