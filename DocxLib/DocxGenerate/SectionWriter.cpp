#include "DocxLib/DocxGenerate/SectionWriter.h"

#include <iterator>

#include "Common/BaseData/TableData.h"
#include "Common/TextHelper.h"
#include "DocxLib/DocxGenerate/BlockWriter.h"
#include "DocxLib/DocxGenerate/RunWriter.h"

using nsPDFData::CLayout;
using nsPDFData::CLogicTable;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;
using nsPDFData::CTextWord;

namespace {

// Characters from the CJK radicals on (U+2E80) switch Word's automatic spacing between Asian and
// Latin text off for the paragraph.
constexpr wchar_t kFirstEastAsianChar = 0x2E80;

bool HasEastAsianChar(const std::wstring& text) {
  for (wchar_t c : text)
    if (static_cast<uint32_t>(c) >= static_cast<uint32_t>(kFirstEastAsianChar)) return true;
  return false;
}

// A column break stands in a run of its own.
std::wstring ColumnBreak() { return DocxNewLine(2) + L"<w:r><w:br w:type=\"column\"/></w:r>"; }

// w:spacing by the group's line spacing rule: 1 single, 2 exact line height, 3 multiple (the
// value is the multiple times 12 points, so its twips are 240ths of a line). Space before is
// never negative. Any other rule writes no spacing.
std::wstring ParagraphSpacing(const CTextLine& group) {
  std::wstring line, rule;
  switch (group.m_nLineSpacingRule) {
    case 1: line = L"240"; rule = L"auto"; break;
    case 2: line = DocxTwips(group.m_fLineSpacing); rule = L"exact"; break;
    case 3: line = DocxTwips(group.m_fLineSpacing); rule = L"auto"; break;
    default: return std::wstring();
  }
  return DocxNewLine(3) + L"<w:spacing w:before=\"" + DocxTwipsNonNegative(group.m_fSpaceBefore) +
         L"\" w:after=\"0\" w:line=\"" + line + L"\" w:lineRule=\"" + rule + L"\"/>";
}

// Left and right indents; a first line that starts left of the others is a hanging indent. In a
// right-to-left paragraph Word takes w:left for the side the lines start on (the right) and the
// first-line indent from there: the room the page leaves right of the text goes there, and the
// first line starts with the others, so each line keeps its right edge where the page has it (a
// centred title stays where it stands). A one-line paragraph may run on to the left edge, so that
// it never wraps for want of room.
std::wstring ParagraphIndent(const CTextLine& group) {
  if (group.m_bRightToLeft)
    return DocxNewLine(3) + L"<w:ind w:left=\"" + DocxTwips(group.m_fRightToLeftStart) + L"\" w:right=\"" +
           DocxTwips(group.m_fRightToLeftEnd) + L"\" w:firstLine=\"0\"/> ";
  std::wstring first;
  if (group.m_fFirstLineIndent < 0)
    first = L"w:hanging=\"" + DocxTwips(-group.m_fFirstLineIndent) + L"\"";
  else
    first = L"w:firstLine=\"" + DocxTwips(group.m_fFirstLineIndent) + L"\"";
  return DocxNewLine(3) + L"<w:ind w:left=\"" + DocxTwips(group.m_fLeftIndent) + L"\" w:right=\"" +
         DocxTwips(group.m_fRightIndent) + L"\" " + first + L"/> ";
}

bool IsTable(const CTextBase* node) { return node != nullptr && node->m_type == nsPDFData::emTable; }

// The paragraph of a group: its lines' runs under the group's properties; children that are
// tables follow the paragraph as tables of their own.
std::wstring GroupParagraph(const CTextLine& group, bool columnBreak, bool inTextBox, CDocxLinkList& linkList) {
  if (group.m_lstChildren.empty()) return std::wstring();
  std::vector<int64_t> tabStops;
  bool eastAsian = false;
  std::wstring runs, tables;
  for (const CTextBase* child : group.m_lstChildren) {
    if (IsTable(child)) {
      const auto* table = dynamic_cast<const CLogicTable*>(child);
      if (table != nullptr) tables += writeTableGroup(*table, inTextBox, linkList);
      continue;
    }
    const auto* line = dynamic_cast<const CTextLine*>(child);
    if (line != nullptr) runs += writeLineRuns(*line, tabStops, eastAsian, linkList);
  }
  // The rest of the paragraph that ends the column before goes on in that paragraph (the flow's
  // writer leaves it open) after the column break.
  if (columnBreak && group.m_bContinuesParagraph) return ColumnBreak() + runs + DocxNewLine(1) + L"</w:p>" + tables;
  // Paragraph properties in the order WordprocessingML requires: tabs, the East Asian switch,
  // direction, spacing, indents. A right-to-left paragraph (w:bidi) lays its runs out from the
  // right and starts its lines there; its runs come in reading order.
  std::wstring text = DocxNewLine(1) + L"<w:p>" + DocxNewLine(2) + L"<w:pPr>";
  if (!tabStops.empty()) {
    text += DocxNewLine(3) + L"<w:tabs>";
    for (int64_t pos : tabStops) text += DocxNewLine(4) + L"<w:tab w:val=\"left\" w:pos=\"" + DocxNumber(static_cast<long>(pos)) + L"\"/>";
    text += DocxNewLine(3) + L"</w:tabs>";
  }
  if (eastAsian) text += DocxNewLine(3) + L"<w:autoSpaceDE w:val=\"0\" />" + DocxNewLine(3) + L"<w:autoSpaceDN w:val=\"0\"/>";
  if (group.m_bRightToLeft) text += DocxNewLine(3) + L"<w:bidi/>";
  text += ParagraphSpacing(group);
  text += ParagraphIndent(group);
  text += DocxNewLine(2) + L"</w:pPr>";
  if (columnBreak) text += ColumnBreak();
  text += runs;
  text += DocxNewLine(1) + L"</w:p>";
  return text + tables;
}

std::wstring PageSizeElement(const CDocxPageSize& pageSize) {
  return DocxNewLine(5) + L"<w:pgSz w:w=\"" + DocxTwipsNonNegative(pageSize.m_fWidth) + L"\" w:h=\"" +
         DocxTwipsNonNegative(pageSize.m_fHeight) + L"\"/>";
}

// One column per block in reading order, each as wide as its block and followed by the gap to the
// next block: left to right, or right to left in a right-to-left section (w:bidi), whose first
// column stands on the right.
std::wstring ColumnsElement(const CTextLine& flow) {
  const std::vector<const CTextBase*> blocks = nsPDFData::BlocksInReadingOrder(flow);
  if (blocks.size() < 2) return std::wstring();
  std::wstring text = DocxNewLine(4) + L"<w:cols w:num=\"" + DocxNumber(static_cast<long>(blocks.size())) +
                      L"\" w:equalWidth=\"0\">";
  for (size_t i = 0; i < blocks.size(); ++i) {
    const CLayout& block = blocks[i]->m_layout;
    const float width = block.siz.sx;
    if (i + 1 == blocks.size()) {
      text += L"<w:col w:w=\"" + DocxTwipsNonNegative(width) + L"\"/>";
    } else {
      const CLayout& next = blocks[i + 1]->m_layout;
      const float gap = nsPDFData::ColumnsReadRightToLeft(flow) ? block.pos.x - (next.pos.x + next.siz.sx)
                                                 : next.pos.x - (block.pos.x + width);
      text += DocxNewLine(5) + L"<w:col w:w=\"" + DocxTwipsNonNegative(width) + L"\" w:space=\"" +
              DocxTwipsNonNegative(gap) + L"\"/>";
    }
  }
  return text + DocxNewLine(4) + L"</w:cols>";
}

}  // namespace

