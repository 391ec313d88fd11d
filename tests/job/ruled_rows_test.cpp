// Ruled tables whose rules leave some rows or columns undivided, converted by the job to Word and
// to Excel by the ruling lines and read back with python-docx and openpyxl: a body without rules
// between its rows under a ruled header, a label column without the row rules of the figure columns,
// and rules above, under the header and below with one column rule after the labels. The rows and
// columns come from the text; a cell whose text wraps over several lines stays one cell, and a label
// over several rows stays one merged cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

// The statistics table (kStats, StatsText) runs from y = 100 to 220 between these column rules.
constexpr float kTop = 100, kBottom = 220;
const std::vector<float> kColumnRules = {72, 190, 250, 310, 380};

// The width of a text in Helvetica at 10 points (the letters, digits and blanks the fixtures use).
float Width(const std::string& s) {
  static const int lower[26] = {556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500};
  float w = 0;
  for (char ch : s)
    w += ch >= 'a' && ch <= 'z' ? static_cast<float>(lower[ch - 'a']) : ch == ' ' ? 278.f : 667.f;
  return w / 100.f;
}

// A parts list whose descriptions wrap: code, description, unit and quantity; each item's lines
// 12 points apart, items 18 points apart below a header. With rowRules the rows are ruled, else
// only the header is ruled off. The description column's right rule stands 10 points after the
// longest first line, so that each wrapped line's first word would not have fitted above.
Case PartsList(const char* name, bool rowRules) {
  struct Item {
    std::vector<std::vector<std::string>> lines;  // per line: code, description, unit, quantity
  };
  const std::vector<Item> items = {
      {{{"A1", "Hex bolts", "box", "12"}}},
      {{{"B2", "Washers of stainless steel in", "bag", "40"}, {"", "assorted sizes", "", ""}}},
      {{{"C3", "Wall plugs for brick and a", "pack", "7"},
        {"", "concrete wall with screws", "", ""},
        {"", "and a drill bit", "", ""}}},
      {{{"D4", "Nails", "kg", "3"}}},
      // The unit wraps too, on the description's second line.
      {{{"E5", "Hinges of brass with their", "Set", "2"}, {"", "screws and a plate", "of six", ""}}},
  };
  float longest = 0;
  for (const Item& item : items) longest = std::max(longest, Width(item.lines.front()[1]));
  const float descRight = 140 + longest + 10;
  const std::vector<float> xs = {80, 140, descRight + 8, descRight + 68};
  const std::vector<float> rules = {72, 132, descRight, descRight + 60, descRight + 110};
  Content c;
  c.row(xs, 114, {"Code", "Description", "Unit", "Qty"});
  Rows cells{{"Code", "Description", "Unit", "Qty"}};
  std::vector<float> between;
  float y = 120;
  for (const Item& item : items) {
    std::vector<std::string> joined(4);
    for (size_t l = 0; l < item.lines.size(); ++l) {
      c.row(xs, y + 14 + 12 * static_cast<float>(l), item.lines[l]);
      for (size_t k = 0; k < 4; ++k)
        if (!item.lines[l][k].empty()) joined[k] += (joined[k].empty() ? "" : " ") + item.lines[l][k];
    }
    cells.push_back(joined);
    y += 6 + 12 * static_cast<float>(item.lines.size()) + 6;
    between.push_back(y);
  }
  between.pop_back();
  c.hrule(72, rules.back(), 100).hrule(72, rules.back(), 120).hrule(72, rules.back(), y);
  if (rowRules)
    for (float at : between) c.hrule(72, rules.back(), at);
  for (float x : rules) c.vrule(x, 100, y);
  return {name, c.str(), cells, {}};
}

}  // namespace

// Columns ruled and the rows only in part: each body row of the text becomes a row of the table.
TEST(RuledRows, RowsTheRulesLeaveOpenComeFromTheText) {
  std::vector<Case> cases;
  {
    // A frame, every column rule and a rule under the header; no rules between the body rows.
    Content c = StatsText();
    c.hrule(72, 380, kTop).hrule(72, 380, kTop + 20).hrule(72, 380, kBottom);
    for (float x : kColumnRules) c.vrule(x, kTop, kBottom);
    cases.push_back({"unruledbody", c.str(), kStats, {}});
  }
  {
    // Rules under every row across the figure columns only; the label column has none.
    Content c = StatsText();
    c.hrule(72, 380, kTop).hrule(72, 380, kTop + 20).hrule(72, 380, kBottom);
    for (float y = kTop + 40; y < kBottom; y += 20) c.hrule(190, 380, y);
    for (float x : kColumnRules) c.vrule(x, kTop, kBottom);
    cases.push_back({"unruledstub", c.str(), kStats, {}});
  }
  {
    // Rules above, under the header and below, reaching past the text, and one column rule after
    // the labels: no frame, nothing between the figure columns.
    Content c = StatsText();
    c.hrule(66, 386, kTop).hrule(66, 386, kTop + 20).hrule(66, 386, kBottom).vrule(190, kTop, kBottom);
    cases.push_back({"stubruleonly", c.str(), kStats, {}});
  }
  RunCases(cases);
}

