/*
 * Turns converted pages into worksheet XML and packs the result as a workbook. WritePage sends
 * flows, single objects and text boxes to WalkBlock, which writes text lines through WriteTextRow
 * and tables through WriteTable; both append to one growing string of sheet rows and share one row
 * counter. CompleteSheet wraps that string into a sheet, and ResetSheet clears what belongs to a
 * sheet while fonts, formats and shared-string counts run on through the workbook. Cell text takes
 * its shared-string index from a counter, so runs are built, added and counted in that order.
 * Finish comes last, fills in sheets not yet written, writes the common parts and packs the
 * folder.
 */
#include "xlsx/XlsxWriter.h"

#include <algorithm>
#include <cwctype>

#include "Common/NumberText.h"
#include "Common/TextHelper.h"
#include "layout/PageWords.h"
#include "xlsx/XlsxCommon.h"

using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;

namespace {

constexpr float kSpacerRowHeight = 13.0f;

// The three node types whose children are reached by a cast to CTextLine and its m_lstChildren; a
// type added here must allow the same cast.
bool IsContainer(const CTextBase* node) {
  return node->m_type == nsPDFData::emParagraph || node->m_type == nsPDFData::emBlock || node->m_type == nsPDFData::emFlow;
}

// The text lines below a node, in order: lines themselves, the lines of containers, and the lines
// of the cells of a table (a table inside a table cell keeps its text that way).
void CollectLines(const CTextBase* node, std::vector<const CTextLine*>& lines) {
  if (node == nullptr) return;
  if (node->m_type == nsPDFData::emLine) {
    const auto* line = static_cast<const CTextLine*>(node);
    // Blank lines are left out because callers count the result: a cell with one text line and one
    // space line still counts as a single line and can become a number cell.
    if (!line->m_bSpaceLine) lines.push_back(line);
  } else if (node->m_type == nsPDFData::emTable) {
    for (const CLogicUnitCell* cell : static_cast<const CLogicTable*>(node)->m_vecLogicCells)
      if (cell != nullptr) CollectLines(cell->m_pContent, lines);
  } else if (IsContainer(node)) {
    for (const CTextBase* child : static_cast<const CTextLine*>(node)->m_lstChildren) CollectLines(child, lines);
  }
}

// Only 0 means no alignment; 1 and any unlisted value end up as left.
std::wstring HorizontalName(int horizontal) {
  switch (horizontal) {
    case 0: return std::wstring();
    case 2: return L"center";
    case 3: return L"right";
    default: return L"left";
  }
}

// Compares the first seven characters without regard to case, so "MAILTO:" counts as a prefix too.
bool HasMailtoPrefix(const std::wstring& text) {
  static const wchar_t kPrefix[] = L"mailto:";
  if (text.size() < 7) return false;
  for (size_t i = 0; i < 7; ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i]))) != kPrefix[i]) return false;
  return true;
}

}  // namespace

CXlsxWriter::CXlsxWriter(int pageCount, const std::wstring& tempBase, const std::wstring& resourcesFolder,
                         const std::wstring& destination, GetWidthFunc callback, bool allInOneSheet,
                         bool onePagePerSheet, bool retainAttr, bool writeAllContent, bool lineBreak,
                         bool firstWordGap, const std::wstring& horizontal)
    : m_nPageCount(pageCount),
      m_strDestPath(destination),
      m_bAllInOneSheet(allInOneSheet),
      m_bOnePagePerSheet(onePagePerSheet),
      m_bRetainAttr(retainAttr),
      m_bWriteAllContent(writeAllContent),
      m_strHorizontal(horizontal) {
  // The folder is created before the parts writer receives its path. On failure the helpers are
  // still made, but m_bFailed makes WritePage refuse pages and Finish write nothing.
  m_bReady = m_packageDir.Create(tempBase, resourcesFolder);
  m_pStyles = std::make_unique<CXlsxStyleSheet>();
  m_pParts = std::make_unique<CXlsxPartsWriter>(m_packageDir.m_strPackageDir, m_nPageCount, m_bAllInOneSheet,
                                                m_bOnePagePerSheet);
  m_pSheet = std::make_unique<CXlsxSheetRelsWriter>();
  m_pMeasurer = std::make_unique<CXlsxTextMeasurer>(callback, lineBreak, firstWordGap);
  if (!m_bReady) m_bFailed = true;
}

