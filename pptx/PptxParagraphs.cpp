// Paragraphs of the PowerPoint writer: a:p elements of a text box or a table cell, with the
// indents, spacing, tab stops and early line breaks of the PDF's lines.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Common/ConvertContext.h"
#include "Common/TextHelper.h"
#include "pptx/PptxText.h"
#include "pptx/PptxWriter.h"

using nsPDFData::CLayout;
using nsPDFData::CTextBase;
using nsPDFData::CTextLine;
using nsPDFData::CTextWord;

namespace {

// Paragraphs stand at depth 5 of a slide (p:sp, p:txBody, a:p); the depth only indents.
constexpr int kParagraphDepth = 5;
// Offsets of a paragraph below this (points) are not written.
constexpr float kOffsetThreshold = 0.95f;
// DrawingML's bounds of a text margin and indent (EMU).
constexpr int64_t kMaxTextMargin = 51206400;

std::wstring Decimal(long value) { return LongToWString(value, 10); }

// Truncation of value x factor in single precision, clamped to [low, high].
long Scaled(float value, float factor, long low, long high) {
  const volatile float product = value * factor;
  if (std::isnan(product)) return 0;
  return static_cast<long>(std::clamp(static_cast<double>(product), static_cast<double>(low), static_cast<double>(high)));
}

std::wstring EmuClamped(float points, int64_t low, int64_t high) {
  return Decimal(static_cast<long>(std::clamp(PointsToEmu(points), low, high)));
}

const CTextWord* AsWord(const CTextBase* node) {
  return node != nullptr && node->m_type == nsPDFData::emWord ? static_cast<const CTextWord*>(node) : nullptr;
}

// The lines of a paragraph: its line children, or the node itself when it is a line holding words.
std::vector<const CTextLine*> ParagraphLines(const CTextLine& paragraph) {
  std::vector<const CTextLine*> lines;
  if (!paragraph.m_lstWords.empty()) {
    lines.push_back(&paragraph);
    return lines;
  }
  for (const CTextBase* child : paragraph.m_lstChildren) {
    const auto* line = dynamic_cast<const CTextLine*>(child);
    if (line != nullptr && line->m_type == nsPDFData::emLine) lines.push_back(line);
  }
  return lines;
}

std::vector<const CTextWord*> LineWords(const CTextLine& line) {
  std::vector<const CTextWord*> words;
  for (const CTextBase* node : line.m_lstWords)
    if (const CTextWord* word = AsWord(node)) words.push_back(word);
  return words;
}

bool SameDecorations(const CTextWord& a, const CTextWord& b) {
  return a.m_bStrikeOut == b.m_bStrikeOut && a.m_bUnderline == b.m_bUnderline && a.m_iStrikeType == b.m_iStrikeType &&
         a.m_iUnderlineType == b.m_iUnderlineType;
}

// The text frame of a block: its text frame when the layout set one, else its rectangle.
const CLayout& BlockFrame(const CTextLine& block) {
  return block.m_textLayout.siz.sx > 0 ? block.m_textLayout : block.m_layout;
}

// A character from which on a word is measured on its own (CJK and later).
bool StartsOwnWord(wchar_t c) { return static_cast<uint32_t>(c) >= 0x2E80; }

// Width of one run's part of the leading word, with the run's font, scale and spacing.
float MeasurePart(const CTextWord& word, const std::wstring& part, GetWidthFunc measure) {
  if (part.empty() || measure == nullptr) return 0;
  float width = 0, height = 0;
  measure(part, word.m_fontNames.m_strName, word.m_bBold, word.m_bItalic, width, height, word.m_fFontSize);
  if (!std::isfinite(width)) width = 0;
  if (word.m_iCharScale != 100) width = static_cast<float>(word.m_iCharScale) * width / 100.0f;
  if (std::fabs(word.m_fCharSpacing) > 0.04f) width += word.m_fCharSpacing * static_cast<float>(part.size());
  return width;
}

}  // namespace

float CPptxWriter::MeasureFirstWord(const CTextLine& line, GetWidthFunc measure) {
  float width = 0;
  bool first = true;
  for (const CTextWord* word : LineWords(line)) {
    std::wstring part;
    bool ended = false;
    for (wchar_t c : word->m_strText) {
      if (c == L' ') {
        ended = true;
        break;
      }
      if (StartsOwnWord(c)) {
        // A leading CJK character is a word of its own; otherwise the word ends before it.
        if (first && part.empty()) part += c;
        ended = true;
        break;
      }
      part += c;
    }
    width += MeasurePart(*word, part, measure);
    first = false;
    // A run followed by blanks (or by a jump) ends the word; a run joined to the next one without
    // a blank carries the word on with that run's font.
    if (ended || word->m_nSpaceCount != 0) break;
  }
  return width;
}

