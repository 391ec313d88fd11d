// The XML elements of Pages text and shape drawables: styled spans and paragraphs, paragraph ends,
// links, the text storage of the body and of text boxes, the section that starts each page, the
// page group of a page's drawables, the text frame of a text box and the drawable shape that
// carries a text box or a vector path. It decides nothing about layout: the writer calls it with
// finished content and geometry. Page text and link addresses are escaped here; style names and
// content are inserted as they are.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "Common/MeasureFuncs.h"
#include "iwork/IWorkXmlHelper.h"

class CPaegsTextHelper {
 public:
  explicit CPaegsTextHelper(GetWidthFunc measure = nullptr) : m_pcal(measure) {}

  std::wstring Span(const std::wstring& style, const std::wstring& content) const;
  std::wstring Paragraph(const std::wstring& style, const std::wstring& content) const;
  // "<sf:br/>": the end of a paragraph.
  std::wstring LineBreak() const;
  // n blanks (none for n <= 0).
  std::wstring Spaces(int count) const;
  // "<sf:tab />" for a position above 0, else nothing.
  std::wstring Tab(float position) const;
  // The spans of one run: its escaped text in the word style, then its blanks and tab in the space
  // style (one span holding both when the space style is empty or nothing follows the run).
  std::wstring WordSpans(const nsPDFData::CTextWord& word, const std::wstring& wordStyle,
                         const std::wstring& spaceStyle) const;
  // sf:link around the content; kind 2 (mail) links to "mailto:" + address, others to the address.
  std::wstring Link(int kind, const std::wstring& address, const std::wstring& content) const;
  // sf:text-storage of kind "textbox" or "body" referring to the document's style sheet.
  std::wstring TextStorage(const std::wstring& content, bool isTextBox) const;
  // sf:text with the layout style, around the content.
  std::wstring TextFrame(const std::wstring& content, const std::wstring& layoutStyle) const;
  // The page's start marker and its section of the prototype "Blank" holding the page text.
  std::wstring PageStart(const std::wstring& pageContent, int pageIndex) const;
  // sl:page-group of page `pageNumber` (from 1) around the drawables.
  std::wstring PageGroup(int pageNumber, const std::wstring& drawables) const;
  // One sf:drawable-shape: a text box (isShape false; `text` is its sf:text) or a vector shape
  // (isShape true; `pathText` is its Bezier path relative to its position, `style` its style).
  std::wstring DrawableShape(const std::wstring& text, bool isShape, const std::wstring& pathText,
                             const std::wstring& style, float x, float y, float width, float height,
                             float naturalWidth, float naturalHeight, float angle, int order) const;

  GetWidthFunc m_pcal = nullptr;  // kept for the writer; the Pages text needs no measuring
  CIWorkXmlHelper m_xmlHelper;
};

// The position at which a tab after the run takes the next run (0 when no tab follows it).
float WordTabPosition(const nsPDFData::CTextWord& word);
