// Rich-text runs of the table-based spreadsheet writer: the words of a cell text become
// SpreadsheetML runs ("r" elements of a shared-string item) with the gaps between words turned
// into blanks measured in the words' fonts; and the helpers around them (measuring through the
// text-measuring callback, the number test, the word that gives a cell its font).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "xlsx/XlsxSheetRelsWriter.h"
#include "xlsx/XlsxXmlBuilder.h"

class CXlsxTextMeasurer {
 public:
  // `lineBreak`: the last run of a line of a multi-line cell ends with a line break when asked for.
  // `firstWordGap` is accepted for the writer's settings; the first word of a line never gets gap
  // blanks in this writer.
  CXlsxTextMeasurer(GetWidthFunc callback, bool lineBreak, bool firstWordGap);
  ~CXlsxTextMeasurer();
  CXlsxTextMeasurer(const CXlsxTextMeasurer&) = delete;
  CXlsxTextMeasurer& operator=(const CXlsxTextMeasurer&) = delete;

  // The callback's width and height of the text; both 0 and the result false when there is no
  // callback or it fails.
  bool MeasureText(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic, float& width,
                   float& height, float size) const;
  // The word's text (or one blank when `space`) in the word's font, style and size.
  bool MeasureWord(const nsPDFData::CTextWord& word, float& width, float& height, bool space) const;
  // The run of a word: blanks for the gap to the previous word's right edge (none for a line's
  // first word, whose gap stays as the caller set it, but one with `leadingBlank`), then the
  // escaped text.
  std::wstring MakeRun(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord& previous, float& gap,
                       float previousRight, bool retainAttr, bool isFirst, bool lineBreak, bool isLast,
                       bool leadingBlank = false) const;
  // Whether the lines of a cell end with a line break (the option that keeps them apart).
  bool KeepsLinesApart() const { return m_bLineBreak; }
  // Blanks for the gap x - previousRight (stored in `gap`): gap / spaceWidth of them (at most
  // kXlsxMaxGapBlanks), at least one; none for a blank width of 0 unless the gap is negative.
  std::wstring GapToSpaces(float& gap, float x, float previousRight, float spaceWidth) const;
  // The "r" element of a run; raised or lowered as a mark after a figure when mark is 1 or -1 (see
  // XlsxMarkAfterFigure).
  std::wstring MakeRunXml(const std::wstring& fontName, bool bold, bool italic, bool underline, float size, float red,
                          float green, float blue, int underlineType, bool strike, const std::wstring& text,
                          bool retainAttr, bool lineBreak, bool isLast, int mark = 0) const;
  bool HasHyperlink(const std::wstring& reference, const std::vector<CXlsxHyperlink>& links) const;

 private:
  std::unique_ptr<CXlsxXmlBuilder> m_pBuilder;
  GetWidthFunc m_pCallback;
  bool m_bLineBreak;
};
