// RTF documents opened by real clients: LibreOffice converts them to PDF (page count, page sizes,
// text in order, pictures) and to DOCX (tables read by python-docx). Hand-built pages check the
// hard cases; a handful of corpus PDFs go through the reader and the writer as the job drives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>

#include "RtfLib/RTFConvert/RTFWriter.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

namespace fs = std::filesystem;
using namespace rtftest;
using docxtest::RunShell;
using docxtest::ShellQuote;

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The share of `expected` that `actual` holds in the same order: the length of the longest common
// subsequence of the two word lists over the length of `expected` (bit-parallel LCS).
double InOrderShare(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  if (expected.empty()) return 1.0;
  const size_t m = expected.size(), blocks = (m + 63) / 64;
  std::map<std::string, std::vector<uint64_t>> match;  // positions of each word in `expected`
  for (size_t i = 0; i < m; ++i) {
    std::vector<uint64_t>& bits = match[expected[i]];
    if (bits.empty()) bits.assign(blocks, 0);
    bits[i / 64] |= uint64_t{1} << (i % 64);
  }
  std::vector<uint64_t> v(blocks, ~uint64_t{0});
  for (const std::string& word : actual) {
    const auto it = match.find(word);
    if (it == match.end()) continue;
    // V = (V + (V & M)) | (V & ~M), the addition carrying across the blocks.
    uint64_t carry = 0;
    for (size_t b = 0; b < blocks; ++b) {
      const uint64_t u = v[b] & it->second[b];
      const uint64_t sum = v[b] + u + carry;
      carry = (sum < v[b] || (carry != 0 && sum == v[b])) ? 1 : 0;
      v[b] = sum | (v[b] & ~it->second[b]);
    }
  }
  size_t ones = 0;
  for (size_t b = 0; b < blocks; ++b) {
    uint64_t bits = v[b];
    if (b == blocks - 1 && m % 64 != 0) bits &= (uint64_t{1} << (m % 64)) - 1;
    ones += static_cast<size_t>(__builtin_popcountll(bits));
  }
  return static_cast<double>(m - ones) / static_cast<double>(m);
}

struct PdfInfo {
  int pages = 0;
  std::vector<std::pair<double, double>> sizes;
};

PdfInfo ReadPdfInfo(const fs::path& pdf) {
  PdfInfo info;
  std::string text;
  RunShell("pdfinfo -f 1 -l 1000 " + ShellQuote(pdf), &text);
  const size_t pages = text.find("Pages:");
  if (pages != std::string::npos) info.pages = std::atoi(text.c_str() + pages + 6);
  for (int i = 1; i <= info.pages; ++i) {
    char label[32];
    snprintf(label, sizeof label, "Page %4d size:", i);
    const size_t at = text.find(label);
    double w = 0, h = 0;
    if (at != std::string::npos && sscanf(text.c_str() + at + strlen(label), " %lf x %lf", &w, &h) == 2) info.sizes.emplace_back(w, h);
  }
  return info;
}

// Converts the files with LibreOffice (private profile) into `outDir` as `format`.
int ConvertWithOffice(const fs::path& temp, const std::string& files, const fs::path& outDir, const std::string& format) {
  const std::string profile = "file://" + (temp / "lo-profile").string();
  return RunShell("timeout 600 soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to " + format +
                  " --outdir " + ShellQuote(outDir) + files);
}

// Every page of the PDF through the reader and the RTF writer, as the conversion job drives them.
bool ConvertPdfToRtf(const fs::path& pdf, const fs::path& rtf) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestDoc, 1);
  const int pages = reader.Open(pdf.wstring(), "", "");
  if (pages <= 0) return false;
  CRTFWriter writer;
  if (!writer.StartDocument(pages, 1, rtf.wstring(), L"", L"", GetWidthOfString)) return false;
  for (int n = 1; n <= pages; ++n) {
    nsPDFData::CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (page == nullptr || !writer.WritePage(page, n)) return false;
  }
  return writer.Finish();
}

CTextLine* Para(std::initializer_list<const wchar_t*> words, float left = 72) {
  auto* line = new CTextLine(nsPDFData::emLine);
  size_t i = 0;
  for (const wchar_t* w : words) line->m_lstWords.push_back(Word(w, ++i == words.size() ? 0 : 1));
  return Group({line}, left, 6);
}

}  // namespace

