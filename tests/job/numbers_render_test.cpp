// Numbers tables as LibreOffice renders them: every cell's text stands inside its row. The corpus's
// ruled tables are converted to Numbers, LibreOffice renders each sheet of the package onto one PDF
// page (so that no row is cut between pages), and the words pdftotext finds there, with their
// boxes, are checked against the bands between the rules LibreOffice draws: the words of a row
// stand in one band, no band holds words of two rows, and no word crosses a rule.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {


// ---- the rules LibreOffice draws (MuPDF) ----

// The vertical positions of the horizontal rules of each page: stroked or filled paths at most 3
// points high and wider than 4 points.
struct CRuleDevice {
  fz_device super;
  std::vector<float>* rules;
};

void NoteRule(CRuleDevice* d, fz_rect r) {
  if (r.y1 - r.y0 <= 3 && r.x1 - r.x0 > 4) d->rules->push_back((r.y0 + r.y1) / 2);
}

void RuleFill(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*, const float*,
              float, fz_color_params) {
  NoteRule(reinterpret_cast<CRuleDevice*>(dev), fz_bound_path(ctx, path, nullptr, ctm));
}

// A stroked line counts by its own extent: its bounds with the stroke grow by the miter limit.
void RuleStroke(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
  NoteRule(reinterpret_cast<CRuleDevice*>(dev), fz_bound_path(ctx, path, nullptr, ctm));
}

// Rules per page, each list sorted with rules less than a point apart merged; empty when MuPDF
// cannot read the file.
std::vector<std::vector<float>> PageRules(const std::string& pdf) {
  std::vector<std::vector<float>> pages;
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) return pages;
  fz_register_document_handlers(ctx);
  fz_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = fz_open_document(ctx, pdf.c_str());
    const int count = fz_count_pages(ctx, doc);
    pages.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      fz_page* page = fz_load_page(ctx, doc, i);
      CRuleDevice* dev = fz_new_derived_device(ctx, CRuleDevice);
      dev->rules = &pages[static_cast<size_t>(i)];
      dev->super.fill_path = RuleFill;
      dev->super.stroke_path = RuleStroke;
      fz_run_page(ctx, page, &dev->super, fz_identity, nullptr);
      fz_close_device(ctx, &dev->super);
      fz_drop_device(ctx, &dev->super);
      fz_drop_page(ctx, page);
    }
  }
  fz_always(ctx) fz_drop_document(ctx, doc);
  fz_catch(ctx) pages.clear();
  fz_drop_context(ctx);
  for (std::vector<float>& rules : pages) {
    std::sort(rules.begin(), rules.end());
    std::vector<float> merged;
    for (float y : rules)
      if (merged.empty() || y - merged.back() > 1) merged.push_back(y);
    rules = merged;
  }
  return pages;
}

// ---- the words LibreOffice shows (pdftotext -bbox) ----

struct CShownWord {
  int page;
  float top, bottom;
  std::string text;
};

std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
  return s;
}

std::vector<CShownWord> ShownWords(const std::string& pdf) {
  const std::string html = RunCommand("pdftotext -bbox -enc UTF-8 " + Quote(pdf) + " - 2>/dev/null");
  std::vector<CShownWord> words;
  static const std::regex token(R"re(<page |<word xMin="[-0-9.]+" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">([^<]*)</word>)re");
  int page = -1;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), token); it != std::sregex_iterator(); ++it) {
    if ((*it)[0].str() == "<page ") {
      ++page;
      continue;
    }
    words.push_back({page, std::stof((*it)[1].str()), std::stof((*it)[2].str()), Unescape((*it)[3].str())});
  }
  return words;
}

// ---- the rows the package holds ----

// The words of every non-empty table row of the package, tables in document order: the words of
// its text cells (LibreOffice shows a number cell's value in a form of its own).
struct CRowWords {
  std::vector<std::string> text;
};

// The rows of the package's tables, and the words of the cells that span several rows (they stand
// anywhere within their rows, so no single band is theirs).
struct CPackageRows {
  std::vector<CRowWords> rows;
  std::vector<std::string> spanning;
};

void SplitWords(const std::string& s, std::vector<std::string>& out) {
  std::string w;
  for (char c : s + " ") {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
}

// The text of a cell's paragraphs, one blank between paragraphs and for a tab or a line break.
void CellText(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata) out += child.value();
    const std::string name = child.name();
    if (name == "sf:tab" || name == "sf:br" || name == "sf:p") out += " ";
    CellText(child, out);
  }
}

CPackageRows PackageRows(const std::string& numbers) {
  CPackageRows out;
  const std::string xml = docxtest::ReadZip(numbers)["index.xml"];
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return out;
  for (pugi::xpath_node model : doc.select_nodes("//ls:workspace//sf:tabular-model")) {
    const pugi::xml_node grid = model.node().child("sf:grid");
    const int columns = grid.attribute("sf:numcols").as_int();
    if (columns <= 0) continue;
    std::vector<CRowWords> table(static_cast<size_t>(grid.attribute("sf:numrows").as_int()));
    int k = 0;
    for (pugi::xml_node cell : grid.child("sf:datasource").children()) {
      const size_t row = static_cast<size_t>(k++ / columns);
      if (row >= table.size()) break;
      const std::string kind = cell.name();
      if (kind == "sf:n" && cell.attribute("sf:row-span").as_int() > 1) out.spanning.push_back(cell.attribute("sf:v").value());
      if (kind != "sf:t") continue;
      std::string text;
      CellText(cell, text);
      SplitWords(text, cell.attribute("sf:row-span").as_int() > 1 ? out.spanning : table[row].text);
    }
    for (CRowWords& row : table)
      if (!row.text.empty()) out.rows.push_back(row);
  }
  return out;
}

}  // namespace

