// Hand-made page models as the e-book layout leaves them (flow -> block -> paragraph groups ->
// lines -> words, with positions), and checks of the EPUB packages the writer makes.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "epub/HtmlWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace epubtest {

using docxtest::JpegBytes;
using docxtest::ReadZip;
using docxtest::Rect;
using docxtest::RunShell;
using docxtest::ShellQuote;
using nsPDFData::CImageObject;
using nsPDFData::CLayout;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;
using nsPDFData::CycleLink;

// A word at x with the given width (y 0, height 12).
inline CTextWord* W(const std::wstring& text, float x, float width, bool bold = false, bool italic = false) {
  auto* w = new CTextWord();
  w->m_strText = text;
  w->m_layout = Rect(x, 0, width, 12);
  w->m_bBold = bold;
  w->m_bItalic = italic;
  return w;
}

inline CTextWord* WebLink(CTextWord* w, const std::wstring& address, int kind = 1) {
  w->m_iLinkType = kind;
  w->m_strLink = address;
  return w;
}

inline CTextWord* PageLink(CTextWord* w, int linkNumber, int targetPage) {
  w->m_iLinkType = 3;
  w->m_iLinkIndex = linkNumber;
  w->m_strLink = std::to_wstring(targetPage);
  return w;
}

inline CTextLine* L(std::initializer_list<CTextWord*> words) {
  auto* line = new CTextLine(nsPDFData::emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  return line;
}

// A paragraph group at the rectangle holding the lines.
inline CTextLine* P(const CLayout& rect, std::initializer_list<CTextLine*> lines) {
  auto* group = new CTextLine(nsPDFData::emParagraph);
  group->m_layout = rect;
  for (CTextLine* l : lines) group->m_lstChildren.push_back(l);
  return group;
}

// A 600 x 800 page whose one flow holds one block with the paragraphs; pdfPage is its number in
// the PDF.
inline std::unique_ptr<CTextPage> PageOf(std::initializer_list<CTextLine*> paragraphs, int pdfPage = 1) {
  auto page = std::make_unique<CTextPage>();
  page->m_layout = Rect(0, 0, 600, 800);
  page->m_nPageNum = pdfPage;
  if (paragraphs.size() > 0) {
    auto* block = new CTextLine(nsPDFData::emBlock);
    for (CTextLine* p : paragraphs) block->m_lstChildren.push_back(p);
    auto* flow = new CTextLine(nsPDFData::emFlow);
    flow->m_lstChildren.push_back(block);
    page->m_lstObjects.push_back(flow);
  }
  return page;
}

// A picture the reader wrote as "<number>.jpg" of pw x ph pixels, added to the page.
inline CImageObject* AddPicture(CTextPage& page, const CLayout& rect, int number, float pw = 640, float ph = 480) {
  auto* image = new CImageObject();
  image->m_layout = rect;
  image->m_nImageNumber = number;
  image->m_fPixelWidth = pw;
  image->m_fPixelHeight = ph;
  page.m_lstImages.push_back(image);
  return image;
}

// A page link record leading to the page (not owned by the page; the test keeps it).
inline std::unique_ptr<CycleLink> AddIncomingLink(CTextPage& page, int number, float targetY) {
  auto link = std::make_unique<CycleLink>();
  link->m_nLinkKind = 3;
  link->m_nLinkNumber = number;
  link->m_fTargetY = targetY;
  link->m_nTargetPage = page.m_nPageNum;
  page.m_lstLinks.push_back(link.get());
  return link;
}

// The content of a page's text between its "<div id=...>" line and its "</div>" line.
inline std::string Inner(const std::string& text) {
  const size_t open = text.find("\">\n");
  const size_t close = text.rfind("\t</div>\n");
  if (open == std::string::npos || close == std::string::npos || close < open + 3) return "<unexpected: " + text + ">";
  return text.substr(open + 3, close - open - 3);
}

// Whether the text parses as XML (the DTD is not loaded); `doc` receives it.
inline bool WellFormed(const std::string& xml, pugi::xml_document& doc, std::string* error = nullptr) {
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype);
  if (!r && error) *error = r.description() + std::string(" at ") + std::to_string(r.offset);
  return static_cast<bool>(r);
}

// Runs epubcheck on the book; its exit status, with its report in `report`.
inline int EpubCheck(const std::filesystem::path& book, std::string* report = nullptr) {
  return RunShell("java -jar /usr/bin/epubcheck -q " + ShellQuote(book) + " 2>&1", report);
}

inline bool HaveEpubCheck() { return std::filesystem::exists("/usr/bin/epubcheck") && RunShell("java -version") == 0; }

// Writes every page through a started writer and finishes it.
inline bool WriteBook(CHtmlWriter& writer, const std::vector<CTextPage*>& pages) {
  int n = 0;
  for (CTextPage* p : pages)
    if (!writer.WritePage(p, ++n)) return false;
  return writer.Finish();
}

// The text of every element below the node, joined with blanks.
inline void CollectText(const pugi::xml_node& node, std::string& out) {
  for (pugi::xml_node c : node.children()) {
    if (c.type() == pugi::node_pcdata) {
      out += c.value();
      out += ' ';
    } else {
      if (std::string(c.name()) == "br") out += ' ';
      CollectText(c, out);
    }
  }
}

}  // namespace epubtest
