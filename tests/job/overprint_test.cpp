// Text overprinted to look bold: every glyph drawn twice a hair apart, each copy in a marked-content
// sequence of its own with the glyph's /ActualText or with none, reads once in Word, in Excel by
// both table methods and in EPUB, level or turned a quarter, its twin drawn right after it or the
// whole line drawn again; and a ruled table whose labels are so drawn (turned row labels, dashes in
// its cells) is still found as the same table. Helvetica (F1), read back with python-docx and
// openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "job/JobHarness.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using jobtest::CJobHarness;
using jobtest::RunCommand;

namespace {

// Helvetica's advances (thousandths of an em) of the characters the pages draw; 0x96 is the en dash
// of WinAnsiEncoding.
int Advance(char c) {
  static const std::map<char, int> kWidths = {
      {' ', 278}, {'-', 333}, {';', 278}, {'0', 556}, {'1', 556}, {'2', 556}, {'3', 556}, {'4', 556}, {'5', 556},
      {'7', 556}, {'B', 667}, {'I', 278}, {'N', 722}, {'O', 778}, {'S', 667}, {'T', 611}, {'W', 944}, {'a', 556},
      {'b', 556}, {'c', 500}, {'d', 556}, {'e', 556}, {'g', 556}, {'h', 556}, {'i', 222}, {'l', 222}, {'m', 833},
      {'n', 556}, {'o', 556}, {'r', 333}, {'s', 500}, {'t', 278}, {'u', 556}, {'w', 722}, {'y', 500}, {'\x96', 556}};
  const auto it = kWidths.find(c);
  return it != kWidths.end() ? it->second : 556;
}

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string Escaped(char c) {
  if (c == '(' || c == ')' || c == '\\') return std::string("\\") + c;
  if (static_cast<unsigned char>(c) >= 0x80) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned char>(c));
    return buf;
  }
  return std::string(1, c);
}

// The /ActualText of one character, as UTF-16.
std::string ActualText(char c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "<FEFF%04X>", c == '\x96' ? 0x2013 : static_cast<unsigned char>(c));
  return buf;
}

enum class Order { kGlyphThenTwin, kLineThenLine };

struct CTwinStyle {
  bool actualText = true;
  bool turned = false;  // reading upward, a quarter turn counter-clockwise
  float offset = 0.3f;  // points, along the line
  Order order = Order::kGlyphThenTwin;
  float size = 8;
};

// One glyph in a text object of its own at (x, y) in PDF space.
std::string Glyph(char c, float x, float y, const CTwinStyle& s) {
  std::string out = "BT /F1 " + Num(s.size) + " Tf " + (s.turned ? "0 1 -1 0 " : "1 0 0 1 ") + Num(x) + " " + Num(y) +
                    " Tm ";
  if (s.actualText) out += "/Span <</ActualText " + ActualText(c) + ">> BDC ";
  out += "(" + Escaped(c) + ") Tj ";
  if (s.actualText) out += "EMC ";
  return out + "ET\n";
}

// The text drawn with every glyph twice, the copy `offset` further along the line (to the right,
// or up for turned text); blanks are not drawn.
std::string Twinned(const std::string& text, float x, float y, const CTwinStyle& s) {
  std::string out;
  for (int pass = 0; pass < (s.order == Order::kLineThenLine ? 2 : 1); ++pass) {
    float along = 0;
    for (char c : text) {
      for (int copy = 0; copy < 2; ++copy) {
        if (s.order == Order::kLineThenLine && copy != pass) continue;
        const float shift = along + (copy ? s.offset : 0);
        if (c != ' ') out += s.turned ? Glyph(c, x, y + shift, s) : Glyph(c, x + shift, y, s);
      }
      along += Advance(c) * s.size / 1000;
    }
  }
  return out;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::sort(words.begin(), words.end());
  return words;
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t'; }),
             text.end());
  std::sort(text.begin(), text.end());
  return text;
}

struct COutputs {
  std::string docx, xlsxByLines, xlsxByData, epub;
};

COutputs Convert(const std::filesystem::path& pdf) {
  CJobHarness h;
  PDFFileInfo* docx = h.Add(pdf, kDestDocx);
  PDFFileInfo* const xlsx[] = {h.AddTarget(pdf, kDestXlsx, 1), h.AddTarget(pdf, kDestXlsx, 2)};
  PDFFileInfo* epub = h.Add(pdf, kDestEpub);
  h.Run();
  COutputs out;
  for (PDFFileInfo* rec : {docx, xlsx[0], xlsx[1], epub})
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  out.docx = jobtest::OutputText("docx", docx->destFilePathName());
  out.xlsxByLines = jobtest::OutputText("xlsx", xlsx[0]->destFilePathName());
  out.xlsxByData = jobtest::OutputText("xlsx", xlsx[1]->destFilePathName());
  out.epub = jobtest::OutputText("epub", epub->destFilePathName());
  return out;
}

