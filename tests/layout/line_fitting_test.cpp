#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PageBuilder.h"
#include "layout/LineFitting.h"

using namespace pagebuild;

namespace {

std::vector<CTextWord*> Words(const CTextLine* line) {
  std::vector<CTextWord*> out;
  for (CTextBase* n : line->m_lstWords) out.push_back(static_cast<CTextWord*>(n));
  return out;
}

bool IsStep(float v) { return std::fabs(v * 20 - std::round(v * 20)) < 1e-3; }

// Ten 12-point words "ab" (12 wide each, spaces measure 3) spread so that the line is `room` wide.
CTextLine* TenWords(float room) {
  auto* line = new CTextLine(emLine);
  const float gap = (room - 120) / 9;
  for (int i = 0; i < 10; ++i) line->m_lstWords.push_back(FW(L"ab", 100 + i * (12 + gap), 100, 12));
  UpdateLineBounds(line);
  return line;
}

// Points the fitting adds to the text and to the spaces of a line.
void AddedSpacing(const CTextLine* line, float& text, float& spaces) {
  text = spaces = 0;
  for (CTextWord* w : Words(line)) {
    EXPECT_TRUE(IsStep(w->m_fCharSpacing)) << w->m_fCharSpacing;
    text += w->m_fCharSpacing * static_cast<float>(w->m_strText.size());
    if (w->m_nSpaceCount > 0) spaces += w->m_fCharSpacingAlt * static_cast<float>(w->m_nSpaceCount);
  }
}

void Fit(CTextLine* line, bool bWord = false, bool isLast = true, float endAdjust = 0) {
  CMismatchFontList list;
  FitLine(line, isLast, list, brisktest::FakeGetWidthOfString, false, bWord, pagebuild::Right(line), 0, endAdjust);
}

TEST(FitLine, WideLineSharesTheDifferenceBetweenTextAndSpaces) {
  // M = 120, S = 27: 10 points wider gives D = 9.6, beyond 0.3 x S, shared in proportion
  // (9.6 / 147 per unit); 5 points wider gives D = 4.6, all on the spaces.
  struct Case {
    float wider, D, textShare;
  } cases[] = {{10, 9.6f, 120 * 9.6f / 147}, {5, 4.6f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wider);
    std::unique_ptr<CTextLine> line(TenWords(147 + c.wider));
    Fit(line.get());
    float text = 0, spaces = 0;
    AddedSpacing(line.get(), text, spaces);
    EXPECT_NEAR(text + spaces, c.D, 0.05f);
    EXPECT_LE(text, c.textShare + 1e-4);
    EXPECT_GE(text, c.textShare - 0.1f);
    for (CTextWord* w : Words(line.get())) {
      EXPECT_EQ(w->m_iCharScale, 100);
      EXPECT_EQ(w->m_iCharScaleAlt, 100);
    }
  }
}

TEST(FitLine, SmallRemainderGoesToTheLastSpaceAlone) {
  std::unique_ptr<CTextLine> line(TenWords(147.92f));  // D = 0.52, within 0.3 of one space
  Fit(line.get());
  auto words = Words(line.get());
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_FLOAT_EQ(words[i]->m_fCharSpacing, 0);
    EXPECT_NEAR(words[i]->m_fCharSpacingAlt, i == 8 ? 0.5f : 0.0f, 1e-6) << i;
  }
}

TEST(FitLine, ExactFitGetsNoSpacing) {
  // One 40-wide word measured 40, not the paragraph's last line, end adjustment cancelling the
  // slack: D = 0.
  std::unique_ptr<CTextLine> line(Line({FW(L"abcdefgh", 100, 100)}));
  Fit(line.get(), false, false, 0.2f);
  auto words = Words(line.get());
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->m_iCharScale, 100);
  EXPECT_FLOAT_EQ(words[0]->m_fCharSpacing, 0);
  EXPECT_FLOAT_EQ(words[0]->m_fCharSpacingAlt, 0);
  EXPECT_EQ(words[0]->m_nSpaceCount, 0);
}

TEST(FitLine, SingleWideSpaceTakesItsGap) {
  // A 12-point gap for a 3-point space: the space gets about 9 points, the text the small rest.
  std::unique_ptr<CTextLine> line(Line({FW(L"ab", 100, 100, 12), FW(L"cd", 124, 100, 12)}));
  Fit(line.get());
  auto words = Words(line.get());
  EXPECT_NEAR(words[0]->m_fCharSpacingAlt, 9, 0.11f);
  EXPECT_LE(words[0]->m_fCharSpacing, 0);
  EXPECT_GE(words[0]->m_fCharSpacing, -0.1001f);
  EXPECT_EQ(words[1]->m_nSpaceCount, 0);
}

