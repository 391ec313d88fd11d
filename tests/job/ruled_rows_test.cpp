// Ruled tables whose rules leave some rows or columns undivided, converted by the job to Word and
// to Excel by the ruling lines and read back with python-docx and openpyxl: a body without rules
// between its rows under a ruled header, a label column without the row rules of the figure columns,
// and rules above, under the header and below with one column rule after the labels. The rows and
// columns come from the text; a cell whose text wraps over several lines stays one cell, and a label
// over several rows stays one merged cell.
#include <gtest/gtest.h>

#include <sstream>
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

// The text broken into lines of at most `width` points, as a word processor wraps it.
std::vector<std::string> Wrap(const std::string& text, float width) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    if (!lines.empty() && Width(lines.back() + " " + word) <= width)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  return lines;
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
  {
    // The same with a total row under a rule across the figure columns alone, which starts a little
    // right of the column rule: it ends at the column rule, adding no empty column beside it.
    Content c = StatsText();
    c.text(80, 248, "Total").text(200, 248, "32.1").text(260, 248, "32.9").text(320, 248, "33.3");
    c.hrule(66, 386, kTop).hrule(66, 386, kTop + 20).hrule(200, 386, 230).hrule(66, 386, 256).vrule(190, kTop, 256);
    Rows cells = kStats;
    cells.push_back({"Total", "32.1", "32.9", "33.3"});
    cases.push_back({"stubrulesum", c.str(), cells, {}});
  }
  {
    // A framed table with a title row over the columns, a header of two lines (each heading over
    // its unit) ruled off, and no rules between the body rows: the header stays one row.
    Content c;
    const std::vector<float> xs = {80, 198, 268, 338};
    c.text(80, 114, "Table 3. Residents by age group").row(xs, 134, {"Age group", "Men", "Women", "Total"});
    for (size_t k = 1; k < xs.size(); ++k) c.text(xs[k], 146, "(thousands)", 8);
    const Rows body = {{"0-14", "410", "392", "802"}, {"15-64", "1650", "1620", "3270"}, {"65+", "480", "560", "1040"}};
    for (size_t r = 0; r < body.size(); ++r) c.row(xs, 166 + 18 * static_cast<float>(r), body[r]);
    for (float y : {100.f, 120.f, 152.f, 210.f}) c.hrule(72, 400, y);
    c.vrule(72, 100, 210).vrule(400, 100, 210);
    for (float x : {190.f, 260.f, 330.f}) c.vrule(x, 120, 210);
    Rows cells{std::vector<std::string>(4, "Table 3. Residents by age group"),
               {"Age group", "Men (thousands)", "Women (thousands)", "Total (thousands)"}};
    cells.insert(cells.end(), body.begin(), body.end());
    cases.push_back({"titleheader", c.str(), cells, {}});
  }
  {
    // The same title row over a band that holds the header's line and the records together.
    Content c;
    const std::vector<float> xs = {80, 198, 268, 338};
    const Rows rows = {{"Age group", "Men", "Women", "Total"},
                       {"0-14", "410", "392", "802"},
                       {"15-64", "1650", "1620", "3270"},
                       {"65+", "480", "560", "1040"}};
    c.text(80, 114, "Table 3. Residents by age group");
    for (size_t r = 0; r < rows.size(); ++r) c.row(xs, 136 + 18 * static_cast<float>(r), rows[r]);
    for (float y : {100.f, 120.f, 212.f}) c.hrule(72, 400, y);
    c.vrule(72, 100, 212).vrule(400, 100, 212);
    for (float x : {190.f, 260.f, 330.f}) c.vrule(x, 120, 212);
    Rows cells{std::vector<std::string>(4, "Table 3. Residents by age group")};
    cells.insert(cells.end(), rows.begin(), rows.end());
    cases.push_back({"titleoneband", c.str(), cells, {}});
  }
  {
    // A narrow column of note numbers before the labels, a number beside the first record alone.
    Content c;
    const std::vector<float> xs = {78, 106, 216, 276, 336};
    const Rows rows = {{"", "Country", "2019", "2020", "2021"},
                       {"1", "Denmark", "5.5", "5.6", "5.8"},
                       {"", "Estonia", "4.4", "4.6", "4.7"},
                       {"", "Croatia", "6.1", "6.3", "6.2"},
                       {"", "Greece", "7.0", "7.1", "7.3"}};
    for (size_t r = 0; r < rows.size(); ++r) c.row(xs, 114 + 18 * static_cast<float>(r), rows[r]);
    c.hrule(72, 400, 100).hrule(72, 400, 118).hrule(72, 400, 194);
    for (float x : {72.f, 100.f, 210.f, 270.f, 330.f, 400.f}) c.vrule(x, 100, 194);
    cases.push_back({"notenumber", c.str(), rows, {}});
  }
  RunCases(cases);
}

