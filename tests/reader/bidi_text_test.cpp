// The words of a line that holds right-to-left text are put in reading order with the blanks the
// page shows between them: a blank read after a word of a left-to-right run inside right-to-left
// text (a Latin name, a number) comes from the gap the page shows there, wherever the run's words
// stand; words that touch on the page get no blank between them, whatever space count a target
// left on them, and neither do pieces of one word set a little apart with no space counted.
#include <gtest/gtest.h>

#include <algorithm>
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

// The line's text in reading order, each word followed by its spaces.
std::wstring ReadingText(const std::vector<CPiece>& pieces) {
  CTextPage page;
  auto* line = new CTextLine(emLine);
  page.m_lstObjects.push_back(line);
  for (const CPiece& p : pieces) {
    auto* w = new CTextWord;
    w->m_strText = p.text;
    w->m_nBidiLevel = p.level;
    w->m_fFontSize = 12;
    w->m_layout = {{p.x, 100}, {p.width, 14}};
    w->m_nSpaceCount = p.spaces;
    line->m_lstWords.push_back(w);
  }
  PutWordsInReadingOrder(&page);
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
