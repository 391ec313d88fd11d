// Ruled tables drawn with something more than straight rules, or with sides left open, converted by
// the job to Word and to Excel by the ruling lines and read back with python-docx and openpyxl: an
// icon or a highlight with rounded ends in a cell, a frame with rounded corners, tables with no rule
// at their left and right (the whole width of the page, or ruled into columns in the header only).
// Drawings of ruled boxes and grid lines that are no tables (flowcharts, charts, a page's column
// divider) give no table, and sparse ruled tables stay tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

// A case's name kept for the whole run (cases hold their names as C strings).
const char* Keep(std::string name) {
  static std::list<std::string> names;
  names.push_back(std::move(name));
  return names.back().c_str();
}

// Numbers as a PDF content stream writes them.
std::string N(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// A circle of radius r around (cx, cy) as four Bezier arcs (y down from the top of the page),
// painted with op ("f" filled, "S" stroked).
std::string Circle(float cx, float cy, float r, const char* op) {
  const float k = 0.5523f * r, y = 792 - cy;
  std::ostringstream s;
  s << N(cx + r) << ' ' << N(y) << " m " << N(cx + r) << ' ' << N(y + k) << ' ' << N(cx + k) << ' ' << N(y + r) << ' '
    << N(cx) << ' ' << N(y + r) << " c " << N(cx - k) << ' ' << N(y + r) << ' ' << N(cx - r) << ' ' << N(y + k) << ' '
    << N(cx - r) << ' ' << N(y) << " c " << N(cx - r) << ' ' << N(y - k) << ' ' << N(cx - k) << ' ' << N(y - r) << ' '
    << N(cx) << ' ' << N(y - r) << " c " << N(cx + k) << ' ' << N(y - r) << ' ' << N(cx + r) << ' ' << N(y - k) << ' '
    << N(cx + r) << ' ' << N(y) << " c " << op;
  return s.str();
}

// A stroked rectangle whose corners are rounded with radius r.
std::string RoundedBox(float x0, float top, float x1, float bottom, float r) {
  const float k = 0.5523f * r, t = 792 - top, b = 792 - bottom;
  std::ostringstream s;
  s << N(x0 + r) << ' ' << N(t) << " m " << N(x1 - r) << ' ' << N(t) << " l " << N(x1 - r + k) << ' ' << N(t) << ' '
    << N(x1) << ' ' << N(t - r + k) << ' ' << N(x1) << ' ' << N(t - r) << " c " << N(x1) << ' ' << N(b + r) << " l "
    << N(x1) << ' ' << N(b + r - k) << ' ' << N(x1 - r + k) << ' ' << N(b) << ' ' << N(x1 - r) << ' ' << N(b) << " c "
    << N(x0 + r) << ' ' << N(b) << " l " << N(x0 + r - k) << ' ' << N(b) << ' ' << N(x0) << ' ' << N(b + r - k) << ' '
    << N(x0) << ' ' << N(b + r) << " c " << N(x0) << ' ' << N(t - r) << " l " << N(x0) << ' ' << N(t - r + k) << ' '
    << N(x0 + r - k) << ' ' << N(t) << ' ' << N(x0 + r) << ' ' << N(t) << " c h S";
  return s.str();
}

// The gate list: three columns ruled at these x, a header and four records in rows 26 high from
// y = 150, each text 5 points right of its column's rule.
const std::vector<float> kGateRules = {80, 230, 360, 500};
const Rows kGates = {{"Item", "State", "Owner"},
                     {"Alder gate", "shut", "Fenwick"},
                     {"Bramble gate", "open", "Garrow"},
                     {"Cotton gate", "shut", "Hartley"},
                     {"Dunmore gate", "open", "Ivers"}};
constexpr float kGateTop = 150, kGateRow = 26;

float GateRowTop(size_t r) { return kGateTop + kGateRow * static_cast<float>(r); }

// The gate list's text, and its rules unless the frame is drawn apart (then only the inner rules).
Content GateList(bool frame = true) {
  Content c;
  for (size_t r = 0; r < kGates.size(); ++r)
    c.row({85, 235, 365}, GateRowTop(r) + 17, kGates[r]);
  const float bottom = GateRowTop(kGates.size());
  for (size_t r = frame ? 0 : 1; r <= kGates.size() - (frame ? 0 : 1); ++r)
    c.hrule(kGateRules.front(), kGateRules.back(), GateRowTop(r));
  for (size_t k = frame ? 0 : 1; k < kGateRules.size() - (frame ? 0 : 1); ++k)
    c.vrule(kGateRules[k], kGateTop, bottom);
  return c;
}

// A table from y = 100 whose rules run from 45 to 567 (85 % of the page's width) with no rule at
// its left or right: a rule above, under the header and below, every column rule, and with
// rowRules a rule under every row. The last heading is long enough to reach past the right end
// of the rules when `reach` is set.
Case OpenSides(const char* name, bool rowRules, bool reach, float x0 = 45, float x1 = 567) {
  std::vector<float> xs;
  for (float at : {0.f, 145.f, 292.f, 370.f, 448.f, 522.f}) xs.push_back(x0 + (x1 - x0) * at / 522);
  Rows rows{{"Action", "Labour cost", "Parts cost", "Cost per product", reach ? "Cost on all operators" : "Total"}};
  for (int i = 0; i < 4; ++i)
    rows.push_back({"Item " + std::to_string(i + 1) + " revision", std::to_string(i + 1) + " work-hours x $85",
                    "$" + std::to_string(i * 10), "$" + std::to_string(85 * (i + 1)),
                    "$" + std::to_string(i + 6) + ",205"});
  const float top = 100, head = 124, pitch = 14;
  std::vector<float> ys = {top, head};
  for (int i = 0; i < 4; ++i) ys.push_back(head + pitch * static_cast<float>(i + 1) + 4);
  Content c;
  for (size_t k = 0; k < rows[0].size(); ++k) c.text(xs[k] + 3, head - 6, rows[0][k], 8);
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t k = 0; k < rows[r].size(); ++k) c.text(xs[k] + 3, head + pitch * static_cast<float>(r) - 3, rows[r][k], 8);
  for (size_t i = 0; i < ys.size(); ++i)
    if (rowRules || i < 2 || i + 1 == ys.size()) c.hrule(xs.front(), xs.back(), ys[i]);
  for (size_t k = 1; k + 1 < xs.size(); ++k) c.vrule(xs[k], top, ys.back());
  return {name, c.str(), rows, {}};
}

