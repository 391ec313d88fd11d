// Ruled tables whose rules are drawn in ways office exporters use, converted by the job to Word and to
// Excel by the ruling lines and read back with python-docx and openpyxl: rules painted as thin filled
// rectangles, one fill path per row, wherever their edges fall between whole points; column rules
// broken at every full-width group heading, black or white over coloured row bands. The expected
// cells are written by hand from the fixtures; a hatched drawing of many close rules gives no table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

// Harbour traffic in four columns, rows 20 points apart from y = 100 plus each rule's own fraction;
// the column rules' left edges halfway between whole points.
const std::vector<float> kEdges = {72.5f, 170.5f, 240.5f, 310.5f, 380.5f};
const Rows kHarbours = {{"Harbour", "Ships", "Boats", "Ferries"}, {"Northgate", "118", "342", "27"},
                        {"Saltmarsh", "96", "410", "31"},          {"Eastwick", "204", "129", "12"},
                        {"Greyhaven", "57", "388", "44"},          {"Ashport", "163", "275", "19"}};

// The table ruled with filled rectangles t thick: each row's top rule, then the column rules down to
// the next row's rule, as one fill path; the bottom rule alone. fractions[i] is where the top edge of
// rule i falls between whole points (the last one repeats).
std::string RowFillRules(const std::vector<float>& fractions, float t) {
  Content c;
  std::vector<float> tops;
  for (size_t i = 0; i <= kHarbours.size(); ++i)
    tops.push_back(100 + 20 * static_cast<float>(i) + fractions[std::min(i, fractions.size() - 1)]);
  for (size_t r = 0; r < kHarbours.size(); ++r) {
    for (size_t k = 0; k < kHarbours[r].size(); ++k) c.text(kEdges[k] + 8, tops[r] + 14, kHarbours[r][k]);
    std::vector<std::array<float, 4>> rules = {{kEdges.front(), tops[r], kEdges.back() + t - kEdges.front(), t}};
    for (float x : kEdges) rules.push_back({x, tops[r] + t, t, tops[r + 1] - tops[r] - t});
    c.fillRects(rules);
  }
  c.fillRects({{kEdges.front(), tops.back(), kEdges.back() + t - kEdges.front(), t}});
  return c.str();
}

// Rainfall by station in six columns under a header row: `groups` full-width zone headings, each over
// two stations, rows 16 points apart from y = 100. Every row has a rule under it and the frame runs
// down both sides, but the column rules stop at each heading: one piece per group and one in the
// header. With white rules, every row lies on a coloured band (the headings on a lighter one).
Case BrokenColumnRules(const char* name, int groups, bool white) {
  const std::vector<float> xs = {72, 150, 196, 242, 288, 334, 380};
  const char* zones[] = {"North", "South", "East", "West", "Upland", "Coast"};
  const char* stations[] = {"Alby", "Brent", "Corra", "Dunmoor", "Elsk", "Farrow",
                            "Gilt", "Hollin", "Islet", "Jarrow", "Kettle", "Lune"};
  Rows cells = {{"Station", "Jan", "Feb", "Mar", "Apr", "May"}};
  std::vector<bool> heading = {false};
  for (int g = 0; g < groups; ++g) {
    cells.push_back(std::vector<std::string>(6, std::string("Zone ") + zones[g]));
    heading.push_back(true);
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> row = {stations[2 * g + k]};
      for (int m = 1; m <= 5; ++m) row.push_back(std::to_string((g * 2 + k) * 17 + m * 9 + 20));
      cells.push_back(row);
      heading.push_back(false);
    }
  }
  const float top = 100, rh = 16, bottom = top + rh * static_cast<float>(cells.size());
  Content c;
  if (white)
    for (size_t r = 0; r < cells.size(); ++r)
      c.band(xs.front(), top + rh * static_cast<float>(r), xs.back() - xs.front(), rh,
             heading[r] ? "0.85 0.92 0.75" : "0.55 0.75 0.45");
  for (size_t r = 0; r < cells.size(); ++r) {
    const float y = top + rh * static_cast<float>(r);
    if (heading[r])
      c.text(xs[0] + 4, y + 12, cells[r][0], 9);
    else
      for (size_t k = 0; k < cells[r].size(); ++k) c.text(xs[k] + 4, y + 12, cells[r][k], 9);
  }
  c.raw(white ? "1 1 1 RG 0.6 w" : "0 0 0 RG 0.5 w");
  for (size_t r = 0; r <= cells.size(); ++r) c.hrule(xs.front(), xs.back(), top + rh * static_cast<float>(r));
  c.vrule(xs.front(), top, bottom).vrule(xs.back(), top, bottom);
  // The column rules of each run of rows between headings.
  for (size_t r = 0; r < cells.size();) {
    size_t end = r;
    while (end < cells.size() && !heading[end]) ++end;
    if (end > r)
      for (size_t k = 1; k + 1 < xs.size(); ++k)
        c.vrule(xs[k], top + rh * static_cast<float>(r), top + rh * static_cast<float>(end));
    r = end + 1;
  }
  return {name, c.str(), cells, {}};
}

}  // namespace

