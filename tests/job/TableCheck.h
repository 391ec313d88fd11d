// Checks of the tables a conversion writes, as their users read them: fixture pages written with
// y measured down from the top, the job run to Word and to Excel by the ruling lines, and the
// tables read back with python-docx and openpyxl (tests/job/table_cells.py) against cells written
// by hand.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "job/JobHarness.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"

namespace tabletest {

namespace fs = std::filesystem;
using docxtest::RunShell;
using docxtest::ShellQuote;

using Rows = std::vector<std::vector<std::string>>;

// How a rule is painted: a stroked line, a stroked rectangle 0.4 thick (re), a filled rectangle
// 0.4 thick.
enum class Paint { kStroke, kRect, kFill };

// A page's content with y measured down from the top of a 792-point page.
class Content {
 public:
  // A line from (x0, y0) to (x1, y1) as a path's segment, to be stroked with others as one path.
  static std::string segment(float x0, float y0, float x1, float y1) {
    std::ostringstream s;
    s << x0 << ' ' << 792 - y0 << " m " << x1 << ' ' << 792 - y1 << " l ";
    return s.str();
  }
  Content() { m_s << "0 0 0 RG 0.8 w\n"; }
  // Text in Helvetica with its baseline at y.
  Content& text(float x, float y, const std::string& s, float size = 10) {
    m_s << "BT /F1 " << size << " Tf " << x << ' ' << 792 - y << " Td (" << s << ") Tj ET\n";
    return *this;
  }
  Content& hrule(float x0, float x1, float y) {
    m_s << x0 << ' ' << 792 - y << " m " << x1 << ' ' << 792 - y << " l S\n";
    return *this;
  }
  Content& vrule(float x, float y0, float y1) {
    m_s << x << ' ' << 792 - y0 << " m " << x << ' ' << 792 - y1 << " l S\n";
    return *this;
  }
  // A horizontal or vertical rule from (x0, y0) to (x1, y1), painted as `paint` says.
  Content& rule(float x0, float y0, float x1, float y1, Paint paint) {
    if (paint == Paint::kStroke) {
      m_s << segment(x0, y0, x1, y1) << "S\n";
      return *this;
    }
    const bool hori = y0 == y1;
    const float w = hori ? x1 - x0 : 0.4f, h = hori ? 0.4f : y1 - y0;
    const float x = hori ? x0 : x0 - 0.2f, y = hori ? y0 - 0.2f : y0;
    m_s << x << ' ' << 792 - y - h << ' ' << w << ' ' << h << (paint == Paint::kRect ? " re S\n" : " re f\n");
    return *this;
  }
  Content& band(float x, float y, float w, float h, const char* rgb) {
    m_s << rgb << " rg " << x << ' ' << 792 - y - h << ' ' << w << ' ' << h << " re f 0 g\n";
    return *this;
  }
  // A row of cells whose texts start at the given x, baseline at y.
  Content& row(const std::vector<float>& xs, float y, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size() && i < xs.size(); ++i)
      if (!cells[i].empty()) text(xs[i], y, cells[i]);
    return *this;
  }
  // Content as it stands (colours, widths, paths of its own).
  Content& raw(const std::string& ops) {
    m_s << ops << '\n';
    return *this;
  }
  // One fill path of the rectangles {x, y, width, height} in the current fill colour.
  Content& fillRects(const std::vector<std::array<float, 4>>& boxes) {
    for (const auto& [x, y, w, h] : boxes) m_s << x << ' ' << 792 - y - h << ' ' << w << ' ' << h << " re ";
    m_s << "f\n";
    return *this;
  }
  std::string str() const { return m_s.str(); }

 private:
  std::ostringstream m_s;
};

inline std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  size_t from = 0;
  for (;;) {
    const size_t at = line.find(" | ", from);
    cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return cells;
    from = at + 3;
  }
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline std::string ReadBack(const char* kind, const fs::path& file) {
  std::string out;
  const fs::path script = fs::path(BRISK_SOURCE_DIR) / "tests/job/table_cells.py";
  EXPECT_EQ(RunShell("/usr/bin/python3 " + ShellQuote(script) + " " + kind + " " + ShellQuote(file), &out), 0) << file;
  return out;
}

// The Word tables of a package, each a list of rows.
inline std::vector<Rows> WordTables(const std::string& readBack) {
  std::vector<Rows> tables(1);
  for (const std::string& l : Lines(readBack)) {
    if (l.rfind("P ", 0) == 0) continue;
    if (l == "--") {
      tables.emplace_back();
      continue;
    }
    tables.back().push_back(Split(l));
  }
  tables.pop_back();
  return tables;
}

