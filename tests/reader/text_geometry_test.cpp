// Where a line's blanks fall and what its glyphs stand for, read as the page model of a Word
// conversion gives the page's text (the words joined by the blanks each line keeps):
//  - a line slanted by its text matrix (a synthetic italic) keeps its blanks: they are measured along
//    the baseline by the glyphs' advances, which the slant does not move;
//  - a label before leader dots keeps its blanks, however wide the run of dots stands on the page;
//  - a blank glyph whose replacement text is the symbol drawn right beside it (a producer's way of
//    giving a symbol font's glyph its text) reads as a blank, the symbol once.
// Each case varies one property of the construction of a real page that read wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Common/TextHelper.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
#include "support/ModelReader.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

// The text of the first page of a one-page PDF with this content, as the Word model reads it.
std::string WordModelText(const std::string& content) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page(content);
  const auto path = dir / "page.pdf";
  if (!pdf.save(path)) return "(not saved)";
  CMuInterface reader;
  brisktest::SetUpModelReader(reader, kDestDocx);
  if (reader.Open(path.wstring(), "", "") != 1) return "(not opened)";
  const nsPDFData::CTextPage* page = reader.ConvertPage(1, true, false, false);
  return page ? WStringToUtf8Lossy(nsPDFData::CollectPageText(page)) : "(no page)";
}

// Whether the text holds `part` as whole words, runs of blanks and line ends read as one blank.
bool Holds(const std::string& text, const char* part) {
  std::string collapsed = " ";
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (!(c == ' ' && collapsed.back() == ' ')) collapsed += c;
  }
  return (collapsed + " ").find(" " + std::string(part) + " ") != std::string::npos;
}

}  // namespace

TEST(TextGeometry, SlantedLinesKeepTheirBlanks) {
  // The line under a table of a survey report, set in Helvetica slanted by its text matrix.
  const char* const kLine = "Rural-Third Repeat Survey 2011-12";
  const char* const kOneString = "(Rural-Third Repeat Survey 2011-12) Tj";
  // Justified: the blanks drawn and widened by 1.5 points, small kerns between letters.
  const char* const kJustified =
      "[(Ru)12(ral-Third )-150(Re)8(peat )-150(Sur)10(vey )-150(20)6(11-12)] TJ";
  // No blank glyphs: the gaps alone set the words apart.
  const char* const kGapsOnly = "[(Rural-Third)-300(Repeat)-300(Survey)-300(2011-12)] TJ";
  struct CRow {
    const char* label;
    const char* slant;  // the text matrix's third value
    const char* font;
    int size;
    const char* shows;
  } rows[] = {
      {"upright", "0", "F1", 10, kOneString},
      {"slanted as a producer fakes an italic", "0.21256", "F1", 10, kOneString},
      {"slanted 15 degrees", "0.26794", "F1", 10, kOneString},
      {"slanted 15 degrees, justified", "0.26794", "F1", 10, kJustified},
      {"slanted 15 degrees, gaps only", "0.26794", "F1", 10, kGapsOnly},
      {"slanted 15 degrees, a serif face", "0.26794", "F2", 10, kOneString},
      {"slanted 15 degrees, small type", "0.26794", "F1", 6, kOneString},
      {"slanted steeply", "0.5", "F1", 10, kOneString},
      {"slanted backwards", "-0.26794", "F1", 10, kOneString},
  };
  for (const CRow& r : rows) {
    char content[400];
    std::snprintf(content, sizeof content, "BT /%s %d Tf 1 0 %s 1 72 700 Tm %s ET", r.font, r.size, r.slant, r.shows);
    const std::string text = WordModelText(content);
    EXPECT_TRUE(Holds(text, kLine)) << r.label << ": " << text;
  }
}

