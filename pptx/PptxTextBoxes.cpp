// Text boxes of the PowerPoint writer: one per block of the page's flows, and one per floating
// object (rotated when the object is), or a graphic frame holding a table.
#include <algorithm>

#include "Common/ConvertContext.h"
#include "Common/TextHelper.h"
#include "pptx/PptxText.h"
#include "pptx/PptxWriter.h"

using nsPDFData::CLayout;
using nsPDFData::CLogicTable;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;

namespace {

constexpr int kDepth = 3;

// The table a box holds: the node itself, its first child, or its first child's first child. A
// block of the flow is a table only when the table is all it holds (otherwise the table's text is
// written among the block's paragraphs).
const CLogicTable* HeldTable(const CTextBase* node, bool floating) {
  for (int level = 0; level < 3 && node != nullptr; ++level) {
    if (node->m_type == nsPDFData::emTable) return dynamic_cast<const CLogicTable*>(node);
    const auto* line = dynamic_cast<const CTextLine*>(node);
    if (line == nullptr || line->m_lstChildren.empty()) return nullptr;
    if (!floating && line->m_lstChildren.size() != 1) return nullptr;
    node = line->m_lstChildren.front();
  }
  return nullptr;
}

struct CBoxGeometry {
  float x = 0, y = 0, cx = 0, cy = 0;
};

// Offset and extent of a box: a box turned by 90 or 270 degrees is laid on its side around the
// same centre, moved 5 points right and up; text boxes get room for the text to grow.
CBoxGeometry BoxGeometry(const CLayout& box, int angle, bool tableMode, bool singleLine) {
  const volatile float x = box.pos.x, y = box.pos.y, w = box.siz.sx, h = box.siz.sy;
  CBoxGeometry g;
  if (angle == 90 || angle == 270) {
    g.x = x + w / 2 - h / 2 + 5;
    g.y = y + h / 2 - w / 2 - 5;
    if (angle == 90) {
      g.cx = h + 10;
      g.cy = w;
    } else {
      g.cx = h;
      g.cy = singleLine && !tableMode ? w + 10 : w;
    }
  } else if (angle == 180) {
    g.x = x - 10;
    g.y = y;
    g.cx = w + 10;
    g.cy = h;
  } else {
    g.x = x;
    g.y = y;
    g.cx = tableMode ? w : (singleLine ? w + 10 : w + 1);
    g.cy = h;
  }
  return g;
}

std::wstring Extent(float points) { return PointsToEmuText(std::max(0.0f, points)); }

}  // namespace

std::wstring CPptxWriter::WriteFloatingObject(const nsPDFData::CTextBoxItem& item, int64_t id, CPptxRelList& rels) const {
  if (item.m_pText == nullptr) return std::wstring();
  return WriteTextBox(item.m_pText->m_layout, item.m_pText, id, rels, true, SnapPptxAngle(item.m_iAngle));
}

