#include "xlsx/XlsxCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Common/TextHelper.h"
#include "layout/RectHelper.h"

namespace {

// Where an element starts: nothing in the compact form, a line break and `depth` tabs otherwise.
std::wstring At(int depth, EXlsxLayout layout) {
  if (layout == EXlsxLayout::Compact) return std::wstring();
  return L"\n" + std::wstring(static_cast<size_t>(depth), L'\t');
}

std::wstring Num(long value) { return LongToWString(value, 10); }

const wchar_t kSheetMlType[] = L"application/vnd.openxmlformats-officedocument.spreadsheetml.";

}  // namespace

std::wstring GetColumnLetters(unsigned int column) {
  // Bijective base 26: the last letter is the index modulo 26, then index / 26 - 1 goes on.
  std::wstring letters;
  long long n = column;
  while (n >= 0) {
    letters.insert(letters.begin(), static_cast<wchar_t>(L'A' + n % 26));
    n = n / 26 - 1;
  }
  return letters;
}

int XlsxNumberFormatId(const std::wstring& code, std::vector<std::wstring>& custom) {
  if (code.empty()) return 0;
  static const wchar_t* const kBuiltIn[] = {L"0", L"0.00", L"#,##0", L"#,##0.00"};
  for (int i = 0; i < 4; ++i)
    if (code == kBuiltIn[i]) return i + 1;
  for (size_t i = 0; i < custom.size(); ++i)
    if (custom[i] == code) return 164 + static_cast<int>(i);
  custom.push_back(code);
  return 163 + static_cast<int>(custom.size());
}

std::wstring MakeXlsxNumFmts(const std::vector<std::wstring>& custom) {
  if (custom.empty()) return std::wstring();
  std::wstring xml = L"<numFmts count=\"" + Num(static_cast<long>(custom.size())) + L"\">";
  for (size_t i = 0; i < custom.size(); ++i)
    xml += L"<numFmt numFmtId=\"" + Num(164 + static_cast<long>(i)) + L"\" formatCode=\"" + XlsxAttr(custom[i]) + L"\"/>";
  return xml + L"</numFmts>";
}

std::wstring XlsxAttr(const std::wstring& text) {
  std::wstring out;
  EscapeXmlAttr(text, out);
  return out;
}

std::wstring MakeXlsxContentTypes(int sheetCount, EXlsxLayout layout) {
  const std::wstring sheetMl = kSheetMlType;
  auto def = [&](const std::wstring& ext, const std::wstring& type) {
    return At(1, layout) + L"<Default Extension=\"" + ext + L"\" ContentType=\"" + type + L"\"/>";
  };
  auto over = [&](const std::wstring& part, const std::wstring& type) {
    return At(1, layout) + L"<Override PartName=\"" + part + L"\" ContentType=\"" + type + L"\"/>";
  };
  std::wstring xml = std::wstring(kXlsxDeclaration) + At(0, layout) + L"<Types xmlns=\"" + kXlsxContentTypesNs + L"\">";
  xml += def(L"bin", sheetMl + L"printerSettings");
  xml += over(L"/xl/theme/theme1.xml", L"application/vnd.openxmlformats-officedocument.theme+xml");
  xml += over(L"/xl/styles.xml", sheetMl + L"styles+xml");
  xml += def(L"rels", L"application/vnd.openxmlformats-package.relationships+xml");
  xml += def(L"xml", L"application/xml");
  xml += over(L"/xl/workbook.xml", sheetMl + L"sheet.main+xml");
  xml += over(L"/docProps/app.xml", L"application/vnd.openxmlformats-officedocument.extended-properties+xml");
  for (int k = 1; k <= sheetCount; ++k)
    xml += over(L"/xl/worksheets/sheet" + Num(k) + L".xml", sheetMl + L"worksheet+xml");
  xml += over(L"/xl/sharedStrings.xml", sheetMl + L"sharedStrings+xml");
  xml += over(L"/docProps/core.xml", L"application/vnd.openxmlformats-package.core-properties+xml");
  return xml + At(0, layout) + L"</Types>";
}

