// How the text and the tables of a page reach its slide: every block a text box, every line a
// paragraph of measured runs with spacer paragraphs for the vertical gaps, runs that share a link
// address inside one link, rotated lines as rotated text boxes, and tables with their borders,
// fills and merged cells.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Common/TextHelper.h"
#include "iwork/keynote/KeynoteWriter.h"
#include "layout/LineAnalysis.h"

using namespace nsPDFData;

namespace {

// Spacer heights beyond this are cut: no page is taller, and a broken value must not make millions
// of paragraphs.
constexpr float kMaxSpacerHeight = 20000.0f;

// Keeps list order and drops entries that are not a CTextLine, so callers may use the results
// without a null check. The pointers are borrowed from the node.
std::vector<CTextLine*> Children(const CTextLine& node) {
  std::vector<CTextLine*> children;
  for (CTextBase* child : node.m_lstChildren)
    if (auto* line = dynamic_cast<CTextLine*>(child)) children.push_back(line);
  return children;
}

// The pointers stay owned by the line, which must outlive the list. Callers rely on the order
// being that of m_lstWords.
std::vector<const CTextWord*> Words(const CTextLine& line) {
  std::vector<const CTextWord*> words;
  for (CTextBase* base : line.m_lstWords)
    if (auto* word = dynamic_cast<CTextWord*>(base)) words.push_back(word);
  return words;
}

// The words of a line turned by 90 or 270 degrees, laid out along the line as if it were
// horizontal: x runs from the line's start in reading order, so the gaps between words are the
// gaps along the line (measured across it, every word would touch the next).
std::vector<CTextWord> Unrotated(const CTextLine& line, const std::vector<const CTextWord*>& words) {
  std::vector<CTextWord> out;
  if (words.empty()) return out;
  const CLayout& box = line.m_layout;
  // Reading upward when the first word lies below the last.
  const bool upward = words.front()->m_layout.pos.y > words.back()->m_layout.pos.y;
  // The lower edge is where a line that reads upward starts. A line of one word has nothing to
  // compare and is taken as reading downward.
  const float bottom = box.pos.y + box.siz.sy;
  for (const CTextWord* word : words) {
    CTextWord copy = *word;
    const CLayout& r = word->m_layout;
    // Reading upward in a box from y 100 to 150, a word at y 130 of height 20 lands at offset 0
    // and the next, at y 100 of height 25, at offset 25. The first is 20 long, so the gap is 5.
    // Reading downward, the offset is simply the distance from the top of the box.
    copy.m_layout.pos.x = box.pos.x + (upward ? bottom - (r.pos.y + r.siz.sy) : r.pos.y - box.pos.y);
    copy.m_layout.pos.y = box.pos.y;
    // The extent along the line becomes the width and the extent across it the height, which is
    // what the gap and measuring code expects of a horizontal word.
    copy.m_layout.siz.sx = r.siz.sy;
    copy.m_layout.siz.sy = r.siz.sx;
    // The copied character rectangles still describe the word as it stood before turning and would
    // contradict the new box.
    copy.m_vecCharRects.clear();
    out.push_back(std::move(copy));
  }
  return out;
}

// Page links (kind 3) are written as plain text.
bool HasLink(const CTextWord& word) { return !word.m_strLink.empty() && word.m_iLinkType != 3; }

}  // namespace

void CKeynoteWriter::WriteTextGroup(CTextLine* group) {
  if (group == nullptr) return;
  // The group's tables go to the drawables as they are met, its text boxes after them.
  std::string boxes;
  for (CTextLine* child : Children(*group)) {
    if (child->m_type == emTable) {
      WriteTable(dynamic_cast<CLogicTable*>(child));
      continue;
    }
    // The block's own corner is the origin, so the first line's gap and the indents of its words
    // are counted from the block and not from the page.
    WriteTextBlock(child, child->m_layout.pos.y, child->m_layout.pos.x, boxes);
  }
  m_drawablesStr += boxes;
}