TEST(TextGeometry, LabelsBeforeLeaderDotsKeepTheirBlanks) {
  // A row label of a statistical table and the leader dots after it, drawn as a text object of their
  // own: a space and thirty dots set apart by kerns, the run's replacement text the dots and blanks.
  std::string spread = "[( .)";
  std::string dotsText = "<FEFF002E";
  for (int i = 1; i < 30; ++i) {
    spread += "-278(.)";
    dotsText += "0020002E";
  }
  spread += "] TJ";
  dotsText += ">";
  const char* const kSpread = spread.c_str();
  const char* const kDotsText = dotsText.c_str();
  struct CRow {
    const char* label;
    const char* words;  // the label as the page draws it
    const char* reads;  // as it must read
    int size;
    bool replaced;      // the dots carry their replacement text
    const char* dots;   // how they are drawn
  } rows[] = {
      {"spread dots with their replacement text", "(Forcible rape)", "Forcible rape", 6, true, kSpread},
      {"spread dots", "(Forcible rape)", "Forcible rape", 6, false, kSpread},
      {"dots set solid with their replacement text", "(Forcible rape)", "Forcible rape", 6, true,
       "(..............................) Tj"},
      {"kerned label", "[(Liquor la)20(ws)] TJ", "Liquor laws", 6, true, kSpread},
      {"three words", "(Sex offenses 1)", "Sex offenses 1", 6, true, kSpread},
      {"larger type", "(Forcible rape)", "Forcible rape", 10, true, kSpread},
  };
  for (const CRow& r : rows) {
    const std::string shows = r.words[0] == '(' ? std::string(r.words) + " Tj" : std::string(r.words);
    const std::string content =
        "BT /F1 " + std::to_string(r.size) + " Tf 36 700 Td " + shows + " ET " +
        (r.replaced ? std::string("/Span <</ActualText ") + kDotsText + ">> BDC " : std::string()) + "BT /F1 " +
        std::to_string(r.size) + " Tf " + std::to_string(36 + 7 * r.size) + " 700 Td " + r.dots + " ET" +
        (r.replaced ? " EMC" : "");
    const std::string text = WordModelText(content);
    EXPECT_TRUE(Holds(text, r.reads)) << r.label << ": " << text;
  }
}

TEST(TextGeometry, ABlankGivenTheTextOfTheSymbolBesideItIsABlank) {
  // A bullet of a symbol font drawn as a medical textbook draws it: a space glyph (8 points, 2.2
  // wide, at 177.59) whose replacement text is the bullet's letter, then the bullet glyph itself (4
  // points wide), with that same letter for its text, drawn further left so that it ends where the
  // blank starts; the item's text follows 8 points after the blank.
  struct CRow {
    const char* label;
    const char* replacement;  // the blank's replacement text (UTF-16BE, hexadecimal)
    const char* blank;        // what the marked glyph draws
    float bulletAt;           // where the bullet glyph starts
    bool bulletFirst;         // the bullet is drawn before the marked glyph
    const char* reads;
  } rows[] = {
      {"bullet drawn after the blank, to its left", "FEFF0068", "( )", 173.59f, false, "h Acid"},
      {"bullet drawn before the blank", "FEFF0068", "( )", 173.59f, true, "h Acid"},
      {"bullet drawn right of the blank", "FEFF0068", "( )", 179.8f, false, "h Acid"},
      {"bullet an em away from the blank", "FEFF0068", "( )", 165.0f, false, "h h Acid"},
      {"replacement text another letter", "FEFF0079", "( )", 173.59f, false, "hy Acid"},
      {"replacement text over a drawn letter", "FEFF0068", "(x)", 173.59f, false, "hh Acid"},
  };
  for (const CRow& r : rows) {
    char marked[200], bullet[100];
    std::snprintf(marked, sizeof marked, "/Span <</ActualText <%s>>> BDC BT /F1 8 Tf 177.59 645 Td %s Tj ET EMC ",
                  r.replacement, r.blank);
    std::snprintf(bullet, sizeof bullet, "BT /F2 8 Tf %.2f 645 Td (h) Tj ET ", r.bulletAt);
    const std::string content = (r.bulletFirst ? std::string(bullet) + marked : std::string(marked) + bullet) +
                                "BT /F1 10 Tf 187.4 645 Td (Acid) Tj ET";
    const std::string text = WordModelText(content);
    EXPECT_TRUE(Holds(text, r.reads)) << r.label << ": " << text;
  }
}
