// Whole conversions of the corpus to Keynote packages, read back by real clients: libetonyek's
// key2text must print the words of every page model in the order of the slides, and LibreOffice's
// presentation import must find every slide and the merged cells of a ruled table.
#include <gtest/gtest.h>

#include <algorithm>

#include "Common/BaseData/TableData.h"
#include "iwork/keynote/KeynoteWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/iwork/IWorkTextCheck.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using docxtest::RunShell;
using docxtest::ShellQuote;
using namespace nsPDFData;

// The text of a page model in the order the slide shows it: per top-level group the tables first
// (they go straight to the slide), then the group's text boxes; then the free text items, again
// tables first.
class ModelText {
 public:
  void Page(const CTextPage& page) {
    for (CTextBase* object : page.m_lstObjects) {
      std::string boxes;
      if (auto* group = dynamic_cast<CTextLine*>(object))
        for (CTextBase* child : group->m_lstChildren) Block(child, boxes);
      m_text += boxes;
    }
    std::string boxes;
    for (const CTextBoxItem* item : page.m_vecTextBoxes)
      if (item) Block(item->m_pText, boxes, item->m_iAngle == 90 || item->m_iAngle == 270);
    m_text += boxes;
  }
  const std::string& Text() const { return m_text; }

 private:
  void Block(CTextBase* node, std::string& boxes, bool turned = false) {
    if (node == nullptr) return;
    if (auto* table = dynamic_cast<CLogicTable*>(node)) {
      // A table lists its cells by grid position, row by row.
      std::vector<const CLogicUnitCell*> cells;
      for (const CLogicUnitCell* cell : table->m_vecLogicCells)
        if (cell && cell->m_pContent) cells.push_back(cell);
      std::stable_sort(cells.begin(), cells.end(), [](const CLogicUnitCell* a, const CLogicUnitCell* b) {
        const CBaseUnitCellNum &p = a->m_startUnitCell, &q = b->m_startUnitCell;
        return p.m_iRowNum != q.m_iRowNum ? p.m_iRowNum < q.m_iRowNum : p.m_iColNum < q.m_iColNum;
      });
      for (const CLogicUnitCell* cell : cells) Lines(cell->m_pContent, m_text);
      return;
    }
    auto* block = dynamic_cast<CTextLine*>(node);
    if (block == nullptr) return;
    if (block->m_type == emLine) {
      Lines(block, boxes, turned);
      return;
    }
    for (CTextBase* child : block->m_lstChildren) {
      if (dynamic_cast<CLogicTable*>(child)) Block(child, boxes);
      else Lines(child, boxes, turned);
    }
  }
  // The words of the lines; on a line of horizontal text, a run that overlaps the previous one or
  // follows it closer than a tenth of its font size (less than readers take for a word gap)
  // continues it: a word set in pieces reads as one on the page.
  static void Lines(CTextBase* node, std::string& out, bool turned = false) {
    auto* line = dynamic_cast<CTextLine*>(node);
    if (line == nullptr) return;
    const CTextWord* previous = nullptr;
    for (CTextBase* w : line->m_lstWords) {
      auto* word = dynamic_cast<CTextWord*>(w);
      if (word == nullptr) continue;
      const bool joined = !turned && previous != nullptr &&
                          word->m_layout.pos.x < previous->m_layout.pos.x + previous->m_layout.siz.sx +
                                                     0.1f * std::max(word->m_fFontSize, previous->m_fFontSize);
      if (!joined) out += " ";
      out += docxtest::Narrow(word->m_strText);
      previous = word;
    }
    out += " ";
    for (CTextBase* child : line->m_lstChildren) Lines(child, out, turned);
  }
  std::string m_text;
};

// Converts every page as the job does; `model` receives the pages' text.
bool ConvertPdfToKeynote(const std::filesystem::path& pdf, const std::filesystem::path& out, const std::string& password,
                         const std::filesystem::path& work, int& pageCount, ModelText& model) {
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(kDestKeynote, 1);
  pageCount = reader.Open(pdf.wstring(), password, password);
  if (pageCount <= 0) return false;
  CKeynoteWriter writer;
  if (!writer.StartDocument(pageCount, out.wstring(), docxtest::ResourceFolder(), work.wstring(), GetWidthOfString)) return false;
  for (int n = 1; n <= pageCount; ++n) {
    reader.SetTempDir((work / "images").wstring());
    CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (!page) return false;
    model.Page(*page);
    if (!writer.WritePage(page, n)) return false;
  }
  const bool ok = writer.Finish(out.parent_path().wstring());
  writer.ReleaseHelpers();
  return ok;
}

