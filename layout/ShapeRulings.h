// Ruling lines that a reader sees in shapes the ruling-line extraction leaves out: the stroked
// outline of a filled shape (boxes drawn with a fill and a stroke), the visible edges of filled
// rectangles (tables of filled cells with white gaps, headers in a coloured band), thin filled bars
// drawn in place of rules, and near-white rules laid over a coloured fill.
//
// The lines serve the table detection's second look at a page, after the tables of the ruling lines
// are taken: new lines are owned here; the page's own segments that take part are views, and their
// table-line state is restored when the set is destroyed, so the page keeps what the first look left.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

class CShapeRulings {
 public:
  CShapeRulings() = default;
  ~CShapeRulings();
  CShapeRulings(const CShapeRulings&) = delete;
  CShapeRulings& operator=(const CShapeRulings&) = delete;

  // Collects the lines of the page's paths, sorted and merged as ruling lines are.
  void Collect(const std::vector<CPathObject*>& paths, float pageWidth, float pageHeight);

  // Adds the ruling lines that the extraction gave and no accepted table consumed, and merges the
  // whole set again.
  void JoinRulingLines(const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert);

  // True when the shapes added a line to the page's ruling lines.
  bool AddsLines() const { return m_bAdds; }

  // Marks the filled bars that serve as rules inside the rectangle as consumed (drawn by the table).
  void ConsumeBars(const CLayout& rect);

  std::list<CLineObject*> m_lstHori;  // sorted by y
  std::list<CLineObject*> m_lstVert;  // sorted by x

 private:
  void Keep(CLineObject* line);
  void Merge();
  CLineObject* NewLine(float x, float y, float w, float h, const CColor& color, bool stroked, int64_t node);

  std::vector<std::unique_ptr<CLineObject>> m_vecOwned;
  std::vector<std::pair<CLineObject*, struTableLine>> m_vecSaved;  // page segments and their state
  std::vector<CPathObject*> m_vecBarPaths;
  bool m_bAdds = false;
  float m_fPageWidth = 0, m_fPageHeight = 0;
};

}  // namespace nsPDFData
