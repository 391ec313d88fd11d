// The body of one page of the Word document.
//
// A page is written in three layers: its vector shapes and pictures in the order they were
// painted, its text boxes, and then its top-level text objects, each text flow as the paragraphs
// of its blocks closed by the flow's section, each spacer line as a spacer section. The drawings
// of the first two layers are anchored in a run of the page's first paragraph together with the
// page's bookmark, so that every drawing stands inside a paragraph and links can jump to the page.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/PaintOrder.h"
#include "DocxLib/DocxGenerate/DocxText.h"
#include "DocxLib/DocxGenerate/SectionWriter.h"

// The rectangles of the paragraph groups and tables of every block of every top-level flow, in
// order. A picture that overlaps one of them lies behind the text.
std::vector<nsPDFData::CLayout> collectTextAreas(const nsPDFData::CTextPage& page);

// Whether the rectangle overlaps any of the areas by a positive extent in both directions
// (touching edges do not count).
bool overlapsTextArea(const nsPDFData::CLayout& rect, const std::vector<nsPDFData::CLayout>& areas);

// The page's body XML. Pictures and relationships are added to `linkList` and `pictureCount`;
// `isLastPage` ends the body with the page's last section as the document's own section
// properties. The page carries the bookmark "PageMark" + `bookmarkPage` with the id
// pageNumber - 1 (no bookmark for a bookmarkPage of 0 or less); the first form uses pageNumber.
//
// Every page ends with a section of its own: a page whose top-level objects write no text (none,
// or only flows without blocks) gets the empty-page section, so it still becomes a page.
std::wstring writePageContent(nsPDFData::CTextPage* page, CDocxLinkList& linkList, const std::wstring& packageFolder,
                              int& pictureCount, bool isLastPage, int pageNumber);
std::wstring writePageContent(nsPDFData::CTextPage* page, CDocxLinkList& linkList, const std::wstring& packageFolder,
                              int& pictureCount, bool isLastPage, int pageNumber, int bookmarkPage);

// One text flow: its blocks (as columns when there are several), then its section. Empty for a
// flow without blocks.
std::wstring writeFlow(const nsPDFData::CTextLine& flow, bool continuousSection, bool paragraphSection,
                       const CDocxPageSize& pageSize, CDocxLinkList& linkList);
