#include "DocxLib/DocxGenerate/PageWriter.h"

#include <algorithm>

#include "DocxLib/DocxGenerate/BlockWriter.h"
#include "DocxLib/DocxGenerate/DrawingWriter.h"
#include "DocxLib/DocxGenerate/TextBoxWriter.h"

using nsPDFData::CLayout;
using nsPDFData::CTextBase;
using nsPDFData::CTextBoxItem;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;

namespace {

// A top-level object that writes a section: a spacer line, or a flow with at least one block.
bool WritesSection(const CTextLine& object) { return object.m_bSpaceLine || !object.m_lstChildren.empty(); }

// The shapes, pictures and text boxes of the page as run content (w:pict elements).
std::wstring WriteDrawings(const CTextPage& page, const std::vector<CLayout>& textAreas, CDocxLinkList& linkList,
                           const std::wstring& packageFolder, int& pictureCount) {
  std::wstring drawings;
  if (!page.m_vecPaths.empty() || !page.m_lstImages.empty()) {
    for (const CZOrderItem& item : collectPaintOrder(page)) {
      if (item.m_bIsShape) {
        drawings += writeShape(*item.m_pShape);
      } else {
        ++pictureCount;
        drawings += writeImage(*item.m_pImage, linkList, packageFolder, overlapsTextArea(item.m_pImage->m_layout, textAreas));
      }
    }
  }
  for (const CTextBoxItem* box : page.m_vecTextBoxes)
    if (box != nullptr) drawings += writeRotatedTextBox(linkList, *box);
  return drawings;
}

// Puts `lead` (the page's bookmark and drawings) at the start of the page's first paragraph,
// right after its properties. When the page does not begin with a paragraph (a table comes
// first), an anchor paragraph of the smallest exact height holds it.
std::wstring PlaceLead(const std::wstring& body, const std::wstring& lead) {
  if (lead.empty()) return body;
  const std::wstring paragraphStart = DocxNewLine(1) + L"<w:p>";
  const std::wstring propertiesEnd = L"</w:pPr>";
  if (body.compare(0, paragraphStart.size(), paragraphStart) == 0) {
    const size_t pos = body.find(propertiesEnd);
    if (pos != std::wstring::npos) {
      std::wstring text = body;
      text.insert(pos + propertiesEnd.size(), lead);
      return text;
    }
  }
  return paragraphStart + DocxNewLine(2) + L"<w:pPr>" + writeThinParagraphSpacing() + DocxNewLine(2) + L"</w:pPr>" +
         lead + DocxNewLine(1) + L"</w:p>" + body;
}

}  // namespace

std::vector<CLayout> collectTextAreas(const CTextPage& page) {
  std::vector<CLayout> areas;
  for (const CTextBase* object : page.m_lstObjects) {
    const auto* flow = dynamic_cast<const CTextLine*>(object);
    if (flow == nullptr) continue;
    for (const CTextBase* block : flow->m_lstChildren) {
      const auto* blockLine = dynamic_cast<const CTextLine*>(block);
      if (blockLine == nullptr) continue;
      for (const CTextBase* child : blockLine->m_lstChildren)
        if (child != nullptr) areas.push_back(child->m_layout);
    }
  }
  return areas;
}

bool overlapsTextArea(const CLayout& rect, const std::vector<CLayout>& areas) {
  for (const CLayout& area : areas) {
    const float width = std::min(rect.pos.x + rect.siz.sx, area.pos.x + area.siz.sx) - std::max(rect.pos.x, area.pos.x);
    const float height = std::min(rect.pos.y + rect.siz.sy, area.pos.y + area.siz.sy) - std::max(rect.pos.y, area.pos.y);
    if (width > 0 && height > 0) return true;
  }
  return false;
}

std::wstring writeFlow(const CTextLine& flow, bool continuousSection, bool paragraphSection,
                       const CDocxPageSize& pageSize, CDocxLinkList& linkList) {
  if (flow.m_lstChildren.empty()) return std::wstring();
  const bool severalBlocks = flow.m_lstChildren.size() > 1;
  std::wstring text;
  bool first = true;
  for (const CTextBase* child : nsPDFData::BlocksInReadingOrder(flow)) {
    const auto* block = dynamic_cast<const CTextLine*>(child);
    if (block == nullptr) {
      first = false;
      continue;
    }
    // A paragraph that runs on into this column stays open: its rest follows the column break.
    const auto* opening = block->m_lstChildren.empty() ? nullptr : dynamic_cast<const CTextLine*>(block->m_lstChildren.front());
    if (!first && severalBlocks && opening != nullptr && opening->m_bContinuesParagraph) {
      static const std::wstring kEnd = L"</w:p>";
      if (text.size() >= kEnd.size() && text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) == 0)
        text.erase(text.size() - kEnd.size());
      else
        text += DocxNewLine(1) + L"<w:p>";
    }
    text += writeBlock(*block, severalBlocks, first, false, linkList);
    first = false;
  }
  // A table cannot end the body: the paragraph that has to follow it is made as thin as possible.
  if (!paragraphSection && !text.empty() && !DocxEndsWithParagraph(text)) text += writeThinParagraph();
  return text + writeFlowSection(pageSize, flow, continuousSection, paragraphSection);
}

std::wstring writePageContent(CTextPage* page, CDocxLinkList& linkList, const std::wstring& packageFolder,
                              int& pictureCount, bool isLastPage, int pageNumber) {
  return writePageContent(page, linkList, packageFolder, pictureCount, isLastPage, pageNumber, pageNumber);
}

std::wstring writePageContent(CTextPage* page, CDocxLinkList& linkList, const std::wstring& packageFolder,
                              int& pictureCount, bool isLastPage, int pageNumber, int bookmarkPage) {
  if (page == nullptr) return std::wstring();
  const CDocxPageSize pageSize{page->m_layout.siz.sx, page->m_layout.siz.sy};
  const std::vector<CLayout> textAreas = collectTextAreas(*page);
  const std::wstring drawings = WriteDrawings(*page, textAreas, linkList, packageFolder, pictureCount);
  std::wstring lead;
  if (!drawings.empty()) lead = DocxNewLine(2) + L"<w:r>" + drawings + DocxNewLine(2) + L"</w:r>";

  std::vector<const CTextLine*> objects;
  for (const CTextBase* object : page->m_lstObjects) {
    const auto* line = dynamic_cast<const CTextLine*>(object);
    if (line != nullptr) objects.push_back(line);
  }
  int lastSection = -1;
  for (size_t i = 0; i < objects.size(); ++i)
    if (WritesSection(*objects[i])) lastSection = static_cast<int>(i);

  std::wstring body;
  if (lastSection < 0) {
    body = writeEmptyPageSection(pageSize, !isLastPage, pageNumber, bookmarkPage);
  } else {
    if (bookmarkPage > 0) lead = writePageBookmark(pageNumber - 1, bookmarkPage) + lead;
    // The page's first section starts a new page; every later one continues it. Only the very
    // last section of the document stands outside a paragraph.
    bool continuousSection = false;
    for (int i = 0; i <= lastSection; ++i) {
      const CTextLine& object = *objects[static_cast<size_t>(i)];
      if (!WritesSection(object)) continue;
      const bool paragraphSection = !(isLastPage && i == lastSection);
      if (object.m_bSpaceLine)
        body += writeSpacerSection(continuousSection, pageSize, object.m_fLineSpacing, object.m_fLeftIndent,
                                   paragraphSection);
      else
        body += writeFlow(object, continuousSection, paragraphSection, pageSize, linkList);
      continuousSection = true;
    }
  }
  return PlaceLead(body, lead);
}
