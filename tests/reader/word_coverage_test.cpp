// The words the reader captures, against an independent text extractor (pdftotext) on the
// corpus's document files.
//
// pdftotext and the reader cut text into words in different places where the page gives no clear
// answer, so before counting, both sides are brought to one form (see ComparableWord and
// CPageWords::Take). Each rule undoes one known habit of pdftotext; none of them lets a word the
// reader lost or glued to its neighbour pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

// The form in which a word is compared: the Latin ligatures U+FB00 to U+FB06 spelled out (the
// reader splits them into letters, pdftotext does not always).
std::wstring ComparableWord(const std::wstring& word) {
  static const wchar_t* const kLigatures[] = {L"ff", L"fi", L"fl", L"ffi", L"ffl", L"st", L"st"};
  std::wstring out;
  for (wchar_t c : word) {
    if (c >= 0xFB00 && c <= 0xFB06)
      out += kLigatures[c - 0xFB00];
    else
      out += c;
  }
  return out;
}

// The narrowest gap between two runs that the comparison takes for a word space, as a share of the
// font size. The reader's spaces do not survive into the page (a space is a span of its own, which
// the import drops), so the comparison guesses them from the gaps: runs cut at text objects or
// kerning steps lie closer, while justified text can narrow a real space (a space glyph that the
// next word overlaps) to 0.14 em, below the text device's own threshold of 0.15.
constexpr float kWordSpace = 0.1f;

// Distance between two intervals [a0, a1] and [b0, b1]; negative when they overlap.
float IntervalGap(float a0, float a1, float b0, float b1) { return std::max(b0 - a1, a0 - b1); }

// The words of a page as a reader sees them, as a multiset, with what pdftotext's joining of
// hyphenated line ends needs: the stems of line-final words that end in a hyphen, and the first
// words of lines.
class CPageWords {
 public:
  explicit CPageWords(const CTextPage* page) {
    std::function<void(const CTextBase*, bool)> walk = [&](const CTextBase* n, bool vertical) {
      auto* l = dynamic_cast<const CTextLine*>(n);
      if (!l) return;
      if (!l->m_lstWords.empty()) AddLine(l, vertical);
      for (const CTextBase* c : l->m_lstChildren) walk(c, vertical);
    };
    for (const CTextBase* o : page->m_lstObjects) walk(o, false);
    for (const CTextBoxItem* b : page->m_vecTextBoxes)
      if (b->m_pText) walk(b->m_pText, b->m_iAngle == 90 || b->m_iAngle == 270);
  }

  // Takes one of the reader's words matching pdftotext's word w: the same word, or (pdftotext
  // joins a line that ends in a hyphen with the next line and drops the hyphen) a line-final
  // "stem-" and a line-initial rest that make w. False when there is none left.
  bool Take(const std::wstring& w) {
    if (TakeOne(m_words, w)) return true;
    for (size_t k = 1; k < w.size(); ++k) {
      const std::wstring stem = w.substr(0, k), rest = w.substr(k);
      if (Count(m_hyphenStems, stem) > 0 && Count(m_lineStarts, rest) > 0 && Count(m_words, stem + L"-") > 0 &&
          Count(m_words, rest) > 0) {
        TakeOne(m_hyphenStems, stem);
        TakeOne(m_lineStarts, rest);
        TakeOne(m_words, stem + L"-");
        TakeOne(m_words, rest);
        return true;
      }
    }
    return false;
  }

 private:
  static int Count(const std::map<std::wstring, int>& m, const std::wstring& w) {
    auto it = m.find(w);
    return it == m.end() ? 0 : it->second;
  }
  static bool TakeOne(std::map<std::wstring, int>& m, const std::wstring& w) {
    auto it = m.find(w);
    if (it == m.end() || it->second <= 0) return false;
    --it->second;
    return true;
  }

  // The runs of a line joined, with a space only where two runs lie apart by more than kWordSpace
  // along the line (capture cuts runs at kerning steps and at every text object, which are no
  // word breaks). Lines of vertical text boxes run along y. The distance counts in both
  // directions: runs drawn right to left (as the labels of a reversed axis) are apart as well.
  void AddLine(const CTextLine* line, bool vertical) {
    std::wstring text;
    const CTextWord* prev = nullptr;
    for (const CTextBase* b : line->m_lstWords) {
      auto* w = static_cast<const CTextWord*>(b);
      if (prev) {
        const CLayout& p = prev->m_layout;
        const CLayout& c = w->m_layout;
        const float gap = vertical ? IntervalGap(p.pos.y, p.pos.y + p.siz.sy, c.pos.y, c.pos.y + c.siz.sy)
                                   : IntervalGap(p.pos.x, p.pos.x + p.siz.sx, c.pos.x, c.pos.x + c.siz.sx);
        if (gap > kWordSpace * prev->m_fFontSize) text += L' ';
      }
      text += w->m_strText;
      prev = w;
    }
    std::wistringstream in(text);
    std::vector<std::wstring> words;
    std::wstring word;
    while (in >> word) words.push_back(ComparableWord(word));
    if (words.empty()) return;
    for (const std::wstring& x : words) ++m_words[x];
    ++m_lineStarts[words.front()];
    const std::wstring& last = words.back();
    if (last.size() > 1 && last.back() == L'-') ++m_hyphenStems[last.substr(0, last.size() - 1)];
  }

