// Partly ruled tables set as word processors and typesetters set them, at every line spacing they use
// (1.1 to 1.7 times the type size), converted by the job to Word and to Excel by the ruling lines
// and read back with python-docx and openpyxl against cells written by hand: bodies ruled between
// their columns only, label columns with no rule between their rows, booktabs rules with one rule
// after long labels or under a heading justified across its column, and a merged label whose lines
// read as one text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

// Line spacings (times the type size) that documents use.
const std::vector<float> kLeadings = {1.1f, 1.2f, 1.35f, 1.7f};

// A case's name, kept for the length of the test run.
const char* Named(const std::string& name) {
  static std::deque<std::string> names;
  names.push_back(name);
  return names.back().c_str();
}

std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// Text with its baseline at y in the given font resource (F1 Helvetica, F4 Helvetica-Bold).
void Text(Content& c, float x, float y, const std::string& s, float size, const char* font = "F1") {
  std::ostringstream o;
  o << "BT /" << font << ' ' << size << " Tf " << x << ' ' << 792 - y << " Td (" << s << ") Tj ET";
  c.raw(o.str());
}

// Booktabs rules (above, under the header, over the total, below) and one rule after the labels
// from top to bottom; the last heading over two lines, with `spread` its first line justified to
// its column's width. Labels of `words` words (seven run a little over the rule).
Case StubRule(float leading, int words, bool spread) {
  const float size = 10, pitch = size * leading;
  const std::vector<std::vector<std::string>> labels = {
      {"We kept the stock", "We sold part of it", "We sold all of it"},
      {"We kept all our stock", "We sold a part of it", "We sold all of it"},
      {"We kept all of the stock we had", "We sold some part of the stock", "We sold all of the stock at once"}};
  const std::vector<float> xs = {80, 222, 290, 358, 430};
  Rows rows{{"", "Count", "Share", "Mean", "Part of stock"},
            {"", "344", "75.2", "12196", "17.4%"},
            {"", "53", "11.6", "23518", "22.5%"},
            {"", "61", "13.2", "9187", "22.5%"},
            {"Total", "458", "100.0", "13153", "18.7%"}};
  for (size_t r = 1; r < 4; ++r) rows[r][0] = labels[words == 7 ? 2 : words == 5 ? 1 : 0][r - 1];
  Content c;
  const float top = 200;
  for (size_t k = 1; k < 4; ++k) Text(c, xs[k], top + pitch, rows[0][k], size);
  if (spread) {
    Text(c, xs[4], top + pitch, "Part", size);
    Text(c, xs[4] + 58, top + pitch, "of", size);
  } else {
    Text(c, xs[4], top + pitch, "Part of", size);
  }
  Text(c, xs[4], top + 2 * pitch, "stock", size);
  float y = top + 2 * pitch + 4;
  std::vector<float> rules{top, y};
  for (size_t r = 1; r < 4; ++r) {
    y += pitch;
    for (size_t k = 0; k < 5; ++k) Text(c, xs[k], y, rows[r][k], size);
  }
  y += 4;
  rules.push_back(y);
  y += pitch;
  for (size_t k = 0; k < 5; ++k) Text(c, xs[k], y, rows[4][k], size);
  y += 4;
  rules.push_back(y);
  for (float v : rules) c.hrule(76, 520, v);
  c.vrule(216, top, y);
  return {Named("stubrule" + std::to_string(words) + (spread ? "spread_" : "_") + Num(leading)), c.str(), rows, {}};
}


// Type sizes (points) that tables use.
const std::vector<float> kSizes = {7.5f, 9, 11};

std::string Figure(size_t row, size_t column) { return std::to_string(164 + 37 * row + 53 * column); }

