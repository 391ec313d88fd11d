// Small inline helpers of the table and decoration passes: the table-line rectangle
// of a ruling line, and typed access to the nodes of a page's text tree.
#pragma once

#include "Common/BaseData/BaseData.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

// The line as an axis-parallel rectangle (what x, y, width and height of a ruling or grid line mean).
inline CLayout& TL(CLineObject* line) { return line->m_tableLine.m_layout; }
inline const CLayout& TL(const CLineObject* line) { return line->m_tableLine.m_layout; }

// A container node (line, paragraph group, block or flow), or null for a word or another kind.
inline CTextLine* AsContainer(CTextBase* node) {
  return node && node->m_type != emWord && node->m_type != emPage ? static_cast<CTextLine*>(node) : nullptr;
}

// A text line (kind 1), or null.
inline CTextLine* AsTextLine(CTextBase* node) {
  return node && node->m_type == emLine ? static_cast<CTextLine*>(node) : nullptr;
}

// A word (kind 0), or null.
inline CTextWord* AsWord(CTextBase* node) {
  return node && node->m_type == emWord ? static_cast<CTextWord*>(node) : nullptr;
}

}  // namespace nsPDFData
