// The text elements of a Keynote slide: text-box and path shapes, text frames and storages,
// paragraphs, spans and line breaks, and the runs of one word: its measured size, the blanks or tab
// that stand for the gap before it, its escaped text and the link around linked runs.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/IWorkXmlHelper.h"

class CKeynoteTextHelper : public CIWorkXmlHelper {
 public:
  explicit CKeynoteTextHelper(GetWidthFunc measure) : m_pWidthFunc(measure) {}

  // "sf:shape-" shapeNumber with the geometry "sf:geometry-" geometryNumber: a text box (`isPath`
  // clear; graphic style "SFDGraphicStyle-" slide "-57", the rectangle boxWidth x boxHeight as its
  // path, the rotation when `angle` is above 0) or a vector path (`pathText`, `style`).
  std::wstring Shape(const std::wstring& text, bool isPath, const std::wstring& pathText, const std::wstring& style,
                     float x, float y, float width, float height, float boxWidth, float boxHeight, float angle,
                     int shapeNumber, int geometryNumber, int slideIndex) const;
  std::wstring TextFrame(const std::wstring& content, const std::wstring& layoutStyle, int number) const;
  std::wstring TextStorage(const std::wstring& content, bool textBox, int number, const std::wstring& styleSheet) const;

  // The size of the word's text, or of one blank in its font with `measureSpace`, through the
  // measuring callback (both 0 without one). Some fonts are measured without bold and italic.
  bool MeasureWord(const nsPDFData::CTextWord& word, float& width, float& height, bool measureSpace) const;
  // The blanks or tab standing for a gap before a word, with blanks `spaceWidth` wide: nothing for
  // a negative gap (then 0), one blank below two widths, two below four, else a tab whose
  // position joins `tabs`. `gap` receives the width the text stands for (a tab keeps the gap).
  std::wstring GapToSpaces(float& gap, std::vector<float>& tabs, float tabPosition, float spaceWidth) const;
  // As many blanks as fill the gap (symbol fonts take no tabs); nothing without a blank width.
  std::wstring GapToPlainSpaces(float& gap, float spaceWidth) const;
  // The spans of a word: the gap's tab in the space style (when there is one), then the escaped
  // text in the character style; blanks for the gap go into the word's span (a span of blanks
  // alone is dropped by readers). The blank width is that of `previous`'s font; tab
  // positions are relative to `leftX` when `relative` is set.
  std::wstring WordRun(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord& previous,
                       const std::wstring& characterStyle, const std::wstring& spaceStyle, float leftX, float& gap,
                       std::vector<float>& tabs, bool relative) const;
  // sf:link around the content: a mail link (kind 2) to "mailto:" address "?subject=email%20subject",
  // any other to the address, with "http://" before an address without a scheme.
  std::wstring Link(int kind, const std::wstring& target, const std::wstring& content) const;

  GetWidthFunc m_pWidthFunc = nullptr;
};