// Columns ruled from top to bottom, a rule under the header and under the body, no rule between the
// records; with `total` a bold total row under a rule of its own, with `filled` every rule painted as
// one thin filled rectangle per cell edge and each text clipped to its cell. `labels` name the
// records; a label ending in " annex" leaves the first and last figure cells of its row blank.
Case BodyRows(const char* kind, float leading, float size, const std::vector<std::string>& labels, bool total,
              bool filled) {
  const float pitch = size * leading;
  const std::vector<float> xs = {70, 200, 290, 380, 470};
  Rows rows{{"Depot", "Crates", "Sacks", "Barrels"}};
  for (size_t i = 0; i < labels.size(); ++i) {
    rows.push_back({labels[i], Figure(i, 1), Figure(i, 2), Figure(i, 3)});
    if (labels[i].find(" annex") != std::string::npos) rows.back()[1] = rows.back()[3] = "";
  }
  if (total) {
    std::vector<std::string> sums{"Total"};
    for (size_t k = 1; k < 4; ++k) {
      long sum = 0;
      for (size_t r = 1; r < rows.size(); ++r) sum += rows[r][k].empty() ? 0 : std::stol(rows[r][k]);
      sums.push_back(std::to_string(sum));
    }
    rows.push_back(sums);
  }
  Content c;
  const float top = 160;
  std::vector<float> levels{top};
  float base = top + pitch - 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i == 1 || (total && i + 1 == rows.size())) {
      levels.push_back(base - pitch + 3);
      base += 2;
    }
    for (size_t k = 0; k < 4; ++k) {
      if (rows[i][k].empty()) continue;
      if (filled) {
        std::ostringstream clip;
        clip << "q " << xs[k] << ' ' << 792 - (base + 2.5f) << ' ' << xs[k + 1] - xs[k] << ' ' << pitch << " re W n";
        c.raw(clip.str());
      }
      Text(c, xs[k] + 5, base, rows[i][k], size, total && i + 1 == rows.size() ? "F4" : "F1");
      if (filled) c.raw("Q");
    }
    base += pitch;
  }
  const float bottom = base - pitch + 4;
  levels.push_back(bottom);
  if (filled) {
    std::vector<std::array<float, 4>> pieces;
    for (float y : levels)
      for (size_t k = 0; k + 1 < xs.size(); ++k) pieces.push_back({xs[k], y - 0.25f, xs[k + 1] - xs[k], 0.5f});
    for (float x : xs) pieces.push_back({x - 0.25f, top, 0.5f, bottom - top});
    c.fillRects(pieces);
  } else {
    for (float y : levels) c.hrule(xs.front(), xs.back(), y);
    for (float x : xs) c.vrule(x, top, bottom);
  }
  return {Named(std::string(kind) + "_" + Num(size) + "_" + Num(leading)), c.str(), rows, {}};
}

const std::vector<std::string> kDepots = {"Dogwood", "Elm", "Fir", "Hazel", "Juniper", "Larch"};

// Rules under every row across the figure columns only: the label column has no rule between its
// rows, and with `frame` false no rule at its left either.
Case StubRows(float leading, float size, bool frame) {
  const float pitch = size * leading;
  const std::vector<float> xs = {60, 200, 280, 360, 440, 520};
  Rows rows{{"Cost item", "Budget", "Spent", "Left", "Share"}};
  for (size_t i = 0; i < 6; ++i)
    rows.push_back({kDepots[i] + " supplies", Figure(i, 1), Figure(i, 2), Figure(i, 3), Figure(i, 4)});
  Content c;
  const float top = 150;
  float y = top;
  for (size_t i = 0; i < rows.size(); ++i) {
    const float h = i == 0 ? 2 * pitch : pitch;
    for (size_t k = 0; k < 5; ++k)
      Text(c, xs[k] + 4, y + h - 0.3f * pitch, rows[i][k], size, k == 0 || i == 0 ? "F4" : "F1");
    c.hrule(i ? xs[1] : xs[0], xs.back(), y);
    y += h;
  }
  c.hrule(xs.front(), xs.back(), y);
  for (size_t k = frame ? 0 : 1; k < xs.size(); ++k) c.vrule(xs[k], top, y);
  return {Named(std::string(frame ? "stubrows_" : "stubopen_") + Num(size) + "_" + Num(leading)), c.str(), rows, {}};
}

// Booktabs rules (above, under the header, below) and one rule after the labels, as result tables of
// papers set them: eight columns of figures of one width each, `gap` times the type size apart
// (about their height, far closer than the words of a row stand in other tables), records set
// `leading` times the type size apart.
Case NarrowFigures(float size, float leading, float gap) {
  const float pitch = size * leading;
  const std::vector<std::string> heads = {"Read", "Talk", "News", "Call", "Chat", "Meet", "Film", "Tour"};
  const std::vector<std::string> labels = {"Model tiny", "Model base", "Model small", "Model medium", "Model large",
                                           "Model large-v2"};
  const float figureWidth = 1.946f * size;  // "dd.d" in Helvetica
  const float rule = 72 + 7.5f * size;      // after the longest label
  std::vector<float> xs;
  for (size_t k = 0; k < heads.size(); ++k)
    xs.push_back(rule + 0.5f * gap * size + static_cast<float>(k) * (figureWidth + gap * size));
  Rows rows{{"Model"}};
  for (const std::string& h : heads) rows[0].push_back(h);
  Content c;
  const float top = 200;
  float y = top + pitch;
  Text(c, 72, y, "Model", size);
  for (size_t k = 0; k < heads.size(); ++k) Text(c, xs[k], y, heads[k], size);
  y += 4;
  const float underHeader = y;
  for (size_t r = 0; r < labels.size(); ++r) {
    y += pitch;
    rows.push_back({labels[r]});
    Text(c, 72, y, labels[r], size);
    for (size_t k = 0; k < heads.size(); ++k) {
      const size_t v = 100 + (37 * r + 53 * k) % 890;
      rows.back().push_back(std::to_string(v / 10) + "." + std::to_string(v % 10));
      Text(c, xs[k], y, rows.back().back(), size);
    }
  }
  y += 4;
  const float right = xs.back() + figureWidth + 0.5f * gap * size;
  for (float v : {top, underHeader, y}) c.hrule(68, right, v);
  c.vrule(rule, top, y);
  return {Named("narrow_" + Num(size) + "_" + Num(leading) + "_" + Num(gap)), c.str(), rows, {}};
}