// Returns the text boxes as UTF-8 for the caller to place, while tables go straight into
// m_drawablesStr and styles into the page's style strings. The page number is 1-based and the
// slide index used in ids is 0-based.
std::string CKeynoteWriter::WriteLayoutItems(CTextPage* page) {
  const int i = m_iPageNum - 1;
  std::string out;
  for (CTextBoxItem* item : page->m_vecTextBoxes) {
    if (item == nullptr || item->m_pText == nullptr) continue;
    CTextBase* text = item->m_pText;
    if (text->m_type == emTable) {
      WriteTable(dynamic_cast<CLogicTable*>(text));
      continue;
    }
    auto* node = dynamic_cast<CTextLine*>(text);
    if (node == nullptr) continue;
    if (node->m_type == emBlock) {
      WriteTextBlock(node, node->m_layout.pos.y, node->m_layout.pos.x, out);
    } else if (node->m_type == emLine) {
      // minH starts at the item's height and can only be lowered by the words. width and lastH are
      // filled in by the word writer and stay 0 for a line without words.
      float minH = item->m_layout.siz.sy, width = 0, lastH = 0;
      std::vector<float> tabs;
      std::wstring runs;
      if (item->m_iAngle == 90 || item->m_iAngle == 270) {
        // The word list below points into this vector, so it has to live, unchanged, until the
        // runs are written.
        const std::vector<CTextWord> turned = Unrotated(*node, Words(*node));
        std::vector<const CTextWord*> words;
        for (const CTextWord& word : turned) words.push_back(&word);
        runs = WriteWordList(words, minH, width, tabs, node->m_layout.pos.x, true, lastH);
      } else {
        runs = WriteWords(node, minH, width, tabs, node->m_layout.pos.x, true, lastH);
      }
      std::wstring styleXml;
      // The style can only be made after the runs, because writing them fills the tab stops and
      // settles minH.
      const std::wstring style = m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, true, minH, i, node->m_bRightToLeft);
      m_pageAnnonParaStyleStr += WStringToUtf8Lossy(styleXml);
      const std::wstring storage =
          m_TxtHelper->TextStorage(m_TxtHelper->Paragraph(style, runs), true, m_iGeoID,
                                   L"SFSStylesheet-" + IWorkIntText(m_iStyleID));
      const std::wstring frame =
          m_TxtHelper->TextFrame(storage, L"SFWPLayoutStyle-" + IWorkIntText(i) + L"-258", m_iGeoID);
      // The box takes the larger of the two widths, so text that measures wider than on the page
      // still fits: an item 100 wide with runs of 112 gets a box of 112.
      const float boxWidth = std::max(item->m_layout.siz.sx, width);
      out += WStringToUtf8Lossy(m_TxtHelper->Shape(frame, false, L"", L"", item->m_layout.pos.x, item->m_layout.pos.y,
                                                   boxWidth, lastH, boxWidth, lastH,
                                                   static_cast<float>(item->m_iAngle), m_iShapeIndex, m_iGeoID, i));
      // Storage, frame and shape above all use the same geometry number, so it moves on only once
      // all three are written.
      ++m_iGeoID;
      ++m_iShapeIndex;
    }
  }
  return out;
}

