// Names and small text helpers shared by the two spreadsheet writers: the SpreadsheetML and package
// namespaces, content types and relationship types, A1-style column letters, the number formats of
// number cells, attribute escaping, and the workbook-level parts (content types, application
// properties, workbook and its relationships) that both writers generate in the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/NumberText.h"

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

// The narrowest gap, in font sizes, that starts a new cell in a line holding right-to-left text
// where the line's word spaces are clearly narrower (see XlsxLineCells).
inline constexpr double kXlsxNarrowCellGapEm = 0.5;

// Whether two words of a line stand one above the other (turned text): they share most of their
// horizontal extent and none of their vertical one.
bool XlsxStackedWords(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b);
// The gap from word `a` to the next word `b` of its line along the way the line reads: across the
// page, or up and down it for `vertical` (turned) text, whichever way the line runs.
float XlsxGapAlongLine(const nsPDFData::CTextWord& a, const nsPDFData::CTextWord& b, bool vertical);
// The words of a line (its word children, in order).
std::vector<const nsPDFData::CTextWord*> XlsxLineWords(const nsPDFData::CTextLine& line);
// A run of a figure that is smaller than the one beside it by more than this ratio of font sizes,
// or whose baseline stands off the other's by more than kXlsxMarkShiftEm of the smaller font size,
// is a mark set apart from the figure (a footnote call, an exponent), not a digit of it.
inline constexpr float kXlsxMarkSizeRatio = 0.85f;
inline constexpr float kXlsxMarkShiftEm = 0.15f;

// The number a cell's words show: their text where each word touches the one before it on the page
// (a figure drawn in pieces: a right-to-left producer lays "-4.3" out as "4.3" and a sign on its
// right, and draws brackets apart), read as a number. A piece set apart as a mark (see above) makes
// the cell text; a gap wide enough to be a blank in the cell's text is a blank of the figure
// (digit groups set apart by blanks are a number only as thousands groups). In right-to-left text
// (a word of a bidi level above 0) a figure that starts with the decimal mark is text: there the
// full stop after a figure ("2027.", a list's "1.") stands where a leading decimal mark would.
bool XlsxWordsNumber(const std::vector<const nsPDFData::CTextWord*>& words, const CNumberNotation& notation,
                     CCellNumber& number);
// A short mark set smaller than the figure it touches and raised (1) or lowered (-1) off the figure's
// line, as a footnote call or an exponent after a figure; 0 for any other word. The cell's text keeps
// it in a run of its own, shown raised or lowered (XlsxMarkRunProperty), so that the cell reads as the
// page does and not as a figure with one more digit.
int XlsxMarkAfterFigure(const nsPDFData::CTextWord& previous, const nsPDFData::CTextWord& word);
// The run property that raises (mark 1) or lowers (-1) a run; empty for 0.
std::wstring XlsxMarkRunProperty(int mark);
// Where a line's words are cut into cells: the positions (from 0, never 0 itself) of the words
// whose gap to the previous word is wider than kXlsxCellGapEm times their font size, measured up
// and down the page for `vertical` text.
std::vector<size_t> XlsxCellBreaks(const std::vector<const nsPDFData::CTextWord*>& words, bool vertical);
// The cells a line's words (in reading order) are cut into: for each cell, in the order its first
// word is read, the positions of its words in reading order. A line of turned text, or one without
// right-to-left text, is cut at XlsxCellBreaks. A line holding right-to-left text (a word of a bidi
// level above 0) reads across the page by jumps where its direction turns: it is cut where its
// words stand apart on the page, at a gap wider than kXlsxCellGapEm of the font size, or at least
// kXlsxNarrowCellGapEm and half as wide again as the line's narrowest word space (a label and
// figures set in columns close together); each cell holds the words of one stretch of the page.
std::vector<std::vector<size_t>> XlsxLineCells(const std::vector<const nsPDFData::CTextWord*>& words, bool vertical);
// The gap in front of each word (from the second on) of an upright line holding right-to-left
// text, read after the word before it. Where the line's direction turns the two do not stand side
// by side on the page ("phrase" read before the rightmost word of a Hebrew phrase that follows it):
// the gap is the narrower of the one after the word read before, on the side reading goes on to,
// and the one in front of the word, on the side it is read from (its right for a word read
// leftwards, ReadsLeftward), each to the nearest word on the page; where reading passes between
// words of different bidi levels, the one of the word of the lower level (which faces the run of the
// higher level as a whole: a date drawn in pieces inside Arabic text). Negative where they overlap.
std::vector<float> XlsxBidiGaps(const std::vector<const nsPDFData::CTextWord*>& words);
// The box around the words at the given positions.
nsPDFData::CLayout XlsxWordsBox(const std::vector<const nsPDFData::CTextWord*>& words, const std::vector<size_t>& which);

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
