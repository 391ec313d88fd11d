#include "DocxLib/DocxGenerate/DrawingWriter.h"

// The VML shape, picture and text-box writers take these places; until they do, drawings are
// left out of the document (see the header).

std::wstring writeShape(const nsPDFData::CPathObject&) { return std::wstring(); }

std::wstring writeImage(const nsPDFData::CImageObject&, CDocxLinkList&, const std::wstring&, bool) {
  return std::wstring();
}

std::wstring writeRotatedTextBox(CDocxLinkList&, const nsPDFData::CTextBoxItem&) { return std::wstring(); }
