// Counting the words of a page, to check that the layout passes lose no text: collect the words
// before the passes, then ask which of them the restructured page no longer holds.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Every whitespace-separated word of the page's text, in walk order: flows, blocks, paragraph
// groups, lines and runs, table cells (row by row, each from its first cell: the rightmost one in a
// table whose cells read right to left), then the text boxes.
std::vector<std::wstring> CollectPageWords(const CTextPage* page);

size_t CountPageWords(const CTextPage* page);

// The text of one line as a reader sees it: its runs joined by the blanks the line keeps after
// them (none inside a word that was set in several runs, one for a jump to a tab position).
std::wstring LineText(const CTextLine& line);

// The page's text in the same walk order, one line of text (LineText) for each line.
std::wstring CollectPageText(const CTextPage* page);

// The text of a node's lines (a table's cells included) in walk order, each line as lineText gives
// it, lines joined with one blank.
std::wstring CollectNodeText(const CTextBase* node, std::wstring (*lineText)(const CTextLine&) = LineText);

// The tables of the page's flows, text boxes and table grids, outermost first, with tables held in
// cells.
std::vector<const CLogicTable*> CollectPageTables(const CTextPage* page);

// The words of `before` that the page's text no longer contains. Each line's runs are read joined
// without separators, so a run split in two, runs that were made to meet, and a copy dropped as a
// repeat of text that is still there all count as kept.
std::vector<std::wstring> FindLostWords(const std::vector<std::wstring>& before, const CTextPage* page);

}  // namespace nsPDFData
