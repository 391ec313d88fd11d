// The text of a Numbers sheet: every block of the page becomes a text box at its place, one
// paragraph per line with spacer paragraphs standing for the room between lines; the words of a
// line become runs with the blank space in front of them, grouped into links.
#include <algorithm>
#include <cmath>

#include "iwork/numbers/NumbersWriter.h"
#include "layout/LineAnalysis.h"

using namespace nsPDFData;

namespace {

// At most this many 10-point spacer paragraphs stand for one gap.
constexpr int kMaxSpacerParagraphs = 500;

// The words of a line that are runs of the page model.
std::vector<CTextWord*> WordsOf(CTextLine* line) {
  std::vector<CTextWord*> words;
  for (CTextBase* item : line->m_lstWords)
    if (auto* word = dynamic_cast<CTextWord*>(item)) words.push_back(word);
  return words;
}

void MakePlain(CTextWord& word) {
  word.m_fFontSize = 10;
  word.m_bBold = word.m_bItalic = word.m_bUnderline = word.m_bStrikeOut = word.m_bHighlight = false;
  word.m_iUnderlineType = word.m_iStrikeType = 0;
  word.m_dRed = word.m_dGreen = word.m_dBlue = 0;
  word.m_dAlpha = 1.0;
  word.m_underlineColor = word.m_highlightColor = CColor{0, 0, 0, 1.0};
  word.m_iLinkType = -1;
  word.m_strLink.clear();
}

}  // namespace

void CNumbersWriter::WriteTextGroup(CTextLine* object) {
  if (object == nullptr) return;
  if (object->m_type == emTable) {
    if (m_convertOption.m_bIsConvertTable) WriteTable(dynamic_cast<CLogicTable*>(object));
    return;
  }
  std::wstring boxes;
  for (CTextBase* child : object->m_lstChildren) {
    auto* block = dynamic_cast<CTextLine*>(child);
    if (block == nullptr) continue;
    if (block->m_type == emTable) {
      if (m_convertOption.m_bIsConvertTable) WriteTable(dynamic_cast<CLogicTable*>(block));
      continue;
    }
    boxes += WriteTextBlock(block, block->m_layout.pos.y + m_fLastPageLastPosY, block->m_layout.pos.x);
  }
  m_drawablesStr += boxes;
}

std::wstring CNumbersWriter::WriteTextBlock(CTextLine* block, float top, float left) {
  if (block == nullptr) return std::wstring();
  std::wstring content;
  float widest = block->m_layout.siz.sx;
  float totalHeight = 0;
  float previousBottom = top;
  CTextBase* last = block->m_lstChildren.empty() ? nullptr : block->m_lstChildren.back();
  // A line is a block of one line when the block holds words itself.
  std::vector<CTextLine*> lines;
  if (block->m_type == emLine) {
    lines.push_back(block);
  } else {
    for (CTextBase* child : block->m_lstChildren) {
      auto* line = dynamic_cast<CTextLine*>(child);
      if (line != nullptr) lines.push_back(line);
    }
  }
  if (block->m_type == emLine) last = block;
  for (CTextLine* line : lines) {
    if (line->m_type == emTable) {
      if (m_convertOption.m_bIsConvertTable) WriteTable(dynamic_cast<CLogicTable*>(line));
      continue;
    }
    if (!m_convertOption.m_bIsConvertText) continue;
    const float lineTop = line->m_layout.pos.y + m_fLastPageLastPosY;
    const float gap = lineTop - previousBottom;
    const std::wstring spacer = WriteEmptySpaceParagraph(gap);
    float lineHeight = line->m_layout.siz.sy, lineWidth = 0, lastHeight = 0;
    std::vector<float> tabs;
    std::wstring runs = WriteWords(line, lineHeight, lineWidth, tabs, left, lastHeight);
    if (line != last) runs += m_TxtHelper->LineBreak();
    totalHeight += gap + lastHeight;
    std::wstring styleXml;
    const std::wstring styleId = m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, lineHeight, line->m_bRightToLeft);
    m_pageAnnonParaStyleStr += styleXml;
    content += spacer + m_TxtHelper->Paragraph(styleId, runs);
    widest = std::max(widest, lineWidth);
    previousBottom = lineTop + lineHeight;
  }
  if (content.empty() || !m_convertOption.m_bIsConvertText) return std::wstring();

  const float width = std::max(block->m_layout.siz.sx, widest);
  const float height = std::max(block->m_layout.siz.sy, totalHeight);
  const int g = m_iGeoID;
  // The box is made around a marker and the text put in its place: a page's text is not copied
  // into the storage, the frame and the shape in turn.
  const std::wstring frame = m_TxtHelper->TextFrame(m_TxtHelper->TextStorage(kIWorkContentMarker, g),
                                                    L"graphic-textbox-layout-style-default", g);
  const std::wstring empty = m_TxtHelper->Shape(frame, false, std::wstring(), std::wstring(), block->m_layout.pos.x,
                                                block->m_layout.pos.y + m_fLastPageLastPosY, width, height, -1,
                                                m_iShapeIndex, g);
  std::wstring open, close;
  IWorkSplitAtMarker(empty, kIWorkContentMarker, open, close);
  std::wstring box;
  box.reserve(open.size() + content.size() + close.size());
  box += open;
  box += content;
  box += close;
  m_curPageZOrderContentStr += m_infoHelper->DrawableRef(1, L"sf:shape-" + IWorkIntText(m_iShapeIndex));
  ++m_iShapeIndex;
  ++m_iGeoID;
  // The box as written, which can be taller than the block, keeps the next page clear of it.
  NoteBottom(block->m_layout.pos.y, height);
  return box;
}

