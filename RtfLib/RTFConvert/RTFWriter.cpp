#include "RtfLib/RTFConvert/RTFWriter.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <vector>

#include "Common/TextHelper.h"
#include "RtfLib/RTFConvert/RTFImage.h"
#include "RtfLib/RTFConvert/RTFTable.h"
#include "RtfLib/RTFConvert/RTFTextHelper.h"

using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;

namespace {

// Size of a page written before any page size is known.
constexpr float kDefaultPageWidth = 612;
constexpr float kDefaultPageHeight = 792;

const CTextLine* AsLine(const CTextBase* node) { return dynamic_cast<const CTextLine*>(node); }

// Whether the flow is one block (a single column) that opens with a table (in its first paragraph).
bool OpensWithTable(const CTextLine& flow) {
  if (flow.m_bSpaceLine || flow.m_lstChildren.size() != 1) return false;
  const CTextBase* node = flow.m_lstChildren.front();
  for (int depth = 0; depth < 3 && node != nullptr; ++depth) {
    if (dynamic_cast<const nsPDFData::CLogicTable*>(node) != nullptr) return true;
    const CTextLine* line = AsLine(node);
    node = line != nullptr && !line->m_lstChildren.empty() ? line->m_lstChildren.front() : nullptr;
  }
  return false;
}

}  // namespace

bool CRTFWriter::StartDocument(int /*pageCount*/, int /*layoutOption*/, const std::wstring& destinationPath,
                               const std::wstring& /*resourcesFolder*/, const std::wstring& /*tempFolder*/,
                               GetWidthFunc measure) {
  Discard();
  m_fPageHei = m_fPageWid = 0;
  m_iPageNum = 0;
  m_bAddColumn = false;
  pcal = measure;
  if (destinationPath.empty()) return false;
  m_rtfConvert = std::make_unique<RTFConvert>();
  m_rtfConvert->SetFilePath(destinationPath);
  return true;
}

void CRTFWriter::Discard() {
  m_rtfConvert.reset();
  m_rtfCreate.reset();
  m_rtfGraphics.reset();
}

RTFGraphics& CRTFWriter::Graphics() {
  if (!m_rtfGraphics) m_rtfGraphics = std::make_unique<RTFGraphics>();
  return *m_rtfGraphics;
}

bool CRTFWriter::WritePage(CTextPage* page, int pageNumber) {
  if (!m_rtfConvert) return false;
  std::string text;
  if (page == nullptr) {
    CTextPage empty;
    empty.m_layout.siz.sx = m_fPageWid > 0 ? m_fPageWid : kDefaultPageWidth;
    empty.m_layout.siz.sy = m_fPageHei > 0 ? m_fPageHei : kDefaultPageHeight;
    text = BuildPageText(empty, pageNumber);
  } else {
    text = BuildPageText(*page, pageNumber);
  }
  return m_rtfConvert->AppendBody(text);
}

bool CRTFWriter::Finish() {
  if (!m_rtfConvert) return false;
  const bool ok = m_rtfConvert->Save();
  Discard();
  return ok;
}

void CRTFWriter::RegisterPaper(const CTextPage& page, int pageNumber) {
  bool found = false;
  m_rtfConvert->GetPaperInfoInTblIndex(found, page.m_layout.siz.sx, page.m_layout.siz.sy);
  if (pageNumber == 1) m_rtfConvert->AppendSettings(m_rtfCreate->CreatePaperSize(page.m_layout.siz.sx, page.m_layout.siz.sy));
}