std::wstring CPptxWriter::WriteSpacerParagraph(float spacing) {
  const int d = kParagraphDepth;
  return PptxNewLine(d) + L"<a:p>" + PptxNewLine(d + 1) + L"<a:pPr>" + PptxNewLine(d + 2) + L"<a:lnSpc>" +
         PptxNewLine(d + 3) + L"<a:spcPts val=\"" + Decimal(Scaled(spacing, 100.0f, 0, 158400)) + L"\"/>" +
         PptxNewLine(d + 2) + L"</a:lnSpc>" + PptxNewLine(d + 1) + L"</a:pPr>" + PptxNewLine(d + 1) +
         L"<a:endParaRPr lang=\"en-US\" dirty=\"0\" smtClean=\"0\"/>" + PptxNewLine(d) + L"</a:p>";
}

std::wstring CPptxWriter::WriteParagraph(bool firstParagraph, const CLayout& frame, const CTextLine& paragraph,
                                         CPptxRelList& rels) const {
  if (paragraph.m_bSpaceLine) return WriteSpacerParagraph(paragraph.m_fLineSpacing);

  const int d = kParagraphDepth;
  const GetWidthFunc measure = CConvertContext::GetInstance()->pcal;
  const std::vector<const CTextLine*> lines = ParagraphLines(paragraph);
  // A right-to-left paragraph (rtl="1") is set from the frame's right edge (algn="r"), where its
  // lines start; its words come in reading order and it has no tab jumps.
  const bool rightToLeft = paragraph.m_bRightToLeft;
  std::wstring runs;
  std::vector<float> tabs;
  float indent = 0, marL = 0;
  bool cjk = false;
  for (size_t l = 0; l < lines.size(); ++l) {
    const CTextLine& line = *lines[l];
    const std::vector<const CTextWord*> words = LineWords(line);
    for (size_t w = 0; w < words.size(); ++w) {
      const CTextWord& word = *words[w];
      const CTextWord* next = w + 1 < words.size() ? words[w + 1] : nullptr;
      if (word.m_nSpaceCount > 0) {
        runs += WriteRun(word, rels, false, cjk);
        runs += WriteSpaceRun(word, cjk, next != nullptr && SameDecorations(word, *next));
      } else if (word.m_nSpaceCount == 0 || next == nullptr) {
        runs += WriteRun(word, rels, false, cjk);
      } else {
        // A jump to a position: a tab to a stop at the next word's distance from the frame.
        runs += WriteRun(word, rels, true, cjk);
        tabs.push_back(next->m_layout.pos.x - frame.pos.x);
      }
    }
    if (l + 1 < lines.size()) {
      // A line that ended although the next line's first word would still have fitted ends with
      // an explicit break.
      const float width = MeasureFirstWord(*lines[l + 1], measure);
      if (rightToLeft) {
        // The line ends on its left.
        const volatile float frameLeft = frame.pos.x;
        const volatile float lineEnd = line.m_layout.pos.x - width + 2.0f;
        if (frameLeft < lineEnd) runs += PptxNewLine(d + 1) + L"<a:br></a:br>";
      } else {
        const volatile float frameRight = frame.pos.x + frame.siz.sx;
        const volatile float lineEnd = line.m_layout.pos.x + line.m_layout.siz.sx + width - 2.0f;
        if (frameRight > lineEnd) runs += PptxNewLine(d + 1) + L"<a:br></a:br>";
      }
    }
    if (rightToLeft) continue;
    if (l == 0) {
      indent = line.m_layout.pos.x - frame.pos.x;
    } else if (l == 1) {
      marL = line.m_layout.pos.x - frame.pos.x;
      indent = indent - marL;
    }
  }

  std::wstring properties = L"<a:pPr";
  if (lines.size() >= 2) properties += L" hangingPunct=\"0\"";
  if (rightToLeft) properties += L" algn=\"r\" rtl=\"1\"";
  properties += L" marL=\"" + EmuClamped(marL < kOffsetThreshold ? 0.0f : marL, 0, kMaxTextMargin) + L"\"";
  const bool shown = std::fabs(indent) > kOffsetThreshold;
  if (tabs.empty()) {
    // The indent is always written: LibreOffice gives a paragraph without one the indent of the
    // paragraph before it.
    properties += L" indent=\"" + (shown ? EmuClamped(indent, -kMaxTextMargin, kMaxTextMargin) : std::wstring(L"0")) + L"\"";
  } else if (marL < kOffsetThreshold) {
    // LibreOffice drops the tab stops of a paragraph that sets an indent, and measures stops from
    // the left margin where PowerPoint measures them from the frame. With no margin both agree, and
    // a first line that starts further in begins with a tab to a stop at its start instead.
    if (shown && indent > 0) {
      tabs.insert(tabs.begin(), indent);
      const size_t text = runs.find(L"<a:t>");
      if (text != std::wstring::npos) runs.insert(text + 5, L"\t");
    }
  } else if (shown) {
    properties += L" indent=\"" + EmuClamped(indent, -kMaxTextMargin, kMaxTextMargin) + L"\"";
  }
  properties += L">" + PptxNewLine(d + 2) + L"<a:lnSpc>" + PptxNewLine(d + 3);
  if (paragraph.m_nLineSpacingRule == 1) {
    properties += L"<a:spcPct val=\"100000\"/>";
  } else if (paragraph.m_nLineSpacingRule == 3) {
    const volatile float multiple = paragraph.m_fLineSpacing / 12.0f;
    properties += L"<a:spcPct val=\"" + Decimal(Scaled(multiple, 100000.0f, 0, 13200000)) + L"\"/>";
  } else {
    properties += L"<a:spcPts val=\"" + Decimal(Scaled(paragraph.m_fLineSpacing, 100.0f, 0, 158400)) + L"\"/>";
  }
  properties += PptxNewLine(d + 2) + L"</a:lnSpc>";
  if (!firstParagraph && paragraph.m_fSpaceBefore > kOffsetThreshold)
    properties += PptxNewLine(d + 2) + L"<a:spcBef>" + PptxNewLine(d + 3) + L"<a:spcPts val=\"" +
                  Decimal(Scaled(paragraph.m_fSpaceBefore, 100.0f, 0, 158400)) + L"\"/>" + PptxNewLine(d + 2) +
                  L"</a:spcBef>";
  if (!tabs.empty()) {
    properties += PptxNewLine(d + 2) + L"<a:tabLst>";
    for (float position : tabs)
      properties += PptxNewLine(d + 3) + L"<a:tab pos=\"" + EmuClamped(position, -kMaxTextMargin, kMaxTextMargin) +
                    L"\" algn=\"l\"/>";
    properties += PptxNewLine(d + 2) + L"</a:tabLst>";
  }
  properties += PptxNewLine(d + 1) + L"</a:pPr>";
  return PptxNewLine(d) + L"<a:p>" + PptxNewLine(d + 1) + properties + runs + PptxNewLine(d) + L"</a:p>";
}

