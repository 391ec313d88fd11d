// Packages written from hand-built pages, opened by real clients: the package check, python-docx,
// and LibreOffice converting them to PDF (page count, page sizes, text in order).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <cstring>
#include <tuple>

#include "DocxLib/DocxGenerate/DocxWriter.h"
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
