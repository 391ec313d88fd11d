// How the text of a page reaches the Pages document: text groups as flowing paragraphs or as text
// boxes with one column per block, the page's free and rotated text boxes, spacer paragraphs that
// keep vertical distances, the breaks that end columns and sections, paragraphs split where their
// line height changes, and runs with their character styles, tab stops and links.
#include <algorithm>
#include <cmath>
#include <utility>

#include "iwork/pages/PagesWriter.h"

using namespace nsPDFData;

namespace {

// Counts as 10 points of height in WriteEmptySpaceParagraph. It also carries breaks that have no
// text paragraph to sit in.
const wchar_t kEmptySpaceStyle[] = L"paragraph-style-emptyspace";
const wchar_t kSectionBreak[] = L"<sf:sectbr />";
// Spacer heights beyond this are cut: no page is taller, and a broken value must not make millions
// of paragraphs.
constexpr float kMaxSpacerHeight = 20000.0f;

// Keeps the order and leaves out null entries and nodes of other types. The pointers still belong
// to the tree.
std::vector<CTextLine*> Children(const CTextLine& node) {
  std::vector<CTextLine*> children;
  for (CTextBase* child : node.m_lstChildren)
    if (auto* line = dynamic_cast<CTextLine*>(child)) children.push_back(line);
  return children;
}

bool HasAddress(const CTextWord& word) {
  return (word.m_iLinkType == 1 || word.m_iLinkType == 2) && !word.m_strLink.empty();
}

}  // namespace

// ---- text groups and layout items ------------------------------------------------------------------

std::wstring CPagesWriter::WriteTextBlock(CTextLine* group, bool isLast) {
  // The group's text goes one of two ways. A single block in the 09 version is returned as flowing
  // paragraphs; otherwise the text goes into a text box drawable, and the return value holds just
  // the break or spacer that the flow needs in its place.
  const std::vector<CTextLine*> blocks = Children(*group);
  if (blocks.size() == 1 && m_bIs09PagesVersion) {
    CParagraphGroupSettings s;
    s.m_bInFlow = true;
    s.m_bMayEndPage = isLast;
    s.m_bLastColumn = true;
    s.m_bLastGroup = isLast;
    return WriteParagraphGroup(blocks.front(), s);
  }

  // Cleared so that a table at the end of an earlier group does not cause a column break in this
  // one.
  m_bIsCurFlowLastBlockIsTbl = false;
  // The box starts at x = 0, so its width is the group's right edge, not the group's own width.
  // Column widths and gaps are fractions of this value.
  const float W = group->m_layout.pos.x + group->m_layout.siz.sx;
  std::wstring boxText, columns;
  for (size_t k = 0; k < blocks.size(); ++k) {
    CParagraphGroupSettings s;
    s.m_bLastColumn = k + 1 == blocks.size();
    s.m_bLastGroup = isLast;
    std::wstring blockText = WriteParagraphGroup(blocks[k], s);
    if (boxText.empty())
      boxText = std::move(blockText);
    else
      boxText += blockText;
    // A gap needs both neighbours, so each step writes the column to its left, and the last step
    // also writes its own with the same gap. For W = 500, blocks at 50 (width 200) and 270 (width
    // 230) give a gap of 20 / 500 = 0.04 and widths of 0.4 and 0.46.
    if (blocks.size() >= 2 && k >= 1) {
      const CLayout& left = blocks[k - 1]->m_layout;
      const CLayout& own = blocks[k]->m_layout;
      const float gap = (own.pos.x - (left.pos.x + left.siz.sx)) / W;
      columns += m_pageStyleHelper->ColumnElement(static_cast<int>(k), true, gap, left.siz.sx / W);
      if (k + 1 == blocks.size())
        columns += m_pageStyleHelper->ColumnElement(static_cast<int>(k) + 1, false, gap, own.siz.sx / W);
    }
  }

  // Blocks holding nothing but tables can leave no text, and then no box is made.
  if (!boxText.empty()) {
    std::wstring layoutStyle = L"graphic-textbox-layout-style-default";
    float y = 0, width = 0, height = 0;
    if (blocks.size() == 1) {
      const CLayout& b = blocks.front()->m_layout;
      y = b.pos.y;
      width = b.siz.sx;
      height = b.siz.sy + 1;
    } else {
      // The counter gives each multi-column box its own layout style, since the columns differ
      // from group to group.
      layoutStyle = L"SFWPLayoutStyle-" + IWorkIntText(++m_iLayoutCount);
      m_pageAnnonLayoutStyleStr += m_pageStyleHelper->WriteColumnsLayoutStyle(layoutStyle, columns);
      y = group->m_layout.pos.y;
      width = W;
      height = group->m_layout.siz.sy + 1;
    }
    AppendTextBoxDrawable(boxText, layoutStyle, 0, y, width, height, -1);
  }

  // The box itself does not end the section, so the last group of every page but the final one
  // returns a paragraph with the break. Earlier groups in the 09 version return a spacer as high
  // as the group.
  if (isLast && m_iCurPageNum != m_iPagesCount) return m_pageTxtHelper->Paragraph(kEmptySpaceStyle, kSectionBreak);
  if (!isLast && m_bIs09PagesVersion) return WriteEmptySpaceParagraph(group->m_layout.siz.sy);
  return std::wstring();
}

