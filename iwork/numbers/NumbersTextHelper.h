// The text builder of the Numbers writer: measured runs with the blank space in front of them,
// spans, paragraphs, line breaks, links, the text storage and frame of a text box, and the shape
// drawables of text boxes and vector paths.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

#include "Common/MeasureFuncs.h"
#include "iwork/IWorkXmlHelper.h"

class CNumbersTextHelper : public CIWorkXmlHelper {
 public:
  explicit CNumbersTextHelper(GetWidthFunc measure) : pcal(measure) {}

  // Width and height of the run's text (of one space with `space`) in its font and size. Two font
  // names are measured under their PostScript names; a few fonts are measured without bold and
  // italic.
  bool MeasureWord(const nsPDFData::CTextWord& run, float& width, float& height, bool space) const;
  float MeasureSpace(const nsPDFData::CTextWord& run) const;
  // The blanks standing for a gap of `gap` points with spaces `spaceWidth` wide: one or two spaces,
  // or a tab for four spaces and more (its position is appended to `tabs`). `gap` receives the
  // width the text stands for.
  std::wstring GapText(float& gap, std::vector<float>& tabs, float tabPosition, float spaceWidth) const;
  // The same for a symbol font: spaces only, at most kMaxGapSpaces of them.
  std::wstring SymbolGapText(float& gap, float spaceWidth) const;
  // The run's spans: a tab in `gapStyle` followed by the escaped run text in `runStyle`, or one
  // span in `runStyle` holding the blanks and the text (white space alone in a span is lost to
  // readers that skip ignorable white space). The space width comes from `widthRun`.
  std::wstring WordRun(const nsPDFData::CTextWord& run, const nsPDFData::CTextWord& widthRun,
                       const std::wstring& runStyle, const std::wstring& gapStyle, float left, float& gap,
                       std::vector<float>& tabs, bool relative) const;
  // Kind 2 (mail) links to "mailto:" + target + a subject; the target is escaped.
  std::wstring Link(int kind, const std::wstring& target, const std::wstring& content) const;
  std::wstring TextStorage(const std::wstring& content, int id) const;
  std::wstring TextFrame(const std::wstring& content, const std::wstring& layoutStyle, int id) const;

  // "sf:shape-" n with geometry g. A text box (`isPath` clear) can grow in both directions, names
  // "textbox-style-1", carries the rectangle of its size as path and, when `angle` is above 0, the
  // rotation; a vector path names `style` and carries `pathText`. The natural size is the size cut
  // to whole points. `text` (a text box's sf:text) follows unchanged.
  std::wstring Shape(const std::wstring& text, bool isPath, const std::wstring& pathText, const std::wstring& style,
                     float x, float y, float width, float height, float angle, int n, int g) const;

  GetWidthFunc pcal = nullptr;
  // A gap never turns into more spaces than this.
  static constexpr int kMaxGapSpaces = 200;
};
