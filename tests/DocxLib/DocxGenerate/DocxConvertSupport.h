// Converting real PDFs to Word in tests, as the conversion job drives the reader and the writer,
// and running the real clients that check the results.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace docxtest {

// Runs a shell command; returns its exit status and standard output.
inline int RunShell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::string out;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ShellQuote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Converts every page of a PDF to a DOCX package. `inspect`, when given, sees every page model
// before the writer takes it.
inline bool ConvertPdfToDocx(const std::filesystem::path& pdf, const std::filesystem::path& docx,
                             const std::string& password = std::string(),
                             const std::function<void(const nsPDFData::CTextPage&)>& inspect = {}) {
  CMuInterface reader;
  reader.SetGetWidthOfString(TextMeasureFor(kDestDocx));
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestDocx, 1);
  int pages = reader.Open(pdf.wstring(), password, password);
  if (pages <= 0) return false;
  CDocxWriter writer;
  if (!writer.startDocument(pages, 1, 1, docx.wstring(), ResourceFolder(), L"")) return false;
  for (int n = 1; n <= pages; ++n) {
    nsPDFData::CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (page && inspect) inspect(*page);
    if (!page || !writer.writePage(page, n)) return false;
  }
  return writer.endDocument();
}

}  // namespace docxtest
