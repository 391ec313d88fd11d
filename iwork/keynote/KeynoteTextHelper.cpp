/*
 * Builds the text markup of a slide, from shapes and storages down to single words and links. The
 * main path is WordRun: it measures a blank in the previous word's font, turns the gap before the
 * word into blanks or a tab, and passes these with the escaped word to the span builder. The gap
 * is both input and output: the caller gets back the width that the written spacing stands for.
 * Tab stops are collected in a vector owned by the caller, so calls for one line must share it and
 * follow word order.
 */
#include "iwork/keynote/KeynoteTextHelper.h"

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <cmath>

#include "iwork/IWorkShapes.h"
#include "iwork/IWorkStyleProperties.h"

using nsPDFData::CTextWord;

namespace {

// Fonts measured without bold and italic: their styled faces are separate families.
bool MeasuredPlain(const std::wstring& font) {
  // The match is exact and case-sensitive, against the name IWorkFontName returned, so a new entry
  // must be spelled in that form.
  static const wchar_t* const kFonts[] = {
      L"ChalkboardSE-Regular", L"ChalkboardSE-Light", L"ChalkboardSE-Bold", L"Marion-Bold",
      L"Marion-Italic",        L"Marion-Regular",     L"Noteworthy-Bold",   L"Noteworthy-Light",
      L"Tahoma",               L"AppleColorEmoji",    L"ArialRoundedMTBold", L"STHeitiSC-Light",
      L"AppleSymbols",         L"Futura",             L"Futura-Medium"};
  for (const wchar_t* name : kFonts)
    if (font == name) return true;
  return false;
}

bool SymbolFont(const std::wstring& font) {
  return font == L"Webdings" || font == L"Wingdings2" || font == L"Wingdings3" || font == L"Wingdings-Regular";
}

// Blanks written for one gap at most: a broken blank width must not make millions of them.
constexpr int kMaxGapSpaces = 500;

// Whether the address starts with a URI scheme ("http:", "ftp:", "HTTPS:" ...).
bool HasScheme(const std::wstring& address) {
  // A colon at position 0 leaves no scheme name, so such an address counts as having none.
  const size_t colon = address.find(L':');
  if (colon == std::wstring::npos || colon == 0) return false;
  // The range test comes first because std::isalpha is undefined for values that do not fit an
  // unsigned char. The same holds for the other character tests here.
  if (!(address[0] < 128 && std::isalpha(static_cast<int>(address[0])))) return false;
  // Dots are allowed in a scheme, so a host name with a port passes this loop too; the digit test
  // at the end is what rejects "localhost:80", while "mailto:x" is accepted.
  for (size_t i = 1; i < colon; ++i) {
    const wchar_t c = address[i];
    if (!(c < 128 && (std::isalnum(static_cast<int>(c)) || c == L'+' || c == L'-' || c == L'.'))) return false;
  }
  // "host:port/..." is not a scheme: a scheme is followed by "//" or, for mail and the like, by no digit.
  return address.compare(colon + 1, 2, L"//") == 0 ||
         !(colon + 1 < address.size() && address[colon + 1] < 128 && std::isdigit(static_cast<int>(address[colon + 1])));
}

}  // namespace

std::wstring CKeynoteTextHelper::Shape(const std::wstring& text, bool isPath, const std::wstring& pathText,
                                       const std::wstring& style, float x, float y, float width, float height,
                                       float boxWidth, float boxHeight, float angle, int shapeNumber,
                                       int geometryNumber, int slideIndex) const {
  (void)boxWidth;
  (void)boxHeight;  // callers give the size twice; the rectangle path is made from it
  return IWorkShapeElement(text, isPath, pathText, style, L"SFDGraphicStyle-" + IWorkIntText(slideIndex) + L"-57", x,
                           y, width, height, angle, shapeNumber, geometryNumber);
}

std::wstring CKeynoteTextHelper::TextFrame(const std::wstring& content, const std::wstring& layoutStyle,
                                           int number) const {
  std::wstring frame =
      Element(false, L"sf:text", L"sfa:ID", L"sf:text-" + IWorkIntText(number), L"sf:layoutstyle", layoutStyle);
  InsertBefore(frame, content, L"</");
  return frame;
}

std::wstring CKeynoteTextHelper::TextStorage(const std::wstring& content, bool textBox, int number,
                                             const std::wstring& styleSheet) const {
  std::wstring storage = Element(false, L"sf:text-storage", L"sf:excl", L"G", L"sf:kind", textBox ? L"textbox" : L"body",
                                 L"sfa:ID", L"sf:text-storage-" + IWorkIntText(number));
  // The content is inserted as it stands, so it must be finished markup.
  InsertBefore(storage,
               Element(true, L"sf:stylesheet-ref", L"sfa:IDREF", styleSheet) +
                   ElementWithContent(L"sf:text-body", content),
               L"</");
  return storage;
}

