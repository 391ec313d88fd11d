/*
 * Builds RTF text fragments for table entries, pages, columns, paragraphs and runs, and returns
 * them for the caller to put together. The central path is WriteRun: GroupsOf lists the groups a
 * run wants, the list is compared with m_openGroups, groups that do not continue are closed,
 * formatting words are chosen against m_record, and OpenGroup supplies what is still to be opened.
 * The runs of a line must arrive in order, with ResetRunState between lines, because the record,
 * the open groups and the run counter all describe the current line.
 */
#include "RtfLib/RTFConvert/RTFCreate.h"

#include <algorithm>
#include <cmath>

#include "Common/TextHelper.h"
#include "RtfLib/RTFConvert/RTFConvert.h"
#include "RtfLib/RTFConvert/RTFTextHelper.h"

namespace {

std::string Num(long long value) { return std::to_string(value); }

std::string Twips(float points) { return std::to_string(PointToTwips(points)); }

// A colour component as a whole number 0..255.
int Component(double value) {
  // The test comes before the clamp because clamping a NaN leaves a NaN, and converting that to
  // int is undefined. An infinite value also becomes 0, not 255.
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, 0.0, 255.0));
}

float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

// Blanks written after one run at most; a larger count from a damaged page model is cut.
constexpr int kMaxBlanks = 255;

// All four fields can be compared whatever the kind, since GroupsOf leaves the ones a kind does
// not use at 0 or empty. A changed underline colour therefore makes a different group.
bool SameGroup(const RTFOpenGroup& a, const RTFOpenGroup& b) {
  return a.kind == b.kind && a.param == b.param && a.color == b.color && a.address == b.address;
}

// A link needs two braces because CreateHyperlinkField leaves both the field group and its result
// group open; the other kinds open one group each.
const char* CloseBraces(ERtfGroup kind) { return kind == ERtfGroup::Link ? "}}" : "}"; }

}  // namespace

// ---- table entries and document words ---------------------------------------------------------

std::string RTFCreate::CreateFontEntry(int fontNumber, const std::wstring& name) const {
  // The blank after \fcharset0 ends that control word; without it a font name starting with a
  // digit would be read as part of the number.
  return "{\\f" + Num(fontNumber) + "\\fnil\\fcharset0 " + RTFConvert::EscapeFontName(name) + ";}";
}

std::string RTFCreate::CreateColorEntry(bool scale, double red, double green, double blue) const {
  // Scaling happens before the limits are applied: 0.5 with scale gives 127.5 and is written as
  // 127, while 300 without scale is written as 255.
  const double f = scale ? 255.0 : 1.0;
  return "\\red" + Num(Component(red * f)) + "\\green" + Num(Component(green * f)) + "\\blue" +
         Num(Component(blue * f)) + ";";
}

std::string RTFCreate::CreatePaperSize(float width, float height) const {
  return "\\margl0\\margr0\\margt0\\margb0\\paperw" + Twips(width) + "\\paperh" + Twips(height);
}

std::string RTFCreate::CreateSectionStart(int pageNumber, float width, float height) const {
  if (pageNumber < 2) return "\\sectd\\sbknone";
  // The thin paragraph stands before \sect because \sect ends the section that holds it. The page
  // size follows \sectd, which resets the section's properties.
  return std::string(kThinParagraph) + "\\sect\\sectd\\sbkpage\\paperw" + Twips(width) + "\\paperh" + Twips(height);
}

std::string RTFCreate::CreateColumn(int columnNumber, bool withSpace, float width, float space) const {
  std::string text;
  // \colsr applies to the column selected at that moment, so written before \colno it sets the gap
  // to the right of the preceding column. Columns must therefore be written in ascending order:
  // column 2 with space 12 and width 200 gives \colsr240\colno2\colw4000.
  if (columnNumber != 1 && withSpace) text = "\\colsr" + Twips(space);
  return text + "\\colno" + Num(columnNumber) + "\\colw" + Twips(width);
}

// ---- paragraphs -------------------------------------------------------------------------------

std::string RTFCreate::GetLineSpacingRuleWord(int lineSpacingRule) const {
  // The empty result also tells CreateParagraphFormat to leave out the \sl word, so the reader's
  // default spacing applies.
  if (lineSpacingRule == 1) return std::string();
  if (lineSpacingRule == 2) return "\\slmult0";
  return "\\slmult1";
}

