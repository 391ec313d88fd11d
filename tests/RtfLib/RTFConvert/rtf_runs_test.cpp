// Runs of a line: formatting words written where they change, decoration and link groups opened
// and closed where the decoration changes, character scale, tabs and trailing blanks.
#include <gtest/gtest.h>

#include "RtfLib/RTFConvert/RTFCreate.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

namespace {

const char kScale[] = "\\charscalex100\\expnd0\\expndtw0 ";

RTFRunAttributes Plain(const std::string& text, int lineWords, int spaces = 1) {
  RTFRunAttributes r;
  r.text = text;
  r.fontNumber = 0;
  r.fontSize = 12;
  r.colorIndex = 0;
  r.spaceCount = spaces;
  r.lineWordCount = lineWords;
  return r;
}

RTFRunAttributes Underlined(RTFRunAttributes r, int kind = 1, int colour = 2) {
  r.underline = true;
  r.underlineKind = kind;
  r.underlineColor = colour;
  return r;
}

RTFRunAttributes Struck(RTFRunAttributes r, int kind) {
  r.strike = true;
  r.strikeKind = kind;
  return r;
}

RTFRunAttributes Linked(RTFRunAttributes r, const std::wstring& address, int kind = 1) {
  r.link = true;
  r.linkKind = kind;
  r.linkAddress = address;
  return r;
}

}  // namespace

TEST(RtfRuns, OneWordLineWritesEverythingAndClosesItsGroups) {
  RTFCreate c;
  RTFRunAttributes r = Struck(Underlined(Plain("Hi", 1, 2)), 2);
  r.highlight = true;
  r.highlightColor = 3;
  r.bold = r.italic = true;
  r.tabPosition = 72;
  EXPECT_EQ(c.WriteRun(r), std::string("\\f0\\fs24\\cf1\\b1\\i1{\\ul\\ulc2{\\striked1 {\\highlight3") + kScale + "Hi" +
                               "\\tx1440\\tab" + kScale + "  }}}");
  EXPECT_EQ(c.ResetRunState(), "");
}

// Two words, the first underlined: closing the underline group brings back the formatting from
// before the group, so the second run writes its formatting words again.
TEST(RtfRuns, ClosingAGroupWritesTheFormattingAgain) {
  RTFCreate c;
  EXPECT_EQ(c.WriteRun(Underlined(Plain("Hello", 2))), std::string("\\f0\\fs24\\cf1\\b0\\i0{\\ul\\ulc2") + kScale + "Hello" + kScale + " ");
  EXPECT_EQ(c.WriteRun(Plain("World", 2, 0)), std::string("}\\f0\\fs24\\cf1\\b0\\i0") + kScale + "World");

  // Bold set inside a continuing underline group is lost when that group closes, unless the next
  // run writes it again.
  RTFCreate d;
  RTFRunAttributes a = Underlined(Plain("a", 3)), b = Underlined(Plain("b", 3)), e = Plain("e", 3, 0);
  b.bold = e.bold = true;
  d.WriteRun(a);
  EXPECT_EQ(d.WriteRun(b), std::string("\\b1\\i0") + kScale + "b" + kScale + " ");
  EXPECT_EQ(d.WriteRun(e), std::string("}\\f0\\fs24\\cf1\\b1\\i0") + kScale + "e");
}

TEST(RtfRuns, UnchangedFormattingIsNotRepeatedWithinALine) {
  RTFCreate c;
  RTFRunAttributes a = Plain("a", 3), b = Plain("b", 3), d = Plain("d", 3, 0);
  a.bold = b.bold = true;
  b.fontSize = 10.5f;
  d.fontNumber = 4;
  d.colorIndex = -1;  // no colour: no \cf at all
  EXPECT_EQ(c.WriteRun(a), std::string("\\f0\\fs24\\cf1\\b1\\i0") + kScale + "a" + kScale + " ");
  EXPECT_EQ(c.WriteRun(b), std::string("\\fs21\\i0") + kScale + "b" + kScale + " ");
  EXPECT_EQ(c.WriteRun(d), std::string("\\f4\\fs24\\b0\\i0") + kScale + "d");
  // The next line starts over.
  c.ResetRunState();
  EXPECT_EQ(c.WriteRun(Plain("x", 1, 0)), std::string("\\f0\\fs24\\cf1\\b0\\i0") + kScale + "x");
}

TEST(RtfRuns, LinksContinueWhileTheAddressIsTheSame) {
  RTFCreate c;
  const std::string field = "{\\field {\\fldinst { HYPERLINK \"http://a.example/x\" }}{\\fldrslt ";
  const std::string first = c.WriteRun(Linked(Plain("one", 4), L"http://a.example/x"));
  EXPECT_EQ(first, "\\f0\\fs24\\cf1\\b0\\i0" + field + kScale + "one" + kScale + " ");
  EXPECT_EQ(c.WriteRun(Linked(Plain("two", 4), L"http://a.example/x")), std::string("\\b0\\i0") + kScale + "two" + kScale + " ");
  // Another address: the field and the groups inside it close, the new field opens.
  const std::string third = c.WriteRun(Underlined(Linked(Plain("three", 4), L"someone@example.org", 2)));
  EXPECT_EQ(third, std::string("}}\\f0\\fs24\\cf1\\b0\\i0{\\field {\\fldinst { HYPERLINK \"mailto:someone@example.org\" }}{\\fldrslt ") +
                       "{\\ul\\ulc2" + kScale + "three" + kScale + " ");
  EXPECT_EQ(c.WriteRun(Plain("four", 4, 0)), std::string("}}}\\f0\\fs24\\cf1\\b0\\i0") + kScale + "four");
  EXPECT_EQ(c.ResetRunState(), "");
  EXPECT_EQ(rtftest::CheckRtfSyntax(first + "}}" ), "");
}

