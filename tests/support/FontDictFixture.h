// Font dictionaries for test pages: a simple TrueType font or a Type 0 font over one (Identity-H,
// CIDs equal to glyph ids), with the widths, ToUnicode map, encoding and embedded program a test
// gives. The program usually comes from brisktest::TrueTypeFont.
#pragma once

#include <map>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace brisktest {

struct FontDictSpec {
  std::string baseFont = "BRSKAA+BriskTest";  // also the descriptor's /FontName
  int flags = 4;                               // the descriptor's /Flags
  std::string program;                         // the TrueType program (/FontFile2); empty: not embedded
  std::string toUnicode;                       // the ToUnicode CMap; empty: none
  std::map<int, int> widths;                   // by code (simple) or CID (Type 0), in font units
  bool composite = false;                      // a Type 0 font
  // Simple fonts: /Encoding, a name; with differences, a dictionary of /Differences (and this as its
  // /BaseEncoding when given).
  std::string encoding;
  std::map<int, std::string> differences;
};

// `v` in upper-case hexadecimal, at least `digits` digits.
std::string Hex(int v, int digits);
// The text in UTF-16BE, in hexadecimal (as a ToUnicode value or a hex string is written).
std::string Utf16Hex(const std::u32string& text);

// A stream object holding `data`. Runs inside the caller's MuPDF error handling.
pdf_obj* AddDataStream(fz_context* ctx, pdf_document* doc, const std::string& data);

// The font as a new indirect object (the caller drops the reference). Runs inside the caller's MuPDF
// error handling.
pdf_obj* AddFontDict(fz_context* ctx, pdf_document* doc, const FontDictSpec& spec);

// The font as resource `res` of the page's /Resources /Font dictionary (which must exist).
void AddFontResource(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& res, const FontDictSpec& spec);

}  // namespace brisktest
