/*
 * Turns positioned words into rich-text runs for shared strings. MakeRun measures a blank through
 * the callback, has GapToSpaces convert the distance to the previous word into blanks, escapes the
 * word and passes the result to MakeRunXml, which adds the font properties. The object holds no
 * state between words, so the caller supplies the previous word and its right edge each time.
 */
#include "xlsx/XlsxTextMeasurer.h"

#include "Common/TextHelper.h"
#include "xlsx/XlsxCommon.h"

CXlsxTextMeasurer::CXlsxTextMeasurer(GetWidthFunc callback, bool lineBreak, bool /*firstWordGap*/)
    : m_pBuilder(std::make_unique<CXlsxXmlBuilder>()), m_pCallback(callback), m_bLineBreak(lineBreak) {}

CXlsxTextMeasurer::~CXlsxTextMeasurer() = default;

bool CXlsxTextMeasurer::MeasureText(const std::wstring& text, const std::wstring& fontName, bool bold, bool italic,
                                    float& width, float& height, float size) const {
  width = 0;
  height = 0;
  if (m_pCallback == nullptr) return false;
  // The callback may have written partial sizes before failing, so both are reset.
  if (!m_pCallback(text, fontName, bold, italic, width, height, size)) {
    width = 0;
    height = 0;
    return false;
  }
  return true;
}

bool CXlsxTextMeasurer::MeasureWord(const nsPDFData::CTextWord& word, float& width, float& height, bool space) const {
  return MeasureText(space ? std::wstring(L" ") : word.m_strText, word.m_fontNames.m_strName, word.m_bBold,
                     word.m_bItalic, width, height, word.m_fFontSize);
}

std::wstring CXlsxTextMeasurer::MakeRun(const nsPDFData::CTextWord& word, const nsPDFData::CTextWord& previous,
                                        float& gap, float previousRight, bool retainAttr, bool isFirst, bool lineBreak,
                                        bool isLast, bool leadingBlank) const {
  float spaceWidth = 0, spaceHeight = 0;
  // The blank is measured in the previous word's font, although the blanks are written in this
  // word's run. A failed measurement leaves the width at 0, which GapToSpaces handles, so the
  // result is not checked.
  MeasureWord(previous, spaceWidth, spaceHeight, true);
  std::wstring text;
  if (!isFirst) text = GapToSpaces(gap, word.m_layout.pos.x, previousRight, spaceWidth);
  else if (leadingBlank) text = L" ";
  std::wstring escaped;
  EscapeXml(word.m_strText, escaped);
  text += escaped;
  // Passing the word as its own predecessor, recognised by address, means there is nothing to be a
  // mark after, so the mark is 0.
  return MakeRunXml(word.m_fontNames.m_strName, word.m_bBold, word.m_bItalic, word.m_bUnderline, word.m_fFontSize,
                    static_cast<float>(word.m_dRed), static_cast<float>(word.m_dGreen),
                    static_cast<float>(word.m_dBlue), word.m_iUnderlineType, word.m_bStrikeOut, text, retainAttr,
                    lineBreak, isLast, &previous == &word ? 0 : XlsxMarkAfterFigure(previous, word));
}

std::wstring CXlsxTextMeasurer::GapToSpaces(float& gap, float x, float previousRight, float spaceWidth) const {
  gap = x - previousRight;
  if (spaceWidth > 0) {
    if (gap >= spaceWidth) {
      const float n = gap / spaceWidth;
      // With a blank 3 wide, a gap of 10 gives 3 blanks (below the cap) and a gap of 2 gives one.
      // The cap is tested on the float, before a huge quotient could overflow the int.
      const int count = n >= static_cast<float>(kXlsxMaxGapBlanks) ? kXlsxMaxGapBlanks : TruncateToInt(n);
      return std::wstring(static_cast<size_t>(count), L' ');
    }
    return L" ";
  }
  return gap >= 0 ? std::wstring() : std::wstring(L" ");
}

// The text must already be escaped, as it is inserted as is; the font name is prepared here.
// Without retainAttr, style flags are dropped and size 10 in black is used, but font name and mark
// remain.
std::wstring CXlsxTextMeasurer::MakeRunXml(const std::wstring& fontName, bool bold, bool italic, bool underline,
                                           float size, float red, float green, float blue, int underlineType,
                                           bool strike, const std::wstring& text, bool retainAttr, bool lineBreak,
                                           bool isLast, int mark) const {
  std::wstring properties;
  if (retainAttr && bold) properties += m_pBuilder->MakeEmptyElement(L"b");
  if (retainAttr && italic) properties += m_pBuilder->MakeEmptyElement(L"i");
  if (retainAttr && underline)
    properties += underlineType == 2 ? m_pBuilder->MakeElement1(true, L"u", L"val", L"double")
                                     : m_pBuilder->MakeEmptyElement(L"u");
  if (retainAttr && strike) properties += m_pBuilder->MakeEmptyElement(L"strike");
  // A size below 1 point is not a font size a spreadsheet accepts.
  const int points = TruncateToInt(size);
  properties += m_pBuilder->MakeElement1(true, L"sz", L"val", retainAttr ? LongToWString(points < 1 ? 1 : points, 10)
                                                                         : std::wstring(L"10"));
  // Word colours run from 0 to 1 and are scaled here, unlike the 0 to 255 colours of fills and
  // borders.
  properties += m_pBuilder->MakeElement1(
      true, L"color", L"rgb",
      retainAttr ? L"FF" + m_pBuilder->RgbToHex(red * 255.0f, green * 255.0f, blue * 255.0f) : std::wstring(L"FF000000"));
  properties += m_pBuilder->MakeElement1(true, L"rFont", L"val", XlsxAttr(fontName));
  properties += XlsxMarkRunProperty(mark);

  std::wstring content = text;
  // Needs the caller's request, the writer's option and the last run of the line together.
  if (lineBreak && m_bLineBreak && isLast) content += L"\r\n";
  // Without the preserve attribute a reader could drop the leading blanks that stand for the gap.
  std::wstring t = m_pBuilder->MakeElement1(false, L"t", L"xml:space", L"preserve");
  m_pBuilder->InsertBefore(t, content, L"</");
  return m_pBuilder->WrapElement(L"r", m_pBuilder->WrapElement(L"rPr", properties) + t);
}

// Compares the reference text exactly, one link after another; an empty list gives false.
bool CXlsxTextMeasurer::HasHyperlink(const std::wstring& reference, const std::vector<CXlsxHyperlink>& links) const {
  for (const CXlsxHyperlink& link : links)
    if (link.first == reference) return true;
  return false;
}