std::wstring CPptxWriter::WriteTextBox(const CLayout& box, const CTextBase* block, int64_t id, CPptxRelList& rels,
                                       bool floating, int angle) const {
  if (block == nullptr) return std::wstring();
  const int d = kDepth;
  const std::wstring idText = LongToWString(static_cast<long>(id), 10);

  if (const CLogicTable* table = HeldTable(block, floating)) {
    const int rows = static_cast<int>(table->m_vecRowPos.size()) - 1;
    const int columns = static_cast<int>(table->m_vecColPos.size()) - 1;
    // A table without a row or a column has no grid to write.
    if (rows < 1 || columns < 1) return std::wstring();
    CPptxTableWriter writer(rows, columns);
    // The slide places the table by its frame: a right-to-left table reads from its right wherever it stands.
    writer.m_bRightToLeft = table->m_bRightToLeft;
    for (const nsPDFData::CLogicUnitCell* cell : table->m_vecLogicCells) {
      if (cell == nullptr) continue;
      // The row keeps the page's height: text that would not fit it shrinks.
      const float scale =
          CellFitScale(*cell, table->m_vecColPos, table->m_vecRowPos, CConvertContext::GetInstance()->pcal);
      writer.AddCell(*cell, ScaleRunSizes(WriteCellParagraphs(*cell, rels), scale), static_cast<unsigned>(columns),
                     table->m_vecRowPos);
    }
    CBoxGeometry g = BoxGeometry(box, angle, true, false);
    if (writer.m_bLeadRow) {
      g.y -= CPptxTableWriter::kLeadRowHeight;
      g.cy += CPptxTableWriter::kLeadRowHeight;
    }
    return PptxNewLine(d) + L"<p:graphicFrame>" + PptxNewLine(d + 1) + L"<p:nvGraphicFramePr>" + PptxNewLine(d + 2) +
           L"<p:cNvPr id=\"" + idText + L"\" name=\"object " + idText + L"\"/>" + PptxNewLine(d + 2) +
           L"<p:cNvGraphicFramePr>" + PptxNewLine(d + 3) + L"<a:graphicFrameLocks noGrp=\"1\"/>" + PptxNewLine(d + 2) +
           L"</p:cNvGraphicFramePr>" + PptxNewLine(d + 2) + L"<p:nvPr/>" + PptxNewLine(d + 1) +
           L"</p:nvGraphicFramePr>" + PptxNewLine(d + 1) + L"<p:xfrm>" + PptxNewLine(d + 2) + L"<a:off x=\"" +
           PointsToEmuText(g.x) + L"\" y=\"" + PointsToEmuText(g.y) + L"\"/>" + PptxNewLine(d + 2) + L"<a:ext cx=\"" +
           Extent(g.cx) + L"\" cy=\"" + Extent(g.cy) + L"\"/>" + PptxNewLine(d + 1) + L"</p:xfrm>" +
           PptxNewLine(d + 1) + L"<a:graphic>" + PptxNewLine(d + 2) +
           L"<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\">" +
           writer.WriteTable(table->m_vecColPos, table->m_vecRowPos) + PptxNewLine(d + 2) + L"</a:graphicData>" +
           PptxNewLine(d + 1) + L"</a:graphic>" + PptxNewLine(d) + L"</p:graphicFrame>";
  }

  const auto* textBlock = dynamic_cast<const CTextLine*>(block);
  if (textBlock == nullptr) return std::wstring();
  bool singleLine = floating;
  if (!floating && textBlock->m_lstChildren.size() == 1) {
    const auto* paragraph = dynamic_cast<const CTextLine*>(textBlock->m_lstChildren.front());
    singleLine = paragraph != nullptr && paragraph->m_lstChildren.size() == 1;
  }
  std::wstring paragraphs = WriteParagraphs(*textBlock, rels, false);
  // A text body holds at least one paragraph.
  if (paragraphs.empty()) paragraphs = PptxNewLine(d + 2) + L"<a:p/>";

  const CBoxGeometry g = BoxGeometry(box, angle, false, singleLine);
  std::wstring xfrm = L"<a:xfrm>";
  if (angle != 0) {
    // The page's angle counts counter-clockwise, DrawingML's rotation clockwise.
    const long long turn = ((360 - static_cast<long long>(angle)) % 360 + 360) % 360;
    xfrm = L"<a:xfrm rot=\"" + LongToWString(static_cast<long>(turn * 60000), 10) + L"\">";
  }
  return PptxNewLine(d) + L"<p:sp>" + PptxNewLine(d + 1) + L"<p:nvSpPr>" + PptxNewLine(d + 2) + L"<p:cNvPr id=\"" +
         idText + L"\" name=\"TextBox " + idText + L"\"/>" + PptxNewLine(d + 2) + L"<p:cNvSpPr txBox=\"1\"/>" +
         PptxNewLine(d + 2) + L"<p:nvPr/>" + PptxNewLine(d + 1) + L"</p:nvSpPr>" + PptxNewLine(d + 1) + L"<p:spPr>" +
         PptxNewLine(d + 2) + xfrm + PptxNewLine(d + 3) + L"<a:off x=\"" + PointsToEmuText(g.x) + L"\" y=\"" +
         PointsToEmuText(g.y) + L"\"/>" + PptxNewLine(d + 3) + L"<a:ext cx=\"" + Extent(g.cx) + L"\" cy=\"" +
         Extent(g.cy) + L"\"/>" + PptxNewLine(d + 2) + L"</a:xfrm>" + PptxNewLine(d + 2) +
         L"<a:prstGeom prst=\"rect\">" + PptxNewLine(d + 3) + L"<a:avLst/>" + PptxNewLine(d + 2) + L"</a:prstGeom>" +
         PptxNewLine(d + 2) + L"<a:noFill/>" + PptxNewLine(d + 1) + L"</p:spPr>" + PptxNewLine(d + 1) + L"<p:txBody>" +
         PptxNewLine(d + 2) +
         L"<a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" rtlCol=\"0\">" + PptxNewLine(d + 3) +
         L"<a:spAutoFit/>" + PptxNewLine(d + 2) + L"</a:bodyPr>" + PptxNewLine(d + 2) + L"<a:lstStyle/>" + paragraphs +
         PptxNewLine(d + 1) + L"</p:txBody>" + PptxNewLine(d) + L"</p:sp>";
}
