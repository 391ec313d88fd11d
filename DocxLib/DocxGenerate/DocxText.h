// Small helpers shared by the WordprocessingML writers: the document's relationship list, and the
// text forms of numbers, lengths, line breaks and attribute values that every writer uses.
//
// All generated XML is wide text (UTF-32). Each element the writers put on a line of its own
// starts with a line feed and a number of tabs that shows its depth; the package writer converts
// the whole body to UTF-8 when it writes the document part.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The relationships that the document part refers to, in the order they were made. Entry i gets
// the relationship id "rId" + (i + kFirstLinkRelId); the runs append hyperlinks, the picture
// writer appends pictures, so both draw on one sequence of ids.
using CDocxLinkList = std::vector<std::pair<unsigned long, std::wstring>>;

// Kinds of CDocxLinkList entries.
inline constexpr unsigned long kDocxLinkPicture = 0;
inline constexpr unsigned long kDocxLinkWeb = 1;
inline constexpr unsigned long kDocxLinkMail = 2;

// rId1 .. rId6 are the fixed parts (styles, settings, web settings, footnotes, endnotes, theme).
inline constexpr int kFirstLinkRelId = 7;

// The relationship id the next entry of the list will get ("rId7" for an empty list).
std::wstring NextLinkRelId(const CDocxLinkList& linkList);

// A line feed followed by `tabs` tab characters.
std::wstring DocxNewLine(int tabs);

// A whole number in decimal, "-" before a negative value.
std::wstring DocxNumber(long value);

// A length in points as decimal twips (PointToTwips).
std::wstring DocxTwips(float points);

// As DocxTwips, but a negative length gives "0" (for attributes that only take lengths >= 0).
std::wstring DocxTwipsNonNegative(float points);

// The value escaped for a double-quoted attribute (EscapeXmlAttr).
std::wstring DocxAttr(const std::wstring& value);

// The paragraph of a table cell or text box that has no text of its own.
inline constexpr wchar_t kDocxEmptyCellParagraph[] = L"<w:p><w:pPr/></w:p>";

// Whether the text ends with a paragraph ("</w:p>"). Table cells and text boxes must end with one.
bool DocxEndsWithParagraph(const std::wstring& xml);
