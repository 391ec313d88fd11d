#include "xlsx/RichSharedStrings.h"

#include <algorithm>

#include "Common/ConvertContext.h"
#include "Common/TextHelper.h"
#include "xlsx/XlsxCommon.h"
#include "xlsx/XlsxGenerator.h"

using namespace nsPDFData;

namespace {

// A line feed and `depth` tabs before a tag.
std::wstring At(int depth) { return L"\n" + std::wstring(static_cast<size_t>(depth), L'\t'); }

std::wstring Escaped(const std::wstring& text) {
  std::wstring out;
  EscapeXml(text, out);
  return out;
}

const CTextWord* FirstWord(const CTextLine& line) {
  for (const CTextBase* w : line.m_lstWords)
    if (w != nullptr && w->m_type == emWord) return static_cast<const CTextWord*>(w);
  return nullptr;
}

// Width of the blank that a gap is divided by: 0.8 of the measured blank of the word's font, or
// 0.2 of the font size when the blank cannot be measured.
float SpaceWidth(const CTextWord& word) {
  float width = 0, height = 0;
  GetWidthFunc measure = CConvertContext::GetInstance()->pcal;
  const bool measured =
      measure != nullptr &&
      measure(L" ", word.m_fontNames.m_strName, word.m_bBold, word.m_bItalic, width, height, word.m_fFontSize);
  if (!measured || IsFloatEqual(width, 0) || !(width > 0)) return 0.2f * word.m_fFontSize;
  return 0.8f * width;
}

}  // namespace

std::wstring BuildCellSharedString(std::wstring& sharedStrings, int64_t& count, const CShowCell& cell,
                                   float columnLeft, float rowTop) {
  if (cell.m_pLine != nullptr) {
    sharedStrings += BuildCellStringItem(count, *cell.m_pLine, columnLeft, rowTop);
  } else {
    ++count;
    sharedStrings += At(1) + L"<si>" + At(1) + L"</si>";
  }
  return LongToWString(static_cast<long>(count - 1), 10);
}

std::wstring BuildCellStringItem(int64_t& count, const CTextLine& node, float columnLeft, float rowTop) {
  if (!node.m_lstChildren.empty()) return BuildMultiLineItem(count, node, columnLeft, rowTop);
  return BuildLineItem(count, node, node.m_layout.pos.x);
}

std::wstring BuildLineItem(int64_t& count, const CTextLine& line, float startX) {
  ++count;
  return At(1) + L"<si>" + BuildLineRuns(line, startX) + At(1) + L"</si>";
}

std::wstring BuildMultiLineItem(int64_t& count, const CTextLine& node, float columnLeft, float rowTop) {
  ++count;
  std::wstring runs;
  const CTextLine* previous = nullptr;
  for (const CTextBase* child : node.m_lstChildren) {
    if (child == nullptr || child->m_type < emLine || child->m_type > emFlow) continue;
    const auto& line = *static_cast<const CTextLine*>(child);
    const float reference = previous == nullptr ? rowTop : previous->m_layout.pos.y + previous->m_layout.siz.sy;
    const float gap = line.m_layout.pos.y - reference;
    int d = 0;
    if (gap >= 0) {
      d = TruncateToInt(gap / 10.0f);
      if (d > 0) runs += BuildLineBreakRun(previous == nullptr ? d : d + 1, line);
    }
    runs += BuildLineRuns(line, columnLeft, previous != nullptr && d <= 0);
    previous = &line;
  }
  return At(1) + L"<si>" + runs + At(1) + L"</si>";
}

