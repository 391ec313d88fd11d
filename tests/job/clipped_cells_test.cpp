// Table cells whose text is clipped to a box near its baseline, as office programs print each
// cell's text, converted by the job to Word and to Excel by the ruling lines and read back with
// python-docx and openpyxl. The clip cuts the tails of commas and descenders and the bottoms of
// full stops, which the page still shows: every character stays, and an amount stays a number of
// the same value in Excel. Sizes, offsets of the clip's lower edge from the baseline (above when
// positive) and pages stored turned by /Rotate 90 vary one at a time. Text that a clip really
// hides (beside the clip or cut through its middle), covered by a later fill or white on white
// stays hidden.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

const Rows kCells = {{"Payee", "Amount"}, {"BAIN, J MATTHEW", "37,499.96"}, {"paid in 12 lots, each 10.5 kg", "1,234,567.89"}};
// As Excel holds them: the amounts are numbers.
const Rows kSheetCells = {{"Payee", "Amount"}, {"BAIN, J MATTHEW", "37499.96"}, {"paid in 12 lots, each 10.5 kg", "1234567.89"}};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// The content as it reads, drawn through a quarter turn onto the stored page when turned, so that
// a page with /Rotate 90 shows it upright. Coordinates upward, within 612 x 612.
std::string OnPage(const std::string& content, int rotate) {
  return (rotate == 90 ? "q 0 1 -1 0 612 0 cm " : "q ") + content + " Q";
}

// A ruled table of kCells with its top at y 560, columns from x 72, 272 and 372, rows 2 size + 6
// high, each cell's text 4 points from the cell's left and 0.3 of the row above its bottom, clipped
// to the cell's width (less a point each side) from `offset` above the baseline up to 1.1 times the
// size above that.
std::string ClippedTable(double size, double offset) {
  const double rowHeight = 2 * size + 6, top = 560;
  const double cols[] = {72, 272, 372};
  std::string s = "0 0 0 RG 0.5 w ";
  for (size_t r = 0; r <= kCells.size(); ++r) {
    const double y = top - rowHeight * static_cast<double>(r);
    s += Num(cols[0]) + " " + Num(y) + " m " + Num(cols[2]) + " " + Num(y) + " l S ";
  }
  for (double x : cols)
    s += Num(x) + " " + Num(top) + " m " + Num(x) + " " + Num(top - rowHeight * static_cast<double>(kCells.size())) + " l S ";
  for (size_t r = 0; r < kCells.size(); ++r) {
    const double baseline = top - rowHeight * static_cast<double>(r + 1) + 0.3 * rowHeight;
    for (size_t c = 0; c < 2; ++c) {
      s += "q " + Num(cols[c] + 1) + " " + Num(baseline + offset) + " " + Num(cols[c + 1] - cols[c] - 2) + " " +
           Num(1.1 * size) + " re W n BT /F1 " + Num(size) + " Tf " + Num(cols[c] + 4) + " " + Num(baseline) + " Td (" +
           kCells[r][c] + ") Tj ET Q ";
    }
  }
  return s;
}

}  // namespace

TEST(ClippedCells, EveryCharacterAndEveryAmountStays) {
  std::deque<std::string> names;
  std::vector<Case> cases;
  for (int rotate : {0, 90})
    for (double size : {5.0, 8.0, 11.0})
      for (double offset : {-0.3, 0.0, 0.25, 0.5}) {
        names.push_back((rotate ? "turned_" : "upright_") + Num(size) + "pt_clip" + Num(offset));
        Case c{names.back().c_str(), OnPage(ClippedTable(size, offset), rotate), kCells, {}};
        c.rotate = rotate;
        c.sheetCells = kSheetCells;
        cases.push_back(c);
      }
  RunCases(cases);
}

// Lines clipped away, covered by a later fill or white on white, each beside a visible line: Word
// shows the visible lines only, and the white line in white.
TEST(ClippedCells, HiddenTextStaysHidden) {
  // Helvetica's cell in MuPDF runs from 0.299 em below the baseline to 1.075 em above it: a clip
  // edge 0.5 em above the baseline cuts away more than half of it from below, one 0.25 em above
  // it more than half from above.
  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<PDFFileInfo*> recs;
  std::vector<std::string> labels;
  for (int rotate : {0, 90})
    for (double size : {5.0, 11.0}) {
      // A line at baseline y under the clip, in the fill colour given, then the content after.
      auto line = [&](double y, const std::string& clip, const std::string& text, const std::string& colour = "0 g",
                      const std::string& after = "") {
        return "q " + clip + " " + colour + " BT /F1 " + Num(size) + " Tf 72 " + Num(y) + " Td (" + text + ") Tj ET Q " +
               after + " ";
      };
      auto band = [&](double y0, double y1) { return "60 " + Num(y0) + " 480 " + Num(y1 - y0) + " re W n"; };
      std::string content = line(560, "", "Seen first");
      double y = 560 - 3 * size;
      content += line(y, band(y + 1.5 * size, y + 3 * size), "Beside its clip");  // the clip lies above the line
      y -= 3 * size;
      content += line(y, band(y + 0.5 * size, y + 2 * size), "Lower part cut away");
      y -= 3 * size;
      content += line(y, band(y - size, y + 0.25 * size), "Upper part cut away");
      y -= 3 * size;
      content += line(y, band(y + 0.4, y + 0.4 + 1.1 * size), "Covered line", "0 g",
                      "0.5 g 60 " + Num(y - size) + " 480 " + Num(3 * size) + " re f 0 g");
      y -= 3 * size;
      content += line(y, band(y + 0.4, y + 0.4 + 1.1 * size), "Ghost words", "1 g");
      y -= 3 * size;
      content += line(y, "", "Seen last");
      brisktest::PdfFixture pdf;
      pdf.page(OnPage(content, rotate), 612, 792, rotate);
      labels.push_back((rotate ? "turned " : "upright ") + Num(size) + " pt");
      const auto file = dir / ("hidden" + std::to_string(recs.size()) + ".pdf");
      ASSERT_TRUE(pdf.save(file));
      recs.push_back(h.Add(file, kDestDocx));
    }
  h.Run();
  for (size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(labels[i]);
    ASSERT_EQ(recs[i]->stateIndex(), kStateDone);
    std::string text;
    for (const std::string& l : Lines(ReadBack("docx", recs[i]->destFilePathName())))
      if (l.rfind("P ", 0) == 0) text += (text.empty() ? "" : " ") + l.substr(2);
    EXPECT_EQ(text, "Seen first Ghost words Seen last");
    // The white line is written white.
    std::string xml;
    ASSERT_EQ(RunShell("unzip -p " + ShellQuote(recs[i]->destFilePathName()) + " word/document.xml", &xml), 0);
    const size_t ghost = xml.find(">Ghost<");
    ASSERT_NE(ghost, std::string::npos);
    const size_t run = xml.rfind("<w:r>", ghost);
    const size_t color = xml.find("w:color w:val=\"", run);
    ASSERT_LT(color, ghost);
    const std::string value = xml.substr(color + 15, 6);
    EXPECT_GE(std::stoi(value.substr(0, 2), nullptr, 16), 0xF0) << value;
    EXPECT_GE(std::stoi(value.substr(2, 2), nullptr, 16), 0xF0) << value;
    EXPECT_GE(std::stoi(value.substr(4, 2), nullptr, 16), 0xF0) << value;
  }
}
