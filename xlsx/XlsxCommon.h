// Names and small text helpers shared by the two spreadsheet writers: the SpreadsheetML and package
// namespaces, content types and relationship types, A1-style column letters, the number test of a
// one-word cell text, attribute escaping, and the workbook-level parts (content types, application
// properties, workbook and its relationships) that both writers generate in the same way.
#pragma once

#include <string>
#include <vector>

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

// Column letters of A1 references for a column counted from 0: 0 "A", 25 "Z", 26 "AA", 701 "ZZ",
// 702 "AAA", 16383 "XFD".
std::wstring GetColumnLetters(unsigned int column);

// True for a non-empty text made only of the characters "0" to "9".
bool IsDigitsOnly(const std::wstring& text);

// The number test of a one-word cell text. An optional "-" or "+" sign, then digits, optionally a
// "." and digits; a leading "." stands for "0." ("-.5" is -0.5). A number with more than 15
// significant digits is not taken as one (a spreadsheet number would lose the others, so account
// and card numbers stay text). On success the text becomes its normal form: "+" dropped, "0"
// before a leading point. Otherwise the text is left unchanged.
bool IsNumberText(std::wstring& text);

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