std::wstring writeLineRuns(const CTextLine& line, std::vector<int64_t>& tabStops, bool& eastAsian,
                           CDocxLinkList& linkList) {
  std::wstring text;
  for (auto it = line.m_lstWords.begin(); it != line.m_lstWords.end(); ++it) {
    const auto* word = dynamic_cast<const CTextWord*>(*it);
    if (word == nullptr) continue;
    text += writeWordRun(*word, linkList);
    if (!eastAsian && HasEastAsianChar(word->m_strText)) eastAsian = true;
    if (word->m_nSpaceCount > 0) {
      const CTextWord* next = nullptr;
      for (auto n = std::next(it); n != line.m_lstWords.end() && next == nullptr; ++n)
        next = dynamic_cast<const CTextWord*>(*n);
      text += writeSpaceRun(*word, next);
    } else if (word->m_nSpaceCount < 0) {
      tabStops.push_back(PointToTwips(word->m_fJumpPos));
      text += writeTabRun(1);
    }
  }
  return text;
}

std::wstring writeParagraph(const CTextLine& group, bool columnBreak, bool inTextBox, CDocxLinkList& linkList) {
  if (group.m_lstChildren.empty()) return std::wstring();
  if (group.m_lstChildren.size() == 1 && IsTable(group.m_lstChildren.front())) {
    const auto* table = dynamic_cast<const CLogicTable*>(group.m_lstChildren.front());
    return table != nullptr ? writeTableGroup(*table, inTextBox, linkList) : std::wstring();
  }
  return GroupParagraph(group, columnBreak, inTextBox, linkList);
}

std::wstring writeRotatedParagraph(const CTextLine& group, CDocxLinkList& linkList) {
  return GroupParagraph(group, false, true, linkList);
}

