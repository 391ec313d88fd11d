// Packages written from hand-built pages, opened by real clients: the package check, python-docx
// (paragraphs, sections, table cells), and LibreOffice converting them to PDF (page count, page
// sizes, text in order, pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <cstring>
#include <tuple>

#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "Common/BaseData/TableData.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;
using brisktest::TempDir;

namespace {

// Runs a command through the shell; returns its exit status and standard output.
int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::string out;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (output != nullptr) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether `expected` occurs in `actual` in order (other words may stand between).
bool InOrder(const std::vector<std::string>& expected, const std::vector<std::string>& actual, std::string* missing) {
  size_t j = 0;
  for (const std::string& w : expected) {
    while (j < actual.size() && actual[j] != w) ++j;
    if (j == actual.size()) {
      *missing = w;
      return false;
    }
    ++j;
  }
  return true;
}

using Blocks = std::vector<std::vector<std::wstring>>;  // the words of every block, in order

// A page of several flows as the layout leaves them: a one-block flow of two paragraphs (one
// linked word to the web and one to page `linkPage`), a spacer, a two-column flow, another spacer
// and a closing one-block flow. The words of each block are appended to `blocks`.
std::unique_ptr<CTextPage> RichPage(int number, float width, float height, int linkPage, Blocks& blocks) {
  auto page = Page(width, height);
  page->m_nPageNum = number;
  int n = 0;
  auto word = [&](int spaces) {
    wchar_t name[32];
    swprintf(name, 32, L"r%dw%03d", number, ++n);
    blocks.back().push_back(name);
    return Word(name, spaces);
  };
  auto lineOf = [&](int count, bool last) {
    auto* line = new CTextLine(nsPDFData::emLine);
    for (int i = 0; i < count; ++i) line->m_lstWords.push_back(word(i == count - 1 && last ? 0 : 1));
    return line;
  };
  auto group = [&](float left, float right, int lines, int perLine) {
    CTextLine* g = Group({}, left, 8);
    g->m_fRightIndent = right;
    for (int l = 0; l < lines; ++l) g->m_lstChildren.push_back(lineOf(perLine, l == lines - 1));
    return g;
  };
  const float right = width - 72 - 468;

  blocks.emplace_back();
  CTextLine* first = group(72, right, 2, 6);
  auto* web = dynamic_cast<CTextWord*>(dynamic_cast<CTextLine*>(first->m_lstChildren.front())->m_lstWords.front());
  web->m_iLinkType = 1;
  web->m_strLink = L"http://example.com/?a=1&b=2";
  CTextLine* second = group(72, right, 1, 5);
  auto* internal = dynamic_cast<CTextWord*>(dynamic_cast<CTextLine*>(second->m_lstChildren.front())->m_lstWords.back());
  internal->m_iLinkType = 3;
  internal->m_strLink = std::to_wstring(linkPage);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 468, 80), {first, second})}));
  page->m_lstObjects.push_back(Spacer(24));
  // Two columns: the blocks start at the column's left edge.
  blocks.emplace_back();
  CTextLine* left = group(0, 0, 3, 3);
  blocks.emplace_back();
  CTextLine* rightCol = group(0, 0, 3, 3);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 200, 216, 100), {left}), Block(Rect(324, 200, 216, 100), {rightCol})}));
  page->m_lstObjects.push_back(Spacer(24));
  blocks.emplace_back();
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 360, 468, 40), {group(72, right, 1, 4)})}));
  return page;
}

struct Document {
  std::string name;
  int pages = 0;                      // pages written
  std::vector<std::pair<int, int>> sizes;  // expected page sizes in points (within 1)
  Blocks blocks;
};

}  // namespace