TEST(RtfOffice, HandBuiltDocumentOpensWithItsTextTablesAndPictures) {
  brisktest::TempDir temp;
  const fs::path doc = temp / "hand.doc";
  CRTFWriter writer;
  ASSERT_TRUE(writer.StartDocument(2, 1, doc.wstring(), L"", L"", nullptr));

  // Page 1 (Letter): hostile and non-ASCII text, a linked and decorated line, a 3 x 3 table with a
  // merged cell, two columns, a picture and a filled rectangle.
  auto first = Page(612, 792);
  CTextWord* linked = Word(L"linkword");
  linked->m_iLinkType = 1;
  linked->m_strLink = L"http://example.com/a b\"c";
  linked->m_bUnderline = true;
  linked->m_iUnderlineType = 1;
  CTextWord* bold = Word(L"boldword", 0);
  bold->m_bBold = true;
  auto* merged = Cell(2, 2, 3, 3, L"mergedcell");
  merged->m_fillColor = {220, 220, 220, 255};
  first->m_lstObjects.push_back(Flow({Block(
      Rect(72, 72, 468, 200),
      {Para({L"opening", L"{brace}", L"back\\slash", L"\u00e9t\u00e9", L"\u4e2d\u6587", L"tab\there"}),
       Group({Line({linked, bold})}, 72, 6),
       TableGroup(Table({150, 174, 198, 222}, {72, 192, 312, 432},
                        {Cell(1, 1, 1, 1, L"a1"), Cell(1, 2, 1, 2, L"b1"), Cell(1, 3, 1, 3, L"c1"), Cell(2, 1, 2, 1, L"a2"),
                         merged, Cell(3, 1, 3, 1, L"a3")})),
       Para({L"closing", L"words"})})}));
  first->m_lstObjects.push_back(Flow({Block(Rect(72, 300, 216, 100), {Para({L"leftcol", L"text"}, 0)}),
                                      Block(Rect(324, 300, 216, 100), {Para({L"rightcol", L"text"}, 0)})}));
  first->m_lstImages.push_back(Picture(Rect(350, 500, 120, 90), JpegBytes(64, 48)));
  first->m_vecPaths.push_back(RectanglePath(Rect(60, 60, 492, 150), true));
  first->m_vecPaths.back()->m_fillColor = {230, 230, 250, 255};
  first->m_vecPaths.push_back(
      Path(Rect(400, 650, 100, 100), {Segment(400, 650, 500, 650), Segment(500, 650, 450, 750), Segment(450, 750, 400, 650)}, true));
  // Page 2 (A4 landscape): a text box and text.
  auto second = Page(841.89f, 595.28f);
  second->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 600, 100), {Para({L"second", L"page", L"words"})})}));
  auto* box = new nsPDFData::CTextBoxItem();
  box->m_layout = Rect(100, 400, 200, 20);
  box->m_pText = Block(Rect(100, 400, 200, 20), {Para({L"floating", L"note"}, 0)});
  second->m_vecTextBoxes.push_back(box);
  ASSERT_TRUE(writer.WritePage(first.get(), 1));
  ASSERT_TRUE(writer.WritePage(second.get(), 2));
  ASSERT_TRUE(writer.Finish());
  ASSERT_EQ(CheckRtfSyntax(brisktest::ReadFileBytes(doc)), "");

  const fs::path out = temp / "out";
  ASSERT_EQ(ConvertWithOffice(temp.path(), " " + ShellQuote(doc), out, "pdf"), 0);
  const fs::path pdf = out / "hand.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  const PdfInfo info = ReadPdfInfo(pdf);
  ASSERT_EQ(info.pages, 2);
  ASSERT_EQ(info.sizes.size(), 2u);
  EXPECT_NEAR(info.sizes[0].first, 612, 1);
  EXPECT_NEAR(info.sizes[0].second, 792, 1);
  EXPECT_NEAR(info.sizes[1].first, 841.89, 1);
  EXPECT_NEAR(info.sizes[1].second, 595.28, 1);
  std::string text;
  ASSERT_EQ(RunShell("pdftotext -layout " + ShellQuote(pdf) + " -", &text), 0);
  const std::vector<std::string> words = SplitWords(text);
  EXPECT_EQ(InOrderShare({"opening", "{brace}", "back\\slash", "\u00e9t\u00e9", "\u4e2d\u6587", "tabhere", "linkword", "boldword",
                          "a1", "b1", "c1", "a2", "mergedcell", "a3", "closing", "words", "leftcol", "text", "rightcol", "text",
                          "second", "page", "words"},
                         words),
            1.0)
      << text;
  EXPECT_NE(text.find("floating note"), std::string::npos) << text;
  EXPECT_EQ(InOrderShare({"a", "b", "c", "d"}, {"b", "x", "c", "a", "d"}), 0.75);
  std::string images;
  ASSERT_EQ(RunShell("pdfimages -list " + ShellQuote(pdf), &images), 0);
  const std::vector<std::string> fields = SplitWords(images);
  const auto row = std::find(fields.begin(), fields.end(), "image");
  ASSERT_GE(std::distance(row, fields.end()), 3) << images;
  EXPECT_EQ(*(row + 1), "64") << images;
  EXPECT_EQ(*(row + 2), "48") << images;

  // The table as Word sees it: three rows, the merged cell over two rows and two columns.
  ASSERT_EQ(ConvertWithOffice(temp.path(), " " + ShellQuote(doc), out, "docx"), 0);
  ASSERT_TRUE(fs::exists(out / "hand.docx"));
  std::string tables;
  ASSERT_EQ(RunShell("/usr/bin/python3 -c 'import docx,sys; d=docx.Document(sys.argv[1]); "
                     "[print(\"|\".join(c.text for c in r.cells)) for t in d.tables for r in t.rows]' " +
                         ShellQuote(out / "hand.docx"),
                     &tables),
            0);
  EXPECT_EQ(tables, "a1|b1|c1\na2|mergedcell|mergedcell\na3|mergedcell|mergedcell\n");
  // The triangle is a freeform of its three corners, not its box.
  ASSERT_EQ(ConvertWithOffice(temp.path(), " " + ShellQuote(doc), out, "odt"), 0);
  std::string content;
  ASSERT_EQ(RunShell("unzip -p " + ShellQuote(out / "hand.odt") + " content.xml", &content), 0);
  EXPECT_EQ(CountOf(content, "draw:type=\"0\""), 2u) << content.substr(0, 3000);
  EXPECT_NE(content.find("A L 1000 2000 A"), std::string::npos) << "the apex is a point of the outline";

  std::string links;
  ASSERT_EQ(RunShell("unzip -p " + ShellQuote(out / "hand.docx") + " word/_rels/document.xml.rels", &links), 0);
  // The address keeps its blank and quote: the quoting kept it one address.
  EXPECT_NE(links.find("Target=\"http://example.com/a b&quot;c\""), std::string::npos) << links;
}

