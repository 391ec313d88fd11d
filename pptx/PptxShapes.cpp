// Vector paths as freeform shapes and pictures as p:pic elements of a slide.
#include <algorithm>
#include <cmath>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "pptx/PptxText.h"
#include "pptx/PptxWriter.h"

using nsPDFData::CColor;
using nsPDFData::CImageObject;
using nsPDFData::CLineObject;
using nsPDFData::CPathObject;
using nsPDFData::CPoint;

namespace {

// Objects of the shape tree stand at depth 3.
constexpr int kDepth = 3;

// WriteShape relies on this for three decisions: whether the path closes, whether a segment
// continues the one before it, and whether a segment is straight. Both coordinates have to match.
bool SamePoint(const CPoint& a, const CPoint& b) { return IsFloatEqual(a.x, b.x) && IsFloatEqual(a.y, b.y); }

// The hexadecimal colour and opacity of a colour whose components are 0..255.
std::wstring ColorElement(const CColor& color, double alpha, int depth) {
  // The opacity comes from the alpha argument, not from color.m_dAlpha, so a caller can keep the
  // colour and still make it invisible by passing 0.
  return PptxNewLine(depth) + L"<a:srgbClr val=\"" + PptxHexColor(color) + L"\">" + PptxNewLine(depth + 1) +
         L"<a:alpha val=\"" + PptxAlphaValue(alpha) + L"\"/>" + PptxNewLine(depth) + L"</a:srgbClr>";
}

std::wstring SolidFill(const CColor& color, double alpha, int depth) {
  // Serves both the interior of a shape and its outline, since a:ln takes the same a:solidFill
  // element.
  return PptxNewLine(depth) + L"<a:solidFill>" + ColorElement(color, alpha, depth + 1) + PptxNewLine(depth) +
         L"</a:solidFill>";
}

// The preset dash of a shape outline; null for a solid line.
const wchar_t* ShapeDashName(int dashStyle) {
  // A style outside 1..4 gives null, and WriteShape then leaves a:prstDash out altogether.
  switch (dashStyle) {
    case 1: return L"lgDash";
    case 2: return L"dash";
    case 3: return L"lgDashDot";
    case 4: return L"dashDot";
    default: return nullptr;
  }
}

// The click link of a shape or picture: appends its relationship and returns the a:hlinkClick
// element, or nothing for an object without a (usable) link.
std::wstring ClickLink(int linkType, const std::wstring& link, CPptxRelList& rels, int depth) {
  if (linkType != static_cast<int>(kPptxRelWeb) && linkType != static_cast<int>(kPptxRelMail) &&
      linkType != static_cast<int>(kPptxRelSlide))
    return std::wstring();
  if (link.empty()) return std::wstring();
  // Each call appends a relationship without looking for an equal one, whereas the text runs go
  // through FindOrAddRel. The id below is taken from the last index, so nothing may be appended in
  // between.
  rels.emplace_back(static_cast<uint64_t>(linkType), link);
  std::wstring element = PptxNewLine(depth) + L"<a:hlinkClick r:id=\"" + PptxRelId(rels.size() - 1) + L"\"";
  // A jump to a slide needs this action besides the relationship; web and mail links work with the
  // id alone.
  if (linkType == static_cast<int>(kPptxRelSlide)) element += L" action=\"ppaction://hlinksldjump\"";
  return element + L"/>";
}

// JPEG data starts with the start-of-image marker followed by another marker.
bool IsJpegData(const CImageObject& image) {
  // The pointer and size tests come first, because the && chain stops there before any of the
  // three bytes is read.
  return image.m_pData != nullptr && image.m_nDataSize >= 3 && image.m_pData[0] == 0xFF && image.m_pData[1] == 0xD8 &&
         image.m_pData[2] == 0xFF;
}

}  // namespace