// Where the heading over the figure columns stands in its header row: centred in the middle column,
// from the group's first column, centred across the column rules; and, as guards, two headings over
// one rule, or one heading alone in the group's last column.
enum class Heading { kInMiddle, kAtGroupStart, kAcross, kTwoHeadings, kLastColumn };

// A heading over the figure columns whose rule stops at the label column, the label's heading cell
// spanning both header rows; every column rule drawn from the table's top to its bottom, through
// the heading's row; two bands of records between rules, no rule between the records. With `filled`
// every rule is painted as a thin filled rectangle per cell edge. A lone heading that stands over its
// group spans the group's columns; otherwise each text keeps its cell.
Case StubHeaderSpans(float leading, float size, Heading heading, bool filled) {
  const float pitch = size * leading;
  const std::vector<float> xs = {70, 220, 330, 440, 550};
  const float top = 150, h1 = top + pitch + 2, h2 = top + 2 * pitch + 4;
  Rows rows{{"Harbour", "", "", ""}, {"Harbour", "Cod", "Hake", "Sole"}};
  Content c;
  const float base = top + pitch - 2;
  const float em = 0.5f * size;  // about the mean width of a letter
  auto centred = [&](const std::string& s, float middle) {
    Text(c, middle - 0.5f * em * static_cast<float>(s.size()), base, s, size);
  };
  // A heading over the group: its text in each of the group's places.
  auto overGroup = [&](const std::string& s) { rows[0] = {"Harbour", s, s, s}; };
  switch (heading) {
    case Heading::kInMiddle:
      centred("Landings in tonnes", 0.5f * (xs[2] + xs[3]));
      overGroup("Landings in tonnes");
      break;
    case Heading::kAtGroupStart:
      Text(c, xs[1] + 4, base, "Landings in tonnes", size);
      overGroup("Landings in tonnes");
      break;
    case Heading::kAcross:
      centred("Landings at the three harbours in tonnes", 0.5f * (xs[1] + xs[4]));
      overGroup("Landings at the three harbours in tonnes");
      break;
    case Heading::kTwoHeadings:
      Text(c, xs[1] + 4, base, "Spring", size);
      Text(c, xs[3] + 4, base, "Autumn", size);
      rows[0] = {"Harbour", "Spring", "", "Autumn"};
      break;
    case Heading::kLastColumn:
      Text(c, xs[3] + 4, base, "Landings", size);
      rows[0] = {"Harbour", "", "", "Landings"};
      break;
  }
  for (size_t k = 0; k < 4; ++k) Text(c, xs[k] + 5, top + 2 * pitch, rows[1][k], size);
  std::vector<float> levels{top, h2};
  float y = h2 + pitch - 2;
  for (size_t band = 0; band < 2; ++band) {
    for (size_t i = 0; i < (band ? 3u : 5u); ++i) {
      const size_t n = rows.size() - 2;
      rows.push_back({kDepots[n % kDepots.size()] + (n < kDepots.size() ? "" : " Key"), Figure(n, 1), Figure(n, 2),
                      Figure(n, 3)});
      for (size_t k = 0; k < 4; ++k) Text(c, xs[k] + 5, y, rows.back()[k], size);
      y += pitch;
    }
    levels.push_back(y - pitch + 5);
    y += 4;
  }
  if (filled) {
    std::vector<std::array<float, 4>> pieces;
    for (float v : levels)
      for (size_t k = 0; k + 1 < xs.size(); ++k) pieces.push_back({xs[k], v - 0.25f, xs[k + 1] - xs[k], 0.5f});
    for (size_t k = 1; k + 1 < xs.size(); ++k) pieces.push_back({xs[k], h1 - 0.25f, xs[k + 1] - xs[k], 0.5f});
    for (float x : xs) pieces.push_back({x - 0.25f, top, 0.5f, levels.back() - top});
    c.fillRects(pieces);
  } else {
    for (float v : levels) c.hrule(xs.front(), xs.back(), v);
    c.hrule(xs[1], xs.back(), h1);
    for (float x : xs) c.vrule(x, top, levels.back());
  }
  return {Named("stubheader" + std::to_string(static_cast<int>(heading)) + (filled ? "f_" : "_") + Num(size) + "_" +
                Num(leading)),
          c.str(), rows, {}};
}