// The result is always empty because tables and boxes are added as drawables. Items that are
// neither a table nor a block are skipped.
std::wstring CPagesWriter::WriteLayoutItems(CTextPage* page) {
  for (CTextBoxItem* item : page->m_vecTextBoxes) {
    if (item == nullptr || item->m_pText == nullptr) continue;
    if (item->m_pText->m_type == emTable) {
      if (auto* table = dynamic_cast<CLogicTable*>(item->m_pText)) WriteTable(table);
      continue;
    }
    auto* block = dynamic_cast<CTextLine*>(item->m_pText);
    if (block == nullptr || block->m_type != emBlock) continue;
    const int angle = item->m_iAngle;
    const bool rotated = angle == 90 || angle == 270;
    const CLayout& b = block->m_layout;
    // The layout describes the box as it stands on the page. For a quarter turn the sides are
    // swapped, so an area 20 wide and 200 high becomes a shape of 200 by 20 that is then given the
    // angle.
    const float boxWidth = rotated ? b.siz.sy : b.siz.sx;
    const float boxHeight = rotated ? b.siz.sx : b.siz.sy;
    CParagraphGroupSettings s;
    s.m_bInFlow = true;
    s.m_bMayEndPage = true;
    s.m_bFramed = true;
    s.m_fScale = rotated ? RotatedLineScale(*block) : 0.0f;
    s.m_bLastColumn = true;
    s.m_bUseScale = rotated;
    const std::wstring text = WriteParagraphGroup(block, s);
    AppendTextBoxDrawable(text, L"graphic-textbox-layout-style-default", b.pos.x, b.pos.y, boxWidth, boxHeight + 1,
                          static_cast<float>(angle));
  }
  return std::wstring();
}

void CPagesWriter::AppendTextBoxDrawable(const std::wstring& text, const std::wstring& layoutStyle, float x, float y,
                                         float width, float height, float angle) {
  // The shape, its frame and its storage are made empty and the text goes between their halves:
  // a page's text is not copied into each of them in turn. The text is the shape's last content.
  const std::wstring shape = m_pageTxtHelper->DrawableShape(L"", false, L"", L"", x, y, width, height, width, height,
                                                            angle, m_iMaxTextBoxIndex);
  // The last closing tag is the shape's own, so splitting there puts the frame behind everything
  // else in the shape.
  const size_t shapeEnd = shape.rfind(L"</");
  std::wstring frameOpen, frameClose, storageOpen, storageClose;
  IWorkSplitAtContent(m_pageTxtHelper->TextFrame(L"", layoutStyle), frameOpen, frameClose);
  IWorkSplitAtContent(m_pageTxtHelper->TextStorage(L"", true), storageOpen, storageClose);
  // The storage sits inside the frame and the frame inside the shape, so the closing halves follow
  // in reverse order.
  const std::wstring open = shape.substr(0, shapeEnd) + frameOpen + storageOpen;
  const std::wstring close = storageClose + frameClose + shape.substr(shapeEnd);
  AppendDrawables({&open, &text, &close});
}