std::string CRTFWriter::BuildPageText(const CTextPage& page, int pageNumber) {
  // The page's control-word builder exists for the whole page step, so no run state crosses pages.
  m_rtfCreate = std::make_unique<RTFCreate>();
  m_fPageWid = page.m_layout.siz.sx;
  m_fPageHei = page.m_layout.siz.sy;
  m_iPageNum = pageNumber;
  RegisterPaper(page, pageNumber);

  std::string shapes, pictures, boxes;
  int k = 0;
  if (!page.m_vecPaths.empty()) {
    shapes = Graphics().WriteGraphics(page.m_vecPaths);
    k = static_cast<int>(page.m_vecPaths.size());
  }
  for (const nsPDFData::CImageObject* image : page.m_lstImages) {
    if (image == nullptr) continue;
    const std::string picture = RTFImage::WritePicture(*image);
    const nsPDFData::CLayout& r = image->m_layout;
    if (!picture.empty())
      pictures += Graphics().WriteTextBoxShape(picture, false, 0, k, r.pos.x, r.pos.y, r.pos.x + r.siz.sx, r.pos.y + r.siz.sy);
    ++k;
  }
  for (size_t i = 0; i < page.m_vecTextBoxes.size(); ++i)
    if (page.m_vecTextBoxes[i] != nullptr) boxes += WriteTextBox(*page.m_vecTextBoxes[i], k + static_cast<int>(i));

  std::string text;
  if (!page.m_lstObjects.empty()) {
    text = WritePageFlows(page, pageNumber);
    // The drawings go right after the section break word of the page's first section.
    const std::string word = pageNumber < 2 ? "\\sbknone" : "\\sbkpage";
    const size_t at = text.find(word);
    if (at != std::string::npos) text.insert(at + word.size(), shapes + pictures + boxes);
  } else {
    text = m_rtfCreate->CreateSectionStart(pageNumber, m_fPageWid, m_fPageHei);
    if (!page.m_vecPaths.empty() || !page.m_lstImages.empty() || !page.m_vecTextBoxes.empty())
      text += shapes + pictures + boxes;
    else
      text += "\\pard\\par";
  }
  m_rtfCreate.reset();
  return text;
}

std::string CRTFWriter::WriteTextBox(const nsPDFData::CTextBoxItem& item, int z) {
  std::string content;
  if (const CTextLine* node = AsLine(item.m_pText)) {
    if (node->m_type == nsPDFData::emBlock) {
      content = WriteBlock(*node, false, true);
    } else if (node->m_type == nsPDFData::emFlow) {
      for (const CTextBase* child : node->m_lstChildren)
        if (const CTextLine* block = AsLine(child)) content += WriteBlock(*block, false, true);
    } else if (const auto* table = dynamic_cast<const CLogicTable*>(node)) {
      // A floating table is written inside its box, measured from the table's own corner.
      content = WriteTable(*table, true, table->m_layout.pos.x, table->m_layout.pos.y) + "\\pard";
    } else if (node->m_type == nsPDFData::emParagraph) {
      content = WriteParagraph(*node, false, true, true);
    } else if (node->m_type == nsPDFData::emLine) {
      content = m_rtfCreate->AppendParagraphEnd(ParagraphFormat(*node, false) + WriteLine(*node));
    }
  }
  const nsPDFData::CLayout& r = item.m_layout;
  return Graphics().WriteTextBoxShape(content, item.m_iAngle > 0, item.m_iAngle, z, r.pos.x, r.pos.y, r.pos.x + r.siz.sx,
                                      r.pos.y + r.siz.sy);
}

std::string CRTFWriter::WritePageFlows(const CTextPage& page, int pageNumber) {
  std::string text;
  bool first = true;
  for (auto it = page.m_lstObjects.begin(); it != page.m_lstObjects.end(); ++it) {
    const CTextBase* object = *it;
    const CTextLine* flow = AsLine(object);
    if (first)
      text += m_rtfCreate->CreateSectionStart(pageNumber, m_fPageWid, m_fPageHei);
    else if (!m_bAddColumn && flow != nullptr && OpensWithTable(*flow) && std::next(it) != page.m_lstObjects.end() &&
             text.size() >= 4 && text.compare(text.size() - 4, 4, "\\par") == 0)
      // A single-column table between paragraphs goes on in the section: a reader puts a paragraph
      // of the default size before a table that opens a section, which moves the table and all
      // below it down a line. (After a table the break stays, as two tables in a row would join;
      // a table that ends the page keeps its own section, whose closing paragraph takes no room.)
      ;
    else
      text += std::string(RTFCreate::kThinParagraph) + "\\sect\\sectd\\sbknone";
    first = false;
    if (flow == nullptr) continue;
    if (flow->m_bSpaceLine)
      text += m_rtfCreate->CreateEmptyParagraph(flow->m_nLineSpacingRule, false, flow->m_fSpaceBefore, flow->m_fSpaceAfter,
                                                flow->m_fLeftIndent, flow->m_fRightIndent, flow->m_fFirstLineIndent,
                                                flow->m_fLineSpacing);
    else
      text += WriteFlow(*flow);
  }
  return text;
}