// A ruled table run on from the page before: its label column's cell runs down the whole table, and
// the first row holds only the end of the last column's text from the page before, under a rule
// across the other columns. The text stays in its column.
Case RunOnNote(float leading) {
  const float size = 9, pitch = size * leading;
  const std::vector<float> xs = {60, 100, 160, 300, 350, 540};
  Content c;
  const float top = 100;
  Rows rows{{"2", "", "", "", "and checked again on delivery."}};
  Text(c, xs[4] + 4, top + pitch, rows[0][4], size);
  std::vector<float> ys{top, top + pitch + 4};
  const std::vector<std::vector<std::string>> body = {
      {"2", "6", "Materials", "29", "Each material as listed."}, {"2", "7", "Schedule", "12", "Weeks from the order."},
      {"2", "8", "Staff", "9", "Named site managers."}};
  for (const auto& r : body) {
    rows.push_back(r);
    for (size_t k = 1; k < 5; ++k) Text(c, xs[k] + 4, ys.back() + pitch, r[k], size);
    ys.push_back(ys.back() + pitch + 4);
  }
  for (size_t i = 0; i < ys.size(); ++i) c.hrule(i == 0 || i + 1 == ys.size() ? xs.front() : xs[1], xs.back(), ys[i]);
  for (float x : xs) c.vrule(x, top, ys.back());
  Text(c, xs[0] + 4, 0.5f * (top + ys.back()) + 3, "2", size);
  return {Named("runon_" + Num(leading)), c.str(), rows, {}};
}

// Columns ruled, body rows not, each record's note wrapped over one to three lines with the other
// columns empty on its later lines: one row per record, the note one cell.
Case WrappedNotes(float leading, float size) {
  const float pitch = size * leading;
  const std::vector<std::vector<std::string>> notes = {{"Kept in the north shed", "until the spring count"},
                                                       {"Moved to the river depot"},
                                                       {"Sold at the autumn fair", "with the rest of the", "old stock"},
                                                       {"Kept for seed"}};
  const std::vector<float> xs = {70, 180, 260, 420};
  Rows rows{{"Lot", "Count", "Note"}};
  Content c;
  const float top = 160, hb = top + pitch + 2;
  for (size_t k = 0; k < 3; ++k) Text(c, xs[k] + 5, top + pitch - 1, rows[0][k], size);
  float y = hb + pitch - 1;
  for (size_t i = 0; i < notes.size(); ++i) {
    std::string note;
    for (const std::string& part : notes[i]) note += (note.empty() ? "" : " ") + part;
    rows.push_back({kDepots[i], Figure(i, 1), note});
    Text(c, xs[0] + 5, y, kDepots[i], size);
    Text(c, xs[1] + 5, y, Figure(i, 1), size);
    for (const std::string& part : notes[i]) {
      Text(c, xs[2] + 5, y, part, size);
      y += pitch;
    }
  }
  const float bottom = y - pitch + 4;
  for (float v : {top, hb, bottom}) c.hrule(xs.front(), xs.back(), v);
  for (float x : xs) c.vrule(x, top, bottom);
  return {Named("wrapped_" + Num(size) + "_" + Num(leading)), c.str(), rows, {}};
}

// A merged cell whose lines read as one text: a label set on two lines in the middle of the four rows
// it names (ruled across the figure columns only).
Case LabelTwoLines() {
  const std::vector<float> xs = {60, 120, 220, 320};
  const float top = 100, hh = 18, rh = 16;
  std::vector<float> ys{top, top + hh};
  for (int i = 1; i <= 4; ++i) ys.push_back(top + hh + rh * static_cast<float>(i));
  Content c;
  for (float x : xs) c.vrule(x, ys.front(), ys.back());
  for (float y : {ys[0], ys[1], ys.back()}) c.hrule(xs.front(), xs.back(), y);
  for (size_t i = 2; i + 1 < ys.size(); ++i) c.hrule(xs[1], xs.back(), ys[i]);
  Rows rows{{"Class", "Lanes", "Factor"}};
  for (size_t k = 0; k < 3; ++k) Text(c, xs[k] + 4, top + 12, rows[0][k], 9);
  const float middle = 0.5f * (ys[1] + ys.back());
  Text(c, 64, middle - 4, "Express", 9);
  Text(c, 64, middle + 12, "way", 9);
  for (int r = 0; r < 4; ++r) {
    rows.push_back({"Express way", std::to_string(8 - r), std::to_string(r + 1) + ".5"});
    Text(c, 124, ys[1] + rh * static_cast<float>(r) + 12, rows.back()[1], 9);
    Text(c, 224, ys[1] + rh * static_cast<float>(r) + 12, rows.back()[2], 9);
  }
  return {"label_two_lines", c.str(), rows, {}};
}

