/*
 * Collects the fonts, fills, borders and cell formats of a workbook and renders them as the body
 * of its styles part. AddFont, AddFill, AddBorder and AddCellFormat look for an equal entry and
 * hand back its position; a new entry goes into a list and its XML onto a string beside it, in the
 * same order, so list position and XML position agree. The constructor adds the default entries
 * first, which fixes the lowest indexes. Font, fill and border indexes are obtained before
 * AddCellFormat, because a cell format refers to them by number. WriteXml joins the strings, with
 * counts taken from the lists.
 */
#include "xlsx/XlsxStyleSheet.h"

#include "Common/OoxmlHelper.h"
#include "Common/TextHelper.h"
#include "xlsx/XlsxCommon.h"

namespace {

// Indexed like the side arrays of CXlsxBorder, so both must keep the same order. It is also the
// order in which SpreadsheetML expects the child elements of a border.
const wchar_t* const kSideNames[4] = {L"left", L"right", L"top", L"bottom"};

std::wstring Num(long value) { return LongToWString(value, 10); }

}  // namespace

CXlsxStyleSheet::CXlsxStyleSheet() : m_pBuilder(std::make_unique<CXlsxXmlBuilder>()) {
  AddDefaultFills();
  AddDefaultBorders();
  AddDefaultCellFormat();
  AddDefaultFont();
}

CXlsxStyleSheet::~CXlsxStyleSheet() = default;

// Spreadsheet programs reserve the first two fills for these patterns, so they must be in place
// before a colour is added. The first new colour therefore gets index 2.
void CXlsxStyleSheet::AddDefaultFills() {
  for (const wchar_t* pattern : {L"none", L"gray125"}) {
    m_fillKeys.push_back(pattern);
    m_strFillsXml += m_pBuilder->WrapElement(L"fill", m_pBuilder->MakeElement1(true, L"patternFill", L"patternType", pattern));
  }
}

void CXlsxStyleSheet::AddDefaultBorders() {
  CXlsxBorder empty;
  m_borders.push_back(empty);
  m_strBordersXml += MakeBorder(empty);
  CXlsxBorder thin;
  // The line types stay 0, so with a width below 1 point BorderStyleName gives "thin" for all four
  // sides.
  for (int side = 0; side < 4; ++side) {
    thin.m_colors[side].m_dAlpha = 255;
    thin.m_widths[side] = 0.2f;
  }
  m_borders.push_back(thin);
  m_strBordersXml += MakeBorder(thin);
}

void CXlsxStyleSheet::AddDefaultCellFormat() {
  // The index is not needed: on an empty list the format lands at 0, the one a cell without a
  // style attribute uses. Its font 0 is added only afterwards, which works because a format stores
  // just the number.
  int index = 0;
  AddCellFormat(index, 0, 0, L"center", L"left", false, 0);
}

void CXlsxStyleSheet::AddDefaultFont() {
  m_fonts.emplace_back(L"Verdana", L"10");
  m_strFontsXml += MakeFont(L"Verdana", L"10");
}

void CXlsxStyleSheet::AddFont(const std::wstring& name, int size, int& index) {
  // A size below 1 point is not a font size a spreadsheet accepts.
  const std::wstring sizeText = Num(size < 1 ? 1 : size);
  // Sizes are compared as text after the clamp, so sizes 0 and 1 share one entry. Verdana at size
  // 10 finds the default font and returns 0.
  for (size_t i = 0; i < m_fonts.size(); ++i) {
    if (m_fonts[i].first == name && m_fonts[i].second == sizeText) {
      index = static_cast<int>(i);
      return;
    }
  }
  m_fonts.emplace_back(name, sizeText);
  m_strFontsXml += MakeFont(name, sizeText);
  index = static_cast<int>(m_fonts.size() - 1);
}

void CXlsxStyleSheet::AddFill(const nsPDFData::CColor& color, int& index) {
  // An alpha of 0 gives the key of default fill 0, so the search below finds it and no solid fill
  // is written. Any other alpha counts as fully opaque, as the key holds only red, green and blue.
  const std::wstring key = color.m_dAlpha == 0
                               ? std::wstring(L"none")
                               : m_pBuilder->RgbToHex(static_cast<float>(color.m_dRed), static_cast<float>(color.m_dGreen),
                                                      static_cast<float>(color.m_dBlue));
  const int found = FindFill(key);
  if (found >= 0) {
    index = found;
    return;
  }
  m_fillKeys.push_back(key);
  m_strFillsXml += MakeFill(key);
  index = static_cast<int>(m_fillKeys.size() - 1);
}