std::wstring MakeXlsxAppProperties(const std::vector<std::wstring>& sheetNames, EXlsxLayout layout) {
  const std::wstring count = Num(static_cast<long>(sheetNames.size()));
  std::wstring xml = std::wstring(kXlsxDeclaration) + At(0, layout) + L"<Properties xmlns=\"" + kXlsxExtendedPropsNs +
                     L"\" xmlns:vt=\"" + kXlsxVTypesNs + L"\">";
  xml += At(1, layout) + L"<Application>" + kXlsxApplicationName + L"</Application>";
  xml += At(1, layout) + L"<DocSecurity>0</DocSecurity>";
  xml += At(1, layout) + L"<ScaleCrop>false</ScaleCrop>";
  xml += At(1, layout) + L"<HeadingPairs>";
  xml += At(2, layout) + L"<vt:vector size=\"2\" baseType=\"variant\">";
  xml += At(3, layout) + L"<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>";
  xml += At(3, layout) + L"<vt:variant>";
  xml += At(4, layout) + L"<vt:i4>" + count + L"</vt:i4>";
  xml += At(3, layout) + L"</vt:variant>";
  xml += At(2, layout) + L"</vt:vector>";
  xml += At(1, layout) + L"</HeadingPairs>";
  xml += At(1, layout) + L"<TitlesOfParts>";
  xml += At(2, layout) + L"<vt:vector size=\"" + count + L"\" baseType=\"lpstr\">";
  for (const std::wstring& name : sheetNames) xml += At(3, layout) + L"<vt:lpstr>" + XlsxAttr(name) + L"</vt:lpstr>";
  xml += At(2, layout) + L"</vt:vector>";
  xml += At(1, layout) + L"</TitlesOfParts>";
  xml += At(1, layout) + L"<Company></Company>";
  xml += At(1, layout) + L"<LinksUpToDate>false</LinksUpToDate>";
  xml += At(1, layout) + L"<SharedDoc>false</SharedDoc>";
  xml += At(1, layout) + L"<HyperlinksChanged>false</HyperlinksChanged>";
  xml += At(1, layout) + L"<AppVersion>12.0000</AppVersion>";
  return xml + At(0, layout) + L"</Properties>";
}

std::wstring MakeXlsxWorkbookRels(int sheetCount, EXlsxLayout layout) {
  const std::wstring base = kXlsxRelTypeBase;
  auto rel = [&](int id, const std::wstring& type, const std::wstring& target) {
    return At(1, layout) + L"<Relationship Id=\"rId" + Num(id) + L"\" Type=\"" + base + type + L"\" Target=\"" + target +
           L"\"/>";
  };
  std::wstring xml =
      std::wstring(kXlsxDeclaration) + At(0, layout) + L"<Relationships xmlns=\"" + kXlsxPackageRelNs + L"\">";
  for (int k = sheetCount; k >= 1; --k) xml += rel(k, L"worksheet", L"worksheets/sheet" + Num(k) + L".xml");
  xml += rel(sheetCount + 3, L"sharedStrings", L"sharedStrings.xml");
  xml += rel(sheetCount + 2, L"styles", L"styles.xml");
  xml += rel(sheetCount + 1, L"theme", L"theme/theme1.xml");
  return xml + At(0, layout) + L"</Relationships>";
}

std::wstring MakeXlsxWorkbook(const std::vector<std::wstring>& sheetNames, EXlsxLayout layout) {
  std::wstring xml = std::wstring(kXlsxDeclaration) + At(0, layout) + L"<workbook xmlns=\"" + kXlsxMainNs +
                     L"\" xmlns:r=\"" + kXlsxRelNs + L"\">";
  xml += At(1, layout) + L"<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>";
  xml += At(1, layout) + L"<workbookPr filterPrivacy=\"1\" defaultThemeVersion=\"124226\"/>";
  xml += At(1, layout) +
         L"<bookViews><workbookView xWindow=\"0\" yWindow=\"90\" windowWidth=\"19200\" windowHeight=\"11640\"/></bookViews>";
  xml += At(1, layout) + L"<sheets>";
  for (size_t i = 0; i < sheetNames.size(); ++i) {
    const std::wstring k = Num(static_cast<long>(i + 1));
    xml += At(2, layout) + L"<sheet name=\"" + XlsxAttr(sheetNames[i]) + L"\" sheetId=\"" + k + L"\" r:id=\"rId" + k +
           L"\"/>";
  }
  xml += At(1, layout) + L"</sheets>";
  xml += At(1, layout) + L"<calcPr calcId=\"125725\"/>";
  return xml + At(0, layout) + L"</workbook>";
}

