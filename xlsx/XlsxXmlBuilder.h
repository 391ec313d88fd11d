// The element builder behind the XML of the table-based spreadsheet writer: elements, attributes
// and colours as plain wide strings, built by concatenation. Nothing here escapes: callers escape
// texts and attribute values before handing them in.
#pragma once

#include <string>

class CXlsxXmlBuilder {
 public:
  // "<?xml version="1.0" encoding="UTF-8" standalone="yes"?>" with no line break after it.
  std::wstring MakeDeclaration() const;
  // "<name></name>"
  std::wstring MakeElement(const std::wstring& name) const;
  // "<name/>"
  std::wstring MakeEmptyElement(const std::wstring& name) const;
  // One blank, the name, "=" and the value in double quotes (copied as given).
  std::wstring MakeAttribute(const std::wstring& name, const std::wstring& value) const;
  // Places `insertion` before the first occurrence of `marker`; leaves the text unchanged when the
  // marker does not occur.
  void InsertBefore(std::wstring& text, const std::wstring& insertion, const std::wstring& marker) const;
  // "<name" + attributes + "/>" when closed, else "<name" + attributes + "></name>".
  std::wstring MakeTag(bool closed, const std::wstring& name, const std::wstring& attributes) const;
  std::wstring MakeElement1(bool closed, const std::wstring& name, const std::wstring& n1, const std::wstring& v1) const;
  std::wstring MakeElement2(bool closed, const std::wstring& name, const std::wstring& n1, const std::wstring& v1,
                            const std::wstring& n2, const std::wstring& v2) const;
  std::wstring MakeElement3(bool closed, const std::wstring& name, const std::wstring& n1, const std::wstring& v1,
                            const std::wstring& n2, const std::wstring& v2, const std::wstring& n3,
                            const std::wstring& v3) const;
  // The same for n attributes taken from two parallel arrays.
  std::wstring MakeElementN(bool closed, int n, const std::wstring& name, const std::wstring names[],
                            const std::wstring values[]) const;
  // "<name>" + child + "</name>"
  std::wstring WrapElement(const std::wstring& name, const std::wstring& child) const;
  // ByteToHex of the three components ("FF8000").
  std::wstring RgbToHex(float red, float green, float blue) const;
  // Two upper-case hexadecimal digits of the value truncated toward zero ("00" for 0, "0A" for
  // 10.9); values outside 0..255 are clamped.
  std::wstring ByteToHex(float value) const;
};