// Each row's rules painted as one fill of thin rectangles: every rule stays a rule and the table is
// whole, wherever the rule edges fall between whole points (.5 converted whole before too).
TEST(RuledStyles, RulesFilledAsOnePathPerRowKeepEveryRule) {
  std::vector<Case> cases;
  const struct {
    const char* name;
    std::vector<float> fractions;
    float thickness;
  } styles[] = {
      {"fill_at_1", {0.1f}, 0.7f},
      {"fill_at_8", {0.8f}, 0.7f},
      {"fill_at_0", {0.0f}, 0.7f},
      {"fill_mixed", {0.1f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f}, 0.7f},
      {"fill_1pt_at_5", {0.5f}, 1.0f},
      {"fill_at_5", {0.5f}, 0.7f},
  };
  for (const auto& s : styles) cases.push_back({s.name, RowFillRules(s.fractions, s.thickness), kHarbours, {}});
  RunCases(cases);
}

// Column rules cut at every full-width group heading still make one table: each heading one merged
// row, each station one row of six cells; stroked black, or white over coloured row bands. Three
// groups converted before too.
TEST(RuledStyles, ColumnRulesBrokenAtGroupHeadingsMakeOneTable) {
  RunCases({BrokenColumnRules("broken_black", 5, false), BrokenColumnRules("broken_white", 5, true),
            BrokenColumnRules("broken_black_3", 3, false), BrokenColumnRules("broken_black_6", 6, false)});
}

// Hatching is no table, even with figures in its strips: close vertical rules, each broken around a
// caption band across the middle, and close horizontal rules, each broken around a gap.
TEST(RuledStyles, HatchedDrawingOfCloseRulesGivesNoTable) {
  std::vector<Negative> negatives;
  {
    Content c;
    c.hrule(72, 380, 100).hrule(72, 380, 150).hrule(72, 380, 170).hrule(72, 380, 220);
    c.vrule(72, 100, 220).vrule(380, 100, 220);
    for (float x = 81; x < 376; x += 9) c.vrule(x, 100, 150).vrule(x, 170, 220);
    for (int k = 0; k < 6; ++k) {
      const float x = 82 + 45 * static_cast<float>(k);
      c.text(x, 130, std::to_string(12 + k), 7).text(x, 200, std::to_string(31 + k), 7);
    }
    c.text(160, 164, "Flooded meadow");
    negatives.push_back({"hatch_vertical", c.str()});
  }
  {
    Content c;
    c.hrule(72, 380, 300).hrule(72, 380, 417).vrule(72, 300, 417).vrule(380, 300, 417);
    for (float y = 306.5f; y < 414; y += 6.5f) c.hrule(72, 200, y).hrule(252, 380, y);
    for (int k = 0; k < 6; ++k) {
      const float y = 305 + 19.5f * static_cast<float>(k);
      c.text(80, y, "Layer " + std::to_string(k + 1), 5).text(300, y, std::to_string(40 + 7 * k) + " m", 5);
    }
    negatives.push_back({"hatch_horizontal", c.str()});
  }
  ExpectNoTables(negatives);
}