// Appends one text box to `out` for all lines of the block, with y0 as the height the first gap is
// measured from and x0 as the left edge for indents. Tables among the children go to the drawables
// instead.
void CKeynoteWriter::WriteTextBlock(CTextLine* block, float y0, float x0, std::string& out) {
  if (block == nullptr) return;
  const int i = m_iPageNum - 1;
  const std::vector<CTextLine*> children = Children(*block);
  // The paragraphs go straight into UTF-8: a block can hold a whole page of text, and its text
  // box is put around them without copying them.
  std::string paragraphs;
  bool any = false;
  float total = 0, widest = block->m_layout.siz.sx, bottom = y0;
  for (size_t k = 0; k < children.size(); ++k) {
    CTextLine* r = children[k];
    if (r->m_type == emTable) {
      // `bottom` is left at the line before the table, so the next line's gap covers the table's
      // height and the spacers keep its room free. With a line ending at 100, a table down to 180
      // and the next line at 190, the gap is 90.
      WriteTable(dynamic_cast<CLogicTable*>(r));
      continue;
    }
    // Lines that overlap give a negative gap. It produces no spacer and is counted as 0 in the
    // total height.
    const float gap = r->m_layout.pos.y - bottom;
    const std::wstring spacer = WriteEmptySpaceParagraph(i, gap);
    float minH = r->m_layout.siz.sy, w = 0, lastH = 0;
    std::vector<float> tabs;
    std::wstring runs = WriteWords(r, minH, w, tabs, x0, true, lastH);
    if (k + 1 != children.size()) runs += m_TxtHelper->LineBreak();
    total += std::max(gap, 0.0f) + lastH;
    std::wstring styleXml;
    // Must follow WriteWords, which supplies the tab stops and the final line height.
    const std::wstring style =
        m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, true, minH, i, r->m_bRightToLeft);
    m_pageAnnonParaStyleStr += WStringToUtf8Lossy(styleXml);
    paragraphs += WStringToUtf8Lossy(spacer);
    paragraphs += WStringToUtf8Lossy(m_TxtHelper->Paragraph(style, runs));
    any = true;
    widest = std::max(widest, w);
    // Measured from the height the paragraph was given, not from its height on the page, so the
    // difference goes into the next spacer. A line at 100 that is 14 high but set at 12 ends at
    // 112, and a next line at 115 gets a gap of 3 instead of 1.
    bottom = r->m_layout.pos.y + minH;
  }
  // A block with no lines, or with tables only, makes no empty text box and uses up no shape or
  // geometry number.
  if (!any) return;
  // The text box is made around a mark that stands where the paragraphs go.
  const std::wstring storage =
      m_TxtHelper->TextStorage(kIWorkContentMarker, true, m_iGeoID, L"SFSStylesheet-" + IWorkIntText(m_iStyleID));
  // The geometry number is read only after the loop, since each table written there advances it.
  const std::wstring frame = m_TxtHelper->TextFrame(storage, L"SFWPLayoutStyle-" + IWorkIntText(i) + L"-258", m_iGeoID);
  const float boxWidth = std::max(block->m_layout.siz.sx, widest);
  const float boxHeight = std::max(block->m_layout.siz.sy, total);
  const std::wstring shape = m_TxtHelper->Shape(frame, false, L"", L"", block->m_layout.pos.x, block->m_layout.pos.y,
                                                boxWidth, boxHeight, boxWidth, boxHeight, -1, m_iShapeIndex, m_iGeoID, i);
  std::wstring open, close;
  // The marker has been carried through storage, frame and shape, so what lies before it opens all
  // three and what lies after it closes them.
  IWorkSplitAtMarker(shape, kIWorkContentMarker, open, close);
  out += WStringToUtf8Lossy(open);
  out += paragraphs;
  out += WStringToUtf8Lossy(close);
  ++m_iShapeIndex;
  ++m_iGeoID;
}

std::wstring CKeynoteWriter::WriteWords(CTextLine* line, float& minH, float& width, std::vector<float>& tabs, float x0,
                                        bool relative, float& lastH) {
  return WriteWordList(Words(*line), minH, width, tabs, x0, relative, lastH, line->m_bRightToLeft);
}