TEST(NumbersRender, LibreOfficeShowsEveryCellTextInsideItsRow) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus not found";
  if (RunCommand("command -v soffice").empty() || RunCommand("command -v pdftotext").empty())
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  for (const char* name : {"medicine.pdf", "multiple_tables.pdf"}) {
    SCOPED_TRACE(name);
    CJobHarness h;
    PDFFileInfo* rec = h.Add(corpus / "tables" / name, kDestNumbers);
    h.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::string numbers = rec->destFilePathName();
    brisktest::TempDir work;
    RunCommand("timeout 600 soffice -env:UserInstallation=file://" + (work.path() / "profile").string() +
               " --headless --norestore --convert-to "
               "'pdf:calc_pdf_Export:{\"SinglePageSheets\":{\"type\":\"boolean\",\"value\":\"true\"}}' --outdir " + Quote(work.str()) + " " + Quote(numbers) +
               " >/dev/null 2>&1");
    std::filesystem::path renderedPdf = work.path() / std::filesystem::path(numbers).filename();
    renderedPdf.replace_extension(".pdf");
    ASSERT_TRUE(std::filesystem::exists(renderedPdf)) << "LibreOffice wrote no PDF";

    const CPackageRows package = PackageRows(numbers);
    const std::vector<CRowWords>& rows = package.rows;
    ASSERT_FALSE(rows.empty());
    auto spanning = [&](const std::string& w) {
      return std::count(package.spanning.begin(), package.spanning.end(), w) != 0;
    };
    const std::vector<std::vector<float>> rules = PageRules(renderedPdf.string());
    ASSERT_FALSE(rules.empty());
    // The bands between neighbouring rules, page by page, each with the words whose middle lies in
    // it; a word that crosses a rule is reported.
    struct CBand {
      int page;
      float top, bottom;
      std::vector<std::string> words;
    };
    std::vector<CBand> bands;
    for (size_t p = 0; p < rules.size(); ++p)
      for (size_t i = 0; i + 1 < rules[p].size(); ++i)
        bands.push_back({static_cast<int>(p), rules[p][i], rules[p][i + 1], {}});
    std::set<std::string> rendered;  // every word of the rendering, in a band or not
    for (const CShownWord& w : ShownWords(renderedPdf.string())) {
      rendered.insert(w.text);
      if (w.page < 0 || static_cast<size_t>(w.page) >= rules.size()) continue;
      // A word's box runs from its font's ascent to its descent, a little beyond its letters: a
      // rule through its middle half crosses the letters (the text of a cell spanning rows stands
      // across the rules between them).
      const float quarter = (w.bottom - w.top) / 4;
      for (float y : rules[static_cast<size_t>(w.page)])
        EXPECT_FALSE(w.top + quarter < y && y < w.bottom - quarter && !spanning(w.text))
            << "\"" << w.text << "\" crosses the rule at " << y << " on page " << w.page + 1;
      const float middle = (w.top + w.bottom) / 2;
      for (CBand& b : bands)
        if (b.page == w.page && b.top < middle && middle < b.bottom) b.words.push_back(w.text);
    }
    // A word that one row holds alone names that row. No band holds words of two rows (text pushed
    // out of its row), and the words of each row that the rendering shows lie in one band. Words
    // that several rows share, and words LibreOffice cut at a cell's right edge or that pdftotext
    // runs together with the next cell's, name no row.
    std::map<std::string, std::vector<size_t>> owners;
    for (size_t r = 0; r < rows.size(); ++r)
      for (const std::string& w : rows[r].text)
        if (owners[w].empty() || owners[w].back() != r) owners[w].push_back(r);
    auto ownerOf = [&](const std::string& w) -> long {
      const auto it = owners.find(w);
      return it != owners.end() && it->second.size() == 1 && !spanning(w) ? static_cast<long>(it->second[0]) : -1;
    };
    std::map<size_t, std::set<size_t>> bandsOfRow;
    for (size_t b = 0; b < bands.size(); ++b) {
      std::set<size_t> held;
      for (const std::string& w : bands[b].words)
        if (const long r = ownerOf(w); r >= 0) {
          held.insert(static_cast<size_t>(r));
          bandsOfRow[static_cast<size_t>(r)].insert(b);
        }
      std::string shown;
      for (const std::string& w : bands[b].words) shown += w + " ";
      EXPECT_LE(held.size(), 1u) << "one band between two rules holds words of " << held.size() << " rows: " << shown;
    }
    size_t named = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      std::string shown;
      for (const std::string& w : rows[r].text) shown += w + " ";
      bool own = false;
      for (const std::string& w : rows[r].text) own = own || (ownerOf(w) >= 0 && rendered.count(w) != 0);
      if (!own) continue;
      ++named;
      EXPECT_EQ(bandsOfRow[r].size(), 1u) << "the row \"" << shown << "\" stands in " << bandsOfRow[r].size() << " bands";
    }
    EXPECT_GT(named, rows.size() / 2);
  }
}