// ---- words of a line -----------------------------------------------------------------------------

bool XlsxStackedWords(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b) {
  const nsPDFData::CLayout& p = a.m_layout;
  const nsPDFData::CLayout& q = b.m_layout;
  const float along = std::min(p.pos.y + p.siz.sy, q.pos.y + q.siz.sy) - std::max(p.pos.y, q.pos.y);
  return nsPDFData::RunsStacked(p, q) && along <= 0;
}

float XlsxGapAlongLine(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b, bool vertical) {
  const nsPDFData::CLayout& p = a.m_layout;
  const nsPDFData::CLayout& q = b.m_layout;
  if (!vertical) return nsPDFData::ReadsLeftward(a, b) ? p.pos.x - (q.pos.x + q.siz.sx) : q.pos.x - (p.pos.x + p.siz.sx);
  return nsPDFData::GapDownThePage(p, q);
}

std::vector<const nsPDFData::CTextWord*> XlsxLineWords(const nsPDFData::CTextLine& line) {
  std::vector<const nsPDFData::CTextWord*> words;
  for (const nsPDFData::CTextBase* w : line.m_lstWords)
    if (w != nullptr && w->m_type == nsPDFData::emWord) words.push_back(static_cast<const nsPDFData::CTextWord*>(w));
  return words;
}

namespace {

// Whether `b`, read after `a` in a figure, is a mark set apart from it: smaller, or raised or lowered
// off its line (a footnote call or an exponent after a figure is no digit of it).
bool SetApartMark(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b) {
  const float sa = a.m_fFontSize, sb = b.m_fFontSize;
  if (!(sa > 0) || !(sb > 0)) return false;
  if (std::min(sa, sb) < kXlsxMarkSizeRatio * std::max(sa, sb)) return true;
  // Digits stand on the baseline, so the bottoms of two runs of digits show a shift of it (a sign's
  // box need not reach down to it).
  const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  if (a.m_strText.empty() || b.m_strText.empty() || !digit(a.m_strText.back()) || !digit(b.m_strText.front()))
    return false;
  const float bottomA = a.m_layout.pos.y + a.m_layout.siz.sy, bottomB = b.m_layout.pos.y + b.m_layout.siz.sy;
  return std::fabs(bottomA - bottomB) > kXlsxMarkShiftEm * std::min(sa, sb);
}

}  // namespace

int XlsxMarkAfterFigure(const nsPDFData::CTextWord& previous, const nsPDFData::CTextWord& word) {
  const std::wstring& figure = previous.m_strText;
  if (figure.empty() || figure.back() < L'0' || figure.back() > L'9' || word.m_strText.empty() ||
      word.m_strText.size() > 3 || !(word.m_fFontSize < previous.m_fFontSize) || !SetApartMark(previous, word))
    return 0;
  // Touching the figure (a mark set after it with a word space is a word of its own).
  const float gap = XlsxGapAlongLine(previous, word, false);
  if (!(gap < kXlsxWordGapEm * previous.m_fFontSize)) return 0;
  const float bottom = previous.m_layout.pos.y + previous.m_layout.siz.sy;
  const float markBottom = word.m_layout.pos.y + word.m_layout.siz.sy;
  const float markTop = word.m_layout.pos.y;
  // Raised: its bottom stands above the figure's; lowered: its top stands below the figure's middle.
  if (markBottom < bottom - kXlsxMarkShiftEm * word.m_fFontSize) return 1;
  if (markTop > previous.m_layout.pos.y + 0.5f * previous.m_layout.siz.sy) return -1;
  return 0;
}

std::wstring XlsxMarkRunProperty(int mark) {
  if (mark == 0) return std::wstring();
  return mark > 0 ? L"<vertAlign val=\"superscript\"/>" : L"<vertAlign val=\"subscript\"/>";
}