void CXlsxStyleSheet::AddBorder(const CXlsxBorder& border, int& index) {
  const int found = FindBorder(border);
  if (found >= 0) {
    index = found;
    return;
  }
  bool invisible = true;
  for (const nsPDFData::CColor& c : border.m_colors)
    if (c.m_dAlpha != 0) invisible = false;
  // FindBorder leaves out the empty border 0, so this test is what maps a border with four
  // transparent sides to it instead of adding a new record. One visible side is enough to go on.
  if (invisible) {
    index = 0;
    return;
  }
  m_borders.push_back(border);
  m_strBordersXml += MakeBorder(border);
  index = static_cast<int>(m_borders.size() - 1);
}

// The border index comes before the fill index, and the vertical alignment before the horizontal
// one. Neighbouring arguments share a type, so a swapped pair still compiles.
void CXlsxStyleSheet::AddCellFormat(int& index, int border, int fill, const std::wstring& vertical,
                                    const std::wstring& horizontal, bool wrap, int font, int numFmt) {
  CXlsxCellFormat format;
  format.m_nNumFmt = numFmt;
  format.m_nFill = fill;
  format.m_nBorder = border;
  format.m_strVertical = vertical;
  format.m_strHorizontal = horizontal;
  format.m_bWrap = wrap;
  format.m_nFont = font;
  const int found = FindCellFormat(format);
  if (found >= 0) {
    index = found;
    return;
  }
  // The XML and the record are appended together; adding only one would shift the later indexes
  // against the written list.
  m_strCellFormatsXml += MakeCellFormat(format);
  m_cellFormats.push_back(std::make_unique<CXlsxCellFormat>(format));
  index = static_cast<int>(m_cellFormats.size() - 1);
}

// The list of custom codes is passed along so that WriteXml can write the same codes that the ids
// refer to.
int CXlsxStyleSheet::AddNumberFormat(const std::wstring& code) { return XlsxNumberFormatId(code, m_numberFormats); }

int CXlsxStyleSheet::FindFill(const std::wstring& key) const {
  for (size_t i = 0; i < m_fillKeys.size(); ++i)
    if (m_fillKeys[i] == key) return static_cast<int>(i);
  return -1;
}