bool HaveReaders() {
  return RunCommand("/usr/bin/python3 -c 'import docx, openpyxl' 2>&1").find("Error") == std::string::npos;
}

}  // namespace

// Each case alone on a page, varying one property of the first.
TEST(Overprint, TwinnedGlyphsReadOnce) {
  if (!HaveReaders()) GTEST_SKIP() << "python3-docx or openpyxl is missing";
  const std::string text = "The hill still lilts; 25 -";
  struct Case {
    const char* name;
    CTwinStyle style;
  } cases[] = {
      {"actual text, twin after its glyph", {}},
      {"no actual text", {false}},
      {"turned", {true, true}},
      {"turned, no actual text", {false, true}},
      {"half a point apart", {true, false, 0.5f}},
      {"the line drawn again", {true, false, 0.3f, Order::kLineThenLine}},
      {"at 12 points", {true, false, 0.3f, Order::kGlyphThenTwin, 12}},
  };
  for (const Case& c : cases) {
    brisktest::TempDir dir;
    brisktest::PdfFixture pdf;
    pdf.page(Twinned(text, c.style.turned ? 300 : 72, c.style.turned ? 300 : 700, c.style));
    const auto path = dir / "twins.pdf";
    ASSERT_TRUE(pdf.save(path));
    const COutputs out = Convert(path);
    EXPECT_EQ(Words(out.docx), Words(text)) << c.name << ": " << out.docx;
    EXPECT_EQ(Words(out.xlsxByLines), Words(text)) << c.name << ": " << out.xlsxByLines;
    EXPECT_EQ(Words(out.xlsxByData), Words(text)) << c.name << ": " << out.xlsxByData;
    // The e-book's blanks between drawn glyphs are its own matter: its letters are counted.
    EXPECT_EQ(WithoutBlanks(out.epub), WithoutBlanks(text)) << c.name << ": " << out.epub;
  }
}

// A 4 x 4 ruled table whose every glyph is overprinted: the labels of its body rows turned, en
// dashes in two cells. Excel by either method writes the table's cells once each, in their rows.
TEST(Overprint, RuledTableOfTwinnedTextIsFound) {
  if (!HaveReaders()) GTEST_SKIP() << "python3-docx or openpyxl is missing";
  const std::vector<std::vector<std::string>> rows = {{"Item", "North", "South", "Total"},
                                                      {"Wheat", "12", "\x96", "12"},
                                                      {"Barley", "7", "3", "10"},
                                                      {"Oats", "\x96", "4", "4"}};
  for (bool actualText : {true, false}) {
    std::string content = "0.5 w\n";
    const float x0 = 72, y0 = 500, w = 100, h = 60;
    for (int i = 0; i <= 4; ++i)
      content += Num(x0) + " " + Num(y0 + i * h) + " m " + Num(x0 + 4 * w) + " " + Num(y0 + i * h) + " l S " +
                 Num(x0 + i * w) + " " + Num(y0) + " m " + Num(x0 + i * w) + " " + Num(y0 + 4 * h) + " l S\n";
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) {
        CTwinStyle s;
        s.actualText = actualText;
        s.size = 10;
        s.turned = r > 0 && c == 0;
        const float top = y0 + (4 - static_cast<float>(r)) * h;
        content += s.turned ? Twinned(rows[r][c], x0 + 30, top - h + 10, s)
                            : Twinned(rows[r][c], x0 + static_cast<float>(c) * w + 5, top - 40, s);
      }
    brisktest::TempDir dir;
    brisktest::PdfFixture pdf;
    pdf.page(content);
    const auto path = dir / "table.pdf";
    ASSERT_TRUE(pdf.save(path));
    const COutputs out = Convert(path);
    std::string cells;
    for (const auto& row : rows)
      for (const std::string& cell : row) cells += (cells.empty() ? "" : "\n\n") + (cell == "\x96" ? "\u2013" : cell);
    EXPECT_EQ(out.xlsxByLines, cells + "\n") << "actual text " << actualText;
    EXPECT_EQ(out.xlsxByData, cells + "\n") << "actual text " << actualText;
    std::string words = cells;
    EXPECT_EQ(Words(out.docx), Words(words)) << "actual text " << actualText << ": " << out.docx;
  }
}
