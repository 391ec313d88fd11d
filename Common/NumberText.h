// Whether a cell's text is a number written in the page's own notation, so that a spreadsheet
// writer can store it as a number without changing what the page shows.
#pragma once

#include <string>

// True when the whole text is one number: an optional "-", digits with optional thousands groups
// ("1,234,567": one to three digits, then groups of exactly three after each ","), and an optional
// fraction after "." (".5" reads as 0.5). Codes and identifiers stay text: a leading zero in front
// of further digits ("0012"), more than 15 significant digits (beyond what a double keeps), blanks,
// signs other than a leading "-", exponents and any other character. On true, `value` receives the
// number without its group separators ("-1234.50", "0.5"); otherwise it is left unchanged.
bool IsCellNumberText(const std::wstring& text, std::wstring& value);