std::string RTFCreate::CreateParagraphFormat(int lineSpacingRule, bool inTable, float spaceBefore, float spaceAfter,
                                             float leftIndent, float rightIndent, float firstLineIndent,
                                             float lineSpacing, bool rightToLeft) const {
  // \pard drops whatever the previous paragraph set, which is why indents and spacings of 0 can be
  // left out below.
  std::string text = "\\pard";
  if (inTable) text += "\\intbl";
  if (rightToLeft) {
    text += "\\rtlpar\\qr";
    const std::pair<const char*, float> words[] = {
        {"\\li", leftIndent}, {"\\ri", rightIndent}, {"\\sa", spaceAfter}, {"\\sb", spaceBefore}};
    for (const auto& [word, value] : words)
      if (Finite(value) != 0.0f) text += word + Twips(value);
    // The sides are swapped because a right-to-left paragraph starts on the right: left indent 10
    // and right indent 30 give \li200\ri600, then \lin600\rin200.
    text += "\\lin" + Twips(Finite(rightIndent)) + "\\rin" + Twips(Finite(leftIndent));
  } else {
    const std::pair<const char*, float> words[] = {
        {"\\li", leftIndent}, {"\\ri", rightIndent}, {"\\sa", spaceAfter}, {"\\sb", spaceBefore}, {"\\fi", firstLineIndent}};
    for (const auto& [word, value] : words)
      if (Finite(value) != 0.0f) text += word + Twips(value);
  }
  const std::string rule = GetLineSpacingRuleWord(lineSpacingRule);
  if (rule.empty()) return text;
  // The sign carries meaning in RTF: with \slmult0 a negative value is an exact height. Rule 2
  // with 14 points gives \sl-280\slmult0, and rule 3 with 18 points gives \sl360\slmult1, one and
  // a half lines.
  text += lineSpacingRule == 3 ? "\\sl" : "\\sl-";
  return text + Twips(Finite(lineSpacing)) + rule;
}

std::string RTFCreate::CreateEmptyParagraph(int lineSpacingRule, bool inTable, float spaceBefore, float spaceAfter,
                                            float leftIndent, float rightIndent, float firstLineIndent,
                                            float lineSpacing) const {
  return CreateParagraphFormat(lineSpacingRule, inTable, spaceBefore, spaceAfter, leftIndent, rightIndent,
                               firstLineIndent, lineSpacing) +
         "\\par";
}

// ---- runs ---------------------------------------------------------------------------------------

std::wstring RTFCreate::QuoteLinkAddress(const std::wstring& address) {
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring out;
  for (wchar_t c : address) {
    if (c == 0) break;
    // The test for c >= 0 matters where wchar_t is signed, as a negative value would otherwise
    // count as a control character. A percent sign passes unchanged, so an address that is already
    // encoded is not encoded twice.
    if (c == L' ' || c == L'"' || c == L'\\' || (c >= 0 && c < 0x20) || c == 0x7F) {
      const unsigned v = static_cast<unsigned>(c);
      out += L'%';
      // Two hex digits are enough because every character that gets here is below 0x80; a blank
      // becomes %20 and a backslash %5C.
      out += static_cast<wchar_t>(kHex[(v >> 4) & 15]);
      out += static_cast<wchar_t>(kHex[v & 15]);
    } else {
      out += c;
    }
  }
  return out;
}

std::string RTFCreate::CreateHyperlinkField(const std::wstring& address, int linkKind) const {
  std::string escaped;
  // Quoting has to come before escaping. In the other order the backslashes that the RTF escapes
  // add would themselves be percent-encoded.
  RTFTextHelper::EscapeText(QuoteLinkAddress(address), escaped);
  return std::string("{\\field {\\fldinst { HYPERLINK \"") + (linkKind == 2 ? "mailto:" : "") + escaped +
         "\" }}{\\fldrslt ";
}

