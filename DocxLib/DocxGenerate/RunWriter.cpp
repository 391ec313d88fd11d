#include "DocxLib/DocxGenerate/RunWriter.h"

#include <climits>
#include <cmath>

#include "Common/ConvertContext.h"
#include "Common/TextHelper.h"

using nsPDFData::CColor;
using nsPDFData::CTextWord;

namespace {

// Truncates toward zero; not-a-number gives 0 and values beyond the int range are clamped.
int TruncateDouble(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

// The four font slots all carry the word's family name.
std::wstring FontElement(const CTextWord& word) {
  const std::wstring name = DocxAttr(word.m_fontNames.m_strFamily);
  return DocxNewLine(4) + L"<w:rFonts w:ascii=\"" + name + L"\" w:hAnsi=\"" + name + L"\" w:cs=\"" + name +
         L"\" w:eastAsia=\"" + name + L"\"/>";
}

// Size in half-points. Sizes are multiples of 0.5, so the value is exact; a size below half a
// point is written as the smallest size Word has.
std::wstring SizeElements(const CTextWord& word) {
  int halfPoints = TruncateToInt(word.m_fFontSize * 2.0f);
  if (halfPoints < 1) halfPoints = 1;
  const std::wstring value = DocxNumber(halfPoints);
  return DocxNewLine(4) + L"<w:sz w:val=\"" + value + L"\" />" + DocxNewLine(4) + L"<w:szCs w:val=\"" + value +
         L"\" />";
}

// w:spacing (extra space between characters, twips) whenever the spacing is not 0, even when its
// twips come out as 0; then w:w (horizontal scale, 1..600 percent) when the scale is not 100.
std::wstring SpacingAndScale(float spacing, int scale) {
  std::wstring out;
  if (spacing != 0.0f) out += L"<w:spacing w:val=\"" + DocxTwips(spacing) + L"\" />";
  if (scale != 100) {
    const int value = scale < 1 ? 1 : (scale > 600 ? 600 : scale);
    out += L"<w:w w:val=\"" + DocxNumber(value) + L"\" />";
  }
  return out;
}

// Characters XML cannot hold are dropped by the escaping; a NUL inside a word is dropped here so
// that the rest of the word is kept.
std::wstring EscapedRunText(const std::wstring& text) {
  std::wstring clean;
  clean.reserve(text.size());
  for (wchar_t c : text)
    if (c != L'\0') clean += c;
  std::wstring out;
  EscapeXml(clean, out);
  return out;
}

bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

// A w:t element; text holding white space keeps it explicitly (consumers may otherwise trim or
// collapse it).
std::wstring TextElement(const std::wstring& escaped) {
  bool keepSpace = false;
  for (wchar_t c : escaped) keepSpace = keepSpace || IsXmlSpace(c);
  return DocxNewLine(3) + (keepSpace ? L"<w:t xml:space=\"preserve\">" : L"<w:t>") + escaped + L"</w:t>";
}

std::wstring TextColour(const CTextWord& word) {
  if (CConvertContext::GetInstance()->m_nWordOption == 2) return L"000000";
  return RgbToHexWString(TruncateDouble(word.m_dRed * 255.0), TruncateDouble(word.m_dGreen * 255.0),
                         TruncateDouble(word.m_dBlue * 255.0));
}

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

std::wstring writeWordRun(const CTextWord& word, CDocxLinkList& linkList) {
  // Properties in the order WordprocessingML requires: fonts, bold, italic, strike, colour,
  // spacing, scale, size, complex-script size, highlight, underline, right-to-left. A right-to-left
  // run (odd bidirectional level) is complex-script text: Word takes its bold and italic from
  // w:bCs and w:iCs.
  const bool rtl = (word.m_nBidiLevel & 1) != 0;
  std::wstring run = DocxNewLine(2) + L"<w:r>" + DocxNewLine(3) + L"<w:rPr>" + FontElement(word);
  if (word.m_bBold) run += rtl ? L"<w:b /><w:bCs />" : L"<w:b />";
  if (word.m_bItalic) run += rtl ? L"<w:i /><w:iCs />" : L"<w:i />";
  if (word.m_bStrikeOut) run += L"<w:strike />";
  run += DocxNewLine(4) + L"<w:color w:val=\"" + TextColour(word) + L"\" />";
  run += SpacingAndScale(word.m_fCharSpacing, word.m_iCharScale);
  run += SizeElements(word);
  if (word.m_bHighlight) run += getHighlightXml(word.m_highlightColor);
  if (word.m_bUnderline) run += getUnderlineXml(word);
  if (rtl) run += L"<w:rtl />";
  run += DocxNewLine(3) + L"</w:rPr>";
  run += TextElement(EscapedRunText(word.m_strText));
  run += DocxNewLine(2) + L"</w:r>";

  if (word.m_strLink.empty()) return run;
  if (word.m_iLinkType == 3) {
    return DocxNewLine(2) + L"<w:hyperlink w:anchor=\"PageMark" + DocxAttr(word.m_strLink) +
           L"\" w:history=\"1\">" + run + DocxNewLine(2) + L"</w:hyperlink>";
  }
  if (word.m_iLinkType != static_cast<int>(kDocxLinkWeb) && word.m_iLinkType != static_cast<int>(kDocxLinkMail))
    return run;
  const std::wstring id = NextLinkRelId(linkList);
  linkList.emplace_back(static_cast<unsigned long>(word.m_iLinkType), word.m_strLink);
  return DocxNewLine(2) + L"<w:hyperlink r:id=\"" + id + L"\" w:history=\"1\">" + run + DocxNewLine(2) +
         L"</w:hyperlink>";
}

std::wstring writeSpaceRun(const CTextWord& word, const CTextWord* next) {
  const int count = word.m_nSpaceCount > kMaxBlankRun ? kMaxBlankRun : word.m_nSpaceCount;
  if (count <= 0) return std::wstring();
  std::wstring run = DocxNewLine(2) + L"<w:r>" + DocxNewLine(3) + L"<w:rPr>" + FontElement(word);
  if (word.m_bBold) run += L"<w:b />";
  if (word.m_bItalic) run += L"<w:i />";
  const bool strike = next != nullptr && word.m_bStrikeOut && next->m_bStrikeOut;
  const bool underline = next != nullptr && word.m_bUnderline && next->m_bUnderline;
  const bool highlight = next != nullptr && word.m_bHighlight && next->m_bHighlight;
  if (strike) run += L"<w:strike />";
  run += SpacingAndScale(word.m_fCharSpacingAlt, word.m_iCharScaleAlt);
  run += SizeElements(word);
  if (highlight) run += getHighlightXml(word.m_highlightColor);
  if (underline) run += getUnderlineXml(word);
  run += DocxNewLine(3) + L"</w:rPr>";
  run += TextElement(std::wstring(static_cast<size_t>(count), L' '));
  run += DocxNewLine(2) + L"</w:r>";
  return run;
}

std::wstring writeTabRun(int count) {
  std::wstring out;
  for (int i = 0; i < count; ++i) out += DocxNewLine(2) + L"<w:r>" + DocxNewLine(3) + L"<w:tab/>" + DocxNewLine(2) + L"</w:r>";
  return out;
}

std::wstring getUnderlineXml(const CTextWord& word) {
  const CColor& c = word.m_underlineColor;
  const wchar_t* style = word.m_iUnderlineType == 2 ? L"double" : L"single";
  return std::wstring(L"<w:u w:val=\"") + style + L"\" w:color=\"" +
         RgbToHexWString(TruncateDouble(c.m_dRed), TruncateDouble(c.m_dGreen), TruncateDouble(c.m_dBlue)) + L"\" />";
}

std::wstring getHighlightXml(const CColor& colour) {
  return L"<w:highlight w:val=\"" +
         CHighlightColorMap::Instance().getHighlightColorName(colour.m_dRed, colour.m_dGreen, colour.m_dBlue) +
         L"\" />";
}

const CHighlightColorMap& CHighlightColorMap::Instance() {
  static const CHighlightColorMap* instance = new CHighlightColorMap();  // never destroyed
  return *instance;
}

std::wstring CHighlightColorMap::getHighlightColorName(double red, double green, double blue) const {
  const int r = TruncateDouble(red), g = TruncateDouble(green), b = TruncateDouble(blue);
  // Near grey compares red with green and green with blue only.
  const bool grey = std::abs(static_cast<long>(r) - g) <= 20 && std::abs(static_cast<long>(g) - b) <= 20;
  if (grey && r <= 40 && g <= 40 && b <= 40) return L"black";
  if (grey && InRange(r, 41, 151) && InRange(g, 41, 151) && InRange(b, 41, 151)) return L"darkGray";
  if (grey && InRange(r, 150, 240) && InRange(g, 150, 240) && InRange(b, 150, 240)) return L"lightGray";
  if (r <= 55 && InRange(g, 41, 199) && InRange(b, 41, 199)) return L"darkCyan";
  if (InRange(r, 20, 75) && InRange(g, 31, 128) && InRange(b, 31, 128)) return L"darkCyan";
  if (r <= 220 && InRange(g, 190, 255) && InRange(b, 180, 255)) return L"cyan";
  if (r <= 55 && InRange(g, 41, 191) && b <= 55) return L"darkGreen";
  if (InRange(r, 55, 90) && InRange(g, 41, 191) && InRange(b, 55, 100)) return L"darkGreen";
  if (r <= 200 && InRange(g, 170, 255) && b <= 200) return L"green";
  if (InRange(r, 41, 190) && g <= 90 && InRange(b, 41, 190)) return L"darkMagenta";
  if (InRange(r, 180, 255) && g <= 220 && InRange(b, 120, 255)) return L"magenta";
  if (InRange(r, 200, 255) && g <= 220 && b <= 220) return L"red";
  if (InRange(r, 41, 229) && g <= 41 && b <= 41) return L"darkRed";
  if (InRange(r, 170, 255) && InRange(g, 170, 255) && b <= 190) return L"yellow";
  if (InRange(r, 46, 190) && InRange(g, 46, 190) && b <= 50) return L"darkYellow";
  if (InRange(r, 150, 190) && InRange(g, 150, 190) && InRange(b, 41, 149)) return L"darkYellow";
  if (r <= 180 && g <= 180 && InRange(b, 140, 255)) return L"blue";
  if (r <= 65 && g <= 100 && InRange(b, 41, 179)) return L"darkBlue";
  return L"yellow";
}