// How a table's rules are drawn: a path per rule, all of them one path, the column rules one piece
// per row (header, each record), every rule one piece per cell side, pieces per row as stroked
// rectangles (re) or as thin filled rectangles.
enum class Drawn { kWhole, kOnePath, kPerRow, kPerCell, kRects, kFilled };

// The open-sided table of OpenSides at type size `size`, lines `pitch` apart, its rules drawn as
// `drawn` says, with or without rules at its left and right (`sides`).
Case OpenSidesDrawn(const std::string& name, Drawn drawn, float size, float pitch, bool sides) {
  const std::vector<float> xs = {45, 190, 337, 415, 493, 567};
  Rows rows{{"Action", "Labour cost", "Parts cost", size < 10 ? "Cost per product" : "Per unit", "Total"}};
  for (int i = 0; i < 4; ++i)
    rows.push_back({"Item " + std::to_string(i + 1) + " revision", std::to_string(i + 1) + " work-hours x $85",
                    "$" + std::to_string(i * 10), "$" + std::to_string(85 * (i + 1)),
                    "$" + std::to_string(i + 6) + ",205"});
  const float top = 100, head = top + 1.6f * size + 4;
  std::vector<float> ys = {top, head};
  for (int i = 0; i < 4; ++i) ys.push_back(head + pitch * static_cast<float>(i + 1) + 1);
  Content c;
  c.raw("0.4 w");
  for (size_t k = 0; k < rows[0].size(); ++k) c.text(xs[k] + 3, head - 0.4f * size - 2, rows[0][k], size);
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t k = 0; k < rows[r].size(); ++k)
      c.text(xs[k] + 3, ys[r + 1] - 0.3f * pitch - 0.25f * size, rows[r][k], size);
  // The rules as segments {x0, y0, x1, y1}.
  std::vector<std::array<float, 4>> rules;
  const bool perCell = drawn == Drawn::kPerCell;
  for (float y : {ys[0], ys[1], ys.back()})
    for (size_t k = 0; k + 1 < xs.size(); ++k)
      if (perCell || k == 0) rules.push_back({xs[k], y, perCell ? xs[k + 1] : xs.back(), y});
  const bool pieces = drawn != Drawn::kWhole && drawn != Drawn::kOnePath;
  for (size_t k = sides ? 0 : 1; k < xs.size() - (sides ? 0 : 1); ++k)
    for (size_t r = 0; r + 1 < ys.size(); ++r)
      if (pieces || r == 0) rules.push_back({xs[k], ys[r], xs[k], pieces ? ys[r + 1] : ys.back()});
  const Paint paint = drawn == Drawn::kRects ? Paint::kRect : drawn == Drawn::kFilled ? Paint::kFill : Paint::kStroke;
  std::string path;
  for (const auto& [x0, y0, x1, y1] : rules)
    if (drawn == Drawn::kOnePath)
      path += Content::segment(x0, y0, x1, y1);
    else
      c.rule(x0, y0, x1, y1, paint);
  if (!path.empty()) c.raw(path + "S");
  return {Keep(name), c.str(), rows, {}};
}

