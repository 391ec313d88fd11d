// The built-in theme of every Keynote package: one style sheet and fourteen master slides, written
// unchanged into each document file "index.apxl" after the presentation size and before the slide
// list.
//
// The theme is a resource file, "Resource/KeynoteRes/theme.xml" in the resources folder: the
// content of key:theme after its key:size, one element per line (the line breaks are not written).
// It defines every style the generated slides inherit from (by sf:parent-ident) and the master
// slide "BGMasterSlide-3" with its style sheet "SFSStylesheet-4", on which every slide is based.
// Its archive ids are a class word and a single number ("SFWPParagraphStyle-12"); the ids the
// writer makes carry two numbers or lower-case element prefixes, and the document file's own fixed
// ids ("BGShow-0", "NSMutableArray-0", "NSMutableArray-199" ...) do not occur in it. The theme
// names no picture files.
#pragma once

#include <string>

#include "iwork/IWorkXmlHelper.h"

class CKeynoeteHelper {
 public:
  // Reads the theme from the resources folder; false (and `theme` empty) when the file cannot be
  // read or holds nothing.
  static bool LoadTheme(const std::wstring& resourcesDir, std::wstring& theme);

  explicit CKeynoeteHelper(const std::wstring& theme) : m_theme(theme) {}

  // The theme list: its start tag, the theme's start tag, the theme's copy of the presentation
  // size, the theme, the end tags and the master order.
  std::wstring ThemeList(float width, float height) const;

 private:
  std::wstring m_theme;
  CIWorkXmlHelper m_xml;
};
