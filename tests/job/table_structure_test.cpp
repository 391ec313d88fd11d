// Tables whose structure used to come out wrong, converted by the job to Word and to Excel by the
// ruling lines and read back with python-docx and openpyxl: columns set by white space under
// horizontal rules only, label cells spanning several rows, captions above a ruled table and table
// areas drawn a few points outside the rules. The expected cells are written by hand from the
// fixtures; text that is no table must give no table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "job/TableCheck.h"

namespace {

using namespace tabletest;

// The statistics table in a full grid of rules.
Content RuledStats(float top = 100) {
  Content c = StatsText(top);
  for (size_t r = 0; r <= kStats.size(); ++r) c.hrule(72, 380, top + 20 * static_cast<float>(r));
  for (float x : {72.f, 190.f, 250.f, 310.f, 380.f}) c.vrule(x, top, top + 20 * static_cast<float>(kStats.size()));
  return c;
}

}  // namespace

// A caption or title line above the top rule stays a paragraph before the table; a title inside
// the table's frame (its verticals enclose it) stays the table's first row.
TEST(TableStructure, CaptionsAboveTheTableStayParagraphs) {
  std::vector<Case> cases;
  for (float gap : {6.f, 20.f}) {
    // A rule under the page's heading above the caption, as reports draw them.
    Content c = RuledStats();
    c.text(72, 60, "Section 6 Results").hrule(72, 380, 66).text(72, 100 - gap - 2, "Table 6.1: Rates by country");
    cases.push_back({gap < 10 ? "caption6" : "caption20", c.str(), kStats, {"Table 6.1: Rates by country"}});
  }
  {
    // A caption above a filled header band as wide as the table.
    Content c;
    c.band(72, 100, 308, 20, "0.8 0.1 0.1").text(72, 92, "Table 6.2: Rates by country");
    Content body = RuledStats();
    cases.push_back({"captionband", c.str() + body.str(), kStats, {"Table 6.2: Rates by country"}});
  }
  {
    // A title row inside the frame, above the header.
    Content c = RuledStats(120);
    c.hrule(72, 380, 100).vrule(72, 100, 120).vrule(380, 100, 120).text(80, 114, "Rates by country");
    Rows cells{{"Rates by country", "Rates by country", "Rates by country", "Rates by country"}};
    cells.insert(cells.end(), kStats.begin(), kStats.end());
    cases.push_back({"titleinside", c.str(), cells, {}});
  }
  RunCases(cases);
}

// A table area drawn outside the table's outer rules gives the table as ruled, no empty rows or
// columns around it however far out it was drawn; an area drawn larger over text keeps the text in
// its margin.
TEST(TableStructure, AreasDrawnAroundTheRulesAddNoEmptyRing) {
  std::vector<Case> cases;
  static const std::vector<std::string> names = {"area3", "area12", "area18", "area40"};
  const float outs[] = {3, 12, 18, 40};
  for (size_t i = 0; i < names.size(); ++i) {
    const float out = outs[i];
    Case c{names[i].c_str(), RuledStats().str(), kStats, {}};
    c.area = {{72 - out, 100 - out}, {308 + 2 * out, 120 + 2 * out}};
    cases.push_back(c);
  }
  {
    // Each side at its own distance: 5 left, 30 above, 60 right, 18 below.
    Case c{"arealopsided", RuledStats().str(), kStats, {}};
    c.area = {{67, 70}, {308 + 5 + 60, 120 + 30 + 18}};
    cases.push_back(c);
  }
  // A ruled row left empty at the foot of the table is the table's own: it stays whether the area
  // was drawn on the rules, a little inside them or far outside.
  static const std::vector<std::string> emptyRowNames = {"emptyrowon", "emptyrowinside", "emptyrow40"};
  const float emptyRowOuts[] = {0, -3, 40};
  for (size_t i = 0; i < emptyRowNames.size(); ++i) {
    const float out = emptyRowOuts[i];
    Content page = RuledStats();
    page.hrule(72, 380, 240);
    for (float x : {72.f, 190.f, 250.f, 310.f, 380.f}) page.vrule(x, 220, 240);
    Case c{emptyRowNames[i].c_str(), page.str(), kStats, {}};
    c.cells.push_back(std::vector<std::string>(4, ""));
    c.area = {{72 - out, 100 - out}, {308 + 2 * out, 140 + 2 * out}};
    cases.push_back(c);
  }
  {
    // 70 points above and 80 below: the table's column rules run along less than half of the drawn
    // height, and along more than half of it once the top and bottom stand on the table.
    Case c{"areatall", RuledStats().str(), kStats, {}};
    c.area = {{52, 30}, {348, 270}};
    cases.push_back(c);
  }
  {
    // Drawn 12 points outside on three sides and down over a source line 16 points below the table.
    Content page = RuledStats();
    page.text(80, 236, "Source: survey");
    Case c{"areamargin", page.str(), kStats, {}};
    c.cells.push_back(std::vector<std::string>(4, "Source: survey"));
    c.area = {{60, 88}, {332, 157}};
    cases.push_back(c);
  }
  RunCases(cases);
}