TEST(DocxOffice, PackagesOpenInPythonDocxAndLibreOffice) {
  TempDir temp;
  std::vector<Document> docs;

  // Three pages: Letter with flows, columns and links; A4 with text; a page without text.
  {
    Document d{"mixed", 3, {{612, 792}, {595, 842}, {612, 792}}, {}};
    CDocxWriter writer;
    ASSERT_TRUE(writer.startDocument(3, 1, 1, Wide((temp / "mixed.docx").string()), ResourceFolder(), Wide(temp.str())));
    auto p1 = RichPage(1, 612, 792, 3, d.blocks);
    auto p2 = RichPage(2, 595.276f, 841.89f, 1, d.blocks);
    auto p3 = Page(612, 792);
    p3->m_nPageNum = 3;
    ASSERT_TRUE(writer.writePage(p1.get(), 1));
    ASSERT_TRUE(writer.writePage(p2.get(), 2));
    ASSERT_TRUE(writer.writePage(p3.get(), 3));
    ASSERT_TRUE(writer.endDocument());
    docs.push_back(d);
  }
  // 1, 50 and 120 generated pages (the last two spilled to chunks); and 2 of 5 announced pages.
  for (const auto& [name, announced, written] : std::vector<std::tuple<std::string, int, int>>{
           {"one", 1, 1}, {"fifty", 50, 50}, {"long", 120, 120}, {"skipped", 5, 2}}) {
    Document d{name, written, {}, {}};
    CDocxWriter writer;
    ASSERT_TRUE(writer.startDocument(announced, 1, 1, Wide((temp / (name + ".docx")).string()), ResourceFolder(), Wide(temp.str())));
    for (int n = 1; n <= written; ++n) {
      auto page = RichPage(n, 612, 792, 1, d.blocks);
      ASSERT_TRUE(writer.writePage(page.get(), n));
      d.sizes.emplace_back(612, 792);
    }
    ASSERT_TRUE(writer.endDocument());
    docs.push_back(d);
  }

  std::string list;
  for (const Document& d : docs) {
    const fs::path docx = temp / (d.name + ".docx");
    EXPECT_EQ(CheckPackage(docx), std::vector<std::string>()) << d.name;
    // python-docx reads the paragraphs (it leaves out hyperlink text, so check plain words).
    std::string text;
    ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import docx,sys; d=docx.Document(sys.argv[1]); "
                  "print(\" \".join(p.text for p in d.paragraphs)); print(len(d.sections))' " + Quote(docx), &text), 0)
        << d.name;
    EXPECT_NE(text.find(Narrow(d.blocks.front()[1])), std::string::npos) << d.name;
    // Five sections per page of flows and spacers, one for a page without text.
    const int sections = d.name == "mixed" ? 11 : 5 * d.pages;
    EXPECT_NE(text.find("\n" + std::to_string(sections) + "\n"), std::string::npos) << d.name;
    EXPECT_NE(text.find(Narrow(d.blocks.back().back())), std::string::npos) << d.name;
    list += " " + Quote(docx);
  }

  const fs::path pdfDir = temp / "pdf";
  const std::string profile = "file://" + (temp / "lo-profile").string();
  ASSERT_EQ(RunCommand("soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to pdf --outdir " +
                Quote(pdfDir) + list),
            0);
  for (const Document& d : docs) {
    const fs::path pdf = pdfDir / (d.name + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << d.name;
    std::string info;
    ASSERT_EQ(RunCommand("pdfinfo -f 1 -l 1000 " + Quote(pdf), &info), 0);
    EXPECT_NE(info.find("Pages:           " + std::to_string(d.pages) + "\n"), std::string::npos) << d.name << info;
    for (size_t i = 0; i < d.sizes.size(); ++i) {
      char label[32];
      snprintf(label, sizeof label, "Page %4zu size:", i + 1);
      const size_t at = info.find(label);
      ASSERT_NE(at, std::string::npos) << d.name << " page " << i + 1 << "\n" << info;
      double width = 0, height = 0;
      ASSERT_EQ(sscanf(info.c_str() + at + strlen(label), " %lf x %lf", &width, &height), 2);
      EXPECT_NEAR(width, d.sizes[i].first, 1.0) << d.name << " page " << i + 1;
      EXPECT_NEAR(height, d.sizes[i].second, 1.0) << d.name << " page " << i + 1;
    }
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext " + Quote(pdf) + " -", &text), 0);
    // Every word is there, and the words of each block (a column of its own) are in order.
    const std::vector<std::string> actual = SplitWords(text);
    for (const auto& block : d.blocks) {
      std::vector<std::string> expected;
      for (const std::wstring& w : block) expected.push_back(Narrow(w));
      std::string missing;
      ASSERT_TRUE(InOrder(expected, actual, &missing)) << d.name << ": " << missing;
    }
  }
}

namespace {

// A flow of one block at `rect` with the given children.
CTextLine* OneBlockFlow(const CLayout& rect, std::initializer_list<CTextLine*> children) {
  return Flow({Block(rect, children)});
}

CTextLine* TextGroup(std::initializer_list<const wchar_t*> words, float left, const CLayout& rect) {
  auto* line = new CTextLine(nsPDFData::emLine);
  size_t i = 0;
  for (const wchar_t* w : words) line->m_lstWords.push_back(Word(w, ++i == words.size() ? 0 : 1));
  CTextLine* group = Group({line}, left, 6);
  group->m_layout = rect;
  return group;
}

// A 3 x 3 table at x 72 whose cell over rows 2-3 and columns 2-3 is merged and shaded.
nsPDFData::CLogicTable* MergedTable(float top, const std::wstring& prefix) {
  auto* merged = Cell(2, 2, 3, 3, prefix + L"merged");
  merged->m_fillColor = {192, 192, 192, 255};
  merged->m_nTopBorderStyle = 1;
  return Table({top, top + 24, top + 48, top + 72}, {72, 192, 312, 432},
               {Cell(1, 1, 1, 1, prefix + L"a1"), Cell(1, 2, 1, 2, prefix + L"b1"), Cell(1, 3, 1, 3, prefix + L"c1"),
                Cell(2, 1, 2, 1, prefix + L"a2"), merged, Cell(3, 1, 3, 1, prefix + L"a3")});
}

}  // namespace

