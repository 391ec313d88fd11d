// Paragraphs, lines and sections of the Word document.
//
// A paragraph group of the page model becomes one w:p: spacing before and line spacing by its
// rule, indents, the tab stops its lines jump to, the East Asian spacing switch, an optional
// column break, and the runs of its lines. Every top-level object of a page ends with a section
// (w:sectPr) that carries the PDF page's size and zero margins; the first section of a page starts
// a new page, the later ones continue it, and a flow of several blocks gets one column per block.
//
// All lengths of the page model are points and are written as twips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// Page width and height in points.
struct CDocxPageSize {
  float m_fWidth = 0;
  float m_fHeight = 0;
};

// One paragraph group as a w:p. A group whose only child is a table is written as that table
// (no paragraph, no column break). Tables standing among the lines of a group follow its
// paragraph. `columnBreak` starts the paragraph's text in the next column; `inTextBox` is handed to
// the table writer.
std::wstring writeParagraph(const nsPDFData::CTextLine& group, bool columnBreak, bool inTextBox, CDocxLinkList& linkList);

// The paragraph of a group in a rotated text box: as writeParagraph without column break, every
// child taken as a line; tables among the children follow the paragraph.
std::wstring writeRotatedParagraph(const nsPDFData::CTextLine& group, CDocxLinkList& linkList);

// The runs of one line: each word's run, then its blanks, or a tab run when the word is followed
// by a jump (its jump position, in twips, is appended to `tabStops`). Sets `eastAsian` when a
// word holds a character at U+2E80 or above.
std::wstring writeLineRuns(const nsPDFData::CTextLine& line, std::vector<int64_t>& tabStops, bool& eastAsian,
                           CDocxLinkList& linkList);

// An empty paragraph of exactly `height` points with the given left indent.
std::wstring writeSpacerParagraph(bool columnBreak, float height, float leftIndent);

// The section that ends a flow: one column, or one column per block (from the blocks' x and
// width) for a flow of two or more blocks, laid out from the right (w:bidi) when its columns read
// right to left. With `paragraphSection` the w:sectPr stands in an
// empty paragraph; without, it stands alone as the body's own section properties.
std::wstring writeFlowSection(const CDocxPageSize& pageSize, const nsPDFData::CTextLine& flow, bool continuousSection,
                              bool paragraphSection);

// A spacer paragraph of `height` points that ends a section whose left margin is `leftIndent`;
// without `paragraphSection` the section follows the spacer as the body's own.
std::wstring writeSpacerSection(bool continuousSection, const CDocxPageSize& pageSize, float height, float leftIndent,
                                bool paragraphSection = true);

// The placeholder paragraph of a page without text objects, holding the page's bookmark, then
// a section that starts a new page. The bookmark is named "PageMark" + `bookmarkPage` and has the
// id pageNumber - 1; a bookmarkPage of 0 or less leaves it out.
std::wstring writeEmptyPageSection(const CDocxPageSize& pageSize, bool paragraphSection, int pageNumber);
std::wstring writeEmptyPageSection(const CDocxPageSize& pageSize, bool paragraphSection, int pageNumber,
                                   int bookmarkPage);

// The bookmark of a page: an empty bookmark named "PageMark" + bookmarkPage with the given id,
// each element on a line of its own.
std::wstring writePageBookmark(int id, int bookmarkPage);

// The section properties alone (no paragraph); used by the writers above and by the package
// writer when it has to close the body itself. `leftMargin` in points.
std::wstring writeSectionProperties(const CDocxPageSize& pageSize, bool continuousSection, float leftMargin,
                                    const nsPDFData::CTextLine* columnsFlow);

// `sectionProperties` inside an empty paragraph whose line is one twip high exactly.
std::wstring wrapSectionParagraph(const std::wstring& sectionProperties);

// An empty paragraph whose line is one twip high exactly: what must follow a table that ends a
// section takes (almost) no room on the page. writeThinParagraphSpacing is its w:spacing.
std::wstring writeThinParagraph();
std::wstring writeThinParagraphSpacing();
