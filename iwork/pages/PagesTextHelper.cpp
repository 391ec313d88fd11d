/*
 * Builds nested iWork XML by making an empty element and then inserting the content before "</",
 * which at that moment belongs to the element's own end tag. The pieces nest from the inside out:
 * runs become spans, spans go into paragraphs or links, paragraphs into a text storage, and the
 * storage of a text box into a frame that a drawable shape carries. The methods are const and hand
 * back new strings, so no call depends on an earlier one.
 */
#include "iwork/pages/PagesTextHelper.h"

#include "Common/TextHelper.h"

// A space count of -1 marks a run followed by a tab instead of blanks; for other counts the jump
// position is ignored.
float WordTabPosition(const nsPDFData::CTextWord& word) { return word.m_nSpaceCount == -1 ? word.m_fJumpPos : 0.0f; }

std::wstring CPaegsTextHelper::Span(const std::wstring& style, const std::wstring& content) const {
  std::wstring span = m_xmlHelper.Element(false, L"sf:span", L"sf:style", style);
  m_xmlHelper.InsertBefore(span, content, L"</");
  return span;
}

std::wstring CPaegsTextHelper::Paragraph(const std::wstring& style, const std::wstring& content) const {
  std::wstring paragraph = m_xmlHelper.Element(false, L"sf:p", L"sf:style", style);
  m_xmlHelper.InsertBefore(paragraph, content, L"</");
  return paragraph;
}

std::wstring CPaegsTextHelper::LineBreak() const { return m_xmlHelper.EmptyElement(L"sf:br"); }

std::wstring CPaegsTextHelper::Spaces(int count) const {
  return count > 0 ? std::wstring(static_cast<size_t>(count), L' ') : std::wstring();
}

std::wstring CPaegsTextHelper::Tab(float position) const { return position > 0 ? L"<sf:tab />" : L""; }

std::wstring CPaegsTextHelper::WordSpans(const nsPDFData::CTextWord& word, const std::wstring& wordStyle,
                                         const std::wstring& spaceStyle) const {
  // Blanks and tab exclude each other: a count of 3 gives three blanks and position 0, hence no
  // tab, while -1 gives no blanks and a tab if the jump position is above 0.
  const std::wstring trailing = Spaces(word.m_nSpaceCount) + Tab(WordTabPosition(word));
  // The trailing string goes in unescaped because it may hold the sf:tab tag, which escaping would
  // turn into visible text.
  return m_xmlHelper.RunSpans(wordStyle, IWorkText(word.m_strText), spaceStyle, trailing, false);
}

std::wstring CPaegsTextHelper::Link(int kind, const std::wstring& address, const std::wstring& content) const {
  std::wstring href = IWorkAttr(address);
  // The comparison covers at most the first 7 characters and accepts shorter strings, so an
  // address already starting with "mailto:" keeps its single prefix.
  if (kind == 2 && href.compare(0, 7, L"mailto:") != 0) href = L"mailto:" + href;
  std::wstring link = m_xmlHelper.Element(false, L"sf:link", L"href", href);
  m_xmlHelper.InsertBefore(link, content, L"</");
  return link;
}

std::wstring CPaegsTextHelper::TextStorage(const std::wstring& content, bool isTextBox) const {
  std::wstring storage = m_xmlHelper.Element(false, L"sf:text-storage", L"sf:kind", isTextBox ? L"textbox" : L"body");
  // This IDREF must equal the sfa:ID that CPagesWriter::WriteIndexXml gives the sl:stylesheet
  // element; change both together.
  m_xmlHelper.InsertBefore(storage,
                           m_xmlHelper.Element(true, L"sf:stylesheet-ref", L"sfa:IDREF", L"SFSStylesheet-2") +
                               m_xmlHelper.ElementWithContent(L"sf:text-body", content),
                           L"</");
  return storage;
}