// A merged cell whose lines read as one text: a header cell over both header rows, one line level
// with each, beside a heading over both figure columns (set in the first, its rule stopping at the
// label column) and the second row's headings (no figures level with either line).
Case HeaderCellTwoLines(float leading, float size) {
  const float pitch = size * leading + 4;
  const std::vector<float> xs = {60, 200, 300, 400};
  const float top = 100;
  std::vector<float> ys{top};
  for (int i = 1; i <= 5; ++i) ys.push_back(top + pitch * static_cast<float>(i));
  Content c;
  for (float x : xs) c.vrule(x, ys.front(), ys.back());
  for (size_t i = 0; i < ys.size(); ++i) c.hrule(i == 1 ? xs[1] : xs[0], xs.back(), ys[i]);
  const float down = pitch - 3;
  Text(c, 64, ys[0] + down, "Shares held with", size);
  Text(c, 64, ys[1] + down, "sale limits", size);
  Text(c, 204, ys[0] + down, "Pledged or held", size);
  Text(c, 204, ys[1] + down, "Status", size);
  Text(c, 304, ys[1] + down, "Number", size);
  Rows rows{{"Shares held with sale limits", "Pledged or held", "Pledged or held"},
            {"Shares held with sale limits", "Status", "Number"}};
  for (int i = 0; i < 3; ++i) {
    rows.push_back({"Holder " + std::to_string(i + 1), "none", std::to_string(i + 5) + ",000"});
    for (size_t k = 0; k < 3; ++k) Text(c, xs[k] + 4, ys[static_cast<size_t>(i) + 2] + down, rows.back()[k], size);
  }
  Rows sheet = rows;
  for (size_t r = 2; r < sheet.size(); ++r) sheet[r][2] = std::to_string(r + 3) + "000";
  return {Named("headercell_" + Num(size) + "_" + Num(leading)), c.str(), rows, {}, {{0, 0}, {-1, 0}}, 0, sheet};
}

// How a table's rules are painted: each rule a stroked line of its own, all of them one stroked
// path, each rule cut into stroked pieces where the rules across it meet it, each rule a stroked
// thin rectangle, or all of them thin filled rectangles in one fill path.
enum class Rules { kLines, kOnePath, kPieces, kStrokedRects, kFilled };

// The rules {x0, y0, x1, y1} (horizontal or vertical) painted as `how` says.
void PaintRules(Content& c, const std::vector<std::array<float, 4>>& rules, Rules how) {
  auto line = [](std::ostringstream& o, float x0, float y0, float x1, float y1) {
    o << x0 << ' ' << 792 - y0 << " m " << x1 << ' ' << 792 - y1 << " l ";
  };
  std::ostringstream all;
  std::vector<std::array<float, 4>> boxes;
  for (const auto& [x0, y0, x1, y1] : rules) {
    const bool hori = y0 == y1;
    switch (how) {
      case Rules::kLines: {
        std::ostringstream o;
        line(o, x0, y0, x1, y1);
        c.raw(o.str() + "S");
        break;
      }
      case Rules::kOnePath:
        line(all, x0, y0, x1, y1);
        break;
      case Rules::kPieces: {
        // Cut where a rule across meets this one.
        std::vector<float> cuts{hori ? x0 : y0, hori ? x1 : y1};
        for (const auto& [a0, b0, a1, b1] : rules) {
          const float at = hori ? a0 : b0;
          const bool across = hori ? a0 == a1 && b0 <= y0 && b1 >= y0 : b0 == b1 && a0 <= x0 && a1 >= x0;
          if (across && at > cuts[0] && at < cuts[1]) cuts.push_back(at);
        }
        std::sort(cuts.begin(), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
          std::ostringstream o;
          if (hori)
            line(o, cuts[i], y0, cuts[i + 1], y0);
          else
            line(o, x0, cuts[i], x0, cuts[i + 1]);
          c.raw(o.str() + "S");
        }
        break;
      }
      case Rules::kStrokedRects: {
        std::ostringstream o;
        o << "0.3 w " << (hori ? x0 : x0 - 0.15f) << ' ' << 792 - (hori ? y0 + 0.15f : y1) << ' '
          << (hori ? x1 - x0 : 0.3f) << ' ' << (hori ? 0.3f : y1 - y0) << " re S 0.8 w";
        c.raw(o.str());
        break;
      }
      case Rules::kFilled:
        boxes.push_back(hori ? std::array<float, 4>{x0, y0 - 0.25f, x1 - x0, 0.5f}
                             : std::array<float, 4>{x0 - 0.25f, y0, 0.5f, y1 - y0});
        break;
    }
  }
  if (how == Rules::kOnePath) c.raw(all.str() + "S");
  if (how == Rules::kFilled) c.fillRects(boxes);
}