std::string CRTFWriter::WriteFlow(const CTextLine& flow) {
  const int blocks = static_cast<int>(flow.m_lstChildren.size());
  const std::string head = RTFTextHelper::CreateSingleColumn(m_iPageNum, blocks, m_bAddColumn, m_fPageWid);
  std::string columns;
  m_bAddColumn = RTFTextHelper::CreateColumnCount(blocks, columns);
  // Columns that read right to left snake from the right (a right-to-left section): the first
  // column is the rightmost block, and each gap is the one to the next block on its left.
  const bool leftwards = nsPDFData::ColumnsReadRightToLeft(flow);
  if (m_bAddColumn && leftwards) columns += "\\rtlsect";
  std::string body;
  float previousEdge = leftwards ? m_fPageWid : 0;
  int j = 0;
  for (const CTextBase* child : nsPDFData::BlocksInReadingOrder(flow)) {
    ++j;
    if (child == nullptr) continue;
    const nsPDFData::CLayout& r = child->m_layout;
    const float gap = leftwards ? previousEdge - (r.pos.x + r.siz.sx) : r.pos.x - previousEdge;
    if (m_bAddColumn) columns += m_rtfCreate->CreateColumn(j, true, r.siz.sx, gap);
    if (const CTextLine* block = AsLine(child)) body += WriteBlock(*block, false, false);
    if (m_bAddColumn && j < blocks) body += "\\column";
    previousEdge = leftwards ? r.pos.x : r.pos.x + r.siz.sx;
  }
  return head + columns + body;
}

std::string CRTFWriter::ParagraphFormat(const CTextLine& p, bool inTable, bool before, bool after) {
  // The tab stops of the paragraph's jumps belong to its format: a reader ignores those that
  // follow text (each jump's run also names its stop), so the lines' jumps would go to the default
  // stops and wrap.
  std::vector<float> stops;
  const auto collect = [&stops](const CTextLine& line) {
    for (const CTextBase* w : line.m_lstWords)
      if (const auto* word = dynamic_cast<const CTextWord*>(w))
        if (word->m_nSpaceCount < 0 && word->m_fJumpPos > 0) stops.push_back(word->m_fJumpPos);
  };
  if (p.m_type == nsPDFData::emLine) collect(p);
  for (const CTextBase* child : p.m_lstChildren)
    if (child != nullptr && child->m_type == nsPDFData::emLine) collect(*static_cast<const CTextLine*>(child));
  std::string tabs;
  std::vector<int> twips;
  for (float stop : stops) twips.push_back(PointToTwips(stop));
  std::sort(twips.begin(), twips.end());
  twips.erase(std::unique(twips.begin(), twips.end()), twips.end());
  for (int t : twips)
    if (t > 0) tabs += "\\tx" + std::to_string(t);
  // A right-to-left paragraph keeps the room the page leaves on its right (where its lines start)
  // and on its left.
  const float left = p.m_bRightToLeft ? p.m_fRightToLeftEnd : p.m_fLeftIndent;
  const float right = p.m_bRightToLeft ? p.m_fRightToLeftStart : p.m_fRightIndent;
  return m_rtfCreate->CreateParagraphFormat(p.m_nLineSpacingRule, inTable, before ? p.m_fSpaceBefore : 0,
                                            after ? p.m_fSpaceAfter : 0, left, right, p.m_fFirstLineIndent,
                                            p.m_fLineSpacing, p.m_bRightToLeft) +
         tabs;
}

