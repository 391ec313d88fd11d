// The number rule of the spreadsheet writers: when a cell's text is written as a number, and how
// the number keeps the look it had on the page.
//
// A cell becomes a number only when its whole text is a number in the page's own notation (its
// decimal mark and its thousands separator). Codes with leading zeros ("0094", "007"), numbers of
// more than 15 significant digits (account or card numbers, which a spreadsheet number would round),
// and texts mixing digits with anything else stay text. The digits shown after the decimal mark are
// kept through a number format, so "13.50" shows as 13.50 and its value stays numeric.
#pragma once

#include <string>
#include <vector>

// How a page writes its numbers.
struct CNumberNotation {
  wchar_t m_decimalMark = L'.';
  wchar_t m_groupMark = L',';
};

// A cell text read as a number.
struct CCellNumber {
  std::wstring m_strValue;  // the value for the file: optional "-", digits, optional "." and digits
  int m_nDecimals = 0;      // digits shown after the decimal mark
  bool m_bGrouped = false;  // shown with thousands separators
};

// The notation of a page, guessed from its texts: a comma is the decimal mark only when the texts
// that can be read one way only ("13,50", "1.234,5") show it more often than the other way
// ("13.50", "1,234.5"). Without such texts the point is the decimal mark.
CNumberNotation GuessNumberNotation(const std::vector<std::wstring>& texts);

// True when the whole text (blanks around it aside) is a number in the notation: an optional "-" or
// "+", a whole part of plain digits or of digit groups of three behind a first group of one to three,
// and optionally the decimal mark and digits (a leading mark stands for "0"). Blanks may set the
// groups of three apart in place of the group mark ("4 686"); other groups set apart by blanks
// ("150 11 10") are several figures, and so text. A whole part of more
// than one digit that starts with "0", more than 15 significant digits, a mark without digits after
// it, or any other character makes it text. On success `number` holds the value and the look.
bool ParseCellNumber(const std::wstring& text, const CNumberNotation& notation, CCellNumber& number);

// The spreadsheet number format that shows the number as the page did: "0.00" for two shown
// decimals, "#,##0" for grouped digits, "0" for a long whole number that the general format would
// show in exponent form; empty when the general format shows it as it stands.
std::wstring CellNumberFormatCode(const CCellNumber& number);