// A statistics office's table: a two-tier header (a year over each pair of columns, a lone heading
// over the last) whose column rules stand in the header only, those inside a year's pair from the
// rule under the years; an unruled body of groups, each a bold total row then indented members, the
// labels led by dots to right-aligned figures, a blank line between groups; a rule under the last
// group. With `sides`, rules at the left and right run from the top rule to the bottom one.
Case Census(float leading, float size, Rules how, bool sides = false) {
  const float pitch = size * leading;
  // Narrower than 80 % of the page: a lone rule as wide as the page is a page's rule, no table's.
  const float label = std::max(150.0f, 14 * size), width = std::max(60.0f, 5.5f * size);
  std::vector<float> xs{50, 50 + label};
  for (int k = 0; k < 5; ++k) xs.push_back(xs.back() + width);
  const float top = 150, t1 = top + pitch, mid = t1 + 3, t2 = mid + pitch, hb = t2 + 4;
  const float em = 0.5f * size;  // about the mean width of a letter or a figure
  Content c;
  for (const auto& [s, a, b] : std::vector<std::tuple<std::string, size_t, size_t>>{
           {"2005", 1, 3}, {"2010", 3, 5}, {"Change", 5, 6}})
    Text(c, 0.5f * (xs[a] + xs[b]) - 0.5f * em * static_cast<float>(s.size()), t1, s, size);
  const std::vector<std::string> heads = {"Category", "Number", "Percent", "Number", "Percent", "Number"};
  for (size_t k = 0; k < heads.size(); ++k) Text(c, xs[k] + 4, t2, heads[k], size);
  Rows rows{{"Category", "2005", "2005", "2010", "2010", "Change"}, heads}, sheet = rows;
  float y = hb + pitch;
  int n = 0;
  const std::vector<std::string> groups = {"All ages", "Aged 15 and older", "Aged 65 and older"};
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t j = 0; j < 4; ++j, ++n) {
      const std::string name =
          (j ? kDepots[(g * 3 + j - 1) % kDepots.size()] + " area" : groups[g]) + " . . . . . . . .";
      auto thousands = [](int v) {
        std::string s = std::to_string(std::abs(v));
        for (int at = static_cast<int>(s.size()) - 3; at > 0; at -= 3) s.insert(static_cast<size_t>(at), ",");
        return (v < 0 ? "-" : "") + s;
      };
      const int a = (n * 7919) % 90000 + 1000, b = (n * 7411) % 90000 + 1000, d = (n * 577) % 9000 - 4000;
      const std::string share1 = std::to_string(n * 37 % 100) + "." + std::to_string(n % 10);
      const std::string share2 = std::to_string(n * 31 % 100) + "." + std::to_string((n + 3) % 10);
      const std::vector<std::string> figures = {thousands(a), share1, thousands(b), share2, thousands(d)};
      Text(c, xs[0] + 4 + (j ? 6 : 0), y, name, size, j ? "F1" : "F4");
      rows.push_back({name});
      sheet.push_back({name});
      for (size_t k = 0; k < figures.size(); ++k) {
        Text(c, xs[k + 2] - 4 - 0.556f * size * static_cast<float>(figures[k].size()), y, figures[k], size);
        rows.back().push_back(figures[k]);
        std::string plain = figures[k];
        plain.erase(std::remove(plain.begin(), plain.end(), ','), plain.end());
        sheet.back().push_back(plain);
      }
      y += pitch;
    }
    y += 0.8f * pitch;
  }
  const float bottom = y - pitch + 3;
  std::vector<std::array<float, 4>> rules{{xs[0], top, xs[6], top}, {xs[1], mid, xs[6], mid}, {xs[0], hb, xs[6], hb},
                                          {xs[0], bottom, xs[6], bottom}};
  for (size_t k : {1, 3, 5}) rules.push_back({xs[k], top, xs[k], hb});
  for (size_t k : {2, 4}) rules.push_back({xs[k], mid, xs[k], hb});
  if (sides)
    for (size_t k : {0, 6}) rules.push_back({xs[k], top, xs[k], bottom});
  PaintRules(c, rules, how);
  return {Named("census" + std::to_string(static_cast<int>(how)) + (sides ? "s_" : "_") + Num(size) + "_" +
                Num(leading)),
          c.str(), rows, {}, {{0, 0}, {-1, 0}}, 0, sheet};
}

