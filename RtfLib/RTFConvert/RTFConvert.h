// One RTF document while it is being written: the font table with its registry of font names, the
// colour table with its registry of colours, the registry of page sizes, the document settings and
// the body, assembled and written to the destination by RTFConvert::Save.
//
// The document is ASCII text held in narrow strings. A long body (pictures are embedded as
// hexadecimal text) is moved in pieces to a work file in the process's private work folder, so
// only the last piece is held in memory; Save writes the document under a temporary name beside
// the destination and renames it into place only when every byte was written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RTFColorInfo {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct RTFPaperInfo {
  float width = 0;
  float height = 0;
};

class RTFConvert {
 public:
  RTFConvert();
  // Removes the body's work file, if any.
  ~RTFConvert();
  RTFConvert(const RTFConvert&) = delete;
  RTFConvert& operator=(const RTFConvert&) = delete;

  void SetFilePath(const std::wstring& path) { m_strFilePath = path; }
  const std::wstring& FilePath() const { return m_strFilePath; }

  // The name's index in the font table (its font number); a new name is appended and `found` is
  // false, so the caller adds its entry.
  int GetFontNamesIndex(const std::wstring& name, bool& found);
  // The colour's index in the colour list (its colour number less 1). With `scale` the components
  // are fractions 0..1 and are multiplied by 255 first; the stored colour is compared exactly, so
  // entries registered with and without scaling share the list. A component that is not a finite
  // number counts as 0.
  int GetColorInfoInTblIndex(bool& found, bool scale, double red, double green, double blue);
  // The page size's index in the list of distinct page sizes (points, compared exactly).
  int GetPaperInfoInTblIndex(bool& found, float width, float height);

  // Inserts a font-table entry (already escaped) before the table's closing brace.
  void AddFontEntry(const std::string& entry);
  // Inserts a colour-table entry before the table's closing brace; the table is written from then on.
  void AddColorEntry(const std::string& entry);
  void AppendSettings(const std::string& text) { m_strSettings += text; }
  // Appends page text to the body. Returns false when the body's work file cannot be written; the
  // document then fails as a whole.
  bool AppendBody(const std::string& text);

  // Everything before the body: "{\rtf1\ansi\ansicpg936 ", the font table, the style sheet, the
  // colour table (only once a colour was added) and the settings.
  std::string BuildDocumentHead() const;
  // Writes head, body and the closing brace to the destination. False, leaving nothing under the
  // destination name, when the body could not be kept or the file cannot be written.
  bool Save();

  // A font name as font-table text: ends at its first U+0000; backslash and braces are escaped,
  // ";" (the entry terminator) and control characters are dropped, and every character beyond
  // ASCII becomes "\u" + its code point + "\?" (surrogate pairs beyond U+FFFF).
  static std::string EscapeFontName(const std::wstring& name);

  // ---- state ----------------------------------------------------------------------------------
  std::vector<RTFPaperInfo> m_vecPagerInfos;
  std::vector<RTFColorInfo> m_vecColorInfos;
  std::vector<std::wstring> m_vecFontNames;
  std::wstring m_strFilePath;
  std::string m_strFontTable = "{\\fonttbl }";
  std::string m_strColorTable = "{\\colortbl ;}";
  std::string m_strBody = " ";
  std::string m_strSettings = "\\jexpand\\dntblnsbdb\\viewkind1";
  bool m_bColorTableUsed = false;

  size_t m_nSpillBytes = 8u << 20;  // body bytes held in memory before they go to the work file
  std::string m_strBodyFile;       // the work file holding the body's earlier pieces
  bool m_bFailed = false;          // a piece of the body could not be written

 private:
  bool SpillBody();
};

// The style sheet every document carries; the page text never refers to its styles.
inline constexpr const char kRtfStyleSheet[] =
    "{\\stylesheet{\\sqformat\\spriority1 Normal}{\\s1\\sbasedon0\\sqformat\\spriority1 Body Text}"
    "{\\s2\\sbasedon0\\sqformat\\spriority1 List Paragraph}{\\s3\\sbasedon0\\sqformat\\spriority1 Table Paragraph}}";
