/*
 * Builds XML fragments by joining strings. The numbered element makers turn their name and value
 * pairs into attributes with MakeAttribute and leave the choice between a self-closing tag and an
 * open and close pair to MakeTag. The methods are const and share no state, so they can be called
 * in any order.
 */
#include "xlsx/XlsxXmlBuilder.h"

#include "Common/OoxmlHelper.h"
#include "xlsx/XlsxCommon.h"

std::wstring CXlsxXmlBuilder::MakeDeclaration() const { return kXlsxDeclaration; }

std::wstring CXlsxXmlBuilder::MakeElement(const std::wstring& name) const { return L"<" + name + L"></" + name + L">"; }

std::wstring CXlsxXmlBuilder::MakeEmptyElement(const std::wstring& name) const { return L"<" + name + L"/>"; }

std::wstring CXlsxXmlBuilder::MakeAttribute(const std::wstring& name, const std::wstring& value) const {
  return L" " + name + L"=\"" + value + L"\"";
}

// Only the first match counts, so a marker that also occurs earlier in the text draws the
// insertion there.
void CXlsxXmlBuilder::InsertBefore(std::wstring& text, const std::wstring& insertion, const std::wstring& marker) const {
  const size_t at = text.find(marker);
  if (at != std::wstring::npos) text.insert(at, insertion);
}

std::wstring CXlsxXmlBuilder::MakeTag(bool closed, const std::wstring& name, const std::wstring& attributes) const {
  return closed ? L"<" + name + attributes + L"/>" : L"<" + name + attributes + L"></" + name + L">";
}

std::wstring CXlsxXmlBuilder::MakeElement1(bool closed, const std::wstring& name, const std::wstring& n1,
                                           const std::wstring& v1) const {
  return MakeTag(closed, name, MakeAttribute(n1, v1));
}

std::wstring CXlsxXmlBuilder::MakeElement2(bool closed, const std::wstring& name, const std::wstring& n1,
                                           const std::wstring& v1, const std::wstring& n2,
                                           const std::wstring& v2) const {
  return MakeTag(closed, name, MakeAttribute(n1, v1) + MakeAttribute(n2, v2));
}

std::wstring CXlsxXmlBuilder::MakeElement3(bool closed, const std::wstring& name, const std::wstring& n1,
                                           const std::wstring& v1, const std::wstring& n2, const std::wstring& v2,
                                           const std::wstring& n3, const std::wstring& v3) const {
  return MakeTag(closed, name, MakeAttribute(n1, v1) + MakeAttribute(n2, v2) + MakeAttribute(n3, v3));
}

// Attributes keep the order of the arrays, and both must hold at least n strings. With n of 0 or
// less the element has no attributes.
std::wstring CXlsxXmlBuilder::MakeElementN(bool closed, int n, const std::wstring& name, const std::wstring names[],
                                           const std::wstring values[]) const {
  std::wstring attributes;
  for (int i = 0; i < n; ++i) attributes += MakeAttribute(names[i], values[i]);
  return MakeTag(closed, name, attributes);
}

// The search runs on the still empty element, whose only "</" is its own closing tag, so closing
// tags inside the child cannot mislead it: name "a" with child "<b></b>" gives "<a><b></b></a>".
std::wstring CXlsxXmlBuilder::WrapElement(const std::wstring& name, const std::wstring& child) const {
  std::wstring element = MakeElement(name);
  InsertBefore(element, child, L"</");
  return element;
}

// Gives six digits in the order red, green, blue, without a leading "#" or an alpha part.
std::wstring CXlsxXmlBuilder::RgbToHex(float red, float green, float blue) const {
  return ByteToHex(red) + ByteToHex(green) + ByteToHex(blue);
}

// Hands the conversion to the common helper, so rounding and clamping are decided there.
std::wstring CXlsxXmlBuilder::ByteToHex(float value) const { return COoxmlHelper().ByteToHex(value); }
