/*
 * Builds small text pieces for the XML writers, with link ids and lengths going through one
 * decimal formatter.
 */
#include "DocxLib/DocxGenerate/DocxText.h"

#include "Common/TextHelper.h"

std::wstring NextLinkRelId(const CDocxLinkList& linkList) {
  // Two entries give "rId9"; the same id comes back until an entry is appended.
  return L"rId" + DocxNumber(static_cast<long>(linkList.size()) + kFirstLinkRelId);
}

std::wstring DocxNewLine(int tabs) {
  std::wstring out(1, L'\n');
  // A negative count would wrap to a huge size in the cast.
  if (tabs > 0) out.append(static_cast<size_t>(tabs), L'\t');
  return out;
}

std::wstring DocxNumber(long value) { return IntToWString(value, 10); }

std::wstring DocxTwips(float points) { return DocxNumber(PointToTwips(points)); }

std::wstring DocxTwipsNonNegative(float points) {
  const int twips = PointToTwips(points);
  return DocxNumber(twips < 0 ? 0 : twips);
}

std::wstring DocxAttr(const std::wstring& value) {
  std::wstring out;
  EscapeXmlAttr(value, out);
  return out;
}

bool DocxEndsWithParagraph(const std::wstring& xml) {
  static const std::wstring kEnd = L"</w:p>";
  // The size test keeps the subtraction from wrapping on text shorter than the tag.
  return xml.size() >= kEnd.size() && xml.compare(xml.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}