// Turns words in reading order into runs. minH is only ever lowered, width is added to, and lastH
// ends as the height of the last word. An empty list leaves all of them as the caller set them.
std::wstring CKeynoteWriter::WriteWordList(const std::vector<const CTextWord*>& words, float& minH, float& width,
                                           std::vector<float>& tabs, float x0, bool relative, float& lastH,
                                           bool rightToLeft) {
  if (words.empty()) return std::wstring();
  const CTextWord* first = words.front();
  const CTextWord* prev = first;
  // The line's scale of its text on the page, which the blanks between its runs are counted in.
  float placed = 0, measured = 0;
  // This needs a pass of its own, because the scale belongs to the whole line and is already used
  // for the gap in front of the second word.
  for (const CTextWord* w : words) {
    float ww = 0, wh = 0;
    m_TxtHelper->MeasureWord(*w, ww, wh, false);
    measured += ww;
    placed += w->m_layout.siz.sx;
  }
  const float scale = LineTextScale(placed, measured);
  std::wstring out, group;
  int groupKind = 0;
  std::wstring groupAddress;
  // Wraps the collected runs in one link and empties the group. With nothing collected it does
  // nothing, so it can be called freely before plain text and at the end.
  auto close = [&] {
    if (!group.empty()) out += m_TxtHelper->Link(groupKind, groupAddress, group);
    group.clear();
  };
  for (const CTextWord* w : words) {
    std::wstring characterStyle, spaceStyle;
    // For the first word `prev` is the word itself, so the first flag is what tells the two cases
    // apart.
    AddSpaceCharacterStyle(*w, *prev, w == first, characterStyle, spaceStyle);
    float ww = 0, wh = 0;
    m_TxtHelper->MeasureWord(*w, ww, wh, false);
    lastH = wh;
    // A word the measuring cannot size (a font without the asked face) must not make the line
    // spacing 0.
    if (wh > 0) minH = std::min(minH, wh);
    // Runs follow each other in reading order: a right-to-left line's run after run leftwards. Such a
    // line starts on the right: no indent from the left edge goes in front of its first run.
    float gap = w == first                        ? (rightToLeft ? -1.0f : w->m_layout.pos.x - x0)
                : nsPDFData::ReadsLeftward(*prev, *w) ? nsPDFData::GapBetweenWords(*prev, *w)
                                                      : w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx);
    // Runs that touch are pieces of one word: no blank between them.
    if (w != first) {
      float blank = 0, blankHeight = 0;
      m_TxtHelper->MeasureWord(*prev, blank, blankHeight, true);
      // The blank is measured in the previous word's font and scaled to the line. A gap that holds
      // none is replaced by -1, the same value the first run of a right-to-left line gets.
      if (BlanksInGap(gap, scale * blank) == 0) gap = -1;
    }
    const std::wstring run = m_TxtHelper->WordRun(*w, *prev, characterStyle, spaceStyle, x0, gap, tabs, relative);
    // The first gap is the indent from x0, so the width counts from there: an indent of 10, a word
    // of 40, a gap of 5 and a word of 30 give 85.
    width += gap + ww;
    if (HasLink(*w)) {
      // Only a neighbour with the same address continues a link. Words linked to A, A and B
      // followed by a plain word give one link of two runs, one link of one run, then plain text.
      if (!group.empty() && !(HasLink(*prev) && prev->m_strLink == w->m_strLink)) close();
      if (group.empty()) {
        groupKind = w->m_iLinkType;
        groupAddress = w->m_strLink;
      }
      group += run;
    } else {
      // The open link has to be written before this run, or the plain text would come out ahead of
      // the linked words it follows.
      close();
      out += run;
    }
    prev = w;
  }
  // A line that ends in linked words still has its last group pending here.
  close();
  return out;
}

