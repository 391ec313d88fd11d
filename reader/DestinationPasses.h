// The analysis of a captured page for its destination, in three steps: decorations and tables,
// graphics (both before the links are imported) and layout (after them).
#pragma once

#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "layout/Decorations.h"

struct CDestinationOptions {
  int m_nDestType = 0;
  int m_nWordOption = 0;
  bool m_bUseTableAreas = false;
  bool m_bEpubTableToImage = false;
  bool m_bEpubNeedImage = false;
};

// Underlines, strike-throughs and highlights, then tables (from the user's areas or detected),
// then removal of the consumed shapes, whose nodes are appended to consumed. Runs for every
// destination but EPUB, and for EPUB only when its tables become pictures.
void RunDecorationAndTableStep(nsPDFData::CTextPage* page, const CDestinationOptions& opt,
                               const std::vector<nsPDFData::CGrid*>& tableAreas, bool bTables, bool bBaseOnData,
                               bool bMinimunDivide, std::vector<nsPDFData::CPathObject*>& lineCandidates,
                               std::vector<nsPDFData::CPathObject*>& fillRects,
                               std::vector<nsPDFData::CConsumedNode>& consumed);

// EPUB: normalises and orders the page's images when they are wanted; every other destination
// groups complex drawings into pictures.
void RunGraphicsStep(nsPDFData::CTextPage* page, const CDestinationOptions& opt);
