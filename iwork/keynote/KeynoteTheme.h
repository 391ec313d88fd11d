// The built-in theme of every Keynote package: one style sheet and fourteen master slides, written
// unchanged into each document file "index.apxl" after the presentation size and before the slide
// list.
//
// The theme defines every style the generated slides inherit from (by sf:parent-ident) and the
// master slide "BGMasterSlide-3" with its style sheet "SFSStylesheet-4", on which every slide is
// based. Its archive ids are a class word and a single number ("SFWPParagraphStyle-12"); the ids the
// writer makes carry two numbers or lower-case element prefixes, and the document file's own fixed
// ids ("BGShow-0", "NSMutableArray-0", "NSMutableArray-208" ...) are left out here, so nothing
// repeats. The theme names no picture files.
#pragma once

#include <string>
#include <vector>

#include "iwork/IWorkXmlHelper.h"

class CKeynoeteHelper {
 public:
  // The theme list: its start tag, the theme's start tag, the theme's copy of the presentation size
  // and the theme text, which ends with the master order after the theme list's end tag.
  std::wstring ThemeList(float width, float height) const;

  // The constant theme text. It begins by closing the key:size start tag that ThemeList leaves
  // open; it is built once and shared.
  static const std::wstring& ThemeText();

  // The sf:ident values the theme defines (the parents the generated styles may name).
  static const std::vector<std::wstring>& ThemeIdents();

 private:
  CIWorkXmlHelper m_xml;
};