// Every row ruled, each cell of a row holding two lines set under each other (a count over its
// share with the label on the first line alone; names over roles, streets over towns): each ruled
// row stays one row whose cells hold both lines.
TEST(RuledRows, RowsRuledOneByOneKeepTheirLines) {
  std::vector<Case> cases;
  {
    Content c;
    const std::vector<float> xs = {72, 160, 230, 300, 370, 440};
    const std::vector<std::string> head = {"Region", "Men", "Women", "Boys", "Girls"};
    const std::vector<std::vector<std::string>> counts = {
        {"North", "1234", "1302", "536", "611"}, {"South", "988", "1011", "999", "720"}, {"West", "2010", "2100", "410", "388"}};
    const std::vector<std::vector<std::string>> shares = {
        {"(12.5)", "(13.1)", "(5.6)", "(6.1)"}, {"(10.0)", "(10.2)", "(9.2)", "(7.3)"}, {"(20.3)", "(21.2)", "(4.5)", "(3.9)"}};
    Rows cells{head};
    c.row({77, 165, 235, 305, 375}, 114, head);
    for (size_t r = 0; r < counts.size(); ++r) {
      const float y = 120 + 36 * static_cast<float>(r);
      c.text(77, y + 14, counts[r][0]);
      std::vector<std::string> row{counts[r][0]};
      for (size_t k = 1; k < 5; ++k) {
        c.text(xs[k] + 5, y + 14, counts[r][k]).text(xs[k] + 5, y + 28, shares[r][k - 1]);
        row.push_back(counts[r][k] + " " + shares[r][k - 1]);
      }
      cells.push_back(row);
    }
    for (float y : {100.f, 120.f, 156.f, 192.f, 228.f}) c.hrule(72, 440, y);
    for (float x : xs) c.vrule(x, 100, 228);
    cases.push_back({"countshare", c.str(), cells, {}});
  }
  {
    Content c;
    const std::vector<float> xs = {72, 162, 272, 352, 432, 512};
    const std::vector<std::string> head = {"Name", "Address", "Phone", "Joined", "Fee"};
    const std::vector<std::vector<std::vector<std::string>>> rows = {
        {{"Anna Berg", "Chair"}, {"12 High St", "Norwich"}, {"0123 456", "ext 12"}, {"2019", "March"}, {"40", "paid"}},
        {{"Carl Dunn", "Treasurer"}, {"4 Mill Lane", "Leeds"}, {"0987 654", "ext 3"}, {"2020", "June"}, {"40", "due"}},
        {{"Eva Fox", "Secretary"}, {"9 Bank Road", "York"}, {"0555 111", "ext 7"}, {"2021", "May"}, {"20", "paid"}}};
    Rows cells{head};
    for (size_t k = 0; k < head.size(); ++k) c.text(xs[k] + 5, 114, head[k]);
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> row;
      for (size_t k = 0; k < rows[r].size(); ++k) {
        for (size_t l = 0; l < 2; ++l) c.text(xs[k] + 5, 134 + 36 * static_cast<float>(r) + 14 * static_cast<float>(l), rows[r][k][l]);
        row.push_back(rows[r][k][0] + " " + rows[r][k][1]);
      }
      cells.push_back(row);
    }
    for (float y : {100.f, 120.f, 156.f, 192.f, 228.f}) c.hrule(72, 512, y);
    for (float x : xs) c.vrule(x, 100, 228);
    cases.push_back({"namesroles", c.str(), cells, {}});
  }
  RunCases(cases);
}

