// Counting the words of a page, to check that the layout passes lose no text: collect the words
// before the passes, then ask which of them the restructured page no longer holds.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Every whitespace-separated word of the page's text, in walk order: flows, blocks, paragraph
// groups, lines and runs, table cells, then the text boxes.
std::vector<std::wstring> CollectPageWords(const CTextPage* page);

size_t CountPageWords(const CTextPage* page);

// The text of a node's lines (a table's cells included) in walk order, runs and lines joined with
// one blank each.
std::wstring CollectNodeText(const CTextBase* node);

// The tables of the page's flows, text boxes and table grids, outermost first, with tables held in
// cells.
std::vector<const CLogicTable*> CollectPageTables(const CTextPage* page);

// The words of `before` that the page's text no longer contains. Each line's runs are read joined
// without separators, so a run split in two, runs that were made to meet, and a copy dropped as a
// repeat of text that is still there all count as kept.
std::vector<std::wstring> FindLostWords(const std::vector<std::wstring>& before, const CTextPage* page);

}  // namespace nsPDFData
