/*
 * Keeps what the passes over a page note down (clipped glyphs, drawn rectangles, nodes to skip,
 * fake-bold nodes), answers lookups in it and supplies the rectangle tests. The capture device
 * adds glyphs its clip hides and the boxes of images and shadings. Lookups by ordinal or node
 * number stop at the first larger key, so they need ascending registries. No registry method takes
 * the capture lock; callers must hold it.
 */
#include "reader/capture/CaptureContext.h"

#include <algorithm>
#include <cmath>

#include "layout/RectHelper.h"

namespace nsPDFCapture {

using nsPDFData::CLayout;

// The mutex is not recursive: a thread that holds a CCaptureLock must not take a second one.
std::mutex& CaptureMutex() {
  static std::mutex mutex;
  return mutex;
}

void CCaptureContext::ResetForDocument() {
  m_bGlyphNamesDecided = 0;
  m_bHexGlyphNames = 0;
  // Both maps are keyed by object number, which another document can use for a different map, so
  // old entries must go.
  m_mapEmptyToUnicode.clear();
  m_mapToUnicodeEntries.clear();
  m_nToUnicodeEntriesLeft = kMaxToUnicodeEntries;
}

void CCaptureContext::AddClippedGlyph(int ordinal, int glyphIndex) {
  const auto glyph = static_cast<uint16_t>(static_cast<uint32_t>(glyphIndex) & 0xFFFFu);
  // Only the last entry is compared, so a node's glyphs must arrive together.
  if (!m_vecClippedGlyphs.empty() && m_vecClippedGlyphs.back().m_nOrdinal == ordinal) {
    m_vecClippedGlyphs.back().m_vecGlyphs.push_back(glyph);
    return;
  }
  m_vecClippedGlyphs.push_back({ordinal, {glyph}});
}

bool CCaptureContext::IsClippedGlyph(int ordinal, int glyphIndex) const {
  const auto glyph = static_cast<uint16_t>(static_cast<uint32_t>(glyphIndex) & 0xFFFFu);
  for (const CClippedGlyphs& entry : m_vecClippedGlyphs) {
    if (entry.m_nOrdinal < ordinal) continue;
    if (entry.m_nOrdinal > ordinal) return false;
    for (uint16_t g : entry.m_vecGlyphs) {
      if (g == glyph) return true;
      if (g > glyph) return false;
    }
    return false;
  }
  return false;
}

void CCaptureContext::AddDrawnRect(int x0, int y0, int x1, int y1) { m_lstDrawnRects.push_back({x0, y0, x1, y1}); }

bool CCaptureContext::OverlapsDrawnRect(int x0, int y0, int x1, int y1) const {
  const CIntRect r{x0, y0, x1, y1};
  for (const CIntRect& d : m_lstDrawnRects)
    if (OverlapsIntRect(d, r)) return true;
  return false;
}

void CCaptureContext::AddSkipNode(int64_t nodeNumber, const CLayout& rect) {
  // Scans the whole list, since it may not be sorted yet.
  for (const CSkipNode& s : m_lstSkipNodes)
    if (s.m_nNodeNumber == nodeNumber) return;
  m_lstSkipNodes.push_back({nodeNumber, rect});
}

bool CCaptureContext::IsSkipNode(int64_t nodeNumber) const {
  for (const CSkipNode& s : m_lstSkipNodes) {
    if (s.m_nNodeNumber == nodeNumber) return true;
    if (s.m_nNodeNumber > nodeNumber) return false;
  }
  return false;
}

// Call after the last AddSkipNode: with 5, 9, 4 in the list, IsSkipNode(4) would stop at 5 and
// return false.
void CCaptureContext::SortSkipNodes() { m_lstSkipNodes.sort(CompareSkipNodes); }

// Nothing sorts this registry, so ordinals must be added in ascending order; repeats do no harm.
void CCaptureContext::AddFakeBoldNode(int ordinal) { m_vecFakeBoldNodes.push_back(ordinal); }

bool CCaptureContext::IsFakeBoldNode(int ordinal) const {
  for (int n : m_vecFakeBoldNodes) {
    if (n == ordinal) return true;
    if (n > ordinal) return false;
  }
  return false;
}

bool CompareSkipNodes(const CSkipNode& a, const CSkipNode& b) { return a.m_nNodeNumber < b.m_nNodeNumber; }

bool ComparePathsByOrdinal(const nsPDFData::CPathObject* a, const nsPDFData::CPathObject* b) {
  return a->m_nNodeOrdinal < b->m_nNodeOrdinal;
}

bool CompareImagesByOrdinal(const nsPDFData::CImageObject* a, const nsPDFData::CImageObject* b) {
  return a->m_nNodeOrdinal < b->m_nNodeOrdinal;
}

bool OverlapsIntRect(const CIntRect& a, const CIntRect& b) {
  const float xa = static_cast<float>(std::min(a.x0, a.x1)), ya = static_cast<float>(std::min(a.y0, a.y1));
  const float wa = static_cast<float>(std::abs(a.x1 - a.x0)), ha = static_cast<float>(std::abs(a.y1 - a.y0));
  const float xb = static_cast<float>(std::min(b.x0, b.x1)), yb = static_cast<float>(std::min(b.y0, b.y1));
  const float wb = static_cast<float>(std::abs(b.x1 - b.x0)), hb = static_cast<float>(std::abs(b.y1 - b.y0));
  // Touching edges do not count: spans 0..10 and 10..20 give 10 - 10 = 0.
  return std::min(xa + wa, xb + wb) - std::max(xa, xb) > 0 && std::min(ya + ha, yb + hb) - std::max(ya, yb) > 0;
}

bool LiesWithin(const CLayout& outer, const CLayout& inner) {
  const CLayout i = nsPDFData::IntersectRect(outer, inner);
  // The tests against zero matter for an inner box under one unit: at width 0.8 the limit is -0.2,
  // which an empty overlap would pass.
  return i.siz.sx > 0 && i.siz.sy > 0 && i.siz.sx > inner.siz.sx - 1 && i.siz.sy > inner.siz.sy - 1;
}

bool OverlapsSubstantially(const CLayout& a, const CLayout& b) {
  const CLayout i = nsPDFData::IntersectRect(a, b);
  if (!(i.siz.sx > 0 && i.siz.sy > 0)) return false;
  if (i.siz.sx > 6 && i.siz.sy > 6) return true;
  // For b of 30 x 5, an overlap of 10 x 4 fails: 4 exceeds 3.33, but 10 does not exceed 20.
  return i.siz.sx > (b.siz.sx + b.siz.sx) / 3 && i.siz.sy > (b.siz.sy + b.siz.sy) / 3;
}

bool OverlapsAnyGrid(const std::vector<nsPDFData::CGrid*>& grids, const CLayout& b) {
  for (const nsPDFData::CGrid* g : grids)
    if (g && OverlapsSubstantially(g->m_layout, b)) return true;
  return false;
}

}  // namespace nsPDFCapture
