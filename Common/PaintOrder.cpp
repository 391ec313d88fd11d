/*
 * Gathers pointers to a page's paths and pictures and sorts them by paint number; they stay usable
 * only while the page's objects live.
 */
#include "Common/PaintOrder.h"

#include <algorithm>

std::vector<CZOrderItem> collectPaintOrder(const nsPDFData::CTextPage& page) {
  std::vector<CZOrderItem> items;
  for (nsPDFData::CPathObject* path : page.m_vecPaths)
    if (path != nullptr) items.push_back(CZOrderItem{path->m_nNodeNum, true, nullptr, path});
  for (nsPDFData::CImageObject* image : page.m_lstImages)
    if (image != nullptr) items.push_back(CZOrderItem{image->m_nNodeNum, false, image, nullptr});
  // Stability keeps paths, pushed first, ahead of pictures with equal numbers.
  std::stable_sort(items.begin(), items.end(),
                   [](const CZOrderItem& a, const CZOrderItem& b) { return a.m_nZOrder < b.m_nZOrder; });
  return items;
}
