// Floating drawings of a Word page: vector shapes, pictures and text boxes, each returned as a
// w:pict element that the page body puts inside a run.
//
// The page body decides their order and whether a picture lies behind the text; these writers
// only turn one object into VML. The VML writers are not in place yet: until then each of them
// writes nothing, so a page keeps its text, links and sections but not its drawings.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// One vector path as a floating shape behind the text.
std::wstring writeShape(const nsPDFData::CPathObject& path);

// One picture placed on the page at its rectangle, behind the text when `behindText`. Writes the
// picture's media file below `packageFolder` and appends its relationship to `linkList`.
std::wstring writeImage(const nsPDFData::CImageObject& image, CDocxLinkList& linkList, const std::wstring& packageFolder,
                        bool behindText);

// One text box item: upright, or turned for text that runs upward or downward.
std::wstring writeRotatedTextBox(CDocxLinkList& linkList, const nsPDFData::CTextBoxItem& item);