// Columns set by white space under horizontal rules only: the body's columns come from the gaps its
// text leaves clear, and a header cell over several columns stays one merged cell.
TEST(TableStructure, ColumnsSetByWhiteSpaceComeApart) {
  std::vector<Case> cases;
  const float bottom = 100 + 20 * static_cast<float>(kStats.size());
  {
    // Framed left and right, a rule under every row.
    Content c = StatsText();
    for (size_t r = 0; r <= kStats.size(); ++r) c.hrule(72, 380, 100 + 20 * static_cast<float>(r));
    c.vrule(72, 100, bottom).vrule(380, 100, bottom);
    cases.push_back({"rowrules", c.str(), kStats, {}});
  }
  {
    // Framed, rules only above and below the header and at the bottom.
    Content c = StatsText();
    c.hrule(72, 380, 100).hrule(72, 380, 120).hrule(72, 380, bottom).vrule(72, 100, bottom).vrule(380, 100, bottom);
    cases.push_back({"headerrules", c.str(), kStats, {}});
  }
  {
    // Framed, vertical rules between the columns in the header row only.
    Content c = StatsText();
    c.hrule(72, 380, 100).hrule(72, 380, 120).hrule(72, 380, bottom).vrule(72, 100, bottom).vrule(380, 100, bottom);
    for (float x : {190.f, 250.f, 310.f}) c.vrule(x, 100, 120);
    cases.push_back({"headerverticals", c.str(), kStats, {}});
  }
  {
    // Two header rows, "Rate (%)" over the three years and "Country" over both rows, ruled in the
    // header only.
    Content c;
    c.text(80, 114, "Country").text(200, 114, "Rate (%)");
    for (size_t r = 0; r < kStats.size(); ++r) {
      std::vector<std::string> cells = kStats[r];
      if (r == 0) cells[0].clear();
      c.row(kCols, 134 + 20 * static_cast<float>(r), cells);
    }
    const float end = bottom + 20;
    c.hrule(72, 380, 100).hrule(190, 380, 120).hrule(72, 380, 140).hrule(72, 380, end);
    c.vrule(72, 100, end).vrule(380, 100, end).vrule(190, 100, 140).vrule(250, 120, 140).vrule(310, 120, 140);
    Rows cells{{"Country", "Rate (%)", "Rate (%)", "Rate (%)"}, {"Country", "2019", "2020", "2021"}};
    cells.insert(cells.end(), kStats.begin() + 1, kStats.end());
    cases.push_back({"spanningheader", c.str(), cells, {}});
  }
  RunCases(cases);
}

