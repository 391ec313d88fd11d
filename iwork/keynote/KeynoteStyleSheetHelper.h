// The style sheet of one Keynote slide and the styles generated while the slide is written.
//
// Every slide has its own key:stylesheet that inherits from the style sheet of the theme's master
// slide ("SFSStylesheet-4"). It holds a fixed set of slide, placeholder, list and default styles,
// seven styles derived from the theme for the placeholders and text boxes, and every style the
// writer generated for the slide. The writer makes one object per slide, so the numbered ids it
// hands out (line spacings "sf:linespacing-" n "-page-" p, strokes and patterns from 225) start
// again on every slide; the line-spacing ids carry the slide index and stay unique.
#pragma once

#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "iwork/IWorkStyleProperties.h"
#include "iwork/IWorkStyleRecords.h"

class CKeynoteStyleSheetHelepr {
 public:
  CKeynoteStyleSheetHelepr();

  // The slide's key:stylesheet number `styleSheetNumber` holding the fixed styles and `anonStyles`
  // (the slide's generated styles), then the slide's key:style-ref.
  std::wstring WriteSlideStylesheet(const std::wstring& anonStyles, int styleSheetNumber, int p) const;
  // The same style sheet around a place for the generated styles: `head` + generated + `tail`.
  void SlideStylesheetParts(int styleSheetNumber, int p, std::wstring& head, std::wstring& tail) const;
  // The fixed sf:styles element of slide p.
  std::wstring SlideStyles(int p) const;
  // The seven placeholder and text-box styles derived from the theme.
  std::wstring ThemeParagraphStyles(int p) const;
  std::wstring AnonStyles(const std::wstring& content) const;

  // sf:lineSpacing with the next numbered linespacing of slide p.
  std::wstring LineSpacing(const std::wstring& amount, const std::wstring& mode, int p);
  // A spacer paragraph style: parent "textboxParagraphStyleID", the given absolute line spacing.
  std::wstring WriteEmptySpaceParagraphStyle(const std::wstring& ident, int p, float lineSpacing);
  // The graphic style "SFDGraphicStyle-" p "-image" that every picture of slide p names.
  std::wstring WriteImageGraphicStyle(int p) const;

  // ---- text styles of slide p ----
  // "character-new-style-" (record index + 33) "-page-" p. A run formatted like an earlier run of
  // the slide gets that style and an empty `xml`; otherwise `xml` receives the new style.
  std::wstring AddCharacterStyle(const nsPDFData::CTextWord& run, std::wstring& xml, int p);
  // A character style (parent "character-style-null") from the run's format. `spaceMode` leaves
  // out strikethrough, underline and background (the style of the blanks before a line's first
  // run); the "no" switches turn the background, underline or strikethrough off.
  std::wstring WriteCharacterStyle(const nsPDFData::CTextWord& run, const std::wstring& ident, bool spaceMode,
                                   bool noBackground, bool noUnderline, bool noStrike);
  // "paragraph-new-style-" (index + 33) "-page-" p. Without tab positions a line height met before
  // on the slide reuses that style (and `xml` is emptied); with tab positions every call makes one.
  // A right-aligned style (a right-to-left paragraph's) is told apart from a plain one.
  std::wstring AddParagraphStyle(std::wstring& xml, const std::vector<float>& tabs, int& tabsId, bool textbox,
                                 float lineSpacing, int p, bool rightAligned = false);
  // Parent "textboxParagraphStyleID" for text boxes, "tabular-default-body-cell-paragraph-style-id"
  // for table cells; the line spacing, the tab stops and an empty alignment (alignment 1, right,
  // when rightAligned).
  std::wstring WriteParagraphStyle(const std::wstring& ident, const std::vector<float>& tabs, int& tabsId,
                                   bool textbox, float lineSpacing, int p, bool rightAligned = false);
  // "paragraph-empty-new-style-" (index + 1) "-page-" p, one per distinct spacer height.
  std::wstring AddEmptyParagraphStyle(std::wstring& xml, int p, float lineSpacing);

  // ---- drawable styles ----
  // The graphic style "shape-style-" shapeIndex of a vector shape (see CIWorkStyleProperties).
  std::wstring WriteShapeGraphicStyle(int lineKind, std::wstring& ident, int shapeIndex, bool filled,
                                      float strokeWidth, float strokeRed, float strokeGreen, float strokeBlue,
                                      float fillRed, float fillGreen, float fillBlue, bool stroked);
  // A table cell's style (colours 0..255): a fill unless there is none or it is nearly white
  // (all three above 250), the slide's cell layout style, no text wrap.
  std::wstring WriteCellStyle(const std::wstring& ident, bool hasFill, float red, float green, float blue,
                              float alpha, int p);
  // The vector style of one cell border side (see CIWorkStyleProperties).
  std::wstring WriteBorderVectorStyle(int lineKind, const std::wstring& ident, float red, float green, float blue,
                                      float alpha, float width);
  // The three fixed table style blocks of slide p, written once per slide before its first table:
  // the cell, vector, paragraph and layout styles the table style names, the table style
  // "SFTTableStyle-" p "-15", and the references that list the inner paragraph and layout styles.
  std::wstring TableCellStyles(int p) const;
  std::wstring TableStyle(int p) const;
  std::wstring TableStyleRefs(int p) const;

  std::vector<CCharacterStyleRecord> m_vecCharaStyles;
  std::vector<float> m_vecParaLineSpacings;
  std::vector<bool> m_vecParaRightAligned;  // beside m_vecParaLineSpacings
  std::vector<float> m_vecEmptyParaLineSpacings;
  CIWorkStyleProperties m_props;  // numbered ids: line spacings from 0, strokes and patterns from 225
};
