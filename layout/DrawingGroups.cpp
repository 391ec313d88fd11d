/*
 * Decides for each path of a page whether it is deleted, drawn as part of a picture or kept as a
 * vector shape, and tidies the image list. The page's lists own their objects through raw
 * pointers, so a path that leaves its vector is either deleted or put back at the end. Groups form
 * in two sweeps, by height into bands and then by horizontal position inside a band, and dense
 * groups become images. Images are normalised before the leftover paths are tested against them,
 * so that test sees merged, clipped rectangles.
 */
#include "layout/DrawingGroups.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

namespace {

constexpr size_t kMaxPageImages = 10000;

// Paths that overlap one another, with the union of their boxes.
struct DrawingGroup {
  std::vector<CPathObject*> paths;
  CLayout rect;
};

// Groups at about the same height, with the union of their rectangles.
struct DrawingBand {
  std::list<DrawingGroup> groups;
  CLayout rect;
};

bool OverlapsVertically(const CLayout& a, const CLayout& b) { return IntersectRect(a, b).siz.sy > 0; }
bool OverlapsHorizontally(const CLayout& a, const CLayout& b) { return IntersectRect(a, b).siz.sx > 0; }

// Recurses through words and children and stops at the first near-white word, so one such word is
// enough. A page node counts as having none.
bool WordsNearWhite(const CTextBase* node) {
  if (node->m_type == emWord) {
    const auto* w = static_cast<const CTextWord*>(node);
    return w->m_dRed > 0.9 && w->m_dGreen > 0.9 && w->m_dBlue > 0.9;
  }
  if (node->m_type == emPage) return false;
  const auto* c = static_cast<const CTextLine*>(node);
  for (const CTextBase* w : c->m_lstWords)
    if (WordsNearWhite(w)) return true;
  for (const CTextBase* ch : c->m_lstChildren)
    if (WordsNearWhite(ch)) return true;
  return false;
}

// Whether a box-only path is dropped: its picture comes from a user image area, or it lies inside a
// table whose text does not need it as a dark background.
bool DropBoxOnlyPath(const CTextPage* page, const CPathObject* p, OverlapsAnyGridFunc overlapsImageArea) {
  // A null function skips the image-area test. A table with near-white text does not end the loop,
  // so another table around the same box can still drop the path.
  if (overlapsImageArea && overlapsImageArea(page->m_vecImageAreas, p->m_rasterBox)) return true;
  for (const CGrid* g : page->m_vecTableGrids)
    if (IsRectInsideTol(g->m_layout, p->m_rasterBox, 6) && !HasNearWhiteText(g)) return true;
  return false;
}

size_t SegmentCount(const DrawingGroup& g) {
  size_t n = 0;
  for (const CPathObject* p : g.paths) n += p->m_vecLines.size();
  return n;
}

// Needs at least 5 segments, 2 units in both directions, and more segments than the root of the
// area: a 30 by 30 group (root 30) is complex from 31 segments on. A rule thinner than 2 stays a
// shape however many segments it has.
bool IsComplex(const DrawingGroup& g) {
  const size_t n = SegmentCount(g);
  const float w = g.rect.siz.sx, h = g.rect.siz.sy;
  if (!(n > 4 && w >= 2 && h >= 2)) return false;
  // Compared in floating point: a huge box must not overflow an integer conversion.
  return std::floor(std::sqrt(static_cast<double>(w * h))) < static_cast<double>(n);
}

// The image whose rectangle grown by the path's margin holds the path's box, or null.
CImageObject* AbsorbingImage(CTextPage* page, const CPathObject* p) {
  // A filled path may stick out by 2, a stroked one by half the width of its first segment, so by
  // 1.5 for a width of 3.
  const float d = p->m_bFilled ? 2.0f : (p->m_vecLines.empty() ? 0.0f : 0.5f * p->m_vecLines[0]->m_fWidth);
  for (CImageObject* img : page->m_lstImages)
    if (IsRectInsideTol(img->m_layout, p->m_layout, d)) return img;
  return nullptr;
}

}  // namespace

bool HasNearWhiteText(const CGrid* grid) {
  if (!grid->m_pLogicTable) return false;
  for (const CLogicUnitCell* cell : grid->m_pLogicTable->m_vecLogicCells)
    if (cell->m_pContent && WordsNearWhite(cell->m_pContent)) return true;
  return false;
}

