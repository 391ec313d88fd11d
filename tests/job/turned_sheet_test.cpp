// Tables that read turned on the page, converted by the job to Excel by the position of the data and
// by the ruling lines and read back with openpyxl: the sheet holds the table's rows as rows, as a
// person reads them off the page turned to be read, and a note set under the table stays a row of
// its own, outside the table's cells. The page's /Rotate (0, 90, 180, 270), the turn of the text
// by its matrix (none, upward, downward) and the note vary one at a time; the real pages that showed
// the faults are checked too when they are present.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "job/TableCheck.h"

using namespace tabletest;

namespace {

const Rows kTable = {{"State", "1975-79", "1988-90", "1996-97", "2011-12"},
                     {"Kerala", "5738", "6633", "8864", "8297"},
                     {"Tamil Nadu", "7387", "10217", "5813", "7851"},
                     {"1 son", "6453", "8138", "12606", "8958"},
                     {"Pooled", "38742", "53618", "60601", "86898"}};
const std::vector<std::string> kNote = {"* Data not available"};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The page as a person reads it: a ruled table of kTable from (40, 60) down, columns at these x,
// rows 18 points high, and the note under it when asked; y measured down from the top of a frame
// of the given height.
std::string ReadingContent(double height, bool note) {
  const double cols[] = {40, 200, 290, 380, 470, 560}, top = 60, row = 18;
  const double bottom = top + row * static_cast<double>(kTable.size());
  std::string s = "0 0 0 RG 0.6 w ";
  for (size_t r = 0; r <= kTable.size(); ++r) {
    const double y = height - (top + row * static_cast<double>(r));
    s += Num(cols[0]) + " " + Num(y) + " m " + Num(cols[5]) + " " + Num(y) + " l S ";
  }
  for (double x : cols) s += Num(x) + " " + Num(height - top) + " m " + Num(x) + " " + Num(height - bottom) + " l S ";
  // A label that begins with a one-character word is drawn a word at a time: that word alone
  // cannot show which way its line reads.
  for (size_t r = 0; r < kTable.size(); ++r)
    for (size_t c = 0; c < kTable[r].size(); ++c) {
      const std::string& text = kTable[r][c];
      const std::string shown = text.size() > 2 && text[1] == ' ' ? "(" + text.substr(0, 1) + ") Tj 7.5 0 Td (" +
                                                                      text.substr(2) + ") Tj"
                                                                : "(" + text + ") Tj";
      s += "BT /F1 9 Tf " + Num(cols[c] + 6) + " " + Num(height - (top + row * static_cast<double>(r) + 13)) + " Td " +
           shown + " ET ";
    }
  if (note) s += "BT /F1 8 Tf " + Num(cols[0]) + " " + Num(height - (bottom + 14)) + " Td (" + kNote[0] + ") Tj ET ";
  return s;
}

// The reading content drawn on a 612 x 792 stored page so that, shown with the page's /Rotate, its
// text reads turned by `turn` degrees counter-clockwise (90 reads upward, 270 downward).
std::string StoredContent(int rotate, int turn, bool note) {
  // The frame the text reads in is the shown page turned by the text's angle.
  const bool across = ((rotate + turn) / 90) % 2 == 1;
  const double width = across ? 792 : 612, height = across ? 612 : 792;
  const double a = (rotate + turn) * M_PI / 180;
  const double c = std::round(std::cos(a)), s = std::round(std::sin(a));
  // The frame's corners turned, moved onto the stored page.
  double minX = 0, minY = 0;
  for (const auto& [x, y] : {std::pair{width, 0.0}, std::pair{0.0, height}, std::pair{width, height}}) {
    minX = std::min(minX, c * x - s * y);
    minY = std::min(minY, s * x + c * y);
  }
  return "q " + Num(c) + " " + Num(s) + " " + Num(-s) + " " + Num(c) + " " + Num(-minX) + " " + Num(-minY) + " cm " +
         ReadingContent(height, note) + " Q";
}

std::vector<std::string> Filled(const std::vector<std::string>& row) {
  std::vector<std::string> cells;
  for (const std::string& cell : row)
    if (!cell.empty()) cells.push_back(cell);
  return cells;
}

// Whether a row of the sheet holds the note alone.
bool HasRowOfItsOwn(const std::string& readBack, const std::vector<std::string>& cells) {
  for (const std::string& line : Lines(readBack))
    if (Filled(Split(line)) == cells) return true;
  return false;
}

struct TurnCase {
  int rotate, turn;
  bool note;
};

// Converts every case with the detection method (1 ruling lines, 2 position of the data) in one
// job: the sheet holds the table's cells as one block and the note as a row of its own.
void ExpectTablesRead(int method) {
  std::vector<TurnCase> cases;
  for (int rotate : {0, 90, 180, 270})
    for (int turn : {0, 90, 270}) cases.push_back({rotate, turn, true});
  for (int turn : {90, 270}) cases.push_back({180, turn, false});

  brisktest::TempDir dir;
  jobtest::CJobHarness h;
  std::vector<PDFFileInfo*> recs;
  std::vector<std::string> names;
  for (const TurnCase& c : cases) {
    names.push_back("rotate" + std::to_string(c.rotate) + "_turn" + std::to_string(c.turn) + (c.note ? "_note" : ""));
    brisktest::PdfFixture pdf;
    pdf.page(StoredContent(c.rotate, c.turn, c.note), 612, 792, c.rotate);
    const fs::path file = dir / (names.back() + ".pdf");
    ASSERT_TRUE(pdf.save(file));
    recs.push_back(h.Add(file, kDestXlsx));
    ExcelConvertOption option;
    option.m_detectMethod = method;
    recs.back()->setExcelOption(option);
  }
  h.Run();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(recs[i]->stateIndex(), kStateDone);
    const std::string sheet = ReadBack("xlsx", recs[i]->destFilePathName());
    std::string why;
    EXPECT_TRUE(SheetHolds(sheet, kTable, why)) << why << "\n" << sheet;
    if (cases[i].note) {
      EXPECT_TRUE(HasRowOfItsOwn(sheet, kNote)) << sheet;
    }
  }
}

}  // namespace