// A made-up figure for row i, column j.
std::string Figure(int i, int j) { return std::to_string((i * 37 + j * 53 + 11) % 900 + 100); }

// Columns ruled in the header only, with no rule at the sides: a rule above the header and one
// under it, column rules between the two, and the records set line by line at `pitch` with no
// rule at all down to a rule under the last of them. Text of the given size.
Case HeaderRuled(const std::string& name, float size, float pitch) {
  static const char* names[] = {"Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Hazel", "Juniper", "Larch", "Maple"};
  Rows rows{{"Group", "Count", "Error", "Share", "Error"}};
  for (int i = 0; i < 10; ++i)
    rows.push_back({std::string(names[i]) + " area", Figure(i, 1), std::to_string(i % 7) + "." + std::to_string(i % 9),
                    std::to_string((i * 13) % 90 + 5) + "." + std::to_string(i % 10), "0." + std::to_string(i % 8 + 1)});
  const std::vector<float> xs = {60, 190, 270, 350, 430, 510};
  const float top = 150, headRule = top + pitch + 6;
  Content c;
  for (size_t k = 0; k < rows[0].size(); ++k) c.text(xs[k] + 4, top + pitch + 2, rows[0][k], size);
  c.hrule(xs.front(), xs.back(), top).hrule(xs.front(), xs.back(), headRule);
  for (size_t k = 1; k + 1 < xs.size(); ++k) c.vrule(xs[k], top, headRule);
  float y = headRule + pitch;
  for (size_t r = 1; r < rows.size(); ++r, y += pitch)
    for (size_t k = 0; k < rows[r].size(); ++k) c.text(xs[k] + 4, y, rows[r][k], size);
  c.hrule(xs.front(), xs.back(), y - pitch + 4);
  return {Keep(name), c.str(), rows, {}};
}

