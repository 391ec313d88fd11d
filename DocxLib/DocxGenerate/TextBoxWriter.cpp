/*
 * Wraps a block's paragraphs in an absolutely placed VML shape, for text that stands outside the
 * flows of the page. One builder writes the markup of every box; the two entry points choose the
 * rectangle, the reading direction and the block writer. Turned items go by their angle, and one
 * near neither 90 nor 270 degrees is passed on to the upright writer with the block's own
 * rectangle.
 */
#include "DocxLib/DocxGenerate/TextBoxWriter.h"

#include <cstdlib>

#include "Common/TextHelper.h"
#include "DocxLib/DocxGenerate/BlockWriter.h"

using nsPDFData::CLayout;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;

namespace {

// The two turned flows share layout-flow:vertical, which alone reads downward; reading upward
// needs the additional mso-layout-flow-alt.
enum class EFlow { Upright, BottomToTop, TopToBottom };

std::wstring Points(float value) { return FloatToWString(value) + L"pt"; }

// The text of a box; a box must hold at least one paragraph and end with one.
std::wstring BoxContent(std::wstring content) {
  if (!DocxEndsWithParagraph(content)) content += kDocxEmptyCellParagraph;
  return content;
}

// The rectangle's points are written unchanged and measured from the page, so its y counts
// downwards from the page's top edge.
std::wstring TextBox(const CLayout& rect, EFlow flow, const std::wstring& content) {
  std::wstring textboxStyle;
  if (flow == EFlow::BottomToTop) textboxStyle = L" style=\"layout-flow:vertical;mso-layout-flow-alt:bottom-to-top\"";
  if (flow == EFlow::TopToBottom) textboxStyle = L" style=\"layout-flow:vertical\"";
  // Every box repeats the definition of the text-box shape type.
  return DocxNewLine(1) + L"<w:pict>" + DocxNewLine(2) +
         L"<v:shapetype id=\"_x0000_t202\" o:spt=\"202\" coordsize=\"21600,21600\" "
         L"path=\"m,l,21600r21600,l21600,xe\">" +
         DocxNewLine(3) + L"<v:stroke joinstyle=\"miter\"/>" + DocxNewLine(3) +
         L"<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/>" + DocxNewLine(2) + L"</v:shapetype>" +
         DocxNewLine(2) + L"<v:shape style=\"position:absolute;margin-left:" + Points(rect.pos.x) + L";margin-top:" +
         Points(rect.pos.y) + L";width:" + Points(rect.siz.sx) + L";height:" + Points(rect.siz.sy) +
         L";mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:0\" "
         L"type=\"#_x0000_t202\" filled=\"f\" stroked=\"f\">" +
         DocxNewLine(3) + L"<v:textbox inset=\"0,0,0,0\"" + textboxStyle + L">" + DocxNewLine(4) + L"<w:txbxContent>" +
         BoxContent(content) + DocxNewLine(4) + L"</w:txbxContent>" + DocxNewLine(3) + L"</v:textbox>" +
         // The wrapping belongs to the shape (it is not a child of w:pict).
         DocxNewLine(3) + L"<w10:wrap type=\"none\"/>" + DocxNewLine(2) + L"</v:shape>" + DocxNewLine(1) + L"</w:pict>";
}

// A block of one paragraph group whose only child is a table.
bool HoldsOnlyATable(const CTextLine& block) {
  if (block.m_lstChildren.size() != 1) return false;
  const auto* group = dynamic_cast<const CTextLine*>(block.m_lstChildren.front());
  return group != nullptr && group->m_lstChildren.size() == 1 && group->m_lstChildren.front() != nullptr &&
         group->m_lstChildren.front()->m_type == nsPDFData::emTable;
}

}  // namespace

// A 200 by 50 rectangle gives a 220 by 55 box for text; for a lone table 100 points high the box
// is 101 high. Only the size grows, so the top left corner stays put.
std::wstring writeTextBox(CDocxLinkList& linkList, const CLayout& rect, const CTextLine& block) {
  CLayout box = rect;
  if (HoldsOnlyATable(block)) {
    box.siz.sy = rect.siz.sy / 100 * 101;
  } else {
    box.siz.sx = rect.siz.sx * 1.1f;
    box.siz.sy = rect.siz.sy * 1.1f;
  }
  return TextBox(box, EFlow::Upright, writeBlock(block, false, true, true, linkList));
}

std::wstring writeRotatedTextBox(CDocxLinkList& linkList, const nsPDFData::CTextBoxItem& item) {
  const auto* block = dynamic_cast<const CTextLine*>(item.m_pText);
  if (block == nullptr) return std::wstring();
  CLayout box = item.m_layout;
  box.siz.sy += 2;
  const long long angle = item.m_iAngle;
  if (std::llabs(angle - 90) <= 1) {
    // Moving up by the 2 points added above keeps the lower edge in place: y 100 and height 40
    // become 98 and 42, still ending at 140. At 270 degrees the top stays and the lower edge moves
    // to 142.
    box.pos.y -= 2;
    return TextBox(box, EFlow::BottomToTop, writeRotatedBlock(*block, linkList));
  }
  if (std::llabs(angle - 270) <= 1) return TextBox(box, EFlow::TopToBottom, writeRotatedBlock(*block, linkList));
  return writeTextBox(linkList, block->m_layout, *block);
}