bool XlsxWordsNumber(const std::vector<const nsPDFData::CTextWord*>& words, const CNumberNotation& notation,
                     CCellNumber& number) {
  if (words.empty()) return false;
  std::wstring text = words.front()->m_strText;
  for (size_t i = 1; i < words.size(); ++i) {
    // Each piece touches the one before it on the page, on either side.
    const nsPDFData::CTextWord& a = *words[i - 1];
    const nsPDFData::CTextWord& b = *words[i];
    const float gap = std::max(b.m_layout.pos.x - (a.m_layout.pos.x + a.m_layout.siz.sx),
                               a.m_layout.pos.x - (b.m_layout.pos.x + b.m_layout.siz.sx));
    const float size = std::min(a.m_fFontSize, b.m_fFontSize);
    // Runs that overlap are not side by side on one line (a slanted bearing's "256", "30" and "40"
    // overlap across the page).
    if (!(gap < 0.15f * size) || gap < -0.15f * size || SetApartMark(a, b)) return false;
    // A gap that the cell's text shows as a blank stays one: digit groups set apart by it are one
    // number only as thousands groups.
    if (gap >= kXlsxWordGapEm * b.m_fFontSize) text += L' ';
    text += b.m_strText;
  }
  for (wchar_t& c : text)
    if (c == 0x2212) c = L'-';
  // In right-to-left text a full stop after a figure ("2027.", a list's "1.") stands on the figure's
  // left, where a leading decimal mark would: such a figure is not read as a fraction.
  const bool rightToLeft = std::any_of(words.begin(), words.end(), [](const nsPDFData::CTextWord* w) {
    return w->m_nBidiLevel > 0;
  });
  if (rightToLeft) {
    const size_t first = text.find_first_not_of(L" -+");
    if (first != std::wstring::npos && text[first] == notation.m_decimalMark) return false;
  }
  return ParseCellNumber(text, notation, number);
}

std::vector<size_t> XlsxCellBreaks(const std::vector<const nsPDFData::CTextWord*>& words, bool vertical) {
  std::vector<size_t> breaks;
  for (size_t p = 1; p < words.size(); ++p)
    if (static_cast<double>(XlsxGapAlongLine(*words[p - 1], *words[p], vertical)) >
        kXlsxCellGapEm * static_cast<double>(words[p]->m_fFontSize))
      breaks.push_back(p);
  return breaks;
}

namespace {

float WordRight(const nsPDFData::CTextWord& w) { return w.m_layout.pos.x + w.m_layout.siz.sx; }

bool HoldsBidiWords(const std::vector<const nsPDFData::CTextWord*>& words) {
  return std::any_of(words.begin(), words.end(), [](const nsPDFData::CTextWord* w) { return w->m_nBidiLevel > 0; });
}

// The stretch of the page (counted from 0, left to right) that each word of an upright line
// holding right-to-left text stands in.
std::vector<size_t> PageStretches(const std::vector<const nsPDFData::CTextWord*>& words) {
  const size_t n = words.size();
  std::vector<size_t> page(n);  // positions in page order, left to right
  for (size_t i = 0; i < n; ++i) page[i] = i;
  std::stable_sort(page.begin(), page.end(),
                   [&words](size_t a, size_t b) { return words[a]->m_layout.pos.x < words[b]->m_layout.pos.x; });
  // The gap in front of each word on the page, from the right end of the words left of it.
  std::vector<float> gaps(n, 0.0f), sizes(n, 0.0f);
  float right = WordRight(*words[page[0]]);
  float wordSpace = -1;  // the line's narrowest word space
  for (size_t k = 1; k < n; ++k) {
    const nsPDFData::CTextWord& w = *words[page[k]];
    gaps[k] = w.m_layout.pos.x - right;
    sizes[k] = std::min(w.m_fFontSize, words[page[k - 1]]->m_fFontSize);
    right = std::max(right, WordRight(w));
    if (!(gaps[k] < kXlsxWordGapEm * sizes[k]) && (wordSpace < 0 || gaps[k] < wordSpace)) wordSpace = gaps[k];
  }
  std::vector<size_t> stretch(n, 0);
  size_t count = 0;
  for (size_t k = 1; k < n; ++k) {
    const double gap = gaps[k], size = sizes[k];
    if (gap > kXlsxCellGapEm * size ||
        (gap >= kXlsxNarrowCellGapEm * size && wordSpace > 0 && gap >= 1.5 * static_cast<double>(wordSpace)))
      ++count;
    stretch[page[k]] = count;
  }
  return stretch;
}

}  // namespace