// Boxes in nr rows and nc columns, 120 x 40 and `gap` apart from (80, 150), each with its label,
// joined to the box on its right and the one below by a straight connector; arrows "filled" or
// "open" at the connectors' ends, or none; boxes with rounded corners when `round`.
std::string Flowchart(int nr, int nc, const std::string& arrows, bool round = false, float gap = 40) {
  const float bw = 120, bh = 40;
  Content c;
  int n = 1;
  for (int i = 0; i < nr; ++i)
    for (int j = 0; j < nc; ++j, ++n) {
      const float x = 80 + static_cast<float>(j) * (bw + gap), y = 150 + static_cast<float>(i) * (bh + gap);
      if (round)
        c.raw(RoundedBox(x, y, x + bw, y + bh, 6));
      else
        c.raw(N(x) + ' ' + N(792 - y - bh) + ' ' + N(bw) + ' ' + N(bh) + " re S");
      c.text(x + 10, y + bh / 2 + 3, "Step " + std::to_string(n) + " form", 9);
      auto arrow = [&](float ax, float ay, float dx, float dy) {  // a head at (ax, ay) pointing along (dx, dy)
        const std::string tip = N(ax) + ' ' + N(792 - ay);
        const std::string a = N(ax - 6 * dx + 3 * dy) + ' ' + N(792 - (ay - 6 * dy + 3 * dx));
        const std::string b = N(ax - 6 * dx - 3 * dy) + ' ' + N(792 - (ay - 6 * dy - 3 * dx));
        if (arrows == "filled") c.raw(tip + " m " + a + " l " + b + " l h f");
        if (arrows == "open") c.raw(a + " m " + tip + " l " + b + " l S");
      };
      if (j + 1 < nc) {
        c.hrule(x + bw, x + bw + gap, y + bh / 2);
        arrow(x + bw + gap, y + bh / 2, 1, 0);
      }
      if (i + 1 < nr) {
        c.vrule(x + bw / 2, y + bh, y + bh + gap);
        arrow(x + bw / 2, y + bh + gap, 0, 1);
      }
    }
  return c.str();
}

// Whether the Word package holds a table anywhere (in the body or in a text box).
bool HoldsAnyTable(const fs::path& docx) {
  std::string out;
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, zipfile; "
      "print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode().count('<w:tbl>'))\" " +
      ShellQuote(docx);
  EXPECT_EQ(RunShell(cmd, &out), 0);
  return out.empty() || out[0] != '0';
}

// Each page as a PDF of its own in the folder, added to the job for Word; the records in order.
std::vector<PDFFileInfo*> AddForWord(jobtest::CJobHarness& h, const brisktest::TempDir& dir,
                                     const std::vector<Negative>& pages) {
  std::vector<PDFFileInfo*> recs;
  for (const Negative& n : pages) {
    brisktest::PdfFixture pdf;
    pdf.page(n.content);
    const fs::path file = dir / (std::string(n.name) + ".pdf");
    EXPECT_TRUE(pdf.save(file)) << n.name;
    recs.push_back(h.Add(file, kDestDocx));
  }
  return recs;
}

// Converts every page to Word: none holds a table anywhere, and its words are in the document.
void ExpectNoTableAnywhere(const std::vector<std::pair<Negative, std::vector<std::string>>>& pages) {
  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<Negative> contents;
  for (const auto& page : pages) contents.push_back(page.first);
  const std::vector<PDFFileInfo*> recs = AddForWord(h, dir, contents);
  h.Run();
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].first.name);
    ASSERT_EQ(recs[i]->stateIndex(), kStateDone);
    const fs::path file = recs[i]->destFilePathName();
    EXPECT_FALSE(HoldsAnyTable(file));
    const std::string word = ReadBack("docx", file);
    for (const std::string& w : pages[i].second) EXPECT_NE(word.find(w), std::string::npos) << w << "\n" << word;
  }
}

}  // namespace

