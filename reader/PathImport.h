// Rules of the path and image import that the tests call directly.
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

// Whether the box lies within one of the user's image areas.
bool IsBoxInImageArea(const std::vector<nsPDFData::CGrid*>& areas, const nsPDFData::CLayout& box);
// Turns a path's single thick straight segment into the four unstroked edges of a rectangle.
void WideLineToBox(nsPDFData::CPathObject* path);
// False for tiny paths and far-off backgrounds; clips 1-, 4- and 5-segment straight paths that
// stick out of the page to the page box.
bool AcceptPagePath(nsPDFData::CPathObject* path, const nsPDFData::CTextPage* page);
