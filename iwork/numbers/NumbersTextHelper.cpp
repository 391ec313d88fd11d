/*
 * Turns the words of a Numbers line into marked-up runs and wraps the results in links, text
 * storages, frames and shapes. A run starts from measurement: the width of one space decides how
 * the gap in front of it is written, and the gap is then changed to the width that the blanks
 * stand for, so that the caller can add up the line width. Tab positions gather in the caller's
 * list, which must live until the paragraph style is made. The wrapping methods nest from the
 * inside out: storage, then frame, then shape.
 */
#include "iwork/numbers/NumbersTextHelper.h"

#include <algorithm>

#include "Common/TextHelper.h"
#include "iwork/IWorkShapes.h"

std::wstring CNumbersTextHelper::Shape(const std::wstring& text, bool isPath, const std::wstring& pathText,
                                       const std::wstring& style, float x, float y, float width, float height,
                                       float angle, int n, int g) const {
  // The style name passed here is the one for text boxes; the caller's style travels beside it for
  // paths.
  return IWorkShapeElement(text, isPath, pathText, style, L"textbox-style-1", x, y, width, height, angle, n, g);
}

namespace {

// Fonts measured under another name, and fonts measured without bold and italic.
const wchar_t* const kMeasureNames[][2] = {{L"Times New Roman", L"TimesNewRomanPSMT"},
                                           {L"Arial Unicode MS", L"ArialUnicodeMS"}};
const wchar_t* const kPlainMeasured[] = {L"ChalkboardSE-Regular", L"ChalkboardSE-Light", L"ChalkboardSE-Bold",
                                         L"Marion-Bold",          L"Marion-Italic",      L"Marion-Regular",
                                         L"Noteworthy-Bold",      L"Noteworthy-Light",   L"Tahoma",
                                         L"AppleColorEmoji",      L"ArialRoundedMTBold", L"STHeitiSC-Light",
                                         L"AppleSymbols"};
const wchar_t* const kSymbolFonts[] = {L"Webdings", L"Wingdings2", L"Wingdings3", L"Wingdings-Regular"};

bool IsSymbolFont(const std::wstring& name) {
  for (const wchar_t* font : kSymbolFonts)
    if (name == font) return true;
  return false;
}

}  // namespace

// Width and height are zeroed first, so without a measuring function the caller gets 0 by 0 and
// false.
bool CNumbersTextHelper::MeasureWord(const nsPDFData::CTextWord& run, float& width, float& height, bool space) const {
  width = height = 0;
  if (pcal == nullptr) return false;
  std::wstring font = run.m_fontNames.m_strName;
  for (const auto& pair : kMeasureNames)
    if (font == pair[0]) font = pair[1];
  bool bold = run.m_bBold, italic = run.m_bItalic;
  // Compared after the renaming above, so an entry must be the name used for measuring.
  for (const wchar_t* plain : kPlainMeasured)
    if (font == plain) bold = italic = false;
  return pcal(space ? std::wstring(L" ") : run.m_strText, font, bold, italic, width, height, run.m_fFontSize);
}

float CNumbersTextHelper::MeasureSpace(const nsPDFData::CTextWord& run) const {
  float width = 0, height = 0;
  MeasureWord(run, width, height, true);
  return width;
}

std::wstring CNumbersTextHelper::GapText(float& gap, std::vector<float>& tabs, float tabPosition,
                                         float spaceWidth) const {
  // The negated test also catches NaN. WriteWords passes -1 for runs that touch, and the gap
  // becomes 0 so that it adds nothing to the line width.
  if (!(gap >= 0)) {
    gap = 0;
    return std::wstring();
  }
  // With spaces 3 points wide, a gap of 5 becomes one space and 3 points, a gap of 7 two spaces
  // and 6 points, and a gap of 13 a tab. A gap of exactly 0 still gives one space.
  if (gap < 2 * spaceWidth) {
    gap = spaceWidth;
    return L" ";
  }
  if (gap < 4 * spaceWidth) {
    gap = 2 * spaceWidth;
    return L"  ";
  }
  // The gap keeps its full width here, since the tab stop reaches the run's real position.
  tabs.push_back(tabPosition);
  return L"<sf:tab />";
}