std::wstring CPptxWriter::WriteShape(const CPathObject& path, int64_t id, CPptxRelList& rels) const {
  std::vector<const CLineObject*> segments;
  // Null entries are dropped here, so the code below can dereference each segment, and front() and
  // back() once the list is known not to be empty.
  for (const CLineObject* line : path.m_vecLines)
    if (line != nullptr) segments.push_back(line);
  if (segments.empty()) return std::wstring();
  const size_t n = segments.size();
  // Closed means at least three segments, with the last one ending where the first began. This one
  // flag decides both the a:close command and whether a fill is written.
  const bool closed = n >= 3 && SamePoint(segments.front()->m_ptStart, segments.back()->m_ptEnd);

  const nsPDFData::CLayout& box = path.m_layout;
  // A box without width or height (a horizontal or vertical rule) keeps one EMU, so the guide
  // formulas never divide by zero.
  const std::wstring width = LongToWString(static_cast<long>(std::max<int64_t>(1, PointsToEmu(box.siz.sx))), 10);
  const std::wstring height = LongToWString(static_cast<long>(std::max<int64_t>(1, PointsToEmu(box.siz.sy))), 10);
  // Path coordinates are relative to the box's corner. As a:path gets the same width and height as
  // a:ext, one path unit is one EMU: with the box at x = 100, a point at x = 172 lies 72 points
  // in, which is 914400.
  auto dx = [&](const CPoint& p) { return PointsToEmuText(p.x - box.pos.x); };
  auto dy = [&](const CPoint& p) { return PointsToEmuText(p.y - box.pos.y); };
  auto point = [&](const CPoint& p, int depth) {
    return PptxNewLine(depth) + L"<a:pt x=\"" + dx(p) + L"\" y=\"" + dy(p) + L"\"/>";
  };

  // One point more than there are segments: the first start, then each segment's end. Entry k is
  // the end of segment k - 1 for k >= 1. A triangle gives four points, the last on top of the
  // first. Control points are not among them.
  std::vector<CPoint> points{segments.front()->m_ptStart};
  for (const CLineObject* s : segments) points.push_back(s->m_ptEnd);

  const int d = kDepth;
  std::wstring guides = PptxNewLine(d + 3) + L"<a:gdLst>";
  std::wstring sites = PptxNewLine(d + 3) + L"<a:cxnLst>";
  for (size_t k = 0; k < points.size(); ++k) {
    const std::wstring number = LongToWString(static_cast<long>(k), 10);
    guides += PptxNewLine(d + 4) + L"<a:gd name=\"connsiteX" + number + L"\" fmla=\"*/ " + dx(points[k]) + L" w " +
              width + L"\"/>";
    guides += PptxNewLine(d + 4) + L"<a:gd name=\"connsiteY" + number + L"\" fmla=\"*/ " + dy(points[k]) + L" h " +
              height + L"\"/>";
    // A site finds its two guides by name, so the number must be the one used in the a:gd names
    // above.
    sites += PptxNewLine(d + 4) + L"<a:cxn ang=\"0\">" + PptxNewLine(d + 5) + L"<a:pos x=\"connsiteX" + number +
             L"\" y=\"connsiteY" + number + L"\"/>" + PptxNewLine(d + 4) + L"</a:cxn>";
  }
  guides += PptxNewLine(d + 3) + L"</a:gdLst>";
  sites += PptxNewLine(d + 3) + L"</a:cxnLst>";

  std::wstring commands = PptxNewLine(d + 5) + L"<a:moveTo>" + point(points[0], d + 6) + PptxNewLine(d + 5) + L"</a:moveTo>";
  // Starting from the first segment's own start keeps the loop from adding a second a:moveTo right
  // after the one above.
  const CPoint* previousEnd = &segments.front()->m_ptStart;
  for (const CLineObject* s : segments) {
    // A segment that does not continue from the previous end starts a sub-path of its own.
    if (!SamePoint(s->m_ptStart, *previousEnd))
      commands += PptxNewLine(d + 5) + L"<a:moveTo>" + point(s->m_ptStart, d + 6) + PptxNewLine(d + 5) + L"</a:moveTo>";
    // A straight segment is recognised by both control points lying on its start; other segments
    // are written as cubic curves.
    if (SamePoint(s->m_ptCtrl1, s->m_ptStart) && SamePoint(s->m_ptCtrl2, s->m_ptStart))
      commands += PptxNewLine(d + 5) + L"<a:lnTo>" + point(s->m_ptEnd, d + 6) + PptxNewLine(d + 5) + L"</a:lnTo>";
    else
      commands += PptxNewLine(d + 5) + L"<a:cubicBezTo>" + point(s->m_ptCtrl1, d + 6) + point(s->m_ptCtrl2, d + 6) +
                  point(s->m_ptEnd, d + 6) + PptxNewLine(d + 5) + L"</a:cubicBezTo>";
    previousEnd = &s->m_ptEnd;
  }
  // Without an explicit close the outline would show two line ends at the starting point instead
  // of a join.
  if (closed) commands += PptxNewLine(d + 5) + L"<a:close/>";

  std::wstring fill;
  // A closed path that is not filled still gets a fill element, with opacity 0. An open path gets
  // none and falls back to the a:fillRef of index 0 in the style below, which means no fill.
  if (closed) fill = SolidFill(path.m_fillColor, path.m_bFilled ? path.m_fillColor.m_dAlpha : 0.0, d + 2);

  // DrawingML gives a shape one outline, so the first segment's width, colour, dash and stroke
  // flag stand for the whole path.
  const CLineObject& outline = *segments.front();
  // The negated comparison also catches NaN, which fails every comparison. A width of 2000 or NaN
  // becomes 0.75, 3 stays 3, and a negative width is raised to 0 on the next line.
  const float lineWidth = !(outline.m_fWidth <= 1584.0f) ? 0.75f : outline.m_fWidth;
  // An outline that is not stroked is written with opacity 0 rather than left out, because without
  // a:ln the a:lnRef of the style would draw the theme's line.
  std::wstring line = PptxNewLine(d + 2) + L"<a:ln w=\"" + PointsToEmuText(std::max(0.0f, lineWidth)) + L"\">" +
                      SolidFill(outline.m_color, outline.m_bStroked ? outline.m_color.m_dAlpha : 0.0, d + 3);
  // The schema wants the dash after the fill inside a:ln.
  if (const wchar_t* dash = ShapeDashName(outline.m_nDashStyle))
    line += PptxNewLine(d + 3) + L"<a:prstDash val=\"" + dash + L"\"/>";
  line += PptxNewLine(d + 2) + L"</a:ln>";

  const std::wstring idText = LongToWString(static_cast<long>(id), 10);
  // The order of the children of p:spPr is fixed by the schema: transform, geometry, fill, line,
  // effects. The empty a:effectLst overrides the a:effectRef of the style, which could otherwise
  // bring in a theme effect such as a shadow.
  return PptxNewLine(d) + L"<p:sp>" + PptxNewLine(d + 1) + L"<p:nvSpPr>" + PptxNewLine(d + 2) + L"<p:cNvPr id=\"" +
         idText + L"\" name=\"Freeform " + idText + L"\">" + PptxNewLine(d + 2) + L"</p:cNvPr>" + PptxNewLine(d + 2) + L"<p:cNvSpPr/>" + PptxNewLine(d + 2) + L"<p:nvPr/>" +
         PptxNewLine(d + 1) + L"</p:nvSpPr>" + PptxNewLine(d + 1) + L"<p:spPr>" + PptxNewLine(d + 2) + L"<a:xfrm>" +
         PptxNewLine(d + 3) + L"<a:off x=\"" + PointsToEmuText(box.pos.x) + L"\" y=\"" + PointsToEmuText(box.pos.y) +
         L"\"/>" + PptxNewLine(d + 3) + L"<a:ext cx=\"" + width + L"\" cy=\"" + height + L"\"/>" + PptxNewLine(d + 2) +
         L"</a:xfrm>" + PptxNewLine(d + 2) + L"<a:custGeom>" + PptxNewLine(d + 3) + L"<a:avLst/>" + guides +
         PptxNewLine(d + 3) + L"<a:ahLst/>" + sites + PptxNewLine(d + 3) + L"<a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>" +
         PptxNewLine(d + 3) + L"<a:pathLst>" + PptxNewLine(d + 4) + L"<a:path w=\"" + width + L"\" h=\"" + height +
         L"\">" + commands + PptxNewLine(d + 4) + L"</a:path>" + PptxNewLine(d + 3) + L"</a:pathLst>" +
         PptxNewLine(d + 2) + L"</a:custGeom>" + fill + line + PptxNewLine(d + 2) + L"<a:effectLst/>" +
         PptxNewLine(d + 1) + L"</p:spPr>" + PptxNewLine(d + 1) + L"<p:style>" + PptxNewLine(d + 2) +
         L"<a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef>" + PptxNewLine(d + 2) +
         L"<a:fillRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:fillRef>" + PptxNewLine(d + 2) +
         L"<a:effectRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:effectRef>" + PptxNewLine(d + 2) +
         L"<a:fontRef idx=\"minor\"><a:schemeClr val=\"tx1\"/></a:fontRef>" + PptxNewLine(d + 1) + L"</p:style>" +
         PptxNewLine(d + 1) + L"<p:txBody>" + PptxNewLine(d + 2) + L"<a:bodyPr rtlCol=\"0\" anchor=\"ctr\"/>" +
         PptxNewLine(d + 2) + L"<a:lstStyle/>" + PptxNewLine(d + 2) + L"<a:p>" + PptxNewLine(d + 3) +
         L"<a:pPr algn=\"ctr\"/>" + PptxNewLine(d + 3) + L"<a:endParaRPr lang=\"en-US\"/>" + PptxNewLine(d + 2) +
         L"</a:p>" + PptxNewLine(d + 1) + L"</p:txBody>" + PptxNewLine(d) + L"</p:sp>";
}

