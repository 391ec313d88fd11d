// The font substitution table: complete rows, the faces each row offers, distinct keys. Searching
// it is tested with the font matcher.
#include <gtest/gtest.h>

#include <string>

#include "fonts/FontTable.h"

namespace {

// Faces present per row in table order: B bold, I italic, X bold italic, - none.
const char* const kFaces[kFontSubstitutionRows] = {
    "-",   "B",   "B",   "-",   "-",   "BIX", "-",   "BIX", "BIX", "BIX",  // 1-10
    "I",   "I",   "I",   "-",   "I",   "I",   "-",   "-",   "I",   "-",    // 11-20
    "-",   "BIX", "B",   "BX",  "I",   "BIX", "-",   "-",   "-",   "-",    // 21-30
    "-",   "-",   "-",   "-",   "-",   "-",   "I",   "BIX", "B",   "-",    // 31-40
    "-",   "BIX", "BI",  "-",   "-",   "-",   "-",   "BIX", "I",   "I",    // 41-50
    "-",   "BIX", "I",   "I",   "I",   "I",   "I",   "BIX", "-",   "I",    // 51-60
    "-",   "-",   "I",   "B",   "-",   "-",   "-",   "I",   "-",   "-",    // 61-70
    "-",   "-",   "BIX", "BIX", "-",   "-",   "-",   "-",   "B",   "I",    // 71-80
    "BIX", "-",   "I",   "I",   "I",   "BIX", "BIX", "-",   "-",   "-",    // 81-90
    "-",   "BIX", "-",   "-",   "BIX", "B",   "BIX", "-",   "BIX", "BIX",  // 91-100
    "-",   "-",   "-",   "-",                                              // 101-104
};

// Row i is checked against kFaces[i] by position alone, so a row added to or moved within the
// table needs the same change in kFaces. Row 24, for instance, is "BX": its bold and bold italic
// names must be filled and its italic name empty.
TEST(FontTable, EveryRowIsCompleteAndOffersExactlyItsFaces) {
  for (size_t i = 0; i < kFontSubstitutionRows; ++i) {
    const CFontNameEntry& row = FontSubstitutionTable[i];
    // Counts from 1 to agree with the row ranges noted beside kFaces.
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_FALSE(row.m_strKey.empty());
    EXPECT_FALSE(row.m_strAltKey.empty());
    EXPECT_FALSE(row.m_strPostScriptName.empty());
    EXPECT_FALSE(row.m_strFamilyName.empty());
    EXPECT_FALSE(row.m_strFullName.empty());
    EXPECT_EQ(row.m_strPostScriptName.find(L' '), std::wstring_view::npos) << "PostScript names have no blanks";
    std::string faces = kFaces[i];
    // Comparing two booleans checks both directions: a face name missing where its letter stands
    // fails, and so does a name present without its letter.
    EXPECT_EQ(!row.m_strBoldName.empty(), faces.find('B') != std::string::npos);
    EXPECT_EQ(!row.m_strItalicName.empty(), faces.find('I') != std::string::npos);
    EXPECT_EQ(!row.m_strBoldItalicName.empty(), faces.find('X') != std::string::npos);
  }
}

// Starting j at i + 1 visits each pair of rows once and never compares a row with itself, so a row
// may use one string for both of its own keys.
TEST(FontTable, NoKeyIsSharedBetweenRows) {
  for (size_t i = 0; i < kFontSubstitutionRows; ++i) {
    const CFontNameEntry& row = FontSubstitutionTable[i];
    for (size_t j = i + 1; j < kFontSubstitutionRows; ++j) {
      const CFontNameEntry& other = FontSubstitutionTable[j];
      // Both keys are held against both keys of the other row, which also catches a main key that
      // reappears as an alternative key.
      for (std::wstring_view key : {row.m_strKey, row.m_strAltKey})
        EXPECT_TRUE(key != other.m_strKey && key != other.m_strAltKey) << "rows " << i + 1 << " and " << j + 1;
    }
  }
}

}  // namespace