CXlsxWriter::~CXlsxWriter() {
  m_pMeasurer.reset();
  // Finish has already packed or removed the folder by the time it sets m_bFinished, also when it
  // fails, so only an abandoned workbook is cleaned up here.
  if (!m_bFinished) m_packageDir.Remove();
}

std::wstring CXlsxWriter::LinkTarget(const CTextWord& word) {
  if (word.m_strLink.empty() || word.m_iLinkType == 3) return std::wstring();
  if (word.m_iLinkType == 2 && !HasMailtoPrefix(word.m_strLink)) return L"mailto:" + word.m_strLink;
  return word.m_strLink;
}

// Searches two parallel vectors, where entry i of one belongs to entry i of the other. On false,
// `number` is left as it was.
bool CXlsxWriter::NumberOf(int index, CCellNumber& number) const {
  for (size_t i = 0; i < m_vecNumberIndexes.size(); ++i) {
    if (m_vecNumberIndexes[i] == index) {
      number = m_vecNumbers[i];
      return true;
    }
  }
  return false;
}

bool CXlsxWriter::WritePage(const CTextPage* page, int pageIndex) {
  if (page == nullptr || m_bFailed || m_bFinished) return false;
  // The notation is guessed from the whole page before any cell is written, because WordRuns reads
  // each candidate number with it.
  m_notation = GuessNumberNotation(nsPDFData::CollectPageWords(page));
  for (const CTextBase* object : page->m_lstObjects) {
    if (object == nullptr) continue;
    if (IsContainer(object)) {
      // A flow: each child is a block.
      for (const CTextBase* child : static_cast<const CTextLine*>(object)->m_lstChildren) {
        if (child == nullptr) continue;
        // The font index starts at 0 for each block and is carried by reference through all lines
        // of the block.
        int fontIndex = 0;
        if (IsContainer(child)) {
          WalkBlock(static_cast<const CTextLine*>(child)->m_lstChildren, false, fontIndex, false);
        } else {
          const std::list<CTextBase*> alone{const_cast<CTextBase*>(child)};
          WalkBlock(alone, false, fontIndex, false);
        }
      }
    } else if (object->m_type == nsPDFData::emTable ||
               (object->m_type == nsPDFData::emLine && !static_cast<const CTextLine*>(object)->m_bSpaceLine)) {
      // A lone line or table is wrapped in a one-element list so that it takes the same path as a
      // block. Space lines are kept out by the condition above, since WalkBlock could still add a
      // spacer row for them.
      int fontIndex = 0;
      const std::list<CTextBase*> alone{const_cast<CTextBase*>(object)};
      WalkBlock(alone, false, fontIndex, false);
    }
    // An index is looked up only while its own cell is being written, so the entries can go after
    // each object, which keeps the search in NumberOf short.
    m_vecNumberIndexes.clear();
    m_vecNumbers.clear();
  }
  // Text placed outside the flows (turned text, blocks beside the flows) follows, each text box as a
  // block, so that none of the page's text is lost.
  for (const nsPDFData::CTextBoxItem* box : page->m_vecTextBoxes) {
    if (box == nullptr || box->m_pText == nullptr) continue;
    int fontIndex = 0;
    // Angles such as 90 and 270 count as turned, 0 and 180 do not; WriteTextRow cuts only turned
    // lines into several cells.
    m_bTurnedText = box->m_iAngle % 180 != 0;
    if (IsContainer(box->m_pText)) {
      WalkBlock(static_cast<const CTextLine*>(box->m_pText)->m_lstChildren, false, fontIndex, false);
    } else if (box->m_pText->m_type == nsPDFData::emLine || box->m_pText->m_type == nsPDFData::emTable) {
      const std::list<CTextBase*> alone{box->m_pText};
      WalkBlock(alone, false, fontIndex, false);
    }
    m_vecNumberIndexes.clear();
    m_vecNumbers.clear();
  }
  m_bTurnedText = false;

  // With one sheet for each page, the state is cleared after every page, also after a failed
  // write. In the all-in-one case rows pile up until the last announced page; if that page never
  // comes, Finish writes the sheet.
  if (!m_bAllInOneSheet) {
    if (!CompleteSheet(pageIndex)) m_bFailed = true;
    ResetSheet();
  } else if (pageIndex == m_nPageCount) {
    if (!CompleteSheet(1)) m_bFailed = true;
  }
  return !m_bFailed;
}