// Whether the sheet's rows hold the expected cells as one block, nothing written right beside it.
inline bool SheetHolds(const std::string& readBack, const Rows& want, std::string& why) {
  std::vector<std::vector<std::string>> sheet;
  for (const std::string& l : Lines(readBack))
    if (l.rfind("EMPTY-MERGE ", 0) == 0) {
      why = "a merged range without text: " + l;
      return false;
    } else {
      sheet.push_back(Split(l));
    }
  const size_t n = want.front().size();
  for (size_t r = 0; r + want.size() <= sheet.size(); ++r)
    for (size_t c = 0; c + n <= sheet[r].size(); ++c) {
      bool all = true;
      for (size_t i = 0; i < want.size() && all; ++i) {
        const auto& row = sheet[r + i];
        all = row.size() >= c + n && std::equal(want[i].begin(), want[i].end(), row.begin() + static_cast<long>(c)) &&
              (c == 0 || row[c - 1].empty()) && (row.size() == c + n || row[c + n].empty());
      }
      if (all) return true;
    }
  why = "the rows are not in the sheet";
  return false;
}

struct Case {
  const char* name;
  std::string content;
  Rows cells;  // the one table, by rows, a spanning cell's text in each of its places
  std::vector<std::string> paragraphs;  // texts that stay paragraphs before the table in Word
  nsPDFData::CLayout area{{0, 0}, {-1, 0}};  // a table area drawn by the user, when given
  int rotate = 0;     // the page's /Rotate (612 x 792 stored)
  Rows sheetCells{};  // the cells as Excel holds them, when they differ (numbers: "37,499.96" is 37499.96)
};

// Converts every case to Word and to Excel by the ruling lines in one job and reads them back.
inline void RunCases(const std::vector<Case>& cases) {
  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<std::pair<PDFFileInfo*, PDFFileInfo*>> recs;
  for (const Case& c : cases) {
    brisktest::PdfFixture pdf;
    pdf.page(c.content, 612, 792, c.rotate);
    const fs::path file = dir / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(pdf.save(file));
    PDFFileInfo* word = h.Add(file, kDestDocx);
    PDFFileInfo* excel = h.Add(file, kDestXlsx);
    ExcelConvertOption option;
    option.m_detectMethod = 1;
    excel->setExcelOption(option);
    if (c.area.siz.sx > 0)
      for (PDFFileInfo* rec : {word, excel}) {
        nsPDFData::CGrid* g = rec->allocGrid();
        g->m_pageNum = 1;
        g->m_layout = c.area;
        ASSERT_TRUE(rec->addGrid(g));
        rec->detectTableArea(g, false, false);
        ASSERT_NE(g->m_pLogicTable, nullptr) << c.name;
      }
    recs.emplace_back(word, excel);
  }
  h.Run();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(recs[i].first->stateIndex(), kStateDone);
    ASSERT_EQ(recs[i].second->stateIndex(), kStateDone);
    const std::string word = ReadBack("docx", recs[i].first->destFilePathName());
    const std::vector<Rows> tables = WordTables(word);
    EXPECT_EQ(tables.size(), 1u) << word;
    if (tables.size() == 1) {
      EXPECT_EQ(tables.front(), c.cells) << word;
    }
    for (const std::string& p : c.paragraphs)
      EXPECT_NE(word.find("P " + p + "\n"), std::string::npos) << p << "\n" << word;
    const std::string excel = ReadBack("xlsx", recs[i].second->destFilePathName());
    std::string why;
    EXPECT_TRUE(SheetHolds(excel, c.sheetCells.empty() ? c.cells : c.sheetCells, why)) << why << "\n" << excel;
  }
}

struct Negative {
  const char* name;
  std::string content;
};

// Converts every page to Word in one job: each gives no table, and its text stays as paragraphs.
inline void ExpectNoTables(const std::vector<Negative>& negatives) {
  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<PDFFileInfo*> recs;
  for (const Negative& n : negatives) {
    brisktest::PdfFixture pdf;
    pdf.page(n.content);
    ASSERT_TRUE(pdf.save(dir / (std::string(n.name) + ".pdf")));
    recs.push_back(h.Add(dir / (std::string(n.name) + ".pdf"), kDestDocx));
  }
  h.Run();
  for (size_t i = 0; i < negatives.size(); ++i) {
    SCOPED_TRACE(negatives[i].name);
    ASSERT_EQ(recs[i]->stateIndex(), kStateDone);
    const std::string word = ReadBack("docx", recs[i]->destFilePathName());
    EXPECT_TRUE(WordTables(word).empty()) << word;
    EXPECT_NE(word.find("P "), std::string::npos) << word;  // the text is there, as paragraphs
  }
}

// The statistics table of most fixtures: a header and five countries in four columns, rows 20
// points apart from y = 100, the columns' text starting at these x; the table runs from 72 to 380.
inline const std::vector<float> kCols = {80, 200, 260, 320};
inline const Rows kStats = {{"Country", "2019", "2020", "2021"},
                            {"Austria", "8.9", "9.0", "9.1"},
                            {"Belgium", "7.2", "7.4", "7.5"},
                            {"Croatia", "6.1", "6.3", "6.2"},
                            {"Denmark", "5.5", "5.6", "5.8"},
                            {"Estonia", "4.4", "4.6", "4.7"}};

inline Content StatsText(float top = 100) {
  Content c;
  for (size_t r = 0; r < kStats.size(); ++r) c.row(kCols, top + 20 * static_cast<float>(r) + 14, kStats[r]);
  return c;
}

}  // namespace tabletest
