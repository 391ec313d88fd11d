// The words of a line that holds right-to-left text are put in reading order with the blanks the
// page shows between them: a blank read after a word of a left-to-right run inside right-to-left
// text (a Latin name, a number) comes from the gap the page shows there, wherever the run's words
// stand; words that touch on the page get no blank between them, whatever space count a target
// left on them, and neither do pieces of one word set a little apart with no space counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "reader/BidiText.h"

using namespace nsPDFData;

namespace {

// A word as the layout leaves it: text in logical order, its level, its place and width on the page
// (12-point text) and the spaces counted after it.
struct CPiece {
  const wchar_t* text;
  int level;
  float x, width;
  int spaces;
};

// The line of the pieces, their boxes' top at `y`, added to the page.
CTextLine* AddLine(CTextPage& page, const std::vector<CPiece>& pieces, float y) {
  auto* line = new CTextLine(emLine);
  page.m_lstObjects.push_back(line);
  for (const CPiece& p : pieces) {
    auto* w = new CTextWord;
    w->m_strText = p.text;
    w->m_nBidiLevel = p.level;
    w->m_fFontSize = 12;
    w->m_layout = {{p.x, y}, {p.width, 14}};
    w->m_nSpaceCount = p.spaces;
    line->m_lstWords.push_back(w);
  }
  return line;
}

// The line's text in reading order, each word followed by its spaces.
std::wstring ReadingText(const std::vector<CPiece>& pieces) {
  CTextPage page;
  CTextLine* line = AddLine(page, pieces, 100);
  PutWordsInReadingOrder(&page, true);
  std::wstring text;
  for (CTextBase* n : line->m_lstWords) {
    const auto* w = static_cast<const CTextWord*>(n);
    text += w->m_strText + std::wstring(static_cast<size_t>(std::max(w->m_nSpaceCount, 0)), L' ');
  }
  return text;
}

TEST(BidiReadingOrder, BlanksFollowTheGapsThePageShows) {
  struct CCase {
    const char* name;
    std::vector<CPiece> pieces;  // in page order, left to right
    std::wstring reading;
  };
  const CCase cases[] = {
      // "אישר Al Cohen התקציב": the name's last word in two touching pieces (a change of colour).
      {"Latin run ending in two pieces",
       {{L"התקציב", 1, 100, 40, 1}, {L"Al", 2, 144, 12, 1}, {L"Co", 2, 160, 14, 0}, {L"hen", 2, 174, 20, 1},
        {L"אישר", 1, 198, 28, 0}},
       L"אישר Al Cohen התקציב"},
      // "לשנת 2024 מציג" with the figures in two touching pieces.
      {"number in two pieces",
       {{L"מציג", 1, 100, 30, 1}, {L"20", 2, 134, 15, 0}, {L"24", 2, 149, 15, 1}, {L"לשנת", 1, 168, 30, 0}},
       L"לשנת 2024 מציג"},
      // A target that measures gaps itself leaves a count of one after every word (it writes no
      // counts): touching pieces of a figure keep the figure's order.
      {"default counts on touching pieces",
       {{L"1", 2, 100, 8, 1}, {L",", 2, 108, 4, 1}, {L"234", 2, 112, 23, 1}, {L".5", 2, 135, 12, 1},
        {L"סך", 1, 152, 16, 0}},
       L"סך 1 , 234 .5"},
      // A figure the layout split in two to spread its letter spacing: the pieces stand a little
      // apart (letters tracked by a tenth of an em), with no space counted between them.
      {"tracked figure split in two",
       {{L"1,23", 2, 100, 34, 0}, {L"4.5", 2, 135.4f, 24, 1}, {L"סך", 1, 164, 16, 0}},
       L"סך 1,234.5"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadingText(c.pieces), c.reading);
  }
}

}  // namespace