// Frees the objects, so pointers to the page's former images or paths held elsewhere dangle
// afterwards.
void ReplaceWithPagePicture(CTextPage* page) {
  for (CImageObject* img : page->m_lstImages) delete img;
  page->m_lstImages.clear();
  for (CPathObject* p : page->m_vecPaths) delete p;
  page->m_vecPaths.clear();
  auto* picture = new CImageObject;
  picture->m_layout = page->m_layout;
  picture->m_nNodeNum = 1;
  page->m_lstImages.push_back(picture);
}

void SortPageImages(CTextPage* page) {
  page->m_lstImages.sort([](const CImageObject* a, const CImageObject* b) { return a->m_layout.pos.y < b->m_layout.pos.y; });
}

void NormalizePageImages(CTextPage* page) {
  const float W = page->m_layout.siz.sx, H = page->m_layout.siz.sy;
  for (auto it = page->m_lstImages.begin(); it != page->m_lstImages.end();) {
    CLayout& r = (*it)->m_layout;
    // Clipping at the left moves the edge and shrinks the width: x -10 with width 50 becomes x 0
    // with width 40. An image wholly left of or above the page ends with a size of zero or less
    // and is deleted below.
    if (r.pos.x < 0) {
      r.siz.sx -= std::fabs(r.pos.x);
      r.pos.x = 0;
    }
    if (r.pos.y < 0) {
      r.siz.sy -= std::fabs(r.pos.y);
      r.pos.y = 0;
    }
    if (r.siz.sx > W) r.siz.sx = W;
    if (r.siz.sy > H) r.siz.sy = H;
    if (r.siz.sx < 0.1f || r.siz.sy < 0.1f) {
      delete *it;
      it = page->m_lstImages.erase(it);
    } else {
      ++it;
    }
  }
  if (page->m_lstImages.empty()) return;

  std::list<CImageObject*> all;
  all.swap(page->m_lstImages);
  // Sorted by top, each image is compared with just the last band. The band's box is the union so
  // far: images spanning 0-10, 8-20 and 15-30 share one band although the first and third do not
  // meet.
  all.sort([](const CImageObject* a, const CImageObject* b) { return a->m_layout.pos.y < b->m_layout.pos.y; });
  struct ImageBand {
    std::list<CImageObject*> images;
    CLayout rect;
  };
  std::list<ImageBand> bands;
  for (CImageObject* img : all) {
    if (!bands.empty() && OverlapsVertically(bands.back().rect, img->m_layout)) {
      bands.back().images.push_back(img);
      bands.back().rect = UnionRect(bands.back().rect, img->m_layout);
    } else {
      bands.push_back({{img}, img->m_layout});
    }
  }
  for (ImageBand& band : bands) {
    band.images.sort([](const CImageObject* a, const CImageObject* b) { return a->m_layout.pos.x < b->m_layout.pos.x; });
    CImageObject* current = nullptr;
    for (CImageObject* img : band.images) {
      // Inside a band horizontal overlap alone merges, even for two images at different heights
      // that a third one linked.
      if (current && OverlapsHorizontally(current->m_layout, img->m_layout)) {
        current->m_layout = UnionRect(current->m_layout, img->m_layout);
        // The higher node number decides where the merged image stands in the final sort.
        current->m_nNodeNum = std::max(current->m_nNodeNum, img->m_nNodeNum);
        delete img;
        continue;
      }
      if (current) page->m_lstImages.push_back(current);
      current = img;
    }
    if (current) page->m_lstImages.push_back(current);
  }
  page->m_lstImages.sort([](const CImageObject* a, const CImageObject* b) { return a->m_nNodeNum < b->m_nNodeNum; });
}