// Works in two ways. Inside a table cell it returns the joined runs and adds no rows; outside it
// appends rows to the sheet and returns an empty string.
std::wstring CXlsxWriter::WalkBlock(const std::list<CTextBase*>& children, bool inTable, int& fontIndex,
                                    bool multiLine) {
  std::wstring text;
  if (inTable) {
    // All lines are collected first because each one needs to know its place. Of three lines in a
    // multi-line cell, the first two are passed the line-break flag; if the measurer does not keep
    // lines apart, the second and third get a leading blank instead. A cell without lines gives
    // empty text.
    std::vector<const CTextLine*> lines;
    for (const CTextBase* child : children) CollectLines(child, lines);
    // Lines that no line break keeps apart are joined with a blank ("Projected Population").
    for (size_t i = 0; i < lines.size(); ++i)
      text += LineRuns(*lines[i], lines.front(), true, lines.size() == 1, fontIndex, multiLine && i + 1 < lines.size(),
                       i > 0 && !(multiLine && m_pMeasurer->KeepsLinesApart()));
    return text;
  }

  bool tableSeen = false;
  // Lines and tables in order, containers walked through.
  std::vector<const CTextBase*> pending(children.rbegin(), children.rend());
  // The vector serves as a stack filled in reverse, so the back is the next node in reading order.
  // For children A, a container of X and Y, then B, the nodes come off as A, X, Y, B.
  while (!pending.empty()) {
    const CTextBase* child = pending.back();
    pending.pop_back();
    if (child == nullptr) continue;
    if (child->m_type == nsPDFData::emTable) {
      WriteTable(*static_cast<const CLogicTable*>(child));
      // The spacer after a table does not depend on m_bWriteAllContent, which governs only text
      // lines and the spacer of blocks without a table.
      AppendSpacerRow();
      tableSeen = true;
    } else if (child->m_type == nsPDFData::emLine) {
      const auto* line = static_cast<const CTextLine*>(child);
      if (m_bWriteAllContent && !line->m_bSpaceLine) WriteTextRow(*line, fontIndex);
    } else if (IsContainer(child)) {
      const auto& inner = static_cast<const CTextLine*>(child)->m_lstChildren;
      pending.insert(pending.end(), inner.rbegin(), inner.rend());
    }
  }
  if (m_bWriteAllContent && !tableSeen) AppendSpacerRow();
  return text;
}

std::wstring CXlsxWriter::LineRuns(const CTextLine& line, const CTextLine* firstLine, bool inTable, bool onlyLine,
                                   int& fontIndex, bool lineBreak, bool leadingBlank) {
  // The cell's font comes from the first word of its (first) line.
  return WordRuns(XlsxLineWords(line), line, !inTable || firstLine == &line, inTable, onlyLine, fontIndex, lineBreak,
                  leadingBlank);
}

