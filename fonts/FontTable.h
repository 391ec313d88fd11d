// The constant table that turns font names found in PDF documents into the names of installed
// fonts: two search keys per row, then the PostScript, family and full names handed to the words,
// and the full names of the bold, italic and bold-italic faces (empty when the family has none).
#pragma once

#include <cstddef>
#include <string_view>

struct CFontNameEntry {
  std::wstring_view m_strKey;             // first search key: matches a name that contains it
  std::wstring_view m_strAltKey;          // second search key, tried after the first
  std::wstring_view m_strPostScriptName;  // PostScript name handed to the word
  std::wstring_view m_strFamilyName;      // family name handed to the word
  std::wstring_view m_strFullName;        // full name handed to the word (measuring and output)
  std::wstring_view m_strBoldName;        // bold face; empty when none
  std::wstring_view m_strItalicName;      // italic or oblique face; empty when none
  std::wstring_view m_strBoldItalicName;  // bold-italic face; empty when none
};

inline constexpr std::size_t kFontSubstitutionRows = 104;

// Rows in search order: the first row one of whose keys occurs in a name wins, so a row whose key
// contains another row's key stands before that row. Constant-initialised: safe to read from any
// static initialiser and from any thread.
extern const CFontNameEntry FontSubstitutionTable[kFontSubstitutionRows];
