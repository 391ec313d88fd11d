// PDFs converted to e-books through the conversion job: the books pass epubcheck, their XHTML is
// well-formed, their text keeps the source's words in order, pictures and cover follow the options,
// and links between pages lead to their targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "support/PdfFixture.h"
#include "tests/Common/FileTestUtil.h"
#include "tests/epub/EpubTestSupport.h"
#include "tests/job/JobHarness.h"

using namespace epubtest;
namespace fs = std::filesystem;

namespace {

// The words of a text for comparison: runs of ASCII letters and digits (lower-cased) or of
// non-ASCII characters; punctuation separates words ("Document.getToC()" gives document, gettoc).
std::vector<std::string> NormalizedWords(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80) {
      w += static_cast<char>(std::tolower(c));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// The share of the source's words that the book holds in the same order: the length of the
// longest common subsequence of the two word lists over the source's length.
double InOrderShare(const std::vector<std::string>& source, const std::vector<std::string>& book) {
  if (source.empty()) return 1.0;
  std::vector<int> prev(book.size() + 1, 0), cur(book.size() + 1, 0);
  for (const std::string& w : source) {
    for (size_t j = 0; j < book.size(); ++j) cur[j + 1] = w == book[j] ? prev[j] + 1 : std::max(prev[j + 1], cur[j]);
    std::swap(prev, cur);
  }
  return static_cast<double>(prev.back()) / static_cast<double>(source.size());
}

// The share of the source's words that the book holds, in any order; `missing` receives the others.
double BagShare(const std::vector<std::string>& source, const std::vector<std::string>& book, std::string& missing) {
  if (source.empty()) return 1.0;
  std::map<std::string, int> left;
  for (const std::string& w : book) ++left[w];
  size_t found = 0;
  for (const std::string& w : source) {
    if (left[w] > 0) {
      --left[w];
      ++found;
    } else {
      missing += w + " ";
    }
  }
  return static_cast<double>(found) / static_cast<double>(source.size());
}

struct CheckedBook {
  std::map<std::string, std::string> entries;
  std::string text;  // the pages' text in reading order
  std::vector<std::string> pictures;  // "OEBPS/Images/<n>.jpg"
};

// Reads the book, checks that every XHTML file is well-formed and that every picture and fragment
// it refers to exists; gathers its text.
void ReadBook(const fs::path& book, CheckedBook& out) {
  out.entries = ReadZip(book);
  ASSERT_FALSE(out.entries.empty()) << book;
  std::map<std::string, std::set<std::string>> ids;  // file -> ids
  std::vector<std::pair<std::string, std::string>> hrefs;  // file, href
  for (int k = 1; out.entries.count("OEBPS/Text/" + std::to_string(k) + ".html"); ++k) {
    const std::string name = std::to_string(k) + ".html";
    pugi::xml_document doc;
    std::string error;
    ASSERT_TRUE(WellFormed(out.entries["OEBPS/Text/" + name], doc, &error)) << name << ": " << error;
    CollectText(doc.child("html").child("body"), out.text);
    for (pugi::xpath_node n : doc.select_nodes("//*[@id]"))
      EXPECT_TRUE(ids[name].insert(n.node().attribute("id").value()).second) << name << ": id "
                                                                             << n.node().attribute("id").value() << " twice";
    for (pugi::xpath_node n : doc.select_nodes("//a[@href]")) hrefs.emplace_back(name, n.node().attribute("href").value());
    for (pugi::xpath_node n : doc.select_nodes("//img"))
      EXPECT_TRUE(out.entries.count("OEBPS/" + std::string(n.node().attribute("src").value()).substr(3)))
          << n.node().attribute("src").value();
  }
  for (const auto& [file, href] : hrefs) {
    if (href.rfind("http", 0) == 0 || href.rfind("mailto:", 0) == 0) continue;
    const size_t hash = href.find('#');
    ASSERT_NE(hash, std::string::npos) << href;
    const std::string target = hash == 0 ? file : href.substr(0, hash);
    EXPECT_TRUE(ids[target].count(href.substr(hash + 1))) << file << " -> " << href;
  }
  for (const auto& [name, data] : out.entries)
    if (std::regex_match(name, std::regex("OEBPS/Images/[0-9]+\\.jpg"))) out.pictures.push_back(name);
}

std::string PdfText(const fs::path& pdf) {
  std::string text;
  RunShell("pdftotext -enc UTF-8 " + ShellQuote(pdf) + " -", &text);
  return text;
}

struct Conversion {
  const char* name;
  const char* file;
  bool needImage;
  bool tableToImage;
  bool addWhiteLine;
  double minInOrder;  // share of the source's words in the book in order
  double minShare;    // share of the source's words in the book; 0: not compared (tables as pictures)
  int pictures;       // 1: the book has pictures; 0: it has none; -1: either
};

const Conversion kConversions[] = {
    {"Text", "docs/demo-text.pdf", true, true, true, 0.95, 0.95, -1},
    {"Pictures", "docs/demo-image.pdf", true, false, false, 0.8, 0.9, 1},
    {"TwoColumnsAndLinks", "docs/demo-issue-340.pdf", true, true, false, 0.9, 0.95, -1},
    // Tables stay text (read row by row, where the text extractor reads some column by column), no
    // pictures. Rotated text stands outside the flow and is not part of the book.
    {"TablesAsText", "docs/demo-table.pdf", false, false, true, 0.4, 0.7, 0},
    {"TablesAsPictures", "docs/demo-table.pdf", true, true, false, 0, 0, 1},
};

// Test names show the case's name, not the record's bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

class EpubCorpusConversion : public testing::TestWithParam<Conversion> {};

}  // namespace

// One corpus file through the conversion job with the given options: the book is done, valid for
// epubcheck, well-formed, refers only to what it holds, and keeps the source's words in order.
TEST_P(EpubCorpusConversion, BecomesAValidBook) {
  const Conversion& c = GetParam();
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(corpus / c.file, kDestEpub);
  EPUBConvertOption option;
  option.m_bNeedImage = c.needImage;
  option.m_bTableToImage = c.tableToImage;
  option.m_bAddWhiteLine = c.addWhiteLine;
  rec->setEpubOption(option);
  h.Run();
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  EXPECT_FALSE(fs::exists(GetWorkDir() + "/EPubDir")) << "the package folder is removed after packing";
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  const fs::path book = rec->destFilePathName();
  EXPECT_EQ(book.extension(), ".epub");
  CheckedBook b;
  ReadBook(book, b);
  // The title is the output's name.
  EXPECT_NE(b.entries["OEBPS/content.opf"].find("<dc:title>" + book.stem().string() + "</dc:title>"), std::string::npos);
  // Page 1 was converted: the cover is there and listed.
  EXPECT_TRUE(b.entries.count("OEBPS/Images/cover.jpg"));
  EXPECT_NE(b.entries["OEBPS/content.opf"].find("<meta name=\"cover\" content=\"cover.jpg\" />"), std::string::npos);
  for (const std::string& p : b.pictures)
    EXPECT_NE(b.entries["OEBPS/content.opf"].find("href=\"" + p.substr(6) + "\""), std::string::npos) << p;
  if (c.pictures >= 0) {
    EXPECT_EQ(!b.pictures.empty(), c.pictures == 1);
  }
  const std::string& first = b.entries["OEBPS/Text/1.html"];
  EXPECT_EQ(first.find("<br/>\n<br/>\n") != std::string::npos, c.addWhiteLine);
  if (c.minShare > 0) {
    const std::vector<std::string> source = NormalizedWords(PdfText(corpus / c.file));
    const std::vector<std::string> words = NormalizedWords(b.text);
    std::string missing;
    const double inOrder = InOrderShare(source, words), share = BagShare(source, words, missing);
    EXPECT_GE(inOrder, c.minInOrder) << b.text.substr(0, 2000);
    EXPECT_GE(share, c.minShare) << "missing: " << missing;
    std::printf("%s: %.3f of the words, %.3f in order\n", c.file, share, inOrder);
  }
  if (c.tableToImage && c.pictures == 1) {
    // A table written as a picture carries its cells' text as the picture's alternative text.
    std::string alts;
    const std::regex alt("<img [^>]*alt=\"([^\"]*)\"");
    for (const auto& [name, xhtml] : b.entries)
      for (std::sregex_iterator it(xhtml.begin(), xhtml.end(), alt), end; it != end; ++it) alts += (*it)[1].str() + "\n";
    for (const char* cell : {"Document.pageCount", "the number of pages (int)", "Method / Attribute", "Description"})
      EXPECT_NE(alts.find(cell), std::string::npos) << cell << " in " << alts.substr(0, 1000);
  }
  if (std::string(c.file) == "docs/demo-issue-340.pdf") {
    size_t internal = 0;
    for (size_t at = 0; (at = first.find("<a href=\"#", at)) != std::string::npos; ++at) ++internal;
    EXPECT_GT(internal, 0u) << "links between pages";
  }
  if (HaveEpubCheck()) {
    std::string report;
    EXPECT_EQ(EpubCheck(book, &report), 0) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EpubCorpusConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& info) { return std::string(info.param.name); });

// A page range: page 3 links back to page 1 (converted after it) and to page 2 (not converted).
TEST(EpubConversion, LinksWithAPageRange) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  pdf.page("BT /F1 14 Tf 72 700 Td (First page title) Tj ET BT /F1 12 Tf 72 400 Td (Lower on the first page) Tj ET");
  pdf.page("BT /F1 14 Tf 72 700 Td (Second page) Tj ET");
  pdf.page("BT /F1 14 Tf 72 700 Td (Go to first) Tj ET BT /F1 14 Tf 72 600 Td (Go to second) Tj ET "
           "BT /F4 14 Tf 72 500 Td (Bold & <odd> text) Tj ET");
  pdf.goToLink(2, 70, 695, 200, 715, 0, 420).goToLink(2, 70, 595, 200, 615, 1, 792);
  pdf.uriLink(2, 70, 495, 300, 515, "http://example.com/a?b=1&c=2");
  ASSERT_TRUE(pdf.save(src / "links.pdf"));
  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(src / "links.pdf", kDestEpub);
  rec->setConvertPages("3,1");
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  CheckedBook b;
  ReadBook(rec->destFilePathName(), b);
  const std::string& x = b.entries["OEBPS/Text/1.html"];
  // Page 3 is the book's first page, page 1 its second; page 2 is not in the book.
  EXPECT_LT(x.find("Go to first"), x.find("First page title"));
  // The link back to page 1 leads to the anchor above the line at its target position.
  EXPECT_NE(x.find("<a href=\"#C1\">Go to first</a>"), std::string::npos) << x;
  EXPECT_LT(x.find("First page title"), x.find("<a id=\"C1\"></a>"));
  EXPECT_LT(x.find("<a id=\"C1\"></a>"), x.find("Lower on the first page"));
  EXPECT_NE(x.find("\t\tGo to second<br/>"), std::string::npos) << x;
  EXPECT_NE(x.find("<a href=\"http://example.com/a?b=1&amp;c=2\"><b>Bold &amp; &lt;odd&gt; text</b></a>"), std::string::npos) << x;
  EXPECT_TRUE(b.entries.count("OEBPS/Images/cover.jpg")) << "page 1 is converted, as the book's second page";
  if (HaveEpubCheck()) {
    std::string report;
    EXPECT_EQ(EpubCheck(rec->destFilePathName(), &report), 0) << report;
  }
}