std::wstring CPagesWriter::WriteParagraphGroup(CTextLine* block, const CParagraphGroupSettings& settings) {
  std::wstring text;
  size_t index = 0;
  const size_t count = block->m_lstChildren.size();
  for (CTextBase* child : block->m_lstChildren) {
    // Counts every child, including those skipped below, so "last" refers to the whole list.
    const bool lastChild = ++index == count;
    auto* node = dynamic_cast<CTextLine*>(child);
    if (node == nullptr) continue;
    // lastChild is passed both as isLast and as keepLineEnd. A spacer from here therefore ends in
    // a section break or a line break, not in a container break.
    if (node->m_bSpaceLine)
      text += WriteSpaceLineParagraph(node->m_fLineSpacing, settings.m_bMayEndPage, lastChild, lastChild,
                                      settings.m_bLastColumn);
    else
      text += WriteParagraph(node, settings, block->m_layout.pos.x, lastChild);
  }
  return text;
}

// ---- spacers and spacing -----------------------------------------------------------------------------

std::wstring CPagesWriter::WriteSpaceLineParagraph(float height, bool sectionAllowed, bool isLast, bool keepLineEnd,
                                                   bool noContainerBreak) {
  // The finite test comes first, so NaN becomes 0 and does not reach the page surplus.
  if (!std::isfinite(height) || height < 0) height = 0;
  height = std::min(height, kMaxSpacerHeight);
  float rest = 0;
  // A height of 12.37 is written as 12.3, and the 0.07 cut off is kept in m_fPageSurplus for a
  // later paragraph to take up. This stops small roundings from adding up down the page.
  const float cut = SplitSpacing(height, 0.1f, rest);
  m_fPageSurplus += rest;
  std::wstring xml;
  const std::wstring style = m_pageStyleHelper->AddEmptyParagraphStyle(cut, xml);
  m_pageAnnonEmptyParaStyleStr += xml;
  return m_pageTxtHelper->Paragraph(
      style, ChooseSpacerBreak(sectionAllowed, isLast, m_iPagesCount, m_iCurPageNum, keepLineEnd, noContainerBreak));
}

// The order of the tests matters: a permitted section break wins over a container break, and a
// line break is what remains. On the final page the first test fails, so no section break follows
// the last content.
std::wstring CPagesWriter::ChooseSpacerBreak(bool sectionAllowed, bool isLast, int pageCount, int currentPage,
                                             bool keepLineEnd, bool noContainerBreak) const {
  if (sectionAllowed && isLast && currentPage != pageCount) return kSectionBreak;
  if (isLast && !keepLineEnd && !noContainerBreak) return L"<sf:contbr/>";
  return m_pageTxtHelper->LineBreak();
}

std::wstring CPagesWriter::WriteEmptySpaceParagraph(float height) {
  // Unlike WriteSpaceLineParagraph, an invalid height gives no paragraph at all, and the page
  // surplus is left alone.
  if (!std::isfinite(height) || height < 0) return std::wstring();
  height = std::min(height, kMaxSpacerHeight);
  const std::wstring end = m_pageTxtHelper->LineBreak();
  std::wstring text;
  if (height >= 10) {
    // Whole tens share one fixed style and the remainder gets its own: 34 points become three
    // paragraphs of 10 and one of 4.
    const int n = static_cast<int>(height / 10);
    for (int i = 0; i < n; ++i) text += m_pageTxtHelper->Paragraph(kEmptySpaceStyle, end);
    const float rest = height - 10.0f * static_cast<float>(n);
    if (rest > 0) {
      std::wstring xml;
      const std::wstring style = m_pageStyleHelper->AddEmptyParagraphStyle(rest, xml);
      m_pageAnnonEmptyParaStyleStr += xml;
      text += m_pageTxtHelper->Paragraph(style, end);
    }
    return text;
  }
  // Below 10 points, one paragraph takes the exact height; a height of 0 still yields a paragraph.
  std::wstring xml;
  const std::wstring style = m_pageStyleHelper->AddEmptyParagraphStyle(height, xml);
  m_pageAnnonEmptyParaStyleStr += xml;
  return m_pageTxtHelper->Paragraph(style, end);
}