size_t SlideCount(const std::filesystem::path& package) {
  auto entries = docxtest::ReadZip(package);
  pugi::xml_document doc;
  const std::string& xml = entries["index.apxl"];
  if (!doc.load_buffer(xml.data(), xml.size())) return 0;
  return doc.select_nodes("/key:presentation/key:slide-list/key:slide").size();
}

TEST(KeynoteCorpus, Key2textReadsEveryPageModelInSlideOrder) {
  const auto pdfs = brisktest::CorpusPdfs({"docs", "tables"});
  if (pdfs.empty()) GTEST_SKIP() << "corpus not found";
  const bool haveKey2text = RunShell("command -v key2text >/dev/null") == 0;
  for (const auto& pdf : pdfs) {
    SCOPED_TRACE(pdf.filename().string());
    brisktest::TempDir dir;
    const auto out = dir / "out.key";
    int pages = 0;
    ModelText model;
    const std::string password = pdf.filename() == "health_protected.pdf" ? "userpass" : "";
    ASSERT_TRUE(ConvertPdfToKeynote(pdf, out, password, dir.path(), pages, model));
    EXPECT_EQ(SlideCount(out), static_cast<size_t>(pages));
    pugi::xml_document doc;
    auto entries = docxtest::ReadZip(out);
    ASSERT_TRUE(doc.load_buffer(entries["index.apxl"].data(), entries["index.apxl"].size()));
    for (const std::string& problem : keynotetest::CheckReferences(doc)) ADD_FAILURE() << problem;
    if (!haveKey2text) continue;
    std::string read;
    ASSERT_EQ(RunShell("key2text " + ShellQuote(out), &read), 0);
    const auto source = iworktest::Words(model.Text()), printed = iworktest::Words(read);
    EXPECT_GE(iworktest::InOrderShare(source, printed), 0.98)
        << "key2text printed " << printed.size() << " words for " << source.size() << " of the page models";
  }
}

}  // namespace

namespace {

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// One LibreOffice run imports two packages as presentations: every slide arrives, and the ruled
// table of row_span_2 stays a table with its merged cells.
TEST(KeynoteCorpusLibreOffice, ImpressImportsSlidesAndMergedCells) {
  const auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  if (RunShell("command -v soffice >/dev/null") != 0) GTEST_SKIP() << "LibreOffice missing";
  brisktest::TempDir dir, profile;
  int demoPages = 0, spanPages = 0;
  ModelText ignored;
  ASSERT_TRUE(ConvertPdfToKeynote(corpus / "docs/demo.pdf", dir / "demo.key", "", dir.path(), demoPages, ignored));
  ASSERT_TRUE(ConvertPdfToKeynote(corpus / "tables/row_span_2.pdf", dir / "row_span_2.key", "", dir.path(), spanPages,
                                  ignored));
  ASSERT_GT(demoPages, 1);
  RunShell("timeout 300 soffice -env:UserInstallation=file://" + profile.str() + " --headless --convert-to odp --outdir " +
           ShellQuote(dir.path()) + " " + ShellQuote(dir / "demo.key") + " " + ShellQuote(dir / "row_span_2.key"));
  ASSERT_TRUE(std::filesystem::exists(dir / "demo.odp")) << "LibreOffice wrote no presentation";
  ASSERT_TRUE(std::filesystem::exists(dir / "row_span_2.odp")) << "LibreOffice wrote no presentation";
  const std::string demo = docxtest::ReadZip(dir / "demo.odp")["content.xml"];
  const std::string span = docxtest::ReadZip(dir / "row_span_2.odp")["content.xml"];
  EXPECT_EQ(CountOf(demo, "<draw:page "), static_cast<size_t>(demoPages));
  EXPECT_EQ(CountOf(span, "<draw:page "), static_cast<size_t>(spanPages));
  EXPECT_EQ(CountOf(span, "<table:table>") + CountOf(span, "<table:table "), 1u);
  EXPECT_GE(CountOf(span, "table:number-rows-spanned=\"3\""), 1u);
  EXPECT_GE(CountOf(span, "<table:covered-table-cell"), 2u);
}

}  // namespace
