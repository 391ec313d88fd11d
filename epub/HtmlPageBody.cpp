// The XHTML text of one page of the e-book: paragraphs as lines of text closed by line breaks, bold
// and italic runs, web, mail and page links, anchors for the page links that lead here, and the
// page's pictures placed between the paragraphs by their vertical position.
#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "Common/TextHelper.h"
#include "epub/HtmlWriter.h"
#include "layout/PageWords.h"
#include "layout/RectHelper.h"

using nsPDFData::CImageObject;
using nsPDFData::CLayout;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;
using nsPDFData::CycleLink;

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 of a model text that XML can hold: values without a UTF-8 form become U+FFFD, characters
// XML 1.0 does not allow are dropped.
std::string XmlUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    const int64_t v = static_cast<int64_t>(wc);
    if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
      AppendUtf8(out, 0xFFFD);
      continue;
    }
    if ((v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0D) || v == 0xFFFE || v == 0xFFFF) continue;
    AppendUtf8(out, static_cast<char32_t>(v));
  }
  return out;
}

bool IsUriSafe(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
      return false;
    default:
      return true;
  }
}

const char* kOpenPageLink = "\x01";   // "\x01" <link number> ":" <target PDF page> "\x02"
const char* kEndPageLinkStart = "\x02";
const char* kClosePageLink = "\x03";

// First and last character of a text, 0 when empty.
wchar_t FirstChar(const std::wstring& s) { return s.empty() ? 0 : s.front(); }
wchar_t LastChar(const std::wstring& s) { return s.empty() ? 0 : s.back(); }

// The placeholder of a page link's start tag, resolved by ResolvePageLinks.
std::string PageLinkStart(int linkNumber, int targetPage) {
  std::string start = kOpenPageLink;
  start.append(std::to_string(linkNumber)).append(1, ':').append(std::to_string(targetPage)).append(kEndPageLinkStart);
  return start;
}

int ParseTargetPage(const std::wstring& text) {
  long v = 0;
  if (text.empty() || text.size() > 9) return 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    v = v * 10 + (c - L'0');
  }
  return static_cast<int>(v);
}

// Whether a blank stands between two runs of a line (in reading order): the gap between them is
// wider than 0.3 of the first run's mean character width (its height, on a turned line), or, between
// runs of one font, style and size, than a tenth of that size (the tight blanks of a justified line,
// 0.13 em, stay blanks: runs of one word drawn apart touch, and a subscript or an italic letter
// before an upright one is of another size or style; a letter and a figure drawn apart, "F1", stay
// one word).
bool RunsApart(const CTextWord& prev, const CTextWord& word) {
  const size_t chars = std::max<size_t>(1, prev.m_strText.size());
  const float size = nsPDFData::RunsStacked(prev.m_layout, word.m_layout) ? prev.m_layout.siz.sy : prev.m_layout.siz.sx;
  float least = 0.3f * size / static_cast<float>(chars);
  if (prev.m_fFontSize > 0 && prev.m_fFontSize == word.m_fFontSize && prev.m_bBold == word.m_bBold &&
      prev.m_bItalic == word.m_bItalic && prev.m_fontNames.m_strName == word.m_fontNames.m_strName &&
      !prev.m_strText.empty() && !word.m_strText.empty() &&
      std::iswdigit(static_cast<wint_t>(prev.m_strText.back())) == std::iswdigit(static_cast<wint_t>(word.m_strText.front())))
    least = std::min(least, 0.1f * prev.m_fFontSize);
  return nsPDFData::GapBetweenWords(prev, word) > least;
}

// A line's runs joined as the page text joins them (RunsApart).
std::wstring HtmlLineText(const CTextLine& line) {
  std::wstring text;
  const CTextWord* prev = nullptr;
  for (const CTextBase* node : line.m_lstWords) {
    const auto* word = dynamic_cast<const CTextWord*>(node);
    if (!word) continue;
    if (prev && RunsApart(*prev, *word)) text += L' ';
    text += word->m_strText;
    prev = word;
  }
  return text;
}

