#include "DocxLib/DocxGenerate/DrawingWriter.h"

#include <algorithm>
#include <cmath>

#include "Common/FileHelper.h"
#include "Common/JpegData.h"
#include "Common/TextHelper.h"

using nsPDFData::CLayout;
using nsPDFData::CLineObject;
using nsPDFData::CPathObject;

namespace {

std::wstring Points(float value) { return FloatToWString(value) + L"pt"; }

// A length of the shape's coordinate space; a box without width or height still gets one twip,
// so the mapping from the space onto the box stays defined (a horizontal or vertical rule).
std::wstring SpaceLength(float points) { return DocxNumber(std::max(1, PointToTwips(points))); }

// A colour component 0..255 truncated to a whole number.
int Component(double value) { return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, 0.0, 255.0)); }

// Six lower-case hexadecimal digits, "#" in front.
std::wstring Hex(const nsPDFData::CColor& c) {
  return L"#" + RgbToHexWString(Component(c.m_dRed), Component(c.m_dGreen), Component(c.m_dBlue));
}

// The style of an object placed absolutely against the page at `rect`.
std::wstring PageStyle(const CLayout& rect, const wchar_t* zIndex) {
  return L"position:absolute;margin-left:" + Points(rect.pos.x) + L";margin-top:" + Points(rect.pos.y) + L";width:" +
         Points(rect.siz.sx) + L";height:" + Points(rect.siz.sy) +
         L";mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:" + zIndex;
}

// The dash pattern of a dash class; empty for a solid line.
const wchar_t* DashStyle(int dashClass) {
  switch (dashClass) {
    case 1: return L"longDash";
    case 2: return L"dash";
    case 3: return L"longDashDot";
    case 4: return L"longDashDotDot";
    default: return nullptr;
  }
}

// Closed: three segments or more, the last ending where the first starts.
bool IsClosed(const std::vector<const CLineObject*>& segments) {
  if (segments.size() < 3) return false;
  const CLineObject& first = *segments.front();
  const CLineObject& last = *segments.back();
  return IsFloatEqual(first.m_ptStart.x, last.m_ptEnd.x) && IsFloatEqual(first.m_ptStart.y, last.m_ptEnd.y);
}

}  // namespace

std::wstring writeSegmentPath(const CLineObject& segment, bool firstSegment) {
  std::wstring text;
  if (firstSegment) text = L"m" + DocxTwips(segment.m_ptStart.x) + L"," + DocxTwips(segment.m_ptStart.y) + L"l";
  const double x0 = segment.m_ptStart.x, y0 = segment.m_ptStart.y;
  const double x1 = segment.m_ptCtrl1.x, y1 = segment.m_ptCtrl1.y;
  const double x2 = segment.m_ptCtrl2.x, y2 = segment.m_ptCtrl2.y;
  const double x3 = segment.m_ptEnd.x, y3 = segment.m_ptEnd.y;
  for (int i = 0; i < kShapeSegmentSamples; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kShapeSegmentSamples - 1);
    const double u = t, s = 1.0 - u;
    const auto x = static_cast<float>(x0 * s * s * s + 3 * x1 * u * s * s + 3 * x2 * u * u * s + x3 * u * u * u);
    const auto y = static_cast<float>(y0 * s * s * s + 3 * y1 * u * s * s + 3 * y2 * u * u * s + y3 * u * u * u);
    if (!(firstSegment && i == 0)) text += L",";
    text += DocxTwips(x) + L"," + DocxTwips(y);
  }
  return text;
}

std::wstring writeShape(const CPathObject& path) {
  std::vector<const CLineObject*> segments;
  for (const CLineObject* line : path.m_vecLines)
    if (line != nullptr) segments.push_back(line);
  if (segments.empty()) return std::wstring();
  const bool closed = IsClosed(segments);

  std::wstring pathText;
  for (size_t i = 0; i < segments.size(); ++i) pathText += writeSegmentPath(*segments[i], i == 0);
  pathText += closed ? L"e x" : L"e";

  const std::wstring fill = closed && path.m_bFilled ? L" fillcolor=\"" + Hex(path.m_fillColor) + L"\"" : L" filled=\"f\"";
  const CLineObject& outline = *segments.front();
  const std::wstring stroke = outline.m_bStroked ? L" stroked=\"t\" strokeweight=\"" + Points(outline.m_fWidth) +
                                                       L"\" strokecolor=\"" + Hex(outline.m_color) + L"\""
                                                 : std::wstring(L" stroked=\"f\"");
  std::wstring dash;
  if (const wchar_t* style = DashStyle(outline.m_nDashStyle))
    dash = DocxNewLine(4) + L"<v:stroke dashstyle=\"" + style + L"\" />";

  const CLayout& box = path.m_layout;
  const std::wstring origin = DocxTwips(box.pos.x) + L"," + DocxTwips(box.pos.y);
  const std::wstring size = SpaceLength(box.siz.sx) + L"," + SpaceLength(box.siz.sy);
  return DocxNewLine(1) + L"<w:pict>" + DocxNewLine(2) + L"<v:group style=\"" + PageStyle(box, L"-10") +
         L"\" coordorigin=\"" + origin + L"\" coordsize=\"" + size + L"\">" + DocxNewLine(3) +
         L"<v:shape style=\"position:absolute;left:" + DocxTwips(box.pos.x) + L";top:" + DocxTwips(box.pos.y) +
         L";width:" + SpaceLength(box.siz.sx) + L";height:" + SpaceLength(box.siz.sy) + L"\" coordorigin=\"" + origin +
         L"\" coordsize=\"" + size + L"\" path=\"" + pathText + L"\"" + fill + stroke + L">" + DocxNewLine(4) +
         L"<v:path arrowok=\"t\" />" + dash + DocxNewLine(3) + L"</v:shape>" + DocxNewLine(2) + L"</v:group>" +
         DocxNewLine(1) + L"</w:pict>";
}

std::wstring writeImage(const nsPDFData::CImageObject& image, CDocxLinkList& linkList, const std::wstring& packageFolder,
                        bool behindText) {
  // Raw pixels or nothing at all never go into the package as a picture.
  if (!IsJpegData(image)) return std::wstring();
  const std::wstring relId = NextLinkRelId(linkList);
  const std::wstring number = relId.substr(3);
  // A picture whose file is missing would leave the package naming a part it lacks.
  if (!WriteBytesFile(packageFolder + L"/word/media/image/" + number + L".jpeg", image.m_pData,
                      static_cast<size_t>(image.m_nDataSize)))
    return std::wstring();
  linkList.emplace_back(kDocxLinkPicture, L"image");
  return DocxNewLine(1) + L"<w:pict>" + DocxNewLine(2) + L"<v:shape style=\"" +
         PageStyle(image.m_layout, behindText ? L"-10" : L"0") + L"\" type=\"#_x0000_t75\">" + DocxNewLine(3) +
         L"<v:imagedata r:id=\"" + relId + L"\" o:title=\"\"/>" + DocxNewLine(2) + L"</v:shape>" + DocxNewLine(1) +
         L"</w:pict>";
}
