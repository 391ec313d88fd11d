// Words of Keynote, Numbers and Pages documents as their readers show them: a word the PDF draws in
// pieces (positioned glyphs, a change of font inside it) reads as one word, and two words one blank
// apart keep their blank. Read back with key2text, pages2text and, for Numbers, the text boxes of a
// package that numbers2csv opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {


// Blanks, tabs, line ends and the quotes and commas of CSV read as one blank.
std::string Collapse(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == ',';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Helvetica's advance widths (thousandths of the font size) of the letters the fixture draws.
float HelveticaWidth(const std::string& text, float size) {
  float units = 0;
  for (char c : text) {
    switch (c) {
      case 'i': case 'l': units += 222; break;
      case 't': case 'f': case ' ': units += 278; break;
      case 'r': units += 333; break;
      case 's': case 'c': case 'x': case 'k': case 'y': case 'v': units += 500; break;
      case 'T': case 'F': units += 611; break;
      case 'm': units += 833; break;
      default: units += 556; break;  // the other lower-case letters
    }
  }
  return units * size / 1000;
}

// One line of text set as pieces at given x positions: each piece in its own text object.
std::string Pieces(float y, float x, const std::vector<std::string>& pieces, float spread) {
  std::string content;
  for (const std::string& piece : pieces) {
    content += "BT /F1 14 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + piece + ") Tj ET\n";
    x += HelveticaWidth(piece, 14) + spread;
  }
  return content;
}

// The three lines each writer must read back exactly.
std::string WordsPage() {
  std::string content;
  // A word drawn in three positioned pieces, kerned a little apart.
  content += Pieces(708, 80, {"The "}, 0) + Pieces(708, 80 + HelveticaWidth("The ", 14), {"exi", "ste", "nce"}, 0.4f) +
             Pieces(708, 80 + HelveticaWidth("The existence ", 14) + 0.8f, {"of it"}, 0);
  // A word whose last letters change font (Helvetica to Helvetica-Bold) without a gap.
  content += "BT /F1 14 Tf 80 668 Td (Good quali) Tj /F4 14 Tf (ty) Tj /F1 14 Tf ( here) Tj ET\n";
  // Two words one blank apart, each drawn on its own.
  content += Pieces(628, 80, {"Feature not", "supported now"}, HelveticaWidth(" ", 14));
  return content;
}

// Numbers: numbers2csv must open the package; the text boxes, which it does not show, are read
// from the document as Numbers shows them (output_words.py).
struct CReadBack {
  int dest;
  const char* extension;
  const char* tool;
  std::string command;
};

}  // namespace

TEST(IWorkWords, ReadersShowPiecedWordsWholeAndBlanksKept) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  pdf.page(WordsPage());
  const auto path = src / "words.pdf";
  ASSERT_TRUE(pdf.save(path));
  const std::string script = std::string("/usr/bin/python3 ") + BRISK_SOURCE_DIR + "/tests/job/output_words.py numbers";
  const CReadBack targets[] = {{kDestKeynote, "key", "key2text", "key2text"},
                               {kDestNumbers, "numbers", "numbers2csv", script},
                               {kDestPages, "pages", "pages2text", "pages2text"}};
  for (const CReadBack& t : targets) {
    SCOPED_TRACE(t.extension);
    if (RunCommand(std::string("command -v ") + t.tool).empty()) GTEST_SKIP() << t.tool << " is not installed";
    CJobHarness h;
    PDFFileInfo* rec = h.Add(path, t.dest);
    h.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::string text = Collapse(RunCommand(t.command + " " + Quote(rec->destFilePathName()) + " 2>/dev/null"));
    for (const char* line : {"The existence of it", "Good quality here", "Feature not supported now"})
      EXPECT_NE(text.find(line), std::string::npos) << line << " in: " << text;
  }
}