// A handful of corpus files: the document opens, has the source's pages and page sizes, and holds
// most of the source's words in order.
TEST(RtfOffice, CorpusFilesConvertWithTheirPagesAndWords) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  brisktest::TempDir temp;
  const char* files[] = {"docs/demo.pdf", "docs/demo-section-spacing.pdf", "docs/demo-image.pdf", "tables/good_energy.pdf",
                         "tables/row_span_2.pdf", "docs/demo-image-vector-graphic.pdf"};
  std::string list;
  for (const char* file : files) {
    const fs::path source = corpus / file;
    const fs::path rtf = temp / (source.stem().string() + ".doc");
    ASSERT_TRUE(ConvertPdfToRtf(source, rtf)) << file;
    EXPECT_EQ(CheckRtfSyntax(brisktest::ReadFileBytes(rtf)), "") << file;
    list += " " + ShellQuote(rtf);
  }
  const fs::path out = temp / "out";
  ASSERT_EQ(ConvertWithOffice(temp.path(), list, out, "pdf"), 0);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const fs::path source = corpus / file;
    const fs::path pdf = out / (source.stem().string() + ".pdf");
    ASSERT_TRUE(fs::exists(pdf));
    const PdfInfo want = ReadPdfInfo(source), got = ReadPdfInfo(pdf);
    EXPECT_EQ(got.pages, want.pages);
    ASSERT_EQ(got.sizes.size(), want.sizes.size());
    for (size_t i = 0; i < want.sizes.size(); ++i) {
      EXPECT_NEAR(got.sizes[i].first, want.sizes[i].first, 1.0) << "page " << i + 1;
      EXPECT_NEAR(got.sizes[i].second, want.sizes[i].second, 1.0) << "page " << i + 1;
    }
    // Words in order by either reading of the pages: as pdftotext orders the text, or line by line
    // across the page (-layout), which suits tables and boxes placed beside the text.
    double share = 0;
    for (const char* mode : {"", "-layout "}) {
      std::string sourceText, resultText;
      ASSERT_EQ(RunShell(std::string("pdftotext ") + mode + ShellQuote(source) + " -", &sourceText), 0);
      ASSERT_EQ(RunShell(std::string("pdftotext ") + mode + ShellQuote(pdf) + " -", &resultText), 0);
      share = std::max(share, InOrderShare(SplitWords(sourceText), SplitWords(resultText)));
    }
    EXPECT_GE(share, 0.85) << "words in order: " << share;
    std::cout << file << ": " << share << " of the words in order\n";
  }
}

