// Building iWork '09 XML as wide text.
//
// The iWork writers (Pages, Numbers, Keynote) build every element of their documents as a wide
// string (one UTF-32 character per code point) and join the pieces by concatenation; the finished
// text is converted to UTF-8 only when it is written to disk. CIWorkXmlHelper makes those pieces:
// empty elements, pairs of tags, attributes, and nesting from the inside out: a caller first makes
// the complete text of an element's children, then the empty parent with its attributes, and
// inserts the children in front of the parent's first "</". A parent must therefore receive its
// content while it is still empty.
//
// The helper copies names, attribute values and contents as they are: callers escape page text and
// every value that comes from a PDF with IWorkText and IWorkAttr (below) before handing it in.
#pragma once

#include <cstddef>
#include <string>

class CIWorkXmlHelper {
 public:
  CIWorkXmlHelper() = default;
  ~CIWorkXmlHelper() = default;

  // "<name/>"
  std::wstring EmptyElement(const std::wstring& name) const;
  // The text elements every iWork document shares: a styled span, a styled paragraph, and
  // "<sf:br/>" (the end of a paragraph or a line break inside one).
  std::wstring Span(const std::wstring& style, const std::wstring& content) const;
  std::wstring Paragraph(const std::wstring& style, const std::wstring& content) const;
  std::wstring LineBreak() const;
  // A run's span together with the blanks or tab that go with it: `spacing` stands in front of the
  // run's (escaped) text when `spacingFirst`, behind it otherwise. Blanks stay inside the run's
  // span: readers that skip ignorable white space drop a span that holds only blanks, and the words
  // on either side would read as one. Spacing that holds an element (a tab) takes a span of
  // `spacingStyle` of its own when that style is named.
  std::wstring RunSpans(const std::wstring& runStyle, const std::wstring& text, const std::wstring& spacingStyle,
                        const std::wstring& spacing, bool spacingFirst) const;
  // "<name></name>"
  std::wstring ElementPair(const std::wstring& name) const;
  // ` name="value"` (with the leading blank)
  std::wstring Attribute(const std::wstring& name, const std::wstring& value) const;
  // "<name" + attributes + "/>" when closed, otherwise "<name" + attributes + "></name>".
  std::wstring Element(bool closed, const std::wstring& name, const std::wstring& attributes) const;
  std::wstring Element(bool closed, const std::wstring& name, const std::wstring& attr1, const std::wstring& value1) const;
  std::wstring Element(bool closed, const std::wstring& name, const std::wstring& attr1, const std::wstring& value1,
                       const std::wstring& attr2, const std::wstring& value2) const;
  std::wstring Element(bool closed, const std::wstring& name, const std::wstring& attr1, const std::wstring& value1,
                       const std::wstring& attr2, const std::wstring& value2, const std::wstring& attr3,
                       const std::wstring& value3) const;
  // The attributes names[i]="values[i]" for i < count, in array order; count <= 0 gives none.
  std::wstring Element(bool closed, int count, const std::wstring& name, const std::wstring* names,
                       const std::wstring* values) const;
  // "<name>" + content + "</name>"
  std::wstring ElementWithContent(const std::wstring& name, const std::wstring& content) const;

  // Whether `part` occurs in `text`; `position` receives its first occurrence (0 for an empty part).
  bool FindText(const std::wstring& text, const std::wstring& part, size_t& position) const;
  // Inserts `content` in front of the first occurrence of `marker`; no change when it is absent.
  void InsertBefore(std::wstring& text, const std::wstring& content, const std::wstring& marker) const;
  // An element made without content cut where InsertBefore(element, content, L"</") puts the
  // content: `start` + content + `end` is that element with it, for content too large to copy.
  void SplitElement(const std::wstring& element, std::wstring& start, std::wstring& end) const;

  // Numbers as text: see IWorkFloatText and IWorkIntText.
  std::wstring FloatToText(float value) const;
  std::wstring IntToText(int value) const;

  // 32 upper-case hexadecimal digits. The generator is seeded once per process, so identifiers made
  // in quick succession differ (tables written within one second get distinct ids).
  std::wstring RandomHexId() const;
};

// Identifiers of 32 upper-case hexadecimal digits from one generator per document, seeded with a
// fixed value: the same input gives the same document, and the identifiers of one document differ.
class CIWorkIdGenerator {
 public:
  explicit CIWorkIdGenerator(unsigned long long seed = 0x4B65796E6F7465ULL) : m_state(seed) {}
  void Reset(unsigned long long seed = 0x4B65796E6F7465ULL) { m_state = seed; }
  std::wstring NextHexId();

 private:
  unsigned long long m_state;
};

// The float written as a default-formatted stream in the classic locale: at most six significant
// digits, no trailing zeros or trailing point, exponent form below 1e-4 and from 1e6 ("612", "12.5",
// "595.276", "1.23457e+06", "5e-05"). A value that is not finite gives "0": numeric attributes never
// hold "nan" or "inf".
std::wstring IWorkFloatText(float value);
// Decimal digits with a leading "-" for negative values.
std::wstring IWorkIntText(long long value);

// Page text for element content: "&", "<", ">" escaped,
// characters XML does not allow dropped.
std::wstring IWorkText(const std::wstring& text);
// A value from the PDF (font name, link address) for an attribute: "&", "<", ">", quotes escaped,
// characters XML does not allow dropped.
std::wstring IWorkAttr(const std::wstring& text);

// Splits an element made with empty content (such as ElementWithContent(name, L"")) where its
// content would be inserted, in front of the first "</": `open` receives what comes before the
// content, `close` what follows it. A writer can then put a long content between the two without
// joining them into one string. Without "</" the whole text is `open`.
void IWorkSplitAtContent(const std::wstring& emptyElement, std::wstring& open, std::wstring& close);

// A marker that stands in for a long content while the elements around it are made, to be split
// off with IWorkSplitAtMarker: a character that XML does not allow, so that no escaped text and no
// generated markup holds it.
inline constexpr const wchar_t* kIWorkContentMarker = L"\x01";
// Splits `text` at its first `marker`: what comes before into `open`, what follows into `close`.
// False, with the whole text in `open`, when the marker is absent.
bool IWorkSplitAtMarker(const std::wstring& text, const std::wstring& marker, std::wstring& open, std::wstring& close);

// The namespace URIs of the iWork '09 vocabularies.
inline constexpr const wchar_t* kIWorkNsSf = L"http://developer.apple.com/namespaces/sf";
inline constexpr const wchar_t* kIWorkNsSfa = L"http://developer.apple.com/namespaces/sfa";
inline constexpr const wchar_t* kIWorkNsSl = L"http://developer.apple.com/namespaces/sl";
inline constexpr const wchar_t* kIWorkNsLs = L"http://developer.apple.com/namespaces/ls";
inline constexpr const wchar_t* kIWorkNsXsi = L"http://www.w3.org/2001/XMLSchema-instance";