std::string CRTFWriter::WriteBlock(const CTextLine& block, bool inTable, bool inBox) {
  std::string text;
  size_t i = 0;
  const size_t count = block.m_lstChildren.size();
  for (const CTextBase* child : block.m_lstChildren) {
    ++i;
    const CTextLine* line = AsLine(child);
    if (line == nullptr) continue;
    if (line->m_bSpaceLine)
      text += m_rtfCreate->CreateEmptyParagraph(line->m_nLineSpacingRule, inTable, line->m_fSpaceBefore, line->m_fSpaceAfter,
                                                line->m_fLeftIndent, line->m_fRightIndent, line->m_fFirstLineIndent,
                                                line->m_fLineSpacing);
    else
      text += WriteParagraph(*line, inTable, i == count, inBox);
  }
  return text;
}

std::string CRTFWriter::WriteParagraph(const CTextLine& paragraph, bool inTable, bool last, bool inBox) {
  const std::string format = ParagraphFormat(paragraph, inTable);
  const size_t count = paragraph.m_lstChildren.size();
  // In a cell each line but those of the cell's last paragraph ends a paragraph of its own: the
  // space before goes with the first line and the space after with the last, not with every line.
  const bool linePerParagraph = inTable && !last && count > 1;
  std::string text = linePerParagraph ? ParagraphFormat(paragraph, inTable, true, false) : format;
  size_t i = 0;
  for (const CTextBase* child : paragraph.m_lstChildren) {
    ++i;
    if (const auto* table = dynamic_cast<const CLogicTable*>(child)) {
      if (inTable) {
        // RTF rows cannot stand inside a cell of this writer's tables: a table within a cell
        // keeps its text as the cell's paragraphs.
        text += WriteNestedTable(*table, inBox);
      } else {
        text += WriteTable(*table, inBox, inBox ? table->m_layout.pos.x : 0, inBox ? table->m_layout.pos.y : 0);
        text += "\\pard";
      }
      // Lines after the table keep the paragraph's format.
      if (i < count) text += format;
      continue;
    }
    const CTextLine* line = AsLine(child);
    if (line == nullptr) continue;
    text += WriteLine(*line);
    if (inTable ? !last : i == count) text = m_rtfCreate->AppendParagraphEnd(text);
    if (linePerParagraph && i < count) text += ParagraphFormat(paragraph, inTable, false, i + 1 == count);
  }
  return text;
}

std::string CRTFWriter::WriteNestedTable(const CLogicTable& table, bool inBox) {
  std::string text;
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    const CTextLine* content = cell != nullptr ? AsLine(cell->m_pContent) : nullptr;
    if (content != nullptr) text += m_rtfCreate->AppendParagraphEnd(WriteBlock(*content, true, inBox));
  }
  return text;
}

std::string CRTFWriter::WriteTable(const CLogicTable& table, bool inBox, float x, float y) {
  RTFTable rows;
  std::string displaced;  // text of cells that have no place in the grid, kept after the table
  const bool grid = rows.BeginTable(table, inBox, y);
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    if (cell == nullptr) continue;
    const CTextLine* content = AsLine(cell->m_pContent);
    if (grid) {
      RTFCellColors colors;
      const nsPDFData::CColor* sides[] = {&cell->m_leftBorderColor, &cell->m_topBorderColor, &cell->m_rightBorderColor,
                                          &cell->m_bottomBorderColor, &cell->m_fillColor};
      int* numbers[] = {&colors.left, &colors.top, &colors.right, &colors.bottom, &colors.fill};
      for (int s = 0; s < 5; ++s)
        *numbers[s] = GetColorIndex(false, sides[s]->m_dRed, sides[s]->m_dGreen, sides[s]->m_dBlue) + 1;
      const std::string text = content != nullptr ? WriteBlock(*content, true, inBox) : std::string();
      if (rows.AddCell(*cell, table.m_vecColPos, text, x, colors)) continue;
    }
    if (content != nullptr) displaced += WriteBlock(*content, false, inBox);
  }
  if (!grid) return displaced;
  return rows.EndTable(static_cast<int>(table.m_vecColPos.size()) - 1) + "\\pard" + displaced;
}