// Text that wraps inside a cell stays in its row: descriptions over two and three lines with the
// other columns empty on those lines, and a description wrapping beside a wrapped unit, whether
// the rows are ruled or only the header.
TEST(RuledRows, WrappedCellsStayOneRow) {
  std::vector<Case> cases{PartsList("partsruled", true), PartsList("partsunruled", false)};
  {
    // Two paragraphs side by side under a ruled header, each over two lines set wide apart; the
    // second line of each is indented, so neither reads as the wrapped text of the line above.
    Content c;
    c.row({80, 260}, 114, {"Left side", "Right side"});
    c.row({80, 260}, 134, {"Two lines set flush left", "Two lines that look"});
    c.row({92, 272}, 154, {"with the first indented.", "set flush but are not"});
    c.hrule(72, 440, 100).hrule(72, 440, 120).hrule(72, 440, 162);
    for (float x : {72.f, 252.f, 440.f}) c.vrule(x, 100, 162);
    cases.push_back({"paragraphs", c.str(),
                     {{"Left side", "Right side"},
                      {"Two lines set flush left with the first indented.",
                       "Two lines that look set flush but are not"}},
                     {}});
  }
  RunCases(cases);
}

// A category label over three rows, set in the middle of its rows where the label column has no
// rules between them, stays one merged cell; the rows beside it keep their own cells.
TEST(RuledRows, LabelOverSeveralRowsStaysMerged) {
  Content c;
  const std::vector<float> xs = {76, 136, 206, 266};
  c.row(xs, 114, {"Kind", "Item", "2019", "2020"});
  const Rows body = {{"Fruit", "Apple", "3", "4"}, {"Fruit", "Pear", "5", "6"}, {"Fruit", "Plum", "2", "3"},
                     {"Veg", "Bean", "4", "5"},     {"Veg", "Kale", "1", "2"},   {"Veg", "Leek", "6", "7"}};
  for (size_t r = 0; r < body.size(); ++r) {
    std::vector<std::string> cells = body[r];
    cells[0] = r % 3 == 1 ? cells[0] : "";  // the label level with the middle row of its three
    c.row(xs, 134 + 20 * static_cast<float>(r), cells);
  }
  for (float y : {100.f, 120.f, 180.f, 240.f}) c.hrule(72, 320, y);
  for (float y : {140.f, 160.f, 200.f, 220.f}) c.hrule(130, 320, y);
  for (float x : {72.f, 130.f, 200.f, 260.f, 320.f}) c.vrule(x, 100, 240);
  Rows cells{{"Kind", "Item", "2019", "2020"}};
  cells.insert(cells.end(), body.begin(), body.end());
  std::vector<Case> cases{{"categorymiddle", c.str(), cells, {}}};
  {
    // Two records a group, no rule between them, the group's name in the middle of its two lines
    // (as a table of size classes sets each industry beside its two measures).
    Content g;
    const std::vector<float> gx = {80, 180, 260};
    g.row(gx, 114, {"Sector", "Measure", "Limit"});
    const Rows groups = {{"Mining", "Staff", "1000"}, {"Mining", "Income", "4000"},
                         {"Retail", "Staff", "300"},  {"Retail", "Income", "2000"},
                         {"Transport", "Staff", "500"}, {"Transport", "Income", "3000"}};
    for (size_t r = 0; r < groups.size(); ++r) {
      g.row(gx, 134 + 14 * static_cast<float>(r) + 6 * static_cast<float>(r / 2), {"", groups[r][1], groups[r][2]});
      if (r % 2 == 0) g.text(80, 141 + 34 * static_cast<float>(r / 2), groups[r][0]);
    }
    for (float y : {100.f, 120.f, 154.f, 188.f, 222.f}) g.hrule(72, 330, y);
    for (float x : {72.f, 172.f, 252.f, 330.f}) g.vrule(x, 100, 222);
    Rows want{{"Sector", "Measure", "Limit"}};
    want.insert(want.end(), groups.begin(), groups.end());
    cases.push_back({"groupmiddle", g.str(), want, {}});
  }
  RunCases(cases);
}

// A framed table whose middle cell holds words standing apart (a small table of its own) keeps
// the columns its rules draw.
TEST(RuledRows, FramedTableKeepsItsRuledColumns) {
  Content c;
  const std::vector<float> xs = {110, 240, 390};
  c.row(xs, 118, {"9", "8", "7"}).row(xs, 178, {"3", "2", "1"}).text(110, 148, "6").text(390, 148, "4");
  c.row({210, 280}, 142, {"5", "5"}).row({210, 280}, 156, {"5", "5"});
  for (float y : {100.f, 130.f, 166.f, 196.f}) c.hrule(72, 440, y);
  for (float x : {72.f, 190.f, 320.f, 440.f}) c.vrule(x, 100, 196);
  RunCases({{"nestedwords", c.str(), {{"9", "8", "7"}, {"6", "5 5 5 5", "4"}, {"3", "2", "1"}}, {}}});
}
