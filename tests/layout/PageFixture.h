// Hand-built page models for the layout tests: words, one-line flows, stroked segments, ruled grids
// and filled rectangles, with the fields the capture would set.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "layout/RectHelper.h"

namespace layouttest {

using namespace nsPDFData;

inline CLayout R(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

inline CColor Rgb(double r, double g, double b, double a = 255) {
  CColor c;
  c.m_dRed = r;
  c.m_dGreen = g;
  c.m_dBlue = b;
  c.m_dAlpha = a;
  return c;
}

inline CTextWord* MakeWord(const wchar_t* text, float x, float y, float w, float h, int seq = 0) {
  auto* word = new CTextWord;
  word->m_strText = text;
  word->m_layout = R(x, y, w, h);
  word->m_nSeqNum = seq;
  word->m_fFontSize = h;
  word->m_fontNames.m_strName = L"Arial";
  return word;
}

// A flow holding one block holding one line of the given words (bounds recomputed).
inline CTextLine* MakeFlow(std::vector<CTextWord*> words) {
  auto* flow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  auto* line = new CTextLine(emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  line->m_nSeqNum = words.empty() ? -1 : words.front()->m_nSeqNum;
  block->m_nSeqNum = line->m_nSeqNum;
  flow->m_nSeqNum = line->m_nSeqNum;
  block->m_lstChildren.push_back(line);
  flow->m_lstChildren.push_back(block);
  UpdateLineBounds(flow);
  return flow;
}

// A flow holding one block whose lines hold the given words, line by line (bounds recomputed).
inline CTextLine* MakeFlowOfLines(const std::vector<std::vector<CTextWord*>>& lines) {
  auto* flow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  for (const std::vector<CTextWord*>& words : lines) {
    auto* line = new CTextLine(emLine);
    for (CTextWord* w : words) line->m_lstWords.push_back(w);
    line->m_nSeqNum = words.empty() ? -1 : words.front()->m_nSeqNum;
    block->m_lstChildren.push_back(line);
  }
  flow->m_lstChildren.push_back(block);
  UpdateLineBounds(flow);
  return flow;
}

// Adds a one-word flow to the page and returns the word.
inline CTextWord* AddWord(CTextPage& page, const wchar_t* text, float x, float y, float w, float h, int seq = 0) {
  CTextWord* word = MakeWord(text, x, y, w, h, seq);
  page.m_lstObjects.push_back(MakeFlow({word}));
  return word;
}

// A straight segment from (x1, y1) to (x2, y2) whose box is the span of its end points.
inline CLineObject* MakeSegment(float x1, float y1, float x2, float y2, float width = 1, bool stroked = true) {
  auto* s = new CLineObject;
  s->m_ptStart = {x1, y1};
  s->m_ptEnd = {x2, y2};
  s->m_ptCtrl1 = s->m_ptStart;
  s->m_ptCtrl2 = s->m_ptStart;
  s->m_bStroked = stroked;
  s->m_color = Rgb(0, 0, 0, stroked ? 255 : 0);
  s->m_fWidth = width;
  s->m_layout = R(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
  s->m_tableLine.m_layout = s->m_layout;
  return s;
}

// An unfilled path of one stroked segment, appended to the page.
inline CPathObject* AddStroke(CTextPage& page, float x1, float y1, float x2, float y2, int node, float width = 1) {
  auto* p = new CPathObject;
  p->m_bFilled = false;
  p->m_fillColor.m_dAlpha = 0;
  p->m_vecLines.push_back(MakeSegment(x1, y1, x2, y2, width));
  p->m_layout = p->m_vecLines[0]->m_layout;
  p->m_nNodeNum = node;
  p->m_nNodeOrdinal = node;
  page.m_vecPaths.push_back(p);
  return p;
}

// A filled rectangle drawn as four unstroked edges (clockwise from the top left), appended to the page.
inline CPathObject* AddFilledRect(CTextPage& page, float x, float y, float w, float h, CColor fill, int node) {
  auto* p = new CPathObject;
  p->m_bFilled = true;
  p->m_fillColor = fill;
  p->m_vecLines.push_back(MakeSegment(x, y, x + w, y, 1, false));
  p->m_vecLines.push_back(MakeSegment(x + w, y, x + w, y + h, 1, false));
  p->m_vecLines.push_back(MakeSegment(x + w, y + h, x, y + h, 1, false));
  p->m_vecLines.push_back(MakeSegment(x, y + h, x, y, 1, false));
  p->m_layout = R(x, y, w, h);
  p->m_nNodeNum = node;
  p->m_nNodeOrdinal = node;
  page.m_vecPaths.push_back(p);
  return p;
}

// A ruled grid: one stroked path per line, horizontal lines at ys from xs.front() to xs.back(), and
// vertical lines at xs from ys.front() to ys.back(), all of the given stroke width. Node numbers
// start at firstNode.
inline void AddRuledGrid(CTextPage& page, const std::vector<float>& xs, const std::vector<float>& ys, int firstNode,
                         float width = 1) {
  int node = firstNode;
  for (float y : ys) AddStroke(page, xs.front(), y, xs.back(), y, node++, width);
  for (float x : xs) AddStroke(page, x, ys.front(), x, ys.back(), node++, width);
}

// A 600 x 800 page whose table grids are freed with it, as the reader does with the grids it asked for.
struct TablePage : CTextPage {
  TablePage() { m_layout = R(0, 0, 600, 800); }
  ~TablePage() override {
    for (CGrid* g : m_vecTableGrids) delete g;
  }
};

// All words of the page's flows, in walk order.
inline std::vector<CTextWord*> PageWords(const CTextPage& page) {
  std::vector<CTextWord*> out;
  for (CTextBase* f : page.m_lstObjects)
    for (CTextBase* b : static_cast<CTextLine*>(f)->m_lstChildren)
      for (CTextBase* l : static_cast<CTextLine*>(b)->m_lstChildren)
        for (CTextBase* w : static_cast<CTextLine*>(l)->m_lstWords) out.push_back(static_cast<CTextWord*>(w));
  return out;
}

// The text of a table cell's content: its lines' words, blank-separated, lines separated by '|'.
inline std::wstring CellText(const CLogicUnitCell* cell) {
  std::wstring out;
  if (!cell->m_pContent) return out;
  for (CTextBase* l : static_cast<CTextLine*>(cell->m_pContent)->m_lstChildren) {
    if (!out.empty()) out += L"|";
    bool first = true;
    for (CTextBase* w : static_cast<CTextLine*>(l)->m_lstWords) {
      if (!first) out += L" ";
      out += static_cast<CTextWord*>(w)->m_strText;
      first = false;
    }
  }
  return out;
}

}  // namespace layouttest