// Ruled grids with a label cell over several rows: the label stays in its cell and every value in
// its own column.
TEST(TableStructure, WordsStayInTheCellThatHoldsTheirCentre) {
  // A narrow label column at the left of a wide table, each label set a little below the middle of
  // its cell, where the text reads it on one line with the row below the middle.
  std::vector<Case> cases;
  const std::vector<std::string> years = {"2000", "2005", "2010", "2015", "2020"};
  {
    // A year over its "Men" and "Women" rows.
    Content c;
    const std::vector<float> xs = {76, 116, 196, 266, 336, 406, 476};
    std::vector<std::string> header = {"Year", "Sex"};
    header.insert(header.end(), years.begin(), years.end());
    c.row(xs, 114, header);
    const Rows body = {{"2019", "Men", "12", "13", "14", "15", "16"},
                       {"2019", "Women", "22", "23", "24", "25", "26"},
                       {"2020", "Men", "32", "33", "34", "35", "36"},
                       {"2020", "Women", "42", "43", "44", "45", "46"}};
    for (size_t r = 0; r < body.size(); ++r) {
      std::vector<std::string> cells = body[r];
      cells[0].clear();
      c.row(xs, 134 + 20 * static_cast<float>(r), cells);
    }
    c.text(76, 151, "2019").text(76, 191, "2020");
    for (float y : {100.f, 120.f, 160.f, 200.f}) c.hrule(72, 540, y);
    for (float y : {140.f, 180.f}) c.hrule(112, 540, y);
    for (float x : {72.f, 112.f, 190.f, 260.f, 330.f, 400.f, 470.f, 540.f}) c.vrule(x, 100, 200);
    Rows cells{header};
    cells.insert(cells.end(), body.begin(), body.end());
    cases.push_back({"yearspan", c.str(), cells, {}});
  }
  {
    // A category over three rows.
    Content c;
    const std::vector<float> xs = {76, 121, 206, 278, 350, 422, 494};
    std::vector<std::string> header = {"Kind", "Item"};
    header.insert(header.end(), years.begin(), years.end());
    c.row(xs, 112, header);
    const Rows body = {{"Fruit", "Apple", "3", "4", "5", "6", "7"}, {"Fruit", "Pear", "5", "6", "7", "8", "9"},
                       {"Fruit", "Plum", "2", "3", "4", "5", "6"},  {"Veg", "Bean", "4", "5", "6", "7", "8"},
                       {"Veg", "Kale", "1", "2", "3", "4", "5"},    {"Veg", "Leek", "6", "7", "8", "9", "10"}};
    for (size_t r = 0; r < body.size(); ++r) {
      std::vector<std::string> cells = body[r];
      cells[0].clear();
      c.row(xs, 128 + 16 * static_cast<float>(r), cells);
    }
    c.text(76, 147, "Fruit").text(76, 195, "Veg");
    for (float y : {100.f, 116.f, 164.f, 212.f}) c.hrule(72, 560, y);
    for (float y : {132.f, 148.f, 180.f, 196.f}) c.hrule(117, 560, y);
    for (float x : {72.f, 117.f, 200.f, 272.f, 344.f, 416.f, 488.f, 560.f}) c.vrule(x, 100, 212);
    Rows cells{header};
    cells.insert(cells.end(), body.begin(), body.end());
    cases.push_back({"categoryspan", c.str(), cells, {}});
  }
  RunCases(cases);
}

