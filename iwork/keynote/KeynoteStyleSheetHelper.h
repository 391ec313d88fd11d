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

#include "iwork/IWorkStyleProperties.h"

class CKeynoteStyleSheetHelepr {
 public:
  CKeynoteStyleSheetHelepr();

  // The slide's key:stylesheet number `styleSheetNumber` holding the fixed styles and `anonStyles`
  // (the slide's generated styles), then the slide's key:style-ref.
  std::wstring WriteSlideStylesheet(const std::wstring& anonStyles, int styleSheetNumber, int p) const;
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

  CIWorkStyleProperties m_props;  // numbered ids: line spacings from 0, strokes and patterns from 225
};