std::wstring CPptxWriter::WriteParagraphs(const CTextLine& block, CPptxRelList& rels, bool cellMode) const {
  const CLayout& frame = BlockFrame(block);
  std::wstring text;
  bool leading = !cellMode;
  for (const CTextBase* child : block.m_lstChildren) {
    const auto* paragraph = dynamic_cast<const CTextLine*>(child);
    if (paragraph == nullptr) continue;
    if (paragraph->m_type == nsPDFData::emTable) {
      text += WriteNestedTable(*static_cast<const nsPDFData::CLogicTable*>(paragraph), rels);
      leading = false;
      continue;
    }
    if (leading && paragraph->m_bSpaceLine) continue;
    text += WriteParagraph(leading, frame, *paragraph, rels);
    if (!paragraph->m_bSpaceLine) leading = false;
    for (const CTextBase* inner : paragraph->m_lstChildren)
      if (inner != nullptr && inner->m_type == nsPDFData::emTable)
        text += WriteNestedTable(*static_cast<const nsPDFData::CLogicTable*>(inner), rels);
  }
  return text;
}

std::wstring CPptxWriter::WriteNestedTable(const nsPDFData::CLogicTable& table, CPptxRelList& rels) const {
  std::wstring text;
  for (const nsPDFData::CLogicUnitCell* cell : table.m_vecLogicCells) {
    const auto* content = cell != nullptr ? dynamic_cast<const CTextLine*>(cell->m_pContent) : nullptr;
    if (content != nullptr) text += WriteParagraphs(*content, rels, true);
  }
  return text;
}

namespace {

// The text lines of a cell's content, tables held in it included, each with the line spacing of
// its paragraph as a multiple (1 where the paragraph sets none, or sets it in points).
void CellLines(const CTextBase* node, std::vector<std::pair<const CTextLine*, float>>& lines, float multiple = 1) {
  if (node == nullptr) return;
  if (node->m_type == nsPDFData::emLine) {
    lines.emplace_back(static_cast<const CTextLine*>(node), multiple);
  } else if (const auto* table = dynamic_cast<const nsPDFData::CLogicTable*>(node)) {
    for (const nsPDFData::CLogicUnitCell* cell : table->m_vecLogicCells)
      if (cell != nullptr) CellLines(cell->m_pContent, lines);
  } else if (const auto* container = dynamic_cast<const CTextLine*>(node)) {
    if (node->m_type == nsPDFData::emParagraph && container->m_nLineSpacingRule == 3 && container->m_fLineSpacing > 0)
      multiple = container->m_fLineSpacing / 12.0f;
    for (const CTextBase* child : container->m_lstChildren) CellLines(child, lines, multiple);
  }
}

float PlainWidth(const CTextWord& word, const std::wstring& text, GetWidthFunc measure) {
  float width = 0, height = 0;
  if (text.empty() || measure == nullptr ||
      !measure(text, word.m_fontNames.m_strName, word.m_bBold, word.m_bItalic, width, height, word.m_fFontSize) ||
      !std::isfinite(width))
    return 0;
  return width;
}

// How tall a presentation program sets a line of text, in font sizes.
constexpr float kLineHeightEm = 1.17f;
// Text is never shrunk below this share of its size.
constexpr float kMinFitScale = 0.3f;

}  // namespace

