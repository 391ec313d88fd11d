// Tables found in the corpus's table files, page by page, against what the detection found before
// it took rules from shapes and header rows and columns from the text: no table is lost or shrinks,
// and new or larger tables appear only in the files where rules are drawn by shapes, headers are
// ruled apart or only the rows are ruled.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "tests/support/ModelReader.h"
#include "support/TestDirs.h"

namespace fs = std::filesystem;
using namespace nsPDFData;

namespace {

struct Dim {
  size_t rows, cols;
  bool operator==(const Dim& o) const { return rows == o.rows && cols == o.cols; }
};
using PageTables = std::vector<Dim>;  // in the order the page holds them

void PrintTo(const Dim& d, std::ostream* os) { *os << d.rows << "x" << d.cols; }

void CollectTables(const std::list<CTextBase*>& objects, PageTables& out) {
  for (const CTextBase* o : objects) {
    if (const auto* t = dynamic_cast<const CLogicTable*>(o)) {
      out.push_back({t->m_vecRowPos.size() - 1, t->m_vecColPos.size() - 1});
      continue;
    }
    if (const auto* l = dynamic_cast<const CTextLine*>(o)) CollectTables(l->m_lstChildren, out);
  }
}

// The tables of every page after the Word conversion's passes; empty on failure.
std::vector<PageTables> TablesOf(const fs::path& file) {
  CMuInterface reader;
  brisktest::SetUpModelReader(reader);
  const int pages = reader.Open(file.wstring(), "userpass", "userpass");
  std::vector<PageTables> out;
  for (int n = 1; n <= pages; ++n) {
    CTextPage* page = reader.ConvertPage(n, true, false, false);
    if (!page) return {};
    PageTables tables;
    CollectTables(page->m_lstObjects, tables);
    for (const CTextBoxItem* box : page->m_vecTextBoxes)
      if (box->m_pText) CollectTables({box->m_pText}, tables);
    out.push_back(tables);
  }
  return out;
}

// What the detection found before, per file and page (pages without tables listed empty).
const std::map<std::string, std::vector<PageTables>> kBefore = {
    {"anticlockwise_table_1.pdf", {{}}},
    {"assam.pdf", {{}}},
    {"clockwise_table_2.pdf", {{}}},
    {"diesel_engines.pdf", {{}, {{29, 2}}, {{25, 2}}, {{36, 2}}, {{6, 2}}, {}, {}, {}, {}, {}, {{30, 8}},
                            {{20, 8}, {14, 8}}, {{12, 8}}, {}, {}, {}, {}, {{27, 9}}, {{15, 9}}, {}, {}, {}, {}}},
    {"edge_tol.pdf", {{}}},
    {"empty.pdf", {{}}},
    {"good_energy.pdf", {{}, {}}},
    {"health_protected.pdf", {{}}},
    {"issue_288.pdf", {{}}},
    {"medicine.pdf", {{{29, 10}}}},
    {"multiple_tables.pdf", {{{7, 4}, {3, 3}}}},
    {"only_page_number.pdf", {{}}},
    {"row_span_2.pdf", {{{7, 10}}}},
    {"row_span_3.pdf", {{{7, 10}}}},
    {"split_text_lattice.pdf", {{{45, 12}}}},
    {"tableception.pdf", {{{11, 10}, {2, 9}}}},
};

// The files in which rules are drawn by shapes (filled cells, filled bars, boxes), header rows are
// ruled apart from the body or only the rows are ruled: only there may tables be added or grow.
const std::set<std::string> kShapeRuled = {"anticlockwise_table_1.pdf", "assam.pdf", "clockwise_table_2.pdf",
                                           "good_energy.pdf", "health_protected.pdf"};

}  // namespace

TEST(TableCorpus, NoTableIsLostOrShrinks) {
  const fs::path dir = brisktest::CorpusDir() / "tables";
  if (brisktest::CorpusDir().empty() || !fs::is_directory(dir)) GTEST_SKIP() << "no corpus";
  std::map<std::string, std::vector<PageTables>> after;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    auto before = kBefore.find(name);
    ASSERT_NE(before, kBefore.end()) << "a new corpus file: add what the detection finds in it";
    const std::vector<PageTables> now = TablesOf(entry.path());
    ASSERT_EQ(now.size(), before->second.size());
    for (size_t p = 0; p < now.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      const PageTables& was = before->second[p];
      if (!kShapeRuled.count(name)) {
        EXPECT_EQ(now[p], was);
        continue;
      }
      ASSERT_GE(now[p].size(), was.size());
      for (size_t t = 0; t < was.size(); ++t) {
        EXPECT_GE(now[p][t].rows, was[t].rows);
        EXPECT_GE(now[p][t].cols, was[t].cols);
      }
    }
    after[name] = now;
  }
  // Where shapes draw the rules: the filled bands and white rules of assam.pdf give one table with its
  // title and header rows; the filled label cells of good_energy.pdf a table of two columns, and its
  // tariff tables, ruled only between their rows, tables whose columns come from the text (a header
  // of three rows above the fourteen regions).
  EXPECT_EQ(after["assam.pdf"], (std::vector<PageTables>{{{29, 10}}}));
  EXPECT_EQ(after["good_energy.pdf"], (std::vector<PageTables>{{{7, 2}, {17, 9}, {17, 5}}, {{7, 2}, {17, 9}, {17, 5}}}));
  // The filled row bands of health_protected.pdf, nothing drawn between the columns: the title row,
  // two header rows and the 23 states in eight columns.
  EXPECT_EQ(after["health_protected.pdf"], (std::vector<PageTables>{{{26, 8}}}));
  // The table turned on the page, ruled by filled bars, with its two header rows.
  EXPECT_EQ(after["anticlockwise_table_1.pdf"], (std::vector<PageTables>{{{13, 10}}}));
  // The table turned the other way, ruled only between its title, header, body and notes: its
  // columns come from the text and its body rows from the body's lines (title, two header rows, 28
  // lines of the body, the notes).
  EXPECT_EQ(after["clockwise_table_2.pdf"], (std::vector<PageTables>{{{32, 17}}}));
}