// Makes two styles per word: its own, and one for the space in front of it. Both definitions are
// added to the page's character styles, and the names come back for the run to refer to.
void CKeynoteWriter::AddSpaceCharacterStyle(const CTextWord& word, const CTextWord& previous, bool first,
                                            std::wstring& characterStyle, std::wstring& spaceStyle) {
  const int i = m_iPageNum - 1;
  std::wstring characterXml, spaceXml;
  characterStyle = m_styleHelper->AddCharacterStyle(word, characterXml, i);
  const std::wstring k = IWorkIntText(m_iSpaceNoHighLightCount);
  const std::wstring page = L"-page-" + IWorkIntText(i);
  if (first) {
    // Nothing precedes the first word, so its space takes its look from the word itself. The
    // hyphen before the number keeps these names apart from those in the other branch.
    spaceStyle = L"character-style-for-space-" + k + page;
    spaceXml = m_styleHelper->WriteCharacterStyle(word, spaceStyle, true, true, true, true);
  } else {
    spaceStyle = L"character-style-for-space" + k + page;
    // The space is styled after the previous word, and the three flags say whether highlight,
    // underline and strikeout change between the two words.
    spaceXml = m_styleHelper->WriteCharacterStyle(previous, spaceStyle, false, word.m_bHighlight != previous.m_bHighlight,
                                                  word.m_bUnderline != previous.m_bUnderline,
                                                  word.m_bStrikeOut != previous.m_bStrikeOut);
  }
  // Advanced once per word in either branch, so that no two spaces share a style name.
  ++m_iSpaceNoHighLightCount;
  m_pageAnnonCharaStyleStr += WStringToUtf8Lossy(characterXml);
  m_pageAnnonCharaStyleStr += WStringToUtf8Lossy(spaceXml);
}

std::wstring CKeynoteWriter::WriteEmptySpaceParagraph(int i, float gap) {
  // Written as a negated comparison so that a gap that is not a number is turned away too, along
  // with zero and negative ones.
  if (!(gap > 0)) return std::wstring();
  gap = std::min(gap, kMaxSpacerHeight);
  const std::wstring br = m_TxtHelper->LineBreak();
  std::wstring out;
  float rest = gap;
  // Whole tens use one shared style and only the remainder needs its own: a gap of 37.5 gives
  // three shared spacers and one of 7.5, a gap of 20 gives two and no remainder. The height limit
  // keeps the count at 2000 or below.
  if (gap >= 10) {
    const int n = static_cast<int>(gap / 10);
    const std::wstring spacer = m_TxtHelper->Paragraph(L"paragraph-style-emptyspace-page-" + IWorkIntText(i), br);
    for (int k = 0; k < n; ++k) out += spacer;
    rest = gap - 10.0f * static_cast<float>(n);
  }
  if (rest > 0) {
    std::wstring xml;
    const std::wstring style = m_styleHelper->AddEmptyParagraphStyle(xml, i, rest);
    m_pageAnnonEmptyParaStyleStr += WStringToUtf8Lossy(xml);
    out += m_TxtHelper->Paragraph(style, br);
  }
  return out;
}

// ---- tables ---------------------------------------------------------------------------------------

namespace {

// One side of a cell as the border loop sees it. The colour is a pointer into the cell, and the
// name is a prefix to which the cell number is added.
struct Side {
  const CColor* color;
  int dash;
  float width;
  const wchar_t* name;
};

// A side left as the page model leaves an undrawn border claims no segment.
bool DefaultSide(const Side& side, bool left) {
  // An undrawn left side has alpha 1 and the other three have alpha 0, so the caller must say
  // which one it is. A difference in colour, width or dash makes the side count as drawn.
  const CColor& c = *side.color;
  return c.m_dRed == 0 && c.m_dGreen == 0 && c.m_dBlue == 0 && c.m_dAlpha == (left ? 1.0 : 0.0) && side.width == 1 &&
         side.dash == 0;
}

}  // namespace