// The lines of a text box's text, in order.
void CollectLines(const CTextBase* node, std::vector<const CTextLine*>& lines) {
  const auto* container = dynamic_cast<const CTextLine*>(node);
  if (!container) return;
  if (container->m_type == nsPDFData::emLine) {
    if (!container->m_lstWords.empty()) lines.push_back(container);
    return;
  }
  for (const CTextBase* child : container->m_lstChildren) CollectLines(child, lines);
}

// The state of one paragraph while its words are written.
struct CParagraphState {
  explicit CParagraphState(std::string& text) : out(text) {}
  std::string& out;
  bool bold = false;
  bool italic = false;
  int linkKind = 0;  // 0 none, 1 web, 2 mail, 3 page
  std::wstring linkAddress;
  int linkIndex = 0;

  void CloseTags() {
    if (italic) out += "</i>";
    if (bold) out += "</b>";
  }
  void ReopenTags() {
    if (bold) out += "<b>";
    if (italic) out += "<i>";
  }
  void CloseLinkElement() {
    out += linkKind == 3 ? kClosePageLink : "</a>";
    linkKind = 0;
    linkAddress.clear();
    linkIndex = 0;
  }
};

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += ch;
    }
  }
  return out;
}

std::string HtmlText(const std::wstring& text) { return EscapeHtml(XmlUtf8(text)); }

std::string HtmlHref(const std::wstring& address) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri;
  for (char ch : XmlUtf8(address)) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUriSafe(c)) {
      uri += ch;
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0x0F];
    }
  }
  return EscapeHtml(uri);
}

CImageObject* PickNextImage(const CLayout& rect, std::list<CImageObject*>& images) {
  const float bottom = rect.pos.y + rect.siz.sy;
  std::vector<std::list<CImageObject*>::iterator> candidates;
  for (auto it = images.begin(); it != images.end(); ++it) {
    const CImageObject* image = *it;
    if (!image) continue;
    if (image->m_layout.pos.y > bottom) break;
    if (image->m_layout.pos.y + image->m_layout.siz.sy < rect.pos.y || image->m_layout.pos.x < rect.pos.x)
      candidates.push_back(it);
  }
  if (candidates.empty()) return nullptr;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return (*a)->m_layout.pos.x < (*b)->m_layout.pos.x; });
  const auto chosen = candidates.front();
  CImageObject* image = *chosen;
  images.erase(chosen);
  return image;
}

std::string MakeXhtmlHead() {
  // The content-type meta is the XHTML 1.1 form of the character-set declaration.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\"\n"
         "\t\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
         "\t<head>\n"
         "\t\t<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>\n"
         "\t\t<title></title>\n"
         "\t</head>\n";
}


