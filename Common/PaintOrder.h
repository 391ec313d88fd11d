// The order in which a page painted its vector shapes and pictures, shared by the writers that
// place both kinds of objects on a page (Word, PowerPoint).
#pragma once

#include <cstdint>
#include <vector>

#include "Common/BaseData/BaseData.h"

// A shape or picture of a page with its paint-order number. Points into the page; owns nothing.
struct CZOrderItem {
  int64_t m_nZOrder = 0;
  bool m_bIsShape = false;
  nsPDFData::CImageObject* m_pImage = nullptr;
  nsPDFData::CPathObject* m_pShape = nullptr;
};

// The page's paths, then its pictures, sorted by paint-order number (ascending; objects with equal
// numbers keep that order). Null entries are left out.
std::vector<CZOrderItem> collectPaintOrder(const nsPDFData::CTextPage& page);