// A link address from the PDF cannot leave its quotes, add field switches or break the groups.
TEST(RtfRuns, LinkAddressesAreQuotedAndEscaped) {
  RTFCreate c;
  EXPECT_EQ(c.CreateHyperlinkField(L"http://x/a b\"c\\d{e}\u00E9", 1),
            "{\\field {\\fldinst { HYPERLINK \"http://x/a%20b%22c%5Cd\\{e\\}\\u233?\" }}{\\fldrslt ");
  EXPECT_EQ(RTFCreate::QuoteLinkAddress(L"a\" \\l \"b"), L"a%22%20%5Cl%20%22b");
}

TEST(RtfRuns, StrikeKindChangeInsideAnOpenUnderline) {
  RTFCreate c;
  RTFRunAttributes a = Struck(Underlined(Plain("a", 2)), 1);
  a.highlight = true;
  a.highlightColor = 5;
  c.WriteRun(a);
  // Strike and highlight close (the highlight was opened inside the strike), the underline stays.
  const std::string b = c.WriteRun(Struck(Underlined(Plain("b", 2, 0)), 2));
  EXPECT_EQ(b, std::string("}}\\f0\\fs24\\cf1\\b0\\i0{\\striked1 ") + kScale + "b}}");
}

TEST(RtfRuns, GroupOpenedInsideAnOpenOneIsClosedInTheRightOrder) {
  RTFCreate c;
  std::string text = c.WriteRun(Struck(Plain("a", 3), 1));
  // Underline after a run without one, both struck alike: nothing closes, the underline opens
  // inside the strike group.
  const std::string b = c.WriteRun(Struck(Underlined(Plain("b", 3)), 1));
  EXPECT_EQ(b, std::string("\\b0\\i0{\\ul\\ulc2") + kScale + "b" + kScale + " ");
  // Underline stays, strike ends: both close (the underline is the inner group), the underline
  // opens again, so the text is underlined and not struck.
  const std::string d = c.WriteRun(Underlined(Plain("d", 3, 0)));
  EXPECT_EQ(d, std::string("}}\\f0\\fs24\\cf1\\b0\\i0{\\ul\\ulc2") + kScale + "d}");
  text += b + d;
  EXPECT_EQ(rtftest::CheckRtfSyntax(text), "");
}

// Kinds the model does not define open no group, so no brace is closed that was not opened.
TEST(RtfRuns, UnknownDecorationKindsOpenNoGroup) {
  RTFCreate c;
  std::string text;
  text += c.WriteRun(Struck(Underlined(Plain("a", 3), 7), 9));
  text += c.WriteRun(Underlined(Plain("b", 3), 1));
  text += c.WriteRun(Linked(Plain("c", 3, 0), L"", 1));
  text += c.ResetRunState();
  EXPECT_EQ(rtftest::CheckRtfSyntax(text), "") << text;
  EXPECT_EQ(rtftest::CountOf(text, "HYPERLINK"), 0u);
}

// A line whose last run is never announced (fewer runs than counted) still closes its groups.
TEST(RtfRuns, ResetClosesGroupsLeftOpen) {
  RTFCreate c;
  std::string text = c.WriteRun(Linked(Underlined(Plain("a", 5)), L"http://x"));
  text += c.ResetRunState();
  EXPECT_EQ(rtftest::CheckRtfSyntax(text), "");
  EXPECT_EQ(c.m_iRunCounter, 1);
}

TEST(RtfRuns, ScaleSpacingTabsAndBlanks) {
  RTFCreate c;
  EXPECT_EQ(c.CreateCharScale(90, 0.3f), "\\charscalex90\\expnd0\\expndtw6 ");
  EXPECT_EQ(c.CreateCharScale(100, -0.5f), "\\charscalex100\\expnd-2\\expndtw-10 ");
  EXPECT_EQ(c.CreateCharScale(100, 1.3f), "\\charscalex100\\expnd4\\expndtw26 ");
  EXPECT_EQ(c.CreateTab(72), "\\tx1440\\tab");
  EXPECT_EQ(c.CreateTab(0), "");
  EXPECT_EQ(c.CreateSpaces(0, 100, 0), "");
  EXPECT_EQ(c.CreateSpaces(-1, 100, 0), "");
  EXPECT_EQ(c.CreateSpaces(2, 80, 0), "\\charscalex80\\expnd0\\expndtw0   ");
  EXPECT_EQ(c.CreateSpaces(100000, 100, 0).size(), std::string(kScale).size() + 255);
  EXPECT_EQ(c.CreateUnderline(3, 4), "{\\uld\\ulc4");
  EXPECT_EQ(c.CreateUnderline(2, 4), "{\\uldb\\ulc4");
  EXPECT_EQ(c.CreateStrike(1), "{\\strike ");
  EXPECT_EQ(c.CreateHighlight(9), "{\\highlight9");
  EXPECT_TRUE(c.IsLinkChanged(1, L""));
}