std::string CHtmlWriter::WritePageBody(CTextPage* page, int& imageCount, bool start, bool end, bool addWhiteLine) {
  const int position = static_cast<int>(m_vecPageStr.size()) + 1;
  std::string out;
  if (start) out += "\t<body>\n";
  out += "\t<div id=\"page" + std::to_string(position) + "\">\n";

  // A table written as a picture carries the table's text as its alternative text, so that a reader
  // can search it and a screen reader can read it.
  // The picture is cut along the table's grid, which stays upright where the table's text is turned.
  const std::vector<const nsPDFData::CLogicTable*> tables = nsPDFData::CollectPageTables(page);
  auto altText = [&](const CImageObject* image) {
    const float area = image->m_layout.siz.sx * image->m_layout.siz.sy;
    if (!(area > 0)) return std::string();
    auto covers = [&](const CLayout& rect) {
      const CLayout common = nsPDFData::IntersectRect(rect, image->m_layout);
      return common.siz.sx > 0 && common.siz.sy > 0 && common.siz.sx * common.siz.sy >= 0.5f * area;
    };
    if (page)
      for (const nsPDFData::CGrid* grid : page->m_vecTableGrids)
        if (grid && grid->m_pLogicTable && covers(grid->m_layout)) return HtmlText(nsPDFData::CollectNodeText(grid->m_pLogicTable, HtmlLineText));
    for (const nsPDFData::CLogicTable* table : tables)
      if (covers(table->m_layout)) return HtmlText(nsPDFData::CollectNodeText(table, HtmlLineText));
    return std::string();
  };
  auto placeImage = [&](const CImageObject* image) {
    // A picture the reader could not write has no number and no file.
    if (image->m_nImageNumber <= 0) return;
    out += "<img src=\"../Images/" + std::to_string(image->m_nImageNumber) + ".jpg\" alt=\"" + altText(image) +
           "\" width=\"" +
           std::to_string(std::max(1, TruncateToInt(image->m_fPixelWidth))) + "\" height=\"" +
           std::to_string(std::max(1, TruncateToInt(image->m_fPixelHeight))) + "\"/>";
    out += "<br/>\n";
    imageCount = image->m_nImageNumber;
  };
  auto placeImages = [&](const CLayout& rect, std::list<CImageObject*>& list) {
    while (CImageObject* image = PickNextImage(rect, list)) placeImage(image);
  };
  auto placeAnchor = [&](int number) {
    // Number 0: no word leads here. A link seen before (its page converted twice) keeps its first anchor.
    if (number <= 0 || m_mapAnchorPosition.count(number)) return;
    m_mapAnchorPosition[number] = position;
    out += "<a id=\"C" + std::to_string(number) + "\"></a>";
  };

  std::list<CImageObject*> images;
  std::list<CycleLink*> links;
  if (page) {
    images = page->m_lstImages;
    links = page->m_lstLinks;
    if (page->m_nPageNum > 0) m_mapPdfPagePosition.emplace(page->m_nPageNum, position);
  }

  // One paragraph of lines, with the pictures above it before it. A right-to-left paragraph is a
  // block of its own marked dir="rtl" (which ends its line as the line break does), so that a reader
  // orders its words from the right and aligns it there.
  auto writeParagraph = [&](const CLayout& box, const std::vector<const CTextLine*>& lines, bool rightToLeft) {
    placeImages(box, images);
    out += "\t\t";
    // Anchors of the links whose target lies above this paragraph's bottom.
    const float bottom = box.pos.y + box.siz.sy;
    for (auto it = links.begin(); it != links.end();) {
      if (*it && (*it)->m_fTargetY < bottom) {
        placeAnchor((*it)->m_nLinkNumber);
        it = links.erase(it);
      } else {
        ++it;
      }
    }

    // A left-to-right paragraph holding right-to-left words is a block of its own too, marked
    // dir="ltr": a reader then orders its words as one paragraph of that direction, whatever stands
    // around it.
    const bool block = rightToLeft || std::any_of(lines.begin(), lines.end(), [](const CTextLine* line) {
      return std::any_of(line->m_lstWords.begin(), line->m_lstWords.end(), [](const CTextBase* n) {
        const auto* w = dynamic_cast<const CTextWord*>(n);
        return w && w->m_nBidiLevel > 0;
      });
    });
    if (block) out += rightToLeft ? "<div dir=\"rtl\">" : "<div dir=\"ltr\">";
    CParagraphState st(out);
    const CTextWord* prev = nullptr;
    bool firstWord = true;
    for (const CTextLine* line : lines) {
      // The words of a line with right-to-left text stand in reading order, not side by side on the
      // page: a blank stands where the reading counted one (none between a quotation mark and the
      // right-to-left phrase it opens, which it touches in reading order) and the two words do not
      // touch on the page (stand apart by kApartEm at least: TeX shrinks the blanks of a justified
      // line of Nastaliq to a tenth of an em).
      const bool bidi = std::any_of(line->m_lstWords.begin(), line->m_lstWords.end(), [](const CTextBase* n) {
        const auto* w = dynamic_cast<const CTextWord*>(n);
        return w && w->m_nBidiLevel > 0;
      });
      bool firstOfLine = true;
      const size_t wordCount = line->m_lstWords.size();
      size_t index = 0;
      for (CTextBase* wordNode : line->m_lstWords) {
        ++index;
        auto* word = dynamic_cast<CTextWord*>(wordNode);
        if (!word) continue;
        const bool lastOfLine = index == wordCount;
        if (!firstWord) {
          if (firstOfLine && prev) {
            const wchar_t a = LastChar(prev->m_strText), b = FirstChar(word->m_strText);
            if (a != 0 && b != 0 && a < 0x2E80 && b < 0x2E80) out += ' ';
          }
          if (bidi && !firstOfLine && prev) {
            const float apart = std::max(word->m_layout.pos.x - (prev->m_layout.pos.x + prev->m_layout.siz.sx),
                                         prev->m_layout.pos.x - (word->m_layout.pos.x + word->m_layout.siz.sx));
            constexpr float kApartEm = 0.09f;
            if (prev->m_nSpaceCount != 0 && !(apart < kApartEm * std::min(prev->m_fFontSize, word->m_fFontSize))) out += ' ';
          } else if (firstOfLine) {
            out += ' ';
          } else if (lastOfLine) {
            // The last word is set apart unless it touches the word before (a full stop drawn apart).
            if (!prev || nsPDFData::GapBetweenWords(*prev, *word) > 0.03f * std::max(0.0f, prev->m_fFontSize)) out += ' ';
          } else if (prev && RunsApart(*prev, *word)) {
            out += ' ';
          }
        }
        if (word->m_bBold != st.bold || word->m_bItalic != st.italic) {
          st.CloseTags();
          if (word->m_bBold) out += "<b>";
          if (word->m_bItalic) out += "<i>";
          st.bold = word->m_bBold;
          st.italic = word->m_bItalic;
        }
        const int kind = word->m_iLinkType;
        if (kind == 1 || kind == 2) {
          if (!(st.linkKind == kind && st.linkAddress == word->m_strLink)) {
            st.CloseTags();
            if (st.linkKind != 0) st.CloseLinkElement();
            out += "<a href=\"";
            out += HtmlHref(kind == 2 ? L"mailto:" + word->m_strLink : word->m_strLink);
            out += "\">";
            st.ReopenTags();
            st.linkKind = kind;
            st.linkAddress = word->m_strLink;
          }
        } else if (kind == 3) {
          if (!(st.linkKind == 3 && st.linkIndex == word->m_iLinkIndex)) {
            st.CloseTags();
            if (st.linkKind != 0) st.CloseLinkElement();
            out += PageLinkStart(word->m_iLinkIndex, ParseTargetPage(word->m_strLink));
            st.ReopenTags();
            st.linkKind = 3;
            st.linkIndex = word->m_iLinkIndex;
          }
        } else if (st.linkKind != 0) {
          st.CloseTags();
          st.CloseLinkElement();
          st.ReopenTags();
        }
        out += HtmlText(word->m_strText);
        prev = word;
        firstWord = false;
        firstOfLine = false;
      }
    }
    st.CloseTags();
    if (st.linkKind != 0) st.CloseLinkElement();
    out += block ? "</div>\n" : "<br/>\n";
    if (addWhiteLine) out += "<br/>\n";
  };
  auto paragraphLines = [](const CTextLine* paragraph) {
    std::vector<const CTextLine*> lines;
    for (const CTextBase* node : paragraph->m_lstChildren) {
      const auto* line = dynamic_cast<const CTextLine*>(node);
      if (line && line->m_type == nsPDFData::emLine) lines.push_back(line);
    }
    return lines;
  };

  // The text boxes (turned text, and tall lines beside the text) are paragraphs of their own, each
  // written before the first paragraph of the flows that starts below its top.
  std::vector<const nsPDFData::CTextBoxItem*> boxes;
  if (page)
    for (const nsPDFData::CTextBoxItem* item : page->m_vecTextBoxes)
      if (item && item->m_pText) boxes.push_back(item);
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const auto* a, const auto* b) { return a->m_layout.pos.y < b->m_layout.pos.y; });
  size_t nextBox = 0;
  auto writeBoxesAbove = [&](float y) {
    for (; nextBox < boxes.size() && boxes[nextBox]->m_layout.pos.y < y; ++nextBox) {
      std::vector<const CTextLine*> lines;
      CollectLines(boxes[nextBox]->m_pText, lines);
      const auto* text = dynamic_cast<const CTextLine*>(boxes[nextBox]->m_pText);
      if (!lines.empty()) writeParagraph(boxes[nextBox]->m_layout, lines, text != nullptr && text->m_bRightToLeft);
    }
  };

  const bool hasFlows = page && !page->m_lstObjects.empty();
  if (hasFlows) {
    for (CTextBase* flowNode : page->m_lstObjects) {
      auto* flow = dynamic_cast<CTextLine*>(flowNode);
      if (!flow || flow->m_bSpaceLine) continue;
      // Columns in the order they are read (right to left in a right-to-left flow); a paragraph
      // that runs on into the next column is one paragraph.
      std::vector<const CTextLine*> paragraphs;
      for (const CTextBase* blockNode : nsPDFData::BlocksInReadingOrder(*flow)) {
        const auto* block = dynamic_cast<const CTextLine*>(blockNode);
        if (!block) continue;
        for (const CTextBase* child : block->m_lstChildren) {
          const auto* paragraph = dynamic_cast<const CTextLine*>(child);
          if (!paragraph || paragraph->m_type != nsPDFData::emParagraph || paragraph->m_lstChildren.empty()) continue;
          paragraphs.push_back(paragraph);
        }
      }
      for (size_t k = 0; k < paragraphs.size(); ++k) {
        const CTextLine* paragraph = paragraphs[k];
        std::vector<const CTextLine*> lines = paragraphLines(paragraph);
        for (; k + 1 < paragraphs.size() && paragraphs[k + 1]->m_bContinuesParagraph; ++k) {
          const std::vector<const CTextLine*> rest = paragraphLines(paragraphs[k + 1]);
          lines.insert(lines.end(), rest.begin(), rest.end());
        }
        writeBoxesAbove(paragraph->m_layout.pos.y);
        writeParagraph(paragraph->m_layout, lines, paragraph->m_bRightToLeft);
      }
    }
    writeBoxesAbove(std::numeric_limits<float>::infinity());
  } else {
    writeBoxesAbove(std::numeric_limits<float>::infinity());
    placeImages(CLayout{{10000, 10000}, {100, 100}}, images);
  }

  // Links whose target lies below every paragraph are anchored at the end of the page.
  for (CycleLink* link : links)
    if (link) placeAnchor(link->m_nLinkNumber);
  if (page) placeImages(CLayout{{0, page->m_layout.siz.sy}, {page->m_layout.siz.sx, 10}}, images);

  out += "\t</div>\n";
  if (end) {
    out += "\t</body>\n";
    return (start ? MakeXhtmlHead() : std::string()) + out + "</html>";
  }
  return start ? MakeXhtmlHead() + out : out;
}