namespace {

// A glyph as the capture gives it: its characters in the order captured, each with its box (x and
// width; the further letters of a ligature glyph get no width where the glyph starts).
struct CCapturedChar {
  wchar_t c;
  float x, width;
};

// The text of one right-to-left word captured in the given order, after the import and the
// reading after layout.
std::wstring ReadWord(const std::vector<CCapturedChar>& chars) {
  CTextPage page;
  auto* line = new CTextLine(emLine);
  page.m_lstObjects.push_back(line);
  auto* w = new CTextWord;
  w->m_fFontSize = 12;
  w->m_nSpaceCount = 0;
  for (const CCapturedChar& ch : chars) {
    w->m_strText.push_back(ch.c);
    w->m_vecCharRects.push_back({{ch.x, 100}, {ch.width, 14}});
    const CLayout& b = w->m_vecCharRects.back();
    if (w->m_vecCharRects.size() == 1) w->m_layout = b;
    const float x0 = std::min(w->m_layout.pos.x, b.pos.x);
    const float x1 = std::max(w->m_layout.pos.x + w->m_layout.siz.sx, b.pos.x + b.siz.sx);
    w->m_layout = {{x0, 100}, {x1 - x0, 14}};
  }
  line->m_lstWords.push_back(w);
  PutLineTextInLogicalOrder(line);
  PutWordsInReadingOrder(&page, true);
  return static_cast<const CTextWord*>(line->m_lstWords.front())->m_strText;
}

}  // namespace