std::string RTFCreate::CreateUnderline(int kind, int colorNumber) const {
  // The kinds handled here must stay in step with the range tested in GroupsOf. A kind accepted
  // there but not here would add an open group without a brace, and its closing brace would end
  // some outer group.
  switch (kind) {
    case 1: return "{\\ul\\ulc" + Num(colorNumber);
    case 2: return "{\\uldb\\ulc" + Num(colorNumber);
    case 3: return "{\\uld\\ulc" + Num(colorNumber);
    default: return std::string();
  }
}

std::string RTFCreate::CreateStrike(int kind) const {
  if (kind == 1) return "{\\strike ";
  if (kind == 2) return "{\\striked1 ";
  return std::string();
}

std::string RTFCreate::CreateHighlight(int colorNumber) const { return "{\\highlight" + Num(colorNumber); }

std::string RTFCreate::CreateCharScale(int scale, float spacing) const {
  // \expnd counts quarter points and \expndtw twips, so a spacing of 1.5 points gives
  // \expnd6\expndtw30. The final blank ends the last control word and is not shown as text.
  return "\\charscalex" + Num(scale) + "\\expnd" + Num(2LL * TruncateToInt(2.0f * spacing)) + "\\expndtw" +
         Twips(spacing) + " ";
}

std::string RTFCreate::CreateTab(float position) const {
  // Written as a negated comparison so that a NaN position is turned away together with 0 and
  // negative ones.
  if (!(position > 0)) return std::string();
  return "\\tx" + Twips(position) + "\\tab";
}

std::string RTFCreate::CreateSpaces(int count, int scale, float spacing) const {
  if (count < 1) return std::string();
  // The blank that ends the scale words is taken by the reader as a delimiter, so exactly the
  // requested number of blanks shows, up to the limit.
  return CreateCharScale(scale, spacing) + std::string(static_cast<size_t>(std::min(count, kMaxBlanks)), ' ');
}

// Looks at the groups left open by the last WriteRun, so it has to be asked before the run in
// question is written. With no link open the answer is true.
bool RTFCreate::IsLinkChanged(int runCounter, const std::wstring& address) const {
  if (runCounter == 1) return true;
  for (const RTFOpenGroup& g : m_openGroups)
    if (g.kind == ERtfGroup::Link) return g.address != address;
  return true;
}

// A run has a group only when the group can be opened: an underline of kind 1..3, a strike of
// kind 1..2, a link with an address; so every brace that is closed was opened.
std::vector<RTFOpenGroup> RTFCreate::GroupsOf(const RTFRunAttributes& run) const {
  std::vector<RTFOpenGroup> groups;
  if (run.link && (run.linkKind == 1 || run.linkKind == 2) && !run.linkAddress.empty())
    groups.push_back(RTFOpenGroup{ERtfGroup::Link, run.linkKind, 0, run.linkAddress});
  if (run.underline && run.underlineKind >= 1 && run.underlineKind <= 3)
    groups.push_back(RTFOpenGroup{ERtfGroup::Underline, run.underlineKind, run.underlineColor, std::wstring()});
  if (run.strike && (run.strikeKind == 1 || run.strikeKind == 2))
    groups.push_back(RTFOpenGroup{ERtfGroup::Strike, run.strikeKind, 0, std::wstring()});
  // The highlight's colour number travels in param, where OpenGroup reads it; color is used for
  // underlines only.
  if (run.highlight) groups.push_back(RTFOpenGroup{ERtfGroup::Highlight, run.highlightColor, 0, std::wstring()});
  return groups;
}

std::string RTFCreate::OpenGroup(const RTFOpenGroup& group) const {
  switch (group.kind) {
    case ERtfGroup::Link: return CreateHyperlinkField(group.address, group.param);
    case ERtfGroup::Underline: return CreateUnderline(group.param, group.color);
    case ERtfGroup::Strike: return CreateStrike(group.param);
    case ERtfGroup::Highlight: return CreateHighlight(group.param);
  }
  return std::string();
}

