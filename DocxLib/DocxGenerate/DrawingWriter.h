// Floating drawings of a Word page: vector shapes and pictures, each returned as a VML w:pict
// element that the page body puts inside a run of the page's first paragraph. Text boxes are in
// TextBoxWriter.h.
//
// The page body decides their order and whether a picture lies behind the text; these writers
// only turn one object into VML, placed absolutely against the page in points.
#pragma once

#include <string>

#include "Common/BaseData/BaseData.h"
#include "DocxLib/DocxGenerate/DocxText.h"

// Samples written for every segment of a shape, straight or curved.
inline constexpr int kShapeSegmentSamples = 120;

// One vector path as a floating shape behind the text: a v:group at the path's bounding box
// holding one v:shape whose path traces every segment as a run of sampled points in page twips.
// The shape is filled when the path is closed and its filled flag is set; its outline (stroke,
// width, colour and dash) comes from the first segment. Empty for a path without segments.
std::wstring writeShape(const nsPDFData::CPathObject& path);

// The part of a VML path text that one segment adds: for the first segment "m" + its start point
// + "l", then kShapeSegmentSamples points on the segment's cubic curve (from its start to its end,
// evenly spaced in the curve parameter), separated by commas.
std::wstring writeSegmentPath(const nsPDFData::CLineObject& segment, bool firstSegment);

// One picture placed on the page at its rectangle, behind the text (z-index -10) when
// `behindText`, else at z-index 0. Writes the picture's JPEG bytes as
// packageFolder + "/word/media/image/" + n + ".jpeg" and appends the relationship {picture, "image"}
// to `linkList`, n being the relationship number the entry gets. A picture without JPEG bytes
// (its encoding failed) or whose file cannot be written is left out: nothing is returned,
// written or appended.
std::wstring writeImage(const nsPDFData::CImageObject& image, CDocxLinkList& linkList, const std::wstring& packageFolder,
                        bool behindText);
