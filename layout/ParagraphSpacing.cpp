#include "layout/ParagraphSpacing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "layout/FlowTree.h"
#include "layout/LineFitting.h"
#include "layout/Paragraphs.h"
#include "layout/RectHelper.h"

namespace nsPDFData {

using namespace nsFlowTree;

namespace {

void SetRule(CTextLine* P, int rule, float value) {
  P->m_nLineSpacingRule = rule;
  P->m_fLineSpacing = value;
}

bool FirstWordFontIs(const CTextLine* line, const wchar_t* font) {
  const CTextWord* w = FirstWord(line);
  return w && w->m_fontNames.m_strName == font;
}

// The common end of a one-child paragraph: left indent from the origin, text right at the limit,
// the child cut at the limit.
void EndOneChild(CTextLine* P, CTextBase* child, float leftOrigin, float rightLimit, float& textRight) {
  P->m_fLeftIndent = child->m_layout.pos.x - leftOrigin;
  textRight = rightLimit;
  if (Right(child) > rightLimit) child->m_layout.siz.sx = rightLimit - child->m_layout.pos.x;
}

// A table whose rows run past the page's foot ends 1 point above it, as a line does: a word
// processor never lets a table run off the page (it would carry the rest over to a new page),
// and the paragraph that must follow a table needs that room. Rows wholly below the limit keep no
// height; what lies below the page edge is not shown by the PDF either.
void CutTableAtPageFoot(CLogicTable* table, float pageHeight) {
  if (!(pageHeight > 0)) return;
  const float limit = pageHeight - 1 - std::max(0.0f, table->m_fBottomBorderWidth);
  if (!(Bottom(table) > limit) || !(table->m_layout.pos.y < limit)) return;
  for (float& y : table->m_vecRowPos) y = std::min(y, limit);
  table->m_layout.siz.sy = limit - table->m_layout.pos.y;
}

// Case B: a paragraph of one line.
void LayoutOneLine(CTextLine* P, CTextLine* L, bool isFirst, CNodeList& parent, CNodeList::iterator pos, float& bottom,
                   float prevBottom, float nextTop, float pageHeight, GetWidthFunc measure, bool bSmallSteps) {
  const float h = GetLineTextHeight(L, measure);
  L->m_fLineHeight = h;
  CLayout& r = L->m_layout;
  if (pageHeight > 0 && Bottom(r) > pageHeight - 1) {
    r.siz.sy = pageHeight - 1 - r.pos.y;
    nextTop = pageHeight - 1;
  }
  if (Bottom(r) > nextTop) r.siz.sy = nextTop - r.pos.y;

  int rule;
  float value;
  if (std::fabs(r.siz.sy - h) < 0.1f) {
    rule = 1;
    value = 12;
    bottom = r.pos.y + h;
  } else if (!(h > 0) || FirstWordFontIs(L, L"Symbol")) {
    // Symbol text, or text that measures nothing: exactly the height on the page.
    rule = 2;
    value = RoundDownTo05(r.siz.sy);
    bottom = r.pos.y + value;
  } else {
    const float s = std::min(std::max(1.3f * L->m_fMaxFontSize, 0.7f * h), h);
    const float d = s - r.siz.sy;
    float factor;
    if (d < 0) {
      factor = RoundDownTo240th(r.siz.sy / h);
    } else {
      const float q = bSmallSteps ? 2.0f : 4.0f;
      const float rr = bSmallSteps ? 2.0f : 12.0f;
      if (d / q < r.pos.y - prevBottom && d / rr < nextTop - Bottom(r)) {
        r.pos.y -= d / q;
        factor = RoundDownTo240th(s / h);
      } else if (nextTop - prevBottom <= s) {
        r.pos.y = prevBottom;
        factor = RoundDownTo240th((nextTop - prevBottom) / h);
      } else {
        r.pos.y = s + prevBottom < Bottom(r) ? Bottom(r) - s : prevBottom;
        factor = RoundDownTo240th(s / h);
      }
    }
    r.siz.sy = h * factor;
    rule = 3;
    value = 12 * factor;
    bottom = r.pos.y + r.siz.sy;
  }
  if (!isFirst) ApplySpaceBefore(P, parent, pos, prevBottom);
  P->m_textLayout = L->m_layout;
  SetRule(P, rule, value);
}

// Case C: a paragraph of several lines.
void LayoutLines(CTextLine* P, const std::vector<CTextLine*>& lines, bool isFirst, CNodeList& parent,
                 CNodeList::iterator pos, float& textRight, float& bottom, float leftOrigin, float prevBottom,
                 float rightLimit, float nextTop, float pageHeight, bool bWord, GetWidthFunc measure, bool bPages) {
  const size_t n = lines.size();
  std::vector<float> hs(n);
  float H = 0, g = 0, minX = lines.front()->m_layout.pos.x;
  for (size_t i = 0; i < n; ++i) {
    hs[i] = GetLineTextHeight(lines[i], measure);
    H += hs[i];
    g = std::max(g, std::max(0.7f, SafeDiv(1.15f * lines[i]->m_fMaxFontSize, hs[i])));
    minX = std::min(minX, lines[i]->m_layout.pos.x);
  }
  minX = std::min(minX, rightLimit);
  if (pageHeight > 0) nextTop = std::min(nextTop, pageHeight - 1);

  CTextLine* L0 = lines.front();
  CTextLine* L1 = lines[1];
  CTextLine* Ln = lines.back();
  CTextLine* Lp = lines[n - 2];
  const float top = L0->m_layout.pos.y;
  const float bottomN = Bottom(Ln);
  const float extent = bottomN - top;

  int rule = 1;
  float value = 12;
  float factor = 1;
  if (H > 0) {
    float m, o;
    if (extent / H >= g) {
      // Already spread at least that much: the gaps to the neighbours are shared out.
      const float up = SafeDiv(L0->m_layout.siz.sy, L1->m_layout.siz.sy + L0->m_layout.siz.sy) *
                       (L1->m_layout.pos.y - Bottom(L0));
      const float down = up + SafeDiv(Ln->m_layout.siz.sy, Ln->m_layout.siz.sy + Lp->m_layout.siz.sy) *
                                  (Ln->m_layout.pos.y - Bottom(Lp));
      if (bPages) {
        m = down;
      } else if (hs[0] <= L0->m_layout.siz.sy) {
        m = 0;
      } else {
        m = up;
        if (bWord) m = std::min(m, 0.25f * (hs[0] - L0->m_layout.siz.sy));
      }
      m = std::min(m, top - prevBottom);
      o = std::min(down - m, nextTop - bottomN);
    } else {
      // Tighter than the text needs: the missing room is taken above and below.
      const float M = g * H - extent;
      if (M / 2 <= top - prevBottom) {
        m = o = M / 2;
      } else {
        m = top - prevBottom;
        o = M - m;
      }
      o = std::min(o, nextTop - bottomN);
    }
    L0->m_layout.pos.y -= m;
    L0->m_layout.siz.sy += m;
    Ln->m_layout.siz.sy += o;
    const float extent2 = Bottom(Ln) - L0->m_layout.pos.y;
    if (extent2 - H > 0 && extent2 - H < 0.1f * static_cast<float>(n)) {
      rule = 1;
      value = 12;
      bottom = L0->m_layout.pos.y + H;
    } else {
      factor = RoundDownTo240th(extent2 / H);
      rule = 3;
      value = 12 * factor;
      float sum = 0;
      for (float hi : hs) sum += hi * factor;
      bottom = L0->m_layout.pos.y + sum;
    }
  } else {
    // Nothing measurable: the lines keep their places, single spacing.
    bottom = bottomN;
  }

  if (!isFirst) ApplySpaceBefore(P, parent, pos, prevBottom);
  P->m_fLeftIndent = minX - leftOrigin;

  textRight = 0;
  float y = L0->m_layout.pos.y;
  for (size_t i = 0; i < n; ++i) {
    CTextLine* L = lines[i];
    if (bPages && H > 0) {
      const float lh = hs[i] * value / 12;
      L->m_layout.pos.y = y;
      L->m_layout.siz.sy = lh;
      for (CTextBase* w : L->m_lstWords) {
        w->m_layout.pos.y = y;
        w->m_layout.siz.sy = lh;
      }
      y += lh;
    }
    float edge = Right(L);
    CTextWord* last = LastWord(L);
    CTextWord* next = i + 1 < n ? FirstWord(lines[i + 1]) : nullptr;
    if (last && next && !LastCharIsCjk(last->m_strText) && !next->m_strText.empty() &&
        !IsCjkChar(next->m_strText.front())) {
      float sw = 0, sh = 0;
      GetWordSpaceSize(last, sw, sh, measure);
      edge += sw;
    }
    edge = std::min(edge, rightLimit);
    L->m_layout.siz.sx = edge - L->m_layout.pos.x;
    textRight = std::max(textRight, edge);
  }

  P->m_fFirstLineIndent = L0->m_layout.pos.x - L1->m_layout.pos.x;
  if (P->m_fFirstLineIndent < 0) P->m_fLeftIndent += -P->m_fFirstLineIndent;
  P->m_fRightIndent = rightLimit - textRight;
  P->m_textLayout = MakeRect(minX, L0->m_layout.pos.y, textRight - minX, Bottom(Ln) - L0->m_layout.pos.y);
  SetRule(P, rule, value);
}

}  // namespace

// At most this many spacer lines of 10 (a gap of 200 inches).
constexpr long kMaxSpacerLines = 1440;

float InsertSpacerLines(const CTextLine* tmpl, CNodeList& list, CNodeList::iterator pos, float gap) {
  auto insert = [&](float height) {
    CTextLine* spacer = NewParagraphLike(tmpl);
    spacer->m_bSpaceLine = true;
    spacer->m_nLineSpacingRule = 2;
    spacer->m_fLineSpacing = height;
    list.insert(pos, spacer);
  };
  // Spacers of 10 while 20 or more remain: a computed count, bounded by the tallest page a PDF can
  // express, so that a gap from a hostile page size can neither spin nor fill memory.
  if (!std::isfinite(gap)) gap = 0;
  if (gap >= 20) {
    const double whole = std::floor((static_cast<double>(gap) - 20.0) / 10.0) + 1.0;
    const long count = static_cast<long>(std::min(whole, static_cast<double>(kMaxSpacerLines)));
    for (long i = 0; i < count; ++i) {
      insert(10);
      gap -= 10;
    }
    if (whole > kMaxSpacerLines) gap = 10;
  }
  const float last = RoundDownTo05(gap);
  insert(last);
  return gap - last;
}

void SetRightToLeftIndents(CTextLine* P, float left, float right, GetWidthFunc measure) {
  std::vector<CTextLine*> lines;
  for (CTextBase* c : P->m_lstChildren) {
    if (IsTable(c)) {
      // A table's gaps to the column's edges: where a table laid out from the right is indented.
      auto* table = static_cast<CLogicTable*>(c);
      if (table->m_vecColPos.size() >= 2) {
        table->m_fRightToLeftStart = std::max(0.0f, right - table->m_vecColPos.back());
        table->m_fRightToLeftEnd = std::max(0.0f, table->m_vecColPos.front() - left);
      }
    } else if (CTextLine* l = Container(c); l && !l->m_lstWords.empty()) {
      lines.push_back(l);
    }
  }
  if (lines.empty() || lines.size() != P->m_lstChildren.size() || !HoldsRightToLeftText(P)) return;
  float textRight = -std::numeric_limits<float>::max(), textLeft = std::numeric_limits<float>::max();
  for (size_t i = 0; i < lines.size(); ++i) {
    float lineLeft = std::numeric_limits<float>::max();
    CTextWord* leftmost = nullptr;
    for (CTextBase* n : lines[i]->m_lstWords) {
      CTextWord* w = static_cast<CTextWord*>(n);
      textRight = std::max(textRight, Right(w->m_layout));
      if (w->m_layout.pos.x < lineLeft) {
        lineLeft = w->m_layout.pos.x;
        leftmost = w;
      }
    }
    // A line that the next one continues ends with a blank on its left.
    if (i + 1 < lines.size() && leftmost) {
      float sw = 0, sh = 0;
      GetWordSpaceSize(leftmost, sw, sh, measure);
      lineLeft -= sw;
    }
    textLeft = std::min(textLeft, lineLeft);
  }
  P->m_fRightToLeftStart = std::max(0.0f, right - textRight);
  P->m_fRightToLeftEnd = lines.size() > 1 ? std::max(0.0f, textLeft - left) : 0.0f;
}

float ApplySpaceBefore(CTextLine* P, CNodeList& parent, CNodeList::iterator pos, float prevBottom) {
  if (P->m_lstChildren.empty()) return 0;
  CTextBase* first = P->m_lstChildren.front();
  const float x = first->m_layout.pos.y - prevBottom;
  if (x > 4 || IsTable(first)) {
    if (x > 0.7f) return InsertSpacerLines(P, parent, pos, x);
    return x;
  }
  if (x < 0) {
    // P overlaps what precedes it: it starts where that ends.
    for (CTextBase* n : {static_cast<CTextBase*>(P), first}) {
      n->m_layout.pos.y -= x;
      n->m_layout.siz.sy += x;
    }
    return 0;
  }
  P->m_fSpaceBefore = RoundDownTo05(x);
  return x - P->m_fSpaceBefore;
}

namespace {

// The room between a row line drawn between rows of text and the first paragraph of a cell below it:
// spacing before the paragraph, never spacer paragraphs (Word shows those as blank lines at the top
// of the cell). A nested table and text reaching over the line are spaced as in any other cell.
float SpaceBelowDataRowTop(CTextLine* P, CNodeList& parent, CNodeList::iterator pos, float top) {
  if (P->m_lstChildren.empty()) return 0;
  const CTextBase* first = P->m_lstChildren.front();
  const float x = first->m_layout.pos.y - top;
  if (IsTable(first) || !(x > 0)) return ApplySpaceBefore(P, parent, pos, top);
  P->m_fSpaceBefore = RoundDownTo05(x);
  return x - P->m_fSpaceBefore;
}

// Between two paragraphs of such a cell the room is spacing before the lower one as well: the spacer
// paragraphs laid out before it (empty lines of the cell in Word) become its spacing before. A nested
// table keeps its spacers.
void SpacersToSpaceBefore(CTextLine* P, CNodeList& parent, CNodeList::iterator pos) {
  if (P->m_lstChildren.empty() || IsTable(P->m_lstChildren.front())) return;
  float room = 0;
  bool any = false;
  while (pos != parent.begin()) {
    const auto prev = std::prev(pos);
    CTextLine* spacer = Container(*prev);
    if (!spacer || !spacer->m_bSpaceLine) break;
    room += spacer->m_fLineSpacing;
    any = true;
    delete spacer;
    parent.erase(prev);
  }
  if (any) P->m_fSpaceBefore = RoundDownTo05(room);
}

}  // namespace

float LayoutParagraphSpacing(CTextLine* P, CNodeList& parent, CNodeList::iterator pos, float& textRight,
                             float& bottom, float leftOrigin, float prevBottom, float rightLimit, float nextTop,
                             float pageHeight, CMismatchFontList& list, bool bWord, GetWidthFunc measure,
                             bool bPowerPoint, bool bPages) {
  textRight = 0;
  bottom = 0;
  if (P->m_lstChildren.empty()) return P->m_layout.pos.y;
  const bool isFirst = pos == parent.begin();
  CTextBase* first = P->m_lstChildren.front();

  if (P->m_lstChildren.size() == 1 && IsTable(first)) {
    auto* table = static_cast<CLogicTable*>(first);
    const float g = isFirst ? 0 : ApplySpaceBefore(P, parent, pos, prevBottom);
    table->m_layout.pos.y -= g;
    table->m_layout.siz.sy += g;
    if (bWord) CutTableAtPageFoot(table, pageHeight);
    bottom = LayoutTableCellParagraphs(table, list, bWord, measure, bPowerPoint, bPages);
    EndOneChild(P, first, leftOrigin, rightLimit, textRight);
    SetRule(P, 2, table->m_layout.siz.sy);
    return first->m_layout.pos.y;
  }

  std::vector<CTextLine*> lines;
  for (CTextBase* c : P->m_lstChildren)
    if (CTextLine* l = Container(c)) lines.push_back(l);
  if (lines.size() != P->m_lstChildren.size()) return first->m_layout.pos.y;  // not a paragraph of lines

  if (lines.size() == 1) {
    LayoutOneLine(P, lines[0], isFirst, parent, pos, bottom, prevBottom, nextTop, pageHeight, measure,
                  bPowerPoint || bPages);
    EndOneChild(P, first, leftOrigin, rightLimit, textRight);
  } else {
    LayoutLines(P, lines, isFirst, parent, pos, textRight, bottom, leftOrigin, prevBottom, rightLimit, nextTop,
                pageHeight, bWord, measure, bPages);
  }
  return first->m_layout.pos.y;
}

float LayoutTableCellParagraphs(CLogicTable* table, CMismatchFontList& list, bool bWord, GetWidthFunc measure,
                                bool bPowerPoint, bool bPages) {
  const std::vector<float>& rows = table->m_vecRowPos;
  const std::vector<float>& cols = table->m_vecColPos;
  for (CLogicUnitCell* cell : table->m_vecLogicCells) {
    CTextLine* C = cell ? Container(cell->m_pContent) : nullptr;
    if (!C || C->m_lstChildren.empty()) continue;
    const int r0 = cell->m_startUnitCell.m_iRowNum, c0 = cell->m_startUnitCell.m_iColNum;
    const int r1 = cell->m_endUnitCell.m_iRowNum, c1 = cell->m_endUnitCell.m_iColNum;
    // A cell whose numbers do not fit the table's position lists is left as it is.
    if (r0 < 1 || c0 < 1 || r1 < r0 || c1 < c0 || static_cast<size_t>(r1) >= rows.size() ||
        static_cast<size_t>(c1) >= cols.size())
      continue;
    const float left = cols[c0 - 1] + cell->m_fLeftBorderWidth;
    const float top = rows[r0 - 1] + cell->m_fTopBorderWidth;
    const float right = cols[c1];
    const float bottomEdge = rows[r1];

    GroupParagraphs(C, list, measure, Right(C), bottomEdge);
    std::vector<CNodeList::iterator> groups;
    for (auto it = C->m_lstChildren.begin(); it != C->m_lstChildren.end(); ++it) groups.push_back(it);
    float prevBottom = top;
    for (size_t i = 0; i < groups.size(); ++i) {
      CTextLine* P = Container(*groups[i]);
      if (!P) continue;
      const float nextTop = i + 1 < groups.size() ? (*groups[i + 1])->m_layout.pos.y : bottomEdge;
      float textRight = 0, bottom = 0;
      LayoutParagraphSpacing(P, C->m_lstChildren, groups[i], textRight, bottom, left, prevBottom, right, nextTop, -1,
                             list, bWord, measure, bPowerPoint, bPages);
      SetRightToLeftIndents(P, left, right, measure);
      if (i == 0)
        bottom -= table->m_bDataRows ? SpaceBelowDataRowTop(P, C->m_lstChildren, groups[i], top)
                                     : ApplySpaceBefore(P, C->m_lstChildren, groups[i], top);
      else if (table->m_bDataRows)
        SpacersToSpaceBefore(P, C->m_lstChildren, groups[i]);
      P->m_fTextRight = textRight;
      if (P->m_fLeftIndent > 0)
        for (CTextBase* l : P->m_lstChildren)
          if (CTextLine* line = Container(l))
            for (CTextBase* n : line->m_lstWords) {
              auto* w = static_cast<CTextWord*>(n);
              if (w->m_nSpaceCount == -1) w->m_fJumpPos += P->m_fLeftIndent;
            }
      prevBottom = bottom;
    }
    C->m_textLayout = MakeRect(left, top, right - left, bottomEdge - top);

    float extra = 0;
    if (cell->m_fLeftBorderWidth > 0 && cell->m_fRightBorderWidth != 0)
      extra = -(cell->m_fLeftBorderWidth + cell->m_fRightBorderWidth) / 2;
    for (auto it : groups)
      if (CTextLine* P = Container(*it)) FitParagraphLines(P, list, measure, bWord, P->m_layout.pos.x, extra);
  }
  return table->m_layout.pos.y + table->m_layout.siz.sy + table->m_fBottomBorderWidth;
}

void LayoutTextBox(CTextBoxItem* item, CMismatchFontList& list, bool bWord, GetWidthFunc measure, bool bPowerPoint,
                   bool bPages) {
  CTextBase* X = item->m_pText;
  if (!X || (X->m_type != emLine && X->m_type != emTable)) return;
  auto* P = new CTextLine(emParagraph);
  auto* B = new CTextLine(emBlock);
  P->m_lstChildren.push_back(X);
  B->m_lstChildren.push_back(P);
  P->m_layout = B->m_layout = B->m_textLayout = X->m_layout;
  item->m_pText = B;

  if (IsTable(X)) {
    SetRule(P, 2, X->m_layout.siz.sy);
    LayoutTableCellParagraphs(static_cast<CLogicTable*>(X), list, bWord, measure, bPowerPoint, bPages);
    return;
  }
  auto* line = static_cast<CTextLine*>(X);
  const float h = GetLineTextHeight(line, measure);
  line->m_fLineHeight = h;
  line->m_fMaxFontSize = -1.0f;
  for (CTextBase* n : line->m_lstWords)
    line->m_fMaxFontSize = std::max(line->m_fMaxFontSize, static_cast<CTextWord*>(n)->m_fFontSize);
  const bool rotated = item->m_iAngle == 90 || item->m_iAngle == 270;
  CLayout& r = line->m_layout;
  const float extent = rotated ? r.siz.sx : r.siz.sy;
  if (std::fabs(extent - h) < 0.1f) {
    SetRule(P, 1, 12);
  } else if (extent < h) {
    const float back = (h - extent) / (bPowerPoint || bPages ? 2.0f : 4.0f);
    if (rotated) {
      r.siz.sx = h;
      r.pos.x -= back;
    } else {
      r.siz.sy = h;
      r.pos.y -= back;
    }
    P->m_layout = B->m_layout = r;
    SetRule(P, 1, 12);
  } else if (h > 0) {
    SetRule(P, 3, 12 * extent / h);
  } else {
    SetRule(P, 2, extent);  // nothing measurable: exactly the box's extent
  }
  FitTextBoxLine(line, item->m_iAngle, measure, bWord);
}

}  // namespace nsPDFData
