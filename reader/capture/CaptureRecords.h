// Records of the capture pass: every painted sub-path, image, shading and tiled area of a page, in
// page points (origin top left, y downward), in drawing order.
//
// The path recording itself is plain arithmetic on the path's elements (already mapped to points),
// kept apart from MuPDF so that every rule can be exercised directly:
//  - one record per sub-path; a fill's later sub-path that mostly overlaps the first (a frame
//    drawn as outer and inner rectangle, extents compared as drawn) is dropped and the first flagged
//    clipped; a first sub-path that is a thin rule is no frame, so a path of rules keeps every rule;
//  - a sub-path with a slanted (6 degrees or more) or curved segment stops the recording of a fill
//    at the next sub-path and is flagged clipped;
//  - thin boxes (under 3.1 points across, 4 or 5 segments) become one stroked line through the
//    middle, as wide as the box;
//  - a near-white fill that covers nothing painted before it is invisible;
//  - under a clip, a record that sticks out of the painted area by more than 6 points is flagged
//    clipped (trust only its paint box);
//  - a stroke of the same painting operator as a fill (same node number) is merged into the fill.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "reader/capture/CaptureContext.h"

namespace nsPDFCapture {

using nsPDFData::CPoint;

struct CCapturedSegment {
  float m_rcBox[4] = {0, 0, 0, 0};  // x0 = min x, y0 = min y, x1 = max x + width, y1 = max y + width
  CPoint m_ptStart, m_ptEnd;
  CPoint m_ptCtrl1, m_ptCtrl2;     // the start point for a straight segment
  float m_fStrokeR = 0, m_fStrokeG = 0, m_fStrokeB = 0;  // 0..255, 0 until stroked
  float m_fWidth = 1.0f;           // points; 1 for a fill's segments until stroked
  int m_bCurve = 0;
  int m_bStroked = 0;
  int m_nDashClass = 0;            // 0 solid; 1 to 4 dash classes (see DashClass)
};

struct CCapturedPath {
  std::vector<CCapturedSegment> m_vecSegments;
  int m_bClipped = 0;  // not to be trusted beyond m_rcPaintBox
  float m_fFillR = 0, m_fFillG = 0, m_fFillB = 0;  // 0..255
  int m_bClosed = 0;
  int m_bFilled = 0;
  CIntRect m_rcSegBox;    // box of the segments' end points, truncated
  CIntRect m_rcPaintBox;  // painted box of the whole path (cut to the clip), truncated
  int64_t m_nNodeNumber = 0;
  int m_nNodeOrdinal = 0;
  int m_bVisible = 1;
};

struct CCapturedImage {
  CIntRect m_rcBox;  // painted box in points
  float m_fPixelWidth = 0, m_fPixelHeight = 0;
  int64_t m_nNodeNumber = 0;
  int m_nNodeOrdinal = 0;
  int m_bUnderClip = 0;  // images: drawn while a clip was open; shadings and tiles: always 1
};

// Everything one capture pass recorded.
struct CCaptureRecords {
  std::vector<CCapturedPath> m_vecPaths;
  std::vector<CCapturedImage> m_vecImages;
  // Index of the first path record with a node number, for merging strokes into fills.
  std::unordered_map<int64_t, size_t> m_mapFirstPath;

  void AppendPath(CCapturedPath&& path);
  void Clear();
};

// One element of a path, its points already mapped to page points.
struct CPathElement {
  enum EKind { kMove, kLine, kCurve, kClose } m_nKind = kMove;
  CPoint m_pt[3];  // move/line: [0]; curve: control points [0], [1], end [2]
};

// What the device knows about a painted path besides its elements.
struct CPathPaint {
  CIntRect m_rcPaintBox;   // painted box in points (for a stroke already grown by the width)
  int m_nClipDepth = 0;    // clips, masks, groups and tiles open in the device
  int64_t m_nNodeNumber = 0;
  int m_nNodeOrdinal = 0;
  float m_rgb[3] = {0, 0, 0};  // colour laid over white, 0..255 (ColorOverWhite)
  float m_fWidth = 1.0f;   // stroke width in points
  int m_nDashClass = 0;
};

// The colour laid over white by its alpha, on the 0..255 scale (full white gives 254).
float ColorOverWhite(float component, float alpha);
// Dash class of a dash pattern under the node's matrix (a, b, c, d).
int DashClass(const float* dashes, int count, float a, float b, float c, float d);
// Thin-box and one-segment rules; returns whether the record holds a slanted or curved segment.
bool ClassifyRecord(CCapturedPath& path);

// Records a fill or a stroke of the given elements into records (see the rules above).
void RecordFill(const std::vector<CPathElement>& elements, const CPathPaint& paint, CCaptureContext& cc,
                CCaptureRecords& records);
void RecordStroke(const std::vector<CPathElement>& elements, const CPathPaint& paint, CCaptureContext& cc,
                  CCaptureRecords& records);

}  // namespace nsPDFCapture