std::wstring BuildLineRuns(const CTextLine& line, float startX, bool leadingBlank) {
  std::wstring runs;
  float reference = startX;
  bool first = true;
  const std::vector<const CTextWord*> words = XlsxLineWords(line);
  const bool bidi = std::any_of(words.begin(), words.end(), [](const CTextWord* w) { return w->m_nBidiLevel > 0; });
  const std::vector<float> bidiGaps = bidi ? XlsxBidiGaps(words) : std::vector<float>();
  for (size_t i = 0; i < words.size(); ++i) {
    const CTextWord& word = *words[i];
    const CTextWord* previousWord = i > 0 ? words[i - 1] : nullptr;
    float gap = std::max(0.0f, word.m_layout.pos.x - reference);
    // Words of turned text stand one above the other: their gap runs up or down the page.
    if (previousWord != nullptr && XlsxStackedWords(*previousWord, word))
      gap = std::max(0.0f, XlsxGapAlongLine(*previousWord, word, true));
    // Right-to-left words are read leftwards, from the right end of the line: no indent from the
    // column's left edge (nor in front of a right-to-left word read first, which stands right of
    // the words read after it), and a word's gap is the one on the side it is read from.
    else if (previousWord != nullptr && bidi)
      gap = std::max(0.0f, bidiGaps[i]);
    else if (previousWord == nullptr && (line.m_bRightToLeft || word.m_nBidiLevel > 0))
      gap = 0;
    const float spaceWidth = SpaceWidth(word);
    int spaces = 0;
    if (spaceWidth > 0) {
      const float n = gap / spaceWidth;
      spaces = n >= static_cast<float>(kXlsxMaxGapBlanks) ? kXlsxMaxGapBlanks : TruncateToInt(n);
    }
    // A word space of the page stays a blank, also where the page's blank is narrower than the
    // measured one ("Forster, Mark", "11 111111111").
    if (spaces == 0 && (first ? leadingBlank : gap >= kXlsxWordGapEm * word.m_fFontSize)) spaces = 1;
    first = false;
    runs += BuildWordRun(word, spaces, previousWord != nullptr ? XlsxMarkAfterFigure(*previousWord, word) : 0);
    reference = word.m_layout.pos.x + word.m_layout.siz.sx;
  }
  return runs;
}

std::wstring BuildWordRun(const CTextWord& word, int spaces, int mark) {
  const std::wstring text = std::wstring(static_cast<size_t>(std::max(0, spaces)), L' ') + Escaped(word.m_strText);
  const std::wstring font = XlsxAttr(word.m_fontNames.m_strName);
  std::wstring properties;
  if (GetXlsxGeneratorConfig().m_bRetainAttr == 1) {
    if (word.m_bBold) properties += At(4) + L"<b/>";
    if (word.m_bItalic) properties += At(4) + L"<i/>";
    // Underlined words keep their underline.
    if (word.m_bUnderline) properties += At(4) + L"<u/>";
    const int size = TruncateToInt(word.m_fFontSize);
    properties += At(4) + L"<sz val=\"" + LongToWString(size < 1 ? 1 : size, 10) + L"\"/>";
    const std::wstring rgb = RgbToHexWString(TruncateToInt(static_cast<float>(word.m_dRed * 255.0)),
                                             TruncateToInt(static_cast<float>(word.m_dGreen * 255.0)),
                                             TruncateToInt(static_cast<float>(word.m_dBlue * 255.0)));
    properties += At(4) + L"<color rgb=\"FF" + rgb + L"\"/><rFont val=\"" + font + L"\"/>";
    properties = At(3) + L"<rPr>" + properties + XlsxMarkRunProperty(mark) + At(3) + L"</rPr>";
  } else {
    properties = At(3) + L"<rPr><rFont val=\"" + font + L"\"/>" + XlsxMarkRunProperty(mark) + At(3) + L"</rPr>";
  }
  return At(2) + L"<r>" + properties + At(3) + L"<t xml:space=\"preserve\">" + text + L"</t>" + At(2) + L"</r>";
}

std::wstring BuildLineBreakRun(int lineFeeds, const CTextLine& line) {
  const CTextWord* first = FirstWord(line);
  const std::wstring font = first != nullptr ? XlsxAttr(first->m_fontNames.m_strName) : std::wstring();
  const int count = std::min(std::max(0, lineFeeds), kXlsxMaxGapBlanks);
  return At(2) + L"<r>" + At(3) + L"<rPr>" + At(4) + L"<sz val=\"10\"/>" + At(4) + L"<color rgb=\"FF000000\"/><rFont val=\"" +
         font + L"\"/>" + At(3) + L"</rPr>" + At(3) + L"<t xml:space=\"preserve\">" +
         std::wstring(static_cast<size_t>(count), L'\n') + L"</t>" + At(2) + L"</r>";
}
