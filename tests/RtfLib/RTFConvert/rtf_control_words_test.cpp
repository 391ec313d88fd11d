// Table entries, paper and section words, column words and paragraph formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RtfLib/RTFConvert/RTFCreate.h"

TEST(RtfControlWords, TableEntries) {
  RTFCreate c;
  EXPECT_EQ(c.CreateFontEntry(0, L"Times New Roman"), "{\\f0\\fnil\\fcharset0 Times New Roman;}");
  // The name is escaped where the entry is made, so a hostile name cannot end the entry.
  EXPECT_EQ(c.CreateFontEntry(2, L"A;}{B"), "{\\f2\\fnil\\fcharset0 A\\}\\{B;}");
  EXPECT_EQ(c.CreateColorEntry(true, 0.5, 0, 1), "\\red127\\green0\\blue255;");
  EXPECT_EQ(c.CreateColorEntry(false, 12.9, 0, 255), "\\red12\\green0\\blue255;");
  // Out-of-range and non-numbers stay within 0..255.
  EXPECT_EQ(c.CreateColorEntry(false, 300, -4, std::nan("")), "\\red255\\green0\\blue0;");
}

TEST(RtfControlWords, PaperSectionsAndColumns) {
  RTFCreate c;
  EXPECT_EQ(c.CreatePaperSize(595.3f, 841.9f), "\\margl0\\margr0\\margt0\\margb0\\paperw11906\\paperh16838");
  EXPECT_EQ(c.CreateSectionStart(1, 612, 792), "\\sectd\\sbknone");
  // The paragraph that the break ends is one twip high.
  EXPECT_EQ(c.CreateSectionStart(2, 595.3f, 841.9f),
            "\\pard\\sl-1\\slmult0\\sect\\sectd\\sbkpage\\paperw11906\\paperh16838");
  EXPECT_EQ(c.CreateColumn(1, true, 250, 36), "\\colno1\\colw5000");
  EXPECT_EQ(c.CreateColumn(2, true, 250, 36), "\\colsr720\\colno2\\colw5000");
  EXPECT_EQ(c.CreateColumn(2, false, 250, 36), "\\colno2\\colw5000");
}

TEST(RtfControlWords, ParagraphFormats) {
  RTFCreate c;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int rule;
    bool inTable;
    float before, after, left, right, first, spacing;
    const char* expected;
  } cases[] = {
      {1, false, 0, 0, 0, 0, 0, 12, "\\pard"},
      {1, true, 0, 0, 0, 0, 0, 12, "\\pard\\intbl"},
      {1, false, 6, 3, 36, 18, -18, 99, "\\pard\\li720\\ri360\\sa60\\sb120\\fi-360"},
      {1, false, 0, 0, 0.04f, 0, 0, 0, "\\pard\\li0"},  // tested on points, written in twips
      {2, false, 0, 0, 0, 0, 0, 14.5f, "\\pard\\sl-290\\slmult0"},
      {3, false, 0, 0, 0, 0, 0, 12, "\\pard\\sl240\\slmult1"},
      {0, false, 0, 0, 0, 0, 0, 12, "\\pard\\sl-240\\slmult1"},
      // Values that are not numbers write nothing rather than an undefined length.
      {2, false, nan, inf, nan, -inf, nan, nan, "\\pard\\sl-0\\slmult0"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.CreateParagraphFormat(k.rule, k.inTable, k.before, k.after, k.left, k.right, k.first, k.spacing), k.expected)
        << k.expected;
  EXPECT_EQ(c.GetLineSpacingRuleWord(1), "");
  EXPECT_EQ(c.GetLineSpacingRuleWord(2), "\\slmult0");
  EXPECT_EQ(c.GetLineSpacingRuleWord(7), "\\slmult1");
  // Spacer lines: an empty paragraph of the gap's exact height.
  EXPECT_EQ(c.CreateEmptyParagraph(2, false, 0, 0, 0, 0, 0, 10), "\\pard\\sl-200\\slmult0\\par");
  EXPECT_EQ(c.CreateEmptyParagraph(2, true, 0, 0, 0, 0, 0, 10), "\\pard\\intbl\\sl-200\\slmult0\\par");
  EXPECT_EQ(c.AppendParagraphEnd("x"), "x\\par");
}