TEST(BidiReadingOrder, LigatureLettersKeepTheirOrder) {
  // "خلال" as the page shows it, left to right: lam, the lam-alef ligature, kha. The capture gives
  // the ligature's alef no width where the glyph starts; the lam on its left touches it.
  struct CCase {
    const char* name;
    std::vector<CCapturedChar> chars;
  };
  const CCase cases[] = {
      {"ligature's lam captured first",
       {{L'ل', 247.64f, 7.14f}, {L'ل', 254.74f, 7.32f}, {L'ا', 254.74f, 0}, {L'خ', 262.13f, 7.63f}}},
      {"ligature's alef captured first",
       {{L'ل', 247.64f, 7.14f}, {L'ا', 254.74f, 0}, {L'ل', 254.74f, 7.32f}, {L'خ', 262.13f, 7.63f}}},
      {"alef a little inside the glyph",
       {{L'ل', 247.64f, 7.14f}, {L'ا', 254.84f, 0}, {L'ل', 254.74f, 7.32f}, {L'خ', 262.13f, 7.63f}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadWord(c.chars), L"خلال");
  }
}

namespace {

// The text of each line of a page of lines (pieces in page order), read after layout, with whether
// it reads right to left.
std::vector<std::pair<std::wstring, bool>> ReadLines(const std::vector<std::vector<CPiece>>& lines) {
  CTextPage page;
  std::vector<CTextLine*> made;
  float y = 100;
  for (const std::vector<CPiece>& pieces : lines) {
    made.push_back(AddLine(page, pieces, y));
    y += 40;
  }
  PutWordsInReadingOrder(&page, true);
  std::vector<std::pair<std::wstring, bool>> out;
  for (const CTextLine* line : made) {
    std::wstring text;
    for (CTextBase* n : line->m_lstWords) {
      const auto* w = static_cast<const CTextWord*>(n);
      text += w->m_strText + std::wstring(static_cast<size_t>(std::max(w->m_nSpaceCount, 0)), L' ');
    }
    while (!text.empty() && text.back() == L' ') text.pop_back();
    out.emplace_back(text, line->m_bRightToLeft);
  }
  return out;
}

}  // namespace

// A paragraph reads in the direction its text was typed in, whatever the alignment or the scripts
// at its ends: the reading that keeps its punctuation where it is typed.
TEST(BidiReadingOrder, DirectionFollowsThePunctuationAsTyped) {
  // "Horizon، شركة مع Marine" set right to left: Latin at both ends, the comma on Horizon's left.
  const auto latinEnds = ReadLines({{{L"Marine", 0, 100, 40, 1}, {L"مع", 1, 146, 14, 1}, {L"شركة", 1, 166, 26, 1},
                                     {L"،", 1, 198, 3, 0}, {L"Horizon", 0, 201, 48, 0}}});
  EXPECT_EQ(latinEnds[0].first, L"Horizon، شركة مع Marine");
  EXPECT_TRUE(latinEnds[0].second);
  // An English line quoting Arabic at its end, with a full stop: left to right.
  const auto quoting = ReadLines({{{L"Read", 0, 100, 30, 1}, {L"الدليل", 1, 134, 36, 0}, {L".", 0, 170, 3, 0}}});
  EXPECT_EQ(quoting[0].first, L"Read الدليل.");
  EXPECT_FALSE(quoting[0].second);
  // A Hebrew line with a bracket whose pair is on the line before: "לאישור המשרד)." drawn with the
  // bracket's mirror image on the left (the producer mapped the glyph to the character it shows).
  const auto bracket = ReadLines({{{L"(.", 1, 100, 6, 0}, {L"המשרד", 1, 106, 37, 1}, {L"לאישור", 1, 147, 40, 0}}});
  EXPECT_EQ(bracket[0].first, L"לאישור המשרד).");
  EXPECT_TRUE(bracket[0].second);
}

namespace {

// A word with a box for each of its characters, as the import leaves it: text in logical order, the
// characters' left edges on the page (in the text's order) and one width for all, its type size and
// where its boxes' top stands. `box` false leaves the word without a box of its own (a piece the
// line fitting split off a word).
struct CCharPiece {
  const wchar_t* text;
  int level;
  std::vector<float> xs;
  float width, size, top;
  int spaces;
  bool box = true;
  const wchar_t* font = L"";  // the font's name in the PDF
};

CTextLine* AddCharPieces(std::list<CTextBase*>& to, const std::vector<CCharPiece>& pieces, float down = 0) {
  auto* line = new CTextLine(emLine);
  to.push_back(line);
  for (const CCharPiece& p : pieces) {
    auto* w = new CTextWord;
    w->m_strText = p.text;
    w->m_nBidiLevel = p.level;
    w->m_fFontSize = p.size;
    w->m_nSpaceCount = p.spaces;
    w->m_fontNames.m_strPdfName = p.font;
    for (float x : p.xs) w->m_vecCharRects.push_back({{x, p.top + down}, {p.width, p.size * 1.1f}});
    if (p.box) {
      const auto [lo, hi] = std::minmax_element(p.xs.begin(), p.xs.end());
      w->m_layout = {{*lo, p.top + down}, {*hi + p.width - *lo, p.size * 1.1f}};
    }
    line->m_lstWords.push_back(w);
  }
  return line;
}

std::wstring LineText(const CTextLine* line) {
  std::wstring text;
  for (CTextBase* n : line->m_lstWords) {
    const auto* w = static_cast<const CTextWord*>(n);
    text += w->m_strText + std::wstring(static_cast<size_t>(std::max(w->m_nSpaceCount, 0)), L' ');
  }
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}

std::wstring ReadCharPieces(const std::vector<CCharPiece>& pieces) {
  CTextPage page;
  CTextLine* line = AddCharPieces(page.m_lstObjects, pieces);
  PutWordsInReadingOrder(&page, true);
  return LineText(line);
}

// Lines one under the other (each line's pieces in page order), read after layout: the lines of one
// paragraph, or lines standing alone (as the layout leaves them for a sheet).
std::vector<std::wstring> ReadParagraph(const std::vector<std::vector<CCharPiece>>& lines, bool alone = false) {
  CTextPage page;
  auto* paragraph = new CTextLine(emParagraph);
  if (alone)
    delete paragraph;
  else
    page.m_lstObjects.push_back(paragraph);
  std::list<CTextBase*>& to = alone ? page.m_lstObjects : paragraph->m_lstChildren;
  std::vector<CTextLine*> made;
  for (const auto& pieces : lines) made.push_back(AddCharPieces(to, pieces, 20.0f * static_cast<float>(made.size())));
  PutWordsInReadingOrder(&page, true);
  std::vector<std::wstring> out;
  for (const CTextLine* line : made) out.push_back(LineText(line));
  return out;
}

}  // namespace

// Figures in right-to-left lines read as typed where the line fitting split a piece off them and where a
// footnote call follows them; the call is set apart from the figure by a right-to-left mark, so that a
// word processor shows it where the page does, on the figure's left, not as the figure's last digits. A
// note's number before the note's text stands apart from it.
TEST(BidiReadingOrder, FiguresKeepTheirPiecesAndCallsInPlace) {
  struct CCase {
    const char* name;
    std::vector<CCharPiece> pieces;  // in page order, left to right
    std::wstring reading;
  };
  const CCase cases[] = {
      // A date in a right-to-left table row, its head "14/01/2" split off without a box of its own (the
      // rest keeps the whole figure's box): it read "026 14/01/2".
      {"figure's head without a box",
       {{L"14/01/2", 0, {396.9f, 403.7f, 410.6f, 415.0f, 421.9f, 428.8f, 433.2f}, 6.9f, 12, 100, 0, false},
        {L"026", 0, {440.1f, 447.0f, 453.8f}, 6.9f, 12, 100, 1},
        {L"פתיחה", 1, {520, 512, 505, 498, 490}, 7, 12, 100, 0}},
       L"פתיחה 14/01/2026"},
      // The same with the box the layout leaves on the rest: the whole figure's.
      {"time's head without a box",
       {{L"0", 0, {358.7f}, 6.9f, 12, 100, 0, false},
        {L"9:00", 0, {365.6f, 372.5f, 375.7f, 382.5f}, 6.9f, 12, 100, 1},
        {L"פתיחה", 1, {460, 452, 445, 438, 430}, 7, 12, 100, 0}},
       L"פתיחה 09:00"},
      // "בשנת 1488." and a footnote call 2, set at 7 points and raised, touching the full stop on its left.
      {"call after a year's full stop",
       {{L"היא", 1, {180, 174, 168}, 6, 12, 100, 1},
        {L"2", 0, {193.9f}, 2.9f, 7, 96, 0},
        {L"1488.", 0, {199.3f, 204.1f, 209.6f, 215.0f, 196.6f}, 4.8f, 12, 100, 1},
        {L"בשנת", 1, {246, 240, 234, 228}, 6, 12, 100, 0}},
       L"בשנת 1488.\u200F2 היא"},
      // A call right after a figure.
      {"call after a figure",
       {{L"תושבים", 1, {150, 144, 138, 132, 126, 120}, 6, 12, 100, 1},
        {L"3", 0, {162.0f}, 2.9f, 7, 96, 0},
        {L"12,500", 0, {165.0f, 169.9f, 174.8f, 177.4f, 182.3f, 187.2f}, 4.9f, 12, 100, 1},
        {L"בעיר", 1, {214, 208, 202, 196}, 6, 12, 100, 0}},
       L"בעיר 12,500\u200F3 תושבים"},
      {"call after a figure, wide gap",
       {{L"תושבים", 1, {150, 144, 138, 132, 126, 120}, 6, 12, 100, 1},
        {L"3", 0, {162.0f}, 2.9f, 7, 96, 0},
        {L"12,500", 0, {165.0f, 169.9f, 174.8f, 177.4f, 182.3f, 187.2f}, 4.9f, 12, 100, 1},
        {L"בעיר", 1, {222, 216, 210, 204}, 6, 12, 100, 0}},
       L"בעיר 12,500\u200F3 תושבים"},
      // A raised figure on the right of a figure (a power of ten) is no call: it stays inside.
      {"power of ten",
       {{L"עד", 1, {150, 144}, 6, 12, 100, 1},
        {L"10", 0, {162.0f, 166.9f}, 4.9f, 12, 100, 0},
        {L"6", 0, {171.8f}, 2.9f, 7, 96, 1},
        {L"בערך", 1, {206, 200, 194, 188}, 6, 12, 100, 0}},
       L"בערך 106 עד"},
      // A footnote's number, set at 7 points and raised, touching the first word of the note's text at
      // the line's right end: a blank keeps it apart from the word.
      {"note number before the note's text",
       {{L"הלשכה", 1, {140, 134, 128, 122, 116}, 6, 12, 100, 1},
        {L"מקור:", 1, {176, 170, 164, 158, 152}, 6, 12, 100, 0},
        {L"1", 0, {182.0f}, 2.9f, 7, 96, 0}},
       L"1 מקור: הלשכה"},
      // A figure of the text's size on its baseline there is none.
      {"figure of the text's size before a word",
       {{L"הלשכה", 1, {140, 134, 128, 122, 116}, 6, 12, 100, 1},
        {L"מקור:", 1, {176, 170, 164, 158, 152}, 6, 12, 100, 0},
        {L"1", 0, {182.0f}, 4.9f, 12, 100, 0}},
       L"1מקור: הלשכה"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCharPieces(c.pieces), c.reading);
  }
}

// Figures beside a run of the other direction read as typed: in an English line, of the figures set in
// the font of an Arabic phrase on its left, only the one nearest the phrase was typed after it (unless
// the further one is a group of its thousands); a figure at the start of a right-to-left line whose
// paragraph runs on from Arabic letters is an Arabic number, its sign or terminator shown on its left.
TEST(BidiReadingOrder, FiguresBesideARunOfTheOtherDirectionReadAsTyped) {
  const wchar_t* latin = L"NotoSans";
  const wchar_t* persian = L"DejaVuSans";
  struct CCase {
    const char* name;
    std::vector<CCharPiece> pieces;  // one line, in page order
    std::wstring reading;
  };
  // "hours as ۹ تا ۱۷ on" as Qt prints it: "as ۹ ۱۷ تا on".
  const CCase cases[] = {
      {"figures on both sides of the phrase",
       {{L"as", 0, {329.0f, 335.5f}, 6, 12, 100, 1, true, latin},
        {L"۹", 0, {344.6f}, 6.45f, 12, 100, 1, true, persian},
        {L"۱۷", 0, {354.2f, 360.6f}, 6.45f, 12, 100, 1, true, persian},
        {L"تا", 1, {373.8f, 370.2f}, 3.5f, 12, 100, 1, true, persian},
        {L"on", 0, {380.3f, 387.6f}, 7, 12, 100, 1, true, latin}},
       L"as ۹ تا ۱۷ on"},
      {"one figure after the phrase",
       {{L"as", 0, {329.0f, 335.5f}, 6, 12, 100, 1, true, latin},
        {L"۱۷", 0, {344.6f, 351.0f}, 6.45f, 12, 100, 1, true, persian},
        {L"تا", 1, {363.8f, 360.2f}, 3.5f, 12, 100, 1, true, persian},
        {L"on", 0, {370.3f, 377.6f}, 7, 12, 100, 1, true, latin}},
       L"as تا ۱۷ on"},
      // "تا ۱ ۲۵۰" typed after the phrase shows its groups turned round: "۲۵۰ ۱ تا".
      {"groups of thousands after the phrase",
       {{L"as", 0, {329.0f, 335.5f}, 6, 12, 100, 1, true, latin},
        {L"۲۵۰", 0, {344.6f, 351.0f, 357.4f}, 6.4f, 12, 100, 1, true, persian},
        {L"۱", 0, {367.0f}, 6.45f, 12, 100, 1, true, persian},
        {L"تا", 1, {380.0f, 376.4f}, 3.5f, 12, 100, 1, true, persian},
        {L"on", 0, {386.5f, 393.8f}, 7, 12, 100, 1, true, latin}},
       L"as تا ۱ ۲۵۰ on"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCharPieces(c.pieces), c.reading);
  }

  // A Writer paragraph: "بمقدار 3.5% منذ" broken after "بمقدار"; the page shows "%3.5" at the second line's
  // start. Standing alone (no paragraph runs on into it) the line reads as the page shows it.
  const std::vector<CCharPiece> before = {{L"بمقدار", 1, {95, 89, 83, 77, 71, 66}, 5, 12, 100, 1}};
  const std::vector<CCharPiece> percent = {{L"منذ", 1, {491, 486, 481}, 4.8f, 12, 100, 1},
                                           {L"%", 2, {498.4f}, 9.9f, 12, 100, 0},
                                           {L"3.5", 2, {508.3f, 514.0f, 517.5f}, 5.6f, 12, 100, 0}};
  EXPECT_EQ(ReadParagraph({before, percent}), (std::vector<std::wstring>{L"بمقدار", L"3.5% منذ"}));
  EXPECT_EQ(ReadCharPieces(percent), L"%3.5 منذ");
  // A phone number typed "06-4637700" after "بالرقم" at a line's end: shown "4637700-06".
  const std::vector<CCharPiece> phone = {{L"خلال", 1, {344, 338, 333, 327}, 5.4f, 12, 100, 1},
                                         {L"4637700", 2, {353, 360, 367, 374, 381, 388, 395}, 7, 12, 100, 0},
                                         {L"-", 1, {401.9f}, 4, 12, 100, 0},
                                         {L"06", 2, {405.9f, 412.9f}, 7, 12, 100, 1}};
  const std::vector<CCharPiece> number = {{L"بالرقم", 1, {95, 89, 83, 77, 71, 66}, 5, 12, 100, 1}};
  EXPECT_EQ(ReadParagraph({number, phone}), (std::vector<std::wstring>{L"بالرقم", L"06-4637700 خلال"}));
  // A year alone on a paragraph's last line after Arabic letters, its full stop shown on its left.
  const std::vector<CCharPiece> year = {{L".", 1, {256.4f}, 3, 12, 100, 0},
                                        {L"2027", 2, {259.4f, 266.0f, 272.6f, 279.2f}, 6.6f, 12, 100, 0}};
  EXPECT_EQ(ReadParagraph({number, year})[1], L"2027.");
  // Lines standing alone carry on the line above where it runs on into them: it fills the column to its
  // end (the left one), with no full stop there.
  EXPECT_EQ(ReadParagraph({number, phone}, true)[1], L"06-4637700 خلال");
  const std::vector<CCharPiece> sentence = {{L"بالرقم.", 1, {95, 89, 83, 77, 71, 66, 62}, 5, 12, 100, 1}};
  EXPECT_EQ(ReadParagraph({sentence, phone}, true)[1], L"\u20664637700-06\u2069 خلال");
  std::vector<CCharPiece> shortLine = number;
  for (float& x : shortLine.front().xs) x += 300;
  EXPECT_EQ(ReadParagraph({shortLine, phone}, true)[1], L"\u20664637700-06\u2069 خلال");
  // After Hebrew letters a figure is no Arabic number: it keeps the order it is printed in.
  const std::vector<CCharPiece> hebrew = {{L"בשנת", 1, {95, 89, 83, 77}, 5, 12, 100, 1}};
  EXPECT_EQ(ReadParagraph({hebrew, percent})[1], L"%3.5 منذ");
}

// A list item's number at the start of a right-to-left line (its right end) reads as typed, "1." or
// "1)", however the producer draws it: Qt draws "1." with the full stop on the digit's right, one blank
// before the item's first word (it read ".1"); Writer draws the mark on the left (".1", ")1") a tab stop
// away.
TEST(BidiReadingOrder, ListNumbersAtARightToLeftLinesStartReadAsTyped) {
  struct CCase {
    const char* name;
    std::vector<CCharPiece> pieces;  // in page order, left to right
    std::wstring reading;
  };
  const CCase cases[] = {
      // Qt: the number one word, its text as captured (the full stop first, on the right).
      {"Qt, one word",
       {{L"نموذج.", 1, {440, 434, 428, 422, 416, 412}, 6, 12, 100, 1},
        {L"تعبئة", 1, {476, 470, 464, 458, 452}, 6, 12, 100, 1},
        {L".1", 1, {491.8f, 485}, 6.8f, 12, 100, 0}},
       L"1. تعبئة نموذج."},
      {"Qt, two digits",
       {{L"تعبئة.", 1, {476, 470, 464, 458, 452, 448}, 6, 12, 100, 1}, {L".12", 1, {498.6f, 485, 491.8f}, 6.8f, 12, 100, 0}},
       L"12. تعبئة."},
      // Writer: the mark on the digit's left, a tab stop before the item's text.
      {"Writer, full stop",
       {{L"تعبئة.", 1, {476, 470, 464, 458, 452, 448}, 6, 12, 100, 1}, {L".1", 0, {506.5f, 509.6f}, 3.1f, 12, 100, 0}},
       L"1. تعبئة."},
      {"Writer, bracket",
       {{L"تعبئة.", 1, {476, 470, 464, 458, 452, 448}, 6, 12, 100, 1}, {L")1", 0, {506.6f, 510.8f}, 4.2f, 12, 100, 0}},
       L"1) تعبئة."},
      // A decimal figure at a line's start is no list number: it reads as printed.
      {"a decimal figure",
       {{L"تعبئة.", 1, {476, 470, 464, 458, 452, 448}, 6, 12, 100, 1}, {L"2.5", 0, {485, 488.4f, 491.8f}, 3.4f, 12, 100, 0}},
       L"2.5 تعبئة."},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCharPieces(c.pieces), c.reading);
  }
}