std::wstring CPptxWriter::WritePicture(const CImageObject& image, int64_t id, int64_t pictureNumber,
                                       CPptxRelList& rels) {
  // Raw pixels or nothing at all never go into the package as a picture; nor does a picture whose
  // media file could not be written, which would leave its relationship pointing at nothing.
  if (!IsJpegData(image)) return std::wstring();
  // Number 7 gives "7image". The file gets ".jpeg" added, while the relationship below stores the
  // bare name without folder or extension. Two pictures with the same number would share one path,
  // so the numbers must differ.
  const std::wstring mediaName = LongToWString(static_cast<long>(pictureNumber), 10) + L"image";
  if (!WriteBytesFile(m_PptxDir + L"/ppt/media/" + mediaName + L".jpeg", image.m_pData,
                      static_cast<size_t>(image.m_nDataSize)))
    return std::wstring();

  const int d = kDepth;
  // Both early returns lie above, so rels grows only for a picture that is written. The link goes
  // in before the image: with four entries present, a linked picture takes index 4 for its link
  // and 5 for its image, and an unlinked one takes 4 for its image.
  const std::wstring link = ClickLink(image.m_iLinkType, image.m_strLink, rels, d + 3);
  rels.emplace_back(kPptxRelImage, mediaName);
  // Must directly follow the append, as the last index is the image's only until something else is
  // added.
  const std::wstring embed = PptxRelId(rels.size() - 1);
  const nsPDFData::CLayout& rect = image.m_layout;
  const std::wstring idText = LongToWString(static_cast<long>(id), 10);
  // The a:stretch with an empty a:fillRect spreads the image over the whole frame, so the layout
  // rectangle alone sets its size, whatever its pixel dimensions. Negative sizes are written as 0;
  // the position is not clamped.
  return PptxNewLine(d) + L"<p:pic>" + PptxNewLine(d + 1) + L"<p:nvPicPr>" + PptxNewLine(d + 2) + L"<p:cNvPr id=\"" +
         idText + L"\" name=\"Picture " + idText + L"\">" + link + PptxNewLine(d + 2) + L"</p:cNvPr>" +
         PptxNewLine(d + 2) + L"<p:cNvPicPr>" + PptxNewLine(d + 3) + L"<a:picLocks noChangeAspect=\"1\"/>" +
         PptxNewLine(d + 2) + L"</p:cNvPicPr>" + PptxNewLine(d + 2) + L"<p:nvPr/>" + PptxNewLine(d + 1) +
         L"</p:nvPicPr>" + PptxNewLine(d + 1) + L"<p:blipFill>" + PptxNewLine(d + 2) + L"<a:blip r:embed=\"" + embed +
         L"\"/>" + PptxNewLine(d + 2) + L"<a:stretch>" + PptxNewLine(d + 3) + L"<a:fillRect/>" + PptxNewLine(d + 2) +
         L"</a:stretch>" + PptxNewLine(d + 1) + L"</p:blipFill>" + PptxNewLine(d + 1) + L"<p:spPr>" +
         PptxNewLine(d + 2) + L"<a:xfrm>" + PptxNewLine(d + 3) + L"<a:off x=\"" + PointsToEmuText(rect.pos.x) +
         L"\" y=\"" + PointsToEmuText(rect.pos.y) + L"\"/>" + PptxNewLine(d + 3) + L"<a:ext cx=\"" +
         PointsToEmuText(std::max(0.0f, rect.siz.sx)) + L"\" cy=\"" + PointsToEmuText(std::max(0.0f, rect.siz.sy)) +
         L"\"/>" + PptxNewLine(d + 2) + L"</a:xfrm>" + PptxNewLine(d + 2) + L"<a:prstGeom prst=\"rect\">" +
         PptxNewLine(d + 3) + L"<a:avLst/>" + PptxNewLine(d + 2) + L"</a:prstGeom>" + PptxNewLine(d + 1) +
         L"</p:spPr>" + PptxNewLine(d) + L"</p:pic>";
}