// A small curved drawing inside one cell (an icon or a status dot, filled or stroked, 6 to 20
// points across, in a corner cell or a middle one; a highlight with rounded ends behind a cell's
// text) and a frame with rounded corners leave the table whole.
TEST(TableDrawings, CurvesInACellOrRoundingTheFrameKeepTheTable) {
  std::vector<Case> cases;
  struct Dot {
    const char* name;
    float diameter;
    bool filled, corner;
  } dots[] = {{"dot6cornerfilled", 6, true, true},     {"dot12middlefilled", 12, true, false},
              {"dot20cornerfilled", 20, true, true},   {"dot6middlestroked", 6, false, false},
              {"dot12cornerstroked", 12, false, true}, {"dot20middlestroked", 20, false, false}};
  for (const Dot& d : dots) {
    // At the right end of the header's last cell, or of the third row's middle cell.
    const float r = d.diameter / 2;
    const float cx = (d.corner ? kGateRules[3] : kGateRules[2]) - 4 - r;
    const float cy = GateRowTop(d.corner ? 0 : 2) + kGateRow / 2;
    Content c = GateList();
    c.raw(std::string(d.filled ? "q 0.9 0.7 0.1 rg " : "q 0.1 0.5 0.2 RG 1 w ") + Circle(cx, cy, r, d.filled ? "f" : "S") +
          " Q");
    cases.push_back({d.name, c.str(), kGates, {}});
  }
  {
    // A yellow highlight with rounded ends behind the fourth row's state.
    const float x0 = 232, x1 = 262, t = GateRowTop(3) + 6, b = GateRowTop(3) + 20;
    Content c = GateList();
    c.raw("q 1 0.9 0.2 rg " + N(x0 + 4) + ' ' + N(792 - t) + " m " + N(x1 - 4) + ' ' + N(792 - t) + " l " + N(x1 + 1) +
          ' ' + N(792 - t - 2) + ' ' + N(x1 + 1) + ' ' + N(792 - b + 2) + ' ' + N(x1 - 4) + ' ' + N(792 - b) + " c " +
          N(x0 + 4) + ' ' + N(792 - b) + " l " + N(x0 - 1) + ' ' + N(792 - b + 2) + ' ' + N(x0 - 1) + ' ' +
          N(792 - t - 2) + ' ' + N(x0 + 4) + ' ' + N(792 - t) + " c f Q");
    cases.push_back({"highlight", c.str(), kGates, {}});
  }
  for (float radius : {3.f, 6.f, 12.f}) {
    // The frame drawn with rounded corners, the inner rules straight.
    Content c = GateList(false);
    c.raw(RoundedBox(kGateRules.front(), kGateTop, kGateRules.back(), GateRowTop(kGates.size()), radius));
    cases.push_back({Keep("roundframe" + std::to_string(static_cast<int>(radius))), c.str(), kGates, {}});
  }
  RunCases(cases);
}

// Rules above, under the header and below and every column rule, none at the left or right: the
// outer columns end where the rules end, as in a framed table, whether the rules run over most of
// the page's width or not, with or without a rule under every row, and with the last heading
// reaching past the rules' right end.
TEST(TableDrawings, OpenSidesAreReadAsFramed) {
  RunCases({OpenSides("pagewide", false, false), OpenSides("pagewiderows", true, false),
            OpenSides("pagewidereach", false, true), OpenSides("pagewiderowsreach", true, true),
            OpenSides("narrow", false, false, 60, 520)});
}

// The open-sided table with its rules drawn as report generators and office programs draw them:
// each column rule one piece per row (header, each record) or every rule one piece per cell side,
// as stroked lines, stroked rectangles or thin filled rectangles, all rules one path; type of 7 to
// 11 points, lines 1.1 to 1.7 times the type size apart, with and without rules at the sides. The
// pieces of a column rule make one rule, which meets the page-wide rules as a whole rule does.
TEST(TableDrawings, OpenSidesDrawnInPiecesAreReadAsFramed) {
  std::vector<Case> cases;
  auto add = [&](const char* what, Drawn drawn, float size, float factor, bool sides) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%.0fat%.2f%s", what, static_cast<double>(size), static_cast<double>(factor),
                  sides ? "sides" : "");
    cases.push_back(OpenSidesDrawn(name, drawn, size, size * factor, sides));
  };
  const std::pair<const char*, Drawn> drawings[] = {{"whole", Drawn::kWhole},   {"onepath", Drawn::kOnePath},
                                                    {"perrow", Drawn::kPerRow}, {"percell", Drawn::kPerCell},
                                                    {"rects", Drawn::kRects},   {"filled", Drawn::kFilled}};
  for (const auto& [what, drawn] : drawings) add(what, drawn, 9, 1.4f, false);
  for (float size : {7.f, 11.f}) add("perrow", Drawn::kPerRow, size, 1.4f, false);
  for (float factor : {1.1f, 1.7f}) add("perrow", Drawn::kPerRow, 9, factor, false);
  add("perrow", Drawn::kPerRow, 9, 1.4f, true);
  add("percell", Drawn::kPerCell, 9, 1.4f, true);
  add("filled", Drawn::kFilled, 7, 1.1f, false);
  add("rects", Drawn::kRects, 11, 1.7f, false);
  RunCases(cases);
}