  std::map<std::wstring, int> m_words;
  std::map<std::wstring, int> m_hyphenStems;
  std::map<std::wstring, int> m_lineStarts;
};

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
    if (Utf8ToWString(w, wide)) words.push_back(ComparableWord(wide));
  }
  return words;
}

// Files whose words pdftotext and the reader must not share:
//  - demo-text-hidden.pdf: a scanned page whose words are an OCR layer drawn invisibly (text
//    render mode 3) behind the page image. pdftotext extracts invisible text; the reader drops it
//    on purpose (the image shows those words). OcrLayerIsDropped checks that file instead.
const std::set<std::string> kInvisibleTextFiles = {"demo-text-hidden.pdf"};

// Files whose pages are mostly a form (ruled tables of short cell texts, stamps, labels beside
// their values) rather than running text. pdftotext lays such pages out by columns it guesses: it
// breaks cell text at line ends of its own (a word and its comma on two lines), joins a label to a
// value in another font on a baseline a little lower, and places glyphs of fonts without widths
// where it assumes them. No word-by-word comparison can undo that, so these files are held to
// kFormBound, which still catches text that the reader loses or misplaces (a font with broken
// metrics once put demo-text-unnamed-fonts.pdf at 67%).
//  - demo-text-unnamed-fonts.pdf: a one-page insurance form under a title set with 0.27 em between
//    its letters (apart for the reader, one word for pdftotext);
//  - demo-table-lattice.pdf: a one-page invoice with a round seal of single turned characters.
const std::set<std::string> kFormFiles = {"demo-text-unnamed-fonts.pdf", "demo-table-lattice.pdf"};
constexpr double kFormBound = 0.80;

// The share of pdftotext's words that the reader's words of running text must cover.
constexpr double kRunningTextBound = 0.98;

void OpenReader(CMuInterface& reader, const std::filesystem::path& file, int& pages) {
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestDocx, 0);
  pages = reader.Open(file.wstring(), "", "");
  ASSERT_GE(pages, 0);
}

// The words of each page (no layout pass: the captured lines) cover at least 98% of the words an
// independent extractor finds on the corpus's document files of running text.
TEST(PageImportCorpus, WordsCoverTheExtractorsWords) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext missing";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "docs")) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string name = entry.path().filename().string();
    if (kInvisibleTextFiles.count(name)) continue;
    SCOPED_TRACE(name);
    CMuInterface reader;
    int pages = 0;
    OpenReader(reader, entry.path(), pages);
    size_t total = 0, found = 0;
    std::string missing;  // the first words not found, with their pages
    for (int n = 1; n <= pages; ++n) {
      CTextPage* page = reader.ConvertPage(n, false, false, false);
      ASSERT_NE(page, nullptr) << "page " << n;
      CPageWords ours(page);
      for (const std::wstring& w : PdfToTextWords(entry.path(), n)) {
        ++total;
        if (ours.Take(w))
          ++found;
        else if (missing.size() < 600)
          missing += " p" + std::to_string(n) + ":" + WStringToUtf8Lossy(w);
      }
    }
    if (total == 0) continue;
    ++compared;
    const double bound = kFormFiles.count(name) ? kFormBound : kRunningTextBound;
    EXPECT_GE(static_cast<double>(found) / total, bound) << found << " of " << total << "; not found:" << missing;
  }
  EXPECT_GT(compared, 0);
}

// The OCR layer of a scanned page (invisible text behind the page image) gives no words; the text
// printed on the page does.
TEST(PageImportCorpus, OcrLayerIsDropped) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  const auto file = corpus / "docs" / "demo-text-hidden.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "file not in the corpus";
  CMuInterface reader;
  int pages = 0;
  OpenReader(reader, file, pages);
  ASSERT_EQ(pages, 1);
  CTextPage* page = reader.ConvertPage(1, false, false, false);
  ASSERT_NE(page, nullptr);
  CPageWords ours(page);
  // Printed on the page.
  for (const wchar_t* w : {L"This", L"displayed", L"OCR-ed", L"ignored"}) EXPECT_TRUE(ours.Take(w)) << WStringToUtf8Lossy(w);
  // Only in the invisible layer.
  for (const wchar_t* w : {L"Creating", L"Presenting", L"encouraged", L"multimodal"})
    EXPECT_FALSE(ours.Take(w)) << WStringToUtf8Lossy(w);
}

}  // namespace