// Rules above, under the header and below across the table, one column rule between the two figure
// columns, and short rules in the label column under the labels `under` (0 the first), painted as
// `paint` says (with `onePath` every rule a segment of one stroked path); with `sides` rules at the
// table's left and right. The years centred over their columns, the figures set right.
Case LabelRules(float size, float leading, Paint paint, bool onePath, const std::vector<size_t>& under, bool sides) {
  const float pitch = size * leading;
  const std::vector<float> xs = {60, 160, 360, 480};
  const std::vector<std::string> labels = {"Home output", "Imports", "Total supply", "Exports", "Net supply"};
  Rows rows{{"Supply", "2023", "2024"}};
  for (size_t i = 0; i < labels.size(); ++i)
    rows.push_back({labels[i], Num(static_cast<float>((i * 37 + 11) % 89 + 10) + 0.1f * static_cast<float>(i % 8 + 1)),
                    Num(static_cast<float>((i * 53 + 7) % 89 + 10) + 0.1f * static_cast<float>((i + 3) % 8 + 1))});
  Content c;
  const float top = 160, head = top + pitch + 4;
  Text(c, xs[0] + 4, top + pitch, rows[0][0], size);
  Text(c, xs[1] + 120, top + pitch, rows[0][1], size);
  Text(c, xs[2] + 60, top + pitch, rows[0][2], size);
  std::vector<std::array<float, 4>> rules{{xs[0], top, xs[3], top}, {xs[0], head, xs[3], head}};
  float y = head + pitch;
  for (size_t i = 1; i < rows.size(); ++i, y += pitch) {
    Text(c, xs[0] + 2, y, rows[i][0], size);
    for (size_t k = 1; k < 3; ++k)
      Text(c, xs[k + 1] - 4 - static_cast<float>(rows[i][k].size()) * size * 0.55f, y, rows[i][k], size);
    if (std::find(under.begin(), under.end(), i - 1) != under.end()) rules.push_back({xs[0], y + 4, xs[1], y + 4});
  }
  const float bottom = y - pitch + 5;
  rules.push_back({xs[0], bottom, xs[3], bottom});
  rules.push_back({xs[2], top, xs[2], bottom});
  if (sides) {
    rules.push_back({xs[0], top, xs[0], bottom});
    rules.push_back({xs[3], top, xs[3], bottom});
  }
  std::string path;
  for (const auto& [x0, y0, x1, y1] : rules)
    if (onePath)
      path += Content::segment(x0, y0, x1, y1);
    else
      c.rule(x0, y0, x1, y1, paint);
  if (!path.empty()) c.raw(path + "S");
  std::string name = "labelrules_" + Num(size) + "_" + Num(leading) + "_" + std::to_string(static_cast<int>(paint)) +
                     (onePath ? "path" : "") + (sides ? "sides" : "") + "_under";
  for (size_t i : under) name += std::to_string(i);
  return {Named(name), c.str(), rows, {}};
}

}  // namespace

// A two-tier header ruled in the header only over an unruled body of groups with dot leaders gives
// one table: the header's two rows, each year over its pair of columns, and a row per record with
// its leaders in the label cell, at every line spacing and type size.
TEST(RuledLeading, TwoTierHeaderRuledInTheHeaderOnlyKeepsItsRecords) {
  std::vector<Case> cases;
  for (float leading : kLeadings)
    for (float size : {7.0f, 7.5f, 9.0f, 11.0f}) cases.push_back(Census(leading, size, Rules::kLines));
  RunCases(cases);
}

// The same table whatever its rules are painted with: one stroked path, stroked pieces meeting at
// the rules across, stroked thin rectangles, thin filled rectangles.
TEST(RuledLeading, TwoTierHeaderKeepsItsRecordsWhateverPaintsItsRules) {
  std::vector<Case> cases;
  for (Rules how : {Rules::kOnePath, Rules::kPieces, Rules::kStrokedRects, Rules::kFilled})
    for (float leading : {1.1f, 1.35f, 1.7f}) cases.push_back(Census(leading, 9, how));
  RunCases(cases);
}

// Short rules in the label column under some labels only, one column rule between the two figure
// columns and rules above, under the header and below across: each label keeps its row with its two
// figures, whichever labels are ruled off (the middle three, the first, none, all but the last), with
// rules stroked, stroked as rectangles, filled or drawn as one path, with and without rules at the
// sides, at 7 to 11 points and lines 1.1 to 1.7 times the type size apart.
TEST(RuledLeading, RulesUnderSomeLabelsKeepFiguresWithTheirLabels) {
  std::vector<Case> cases;
  const std::vector<size_t> middle = {1, 2, 3};
  cases.push_back(LabelRules(10, 1.4f, Paint::kStroke, false, middle, false));
  cases.push_back(LabelRules(10, 1.4f, Paint::kRect, false, middle, false));
  cases.push_back(LabelRules(10, 1.4f, Paint::kFill, false, middle, false));
  cases.push_back(LabelRules(10, 1.4f, Paint::kStroke, true, middle, false));
  for (float size : {7.f, 8.5f, 11.f}) cases.push_back(LabelRules(size, 1.4f, Paint::kStroke, false, middle, false));
  for (float leading : {1.1f, 1.2f, 1.7f})
    cases.push_back(LabelRules(10, leading, Paint::kStroke, false, middle, false));
  const std::vector<size_t> first = {0}, none = {}, allButLast = {0, 1, 2, 3};
  for (const std::vector<size_t>* under : {&first, &none, &allButLast})
    cases.push_back(LabelRules(10, 1.4f, Paint::kStroke, false, *under, false));
  cases.push_back(LabelRules(10, 1.4f, Paint::kStroke, false, middle, true));
  cases.push_back(LabelRules(7, 1.1f, Paint::kFill, false, middle, true));
  cases.push_back(LabelRules(11, 1.7f, Paint::kRect, false, {0}, true));
  RunCases(cases);
}