int CXlsxStyleSheet::FindBorder(const CXlsxBorder& border) const {
  // The empty border 0 is never compared.
  for (size_t i = 1; i < m_borders.size(); ++i) {
    const CXlsxBorder& b = m_borders[i];
    bool same = true;
    // Sides are compared in order until the first difference. Widths must match exactly, so 0.2
    // and 0.3 make two records although both are drawn as "thin".
    for (int side = 0; side < 4 && same; ++side)
      same = IsSameColor(b.m_colors[side], border.m_colors[side]) && b.m_lineTypes[side] == border.m_lineTypes[side] &&
             b.m_widths[side] == border.m_widths[side];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// Compares every field of the format. A field added to CXlsxCellFormat must be compared here too,
// or formats differing only in it would share one index.
int CXlsxStyleSheet::FindCellFormat(const CXlsxCellFormat& f) const {
  for (size_t i = 0; i < m_cellFormats.size(); ++i) {
    const CXlsxCellFormat& c = *m_cellFormats[i];
    if (c.m_nFill == f.m_nFill && c.m_nBorder == f.m_nBorder && c.m_strVertical == f.m_strVertical &&
        c.m_strHorizontal == f.m_strHorizontal && c.m_bWrap == f.m_bWrap && c.m_nFont == f.m_nFont &&
        c.m_nNumFmt == f.m_nNumFmt)
      return static_cast<int>(i);
  }
  return -1;
}

std::wstring CXlsxStyleSheet::MakeFont(const std::wstring& name, const std::wstring& size) const {
  return m_pBuilder->WrapElement(L"font", m_pBuilder->MakeElement1(true, L"sz", L"val", size) +
                                              m_pBuilder->MakeElement1(true, L"name", L"val", XlsxAttr(name)));
}

// Expects a six-digit colour key, not one of the default pattern names: "FF0000" becomes the
// colour "FFFF0000". The pattern element is made with an end tag so that the colours can be
// inserted in front of it.
std::wstring CXlsxStyleSheet::MakeFill(const std::wstring& key) const {
  // ARGB: full opacity in front of the six colour digits.
  std::wstring pattern = m_pBuilder->MakeElement1(false, L"patternFill", L"patternType", L"solid");
  m_pBuilder->InsertBefore(pattern,
                           m_pBuilder->MakeElement1(true, L"fgColor", L"rgb", L"FF" + key) +
                               m_pBuilder->MakeElement1(true, L"bgColor", L"indexed", L"64"),
                           L"</");
  return m_pBuilder->WrapElement(L"fill", pattern);
}

std::wstring CXlsxStyleSheet::MakeBorder(const CXlsxBorder& border) const {
  std::wstring sides;
  for (int side = 0; side < 4; ++side)
    sides += MakeBorderSide(kSideNames[side], border.m_colors[side], border.m_lineTypes[side], border.m_widths[side]);
  return m_pBuilder->WrapElement(L"border", sides);
}

std::wstring CXlsxStyleSheet::MakeBorderSide(const std::wstring& side, const nsPDFData::CColor& color, int lineType,
                                             float width) const {
  // A transparent side is still written, as an empty element without a style, so a border keeps
  // its four children.
  if (static_cast<float>(color.m_dAlpha) == 0) return m_pBuilder->MakeEmptyElement(side);
  std::wstring element = m_pBuilder->MakeElement1(false, side, L"style", BorderStyleName(lineType, width));
  const std::wstring rgb = L"FF" + m_pBuilder->RgbToHex(static_cast<float>(color.m_dRed), static_cast<float>(color.m_dGreen),
                                                        static_cast<float>(color.m_dBlue));
  m_pBuilder->InsertBefore(element, m_pBuilder->MakeElement1(true, L"color", L"rgb", rgb), L"</");
  return element;
}

// References to font, fill and border are plain positions in the lists written by WriteXml. The
// apply flags tell the reader to use the format's own settings; they are left out for border 0,
// the general number format, and fills 0 and 1, which are the defaults rather than a cell colour.
std::wstring CXlsxStyleSheet::MakeCellFormat(const CXlsxCellFormat& f) const {
  std::wstring attributes;
  if (f.m_nNumFmt != 0) attributes += m_pBuilder->MakeAttribute(L"numFmtId", Num(f.m_nNumFmt));
  attributes += m_pBuilder->MakeAttribute(L"fontId", Num(f.m_nFont)) +
                            m_pBuilder->MakeAttribute(L"fillId", Num(f.m_nFill)) +
                            m_pBuilder->MakeAttribute(L"borderId", Num(f.m_nBorder)) +
                            m_pBuilder->MakeAttribute(L"xfId", L"0");
  if (f.m_nBorder != 0) attributes += m_pBuilder->MakeAttribute(L"applyBorder", L"1");
  if (f.m_nFill >= 2) attributes += m_pBuilder->MakeAttribute(L"applyFill", L"1");
  if (f.m_nNumFmt != 0) attributes += m_pBuilder->MakeAttribute(L"applyNumberFormat", L"1");
  attributes += m_pBuilder->MakeAttribute(L"applyAlignment", L"1");
  std::wstring alignment;
  // Empty alignment texts leave out their attribute, so the reader's default applies.
  if (f.m_bWrap) alignment += m_pBuilder->MakeAttribute(L"wrapText", L"1");
  if (!f.m_strHorizontal.empty()) alignment += m_pBuilder->MakeAttribute(L"horizontal", f.m_strHorizontal);
  if (!f.m_strVertical.empty()) alignment += m_pBuilder->MakeAttribute(L"vertical", f.m_strVertical);
  std::wstring xf = m_pBuilder->MakeTag(false, L"xf", attributes);
  m_pBuilder->InsertBefore(xf, m_pBuilder->MakeTag(true, L"alignment", alignment), L"</");
  return xf;
}

std::wstring CXlsxStyleSheet::BorderStyleName(int lineType, float width) {
  // The width is cut to whole points: 0.9 counts as narrow, 1.0 as wide. Only solid and the two
  // dash-dot types have a heavier variant here; dashed and dotted ignore the width.
  const bool wide = TruncateToInt(width) >= 1;
  switch (lineType) {
    case 0: return wide ? L"thick" : L"thin";
    case 1: return L"dashed";
    case 2: return L"dotted";
    case 3: return wide ? L"mediumDashDot" : L"dashDot";
    case 4: return wide ? L"mediumDashDotDot" : L"dashDotDot";
    default: return L"thin";
  }
}

std::wstring CXlsxStyleSheet::WriteXml() const {
  // The children go in front of the list's own end tag, the only one present while the element is
  // still empty.
  auto list = [&](const wchar_t* name, size_t count, const std::wstring& children) {
    std::wstring element = m_pBuilder->MakeElement1(false, name, L"count", Num(static_cast<long>(count)));
    m_pBuilder->InsertBefore(element, children, L"</");
    return element;
  };
  // Fixed text: the xfId 0 written for each cell format points at the first of these two records,
  // so that one must stay in place.
  const std::wstring cellStyleXfs =
      L"<cellStyleXfs count=\"2\">"
      L"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment vertical=\"center\"/></xf>"
      L"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"0\" applyFill=\"0\""
      L" applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"><alignment vertical=\"top\"/>"
      L"<protection locked=\"0\"/></xf>"
      L"</cellStyleXfs>";
  // The schema for the styles part prescribes this order of the lists, so they can't be rearranged
  // freely.
  return MakeXlsxNumFmts(m_numberFormats) + list(L"fonts", m_fonts.size(), m_strFontsXml) + list(L"fills", m_fillKeys.size(), m_strFillsXml) +
         list(L"borders", m_borders.size(), m_strBordersXml) + cellStyleXfs +
         list(L"cellXfs", m_cellFormats.size(), m_strCellFormatsXml);
}