std::wstring writeSpacerParagraph(bool columnBreak, float height, float leftIndent) {
  std::wstring text = DocxNewLine(1) + L"<w:p>" + DocxNewLine(2) + L"<w:pPr>" + DocxNewLine(3) +
                      L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"" + DocxTwips(height) +
                      L"\" w:lineRule=\"exact\"/>" + DocxNewLine(3) + L"<w:ind w:left=\"" + DocxTwips(leftIndent) +
                      L"\" w:right=\"0\"/>" + DocxNewLine(2) + L"</w:pPr>";
  if (columnBreak) text += ColumnBreak();
  return text + DocxNewLine(1) + L"</w:p>";
}

std::wstring writeSectionProperties(const CDocxPageSize& pageSize, bool continuousSection, float leftMargin,
                                    const CTextLine* columnsFlow) {
  std::wstring text = DocxNewLine(3) + L"<w:sectPr>";
  if (continuousSection) text += DocxNewLine(4) + L"<w:type w:val=\"continuous\"/>";
  text += PageSizeElement(pageSize);
  text += DocxNewLine(5) + L"<w:pgMar w:header=\"0\" w:footer=\"0\" w:top=\"0\" w:bottom=\"0\" w:left=\"" +
          DocxTwips(leftMargin) + L"\" w:right=\"0\" w:gutter=\"0\"/>";
  if (columnsFlow != nullptr) text += ColumnsElement(*columnsFlow);
  if (columnsFlow != nullptr && nsPDFData::ColumnsReadRightToLeft(*columnsFlow)) text += DocxNewLine(4) + L"<w:bidi/>";
  return text + DocxNewLine(3) + L"</w:sectPr>";
}

std::wstring writeThinParagraphSpacing() {
  return DocxNewLine(3) + L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"1\" w:lineRule=\"exact\"/>";
}

std::wstring writeThinParagraph() {
  return DocxNewLine(1) + L"<w:p>" + DocxNewLine(2) + L"<w:pPr>" + writeThinParagraphSpacing() + DocxNewLine(2) +
         L"</w:pPr>" + DocxNewLine(1) + L"</w:p>";
}

std::wstring wrapSectionParagraph(const std::wstring& sectionProperties) {
  // The paragraph is only there to hold the section: a line of one twip keeps it from taking
  // room that the page's layout did not plan (the default line would add more than a point).
  return DocxNewLine(1) + L"<w:p>" + DocxNewLine(2) + L"<w:pPr>" + writeThinParagraphSpacing() + sectionProperties +
         DocxNewLine(2) + L"</w:pPr>" + DocxNewLine(1) + L"</w:p>";
}

std::wstring writeFlowSection(const CDocxPageSize& pageSize, const CTextLine& flow, bool continuousSection,
                              bool paragraphSection) {
  const std::wstring section = writeSectionProperties(pageSize, continuousSection, 0, &flow);
  return paragraphSection ? wrapSectionParagraph(section) : section;
}

std::wstring writeSpacerSection(bool continuousSection, const CDocxPageSize& pageSize, float height, float leftIndent,
                                bool paragraphSection) {
  const std::wstring section = writeSectionProperties(pageSize, continuousSection, leftIndent, nullptr);
  std::wstring spacer = writeSpacerParagraph(false, height, 0);
  if (!paragraphSection) return spacer + section;
  // The spacer paragraph itself ends the section, so the section adds no height of its own
  // beyond the spacer's.
  const std::wstring propertiesEnd = DocxNewLine(2) + L"</w:pPr>";
  spacer.insert(spacer.rfind(propertiesEnd), section);
  return spacer;
}

std::wstring writePageBookmark(int id, int bookmarkPage) {
  return DocxNewLine(2) + L"<w:bookmarkStart w:id=\"" + DocxNumber(id) + L"\" w:name=\"PageMark" +
         DocxNumber(bookmarkPage) + L"\"/>" + DocxNewLine(2) + L"<w:bookmarkEnd w:id=\"" + DocxNumber(id) + L"\"/>";
}

std::wstring writeEmptyPageSection(const CDocxPageSize& pageSize, bool paragraphSection, int pageNumber) {
  return writeEmptyPageSection(pageSize, paragraphSection, pageNumber, pageNumber);
}

std::wstring writeEmptyPageSection(const CDocxPageSize& pageSize, bool paragraphSection, int pageNumber,
                                   int bookmarkPage) {
  // An empty line of exactly 12 points, indented by 100 points.
  std::wstring text = DocxNewLine(1) + L"<w:p>" + DocxNewLine(2) + L"<w:pPr>" + DocxNewLine(3) +
                      L"<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>" +
                      DocxNewLine(3) + L"<w:ind w:left=\"2000\" w:right=\"0\"/>" + DocxNewLine(2) + L"</w:pPr>";
  if (bookmarkPage > 0) text += writePageBookmark(pageNumber - 1, bookmarkPage);
  text += L"</w:p>";
  const std::wstring section = writeSectionProperties(pageSize, false, 0, nullptr);
  return text + (paragraphSection ? wrapSectionParagraph(section) : section);
}