// Text in a frame that is no table gives no table in Word.
TEST(TableStructure, TextThatIsNoTableGivesNoTable) {
  std::vector<Negative> negatives;
  auto framed = [](Content& c, float top, float bottom) {
    c.hrule(72, 540, top).hrule(72, 540, bottom).vrule(72, top, bottom).vrule(540, top, bottom);
  };
  const std::vector<std::string> prose = {
      "The survey was carried out in all", "regions over two years and covers", "both urban and rural households",
      "with a sample of about ten thousand", "families chosen at random from the", "census lists of the previous year",
      "and visited twice by the same team", "of trained interviewers in person"};
  {
    Content c;
    for (size_t i = 0; i < prose.size(); ++i) {
      c.text(80, 120 + 14 * static_cast<float>(i), prose[i]);
      c.text(310, 120 + 14 * static_cast<float>(i), prose[prose.size() - 1 - i]);
    }
    framed(c, 104, 236);
    negatives.push_back({"twocolumns", c.str()});
  }
  {
    // Justified: the words of each line spread over the same width, word by word.
    Content c;
    for (size_t i = 0; i < prose.size(); ++i) {
      std::vector<std::string> words;
      std::istringstream in(prose[i]);
      for (std::string w; in >> w;) words.push_back(w);
      float x = 80;
      const float spare = 440 - 5.2f * static_cast<float>(prose[i].size());
      for (const std::string& w : words) {
        c.text(x, 120 + 14 * static_cast<float>(i), w);
        x += 5.2f * static_cast<float>(w.size() + 1) + spare / static_cast<float>(words.size() - 1);
      }
    }
    framed(c, 104, 236);
    negatives.push_back({"justified", c.str()});
  }
  {
    // A form: labels and the lines to write on.
    Content c;
    const char* labels[] = {"Name", "Address", "Town", "Postcode", "Telephone"};
    for (int i = 0; i < 5; ++i) {
      c.text(80, 130 + 24.f * static_cast<float>(i), labels[i]);
      c.hrule(160, 520, 132 + 24.f * static_cast<float>(i));
    }
    framed(c, 110, 250);
    negatives.push_back({"form", c.str()});
  }
  {
    // A list with leaders to page numbers.
    Content c;
    const char* items[] = {"Introduction", "Methods", "Results by region", "Discussion", "Annexes"};
    for (int i = 0; i < 5; ++i) {
      const float y = 124 + 16.f * static_cast<float>(i);
      c.text(80, y, items[i]).text(200, y, std::string(54, '.')).text(500, y, std::to_string(3 + 7 * i));
    }
    framed(c, 108, 200);
    negatives.push_back({"leaders", c.str()});
  }
  ExpectNoTables(negatives);
}

// The first table of multiple_tables.pdf with a table area drawn round it 18 points outside its
// rules, or 40 points outside on every side but the foot (the paragraph under the table stays
// outside the area): Word has the table's 7 rows and 4 columns, no ring of empty cells round them.
TEST(TableStructure, LooseAreaRoundACorpusTableGivesItsCells) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty() || !fs::exists(corpus / "tables/multiple_tables.pdf")) GTEST_SKIP() << "no corpus";
  const fs::path pdf = corpus / "tables/multiple_tables.pdf";
  const Rows want = {{"1", "Ghfhbdhj", "1", "Hgfdhgjsdhjdsf"}, {"Vgvhgh", "Hj", "Hj", "Hj"},
                     {"Hj", "Hj", "Hj", "Hj"},                   {"Hj", "Hj", "J", "Hj"},
                     {"V", "C", "D", "Gfhj"},                     {"Hjb", "B", "Jhbh", "Hj"},
                     {"Hjdhshj", "Hjhjhh", "Ddnj", "dsxv"}};
  jobtest::CJobHarness h;
  std::vector<PDFFileInfo*> recs;
  for (const float out : {18.f, 40.f}) {
    const float below = 18;
    PDFFileInfo* rec = h.Add(pdf, kDestDocx);
    // The table's frame as detection finds it: the topmost table of the page.
    rec->detectTable(1, nullptr, false, false);
    const nsPDFData::CGrid* first = nullptr;
    for (const nsPDFData::CGrid* g : rec->getGrids(1))
      if (!first || g->m_layout.pos.y < first->m_layout.pos.y) first = g;
    ASSERT_NE(first, nullptr);
    const nsPDFData::CLayout frame = first->m_layout;
    rec->clearGrid(1);
    nsPDFData::CGrid* area = rec->allocGrid();
    area->m_pageNum = 1;
    area->m_layout = {{frame.pos.x - out, frame.pos.y - out}, {frame.siz.sx + 2 * out, frame.siz.sy + out + below}};
    ASSERT_TRUE(rec->addGrid(area));
    rec->detectTableArea(area, false, false);
    recs.push_back(rec);
  }
  h.Run();
  for (PDFFileInfo* rec : recs) {
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::string word = ReadBack("docx", rec->destFilePathName());
    const std::vector<Rows> tables = WordTables(word);
    ASSERT_EQ(tables.size(), 1u) << word;
    EXPECT_EQ(tables.front(), want) << word;
  }
}