// Rows whose cells hold several lines may grow where Writer sets the lines taller than the page
// did, so no row of numbers is clipped away (demo-whisper_2_3, pages 22 to 26 hold such tables);
// section breaks and the paragraph after a table take no room, so that a table that reaches down
// to the page's foot keeps a one-page file on one page (demo-table-bottom); rows whose lines fit
// keep their exact heights and tabbed lines keep their stops, so the ruled page of
// demo-table-close-underline, whose table ends at the page's foot, stays one page with all its text.
TEST(RtfOffice, TableRowsKeepTheirTextAndTheirPage) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  if (RunShell("command -v soffice") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  brisktest::TempDir temp;
  std::string list;
  for (const char* file : {"docs/demo-whisper_2_3.pdf", "docs/demo-table-bottom.pdf", "docs/demo-table-close-underline.pdf"}) {
    const fs::path source = corpus / file;
    const fs::path rtf = temp / (source.stem().string() + ".doc");
    ASSERT_TRUE(ConvertPdfToRtf(source, rtf)) << file;
    list += " " + ShellQuote(rtf);
  }
  const std::string rtf = brisktest::ReadFileBytes(temp / "demo-whisper_2_3.doc");
  EXPECT_NE(rtf.find("\\trrh"), std::string::npos);
  const fs::path out = temp / "out";
  ASSERT_EQ(ConvertWithOffice(temp.path(), list, out, "pdf"), 0);

  // Every word of the result tables of pages 22 to 26 (the numbers among them) is in the book.
  std::string sourceText, resultText;
  ASSERT_EQ(RunShell("pdftotext -f 22 -l 26 " + ShellQuote(corpus / "docs/demo-whisper_2_3.pdf") + " -", &sourceText), 0);
  ASSERT_EQ(RunShell("pdftotext " + ShellQuote(out / "demo-whisper_2_3.pdf") + " -", &resultText), 0);
  std::map<std::string, int> have;
  for (const std::string& w : SplitWords(resultText)) ++have[w];
  size_t numbers = 0, missingNumbers = 0;
  std::string missing;
  for (const std::string& w : SplitWords(sourceText)) {
    const bool number = w.find_first_not_of("0123456789.,-") == std::string::npos && w.find_first_of("0123456789") != std::string::npos;
    numbers += number;
    if (have[w]-- > 0) continue;
    missing += w + " ";
    missingNumbers += number;
  }
  EXPECT_GT(numbers, 500u);
  EXPECT_EQ(missingNumbers, 0u) << "missing: " << missing;
  EXPECT_LE(SplitWords(missing).size(), 5u) << "missing: " << missing;

  EXPECT_EQ(ReadPdfInfo(out / "demo-table-bottom.pdf").pages, 1);

  EXPECT_EQ(ReadPdfInfo(out / "demo-table-close-underline.pdf").pages, 1);
  ASSERT_EQ(RunShell("pdftotext " + ShellQuote(corpus / "docs/demo-table-close-underline.pdf") + " -", &sourceText), 0);
  ASSERT_EQ(RunShell("pdftotext " + ShellQuote(out / "demo-table-close-underline.pdf") + " -", &resultText), 0);
  have.clear();
  for (const std::string& w : SplitWords(resultText)) ++have[w];
  std::vector<std::string> lost;
  for (const std::string& w : SplitWords(sourceText))
    if (have[w]-- <= 0) lost.push_back(w);
  // Every price and every line is there, the last ones ("Des Moines, Iowa 50309") on the page;
  // three link texts that the page squeezes (e.g. "Minnesota" of "Minnesota Ethanol") come out
  // cut in two by Writer.
  for (const char* w : {"Des", "Moines,", "50309", "NYMEX", "1.8954", "Avg"}) EXPECT_GT(have.count(w), 0u) << w;
  EXPECT_LE(lost.size(), 3u) << "missing: " << ::testing::PrintToString(lost);
  for (const std::string& w : lost) EXPECT_EQ(w.find_first_of("0123456789"), std::string::npos) << w;
}