float CPptxWriter::CellFitScale(const nsPDFData::CLogicUnitCell& cell, const std::vector<float>& colPos,
                                const std::vector<float>& rowPos, GetWidthFunc measure) {
  const int r1 = cell.m_startUnitCell.m_iRowNum, r2 = cell.m_endUnitCell.m_iRowNum;
  const int c1 = cell.m_startUnitCell.m_iColNum, c2 = cell.m_endUnitCell.m_iColNum;
  if (r1 < 1 || r2 < r1 || c1 < 1 || c2 < c1 || static_cast<size_t>(r2) >= rowPos.size() ||
      static_cast<size_t>(c2) >= colPos.size())
    return 1.0f;
  const float width = colPos[static_cast<size_t>(c2)] - colPos[static_cast<size_t>(c1 - 1)];
  const float height = rowPos[static_cast<size_t>(r2)] - rowPos[static_cast<size_t>(r1 - 1)];
  std::vector<std::pair<const CTextLine*, float>> lines;
  CellLines(cell.m_pContent, lines);
  float widest = 0, tall = 0;
  for (const auto& [line, multiple] : lines) {
    float lineWidth = 0, size = 0;
    for (const CTextWord* word : LineWords(*line)) {
      // The text's own width: the spacing that fitting gave a line to meet the page's width does
      // not keep a presentation program from wrapping it.
      std::wstring text = word->m_strText;
      if (word->m_nSpaceCount > 0) text.append(static_cast<size_t>(std::min(word->m_nSpaceCount, 255)), L' ');
      lineWidth += PlainWidth(*word, text, measure);
      size = std::max(size, word->m_fFontSize);
    }
    widest = std::max(widest, lineWidth);
    tall += size * kLineHeightEm * multiple;
  }
  float scale = 1.0f;
  if (widest > 0 && width > 0 && widest > width) scale = std::min(scale, width / widest);
  if (tall > 0 && height > 0 && tall > height) scale = std::min(scale, height / tall);
  return std::max(scale, kMinFitScale);
}

std::wstring CPptxWriter::ScaleRunSizes(const std::wstring& text, float scale) {
  if (!(scale < 1.0f)) return text;
  std::wstring out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t next = std::wstring::npos;
    const wchar_t* name = nullptr;
    for (const wchar_t* attribute : {L" sz=\"", L" spc=\""}) {
      const size_t found = text.find(attribute, at);
      if (found < next) {
        next = found;
        name = attribute;
      }
    }
    if (next == std::wstring::npos) break;
    const size_t valueStart = next + std::wcslen(name);
    const size_t valueEnd = text.find(L'"', valueStart);
    if (valueEnd == std::wstring::npos) break;
    out.append(text, at, valueStart - at);
    const long value = std::wcstol(text.c_str() + valueStart, nullptr, 10);
    long scaled = static_cast<long>(static_cast<float>(value) * scale);
    // DrawingML sizes start at 1 point.
    if (name[1] == L's' && name[2] == L'z') scaled = std::max(scaled, 100L);
    out += Decimal(scaled);
    at = valueEnd;
  }
  out.append(text, at, std::wstring::npos);
  return out;
}

std::wstring CPptxWriter::WriteCellParagraphs(const nsPDFData::CLogicUnitCell& cell, CPptxRelList& rels) const {
  const auto* content = dynamic_cast<const CTextLine*>(cell.m_pContent);
  std::wstring text;
  if (content != nullptr) text = WriteParagraphs(*content, rels, true);
  if (!text.empty()) return text;
  return L"<a:p><a:pPr><a:lnSpc><a:spcPct val=\"100000\"/></a:lnSpc></a:pPr><a:r><a:rPr lang=\"en-US\" "
         L"altLang=\"zh-CN\" sz=\"100\" dirty=\"0\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>"
         L"<a:latin typeface=\"Times New Roman\"/><a:ea typeface=\"Times New Roman\"/></a:rPr><a:t> </a:t></a:r></a:p>";
}
