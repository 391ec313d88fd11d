// The corpus's documents converted to Word end to end (reader, analysis, writer), then opened by
// real clients: every package passes the package check, and LibreOffice converts each package to
// PDF with the source's page count and page sizes and with the words of every source page (in
// their order on the pages that hold text only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;

namespace {

struct PageSize {
  double width = 0, height = 0;
};

// Page count and the sizes of the pages as they are displayed: pdfinfo reports the unrotated box
// and the page's /Rotate on a line of its own, and a page turned by 90 or 270 degrees is shown
// (and converted) with width and height swapped.
std::vector<PageSize> PdfPageSizes(const fs::path& pdf) {
  std::string info;
  std::vector<PageSize> sizes;
  if (RunShell("pdfinfo -f 1 -l 100000 " + ShellQuote(pdf), &info) != 0) return sizes;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    PageSize s;
    int page = 0, rotate = 0;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &s.width, &s.height) == 3) {
      sizes.push_back(s);
    } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotate) == 2 &&
               page == static_cast<int>(sizes.size()) && (rotate % 180 + 180) % 180 == 90) {
      std::swap(sizes.back().width, sizes.back().height);
    }
  }
  return sizes;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The text of every page as pdftotext reads it: in its reading order, or with `layout` in the
// physical order of the lines across the page.
std::vector<std::string> PageTexts(const fs::path& pdf, bool layout) {
  std::string text;
  RunShell(std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + ShellQuote(pdf) + " -", &text);
  std::vector<std::string> pages;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  return pages;
}

// How many of `want`'s words `have` holds in the same order (their longest common subsequence).
size_t WordsInOrder(const std::vector<std::string>& want, const std::vector<std::string>& have) {
  std::vector<size_t> previous(have.size() + 1, 0), current(have.size() + 1, 0);
  for (const std::string& w : want) {
    for (size_t j = 0; j < have.size(); ++j)
      current[j + 1] = w == have[j] ? previous[j] + 1 : std::max(previous[j + 1], current[j]);
    std::swap(previous, current);
  }
  return previous.back();
}

// How many of the words are found in the text once the text's white space is taken out: a word
// processor breaks lines elsewhere and spaces Asian from Latin text, and pdftotext's words of
// Chinese or Japanese text are whole line pieces, so a word may come out split.
size_t WordsHeld(const std::vector<std::string>& words, const std::string& text) {
  std::string joined;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) joined += c;
  size_t held = 0;
  for (const std::string& w : words)
    if (joined.find(w) != std::string::npos) ++held;
  return held;
}

bool HoldsTable(const nsPDFData::CTextBase* node) {
  if (node == nullptr) return false;
  if (node->m_type == nsPDFData::emTable) return true;
  const auto* line = dynamic_cast<const nsPDFData::CTextLine*>(node);
  if (line == nullptr) return false;
  return std::any_of(line->m_lstChildren.begin(), line->m_lstChildren.end(), HoldsTable);
}

// A page of text only: no pictures, no text boxes (turned or placed text) and no tables, so that
// its words run in the same order through the source and the written page.
bool IsTextOnly(const nsPDFData::CTextPage& page) {
  return page.m_lstImages.empty() && page.m_vecTextBoxes.empty() &&
         std::none_of(page.m_lstObjects.begin(), page.m_lstObjects.end(), HoldsTable);
}

struct Source {
  fs::path pdf, docx;
  std::vector<bool> textOnly;  // per page
};

TEST(DocxCorpus, DocumentsConvertAndOpenInLibreOffice) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  brisktest::TempDir temp;
  std::vector<Source> sources;
  for (const auto& entry : fs::directory_iterator(corpus / "docs")) {
    if (entry.path().extension() != ".pdf") continue;
    Source s{entry.path(), temp / (entry.path().stem().string() + ".docx"), {}};
    ASSERT_TRUE(ConvertPdfToDocx(s.pdf, s.docx, "",
                                 [&s](const nsPDFData::CTextPage& page) { s.textOnly.push_back(IsTextOnly(page)); }))
        << s.pdf;
    EXPECT_EQ(CheckPackage(s.docx), std::vector<std::string>()) << s.pdf;
    sources.push_back(s);
  }
  ASSERT_FALSE(sources.empty());
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.pdf < b.pdf; });

  // Four LibreOffice processes at once, each with a profile of its own.
  constexpr size_t kProcesses = 4;
  std::string command;
  for (size_t p = 0; p < kProcesses; ++p) {
    std::string list;
    for (size_t i = p; i < sources.size(); i += kProcesses) list += " " + ShellQuote(sources[i].docx);
    if (list.empty()) continue;
    const fs::path profile = temp / ("lo-profile-" + std::to_string(p));
    command += "(soffice -env:UserInstallation=" + ShellQuote("file://" + profile.string()) +
               " --headless --norestore --convert-to pdf --outdir " + ShellQuote(temp / "out") + list +
               " >/dev/null 2>&1) & ";
  }
  RunShell(command + "wait");

  for (const Source& src : sources) {
    const std::string name = src.pdf.filename().string();
    SCOPED_TRACE(name);
    const fs::path out = temp / "out" / (src.pdf.stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(out));
    const std::vector<PageSize> want = PdfPageSizes(src.pdf), got = PdfPageSizes(out);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(src.textOnly.size(), want.size());
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
      // A landscape page keeps its size; Word rounds sizes to whole twips.
      EXPECT_NEAR(got[i].width, want[i].width, 1.5) << "page " << i + 1;
      EXPECT_NEAR(got[i].height, want[i].height, 1.5) << "page " << i + 1;
    }
    // demo-text-hidden is a scanned page under an invisible text layer: the conversion rightly
    // leaves the invisible text out, while pdftotext extracts it, so its words are not counted.
    // demo-table-lattice's fonts are broken (unknown font tags, a character collection poppler
    // lacks): pdftotext reads only a few tokens of its cipher lines, whose glyphs stand apart and
    // come out as several words, so it gives no reference word list.
    if (name == "demo-text-hidden.pdf" || name == "demo-table-lattice.pdf") continue;

    const std::vector<std::string> wantText = PageTexts(src.pdf, false), gotText = PageTexts(out, false);
    const std::vector<std::string> wantLayout = PageTexts(src.pdf, true), gotLayout = PageTexts(out, true);
    const size_t pages = std::min({wantText.size(), gotText.size(), wantLayout.size(), gotLayout.size(), got.size()});
    for (size_t i = 0; i < pages; ++i) {
      const std::vector<std::string> words = Words(wantText[i]);
      if (words.empty()) continue;
      const double n = static_cast<double>(words.size());
      EXPECT_GE(static_cast<double>(WordsHeld(words, gotText[i])) / n, 0.95) << "page " << i + 1;
      if (i < src.textOnly.size() && src.textOnly[i]) {
        // In order, in either of pdftotext's orders: columns a few points apart may be read in
        // another order than the source's.
        const std::vector<std::string> layoutWords = Words(wantLayout[i]);
        const double inOrder =
            std::max(static_cast<double>(WordsInOrder(words, Words(gotText[i]))) / n,
                     static_cast<double>(WordsInOrder(layoutWords, Words(gotLayout[i]))) /
                         static_cast<double>(std::max<size_t>(layoutWords.size(), 1)));
        EXPECT_GE(inOrder, 0.95) << "page " << i + 1 << " (text only)";
      }
    }
  }
}

}  // namespace
