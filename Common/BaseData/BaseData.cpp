/*
 * Measures the distance between neighbouring runs and words, settles the reading order of columns
 * and tables, and manages the lifetime of page model nodes. Gap measuring first decides whether
 * two boxes are stacked or side by side, then picks the axis and direction. The nodes hold raw
 * pointers, so ownership rests on destructors and copy constructors: a container deletes what it
 * owns and merely drops what it borrows. Copies of lines are the exception to plain ownership,
 * since they share words with their source until a flag hands those words over.
 */
#include "Common/BaseData/BaseData.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Common/BaseData/TableData.h"
#include "Common/FileHelper.h"

namespace nsPDFData {

namespace {

// Stops the process on a broken invariant, naming the source and function.
[[noreturn]] void InvariantFailed(const char* expr, const char* func) {
  // Printing and aborting by hand keeps the check active in builds where NDEBUG turns assert off.
  std::fprintf(stderr, "Common/BaseData: %s: assertion \"%s\" failed\n", func, expr);
  std::abort();
}

}  // namespace

bool RunsStacked(const CLayout& previous, const CLayout& next) {
  // The shared width is negative when the boxes lie apart. Boxes at x 10 and 12, both 8 wide,
  // share 18 - 12 = 6, more than half of 8, so they are stacked. A box of zero width never counts
  // as stacked.
  const float shared = std::min(previous.pos.x + previous.siz.sx, next.pos.x + next.siz.sx) -
                       std::max(previous.pos.x, next.pos.x);
  return shared > 0.5f * std::min(previous.siz.sx, next.siz.sx);
}

float GapBetweenRuns(const CLayout& previous, const CLayout& next) {
  if (!RunsStacked(previous, next)) return next.pos.x - (previous.pos.x + previous.siz.sx);
  return GapDownThePage(previous, next);
}

float GapDownThePage(const CLayout& previous, const CLayout& next) {
  // At most one of the two differences is positive, so the larger is the gap whichever run is
  // higher. With tops at 100 and 115 and heights of 10, they are 5 and -25, giving 5.
  return std::max(next.pos.y - (previous.pos.y + previous.siz.sy), previous.pos.y - (next.pos.y + next.siz.sy));
}

bool ReadsLeftward(const CTextWord& previous, const CTextWord& next) {
  if (previous.m_nBidiLevel == 0 && next.m_nBidiLevel == 0) return false;
  const CLayout& p = previous.m_layout;
  const CLayout& q = next.m_layout;
  if (RunsStacked(p, q)) return false;
  // Centres are compared rather than edges, so words that overlap slightly still get a clear
  // order.
  return q.pos.x + q.siz.sx / 2 < p.pos.x + p.siz.sx / 2;
}

float GapBetweenWords(const CTextWord& previous, const CTextWord& next) {
  // With the previous word starting at 200 and the next spanning 150 to 195, the gap is 5; the
  // rightward formula would give a large negative number.
  if (ReadsLeftward(previous, next))
    return previous.m_layout.pos.x - (next.m_layout.pos.x + next.m_layout.siz.sx);
  return GapBetweenRuns(previous.m_layout, next.m_layout);
}

float CappedLetterSpacing(float spacing, float fontSize) {
  constexpr float kMaxLetterSpacingEm = 0.05f;
  // At size 12 the cap is 0.6, so 1.0 becomes 0.6 while 0.3 and negative spacing pass unchanged.
  // Without a positive size there is nothing to derive a cap from.
  if (fontSize > 0) return std::min(spacing, kMaxLetterSpacingEm * fontSize);
  return spacing;
}

bool ColumnsReadRightToLeft(const CTextLine& flow) { return flow.m_bRightToLeft && flow.m_lstChildren.size() > 1; }

// The returned pointers are borrowed from the flow, whose own list keeps its left-to-right order.
std::vector<const CTextBase*> BlocksInReadingOrder(const CTextLine& flow) {
  std::vector<const CTextBase*> blocks(flow.m_lstChildren.begin(), flow.m_lstChildren.end());
  if (ColumnsReadRightToLeft(flow)) std::reverse(blocks.begin(), blocks.end());
  return blocks;
}

// ---- CTextLine ----

CTextLine::CTextLine(int type) : CTextBase(type) {}

CTextLine::~CTextLine() { FreeContent(); }

// Clearing each list after deleting its items makes a second call harmless.
void CTextLine::FreeContent() {
  for (CTextBase* w : m_lstWords) delete w;
  m_lstWords.clear();
  for (CTextBase* c : m_lstChildren) delete c;
  m_lstChildren.clear();
  for (CLayout* g : m_vecGaps) delete g;
  m_vecGaps.clear();
}

// ---- CTextLineCopy ----

CTextLineCopy::CTextLineCopy(const CTextLine& source) : CTextLine(source.m_type) {
  m_layout = source.m_layout;
  m_nSeqNum = source.m_nSeqNum;
  m_bSpaceLine = source.m_bSpaceLine;
  m_bWidthMismatch = source.m_bWidthMismatch;
  m_bListItem = source.m_bListItem;
  m_bDrawnBullet = source.m_bDrawnBullet;
  m_bRightToLeft = source.m_bRightToLeft;
  m_bContinuesParagraph = source.m_bContinuesParagraph;
  m_fMaxFontSize = source.m_fMaxFontSize;
  m_fTextRight = source.m_fTextRight;
  m_textLayout = source.m_textLayout;
  if (m_type == emLine) {
    // Only the pointers are copied, so just one of source and copy may delete the words. While
    // m_bOwnWords is false, the source must outlive any use of them through the copy.
    m_lstWords = source.m_lstWords;  // shared words
  } else if (m_type == emBlock || m_type == emFlow) {
    for (CTextBase* child : source.m_lstChildren) {
      // Children of blocks and flows are always CTextLine nodes; a table is copied as a bare node.
      const CTextLine* line = dynamic_cast<const CTextLine*>(child);
      if (line) m_lstChildren.push_back(new CTextLineCopy(*line));
    }
  }
}

CTextLineCopy::~CTextLineCopy() {
  if (!m_lstWords.empty()) {
    // Words are only ever copied into line nodes, so words in another kind of node mean someone
    // altered the copy, and their owner is unknown.
    if (m_type != emLine) InvariantFailed("m_type == emLine", "~CTextLineCopy");
    if (m_bOwnWords)
      for (CTextBase* w : m_lstWords) delete w;
    // The base destructor runs next and deletes whatever is still listed, so shared words must be
    // gone from the list by now.
    m_lstWords.clear();
  }
  for (CTextBase* c : m_lstChildren) {
    // Words hang on the line copies at the bottom of the tree, so ownership set on the top node
    // has to be passed down before each child is deleted.
    if (m_bOwnWords)
      if (CTextLineCopy* copy = dynamic_cast<CTextLineCopy*>(c)) copy->m_bOwnWords = true;
    delete c;
  }
  m_lstChildren.clear();
  for (CLayout* g : m_vecGaps) delete g;
  m_vecGaps.clear();
}

// ---- CLineObject ----

CLineObject::CLineObject(const CLineObject& o)
    : m_ptStart(o.m_ptStart),
      m_ptEnd(o.m_ptEnd),
      m_ptCtrl1(o.m_ptCtrl1),
      m_ptCtrl2(o.m_ptCtrl2),
      m_color(o.m_color),
      m_fWidth(o.m_fWidth),
      m_layout(o.m_layout),
      m_bCurve(o.m_bCurve),
      m_bStroked(o.m_bStroked),
      m_bConsumed(o.m_bConsumed),
      m_nDashStyle(o.m_nDashStyle),
      m_nNodeNum(o.m_nNodeNum),
      m_tableLine(o.m_tableLine) {}

// ---- CPathObject, CImageObject ----

CPathObject::~CPathObject() {
  for (CLineObject* l : m_vecLines) delete l;
  m_vecLines.clear();
}

CImageObject::~CImageObject() { FreeData(); }

void CImageObject::FreeData() {
  delete[] m_pData;
  m_pData = nullptr;
  m_nDataSize = 0;
}

// The old buffer is freed before the copy is made, so the given bytes must not lie inside it. The
// size is set last: if the allocation throws, the object is left empty and consistent.
void CImageObject::SetData(const unsigned char* data, uint64_t size) {
  FreeData();
  if (!data || size == 0) return;
  m_pData = new unsigned char[size];
  std::memcpy(m_pData, data, size);
  m_nDataSize = size;
}

// ---- CTextPage ----

CTextPage::~CTextPage() {
  if (!m_strTempImagePath.empty()) ShellRemoveFile(m_strTempImagePath);  // a missing file is no error
  for (CTextBase* o : m_lstObjects) delete o;
  m_lstObjects.clear();
  for (CPathObject* p : m_vecPaths) delete p;
  m_vecPaths.clear();
  for (CImageObject* i : m_lstImages) delete i;
  m_lstImages.clear();
  for (CTextBoxItem* b : m_vecTextBoxes) {
    // The item's own destructor leaves its text alone, so the text has to go first, while the item
    // can still be read.
    delete b->m_pText;
    delete b;
  }
  m_vecTextBoxes.clear();
}

// ---- Table records ----

CLogicUnitCell::CLogicUnitCell(const CLogicUnitCell& o)
    : m_pContent(nullptr),
      m_startUnitCell(o.m_startUnitCell),
      m_endUnitCell(o.m_endUnitCell),
      m_leftBorderColor(o.m_leftBorderColor),
      m_rightBorderColor(o.m_rightBorderColor),
      m_topBorderColor(o.m_topBorderColor),
      m_bottomBorderColor(o.m_bottomBorderColor),
      m_nLeftBorderStyle(o.m_nLeftBorderStyle),
      m_nRightBorderStyle(o.m_nRightBorderStyle),
      m_nTopBorderStyle(o.m_nTopBorderStyle),
      m_nBottomBorderStyle(o.m_nBottomBorderStyle),
      m_fLeftBorderWidth(o.m_fLeftBorderWidth),
      m_fRightBorderWidth(o.m_fRightBorderWidth),
      m_fTopBorderWidth(o.m_fTopBorderWidth),
      m_fBottomBorderWidth(o.m_fBottomBorderWidth),
      m_fillColor(o.m_fillColor) {}

CLogicUnitCell::~CLogicUnitCell() { delete m_pContent; }

CLogicTable::CLogicTable(const CLogicTable& o) : CTextLine(emTable) {
  m_layout = o.m_layout;
  m_vecRowPos = o.m_vecRowPos;
  m_vecColPos = o.m_vecColPos;
  m_bDataRows = o.m_bDataRows;
  m_bUpright = o.m_bUpright;
  m_vecLogicCells.reserve(o.m_vecLogicCells.size());
  // Each cell is dereferenced, so the source's list must hold no null entries here.
  for (const CLogicUnitCell* c : o.m_vecLogicCells) m_vecLogicCells.push_back(new CLogicUnitCell(*c));
}

CLogicTable::~CLogicTable() {
  for (CLogicUnitCell* c : m_vecLogicCells) delete c;
  m_vecLogicCells.clear();
}

ETableDirection WrittenDirection(const CLogicTable& table) {
  // Gaps of 40 and 41.5 differ by 1.5 and pass; gaps of 40 and 90 do not, and the table falls
  // through to the search of its cells.
  if (table.m_bRightToLeft && std::fabs(table.m_fRightToLeftStart - table.m_fRightToLeftEnd) <= 2)
    return ETableDirection::RightToLeft;
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    // The cast yields null for an empty cell as well as for content that is not a CTextLine, and
    // both are skipped.
    const auto* content = cell != nullptr ? dynamic_cast<const CTextLine*>(cell->m_pContent) : nullptr;
    if (content == nullptr) continue;
    if (content->m_bRightToLeft) return ETableDirection::LeftToRight;
    // The search goes one level below the cell's content and stops at the first right-to-left
    // node.
    for (const CTextBase* child : content->m_lstChildren)
      if (const auto* p = dynamic_cast<const CTextLine*>(child); p != nullptr && p->m_bRightToLeft)
        return ETableDirection::LeftToRight;
  }
  return ETableDirection::Unstated;
}