void GroupPageGraphics(CTextPage* page, OverlapsAnyGridFunc overlapsImageArea) {
  if (page->m_vecPaths.empty()) {
    if (!page->m_lstImages.empty()) NormalizePageImages(page);
    return;
  }
  // Classify every path: deleted, turned into an image, or a drawing group of its own.
  std::list<DrawingBand> bands;
  std::vector<CPathObject*> paths;
  // From here the page holds no paths: each one must be deleted or reach the kept list, or it
  // leaks.
  paths.swap(page->m_vecPaths);
  for (CPathObject* p : paths) {
    const CLayout& box = p->m_layout;
    // Both directions must be small, so a visible rule of 1 by 200 stays.
    if (!p->m_bVisible || (box.siz.sx <= 2 && box.siz.sy <= 2)) {
      delete p;
      continue;
    }
    if (p->m_bBoxOnly) {
      if (!DropBoxOnlyPath(page, p, overlapsImageArea)) {
        auto* img = new CImageObject;
        img->m_layout = p->m_rasterBox;
        img->m_fPixelWidth = box.siz.sx;
        img->m_fPixelHeight = box.siz.sy;
        img->m_nNodeNum = p->m_nNodeNum;
        page->m_lstImages.push_back(img);
      }
      delete p;
      continue;
    }
    DrawingBand band;
    band.groups.push_back({{p}, box});
    band.rect = box;
    bands.push_back(std::move(band));
  }
  if (bands.empty()) {
    if (!page->m_lstImages.empty()) NormalizePageImages(page);
    return;
  }

  // Bands by vertical overlap, then groups inside each band by horizontal overlap.
  bands.sort([](const DrawingBand& a, const DrawingBand& b) { return a.rect.pos.y < b.rect.pos.y; });
  for (auto cur = bands.begin(); cur != bands.end(); ++cur) {
    auto next = std::next(cur);
    // The box grows with each merge, so a path can join a band through another path. Splicing
    // empties the next band before it is erased.
    while (next != bands.end() && OverlapsVertically(cur->rect, next->rect)) {
      cur->groups.splice(cur->groups.end(), next->groups);
      cur->rect = UnionRect(cur->rect, next->rect);
      next = bands.erase(next);
    }
  }
  for (DrawingBand& band : bands) {
    band.groups.sort([](const DrawingGroup& a, const DrawingGroup& b) { return a.rect.pos.x < b.rect.pos.x; });
    for (auto cur = band.groups.begin(); cur != band.groups.end(); ++cur) {
      auto next = std::next(cur);
      while (next != band.groups.end() && OverlapsHorizontally(cur->rect, next->rect)) {
        cur->paths.insert(cur->paths.end(), next->paths.begin(), next->paths.end());
        cur->rect = UnionRect(cur->rect, next->rect);
        next = band.groups.erase(next);
      }
    }
  }

  // Complex groups become pictures.
  for (DrawingBand& band : bands)
    for (auto g = band.groups.begin(); g != band.groups.end();) {
      if (!IsComplex(*g)) {
        ++g;
        continue;
      }
      // The paths are freed below even when an image area covers the group and no picture is made.
      if (!(overlapsImageArea && overlapsImageArea(page->m_vecImageAreas, g->rect))) {
        int64_t node = INT64_MAX;  // the group always has paths: this becomes their smallest number
        for (const CPathObject* p : g->paths) node = std::min(node, p->m_nNodeNum);
        auto* img = new CImageObject;
        // The origin stays and the size grows by 2, so 100 by 50 becomes 102 by 52.
        img->m_layout = MakeRect(g->rect.pos.x, g->rect.pos.y, g->rect.siz.sx + 2, g->rect.siz.sy + 2);
        img->m_nNodeNum = node;
        page->m_lstImages.push_back(img);
      }
      for (CPathObject* p : g->paths) delete p;
      g = band.groups.erase(g);
    }

  if (!page->m_lstImages.empty()) NormalizePageImages(page);

  // Remaining paths: absorbed by a picture that holds them, or kept as shapes.
  std::vector<CPathObject*> kept;
  for (DrawingBand& band : bands)
    for (DrawingGroup& g : band.groups)
      for (CPathObject* p : g.paths) {
        CImageObject* img = page->m_lstImages.empty() ? nullptr : AbsorbingImage(page, p);
        if (img) {
          // The grown image may hold later paths that it did not hold before; the images are not
          // normalised again after this.
          img->m_layout = UnionRect(img->m_layout, p->m_layout);
          delete p;
        } else {
          kept.push_back(p);
        }
      }
  // Banding reordered the paths by position; this restores node order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const CPathObject* a, const CPathObject* b) { return a->m_nNodeNum < b->m_nNodeNum; });
  page->m_vecPaths = std::move(kept);

  // Must follow the assignment of the kept paths, so that the replacement frees them too.
  if (page->m_lstImages.size() > kMaxPageImages) ReplaceWithPagePicture(page);
}

}  // namespace nsPDFData
