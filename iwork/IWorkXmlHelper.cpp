/*
 * Builds XML fragments by joining strings, writes numbers independently of the locale, makes
 * hexadecimal identifiers and cuts elements in two around their content. The Element overloads
 * that take names and values end in the one that takes finished attribute text. Nesting relies on
 * the first "</" of a string being the element's own closing tag, which holds only until a child
 * with a closing tag has been inserted. Only IWorkText and IWorkAttr escape, so foreign text has
 * to pass through them before it reaches an element.
 */
#include "iwork/IWorkXmlHelper.h"

#include <chrono>
#include <cmath>
#include <locale>
#include <mutex>
#include <random>
#include <sstream>

#include "Common/TextHelper.h"

std::wstring CIWorkXmlHelper::EmptyElement(const std::wstring& name) const { return L"<" + name + L"/>"; }

std::wstring CIWorkXmlHelper::ElementPair(const std::wstring& name) const {
  return L"<" + name + L"></" + name + L">";
}

std::wstring CIWorkXmlHelper::Attribute(const std::wstring& name, const std::wstring& value) const {
  return L" " + name + L"=\"" + value + L"\"";
}

std::wstring CIWorkXmlHelper::Element(bool closed, const std::wstring& name, const std::wstring& attributes) const {
  // The closed form has no "</", so a later InsertBefore with that marker would drop the content
  // without notice; an element that is to receive children needs closed = false.
  if (closed) return L"<" + name + attributes + L"/>";
  return L"<" + name + attributes + L"></" + name + L">";
}

std::wstring CIWorkXmlHelper::Element(bool closed, const std::wstring& name, const std::wstring& attr1,
                                      const std::wstring& value1) const {
  return Element(closed, name, Attribute(attr1, value1));
}

std::wstring CIWorkXmlHelper::Element(bool closed, const std::wstring& name, const std::wstring& attr1,
                                      const std::wstring& value1, const std::wstring& attr2,
                                      const std::wstring& value2) const {
  return Element(closed, name, Attribute(attr1, value1) + Attribute(attr2, value2));
}

std::wstring CIWorkXmlHelper::Element(bool closed, const std::wstring& name, const std::wstring& attr1,
                                      const std::wstring& value1, const std::wstring& attr2,
                                      const std::wstring& value2, const std::wstring& attr3,
                                      const std::wstring& value3) const {
  return Element(closed, name, Attribute(attr1, value1) + Attribute(attr2, value2) + Attribute(attr3, value3));
}

std::wstring CIWorkXmlHelper::Element(bool closed, int count, const std::wstring& name, const std::wstring* names,
                                      const std::wstring* values) const {
  std::wstring attributes;
  // Both arrays must hold at least `count` entries; nothing here checks their length.
  for (int i = 0; i < count; ++i) attributes += Attribute(names[i], values[i]);
  return Element(closed, name, attributes);
}

std::wstring CIWorkXmlHelper::ElementWithContent(const std::wstring& name, const std::wstring& content) const {
  std::wstring text = ElementPair(name);
  InsertBefore(text, content, L"</");
  return text;
}

bool CIWorkXmlHelper::FindText(const std::wstring& text, const std::wstring& part, size_t& position) const {
  const size_t found = text.find(part);
  if (found == std::wstring::npos) return false;
  // Written only on success: after a miss the caller's variable keeps its old value.
  position = found;
  return true;
}

void CIWorkXmlHelper::InsertBefore(std::wstring& text, const std::wstring& content, const std::wstring& marker) const {
  size_t position = 0;
  // A second insertion into the same element lands behind the first content only if that content
  // holds no "</"; otherwise it ends up inside the first child that has a closing tag.
  if (FindText(text, marker, position)) text.insert(position, content);
}

void CIWorkXmlHelper::SplitElement(const std::wstring& element, std::wstring& start, std::wstring& end) const {
  IWorkSplitAtContent(element, start, end);
}

std::wstring CIWorkXmlHelper::FloatToText(float value) const { return IWorkFloatText(value); }

std::wstring CIWorkXmlHelper::IntToText(int value) const { return IWorkIntText(value); }