std::wstring CNumbersWriter::WriteLayoutItems(CTextPage* page) {
  std::wstring result;
  if (page == nullptr) return result;
  for (CTextBoxItem* item : page->m_vecTextBoxes) {
    if (item == nullptr || item->m_pText == nullptr) continue;
    auto* object = dynamic_cast<CTextLine*>(item->m_pText);
    if (object == nullptr) continue;
    if (object->m_type == emBlock) {
      if (m_convertOption.m_bIsConvertText)
        result += WriteTextBlock(object, object->m_layout.pos.y + m_fLastPageLastPosY, object->m_layout.pos.x);
    } else if (object->m_type == emTable) {
      if (m_convertOption.m_bIsConvertTable) WriteTable(dynamic_cast<CLogicTable*>(object));
    } else if (object->m_type == emLine && m_convertOption.m_bIsConvertText) {
      float lineHeight = item->m_layout.siz.sy, lineWidth = 0, lastHeight = 0;
      std::vector<float> tabs;
      const std::wstring runs = WriteWords(object, lineHeight, lineWidth, tabs, object->m_layout.pos.x, lastHeight);
      std::wstring styleXml;
      const std::wstring styleId = m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, lineHeight, object->m_bRightToLeft);
      m_pageAnnonParaStyleStr += styleXml;
      const int g = m_iGeoID;
      const std::wstring frame = m_TxtHelper->TextFrame(
          m_TxtHelper->TextStorage(m_TxtHelper->Paragraph(styleId, runs), g), L"sf:layoutstyle-4", g);
      result += m_TxtHelper->Shape(frame, false, std::wstring(), std::wstring(), item->m_layout.pos.x,
                                   item->m_layout.pos.y + m_fLastPageLastPosY,
                                   std::max(item->m_layout.siz.sx, lineWidth), lastHeight,
                                   static_cast<float>(item->m_iAngle), m_iShapeIndex, g);
      m_curPageZOrderContentStr += m_infoHelper->DrawableRef(1, L"sf:shape-" + IWorkIntText(m_iShapeIndex));
      ++m_iGeoID;
      ++m_iShapeIndex;
      NoteBottom(item->m_layout.pos.y, lastHeight);
    }
  }
  return result;
}

void CNumbersWriter::AddSpaceCharacterStyle(const CTextWord& word, const CTextWord& previous, const CTextWord& first,
                                            std::wstring& styleId, std::wstring& spaceStyleId) {
  std::wstring styleXml;
  styleId = m_styleHelper->AddCharacterStyle(word, styleXml);
  const std::wstring n = IWorkIntText(m_iSpaceNoHighLightCount);
  std::wstring spaceXml;
  if (&word == &first) {
    spaceStyleId = L"character-style-for-space-" + n;
    spaceXml = m_styleHelper->WriteCharacterStyle(word, spaceStyleId, true, true, true, true);
  } else {
    spaceStyleId = L"character-style-for-space" + n;
    spaceXml = m_styleHelper->WriteCharacterStyle(previous, spaceStyleId, false,
                                                  word.m_bHighlight != previous.m_bHighlight,
                                                  word.m_bUnderline != previous.m_bUnderline,
                                                  word.m_bStrikeOut != previous.m_bStrikeOut);
  }
  ++m_iSpaceNoHighLightCount;
  m_pageAnnonCharaStyleStr += styleXml;
  m_pageAnnonCharaStyleStr += spaceXml;
  if (m_pageAnnonCharaStyleStr.size() >= m_nSpillPieceChars && !SpillCharacterStyles()) m_bFailed = true;
}

