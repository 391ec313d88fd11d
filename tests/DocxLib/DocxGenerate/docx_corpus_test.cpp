// The corpus's documents converted to Word end to end (reader, analysis, writer), then opened by
// real clients: the package check, and LibreOffice converting each package to PDF with the source's
// page count and page sizes and with the source's words.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "app/Common/TextMeasure.h"
#include "reader/MuInterface.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace fs = std::filesystem;
using namespace nsPDFData;

namespace {

int RunShell(const std::string& command, std::string* output = nullptr) {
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

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct PageSize {
  double width = 0, height = 0;
};

// Page count and the sizes of the pages as they are displayed: pdfinfo reports the unrotated box
// and the page's /Rotate on a line of its own, and a page turned by 90 or 270 degrees is shown
// (and converted) with width and height swapped.
std::vector<PageSize> PdfPageSizes(const fs::path& pdf) {
  std::string info;
  std::vector<PageSize> sizes;
  if (RunShell("pdfinfo -f 1 -l 100000 " + Quote(pdf), &info) != 0) return sizes;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    PageSize s;
    int page = 0, rotate = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &s.width, &s.height) == 3) {
      sizes.push_back(s);
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotate) == 2 && page == static_cast<int>(sizes.size()) &&
               (rotate % 180 + 180) % 180 == 90) {
      std::swap(sizes.back().width, sizes.back().height);
    }
  }
  return sizes;
}

std::map<std::string, int> PdfWords(const fs::path& pdf) {
  std::string text;
  std::map<std::string, int> words;
  if (RunShell("pdftotext -enc UTF-8 " + Quote(pdf) + " -", &text) != 0) return words;
  std::istringstream in(text);
  for (std::string w; in >> w;) ++words[w];
  return words;
}

// Converts a PDF to DOCX with the reader and the Word writer as the conversion job drives them.
bool ConvertToDocx(const fs::path& pdf, const fs::path& docx, const std::string& password) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(1, 1);
  int pages = reader.Open(pdf.wstring(), password, password);
  if (pages <= 0) return false;
  CDocxWriter writer;
  if (!writer.startDocument(pages, 1, 1, docx.wstring(), docxtest::ResourceFolder(), L"")) return false;
  for (int n = 1; n <= pages; ++n) {
    CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (!page || !writer.writePage(page, n)) return false;
  }
  return writer.endDocument();
}

TEST(DocxCorpus, DocumentsConvertAndOpenInLibreOffice) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  brisktest::TempDir temp;
  std::vector<fs::path> sources;
  std::string list;
  for (const auto& entry : fs::directory_iterator(corpus / "docs")) {
    if (entry.path().extension() != ".pdf") continue;
    fs::path docx = temp / (entry.path().stem().string() + ".docx");
    ASSERT_TRUE(ConvertToDocx(entry.path(), docx, "")) << entry.path();
    EXPECT_EQ(docxtest::CheckPackage(docx), std::vector<std::string>()) << entry.path();
    sources.push_back(entry.path());
    list += " " + Quote(docx);
  }
  ASSERT_FALSE(sources.empty());
  const std::string profile = "file://" + (temp / "lo-profile").string();
  ASSERT_EQ(RunShell("soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to pdf --outdir " +
                Quote(temp / "out") + list),
            0);
  for (const fs::path& src : sources) {
    SCOPED_TRACE(src.filename().string());
    const fs::path out = temp / "out" / (src.stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(out));
    std::vector<PageSize> want = PdfPageSizes(src), got = PdfPageSizes(out);
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
      // A landscape page keeps its size; Word rounds sizes to whole twips.
      EXPECT_NEAR(got[i].width, want[i].width, 1.5) << "page " << i + 1;
      EXPECT_NEAR(got[i].height, want[i].height, 1.5) << "page " << i + 1;
    }
    // demo-text-hidden is a scanned page under an invisible text layer: the conversion rightly
    // leaves the invisible text out, while pdftotext extracts it, so its words are not counted.
    // demo-table-lattice's fonts are broken (unknown font tags, a character collection poppler
    // lacks): pdftotext reads only eleven tokens of its cipher lines, whose glyphs stand apart
    // and come out as several words, so it gives no reference word list.
    if (src.filename() == "demo-text-hidden.pdf" || src.filename() == "demo-table-lattice.pdf") continue;
    std::map<std::string, int> have = PdfWords(out);
    size_t total = 0, found = 0;
    for (auto& [word, count] : PdfWords(src)) {
      total += count;
      found += std::min(count, have[word]);
    }
    if (total > 0) {
      EXPECT_GE(static_cast<double>(found) / total, 0.95) << found << " of " << total << " words";
    }
  }
}

}  // namespace