bool CKeynoteTextHelper::MeasureWord(const CTextWord& word, float& width, float& height, bool measureSpace) const {
  // Cleared first, so the caller reads 0 rather than an old value when there is no callback.
  width = 0;
  height = 0;
  if (m_pWidthFunc == nullptr) return false;
  const std::wstring font = IWorkFontName(word.m_fontNames.m_strName);
  const bool plain = MeasuredPlain(font);
  const bool ok = m_pWidthFunc(measureSpace ? std::wstring(L" ") : word.m_strText, font, plain ? false : word.m_bBold,
                               plain ? false : word.m_bItalic, width, height, word.m_fFontSize);
  // NaN, infinite and negative results become 0 whatever the callback returned, because the gap
  // methods compare and divide by this width.
  if (!std::isfinite(width) || width < 0) width = 0;
  if (!std::isfinite(height) || height < 0) height = 0;
  return ok;
}

std::wstring CKeynoteTextHelper::GapToSpaces(float& gap, std::vector<float>& tabs, float tabPosition,
                                             float spaceWidth) const {
  const float g = gap, s = spaceWidth;
  // Written as a negation so that NaN takes this branch as well; a plain g < 0 would let it
  // through.
  if (!(g >= 0)) {
    gap = 0;
    return std::wstring();
  }
  // With blanks 5 wide, a gap of 3 gives one blank and becomes 5, a gap of 12 gives two and
  // becomes 10, and a gap of 20 gives a tab and stays 20.
  if (s > g || g < 2 * s) {
    gap = s;
    return L" ";
  }
  if (g < 4 * s) {
    gap = 2 * s;
    return L"  ";
  }
  tabs.push_back(tabPosition);
  return L"<sf:tab />";
}

std::wstring CKeynoteTextHelper::GapToPlainSpaces(float& gap, float spaceWidth) const {
  const float g = gap, s = spaceWidth;
  // Also keeps the division below from running with a width of 0 or NaN. The gap is left unchanged
  // here, whereas GapToSpaces sets a negative one to 0.
  if (!(s > 0) || !(g >= 0)) return std::wstring();
  if (s > g || g < 2 * s) {
    gap = s;
    return L" ";
  }
  if (g < 4 * s) {
    gap = 2 * s;
    return L"  ";
  }
  // The cap is applied before the conversion, since converting a float beyond the int range is
  // undefined. With blanks 5 wide, a gap of 23 gives n = 4 and a rest of 3, which becomes one more
  // blank: 5 blanks, and the gap turns into 25.
  int n = static_cast<int>(std::min(g / s, static_cast<float>(kMaxGapSpaces)));
  std::wstring text(static_cast<size_t>(n), L' ');
  // The rest (0 included) takes one more blank, as a gap below one blank width does.
  float rest = std::max(g - static_cast<float>(n) * s, 0.0f);
  // The rest is about one blank width at most, so the recursion ends at once. At the cap the rest
  // is dropped instead, and the gap becomes exactly 500 blank widths.
  if (n < kMaxGapSpaces)
    text += GapToPlainSpaces(rest, s);
  else
    rest = 0;
  gap = static_cast<float>(n) * s + rest;
  return text;
}

std::wstring CKeynoteTextHelper::WordRun(const CTextWord& word, const CTextWord& previous,
                                         const std::wstring& characterStyle, const std::wstring& spaceStyle,
                                         float leftX, float& gap, std::vector<float>& tabs, bool relative) const {
  float spaceWidth = 0, spaceHeight = 0;
  // The result is not checked: without a measuring callback the width is simply 0.
  MeasureWord(previous, spaceWidth, spaceHeight, true);
  const float x = word.m_layout.pos.x;
  const float tabPosition = relative ? x - leftX : x;
  const std::wstring spacing = SymbolFont(word.m_fontNames.m_strName) ? GapToPlainSpaces(gap, spaceWidth)
                                                                       : GapToSpaces(gap, tabs, tabPosition, spaceWidth);
  // The word is escaped here, but the spacing is passed as it is, because it may be the tab
  // element.
  return RunSpans(characterStyle, IWorkText(word.m_strText), spaceStyle, spacing, true);
}

std::wstring CKeynoteTextHelper::Link(int kind, const std::wstring& target, const std::wstring& content) const {
  std::wstring address = target;
  // Removes a mail prefix the target already has, in any letter case, so that the one added below
  // does not appear twice. Only the copy in head is lowered; the address keeps its case.
  if (kind == 2 && address.size() >= 7) {
    std::wstring head = address.substr(0, 7);
    for (wchar_t& c : head) c = static_cast<wchar_t>(std::towlower(c));
    if (head == L"mailto:") address.erase(0, 7);
  }
  std::wstring href;
  if (kind == 2)
    href = L"mailto:" + IWorkAttr(address) + L"?subject=email%20subject";
  else
    href = HasScheme(address) ? IWorkAttr(address) : L"http://" + IWorkAttr(address);
  std::wstring link = Element(false, L"sf:link", L"href", href);
  InsertBefore(link, content, L"</");
  return link;
}
