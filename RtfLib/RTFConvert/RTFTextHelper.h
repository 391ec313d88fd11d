// Text escaping and section column words of the RTF writer.
//
// Every fragment the RTF writer produces is narrow ASCII text: page text reaches the document only
// through RTFTextHelper::EscapeText, which writes RTF's special characters as control symbols and
// every character beyond ASCII as a "\u" escape with a one-character fallback.
#pragma once

#include <string>

class RTFTextHelper {
 public:
  // Replaces `result` by the text as RTF body text, ASCII only. The text ends at its first U+0000.
  // Backslash and braces become "\\", "\{" and "\}"; a no-break space becomes a blank; the fullwidth parentheses U+FF08 and U+FF09 become "\uc1\u65288?"
  // and "\uc1\u65289?"; every other character from U+0080 (C1 controls excepted) is written as
  // "\u" + its code point in decimal + "?", characters beyond U+FFFF as their UTF-16 surrogate
  // pair. Control characters (U+0001..U+001F, U+007F..U+009F) are dropped, and a value that is no
  // character (a surrogate, a value above U+10FFFF) is written as U+FFFD.
  static void EscapeText(const std::wstring& text, std::string& result);

  // Appends "\u" + the UTF-16 code unit(s) of `codePoint` in decimal, each followed by `fallback`
  // (the character that readers without Unicode show and that Unicode readers skip). A value that
  // is no character is written as U+FFFD.
  static void AppendUnicodeEscape(std::string& out, long codePoint, const char* fallback);

  // For a count of 2 or more sets `result` to "\cols" + count and returns true; otherwise leaves
  // `result` untouched and returns false.
  static bool CreateColumnCount(int blockCount, std::string& result);

  // The words that return a section to one column of the page's width: "\cols1\colno1\colw" +
  // twips(page width) when the page number is above 1, the flow has at most one block and
  // `pending` (the previous flow was written with columns) is set; `pending` is then cleared.
  // Otherwise empty.
  static std::string CreateSingleColumn(int pageNumber, int blockCount, bool& pending, float pageWidth);
};
