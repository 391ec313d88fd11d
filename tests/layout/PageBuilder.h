// Hand-built page models for the layout pass tests: words, lines, blocks, flows and tables with
// explicit rectangles, a page with the fake measurer, and readers that turn results into text.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "layout/RectHelper.h"
#include "support/FakeMeasure.h"

namespace pagebuild {

using namespace nsPDFData;

inline CLayout R(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }

// A word whose boxes are spread evenly over its rectangle (one box per character).
inline CTextWord* W(const std::wstring& text, float x, float y, float w, float h, float size = 10, int seq = 0,
                    const std::wstring& font = L"Arial") {
  auto* word = new CTextWord;
  word->m_strText = text;
  word->m_layout = R(x, y, w, h);
  word->m_fFontSize = size;
  word->m_nSeqNum = seq;
  word->m_fontNames.m_strName = font;
  const float cw = text.empty() ? 0 : w / static_cast<float>(text.size());
  for (size_t i = 0; i < text.size(); ++i) word->m_vecCharRects.push_back(R(x + cw * i, y, cw, h));
  return word;
}

// A word as the fake measurer sees it: 0.5 x size per character (0.25 x size per space), 1.2 x size tall.
inline CTextWord* FW(const std::wstring& text, float x, float y, float size = 10, int seq = 0,
                     const std::wstring& font = L"Arial") {
  float w = 0;
  for (wchar_t c : text) w += c == L' ' ? 0.25f * size : 0.5f * size;
  return W(text, x, y, w, 1.2f * size, size, seq, font);
}

inline CTextLine* Line(std::initializer_list<CTextWord*> words) {
  auto* line = new CTextLine(emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  if (words.size()) line->m_nSeqNum = (*words.begin())->m_nSeqNum;
  UpdateLineBounds(line);
  return line;
}

inline CTextLine* Block(std::initializer_list<CTextBase*> children) {
  auto* block = new CTextLine(emBlock);
  for (CTextBase* c : children) block->m_lstChildren.push_back(c);
  UpdateLineBounds(block);
  return block;
}

inline CTextLine* Flow(std::initializer_list<CTextLine*> blocks) {
  auto* flow = new CTextLine(emFlow);
  for (CTextLine* b : blocks) flow->m_lstChildren.push_back(b);
  UpdateLineBounds(flow);
  return flow;
}

// A flow as capture leaves it: one block holding one line.
inline CTextLine* LineFlow(CTextLine* line) { return Flow({Block({line})}); }

// A one-cell table at the rectangle, with a content block holding the given lines (may be empty).
inline CLogicTable* Table(const CLayout& r, std::initializer_list<CTextLine*> cellLines = {}) {
  auto* t = new CLogicTable;
  t->m_layout = r;
  t->m_vecRowPos = {r.pos.y, r.pos.y + r.siz.sy};
  t->m_vecColPos = {r.pos.x, r.pos.x + r.siz.sx};
  auto* cell = new CLogicUnitCell;
  cell->m_startUnitCell = {1, 1};
  cell->m_endUnitCell = {1, 1};
  if (cellLines.size()) {
    auto* content = new CTextLine(emBlock);
    for (CTextLine* l : cellLines) content->m_lstChildren.push_back(l);
    UpdateLineBounds(content);
    cell->m_pContent = content;
  }
  t->m_vecLogicCells.push_back(cell);
  return t;
}

inline CTextPage* Page(float w = 600, float h = 800, GetWidthFunc measure = brisktest::FakeGetWidthOfString) {
  auto* page = new CTextPage;
  page->m_layout = R(0, 0, w, h);
  page->m_pfnGetWidthOfString = measure;
  return page;
}

// A text box item holding node at its own rectangle.
inline void AddTextBoxForTest(CTextPage* page, CTextBase* node, int angle = 0) {
  auto* item = new CTextBoxItem;
  item->m_pText = node;
  item->m_layout = node->m_layout;
  item->m_iAngle = angle;
  page->m_vecTextBoxes.push_back(item);
}

inline float Right(const CTextBase* n) { return n->m_layout.pos.x + n->m_layout.siz.sx; }

inline CTextLine* AsLine(CTextBase* n) { return dynamic_cast<CTextLine*>(n); }

inline std::vector<CTextBase*> Children(CTextBase* n) {
  CTextLine* l = AsLine(n);
  return l ? std::vector<CTextBase*>(l->m_lstChildren.begin(), l->m_lstChildren.end()) : std::vector<CTextBase*>{};
}

inline std::vector<CTextBase*> Objects(CTextPage* page) {
  return {page->m_lstObjects.begin(), page->m_lstObjects.end()};
}

// The texts of a line's words joined with single spaces.
inline std::wstring Text(const CTextBase* node) {
  std::wstring out;
  const CTextLine* l = dynamic_cast<const CTextLine*>(node);
  if (!l) return out;
  for (const CTextBase* w : l->m_lstWords) {
    if (!out.empty()) out += L' ';
    out += static_cast<const CTextWord*>(w)->m_strText;
  }
  return out;
}

// Texts of every line below node (depth first), one entry per line.
inline void CollectLineTexts(const CTextBase* node, std::vector<std::wstring>& out) {
  const CTextLine* l = dynamic_cast<const CTextLine*>(node);
  if (!l) return;
  if (!l->m_lstWords.empty()) out.push_back(Text(l));
  for (const CTextBase* c : l->m_lstChildren) CollectLineTexts(c, out);
}

inline std::vector<std::wstring> LineTexts(const CTextBase* node) {
  std::vector<std::wstring> out;
  CollectLineTexts(node, out);
  return out;
}

}  // namespace pagebuild