std::string CRTFWriter::WriteLine(const CTextLine& line) {
  int count = 0;
  for (const CTextBase* w : line.m_lstWords)
    if (dynamic_cast<const CTextWord*>(w) != nullptr) ++count;
  std::string text;
  for (const CTextBase* w : line.m_lstWords)
    if (const auto* word = dynamic_cast<const CTextWord*>(w)) text += WriteWord(*word, count);
  return text + m_rtfCreate->ResetRunState();
}

std::string CRTFWriter::WriteWord(const CTextWord& word, int lineWordCount) {
  RTFRunAttributes run;
  run.fontNumber = GetFontIndex(word);
  run.colorIndex = GetColorIndex(true, word.m_dRed, word.m_dGreen, word.m_dBlue);
  run.highlightColor = GetColorIndex(false, word.m_highlightColor.m_dRed, word.m_highlightColor.m_dGreen,
                                     word.m_highlightColor.m_dBlue) + 1;
  run.underlineColor = GetColorIndex(false, word.m_underlineColor.m_dRed, word.m_underlineColor.m_dGreen,
                                     word.m_underlineColor.m_dBlue) + 1;
  // RTF writes a no-break space as a blank: a figure whose groups a no-break space holds together in
  // right-to-left text (the reading marks it as shown left to right) keeps them in order in a
  // left-to-right isolate.
  std::wstring text = word.m_strText;
  const bool groupedFigure = text.find(L'\u00A0') != std::wstring::npos && text.front() != 0x2066 &&
                             std::none_of(text.begin(), text.end(), [](wchar_t c) { return std::iswalpha(c) != 0; });
  // A signed figure in its left-to-right isolate (the reading puts it there in right-to-left text):
  // LibreOffice breaks a line after a hyphen-minus before a digit and never before it after a blank,
  // so a line that ends at the figure leaves its sign alone at the line's end. Its sign is written
  // as the minus sign, which no line break leaves behind.
  if (text.size() >= 4 && text.front() == 0x2066 && text[1] == L'-' && std::iswdigit(text[2]) != 0 &&
      text.back() == 0x2069)
    text[1] = 0x2212;
  RTFTextHelper::EscapeText(groupedFigure ? L"\u2066" + text + L"\u2069" : text, run.text);
  run.link = word.m_iLinkType == 1 || word.m_iLinkType == 2;
  run.linkKind = word.m_iLinkType;
  run.linkAddress = word.m_strLink;
  run.bold = word.m_bBold;
  run.italic = word.m_bItalic;
  run.fontSize = word.m_fFontSize;
  run.underline = word.m_bUnderline;
  run.underlineKind = word.m_iUnderlineType;
  run.strike = word.m_bStrikeOut;
  run.strikeKind = word.m_iStrikeType;
  run.highlight = word.m_bHighlight;
  run.charScale = word.m_iCharScale;
  run.charSpacing = nsPDFData::CappedLetterSpacing(word.m_fCharSpacing, word.m_fFontSize);
  run.spaceCount = word.m_nSpaceCount;
  run.spaceScale = word.m_iCharScaleAlt;
  run.spaceSpacing = word.m_fCharSpacingAlt;
  run.tabPosition = word.m_nSpaceCount < 0 ? word.m_fJumpPos : 0;
  run.lineWordCount = lineWordCount;
  run.rightToLeft = (word.m_nBidiLevel & 1) != 0;
  return m_rtfCreate->WriteRun(run);
}

int CRTFWriter::GetFontIndex(const CTextWord& word) {
  bool found = false;
  const int index = m_rtfConvert->GetFontNamesIndex(word.m_fontNames.m_strName, found);
  if (!found) m_rtfConvert->AddFontEntry(m_rtfCreate->CreateFontEntry(index, word.m_fontNames.m_strName));
  return index;
}

int CRTFWriter::GetColorIndex(bool scale, double red, double green, double blue) {
  bool found = false;
  const int index = m_rtfConvert->GetColorInfoInTblIndex(found, scale, red, green, blue);
  if (!found) m_rtfConvert->AddColorEntry(m_rtfCreate->CreateColorEntry(scale, red, green, blue));
  return index;
}