std::vector<std::vector<size_t>> XlsxLineCells(const std::vector<const nsPDFData::CTextWord*>& words, bool vertical) {
  std::vector<std::vector<size_t>> cells;
  if (words.empty()) return cells;
  if (vertical || !HoldsBidiWords(words)) {
    std::vector<size_t> starts = XlsxCellBreaks(words, vertical);
    starts.insert(starts.begin(), 0);
    starts.push_back(words.size());
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
      cells.emplace_back();
      for (size_t i = starts[k]; i < starts[k + 1]; ++i) cells.back().push_back(i);
    }
    return cells;
  }
  const std::vector<size_t> stretch = PageStretches(words);
  std::vector<size_t> cellOf(words.size(), SIZE_MAX);  // per stretch, its cell
  for (size_t i = 0; i < words.size(); ++i) {
    size_t& cell = cellOf[stretch[i]];
    if (cell == SIZE_MAX) {
      cell = cells.size();
      cells.emplace_back();
    }
    cells[cell].push_back(i);
  }
  return cells;
}

nsPDFData::CLayout XlsxWordsBox(const std::vector<const nsPDFData::CTextWord*>& words, const std::vector<size_t>& which) {
  nsPDFData::CLayout box = nsPDFData::EmptyBounds();
  for (size_t i : which)
    if (i < words.size())
      box = nsPDFData::IsEmptyBounds(box) ? words[i]->m_layout : nsPDFData::UnionRect(box, words[i]->m_layout);
  return box;
}

std::vector<float> XlsxBidiGaps(const std::vector<const nsPDFData::CTextWord*>& words) {
  const size_t n = words.size();
  std::vector<float> gaps(n, 0.0f);
  if (n < 2) return gaps;
  auto middle = [&words](size_t i) { return words[i]->m_layout.pos.x + words[i]->m_layout.siz.sx / 2; };
  std::vector<size_t> page(n);  // by middle, left to right
  for (size_t i = 0; i < n; ++i) page[i] = i;
  std::stable_sort(page.begin(), page.end(), [&middle](size_t a, size_t b) { return middle(a) < middle(b); });
  // Each word's gap to its nearest neighbour on the page on its left and on its right (words whose
  // middle lies left or right of its own), NaN without one.
  const float none = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> left(n, none), right(n, none);
  float reach = 0;  // the right end of the words left of the current group
  bool any = false;
  for (size_t k = 0; k < n;) {
    size_t end = k;
    while (end < n && !(middle(page[k]) < middle(page[end]))) ++end;  // a group of one middle
    float groupReach = any ? reach : -std::numeric_limits<float>::max();
    for (size_t g = k; g < end; ++g) {
      const nsPDFData::CLayout& w = words[page[g]]->m_layout;
      if (any) left[page[g]] = w.pos.x - reach;
      groupReach = std::max(groupReach, w.pos.x + w.siz.sx);
    }
    reach = groupReach;
    any = true;
    k = end;
  }
  any = false;
  float start = 0;  // the left end of the words right of the current group
  for (size_t k = n; k > 0;) {
    size_t begin = k;
    while (begin > 0 && !(middle(page[begin - 1]) < middle(page[k - 1]))) --begin;
    float groupStart = any ? start : std::numeric_limits<float>::max();
    for (size_t g = begin; g < k; ++g) {
      const nsPDFData::CLayout& w = words[page[g]]->m_layout;
      if (any) right[page[g]] = start - (w.pos.x + w.siz.sx);
      groupStart = std::min(groupStart, w.pos.x);
    }
    start = groupStart;
    any = true;
    k = begin;
  }
  for (size_t i = 1; i < n; ++i) {
    const bool leftward = nsPDFData::ReadsLeftward(*words[i - 1], *words[i]);
    const float after = leftward ? left[i - 1] : right[i - 1];  // after the word read before
    const float before = leftward ? right[i] : left[i];         // in front of this word
    // Reading passes into or out of a run of the other direction (a date of pieces inside Arabic
    // text): the word of the outer run faces the inner run as a whole, the inner run's piece faces
    // its own next piece.
    const int outer = words[i - 1]->m_nBidiLevel - words[i]->m_nBidiLevel;
    if (outer < 0 && !std::isnan(after))
      gaps[i] = after;
    else if (outer > 0 && !std::isnan(before))
      gaps[i] = before;
    else if (!std::isnan(after) && !std::isnan(before))
      gaps[i] = std::min(after, before);
    else if (!std::isnan(after) || !std::isnan(before))
      gaps[i] = std::isnan(after) ? before : after;
    else
      gaps[i] = XlsxGapAlongLine(*words[i - 1], *words[i], false);
  }
  return gaps;
}
