// The style sheet of a Pages document.
//
// Every run of text gets an anonymous character style of its own and every paragraph piece an
// anonymous paragraph style; spacer paragraphs share one style per line spacing; text boxes,
// pictures and vector shapes get graphic styles, multi-column text boxes column layouts, and table
// cells and borders cell and vector styles. All of them stand in the sf:anon-styles section of the
// document's style sheet and inherit from named styles of the constant style block (DefaultStyles),
// which every package carries together with the section prototypes (SectionPrototypes).
//
// Idents of the generated styles: "character-new-style-" n (n from 33), "paragraph-new-style-" n
// (from 33), "paragraph-empty-new-style-" n (from 1, one per distinct spacing),
// "paragraph-style-emptyspace", "textbox-style-1", "image-style-1", "shape-style-" n, column
// layouts "SFWPLayoutStyle-" n (from 24), and the table styles "table-border-..." and
// "table-cell-style-...". No constant block uses these prefixes or numbers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "iwork/IWorkStyleProperties.h"

// A paragraph style waiting for the end of the document, when its XML is written.
struct CParagraphStyleRecord {
  float m_fPageWidth = 0;  // width of the paragraph's page, or -1: right indent kept as it is
  std::wstring m_strIdent;
  float m_fSpaceBefore = 0;
  float m_fSpaceAfter = 0;
  float m_fLeftIndent = 0;
  float m_fRightIndent = 0;
  float m_fFirstLineIndent = 0;
  float m_fLineSpacing = 0;
  int m_nLineSpacingRule = 0;  // 2: exact
  std::vector<float> m_vecTabStops;
  bool m_bRightAligned = false;  // a right-to-left paragraph: its lines keep their right edge
};

class CPageStyleSheetHelepr : public CIWorkStyleProperties {
 public:
  CPageStyleSheetHelepr() = default;
  ~CPageStyleSheetHelepr() = default;
  CPageStyleSheetHelepr(const CPageStyleSheetHelepr&) = delete;
  CPageStyleSheetHelepr& operator=(const CPageStyleSheetHelepr&) = delete;

  // ---- character and paragraph styles ----
  // A new style "character-new-style-" (index + 33) for the run; `xml` receives its XML.
  std::wstring AddCharacterStyle(const nsPDFData::CTextWord& word, std::wstring& xml);
  // The sf:characterstyle of a run. With `plain`, strikethrough and underline are left out; the
  // "no ..." flags turn off background, underline and strikethrough. The tracking is the run's
  // character spacing (source 1) or the spacing of its blanks (source 2) over its font size.
  std::wstring WriteCharacterStyle(const nsPDFData::CTextWord& word, const std::wstring& ident, bool plain,
                                   bool noBackground, bool noUnderline, bool noStrikethrough, int trackingSource);
  // Records a paragraph style "paragraph-new-style-" (count + 33); its XML comes at the end.
  std::wstring AddParagraphStyle(const std::vector<float>& tabStops, int lineSpacingRule, float lineSpacing,
                                 float spaceBefore, float spaceAfter, float leftIndent, float rightIndent,
                                 float firstLineIndent, float pageWidth, bool rightAligned = false);
  // The XML of the paragraph styles recorded since the last save, in creation order.
  std::wstring WriteParagraphStyles(bool flowMode, float documentPageWidth);
  // Appends the paragraph styles recorded since the last save to the work file at `path` (made by
  // the first save) and forgets them; they keep their numbers. False when the file cannot be
  // written.
  bool SaveParagraphStyles(const std::string& path);
  // Hands the XML of every paragraph style to `put` one at a time, in creation order: the saved ones
  // read back from the file at `path`, then those recorded since. False when the file cannot be read
  // whole or `put` fails.
  bool WriteAllParagraphStyles(const std::string& path, bool flowMode, float documentPageWidth,
                               const std::function<bool(const std::wstring&)>& put);
  // In flow mode a paragraph from a narrower page gets its right indent widened by the difference
  // to the document's page width, so its line length stays.
  std::wstring WriteParagraphStyleRecord(const CParagraphStyleRecord& record, bool flowMode, float documentPageWidth);
  std::wstring WriteParagraphStyle(const std::wstring& ident, const std::vector<float>& tabStops, int rule,
                                   float lineSpacing, float spaceBefore, float spaceAfter, float leftIndent,
                                   float rightIndent, float firstLineIndent, bool rightAligned = false);
  // A spacer paragraph style: parent "paragraph-style-default", absolute line spacing only.
  std::wstring WriteEmptySpaceParagraphStyle(const std::wstring& ident, float lineSpacing);
  // The spacer style of that exact spacing: `xml` receives the new style's XML, or stays empty
  // when the spacing was used before.
  std::wstring AddEmptyParagraphStyle(float lineSpacing, std::wstring& xml);

  // ---- graphic styles and column layouts ----
  std::wstring WriteTextboxGraphicStyle();
  std::wstring WriteImageGraphicStyle();
  std::wstring WriteColumnsLayoutStyle(const std::wstring& ident, const std::wstring& columns) const;
  std::wstring ColumnElement(int index, bool hasSpacing, float spacing, float width) const;

  // ---- table styles ----
  std::wstring WriteCellStyle(const std::wstring& ident, bool hasFill, float red, float green, float blue,
                              float alpha) const;
  // The tabular style "SFTTableStyle-1", written once per document.
  std::wstring TableStyle() const;

  // ---- constant blocks ----
  static std::wstring DefaultStyles();
  static std::wstring SectionPrototypes();

  // Character styles made so far: each run has one of its own, numbered by this count.
  long long m_nCharaStyleCount = 0;
  std::vector<float> m_vecEmptyParaSpacings;
  // Paragraph styles recorded since the last save; m_nSavedParaStyles went to the work file before.
  std::vector<CParagraphStyleRecord> m_vecParaStyles;
  long long m_nSavedParaStyles = 0;
};
