// The style sheet of a Numbers document: the generated styles of text boxes, pictures, spacer
// paragraphs and the other drawables, all written among the document's anonymous styles and
// inheriting from the named styles of the built-in style sheet.
//
// Strokes, stroke patterns and line spacings carry numbered ids ("sf:strok-" and "sf:pattern-" from
// 225, "sf:linespacing-" from 0), counted across the whole document; the text wraps end with
// sf:inline-wrap-enabled="false".
//
// Generated ids: character styles "character-new-style-" n and paragraph styles
// "paragraph-new-style-" n from 33, spacer styles "paragraph-empty-new-style-" n from 1; they
// inherit from "graphic-textbox-paragraph-style-default" (paragraphs) or nothing (characters).
#pragma once

#include <string>
#include <vector>

#include "iwork/IWorkStyleProperties.h"
#include "Common/BaseData/BaseData.h"
#include "iwork/IWorkStyleRecords.h"

class CNumbersStyleSheetHelepr : public CIWorkStyleProperties {
 public:
  CNumbersStyleSheetHelepr() {
    m_bNumberedIds = true;
    m_bInlineWrapAttribute = true;
  }
  CNumbersStyleSheetHelepr(const CNumbersStyleSheetHelepr&) = delete;
  CNumbersStyleSheetHelepr& operator=(const CNumbersStyleSheetHelepr&) = delete;

  // ---- character styles ----
  // The style of a run's format: "character-new-style-" (record index + 33). A run formatted like
  // an earlier one gets that style's id and an empty `xml`; otherwise `xml` receives the new style.
  // Runs compare by font name, size, bold, italic, underline, strikethrough, their kinds, the text,
  // underline and highlight colours, and whether they are highlighted.
  std::wstring AddCharacterStyle(const nsPDFData::CTextWord& run, std::wstring& xml);
  int AppendCharacterStyleRecord(const nsPDFData::CTextWord& run);
  // The sf:characterstyle of a run (no parent). `omitDecorations` leaves out strikethrough,
  // underline and background; `omitBackground` the background; the "no" switches write
  // strikethrough or underline as off.
  std::wstring WriteCharacterStyle(const nsPDFData::CTextWord& run, const std::wstring& id, bool omitDecorations,
                                   bool omitBackground, bool noUnderline, bool noStrikethru);
  // The paragraph style of a table cell holding a number. Without `keepAttributes` the run is first
  // made plain: 10 points, black, no decorations, no link (it stays so).
  std::wstring WriteTableCellParagraphStyle(nsPDFData::CTextWord& run, const std::wstring& id, bool keepAttributes);

  // ---- paragraph styles ----
  // A paragraph style with an absolute line spacing and, when there are tab positions, a tab-stop
  // list "sf:tabs-" `tabsId` (which then advances) and the default tab stops of 36 points.
  // A right-to-left paragraph's style is right-aligned (alignment 1).
  std::wstring WriteParagraphStyle(const std::wstring& id, const std::vector<float>& tabs, int& tabsId,
                                   float lineHeight, bool rightAligned = false);
  // "paragraph-new-style-" (index + 33). Without tab positions a line height met before (with the
  // same alignment) reuses that style (and `xml` is emptied); with tab positions every call makes a
  // new style.
  std::wstring AddParagraphStyle(std::wstring& xml, const std::vector<float>& tabs, int& tabsId, float lineHeight,
                                 bool rightAligned = false);
  // "paragraph-empty-new-style-" (index + 1), one per distinct spacer height.
  std::wstring AddEmptyParagraphStyle(std::wstring& xml, float lineHeight);

  // A spacer paragraph style: parent "graphic-textbox-paragraph-style-default", one absolute line
  // spacing of the height.
  std::wstring WriteEmptySpaceParagraphStyle(const std::wstring& ident, float lineHeight);
  // "textbox-style-1", the graphic style of every text box.
  std::wstring WriteTextboxGraphicStyle();
  // "image-style-1", the graphic style of every picture.
  std::wstring WriteImageGraphicStyle();

  // ---- table styles ----
  // "table-cell-style-" T "-" i (the ident given), parent "tabular-default-body-cell-style-id": the
  // number format of a number cell follows `pageText`, the number as the page wrote it ("1,000.50":
  // grouped, two decimals; "42": plain). Otherwise: the
  // fill (none when the cell has none or all three components are above 250), the number format
  // "sf:number-format-" T "-" i and the number's paragraph style for a number cell, and the
  // text-box layout style for every cell. Colours on the 0..255 scale.
  std::wstring WriteCellStyle(const std::wstring& ident, bool hasFill, bool isNumber, int tableNumber, float red,
                              float green, float blue, float alpha, int cellNumber,
                              const std::wstring& numberParagraphStyle,
                              const std::wstring& pageText = std::wstring()) const;
  // The layout style of the table name and the one tabular style "sf:tabular-style-new-1" that every
  // table names; written once per document, with its first table.
  std::wstring TableStyles() const;

  // ---- built-in texts ----
  // Reads the built-in style sheet and the table prototypes from `resourcesFolder` +
  // "/Resource/NumbersRes" ("DefaultStyles.xml", "TablePrototypes.xml", one tag per line; the line
  // breaks are dropped). False when either is missing or empty.
  bool LoadTemplates(const std::wstring& resourcesFolder);
  // The "sf:styles" element of the named styles every generated style inherits from (UTF-8).
  const std::string& DefaultStyles() const { return m_strDefaultStyles; }
  // The table-prototype library, the document information and the custom cell formats (UTF-8).
  const std::string& TablePrototypes() const { return m_strTablePrototypes; }

  std::vector<CCharacterStyleRecord> m_vecCharaStyleRecords;
  std::vector<float> m_vecParaLineSpacings;
  std::vector<bool> m_vecParaRightAligned;  // beside m_vecParaLineSpacings
  std::vector<float> m_vecEmptyParaLineSpacings;

 private:
  std::string m_strDefaultStyles;
  std::string m_strTablePrototypes;
};
