// XML fragments for the WordprocessingML and DrawingML table writers, and the colour test shared by
// table analysis and the spreadsheet, Numbers and Keynote writers.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"

// Stateless builder of small XML fragments; any instance can be used from anywhere.
class COoxmlHelper {
 public:
  // "<name></name>"
  std::wstring MakeElement(const std::wstring& name) const;
  // "<name />"
  std::wstring MakeEmptyElement(const std::wstring& name) const;
  // name="value" with no blank anywhere. The value is used as given: escape text with
  // EscapeXmlAttr first.
  std::wstring MakeAttribute(const std::wstring& name, const std::wstring& value) const;
  // name="123" (decimal, "-" for a negative value, no grouping).
  std::wstring MakeIntAttribute(const std::wstring& name, int value) const;
  // Inserts `insertion` before the first occurrence of `marker` in `text` (an empty marker is
  // found at position 0) and returns the changed text; returns an empty string and leaves `text`
  // unchanged when the marker does not occur.
  std::wstring InsertBefore(std::wstring& text, const std::wstring& insertion, const std::wstring& marker) const;
  // Upper-case hexadecimal without leading zeros; a negative value gives its 32-bit two's
  // complement digits.
  void IntToHex(int value, std::wstring& out) const;
  // Two upper-case hexadecimal digits of the value truncated to int ("00" for 0, "0A" for 10.9);
  // values outside 0..255 are clamped to that range.
  std::wstring ByteToHex(float value) const;
  // ByteToHex of the three components, concatenated ("FF8000").
  std::wstring RgbToHex(float red, float green, float blue) const;
  // trunc(c * 65536) + trunc(b * 256) + a, the last sum in single precision and truncated, as six
  // upper-case hexadecimal digits; the value is clamped to 0..FFFFFF. Used by the DrawingML table
  // writer, which passes its components in this order.
  std::wstring PackedColorToHex(float a, float b, float c) const;
  // WordprocessingML border style of a dash style (0 solid, 1 dashed, 2 dotted, 3 dash-dot,
  // 4 dash-dot-dot): "dashSmallGap", "dotted", "dotDash", "dotDotDash", otherwise "single".
  std::wstring GetBorderStyleName(int dashStyle) const;
  // DrawingML preset dash of a dash style: "sysDash", "dot", "sysDashDot", "sysDashDotDot",
  // otherwise "solid".
  std::wstring GetPresetDashName(int dashStyle) const;
  // Sets the row-span flag when startRow < endRow and the column-span flag when
  // startCol < endCol; never clears a flag. Returns whether either flag is set afterwards.
  bool GetCellSpanFlags(bool& rowSpan, bool& colSpan, int startRow, int endRow, int startCol, int endCol) const;
  bool IsSameCell(int row1, int col1, int row2, int col2) const;
};

// True when each of the four components of the two colours differs by less than 1e-10.
bool IsSameColor(const nsPDFData::CColor& a, const nsPDFData::CColor& b);
