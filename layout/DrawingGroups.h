// Grouping a page's drawings into pictures: clusters of many small vector paths (charts, logos, maps)
// become picture regions of the page's image list, to be cut out of the rendered page later; simple
// drawings stay vector shapes. Also tidies the page's image rectangles: clipped to the page, merged
// where they overlap, and ordered.
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// The capture's test whether a box overlaps one of the user's image areas substantially (the reader
// passes its OverlapsAnyGrid).
typedef bool (*OverlapsAnyGridFunc)(const std::vector<CGrid*>& grids, const CLayout& box);

// The graphics pass of every destination but EPUB: box-only paths become images, overlapping drawings
// are grouped, complex groups (more segments than the square root of their area) become pictures,
// remaining paths inside a picture are absorbed by it, and the images are normalised. A page left with
// more than 10000 images becomes one page picture. overlapsImageArea tests boxes against the page's
// m_vecImageAreas (it may be null for a page without image areas).
void GroupPageGraphics(CTextPage* page, OverlapsAnyGridFunc overlapsImageArea);

// Clips the page's images to the page (from the left and top, and to its size), deletes images
// thinner than 0.1, merges images that overlap, and sorts the list by node number.
void NormalizePageImages(CTextPage* page);

// Stable sort of the page's images by top.
void SortPageImages(CTextPage* page);

// True when some word in the cells of the grid's table has a near-white text colour (red, green and
// blue all above 0.9).
bool HasNearWhiteText(const CGrid* grid);

// Replaces every image and path of the page by one picture of the whole page (node number 1).
void ReplaceWithPagePicture(CTextPage* page);

}  // namespace nsPDFData