std::string CHtmlWriter::ResolvePageLinks(const std::string& text, int position) const {
  const int total = std::max(static_cast<int>(m_vecPageStr.size()), position);
  const int here = HtmlFileOfPage(position, total);
  auto fileRef = [&](int targetPosition) {
    const int file = HtmlFileOfPage(targetPosition, total);
    return file == here ? std::string() : std::to_string(file) + ".html";
  };
  std::string out;
  out.reserve(text.size());
  bool keptOpen = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == kOpenPageLink[0]) {
      const size_t endMark = text.find(kEndPageLinkStart[0], i);
      if (endMark == std::string::npos) break;
      const std::string spec = text.substr(i + 1, endMark - i - 1);
      const size_t colon = spec.find(':');
      const int number = std::atoi(spec.substr(0, colon).c_str());
      const int target = colon == std::string::npos ? 0 : std::atoi(spec.substr(colon + 1).c_str());
      keptOpen = true;
      if (auto a = m_mapAnchorPosition.find(number); number > 0 && a != m_mapAnchorPosition.end()) {
        out += "<a href=\"" + fileRef(a->second) + "#C" + std::to_string(number) + "\">";
      } else if (auto p = m_mapPdfPagePosition.find(target); target > 0 && p != m_mapPdfPagePosition.end()) {
        out += "<a href=\"" + fileRef(p->second) + "#page" + std::to_string(p->second) + "\">";
      } else {
        keptOpen = false;  // the target is not in the book: plain text
      }
      i = endMark + 1;
    } else if (c == kClosePageLink[0]) {
      if (keptOpen) out += "</a>";
      keptOpen = false;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}