std::wstring CIWorkXmlHelper::RandomHexId() const {
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    // The two clocks are mixed in because random_device may be deterministic on some platforms.
    // seed_seq uses the low 32 bits of each value.
    std::random_device device;
    std::seed_seq seed{static_cast<unsigned long long>(device()),
                       static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()),
                       static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  // Each draw changes the shared generator, so calls from several threads must take turns; the
  // lock is held for both halves of the id.
  std::lock_guard<std::mutex> lock(mutex);
  std::wstring id;
  for (int half = 0; half < 2; ++half) {
    unsigned long long bits = generator();
    // The lowest four bits come out first: a value of 0x1A gives "A1" followed by fourteen zeros.
    for (int i = 0; i < 16; ++i, bits >>= 4) id += kDigits[bits & 0xF];
  }
  return id;
}

std::wstring CIWorkIdGenerator::NextHexId() {
  // splitmix64: every state gives a different output, so ids of one document never repeat.
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring id;
  for (int half = 0; half < 2; ++half) {
    // Adding an odd number with wraparound passes through all 2^64 states before one returns, and
    // each mixing step below can be undone, so different states stay different. An id takes two
    // steps. The state has no lock, so one generator must not serve two threads at once.
    unsigned long long z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    for (int i = 0; i < 16; ++i, z >>= 4) id += kDigits[z & 0xF];
  }
  return id;
}

std::wstring IWorkFloatText(float value) {
  if (!std::isfinite(value)) return L"0";
  std::wostringstream stream;
  // A stream starts with the global locale, which could write 12.5 as "12,5"; the classic one
  // keeps the decimal point.
  stream.imbue(std::locale::classic());
  stream << static_cast<double>(value);
  std::wstring text = stream.str();
  // Only negative zero prints as "-0"; a tiny negative such as -0.00001 keeps its sign as
  // "-1e-05".
  return text == L"-0" ? L"0" : text;
}

std::wstring IWorkIntText(long long value) {
  std::wostringstream stream;
  // Without this a grouping locale could turn 1000 into "1,000", also inside the identifiers built
  // from these numbers.
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

void IWorkSplitAtContent(const std::wstring& emptyElement, std::wstring& open, std::wstring& close) {
  const size_t at = emptyElement.find(L"</");
  // `open` must not be the input string itself, since `close` is cut from the input afterwards.
  // When "</" is absent, npos as a length means the whole text, while substr(npos) as a start
  // would throw, hence the test below.
  open = emptyElement.substr(0, at);
  close = at == std::wstring::npos ? std::wstring() : emptyElement.substr(at);
}

bool IWorkSplitAtMarker(const std::wstring& text, const std::wstring& marker, std::wstring& open, std::wstring& close) {
  const size_t at = text.find(marker);
  if (at == std::wstring::npos) {
    open = text;
    close.clear();
    return false;
  }
  open = text.substr(0, at);
  // The marker itself is dropped: "x|y" split at "|" gives "x" and "y".
  close = text.substr(at + marker.size());
  return true;
}

std::wstring IWorkText(const std::wstring& text) {
  std::wstring out;
  EscapeXml(text, out);
  return out;
}

std::wstring IWorkAttr(const std::wstring& text) {
  std::wstring out;
  EscapeXmlAttr(text, out);
  return out;
}

std::wstring CIWorkXmlHelper::Span(const std::wstring& style, const std::wstring& content) const {
  std::wstring span = Element(false, L"sf:span", L"sf:style", style);
  // The search runs over the still empty span, so `content` may hold closing tags of its own.
  InsertBefore(span, content, L"</");
  return span;
}

std::wstring CIWorkXmlHelper::Paragraph(const std::wstring& style, const std::wstring& content) const {
  std::wstring paragraph = Element(false, L"sf:p", L"sf:style", style);
  InsertBefore(paragraph, content, L"</");
  return paragraph;
}

std::wstring CIWorkXmlHelper::LineBreak() const { return EmptyElement(L"sf:br"); }

std::wstring CIWorkXmlHelper::RunSpans(const std::wstring& runStyle, const std::wstring& text,
                                       const std::wstring& spacingStyle, const std::wstring& spacing,
                                       bool spacingFirst) const {
  // Empty spacing also counts as blanks, because the search finds nothing in it; the run then gets
  // one span.
  const bool blanksOnly = spacing.find_first_not_of(L' ') == std::wstring::npos;
  if (spacingStyle.empty() || blanksOnly)
    return Span(runStyle, spacingFirst ? spacing + text : text + spacing);
  return spacingFirst ? Span(spacingStyle, spacing) + Span(runStyle, text) : Span(runStyle, text) + Span(spacingStyle, spacing);
}