// Cuts toward zero and hands back the part cut off, so result and rest add up to the value. `step`
// merely selects one decimal (0.1 or more) or two. For step 0.1, 12.37 gives 12.3 and 0.07, and
// -1.25 gives -1.2 and -0.05.
float CPagesWriter::SplitSpacing(float value, float step, float& rest) {
  if (!std::isfinite(value)) {
    rest = 0;
    return 0;
  }
  const float factor = step >= 0.1f ? 10.0f : 100.0f;
  const float scaled = value * factor;
  const float whole = std::trunc(scaled);
  rest = (scaled - whole) / factor;
  return whole / factor;
}

bool CPagesWriter::TakeSpacingSurplus(float& taken) {
  taken = 0;
  // Written as a negated comparison so that NaN is refused too. A surplus of 0.137 gives 0.13 and
  // leaves 0.007; below 0.01 nothing is taken and the surplus goes on growing.
  if (!(m_fPageSurplus >= 0.01f)) return false;
  float rest = 0;
  taken = SplitSpacing(m_fPageSurplus, 0.01f, rest);
  m_fPageSurplus = rest;
  return true;
}

// The lines of a rotated box are stacked across its width, so the width is compared with the sum
// of the text heights of all words two levels down. A width of 60 and a sum of 50 give 1.2.
// Without words, or with an unusable quotient, the scale is 1.
float CPagesWriter::RotatedLineScale(const CTextLine& block) {
  float sum = 0;
  for (const CTextLine* paragraph : Children(block))
    for (const CTextLine* line : Children(*paragraph))
      for (const CTextBase* node : line->m_lstWords)
        if (const auto* word = dynamic_cast<const CTextWord*>(node)) sum += word->m_fTextHeight;
  const float scale = sum > 0 ? block.m_layout.siz.sx / sum : 1.0f;
  return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

// ---- paragraphs, lines and runs ------------------------------------------------------------------------

std::wstring CPagesWriter::WriteParagraph(CTextLine* paragraph, const CParagraphGroupSettings& s, float tabOrigin,
                                          bool isGroupLast) {
  // Lines of equal height are collected in `content`. When the height changes, the collected lines
  // go out as a paragraph of their own, because one paragraph style holds one line height. What is
  // left at the end becomes the last piece, the one that carries the closing break.
  const CTextLine& P = *paragraph;
  // Rule 3 holds the spacing in units of 12 points to the line: 18 gives a factor of 1.5. Under
  // the other rules the factor is 1.
  float multiplier = P.m_nLineSpacingRule == 3 ? P.m_fLineSpacing / 12.0f : 1.0f;
  // -1 means that no line has been collected yet.
  float previousHeight = -1;
  bool split = false;
  std::wstring content, result;
  std::vector<float> tabStops;

  // The style of one piece of the paragraph.
  auto pieceStyle = [&](bool first, float lineHeight, float spaceAfter) {
    const float used = s.m_bUseScale ? s.m_fScale : multiplier;
    float right = P.m_fRightIndent;
    float before = first ? P.m_fSpaceBefore : 0.0f;
    float left = P.m_fLeftIndent;
    // A right-to-left paragraph is right-aligned and its first line starts with the others, on the right.
    float firstLine = first && !P.m_bRightToLeft ? P.m_fLeftIndent + P.m_fFirstLineIndent : P.m_fLeftIndent;
    // Positive indents lose 2 points inside a cell; an indent of 0 stays 0.
    if (s.m_bInCell) {
      if (left > 0) left -= 2;
      if (right > 0) right -= 2;
      if (firstLine > 0) firstLine -= 2;
    }
    float restLine = 0, restAfter = 0, restBefore = 0;
    // A line height of 14.28 with factor 1 is written as 14.2, and 0.08 goes to the surplus.
    const float lineSpacing = SplitSpacing(lineHeight * used, 0.1f, restLine);
    SplitSpacing(spaceAfter, 0.01f, restAfter);
    SplitSpacing(before, 0.01f, restBefore);
    m_fPageSurplus += restLine + restAfter + restBefore;
    // What the surplus holds in whole hundredths is added to this piece's space after. When there
    // is too little, `taken` is 0, so the returned flag can be ignored.
    float taken = 0;
    TakeSpacingSurplus(taken);
    multiplier = used;
    return m_pageStyleHelper->AddParagraphStyle(tabStops, 2, lineSpacing, before, spaceAfter + taken, left, right,
                                                firstLine, s.m_bInFlow ? m_fCurPageWidth : -1.0f, P.m_bRightToLeft);
  };

  std::vector<CTextLine*> children;
  // A table in a paragraph's place is treated as its own single child, so the loop below handles
  // both forms.
  if (P.m_type == emTable)
    children.push_back(paragraph);
  else
    children = Children(P);

  for (CTextLine* child : children) {
    if (child->m_type == emTable) {
      if (auto* table = dynamic_cast<CLogicTable*>(child)) WriteTable(table);
      // Within a frame or a cell the table needs no break or spacer in the text, as WriteTable has
      // already added its drawable.
      if (s.m_bFramed) continue;
      if (s.m_bLastGroup && s.m_bLastColumn && isGroupLast) {
        if (m_iCurPageNum != m_iPagesCount) result += m_pageTxtHelper->Paragraph(kEmptySpaceStyle, kSectionBreak);
      } else {
        // A table leaves no text that could end the column, so the break is noted here and written
        // before the next text line.
        if (!s.m_bInFlow && !s.m_bLastColumn) m_bIsCurFlowLastBlockIsTbl = true;
        if (s.m_bInFlow && m_bIs09PagesVersion) result += WriteEmptySpaceParagraph(child->m_layout.siz.sy);
      }
      continue;
    }
    // Written once, then the flag is cleared.
    if (!s.m_bFramed && m_bIsCurFlowLastBlockIsTbl) {
      result += m_pageTxtHelper->Paragraph(kEmptySpaceStyle, L"<sf:contbr />");
      m_bIsCurFlowLastBlockIsTbl = false;
    }
    std::vector<float> lineTabs;
    float lineHeight = 0;
    const std::wstring text = WriteWords(child, lineTabs, tabOrigin, lineHeight);
    // Rule 2 sets a fixed height in place of the tallest word's, so all lines agree and the
    // paragraph is not split.
    if (P.m_nLineSpacingRule == 2) lineHeight = P.m_fLineSpacing;
    if (previousHeight == -1) {
      // Heights of 12, 12 and 14 give one piece with two lines and one with a single line.
      // Differences up to 0.01 count as equal.
      content = text;
    } else if (std::fabs(lineHeight - previousHeight) > 0.01f) {
      // pieceStyle reads tabStops by reference, so it must run before they are cleared. The space
      // before belongs to the first piece, and the space after is held back for the last.
      const std::wstring style = pieceStyle(!split, previousHeight, 0.0f);
      result += m_pageTxtHelper->Paragraph(style, content + m_pageTxtHelper->LineBreak());
      tabStops.clear();
      content = text;
      split = true;
    } else {
      content += text;
    }
    previousHeight = lineHeight;
    // Added after a possible split, so the stops go to the piece that holds this line.
    tabStops.insert(tabStops.end(), lineTabs.begin(), lineTabs.end());
  }
  // A paragraph of tables alone ends here with just the breaks and spacers made for them.
  if (content.empty()) return result;

  const bool notLastPage = m_iCurPageNum != m_iPagesCount;
  std::wstring end;
  // The first matching case wins. At the end of a page that is not the final one, flowing text
  // gets a section break and framed text gets nothing. The last paragraph of a box column that is
  // not the last gets a container break. Any paragraph with another one after it in its block gets
  // a line break.
  if (s.m_bMayEndPage && isGroupLast && notLastPage)
    end = s.m_bFramed ? L"" : kSectionBreak;
  else if (isGroupLast && !s.m_bInFlow && !s.m_bLastColumn)
    end = L"<sf:contbr/>";
  else if (!isGroupLast)
    end = m_pageTxtHelper->LineBreak();
  else if (m_bIs09PagesVersion && s.m_bInFlow && !s.m_bMayEndPage)
    end = m_pageTxtHelper->LineBreak();
  content += end;
  // If nothing was split off, this is also the first piece and gets the space before and the first
  // line indent.
  const std::wstring style = pieceStyle(!split, previousHeight, P.m_fSpaceAfter);
  result += m_pageTxtHelper->Paragraph(style, content);
  return result;
}

// lineHeight is raised to the tallest word but never reset, so the caller must pass it in as 0.
std::wstring CPagesWriter::WriteWords(CTextLine* line, std::vector<float>& tabStops, float tabOrigin,
                                      float& lineHeight) {
  std::vector<const CTextWord*> words;
  for (const CTextBase* node : line->m_lstWords)
    if (const auto* word = dynamic_cast<const CTextWord*>(node)) words.push_back(word);

  std::wstring text, group;
  int groupKind = -1;
  std::wstring groupAddress;
  // Does nothing without an open group, so it can be called before every run that has no address.
  auto flush = [&]() {
    if (group.empty()) return;
    text += m_pageTxtHelper->Link(groupKind, groupAddress, group);
    group.clear();
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const CTextWord& w = *words[i];
    if (w.m_fTextHeight > lineHeight) lineHeight = w.m_fTextHeight;
    // The tab belongs to the word before, and its stop is where this word starts, measured from
    // the block's left edge: x = 172 with origin 72 gives 100.
    if (i > 0 && WordTabPosition(*words[i - 1]) > 0) tabStops.push_back(w.m_layout.pos.x - tabOrigin);
    std::wstring wordStyle, spaceStyle;
    AddSpaceCharacterStyle(w, i + 1 < words.size() ? words[i + 1] : nullptr, i + 1 == words.size(), wordStyle,
                           spaceStyle);
    // The run's blanks stay in its span (see CIWorkXmlHelper::RunSpans); only a tab takes the space
    // style's span.
    const std::wstring spans = m_pageTxtHelper->WordSpans(w, wordStyle, spaceStyle);
    // Consecutive runs with the same address share one link; a page link, which has no address in
    // the document, ends the group before it.
    if (HasAddress(w)) {
      // The comparison and the flush must come before the two assignments below, because flush
      // writes the old group's kind and address.
      if (!group.empty() && (groupKind != w.m_iLinkType || groupAddress != w.m_strLink)) flush();
      groupKind = w.m_iLinkType;
      groupAddress = w.m_strLink;
      group += spans;
    } else {
      // Closing the link first keeps the runs in reading order.
      flush();
      text += spans;
    }
  }
  // A link still open at the end of the line is closed here, so a link over two lines is written
  // as two.
  flush();
  return text;
}

void CPagesWriter::AddSpaceCharacterStyle(const CTextWord& word, const CTextWord* next, bool isLineLast,
                                          std::wstring& wordStyle, std::wstring& spaceStyle) {
  std::wstring wordXml;
  wordStyle = m_pageStyleHelper->AddCharacterStyle(word, wordXml);
  // Both name forms draw on one counter, which moves on for every run, so the number is not used
  // twice.
  spaceStyle = (isLineLast ? L"character-style-for-space-" : L"character-style-for-space") +
               IWorkIntText(m_iSpaceNoHighLightCount++);
  std::wstring spaceXml;
  // At the end of a line all four flags are set. Elsewhere the last three tell whether the word
  // and the next one differ in highlight, underline or strikeout: a highlighted word before a
  // plain one sets just the highlight flag if the other two agree.
  if (isLineLast || next == nullptr) {
    spaceXml = m_pageStyleHelper->WriteCharacterStyle(word, spaceStyle, isLineLast, isLineLast, isLineLast,
                                                      isLineLast, 2);
  } else {
    spaceXml = m_pageStyleHelper->WriteCharacterStyle(word, spaceStyle, false, word.m_bHighlight != next->m_bHighlight,
                                                      word.m_bUnderline != next->m_bUnderline,
                                                      word.m_bStrikeOut != next->m_bStrikeOut, 2);
  }
  m_pageAnnonCharaStyleStr += wordXml;
  m_pageAnnonCharaStyleStr += spaceXml;
  SpillLargeParts();
}
