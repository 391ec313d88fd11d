// The control-word and run builder of the RTF writer: font-table and colour-table entries, paper
// and section words, column words, paragraph formats, and the runs of a line.
//
// Fragments are narrow ASCII strings. Numbers are plain decimal integers; lengths arrive in points
// and are written in twips (PointToTwips). The page walk owns one RTFCreate per page. All
// operations but WriteRun and ResetRunState are pure functions of their arguments; those two keep
// the run state of the line being written, so that font, size and colour words are written only
// where they change and decoration groups are opened and closed only where the decoration changes.
#pragma once

#include <string>
#include <vector>

// The attributes of one run as the word writer gathers them from a word.
struct RTFRunAttributes {
  std::string text;            // already escaped (RTFTextHelper::EscapeText)
  int fontNumber = 0;          // index in the font table
  int colorIndex = -1;         // text colour's index in the colour list; -1 no colour
  bool bold = false;
  bool italic = false;
  float fontSize = 0;          // points
  bool underline = false;
  int underlineKind = 0;       // 1 single, 2 double, 3 dashed
  int underlineColor = 0;      // colour number (index + 1)
  bool strike = false;
  int strikeKind = 0;          // 1 single, 2 double
  bool link = false;
  int linkKind = 0;            // 1 web, 2 mail (address without "mailto:")
  std::wstring linkAddress;
  bool highlight = false;
  int highlightColor = 0;      // colour number (index + 1)
  int charScale = 100;         // percent
  float charSpacing = 0;       // points
  int spaceCount = 0;          // blanks after the text
  int spaceScale = 100;        // percent
  float spaceSpacing = 0;      // points
  float tabPosition = 0;       // points; above 0 a tab to that position follows the text
  int lineWordCount = 1;       // words in the run's line
  bool rightToLeft = false;    // a right-to-left run (odd bidirectional level)
};

// Kinds of the groups a run can open, in nesting order (outermost first).
enum class ERtfGroup { Link, Underline, Strike, Highlight };

// One open group with the parameters it was opened with.
struct RTFOpenGroup {
  ERtfGroup kind = ERtfGroup::Link;
  int param = 0;               // underline or strike kind; highlight colour number
  int color = 0;               // underline colour number
  std::wstring address;        // link address
};

// The attributes of the previous run of the line.
struct RTFRunRecord {
  int fontNumber = 0;
  float fontSize = 0;
  int colorIndex = -1;
  bool bold = false;
  bool italic = false;
};

class RTFCreate {
 public:
  // ---- table entries and document words ---------------------------------------------------------
  // "{\f" + number + "\fnil\fcharset0 " + the escaped name (RTFConvert::EscapeFontName) + ";}".
  std::string CreateFontEntry(int fontNumber, const std::wstring& name) const;
  // "\red" + r + "\green" + g + "\blue" + b + ";", each component multiplied by 255 first when
  // `scale` is set, then truncated and kept within 0..255.
  std::string CreateColorEntry(bool scale, double red, double green, double blue) const;
  // "\margl0\margr0\margt0\margb0\paperw" + twips(width) + "\paperh" + twips(height).
  std::string CreatePaperSize(float width, float height) const;
  // Page 1 (or below): "\sectd\sbknone"; later pages the thin section paragraph, then
  // "\sect\sectd\sbkpage\paperw..\paperh..".
  std::string CreateSectionStart(int pageNumber, float width, float height) const;
  // The format of the paragraph that a section break ends, or that follows a table at the end of
  // the document: one twip high, so that it takes no room the page did not plan for (a table that
  // reaches down to the page's foot would otherwise carry it onto a page of its own).
  static constexpr const char* kThinParagraph = "\\pard\\sl-1\\slmult0";
  // Optional "\colsr" + twips(space) (not for column 1, only with `withSpace`), then "\colno" +
  // number + "\colw" + twips(width).
  std::string CreateColumn(int columnNumber, bool withSpace, float width, float space) const;

  // ---- paragraphs -------------------------------------------------------------------------------
  // "\pard" ["\intbl"], then "\li" "\ri" "\sa" "\sb" "\fi" for the values that are not 0 (a value
  // that is not a finite number counts as 0), then the line spacing: nothing for rule 1;
  // "\sl-" + twips + "\slmult0" for rule 2 (exact); "\sl" + twips + "\slmult1" for rule 3
  // (multiple, 12 points = single); "\sl-" + twips + "\slmult1" for any other rule.
  // A right-to-left paragraph is "\pard" ["\intbl"] "\rtlpar\qr": its lines start on the right
  // and keep their right edge where the page has it. Readers disagree on whether "\li" and "\ri"
  // are physical (the format's own reading) or counted from the paragraph's start (LibreOffice),
  // so both are followed by "\lin" and "\rin" (start and end side, always written), which every
  // reader takes over them; the first line starts with the others (no "\fi").
  std::string CreateParagraphFormat(int lineSpacingRule, bool inTable, float spaceBefore, float spaceAfter,
                                    float leftIndent, float rightIndent, float firstLineIndent,
                                    float lineSpacing, bool rightToLeft = false) const;
  // Rule 1: empty; rule 2: "\slmult0"; any other rule: "\slmult1".
  std::string GetLineSpacingRuleWord(int lineSpacingRule) const;
  std::string AppendParagraphEnd(const std::string& text) const { return text + "\\par"; }
  // The paragraph format followed by "\par".
  std::string CreateEmptyParagraph(int lineSpacingRule, bool inTable, float spaceBefore, float spaceAfter,
                                   float leftIndent, float rightIndent, float firstLineIndent,
                                   float lineSpacing) const;

  // ---- runs ---------------------------------------------------------------------------------------
  // The run's fragment: braces closing the previous run's groups that do not continue, the
  // formatting words that changed (all of them on the line's first run and after any group was
  // closed, since closing a group restores the formatting from before it), the groups this run
  // opens, the character scale words, the text, the tab, the blanks, and on the line's last run
  // the braces that close its groups.
  std::string WriteRun(const RTFRunAttributes& run);
  // Ends the line: returns the braces of any group still open (none after the line's last run)
  // and forgets the previous run.
  std::string ResetRunState();

  std::string CreateHyperlinkField(const std::wstring& address, int linkKind) const;
  std::string CreateUnderline(int kind, int colorNumber) const;
  std::string CreateStrike(int kind) const;
  std::string CreateHighlight(int colorNumber) const;
  std::string CreateCharScale(int scale, float spacing) const;
  std::string CreateTab(float position) const;
  std::string CreateSpaces(int count, int scale, float spacing) const;
  bool IsLinkChanged(int runCounter, const std::wstring& address) const;

  // The address as it stands quoted in a HYPERLINK field instruction: blanks, quotes, backslashes
  // and control characters percent-encoded (so the address cannot end the quotes or add switches).
  static std::wstring QuoteLinkAddress(const std::wstring& address);

  // ---- run state ----------------------------------------------------------------------------------
  bool m_bHasRecord = false;      // a previous run of this line exists
  RTFRunRecord m_record;
  std::vector<RTFOpenGroup> m_openGroups;  // the groups open now, outermost first
  int m_iRunCounter = 1;          // number of the run being written within its line
  bool m_bFirstRun = false;       // the run being written is its line's first

 private:
  std::vector<RTFOpenGroup> GroupsOf(const RTFRunAttributes& run) const;
  std::string OpenGroup(const RTFOpenGroup& group) const;
};