std::wstring CNumbersTextHelper::SymbolGapText(float& gap, float spaceWidth) const {
  if (!(spaceWidth > 0) || !(gap >= 0)) return std::wstring();
  if (gap < 2 * spaceWidth) {
    gap = spaceWidth;
    return L" ";
  }
  if (gap < 4 * spaceWidth) {
    gap = 2 * spaceWidth;
    return L"  ";
  }
  // n whole spaces, then the rest by the same rules (one more space), never more than the cap.
  const float count = std::min(gap / spaceWidth, static_cast<float>(kMaxGapSpaces - 1));
  // Limiting the count before the cast keeps a huge quotient within the range of int.
  const int n = static_cast<int>(count);
  float rest = gap - n * spaceWidth;
  std::wstring text(static_cast<size_t>(n), L' ');
  // The rest is below four spaces, so the call ends in one of the short cases and goes no deeper.
  // With spaces of 5 and a gap of 53, n is 10 and the rest 3; one more space makes 11, and the gap
  // becomes 53 - 3 + 5 = 55.
  if (rest >= 0 && rest < 4 * spaceWidth) {
    const float before = rest;
    text += SymbolGapText(rest, spaceWidth);
    gap = gap - before + rest;
  } else {
    gap = n * spaceWidth;
  }
  return text;
}

std::wstring CNumbersTextHelper::WordRun(const nsPDFData::CTextWord& run, const nsPDFData::CTextWord& widthRun,
                                         const std::wstring& runStyle, const std::wstring& gapStyle, float left,
                                         float& gap, std::vector<float>& tabs, bool relative) const {
  // The space is measured in widthRun, for which WriteWords passes the preceding run, while the
  // choice between tabs and spaces below follows the font of the run itself.
  const float spaceWidth = MeasureSpace(widthRun);
  const float tabPosition = relative ? run.m_layout.pos.x - left : run.m_layout.pos.x;
  const std::wstring gapText = IsSymbolFont(run.m_fontNames.m_strName) ? SymbolGapText(gap, spaceWidth)
                                                                        : GapText(gap, tabs, tabPosition, spaceWidth);
  return RunSpans(runStyle, IWorkText(run.m_strText), gapStyle, gapText, true);
}

std::wstring CNumbersTextHelper::Link(int kind, const std::wstring& target, const std::wstring& content) const {
  const std::wstring address = IWorkAttr(target);
  std::wstring link =
      Element(false, L"sf:link", L"href", kind == 2 ? L"mailto:" + address + L"?subject=email%20subject" : address);
  // Inserted as it stands, so the content must already be markup. The element is still empty at
  // this point, so the closing tag found is its own.
  InsertBefore(link, content, L"</");
  return link;
}

std::wstring CNumbersTextHelper::TextStorage(const std::wstring& content, int id) const {
  std::wstring storage =
      Element(false, L"sf:text-storage", L"sf:kind", L"textbox", L"sfa:ID", L"sf:text-storage-" + IntToText(id));
  InsertBefore(storage,
               Element(true, L"sf:stylesheet-ref", L"sfa:IDREF", L"SFSStylesheet-2") +
                   ElementWithContent(L"sf:text-body", content),
               L"</");
  return storage;
}

std::wstring CNumbersTextHelper::TextFrame(const std::wstring& content, const std::wstring& layoutStyle,
                                           int id) const {
  std::wstring frame =
      Element(false, L"sf:text", L"sfa:ID", L"sf:text-" + IntToText(id), L"sf:layoutstyle", layoutStyle);
  InsertBefore(frame, content, L"</");
  return frame;
}