// A cancelled conversion leaves neither a book nor the package folder.
TEST(EpubConversion, CancelLeavesNothing) {
  brisktest::TempDir src;
  ASSERT_TRUE(brisktest::WriteHelloPdf(src / "hello.pdf", 2));
  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(src / "hello.pdf", kDestEpub);
  PDFConverterImp* job = h.m_job.get();
  bool sawPackage = false;
  job->setCheckpointHook([&](const PDFFileInfo&, int, EJobCheckpoint point) {
    if (point != EJobCheckpoint::BeforeFinish) return;
    sawPackage = fs::exists(GetWorkDir() + "/EPubDir/mimetype");
    job->stop();  // on the job's own thread this only cancels
  });
  h.Run();
  EXPECT_TRUE(sawPackage);
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_TRUE(h.OutputNames().empty());
  EXPECT_FALSE(fs::exists(GetWorkDir() + "/EPubDir"));
}

// Pictures that cannot be written: the book fails with the reason instead of ending done without
// them. Files of the converting process cannot grow beyond 48 KB (a file-size limit, which names
// itself; a full work folder is JobOutputs.AFullWorkFolderIsNamedAsTheReason), which the small XHTML
// parts pass and the pictures of noise do not.
TEST(EpubConversion, PicturesThatCannotBeWrittenFailTheBook) {
  brisktest::TempDir src;
  std::vector<uint8_t> rgb(static_cast<size_t>(400) * 400 * 3);
  uint32_t seed = 12345;
  for (uint8_t& v : rgb) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  brisktest::PdfFixture pdf;
  pdf.image("Im0", 400, 400, rgb);
  for (int k = 0; k < 3; ++k)
    pdf.page("q 300 0 0 300 72 300 cm /Im0 Do Q BT /F1 12 Tf 72 250 Td (A picture of noise above) Tj ET");
  ASSERT_TRUE(pdf.save(src / "pictures.pdf"));

  jobtest::CJobHarness h;
  PDFFileInfo* rec = h.Add(src / "pictures.pdf", kDestEpub);
  const int outcome = brisktest::RunWithFileSizeLimit(48 * 1024, [&] {
    h.Run();
    if (rec->stateIndex() == kStateDone) std::fprintf(stderr, "done: %s\n", rec->destFilePathName().c_str());
    else std::fprintf(stderr, "failed: %s\n", rec->failReason().c_str());
    return rec->stateIndex() == kStateFailed && rec->failReason() == kFileTooLargeReason && h.OutputNames().empty();
  });
  EXPECT_EQ(outcome, 1) << "the book fails with \"" << kFileTooLargeReason << "\" and leaves nothing";
  // Without the limit the same book converts with its pictures (the job above ran in a child).
  h.Run();
  ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  CheckedBook book;
  ReadBook(rec->destFilePathName(), book);
  EXPECT_GE(book.pictures.size(), 3u);
}
