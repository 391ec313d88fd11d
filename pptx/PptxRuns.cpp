// Text runs of the PowerPoint writer: a run per word and a run for the blanks after it.
#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"
#include "pptx/PptxText.h"
#include "pptx/PptxWriter.h"

using nsPDFData::CTextWord;

namespace {

// Runs stand at depth 6 of a slide (p:sp, p:txBody, a:p, a:r, a:rPr); the depth only indents.
constexpr int kRunDepth = 6;
// A space run holds at most this many blanks.
constexpr int kMaxBlankRun = 255;

// Fonts whose runs are Chinese text first (lang zh-CN), compared whole and case-sensitively.
const wchar_t* const kCjkFontNames[] = {
    L"MicrosoftJhengHei", L"Arial Unicode MS", L"\u65B0\u5B8B\u4F53", L"\u5B8B\u4F53",
    L"\u534E\u6587\u4EFF\u5B8B", L"\u4EFF\u5B8B", L"\u9ED1\u4F53", L"\u534E\u6587\u6977\u4F53",
    L"\u534E\u6587\u5B8B\u4F53", L"\u534E\u6587\u7EC6\u9ED1", L"\u534E\u6587\u4E2D\u5B8B", L"\u6977\u4F53",
    L"\u5FAE\u8F6F\u96C5\u9ED1", L"PMingLiU-ExtB", L"STSong", L"Heiti TC Medium", L"Hiragino Maru Gothic ProN W4"};

// Hundredths of a point, truncated toward zero in single precision, clamped to [low, high].
int Hundredths(float points, int low, int high) {
  const volatile float value = points * 100.0f;
  if (std::isnan(value)) return low > 0 ? low : 0;
  return static_cast<int>(std::clamp(static_cast<double>(value), static_cast<double>(low), static_cast<double>(high)));
}

std::wstring Decimal(long value) { return LongToWString(value, 10); }

// The attributes every run shares: language pair, size, spacing, bold and italic.
std::wstring CommonAttributes(const CTextWord& word, bool cjk, float spacing) {
  spacing = nsPDFData::CappedLetterSpacing(spacing, word.m_fFontSize);
  std::wstring text = cjk ? L" lang=\"zh-CN\" altLang=\"en-US\"" : L" lang=\"en-US\" altLang=\"zh-CN\"";
  // DrawingML sizes run from 1 to 4000 points.
  text += L" sz=\"" + Decimal(Hundredths(word.m_fFontSize, 100, 400000)) + L"\"";
  if (std::fabs(spacing) > 0.01f) text += L" spc=\"" + Decimal(Hundredths(spacing, -400000, 400000)) + L"\"";
  if (word.m_bBold) text += L" b=\"1\"";
  if (word.m_bItalic) text += L" i=\"1\"";
  return text;
}

std::wstring DecorationAttributes(const CTextWord& word) {
  std::wstring text;
  if (word.m_bUnderline) {
    if (word.m_iUnderlineType == 1) text += L" u=\"sng\"";
    if (word.m_iUnderlineType == 2) text += L" u=\"dbl\"";
  }
  if (word.m_bStrikeOut) {
    if (word.m_iStrikeType == 1) text += L" strike=\"sngStrike\"";
    if (word.m_iStrikeType == 2) text += L" strike=\"dblStrike\"";
  }
  return text;
}

std::wstring TextFill(const CTextWord& word, int depth) {
  return PptxNewLine(depth) + L"<a:solidFill>" + PptxNewLine(depth + 1) + L"<a:srgbClr val=\"" +
         PptxTextColor(word.m_dRed, word.m_dGreen, word.m_dBlue) + L"\"/>" + PptxNewLine(depth) + L"</a:solidFill>";
}

std::wstring UnderlineFill(const CTextWord& word, int depth) {
  return PptxNewLine(depth) + L"<a:uFill>" + PptxNewLine(depth + 1) + L"<a:solidFill>" + PptxNewLine(depth + 2) +
         L"<a:srgbClr val=\"" + PptxHexColor(word.m_underlineColor) + L"\"/>" + PptxNewLine(depth + 1) +
         L"</a:solidFill>" + PptxNewLine(depth) + L"</a:uFill>";
}

// The word's text for a:t: characters XML cannot hold are dropped by the escaping, and a NUL is
// dropped here so that the rest of the word is kept.
std::wstring RunText(const std::wstring& text) {
  std::wstring clean;
  clean.reserve(text.size());
  for (wchar_t c : text)
    if (c != L'\0') clean += c;
  std::wstring out;
  EscapeXml(clean, out);
  return out;
}

}  // namespace