CGrid::CGrid(const CGrid& o)
    : m_layout(o.m_layout), m_pageNum(o.m_pageNum), m_gridType(o.m_gridType), m_bFromTable(o.m_bFromTable),
      m_bDataRows(o.m_bDataRows) {
  CopyLines(o);
}

CGrid::CGrid(const CGrid& o, int pageNum)
    : m_layout(o.m_layout), m_pageNum(pageNum), m_gridType(o.m_gridType), m_bFromTable(o.m_bFromTable),
      m_bDataRows(o.m_bDataRows) {
  CopyLines(o);
  if (o.m_pLogicTable) m_pLogicTable = new CLogicTable(*o.m_pLogicTable);
}

void CGrid::CopyLines(const CGrid& o) {
  if (o.m_lstHoriLines.empty()) return;  // no lines of either direction
  for (const CLineObject* l : o.m_lstHoriLines) {
    CLineObject* c = new CLineObject(*l);
    m_lstHoriLines.push_back(c);
    // Borders are matched by the address of the source line and re-pointed to its copy, so the new
    // grid never refers to lines the old one will delete. A border missing from the source's list
    // stays null.
    if (l == o.m_pTopLine)
      m_pTopLine = c;
    else if (l == o.m_pBottomLine)
      m_pBottomLine = c;
  }
  for (const CLineObject* l : o.m_lstVertLines) {
    CLineObject* c = new CLineObject(*l);
    m_lstVertLines.push_back(c);
    if (l == o.m_pLeftLine)
      m_pLeftLine = c;
    else if (l == o.m_pRightLine)
      m_pRightLine = c;
  }
}

CGrid::~CGrid() {
  for (CLineObject* l : m_lstHoriLines) delete l;
  m_lstHoriLines.clear();
  for (CLineObject* l : m_lstVertLines) delete l;
  m_lstVertLines.clear();
  // These lists borrow their lines, so they are emptied without deleting anything.
  m_lstRealHoriLines.clear();
  m_lstRealVertLines.clear();
  m_pLeftLine = m_pTopLine = m_pRightLine = m_pBottomLine = nullptr;
  delete m_pLogicTable;
  m_pLogicTable = nullptr;
}

}  // namespace nsPDFData
