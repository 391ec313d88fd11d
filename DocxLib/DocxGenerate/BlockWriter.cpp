/*
 * Builds document XML as strings by joining what the paragraph and table writers return for each
 * text line. Cell content takes the same path as a block, and a table group hands each finished
 * cell to the grid writer before asking it for the table's XML.
 */
#include "DocxLib/DocxGenerate/BlockWriter.h"

#include "DocxLib/DocxGenerate/SectionWriter.h"
#include "DocxLib/DocxGenerate/TableWriter.h"

using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;

std::wstring writeBlock(const CTextLine& block, bool severalBlocks, bool firstBlock, bool inTextBox,
                        CDocxLinkList& linkList) {
  std::wstring text;
  bool first = true;
  for (const CTextBase* child : block.m_lstChildren) {
    const auto* line = dynamic_cast<const CTextLine*>(child);
    if (line == nullptr) continue;
    if (line->m_bSpaceLine)
      text += writeSpacerParagraph(first && !firstBlock, line->m_fLineSpacing, line->m_fLeftIndent);
    else
      text += writeParagraph(*line, first && severalBlocks && !firstBlock, inTextBox, linkList);
    // A skipped child leaves the flag set, so the first real line after it still counts as first.
    first = false;
  }
  return text;
}

std::wstring writeRotatedBlock(const CTextLine& block, CDocxLinkList& linkList) {
  std::wstring text;
  for (const CTextBase* child : block.m_lstChildren) {
    const auto* line = dynamic_cast<const CTextLine*>(child);
    if (line != nullptr) text += writeRotatedParagraph(*line, linkList);
  }
  return text;
}

std::wstring writeCellContent(const CLogicUnitCell& cell, CDocxLinkList& linkList) {
  const auto* content = dynamic_cast<const CTextLine*>(cell.m_pContent);
  std::wstring text;
  // Passing firstBlock as true turns off the first-line flag in both branches of writeBlock.
  if (content != nullptr) text = writeBlock(*content, false, true, false, linkList);
  // A cell must end with a paragraph: content that writes none, or ends with a table, gets an
  // empty one.
  if (!DocxEndsWithParagraph(text)) text += kDocxEmptyCellParagraph;
  return text;
}

std::wstring writeTableGroup(const CLogicTable& table, bool inTextBox, CDocxLinkList& linkList) {
  // Positions are boundaries, so 4 entries give 3 rows; casting before subtracting makes an empty
  // vector give -1 rather than wrap.
  const int rows = static_cast<int>(table.m_vecRowPos.size()) - 1;
  const int columns = static_cast<int>(table.m_vecColPos.size()) - 1;
  CDocxTableWriter writer(rows, columns);
  writer.setDirection(nsPDFData::WrittenDirection(table));
  // The text of cells that have no place in the grid follows the table.
  std::wstring displaced;
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    if (cell == nullptr) continue;
    const std::wstring content = writeCellContent(*cell, linkList);
    // Content holds at least the filler paragraph, so the null test keeps unplaced cells without
    // content from adding blank paragraphs after the table.
    if (!writer.writeCell(*cell, content, table.m_vecColPos, table.m_vecRowPos) && cell->m_pContent != nullptr)
      displaced += content;
  }
  return writer.writeTableXml(table.m_vecColPos, inTextBox) + displaced;
}