// Text that wraps inside a cell stays in its row: descriptions over two and three lines with the
// other columns empty on those lines, and a description wrapping beside a wrapped unit, whether
// the rows are ruled or only the header; labels wrapped above their figures' line.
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
  {
    // Labels wrapped over two lines with their figures on the last line, no rules between the body
    // rows: each label's lines and its figures make one row.
    Content c;
    const std::vector<float> xs = {78, 196, 256, 316};
    c.row(xs, 114, {"Industry", "2019", "2020", "2021"});
    const Rows body = {{"Agriculture forestry and fishing", "4.4", "4.6", "4.7"},
                       {"Mining", "5.5", "5.6", "5.8"},
                       {"Production of food and drink", "6.1", "6.3", "6.2"},
                       {"Transport", "3.1", "3.3", "3.2"}};
    float y = 134;
    for (const auto& r : body) {
      const std::vector<std::string> label = Wrap(r[0], 106);
      for (size_t l = 0; l + 1 < label.size(); ++l, y += 14) c.text(xs[0], y, label[l]);
      c.row(xs, y, {label.back(), r[1], r[2], r[3]});
      y += 14;
    }
    c.hrule(72, 380, 100).hrule(72, 380, 120).hrule(72, 380, y - 6);
    for (float x : {72.f, 190.f, 250.f, 310.f, 380.f}) c.vrule(x, 100, y - 6);
    Rows cells{{"Industry", "2019", "2020", "2021"}};
    cells.insert(cells.end(), body.begin(), body.end());
    cases.push_back({"figureslastline", c.str(), cells, {}});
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
  // A text wrapped in a merged cell beside rows of one line each, as a word processor sets it: the
  // rows as high as a line, so that each of its lines stands level with one row. It stays one cell.
  {
    // A note over three rows, the rules of the other columns under each.
    Content n;
    const std::vector<float> xs = {72, 172, 232, 292, 452};
    n.row({76, 176, 236, 296}, 111, {"Item", "2020", "2021", "Notes"});
    const Rows items = {{"Wheat", "210", "225"}, {"Barley", "140", "133"}, {"Oats", "61", "70"}, {"Rye", "12", "15"}};
    const std::string note = "Estimated from the farm survey of the summer and the harvest returns";
    const std::vector<std::string> lines = Wrap(note, 152);
    Rows want{{"Item", "2020", "2021", "Notes"}};
    for (size_t r = 0; r < items.size(); ++r) {
      const float y = 114 + 14 * static_cast<float>(r);
      n.row({76, 176, 236}, y + 11, items[r]);
      if (r < lines.size()) n.text(296, y + 11, lines[r]);
      std::vector<std::string> row = items[r];
      row.push_back(r < 3 ? note : "Final");
      want.push_back(row);
    }
    n.text(296, 156 + 11, "Final");
    for (int i = 0; i < 6; ++i) {
      const float y = 100 + 14 * static_cast<float>(i);
      n.hrule(72, 292, y);
      if (i < 2 || i > 3) n.hrule(292, 452, y);
    }
    for (float x : xs) n.vrule(x, 100, 170);
    cases.push_back({"notewrapped", n.str(), want, {}});
  }
  {
    // A category whose name wraps over the three rows it names.
    Content l;
    const std::vector<float> xs = {72, 152, 232, 292, 352};
    l.row({76, 156, 236, 296}, 111, {"Group", "Item", "2020", "2021"});
    const Rows items = {{"Apple", "3", "4"}, {"Pear", "5", "6"}, {"Plum", "2", "3"},
                        {"Bean", "4", "5"},  {"Kale", "1", "2"}, {"Leek", "6", "7"}};
    const std::string name = "Fruit grown in orchards and gardens";
    const std::vector<std::string> lines = Wrap(name, 72);
    Rows want{{"Group", "Item", "2020", "2021"}};
    for (size_t r = 0; r < items.size(); ++r) {
      const float y = 114 + 14 * static_cast<float>(r);
      if (r < lines.size()) l.text(76, y + 11, lines[r]);
      if (r == 3) l.text(76, y + 11, "Vegetables");
      l.row({156, 236, 296}, y + 11, items[r]);
      std::vector<std::string> row{r < 3 ? name : "Vegetables"};
      row.insert(row.end(), items[r].begin(), items[r].end());
      want.push_back(row);
    }
    for (int i = 0; i < 8; ++i) {
      const float y = 100 + 14 * static_cast<float>(i);
      l.hrule(152, 352, y);
      if (i == 0 || i == 1 || i == 4 || i == 7) l.hrule(72, 152, y);
    }
    for (float x : xs) l.vrule(x, 100, 198);
    cases.push_back({"labelwrapped", l.str(), want, {}});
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

// Fully ruled grids of rows as high as a line whose texts are not drawn as they read (figures
// before the label, each row from right to left, a row's last figure after the next row's label):
// each word goes to the cell that holds it, and a cell's words stay together.
TEST(RuledRows, WordsGoToTheirCellWhateverTheOrderOfTheText) {
  struct Grid {
    std::vector<float> rules, xs;
    Rows cells;  // the header, then the body
  };
  const Grid narrow{{72, 152, 232, 292, 352},
                    {76, 156, 236, 296},
                    {{"Kind", "Item", "2019", "2020"},
                     {"Fruit", "Apple", "3", "4"},
                     {"Fruit", "Pear", "5", "6"},
                     {"Fruit", "Plum", "2", "3"},
                     {"Veg", "Bean", "4", "5"},
                     {"Veg", "Kale", "1", "2"},
                     {"Veg", "Leek", "6", "7"}}};
  // A label column a little wider than its labels beside many figures; labels of two words.
  const Grid wide{{72, 128, 200, 250, 300, 350, 400, 450, 500},
                  {76, 132, 204, 254, 304, 354, 404, 454},
                  {{"Kind", "Item", "2015", "2016", "2017", "2018", "2019", "2020"},
                   {"Soft fruit", "Apple", "3", "4", "5", "6", "7", "8"},
                   {"Soft fruit", "Green pear", "5", "6", "7", "8", "9", "10"},
                   {"Root veg", "Bean", "4", "5", "6", "7", "8", "9"},
                   {"Root veg", "Kale", "1", "2", "3", "4", "5", "6"}}};
  // The grid's rules and header, then the body's texts in the order given as {row, column}.
  auto draw = [](const Grid& g, const std::vector<std::pair<size_t, size_t>>& order, float size) {
    Content c;
    const size_t rows = g.cells.size();
    for (size_t k = 0; k < g.xs.size(); ++k) c.text(g.xs[k], 111, g.cells[0][k], size);
    for (const auto& [r, k] : order) c.text(g.xs[k], 125 + 14 * static_cast<float>(r), g.cells[r + 1][k], size);
    for (size_t i = 0; i <= rows; ++i) c.hrule(g.rules.front(), g.rules.back(), 100 + 14 * static_cast<float>(i));
    for (float x : g.rules) c.vrule(x, 100, 100 + 14 * static_cast<float>(rows));
    return c.str();
  };
  auto labelLast = [](const Grid& g) {
    std::vector<std::pair<size_t, size_t>> order;
    for (size_t r = 0; r + 1 < g.cells.size(); ++r) {
      for (size_t k = 1; k < g.xs.size(); ++k) order.emplace_back(r, k);
      order.emplace_back(r, 0);
    }
    return order;
  };
  auto reversed = [](const Grid& g) {
    std::vector<std::pair<size_t, size_t>> order;
    for (size_t r = 0; r + 1 < g.cells.size(); ++r)
      for (size_t k = g.xs.size(); k-- > 0;) order.emplace_back(r, k);
    return order;
  };
  auto nextLabel = [](const Grid& g) {
    std::vector<std::pair<size_t, size_t>> order;
    const size_t last = g.xs.size() - 1, body = g.cells.size() - 1;
    for (size_t r = 0; r < body; ++r) {
      order.emplace_back(r, 0);
      if (r > 0) order.emplace_back(r - 1, last);
      for (size_t k = 1; k < last; ++k) order.emplace_back(r, k);
    }
    order.emplace_back(body - 1, last);
    return order;
  };
  RunCases({{"labellast", draw(narrow, labelLast(narrow), 10), narrow.cells, {}},
            {"labellast9", draw(narrow, labelLast(narrow), 9), narrow.cells, {}},
            {"reversed", draw(narrow, reversed(narrow), 10), narrow.cells, {}},
            {"nextlabel", draw(narrow, nextLabel(narrow), 10), narrow.cells, {}},
            {"widelabellast", draw(wide, labelLast(wide), 9), wide.cells, {}},
            {"widereversed", draw(wide, reversed(wide), 9), wide.cells, {}}});
}