std::wstring CXlsxWriter::WordRuns(const std::vector<const CTextWord*>& words, const CTextLine& line, bool fontWord,
                                   bool inTable, bool onlyLine, int& fontIndex, bool lineBreak, bool leadingBlank) {
  // A cell becomes a number only if its text is a single line. The index recorded is the one the
  // string will get next, so the caller must add the string and raise m_nSharedStringCount before
  // other runs are built.
  if (!inTable || onlyLine) {
    CCellNumber number;
    if (XlsxWordsNumber(words, m_notation, number)) {
      m_vecNumbers.push_back(number);
      m_vecNumberIndexes.push_back(m_nSharedStringCount);
    }
  }

  std::wstring text;
  float previousRight = 0;
  bool linkDecided = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const CTextWord& word = *words[i];
    // The first word stands in as its own predecessor; the tests that compare the two are guarded
    // by i > 0.
    const CTextWord& previous = i == 0 ? word : *words[i - 1];
    float gap = 0;
    // Words of turned text stand one above the other: their gap runs up or down the page, and the
    // blanks are counted from it.
    const bool stacked = i > 0 && XlsxStackedWords(previous, word);
    const float along = XlsxGapAlongLine(previous, word, stacked);
    // Runs that touch on the page are pieces of one word (the reader splits words where the style
    // or the spacing changes): they get no blank between them.
    const bool piece = i > 0 && along < kXlsxWordGapEm * word.m_fFontSize;
    // Right-to-left words are read leftwards: their gap is the one along the line too.
    const bool leftward = i > 0 && nsPDFData::ReadsLeftward(previous, word);
    // For stacked and leftward words the end of the previous word is no use as a left edge, so one
    // is made up that yields the right gap: a word at x 100 with a gap of 4 along the line is
    // passed 96.
    text += m_pMeasurer->MakeRun(word, previous, gap, stacked || leftward ? word.m_layout.pos.x - along : previousRight,
                                 m_bRetainAttr, i == 0 || piece, lineBreak, i + 1 == words.size(),
                                 i == 0 && leadingBlank);
    if (fontWord && i == 0)
      m_pStyles->AddFont(word.m_fontNames.m_strName, m_bRetainAttr ? TruncateToInt(word.m_fFontSize) : 10, fontIndex);

    float width = 0, height = 0;
    // Without retained attributes text is measured at size 10, the same size that AddFont gets
    // above, so widths and heights match the font written.
    if (m_bRetainAttr)
      m_pMeasurer->MeasureWord(word, width, height, false);
    else
      m_pMeasurer->MeasureText(word.m_strText, word.m_fontNames.m_strName, word.m_bBold, word.m_bItalic, width, height,
                               10);
    // The height only grows here, to the tallest of the measured words and the line itself: words
    // of 12 and 15 on a line of 14 give 15. WriteTextRow sets it back to 0.
    m_fRowHeight = std::max(m_fRowHeight, std::max(height, line.m_layout.siz.sy));

    // The first linked word of the line decides the cell's hyperlink.
    if (m_bRetainAttr && !linkDecided && !word.m_strLink.empty()) {
      // Set before the target is known, so a page link in front of a web link leaves this line
      // without a hyperlink. The check by cell reference keeps later lines of a table cell from
      // adding a second link to it.
      linkDecided = true;
      const std::wstring target = LinkTarget(word);
      if (!target.empty() && !m_pMeasurer->HasHyperlink(m_strCurCellRef, m_vecHyperlinks))
        m_vecHyperlinks.emplace_back(m_strCurCellRef, target);
    }
    // Adds up over all lines of a cell; WriteTable compares the sum with the cell's width and then
    // clears it.
    if (inTable) m_fCellTextWidth += width + gap;
    // The right edge comes from the measured width, not from the width on the page, so the next
    // gap fits the text as it will be shown.
    previousRight = word.m_layout.pos.x + width;
  }
  return text;
}

void CXlsxWriter::WriteTextRow(const CTextLine& line, int& fontIndex) {
  const int row = m_nRowCount + 1;
  m_fRowHeight = 0;
  const std::vector<const CTextWord*> words = XlsxLineWords(line);
  // A line of turned text is cut into cells where its words stand far apart (a title and a page
  // number on one turned line), as the position-based writer cuts it; other lines are one cell.
  std::vector<size_t> starts{0};
  if (m_bTurnedText)
    for (size_t start : XlsxCellBreaks(words, true)) starts.push_back(start);
  std::wstring cells;
  for (size_t c = 0; c < starts.size(); ++c) {
    const int column = static_cast<int>(c) + 1;
    const auto begin = words.begin() + static_cast<std::ptrdiff_t>(starts[c]);
    const auto end = c + 1 < starts.size() ? words.begin() + static_cast<std::ptrdiff_t>(starts[c + 1]) : words.end();
    // Must be set before WordRuns, which files a hyperlink under this reference.
    m_strCurCellRef = m_pSheet->CellReference(column, row);
    const std::wstring runs = WordRuns(std::vector<const CTextWord*>(begin, end), line, true, false, true, fontIndex, false);
    m_pParts->AddSharedString(runs);
    // Counts the string just added, so the index equals its position in the shared strings. The
    // string of a number cell is added too, but is not counted as referenced.
    const int index = m_nSharedStringCount++;
    CCellNumber number;
    const bool isNumber = NumberOf(index, number);
    if (!isNumber) ++m_nReferencedStrings;
    int format = 0;
    m_pStyles->AddCellFormat(format, 0, 0, L"center", L"left", false, fontIndex,
                             isNumber ? m_pStyles->AddNumberFormat(CellNumberFormatCode(number)) : 0);
    cells += m_pSheet->MakeCell(row, column, format, index, isNumber, number.m_strValue);
  }
  const int columns = static_cast<int>(starts.size());
  m_nTextColumns = std::max(m_nTextColumns, columns);
  // The row is made after its cells because WordRuns has only now settled the row height.
  m_strSheetData += m_pSheet->AppendCells(m_pSheet->MakeRow(row, columns, m_fRowHeight), cells);
  ++m_nRowCount;
  m_fRowHeight = 0;
}

void CXlsxWriter::AppendSpacerRow() {
  m_strSheetData += m_pSheet->MakeRow(m_nRowCount + 1, 1, kSpacerRowHeight);
  ++m_nRowCount;
}