// The tables of the corpus's other documents, in page order (those placed in text boxes after the
// page's own), against what the detection found before captions stayed out of tables: the one change is
// demo-section.pdf, whose caption line "Table 6.1: ..." above the table's header band was the table's
// first row (nine rows, now eight). Rows and columns that the rules leave undivided come from the text:
// in demo-table-empty-cell.pdf the first table's fourteen industries of two unruled lines each are two
// rows each, the name merged over both (17 rows, now 31); in demo-whisper_2_3.pdf five tables ruled
// above, under the header and below, some with one column rule, take their columns and body rows from
// the text (2 x 2 now 6 x 5, 4 x 3 now 16 x 4, 3 x 2 now 6 x 3, 2 x 2 now 8 x 4 and 7 x 15). Its
// records set at little more than the type size apart are rows too: the fourth and fifth tables' bodies
// under their header (3 x 3 now 5 x 3, 3 x 2 now 4 x 2) and the two hyperparameter lists of one name
// and value a line (2 x 2 now 12 x 2 and 5 x 2). Its result tables of figures set about their height
// apart, under booktabs rules and one rule after the model names, take a column per figure and a row
// per model: the fourth table (5 x 3 now 6 x 5: "High", "Mid" and "Low" were one column) and the
// appendix's twenty-one tables of pages 22 to 26 (3 x 2 or 2 x 2 each, every model name in one cell and
// every figure in the next, now 7 to 25 rows of 9 to 18 columns). The invoice of
// demo-table-lattice.pdf, whose total row holds a small drawn circle (a crossed circle before the
// amount in words), is a table of 4 rows and 11 columns; the circle made it none before.
TEST(TableCorpus, DocumentTablesKeepTheirRowsAndColumns) {
  const fs::path dir = brisktest::CorpusDir() / "docs";
  if (brisktest::CorpusDir().empty() || !fs::is_directory(dir)) GTEST_SKIP() << "no corpus";
  const std::map<std::string, PageTables> before = {
      {"demo.pdf", {{11, 4}, {6, 2}, {8, 4}}},
      {"demo-image-vector-graphic.pdf", {{16, 4}}},
      {"demo-section.pdf", {{8, 8}}},
      {"demo-table-border-style.pdf", {{10, 10}}},
      {"demo-table-bottom.pdf", {{3, 3}}},
      {"demo-table-close-underline.pdf", {{34, 13}}},
      {"demo-table-empty-cell.pdf", {{31, 7}, {11, 4}, {17, 7}, {8, 5}, {7, 5}}},
      {"demo-table-lattice-one-cell.pdf", {{2, 6}, {5, 4}}},
      {"demo-table-lattice.pdf", {{4, 11}}},
      {"demo-table-nested.pdf", {{3, 3}, {3, 3}}},
      {"demo-table-shading-highlight.pdf", {{37, 7}}},
      {"demo-table-shading.pdf", {{51, 8}}},
      {"demo-table-weird.pdf", {{4, 3}, {4, 3}}},
      {"demo-table.pdf", {{5, 3}, {7, 6}}},
      {"demo-text-alignment.pdf", {{5, 3}}},
      {"demo-text-scaling.pdf", {{40, 4}}},
      {"demo-text-unnamed-fonts.pdf", {{17, 6}}},
      {"demo-whisper_2_3.pdf", {{6, 5},   {16, 4},  {6, 3},  {6, 5},  {4, 2},  {8, 4},  {2, 3},  {25, 15}, {11, 15},
                                {7, 9},   {7, 14},  {7, 14}, {7, 14}, {7, 18}, {7, 15}, {7, 15}, {7, 15},  {7, 15},
                                {7, 15},  {7, 13},  {7, 15}, {7, 15}, {7, 15}, {7, 15}, {7, 15}, {7, 13},  {7, 14},
                                {7, 9},   {20, 8},  {2, 8},  {12, 2}, {5, 2},  {2, 2}}},
  };
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<PageTables> pages = TablesOf(entry.path());
    ASSERT_FALSE(pages.empty());
    PageTables all;
    for (const PageTables& p : pages) all.insert(all.end(), p.begin(), p.end());
    auto was = before.find(name);
    EXPECT_EQ(all, was == before.end() ? PageTables{} : was->second);
  }
}