bool CPptxWriter::IsCjkFontName(const std::wstring& name) {
  for (const wchar_t* cjk : kCjkFontNames)
    if (name == cjk) return true;
  return false;
}

std::wstring CPptxWriter::WriteRunProperties(const CTextWord& word, CPptxRelList& rels, bool& cjk) const {
  cjk = IsCjkFontName(word.m_fontNames.m_strName);
  const int d = kRunDepth;
  std::wstring text = PptxNewLine(d) + L"<a:rPr" + CommonAttributes(word, cjk, word.m_fCharSpacing) +
                      DecorationAttributes(word) + L" dirty=\"0\">";
  text += TextFill(word, d + 1);
  if (word.m_bUnderline) text += UnderlineFill(word, d + 1);
  const std::wstring face = PptxAttr(word.m_fontNames.m_strName);
  text += PptxNewLine(d + 1) + L"<a:latin typeface=\"" + face + L"\"/>";
  text += PptxNewLine(d + 1) + L"<a:ea typeface=\"" + face + L"\"/>";
  // Right-to-left letters are complex-script text, set in the cs font.
  if ((word.m_nBidiLevel & 1) != 0) text += PptxNewLine(d + 1) + L"<a:cs typeface=\"" + face + L"\"/>";

  // Web and mail links: one relationship per address and kind on a slide, shared by every word
  // (and by the first shape or picture that made it). Words never jump to slides.
  const int kind = word.m_iLinkType;
  if ((kind == static_cast<int>(kPptxRelWeb) || kind == static_cast<int>(kPptxRelMail)) && !word.m_strLink.empty()) {
    const size_t index = FindOrAddRel(rels, static_cast<uint64_t>(kind), word.m_strLink);
    text += PptxNewLine(d + 1) + L"<a:hlinkClick r:id=\"" + PptxRelId(index) + L"\"/>";
  }
  return text + PptxNewLine(d) + L"</a:rPr>";
}

std::wstring CPptxWriter::WriteRun(const CTextWord& word, CPptxRelList& rels, bool appendTab, bool& cjk) const {
  const int d = kRunDepth - 1;
  return PptxNewLine(d) + L"<a:r>" + WriteRunProperties(word, rels, cjk) + PptxNewLine(d + 1) + L"<a:t>" +
         RunText(word.m_strText) + (appendTab ? L"\t" : L"") + L"</a:t>" + PptxNewLine(d) + L"</a:r>";
}

std::wstring CPptxWriter::WriteSpaceRunProperties(const CTextWord& word, bool cjk, bool decorate) const {
  const int d = kRunDepth;
  std::wstring text = PptxNewLine(d) + L"<a:rPr" + CommonAttributes(word, cjk, word.m_fCharSpacingAlt);
  if (decorate) text += DecorationAttributes(word);
  text += L" dirty=\"0\">" + TextFill(word, d + 1);
  if (decorate && (word.m_bUnderline || word.m_bStrikeOut)) text += UnderlineFill(word, d + 1);
  const std::wstring face = PptxAttr(word.m_fontNames.m_strName);
  text += PptxNewLine(d + 1) + L"<a:latin typeface=\"" + face + L"\"/>";
  text += PptxNewLine(d + 1) + L"<a:cs typeface=\"" + face + L"\"/>";
  return text + PptxNewLine(d) + L"</a:rPr>";
}

std::wstring CPptxWriter::WriteSpaceRun(const CTextWord& word, bool cjk, bool decorate) const {
  const int d = kRunDepth - 1;
  const int count = std::clamp(word.m_nSpaceCount, 0, kMaxBlankRun);
  return PptxNewLine(d) + L"<a:r>" + WriteSpaceRunProperties(word, cjk, decorate) + PptxNewLine(d + 1) + L"<a:t>" +
         std::wstring(static_cast<size_t>(count), L' ') + L"</a:t>" + PptxNewLine(d) + L"</a:r>";
}