void CXlsxWriter::WriteTable(const CLogicTable& table) {
  // Positions are the edges of rows, so four of them bound three rows; fewer than two bound none,
  // and the table is skipped.
  const int rows = table.m_vecRowPos.size() < 2 ? 0 : static_cast<int>(table.m_vecRowPos.size() - 1);
  const int columns = table.m_vecColPos.size() < 2 ? 0 : static_cast<int>(table.m_vecColPos.size() - 1);
  if (rows == 0 || columns == 0) return;
  // The rows already on the sheet shift the table down: with five rows present, table row 1 lands
  // on sheet row 6.
  const int offset = m_nRowCount;
  CXlsxTableGrid grid(offset, rows, columns, m_pStyles.get());
  // The widths belong to the sheet and are shared by its tables; they must be updated before
  // CellWidth is asked below.
  grid.UpdateColumnWidths(m_vecColWidths, table.m_vecColPos);
  grid.AddRows(table.m_vecRowPos, columns);
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    if (cell == nullptr || !grid.IsInside(*cell)) continue;
    const auto& s = cell->m_startUnitCell;
    const auto& e = cell->m_endUnitCell;
    const bool merged = grid.IsMerged(*cell);
    if (merged) {
      ++m_nMergeCount;
      m_strMerges += grid.MakeMergeRef(s.m_iColNum, e.m_iColNum, offset + s.m_iRowNum, offset + e.m_iRowNum);
    }
    m_strCurCellRef = m_pSheet->CellReference(s.m_iColNum, offset + s.m_iRowNum);
    // Stays -1 for a cell without content, which then gets no shared string and is not looked up
    // as a number.
    int value = -1;
    int fontIndex = 0;
    bool wrap = false;
    if (cell->m_pContent != nullptr) {
      std::vector<const CTextLine*> lines;
      CollectLines(cell->m_pContent, lines);
      const bool multiLine = lines.size() > 1;
      const std::list<CTextBase*> content{cell->m_pContent};
      const std::wstring runs = WalkBlock(content, true, fontIndex, multiLine);
      // Text wraps when it has several lines or when its width reaches the cell's width, equality
      // included; for a merged cell the columns from start to end are passed.
      wrap = multiLine || m_fCellTextWidth >= grid.CellWidth(merged, s.m_iColNum, e.m_iColNum, m_vecColWidths);
      m_pParts->AddSharedString(runs);
      value = m_nSharedStringCount++;
    }
    CCellNumber number;
    const bool isNumber = value >= 0 && NumberOf(value, number);
    if (value >= 0 && !isNumber) ++m_nReferencedStrings;
    grid.AddCell(*cell, columns, value, merged, wrap, fontIndex, m_strHorizontal, m_bRetainAttr, isNumber,
                 number.m_strValue, isNumber ? m_pStyles->AddNumberFormat(CellNumberFormatCode(number)) : 0);
    // WordRuns only adds to this sum, so without the reset the next cell would start with this
    // cell's width and wrap too early.
    m_fCellTextWidth = 0;
  }
  // Raised by the full number of grid rows, whether or not they hold text, so that whatever
  // follows starts below the table.
  m_nRowCount += rows;
  m_strSheetData += grid.MakeRowsXml(columns);
}

// Assembles sheet n, counted from 1, from the collected strings. It leaves the state alone, so
// callers reset it where the next sheet must start empty.
bool CXlsxWriter::CompleteSheet(int n) {
  if (n < 1) return false;
  std::wstring range;
  // Without tables there are no column widths and the range stays empty. Otherwise it reaches at
  // least column 2 and row 2: three widths, one text column and twelve rows give column 3, row 12.
  if (!m_vecColWidths.empty())
    range = m_pSheet->CellReference(std::max({2, m_nTextColumns, static_cast<int>(m_vecColWidths.size())}),
                                    std::max(2, m_nRowCount));
  // Only the first sheet is the selected tab: several selected tabs would open as a group.
  const bool selected = n == 1 && !m_strSheetData.empty();
  std::wstring body = m_pSheet->MakeDimension(range) + m_pSheet->MakeSheetViews(selected) + m_pSheet->MakeSheetFormatPr() +
                      m_pSheet->MakeColumnList(m_vecColWidths) + m_pSheet->MakeSheetData(m_strSheetData);
  // The worksheet schema fixes the order of these elements, with merged cells after the sheet data
  // and before phonetic properties, hyperlinks and page setup. An empty merge list is not valid
  // there, hence the count test.
  if (m_nMergeCount > 0) body += m_pSheet->MakeMergeCells(m_nMergeCount, m_strMerges);
  body += m_pSheet->MakePhoneticPr() + m_pSheet->MakeHyperlinks(m_vecHyperlinks) +
          m_pSheet->MakePageSetup(static_cast<int>(m_vecHyperlinks.size()));
  bool ok = m_pParts->WriteSheet(body, n);
  ok = m_pParts->WriteSheetRels(m_pSheet->MakeSheetRels(m_vecHyperlinks), n) && ok;
  // Grows to n and marks the skipped sheets as unwritten: writing sheet 3 first leaves entries 0
  // and 1 false for Finish to fill.
  if (m_vecSheetsWritten.size() < static_cast<size_t>(n)) m_vecSheetsWritten.resize(static_cast<size_t>(n), false);
  m_vecSheetsWritten[static_cast<size_t>(n - 1)] = true;
  return ok;
}