TEST(DocxOffice, TablesDrawingsAndTextBoxesOpenInPythonDocxAndLibreOffice) {
  TempDir temp;
  const fs::path docx = temp / "drawings.docx";
  const std::string jpeg = JpegBytes(64, 48);
  ASSERT_FALSE(jpeg.empty());
  CDocxWriter writer;
  ASSERT_TRUE(writer.startDocument(2, 1, 1, Wide(docx.string()), ResourceFolder(), Wide(temp.str())));

  // Page 1: a paragraph, a table with a merged cell, a paragraph; a shaded rectangle behind the
  // text, a dashed rule, a picture, a box of text turned upward and an upright one.
  auto first = Page(612, 792);
  first->m_nPageNum = 1;
  first->m_lstObjects.push_back(OneBlockFlow(
      Rect(72, 72, 468, 200), {TextGroup({L"opening", L"words"}, 72, Rect(72, 72, 468, 20)),
                               TableGroup(MergedTable(100, L"p1")), TextGroup({L"closing", L"words"}, 72, Rect(72, 180, 468, 20))}));
  first->m_vecPaths.push_back(RectanglePath(Rect(60, 60, 492, 150), true, 1));
  first->m_vecPaths.back()->m_fillColor = {230, 230, 250, 255};
  first->m_vecPaths.push_back(Path(Rect(72, 300, 468, 0), {Segment(72, 300, 540, 300, true, 2)}, false, 2));
  first->m_lstImages.push_back(Picture(Rect(350, 500, 120, 90), jpeg, 3));
  auto* turned = new nsPDFData::CTextBoxItem();
  turned->m_layout = Rect(20, 400, 20, 150);
  turned->m_iAngle = 90;
  turned->m_pText = Block(Rect(20, 400, 20, 150), {TextGroup({L"sideways"}, 0, Rect(20, 400, 20, 150))});
  first->m_vecTextBoxes.push_back(turned);
  auto* upright = new nsPDFData::CTextBoxItem();
  upright->m_pText = Block(Rect(100, 650, 200, 20), {TextGroup({L"floating", L"note"}, 0, Rect(100, 650, 200, 20))});
  first->m_vecTextBoxes.push_back(upright);

  // Page 2: a table first (the drawings' anchor paragraph stands before it), then text.
  auto second = Page(612, 792);
  second->m_nPageNum = 2;
  second->m_lstObjects.push_back(OneBlockFlow(
      Rect(72, 72, 468, 200), {TableGroup(MergedTable(72, L"p2")), TextGroup({L"final", L"words"}, 72, Rect(72, 160, 468, 20))}));
  second->m_vecPaths.push_back(RectanglePath(Rect(400, 400, 50, 50), false, 1));

  ASSERT_TRUE(writer.writePage(first.get(), 1));
  ASSERT_TRUE(writer.writePage(second.get(), 2));
  ASSERT_TRUE(writer.endDocument());
  EXPECT_EQ(CheckPackage(docx), std::vector<std::string>());
  EXPECT_EQ(ReadZip(docx).at("word/media/image/7.jpeg"), jpeg);

  // python-docx sees two tables whose merged cell covers rows 2-3 and columns 2-3.
  std::string tables;
  ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import docx,sys; d=docx.Document(sys.argv[1]); "
                       "[print(\"|\".join(c.text for c in r.cells)) for t in d.tables for r in t.rows]' " + Quote(docx),
                       &tables),
            0);
  EXPECT_EQ(tables,
            "p1a1|p1b1|p1c1\np1a2|p1merged|p1merged\np1a3|p1merged|p1merged\n"
            "p2a1|p2b1|p2c1\np2a2|p2merged|p2merged\np2a3|p2merged|p2merged\n");

  const fs::path pdfDir = temp / "pdf";
  const std::string profile = "file://" + (temp / "lo-profile").string();
  ASSERT_EQ(RunCommand("soffice -env:UserInstallation=" + profile + " --headless --norestore --convert-to pdf --outdir " +
                       Quote(pdfDir) + " " + Quote(docx)),
            0);
  const fs::path pdf = pdfDir / "drawings.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  std::string info;
  ASSERT_EQ(RunCommand("pdfinfo " + Quote(pdf), &info), 0);
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  std::string text;
  ASSERT_EQ(RunCommand("pdftotext -layout " + Quote(pdf) + " -", &text), 0);
  const std::vector<std::string> words = SplitWords(text);
  std::string missing;
  EXPECT_TRUE(InOrder({"opening", "p1a1", "p1b1", "p1c1", "p1a2", "p1merged", "p1a3", "closing", "floating", "p2a1",
                       "p2b1", "p2c1", "p2a2", "p2merged", "p2a3", "final"},
                      words, &missing))
      << missing << "\n" << text;
  EXPECT_NE(text.find("sideways"), std::string::npos);
  // The picture reaches page 1 with its pixel size.
  std::string images;
  ASSERT_EQ(RunCommand("pdfimages -list " + Quote(pdf), &images), 0);
  const std::vector<std::string> fields = SplitWords(images);
  const auto row = std::find(fields.begin(), fields.end(), "image");
  ASSERT_GE(std::distance(row, fields.end()), 4) << images;
  EXPECT_EQ(*(row - 2), "1");
  EXPECT_EQ(*(row + 1), "64");
  EXPECT_EQ(*(row + 2), "48");
  EXPECT_EQ(std::count(fields.begin(), fields.end(), "image"), 1) << images;
}