std::wstring CPaegsTextHelper::TextFrame(const std::wstring& content, const std::wstring& layoutStyle) const {
  std::wstring frame = m_xmlHelper.Element(false, L"sf:text", L"sf:layoutstyle", layoutStyle);
  m_xmlHelper.InsertBefore(frame, content, L"</");
  return frame;
}

// The marker and the section come out as siblings, with the content inside the section's layout.
// CPagesWriter::WritePage passes empty content and splits the result there, so the page text is
// not copied through this method.
std::wstring CPaegsTextHelper::PageStart(const std::wstring& pageContent, int pageIndex) const {
  std::wstring layout = m_xmlHelper.Element(false, L"sf:layout", L"sf:style", L"layout-style-20");
  m_xmlHelper.InsertBefore(layout, pageContent, L"</");
  std::wstring section = m_xmlHelper.Element(false, L"sf:section", L"sf:name", L"Blank", L"sf:style", L"section-style-0");
  m_xmlHelper.InsertBefore(section, layout, L"</");
  return m_xmlHelper.Element(true, L"sf:page-start", L"sf:page-index", m_xmlHelper.IntToText(pageIndex)) + section;
}

std::wstring CPaegsTextHelper::PageGroup(int pageNumber, const std::wstring& drawables) const {
  std::wstring group = m_xmlHelper.Element(false, L"sl:page-group", L"sl:page", m_xmlHelper.IntToText(pageNumber));
  m_xmlHelper.InsertBefore(group, drawables, L"</");
  return group;
}

std::wstring CPaegsTextHelper::DrawableShape(const std::wstring& text, bool isShape, const std::wstring& pathText,
                                             const std::wstring& style, float x, float y, float width, float height,
                                             float naturalWidth, float naturalHeight, float angle, int order) const {
  const CIWorkXmlHelper& x_ = m_xmlHelper;
  std::wstring geometryAttributes;
  // An angle of 0 or below means no rotation and leaves the attribute out; WriteShapes passes -1.
  if (angle > 0 && !isShape) geometryAttributes = x_.Attribute(L"sf:angle", x_.FloatToText(angle));
  std::wstring geometry = x_.Element(false, L"sf:geometry", geometryAttributes);
  // The natural size is cut to whole numbers, so a width of 100.7 gives 100 there, while sf:size
  // is written from the float itself.
  x_.InsertBefore(geometry,
                  x_.Element(true, L"sf:naturalSize", L"sfa:w", x_.IntToText(TruncateToInt(width)), L"sfa:h",
                             x_.IntToText(TruncateToInt(height))) +
                      x_.Element(true, L"sf:size", L"sfa:w", x_.FloatToText(width), L"sfa:h", x_.FloatToText(height)) +
                      x_.Element(true, L"sf:position", L"sfa:x", x_.FloatToText(x), L"sfa:y", x_.FloatToText(y)),
                  L"</");
  // Text boxes share one fixed graphic style; the style argument counts only for vector shapes.
  const std::wstring styleRef =
      x_.ElementWithContent(L"sf:style", x_.Element(true, L"sf:graphic-style-ref", L"sfa:IDREF",
                                                    isShape ? style : std::wstring(L"textbox-style-1")));
  std::wstring path = pathText;
  if (!isShape) {
    const std::wstring w = x_.FloatToText(naturalWidth), h = x_.FloatToText(naturalHeight);
    // The outline of a text box is its own rectangle: for 200 by 50 it runs from (0,50) to
    // (200,50), (200,0) and (0,0), closes, and moves back to (0,50).
    path = L"M 0 " + h + L" L " + w + L" " + h + L" L " + w + L" 0" + L" L 0 0 Z M 0 " + h;
  }
  const std::wstring bezier = x_.ElementWithContent(
      L"sf:path", x_.ElementWithContent(L"sf:bezier-path", x_.Element(true, L"sf:bezier", L"sfa:path", path)));
  std::wstring shape =
      x_.Element(false, L"sf:drawable-shape", L"sfa:sfclass", L"shape", L"sl:order", x_.IntToText(order));
  x_.InsertBefore(shape, geometry + styleRef + bezier + text, L"</");
  return shape;
}