TEST(FitLine, WordTargetScalesAMismatchedLineAndSplitsTheLoneRun) {
  // 20 characters measured 100 wide, placed 90 wide (89.6 less the slack): scale 89, just below
  // the room, and the remainder of +0.6 spread by splitting the run, its first run one 0.05 step
  // wider. The remainder is a widening: a condensing spacing is not applied alike everywhere.
  const std::wstring text = L"abcdefghijklmnopqrst";
  std::unique_ptr<CTextLine> line(Line({W(text, 100, 100, 90, 12, 10)}));
  line->m_bWidthMismatch = true;
  Fit(line.get(), true);
  auto words = Words(line.get());
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0]->m_strText + words[1]->m_strText, text);
  const size_t k = words[0]->m_strText.size();
  EXPECT_TRUE(k == 12 || k == 13) << k;
  EXPECT_EQ(words[0]->m_vecCharRects.size(), k);
  EXPECT_EQ(words[1]->m_vecCharRects.size(), 20 - k);
  EXPECT_NEAR(words[0]->m_fCharSpacing, 0.05f, 1e-6);
  EXPECT_FLOAT_EQ(words[1]->m_fCharSpacing, 0);
  for (CTextWord* w : words) EXPECT_EQ(w->m_iCharScale, 89);
  EXPECT_FLOAT_EQ(words[0]->m_layout.siz.sx, 0);  // the new run's rectangle stays empty
  EXPECT_FLOAT_EQ(words[1]->m_fTextWidth, 5.0f * static_cast<float>(20 - k));
  EXPECT_EQ(words[0]->m_nSpaceCount, 0);

  // Without the Word target the same line keeps scale 100.
  std::unique_ptr<CTextLine> plain(Line({W(text, 100, 100, 90, 12, 10)}));
  plain->m_bWidthMismatch = true;
  Fit(plain.get(), false);
  for (CTextWord* w : Words(plain.get())) EXPECT_EQ(w->m_iCharScale, 100);
}

TEST(FitLine, MismatchListEnablesScalingForSameFontLines) {
  CMismatchFontList list{{L"Arial", 10}};
  std::unique_ptr<CTextLine> line(Line({W(L"abcdefghijklmnopqrst", 100, 100, 90, 12, 10)}));
  FitLine(line.get(), true, list, brisktest::FakeGetWidthOfString, false, true, pagebuild::Right(line.get()), 0, 0);
  EXPECT_EQ(Words(line.get()).front()->m_iCharScale, 89);
}

// Points a line's spacings take off (negative) or add, as written; and as applied by a word
// processor that leaves a negative spacing out after the last character of every run.
void AppliedSpacing(const CTextLine* line, float& written, float& withoutRunEnds) {
  written = withoutRunEnds = 0;
  for (CTextWord* w : Words(line)) {
    const float n = static_cast<float>(w->m_strText.size());
    const float k = static_cast<float>(std::max(w->m_nSpaceCount, 0));
    written += w->m_fCharSpacing * n + w->m_fCharSpacingAlt * k;
    withoutRunEnds += w->m_fCharSpacing * (w->m_fCharSpacing < 0 ? n - 1 : n);
    if (k > 0) withoutRunEnds += w->m_fCharSpacingAlt * (w->m_fCharSpacingAlt < 0 ? k - 1 : k);
  }
}

TEST(FitLine, WordTargetCondensesEnoughWithoutTheRunEnds) {
  // Five words of 8 characters (40 wide each, spaces 2.5) placed 10 points tighter than measured:
  // D = -10.4. For Word the line is condensed so that it fits even where the last character of
  // each run and the runs of one blank keep their width; elsewhere the difference is spread as is.
  auto fiveWords = [] {
    auto* line = new CTextLine(emLine);
    for (int i = 0; i < 5; ++i) line->m_lstWords.push_back(FW(L"abcdefgh", 100 + i * 40.0f, 100));
    UpdateLineBounds(line);
    return line;
  };
  std::unique_ptr<CTextLine> word(fiveWords());
  Fit(word.get(), true);
  float written = 0, withoutRunEnds = 0;
  AppliedSpacing(word.get(), written, withoutRunEnds);
  EXPECT_LE(withoutRunEnds, -10.4f + 0.15f);
  EXPECT_GE(written, -10.4f * 210 / 175 - 0.15f);  // at most the run ends' share tighter
  for (CTextWord* w : Words(word.get())) EXPECT_EQ(w->m_iCharScale, 100);

  std::unique_ptr<CTextLine> other(fiveWords());
  Fit(other.get(), false);
  AppliedSpacing(other.get(), written, withoutRunEnds);
  EXPECT_NEAR(written, -10.4f, 0.15f);
}

TEST(FitLine, WordTargetScalesACondensedLineOfShortRuns) {
  // Runs of one character (no blanks between) cannot be condensed by spacing alike everywhere:
  // the line is scaled, and what the scale leaves is a widening.
  auto* line = new CTextLine(emLine);
  for (int i = 0; i < 7; ++i) {
    CTextWord* w = W(L"a", 100 + i * 4.0f, 100, 4, 12);
    w->m_nSpaceCount = 0;
    line->m_lstWords.push_back(w);
  }
  UpdateLineBounds(line);
  std::unique_ptr<CTextLine> owner(line);
  Fit(line, true);
  float written = 0, withoutRunEnds = 0;
  AppliedSpacing(line, written, withoutRunEnds);
  EXPECT_GE(written, 0);
  for (CTextWord* w : Words(line)) EXPECT_EQ(w->m_iCharScale, 78);  // (28 - 0.4) / 35
}