std::string RTFCreate::WriteRun(const RTFRunAttributes& run) {
  m_bFirstRun = !m_bHasRecord;
  std::vector<RTFOpenGroup> groups = GroupsOf(run);

  // Closing: the outermost open group that does not continue (this run has no group of that kind
  // with the same parameters) is closed with every group opened inside it. A link continues
  // whatever its kind when the address is the same.
  std::string closing;
  if (!m_bFirstRun) {
    // The size of the list stands for "nothing to close" and also keeps the loop running until the
    // first group that does not continue. With an underline open around a strike, a run that keeps
    // only the strike closes both and opens the strike again below.
    size_t firstClosed = m_openGroups.size();
    for (size_t i = 0; i < m_openGroups.size() && firstClosed == m_openGroups.size(); ++i) {
      const RTFOpenGroup& open = m_openGroups[i];
      const bool continues = std::any_of(groups.begin(), groups.end(), [&](const RTFOpenGroup& g) {
        return open.kind == ERtfGroup::Link ? g.kind == ERtfGroup::Link && g.address == open.address
                                            : SameGroup(g, open);
      });
      if (!continues) firstClosed = i;
    }
    for (size_t i = m_openGroups.size(); i > firstClosed; --i) closing += CloseBraces(m_openGroups[i - 1].kind);
    m_openGroups.resize(firstClosed);
  }
  // Closing a group restores the formatting from before it, so everything is written again.
  const bool all = m_bFirstRun || !closing.empty();

  // A first run in font 0 at 12 points with colour index 0, neither bold nor italic, starts
  // \f0\fs24\cf1\b0\i0. A second run with the same attributes repeats only \b0\i0 before its
  // character scale words.
  std::string body;
  if (all || run.fontNumber != m_record.fontNumber) body += "\\f" + Num(run.fontNumber);
  if (all || !(run.fontSize == m_record.fontSize)) body += "\\fs" + Num(TruncateToInt(2.0f * run.fontSize));
  // Colour number 0 is the empty first entry of the colour table, hence the index plus 1. Index -1
  // writes no colour word.
  if (run.colorIndex != -1 && (all || run.colorIndex != m_record.colorIndex)) body += "\\cf" + Num(run.colorIndex + 1LL);
  if (!run.bold) body += "\\b0";
  else if (all || !m_record.bold) body += "\\b1";
  if (!run.italic) body += "\\i0";
  else if (all || !m_record.italic) body += "\\i1";

  // Opening, in nesting order, of the groups not open yet.
  for (const RTFOpenGroup& g : groups) {
    // Comparing the kind is enough here, because a group still open at this point has already been
    // found to continue in this run.
    const bool open = std::any_of(m_openGroups.begin(), m_openGroups.end(),
                                  [&](const RTFOpenGroup& o) { return o.kind == g.kind; });
    if (open) continue;
    body += OpenGroup(g);
    m_openGroups.push_back(g);
  }

  body += CreateCharScale(run.charScale, run.charSpacing);
  if (run.rightToLeft) {
    // Right-to-left text in a group of its own, so that no later run inherits its direction.
    // Readers set it in the associated (complex-script) font, size, bold and italic.
    body += "{\\rtlch\\af" + Num(run.fontNumber) + "\\afs" + Num(TruncateToInt(2.0f * run.fontSize));
    if (run.bold) body += "\\ab";
    if (run.italic) body += "\\ai";
    body += " " + run.text + "}";
  } else {
    body += run.text;
  }
  body += CreateTab(run.tabPosition);
  body += CreateSpaces(run.spaceCount, run.spaceScale, run.spaceSpacing);

  std::string ending;
  // The counter still holds this run's number and is raised only below, so the last of three runs
  // matches at 3. A wrong lineWordCount leaves the closing to ResetRunState.
  if (run.lineWordCount == 1 || run.lineWordCount == m_iRunCounter) {
    for (size_t i = m_openGroups.size(); i > 0; --i) ending += CloseBraces(m_openGroups[i - 1].kind);
    m_openGroups.clear();
  }

  m_bHasRecord = true;
  m_record = RTFRunRecord{run.fontNumber, run.fontSize, run.colorIndex, run.bold, run.italic};
  ++m_iRunCounter;
  return closing + body + ending;
}

std::string RTFCreate::ResetRunState() {
  // Braces are collected from the innermost group outwards. The caller must write the returned
  // text, since the groups are forgotten here.
  std::string closing;
  for (size_t i = m_openGroups.size(); i > 0; --i) closing += CloseBraces(m_openGroups[i - 1].kind);
  m_openGroups.clear();
  m_bHasRecord = false;
  m_record = RTFRunRecord();
  m_iRunCounter = 1;
  return closing;
}