void CKeynoteWriter::WriteTable(CLogicTable* table) {
  if (table == nullptr) return;
  const int i = m_iPageNum - 1;
  // The positions are gridlines, one more than there are rows: four positions make three rows. The
  // size is made signed before 1 is taken off, so an empty list gives 0 and not a huge number.
  const int R = std::max(static_cast<int>(table->m_vecRowPos.size()) - 1, 0);
  const int C = std::max(static_cast<int>(table->m_vecColPos.size()) - 1, 0);
  m_TblHelper = std::make_unique<CKeynoteTableHelper>(R, C);
  std::wstring styles;
  // The styles shared by tables are written only while this flag is unset; later tables add just
  // their own cell and border styles.
  if (!bHasEveryWriteTable) {
    bHasEveryWriteTable = true;
    styles += m_styleHelper->TableCellStyles(i) + m_styleHelper->TableStyle(i) + m_styleHelper->TableStyleRefs(i);
  }
  const std::wstring t = IWorkIntText(m_iTableCount);
  // Which border segments a cell has claimed; the first cell to draw a segment owns it.
  std::vector<bool> vertical(static_cast<size_t>(R) * static_cast<size_t>(C + 1), false);
  // A grid of 2 rows and 3 columns has 2 x 4 = 8 vertical and 3 x 3 = 9 horizontal segments.
  std::vector<bool> horizontal(static_cast<size_t>(C) * static_cast<size_t>(R + 1), false);
  int m = -1;
  for (CLogicUnitCell* cell : table->m_vecLogicCells) {
    // Counted before any cell is skipped, so the number in the style names is the cell's index in
    // the list.
    ++m;
    if (cell == nullptr) continue;
    const int r1 = cell->m_startUnitCell.m_iRowNum, c1 = cell->m_startUnitCell.m_iColNum;
    const int r2 = cell->m_endUnitCell.m_iRowNum, c2 = cell->m_endUnitCell.m_iColNum;
    // A cell outside the grid (a broken analysis) is left out.
    if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > R || c2 > C) continue;
    const std::wstring cellNumber = t + L"-" + IWorkIntText(m);
    const Side sides[] = {
        {&cell->m_leftBorderColor, cell->m_nLeftBorderStyle, cell->m_fLeftBorderWidth, L"table-border-ver-left-"},
        {&cell->m_rightBorderColor, cell->m_nRightBorderStyle, cell->m_fRightBorderWidth, L"table-border-ver-right-"},
        {&cell->m_topBorderColor, cell->m_nTopBorderStyle, cell->m_fTopBorderWidth, L"table-border-hor-top-"},
        {&cell->m_bottomBorderColor, cell->m_nBottomBorderStyle, cell->m_fBottomBorderWidth,
         L"table-border-hor-bottom-"}};
    for (int s = 0; s < 4; ++s) {
      const Side& side = sides[s];
      if (DefaultSide(side, s == 0)) continue;
      const bool isVertical = s < 2;
      std::wstring name;
      // A merged cell claims one segment for each row or column it spans: a cell over rows 2 to 4
      // has three on its left side.
      const int from = isVertical ? r1 : c1, to = isVertical ? r2 : c2;
      for (int step = from; step <= to; ++step) {
        size_t bit;
        int line;  // 0-based gridline
        if (s == 0) line = c1 - 1;
        else if (s == 1) line = c2;
        else if (s == 2) line = r1 - 1;
        else line = r2;
        if (isVertical)
          bit = static_cast<size_t>(CKeynoteTableHelper::VerticalSegmentIndex(line + 1, C + 1, step) - 1);
        else
          bit = static_cast<size_t>(CKeynoteTableHelper::HorizontalSegmentIndex(line + 1, C, step) - 1);
        std::vector<bool>& bits = isVertical ? vertical : horizontal;
        if (bit >= bits.size() || bits[bit]) continue;
        bits[bit] = true;
        // The style is written with the first segment the side wins and shared by its others. A
        // side whose segments were all claimed before leaves no unused style.
        if (name.empty()) {
          name = side.name + cellNumber;
          const CColor& c = *side.color;
          styles += m_styleHelper->WriteBorderVectorStyle(side.dash, name, static_cast<float>(c.m_dRed),
                                                          static_cast<float>(c.m_dGreen), static_cast<float>(c.m_dBlue),
                                                          static_cast<float>(c.m_dAlpha), side.width);
        }
        if (isVertical)
          m_TblHelper->AddVerticalGridlineRun(step, line, name);
        else
          m_TblHelper->AddHorizontalGridlineRun(step, line, name);
      }
    }
    std::wstring text;
    float contentWidth = 0, contentHeight = 0;
    auto* content = dynamic_cast<CTextLine*>(cell->m_pContent);
    const bool hasContent = content != nullptr;
    if (hasContent) {
      m_TblHelper->CountFilledCell(r1 - 1);
      // Text starts inside the border, so the border widths are added to the cell's corner before
      // indents and gaps are measured.
      const float x0 = table->m_vecColPos[static_cast<size_t>(c1) - 1] + cell->m_fLeftBorderWidth;
      const float y0 = table->m_vecRowPos[static_cast<size_t>(r1) - 1] + cell->m_fTopBorderWidth;
      text = WriteCellText(content, x0, y0);
      contentWidth = content->m_layout.siz.sx;
      contentHeight = content->m_layout.siz.sy;
    }
    const std::wstring cellStyle = L"table-cell-style-" + cellNumber;
    const CColor& fill = cell->m_fillColor;
    // A colour of all zeros counts as no fill, whatever its alpha.
    const bool hasFill = fill.m_dRed != 0 || fill.m_dGreen != 0 || fill.m_dBlue != 0;
    styles += m_styleHelper->WriteCellStyle(cellStyle, hasFill, static_cast<float>(fill.m_dRed),
                                            static_cast<float>(fill.m_dGreen), static_cast<float>(fill.m_dBlue),
                                            static_cast<float>(fill.m_dAlpha), i);
    m_TblHelper->SetCell(*cell, contentWidth, contentHeight, cellStyle, hasContent, text);
  }
  // The helper can only be turned into the table once every cell and gridline has been handed to
  // it.
  m_drawablesStr += WStringToUtf8Lossy(m_TblHelper->TabularInfo(*table, m_iTableCount, m_iGeoID, m_fLastPageLastPosY, m_fLastTablePosY,
                                             false, i, m_idGenerator.NextHexId()));
  m_pageAnnonParaStyleStr += WStringToUtf8Lossy(styles);
  m_TblHelper.reset();
  // The table number is part of each cell and border style name above, so it must not change until
  // the table is finished.
  ++m_iTableCount;
  ++m_iGeoID;
}