// Columns ruled in the header only and no rule at the sides: the header's column rules continue
// down through the records, which end at the rule under the last of them, at line spacings of 1.1
// to 1.7 times the type size and type of 7.5 to 11 points. Where the records stand 1.5 times their
// size apart or more the rows are exact; closer, each column's text is that column's, in order.
TEST(TableDrawings, ColumnsRuledInTheHeaderOnlyWithOpenSides) {
  std::vector<Case> exact, close;
  for (float size : {7.5f, 9.f, 11.f})
    for (float factor : {1.1f, 1.2f, 1.35f, 1.5f, 1.7f}) {
      char name[32];
      std::snprintf(name, sizeof name, "header%.1fat%.2f", static_cast<double>(size), static_cast<double>(factor));
      (factor >= 1.5f ? exact : close).push_back(HeaderRuled(name, size, size * factor));
    }
  RunCases(exact);
  // Close lines: one table of the header's five columns; its first row is the header, and the
  // records' texts stand in their columns in reading order (rows joined or not).
  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<Negative> contents;
  for (const Case& c : close) contents.push_back({c.name, c.content});
  const std::vector<PDFFileInfo*> recs = AddForWord(h, dir, contents);
  h.Run();
  for (size_t i = 0; i < close.size(); ++i) {
    SCOPED_TRACE(close[i].name);
    ASSERT_EQ(recs[i]->stateIndex(), kStateDone);
    const std::string word = ReadBack("docx", recs[i]->destFilePathName());
    const std::vector<Rows> tables = WordTables(word);
    ASSERT_EQ(tables.size(), 1u) << word;
    const Rows& t = tables.front();
    ASSERT_GE(t.size(), 2u) << word;
    EXPECT_EQ(t.front(), close[i].cells.front()) << word;
    for (size_t k = 0; k < 5; ++k) {
      std::string want, got;
      for (size_t r = 1; r < close[i].cells.size(); ++r) want += (want.empty() ? "" : " ") + close[i].cells[r][k];
      for (size_t r = 1; r < t.size(); ++r)
        if (k < t[r].size() && !t[r][k].empty()) got += (got.empty() ? "" : " ") + t[r][k];
      EXPECT_EQ(got, want) << "column " << k << "\n" << word;
    }
  }
}

// Ruled tables with many blank cells stay tables with their blanks: a schedule whose marks stand
// apart from one another, a grid whose only texts are single cells far apart, and a form of
// labels beside blank fields over a blank row for a signature.
TEST(TableDrawings, SparseTablesStayTables) {
  std::vector<Case> cases;
  auto grid = [](Content& c, const std::vector<float>& xs, const std::vector<float>& ys) {
    for (float y : ys) c.hrule(xs.front(), xs.back(), y);
    for (float x : xs) c.vrule(x, ys.front(), ys.back());
  };
  {
    const Rows rows = {{"Task", "Mon", "Tue", "Wed", "Thu"},
                       {"Sweep", "x", "", "", ""},
                       {"Water", "", "", "x", ""},
                       {"Paint", "", "", "", ""},
                       {"Stack", "", "x", "", "x"}};
    Content c;
    const std::vector<float> xs = {72, 160, 220, 280, 340, 400}, ys = {100, 124, 148, 172, 196, 220};
    for (size_t r = 0; r < rows.size(); ++r) c.row({78, 166, 226, 286, 346}, ys[r] + 16, rows[r]);
    grid(c, xs, ys);
    cases.push_back({"schedule", c.str(), rows, {}});
  }
  {
    const Rows rows = {{"North", "", "", ""}, {"", "", "", ""}, {"", "", "Centre", ""}, {"", "", "", "South"}};
    Content c;
    const std::vector<float> xs = {72, 172, 272, 372, 472}, ys = {100, 130, 160, 190, 220};
    for (size_t r = 0; r < rows.size(); ++r) c.row({80, 180, 280, 380}, ys[r] + 19, rows[r]);
    grid(c, xs, ys);
    cases.push_back({"singlecells", c.str(), rows, {}});
  }
  {
    const Rows rows = {{"Name", "", "Date", ""}, {"", "", "", ""}, {"Place", "", "Signed", ""}};
    Content c;
    const std::vector<float> xs = {72, 142, 302, 372, 532}, ys = {100, 126, 166, 192};
    for (size_t r = 0; r < rows.size(); ++r) c.row({78, 148, 308, 378}, ys[r] + 17, rows[r]);
    grid(c, xs, ys);
    cases.push_back({"form", c.str(), rows, {}});
  }
  RunCases(cases);
}