TEST(TurnedSheet, ByDataRowsStayRowsAndTheNoteStaysOutside) { ExpectTablesRead(2); }

TEST(TurnedSheet, ByRulingLinesRowsStayRowsAndTheNoteStaysOutside) { ExpectTablesRead(1); }

// The real pages: a table set downward on a page turned upside down by its /Rotate, with a note
// beside its frame (by the ruling lines the note's words went into the figures of the 1996-97
// column); and a table set upward, ruled only between its parts (by data each table row was a column).
TEST(TurnedSheet, RealTurnedTablesReadAsThePageShowsThem) {
  const fs::path corpus = brisktest::CorpusDir();
  const fs::path real = corpus.empty() ? fs::path() : corpus.parent_path() / "fixtures" / "real" / "clockwise_table_1.pdf";
  const fs::path clockwise2 = corpus.empty() ? fs::path() : corpus / "tables" / "clockwise_table_2.pdf";
  if (real.empty() || !fs::exists(real) || !fs::exists(clockwise2)) GTEST_SKIP() << "the real pages are not present";
  jobtest::CJobHarness h;
  PDFFileInfo* byLines = h.Add(real, kDestXlsx);
  ExcelConvertOption lines;
  lines.m_detectMethod = 1;
  byLines->setExcelOption(lines);
  PDFFileInfo* byData = h.Add(clockwise2, kDestXlsx);
  ExcelConvertOption data;
  data.m_detectMethod = 2;
  byData->setExcelOption(data);
  h.Run();
  ASSERT_EQ(byLines->stateIndex(), kStateDone);
  ASSERT_EQ(byData->stateIndex(), kStateDone);

  // By the ruling lines: the figures stay numbers in their cells (a merged heading stands beside them).
  const std::string first = ReadBack("xlsx", byLines->destFilePathName());
  for (const char* row : {"State | 1975-79 | 1988-90 | 1996-97 | 2011-12 |", "Kerala | 5738 | 6633 | 8864 | 8297 | 245 |",
                          "Tamil Nadu | 7387 | 10217 | 5813 | 7851 | 413 |"})
    EXPECT_NE(first.find(row), std::string::npos) << row << "\n" << first;
  EXPECT_TRUE(HasRowOfItsOwn(first, {"* Data not available"})) << first;

  // By data: the heading of the first column over the rows' labels, each row across with its figures.
  const std::string second = ReadBack("xlsx", byData->destFilePathName());
  const std::vector<std::vector<std::string>> rows = {
      {"Background characteristic", "method", "method", "sterilization", "sterilization", "Pill", "IUD", "Injectables",
       "Nirodh", "method", "method", "Rhythm", "drawal", "method", "using", "Total", "women"},
      {"Scheduled caste", "74.8", "55.8", "42.9", "0.9", "9.7", "0.0", "0.2", "2.2", "0.0", "19.0", "11.2", "7.4", "0.4",
       "25.2", "100.0", "1363"},
      // A label that begins with a one-character word.
      {"1 child", "66.5", "32.1", "3.7", "0.7", "20.1", "0.7", "0.1", "6.9", "0.0", "34.3", "18.9", "15.2", "0.3", "33.5",
       "100.0", "1190"},
      {"NFHS-1 (1992-93)", "57.7", "37.6", "26.5", "4.3", "3.6", "1.3", "0.1", "1.9", "na", "na", "11.3", "8.3", "na",
       "42.3", "100.0", "3970"}};
  for (const auto& row : rows) EXPECT_TRUE(HasRowOfItsOwn(second, row)) << row.front() << "\n" << second;
  size_t widest = 0;
  for (const std::string& line : Lines(second)) widest = std::max(widest, Split(line).size());
  EXPECT_LE(widest, 20u) << second;
}