// Works like the line loop of WriteTextBlock but returns bare paragraphs, since the cell holds the
// text and no text box is needed. Content without lines gives an empty string.
std::wstring CKeynoteWriter::WriteCellText(CTextLine* content, float x0, float y0) {
  const int i = m_iPageNum - 1;
  const std::vector<CTextLine*> lines = Children(*content);
  std::wstring out;
  float bottom = y0;
  for (size_t k = 0; k < lines.size(); ++k) {
    CTextLine* r = lines[k];
    const std::wstring spacer = WriteEmptySpaceParagraph(i, r->m_layout.pos.y - bottom);
    float minH = r->m_layout.siz.sy, w = 0, lastH = 0;
    std::vector<float> tabs;
    std::wstring runs = WriteWords(r, minH, w, tabs, x0, true, lastH);
    if (k + 1 != lines.size()) runs += m_TxtHelper->LineBreak();
    std::wstring styleXml;
    const std::wstring style = m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, false, minH, i, r->m_bRightToLeft);
    m_pageAnnonParaStyleStr += WStringToUtf8Lossy(styleXml);
    out += spacer + m_TxtHelper->Paragraph(style, runs);
    // Uses the line height as lowered by the words, so that the next spacer makes up what this
    // paragraph falls short of.
    bottom = r->m_layout.pos.y + minH;
  }
  return out;
}
