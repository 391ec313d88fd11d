// The shared-string items of the position-based spreadsheet writer: one "si" element per shown
// cell, one rich-text run per word with the gaps between words turned into blanks and the vertical
// gaps between the lines of a multi-line cell turned into line feeds.
#pragma once

#include <cstdint>
#include <string>

#include "Common/BaseData/BaseData.h"
#include "xlsx/CellModel.h"

// Builds the cell's item, appends it to `sharedStrings` and returns its index (`count` - 1 after
// counting it) in decimal.
std::wstring BuildCellSharedString(std::wstring& sharedStrings, int64_t& count, const nsPDFData::CShowCell& cell,
                                   float columnLeft, float rowTop);
// The item of a text node: a multi-line item when it has child lines, else a one-line item.
std::wstring BuildCellStringItem(int64_t& count, const nsPDFData::CTextLine& node, float columnLeft, float rowTop);
std::wstring BuildLineItem(int64_t& count, const nsPDFData::CTextLine& line, float startX);
std::wstring BuildMultiLineItem(int64_t& count, const nsPDFData::CTextLine& node, float columnLeft, float rowTop);
// The runs of a line's words; the first word's gap is measured from `startX`. With `leadingBlank`
// (a line that follows another in the same paragraph of a cell) the first word has at least one
// blank before it, so that the lines' words do not run together.
std::wstring BuildLineRuns(const nsPDFData::CTextLine& line, float startX, bool leadingBlank = false);
// The run of a word after `spaces` blanks; raised or lowered as a mark after a figure (see
// XlsxMarkAfterFigure) when mark is 1 or -1.
std::wstring BuildWordRun(const nsPDFData::CTextWord& word, int spaces, int mark = 0);
// A run of `lineFeeds` line feeds in the font of the line's first word.
std::wstring BuildLineBreakRun(int lineFeeds, const nsPDFData::CTextLine& line);
