// The words the reader captures, against an independent text extractor (pdftotext) on the
// corpus's document files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "Common/TextHelper.h"
#include "app/Common/TextMeasure.h"
#include "reader/MuInterface.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

// The page's words as a reader sees them: the runs of each line joined, with a space only where
// the gap between two runs is wider than a tenth of the font size (capture cuts runs at kerning
// steps and style changes, which are no word breaks).
std::vector<std::wstring> ReadPageWords(const CTextPage* page) {
  std::vector<std::wstring> words;
  auto addLine = [&](const CTextLine* line) {
    std::wstring text;
    const CTextWord* prev = nullptr;
    for (const CTextBase* b : line->m_lstWords) {
      auto* w = static_cast<const CTextWord*>(b);
      if (prev && w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx) > 0.1f * prev->m_fFontSize)
        text += L' ';
      text += w->m_strText;
      prev = w;
    }
    std::wistringstream in(text);
    std::wstring word;
    while (in >> word) words.push_back(word);
  };
  std::function<void(const CTextBase*)> walk = [&](const CTextBase* n) {
    auto* l = dynamic_cast<const CTextLine*>(n);
    if (!l) return;
    if (!l->m_lstWords.empty()) addLine(l);
    for (const CTextBase* c : l->m_lstChildren) walk(c);
  };
  for (const CTextBase* o : page->m_lstObjects) walk(o);
  for (const CTextBoxItem* b : page->m_vecTextBoxes)
    if (b->m_pText) walk(b->m_pText);
  return words;
}

std::vector<std::wstring> PdfToTextWords(const std::filesystem::path& file, int page) {
  std::string cmd = "pdftotext -q -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                    file.string() + "' - 2>/dev/null";
  std::vector<std::wstring> words;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return words;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  std::istringstream in(out);
  std::string w;
  while (in >> w) {
    std::wstring wide;
    if (Utf8ToWString(w, wide)) words.push_back(wide);
  }
  return words;
}

// The page's words as a reader sees them: the runs of each line joined, with a space only where
// the gap between two runs is wider than a tenth of the font size (capture cuts runs at kerning
// steps and style changes, which are no word breaks).
std::vector<std::wstring> ReadPageWords(const CTextPage* page) {
  std::vector<std::wstring> words;
  auto addLine = [&](const CTextLine* line) {
    std::wstring text;
    const CTextWord* prev = nullptr;
    for (const CTextBase* b : line->m_lstWords) {
      auto* w = static_cast<const CTextWord*>(b);
      if (prev && w->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx) > 0.1f * prev->m_fFontSize)
        text += L' ';
      text += w->m_strText;
      prev = w;
    }
    std::wistringstream in(text);
    std::wstring word;
    while (in >> word) words.push_back(word);
  };
  std::function<void(const CTextBase*)> walk = [&](const CTextBase* n) {
    auto* l = dynamic_cast<const CTextLine*>(n);
    if (!l) return;
    if (!l->m_lstWords.empty()) addLine(l);
    for (const CTextBase* c : l->m_lstChildren) walk(c);
  };
  for (const CTextBase* o : page->m_lstObjects) walk(o);
  for (const CTextBoxItem* b : page->m_vecTextBoxes)
    if (b->m_pText) walk(b->m_pText);
  return words;
}

// The words of each page (no layout pass: the captured lines) cover at least 98% of the words an
// independent extractor finds on the corpus's document files.
TEST(PageImportCorpus, WordsCoverTheExtractorsWords) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext missing";
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "docs")) {
    if (entry.path().extension() != ".pdf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    CMuInterface reader;
    reader.SetGetWidthOfString(GetWidthOfString);
    reader.SetGetGlyphCount(GetGlyphCount);
    reader.SetDestType(kDestDocx, 0);
    int pages = reader.Open(entry.path().wstring(), "", "");
    ASSERT_GE(pages, 0);
    size_t total = 0, found = 0;
    for (int n = 1; n <= pages; ++n) {
      CTextPage* page = reader.ConvertPage(n, false, false, false);
      ASSERT_NE(page, nullptr);
      std::map<std::wstring, int> ours;
      for (const std::wstring& w : ReadPageWords(page)) ++ours[w];
      for (const std::wstring& w : PdfToTextWords(entry.path(), n)) {
        ++total;
        auto it = ours.find(w);
        if (it != ours.end() && it->second > 0) {
          --it->second;
          ++found;
        }
      }
    }
    if (total == 0) continue;
    EXPECT_GE(static_cast<double>(found) / total, 0.98) << found << " of " << total;
  }
}

}  // namespace