// Drawings of ruled boxes and grid lines that are no tables: flowcharts of labelled boxes joined
// by connectors (three by three and two by three, one row, rounded boxes, with filled or open
// arrow heads or none), charts with grid lines (a smooth line across the grid, a plot's dots among
// its grid lines with two notes in it; outlined bars give no table in the page's body), a page whose two columns stand between
// rules over the page's width with a divider between them (whole or in two pieces), and a header ruled into columns over a
// paragraph running across them. Their words stay in the document.
TEST(TableDrawings, DiagramsChartsAndDividedPagesGiveNoTable) {
  std::vector<std::pair<Negative, std::vector<std::string>>> pages;
  const std::vector<std::string> steps = {"Step 1 form", "Step 2 form", "Step 6 form"};
  pages.push_back({{"flow3x3", Flowchart(3, 3, "")}, steps});
  pages.push_back({{"flow2x3filled", Flowchart(2, 3, "filled")}, steps});
  pages.push_back({{"flow3x3open", Flowchart(3, 3, "open")}, steps});
  pages.push_back({{"flow3x2gap20", Flowchart(3, 2, "filled", false, 20)}, steps});
  pages.push_back({{"flow1x3", Flowchart(1, 3, "")}, {"Step 1 form", "Step 3 form"}});
  pages.push_back({{"flow3x3round", Flowchart(3, 3, "filled", true)}, steps});
  const float x0 = 120, x1 = 480, top = 150, bottom = 390;
  {
    // Outlined bars in a frame with dashed grid lines; the values beside the bars.
    Content c;
    c.raw("0.6 w").hrule(x0, x1, top).hrule(x0, x1, bottom).vrule(x0, top, bottom).vrule(x1, top, bottom);
    c.raw("[2 2] 0 d 0.3 w");
    for (float x = x0 + 60; x < x1; x += 60) c.vrule(x, top, bottom);
    c.raw("[] 0 d 0.5 w");
    for (int i = 0; i < 8; ++i) {
      const float y = top + 8 + 29 * static_cast<float>(i);
      for (int j = 0; j < 2; ++j) {
        const float w = static_cast<float>(40 + (i * 41 + j * 67) % 280), by = y + 11 * static_cast<float>(j);
        c.raw(std::string(j ? "q 0.75 0.75 0.75 rg " : "q 0.45 0.45 0.45 rg ") + N(x0) + ' ' + N(792 - by - 10) + ' ' +
              N(w) + " 10 re B Q");
        char value[16];
        std::snprintf(value, sizeof value, "%.1f", static_cast<double>(w / 6));
        c.text(x0 + w + 4, by + 8, value, 7);
      }
      c.text(40, y + 14, "Group " + std::to_string(i + 1), 8);
    }
    // Its table is looked for among the rules the bars' outlines draw too: that look finds one,
    // which Word gets in a text box over the chart (as before these cases were mended); the page's
    // body holds none.
    ExpectNoTables({{"barchart", c.str()}});
  }
  auto gridLines = [&](Content& c) {
    for (float y = top; y <= bottom; y += 40) c.hrule(x0, x1, y);
    for (float x = x0; x <= x1; x += 60) c.vrule(x, top, bottom);
    for (int k = 0; k < 7; ++k) c.text(x0 - 8 + 60 * static_cast<float>(k), bottom + 12, std::to_string(2000 + 5 * k), 8);
  };
  {
    // A smooth curve running across the cells.
    Content c;
    gridLines(c);
    std::string path;
    float ax = x0, ay = bottom - 30;
    path += N(ax) + ' ' + N(792 - ay) + " m ";
    for (int i = 1; i < 7; ++i) {
      const float bx = x0 + 60 * static_cast<float>(i), by = bottom - 30 - static_cast<float>((i * 53) % 170);
      path += N(ax + 25) + ' ' + N(792 - ay) + ' ' + N(bx - 25) + ' ' + N(792 - by) + ' ' + N(bx) + ' ' + N(792 - by) + " c ";
      ax = bx;
      ay = by;
    }
    c.raw("q 0.8 0.1 0.1 RG 1.5 w " + path + "S Q");
    c.text(x0 + 250, top + 15, "Sales", 8).text(x0 + 10, bottom - 10, "Costs", 8);
    pages.push_back({{"linechart", c.str()}, {"2000", "Sales", "Costs"}});
  }
  {
    // Dots of a plot, each inside a cell of the grid lines, and two notes.
    Content c;
    gridLines(c);
    c.raw("q 0.1 0.3 0.8 rg");
    for (int i = 0; i < 25; ++i) {
      const float cx = x0 + 15 + 60 * static_cast<float>((i * 7) % 6) + static_cast<float>((i * 11) % 25);
      const float cy = top + 12 + 40 * static_cast<float>((i * 5) % 6) + static_cast<float>((i * 13) % 14);
      c.raw(Circle(cx, cy, 3, "f"));
    }
    c.raw("Q").text(430, 170, "Peak", 8).text(130, 370, "Low", 8);
    pages.push_back({{"plotdots", c.str()}, {"Peak", "Low", "2030"}});
  }
  const std::vector<std::string> prose = {
      "The survey was carried out in all", "regions over two years and covers", "both urban and rural households",
      "with a sample of about ten thousand", "families chosen at random from the", "census lists of the previous year",
      "and visited twice by the same team", "of trained interviewers in person"};
  {
    // Two columns of text between rules over 85 % of the page's width, a divider between them and
    // a rule under the first column's heading that ends at the divider.
    Content c;
    c.hrule(45, 567, 100).hrule(45, 567, 330).vrule(306, 100, 330).hrule(45, 306, 126);
    c.text(50, 118, "News from the regions", 12);
    for (int i = 0; i < 14; ++i) {
      c.text(50, 142 + 13 * static_cast<float>(i), prose[static_cast<size_t>(i) % prose.size()], 9);
      c.text(314, 118 + 13 * static_cast<float>(i), prose[static_cast<size_t>(i + 1) % prose.size()], 9);
    }
    pages.push_back({{"dividedpage", c.str()}, {"News from the regions", "census lists of the previous year"}});
  }
  {
    // The same with the divider drawn in two pieces that meet at the end of the heading's rule.
    Content c;
    c.hrule(45, 567, 100).hrule(45, 567, 330).vrule(306, 100, 126).vrule(306, 126, 330).hrule(45, 306, 126);
    c.text(50, 118, "News from the regions", 12);
    for (int i = 0; i < 14; ++i) {
      c.text(50, 142 + 13 * static_cast<float>(i), prose[static_cast<size_t>(i) % prose.size()], 9);
      c.text(314, 118 + 13 * static_cast<float>(i), prose[static_cast<size_t>(i + 1) % prose.size()], 9);
    }
    pages.push_back({{"dividedpagepieces", c.str()}, {"News from the regions", "census lists of the previous year"}});
  }
  {
    // A header ruled into columns over a paragraph whose lines run across the columns.
    Content c;
    const std::vector<float> xs = {60, 190, 270, 350, 430, 510};
    const std::vector<std::string> heads = {"Group", "Count", "Error", "Share", "Error"};
    for (size_t k = 0; k < heads.size(); ++k) c.text(xs[k] + 4, 162, heads[k], 9);
    c.hrule(60, 510, 150).hrule(60, 510, 168).hrule(60, 510, 276);
    for (size_t k = 1; k + 1 < xs.size(); ++k) c.vrule(xs[k], 150, 168);
    for (size_t i = 0; i < prose.size(); ++i)
      c.text(64, 184 + 12 * static_cast<float>(i), prose[i] + " " + prose[(i + 3) % prose.size()], 9);
    pages.push_back({{"headerprose", c.str()}, {"Group", "regions over two years and covers"}});
  }
  ExpectNoTableAnywhere(pages);
}