TEST(FitLine, SegmentsAroundAPositionJumpAreFittedApart) {
  CTextWord* name = FW(L"Name", 60, 100);
  name->m_nSpaceCount = -1;
  name->m_fJumpPos = 300;  // page x, as the line analysis leaves it
  std::unique_ptr<CTextLine> line(Line({name, FW(L"Value", 300, 100)}));
  CMismatchFontList list;
  FitLine(line.get(), true, list, brisktest::FakeGetWidthOfString, false, false, 325, 50, 0);
  EXPECT_FLOAT_EQ(name->m_fJumpPos, 250);
  EXPECT_FLOAT_EQ(name->m_fCharSpacing, 0);  // the first segment fits exactly
  auto words = Words(line.get());
  EXPECT_NEAR(words[1]->m_fCharSpacing, -0.1f, 1e-6);  // the last segment loses its slack of 0.4
}

TEST(FitLine, TrailingSpaceBeforeNonCjkText) {
  struct Case {
    const wchar_t* lastText;
    bool isLast, nextNonCjk;
    int count;
  } cases[] = {{L"end", false, true, 1},
               {L"end", true, true, 0},
               {L"end", false, false, 0},
               // A CJK line end before digits keeps a blank: the values of a form's header lines
               // stay apart.
               {L"02\x65E5", false, true, 1},
               // CJK text runs on from line to line without one.
               {L"\x4E00", false, false, 0}};
  for (const Case& c : cases) {
    std::unique_ptr<CTextLine> line(Line({FW(L"ab", 100, 100), FW(c.lastText, 112.5f, 100)}));
    CMismatchFontList list;
    FitLine(line.get(), c.isLast, list, brisktest::FakeGetWidthOfString, c.nextNonCjk, false, 200, 0, 0);
    EXPECT_EQ(Words(line.get()).back()->m_nSpaceCount, c.count);
  }
}

TEST(FitLine, UnmeasurableFontLeavesFiniteZeroSpacing) {
  std::unique_ptr<CTextLine> line(
      Line({FW(L"ab", 100, 100, 10, 0, L"Zero"), FW(L"cd", 115, 100, 10, 0, L"Zero")}));
  line->m_bWidthMismatch = true;
  Fit(line.get(), true);
  for (CTextWord* w : Words(line.get())) {
    EXPECT_FLOAT_EQ(w->m_fCharSpacing, 0);
    EXPECT_FLOAT_EQ(w->m_fCharSpacingAlt, 0);
    EXPECT_EQ(w->m_iCharScale, 100);
  }
}

TEST(FitTextBoxLine, RotatedWordsGetSpacesFromVerticalGaps) {
  // Rotated text: the words follow each other downwards; gaps and extents are vertical.
  std::unique_ptr<CTextLine> line(Line({W(L"ab", 50, 100, 12, 10, 10), W(L"cd", 50, 112.57f, 12, 10, 10)}));
  FitTextBoxLine(line.get(), 90, brisktest::FakeGetWidthOfString, false);
  auto words = Words(line.get());
  EXPECT_EQ(words[0]->m_nSpaceCount, 1);
  EXPECT_EQ(words[1]->m_nSpaceCount, 0);
  EXPECT_NEAR(words[0]->m_fCharSpacingAlt, -0.3f, 1e-6);  // g = -0.33 on the one space, rounded toward 0
  EXPECT_FLOAT_EQ(line->m_fMaxFontSize, 10);
}

TEST(FitTextBoxLine, WideGapOfAnUprightBoxIsAJumpFromTheLineStart) {
  std::unique_ptr<CTextLine> line(Line({FW(L"ab", 50, 100), FW(L"cd", 150, 100)}));
  FitTextBoxLine(line.get(), 0, brisktest::FakeGetWidthOfString, false);
  auto words = Words(line.get());
  EXPECT_EQ(words[0]->m_nSpaceCount, -1);
  EXPECT_FLOAT_EQ(words[0]->m_fJumpPos, 100);
}

TEST(GapRatioAfterWord, GapInSpacesBeyondOne) {
  std::unique_ptr<CTextLine> line(Line({FW(L"ab", 100, 100), FW(L"cd", 117.5f, 100)}));
  auto words = Words(line.get());
  EXPECT_FLOAT_EQ(GapRatioAfterWord(line.get(), words[0], 2.5f), 2);
  EXPECT_FLOAT_EQ(GapRatioAfterWord(line.get(), words[1], 2.5f), 0);
  EXPECT_FLOAT_EQ(GapRatioAfterWord(line.get(), words[0], 0), 0);
}

}  // namespace
