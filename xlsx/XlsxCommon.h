// Names and small text helpers shared by the two spreadsheet writers: the SpreadsheetML and package
// namespaces, content types and relationship types, A1-style column letters, the number formats of
// number cells, attribute escaping, and the workbook-level parts (content types, application
// properties, workbook and its relationships) that both writers generate in the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"

// ---- namespaces, content types, relationship types (ECMA-376) ----------------------------------
inline constexpr const wchar_t* kXlsxMainNs = L"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const wchar_t* kXlsxRelNs = L"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const wchar_t* kXlsxPackageRelNs = L"http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const wchar_t* kXlsxContentTypesNs = L"http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const wchar_t* kXlsxExtendedPropsNs =
    L"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr const wchar_t* kXlsxVTypesNs = L"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// Relationship types are this base followed by "worksheet", "styles", "hyperlink", ...
inline constexpr const wchar_t* kXlsxRelTypeBase = L"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The XML declaration every generated part starts with (no line break after it).
inline constexpr const wchar_t* kXlsxDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The application named in the extended properties of every workbook.
inline constexpr const wchar_t* kXlsxApplicationName = L"BriskPDF";

// Largest number of blanks that a gap between two words turns into: a tiny or broken blank width
// must not make a word of millions of blanks.
inline constexpr int kXlsxMaxGapBlanks = 255;

// The narrowest gap between two words of a line, in font sizes, that is a word space on the page
// and so at least one blank in the cell; runs closer than that are pieces of one word (the reader
// splits a word where its style or spacing changes). Justified text narrows real spaces to about
// 0.14 of the font size.
inline constexpr float kXlsxWordGapEm = 0.1f;

// The widest gap between two words of a line, in font sizes, that keeps them in one cell; a wider
// gap starts a new cell (a title and a page number on one line of turned text).
inline constexpr double kXlsxCellGapEm = 0.8;

// Whether two words of a line stand one above the other (turned text): they share most of their
// horizontal extent and none of their vertical one.
bool XlsxStackedWords(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b);
// The gap from word `a` to the next word `b` of its line along the way the line reads: across the
// page, or up and down it for `vertical` (turned) text, whichever way the line runs.
float XlsxGapAlongLine(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b, bool vertical);
// The words of a line (its word children, in order).
std::vector<const nsPDFData::CTextWord*> XlsxLineWords(const nsPDFData::CTextLine& line);
// Where a line's words are cut into cells: the positions (from 0, never 0 itself) of the words
// whose gap to the previous word is wider than kXlsxCellGapEm times their font size, measured up
// and down the page for `vertical` text.
std::vector<size_t> XlsxCellBreaks(const std::vector<const nsPDFData::CTextWord*>& words, bool vertical);

// Column letters of A1 references for a column counted from 0: 0 "A", 25 "Z", 26 "AA", 701 "ZZ",
// 702 "AAA", 16383 "XFD".
std::wstring GetColumnLetters(unsigned int column);

// The number format id of a format code: the built-in ids 1 "0", 2 "0.00", 3 "#,##0" and
// 4 "#,##0.00", else 164 onward for the codes of `custom`, the code appended when it is new. An
// empty code is 0, the general format.
int XlsxNumberFormatId(const std::wstring& code, std::vector<std::wstring>& custom);
// The "numFmts" element listing the custom codes with their ids; empty when there are none.
std::wstring MakeXlsxNumFmts(const std::vector<std::wstring>& custom);

// Escapes a text for an attribute value ("&", "<", ">", quotes; characters XML does not allow are
// dropped).
std::wstring XlsxAttr(const std::wstring& text);

// ---- workbook-level parts ----------------------------------------------------------------------

// Form of a generated part: no white space between elements, or every element on a line of its own
// indented by one tab per nesting level below the root.
enum class EXlsxLayout { Compact, Indented };

// "[Content_Types].xml" for a workbook of `sheetCount` worksheets.
std::wstring MakeXlsxContentTypes(int sheetCount, EXlsxLayout layout);
// "docProps/app.xml" naming the worksheets.
std::wstring MakeXlsxAppProperties(const std::vector<std::wstring>& sheetNames, EXlsxLayout layout);
// "xl/_rels/workbook.xml.rels": worksheets "rId" k from the last to the first, then shared strings,
// styles and theme as "rId" N + 3, N + 2, N + 1.
std::wstring MakeXlsxWorkbookRels(int sheetCount, EXlsxLayout layout);
// "xl/workbook.xml" with the named worksheets, sheet k having id k and relationship "rId" k.
std::wstring MakeXlsxWorkbook(const std::vector<std::wstring>& sheetNames, EXlsxLayout layout);