// Shared-string counts, styles and the list of written sheets are kept, as they hold for the whole
// workbook.
void CXlsxWriter::ResetSheet() {
  m_strSheetData.clear();
  m_strMerges.clear();
  m_vecHyperlinks.clear();
  m_vecColWidths.clear();
  m_nRowCount = 0;
  m_nMergeCount = 0;
  m_nTextColumns = 0;
}

// Runs once; a second call returns false. After an earlier failure it writes no parts and just
// removes the folder.
bool CXlsxWriter::Finish(const std::wstring& /*folder*/) {
  if (m_bFinished) return false;
  bool ok = !m_bFailed;
  if (ok) {
    // Every sheet that the workbook names is written, also when fewer pages came than announced
    // (the all-in-one sheet then holds the pages that came, the missing pages' sheets are empty).
    if (m_bAllInOneSheet) {
      if (m_vecSheetsWritten.empty()) ok = CompleteSheet(1);
    } else {
      // More pages than announced raise the count, so that the workbook names their sheets as
      // well: three announced and five written give five.
      m_pParts->m_nPageCount = std::max(m_nPageCount, static_cast<int>(m_vecSheetsWritten.size()));
      for (int k = 1; ok && k <= m_pParts->SheetCount(); ++k) {
        if (static_cast<size_t>(k) <= m_vecSheetsWritten.size() && m_vecSheetsWritten[static_cast<size_t>(k - 1)])
          continue;
        ResetSheet();
        ok = CompleteSheet(k);
      }
    }
  }
  // Comes after the loop above, since only then are all sheets written and the styles and string
  // counts final.
  ok = ok && m_pParts->WriteParts(m_pStyles->WriteXml(), m_nSharedStringCount, m_nReferencedStrings);
  if (ok) {
    ok = m_packageDir.ZipAndRemove(m_strDestPath);
  } else {
    m_packageDir.Remove();
  }
  m_bFinished = true;
  return ok;
}

// ---- CXlsxAndCsvFileConvert ----------------------------------------------------------------------

CXlsxAndCsvFileConvert::CXlsxAndCsvFileConvert(int pageCount, std::wstring tempBase, std::wstring resourcesFolder,
                                               std::wstring destination, GetWidthFunc callback, bool allInOneSheet,
                                               bool onePagePerSheet, bool retainAttr, bool writeAllContent,
                                               int fileType, bool lineBreak, bool firstWordGap, int horizontal,
                                               bool /*keepSettings*/)
    : m_fileType(fileType) {
  // Any other file type leaves the pointer null, and WritePage, Finish and IsReady then all return
  // false.
  if (fileType == 3)
    m_xlsxWriter = new CXlsxWriter(pageCount, tempBase, resourcesFolder, destination, callback, allInOneSheet,
                                   onePagePerSheet, retainAttr, writeAllContent, lineBreak, firstWordGap,
                                   HorizontalName(horizontal));
}

CXlsxAndCsvFileConvert::~CXlsxAndCsvFileConvert() {
  // Deleting the writer also removes its package folder if Finish was not called.
  delete m_xlsxWriter;
  m_xlsxWriter = nullptr;
}

bool CXlsxAndCsvFileConvert::WritePage(const CTextPage* page, int pageIndex) {
  return m_xlsxWriter != nullptr && m_xlsxWriter->WritePage(page, pageIndex);
}

bool CXlsxAndCsvFileConvert::Finish(const std::wstring& folder) {
  return m_xlsxWriter != nullptr && m_xlsxWriter->Finish(folder);
}