// The same table framed by rules at its left and right from the top rule to the bottom one: the body
// still keeps its columns, its leaders counted in no cell's words.
TEST(RuledLeading, TwoTierHeaderWithSideRulesKeepsItsRecords) {
  std::vector<Case> cases;
  for (float leading : {1.1f, 1.35f, 1.7f})
    for (float size : {7.5f, 9.0f, 11.0f}) cases.push_back(Census(leading, size, Rules::kLines, true));
  for (Rules how : {Rules::kOnePath, Rules::kPieces, Rules::kStrokedRects, Rules::kFilled})
    cases.push_back(Census(1.35f, 9, how, true));
  RunCases(cases);
}

// A body ruled between its columns but not between its records gives a row per record at every
// line spacing and type size: plain, with a row of blank cells, with a label of two words that fills
// its line followed by a short one, and as office exporters draw it (rules as filled pieces, text
// clipped to its cell, a bold total row under its own rule).
TEST(RuledLeading, BodyRecordsBecomeRowsAtEverySpacing) {
  std::vector<Case> cases;
  const std::vector<std::string> blank = {"Dogwood", "Elm", "Fir annex", "Hazel", "Juniper"};
  const std::vector<std::string> twoWords = {"Austria", "Czech Republic", "Denmark", "Faroe Islands", "Greece"};
  for (float leading : kLeadings)
    for (float size : kSizes) {
      cases.push_back(BodyRows("plain", leading, size, kDepots, false, false));
      cases.push_back(BodyRows("blank", leading, size, blank, true, false));
    }
  for (float leading : kLeadings) {
    cases.push_back(BodyRows("twoword", leading, 10, twoWords, false, false));
    cases.push_back(BodyRows("office", leading, 10, {"Dogwood", "Elm", "Fir"}, true, true));
  }
  RunCases(cases);
}

// A label column with no rule between its rows (framed or open at its left) gives one label a row,
// and under a label heading that spans both header rows every band of records is cut into them.
TEST(RuledLeading, LabelColumnsWithoutRowRulesGiveALabelARow) {
  std::vector<Case> cases;
  for (float leading : kLeadings)
    for (float size : kSizes) {
      cases.push_back(StubRows(leading, size, true));
      cases.push_back(StubHeaderSpans(leading, size, Heading::kInMiddle, false));
    }
  for (float leading : kLeadings) cases.push_back(StubRows(leading, 8, false));
  RunCases(cases);
}

// A lone heading over a group of columns, whose rule stops at the label column, spans the group
// though the column rules run through its row: centred in one column, from the group's first column
// or across the rules, with stroked or filled rules, at every spacing and type size. Two headings
// over one rule, a heading alone in the group's last column and a table's first row run on from the
// page before keep their cells.
TEST(RuledLeading, GroupHeadingsSpanTheirColumns) {
  std::vector<Case> cases;
  const Heading all[] = {Heading::kInMiddle, Heading::kAtGroupStart, Heading::kAcross, Heading::kTwoHeadings,
                         Heading::kLastColumn};
  for (float leading : kLeadings) {
    for (float size : kSizes)
      for (Heading h : all)
        if (h != Heading::kInMiddle) cases.push_back(StubHeaderSpans(leading, size, h, false));
    for (Heading h : all) cases.push_back(StubHeaderSpans(leading, 9, h, true));
    cases.push_back(RunOnNote(leading));
  }
  RunCases(cases);
}

// Figures set in narrow columns under booktabs rules and one rule after the labels take a column
// each and a row per record, whether their columns stand 1.4, 1.7 or 2 times the type size apart,
// at 7 to 10 points and tight or loose spacing.
TEST(RuledLeading, NarrowFigureColumnsTakeAColumnEach) {
  std::vector<Case> cases;
  for (float size : {7.0f, 8.5f, 10.0f})
    for (float leading : {1.1f, 1.35f})
      for (float gap : {1.4f, 1.7f, 2.0f}) cases.push_back(NarrowFigures(size, leading, gap));
  RunCases(cases);
}

// Text that reads as one stays one cell: a note wrapped over up to three lines beside empty cells,
// at every spacing, a merged label set on two lines, and a header cell over two header rows at every
// spacing.
TEST(RuledLeading, WrappedAndMergedTextStaysOneCell) {
  std::vector<Case> cases;
  for (float leading : kLeadings)
    for (float size : kSizes) cases.push_back(WrappedNotes(leading, size));
  cases.push_back(LabelTwoLines());
  for (float leading : kLeadings)
    for (float size : kSizes) cases.push_back(HeaderCellTwoLines(leading, size));
  RunCases(cases);
}

// Booktabs rules and one rule after the labels: labels of three, five and seven words (the longest
// run a little over the rule) and a heading justified across its column give the columns and rows of
// the text at every line spacing.
TEST(RuledLeading, LongLabelsAndSpreadHeadingsKeepTheColumns) {
  std::vector<Case> cases;
  for (float leading : kLeadings)
    for (int words : {3, 5, 7}) cases.push_back(StubRule(leading, words, false));
  for (float leading : kLeadings) cases.push_back(StubRule(leading, 3, true));
  cases.push_back(StubRule(1.2f, 7, true));
  RunCases(cases);
}