std::wstring CNumbersWriter::WriteWords(CTextLine* line, float& lineHeight, float& lineWidth, std::vector<float>& tabs,
                                        float left, float& lastHeight, bool inCell) {
  std::wstring result;
  if (line == nullptr) return result;
  const std::vector<CTextWord*> words = WordsOf(line);
  if (words.empty()) return result;
  CTextWord* first = words.front();
  CTextWord* previous = first;
  // The line's scale of its text on the page, which the blanks between its runs are counted in.
  // The runs of a turned line stand one above the other: their length on the page is their height.
  const bool stacked = words.size() > 1 && nsPDFData::RunsStacked(words[0]->m_layout, words[1]->m_layout);
  float placed = 0, measured = 0;
  for (CTextWord* w : words) {
    float width = 0, height = 0;
    m_TxtHelper->MeasureWord(*w, width, height, false);
    measured += width;
    placed += stacked ? w->m_layout.siz.sy : w->m_layout.siz.sx;
  }
  const float scale = nsPDFData::LineTextScale(placed, measured);
  // The link in progress: its kind, its address and the runs it holds so far.
  int linkKind = -1;
  std::wstring linkAddress, linkRuns;
  auto closeLink = [&]() {
    if (!linkRuns.empty()) result += m_TxtHelper->Link(linkKind, linkAddress, linkRuns);
    linkRuns.clear();
    linkAddress.clear();
    linkKind = -1;
  };
  for (CTextWord* w : words) {
    if (!m_bIsFormateWordStyle) MakePlain(*w);
    std::wstring styleId, spaceStyleId;
    AddSpaceCharacterStyle(*w, *previous, *first, styleId, spaceStyleId);
    float width = 0, height = 0;
    m_TxtHelper->MeasureWord(*w, width, height, false);
    lastHeight = height;
    lineHeight = std::min(lineHeight, height);
    // Runs follow each other in reading order: a right-to-left line's run after run leftwards.
    float gap = w == first ? w->m_layout.pos.x - left : nsPDFData::GapBetweenWords(*previous, *w);
    // A line starts at its box's left edge: only an indent as wide as a tab is written in front of
    // its first run, and none in a table cell, whose text the cell itself places, nor in a
    // right-to-left line, which starts on the right.
    if (w == first && (inCell || line->m_bRightToLeft || gap < 4 * m_TxtHelper->MeasureSpace(*w))) gap = -1;
    // Runs that touch are pieces of one word: no blank between them.
    if (w != first && nsPDFData::BlanksInGap(gap, scale * m_TxtHelper->MeasureSpace(*previous)) == 0) gap = -1;
    const std::wstring run = m_TxtHelper->WordRun(*w, *previous, styleId, spaceStyleId, left, gap, tabs, true);
    lineWidth += gap + width;

    const bool linked = !w->m_strLink.empty() && w->m_iLinkType != 3;
    if (!linked) {
      // Page links and unlinked runs stand outside any link.
      closeLink();
      result += run;
    } else {
      if (!linkRuns.empty() && (w->m_strLink != linkAddress || w->m_iLinkType != linkKind)) closeLink();
      if (linkRuns.empty()) {
        linkKind = w->m_iLinkType;
        linkAddress = w->m_strLink;
      }
      linkRuns += run;
    }
    previous = w;
  }
  closeLink();
  return result;
}

std::wstring CNumbersWriter::WriteEmptySpaceParagraph(float height) {
  std::wstring result;
  if (!(height > 0)) return result;
  const std::wstring spacer = m_TxtHelper->Paragraph(L"paragraph-style-emptyspace", m_TxtHelper->LineBreak());
  float rest = height;
  if (height >= 10) {
    const int count = static_cast<int>(std::min(height / 10.0f, static_cast<float>(kMaxSpacerParagraphs)));
    for (int k = 0; k < count; ++k) result += spacer;
    rest = count == kMaxSpacerParagraphs ? 0 : height - 10.0f * count;
  }
  if (rest > 0) {
    std::wstring styleXml;
    const std::wstring styleId = m_styleHelper->AddEmptyParagraphStyle(styleXml, rest);
    m_pageAnnonEmptyParaStyleStr += styleXml;
    result += m_TxtHelper->Paragraph(styleId, m_TxtHelper->LineBreak());
  }
  return result;
}
